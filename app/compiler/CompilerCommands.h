#pragma once

#include "model/StringObjectList.h"

#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class CompilerHost;
class DevicesPage;
class RebuildRunner;
class TCompilerInfo;
class QComboBox;

// The installed compilers and the commands on them: the compiler box's choice for the current
// package, rebuilding the compiled device definitions and reading them again (the devices page's
// Refresh).
class CompilerCommands : public QObject
{
    Q_OBJECT

public:
    CompilerCommands(CompilerHost& host, QComboBox* compilerBox, DevicesPage* devicesPage, QObject* parent = nullptr);
    ~CompilerCommands() override;

    // Fills List with the installed compilers, in the order of CompilerProductNames; List owns
    // nothing, the infos belong to owner.
    static void DetectInstalledCompilers(
        StringObjectList<TCompilerInfo*>* List, std::vector<std::unique_ptr<TCompilerInfo>>& owner);
    // Looks the installed compilers up and offers them in the compiler box, none chosen.
    void fillCompilerBox();
    // The compiler box's entry for ProductName (letter case ignored).
    bool FindCompilerInfo(const QString& ProductName, TCompilerInfo*& Info) const;

    // The compiler box's choice for the current package: asks before replacing a compiler, then
    // rebuilds the library file filter and writes the library builder's files.
    void ApplyCompilerSelection();
    void actRebuildQclsExecute();
    void actRebuildMissingQCLsExecute();
    // Ends a rebuild under way (Stop or Escape in the window).
    void stopRebuild();
    void actRefreshMcuList();
    // The compiled device definitions may have changed on disk (a rebuild, an install, Refresh):
    // every device list the window holds, the installed compilers' and each package's, is read
    // again, the current package's at once and the others when next asked for.
    void ReloadDeviceLists();

    const QString& libraryFileFilter() const { return m_libraryFileFilter; }
    const StringObjectList<TCompilerInfo*>& installedCompilers() const { return m_installedCompilers; }
    RebuildRunner* rebuildRunner() const { return m_rebuildRunner; }
    // Forgets the installed compilers, for the end of the window.
    void clear();

private:
    void rebuildDefinitions(bool MissingOnly);

    CompilerHost& m_host;
    QComboBox* m_compilerBox;
    DevicesPage* m_devicesPage;
    RebuildRunner* m_rebuildRunner;
    QString m_libraryFileFilter;
    StringObjectList<TCompilerInfo*> m_installedCompilers;
    std::vector<std::unique_ptr<TCompilerInfo>> m_compilerInfos;
};
