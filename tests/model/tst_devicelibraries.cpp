/*
 * Tests LoadDeviceLibraries, which reads the library entries of a device definition file and
 * appends to a caller's list the aliases whose type the bit mask selects. Each case writes a
 * definition into a temporary installation through FakeCompilerInstallation and passes its path.
 * Lookups, duplicates and parse errors are therefore all checked against real files.
 */
#include "fixtures/FakeCompilerInstallation.h"
#include "model/DeviceLibraries.h"
#include "model/XmlDocument.h"

#include <QTemporaryDir>
#include <QtTest>

class TestDeviceLibraries : public QObject
{
    Q_OBJECT

private slots:
    void selectsByTypeMaskWithoutDuplicates_data()
    {
        QTest::addColumn<int>("mask");
        QTest::addColumn<QStringList>("aliases");
        // The rows expect mask 1 to pick SYSTEM alone, 6 to pick REGULAR and USER, and 7 all
        // three, with aliases kept in file order.
        QTest::newRow("regular and user") << 6 << QStringList({ "R", "U" });
        QTest::newRow("system") << 1 << QStringList({ "S" });
        QTest::newRow("all") << 7 << QStringList({ "S", "R", "U" });
        QTest::newRow("none") << 0 << QStringList();
    }
    void selectsByTypeMaskWithoutDuplicates()
    {
        QFETCH(int, mask);
        QFETCH(QStringList, aliases);
        QTemporaryDir dir;
        FakeCompilerInstallation compiler(dir.path());
        // These entries must be skipped: a lower-case type (r2), an empty type, an empty alias,
        // and r, whose alias repeats R in a different case.
        const QString file = compiler.addDefinition("P16F84",
            FakeCompilerInstallation::definitionWithLibraries("P16F84",
                {
                    { "SYSTEM", "S" },
                    { "REGULAR", "R" },
                    { "USER", "U" },
                    { "regular", "r2" },
                    { QString(), "noType" },
                    { "USER", QString() },
                    { "REGULAR", "r" },
                }));
        QStringList result;
        LoadDeviceLibraries(file, result, mask);
        QCOMPARE(result, aliases);
    }

    void keepsEntriesAlreadyInTheList()
    {
        QTemporaryDir dir;
        FakeCompilerInstallation compiler(dir.path());
        compiler.addDefinition(
            "A", FakeCompilerInstallation::definitionWithLibraries("A", { { "USER", "Lcd" } }), ".QLK");
        // An alias already in the list in any case is not added again, and the lower-case .qlk
        // path still reaches the file written with .QLK.
        QStringList result { "LCD", "Other" };
        LoadDeviceLibraries(compiler.defsFolder() + "A.qlk", result, 6);
        QCOMPARE(result, QStringList({ "LCD", "Other" }));
    }

    void missingOrEmptyFilesAddNothing()
    {
        QTemporaryDir dir;
        FakeCompilerInstallation compiler(dir.path());
        QStringList result;
        LoadDeviceLibraries(compiler.defsFolder() + "none.qlk", result, 7);
        // A folder path and a definition without LIBRARIES add nothing, just like a missing file.
        LoadDeviceLibraries(compiler.defsFolder(), result, 7);
        LoadDeviceLibraries(compiler.addDefinition("B", "<MCU_INFO><NAME>B</NAME></MCU_INFO>"), result, 7);
        QVERIFY(result.isEmpty());
    }

    void malformedXmlThrows()
    {
        QTemporaryDir dir;
        FakeCompilerInstallation compiler(dir.path());
        const QString file = compiler.addDefinition("C", "<MCU_INFO><LIBRARIES><LIB><TYPE>USER</LIB>");
        QStringList result;
        // Unbalanced tags raise XmlError instead of returning an empty list.
        QVERIFY_THROWS_EXCEPTION(XmlError, LoadDeviceLibraries(file, result, 6));
    }
};

QTEST_GUILESS_MAIN(TestDeviceLibraries)
#include "tst_devicelibraries.moc"
