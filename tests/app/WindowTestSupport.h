#pragma once

#include "AppTestEnvironment.h"
#include "ScriptedDialogs.h"
#include "WindowParts.h"
#include "app/MainWindow.h"
#include "app/tree/PackageTree.h"
#include "app/tree/TreeNode.h"
#include "fixtures/WindowWithLibrary.h"
#include "model/LibraryPackage.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

// What the tests of the main window's packages, tree and pages build their cases from.
namespace WindowTest {

using namespace WindowParts;
using fixtures::addLibrary;
using fixtures::newPackage;

inline TreeNode* node(TreeNodeHandle handle)
{
    return static_cast<TreeNode*>(handle);
}

// The captions of a node's children, in order.
inline QStringList captions(const TreeNode* parent)
{
    QStringList result;
    for (const auto& child : parent->children)
        result.append(child->data->Caption);
    return result;
}

// Writes Content to src/Name in the test's folder; its path.
inline QString writeSourceFile(
    const AppTestEnvironment& env, const QString& name, const QByteArray& content = "int x;\n")
{
    const QString path = env.path(QStringLiteral("src/") + name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
    return path;
}

// Closes the window, answering No to the save question of every modified package.
inline void closeAll(MainWindow& window, ScriptedDialogs& dialogs)
{
    for (TLibraryPackage* p : packages(window).openPackages()) {
        if (p->Modified)
            dialogs.answerBox(MessageBox::Answer::No);
    }
    QVERIFY(window.close());
}

} // namespace WindowTest
