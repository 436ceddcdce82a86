/*
 * Exercises the register search, which selects or deselects a package's devices by the public
 * register names declared in their compiled definitions. The helpers write classic and enhanced
 * compiled definitions through the fixture writers. RegisterInstallation lays out six devices
 * whose files are present, missing, in the wrong format or truncated, so each test can predict
 * which devices a search takes. The tests start small and build up: line cleaning, name counting
 * in one file, the reader each architecture uses, then the filter over a whole package with its
 * progress and warning callback, and last the dialog driven from the devices page and by keys.
 * CancelOnWarning replaces the message box handler while it exists, so a test can press Cancel
 * while the warning is up.
 */
#include "ScriptedDialogs.h"
#include "SearchTestSupport.h"
#include "app/devices/DeviceSearches.h"
#include "app/devices/DevicesPage.h"
#include "app/devices/ProgressWindow.h"
#include "app/devices/RegisterSearch.h"
#include "app/devices/SelectByRegistersDialog.h"
#include "fixtures/EqclWriter.h"
#include "fixtures/QclWriter.h"
#include "readers/libraries/PublicNameScan.h"

#include <QAction>
#include <QButtonGroup>
#include <QFile>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

// Lets SearchChoice be used in QTest data columns and QFETCH, which need a declared metatype.
Q_DECLARE_METATYPE(SearchChoice)

namespace {

using fixtures::QclWriter;

// Flag value given to every name that should count as public; countingNames shows that HIDDEN,
// written with 0x040, is never counted.
constexpr std::uint32_t PublicGlobal = 0x042;

// A classic compiled definition declaring the names as public variables, and one private helper.
QByteArray QclDefinition(const QList<QByteArray>& Names)
{
    QclWriter w;
    w.add(QclWriter::sourceFile("dev.c"));
    for (const QByteArray& name : Names)
        w.add(QclWriter::variable(name, 0, PublicGlobal, 1, 0x20));
    // Written after the public names, so every generated file also holds one non-public variable
    // that searches must ignore.
    w.add(QclWriter::variable("HIDDEN", 0, 0x040));
    return w.bytes();
}

// Enhanced-format counterpart of QclDefinition: the same names, then HIDDEN marked e::Global,
// which readerOfEachFormat expects to be ignored here too.
QByteArray EqclDefinition(const QList<QByteArray>& Names)
{
    namespace e = fixtures::enhanced;
    e::EqclWriter w;
    w.add(e::sourceFile("dev.c"));
    for (const QByteArray& name : Names)
        w.add(e::variable(name, 0));
    w.add(e::variable("HIDDEN", 0, e::Global));
    return w.bytes();
}

// QVERIFY and QCOMPARE inside this helper return from WriteFile only, while a failure is still
// recorded against the running test.
void WriteFile(const QString& Path, const QByteArray& Bytes)
{
    QFile file(Path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(Bytes), Bytes.size());
}

// A compiler of the architecture with six devices: A declares PORTA and TRISA (in other letter case),
// B only PORTA, C neither, MISS1 and MISS2 have no compiled definition, BAD one that cannot be read.
struct RegisterInstallation
{
    // The skipped-device log lines follow this device order: MISS1, then MISS2, then BAD.
    SearchPackageFixture f;
    RegisterInstallation(int Architecture, const QStringList& InLibrary = {})
        : f(Architecture, { "A", "MISS1", "B", "C", "MISS2", "BAD" }, InLibrary)
    {
        // The library extension decides the format, so the same installation serves the classic
        // and the enhanced readers; readerOfEachFormat lists which architectures use which.
        const bool enhanced = f.package.Compiler.LibraryExt == QLatin1String(".eqcl");
        auto compiled = enhanced ? EqclDefinition : QclDefinition;
        const QString ext = f.package.Compiler.LibraryExt;
        // Every device gets a definition entry before any compiled file is written; MISS2 never
        // gets a compiled file at all.
        for (const QString& device : f.package.Compiler.Devices.strings())
            f.install.addDefinition(device);
        WriteFile(f.install.defsFolder() + "A" + ext, compiled({ "porta", "TrisA", "LATA" }));
        // Spelled in upper case on disk, as a folder copied from Windows may hold it.
        WriteFile(f.install.defsFolder() + "B" + ext.toUpper(), compiled({ "PORTA", "LATA" }));
        WriteFile(f.install.defsFolder() + "C" + ext, compiled({ "PORTB" }));
        // Cut to its first 12 bytes so reading fails, which the log reports as "cannot be read".
        WriteFile(f.install.defsFolder() + "BAD" + ext, compiled({ "PORTA", "TRISA" }).left(12));
        // The other format's file is not what this compiler reads.
        WriteFile(f.install.defsFolder() + "MISS1" + (enhanced ? ".qcl" : ".eqcl"), compiled({ "PORTA" }));
    }
};

// Answers the skipped-devices warning and presses the progress window's Cancel meanwhile.
class CancelOnWarning : public MessageBox::Handler
{
public:
    // Installs itself as the message box handler when constructed and puts the previous one back
    // when destroyed, so its scope bounds the interception.
    explicit CancelOnWarning(ProgressWindow* Progress)
        : m_progress(Progress)
    {
        m_previous = MessageBox::setHandler(this);
    }
    ~CancelOnWarning() override { MessageBox::setHandler(m_previous); }
    QStringList texts;
    // Clicking Cancel while the box is being answered means the run sees a cancel right after the
    // warning, even though the box itself answers Ok.
    MessageBox::Answer answer(const MessageBox::Request& request) override
    {
        texts.append(request.text);
        m_progress->cancelButton()->click();
        return MessageBox::Answer::Ok;
    }

private:
    ProgressWindow* m_progress;
    MessageBox::Handler* m_previous = nullptr;
};

} // namespace

class TestRegisterSearch : public QObject
{
    Q_OBJECT

private slots:
    void cleaningLines_data();
    void cleaningLines();
    void countingNames();
    void readerOfEachFormat_data();
    void readerOfEachFormat();
    void registerFilter_data();
    void registerFilter();
    void skippedDevicesWarnOncePerRunAndAreLogged();
    void cancelAfterWarningRestores();
    void dialogFromDevicesPageKeepsNames();
    void dialogKeys();
};

void TestRegisterSearch::cleaningLines_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("cleaned");
    QTest::newRow("blanks around, empty line dropped")
        << QStringList { "  PORTA  ", "", "portb" } << QStringList { "PORTA", "portb" };
    // Characters at or below U+0020 are trimmed at both ends. Tab, 0x01 and carriage return go,
    // inner blanks stay, and the lone "\x1f" line is dropped entirely.
    QTest::newRow("control characters trimmed, inner blanks kept")
        << QStringList { "\t\x01PORT A\r", "\x1f" } << QStringList { "PORT A" };
    // Cleaning does not remove duplicates; registerFilter shows that a repeated name also counts
    // twice.
    QTest::newRow("a name given twice stays twice")
        << QStringList { "TRISA", " TRISA" } << QStringList { "TRISA", "TRISA" };
    QTest::newRow("only blanks") << QStringList { " ", "\t", "" } << QStringList {};
    // Unicode spaces are above U+0020 and stay.
    QTest::newRow("no-break space stays")
        << QStringList { QString(QChar(0xA0)) + "X" } << QStringList { QString(QChar(0xA0)) + "X" };
}

void TestRegisterSearch::cleaningLines()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, cleaned);
    QCOMPARE(CleanRegisterLines(lines), cleaned);
}

void TestRegisterSearch::countingNames()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("dev.qcl");
    WriteFile(path, QclDefinition({ "PortA", "TRISA" }));
    PublicNameScan scan;
    // Returns -1 when CountRegisters fails, so a reading failure can be told apart from zero
    // matches.
    auto count = [&](const QStringList& Names) {
        NameQuery query(Names);
        int k = -1;
        QString error;
        if (!CountRegisters(ArchitecturePIC, path, scan, query, k, error))
            return -1;
        return k;
    };
    // Matching ignores letter case: PortA and TRISA in the file meet PORTA and trisa.
    QCOMPARE(count({ "PORTA", "trisa" }), 2);
    // Each typed name counts once per occurrence if the file has it: PORTA twice plus the absent
    // LATB gives 2.
    QCOMPARE(count({ "PORTA", "PORTA", "LATB" }), 2);
    // Whole names only: PORT does not match PortA as a prefix.
    QCOMPARE(count({ "PORT" }), 0);
    // HIDDEN is in the file but is not public, so it never counts.
    QCOMPARE(count({ "HIDDEN" }), 0);
    // An empty query still succeeds, with 0.
    QCOMPARE(count({}), 0);
}

void TestRegisterSearch::readerOfEachFormat_data()
{
    QTest::addColumn<int>("architecture");
    QTest::addColumn<bool>("enhanced");
    // The first four architectures read classic .qcl files and the last three read enhanced .eqcl
    // files.
    QTest::newRow("PIC") << int(ArchitecturePIC) << false;
    QTest::newRow("dsPIC") << int(ArchitecturedsPIC) << false;
    QTest::newRow("AVR") << int(ArchitectureAVR) << false;
    QTest::newRow("8051") << int(Architecture8051) << false;
    QTest::newRow("PIC32") << int(ArchitecturePIC32) << true;
    QTest::newRow("ARM") << int(ArchitectureARM) << true;
    QTest::newRow("FT90x") << int(ArchitectureFT90x) << true;
}

void TestRegisterSearch::readerOfEachFormat()
{
    QFETCH(int, architecture);
    QFETCH(bool, enhanced);
    QTemporaryDir dir;
    const QString classic = dir.filePath("dev.qcl");
    const QString enhancedFile = dir.filePath("dev.eqcl");
    WriteFile(classic, QclDefinition({ "PORTA" }));
    WriteFile(enhancedFile, EqclDefinition({ "PORTA" }));
    PublicNameScan scan;
    NameQuery query({ "porta", "HIDDEN" });
    int k = -1;
    QString error;
    // The matching format yields 1, because porta meets PORTA and HIDDEN is ignored, and it leaves
    // no error text.
    QVERIFY(CountRegisters(architecture, enhanced ? enhancedFile : classic, scan, query, k, error));
    QCOMPARE(k, 1);
    QVERIFY(error.isEmpty());
    // The other format is not something this reader understands.
    QVERIFY(!CountRegisters(architecture, enhanced ? classic : enhancedFile, scan, query, k, error));
    // A failed read must leave an explanation in error.
    QVERIFY(!error.isEmpty());
}

void TestRegisterSearch::registerFilter_data()
{
    QTest::addColumn<int>("architecture");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<SearchChoice>("choice");
    QTest::addColumn<QStringList>("taken");
    // Each with/without and ALL/ANY combination runs once per format. With PORTA and TRISA, A has
    // both, B only PORTA and C neither. So with ALL takes A, with ANY takes A and B, without ALL
    // takes C (it lacks every name) and without ANY takes B and C (each lacks at least one).
    for (int architecture : { int(ArchitecturePIC), int(ArchitectureARM) }) {
        const char* format = architecture == ArchitecturePIC ? ".qcl" : ".eqcl";
        QTest::addRow("%s with ALL", format)
            << architecture << QStringList { "PORTA", "TRISA" } << SearchChoice { true, true } << QStringList { "A" };
        QTest::addRow("%s with ANY", format) << architecture << QStringList { "PORTA", "TRISA" }
                                             << SearchChoice { true, false } << QStringList { "A", "B" };
        QTest::addRow("%s without ALL", format)
            << architecture << QStringList { "PORTA", "TRISA" } << SearchChoice { false, true } << QStringList { "C" };
        QTest::addRow("%s without ANY", format) << architecture << QStringList { "PORTA", "TRISA" }
                                                << SearchChoice { false, false } << QStringList { "B", "C" };
    }
    // PORTA twice: n = 3, and A and B meet it twice.
    QTest::newRow("a name twice counts twice") << int(ArchitecturePIC) << QStringList { "PORTA", "PORTA", "LATA" }
                                               << SearchChoice { true, true } << QStringList { "A", "B" };
    // The typed lata matches LATA in A and in B whatever the case.
    QTest::newRow("case of the typed name")
        << int(ArchitecturePIC) << QStringList { "lata" } << SearchChoice { true, true } << QStringList { "A", "B" };
}

void TestRegisterSearch::registerFilter()
{
    QFETCH(int, architecture);
    QFETCH(QStringList, names);
    QFETCH(SearchChoice, choice);
    QFETCH(QStringList, taken);
    // The library starts empty here, so select mode (true) leaves exactly the taken devices.
    RegisterInstallation r(architecture);
    FakeSearchProgress progress;
    int warnings = 0;
    // Returns 0 when not cancelled; the warning callback fires once for MISS1, MISS2 and BAD
    // together.
    QCOMPARE(ApplyRegisterFilter(&r.f.package, true, progress, names, choice, [&] { ++warnings; }), 0);
    QCOMPARE(r.f.libraryDevices(), taken);
    QCOMPARE(warnings, 1);
    // Rounded to the nearest, halves to the even neighbour: 6 devices, steps of 20.
    QCOMPARE(progress.positions, QList<int>({ 0, 20, 40, 60, 80, 100 }));
    QCOMPARE(progress.caption, QStringLiteral("Checking devices..."));
}

void TestRegisterSearch::skippedDevicesWarnOncePerRunAndAreLogged()
{
    // Deselect: the skipped devices are neither removed nor counted, not even by "without".
    RegisterInstallation r(ArchitecturePIC, { "A", "MISS1", "B", "C", "MISS2", "BAD" });
    FakeSearchProgress progress;
    int warnings = 0;
    // Deselect, without ALL, PORTA: only C lacks PORTA, so only C is removed and the three skipped
    // devices stay.
    QCOMPARE(ApplyRegisterFilter(
                 &r.f.package, false, progress, { "PORTA" }, SearchChoice { false, true }, [&] { ++warnings; }),
        0);
    QCOMPARE(warnings, 1);
    QCOMPARE(r.f.libraryDevices(), QStringList({ "A", "MISS1", "B", "MISS2", "BAD" }));
    // One heading plus one line per skipped device; a missing file and an unreadable one get
    // different wording.
    QCOMPARE(r.f.log.size(), 4);
    QCOMPARE(r.f.log.at(0), QStringLiteral("Devices skipped by the register search:"));
    QCOMPARE(r.f.log.at(1), QStringLiteral("  MISS1: compiled definition \"MISS1.qcl\" is missing"));
    QCOMPARE(r.f.log.at(2), QStringLiteral("  MISS2: compiled definition \"MISS2.qcl\" is missing"));
    // Only the start is checked, because the reader's own error text follows the colon.
    QVERIFY(r.f.log.at(3).startsWith(QStringLiteral("  BAD: compiled definition \"BAD.qcl\" cannot be read: ")));

    // A second run warns again.
    QCOMPARE(ApplyRegisterFilter(
                 &r.f.package, false, progress, { "PORTA" }, SearchChoice { true, true }, [&] { ++warnings; }),
        0);
    // Deselect with ALL of PORTA removes A and B this time, leaving only the skipped devices.
    QCOMPARE(warnings, 2);
    QCOMPARE(r.f.libraryDevices(), QStringList({ "MISS1", "MISS2", "BAD" }));

    // No name: nothing happens, nothing is read.
    FakeSearchProgress untouched;
    // An empty name list returns before the progress is started and before any warning.
    QCOMPARE(ApplyRegisterFilter(&r.f.package, true, untouched, {}, SearchChoice {}, [&] { ++warnings; }), 0);
    QVERIFY(!untouched.started);
    QCOMPARE(warnings, 2);
}

void TestRegisterSearch::cancelAfterWarningRestores()
{
    RegisterInstallation r(ArchitecturePIC, { "C" });
    FakeSearchProgress progress;
    bool warned = false;
    // The fake progress is set to report a cancel at step 2; the run then returns 1.
    progress.cancelAt = 2;
    QCOMPARE(ApplyRegisterFilter(
                 &r.f.package, true, progress, { "PORTA" }, SearchChoice { true, true }, [&] { warned = true; }),
        1);
    QVERIFY(warned);
    // The device list is put back as it was before the run, yet the package stays flagged Modified
    // and the progress is finished.
    QCOMPARE(r.f.libraryDevices(), QStringList({ "C" }));
    QVERIFY(r.f.package.Modified);
    QVERIFY(progress.finished);
}

void TestRegisterSearch::dialogFromDevicesPageKeepsNames()
{
    // The page triggers the searches through its actions, so the test drives the menu path rather
    // than calling DeviceSearches directly.
    DeviceActions actions;
    DeviceSearches searches(nullptr);
    DevicesPage page(std::ref(actions), &searches);
    RegisterInstallation r(ArchitecturePIC);
    page.setPackage(&r.f.package);
    // Queues Ok for the skipped-devices warning raised by the first search.
    ScriptedDialogs boxes;
    boxes.answerBox(MessageBox::Answer::Ok);

    // Runs once the dialog is modal; the text has padding, a blank line and a tab for cleaning to
    // remove.
    WhenModal<SelectByRegistersDialog>([](SelectByRegistersDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Select devices by registers"));
        QCOMPARE(dialog->registerEdit()->toolTip(), QStringLiteral("Enter one register name per line"));
        dialog->registerEdit()->setPlainText("  PORTA \n\n trisa\t");
        dialog->okButton()->click();
    });
    actions(ActionId::SelectByRegisters)->trigger();
    // Select with ALL of PORTA and trisa takes only A.
    QCOMPARE(r.f.libraryDevices(), QStringList({ "A" }));
    QCOMPARE(boxes.boxTexts(), QStringList({ SkippedDevicesWarning() }));
    QCOMPARE(boxes.boxes().first().kind, MessageBox::Kind::Warning);
    QVERIFY(!searches.progressWindow()->isVisible());
    // The group title counts library devices against all six compiler devices.
    QCOMPARE(page.deviceListGroup()->title(), QStringLiteral("Device List (1/6)"));

    // The cleaned names and the choices are there at the next opening.
    WhenModal<SelectByRegistersDialog>([](SelectByRegistersDialog* dialog) {
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Deselect devices by registers"));
        QCOMPARE(dialog->registerEdit()->toPlainText(), QStringLiteral("PORTA\ntrisa"));
        // Clicking button 1 in both groups leaves With and MatchAll false, as the kept choice
        // below shows.
        dialog->optionsGroup()->button(1)->click();
        dialog->selectDevicesGroup()->button(1)->click();
        dialog->okButton()->click();
    });
    actions(ActionId::DeselectByRegisters)->trigger();
    // "without", ANY: A has both names and stays; no device without a compiled definition was a
    // candidate, so there was nothing to warn of.
    QCOMPARE(r.f.libraryDevices(), QStringList({ "A" }));
    // Still one box: only the first run warned.
    QCOMPARE(boxes.boxes().size(), 1);
    const SearchChoice kept = searches.registersDialog()->choice();
    QVERIFY(!kept.With);
    QVERIFY(!kept.MatchAll);

    // Cancel pressed while the warning is up, after A was added: the list is as it was.
    r.f.library().Devices.clear();
    CancelOnWarning cancelling(searches.progressWindow());
    WhenModal<SelectByRegistersDialog>([](SelectByRegistersDialog* dialog) {
        // Button 0 switches back to with; MatchAll is still false from the last opening, so A and
        // B would be added.
        dialog->selectDevicesGroup()->button(0)->click();
        dialog->okButton()->click();
    });
    actions(ActionId::SelectByRegisters)->trigger();
    QCOMPARE(cancelling.texts.size(), 1);
    // Cancelling during the warning undoes the additions and hides the progress window.
    QVERIFY(r.f.libraryDevices().isEmpty());
    QVERIFY(!searches.progressWindow()->isVisible());
}

void TestRegisterSearch::dialogKeys()
{
    // No page here: ShowSelectByRegistersDialog is called directly with the package and the select
    // flag.
    RegisterInstallation r(ArchitecturePIC);
    DeviceSearches searches(nullptr);
    // Clear, then an empty list: Ok changes nothing and warns of nothing.
    WhenModal<SelectByRegistersDialog>([](SelectByRegistersDialog* dialog) {
        dialog->registerEdit()->setPlainText("PORTA");
        dialog->clearButton()->click();
        QVERIFY(dialog->registerEdit()->toPlainText().isEmpty());
        QTest::keyClicks(dialog->registerEdit(), "  ");
        QTest::keyClick(dialog->registerEdit(), Qt::Key_Return);
        // Return in the edit inserts a newline instead of pressing Ok.
        QCOMPARE(dialog->registerEdit()->toPlainText(), QStringLiteral("  \n"));
        // Blanks alone clean to an empty list, so Ok returns without reading, warning or logging.
        dialog->okButton()->click();
    });
    searches.ShowSelectByRegistersDialog(&r.f.package, true);
    QVERIFY(r.f.libraryDevices().isEmpty());
    QVERIFY(r.f.log.isEmpty());

    // Ctrl+Enter in the list is Ok; Esc is Cancel.
    ScriptedDialogs boxes;
    // This run meets the skipped devices and warns, so one Ok is queued.
    boxes.answerBox(MessageBox::Answer::Ok);
    WhenModal<SelectByRegistersDialog>([](SelectByRegistersDialog* dialog) {
        dialog->selectDevicesGroup()->button(0)->click();
        QTest::keyClicks(dialog->registerEdit(), "LATA");
        // Ctrl+Return accepts. With one name ALL and ANY agree, and LATA is in A and in B.
        QTest::keyClick(dialog->registerEdit(), Qt::Key_Return, Qt::ControlModifier);
    });
    searches.ShowSelectByRegistersDialog(&r.f.package, true);
    QCOMPARE(r.f.libraryDevices(), QStringList({ "A", "B" }));
    QVERIFY(!searches.registersDialog()->isVisible());

    // Esc rejects, so nothing changes even though the flag asks for deselect.
    WhenModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    searches.ShowSelectByRegistersDialog(&r.f.package, false);
    QCOMPARE(r.f.libraryDevices(), QStringList({ "A", "B" }));
}

QTEST_MAIN(TestRegisterSearch)
#include "tst_registersearch.moc"
