#pragma once
// The per-run key that authenticates the page's requests. Kept in memory only.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// Z85 text of bytes whose count is a multiple of 4 (throws std::invalid_argument otherwise).
std::string z85_encode(std::span<const std::uint8_t> bytes);
// Bytes of a Z85 text; nullopt when its length is not a multiple of 5 or a
// character or group is out of range.
std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text);

// A fresh key: 16 bytes from getrandom(2) as 20 Z85 characters.
// Throws std::system_error when the random source fails.
std::string make_run_key();

// Compares two keys in time independent of where they differ.
bool run_keys_equal(std::string_view expected, std::string_view received);

}  // namespace orvel
