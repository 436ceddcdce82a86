#pragma once

#include "model/StringObjectList.h"

#include <QHash>
#include <QString>
#include <optional>

class TSymbol;

// A list of symbol names with an optional hash index over the whole strings and over the name part
// (text before the first "=") of name=value strings. With hashing on, equal keys (letter case ignored)
// resolve to the entry added last; with hashing off the base search finds the first.
//
// Keys are upper-cased with QString::toUpper, which maps a few characters to two ("ß" to "SS"); register
// names are plain ASCII, so this never matters in practice.
class TMyHashedStringList : public StringObjectList<TSymbol*>
{
public:
    void SetHashing(bool value);
    bool Hashing() const { return m_hashing; }
    bool GetCaseSensitive() const { return m_caseSensitive; }

    // Sorting never reorders this list: it only switches hashing on.
    void Sort() { SetHashing(true); }

    int addObject(const QString& value, TSymbol* const& object) override;
    void clear() override;
    int indexOf(const QString& value) const override;
    int indexOfName(const QString& name) const override;

private:
    // Changes that would leave the hashes describing old contents are not offered on this list.
    using StringObjectList::exchange;
    using StringObjectList::insertObject;
    using StringObjectList::removeAt;
    using StringObjectList::setString;

    void AddToHashes(const QString& value, int index);
    void RebuildNameHash();
    void RebuildValueHash();

    std::optional<QHash<QString, int>> m_valueHash;
    std::optional<QHash<QString, int>> m_nameHash;
    bool m_hashing = false;
    bool m_caseSensitive = false;
};
