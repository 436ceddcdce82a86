#pragma once

#include "app/FileDialogs.h"
#include "app/wizard/LibraryRunFiles.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

class DeviceSearches;
class PackageInfoFields;
class PackageTreeModel;
class PackageTreeView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QWidget;
class TCompilerInfo;
class TLibrary;
class TLibraryPackage;
struct TreeNode;
enum class DeviceSearchKind;

// The step-by-step window that builds a new package in a package of its own: compiler and
// descriptive data, libraries (each through the library steps), help files and examples. It
// writes no package file; on Finish it closes with Accepted and the main window takes a copy.
class PackageWizard : public QDialog
{
    Q_OBJECT

public:
    // The device step runs its searches through Searches.
    explicit PackageWizard(DeviceSearches* Searches, QWidget* parent = nullptr);
    ~PackageWizard() override;

    // The compiler box gets Source's items: texts and their compiler descriptions.
    void SetCompilerItems(const QComboBox* Source);
    bool FindCompilerInfo(const QString& ProductName, TCompilerInfo*& Info) const;

    TLibraryPackage* package() const { return m_package.get(); }
    int step() const { return m_step; }
    int editLibraryIndex() const { return m_editLibraryIndex; }
    bool unfinished() const { return m_unfinished; }
    const QString& libraryFileFilter() const { return m_libraryFileFilter; }
    // The markup of the header and of the text panel as the current step set them.
    const QString& headerMarkup() const { return m_headerMarkup; }
    const QString& textMarkup() const { return m_textMarkup; }
    bool headerVisible() const;
    int currentPage() const;

    void SetStep(int N);
    void ShowStep();
    void BuildStepTree();
    bool ValidateStep();
    void RemoveSelectedNodes();

    // The footer buttons and the page buttons as the user presses them.
    void clickBack();
    void clickNext();
    void clickAdd();
    void clickRemove();
    void clickEdit();

    void actAddLibrary();
    void actEditLibrary();
    void actSaveLibrary();
    // The close box's question; True when the window may close.
    bool FormCloseQuery();
    // No name, compiler, text, library or file given yet: closing loses nothing.
    bool nothingEntered() const;
    // The caption of the device list group: the library's and the compiler's device counts.
    void UpdateDeviceCount();

    PackageInfoFields* fields() const { return m_generalPage; }
    QLineEdit* libraryNameEdit() const { return m_libraryNameEdit; }
    PackageTreeView* tree() const { return m_tree; }
    PackageTreeModel* treeModel() const { return m_treeModel; }
    QPushButton* backButton() const { return m_backButton; }
    QPushButton* nextButton() const { return m_nextButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* removeButton() const { return m_removeButton; }
    QPushButton* editButton() const { return m_editButton; }
    QCheckBox* selectDeselectBox() const { return m_selectDeselectBox; }
    // By name, by library, by memory, by registers, all.
    const QList<QPushButton*>& filterButtons() const { return m_filterButtons; }
    QPushButton* viewButton() const { return m_viewButton; }
    QPushButton* invertButton() const { return m_invertButton; }
    QPushButton* copyButton() const { return m_copyButton; }
    QPushButton* pasteButton() const { return m_pasteButton; }
    QPushButton* appendButton() const { return m_appendButton; }
    QGroupBox* deviceListGroup() const { return m_deviceListGroup; }
    QListWidget* deviceList() const { return m_deviceList; }

    // The dependency dialog that the dependency step's Add opens, with the wizard's package.
    std::function<void(TLibraryPackage*)> dependencyDialog;

    // The close box and Esc: the closing questions decide whether the window closes.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();
    QWidget* createBeginEndPage();
    QWidget* createGeneralPage();
    QWidget* createAddRemovePage();
    QWidget* createLibraryNamePage();
    QWidget* createLibraryDevicesPage();
    QWidget* createViewDevicesPage();
    void applyColours(bool LibraryStep);

    void actStepUp();
    void actStepDown();
    void actFinishPackage();
    void actAddHelp();
    void actAddExamples();
    void cbCompilerListChange();
    void edPackageNameChange();
    void treeFocusChanged();
    void DeleteNodeData(TreeNode* Node);
    TreeNode* addGroupNode(int Kind, const QString& Caption, const QString& Path);
    TLibrary* currentLibrary() const;
    TLibrary* AddLibraryNode(const QString& Name);
    void discardLibraryRun();

    void showLibraryNameStep();
    void edLibraryNameChange();
    void fillFileGroup(TreeNode* Group, bool Main);
    void addLibraryFiles(bool Main);
    void actAddDependency();
    void fillDependencies();
    void SelectDeselectCBClick();
    void runDeviceSearch(DeviceSearchKind Kind, QWidget* Starter);
    void actBtnByAll();
    void afterDeviceListChange();
    void btnViewDevListClick();
    void lbDevicesClickCheck(QListWidgetItem* Item);
    void actGotoStepLibraryDevices();
    void actGotoStepLibraryDependency();

    // State.
    qint32 m_editLibraryIndex = -1;
    quint8 m_step = 0;
    std::unique_ptr<TLibraryPackage> m_package;
    QString m_libraryFileFilter;
    QString m_libraryWizardTitle;
    bool m_unfinished = false;
    // What the current library run replaced in the package's folder, for a discard.
    LibraryRunFiles m_runFiles;
    QString m_headerMarkup;
    QString m_textMarkup;
    DeviceSearches* m_deviceSearches;

    // Components.
    QTextBrowser* m_header = nullptr;
    QStackedWidget* m_pager = nullptr;
    QWidget* m_beginEndPage = nullptr;
    PackageInfoFields* m_generalPage = nullptr;
    QWidget* m_addRemovePage = nullptr;
    QWidget* m_libraryNamePage = nullptr;
    QWidget* m_libraryDevicesPage = nullptr;
    QWidget* m_viewDevicesPage = nullptr;
    QTextBrowser* m_text = nullptr;
    PackageTreeView* m_tree = nullptr;
    PackageTreeModel* m_treeModel = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QPushButton* m_editButton = nullptr;
    QLineEdit* m_libraryNameEdit = nullptr;
    QCheckBox* m_selectDeselectBox = nullptr;
    QList<QPushButton*> m_filterButtons;
    QGroupBox* m_deviceListGroup = nullptr;
    QPushButton* m_appendButton = nullptr;
    QPushButton* m_pasteButton = nullptr;
    QPushButton* m_copyButton = nullptr;
    QPushButton* m_invertButton = nullptr;
    QPushButton* m_viewButton = nullptr;
    QListWidget* m_deviceList = nullptr;
    QWidget* m_footer = nullptr;
    QPushButton* m_backButton = nullptr;
    QPushButton* m_nextButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    FileDialog m_openDialog { FileDialogs::Mode::OpenFiles };
    FileDialog m_folderDialog { FileDialogs::Mode::FileOrFolder };
};
