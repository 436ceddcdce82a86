#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class HelpFile;
class HelpView;

// The program's help requests: the table of contents, a topic, a keyword lookup, a context number,
// and closing every help window. Each request first picks the help file; when there is none, the
// request does nothing and says nothing. The window is created on the first request that shows
// something and reused by all others.
class HelpService
{
public:
    using ViewFactory = std::function<std::unique_ptr<HelpView>()>;

    // Widgets may set this property to the keyword F1 looks up while they or their children have
    // the focus.
    static constexpr char KeywordProperty[] = "helpKeyword";
    // Windows may set this property to their page of the help file (a topic as DisplayTopic takes
    // it), which F1 opens in them; see HelpTopics.
    static constexpr char TopicProperty[] = "helpTopic";

    explicit HelpService(ViewFactory createView);
    ~HelpService();
    HelpService(const HelpService&) = delete;
    HelpService& operator=(const HelpService&) = delete;

    void setApplicationHelpFile(const QString& fileName) { m_applicationHelpFile = fileName; }
    QString applicationHelpFile() const { return m_applicationHelpFile; }

    // The named file, or the application's help file for an empty name; empty when that file does not
    // exist.
    QString GetHelpFile(const QString& Name) const;

    void ShowTableOfContents();
    // One topic of the keyword shows it, several are offered to choose from, none opens the index at
    // the keyword.
    void ShowHelp(const QString& Keyword);
    // Topic: a path inside the application's help file ("wizard.htm", "html/a.htm#part").
    void DisplayTopic(const QString& Topic);
    void DisplayHelpByContext(quint32 Context, const QString& FileName);
    void CloseAll();

    // The window, once a request has created it.
    HelpView* view() const { return m_view.get(); }

    // A help file name with a topic, "file.chm ::/path": the file and the path inside it, each
    // trimmed, the path with a leading "/". Without "::" the whole name is the file.
    struct TopicName
    {
        QString file;
        QString path;
    };
    static TopicName splitTopic(const QString& name);

private:
    std::shared_ptr<HelpFile> openFile(const QString& fileName);
    HelpView& ensureView();

    ViewFactory m_createView;
    QString m_applicationHelpFile;
    std::shared_ptr<HelpFile> m_file;
    qint64 m_fileStamp = 0;
    std::unique_ptr<HelpView> m_view;
};
