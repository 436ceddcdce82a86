#pragma once

#include "app/ActionRules.h"
#include "app/BusyState.h"
#include "app/FileDialogs.h"
#include "app/RecentPackageList.h"
#include "app/packer/PackerHost.h"
#include "model/RecentProject.h"
#include "model/StringObjectList.h"

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class AboutBox;
class DevicesPage;
class DeviceSearches;
class SettingsFile;
class StartPage;
class TipOfDayDialog;
class GeneralInfoPage;
class HelpKeyFilter;
class HelpService;
class PackerActions;
class RebuildRunner;
class PackageWizard;
class InstanceServer;
class PageControl;
class TCompilerInfo;
class TLibrary;
class TLibraryPackage;
struct TreeNode;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTimer;
class QUrl;
class QToolBar;
class PackageTreeModel;
class PackageTreeView;
class WorkingRootGuard;

// The main window: owner of every open package, of the commands and of the busy mode.
class MainWindow : public QMainWindow, public PackerHost
{
    Q_OBJECT

public:
    // Page indexes of m_pages.
    enum Page {
        pgStart = 0,
        pgLog,
        pgGeneralInfo,
        pgDevices,
        pgExamples,
        pgLibraryFiles,
        pgHelpFiles,
        pgDefFiles,
        pgFilter
    };

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Names the program for Qt. No display name is set: Qt would append it to every window title.
    static void SetApplicationNames();

    QAction* action(ActionId id) const { return m_actions[size_t(id)]; }

    // Brings every command's enabled state up to date; runs on a short timer as well.
    void updateActions();

    quint8 BusyMode() const { return m_busy.mode(); }
    void SetBusy(quint8 mode) { m_busy.SetBusy(mode); }

    // Appends Text to the log page with Level times two blanks in front.
    void AddLogLine(const QString& text, int level);
    QString logText() const;

    // The first three numbers of the program's version, joined by "."; empty without one.
    static QString GetFileVersionText(const QString& fileName);
    static QString captionForVersion(const QString& version);

    void ShowPage(int index);
    bool viewStartPageChecked() const;
    bool viewLogChecked() const;

    // Fills List with the installed compilers, in the order of CompilerProductNames; List owns
    // nothing, the infos belong to owner.
    static void DetectInstalledCompilers(
        StringObjectList<TCompilerInfo*>* List, std::vector<std::unique_ptr<TCompilerInfo>>& owner);
    // The compiler box's entry for ProductName (letter case ignored).
    bool FindCompilerInfo(const QString& ProductName, TCompilerInfo*& Info) const;

    // The open packages and the one the commands act on.
    TLibraryPackage* currentPackage() const { return CurrentPackage; }
    void SetCurrentPackage(TLibraryPackage* Package);
    // The open packages in tree order.
    QList<TLibraryPackage*> openPackages() const;

    // Package commands.
    QString UniqueNewPackageName() const;
    // 0 opened or already open; 1 no such file; 2 unreadable package file; 3 not shown.
    int OpenPackageFile(const QString& FileName);
    // 0 saved, 1 not saved.
    int SavePackage(TLibraryPackage* Package, bool SaveAs);
    int ValidatePackage(TLibraryPackage* Package);
    // 0 closed; otherwise not closed.
    int ClosePackage(TLibraryPackage* Package, bool Prompt, bool SelectNeighbour);
    // Takes over the package a wizard built: the copy owns the working folder from then on.
    int AcceptWizardPackage(TLibraryPackage* WizardPackage);
    // Opens the package named on the command line when there is exactly one parameter.
    void OpenCommandLinePackage(const QStringList& Parameters);
    // Removes the selected nodes, or closes the selected packages, with their files and lists.
    void RemoveSelectedNodes(bool Confirm);

    // Opens files handed over by a second start or dropped on the window: existing .qpkg files
    // only for drops, any existing file for a hand-over. While the window is busy or a dialog is
    // open the files wait until it is idle again.
    void OpenFilesWhenIdle(const QStringList& Files, bool PackagesOnly);
    // What a drop of these URLs does: the local files among them go to OpenFilesWhenIdle.
    void OpenDroppedUrls(const QList<QUrl>& Urls);
    // Connects the single-instance channel: hand-overs open their file, front requests raise the window.
    void AttachInstanceServer(InstanceServer* Server);
    // Files of a drop that would be opened, in drop order.
    static QStringList DroppedPackageFiles(const QStringList& Files);

    // The dependency dialog and the desktop's "open"; tests put their own in.
    std::function<void(TLibraryPackage* Package)> showDependencyDialog;
    std::function<bool(const QString& FileName)> openFileWithDesktop;

    // The packer's output and commands (PackerHost).
    QWidget* packerParent() override { return this; }
    void appendPackerOutput(const QString& text, bool startsOnNewLine) override;
    void clearLog() override;
    void showLog() override { ShowPage(pgLog); }
    BusyState& busyState() override { return m_busy; }
    QStringList compilerNames() const override;
    QString compilerName() const override;
    FileDialog& openDialog() override { return m_openDialog; }
    QString programFolder() const override { return ApplicationFolder; }
    void refreshActions() override;

    // Test access: the parts of the window and the tree events that the GUI tests look at and drive.
    PackageTreeView* packageTree() const { return m_packageTree; }
    PackageTreeModel* treeModel() const { return m_treeModel; }
    PageControl* pages() const { return m_pages; }
    QComboBox* compilerList() const { return m_compilerList; }
    QLabel* statusPanel(int index) const { return m_statusPanels[size_t(index)]; }
    QWidget* treePanel() const { return m_treePanel; }
    QWidget* infoPanel() const { return m_infoPanel; }
    QPlainTextEdit* resultsLog() const { return m_resultsLog; }
    GeneralInfoPage* generalInfoPage() const { return m_generalInfoPage; }
    DevicesPage* devicesPage() const { return m_devicesPage; }
    DeviceSearches* deviceSearches() const { return m_deviceSearches; }
    HelpService& helpService() const { return *m_help; }
    QListWidget* examplesList() const { return m_examplesList; }
    QListWidget* libraryFilesList() const { return m_libraryFilesList; }
    QListWidget* helpFilesList() const { return m_helpFilesList; }
    StartPage* startPage() const { return m_startPage; }
    AboutBox* aboutBox() const { return m_aboutBox; }
    TipOfDayDialog* tipOfDay() const { return m_tipOfDay; }
    QMenu* recentPackagesMenu() const { return m_recentPackagesMenu; }
    FileDialog& saveDialog() { return m_saveDialog; }
    PackerActions* packer() const { return m_packer; }
    RebuildRunner* rebuildRunner() const { return m_rebuildRunner; }
    // The wizard, created on first use and kept to the end of the program.
    PackageWizard* packageWizard();
    const StringObjectList<TCompilerInfo*>& installedCompilers() const { return InstalledCompilers; }
    const QString& libraryFileFilter() const { return LibraryFileFilter; }
    int errorCount() const { return ErrorCount; }
    const RecentPackageList& recentPackages() const { return MRUProjects; }
    const std::vector<TRecentProject>& recentProjects() const { return RecentProjects; }
    // A web address of the settings: "HomePage", "LibraryExchange", "ProductPage", "AboutWebAddress".
    QString webAddress(const QString& Key) const;
    bool vt2FocusChanging(TreeNode* NewNode);
    void vt2DragDrop(TreeNode* Dragged, TreeNode* Target, int Mode);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    UiState uiState() const;
    static QString FormatLogLine(const QString& text, int level);

    TCompilerInfo* CurrentCompilerInfo() const;
    void PackageCompilerChanged(TLibraryPackage* Sender, bool LanguageChanged, bool ArchitectureChanged);
    void ShowPackageInfo(TLibraryPackage* Package);
    // Builds the nodes of a package: 0 built and current, 1 building failed, 2 its compiler is not
    // installed. On a non-zero result the caller frees the package.
    int ShowPackageInTree(TLibraryPackage* Package);

    // Package commands (MainWindowPackages.cpp).
    TLibraryPackage* CreateNewPackage();
    TLibraryPackage* FindOpenPackage(const QString& FileName) const;
    void actNewPackageExecute();
    void actOpenPackageExecute();
    void actSavePackageExecute();
    void actSaveAsExecute();
    void actClosePackageExecute();
    void actNewPackageWizardExecute();
    void BringToFront();

    // The compiler box's choice for the current package: asks before replacing a compiler, then
    // rebuilds the library file filter and writes the library builder's files.
    void ApplyCompilerSelection();
    void actRebuildQclsExecute();
    void actRebuildMissingQCLsExecute();
    void actRefreshMcuList();
    // The compiled device definitions may have changed on disk (a rebuild, an install, Refresh):
    // every device list the window holds, the installed compilers' and each package's, is read
    // again, the current package's at once and the others when next asked for.
    void ReloadDeviceLists();

    // Tree events (MainWindowTree.cpp).
    void vt2StateChange();
    void vt2NewText(TreeNode* Node, const QString& NewText);
    bool vt2Editing(TreeNode* Node) const;

    // Tree commands (MainWindowCommands.cpp).
    void actAddFilesExecute();
    void actAddFolderExecute();
    void AddFolderToNode();
    void actNewFolderExecute();
    TreeNode* AddNewFolder();
    void actNewLibraryExecute();
    void actRemoveExecute();
    void actRenameExecute();
    void actSetLibraryAliasExecute();
    void actAddLibDependencyExecute();
    void actOpenItemExecute();

    // Pages (MainWindowPages.cpp).
    TLibrary* SelectedLibrary() const;
    TreeNode* PackageNodeOf(const TreeNode* Node) const;
    void FillExamplesList(const TreeNode* Node);
    void FillHelpFilesList(const TreeNode* Node);
    void FillLibraryFilesList(const TreeNode* Node);
    void UpdateDeviceListCaption();
    void FitDeviceColumns();
    // Refills the device check list for the selected library and fits its columns.
    void RefillDeviceList();

    // Start page, recent packages, status bar, settings, tips and About box (MainWindowStart.cpp).
    void FillStartPageRecent();
    bool CheckRecentEntry(const QString& Path, QLabel* LocationLabel, QLabel* DateLabel) const;
    // Puts a package file at the top of the recent-packages list.
    void AddRecentPackage(const QString& FileName);
    void RecentPackageClick(QAction* Item);
    void projNameLab1Click(QObject* Sender);
    void actShowTipsAndTricksExecute();
    // The user's settings file.
    static QString settingsFileName();

    // Help (MainWindowHelp.cpp).
    void actHelpExecute();

    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void Exit1Click();
    void About1Click();

    void createActions();
    void createMenus();
    void createToolBar();
    QWidget* createTreePanel();
    QWidget* createPagePanel();
    QWidget* createStartPage();
    QWidget* createLogPage();
    QWidget* createGeneralInfoPage();
    QWidget* createDevicesPage();
    QWidget* createListPage(QListWidget*& list, const char* name);
    void createStatusBar();
    void createPackerActions();
    void createCompilerCommands();
    void rebuildDefinitions(bool MissingOnly);
    void createTreeCommands();
    void connectPages();
    // Fills the page a single selected node brings forward: device list, library, example or help list.
    void fillPageForNode(TreeNode* Node);

    void runPendingOpens();
    void removeNodeFromModel(TreeNode* Node);
    void deletePackageNodes(TLibraryPackage* Package);
    TLibraryPackage* adoptPackage(std::unique_ptr<TLibraryPackage> Package);
    std::unique_ptr<TLibraryPackage> releasePackage(TLibraryPackage* Package);
    std::unique_ptr<TLibraryPackage> makePackage();
    void toggleSpecialPage(int page, int otherPage, QAction* item);
    void updateInfoPanel();
    void updateStatusBar();
    void StatusBar1Resize();
    void MRUProjectsChange();
    void setupStartFeatures();
    void FormShowStart();
    void RestoreSettings();
    void SaveSettings();
    void openWebPage(const QString& Key);
    void setupHelp();
    void closeHelp();

    // Components.
    std::array<QAction*, ActionCount> m_actions {};
    QToolBar* m_toolBar = nullptr;
    QWidget* m_treePanel = nullptr;
    PackageTreeView* m_packageTree = nullptr;
    PackageTreeModel* m_treeModel = nullptr;
    QSplitter* m_splitter = nullptr;
    PageControl* m_pages = nullptr;
    QWidget* m_infoPanel = nullptr;
    QLabel* m_infoImage = nullptr;
    QLabel* m_infoTitle = nullptr;
    QLabel* m_infoText = nullptr;
    QPlainTextEdit* m_resultsLog = nullptr;
    GeneralInfoPage* m_generalInfoPage = nullptr;
    DevicesPage* m_devicesPage = nullptr;
    DeviceSearches* m_deviceSearches = nullptr;
    QComboBox* m_compilerList = nullptr;
    QLineEdit* m_packageNameEdit = nullptr;
    QListWidget* m_examplesList = nullptr;
    QListWidget* m_libraryFilesList = nullptr;
    QListWidget* m_helpFilesList = nullptr;
    QListWidget* m_definitionFilesList = nullptr;
    QMenu* m_fileMenu = nullptr;
    QMenu* m_recentPackagesMenu = nullptr;
    QMenu* m_treeMenu = nullptr;
    std::array<QLabel*, 4> m_statusPanels {};
    QTimer* m_actionTimer = nullptr;
    PackerActions* m_packer = nullptr;
    RebuildRunner* m_rebuildRunner = nullptr;
    PackageWizard* m_wizard = nullptr;
    FileDialog m_openDialog { FileDialogs::Mode::OpenFiles };
    FileDialog m_saveDialog { FileDialogs::Mode::SaveFile };
    FileDialog m_folderDialog { FileDialogs::Mode::Folder };

    // State.
    QString LibraryFileFilter;
    qint32 ErrorCount = 0;
    QStringList InfoTitles;
    QStringList InfoTexts;
    StringObjectList<TCompilerInfo*> InstalledCompilers;
    std::vector<std::unique_ptr<TCompilerInfo>> m_compilerInfos;
    BusyState m_busy;
    QString ApplicationFolder;
    bool m_shown = false;
    TLibraryPackage* CurrentPackage = nullptr;
    std::vector<std::unique_ptr<TLibraryPackage>> m_packages;
    std::unique_ptr<WorkingRootGuard> m_rootGuard;
    QStringList m_pendingOpens;
    bool m_pendingScheduled = false;
    bool m_suppressStateChange = false;

    RecentPackageList MRUProjects;
    std::vector<TRecentProject> RecentProjects;
    StartPage* m_startPage = nullptr;
    AboutBox* m_aboutBox = nullptr;
    TipOfDayDialog* m_tipOfDay = nullptr;
    std::unique_ptr<SettingsFile> m_settings;
    bool m_showTipsOnStartup = true;
    std::unique_ptr<HelpService> m_help;
    HelpKeyFilter* m_helpKeys = nullptr;
};

// The log procedure of every package: appends to the main window's log page.
void AddLogLine(const QString& text, int level);
