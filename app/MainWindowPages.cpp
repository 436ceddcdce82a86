#include "app/MainWindow.h"
#include "app/compiler/CompilerCommands.h"
#include "app/devices/DeviceListOps.h"
#include "app/devices/DevicesPage.h"
#include "app/pages/GeneralInfoPage.h"
#include "app/pages/ListPage.h"
#include "app/pages/PageIndex.h"
#include "app/pages/PageLists.h"
#include "app/pages/WindowPages.h"
#include "app/tree/PackageTreeModel.h"
#include "app/tree/TreeNode.h"
#include "app/tree/TreeRules.h"
#include "app/widgets/PageControl.h"
#include "model/LibraryPackage.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>

void MainWindow::connectPages()
{
    connect(m_generalInfoPage, &GeneralInfoPage::packageRenamed, this, [this](TLibraryPackage* package) {
        if (auto* root = static_cast<TreeNode*>(package->PackageNode)) {
            root->data->Caption = package->Name;
            m_treeModel->nodeChanged(root);
        }
        updateActions();
    });
    connect(m_devicesPage, &DevicesPage::devicesChanged, this, [this] { updateActions(); });
}

void MainWindow::ShowPackageInfo(TLibraryPackage* Package)
{
    const bool shown = Package != nullptr;
    if (shown && !m_toolBar)
        createToolBar();
    if (m_toolBar)
        m_toolBar->setVisible(shown);
    m_treePanel->setVisible(shown);
    // Only the bar between tree and pages: a disabled QSplitter would also disable the pages it holds,
    // the start page with them.
    m_splitter->handle(1)->setEnabled(shown);
    // Filling the pages is no edit: the page blocks its signals, so the package stays unmodified.
    m_generalInfoPage->setPackage(Package);
    m_devicesPage->setPackage(Package);
    if (!Package) {
        for (ListPage* page : { m_definitionFilesPage, m_libraryFilesPage, m_examplesPage, m_helpFilesPage })
            page->fill({});
    } else {
        m_examplesPage->fill(Package->ExampleFiles);
        m_helpFilesPage->fill(Package->HelpFiles);
        m_compilers->ApplyCompilerSelection();
    }
    m_windowPages->updateInfoPanel();
}

void MainWindow::fillExamplesList(const TreeNode* Node)
{
    m_examplesPage->fill(ExamplesListTexts(Node));
}

void MainWindow::fillHelpFilesList(const TreeNode* Node)
{
    m_helpFilesPage->fill(HelpFilesListTexts(Node));
}

void MainWindow::fillPageForNode(TreeNode* Node)
{
    if (!Node)
        return;
    // The page the node's kind brings forward, without the library files that stand in for the
    // devices of some compilers: the device list is filled for every library node.
    switch (TreeRules::pageForKind(Node->data->Kind, false)) {
    case pgDevices:
        // The device check list of the selected library, its columns fitted.
        m_devicesPage->Refill();
        m_devicesPage->FitDeviceColumns();
        break;
    case pgLibraryFiles:
        m_libraryFilesPage->fill(LibraryFilesListTexts(Node));
        m_devicesPage->UpdateDeviceListCaption();
        break;
    case pgExamples:
        fillExamplesList(Node);
        break;
    case pgHelpFiles:
        fillHelpFilesList(Node);
        break;
    default:
        break;
    }
}

void MainWindow::showNodePage(TreeNode* Node)
{
    const int kind = Node->data->Kind;
    TLibraryPackage* package = currentPackage();
    const bool orbit = package && package->Compiler.InstallFolder.contains(QLatin1String("for OrbitCore"));
    const int page = TreeRules::pageForKind(kind, orbit);
    if (kind == nkHelpFile || kind == nkHelpGroup)
        m_pages->setTabText(pgHelpFiles, QStringLiteral("Help Files"));
    if (page >= 0)
        ShowPage(page);
    fillPageForNode(Node);
}

void MainWindow::showSelectedCaptions(const QStringList& captions)
{
    QListWidget* list = m_helpFilesPage->list();
    list->clear();
    for (const QString& caption : captions)
        list->addItem(QStringLiteral("  ") + caption);
    m_pages->setTabText(pgHelpFiles, QStringLiteral("Selected items:"));
    ShowPage(pgHelpFiles);
}

void MainWindow::hideNodePages()
{
    m_windowPages->hideNodePages();
}
