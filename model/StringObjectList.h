#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A list of strings that carries one object per entry: the program's one type for "a name and
// the thing it names" lists (devices, symbols, interrupts...). Duplicates are allowed, order is
// insertion order, lookups ignore letter case. The list never owns what its objects point to.
template <typename T>
class StringObjectList
{
public:
    struct Entry
    {
        QString string;
        T object {};
    };

    virtual ~StringObjectList() = default;

    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    const QString& string(int index) const { return m_entries.at(index).string; }
    const T& object(int index) const { return m_entries.at(index).object; }
    void setString(int index, const QString& value) { m_entries[index].string = value; }
    void setObject(int index, const T& value) { m_entries[index].object = value; }

    int add(const QString& value) { return addObject(value, T {}); }
    virtual int addObject(const QString& value, const T& object)
    {
        m_entries.append(Entry { value, object });
        return count() - 1;
    }
    void insertObject(int index, const QString& value, const T& object)
    {
        m_entries.insert(index, Entry { value, object });
    }
    void removeAt(int index) { m_entries.removeAt(index); }
    void exchange(int a, int b) { m_entries.swapItemsAt(a, b); }
    virtual void clear() { m_entries.clear(); }

    // First entry equal to value without regard to letter case; -1 when there is none.
    virtual int indexOf(const QString& value) const
    {
        for (int i = 0; i < count(); ++i) {
            if (m_entries.at(i).string.compare(value, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

    // First entry whose text before its first "=" equals name without regard to letter case.
    virtual int indexOfName(const QString& name) const
    {
        for (int i = 0; i < count(); ++i) {
            const QString& s = m_entries.at(i).string;
            const qsizetype eq = s.indexOf(QLatin1Char('='));
            if (eq >= 0 && QStringView(s).left(eq).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

    int indexOfObject(const T& object) const
    {
        for (int i = 0; i < count(); ++i) {
            if (m_entries.at(i).object == object)
                return i;
        }
        return -1;
    }

    QStringList strings() const
    {
        QStringList result;
        result.reserve(count());
        for (const Entry& e : m_entries)
            result.append(e.string);
        return result;
    }

    const QList<Entry>& entries() const { return m_entries; }

private:
    QList<Entry> m_entries;
};
