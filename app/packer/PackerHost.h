#pragma once

#include <QString>
#include <QStringList>

class BusyState;
class FileDialog;
class QWidget;

// What the packer commands need of the window they run in: its log, its busy mode, the target
// compiler, the open dialog, the program's folder and the refresh of the commands.
class PackerHost
{
public:
    virtual ~PackerHost() = default;

    // The parent of the packer's dialogs and message boxes.
    virtual QWidget* packerParent() = 0;

    // A piece of the packer's output: a new log line, or the last line rewritten.
    virtual void appendPackerOutput(const QString& text, bool startsOnNewLine) = 0;
    virtual void clearLog() = 0;
    // Brings the log page to the front.
    virtual void showLog() = 0;

    virtual BusyState& busyState() = 0;

    // The target compilers the window offers, in its order, and the chosen one (empty for none).
    virtual QStringList compilerNames() const = 0;
    virtual QString compilerName() const = 0;

    virtual FileDialog& openDialog() = 0;
    // The program's folder, ending in "/".
    virtual QString programFolder() const = 0;

    // A packer has started or ended: the commands follow.
    virtual void refreshActions() = 0;
};
