/*
 * Checks how a request URI becomes a response: requested_path cuts and decodes the URI, asset_key
 * turns the result into a table key, and serve_asset answers with the entry found. A path that
 * names no entry falls back to /index.html with status 200. The embedded table is compared byte
 * for byte with the fixture folder. Damaged, missing and badly encoded content comes from small
 * tables that OwnTable compresses inside the test.
 */
#include <gtest/gtest.h>

#include <brotli/encode.h>

#include <algorithm>
#include <deque>
#include <fstream>
#include <iterator>

#include "core/context.hpp"
#include "core/embedded_assets.hpp"
#include "core/serve.hpp"

namespace orvel {
namespace {

// A std::string, so that the cases below can append paths to it with +.
const std::string kOrigin{kAssetOrigin};
// These names serve twice, as table keys and as file paths under the fixture folder, so a renamed
// fixture file must be renamed here too.
const std::string kIcon = "/assets/assets/icon.0123456789abcdef0123456789abcdef.png";
const std::string kBundle = "/_expo/static/js/web/index-0123456789abcdef0123456789abcdef.js";
// A route's own piece of the bundle, loaded by a script element the page adds when the route shows.
const std::string kChunk = "/_expo/static/js/web/[id]-fedcba9876543210fedcba9876543210.js";
const std::string kFont = "/assets/fonts/Feather.0123456789abcdef0123456789abcdef.ttf";
const std::string kOtf = "/assets/fonts/Ionicons.0123456789abcdef0123456789abcdef.otf";

// Keys begin with "/", so the key is joined to the folder without a separator. A file that cannot
// be opened gives an empty vector and no error; the mismatch then shows up in the caller's
// comparison of bodies.
std::vector<std::uint8_t> fixture_file(const std::string& key) {
    std::ifstream in(std::string(ORVEL_FIXTURE_DIR) + key, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One request and what must come back. served_key also names the fixture file whose bytes the body
// must equal.
struct ServeCase {
    std::string uri;
    std::string served_key;
    std::string content_type;
};

// The type follows the requested path as well as the content: "/missing.svg" is answered with the
// bytes of /index.html, yet keeps image/svg+xml because of its extension.
TEST(ServeAsset, AnswersEachPathWithItsEntryAndType) {
    const std::vector<ServeCase> cases{
        // The root and the page itself.
        {kOrigin, "/index.html", "text/html"},
        {kOrigin + "/", "/index.html", "text/html"},
        {kOrigin + "/index.html", "/index.html", "text/html"},
        {kOrigin + "/index", "/index.html", "text/html"},
        // Routes of the interface and anything else that names no file: the page.
        {kOrigin + "/login", "/index.html", "text/html"},
        {kOrigin + "/card/42", "/index.html", "text/html"},
        {kOrigin + "/reglages/apparence/", "/index.html", "text/html"},
        {kOrigin + "/Index.html", "/index.html", "text/html"},
        {kOrigin + "/PRIVACY.html", "/index.html", "text/html"},
        // Sniffed html wins over the ".js" extension; ".svg" paths are never sniffed.
        {kOrigin + "/env.js", "/index.html", "text/html"},
        {kOrigin + "/missing.svg", "/index.html", "image/svg+xml"},
        {kOrigin + "/assets/logo.svg?x=1", "/index.html", "image/svg+xml"},
        // ".html" and "/index.html" completions.
        {kOrigin + "/privacy", "/privacy.html", "text/html"},
        {kOrigin + "/callback", "/callback/index.html", "text/html"},
        {kOrigin + "/callback/", "/callback/index.html", "text/html"},
        {kOrigin + "/callback%2F", "/callback/index.html", "text/html"},
        // Query and fragment play no part.
        {kOrigin + kIcon + "?v=3#top", kIcon, "image/png"},
        {kOrigin + "/privacy?lang=fr", "/privacy.html", "text/html"},
        {kOrigin + "/privacy#section", "/privacy.html", "text/html"},
        // Separators: %2F, backslashes, doubled slashes and "." segments find the same entry.
        {kOrigin + "/assets%2Fassets%2Ficon.0123456789abcdef0123456789abcdef.png", kIcon,
                  "image/png"},
        {kOrigin + "/assets\\assets\\icon.0123456789abcdef0123456789abcdef.png", kIcon,
                  "image/png"},
        {kOrigin + "/assets%5Cassets%5Cicon.0123456789abcdef0123456789abcdef.png", kIcon,
                  "image/png"},
        {kOrigin + "//assets//assets/icon.0123456789abcdef0123456789abcdef.png", kIcon,
                  "image/png"},
        {kOrigin + "/./assets/./assets/icon.0123456789abcdef0123456789abcdef.png", kIcon,
                  "image/png"},
        {kOrigin + "/assets/%69con.png", "/index.html", "text/html"},
        // ".." is kept as a segment and never matches, so nothing climbs out.
        {kOrigin + "/assets/../assets/assets/icon.0123456789abcdef0123456789abcdef.png",
                  "/index.html", "text/html"},
        {kOrigin + "/callback/../privacy.html", "/index.html", "text/html"},
        {kOrigin + "/%2E%2E/index.html", "/index.html", "text/html"},
        // Bytes that are not UTF-8 become U+FFFD and name no file.
        {kOrigin + "/%E9t%E9", "/index.html", "text/html"},
        {kOrigin + "/%", "/index.html", "text/html"},
        // Another origin gives the empty path, hence the page.
        {"https://example.com/privacy.html", "/index.html", "text/html"},
        {kOrigin + ".evil/privacy.html", "/index.html", "text/html"},
        {kOrigin + ":8080/privacy.html", "/index.html", "text/html"},
        // Each stored file by its own key.
        {kOrigin + kBundle, kBundle, "text/javascript"},
        // A route's piece, by its raw name and as the page's URL escapes its brackets.
        {kOrigin + kChunk, kChunk, "text/javascript"},
        {kOrigin + "/_expo/static/js/web/%5Bid%5D-fedcba9876543210fedcba9876543210.js", kChunk,
                  "text/javascript"},
        {kOrigin + kFont, kFont, "application/font-sfnt"},
        {kOrigin + kOtf, kOtf, "application/font-sfnt"},
        {kOrigin + "/favicon.ico", "/favicon.ico", "image/vnd.microsoft.icon"},
        {kOrigin + "/metadata.json", "/metadata.json", "application/json"},
        {kOrigin + "/.well-known/assetlinks.json", "/.well-known/assetlinks.json",
                  "application/json"},
        {kOrigin + "/.well-known/apple-app-site-association",
                  "/.well-known/apple-app-site-association", "text/html"}};
    const AssetTable table = embedded_asset_table();
    for (const ServeCase& c : cases) {
        // Adds the URI to the message of any check that fails in this round, since the checks
        // below do not print it.
        SCOPED_TRACE(c.uri);
        const AssetResponse r = serve_asset(table, c.uri);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.served_key, c.served_key);
        EXPECT_EQ(r.content_type(), c.content_type);
        EXPECT_EQ(r.header("Access-Control-Allow-Origin"), kOrigin);
        // The count is exact, so adding a header to successful answers fails here for every case
        // until the number is changed.
        EXPECT_EQ(r.headers.size(), 2u) << "no content-security, caching or other header";
        // The table stores brotli streams, so equality with the file on disk also proves that the
        // body was unpacked before it was returned.
        EXPECT_EQ(r.body, fixture_file(c.served_key));
    }
}

// The two stages of a lookup: path is the decoded text before clean-up, key is what the table is
// searched for. For "/a\b/./c" the path keeps the backslash and the dot, and the key is "/a/b/c".
struct PathCase {
    std::string uri;
    std::string path;
    std::string key;
};

// "/a%20b?q=1#f" loses its query and fragment, then decodes to "a b", which gives the key "/a b".
// One leading and one trailing slash are dropped, so "//" leaves an empty path and the key "/",
// while a bare "/" stands for index.html. A broken escape such as "%zz" stays as written.
TEST(ServeAssetPaths, RequestedPathAndKey) {
    const std::vector<PathCase> cases{
        {kOrigin, "index.html", "/index.html"},
        {kOrigin + "/", "index.html", "/index.html"},
        {kOrigin + "//", "", "/"},
        {kOrigin + "/a/b/", "a/b", "/a/b"},
        {kOrigin + "/a//b", "a//b", "/a/b"},
        {kOrigin + "/a\\b/./c", "a\\b/./c", "/a/b/c"},
        {kOrigin + "/a/../b", "a/../b", "/a/../b"},
        {kOrigin + "/a%20b?q=1#f", "a b", "/a b"},
        {kOrigin + "/caf%C3%A9", "caf\xC3\xA9", "/caf\xC3\xA9"},
        {kOrigin + "/%FF", "\xEF\xBF\xBD", "/\xEF\xBF\xBD"},
        {kOrigin + "/%zz", "%zz", "/%zz"},
        {"about:blank", "index.html", "/index.html"},
    };
    for (const PathCase& c : cases) {
        EXPECT_EQ(requested_path(c.uri), c.path) << c.uri;
        // The key is computed from the real output of requested_path and not from c.path, so the
        // two functions are checked as a chain.
        EXPECT_EQ(asset_key(requested_path(c.uri)), c.key) << c.uri;
    }
}

// Tables built in the test, to reach what the fixture folder cannot hold.
struct OwnTable {
    // Same order as keys: index i in both belongs to one file. The entries point into these
    // buffers.
    std::vector<std::vector<std::uint8_t>> streams;
    std::vector<AssetEntry> entries;
    // A deque does not move its elements on push_back. In a vector, growth would move short
    // strings, whose characters sit inside the string object, and leave earlier views dangling.
    std::deque<std::string> keys;  // entries view these strings

    // Compresses content and files it under key. Files may be added in any order, since table()
    // does the sorting.
    void add(std::string key, std::string_view content, bool damage = false) {
        std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 64);
        // In and out parameter: the encoder reads it as the room available and leaves the number
        // of bytes written, to which the buffer is then cut.
        std::size_t size = out.size();
        BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, content.size(),
                              reinterpret_cast<const std::uint8_t*>(content.data()), &size, out.data());
        out.resize(size);
        // Half a stream ends before the decoder has reached its end mark, so the entry can be
        // found but not unpacked.
        if (damage) out.resize(out.size() / 2);
        streams.push_back(std::move(out));
        keys.push_back(std::move(key));
    }
    // Builds the entries afresh and wraps them. AssetTable is constructed from a span over
    // entries, so this object must outlive the table, and a later add() or table() call should not
    // happen while an earlier table is in use.
    AssetTable table() {
        entries.clear();
        // The third field is the unpacked length in the generated table; here it is left at 0.
        for (std::size_t i = 0; i < keys.size(); ++i)
            entries.push_back({keys[i], streams[i], 0});
        // Lookup is by bisection, so keys must ascend bytewise. Sorting the entries and not keys
        // or streams leaves the index pairing of those two intact.
        std::sort(entries.begin(), entries.end(),
                  [](const AssetEntry& a, const AssetEntry& b) { return a.key < b.key; });
        return AssetTable(entries);
    }
};

// A stream that fails to unpack is treated like an unknown path: the page with status 200, and its
// own text/html in place of a type for ".png".
TEST(ServeAssetFailures, DamagedEntryIsAnsweredWithThePage) {
    OwnTable t;
    const std::string big(20000, 'x');
    t.add("/index.html", "<!DOCTYPE html><p>page</p>");
    t.add("/broken.png", "\x89PNG" + big, /*damage=*/true);
    const AssetResponse r = serve_asset(t.table(), kOrigin + "/broken.png");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.served_key, "/index.html");
    EXPECT_EQ(r.content_type(), "text/html");
}

// Without /index.html the fallback has nothing to give, which is the case that ends in an error
// status.
TEST(ServeAssetFailures, MissingPageGives500PlainText) {
    OwnTable t;
    t.add("/other.js", "x");
    for (const std::string uri : {kOrigin + "/", kOrigin + "/card/7?x#y"}) {
        const AssetResponse r = serve_asset(t.table(), uri);
        EXPECT_EQ(r.status, 500);
        EXPECT_EQ(r.content_type(), "text/plain");
        EXPECT_EQ(r.header("Access-Control-Allow-Origin"), kOrigin);
        const std::string body(r.body.begin(), r.body.end());
        // The message names the path after decoding and cutting: "index.html" for the root,
        // "card/7" for "/card/7?x#y".
        EXPECT_NE(body.find(requested_path(uri)), std::string::npos) << body;
    }
    EXPECT_EQ(serve_asset(AssetTable{}, kOrigin).status, 500);
}

// The lone byte E9 is not valid UTF-8. In the page it is replaced by the three bytes EF BF BD, so
// the body grows by two; in /data.bin it passes through untouched.
TEST(ServeAssetFailures, HtmlIsRepairedToUtf8AndOtherFilesAreNot) {
    OwnTable t;
    t.add("/index.html", "<!DOCTYPE html>caf\xE9!");
    t.add("/data.bin", "caf\xE9!");
    AssetTable table = t.table();
    const AssetResponse page = serve_asset(table, kOrigin + "/");
    EXPECT_EQ(std::string(page.body.begin(), page.body.end()), "<!DOCTYPE html>caf\xEF\xBF\xBD!");
    const AssetResponse bin = serve_asset(table, kOrigin + "/data.bin");
    EXPECT_EQ(std::string(bin.body.begin(), bin.body.end()), "caf\xE9!");
    EXPECT_EQ(bin.content_type(), "application/octet-stream");
}

}  // namespace
}  // namespace orvel
