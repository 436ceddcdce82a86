#pragma once

#include "app/dependencies/DependencyList.h"

#include <QDialog>

class QButtonGroup;
class QDialogButtonBox;
class QGroupBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class TLibraryPackage;

// Lets the user check the libraries the package's current library depends on: the libraries the
// definition files of all its devices name, and the package's libraries that come before it. Ok
// writes the checked names into the library's dependency list. Created once and kept to the end
// of the program.
class DependencyDialog : public QDialog
{
    Q_OBJECT
public:
    // Radio items of the "Show" group.
    enum Filter { ShowAll = 0, ShowThisPackage = 1 };
    // The item role that holds the following flag.
    static constexpr int FollowingRole = Qt::UserRole + 1;

    explicit DependencyDialog(QWidget* parent = nullptr);

    void SetPackage(TLibraryPackage* Package);
    TLibraryPackage* Package() const { return m_package; }

    // Builds the list again from the stored dependencies for the chosen view.
    void RefreshLibraryList();
    // The "All" view: the libraries common to the devices, then the package's libraries.
    void LoadDeviceLibraries();
    // Appends the package's other libraries; empties the list first when Clear is set.
    void AddPackageLibraries(bool Clear);

    void CheckAllBtnClick();
    void UncheckAllBtnClick();
    // Ok: stores the checked names (see ApplyDependencyChoice).
    void applyCheckedDependencies();

    QStringList CheckedNames() const;

    QListWidget* dependencyList() const { return m_dependencyList; }
    QButtonGroup* filterGroup() const { return m_filterGroup; }
    QPushButton* checkAllButton() const { return m_checkAllButton; }
    QPushButton* uncheckAllButton() const { return m_uncheckAllButton; }
    QPushButton* refreshButton() const { return m_refreshButton; }
    QPushButton* okButton() const { return m_okButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill(const QList<DependencyEntry>& Entries, bool Clear);
    void setAllChecks(bool Checked);
    void itemChanged(QListWidgetItem* Item);
    static void updateHint(QListWidgetItem* Item);

    TLibraryPackage* m_package = nullptr;
    QGroupBox* m_dependencyGroup;
    QListWidget* m_dependencyList;
    QButtonGroup* m_filterGroup;
    QPushButton* m_checkAllButton;
    QPushButton* m_uncheckAllButton;
    QPushButton* m_refreshButton;
    QDialogButtonBox* m_buttons;
    QPushButton* m_okButton;
    QPushButton* m_cancelButton;
};

// Shows the dependency dialog modally for the package's current library; nothing for a null
// package. The caller rebuilds the library's Dependency node afterwards.
void ShowDependencyDialog(TLibraryPackage* Package);

// The dialog behind ShowDependencyDialog, created on first use; tests reach it to answer it.
DependencyDialog* DependencyDialogInstance();
