#include "platform/Registry.h"

#include <QDir>
#include <QFile>

// Debian's SimpleIni keeps its member definitions behind this switch; being templates, they
// may be compiled in every source that reads INI files.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace {

// A registry file is a few lines; anything far larger is not one and is not read.
constexpr qint64 kMaxRegistryFileSize = 4 * 1024 * 1024;

std::shared_ptr<const Registry>& currentRegistry()
{
    static std::shared_ptr<const Registry> registry;
    return registry;
}

// A file that is missing, too large or does not parse holds no keys.
bool loadIni(const QString& fileName, CSimpleIniA& ini)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxRegistryFileSize)
        return false;
    const QByteArray data = file.read(kMaxRegistryFileSize + 1);
    if (data.size() > kMaxRegistryFileSize)
        return false;
    return ini.LoadData(data.constData(), size_t(data.size())) >= 0;
}

} // namespace

const Registry& Registry::current()
{
    std::shared_ptr<const Registry>& registry = currentRegistry();
    if (!registry) {
        registry = std::make_shared<IniRegistry>(
            IniRegistry::defaultCurrentUserFile(), IniRegistry::defaultLocalMachineFile());
    }
    return *registry;
}

void Registry::setCurrent(std::shared_ptr<const Registry> registry)
{
    currentRegistry() = std::move(registry);
}

IniRegistry::IniRegistry(const QString& currentUserFile, const QString& localMachineFile)
    : m_currentUserFile(currentUserFile)
    , m_localMachineFile(localMachineFile)
{ }

QString IniRegistry::defaultCurrentUserFile()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(base)) {
        const QString home = qEnvironmentVariable("HOME");
        if (!QDir::isAbsolutePath(home))
            return QString();
        base = home + QStringLiteral("/.config");
    }
    return QDir::cleanPath(base + QStringLiteral("/Tessmark/registry.ini"));
}

QString IniRegistry::defaultLocalMachineFile()
{
    return QStringLiteral("/etc/xdg/Tessmark/registry.ini");
}

QString IniRegistry::fileOf(RegistryRoot root) const
{
    return root == RegistryRoot::CurrentUser ? m_currentUserFile : m_localMachineFile;
}

bool IniRegistry::keyExists(RegistryRoot root, const QString& keyPath) const
{
    QString ignored;
    return readDefaultValue(root, keyPath, ignored);
}

bool IniRegistry::readDefaultValue(RegistryRoot root, const QString& keyPath, QString& value) const
{
    value.clear();
    CSimpleIniA ini(true, false, false);
    if (!loadIni(fileOf(root), ini))
        return false;
    const QByteArray section = keyPath.toUtf8();
    if (!ini.GetSection(section.constData()))
        return false;
    value = QString::fromUtf8(ini.GetValue(section.constData(), "@", ""));
    return true;
}
