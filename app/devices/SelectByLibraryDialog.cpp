/*
 * Provides the dialog for the library search. It holds a check list of library aliases, the
 * select/deselect choice and options from DeviceSearchDialog, and buttons to tick, clear or reload
 * the list. The aliases are loaded through the progress window on Refresh or when the dialog is
 * shown with an empty list. They are dropped when the package goes away or its compiler changes.
 * runSearch hands the ticked aliases to ApplyLibraryFilter with the current mode and choice.
 */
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

namespace {

constexpr QSize kClientSize(337, 341);

} // namespace

// The two titles are the base class's select and deselect captions; the buttons are created here
// and placed by the layouts built below.
SelectByLibraryDialog::SelectByLibraryDialog(ProgressWindow* Progress, QWidget* parent)
    : DeviceSearchDialog(QStringLiteral("Select devices by library"), QStringLiteral("Deselect devices by library"),
        Progress, QStringLiteral("Ok"), QStringLiteral("Cancel"), parent)
    , m_libraryList(new QListWidget(this))
    , m_checkAllButton(new QPushButton(QStringLiteral("Check All"), this))
    , m_clearAllButton(new QPushButton(QStringLiteral("Clear All"), this))
    , m_refreshButton(new QPushButton(QStringLiteral("Refresh Library List"), this))
{
    setObjectName(QStringLiteral("SelectByLibraryDialog"));
    resize(kClientSize);
    // No frame, as the list already sits inside its own group box.
    m_libraryList->setFrameShape(QFrame::NoFrame);
    // The tick shows the state; a selected row is not highlighted.
    QPalette palette = m_libraryList->palette();
    palette.setColor(QPalette::Highlight, palette.color(QPalette::Base));
    palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
    m_libraryList->setPalette(palette);

    auto* layout = new QVBoxLayout(this);
    auto* listBox = new QGroupBox(QStringLiteral("Library List "), this);
    auto* listLayout = new QVBoxLayout(listBox);
    listLayout->addWidget(m_libraryList);
    layout->addWidget(listBox);

    auto* groups = new QHBoxLayout;
    groups->addWidget(makeSelectDevicesGroup(QStringLiteral("with libraries"), QStringLiteral("without libraries")));
    groups->addWidget(makeOptionsGroup());
    layout->addLayout(groups);

    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(m_checkAllButton);
    listButtons->addWidget(m_clearAllButton);
    listButtons->addWidget(m_refreshButton);
    layout->addLayout(listButtons);

    layout->addWidget(makeButtonBox());

    connect(m_checkAllButton, &QPushButton::clicked, this, [this] { setAllTicks(true); });
    connect(m_clearAllButton, &QPushButton::clicked, this, [this] { setAllTicks(false); });
    connect(m_refreshButton, &QPushButton::clicked, this, &SelectByLibraryDialog::LoadLibraryList);
}

// The compiler is compared by the name kept from the last call, not through the last package: that
// package may have been closed since, or its compiler changed, and either way the list is stale.
void SelectByLibraryDialog::SetPackage(TLibraryPackage* Package, bool Select)
{
    // Names are compared without letter case, so a change from Alpha to ALPHA keeps the list.
    if (!Package)
        ClearLibraryList();
    else if (m_hadPackage && m_compilerName.compare(Package->GetCompilerName(), Qt::CaseInsensitive) != 0)
        ClearLibraryList();
    // After a null package the list is already empty, so the next package never needs the
    // comparison.
    m_hadPackage = Package != nullptr;
    m_compilerName = Package ? Package->GetCompilerName() : QString();
    // The base class gets the package only after the list has been brought in line with it.
    DeviceSearchDialog::SetPackage(Package, Select);
}

void SelectByLibraryDialog::ClearLibraryList()
{
    m_libraryList->clear();
}

void SelectByLibraryDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once per showing, after the dialog is placed, so the progress window centres over it.
    if (m_libraryList->count() == 0)
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && m_libraryList->count() == 0)
                LoadLibraryList();
        });
}

void SelectByLibraryDialog::LoadLibraryList()
{
    // Nothing loads without a package.
    TLibraryPackage* const target = package();
    if (!target)
        return;
    WaitCursor cursor;
    progressWindow()->setAnchor(this);
    QStringList aliases;
    bool failed = false;
    QString message;
    // A failed load is caught so the aliases read before the failure still fill the list; the
    // error is shown only afterwards.
    try {
        ::LoadLibraryList(target, *progressWindow(), aliases);
    } catch (const std::exception& error) {
        failed = true;
        message = QString::fromStdString(error.what());
    }
    // With no alias and no compiler device, the list is left as it was and no message is shown.
    if (aliases.isEmpty() && target->Compiler.GetDevices().isEmpty())
        return;
    // Sorted here rather than by the list widget, whose own order minds letter case; an interrupted
    // load shows what it found in the same order.
    aliases.sort(Qt::CaseInsensitive);
    // Painting is held off while the rows are replaced.
    m_libraryList->setUpdatesEnabled(false);
    m_libraryList->clear();
    for (const QString& alias : std::as_const(aliases)) {
        auto* item = new QListWidgetItem(alias, m_libraryList);
        // Each reload starts every row unticked, so earlier ticks are lost.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    m_libraryList->setUpdatesEnabled(true);
    if (failed)
        MessageBox::error(message, this);
}

// Returns the ticked texts in list order, which is the case-insensitive sorted order of the load.
QStringList SelectByLibraryDialog::tickedAliases() const
{
    QStringList ticked;
    for (int i = 0; i < m_libraryList->count(); ++i) {
        if (m_libraryList->item(i)->checkState() == Qt::Checked)
            ticked.append(m_libraryList->item(i)->text());
    }
    return ticked;
}

void SelectByLibraryDialog::setAllTicks(bool Ticked)
{
    for (int i = 0; i < m_libraryList->count(); ++i)
        m_libraryList->item(i)->setCheckState(Ticked ? Qt::Checked : Qt::Unchecked);
}

// Runs with whatever is ticked at the time, including nothing.
void SelectByLibraryDialog::runSearch()
{
    ApplyLibraryFilter(package(), SelectMode(), *progressWindow(), tickedAliases(), choice());
}
