/*
 * Runs the window's package commands: new, open, save, save as, close, the wizard, and opening
 * files from the command line or a drop. m_packages owns every package, while the tree model's
 * top-level nodes give the order and the set openPackages returns. Opening loads into a package
 * not yet owned, adopts it, and builds its nodes in ShowPackageInTree, releasing it again if that
 * fails. Saving validates the package and checks its texts before any dialog. Closing asks, saves,
 * removes the nodes, moves to a neighbour and only then frees the package. The action handlers do
 * nothing while the host's busy state is set.
 */
#include "app/package/PackageCommands.h"

#include "app/BusyState.h"
#include "app/MessageBox.h"
#include "app/package/PackageHost.h"
#include "app/pages/PageIndex.h"
#include "app/tree/PackageTree.h"
#include "app/tree/PackageTreeModel.h"
#include "app/tree/PackageTreeView.h"
#include "app/wizard/PackageWizard.h"
#include "model/CompilerInfo.h"
#include "model/FileHelpers.h"
#include "model/LibraryPackage.h"
#include "model/PackageFileFormat.h"
#include "model/PackageFileReader.h"
#include "model/PackageFileWriter.h"
#include "model/PackagePath.h"
#include "model/Windows1252.h"

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace {

// Requires an ASCII letter or underscore first, then letters, digits or underscores; an empty text
// fails. Example: "my_lib2" passes, while "2lib" and "My Lib" fail.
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

// The host's open dialog gets this filter each time it is used here, since the host holds that
// dialog.
const QString kPackageFilter = QStringLiteral("Package files (*.qpkg)|*.qpkg");

// Offers Yes, No and Cancel; callers save on Yes and keep the package open on Cancel.
MessageBox::Answer askToSaveChanges(const TLibraryPackage* Package, QWidget* parent)
{
    return MessageBox::confirmation(
        QStringLiteral("Do you want to save changes to '") + Package->Name + QStringLiteral("' ?"),
        MessageBox::Buttons::YesNoCancel, parent);
}

} // namespace

// The save dialog belongs to this object, so its folder and file name carry over from one save to
// the next.
PackageCommands::PackageCommands(PackageHost& host, PackageTreeView* tree, PackageTreeModel* model, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_tree(tree)
    , m_model(model)
{
    setObjectName(QStringLiteral("packageCommands"));
    m_saveDialog.setFilter(QStringLiteral("Ovrin Package Files (*.qpkg)|*.qpkg|All Files (*.*)|*.*"));
    m_saveDialog.setDefaultSuffix(QStringLiteral("qpkg"));
}

PackageCommands::~PackageCommands() = default;

// The callbacks capture this, so a package made here reports its log, compiler lookups and
// compiler changes to this object's host.
std::unique_ptr<TLibraryPackage> PackageCommands::makePackage()
{
    auto package = std::make_unique<TLibraryPackage>();
    package->OnLog = [this](const QString& text, int level) { m_host.logLine(text, level); };
    package->OnFindCompiler = [this](TLibraryPackage*, const QString& name, TCompilerInfo*& info) {
        return m_host.findCompilerInfo(name, info);
    };
    package->OnCompilerChanged = [this](TLibraryPackage* sender, bool language, bool architecture) {
        m_host.packageCompilerChanged(sender, language, architecture);
    };
    return package;
}

// Takes ownership; the pointer it returns stays valid until releasePackage or discardAll.
TLibraryPackage* PackageCommands::adoptPackage(std::unique_ptr<TLibraryPackage> Package)
{
    m_packages.push_back(std::move(Package));
    return m_packages.back().get();
}

// Searches linearly and returns null for a package not owned here. Callers that drop the result
// destroy the package right there.
std::unique_ptr<TLibraryPackage> PackageCommands::releasePackage(TLibraryPackage* Package)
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

void PackageCommands::discardAll()
{
    // m_current is cleared first so it never points at a freed package; tree nodes are not touched
    // here.
    m_current = nullptr;
    m_packages.clear();
}

QList<TLibraryPackage*> PackageCommands::openPackages() const
{
    QList<TLibraryPackage*> result;
    // The result is in tree order, not in the order of m_packages, and skips top-level nodes that
    // have no package.
    for (const auto& root : m_model->root()->children) {
        if (root->data->Package)
            result.append(root->data->Package);
    }
    return result;
}

void PackageCommands::SetCurrentPackage(TLibraryPackage* Package)
{
    m_current = Package;
    m_host.currentPackageChanged(Package);
}

// Example: with "New Package" and "new package1" open, the first name clashes, "New Package1"
// clashes regardless of case, and "New Package2" is returned. Each new candidate is checked
// against all open packages again from the start.
QString PackageCommands::UniqueNewPackageName() const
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

TLibraryPackage* PackageCommands::CreateNewPackage()
{
    const QString name = UniqueNewPackageName();
    TreeNode* root = CreatePackageNode(m_model);
    TLibraryPackage* package = adoptPackage(makePackage());
    package->SetName(name);
    root->data->Package = package;
    root->data->Caption = package->Name;
    m_host.showPackageName(package->Name);
    package->PackageNode = root;
    package->LibrariesNode = root->child(0);
    package->HelpNode = root->child(1);
    package->ExamplesNode = root->child(2);
    for (int i = 0; i < 3; ++i)
        root->child(i)->data->Package = package;
    package->SetModified(true);
    m_host.showPage(pgGeneralInfo);
    m_tree->selectOnly(root);
    m_tree->expandNode(root);
    m_tree->setFocus();
    return package;
}

void PackageCommands::actNewPackageExecute()
{
    if (m_host.busyState().isBusy())
        return;
    SetCurrentPackage(CreateNewPackage());
}

TLibraryPackage* PackageCommands::FindOpenPackage(const QString& FileName) const
{
    // A package matches by its file name as stored or by its absolute path, regardless of case.
    // Unsaved packages have no file name and never match.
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

// Returns 0 when the file is already open (it only becomes current and is not loaded again) or is
// opened now. It returns 1 when the file is not there, 2 when reading fails and 3 when its tree
// cannot be built.
int PackageCommands::OpenPackageFile(const QString& FileName)
{
    if (TLibraryPackage* open = FindOpenPackage(FileName)) {
        SetCurrentPackage(open);
        return 0;
    }
    // Only the command line can name a file that is not there; it stays quiet, as before.
    if (!QFileInfo(FileName).isFile())
        return 1;
    // The package is not owned yet, so a failed load frees it when loaded goes out of scope.
    std::unique_ptr<TLibraryPackage> loaded = makePackage();
    PackageFileReader reader(*loaded);
    if (reader.load(FileName) != 0) {
        // The log page may be hidden: the box tells the user in every case, with the reader's cause.
        m_host.showPage(pgLog);
        MessageBox::error(
            QStringLiteral("Can not open package '") + FileName + QStringLiteral("'.\r\n") + reader.errorString(),
            m_host.dialogParent());
        return 2;
    }
    // The package is adopted before its nodes are built because the nodes and m_current refer to
    // it. releasePackage on failure destroys it.
    TLibraryPackage* package = adoptPackage(std::move(loaded));
    if (ShowPackageInTree(package) != 0) {
        releasePackage(package);
        return 3;
    }
    m_host.addRecentPackage(FileName);
    // The open dialog remembers this file and its folder for the next Open.
    FileDialog& dialog = m_host.openDialog();
    dialog.setFilter(kPackageFilter);
    dialog.setFileName(FileName);
    dialog.setInitialDir(QFileInfo(FileName).absolutePath());
    m_host.refreshActions();
    return 0;
}

void PackageCommands::actOpenPackageExecute()
{
    if (m_host.busyState().isBusy())
        return;
    FileDialog& dialog = m_host.openDialog();
    // A file name that is not a package's is cleared, so the dialog does not suggest it.
    if (!PackageFileFormat::hasPackageExtension(dialog.fileName()))
        dialog.setFileName(QString());
    dialog.setFilter(kPackageFilter);
    if (!dialog.execute(m_host.dialogParent()))
        return;
    const QStringList files = dialog.files();
    // Each chosen file is opened in turn; a failure is reported for that file and does not stop
    // the rest.
    for (const QString& file : files)
        OpenPackageFile(file);
}

// Returns 1 for a null package or when building the tree throws, and 2 when its compiler is not
// installed. The compiler is checked before any node is made.
int PackageCommands::ShowPackageInTree(TLibraryPackage* Package)
{
    if (!Package)
        return 1;
    const QString name = Package->GetCompilerName();
    TCompilerInfo* installed = nullptr;
    if (name.isEmpty() || !m_host.findCompilerInfo(name, installed)) {
        MessageBox::error(QStringLiteral("Compiler '") + name
                + QStringLiteral("' is not installed on this computer.\r\nCan not load package."),
            m_host.dialogParent());
        return 2;
    }
    // m_current points at the package while its nodes are built and goes back to previous on
    // failure.
    TLibraryPackage* previous = m_current;
    TreeNode* root = nullptr;
    try {
        m_current = Package;
        root = CreatePackageNode(m_model);
        if (!root)
            throw std::runtime_error("no tree");
        Package->PackageNode = root;
        Package->LibrariesNode = root->child(0);
        Package->HelpNode = root->child(1);
        Package->ExamplesNode = root->child(2);
        for (TreeNode* n : { root, root->child(0), root->child(1), root->child(2) })
            n->data->Package = Package;
        root->data->Caption = Package->Name;
        const bool rules = Package->Version > 1;
        for (auto& library : Package->Libraries) {
            TreeNode* node = CreateLibraryNode(static_cast<TreeNode*>(Package->LibrariesNode));
            node->data->Caption = library->Name;
            library->LibraryNode = node;
            library->DependencyNode = node->child(0);
            library->MainFileNode = node->child(1);
            library->OtherFilesNode = node->child(2);
            const QStringList dependencies = library->Dependencies;
            for (const QString& dependency : dependencies)
                AddDependencyNode(node->child(0), dependency, library.get());
            const QStringList files = library->Files;
            for (const QString& file : files) {
                // A file counts as the main file when its base name equals MainFile regardless of
                // case and its extension is neither .h nor .inc. A header sharing the main file's
                // name therefore goes under the other files.
                const QString ext = PackagePathExtension(file).toLower();
                const bool main = ext != QLatin1String(".h") && ext != QLatin1String(".inc")
                    && PackagePathBaseName(file).compare(library->MainFile, Qt::CaseInsensitive) == 0;
                AddLibraryFileNode(main ? node->child(1) : node->child(2), file, rules, library.get());
            }
        }
        const QStringList help = Package->HelpFiles;
        for (const QString& file : help)
            AddHelpFileNode(static_cast<TreeNode*>(Package->HelpNode), file);
        AddStoredExampleFileNodes(static_cast<TreeNode*>(Package->ExamplesNode), Package->ExampleFiles);
    } catch (...) {
        // The caller frees the package: neither nodes nor the current package may refer to it.
        if (root)
            m_model->deleteNode(root);
        Package->PackageNode = Package->LibrariesNode = Package->HelpNode = Package->ExamplesNode = nullptr;
        m_current = previous;
        // The model is told of the restored current package too.
        m_model->setCurrentPackage(previous);
        return 1;
    }
    SetCurrentPackage(Package);
    // A freshly loaded package starts unmodified; AcceptWizardPackage sets it back to modified
    // afterwards.
    Package->SetModified(false);
    // Only the new package is left expanded, together with its libraries.
    m_tree->collapseAll();
    m_tree->expandNode(root);
    m_tree->expandNode(static_cast<TreeNode*>(Package->LibrariesNode));
    m_tree->selectOnly(root);
    m_tree->setFocus();
    m_host.showPage(pgGeneralInfo);
    return 0;
}

// The first failed rule shows its message and returns its code: 7 for an empty name, 6 for a
// forbidden character, 1 for no libraries, 3 for an unnamed library, 4 for a library without a
// main file or files, 5 for one without devices. Libraries are checked in order.
int PackageCommands::ValidatePackage(TLibraryPackage* Package)
{
    if (!Package)
        return 1;
    m_host.logLine(QStringLiteral("Validating a ") + Package->Name + QStringLiteral(" package..."), 0);
    auto fail = [this](int code, const QString& text) {
        MessageBox::error(text, m_host.dialogParent());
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

int PackageCommands::CheckStorableTexts(TLibraryPackage* Package)
{
    // The package file holds Windows-1252 text: a typed character it cannot hold would come back
    // as "?", so such a save writes nothing at all.
    QList<std::pair<QString, QString>> fields {
        { QStringLiteral("Package name"), Package->Name },
        { QStringLiteral("Author"), Package->Author },
        { QStringLiteral("Contact email address"), Package->Email },
        { QStringLiteral("Web page"), Package->WebPage },
        { QStringLiteral("Package description"), Package->Description },
    };
    for (const auto& library : Package->Libraries)
        fields.append({ QStringLiteral("Library name '") + library->Name + QLatin1Char('\''), library->Name });
    // Each field carries its own label into the message, and only the first field that cannot be
    // stored is reported.
    for (const auto& [field, text] : fields) {
        const QString message = Windows1252::unstorableMessage(field, text);
        if (message.isEmpty())
            continue;
        MessageBox::error(QStringLiteral("Can not save package '") + Package->Name + QStringLiteral("'.\r\n") + message,
            m_host.dialogParent());
        return 1;
    }
    return 0;
}

// Returns 1 without a message when there is no package or when the dialog is cancelled. Otherwise
// it returns 1 after the validation or writer message, and 0 on success. Save As always asks for a
// name; a plain save asks only for a package that has never been saved.
int PackageCommands::SavePackage(TLibraryPackage* Package, bool SaveAs)
{
    if (!Package || ValidatePackage(Package) != 0 || CheckStorableTexts(Package) != 0)
        return 1;
    QString fileName;
    if (Package->FileName.isEmpty() || SaveAs) {
        // Only a name made of identifier characters is proposed as the file name; otherwise the
        // dialog keeps its previous name.
        if (isIdentifier(Package->Name))
            m_saveDialog.setFileName(Package->Name);
        if (m_saveDialog.execute(m_host.dialogParent())) {
            fileName = m_saveDialog.fileName();
            m_saveDialog.setInitialDir(QFileInfo(fileName).absolutePath());
        }
    } else {
        fileName = Package->FileName;
    }
    if (fileName.isEmpty())
        return 1;
    // The package file format only knows its own extension: a name typed without it gets it.
    if (!PackageFileFormat::hasPackageExtension(fileName))
        fileName += QLatin1String(PackageFileFormat::Extension);
    // The log page is shown and cleared, so it holds only what this save logs.
    m_host.showPage(pgLog);
    m_host.clearLog();
    PackageFileWriter writer(*Package);
    const int result = writer.save(fileName);
    m_host.refreshActions();
    if (result != 0) {
        // On failure the package is marked modified again, so closing it or quitting still asks.
        Package->SetModified(true);
        QString text = QStringLiteral("Can not save package '") + fileName + QStringLiteral("'.");
        if (!writer.errorString().isEmpty())
            text += QStringLiteral("\r\n") + writer.errorString();
        MessageBox::error(text, m_host.dialogParent());
        return 1;
    }
    m_host.addRecentPackage(Package->FileName);
    return 0;
}

void PackageCommands::actSavePackageExecute()
{
    if (!m_host.busyState().isBusy())
        SavePackage(m_current, false);
}

void PackageCommands::actSaveAsExecute()
{
    if (!m_host.busyState().isBusy() && m_current)
        SavePackage(m_current, true);
}

// Returns 1 for a null package or for Cancel, and 1 when a save chosen with Yes does not complete.
// The package then stays open. Otherwise the package is closed and the result is 0.
int PackageCommands::ClosePackage(TLibraryPackage* Package, bool Prompt, bool SelectNeighbour)
{
    if (!Package)
        return 1;
    int result = 0;
    bool saveFailed = false;
    {
        // The busy state stays set with bmClosingPackage until the inner block ends, so the action
        // handlers and runPendingOpens hold off while dialogs are open.
        BusyScope busy(m_host.busyState(), bmClosingPackage);
        bool close = true;
        if (Prompt && Package->Modified) {
            const MessageBox::Answer answer = askToSaveChanges(Package, m_host.dialogParent());
            if (answer == MessageBox::Answer::Cancel) {
                result = 1;
                close = false;
            } else if (answer == MessageBox::Answer::Yes) {
                result = SavePackage(Package, false);
                close = result == 0;
                // A save cancelled in its dialog also counts as failed here, and the log is kept.
                saveFailed = !close;
            }
        }
        if (close) {
            m_host.showPage(pgLog);
            m_host.clearLog();
            auto* root = static_cast<TreeNode*>(Package->PackageNode);
            TreeNode* neighbour = nullptr;
            if (root) {
                // The neighbour is found before the nodes are deleted: the previous top-level
                // sibling, or else the next one.
                neighbour = root->previousSibling();
                if (!neighbour)
                    neighbour = root->nextSibling();
                m_host.deletePackageNodes(root);
            }
            if (SelectNeighbour && neighbour) {
                m_tree->selectOnly(neighbour);
                SetCurrentPackage(neighbour->data->Package);
            } else {
                SetCurrentPackage(nullptr);
            }
            // The package about to be freed is never left current.
            if (m_current == Package)
                SetCurrentPackage(nullptr);
            // The package is destroyed here, after its nodes are gone and nothing current refers
            // to it.
            releasePackage(Package);
        }
        m_tree->viewport()->update();
    }
    m_host.refreshStartPage();
    // A save that failed keeps its log lines: they say why the package stays open.
    if (!saveFailed)
        m_host.clearLog();
    m_host.refreshActions();
    return result;
}

void PackageCommands::actClosePackageExecute()
{
    if (m_host.busyState().isBusy())
        return;
    const QList<TreeNode*> selected = m_tree->selectedNodes();
    if (selected.isEmpty())
        return;
    // When the first selected node is not a package node, only the current package is closed.
    if (selected.first()->data->Kind != nkPackage) {
        ClosePackage(m_current, true, true);
        return;
    }
    TreeNode* refused = nullptr;
    // Only the last selected package selects a neighbour. A package that was refused stays open
    // and ends up selected and current. Example: with three selected and Cancel on the second, the
    // first and third close and the second is selected.
    for (qsizetype i = 0; i < selected.size(); ++i) {
        TreeNode* node = selected.at(i);
        if (ClosePackage(node->data->Package, true, i == selected.size() - 1) != 0)
            refused = node;
    }
    if (refused) {
        m_tree->selectOnly(refused);
        SetCurrentPackage(refused->data->Package);
    }
}

bool PackageCommands::closeQuery()
{
    if (m_host.busyState().isBusy())
        return false;
    // Asks for each modified package in tree order. Cancel or a failed save stops the quit at
    // once; No leaves that package unsaved and moves on.
    for (TLibraryPackage* package : openPackages()) {
        if (!package->Modified)
            continue;
        const MessageBox::Answer answer = askToSaveChanges(package, m_host.dialogParent());
        if (answer == MessageBox::Answer::Cancel)
            return false;
        if (answer == MessageBox::Answer::Yes && SavePackage(package, false) != 0)
            return false;
    }
    return true;
}

void PackageCommands::closeAll()
{
    // Without a prompt every ClosePackage call removes one package, so the loop ends. The current
    // package goes first, then the first one owned.
    while (!m_packages.empty()) {
        TLibraryPackage* package = m_current ? m_current : m_packages.front().get();
        ClosePackage(package, false, true);
    }
}

int PackageCommands::AcceptWizardPackage(TLibraryPackage* WizardPackage)
{
    if (!WizardPackage)
        return 1;
    // The copy gets its callbacks again from a freshly made package after Assign, so it reports to
    // this object whatever Assign copied.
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
        return result;
    }
    package->SetModified(true);
    m_host.refreshActions();
    return 0;
}

void PackageCommands::actNewPackageWizardExecute()
{
    if (m_host.busyState().isBusy())
        return;
    PackageWizard* wizard = m_host.packageWizard();
    // The wizard's compiler list is refreshed before each run.
    wizard->SetCompilerItems(m_host.compilerChoices());
    if (wizard->exec() == QDialog::Accepted)
        AcceptWizardPackage(wizard->package());
    m_host.refreshActions();
}

void PackageCommands::OpenCommandLinePackage(const QStringList& Parameters)
{
    // Only exactly one parameter opens a file; none or several are ignored.
    if (Parameters.size() == 1)
        OpenPackageFile(Parameters.first());
}

QStringList PackageCommands::DroppedPackageFiles(const QStringList& Files)
{
    QStringList result;
    // Keeps the files with a package extension that exist, in the order given.
    for (const QString& file : Files) {
        if (PackageFileFormat::hasPackageExtension(file) && QFileInfo(file).isFile())
            result.append(file);
    }
    return result;
}

// With PackagesOnly set, only existing package files are queued. Otherwise only the first file is
// queued, when it exists, whatever its extension. m_pendingScheduled keeps a single timer pending
// however many calls arrive.
void PackageCommands::OpenFilesWhenIdle(const QStringList& Files, bool PackagesOnly)
{
    if (PackagesOnly) {
        m_pendingOpens.append(DroppedPackageFiles(Files));
    } else if (!Files.isEmpty() && QFileInfo(Files.first()).isFile()) {
        m_pendingOpens.append(Files.first());
    }
    if (!m_pendingOpens.isEmpty() && !m_pendingScheduled) {
        m_pendingScheduled = true;
        QTimer::singleShot(0, this, &PackageCommands::runPendingOpens);
    }
}

void PackageCommands::runPendingOpens()
{
    // A long operation or an open dialog owns the window now; the files wait for it.
    if (m_host.busyState().isBusy() || QApplication::activeModalWidget()) {
        // Retries every 100 ms; files arriving meanwhile join the same queue.
        QTimer::singleShot(100, this, &PackageCommands::runPendingOpens);
        return;
    }
    // The flag is cleared and the queue emptied before opening, so files that arrive while these
    // open start a new run.
    m_pendingScheduled = false;
    const QStringList files = std::exchange(m_pendingOpens, {});
    for (const QString& file : files)
        OpenPackageFile(file);
}

void PackageCommands::OpenDroppedUrls(const QList<QUrl>& Urls)
{
    QStringList files;
    // URLs that are not local files are dropped; the rest must still be existing package files.
    for (const QUrl& url : Urls) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    OpenFilesWhenIdle(files, true);
}
