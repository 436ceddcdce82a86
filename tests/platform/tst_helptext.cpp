/*
 * Data-driven Qt tests pin down HelpText's static helpers for help pages: mapping a Windows locale
 * number to a code page name, finding the charset a page declares in its first bytes, decoding a
 * page with that charset or a fallback, and measuring how deeply its elements and tables nest.
 * Each _data slot fills a table of named columns and rows, and the matching slot runs once per
 * row, fetching the columns by name and comparing them with what HelpText returns. The nesting
 * rows are written against HelpText::MaxElementNesting and MaxTableNesting, so they follow those
 * constants if they change.
 */
#include "platform/HelpText.h"

#include <QStringDecoder>
#include <QtTest>

class TestHelpText : public QObject
{
    Q_OBJECT

private slots:
    // The zero and unlisted rows both expect windows-1252, so the mapping has a default instead of
    // failing. The Croatian, Serbian Latin and Serbian Cyrillic rows differ only in the high byte
    // of the locale, yet they map to different pages.
    void codePageOfALanguage_data()
    {
        QTest::addColumn<quint32>("locale");
        QTest::addColumn<QByteArray>("codePage");
        QTest::newRow("English") << 0x0409u << QByteArray("windows-1252");
        QTest::newRow("German, Swiss") << 0x0807u << QByteArray("windows-1252");
        QTest::newRow("none") << 0u << QByteArray("windows-1252");
        QTest::newRow("unknown") << 0xFFFFu << QByteArray("windows-1252");
        QTest::newRow("Russian") << 0x0419u << QByteArray("windows-1251");
        QTest::newRow("Ukrainian") << 0x0422u << QByteArray("windows-1251");
        QTest::newRow("Polish") << 0x0415u << QByteArray("windows-1250");
        QTest::newRow("Greek") << 0x0408u << QByteArray("windows-1253");
        QTest::newRow("Turkish") << 0x041Fu << QByteArray("windows-1254");
        QTest::newRow("Hebrew") << 0x040Du << QByteArray("windows-1255");
        QTest::newRow("Arabic, Egypt") << 0x0C01u << QByteArray("windows-1256");
        QTest::newRow("Lithuanian") << 0x0427u << QByteArray("windows-1257");
        QTest::newRow("Vietnamese") << 0x042Au << QByteArray("windows-1258");
        QTest::newRow("Thai") << 0x041Eu << QByteArray("windows-874");
        QTest::newRow("Japanese") << 0x0411u << QByteArray("Shift_JIS");
        QTest::newRow("Korean") << 0x0412u << QByteArray("windows-949");
        QTest::newRow("Chinese, PRC") << 0x0804u << QByteArray("GBK");
        QTest::newRow("Chinese, Taiwan") << 0x0404u << QByteArray("Big5");
        QTest::newRow("Serbian, Latin") << 0x081Au << QByteArray("windows-1250");
        QTest::newRow("Serbian, Cyrillic") << 0x0C1Au << QByteArray("windows-1251");
        QTest::newRow("Croatian") << 0x041Au << QByteArray("windows-1250");
        // The value is the Russian locale plus a bit above the low 16. Since it must still give
        // windows-1251, the lookup has to mask those bits off before matching.
        QTest::newRow("sort order bits ignored") << 0x00010419u << QByteArray("windows-1251");
    }
    void codePageOfALanguage()
    {
        QFETCH(quint32, locale);
        QFETCH(QByteArray, codePage);
        // The name is compared as exact bytes, so a differently spelled alias of the same encoding
        // would fail the row.
        QCOMPARE(HelpText::codePageForLocale(locale), codePage);
        // Every code page the table names must be one this program can decode.
        QVERIFY2(QStringDecoder(codePage.constData()).isValid(), codePage.constData());
    }

    // The rows sniff raw bytes. A byte order mark wins over any meta tag. The charset attribute
    // matches in any case, with blanks around '=' and quotes stripped. Only text inside a meta tag
    // counts, and a declared but empty value gives an empty result.
    void declaredCharset_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("charset");
        QTest::newRow("http-equiv") << QByteArray("<html><head><meta http-equiv=\"Content-Type\" "
                                                  "content=\"text/html; charset=windows-1251\"></head>")
                                    << QByteArray("windows-1251");
        QTest::newRow("meta charset") << QByteArray("<HTML><HEAD><META CHARSET='UTF-8'>") << QByteArray("UTF-8");
        QTest::newRow("blanks and case") << QByteArray("<Meta Content=\"text/html;  CharSet = iso-8859-2 \">")
                                         << QByteArray("iso-8859-2");
        QTest::newRow("bare value") << QByteArray("<meta charset=koi8-r>") << QByteArray("koi8-r");
        // The BOM outranks the koi8-r meta tag that follows it.
        QTest::newRow("UTF-8 BOM") << QByteArray("\xef\xbb\xbf<meta charset=koi8-r>") << QByteArray("UTF-8");
        QTest::newRow("UTF-16 BOM") << QByteArray("\xff\xfe<\0h\0", 6) << QByteArray("UTF-16LE");
        QTest::newRow("UTF-16 BOM, big-endian") << QByteArray("\xfe\xff\0<", 4) << QByteArray("UTF-16BE");
        QTest::newRow("none") << QByteArray("<html><head><title>charset=utf-8</title></head>") << QByteArray();
        QTest::newRow("charset in the text, not in a meta tag") << QByteArray("<p>charset=koi8-r</p>") << QByteArray();
        QTest::newRow("charset without a value") << QByteArray("<meta charset=><meta charset=\"\">") << QByteArray();
        QTest::newRow("second meta tag") << QByteArray("<meta name=x><meta charset=big5>") << QByteArray("big5");
        QTest::newRow("unterminated tag") << QByteArray("<meta charset=gbk") << QByteArray("gbk");
        QTest::newRow("cut short") << QByteArray("<met") << QByteArray();
        QTest::newRow("empty") << QByteArray() << QByteArray();
        // The meta tag starts after 5000 blanks, past the part of the page that is scanned, so it
        // is not found.
        QTest::newRow("beyond the head") << QByteArray(5000, ' ') + "<meta charset=koi8-r>" << QByteArray();
        // A 500-character name comes back as its first 40 characters, so a runaway value is
        // clipped rather than rejected.
        QTest::newRow("endless name is cut")
            << QByteArray("<meta charset=") + QByteArray(500, 'a') << QByteArray(40, 'a');
    }
    void declaredCharset()
    {
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, charset);
        QCOMPARE(HelpText::declaredCharset(page), charset);
    }

    // The page's own declaration is preferred over the fallback, and UTF-8 is never guessed. A
    // charset name the decoder does not know is skipped, and both such rows still turn the byte
    // 0xe9 into é.
    void pagesDecode_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QByteArray>("fallback");
        QTest::addColumn<QString>("text");
        QTest::newRow("own charset wins") << QByteArray("<meta charset=utf-8>\xd0\x9f") << QByteArray("windows-1251")
                                          << QString::fromUtf8("<meta charset=utf-8>П");
        QTest::newRow("the file's code page without one")
            << QByteArray("<p>\xcf") << QByteArray("windows-1251") << QString::fromUtf8("<p>П");
        QTest::newRow("no UTF-8 guessing")
            << QByteArray("<p>\xc3\xa9") << QByteArray("windows-1252") << QString::fromUtf8("<p>Ã©");
        QTest::newRow("unknown own charset") << QByteArray("<meta charset=x-none>\xe9") << QByteArray("windows-1252")
                                             << QString::fromUtf8("<meta charset=x-none>é");
        QTest::newRow("unknown fallback") << QByteArray("\xe9") << QByteArray("x-none") << QString::fromUtf8("é");
        // A BOM alone is enough to decode with an empty fallback, and the BOM itself is not part
        // of the returned text.
        QTest::newRow("BOM dropped") << QByteArray("\xef\xbb\xbfok") << QByteArray() << QStringLiteral("ok");
        QTest::newRow("UTF-16") << QByteArray("\xff\xfeo\0k\0", 6) << QByteArray() << QStringLiteral("ok");
    }
    void pagesDecode()
    {
        QFETCH(QByteArray, page);
        QFETCH(QByteArray, fallback);
        QFETCH(QString, text);
        QCOMPARE(HelpText::decodePage(page, fallback), text);
    }

    // Judging by the rows, elements is the deepest nesting of ordinary elements and tables the
    // deepest nesting of tables, with tables counting toward both. Side-by-side tables count 1.
    // Tags that never nest, such as p, li, br, img, td and tr, count 0. Comments and script bodies
    // hide their markup, and an unended one swallows the rest of the page.
    void nestingOfAPage_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("elements");
        QTest::addColumn<int>("tables");
        QTest::newRow("tables in tables")
            << "<table><tr><td><TABLE><tr><td>x</td></tr></table></td></tr></table>" << 2 << 2;
        QTest::newRow("tables side by side") << "<table></table><table></table>" << 1 << 1;
        QTest::newRow("unclosed tables") << "<table><table><Table>" << 3 << 3;
        QTest::newRow("closing tags of nothing open close nothing") << "<span></x><span></x><span>" << 3 << 0;
        // The closing div also closes the span and b opened inside it. The i that follows sits at
        // depth 1, so the peak stays at 3.
        QTest::newRow("a closing tag closes what was opened after") << "<div><span><b></div><i>" << 3 << 0;
        QTest::newRow("elements that do not nest") << "<p><p><li><li><br><img src=x><hr/><foo/><td><tr>" << 0 << 0;
        QTest::newRow("comments") << "<!-- <table><table> --><div>" << 1 << 0;
        QTest::newRow("unended comment") << "<div><!-- <div><div>" << 1 << 0;
        QTest::newRow("script text") << "<script>if (a<b) { x = '<table><div>'; }</script><table>" << 1 << 1;
        QTest::newRow("unended script") << "<SCRIPT>a<b<c<d" << 1 << 0;
        QTest::newRow("tags without end") << "<a<b<c" << 3 << 0;
        QTest::newRow("stray brackets") << "< <> </> <1> a<" << 1 << 0;
        QTest::newRow("empty") << "" << 0 << 0;
        // A hundred thousand nested divs report MaxElementNesting + 1, showing that the scan stops
        // once it passes the limit instead of walking the whole page.
        QTest::newRow("the scan stops past the limit")
            << QString("<div>").repeated(100000) << HelpText::MaxElementNesting + 1 << 0;
    }
    void nestingOfAPage()
    {
        QFETCH(QString, page);
        QFETCH(int, elements);
        QFETCH(int, tables);
        const HelpText::PageNesting nesting = HelpText::nestingOf(page);
        QCOMPARE(nesting.elements, elements);
        QCOMPARE(nesting.tables, tables);
    }

    // Each depth is tried at its limit and one past it, so the bounds are inclusive. Exactly
    // MaxTableNesting nested tables, or MaxElementNesting nested lists, are still accepted.
    void pagesTooDeepForTheLayout()
    {
        const auto tables = [](int depth) { return QString("<table><tr><td>").repeated(depth) + "x"; };
        QVERIFY(!HelpText::nestsTooDeeply(tables(HelpText::MaxTableNesting)));
        QVERIFY(HelpText::nestsTooDeeply(tables(HelpText::MaxTableNesting + 1)));
        QVERIFY(!HelpText::nestsTooDeeply(QString("<ul><li>").repeated(HelpText::MaxElementNesting)));
        QVERIFY(HelpText::nestsTooDeeply(QString("<ul><li>").repeated(HelpText::MaxElementNesting + 1)));
        // A long page of closed, shallow markup stays under both limits, so length alone never
        // counts as depth.
        QVERIFY(!HelpText::nestsTooDeeply(QString("<p>text</p><ul><li>item</li></ul>").repeated(100000)));
    }
};

QTEST_GUILESS_MAIN(TestHelpText)
#include "tst_helptext.moc"
