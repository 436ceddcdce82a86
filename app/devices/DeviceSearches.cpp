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
    if (!owner || owner == Dialog)
        return;
    const QRect o = owner->frameGeometry();
    Dialog->move(o.left() + (o.width() - Dialog->width()) / 2, o.top() + (o.height() - Dialog->height()) / 2);
}

template <typename Dialog> void OpenModally(Dialog* dialog, TLibraryPackage* Package, bool Select)
{
    dialog->SetPackage(Package, Select);
    if (!Package)
        return;
    CentreOverActiveWindow(dialog);
    dialog->exec();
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

void DeviceSearches::Show(DeviceSearchKind Kind, TLibraryPackage* Package, bool Select)
{
    switch (Kind) {
    case DeviceSearchKind::Name:
        return OpenModally(nameDialog(), Package, Select);
    case DeviceSearchKind::Library:
        return OpenModally(libraryDialog(), Package, Select);
    case DeviceSearchKind::Memory:
        return OpenModally(memoryDialog(), Package, Select);
    case DeviceSearchKind::Registers:
        return OpenModally(registersDialog(), Package, Select);
    }
}

void DeviceSearches::ClearSelectByLibraryList()
{
    if (m_libraryDialog)
        m_libraryDialog->ClearLibraryList();
}

ProgressWindow* DeviceSearches::progressWindow()
{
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
