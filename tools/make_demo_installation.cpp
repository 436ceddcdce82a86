// Writes a demo compiler installation and registers its compilers for this user, so the program can be
// tried on a machine without compilers. An existing folder and existing registrations are left alone.
// The stand-in compiler beside this tool is linked into each demo compiler folder, and the example
// package is put on the program's recent-packages list while that list is empty, so the start page
// offers a real package at once (the demo lies in a hidden folder that file dialogs do not show).
#include "app/RecentPackageList.h"
#include "fixtures/DemoInstallation.h"
#include "platform/Registry.h"
#include "platform/SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

namespace {

void print(FILE* stream, const QString& text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stream);
}

int usage()
{
    print(stderr,
        QStringLiteral("Usage: make_demo_installation [--no-register] [--registry FILE] [--settings FILE] FOLDER\n"
                       "Writes the demo installation into FOLDER unless it exists, links the stand-in compiler into\n"
                       "its compiler folders, then registers its compilers in the --registry file (default: this\n"
                       "user's registry.ini) for every product not registered yet, and lists the example package\n"
                       "in the program's recent packages (--settings, default: this user's settings.ini) while\n"
                       "that list is empty."));
    return 2;
}

// Without the stand-in the demo still works, but Rebuild has no compiler to run.
void linkCompilers(const QString& folder)
{
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/demo_compiler");
    if (!QFileInfo(program).isExecutable()) {
        print(stderr, QStringLiteral("No stand-in compiler at %1: Rebuild will find no compiler to run.").arg(program));
        return;
    }
    QStringList linked;
    QString error;
    const bool ok = fixtures::DemoInstallation::installCompilerPrograms(folder, program, linked, error);
    for (const QString& path : linked)
        print(stdout, QStringLiteral("Stand-in compiler linked: %1").arg(path));
    if (!ok)
        print(stderr, error);
}

void listExamplePackage(const QString& folder, const QString& settingsFile)
{
    const QString package = fixtures::DemoInstallation::examplePackage(folder);
    if (settingsFile.isEmpty() || !QFileInfo(package).isFile())
        return;
    SettingsFile settings;
    // A file that cannot be read is not replaced by one holding only the demo.
    if (!settings.load(settingsFile) && QFileInfo::exists(settingsFile))
        return;
    RecentPackageList recent;
    recent.load(settings);
    if (recent.count() > 0 || !recent.add(package))
        return;
    recent.save(settings);
    if (settings.save(settingsFile))
        print(stdout, QStringLiteral("Example package listed among the recent packages in %1").arg(settingsFile));
    else
        print(stderr, QStringLiteral("Cannot write %1").arg(settingsFile));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool registerCompilers = true;
    QString registryFile = IniRegistry::defaultCurrentUserFile();
    QString settingsFile = SettingsFile::defaultFileName();
    QString folder;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--no-register"))
            registerCompilers = false;
        else if (arg == QLatin1String("--registry") && !args.isEmpty())
            registryFile = args.takeFirst();
        else if (arg == QLatin1String("--settings") && !args.isEmpty())
            settingsFile = args.takeFirst();
        else if (arg.startsWith(QLatin1Char('-')) || !folder.isEmpty())
            return usage();
        else
            folder = arg;
    }
    if (folder.isEmpty())
        return usage();
    folder = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());

    if (QFileInfo::exists(folder)) {
        print(stdout, QStringLiteral("Demo installation kept: %1").arg(folder));
    } else {
        QString error;
        if (!fixtures::DemoInstallation::write(folder, error)) {
            print(stderr, error);
            return 1;
        }
        print(stdout, QStringLiteral("Demo installation written: %1").arg(folder));
    }
    linkCompilers(folder);
    listExamplePackage(folder, settingsFile);
    if (!registerCompilers)
        return 0;

    QList<fixtures::DemoInstallation::Compiler> compilers;
    for (const auto& compiler : fixtures::DemoInstallation::compilersIn(folder)) {
        // A folder of the user's own at that place is not a demo to register.
        if (QFileInfo(compiler.installFolder + QStringLiteral("Defs")).isDir())
            compilers.append(compiler);
    }
    const IniRegistry registry(registryFile, IniRegistry::defaultLocalMachineFile());
    QStringList registered;
    QString error;
    if (!fixtures::DemoInstallation::registerCompilers(compilers, registry, registryFile, registered, error)) {
        print(stderr, error);
        return 1;
    }
    for (const auto& compiler : compilers) {
        if (registered.contains(compiler.productName))
            print(stdout, QStringLiteral("Registered %1 in %2").arg(compiler.productName, registryFile));
        else
            print(stdout, QStringLiteral("%1 is registered already; left as it is").arg(compiler.productName));
    }
    return 0;
}
