#pragma once

#include <QObject>

class HelpService;
class QWidget;

// F1 in any window of the program. A control that names a help keyword (HelpService::KeywordProperty,
// on the control or one of its parents) looks that keyword up; otherwise the window's own page opens
// (HelpService::TopicProperty, on the window or on the window it was opened from), and the contents
// where no window on the way names one.
class HelpKeyFilter : public QObject
{
    Q_OBJECT

public:
    // Watches the whole application while it lives; the service must outlive it.
    HelpKeyFilter(HelpService& service, QObject* parent);

    // The keyword of widget or of its nearest parent that has one, up to its window.
    static QString keywordFor(const QWidget* widget);
    // The page of widget's window, or of the window that window belongs to; empty for none.
    static QString topicFor(const QWidget* widget);

    HelpService& service() const { return m_service; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showHelpFor(const QWidget* widget);

    HelpService& m_service;
};
