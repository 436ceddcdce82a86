/*
 * Builds the main window: actions generated from the ActionRules table, menus, the package tree,
 * tabbed pages and the status bar. The work itself is done by command objects; the window connects
 * each action to them and serves them as a shared host. Enabled states come from updateActions,
 * which snapshots the window into a UiState. It runs on a 150 ms timer, on every busy change, and
 * before menus pop up. Construction order matters: actions and panels must exist before
 * createCommands, and FormShow runs once on first show. Closing applies a typed name, asks the
 * packages, saves settings and removes the temp root unless another instance still uses it.
 */
#include "app/MainWindow.h"

#include "Version.h"
#include "app/MenuLayout.h"
#include "app/MessageBox.h"
#include "app/WorkingRootGuard.h"
#include "app/compiler/CompilerCommands.h"
#include "app/compiler/RebuildRunner.h"
#include "app/devices/DeviceSearches.h"
#include "app/devices/DevicesPage.h"
#include "app/help/HelpKeyFilter.h"
#include "app/help/HelpService.h"
#include "app/package/PackageCommands.h"
#include "app/packer/PackerActions.h"
#include "app/pages/GeneralInfoPage.h"
#include "app/pages/ListPage.h"
#include "app/pages/PageIndex.h"
#include "app/pages/RecentPackages.h"
#include "app/pages/WindowPages.h"
#include "app/tree/PackageTreeModel.h"
#include "app/tree/PackageTreeView.h"
#include "app/tree/TreeActions.h"
#include "app/widgets/AppIcons.h"
#include "app/widgets/InfoPanel.h"
#include "app/widgets/LogView.h"
#include "app/widgets/PackageInfoFields.h"
#include "app/widgets/PageControl.h"
#include "app/widgets/StatusPanels.h"
#include "app/wizard/PackageWizard.h"
#include "model/FileHelpers.h"
#include "model/LibraryPackage.h"
#include "platform/InstanceChannel.h"
#include "platform/SettingsFile.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The live main window, for the log procedure that every package writes to.
MainWindow* s_instance = nullptr;
} // namespace

// Log lines written while no window exists are dropped.
void AddLogLine(const QString& text, int level)
{
    if (s_instance)
        s_instance->AddLogLine(text, level);
}

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    // Set first, so the free AddLogLine can reach this window from the start.
    s_instance = this;
    setObjectName(QStringLiteral("MainWindow"));
    setWindowIcon(AppIcons::programIcon());
    // Actions come before the menus and the pages: the menus, the stop button, the devices page
    // and WindowPages all look them up.
    createActions();
    createMenus();
    // The toolbar is made when the first package shows: the program starts without it.

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_splitter->addWidget(createTreePanel());
    m_splitter->addWidget(createPagePanel());
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    // Starting widths of 220 and 467 px. Only the page side takes extra width, and neither side
    // can collapse.
    m_splitter->setSizes({ 220, 467 });
    m_splitter->setChildrenCollapsible(false);
    setCentralWidget(m_splitter);
    createStatusBar();
    resize(860, 560);
    // One floor for every state: the toolbar, tree and info panel that come with a package need no
    // more than this (the pages scroll), so the window never grows when the first package opens.
    setMinimumSize(560, 360);
    // Runs after the panels exist, since the command objects take the tree, its model, the
    // compiler box and the devices page.
    createCommands();
    connectPages();
    setAcceptDrops(true);

    m_actionTimer = new QTimer(this);
    // Polling every 150 ms keeps enabled states in step with selection and package changes that
    // emit no signal here.
    m_actionTimer->setInterval(150);
    connect(m_actionTimer, &QTimer::timeout, this, &MainWindow::updateActions);
    m_actionTimer->start();

    // Runs last because it uses m_pages, m_windowPages and the busy state.
    FormCreate();
}

MainWindow::~MainWindow()
{
    // The key filter watches the whole application and asks the help service, which goes first.
    delete m_helpKeys;
    m_helpKeys = nullptr;
    // The tree is emptied and the name edit detached before the packages are discarded; the
    // compilers are cleared after them.
    m_treeModel->clear();
    // The name edit may still have the focus: losing it while the window goes must not apply its
    // text to a package that is gone.
    m_generalInfoPage->setPackage(nullptr);
    m_packages->discardAll();
    m_compilers->clear();
    // The pointer is cleared only if it still refers to this window.
    if (s_instance == this)
        s_instance = nullptr;
}

void MainWindow::FormCreate()
{
    // The override cursor is pushed once when the window becomes busy and popped once when it is
    // idle again, so the pushes and pops stay balanced.
    m_busy.onCursor = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    m_busy.onChanged = [this] { updateActions(); };
    m_errorCount = 0;
    SetBusy(bmIdle);

    m_applicationFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    ApplicationFolder = m_applicationFolder;
    TempRootFolder = GetTempRootFolder();
    // When no temp root is found, Temp/ under the program folder is used instead.
    if (TempRootFolder.isEmpty())
        TempRootFolder = m_applicationFolder + QLatin1String("Temp/");
    // The guard on the temp root is checked at close to decide whether the root may be deleted.
    m_rootGuard = std::make_unique<WorkingRootGuard>(TempRootFolder);

    // Every tab starts hidden; the tabs appear when a package is shown.
    for (int i = 0; i < m_pages->count(); ++i)
        m_pages->setTabVisible(i, false);
    setupHelp();

    const QString examples = m_applicationFolder + QLatin1String("Examples/");
    m_openDialog.setFileName(QString());
    // The open dialog starts in Examples/ when that folder exists, otherwise in the program
    // folder; its file name starts empty.
    m_openDialog.setInitialDir(QFileInfo(examples).isDir() ? examples : m_applicationFolder);

    m_windowPages->updateInfoPanel();
    setupStartFeatures();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // m_shown makes FormShow run only once; later shows, such as those from BringToFront, do not
    // repeat it.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void MainWindow::FormShow()
{
    setWindowTitle(captionForVersion(GetFileVersionText(QCoreApplication::applicationFilePath())));
    ShowPage(m_windowPages->restingPage());
    m_compilers->fillCompilerBox();
    ShowPackageInfo(currentPackage());
    // Qt has taken its own options out of the arguments already.
    FormShowStart();
    // The first argument is the program path; the remaining arguments are taken as packages to
    // open.
    m_packages->OpenCommandLinePackage(QCoreApplication::arguments().mid(1));
    updateActions();
}

QString MainWindow::GetFileVersionText(const QString& fileName)
{
    Q_UNUSED(fileName);
    // The program carries its version from the build; any other file has none.
    const QStringList numbers = QStringLiteral(PM_VERSION_STRING).split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return numbers.mid(0, 3).join(QLatin1Char('.'));
}

void MainWindow::SetApplicationNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("Package Manager"));
}

QString MainWindow::captionForVersion(const QString& version)
{
    return QStringLiteral("Package Manager v.") + version;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Applies a name still being typed first, so closeQuery sees it as a change to the package.
    m_generalInfoPage->applyTypedName();
    // If any package declines to close, the event is ignored and the window stays open.
    if (!m_packages->closeQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void MainWindow::FormClose()
{
    // Settings are saved before the busy scope starts and before the packages close.
    SaveSettings();
    // Held until FormClose returns, so package closes nested inside keep bmClosingProgram as the
    // mode.
    BusyScope busy(m_busy, bmClosingProgram);
    closeHelp();
    m_packages->closeAll();
    // The log is shown and cleared, so the temp-folder lines that follow are all it holds.
    ShowPage(pgLog);
    clearLog();
    AddLogLine(QStringLiteral("Deleting temp files:"), 0);
    AddLogLine(TempRootFolder, 1);
    // The root is per user. Another instance of this user that still runs keeps its working
    // folders there; the root then goes with the last instance.
    if (m_rootGuard && m_rootGuard->OthersRunning()) {
        AddLogLine(QStringLiteral("Kept: another instance of the program still works in it."), 1);
    } else {
        if (m_rootGuard)
            m_rootGuard->Release();
        // The guard is released before the folder is deleted.
        DeleteFolder(TempRootFolder, FOF_SILENT | FOF_NOCONFIRMATION);
    }
}

void MainWindow::createActions()
{
    // m_actions is filled in enum order, so each action's slot equals its ActionId value.
    for (int i = 0; i < ActionCount; ++i) {
        const ActionDefinition& def = actionDefinition(ActionId(i));
        auto* a = new QAction(QString::fromUtf8(def.caption), this);
        a->setObjectName(QString::fromUtf8(def.name));
        a->setToolTip(QString::fromUtf8(def.caption));
        a->setStatusTip(QString::fromUtf8(def.caption));
        // An empty shortcut text means no key. A key set here works anywhere in the window.
        if (def.shortcut[0] != '\0') {
            a->setShortcut(QKeySequence(QString::fromUtf8(def.shortcut)));
            a->setShortcutContext(Qt::WindowShortcut);
        }
        a->setIcon(AppIcons::forAction(i));
        // The error counter of the status bar starts afresh with every command.
        connect(a, &QAction::triggered, this, [this] { m_errorCount = 0; });
        addAction(a);
        m_actions[size_t(i)] = a;
    }
    // The two view toggles start with the log off and the start page on.
    action(ActionId::ViewLog)->setCheckable(true);
    action(ActionId::ViewLog)->setChecked(false);
    action(ActionId::ViewStartPage)->setCheckable(true);
    action(ActionId::ViewStartPage)->setChecked(true);
    for (int i = 0; i < ActionCount; ++i)
        m_actions[size_t(i)]->setEnabled(actionEnabled(ActionId(i), UiState {}));
}

void MainWindow::createMenus()
{
    const auto actionOf = [this](ActionId id) { return action(id); };
    MenuLayout::applyCaptions(actionOf);
    // The menus are built from the same action objects. Only the recent-packages menu and the tree
    // menu are kept for later use.
    const MenuLayout::Menus menus = MenuLayout::build(menuBar(), this, actionOf);
    m_recentPackagesMenu = menus.recentPackages;
    m_treeMenu = menus.tree;
    // Exit goes through close(), and so through closeEvent's checks.
    connect(menus.exit, &QAction::triggered, this, &QWidget::close);
    connect(menus.about, &QAction::triggered, this, &MainWindow::showAboutBox);
}

void MainWindow::createToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("Package"));
    MenuLayout::fillToolBar(m_toolBar, [this](ActionId id) { return action(id); });
}

QWidget* MainWindow::createTreePanel()
{
    m_treePanel = new QWidget(this);
    m_treePanel->setObjectName(QStringLiteral("treePanel"));
    m_treePanel->setMinimumWidth(120);
    auto* layout = new QVBoxLayout(m_treePanel);
    layout->setContentsMargins(4, 4, 0, 4);
    m_packageTree = new PackageTreeView(m_treePanel);
    m_packageTree->setObjectName(QStringLiteral("packageTree"));
    m_treeModel = new PackageTreeModel(this);
    m_packageTree->setPackageModel(m_treeModel);
    // The tree asks for the busy state through this callback.
    m_packageTree->isBusy = [this] { return m_busy.isBusy(); };
    m_packageTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_packageTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Refreshed before the popup, so the menu reflects the current selection rather than the
        // last timer tick.
        updateActions();
        m_treeMenu->popup(m_packageTree->viewport()->mapToGlobal(pos));
    });
    layout->addWidget(m_packageTree);
    return m_treePanel;
}

QWidget* MainWindow::createPagePanel()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pagePanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 4, 4, 4);
    layout->setSpacing(4);

    m_pages = new PageControl(panel);
    m_pages->setObjectName(QStringLiteral("pages"));
    // Every tab starts hidden: the tabs come with a package.
    auto page = [this](QWidget* w, const char* name, const char* caption, PageControl::PageOptions options) {
        w->setObjectName(QString::fromUtf8(name));
        // TabHidden is added to every page's options, so no tab shows until a package does.
        m_pages->addPage(w, QString::fromUtf8(caption), options | PageControl::TabHidden);
    };
    const auto scrolled = PageControl::NoOption;
    const auto ownScrolling = PageControl::OwnScrolling;
    page(createStartPage(), "startPage", "Start Page", scrolled);
    page(createLogPage(), "logPage", "Log", ownScrolling);
    page(createGeneralInfoPage(), "generalInfoPage", "General Info", scrolled);
    page(createDevicesPage(), "devicesPage", "Devices", scrolled);
    page(m_examplesPage = new ListPage(QStringLiteral("examplesList"), this), "examplesPage", "Examples", ownScrolling);
    page(m_libraryFilesPage = new ListPage(QStringLiteral("libraryFilesList"), this), "libraryFilesPage",
        "Library Files", ownScrolling);
    page(m_helpFilesPage = new ListPage(QStringLiteral("helpFilesList"), this), "helpFilesPage", "Help Files",
        ownScrolling);
    page(m_definitionFilesPage = new ListPage(QStringLiteral("definitionFilesList"), this), "definitionFilesPage",
        "DefFiles", ownScrolling);
    page(new QWidget(this), "filterPage", "Filter", ownScrolling);
    layout->addWidget(m_pages, 1);

    m_infoPanel = new InfoPanel(panel);
    m_infoPanel->setObjectName(QStringLiteral("infoPanel"));
    layout->addWidget(m_infoPanel);
    // WindowPages switches the tabs and keeps the Start Page and Log toggles in step with them.
    m_windowPages
        = new WindowPages(m_pages, m_infoPanel, action(ActionId::ViewStartPage), action(ActionId::ViewLog), this);
    m_windowPages->packageCurrent = [this] { return currentPackage() != nullptr; };
    return panel;
}

QWidget* MainWindow::createLogPage()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    m_resultsLog = new LogView(page);
    m_resultsLog->setObjectName(QStringLiteral("resultsLog"));
    layout->addWidget(m_resultsLog);
    // The way out of a packer or a compiler that does not end; shown only while one runs.
    auto* stop = new QToolButton(page);
    stop->setObjectName(QStringLiteral("stopInstallButton"));
    stop->setToolButtonStyle(Qt::ToolButtonTextOnly);
    stop->setDefaultAction(action(ActionId::StopInstall));
    stop->setVisible(false);
    // The button follows the action's visibility, which refreshActions sets whenever a tool starts
    // or stops.
    connect(action(ActionId::StopInstall), &QAction::changed, stop,
        [this, stop] { stop->setVisible(action(ActionId::StopInstall)->isVisible()); });
    layout->addWidget(stop, 0, Qt::AlignRight);
    return page;
}

QWidget* MainWindow::createGeneralInfoPage()
{
    m_generalInfoPage = new GeneralInfoPage(this);
    m_compilerList = m_generalInfoPage->fields()->compilerList();
    m_packageNameEdit = m_generalInfoPage->fields()->packageNameEdit();
    // A change of compiler refreshes the commands at once instead of waiting for the timer.
    connect(m_compilerList, &QComboBox::currentIndexChanged, this, [this] { updateActions(); });
    return m_generalInfoPage;
}

QWidget* MainWindow::createDevicesPage()
{
    m_deviceSearches = new DeviceSearches(this);
    m_devicesPage = new DevicesPage([this](ActionId id) { return action(id); }, m_deviceSearches, this);
    return m_devicesPage;
}

void MainWindow::createStatusBar()
{
    m_statusPanels = new StatusPanels(statusBar());
    // A package that was never saved has no file yet: its name stands in for the path.
    m_statusPanels->packageShown = [this]() -> std::optional<QString> {
        const TLibraryPackage* current = currentPackage();
        if (!current)
            return std::nullopt;
        // Returns nullopt when no package is current.
        return current->FileName.isEmpty() ? current->Name : current->FileName;
    };
}

UiState MainWindow::uiState() const
{
    UiState s;
    s.busy = m_busy.isBusy();
    // An index of -1 means the compiler box has no selection.
    s.compilerChosen = m_compilerList->currentIndex() != -1;
    s.packerRunning = m_packer && m_packer->isRunning();
    s.rebuildRunning = rebuildRunning();
    TLibraryPackage* current = currentPackage();
    s.hasCurrentPackage = current != nullptr;
    // A typed name counts as an edit: Save applies it first.
    s.currentModified = current && (current->Modified || m_generalInfoPage->packageNameTyped());
    // Counts as installed only if the packer exists and its list holds the package's name,
    // compared case-insensitively. updateActions loads that list before taking this snapshot.
    s.currentInstalled = current && m_packer && m_packer->installedPackages().IsPackageInstalled(current->Name);
    const QList<TreeNode*> selected = m_packageTree->selectedNodes();
    s.selectedCount = int(selected.size());
    if (!selected.isEmpty()) {
        const TreeNode* first = selected.first();
        s.firstKind = first->data->Kind;
        // For a package root, the parent is the tree's top node, which has no parent. Its parent
        // kind then stays -1 and its count 0.
        if (first->parent && first->parent->parent) {
            s.firstParentKind = first->parent->data->Kind;
            s.firstParentChildCount = first->parent->childCount();
        }
    }
    return s;
}

void MainWindow::updateActions()
{
    // The installed list belongs to the current package's compiler, whichever package is current.
    if (TLibraryPackage* current = currentPackage(); current && m_packer)
        m_packer->installedPackages().LoadIfFolderChanged(current->Compiler.InstallFolder);
    const UiState state = uiState();
    for (int i = 0; i < ActionCount; ++i)
        m_actions[size_t(i)]->setEnabled(actionEnabled(ActionId(i), state));
    // The recent-packages submenu is enabled only when idle and it has at least one entry.
    m_recentPackagesMenu->menuAction()->setEnabled(
        actionEnabled(ActionId::UpdateRecentPackages, state) && !m_recentPackagesMenu->actions().isEmpty());
    updateStatusBar();
}

void MainWindow::AddLogLine(const QString& text, int level)
{
    m_resultsLog->appendLine(text, level);
}

void MainWindow::appendPackerOutput(const QString& text, bool startsOnNewLine)
{
    m_resultsLog->appendOutput(text, startsOnNewLine);
}

QStringList MainWindow::compilerNames() const
{
    QStringList names;
    for (int i = 0; i < m_compilerList->count(); ++i)
        names.append(m_compilerList->itemText(i));
    return names;
}

QString MainWindow::compilerName() const
{
    return m_compilerList->currentText();
}

bool MainWindow::rebuildRunning() const
{
    // False before createCommands has made m_compilers.
    return m_compilers && m_compilers->rebuildRunner()->isRunning();
}

void MainWindow::refreshActions()
{
    // actionEnabled controls only the enabled state; whether the Stop command is shown at all is
    // decided here.
    action(ActionId::StopInstall)->setVisible((m_packer && m_packer->isRunning()) || rebuildRunning());
    updateActions();
}

void MainWindow::stopRunningTool()
{
    // If both are running, only the packer is stopped; the next Stop ends the rebuild.
    if (m_packer && m_packer->isRunning())
        m_packer->actStopInstallExecute();
    else
        m_compilers->stopRebuild();
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape reaches the window only when the widget with the keyboard has no use for it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && rebuildRunning()) {
        m_compilers->stopRebuild();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::clearLog()
{
    m_resultsLog->clear();
}

void MainWindow::ShowPage(int index)
{
    m_windowPages->ShowPage(index);
}

void MainWindow::createCommands()
{
    m_packages = new PackageCommands(*this, m_packageTree, m_treeModel, this);
    m_tree = new TreeActions(*this, m_packageTree, m_treeModel, this);
    m_compilers = new CompilerCommands(*this, m_compilerList, m_devicesPage, this);
    // Stop is offered only while a packer or a rebuild runs.
    action(ActionId::StopInstall)->setVisible(false);
    m_packer = new PackerActions(*this);
    m_packer->currentPackage = [this] { return currentPackage(); };
    m_packer->savePackage = [this](TLibraryPackage* package) { return m_packages->SavePackage(package, false); };

    // What the packer installs or removes lands in the compiler's folder, definitions included.
    auto thenReload = [this](auto command) {
        return [this, command] {
            command();
            m_compilers->ReloadDeviceLists();
        };
    };
    const std::pair<ActionId, std::function<void()>> commands[] = {
        { ActionId::NewPackage, [this] { m_packages->actNewPackageExecute(); } },
        { ActionId::OpenPackage, [this] { m_packages->actOpenPackageExecute(); } },
        { ActionId::SavePackage, [this] { m_packages->actSavePackageExecute(); } },
        { ActionId::SaveAs, [this] { m_packages->actSaveAsExecute(); } },
        { ActionId::ClosePackage, [this] { m_packages->actClosePackageExecute(); } },
        { ActionId::NewPackageWizard, [this] { m_packages->actNewPackageWizardExecute(); } },
        { ActionId::NewFolder, [this] { m_tree->actNewFolderExecute(); } },
        { ActionId::AddFiles, [this] { m_tree->actAddFilesExecute(); } },
        { ActionId::AddFolder, [this] { m_tree->actAddFolderExecute(); } },
        { ActionId::SetLibraryAlias, [this] { m_tree->actSetLibraryAliasExecute(); } },
        { ActionId::Rename, [this] { m_tree->actRenameExecute(); } },
        { ActionId::AddLibDependency, [this] { m_tree->actAddLibDependencyExecute(); } },
        { ActionId::NewLibrary, [this] { m_tree->actNewLibraryExecute(); } },
        { ActionId::Remove, [this] { m_tree->actRemoveExecute(); } },
        { ActionId::OpenItem, [this] { m_tree->actOpenItemExecute(); } },
        { ActionId::RebuildQcls, [this] { m_compilers->actRebuildQclsExecute(); } },
        { ActionId::RebuildMissingQCLs, [this] { m_compilers->actRebuildMissingQCLsExecute(); } },
        { ActionId::BackupPackages, [this] { m_packer->actBackupPackagesExecute(); } },
        { ActionId::RestoreBackup, thenReload([this] { m_packer->actRestoreBackupExecute(); }) },
        { ActionId::ExtractPackage, [this] { m_packer->actExtractPackageExecute(); } },
        { ActionId::InstallPackage, thenReload([this] { m_packer->InstallPackage(currentPackage()); }) },
        { ActionId::UninstallPackage, thenReload([this] { m_packer->UninstallPackage(); }) },
        { ActionId::StopInstall, [this] { stopRunningTool(); } },
    };
    for (const auto& [id, run] : commands) {
        // Stop only ends the packer run; every other command may read the package, its name included.
        const bool readsPackage = id != ActionId::StopInstall;
        // Each handler holds its own copy of run, and applies a typed name before the command
        // runs.
        connect(action(id), &QAction::triggered, this, [this, run = run, readsPackage] {
            if (readsPackage)
                m_generalInfoPage->applyTypedName();
            run();
        });
    }

    // A double-click refreshes the rules first and opens the node only if Open would be enabled
    // for it.
    connect(m_packageTree, &PackageTreeView::nodeDoubleClicked, this, [this] {
        updateActions();
        if (action(ActionId::OpenItem)->isEnabled())
            m_tree->actOpenItemExecute();
    });
}

void MainWindow::AttachInstanceServer(InstanceServer* Server)
{
    if (!Server)
        return;
    // Every parameter list from another instance is accepted.
    Server->setAcceptFunction([](const QStringList&) { return true; });
    connect(Server, &InstanceServer::parametersReceived, this, [this](const QStringList& parameters) {
        // The opened package becomes current and refills the name edit.
        m_generalInfoPage->applyTypedName();
        // The received files are opened once the window is idle.
        m_packages->OpenFilesWhenIdle(parameters, false);
    });
    connect(Server, &InstanceServer::comeToFrontRequested, this, &MainWindow::BringToFront);
}

void MainWindow::BringToFront()
{
    // Only the minimized mark goes: a window minimized from maximized comes back maximized.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry URLs are accepted; anything else goes to the base class.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QMainWindow::dragEnterEvent(event);
}

void MainWindow::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        QMainWindow::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    m_generalInfoPage->applyTypedName();
    m_packages->OpenDroppedUrls(event->mimeData()->urls());
}

TLibraryPackage* MainWindow::currentPackage() const
{
    // Null before createCommands has made m_packages.
    return m_packages ? m_packages->currentPackage() : nullptr;
}

void MainWindow::setCurrentPackage(TLibraryPackage* package)
{
    m_packages->SetCurrentPackage(package);
}

void MainWindow::currentPackageChanged(TLibraryPackage* package)
{
    m_treeModel->setCurrentPackage(package);
    // While the program closes, the page is not switched, so the log stays in front.
    if (!package && BusyMode() != bmClosingProgram)
        ShowPage(m_windowPages->restingPage());
    ShowPackageInfo(package);
    updateActions();
}

int MainWindow::closePackage(TLibraryPackage* package, bool prompt, bool selectNeighbour)
{
    return m_packages->ClosePackage(package, prompt, selectNeighbour);
}

void MainWindow::deletePackageNodes(TreeNode* root)
{
    m_tree->deletePackageNodes(root);
}

void MainWindow::showPackageName(const QString& name)
{
    // Signals are blocked, so text set from the package does not trigger the edit's change
    // handlers.
    const QSignalBlocker blocker(m_packageNameEdit);
    m_packageNameEdit->setText(name);
}

bool MainWindow::findCompilerInfo(const QString& productName, TCompilerInfo*& info) const
{
    return m_compilers->FindCompilerInfo(productName, info);
}

void MainWindow::packageCompilerChanged(TLibraryPackage* package, bool languageChanged, bool architectureChanged)
{
    // Nothing is done unless the language or the architecture changed.
    if (!package || (!languageChanged && !architectureChanged))
        return;
    m_tree->removeDroppedFileNodes(package);
    // The installed list is reread for the package's possibly new install folder.
    if (m_packer)
        m_packer->LoadInstalledPackages(package->Compiler.InstallFolder);
    m_deviceSearches->ClearSelectByLibraryList();
    // The devices page is reset only when the architecture changed.
    if (architectureChanged)
        m_devicesPage->setPackage(package);
    updateActions();
}

bool MainWindow::compilerChosen() const
{
    return m_compilerList->currentIndex() != -1;
}

void MainWindow::askForCompiler()
{
    ShowPage(pgGeneralInfo);
    m_compilerList->setFocus();
}

QString MainWindow::libraryFileFilter() const
{
    return m_compilers->libraryFileFilter();
}

PackageWizard* MainWindow::packageWizard()
{
    // Created on first use and then reused; the window owns it.
    if (!m_wizard)
        m_wizard = new PackageWizard(m_deviceSearches, this);
    return m_wizard;
}

const QComboBox* MainWindow::compilerChoices() const
{
    return m_compilerList;
}

QList<TLibraryPackage*> MainWindow::packagesWithDeviceLists() const
{
    QList<TLibraryPackage*> packages = m_packages->openPackages();
    // Once the wizard exists, its package is listed together with the open packages.
    if (m_wizard)
        packages.append(m_wizard->package());
    return packages;
}

void MainWindow::showEmptyLog()
{
    // Triggering the toggle, rather than only checking it, lets its connected handlers show the
    // log view.
    if (!action(ActionId::ViewLog)->isChecked())
        action(ActionId::ViewLog)->trigger();
    ShowPage(pgLog);
    clearLog();
}

void MainWindow::appendOutput(const QString& text, bool startsOnNewLine)
{
    m_resultsLog->appendOutput(text, startsOnNewLine);
}

void MainWindow::showLog()
{
    ShowPage(pgLog);
}

void MainWindow::addRecentPackage(const QString& fileName)
{
    m_recent->AddRecentPackage(fileName);
}

void MainWindow::refreshStartPage()
{
    m_recent->FillStartPageRecent();
}
