#pragma once

#include "model/CompilerInfo.h"
#include "model/Library.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TLibraryPackage;

// One log line; Level is the indent level 0 to 3.
using TLogProc = std::function<void(const QString& Text, int Level)>;
// The package's compiler was replaced.
using TCompilerChangedEvent
    = std::function<void(TLibraryPackage* Sender, bool LanguageChanged, bool ArchitectureChanged)>;
// Asks the owner for the installed compiler of a product name: True with Info set when it has one.
// The package copies Info and never keeps or frees it.
using TFindCompilerEvent
    = std::function<bool(TLibraryPackage* Sender, const QString& ProductName, TCompilerInfo*& Info)>;

// The package being edited: descriptive texts, target compiler, libraries, file lists and a
// working folder of its own under TempRootFolder holding copies of all its files.
class TLibraryPackage
{
public:
    TLibraryPackage() = default;
    // Frees the libraries, then deletes the working folder with the same log lines as Clear.
    ~TLibraryPackage();
    TLibraryPackage(const TLibraryPackage&) = delete;
    TLibraryPackage& operator=(const TLibraryPackage&) = delete;

    // Deletes the working folder, then empties everything but the callbacks.
    void Clear();
    // Copies the content; the libraries are appended as copies. Both packages then name one
    // working folder: the giving package hands it over with ReleaseWorkFolder().
    void Assign(TLibraryPackage* Source);
    // Forgets the working folder without deleting it, so another package that names it keeps it.
    void ReleaseWorkFolder();

    void Log(const QString& Text, int Level) const;

    // Null when a library of that name (letter case ignored) exists.
    TLibrary* AddLibrary(const QString& Name);
    TLibrary* FindLibrary(const QString& Name) const;

    QString GetCompilerName() const;

    // Renames the package, creating or moving its working folder.
    void SetName(const QString& NewName);
    void SetAuthor(const QString& Value);
    void SetEmail(const QString& Value);
    void SetWebPage(const QString& Value);
    void SetDescription(const QString& Value);
    void SetFileName(const QString& Value);
    // Selects the target compiler by product name, from the owner's installed compilers when it
    // has one, else from the registry.
    void SetCompiler(const QString& ProductName);
    // Replaces the compiler (null: none), pruning the library files and devices that no longer fit.
    void SetCompilerInfo(TCompilerInfo* Info);
    void SetModified(bool Value);

    // The file-system path of a package-relative path under the working folder, letter case
    // matched to what exists there; empty when the path would leave it or there is no working
    // folder. Every package file is reached through it.
    QString FullPath(const QString& RelativePath) const;

    // Reading and writing the package file; defined in PackageFileReader.cpp and PackageFileWriter.cpp.
    int LoadFromFile(const QString& FileName);
    int SaveToFile(const QString& FileName);

    // The working-folder name component made of a package name: characters a file name may not
    // hold become "_", "." and ".." become "_", and the length is bounded.
    static QString WorkFolderComponent(const QString& Name);

    std::vector<std::unique_ptr<TLibrary>> Libraries;
    TLogProc OnLog;
    // With a trailing "/"; empty until the package is named.
    QString WorkFolder;
    QString Email;
    QString Author;
    QString WebPage;
    QString Description;
    bool Modified = false;
    QString FileName;
    QString Name;
    qint32 Version = 0;
    TCompilerInfo Compiler;
    TCompilerChangedEvent OnCompilerChanged;
    TFindCompilerEvent OnFindCompiler;
    // The date and time that end the log of a load or save; unset, the system clock in the
    // system's formats. Tests set a fixed text.
    std::function<QString()> NowText;
    qint32 CurrentLibrary = -1;
    QStringList DefinitionFiles;
    // Package-relative paths beginning ".\Examples\".
    QStringList ExampleFiles;
    // Package-relative paths beginning ".\Help\".
    QStringList HelpFiles;

    TreeNodeHandle PackageNode = nullptr;
    TreeNodeHandle LibrariesNode = nullptr;
    TreeNodeHandle HelpNode = nullptr;
    TreeNodeHandle ExamplesNode = nullptr;

private:
    void applyModifiedRule(const QString& OldValue, const QString& NewValue);
    void deleteWorkFolder();
};
