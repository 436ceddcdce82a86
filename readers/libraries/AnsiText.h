#pragma once

#include <QString>
#include <string_view>

// Texts in compiled library files are in the Windows-1252 code page.
QString ansiToQString(std::string_view bytes);
