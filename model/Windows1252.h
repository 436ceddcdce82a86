#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

// Texts inside package files are Windows-1252. Every byte decodes to one character and back,
// so a stored text survives a load and a save unchanged.
namespace Windows1252 {

QString decode(QByteArrayView bytes);

// Characters the code page cannot hold become "?"; lossless, when given, tells whether all fitted.
QByteArray encode(QStringView text, bool* lossless = nullptr);

// Whether every byte or character is below 0x80: such a text is the same in the code page.
bool isAscii(QByteArrayView bytes);
bool isAscii(QStringView text);

// The characters of text the code page cannot hold, each once, in the order they first appear.
QStringList unstorable(QStringView text);
// subject + " holds characters a package file cannot store: '…', '…'."; empty when text fits.
QString unstorableMessage(const QString& subject, QStringView text);

} // namespace Windows1252
