#pragma once

#include "model/Windows1252.h"

#include <QByteArrayView>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(PM_PORTABLE_SCAN)
#define PM_SCAN_SSE2 1
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__) && !defined(PM_PORTABLE_SCAN)
#define PM_SCAN_ASM_GOTO 1
#endif

// The byte-level steps of the public-name scan: finding the ends of a record's texts, testing a name for
// bytes above 0x7F, and confirming a guessed record end. Each has a vector path where the processor has one
// (x86-64: SSE2) and a portable one; PM_PORTABLE_SCAN builds the portable paths everywhere.
namespace ScanBytes {
// The two builds of these steps have names of their own, so that both can be linked into one test.
#if defined(PM_PORTABLE_SCAN)
inline namespace Portable {
#else
inline namespace Native {
#endif

static_assert(std::endian::native == std::endian::little, "the text scan reads words as little-endian");

// Moves pos past a zero-terminated text in data (size bytes) and gives its length; false when the data ends
// first.
inline bool scanText(const uint8_t* data, uint64_t size, uint64_t& pos, uint32_t& length)
{
    constexpr uint64_t Ones = 0x0101010101010101ull;
    constexpr uint64_t Highs = 0x8080808080808080ull;
    uint64_t p = pos;
    // Eight bytes at a time: the lowest flagged byte of the zero test is the first zero.
    while (size - p >= 8) {
        uint64_t word;
        std::memcpy(&word, data + p, 8);
        const uint64_t zero = (word - Ones) & ~word & Highs;
        if (zero) {
            const unsigned at = unsigned(std::countr_zero(zero)) / 8;
            length = uint32_t(p + at - pos);
            pos = p + at + 1;
            return true;
        }
        p += 8;
    }
    for (; p < size; ++p) {
        if (data[p] == 0) {
            length = uint32_t(p - pos);
            pos = p + 1;
            return true;
        }
    }
    pos = size;
    return false;
}

// The same when only the end matters; most second texts are empty.
inline bool skipText(const uint8_t* data, uint64_t size, uint64_t& pos)
{
    if (pos < size && data[pos] == 0) {
        ++pos;
        return true;
    }
    uint32_t length = 0;
    return scanText(data, size, pos, length);
}

// How many bytes zeroBytes, nameBytes and scanWindowTexts look at, and scanShortTexts.
constexpr uint64_t TextsWindow = 32;
constexpr uint64_t ShortTextsWindow = 16;

#if !defined(PM_SCAN_SSE2)
// Bit k set where the byte k of the word at is zero, exactly (no carry crosses a byte).
inline uint32_t zeroBytesOfWord(const uint8_t* at)
{
    constexpr uint64_t Lows = 0x7F7F7F7F7F7F7F7Full;
    uint64_t word;
    std::memcpy(&word, at, 8);
    const uint64_t flagged = ~(((word & Lows) + Lows) | word | Lows);
    uint32_t mask = 0;
    for (unsigned k = 0; k < 8; ++k)
        mask |= uint32_t((flagged >> (8 * k + 7)) & 1) << k;
    return mask;
}
#endif

// Bit k set where byte k of the TextsWindow bytes at is zero.
[[gnu::always_inline]] inline uint32_t zeroBytes(const uint8_t* at)
{
#if defined(PM_SCAN_SSE2)
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
    return unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(low, zero)))
        | unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(high, zero))) << 16;
#else
    return zeroBytesOfWord(at) | zeroBytesOfWord(at + 8) << 8 | zeroBytesOfWord(at + 16) << 16
        | zeroBytesOfWord(at + 24) << 24;
#endif
}

// Bit k set where byte k of the TextsWindow bytes at is an ASCII letter, digit or underscore.
inline uint32_t nameBytes(const uint8_t* at)
{
#if defined(PM_SCAN_SSE2)
    const auto half = [](const uint8_t* p) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Signed compares: bytes above 0x7F are below every bound.
        const __m128i lower = _mm_or_si128(c, _mm_set1_epi8(0x20));
        const __m128i letter = _mm_and_si128(
            _mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
        const __m128i digit
            = _mm_and_si128(_mm_cmpgt_epi8(c, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(c, _mm_set1_epi8('9' + 1)));
        const __m128i underscore = _mm_cmpeq_epi8(c, _mm_set1_epi8('_'));
        return unsigned(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(letter, digit), underscore)));
    };
    return half(at) | half(at + 16) << 16;
#else
    uint32_t mask = 0;
    for (unsigned k = 0; k < TextsWindow; ++k) {
        const uint8_t c = at[k];
        const auto lower = uint8_t(c | 0x20);
        mask |= uint32_t((lower >= 'a' && lower <= 'z') || (c >= '0' && c <= '9') || c == '_') << k;
    }
    return mask;
#endif
}

// The two texts' ends where zeros marks the zero bytes of a look at them: pos moved past both and the name's
// length given; false, with nothing changed, where the look holds fewer than two zeros.
[[gnu::always_inline]] inline bool textsEndAmong(uint32_t zeros, uint64_t& pos, uint32_t& nameLength)
{
    // The zeros after the name's own.
    const uint32_t after = zeros & (zeros - 1);
    if (after == 0) [[unlikely]]
        return false;
    nameLength = unsigned(std::countr_zero(zeros));
    pos += unsigned(std::countr_zero(after)) + 1;
    return true;
}

// A symbol or extern record's two texts at pos, the name first, where TextsWindow bytes are there to read at
// texts (data + pos): names are short and second texts mostly empty, so both ends are usually among them.
// False, with nothing changed, where they are not.
[[gnu::always_inline]] inline bool scanWindowTexts(const uint8_t* texts, uint64_t& pos, uint32_t& nameLength)
{
    return textsEndAmong(zeroBytes(texts), pos, nameLength);
}

// The same in ShortTextsWindow bytes, which takes half the steps where the names are shorter still.
[[gnu::always_inline]] inline bool scanShortTexts(const uint8_t* texts, uint64_t& pos, uint32_t& nameLength)
{
#if defined(PM_SCAN_SSE2)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texts));
    const auto zeros = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
#else
    const uint32_t zeros = zeroBytesOfWord(texts) | zeroBytesOfWord(texts + 8) << 8;
#endif
    return textsEndAmong(zeros, pos, nameLength);
}

// The same anywhere in data (size bytes); false when the data ends first.
inline bool scanTexts(const uint8_t* data, uint64_t size, uint64_t& pos, uint32_t& nameLength)
{
    if (size - pos >= TextsWindow && scanWindowTexts(data + pos, pos, nameLength))
        return true;
    return scanText(data, size, pos, nameLength) && skipText(data, size, pos);
}

// Whether none of the length bytes at text is above 0x7F; available bytes may be read from text on, so a
// short name is tested in one look.
inline bool isAscii(const uint8_t* text, uint32_t length, [[maybe_unused]] uint64_t available)
{
#if defined(PM_SCAN_SSE2)
    if (length <= 16 && available >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
        return (unsigned(_mm_movemask_epi8(bytes)) & ((1u << length) - 1)) == 0;
    }
#endif
    return Windows1252::isAscii(QByteArrayView(text, qsizetype(length)));
}

// The guessed value where it equals the computed one. Code that goes on from the guess need not wait for the
// computation: the processor runs ahead on the predicted branch, and only a wrong guess waits. The comparison
// is hidden from the compiler, which would otherwise use either value, as they are equal.
[[gnu::always_inline]] inline uint64_t confirmed(uint64_t computed, uint64_t guessed, uint32_t& misses)
{
#if defined(PM_SCAN_ASM_GOTO)
    asm goto("cmp %0, %1\n\tjne %l[differ]" : : "r"(computed), "r"(guessed) : "cc" : differ);
    return guessed;
differ:
#else
    if (computed == guessed)
        return guessed;
#endif
    ++misses;
    return computed;
}

} // inline namespace
} // namespace ScanBytes
