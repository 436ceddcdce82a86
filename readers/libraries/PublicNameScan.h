#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class SymbolStore;
class TLibraryReaderBase;

// The names a search looks for among the public variables of compiled libraries, each upper-cased once,
// and which of them the last scanned file declares. Letter case is ignored as the readers' hashed list
// ignores it: a declared name matches when its upper-cased Windows-1252 text equals the upper-cased
// searched name. Declared names of ASCII bytes are compared in place; only others are decoded.
class NameQuery
{
public:
    explicit NameQuery(const QStringList& names = {});

    // How many of the names, in order and each as often as it was given, the last file declares.
    int FoundCount() const;
    bool AllFound() const { return m_unfound == 0; }

    // False where the declared name (its length bytes, the first of them readable even when length is 0: the
    // text's end) can match no name: by its first byte and length, before anything else is looked at. An
    // ASCII first byte upper-cases to one ASCII letter, and an upper-cased Windows-1252 text is at most twice
    // as long as its bytes.
    bool MayMatch(const char* declared, uint32_t length) const
    {
        return length >= 32 || ((m_namesThatMayMatch[uint8_t(declared[0])] >> length) & 1) != 0;
    }

    // Marks the names that a declared name matches: its length bytes, ascii when none is above 0x7F.
    void Match(const char* declared, uint32_t length, bool ascii)
    {
        if (m_unfound == 0)
            return;
        if (!ascii) {
            MatchDecoded(declared, length);
            return;
        }
        if (length < 64 ? !((m_asciiKeyLengths >> length) & 1) : int64_t(length) > m_longestAsciiKey)
            return;
        for (uint32_t key : m_asciiKeysByLength[length]) {
            if (!m_found[key] && SameAsciiLetters(declared, m_asciiKeys[key].constData(), length)) {
                m_found[key] = 1;
                --m_unfound;
            }
        }
    }
    void Reset();

private:
    static bool SameAsciiLetters(const char* declared, const char* upperKey, uint32_t length)
    {
        for (uint32_t j = 0; j < length; ++j) {
            const char c = declared[j];
            if ((c >= 'a' && c <= 'z' ? char(c - ('a' - 'A')) : c) != upperKey[j])
                return false;
        }
        return true;
    }
    void MatchDecoded(const char* declared, uint32_t length);

    std::vector<QString> m_keys;
    // The keys that are ASCII, as bytes, and their indexes by length: upper-casing maps an ASCII name
    // letter for letter, so only a key of its length can match it.
    std::vector<QByteArray> m_asciiKeys;
    std::vector<std::vector<uint32_t>> m_asciiKeysByLength;
    // -1 while there is no ASCII key.
    int64_t m_longestAsciiKey = -1;
    // Bit n set when an ASCII key is n letters long, for n below 64: most names are passed over by it.
    uint64_t m_asciiKeyLengths = 0;
    // For each first byte of a declared name, bit n set when a name of n bytes starting with it may match a
    // key: a key as long as n to 2n letters starts with the byte upper-cased; all bits for bytes above 0x7F.
    uint32_t m_namesThatMayMatch[256] = {};
    std::vector<uint8_t> m_found;
    // For each given name, its key.
    std::vector<uint32_t> m_keyOfName;
    size_t m_unfound = 0;
};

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
    template <typename Layout> friend class NameWalk;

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

    QByteArray m_buffer;
    RecordTable m_records;
    // Aggregate and typedef definition records as (id, position), in file order until first searched.
    std::vector<std::pair<int32_t, int64_t>> m_aggregateDefinitions;
    std::vector<std::pair<int32_t, int64_t>> m_typedefDefinitions;
    // Records read out of order, which the main pass then passes over.
    std::unordered_set<int64_t> m_consumed;
    // Typedef and aggregate ids read so far, with their nodes.
    std::unordered_map<int32_t, int32_t> m_typedefs;
    std::unordered_map<int32_t, int32_t> m_aggregates;
    std::unordered_set<int32_t> m_functionTypeIds;
    // Entries of the reader's symbol index that are functions (or were given function content).
    std::unordered_set<uint64_t> m_functionEntries;
    std::vector<TypeNode> m_nodes;
    std::vector<MemberLink> m_memberLinks;
    // Public constants whose initial values are built after the main pass: node and first value index.
    std::vector<std::pair<int32_t, int64_t>> m_aggregateConstants;
    QString m_errorString;
};
