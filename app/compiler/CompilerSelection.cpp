/*
 * Prepares a rebuild of a compiler's device definitions. It writes a dummy program and its project
 * under a temporary root, a batch file with one compiler command per device, and the same commands
 * as program-and-argument lists for a runner to start. RebuildBatchLines and RebuildInvocations
 * both point each command at the path that projectPath gives, so the builder files must be written
 * under the same root the commands name. It also builds the file filter for a compiler's
 * extensions and takes the compiler box's choice into a package, asking first before a different
 * compiler replaces the current one.
 */
#include "app/compiler/CompilerSelection.h"

#include "app/MessageBox.h"
#include "model/CompilerInfo.h"
#include "model/FileHelpers.h"
#include "model/LibraryPackage.h"
#include "platform/WholeFileWriter.h"

#include <QComboBox>
#include <QFileInfo>
#include <QSignalBlocker>

namespace {

// Every line is written as it stands except the three at kSourceLines, so moving or inserting
// lines here means updating those indices.
const char* const kProjectTemplate[] = {
    "[DEVICE]",
    "Name=Unknown",
    "Clock=8000000",
    "[MEMORY_MODEL]",
    "Value=0",
    "[BUILD_TYPE]",
    "Value=0",
    "[ACTIVE_TAB]",
    "Value=QclBuilder",
    "[USE_EEPROM]",
    "Value=0",
    "[EEPROM_DEFINITION]",
    "Value=",
    "[FILES]",
    "Count=1",
    "File0=QclBuilder",
    "[BINARIES]",
    "Count=0",
    "[IMAGES]",
    "Count=0",
    "[OPENED_FILES]",
    "Count=1",
    "File0=QclBuilder",
    "[OTHER_FILES]",
    "Count=0",
    "[SEARCH_PATH]",
    "Count=0",
    "[HEADER_PATH]",
    "Count=0",
    "[HEADERS]",
    "Count=0",
    "[PLDS]",
    "Count=0",
    "[Useses]",
    "Count=0",
};

// The template lines that name the dummy program and get its extension.
constexpr int kSourceLines[] = { 8, 15, 22 };

const QString kBuilderBase = QStringLiteral("qclBuilder");
const QString kBatchName = QStringLiteral("qclbuilder.bat");
const QString kBuilderOptions = QStringLiteral(" -DBG -MSF -Y -DL -O11111114 -p");

QString withSlash(const QString& folder)
{
    // An empty folder stays empty instead of becoming "/", so an empty root still fails the check
    // in WriteBuilderFiles.
    return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString projectPath(const TCompilerInfo& Compiler, const QString& TempRoot)
{
    return withSlash(TempRoot) + kBuilderBase + Compiler.ProjectExt;
}

// The compilers are Windows programs by name; here they are installed without the extension.
QString compilerProgram(const TCompilerInfo& Compiler)
{
    QString program = withSlash(Compiler.InstallFolder) + Compiler.CompilerExe;
#ifndef Q_OS_WIN
    // Example: "/opt/c/" plus "comp.EXE" gives "/opt/c/comp"; the batch lines keep the name with
    // its extension.
    if (program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        program.chop(4);
#endif
    return program;
}

} // namespace

QString CompilerChangeQuestion()
{
    return QStringLiteral("Programming language change may lead to source file loss in all package libraries.\r\n"
                          "MCU architecture change may lead to object file and device list loss in all package "
                          "libraries.\r\n"
                          "Continue?");
}

QString HeaderExtensionFor(const QString& SourceExt)
{
    // Only the exact ".c" gets ".h"; every other source extension, ".C" included, gets ".inc".
    return SourceExt == QLatin1String(".c") ? QStringLiteral(".h") : QStringLiteral(".inc");
}

QString MakeLibraryFileFilter(const QString& LibraryExt, const QString& SourceExt)
{
    const QString& L = LibraryExt;
    const QString& S = SourceExt;
    const QString H = HeaderExtensionFor(SourceExt);
    // Pairs of a description and its patterns, separated by "|". Example with ".a" and ".c": "All
    // Supported Files (*.a, *.c, *.h)|*.a; *.c; *.h; |" followed by the compiled-library pair for
    // *.a and the source pair for *.c and *.h.
    return QStringLiteral("All Supported Files (*") + L + QStringLiteral(", *") + S + QStringLiteral(", *") + H
        + QStringLiteral(")|*") + L + QStringLiteral("; *") + S + QStringLiteral(";") + QStringLiteral(" *") + H
        + QStringLiteral(";") + QStringLiteral(" |Ovrin Compiled Library (*") + L + QStringLiteral(")|*") + L
        + QStringLiteral("; |Ovrin Source Files (*") + S + QStringLiteral(", *") + H + QStringLiteral(")|*") + S
        + QStringLiteral(";") + QStringLiteral(" *") + H + QStringLiteral(";");
}

QStringList BuilderProgramLines(int Language)
{
    switch (Language) {
    case LanguagePascal:
        return { QStringLiteral("program qclbuilder;"), QStringLiteral("begin"), QStringLiteral("end.") };
    case LanguageBasic:
        return { QStringLiteral("program qclbuilder"), QStringLiteral("main:"), QStringLiteral("end") };
    case LanguageC:
        return { QStringLiteral("void main() {"), QStringLiteral("}") };
    // An unknown language gives no lines, so the builder source file is written empty.
    default:
        return {};
    }
}

QStringList BuilderProjectLines(const QString& SourceExt)
{
    QStringList lines;
    for (const char* line : kProjectTemplate)
        lines.append(QString::fromLatin1(line));
    // Appends the extension to the three dummy-program names; for ".c", "Value=QclBuilder" becomes
    // "Value=QclBuilder.c".
    for (int i : kSourceLines)
        lines[i] += SourceExt;
    return lines;
}

bool SaveCrLfLines(const QString& FileName, const QStringList& Lines, QString* Error)
{
    QByteArray bytes;
    for (const QString& line : Lines)
        bytes += line.toLocal8Bit() + "\r\n";
    QString error;
    if (WriteWholeFile(FileName, bytes, error))
        return true;
    // Error is filled only on failure, and only when the caller passed one.
    if (Error)
        *Error = error;
    return false;
}

bool WriteBuilderFiles(const TCompilerInfo& Compiler, const QString& TempRoot, QString* Error)
{
    const QString root = withSlash(TempRoot);
    // Without a root the files would land in whatever the current folder is.
    if (!root.startsWith(QLatin1Char('/'))) {
        if (Error)
            *Error = QStringLiteral("No folder for the builder files");
        return false;
    }
    ForceFolder(root);
    // The source file goes first; if it fails, the project is not written and Error holds the
    // source file's failure.
    return SaveCrLfLines(root + kBuilderBase + Compiler.SourceExt, BuilderProgramLines(Compiler.Language), Error)
        && SaveCrLfLines(projectPath(Compiler, root), BuilderProjectLines(Compiler.SourceExt), Error);
}

QStringList RebuildDevices(TCompilerInfo& Compiler, bool MissingOnly)
{
    QStringList devices;
    for (const DeviceList::Entry& e : Compiler.GetDevices().entries()) {
        // With MissingOnly set, only entries whose object value is 1 are taken; otherwise every
        // device is taken, in the list's order.
        if (!MissingOnly || e.object == 1)
            devices.append(e.string);
    }
    return devices;
}

QStringList RebuildBatchLines(const TCompilerInfo& Compiler, const QStringList& Devices, const QString& TempRoot)
{
    // The device name is joined directly to -p, the last of the options. Example: folder "/opt/c",
    // program "cc.exe" and device "X" give the quoted "/opt/c/cc.exe", the options ending in
    // "-pX", then -pF and the quoted project path.
    const QString exe = QLatin1Char('"') + withSlash(Compiler.InstallFolder) + Compiler.CompilerExe + QLatin1Char('"')
        + kBuilderOptions;
    const QString project = QStringLiteral(" -pF\"") + projectPath(Compiler, TempRoot) + QLatin1Char('"');
    QStringList lines;
    lines.reserve(Devices.size());
    for (const QString& device : Devices)
        lines.append(exe + device + project);
    return lines;
}

QList<CompilerInvocation> RebuildInvocations(
    const TCompilerInfo& Compiler, const QStringList& Devices, const QString& TempRoot)
{
    const QString program = compilerProgram(Compiler);
    // These are the same options as the batch line, but as separate arguments without quotes, with
    // the device joined to -p as one argument. The device also goes along as the third member of
    // each run.
    const QString project = QStringLiteral("-pF") + projectPath(Compiler, TempRoot);
    QList<CompilerInvocation> runs;
    runs.reserve(Devices.size());
    for (const QString& device : Devices) {
        runs.append({ program,
            { QStringLiteral("-DBG"), QStringLiteral("-MSF"), QStringLiteral("-Y"), QStringLiteral("-DL"),
                QStringLiteral("-O11111114"), QStringLiteral("-p") + device, project },
            device });
    }
    return runs;
}

void SelectCompilerItem(QComboBox* Box, const QString& Text)
{
    if (!Box)
        return;
    // Signals are blocked so that a change made by the program is not reported as a selection.
    const QSignalBlocker blocker(Box);
    // Empty text clears the choice. MatchFixedString ignores letter case, and a name that is not
    // in the box also gives -1, no choice.
    Box->setCurrentIndex(Text.isEmpty() ? -1 : Box->findText(Text, Qt::MatchFixedString));
}

bool TakeCompilerFromBox(QComboBox* Box, TLibraryPackage* Package, QWidget* Parent)
{
    if (!Box || !Package || Box->currentIndex() < 0)
        return false;
    const QString chosen = Box->currentText();
    const QString current = Package->GetCompilerName();
    // Only a package that already has a different compiler (letter case ignored) gets the
    // question; the same compiler, or none, is taken at once.
    if (!current.isEmpty() && current.compare(chosen, Qt::CaseInsensitive) != 0) {
        const MessageBox::Answer answer
            = MessageBox::confirmation(CompilerChangeQuestion(), MessageBox::Buttons::YesNo, Parent);
        if (answer != MessageBox::Answer::Yes) {
            // On No the box goes back to the package's compiler, so the box and the package agree.
            SelectCompilerItem(Box, current);
            return false;
        }
    }
    Package->SetCompiler(chosen);
    return true;
}
