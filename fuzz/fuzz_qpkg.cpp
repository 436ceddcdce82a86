#include "model/CompilerInfo.h"
#include "model/LibraryPackage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

// Loads arbitrary bytes as a package file. Besides the sanitizers' checks, nothing may be
// left outside the package's working folder, which the package deletes when it goes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir base;
    static const QString root = base.filePath(QStringLiteral("root")) + QLatin1Char('/');
    static const QString input = base.filePath(QStringLiteral("input.qpkg"));
    if (!base.isValid())
        abort();
    // No compiler registered on this machine takes part.
    static const bool configured = qputenv("XDG_CONFIG_HOME", base.filePath(QStringLiteral("config")).toUtf8());
    (void)configured;

    QFile file(input);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        abort();
    file.close();

    TempRootFolder = root;
    {
        TLibraryPackage package;
        package.NowText = [] { return QString(); };
        package.LoadFromFile(input);
    }

    const QStringList left = QDir(base.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : left) {
        if (name != QLatin1String("input.qpkg") && name != QLatin1String("root"))
            abort();
    }
    if (!QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        abort();
    return 0;
}
