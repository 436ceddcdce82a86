/*
 * Checks that the main window treats its settings file, the machine registry file and kArm's
 * installed-package list as missing when each path holds a pipe, folder, socket or link instead of
 * a regular file. Each data row puts one kind of special file at all three paths and records each
 * path's identity. It then opens a window, opens a package and closes the window, and compares the
 * identities again. init and cleanup give every row a fresh AppTestEnvironment with kArm
 * registered as a compiler.
 */
#include "AppTestEnvironment.h"
#include "WindowParts.h"
#include "app/ActionRules.h"
#include "app/MainWindow.h"
#include "app/packer/PackerActions.h"
#include "fixtures/QpkgBuilder.h"
#include "fixtures/SpecialFiles.h"
#include "model/InstalledPackageList.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QRegularExpression>
#include <QtTest>
#include <memory>

using namespace WindowParts;

namespace {

const QString kArm = QStringLiteral("vantoC ULTRA for ARM");

} // namespace

// Pipes, folders, sockets and devices where the program keeps its configuration files: the
// settings, the machine's registry file and a compiler's list of installed packages.
class TestConfigFiles : public QObject
{
    Q_OBJECT

    std::unique_ptr<AppTestEnvironment> m_env;

    // The folder whose package list is replaced by a special file. It ends in a slash, and the
    // packer must later report exactly this string as its installed-packages folder.
    QString installFolder() const { return m_env->path(QStringLiteral("install/") + kArm + QLatin1Char('/')); }

    // Writes a one-library package for kArm under packages/ and returns its path. It returns an
    // empty string when writing fails, which the caller checks before opening the file.
    QString packageFile()
    {
        fixtures::QpkgContent content;
        content.name = QStringLiteral("Blinky");
        content.compiler = kArm;
        content.libraries.append({ QStringLiteral("Lib"), QStringLiteral("lib"), {},
            { { QStringLiteral(".\\Uses\\lib.c"), "int x;\n" } }, { QStringLiteral("STM32F4") } });
        const QString path = m_env->path(QStringLiteral("packages/Blinky.qpkg"));
        QDir().mkpath(QFileInfo(path).absolutePath());
        return fixtures::QpkgBuilder::writeFile(path, content.build(3)) ? path : QString();
    }

private slots:
    void init()
    {
        m_env = std::make_unique<AppTestEnvironment>();
        // Registering kArm is what puts it at index 0 of the compiler list, even though the
        // settings cannot be read.
        m_env->registerCompilers({ kArm });
    }
    void cleanup() { m_env.reset(); }

    // The window starts, counts each as missing, and leaves each where it is when it closes.
    void specialFilesCountAsMissing_data()
    {
        QTest::addColumn<fixtures::SpecialFile>("kind");
        QTest::addColumn<bool>("settingsSaved");
        QTest::newRow("fifo") << fixtures::SpecialFile::Fifo << true;
        QTest::newRow("directory") << fixtures::SpecialFile::Directory << true;
        QTest::newRow("socket") << fixtures::SpecialFile::Socket << true;
        QTest::newRow("link to a fifo") << fixtures::SpecialFile::LinkToFifo << true;
        // Nothing is saved through this one: a fault would try to replace the device.
        QTest::newRow("link to /dev/zero") << fixtures::SpecialFile::LinkToDevice << false;
    }
    void specialFilesCountAsMissing()
    {
        QFETCH(fixtures::SpecialFile, kind);
        QFETCH(bool, settingsSaved);
        const QString settings = m_env->path(QStringLiteral("special/settings.ini"));
        const QString registry = m_env->path(QStringLiteral("machine-registry.ini"));
        const QString list = InstalledPackageList::fileName(installFolder());
        const QStringList names { settings, registry, list };
        QList<QByteArray> identities;
        for (const QString& name : names) {
            QVERIFY(QDir().mkpath(QFileInfo(name).absolutePath()));
            QVERIFY(fixtures::makeSpecialFile(kind, name));
            identities.append(fixtures::fileIdentity(name));
        }
        // The flag goes with the path, so the device row gives the window no settings file to
        // write through the link on close.
        SettingsFile::setLocation({ settings, settingsSaved });
        const QString package = packageFile();
        QVERIFY(!package.isEmpty());
        {
            MainWindow window;
            window.show();
            QCOMPARE(compilerList(window)->findText(kArm), 0);
            QVERIFY2(
                logText(window).contains(QStringLiteral("Settings not read: %1 is not a regular file").arg(settings)),
                qPrintable(logText(window)));

            // Opening the package succeeds, yet the installed list stays empty, because the
            // special file at the list path reads as no list at all.
            QCOMPARE(packages(window).OpenPackageFile(package), 0);
            window.updateActions();
            QCOMPARE(packer(window)->installedPackages().folder(), installFolder());
            QVERIFY(packer(window)->installedPackages().names().isEmpty());
            // With no installed names, uninstalling is disabled once updateActions has recomputed
            // the actions.
            QVERIFY(!window.action(ActionId::UninstallPackage)->isEnabled());

            // When saving is allowed, closing tries to write the settings and warns. ignoreMessage
            // keeps that warning from failing the row, and the row also fails if the warning never
            // comes.
            if (settingsSaved)
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("not a regular file")));
            QVERIFY(window.close());
        }
        // The identities taken before the window existed must match after it closed, so nothing
        // was replaced, removed or recreated at any of the three paths.
        for (qsizetype i = 0; i < names.size(); ++i)
            QCOMPARE(fixtures::fileIdentity(names.at(i)), identities.at(i));
    }
};

QTEST_MAIN(TestConfigFiles)
#include "tst_configfiles.moc"
