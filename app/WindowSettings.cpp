/*
 * Moves the main window's state between the window and the settings file, all under one section.
 * Restore reads each value with a default that means absent, and applies it only when it lies
 * within bounds. Save writes the normal, unmaximized geometry and the show state, the two view
 * actions, the sizes of the two splitter panels and the dialogs' initial folders. Panel sizes go
 * through the splitter that is the panel's parent widget, because a panel's size exists only as
 * its share of that splitter.
 */
#include "app/WindowSettings.h"

#include "app/FileDialogs.h"
#include "platform/SettingsFile.h"

#include <QAction>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSplitter>
#include <climits>

namespace {

const QString kFormSection = QStringLiteral("Package Manager");

// The window's state as "ShowCmd" keeps it: the Windows show-command codes.
enum ShowCommand : int {
    ShowNormal = 1,
    ShowMinimized = 2,
    ShowMaximized = 3,
    Minimize = 6,
    ShowMinNoActive = 7,
};

// The size of the first widget of the splitter that holds Panel, along the splitter; -1 without one.
QSplitter* splitterOf(QWidget* Panel)
{
    // A null Panel, or a parent that is not a splitter, gives null, which both size helpers treat
    // as nothing to read or set.
    return Panel ? qobject_cast<QSplitter*>(Panel->parentWidget()) : nullptr;
}

int panelSize(QWidget* Panel)
{
    QSplitter* splitter = splitterOf(Panel);
    if (!splitter)
        return -1;
    const int index = splitter->indexOf(Panel);
    // Also -1 when the panel is not found in its splitter, so callers can test for a positive
    // size.
    return index < 0 ? -1 : splitter->sizes().value(index, -1);
}

void setPanelSize(QWidget* Panel, int Size)
{
    QSplitter* splitter = splitterOf(Panel);
    // A zero or negative size is not applied, so a stored collapsed size never hides the panel.
    if (!splitter || Size <= 0)
        return;
    const int index = splitter->indexOf(Panel);
    QList<int> sizes = splitter->sizes();
    if (index < 0 || index >= sizes.size())
        return;
    int total = 0;
    for (int s : std::as_const(sizes))
        total += s;
    const int others = int(sizes.size()) - 1;
    // Before the splitter is laid out its sizes add up to 0, so the size hint along its
    // orientation serves as the total.
    if (total <= 0) {
        total
            = splitter->orientation() == Qt::Horizontal ? splitter->sizeHint().width() : splitter->sizeHint().height();
    }
    // Room is kept for the other widgets at 40 each, and the rest is split equally among them.
    // Example: two widgets with sizes {0, 0}, hint width 600 and Size 200 give a total of 600 (not
    // below 240), so the sizes become {200, 400}.
    total = qMax(total, Size + others * 40);
    for (int i = 0; i < sizes.size(); ++i)
        sizes[i] = i == index ? Size : (total - Size) / qMax(1, others);
    splitter->setSizes(sizes);
}

} // namespace

void RestoreWindowSettings(const SettingsFile& s, const WindowSettingsParts& p)
{
    const int width = s.ReadInteger(kFormSection, QStringLiteral("Width"), -1);
    const int height = s.ReadInteger(kFormSection, QStringLiteral("Height"), -1);
    // Sizes from the file are bounded: a hand-edited value must not make the window unusable.
    if (width >= 200 && height >= 150 && width <= 16384 && height <= 16384)
        p.window->resize(width, height);
    // Left and Top are the client area's place, as they were saved: move() would place the frame
    // there and the window would creep by the frame's width and title on every start.
    const int left = s.ReadInteger(kFormSection, QStringLiteral("Left"), INT_MIN);
    const int top = s.ReadInteger(kFormSection, QStringLiteral("Top"), INT_MIN);
    // INT_MIN as the default marks a missing key, because any real coordinate, negative ones too,
    // must stay usable.
    if (left != INT_MIN && top != INT_MIN) {
        // Uses the size just restored, so the test below checks the window's whole rectangle.
        const QRect wanted(QPoint(left, top), p.window->size());
        for (const QScreen* screen : QGuiApplication::screens()) {
            // Any overlap with a screen's available area is enough; a place on no screen leaves
            // the window where the system put it.
            if (screen->availableGeometry().intersects(wanted)) {
                p.window->setGeometry(wanted);
                break;
            }
        }
    }
    // Only ShowMaximized changes the state; a stored minimized code opens the window normally.
    if (s.ReadInteger(kFormSection, QStringLiteral("ShowCmd"), ShowNormal) == ShowMaximized)
        p.window->setWindowState(p.window->windowState() | Qt::WindowMaximized);

    p.viewLog->setChecked(s.ReadBool(kFormSection, QStringLiteral("ViewLog1.Checked"), p.viewLog->isChecked()));
    p.viewStartPage->setChecked(
        s.ReadBool(kFormSection, QStringLiteral("ViewStartPage1.Checked"), p.viewStartPage->isChecked()));
    const int treeWidth = s.ReadInteger(kFormSection, QStringLiteral("Panel8.Width"), -1);
    if (treeWidth > 0 && treeWidth <= 16384)
        setPanelSize(p.treePanel, treeWidth);
    const int toolHeight = s.ReadInteger(kFormSection, QStringLiteral("Panel3.Height"), -1);
    if (toolHeight > 0 && toolHeight <= 16384)
        setPanelSize(p.devicesPanel, toolHeight);
    // Only a key that is present is applied, so without one the dialog keeps the folder it already
    // has.
    if (s.hasKey(kFormSection, QStringLiteral("OpenDialog1.InitialDir")))
        p.openDialog->setInitialDir(s.ReadString(kFormSection, QStringLiteral("OpenDialog1.InitialDir"), QString()));
    if (s.hasKey(kFormSection, QStringLiteral("SaveDialog1.InitialDir")))
        p.saveDialog->setInitialDir(s.ReadString(kFormSection, QStringLiteral("SaveDialog1.InitialDir"), QString()));
}

void SaveWindowSettings(SettingsFile& s, const WindowSettingsParts& p)
{
    // The geometry of a maximized or minimized window is not the size to come back to;
    // normalGeometry is what the restored window would have.
    const QRect normal
        = p.window->isMaximized() || p.window->isMinimized() ? p.window->normalGeometry() : p.window->geometry();
    // An invalid rectangle leaves the stored place and size as they were.
    if (normal.isValid()) {
        s.WriteInteger(kFormSection, QStringLiteral("Left"), normal.left());
        s.WriteInteger(kFormSection, QStringLiteral("Top"), normal.top());
        s.WriteInteger(kFormSection, QStringLiteral("Width"), normal.width());
        s.WriteInteger(kFormSection, QStringLiteral("Height"), normal.height());
    }
    s.WriteInteger(kFormSection, QStringLiteral("ShowCmd"),
        p.window->isMinimized()       ? ShowMinimized
            : p.window->isMaximized() ? ShowMaximized
                                      : ShowNormal);
    // The window never starts minimized.
    const int showCmd = s.ReadInteger(kFormSection, QStringLiteral("ShowCmd"), ShowNormal);
    // The value just written is read back, and any of the three minimized codes is replaced by
    // ShowNormal.
    if (showCmd == ShowMinimized || showCmd == Minimize || showCmd == ShowMinNoActive)
        s.WriteInteger(kFormSection, QStringLiteral("ShowCmd"), ShowNormal);

    s.WriteBool(kFormSection, QStringLiteral("ViewLog1.Checked"), p.viewLog->isChecked());
    s.WriteBool(kFormSection, QStringLiteral("ViewStartPage1.Checked"), p.viewStartPage->isChecked());
    const int treeWidth = panelSize(p.treePanel);
    // A panel without a splitter, or one collapsed to 0, leaves its stored size untouched.
    if (treeWidth > 0)
        s.WriteInteger(kFormSection, QStringLiteral("Panel8.Width"), treeWidth);
    const int toolHeight = panelSize(p.devicesPanel);
    if (toolHeight > 0)
        s.WriteInteger(kFormSection, QStringLiteral("Panel3.Height"), toolHeight);
    // Folders are written even when empty; on restore, an empty key that is present is applied as
    // it stands.
    s.WriteString(kFormSection, QStringLiteral("OpenDialog1.InitialDir"), p.openDialog->initialDir());
    s.WriteString(kFormSection, QStringLiteral("SaveDialog1.InitialDir"), p.saveDialog->initialDir());
}
