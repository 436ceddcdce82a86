#include "model/Windows1252.h"

#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

constexpr char CodecName[] = "windows-1252";

// The length of the character at i: a surrogate pair is one character.
qsizetype characterLength(QStringView text, qsizetype i)
{
    return (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
}

// The converter marks what it cannot map with its own substitute byte and may cover a surrogate
// pair with one; one character at a time tells exactly which ones fit.
bool encodeOne(QStringView character, char& byte)
{
    QStringEncoder single(CodecName, QStringEncoder::Flag::Stateless);
    const QByteArray bytes = single.encode(character);
    if (single.hasError() || bytes.size() != 1)
        return false;
    byte = bytes.front();
    return true;
}

} // namespace

namespace Windows1252 {

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

QString decode(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(CodecName, QStringDecoder::Flag::Stateless);
    return decoder.decode(bytes);
}

QByteArray encode(QStringView text, bool* lossless)
{
    if (lossless)
        *lossless = true;
    if (isAscii(text))
        return text.toLatin1();

    QStringEncoder encoder(CodecName, QStringEncoder::Flag::Stateless);
    QByteArray whole = encoder.encode(text);
    if (!encoder.hasError())
        return whole;

    // Each character that does not fit becomes exactly one "?".
    if (lossless)
        *lossless = false;
    QByteArray result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = characterLength(text, i);
        char byte = '?';
        encodeOne(text.mid(i, length), byte);
        result.append(byte);
        i += length;
    }
    return result;
}

QStringList unstorable(QStringView text)
{
    QStringList found;
    if (isAscii(text))
        return found;
    QStringEncoder whole(CodecName, QStringEncoder::Flag::Stateless);
    const QByteArray bytes = whole.encode(text);
    if (!whole.hasError())
        return found;
    // Each distinct character is asked of the converter once, however long the text.
    QSet<QString> seen;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length = characterLength(text, i);
        const QString character = text.mid(i, length).toString();
        i += length;
        if (seen.contains(character))
            continue;
        seen.insert(character);
        char byte = 0;
        if (!encodeOne(character, byte))
            found.append(character);
    }
    return found;
}

QString unstorableMessage(const QString& subject, QStringView text)
{
    const QStringList found = unstorable(text);
    if (found.isEmpty())
        return QString();
    return subject + QStringLiteral(" holds characters a package file cannot store: '")
        + found.join(QStringLiteral("', '")) + QStringLiteral("'.");
}

} // namespace Windows1252
