#pragma once

#include <QString>
#include <memory>
#include <mutex>

enum class RegistryRoot {
    CurrentUser,
    LocalMachine,
};

// The read-only part of the Windows registry the program needs: whether a key exists and its
// default (unnamed) value. Key paths use "\" and are compared without regard to letter case.
class Registry
{
public:
    virtual ~Registry() = default;

    virtual bool keyExists(RegistryRoot root, const QString& keyPath) const = 0;
    // False when the key does not exist; a key without a default value gives True and "".
    virtual bool readDefaultValue(RegistryRoot root, const QString& keyPath, QString& value) const = 0;

    // The registry the program reads: the INI files of this user and of this machine, unless
    // setCurrent() put another in its place (tests do, with files of their own).
    static const Registry& current();
    static void setCurrent(std::shared_ptr<const Registry> registry);
};

class IniFile;

// One INI file per root, one section per key path, the default value under the name "@".
// Every lookup looks at the file again, so a compiler registered while the program runs is found;
// a file is parsed again only when its identity, size or times have changed since it was parsed
// (the start looks up every product twice, and a registry file may be long).
class IniRegistry : public Registry
{
public:
    IniRegistry(const QString& currentUserFile, const QString& localMachineFile);
    ~IniRegistry() override;

    // $XDG_CONFIG_HOME/Tessmark/registry.ini, ~/.config/... when that variable is not set.
    static QString defaultCurrentUserFile();
    static QString defaultLocalMachineFile();

    bool keyExists(RegistryRoot root, const QString& keyPath) const override;
    bool readDefaultValue(RegistryRoot root, const QString& keyPath, QString& value) const override;

    QString fileOf(RegistryRoot root) const;

    // How many times a file of this registry has been read and parsed, for tests of the reuse.
    int parseCount() const;

private:
    struct ParsedFile;
    // The parsed file of the root, read again when it has changed; null when there is no regular file.
    const IniFile* parsed(RegistryRoot root) const;

    QString m_currentUserFile;
    QString m_localMachineFile;
    mutable std::mutex m_mutex;
    mutable std::unique_ptr<ParsedFile> m_parsed[2];
    mutable int m_parseCount = 0;
};
