#include "model/Windows1252.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace {

constexpr char CodecName[] = "windows-1252";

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

    // The converter marks what it cannot map with its own substitute byte and may cover a
    // surrogate pair with one; go character by character so each becomes exactly one "?".
    if (lossless)
        *lossless = false;
    QByteArray result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype length
            = (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        QStringEncoder single(CodecName, QStringEncoder::Flag::Stateless);
        QByteArray bytes = single.encode(text.mid(i, length));
        if (single.hasError() || bytes.size() != 1)
            result.append('?');
        else
            result.append(bytes);
        i += length;
    }
    return result;
}

} // namespace Windows1252
