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
    QStringList tickedAliases() const;

    QListWidget* libraryList() const { return m_libraryList; }
    QPushButton* checkAllButton() const { return m_checkAllButton; }
    QPushButton* clearAllButton() const { return m_clearAllButton; }
    QPushButton* refreshButton() const { return m_refreshButton; }

protected:
    void showEvent(QShowEvent* event) override;
    void runSearch() override;

private:
    void setAllTicks(bool Ticked);

    bool m_hadPackage = false;
    QString m_compilerName;
    QListWidget* m_libraryList;
    QPushButton* m_checkAllButton;
    QPushButton* m_clearAllButton;
    QPushButton* m_refreshButton;
};
