#pragma once

#include <QList>
#include <QString>
#include <memory>

class QTemporaryDir;
class QWidget;
class TLibraryPackage;

// All libraries of a package keep their files in one Uses folder, so a library run of the wizard
// can replace a file that another library, or the edited library as it was, still lists. Before a
// file is copied in, the package's file of that name is set aside, once per run; discarding the run
// puts every such file back and takes away the files the run brought.
class LibraryRunFiles
{
public:
    LibraryRunFiles();
    ~LibraryRunFiles();
    LibraryRunFiles(const LibraryRunFiles&) = delete;
    LibraryRunFiles& operator=(const LibraryRunFiles&) = delete;

    // Sets aside the file of the package that adding FileName to a library may replace. False, after
    // an error box with the cause, when it could not be: the file must not be added then.
    bool keep(const TLibraryPackage* Package, const QString& FileName, QWidget* Parent);
    // The end of a discarded run: each failure is told in an error box, and the other files are still
    // restored; a former content that could not go back stays where the box says.
    void restore(QWidget* Parent);
    // The end of a saved run: the files it brought stay.
    void forget();

private:
    struct Entry
    {
        QString target;
        QString kept; // empty: the run found no file there
    };
    QList<Entry> m_entries;
    std::unique_ptr<QTemporaryDir> m_folder;
};
