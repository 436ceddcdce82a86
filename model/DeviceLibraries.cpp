/*
 * Reads a device definition XML file and collects the ALIAS text of each library under its
 * LIBRARIES element whose TYPE text maps to a bit set in TypeMask. The file name is first resolved
 * ignoring letter case, and non-element children or libraries without TYPE or ALIAS are skipped.
 */
#include "model/DeviceLibraries.h"

#include "model/FileHelpers.h"
#include "model/XmlDocument.h"

#include <QFileInfo>

void LoadDeviceLibraries(const QString& DefinitionFile, QStringList& Aliases, int TypeMask)
{
    const QString file = ResolvePathIgnoringCase(DefinitionFile);
    if (!QFileInfo(file).isFile())
        return;
    XmlDocument document;
    if (!document.loadFile(file))
        throw XmlError(document.errorString());
    const XmlNode libraries = document.documentElement().childOptional("LIBRARIES");
    if (libraries.isNull())
        return;
    for (XmlNode library = libraries.firstChild(); !library.isNull(); library = library.nextSibling()) {
        if (!library.isElement())
            continue;
        const XmlNode type = library.childOptional("TYPE");
        if (type.isNull())
            continue;
        const QString kind = type.text();
        int bit = 0;
        if (kind == QLatin1String("SYSTEM"))
            bit = DeviceLibrarySystem;
        else if (kind == QLatin1String("REGULAR"))
            bit = DeviceLibraryRegular;
        else if (kind == QLatin1String("USER"))
            bit = DeviceLibraryUser;
        // An unknown TYPE leaves bit 0, which no mask can match, so that library is skipped.
        if (!(bit & TypeMask))
            continue;
        const XmlNode alias = library.childOptional("ALIAS");
        if (alias.isNull())
            continue;
        const QString text = alias.text();
        if (!Aliases.contains(text, Qt::CaseInsensitive))
            Aliases.append(text);
    }
}
