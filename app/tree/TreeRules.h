#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Rules of the main window's package tree that need neither widgets nor packages.
namespace TreeRules {

enum class DropMode { Above, On, Below };

// The page a single selected node of this kind brings forward; -1 for none. Library nodes show the
// library files instead of the devices for compilers installed "for OrbitCore".
int pageForKind(int kind, bool orbitCompiler);

// Whether the user may edit the caption of a node of this kind under a parent of parentKind with
// parentChildCount children.
bool editingAllowedFor(int kind, int parentKind, int parentChildCount);

// A new caption for a node that names a file or folder on disk: refused when it could not be a
// file name there (empty, "." or "..", or holding a path separator or another forbidden character).
bool isSafeFileCaption(const QString& caption);

// Moving library `from` next to library `to` of a package whose libraries are `names` and whose
// dependency lists `dependenciesOf` gives. `ask` is asked once for every library whose order against
// the moved one changes while one depends on the other; a false answer abandons the move.
// Returns the index the library is to be inserted at after being taken out, or -1 when abandoned.
int libraryDropIndex(int from, int to, DropMode mode, const QStringList& names,
    const std::function<QStringList(int)>& dependenciesOf, const std::function<bool(const QString& text)>& ask);

// The library dropped on a warning: the texts of the two questions.
QString precedingDependencyText(const QString& name);
QString succeedingDependencyText(const QString& name);

// Moves the entry `moved` of list next to `target` (before it, or after it for Below). False when
// either is missing or they are the same entry.
bool moveListEntry(QStringList& list, const QString& moved, const QString& target, DropMode mode);

// Where an index into a list ends up after the entry at `from` was moved to `insertAt`.
int indexAfterMove(int index, int from, int insertAt);

} // namespace TreeRules
