#pragma once

#include "app/ActionRules.h"
#include "app/BusyState.h"
#include "app/FileDialogs.h"
#include "model/StringObjectList.h"

#include <QMainWindow>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

class DevicesPage;
class GeneralInfoPage;
class PackerActions;
class PageControl;
class TCompilerInfo;
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QTimer;
class QToolBar;
class PackageTreeModel;
class PackageTreeView;

// The main window: owner of every open package, of the commands and of the busy mode.
class TForm3 : public QMainWindow
{
    Q_OBJECT

public:
    // Page indexes of pcVisibility.
    enum Page {
        pgStart = 0,
        pgLog,
        pgGeneralInfo,
        pgDevices,
        pgExamples,
        pgLibraryFiles,
        pgHelpFiles,
        pgDefFiles,
        pgFilter
    };

    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    QAction* action(ActionId id) const { return m_actions[size_t(id)]; }

    // Brings every command's enabled state up to date; runs on a short timer as well.
    void updateActions();
    UiState uiState() const;

    quint8 BusyMode() const { return m_busy.mode(); }
    void SetBusy(quint8 mode) { m_busy.SetBusy(mode); }
    BusyState& busyState() { return m_busy; }

    // Appends Text to the log page with Level times two blanks in front.
    void AddLogLine(const QString& text, int level);
    static QString FormatLogLine(const QString& text, int level);
    QString logText() const;
    QPlainTextEdit* resultsLog() const { return mResultsLog; }
    PackerActions* packer() const { return m_packer; }
    void clearLog();

    // The first three numbers of the program's version, joined by "."; empty without one.
    static QString GetFileVersionText(const QString& fileName);
    static QString captionForVersion(const QString& version);

    void ShowPage(int index);
    PageControl* pages() const { return pcVisibility; }
    bool viewStartPageChecked() const;
    bool viewLogChecked() const;

    int errorCount() const { return ErrorCount; }

    // Fills List with the installed compilers, in the order of CompilerProductNames; List owns
    // nothing, the infos belong to owner.
    static void DetectInstalledCompilers(
        StringObjectList<TCompilerInfo*>* List, std::vector<std::unique_ptr<TCompilerInfo>>& owner);
    const StringObjectList<TCompilerInfo*>& installedCompilers() const { return InstalledCompilers; }
    // The compiler box's entry for ProductName (letter case ignored).
    bool FindCompilerInfo(const QString& ProductName, TCompilerInfo*& Info) const;

    const QString& applicationFolder() const { return ApplicationFolder; }

    FileDialog& openDialog() { return OpenDialog1; }
    FileDialog& saveDialog() { return SaveDialog1; }

    PackageTreeView* packageTree() const { return vt2; }
    PackageTreeModel* treeModel() const { return m_treeModel; }
    QComboBox* compilerList() const { return cbCompilerList; }
    QLabel* statusPanel(int index) const { return m_statusPanels[size_t(index)]; }
    GeneralInfoPage* generalInfoPage() const { return m_generalInfoPage; }
    DevicesPage* devicesPage() const { return m_devicesPage; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    bool FormCloseQuery();
    void FormClose();
    void Exit1Click();
    void About1Click();

    void createActions();
    void createMenus();
    void createToolBar();
    QWidget* createTreePanel();
    QWidget* createPagePanel();
    QWidget* createStartPage();
    QWidget* createLogPage();
    QWidget* createGeneralInfoPage();
    QWidget* createDevicesPage();
    QWidget* createListPage(QListWidget*& list, const char* name);
    void createStatusBar();
    void createPackerActions();

    void toggleSpecialPage(int page, int otherPage, QAction* item);
    void updateInfoPanel();
    void updateStatusBar();

    // Components.
    std::array<QAction*, ActionCount> m_actions {};
    QToolBar* ToolbarHelp = nullptr;
    QWidget* Panel8 = nullptr;
    PackageTreeView* vt2 = nullptr;
    PackageTreeModel* m_treeModel = nullptr;
    QSplitter* AdvSplitter1 = nullptr;
    PageControl* pcVisibility = nullptr;
    QWidget* AdvPanel2 = nullptr;
    QLabel* m_infoImage = nullptr;
    QLabel* m_infoTitle = nullptr;
    QLabel* m_infoText = nullptr;
    QPlainTextEdit* mResultsLog = nullptr;
    GeneralInfoPage* m_generalInfoPage = nullptr;
    DevicesPage* m_devicesPage = nullptr;
    QComboBox* cbCompilerList = nullptr;
    QLineEdit* edPackageName = nullptr;
    QLineEdit* edAuthor = nullptr;
    QLineEdit* edEmailAddress = nullptr;
    QLineEdit* edWebPage = nullptr;
    QPlainTextEdit* mPackageDescription = nullptr;
    QListWidget* lbDevices = nullptr;
    QListWidget* lbExamples = nullptr;
    QListWidget* lbLibraryFiles = nullptr;
    QListWidget* lbHelpFiles = nullptr;
    QListWidget* lbDefFiles = nullptr;
    QCheckBox* ChbSelected = nullptr;
    QGroupBox* GroupBox7 = nullptr;
    QMenu* MainMenuFile = nullptr;
    QMenu* RecentPackages1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    std::array<QLabel*, 4> m_statusPanels {};
    QTimer* m_actionTimer = nullptr;
    PackerActions* m_packer = nullptr;
    FileDialog OpenDialog1 { FileDialogs::Mode::OpenFiles };
    FileDialog SaveDialog1 { FileDialogs::Mode::SaveFile };

    // State.
    QString LibraryFileFilter;
    bool ToolFinished = false;
    QString BackupFileName;
    QString ExtractFolder;
    QString ExtractPackageFile;
    qint32 ErrorCount = 0;
    QStringList InfoTitles;
    QStringList InfoTexts;
    QStringList InstalledPackages;
    StringObjectList<TCompilerInfo*> InstalledCompilers;
    std::vector<std::unique_ptr<TCompilerInfo>> m_compilerInfos;
    BusyState m_busy;
    QString ApplicationFolder;
    bool m_shown = false;
};

// The main window, for the log procedure that every package writes to.
extern TForm3* Form3;

// The log procedure of every package: appends to the main window's log page.
void AddLogLine(const QString& text, int level);
