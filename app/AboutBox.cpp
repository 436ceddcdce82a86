#include "app/AboutBox.h"

#include "app/widgets/AppIcons.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_text(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("aboutBox"));
    setWindowTitle(QStringLiteral("About Package Manager"));
    m_lines = { QString(), QString(), QStringLiteral("Package Manager"), QString(), QString(), QString(), QString(),
        QString() };
    auto* layout = new QVBoxLayout(this);
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("programImage"));
    image->setFixedSize(33, 33);
    image->setPixmap(AppIcons::programIcon().pixmap(33, 33));
    layout->addWidget(image, 0, Qt::AlignHCenter);
    m_text->setObjectName(QStringLiteral("aboutText"));
    m_text->setReadOnly(true);
    m_text->setFrameShape(QFrame::NoFrame);
    m_text->setFocusPolicy(Qt::NoFocus);
    m_text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_text->viewport()->setAutoFillBackground(false);
    m_text->setFixedSize(320, m_text->fontMetrics().lineSpacing() * (LineCount + 1));
    layout->addWidget(m_text);
    setLine(0, QString());
    setFixedSize(sizeHint());
}

void AboutBox::setLine(int Index, const QString& Text)
{
    if (Index < 0 || Index >= LineCount)
        return;
    m_lines[Index] = Text;
    m_text->setPlainText(m_lines.join(QLatin1Char('\n')));
    QTextCursor cursor(m_text->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
}

void AboutBox::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    accept();
}
