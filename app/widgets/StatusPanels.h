#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <functional>
#include <optional>

class QLabel;
class QStatusBar;

// The four panels of the main window's status bar: the compiler, the package's file (which takes
// the room the others leave), whether it is modified, and the error count.
class StatusPanels : public QObject
{
    Q_OBJECT

public:
    explicit StatusPanels(QStatusBar* bar);

    // The current package's file, or its name while it has none; nothing without a package.
    std::function<std::optional<QString>()> packageShown;

    void update(bool hasPackage, bool compilerChosen, const QString& compilerText, bool modified, int errorCount);

private:
    // The package panel takes what the others leave and shortens its text to that.
    void fitPackagePanel();

    QStatusBar* m_bar;
    std::array<QLabel*, 4> m_panels {};
};
