#pragma once

#include <QString>
#include <memory>

// An INI file with Windows semantics: section and key names without regard to letter case, no
// escapes, one pair of double quotes around a value dropped, order and comments kept. The file is
// read whole within fixed bounds: one that is missing, too large, has too many lines or does not
// parse reads as empty, so every lookup gives its default.
class IniFile
{
public:
    // The INI files the program reads are a few lines (a list of installed packages a few thousand);
    // anything far larger is not one. Both bounds keep a hostile file from making the parser
    // allocate more than a small multiple of them.
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;
    static constexpr qint64 kMaxLines = 256 * 1024;

    IniFile();
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // The file at relativePath below the user's configuration folder ($XDG_CONFIG_HOME, else
    // ~/.config), where the program keeps its INI files; empty when neither that variable nor HOME
    // is an absolute path.
    static QString userConfigFile(const QString& relativePath);

    // False, with no keys held, when the file is missing, outside the bounds or does not parse. Only
    // a regular file (or a link to one) is read: a pipe, device, socket or folder at the name counts
    // as missing, and is never waited on.
    bool load(const QString& fileName);
    // The same for bytes already read.
    bool loadData(const QByteArray& data);
    // Why the last loadData failed ("it has more than 262144 line breaks"); empty after a success.
    const QString& errorString() const;

    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;
    QString ReadString(const QString& section, const QString& key, const QString& defaultValue) const;
    // The default as well when the value is not a whole decimal number.
    int ReadInteger(const QString& section, const QString& key, int defaultValue) const;

    // A value that holds a line break (or NUL) cannot be kept in one line: such a write is refused
    // (False).
    bool WriteString(const QString& section, const QString& key, const QString& value);
    void EraseSection(const QString& section);
    // The whole file as it would be written; False when it cannot be formed.
    bool toText(QByteArray& text) const;

private:
    struct Data;
    std::unique_ptr<Data> d;
};
