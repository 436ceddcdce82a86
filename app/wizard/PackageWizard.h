#pragma once

#include "app/FileDialogs.h"

#include <QDialog>
#include <QList>
#include <functional>
#include <memory>

class DeviceSearches;
class PackageTreeModel;
class PackageTreeView;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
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

    TLibraryPackage* package() const { return Package.get(); }
    int step() const { return Step; }
    int editLibraryIndex() const { return EditLibraryIndex; }
    bool unfinished() const { return Unfinished; }
    const QString& libraryFileFilter() const { return LibraryFileFilter; }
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
    // The caption of the device list group: the library's and the compiler's device counts.
    void UpdateDeviceCount();

    QComboBox* compilerList() const { return cbCompilerList; }
    QLineEdit* packageNameEdit() const { return edPackageName; }
    QLineEdit* authorEdit() const { return edAuthor; }
    QLineEdit* emailEdit() const { return edEmailAddress; }
    QLineEdit* webPageEdit() const { return edWebPage; }
    QPlainTextEdit* descriptionEdit() const { return mPackageDescription; }
    QLineEdit* libraryNameEdit() const { return edLibraryName; }
    PackageTreeView* tree() const { return vt1; }
    PackageTreeModel* treeModel() const { return m_treeModel; }
    QPushButton* backButton() const { return btnBack; }
    QPushButton* nextButton() const { return btnNext; }
    QPushButton* addButton() const { return btnAdd; }
    QPushButton* removeButton() const { return btnRemove; }
    QPushButton* editButton() const { return btnEdit; }
    QCheckBox* selectDeselectBox() const { return SelectDeselectCB; }
    // By name, by library, by memory, by registers, all.
    const QList<QPushButton*>& filterButtons() const { return m_filterButtons; }
    QPushButton* viewButton() const { return btnViewDevList; }
    QPushButton* invertButton() const { return btnInvertDevList; }
    QPushButton* copyButton() const { return btnCopyDevListToClipBoard; }
    QPushButton* pasteButton() const { return btnPasteDevListFromClipBoard; }
    QPushButton* appendButton() const { return btnAppendDevListFromClipBoard; }
    QGroupBox* deviceListGroup() const { return GroupBox7; }
    QListWidget* deviceList() const { return lbDevices; }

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
    void vt1FocusChanged();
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
    void runDeviceSearch(DeviceSearchKind Kind);
    void actBtnByAll();
    void afterDeviceListChange();
    void btnViewDevListClick();
    void lbDevicesClickCheck(QListWidgetItem* Item);
    void actGotoStepLibraryDevices();
    void actGotoStepLibraryDependency();

    // State.
    qint32 EditLibraryIndex = -1;
    quint8 Step = 0;
    std::unique_ptr<TLibraryPackage> Package;
    QString LibraryFileFilter;
    QString LibraryWizardTitle;
    bool Unfinished = false;
    QString m_headerMarkup;
    QString m_textMarkup;
    bool m_filling = false;
    DeviceSearches* m_deviceSearches;

    // Components.
    QTextBrowser* pnHeader = nullptr;
    QStackedWidget* Pager = nullptr;
    QWidget* pgBeginEnd = nullptr;
    QWidget* pgGeneral = nullptr;
    QWidget* pgAddRemove = nullptr;
    QWidget* pgLibraryName = nullptr;
    QWidget* pgLibraryDevices = nullptr;
    QWidget* pgViewDevices = nullptr;
    QTextBrowser* pnText = nullptr;
    QComboBox* cbCompilerList = nullptr;
    QLineEdit* edPackageName = nullptr;
    QLineEdit* edAuthor = nullptr;
    QLineEdit* edEmailAddress = nullptr;
    QLineEdit* edWebPage = nullptr;
    QPlainTextEdit* mPackageDescription = nullptr;
    PackageTreeView* vt1 = nullptr;
    PackageTreeModel* m_treeModel = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnEdit = nullptr;
    QLineEdit* edLibraryName = nullptr;
    QCheckBox* SelectDeselectCB = nullptr;
    QList<QPushButton*> m_filterButtons;
    QGroupBox* GroupBox7 = nullptr;
    QPushButton* btnAppendDevListFromClipBoard = nullptr;
    QPushButton* btnPasteDevListFromClipBoard = nullptr;
    QPushButton* btnCopyDevListToClipBoard = nullptr;
    QPushButton* btnInvertDevList = nullptr;
    QPushButton* btnViewDevList = nullptr;
    QListWidget* lbDevices = nullptr;
    QWidget* pnFooter = nullptr;
    QPushButton* btnBack = nullptr;
    QPushButton* btnNext = nullptr;
    FileDialog OpenDialog1 { FileDialogs::Mode::OpenFiles };
    FileDialog JvBrowseForFolderDialog1 { FileDialogs::Mode::Folder };
};
