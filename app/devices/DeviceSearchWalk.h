#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class TLibrary;
class TLibraryPackage;

// What a walk over the devices shows and asks while it runs; the progress window implements it,
// tests put in a fake that cancels or fails where they want.
class ISearchProgress
{
public:
    virtual ~ISearchProgress() = default;
    // Shows the window with this caption and a cleared Cancel flag.
    virtual void Start(const QString& Caption) = 0;
    // Shows the device and the bar position, then lets pending events through so Cancel can be pressed.
    virtual void Step(const QString& Device, int Position) = 0;
    virtual bool Cancelled() const = 0;
    virtual void Finish() = 0;
};

enum class BarRounding { Truncate, HalfToEven };

// The bar runs from 0 to this.
constexpr int BarMaximum = 100;

// i * BarMaximum / (m - 1) with m - 1 taken as at least 1.
int BarPosition(int Index, int Count, BarRounding Rounding);

// The two radio groups "Select devices " (with / without) and "Options " (match ALL / match ANY).
struct SearchChoice
{
    bool With = true;
    bool MatchAll = true;
};

// Whether a device meeting K of the N criteria is taken.
bool DeviceTaken(int K, int N, const SearchChoice& Choice);

// Counts the criteria a device meets; returns false when the device is to be skipped (its data is
// missing). May throw to stop the walk.
using DeviceCriterion = std::function<bool(const QString& Device, int& K)>;

struct WalkSetup
{
    QString Caption = QStringLiteral("Checking devices...");
    BarRounding Rounding = BarRounding::Truncate;
    int CriteriaCount = 0;
    SearchChoice Choice;
};

// The walk the searches share: over every device of the package's compiler, skipping those the mode
// makes no candidates, taking the ones the choice decides and adding or removing them. On Cancel and
// on an error the library's device list is put back as it was (an error is then rethrown); the
// package's Modified flag keeps what it became. Returns 1 when cancelled, 0 otherwise.
int RunDeviceWalk(TLibraryPackage* Package, bool SelectMode, ISearchProgress& Progress, const WalkSetup& Setup,
    const DeviceCriterion& Criterion);

enum class NamePosition { Start = 0, End = 1, Any = 2, Custom = 3 };

struct NameFilter
{
    QString Text;
    bool With = true;
    NamePosition Position = NamePosition::Start;
    QString CustomPosition = QStringLiteral("1");
};

// Whether Device holds Text at the filter's position (anywhere for Any); an empty text never matches.
// Position is 1-based; Ok is false when the custom position is not an integer.
bool NameMatches(const QString& Device, const NameFilter& Filter, bool& Ok);

// Adds or removes every candidate device the name filter takes; no progress, no cancel.
void ApplyNameFilter(TLibraryPackage* Package, bool SelectMode, const NameFilter& Filter);

// Counts the ticked library aliases (TickedAliases, letter case ignored) the device's definition file
// lists in its LIBRARIES section; every entry counts, an alias listed twice counts twice. Returns false
// when the file does not exist; throws XmlError when it cannot be read as XML.
bool CountDeviceLibraries(const QString& DefinitionFile, const QStringList& TickedAliases, int& K);

// The library search over the package's compiler; nothing happens without a ticked alias.
int ApplyLibraryFilter(TLibraryPackage* Package, bool SelectMode, ISearchProgress& Progress,
    const QStringList& TickedAliases, const SearchChoice& Choice);

// Fills Aliases with the regular and user libraries every device definition of the package's compiler
// names, sorted without regard to case. A compiler without devices leaves the list as it is; Cancel
// leaves it empty; an error leaves what was added so far and is rethrown. Returns 1 when cancelled.
int LoadLibraryList(TLibraryPackage* Package, ISearchProgress& Progress, QStringList& Aliases);
