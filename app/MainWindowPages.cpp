#include "app/MainWindow.h"
#include "app/devices/DeviceListOps.h"
#include "app/devices/DevicesPage.h"
#include "app/pages/GeneralInfoPage.h"
#include "app/pages/PageLists.h"
#include "app/tree/PackageTreeModel.h"
#include "app/tree/TreeNode.h"
#include "app/tree/TreeRules.h"
#include "model/LibraryPackage.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>

namespace {

void fillList(QListWidget* list, const QStringList& texts)
{
    const QSignalBlocker blocker(list);
    list->setUpdatesEnabled(false);
    list->clear();
    list->addItems(texts);
    list->setUpdatesEnabled(true);
}

} // namespace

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
        for (QListWidget* list : { m_definitionFilesList, m_libraryFilesList, m_examplesList, m_helpFilesList })
            fillList(list, {});
    } else {
        fillList(m_examplesList, Package->ExampleFiles);
        fillList(m_helpFilesList, Package->HelpFiles);
        ApplyCompilerSelection();
    }
    updateInfoPanel();
}

TLibrary* MainWindow::SelectedLibrary() const
{
    return CurrentLibraryOf(CurrentPackage);
}

TreeNode* MainWindow::PackageNodeOf(const TreeNode* Node) const
{
    if (!Node || !Node->data->Package)
        return nullptr;
    return static_cast<TreeNode*>(Node->data->Package->PackageNode);
}

void MainWindow::FillExamplesList(const TreeNode* Node)
{
    fillList(m_examplesList, ExamplesListTexts(Node));
}

void MainWindow::FillHelpFilesList(const TreeNode* Node)
{
    fillList(m_helpFilesList, HelpFilesListTexts(Node));
}

void MainWindow::FillLibraryFilesList(const TreeNode* Node)
{
    fillList(m_libraryFilesList, LibraryFilesListTexts(Node));
}

void MainWindow::UpdateDeviceListCaption()
{
    m_devicesPage->UpdateDeviceListCaption();
}

void MainWindow::FitDeviceColumns()
{
    m_devicesPage->FitDeviceColumns();
}

void MainWindow::RefillDeviceList()
{
    m_devicesPage->Refill();
    m_devicesPage->FitDeviceColumns();
}

void MainWindow::fillPageForNode(TreeNode* Node)
{
    if (!Node)
        return;
    // The page the node's kind brings forward, without the library files that stand in for the
    // devices of some compilers: the device list is filled for every library node.
    switch (TreeRules::pageForKind(Node->data->Kind, false)) {
    case pgDevices:
        RefillDeviceList();
        break;
    case pgLibraryFiles:
        FillLibraryFilesList(Node);
        UpdateDeviceListCaption();
        break;
    case pgExamples:
        FillExamplesList(Node);
        break;
    case pgHelpFiles:
        FillHelpFilesList(Node);
        break;
    default:
        break;
    }
}
