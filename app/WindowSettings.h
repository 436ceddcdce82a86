#pragma once

class FileDialog;
class QAction;
class QMainWindow;
class QWidget;
class SettingsFile;

// The parts of the main window whose state the settings file keeps between runs.
struct WindowSettingsParts
{
    QMainWindow* window;
    QAction* viewLog;
    QAction* viewStartPage;
    // Each the first widget of a splitter, whose size along the splitter is kept.
    QWidget* treePanel;
    QWidget* devicesPanel;
    FileDialog* openDialog;
    FileDialog* saveDialog;
};

// The window's place, size and state, the view options, the panels' sizes and the dialogs' folders.
// Values from the file are bounded; a place on no screen is ignored.
void RestoreWindowSettings(const SettingsFile& s, const WindowSettingsParts& p);
void SaveWindowSettings(SettingsFile& s, const WindowSettingsParts& p);
