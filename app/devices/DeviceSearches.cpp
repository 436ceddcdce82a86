/*
 * Creates each device search dialog and the progress window on first use, keeps them, and opens
 * the dialogs modally over the active window. showDialog chooses the dialog by kind, gives it the
 * package and mode, centres it, runs it with exec and then reactivates the window of the control
 * that started it. Library, memory and register dialogs share the one progress window; the name
 * dialog is built without it. The members are QPointers, so a dialog already destroyed along with
 * the window reads as null in the destructor and is then simply created again.
 */
#include "app/devices/DeviceSearches.h"

#include "app/devices/ProgressWindow.h"
#include "app/devices/SelectByLibraryDialog.h"
#include "app/devices/SelectByMemoryDialog.h"
#include "app/devices/SelectByNameDialog.h"
#include "app/devices/SelectByRegistersDialog.h"

#include <QApplication>

namespace {

void CentreOverActiveWindow(QWidget* Dialog)
{
    QWidget* owner = QApplication::activeWindow();
    // With no active window, or with the dialog itself active, the dialog keeps its position.
    if (!owner || owner == Dialog)
        return;
    const QRect o = owner->frameGeometry();
    // For example, an owner frame at x 100 that is 800 wide and a dialog 400 wide put the dialog
    // at x 300.
    Dialog->move(o.left() + (o.width() - Dialog->width()) / 2, o.top() + (o.height() - Dialog->height()) / 2);
}

// A closing window hands the activation to nobody in particular (the window system may leave no
// window active), so the keyboard would go nowhere until the user clicks.
void ReturnTo(QWidget* Window, QWidget* Control)
{
    if (!Window || !Window->isVisible())
        return;
    Window->activateWindow();
    // The focus goes back only to a control that still belongs to that window and is visible and
    // enabled.
    if (Control && Control->window() == Window && Control->isVisible() && Control->isEnabled())
        Control->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace

DeviceSearches::DeviceSearches(QWidget* Window)
    : QObject(Window)
    , m_window(Window)
{ }

DeviceSearches::~DeviceSearches()
{
    // The dialogs use the progress window: they go first.
    delete m_nameDialog;
    delete m_libraryDialog;
    delete m_memoryDialog;
    delete m_registersDialog;
    delete m_progressWindow;
}

void DeviceSearches::showDialog(DeviceSearchKind Kind, TLibraryPackage* Package, bool Select, QWidget* Starter)
{
    DeviceSearchDialog* dialog = dialogOf(Kind);
    dialog->SetPackage(Package, Select);
    // A null package still has its mode set above, but no dialog is shown.
    if (!Package)
        return;
    // These are QPointers because the starter or its window may be destroyed while exec runs;
    // ReturnTo then receives null and does nothing.
    const QPointer<QWidget> starter = Starter ? Starter : QApplication::focusWidget();
    const QPointer<QWidget> window = starter ? starter->window() : QApplication::activeWindow();
    CentreOverActiveWindow(dialog);
    dialog->exec();
    ReturnTo(window, starter);
}

DeviceSearchDialog* DeviceSearches::dialogOf(DeviceSearchKind Kind)
{
    switch (Kind) {
    case DeviceSearchKind::Name:
        return nameDialog();
    case DeviceSearchKind::Library:
        return libraryDialog();
    case DeviceSearchKind::Memory:
        return memoryDialog();
    case DeviceSearchKind::Registers:
        return registersDialog();
    }
    Q_UNREACHABLE();
    // This return is never reached; it keeps the compiler from reporting a missing return value.
    return nullptr;
}

void DeviceSearches::ClearSelectByLibraryList()
{
    // A dialog that was never created has no list to clear.
    if (m_libraryDialog)
        m_libraryDialog->ClearLibraryList();
}

ProgressWindow* DeviceSearches::progressWindow()
{
    // The progress window is parented to m_window like the dialogs.
    if (!m_progressWindow)
        m_progressWindow = new ProgressWindow(m_window);
    return m_progressWindow;
}

SelectByNameDialog* DeviceSearches::nameDialog()
{
    if (!m_nameDialog)
        m_nameDialog = new SelectByNameDialog(m_window);
    return m_nameDialog;
}

SelectByLibraryDialog* DeviceSearches::libraryDialog()
{
    if (!m_libraryDialog)
        m_libraryDialog = new SelectByLibraryDialog(progressWindow(), m_window);
    return m_libraryDialog;
}

SelectByMemoryDialog* DeviceSearches::memoryDialog()
{
    if (!m_memoryDialog)
        m_memoryDialog = new SelectByMemoryDialog(progressWindow(), m_window);
    return m_memoryDialog;
}

SelectByRegistersDialog* DeviceSearches::registersDialog()
{
    if (!m_registersDialog)
        m_registersDialog = new SelectByRegistersDialog(progressWindow(), m_window);
    return m_registersDialog;
}
