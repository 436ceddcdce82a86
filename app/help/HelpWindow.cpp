/*
 * Implements the help window: a tab widget holding a contents tree and a filtered keyword index,
 * beside a HelpBrowser that shows the pages. setFile rebuilds both panes whenever a different file
 * arrives, and each show request then picks a tab, moves the browser and brings the window
 * forward. The contents tree follows every page change through m_entriesByPath, and m_following
 * keeps that selection from opening the page a second time. The index keeps its link lists in
 * m_keywordTopics, reached by each row's TopicsRole. Filtering hides rows, making a keyword
 * current fills the topic list, and m_fillingTopics keeps that fill from opening a topic by
 * itself.
 */
#include "app/help/HelpWindow.h"

#include "app/help/HelpBrowser.h"
#include "platform/HelpFile.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Item data roles. LocalRole holds a sitemap local string, on contents items and on topic items.
// KeywordRole holds the plain keyword without its indent. TopicsRole holds an index into
// m_keywordTopics.
constexpr int LocalRole = Qt::UserRole;
constexpr int KeywordRole = Qt::UserRole + 1;
constexpr int TopicsRole = Qt::UserRole + 2;
// The row of the keyword a sub-entry belongs to; -1 on the top level.
constexpr int ParentRole = Qt::UserRole + 3;

// A topic of a sitemap may name another help file ("other.chm::/page.htm"); only its path is ours.
QString pathOfLocal(const QString& local)
{
    // For "other.chm::/page.htm", at is 9 and the result is "/page.htm"; a local without "::"
    // comes back unchanged.
    const qsizetype at = local.indexOf(QLatin1String("::"));
    return at < 0 ? local : local.mid(at + 2);
}

// Builds the contents tree in sitemap order, one item per entry, under parent or at the top level
// when parent is null. byPath records the first item for each lower-case normalized page path, so
// a later entry with the same path does not replace it and following a page selects its earliest
// entry.
void addEntries(QTreeWidgetItem* parent, QTreeWidget* tree, const QList<HelpSitemapEntry>& entries,
    QHash<QString, QTreeWidgetItem*>& byPath)
{
    for (const HelpSitemapEntry& entry : entries) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, entry.name);
        item->setData(0, LocalRole, entry.local());
        const QString path = HelpFile::normalizedPath(pathOfLocal(entry.local())).toLower();
        // Entries without a page get no map slot; they only group their children.
        if (!entry.local().isEmpty() && !byPath.contains(path))
            byPath.insert(path, item);
        // The parser caps the depth of the tree, so this recursion is bounded.
        addEntries(item, tree, entry.children, byPath);
    }
}

// Flattens the keyword index into one list, with the children right after their parent and
// indented four spaces per level. Each row stores its parent's row and the position of its links
// in topics. Example: a keyword "A" with a child "B" gives row 0 "A" (ParentRole -1, TopicsRole 0)
// and row 1 "    B" (ParentRole 0, TopicsRole 1).
void addKeywords(
    QListWidget* list, const QList<HelpSitemapEntry>& entries, int depth, int parentRow, QList<QList<HelpLink>>& topics)
{
    for (const HelpSitemapEntry& entry : entries) {
        auto* item = new QListWidgetItem(QString(depth * 4, QLatin1Char(' ')) + entry.name, list);
        item->setData(KeywordRole, entry.name);
        item->setData(TopicsRole, int(topics.size()));
        item->setData(ParentRole, parentRow);
        topics.append(entry.links);
        // list->count() - 1 is the row just added, which becomes the children's parent row. It is
        // always smaller than their own rows, and filterIndex relies on that order.
        addKeywords(list, entry.children, depth + 1, list->count() - 1, topics);
    }
}

} // namespace

// Lays out the navigation buttons above a splitter that holds the tabs and the browser. All four
// buttons start disabled; the browser's history signals, setFile and setTopics enable them.
HelpWindow::HelpWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(tr("Help"));

    m_back = new QPushButton(style()->standardIcon(QStyle::SP_ArrowBack), tr("&Back"), this);
    m_forward = new QPushButton(style()->standardIcon(QStyle::SP_ArrowForward), tr("&Forward"), this);
    m_home = new QPushButton(style()->standardIcon(QStyle::SP_DirHomeIcon), tr("&Home"), this);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_forward->setObjectName(QStringLiteral("forwardButton"));
    m_home->setObjectName(QStringLiteral("homeButton"));
    // Back and Forward follow backwardAvailable and forwardAvailable; Home waits for setFile to
    // find a home page.
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    m_home->setEnabled(false);
    for (QPushButton* button : { m_back, m_forward, m_home })
        button->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addWidget(m_home);
    buttons->addStretch(1);

    m_contents = new QTreeWidget(this);
    m_contents->setObjectName(QStringLiteral("contentsTree"));
    m_contents->setHeaderHidden(true);
    m_contents->setColumnCount(1);
    auto* contentsPage = new QWidget(this);
    auto* contentsLayout = new QVBoxLayout(contentsPage);
    contentsLayout->addWidget(m_contents);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("indexFilter"));
    m_filter->setClearButtonEnabled(true);
    auto* filterLabel = new QLabel(tr("&Type in the keyword to find:"), this);
    filterLabel->setBuddy(m_filter);
    m_keywords = new QListWidget(this);
    m_keywords->setObjectName(QStringLiteral("keywordList"));
    m_topics = new QListWidget(this);
    m_topics->setObjectName(QStringLiteral("topicList"));
    auto* topicsLabel = new QLabel(tr("Topics f&ound:"), this);
    topicsLabel->setBuddy(m_topics);
    m_display = new QPushButton(tr("&Display"), this);
    m_display->setObjectName(QStringLiteral("displayButton"));
    m_display->setAutoDefault(false);
    // Display stays disabled until setTopics lists at least one topic.
    m_display->setEnabled(false);
    auto* indexPage = new QWidget(this);
    auto* indexLayout = new QVBoxLayout(indexPage);
    indexLayout->addWidget(filterLabel);
    indexLayout->addWidget(m_filter);
    indexLayout->addWidget(m_keywords, 3);
    indexLayout->addWidget(topicsLabel);
    indexLayout->addWidget(m_topics, 1);
    auto* displayRow = new QHBoxLayout;
    displayRow->addStretch(1);
    displayRow->addWidget(m_display);
    indexLayout->addLayout(displayRow);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("helpTabs"));
    m_tabs->addTab(contentsPage, tr("&Contents"));
    m_tabs->addTab(indexPage, tr("I&ndex"));

    m_browser = new HelpBrowser(this);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_tabs);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    // The two starting widths add up to the window's 900 pixels. When the window is resized only
    // the browser grows, and neither pane can be collapsed to nothing.
    splitter->setSizes({ 280, 620 });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(splitter, 1);
    resize(900, 640);

    connect(m_back, &QPushButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_home, &QPushButton::clicked, this, &HelpWindow::goHome);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QWidget::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QWidget::setEnabled);
    // Every page change reaches pageChanged, whether it came from Back, Forward, a link or a
    // request.
    connect(m_browser, &QTextBrowser::sourceChanged, this, &HelpWindow::pageChanged);

    // All three tree signals lead to contentsChosen. A current-item change covers keyboard moves,
    // a click shows the current entry again after the page has moved away, and activation covers
    // Enter and double click. contentsChosen ignores them while m_following is set.
    connect(m_contents, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current) { contentsChosen(current); });
    connect(m_contents, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { contentsChosen(item); });
    connect(m_contents, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { contentsChosen(item); });

    connect(m_filter, &QLineEdit::textChanged, this, &HelpWindow::filterIndex);
    // Return in the filter acts on the keyword that filterIndex made current.
    connect(m_filter, &QLineEdit::returnPressed, this, [this] { keywordActivated(m_keywords->currentItem()); });
    connect(m_keywords, &QListWidget::currentItemChanged, this,
        [this](QListWidgetItem* current) { keywordChanged(current); });
    connect(m_keywords, &QListWidget::itemActivated, this, &HelpWindow::keywordActivated);
    // A topic picked in the list is shown at once, by click or by the arrow keys; the first topic that
    // the list selects by itself waits for Display.
    connect(m_topics, &QListWidget::currentItemChanged, this, [this] {
        // m_fillingTopics is true only inside setTopics, so the row 0 selection made there opens
        // nothing.
        if (!m_fillingTopics)
            displaySelectedTopic();
    });
    connect(m_topics, &QListWidget::itemClicked, this, [this] { displaySelectedTopic(); });
    connect(m_topics, &QListWidget::itemActivated, this, [this] { displaySelectedTopic(); });
    connect(m_display, &QPushButton::clicked, this, &HelpWindow::displaySelectedTopic);
}

HelpWindow::~HelpWindow() = default;

void HelpWindow::setFile(const std::shared_ptr<HelpFile>& file)
{
    // A repeated request for the same file keeps the contents, the index and the filter text as
    // the user left them.
    if (file == m_file)
        return;
    m_file = file;
    m_browser->setHelpFile(file);
    setWindowTitle(file && !file->title().isEmpty() ? file->title() : tr("Help"));
    fillContents();
    fillIndex();
    // homePath can fall back to the contents tree, so this must come after fillContents.
    m_home->setEnabled(!homePath().isEmpty());
    // A file that cannot be read: the window stays empty but says why.
    if (file && !file->isOpen())
        m_browser->setPlainText(file->errorString());
}

// Gives the file's default topic, or else the first contents entry in tree order that names a
// page, with any other file's prefix dropped. It is empty when no file is open or no entry names a
// page.
QString HelpWindow::homePath() const
{
    if (!m_file || !m_file->isOpen())
        return QString();
    if (!m_file->defaultTopic().isEmpty())
        return m_file->defaultTopic();
    // The iterator walks depth first in display order, so a child of the first entry comes before
    // the second top-level entry.
    for (QTreeWidgetItemIterator it(m_contents); *it; ++it) {
        const QString local = (*it)->data(0, LocalRole).toString();
        if (!local.isEmpty())
            return pathOfLocal(local);
    }
    return QString();
}

QString HelpWindow::currentPath() const
{
    return m_browser->pathOf(m_browser->source());
}

// Uses the screen of the window that is active, unless that is this window, and otherwise the
// primary screen. The window first shrinks to fit that screen's available area and is then centred
// in it.
void HelpWindow::placeOnScreen()
{
    QWidget* from = QApplication::activeWindow();
    QScreen* screen = from && from != this ? from->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // Room for the window manager's frame, which is not known before the window first shows.
    const QSize frame(16, 48);
    resize(size().boundedTo(available.size() - frame));
    const QSize outer = size() + frame;
    // qMax(0, …) puts a window as large as the area at its top-left corner instead of partly off
    // it.
    move(available.left() + qMax(0, (available.width() - outer.width()) / 2),
        available.top() + qMax(0, (available.height() - outer.height()) / 2));
}

void HelpWindow::present()
{
    // The window is placed only on its first show. m_placed is set before placing, and closeAll
    // only hides the window, so later requests keep the spot the user moved it to.
    if (!m_placed && !isVisible()) {
        m_placed = true;
        placeOnScreen();
    }
    // show() alone would leave a minimized window minimized; showNormal restores it.
    if (isMinimized())
        showNormal();
    else
        show();
    // raise and activateWindow bring a window that is already shown in front of the window that
    // asked for help.
    raise();
    activateWindow();
}

void HelpWindow::showLocal(const QString& local)
{
    // Entries that only group have no local and show nothing. A local that names another file is
    // shown by its path in this file.
    if (!local.isEmpty())
        m_browser->showPath(pathOfLocal(local));
}

void HelpWindow::goHome()
{
    const QString home = homePath();
    if (!home.isEmpty())
        m_browser->showPath(home);
}

void HelpWindow::showContents(const std::shared_ptr<HelpFile>& file)
{
    setFile(file);
    // Tab 0 is Contents, and the request shows the home page.
    m_tabs->setCurrentIndex(0);
    goHome();
    present();
}

void HelpWindow::showTopic(const std::shared_ptr<HelpFile>& file, const QString& path, const QString& keyword)
{
    setFile(file);
    // A request that names no topic ("file.chm ::/") shows the first page.
    const QString normalized = HelpFile::normalizedPath(path);
    if (normalized.isEmpty() || normalized == QLatin1String("/"))
        goHome();
    else if (m_file && m_file->isOpen())
        m_browser->showPath(path);
    // After the home page is shown, the index follows the page actually reached rather than the
    // empty or "/" path that was asked for.
    followIndex(keyword, normalized.isEmpty() || normalized == QLatin1String("/") ? currentPath() : path);
    present();
}

// Scans every keyword row, hidden or not. Each link to the same page scores twice its anchor rank
// (2 for the same anchor, 1 for none, 0 for another anchor), plus 1 when it is its keyword's only
// link. Example for "/ref.htm#tips": "ref.htm#tips" alone in its keyword scores 5, "ref.htm" among
// three links scores 2, and "ref.htm#other" alone scores 1. Without a fragment in path, a link
// with no anchor matches it and gets rank 2.
QString HelpWindow::keywordForPath(const QString& path) const
{
    const QString page = HelpFile::normalizedPath(path).toLower();
    const qsizetype hash = path.indexOf(QLatin1Char('#'));
    const QString fragment = hash < 0 ? QString() : path.mid(hash + 1).toLower();
    // The same anchor beats a link to the whole page, which beats another anchor; then a keyword
    // that leads to this topic alone beats one that offers a choice.
    int bestScore = -1;
    QString best;
    for (int i = 0; i < m_keywords->count(); ++i) {
        const QListWidgetItem* item = m_keywords->item(i);
        const int index = item->data(TopicsRole).toInt();
        if (index < 0 || index >= m_keywordTopics.size())
            continue;
        const QList<HelpLink>& links = m_keywordTopics.at(index);
        for (const HelpLink& link : links) {
            const QString local = pathOfLocal(link.local);
            // Both sides go through normalizedPath and lower case, so the case of a link does not
            // matter.
            if (HelpFile::normalizedPath(local).toLower() != page)
                continue;
            const qsizetype at = local.indexOf(QLatin1Char('#'));
            const QString anchor = at < 0 ? QString() : local.mid(at + 1).toLower();
            const int score = (anchor == fragment ? 2 : anchor.isEmpty() ? 1 : 0) * 2 + (links.size() == 1 ? 1 : 0);
            // Only a strictly higher score wins, so among equal scores the keyword listed first is
            // kept.
            if (score > bestScore) {
                bestScore = score;
                best = item->data(KeywordRole).toString();
            }
        }
    }
    return best;
}

void HelpWindow::followIndex(const QString& keyword, const QString& path)
{
    // Setting the filter lists the keyword's topics without showing one of them.
    m_filter->setText(keyword.isEmpty() ? keywordForPath(path) : keyword);
}

void HelpWindow::showTopicChoice(
    const std::shared_ptr<HelpFile>& file, const QString& keyword, const QList<HelpLink>& topics)
{
    setFile(file);
    m_tabs->setCurrentIndex(1);
    // Setting the filter first fills the topics of the keyword it makes current; setTopics then
    // replaces them with the list given, so this order matters.
    m_filter->setText(keyword);
    setTopics(topics);
    present();
    // With the focus on the list, the arrow keys choose a topic and each move shows it.
    m_topics->setFocus();
}

void HelpWindow::showIndex(const std::shared_ptr<HelpFile>& file, const QString& keyword)
{
    setFile(file);
    m_tabs->setCurrentIndex(1);
    m_filter->setText(keyword);
    present();
    // The focus goes to the filter so the user can edit a keyword that has no topics of its own.
    m_filter->setFocus();
}

void HelpWindow::closeAll()
{
    // close() only hides the window, because the constructor sets no WA_DeleteOnClose. The object,
    // its file and m_placed stay for the next request.
    close();
}

void HelpWindow::fillContents()
{
    // Clearing and refilling the tree changes its current item. m_following makes contentsChosen
    // ignore those changes so the browser does not move.
    m_following = true;
    m_contents->clear();
    m_entriesByPath.clear();
    if (m_file)
        addEntries(nullptr, m_contents, m_file->contents(), m_entriesByPath);
    // Only the top level is expanded; deeper levels start collapsed.
    for (int i = 0; i < m_contents->topLevelItemCount(); ++i)
        m_contents->topLevelItem(i)->setExpanded(true);
    m_following = false;
}

void HelpWindow::fillIndex()
{
    // The blocker keeps clear() from running filterIndex over the old rows. filterIndex then runs
    // once over the new rows and makes the first keyword current.
    const QSignalBlocker blocker(m_filter);
    m_filter->clear();
    m_keywords->clear();
    m_keywordTopics.clear();
    if (m_file)
        addKeywords(m_keywords, m_file->keywordIndex(), 0, -1, m_keywordTopics);
    filterIndex(QString());
}

// Example with rows 0 "Apple", 1 "Seed" under Apple, 2 "Banana" and 3 "Peel" under Banana. Filter
// "pee": row 3 matches, the loop shows its parent row 2, and Apple and Seed are hidden. Filter
// "app": row 0 matches and row 1 inherits the match. An empty filter matches every row and makes
// row 0 current. Rows that only inherit a match never become current.
void HelpWindow::filterIndex(const QString& text)
{
    const QString wanted = text.trimmed();
    QListWidgetItem* best = nullptr;
    QListWidgetItem* first = nullptr;
    // A sub-entry is shown under the keyword it belongs to, never alone where it would read as a sub-entry
    // of the keyword above it; a keyword that matches keeps its sub-entries. Parents come before their
    // sub-entries, so one pass settles both.
    QList<bool> matched(m_keywords->count(), false);
    QList<bool> shown(m_keywords->count(), false);
    for (int i = 0; i < m_keywords->count(); ++i) {
        QListWidgetItem* item = m_keywords->item(i);
        const QString keyword = item->data(KeywordRole).toString();
        const int parent = item->data(ParentRole).toInt();
        const bool matches = keyword.contains(wanted, Qt::CaseInsensitive);
        // Parents always come at an earlier row, so parent < i holds for every row that
        // addKeywords made.
        matched[i] = matches || (parent >= 0 && parent < i && matched.at(parent));
        shown[i] = matched.at(i);
        if (!matches)
            continue;
        // Stops at the first ancestor already shown, because that ancestor's own ancestors were
        // shown when it was.
        for (int up = parent; up >= 0 && up < i && !shown.at(up); up = m_keywords->item(up)->data(ParentRole).toInt())
            shown[up] = true;
        if (!first)
            first = item;
        // The current keyword is the first that starts with the text, or else the first that
        // contains it.
        if (!best && keyword.startsWith(wanted, Qt::CaseInsensitive))
            best = item;
    }
    for (int i = 0; i < m_keywords->count(); ++i)
        m_keywords->item(i)->setHidden(!shown.at(i));
    QListWidgetItem* current = best ? best : first;
    m_keywords->setCurrentItem(current);
    if (current)
        m_keywords->scrollToItem(current);
    else
        setTopics({});
}

void HelpWindow::keywordChanged(QListWidgetItem* item)
{
    // A null item, or a row whose TopicsRole is out of range, gives an empty topic list.
    const int index = item ? item->data(TopicsRole).toInt() : -1;
    setTopics(index >= 0 && index < m_keywordTopics.size() ? m_keywordTopics.at(index) : QList<HelpLink>());
}

void HelpWindow::keywordActivated(QListWidgetItem* item)
{
    // Hidden rows are ignored. Otherwise one topic is shown at once, several get the focus for a
    // choice, and none does nothing.
    if (!item || item->isHidden())
        return;
    // The topics are filled again because activating the current item emits no currentItemChanged.
    keywordChanged(item);
    if (m_topics->count() == 1)
        displaySelectedTopic();
    else if (m_topics->count() > 1)
        m_topics->setFocus();
}

void HelpWindow::setTopics(const QList<HelpLink>& topics)
{
    // The rollback restores the previous value when the scope ends, even when setTopics runs
    // inside another fill.
    const QScopedValueRollback filling(m_fillingTopics, true);
    m_topics->clear();
    for (const HelpLink& topic : topics) {
        // Links without a local are left out; a link without a title is listed by its local.
        if (topic.local.isEmpty())
            continue;
        auto* item = new QListWidgetItem(topic.title.isEmpty() ? topic.local : topic.title, m_topics);
        item->setData(LocalRole, topic.local);
    }
    // Row 0 becomes current while m_fillingTopics is set, so it waits for Display, a click or a
    // key.
    m_topics->setCurrentRow(m_topics->count() > 0 ? 0 : -1);
    m_display->setEnabled(m_topics->count() > 0);
}

void HelpWindow::displaySelectedTopic()
{
    if (QListWidgetItem* item = m_topics->currentItem())
        showLocal(item->data(LocalRole).toString());
}

void HelpWindow::contentsChosen(QTreeWidgetItem* item)
{
    // m_following is set while the tree is refilled or follows the page, so those selections open
    // nothing.
    if (m_following || !item)
        return;
    showLocal(item->data(0, LocalRole).toString());
}

void HelpWindow::pageChanged(const QUrl& url)
{
    // The contents follow the page, however it was reached.
    QTreeWidgetItem* item = m_entriesByPath.value(m_browser->pathOf(url).toLower());
    if (!item || item == m_contents->currentItem())
        return;
    // m_following stops setCurrentItem from sending the browser back to the entry's page.
    m_following = true;
    m_contents->setCurrentItem(item);
    m_contents->scrollToItem(item);
    m_following = false;
}
