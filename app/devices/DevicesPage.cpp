/*
 * Builds the Devices page: a vertical splitter with a wrapping, multi-column check list of the
 * current library's devices above a panel of filter, list and definition-file buttons. The buttons
 * get their behaviour from window actions looked up through the callback. Each filter button
 * switches between the select and deselect action of its row of kFilterRows. Every change to the
 * package goes through the list operations or the search object; Refill then redraws the list and
 * caption, and devicesChanged is emitted. setPackage sets the one package all handlers act on, and
 * FitDeviceColumns has to follow any refill that can change the widest name.
 */
#include "app/devices/DevicesPage.h"

#include "app/devices/DeviceListOps.h"
#include "app/devices/DeviceSearches.h"
#include "app/widgets/ActionButton.h"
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
    // Left empty only for the last row, whose actions are tied to selectAll; the search loop in
    // the constructor skips such rows.
    std::optional<DeviceSearchKind> search;
};

// Buttons are built in this order, so m_filterButtons[i] belongs to kFilterRows[i];
// selectDeselectClicked and runSearch rely on that index match.
constexpr FilterRow kFilterRows[] = {
    { "byNameButton", ActionId::SelectByName, ActionId::DeselectByName, DeviceSearchKind::Name },
    { "byRegistersButton", ActionId::SelectByRegisters, ActionId::DeselectByRegisters, DeviceSearchKind::Registers },
    { "byMemoryButton", ActionId::SelectByMemory, ActionId::DeselectByMemory, DeviceSearchKind::Memory },
    { "byLibraryButton", ActionId::SelectByLibrary, ActionId::DeselectByLibrary, DeviceSearchKind::Library },
    { "allButton", ActionId::SelectAll, ActionId::DeselectAll, std::nullopt },
};

constexpr int kPageMargin = 4;

// Text-only, because the caption comes from the action set on the button as its default action.
QToolButton* actionButton(QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // As wide as the widest button of its group; the groups keep their natural width.
    b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return b;
}

} // namespace

// Builds every widget first, then binds actions only when a lookup callback is given; with none,
// the filter, invert and rebuild buttons stay without actions.
DevicesPage::DevicesPage(std::function<QAction*(ActionId)> Actions, DeviceSearches* Searches, QWidget* parent)
    : QWidget(parent)
    , m_actions(std::move(Actions))
    , m_searches(Searches)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setChildrenCollapsible(false);
    layout->addWidget(m_splitter);

    m_deviceList = new QListWidget(m_splitter);
    m_deviceList->setObjectName(QStringLiteral("deviceList"));
    // Top-to-bottom flow with wrapping fills one column and then starts the next; the column width
    // comes from the grid size that FitDeviceColumns sets.
    m_deviceList->setFlow(QListView::TopToBottom);
    m_deviceList->setWrapping(true);
    m_deviceList->setResizeMode(QListView::Adjust);
    m_deviceList->setUniformItemSizes(true);
    PrepareDeviceCheckList(m_deviceList);
    m_deviceList->setSelectionMode(QAbstractItemView::SingleSelection);
    // A selected row looks like any other row.
    QPalette pal = m_deviceList->palette();
    // Both groups are set, so the selection stays invisible whether or not the list has focus.
    for (QPalette::ColorGroup g : { QPalette::Active, QPalette::Inactive }) {
        pal.setColor(g, QPalette::Highlight, pal.color(g, QPalette::Base));
        pal.setColor(g, QPalette::HighlightedText, pal.color(g, QPalette::Text));
    }
    m_deviceList->setPalette(pal);
    // A tick change on a row reaches deviceItemChanged, which writes it into the library.
    connect(m_deviceList, &QListWidget::itemChanged, this, &DevicesPage::deviceItemChanged);

    m_bottomPanel = new QWidget(m_splitter);
    m_bottomPanel->setObjectName(QStringLiteral("bottomPanel"));
    auto* row = new QHBoxLayout(m_bottomPanel);
    row->setContentsMargins(0, 0, 0, 0);

    m_filterGroup = new QGroupBox(QStringLiteral("Filter:     "), m_bottomPanel);
    m_filterGroup->setObjectName(QStringLiteral("filterGroup"));
    auto* filterLayout = new QVBoxLayout(m_filterGroup);
    m_selectDeselectBox = new QCheckBox(QStringLiteral("Select"), m_filterGroup);
    m_selectDeselectBox->setObjectName(QStringLiteral("selectDeselectBox"));
    // The page starts in select mode; the call to selectDeselectClicked further down gives the
    // filter buttons the matching actions.
    m_selectDeselectBox->setChecked(true);
    connect(m_selectDeselectBox, &QCheckBox::clicked, this, &DevicesPage::selectDeselectClicked);
    filterLayout->addWidget(m_selectDeselectBox);
    for (const FilterRow& filter : kFilterRows) {
        // Appended in table order, which keeps the button index equal to the row index.
        QToolButton* b = actionButton(m_filterGroup);
        b->setObjectName(QString::fromUtf8(filter.objectName));
        filterLayout->addWidget(b);
        m_filterButtons.append(b);
    }
    row->addWidget(m_filterGroup);

    m_deviceListGroup = new QGroupBox(QStringLiteral("Device List "), m_bottomPanel);
    m_deviceListGroup->setObjectName(QStringLiteral("deviceListGroup"));
    auto* listLayout = new QVBoxLayout(m_deviceListGroup);
    QToolButton* invert = actionButton(m_deviceListGroup);
    invert->setObjectName(QStringLiteral("invertButton"));
    listLayout->addWidget(invert);
    // Adds each push button under the invert button in the group's column, in the order of the
    // calls below.
    auto button = [this](const char* caption, const char* name) {
        auto* b = new QPushButton(QString::fromUtf8(caption), m_deviceListGroup);
        b->setObjectName(QString::fromUtf8(name));
        m_deviceListGroup->layout()->addWidget(b);
        return b;
    };
    m_copyButton = button("Copy to clipboard", "copyButton");
    m_pasteButton = button("Paste from clipboard", "pasteButton");
    m_appendButton = button("Append from clipboard", "appendButton");
    m_refreshButton = button("Refresh", "refreshButton");
    m_onlySelectedBox = new QCheckBox(QStringLiteral("Show Only Selected"), m_deviceListGroup);
    m_onlySelectedBox->setObjectName(QStringLiteral("onlySelectedBox"));
    connect(m_onlySelectedBox, &QCheckBox::clicked, this, &DevicesPage::onlySelectedClicked);
    listLayout->addWidget(m_onlySelectedBox);
    listLayout->addStretch(1);
    row->addWidget(m_deviceListGroup);

    auto* defs = new QGroupBox(QStringLiteral("Device Definition Files "), m_bottomPanel);
    defs->setObjectName(QStringLiteral("definitionFilesGroup"));
    auto* defsLayout = new QVBoxLayout(defs);
    // The buttons name the rebuilds differently from their actions.
    m_rebuildAllButton = new QPushButton(QStringLiteral("Rebuild all def files"), defs);
    m_rebuildAllButton->setObjectName(QStringLiteral("rebuildAllButton"));
    m_rebuildMissingButton = new QPushButton(QStringLiteral("Rebuild missing def files"), defs);
    m_rebuildMissingButton->setObjectName(QStringLiteral("rebuildMissingButton"));
    defsLayout->addWidget(m_rebuildAllButton);
    defsLayout->addWidget(m_rebuildMissingButton);
    defsLayout->addStretch(1);
    row->addWidget(defs);
    row->addStretch(1);
    // The list takes what the window gains; the panel below keeps its height.
    m_splitter->setStretchFactor(m_splitter->indexOf(m_deviceList), 1);
    m_splitter->setStretchFactor(m_splitter->indexOf(m_bottomPanel), 0);

    // Copying leaves the package as it is, so no refill or signal follows, unlike paste and
    // append.
    connect(m_copyButton, &QPushButton::clicked, this, [this] { CopyDeviceListToClipboard(m_package); });
    connect(m_pasteButton, &QPushButton::clicked, this, [this] {
        PasteDeviceListFromClipboard(m_package);
        afterChange();
    });
    connect(m_appendButton, &QPushButton::clicked, this, [this] {
        AppendDeviceListFromClipboard(m_package);
        afterChange();
    });

    // Everything below needs actions; without the callback the page still shows the list and the
    // clipboard buttons work.
    if (!m_actions)
        return;
    invert->setDefaultAction(m_actions(ActionId::InvertSelection));
    BindButtonToAction(m_rebuildAllButton, m_actions(ActionId::RebuildQcls));
    BindButtonToAction(m_rebuildMissingButton, m_actions(ActionId::RebuildMissingQCLs));
    // Run once here so the filter buttons get the select-mode actions that match the ticked box.
    selectDeselectClicked();

    connect(m_actions(ActionId::SelectAll), &QAction::triggered, this, [this] { selectAll(true); });
    connect(m_actions(ActionId::DeselectAll), &QAction::triggered, this, [this] { selectAll(false); });
    for (const FilterRow& filter : kFilterRows) {
        // Rows with no search, and every row when there is no search object, are left unconnected,
        // so their search actions do nothing on this page.
        if (!filter.search || !m_searches)
            continue;
        // Copied into the lambdas by value, since the loop variable is gone by the time an action
        // fires.
        const DeviceSearchKind kind = *filter.search;
        connect(m_actions(filter.select), &QAction::triggered, this, [this, kind] { runSearch(kind, true); });
        connect(m_actions(filter.deselect), &QAction::triggered, this, [this, kind] { runSearch(kind, false); });
    }
    connect(m_actions(ActionId::InvertSelection), &QAction::triggered, this, [this] {
        InvertDeviceList(m_package);
        afterChange();
        // Inverting changes which names are shown when only selected devices are listed, so the
        // column width is measured again.
        FitDeviceColumns();
    });
}

// With a null package the list is emptied under a signal blocker, so no itemChanged reaches
// deviceItemChanged, and the caption falls back to (0/0).
void DevicesPage::setPackage(TLibraryPackage* Package)
{
    m_package = Package;
    if (!Package) {
        const QSignalBlocker blocker(m_deviceList);
        m_deviceList->clear();
        UpdateDeviceListCaption();
        return;
    }
    // Columns are fitted after the refill because their width depends on the names now in the
    // list.
    Refill();
    FitDeviceColumns();
}

void DevicesPage::Refill()
{
    FillDeviceCheckList(m_package, m_deviceList, m_onlySelectedBox->isChecked());
    UpdateDeviceListCaption();
}

// Counts the current library's devices against all of the compiler's devices; without a current
// library both counts are 0, whatever the compiler holds.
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
    m_deviceListGroup->setTitle(deviceListCaption(m_package));
}

// Measures the widest device name in bold and lets DeviceColumnCount choose how many columns fit
// the viewport. It then sets a grid cell whose width is the viewport width divided by that count.
// For example, a 600-pixel viewport with 3 columns gives cells 200 pixels wide and one font height
// plus DeviceRowPadding tall; qMax keeps the width at least 1.
void DevicesPage::FitDeviceColumns()
{
    QFont bold = m_deviceList->font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    int widest = 0;
    for (int i = 0; i < m_deviceList->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(m_deviceList->item(i)->text()));
    const int width = m_deviceList->viewport()->width();
    m_columns = DeviceColumnCount(width, widest);
    const int rowHeight = metrics.height() + DeviceRowPadding;
    m_deviceList->setGridSize(QSize(qMax(1, width / m_columns), rowHeight));
}

void DevicesPage::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first, then the columns are refitted on every resize of the page.
    QWidget::resizeEvent(event);
    FitDeviceColumns();
}

// Relabels the box and swaps each filter button's default action between its row's select and
// deselect action.
void DevicesPage::selectDeselectClicked()
{
    const bool select = m_selectDeselectBox->isChecked();
    m_selectDeselectBox->setText(select ? QStringLiteral("Select") : QStringLiteral("Deselect"));
    if (!m_actions)
        return;
    for (int i = 0; i < m_filterButtons.size(); ++i) {
        QToolButton* button = m_filterButtons[i];
        // A tool button with more than one action grows a drop-down arrow: the other mode's action goes.
        if (QAction* previous = button->defaultAction())
            button->removeAction(previous);
        button->setDefaultAction(m_actions(select ? kFilterRows[i].select : kFilterRows[i].deselect));
    }
}

// Only the list is refilled, not the caption: the caption counts do not depend on which rows are
// shown.
void DevicesPage::onlySelectedClicked()
{
    FillDeviceCheckList(m_package, m_deviceList, m_onlySelectedBox->isChecked());
    FitDeviceColumns();
}

void DevicesPage::deviceItemChanged(QListWidgetItem* item)
{
    // Ticks are ignored when no library is current.
    if (!item || !CurrentLibraryOf(m_package))
        return;
    // The signal goes out only when the toggle reports a change; the caption is refreshed either
    // way.
    if (ToggleDeviceFromCheckList(m_package, m_deviceList, m_deviceList->row(item)))
        emit devicesChanged();
    UpdateDeviceListCaption();
}

// Rebuilds the library's device list from scratch. It is cleared, then in select mode filled with
// every compiler device and its object in the compiler's order, so deselect leaves it empty. The
// package is marked modified and the signal emitted even when the list already matched.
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
    QWidget* starter = nullptr;
    // Finds the filter button of this kind and passes it to the dialog as the widget that started
    // it; each kind appears in only one row.
    for (qsizetype i = 0; i < m_filterButtons.size(); ++i) {
        if (kFilterRows[i].search == kind)
            starter = m_filterButtons[i];
    }
    m_searches->showDialog(kind, m_package, select, starter);
    // The list is refilled and the signal emitted after the dialog returns, whatever it did.
    Refill();
    emit devicesChanged();
}

// Shared tail of paste, append and invert: redraw the list and caption, then tell listeners.
void DevicesPage::afterChange()
{
    Refill();
    emit devicesChanged();
}
