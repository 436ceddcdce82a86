/*
 * Tests HelpFile on compiled help files that ChmBuilder assembles in memory and writeFile stores
 * in a temporary folder. Tests cover the system record, the contents and keyword sitemaps, context
 * ids and reading objects by path. The corrupt-file rows each change one field of a good build, or
 * add chunks or tables, and expect open to fail with a "Cannot " message. Compressed rows check
 * the reset table and control data against the content. HelpSitemap parsing and decoding and the
 * HelpFileParts readers for the system record and context tables are also tested directly.
 */
#include "fixtures/ChmBuilder.h"
#include "platform/ChmDirectory.h"
#include "platform/ChmFormat.h"
#include "platform/HelpFile.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// The "site properties" object must not become an entry, and "&amp;" must come back as '&'.
const char Contents[]
    = "<!DOCTYPE HTML PUBLIC \"-//IETF//DTD HTML//EN\">\n"
      "<HTML><BODY>\n"
      "<OBJECT type=\"text/site properties\"><param name=\"Window Styles\" value=\"0x800025\"></OBJECT>\n"
      "<UL>\n"
      "  <LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Welcome\"><param name=\"Local\" "
      "value=\"index.htm\"></OBJECT>\n"
      "  <UL>\n"
      "    <LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Wizard &amp; steps\"><param name=\"Local\" "
      "value=\"html/topic.htm\"></OBJECT>\n"
      "  </UL>\n"
      "  <LI> <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"About\"><param name=\"Local\" "
      "value=\"html/about.htm\"></OBJECT>\n"
      "</UL>\n"
      "</BODY></HTML>";

// The first object has three Name params: the first names the entry, and each later Name/Local
// pair becomes a link titled by that Name.
const char Index[]
    = "<HTML><BODY><UL>\n"
      "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Package\">\n"
      "  <param name=\"Name\" value=\"Welcome\"><param name=\"Local\" value=\"index.htm\">\n"
      "  <param name=\"Name\" value=\"Wizard\"><param name=\"Local\" value=\"html/topic.htm\"></OBJECT>\n"
      "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Wizard\"><param name=\"Local\" "
      "value=\"html/topic.htm\"></OBJECT>\n"
      "</UL></BODY></HTML>";

// Renders a tree as "name[local,local]{children};next" for compact comparisons.
QString render(const QList<HelpSitemapEntry>& entries)
{
    QStringList parts;
    for (const HelpSitemapEntry& entry : entries) {
        QStringList locals;
        for (const HelpLink& link : entry.links)
            locals.append(link.title == entry.name ? link.local : link.title + QLatin1Char('=') + link.local);
        QString part = entry.name + QLatin1Char('[') + locals.join(QLatin1Char(',')) + QLatin1Char(']');
        if (!entry.children.isEmpty())
            part += QLatin1Char('{') + render(entry.children) + QLatin1Char('}');
        parts.append(part);
    }
    return parts.join(QLatin1Char(';'));
}

int depth(const QList<HelpSitemapEntry>& entries)
{
    // An empty list has depth 0, and each level adds 1: one entry with one child gives 2.
    int deepest = 0;
    for (const HelpSitemapEntry& entry : entries)
        deepest = qMax(deepest, 1 + depth(entry.children));
    return deepest;
}

ChmBuilder helpBuilder(bool withSystem = true)
{
    ChmBuilder builder;
    if (withSystem) {
        // Each record value includes its closing NUL: "toc.hhc" is 7 characters and is given
        // length 8, and the 20-character title length 21. The test below expects record 0 as the
        // contents file, 2 as the default topic and 3 as the title.
        builder.addFile("/#SYSTEM",
            ChmBuilder::systemRecord({ { 0, QByteArray("toc.hhc", 8) }, { 1, QByteArray("index.hhk", 10) },
                { 2, QByteArray("index.htm", 10) }, { 3, QByteArray("Package Manager Help", 21) } }));
        // Context ids 100 and 7 map to pages; topicForContext returns them with a leading '/'.
        const auto [ids, strings] = ChmBuilder::contextTables({ { 100, "html/topic.htm" }, { 7, "index.htm" } });
        builder.addFile("/#IVB", ids);
        builder.addFile("/#STRINGS", strings);
    }
    builder.addFile("/toc.hhc", Contents);
    builder.addFile("/index.hhk", Index);
    builder.addFile("/index.htm", "<html><body>Welcome</body></html>");
    builder.addFile("/html/topic.htm", "<html><body>Topic</body></html>");
    // An empty object, which must read back as an empty array rather than as missing.
    builder.addFile("/html/about.htm", "");
    return builder;
}

void patch32(QByteArray& bytes, qint64 at, quint32 value)
{
    // Overwrites 4 bytes at the given offset in little-endian order.
    qToLittleEndian(value, bytes.data() + at);
}

void patch64(QByteArray& bytes, qint64 at, quint64 value)
{
    // Overwrites 8 bytes at the given offset in little-endian order.
    qToLittleEndian(value, bytes.data() + at);
}

// A reset table of one block of compressedLength bytes that holds 100 bytes.
QByteArray resetTable(quint64 compressedLength)
{
    // A 0x28-byte header plus one 8-byte entry, 0x30 bytes in all, the length addIndexedTables
    // lists for the table.
    QByteArray table(0x28 + 8, '\0');
    patch32(table, 0, 2);
    // One block.
    patch32(table, 4, 1);
    // The entry table starts right after the 0x28-byte header.
    patch32(table, 12, 0x28);
    // 100 bytes once uncompressed, matching the 100-byte objects added with addEntry.
    patch64(table, 16, 100);
    patch64(table, 24, compressedLength);
    // A block size of 0x8000, 32 KiB.
    patch64(table, 32, 0x8000);
    return table;
}

// Control data of version 2 counts the reset interval and the window in units of 32 KiB.
QByteArray controlData(quint32 windowUnits, quint32 windowsPerReset = 1, quint32 version = 2)
{
    QByteArray control(0x1C, '\0');
    patch32(control, 0, 6);
    control.replace(4, 4, "LZXC");
    patch32(control, 8, version);
    // The field at 12 depends on the version; only version 2 counts in 32 KiB units.
    patch32(control, 12, version == 2 ? 2 : 0x10000);
    // For version 2, windowUnits 2 means a 64 KiB window; 3 is not a power of two and 128 gives 4
    // MiB, the sizes of the refused rows.
    patch32(control, 16, windowUnits);
    patch32(control, 20, windowsPerReset);
    return control;
}

// A stored "compressed" section: tables that describe one block of compressedLength bytes in a
// window of windowUnits * 32 KiB, and one compressed object of 100 bytes.
ChmBuilder compressedBuilder(quint32 windowUnits, quint64 compressedLength, quint32 windowsPerReset = 1)
{
    // The content object holds only the 4 bytes "abcd", so a compressedLength of 4 fits and 1 <<
    // 20 does not.
    ChmBuilder builder = helpBuilder();
    builder.addFile(ChmFormat::ResetTableObject, resetTable(compressedLength));
    builder.addFile(ChmFormat::ControlDataObject, controlData(windowUnits, windowsPerReset));
    builder.addFile(ChmFormat::ContentObject, "abcd");
    // Section 1 is the compressed section: the object claims 100 bytes at offset 0 there, which
    // forces the tables to be read.
    builder.addEntry("/packed.htm", 1, 0, 100);
    return builder;
}

// A second listing chunk that names the compression tables at the given starts in the content, and an
// index chunk, the root, that leads every name to it: chmlib finds the tables there.
void addIndexedTables(ChmBuilder& builder, quint64 table, quint64 control, quint64 content)
{
    // The index chunk becomes chunk 1 and sends every name from "/" on to chunk 2, the listing
    // chunk added next.
    builder.addRawChunk(ChmBuilder::indexChunk({ { "/", 2 } }, 0x1000));
    builder.addRawChunk(ChmBuilder::listingChunk(
        { { ChmFormat::ResetTableObject, 0, table, 0x30 }, { ChmFormat::ControlDataObject, 0, control, 0x1C },
            { ChmFormat::ContentObject, 0, content, 4 } },
        0x1000));
    // Chunk 1, the index chunk, becomes the root, so lookups through the index reach chunk 2
    // rather than the builder's first listing chunk.
    builder.setIndexRoot(1);
}

// Sound tables in the listing chunk, and in the chunk chmlib reaches through the index a copy of the
// control data whose reset interval spans no window: chmlib divides by it.
ChmBuilder tablesTwiceBuilder()
{
    ChmBuilder builder = helpBuilder();
    // addFile returns where the object starts in the content, which the index listing below
    // reuses.
    const quint64 table = builder.addFile(ChmFormat::ResetTableObject, resetTable(4));
    builder.addFile(ChmFormat::ControlDataObject, controlData(2));
    const quint64 content = builder.addFile(ChmFormat::ContentObject, "abcd");
    // Control data with windowsPerReset 0; the index listing names the control data table at this
    // start.
    const quint64 zero = builder.addFile("/zero.bin", controlData(2, 0));
    builder.addEntry("/packed.htm", 1, 0, 100);
    addIndexedTables(builder, table, zero, content);
    return builder;
}

} // namespace

class TestHelpFile : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole run; every fixture is written into it.
    QTemporaryDir m_dir;
    // Numbers the fixture files so that no fixture overwrites an earlier one during the run.
    int m_serial = 0;

    QString writeFile(const QByteArray& bytes)
    {
        const QString name = m_dir.filePath(QStringLiteral("help-%1.chm").arg(++m_serial));
        QFile file(name);
        // A fixture that could not be written whole would make every later check meaningless, so
        // the run stops.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the fixture");
        return name;
    }

private slots:
    void readsContentsIndexContextsAndTopics()
    {
        HelpFile help;
        QVERIFY2(help.open(writeFile(helpBuilder().build())), qPrintable(help.errorString()));
        QCOMPARE(help.title(), QStringLiteral("Package Manager Help"));
        QCOMPARE(help.defaultTopic(), QStringLiteral("/index.htm"));
        QCOMPARE(help.contentsFile(), QStringLiteral("/toc.hhc"));
        QCOMPARE(render(help.contents()),
            QStringLiteral("Welcome[index.htm]{Wizard & steps[html/topic.htm]};About[html/about.htm]"));
        QCOMPARE(render(help.keywordIndex()),
            QStringLiteral("Package[Welcome=index.htm,Wizard=html/topic.htm];Wizard[html/topic.htm]"));

        // findKeyword ignores case and matches entry names, returning that entry's links: "wizard"
        // matches only the top-level Wizard entry, and "PACKAGE" returns the two links of Package.
        QCOMPARE(help.findKeyword("wizard"), QList<HelpLink>({ { "Wizard", "html/topic.htm" } }));
        QCOMPARE(help.findKeyword("PACKAGE").size(), 2);
        QVERIFY(help.findKeyword("missing").isEmpty());

        // Context paths come back with a leading '/', as in the context table written by
        // helpBuilder.
        QCOMPARE(help.topicForContext(100), QStringLiteral("/html/topic.htm"));
        QCOMPARE(help.topicForContext(7), QStringLiteral("/index.htm"));
        QVERIFY(help.topicForContext(8).isEmpty());

        QCOMPARE(help.readObject("/html/topic.htm").value(), QByteArray("<html><body>Topic</body></html>"));
        // Paths are matched without regard to case, a "#" fragment is dropped and a leading '/' is
        // added.
        QCOMPARE(help.readObject("HTML/Topic.htm#part").value(), QByteArray("<html><body>Topic</body></html>"));
        // ".." is resolved against the folder before it.
        QCOMPARE(help.readObject("html/../index.htm").value(), QByteArray("<html><body>Welcome</body></html>"));
        QCOMPARE(help.readObject("/html/about.htm").value(), QByteArray());
        // A missing object gives no value and an error text that names the path.
        QVERIFY(!help.readObject("/nothing.htm").has_value());
        QVERIFY(help.errorString().contains("/nothing.htm"));

        help.close();
        QVERIFY(!help.isOpen());
        // After close every read fails.
        QVERIFY(!help.readObject("/index.htm").has_value());
    }

    void sitemapsAreFoundWithoutTheSystemRecord()
    {
        HelpFile help;
        // Without #SYSTEM, helpBuilder(false) also leaves out the context tables, so the sitemaps
        // must be found from the directory alone.
        QVERIFY2(help.open(writeFile(helpBuilder(false).build())), qPrintable(help.errorString()));
        QCOMPARE(help.contentsFile(), QStringLiteral("/toc.hhc"));
        QCOMPARE(help.indexFile(), QStringLiteral("/index.hhk"));
        QCOMPARE(help.contents().size(), 2);
        QVERIFY(help.defaultTopic().isEmpty());
        QVERIFY(help.topicForContext(100).isEmpty());
    }

    void corruptFilesAreRefusedWithAMessage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = helpBuilder().build();
        // Offsets of the directory header and of the first listing chunk, the bases for the fields
        // patched below.
        const qint64 itsp = ChmBuilder::DirectoryOffset;
        const qint64 chunk = ChmBuilder::FirstChunkOffset;
        // Copies the good build and applies one change, so each row differs from a file that opens
        // in just one place.
        auto with = [&](auto change) {
            QByteArray bytes = good;
            change(bytes);
            return bytes;
        };
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("text") << QByteArray("This is not a help file at all, just some text to be read.").repeated(3);
        QTest::newRow("header cut") << good.left(0x50);
        // Cut 40 bytes into the first listing chunk.
        QTest::newRow("directory cut") << good.left(chunk + 40);
        QTest::newRow("version 4") << with([](QByteArray& b) { patch32(b, 4, 4); });
        QTest::newRow("directory beyond the file")
            << with([](QByteArray& b) { patch64(b, ChmFormat::ItsfDirectoryOffsetAt, 1u << 30); });
        // Offset plus length overflows 64 bits, so a check that adds them first would see a small,
        // in-range sum.
        QTest::newRow("directory length wraps")
            << with([](QByteArray& b) { patch64(b, ChmFormat::ItsfDirectoryLengthAt, ~quint64(0) - 0x40); });
        QTest::newRow("content beyond the file")
            << with([](QByteArray& b) { patch64(b, ChmFormat::ItsfDataOffsetAt, 1u << 30); });
        QTest::newRow("directory header") << with([&](QByteArray& b) { b[itsp] = 'X'; });
        QTest::newRow("chunk size 0") << with([&](QByteArray& b) { patch32(b, itsp + 0x10, 0); });
        // The chunk size field set to 0 and to 1 GiB in the two rows.
        QTest::newRow("chunk size 1 GiB") << with([&](QByteArray& b) { patch32(b, itsp + 0x10, 1u << 30); });
        // Root chunk 5 where the build has fewer chunks.
        QTest::newRow("root chunk out of range") << with([&](QByteArray& b) { patch32(b, itsp + 0x1C, 5); });
        QTest::newRow("unknown chunk") << with([&](QByteArray& b) { b[chunk] = 'Q'; });
        // More free space than a 0x1000-byte chunk holds.
        QTest::newRow("free space above the chunk") << with([&](QByteArray& b) { patch32(b, chunk + 4, 0x2000); });
        QTest::newRow("name longer than a path") << with([&](QByteArray& b) {
            // Sets the length of the first entry's name, which starts 0x14 bytes into the chunk,
            // to more than a path can hold.
            b[chunk + 0x14] = char(0x84);
            b[chunk + 0x15] = char(0x60);
        });
        QTest::newRow("number without end")
            << with([&](QByteArray& b) { b.replace(chunk + 0x14, 12, QByteArray(12, char(0xFF))); });
        QTest::newRow("free space leaves no room for the header")
            << with([&](QByteArray& b) { patch32(b, chunk + 4, 0xFF0); });

        ChmBuilder loop = helpBuilder();
        // The root index chunk, chunk 1, sends "/" back to chunk 1.
        loop.addRawChunk(ChmBuilder::indexChunk({ { "/", 1 } }, 0x1000));
        loop.setIndexRoot(1);
        QTest::newRow("index chunk leads to itself") << loop.build();
        ChmBuilder astray = helpBuilder();
        // Sends "/" to chunk 9, which does not exist.
        astray.addRawChunk(ChmBuilder::indexChunk({ { "/", 9 } }, 0x1000));
        astray.setIndexRoot(1);
        QTest::newRow("index chunk leads outside") << astray.build();

        ChmBuilder section = helpBuilder();
        // Section 2, where only sections 0 and 1 are used.
        section.addEntry("/odd.htm", 2, 0, 10);
        QTest::newRow("unknown section") << section.build();
        ChmBuilder compressed = helpBuilder();
        // An object in the compressed section while the file has no compression tables.
        compressed.addEntry("/packed.htm", 1, 0, 100);
        QTest::newRow("compressed without tables") << compressed.build();

        QTest::newRow("window size not a power of two") << compressedBuilder(3, 4).build();
        QTest::newRow("window size too large") << compressedBuilder(128, 4).build();
        QTest::newRow("compressed block larger than the content") << compressedBuilder(2, 1u << 20).build();
        // Control data that gives 0 windows per reset.
        QTest::newRow("no windows per reset") << compressedBuilder(2, 4, 0).build();

        // chmlib finds its tables by name through the index chunks, and compares names up to a NUL
        // without regard to case: a second entry of the name may be the one it reads.
        QTest::newRow("tables twice, the copy in the index chunks divides by zero") << tablesTwiceBuilder().build();
        // A control data name followed by a NUL and more text; compared up to the NUL it equals
        // the real name. It is added first and holds 0 windows per reset.
        ChmBuilder nul = helpBuilder();
        nul.addFile(
            QString::fromLatin1(QByteArray(ChmFormat::ControlDataObject) + QByteArray("\0x", 2)), controlData(2, 0));
        nul.addFile(ChmFormat::ControlDataObject, controlData(2));
        nul.addFile(ChmFormat::ResetTableObject, resetTable(4));
        nul.addFile(ChmFormat::ContentObject, "abcd");
        nul.addEntry("/packed.htm", 1, 0, 100);
        QTest::newRow("tables twice, one name ends in a NUL") << nul.build();
        ChmBuilder upper = compressedBuilder(2, 4);
        // A second content object whose name differs from the real one only in case.
        upper.addFile(QString::fromLatin1(ChmFormat::ContentObject).toUpper(), "abcd");
        QTest::newRow("tables twice, in another case") << upper.build();
        // chmlib reads the tables when it opens the file, even when nothing is compressed.
        ChmBuilder uncompressed = helpBuilder();
        uncompressed.addFile(ChmFormat::ResetTableObject, resetTable(4));
        // Version 1 control data with a window field of 1, which the row name reads as a one-byte
        // window.
        uncompressed.addFile(ChmFormat::ControlDataObject, controlData(1, 1, 1));
        uncompressed.addFile(ChmFormat::ContentObject, "abcd");
        QTest::newRow("window of one byte in a file with nothing compressed") << uncompressed.build();
    }
    void corruptFilesAreRefusedWithAMessage()
    {
        QFETCH(QByteArray, bytes);
        HelpFile help;
        // Every row must fail to open, leave the file closed, give a "Cannot " message, and make
        // reads fail.
        QVERIFY(!help.open(writeFile(bytes)));
        QVERIFY(!help.isOpen());
        QVERIFY(help.errorString().startsWith("Cannot "));
        QVERIFY(!help.readObject("/index.htm").has_value());
    }

    void soundCompressionTablesAreAccepted()
    {
        HelpFile help;
        // A 64 KiB window and one block of 4 bytes within the 4-byte content.
        QVERIFY2(help.open(writeFile(compressedBuilder(2, 4).build())), qPrintable(help.errorString()));
        // Only the presence of the object is checked; its data is never decompressed.
        QVERIFY(help.hasObject("/packed.htm"));

        // Found through an index chunk, as chmlib looks for them.
        ChmBuilder indexed = helpBuilder();
        // The names mean nothing here; only the index chunk's listing names these objects as the
        // compression tables.
        const quint64 table = indexed.addFile("/table.bin", resetTable(4));
        const quint64 control = indexed.addFile("/control.bin", controlData(2));
        const quint64 content = indexed.addFile("/content.bin", "abcd");
        addIndexedTables(indexed, table, control, content);
        // The same HelpFile is opened a second time, onto a new file.
        QVERIFY2(help.open(writeFile(indexed.build())), qPrintable(help.errorString()));
        // An object in section 0 still reads as stored.
        QCOMPARE(help.readObject("/index.htm").value(), QByteArray("<html><body>Welcome</body></html>"));
    }

    // The help file the build compiles for the program: its pages are compressed, the largest one over
    // several blocks, and every one reads back byte for byte as written in the help project.
    void theProgramsHelpFileReadsBackWhole()
    {
        const QString name = ProgramHelp::fileName();
        // Fails when the help compiler is installed but no file was built; skips only when no
        // compiler could have built it.
        if (!QFileInfo::exists(name)) {
            if (ProgramHelp::compilerInstalled())
                QFAIL("chmcmd is installed, but the build compiled no PackageManager.chm");
            QSKIP("chmcmd is not installed, so the build compiled no help file");
        }
        HelpFile help;
        QVERIFY2(help.open(name), qPrintable(help.errorString()));
        QCOMPARE(help.title(), QStringLiteral("Package Manager Help"));
        QCOMPARE(help.defaultTopic(), QStringLiteral("/welcome.htm"));
        // Locale 0x409 with code page windows-1252.
        QCOMPARE(help.locale(), 0x409u);
        QCOMPARE(help.codePage(), QByteArray("windows-1252"));
        QCOMPARE(render(help.contents()),
            QStringLiteral("Welcome[welcome.htm];Getting started[]{Start page[startpage.htm];Package wizard[wizard.htm]"
                           "{Libraries in the wizard[wizard.htm#libraries]}};Command reference[reference.htm]"));
        QCOMPARE(help.findKeyword("start page"), QList<HelpLink>({ { "Start page", "startpage.htm" } }));
        QCOMPARE(help.findKeyword("Creating a package").size(), 2);
        QCOMPARE(help.findKeyword("library steps").size(), 1);

        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        ChmLayout layout;
        QString error;
        // Reads the header, then the directory from the slice that the header locates, to inspect
        // the stored layout itself.
        QVERIFY(ChmDirectory::readHeader(bytes, bytes.size(), layout.header, error));
        QVERIFY(ChmDirectory::readDirectory(
            QByteArrayView(bytes).sliced(layout.header.directoryOffset, layout.header.directoryLength), bytes.size(),
            layout, error));
        const ChmObject* large = layout.find("/reference.htm");
        QVERIFY(large);
        // Section 1 holds the compressed objects.
        QCOMPARE(large->section, 1u);
        // More than two 32 KiB blocks, so reading it crosses block boundaries.
        QVERIFY2(large->length > 2 * 0x8000, "the large page should span more than two compressed blocks");

        for (const char* page : { "reference.htm", "welcome.htm", "startpage.htm", "wizard.htm", "help.css",
                 "contents.hhc", "keywords.hhk" }) {
            QFile source(ProgramHelp::sourceFile(page));
            QVERIFY2(source.open(QIODevice::ReadOnly), qPrintable(source.fileName()));
            // Paths without a leading '/' are accepted, as the earlier test shows.
            const auto object = help.readObject(page);
            QVERIFY2(object.has_value(), qPrintable(help.errorString()));
            QVERIFY2(*object == source.readAll(), page);
        }
    }

    void missingFileIsAnError()
    {
        HelpFile help;
        // The file is never created in the folder, and the message must name it.
        QVERIFY(!help.open(m_dir.filePath("PackageManager.chm")));
        QVERIFY(help.errorString().contains("PackageManager.chm"));
    }

    void objectsOutsideTheFileAreNotRead()
    {
        ChmBuilder builder = helpBuilder();
        // One object starts 1 GiB into a small file, the other claims 2^40 bytes; the messages say
        // "outside" and "too large" respectively.
        builder.addEntry("/far.htm", 0, 1u << 30, 10);
        builder.addEntry("/huge.htm", 0, 0, quint64(1) << 40);
        HelpFile help;
        QVERIFY2(help.open(writeFile(builder.build())), qPrintable(help.errorString()));
        QVERIFY(!help.readObject("/far.htm").has_value());
        QVERIFY(help.errorString().contains("outside"));
        QVERIFY(!help.readObject("/huge.htm").has_value());
        QVERIFY(help.errorString().contains("too large"));
        // Failed reads leave the file open, and other objects still read.
        QVERIFY(help.readObject("/index.htm").has_value());
    }

    void hostileSitemapsAreReadSafely()
    {
        HelpFile help;
        ChmBuilder builder;
        // 5000 nested lists, then an object whose quoted value never closes; the open succeeds and
        // the value becomes entry "deep" with no links.
        builder.addFile("/toc.hhc",
            QByteArray("<UL>").repeated(5000) + "<LI><OBJECT type=text/sitemap>" + "<param name=Name value=\"deep");
        // An index that starts with bytes FF FE and has a NUL after each character gives an empty
        // keyword index rather than failing the open.
        builder.addFile("/index.hhk", QByteArray("\xff\xfe<\0U\0L\0", 8));
        QVERIFY2(help.open(writeFile(builder.build())), qPrintable(help.errorString()));
        QCOMPARE(render(help.contents()), QStringLiteral("deep[]"));
        QVERIFY(help.keywordIndex().isEmpty());
    }

    void sitemapParsing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tree");
        QTest::newRow("nested lists")
            << "<ul><li><object type='text/sitemap'><param name='Name' value='A'><param name='Local' value='a.htm'>"
               "</object><ul><li><object type='text/sitemap'><param name='Name' value='B'></object></ul>"
               "<li><object type='text/sitemap'><param name='Name' value='C'></object></ul>"
            << "A[a.htm]{B[]};C[]";
        // Tags and attribute names in any case, unquoted values, and items never closed.
        QTest::newRow("any case, bare values, no closing tags")
            << "<Ul><lI><oBjEcT TYPE=TEXT/SITEMAP><PARAM NAME=name VALUE=One><param name=LOCAL value=1.htm>"
               "<LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"Two\">"
            << "One[1.htm];Two[]";
        // Named and numeric references are decoded, while an unknown name such as "&bogus;" and a
        // lone '&' stay as written.
        QTest::newRow("character references") << "<OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"a &amp; b "
                                                 "&lt;c&gt; &#233;&#x41; &bogus; &\">"
                                              << QString::fromUtf8("a & b <c> éA &bogus; &[]");
        // "#x0000041" has nine characters and is decoded to "A"; "#x00000041" has ten and is kept
        // as text.
        QTest::newRow("reference names up to nine characters")
            << "<OBJECT type=text/sitemap><param name=Name value=\"&#x0000041;&#x00000041;\">"
            << "A&#x00000041;[]";
        // Each ampersand could begin a reference; looking for its end must not run to the value's end.
        QTest::newRow("a million ampersands")
            << "<OBJECT type=text/sitemap><param name=Name value=\"" + QString(1'000'000, u'&') + "amp;&lt;&#65;\">"
            << QString(1'000'000, u'&') + "<A[]";
        // Markup inside a comment is skipped, and the site properties object gives no entry even
        // though it has a Name.
        QTest::newRow("comments and other objects ignored")
            << "<!-- <OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"X\"> --><OBJECT type=\"text/site "
               "properties\"><param name=\"Name\" value=\"Y\"></OBJECT><OBJECT type=\"text/sitemap\"><param "
               "name=\"Name\" value=\"Z\"></OBJECT>"
            << "Z[]";
        // Extra closing tags at the top level are ignored.
        QTest::newRow("list closed too often") << "</UL></UL><OBJECT type=text/sitemap><param name=Name value=A>"
                                               << "A[]";
        QTest::newRow("unterminated quote") << "<OBJECT type=text/sitemap><param name=Name value=\"A"
                                            << "A[]";
        QTest::newRow("unterminated tag") << "<OBJECT type=text/sitemap><param name=Name value=A"
                                          << "A[]";
        QTest::newRow("stray angle brackets") << "< <> <<>>= =<OBJECT type=text/sitemap><param name=Name value=x>"
                                              << "x[]";
        // An object with no Name gives no entry.
        QTest::newRow("empty objects dropped") << "<OBJECT type=text/sitemap></OBJECT>"
                                               << "";
        QTest::newRow("only text") << "no tags here"
                                   << "";
    }
    void sitemapParsing()
    {
        QFETCH(QString, text);
        QFETCH(QString, tree);
        QCOMPARE(render(HelpSitemap::parse(text)), tree);
    }

    void deepListsAreCapped()
    {
        QString text;
        // 200 levels, each with an entry, so the tree could be 200 deep without the cap.
        for (int i = 0; i < 200; ++i)
            text += QStringLiteral("<UL><LI><OBJECT type=text/sitemap><param name=Name value=%1></OBJECT>").arg(i);
        const QList<HelpSitemapEntry> tree = HelpSitemap::parse(text);
        QCOMPARE(depth(tree), HelpSitemap::MaxDepth);
    }

    void sitemapTextEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("codePage");
        QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9") << QString::fromUtf8("café") << QByteArray();
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xef\xbb\xbf"
                                                      "caf\xc3\xa9")
                                        << QString::fromUtf8("café") << QByteArray();
        // Not valid UTF-8 and no code page, so the bytes read as Windows-1252: 0xE9 gives é and
        // 0x80 the euro sign.
        QTest::newRow("Windows code page") << QByteArray("caf\xe9 \x80") << QString::fromUtf8("café €") << QByteArray();
        QTest::newRow("Cyrillic code page")
            << QByteArray("\xcf\xf0\xe8") << QString::fromUtf8("При") << QByteArray("windows-1251");
        // Bytes that are valid UTF-8 are read as UTF-8 even when a code page is named.
        QTest::newRow("UTF-8 before the code page")
            << QByteArray("\xd0\x9f") << QString::fromUtf8("П") << QByteArray("windows-1251");
        // An unknown code page name decodes as in the row without one.
        QTest::newRow("unknown code page")
            << QByteArray("caf\xe9") << QString::fromUtf8("café") << QByteArray("no-such-codec");
    }
    void sitemapTextEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QFETCH(QByteArray, codePage);
        QCOMPARE(HelpSitemap::decodeText(bytes, codePage), text);
    }

    void systemRecordIsReadWithinItsLength()
    {
        // "Title" is given without a closing NUL and still reads whole, while "a.hhc" includes its
        // NUL.
        const QByteArray record
            = ChmBuilder::systemRecord({ { 3, QByteArray("Title") }, { 0, QByteArray("a.hhc", 6) } });
        QCOMPARE(HelpFileParts::readSystem(record).title, QStringLiteral("Title"));
        QCOMPARE(HelpFileParts::readSystem(record).contentsFile, QStringLiteral("/a.hhc"));
        QByteArray lying = record;
        // Sets the length of the first record, at offset 6, to 0xFFFF, far beyond the data, so its
        // text is ignored.
        qToLittleEndian(quint16(0xFFFF), lying.data() + 6);
        QVERIFY(HelpFileParts::readSystem(lying).title.isEmpty());
        // Seven bytes end inside the first record.
        QVERIFY(HelpFileParts::readSystem(record.left(7)).title.isEmpty());
        QVERIFY(HelpFileParts::readSystem(QByteArray()).title.isEmpty());
    }

    void systemTextsAreInTheCodePageOfTheFilesLanguage()
    {
        // The title comes before the language record, as files have it.
        QByteArray locale(28, '\0');
        // Locale 0x0419 in the first four bytes of a 28-byte type 4 record.
        qToLittleEndian(quint32(0x0419), locale.data());
        // The title bytes are in the locale's code page and come before the locale record, so they
        // decode correctly only if the texts are decoded after the whole record is read.
        const QByteArray record = ChmBuilder::systemRecord({ { 3, QByteArray("\xd1\xef\xf0\xe0\xe2\xea\xe0", 8) },
            { 4, locale }, { 2, QByteArray("a.htm", 6) }, { 0, QByteArray("ru.hhc", 7) } });
        const HelpSystemInfo info = HelpFileParts::readSystem(record);
        QCOMPARE(info.locale, 0x0419u);
        QCOMPARE(info.title, QString::fromUtf8("Справка"));
        QCOMPARE(info.defaultTopic, QStringLiteral("/a.htm"));
        QCOMPARE(info.contentsFile, QStringLiteral("/ru.hhc"));
        // A type 4 record of only 2 bytes is too short to hold a locale, so the locale stays 0.
        QCOMPARE(HelpFileParts::readSystem(ChmBuilder::systemRecord({ { 4, QByteArray("\x19\x04", 2) } })).locale, 0u);

        ChmBuilder builder = helpBuilder(false);
        builder.addFile("/#SYSTEM", record);
        // The contents file is in the same code page and must decode through the locale that
        // #SYSTEM gives.
        builder.addFile("/ru.hhc",
            "<UL><LI><OBJECT type=\"text/sitemap\"><param name=\"Name\" value=\"\xcf\xf0\xe8\xec\xe5\xf0\">"
            "<param name=\"Local\" value=\"a.htm\"></OBJECT></UL>");
        HelpFile help;
        QVERIFY2(help.open(writeFile(builder.build())), qPrintable(help.errorString()));
        QCOMPARE(help.locale(), 0x0419u);
        QCOMPARE(help.codePage(), QByteArray("windows-1251"));
        QCOMPARE(help.title(), QString::fromUtf8("Справка"));
        QCOMPARE(render(help.contents()), QString::fromUtf8("Пример[a.htm]"));
    }

    void contextTablesAreReadWithinTheirLength()
    {
        const auto [ids, strings] = ChmBuilder::contextTables({ { 1, "a.htm" }, { 2, "b.htm" }, { 1, "dup.htm" } });
        QHash<quint32, QString> contexts = HelpFileParts::readContexts(ids, strings);
        // Id 1 appears twice and the first entry is kept, so there are two contexts.
        QCOMPARE(contexts.size(), 2);
        QCOMPARE(contexts.value(1), QStringLiteral("/a.htm"));

        QByteArray lying = ids;
        qToLittleEndian(quint32(0xFFFFFFF0u), lying.data());
        // The count field claims far more entries than exist; only the entries present are read.
        QCOMPARE(HelpFileParts::readContexts(lying, strings).size(), 2);
        // Ten bytes hold the 4-byte count and part of one entry, so no entry is read whole.
        QCOMPARE(HelpFileParts::readContexts(ids.left(10), strings).size(), 0);
        QByteArray beyond = ids;
        // Moves the first entry's string offset, at byte 8, past the end of the strings, so that
        // entry is skipped and the duplicate sets id 1 to "/dup.htm".
        qToLittleEndian(quint32(5000), beyond.data() + 8);
        QCOMPARE(HelpFileParts::readContexts(beyond, strings).value(1), QStringLiteral("/dup.htm"));
        // Cutting the last byte of the strings still leaves "b.htm" readable.
        QCOMPARE(HelpFileParts::readContexts(ids, strings.left(strings.size() - 1)).value(2), QStringLiteral("/b.htm"));
        QVERIFY(HelpFileParts::readContexts(QByteArray("\1", 1), strings).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestHelpFile)
#include "tst_helpfile.moc"
