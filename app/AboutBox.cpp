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
    , m_memo(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("m_aboutBox"));
    setWindowTitle(QStringLiteral("About Package Manager"));
    m_lines = { QString(), QString(), QStringLiteral("Package Manager"), QString(), QString(), QString(), QString(),
        QString() };
    auto* layout = new QVBoxLayout(this);
    auto* image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setFixedSize(33, 33);
    image->setPixmap(AppIcons::programIcon().pixmap(33, 33));
    layout->addWidget(image, 0, Qt::AlignHCenter);
    m_memo->setObjectName(QStringLiteral("JvMemo1"));
    m_memo->setReadOnly(true);
    m_memo->setFrameShape(QFrame::NoFrame);
    m_memo->setFocusPolicy(Qt::NoFocus);
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_memo->viewport()->setAutoFillBackground(false);
    m_memo->setFixedSize(320, m_memo->fontMetrics().lineSpacing() * (LineCount + 1));
    layout->addWidget(m_memo);
    setLine(0, QString());
    setFixedSize(sizeHint());
}

void AboutBox::setLine(int Index, const QString& Text)
{
    if (Index < 0 || Index >= LineCount)
        return;
    m_lines[Index] = Text;
    m_memo->setPlainText(m_lines.join(QLatin1Char('\n')));
    QTextCursor cursor(m_memo->document());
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
