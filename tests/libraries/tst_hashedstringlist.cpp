/*
 * Checks TMyHashedStringList lookups, which ignore letter case: with hashing on, the last added of
 * equal strings is found, and with it off, the first. It covers whole strings and name parts
 * before '=', adds made through the StringObjectList base, hashing switched on by Sort or
 * SetHashing, and clear.
 */
#include "readers/libraries/MyHashedStringList.h"

#include <QtTest>

class TestHashedStringList : public QObject
{
    Q_OBJECT

private slots:
    void lookups_data()
    {
        QTest::addColumn<QStringList>("strings");
        QTest::addColumn<bool>("hashing");
        QTest::addColumn<bool>("byName");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("index");

        const QStringList adcon { "A", "B", "C", "ADCON", "D", "E", "F", "adcon" };
        QTest::newRow("lower case finds PORTA, hashed") << QStringList { "PORTA" } << true << false << "porta" << 0;
        QTest::newRow("lower case finds PORTA, plain") << QStringList { "PORTA" } << false << false << "porta" << 0;
        // "ADCON" stands at 3 and "adcon" at 7: hashed lookup answers 7 and plain lookup answers
        // 3.
        QTest::newRow("last added wins, hashed") << adcon << true << false << "Adcon" << 7;
        QTest::newRow("first wins, plain") << adcon << false << false << "Adcon" << 3;
        QTest::newRow("absent") << adcon << true << false << "PORTB" << -1;
        QTest::newRow("empty string present") << QStringList { "X", "" } << true << false << "" << 1;
        QTest::newRow("empty string absent") << QStringList { "X" } << true << false << "" << -1;
        // indexOfName compares only the text before '=', so "A=1" and "A=2" both have the name
        // "A"; a string without '=' has no name, not even itself.
        QTest::newRow("name part, last wins") << QStringList { "A=1", "A=2" } << true << true << "a" << 1;
        QTest::newRow("name part, first wins plain") << QStringList { "A=1", "A=2" } << false << true << "a" << 0;
        QTest::newRow("empty name part") << QStringList { "x", "=x" } << true << true << "" << 1;
        QTest::newRow("string without = has no name") << QStringList { "A" } << true << true << "A" << -1;
        QTest::newRow("whole string with =") << QStringList { "A=1" } << true << false << "a=1" << 0;
    }
    void lookups()
    {
        QFETCH(QStringList, strings);
        QFETCH(bool, hashing);
        QFETCH(bool, byName);
        QFETCH(QString, key);
        QFETCH(int, index);
        TMyHashedStringList list;
        list.SetHashing(hashing);
        for (const QString& s : strings)
            list.add(s);
        QCOMPARE(byName ? list.indexOfName(key) : list.indexOf(key), index);
    }

    void addsThroughTheBaseAreHashed()
    {
        TMyHashedStringList list;
        list.SetHashing(true);
        StringObjectList<TSymbol*>& base = list;
        // The marker is only compared as a pointer and is never dereferenced.
        auto* marker = reinterpret_cast<TSymbol*>(&list);
        base.addObject(QStringLiteral("TRISA"), marker);
        base.addObject(QStringLiteral("trisa"), nullptr);
        // Index 1 shows that the add made through the base reference reached the hashed lookup,
        // where the last equal string wins.
        QCOMPARE(base.indexOf(QStringLiteral("TrisA")), 1);
        QCOMPARE(list.object(0), marker);
    }

    void switchingOnRebuilds()
    {
        TMyHashedStringList list;
        list.add(QStringLiteral("PORTA"));
        list.add(QStringLiteral("K=1"));
        list.add(QStringLiteral("porta"));
        // Hashing starts off here, so the first equal string is found.
        QCOMPARE(list.indexOf(QStringLiteral("PORTA")), 0);
        // Sort turns hashing on and leaves the strings in the order they were added, as the next
        // checks show.
        list.Sort();
        QVERIFY(list.Hashing());
        QCOMPARE(list.strings(), QStringList({ "PORTA", "K=1", "porta" }));
        QCOMPARE(list.indexOf(QStringLiteral("PORTA")), 2);
        QCOMPARE(list.indexOfName(QStringLiteral("k")), 1);

        list.SetHashing(false);
        list.add(QStringLiteral("PORTA"));
        QCOMPARE(list.indexOf(QStringLiteral("PORTA")), 0);
        // Turning hashing back on takes in the string added while it was off, at index 3.
        list.SetHashing(true);
        QCOMPARE(list.indexOf(QStringLiteral("PORTA")), 3);
    }

    void clearKeepsHashing()
    {
        TMyHashedStringList list;
        list.SetHashing(true);
        list.add(QStringLiteral("PORTA"));
        list.add(QStringLiteral("B=1"));
        // clear empties the strings and the names but keeps hashing on and lookup
        // case-insensitive, so a later add is found in either case.
        list.clear();
        QVERIFY(list.Hashing());
        QCOMPARE(list.count(), 0);
        QCOMPARE(list.indexOf(QStringLiteral("PORTA")), -1);
        QCOMPARE(list.indexOfName(QStringLiteral("B")), -1);
        list.add(QStringLiteral("LATA"));
        QCOMPARE(list.indexOf(QStringLiteral("lata")), 0);
        QVERIFY(!list.GetCaseSensitive());
    }
};

QTEST_GUILESS_MAIN(TestHashedStringList)
#include "tst_hashedstringlist.moc"
