#pragma once

#include "model/StringObjectList.h"

#include <QString>
#include <QtGlobal>
#include <array>

enum TCompilerLanguage : quint8 {
    LanguageNone = 0,
    LanguagePascal = 1,
    LanguageBasic = 2,
    LanguageC = 3,
};

enum TCompilerArchitecture : quint8 {
    ArchitectureNone = 0,
    ArchitecturePIC = 1,
    ArchitecturedsPIC = 2,
    ArchitecturePIC32 = 3,
    ArchitectureARM = 4,
    ArchitectureAVR = 5,
    Architecture8051 = 6,
    ArchitectureORBIT = 7,
    ArchitectureFT90x = 8,
};

// The names under which compilers are registered, in the order the program looks for them.
extern const std::array<const char*, 24> CompilerProductNames;

// The program file's folder and the root of all package working folders, each with a trailing "/";
// set once by the main window at start-up.
extern QString ApplicationFolder;
extern QString TempRootFolder;

// Device names, each carrying 0 when its compiled definition exists in "Defs" and 1 when it is missing.
using DeviceList = StringObjectList<int>;

// One installed compiler: its codes, install folder, the names that follow from the codes, and
// its devices, read from the install folder's "Defs" on first use.
class TCompilerInfo
{
public:
    TCompilerInfo() = default;
    virtual ~TCompilerInfo() = default;

    void Clear();
    // Null empties the description; otherwise copies it, loading the source's devices first.
    void Assign(TCompilerInfo* Source);

    QString GetProductName() const;
    // Sets both codes from the name; the install folder and the devices stay.
    void SetProductName(const QString& ProductName);
    void UpdateDerivedNames();

    DeviceList& GetDevices();
    void LoadDevices();

    static QString LanguageName(int Code);
    static QString ArchitectureName(int Code);
    // The word that names the architecture in product names ("OrbitCore" for ORBIT).
    static QString ArchitectureProductName(int Code);
    static TCompilerLanguage LanguageFromName(const QString& Text);
    // Accepts "ORBIT" and "OrbitCore" for architecture 7, so every product name parses.
    static TCompilerArchitecture ArchitectureFromName(const QString& Text);
    // "_vP", "_vB", "_vC", or "" for no language.
    static QString LanguageFolderSuffix(int Code);

    QString InstallFolder;
    QString CompilerExe;
    QString LibraryExt;
    QString SourceExt;
    QString ProjectExt;
    DeviceList Devices;
    TCompilerLanguage Language = LanguageNone;
    TCompilerArchitecture Architecture = ArchitectureNone;
};

// The install folder registered for a product, current user first, then the machine. The key's
// existence decides: a key without a value gives True and "". An empty product name finds nothing.
bool FindCompilerInstallFolder(const QString& ProductName, QString& Folder);
