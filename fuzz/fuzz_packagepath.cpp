#include "model/LibraryPackage.h"
#include "model/PackagePath.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

// Package-relative paths and package names come from package files: whatever they hold, a
// resolved path stays inside the working folder and a folder name stays one plain component.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString workFolder = QStringLiteral("/w/root/P_vCPIC_0/");

    const QString resolved = ResolvePackagePath(workFolder, text);
    if (!resolved.isEmpty()) {
        if (!resolved.startsWith(workFolder) || resolved.contains(QChar(0)))
            std::abort();
        for (const QString& part : resolved.mid(workFolder.size()).split(QLatin1Char('/'))) {
            if (part == QLatin1String("..") || part == QLatin1String("."))
                std::abort();
        }
    }

    const QString component = TLibraryPackage::WorkFolderComponent(text);
    if (component.contains(QLatin1Char('/')) || component == QLatin1String(".") || component == QLatin1String("..")
        || component.toUtf8().size() > 200)
        std::abort();
    for (QChar c : component) {
        if (c.unicode() < 32)
            std::abort();
    }
    return 0;
}
