#include "platform/Registry.h"

#include "platform/IniFile.h"

namespace {

std::shared_ptr<const Registry>& currentRegistry()
{
    static std::shared_ptr<const Registry> registry;
    return registry;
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
    return IniFile::userConfigFile(QStringLiteral("Tessmark/registry.ini"));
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
    IniFile ini;
    if (!ini.load(fileOf(root)) || !ini.hasSection(keyPath))
        return false;
    value = ini.ReadString(keyPath, QStringLiteral("@"), QString());
    return true;
}
