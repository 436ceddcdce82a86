#include "app/FileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace {

FileDialogs::Handler* g_handler = nullptr;

QString startPath(const FileDialogs::Request& request)
{
    if (request.fileName.isEmpty())
        return request.initialDir;
    if (QFileInfo(request.fileName).isAbsolute() || request.initialDir.isEmpty())
        return request.fileName;
    return QDir(request.initialDir).filePath(request.fileName);
}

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
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i).trimmed();
        const qsizetype bracket = description.indexOf(QLatin1Char('('));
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
        if (patterns.isEmpty())
            patterns.append(QStringLiteral("*"));
        result.append(description + QLatin1String(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return result.join(QLatin1String(";;"));
}

std::optional<QStringList> FileDialogs::run(const Request& request, QWidget* parent)
{
    if (g_handler)
        return g_handler->answer(request);

    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        qFatal("A file dialog opened with nobody to answer it");

    if (!parent)
        parent = QApplication::activeWindow();
    QFileDialog dialog(parent);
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
    }
    if (request.mode != Mode::Folder && !request.filter.isEmpty())
        dialog.setNameFilters(toQtFilter(request.filter).split(QLatin1String(";;")));
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    const QString start = startPath(request);
    if (!request.fileName.isEmpty() && request.mode != Mode::Folder)
        dialog.selectFile(start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles();
}

bool FileDialog::execute(QWidget* parent)
{
    const std::optional<QStringList> chosen = FileDialogs::run(
        FileDialogs::Request { m_mode, m_filter, m_initialDir, m_fileName, m_defaultSuffix }, parent);
    if (!chosen || chosen->isEmpty())
        return false;
    m_files = *chosen;
    m_fileName = m_files.first();
    return true;
}
