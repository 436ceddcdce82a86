#include "readers/libraries/PublicNameScan.h"

#include "readers/libraries/EnhancedQCLReader.h"
#include "readers/libraries/LibraryFileData.h"
#include "readers/libraries/NameWalk.h"
#include "readers/libraries/QclReader.h"

#include <algorithm>
#include <cstring>
#include <memory>

PublicNameScan::RecordPlace* PublicNameScan::RecordTable::Room(size_t count)
{
    if (m_capacity - m_size < count) {
        const size_t capacity = std::max(m_capacity * 2, m_size + count);
        auto places = std::make_unique_for_overwrite<RecordPlace[]>(capacity);
        if (m_size)
            std::memcpy(places.get(), m_places.get(), m_size * sizeof(RecordPlace));
        m_places = std::move(places);
        m_capacity = capacity;
    }
    return m_places.get() + m_size;
}

int PublicNameScan::Fail(const QString& message)
{
    m_errorString = message;
    return 1;
}

int PublicNameScan::ScanFile(Format format, const QString& path, NameQuery& query, QStringList* listed)
{
    query.Reset();
    m_errorString.clear();
    QString error;
    if (!ReadLibraryFileData(path, m_buffer, error))
        return Fail(error);
    return Scan(format, m_buffer, query, listed);
}

int PublicNameScan::ScanData(Format format, const QByteArray& data, NameQuery& query, QStringList* listed)
{
    query.Reset();
    m_errorString.clear();
    return Scan(format, data, query, listed);
}

template <typename Layout> int PublicNameScan::ScanAs(const QByteArray& data, NameQuery& query, QStringList* listed)
{
    return NameScan::NameWalk<Layout>(*this, data, query, listed).Run();
}

std::unique_ptr<TLibraryReaderBase> PublicNameScan::FullReader(Format format, SymbolStore* owner)
{
    if (format == Format::Enhanced)
        return std::make_unique<TEnhancedQCLReader>(owner);
    return std::make_unique<TQclReader>(owner);
}

int PublicNameScan::Scan(Format format, const QByteArray& data, NameQuery& query, QStringList* listed)
{
    if (data.size() > MaxLibraryFileSize)
        return Fail(QString::fromLatin1(LoadFault::TooLarge));
    m_records.clear();
    m_aggregateDefinitions.clear();
    m_typedefDefinitions.clear();
    // Cleared only when used: clearing a hash table costs its bucket count even when it is empty.
    if (!m_consumed.empty())
        m_consumed.clear();
    if (!m_typedefs.empty())
        m_typedefs.clear();
    if (!m_aggregates.empty())
        m_aggregates.clear();
    if (!m_functionTypeIds.empty())
        m_functionTypeIds.clear();
    if (!m_functionEntries.empty())
        m_functionEntries.clear();
    m_nodes.clear();
    m_memberLinks.clear();
    m_aggregateConstants.clear();
    if (format == Format::Enhanced)
        return ScanAs<NameScan::EnhancedLayout>(data, query, listed);
    return ScanAs<NameScan::ClassicLayout>(data, query, listed);
}
