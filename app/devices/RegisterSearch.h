#pragma once

#include "app/devices/DeviceSearchWalk.h"

#include <QString>
#include <QStringList>
#include <functional>

class NameQuery;
class PublicNameScan;

// Each line without its leading and trailing blanks and control characters (every character up to
// U+0020); lines that are then empty are dropped. Blanks inside a line stay.
QStringList CleanRegisterLines(const QStringList& Lines);

// K := how many of the query's names, in order and each as often as it is given, the compiled
// definition at Path declares as public variables (letter case ignored), read in the architecture's
// format (.eqcl for PIC32, ARM and FT90x, .qcl for the others). False, with the format reader's reason
// in Error, when that reader gives up on the file. One scan serves every file of a search.
bool CountRegisters(
    int Architecture, const QString& Path, PublicNameScan& Scan, NameQuery& Query, int& K, QString& Error);

// The register search over the package's compiler: for each candidate its compiled definition
// (install folder, "Defs", device name, the compiler's library extension) is read and the given
// names found among its public variables are counted. A device whose compiled definition is
// missing or cannot be read is skipped (neither taken nor counted) and written to the package's
// log; at the first such device of a run WarnSkipped is called once. Nothing happens without a name.
// Returns 1 when cancelled, 0 otherwise.
int ApplyRegisterFilter(TLibraryPackage* Package, bool SelectMode, ISearchProgress& Progress, const QStringList& Names,
    const SearchChoice& Choice, const std::function<void()>& WarnSkipped);

// The warning shown at the first skipped device of a run.
QString SkippedDevicesWarning();
