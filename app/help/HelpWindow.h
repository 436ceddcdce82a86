#pragma once

#include "app/help/HelpView.h"

#include <QHash>
#include <QWidget>

class HelpBrowser;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QUrl;

// The help window: the contents and the keyword index of a help file on the left, its pages on
// the right, with Back, Forward and Home. Not modal; one window serves every help request.
class HelpWindow : public QWidget, public HelpView
{
    Q_OBJECT

public:
    explicit HelpWindow(QWidget* parent = nullptr);
    ~HelpWindow() override;

    void showContents(const std::shared_ptr<HelpFile>& file) override;
    void showTopic(const std::shared_ptr<HelpFile>& file, const QString& path, const QString& keyword) override;
    void showTopicChoice(
        const std::shared_ptr<HelpFile>& file, const QString& keyword, const QList<HelpLink>& topics) override;
    void showIndex(const std::shared_ptr<HelpFile>& file, const QString& keyword) override;
    void closeAll() override;

    void goHome();
    // The path inside the file of the page shown, empty when none is.
    QString currentPath() const;

    HelpBrowser* browser() const { return m_browser; }
    QTabWidget* tabs() const { return m_tabs; }
    QTreeWidget* contentsTree() const { return m_contents; }
    QLineEdit* indexFilter() const { return m_filter; }
    QListWidget* keywordList() const { return m_keywords; }
    QListWidget* topicList() const { return m_topics; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* forwardButton() const { return m_forward; }
    QPushButton* homeButton() const { return m_home; }
    QPushButton* displayButton() const { return m_display; }

private:
    void setFile(const std::shared_ptr<HelpFile>& file);
    QString homePath() const;
    void showLocal(const QString& local);
    void present();
    // Inside the available area of the screen the help was asked from, the first time it shows.
    void placeOnScreen();
    // The index is set at the keyword of a topic just shown: the given one, or else the keyword
    // that leads most closely to the page.
    void followIndex(const QString& keyword, const QString& path);
    QString keywordForPath(const QString& path) const;
    void fillContents();
    void fillIndex();
    void filterIndex(const QString& text);
    void keywordChanged(QListWidgetItem* item);
    void keywordActivated(QListWidgetItem* item);
    void setTopics(const QList<HelpLink>& topics);
    void displaySelectedTopic();
    void contentsChosen(QTreeWidgetItem* item);
    void pageChanged(const QUrl& url);

    std::shared_ptr<HelpFile> m_file;
    HelpBrowser* m_browser = nullptr;
    QTabWidget* m_tabs = nullptr;
    QTreeWidget* m_contents = nullptr;
    QLineEdit* m_filter = nullptr;
    QListWidget* m_keywords = nullptr;
    QListWidget* m_topics = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_forward = nullptr;
    QPushButton* m_home = nullptr;
    QPushButton* m_display = nullptr;
    // Contents entries by the lower-case path of their page, to follow the page shown.
    QHash<QString, QTreeWidgetItem*> m_entriesByPath;
    QList<QList<HelpLink>> m_keywordTopics;
    bool m_following = false;
    bool m_fillingTopics = false;
    bool m_placed = false;
};
