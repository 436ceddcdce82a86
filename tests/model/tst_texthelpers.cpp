/*
 * Table-driven tests of the text helpers: stripping tags, finding text, spotting names that end in
 * a number, parsing integers in decimal or hex, taking base names from paths, finding strings in a
 * list without regard to case, and sorting a StringObjectList by its objects.
 */
#include "model/TextHelpers.h"

#include <QtTest>

class TestTextHelpers : public QObject
{
    Q_OBJECT

private slots:
    void stripTags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("no tags") << "plain text"
                                 << "plain text";
        QTest::newRow("word in tags") << "<B>word</B>"
                                      << "word";
        QTest::newRow("nested font") << "<FONT face=\"Tahoma\"><B>a</B> b</FONT>"
                                     << "a b";
        // A '<' with no later '>' stays as text.
        QTest::newRow("unclosed") << "a<b<c"
                                  << "a<b<c";
        QTest::newRow("closed then unclosed") << "<i>x</i> y <z"
                                              << "x y <z";
        // A '>' before any '<' is kept, then "<c>" is removed, which gives "a>bd".
        QTest::newRow("stray close before tag") << "a>b<c>d"
                                                << "a>bd";
        QTest::newRow("empty") << ""
                               << "";
    }
    void stripTags()
    {
        QFETCH(QString, text);
        QFETCH(QString, stripped);
        QCOMPARE(StripTags(text), stripped);
    }

    void posOf()
    {
        // Starts at -5 so the checks show that each call overwrites it.
        int position = -5;
        // The position is counted from 1: "lo" starts at the fourth character of "hello", so the
        // result is 4 both as the return value and in position.
        QCOMPARE(PosOf("lo", "hello lo", position), 4);
        QCOMPARE(position, 4);
        // The search is case-sensitive, and 0 means not found.
        QCOMPARE(PosOf("LO", "hello", position), 0);
        QCOMPARE(position, 0);
        QCOMPARE(PosOf("", "hello", position), 0);
    }

    void endsWithFourDigits_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("result");
        // These rows pin the accepted forms: "1234", exactly four characters, is refused. A
        // trailing upper-case "LIN" is skipped, but lower-case "lin" is not. Hex after "0x" or "$"
        // and a signed number after a blank count. A trailing letter, bare sign or blank makes the
        // result false.
        QTest::newRow("four characters") << "1234" << false;
        QTest::newRow("digits") << "P18F4550" << true;
        QTest::newRow("digits then LIN") << "P18F4550LIN" << true;
        QTest::newRow("letter last") << "16F877A" << false;
        QTest::newRow("hex prefix") << "AB0x1F" << true;
        QTest::newRow("dollar hex") << "PIC$ABC" << true;
        QTest::newRow("short after LIN") << "LINLIN12" << true;
        QTest::newRow("lower lin kept") << "P4550lin" << false;
        QTest::newRow("blank and sign") << "ABC -12" << true;
        QTest::newRow("sign only") << "ABCD+" << false;
        QTest::newRow("trailing blank") << "A123 " << false;
    }
    void endsWithFourDigits()
    {
        QFETCH(QString, name);
        QFETCH(bool, result);
        QCOMPARE(EndsWithFourDigits(name), result);
    }

    void tryStrToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        // Leading blanks are accepted.
        QTest::newRow("decimal") << "  42" << true << 42;
        // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
        QTest::newRow("negative") << "-2147483648" << true << int(-2147483647 - 1);
        QTest::newRow("too large") << "2147483648" << false << 0;
        // Eight hex digits fill all 32 bits and read as the signed value -1.
        QTest::newRow("hex full") << "$FFFFFFFF" << true << -1;
        QTest::newRow("hex 0x") << "0x1f" << true << 31;
        // Nine hex digits exceed 32 bits and are refused.
        QTest::newRow("hex too large") << "0x100000000" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("prefix only") << "0x" << false << 0;
        QTest::newRow("junk") << "12a" << false << 0;
    }
    void tryStrToInt()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        qint32 parsed = 0;
        QCOMPARE(TryStrToInt(text, parsed), ok);
        // The value is checked only when parsing succeeds, so the 0 in the failing rows is never
        // compared.
        if (ok)
            QCOMPARE(parsed, value);
    }

    void extractFileBaseName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        // Both backslashes and slashes separate folders, and everything from the first dot on is
        // cut, so "c.d.e" gives "c".
        QTest::newRow("two dots") << "a\\b\\c.d.e"
                                  << "c";
        QTest::newRow("slashes") << "/x/y/P16F84A.qlk"
                                 << "P16F84A";
        QTest::newRow("no dot") << "dir/name"
                                << "name";
        // The first dot is the first character, so nothing is left.
        QTest::newRow("hidden") << ".hidden"
                                << "";
    }
    void extractFileBaseName()
    {
        QFETCH(QString, path);
        QFETCH(QString, base);
        QCOMPARE(ExtractFileBaseName(path), base);
    }

    void indexOfText()
    {
        const QStringList list { "Alpha", "beta", "BETA" };
        QCOMPARE(IndexOfText(list, "ALPHA"), 0);
        // The search ignores case and returns the first match, so "Beta" gives 1, not 2.
        QCOMPARE(IndexOfText(list, "Beta"), 1);
        QCOMPARE(IndexOfText(list, "gamma"), -1);
        QCOMPARE(IndexOfText({}, "alpha"), -1);
    }

    void sortStringsByObject()
    {
        StringObjectList<int> list;
        // Sorting an empty list is allowed and leaves it empty.
        SortStringsByObject(list);
        QVERIFY(list.isEmpty());

        list.addObject("three", 3);
        list.addObject("one", 1);
        list.addObject("two", 2);
        SortStringsByObject(list);
        QCOMPARE(list.strings(), QStringList({ "one", "two", "three" }));

        // The exchange loop moves equal values past each other; the device readers rely on this order.
        StringObjectList<int> equal;
        equal.addObject("2a", 2);
        equal.addObject("2b", 2);
        equal.addObject("1", 1);
        SortStringsByObject(equal);
        QCOMPARE(equal.strings(), QStringList({ "1", "2b", "2a" }));

        StringObjectList<int> negative;
        negative.addObject("big", 5);
        negative.addObject("minus", -1);
        SortStringsByObject(negative);
        // The comparison is signed, so -1 sorts before 5.
        QCOMPARE(negative.strings(), QStringList({ "minus", "big" }));
    }
};

QTEST_GUILESS_MAIN(TestTextHelpers)
#include "tst_texthelpers.moc"
