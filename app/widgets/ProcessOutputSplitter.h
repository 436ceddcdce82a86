#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// Cuts a program's output into lines. A carriage return without a line feed means the next text
// rewrites the current line (progress output); every piece of text is reported as the whole
// current line, with whether it starts a new line or replaces the last one.
class ProcessOutputSplitter
{
public:
    // A line that never ends is cut here so that a runaway program cannot fill the memory.
    static constexpr int kMaxLineLength = 64 * 1024;

    std::function<void(const QString& text, bool startsOnNewLine)> onRead;
    void feed(const QByteArray& chunk);

private:
    enum class Next { NewLine, Rewrite, Continue };
    void emitLine(bool startsOnNewLine);

    QByteArray m_line;
    Next m_next = Next::NewLine;
};
