/*
 * Shows the compiler's device list as a checkable QListWidget against the current library's device
 * list, and edits that library list from ticks, inversion and clipboard text. CurrentLibraryOf is
 * the gate for every edit: without a package, or with an index outside the libraries, the edits do
 * nothing and the readers return empty results. DeviceCheckListRows works out the rows without any
 * widget, and FillDeviceCheckList only turns those rows into items. Text written by
 * DeviceListClipboardText as CR LF lines is read back through SplitDeviceLines. Only names the
 * compiler lists are kept, and they are stored in the compiler's spelling.
 */
#include "app/devices/DeviceListOps.h"

#include "model/LibraryPackage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace {

// Makes each row taller than the default by a fixed amount and leaves its width unchanged.
class DeviceRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // For example, a default row 16 px tall becomes 20 px with a padding of 4.
        return QStyledItemDelegate::sizeHint(option, index) + QSize(0, DeviceRowPadding);
    }
};

} // namespace

void PrepareDeviceCheckList(QListWidget* List)
{
    if (List)
        List->setItemDelegate(new DeviceRowDelegate(List));
}

TLibrary* CurrentLibraryOf(TLibraryPackage* Package)
{
    // Negative indexes are rejected first, so the size_t cast cannot wrap a negative index into a
    // huge one.
    if (!Package || Package->CurrentLibrary < 0 || size_t(Package->CurrentLibrary) >= Package->Libraries.size())
        return nullptr;
    return Package->Libraries[size_t(Package->CurrentLibrary)].get();
}

QList<DeviceRow> DeviceCheckListRows(TLibraryPackage* Package, bool OnlySelected)
{
    QList<DeviceRow> rows;
    if (!Package)
        return rows;
    TLibrary* library = CurrentLibraryOf(Package);
    // When OnlySelected is false and there is no library, every compiler device still gets a row,
    // and each row is unticked.
    if (OnlySelected && !library)
        return rows;
    const DeviceList& devices = Package->Compiler.GetDevices();
    rows.reserve(devices.count());
    for (const DeviceList::Entry& e : devices.entries()) {
        // A row is ticked when the library's own list finds the compiler's name.
        const bool held = library && library->Devices.indexOf(e.string) >= 0;
        if (OnlySelected && !held)
            continue;
        // The compiler entry's object becomes the row's flag, which is what DefinitionMissing is
        // compared against.
        rows.append(DeviceRow { e.string, e.object, held });
    }
    return rows;
}

void FillDeviceCheckList(TLibraryPackage* Package, QListWidget* List, bool OnlySelected)
{
    if (!List)
        return;
    // The blocker restores signals when the function returns. Disabling updates makes the clear
    // and all the additions repaint once instead of once per item.
    const QSignalBlocker blocker(List);
    List->setUpdatesEnabled(false);
    List->clear();
    const QList<DeviceRow> rows = DeviceCheckListRows(Package, OnlySelected);
    QFont bold = List->font();
    bold.setBold(true);
    for (const DeviceRow& row : rows) {
        auto* item = new QListWidgetItem(row.name);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(row.ticked ? Qt::Checked : Qt::Unchecked);
        // The flag is kept on the item under Qt::UserRole, alongside the text and the tick.
        item->setData(Qt::UserRole, row.flag);
        if (row.flag == DefinitionMissing)
            item->setFont(bold);
        List->addItem(item);
    }
    List->setUpdatesEnabled(true);
}

bool ToggleDevice(TLibraryPackage* Package, const QString& Device, bool Ticked)
{
    TLibrary* library = CurrentLibraryOf(Package);
    if (!library)
        return false;
    // AddDevice and RemoveDevice report whether the list changed. For example, ticking a device
    // that is already held returns false and leaves the package's Modified flag alone.
    const bool changed = Ticked ? library->AddDevice(Device) : library->RemoveDevice(Device);
    if (changed)
        Package->SetModified(true);
    return changed;
}

bool ToggleDeviceFromCheckList(TLibraryPackage* Package, QListWidget* List, int Row)
{
    if (!List || Row < 0 || Row >= List->count())
        return false;
    const QListWidgetItem* item = List->item(Row);
    // The tick is read from the item itself, so it is the state the user has just set.
    return ToggleDevice(Package, item->text(), item->checkState() == Qt::Checked);
}

void InvertDeviceList(TLibraryPackage* Package)
{
    TLibrary* library = CurrentLibraryOf(Package);
    if (!library)
        return;
    // The old list is copied before the clear so that the membership test still sees it. For
    // example, with compiler devices A, B and C and a library holding B, the library ends up with
    // A and C.
    const DeviceList held = library->Devices;
    library->Devices.clear();
    for (const DeviceList::Entry& e : Package->Compiler.GetDevices().entries()) {
        if (held.indexOf(e.string) < 0)
            library->AddDevice(e.string);
    }
    Package->SetModified(true);
}

QString DeviceListClipboardText(TLibraryPackage* Package)
{
    QString text;
    if (TLibrary* library = CurrentLibraryOf(Package)) {
        for (const DeviceList::Entry& e : library->Devices.entries())
            text += e.string + QStringLiteral("\r\n");
    }
    return text;
}

QStringList SplitDeviceLines(const QString& Text)
{
    QStringList lines;
    // Anything after the first NUL is ignored.
    qsizetype end = Text.indexOf(QChar(0));
    if (end < 0)
        end = Text.size();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < end) {
        const QChar c = Text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(Text.mid(start, i - start));
            // CR LF counts as a single break, so "A\r\nB" gives A and B with no empty line between
            // them.
            if (c == QLatin1Char('\r') && i + 1 < end && Text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = ++i;
            continue;
        }
        ++i;
    }
    // A trailing break adds no empty line, so "A\r\n" gives only A. An empty line in the middle is
    // kept: "A\n\nB" gives A, an empty line and B.
    if (start < end)
        lines.append(Text.mid(start, end - start));
    return lines;
}

namespace {

void addKnownDevices(TLibraryPackage* Package, TLibrary* library, const QString& Text)
{
    const DeviceList& devices = Package->Compiler.GetDevices();
    for (const QString& line : SplitDeviceLines(Text)) {
        // Each line is looked up in the compiler's list, and the compiler's own string is what
        // gets added.
        const int index = devices.indexOf(line);
        if (index >= 0)
            library->AddDevice(devices.string(index));
    }
    // The package is marked modified even when no line matched a known device.
    Package->SetModified(true);
}

} // namespace

void PasteDeviceListFromText(TLibraryPackage* Package, const QString& Text)
{
    TLibrary* library = CurrentLibraryOf(Package);
    if (!library)
        return;
    // Paste empties the list first; after that it adds names exactly as Append does.
    library->Devices.clear();
    addKnownDevices(Package, library, Text);
}

void AppendDeviceListFromText(TLibraryPackage* Package, const QString& Text)
{
    TLibrary* library = CurrentLibraryOf(Package);
    if (!library)
        return;
    addKnownDevices(Package, library, Text);
}

void CopyDeviceListToClipboard(TLibraryPackage* Package)
{
    // Without a library the clipboard is left as it was rather than overwritten with empty text.
    if (!CurrentLibraryOf(Package))
        return;
    QGuiApplication::clipboard()->setText(DeviceListClipboardText(Package), QClipboard::Clipboard);
}

void PasteDeviceListFromClipboard(TLibraryPackage* Package)
{
    PasteDeviceListFromText(Package, QGuiApplication::clipboard()->text(QClipboard::Clipboard));
}

void AppendDeviceListFromClipboard(TLibraryPackage* Package)
{
    AppendDeviceListFromText(Package, QGuiApplication::clipboard()->text(QClipboard::Clipboard));
}

int DeviceColumnCount(int Width, int Widest)
{
    // Room for the check box in front of the text and a gap after it.
    constexpr int checkAndGap = 25;
    // For example, Width 500 and Widest 75 give a column of 100 px and so 5 columns. Width 50
    // gives 0, which is raised to 1. A negative Widest counts as 0.
    const int column = qMax(0, Widest) + checkAndGap;
    return qMax(1, Width / column);
}
