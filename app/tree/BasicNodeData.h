#pragma once

#include "app/tree/NodeKind.h"

#include <QString>

class TLibraryPackage;

// The data every package tree node carries.
class TBasicNodeData
{
public:
    void SetCaption(const QString& Text) { Caption = Text; }

    QString Path; // package-relative path (".\Uses\a.c"); empty for nodes that stand for no file
    QString Caption = QStringLiteral("NewLibrary");
    QString Hint;
    TNodeKind Kind = nkNew;
    TLibraryPackage* Package = nullptr; // not owned
};
