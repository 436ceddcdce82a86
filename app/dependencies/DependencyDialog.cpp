/*
 * Builds the dialog in which the current library's dependencies are checked: a checkable list of
 * library names, a "Show" radio pair choosing the full or package-only view, check/clear-all
 * buttons and Ok/Cancel. Rows come from the DependencyList functions as DependencyEntry values.
 * fill turns each into a checkable item whose Following flag, kept in FollowingRole, greys the
 * row, refuses a check and picks its tooltip. The list is rebuilt on each showing, on Refresh and
 * on a filter click, dropping unconfirmed checks; only Ok writes them back through
 * ApplyDependencyChoice. ShowDependencyDialog reuses one instance, setting its package before exec
 * and clearing it after.
 */
#include "app/dependencies/DependencyDialog.h"

#include "app/MessageBox.h"
#include "app/help/HelpTopics.h"
#include "app/widgets/WaitCursor.h"
#include "model/LibraryPackage.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <exception>

namespace {

// Rows are checked, not selected: a selected row keeps the list's own background.
class NoHighlightDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // Only the painting loses the selected state; the selection itself stays, and the check box is
    // what the dialog reads.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_Selected;
    }
};

// fill stores this flag on every row it makes; data without the role reads as false.
bool isFollowing(const QListWidgetItem* Item)
{
    return Item->data(DependencyDialog::FollowingRole).toBool();
}

} // namespace

// Initializers run in member declaration order, so m_buttons exists before Ok and Cancel are added
// to it, and the group box before the list placed in it.
DependencyDialog::DependencyDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool)
    , m_dependencyGroup(new QGroupBox(QStringLiteral("Dependency List "), this))
    , m_dependencyList(new QListWidget(m_dependencyGroup))
    , m_filterGroup(new QButtonGroup(this))
    , m_checkAllButton(new QPushButton(QStringLiteral("Check &All"), this))
    , m_uncheckAllButton(new QPushButton(QStringLiteral("C&lear All"), this))
    , m_refreshButton(new QPushButton(QStringLiteral("&Refresh Library List"), this))
    , m_buttons(new QDialogButtonBox(this))
    , m_okButton(m_buttons->addButton(QStringLiteral("&Ok"), QDialogButtonBox::AcceptRole))
    , m_cancelButton(m_buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole))
{
    setObjectName(QStringLiteral("DependencyDialog"));
    HelpTopics::setTopic(this, HelpTopics::Dependencies);
    setWindowTitle(QStringLiteral("Library dependency"));
    resize(340, 380);

    m_dependencyGroup->setObjectName(QStringLiteral("dependencyGroup"));
    m_dependencyList->setObjectName(QStringLiteral("dependencyList"));
    m_dependencyList->setItemDelegate(new NoHighlightDelegate(m_dependencyList));
    m_dependencyList->setMouseTracking(true);
    auto* listLayout = new QVBoxLayout(m_dependencyGroup);
    listLayout->addWidget(m_dependencyList);

    auto* filterBox = new QGroupBox(QStringLiteral("Show"), this);
    filterBox->setObjectName(QStringLiteral("filterGroup"));
    auto* filterLayout = new QHBoxLayout(filterBox);
    const QStringList filters { QStringLiteral("All"), QStringLiteral("This Package") };
    // The button ids are the indexes 0 and 1, matching ShowAll and ShowThisPackage, which
    // RefreshLibraryList reads through checkedId.
    for (int i = 0; i < filters.size(); ++i) {
        auto* button = new QRadioButton(filters.at(i), filterBox);
        m_filterGroup->addButton(button, i);
        filterLayout->addWidget(button);
    }
    // Because the instance is reused, a view chosen later stays checked for the next showing.
    m_filterGroup->button(ShowAll)->setChecked(true);

    m_checkAllButton->setObjectName(QStringLiteral("checkAllButton"));
    m_uncheckAllButton->setObjectName(QStringLiteral("uncheckAllButton"));
    m_refreshButton->setObjectName(QStringLiteral("refreshButton"));
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // Enter confirms the dialog: the list buttons never take the default, even while focused.
    for (QPushButton* button : { m_checkAllButton, m_uncheckAllButton, m_refreshButton })
        button->setAutoDefault(false);
    m_okButton->setDefault(true);

    auto* checks = new QHBoxLayout;
    checks->addWidget(m_checkAllButton);
    checks->addWidget(m_uncheckAllButton);
    checks->addStretch();
    checks->addWidget(m_refreshButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_dependencyGroup, 1);
    layout->addWidget(filterBox);
    layout->addLayout(checks);
    layout->addWidget(m_buttons);

    connect(m_filterGroup, &QButtonGroup::idClicked, this, [this] { RefreshLibraryList(); });
    connect(m_refreshButton, &QPushButton::clicked, this, [this] { RefreshLibraryList(); });
    connect(m_checkAllButton, &QPushButton::clicked, this, [this] { CheckAllBtnClick(); });
    connect(m_uncheckAllButton, &QPushButton::clicked, this, [this] { UncheckAllBtnClick(); });
    // The dependencies are stored before accept, so the caller of exec finds them in place.
    connect(m_buttons, &QDialogButtonBox::accepted, this, [this] {
        applyCheckedDependencies();
        accept();
    });
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // fill, setAllChecks and itemChanged block the list's signals while they change items, so this
    // handler runs for checks the user makes.
    connect(m_dependencyList, &QListWidget::itemChanged, this, &DependencyDialog::itemChanged);
}

void DependencyDialog::SetPackage(TLibraryPackage* Package)
{
    m_package = Package;
}

void DependencyDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once per showing, not on every activation: the dialog's own message box re-activates it,
    // and rebuilding then would drop the checks the user has not confirmed yet.
    RefreshLibraryList();
}

void DependencyDialog::RefreshLibraryList()
{
    // The package view clears the list itself; the other branch leaves clearing to
    // LoadDeviceLibraries.
    if (m_filterGroup->checkedId() == ShowThisPackage) {
        WaitCursor cursor;
        AddPackageLibraries(true);
    } else {
        LoadDeviceLibraries();
    }
}

void DependencyDialog::LoadDeviceLibraries()
{
    QString failure;
    {
        WaitCursor cursor;
        m_dependencyList->clear();
        QList<DependencyEntry> entries;
        // A definition file that is not well-formed throws; entries then stays empty, so the
        // cleared list gets no rows, not even the package's libraries.
        try {
            entries = AllViewEntries(m_package);
        } catch (const std::exception& error) {
            failure = QString::fromStdString(error.what());
        }
        // Clear is false because the list was emptied above, before the files were read.
        fill(entries, false);
    }
    // The cursor is back before the error is shown.
    if (!failure.isEmpty())
        MessageBox::error(failure, this);
}

void DependencyDialog::AddPackageLibraries(bool Clear)
{
    QList<DependencyEntry> entries;
    AppendPackageLibraryEntries(m_package, entries);
    fill(entries, Clear);
}

void DependencyDialog::fill(const QList<DependencyEntry>& Entries, bool Clear)
{
    // Without the blocker, setCheckState on a following library already stored as a dependency
    // would reach itemChanged, uncheck it and show the message during filling.
    const QSignalBlocker blocker(m_dependencyList);
    // Repainting is held off so a long list is drawn once, not once per item.
    m_dependencyList->setUpdatesEnabled(false);
    if (Clear)
        m_dependencyList->clear();
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    for (const DependencyEntry& entry : Entries) {
        auto* item = new QListWidgetItem(entry.Name, m_dependencyList);
        // Following rows stay enabled and clickable; itemChanged refuses the check afterwards.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setData(FollowingRole, entry.Following);
        item->setCheckState(entry.Checked ? Qt::Checked : Qt::Unchecked);
        if (entry.Following)
            item->setForeground(grey);
        updateHint(item);
    }
    m_dependencyList->setUpdatesEnabled(true);
}

void DependencyDialog::updateHint(QListWidgetItem* Item)
{
    // Following takes precedence over the check state, so a following row keeps its hint whether
    // checked or not.
    if (isFollowing(Item))
        Item->setToolTip(QStringLiteral("Only preceding libraries can be added to dependency list"));
    else if (Item->checkState() == Qt::Checked)
        Item->setToolTip(QStringLiteral("Uncheck to exclude this library from dependency list"));
    else
        Item->setToolTip(QStringLiteral("Check to include this library to dependency list"));
}

void DependencyDialog::itemChanged(QListWidgetItem* Item)
{
    // Only checking a following row is undone; unchecking one, such as a stored dependency shown
    // checked, is accepted.
    if (isFollowing(Item) && Item->checkState() == Qt::Checked) {
        {
            // Blocked so the undo does not call this handler again.
            const QSignalBlocker blocker(m_dependencyList);
            Item->setCheckState(Qt::Unchecked);
        }
        MessageBox::information(
            QStringLiteral("Only preceding libraries from current package can be added to dependency list."), this);
    }
    // setToolTip changes item data and would emit itemChanged again, re-entering this handler.
    const QSignalBlocker blocker(m_dependencyList);
    updateHint(Item);
}

void DependencyDialog::setAllChecks(bool Checked)
{
    const QSignalBlocker blocker(m_dependencyList);
    for (int i = 0; i < m_dependencyList->count(); ++i) {
        QListWidgetItem* item = m_dependencyList->item(i);
        // Following rows are skipped both ways: Check All never checks them, and Clear All leaves
        // a stored following dependency checked.
        if (isFollowing(item))
            continue;
        item->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
        updateHint(item);
    }
}

void DependencyDialog::CheckAllBtnClick()
{
    setAllChecks(true);
}

void DependencyDialog::UncheckAllBtnClick()
{
    setAllChecks(false);
}

QStringList DependencyDialog::CheckedNames() const
{
    QStringList names;
    // Names come in list order and may repeat, for instance a device library that is also a
    // package library in the All view; ApplyDependencyChoice keeps one of each.
    for (int i = 0; i < m_dependencyList->count(); ++i) {
        if (m_dependencyList->item(i)->checkState() == Qt::Checked)
            names.append(m_dependencyList->item(i)->text());
    }
    return names;
}

void DependencyDialog::applyCheckedDependencies()
{
    ApplyDependencyChoice(m_package, CheckedNames());
}

DependencyDialog* DependencyDialogInstance()
{
    // Lives from its first use to the end of the program, so the chosen view stays.
    static QPointer<DependencyDialog> dialog;
    // QPointer becomes null if the dialog is deleted, so a new one is made then.
    if (!dialog)
        dialog = new DependencyDialog;
    return dialog;
}

void ShowDependencyDialog(TLibraryPackage* Package)
{
    if (!Package)
        return;
    DependencyDialog* dialog = DependencyDialogInstance();
    dialog->SetPackage(Package);
    // The dialog is centred on the active window's frame; example: a 800 by 600 frame at (100, 50)
    // and the 340 by 380 dialog give left 100 + 230 = 330, top 50 + 110 = 160. With no other
    // window active it keeps its last position.
    QWidget* owner = QApplication::activeWindow();
    if (owner && owner != dialog) {
        const QRect o = owner->frameGeometry();
        dialog->move(o.left() + (o.width() - dialog->width()) / 2, o.top() + (o.height() - dialog->height()) / 2);
    }
    // showEvent refreshes the list for the package just set, before the user sees it.
    dialog->exec();
    // The reused instance holds no package pointer between showings.
    dialog->SetPackage(nullptr);
}
