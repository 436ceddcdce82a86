/*
 * Builds the library pages of the package wizard and runs the library sub-wizard over the
 * package's library list. A run starts in actAddLibrary or actEditLibrary. Both leave an extra
 * library at the end of the list: either the new library itself, or a backup copy of the library
 * being edited, which stays at CurrentLibrary. actSaveLibrary and discardLibraryRun end the run by
 * dropping that last entry or restoring from it, so the list and m_editLibraryIndex must stay as
 * they are in between. The page handlers write straight into the current library and refresh the
 * tree nodes, the device count caption and the name box colour as they go.
 */
#include "app/MessageBox.h"
#include "app/devices/DeviceListOps.h"
#include "app/devices/DeviceSearches.h"
#include "app/devices/DevicesPage.h"
#include "app/tree/PackageTree.h"
#include "app/tree/PackageTreeModel.h"
#include "app/tree/PackageTreeView.h"
#include "app/wizard/PackageWizard.h"
#include "app/wizard/PackageWizardSteps.h"
#include "model/LibraryPackage.h"
#include "model/PackagePath.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Captions of the five filter buttons while the check box says Select. kDeselectCaptions holds the
// same buttons' captions for Deselect, index for index, and both follow the order in which the
// buttons are created.
const char* const kSelectCaptions[]
    = { "Select By Name", "Select By Library", "Select By Memory", "Select By Registers", "Select All" };
const char* const kDeselectCaptions[]
    = { "Deselect By Name", "Deselect By Library", "Deselect By Memory", "Deselect By Registers", "Deselect All" };

} // namespace

QWidget* PackageWizard::createLibraryNamePage()
{
    m_libraryNamePage = new QWidget(this);
    m_libraryNamePage->setObjectName(QStringLiteral("libraryNamePage"));
    auto* layout = new QVBoxLayout(m_libraryNamePage);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->addWidget(new QLabel(QStringLiteral("Name:"), m_libraryNamePage));
    m_libraryNameEdit = new QLineEdit(m_libraryNamePage);
    m_libraryNameEdit->setObjectName(QStringLiteral("libraryNameEdit"));
    layout->addWidget(m_libraryNameEdit);
    layout->addStretch(1);
    // Each keystroke goes straight to edLibraryNameChange, which renames the current library and
    // recolours the box. showLibraryNameStep blocks this signal when it fills the box.
    connect(m_libraryNameEdit, &QLineEdit::textChanged, this, &PackageWizard::edLibraryNameChange);
    return m_libraryNamePage;
}

QWidget* PackageWizard::createLibraryDevicesPage()
{
    m_libraryDevicesPage = new QWidget(this);
    m_libraryDevicesPage->setObjectName(QStringLiteral("libraryDevicesPage"));
    auto* layout = new QHBoxLayout(m_libraryDevicesPage);

    auto* filter = new QGroupBox(QStringLiteral("Filter:  "), m_libraryDevicesPage);
    filter->setObjectName(QStringLiteral("filterGroup"));
    auto* filterLayout = new QVBoxLayout(filter);
    m_selectDeselectBox = new QCheckBox(QStringLiteral("Select"), filter);
    m_selectDeselectBox->setObjectName(QStringLiteral("selectDeselectBox"));
    // Starts checked to match the Select captions the buttons are created with.
    // SelectDeselectCBClick keeps the captions and the state together after that.
    m_selectDeselectBox->setChecked(true);
    filterLayout->addWidget(m_selectDeselectBox);
    const char* const names[]
        = { "byNameButton", "byLibraryButton", "byMemoryButton", "byRegistersButton", "byAllButton" };
    // The buttons are appended in caption order, so m_filterButtons[i] pairs with
    // kSelectCaptions[i], kDeselectCaptions[i] and the searches below. Index 4 is the All button.
    for (int i = 0; i < 5; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(kSelectCaptions[i]), filter);
        b->setObjectName(QString::fromUtf8(names[i]));
        filterLayout->addWidget(b);
        m_filterButtons.append(b);
    }
    filterLayout->addStretch(1);
    layout->addWidget(filter);

    m_deviceListGroup = new QGroupBox(QStringLiteral("Device List "), m_libraryDevicesPage);
    m_deviceListGroup->setObjectName(QStringLiteral("deviceListGroup"));
    auto* listLayout = new QVBoxLayout(m_deviceListGroup);
    auto button = [this, listLayout](const char* caption, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(caption), m_deviceListGroup);
        b->setObjectName(QString::fromUtf8(name));
        listLayout->addWidget(b);
        return b;
    };
    m_appendButton = button("Append from clipboard", "appendButton");
    m_pasteButton = button("Paste from clipboard", "pasteButton");
    m_copyButton = button("Copy to clipboard", "copyButton");
    m_invertButton = button("Invert Selection", "invertButton");
    m_viewButton = button("View", "viewButton");
    listLayout->addStretch(1);
    layout->addWidget(m_deviceListGroup);

    connect(m_selectDeselectBox, &QCheckBox::clicked, this, &PackageWizard::SelectDeselectCBClick);
    // The searches in the order of their buttons.
    const DeviceSearchKind searches[]
        = { DeviceSearchKind::Name, DeviceSearchKind::Library, DeviceSearchKind::Memory, DeviceSearchKind::Registers };
    // Only the first four buttons open a search dialog, and each passes itself as the dialog's
    // starter. The fifth, All, needs no dialog and goes to actBtnByAll.
    for (int i = 0; i < int(std::size(searches)); ++i)
        connect(m_filterButtons[i], &QPushButton::clicked, this,
            [this, kind = searches[i], button = m_filterButtons[i]] { runDeviceSearch(kind, button); });
    connect(m_filterButtons[4], &QPushButton::clicked, this, &PackageWizard::actBtnByAll);
    // Each clipboard and invert action is followed by UpdateDeviceCount, so the group title shows
    // the list's count afterwards.
    connect(m_appendButton, &QPushButton::clicked, this, [this] {
        AppendDeviceListFromClipboard(m_package.get());
        UpdateDeviceCount();
    });
    connect(m_pasteButton, &QPushButton::clicked, this, [this] {
        PasteDeviceListFromClipboard(m_package.get());
        UpdateDeviceCount();
    });
    connect(m_copyButton, &QPushButton::clicked, this, [this] {
        CopyDeviceListToClipboard(m_package.get());
        UpdateDeviceCount();
    });
    connect(m_invertButton, &QPushButton::clicked, this, [this] {
        InvertDeviceList(m_package.get());
        UpdateDeviceCount();
    });
    connect(m_viewButton, &QPushButton::clicked, this, &PackageWizard::btnViewDevListClick);
    return m_libraryDevicesPage;
}

QWidget* PackageWizard::createViewDevicesPage()
{
    m_viewDevicesPage = new QWidget(this);
    m_viewDevicesPage->setObjectName(QStringLiteral("viewDevicesPage"));
    auto* layout = new QVBoxLayout(m_viewDevicesPage);
    m_deviceList = new QListWidget(m_viewDevicesPage);
    m_deviceList->setObjectName(QStringLiteral("deviceList"));
    // Three columns: the rows flow top to bottom and wrap.
    m_deviceList->setFlow(QListView::TopToBottom);
    m_deviceList->setWrapping(true);
    m_deviceList->setResizeMode(QListView::Adjust);
    m_deviceList->setUniformItemSizes(true);
    PrepareDeviceCheckList(m_deviceList);
    layout->addWidget(m_deviceList);
    // A change to any item, such as its check box being toggled, toggles that row's device through
    // lbDevicesClickCheck.
    connect(m_deviceList, &QListWidget::itemChanged, this, &PackageWizard::lbDevicesClickCheck);
    return m_viewDevicesPage;
}

// Adds a library node under the package's libraries group and ties it to the library of the same
// caption. An empty Name gets a unique caption built from NewLibrary. The package's library of
// that caption is reused when found and added otherwise. Returns null without touching the tree
// when there is no libraries group. Otherwise it returns whatever FindLibrary or AddLibrary gave,
// which the code allows to be null.
TLibrary* PackageWizard::AddLibraryNode(const QString& Name)
{
    auto* group = static_cast<TreeNode*>(m_package->LibrariesNode);
    if (!group)
        return nullptr;
    TreeNode* node = nullptr;
    TBasicNodeData* d = AddDataNode(group, &node);
    d->Kind = nkLibrary;
    d->Package = m_package.get();
    if (Name.isEmpty())
        MakeUniqueCaption(node, QStringLiteral("NewLibrary"), d->Caption);
    else
        d->Caption = Name;
    TLibrary* library = m_package->FindLibrary(d->Caption);
    if (!library)
        library = m_package->AddLibrary(d->Caption);
    if (library)
        library->LibraryNode = node;
    m_tree->expandNode(group);
    return library;
}

void PackageWizard::actAddLibrary()
{
    // The count is taken first because AddLibraryNode may reuse an existing library or give up
    // without a group, and in either case nothing has been appended.
    const size_t before = m_package->Libraries.size();
    AddLibraryNode(QString());
    // The library steps always work on a library of their own, appended at the end.
    if (m_package->Libraries.size() == before)
        m_package->Libraries.push_back(std::make_unique<TLibrary>());
    // The run works on the last entry; discardLibraryRun pops it again and sets CurrentLibrary to
    // -1.
    m_package->CurrentLibrary = int(m_package->Libraries.size()) - 1;
    m_libraryWizardTitle = QStringLiteral("New Library Wizard");
    SetStep(wsLibraryWelcome);
}

void PackageWizard::actEditLibrary()
{
    TLibrary* edited = currentLibrary();
    // Without a current library the user is told and no run starts.
    if (!edited) {
        MessageBox::error(QStringLiteral("Select library first."), this);
        return;
    }
    // Storing the index marks the run as an edit. CurrentLibrary keeps pointing at the edited
    // library while the backup sits at the end.
    m_editLibraryIndex = m_package->CurrentLibrary;
    const size_t before = m_package->Libraries.size();
    AddLibraryNode(QString());
    // The backup copy must be a library of its own, never one that the package already had.
    if (m_package->Libraries.size() == before)
        m_package->Libraries.push_back(std::make_unique<TLibrary>());
    // The appended entry is assigned from the edited library, whatever caption AddLibraryNode gave
    // it, so that it serves as the backup. Edits then go to the original.
    m_package->Libraries.back()->Assign(edited);
    m_libraryWizardTitle = QStringLiteral("Edit Library Wizard");
    // An edit skips the welcome step and opens at the name step.
    SetStep(wsLibraryName);
}

void PackageWizard::actSaveLibrary()
{
    // After an edit the backup at the end is dropped. After a new library the last entry is the
    // library itself, and it stays.
    if (m_editLibraryIndex >= 0 && !m_package->Libraries.empty()) {
        m_package->Libraries.pop_back();
        m_editLibraryIndex = -1;
    }
    // m_runFiles is told to forget here; only discardLibraryRun calls its restore.
    m_runFiles.forget();
    SetStep(wsLibraries);
}

void PackageWizard::discardLibraryRun()
{
    // A negative edit index means the run added a library, which sits at the end of the list and
    // is dropped whole.
    if (m_editLibraryIndex < 0) {
        if (MessageBox::confirmation(QStringLiteral("Discard current library?"), MessageBox::Buttons::YesNo, this)
            != MessageBox::Answer::Yes)
            return;
        if (!m_package->Libraries.empty())
            m_package->Libraries.pop_back();
        m_package->CurrentLibrary = -1;
    } else {
        if (MessageBox::confirmation(QStringLiteral("Discard library changes?"), MessageBox::Buttons::YesNo, this)
            != MessageBox::Answer::Yes)
            return;
        // Copies the backup back into the edited slot, then drops it. Example: with libraries A
        // and B and A being edited, the list is A, B, A-copy. The backup is at 2, slot 0 is
        // assigned from it and the copy is popped, leaving A, B. When the edit index is not below
        // the backup index, nothing is copied or popped.
        const size_t backup = m_package->Libraries.size() - 1;
        if (size_t(m_editLibraryIndex) < backup) {
            m_package->Libraries[size_t(m_editLibraryIndex)]->Assign(m_package->Libraries[backup].get());
            m_package->Libraries.pop_back();
        }
        m_editLibraryIndex = -1;
    }
    m_runFiles.restore(this);
    SetStep(wsLibraries);
}

void PackageWizard::showLibraryNameStep()
{
    const TLibrary* library = currentLibrary();
    {
        // The blocker keeps setText from reaching edLibraryNameChange, which would write the text
        // back into the library and recolour the box.
        const QSignalBlocker blocker(m_libraryNameEdit);
        m_libraryNameEdit->setText(library ? library->Name : QString());
    }
    // Resets the text colour to the window text colour, clearing any red left by a duplicate name
    // on an earlier visit.
    QPalette pal = m_libraryNameEdit->palette();
    pal.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    m_libraryNameEdit->setPalette(pal);
}

void PackageWizard::edLibraryNameChange()
{
    TLibrary* library = currentLibrary();
    if (!library)
        return;
    const QString text = m_libraryNameEdit->text();
    // The library is renamed on every keystroke, before the step is ever validated.
    library->Name = text;
    // During an edit the backup at the end still bears the old name, so it is left out of the
    // duplicate check. Example: with Delays, Uart and the backup Delays while editing index 0,
    // typing uart turns the text red because Uart matches ignoring case. Typing Delays keeps the
    // normal colour, since index 0 and the backup are both skipped.
    const int backup = m_editLibraryIndex >= 0 ? int(m_package->Libraries.size()) - 1 : -1;
    QPalette pal = m_libraryNameEdit->palette();
    pal.setColor(QPalette::Text,
        OtherLibraryNamed(m_package.get(), text, m_package->CurrentLibrary, backup)
            ? QColor(Qt::red)
            : palette().color(QPalette::WindowText));
    m_libraryNameEdit->setPalette(pal);
}

// Adds the current library's files to Group: only the main file when Main is true, only the rest
// otherwise. Calling it once for each group therefore splits the files between them.
void PackageWizard::fillFileGroup(TreeNode* Group, bool Main)
{
    TLibrary* library = currentLibrary();
    if (!library)
        return;
    // The loop runs over a copy of Files. A file counts as main when its base name equals MainFile
    // ignoring case and its extension is neither .h nor .inc, so a header never lands in the main
    // group.
    const QStringList files = library->Files;
    for (const QString& file : files) {
        const QString ext = PackagePathExtension(file).toLower();
        const bool main = ext != QLatin1String(".h") && ext != QLatin1String(".inc")
            && PackagePathBaseName(file).compare(library->MainFile, Qt::CaseInsensitive) == 0;
        if (main == Main)
            AddLibraryFileNode(Group, file, true, library);
    }
}

void PackageWizard::addLibraryFiles(bool Main)
{
    TLibrary* library = currentLibrary();
    // Picks the main files or the other files group of the current library; with no library or
    // group nothing is asked.
    auto* group = static_cast<TreeNode*>(library ? (Main ? library->MainFileNode : library->OtherFilesNode) : nullptr);
    if (!group)
        return;
    if (!m_openDialog.chooseNew(m_libraryFileFilter, this))
        return;
    const QStringList files = m_openDialog.files();
    for (const QString& file : files) {
        // A file whose extension this group does not accept is reported and skipped, and the
        // remaining files are still tried.
        if (!AcceptedLibraryFileExtension(PackagePathExtension(file).toLower(), m_package->Compiler.SourceExt,
                m_package->Compiler.LibraryExt, Main)) {
            MessageBox::error(
                QStringLiteral("Invalid file format '") + PackagePathFileName(file) + QStringLiteral("'"), this);
            continue;
        }
        // A refusal from m_runFiles.keep or a failed node add stops the loop, leaving the later
        // files unadded.
        if (!m_runFiles.keep(m_package.get(), file, this)
            || AddLibraryFileNode(group, file, true, library) == AddResult::Failed)
            break;
    }
    m_tree->expandNode(group);
    // The next dialog opens in the folder of the file last chosen.
    m_openDialog.setInitialDir(QFileInfo(m_openDialog.fileName()).absolutePath());
}

// Adds one node per dependency name of the current library under its dependency group. It does
// nothing when there is no library or group.
void PackageWizard::fillDependencies()
{
    TLibrary* library = currentLibrary();
    auto* group = static_cast<TreeNode*>(library ? library->DependencyNode : nullptr);
    if (!group)
        return;
    const QStringList dependencies = library->Dependencies;
    for (const QString& name : dependencies)
        AddDependencyNode(group, name, library);
    m_tree->expandNode(group);
}

void PackageWizard::actAddDependency()
{
    TLibrary* library = currentLibrary();
    if (!library)
        return;
    // Dependencies are offered only once the library has devices.
    if (library->Devices.isEmpty()) {
        MessageBox::error(QStringLiteral("Go back and select library devices first."), this);
        return;
    }
    // dependencyDialog is optional; when it is unset, the node is still rebuilt.
    if (dependencyDialog)
        dependencyDialog(m_package.get());
    // The dialog may have changed the list in any way: the node shows it afresh.
    library = currentLibrary();
    auto* group = static_cast<TreeNode*>(library ? library->DependencyNode : nullptr);
    if (!group)
        return;
    // Clearing the group before refilling keeps the existing dependencies from being listed twice.
    m_treeModel->deleteChildren(group);
    fillDependencies();
}

void PackageWizard::SelectDeselectCBClick()
{
    const bool select = m_selectDeselectBox->isChecked();
    m_selectDeselectBox->setText(select ? QStringLiteral("Select") : QStringLiteral("Deselect"));
    // Relies on m_filterButtons holding the five buttons in caption order.
    for (int i = 0; i < m_filterButtons.size(); ++i)
        m_filterButtons[i]->setText(QString::fromUtf8(select ? kSelectCaptions[i] : kDeselectCaptions[i]));
}

void PackageWizard::runDeviceSearch(DeviceSearchKind Kind, QWidget* Starter)
{
    // The check box decides whether the dialog's matches are selected or deselected.
    m_deviceSearches->showDialog(Kind, m_package.get(), m_selectDeselectBox->isChecked(), Starter);
    UpdateDeviceCount();
}

void PackageWizard::actBtnByAll()
{
    TLibrary* library = currentLibrary();
    if (library) {
        // The list is cleared in both modes, and only Select refills it with every device of the
        // compiler. Deselect All therefore leaves the library with no devices.
        library->Devices.clear();
        if (m_selectDeselectBox->isChecked()) {
            for (const DeviceList::Entry& e : m_package->Compiler.GetDevices().entries())
                library->Devices.addObject(e.string, e.object);
        }
    }
    UpdateDeviceCount();
}

void PackageWizard::UpdateDeviceCount()
{
    m_deviceListGroup->setTitle(DevicesPage::deviceListCaption(m_package.get()));
}

void PackageWizard::btnViewDevListClick()
{
    // The check list is refilled from the current devices on every visit, so it shows changes made
    // by the filter and clipboard buttons.
    FillDeviceCheckList(m_package.get(), m_deviceList, false);
    SetStep(wsDeviceList);
}

void PackageWizard::lbDevicesClickCheck(QListWidgetItem* Item)
{
    if (!Item)
        return;
    // Toggles the device at the item's row and refreshes the count in the title.
    ToggleDeviceFromCheckList(m_package.get(), m_deviceList, m_deviceList->row(Item));
    UpdateDeviceCount();
}

void PackageWizard::actGotoStepLibraryDevices()
{
    SetStep(wsLibraryDevices);
}

// Moving forward to the dependency step requires ValidateStep to pass; the move back to the
// devices step needs no check.
void PackageWizard::actGotoStepLibraryDependency()
{
    if (ValidateStep())
        SetStep(wsDependency);
}
