#include "app/AboutBox.h"
#include "app/MainWindow.h"
#include "app/TipOfDayDialog.h"
#include "app/devices/DevicesPage.h"
#include "app/package/PackageCommands.h"
#include "app/pages/PageIndex.h"
#include "app/pages/RecentPackages.h"
#include "app/pages/StartPage.h"
#include "app/pages/StartPageTexts.h"
#include "app/widgets/EventHook.h"
#include "app/widgets/PageControl.h"
#include "app/widgets/RichText.h"
#include "model/LibraryPackage.h"
#include "model/PackageFileFormat.h"
#include "platform/SettingsFile.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDebug>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>

namespace {

const QString kFormSection = QStringLiteral("Package Manager");
const QString kTipSection = QStringLiteral("ShowToolTip");
const QString kTipKey = QStringLiteral("ShowOnStartup");

// The window's state as "ShowCmd" keeps it: the Windows show-command codes.
enum ShowCommand : int {
    ShowNormal = 1,
    ShowMinimized = 2,
    ShowMaximized = 3,
    Minimize = 6,
    ShowMinNoActive = 7,
};

// The size of the first widget of the splitter that holds Panel, along the splitter; -1 without one.
QSplitter* splitterOf(QWidget* Panel)
{
    return Panel ? qobject_cast<QSplitter*>(Panel->parentWidget()) : nullptr;
}

int panelSize(QWidget* Panel)
{
    QSplitter* splitter = splitterOf(Panel);
    if (!splitter)
        return -1;
    const int index = splitter->indexOf(Panel);
    return index < 0 ? -1 : splitter->sizes().value(index, -1);
}

void setPanelSize(QWidget* Panel, int Size)
{
    QSplitter* splitter = splitterOf(Panel);
    if (!splitter || Size <= 0)
        return;
    const int index = splitter->indexOf(Panel);
    QList<int> sizes = splitter->sizes();
    if (index < 0 || index >= sizes.size())
        return;
    int total = 0;
    for (int s : std::as_const(sizes))
        total += s;
    const int others = int(sizes.size()) - 1;
    if (total <= 0) {
        total
            = splitter->orientation() == Qt::Horizontal ? splitter->sizeHint().width() : splitter->sizeHint().height();
    }
    total = qMax(total, Size + others * 40);
    for (int i = 0; i < sizes.size(); ++i)
        sizes[i] = i == index ? Size : (total - Size) / qMax(1, others);
    splitter->setSizes(sizes);
}

} // namespace

QWidget* MainWindow::createStartPage()
{
    m_startPage = new StartPage(this);
    m_startPage->newPackageLabel()->OnClick = [this](QObject*) { m_packages->actNewPackageExecute(); };
    m_startPage->openPackageLabel()->OnClick = [this](QObject*) { m_packages->actOpenPackageExecute(); };
    m_startPage->OnBackgroundClick = [this] { m_packages->actOpenPackageExecute(); };
    m_startPage->helpLabel()->OnClick = [this](QObject*) { action(ActionId::Help)->trigger(); };
    m_startPage->homePageImage()->OnClick = [this](QObject*) { openWebPage(QStringLiteral("HomePage")); };
    m_startPage->libraryExchangeImage()->OnClick = [this](QObject*) { openWebPage(QStringLiteral("LibraryExchange")); };
    m_startPage->productPageLabel()->OnClick = [this](QObject*) { openWebPage(QStringLiteral("ProductPage")); };
    // The slots shorten their texts to the new width, unless the window is closing.
    m_startPage->OnResize = [this] {
        if (m_recent && m_pages && m_pages->currentIndex() == pgStart && BusyMode() != bmClosingProgram)
            m_recent->FillStartPageRecent();
    };
    return m_startPage;
}

void MainWindow::setupStartFeatures()
{
    // The About box and the tips are built when first shown: most starts show neither.
    connect(action(ActionId::ShowTipsAndTricks), &QAction::triggered, this, &MainWindow::showTips);
    new EventHook(statusBar(), QEvent::Resize, [this] { fitPackagePanel(); });
    m_recent = new RecentPackages(m_recentPackagesMenu, m_startPage, this);
    m_recent->openPackage = [this](const QString& fileName) { m_packages->OpenPackageFile(fileName); };
    m_recent->isBusy = [this] { return m_busy.isBusy(); };
    m_recent->changed = [this] { updateActions(); };
    RestoreSettings();
}

void MainWindow::FormShowStart()
{
    m_recent->FillStartPageRecent();
    if (m_showTipsOnStartup) {
        // After the window has appeared, not inside its showing.
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !QApplication::activeModalWidget())
                showTips();
        });
    }
}

void MainWindow::openWebPage(const QString& Key)
{
    // The addresses come from a file the user can edit: only web pages are opened, never local
    // files or programs.
    const QUrl url = StartPageTexts::safeWebUrl(StartPageTexts::webAddress(*m_settings, Key));
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

void MainWindow::updateStatusBar()
{
    const TLibraryPackage* current = currentPackage();
    const QFontMetrics metrics = m_statusPanels[0]->fontMetrics();
    auto fit = [&metrics](QLabel* panel, const QString& text) {
        panel->setText(text);
        panel->setFixedWidth(StartPageTexts::fittedWidth(text, metrics));
    };
    fit(m_statusPanels[0],
        StartPageTexts::compilerPanelText(
            current != nullptr, m_compilerList->currentIndex() != -1, m_compilerList->currentText()));
    fit(m_statusPanels[2], StartPageTexts::modifiedPanelText(current != nullptr, current && current->Modified));
    fit(m_statusPanels[3], StartPageTexts::errorPanelText(m_errorCount));
    fitPackagePanel();
}

void MainWindow::fitPackagePanel()
{
    const TLibraryPackage* current = currentPackage();
    QLabel* panel = m_statusPanels[1];
    const int width = qMax(
        0, statusBar()->width() - m_statusPanels[0]->width() - m_statusPanels[2]->width() - m_statusPanels[3]->width());
    panel->setFixedWidth(width);
    if (!current) {
        panel->clear();
        return;
    }
    const QFontMetrics metrics = panel->fontMetrics();
    const QString caption = StartPageTexts::packageNameCaption();
    // A package that was never saved has no file yet: its name stands in for the path.
    const QString shown = current->FileName.isEmpty() ? current->Name : current->FileName;
    panel->setText(caption + StartPageTexts::shortened(shown, metrics, width - metrics.horizontalAdvance(caption)));
}

void MainWindow::showAboutBox()
{
    if (!m_aboutBox) {
        m_aboutBox = new AboutBox(this);
        const QString version = GetFileVersionText(QCoreApplication::applicationFilePath());
        m_aboutBox->setLine(AboutBox::VersionLine, QStringLiteral("v.") + version);
        m_aboutBox->setLine(AboutBox::NoticeLine,
            QStringLiteral("Copyright \u00a9 %1 Tessmark. All rights reserved.").arg(QDate::currentDate().year()));
        m_aboutBox->setLine(
            AboutBox::WebAddressLine, StartPageTexts::webAddress(*m_settings, QStringLiteral("AboutWebAddress")));
    }
    const QRect screen = (this->screen() ? this->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    m_aboutBox->move(screen.center() - m_aboutBox->rect().center());
    m_aboutBox->exec();
}

void MainWindow::showTips()
{
    if (!m_tipOfDay)
        m_tipOfDay = new TipOfDayDialog(this);
    m_tipOfDay->setShowOnStartup(m_showTipsOnStartup);
    m_tipOfDay->exec();
    m_showTipsOnStartup = m_tipOfDay->showOnStartup();
}

void MainWindow::RestoreSettings()
{
    m_settings = std::make_unique<SettingsFile>();
    const QString fileName = SettingsFile::location().fileName;
    if (!m_settings->load(fileName)) {
        const QFileInfo existing(fileName);
        if (existing.exists() && !existing.isFile())
            AddLogLine(QStringLiteral("Settings not read: %1 is not a regular file; they are not saved there either.")
                           .arg(fileName),
                0);
    }
    const SettingsFile& s = *m_settings;

    const int width = s.ReadInteger(kFormSection, QStringLiteral("Width"), -1);
    const int height = s.ReadInteger(kFormSection, QStringLiteral("Height"), -1);
    // Sizes from the file are bounded: a hand-edited value must not make the window unusable.
    if (width >= 200 && height >= 150 && width <= 16384 && height <= 16384)
        resize(width, height);
    // Left and Top are the client area's place, as they were saved: move() would place the frame
    // there and the window would creep by the frame's width and title on every start.
    const int left = s.ReadInteger(kFormSection, QStringLiteral("Left"), INT_MIN);
    const int top = s.ReadInteger(kFormSection, QStringLiteral("Top"), INT_MIN);
    if (left != INT_MIN && top != INT_MIN) {
        const QRect wanted(QPoint(left, top), size());
        for (const QScreen* screen : QGuiApplication::screens()) {
            if (screen->availableGeometry().intersects(wanted)) {
                setGeometry(wanted);
                break;
            }
        }
    }
    if (s.ReadInteger(kFormSection, QStringLiteral("ShowCmd"), ShowNormal) == ShowMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);

    action(ActionId::ViewLog)
        ->setChecked(
            s.ReadBool(kFormSection, QStringLiteral("ViewLog1.Checked"), action(ActionId::ViewLog)->isChecked()));
    action(ActionId::ViewStartPage)
        ->setChecked(s.ReadBool(
            kFormSection, QStringLiteral("ViewStartPage1.Checked"), action(ActionId::ViewStartPage)->isChecked()));
    const int treeWidth = s.ReadInteger(kFormSection, QStringLiteral("Panel8.Width"), -1);
    if (treeWidth > 0 && treeWidth <= 16384)
        setPanelSize(m_treePanel, treeWidth);
    const int toolHeight = s.ReadInteger(kFormSection, QStringLiteral("Panel3.Height"), -1);
    if (toolHeight > 0 && toolHeight <= 16384)
        setPanelSize(m_devicesPage->bottomPanel(), toolHeight);
    if (s.hasKey(kFormSection, QStringLiteral("OpenDialog1.InitialDir")))
        m_openDialog.setInitialDir(s.ReadString(kFormSection, QStringLiteral("OpenDialog1.InitialDir"), QString()));
    if (s.hasKey(kFormSection, QStringLiteral("SaveDialog1.InitialDir")))
        m_packages->saveDialog().setInitialDir(
            s.ReadString(kFormSection, QStringLiteral("SaveDialog1.InitialDir"), QString()));

    m_recent->load(s);
    m_showTipsOnStartup = s.ReadBool(kTipSection, kTipKey, true);
}

void MainWindow::SaveSettings()
{
    if (!m_settings)
        return;
    SettingsFile& s = *m_settings;
    const QRect normal = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    if (normal.isValid()) {
        s.WriteInteger(kFormSection, QStringLiteral("Left"), normal.left());
        s.WriteInteger(kFormSection, QStringLiteral("Top"), normal.top());
        s.WriteInteger(kFormSection, QStringLiteral("Width"), normal.width());
        s.WriteInteger(kFormSection, QStringLiteral("Height"), normal.height());
    }
    s.WriteInteger(kFormSection, QStringLiteral("ShowCmd"),
        isMinimized()       ? ShowMinimized
            : isMaximized() ? ShowMaximized
                            : ShowNormal);
    // The window never starts minimized.
    const int showCmd = s.ReadInteger(kFormSection, QStringLiteral("ShowCmd"), ShowNormal);
    if (showCmd == ShowMinimized || showCmd == Minimize || showCmd == ShowMinNoActive)
        s.WriteInteger(kFormSection, QStringLiteral("ShowCmd"), ShowNormal);

    s.WriteBool(kFormSection, QStringLiteral("ViewLog1.Checked"), viewLogChecked());
    s.WriteBool(kFormSection, QStringLiteral("ViewStartPage1.Checked"), viewStartPageChecked());
    const int treeWidth = panelSize(m_treePanel);
    if (treeWidth > 0)
        s.WriteInteger(kFormSection, QStringLiteral("Panel8.Width"), treeWidth);
    const int toolHeight = panelSize(m_devicesPage->bottomPanel());
    if (toolHeight > 0)
        s.WriteInteger(kFormSection, QStringLiteral("Panel3.Height"), toolHeight);
    s.WriteString(kFormSection, QStringLiteral("OpenDialog1.InitialDir"), m_openDialog.initialDir());
    s.WriteString(kFormSection, QStringLiteral("SaveDialog1.InitialDir"), m_packages->saveDialog().initialDir());
    m_recent->save(s);
    s.WriteBool(kTipSection, kTipKey, m_showTipsOnStartup);
    StartPageTexts::writeDefaultWebAddresses(s);
    const SettingsFile::Location where = SettingsFile::location();
    // The window is going away and its log with it: the reason goes to the program's own output.
    if (where.writable && !s.save(where.fileName))
        qWarning().noquote() << s.errorString();
}
