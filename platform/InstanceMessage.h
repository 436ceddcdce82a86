#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <QtGlobal>

// The frames a second start and the running instance exchange over the single-instance channel.
// Every frame is a 12-byte header of three little-endian 32-bit words (kind, tag, payload length)
// followed by the payload. A hand-over carries the parameters as UTF-8 texts, each followed by a NUL,
// then one more NUL; the front request carries nothing. The running instance answers a hand-over with
// one little-endian 32-bit word, 1 when it accepted.
namespace InstanceMessage {

constexpr quint32 HandOverTag = 0xDE1F1DABu;
constexpr quint32 KindHandOver = 0x0000004Au;
constexpr quint32 KindComeToFront = 0x00000401u;
constexpr qsizetype HeaderSize = 12;
constexpr qsizetype AnswerSize = 4;
constexpr qint32 AnswerAccepted = 1;
constexpr qint32 AnswerRefused = 0;
// Far above any command line the program is given, far below what would hurt to buffer.
constexpr quint32 MaxPayload = 1024 * 1024;

struct Frame
{
    quint32 kind = 0;
    quint32 tag = 0;
    QStringList parameters;
};

enum class DecodeStatus {
    Incomplete, // wait for more bytes
    Complete, // frame filled in, consumed bytes used
    Invalid // unknown kind or a length above the limit: drop the connection
};

// The parameter block: each text and a NUL, then a final NUL.
QByteArray encodeParameters(const QStringList& parameters);
// Reads a parameter block; never reads beyond the view, and takes a last text without its NUL.
QStringList decodeParameters(QByteArrayView payload);

// A whole hand-over frame; empty when the parameters exceed MaxPayload.
QByteArray encodeHandOver(const QStringList& parameters, quint32 tag = HandOverTag);
QByteArray encodeComeToFront();
QByteArray encodeAnswer(qint32 answer);
qint32 decodeAnswer(QByteArrayView bytes);

// Decodes the frame at the start of buffer.
DecodeStatus decodeFrame(QByteArrayView buffer, Frame& frame, qsizetype& consumed);

} // namespace InstanceMessage
