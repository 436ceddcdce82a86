/*
 * Shared load path of the file models. LoadFromFile reads the bytes and passes them to
 * LoadFromData, which stores them and lets the format's Parse read records from the stored data.
 * Failures of any kind return 1 with errorString set.
 */
#include "readers/libraries/LibraryFile.h"

#include "readers/libraries/ByteCursor.h"
#include "readers/libraries/LibraryFileData.h"

#include <new>

void LibraryFile::Clear()
{
    ConstValues.clear();
    StringTable.clear();
    m_data.clear();
}

int LibraryFile::Fail(const QString& message)
{
    m_errorString = message;
    return 1;
}

int LibraryFile::LoadFromFile(const QString& fileName, uint8_t mode)
{
    m_errorString.clear();
    QByteArray data;
    QString error;
    try {
        if (!ReadLibraryFileData(fileName, data, error))
            return Fail(error);
    } catch (const std::bad_alloc&) {
        return Fail(QStringLiteral("out of memory reading %1").arg(fileName));
    }
    return LoadFromData(data, mode, fileName);
}

int LibraryFile::LoadFromData(const QByteArray& data, uint8_t mode, const QString& fileName)
{
    m_errorString.clear();
    if (data.size() > MaxLibraryFileSize)
        return Fail(QString::fromLatin1(LoadFault::TooLarge));
    try {
        // The data is stored first and Parse reads the stored entry, so the texts recorded as
        // views stay valid until Clear.
        m_data.push_back(data);
        return Parse(m_data.back(), mode, fileName);
    } catch (const std::bad_alloc&) {
        return Fail(QStringLiteral("out of memory"));
    }
}

void LibraryFile::ReadConstValues(ByteCursor& in, uint64_t end)
{
    while (in.pos() < end) {
        ConstValueRecord& r = ConstValues.emplace_back();
        // Each record is a kind byte, the data bytes and a reserved byte; one cut short by the end
        // of the data is zero-filled by the cursor.
        r.Kind = in.u8();
        in.read(r.Data.data(), r.Data.size());
        r.Reserved = in.u8();
    }
}
