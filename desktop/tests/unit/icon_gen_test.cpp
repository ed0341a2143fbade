/*
 * Runs an icon decoding program as a child process on fixture icons and checks the raw pixels it
 * writes. decode_icon builds a shell command, reads the output file back and returns its bytes;
 * the test then compares them pixel by pixel, or expects no value where decoding must fail. Both
 * depend on the ORVEL_ICON_GEN macro: without it no program is run and the test is skipped.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Runs the build-time icon decoder; nullopt when it fails.
std::optional<std::vector<unsigned char>> decode_icon(const std::string& name) {
#ifndef ORVEL_ICON_GEN
    (void)name;
    return std::nullopt;
#else
    const fs::path out = fs::temp_directory_path() / ("orvel-icon-test-" + name + ".rgba");
    const std::string command = std::string("'") + ORVEL_ICON_GEN + "' '" + ORVEL_FIXTURE_ICONS + "/" +
                                name + "' 32 '" + out.string() + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0) return std::nullopt;
    std::ifstream in(out, std::ios::binary);
    std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove(out);
    return bytes;
#endif
}

TEST(IconGen, DecodesTheFirstImageOfAnIcon) {
#ifndef ORVEL_ICON_GEN
    GTEST_SKIP() << "built without gdk-pixbuf";
#endif
    // Both fixtures: red #A00000 with one white pixel at (3, 5), opaque; other images blue.
    for (const std::string name : {"png-first.ico", "bmp-first.ico"}) {
        SCOPED_TRACE(name);
        auto rgba = decode_icon(name);
        ASSERT_TRUE(rgba);
        // 32 by 32 pixels of 4 bytes make 4096. The test has to stop on another size, since the
        // loop reads four bytes at a time.
        ASSERT_EQ(rgba->size(), 4096u);
        for (std::size_t i = 0; i < rgba->size(); i += 4) {
            // Pixels are stored row by row, so (3, 5) is pixel 5 * 32 + 3 = 163 and starts at byte
            // 652.
            const bool white = i == (5 * 32 + 3) * 4;
            const std::vector<unsigned char> pixel(rgba->begin() + i, rgba->begin() + i + 4);
            const std::vector<unsigned char> expected =
                white ? std::vector<unsigned char>{255, 255, 255, 255} : std::vector<unsigned char>{0xA0, 0, 0, 255};
            ASSERT_EQ(pixel, expected) << "pixel " << i / 4;
        }
    }
    // The first image must be the 32-pixel one.
    EXPECT_FALSE(decode_icon("small-first.ico"));
    EXPECT_FALSE(decode_icon("missing.ico"));
}

}  // namespace
