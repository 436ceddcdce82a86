/*
 * Builds the start page and wires its links to the package commands and to web pages, then loads
 * settings at start and writes them back at exit. createStartPage has to run before
 * setupStartFeatures, which hands the start page to the recent-package list and then calls
 * RestoreSettings, and that loads into that list. FormShowStart fills the recent list when the
 * window shows and may then open the tips. SaveSettings writes through the same SettingsFile
 * object that RestoreSettings created.
 */
#include "app/AboutBox.h"
#include "app/MainWindow.h"
#include "app/TipOfDayDialog.h"
#include "app/WindowSettings.h"
#include "app/devices/DevicesPage.h"
#include "app/package/PackageCommands.h"
#include "app/pages/PageIndex.h"
#include "app/pages/RecentPackages.h"
#include "app/pages/StartPage.h"
#include "app/pages/StartPageTexts.h"
#include "app/widgets/EventHook.h"
#include "app/widgets/PageControl.h"
#include "app/widgets/RichText.h"
#include "app/widgets/StatusPanels.h"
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
#include <QStatusBar>
#include <QTimer>

namespace {

// Settings section and key for whether the tips open at startup.
const QString kTipSection = QStringLiteral("ShowToolTip");
const QString kTipKey = QStringLiteral("ShowOnStartup");

} // namespace

QWidget* MainWindow::createStartPage()
{
    m_startPage = new StartPage(this);
    m_startPage->newPackageLabel()->OnClick = [this](QObject*) { m_packages->actNewPackageExecute(); };
    m_startPage->openPackageLabel()->OnClick = [this](QObject*) { m_packages->actOpenPackageExecute(); };
    // A click on the page background opens a package, like the open link.
    m_startPage->OnBackgroundClick = [this] { m_packages->actOpenPackageExecute(); };
    m_startPage->helpLabel()->OnClick = [this](QObject*) { action(ActionId::Help)->trigger(); };
    m_startPage->homePageImage()->OnClick = [this](QObject*) { openWebPage(QStringLiteral("HomePage")); };
    m_startPage->libraryExchangeImage()->OnClick = [this](QObject*) { openWebPage(QStringLiteral("LibraryExchange")); };
    m_startPage->productPageLabel()->OnClick = [this](QObject*) { openWebPage(QStringLiteral("ProductPage")); };
    // The slots shorten their texts to the new width, unless the window is closing.
    m_startPage->OnResize = [this] {
        // m_recent is only created later by setupStartFeatures, so a resize before then does
        // nothing.
        if (m_recent && m_pages && m_pages->currentIndex() == pgStart && BusyMode() != bmClosingProgram)
            m_recent->FillStartPageRecent();
    };
    return m_startPage;
}

void MainWindow::setupStartFeatures()
{
    // The About box and the tips are built when first shown: most starts show neither.
    connect(action(ActionId::ShowTipsAndTricks), &QAction::triggered, this, &MainWindow::showTips);
    // Its callbacks are set before RestoreSettings, which loads the recent list into it.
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
            // Checked again when the timer fires: the window may have been hidden or a modal
            // dialog opened in between.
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
    // An address that does not give a valid URL is ignored without a message.
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

void MainWindow::updateStatusBar()
{
    const TLibraryPackage* current = currentPackage();
    m_statusPanels->update(current != nullptr, m_compilerList->currentIndex() != -1, m_compilerList->currentText(),
        current && current->Modified, m_errorCount);
}

void MainWindow::showAboutBox()
{
    // Built once and reused; the version line is read from the program's own file.
    if (!m_aboutBox) {
        m_aboutBox = new AboutBox(this);
        const QString version = GetFileVersionText(QCoreApplication::applicationFilePath());
        m_aboutBox->setLine(AboutBox::VersionLine, QStringLiteral("v.") + version);
        m_aboutBox->setLine(AboutBox::NoticeLine,
            QStringLiteral("Copyright \u00a9 %1 Tessmark. All rights reserved.").arg(QDate::currentDate().year()));
        m_aboutBox->setLine(
            AboutBox::WebAddressLine, StartPageTexts::webAddress(*m_settings, QStringLiteral("AboutWebAddress")));
    }
    // Falls back to the primary screen when the window has none; the box is centred each time it
    // opens.
    const QRect screen = (this->screen() ? this->screen() : QGuiApplication::primaryScreen())->availableGeometry();
    m_aboutBox->move(screen.center() - m_aboutBox->rect().center());
    m_aboutBox->exec();
}

void MainWindow::showTips()
{
    if (!m_tipOfDay)
        m_tipOfDay = new TipOfDayDialog(this);
    // The choice goes both ways: the dialog shows the current setting, and whatever the user
    // leaves checked is what SaveSettings writes at exit.
    m_tipOfDay->setShowOnStartup(m_showTipsOnStartup);
    m_tipOfDay->exec();
    m_showTipsOnStartup = m_tipOfDay->showOnStartup();
}

void MainWindow::RestoreSettings()
{
    m_settings = std::make_unique<SettingsFile>();
    const QString fileName = SettingsFile::location().fileName;
    // A missing file stays silent and the defaults below apply; only a path that exists but is no
    // regular file is reported.
    if (!m_settings->load(fileName)) {
        const QFileInfo existing(fileName);
        if (existing.exists() && !existing.isFile())
            AddLogLine(QStringLiteral("Settings not read: %1 is not a regular file; they are not saved there either.")
                           .arg(fileName),
                0);
    }
    const SettingsFile& s = *m_settings;

    RestoreWindowSettings(s, settingsParts());
    m_recent->load(s);
    // Tips show at startup unless the settings turn them off.
    m_showTipsOnStartup = s.ReadBool(kTipSection, kTipKey, true);
}

void MainWindow::SaveSettings()
{
    // Nothing is written if RestoreSettings never ran.
    if (!m_settings)
        return;
    SettingsFile& s = *m_settings;
    SaveWindowSettings(s, settingsParts());
    m_recent->save(s);
    s.WriteBool(kTipSection, kTipKey, m_showTipsOnStartup);
    StartPageTexts::writeDefaultWebAddresses(s);
    const SettingsFile::Location where = SettingsFile::location();
    // The window is going away and its log with it: the reason goes to the program's own output.
    if (where.writable && !s.save(where.fileName))
        qWarning().noquote() << s.errorString();
}

// Restore and save use this same list, so both cover the same window parts and dialogs.
WindowSettingsParts MainWindow::settingsParts()
{
    return { this, action(ActionId::ViewLog), action(ActionId::ViewStartPage), m_treePanel,
        m_devicesPage->bottomPanel(), &m_openDialog, &m_packages->saveDialog() };
}
