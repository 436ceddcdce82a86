#pragma once

#include "app/devices/DeviceSearchWalk.h"
#include "fixtures/FakeCompilerInstallation.h"
#include "model/LibraryPackage.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

// A progress sink that cancels when the walk reaches a chosen device index and records what it was shown.
class FakeSearchProgress : public ISearchProgress
{
public:
    int cancelAt = -1;
    int steps = 0;
    bool started = false;
    bool finished = false;
    QList<int> positions;
    QStringList devices;
    QString caption;

    void Start(const QString& Caption) override
    {
        caption = Caption;
        started = true;
        m_cancelled = false;
    }
    void Step(const QString& Device, int Position) override
    {
        devices.append(Device);
        positions.append(Position);
        if (steps == cancelAt)
            m_cancelled = true;
        ++steps;
    }
    bool Cancelled() const override { return m_cancelled; }
    void Finish() override { finished = true; }

private:
    bool m_cancelled = false;
};

// A package whose compiler is a generated installation with the given devices in order, and one
// current library. Definitions are written by the test; the device list is given, not read.
struct SearchPackageFixture
{
    QTemporaryDir dir;
    TLibraryPackage package;
    FakeCompilerInstallation install { dir.filePath(QStringLiteral("compiler")) };
    QStringList log;

    SearchPackageFixture(int Architecture, const QStringList& Devices, const QStringList& InLibrary = {})
    {
        package.Compiler.InstallFolder = install.installFolder();
        package.Compiler.Architecture = TCompilerArchitecture(Architecture);
        package.Compiler.LibraryExt = (Architecture == ArchitecturePIC32 || Architecture == ArchitectureARM
                                          || Architecture == ArchitectureFT90x)
            ? QStringLiteral(".eqcl")
            : QStringLiteral(".qcl");
        for (const QString& device : Devices)
            package.Compiler.Devices.add(device);
        TLibrary* library = package.AddLibrary(QStringLiteral("Lib"));
        package.CurrentLibrary = 0;
        for (const QString& device : InLibrary)
            library->AddDevice(device);
        package.Modified = false;
        package.OnLog
            = [this](const QString& Text, int Level) { log.append(QString(Level * 2, QLatin1Char(' ')) + Text); };
    }

    TLibrary& library() { return *package.Libraries.front(); }
    QStringList libraryDevices() { return library().Devices.strings(); }
};

// Runs f once the next modal dialog is open.
inline void WhenModal(std::function<void(QWidget*)> f)
{
    QTimer::singleShot(0, [f] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        f(modal);
    });
}
