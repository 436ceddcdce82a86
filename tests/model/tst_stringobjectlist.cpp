/*
 * Checks StringObjectList lookups: indexOf matches whole strings ignoring case, indexOfName
 * matches only "name=value" entries by name, and both return the first hit; exchange swaps strings
 * together with their objects.
 */
#include "model/StringObjectList.h"

#include <QtTest>

class TestStringObjectList : public QObject
{
    Q_OBJECT

private slots:
    void lookupsIgnoreCaseAndFindTheFirst()
    {
        StringObjectList<int> list;
        list.addObject(QStringLiteral("PORTA"), 1);
        list.addObject(QStringLiteral("B=2"), 2);
        list.addObject(QStringLiteral("porta"), 3);
        QCOMPARE(list.indexOf(QStringLiteral("PortA")), 0);
        QCOMPARE(list.indexOfName(QStringLiteral("b")), 1);
        // "PORTA" has no '=' in either entry, so no name matches.
        QCOMPARE(list.indexOfName(QStringLiteral("PORTA")), -1);
        QCOMPARE(list.indexOfObject(3), 2);
        list.exchange(0, 2);
        QCOMPARE(list.object(0), 3);
        QCOMPARE(list.strings(), QStringList({ "porta", "B=2", "PORTA" }));
    }
};

QTEST_GUILESS_MAIN(TestStringObjectList)
#include "tst_stringobjectlist.moc"
