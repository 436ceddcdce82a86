#include "app/help/HelpKeyFilter.h"

#include "app/help/HelpService.h"

#include <QKeyEvent>
#include <QWidget>

HelpKeyFilter::HelpKeyFilter(QWidget* window, Lookup lookup)
    : QObject(window)
    , m_window(window)
    , m_lookup(std::move(lookup))
{
    window->installEventFilter(this);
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

QString HelpKeyFilter::focusKeyword() const
{
    return keywordFor(m_window->focusWidget());
}

bool HelpKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched != m_window || (type != QEvent::ShortcutOverride && type != QEvent::KeyPress))
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier)
        return QObject::eventFilter(watched, event);
    const QString keyword = focusKeyword();
    if (keyword.isEmpty())
        return QObject::eventFilter(watched, event);
    // Claiming the key before the shortcuts see it keeps the Help command from opening the
    // contents as well; the key press that follows has nothing left to do.
    key->accept();
    if (type == QEvent::ShortcutOverride)
        m_lookup(keyword);
    return true;
}
