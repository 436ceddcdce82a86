#include "platform/Registry.h"

#include "platform/IniFile.h"

#include <QFile>
#include <ctime>
#include <sys/stat.h>

namespace {

// What tells one version of a file from another without reading it.
struct FileStamp
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};
    timespec changed {};

    bool operator==(const FileStamp& other) const
    {
        return device == other.device && inode == other.inode && size == other.size
            && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
            && changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// False when nothing is at the name or it is not a regular file (through links, as a read would go).
bool stampOf(const QString& fileName, FileStamp& stamp)
{
    struct stat status;
    if (fileName.isEmpty() || ::stat(QFile::encodeName(fileName).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    stamp = { status.st_dev, status.st_ino, status.st_size, status.st_mtim, status.st_ctim };
    return true;
}

// A file written a moment ago can be written again within the same tick of the file system's clock
// (seconds on some), at the same size: its stamp would not show the change. Such a file is parsed
// again at the next lookup until it has been left alone this long.
constexpr time_t kSettledAfterSeconds = 2;

bool settled(const FileStamp& stamp, const timespec& now)
{
    return stamp.modified.tv_sec + kSettledAfterSeconds <= now.tv_sec;
}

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

struct IniRegistry::ParsedFile
{
    FileStamp stamp;
    bool reusable = false;
    bool loaded = false;
    IniFile ini;
};

IniRegistry::IniRegistry(const QString& currentUserFile, const QString& localMachineFile)
    : m_currentUserFile(currentUserFile)
    , m_localMachineFile(localMachineFile)
{ }

IniRegistry::~IniRegistry() = default;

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
    const std::lock_guard<std::mutex> lock(m_mutex);
    const IniFile* ini = parsed(root);
    if (!ini || !ini->hasSection(keyPath))
        return false;
    value = ini->ReadString(keyPath, QStringLiteral("@"), QString());
    return true;
}

int IniRegistry::parseCount() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_parseCount;
}

const IniFile* IniRegistry::parsed(RegistryRoot root) const
{
    std::unique_ptr<ParsedFile>& parsed = m_parsed[root == RegistryRoot::CurrentUser ? 0 : 1];
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    FileStamp stamp;
    if (!stampOf(fileOf(root), stamp)) {
        parsed.reset();
        return nullptr;
    }
    if (!parsed || !parsed->reusable || !(parsed->stamp == stamp)) {
        if (!parsed)
            parsed = std::make_unique<ParsedFile>();
        // Stamped before the read: a change during the read shows at the next lookup.
        parsed->stamp = stamp;
        parsed->reusable = settled(stamp, now);
        parsed->loaded = parsed->ini.load(fileOf(root));
        ++m_parseCount;
    }
    return parsed->loaded ? &parsed->ini : nullptr;
}
