#pragma once

#include "app/ActionRules.h"
#include "app/BusyState.h"
#include "app/FileDialogs.h"
#include "app/compiler/CompilerHost.h"
#include "app/package/PackageHost.h"
#include "app/packer/PackerHost.h"
#include "app/tree/TreeHost.h"

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <memory>

class AboutBox;
class CompilerCommands;
class DevicesPage;
class DeviceSearches;
class GeneralInfoPage;
class HelpKeyFilter;
class HelpService;
class InfoPanel;
class ListPage;
class InstanceServer;
class LogView;
class PackageCommands;
class PackageTreeModel;
class PackageTreeView;
class PackageWizard;
class PackerActions;
class PageControl;
class RecentPackages;
class SettingsFile;
class StartPage;
class StatusPanels;
class TipOfDayDialog;
class TreeActions;
class WindowPages;
class WorkingRootGuard;
struct WindowSettingsParts;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;

// The main window: builds the menus, tree and pages, connects the commands to the classes that
// carry them out (packages, tree, compilers, packer) and shows the pages they ask for.
class MainWindow : public QMainWindow, public PackerHost, public PackageHost, private TreeHost, private CompilerHost
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Names the program for Qt. No display name is set: Qt would append it to every window title.
    static void SetApplicationNames();
    // The first three numbers of the program's version, joined by "."; empty without one.
    static QString GetFileVersionText(const QString& fileName);
    static QString captionForVersion(const QString& version);

    QAction* action(ActionId id) const { return m_actions[size_t(id)]; }
    // Brings every command's enabled state up to date; runs on a short timer as well.
    void updateActions();

    quint8 BusyMode() const { return m_busy.mode(); }
    void SetBusy(quint8 mode) { m_busy.SetBusy(mode); }

    // Appends Text to the log page with Level times two blanks in front.
    void AddLogLine(const QString& text, int level);
    void ShowPage(int index);

    // Connects the single-instance channel: hand-overs open their file, front requests raise the window.
    void AttachInstanceServer(InstanceServer* Server);

    // The packer's output and commands (PackerHost).
    QWidget* packerParent() override { return this; }
    void appendPackerOutput(const QString& text, bool startsOnNewLine) override;
    void clearLog() override;
    void showLog() override;
    BusyState& busyState() override { return m_busy; }
    QStringList compilerNames() const override;
    QString compilerName() const override;
    FileDialog& openDialog() override { return m_openDialog; }
    QString programFolder() const override { return m_applicationFolder; }
    void refreshActions() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // PackageHost, TreeHost and CompilerHost.
    QWidget* dialogParent() override { return this; }
    void showPage(int page) override { ShowPage(page); }
    void logLine(const QString& text, int level) override { AddLogLine(text, level); }
    void currentPackageChanged(TLibraryPackage* package) override;
    void showPackageName(const QString& name) override;
    bool findCompilerInfo(const QString& productName, TCompilerInfo*& info) const override;
    void packageCompilerChanged(TLibraryPackage* package, bool languageChanged, bool architectureChanged) override;
    void addRecentPackage(const QString& fileName) override;
    void refreshStartPage() override;
    void deletePackageNodes(TreeNode* root) override;
    PackageWizard* packageWizard() override;
    const QComboBox* compilerChoices() const override;
    TLibraryPackage* currentPackage() const override;
    void setCurrentPackage(TLibraryPackage* package) override;
    int closePackage(TLibraryPackage* package, bool prompt, bool selectNeighbour) override;
    bool compilerChosen() const override;
    void askForCompiler() override;
    QString libraryFileFilter() const override;
    void showNodePage(TreeNode* node) override;
    void showSelectedCaptions(const QStringList& captions) override;
    void hideNodePages() override;
    void fillExamplesList(const TreeNode* node) override;
    void fillHelpFilesList(const TreeNode* node) override;
    QList<TLibraryPackage*> packagesWithDeviceLists() const override;
    void showEmptyLog() override;
    void appendOutput(const QString& text, bool startsOnNewLine) override;

    UiState uiState() const;
    bool rebuildRunning() const;
    // Stop ends the packer first: while it runs, the window is busy with it.
    void stopRunningTool();
    void ShowPackageInfo(TLibraryPackage* Package);
    void fillPageForNode(TreeNode* Node);
    void BringToFront();

    void FormCreate();
    void FormShow();
    void FormClose();
    void showAboutBox();
    void showTips();

    void createActions();
    void createMenus();
    void createToolBar();
    QWidget* createTreePanel();
    QWidget* createPagePanel();
    QWidget* createStartPage();
    QWidget* createLogPage();
    QWidget* createGeneralInfoPage();
    QWidget* createDevicesPage();
    void createStatusBar();
    void createCommands();
    void connectPages();
    void updateStatusBar();
    void setupStartFeatures();
    void FormShowStart();
    void RestoreSettings();
    WindowSettingsParts settingsParts();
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
    InfoPanel* m_infoPanel = nullptr;
    WindowPages* m_windowPages = nullptr;
    LogView* m_resultsLog = nullptr;
    GeneralInfoPage* m_generalInfoPage = nullptr;
    DevicesPage* m_devicesPage = nullptr;
    DeviceSearches* m_deviceSearches = nullptr;
    QComboBox* m_compilerList = nullptr;
    QLineEdit* m_packageNameEdit = nullptr;
    ListPage* m_examplesPage = nullptr;
    ListPage* m_libraryFilesPage = nullptr;
    ListPage* m_helpFilesPage = nullptr;
    ListPage* m_definitionFilesPage = nullptr;
    QMenu* m_recentPackagesMenu = nullptr;
    QMenu* m_treeMenu = nullptr;
    StatusPanels* m_statusPanels = nullptr;
    QTimer* m_actionTimer = nullptr;
    PackageCommands* m_packages = nullptr;
    TreeActions* m_tree = nullptr;
    CompilerCommands* m_compilers = nullptr;
    PackerActions* m_packer = nullptr;
    RecentPackages* m_recent = nullptr;
    PackageWizard* m_wizard = nullptr;
    StartPage* m_startPage = nullptr;
    AboutBox* m_aboutBox = nullptr;
    TipOfDayDialog* m_tipOfDay = nullptr;
    FileDialog m_openDialog { FileDialogs::Mode::OpenFiles };

    // State.
    qint32 m_errorCount = 0;
    BusyState m_busy;
    QString m_applicationFolder;
    bool m_shown = false;
    std::unique_ptr<WorkingRootGuard> m_rootGuard;
    std::unique_ptr<SettingsFile> m_settings;
    bool m_showTipsOnStartup = true;
    std::unique_ptr<HelpService> m_help;
    HelpKeyFilter* m_helpKeys = nullptr;
};

// The log procedure of every package: appends to the main window's log page.
void AddLogLine(const QString& text, int level);
