#pragma once
// UTF-8 repair: invalid sequences become U+FFFD, one per maximal invalid subpart.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// Length of the valid UTF-8 sequence at the start of s, or 0 with `bad` set to
// the length of the maximal invalid subpart (at least 1).
inline std::size_t utf8_sequence(const unsigned char* s, std::size_t n, std::size_t& bad) {
    unsigned char c = s[0];
    bad = 1;
    if (c < 0x80) return 1;
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c == 0xE0) { len = 3; lo = 0xA0; }
    else if (c >= 0xE1 && c <= 0xEC) len = 3;
    else if (c == 0xED) { len = 3; hi = 0x9F; }
    else if (c >= 0xEE && c <= 0xEF) len = 3;
    else if (c == 0xF0) { len = 4; lo = 0x90; }
    else if (c >= 0xF1 && c <= 0xF3) len = 4;
    else if (c == 0xF4) { len = 4; hi = 0x8F; }
    else return 0;
    for (std::size_t i = 1; i < len; ++i) {
        if (i >= n) return 0;
        unsigned char b = s[i];
        if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return 0;
        bad = i + 1;
    }
    return len;
}

template <typename Bytes>
inline bool utf8_valid(const Bytes& in) {
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    std::size_t n = in.size(), i = 0, bad = 0;
    while (i < n) {
        std::size_t len = utf8_sequence(s + i, n - i, bad);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

template <typename Out, typename Bytes>
inline Out utf8_lossy_copy(const Bytes& in) {
    static constexpr unsigned char kReplacement[] = {0xEF, 0xBF, 0xBD};
    const auto* s = reinterpret_cast<const unsigned char*>(in.data());
    std::size_t n = in.size(), i = 0, bad = 0;
    Out out;
    out.reserve(n + 8);
    while (i < n) {
        std::size_t len = utf8_sequence(s + i, n - i, bad);
        if (len) {
            out.insert(out.end(), s + i, s + i + len);
            i += len;
        } else {
            out.insert(out.end(), kReplacement, kReplacement + 3);
            i += bad;
        }
    }
    return out;
}

inline std::string utf8_lossy(std::string_view in) {
    if (utf8_valid(in)) return std::string(in);
    return utf8_lossy_copy<std::string>(in);
}

// Repairs in place; a valid buffer (the usual case) is left untouched.
inline void utf8_lossy_in_place(std::vector<std::uint8_t>& bytes) {
    if (utf8_valid(bytes)) return;
    bytes = utf8_lossy_copy<std::vector<std::uint8_t>>(bytes);
}

}  // namespace orvel
