#include "app/devices/SelectByLibraryDialog.h"

#include "app/MessageBox.h"
#include "app/devices/ProgressWindow.h"
#include "app/widgets/WaitCursor.h"
#include "model/LibraryPackage.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <exception>

SelectByLibraryDialog::SelectByLibraryDialog(ProgressWindow* Progress, QWidget* parent)
    : DeviceSearchDialog(QStringLiteral("Select devices by library"), QStringLiteral("Deselect devices by library"),
        Progress, QStringLiteral("Ok"), QStringLiteral("Cancel"), parent)
    , m_list(new QListWidget(this))
    , m_checkAll(new QPushButton(QStringLiteral("Check All"), this))
    , m_clearAll(new QPushButton(QStringLiteral("Clear All"), this))
    , m_refresh(new QPushButton(QStringLiteral("Refresh Library List"), this))
{
    setObjectName(QStringLiteral("SelectByLibraryDialog"));
    resize(337, 341);
    m_list->setFrameShape(QFrame::NoFrame);
    // The tick shows the state; a selected row is not highlighted.
    QPalette palette = m_list->palette();
    palette.setColor(QPalette::Highlight, palette.color(QPalette::Base));
    palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
    m_list->setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    auto* listBox = new QGroupBox(QStringLiteral("Library List "), this);
    auto* listLayout = new QVBoxLayout(listBox);
    listLayout->addWidget(m_list);
    layout->addWidget(listBox);

    auto* groups = new QHBoxLayout;
    groups->addWidget(makeSelectDevicesGroup(QStringLiteral("with libraries"), QStringLiteral("without libraries")));
    groups->addWidget(makeOptionsGroup());
    layout->addLayout(groups);

    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(m_checkAll);
    listButtons->addWidget(m_clearAll);
    listButtons->addWidget(m_refresh);
    layout->addLayout(listButtons);

    layout->addWidget(makeButtonBox());

    connect(m_checkAll, &QPushButton::clicked, this, [this] { SetAllTicks(true); });
    connect(m_clearAll, &QPushButton::clicked, this, [this] { SetAllTicks(false); });
    connect(m_refresh, &QPushButton::clicked, this, &SelectByLibraryDialog::LoadLibraryList);
}

// The compiler is compared by the name kept from the last call, not through the last package: that
// package may have been closed since, or its compiler changed, and either way the list is stale.
void SelectByLibraryDialog::SetPackage(TLibraryPackage* Package, bool Select)
{
    if (!Package)
        ClearLibraryList();
    else if (m_hadPackage && m_compilerName.compare(Package->GetCompilerName(), Qt::CaseInsensitive) != 0)
        ClearLibraryList();
    m_hadPackage = Package != nullptr;
    m_compilerName = Package ? Package->GetCompilerName() : QString();
    DeviceSearchDialog::SetPackage(Package, Select);
}

void SelectByLibraryDialog::ClearLibraryList()
{
    m_list->clear();
}

void SelectByLibraryDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once per showing, after the dialog is placed, so the progress window centres over it.
    if (m_list->count() == 0)
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && m_list->count() == 0)
                LoadLibraryList();
        });
}

void SelectByLibraryDialog::LoadLibraryList()
{
    TLibraryPackage* const target = package();
    if (!target)
        return;
    WaitCursor cursor;
    progressWindow()->SetAnchor(this);
    QStringList aliases;
    bool failed = false;
    QString message;
    try {
        ::LoadLibraryList(target, *progressWindow(), aliases);
    } catch (const std::exception& error) {
        failed = true;
        message = QString::fromStdString(error.what());
    }
    if (aliases.isEmpty() && target->Compiler.GetDevices().isEmpty())
        return;
    // Sorted here rather than by the list widget, whose own order minds letter case; an interrupted
    // load shows what it found in the same order.
    aliases.sort(Qt::CaseInsensitive);
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    for (const QString& alias : std::as_const(aliases)) {
        auto* item = new QListWidgetItem(alias, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    m_list->setUpdatesEnabled(true);
    if (failed)
        MessageBox::error(message, this);
}

QStringList SelectByLibraryDialog::TickedAliases() const
{
    QStringList ticked;
    for (int i = 0; i < m_list->count(); ++i) {
        if (m_list->item(i)->checkState() == Qt::Checked)
            ticked.append(m_list->item(i)->text());
    }
    return ticked;
}

void SelectByLibraryDialog::SetAllTicks(bool Ticked)
{
    for (int i = 0; i < m_list->count(); ++i)
        m_list->item(i)->setCheckState(Ticked ? Qt::Checked : Qt::Unchecked);
}

void SelectByLibraryDialog::RunSearch()
{
    ApplyLibraryFilter(package(), SelectMode(), *progressWindow(), TickedAliases(), Choice());
}
