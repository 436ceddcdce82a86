/*
 * Drives the main window's packer commands (install, uninstall, back up, restore and extract)
 * against a packer executable named pack_im_ex in a per-test folder. The tests check which
 * arguments and working folder the window hands over, how it turns the packer's output into log
 * lines and message boxes, and how it rereads the installed-package list afterwards. Most tests
 * write a shell script as the packer, which records its arguments into pack_im_ex.args and its
 * working folder into pack_im_ex.cwd. ScriptedDialogs supplies queued answers to message boxes and
 * file dialogs, and whenShown fills modal dialogs from inside their exec(). init() gives each test
 * a fresh AppTestEnvironment, and cleanup() drops it. The later tests run the real pack_im_ex
 * built beside the test executable, directly or through the window, with the compiler registry
 * written to an ini file that both processes read.
 */
#include "AppTestEnvironment.h"
#include "PackerTestSupport.h"
#include "ScriptedDialogs.h"
#include "WindowParts.h"
#include "app/MainWindow.h"
#include "app/packer/BackupDialog.h"
#include "app/packer/ExtractDialog.h"
#include "app/packer/PackerActions.h"
#include "fixtures/FileContents.h"
#include "fixtures/QpkgBuilder.h"
#include "model/InstalledPackageList.h"
#include "model/LibraryPackage.h"
#include "model/PackageBackupFile.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QtTest>

using fixtures::contents;

using namespace WindowParts;

// Lets MessageBox::Answer be stored in QTest data columns and read back with QFETCH, as
// installOfAModifiedPackage_data does.
Q_DECLARE_METATYPE(MessageBox::Answer)

namespace {

// Both compiler names are registered in init(). Packages default to kArm, and only kArm is ever
// written to the registry that the real packer reads.
const QString kArm = QStringLiteral("vantoC ULTRA for ARM");
// The second compiler, with its own install folder and installed list. It shows the list following
// the current package, and the real packer refusing a package made for another compiler.
const QString kPic = QStringLiteral("vantoBasic ULTRA for PIC");

// Builds a minimal package for the given name and compiler: one library with a C source and a
// header tied to one device, one help file, and one example in a subfolder. realPackerEndToEnd
// compares installed and extracted files byte for byte with these contents, so changing a file's
// bytes or path here means changing those checks too.
fixtures::QpkgContent packageContent(const QString& name, const QString& compiler)
{
    fixtures::QpkgContent c;
    c.name = name;
    c.author = QStringLiteral("Ann");
    c.compiler = compiler;
    // The paths are written with backslashes and a leading .\\. The end-to-end test finds them
    // installed as Uses/leds.c and Uses/leds.h. theInstalledListFollowsTheCurrentPackagesCompiler
    // replaces this file list for its kPic package.
    c.libraries.append({ QStringLiteral("Leds"), QStringLiteral("leds"), {},
        { { QStringLiteral(".\\Uses\\leds.c"), "void leds(void) {}\n" },
            { QStringLiteral(".\\Uses\\leds.h"), "void leds(void);\n" } },
        { QStringLiteral("STM32F407VG") } });
    c.help.append({ QStringLiteral(".\\Help\\leds.txt"), "Help text\n" });
    // The example sits in a subfolder, so install and extract must recreate nested folders, giving
    // Examples/sub/blink.c.
    c.examples.append({ QStringLiteral(".\\Examples\\sub\\blink.c"), "int main(void) { leds(); }\n" });
    return c;
}

// Answers the next modal dialog the window opens, once the event loop runs inside its exec().
template <typename Dialog, typename Fill> void whenShown(Dialog* dialog, Fill fill)
{
    // The dialog is the context object, so the call is dropped if the dialog is destroyed first. A
    // zero-delay single shot needs a running event loop, so it fires inside the dialog's exec().
    // That is why whenShown must be called before the action that opens the dialog.
    QTimer::singleShot(0, dialog, [dialog, fill] {
        // A failed QVERIFY here returns only from the lambda, but the failure is still recorded.
        // An invisible dialog means some other event loop ran the timer before the dialog opened.
        QVERIFY(dialog->isVisible());
        fill(dialog);
        // Clicking OK ends exec() the way a user's click does, so the window goes on with the
        // values just filled in.
        dialog->okButton()->click();
    });
}

} // namespace

// The packer runs from the main window: a fake packer script shows what the window hands over and
// how it reads the output; one run goes through the real stand-in packer end to end.
class TestPackerWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppTestEnvironment> m_env;
    // The folder the window starts the packer from. It ends in '/' because the script and
    // .args/.cwd paths append file names straight to it. Some tests point it at the test
    // executable's folder to use the real packer.
    QString m_packerFolder;

    // Each product gets its own install folder under the environment, with a trailing slash so
    // that names such as Packages/Blinky/ can be appended.
    QString installFolder(const QString& product) const
    {
        return m_env->path(QStringLiteral("install/") + product + QLatin1Char('/'));
    }
    // InstalledPackageList derives the list's path from the install folder. Tests write the list
    // here and expect the window to read this same file.
    QString listFile(const QString& product) const { return InstalledPackageList::fileName(installFolder(product)); }
    void writeList(const QString& product, const QStringList& names)
    {
        QString error;
        // A failed QVERIFY inside a void helper returns only from the helper. The test is marked
        // failed, but the caller keeps running.
        QVERIFY(InstalledPackageList::write(listFile(product), names, error));
    }

    // A fake packer that records its arguments and working folder, then runs body.
    void writePacker(const QByteArray& body)
    {
        // The script writes pwd into pack_im_ex.cwd, then empties pack_im_ex.args and prints each
        // argument in brackets, one per line. An empty argument therefore shows as [] and spaces
        // inside one stay visible. body runs after this recording, so a test can make the packer
        // print, fail with an exit code, or hang.
        writeFile(m_packerFolder + QStringLiteral("pack_im_ex"),
            "#!/bin/sh\n"
            "pwd > \"$0.cwd\"\n"
            ": > \"$0.args\"\n"
            "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$0.args\"; done\n"
                + body,
            true);
    }
    // Reads what the last fake packer run recorded. Tests that expect no run check instead that
    // the .args file does not exist.
    QByteArray packerArguments() const { return contents(m_packerFolder + QStringLiteral("pack_im_ex.args")); }

    // Writes the package under pkgs/ as <name>.qpkg and returns its path. It returns an empty
    // string when the builder fails, which callers check with QVERIFY.
    QString packageFile(const QString& name, const QString& compiler)
    {
        const QString file = m_env->path(QStringLiteral("pkgs/") + name + QStringLiteral(".qpkg"));
        QDir().mkpath(QFileInfo(file).absolutePath());
        if (!fixtures::QpkgBuilder::writeFile(file, packageContent(name, compiler).build()))
            return QString();
        return file;
    }

    // Opens the built package in the window and returns it as the current package. It returns null
    // when building failed or OpenPackageFile returned nonzero;
    // truncatedPackagesSayTheReadersCause expects 2 for an unreadable file.
    TLibraryPackage* openPackage(MainWindow& window, const QString& name, const QString& compiler = kArm)
    {
        const QString file = packageFile(name, compiler);
        if (file.isEmpty() || packages(window).OpenPackageFile(file) != 0)
            return nullptr;
        return packages(window).currentPackage();
    }

    // Registers the products where a packer started by the test finds them too.
    void registerForThePacker(const QStringList& products)
    {
        // Each product maps to its install folder in one ini file. A packer process reading that
        // file therefore installs where listFile() looks.
        const QString registry = m_env->path(QStringLiteral("config/Tessmark/registry.ini"));
        QList<QPair<QString, QString>> keys;
        for (const QString& product : products)
            keys.append({ FakeCompilerInstallation::registryKey(product), installFolder(product) });
        FakeCompilerInstallation::writeRegistryFile(registry, keys);
        // Registry::setCurrent makes the window read the same file. The second path names a file
        // the test never writes.
        Registry::setCurrent(std::make_shared<IniRegistry>(registry, m_env->path(QStringLiteral("no-machine.ini"))));
    }

    void startWindow(MainWindow& window)
    {
        // The log page is switched on through ViewLog after show(), so logText sees lines as they
        // arrive. failedCommandsSayWhyInABox skips this step to check commands while the page is
        // hidden.
        window.show();
        window.action(ActionId::ViewLog)->trigger();
        // Must come before any trigger, since every command starts the packer from this folder.
        packer(window)->setPackerFolder(m_packerFolder);
    }

private slots:
    void init()
    {
        // A fresh environment for each test, with both compiler names registered. Tests that start
        // the real packer also call registerForThePacker.
        m_env = std::make_unique<AppTestEnvironment>();
        m_env->registerCompilers({ kArm, kPic });
        // The .args and .cwd files land here too, so each test starts with none of them.
        m_packerFolder = m_env->path(QStringLiteral("bin/"));
        QDir().mkpath(m_packerFolder);
    }
    // Dropping the environment lets the next init() build a new one. m_packerFolder is also reset
    // there, which undoes tests that point it at the application folder.
    void cleanup() { m_env.reset(); }

    void installRunsThePackerAndReadsTheListAgain()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        startWindow(window);
        TLibraryPackage* p = openPackage(window, QStringLiteral("Blinky Lib"));
        QVERIFY(p);
        QVERIFY(!p->Modified);
        QVERIFY(window.action(ActionId::InstallPackage)->isEnabled());
        QVERIFY(!window.action(ActionId::UninstallPackage)->isEnabled());
        // The script creates the list's folder and writes a list holding one upper-case name.
        // Before that it prints a progress line that a carriage return rewrites: 'Copying 10%'
        // must vanish from the log and 'Copying 20%' must stay.
        writePacker("mkdir -p \"" + QFileInfo(listFile(kArm)).absolutePath().toUtf8()
            + "\"\n"
              "printf 'Installing\\n'\n"
              "printf 'Copying 10%%'\n"
              "printf '\\rCopying 20%%\\n'\n"
              "printf '[PackageCount]\\nValue=1\\n[Packages]\\nPackage1=BLINKY LIB\\n' > \""
            + listFile(kArm).toUtf8() + "\"\n");

        // trigger() returns only after the run has ended, so the checks below read the finished
        // state without waiting.
        window.action(ActionId::InstallPackage)->trigger();

        QCOMPARE(window.BusyMode(), quint8(bmIdle));
        // Install hands over -ISP with the package's file name and -COMP with the package's
        // compiler, each as a separate argument, in this order.
        QCOMPARE(QString::fromUtf8(packerArguments()),
            QStringLiteral("[-ISP]\n[%1]\n[-COMP]\n[%2]\n").arg(p->FileName, kArm));
        // The packer runs with its own folder as working folder. Both sides are canonical, because
        // pwd prints the resolved path.
        QCOMPARE(QString::fromUtf8(contents(m_packerFolder + QStringLiteral("pack_im_ex.cwd"))).trimmed(),
            QDir(m_packerFolder).canonicalPath());
        // Only the text after a line's last carriage return survives, and the final newline is not
        // kept.
        QCOMPARE(logText(window), QStringLiteral("Installing\nCopying 20%"));
        // The list holds BLINKY LIB and is queried as blinky lib, so the lookup ignores letter
        // case and the list was read again after the run.
        QVERIFY(packer(window)->IsPackageInstalled(QStringLiteral("blinky lib")));
        // updateActions is called by hand so the enabled states follow the reread list before they
        // are checked.
        window.updateActions();
        QVERIFY(window.action(ActionId::UninstallPackage)->isEnabled());
        QVERIFY(dialogs.allAnswered());

        // Uninstall hands over -USP with the package's name rather than its file, followed by the
        // same compiler option.
        window.action(ActionId::UninstallPackage)->trigger();
        QCOMPARE(
            QString::fromUtf8(packerArguments()), QStringLiteral("[-USP]\n[Blinky Lib]\n[-COMP]\n[%1]\n").arg(kArm));
    }

    // Three answers to the save question. Cancel stops before the packer runs. Yes with a failing
    // save also stops, after an OK to the error box. Yes with a successful save runs the packer.
    void installOfAModifiedPackage_data()
    {
        QTest::addColumn<MessageBox::Answer>("answer");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<bool>("packerRuns");
        QTest::newRow("cancel") << MessageBox::Answer::Cancel << false << false;
        QTest::newRow("yes, save fails") << MessageBox::Answer::Yes << true << false;
        QTest::newRow("yes, saved") << MessageBox::Answer::Yes << false << true;
    }
    void installOfAModifiedPackage()
    {
        QFETCH(MessageBox::Answer, answer);
        QFETCH(bool, saveFails);
        QFETCH(bool, packerRuns);
        ScriptedDialogs dialogs;
        MainWindow window;
        startWindow(window);
        TLibraryPackage* p = openPackage(window, QStringLiteral("Edited"));
        QVERIFY(p);
        writePacker("echo ran\n");
        p->SetAuthor(QStringLiteral("Bob"));
        QVERIFY(p->Modified);
        // Written behind the window's back: whatever the answer, the list is read again.
        writeList(kArm, { QStringLiteral("Edited") });
        // Answers are used in order: first the save question, then, only when the save fails, the
        // error box.
        dialogs.answerBox(answer);
        if (saveFails) {
            // A file name inside a folder that does not exist makes the save fail.
            p->SetFileName(m_env->path(QStringLiteral("no such folder/Edited.qpkg")));
            dialogs.answerBox(MessageBox::Answer::Ok);
        }

        window.action(ActionId::InstallPackage)->trigger();

        QVERIFY(dialogs.allAnswered());
        // The question keeps its \r\n line break and the space before the question mark, so any
        // change of wording must be matched here.
        QCOMPARE(dialogs.boxes().first().text,
            QStringLiteral("Package must be saved before installation process can be continued.\r\n"
                           "Do you want to save changes to 'Edited' ?"));
        QCOMPARE(dialogs.boxes().first().buttons, MessageBox::Buttons::YesCancel);
        // The .args file exists only when the fake packer ran, which happens only after a
        // successful save.
        QCOMPARE(QFileInfo::exists(m_packerFolder + QStringLiteral("pack_im_ex.args")), packerRuns);
        // A successful save clears Modified; cancelling or a failed save leaves it set.
        QCOMPARE(p->Modified, !packerRuns);
        // True in all three rows: the list written above is read again even when nothing ran.
        QVERIFY(packer(window)->IsPackageInstalled(QStringLiteral("Edited")));
        QCOMPARE(window.BusyMode(), quint8(bmIdle));
        // Cleared so the package no longer counts as modified when the window is destroyed at the
        // end of the test.
        p->SetModified(false);
    }

    void aPackerThatCannotStartIsReported()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        startWindow(window);
        // No packer file exists in the folder yet, so there is nothing to start.
        QVERIFY(openPackage(window, QStringLiteral("NoPacker")));
        dialogs.answerBox(MessageBox::Answer::Ok);
        window.action(ActionId::InstallPackage)->trigger();
        // Exactly one error box and no log lines, since nothing ran.
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.boxes().first().kind, MessageBox::Kind::Error);
        QVERIFY2(dialogs.boxes().first().text.contains(QStringLiteral("could not be started")),
            qPrintable(dialogs.boxes().first().text));
        QCOMPARE(window.BusyMode(), quint8(bmIdle));
        QCOMPARE(logText(window), QString());

        // Present but not executable: the same.
        writeFile(m_packerFolder + QStringLiteral("pack_im_ex"), "#!/bin/sh\necho never\n");
        dialogs.answerBox(MessageBox::Answer::Ok);
        window.action(ActionId::InstallPackage)->trigger();
        // The count grows to two because the recorded boxes carry over from the first attempt.
        QCOMPARE(dialogs.boxes().size(), 2);
        QCOMPARE(window.BusyMode(), quint8(bmIdle));
        QVERIFY(dialogs.allAnswered());
    }

    // Every command that fails says so in an error box, whether or not the log page is shown: the box
    // names the file and gives the reader's or the packer's last error line, and the packer's exit
    // code; the log keeps its lines.
    void failedCommandsSayWhyInABox_data()
    {
        // command picks how the failing file reaches the window. Rows ending in ', fake' use a
        // script that fails; the others use the real packer from the application folder.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("file"); // what the package file holds
        QTest::addColumn<QString>("refused"); // the box's first line
        QTest::addColumn<int>("exitCode"); // of the packer; 0 for an open
        // @pkg, @backup and @folder are replaced in the test by the actual paths, which exist only
        // once the environment does.
        const QString open = QStringLiteral("Can not open package '@pkg'.");
        QTest::newRow("command line, truncated") << "command line"
                                                 << "truncated" << open << 0;
        QTest::newRow("command line, random bytes") << "command line"
                                                    << "random" << open << 0;
        QTest::newRow("Open, renamed text file") << "open"
                                                 << "text" << open << 0;
        QTest::newRow("drop, truncated") << "drop"
                                         << "truncated" << open << 0;
        QTest::newRow("recent entry, random bytes") << "recent"
                                                    << "random" << open << 0;
        QTest::newRow("hand-over, renamed text file") << "hand-over"
                                                      << "text" << open << 0;
        // The file keeps the name notes.txt. A hand-over still tries to open it and reports it
        // like a damaged package.
        QTest::newRow("hand-over, not a package") << "hand-over"
                                                  << "notes.txt" << open << 0;
        // No ', fake' suffix, so the real packer runs and ends with exit code 1. The box's cause
        // is then its last 'Error: ' line.
        QTest::newRow("install, refused by the packer") << "install"
                                                        << "package"
                                                        << "Can not install package '@pkg'." << 1;
        // The fake script prints 'Working', writes one Error line to stderr and exits with 3, so
        // every fake row expects 3.
        QTest::newRow("install") << "install, fake"
                                 << "package"
                                 << "Can not install package '@pkg'." << 3;
        QTest::newRow("uninstall") << "uninstall, fake"
                                   << "package"
                                   << "Can not uninstall package 'Failing'." << 3;
        QTest::newRow("backup") << "backup, fake"
                                << "package"
                                << "Can not back up the packages to '@backup'." << 3;
        QTest::newRow("restore") << "restore, fake"
                                 << "package"
                                 << "Can not restore the backup '@backup'." << 3;
        QTest::newRow("extract") << "extract, fake"
                                 << "package"
                                 << "Can not extract package '@pkg' into '@folder'." << 3;
    }
    void failedCommandsSayWhyInABox()
    {
        QFETCH(QString, command);
        QFETCH(QString, file);
        QFETCH(QString, refused);
        QFETCH(int, exitCode);
        const QString pkg = packageFile(QStringLiteral("Failing"), kArm);
        QVERIFY(!pkg.isEmpty());
        QString target = pkg;
        // Any value other than 'package' writes damaged bytes to a second file, and target becomes
        // the file the command opens.
        if (file != QLatin1String("package")) {
            QByteArray bytes = contents(pkg);
            if (file == QLatin1String("truncated")) {
                // Keeps half of a valid package; for example, a 1000-byte file keeps its first 500
                // bytes.
                bytes.truncate(bytes.size() / 2);
            } else if (file == QLatin1String("random")) {
                // The fixed seed makes the bytes the same in every run, so a failure repeats.
                QRandomGenerator random(35);
                for (char& byte : bytes)
                    byte = char(random.bounded(256));
            } else {
                bytes = "These are my notes, not a package.\n";
            }
            // Only notes.txt contains a dot and keeps its own name; the other damaged rows write
            // pkgs/Damaged.qpkg.
            target
                = m_env->path(QStringLiteral("pkgs/") + (file.contains('.') ? file : QStringLiteral("Damaged.qpkg")));
            writeFile(target, bytes);
        }
        const QString backup = m_env->path(QStringLiteral("backups/all.pckgb"));
        const QString folder = m_env->path(QStringLiteral("out"));
        // The expected first line names full paths, so the placeholders are filled only once those
        // paths are known.
        refused.replace(QStringLiteral("@pkg"), target)
            .replace(QStringLiteral("@backup"), backup)
            .replace(QStringLiteral("@folder"), folder);
        // Fake rows write the failing script. Every other row points the window at the application
        // folder, where the real pack_im_ex is built.
        if (command.endsWith(QLatin1String(", fake")))
            writePacker("echo 'Working'\necho 'Error: the packer cannot go on' >&2\nexit 3\n");
        else
            m_packerFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');

        ScriptedDialogs dialogs;
        // The list names the package, so uninstall is offered for it.
        writeList(kArm, { QStringLiteral("Failing") });
        MainWindow window;
        // As a user starts it: the log page hidden.
        window.show();
        // No ViewLog here, unlike startWindow.
        packer(window)->setPackerFolder(m_packerFolder);
        // Rows with a packer exit code first open the intact package, so there is a current
        // package to install, uninstall or extract. Open rows must fail on their own.
        if (exitCode != 0)
            QCOMPARE(packages(window).OpenPackageFile(target), 0);
        // One OK for the single error box that each row expects.
        dialogs.answerBox(MessageBox::Answer::Ok);
        if (command == QLatin1String("command line")) {
            packages(window).OpenCommandLinePackage({ target });
        } else if (command == QLatin1String("open")) {
            dialogs.chooseFiles({ target });
            window.action(ActionId::OpenPackage)->trigger();
        } else if (command == QLatin1String("drop")) {
            packages(window).OpenDroppedUrls({ QUrl::fromLocalFile(target) });
        } else if (command == QLatin1String("recent")) {
            recentPackages(window).AddRecentPackage(target);
            recentPackagesMenu(window)->actions().first()->trigger();
        } else if (command == QLatin1String("hand-over")) {
            packages(window).OpenFilesWhenIdle({ target }, false);
        } else if (command.startsWith(QLatin1String("install"))) {
            window.action(ActionId::InstallPackage)->trigger();
        } else if (command.startsWith(QLatin1String("uninstall"))) {
            window.action(ActionId::UninstallPackage)->trigger();
        } else if (command.startsWith(QLatin1String("backup"))) {
            // The window adds .pckgb to the name all, giving backups/all.pckgb as in the expected
            // first line.
            whenShown(packer(window)->backupDialog(), [&](BackupDialog* d) {
                d->fileNameEdit()->setText(QStringLiteral("all"));
                d->folderEdit()->setText(QFileInfo(backup).absolutePath());
            });
            window.action(ActionId::BackupPackages)->trigger();
        } else if (command.startsWith(QLatin1String("restore"))) {
            // Restore takes the backup from the scripted file dialog. The file need not exist,
            // since the fake packer fails regardless.
            dialogs.chooseFiles({ backup });
            window.action(ActionId::RestoreBackup)->trigger();
        } else if (command.startsWith(QLatin1String("extract"))) {
            whenShown(packer(window)->extractDialog(), [&](ExtractDialog* d) { d->folderEdit()->setText(folder); });
            window.action(ActionId::ExtractPackage)->trigger();
        }

        // Drops and hand-overs open once the window is idle.
        QTRY_COMPARE(dialogs.boxes().size(), 1);
        const MessageBox::Request& box = dialogs.boxes().first();
        QCOMPARE(box.kind, MessageBox::Kind::Error);
        // The first line names the command and its file; the cause is the last error line in the log.
        const QStringList boxLines = box.text.split(QStringLiteral("\r\n"));
        const QStringList lines = logText(window).split(QLatin1Char('\n'));
        // A failed open gives two lines (what failed and why). A packer run gives three, adding
        // the exit code line.
        QCOMPARE(boxLines.size(), exitCode != 0 ? 3 : 2);
        QCOMPARE(boxLines.first(), refused);
        const QString cause = boxLines.at(1);
        // When the log has 'Error: ' lines, the cause is the last one without its prefix; for the
        // fake script that is 'the packer cannot go on'. Otherwise, as for an open, the cause must
        // be some nonempty log line.
        const QStringList errors = lines.filter(QRegularExpression(QStringLiteral("^Error: ")));
        if (errors.isEmpty())
            QVERIFY2(!cause.isEmpty() && lines.contains(cause), qPrintable(box.text + "\n--\n" + logText(window)));
        else
            QCOMPARE(QStringLiteral("Error: ") + cause, errors.last());
        if (exitCode != 0) {
            const QString end = QStringLiteral("The packer ended with exit code %1.").arg(exitCode);
            QCOMPARE(boxLines.last(), end);
            // The exit code line also ends the log.
            QCOMPARE(lines.last(), end);
        }
        QVERIFY(dialogs.allAnswered());
        // A failed open leaves no package open, while packer rows keep the one opened before.
        QCOMPARE(packages(window).openPackages().size(), exitCode != 0 ? 1 : 0);
        // The page stays hidden: the box reports the failure, and the window does not switch to
        // the log.
        QVERIFY(!window.action(ActionId::ViewLog)->isChecked());
        QCOMPARE(window.BusyMode(), quint8(bmIdle));
    }

    // A run that succeeds with warnings (a file the packer could not delete) shows them in a
    // warning box after the run, as the log shows them; the run is no failure.
    void warningsOfASuccessfulRunShowInABox_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QStringList>("warnings");
        // The long warning is compared whole with the box, so it must reach the box unchanged,
        // spaces, quotes and colons included.
        const QString deleted
            = QStringLiteral("Warning: The folder of the package 'Warned' could not be removed: Permission "
                             "denied. It was set aside as /i/Packages/.pack_im_ex-leftover-Ab12Cd, which the "
                             "packer leaves alone. It, or a folder in it, is read-only: make it writable, then "
                             "delete it, for example with: chmod -R u+rwX '/i/Packages/.pack_im_ex-leftover-Ab12Cd' "
                             "&& rm -rf '/i/Packages/.pack_im_ex-leftover-Ab12Cd'");
        QTest::newRow("uninstall, one warning")
            << "uninstall" << QByteArray("Uninstalling\n" + deleted.toUtf8() + "\nFinished successfully.\n")
            << QStringList { deleted };
        QTest::newRow("install, two warnings")
            << "install" << QByteArray("Warning: first\nInstalling\nWarning: second\nFinished successfully.\n")
            << QStringList { "Warning: first", "Warning: second" };
        // A warning overwritten by a carriage return: only the text after \r counts, just as in
        // the log.
        QTest::newRow("restore, a warning rewritten")
            << "restore" << QByteArray("Warning: half\rWarning: whole\nFinished successfully.\n")
            << QStringList { "Warning: whole" };
    }
    void warningsOfASuccessfulRunShowInABox()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, output);
        QFETCH(QStringList, warnings);
        QByteArray printed;
        // Escapes output for a single-quoted printf argument. Newline and carriage return become
        // \\n and \\r for printf to turn back. A quote closes the string, adds an escaped quote
        // and reopens it, so it's becomes it'\''s.
        for (const char byte : output)
            printed += byte == '\n' ? QByteArray("\\n")
                : byte == '\r'      ? QByteArray("\\r")
                : byte == '\''      ? QByteArray("'\\''")
                                    : QByteArray(1, byte);
        // The script prints exactly output, so warnings and line endings reach the window as a
        // packer would send them.
        writePacker("printf '" + printed + "'\n");
        writeList(kArm, { QStringLiteral("Warned") });
        ScriptedDialogs dialogs;
        MainWindow window;
        startWindow(window);
        QVERIFY(openPackage(window, QStringLiteral("Warned")));
        dialogs.answerBox(MessageBox::Answer::Ok);
        if (command == QLatin1String("install")) {
            window.action(ActionId::InstallPackage)->trigger();
        } else if (command == QLatin1String("uninstall")) {
            window.action(ActionId::UninstallPackage)->trigger();
        } else {
            // Restore takes its backup from the scripted file dialog. The file is never created,
            // since the script ignores its arguments.
            dialogs.chooseFiles({ m_env->path(QStringLiteral("backups/all.pckgb")) });
            window.action(ActionId::RestoreBackup)->trigger();
        }

        // Exactly one box, of kind Warning, holding the 'Warning:' lines joined by \r\n in output
        // order. Other lines such as 'Installing' are left out.
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.boxes().first().kind, MessageBox::Kind::Warning);
        QCOMPARE(dialogs.boxes().first().text, warnings.join(QStringLiteral("\r\n")));
        // The log still shows the whole run up to its success line.
        QVERIFY(logText(window).endsWith(QStringLiteral("Finished successfully.")));
        QVERIFY(dialogs.allAnswered());
        QCOMPARE(window.BusyMode(), quint8(bmIdle));
    }

    // Install and extract of a truncated package give the reader's cause in their box, the one the
    // window's own open gives for the same file.
    void truncatedPackagesSayTheReadersCause_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("refused");
        QTest::newRow("install") << "install"
                                 << "Can not install package '@pkg'.";
        QTest::newRow("extract") << "extract"
                                 << "Can not extract package '@pkg' into '@folder'.";
    }
    void truncatedPackagesSayTheReadersCause()
    {
        QFETCH(QString, command);
        QFETCH(QString, refused);
        registerForThePacker({ kArm });
        // The real packer from the application folder runs here, with the registry written for
        // kArm.
        m_packerFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        const QString pkg = packageFile(QStringLiteral("Cut"), kArm);
        QVERIFY(!pkg.isEmpty());
        QByteArray cut = contents(pkg);
        // Two thirds of a valid package. It is written first to a second path that is only opened,
        // never installed.
        cut.truncate(cut.size() * 2 / 3);
        const QString opened = m_env->path(QStringLiteral("pkgs/opened/Cut.qpkg"));
        writeFile(opened, cut);
        const QString folder = m_env->path(QStringLiteral("out"));
        refused.replace(QStringLiteral("@pkg"), pkg).replace(QStringLiteral("@folder"), folder);

        ScriptedDialogs dialogs;
        MainWindow window;
        startWindow(window);
        dialogs.answerBox(MessageBox::Answer::Ok);
        // Opening the truncated copy returns 2 and shows one box. Its last line is the reader's
        // cause, kept for the comparison below.
        QCOMPARE(packages(window).OpenPackageFile(opened), 2);
        QCOMPARE(dialogs.boxes().size(), 1);
        const QString cause = dialogs.boxes().first().text.split(QStringLiteral("\r\n")).last();
        QVERIFY(!cause.isEmpty());
        // The intact package opens, and then its file is overwritten with the truncated bytes
        // behind the window's back. The command therefore reads a damaged file under the open
        // package's name.
        QCOMPARE(packages(window).OpenPackageFile(pkg), 0);
        writeFile(pkg, cut);

        dialogs.answerBox(MessageBox::Answer::Ok);
        if (command == QLatin1String("install")) {
            window.action(ActionId::InstallPackage)->trigger();
        } else {
            whenShown(packer(window)->extractDialog(), [&](ExtractDialog* d) { d->folderEdit()->setText(folder); });
            window.action(ActionId::ExtractPackage)->trigger();
        }
        QCOMPARE(dialogs.boxes().size(), 2);
        const QStringList box = dialogs.boxes().last().text.split(QStringLiteral("\r\n"));
        // Three lines: what failed, the reader's cause, and the exit code line.
        QCOMPARE(box.size(), 3);
        QCOMPARE(box.first(), refused);
        // endsWith leaves room for a prefix before the message. The text after it must match the
        // cause the window's own open gave for the same bytes.
        QVERIFY2(box.at(1).endsWith(QStringLiteral("Cannot read the package file %1: %2").arg(pkg, cause)),
            qPrintable(box.at(1)));
        QVERIFY(dialogs.allAnswered());
    }

    void stopEndsAHangingPacker()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        startWindow(window);
        QVERIFY(openPackage(window, QStringLiteral("Hanging")));
        // exec replaces the shell with sleep, so stopping the started process ends the sleep
        // itself and not just a shell around it.
        writePacker("echo started\nexec sleep 600\n");
        auto* stopButton = window.findChild<QToolButton*>(QStringLiteral("stopInstallButton"));
        QVERIFY(stopButton);
        // Before any run, the stop button is hidden and its action is disabled.
        QVERIFY(stopButton->isHidden());
        QAction* stop = window.action(ActionId::StopInstall);
        QVERIFY(!stop->isEnabled());

        bool stopOffered = false;
        bool otherCommandsBlocked = false;
        // Ends the connection before the flags above go out of scope: closing the window still writes to the log.
        QObject connectionScope;
        // Pressed as soon as the packer has said something: nothing here waits on a clock.
        connect(resultsLog(window), &QPlainTextEdit::textChanged, &connectionScope, [&] {
            // Acts once, on the first log change after 'started' arrives. stopOffered guards
            // against the later change the stop message makes.
            if (!logText(window).startsWith(QStringLiteral("started")) || stopOffered)
                return;
            // updateActions comes first, so the checks see the states while the packer is still
            // running.
            window.updateActions();
            stopOffered = stop->isEnabled() && !stopButton->isHidden();
            otherCommandsBlocked = !window.action(ActionId::OpenPackage)->isEnabled()
                && !window.action(ActionId::InstallPackage)->isEnabled();
            // Stops from inside the textChanged handler, while the trigger() below is still
            // waiting for the run.
            stop->trigger();
        });
        // Returns only after the run ends through stop; without the handler it would wait for the
        // whole sleep.
        window.action(ActionId::InstallPackage)->trigger();

        QVERIFY(stopOffered);
        QVERIFY(otherCommandsBlocked);
        // The log keeps the packer's line and adds the window's stop message after it.
        QCOMPARE(logText(window), QStringLiteral("started\nThe packer was stopped before it ended."));
        QCOMPARE(window.BusyMode(), quint8(bmIdle));
        QVERIFY(!packer(window)->isRunning());
        QVERIFY(stopButton->isHidden());
        QVERIFY(!stop->isEnabled());
    }

    void restoreAsksForABackupFile()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        startWindow(window);
        QVERIFY(openPackage(window, QStringLiteral("Restored")));
        writePacker("echo restored\n");
        writeList(kArm, { QStringLiteral("Restored") });

        // A package file name left in the shared open dialog is not offered as a backup.
        window.openDialog().setFileName(QStringLiteral("/x/Some.qpkg"));
        // The dialog is cancelled. It was still shown with an empty file name and the backup
        // filter, and no packer ran.
        dialogs.cancelFileDialog();
        window.action(ActionId::RestoreBackup)->trigger();
        QCOMPARE(dialogs.fileDialogs().last().fileName, QString());
        // The filter separates its description and pattern with '|'.
        QCOMPARE(dialogs.fileDialogs().last().filter, QStringLiteral("Package backup files (*.pckgb)|*.pckgb"));
        QVERIFY(!QFileInfo::exists(m_packerFolder + QStringLiteral("pack_im_ex.args")));
        // Cancelled, and still the list is read again.
        QVERIFY(packer(window)->IsPackageInstalled(QStringLiteral("Restored")));
        QCOMPARE(window.BusyMode(), quint8(bmIdle));

        // A folder with a space and an upper-case extension; the path must reach the packer
        // unchanged, as one argument.
        const QString backup = m_env->path(QStringLiteral("b k/Old.PCKGB"));
        dialogs.chooseFiles({ backup });
        window.action(ActionId::RestoreBackup)->trigger();
        // Restore hands over -IM and the backup path only, with no compiler option.
        QCOMPARE(QString::fromUtf8(packerArguments()), QStringLiteral("[-IM]\n[%1]\n").arg(backup));
        QCOMPARE(packer(window)->backupFileName(), backup);
        // The shared open dialog now starts in the backup's folder.
        QCOMPARE(window.openDialog().initialDir(), m_env->path(QStringLiteral("b k")));
        dialogs.chooseFiles({ backup });
        window.action(ActionId::RestoreBackup)->trigger();
        // The next restore offers the last backup as the default file name.
        QCOMPARE(dialogs.fileDialogs().last().fileName, backup);
        QVERIFY(dialogs.allAnswered());
    }

    void backupAndExtractTakeTheDialogs()
    {
        ScriptedDialogs dialogs;
        MainWindow window;
        startWindow(window);
        TLibraryPackage* p = openPackage(window, QStringLiteral("Dialogs"));
        QVERIFY(p);
        writePacker("echo done\n");

        BackupDialog* backup = packer(window)->backupDialog();
        whenShown(backup, [&](BackupDialog* d) {
            // The dialog lists the same compilers as the main window's compiler list and
            // preselects the current package's compiler.
            QCOMPARE(d->compilerBox()->count(), compilerList(window)->count());
            QCOMPARE(d->compilerBox()->currentText(), kArm);
            // The typed extension .bak is replaced, so the packer receives saved.pckgb.
            d->fileNameEdit()->setText(QStringLiteral("saved.bak"));
            d->folderEdit()->setText(m_env->path(QStringLiteral("new/backups")));
        });
        window.action(ActionId::BackupPackages)->trigger();
        QCOMPARE(QString::fromUtf8(packerArguments()),
            QStringLiteral("[-EX]\n[%1]\n[-COMP]\n[%2]\n")
                .arg(m_env->path(QStringLiteral("new/backups/saved.pckgb")), kArm));
        // The folder did not exist before, and the fake script only echoes, so the window itself
        // created it before the run.
        QVERIFY(QFileInfo(m_env->path(QStringLiteral("new/backups"))).isDir());
        QCOMPARE(window.BusyMode(), quint8(bmIdle));

        ExtractDialog* extract = packer(window)->extractDialog();
        whenShown(extract, [&](ExtractDialog* d) {
            // Extract prefills the current package's file.
            QCOMPARE(d->fileNameEdit()->text(), p->FileName);
            d->folderEdit()->setText(m_env->path(QStringLiteral("out dir/")));
        });
        window.action(ActionId::ExtractPackage)->trigger();
        QCOMPARE(QString::fromUtf8(packerArguments()),
            QStringLiteral("[-E]\n[%1]\n[%2]\n").arg(p->FileName, m_env->path(QStringLiteral("out dir/"))));
        QCOMPARE(window.BusyMode(), quint8(bmIdle));

        // Cancel runs nothing.
        QFile::remove(m_packerFolder + QStringLiteral("pack_im_ex.args"));
        // Cancel is queued through the dialog's event loop, just as whenShown does for OK.
        QTimer::singleShot(0, extract, [extract] { extract->cancelButton()->click(); });
        window.action(ActionId::ExtractPackage)->trigger();
        QVERIFY(!QFileInfo::exists(m_packerFolder + QStringLiteral("pack_im_ex.args")));
        QCOMPARE(window.BusyMode(), quint8(bmIdle));
        QVERIFY(dialogs.allAnswered());
    }

    void theInstalledListFollowsTheCurrentPackagesCompiler()
    {
        ScriptedDialogs dialogs;
        // Each compiler has its own list, written before the window starts.
        writeList(kArm, { QStringLiteral("ArmPkg") });
        writeList(kPic, { QStringLiteral("Other") });
        MainWindow window;
        startWindow(window);
        TLibraryPackage* arm = openPackage(window, QStringLiteral("ArmPkg"), kArm);
        QVERIFY(arm);
        fixtures::QpkgContent pic = packageContent(QStringLiteral("PicPkg"), kPic);
        // The kPic package gets a .pbas file and the main file name leds in place of the C files.
        pic.libraries.first().files = { { QStringLiteral(".\\Uses\\leds.pbas"), "x" } };
        pic.libraries.first().mainFile = QStringLiteral("leds");
        const QString picFile = m_env->path(QStringLiteral("pkgs/PicPkg.qpkg"));
        QVERIFY(fixtures::QpkgBuilder::writeFile(picFile, pic.build()));
        QCOMPARE(packages(window).OpenPackageFile(picFile), 0);
        TLibraryPackage* picPackage = packages(window).currentPackage();
        QVERIFY(picPackage != arm);

        // With the kPic package current, the list shown is kPic's. It does not hold PicPkg, so
        // uninstall is off.
        window.updateActions();
        QVERIFY(!window.action(ActionId::UninstallPackage)->isEnabled());
        QCOMPARE(packer(window)->installedPackages().names(), QStringList { "Other" });
        // Switching the current package switches the list to kArm's, which names ArmPkg. The
        // action follows without another updateActions call.
        packages(window).SetCurrentPackage(arm);
        QVERIFY(window.action(ActionId::UninstallPackage)->isEnabled());
        QCOMPARE(packer(window)->installedPackages().names(), QStringList { "ArmPkg" });
    }

    void realPackerRefuses_data()
    {
        QTest::addColumn<QString>("packageName");
        QTest::addColumn<QString>("packageCompiler");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString pkg = QStringLiteral("@pkg");
        // Each row runs the real packer directly. @pkg becomes the built package's path. Exit code
        // 1 marks refused input, and 2 marks an argument list the packer does not accept.
        QTest::newRow("name climbing out") << "../../evil" << kArm << QStringList { "-ISP", pkg, "-COMP", kArm } << 1
                                           << "cannot be used as a folder name";
        QTest::newRow("name with a backslash")
            << "..\\evil" << kArm << QStringList { "-ISP", pkg, "-COMP", kArm } << 1 << "cannot be used";
        QTest::newRow("name of dots") << ".." << kArm << QStringList { "-ISP", pkg, "-COMP", kArm } << 1
                                      << "cannot be used";
        // The package names kPic, but -COMP asks for kArm.
        QTest::newRow("made for another compiler")
            << "Fine" << kPic << QStringList { "-ISP", pkg, "-COMP", kArm } << 1 << "is made for " + kPic;
        // Only kArm is written to the registry, so kPic has no entry.
        QTest::newRow("compiler not registered")
            << "Fine" << kPic << QStringList { "-ISP", pkg, "-COMP", kPic } << 1 << "has no registry entry";
        QTest::newRow("no compiler") << "Fine" << kArm << QStringList { "-ISP", pkg, "-COMP", "" } << 1
                                     << "No compiler given";
        // Uninstalls a name that is not in the list.
        QTest::newRow("not installed") << "Fine" << kArm << QStringList { "-USP", "Fine", "-COMP", kArm } << 1
                                       << "is not installed";
        // A .qpkg file handed to -IM.
        QTest::newRow("a package file as backup")
            << "Fine" << kArm << QStringList { "-IM", pkg } << 1 << "not a package backup";
        QTest::newRow("relative backup file")
            << "Fine" << kArm << QStringList { "-EX", "b.pckgb", "-COMP", kArm } << 1 << "full path";
        QTest::newRow("unknown option") << "Fine" << kArm << QStringList { "-X", pkg } << 2
                                        << "not one the packer knows";
        QTest::newRow("two operations") << "Fine" << kArm << QStringList { "-IM", pkg, "-E", pkg, "/tmp" } << 2
                                        << "not one the packer knows";
    }
    void realPackerRefuses()
    {
        QFETCH(QString, packageName);
        QFETCH(QString, packageCompiler);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        registerForThePacker({ kArm });
        const QString file = m_env->path(QStringLiteral("pkgs/deep/package.qpkg"));
        QDir().mkpath(QFileInfo(file).absolutePath());
        QVERIFY(fixtures::QpkgBuilder::writeFile(file, packageContent(packageName, packageCompiler).build()));
        arguments.replaceInStrings(QStringLiteral("@pkg"), file);

        QProcess packer;
        // Merged channels, because the message may arrive on stdout or stderr.
        packer.setProcessChannelMode(QProcess::MergedChannels);
        packer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/pack_im_ex"), arguments);
        // Waits up to 60 s, so a hanging packer fails the test instead of blocking it.
        QVERIFY(packer.waitForFinished(60000));
        const QString output = QString::fromUtf8(packer.readAll());
        QCOMPARE(packer.exitStatus(), QProcess::NormalExit);
        QVERIFY2(packer.exitCode() == exitCode, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("Error: ")) && output.contains(message), qPrintable(output));
        // Nothing was installed, so kArm's list reads as empty.
        QVERIFY(InstalledPackageList::read(listFile(kArm)).isEmpty());
        // Walks every path under the environment. No name containing evil may exist, so none of
        // the refused names was created anywhere.
        QDirIterator it(m_env->path(QString()), QDirIterator::Subdirectories);
        while (it.hasNext())
            QVERIFY2(!it.next().contains(QStringLiteral("evil")), qPrintable(it.filePath()));
    }

    // The installed copy itself may be installed again, under a name in another letter case.
    void reinstallFromTheInstalledCopy()
    {
        registerForThePacker({ kArm });
        const QString packer = QCoreApplication::applicationDirPath() + QStringLiteral("/pack_im_ex");
        QDir().mkpath(m_env->path(QStringLiteral("pkgs")));
        const QString file = m_env->path(QStringLiteral("pkgs/lower.qpkg"));
        QVERIFY(fixtures::QpkgBuilder::writeFile(file, packageContent(QStringLiteral("blinky"), kArm).build()));
        // Installs under the name blinky, then installs the installed copy itself. That must
        // succeed and leave the copy in place.
        QCOMPARE(QProcess::execute(packer, { "-ISP", file, "-COMP", kArm }), 0);
        const QString copy = installFolder(kArm) + QStringLiteral("Packages/blinky/blinky.qpkg");
        QCOMPARE(QProcess::execute(packer, { "-ISP", copy, "-COMP", kArm }), 0);
        QVERIFY(QFileInfo(copy).isFile());

        // The same path, now holding a package named BLINKY. The install replaces the old one: the
        // list holds only BLINKY, the old copy is gone, and the files sit under the new name's
        // folder.
        QVERIFY(fixtures::QpkgBuilder::writeFile(file, packageContent(QStringLiteral("BLINKY"), kArm).build()));
        QCOMPARE(QProcess::execute(packer, { "-ISP", file, "-COMP", kArm }), 0);
        QCOMPARE(InstalledPackageList::read(listFile(kArm)), QStringList { "BLINKY" });
        QVERIFY(!QFileInfo::exists(copy));
        QVERIFY(QFileInfo(installFolder(kArm) + QStringLiteral("Packages/BLINKY/Uses/leds.c")).isFile());
    }

    // One bad package in a backup does not stop the others.
    void restoreGoesOnAfterABadPackage()
    {
        registerForThePacker({ kArm });
        QDir().mkpath(m_env->path(QStringLiteral("pkgs")));
        QStringList files;
        // The middle name '..' is one the packer refuses. Files are named 0.qpkg, 1.qpkg and
        // 2.qpkg because files.size() is read before each append.
        for (const QString& name : { QStringLiteral("First"), QStringLiteral(".."), QStringLiteral("Last") }) {
            files.append(m_env->path(QStringLiteral("pkgs/%1.qpkg").arg(files.size())));
            QVERIFY(fixtures::QpkgBuilder::writeFile(files.last(), packageContent(name, kArm).build()));
        }
        const QString backup = m_env->path(QStringLiteral("three.pckgb"));
        QFile out(backup);
        QVERIFY(out.open(QIODevice::WriteOnly));
        PackageBackupWriter writer(out);
        // A header with the compiler and a count of 3, then each package under its base name,
        // which is 0, 1 or 2.
        QVERIFY(writer.writeHeader(kArm, 3));
        for (const QString& file : files)
            QVERIFY(writer.writePackage(QFileInfo(file).baseName(), file));
        out.close();

        QProcess packer;
        packer.setProcessChannelMode(QProcess::MergedChannels);
        packer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/pack_im_ex"), { "-IM", backup });
        QVERIFY(packer.waitForFinished(60000));
        const QString output = QString::fromUtf8(packer.readAll());
        // Exit code 1 with a count of failures, while First and Last are still installed.
        QVERIFY2(packer.exitCode() == 1, qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("1 of 3 package(s) could not be restored.")), qPrintable(output));
        QCOMPARE(InstalledPackageList::read(listFile(kArm)), (QStringList { "First", "Last" }));
    }

    // Save, install, list, back up, uninstall, restore and extract with the real stand-in packer,
    // which finds the compiler through the same registry file as the window.
    void realPackerEndToEnd()
    {
        const QString packer = QCoreApplication::applicationDirPath() + QStringLiteral("/pack_im_ex");
        QVERIFY2(QFileInfo(packer).isExecutable(), "the stand-in packer is built beside the tests");
        registerForThePacker({ kArm });

        ScriptedDialogs dialogs;
        MainWindow window;
        window.show();
        window.action(ActionId::ViewLog)->trigger();
        // startWindow is not used, so the test never sets the packer folder; the window's own
        // default has to find the packer.
        TLibraryPackage* p = openPackage(window, QStringLiteral("Blinky"));
        QVERIFY(p);
        // A change, so install first asks to save. The Yes answer saves and then installs.
        p->SetAuthor(QStringLiteral("Someone Else"));
        dialogs.answerBox(MessageBox::Answer::Yes);
        window.action(ActionId::InstallPackage)->trigger();
        QVERIFY2(logText(window).contains(QStringLiteral("Package 'Blinky' installed for ") + kArm),
            qPrintable(logText(window)));
        // Each command's log names the package file as the user knows it, not a copy of the packer's.
        const auto loadsOnlyTheUsersFile = [&window] {
            const QString log = logText(window);
            // True only if the log has exactly one 'Load package from' line, and that line names
            // Blinky.qpkg.
            return log.count(QStringLiteral("Load package from 'Blinky.qpkg'")) == 1
                && log.count(QStringLiteral("Load package from '")) == 1;
        };
        QVERIFY2(loadsOnlyTheUsersFile(), qPrintable(logText(window)));
        QVERIFY(!p->Modified);
        const QString installed = installFolder(kArm) + QStringLiteral("Packages/Blinky/");
        QCOMPARE(contents(installed + QStringLiteral("Uses/leds.h")), QByteArray("void leds(void);\n"));
        QVERIFY(QFileInfo::exists(installed + QStringLiteral("Help/leds.txt")));
        QVERIFY(QFileInfo::exists(installed + QStringLiteral("Examples/sub/blink.c")));
        QCOMPARE(WindowParts::packer(window)->installedPackages().names(), QStringList { "Blinky" });
        window.updateActions();
        QVERIFY(window.action(ActionId::UninstallPackage)->isEnabled());

        whenShown(WindowParts::packer(window)->backupDialog(), [&](BackupDialog* d) {
            d->fileNameEdit()->setText(QStringLiteral("all"));
            d->folderEdit()->setText(m_env->path(QStringLiteral("backups")));
        });
        // The name all in the backups folder becomes backups/all.pckgb.
        window.action(ActionId::BackupPackages)->trigger();
        const QString backup = m_env->path(QStringLiteral("backups/all.pckgb"));
        QVERIFY2(QFileInfo(backup).isFile(), qPrintable(logText(window)));

        window.action(ActionId::UninstallPackage)->trigger();
        QVERIFY2(WindowParts::packer(window)->installedPackages().names().isEmpty(), qPrintable(logText(window)));
        // Uninstall removes the whole package folder.
        QVERIFY(!QFileInfo::exists(installed));
        window.updateActions();
        QVERIFY(!window.action(ActionId::UninstallPackage)->isEnabled());

        dialogs.chooseFiles({ backup });
        window.action(ActionId::RestoreBackup)->trigger();
        // Restoring the backup brings back both the list entry and the files.
        QCOMPARE(WindowParts::packer(window)->installedPackages().names(), QStringList { "Blinky" });
        QVERIFY2(loadsOnlyTheUsersFile(), qPrintable(logText(window)));
        QCOMPARE(contents(installed + QStringLiteral("Uses/leds.c")), QByteArray("void leds(void) {}\n"));

        // The target folder does not exist beforehand.
        const QString folder = m_env->path(QStringLiteral("extracted/here"));
        whenShown(
            WindowParts::packer(window)->extractDialog(), [&](ExtractDialog* d) { d->folderEdit()->setText(folder); });
        window.action(ActionId::ExtractPackage)->trigger();
        QVERIFY2(logText(window).contains(QStringLiteral("Package 'Blinky' extracted.")), qPrintable(logText(window)));

        // Extracted files keep the package's layout directly under the chosen folder, without the
        // Packages/<name> level.
        QCOMPARE(contents(folder + QStringLiteral("/Uses/leds.h")), QByteArray("void leds(void);\n"));
        QCOMPARE(
            contents(folder + QStringLiteral("/Examples/sub/blink.c")), QByteArray("int main(void) { leds(); }\n"));
        QCOMPARE(window.BusyMode(), quint8(bmIdle));
        QVERIFY(dialogs.allAnswered());
    }
};

// QTEST_MAIN creates the application object and runs each private slot, with init() and cleanup()
// around every test.
QTEST_MAIN(TestPackerWindow)
#include "tst_packerwindow.moc"
