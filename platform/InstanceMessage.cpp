/*
 * Turns single-instance messages into bytes and back. A sender builds a whole frame with
 * encodeHandOver or encodeComeToFront, and the running instance answers with encodeAnswer. The
 * receiver feeds decodeFrame whatever bytes have arrived, gets Incomplete until the header and the
 * full payload are there, and then drops the consumed bytes.
 */
#include "platform/InstanceMessage.h"

#include <QtEndian>

namespace InstanceMessage {

namespace {

void appendWord(QByteArray& out, quint32 value)
{
    // Written little-endian whatever the host's byte order, so both ends agree.
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

quint32 wordAt(QByteArrayView bytes, qsizetype offset)
{
    // The caller must make sure four bytes exist at offset; decodeFrame checks HeaderSize first.
    return qFromLittleEndian<quint32>(bytes.data() + offset);
}

} // namespace

QByteArray encodeParameters(const QStringList& parameters)
{
    QByteArray block;
    for (const QString& parameter : parameters) {
        block.append(parameter.toUtf8());
        block.append('\0');
    }
    // An empty list encodes as a single NUL; {"a",""} encodes as "a\0\0\0".
    block.append('\0');
    return block;
}

QStringList decodeParameters(QByteArrayView payload)
{
    // The final NUL ends the block; every NUL before it ends one text, so empty texts survive.
    if (payload.endsWith('\0'))
        payload.chop(1);
    QStringList parameters;
    qsizetype start = 0;
    // For "a\0\0\0", the chop leaves "a\0\0", which yields "a" (bytes 0–1) and then "" (bytes
    // 2–2), then stops at 3.
    while (start < payload.size()) {
        qsizetype end = payload.indexOf('\0', start);
        if (end < 0)
            end = payload.size();
        parameters.append(QString::fromUtf8(payload.sliced(start, end - start)));
        start = end + 1;
    }
    return parameters;
}

QByteArray encodeHandOver(const QStringList& parameters, quint32 tag)
{
    const QByteArray block = encodeParameters(parameters);
    // Refused here because decodeFrame would reject the frame as Invalid anyway.
    if (block.size() > qsizetype(MaxPayload))
        return {};
    QByteArray frame;
    frame.reserve(HeaderSize + block.size());
    appendWord(frame, KindHandOver);
    appendWord(frame, tag);
    appendWord(frame, quint32(block.size()));
    frame.append(block);
    return frame;
}

QByteArray encodeComeToFront()
{
    QByteArray frame;
    appendWord(frame, KindComeToFront);
    appendWord(frame, 0);
    appendWord(frame, 0);
    return frame;
}

QByteArray encodeAnswer(qint32 answer)
{
    QByteArray bytes;
    appendWord(bytes, quint32(answer));
    return bytes;
}

qint32 decodeAnswer(QByteArrayView bytes)
{
    // A short or missing answer counts as a refusal.
    if (bytes.size() < AnswerSize)
        return AnswerRefused;
    return qint32(wordAt(bytes, 0));
}

DecodeStatus decodeFrame(QByteArrayView buffer, Frame& frame, qsizetype& consumed)
{
    consumed = 0;
    if (buffer.size() < HeaderSize)
        return DecodeStatus::Incomplete;
    const quint32 kind = wordAt(buffer, 0);
    const quint32 tag = wordAt(buffer, 4);
    const quint32 length = wordAt(buffer, 8);
    if (kind != KindHandOver && kind != KindComeToFront)
        return DecodeStatus::Invalid;
    if (length > MaxPayload || (kind == KindComeToFront && length != 0))
        return DecodeStatus::Invalid;
    // consumed stays 0, so the caller keeps the buffer and waits for more bytes.
    if (buffer.size() - HeaderSize < qsizetype(length))
        return DecodeStatus::Incomplete;
    frame.kind = kind;
    frame.tag = tag;
    frame.parameters = kind == KindHandOver ? decodeParameters(buffer.sliced(HeaderSize, length)) : QStringList();
    // For example, a 5-byte payload gives consumed = 17; any bytes after that belong to the next
    // frame.
    consumed = HeaderSize + length;
    return DecodeStatus::Complete;
}

} // namespace InstanceMessage
