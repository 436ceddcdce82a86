#pragma once

#include <QObject>
#include <functional>

class QWidget;

// F1 on a control that names a help keyword (HelpService::KeywordProperty, on the control or one
// of its parents) looks that keyword up; everywhere else F1 is left to the window's Help command.
class HelpKeyFilter : public QObject
{
public:
    using Lookup = std::function<void(const QString& keyword)>;

    // Watches window, which owns the filter.
    HelpKeyFilter(QWidget* window, Lookup lookup);

    // The keyword of widget or of its nearest parent that has one, up to its window.
    static QString keywordFor(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString focusKeyword() const;

    QWidget* m_window;
    Lookup m_lookup;
};
