#pragma once

#include "model/FileHelpers.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class ProcessLock;

// The "Packages" folder of one compiler installation while the packer changes it. One run at a
// time holds it. A package's new files are staged in a hidden folder beside the installed ones (on
// the same file system) and put in place by renames, and the list is replaced whole, so that a
// package is at every moment either its old install or its new one, complete. A journal written
// before the first change that shows lets the next run finish what a killed run began, and
// whatever a run staged is deleted by that run or by the next one.
class PackagesFolder
{
public:
    explicit PackagesFolder(const QString& InstallFolder);
    ~PackagesFolder();
    PackagesFolder(const PackagesFolder&) = delete;
    PackagesFolder& operator=(const PackagesFolder&) = delete;

    // Read: the list and the listed folders are only read (a backup). Change: packages are
    // uninstalled; a missing Packages folder stays missing, as there is nothing to change then.
    // Create: packages are installed, into a Packages folder made where it is missing.
    enum class Access { Read, Change, Create };
    // Takes the lock and finishes or undoes what a killed run left; to change, it also makes an
    // empty staging area. To read, a folder that cannot take the lock (a read-only file system,
    // a folder only others may write) is read without it.
    bool open(Access Mode);
    // Deletes the staging area and gives the lock up.
    void close();
    const QString& errorString() const { return m_error; }

    const QString& listFile() const { return m_listFile; }
    // With a trailing "/".
    const QString& folder() const { return m_folder; }
    // The list as open() read it (it refuses a list it cannot read), kept as changes rewrite it.
    const QStringList& names() const { return m_names; }

    // Where packages are unpacked and other scratch files go; deleted with the staging area.
    QString workFolder() const;
    // The folder to fill with a new package's files; missing until the caller makes it.
    QString stagedFolder() const;

    // Puts the staged folder in place as Name's folder and lists Name in place of Replaced (the
    // listed spelling of the same name; empty for a package not installed yet). Refused, with
    // nothing changed, where something of Name's name that is not Replaced's folder is there.
    bool install(const QString& Name, const QString& Replaced);
    // Takes Name (spelled as listed) off the list, then deletes its folder.
    bool uninstall(const QString& Name);

    // Each step of a change as it is done (test seam: the packer's tests stop it there).
    std::function<void(const char* Step)> OnStep;
    // Tells the user about an interrupted change that was finished or undone.
    std::function<void(const QString& Text)> OnLog;
    // Swapping an installed folder for its new copy in one rename; off, it takes two.
    bool UseExchange = true;

    // A name that can be an installed package's folder here: a plain file name that is not one of
    // the packer's own.
    static bool IsPackageFolderName(const QString& Name);
    // A name the Packages folder uses itself (the list, the staging area, the lock), any letter case.
    static bool IsReservedName(const QString& Name);

private:
    struct Journal;

    bool change(const Journal& journal);
    void run(const Journal& journal);
    void runInstall(const Journal& journal);
    void runUninstall(const Journal& journal);
    void recover();
    void finish();
    void clearTrash();
    QString describe(const QString& path) const;
    void writeJournal(const Journal& journal);
    void writeList(const QStringList& names);
    QString makeTrash();
    QString park(const QString& path);
    int setAside(const QString& path, QString& Aside);
    QString moveAway(const QString& path, const char* stepName);
    QString removeOrSetAside(const QString& path);
    void step(const char* name) const;

    QString m_folder;
    QString m_listFile;
    QString m_staging;
    QString m_error;
    QStringList m_names;
    std::unique_ptr<ProcessLock> m_lock;
    int m_parked = 0;
    // The package each folder this run moved into the trash was.
    QHash<QString, QString> m_parkedNames;
    // A change that could be neither made nor taken back keeps its journal for the next run.
    bool m_unfinished = false;
};

// The Packages folders of compiler installations, which only the packer's installs, uninstalls and
// restores change. Each is known by device and inode, so that a path reaching one by any name is
// found: a link, "..", another letter case, a second mount of a folder above it.
class GuardedPackagesFolders
{
public:
    // Those of the compilers registered now.
    static GuardedPackagesFolders registered();
    void add(const QString& InstallFolder, const QString& Product);

    struct Holder
    {
        QString folder;
        QString product;
    };
    // The Packages folder that Location (as RealLocation gives it) is or lies in, with its
    // compiler's product name. A path through an install folder that would make its Packages
    // folder counts as well.
    std::optional<Holder> holding(const QString& Location) const;

private:
    struct Guarded
    {
        Holder holder;
        FileIdentity install;
        // The Packages folder and any folder of the install folder named so in another letter
        // case, which the list's lookup may take.
        QList<FileIdentity> folders;
    };
    QList<Guarded> m_guarded;
};
