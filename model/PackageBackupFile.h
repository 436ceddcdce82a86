#pragma once

#include <QList>
#include <QString>

class QIODevice;

// Reads the table of a package backup (.pckgb) without loading the package files: each entry
// knows where its package file lies, and copyPackage() streams it out in bounded chunks.
class PackageBackupReader
{
public:
    struct Entry
    {
        QString name;
        qint64 offset = 0;
        qint64 size = 0;
    };

    // Reads the header and the table from device, which must stay open while entries are copied.
    // False with errorString() set when the file is not a whole backup of a known version.
    bool read(QIODevice& device);

    const QString& compiler() const { return m_compiler; }
    const QList<Entry>& entries() const { return m_entries; }
    QString errorString() const { return m_error; }

    // Copies the package file of entry index to out; false with errorString() set on failure.
    bool copyPackage(qsizetype index, QIODevice& out);

private:
    bool fail(const QString& message);
    bool readExact(char* data, qint64 size);
    bool readUInt32(quint32& value);
    bool readUInt64(quint64& value);
    bool readText(QString& text, const char* what);
    qint64 remaining() const;

    QIODevice* m_device = nullptr;
    QString m_compiler;
    QList<Entry> m_entries;
    QString m_error;
};

// Writes a package backup: the header, then one package file after another, each streamed
// from its file.
class PackageBackupWriter
{
public:
    explicit PackageBackupWriter(QIODevice& device);

    bool writeHeader(const QString& compiler, quint32 count);
    bool writePackage(const QString& name, const QString& packageFile);
    QString errorString() const { return m_error; }

private:
    bool fail(const QString& message);
    bool writeBytes(const char* data, qint64 size);
    bool writeBytes(const QByteArray& bytes);
    bool writeText(const QString& text);

    QIODevice& m_device;
    QString m_error;
};
