/*
 * Finds a compiled library's public names by running a NameWalk over its bytes, using the layout
 * its format calls for, after clearing the tables the walk fills. ScanFile and ScanData both reset
 * the query and the error first; ScanFile also reads the file into the buffer kept between scans.
 * If the walk throws ConstValuesMisjudged, ScanAs removes what the first walk matched and listed,
 * clears the tables, and walks once more, this time counting constant values before the main pass.
 * A failure stores its message and returns 1.
 */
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
    // Grows only when fewer than count free places remain, to at least double the capacity:
    // capacity 8, size 7 and count 4 give max(16, 11) = 16.
    if (m_capacity - m_size < count) {
        const size_t capacity = std::max(m_capacity * 2, m_size + count);
        // The new places are left uninitialised; only the m_size filled ones are copied, and the
        // caller fills the rest before calling Commit.
        auto places = std::make_unique_for_overwrite<RecordPlace[]>(capacity);
        // RecordPlace holds just two integers, so a byte copy moves it; the check skips the copy
        // while the old array may still be null.
        if (m_size)
            std::memcpy(places.get(), m_places.get(), m_size * sizeof(RecordPlace));
        m_places = std::move(places);
        m_capacity = capacity;
    }
    // The pointer stays valid only until a later Room call grows the array.
    return m_places.get() + m_size;
}

int PublicNameScan::Fail(const QString& message)
{
    m_errorString = message;
    return 1;
}

int PublicNameScan::ScanFile(Format format, const QString& path, NameQuery& query, QStringList* listed)
{
    // The query is reset before the read, so a file that cannot be read leaves no matches from an
    // earlier scan.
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
    // Counts the caller's names before the walk, so a retry removes only the names this walk
    // added.
    const qsizetype listedBefore = listed ? listed->size() : 0;
    try {
        return NameScan::NameWalk<Layout>(*this, data, query, listed, false).Run();
    } catch (const NameScan::ConstValuesMisjudged&) {
        // Only where the file's sections do not end where its header says: walk again, counting the
        // constant values before the main pass as the reader does.
        TakeBack(query, listed, listedBefore);
        ClearTables();
        return NameScan::NameWalk<Layout>(*this, data, query, listed, true).Run();
    }
}

std::unique_ptr<TLibraryReaderBase> PublicNameScan::FullReader(Format format, SymbolStore* owner)
{
    if (format == Format::Enhanced)
        return std::make_unique<TEnhancedQCLReader>(owner);
    return std::make_unique<TQclReader>(owner);
}

void PublicNameScan::DefinitionIndex::clear()
{
    m_read.clear();
    m_next.clear();
    m_chains.clear();
}

int32_t PublicNameScan::DefinitionIndex::Next(int32_t id, int32_t after)
{
    // Chains entries lazily: each entry added since the last call gets a slot and is linked after
    // the last entry of its id. For ids read as 5, 7, 5, the chains are 5:(0,2) and 7:(1,1), and
    // m_next is [2,-1,-1], so Next(5,-1)=0, Next(5,0)=2 and Next(5,2)=-1.
    for (auto entry = int32_t(m_next.size()); size_t(entry) < m_read.size(); ++entry) {
        m_next.push_back(-1);
        // A new id starts a chain whose first and last entry are both this entry.
        const auto [chain, added] = m_chains.try_emplace(m_read[size_t(entry)].first, { entry, entry });
        if (!added) {
            m_next[size_t(chain->second)] = entry;
            chain->second = entry;
        }
    }
    // Once an entry is given, id is not consulted.
    if (after >= 0)
        return m_next[size_t(after)];
    const auto* chain = m_chains.find(id);
    return chain ? chain->first : -1;
}

void PublicNameScan::TakeBack(NameQuery& query, QStringList* listed, qsizetype listedBefore)
{
    query.Reset();
    if (listed)
        listed->erase(listed->begin() + listedBefore, listed->end());
}

void PublicNameScan::ClearTables()
{
    m_records.clear();
    m_aggregateDefinitions.clear();
    m_typedefDefinitions.clear();
    m_consumed.clear();
    m_typedefs.clear();
    m_aggregates.clear();
    m_functionTypeIds.clear();
    m_functionEntries.clear();
    m_nodes.clear();
    m_memberLinks.clear();
    m_aggregateConstants.clear();
}

int PublicNameScan::Scan(Format format, const QByteArray& data, NameQuery& query, QStringList* listed)
{
    // Oversized data is refused before any table is touched.
    if (data.size() > MaxLibraryFileSize)
        return Fail(QString::fromLatin1(LoadFault::TooLarge));
    ClearTables();
    if (format == Format::Enhanced)
        return ScanAs<NameScan::EnhancedLayout>(data, query, listed);
    return ScanAs<NameScan::ClassicLayout>(data, query, listed);
}
