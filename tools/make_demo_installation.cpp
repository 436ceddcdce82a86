// Writes a demo compiler installation and registers its compilers for this user, so the program can be
// tried on a machine without compilers. An existing folder and existing registrations are left alone.
#include "fixtures/DemoInstallation.h"
#include "platform/Registry.h"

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
        QStringLiteral("Usage: make_demo_installation [--no-register] [--registry FILE] FOLDER\n"
                       "Writes the demo installation into FOLDER unless it exists, then registers its compilers\n"
                       "in FILE (default: this user's registry.ini) for every product not registered yet."));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool registerCompilers = true;
    QString registryFile = IniRegistry::defaultCurrentUserFile();
    QString folder;
    while (!args.isEmpty()) {
        const QString arg = args.takeFirst();
        if (arg == QLatin1String("--no-register"))
            registerCompilers = false;
        else if (arg == QLatin1String("--registry") && !args.isEmpty())
            registryFile = args.takeFirst();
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
