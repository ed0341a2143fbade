/*
 * Checks the table of Brotli-compressed web files against the fixture folder it was generated
 * from, and the table class by itself with hand-made entries. fixture_files() reads the folder
 * again at run time, so the generator's output is compared with the real bytes. compress() makes
 * streams for the decoder, and window_bits() reads the header of a stored one. The policy hash
 * test recomputes the SHA-256 sources with GLib, apart from the generator.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>
#include <glib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "core/assets.hpp"
#include "core/embedded_assets.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;

// Keys are the path below the root with a leading slash and forward slashes, so
// callback/index.html becomes /callback/index.html. The map sorts them by bytes, the order the
// table must have too.
std::map<std::string, std::vector<std::uint8_t>> fixture_files() {
    std::map<std::string, std::vector<std::uint8_t>> files;
    const fs::path root = ORVEL_FIXTURE_DIR;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        files["/" + fs::relative(e.path(), root).generic_string()] = {
            std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    return files;
}

std::vector<std::uint8_t> compress(std::string_view text, int quality = 5) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()) + 64);
    std::size_t size = out.size();
    // size goes in as the room available and comes back as the bytes written, which the resize
    // needs to drop the unused tail.
    BrotliEncoderCompress(quality, 22, BROTLI_MODE_GENERIC, text.size(),
                          reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
    out.resize(size);
    return out;
}

std::vector<std::uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

// The sliding-window size a Brotli stream header declares (RFC 7932, 9.1), as a power of two.
int window_bits(std::span<const std::uint8_t> stream) {
    if (stream.empty()) return 0;
    const unsigned v = stream[0];
    if (!(v & 1)) return 16;
    // For 22 the first byte ends in the bits 1011: the low bit is set, the next three give n = 5,
    // and 17 + 5 = 22.
    if (unsigned n = (v >> 1) & 7) return 17 + int(n);
    // With those three bits zero, the next three decide: 2 to 7 give 10 to 15, and 1 is no
    // ordinary size, so it returns 0 as for an empty stream.
    if (unsigned n = (v >> 4) & 7) return n == 1 ? 0 : 8 + int(n);
    return 17;
}

TEST(AssetTable, TheGeneratorStoresEveryFileOfTheFolder) {
    const AssetTable table = embedded_asset_table();
    const auto files = fixture_files();
    ASSERT_EQ(table.list_entries().size(), files.size());
    // The map and the table are walked in step; the size assertion above keeps this iterator from
    // running past the end.
    auto it = files.begin();
    for (const AssetEntry& entry : table.list_entries()) {
        EXPECT_EQ(entry.key, it->first);  // stored in key order
        EXPECT_EQ(brotli_decompress(entry.stored), it->second) << entry.key;
        EXPECT_EQ(table.lookup(entry.key), it->second) << entry.key;
        EXPECT_EQ(entry.size, it->second.size());
        EXPECT_EQ(window_bits(entry.stored), 22) << entry.key;
        ++it;
    }
    EXPECT_EQ(embedded_window_icon().rgba.size(), 0u);  // the fixture build has no icon
}

TEST(AssetTable, LookupIsExactAndCaseSensitive) {
    const AssetTable table = embedded_asset_table();
    for (std::string_view miss : {"/Index.html", "/INDEX.HTML", "/index", "/index.htm", "index.html",
                                  "//index.html", "/index.html/", "/index.html ", "", "/",
                                  "/callback", "/.well-known", "\\index.html"})
        EXPECT_FALSE(table.lookup(miss)) << miss;
    EXPECT_TRUE(table.lookup("/index.html"));
    EXPECT_TRUE(table.find("/callback/index.html"));
    EXPECT_FALSE(AssetTable{}.lookup("/index.html"));
}

TEST(AssetTable, DamagedStreamsGiveNothing) {
    const std::string text(10000, 'a');
    auto good = compress(text);
    // Half a stream never reaches its end, and the extra 0x42 leaves input over after it; both
    // must count as damage, not yield the part that decoded.
    auto truncated = good;
    truncated.resize(good.size() / 2);
    auto trailing = good;
    trailing.push_back(0x42);
    const std::vector<std::uint8_t> garbage{0xff, 0xff, 0xff, 0xff};
    const std::vector<AssetEntry> entries{
        {"/empty", {}, 0}, {"/garbage", garbage, 0}, {"/good", good, text.size()},
        {"/trailing", trailing, 0}, {"/truncated", truncated, 0}};
    const AssetTable table(entries);
    EXPECT_EQ(table.lookup("/good"), bytes(text));
    for (std::string_view key : {"/empty", "/garbage", "/trailing", "/truncated"})
        EXPECT_FALSE(table.lookup(key)) << key;
}

TEST(AssetTable, SizeHintIsOnlyAHint) {
    const std::string text = "hello, table";
    const auto stored = compress(text, 11);
    for (std::size_t hint : {std::size_t(0), std::size_t(1), text.size(), text.size() + 100})
        EXPECT_EQ(brotli_decompress(stored, hint), bytes(text)) << hint;
    const std::string big(3 * 4096 + 17, 'z');  // several 4096-byte chunks
    EXPECT_EQ(brotli_decompress(compress(big)), bytes(big));
}

TEST(AssetTable, EntriesMustBeSortedAndUnique) {
    const std::vector<AssetEntry> unsorted{{"/b", {}, 0}, {"/a", {}, 0}};
    const std::vector<AssetEntry> twice{{"/a", {}, 0}, {"/a", {}, 0}};
    EXPECT_THROW(AssetTable{unsorted}, std::invalid_argument);
    EXPECT_THROW(AssetTable{twice}, std::invalid_argument);
}

TEST(AssetTable, PolicyHashesForEveryPageThenThePagesOwn) {
    static const PolicyHash every[] = {{PolicyKind::Script, "'sha256-every'"}};
    static const PolicyHash page[] = {{PolicyKind::Style, "'sha256-page'"}};
    static const PagePolicyHashes by_page[] = {{"/index.html", page}};
    // The table has no entries, so policy hashes are found by page key alone, whether or not the
    // page is stored.
    const AssetTable table({}, every, by_page);
    const auto hashes = table.policy_hashes("/index.html");
    ASSERT_EQ(hashes.size(), 2u);
    EXPECT_EQ(hashes[0].source, "'sha256-every'");
    EXPECT_EQ(hashes[1].kind, PolicyKind::Style);
    EXPECT_EQ(table.policy_hashes("/other.html").size(), 1u);
    table.prepare();
}

TEST(AssetTable, TheGeneratorHashesEveryScriptFile) {
    const auto files = fixture_files();
    // The whole bundle and a route's own piece.
    std::vector<std::string> expected;
    // In key order, since the hashes are compared by position: '[' (0x5B) sorts before 'i' (0x69).
    for (const char* script : {"/_expo/static/js/web/[id]-fedcba9876543210fedcba9876543210.js",
                               "/_expo/static/js/web/index-0123456789abcdef0123456789abcdef.js"}) {
        const auto& bytes = files.at(script);
        gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, bytes.data(), bytes.size());
        std::uint8_t digest[32];
        // GLib returns hex text, but a policy source holds the base64 of the raw digest, so each
        // pair of digits becomes one byte: "ff" gives 255.
        for (int i = 0; i < 32; ++i) digest[i] = std::uint8_t(std::stoi(std::string(hex + 2 * i, 2), nullptr, 16));
        g_free(hex);
        gchar* b64 = g_base64_encode(digest, sizeof digest);
        expected.push_back("'sha256-" + std::string(b64) + "'");
        g_free(b64);
    }

    for (std::string_view page : {"/index.html", "/privacy.html"}) {
        const auto hashes = embedded_asset_table().policy_hashes(page);
        ASSERT_EQ(hashes.size(), expected.size()) << page;
        for (std::size_t i = 0; i < hashes.size(); ++i) {
            EXPECT_EQ(hashes[i].kind, PolicyKind::Script);
            EXPECT_EQ(hashes[i].source, expected[i]);
            // 8 characters for the opening quote and sha256-, 44 for the base64 of 32 bytes, 1 for
            // the closing quote.
            EXPECT_EQ(hashes[i].source.size(), 53u);
        }
    }
}

}  // namespace
}  // namespace orvel
