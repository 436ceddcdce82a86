#pragma once

#include <QEvent>
#include <QObject>
#include <functional>

// Runs a handler when the watched object receives an event of one type; once-only hooks remove
// themselves after the first time.
class EventHook : public QObject
{
public:
    enum class Repeat { Always, Once };

    EventHook(QObject* Watched, QEvent::Type Type, std::function<void()> Handler, Repeat Mode = Repeat::Always)
        : QObject(Watched)
        , m_type(Type)
        , m_mode(Mode)
        , m_handler(std::move(Handler))
    {
        Watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == m_type) {
            m_handler();
            if (m_mode == Repeat::Once) {
                watched->removeEventFilter(this);
                deleteLater();
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
    Repeat m_mode;
    std::function<void()> m_handler;
};
