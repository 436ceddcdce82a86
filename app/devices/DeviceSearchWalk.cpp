#include "app/devices/DeviceSearchWalk.h"

#include "app/devices/DefsFolderIndex.h"
#include "app/devices/DeviceListOps.h"
#include "model/DeviceLibraries.h"
#include "model/FileHelpers.h"
#include "model/Library.h"
#include "model/LibraryPackage.h"
#include "model/XmlDocument.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cmath>

namespace {

// The compiler's "Defs" folder with a trailing "/", found as the device list finds it.
QString DefsFolderOf(const TCompilerInfo& Compiler)
{
    QString installFolder = Compiler.InstallFolder;
    if (!installFolder.endsWith(QLatin1Char('/')))
        installFolder += QLatin1Char('/');
    return ResolvePathIgnoringCase(installFolder + QStringLiteral("Defs")) + QLatin1Char('/');
}

// Keeps the progress window's lifetime tied to the walk, so it is closed on every way out.
class ProgressSession
{
public:
    ProgressSession(ISearchProgress& Progress, const QString& Caption)
        : m_progress(Progress)
    {
        m_progress.Start(Caption);
    }
    ~ProgressSession() { m_progress.Finish(); }

private:
    ISearchProgress& m_progress;
};

// The library's devices counted by case-folded name, kept in step with every change a walk makes:
// the candidate test runs for every device of the compiler, and a scan of the library each time
// would make a walk over a large compiler quadratic.
class ListedDevices
{
public:
    explicit ListedDevices(const TLibrary& Library)
    {
        m_count.reserve(Library.Devices.count());
        for (int i = 0; i < Library.Devices.count(); ++i)
            ++m_count[Library.Devices.string(i).toCaseFolded()];
    }

    bool IsCandidate(const QString& Key, bool SelectMode) const
    {
        const bool listed = m_count.value(Key) > 0;
        return SelectMode ? !listed : listed;
    }

    void ApplyTaken(
        TLibraryPackage& Package, TLibrary& Library, const QString& Device, const QString& Key, bool SelectMode)
    {
        const bool changed = SelectMode ? Library.AddDevice(Device) : Library.RemoveDevice(Device);
        if (!changed)
            return;
        m_count[Key] += SelectMode ? 1 : -1;
        Package.SetModified(true);
    }

private:
    QHash<QString, int> m_count;
};

} // namespace

int BarPosition(int Index, int Count, BarRounding Rounding)
{
    const int span = qMax(1, Count - 1);
    if (Rounding == BarRounding::Truncate)
        return int(qint64(Index) * BarMaximum / span);
    return int(std::nearbyint(double(Index) * BarMaximum / double(span)));
}

bool DeviceTaken(int K, int N, const SearchChoice& Choice)
{
    if (Choice.With)
        return Choice.MatchAll ? K == N : K >= 1;
    return Choice.MatchAll ? K == 0 : K != N;
}

int RunDeviceWalk(TLibraryPackage* Package, bool SelectMode, ISearchProgress& Progress, const WalkSetup& Setup,
    const DeviceCriterion& Criterion)
{
    TLibrary* library = CurrentLibraryOf(Package);
    if (!library)
        return 0;
    const DeviceList saved = library->Devices;
    // Copied, so that nothing the GUI does while events are let through can change what is walked.
    const DeviceList devices = Package->Compiler.GetDevices();
    ListedDevices listed(*library);
    ProgressSession session(Progress, Setup.Caption);
    const int m = devices.count();
    try {
        for (int i = 0; i < m; ++i) {
            const QString& device = devices.string(i);
            Progress.Step(device, BarPosition(i, m, Setup.Rounding));
            if (Progress.Cancelled()) {
                library->Devices = saved;
                return 1;
            }
            const QString key = device.toCaseFolded();
            if (!listed.IsCandidate(key, SelectMode))
                continue;
            int k = 0;
            if (!Criterion(device, k))
                continue;
            if (DeviceTaken(k, Setup.CriteriaCount, Setup.Choice))
                listed.ApplyTaken(*Package, *library, device, key, SelectMode);
        }
    } catch (...) {
        // A search that stops half-way would leave a list nobody asked for; put it back as Cancel does.
        library->Devices = saved;
        throw;
    }
    return 0;
}

// "end" and "custom" compare the text found at the wanted position, not the first occurrence: a
// name in which the text occurs earlier and again at the end does end with it. Positions outside
// the name never match.
bool NameMatches(const QString& Device, const NameFilter& Filter, bool& Ok)
{
    Ok = true;
    const QString& text = Filter.Text;
    if (Filter.Position == NamePosition::Custom) {
        bool number = false;
        const int position = Filter.CustomPosition.trimmed().toInt(&number);
        if (!number) {
            Ok = false;
            return false;
        }
        if (text.isEmpty() || position < 1 || qsizetype(position) - 1 + text.size() > Device.size())
            return false;
        return QStringView(Device).mid(position - 1, text.size()).compare(text, Qt::CaseInsensitive) == 0;
    }
    if (text.isEmpty())
        return false;
    switch (Filter.Position) {
    case NamePosition::Start:
        return Device.startsWith(text, Qt::CaseInsensitive);
    case NamePosition::End:
        return Device.endsWith(text, Qt::CaseInsensitive);
    default:
        return Device.contains(text, Qt::CaseInsensitive);
    }
}

void ApplyNameFilter(TLibraryPackage* Package, bool SelectMode, const NameFilter& Filter)
{
    TLibrary* library = CurrentLibraryOf(Package);
    if (!library)
        return;
    const DeviceList devices = Package->Compiler.GetDevices();
    ListedDevices listed(*library);
    for (int i = 0; i < devices.count(); ++i) {
        const QString& device = devices.string(i);
        const QString key = device.toCaseFolded();
        if (!listed.IsCandidate(key, SelectMode))
            continue;
        bool ok = true;
        const bool matches = NameMatches(device, Filter, ok);
        if (!ok)
            return;
        if (matches == Filter.With)
            listed.ApplyTaken(*Package, *library, device, key, SelectMode);
    }
}

namespace {

// The ticked aliases among the LIBRARIES entries of an existing definition file.
int CountTickedAliases(XmlDocument& document, const QString& File, const QStringList& TickedAliases)
{
    if (!document.loadFile(File))
        throw XmlError(document.errorString());
    const XmlNode libraries = document.documentElement().childOptional("LIBRARIES");
    if (libraries.isNull())
        return 0;
    int k = 0;
    for (XmlNode entry = libraries.firstChild(); !entry.isNull(); entry = entry.nextSibling()) {
        if (!entry.isElement())
            continue;
        const XmlNode alias = entry.childOptional("ALIAS");
        if (!alias.isNull() && TickedAliases.contains(alias.text(), Qt::CaseInsensitive))
            ++k;
    }
    return k;
}

} // namespace

bool CountDeviceLibraries(const QString& DefinitionFile, const QStringList& TickedAliases, int& K)
{
    K = 0;
    QString file = DefinitionFile;
    if (!QFileInfo(file).isFile()) {
        // The device list finds definitions whose names were copied from Windows in another case.
        file = ResolvePathIgnoringCase(DefinitionFile);
        if (!QFileInfo(file).isFile())
            return false;
    }
    XmlDocument document;
    K = CountTickedAliases(document, file, TickedAliases);
    return true;
}

int ApplyLibraryFilter(TLibraryPackage* Package, bool SelectMode, ISearchProgress& Progress,
    const QStringList& TickedAliases, const SearchChoice& Choice)
{
    if (!CurrentLibraryOf(Package) || TickedAliases.isEmpty())
        return 0;
    WalkSetup setup;
    setup.CriteriaCount = int(TickedAliases.size());
    setup.Choice = Choice;
    // The folder is listed once for the whole walk, and one document serves every file.
    const DefsFolderIndex defs(Package->Compiler);
    XmlDocument document;
    return RunDeviceWalk(Package, SelectMode, Progress, setup, [&](const QString& Device, int& K) {
        K = 0;
        const QString file = defs.FilePath(Device + QStringLiteral(".qlk"));
        if (file.isEmpty())
            return false;
        K = CountTickedAliases(document, file, TickedAliases);
        return true;
    });
}

int LoadLibraryList(TLibraryPackage* Package, ISearchProgress& Progress, QStringList& Aliases)
{
    if (!Package)
        return 0;
    const DeviceList devices = Package->Compiler.GetDevices();
    const int n = devices.count();
    if (n == 0)
        return 0;
    const QString defs = DefsFolderOf(Package->Compiler);
    ProgressSession session(Progress, QStringLiteral("Loading libraries..."));
    Aliases.clear();
    for (int i = 0; i < n; ++i) {
        const QString& device = devices.string(i);
        Progress.Step(device, BarPosition(i, n, BarRounding::HalfToEven));
        LoadDeviceLibraries(defs + device + QStringLiteral(".qlk"), Aliases, DeviceLibraryRegular | DeviceLibraryUser);
        if (Progress.Cancelled()) {
            Aliases.clear();
            return 1;
        }
    }
    Aliases.sort(Qt::CaseInsensitive);
    return 0;
}
