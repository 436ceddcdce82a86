#include "app/widgets/LogView.h"

#include "app/widgets/EventHook.h"

#include <QFontDatabase>
#include <QTextBlock>
#include <QTextCursor>

LogView::LogView(QWidget* parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The log is hidden until View > Log: its fixed font is looked up and loaded when it first shows.
    new EventHook(
        this, QEvent::Show,
        [this] {
            QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
            font.setPixelSize(13);
            setFont(font);
        },
        EventHook::Repeat::Once);
    QPalette pal = palette();
    pal.setColor(QPalette::Base, QColor(0xff, 0xfb, 0xf0));
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
}

QString LogView::formatLine(const QString& text, int level)
{
    return QString(qMax(0, level) * 2, QLatin1Char(' ')) + text;
}

void LogView::appendLine(const QString& text, int level)
{
    appendPlainText(formatLine(text, level));
}

void LogView::appendOutput(const QString& text, bool startsOnNewLine)
{
    // A first piece that does not start a line is kept as the first line rather than dropped.
    if (startsOnNewLine || document()->isEmpty()) {
        appendPlainText(text);
        return;
    }
    QTextCursor cursor(document()->lastBlock());
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(text);
}
