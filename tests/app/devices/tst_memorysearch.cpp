/*
 * Tests the search by memory size at two levels. First the pure helpers: SizeMeets compares one
 * size with a value under one of six operators, StrToInt32 parses a typed value, and
 * CountMemoryCriteria counts how many ticked criteria a device's sizes meet. Then
 * ApplyMemoryFilter runs on fixtures of 8051 devices whose definitions QlkWriter writes with known
 * sizes, while FakeSearchProgress records the caption, positions, start, finish and a scripted
 * cancel. Finally SelectByMemoryDialog is driven through DevicesPage actions and DeviceSearches,
 * checking kept choices, layout and the error box for a bad value. Each data-driven test reads
 * rows from its matching _data function.
 */
#include "ScriptedDialogs.h"
#include "SearchTestSupport.h"
#include "app/devices/DeviceSearches.h"
#include "app/devices/DevicesPage.h"
#include "app/devices/MemorySearch.h"
#include "app/devices/ProgressWindow.h"
#include "app/devices/SelectByMemoryDialog.h"
#include "fixtures/QlkWriter.h"
#include "readers/devices/DeviceSizes.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <array>
#include <sys/stat.h>

// Lets QTest::addColumn and QFETCH carry these two types as test data.
Q_DECLARE_METATYPE(MemoryFilter)
Q_DECLARE_METATYPE(DeviceSizes)

namespace {

using W = QlkWriter;

// An 8051 definition with the given program, data and EEPROM sizes in bytes (0: no such memory).
QByteArray Definition8051(qint64 Program, qint64 Data, qint64 Eeprom)
{
    // Each size above 0 becomes a range from 0 to size-1; for example, a program size of 8192
    // gives ROM 0 to 8191. A size of 0 leaves that memory out altogether.
    QString body;
    if (Program > 0)
        body += W::range("ROM", 0, Program - 1);
    if (Data > 0)
        body += W::range("DATA", 0, Data - 1);
    if (Eeprom > 0)
        body += W::range("EEPROM", 0, Eeprom - 1);
    return W::document(body).toUtf8();
}

MemoryCriterion Ticked(SizeOperator Op, const QString& Value)
{
    // The operator is stored as its int index and the value as text, so a bad number only shows up
    // when the search parses it.
    return MemoryCriterion { true, int(Op), Value };
}

// Five 8051 devices of known sizes (program, data, EEPROM), and one whose definition is missing.
struct Sized8051
{
    // The package fixture holds six device names; NODEF gets no definition file at all.
    SearchPackageFixture f;
    // InLibrary lists devices already in the library before a search runs; by default the library
    // is empty.
    explicit Sized8051(const QStringList& InLibrary = {})
        : f(Architecture8051, { "A", "B", "C", "D", "E", "NODEF" }, InLibrary)
    {
        f.install.addDefinition("A", Definition8051(8192, 256, 1024));
        f.install.addDefinition("B", Definition8051(32768, 128, 0));
        f.install.addDefinition("C", Definition8051(65536, 256, 4096));
        f.install.addDefinition("D", Definition8051(4096, 128, 0));
        // A name written in other letter case on disk, as a folder copied from Windows may hold it.
        f.install.addDefinition("E", Definition8051(32768, 512, 2048), ".QLK");
    }
};

} // namespace

class TestMemorySearch : public QObject
{
    Q_OBJECT

private slots:
    void sizeComparison_data();
    void sizeComparison();
    void valueConversion_data();
    void valueConversion();
    void countingCriteria_data();
    void countingCriteria();
    void memoryFilter_data();
    void memoryFilter();
    void deselectRemovesMatches();
    void badValueStopsBeforeAnything();
    void definitionsByTheirExactSpelling();
    void cancelRestoresAndArchitectureWithoutClass();
    void dialogFromDevicesPageKeepsChoices();
    void dialogReportsBadValue();
    void dialogRowsLineUp_data();
    void dialogRowsLineUp();
};

// Builds 18 rows, one for each of the six operators against sizes below, equal to and above the
// value 20, plus three edge rows.
void TestMemorySearch::sizeComparison_data()
{
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("met");
    const int less = 10, equal = 20, greater = 30, value = 20;
    // Indexed as expected[operator][size column], with the columns being 10, 20 and 30. For
    // example, >= with size 10 against 20 is false.
    const bool expected[6][3] = {
        { false, true, false }, // =
        { false, false, true }, // >
        { false, true, true }, // >=
        { true, false, false }, // <
        { true, true, false }, // <=
        { true, false, true }, // <>
    };
    // Used only to name the rows; it is indexed by operator from 0 to 5.
    const QStringList texts = SizeOperatorTexts();
    for (int op = 0; op < 6; ++op) {
        const int sizes[3] = { less, equal, greater };
        for (int s = 0; s < 3; ++s)
            QTest::addRow("%s, size %d", qPrintable(texts.at(op)), sizes[s])
                << op << sizes[s] << value << expected[op][s];
    }
    // Compared as signed numbers: a size wrapped past 2^31 is below any positive value.
    QTest::newRow("wrapped size is negative") << int(SizeOperator::Less) << int(0x80000000u) << 0 << true;
    // Operator indexes outside 0 to 5 are never met, even when the size equals the value.
    QTest::newRow("item -1 is never met") << -1 << 20 << 20 << false;
    QTest::newRow("item 6 is never met") << 6 << 20 << 20 << false;
}

void TestMemorySearch::sizeComparison()
{
    QFETCH(int, op);
    QFETCH(int, size);
    QFETCH(int, value);
    QFETCH(bool, met);
    // The argument order is size, operator index, value.
    QCOMPARE(SizeMeets(size, op, value), met);
}

// The full signed 32-bit range is accepted. An empty text, a suffix, 2^31 and a fraction are all
// rejected.
void TestMemorySearch::valueConversion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("zero") << "0" << true << 0;
    QTest::newRow("negative") << "-5" << true << -5;
    QTest::newRow("largest") << "2147483647" << true << 2147483647;
    // Written through long long because 2147483648 does not fit in an int before it is negated.
    QTest::newRow("smallest") << "-2147483648" << true << int(-2147483648LL);
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("letters") << "12k" << false << 0;
    QTest::newRow("beyond 32 bits") << "2147483648" << false << 0;
    QTest::newRow("fraction") << "1.5" << false << 0;
}

void TestMemorySearch::valueConversion()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    // For rows that parse, only the value is compared; for failing rows the value column is
    // unused.
    if (ok) {
        QCOMPARE(StrToInt32(text), value);
        return;
    }
    try {
        StrToInt32(text);
        QFAIL("no error for a text that is not a number");
    } catch (const ConversionError& error) {
        // The message quotes the text exactly as typed, for example "'12k' is not a valid integer
        // value".
        QCOMPARE(QString::fromStdString(error.what()), QStringLiteral("'%1' is not a valid integer value").arg(text));
    }
}

void TestMemorySearch::countingCriteria_data()
{
    QTest::addColumn<DeviceSizes>("sizes");
    QTest::addColumn<MemoryFilter>("filter");
    QTest::addColumn<int>("k");
    MemoryFilter programAtLeast32k;
    programAtLeast32k.Program = Ticked(SizeOperator::GreaterOrEqual, "32768");
    // The boundary of >=: 32768 meets it and 32767 does not.
    QTest::newRow("program >= 32768, exactly") << DeviceSizes { 32768, 0, 0 } << programAtLeast32k << 1;
    QTest::newRow("program >= 32768, one less") << DeviceSizes { 32767, 0, 0 } << programAtLeast32k << 0;

    MemoryFilter eepromZero;
    eepromZero.Eeprom = Ticked(SizeOperator::Equal, "0");
    // An EEPROM size of 0 means the device has no EEPROM, and a criterion on a missing memory is
    // never met, even where = 0 or < 100 would hold as numbers.
    QTest::newRow("EEPROM = 0 never met without EEPROM") << DeviceSizes { 1, 1, 0 } << eepromZero << 0;
    MemoryFilter eepromBelow;
    eepromBelow.Eeprom = Ticked(SizeOperator::Less, "100");
    QTest::newRow("EEPROM < 100 never met without EEPROM") << DeviceSizes { 1, 1, 0 } << eepromBelow << 0;
    QTest::newRow("EEPROM < 100 met with 64 bytes") << DeviceSizes { 1, 1, 64 } << eepromBelow << 1;

    MemoryFilter all;
    all.Program = Ticked(SizeOperator::Greater, "1000");
    all.Data = Ticked(SizeOperator::NotEqual, "256");
    all.Eeprom = Ticked(SizeOperator::LessOrEqual, "1024");
    // 2000 > 1000, 128 <> 256 and 512 <= 1024 gives 3. A data size of 256 fails <> and gives 2.
    // Program 10, data 256 and no EEPROM meet none.
    QTest::newRow("three of three") << DeviceSizes { 2000, 128, 512 } << all << 3;
    QTest::newRow("data fails") << DeviceSizes { 2000, 256, 512 } << all << 2;
    QTest::newRow("none") << DeviceSizes { 10, 256, 0 } << all << 0;

    // An unticked row counts for nothing, whatever its operator and value say.
    MemoryFilter unticked = all;
    unticked.Data.Ticked = false;
    // The row is unticked, so its text is never parsed.
    unticked.Data.Value = "not a number";
    QTest::newRow("unticked row ignored") << DeviceSizes { 2000, 256, 512 } << unticked << 2;
}

void TestMemorySearch::countingCriteria()
{
    QFETCH(DeviceSizes, sizes);
    QFETCH(MemoryFilter, filter);
    QFETCH(int, k);
    QCOMPARE(CountMemoryCriteria(sizes, filter), k);
}

void TestMemorySearch::memoryFilter_data()
{
    QTest::addColumn<MemoryFilter>("filter");
    QTest::addColumn<QStringList>("taken");
    // Sizes: A 8192/256/1024, B 32768/128/-, C 65536/256/4096, D 4096/128/-, E 32768/512/2048.
    MemoryFilter f;
    f.Program = Ticked(SizeOperator::GreaterOrEqual, "32768");
    QTest::newRow("program >= 32768") << f << QStringList { "B", "C", "E" };

    f = MemoryFilter {};
    f.Eeprom = Ticked(SizeOperator::Equal, "0");
    // A device without EEPROM fails the criterion, and one with EEPROM has a size above 0, so no
    // device is taken.
    QTest::newRow("EEPROM = 0 takes none") << f << QStringList {};

    f = MemoryFilter {};
    f.Eeprom = Ticked(SizeOperator::Greater, "0");
    // Choice is { With, MatchAll }; { false, true } takes devices meeting no ticked criterion.
    // Only B and D lack EEPROM, and NODEF without a definition is never taken.
    f.Choice = SearchChoice { false, true };
    QTest::newRow("without EEPROM > 0: devices without EEPROM, not the missing one") << f << QStringList { "B", "D" };

    f = MemoryFilter {};
    f.Program = Ticked(SizeOperator::Equal, "32768");
    f.Data = Ticked(SizeOperator::Equal, "256");
    f.Choice = SearchChoice { true, false };
    // With, ANY: A and C have data 256, B and E have program 32768, and D meets neither.
    QTest::newRow("with, ANY of two") << f << QStringList { "A", "B", "C", "E" };
    f.Choice = SearchChoice { true, true };
    // No device has both program 32768 and data 256.
    QTest::newRow("with, ALL of two") << f << QStringList {};
    f.Choice = SearchChoice { false, false };
    // Without, ANY takes a device when at least one criterion is unmet. Each device meets at most
    // one, so all five are taken.
    QTest::newRow("without, ANY: one met but not both") << f << QStringList { "A", "B", "C", "D", "E" };
    f.Data = Ticked(SizeOperator::Equal, "512");
    // E has 32768 and 512, meets both, and so is left out.
    QTest::newRow("without, ANY: the device meeting both is left") << f << QStringList { "A", "B", "C", "D" };
    f.Choice = SearchChoice { false, true };
    // Without, ALL takes only devices meeting neither criterion; B and E meet the program
    // criterion.
    QTest::newRow("without, ALL: devices meeting neither") << f << QStringList { "A", "C", "D" };
}

void TestMemorySearch::memoryFilter()
{
    QFETCH(MemoryFilter, filter);
    QFETCH(QStringList, taken);
    Sized8051 s;
    FakeSearchProgress progress;
    // 0 means the search ran to its end without being cancelled.
    QCOMPARE(ApplyMemoryFilter(&s.f.package, true, progress, filter), 0);
    QCOMPARE(s.f.libraryDevices(), taken);
    // Modified is set only when the search added some device.
    QCOMPARE(s.f.package.Modified, !taken.isEmpty());
    QCOMPARE(progress.caption, QStringLiteral("Checking devices..."));
    // Every row expects the same six positions from 0 to 100, whatever it takes, so each of the
    // fixture's devices is stepped through.
    QCOMPARE(progress.positions, QList<int>({ 0, 20, 40, 60, 80, 100 }));
    QVERIFY(progress.finished);
}

void TestMemorySearch::deselectRemovesMatches()
{
    Sized8051 s({ "A", "B", "NODEF", "D" });
    MemoryFilter f;
    f.Data = Ticked(SizeOperator::LessOrEqual, "128");
    FakeSearchProgress progress;
    QCOMPARE(ApplyMemoryFilter(&s.f.package, false, progress, f), 0);
    // Data <= 128 removes B and D (128 each). A, with 256, stays, and NODEF, without a definition,
    // is never removed.
    QCOMPARE(s.f.libraryDevices(), QStringList({ "A", "NODEF" }));
    QVERIFY(s.f.package.Modified);

    // Without memory, ALL: removes the listed devices meeting no criterion; the one without a
    // definition stays.
    f.Choice = SearchChoice { false, true };
    f.Data = Ticked(SizeOperator::Greater, "1000");
    QCOMPARE(ApplyMemoryFilter(&s.f.package, false, progress, f), 0);
    // A (data 256) meets no criterion and is removed.
    QCOMPARE(s.f.libraryDevices(), QStringList({ "NODEF" }));
}

void TestMemorySearch::badValueStopsBeforeAnything()
{
    // Only EEPROM ticked with "without memory": devices without EEPROM come first and would be taken
    // before the first device with EEPROM met the bad value.
    SearchPackageFixture f(Architecture8051, { "B", "D", "A" });
    f.install.addDefinition("B", Definition8051(32768, 128, 0));
    f.install.addDefinition("D", Definition8051(4096, 128, 0));
    f.install.addDefinition("A", Definition8051(8192, 256, 1024));
    MemoryFilter filter;
    // A ticked row with an empty value.
    filter.Eeprom = Ticked(SizeOperator::Greater, "");
    filter.Choice = SearchChoice { false, true };
    FakeSearchProgress progress;
    try {
        ApplyMemoryFilter(&f.package, true, progress, filter);
        QFAIL("no error for an empty value");
    } catch (const ConversionError& error) {
        QCOMPARE(QString::fromStdString(error.what()), QStringLiteral("'' is not a valid integer value"));
    }
    // The value is parsed before any device is visited: progress never started, and B and D were
    // not taken.
    QVERIFY(!progress.started);
    QVERIFY(f.libraryDevices().isEmpty());
    QVERIFY(!f.package.Modified);

    // Nothing ticked: nothing happens, even with bad values in the rows.
    filter.Eeprom.Ticked = false;
    // With nothing ticked the call returns 0 at once, without starting progress.
    QCOMPARE(ApplyMemoryFilter(&f.package, true, progress, filter), 0);
    QVERIFY(!progress.started);
}

// A folder copied together from Windows and Linux may hold one name in two spellings: each device
// reads the file of its own spelling, the other one only where its own is missing. Anything in the
// folder that is not a file (a pipe here) is no definition and does not hold the search up.
void TestMemorySearch::definitionsByTheirExactSpelling()
{
    // The definitions on disk are spelled F, f and G; g has no file of its own spelling, and
    // PIPE's file is a named pipe.
    SearchPackageFixture f(Architecture8051, { "F", "f", "g", "PIPE" });
    f.install.addDefinition("F", Definition8051(8192, 128, 0));
    f.install.addDefinition("f", Definition8051(32768, 128, 0));
    f.install.addDefinition("G", Definition8051(32768, 128, 0));
    const QString pipe = f.install.defsFolder() + "PIPE.qlk";
    // mkfifo returns 0 once the pipe has been created with owner read and write permission.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    MemoryFilter filter;
    filter.Program = Ticked(SizeOperator::Equal, "32768");
    filter.Choice = SearchChoice { false, true };
    FakeSearchProgress progress;
    // F reads its own file (8192) and fails = 32768, so it is taken. f reads its own file and g
    // falls back to G, both 32768, so they meet the criterion and are not taken.
    QCOMPARE(ApplyMemoryFilter(&f.package, true, progress, filter), 0);
    // Without memory: F (8192) only; f and g meet the criterion, PIPE has no definition.
    QCOMPARE(f.libraryDevices(), QStringList({ "F" }));
}

void TestMemorySearch::cancelRestoresAndArchitectureWithoutClass()
{
    Sized8051 s({ "D" });
    MemoryFilter f;
    f.Program = Ticked(SizeOperator::Greater, "0");
    FakeSearchProgress progress;
    // The fake progress reports Cancel at step 3, and ApplyMemoryFilter then returns 1.
    progress.cancelAt = 3;
    QCOMPARE(ApplyMemoryFilter(&s.f.package, true, progress, f), 1);
    // After a cancel the library is back to D alone; Modified is still set and progress is still
    // finished.
    QCOMPARE(s.f.libraryDevices(), QStringList({ "D" }));
    QVERIFY(s.f.package.Modified);
    QVERIFY(progress.finished);

    // A compiler without a description class: every device with a definition has the sizes 0, 0, 0.
    s.f.package.Compiler.Architecture = ArchitectureORBIT;
    // Under this architecture every device with a definition has sizes of 0, so program = 0 meets
    // all of them.
    f.Program = Ticked(SizeOperator::Equal, "0");
    FakeSearchProgress plain;
    QCOMPARE(ApplyMemoryFilter(&s.f.package, true, plain, f), 0);
    // A, B, C and E follow the D already listed, in fixture order; NODEF stays out.
    QCOMPARE(s.f.libraryDevices(), QStringList({ "D", "A", "B", "C", "E" }));
}

void TestMemorySearch::dialogFromDevicesPageKeepsChoices()
{
    DeviceActions actions;
    DeviceSearches searches(nullptr);
    DevicesPage page(std::ref(actions), &searches);
    Sized8051 s;
    page.setPackage(&s.f.package);
    // Counts devicesChanged; one search should emit it once.
    QSignalSpy changed(&page, &DevicesPage::devicesChanged);

    WhenModal<SelectByMemoryDialog>([](SelectByMemoryDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Select devices by memory"));
        using R = SelectByMemoryDialog;
        QCOMPARE(dialog->operatorBox(R::ProgramRow)->count(), 6);
        // A fresh row is unticked with the value "0", and its operator and value stay disabled
        // until it is ticked.
        QCOMPARE(dialog->valueEdit(R::ProgramRow)->text(), QStringLiteral("0"));
        QVERIFY(!dialog->operatorBox(R::ProgramRow)->isEnabled());
        QVERIFY(!dialog->valueEdit(R::ProgramRow)->isEnabled());
        dialog->tickBox(R::ProgramRow)->click();
        QVERIFY(dialog->operatorBox(R::ProgramRow)->isEnabled());
        QVERIFY(dialog->valueEdit(R::ProgramRow)->isEnabled());
        dialog->operatorBox(R::ProgramRow)->setCurrentIndex(int(SizeOperator::GreaterOrEqual));
        dialog->valueEdit(R::ProgramRow)->selectAll();
        QTest::keyClicks(dialog->valueEdit(R::ProgramRow), "32768x");
        // The edit rejects the typed "x", leaving only the digits.
        QCOMPARE(dialog->valueEdit(R::ProgramRow)->text(), QStringLiteral("32768"));
        // Return confirms the dialog, like OK.
        QTest::keyClick(dialog->valueEdit(R::ProgramRow), Qt::Key_Return);
    });
    actions(ActionId::SelectByMemory)->trigger();
    // These are the same devices as the program >= 32768 row of memoryFilter.
    QCOMPARE(s.f.libraryDevices(), QStringList({ "B", "C", "E" }));
    // 3 devices selected of 6 in the package.
    QCOMPARE(page.deviceListGroup()->title(), QStringLiteral("Device List (3/6)"));
    QCOMPARE(changed.count(), 1);
    QVERIFY(!searches.progressWindow()->isVisible());

    WhenModal<SelectByMemoryDialog>([](SelectByMemoryDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Deselect devices by memory"));
        using R = SelectByMemoryDialog;
        // The deselect dialog opens with the choices made in the select dialog.
        QVERIFY(dialog->tickBox(R::ProgramRow)->isChecked());
        QCOMPARE(dialog->operatorBox(R::ProgramRow)->currentIndex(), int(SizeOperator::GreaterOrEqual));
        QCOMPARE(dialog->valueEdit(R::ProgramRow)->text(), QStringLiteral("32768"));
        dialog->tickBox(R::ProgramRow)->click();
        dialog->tickBox(R::EepromRow)->click();
        dialog->operatorBox(R::EepromRow)->setCurrentIndex(int(SizeOperator::Greater));
        dialog->valueEdit(R::EepromRow)->setText("2048");
        dialog->optionsGroup()->button(1)->click();
        dialog->okButton()->click();
    });
    actions(ActionId::DeselectByMemory)->trigger();
    // EEPROM > 2048 removes only C (4096); E's 2048 is not greater, and B has no EEPROM.
    QCOMPARE(s.f.libraryDevices(), QStringList({ "B", "E" }));

    // Esc leaves everything as it is; the choices are still there next time.
    WhenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    actions(ActionId::DeselectByMemory)->trigger();
    QCOMPARE(s.f.libraryDevices(), QStringList({ "B", "E" }));
    // filter() reads the choices left in the dialog after Esc.
    const MemoryFilter kept = searches.memoryDialog()->filter();
    QVERIFY(!kept.Program.Ticked);
    QVERIFY(kept.Eeprom.Ticked);
    QCOMPARE(kept.Eeprom.Value, QStringLiteral("2048"));
    QVERIFY(kept.Choice.With);
    QVERIFY(!kept.Choice.MatchAll);

    // Without a package the dialog does not open.
    searches.ShowSelectByMemoryDialog(nullptr, true);
    // The dialog was never shown.
    QVERIFY(!searches.memoryDialog()->isVisible());
}

void TestMemorySearch::dialogRowsLineUp_data()
{
    QTest::addColumn<int>("width");
    // 474 is the width the dialog is designed for.
    QTest::newRow("as designed") << 474;
    QTest::newRow("wide") << 900;
}

// The three rows read as one table: each column starts and ends at the same place in every row,
// whatever the lengths of the tick boxes' captions.
void TestMemorySearch::dialogRowsLineUp()
{
    QFETCH(int, width);
    SelectByMemoryDialog dialog(nullptr);
    dialog.resize(width, dialog.height());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Lining up does not make the dialog wider than it was drawn.
    QCOMPARE(dialog.width(), width);
    using R = SelectByMemoryDialog;
    // Returns a widget's left and right x in dialog coordinates, so widgets in different rows can
    // be compared.
    const auto span = [&dialog](QWidget* w) {
        const QPoint left = w->mapTo(&dialog, QPoint(0, 0));
        return qMakePair(left.x(), left.x() + w->width());
    };
    for (R::Row row : { R::DataRow, R::EepromRow }) {
        QCOMPARE(span(dialog.tickBox(row)), span(dialog.tickBox(R::ProgramRow)));
        QCOMPARE(span(dialog.operatorBox(row)), span(dialog.operatorBox(R::ProgramRow)));
        QCOMPARE(span(dialog.valueEdit(row)), span(dialog.valueEdit(R::ProgramRow)));
    }
    // Every caption is shown whole.
    for (R::Row row : { R::ProgramRow, R::DataRow, R::EepromRow })
        QVERIFY(dialog.tickBox(row)->width() >= dialog.tickBox(row)->sizeHint().width());
}

void TestMemorySearch::dialogReportsBadValue()
{
    // Message boxes are answered with Ok and recorded instead of being shown.
    ScriptedDialogs boxes;
    boxes.answerBox(MessageBox::Answer::Ok);
    Sized8051 s;
    DeviceSearches searches(nullptr);
    WhenModal<SelectByMemoryDialog>([](SelectByMemoryDialog* dialog) {
        using R = SelectByMemoryDialog;
        // Unticks every row first, so only the data row is ticked whatever the dialog starts with.
        for (R::Row row : { R::ProgramRow, R::DataRow, R::EepromRow }) {
            if (dialog->tickBox(row)->isChecked())
                dialog->tickBox(row)->click();
        }
        dialog->tickBox(R::DataRow)->click();
        // An empty value must produce one error box quoting '' and leave the library, Modified
        // flag and progress window untouched.
        dialog->valueEdit(R::DataRow)->clear();
        dialog->okButton()->click();
    });
    searches.ShowSelectByMemoryDialog(&s.f.package, true);
    QCOMPARE(boxes.boxTexts(), QStringList({ "'' is not a valid integer value" }));
    QCOMPARE(boxes.boxes().first().kind, MessageBox::Kind::Error);
    QVERIFY(s.f.libraryDevices().isEmpty());
    QVERIFY(!s.f.package.Modified);
    QVERIFY(!searches.progressWindow()->isVisible());
}

QTEST_MAIN(TestMemorySearch)
#include "tst_memorysearch.moc"
