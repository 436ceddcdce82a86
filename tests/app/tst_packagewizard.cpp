/*
 * Qt Test suite that drives the package wizard of a freshly made main window, pressing its Next,
 * Back, Add, Remove and Edit buttons and answering its message boxes and file dialogs through a
 * ScriptedDialogs script that is always filled before the action that asks. The helpers build on
 * one another: showWizard gives the window's wizard with the compiler list set, toLibraries walks
 * it to the libraries step, addLibrary runs one whole library sub-run, and wizardWithLibrary
 * chains all three. Each data-driven test pairs a _data slot that fills QTest columns with a body
 * that fetches them by the same names and types. Shared state is the test environment, set up once
 * with two compilers and a fake installation for the first. A new main window is made in init and
 * torn down in cleanup for every test.
 */
#include "WindowParts.h"
#include "WindowTestSupport.h"
#include "app/MainWindow.h"
#include "app/compiler/CompilerSelection.h"
#include "app/tree/PackageTree.h"
#include "app/tree/PackageTreeModel.h"
#include "app/tree/PackageTreeView.h"
#include "app/tree/TreeCommands.h"
#include "app/widgets/PackageInfoFields.h"
#include "app/wizard/PackageWizard.h"
#include "app/wizard/PackageWizardSteps.h"
#include "fixtures/ComboChoice.h"
#include "fixtures/FakeCompilerInstallation.h"
#include "model/LibraryPackage.h"
#include "model/PackagePath.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using fixtures::choose;

// One file added in a library step; asked: the same-name question comes and is answered Yes.
struct LibraryFileAdd
{
    // The wizard step in which the file is added; the test presses Next at most once per entry to
    // get there, so entries must come in step order, each no more than one step past the one
    // before.
    int step;
    QString name;
    // Bytes written to the chosen source file; right after the add, Uses/<name> in the working
    // folder must hold exactly these bytes.
    QByteArray content;
    // When true a Yes is queued before Add, and allAnswered then proves the same-name question was
    // really asked and used that answer.
    bool asked;
};
// Registers the struct with Qt's meta-type system so that QList<LibraryFileAdd> can be a QTest
// data column.
Q_DECLARE_METATYPE(LibraryFileAdd)

// File name in Uses to its bytes; empty bytes: no such file.
using StoredFiles = QMap<QString, QByteArray>;

using namespace WindowParts;

namespace {

// Both names are registered in initTestCase, but only this one gets a fake installation with
// devices, so every package and library run in these tests picks it; its library file filter
// offers "*.c, *.h".
const QString kArmC = QStringLiteral("vantoC ULTRA for ARM");
// Second registered compiler, used only to test the compiler-change question; its library file
// filter offers "*.inc".
const QString kArmPascal = QStringLiteral("vantoPascal ULTRA for ARM");

// Returns the Caption of every node below the root in depth-first pre-order, each parent before
// its children, so one QStringList comparison checks the whole tree; the root's own caption is not
// included.
QStringList captions(const PackageTreeModel* model)
{
    QStringList result;
    // A std::function is needed because the lambda calls itself by name; capturing walk and result
    // by reference is sound since both outlive every call.
    std::function<void(const TreeNode*)> walk = [&](const TreeNode* node) {
        for (const auto& child : node->children) {
            result.append(child->data->Caption);
            walk(child.get());
        }
    };
    walk(model->root());
    return result;
}

// First child of the root: the group node of the current step (for example "Libraries" or
// "Examples"), whose children are that step's entries.
TreeNode* topNode(PackageWizard& w)
{
    return w.treeModel()->root()->child(0);
}

} // namespace

// The package wizard step by step: what each step shows, the checks before a step is left, the
// library steps, removing, closing, and the hand-over of a finished package to the main window.
class TestPackageWizard : public QObject
{
    Q_OBJECT

    AppTestEnvironment m_env;
    // Made in init and destroyed in cleanup, so no wizard or open package carries over from one
    // test to the next.
    std::unique_ptr<MainWindow> m_window;

    // Writes a source file through the test environment and returns its path for a file dialog
    // answer; the default bytes are what the same-name tests treat as the existing file's content.
    QString sourceFile(const QString& name, const QByteArray& content = "int x;\n")
    {
        return WindowTest::writeSourceFile(m_env, name, content);
    }

    // The window's wizard, shown (not modally) at its welcome step with the window's compilers.
    // Saves p as file through the window, closes it and opens the file again: the package as it
    // was stored, or null when a step failed.
    TLibraryPackage* savedAndReopened(TLibraryPackage* p, const QString& file, ScriptedDialogs& dialogs)
    {
        // The file name is queued first so the save dialog finds its answer; then save, close and
        // reopen run in order, each returning 0 on success, and the first nonzero result makes the
        // helper return null.
        dialogs.chooseFiles({ file });
        if (packages(*m_window).SavePackage(p, true) != 0 || packages(*m_window).ClosePackage(p, false, false) != 0
            || packages(*m_window).OpenPackageFile(file) != 0)
            return nullptr;
        // After OpenPackageFile the reopened package is the window's current one, which is what
        // callers compare against the package they saved.
        return packages(*m_window).currentPackage();
    }

    // The compiler items are set before show, so the general info step's list holds both
    // registered compilers; show is not modal, which lets the test press buttons directly.
    PackageWizard& showWizard()
    {
        PackageWizard* w = packageWizard(*m_window);
        w->SetCompilerItems(compilerList(*m_window));
        w->show();
        return *w;
    }

    // Steps 0 and 1 done: compiler and name given, now in step 2.
    void toLibraries(PackageWizard& w, const QString& name = QStringLiteral("Pkg"))
    {
        // Leaves the welcome step, which has no fields of its own.
        w.clickNext();
        choose(w.fields()->compilerList(), kArmC);
        w.fields()->packageNameEdit()->setText(name);
        // Next here runs the general info checks; with a valid name and compiler it lands in the
        // libraries step. A failing QCOMPARE only returns from this helper, so QTest records the
        // failure while the caller goes on.
        w.clickNext();
        QCOMPARE(w.step(), int(wsLibraries));
    }

    // A library run that adds a library with one main file and every device, back in step 2.
    void addLibrary(PackageWizard& w, ScriptedDialogs& dialogs, const QString& name, const QString& file)
    {
        // Add in the libraries step starts a library run at its welcome step.
        w.clickAdd();
        QCOMPARE(w.step(), int(wsLibraryWelcome));
        w.clickNext();
        // After Next the name box already holds a suggested unique name, which is overwritten with
        // the caller's name.
        w.libraryNameEdit()->setText(name);
        w.clickNext();
        // The file dialog answer must be queued before Add opens the dialog; the source file gets
        // the default bytes.
        dialogs.chooseFiles({ sourceFile(file) });
        w.clickAdd();
        // Two Nexts: from main files past other files, where nothing is added, into the device
        // step.
        w.clickNext();
        w.clickNext();
        QCOMPARE(w.step(), int(wsLibraryDevices));
        // The fifth filter button checks every device, turning the count from 0/3 to 3/3 as
        // deviceSteps shows; without it the device step refuses Next.
        w.filterButtons().at(4)->click();
        // Next from devices to the dependency step, then Next again to the library end step.
        w.clickNext();
        w.clickNext();
        QCOMPARE(w.step(), int(wsLibraryEnd));
        // Next on the end step, captioned Save Library, stores the library and returns to the
        // libraries step.
        w.clickNext();
        QCOMPARE(w.step(), int(wsLibraries));
    }

    // The wizard back in step 2 after a library run that added one library.
    PackageWizard& wizardWithLibrary(ScriptedDialogs& dialogs, const QString& name, const QString& file)
    {
        // Leaves the wizard in the libraries step holding exactly one library with one main file
        // and all devices.
        PackageWizard& w = showWizard();
        toLibraries(w);
        addLibrary(w, dialogs, name, file);
        return w;
    }

    // Closes the window as the close box does, discarding a library run first when one is under way.
    void closeWizard(PackageWizard& w, ScriptedDialogs& dialogs)
    {
        // Loops until the wizard hides, at most three times: during a library run the first reject
        // only discards the run and returns to libraries, the next one discards the package. Yes
        // is queued only when a question will come, since an untouched welcome step closes
        // silently.
        for (int i = 0; i < 3 && w.isVisible(); ++i) {
            if (w.unfinished() && !(w.step() == wsWelcome && w.nothingEntered()))
                dialogs.answerBox(MessageBox::Answer::Yes);
            w.reject();
        }
        // A wizard still shown after three tries fails the calling test.
        QVERIFY(!w.isVisible());
    }

private slots:
    void initTestCase()
    {
        // Runs once for the class: registers both compiler names and gives the first an
        // installation under install/<name> with two devices and one definition, which the device
        // steps count as three entries with STM32B second.
        m_env.registerCompilers({ kArmC, kArmPascal });
        FakeCompilerInstallation arm(m_env.path(QStringLiteral("install/") + kArmC));
        arm.addDevice(QStringLiteral("STM32A"), QStringLiteral(".eqcl"));
        arm.addDevice(QStringLiteral("STM32B"), QStringLiteral(".eqcl"));
        arm.addDefinition(QStringLiteral("STM32C"));
    }

    void init()
    {
        // Each test gets a new, shown main window; all wizard access goes through it.
        m_window = std::make_unique<MainWindow>();
        m_window->show();
    }

    void cleanup()
    {
        // Queues one No for each package still open, so every question that closing the window
        // raises for them is declined and no save runs.
        ScriptedDialogs dialogs;
        for (int i = 0; i < packages(*m_window).openPackages().size(); ++i)
            dialogs.answerBox(MessageBox::Answer::No);
        m_window->close();
        // Destroying the window after close lets the next init start from nothing.
        m_window.reset();
    }

    // Each row: a step number set directly, the expected page, the header markup (empty means
    // hidden), whether Back is enabled, the Next caption without its mnemonic, the window title
    // and whether Edit is visible.
    void stepTable_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("header");
        QTest::addColumn<bool>("back");
        QTest::addColumn<QString>("next");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("edit");
        // The welcome step has Back disabled because there is nothing before it.
        QTest::newRow("0 welcome")
            << 0 << int(wpBeginEnd)
            << "<P align=\"center\"><B><FONT size=\"14\">Welcome to New Package Wizard</FONT></B></P>" << false
            << "Next"
            << "New Package Wizard" << false;
        QTest::newRow("1 general")
            << 1 << int(wpGeneral)
            << "<P align=\"center\"><IMG src=\"blue_ball.gif\" align=\"middle\"><B><FONT size=\"14\"> General "
               "Info</FONT></B></P>"
            << true << "Next"
            << "New Package Wizard" << false;
        // The libraries step is the only package step in the table that shows Edit, beside its Add
        // on the add/remove page.
        QTest::newRow("2 libraries")
            << 2 << int(wpAddRemove)
            << "<P align=\"center\"><IMG src=\"blue_ball.gif\" align=\"middle\"> <B><FONT size=\"14\">Add/Remove "
               "Library</FONT></B></P>"
            << true << "Next"
            << "New Package Wizard" << true;
        // Empty header markup here makes stepTable expect the header hidden; Next reads Finish on
        // this step.
        QTest::newRow("5 end") << 5 << int(wpBeginEnd) << "" << true << "Finish"
                               << "New Package Wizard" << false;
        // Rows from here on are library steps reached directly by SetStep, where the expected
        // window title is empty.
        QTest::newRow("6 library welcome")
            << 6 << int(wpBeginEnd)
            << "<P align=\"center\"><B><FONT size=\"14\">Welcome to New Library Wizard</FONT></B></P>" << false
            << "Next"
            << "" << false;
        QTest::newRow("7 library name")
            << 7 << int(wpLibraryName)
            << "<P align=\"center\"><IMG src=\"red_ball.gif\" align=\"middle\"> <B><FONT size=\"14\">Library "
               "Name</FONT></B></P>"
            << true << "Next"
            << "" << false;
        // On the library end step Next is captioned Save Library.
        QTest::newRow("12 library end") << 12 << int(wpBeginEnd)
                                        << "<P align=\"center\"><B><FONT size=\"14\">New Library Wizard "
                                           "End</FONT></B></P>"
                                        << true << "Save Library"
                                        << "" << false;
        // Step 13, the full device list, is reached from the device step through the view button
        // although its number comes after the library end step.
        QTest::newRow("13 device list") << 13 << int(wpViewDevices)
                                        << "<P align=\"center\"><IMG src=\"red_ball.gif\" align=\"middle\"> "
                                           "<B><FONT size=\"14\">Library: Device List</FONT></B></P>"
                                        << true << "Next"
                                        << "" << false;
    }

    void stepTable()
    {
        QFETCH(int, step);
        QFETCH(int, page);
        QFETCH(QString, header);
        QFETCH(bool, back);
        QFETCH(QString, next);
        QFETCH(QString, caption);
        QFETCH(bool, edit);
        ScriptedDialogs dialogs;
        PackageWizard& w = showWizard();
        // SetStep jumps straight to a step without the checks Next runs, so every row can be
        // reached from the welcome step.
        w.SetStep(step);
        QCOMPARE(w.currentPage(), page);
        QCOMPARE(w.headerMarkup(), header);
        // The header is visible exactly when its markup is not empty.
        QCOMPARE(w.headerVisible(), !header.isEmpty());
        QCOMPARE(w.backButton()->isEnabled(), back);
        // Button texts carry the "&" mnemonic marker, hence the prefix.
        QCOMPARE(w.nextButton()->text(), QStringLiteral("&") + next);
        QCOMPARE(w.windowTitle(), caption);
        // isVisibleTo(&w) checks visibility relative to the wizard itself, so hidden page buttons
        // are told from a hidden window.
        QCOMPARE(w.editButton()->isVisibleTo(&w), edit);
        // Add is visible exactly on the add/remove page.
        QCOMPARE(w.addButton()->isVisibleTo(&w), page == int(wpAddRemove));
        // Back to step 0 before closing so closeWizard starts at the welcome step and not inside a
        // library step entered without a run.
        w.SetStep(0);
        closeWizard(w, dialogs);
    }

    // Rows: the name typed, whether a compiler is chosen, and the one expected box text, empty
    // when Next must pass. The quote row chooses no compiler yet expects only the name message, so
    // the name is checked before the compiler.
    void generalInfoChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("compiler");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty name") << "" << true << "Package name empty.";
        QTest::newRow("name with a colon") << "a:b" << true << PackageNameInvalidMessage();
        QTest::newRow("name with a quote") << "a\"b" << false << PackageNameInvalidMessage();
        QTest::newRow("no compiler") << "Pkg" << false << "Invalid compiler name.";
        QTest::newRow("passes") << "Pkg" << true << "";
    }

    void generalInfoChecks()
    {
        QFETCH(QString, name);
        QFETCH(bool, compiler);
        QFETCH(QString, message);
        ScriptedDialogs dialogs;
        PackageWizard& w = showWizard();
        // From welcome to general info, the step whose checks are tested.
        w.clickNext();
        QCOMPARE(w.step(), int(wsGeneralInfo));
        if (compiler)
            choose(w.fields()->compilerList(), kArmC);
        w.fields()->packageNameEdit()->setText(name);
        // The text colour is read right after setText and before Next, so the colouring must
        // follow the text as it changes, not the Next check.
        const bool red = w.fields()->packageNameEdit()->palette().color(QPalette::Text) == QColor(Qt::red);
        // The name box is red whenever its text is no valid file name, an empty one included.
        QCOMPARE(red, name.isEmpty() || message == PackageNameInvalidMessage());
        // An Ok is queued only when a box is expected; boxTexts must then hold exactly that one
        // message, or none.
        if (!message.isEmpty())
            dialogs.answerBox(MessageBox::Answer::Ok);
        w.clickNext();
        QCOMPARE(dialogs.boxTexts(), message.isEmpty() ? QStringList {} : QStringList { message });
        // A refused Next keeps the wizard in general info.
        QCOMPARE(w.step(), message.isEmpty() ? int(wsLibraries) : int(wsGeneralInfo));
        closeWizard(w, dialogs);
    }

    void compilerChangeInTheWizardAsksAndCanBeDeclined()
    {
        ScriptedDialogs dialogs;
        PackageWizard& w = showWizard();
        w.clickNext();
        // Choosing the first compiler on a fresh package asks nothing, and choosing it again asks
        // nothing either.
        choose(w.fields()->compilerList(), kArmC);
        QVERIFY(dialogs.boxes().isEmpty());
        // The library file filter follows the chosen compiler.
        QVERIFY(w.libraryFileFilter().contains(QStringLiteral("*.c, *.h")));
        choose(w.fields()->compilerList(), kArmC);
        QVERIFY(dialogs.boxes().isEmpty());
        // A No is queued before switching compilers: the question comes, the list returns to the
        // first compiler and the package keeps it.
        dialogs.answerBox(MessageBox::Answer::No);
        choose(w.fields()->compilerList(), kArmPascal);
        QCOMPARE(dialogs.boxTexts(), QStringList { CompilerChangeQuestion() });
        QCOMPARE(w.fields()->compilerList()->currentText(), kArmC);
        QCOMPARE(w.package()->GetCompilerName(), kArmC);
        // With Yes the package takes the new compiler and the library file filter changes with it.
        dialogs.answerBox(MessageBox::Answer::Yes);
        choose(w.fields()->compilerList(), kArmPascal);
        QCOMPARE(w.package()->GetCompilerName(), kArmPascal);
        QVERIFY(w.libraryFileFilter().contains(QStringLiteral("*.inc")));
        closeWizard(w, dialogs);
    }

    void librariesStepNeedsALibraryAndNamesTheNewOnesUniquely()
    {
        ScriptedDialogs dialogs;
        PackageWizard& w = showWizard();
        toLibraries(w);
        // By the libraries step the package already has its working folder on disk.
        QVERIFY(QFileInfo(w.package()->WorkFolder).isDir());
        // Next with no library is refused with one message and the step stays.
        dialogs.answerBox(MessageBox::Answer::Ok);
        w.clickNext();
        QCOMPARE(dialogs.boxTexts(), QStringList { "Package must contain at least one library." });
        QCOMPARE(w.step(), int(wsLibraries));

        // Each Add suggests the next free name, NewLibrary, then NewLibrary1, then NewLibrary2;
        // jumping to the end step and pressing Save Library stores the library under it without
        // the file or device steps.
        for (const QString expected : { "NewLibrary", "NewLibrary1", "NewLibrary2" }) {
            w.clickAdd();
            QCOMPARE(w.step(), int(wsLibraryWelcome));
            QCOMPARE(w.windowTitle(), QStringLiteral("New Library Wizard"));
            QVERIFY(!w.backButton()->isEnabled());
            w.clickNext();
            QCOMPARE(w.libraryNameEdit()->text(), expected);
            w.SetStep(wsLibraryEnd);
            w.clickNext();
        }
        // Pre-order captions: the group node, then the three libraries in the order added.
        QCOMPARE(captions(w.treeModel()), (QStringList { "Libraries", "NewLibrary", "NewLibrary1", "NewLibrary2" }));
        // The last stored library is current, index 2, and its node has the focus.
        QCOMPARE(w.package()->CurrentLibrary, 2);
        QCOMPARE(w.tree()->focusedNode(), topNode(w)->child(2));
        closeWizard(w, dialogs);
    }

    void removingInTheLibrariesStep()
    {
        ScriptedDialogs dialogs;
        PackageWizard& w = showWizard();
        toLibraries(w);
        // Stores NewLibrary and NewLibrary1 by the same SetStep shortcut.
        for (int i = 0; i < 2; ++i) {
            w.clickAdd();
            w.SetStep(wsLibraryEnd);
            w.clickNext();
        }
        // The group node cannot go, by button or by key.
        w.tree()->selectOnly(topNode(w));
        // Selecting the group node leaves no library current, shown as -1.
        QCOMPARE(w.package()->CurrentLibrary, -1);
        QTest::keyClick(w.tree(), Qt::Key_Delete);
        w.clickRemove();
        QVERIFY(dialogs.boxes().isEmpty());
        // Neither Delete nor Remove asked anything or removed a library.
        QCOMPARE(w.package()->Libraries.size(), size_t(2));

        // Selecting the first library makes it current; Remove takes it without a question, as the
        // later boxTexts holding only one text proves.
        w.tree()->selectOnly(topNode(w)->child(0));
        QCOMPARE(w.package()->CurrentLibrary, 0);
        w.clickRemove();
        QCOMPARE(w.package()->Libraries.size(), size_t(1));
        QCOMPARE(w.package()->Libraries.front()->Name, QStringLiteral("NewLibrary1"));
        // The neighbour is selected, yet no library is current until the user picks one.
        QCOMPARE(w.tree()->selectedNodes(), QList<TreeNode*> { topNode(w)->child(0) });
        QCOMPARE(w.package()->CurrentLibrary, -1);
        dialogs.answerBox(MessageBox::Answer::Ok);
        // With no current library, Edit is refused with a message.
        w.clickEdit();
        QCOMPARE(dialogs.boxTexts(), QStringList { "Select library first." });

        // With nothing selected at all, Remove gives a different message.
        w.tree()->selectionModel()->clear();
        dialogs.answerBox(MessageBox::Answer::Ok);
        w.clickRemove();
        QCOMPARE(dialogs.boxTexts().last(), QStringLiteral("Nothing selected."));

        w.tree()->selectOnly(topNode(w)->child(0));
        w.clickRemove();
        // Removing the last library empties the package, and Next is refused again.
        QVERIFY(w.package()->Libraries.empty());
        dialogs.answerBox(MessageBox::Answer::Ok);
        w.clickNext();
        QCOMPARE(dialogs.boxTexts().last(), QStringLiteral("Package must contain at least one library."));
        closeWizard(w, dialogs);
    }

    void libraryNameChecks()
    {
        ScriptedDialogs dialogs;
        // Two libraries, Alpha and Beta, each with one main file.
        PackageWizard& w = wizardWithLibrary(dialogs, QStringLiteral("Alpha"), QStringLiteral("alpha.c"));
        addLibrary(w, dialogs, QStringLiteral("Beta"), QStringLiteral("beta.c"));

        // A third run: Add, then Next to the name step with its suggested name.
        w.clickAdd();
        w.clickNext();
        dialogs.answerBox(MessageBox::Answer::Ok);
        // An empty name is refused on Next.
        w.libraryNameEdit()->setText(QString());
        w.clickNext();
        QCOMPARE(dialogs.boxTexts().last(), QStringLiteral("Invalid library name."));
        // "beta" differs from the stored Beta only by case, yet the box turns red at once and Next
        // refuses it, so names are compared without case.
        w.libraryNameEdit()->setText(QStringLiteral("beta"));
        QCOMPARE(w.libraryNameEdit()->palette().color(QPalette::Text), QColor(Qt::red));
        dialogs.answerBox(MessageBox::Answer::Ok);
        w.clickNext();
        QCOMPARE(dialogs.boxTexts().last(), QStringLiteral("Library with specified name already exists."));
        QCOMPARE(w.step(), int(wsLibraryName));
        // Cancel inside a run asks to discard the library; Yes drops it and returns to libraries
        // with the two stored ones, none current, the wizard still shown.
        dialogs.answerBox(MessageBox::Answer::Yes);
        w.reject();
        QCOMPARE(dialogs.boxTexts().last(), QStringLiteral("Discard current library?"));
        QCOMPARE(w.step(), int(wsLibraries));
        QCOMPARE(w.package()->Libraries.size(), size_t(2));
        QCOMPARE(w.package()->CurrentLibrary, -1);
        QVERIFY(w.isVisible());

        // Editing keeps its own name although the backup copy bears it too, and a name used by a
        // library after the edited one is refused as well.
        w.tree()->selectOnly(topNode(w)->child(0));
        // During the edit the package holds three libraries for two stored ones, as the next
        // checks show.
        w.clickEdit();
        QCOMPARE(w.step(), int(wsLibraryName));
        QCOMPARE(w.windowTitle(), QStringLiteral("Edit Library Wizard"));
        QCOMPARE(w.package()->Libraries.size(), size_t(3));
        QCOMPARE(w.libraryNameEdit()->text(), QStringLiteral("Alpha"));
        // "BETA" clashes with Beta, the library after the edited one, again without regard to
        // case.
        w.libraryNameEdit()->setText(QStringLiteral("BETA"));
        dialogs.answerBox(MessageBox::Answer::Ok);
        w.clickNext();
        QCOMPARE(dialogs.boxTexts().last(), QStringLiteral("Library with specified name already exists."));
        // Back to its own name: the box is not red and Next passes into main files without any
        // box.
        w.libraryNameEdit()->setText(QStringLiteral("Alpha"));
        QVERIFY(w.libraryNameEdit()->palette().color(QPalette::Text) != QColor(Qt::red));
        const qsizetype boxes = dialogs.boxes().size();
        w.clickNext();
        QCOMPARE(dialogs.boxes().size(), boxes);
        QCOMPARE(w.step(), int(wsMainFiles));
        closeWizard(w, dialogs);
    }

    void discardingAnEditRestoresTheLibrary()
    {
        ScriptedDialogs dialogs;
        // Library A with main file a.c.
        PackageWizard& w = wizardWithLibrary(dialogs, QStringLiteral("A"), QStringLiteral("a.c"));
        TLibrary* a = w.package()->Libraries.front().get();
        // A dependency is set directly on the library so the restore is checked on it too.
        a->Dependencies = QStringList { QStringLiteral("Dep") };
        // Copies taken before the edit, to compare after the discard.
        const QStringList files = a->Files;
        const QStringList devices = a->Devices.strings();

        w.tree()->selectOnly(topNode(w)->child(0));
        w.clickEdit();
        // Renames to B, then in main files removes the file; a itself loses its files and main
        // file, so the run changes the library object in place.
        w.libraryNameEdit()->setText(QStringLiteral("B"));
        w.clickNext();
        w.tree()->selectOnly(topNode(w)->child(0));
        w.clickRemove();
        QVERIFY(a->Files.isEmpty());
        QVERIFY(a->MainFile.isEmpty());
        // No to the discard question keeps the run in main files.
        dialogs.answerBox(MessageBox::Answer::No);
        w.reject();
        QCOMPARE(w.step(), int(wsMainFiles));
        // Yes copies the earlier state back into the same object a: name, files, main file "a",
        // devices and dependency; the extra library is gone, no edit is under way (-1) and the
        // library stays selected.
        dialogs.answerBox(MessageBox::Answer::Yes);
        w.reject();
        QCOMPARE(dialogs.boxTexts().last(), QStringLiteral("Discard library changes?"));
        QCOMPARE(w.step(), int(wsLibraries));
        QCOMPARE(w.package()->Libraries.size(), size_t(1));
        QCOMPARE(a->Name, QStringLiteral("A"));
        QCOMPARE(a->Files, files);
        QCOMPARE(a->MainFile, QStringLiteral("a"));
        QCOMPARE(a->Devices.strings(), devices);
        QCOMPARE(a->Dependencies, QStringList { "Dep" });
        QCOMPARE(w.editLibraryIndex(), -1);
        QCOMPARE(w.tree()->selectedNodes(), QList<TreeNode*> { topNode(w)->child(0) });
        closeWizard(w, dialogs);
    }

    void libraryFileSteps()
    {
        ScriptedDialogs dialogs;
        PackageWizard& w = showWizard();
        toLibraries(w);
        // Add, then two Nexts: past the welcome and past the name step with its suggested name.
        w.clickAdd();
        w.clickNext();
        w.clickNext();
        QCOMPARE(w.step(), int(wsMainFiles));
        // Next with no file is refused with a message.
        dialogs.answerBox(MessageBox::Answer::Ok);
        w.clickNext();
        QCOMPARE(dialogs.boxTexts().last(), QStringLiteral("Library must contain at least one library file."));

        // Three files, the second of a foreign kind: the others are added, one message.
        dialogs.answerBox(MessageBox::Answer::Ok);
        // All three sources hold the default bytes.
        dialogs.chooseFiles({ sourceFile("a.c"), sourceFile("a.txt"), sourceFile("a.eqcl") });
        w.clickAdd();
        QCOMPARE(dialogs.boxTexts().last(), QStringLiteral("Invalid file format 'a.txt'"));
        // The file dialog was offered the compiler's library filter.
        QCOMPARE(dialogs.fileDialogs().last().filter, w.libraryFileFilter());
        TLibrary* lib = w.package()->Libraries.back().get();
        // Files are stored as relative backslash paths under .\Uses\; a.c and a.eqcl share base
        // name "a", which becomes the main file, and the copy lands in the working folder's Uses.
        QCOMPARE(lib->Files, (QStringList { ".\\Uses\\a.c", ".\\Uses\\a.eqcl" }));
        QCOMPARE(lib->MainFile, QStringLiteral("a"));
        QVERIFY(QFile::exists(w.package()->WorkFolder + QStringLiteral("Uses/a.c")));
        // A header is refused as a main file by extension already.
        dialogs.answerBox(MessageBox::Answer::Ok);
        dialogs.chooseFiles({ sourceFile("a.h") });
        w.clickAdd();
        QCOMPARE(dialogs.boxTexts().last(), QStringLiteral("Invalid file format 'a.h'"));

        // Other files shows only its own group, and a.h is accepted there; Back redraws the main
        // files group with its two files.
        w.clickNext();
        QCOMPARE(w.step(), int(wsOtherFiles));
        QCOMPARE(captions(w.treeModel()), QStringList { "Other Files" });
        dialogs.chooseFiles({ sourceFile("a.h") });
        w.clickAdd();
        QCOMPARE(captions(w.treeModel()), (QStringList { "Other Files", "a.h" }));
        w.clickBack();
        QCOMPARE(captions(w.treeModel()), (QStringList { "Main Files", "a.c", "a.eqcl" }));

        // Removing the main files frees the main-file name for another base name.
        w.tree()->selectOnly(topNode(w)->child(1));
        // child(1) is a.eqcl and child(0) is a.c; once both go only a.h is left, the main file
        // name is cleared, and b.c then sets it to "b".
        w.clickRemove();
        w.tree()->selectOnly(topNode(w)->child(0));
        w.clickRemove();
        QVERIFY(lib->MainFile.isEmpty());
        QCOMPARE(lib->Files, QStringList { ".\\Uses\\a.h" });
        dialogs.chooseFiles({ sourceFile("b.c") });
        w.clickAdd();
        QCOMPARE(lib->MainFile, QStringLiteral("b"));
        closeWizard(w, dialogs);
    }

    // The library steps keep the files of every library in the package's one Uses folder, as the tree
    // does: a different file of a name that another library, or the other step of this library,
    // already has is put in its place only on Yes; the very same file is shared without a question.
    void sameNamedFilesInTheLibrarySteps_data()
    {
        QTest::addColumn<QString>("first"); // added to the new library in Main files first, or empty
        QTest::addColumn<int>("step"); // where the file is added
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content"); // the files added before hold "int x;\n"
        QTest::addColumn<QString>("question"); // empty: none is asked
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("files"); // the new library's files afterwards
        QTest::addColumn<QByteArray>("stored"); // what Uses/<name> holds afterwards

        // Question texts are compared in full with their \r\n breaks: shared is asked for another
        // library's file, own for a file already in the same library's other step.
        const QString shared = QStringLiteral(
            "Library 'A' already has a different file 'a.c'.\r\nAll libraries of a package share one file of each "
            "name; if you replace it, library 'A' uses the new file too.\r\nDo you want to replace it?");
        const QString own
            = QStringLiteral("Library 'B' already has a different file 'b.c'.\r\nDo you want to replace it?");
        const QByteArray theirs = "int x;\n";
        const QByteArray mine = "int y;\n";
        // Yes: B gets .\Uses\a.c and Uses/a.c holds the new bytes.
        QTest::newRow("another library's file, Yes replaces it")
            << QString() << int(wsMainFiles) << "a.c" << mine << shared << true << QStringList { ".\\Uses\\a.c" }
            << mine;
        // No: B gets no file and Uses/a.c keeps the old bytes.
        QTest::newRow("another library's file, No changes nothing")
            << QString() << int(wsMainFiles) << "a.c" << mine << shared << false << QStringList() << theirs;
        // Same bytes: no question, and B shares A's file.
        QTest::newRow("another library's file, same bytes shared silently")
            << QString() << int(wsMainFiles) << "a.c" << theirs << QString() << false << QStringList { ".\\Uses\\a.c" }
            << theirs;
        // b.c is first added to B as a main file, then a different b.c in other files with No: B
        // keeps only its first b.c and the old bytes stay.
        QTest::newRow("the main file again in Other files, No")
            << "b.c" << int(wsOtherFiles) << "b.c" << mine << own << false << QStringList { ".\\Uses\\b.c" } << theirs;
    }

    void sameNamedFilesInTheLibrarySteps()
    {
        QFETCH(QString, first);
        QFETCH(int, step);
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, question);
        QFETCH(bool, yes);
        QFETCH(QStringList, files);
        QFETCH(QByteArray, stored);

        ScriptedDialogs dialogs;
        // Library A with main file a.c holding the default bytes.
        PackageWizard& w = wizardWithLibrary(dialogs, QStringLiteral("A"), QStringLiteral("a.c"));
        // A's file list is kept to prove whatever B does leaves A's entries alone.
        const QStringList aFiles = w.package()->Libraries.front()->Files;
        w.clickAdd();
        w.clickNext();
        w.libraryNameEdit()->setText(QStringLiteral("B"));
        w.clickNext();
        QCOMPARE(w.step(), int(wsMainFiles));
        if (!first.isEmpty()) {
            // Separate first/ and same/ folders keep two sources of one name apart on disk.
            dialogs.chooseFiles({ sourceFile(QStringLiteral("first/") + first) });
            w.clickAdd();
        }
        if (step == int(wsOtherFiles))
            w.clickNext();
        QCOMPARE(w.step(), step);
        // clear drops earlier boxes and file requests, so boxTexts afterwards counts only this
        // add.
        dialogs.clear();
        dialogs.chooseFiles({ sourceFile(QStringLiteral("same/") + name, content) });
        if (!question.isEmpty())
            dialogs.answerBox(yes ? MessageBox::Answer::Yes : MessageBox::Answer::No);
        w.clickAdd();

        QCOMPARE(dialogs.boxTexts(), question.isEmpty() ? QStringList() : QStringList { question });
        // allAnswered confirms any queued answer was used, so an expected question was really
        // asked.
        QVERIFY(dialogs.allAnswered());
        QCOMPARE(w.package()->Libraries.back()->Files, files);
        QCOMPARE(w.package()->Libraries.front()->Files, aFiles);
        QFile file(w.package()->WorkFolder + QStringLiteral("Uses/") + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), stored);
        closeWizard(w, dialogs);
    }

    // All libraries share one Uses folder, so a discarded library run must put back, byte for byte,
    // every file its steps replaced there and take away the files it brought; Save Library keeps
    // them. What the working folder holds afterwards is also what the saved package holds.
    void discardingALibraryRunRestoresItsFiles_data()
    {
        QTest::addColumn<bool>("edit"); // the run edits A (main file a.c, "int x;"); else it adds library B
        QTest::addColumn<QList<LibraryFileAdd>>("adds");
        QTest::addColumn<bool>("save"); // Save Library ends the run; else Cancel and Yes discard it
        QTest::addColumn<StoredFiles>("stored");

        const QByteArray theirs = "int x;\n";
        const QByteArray mine = "int y;\n";
        const QByteArray third = "int z;\n";
        // Edit rows edit A, whose own a.c is replaced in other files; the other rows add library
        // B.
        QTest::newRow("edit: own file replaced in Other files, discarded")
            << true << QList<LibraryFileAdd> { { wsOtherFiles, "a.c", mine, true } } << false
            << StoredFiles { { "a.c", theirs } };
        // Empty bytes in StoredFiles mean the file must be gone after the run.
        QTest::newRow("edit: a new header and the own file replaced, discarded")
            << true
            << QList<LibraryFileAdd> { { wsOtherFiles, "n.h", "#define N\n", false },
                   { wsOtherFiles, "a.c", mine, true } }
            << false << StoredFiles { { "a.c", theirs }, { "n.h", QByteArray() } };
        QTest::newRow("new library: another library's file replaced, discarded")
            << false << QList<LibraryFileAdd> { { wsMainFiles, "a.c", mine, true } } << false
            << StoredFiles { { "a.c", theirs } };
        // Replaced twice in one run, yet discarding must bring back the bytes from before the
        // first replacement.
        QTest::newRow("new library: the same file replaced twice, discarded")
            << false
            << QList<LibraryFileAdd> { { wsMainFiles, "a.c", mine, true }, { wsOtherFiles, "a.c", third, true } }
            << false << StoredFiles { { "a.c", theirs } };
        QTest::newRow("new library: a file of a new name, discarded")
            << false << QList<LibraryFileAdd> { { wsMainFiles, "b.c", mine, false } } << false
            << StoredFiles { { "a.c", theirs }, { "b.c", QByteArray() } };
        // Saved rows keep the new bytes in Uses and in the saved package.
        QTest::newRow("edit: own file replaced, saved")
            << true << QList<LibraryFileAdd> { { wsOtherFiles, "a.c", mine, true } } << true
            << StoredFiles { { "a.c", mine } };
        QTest::newRow("new library: another library's file replaced, saved")
            << false << QList<LibraryFileAdd> { { wsMainFiles, "a.c", mine, true } } << true
            << StoredFiles { { "a.c", mine } };
    }

    void discardingALibraryRunRestoresItsFiles()
    {
        QFETCH(bool, edit);
        QFETCH(QList<LibraryFileAdd>, adds);
        QFETCH(bool, save);
        QFETCH(StoredFiles, stored);

        ScriptedDialogs dialogs;
        PackageWizard& w = wizardWithLibrary(dialogs, QStringLiteral("A"), QStringLiteral("a.c"));
        // Edit starts at the name step; for a new library, Add and Next reach it and B is typed.
        if (edit) {
            w.tree()->selectOnly(topNode(w)->child(0));
            w.clickEdit();
        } else {
            w.clickAdd();
            w.clickNext();
            w.libraryNameEdit()->setText(QStringLiteral("B"));
        }
        // Next from the name step to main files.
        w.clickNext();
        const QString uses = w.package()->WorkFolder + QStringLiteral("Uses/");
        // For each add: one Next if its step is later, a source from its own runN/ folder, a
        // queued Yes when asked, then a check that Uses holds the new bytes at once.
        for (qsizetype i = 0; i < adds.size(); ++i) {
            const LibraryFileAdd& add = adds.at(i);
            if (w.step() < add.step)
                w.clickNext();
            QCOMPARE(w.step(), add.step);
            dialogs.chooseFiles({ sourceFile(QStringLiteral("run%1/").arg(i) + add.name, add.content) });
            if (add.asked)
                dialogs.answerBox(MessageBox::Answer::Yes);
            w.clickAdd();
            QVERIFY(dialogs.allAnswered());
            QFile file(uses + add.name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), add.content);
        }

        if (save) {
            // Save path: at most three Nexts reach devices, all devices are checked, then Nexts
            // through dependency and Save Library return to libraries.
            for (int i = 0; i < 3 && w.step() != wsLibraryDevices; ++i)
                w.clickNext();
            QCOMPARE(w.step(), int(wsLibraryDevices));
            w.filterButtons().at(4)->click();
            for (int i = 0; i < 3 && w.step() != wsLibraries; ++i)
                w.clickNext();
        } else {
            // Discard path: Yes to the question, whose text tells an edit from a new library.
            dialogs.answerBox(MessageBox::Answer::Yes);
            w.reject();
            QCOMPARE(dialogs.boxTexts().last(),
                edit ? QStringLiteral("Discard library changes?") : QStringLiteral("Discard current library?"));
        }
        QCOMPARE(w.step(), int(wsLibraries));
        QVERIFY(dialogs.allAnswered());
        // Each expected name is either gone (empty bytes) or holds exactly the expected bytes.
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            QFile file(uses + it.key());
            if (it.value().isEmpty()) {
                QVERIFY2(!file.exists(), qPrintable(it.key()));
                continue;
            }
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(it.key()));
            QCOMPARE(file.readAll(), it.value());
        }
        // Nothing of the run stays in the folder that goes with the package.
        QCOMPARE(QDir(w.package()->WorkFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            (QStringList { "Examples", "Help", "Uses" }));

        // From libraries three Nexts reach the end step and the fourth, Finish, hides the wizard;
        // the bound stops the loop early if it closes sooner.
        for (int i = 0; i < 4 && w.isVisible(); ++i)
            w.clickNext();
        QVERIFY(!w.isVisible());
        // Hands the wizard's package to the window, 0 meaning success, and it becomes the window's
        // current package.
        QCOMPARE(packages(*m_window).AcceptWizardPackage(w.package()), 0);
        TLibraryPackage* p = packages(*m_window).currentPackage();
        QVERIFY(p);
        QTemporaryDir out;
        const QString file = out.filePath(QStringLiteral("Run.qpkg"));
        // Saved into a temporary folder, then reopened, so the check below reads what the saved
        // package holds.
        TLibraryPackage* reopened = savedAndReopened(p, file, dialogs);
        QVERIFY(reopened);
        // Library B exists only when a new library was saved; in every other row A is alone.
        QCOMPARE(reopened->Libraries.size(), size_t(save && !edit ? 2 : 1));
        StoredFiles saved;
        for (const auto& library : reopened->Libraries) {
            for (const QString& path : library->Files) {
                QFile f(reopened->FullPath(path));
                QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(path));
                // Keyed by the file name part of each stored path, so two libraries sharing
                // Uses/a.c give one entry.
                saved.insert(PackagePathFileName(path), f.readAll());
            }
        }
        // Names expected gone are dropped; the saved package must hold exactly the remaining names
        // with their bytes.
        stored.removeIf([](const auto& entry) { return entry.value().isEmpty(); });
        QCOMPARE(saved, stored);
    }

    // A replaced file that cannot be put back is named in a box with the cause and where its former
    // bytes are; the discard itself goes on.
    void discardTellsWhyAFileCannotBeRestored()
    {
        ScriptedDialogs dialogs;
        PackageWizard& w = wizardWithLibrary(dialogs, QStringLiteral("A"), QStringLiteral("a.c"));
        w.clickAdd();
        w.clickNext();
        w.libraryNameEdit()->setText(QStringLiteral("B"));
        w.clickNext();
        // B replaces A's a.c with new bytes after Yes.
        dialogs.chooseFiles({ sourceFile(QStringLiteral("blocked/a.c"), "int y;\n") });
        dialogs.answerBox(MessageBox::Answer::Yes);
        w.clickAdd();
        // A folder in the file's place: no file can replace it.
        const QString target = w.package()->WorkFolder + QStringLiteral("Uses/a.c");
        // The replaced file is deleted and a folder with content is made in its place.
        QVERIFY(QFile::remove(target));
        QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));

        // Queues Yes for the discard question and Ok for the error box that follows.
        dialogs.clear();
        dialogs.answerBox(MessageBox::Answer::Yes);
        dialogs.answerBox(MessageBox::Answer::Ok);
        w.reject();
        QVERIFY(dialogs.allAnswered());
        QCOMPARE(dialogs.boxes().size(), qsizetype(2));
        QCOMPARE(dialogs.boxes().at(1).kind, MessageBox::Kind::Error);
        // The box must name the file and the cause, then a path; the expression captures that
        // path, whose file must hold A's old bytes.
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("^Can not restore file 'a\\.c': Is a directory\\.\r\nIts former "
                                                "content is kept in '(.+)'\\.$"))
                  .match(dialogs.boxes().at(1).text);
        QVERIFY2(match.hasMatch(), qPrintable(dialogs.boxes().at(1).text));
        QFile kept(match.captured(1));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("int x;\n"));
        // The discard still finishes: back at libraries with only A.
        QCOMPARE(w.step(), int(wsLibraries));
        QCOMPARE(w.package()->Libraries.size(), size_t(1));
        closeWizard(w, dialogs);
    }

    void deviceSteps()
    {
        ScriptedDialogs dialogs;
        // Builds a package and a library with one main file, then walks to the device step.
        PackageWizard& w = showWizard();
        toLibraries(w);
        w.clickAdd();
        w.clickNext();
        w.clickNext();
        dialogs.chooseFiles({ sourceFile("d.c") });
        w.clickAdd();
        w.clickNext();
        w.clickNext();
        QCOMPARE(w.step(), int(wsLibraryDevices));
        // The title counts checked devices over all three from the fake installation; none is
        // checked yet.
        QCOMPARE(w.deviceListGroup()->title(), QStringLiteral("Device List (0/3)"));
        dialogs.answerBox(MessageBox::Answer::Ok);
        w.clickNext();
        QCOMPARE(dialogs.boxTexts().last(), QStringLiteral("Library device list can not be empty."));

        // The fifth filter button checks all three.
        w.filterButtons().at(4)->click();
        QCOMPARE(w.deviceListGroup()->title(), QStringLiteral("Device List (3/3)"));
        // The select/deselect box switches the filter buttons' wording: while it reads Deselect
        // the fifth button reads Deselect All and unchecks everything; clicking the box again
        // restores the Select captions.
        w.selectDeselectBox()->click();
        QCOMPARE(w.selectDeselectBox()->text(), QStringLiteral("Deselect"));
        // The box is as wide as its caption needs, whichever it shows.
        QVERIFY(w.selectDeselectBox()->maximumWidth() >= w.selectDeselectBox()->sizeHint().width());
        QCOMPARE(w.filterButtons().at(4)->text(), QStringLiteral("Deselect All"));
        w.filterButtons().at(4)->click();
        QCOMPARE(w.deviceListGroup()->title(), QStringLiteral("Device List (0/3)"));
        w.selectDeselectBox()->click();
        QCOMPARE(w.filterButtons().at(0)->text(), QStringLiteral("Select By Name"));

        // The full list: Back needs no device, Next does.
        w.viewButton()->click();
        // The view button opens the full list of all three devices.
        QCOMPARE(w.step(), int(wsDeviceList));
        QCOMPARE(w.deviceList()->count(), 3);
        w.clickBack();
        QCOMPARE(w.step(), int(wsLibraryDevices));
        w.viewButton()->click();
        dialogs.answerBox(MessageBox::Answer::Ok);
        w.clickNext();
        QCOMPARE(dialogs.boxTexts().last(), QStringLiteral("Library device list can not be empty."));
        QCOMPARE(w.step(), int(wsDeviceList));
        // Checking the second entry adds STM32B to the library at once and updates the count in
        // the title.
        w.deviceList()->item(1)->setCheckState(Qt::Checked);
        QCOMPARE(w.package()->Libraries.back()->Devices.strings(), QStringList { "STM32B" });
        QCOMPARE(w.deviceListGroup()->title(), QStringLiteral("Device List (1/3)"));
        w.clickNext();
        // With a device chosen Next reaches the dependency step, which shows only its group.
        QCOMPARE(w.step(), int(wsDependency));
        QCOMPARE(captions(w.treeModel()), QStringList { "Dependency" });

        // The dependency step wants devices first, then shows what the dialog chose.
        w.package()->Libraries.back()->Devices.clear();
        dialogs.answerBox(MessageBox::Answer::Ok);
        w.clickAdd();
        QCOMPARE(dialogs.boxTexts().last(), QStringLiteral("Go back and select library devices first."));
        w.package()->Libraries.back()->AddDevice(QStringLiteral("STM32A"));
        // dependencyDialog replaces the real dialog; this lambda writes Core as the dependency,
        // and the tree then shows it.
        w.dependencyDialog = [](TLibraryPackage* p) { p->Libraries.back()->Dependencies = QStringList { "Core" }; };
        w.clickAdd();
        QCOMPARE(captions(w.treeModel()), (QStringList { "Dependency", "Core" }));
        w.tree()->selectOnly(topNode(w)->child(0));
        w.clickRemove();
        QVERIFY(w.package()->Libraries.back()->Dependencies.isEmpty());
        // Resets the hook so the wizard no longer calls this lambda.
        w.dependencyDialog = nullptr;
        closeWizard(w, dialogs);
    }

    void closingAsksWhileUnfinished()
    {
        ScriptedDialogs dialogs;
        PackageWizard& w = wizardWithLibrary(dialogs, QStringLiteral("L"), QStringLiteral("l.c"));
        // Three Nexts from libraries reach the end step, whose header is hidden.
        w.clickNext();
        w.clickNext();
        w.clickNext();
        QCOMPARE(w.step(), int(wsEnd));
        QVERIFY(!w.headerVisible());
        // No keeps the package and the wizard; Yes then rejects the dialog and no package reaches
        // the window.
        dialogs.answerBox(MessageBox::Answer::No);
        w.reject();
        QCOMPARE(dialogs.boxTexts().last(), QStringLiteral("Discard current package?"));
        QVERIFY(w.isVisible());
        const QString folder = w.package()->WorkFolder;
        dialogs.answerBox(MessageBox::Answer::Yes);
        w.reject();
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QVERIFY(packages(*m_window).openPackages().isEmpty());
        // The cancelled package's folder goes with the next showing, which starts afresh.
        QVERIFY(QFileInfo(folder).isDir());
        PackageWizard& again = showWizard();
        // Showing again deletes that folder and starts at welcome with Next as the default button
        // and the page buttons not auto-default, so Enter means Next.
        QVERIFY(!QFileInfo(folder).exists());
        QCOMPARE(again.step(), int(wsWelcome));
        QVERIFY(again.nextButton()->isDefault());
        for (QPushButton* pageButton : { again.addButton(), again.removeButton(), again.viewButton() })
            QVERIFY(!pageButton->autoDefault());
        again.clickNext();
        // General info starts empty with no compiler chosen.
        QVERIFY(again.fields()->packageNameEdit()->text().isEmpty());
        QCOMPARE(again.fields()->compilerList()->currentIndex(), -1);
        closeWizard(again, dialogs);
    }

    void welcomeStepClosesWithoutQuestion()
    {
        ScriptedDialogs dialogs;
        PackageWizard& w = showWizard();
        // Escape at an untouched welcome closes without a box.
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QVERIFY(dialogs.boxes().isEmpty());

        // Something typed and then back at the welcome: Cancel asks as the close box does.
        PackageWizard& again = showWizard();
        again.clickNext();
        again.fields()->packageNameEdit()->setText(QStringLiteral("Typed"));
        again.clickBack();
        QCOMPARE(again.step(), int(wsWelcome));
        QVERIFY(again.nextButton()->isDefault());
        for (QPushButton* pageButton : { again.addButton(), again.removeButton(), again.viewButton() })
            QVERIFY(!pageButton->autoDefault());
        // The Cancel button carries a mnemonic; pressing it asks the same question as the close
        // box, and No keeps the wizard open.
        QCOMPARE(again.cancelButton()->text(), QStringLiteral("&Cancel"));
        dialogs.answerBox(MessageBox::Answer::No);
        again.cancelButton()->click();
        QCOMPARE(dialogs.boxTexts(), QStringList { QStringLiteral("Discard current package?") });
        QVERIFY(again.isVisible());
        // Yes closes it with a rejected result.
        dialogs.answerBox(MessageBox::Answer::Yes);
        again.cancelButton()->click();
        QVERIFY(!again.isVisible());
        QCOMPARE(again.result(), int(QDialog::Rejected));

        // A new showing forgets the name typed before.
        PackageWizard& third = showWizard();
        QVERIFY(third.nothingEntered());
        QTest::keyClick(&third, Qt::Key_Escape);
        QVERIFY(!third.isVisible());
        // Escape on the fresh showing asks nothing; the two boxes are both from the second
        // showing.
        QCOMPARE(dialogs.boxes().size(), qsizetype(2));
    }

    // Whatever had the focus when the wizard last closed, Enter in a new showing means Next; Enter
    // never cancels, not even on a focused Cancel.
    void enterIsNextInEveryShowing_data()
    {
        // Two rows: Cancel pressed by the mouse or by Space.
        QTest::addColumn<bool>("byKeyboard"); // how Cancel was pressed: Space on it, or the mouse
        QTest::newRow("mouse") << false;
        QTest::newRow("keyboard") << true;
    }

    void enterIsNextInEveryShowing()
    {
        QFETCH(bool, byKeyboard);
        ScriptedDialogs dialogs;
        PackageWizard& w = showWizard();
        // Waiting for activation makes the key and focus events reach the wizard.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        if (byKeyboard) {
            // Tab as focus reason makes the focus look reached by keyboard.
            w.cancelButton()->setFocus(Qt::TabFocusReason);
            QTest::keyClick(w.cancelButton(), Qt::Key_Space);
        } else {
            QTest::mouseClick(w.cancelButton(), Qt::LeftButton);
        }
        QVERIFY(!w.isVisible());

        PackageWizard& again = showWizard();
        QVERIFY(QTest::qWaitForWindowActive(&again));
        QVERIFY(again.nextButton()->isDefault());
        QVERIFY(!again.cancelButton()->isDefault());
        // Return goes to whichever widget has the focus and must act as Next, moving from welcome
        // to general info.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(again.isVisible());
        QCOMPARE(again.step(), int(wsGeneralInfo));

        // Cancel reached with Tab does not take Enter either.
        again.clickBack();
        // Back to welcome, then Enter on a Tab-focused Cancel: it also goes to Next, landing in
        // general info again with no box asked.
        again.cancelButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(again.cancelButton(), Qt::Key_Enter);
        QVERIFY(again.isVisible());
        QCOMPARE(again.step(), int(wsGeneralInfo));
        QVERIFY(dialogs.boxes().isEmpty());
        closeWizard(again, dialogs);
    }

    // The wizard's adds ask for a new choice of their own kind of file each time.
    void addsOfferNoEarlierChoice()
    {
        ScriptedDialogs dialogs;
        PackageWizard& w = showWizard();
        toLibraries(w);
        // After one library, Next moves to the help step.
        addLibrary(w, dialogs, QStringLiteral("Lib"), QStringLiteral("lib.c"));
        w.clickNext();
        QCOMPARE(w.step(), int(wsHelp));
        // One help file is chosen, then the second Add's dialog is cancelled.
        dialogs.chooseFiles({ sourceFile(QStringLiteral("manual.chm")) });
        w.clickAdd();
        dialogs.cancelFileDialog();
        w.clickAdd();
        const QList<FileDialogs::Request>& asked = dialogs.fileDialogs();
        // Three file requests: the library's main file, then two for help; none proposes a file
        // name, and both help requests use the help filter.
        QCOMPARE(asked.size(), 3);
        QCOMPARE(asked.at(0).filter, w.libraryFileFilter());
        for (const FileDialogs::Request& request : asked)
            QCOMPARE(request.fileName, QString());
        QCOMPARE(asked.at(1).filter, QString::fromLatin1(TreeCommands::HelpFilesFilter));
        QCOMPARE(asked.at(2).filter, asked.at(1).filter);
        // The cancelled dialog adds nothing, leaving one help file.
        QCOMPARE(w.package()->HelpFiles, QStringList { ".\\Help\\manual.chm" });
        closeWizard(w, dialogs);
    }

    void examplesTakeAFileOrAFolder()
    {
        ScriptedDialogs dialogs;
        // One loose file, and a folder Demo holding main.c.
        const QString single = sourceFile("loose/single.c");
        const QString examples = QFileInfo(sourceFile("loose/Demo/main.c")).absolutePath();
        PackageWizard& w = wizardWithLibrary(dialogs, QStringLiteral("L"), QStringLiteral("l.c"));
        w.clickNext();
        w.clickNext();
        // Two Nexts from libraries reach the examples step.
        QCOMPARE(w.step(), int(wsExamples));
        dialogs.chooseFiles({ single });
        w.clickAdd();
        // Example adds use a dialog that takes a file or a folder.
        QCOMPARE(dialogs.fileDialogs().last().mode, FileDialogs::Mode::FileOrFolder);
        dialogs.chooseFiles({ examples });
        w.clickAdd();
        // The tree shows the Demo folder and its main.c before single.c, though the package list
        // has single.c first.
        QCOMPARE(captions(w.treeModel()), (QStringList { "Examples", "Demo", "main.c", "single.c" }));
        // child(1) of the group is single.c, marked as an example file.
        QCOMPARE(topNode(w)->child(1)->data->Kind, nkExampleFile);
        QCOMPARE(w.package()->ExampleFiles, (QStringList { ".\\Examples\\single.c", ".\\Examples\\Demo\\main.c" }));
        QVERIFY(QFile::exists(w.package()->WorkFolder + QStringLiteral("Examples/single.c")));
        closeWizard(w, dialogs);
    }

    void removingAnExampleFolderDeletesItsFiles()
    {
        ScriptedDialogs dialogs;
        const QString examples = QFileInfo(sourceFile("ex/Demo/main.c")).absolutePath();
        // Sub/util.c makes the example folder two levels deep.
        sourceFile("ex/Demo/Sub/util.c");
        PackageWizard& w = wizardWithLibrary(dialogs, QStringLiteral("L"), QStringLiteral("l.c"));
        const QString folder = w.package()->WorkFolder;
        // In help, the group node cannot be removed by key, and no box comes.
        w.clickNext();
        // The group node of a step is never removed.
        w.tree()->selectOnly(topNode(w));
        QTest::keyClick(w.tree(), Qt::Key_Delete);
        QVERIFY(dialogs.boxes().isEmpty());
        QCOMPARE(w.treeModel()->root()->childCount(), 1);
        w.clickNext();
        dialogs.chooseFiles({ examples });
        w.clickAdd();
        // The folder add brings both files, the nested one included.
        QCOMPARE(w.package()->ExampleFiles.size(), qsizetype(2));
        QVERIFY(QFile::exists(folder + QStringLiteral("Examples/Demo/Sub/util.c")));
        // Removing Demo deletes its files, nested ones too, from list and disk, but the Demo
        // folder itself stays.
        w.tree()->selectOnly(topNode(w)->child(0));
        w.clickRemove();
        QVERIFY(w.package()->ExampleFiles.isEmpty());
        QVERIFY(!QFile::exists(folder + QStringLiteral("Examples/Demo/main.c")));
        QVERIFY(!QFile::exists(folder + QStringLiteral("Examples/Demo/Sub/util.c")));
        QVERIFY(QFileInfo(folder + QStringLiteral("Examples/Demo")).isDir());

        // Back to the libraries and forward again: the package keeps its name and folder.
        w.clickBack();
        w.clickBack();
        QCOMPARE(w.package()->Name, QStringLiteral("Pkg"));
        QCOMPARE(w.package()->WorkFolder, folder);
        closeWizard(w, dialogs);
    }

    // The whole road through the window's command: the finished package opens in the window with
    // its files in its working folder, saves and opens again.
    void finishedPackageOpensSavesAndReopens()
    {
        ScriptedDialogs dialogs;
        const QString examples = QFileInfo(sourceFile("examples/Blink/blink.c")).absolutePath();
        sourceFile("examples/Blink/readme.txt", "read me\n");
        QString folder;
        bool driven = false;
        // The window's command shows the wizard modally, so a zero-time timer drives it from
        // inside the modal loop; trigger returns only once the wizard closes.
        QTimer::singleShot(0, this, [&] {
            PackageWizard& w = *packageWizard(*m_window);
            // A failed check must not leave the modal window waiting for a user.
            auto unblock = qScopeGuard([&] {
                if (!driven)
                    w.done(QDialog::Rejected);
            });
            QVERIFY(w.isVisible());
            // Walks to libraries, then Back to general info to fill author and description.
            toLibraries(w, QStringLiteral("Wizarded"));
            w.clickBack();
            w.fields()->authorEdit()->setText(QStringLiteral("Ann"));
            // textEdited is emitted by hand because setText does not emit it, and the wizard is
            // meant to see a typed author.
            emit w.fields()->authorEdit()->textEdited(QStringLiteral("Ann"));
            // Typed with \n; the package stores it with \r\n.
            w.fields()->descriptionEdit()->setPlainText(QStringLiteral("two\nlines"));
            w.clickNext();
            addLibrary(w, dialogs, QStringLiteral("Core"), QStringLiteral("core.c"));
            w.clickNext();
            QCOMPARE(w.step(), int(wsHelp));
            dialogs.chooseFiles({ sourceFile("guide.pdf", "%PDF\n") });
            w.clickAdd();
            w.clickNext();
            QCOMPARE(w.step(), int(wsExamples));
            dialogs.chooseFiles({ examples });
            w.clickAdd();
            QCOMPARE(w.package()->ExampleFiles.size(), qsizetype(2));
            // Back and Next again through examples rebuild the tree, which must still show the
            // folder and both files.
            w.clickBack();
            w.clickNext();
            QCOMPARE(captions(w.treeModel()), (QStringList { "Examples", "Blink", "blink.c", "readme.txt" }));
            w.clickNext();
            // The working folder is read on the end step, before Finish hands it over.
            folder = w.package()->WorkFolder;
            w.clickNext();
            // Set only after all checks passed; a failed check returns from the lambda early and
            // the guard rejects the wizard.
            driven = true;
        });
        m_window->action(ActionId::NewPackageWizard)->trigger();
        // False here means the lambda stopped on a failed check.
        QVERIFY(driven);

        TLibraryPackage* p = packages(*m_window).currentPackage();
        QVERIFY(p);
        QCOMPARE(p->Name, QStringLiteral("Wizarded"));
        QCOMPARE(p->Author, QStringLiteral("Ann"));
        QCOMPARE(p->Description, QStringLiteral("two\r\nlines"));
        QCOMPARE(p->WorkFolder, folder);
        // Handed over as modified, since it was never saved.
        QVERIFY(p->Modified);
        for (const char* rel :
            { "Uses/core.c", "Help/guide.pdf", "Examples/Blink/blink.c", "Examples/Blink/readme.txt" })
            QVERIFY2(QFile::exists(folder + QLatin1String(rel)), rel);

        // A next showing of the wizard must leave the handed-over folder alone.
        PackageWizard& w = showWizard();
        closeWizard(w, dialogs);
        QVERIFY(QFile::exists(folder + QStringLiteral("Uses/core.c")));

        const QString file = m_env.path(QStringLiteral("out/Wizarded.qpkg"));
        QDir().mkpath(QFileInfo(file).absolutePath());
        TLibraryPackage* reopened = savedAndReopened(p, file, dialogs);
        QVERIFY(reopened);
        QCOMPARE(reopened->Name, QStringLiteral("Wizarded"));
        QCOMPARE(reopened->GetCompilerName(), kArmC);
        QCOMPARE(reopened->Libraries.size(), size_t(1));
        QCOMPARE(reopened->Libraries.front()->Name, QStringLiteral("Core"));
        QCOMPARE(reopened->Libraries.front()->Devices.count(), 3);
        QCOMPARE(reopened->HelpFiles, QStringList { ".\\Help\\guide.pdf" });
        QCOMPARE(reopened->ExampleFiles.size(), qsizetype(2));
        // guide.pdf was written with five bytes, and the reopened package's copy has the same
        // size.
        QCOMPARE(QFile(reopened->WorkFolder + QStringLiteral("Help/guide.pdf")).size(), qint64(5));
    }
};

// QTEST_MAIN builds a main that creates the application and runs every private slot; the moc
// include is needed because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TestPackageWizard)
#include "tst_packagewizard.moc"
