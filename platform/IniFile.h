#pragma once

#include <QString>
#include <memory>

// A read-only INI file with Windows semantics: section and key names without regard to letter
// case, no escapes, one pair of double quotes around a value dropped. A file that is missing, too large or does not
// parse reads as empty, so every lookup gives its default.
class IniFile
{
public:
    // INI files the program reads are a few lines; anything far larger is not one.
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

    IniFile();
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // False when the file could not be read; the object then holds no keys.
    bool load(const QString& fileName);

    bool hasSection(const QString& section) const;
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // The default as well when the value is not a whole decimal number.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};
