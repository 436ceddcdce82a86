#pragma once

#include "fixtures/FakeCompilerInstallation.h"
#include "platform/Registry.h"
#include "platform/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        // Every window starts from these settings and writes none back, so one test's window cannot
        // change the next one's; nobody would answer the tip of the day of a first start.
        writeSettings("[ShowToolTip]\nShowOnStartup=False\n");
        SettingsFile::setLocation({ settingsFile(), false });
    }
    ~AppTestEnvironment()
    {
        Registry::setCurrent(nullptr);
        SettingsFile::setLocation({});
    }

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString tempRoot() const { return m_dir.filePath(QStringLiteral("cache/Qv/Temp/PM/")); }
    QString settingsFile() const
    {
        return m_dir.filePath(QStringLiteral("config/Tessmark/Package Manager/settings.ini"));
    }

    void writeSettings(const QByteArray& text) const
    {
        QDir().mkpath(QFileInfo(settingsFile()).absolutePath());
        QFile file(settingsFile());
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text);
    }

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
