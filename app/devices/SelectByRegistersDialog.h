#pragma once

#include "app/devices/DeviceSearchWalk.h"

#include <QDialog>

class QButtonGroup;
class QPlainTextEdit;
class QPushButton;
class ProgressWindow;
class TLibraryPackage;

// Selects or deselects devices by the register names their compiled definitions declare. Created
// once: the typed names and the choices stay from one opening to the next.
class SelectByRegistersDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SelectByRegistersDialog(ProgressWindow* Progress, QWidget* parent = nullptr);

    void SetPackage(TLibraryPackage* Package, bool Select);
    void SetSelectMode(bool Select);
    bool SelectMode() const { return m_selectMode; }

    SearchChoice Choice() const;

    QPlainTextEdit* RegisterMemo() const { return m_memo; }
    QButtonGroup* SelectDevicesGroup() const { return m_with; }
    QButtonGroup* OptionsGroup() const { return m_options; }
    QPushButton* ClearButton() const { return m_clear; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OkClicked();
    void WarnSkipped();

    ProgressWindow* m_progress;
    TLibraryPackage* m_package = nullptr;
    bool m_selectMode = true;
    QPlainTextEdit* m_memo;
    QButtonGroup* m_with;
    QButtonGroup* m_options;
    QPushButton* m_clear;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
