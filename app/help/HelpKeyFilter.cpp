#include "app/help/HelpKeyFilter.h"

#include "app/help/HelpService.h"
#include "app/help/HelpView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

HelpKeyFilter::HelpKeyFilter(HelpService& service, QObject* parent)
    : QObject(parent)
    , m_service(service)
{
    qApp->installEventFilter(this);
}

QString HelpKeyFilter::keywordFor(const QWidget* widget)
{
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        const QString keyword = widget->property(HelpService::KeywordProperty).toString().trimmed();
        if (!keyword.isEmpty())
            return keyword;
    }
    return QString();
}

QString HelpKeyFilter::topicFor(const QWidget* widget)
{
    // A message box or file dialog names no page: it is part of the window it was opened from.
    for (const QWidget* window = widget ? widget->window() : nullptr; window;
         window = window->parentWidget() ? window->parentWidget()->window() : nullptr) {
        const QString topic = window->property(HelpService::TopicProperty).toString().trimmed();
        if (!topic.isEmpty())
            return topic;
    }
    return QString();
}

void HelpKeyFilter::showHelpFor(const QWidget* widget)
{
    // Read before the help window opens and takes the activation.
    QWidget* modal = QApplication::activeModalWidget();
    if (const QString keyword = keywordFor(widget); !keyword.isEmpty())
        m_service.ShowHelp(keyword);
    else if (const QString topic = topicFor(widget); !topic.isEmpty())
        m_service.DisplayTopic(topic);
    else
        m_service.ShowTableOfContents();
    // Help asked for from inside a modal dialog must take the user's input as well: a window that
    // belongs to the modal one is not blocked by it.
    auto* help = dynamic_cast<QWidget*>(m_service.view());
    if (help && help->windowHandle() && help->isVisible())
        help->windowHandle()->setTransientParent(modal ? modal->windowHandle() : nullptr);
}

bool HelpKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    // Claiming the key before the shortcuts see it keeps the main window's Help command from opening
    // the contents as well; the key press that follows has nothing left to do.
    key->accept();
    if (type == QEvent::ShortcutOverride)
        showHelpFor(static_cast<QWidget*>(watched));
    return true;
}
