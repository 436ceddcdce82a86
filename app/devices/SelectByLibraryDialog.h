#pragma once

#include "app/devices/DeviceSearchDialog.h"

class QListWidget;

// Selects or deselects devices by the libraries their definition files name. Created once: the
// library list, its ticks and the choices stay from one opening to the next.
class SelectByLibraryDialog : public DeviceSearchDialog
{
    Q_OBJECT
public:
    explicit SelectByLibraryDialog(ProgressWindow* Progress, QWidget* parent = nullptr);

    // Empties the library list when the package is null or of another compiler than the last one.
    void SetPackage(TLibraryPackage* Package, bool Select) override;

    void LoadLibraryList();
    void ClearLibraryList();
    QStringList TickedAliases() const;

    QListWidget* LibraryList() const { return m_list; }
    QPushButton* CheckAllButton() const { return m_checkAll; }
    QPushButton* ClearAllButton() const { return m_clearAll; }
    QPushButton* RefreshButton() const { return m_refresh; }

protected:
    void showEvent(QShowEvent* event) override;
    void RunSearch() override;

private:
    void SetAllTicks(bool Ticked);

    bool m_hadPackage = false;
    QString m_compilerName;
    QListWidget* m_list;
    QPushButton* m_checkAll;
    QPushButton* m_clearAll;
    QPushButton* m_refresh;
};
