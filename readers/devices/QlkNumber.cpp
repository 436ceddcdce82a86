/*
 * Parses the number syntax of device files into 32- or 64-bit integers. One template runs the same
 * steps over a QStringView or a byte view, and the four public functions only choose the width
 * and, for 32 bits, narrow the sign-extended result.
 */
#include "readers/devices/QlkNumber.h"

namespace {

// Gives the value of one hexadecimal digit, or -1 for any other code unit, which makes the whole
// text invalid.
int hexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

char16_t unit(QChar c)
{
    return c.unicode();
}

// The byte goes through uint8_t so a high byte maps to 0x80..0xFF rather than a sign-extended
// unit; either way it is no digit and the parse fails.
char16_t unit(char c)
{
    return char16_t(uint8_t(c));
}

// Parses on a width of 32 or 64 bits; the result is the value's bit pattern sign-extended to 64 bits.
template <typename View> std::optional<int64_t> parseWidth(View text, int bits)
{
    const auto at = [&text](qsizetype i) { return unit(text[size_t(i)]); };
    const qsizetype n = qsizetype(text.size());
    qsizetype i = 0;
    while (i < n && at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < n && (at(i) == u'+' || at(i) == u'-')) {
        negative = at(i) == u'-';
        ++i;
    }
    if (i >= n)
        return std::nullopt;

    bool hex = false;
    if (at(i) == u'$' || at(i) == u'x' || at(i) == u'X') {
        hex = true;
        ++i;
    } else if (at(i) == u'0' && i + 1 < n && (at(i + 1) == u'x' || at(i + 1) == u'X')) {
        hex = true;
        i += 2;
    }
    if (i >= n)
        return std::nullopt;

    const uint64_t mask = bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
    uint64_t value = 0;
    if (hex) {
        // Significant digits are counted from the first non-zero one, so leading zeros cost
        // nothing: on 32 bits "0x000000FF" passes, while nine significant digits fail.
        int significant = 0;
        for (; i < n; ++i) {
            const int d = hexDigitValue(at(i));
            if (d < 0)
                return std::nullopt;
            if (significant > 0 || d != 0)
                ++significant;
            if (significant > bits / 4)
                return std::nullopt;
            value = (value << 4) | uint64_t(d);
        }
        // Negation is taken modulo 2^bits, so "-0x1" gives 0xFFFFFFFF on 32 bits, which the sign
        // extension below turns into -1.
        if (negative)
            value = (0 - value) & mask;
    } else {
        // Magnitude limit: 2^(bits-1) - 1 for positive values, 2^(bits-1) for negative ones.
        const uint64_t limit = (uint64_t(1) << (bits - 1)) - (negative ? 0 : 1);
        for (; i < n; ++i) {
            const char16_t c = at(i);
            if (c < u'0' || c > u'9')
                return std::nullopt;
            const uint64_t d = uint64_t(c - u'0');
            // Overflow is checked before multiplying. On 32 bits with limit 2147483647, value
            // 214748364 and digit 8 give (2147483647 - 8) / 10 = 214748363, which is below value,
            // so "2147483648" fails; with the negative limit 2147483648 the same step passes.
            if (value > (limit - d) / 10)
                return std::nullopt;
            value = value * 10 + d;
        }
        if (negative)
            value = (0 - value) & mask;
    }
    // Sign-extend the pattern from the width's top bit.
    if (bits < 64 && (value & (uint64_t(1) << (bits - 1))))
        value |= ~mask;
    return int64_t(value);
}

} // namespace

std::optional<int32_t> parseQlkInt32(QStringView text)
{
    const std::optional<int64_t> value = parseWidth(text, 32);
    if (!value)
        return std::nullopt;
    return int32_t(*value);
}

std::optional<int64_t> parseQlkInt64(QStringView text)
{
    return parseWidth(text, 64);
}

std::optional<int32_t> parseQlkInt32(std::string_view text)
{
    const std::optional<int64_t> value = parseWidth(text, 32);
    if (!value)
        return std::nullopt;
    return int32_t(*value);
}

std::optional<int64_t> parseQlkInt64(std::string_view text)
{
    return parseWidth(text, 64);
}
