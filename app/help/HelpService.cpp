/*
 * Finds the application's help file and sends each request, whether for the contents, a keyword, a
 * named topic or a context number, to one help view. Every request first resolves the file through
 * GetHelpFile and does nothing when no such file exists. openFile keeps the last opened HelpFile
 * and hands it out again while its path and stamp still match. The view comes from the factory the
 * first time a request needs it.
 */
#include "app/help/HelpService.h"

#include "app/help/HelpView.h"
#include "platform/HelpFile.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>

HelpService::HelpService(ViewFactory createView)
    : m_createView(std::move(createView))
{ }

HelpService::~HelpService() = default;

QString HelpService::GetHelpFile(const QString& Name) const
{
    // The help system's current file is always the application's: no window names one of its own.
    const QString fileName = Name.isEmpty() ? m_applicationHelpFile : Name;
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return QString();
    return fileName;
}

HelpService::TopicName HelpService::splitTopic(const QString& name)
{
    // Example: "app.chm::page.htm" gives file "app.chm" and path "/page.htm"; a name without "::"
    // is all file with an empty path.
    const qsizetype at = name.indexOf(QLatin1String("::"));
    if (at < 0)
        return { name.trimmed(), QString() };
    QString path = name.mid(at + 2).trimmed();
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/')))
        path.prepend(QLatin1Char('/'));
    return { name.left(at).trimmed(), path };
}

std::shared_ptr<HelpFile> HelpService::openFile(const QString& fileName)
{
    const QFileInfo info(fileName);
    const QString path = info.absoluteFilePath();
    // A file replaced since it was opened is read again; otherwise the window keeps its state.
    const qint64 stamp = info.lastModified().toMSecsSinceEpoch() ^ (info.size() << 20);
    // Paths are compared in absolute form, so different spellings of the same file share one
    // HelpFile.
    if (m_file && m_file->fileName() == path && m_fileStamp == stamp)
        return m_file;
    auto file = std::make_shared<HelpFile>();
    // A file that cannot be read stays closed with its reason; the window then shows nothing of it.
    file->open(path);
    m_file = file;
    m_fileStamp = stamp;
    return file;
}

HelpView& HelpService::ensureView()
{
    if (!m_view)
        m_view = m_createView();
    return *m_view;
}

void HelpService::ShowTableOfContents()
{
    const QString fileName = GetHelpFile(QString());
    if (fileName.isEmpty())
        return;
    ensureView().showContents(openFile(fileName));
}

void HelpService::ShowHelp(const QString& Keyword)
{
    const QString fileName = GetHelpFile(QString());
    if (fileName.isEmpty())
        return;
    const std::shared_ptr<HelpFile> file = openFile(fileName);
    // A topic listed twice under the keyword is one topic to choose.
    QList<HelpLink> topics;
    QSet<QString> seen;
    for (const HelpLink& link : file->findKeyword(Keyword.trimmed())) {
        // The key is the normalized path in lower case, so links that differ only in case after
        // normalizing count as one topic; links with an empty path are dropped.
        const QString key = HelpFile::normalizedPath(link.local).toLower();
        if (!link.local.isEmpty() && !seen.contains(key)) {
            seen.insert(key);
            topics.append(link);
        }
    }
    // A single topic opens directly, several are offered as a choice, and none opens the index at
    // the keyword.
    if (topics.size() == 1)
        ensureView().showTopic(file, topics.first().local, Keyword.trimmed());
    else if (topics.size() > 1)
        ensureView().showTopicChoice(file, Keyword.trimmed(), topics);
    else
        ensureView().showIndex(file, Keyword.trimmed());
}

void HelpService::DisplayTopic(const QString& Topic)
{
    const QString fileName = GetHelpFile(QString());
    if (fileName.isEmpty())
        return;
    // Joins the file and the topic as "file ::/topic" and splits them again. For example,
    // "app.chm" and "page.htm" give the path "/page.htm".
    const TopicName name = splitTopic(fileName + QLatin1String(" ::/") + Topic);
    ensureView().showTopic(openFile(name.file), name.path, QString());
}

void HelpService::DisplayHelpByContext(quint32 Context, const QString& FileName)
{
    const QString fileName = GetHelpFile(FileName);
    if (fileName.isEmpty())
        return;
    const std::shared_ptr<HelpFile> file = openFile(fileName);
    const QString topic = file->topicForContext(Context);
    // A context number the file does not map shows nothing.
    if (!topic.isEmpty())
        ensureView().showTopic(file, topic, QString());
}

void HelpService::CloseAll()
{
    // With no view yet, nothing is created just to be closed.
    if (m_view)
        m_view->closeAll();
}
