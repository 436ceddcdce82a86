/*
 * Builds the About dialog from the program icon, one plain-text label and a centred OK button. The
 * label shows the eight entries of m_lines joined by newlines. setLine replaces one entry, then
 * refits the label's fixed width. Because the layout uses SetFixedSize, the dialog follows that
 * width. Any key press closes the dialog as accepted.
 */
#include "app/AboutBox.h"

#include "app/widgets/AppIcons.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kMinimumTextWidth = 320;

} // namespace

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_text(new QLabel(this))
{
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(QStringLiteral("About Package Manager"));
    // The list starts with exactly LineCount (8) entries, and only index 2 holds text; setLine can
    // write any index up to LineCount - 1, so the list must never be shorter.
    m_lines = { QString(), QString(), QStringLiteral("Package Manager"), QString(), QString(), QString(), QString(),
        QString() };
    auto* layout = new QVBoxLayout(this);
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("programImage"));
    image->setFixedSize(33, 33);
    image->setPixmap(AppIcons::programIcon().pixmap(33, 33));
    layout->addWidget(image, 0, Qt::AlignHCenter);
    m_text->setObjectName(QStringLiteral("aboutText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_text->setWordWrap(true);
    // Read-only, but the address and the version can be copied.
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_text, 0, Qt::AlignHCenter);
    auto* buttons = new QDialogButtonBox(this);
    m_okButton = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setDefault(true);
    buttons->setCenterButtons(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    // The box takes the size its text needs, whatever the lines hold.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setLine(0, QString());
}

void AboutBox::setLine(int Index, const QString& Text)
{
    // An index out of range is ignored: neither the text nor the width changes.
    if (Index < 0 || Index >= LineCount)
        return;
    m_lines[Index] = Text;
    m_text->setText(m_lines.join(QLatin1Char('\n')));
    // As wide as the widest line, so no line is cut or wrapped, and never narrower than the box was drawn.
    const QFontMetrics metrics(m_text->font());
    int widest = kMinimumTextWidth;
    for (const QString& line : std::as_const(m_lines))
        widest = qMax(widest, metrics.horizontalAdvance(line) + 2 * metrics.averageCharWidth());
    m_text->setFixedWidth(widest);
}

void AboutBox::keyPressEvent(QKeyEvent* event)
{
    // Every key closes the box as accepted, Escape and Enter included, and the event is marked
    // handled so the parent does not receive it.
    event->accept();
    accept();
}
