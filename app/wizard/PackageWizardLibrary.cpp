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

const char* const kSelectCaptions[]
    = { "Select By Name", "Select By Library", "Select By Memory", "Select By Registers", "Select All" };
const char* const kDeselectCaptions[]
    = { "Deselect By Name", "Deselect By Library", "Deselect By Memory", "Deselect By Registers", "Deselect All" };

QString lowerExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    return dot > slash ? name.mid(dot).toLower() : QString();
}

QString fileNameOf(const QString& path)
{
    const qsizetype cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString baseNameOf(const QString& path)
{
    const QString name = fileNameOf(path);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? name : name.left(dot);
}

} // namespace

QWidget* PackageWizard::createLibraryNamePage()
{
    pgLibraryName = new QWidget(this);
    pgLibraryName->setObjectName(QStringLiteral("pgLibraryName"));
    auto* layout = new QVBoxLayout(pgLibraryName);
    layout->setContentsMargins(40, 40, 40, 40);
    layout->addWidget(new QLabel(QStringLiteral("Name:"), pgLibraryName));
    edLibraryName = new QLineEdit(pgLibraryName);
    edLibraryName->setObjectName(QStringLiteral("edLibraryName"));
    layout->addWidget(edLibraryName);
    layout->addStretch(1);
    connect(edLibraryName, &QLineEdit::textChanged, this, &PackageWizard::edLibraryNameChange);
    return pgLibraryName;
}

QWidget* PackageWizard::createLibraryDevicesPage()
{
    pgLibraryDevices = new QWidget(this);
    pgLibraryDevices->setObjectName(QStringLiteral("pgLibraryDevices"));
    auto* layout = new QHBoxLayout(pgLibraryDevices);

    auto* filter = new QGroupBox(QStringLiteral("Filter:  "), pgLibraryDevices);
    filter->setObjectName(QStringLiteral("GroupBox1"));
    auto* filterLayout = new QVBoxLayout(filter);
    SelectDeselectCB = new QCheckBox(QStringLiteral("Select"), filter);
    SelectDeselectCB->setObjectName(QStringLiteral("SelectDeselectCB"));
    SelectDeselectCB->setChecked(true);
    filterLayout->addWidget(SelectDeselectCB);
    const char* const names[] = { "btnByName", "btnByLibrary", "btnByMemory", "btnByRegisters", "btnByAll" };
    for (int i = 0; i < 5; ++i) {
        auto* b = new QPushButton(QString::fromUtf8(kSelectCaptions[i]), filter);
        b->setObjectName(QString::fromUtf8(names[i]));
        filterLayout->addWidget(b);
        m_filterButtons.append(b);
    }
    filterLayout->addStretch(1);
    layout->addWidget(filter);

    GroupBox7 = new QGroupBox(QStringLiteral("Device List "), pgLibraryDevices);
    GroupBox7->setObjectName(QStringLiteral("GroupBox7"));
    auto* listLayout = new QVBoxLayout(GroupBox7);
    auto button = [this, listLayout](const char* caption, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(caption), GroupBox7);
        b->setObjectName(QString::fromUtf8(name));
        listLayout->addWidget(b);
        return b;
    };
    btnAppendDevListFromClipBoard = button("Append from clipboard", "btnAppendDevListFromClipBoard");
    btnPasteDevListFromClipBoard = button("Paste from clipboard", "btnPasteDevListFromClipBoard");
    btnCopyDevListToClipBoard = button("Copy to clipboard", "btnCopyDevListToClipBoard");
    btnInvertDevList = button("Invert Selection", "btnInvertDevList");
    btnViewDevList = button("View", "btnViewDevList");
    listLayout->addStretch(1);
    layout->addWidget(GroupBox7);

    connect(SelectDeselectCB, &QCheckBox::clicked, this, &PackageWizard::SelectDeselectCBClick);
    // The searches in the order of their buttons.
    const DeviceSearchKind searches[]
        = { DeviceSearchKind::Name, DeviceSearchKind::Library, DeviceSearchKind::Memory, DeviceSearchKind::Registers };
    for (int i = 0; i < int(std::size(searches)); ++i)
        connect(m_filterButtons[i], &QPushButton::clicked, this, [this, kind = searches[i]] { runDeviceSearch(kind); });
    connect(m_filterButtons[4], &QPushButton::clicked, this, &PackageWizard::actBtnByAll);
    connect(btnAppendDevListFromClipBoard, &QPushButton::clicked, this, [this] {
        AppendDeviceListFromClipboard(Package.get());
        UpdateDeviceCount();
    });
    connect(btnPasteDevListFromClipBoard, &QPushButton::clicked, this, [this] {
        PasteDeviceListFromClipboard(Package.get());
        UpdateDeviceCount();
    });
    connect(btnCopyDevListToClipBoard, &QPushButton::clicked, this, [this] {
        CopyDeviceListToClipboard(Package.get());
        UpdateDeviceCount();
    });
    connect(btnInvertDevList, &QPushButton::clicked, this, [this] {
        InvertDeviceList(Package.get());
        UpdateDeviceCount();
    });
    connect(btnViewDevList, &QPushButton::clicked, this, &PackageWizard::btnViewDevListClick);
    return pgLibraryDevices;
}

QWidget* PackageWizard::createViewDevicesPage()
{
    pgViewDevices = new QWidget(this);
    pgViewDevices->setObjectName(QStringLiteral("pgViewDevices"));
    auto* layout = new QVBoxLayout(pgViewDevices);
    lbDevices = new QListWidget(pgViewDevices);
    lbDevices->setObjectName(QStringLiteral("lbDevices"));
    // Three columns: the rows flow top to bottom and wrap.
    lbDevices->setFlow(QListView::TopToBottom);
    lbDevices->setWrapping(true);
    lbDevices->setResizeMode(QListView::Adjust);
    lbDevices->setUniformItemSizes(true);
    layout->addWidget(lbDevices);
    connect(lbDevices, &QListWidget::itemChanged, this, &PackageWizard::lbDevicesClickCheck);
    return pgViewDevices;
}

TLibrary* PackageWizard::AddLibraryNode(const QString& Name)
{
    auto* group = static_cast<TreeNode*>(Package->LibrariesNode);
    if (!group)
        return nullptr;
    TreeNode* node = nullptr;
    TBasicNodeData* d = AddDataNode(group, &node);
    d->Kind = nkLibrary;
    d->Package = Package.get();
    if (Name.isEmpty())
        MakeUniqueCaption(node, QStringLiteral("NewLibrary"), d->Caption);
    else
        d->Caption = Name;
    TLibrary* library = Package->FindLibrary(d->Caption);
    if (!library)
        library = Package->AddLibrary(d->Caption);
    if (library)
        library->LibraryNode = node;
    vt1->expandNode(group);
    return library;
}

void PackageWizard::actAddLibrary()
{
    const size_t before = Package->Libraries.size();
    AddLibraryNode(QString());
    // The library steps always work on a library of their own, appended at the end.
    if (Package->Libraries.size() == before)
        Package->Libraries.push_back(std::make_unique<TLibrary>());
    Package->CurrentLibrary = int(Package->Libraries.size()) - 1;
    LibraryWizardTitle = QStringLiteral("New Library Wizard");
    SetStep(wsLibraryWelcome);
}

void PackageWizard::actEditLibrary()
{
    TLibrary* edited = currentLibrary();
    if (!edited) {
        MessageBox::error(QStringLiteral("Select library first."), this);
        return;
    }
    EditLibraryIndex = Package->CurrentLibrary;
    const size_t before = Package->Libraries.size();
    AddLibraryNode(QString());
    // The backup copy must be a library of its own, never one that the package already had.
    if (Package->Libraries.size() == before)
        Package->Libraries.push_back(std::make_unique<TLibrary>());
    Package->Libraries.back()->Assign(edited);
    LibraryWizardTitle = QStringLiteral("Edit Library Wizard");
    SetStep(wsLibraryName);
}

void PackageWizard::actSaveLibrary()
{
    if (EditLibraryIndex >= 0 && !Package->Libraries.empty()) {
        Package->Libraries.pop_back();
        EditLibraryIndex = -1;
    }
    SetStep(wsLibraries);
}

void PackageWizard::discardLibraryRun()
{
    if (EditLibraryIndex < 0) {
        if (MessageBox::confirmation(QStringLiteral("Discard current library?"), MessageBox::Buttons::YesNo, this)
            != MessageBox::Answer::Yes)
            return;
        if (!Package->Libraries.empty())
            Package->Libraries.pop_back();
        Package->CurrentLibrary = -1;
    } else {
        if (MessageBox::confirmation(QStringLiteral("Discard library changes?"), MessageBox::Buttons::YesNo, this)
            != MessageBox::Answer::Yes)
            return;
        const size_t backup = Package->Libraries.size() - 1;
        if (size_t(EditLibraryIndex) < backup) {
            Package->Libraries[size_t(EditLibraryIndex)]->Assign(Package->Libraries[backup].get());
            Package->Libraries.pop_back();
        }
        EditLibraryIndex = -1;
    }
    SetStep(wsLibraries);
}

void PackageWizard::showLibraryNameStep()
{
    const TLibrary* library = currentLibrary();
    {
        const QSignalBlocker blocker(edLibraryName);
        edLibraryName->setText(library ? library->Name : QString());
    }
    QPalette pal = edLibraryName->palette();
    pal.setColor(QPalette::Text, palette().color(QPalette::WindowText));
    edLibraryName->setPalette(pal);
}

void PackageWizard::edLibraryNameChange()
{
    TLibrary* library = currentLibrary();
    if (!library)
        return;
    const QString text = edLibraryName->text();
    library->Name = text;
    const int backup = EditLibraryIndex >= 0 ? int(Package->Libraries.size()) - 1 : -1;
    QPalette pal = edLibraryName->palette();
    pal.setColor(QPalette::Text,
        OtherLibraryNamed(Package.get(), text, Package->CurrentLibrary, backup)
            ? QColor(Qt::red)
            : palette().color(QPalette::WindowText));
    edLibraryName->setPalette(pal);
}

void PackageWizard::fillFileGroup(TreeNode* Group, bool Main)
{
    TLibrary* library = currentLibrary();
    if (!library)
        return;
    const QStringList files = library->Files;
    for (const QString& file : files) {
        const QString ext = lowerExtension(file);
        const bool main = ext != QLatin1String(".h") && ext != QLatin1String(".inc")
            && baseNameOf(file).compare(library->MainFile, Qt::CaseInsensitive) == 0;
        if (main == Main)
            AddLibraryFileNode(Group, file, true, library);
    }
}

void PackageWizard::addLibraryFiles(bool Main)
{
    TLibrary* library = currentLibrary();
    auto* group = static_cast<TreeNode*>(library ? (Main ? library->MainFileNode : library->OtherFilesNode) : nullptr);
    if (!group)
        return;
    OpenDialog1.setFilter(LibraryFileFilter);
    if (!OpenDialog1.execute(this))
        return;
    const QStringList files = OpenDialog1.files();
    for (const QString& file : files) {
        if (!AcceptedLibraryFileExtension(
                lowerExtension(file), Package->Compiler.SourceExt, Package->Compiler.LibraryExt, Main)) {
            MessageBox::error(QStringLiteral("Invalid file format '") + fileNameOf(file) + QStringLiteral("'"), this);
            continue;
        }
        AddLibraryFileNode(group, file, true, library);
    }
    vt1->expandNode(group);
    OpenDialog1.setInitialDir(QFileInfo(OpenDialog1.fileName()).absolutePath());
}

void PackageWizard::fillDependencies()
{
    TLibrary* library = currentLibrary();
    auto* group = static_cast<TreeNode*>(library ? library->DependencyNode : nullptr);
    if (!group)
        return;
    const QStringList dependencies = library->Dependencies;
    for (const QString& name : dependencies)
        AddDependencyNode(group, name, library);
    vt1->expandNode(group);
}

void PackageWizard::actAddDependency()
{
    TLibrary* library = currentLibrary();
    if (!library)
        return;
    if (library->Devices.isEmpty()) {
        MessageBox::error(QStringLiteral("Go back and select library devices first."), this);
        return;
    }
    if (dependencyDialog)
        dependencyDialog(Package.get());
    // The dialog may have changed the list in any way: the node shows it afresh.
    library = currentLibrary();
    auto* group = static_cast<TreeNode*>(library ? library->DependencyNode : nullptr);
    if (!group)
        return;
    m_treeModel->deleteChildren(group);
    fillDependencies();
}

void PackageWizard::SelectDeselectCBClick()
{
    const bool select = SelectDeselectCB->isChecked();
    SelectDeselectCB->setText(select ? QStringLiteral("Select") : QStringLiteral("Deselect"));
    SelectDeselectCB->setFixedWidth(select ? 50 : 65);
    for (int i = 0; i < m_filterButtons.size(); ++i)
        m_filterButtons[i]->setText(QString::fromUtf8(select ? kSelectCaptions[i] : kDeselectCaptions[i]));
}

void PackageWizard::runDeviceSearch(DeviceSearchKind Kind)
{
    m_deviceSearches->showDialog(Kind, Package.get(), SelectDeselectCB->isChecked());
    UpdateDeviceCount();
}

void PackageWizard::actBtnByAll()
{
    TLibrary* library = currentLibrary();
    if (library) {
        library->Devices.clear();
        if (SelectDeselectCB->isChecked()) {
            for (const DeviceList::Entry& e : Package->Compiler.GetDevices().entries())
                library->Devices.addObject(e.string, e.object);
        }
    }
    UpdateDeviceCount();
}

void PackageWizard::UpdateDeviceCount()
{
    GroupBox7->setTitle(DevicesPage::deviceListCaption(Package.get()));
}

void PackageWizard::btnViewDevListClick()
{
    FillDeviceCheckList(Package.get(), lbDevices, false);
    SetStep(wsDeviceList);
}

void PackageWizard::lbDevicesClickCheck(QListWidgetItem* Item)
{
    if (!Item)
        return;
    ToggleDeviceFromCheckList(Package.get(), lbDevices, lbDevices->row(Item));
    UpdateDeviceCount();
}

void PackageWizard::actGotoStepLibraryDevices()
{
    SetStep(wsLibraryDevices);
}

void PackageWizard::actGotoStepLibraryDependency()
{
    if (ValidateStep())
        SetStep(wsDependency);
}
