#pragma once

#include <QObject>
#include <QPointer>

class DeviceSearchDialog;
class ProgressWindow;
class SelectByLibraryDialog;
class SelectByMemoryDialog;
class SelectByNameDialog;
class SelectByRegistersDialog;
class TLibraryPackage;
class QWidget;

// The four device searches over a package's target compiler.
enum class DeviceSearchKind { Name, Library, Memory, Registers };

// The search dialogs and their progress window, owned by the main window and handed to the Devices
// page and the wizard. Each dialog is created at its first use and kept from then on, so what the
// user chose stays from one opening to the next.
class DeviceSearches : public QObject
{
    Q_OBJECT
public:
    // Window owns this object and parents the dialogs; without one the dialogs go with this object.
    explicit DeviceSearches(QWidget* Window);
    ~DeviceSearches() override;

    // Opens the search's dialog modally: select mode (Select True) adds the matching devices to the
    // current library, deselect mode removes them. Reports nothing: callers refresh their device list
    // after every return. A null package only sets the dialog's mode. Starter is the control that
    // started the search (the focused one when null): once the search's windows are closed, its
    // window is active again and it has the focus.
    void showDialog(DeviceSearchKind Kind, TLibraryPackage* Package, bool Select, QWidget* Starter = nullptr);
    void ShowSelectByNameDialog(TLibraryPackage* Package, bool Select)
    {
        showDialog(DeviceSearchKind::Name, Package, Select);
    }
    void ShowSelectByLibraryDialog(TLibraryPackage* Package, bool Select)
    {
        showDialog(DeviceSearchKind::Library, Package, Select);
    }
    void ShowSelectByMemoryDialog(TLibraryPackage* Package, bool Select)
    {
        showDialog(DeviceSearchKind::Memory, Package, Select);
    }
    void ShowSelectByRegistersDialog(TLibraryPackage* Package, bool Select)
    {
        showDialog(DeviceSearchKind::Registers, Package, Select);
    }

    // Empties the by-library dialog's library list so that its next opening loads it anew; called when
    // the package's or the wizard's compiler changes.
    void ClearSelectByLibraryList();

    // The dialogs behind the searches; tests reach them to answer the modal dialogs.
    SelectByNameDialog* nameDialog();
    SelectByLibraryDialog* libraryDialog();
    SelectByMemoryDialog* memoryDialog();
    SelectByRegistersDialog* registersDialog();
    ProgressWindow* progressWindow();

private:
    DeviceSearchDialog* dialogOf(DeviceSearchKind Kind);

    QWidget* m_window;
    QPointer<ProgressWindow> m_progressWindow;
    QPointer<SelectByNameDialog> m_nameDialog;
    QPointer<SelectByLibraryDialog> m_libraryDialog;
    QPointer<SelectByMemoryDialog> m_memoryDialog;
    QPointer<SelectByRegistersDialog> m_registersDialog;
};
