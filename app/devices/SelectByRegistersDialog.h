#pragma once

#include "app/devices/DeviceSearchDialog.h"

class QPlainTextEdit;

// Selects or deselects devices by the register names their compiled definitions declare. Created
// once: the typed names and the choices stay from one opening to the next.
class SelectByRegistersDialog : public DeviceSearchDialog
{
    Q_OBJECT
public:
    explicit SelectByRegistersDialog(ProgressWindow* Progress, QWidget* parent = nullptr);

    QPlainTextEdit* RegisterMemo() const { return m_memo; }
    QPushButton* ClearButton() const { return m_clear; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void RunSearch() override;

private:
    void WarnSkipped();

    QPlainTextEdit* m_memo;
    QPushButton* m_clear;
};
