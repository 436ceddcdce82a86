/*
 * Builds, from the searched names, the tables read by NameQuery's inline MayMatch and Match: the
 * distinct upper-cased keys, the ASCII ones as bytes grouped by length, a mask of ASCII key
 * lengths, and per first byte a mask of declared lengths that may match. Names that repeat share
 * one key, so a key is marked found once but counted by FoundCount for each name mapped to it.
 * Reset clears the marks between files. MatchDecoded handles declared names with bytes above 0x7F
 * by decoding them and comparing with every key.
 */
#include "readers/libraries/NameQuery.h"

#include "model/Windows1252.h"
#include "readers/libraries/AnsiText.h"

#include <algorithm>

NameQuery::NameQuery(const QStringList& names)
{
    // A byte above 0x7F may decode and upper-case to anything, so MayMatch never rules such names
    // out.
    for (int byte = 0x80; byte < 0x100; ++byte)
        m_namesThatMayMatch[byte] = ~uint32_t(0);
    for (const QString& name : names) {
        const QString key = name.toUpper();
        const auto it = std::find(m_keys.begin(), m_keys.end(), key);
        // For a new key, it - begin() equals m_keys.size() before the push, which is the index it
        // is about to get.
        m_keyOfName.push_back(uint32_t(it - m_keys.begin()));
        if (it != m_keys.end())
            continue;
        const auto index = uint32_t(m_keys.size());
        m_keys.push_back(key);
        const bool ascii = Windows1252::isAscii(key);
        m_asciiKeys.push_back(ascii ? key.toLatin1() : QByteArray());
        if (ascii) {
            if (size_t(key.size()) >= m_asciiKeysByLength.size()) {
                m_asciiKeysByLength.resize(size_t(key.size()) + 1);
                // The vector grows only for a key longer than any before, so this keeps the
                // longest.
                m_longestAsciiKey = key.size();
            }
            m_asciiKeysByLength[size_t(key.size())].push_back(index);
            if (key.size() < 64)
                m_asciiKeyLengths |= uint64_t(1) << key.size();
        }

        const auto letters = uint32_t(key.size());
        // An empty key matches the empty name, whose first readable byte is its end.
        const char16_t first = letters == 0 ? 0 : key.at(0).unicode();
        if (first >= 0x80)
            continue;
        // The lengths n of names that may upper-case to the key: n <= letters <= 2n.
        uint32_t lengths = 0;
        // For a 5-letter key, n runs from 3 to 5, setting bits 3, 4 and 5; lengths of 32 or more
        // are never set, since MayMatch accepts them all.
        for (uint32_t n = (letters + 1) / 2; n <= letters && n < 32; ++n)
            lengths |= uint32_t(1) << n;
        m_namesThatMayMatch[first] |= lengths;
        if (first >= 'A' && first <= 'Z')
            m_namesThatMayMatch[first + ('a' - 'A')] |= lengths;
    }
    m_found.assign(m_keys.size(), 0);
    m_unfound = m_keys.size();
}

void NameQuery::Reset()
{
    std::fill(m_found.begin(), m_found.end(), uint8_t(0));
    m_unfound = m_keys.size();
}

int NameQuery::FoundCount() const
{
    int k = 0;
    for (uint32_t key : m_keyOfName)
        k += m_found[key];
    return k;
}

void NameQuery::MatchDecoded(const char* declared, uint32_t length)
{
    // Decoding can change the length (a byte upper-casing to two letters), so keys of any length
    // are compared.
    const QString upper = ansiToQString(std::string_view(declared, length)).toUpper();
    for (size_t key = 0; key < m_keys.size(); ++key) {
        if (!m_found[key] && m_keys[key] == upper) {
            m_found[key] = 1;
            --m_unfound;
        }
    }
}
