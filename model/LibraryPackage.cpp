/*
 * Implements the package being edited. Its text setters share one modified rule, and renaming or
 * retargeting the package reshapes its working folder and library contents. SetName builds the
 * folder path from TempRootFolder, the cleaned name, the language suffix, the architecture and the
 * first free number. It moves an existing folder there and makes the Examples, Help and Uses
 * subfolders. SetCompiler asks the owner through OnFindCompiler before the registry lookup.
 * SetCompilerInfo removes the library files and devices that no longer fit, then copies the new
 * compiler. Clear and the destructor delete the folder that WorkFolder names, so a package that
 * hands its folder over calls ReleaseWorkFolder first.
 */
#include "model/LibraryPackage.h"

#include "model/FileHelpers.h"
#include "model/PackagePath.h"

#include <QFileInfo>

namespace {

// Room for the language suffix, architecture and number within a file-name limit of 255 bytes.
constexpr qsizetype kMaxComponentBytes = 120;

// The group folders that SetName makes in every working folder, matching the ".\Examples\",
// ".\Help\" and ".\Uses\" path prefixes.
const char* const kSubFolders[] = { "Examples", "Help", "Uses" };

} // namespace

TLibraryPackage::~TLibraryPackage()
{
    while (!Libraries.empty())
        Libraries.pop_back();
    deleteWorkFolder();
}

void TLibraryPackage::deleteWorkFolder()
{
    if (!FolderExists(WorkFolder))
        return;
    Log(QString(), 0);
    Log(QStringLiteral("Deleting temp files:"), 0);
    Log(WorkFolder, 1);
    DeleteFolder(WorkFolder, FOF_SILENT | FOF_NOCONFIRMATION);
}

void TLibraryPackage::Clear()
{
    // The folder is deleted while WorkFolder still names it; clearing the field first would leave
    // the folder on disk.
    deleteWorkFolder();
    Modified = false;
    Name.clear();
    Author.clear();
    Email.clear();
    WebPage.clear();
    Description.clear();
    FileName.clear();
    WorkFolder.clear();
    Version = 0;
    Compiler.Clear();
    while (!Libraries.empty())
        Libraries.pop_back();
    // -1 is the same "no library selected" value the member starts with.
    CurrentLibrary = -1;
    DefinitionFiles.clear();
    ExampleFiles.clear();
    HelpFiles.clear();
    PackageNode = nullptr;
    LibrariesNode = nullptr;
    HelpNode = nullptr;
    ExamplesNode = nullptr;
}

void TLibraryPackage::Assign(TLibraryPackage* Source)
{
    // With Source == this, the loop below would append copies to the very vector it walks, so
    // self-assignment is ignored along with null.
    if (!Source || Source == this)
        return;
    Name = Source->Name;
    Author = Source->Author;
    Email = Source->Email;
    WebPage = Source->WebPage;
    Description = Source->Description;
    Modified = Source->Modified;
    FileName = Source->FileName;
    Version = Source->Version;
    WorkFolder = Source->WorkFolder;
    Compiler.Assign(&Source->Compiler);
    // Copies are appended after any libraries already held, so assigning into a non-empty package
    // leaves both sets.
    for (const std::unique_ptr<TLibrary>& library : Source->Libraries) {
        auto copy = std::make_unique<TLibrary>();
        copy->Assign(library.get());
        Libraries.push_back(std::move(copy));
    }
    CurrentLibrary = Source->CurrentLibrary;
    DefinitionFiles = Source->DefinitionFiles;
    ExampleFiles = Source->ExampleFiles;
    HelpFiles = Source->HelpFiles;
    OnLog = Source->OnLog;
    OnFindCompiler = Source->OnFindCompiler;
    OnCompilerChanged = Source->OnCompilerChanged;
}

void TLibraryPackage::ReleaseWorkFolder()
{
    WorkFolder.clear();
}

void TLibraryPackage::Log(const QString& Text, int Level) const
{
    if (OnLog)
        OnLog(Text, Level);
}

TLibrary* TLibraryPackage::AddLibrary(const QString& Name)
{
    if (FindLibrary(Name))
        return nullptr;
    auto library = std::make_unique<TLibrary>();
    library->Name = Name;
    Libraries.push_back(std::move(library));
    return Libraries.back().get();
}

TLibrary* TLibraryPackage::FindLibrary(const QString& Name) const
{
    for (const std::unique_ptr<TLibrary>& library : Libraries) {
        if (library->Name.compare(Name, Qt::CaseInsensitive) == 0)
            return library.get();
    }
    return nullptr;
}

QString TLibraryPackage::GetCompilerName() const
{
    return Compiler.GetProductName();
}

void TLibraryPackage::applyModifiedRule(const QString& OldValue, const QString& NewValue)
{
    // Once set, Modified stays set until SetModified or Clear. Only a change beyond letter case
    // sets it: "Foo" to "FOO" leaves it false, and "Foo" to "Bar" sets it.
    if (!Modified)
        Modified = OldValue.compare(NewValue, Qt::CaseInsensitive) != 0;
}

QString TLibraryPackage::WorkFolderComponent(const QString& Name)
{
    QString component;
    component.reserve(Name.size());
    for (QChar c : Name) {
        // Control characters 0 to 31, DEL and every character in InvalidFileNameChars become '_';
        // a tab in the name, for example, becomes '_'.
        const bool refused = c.unicode() < 32 || c.unicode() == 127 || InvalidFileNameChars.contains(c);
        component += refused ? QLatin1Char('_') : c;
    }
    // Alone, these would name the root folder itself or its parent instead of a new folder.
    if (component == QLatin1String(".") || component == QLatin1String(".."))
        component = QStringLiteral("_");
    // Cut on a character boundary, never inside a surrogate pair.
    while (component.toUtf8().size() > kMaxComponentBytes) {
        // One UTF-16 unit goes per pass until the UTF-8 form fits 120 bytes; a 130-letter ASCII
        // name loses its last 10. When the new last unit is a high surrogate, its low half was
        // just removed, so it goes too.
        component.chop(1);
        if (!component.isEmpty() && component.back().isHighSurrogate())
            component.chop(1);
    }
    return component;
}

void TLibraryPackage::SetName(const QString& NewName)
{
    applyModifiedRule(Name, NewName);
    // A package still without a folder gets one even when its name stays empty, so that its
    // files never land relative to the current folder.
    if (NewName != Name || WorkFolder.isEmpty()) {
        QString root = TempRootFolder;
        // Ensures the separator before the component, so that "/tmp/r" and "/tmp/r/" give the same
        // path.
        if (!root.isEmpty() && !root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
        // Only an absolute root beginning with '/' is used; otherwise WorkFolder is left as it
        // was.
        if (root.startsWith(QLatin1Char('/'))) {
            const QString base = root + WorkFolderComponent(NewName)
                + TCompilerInfo::LanguageFolderSuffix(Compiler.Language)
                + TCompilerInfo::ArchitectureName(Compiler.Architecture) + QLatin1Char('_');
            int n = 0;
            // Picks the first number not yet taken: when base + "0" and base + "1" exist, the new
            // folder ends in "2/".
            while (FolderExists(base + QString::number(n)))
                ++n;
            const QString newFolder = base + QString::number(n) + QLatin1Char('/');
            if (FolderExists(WorkFolder)) {
                const int result = MoveFolder(WorkFolder, newFolder, FOF_NOCONFIRMATION | FOF_NOCONFIRMMKDIR);
                // A result of 0 means the move succeeded; on any other result the files stay in
                // the old folder, which WorkFolder keeps naming.
                if (result == 0) {
                    WorkFolder = newFolder;
                } else {
                    Log(QStringLiteral("Warning: the working folder could not be moved to '%1' (error %2); "
                                       "the package files stay in '%3'.")
                            .arg(newFolder)
                            .arg(result)
                            .arg(WorkFolder),
                        0);
                }
            } else {
                WorkFolder = newFolder;
            }
        }
    }
    // The name changes even when the folder could not be moved or made.
    Name = NewName;
    if (WorkFolder.isEmpty())
        return;
    // The subfolders are ensured on every call, including when the name is unchanged.
    for (const char* sub : kSubFolders) {
        const QString folder = WorkFolder + QLatin1String(sub);
        if (!FolderExists(folder))
            ForceFolder(folder);
    }
}

void TLibraryPackage::SetAuthor(const QString& Value)
{
    applyModifiedRule(Author, Value);
    Author = Value;
}

void TLibraryPackage::SetEmail(const QString& Value)
{
    applyModifiedRule(Email, Value);
    Email = Value;
}

void TLibraryPackage::SetWebPage(const QString& Value)
{
    applyModifiedRule(WebPage, Value);
    WebPage = Value;
}

void TLibraryPackage::SetDescription(const QString& Value)
{
    applyModifiedRule(Description, Value);
    Description = Value;
}

void TLibraryPackage::SetFileName(const QString& Value)
{
    applyModifiedRule(FileName, Value);
    FileName = Value;
}

void TLibraryPackage::SetModified(bool Value)
{
    Modified = Value;
}

void TLibraryPackage::SetCompiler(const QString& ProductName)
{
    // Compared before the compiler is replaced, so the old product name is still what
    // GetCompilerName returns.
    applyModifiedRule(GetCompilerName(), ProductName);
    if (OnFindCompiler) {
        TCompilerInfo* info = nullptr;
        // The owner's info is used only when it answers true with a non-null pointer;
        // SetCompilerInfo copies it.
        if (OnFindCompiler(this, ProductName, info) && info) {
            SetCompilerInfo(info);
            return;
        }
    }
    QString folder;
    // When no install folder is found, InstallFolder stays empty, and the loader then logs the
    // missing registry entry warning.
    FindCompilerInstallFolder(ProductName, folder);
    TCompilerInfo found;
    found.SetProductName(ProductName);
    if (!folder.isEmpty())
        found.InstallFolder = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    // found is a local object, so it must be copied here: its address differs from &Compiler, so
    // SetCompilerInfo assigns it.
    SetCompilerInfo(&found);
}

void TLibraryPackage::SetCompilerInfo(TCompilerInfo* Info)
{
    // Taken before Compiler.Assign overwrites them, because the pruning below compares against the
    // old compiler.
    const TCompilerLanguage oldLanguage = Compiler.Language;
    const TCompilerArchitecture oldArchitecture = Compiler.Architecture;
    const QString oldLibraryExt = Compiler.LibraryExt;

    // A null Info counts as a change of both language and architecture.
    const bool languageChanged = !Info || Info->Language != oldLanguage;
    const bool architectureChanged = !Info || Info->Architecture != oldArchitecture;
    // Coming from LanguageNone or ArchitectureNone, nothing is removed, because no file could have
    // been made for that compiler.
    const bool dropSources = languageChanged && oldLanguage != LanguageNone;
    const bool dropCompiled = architectureChanged && oldArchitecture != ArchitectureNone;

    for (const std::unique_ptr<TLibrary>& library : Libraries) {
        // Walks backwards so that removeAt shifts only entries already visited.
        for (qsizetype i = library->Files.size() - 1; i >= 0; --i) {
            // A file counts as compiled when its extension equals the old LibraryExt, letter case
            // ignored; every other file counts as a source.
            const bool compiled
                = PackagePathExtension(library->Files.at(i)).compare(oldLibraryExt, Qt::CaseInsensitive) == 0;
            if ((dropSources && !compiled) || (dropCompiled && compiled))
                library->Files.removeAt(i);
        }
        // Devices go together with the compiled files, since their entries may carry the old
        // compiler's flags.
        if (dropCompiled)
            library->Devices.clear();
    }

    // Passing &Compiler changes nothing and removes nothing, but the callback below still fires.
    if (Info != &Compiler)
        Compiler.Assign(Info);
    // Called after the copy, so the handler sees the new compiler.
    if (OnCompilerChanged)
        OnCompilerChanged(this, languageChanged, architectureChanged);
}

QString TLibraryPackage::FullPath(const QString& RelativePath) const
{
    // With no working folder there is nothing to resolve against; the result is the same empty
    // string that a path leaving the folder gives.
    if (WorkFolder.isEmpty())
        return QString();
    return ResolvePackagePath(WorkFolder, RelativePath);
}
