/*
 * Keeps the recent-package list and two views of it: the File menu's actions and a vector of
 * entries that the start page's slots are filled from. Loading the settings or adding a package
 * changes the list, and MRUProjectsChange then rebuilds the menu and the vector in the list's
 * order and calls changed. FillStartPageRecent only reads that vector, so it shows the state of
 * the last rebuild and is called after load or add. A click on a menu item or a slot's name ends
 * in openPackage, and is ignored while isBusy returns true.
 */
#include "app/pages/RecentPackages.h"

#include "app/pages/StartPage.h"
#include "app/pages/StartPageTexts.h"
#include "app/widgets/RichText.h"
#include "model/FileHelpers.h"
#include "model/PackageFileFormat.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>

namespace {

// The fonts the recent names (12 point, bold) and locations (10 point) are measured in when they
// are shortened to their labels.
QFont tahoma(int PointSize, bool Bold)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(PointSize);
    font.setBold(Bold);
    return font;
}

} // namespace

RecentPackages::RecentPackages(QMenu* menu, StartPage* startPage, QObject* parent)
    : QObject(parent)
    , m_menu(menu)
    , m_startPage(startPage)
{
    setObjectName(QStringLiteral("recentPackages"));
}

void RecentPackages::load(const SettingsFile& Settings)
{
    // Rebuilds even when the loaded list equals the old one, so the menu exists after the first
    // load.
    m_list.load(Settings);
    MRUProjectsChange();
}

void RecentPackages::save(SettingsFile& Settings) const
{
    m_list.save(Settings);
}

void RecentPackages::AddRecentPackage(const QString& FileName)
{
    // An empty name is ignored; the menu is rebuilt only when the list reports that add changed
    // it.
    if (FileName.isEmpty())
        return;
    // A path relative to the folder the program was started in would name another file later.
    if (m_list.add(QFileInfo(FileName).absoluteFilePath()))
        MRUProjectsChange();
}

void RecentPackages::MRUProjectsChange()
{
    // Both are cleared and refilled together, so menu item i, m_projects[i] and list item i name
    // the same file; recentNameClicked relies on that order.
    m_projects.clear();
    m_menu->clear();
    const QStringList& paths = m_list.items();
    for (int i = 0; i < paths.size(); ++i) {
        const QString& path = paths.at(i);
        QAction* item = m_menu->addAction(RecentPackageList::menuCaption(i, path));
        // The caption shows the path with its "&" doubled; the action keeps the path itself.
        item->setData(path);
        connect(item, &QAction::triggered, this, [this, item] { RecentPackageClick(item); });
        TRecentProject entry;
        entry.FileName = QFileInfo(path).fileName();
        entry.FilePath = path;
        // The age is read now; the date a slot shows is from this rebuild, not from the fill.
        entry.FileAge = FileAgeOf(path);
        // Copied to a slot's name label only when its file exists at fill time.
        entry.OnClick = [this](QObject* sender) { recentNameClicked(sender); };
        m_projects.push_back(std::move(entry));
    }
    // Optional; nothing else is told of the change.
    if (changed)
        changed();
}

void RecentPackages::RecentPackageClick(QAction* Item)
{
    // A null action or a busy program does nothing.
    if (!Item || (isBusy && isBusy()))
        return;
    const QString path = Item->data().toString();
    // The path is checked again at click time: a file that is gone or lacks the package extension
    // opens nothing.
    if (openPackage && QFileInfo(path).isFile() && PackageFileFormat::hasPackageExtension(path))
        openPackage(path);
}

// Finds the slot whose name label sent the click; slot i was filled from m_projects[i], so the
// same index gives the path.
void RecentPackages::recentNameClicked(QObject* Sender)
{
    if ((isBusy && isBusy()) || !Sender)
        return;
    for (int i = 0; i < StartPage::SlotCount; ++i) {
        if (m_startPage->slot(i).name == Sender) {
            // The size check covers a list that has shrunk since the slots were filled.
            if (openPackage && size_t(i) < m_projects.size())
                openPackage(m_projects[size_t(i)].FilePath);
            return;
        }
    }
}

// True for an existing file, with the labels left to the caller; otherwise writes the error texts
// into both labels.
bool RecentPackages::CheckRecentEntry(const QString& Path, QLabel* LocationLabel, QLabel* DateLabel) const
{
    if (QFileInfo(Path).isFile())
        return true;
    LocationLabel->setText(toRichText(StartPageTexts::missingLocationHtml()));
    DateLabel->setText(toRichText(StartPageTexts::missingDateHtml()));
    return false;
}

// All slots are hidden first, so with two projects slots 0 and 1 show and slot 2 stays hidden.
void RecentPackages::FillStartPageRecent()
{
    if (!m_startPage)
        return;
    for (int i = 0; i < StartPage::SlotCount; ++i) {
        for (QWidget* control : m_startPage->slot(i).controls())
            control->hide();
    }
    const int shown = qMin(StartPage::SlotCount, int(m_projects.size()));
    for (int i = 0; i < shown; ++i) {
        const TRecentProject& entry = m_projects[size_t(i)];
        StartPage::Slot& slot = m_startPage->slot(i);
        for (QWidget* control : slot.controls())
            control->show();
        // The handler and cursor are reset first, so a slot reused for a missing file is not
        // clickable.
        slot.name->clear();
        slot.name->OnClick = nullptr;
        slot.name->setCursor(Qt::ArrowCursor);
        if (CheckRecentEntry(entry.FilePath, slot.location, slot.date)) {
            // Shortened to the label's current width, so the result depends on the layout at the
            // time of the call.
            const QString name
                = StartPageTexts::shortened(entry.FileName, QFontMetrics(tahoma(12, true)), slot.name->width());
            slot.name->setText(toRichText(StartPageTexts::recentNameHtml(name)));
            const QString path
                = StartPageTexts::shortened(entry.FilePath, QFontMetrics(tahoma(10, false)), slot.location->width());
            slot.location->setText(toRichText(StartPageTexts::recentLocationHtml(path)));
            slot.date->setText(toRichText(StartPageTexts::recentDateHtml(FileAgeToDateTime(entry.FileAge))));
            slot.name->OnClick = entry.OnClick;
            slot.name->setCursor(Qt::PointingHandCursor);
        } else {
            // A missing file shows its full name, with no handler.
            slot.name->setText(toRichText(StartPageTexts::recentNameHtml(entry.FileName)));
        }
    }
}
