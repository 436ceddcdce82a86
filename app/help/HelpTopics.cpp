/*
 * Stores a help page name on a window, where F1 looks it up.
 */
#include "app/help/HelpTopics.h"

#include "app/help/HelpService.h"

#include <QWidget>

void HelpTopics::setTopic(QWidget* Window, const char* Topic)
{
    Window->setProperty(HelpService::TopicProperty, QString::fromLatin1(Topic));
}
