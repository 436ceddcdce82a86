#pragma once

#include "app/ActionRules.h"
#include "app/devices/DeviceSearchWalk.h"
#include "fixtures/FakeCompilerInstallation.h"
#include "model/LibraryPackage.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <array>
#include <functional>
#include <stdexcept>
#include <type_traits>

// A progress sink that cancels or fails when the walk reaches a chosen device index and records
// what it was shown.
class FakeSearchProgress : public ISearchProgress
{
public:
    int cancelAt = -1;
    int failAt = -1;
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
        if (steps == failAt)
            throw std::runtime_error("device unreadable");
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

    // Writes the device's definition, listing the aliases as regular libraries.
    void define(const QString& Device, const QStringList& Aliases)
    {
        QList<QPair<QString, QString>> libraries;
        for (const QString& alias : Aliases)
            libraries.append({ QStringLiteral("REGULAR"), alias });
        install.addDefinition(Device, FakeCompilerInstallation::definitionWithLibraries(Device, libraries));
    }
};

// The window's actions, as the Devices page binds and runs them.
struct DeviceActions
{
    std::array<QAction*, ActionCount> list {};
    QObject owner;
    DeviceActions()
    {
        for (int i = 0; i < ActionCount; ++i)
            list[size_t(i)] = new QAction(QString::fromUtf8(actionDefinition(ActionId(i)).caption), &owner);
    }
    QAction* operator()(ActionId id) const { return list[size_t(id)]; }
};

// Runs f once the next modal dialog is open; it must be a Dialog.
template <typename Dialog = QWidget> void WhenModal(std::function<void(std::type_identity_t<Dialog>*)> f)
{
    QTimer::singleShot(0, [f] {
        auto* modal = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        QVERIFY(modal);
        f(modal);
    });
}
