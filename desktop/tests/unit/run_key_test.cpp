/*
 * Checks the Z85 text coding and the run keys written in it: a key must decode to 16 bytes and
 * encode back to the same text, and run_keys_equal must tell different keys apart.
 */
#include <gtest/gtest.h>

#include <set>

#include "core/run_key.hpp"

namespace orvel {
namespace {

struct Z85Case {
    std::vector<std::uint8_t> bytes;
    std::string text;
};

// Four bytes become five characters, so 8 bytes give 10, and empty input gives empty text. Each
// row is run in both directions.
TEST(Z85, EncodesAndDecodesKnownVectors) {
    // The reference vector of the Z85 definition, and the edges of the alphabet.
    const std::vector<Z85Case> cases{
        {{0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B}, "HelloWorld"},
        {{0x00, 0x00, 0x00, 0x00}, "00000"},
        {{0xFF, 0xFF, 0xFF, 0xFF}, "%nSc0"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(z85_encode(c.bytes), c.text);
        EXPECT_EQ(z85_decode(c.text), c.bytes) << c.text;
    }
}

// The two directions fail differently: encoding 3 bytes throws, while decoding returns no value.
// "%nSc1" is one above "%nSc0", which stands for 2^32-1, so it does not fit in four bytes.
TEST(Z85, RejectsMalformedInput) {
    EXPECT_THROW(z85_encode(std::vector<std::uint8_t>{1, 2, 3}), std::invalid_argument);
    // Wrong length, a character outside the alphabet, a group above 2^32-1.
    for (std::string_view bad : {"HelloWorl", "Hell\"", "Hell,", "%nSc1", "Hello World"})
        EXPECT_FALSE(z85_decode(bad)) << bad;
}

// Sixteen bytes are four groups of four, hence 4 * 5 = 20 characters.
TEST(RunKey, IsTwentyZ85CharactersOfSixteenFreshBytes) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        const std::string key = make_run_key();
        ASSERT_EQ(key.size(), 20u);
        auto bytes = z85_decode(key);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->size(), 16u);
        EXPECT_EQ(z85_encode(*bytes), key);
        seen.insert(key);
    }
    EXPECT_EQ(seen.size(), 50u);
}

// A change of case in the last character, a missing last character and an empty key each count as
// different.
TEST(RunKey, ComparesWholeKeys) {
    const std::string key = "0123456789abcdefghij";
    EXPECT_TRUE(run_keys_equal(key, key));
    EXPECT_FALSE(run_keys_equal(key, "0123456789abcdefghiJ"));
    EXPECT_FALSE(run_keys_equal(key, "0123456789abcdefghi"));
    EXPECT_FALSE(run_keys_equal(key, ""));
}

}  // namespace
}  // namespace orvel
