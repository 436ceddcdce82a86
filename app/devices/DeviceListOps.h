#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QListWidget;
class TLibrary;
class TLibraryPackage;

// One row of a device check list: the compiler's device name, its flag (1 when the compiled
// definition is missing) and whether the current library holds it.
// The flag of a device whose compiled definition is missing.
constexpr int DefinitionMissing = 1;

struct DeviceRow
{
    QString name;
    int flag = 0;
    bool ticked = false;

    bool operator==(const DeviceRow&) const = default;
};

// The package's library at its CurrentLibrary index; null without a package or for any index
// outside the list.
TLibrary* CurrentLibraryOf(TLibraryPackage* Package);

// The rows of the check list. Only selected: the library's devices that the compiler lists, in the
// compiler's order, all ticked; without a library that gives no rows.
QList<DeviceRow> DeviceCheckListRows(TLibraryPackage* Package, bool OnlySelected);

// Gives every row of a device check list room above and below its check box: a row only as tall as
// its text would cut the box off at the top of the list. Once, when the list is made.
void PrepareDeviceCheckList(QListWidget* List);
// The room it gives, in pixels: a row is this much taller than its text.
constexpr int DeviceRowPadding = 4;

// Refills List with the rows above; a missing compiled definition shows bold. Signals of the list
// are blocked, so a fill never reaches the toggle handler.
void FillDeviceCheckList(TLibraryPackage* Package, QListWidget* List, bool OnlySelected);

// Adds or removes Device from the current library; True (and the package modified) when that
// changed the list.
bool ToggleDevice(TLibraryPackage* Package, const QString& Device, bool Ticked);
// Applies the tick of List's row Row to the library.
bool ToggleDeviceFromCheckList(TLibraryPackage* Package, QListWidget* List, int Row);

// The library's devices become the compiler's devices it did not hold, in the compiler's order.
void InvertDeviceList(TLibraryPackage* Package);

// The library's devices, each line ended by CR LF; empty without a library.
QString DeviceListClipboardText(TLibraryPackage* Package);
// Lines end at CR LF, a lone CR or a lone LF; the text ends at its end or at a NUL. Not trimmed.
QStringList SplitDeviceLines(const QString& Text);
// Replace or extend the library's devices with the known device names of Text, spelled as the
// compiler spells them; both mark the package modified.
void PasteDeviceListFromText(TLibraryPackage* Package, const QString& Text);
void AppendDeviceListFromText(TLibraryPackage* Package, const QString& Text);

// The same through the system clipboard.
void CopyDeviceListToClipboard(TLibraryPackage* Package);
void PasteDeviceListFromClipboard(TLibraryPackage* Package);
void AppendDeviceListFromClipboard(TLibraryPackage* Package);

// The check list column count for a list of Width pixels whose widest (bold) text is Widest
// pixels wide; never below one column.
int DeviceColumnCount(int Width, int Widest);
