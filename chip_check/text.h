// Small pieces of CHIP_CHECK's messages, built as strings of any length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace chip_check {

// The text with spaces before it up to `width` characters; a longer text is kept whole.
std::string right(std::string_view text, std::size_t width);
std::string right(std::uint64_t number, std::size_t width);
// The text with spaces after it up to `width` characters.
std::string left(std::string_view text, std::size_t width);

// Decimal with zeros before it up to `width` digits: zero_padded(7, 3) is "007".
std::string zero_padded(std::uint64_t number, std::size_t width);

// Whether the text is 1 to `most` decimal digits and nothing else.
bool is_decimal(std::string_view text, std::size_t most);

// "1 byte", "2 bytes".
std::string plural(std::size_t n, std::string_view one, std::string_view many);

// The first `shown` bytes in hex, separated by blanks, and " ..." when there are more.
std::string hex_bytes(std::span<const std::uint8_t> bytes, std::size_t shown);

}  // namespace chip_check
