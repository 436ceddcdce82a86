/*
 * Scans each chunk for CR and LF and passes the text between them to flushText. The state in
 * m_next carries over between chunks, so a line split across two reads is reported twice, the
 * second time whole.
 */
#include "app/widgets/ProcessOutputSplitter.h"

void ProcessOutputSplitter::emitLine(bool startsOnNewLine)
{
    if (onRead)
        onRead(QString::fromLocal8Bit(m_line), startsOnNewLine);
}

void ProcessOutputSplitter::feed(const QByteArray& chunk)
{
    qsizetype start = 0;
    auto flushText = [&](qsizetype end) {
        if (end <= start)
            return;
        const QByteArray text = chunk.mid(start, end - start);
        bool startsOnNewLine = false;
        if (m_next == Next::Continue) {
            // The line is capped at kMaxLineLength; text beyond that is dropped until the next
            // break.
            m_line += text.left(qMax<qsizetype>(0, kMaxLineLength - m_line.size()));
        } else {
            // After a lone CR, m_next is Rewrite, so the new text is reported with false and
            // replaces the last shown line.
            startsOnNewLine = m_next == Next::NewLine;
            m_line = text.left(kMaxLineLength);
        }
        m_next = Next::Continue;
        emitLine(startsOnNewLine);
    };
    for (qsizetype i = 0; i < chunk.size(); ++i) {
        const char c = chunk[i];
        if (c != '\n' && c != '\r')
            continue;
        flushText(i);
        start = i + 1;
        if (c == '\n') {
            // A line feed right after another one is an empty line of its own.
            if (m_next == Next::NewLine) {
                m_line.clear();
                emitLine(true);
            }
            m_next = Next::NewLine;
        } else if (m_next == Next::Continue) {
            m_next = Next::Rewrite;
        }
    }
    flushText(chunk.size());
}
