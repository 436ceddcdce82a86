/*
 * Checks the device-list operations of the Devices page against a small package: building
 * check-list rows, ticking and unticking a device, inverting the list, copying it as text, parsing
 * pasted or appended text, and choosing a column count. Every test builds its own Fixture, so the
 * library's devices and the Modified flag start from a known state; most tests assert both the
 * resulting device list and whether Modified was set. Several tests repeat an operation with
 * CurrentLibrary set to -1 to show it leaves the package alone.
 */
#include "app/devices/DeviceListOps.h"
#include "model/LibraryPackage.h"

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QSignalSpy>
#include <QtTest>

namespace {

// A package whose compiler lists P16F84A (compiled), P18F452 (definition missing) and PIC10F200,
// with one library selected.
struct Fixture
{
    TLibraryPackage package;
    TLibrary* library = nullptr;

    // Held names go into the library as given, in their own case and order and without checking
    // them against the compiler, so tests can hold unknown names such as "UNKNOWN1" or "OLD".
    explicit Fixture(const QStringList& held = {})
    {
        package.Compiler.Devices.addObject(QStringLiteral("P16F84A"), 0);
        package.Compiler.Devices.addObject(QStringLiteral("P18F452"), 1);
        package.Compiler.Devices.addObject(QStringLiteral("PIC10F200"), 0);
        library = package.AddLibrary(QStringLiteral("Lib"));
        package.CurrentLibrary = 0;
        for (const QString& d : held)
            library->AddDevice(d);
    }
    QStringList devices() const { return library->Devices.strings(); }
};

} // namespace

class TestDeviceListOps : public QObject
{
    Q_OBJECT

private slots:
    // The fixture has exactly one library, so only index 0 finds it; -1, 1 and -7 must all give
    // null.
    void currentLibraryIsNullOutsideTheList_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("found");
        QTest::newRow("none") << -1 << false;
        QTest::newRow("first") << 0 << true;
        QTest::newRow("past end") << 1 << false;
        QTest::newRow("far negative") << -7 << false;
    }
    void currentLibraryIsNullOutsideTheList()
    {
        QFETCH(int, index);
        QFETCH(bool, found);
        Fixture f;
        f.package.CurrentLibrary = index;
        QCOMPARE(CurrentLibraryOf(&f.package) != nullptr, found);
        // A null package also gives a null library rather than failing.
        QVERIFY(!CurrentLibraryOf(nullptr));
    }

    void rowsFollowTheCompilerOrderAndCarryFlags()
    {
        // The held names differ in case from the compiler's ("pic10f200") and include one the
        // compiler lacks; each expected row is name, compiler object value and ticked flag, ticked
        // is matched without case, and "UNKNOWN1" gets no row because rows come from the
        // compiler's list.
        Fixture f({ QStringLiteral("pic10f200"), QStringLiteral("P18F452"), QStringLiteral("UNKNOWN1") });
        const QList<DeviceRow> all = DeviceCheckListRows(&f.package, false);
        const QList<DeviceRow> expectedAll { { QStringLiteral("P16F84A"), 0, false },
            { QStringLiteral("P18F452"), 1, true }, { QStringLiteral("PIC10F200"), 0, true } };
        QCOMPARE(all, expectedAll);
        // With true only the ticked rows remain, still in compiler order.
        const QList<DeviceRow> selected = DeviceCheckListRows(&f.package, true);
        const QList<DeviceRow> expectedSelected { { QStringLiteral("P18F452"), 1, true },
            { QStringLiteral("PIC10F200"), 0, true } };
        QCOMPARE(selected, expectedSelected);
    }

    void rowsWithoutLibrary()
    {
        Fixture f({ QStringLiteral("P16F84A") });
        // Without a current library every row is listed unticked and the selected-only view is
        // empty.
        f.package.CurrentLibrary = -1;
        const QList<DeviceRow> all = DeviceCheckListRows(&f.package, false);
        QCOMPARE(all.size(), 3);
        for (const DeviceRow& r : all)
            QVERIFY(!r.ticked);
        QVERIFY(DeviceCheckListRows(&f.package, true).isEmpty());
    }

    void fillShowsMissingDefinitionsBoldWithoutTogglingAnything()
    {
        Fixture f({ QStringLiteral("P18F452") });
        QListWidget list;
        int changes = 0;
        // Counts itemChanged: filling must set check states without emitting it, and must not set
        // Modified either.
        connect(&list, &QListWidget::itemChanged, &list, [&] { ++changes; });
        for (bool onlySelected : { false, true }) {
            FillDeviceCheckList(&f.package, &list, onlySelected);
            // P18F452 is row 1 of the full list but row 0 when only ticked rows show; its UserRole
            // data carries the compiler's object value 1.
            const int row = onlySelected ? 0 : 1;
            QCOMPARE(list.count(), onlySelected ? 1 : 3);
            QCOMPARE(list.item(row)->text(), QStringLiteral("P18F452"));
            QVERIFY(list.item(row)->font().bold());
            QCOMPARE(list.item(row)->checkState(), Qt::Checked);
            QCOMPARE(list.item(row)->data(Qt::UserRole).toInt(), 1);
        }
        // Filling the same widget again replaces its rows; row 0 is now P16F84A, plain and
        // unchecked.
        FillDeviceCheckList(&f.package, &list, false);
        QVERIFY(!list.item(0)->font().bold());
        QCOMPARE(list.item(0)->checkState(), Qt::Unchecked);
        QCOMPARE(changes, 0);
        QVERIFY(!f.package.Modified);
    }

    void toggleAddsAndRemoves()
    {
        Fixture f;
        QListWidget list;
        FillDeviceCheckList(&f.package, &list, false);
        // Setting the check state alone changes only the widget; ToggleDeviceFromCheckList reads
        // the row's state into the library and returns true when the library changed.
        list.item(2)->setCheckState(Qt::Checked);
        QVERIFY(ToggleDeviceFromCheckList(&f.package, &list, 2));
        QCOMPARE(f.devices(), QStringList { QStringLiteral("PIC10F200") });
        QVERIFY(f.package.Modified);
        f.package.Modified = false;
        // A second call with the same state changes nothing, so it returns false and Modified
        // stays clear.
        QVERIFY(!ToggleDeviceFromCheckList(&f.package, &list, 2));
        QVERIFY(!f.package.Modified);
        list.item(2)->setCheckState(Qt::Unchecked);
        QVERIFY(ToggleDeviceFromCheckList(&f.package, &list, 2));
        QVERIFY(f.devices().isEmpty());
        // Row 7 lies outside the three-row list and gives false.
        QVERIFY(!ToggleDeviceFromCheckList(&f.package, &list, 7));
    }

    void toggleWithoutLibraryDoesNothing()
    {
        Fixture f;
        f.package.CurrentLibrary = -1;
        QVERIFY(!ToggleDevice(&f.package, QStringLiteral("P16F84A"), true));
        QVERIFY(f.devices().isEmpty());
        QVERIFY(!f.package.Modified);
    }

    // Inverting leaves the compiler's devices that were not held, in compiler order; every row,
    // even the one that empties the list, must set Modified.
    void invert_data()
    {
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("expected");
        const QStringList all { QStringLiteral("P16F84A"), QStringLiteral("P18F452"), QStringLiteral("PIC10F200") };
        QTest::newRow("full") << all << QStringList();
        QTest::newRow("empty") << QStringList() << all;
        // "X9" is unknown to the compiler and disappears; "p18f452" counts as held although its
        // case differs.
        QTest::newRow("unknown dropped, case ignored") << QStringList { QStringLiteral("X9"),
            QStringLiteral("p18f452") } << QStringList { QStringLiteral("P16F84A"), QStringLiteral("PIC10F200") };
    }
    void invert()
    {
        QFETCH(QStringList, held);
        QFETCH(QStringList, expected);
        Fixture f(held);
        InvertDeviceList(&f.package);
        QCOMPARE(f.devices(), expected);
        QVERIFY(f.package.Modified);
    }

    void copyTextEndsEveryLineWithCrLf()
    {
        Fixture f({ QStringLiteral("X"), QStringLiteral("Y") });
        // Each device is followed by CR LF, the last one too; an empty library gives an empty
        // string, not a lone line end.
        QCOMPARE(DeviceListClipboardText(&f.package), QStringLiteral("X\r\nY\r\n"));
        Fixture empty;
        QCOMPARE(DeviceListClipboardText(&empty.package), QString());
        QVERIFY(!f.package.Modified);
    }

    // CR, LF and CR LF each end a line; a NUL ends the whole text; blanks and trailing spaces are
    // kept; a line end at the very end adds no empty line; empty text gives no lines.
    void splitLines_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("crlf") << QStringLiteral("A\r\nB\r\n") << QStringList { "A", "B" };
        QTest::newRow("mixed") << QStringLiteral("A\rB\nC") << QStringList { "A", "B", "C" };
        QTest::newRow("nul ends") << QString(QStringLiteral("A\r\n")) + QChar(0) + QStringLiteral("B")
                                  << QStringList { "A" };
        QTest::newRow("nul mid line") << QStringLiteral("A") + QChar(0) + QStringLiteral("B") << QStringList { "A" };
        QTest::newRow("blank kept") << QStringLiteral("A \n\nB") << QStringList { "A ", "", "B" };
        QTest::newRow("lone cr at end") << QStringLiteral("A\r") << QStringList { "A" };
        QTest::newRow("empty") << QString() << QStringList();
    }
    void splitLines()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(SplitDeviceLines(text), lines);
    }

    void pasteKeepsKnownNamesInCompilerSpelling_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("known and unknown")
            << QStringLiteral("P16F84A\r\nABC1\r\np18f452\r\n") << QStringList { "P16F84A", "P18F452" };
        // Lines are not trimmed, so "P16F84A " with its trailing space matches no device and the
        // paste leaves the library empty.
        QTest::newRow("trailing blank") << QStringLiteral("P16F84A \r\n") << QStringList();
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("duplicates once") << QStringLiteral("pic10f200\nPIC10F200") << QStringList { "PIC10F200" };
    }
    void pasteKeepsKnownNamesInCompilerSpelling()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        // The held "P18F452" and "OLD" are replaced in every row, so an empty paste empties the
        // library and still sets Modified.
        Fixture f({ QStringLiteral("P18F452"), QStringLiteral("OLD") });
        PasteDeviceListFromText(&f.package, text);
        QCOMPARE(f.devices(), expected);
        QVERIFY(f.package.Modified);
    }

    void appendKeepsOrderAndAddsNoDuplicates()
    {
        Fixture f({ QStringLiteral("PIC10F200") });
        // Existing entries stay first; new known names follow in text order, "p18f452" in the
        // compiler's spelling, and the already held PIC10F200 is not added twice.
        AppendDeviceListFromText(&f.package, QStringLiteral("p18f452\r\nPIC10F200\r\nP16F84A"));
        QCOMPARE(f.devices(), (QStringList { "PIC10F200", "P18F452", "P16F84A" }));
        QVERIFY(f.package.Modified);
        f.package.Modified = false;
        // Appending nothing changes no device yet still sets Modified.
        AppendDeviceListFromText(&f.package, QString());
        QCOMPARE(f.devices().size(), 3);
        QVERIFY(f.package.Modified);
    }

    void withoutLibraryNothingChanges()
    {
        // Without a current library paste, append and invert all leave the devices and Modified
        // alone.
        Fixture f({ QStringLiteral("P16F84A") });
        f.package.CurrentLibrary = -1;
        PasteDeviceListFromText(&f.package, QStringLiteral("P18F452"));
        AppendDeviceListFromText(&f.package, QStringLiteral("P18F452"));
        InvertDeviceList(&f.package);
        QCOMPARE(f.devices(), QStringList { QStringLiteral("P16F84A") });
        QVERIFY(!f.package.Modified);
    }

    // Goes through the application clipboard: copy writes the CR LF text, paste replaces the
    // library with it, and append adds it after what the library holds.
    void clipboardRoundTrip()
    {
        Fixture from({ QStringLiteral("PIC10F200"), QStringLiteral("P16F84A") });
        CopyDeviceListToClipboard(&from.package);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("PIC10F200\r\nP16F84A\r\n"));
        Fixture to({ QStringLiteral("P18F452") });
        PasteDeviceListFromClipboard(&to.package);
        QCOMPARE(to.devices(), (QStringList { "PIC10F200", "P16F84A" }));
        Fixture more({ QStringLiteral("P18F452") });
        AppendDeviceListFromClipboard(&more.package);
        QCOMPARE(more.devices(), (QStringList { "P18F452", "PIC10F200", "P16F84A" }));
    }

    // The rows pin the results: a width of 100 with widest 0 gives 4 columns, 300 with widest 75
    // gives 3, a width narrower than one column still gives 1, and no width gives 1.
    void columnCount_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("widest");
        QTest::addColumn<int>("columns");
        QTest::newRow("empty list") << 100 << 0 << 4;
        QTest::newRow("fits three") << 300 << 75 << 3;
        QTest::newRow("narrower than a column") << 50 << 75 << 1;
        QTest::newRow("no width") << 0 << 0 << 1;
    }
    void columnCount()
    {
        QFETCH(int, width);
        QFETCH(int, widest);
        QFETCH(int, columns);
        QCOMPARE(DeviceColumnCount(width, widest), columns);
    }
};

QTEST_MAIN(TestDeviceListOps)
#include "tst_devicelistops.moc"
