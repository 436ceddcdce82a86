/*
 * Saves a package as a header, six texts, definition files, libraries, help files and example
 * files, in that order, with every list preceded by its Int32 count. Texts go through writeText,
 * which warns when a text cannot be stored exactly but still writes it. Each working-folder file
 * goes through resolve, so a path that leaves the folder stops the save. Every failure is a
 * PackageFileError thrown inside write, which save turns into a result code and m_error. The
 * package's file name, version and modified flag change only after commit succeeds.
 */
#include "model/PackageFileWriter.h"

#include "model/FileHelpers.h"
#include "model/LibraryPackage.h"
#include "model/PackageFileFormat.h"
#include "model/PackageFileLog.h"
#include "model/PackagePath.h"
#include "model/PackageStream.h"
#include "platform/WholeFileWriter.h"


namespace {

// The condition only checks that the expression compiles, so a list type with a string(int) member
// uses it and any other list uses at(). The index is narrowed to int for string().
template <typename List> QString entryAt(const List& list, qsizetype index)
{
    if constexpr (requires { list.string(int(index)); })
        return list.string(int(index));
    else
        return list.at(index);
}

} // namespace

int TLibraryPackage::SaveToFile(const QString& FileName)
{
    // A fresh writer per call means m_paths and m_error start empty for every save.
    return PackageFileWriter(*this).save(FileName);
}

PackageFileWriter::PackageFileWriter(TLibraryPackage& package)
    : m_package(package)
{ }

int PackageFileWriter::save(const QString& fileName)
{
    using namespace PackageFileFormat;

    PackageFileLog log(m_package);
    // The banner comes before the extension check, and closing runs on every path, so the log is
    // bracketed even for a refused name.
    log.banner(QStringLiteral("Save package to '%1'").arg(m_package.Name));

    int result = SaveOk;
    // The extension is checked before write, so a wrong name never opens or creates any file.
    if (!hasPackageExtension(fileName)) {
        m_error = QLatin1String(WrongExtensionMessage);
        m_package.Log(m_error, 0);
        result = SaveFailed;
    } else {
        try {
            // Failures from open, stream writes, refused paths and commit all reach this handler
            // as PackageFileError. Any other exception passes through.
            write(fileName);
        } catch (const PackageFileError& e) {
            m_error = e.message();
            m_package.Log(QStringLiteral("Error: ") + m_error, 0);
            result = SaveFailed;
        }
    }
    log.closing(result == SaveOk);
    return result;
}

void PackageFileWriter::write(const QString& fileName)
{
    using namespace PackageFileFormat;
    TLibraryPackage& p = m_package;
    // resolve dereferences m_paths, so it must be set before the first stored file is written.
    m_paths.emplace(p.WorkFolder);

    // The user's spelling of the extension is kept: changing its case here would make a second
    // file beside the one the user chose.
    WholeFileWriter file(fileName);
    if (!file.open())
        throw PackageFileError(file.errorString());
    PackageOutput out(file.device());

    // The tag byte is followed by the low three bytes of WrittenVersion, low byte first. A version
    // of 3 gives the tag followed by 3, 0, 0.
    const char header[HeaderSize] = { char(HeaderTag), char(WrittenVersion & 0xFF), char((WrittenVersion >> 8) & 0xFF),
        char((WrittenVersion >> 16) & 0xFF) };
    out.writeBytes(header, HeaderSize);

    const struct
    {
        const char* label;
        QString value;
    } texts[] = {
        { "Package Name: ", p.Name },
        { "Author: ", p.Author },
        { "Contact email: ", p.Email },
        { "Web page: ", p.WebPage },
        { "Package description: ", p.Description },
        { "Compiler: ", p.GetCompilerName() },
    };
    for (const auto& text : texts) {
        const QString label = QLatin1String(text.label);
        p.Log(label + text.value, 0);
        // chopped(2) drops the trailing ": ", so a warning names the field as "Package Name". The
        // full text is logged before it is written.
        writeText(out, text.value, label.chopped(2));
    }

    p.Log(QString(), 0);
    p.Log(QStringLiteral("Processing definition files..."), 0);
    // The entry is opened as it stands, not through resolve, and only its last component is stored
    // as its text.
    out.writeInt32(qint32(p.DefinitionFiles.size()));
    for (qsizetype i = 0; i < p.DefinitionFiles.size(); ++i) {
        const QString entry = entryAt(p.DefinitionFiles, i);
        const QString name = PackagePathFileName(entry);
        p.Log(QStringLiteral("> ") + name, 1);
        writeText(out, name, QStringLiteral("Definition file"));
        out.writeStoredFile(entry);
    }

    p.Log(QStringLiteral("Processing libraries..."), 0);
    out.writeInt32(qint32(p.Libraries.size()));
    // The order of items per library is alias, main file, dependency count and texts, file count
    // with path text and content, then device count and texts. Moving any item shifts what follows
    // in the file.
    for (qsizetype i = 0; i < qsizetype(p.Libraries.size()); ++i) {
        const TLibrary& library = *p.Libraries.at(i);
        // The first library is labelled "Lib #0". The label appears only in the log and in
        // warnings, never in the file.
        const QString lib = QStringLiteral("Lib #%1").arg(i);
        p.Log(QString(), 0);
        p.Log(QStringLiteral("> ") + lib, 1);
        p.Log(QStringLiteral("> Alias: ") + library.Name, 2);
        writeText(out, library.Name, lib + QStringLiteral(" alias"));
        p.Log(QStringLiteral("> File name: ") + library.MainFile, 2);
        writeText(out, library.MainFile, lib + QStringLiteral(" file name"));

        p.Log(QStringLiteral("> Dependency:"), 2);
        out.writeInt32(qint32(library.Dependencies.size()));
        for (qsizetype d = 0; d < library.Dependencies.size(); ++d) {
            const QString dependency = entryAt(library.Dependencies, d);
            writeText(out, dependency, lib + QStringLiteral(" dependency"));
            p.Log(QStringLiteral("> ") + dependency, 3);
        }

        p.Log(QStringLiteral("> Library files:"), 2);
        out.writeInt32(qint32(library.Files.size()));
        for (qsizetype f = 0; f < library.Files.size(); ++f) {
            const QString path = entryAt(library.Files, f);
            p.Log(QStringLiteral("> ") + PackagePathFileName(path), 3);
            writeText(out, path, lib + QStringLiteral(" library file"));
            out.writeStoredFile(resolve(path));
        }

        p.Log(QStringLiteral("> Supported devices:"), 2);
        // Devices are stored as texts only, with no file content.
        out.writeInt32(qint32(library.Devices.count()));
        for (qsizetype d = 0; d < library.Devices.count(); ++d) {
            const QString device = entryAt(library.Devices, d);
            p.Log(QStringLiteral("> ") + device, 3);
            writeText(out, device, lib + QStringLiteral(" device"));
        }
    }
    p.Log(QStringLiteral("Total: %1 libraries.").arg(p.Libraries.size()), 0);

    p.Log(QString(), 0);
    p.Log(QStringLiteral("Processing help files..."), 0);
    // Help and example sections share one layout through writeFiles: a count, then each path's
    // text followed by its content.
    writeFiles(out, p.HelpFiles, QStringLiteral("Help file"));
    p.Log(QString(), 0);
    p.Log(QStringLiteral("Processing example files..."), 0);
    writeFiles(out, p.ExampleFiles, QStringLiteral("Example file"));

    // The count comes from the stream, so it covers the header, every text and every stored file
    // byte.
    const qint64 size = out.bytesWritten();
    if (!file.commit())
        throw PackageFileError(file.errorString());

    p.Log(QString(), 0);
    p.Log(QStringLiteral("Summary:"), 0);
    p.Log(QStringLiteral("Total libraries: %1").arg(p.Libraries.size()), 1);
    p.Log(QStringLiteral("Total help files: %1").arg(p.HelpFiles.size()), 1);
    p.Log(QStringLiteral("Total example files: %1").arg(p.ExampleFiles.size()), 1);
    p.Log(QString(), 0);
    p.Log(QStringLiteral("Package file name: ") + fileName, 1);
    p.Log(QStringLiteral("Package file size: %1 bytes.").arg(size), 1);

    // This is reached only after commit succeeds. A throw anywhere earlier leaves the name,
    // version and modified flag as they were, so the package still counts as unsaved.
    p.SetFileName(fileName);
    p.Version = WrittenVersion;
    p.SetModified(false);
}

template <typename List> void PackageFileWriter::writeFiles(PackageOutput& out, const List& files, const QString& field)
{
    out.writeInt32(qint32(files.size()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        // A path outside the working folder throws from resolve partway through the section and
        // aborts the whole save.
        const QString path = entryAt(files, i);
        m_package.Log(QStringLiteral("> ") + PackagePathFileName(path), 1);
        writeText(out, path, field);
        out.writeStoredFile(resolve(path));
    }
    m_package.Log(QStringLiteral("Total: %1 files.").arg(files.size()), 0);
}

void PackageFileWriter::writeText(PackageOutput& out, const QString& text, const QString& field)
{
    // A lossy text never fails the save. The substituted bytes are still written and only the
    // warning is logged.
    if (!out.writeString(text)) {
        m_package.Log(QStringLiteral(
                          "Warning: %1 \"%2\" holds characters a package file cannot store; they are written as \"?\".")
                          .arg(field, text),
            1);
    }
}

QString PackageFileWriter::resolve(const QString& relativePath)
{
    const QString path = m_paths->resolve(relativePath);
    // An empty resolver result means the path was refused. Turning it into an error keeps anything
    // outside the working folder from being read into the package.
    if (path.isEmpty())
        throw PackageFileError(QStringLiteral("The path %1 lies outside the working folder.").arg(relativePath));
    return path;
}
