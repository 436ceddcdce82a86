#pragma once

class TLibraryPackage;

// The four device searches over the package's target compiler. Each opens its dialog modally,
// select mode (Select True) adds the matching devices to the current library, deselect mode removes
// them. They report nothing: callers refresh their device list after every return. A null package
// does nothing.
void ShowSelectByNameDialog(TLibraryPackage* Package, bool Select);
void ShowSelectByLibraryDialog(TLibraryPackage* Package, bool Select);
void ShowSelectByMemoryDialog(TLibraryPackage* Package, bool Select);
void ShowSelectByRegistersDialog(TLibraryPackage* Package, bool Select);

// Empties the by-library dialog's library list so that its next opening loads it anew; called when
// the package's or the wizard's compiler changes.
void ClearSelectByLibraryList();

class ProgressWindow;
class SelectByLibraryDialog;
class SelectByNameDialog;

// The dialogs behind the entry points, created on first use and kept to the end of the program;
// tests reach them to answer the modal dialogs.
SelectByNameDialog* SearchByNameDialog();
SelectByLibraryDialog* SearchByLibraryDialog();
ProgressWindow* SearchProgressWindow();

class SelectByMemoryDialog;
class SelectByRegistersDialog;
SelectByMemoryDialog* SearchByMemoryDialog();
SelectByRegistersDialog* SearchByRegistersDialog();
