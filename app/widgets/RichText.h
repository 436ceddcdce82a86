#pragma once

#include <QString>

// Our markup sizes its fonts in points (size = "12"); Qt's rich text reads HTML font sizes as
// steps 1 to 7, so every size attribute becomes a point-size style.
QString toRichText(const QString& Html);
