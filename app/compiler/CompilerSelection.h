#pragma once

#include "app/compiler/RebuildRunner.h"

#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QWidget;
class TCompilerInfo;
class TLibraryPackage;

// The question asked before a package's compiler is replaced by another one.
QString CompilerChangeQuestion();

// ".h" for C sources, ".inc" for every other language.
QString HeaderExtensionFor(const QString& SourceExt);

// The file-dialog filter for library files of a compiler with these extensions: all supported
// files, the compiled libraries, the sources with their headers.
QString MakeLibraryFileFilter(const QString& LibraryExt, const QString& SourceExt);

// The dummy program the library builder compiles for a language code; no lines for an unknown one.
QStringList BuilderProgramLines(int Language);
// The builder's project file: 35 lines whose file entries name "QclBuilder" + SourceExt.
QStringList BuilderProjectLines(const QString& SourceExt);

// Writes Lines, each ended by CR LF, replacing the file whole; False when it cannot be written, with
// Error (when given) naming the file and the cause. A failed write leaves the old file as it was.
bool SaveCrLfLines(const QString& FileName, const QStringList& Lines, QString* Error = nullptr);

// Creates TempRoot and writes the dummy program and the project file for Compiler there. The compiler
// selection ignores a failure (it goes on without them); a rebuild, which needs them, reports it.
bool WriteBuilderFiles(const TCompilerInfo& Compiler, const QString& TempRoot, QString* Error = nullptr);

// The devices a rebuild compiles, in the compiler's order: all, or those whose compiled
// definition is missing.
QStringList RebuildDevices(TCompilerInfo& Compiler, bool MissingOnly);

// One line of "qclbuilder.bat" per device.
QStringList RebuildBatchLines(const TCompilerInfo& Compiler, const QStringList& Devices, const QString& TempRoot);

// The runs the batch lines stand for. Here the compilers are started without a command
// interpreter, so no device name or path is ever parsed by a shell.
QList<CompilerInvocation> RebuildInvocations(
    const TCompilerInfo& Compiler, const QStringList& Devices, const QString& TempRoot);

// Puts Box on the item of Text (letter case ignored), or on none, without running its handlers.
void SelectCompilerItem(QComboBox* Box, const QString& Text);

// The shared part of choosing a compiler in a compiler box for Package: a package that already
// has another compiler asks first; declining puts the box back on the package's compiler and
// gives False. Otherwise the package takes the box's compiler and the result is True.
bool TakeCompilerFromBox(QComboBox* Box, TLibraryPackage* Package, QWidget* Parent);
