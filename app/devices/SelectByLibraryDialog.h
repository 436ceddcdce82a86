#pragma once

#include "app/devices/DeviceSearchWalk.h"

#include <QDialog>

class QButtonGroup;
class QListWidget;
class QPushButton;
class ProgressWindow;
class TLibraryPackage;

// Selects or deselects devices by the libraries their definition files name. Created once: the
// library list, its ticks and the choices stay from one opening to the next.
class SelectByLibraryDialog : public QDialog
{
    Q_OBJECT
public:
    SelectByLibraryDialog(ProgressWindow* Progress, QWidget* parent = nullptr);

    // Empties the library list when the package is null or of another compiler than the last one.
    void SetPackage(TLibraryPackage* Package, bool Select);
    void SetSelectMode(bool Select);
    bool SelectMode() const { return m_selectMode; }

    void LoadLibraryList();
    void ClearLibraryList();
    QStringList TickedAliases() const;
    SearchChoice Choice() const;

    QListWidget* LibraryList() const { return m_list; }
    QButtonGroup* SelectDevicesGroup() const { return m_with; }
    QButtonGroup* OptionsGroup() const { return m_options; }
    QPushButton* CheckAllButton() const { return m_checkAll; }
    QPushButton* ClearAllButton() const { return m_clearAll; }
    QPushButton* RefreshButton() const { return m_refresh; }
    QPushButton* OkButton() const { return m_ok; }
    QPushButton* CancelButton() const { return m_cancel; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetAllTicks(bool Ticked);
    void OkClicked();

    ProgressWindow* m_progress;
    TLibraryPackage* m_package = nullptr;
    bool m_hadPackage = false;
    QString m_compilerName;
    bool m_selectMode = true;
    QListWidget* m_list;
    QButtonGroup* m_with;
    QButtonGroup* m_options;
    QPushButton* m_checkAll;
    QPushButton* m_clearAll;
    QPushButton* m_refresh;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};
