#pragma once

#include "platform/HelpSitemap.h"

#include <QList>
#include <QString>
#include <memory>

class HelpFile;

// What the help service asks of the help window. The window reads its pages from the file it is
// given and keeps it while it shows them; a file that could not be opened gives an empty window.
class HelpView
{
public:
    virtual ~HelpView() = default;

    // The contents with the file's default topic.
    virtual void showContents(const std::shared_ptr<HelpFile>& file) = 0;
    // One topic by its path inside the file ("/a/b.htm", a fragment allowed); keyword is the one it
    // was found by, empty when it was asked for by its path or context.
    virtual void showTopic(const std::shared_ptr<HelpFile>& file, const QString& path, const QString& keyword) = 0;
    // The topics a keyword leads to, for the user to choose one.
    virtual void showTopicChoice(
        const std::shared_ptr<HelpFile>& file, const QString& keyword, const QList<HelpLink>& topics)
        = 0;
    // The keyword index, looked up at a keyword it does not hold.
    virtual void showIndex(const std::shared_ptr<HelpFile>& file, const QString& keyword) = 0;
    virtual void closeAll() = 0;
};
