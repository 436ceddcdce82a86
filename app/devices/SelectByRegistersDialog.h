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

    QPlainTextEdit* registerEdit() const { return m_registerEdit; }
    QPushButton* clearButton() const { return m_clearButton; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void runSearch() override;

private:
    void warnSkipped();

    QPlainTextEdit* m_registerEdit;
    QPushButton* m_clearButton;
};
