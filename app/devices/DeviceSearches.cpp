#include "app/devices/DeviceSearches.h"

#include "app/devices/ProgressWindow.h"
#include "app/devices/SelectByLibraryDialog.h"
#include "app/devices/SelectByMemoryDialog.h"
#include "app/devices/SelectByNameDialog.h"
#include "app/devices/SelectByRegistersDialog.h"

#include <QApplication>
#include <QPointer>

namespace {

// The search dialogs live from their first use to the end of the program, so what the user chose
// stays from one opening to the next.
struct SearchDialogs
{
    QPointer<ProgressWindow> progress;
    QPointer<SelectByNameDialog> byName;
    QPointer<SelectByLibraryDialog> byLibrary;
};

SearchDialogs& Dialogs()
{
    static SearchDialogs dialogs;
    if (!dialogs.progress)
        dialogs.progress = new ProgressWindow;
    if (!dialogs.byName)
        dialogs.byName = new SelectByNameDialog;
    if (!dialogs.byLibrary)
        dialogs.byLibrary = new SelectByLibraryDialog(dialogs.progress);
    return dialogs;
}

void Centre(QWidget* Dialog)
{
    QWidget* owner = QApplication::activeWindow();
    if (!owner || owner == Dialog)
        return;
    const QRect o = owner->frameGeometry();
    Dialog->move(o.left() + (o.width() - Dialog->width()) / 2, o.top() + (o.height() - Dialog->height()) / 2);
}

} // namespace

SelectByNameDialog* SearchByNameDialog()
{
    return Dialogs().byName;
}

SelectByLibraryDialog* SearchByLibraryDialog()
{
    return Dialogs().byLibrary;
}

ProgressWindow* SearchProgressWindow()
{
    return Dialogs().progress;
}

void ShowSelectByNameDialog(TLibraryPackage* Package, bool Select)
{
    SelectByNameDialog* dialog = SearchByNameDialog();
    dialog->SetPackage(Package, Select);
    if (!Package)
        return;
    Centre(dialog);
    dialog->exec();
}

void ShowSelectByLibraryDialog(TLibraryPackage* Package, bool Select)
{
    SelectByLibraryDialog* dialog = SearchByLibraryDialog();
    dialog->SetPackage(Package, Select);
    if (!Package)
        return;
    Centre(dialog);
    dialog->exec();
}

SelectByMemoryDialog* SearchByMemoryDialog()
{
    static QPointer<SelectByMemoryDialog> dialog;
    if (!dialog)
        dialog = new SelectByMemoryDialog(SearchProgressWindow());
    return dialog;
}

SelectByRegistersDialog* SearchByRegistersDialog()
{
    static QPointer<SelectByRegistersDialog> dialog;
    if (!dialog)
        dialog = new SelectByRegistersDialog(SearchProgressWindow());
    return dialog;
}

void ShowSelectByMemoryDialog(TLibraryPackage* Package, bool Select)
{
    SelectByMemoryDialog* dialog = SearchByMemoryDialog();
    dialog->SetPackage(Package, Select);
    if (!Package)
        return;
    Centre(dialog);
    dialog->exec();
}

void ShowSelectByRegistersDialog(TLibraryPackage* Package, bool Select)
{
    SelectByRegistersDialog* dialog = SearchByRegistersDialog();
    dialog->SetPackage(Package, Select);
    if (!Package)
        return;
    Centre(dialog);
    dialog->exec();
}

void ClearSelectByLibraryList()
{
    SearchByLibraryDialog()->ClearLibraryList();
}
