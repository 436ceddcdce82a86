/*
 * Keeps two upper-cased hashes next to the base list, one of whole strings and one of the name
 * before the first "=", so that lookups ignore letter case. SetHashing(true) rebuilds both from
 * the current entries. After that, addObject adds each new entry to them, and indexOf and
 * indexOfName read them; while hashing is off they use the base search.
 */
#include "readers/libraries/MyHashedStringList.h"

void TMyHashedStringList::SetHashing(bool value)
{
    m_hashing = value;
    // Turning hashing off leaves the hashes stale, which is why turning it on always rebuilds them
    // from every entry.
    if (value) {
        RebuildNameHash();
        RebuildValueHash();
    }
}

int TMyHashedStringList::addObject(const QString& value, TSymbol* const& object)
{
    const int index = StringObjectList::addObject(value, object);
    if (m_hashing)
        AddToHashes(value, index);
    return index;
}

void TMyHashedStringList::clear()
{
    // The hashes exist only once hashing was first turned on; hashing stays on, so later additions
    // go into the emptied hashes.
    if (m_valueHash)
        m_valueHash->clear();
    if (m_nameHash)
        m_nameHash->clear();
    StringObjectList::clear();
}

int TMyHashedStringList::indexOf(const QString& value) const
{
    if (!m_hashing)
        return StringObjectList::indexOf(value);
    return m_valueHash->value(value.toUpper(), -1);
}

int TMyHashedStringList::indexOfName(const QString& name) const
{
    if (!m_hashing)
        return StringObjectList::indexOfName(name);
    // -1 for no match; after adding "a=1" then "A=2", indexOfName("a") gives 1.
    return m_nameHash->value(name.toUpper(), -1);
}

// insert() replaces an existing key's index, which is what makes the last added entry win.
void TMyHashedStringList::AddToHashes(const QString& value, int index)
{
    m_valueHash->insert(value.toUpper(), index);
    const qsizetype eq = value.indexOf(QLatin1Char('='));
    if (eq >= 0)
        m_nameHash->insert(value.left(eq).toUpper(), index);
}

void TMyHashedStringList::RebuildNameHash()
{
    if (!m_nameHash)
        m_nameHash.emplace();
    m_nameHash->clear();
    for (int i = 0; i < count(); ++i) {
        const QString& s = string(i);
        const qsizetype eq = s.indexOf(QLatin1Char('='));
        if (eq >= 0)
            m_nameHash->insert(s.left(eq).toUpper(), i);
    }
}

void TMyHashedStringList::RebuildValueHash()
{
    if (!m_valueHash)
        m_valueHash.emplace();
    m_valueHash->clear();
    for (int i = 0; i < count(); ++i)
        m_valueHash->insert(string(i).toUpper(), i);
}
