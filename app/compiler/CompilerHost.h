#pragma once

#include <QList>
#include <QString>

class BusyState;
class QWidget;
class TLibraryPackage;

// What the compiler commands need of the window they run in: the current package and every
// package with a device list, the log and the refresh of the commands.
class CompilerHost
{
public:
    virtual ~CompilerHost() = default;

    // The parent of the commands' message boxes.
    virtual QWidget* dialogParent() = 0;
    virtual BusyState& busyState() = 0;

    virtual TLibraryPackage* currentPackage() const = 0;
    // Every package whose device list a re-read of the definitions renews: the open ones and the
    // wizard's.
    virtual QList<TLibraryPackage*> packagesWithDeviceLists() const = 0;

    // The log page comes forward, emptied, even when the user had hidden it.
    virtual void showEmptyLog() = 0;
    // A piece of a compiler's output: a new log line, or the last line rewritten.
    virtual void appendOutput(const QString& text, bool startsOnNewLine) = 0;

    virtual void refreshActions() = 0;
};
