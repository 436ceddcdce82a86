/*
 * Runs a modal step-by-step dialog that builds a library package in a TLibraryPackage the wizard
 * owns, with a header panel, a stacked pager of six pages and a Back/Next/Cancel footer. The
 * footer and page buttons switch on m_step and call the act* methods; SetStep clamps the step,
 * ShowStep sets the title, colours, markup, page and buttons for it, and BuildStepTree rebuilds
 * the one tree with a single group for that step. The tree nodes and the package point at each
 * other: BuildStepTree clears the package's and libraries' node handles before refilling them.
 * Remove goes through RemoveSelectedNodes and DeleteNodeData, which also updates the package's
 * lists, and every close goes through reject and FormCloseQuery.
 */
#include "app/wizard/PackageWizard.h"

#include "app/MessageBox.h"
#include "app/compiler/CompilerSelection.h"
#include "app/dependencies/DependencyDialog.h"
#include "app/devices/DeviceSearches.h"
#include "app/help/HelpTopics.h"
#include "app/tree/PackageTree.h"
#include "app/tree/PackageTreeModel.h"
#include "app/tree/PackageTreeView.h"
#include "app/tree/TreeCommands.h"
#include "app/widgets/PackageInfoFields.h"
#include "app/widgets/RichText.h"
#include "app/wizard/PackageWizardSteps.h"
#include "model/FileHelpers.h"
#include "model/LibraryPackage.h"
#include "model/PackageFileFormat.h"
#include "model/TextHelpers.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadialGradient>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Draws a 14 by 14 shaded ball: a transparent image, a disc inset by one pixel (12 by 12), a
// radial gradient from a lighter tint at (5, 5) to the colour itself, and a darker outline; the
// transparent corners let the panel behind show.
QImage ball(const QColor& colour)
{
    QImage image(14, 14, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(5, 5), 8);
    g.setColorAt(0, colour.lighter(180));
    g.setColorAt(1, colour);
    p.setBrush(g);
    p.setPen(colour.darker(140));
    p.drawEllipse(QRectF(1, 1, 12, 12));
    return image;
}

// A read-only rich-text panel that knows the wizard's two step markers.
class WizardHtmlPanel : public QTextBrowser
{
public:
    // Lets the panel blend into the wizard: no frame, no scroll bars and no focus, links are not
    // followed, and the viewport paints nothing, so the brush that paintPanel gives this panel or
    // its page shows through.
    explicit WizardHtmlPanel(QWidget* parent)
        : QTextBrowser(parent)
    {
        setFrameShape(QFrame::NoFrame);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setOpenLinks(false);
        setFocusPolicy(Qt::NoFocus);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("QTextBrowser { background: transparent; }"));
    }

    // Images are matched by file name alone, whatever the rest of the URL is, and drawn in code;
    // any other image name gives an empty variant, so no image is loaded from anywhere. Other
    // resource types go to the base class.
    QVariant loadResource(int type, const QUrl& name) override
    {
        if (type == QTextDocument::ImageResource) {
            const QString file = name.fileName();
            if (file == QLatin1String("blue_ball.gif"))
                return QVariant::fromValue(ball(QColor(0x1e, 0x5a, 0xd2)));
            if (file == QLatin1String("red_ball.gif"))
                return QVariant::fromValue(ball(QColor(0xd2, 0x28, 0x1e)));
            return {};
        }
        return QTextBrowser::loadResource(type, name);
    }
};

// Windows colour values, turned into RGB by RgbFromWindowsColour; the gradient end and the mirror
// colour hold the same value, so the two middle stops of panelBrush share one colour.
constexpr quint32 kLibraryColour = 16445929;
constexpr quint32 kLibraryGradientEnd = 15587527;
constexpr quint32 kLibraryMirrorColour = 15587527;
constexpr quint32 kLibraryMirrorGradientEnd = 16773863;

// Package steps get plain white. Library steps get a gradient in object mode, so 0 to 1 spans the
// height of each widget it paints; the stops at 0.5 and 0.501 give an almost hard edge in the
// middle.
QBrush panelBrush(bool library)
{
    if (!library)
        return QBrush(Qt::white);
    // A colour that runs into its gradient end in the upper half and the mirror pair in the lower one.
    QLinearGradient g(0, 0, 0, 1);
    g.setCoordinateMode(QGradient::ObjectMode);
    g.setColorAt(0, QColor::fromRgb(RgbFromWindowsColour(kLibraryColour)));
    g.setColorAt(0.5, QColor::fromRgb(RgbFromWindowsColour(kLibraryGradientEnd)));
    g.setColorAt(0.501, QColor::fromRgb(RgbFromWindowsColour(kLibraryMirrorColour)));
    g.setColorAt(1, QColor::fromRgb(RgbFromWindowsColour(kLibraryMirrorGradientEnd)));
    return QBrush(g);
}

// Sets the Window role brush and turns on auto fill, since without auto fill the widget would not
// paint its Window brush.
void paintPanel(QWidget* w, const QBrush& brush)
{
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setBrush(QPalette::Window, brush);
    w->setPalette(pal);
}

// Hides the tree's hints: the wizard's tree shows captions only.
class NoToolTips : public QObject
{
public:
    using QObject::QObject;
    // Returning true swallows the tooltip event, so the view never shows one; it is installed on
    // the viewport because that is where the view's tooltip events arrive.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

// The package node and the six group kinds. Remove does nothing when the first selected node is
// one of these, and after a removal a node of these kinds is never selected.
bool isGroupKind(int kind)
{
    switch (kind) {
    case nkPackage:
    case nkLibrariesGroup:
    case nkExamplesGroup:
    case nkHelpGroup:
    case nkDependencyGroup:
    case nkMainFileGroup:
    case nkOtherFilesGroup:
        return true;
    default:
        return false;
    }
}

} // namespace

// ShowStep picks a page by the index in the step table, so the order in which the pages are added
// gives their indices: begin/end 0, general 1, add/remove 2, library name 3, library devices 4,
// view devices 5.
PackageWizard::PackageWizard(DeviceSearches* Searches, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_deviceSearches(Searches)
{
    setObjectName(QStringLiteral("PackageWizard"));
    setWindowTitle(QStringLiteral("New Package Wizard"));
    setModal(true);
    // The default dialog; whoever holds the wizard may put another function in this public member.
    dependencyDialog = ShowDependencyDialog;
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    resize(462, 331);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new WizardHtmlPanel(this);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setFixedHeight(52);
    layout->addWidget(m_header);

    m_pager = new QStackedWidget(this);
    m_pager->setObjectName(QStringLiteral("pager"));
    m_pager->addWidget(createBeginEndPage());
    m_pager->addWidget(createGeneralPage());
    m_pager->addWidget(createAddRemovePage());
    m_pager->addWidget(createLibraryNamePage());
    m_pager->addWidget(createLibraryDevicesPage());
    m_pager->addWidget(createViewDevicesPage());
    layout->addWidget(m_pager, 1);

    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("footer"));
    auto* footer = new QHBoxLayout(m_footer);
    footer->setContentsMargins(8, 6, 8, 6);
    auto* buttons = new QDialogButtonBox(m_footer);
    m_backButton = buttons->addButton(QStringLiteral("&Back"), QDialogButtonBox::ActionRole);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_nextButton = buttons->addButton(QStringLiteral("&Next"), QDialogButtonBox::ActionRole);
    m_nextButton->setObjectName(QStringLiteral("nextButton"));
    m_nextButton->setDefault(true);
    m_cancelButton = buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    footer->addWidget(buttons);
    layout->addWidget(m_footer);
    // Each button runs its own step command: Next is not the dialog's accept.
    connect(m_backButton, &QPushButton::clicked, this, &PackageWizard::clickBack);
    connect(m_nextButton, &QPushButton::clicked, this, &PackageWizard::clickNext);
    connect(m_cancelButton, &QPushButton::clicked, this, &PackageWizard::reject);

    m_openDialog.setFilter(QString());
    // Enter always means Next: no other button, Cancel included, takes the default when it gets the
    // focus, so a button clicked before (in this showing or the last) cannot make Enter close the wizard.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        if (button != m_backButton && button != m_nextButton)
            button->setAutoDefault(false);
    }

    // The wizard's package logs nothing and tells nobody of compiler changes.
    m_package = std::make_unique<TLibraryPackage>();
    // The package's compiler lookup goes through this wizard's compiler box; the lambda captures
    // this, which holds because the wizard owns the package and releases it in its destructor.
    m_package->OnFindCompiler
        = [this](TLibraryPackage*, const QString& name, TCompilerInfo*& info) { return FindCompilerInfo(name, info); };
}

PackageWizard::~PackageWizard()
{
    // The model is cleared while the package still exists, because node data point at the package
    // through Package; only then is the package released.
    m_treeModel->clear();
    m_package.reset();
}

QWidget* PackageWizard::createBeginEndPage()
{
    m_beginEndPage = new QWidget(this);
    m_beginEndPage->setObjectName(QStringLiteral("beginEndPage"));
    auto* layout = new QVBoxLayout(m_beginEndPage);
    m_text = new WizardHtmlPanel(m_beginEndPage);
    m_text->setObjectName(QStringLiteral("text"));
    layout->addWidget(m_text);
    return m_beginEndPage;
}

// Builds the general page: the compiler box reacts only to activated and the three single-line
// fields only to textEdited, both of which come from the user alone.
QWidget* PackageWizard::createGeneralPage()
{
    m_generalPage = new PackageInfoFields(PackageInfoFields::Style::Wizard, this);
    m_generalPage->setObjectName(QStringLiteral("generalPage"));
    // Only the user's choices and edits reach the package; filling the page changes nothing.
    connect(m_generalPage->compilerList(), &QComboBox::activated, this, &PackageWizard::cbCompilerListChange);
    // Name edits only recolour the field; the name reaches the package in ShowStep when the
    // libraries step is entered.
    connect(m_generalPage->packageNameEdit(), &QLineEdit::textChanged, this, &PackageWizard::edPackageNameChange);
    connect(m_generalPage->authorEdit(), &QLineEdit::textEdited, this,
        [this](const QString& text) { m_package->SetAuthor(text); });
    connect(m_generalPage->emailEdit(), &QLineEdit::textEdited, this,
        [this](const QString& text) { m_package->SetEmail(text); });
    connect(m_generalPage->webPageEdit(), &QLineEdit::textEdited, this,
        [this](const QString& text) { m_package->SetWebPage(text); });
    connect(m_generalPage->descriptionEdit(), &QPlainTextEdit::textChanged, this, [this] {
        QString text = m_generalPage->descriptionEdit()->toPlainText();
        // Stores line breaks as CR LF: "a\nb" from the edit becomes "a\r\nb" in the package.
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        m_package->SetDescription(text);
    });
    return m_generalPage;
}

// One tree serves every step that has a tree caption: single selection, no drag or drop, no icons
// (size 0), no tooltips. Delete is routed to RemoveSelectedNodes, and a change of current node
// updates CurrentLibrary through treeFocusChanged.
QWidget* PackageWizard::createAddRemovePage()
{
    m_addRemovePage = new QWidget(this);
    m_addRemovePage->setObjectName(QStringLiteral("addRemovePage"));
    auto* layout = new QHBoxLayout(m_addRemovePage);
    m_treeModel = new PackageTreeModel(this);
    m_tree = new PackageTreeView(m_addRemovePage);
    m_tree->setObjectName(QStringLiteral("tree"));
    m_tree->setPackageModel(m_treeModel);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tree->setDragEnabled(false);
    m_tree->setAcceptDrops(false);
    m_tree->setIconSize(QSize(0, 0));
    m_tree->viewport()->installEventFilter(new NoToolTips(m_tree));
    layout->addWidget(m_tree, 1);
    auto* buttons = new QVBoxLayout;
    m_addButton = new QPushButton(QStringLiteral("&Add"), m_addRemovePage);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_removeButton = new QPushButton(QStringLiteral("&Remove"), m_addRemovePage);
    m_removeButton->setObjectName(QStringLiteral("removeButton"));
    m_editButton = new QPushButton(QStringLiteral("&Edit"), m_addRemovePage);
    m_editButton->setObjectName(QStringLiteral("editButton"));
    buttons->addWidget(m_addButton);
    buttons->addWidget(m_removeButton);
    buttons->addWidget(m_editButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(m_addButton, &QPushButton::clicked, this, &PackageWizard::clickAdd);
    connect(m_removeButton, &QPushButton::clicked, this, &PackageWizard::clickRemove);
    connect(m_editButton, &QPushButton::clicked, this, &PackageWizard::clickEdit);
    connect(m_tree, &PackageTreeView::deletePressed, this, &PackageWizard::RemoveSelectedNodes);
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this, &PackageWizard::treeFocusChanged);
    return m_addRemovePage;
}

// Copies each item's text and data, where the data carries the compiler description pointer that
// FindCompilerInfo reads back. Signals are blocked while the box is refilled, a null Source leaves
// it empty, and index -1 leaves no compiler chosen.
void PackageWizard::SetCompilerItems(const QComboBox* Source)
{
    QComboBox* box = m_generalPage->compilerList();
    const QSignalBlocker blocker(box);
    box->clear();
    if (!Source)
        return;
    for (int i = 0; i < Source->count(); ++i)
        box->addItem(Source->itemText(i), Source->itemData(i));
    box->setCurrentIndex(-1);
}

// Compares item texts without case, so "ABC" finds an item "abc". The first match decides: its
// data is written to Info even when null, and then the result is false, even if a later item
// matches too.
bool PackageWizard::FindCompilerInfo(const QString& ProductName, TCompilerInfo*& Info) const
{
    const QComboBox* box = m_generalPage->compilerList();
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).compare(ProductName, Qt::CaseInsensitive) == 0) {
            Info = static_cast<TCompilerInfo*>(box->itemData(i).value<void*>());
            return Info != nullptr;
        }
    }
    return false;
}

void PackageWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when the window is restored; only a
    // show by the program starts a new run.
    if (!event->spontaneous())
        FormShow();
}

// Restarts the wizard. SetStep comes first: the welcome step builds no group, so the tree is
// emptied and the node handles are cleared before the package is.
void PackageWizard::FormShow()
{
    SetStep(wsWelcome);
    // The window remembers the control that had the focus when it was last closed; every showing
    // starts on Next instead.
    m_nextButton->setDefault(true);
    m_nextButton->setFocus(Qt::OtherFocusReason);
    // The files a former library run brought stay; only its record is dropped.
    m_runFiles.forget();
    m_package->Clear();
    // The fields of a former run must not count as entered.
    m_generalPage->fill(m_package.get());
    m_unfinished = true;
    m_editLibraryIndex = -1;
}

bool PackageWizard::headerVisible() const
{
    // ShowStep hides the header on steps whose header markup is empty.
    return !m_header->isHidden();
}

int PackageWizard::currentPage() const
{
    return m_pager->currentIndex();
}

// In a library step only the header, footer, text page and tree page get the gradient; the general
// and three library pages are repainted, with white, only on package steps.
void PackageWizard::applyColours(bool LibraryStep)
{
    const QBrush brush = panelBrush(LibraryStep);
    paintPanel(m_header, brush);
    paintPanel(m_footer, brush);
    paintPanel(m_beginEndPage, brush);
    paintPanel(m_addRemovePage, brush);
    if (!LibraryStep) {
        for (QWidget* page : std::initializer_list<QWidget*> {
                 m_generalPage, m_libraryNamePage, m_libraryDevicesPage, m_viewDevicesPage })
            paintPanel(page, brush);
    }
}

void PackageWizard::SetStep(int N)
{
    // Clamps before the narrowing cast: SetStep(-1) shows step 0, and a step past the last shows
    // the last.
    m_step = quint8(qBound(0, N, WizardStepCount - 1));
    ShowStep();
    BuildStepTree();
}

// Sets everything that depends on the step from the step table and the markup functions, then runs
// the step's own setup; the Next caption gets an ampersand for its mnemonic.
void PackageWizard::ShowStep()
{
    const WizardStep& s = wizardStep(m_step);
    const bool library = IsLibraryStep(m_step);
    setWindowTitle(library ? m_libraryWizardTitle : QStringLiteral("New Package Wizard"));
    HelpTopics::setTopic(this, library ? HelpTopics::WizardLibrarySteps : HelpTopics::Wizard);
    applyColours(library);
    m_headerMarkup = WizardHeaderMarkup(m_step);
    m_header->setVisible(!m_headerMarkup.isEmpty());
    m_header->setHtml(toRichText(m_headerMarkup));
    m_textMarkup = WizardTextMarkup(m_step);
    m_text->setHtml(toRichText(m_textMarkup));
    m_text->setContentsMargins(WizardTextIndent(m_step), 0, 0, 0);
    m_pager->setCurrentIndex(s.page);
    m_backButton->setEnabled(s.backEnabled);
    m_nextButton->setText(QStringLiteral("&") + QString::fromUtf8(s.nextCaption));
    const bool tree = s.treeCaption != nullptr;
    m_addButton->setVisible(tree);
    m_removeButton->setVisible(tree);
    // Edit appears only on the libraries step, while Add and Remove appear on every step that has
    // a tree caption.
    m_editButton->setVisible(m_step == wsLibraries);

    switch (m_step) {
    case wsGeneralInfo:
        // Refills the fields from the package each time the step is shown, so going back shows
        // what the package holds.
        m_generalPage->fill(m_package.get());
        break;
    case wsLibraries:
        // The package name is taken from the edit as the libraries step is entered; before that it
        // lives only in the edit.
        m_package->SetName(m_generalPage->packageNameEdit()->text());
        break;
    case wsLibraryName:
        showLibraryNameStep();
        break;
    case wsLibraryDevices:
        SelectDeselectCBClick();
        UpdateDeviceCount();
        break;
    default:
        break;
    }
}

TreeNode* PackageWizard::addGroupNode(int Kind, const QString& Caption, const QString& Path)
{
    // A top-level node carrying the package pointer, which DeleteNodeData needs to reach the
    // package's lists.
    TreeNode* node = m_treeModel->appendChild(m_treeModel->root());
    node->data->Kind = TNodeKind(Kind);
    node->data->Caption = Caption;
    node->data->Path = Path;
    node->data->Package = m_package.get();
    return node;
}

void PackageWizard::BuildStepTree()
{
    // Updates are off while the model is refilled, so the view paints the new tree once.
    m_tree->setUpdatesEnabled(false);
    {
        // Clearing the tree is no change of focus the user made.
        const QSignalBlocker blocker(m_tree->selectionModel());
        m_treeModel->clear();
    }
    // The handles point into the tree just cleared; only the step below sets them again.
    m_package->LibrariesNode = m_package->HelpNode = m_package->ExamplesNode = m_package->PackageNode = nullptr;
    for (auto& library : m_package->Libraries)
        library->LibraryNode = library->DependencyNode = library->MainFileNode = library->OtherFilesNode = nullptr;

    const WizardStep& s = wizardStep(m_step);
    const QString caption = s.treeCaption ? QString::fromUtf8(s.treeCaption) : QString();
    TreeNode* group = nullptr;
    TLibrary* library = currentLibrary();
    // Each step builds at most one group; the file and dependency steps build none when no library
    // is current.
    switch (m_step) {
    case wsLibraries: {
        group = addGroupNode(nkLibrariesGroup, caption, QString());
        m_package->LibrariesNode = group;
        // Library nodes are added in the order of Libraries, so a node's row equals its library's
        // index; treeFocusChanged relies on this.
        for (size_t i = 0; i < m_package->Libraries.size(); ++i) {
            TreeNode* node = nullptr;
            TBasicNodeData* d = AddDataNode(group, &node);
            d->Kind = nkLibrary;
            d->Caption = m_package->Libraries[i]->Name;
            d->Package = m_package.get();
            m_package->Libraries[i]->LibraryNode = node;
        }
        break;
    }
    case wsHelp: {
        group = addGroupNode(nkHelpGroup, caption, QString::fromLatin1(PackageFileFormat::HelpPrefix));
        m_package->HelpNode = group;
        // The loop runs over a copy, so changes AddHelpFileNode makes to HelpFiles cannot disturb
        // it.
        const QStringList files = m_package->HelpFiles;
        for (const QString& file : files)
            AddHelpFileNode(group, file);
        break;
    }
    case wsExamples: {
        group = addGroupNode(nkExamplesGroup, caption, QString::fromLatin1(PackageFileFormat::ExamplesPrefix));
        m_package->ExamplesNode = group;
        AddStoredExampleFileNodes(group, m_package->ExampleFiles);
        break;
    }
    case wsMainFiles:
    case wsOtherFiles:
        if (library) {
            const bool main = m_step == wsMainFiles;
            group = addGroupNode(main ? nkMainFileGroup : nkOtherFilesGroup, caption,
                QString::fromLatin1(PackageFileFormat::UsesPrefix));
            (main ? library->MainFileNode : library->OtherFilesNode) = group;
            fillFileGroup(group, main);
        }
        break;
    case wsDependency:
        if (library) {
            group = addGroupNode(nkDependencyGroup, caption, QString());
            library->DependencyNode = group;
            fillDependencies();
        }
        break;
    default:
        break;
    }
    if (group)
        m_tree->expandNode(group);
    m_tree->setUpdatesEnabled(true);

    // Selects the current library again after the rebuild; group is never null on this step. The
    // focus is moved only when the tree is visible.
    if (m_step == wsLibraries && m_package->CurrentLibrary != -1) {
        if (TreeNode* node = group->child(m_package->CurrentLibrary)) {
            m_tree->selectOnly(node);
            if (m_tree->isVisible())
                m_tree->setFocus();
        }
    }
}

TLibrary* PackageWizard::currentLibrary() const
{
    const int i = m_package->CurrentLibrary;
    // Null for -1 and for any index outside Libraries, such as one left over after a library was
    // removed.
    return i >= 0 && i < int(m_package->Libraries.size()) ? m_package->Libraries[size_t(i)].get() : nullptr;
}

bool PackageWizard::ValidateStep()
{
    // Only the general and library name steps check typed text; every other step passes an empty
    // string.
    const QString text = m_step == wsGeneralInfo ? m_generalPage->packageNameEdit()->text()
        : m_step == wsLibraryName                ? m_libraryNameEdit->text()
                                                 : QString();
    // An empty message means the step is valid; otherwise the message is shown and the step stays.
    const QString message = ValidateWizardStep(m_step, m_package.get(), text, m_editLibraryIndex);
    if (message.isEmpty())
        return true;
    MessageBox::error(message, this);
    return false;
}

void PackageWizard::clickBack()
{
    // The public click methods can be called directly, so a disabled Back is checked here.
    if (!m_backButton->isEnabled())
        return;
    // The device list step returns to the library devices step instead of the step numbered one
    // lower.
    if (m_step == wsDeviceList)
        actGotoStepLibraryDevices();
    else
        actStepDown();
}

void PackageWizard::clickNext()
{
    // The end steps finish the package or save the library; the device list step goes on to the
    // dependency step; all others validate and move up one.
    switch (m_step) {
    case wsEnd:
        actFinishPackage();
        break;
    case wsLibraryEnd:
        actSaveLibrary();
        break;
    case wsDeviceList:
        actGotoStepLibraryDependency();
        break;
    default:
        actStepUp();
        break;
    }
}

void PackageWizard::clickAdd()
{
    switch (m_step) {
    case wsLibraries:
        actAddLibrary();
        break;
    case wsHelp:
        actAddHelp();
        break;
    case wsExamples:
        actAddExamples();
        break;
    case wsMainFiles:
        addLibraryFiles(true);
        break;
    case wsOtherFiles:
        addLibraryFiles(false);
        break;
    case wsDependency:
        actAddDependency();
        break;
    default:
        break;
    }
}

void PackageWizard::clickRemove()
{
    RemoveSelectedNodes();
}

void PackageWizard::clickEdit()
{
    if (m_step == wsLibraries)
        actEditLibrary();
}

void PackageWizard::actStepUp()
{
    if (ValidateStep())
        SetStep(m_step + 1);
}

void PackageWizard::actStepDown()
{
    if (m_step > 0)
        SetStep(m_step - 1);
}

void PackageWizard::actFinishPackage()
{
    // Cleared before accept, so unfinished() reports a finished package to whoever reads it after
    // Accepted.
    m_unfinished = false;
    accept();
}

void PackageWizard::cbCompilerListChange()
{
    // When the box yields no compiler nothing changes; otherwise the library file filter is
    // rebuilt from the new compiler's library and source extensions and the by-library device
    // selection is dropped.
    if (!TakeCompilerFromBox(m_generalPage->compilerList(), m_package.get(), this))
        return;
    m_libraryFileFilter = MakeLibraryFileFilter(m_package->Compiler.LibraryExt, m_package->Compiler.SourceExt);
    m_deviceSearches->ClearSelectByLibraryList();
}

void PackageWizard::edPackageNameChange()
{
    m_generalPage->updateNameColour();
}

void PackageWizard::treeFocusChanged()
{
    if (m_step != wsLibraries)
        return;
    TreeNode* node = m_tree->focusedNode();
    // Only a library node names a library; the group node above them names none.
    m_package->CurrentLibrary = node && node->data->Kind == nkLibrary ? node->index() : -1;
}

void PackageWizard::actAddHelp()
{
    // The help group node exists only while the help step's tree does.
    if (!m_package->HelpNode)
        return;
    if (!m_openDialog.chooseNew(QString::fromLatin1(TreeCommands::HelpFilesFilter), this))
        return;
    auto* group = static_cast<TreeNode*>(m_package->HelpNode);
    const QStringList files = m_openDialog.files();
    for (const QString& file : files) {
        // Files are added in the order chosen; the first failure stops the rest, though those
        // added before it stay.
        if (AddHelpFileNode(group, file) == AddResult::Failed)
            break;
    }
    m_tree->expandNode(group);
    // The next dialog opens in the folder of the file last chosen.
    m_openDialog.setInitialDir(QFileInfo(m_openDialog.fileName()).absolutePath());
}

void PackageWizard::actAddExamples()
{
    if (!m_package->ExamplesNode)
        return;
    if (!m_folderDialog.execute(this))
        return;
    // A single file is added on its own; anything else is added as a folder of examples.
    auto* group = static_cast<TreeNode*>(m_package->ExamplesNode);
    // The browser picks a single example file as well as a folder.
    const QString path = m_folderDialog.fileName();
    if (QFileInfo(path).isFile())
        AddExampleFileNode(group, path);
    else
        AddExampleFolder(group, path);
    m_tree->expandNode(group);
}

void PackageWizard::RemoveSelectedNodes()
{
    const QList<TreeNode*> selected = m_tree->selectedNodes();
    if (selected.isEmpty()) {
        MessageBox::error(QStringLiteral("Nothing selected."), this);
        return;
    }
    // Only the first selected node is checked, which covers the whole selection since only one
    // node can be selected.
    if (isGroupKind(selected.first()->data->Kind))
        return;
    TreeNode* next = nullptr;
    try {
        // The removed node must not hand the focus to a neighbour: no library is current afterwards.
        if (m_tree->selectionModel()->currentIndex().isValid()) {
            // Clearing the current index first keeps the model from moving it to a neighbour when
            // the row goes, which would make that library current; the same holds for the blocker
            // in the loop.
            m_tree->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
            treeFocusChanged();
        }
        for (TreeNode* node : selected) {
            // The node selected afterwards is the next sibling, else the previous one, else the
            // parent: removing B from libraries A, B, C selects C, removing C selects B, and
            // removing the only library gives the group, which is not selected.
            next = node->nextSibling();
            if (!next)
                next = node->previousSibling();
            if (!next)
                next = node->parent;
            // The package's lists are updated before the node is deleted, while its data can still
            // be read.
            DeleteNodeData(node);
            const QSignalBlocker blocker(m_tree->selectionModel());
            m_treeModel->deleteNode(node);
        }
    } catch (...) {
        // Any exception from removing leaves nothing selected and selects no neighbour.
        m_tree->selectionModel()->clearSelection();
        return;
    }
    m_tree->selectionModel()->clearSelection();
    if (next && next->parent && !isGroupKind(next->data->Kind)) {
        const QSignalBlocker blocker(m_tree->selectionModel());
        m_tree->selectionModel()->select(
            m_treeModel->indexOf(next), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    m_tree->viewport()->update();
}

// Removes what a node stands for from its package, then does the same for each child; a node
// without a package still has its children visited.
void PackageWizard::DeleteNodeData(TreeNode* Node)
{
    if (!Node)
        return;
    TBasicNodeData* d = Node->data.get();
    TLibraryPackage* package = d->Package;
    if (package) {
        switch (d->Kind) {
        case nkLibrary:
            // The library is taken from the package's list by pointer, which releases the
            // package's ownership of it.
            if (TLibrary* library = GetNodeLibrary(Node)) {
                for (auto it = package->Libraries.begin(); it != package->Libraries.end(); ++it) {
                    if (it->get() == library) {
                        package->Libraries.erase(it);
                        break;
                    }
                }
            }
            package->SetModified(true);
            break;
        case nkExampleFile:
        case nkHelpFile: {
            QStringList& list = d->Kind == nkExampleFile ? package->ExampleFiles : package->HelpFiles;
            list.removeAll(d->Path);
            // The file itself is also deleted from the package's folder when PackageFilePath gives
            // it a path.
            const QString path = PackageFilePath(package, d->Path);
            if (!path.isEmpty())
                QFile::remove(path);
            package->SetModified(true);
            break;
        }
        case nkSourceFile:
        case nkCompiledFile:
            if (TLibrary* library = currentLibrary()) {
                library->Files.removeAll(d->Path);
                // Removing the one file of the main file group leaves the library with no main
                // file.
                if (Node->parent && Node->parent->data->Kind == nkMainFileGroup && Node->parent->childCount() == 1)
                    library->MainFile.clear();
            }
            package->SetModified(true);
            break;
        case nkDependency:
            if (TLibrary* library = currentLibrary()) {
                // Removes the first entry that IndexOfText finds for the caption; a dependency not
                // found changes nothing in the list.
                const qsizetype i = IndexOfText(library->Dependencies, d->Caption);
                if (i >= 0)
                    library->Dependencies.removeAt(i);
            }
            package->SetModified(true);
            break;
        default:
            break;
        }
    }
    for (auto& child : Node->children)
        DeleteNodeData(child.get());
}

bool PackageWizard::nothingEntered() const
{
    const TLibraryPackage& p = *m_package;
    // The name edit is checked as well, because the typed name reaches the package only on the
    // libraries step.
    return m_generalPage->packageNameEdit()->text().isEmpty() && p.Name.isEmpty()
        && p.Compiler.GetProductName().isEmpty() && p.Author.isEmpty() && p.Email.isEmpty() && p.WebPage.isEmpty()
        && p.Description.isEmpty() && p.Libraries.empty() && p.HelpFiles.isEmpty() && p.ExampleFiles.isEmpty();
}

bool PackageWizard::FormCloseQuery()
{
    // Closing during the library steps discards the library run and keeps the wizard open.
    if (m_step >= wsLibraryWelcome && m_step <= wsLibraryEnd) {
        discardLibraryRun();
        return false;
    }
    // After Finish the window closes without a question.
    if (!m_unfinished)
        return true;
    // On the welcome step with nothing entered there is nothing to lose.
    if (m_step == wsWelcome && nothingEntered())
        return true;
    return MessageBox::confirmation(QStringLiteral("Discard current package?"), MessageBox::Buttons::YesNo, this)
        == MessageBox::Answer::Yes;
}

void PackageWizard::reject()
{
    // The close box and Esc both end here; the questions decide whether the window closes.
    if (FormCloseQuery())
        QDialog::reject();
}
