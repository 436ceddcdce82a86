/*
 * Implements the register search. Register names typed one per line are trimmed, then each
 * device's compiled definition is scanned for them as public variables, in the format its
 * architecture uses. The number found goes to the device walk. Devices whose file is missing or
 * unreadable are logged and reported once per run instead of stopping the search.
 */
#include "app/devices/RegisterSearch.h"

#include "app/devices/DefsFolderIndex.h"
#include "app/devices/DeviceListOps.h"
#include "model/CompilerInfo.h"
#include "model/LibraryPackage.h"
#include "readers/libraries/PublicNameScan.h"

namespace {

// Catches every UTF-16 code unit up to U+0020, so space, tab, CR and LF count, while a
// non-breaking space does not.
bool IsBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20;
}

bool UsesEnhancedFormat(int Architecture)
{
    return Architecture == ArchitecturePIC32 || Architecture == ArchitectureARM || Architecture == ArchitectureFT90x;
}

} // namespace

// For example, two spaces, PORTA and a carriage return become PORTA, and a line holding only a tab
// and a space is dropped; the remaining lines keep their order.
QStringList CleanRegisterLines(const QStringList& Lines)
{
    QStringList cleaned;
    for (const QString& line : Lines) {
        qsizetype first = 0;
        qsizetype end = line.size();
        while (first < end && IsBlankOrControl(line.at(first)))
            ++first;
        while (end > first && IsBlankOrControl(line.at(end - 1)))
            --end;
        if (end > first)
            cleaned.append(line.mid(first, end - first));
    }
    return cleaned;
}

bool CountRegisters(
    int Architecture, const QString& Path, PublicNameScan& Scan, NameQuery& Query, int& K, QString& Error)
{
    const auto format
        = UsesEnhancedFormat(Architecture) ? PublicNameScan::Format::Enhanced : PublicNameScan::Format::Classic;
    // Any non-zero result from the scan counts as failure; K is then left as it was.
    if (Scan.ScanFile(format, Path, Query) != 0) {
        Error = Scan.errorString();
        return false;
    }
    K = Query.FoundCount();
    return true;
}

QString SkippedDevicesWarning()
{
    return QStringLiteral("Definition files with register info are not compiled for some devices. \r\n"
                          "Search will skip these devices (see the log page for details).\r\n\r\n"
                          "Hit the 'Rebuild missing def files' button on the main window's Devices page to compile "
                          "definition files and then repeat the search.");
}

int ApplyRegisterFilter(TLibraryPackage* Package, bool SelectMode, ISearchProgress& Progress, const QStringList& Names,
    const SearchChoice& Choice, const std::function<void()>& WarnSkipped)
{
    if (Names.isEmpty() || !CurrentLibraryOf(Package))
        return 0;
    WalkSetup setup;
    setup.CriteriaCount = int(Names.size());
    setup.Choice = Choice;
    setup.Rounding = BarRounding::HalfToEven;
    const DefsFolderIndex defs(Package->Compiler);
    const int architecture = int(Package->Compiler.Architecture);
    const QString extension = Package->Compiler.LibraryExt;
    // One scan and its buffers for every device of the run; the names are upper-cased once.
    PublicNameScan scan;
    NameQuery query(Names);
    bool warned = false;
    // The first skipped device writes a heading at log level 0 and calls WarnSkipped if one is
    // given; every skipped device then adds its own line at level 1. Returning false lets the walk
    // callback return this result directly.
    auto skip = [&](const QString& Line) {
        if (!warned) {
            warned = true;
            Package->Log(QStringLiteral("Devices skipped by the register search:"), 0);
            if (WarnSkipped)
                WarnSkipped();
        }
        Package->Log(Line, 1);
        return false;
    };
    return RunDeviceWalk(Package, SelectMode, Progress, setup, [&](const QString& Device, int& K) {
        // The compiler's library extension decides which compiled file is looked for, so the path
        // is built for each device from it.
        const QString fileName = Device + extension;
        const QString file = defs.FilePath(fileName);
        if (file.isEmpty())
            return skip(QStringLiteral("%1: compiled definition \"%2\" is missing").arg(Device, fileName));
        QString error;
        if (!CountRegisters(architecture, file, scan, query, K, error))
            return skip(
                QStringLiteral("%1: compiled definition \"%2\" cannot be read: %3").arg(Device, fileName, error));
        return true;
    });
}
