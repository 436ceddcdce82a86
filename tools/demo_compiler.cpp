// The demo installation's stand-in command-line compiler. The program's rebuild runs it once per
// device, from a compiler's install folder under that compiler's program name, as
//   <install folder>/<program> -DBG -MSF -Y -DL -O11111114 -p<device> -pF<builder project>
// It checks the builder project and its dummy program, reads the registers that Defs/<device>.qlk
// lists and writes the device's compiled definition Defs/<device><library extension>, in the
// classic or the enhanced layout as the compiler's architecture has it. The install folder and the
// compiler come from the path it was started as (a link in the install folder names both).

#include "fixtures/CompiledDefinition.h"
#include "model/CompilerInfo.h"
#include "model/FileHelpers.h"
#include "platform/WholeFileWriter.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <optional>

using fixtures::CompiledDefinition;
using fixtures::DeviceRegister;

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// A builder project is a few hundred bytes; anything far larger is not one.
constexpr qint64 MaxProjectSize = 64 * 1024;
// Device names become file names in Defs.
constexpr qsizetype MaxDeviceNameLength = 200;

const char Usage[] = "Usage: <compiler> [options] -p<device> -pF<project file>\n"
                     "Compiles the definition of <device> from the compiler's Defs folder into its compiled\n"
                     "definition there. Other options are accepted and ignored.\n";

struct CompileError
{
    QString message;
};

[[noreturn]] void fail(const QString& message)
{
    throw CompileError { message };
}

// Output goes out line by line at once, so the program's log follows the compilation.
void line(const QString& text)
{
    const QByteArray bytes = (text + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The compiler whose program file has this name (letter case ignored, ".exe" optional).
std::optional<TCompilerInfo> compilerNamed(const QString& programName)
{
    for (const char* product : CompilerProductNames) {
        TCompilerInfo info;
        info.SetProductName(QString::fromLatin1(product));
        QString exe = info.CompilerExe;
        if (exe.isEmpty())
            continue;
        const QString bare = exe.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? exe.chopped(4) : exe;
        if (programName.compare(exe, Qt::CaseInsensitive) == 0 || programName.compare(bare, Qt::CaseInsensitive) == 0)
            return info;
    }
    return std::nullopt;
}

bool validDeviceName(const QString& device)
{
    if (device.isEmpty() || device.size() > MaxDeviceNameLength || device.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : device) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20)
            return false;
    }
    return true;
}

// The dummy program the project names: "File0=" of its [FILES] section, beside the project.
// Windows compilers find files whatever their letter case, so this one does too.
QString projectProgram(const QString& projectFile, const QString& sourceExt)
{
    QFile file(projectFile);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot open the project %1: %2").arg(projectFile, file.errorString()));
    if (file.size() > MaxProjectSize)
        fail(QStringLiteral("%1 is not a project file").arg(projectFile));
    QString section;
    QString program;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString text = QString::fromLatin1(raw).trimmed();
        if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
            section = text.mid(1, text.size() - 2);
        else if (section.compare(QLatin1String("FILES"), Qt::CaseInsensitive) == 0
            && text.startsWith(QLatin1String("File0="), Qt::CaseInsensitive))
            program = text.mid(6);
    }
    if (program.isEmpty() || program.contains(QLatin1Char('/')) || program.contains(QLatin1Char('\\')))
        fail(QStringLiteral("the project %1 names no program file").arg(projectFile));
    if (!program.endsWith(sourceExt, Qt::CaseInsensitive))
        fail(QStringLiteral("the project's program %1 is not a %2 file").arg(program, sourceExt));
    const QString path = ResolvePathIgnoringCase(QFileInfo(projectFile).absolutePath() + QLatin1Char('/') + program);
    if (!QFileInfo(path).isFile())
        fail(QStringLiteral("the project's program %1 does not exist").arg(program));
    return path;
}

int compile(const QString& self, const QStringList& arguments)
{
    QString device;
    QString project;
    for (const QString& argument : arguments) {
        // "-pF" also starts the device option of a device whose name starts with F; the project
        // is always given with its full path.
        if (argument.startsWith(QLatin1String("-pF/")))
            project = argument.mid(3);
        else if (argument.startsWith(QLatin1String("-p")))
            device = argument.mid(2);
    }
    if (device.isEmpty() || project.isEmpty()) {
        std::fputs(Usage, stderr);
        return ExitUsage;
    }
    if (!validDeviceName(device))
        fail(QStringLiteral("\"%1\" is not a device name").arg(device));
    // The install folder is where the program was started from, links not followed: one stand-in
    // serves every compiler folder it is linked into.
    if (!self.contains(QLatin1Char('/')))
        fail(QStringLiteral("the compiler must be started by its path"));
    const QFileInfo selfInfo(self);
    const std::optional<TCompilerInfo> compiler = compilerNamed(selfInfo.fileName());
    if (!compiler)
        fail(QStringLiteral("%1 is not the name of a compiler program").arg(selfInfo.fileName()));
    const QString defs = selfInfo.absolutePath() + QStringLiteral("/Defs/");
    line(QStringLiteral("Demo compiler for %1").arg(compiler->GetProductName()));

    const QString program = projectProgram(project, compiler->SourceExt);
    line(QStringLiteral("Project %1, program %2").arg(project, QFileInfo(program).fileName()));

    const QString definition = defs + device + QStringLiteral(".qlk");
    if (!QFileInfo(definition).isFile())
        fail(QStringLiteral("no device definition %1").arg(definition));
    QList<DeviceRegister> registers;
    QString error;
    if (!CompiledDefinition::readRegisterList(definition, registers, error))
        fail(QStringLiteral("cannot read %1: %2").arg(definition, error));
    line(QStringLiteral("Device %1: %2 registers").arg(device).arg(registers.size()));

    // The constant DEVICE_ID tells rebuilt definitions of different devices apart.
    const std::uint32_t seed = qChecksum(QByteArrayView(device.toUtf8()));
    const bool enhanced = compiler->LibraryExt == QLatin1String(".eqcl");
    const QByteArray bytes = enhanced ? CompiledDefinition::enhanced(device, registers, seed)
                                      : CompiledDefinition::classic(device, registers, seed);
    const QString target = defs + device + compiler->LibraryExt;
    if (!WriteWholeFile(target, bytes, error))
        fail(error);
    line(QStringLiteral("Written %1 (%2 bytes)").arg(target).arg(bytes.size()));
    return ExitOk;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // argv[0] as given: QCoreApplication would resolve the link to the stand-in itself.
    const QString self = argc > 0 ? QFile::decodeName(argv[0]) : QString();
    try {
        return compile(self, app.arguments().mid(1));
    } catch (const CompileError& e) {
        std::fflush(stdout);
        const QByteArray bytes = (QStringLiteral("Error: ") + e.message + QLatin1Char('\n')).toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        return ExitFailed;
    }
}
