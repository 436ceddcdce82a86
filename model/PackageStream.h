#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

class QFile;
class QIODevice;

// What went wrong while reading or writing a package file; caught where the load or save
// turns it into a result code.
class PackageFileError : public std::exception
{
public:
    explicit PackageFileError(const QString& message)
        : m_message(message)
        , m_what(message.toUtf8())
    { }
    // A load that failed on writing an unpacked file or folder (a full disk, no permission), not
    // on the package file itself, which may be whole.
    static PackageFileError unpacking(const QString& message)
    {
        PackageFileError error(message);
        error.m_unpacking = true;
        return error;
    }
    const QString& message() const { return m_message; }
    bool isUnpacking() const { return m_unpacking; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
    bool m_unpacking = false;
};

// Reads the primitive items of a package file. Every length and size is checked against the
// bytes that remain before anything is read or allocated, and embedded files are copied in
// chunks, so a short or hostile file costs no more memory than a well-formed one.
class PackageInput
{
public:
    explicit PackageInput(QIODevice& device);

    qint64 remaining() const { return m_end - m_position; }

    quint8 readByte();
    qint32 readInt32();
    qint64 readInt64();
    // An Int32 count of entries; one below zero means none.
    qint32 readCount();
    QString readString();
    void rewind();

    // The Int64 size of an embedded file, checked against what remains; 0 for a size below zero.
    qint64 readStoredFileSize();
    // The next size bytes, copied into target in chunks.
    void copyBytes(QFile& target, qint64 size);

private:
    void readExactly(char* data, qint64 size, const char* what);

    QIODevice& m_device;
    qint64 m_start = 0;
    qint64 m_position = 0;
    qint64 m_end = 0;
    QByteArray m_buffer;
};

// Writes the primitive items of a package file; a failed write throws.
class PackageOutput
{
public:
    explicit PackageOutput(QIODevice& device);

    qint64 bytesWritten() const { return m_written; }

    void writeBytes(const char* data, qint64 size);
    void writeInt32(qint32 value);
    void writeInt64(qint64 value);
    // Returns false when the text held characters the code page cannot store; they are
    // written as "?".
    bool writeString(const QString& text);

    // The file's size as Int64, then its content, copied in chunks.
    void writeStoredFile(const QString& path);

private:
    QIODevice& m_device;
    qint64 m_written = 0;
    QByteArray m_buffer;
};
