#pragma once

#include "fixtures/FakeCompilerInstallation.h"
#include "platform/Registry.h"

#include <QDir>
#include <QList>
#include <QPair>
#include <QTemporaryDir>
#include <memory>

// Gives a GUI test its own cache and configuration folders (the working folders of packages and
// their root live there) and a registry of its own, empty until compilers are registered.
class AppTestEnvironment
{
public:
    AppTestEnvironment()
    {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("cache"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("config"))));
        QDir().mkpath(m_dir.filePath(QStringLiteral("cache")));
        setRegistry({});
    }
    ~AppTestEnvironment() { Registry::setCurrent(nullptr); }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString tempRoot() const { return m_dir.filePath(QStringLiteral("cache/Qv/Temp/PM/")); }

    // Registers the products, each with a fake installation of its own, for the current user.
    void registerCompilers(const QStringList& products)
    {
        QList<QPair<QString, QString>> keys;
        for (const QString& product : products) {
            FakeCompilerInstallation install(m_dir.filePath(QStringLiteral("install/") + product));
            keys.append({ FakeCompilerInstallation::registryKey(product), install.installFolder() });
        }
        setRegistry(keys);
    }

private:
    void setRegistry(const QList<QPair<QString, QString>>& keys)
    {
        const QString user = m_dir.filePath(QStringLiteral("user-registry.ini"));
        FakeCompilerInstallation::writeRegistryFile(user, keys);
        Registry::setCurrent(
            std::make_shared<IniRegistry>(user, m_dir.filePath(QStringLiteral("machine-registry.ini"))));
    }

    QTemporaryDir m_dir;
};
