#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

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
