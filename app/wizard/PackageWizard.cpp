#include "app/wizard/PackageWizard.h"

#include "app/MessageBox.h"
#include "app/compiler/CompilerSelection.h"
#include "app/dependencies/DependencyDialog.h"
#include "app/devices/DeviceSearches.h"
#include "app/tree/PackageTree.h"
#include "app/tree/PackageTreeModel.h"
#include "app/tree/PackageTreeView.h"
#include "app/wizard/PackageWizardSteps.h"
#include "model/FileHelpers.h"
#include "model/LibraryPackage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// The wizard's rich texts size their fonts in points; Qt reads HTML font sizes as steps.
QString toQtRichText(const QString& markup)
{
    static const QRegularExpression sizeAttr(QStringLiteral("\\s*size\\s*=\\s*\"?(\\d+)\"?"));
    QString result = markup;
    QRegularExpressionMatch m = sizeAttr.match(result);
    while (m.hasMatch()) {
        const QString style = QStringLiteral(" style=\"font-size:%1pt\"").arg(m.captured(1));
        result.replace(m.capturedStart(), m.capturedLength(), style);
        m = sizeAttr.match(result, m.capturedStart() + style.size());
    }
    return result;
}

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

constexpr quint32 kLibraryColour = 16445929;
constexpr quint32 kLibraryGradientEnd = 15587527;
constexpr quint32 kLibraryMirrorColour = 15587527;
constexpr quint32 kLibraryMirrorGradientEnd = 16773863;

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
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ToolTip)
            return true;
        return QObject::eventFilter(watched, event);
    }
};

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

qsizetype indexOfText(const QStringList& list, const QString& text)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

PackageWizard::PackageWizard(DeviceSearches* Searches, QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_deviceSearches(Searches)
{
    setObjectName(QStringLiteral("PackageWizard"));
    setWindowTitle(QStringLiteral("New Package Wizard"));
    setModal(true);
    dependencyDialog = ShowDependencyDialog;
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
    resize(462, 331);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnHeader = new WizardHtmlPanel(this);
    pnHeader->setObjectName(QStringLiteral("pnHeader"));
    pnHeader->setFixedHeight(52);
    layout->addWidget(pnHeader);

    Pager = new QStackedWidget(this);
    Pager->setObjectName(QStringLiteral("Pager"));
    Pager->addWidget(createBeginEndPage());
    Pager->addWidget(createGeneralPage());
    Pager->addWidget(createAddRemovePage());
    Pager->addWidget(createLibraryNamePage());
    Pager->addWidget(createLibraryDevicesPage());
    Pager->addWidget(createViewDevicesPage());
    layout->addWidget(Pager, 1);

    pnFooter = new QWidget(this);
    pnFooter->setObjectName(QStringLiteral("pnFooter"));
    auto* footer = new QHBoxLayout(pnFooter);
    footer->setContentsMargins(8, 6, 8, 6);
    footer->addStretch(1);
    btnBack = new QPushButton(QStringLiteral("Back"), pnFooter);
    btnBack->setObjectName(QStringLiteral("btnBack"));
    btnNext = new QPushButton(QStringLiteral("Next"), pnFooter);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnNext->setDefault(true);
    footer->addWidget(btnBack);
    footer->addWidget(btnNext);
    layout->addWidget(pnFooter);
    connect(btnBack, &QPushButton::clicked, this, &PackageWizard::clickBack);
    connect(btnNext, &QPushButton::clicked, this, &PackageWizard::clickNext);

    OpenDialog1.setFilter(QString());

    // The wizard's package logs nothing and tells nobody of compiler changes.
    Package = std::make_unique<TLibraryPackage>();
    Package->OnFindCompiler
        = [this](TLibraryPackage*, const QString& name, TCompilerInfo*& info) { return FindCompilerInfo(name, info); };
}

PackageWizard::~PackageWizard()
{
    if (PackageTree == m_treeModel)
        PackageTree = nullptr;
    m_treeModel->clear();
    Package.reset();
}

QWidget* PackageWizard::createBeginEndPage()
{
    pgBeginEnd = new QWidget(this);
    pgBeginEnd->setObjectName(QStringLiteral("pgBeginEnd"));
    auto* layout = new QVBoxLayout(pgBeginEnd);
    pnText = new WizardHtmlPanel(pgBeginEnd);
    pnText->setObjectName(QStringLiteral("pnText"));
    layout->addWidget(pnText);
    return pgBeginEnd;
}

QWidget* PackageWizard::createGeneralPage()
{
    pgGeneral = new QWidget(this);
    pgGeneral->setObjectName(QStringLiteral("pgGeneral"));
    auto* layout = new QHBoxLayout(pgGeneral);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    auto field = [&](const char* label, QWidget* w, const char* name) {
        w->setObjectName(QString::fromUtf8(name));
        left->addWidget(new QLabel(QString::fromUtf8(label), pgGeneral));
        left->addWidget(w);
    };
    cbCompilerList = new QComboBox(pgGeneral);
    field("Target compiler:", cbCompilerList, "cbCompilerList");
    edPackageName = new QLineEdit(pgGeneral);
    field("Package name:", edPackageName, "edPackageName");
    edAuthor = new QLineEdit(pgGeneral);
    field("Author:", edAuthor, "edAuthor");
    edEmailAddress = new QLineEdit(pgGeneral);
    field("Contact email address:", edEmailAddress, "edEmailAddress");
    edWebPage = new QLineEdit(pgGeneral);
    field("Web page:", edWebPage, "edWebPage");
    left->addStretch(1);
    layout->addLayout(left, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Package description:"), pgGeneral));
    mPackageDescription = new QPlainTextEdit(pgGeneral);
    mPackageDescription->setObjectName(QStringLiteral("mPackageDescription"));
    right->addWidget(mPackageDescription, 1);
    layout->addLayout(right, 1);

    // Only the user's choices and edits reach the package; filling the page changes nothing.
    connect(cbCompilerList, &QComboBox::activated, this, &PackageWizard::cbCompilerListChange);
    connect(edPackageName, &QLineEdit::textChanged, this, &PackageWizard::edPackageNameChange);
    connect(edAuthor, &QLineEdit::textEdited, this, [this](const QString& text) { Package->SetAuthor(text); });
    connect(edEmailAddress, &QLineEdit::textEdited, this, [this](const QString& text) { Package->SetEmail(text); });
    connect(edWebPage, &QLineEdit::textEdited, this, [this](const QString& text) { Package->SetWebPage(text); });
    connect(mPackageDescription, &QPlainTextEdit::textChanged, this, [this] {
        if (m_filling)
            return;
        QString text = mPackageDescription->toPlainText();
        text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        Package->SetDescription(text);
    });
    return pgGeneral;
}

QWidget* PackageWizard::createAddRemovePage()
{
    pgAddRemove = new QWidget(this);
    pgAddRemove->setObjectName(QStringLiteral("pgAddRemove"));
    auto* layout = new QHBoxLayout(pgAddRemove);
    m_treeModel = new PackageTreeModel(this);
    vt1 = new PackageTreeView(pgAddRemove);
    vt1->setObjectName(QStringLiteral("vt1"));
    vt1->setPackageModel(m_treeModel);
    vt1->setSelectionMode(QAbstractItemView::SingleSelection);
    vt1->setDragEnabled(false);
    vt1->setAcceptDrops(false);
    vt1->setIconSize(QSize(0, 0));
    vt1->viewport()->installEventFilter(new NoToolTips(vt1));
    layout->addWidget(vt1, 1);
    auto* buttons = new QVBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("Add"), pgAddRemove);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnRemove = new QPushButton(QStringLiteral("Remove"), pgAddRemove);
    btnRemove->setObjectName(QStringLiteral("btnRemove"));
    btnEdit = new QPushButton(QStringLiteral("Edit"), pgAddRemove);
    btnEdit->setObjectName(QStringLiteral("btnEdit"));
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnRemove);
    buttons->addWidget(btnEdit);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(btnAdd, &QPushButton::clicked, this, &PackageWizard::clickAdd);
    connect(btnRemove, &QPushButton::clicked, this, &PackageWizard::clickRemove);
    connect(btnEdit, &QPushButton::clicked, this, &PackageWizard::clickEdit);
    connect(vt1, &PackageTreeView::deletePressed, this, &PackageWizard::RemoveSelectedNodes);
    connect(vt1->selectionModel(), &QItemSelectionModel::currentChanged, this, &PackageWizard::vt1FocusChanged);
    return pgAddRemove;
}

void PackageWizard::SetCompilerItems(const QComboBox* Source)
{
    const QSignalBlocker blocker(cbCompilerList);
    cbCompilerList->clear();
    if (!Source)
        return;
    for (int i = 0; i < Source->count(); ++i)
        cbCompilerList->addItem(Source->itemText(i), Source->itemData(i));
    cbCompilerList->setCurrentIndex(-1);
}

bool PackageWizard::FindCompilerInfo(const QString& ProductName, TCompilerInfo*& Info) const
{
    for (int i = 0; i < cbCompilerList->count(); ++i) {
        if (cbCompilerList->itemText(i).compare(ProductName, Qt::CaseInsensitive) == 0) {
            Info = static_cast<TCompilerInfo*>(cbCompilerList->itemData(i).value<void*>());
            return Info != nullptr;
        }
    }
    return false;
}

void PackageWizard::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void PackageWizard::FormShow()
{
    SetStep(wsWelcome);
    PackageTree = m_treeModel;
    Package->Clear();
    Unfinished = true;
    EditLibraryIndex = -1;
}

bool PackageWizard::headerVisible() const
{
    return !pnHeader->isHidden();
}

int PackageWizard::currentPage() const
{
    return Pager->currentIndex();
}

void PackageWizard::applyColours(bool LibraryStep)
{
    const QBrush brush = panelBrush(LibraryStep);
    paintPanel(pnHeader, brush);
    paintPanel(pnFooter, brush);
    paintPanel(pgBeginEnd, brush);
    paintPanel(pgAddRemove, brush);
    if (!LibraryStep) {
        for (QWidget* page : { pgGeneral, pgLibraryName, pgLibraryDevices, pgViewDevices })
            paintPanel(page, brush);
    }
}

void PackageWizard::SetStep(int N)
{
    Step = quint8(qBound(0, N, WizardStepCount - 1));
    ShowStep();
    BuildStepTree();
}

void PackageWizard::ShowStep()
{
    const WizardStep& s = wizardStep(Step);
    const bool library = IsLibraryStep(Step);
    setWindowTitle(library ? LibraryWizardTitle : QStringLiteral("New Package Wizard"));
    applyColours(library);
    m_headerMarkup = WizardHeaderMarkup(Step);
    pnHeader->setVisible(!m_headerMarkup.isEmpty());
    pnHeader->setHtml(toQtRichText(m_headerMarkup));
    m_textMarkup = WizardTextMarkup(Step);
    pnText->setHtml(toQtRichText(m_textMarkup));
    pnText->setContentsMargins(WizardTextIndent(Step), 0, 0, 0);
    Pager->setCurrentIndex(s.page);
    btnBack->setText(QStringLiteral("Back"));
    btnBack->setEnabled(s.backEnabled);
    btnNext->setText(QString::fromUtf8(s.nextCaption));
    const bool tree = s.treeCaption != nullptr;
    btnAdd->setVisible(tree);
    btnRemove->setVisible(tree);
    btnEdit->setVisible(Step == wsLibraries);

    switch (Step) {
    case wsGeneralInfo: {
        m_filling = true;
        const QSignalBlocker b1(edPackageName);
        const QSignalBlocker b2(edAuthor);
        const QSignalBlocker b3(edEmailAddress);
        const QSignalBlocker b4(edWebPage);
        SelectCompilerItem(cbCompilerList, Package->GetCompilerName());
        edPackageName->setText(Package->Name);
        edAuthor->setText(Package->Author);
        edEmailAddress->setText(Package->Email);
        edWebPage->setText(Package->WebPage);
        mPackageDescription->setPlainText(
            QString(Package->Description).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        m_filling = false;
        edPackageNameChange();
        break;
    }
    case wsLibraries:
        Package->SetName(edPackageName->text());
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
    TreeNode* node = m_treeModel->appendChild(m_treeModel->root());
    node->data->Kind = TNodeKind(Kind);
    node->data->Caption = Caption;
    node->data->Path = Path;
    node->data->Package = Package.get();
    return node;
}

void PackageWizard::BuildStepTree()
{
    vt1->setUpdatesEnabled(false);
    {
        // Clearing the tree is no change of focus the user made.
        const QSignalBlocker blocker(vt1->selectionModel());
        m_treeModel->clear();
    }
    // The handles point into the tree just cleared; only the step below sets them again.
    Package->LibrariesNode = Package->HelpNode = Package->ExamplesNode = Package->PackageNode = nullptr;
    for (auto& library : Package->Libraries)
        library->LibraryNode = library->DependencyNode = library->MainFileNode = library->OtherFilesNode = nullptr;

    const WizardStep& s = wizardStep(Step);
    const QString caption = s.treeCaption ? QString::fromUtf8(s.treeCaption) : QString();
    TreeNode* group = nullptr;
    TLibrary* library = currentLibrary();
    switch (Step) {
    case wsLibraries: {
        group = addGroupNode(nkLibrariesGroup, caption, QString());
        Package->LibrariesNode = group;
        for (size_t i = 0; i < Package->Libraries.size(); ++i) {
            TreeNode* node = nullptr;
            TBasicNodeData* d = AddDataNode(group, &node);
            d->Kind = nkLibrary;
            d->Caption = Package->Libraries[i]->Name;
            d->Package = Package.get();
            Package->Libraries[i]->LibraryNode = node;
        }
        break;
    }
    case wsHelp: {
        group = addGroupNode(nkHelpGroup, caption, QStringLiteral(".\\Help\\"));
        Package->HelpNode = group;
        const QStringList files = Package->HelpFiles;
        for (const QString& file : files)
            AddHelpFileNode(group, file);
        break;
    }
    case wsExamples: {
        group = addGroupNode(nkExamplesGroup, caption, QStringLiteral(".\\Examples\\"));
        Package->ExamplesNode = group;
        const QStringList files = Package->ExampleFiles;
        for (QString file : files) {
            const qsizetype at = file.indexOf(QLatin1String(".\\Examples\\"));
            if (at >= 0)
                file.remove(at, 11);
            AddExampleFileNode(group, file);
        }
        break;
    }
    case wsMainFiles:
    case wsOtherFiles:
        if (library) {
            const bool main = Step == wsMainFiles;
            group = addGroupNode(main ? nkMainFileGroup : nkOtherFilesGroup, caption, QStringLiteral(".\\Uses\\"));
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
        vt1->expandNode(group);
    vt1->setUpdatesEnabled(true);

    if (Step == wsLibraries && Package->CurrentLibrary != -1) {
        if (TreeNode* node = group->child(Package->CurrentLibrary)) {
            vt1->selectOnly(node);
            if (vt1->isVisible())
                vt1->setFocus();
        }
    }
}

TLibrary* PackageWizard::currentLibrary() const
{
    const int i = Package->CurrentLibrary;
    return i >= 0 && i < int(Package->Libraries.size()) ? Package->Libraries[size_t(i)].get() : nullptr;
}

bool PackageWizard::ValidateStep()
{
    const QString text = Step == wsGeneralInfo ? edPackageName->text()
        : Step == wsLibraryName                ? edLibraryName->text()
                                               : QString();
    const QString message = ValidateWizardStep(Step, Package.get(), text, EditLibraryIndex);
    if (message.isEmpty())
        return true;
    MessageBox::error(message, this);
    return false;
}

void PackageWizard::clickBack()
{
    if (!btnBack->isEnabled())
        return;
    if (Step == wsDeviceList)
        actGotoStepLibraryDevices();
    else
        actStepDown();
}

void PackageWizard::clickNext()
{
    switch (Step) {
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
    switch (Step) {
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
    if (Step == wsLibraries)
        actEditLibrary();
}

void PackageWizard::actStepUp()
{
    if (ValidateStep())
        SetStep(Step + 1);
}

void PackageWizard::actStepDown()
{
    if (Step > 0)
        SetStep(Step - 1);
}

void PackageWizard::actFinishPackage()
{
    Unfinished = false;
    accept();
}

void PackageWizard::cbCompilerListChange()
{
    if (!TakeCompilerFromBox(cbCompilerList, Package.get(), this))
        return;
    LibraryFileFilter = MakeLibraryFileFilter(Package->Compiler.LibraryExt, Package->Compiler.SourceExt);
    m_deviceSearches->ClearSelectByLibraryList();
}

void PackageWizard::edPackageNameChange()
{
    QPalette pal = edPackageName->palette();
    pal.setColor(
        QPalette::Text, IsValidFileName(edPackageName->text()) ? palette().color(QPalette::Text) : QColor(Qt::red));
    edPackageName->setPalette(pal);
}

void PackageWizard::vt1FocusChanged()
{
    if (Step != wsLibraries)
        return;
    TreeNode* node = vt1->focusedNode();
    // Only a library node names a library; the group node above them names none.
    Package->CurrentLibrary = node && node->data->Kind == nkLibrary ? node->index() : -1;
}

void PackageWizard::actAddHelp()
{
    if (!Package->HelpNode)
        return;
    OpenDialog1.setFilter(QStringLiteral("Help Files (*.chm, *.pdf, *.hlp)|*.chm; *.pdf; *.hlp|Web Files (*.htm, "
                                         "*.html)|*.htm; *.html|Text Files(*.txt)|*.txt|All files (*.*)|*.*"));
    if (!OpenDialog1.execute(this))
        return;
    auto* group = static_cast<TreeNode*>(Package->HelpNode);
    const QStringList files = OpenDialog1.files();
    for (const QString& file : files)
        AddHelpFileNode(group, file);
    vt1->expandNode(group);
    OpenDialog1.setInitialDir(QFileInfo(OpenDialog1.fileName()).absolutePath());
}

void PackageWizard::actAddExamples()
{
    if (!Package->ExamplesNode)
        return;
    if (!JvBrowseForFolderDialog1.execute(this))
        return;
    auto* group = static_cast<TreeNode*>(Package->ExamplesNode);
    const QString path = JvBrowseForFolderDialog1.fileName();
    if (QFileInfo(path).isFile())
        AddExampleFileNode(group, path);
    else
        AddExampleFolder(group, path);
    vt1->expandNode(group);
}

void PackageWizard::RemoveSelectedNodes()
{
    const QList<TreeNode*> selected = vt1->selectedNodes();
    if (selected.isEmpty()) {
        MessageBox::error(QStringLiteral("Nothing selected."), this);
        return;
    }
    if (isGroupKind(selected.first()->data->Kind))
        return;
    TreeNode* next = nullptr;
    try {
        // The removed node must not hand the focus to a neighbour: no library is current afterwards.
        if (vt1->selectionModel()->currentIndex().isValid()) {
            vt1->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
            vt1FocusChanged();
        }
        for (TreeNode* node : selected) {
            next = node->nextSibling();
            if (!next)
                next = node->previousSibling();
            if (!next)
                next = node->parent;
            DeleteNodeData(node);
            const QSignalBlocker blocker(vt1->selectionModel());
            m_treeModel->deleteNode(node);
        }
    } catch (...) {
        vt1->selectionModel()->clearSelection();
        return;
    }
    vt1->selectionModel()->clearSelection();
    if (next && next->parent && !isGroupKind(next->data->Kind)) {
        const QSignalBlocker blocker(vt1->selectionModel());
        vt1->selectionModel()->select(
            m_treeModel->indexOf(next), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    vt1->viewport()->update();
}

void PackageWizard::DeleteNodeData(TreeNode* Node)
{
    if (!Node)
        return;
    TBasicNodeData* d = Node->data.get();
    TLibraryPackage* package = d->Package;
    if (package) {
        switch (d->Kind) {
        case nkLibrary:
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
                if (Node->parent && Node->parent->data->Kind == nkMainFileGroup && Node->parent->childCount() == 1)
                    library->MainFile.clear();
            }
            package->SetModified(true);
            break;
        case nkDependency:
            if (TLibrary* library = currentLibrary()) {
                const qsizetype i = indexOfText(library->Dependencies, d->Caption);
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

bool PackageWizard::FormCloseQuery()
{
    if (Step >= wsLibraryWelcome && Step <= wsLibraryEnd) {
        discardLibraryRun();
        return false;
    }
    if (!Unfinished)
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
