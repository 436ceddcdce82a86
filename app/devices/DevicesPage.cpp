#include "app/devices/DevicesPage.h"

#include "app/devices/DeviceListOps.h"
#include "app/devices/DeviceSearches.h"
#include "model/LibraryPackage.h"

#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

namespace {

// The filter buttons from top to bottom: the action each takes in select and in deselect mode, and
// the search it runs (none for the last, which takes or leaves every device).
struct FilterRow
{
    const char* objectName;
    ActionId select;
    ActionId deselect;
    std::optional<DeviceSearchKind> search;
};

constexpr FilterRow kFilterRows[] = {
    { "AdvGlowButton9", ActionId::SelectByName, ActionId::DeselectByName, DeviceSearchKind::Name },
    { "AdvGlowButton10", ActionId::SelectByRegisters, ActionId::DeselectByRegisters, DeviceSearchKind::Registers },
    { "AdvGlowButton11", ActionId::SelectByMemory, ActionId::DeselectByMemory, DeviceSearchKind::Memory },
    { "selbyLibBtn", ActionId::SelectByLibrary, ActionId::DeselectByLibrary, DeviceSearchKind::Library },
    { "AdvGlowButton12", ActionId::SelectAll, ActionId::DeselectAll, std::nullopt },
};

QToolButton* actionButton(QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

} // namespace

DevicesPage::DevicesPage(std::function<QAction*(ActionId)> Actions, DeviceSearches* Searches, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(Actions))
    , m_searches(Searches)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter);

    lbDevices = new QListWidget(m_splitter);
    lbDevices->setObjectName(QStringLiteral("lbDevices"));
    lbDevices->setFlow(QListView::TopToBottom);
    lbDevices->setWrapping(true);
    lbDevices->setResizeMode(QListView::Adjust);
    lbDevices->setUniformItemSizes(true);
    lbDevices->setSelectionMode(QAbstractItemView::SingleSelection);
    // A selected row looks like any other row.
    QPalette pal = lbDevices->palette();
    for (QPalette::ColorGroup g : { QPalette::Active, QPalette::Inactive }) {
        pal.setColor(g, QPalette::Highlight, pal.color(g, QPalette::Base));
        pal.setColor(g, QPalette::HighlightedText, pal.color(g, QPalette::Text));
    }
    lbDevices->setPalette(pal);
    connect(lbDevices, &QListWidget::itemChanged, this, &DevicesPage::lbDevicesClickCheck);

    Panel3 = new QWidget(m_splitter);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* row = new QHBoxLayout(Panel3);
    row->setContentsMargins(0, 0, 0, 0);

    GroupBox1 = new QGroupBox(QStringLiteral("Filter:     "), Panel3);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* filterLayout = new QVBoxLayout(GroupBox1);
    SelectDeselectCB = new QCheckBox(QStringLiteral("Select"), GroupBox1);
    SelectDeselectCB->setObjectName(QStringLiteral("SelectDeselectCB"));
    SelectDeselectCB->setChecked(true);
    connect(SelectDeselectCB, &QCheckBox::clicked, this, &DevicesPage::SelectDeselectCBClick);
    filterLayout->addWidget(SelectDeselectCB);
    for (const FilterRow& filter : kFilterRows) {
        QToolButton* b = actionButton(GroupBox1);
        b->setObjectName(QString::fromUtf8(filter.objectName));
        filterLayout->addWidget(b);
        m_filterButtons.append(b);
    }
    row->addWidget(GroupBox1);

    GroupBox7 = new QGroupBox(QStringLiteral("Device List "), Panel3);
    GroupBox7->setObjectName(QStringLiteral("GroupBox7"));
    auto* listLayout = new QVBoxLayout(GroupBox7);
    QToolButton* invert = actionButton(GroupBox7);
    invert->setObjectName(QStringLiteral("invertselBtn"));
    listLayout->addWidget(invert);
    auto button = [this](const char* caption, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(caption), GroupBox7);
        b->setObjectName(QString::fromUtf8(name));
        GroupBox7->layout()->addWidget(b);
        return b;
    };
    Button19 = button("Copy to clipboard", "Button19");
    Button18 = button("Paste from clipboard", "Button18");
    Button17 = button("Append from clipboard", "Button17");
    Button3 = button("Refresh", "Button3");
    ChbSelected = new QCheckBox(QStringLiteral("Show Only Selected"), GroupBox7);
    ChbSelected->setObjectName(QStringLiteral("ChbSelected"));
    connect(ChbSelected, &QCheckBox::clicked, this, &DevicesPage::ChbSelectedClick);
    listLayout->addWidget(ChbSelected);
    listLayout->addStretch(1);
    row->addWidget(GroupBox7);

    auto* defs = new QGroupBox(QStringLiteral("Device Definition Files "), Panel3);
    defs->setObjectName(QStringLiteral("GroupBox8"));
    auto* defsLayout = new QVBoxLayout(defs);
    QToolButton* rebuildAll = actionButton(defs);
    rebuildAll->setObjectName(QStringLiteral("Button26"));
    QToolButton* rebuildMissing = actionButton(defs);
    rebuildMissing->setObjectName(QStringLiteral("AdvGlowButton7"));
    defsLayout->addWidget(rebuildAll);
    defsLayout->addWidget(rebuildMissing);
    defsLayout->addStretch(1);
    row->addWidget(defs);
    m_splitter->setStretchFactor(0, 1);
    m_splitter->setStretchFactor(1, 0);

    connect(Button19, &QPushButton::clicked, this, [this] { CopyDeviceListToClipboard(m_package); });
    connect(Button18, &QPushButton::clicked, this, [this] {
        PasteDeviceListFromClipboard(m_package);
        afterChange();
    });
    connect(Button17, &QPushButton::clicked, this, [this] {
        AppendDeviceListFromClipboard(m_package);
        afterChange();
    });

    if (!m_actions)
        return;
    invert->setDefaultAction(m_actions(ActionId::InvertSelection));
    // The buttons name the rebuilds differently from their actions.
    rebuildAll->setDefaultAction(m_actions(ActionId::RebuildQcls));
    rebuildAll->setText(QStringLiteral("Rebuild all def files"));
    rebuildMissing->setDefaultAction(m_actions(ActionId::RebuildMissingQCLs));
    rebuildMissing->setText(QStringLiteral("Rebuild missing def files"));
    SelectDeselectCBClick();

    connect(m_actions(ActionId::SelectAll), &QAction::triggered, this, [this] { selectAll(true); });
    connect(m_actions(ActionId::DeselectAll), &QAction::triggered, this, [this] { selectAll(false); });
    for (const FilterRow& filter : kFilterRows) {
        if (!filter.search || !m_searches)
            continue;
        const DeviceSearchKind kind = *filter.search;
        connect(m_actions(filter.select), &QAction::triggered, this, [this, kind] { runSearch(kind, true); });
        connect(m_actions(filter.deselect), &QAction::triggered, this, [this, kind] { runSearch(kind, false); });
    }
    connect(m_actions(ActionId::InvertSelection), &QAction::triggered, this, [this] {
        InvertDeviceList(m_package);
        afterChange();
        FitDeviceColumns();
    });
}

void DevicesPage::setPackage(TLibraryPackage* Package)
{
    m_package = Package;
    if (!Package) {
        const QSignalBlocker blocker(lbDevices);
        lbDevices->clear();
        UpdateDeviceListCaption();
        return;
    }
    Refill();
    FitDeviceColumns();
}

void DevicesPage::Refill()
{
    FillDeviceCheckList(m_package, lbDevices, ChbSelected->isChecked());
    UpdateDeviceListCaption();
}

QString DevicesPage::deviceListCaption(TLibraryPackage* Package)
{
    const TLibrary* library = CurrentLibraryOf(Package);
    if (!library)
        return QStringLiteral("Device List (0/0)");
    return QStringLiteral("Device List (%1/%2)")
        .arg(library->Devices.count())
        .arg(Package->Compiler.GetDevices().count());
}

void DevicesPage::UpdateDeviceListCaption()
{
    GroupBox7->setTitle(deviceListCaption(m_package));
}

void DevicesPage::FitDeviceColumns()
{
    QFont bold = lbDevices->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    for (int i = 0; i < lbDevices->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(lbDevices->item(i)->text()));
    const int width = lbDevices->viewport()->width();
    m_columns = DeviceColumnCount(width, widest);
    // The check box takes room in front of the text.
    const int rowHeight = metrics.height() + 4;
    lbDevices->setGridSize(QSize(qMax(1, width / m_columns), rowHeight));
}

void DevicesPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitDeviceColumns();
}

void DevicesPage::SelectDeselectCBClick()
{
    const bool select = SelectDeselectCB->isChecked();
    SelectDeselectCB->setText(select ? QStringLiteral("Select") : QStringLiteral("Deselect"));
    SelectDeselectCB->setFixedWidth(select ? 50 : 65);
    if (!m_actions)
        return;
    for (int i = 0; i < m_filterButtons.size(); ++i)
        m_filterButtons[i]->setDefaultAction(m_actions(select ? kFilterRows[i].select : kFilterRows[i].deselect));
}

void DevicesPage::ChbSelectedClick()
{
    FillDeviceCheckList(m_package, lbDevices, ChbSelected->isChecked());
    FitDeviceColumns();
}

void DevicesPage::lbDevicesClickCheck(QListWidgetItem* item)
{
    if (!item || !CurrentLibraryOf(m_package))
        return;
    if (ToggleDeviceFromCheckList(m_package, lbDevices, lbDevices->row(item)))
        emit devicesChanged();
    UpdateDeviceListCaption();
}

void DevicesPage::selectAll(bool select)
{
    TLibrary* library = CurrentLibraryOf(m_package);
    if (!library)
        return;
    library->Devices.clear();
    if (select) {
        for (const DeviceList::Entry& e : m_package->Compiler.GetDevices().entries())
            library->Devices.addObject(e.string, e.object);
    }
    Refill();
    m_package->SetModified(true);
    emit devicesChanged();
}

void DevicesPage::runSearch(DeviceSearchKind kind, bool select)
{
    m_searches->Show(kind, m_package, select);
    Refill();
    emit devicesChanged();
}

void DevicesPage::afterChange()
{
    Refill();
    emit devicesChanged();
}
