#pragma once

#include "model/PackagePathResolver.h"

#include <QString>
#include <optional>

class PackageOutput;
class TLibraryPackage;

// Writes a package and the files of its working folder as a version 3 package file;
// TLibraryPackage::SaveToFile is its one user. The previous file is replaced only once the new
// one is complete.
class PackageFileWriter
{
public:
    explicit PackageFileWriter(TLibraryPackage& package);

    // 0 written, 1 failed.
    int save(const QString& fileName);
    const QString& errorString() const { return m_error; }

private:
    void write(const QString& fileName);
    // Writes text; a text the code page cannot hold is written with "?" and a warning naming field.
    void writeText(PackageOutput& out, const QString& text, const QString& field);
    template <typename List> void writeFiles(PackageOutput& out, const List& files, const QString& field);
    QString resolve(const QString& relativePath);

    TLibraryPackage& m_package;
    QString m_error;
    // Set for the working folder of the save under way.
    std::optional<PackagePathResolver> m_paths;
};
