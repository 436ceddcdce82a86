#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QPushButton;

// "About Package Manager": the program's picture above eight centred lines of text and an OK
// button. Any key closes it.
class AboutBox : public QDialog
{
    Q_OBJECT

public:
    static constexpr int LineCount = 8;
    static constexpr int VersionLine = 4;
    static constexpr int NoticeLine = 6;
    static constexpr int WebAddressLine = 7;

    explicit AboutBox(QWidget* parent = nullptr);

    QStringList lines() const { return m_lines; }
    void setLine(int Index, const QString& Text);

    QLabel* textLabel() const { return m_text; }
    QPushButton* okButton() const { return m_okButton; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStringList m_lines;
    QLabel* m_text;
    QPushButton* m_okButton;
};
