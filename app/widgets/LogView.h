#pragma once

#include <QPlainTextEdit>

// The log page's text: lines the program writes, indented by level, and the output of the programs
// it runs, whose progress lines rewrite the last line.
class LogView : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit LogView(QWidget* parent = nullptr);

    // Text with Level times two blanks in front.
    static QString formatLine(const QString& text, int level);
    void appendLine(const QString& text, int level);
    // A piece of a program's output: a new line, or the last line rewritten.
    void appendOutput(const QString& text, bool startsOnNewLine);
};
