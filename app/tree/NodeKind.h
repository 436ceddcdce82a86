#pragma once

#include <QtGlobal>

// Kinds of the package tree's nodes. There is no kind 1; nkNew is only the kind of a node data
// object before its creator sets one.
enum TNodeKind : quint8 {
    nkPackage = 0,
    nkLibrary = 2,
    nkLibrariesGroup = 3,
    nkExamplesGroup = 4,
    nkExampleFile = 5,
    nkHelpFile = 6,
    nkHelpGroup = 7,
    nkExampleFolder = 8,
    nkSourceFile = 9,
    nkCompiledFile = 10,
    nkNew = 11,
    nkDependencyGroup = 12,
    nkDependency = 13,
    nkMainFileGroup = 14,
    nkOtherFilesGroup = 15,
};
