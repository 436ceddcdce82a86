/*
 * Tests the backup file that bundles several package files behind a header naming a compiler, and
 * the list of installed packages kept in an ini file. Helpers assemble the backup format by hand
 * from little-endian integers and length-prefixed texts, so damaged files can be made byte by byte
 * and each reader message checked. The writer puts the header and then one package after another
 * into a QBuffer; the reader parses the whole device first, then copies single packages out by
 * index.
 */
#include "fixtures/FileContents.h"
#include "model/InstalledPackageList.h"
#include "model/PackageBackupFile.h"
#include "model/PackageBackupFormat.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using fixtures::touch;

namespace {

// Four little-endian bytes: 1 gives 01 00 00 00.
QByteArray u32(quint32 v)
{
    QByteArray b(4, Qt::Uninitialized);
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

// Eight little-endian bytes, used for package sizes.
QByteArray u64(quint64 v)
{
    QByteArray b(8, Qt::Uninitialized);
    qToLittleEndian<quint64>(v, b.data());
    return b;
}

// A text as the reader expects it: a 32-bit length, then the raw bytes with no terminator; "P"
// gives 01 00 00 00 followed by 'P'.
QByteArray text(const QByteArray& bytes)
{
    return u32(quint32(bytes.size())) + bytes;
}

// The magic bytes, then the format version, by default the current one.
QByteArray header(quint32 version = PackageBackupFormat::FormatVersion)
{
    return QByteArray(PackageBackupFormat::Magic, PackageBackupFormat::MagicSize) + u32(version);
}

} // namespace

class TestPackageBackupFile : public QObject
{
    Q_OBJECT

private slots:
    // Writes two packages and a failed third, then reads the buffer back and copies each package
    // out.
    void roundTrip()
    {
        QTemporaryDir dir;
        const QByteArray first(300 * 1024, 'a'); // more than one copy chunk
        touch(dir.filePath(QStringLiteral("a.qpkg")), first);
        // A zero-length package must round-trip as well.
        touch(dir.filePath(QStringLiteral("b.qpkg")), QByteArray());

        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        PackageBackupWriter writer(buffer);
        // The header promises two packages, the number of packages that are written successfully
        // below.
        QVERIFY(writer.writeHeader(QStringLiteral("vantoC ULTRA for ARM"), 2));
        QVERIFY(writer.writePackage(QStringLiteral("Ünïcode, pkg"), dir.filePath(QStringLiteral("a.qpkg"))));
        QVERIFY(writer.writePackage(QStringLiteral("Empty"), dir.filePath(QStringLiteral("b.qpkg"))));
        // A missing source file makes writePackage fail with a message naming the cause.
        QVERIFY(!writer.writePackage(QStringLiteral("Gone"), dir.filePath(QStringLiteral("none.qpkg"))));
        QVERIFY(writer.errorString().contains(QStringLiteral("cannot be read")));

        // Reads from the start of the same buffer the writer filled.
        buffer.seek(0);
        PackageBackupReader reader;
        // The failed package wrote nothing, so the file is whole with two packages.
        QVERIFY2(reader.read(buffer), qPrintable(reader.errorString()));
        QCOMPARE(reader.compiler(), QStringLiteral("vantoC ULTRA for ARM"));
        QCOMPARE(reader.entries().size(), 2);
        QCOMPARE(reader.entries().at(0).name, QStringLiteral("Ünïcode, pkg"));
        // The empty package is recorded with size 0.
        QCOMPARE(reader.entries().at(1).size, 0);

        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QVERIFY(reader.copyPackage(0, out));
        QCOMPARE(out.data(), first);
        QBuffer empty;
        empty.open(QIODevice::WriteOnly);
        QVERIFY(reader.copyPackage(1, empty));
        QVERIFY(empty.data().isEmpty());
        // An index past the last package is refused.
        QVERIFY(!reader.copyPackage(2, empty));
    }

    // Each row pairs damaged bytes with a fragment the reader's error message must contain.
    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray compiler = text("vantoC ULTRA for PIC");
        QTest::newRow("empty") << QByteArray() << "not a package backup";
        // The first bytes of a package file fail on the magic.
        QTest::newRow("package file instead")
            << QByteArray("V\x03\x00\x00\x05\x00\x00\x00", 8) << "not a package backup";
        // Five bytes end inside the magic, which reads as a wrong file, not a short header.
        QTest::newRow("cut in the magic") << header().left(5) << "not a package backup";
        // A complete magic without a version counts as a header that ends early.
        QTest::newRow("no version") << header().left(PackageBackupFormat::MagicSize) << "ends inside its header";
        // A later version is refused, and the message names it.
        QTest::newRow("later version") << header(2) + compiler + u32(0) << "version 2";
        // A compiler name one byte over MaxTextBytes is refused although all its bytes are
        // present.
        QTest::newRow("compiler name too long") << header() + u32(PackageBackupFormat::MaxTextBytes + 1)
                + QByteArray(PackageBackupFormat::MaxTextBytes + 1, 'x')
                + u32(0) << "bytes long";
        // A length of 100 with only three bytes after it.
        QTest::newRow("compiler name beyond the end") << header() + u32(100) + "abc"
                                                      << "bytes long";
        QTest::newRow("no count") << header() + compiler << "ends inside its header";
        // A count of 4294967295 with no records after it is refused by naming the count.
        QTest::newRow("count the file cannot hold") << header() + compiler + u32(0xffffffffu) << "claims 4294967295";
        // Even with one whole record present the count is still what is reported.
        QTest::newRow("count beyond the whole records")
            << header() + compiler + u32(0xffffffffu) + text("P") + u64(0) + QByteArray(20, 'x') << "claims 4294967295";
        // A name whose length runs past the end is the defect named, not the package count before it.
        QTest::newRow("name length beyond the end")
            << header() + compiler + u32(1) + u32(0xfffffff0u) << "a package name is 4294967280 bytes long, but only 0";
        // With two packages announced and three bytes left, the message gives the name length and
        // the three remaining bytes.
        QTest::newRow("name length beyond the rest") << header() + compiler + u32(2) + u32(0xfffffff0u) + "abc"
                                                     << "is 4294967280 bytes long, but only 3";
        // A name one byte over MaxTextBytes is refused even though the file holds all its bytes.
        QTest::newRow("name too long for a name") << header() + compiler + u32(1)
                + u32(PackageBackupFormat::MaxTextBytes + 1) + QByteArray(PackageBackupFormat::MaxTextBytes + 1, 'x')
                + u64(0) << "more than the 4096 a name may have";
        // A size of 1000 with only ten bytes left.
        QTest::newRow("package beyond the end")
            << header() + compiler + u32(1) + text("P") + u64(1000) + QByteArray(10, 'x') << "cut short";
        // The largest 64-bit size is reported as cut short as well.
        QTest::newRow("huge package size")
            << header() + compiler + u32(1) + text("P") + u64(~quint64(0)) + QByteArray(10, 'x') << "cut short";
        // Seven bytes where the eight-byte size should be.
        QTest::newRow("cut inside a record")
            << header() + compiler + u32(1) + text("P") + QByteArray(7, 0) << "ends inside the record";
        // One byte after the last package's two bytes is refused.
        QTest::newRow("bytes after the last package") << header() + compiler + u32(1) + text("P") + u64(2) + "ab" + "!"
                                                      << "bytes follow";
    }
    // Reads each damaged row from a read-only buffer and expects failure with the row's message
    // fragment.
    void damagedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        PackageBackupReader reader;
        QVERIFY(!reader.read(buffer));
        QVERIFY2(reader.errorString().contains(message), qPrintable(reader.errorString()));
    }

    // Writes and reads the installed list, including an empty list, empty paths and a folder
    // standing where the file should be.
    void installedListRoundTrip()
    {
        QTemporaryDir dir;
        const QString file = InstalledPackageList::fileName(dir.path());
        // The list lives in Packages/packages.ini below the given folder.
        QCOMPARE(file, dir.filePath(QStringLiteral("Packages/packages.ini")));
        // Names with a backslash, a comma and an equals sign, characters an ini file gives meaning
        // to, must come back verbatim.
        const QStringList names { QStringLiteral("My Lib"), QStringLiteral("a\\b, c"), QStringLiteral("x=y") };
        QString error;
        QVERIFY(InstalledPackageList::write(file, names, error));
        QCOMPARE(InstalledPackageList::read(file), names);
        QVERIFY(InstalledPackageList::write(file, {}, error));
        QVERIFY(InstalledPackageList::read(file).isEmpty());
        // An empty folder gives no file name, and reading an empty name gives an empty list.
        QVERIFY(InstalledPackageList::fileName(QString()).isEmpty());
        QVERIFY(InstalledPackageList::read(QString()).isEmpty());
        // A folder where the file should be: the list cannot be written, and nothing is lost.
        const QString blocked = dir.filePath(QStringLiteral("b/Packages/packages.ini"));
        // mkpath on the file's own path leaves a directory there, so writing it must fail.
        QVERIFY(QDir().mkpath(blocked));
        QVERIFY(!InstalledPackageList::write(blocked, names, error));
        // The error names the path that could not be written.
        QVERIFY(error.contains(blocked));
    }

    // A list written elsewhere, with a byte-order mark, CRLF line ends and other letter case in
    // folder, file and section names, is still found and read.
    void installedListOfAWindowsCopy()
    {
        QTemporaryDir dir;
        touch(dir.filePath(QStringLiteral("PACKAGES/Packages.INI")),
            "\xef\xbb\xbf[PACKAGECOUNT]\r\nvalue=1\r\n[packages]\r\npackage1=Old\r\n");
        // A trailing slash on the folder is accepted, and the existing file is found despite its
        // different letter case.
        const QString file = InstalledPackageList::fileName(dir.path() + QLatin1Char('/'));
        QCOMPARE(file, dir.filePath(QStringLiteral("PACKAGES/Packages.INI")));
        QCOMPARE(InstalledPackageList::read(file), QStringList { "Old" });
    }
};

QTEST_MAIN(TestPackageBackupFile)
#include "tst_packagebackupfile.moc"
