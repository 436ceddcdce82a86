#pragma once

#include "platform/ChmDirectory.h"
#include "platform/HelpSitemap.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

struct chmFile;

// The program's help file (".chm") for the help viewer: its contents and keyword index, the topics
// named by context numbers, and any topic's bytes. Read only; nothing is ever extracted to disk.
class HelpFile
{
public:
    HelpFile();
    ~HelpFile();
    HelpFile(const HelpFile&) = delete;
    HelpFile& operator=(const HelpFile&) = delete;

    // False with errorString() for a missing, unreadable, corrupt or unsupported file.
    bool open(const QString& fileName);
    void close();
    bool isOpen() const { return m_handle != nullptr; }
    QString fileName() const { return m_fileName; }
    QString errorString() const { return m_error; }

    QString title() const { return m_title; }
    // Object paths ("/index.htm"); empty when the file names none.
    QString defaultTopic() const { return m_defaultTopic; }
    QString contentsFile() const { return m_contentsFile; }
    QString indexFile() const { return m_indexFile; }
    // The language of the file (a Windows locale identifier, 0 when the file names none) and its code
    // page, in which the pages that declare no character set of their own are written.
    quint32 locale() const { return m_locale; }
    QByteArray codePage() const;

    const QList<HelpSitemapEntry>& contents() const { return m_contents; }
    const QList<HelpSitemapEntry>& keywordIndex() const { return m_index; }
    // The topics of a keyword, compared without regard to case, searched through the whole index.
    QList<HelpLink> findKeyword(const QString& keyword) const;
    // The topic a context number maps to, as an object path; empty when the file maps none.
    QString topicForContext(quint32 context) const { return m_contexts.value(context); }

    // A topic's bytes by path ("/a/b.htm", "a/b.htm#part"); nullopt with errorString() when there is
    // no such object or it cannot be read.
    std::optional<QByteArray> readObject(const QString& path);
    bool hasObject(const QString& path) const;
    QStringList objectPaths() const;

    // A path inside the file as the reader looks it up: a leading "/", no fragment, no "." or "..".
    static QString normalizedPath(const QString& path);

private:
    const ChmObject* object(const QString& normalized) const;
    std::optional<QByteArray> read(const ChmObject& object);
    void readSystem();
    void readContexts();
    QList<HelpSitemapEntry> readSitemap(const QString& path);

    chmFile* m_handle = nullptr;
    QString m_fileName;
    QString m_error;
    qint64 m_fileSize = 0;
    ChmLayout m_layout;
    QString m_title;
    QString m_defaultTopic;
    QString m_contentsFile;
    QString m_indexFile;
    quint32 m_locale = 0;
    QList<HelpSitemapEntry> m_contents;
    QList<HelpSitemapEntry> m_index;
    QHash<quint32, QString> m_contexts;
};

// The parts of the file's system record the viewer needs.
struct HelpSystemInfo
{
    QString contentsFile;
    QString indexFile;
    QString defaultTopic;
    QString title;
    quint32 locale = 0;
};

namespace HelpFileParts {
HelpSystemInfo readSystem(QByteArrayView bytes);
// Context numbers to topic names, from the id table and the string table it points into.
QHash<quint32, QString> readContexts(QByteArrayView ids, QByteArrayView strings);
} // namespace HelpFileParts
