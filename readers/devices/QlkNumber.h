#pragma once

#include <QStringView>
#include <cstdint>
#include <optional>
#include <string_view>

// The number syntax of device definition files: leading spaces (U+0020 only), at most one sign,
// then decimal digits or a hexadecimal prefix ("$", "x", "X", "0x", "0X") with hexadecimal digits,
// and nothing after them. Hexadecimal values fill the type's bits, so 0xFFFFFFFF is -1 on 32 bits.
// A "-" negates in two's complement on the type's width: "-0x80000000" gives -2147483648 on 32 bits,
// the one value whose negation wraps. std::nullopt means the text is not a valid number.
std::optional<int32_t> parseQlkInt32(QStringView text);
std::optional<int64_t> parseQlkInt64(QStringView text);
// The same on UTF-8 bytes: every byte of a valid number is ASCII.
std::optional<int32_t> parseQlkInt32(std::string_view text);
std::optional<int64_t> parseQlkInt64(std::string_view text);
