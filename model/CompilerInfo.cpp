/*
 * Maps compiler language and architecture codes to the names, file extensions and executable names
 * that follow from them, using tables indexed directly by code, and parses product names back into
 * those codes. SetProductName sets both codes and then calls UpdateDerivedNames, which fills the
 * extensions and executable name. GetDevices scans the install folder's "Defs" on first use and
 * tags each device by whether its compiled library exists. That tag depends on LibraryExt, so
 * InstallFolder and LibraryExt must be set before the first call. FindCompilerInstallFolder reads
 * a product's install folder from the registry.
 */
#include "model/CompilerInfo.h"

#include "model/FileHelpers.h"
#include "platform/Registry.h"

#include <QFileInfo>
#include <QSet>

// Each entry is exactly what GetProductName builds for one language and architecture pair, so
// SetProductName parses every entry back to its codes.
const std::array<const char*, 24> CompilerProductNames = {
    "vantoBasic ULTRA for PIC",
    "vantoPascal ULTRA for PIC",
    "vantoC ULTRA for PIC",
    "vantoBasic ULTRA for dsPIC",
    "vantoPascal ULTRA for dsPIC",
    "vantoC ULTRA for dsPIC",
    "vantoBasic ULTRA for AVR",
    "vantoPascal ULTRA for AVR",
    "vantoC ULTRA for AVR",
    "vantoBasic ULTRA for 8051",
    "vantoPascal ULTRA for 8051",
    "vantoC ULTRA for 8051",
    "vantoBasic ULTRA for PIC32",
    "vantoPascal ULTRA for PIC32",
    "vantoC ULTRA for PIC32",
    "vantoBasic ULTRA for ARM",
    "vantoPascal ULTRA for ARM",
    "vantoC ULTRA for ARM",
    "vantoBasic ULTRA for OrbitCore",
    "vantoPascal ULTRA for OrbitCore",
    "vantoC ULTRA for OrbitCore",
    "vantoBasic ULTRA for FT90x",
    "vantoPascal ULTRA for FT90x",
    "vantoC ULTRA for FT90x",
};

QString ApplicationFolder;
QString TempRootFolder;

namespace {

struct LanguageRow
{
    const char* productName;
    const char* sourceExt;
    const char* projectExtBase;
    const char* folderSuffix;
    const char* exePrefix;
};

// Indexed by TCompilerLanguage; row 0 is empty so a code indexes its row with no offset.
constexpr LanguageRow kLanguages[] = {
    { "", "", "", "", "" },
    { "vantoPascal", ".qpas", ".qpp", "_vP", "vP" },
    { "vantoBasic", ".qbas", ".qbp", "_vB", "vB" },
    { "vantoC", ".c", ".qcp", "_vC", "vantoC" },
};

// Indexed by TCompilerArchitecture; ORBIT's short name feeds extensions and executables, while
// product names use the word below.
constexpr const char* kArchitectureNames[] = { "", "PIC", "dsPIC", "PIC32", "ARM", "AVR", "8051", "ORBIT", "FT90x" };

constexpr const char* kProductOrbitWord = "OrbitCore";

bool isEnhancedLibraryArchitecture(int code)
{
    return code == ArchitecturePIC32 || code == ArchitectureARM || code == ArchitectureFT90x;
}

} // namespace

void TCompilerInfo::Clear()
{
    Language = LanguageNone;
    Architecture = ArchitectureNone;
    InstallFolder.clear();
    CompilerExe.clear();
    LibraryExt.clear();
    SourceExt.clear();
    ProjectExt.clear();
    Devices.clear();
}

void TCompilerInfo::Assign(TCompilerInfo* Source)
{
    if (!Source) {
        Clear();
        return;
    }
    // Without this check, Devices.clear() would empty the source's list before it is copied.
    if (Source == this)
        return;
    CompilerExe = Source->CompilerExe;
    LibraryExt = Source->LibraryExt;
    SourceExt = Source->SourceExt;
    ProjectExt = Source->ProjectExt;
    Language = Source->Language;
    Architecture = Source->Architecture;
    InstallFolder = Source->InstallFolder;
    const DeviceList& devices = Source->GetDevices();
    Devices.clear();
    for (const DeviceList::Entry& e : devices.entries())
        Devices.addObject(e.string, e.object);
}

QString TCompilerInfo::GetProductName() const
{
    if (Language == LanguageNone || Architecture == ArchitectureNone)
        return QString();
    return LanguageName(Language) + QStringLiteral(" ULTRA for ") + ArchitectureProductName(Architecture);
}

void TCompilerInfo::SetProductName(const QString& ProductName)
{
    // For "vantoC ULTRA for dsPIC", the first word gives "vantoC" and the last gives "dsPIC". Text
    // without a space leaves both codes None, and the derived names then keep their old values.
    const qsizetype first = ProductName.indexOf(QLatin1Char(' '));
    const qsizetype last = ProductName.lastIndexOf(QLatin1Char(' '));
    const QString languageWord = first < 0 ? QString() : ProductName.left(first);
    const QString architectureWord = last < 0 ? QString() : ProductName.mid(last + 1);
    Language = LanguageFromName(languageWord);
    Architecture = ArchitectureFromName(architectureWord);
    UpdateDerivedNames();
}

void TCompilerInfo::UpdateDerivedNames()
{
    // Architecture None is not rejected here: the architecture parts of the names come out empty.
    if (Language == LanguageNone || Language > LanguageC)
        return;
    const LanguageRow& language = kLanguages[Language];
    const QString a = ArchitectureName(Architecture);
    SourceExt = QLatin1String(language.sourceExt);
    LibraryExt = isEnhancedLibraryArchitecture(Architecture) ? QStringLiteral(".eqcl") : QStringLiteral(".qcl");
    ProjectExt = QLatin1String(language.projectExtBase);
    // Pascal on dsPIC gives ".qpp" + "ds" = ".qppds". PIC32 and 8051 get fixed suffixes because
    // their first two letters would give "pi", the same as PIC, and "80".
    if (Architecture == ArchitecturePIC32)
        ProjectExt += QStringLiteral("32");
    else if (Architecture == Architecture8051)
        ProjectExt += QStringLiteral("51");
    else
        ProjectExt += a.left(2).toLower();
    // Every other pair follows prefix + upper-cased architecture + ".exe", e.g. "vPDSPIC.exe".
    if (Language == LanguageC && Architecture == ArchitecturePIC)
        CompilerExe = QStringLiteral("vantoCPIC1618.exe");
    else
        CompilerExe = QLatin1String(language.exePrefix) + a.toUpper() + QStringLiteral(".exe");
}

DeviceList& TCompilerInfo::GetDevices()
{
    // An empty scan result is not remembered, so each call scans again until devices are found.
    if (Devices.isEmpty())
        LoadDevices();
    return Devices;
}

void TCompilerInfo::LoadDevices()
{
    Devices.clear();
    // Without an install folder "Defs" would be looked for in whatever the current folder is.
    if (InstallFolder.isEmpty())
        return;
    QString installFolder = InstallFolder;
    if (!installFolder.endsWith(QLatin1Char('/')))
        installFolder += QLatin1Char('/');
    const QString defs = ResolvePathIgnoringCase(installFolder + QStringLiteral("Defs")) + QLatin1Char('/');

    // A folder named like a definition is not a device.
    QStringList names;
    if (ListFolderFiles(defs, &names, QStringLiteral("*.qlk"), faAnyFile & ~faDirectory) <= 0)
        return;
    QStringList all;
    ListFolderFiles(defs, &all, QStringLiteral("*"), faAnyFile & ~faDirectory);
    // Case-folded names let "P16F877A" find "p16f877a.qcl" on a case-sensitive file system.
    QSet<QString> present;
    for (const QString& name : std::as_const(all))
        present.insert(name.toCaseFolded());

    for (const QString& name : std::as_const(names)) {
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString device = dot < 0 ? name : name.left(dot);
        // A device gets 0 when "<device><LibraryExt>" exists beside it, and 1 when it is missing.
        // With LibraryExt empty, the check looks for the bare device name.
        Devices.addObject(device, present.contains((device + LibraryExt).toCaseFolded()) ? 0 : 1);
    }
}

QString TCompilerInfo::LanguageName(int Code)
{
    // The bounds check keeps the table index in range for any int passed in.
    if (Code <= LanguageNone || Code > LanguageC)
        return QString();
    return QLatin1String(kLanguages[Code].productName);
}

QString TCompilerInfo::ArchitectureName(int Code)
{
    if (Code <= ArchitectureNone || Code > ArchitectureFT90x)
        return QString();
    return QLatin1String(kArchitectureNames[Code]);
}

QString TCompilerInfo::ArchitectureProductName(int Code)
{
    if (Code == ArchitectureORBIT)
        return QLatin1String(kProductOrbitWord);
    return ArchitectureName(Code);
}

QString TCompilerInfo::LanguageFolderSuffix(int Code)
{
    if (Code <= LanguageNone || Code > LanguageC)
        return QString();
    return QLatin1String(kLanguages[Code].folderSuffix);
}

TCompilerLanguage TCompilerInfo::LanguageFromName(const QString& Text)
{
    // Starting at Pascal skips the empty row 0, which would otherwise match empty text as a
    // language.
    for (int code = LanguagePascal; code <= LanguageC; ++code) {
        if (Text.compare(QLatin1String(kLanguages[code].productName), Qt::CaseInsensitive) == 0)
            return TCompilerLanguage(code);
    }
    return LanguageNone;
}

TCompilerArchitecture TCompilerInfo::ArchitectureFromName(const QString& Text)
{
    for (int code = ArchitecturePIC; code <= ArchitectureFT90x; ++code) {
        if (Text.compare(QLatin1String(kArchitectureNames[code]), Qt::CaseInsensitive) == 0)
            return TCompilerArchitecture(code);
    }
    // "OrbitCore" is tried after the short names so that every entry of CompilerProductNames
    // parses.
    if (Text.compare(QLatin1String(kProductOrbitWord), Qt::CaseInsensitive) == 0)
        return ArchitectureORBIT;
    return ArchitectureNone;
}

bool FindCompilerInstallFolder(const QString& ProductName, QString& Folder)
{
    Folder.clear();
    if (ProductName.isEmpty())
        return false;
    // For example "Software\Tessmark\vantoC ULTRA for ARM".
    const QString key = QStringLiteral("Software\\Tessmark\\") + ProductName;
    const Registry& registry = Registry::current();
    // The first root that holds the key wins, even if its default value is empty or unreadable.
    for (RegistryRoot root : { RegistryRoot::CurrentUser, RegistryRoot::LocalMachine }) {
        if (registry.keyExists(root, key)) {
            registry.readDefaultValue(root, key, Folder);
            return true;
        }
    }
    return false;
}
