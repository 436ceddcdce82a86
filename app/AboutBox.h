#pragma once

#include <QDialog>
#include <QStringList>

class QPlainTextEdit;

// "About Package Manager": the program's picture above eight centred lines of text. Any key
// closes it.
class AboutBox : public QDialog
{
public:
    static constexpr int LineCount = 8;
    static constexpr int VersionLine = 4;
    static constexpr int NoticeLine = 6;
    static constexpr int WebAddressLine = 7;

    explicit AboutBox(QWidget* parent = nullptr);

    QStringList lines() const { return m_lines; }
    void setLine(int Index, const QString& Text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStringList m_lines;
    QPlainTextEdit* m_text;
};
