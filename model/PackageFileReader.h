#pragma once

#include "model/PackagePathResolver.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <optional>

class PackageInput;
class TLibrary;
class TLibraryPackage;

// Reads a package file of any version into a fresh package and unpacks its embedded files into
// the package's working folder. TLibraryPackage::LoadFromFile uses it, and the program's Open
// command, which shows errorString() to the user.
class PackageFileReader
{
public:
    explicit PackageFileReader(TLibraryPackage& package);

    // 0 read, 1 no such file, 2 not a ".qpkg" file, 3 read error.
    int load(const QString& fileName);
    // The name the log gives the file it loads from: its own file name where empty. A reader of a
    // working copy names the file the user knows.
    void setShownName(const QString& name) { m_shownName = name; }
    const QString& errorString() const { return m_error; }
    // The load failed on writing what it unpacked, not on reading the package file.
    bool failedUnpacking() const { return m_unpacking; }

private:
    void read(const QString& fileName);
    void readDefinitions(PackageInput& in);
    void readLibrary(PackageInput& in);
    template <typename List>
    void readSection(PackageInput& in, const char* folder, const char* groupPrefix, List& list);
    // A stored path in the form of the current version.
    QString readPath(PackageInput& in, const char* groupPrefix);
    QString resolve(const QString& relativePath);
    void extract(PackageInput& in, const QString& target);
    // Appends text unless the list holds it in any letter case.
    template <typename List> void addOnce(List& list, const QString& text);

    TLibraryPackage& m_package;
    qint32 m_version = 0;
    QString m_error;
    QString m_shownName;
    bool m_unpacking = false;
    // Set once the package has its working folder.
    std::optional<PackagePathResolver> m_paths;
    // Case-folded keys of what the lists already hold, so that a file with very many entries
    // costs linear time rather than a scan of the list per entry.
    QHash<QString, TLibrary*> m_libraries;
    QHash<const void*, QSet<QString>> m_seen;
};
