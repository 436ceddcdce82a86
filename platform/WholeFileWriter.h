#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// Writes a file whole or not at all. The bytes go to a temporary file beside it; commit() checks that
// every one of them reached that file (the last buffered block included, which QSaveFile::commit does
// not check), forces them to the disk, and only then renames the temporary over the file. On any
// failure the old file stays as it was, the temporary is removed, and errorString() names the file
// and the cause. Only a regular file (or a link to one) or nothing may be at the name: the rename
// would put a file in the place of a device, a pipe or a folder.
class WholeFileWriter
{
public:
    explicit WholeFileWriter(const QString& fileName);

    bool open();
    // The device to write to between open() and commit().
    QIODevice& device() { return m_file; }
    bool write(const QByteArray& bytes);
    bool commit();
    // Drops what was written; the old file stays. The destructor does the same without a commit.
    void cancel();

    // "Cannot create <file>: <cause>" or "Cannot write <file>: <cause>".
    const QString& errorString() const { return m_error; }
    // The cause alone ("No space left on device").
    const QString& cause() const { return m_cause; }

private:
    bool fail(const char* what, int error);
    bool fail(const char* what, const QString& cause);
    bool checkTarget(const char* what);

    QString m_fileName;
    QSaveFile m_file;
    QString m_error;
    QString m_cause;
};

// The whole of bytes as fileName, or false with error set as WholeFileWriter::errorString().
bool WriteWholeFile(const QString& fileName, const QByteArray& bytes, QString& error);
