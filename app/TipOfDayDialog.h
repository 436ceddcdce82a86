#pragma once

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;

// "Tips and Tricks": one tip at a time, the next on request, and the choice whether the tips show
// when the program starts.
class TipOfDayDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TipOfDayDialog(QWidget* parent = nullptr);

    static QStringList tips();

    bool showOnStartup() const;
    void setShowOnStartup(bool Show);
    int currentTip() const { return m_current; }
    QString currentTipText() const;
    // Shows the following tip, after the last the first again.
    void nextTip();

    QCheckBox* showOnStartupBox() const { return m_showOnStartup; }
    QPushButton* nextButton() const { return m_next; }
    QPushButton* closeButton() const { return m_close; }

private:
    int m_current = 0;
    QLabel* m_tip;
    QCheckBox* m_showOnStartup;
    QDialogButtonBox* m_buttons;
    QPushButton* m_next;
    QPushButton* m_close;
};
