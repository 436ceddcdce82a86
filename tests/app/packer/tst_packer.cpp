/*
 * Tests the packer front end: building command lines for the external pack_im_ex program, running
 * it and collecting its output, reading the installed-packages list, and the backup and extract
 * dialogs with their checks. PackerRun is driven by small shell scripts written by writeFile, so
 * each test controls the arguments, output, exit code or hang it sees. The validation rows use
 * "@temp" and "@link" placeholders that expanded resolves against the test environment.
 * initTestCase must run first, because it creates the working folders' root and the link to it.
 * ScriptedDialogs queues message box answers and file choices before the dialog code asks for
 * them.
 */
#include "AppTestEnvironment.h"
#include "PackerTestSupport.h"
#include "ScriptedDialogs.h"
#include "app/packer/BackupDialog.h"
#include "app/packer/ExtractDialog.h"
#include "app/packer/InstalledPackages.h"
#include "app/packer/PackerActions.h"
#include "app/packer/PackerRun.h"
#include "app/widgets/LogView.h"
#include "model/CompilerInfo.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Lets PackerCommand be used in the data columns of commandLines.
Q_DECLARE_METATYPE(PackerCommand)

namespace {

using Events = QList<QPair<QString, bool>>;

// Returns an empty string when the file cannot be opened, so a missing output file simply compares
// unequal.
QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestPacker : public QObject
{
    Q_OBJECT

    AppTestEnvironment m_env;

    // "@temp" stands for the folder that holds the working folders' root, "@link" for a link to
    // that root.
    QString expanded(QString path) const
    {
        // "@temp" becomes the environment's cache/Qv/Temp folder and "@link" the link made in
        // initTestCase; a path with neither comes back unchanged.
        return path.replace(QStringLiteral("@temp"), m_env.path(QStringLiteral("cache/Qv/Temp")))
            .replace(QStringLiteral("@link"), m_env.path(QStringLiteral("link-to-root")));
    }

private slots:
    void initTestCase()
    {
        // Points TempRootFolder at the environment's root before any dialog check runs, so the
        // "@temp/PM" rows test against it.
        TempRootFolder = m_env.tempRoot();
        QVERIFY(QDir().mkpath(TempRootFolder));
        // The link lets the "through a link" row check that folders are resolved before they are
        // compared.
        QVERIFY(QFile::link(TempRootFolder, m_env.path(QStringLiteral("link-to-root"))));
    }

    void commandLines_data()
    {
        QTest::addColumn<PackerCommand>("command");
        QTest::addColumn<QStringList>("arguments");
        // The trailing slash matters: program is app followed by pack_im_ex with no separator
        // added, as commandLines checks.
        const QString app = QStringLiteral("/opt/pm/");
        // Blanks and quotes in paths and names are passed as single list items, with no quoting or
        // escaping.
        QTest::newRow("backup") << BackupCommandLine(
            app, QStringLiteral("/b k/my \"x\".pckgb"), QStringLiteral("vantoC PRO for ARM"))
                                << QStringList { "-EX", "/b k/my \"x\".pckgb", "-COMP", "vantoC PRO for ARM" };
        QTest::newRow("restore") << RestoreCommandLine(app, QStringLiteral("/b k/old.pckgb"))
                                 << QStringList { "-IM", "/b k/old.pckgb" };
        QTest::newRow("install") << InstallCommandLine(app, QStringLiteral("/p q/Pkg One.qpkg"), QStringLiteral("C A"))
                                 << QStringList { "-ISP", "/p q/Pkg One.qpkg", "-COMP", "C A" };
        // An empty compiler name still yields -COMP followed by an empty argument.
        QTest::newRow("uninstall") << UninstallCommandLine(app, QStringLiteral("Pkg 'One'"), QString())
                                   << QStringList { "-USP", "Pkg 'One'", "-COMP", "" };
        // The extract folder keeps its trailing slash.
        QTest::newRow("extract, folder with a trailing slash") << ExtractCommandLine(app, QStringLiteral("/p q/a.qpkg"),
            QStringLiteral("/out dir/")) << QStringList { "-E", "/p q/a.qpkg", "/out dir/" };
    }
    void commandLines()
    {
        QFETCH(PackerCommand, command);
        QFETCH(QStringList, arguments);
        QCOMPARE(command.program, QStringLiteral("/opt/pm/pack_im_ex"));
        QCOMPARE(command.arguments, arguments);
    }

    void backupFileName_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // The last extension is replaced by .pckgb and exactly one delimiter joins folder and
        // name. So "save.bak" in /home/u/bk gives /home/u/bk/save.pckgb, and "a.b.c" keeps a.b.
        QTest::newRow("folder without delimiter, .bak") << "/home/u/bk"
                                                        << "save.bak"
                                                        << "/home/u/bk/save.pckgb";
        QTest::newRow("folder with delimiter, no extension") << "/home/u/bk/"
                                                             << "save"
                                                             << "/home/u/bk/save.pckgb";
        QTest::newRow("two dots") << "/b"
                                  << "a.b.c"
                                  << "/b/a.b.pckgb";
    }
    void backupFileName()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(BackupFileNameFor(folder, name), expected);
    }

    void backupFileExtension()
    {
        // The extension check ignores letter case; an empty path is not a backup file.
        QVERIFY(IsBackupFileName(QStringLiteral("/a/b.PCKGB")));
        QVERIFY(!IsBackupFileName(QStringLiteral("/a/b.qpkg")));
        QVERIFY(!IsBackupFileName(QString()));
    }

    void runRecordsArgumentsAndOutput()
    {
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("bin/pack_im_ex"));
        // The script writes its working folder to pack_im_ex.cwd and each argument in brackets to
        // pack_im_ex.args, so the quoting and the start folder can be checked after the run.
        writeFile(script,
            "#!/bin/sh\n"
            "pwd > \"$0.cwd\"\n"
            "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \"$0.args\"\n"
            "printf 'Installing package\\n'\n"
            "printf 'Progress 10%%'\n"
            "printf '\\rProgress 20%%\\n'\n"
            "printf 'Done\\n'\n",
            true);
        PackerRun run;
        LogView edit;
        // Every chunk of output goes through onRead with a flag that is passed on to
        // LogView::appendOutput; the visible log is built from these calls.
        run.onRead = [&](const QString& t, bool n) { edit.appendOutput(t, n); };
        const PackerCommand command = InstallCommandLine(
            dir.filePath(QStringLiteral("bin")), QStringLiteral("/a b/\"q\" c.qpkg"), QStringLiteral("C 1\\"));
        // run returns only after the script has ended, so the files and the log are complete here.
        QVERIFY(run.run(command, dir.path()));
        QCOMPARE(run.exitCode(), 0);
        // Progress 10% is written with no newline and then overwritten after a carriage return, so
        // only Progress 20% remains.
        QCOMPARE(edit.toPlainText(), QStringLiteral("Installing package\nProgress 20%\nDone"));
        QCOMPARE(readFile(script + QStringLiteral(".args")),
            QStringLiteral("[-ISP]\n[/a b/\"q\" c.qpkg]\n[-COMP]\n[C 1\\]\n"));
        // Compared with the canonical form of the folder that was given to run.
        QCOMPARE(readFile(script + QStringLiteral(".cwd")).trimmed(), QDir(dir.path()).canonicalPath());
    }

    void runFailures()
    {
        QTemporaryDir dir;
        LogView edit;
        PackerRun run;
        run.onRead = [&](const QString& t, bool n) { edit.appendOutput(t, n); };

        // A program that does not exist makes run return false with an error string, not an exit
        // code.
        QVERIFY(!run.run(RestoreCommandLine(dir.filePath(QStringLiteral("none")), QStringLiteral("x")), dir.path()));
        QVERIFY(run.errorString().contains(QStringLiteral("could not be started")));
        // A bare program name is refused too; run wants a full path.
        QVERIFY(!run.run({ QStringLiteral("pack_im_ex"), {} }, dir.path()));
        QVERIFY(run.errorString().contains(QStringLiteral("full path")));

        writeFile(
            dir.filePath(QStringLiteral("pack_im_ex")), "#!/bin/sh\necho 'Error: no such package' >&2\nexit 3\n", true);
        // A program that starts and then fails still makes run return true. Its stderr text
        // reaches the log, and the exit code and a closing line report the failure.
        QVERIFY(run.run(RestoreCommandLine(dir.path(), QStringLiteral("x")), dir.path()));
        QCOMPARE(run.exitCode(), 3);
        QCOMPARE(edit.toPlainText(), QStringLiteral("Error: no such package\nThe packer ended with exit code 3."));
    }

    void stopEndsAHangingRun()
    {
        QTemporaryDir dir;
        // exec replaces the shell with sleep, so ending the started process ends the hang.
        writeFile(dir.filePath(QStringLiteral("pack_im_ex")), "#!/bin/sh\necho started\nexec sleep 600\n", true);
        PackerRun run;
        QStringList lines;
        // Terminates from inside the output callback as soon as the first line arrives, while run
        // is still waiting.
        run.onRead = [&](const QString& t, bool) {
            lines.append(t);
            if (t == QStringLiteral("started")) {
                QVERIFY(run.isRunning());
                run.terminate();
            }
        };
        QVERIFY(run.run(RestoreCommandLine(dir.path(), QStringLiteral("x")), dir.path()));
        QVERIFY(!run.isRunning());
        // The stop is reported as the last log line, in place of an exit code line.
        QCOMPARE(lines.last(), QStringLiteral("The packer was stopped before it ended."));
    }

    void installedPackages_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("names");
        // Keys Package1 to PackageN are read, with N taken from PackageCount; absent keys are
        // skipped.
        QTest::newRow("missing keys skipped")
            << QByteArray("[PackageCount]\nValue=3\n[Packages]\nPackage1=Alpha\nPackage3=Gamma\n")
            << QStringList { "Alpha", "Gamma" };
        // Section and key names ignore case, and a second name that differs only in case is
        // dropped, keeping the first.
        QTest::newRow("same name twice, any case")
            << QByteArray("[packagecount]\nvalue=2\n[PACKAGES]\npackage1=Alpha\nPACKAGE2=ALPHA\n")
            << QStringList { "Alpha" };
        // Blanks around = are removed and surrounding double quotes are stripped; backslashes and
        // commas inside a value stay.
        QTest::newRow("quotes and blanks")
            << QByteArray("[PackageCount]\nValue = 2\n[Packages]\nPackage1 = \"My Pkg\"\nPackage2=a\\b, c\n")
            << QStringList { "My Pkg", "a\\b, c" };
        // A huge count still finds the one existing key, Package2.
        QTest::newRow("count beyond the keys")
            << QByteArray("[PackageCount]\nValue=2000000000\n[Packages]\nPackage2=B\n") << QStringList { "B" };
        // Without a usable count nothing is read, even when Package keys exist.
        QTest::newRow("no count") << QByteArray("[Packages]\nPackage1=A\n") << QStringList {};
        QTest::newRow("count not a number")
            << QByteArray("[PackageCount]\nValue=x\n[Packages]\nPackage1=A\n") << QStringList {};
        // The length is given explicitly so the embedded zero byte stays in the data.
        QTest::newRow("garbage") << QByteArray("\x00\xff[[[\n=\n", 8) << QStringList {};
    }
    void installedPackages()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, names);
        QTemporaryDir dir;
        writeFile(InstalledPackages::listFileName(dir.path()), ini);
        InstalledPackages list;
        list.LoadInstalledPackages(dir.path());
        QCOMPARE(list.names(), names);
        // Lookups ignore case: each name is found in lower case.
        for (const QString& n : names)
            QVERIFY(list.IsPackageInstalled(n.toLower()));
    }

    void installedPackagesFolder()
    {
        QTemporaryDir dir;
        writeFile(InstalledPackages::listFileName(dir.path()), "[PackageCount]\nValue=1\n[Packages]\nPackage1=A\n");
        InstalledPackages list;
        // An empty folder loads nothing.
        list.LoadInstalledPackages(QString());
        QVERIFY(list.names().isEmpty());
        list.LoadIfFolderChanged(dir.path());
        QCOMPARE(list.names(), QStringList { "A" });
        // The list file changes but the folder is the same, so there is no reload and A stays.
        writeFile(InstalledPackages::listFileName(dir.path()), "[PackageCount]\nValue=0\n");
        list.LoadIfFolderChanged(dir.path());
        QCOMPARE(list.names(), QStringList { "A" });
        // A different folder reloads, and its missing list file leaves the list empty.
        list.LoadIfFolderChanged(dir.filePath(QStringLiteral("other")));
        QVERIFY(list.names().isEmpty());
        QVERIFY(!list.IsPackageInstalled(QStringLiteral("A")));
    }

    void backupValidation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        // Shared by the colon and slash rows; the expected text lists the forbidden characters
        // with their backslash and quotes escaped.
        const QString chars = QStringLiteral(
            "File name can not contain illegal characters such as \"'\\\\', '/', ':', '*', '?', '\"', '<', '>', '|'\"");
        QTest::newRow("empty name")
            << ""
            << "/tmp"
            << "Package backup name can not be left blank. Please enter valid Package backup name to continue.";
        QTest::newRow("colon") << "a:b"
                               << "/tmp" << chars;
        QTest::newRow("slash") << "a/b"
                               << "/tmp" << chars;
        QTest::newRow("empty folder")
            << "a"
            << ""
            << "Package folder path cannot be empty. Please select folder for your package backup.";
        QTest::newRow("relative folder") << "a"
                                         << "rel/dir"
                                         << "Project folder path you have entered is not valid";
        // An extension on the name and a blank in the folder are both accepted.
        QTest::newRow("valid") << "a.bak"
                               << "/tmp/x y"
                               << "";
        // Everything there is deleted when the program ends.
        const QString temp = QStringLiteral("Do not use Package Manager's temporary folders for backup files.");
        QTest::newRow("the working folders' root") << "a"
                                                   << "@temp/PM" << temp;
        // The .. is resolved, so this folder is inside @temp/PM.
        QTest::newRow("inside the working folders") << "a"
                                                    << "@temp/PM/../PM/Pkg_vC_1/" << temp;
        // The link resolves to the root, so this folder is inside it too.
        QTest::newRow("through a link to the working folders") << "a"
                                                               << "@link/Pkg_vC_1" << temp;
        // PM2 starts with the same text as PM but is another folder, so it is accepted: the check
        // compares folders, not string prefixes.
        QTest::newRow("beside the working folders") << "a"
                                                    << "@temp/PM2"
                                                    << "";
    }
    void backupValidation()
    {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QFETCH(QString, message);
        QCOMPARE(BackupDialog::validationMessage(name, expanded(folder)), message);
    }

    void extractValidation_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty file") << ""
                                    << "/tmp"
                                    << "Empty package file name.";
        // A file name with no folder part is refused.
        QTest::newRow("no folder part") << "a.qpkg"
                                        << "/tmp"
                                        << "Invalid package file path.";
        QTest::newRow("bad name")
            << "/tmp/a?.qpkg"
            << "/tmp"
            << "Package file name can not contain illegal characters such as \"'\\\\', '/', ':', '*', "
               "'?', '\"', '<', '>', '|'\"";
        QTest::newRow("empty folder") << "/tmp/a.qpkg"
                                      << ""
                                      << "Empty extract folder path.";
        QTest::newRow("relative folder") << "/tmp/a.qpkg"
                                         << "out"
                                         << "Invalid extract folder path.";
        QTest::newRow("valid") << "/tmp/a.qpkg"
                               << "/tmp/out/"
                               << "";
        // The extract check refuses the working folders with its own wording.
        QTest::newRow("inside the working folders") << "/tmp/a.qpkg"
                                                    << "@temp/PM/x"
                                                    << "Do not use Package Manager's temporary folders for extraction.";
    }
    void extractValidation()
    {
        QFETCH(QString, file);
        QFETCH(QString, folder);
        QFETCH(QString, message);
        QCOMPARE(ExtractDialog::validationMessage(file, expanded(folder)), message);
    }

    void backupDialogStaysOpenOnError()
    {
        ScriptedDialogs dialogs;
        QTemporaryDir dir;
        BackupDialog dialog;
        // Two compiler names with index -1 leaves no compiler chosen, which is checked at the end.
        dialog.FormShow({ QStringLiteral("A"), QStringLiteral("B") }, -1);
        dialog.fileNameEdit()->setText(QStringLiteral("a:b"));
        dialog.folderEdit()->setText(dir.filePath(QStringLiteral("one/two")));
        dialog.show();
        // The Ok is queued before accept, because accept shows the error box.
        dialogs.answerBox(MessageBox::Answer::Ok);
        dialog.accept();
        // A bad name shows one error box and keeps the dialog open.
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialogs.boxes().size(), 1);
        QCOMPARE(dialogs.boxes().first().kind, MessageBox::Kind::Error);
        dialog.fileNameEdit()->setText(QStringLiteral("ok"));
        dialog.accept();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Accepting with a valid name creates the missing folders one/two.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("one/two"))).isDir());
        QCOMPARE(dialog.compilerBox()->currentIndex(), -1);
        QVERIFY(dialogs.allAnswered());
    }

    void aFolderThatCannotBeMadeKeepsTheDialogsOpen()
    {
        ScriptedDialogs dialogs;
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("file")), "x");
        // A folder below a regular file can never be created.
        const QString folder = dir.filePath(QStringLiteral("file/sub"));
        BackupDialog backup;
        backup.fileNameEdit()->setText(QStringLiteral("b"));
        backup.folderEdit()->setText(folder);
        ExtractDialog extract;
        extract.fileNameEdit()->setText(QStringLiteral("/tmp/a.qpkg"));
        extract.folderEdit()->setText(folder);
        for (QDialog* dialog : { static_cast<QDialog*>(&backup), static_cast<QDialog*>(&extract) }) {
            dialog->show();
            dialogs.answerBox(MessageBox::Answer::Ok);
            dialog->accept();
            QVERIFY(dialog->isVisible());
            // Each dialog reports the folder it could not create and stays open.
            QCOMPARE(dialogs.boxes().last().text, QStringLiteral("Folder '%1' can not be created.").arg(folder));
        }
        QVERIFY(dialogs.allAnswered());
    }

    // A folder in a registered compiler's Packages folder, by whatever name, is not made by the
    // dialogs: the packer refuses it and says why, and nothing stays behind there.
    void aFolderInAPackagesFolderIsLeftToThePacker()
    {
        const QString product = QStringLiteral("vantoC ULTRA for ARM");
        // The compiler is registered so that its install folder's Packages folder is recognized.
        m_env.registerCompilers({ product });
        const QString install = m_env.path(QStringLiteral("install/") + product);
        QVERIFY(QDir().mkpath(install + QStringLiteral("/Packages")));
        // Reaching the folder through this link means the check must resolve the path to find the
        // Packages folder.
        QVERIFY(QFile::link(install, m_env.path(QStringLiteral("link-to-install"))));
        ScriptedDialogs dialogs;
        BackupDialog backup;
        backup.fileNameEdit()->setText(QStringLiteral("b"));
        ExtractDialog extract;
        extract.fileNameEdit()->setText(QStringLiteral("/tmp/a.qpkg"));
        for (const QString& folder : { install + QStringLiteral("/Packages/new/sub"),
                 m_env.path(QStringLiteral("link-to-install/Packages/other")) }) {
            for (PackerFolderDialog* dialog : { static_cast<PackerFolderDialog*>(&backup),
                     static_cast<PackerFolderDialog*>(&extract) }) {
                dialog->folderEdit()->setText(folder);
                dialog->show();
                // Accepts with no box and creates nothing; the packer reports the problem instead.
                dialog->accept();
                QVERIFY(!dialog->isVisible());
                QCOMPARE(dialog->result(), int(QDialog::Accepted));
            }
        }
        // No folder was created inside Packages, by either path or either dialog.
        QCOMPARE(QDir(install + QStringLiteral("/Packages")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList());
        QVERIFY(dialogs.boxes().isEmpty());
    }

    // A long package path shows whole, not only its end, and its tooltip holds all of it.
    void extractDialogShowsTheWholePackagePath()
    {
        ScriptedDialogs dialogs;
        ExtractDialog extract;
        const QString path = QStringLiteral("/home/someone/projects/embedded/sensors/Demo_Sensor_Library.qpkg");
        extract.setFileName(path);
        extract.show();
        QVERIFY(QTest::qWaitForWindowExposed(&extract));
        QLineEdit* edit = extract.fileNameEdit();
        QCOMPARE(edit->toolTip(), path);
        // The field is at least as wide as the path's text, and the cursor at 0 keeps the
        // beginning in view.
        QVERIFY(edit->contentsRect().width() >= edit->fontMetrics().horizontalAdvance(path));
        QCOMPARE(edit->cursorPosition(), 0);
        extract.reject();
    }

    // OK is the default button and runs the checks; Esc cancels without any.
    void dialogButtonsKeepTheirCaptionsAndKeys()
    {
        ScriptedDialogs dialogs;
        BackupDialog backup;
        ExtractDialog extract;
        for (PackerFolderDialog* dialog :
            { static_cast<PackerFolderDialog*>(&backup), static_cast<PackerFolderDialog*>(&extract) }) {
            QCOMPARE(dialog->okButton()->text(), QStringLiteral("&OK"));
            QCOMPARE(dialog->cancelButton()->text(), QStringLiteral("&Cancel"));
            // OK is the default button, so Return below runs the checks.
            QVERIFY(dialog->okButton()->isDefault());
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            dialogs.answerBox(MessageBox::Answer::Ok);
            // Empty fields fail the checks, so an error box appears and the dialog stays open.
            QTest::keyClick(dialog, Qt::Key_Return);
            QVERIFY(dialog->isVisible());
            QCOMPARE(dialogs.boxes().last().kind, MessageBox::Kind::Error);
            // Esc rejects with no check and no box.
            QTest::keyClick(dialog, Qt::Key_Escape);
            QVERIFY(!dialog->isVisible());
            QCOMPARE(dialog->result(), int(QDialog::Rejected));
        }
        // One error box per dialog.
        QCOMPARE(dialogs.boxes().size(), 2);
        QVERIFY(dialogs.allAnswered());
    }

    void extractBrowseClearsOtherExtensions()
    {
        ScriptedDialogs dialogs;
        ExtractDialog dialog;
        // A file with another extension is preset as the open dialog's file name.
        dialog.openDialog().setFileName(QStringLiteral("/a/b.pckgb"));
        dialogs.chooseFiles({ QStringLiteral("/x/y/p.qpkg") });
        dialog.browseForPackageFile();
        QCOMPARE(dialogs.fileDialogs().size(), 1);
        // That name is cleared before the file dialog opens, because it is not a .qpkg file.
        QCOMPARE(dialogs.fileDialogs().first().fileName, QString());
        QCOMPARE(dialog.fileNameEdit()->text(), QStringLiteral("/x/y/p.qpkg"));
        // The chosen file's folder becomes the next starting folder.
        QCOMPARE(dialog.openDialog().initialDir(), QStringLiteral("/x/y"));
        dialogs.chooseFiles({ QStringLiteral("/x/y/q.qpkg") });
        dialog.browseForPackageFile();
        // A package file chosen earlier is kept as the preset name.
        QCOMPARE(dialogs.fileDialogs().last().fileName, QStringLiteral("/x/y/p.qpkg"));
    }
};

QTEST_MAIN(TestPacker)
#include "tst_packer.moc"
