#pragma once

#include <QString>
#include <memory>

// The user's settings file: an INI file with Windows semantics (section and key names without
// regard to letter case, no escapes, order and comments kept), read whole and written back through
// a save file, so a failed write leaves the previous file intact.
class SettingsFile
{
public:
    // A settings file is a few lines; anything far larger is not one and reads as empty.
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

    SettingsFile();
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // $XDG_CONFIG_HOME/Tessmark/Package Manager/settings.ini (~/.config when that variable is not
    // set); empty when neither that variable nor HOME is an absolute path.
    static QString defaultFileName();

    // Where the program reads and writes its settings: the default file, unless setLocation() named
    // another. Tests do, and can keep the file from being written, so that every window they make
    // starts from the same settings.
    struct Location
    {
        QString fileName;
        bool writable = true;
    };
    static Location location();
    // An empty file name restores the default.
    static void setLocation(const Location& location);

    // False, with no keys held, when the file is missing, too large or unreadable.
    bool load(const QString& fileName);
    // Creates the folder when needed; False when the file could not be written.
    bool save(const QString& fileName) const;

    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // The default as well when the value is not a whole decimal number.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;
    // "TRUE", "YES", "Y" are true and "FALSE", "NO", "N" false, in any letter case; anything else
    // gives the default.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;

    // A value that holds a line break cannot be kept in one line: such a write is refused (False).
    bool WriteString(const QString& section, const QString& key, const QString& value);
    void WriteInteger(const QString& section, const QString& key, int value);
    // Written as "True" or "False".
    void WriteBool(const QString& section, const QString& key, bool value);
    void EraseSection(const QString& section);
    bool hasKey(const QString& section, const QString& key) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};
