#pragma once

#include <QString>

// Upper case for the ASCII letters a to z only, as the device readers compare names and texts.
inline QString asciiUpper(QString text)
{
    for (QChar& c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return text;
}
