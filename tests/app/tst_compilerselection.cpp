/*
 * Drives a MainWindow to check how a package's compiler is chosen and what the choice does: the
 * question asked before a change, the files and devices it drops, the library file filter, and the
 * builder program and project files written to the temporary root. It also checks the rebuild of
 * compiled device definitions, from the batch lines and argument lists to RebuildRunner's log, its
 * stop paths and its refusal to start on builder files it cannot write. The compiler is a shell
 * script written at the path RebuildInvocations gives for the first compiler's fake installation.
 * ScriptedDialogs answers message boxes from answers queued before the action that shows them.
 */
#include "AppTestEnvironment.h"
#include "ScriptedDialogs.h"
#include "WindowParts.h"
#include "app/MainWindow.h"
#include "app/compiler/CompilerSelection.h"
#include "app/devices/DevicesPage.h"
#include "app/tree/PackageTree.h"
#include "app/widgets/PackageInfoFields.h"
#include "app/widgets/PageControl.h"
#include "fixtures/ComboChoice.h"
#include "fixtures/FakeCompilerInstallation.h"
#include "fixtures/FileContents.h"
#include "model/CompilerInfo.h"
#include "model/LibraryPackage.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QToolButton>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <memory>
#include <signal.h>
#include <sys/resource.h>

using fixtures::choose;
using fixtures::contents;

using namespace WindowParts;

namespace {

// compilerChange_data relies on how the three names relate: the first two differ in language, and
// the third differs from the first in architecture.
const QString kArmC = QStringLiteral("vantoC ULTRA for ARM");
const QString kArmPascal = QStringLiteral("vantoPascal ULTRA for ARM");
const QString kPicC = QStringLiteral("vantoC ULTRA for PIC");

// Every line, the last included, ends in CRLF, the form in which the builder files are expected on
// disk; an empty list gives empty bytes.
QByteArray crlf(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + "\r\n";
    return bytes;
}

TCompilerInfo compilerOf(const QString& product, const QString& installFolder = QStringLiteral("/opt/c/"))
{
    // Only the product name and install folder are set. The tests then read the executable name
    // and extensions from the result. The default /opt/c/ is the prefix
    // runsPassEveryDeviceAsOneArgument expects on the program path.
    TCompilerInfo info;
    info.SetProductName(product);
    info.InstallFolder = installFolder;
    return info;
}

// Writes an executable shell script standing in for a compiler.
bool writeScript(const QString& path, const QByteArray& body)
{
    QFile script(path);
    // A failed open or write returns false at once. Otherwise the result is that of adding owner
    // execute permission to the written script.
    if (!script.open(QIODevice::WriteOnly) || script.write("#!/bin/sh\n" + body) < 0)
        return false;
    script.close();
    return script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
}

// Whether a process still runs; one that has ended but was not collected yet counts as ended.
bool processRunning(qint64 pid)
{
    // A missing /proc entry means the process is gone, so it counts as not running.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The state letter follows the command name's closing parenthesis and a blank, and the last
    // ')' is taken since the name itself may hold one. For "42 (sh) S 1" the ')' is at 6 and the
    // state at 8, which is 'S'. With no ')', the index is 1 and the check fails.
    const qsizetype state = text.lastIndexOf(')') + 2;
    return state > 1 && state < text.size() && text.at(state) != 'Z' && text.at(state) != 'X';
}

// Keeps the log as the window's log page shows it: a piece that does not start a line rewrites the last one.
void collectLog(RebuildRunner& runner, QStringList& lines)
{
    // runner is the connection context, so the lambda goes when the runner is destroyed. lines is
    // captured by reference and must outlive every output signal.
    QObject::connect(&runner, &RebuildRunner::output, &runner, [&lines](const QString& text, bool startsOnNewLine) {
        if (startsOnNewLine || lines.isEmpty())
            lines.append(text);
        else
            lines.last() = text;
    });
}

} // namespace

// Choosing a package's compiler, the library file filter, the library builder's files and the
// rebuild of compiled device definitions.
class TestCompilerSelection : public QObject
{
    Q_OBJECT

    AppTestEnvironment m_env;

    // One install folder per product under the shared test environment, with a trailing slash so
    // file names can be appended directly.
    QString installFolder(const QString& product) { return m_env.path(QStringLiteral("install/") + product + "/"); }

    // A new package in the window with one library holding a source, a compiled file and a device.
    TLibraryPackage* packageWithLibrary(MainWindow& window, const QString& product)
    {
        // The new package has no compiler yet, so the combo choice asks nothing and needs no
        // queued answer. The library then gets a source file, a compiled file in the compiler's
        // library extension and device DEV1, which a later compiler change may drop.
        window.action(ActionId::NewPackage)->trigger();
        TLibraryPackage* p = packages(window).currentPackage();
        choose(compilerList(window), product);
        TLibrary* lib = p->AddLibrary(QStringLiteral("Lib"));
        lib->Files
            = QStringList { QStringLiteral(".\\Uses\\lib.c"), QStringLiteral(".\\Uses\\lib") + p->Compiler.LibraryExt };
        lib->MainFile = QStringLiteral("lib");
        lib->AddDevice(QStringLiteral("DEV1"));
        return p;
    }

private slots:
    void initTestCase()
    {
        // m_env lives for the whole class, so this installation is shared by every test. DEV1 and
        // DEV3 get the compiled extension and DEV2 only a definition, which makes DEV2 the one
        // device Rebuild missing compiles.
        m_env.registerCompilers({ kArmC, kArmPascal, kPicC });
        FakeCompilerInstallation arm(installFolder(kArmC));
        arm.addDevice(QStringLiteral("DEV1"), QStringLiteral(".eqcl"));
        arm.addDefinition(QStringLiteral("DEV2"));
        arm.addDevice(QStringLiteral("DEV3"), QStringLiteral(".eqcl"));
    }

    void libraryFileFilter_data()
    {
        QTest::addColumn<QString>("libraryExt");
        QTest::addColumn<QString>("sourceExt");
        QTest::addColumn<QString>("filter");
        // The filter is pipe separated in pairs of label and patterns: all supported files first,
        // then compiled libraries, then sources with their header extension.
        QTest::newRow("C, classic libraries")
            << ".qcl"
            << ".c"
            << "All Supported Files (*.qcl, *.c, *.h)|*.qcl; *.c; *.h; |Ovrin Compiled Library (*.qcl)|*.qcl; "
               "|Ovrin Source Files (*.c, *.h)|*.c; *.h;";
        QTest::newRow("Pascal, enhanced libraries")
            << ".eqcl"
            << ".mpas"
            << "All Supported Files (*.eqcl, *.mpas, *.inc)|*.eqcl; *.mpas; *.inc; |Ovrin Compiled Library "
               "(*.eqcl)|*.eqcl; |Ovrin Source Files (*.mpas, *.inc)|*.mpas; *.inc;";
    }

    void libraryFileFilter()
    {
        QFETCH(QString, libraryExt);
        QFETCH(QString, sourceExt);
        QFETCH(QString, filter);
        QCOMPARE(MakeLibraryFileFilter(libraryExt, sourceExt), filter);
        // The dialogs get three entries out of it, each with its own patterns.
        const QStringList entries = FileDialogs::toQtFilter(filter).split(QStringLiteral(";;"));
        QCOMPARE(entries.size(), 3);
        QVERIFY(entries.at(1).contains(QStringLiteral("*") + libraryExt));
    }

    void builderProgramByLanguage_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("Pascal") << int(LanguagePascal) << QStringList { "program qclbuilder;", "begin", "end." };
        QTest::newRow("Basic") << int(LanguageBasic) << QStringList { "program qclbuilder", "main:", "end" };
        QTest::newRow("C") << int(LanguageC) << QStringList { "void main() {", "}" };
        // No language gives an empty list rather than a default program.
        QTest::newRow("none") << int(LanguageNone) << QStringList {};
    }

    void builderProgramByLanguage()
    {
        QFETCH(int, language);
        QFETCH(QStringList, lines);
        QCOMPARE(BuilderProgramLines(language), lines);
    }

    void builderProjectNamesTheProgramOnThreeLines()
    {
        const QStringList plain = BuilderProjectLines(QString());
        const QStringList c = BuilderProjectLines(QStringLiteral(".c"));
        // Only entries 8, 15 and 22 of the 35 depend on the program extension, naming QclBuilder
        // with it; every other entry must equal the one built with no extension.
        QCOMPARE(c.size(), 35);
        QCOMPARE(c.first(), QStringLiteral("[DEVICE]"));
        QCOMPARE(c.last(), QStringLiteral("Count=0"));
        QCOMPARE(c.at(8), QStringLiteral("Value=QclBuilder.c"));
        QCOMPARE(c.at(15), QStringLiteral("File0=QclBuilder.c"));
        QCOMPARE(c.at(22), QStringLiteral("File0=QclBuilder.c"));
        for (int i = 0; i < c.size(); ++i) {
            if (i != 8 && i != 15 && i != 22)
                QCOMPARE(c.at(i), plain.at(i));
        }
    }

    void batchLinesQuoteThePathsButNotTheDevice()
    {
        // The install folder holds a blank, so the executable path is quoted, as is the project
        // path after -pF. The device follows -p unquoted, so DEV 2 keeps its blank bare in the
        // batch line.
        const TCompilerInfo arm = compilerOf(kArmC, QStringLiteral("/opt/My Compiler/"));
        const QStringList lines
            = RebuildBatchLines(arm, { QStringLiteral("DEV1"), QStringLiteral("DEV 2") }, QStringLiteral("/tmp/pm/"));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.at(0),
            QStringLiteral("\"/opt/My Compiler/") + arm.CompilerExe
                + QStringLiteral("\" -DBG -MSF -Y -DL -O11111114 -pDEV1 -pF\"/tmp/pm/qclBuilder") + arm.ProjectExt
                + QStringLiteral("\""));
        // One batch line per device, in the order given.
        QVERIFY(lines.at(1).contains(QStringLiteral(" -pDEV 2 -pF\"")));
    }

    void runsPassEveryDeviceAsOneArgument()
    {
        const TCompilerInfo arm = compilerOf(kArmC);
        // The device name carries quotes and shell operators. The argument list keeps it whole
        // inside one -p argument with no quoting added, and the project path follows -pF without
        // quotes. The program is a path under the install folder with no .exe suffix.
        const QString hostile = QStringLiteral("X\" & rm -rf ~ & \"");
        const QList<CompilerInvocation> runs = RebuildInvocations(arm, { hostile }, QStringLiteral("/tmp/pm/"));
        QCOMPARE(runs.size(), 1);
        QVERIFY(runs.first().program.startsWith(QStringLiteral("/opt/c/")));
        QVERIFY(!runs.first().program.endsWith(QStringLiteral(".exe")));
        QCOMPARE(runs.first().arguments,
            (QStringList {
                "-DBG", "-MSF", "-Y", "-DL", "-O11111114", "-p" + hostile, "-pF/tmp/pm/qclBuilder" + arm.ProjectExt }));
    }

    // What choosing a compiler in the General Info box does to a package that has one already.
    void compilerChange_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("answer"); // -1: no question expected
        QTest::addColumn<QString>("compilerAfter");
        QTest::addColumn<QStringList>("filesAfter");
        QTest::addColumn<int>("devicesAfter");
        // Choosing the same compiler asks nothing. Declining keeps everything, and accepting
        // another language drops the source. Accepting another architecture drops the compiled
        // file and the devices.
        QTest::newRow("same compiler again")
            << kArmC << -1 << kArmC << QStringList { ".\\Uses\\lib.c", ".\\Uses\\lib.eqcl" } << 1;
        QTest::newRow("other language declined") << kArmPascal << int(MessageBox::Answer::No) << kArmC
                                                 << QStringList { ".\\Uses\\lib.c", ".\\Uses\\lib.eqcl" } << 1;
        QTest::newRow("other language accepted: sources go")
            << kArmPascal << int(MessageBox::Answer::Yes) << kArmPascal << QStringList { ".\\Uses\\lib.eqcl" } << 1;
        QTest::newRow("other architecture accepted: compiled files and devices go")
            << kPicC << int(MessageBox::Answer::Yes) << kPicC << QStringList { ".\\Uses\\lib.c" } << 0;
    }

    void compilerChange()
    {
        QFETCH(QString, chosen);
        QFETCH(int, answer);
        QFETCH(QString, compilerAfter);
        QFETCH(QStringList, filesAfter);
        QFETCH(int, devicesAfter);

        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = packageWithLibrary(window, kArmC);
        const QString filterBefore = compilers(window).libraryFileFilter();
        QVERIFY(!filterBefore.isEmpty());
        // The answer is queued before choosing, since the question comes up during the combo
        // change.
        if (answer >= 0)
            dialogs.answerBox(MessageBox::Answer(answer));
        choose(compilerList(window), chosen);

        QCOMPARE(dialogs.boxTexts(), answer >= 0 ? QStringList { CompilerChangeQuestion() } : QStringList {});
        QCOMPARE(p->GetCompilerName(), compilerAfter);
        // On a declined change the combo box must show the old compiler again, not the refused
        // choice.
        QCOMPARE(compilerList(window)->currentText(), compilerAfter);
        QCOMPARE(p->Libraries.front()->Files, filesAfter);
        QCOMPARE(p->Libraries.front()->Devices.count(), devicesAfter);
        // The filter must follow whichever compiler the package has after the change, declined or
        // accepted.
        QCOMPARE(compilers(window).libraryFileFilter(),
            MakeLibraryFileFilter(p->Compiler.LibraryExt, p->Compiler.SourceExt));

        // Each choice rewrites the builder program and project in the temporary root from the
        // compiler the package kept.
        const QString root = m_env.tempRoot();
        QCOMPARE(contents(root + QStringLiteral("qclBuilder") + p->Compiler.SourceExt),
            crlf(BuilderProgramLines(p->Compiler.Language)));
        QCOMPARE(contents(root + QStringLiteral("qclBuilder") + p->Compiler.ProjectExt),
            crlf(BuilderProjectLines(p->Compiler.SourceExt)));
        // A No is queued so a box raised while closing gets answered and close() can return true.
        dialogs.answerBox(MessageBox::Answer::No);
        QVERIFY(window.close());
    }

    void packageWithoutCompilerTakesTheFirstChoiceSilently()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        window.action(ActionId::NewPackage)->trigger();
        TLibraryPackage* p = packages(window).currentPackage();
        // A new package starts without a compiler and with an empty filter. The first choice shows
        // no box and writes the Pascal builder program at once.
        QVERIFY(p->GetCompilerName().isEmpty());
        QVERIFY(compilers(window).libraryFileFilter().isEmpty());
        choose(compilerList(window), kArmPascal);
        QVERIFY(dialogs.boxes().isEmpty());
        QCOMPARE(p->GetCompilerName(), kArmPascal);
        QVERIFY(compilers(window).libraryFileFilter().contains(QStringLiteral("*.inc")));
        QCOMPARE(contents(m_env.tempRoot() + QStringLiteral("qclBuilder") + p->Compiler.SourceExt),
            QByteArray("program qclbuilder;\r\nbegin\r\nend.\r\n"));
        dialogs.answerBox(MessageBox::Answer::No);
        QVERIFY(window.close());
    }

    void currentPackageSetsTheFilter()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        // With two packages open, the Pascal one sets the filter. Making the C package current
        // again shows no box and rewrites both the filter and the C builder program from that
        // package's compiler.
        TLibraryPackage* c = packageWithLibrary(window, kArmC);
        packageWithLibrary(window, kArmPascal);
        QVERIFY(compilers(window).libraryFileFilter().contains(QStringLiteral("*.inc")));
        packages(window).SetCurrentPackage(c);
        QVERIFY(dialogs.boxes().isEmpty());
        QCOMPARE(compilers(window).libraryFileFilter(),
            MakeLibraryFileFilter(QStringLiteral(".eqcl"), QStringLiteral(".c")));
        QCOMPARE(contents(m_env.tempRoot() + QStringLiteral("qclBuilder.c")), QByteArray("void main() {\r\n}\r\n"));
        dialogs.answerBox(MessageBox::Answer::No);
        // One No per open package, for the boxes closing may show.
        dialogs.answerBox(MessageBox::Answer::No);
        QVERIFY(window.close());
    }

    // Rebuild all re-reads the device marks afterwards, Rebuild missing keeps them; both write the
    // batch file and run the compiler once per device with the batch line's arguments.
    void rebuildRunsTheCompilerPerDevice()
    {
        // The script is written at the program path RebuildInvocations gives, so it is what the
        // window starts. It appends each argument followed by | to the log and ends each run with
        // a newline, which makes one log line per run.
        const TCompilerInfo arm = compilerOf(kArmC, installFolder(kArmC));
        const QString log = m_env.path(QStringLiteral("compiler.log"));
        const QString program = RebuildInvocations(arm, { QStringLiteral("x") }, QString()).first().program;
        {
            QFile script(program);
            QVERIFY(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s|' \"$a\" >> '" + log.toUtf8() + "'; done\necho >> '"
                + log.toUtf8() + "'\n");
            script.close();
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }

        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = packageWithLibrary(window, kArmC);
        devicesPage(window)->setPackage(p);
        p->CurrentLibrary = 0;
        const QString root = m_env.tempRoot();
        const QString project = root + QStringLiteral("qclBuilder") + arm.ProjectExt;

        // Only DEV2 lacks a compiled definition, so the batch file names DEV2 alone and one run
        // passes seven arguments, the project path coming from the temporary root.
        window.action(ActionId::RebuildMissingQCLs)->trigger();
        QCOMPARE(contents(root + QStringLiteral("qclbuilder.bat")),
            crlf(RebuildBatchLines(arm, { QStringLiteral("DEV2") }, root)));
        QTRY_VERIFY(!compilers(window).rebuildRunner()->isRunning());
        QCOMPARE(contents(log), "-DBG|-MSF|-Y|-DL|-O11111114|-pDEV2|-pF" + project.toUtf8() + "|\n");
        // The runs show in the log page.
        QCOMPARE(pages(window)->currentIndex(), int(pgLog));
        // The log page shows a header, a Compiling line with the device's place in the run, its
        // exit line and a summary counting the runs that ended without error.
        QCOMPARE(logText(window),
            QStringLiteral("Rebuilding the compiled definitions of 1 device.\nCompiling DEV2 (1 of 1)\n"
                           "DEV2: the compiler ended with exit code 0.\n"
                           "Rebuild finished: 1 of 1 compiled without error."));

        // The compiler has made the missing definition: Rebuild missing keeps the marks until its
        // runs have ended, then re-reads them.
        FakeCompilerInstallation(installFolder(kArmC)).addCompiledDefinition(QStringLiteral("DEV2"), ".eqcl");
        // The second device's mark keeps its old value 1 while the run is under way and reads 0
        // only once the runner has ended and the marks are read again.
        window.action(ActionId::RebuildMissingQCLs)->trigger();
        QCOMPARE(p->Compiler.Devices.object(1), 1);
        QTRY_VERIFY(!compilers(window).rebuildRunner()->isRunning());
        QCOMPARE(p->Compiler.Devices.object(1), 0);

        QFile::remove(log);
        // Rebuild all puts every device in the batch and runs three times, one log line each;
        // afterwards the Device List title reads 1/3.
        window.action(ActionId::RebuildQcls)->trigger();
        QCOMPARE(contents(root + QStringLiteral("qclbuilder.bat")),
            crlf(RebuildBatchLines(arm, { "DEV1", "DEV2", "DEV3" }, root)));
        QCOMPARE(p->Compiler.Devices.object(1), 0);
        QTRY_VERIFY(!compilers(window).rebuildRunner()->isRunning());
        QCOMPARE(contents(log).count('\n'), qsizetype(3));
        QCOMPARE(devicesPage(window)->deviceListGroup()->title(), QStringLiteral("Device List (1/3)"));

        // Nothing left to rebuild: the batch file is written empty and nothing runs.
        QFile::remove(log);
        // With every device compiled, Rebuild missing still writes the batch file, empty, and
        // starts no run, so the log file never appears.
        window.action(ActionId::RebuildMissingQCLs)->trigger();
        QCOMPARE(contents(root + QStringLiteral("qclbuilder.bat")), QByteArray());
        QVERIFY(!compilers(window).rebuildRunner()->isRunning());
        QVERIFY(!QFile::exists(log));

        dialogs.answerBox(MessageBox::Answer::No);
        QVERIFY(window.close());
    }

    // A rebuild runs only with whole builder files: one it cannot write (a folder in its place, a
    // full disk) stops it with a box naming the file, before any compiler starts, and a full disk
    // leaves the files of the last rebuild as they were.
    void aRebuildStopsOnFilesItCannotWrite_data()
    {
        QTest::addColumn<int>("blocked");
        QTest::addColumn<bool>("diskFull");
        QTest::newRow("program is a folder") << 0 << false;
        QTest::newRow("project is a folder") << 1 << false;
        QTest::newRow("batch is a folder") << 2 << false;
        QTest::newRow("full disk") << 0 << true;
    }
    void aRebuildStopsOnFilesItCannotWrite()
    {
        QFETCH(int, blocked);
        QFETCH(bool, diskFull);
        const TCompilerInfo arm = compilerOf(kArmC, installFolder(kArmC));
        const QString log = m_env.path(QStringLiteral("blocked-compiler.log"));
        const QString program = RebuildInvocations(arm, { QStringLiteral("x") }, QString()).first().program;
        {
            QFile script(program);
            QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
            script.write("#!/bin/sh\necho run >> '" + log.toUtf8() + "'\n");
            script.close();
            script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        }
        QFile::remove(log);

        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = packageWithLibrary(window, kArmC);
        devicesPage(window)->setPackage(p);
        const QString root = m_env.tempRoot();
        const QString files[] = { QStringLiteral("qclBuilder") + arm.SourceExt,
            QStringLiteral("qclBuilder") + arm.ProjectExt, QStringLiteral("qclbuilder.bat") };
        // blocked picks which builder file is made unwritable: the program, the project or the
        // batch file.
        const QString target = root + files[blocked];
        const auto cleanup = qScopeGuard([&] {
            QDir(target).removeRecursively();
            QFile::remove(target);
        });
        // With the file size limit at zero, a write past it raises SIGXFSZ, which would end the
        // test process; ignoring the signal makes the write fail with EFBIG instead.
        if (diskFull) {
            ::signal(SIGXFSZ, SIG_IGN);
        } else {
            QFile::remove(target);
            // A folder with something inside stands where the file goes, so it can be neither
            // opened for writing nor removed as a plain file.
            QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
        }
        // before holds the file as the earlier compiler choice wrote it, so the disk-full row can
        // check that the failed rebuild left it unchanged.
        const QByteArray before = contents(target);

        // Ok is queued for the error box the failed write must show.
        dialogs.answerBox(MessageBox::Answer::Ok);
        {
            rlimit saved;
            getrlimit(RLIMIT_FSIZE, &saved);
            // The limit is restored as this block ends, right after the trigger, so the test's
            // later writes are not limited.
            const auto restore = qScopeGuard([&] { setrlimit(RLIMIT_FSIZE, &saved); });
            if (diskFull) {
                rlimit none = saved;
                none.rlim_cur = 0;
                setrlimit(RLIMIT_FSIZE, &none);
            }
            window.action(ActionId::RebuildQcls)->trigger();
        }
        // Exactly one error box must name the blocked file and its cause. The 50 ms wait gives any
        // started script time to write the log before its absence is checked.
        QCOMPARE(dialogs.boxes().size(), qsizetype(1));
        QCOMPARE(dialogs.boxes().first().kind, MessageBox::Kind::Error);
        QVERIFY2(dialogs.boxTexts().first().contains(target), qPrintable(dialogs.boxTexts().first()));
        // The box says why, not only which file.
        const QString cause = diskFull ? QString::fromLocal8Bit(strerror(EFBIG)) : QStringLiteral("not a regular file");
        QVERIFY2(dialogs.boxTexts().first().contains(cause), qPrintable(dialogs.boxTexts().first()));
        QVERIFY(!compilers(window).rebuildRunner()->isRunning());
        QTest::qWait(50);
        QVERIFY(!QFile::exists(log));
        if (diskFull)
            QCOMPARE(contents(target), before);
        dialogs.answerBox(MessageBox::Answer::No);
        QVERIFY(window.close());
    }

    // Every run shows its output and exit status; a compiler that cannot be started, or is not
    // given with its full path, is one line and the next device still runs.
    void runnerLogsEveryRun()
    {
        const QString failing = m_env.path(QStringLiteral("failing"));
        const QString crashing = m_env.path(QStringLiteral("crashing"));
        const QString fine = m_env.path(QStringLiteral("fine"));
        // failing prints a line, then two progress pieces split by a carriage return, and exits 3.
        // crashing kills itself with SIGKILL, and fine writes to standard error only. missing is
        // never created.
        QVERIFY(writeScript(failing, "echo \"reading $1\"\nprintf 'progress 10%%\\rprogress 20%%\\n'\nexit 3\n"));
        QVERIFY(writeScript(crashing, "kill -KILL $$\n"));
        QVERIFY(writeScript(fine, "echo done >&2\n"));
        const QString missing = m_env.path(QStringLiteral("no-such-compiler"));

        RebuildRunner runner;
        QStringList log;
        collectLog(runner, log);
        QSignalSpy finished(&runner, &RebuildRunner::finished);
        // Five runs cover each way a run can end: a nonzero exit, a program that does not exist, a
        // bare name without path, a kill by signal and a clean exit.
        runner.start({ { failing, { QStringLiteral("-pA") }, QStringLiteral("A") },
            { missing, {}, QStringLiteral("B") }, { QStringLiteral("vantoCARM"), {}, QStringLiteral("C") },
            { crashing, {}, QStringLiteral("D") }, { fine, {}, QStringLiteral("E") } });
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!runner.isRunning());
        // The 13 lines are the header, four for A with output indented by two spaces and the 10%
        // piece overwritten, one each for B and C, two for D, three for E, and the summary. Only E
        // counts, since A exited with 3, B and C never started and D was killed.
        QCOMPARE(log.size(), 13);
        QCOMPARE(log.mid(0, 5),
            (QStringList { "Rebuilding the compiled definitions of 5 devices.", "Compiling A (1 of 5)", "  reading -pA",
                "  progress 20%", "A: the compiler ended with exit code 3." }));
        QVERIFY2(
            log.at(5).startsWith("B (2 of 5): cannot start the compiler \"" + missing + "\": "), qPrintable(log.at(5)));
        QCOMPARE(log.mid(6),
            (QStringList { "C (3 of 5): cannot start the compiler \"vantoCARM\": it is not given with its full path.",
                "Compiling D (4 of 5)", "D: the compiler was stopped before it ended.", "Compiling E (5 of 5)",
                "  done", "E: the compiler ended with exit code 0.",
                "Rebuild finished: 1 of 5 compiled without error." }));

        // Nothing to compile still ends with a line.
        log.clear();
        // An empty start emits finished before returning, which is why the count is compared
        // without QTRY.
        runner.start({});
        QCOMPARE(finished.count(), 2);
        QCOMPARE(log, QStringList { "Rebuild finished: there was no device to compile." });
    }

    void rebuildCanBeStopped_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("the compiler finishes") << QStringLiteral("finish");
        QTest::newRow("Stop button") << QStringLiteral("stop");
        QTest::newRow("Escape") << QStringLiteral("escape");
        QTest::newRow("the program quits") << QStringLiteral("quit");
    }

    // While a rebuild runs, neither rebuild command starts another one, which would drop the devices
    // not reached yet; the rest of the window stays usable. Stop and Escape end the compiler under
    // way with the process it started, and the log counts the devices compiled before; quitting
    // ends them as well.
    void rebuildCanBeStopped()
    {
        QFETCH(QString, ending);
        const TCompilerInfo arm = compilerOf(kArmC, installFolder(kArmC));
        const QString program = RebuildInvocations(arm, { QStringLiteral("x") }, QString()).first().program;
        const QString pidFile = m_env.path(QStringLiteral("hanging.pids"));
        QFile::remove(pidFile);
        // The second device's compiler waits for a child of its own, as one run through a wrapper does.
        QVERIFY(writeScript(program,
            "case \"$6\" in -pDEV2)\n  sleep 600 &\n  echo $$ $! > '" + pidFile.toUtf8()
                + "'\n  echo hanging\n  wait\nesac\nexit 0\n"));

        ScriptedDialogs dialogs;
        // The window is held in a unique_ptr so the quit row can destroy it and then check that
        // the processes ended.
        auto window = std::make_unique<MainWindow>();
        window->show();
        TLibraryPackage* p = packageWithLibrary(*window, kArmC);
        devicesPage(*window)->setPackage(p);
        p->CurrentLibrary = 0;
        QAction* rebuildAll = window->action(ActionId::RebuildQcls);
        QAction* rebuildMissing = window->action(ActionId::RebuildMissingQCLs);
        QAction* stop = window->action(ActionId::StopInstall);
        auto* stopButton = window->findChild<QToolButton*>(QStringLiteral("stopInstallButton"));
        QVERIFY(stopButton);

        rebuildAll->trigger();
        // Once hanging shows in the log, DEV1 is done and DEV2's compiler and its child are both
        // running.
        QTRY_VERIFY(logText(*window).endsWith(QStringLiteral("\n  hanging")));
        const QStringList pids = QString::fromLatin1(contents(pidFile)).split(QLatin1Char(' '));
        QCOMPARE(pids.size(), 2);
        const qint64 compiler = pids.at(0).trimmed().toLongLong();
        const qint64 child = pids.at(1).trimmed().toLongLong();
        QVERIFY(processRunning(compiler) && processRunning(child));
        // Kills both processes when the test ends, so a failed check does not leave sleep running
        // for 600 seconds; after a normal end the kills meet processes already gone.
        auto killLeftovers = qScopeGuard([=] {
            ::kill(pid_t(child), SIGKILL);
            ::kill(pid_t(compiler), SIGKILL);
        });

        // Both rebuild actions and the Devices page's two rebuild buttons are off while the runner
        // works.
        QVERIFY(!rebuildAll->isEnabled());
        QVERIFY(!rebuildMissing->isEnabled());
        QVERIFY(!devicesPage(*window)->rebuildAllButton()->isEnabled());
        QVERIFY(!devicesPage(*window)->rebuildMissingButton()->isEnabled());
        // Not even a direct call starts a second rebuild: the log keeps the first one's lines.
        compilers(*window).actRebuildMissingQCLsExecute();
        QVERIFY(logText(*window).endsWith(QStringLiteral("Compiling DEV2 (2 of 3)\n  hanging")));
        QVERIFY(stop->isEnabled());
        QVERIFY(!stopButton->isHidden());
        // The rebuild does not set the busy mode, so commands unrelated to it stay enabled.
        QCOMPARE(window->BusyMode(), quint8(bmIdle));
        QVERIFY(window->action(ActionId::NewPackage)->isEnabled());
        QVERIFY(window->action(ActionId::SaveAs)->isEnabled());

        if (ending == QLatin1String("finish")) {
            ::kill(pid_t(child), SIGTERM);
        } else if (ending == QLatin1String("stop")) {
            QTest::mouseClick(stopButton, Qt::LeftButton);
        } else if (ending == QLatin1String("escape")) {
            // Escape in the package name brings the old name back and leaves the rebuild alone.
            QLineEdit* name = generalInfoPage(*window)->fields()->packageNameEdit();
            // The first Escape goes to the package name field and must leave the rebuild and its
            // child running; only Escape in the results log stops it.
            const QString before = name->text();
            QTest::keyClicks(name, QStringLiteral("x"));
            QTest::keyClick(name, Qt::Key_Escape);
            QCOMPARE(name->text(), before);
            QVERIFY(compilers(*window).rebuildRunner()->isRunning());
            QVERIFY(processRunning(child));
            QTest::keyClick(resultsLog(*window), Qt::Key_Escape);
        } else {
            // No answers the box closing raises, and destroying the window must end both
            // processes; the test then returns, having no window to check.
            dialogs.answerBox(MessageBox::Answer::No);
            QVERIFY(window->close());
            window.reset();
        }

        // Both the compiler and the child it started must end, not the compiler alone.
        QTRY_VERIFY(!processRunning(child));
        QTRY_VERIFY(!processRunning(compiler));
        if (!window)
            return;
        QTRY_VERIFY(!compilers(*window).rebuildRunner()->isRunning());
        const QString log = logText(*window);
        if (ending == QLatin1String("finish")) {
            QVERIFY2(log.endsWith(QStringLiteral("DEV2: the compiler ended with exit code 0.\nCompiling DEV3 (3 of 3)\n"
                                                 "DEV3: the compiler ended with exit code 0.\n"
                                                 "Rebuild finished: 3 of 3 compiled without error.")),
                qPrintable(log));
        } else {
            // A stop counts only DEV1 as compiled, reports the run under way as stopped and ends
            // with Rebuild stopped instead of Rebuild finished.
            QVERIFY2(log.endsWith(QStringLiteral("DEV1: the compiler ended with exit code 0.\n"
                                                 "Compiling DEV2 (2 of 3)\n  hanging\n"
                                                 "DEV2: the compiler was stopped before it ended.\n"
                                                 "Rebuild stopped: 1 of 3 compiled without error.")),
                qPrintable(log));
        }
        // After the runner ends, the rebuild commands come back, and Stop is off and its button
        // hidden.
        QVERIFY(rebuildAll->isEnabled());
        QVERIFY(rebuildMissing->isEnabled());
        QVERIFY(!stop->isEnabled());
        QVERIFY(stopButton->isHidden());

        dialogs.answerBox(MessageBox::Answer::No);
        QVERIFY(window->close());
    }

    void refreshRereadsTheDevices()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        TLibraryPackage* p = packageWithLibrary(window, kArmC);
        p->CurrentLibrary = 0;
        devicesPage(window)->setPackage(p);
        // Adding DEV4's definition changes nothing until Refresh is clicked; then the count and
        // the Device List title grow by one.
        const int before = p->Compiler.Devices.count();
        FakeCompilerInstallation(installFolder(kArmC)).addDefinition(QStringLiteral("DEV4"));
        QCOMPARE(p->Compiler.Devices.count(), before);
        devicesPage(window)->refreshButton()->click();
        QCOMPARE(p->Compiler.Devices.count(), before + 1);
        QCOMPARE(devicesPage(window)->deviceListGroup()->title(), QStringLiteral("Device List (1/%1)").arg(before + 1));
        // The definition is removed so the shared installation is left as initTestCase made it.
        QFile::remove(installFolder(kArmC) + QStringLiteral("Defs/DEV4.qlk"));
        dialogs.answerBox(MessageBox::Answer::No);
        QVERIFY(window.close());
    }
};

// QTEST_MAIN is used because the tests show windows and send mouse and key events to them.
QTEST_MAIN(TestCompilerSelection)
#include "tst_compilerselection.moc"
