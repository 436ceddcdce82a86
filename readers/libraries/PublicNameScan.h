#pragma once

#include "readers/libraries/FlatIdMap.h"
#include "readers/libraries/NameQuery.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class SymbolStore;
class TLibraryReaderBase;
namespace NameScan {
template <typename Layout> class NameWalk;
}

// Lists the public variable names of a compiled library (.qcl or .eqcl) as the format's full reader does
// (TQclReader, TEnhancedQCLReader: their LoadFromFile with clear variable addresses off and a fresh symbol
// owner), without building symbols: one walk over the records in the order and with the rules of the
// reader's main pass, keeping only what decides which records are read and whether the reader gives up.
// The result and the reason for a failure are the reader's; so are the names, in order, including those a
// damaged file lists before its fault.
//
// Once every searched name is found, names are no longer compared; the walk itself goes on to the end of
// the file, since whether the reader would give up on it can be decided by any record.
//
// The file's bytes, the record positions and the walk's tables are kept from one file to the next, so a
// scan over many files allocates them once.
class PublicNameScan
{
public:
    enum class Format { Classic, Enhanced };

    // 0 when the reader would read the file, 1 when it would not (errorString() says why). The declared
    // names are matched against the query; with listed, each listed name is also appended to it.
    int ScanFile(Format format, const QString& path, NameQuery& query, QStringList* listed = nullptr);
    // The same over a file's bytes already in memory (the reader's LoadFromData).
    int ScanData(Format format, const QByteArray& data, NameQuery& query, QStringList* listed = nullptr);

    const QString& errorString() const { return m_errorString; }

    // The full reader of the format, its symbols owned by owner.
    static std::unique_ptr<TLibraryReaderBase> FullReader(Format format, SymbolStore* owner);

private:
    template <typename Layout> friend class NameScan::NameWalk;

    // Where a symbol record starts, and its name's length.
    struct RecordPlace
    {
        uint32_t offset;
        uint32_t name;
    };
    // The places of the records read so far; grown a batch at a time and filled in place, kept between files.
    class RecordTable
    {
    public:
        size_t size() const { return m_size; }
        const RecordPlace* data() const { return m_places.get(); }
        const RecordPlace& operator[](size_t i) const { return m_places[i]; }
        void clear() { m_size = 0; }
        // Room for count more places after the last; Commit tells how many were filled.
        RecordPlace* Room(size_t count);
        void Commit(size_t count) { m_size += count; }

    private:
        std::unique_ptr<RecordPlace[]> m_places;
        size_t m_size = 0;
        size_t m_capacity = 0;
    };

    // What the walk keeps of a type node of the reader's symbol graph: what building initial values reads.
    struct TypeNode
    {
        int32_t low = 0;
        int32_t high = 0;
        int32_t size = 0;
        int32_t alignment = -1;
        // Indexes of nodes and member links; -1 for none.
        int32_t target = -1;
        int32_t firstMember = -1;
        int32_t lastMember = -1;
        uint8_t typeCode = 0;
        bool hasArray = false;
        bool hasMembers = false;
        bool typedefReference = false;
    };
    struct MemberLink
    {
        int32_t node;
        int32_t next;
    };

    int Scan(Format format, const QByteArray& data, NameQuery& query, QStringList* listed);
    template <typename Layout> int ScanAs(const QByteArray& data, NameQuery& query, QStringList* listed);
    int Fail(const QString& message);
    void ClearTables();
    // Takes back what a walk matched and listed after the list held listedBefore names.
    static void TakeBack(NameQuery& query, QStringList* listed, qsizetype listedBefore);

    QByteArray m_buffer;
    RecordTable m_records;
    // Definition records of one kind as they are read, and chained by id when searched: a search needs only
    // those read so far and the next one of its id.
    class DefinitionIndex
    {
    public:
        void Add(int32_t id, int64_t position) { m_read.emplace_back(id, position); }
        void clear();
        // The entry of id's next definition in file order after the entry after (-1: its first); -1 for none
        // among those read.
        int32_t Next(int32_t id, int32_t after);
        int64_t Position(int32_t entry) const { return m_read[size_t(entry)].second; }

    private:
        std::vector<std::pair<int32_t, int64_t>> m_read;
        // For each entry chained so far, the next of its id.
        std::vector<int32_t> m_next;
        // The first and last entry of each id.
        FlatIdMap<int32_t, std::pair<int32_t, int32_t>> m_chains;
    };
    DefinitionIndex m_aggregateDefinitions;
    DefinitionIndex m_typedefDefinitions;
    // Records read out of order, which the main pass then passes over.
    FlatIdMap<int64_t, bool> m_consumed;
    // Typedef and aggregate ids read so far, with their nodes.
    FlatIdMap<int32_t, int32_t> m_typedefs;
    FlatIdMap<int32_t, int32_t> m_aggregates;
    FlatIdMap<int32_t, bool> m_functionTypeIds;
    // Entries of the reader's symbol index that are functions (or were given function content).
    FlatIdMap<uint64_t, bool> m_functionEntries;
    std::vector<TypeNode> m_nodes;
    std::vector<MemberLink> m_memberLinks;
    // Public constants whose initial values are built after the main pass: node and first value index.
    std::vector<std::pair<int32_t, int64_t>> m_aggregateConstants;
    QString m_errorString;
};
