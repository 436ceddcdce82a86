/*
 * Keeps the list of open library packages that the main window owns and runs the commands that
 * create, open, validate, save and close them, keeping the package tree and the current package in
 * step. Each package is built by makePackage so its callbacks report to this window; adoptPackage
 * moves it into m_packages, and releasePackage takes it back out, destroying it when the caller
 * drops the result. Saving passes ValidatePackage first, also when a close asks for a save. Files
 * dropped on the window or sent by another program instance wait in a queue that a timer empties
 * once the window is neither busy nor behind a modal dialog.
 */
#include "app/MainWindow.h"
#include "app/MessageBox.h"
#include "app/tree/PackageTree.h"
#include "app/tree/PackageTreeModel.h"
#include "app/tree/PackageTreeView.h"
#include "model/FileHelpers.h"
#include "model/LibraryPackage.h"
#include "model/PackageFileFormat.h"
#include "model/PackageFileWriter.h"
#include "platform/InstanceChannel.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

namespace {

// True only for a non-empty ASCII identifier: a letter or underscore first, then letters, digits
// or underscores. "Lib_2" passes; "2Lib", "My Lib" and names with non-ASCII letters fail.
// SavePackage proposes the package name as a file name only when it passes.
bool isIdentifier(const QString& text)
{
    if (text.isEmpty())
        return false;
    auto letter = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || c == QLatin1Char('_');
    };
    if (!letter(text.front()))
        return false;
    for (QChar c : text) {
        if (!letter(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return false;
    }
    return true;
}

// Description and pattern are joined by '|'; the open dialog gets this filter again before each
// use.
const QString kPackageFilter = QStringLiteral("Package files (*.qpkg)|*.qpkg");

} // namespace

// Each package this window holds is created here, so its log lines, compiler lookups and
// compiler-change notices all reach this window; the last two lambdas capture this window.
std::unique_ptr<TLibraryPackage> MainWindow::makePackage()
{
    auto package = std::make_unique<TLibraryPackage>();
    package->OnLog = [](const QString& text, int level) { ::AddLogLine(text, level); };
    package->OnFindCompiler
        = [this](TLibraryPackage*, const QString& name, TCompilerInfo*& info) { return FindCompilerInfo(name, info); };
    package->OnCompilerChanged = [this](TLibraryPackage* sender, bool language, bool architecture) {
        PackageCompilerChanged(sender, language, architecture);
    };
    return package;
}

// The returned pointer addresses the heap object rather than the list slot, so it stays valid as
// m_packages grows, until releasePackage takes the package out.
TLibraryPackage* MainWindow::adoptPackage(std::unique_ptr<TLibraryPackage> Package)
{
    m_packages.push_back(std::move(Package));
    return m_packages.back().get();
}

// Finds the package by identity and hands its ownership back; an unknown pointer gives nullptr.
// Callers that ignore the result destroy the package at once.
std::unique_ptr<TLibraryPackage> MainWindow::releasePackage(TLibraryPackage* Package)
{
    for (auto it = m_packages.begin(); it != m_packages.end(); ++it) {
        if (it->get() == Package) {
            std::unique_ptr<TLibraryPackage> taken = std::move(*it);
            m_packages.erase(it);
            return taken;
        }
    }
    return nullptr;
}

// After each bump the scan restarts from the first package, because the new candidate may clash
// with one already passed. With "New Package" and "new package1" open: the first pass bumps to
// "New Package1", the next finds "new package1" (case is ignored) and bumps to "New Package2", and
// the third finds no clash.
QString MainWindow::UniqueNewPackageName() const
{
    const QList<TLibraryPackage*> open = openPackages();
    QString candidate = QStringLiteral("New Package");
    int k = 0;
    bool clash = true;
    while (clash) {
        clash = false;
        for (const TLibraryPackage* p : open) {
            if (p->Name.compare(candidate, Qt::CaseInsensitive) == 0) {
                candidate = QStringLiteral("New Package") + QString::number(++k);
                clash = true;
                break;
            }
        }
    }
    return candidate;
}

// Builds an unsaved package with a unique name under a new tree root, selects and expands that
// root and marks the package modified; making it current is left to the caller.
TLibraryPackage* MainWindow::CreateNewPackage()
{
    PackageTree = m_treeModel;
    const QString name = UniqueNewPackageName();
    TreeNode* root = CreatePackageNode();
    TLibraryPackage* package = adoptPackage(makePackage());
    package->SetName(name);
    root->data->Package = package;
    root->data->Caption = package->Name;
    m_packageNameEdit->setText(package->Name);
    package->PackageNode = root;
    package->LibrariesNode = root->child(0);
    package->HelpNode = root->child(1);
    package->ExamplesNode = root->child(2);
    // The root from CreatePackageNode is taken to have these three children in this order:
    // libraries, help, examples. Each of them records the package too.
    for (int i = 0; i < 3; ++i)
        root->child(i)->data->Package = package;
    package->SetModified(true);
    ShowPage(pgGeneralInfo);
    m_packageTree->selectOnly(root);
    m_packageTree->expandNode(root);
    m_packageTree->setFocus();
    return package;
}

void MainWindow::actNewPackageExecute()
{
    if (m_busy.isBusy())
        return;
    SetCurrentPackage(CreateNewPackage());
}

// A package matches when its stored name equals the given name, or when both resolve to the same
// absolute path, ignoring case either way. So "pkg.qpkg", opened from /work, matches
// "/work/pkg.qpkg". Unsaved packages have no file name and never match.
TLibraryPackage* MainWindow::FindOpenPackage(const QString& FileName) const
{
    const QString absolute = QFileInfo(FileName).absoluteFilePath();
    for (TLibraryPackage* p : openPackages()) {
        if (p->FileName.isEmpty())
            continue;
        if (p->FileName.compare(FileName, Qt::CaseInsensitive) == 0
            || QFileInfo(p->FileName).absoluteFilePath().compare(absolute, Qt::CaseInsensitive) == 0)
            return p;
    }
    return nullptr;
}

// Returns 0 when the file is opened or was already open (then it only becomes current), 1 when it
// is no regular file, 2 when loading fails and 3 when the tree refuses it. A package that fails to
// load was never adopted and is destroyed on return.
int MainWindow::OpenPackageFile(const QString& FileName)
{
    if (TLibraryPackage* open = FindOpenPackage(FileName)) {
        SetCurrentPackage(open);
        return 0;
    }
    if (!QFileInfo(FileName).isFile())
        return 1;
    std::unique_ptr<TLibraryPackage> loaded = makePackage();
    if (loaded->LoadFromFile(FileName) != 0) {
        // The load's log lines say why; without the log page in front the user would see nothing.
        ShowPage(pgLog);
        return 2;
    }
    TLibraryPackage* package = adoptPackage(std::move(loaded));
    // A package the tree cannot show is released at once, and the released package is destroyed
    // with it.
    if (ShowPackageInTree(package) != 0) {
        releasePackage(package);
        return 3;
    }
    AddRecentPackage(FileName);
    // The open dialog starts next time in this file's folder, with this file named.
    m_openDialog.setFilter(kPackageFilter);
    m_openDialog.setFileName(FileName);
    m_openDialog.setInitialDir(QFileInfo(FileName).absolutePath());
    updateActions();
    return 0;
}

void MainWindow::actOpenPackageExecute()
{
    if (m_busy.isBusy())
        return;
    // A remembered name without the package extension is dropped, so the dialog does not propose
    // it.
    if (!PackageFileFormat::hasPackageExtension(m_openDialog.fileName()))
        m_openDialog.setFileName(QString());
    m_openDialog.setFilter(kPackageFilter);
    if (!m_openDialog.execute(this))
        return;
    // Each chosen file is opened in turn; OpenPackageFile's return codes are not checked.
    const QStringList files = m_openDialog.files();
    for (const QString& file : files)
        OpenPackageFile(file);
}

// Returns 0 for a valid package, otherwise the code of the first failed check after showing its
// message: 7 empty name, 6 forbidden character, 1 no libraries, 3 a library without a name, 4 a
// library without main file or files, 5 a library without devices. A null package also gives 1,
// without a message.
int MainWindow::ValidatePackage(TLibraryPackage* Package)
{
    if (!Package)
        return 1;
    AddLogLine(QStringLiteral("Validating a ") + Package->Name + QStringLiteral(" package..."), 0);
    auto fail = [this](int code, const QString& text) {
        MessageBox::error(text, this);
        return code;
    };
    if (Package->Name.isEmpty())
        return fail(7, QStringLiteral("Package name empty."));
    for (QChar c : Package->Name) {
        if (InvalidFileNameChars.contains(c))
            return fail(6,
                QStringLiteral("Invalid package name.\r\nPackage name must not contain these characters: "
                               "'\\', '/', ':', '*', '?', '\"', '<', '>', '|'."));
    }
    if (Package->Libraries.empty())
        return fail(1,
            QStringLiteral("Can not save empty package.\r\n"
                           "Package must contain at least one library before you can save it."));
    for (const auto& library : Package->Libraries) {
        if (library->Name.isEmpty())
            return fail(3,
                QStringLiteral("Can not save library without alias library set.\r\n"
                               "Library must be assigned with an alias name before you can save it."));
        if (library->MainFile.isEmpty() || library->Files.isEmpty())
            return fail(4,
                QStringLiteral("Can not save empty library.\r\n"
                               "Library must contain at least one library file before you can save it."));
        if (library->Devices.isEmpty())
            return fail(
                5, QStringLiteral("Can not save empty library.\r\nLibrary must have at least one device selected."));
    }
    return 0;
}

// Returns 0 when written, 1 when the package is invalid, the dialog is cancelled or the write
// fails. The dialog appears for a package never saved or for Save As; otherwise the stored file
// name is reused.
int MainWindow::SavePackage(TLibraryPackage* Package, bool SaveAs)
{
    if (!Package || ValidatePackage(Package) != 0)
        return 1;
    QString fileName;
    if (Package->FileName.isEmpty() || SaveAs) {
        if (isIdentifier(Package->Name))
            m_saveDialog.setFileName(Package->Name);
        if (m_saveDialog.execute(this)) {
            fileName = m_saveDialog.fileName();
            m_saveDialog.setInitialDir(QFileInfo(fileName).absolutePath());
        }
    } else {
        fileName = Package->FileName;
    }
    // A cancelled dialog leaves the name empty.
    if (fileName.isEmpty())
        return 1;
    // The package file format only knows its own extension: a name typed without it gets it.
    if (!PackageFileFormat::hasPackageExtension(fileName))
        fileName += QLatin1String(PackageFileFormat::Extension);
    ShowPage(pgLog);
    clearLog();
    PackageFileWriter writer(*Package);
    const int result = writer.save(fileName);
    updateActions();
    // The package is marked modified again, so it still counts as unsaved and a later close asks
    // about it.
    if (result != 0) {
        Package->SetModified(true);
        QString text = QStringLiteral("Can not save package '") + fileName + QStringLiteral("'.");
        if (!writer.errorString().isEmpty())
            text += QStringLiteral("\r\n") + writer.errorString();
        MessageBox::error(text, this);
        return 1;
    }
    AddRecentPackage(Package->FileName);
    return 0;
}

void MainWindow::actSavePackageExecute()
{
    if (!m_busy.isBusy())
        SavePackage(CurrentPackage, false);
}

void MainWindow::actSaveAsExecute()
{
    if (!m_busy.isBusy() && CurrentPackage)
        SavePackage(CurrentPackage, true);
}

// Returns 0 when the package closed, 1 for a null package, Cancel or a failed save. Answering No
// closes without saving. The busy mode holds for the whole block, so other commands that check
// m_busy do nothing meanwhile.
int MainWindow::ClosePackage(TLibraryPackage* Package, bool Prompt, bool SelectNeighbour)
{
    if (!Package)
        return 1;
    int result = 0;
    bool saveFailed = false;
    {
        BusyScope busy(m_busy, bmClosingPackage);
        bool close = true;
        if (Prompt && Package->Modified) {
            const MessageBox::Answer answer = MessageBox::confirmation(
                QStringLiteral("Do you want to save changes to '") + Package->Name + QStringLiteral("' ?"),
                MessageBox::Buttons::YesNoCancel, this);
            if (answer == MessageBox::Answer::Cancel) {
                result = 1;
                close = false;
            } else if (answer == MessageBox::Answer::Yes) {
                result = SavePackage(Package, false);
                close = result == 0;
                saveFailed = !close;
            }
        }
        if (close) {
            ShowPage(pgLog);
            clearLog();
            // PackageNode is kept untyped; it holds the package's tree root.
            auto* root = static_cast<TreeNode*>(Package->PackageNode);
            TreeNode* neighbour = nullptr;
            if (root) {
                neighbour = root->previousSibling();
                if (!neighbour)
                    neighbour = root->nextSibling();
                // The selection handler must not make the package current while its nodes go.
                m_suppressStateChange = true;
                m_treeModel->deleteNode(root);
                m_packageTree->selectionModel()->clearSelection();
                m_suppressStateChange = false;
            }
            if (SelectNeighbour && neighbour) {
                m_packageTree->selectOnly(neighbour);
                SetCurrentPackage(neighbour->data->Package);
            } else {
                SetCurrentPackage(nullptr);
            }
            // SetCurrentPackage may leave this package current; it is cleared here so nothing
            // refers to it once releasePackage destroys it.
            if (CurrentPackage == Package)
                SetCurrentPackage(nullptr);
            // The ignored result destroys the package here.
            releasePackage(Package);
        }
        m_packageTree->viewport()->update();
    }
    FillStartPageRecent();
    // A save that failed keeps its log lines: they say why the package stays open.
    if (!saveFailed)
        clearLog();
    updateActions();
    return result;
}

// With a non-package node selected first, the current package closes. Otherwise each selected
// package closes in turn; only the last may select a neighbour. A package whose close was refused
// (the last one, if several) is selected again and made current.
void MainWindow::actClosePackageExecute()
{
    if (m_busy.isBusy())
        return;
    const QList<TreeNode*> selected = m_packageTree->selectedNodes();
    if (selected.isEmpty())
        return;
    if (selected.first()->data->Kind != nkPackage) {
        ClosePackage(CurrentPackage, true, true);
        return;
    }
    TreeNode* refused = nullptr;
    for (qsizetype i = 0; i < selected.size(); ++i) {
        TreeNode* node = selected.at(i);
        if (ClosePackage(node->data->Package, true, i == selected.size() - 1) != 0)
            refused = node;
    }
    if (refused) {
        m_packageTree->selectOnly(refused);
        SetCurrentPackage(refused->data->Package);
    }
}

// The wizard's package is copied, so the wizard keeps its own object. The copy's callbacks are set
// afresh from a second, discarded package, so they report to this window whatever Assign did to
// them. Returns 1 for a null package, ShowPackageInTree's code when the tree refuses the copy,
// else 0.
int MainWindow::AcceptWizardPackage(TLibraryPackage* WizardPackage)
{
    PackageTree = m_treeModel;
    if (!WizardPackage)
        return 1;
    std::unique_ptr<TLibraryPackage> copy = makePackage();
    copy->Assign(WizardPackage);
    // Only the new package owns the working folder from now on.
    WizardPackage->ReleaseWorkFolder();
    std::unique_ptr<TLibraryPackage> callbacks = makePackage();
    copy->OnLog = callbacks->OnLog;
    copy->OnFindCompiler = callbacks->OnFindCompiler;
    copy->OnCompilerChanged = callbacks->OnCompilerChanged;
    TLibraryPackage* package = adoptPackage(std::move(copy));
    const int result = ShowPackageInTree(package);
    if (result != 0) {
        releasePackage(package);
        PackageTree = m_treeModel;
        return result;
    }
    package->SetModified(true);
    PackageTree = m_treeModel;
    updateActions();
    return 0;
}

// Keeps, in their order, only names with the package extension that are existing regular files.
QStringList MainWindow::DroppedPackageFiles(const QStringList& Files)
{
    QStringList result;
    for (const QString& file : Files) {
        if (PackageFileFormat::hasPackageExtension(file) && QFileInfo(file).isFile())
            result.append(file);
    }
    return result;
}

// Dropped files are filtered to package files. Parameters from another instance contribute only
// their first entry, if it is an existing file, whatever its extension. m_pendingScheduled keeps
// at most one timer waiting; later calls only add to the queue.
void MainWindow::OpenFilesWhenIdle(const QStringList& Files, bool PackagesOnly)
{
    if (PackagesOnly) {
        m_pendingOpens.append(DroppedPackageFiles(Files));
    } else if (!Files.isEmpty() && QFileInfo(Files.first()).isFile()) {
        m_pendingOpens.append(Files.first());
    }
    if (!m_pendingOpens.isEmpty() && !m_pendingScheduled) {
        m_pendingScheduled = true;
        QTimer::singleShot(0, this, &MainWindow::runPendingOpens);
    }
}

// Runs on a timer and tries again every 100 ms until the window is free.
void MainWindow::runPendingOpens()
{
    // A long operation or an open dialog owns the window now; the files wait for it.
    if (m_busy.isBusy() || QApplication::activeModalWidget()) {
        QTimer::singleShot(100, this, &MainWindow::runPendingOpens);
        return;
    }
    m_pendingScheduled = false;
    // The queue is emptied before any file opens, so files that arrive while opening wait for a
    // later round.
    const QStringList files = std::exchange(m_pendingOpens, {});
    for (const QString& file : files)
        OpenPackageFile(file);
}

void MainWindow::AttachInstanceServer(InstanceServer* Server)
{
    if (!Server)
        return;
    // Every parameter list is accepted.
    Server->setAcceptFunction([](const QStringList&) { return true; });
    connect(Server, &InstanceServer::parametersReceived, this,
        [this](const QStringList& parameters) { OpenFilesWhenIdle(parameters, false); });
    connect(Server, &InstanceServer::comeToFrontRequested, this, &MainWindow::BringToFront);
}

void MainWindow::BringToFront()
{
    // Only the minimized mark goes: a window minimized from maximized comes back maximized.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// Any drag carrying URLs is accepted; files that are not packages are dropped silently later, in
// DroppedPackageFiles.
void MainWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        QMainWindow::dragEnterEvent(event);
}

void MainWindow::dropEvent(QDropEvent* event)
{
    if (!event->mimeData()->hasUrls()) {
        QMainWindow::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    OpenDroppedUrls(event->mimeData()->urls());
}

// Only local files are kept; other URLs are ignored.
void MainWindow::OpenDroppedUrls(const QList<QUrl>& Urls)
{
    QStringList files;
    for (const QUrl& url : Urls) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    OpenFilesWhenIdle(files, true);
}
