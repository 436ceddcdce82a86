#pragma once

#include <QtGlobal>
#include <functional>

// The main window's busy mode: 0 idle, otherwise the long operation under way.
enum BusyModes : quint8 {
    bmIdle = 0,
    bmClosingProgram = 1,
    bmBackup = 2,
    bmClosingPackage = 3,
    bmRestore = 4,
    bmUninstall = 5,
    bmInstall = 6,
    bmExtract = 7,
    bmRemovingNodes = 8,
};

class BusyState
{
public:
    quint8 mode() const { return m_mode; }
    bool isBusy() const { return m_mode != bmIdle; }

    // The mode changes only from idle or to idle; a second long operation asked for while one is
    // under way leaves the first one's mode. Every call notifies onChanged.
    void SetBusy(quint8 mode);

    // Called with true when the window becomes busy and false when it becomes idle again.
    std::function<void(bool busy)> onCursor;
    // Called after every SetBusy, so that the commands follow the mode at once.
    std::function<void()> onChanged;

private:
    quint8 m_mode = bmIdle;
};

// Holds a busy mode for one operation. An operation that runs inside another one (closing a
// package while the program closes, or while nodes are removed) leaves the outer mode in force:
// only the scope that moved the window away from idle makes it idle again.
class BusyScope
{
public:
    BusyScope(BusyState& state, quint8 mode);
    ~BusyScope();
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    BusyState& m_state;
    bool m_owner;
};
