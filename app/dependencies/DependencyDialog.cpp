#include "app/dependencies/DependencyDialog.h"

#include "app/MessageBox.h"
#include "app/widgets/WaitCursor.h"
#include "model/LibraryPackage.h"

#include <QApplication>
#include <QButtonGroup>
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
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_Selected;
    }
};

bool isFollowing(const QListWidgetItem* Item)
{
    return Item->data(DependencyDialog::FollowingRole).toBool();
}

} // namespace

DependencyDialog::DependencyDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool)
    , m_listGroup(new QGroupBox(QStringLiteral("Dependency List "), this))
    , m_list(new QListWidget(m_listGroup))
    , m_filter(new QButtonGroup(this))
    , m_checkAll(new QPushButton(QStringLiteral("Check All"), this))
    , m_uncheckAll(new QPushButton(QStringLiteral("Clear All"), this))
    , m_refresh(new QPushButton(QStringLiteral("Refresh Library List"), this))
    , m_ok(new QPushButton(QStringLiteral("Ok"), this))
    , m_cancel(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("DependencyDialog"));
    setWindowTitle(QStringLiteral("Library dependency"));
    resize(340, 380);

    m_listGroup->setObjectName(QStringLiteral("AdvGroupBox1"));
    m_list->setObjectName(QStringLiteral("DependencyCheckListBox"));
    m_list->setItemDelegate(new NoHighlightDelegate(m_list));
    m_list->setMouseTracking(true);
    auto* listLayout = new QVBoxLayout(m_listGroup);
    listLayout->addWidget(m_list);

    auto* filterBox = new QGroupBox(QStringLiteral("Show"), this);
    filterBox->setObjectName(QStringLiteral("LibraryFilterRadioGroup"));
    auto* filterLayout = new QHBoxLayout(filterBox);
    const QStringList filters { QStringLiteral("All"), QStringLiteral("This Package") };
    for (int i = 0; i < filters.size(); ++i) {
        auto* button = new QRadioButton(filters.at(i), filterBox);
        m_filter->addButton(button, i);
        filterLayout->addWidget(button);
    }
    m_filter->button(ShowAll)->setChecked(true);

    m_checkAll->setObjectName(QStringLiteral("CheckAllBtn"));
    m_uncheckAll->setObjectName(QStringLiteral("UncheckAllBtn"));
    m_refresh->setObjectName(QStringLiteral("AdvGlowButton3"));
    m_ok->setObjectName(QStringLiteral("AdvGlowButton1"));
    m_cancel->setObjectName(QStringLiteral("AdvGlowButton2"));

    auto* checks = new QHBoxLayout;
    checks->addWidget(m_checkAll);
    checks->addWidget(m_uncheckAll);
    checks->addStretch();
    checks->addWidget(m_refresh);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_listGroup, 1);
    layout->addWidget(filterBox);
    layout->addLayout(checks);
    layout->addLayout(buttons);

    connect(m_filter, &QButtonGroup::idClicked, this, [this] { RefreshLibraryList(); });
    connect(m_refresh, &QPushButton::clicked, this, [this] { RefreshLibraryList(); });
    connect(m_checkAll, &QPushButton::clicked, this, [this] { CheckAllBtnClick(); });
    connect(m_uncheckAll, &QPushButton::clicked, this, [this] { UncheckAllBtnClick(); });
    connect(m_ok, &QPushButton::clicked, this, [this] {
        AdvGlowButton1Click();
        accept();
    });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemChanged, this, &DependencyDialog::itemChanged);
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
    if (m_filter->checkedId() == ShowThisPackage) {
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
        m_list->clear();
        QList<DependencyEntry> entries;
        try {
            entries = AllViewEntries(m_package);
        } catch (const std::exception& error) {
            failure = QString::fromStdString(error.what());
        }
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
    const QSignalBlocker blocker(m_list);
    m_list->setUpdatesEnabled(false);
    if (Clear)
        m_list->clear();
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    for (const DependencyEntry& entry : Entries) {
        auto* item = new QListWidgetItem(entry.Name, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setData(FollowingRole, entry.Following);
        item->setCheckState(entry.Checked ? Qt::Checked : Qt::Unchecked);
        if (entry.Following)
            item->setForeground(grey);
        updateHint(item);
    }
    m_list->setUpdatesEnabled(true);
}

void DependencyDialog::updateHint(QListWidgetItem* Item)
{
    if (isFollowing(Item))
        Item->setToolTip(QStringLiteral("Only preceeding libraries can be added to dependency list"));
    else if (Item->checkState() == Qt::Checked)
        Item->setToolTip(QStringLiteral("Uncheck to exclude this library from dependency list"));
    else
        Item->setToolTip(QStringLiteral("Check to include this library to dependency list"));
}

void DependencyDialog::itemChanged(QListWidgetItem* Item)
{
    if (isFollowing(Item) && Item->checkState() == Qt::Checked) {
        {
            const QSignalBlocker blocker(m_list);
            Item->setCheckState(Qt::Unchecked);
        }
        MessageBox::information(
            QStringLiteral("Only preceeding libraries from current package can be added to dependency list."), this);
    }
    const QSignalBlocker blocker(m_list);
    updateHint(Item);
}

void DependencyDialog::setAllChecks(bool Checked)
{
    const QSignalBlocker blocker(m_list);
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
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
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->checkState() == Qt::Checked)
            names.append(m_list->item(i)->text());
    }
    return names;
}

void DependencyDialog::AdvGlowButton1Click()
{
    ApplyDependencyChoice(m_package, CheckedNames());
}

DependencyDialog* DependencyDialogInstance()
{
    // Lives from its first use to the end of the program, so the chosen view stays.
    static QPointer<DependencyDialog> dialog;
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
    QWidget* owner = QApplication::activeWindow();
    if (owner && owner != dialog) {
        const QRect o = owner->frameGeometry();
        dialog->move(o.left() + (o.width() - dialog->width()) / 2, o.top() + (o.height() - dialog->height()) / 2);
    }
    dialog->exec();
    dialog->SetPackage(nullptr);
}
