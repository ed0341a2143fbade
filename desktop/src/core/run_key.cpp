/*
 * Makes the random key of a run as Z85 text and compares keys. Z85 writes 4 bytes as 5 characters,
 * so the 16 random bytes need no padding and become 20 characters.
 */
#include "run_key.hpp"

#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <sys/random.h>

namespace orvel {

namespace {
constexpr char kZ85[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

int z85_value(char c) {
    static const auto table = [] {
        // Built on the first call; -1 marks characters outside the alphabet.
        std::array<signed char, 256> t{};
        t.fill(-1);
        for (int i = 0; i < 85; ++i) t[static_cast<unsigned char>(kZ85[i])] = static_cast<signed char>(i);
        return t;
    }();
    // A plain char may be negative, so it is made unsigned before it serves as an index.
    return table[static_cast<unsigned char>(c)];
}
}  // namespace

std::string z85_encode(std::span<const std::uint8_t> bytes) {
    if (bytes.size() % 4 != 0) throw std::invalid_argument("z85: length must be a multiple of 4");
    std::string out;
    out.reserve(bytes.size() / 4 * 5);
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        std::uint32_t value = (std::uint32_t(bytes[i]) << 24) | (std::uint32_t(bytes[i + 1]) << 16) |
                              (std::uint32_t(bytes[i + 2]) << 8) | std::uint32_t(bytes[i + 3]);
        char group[5];
        // The remainder gives the lowest digit first, so the group is filled from its end: bytes
        // 0, 0, 0, 86 make 86, which becomes "00011".
        for (int k = 4; k >= 0; --k) {
            group[k] = kZ85[value % 85];
            value /= 85;
        }
        out.append(group, 5);
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> z85_decode(std::string_view text) {
    if (text.size() % 5 != 0) return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 5 * 4);
    for (std::size_t i = 0; i < text.size(); i += 5) {
        std::uint64_t value = 0;
        for (std::size_t k = 0; k < 5; ++k) {
            int digit = z85_value(text[i + k]);
            if (digit < 0) return std::nullopt;
            value = value * 85 + std::uint64_t(digit);
        }
        // Five digits reach 85^5 - 1 = 4437053124, more than 32 bits hold, hence the 64-bit value
        // and this test.
        if (value > 0xFFFFFFFFull) return std::nullopt;
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(value >> shift));
    }
    return out;
}

std::string make_run_key() {
    std::uint8_t bytes[16];
    std::size_t filled = 0;
    // getrandom() may be interrupted by a signal or return fewer bytes than asked, so the loop
    // continues behind those already filled.
    while (filled < sizeof bytes) {
        ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        filled += std::size_t(got);
    }
    return z85_encode(bytes);
}

bool run_keys_equal(std::string_view expected, std::string_view received) {
    // The length is not secret (always 20); the contents are compared in full.
    if (expected.size() != received.size()) return false;
    // Differences are gathered without an early exit; volatile keeps the compiler from adding one.
    volatile unsigned char diff = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        diff = diff | static_cast<unsigned char>(expected[i] ^ received[i]);
    return diff == 0;
}

}  // namespace orvel
