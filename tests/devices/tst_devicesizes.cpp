// The search by memory reads only what the three sizes depend on; whatever a file holds, whole or
// damaged, it must give exactly the sizes of a full load of the file.
#include "DeviceSizesCheck.h"
#include "fixtures/QlkWriter.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <pugixml.hpp>
#include <sstream>
#include <sys/stat.h>
#include <vector>

namespace {

using W = QlkWriter;

struct Family
{
    const char* seed;
    int architecture;
    // Several families take presets from the file name (the dsPIC family, the PIC18 choice).
    QStringList deviceNames;
};

const std::vector<Family>& families()
{
    static const std::vector<Family> list = {
        { "8051", DeviceArchitecture::I8051, { "C8051F340", "AT89S8253" } },
        { "avr", DeviceArchitecture::Avr, { "ATMEGA328P" } },
        { "dspic", DeviceArchitecture::DsPic, { "P24FJ128GA010", "P30F4011", "P33FJ256GP710", "P33EP512MU810" } },
        { "pic16", DeviceArchitecture::Pic, { "P16F877A", "P16F1829LIN" } },
        { "pic18", DeviceArchitecture::Pic, { "P18F4550" } },
        { "pic32", DeviceArchitecture::Pic32, { "P32MX795F512L" } },
        { "arm", DeviceArchitecture::Arm, { "STM32F407VG" } },
        { "ft90x", DeviceArchitecture::Ft90x, { "FT900" } },
    };
    return list;
}

// The seed files of the device-definition fuzz target, without the byte that picks the family.
QByteArray seed(const char* family)
{
    QFile file(qEnvironmentVariable("PM_SOURCE_DIR") + "/fuzz/corpus/qlk/seed-" + family + ".qlk");
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll().mid(1);
}

QByteArray save(const pugi::xml_document& document)
{
    std::ostringstream out;
    document.save(out, "", pugi::format_raw);
    return QByteArray::fromStdString(out.str());
}

// Every node of the document in document order, the document element first.
std::vector<pugi::xml_node> nodesOf(pugi::xml_document& document)
{
    std::vector<pugi::xml_node> nodes;
    struct Collect : pugi::xml_tree_walker
    {
        std::vector<pugi::xml_node>* nodes = nullptr;
        bool for_each(pugi::xml_node& node) override
        {
            nodes->push_back(node);
            return true;
        }
    } walker;
    walker.nodes = &nodes;
    document.traverse(walker);
    return nodes;
}

// The seed changed at the nth node: removed, or the text of a text node replaced.
enum class Damage { Remove, NotANumber, Empty, Blanks };

QByteArray damaged(const QByteArray& text, size_t n, Damage damage)
{
    pugi::xml_document document;
    if (!document.load_buffer(text.constData(), size_t(text.size()), pugi::parse_default | pugi::parse_comments))
        return QByteArray();
    const std::vector<pugi::xml_node> nodes = nodesOf(document);
    if (n >= nodes.size())
        return QByteArray();
    pugi::xml_node node = nodes[n];
    if (damage == Damage::Remove) {
        node.parent().remove_child(node);
    } else if (node.type() == pugi::node_pcdata) {
        node.set_value(damage == Damage::NotANumber ? "x" : damage == Damage::Empty ? "" : "  ");
    } else {
        return QByteArray();
    }
    return save(document);
}

} // namespace

class TestDeviceSizes : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    // Each seed read by every family: mostly files of another family, with their faults.
    void seedsUnderEveryFamily()
    {
        for (const Family& source : families()) {
            const QByteArray text = seed(source.seed);
            QVERIFY2(!text.isEmpty(), source.seed);
            for (const Family& reader : families()) {
                for (const QString& name : reader.deviceNames) {
                    const QString path = W::writeRaw(m_dir.path(), name + ".qlk", text);
                    QVERIFY(CheckedDeviceSizes(reader.architecture, name, path).has_value());
                }
            }
        }
    }

    // Each element of a seed removed in turn, each text made no number, empty or blank: every
    // required element missing, every early end of a load, every fault a family counts.
    void everyDamageOfTheSeeds_data()
    {
        QTest::addColumn<int>("family");
        QTest::addColumn<int>("damage");
        for (int f = 0; f < int(families().size()); ++f) {
            for (Damage d : { Damage::Remove, Damage::NotANumber, Damage::Empty, Damage::Blanks })
                QTest::addRow("%s %d", families()[size_t(f)].seed, int(d)) << f << int(d);
        }
    }
    void everyDamageOfTheSeeds()
    {
        QFETCH(int, family);
        QFETCH(int, damage);
        const Family& f = families()[size_t(family)];
        const QByteArray text = seed(f.seed);
        QVERIFY(!text.isEmpty());
        int files = 0;
        for (size_t n = 0;; ++n) {
            pugi::xml_document probe;
            probe.load_buffer(text.constData(), size_t(text.size()), pugi::parse_default | pugi::parse_comments);
            if (n >= nodesOf(probe).size())
                break;
            const QByteArray changed = damaged(text, n, Damage(damage));
            if (changed.isEmpty())
                continue;
            ++files;
            for (const QString& name : f.deviceNames) {
                const QString path = W::writeRaw(m_dir.path(), name + ".qlk", changed);
                QVERIFY(CheckedDeviceSizes(f.architecture, name, path).has_value());
                if (QTest::currentTestFailed())
                    QFAIL(qPrintable("The damaged file: " + QString::fromUtf8(changed)));
            }
        }
        QVERIFY(files > 10);
    }

    // The library entries of a PIC18 file count a fault for a blank file name, which keeps BADRAM
    // and EEPROM from being read; the size-only read judges the names as the full load does.
    void pic18LibraryNames_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("eeprom");
        QTest::newRow("name") << QByteArray("__Lib_System") << 256;
        QTest::newRow("empty") << QByteArray() << 0;
        QTest::newRow("blanks") << QByteArray("  ") << 0;
        QTest::newRow("tab and line break") << QByteArray("\t\n") << 0;
        QTest::newRow("character reference blank") << QByteArray("&#x20;&#x9;") << 0;
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF") << 0;
        QTest::newRow("no-break space") << QByteArray("\xC2\xA0") << 256;
        QTest::newRow("invalid UTF-8") << QByteArray("\xFF") << 256;
        QTest::newRow("comment only") << QByteArray("<!-- x -->") << 0;
        QTest::newRow("CDATA blank") << QByteArray("<![CDATA[ ]]>") << 0;
    }
    void pic18LibraryNames()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, eeprom);
        const QByteArray body = W::range("ROM", 0, 0x7FFF).toUtf8() + W::range("RAM", 0, 0xFFF).toUtf8()
            + "<GPREND>0xF60</GPREND><CALLSTACK><MAX>31</MAX></CALLSTACK>"
            + "<IVT><V><ADDRESS>8</ADDRESS><NAME>HI</NAME></V><V><ADDRESS>0x18</ADDRESS><NAME>LO</NAME></V></IVT>"
            + "<LIBRARIES><LIB><TYPE>SYSTEM</TYPE><FILE>" + file + "</FILE><ALIAS>System</ALIAS></LIB></LIBRARIES>"
            + W::range("EEPROM", 0, 0xFF).toUtf8();
        const QString path = W::writeRaw(m_dir.path(), "P18F4550.qlk",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DEVICE>" + body + "</DEVICE>\n");
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Pic, "P18F4550", path), (DeviceSizes { 32768, 3936, eeprom }));
    }

    // What is not a regular file is no definition, and a pipe must not hold the search up.
    void onlyRegularFilesAreRead()
    {
        QVERIFY(QDir(m_dir.path()).mkdir("P16F84.qlk"));
        QVERIFY(!CheckedDeviceSizes(DeviceArchitecture::Pic, "P16F84", m_dir.filePath("P16F84.qlk")).has_value());
        const QString pipe = m_dir.filePath("P16F628.qlk");
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(!CheckedDeviceSizes(DeviceArchitecture::Pic, "P16F628", pipe).has_value());
        QVERIFY(!CheckedDeviceSizes(DeviceArchitecture::Pic, "none", m_dir.filePath("none.qlk")).has_value());
        QVERIFY(!CheckedDeviceSizes(DeviceArchitecture::Pic, "none", m_dir.filePath("none/x.qlk")).has_value());
        QVERIFY(!CheckedDeviceSizes(DeviceArchitecture::Pic, "none", QString()).has_value());
        const QString link = m_dir.filePath("P16F88.qlk");
        QVERIFY(QFile::link(m_dir.filePath("gone.qlk"), link));
        QVERIFY(!CheckedDeviceSizes(DeviceArchitecture::Pic, "P16F88", link).has_value());
        const QString file = W::write(m_dir.path(), "P16F87.qlk", W::range("ROM", 0, 4095) + "<RAM/>");
        QVERIFY(QFile::link(file, m_dir.filePath("P16F86.qlk")));
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Pic, "P16F86", m_dir.filePath("P16F86.qlk")),
            (DeviceSizes { 4096, 0, 0 }));
    }

    // Files larger than the reader's buffer, empty files, and one reader for many files.
    void filesOfAnySize()
    {
        const QString body = W::element("DEVICE_NAME", "ATMEGA") + W::range("ROM", 0, 0x1FFF)
            + W::range("RAM", 0x100, 0x4FF) + W::range("IO", 0x20, 0x5F) + W::range("RX", 0, 0x1F) + "<IVT>"
            + W::vector("0", "RESET") + W::vector("2", "INT0") + "</IVT>"
            + "<INTERNAL><A> 2 3</A><B> 2 3</B><C/><D> 2</D><E> 2</E></INTERNAL><LIBRARIES/>"
            + W::range("EEPROM", 0, 0x1FF);
        const QString small = W::write(m_dir.path(), "small.qlk", body);
        const QString large = W::write(m_dir.path(), "large.qlk",
            body + "<!--" + QString(int(DeviceSizeReader::MaxBufferedFileSize), QLatin1Char('x')) + " -->");
        const QString empty = W::writeRaw(m_dir.path(), "empty.qlk", QByteArray());
        const DeviceSizes expected { 16384, 1024, 512 };
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Avr, "large", large), expected);
        QCOMPARE(CheckedDeviceSizes(DeviceArchitecture::Avr, "empty", empty), DeviceSizes {});

        DeviceSizeReader reader;
        for (const QString& path : { large, small, empty, small, large, small }) {
            const std::optional<DeviceSizes> sizes = reader.Read(DeviceArchitecture::Avr, "dev", path);
            QCOMPARE(sizes, ReadDeviceSizesFullLoad(DeviceArchitecture::Avr, "dev", path));
        }
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestDeviceSizes)
#include "tst_devicesizes.moc"
