/*
 * Turns node kinds, captions and list positions into the tree's decisions: which page a selection
 * shows, which captions may be edited or used as file names, and where a dragged library or list
 * entry lands. libraryDropIndex checks dependency order and returns the insertion index,
 * moveListEntry moves an entry in a name list, and indexAfterMove carries another index across the
 * same kind of move.
 */
#include "app/tree/TreeRules.h"

#include "app/tree/NodeKind.h"

namespace TreeRules {

namespace {

constexpr int kGeneralInfo = 2;
constexpr int kDevices = 3;
constexpr int kExamples = 4;
constexpr int kLibraryFiles = 5;
constexpr int kHelpFiles = 6;

QString dependencyQuestion(const QString& first)
{
    return first + QStringLiteral("\r\nMoving this library may cause improper compiler behavior.\r\nContinue anyway?");
}

} // namespace

int pageForKind(int kind, bool orbitCompiler)
{
    switch (kind) {
    case nkPackage:
        return kGeneralInfo;
    case nkLibrary:
    case nkDependencyGroup:
    case nkDependency:
    case nkMainFileGroup:
    case nkOtherFilesGroup:
    case nkSourceFile:
    case nkCompiledFile:
        return orbitCompiler ? kLibraryFiles : kDevices;
    case nkLibrariesGroup:
        return kLibraryFiles;
    case nkExamplesGroup:
    case nkExampleFile:
    case nkExampleFolder:
        return kExamples;
    case nkHelpFile:
    case nkHelpGroup:
        return kHelpFiles;
    default:
        return -1;
    }
}

bool editingAllowedFor(int kind, int parentKind, int parentChildCount)
{
    switch (kind) {
    case nkPackage:
    case nkLibrary:
    case nkExampleFile:
    case nkHelpFile:
    case nkExampleFolder:
        return true;
    case nkSourceFile:
        // A source file is editable under the other-files group, or under the main file group only
        // when it is that group's single child.
        return parentKind == nkOtherFilesGroup || (parentKind == nkMainFileGroup && parentChildCount == 1);
    default:
        return false;
    }
}

bool isSafeFileCaption(const QString& caption)
{
    if (caption.isEmpty() || caption == QLatin1String(".") || caption == QLatin1String(".."))
        return false;
    for (QChar c : caption) {
        if (c.unicode() < 32 || QStringView(u"\"*/:<>?\\|").contains(c))
            return false;
    }
    return true;
}

QString precedingDependencyText(const QString& name)
{
    return dependencyQuestion(
        QStringLiteral("Library '") + name + QStringLiteral("' has preceding libraries in its dependency list."));
}

QString succeedingDependencyText(const QString& name)
{
    return dependencyQuestion(
        QStringLiteral("Library '") + name + QStringLiteral("' is in succeeding libraries dependency list."));
}

int libraryDropIndex(int from, int to, DropMode mode, const QStringList& names,
    const std::function<QStringList(int)>& dependenciesOf, const std::function<bool(const QString& text)>& ask)
{
    const int count = int(names.size());
    if (from < 0 || from >= count || to < 0 || to >= count)
        return -1;
    const QString name = names.at(from);
    // Moving up, the library passes names[to..from-1] (names[to+1..from-1] for Below), and the
    // user is asked when it depends on one of them. Moving down, it passes names[from+1..to]
    // (ending at to-1 for Above and On), and the user is asked when one of them depends on it. The
    // first refusal abandons the move.
    if (from > to) {
        const QStringList own = dependenciesOf(from);
        for (int i = mode == DropMode::Below ? to + 1 : to; i <= from - 1; ++i) {
            if (own.contains(names.at(i), Qt::CaseInsensitive) && !ask(precedingDependencyText(name)))
                return -1;
        }
    } else {
        for (int i = from + 1; i <= (mode == DropMode::Below ? to : to - 1); ++i) {
            if (dependenciesOf(i).contains(name, Qt::CaseInsensitive) && !ask(succeedingDependencyText(name)))
                return -1;
        }
    }
    // The result counts positions after the library has been taken out, and On is treated as
    // Above. Example: from 1, to 4, Below gives 4 - 1 + 1 = 4, just after the old fourth entry;
    // from 4, to 1, Above gives 1.
    int target = to;
    if (from < target)
        --target;
    return mode == DropMode::Below ? target + 1 : target;
}

bool moveListEntry(QStringList& list, const QString& moved, const QString& target, DropMode mode)
{
    auto find = [&list](const QString& text) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (list.at(i).compare(text, Qt::CaseInsensitive) == 0)
                return i;
        }
        return qsizetype(-1);
    };
    const qsizetype from = find(moved);
    qsizetype to = find(target);
    if (from < 0 || to < 0 || from == to)
        return false;
    const QString entry = list.takeAt(from);
    // The target is looked up again because taking the entry out shifts it down by one when it
    // came later. Example: moving a below c in [a, b, c] gives [b, c, a].
    to = find(target);
    list.insert(mode == DropMode::Below ? to + 1 : to, entry);
    return true;
}

int indexAfterMove(int index, int from, int insertAt)
{
    // A negative index is returned unchanged. Example: index 3, from 1, insertAt 4: taking out
    // index 1 moves it to 2, and since the insertion lands after it, it stays at 2.
    if (index < 0)
        return index;
    if (index == from)
        return insertAt;
    int i = index;
    if (from < i)
        --i;
    if (insertAt <= i)
        ++i;
    return i;
}

} // namespace TreeRules
