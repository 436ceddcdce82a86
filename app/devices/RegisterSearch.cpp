#include "app/devices/RegisterSearch.h"

#include "app/devices/DefsFolderIndex.h"
#include "app/devices/DeviceListOps.h"
#include "model/CompilerInfo.h"
#include "model/LibraryPackage.h"
#include "readers/libraries/EnhancedQCLReader.h"
#include "readers/libraries/MyHashedStringList.h"
#include "readers/libraries/QclReader.h"
#include "readers/libraries/SymbolStore.h"

namespace {

bool IsBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20;
}

bool UsesEnhancedFormat(int Architecture)
{
    return Architecture == ArchitecturePIC32 || Architecture == ArchitectureARM || Architecture == ArchitectureFT90x;
}

template <typename Reader>
bool ReadWith(const QString& Path, SymbolStore& Owner, TMyHashedStringList& Variables, QString& Error)
{
    SymbolStringList types;
    SymbolStringList functions;
    Reader reader(&Owner);
    reader.SetOutputLists(&Variables, &types, &functions);
    if (reader.LoadFromFile(Path, false) != 0) {
        Error = reader.errorString();
        return false;
    }
    return true;
}

} // namespace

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

bool ReadCompiledDefinition(
    int Architecture, const QString& Path, SymbolStore& Owner, TMyHashedStringList& Variables, QString& Error)
{
    Variables.clear();
    Variables.SetHashing(true);
    Error.clear();
    if (UsesEnhancedFormat(Architecture))
        return ReadWith<TEnhancedQCLReader>(Path, Owner, Variables, Error);
    return ReadWith<TQclReader>(Path, Owner, Variables, Error);
}

int CountRegisters(const TMyHashedStringList& Variables, const QStringList& Names)
{
    int k = 0;
    for (const QString& name : Names) {
        if (Variables.indexOf(name) >= 0)
            ++k;
    }
    return k;
}

QString SkippedDevicesWarning()
{
    return QStringLiteral("Definition files with register info are not compiled for some devices. \r\n"
                          "Search will skip these devices (see the log page for details).\r\n\r\n"
                          "Hit the 'Rebuild missing defs' button to compile definitions files and then repeat the "
                          "search.");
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
    bool warned = false;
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
        const QString fileName = Device + extension;
        const QString file = defs.FilePath(fileName);
        if (file.isEmpty())
            return skip(QStringLiteral("%1: compiled definition \"%2\" is missing").arg(Device, fileName));
        // Created and freed per device: one reader's symbols in memory at a time.
        SymbolStore owner;
        TMyHashedStringList variables;
        QString error;
        if (!ReadCompiledDefinition(architecture, file, owner, variables, error))
            return skip(
                QStringLiteral("%1: compiled definition \"%2\" cannot be read: %3").arg(Device, fileName, error));
        K = CountRegisters(variables, Names);
        return true;
    });
}
