#pragma once

#include "platform/IniFile.h"

#include <QString>

// The user's settings file: an INI file (names without regard to letter case, no escapes, order and
// comments kept), read whole within the INI file's bounds and written back through a save file, so a
// failed write leaves the previous file intact.
class SettingsFile : public IniFile
{
public:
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

    // Creates the folder when needed; False, with errorString() set, when the file could not be
    // written. A folder, pipe, device or socket at the name (or behind a link there) is left as it
    // is: such a save is refused. A link to a regular file is written through.
    bool save(const QString& fileName);
    QString errorString() const { return m_errorString; }

    // "TRUE", "YES", "Y" are true and "FALSE", "NO", "N" false, in any letter case; anything else
    // gives the default.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue) const;
    void WriteInteger(const QString& section, const QString& key, int value);
    // Written as "True" or "False".
    void WriteBool(const QString& section, const QString& key, bool value);

private:
    QString m_errorString;
};
