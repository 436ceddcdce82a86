/*
 * Sends every file dialog through FileDialogs::run. When a handler is installed, it answers the
 * request and no widget is made. Otherwise a QFileDialog is configured from the request's mode,
 * filter, folder, file name and suffix, and run modally. The chosen paths come back, or nothing on
 * cancel. toQtFilter turns the pipe-separated filter into Qt's name-filter form, and startPath
 * combines the preselected name with the folder. FileDialog keeps one request's settings between
 * runs and stores the result of its last successful run. g_handler is process-wide state shared by
 * every call.
 */
#include "app/FileDialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <memory>

namespace {

// Null means real dialogs are shown. setHandler returns the previous handler so the caller can put
// it back.
FileDialogs::Handler* g_handler = nullptr;

QString startPath(const FileDialogs::Request& request)
{
    // No name: the folder alone. An absolute name, or no folder: the name as given. Otherwise the
    // two are joined, so "/data" and "a.pkg" give "/data/a.pkg".
    if (request.fileName.isEmpty())
        return request.initialDir;
    if (QFileInfo(request.fileName).isAbsolute() || request.initialDir.isEmpty())
        return request.fileName;
    return QDir(request.initialDir).filePath(request.fileName);
}

// A folder browser that lists files too and accepts a file as well as a folder. Qt's folder mode
// offers files only to look at, so a chosen file is taken here before Qt would refuse it.
class FileOrFolderDialog : public QFileDialog
{
public:
    explicit FileOrFolderDialog(QWidget* parent)
        : QFileDialog(parent)
    {
        // The desktop's own folder pickers show no files.
        setOption(QFileDialog::DontUseNativeDialog);
        // Directory mode in Qt's own widget still lists files, which the currentChanged handler
        // below relies on.
        setFileMode(QFileDialog::Directory);
        connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) {
            if (!QFileInfo(path).isFile())
                return;
            // After Qt's own update, which greys the button for anything but a folder.
            QTimer::singleShot(0, this, [this] {
                if (auto* box = findChild<QDialogButtonBox*>()) {
                    if (QPushButton* open = box->button(QDialogButtonBox::Open))
                        open->setEnabled(true);
                }
            });
        });
    }

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        // A single chosen file skips QFileDialog::accept, which would reject a file in Directory
        // mode. The dialog closes with that file as its selection; folders still go through Qt's
        // checks.
        if (chosen.size() == 1 && QFileInfo(chosen.first()).isFile()) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

} // namespace

FileDialogs::Handler* FileDialogs::setHandler(Handler* handler)
{
    Handler* previous = g_handler;
    g_handler = handler;
    return previous;
}

FileDialogs::Handler* FileDialogs::handler()
{
    return g_handler;
}

QString FileDialogs::toQtFilter(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList result;
    // Parts are read in description/pattern pairs, and an unpaired trailing part is dropped:
    // "A|*.a|B" gives only "A (*.a)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i).trimmed();
        const qsizetype bracket = description.indexOf(QLatin1Char('('));
        // Any bracket the description already has is cut off, because the bracket is rebuilt below
        // from the pattern part.
        if (bracket >= 0)
            description = description.left(bracket).trimmed();
        QStringList patterns;
        for (const QString& raw : parts.at(i + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString pattern = raw.trimmed();
            if (pattern.isEmpty())
                continue;
            // "*.*" would miss names without a dot on Linux.
            patterns.append(pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern);
        }
        // A pattern part that holds only separators or spaces becomes "*", so the entry still
        // lists every file.
        if (patterns.isEmpty())
            patterns.append(QStringLiteral("*"));
        result.append(description + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return result.join(QLatin1String(";;"));
}

std::optional<QStringList> FileDialogs::run(const Request& request, QWidget* parent)
{
    // The handler sees the request before any widget is built, and the parent is not used.
    if (g_handler)
        return g_handler->answer(request);

    // Under offscreen no one could close a modal dialog, so the program aborts instead of hanging.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        qFatal("A file dialog opened with nobody to answer it");

    if (!parent)
        parent = QApplication::activeWindow();
    // The unique_ptr deletes the dialog when run returns, so no dialog stays behind as a child of
    // the parent.
    std::unique_ptr<QFileDialog> owned = request.mode == Mode::FileOrFolder
        ? std::make_unique<FileOrFolderDialog>(parent)
        : std::make_unique<QFileDialog>(parent);
    QFileDialog& dialog = *owned;
    dialog.setDirectory(request.initialDir);
    switch (request.mode) {
    case Mode::OpenFiles:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case Mode::SaveFile:
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        break;
    case Mode::Folder:
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    case Mode::FileOrFolder:
        // FileOrFolder keeps the Directory mode that its constructor set.
        break;
    }
    // Name filters apply only to the file modes; the folder modes list without filtering.
    if (request.mode != Mode::Folder && request.mode != Mode::FileOrFolder && !request.filter.isEmpty())
        dialog.setNameFilters(toQtFilter(request.filter).split(QLatin1String(";;")));
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    const QString start = startPath(request);
    // A file is preselected only in open and save modes; in the folder modes, startPath's result
    // is not used.
    if (!request.fileName.isEmpty() && request.mode != Mode::Folder && request.mode != Mode::FileOrFolder)
        dialog.selectFile(start);
    // An accepted dialog with an empty selection is treated the same as a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles();
}

bool FileDialog::chooseNew(const QString& Filter, QWidget* parent)
{
    // Only the name is reset; the folder and default suffix carry over from the last use.
    m_fileName.clear();
    m_filter = Filter;
    return execute(parent);
}

bool FileDialog::execute(QWidget* parent)
{
    const std::optional<QStringList> chosen = FileDialogs::run(
        FileDialogs::Request { m_mode, m_filter, m_initialDir, m_fileName, m_defaultSuffix }, parent);
    // On cancel, m_files and m_fileName keep the values from the last successful choice.
    if (!chosen || chosen->isEmpty())
        return false;
    m_files = *chosen;
    m_fileName = m_files.first();
    return true;
}
