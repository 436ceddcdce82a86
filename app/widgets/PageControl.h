#pragma once

#include <QWidget>

class QScrollArea;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

// A page control whose tabs can be hidden one by one while every page, tab shown or not, can be the
// active one; with no active page it shows nothing. The main window arranges its tabs itself.
// Pages scroll when the control is smaller than they need, so no page sets the window's minimum size
// (the window would grow when a page with a larger minimum first appears).
class PageControl : public QWidget
{
    Q_OBJECT

public:
    explicit PageControl(QWidget* parent = nullptr);

    enum PageOption {
        NoOption = 0,
        OwnScrolling = 1, // the page scrolls its own contents: no scroll area around it
        TabHidden = 2, // added with its tab hidden
    };
    Q_DECLARE_FLAGS(PageOptions, PageOption)

    int addPage(QWidget* page, const QString& caption, PageOptions options = NoOption);
    int count() const;
    QWidget* page(int index) const;

    bool isTabVisible(int index) const;
    void setTabVisible(int index, bool visible);
    QString tabText(int index) const;
    void setTabText(int index, const QString& text);
    int visibleTabCount() const;

    // -1 for none.
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);

signals:
    void currentChanged(int index);

private:
    void rebuildTabs();

    struct Page
    {
        QWidget* widget;
        QScrollArea* holder; // the scroll area the page shows in; none when it scrolls itself
        QString caption;
        bool tabVisible;
    };
    QList<Page> m_pages;
    QTabBar* m_tabs;
    QStackedWidget* m_stack;
    QWidget* m_empty;
    int m_current = -1;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(PageControl::PageOptions)
