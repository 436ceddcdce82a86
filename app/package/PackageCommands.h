#pragma once

#include "app/FileDialogs.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

class PackageHost;
class PackageTreeModel;
class PackageTreeView;
class TLibraryPackage;
class QUrl;
struct TreeNode;

// The package commands: new, open, save, save as, close and the closing questions. Owns every open
// package and knows the one the other commands act on; the tree shows them in its order.
class PackageCommands : public QObject
{
    Q_OBJECT

public:
    PackageCommands(PackageHost& host, PackageTreeView* tree, PackageTreeModel* model, QObject* parent = nullptr);
    ~PackageCommands() override;

    TLibraryPackage* currentPackage() const { return m_current; }
    void SetCurrentPackage(TLibraryPackage* Package);
    // The open packages in tree order.
    QList<TLibraryPackage*> openPackages() const;

    QString UniqueNewPackageName() const;
    // 0 opened or already open; 1 no such file; 2 unreadable package file; 3 not shown.
    int OpenPackageFile(const QString& FileName);
    // 0 saved, 1 not saved.
    int SavePackage(TLibraryPackage* Package, bool SaveAs);
    int ValidatePackage(TLibraryPackage* Package);
    // 0 when every text the user typed fits the package file's code page; otherwise an error box
    // names the first field that does not, and 1.
    int CheckStorableTexts(TLibraryPackage* Package);
    // 0 closed; otherwise not closed.
    int ClosePackage(TLibraryPackage* Package, bool Prompt, bool SelectNeighbour);
    // Takes over the package a wizard built: the copy owns the working folder from then on.
    int AcceptWizardPackage(TLibraryPackage* WizardPackage);
    // Opens the package named on the command line when there is exactly one parameter.
    void OpenCommandLinePackage(const QStringList& Parameters);

    void actNewPackageExecute();
    void actOpenPackageExecute();
    void actSavePackageExecute();
    void actSaveAsExecute();
    void actClosePackageExecute();
    void actNewPackageWizardExecute();

    // Whether the program may end: not while busy, and every modified package is saved or let go.
    bool closeQuery();
    // Closes every package without a question.
    void closeAll();
    // Drops every package at once, for the end of the window.
    void discardAll();

    // Opens files handed over by a second start or dropped on the window: existing .qpkg files
    // only for drops, any existing file for a hand-over. While the window is busy or a dialog is
    // open the files wait until it is idle again.
    void OpenFilesWhenIdle(const QStringList& Files, bool PackagesOnly);
    // What a drop of these URLs does: the local files among them go to OpenFilesWhenIdle.
    void OpenDroppedUrls(const QList<QUrl>& Urls);
    // Files of a drop that would be opened, in drop order.
    static QStringList DroppedPackageFiles(const QStringList& Files);

    FileDialog& saveDialog() { return m_saveDialog; }

private:
    TLibraryPackage* CreateNewPackage();
    TLibraryPackage* FindOpenPackage(const QString& FileName) const;
    // Builds the nodes of a package: 0 built and current, 1 building failed, 2 its compiler is not
    // installed. On a non-zero result the caller frees the package.
    int ShowPackageInTree(TLibraryPackage* Package);
    void runPendingOpens();
    std::unique_ptr<TLibraryPackage> makePackage();
    TLibraryPackage* adoptPackage(std::unique_ptr<TLibraryPackage> Package);
    std::unique_ptr<TLibraryPackage> releasePackage(TLibraryPackage* Package);

    PackageHost& m_host;
    PackageTreeView* m_tree;
    PackageTreeModel* m_model;
    FileDialog m_saveDialog { FileDialogs::Mode::SaveFile };
    TLibraryPackage* m_current = nullptr;
    std::vector<std::unique_ptr<TLibraryPackage>> m_packages;
    QStringList m_pendingOpens;
    bool m_pendingScheduled = false;
};
