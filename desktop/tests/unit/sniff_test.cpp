/*
 * Pins down how a content type is chosen, first by each source alone and then combined.
 * sniff_signature looks at the leading bytes and gives an empty string when nothing fits;
 * extension_content_type uses the path and falls back to text/html. content_type_for lets the
 * signature win, except for ".svg" paths and for a text/plain signature, where the extension
 * decides.
 */
#include <gtest/gtest.h>

#include "core/sniff.hpp"

namespace orvel {
namespace {

// A view of the same memory, not a copy, so the text must outlive the span. The length comes from
// the string_view, which keeps zero bytes inside the content.
std::span<const std::uint8_t> bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

using namespace std::string_view_literals;

// The sv suffix matters: several signatures contain zero bytes, and a plain literal turned into a
// string_view would end at the first one.
TEST(Sniff, SignaturesAtTheStart) {
    struct Case {
        std::string_view content, type;
    };
    // Length counts too: "OTTO" alone is no font, but with two more bytes it is. Likewise a tag
    // name needs its closing space or ">", so "<html" at the end of the content does not match.
    const std::vector<Case> cases{
        {"\x89PNG\r\n\x1a\n...."sv, "image/png"},
        {"\x00\x01\x00\x00\x00\x10"sv, "application/font-sfnt"},
        {"OTTO\x00\x10"sv, "application/font-sfnt"},
        {"\x00\x00\x01\x00\x03\x00"sv, "image/vnd.microsoft.icon"},
        {"GIF89a...."sv, "image/gif"},
        {"\xff\xd8\xff\xe0"sv, "image/jpeg"},
        {"RIFF\x10\x00\x00\x00WEBPVP8 "sv, "image/webp"},
        {"%PDF-1.7"sv, "application/pdf"},
        {"wOF2...."sv, "font/woff2"},
        {"\xef\xbb\xbf{\"a\":1}"sv, "text/plain"},
        // HTML after leading white space, any letter case, ended by a space or ">".
        {"<!DOCTYPE html>"sv, "text/html"},
        {"<!doctype HTML >"sv, "text/html"},
        {" \t\r\n\f<html lang=\"en\">"sv, "text/html"},
        {"<HeAd>"sv, "text/html"},
        {"<script>"sv, "text/html"},
        {"<p>text"sv, "text/html"},
        {"<b class=x>"sv, "text/html"},
        {"<br>"sv, "text/html"},
        {"<!-- note -->"sv, "text/html"},
        {"<a href=x>"sv, "text/html"},
        // Not signatures.
        {"<html"sv, ""},
        {"<htmlx>"sv, ""},
        {"<bx>"sv, ""},
        {"<svg xmlns=\"x\">"sv, ""},
        {"x<html>"sv, ""},
        {"{\"version\":0}"sv, ""},
        {"var a = '<html>';"sv, ""},
        {"\x00\x01\x00\x00"sv, ""},
        {"OTTO"sv, ""},
        {"\x89PN"sv, ""},
        {""sv, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(sniff_signature(bytes(c.content)), c.type) << c.content;
}

// The lookup is case-sensitive and uses the text after the last point, so "a.JS" and "a.tar.gz"
// both get the default. ".png" is not in the table either; such files get their type from their
// signature.
TEST(Sniff, ExtensionTable) {
    struct Case {
        std::string_view path, type;
    };
    const std::vector<Case> cases{
        {"a.css", "text/css"},          {"a.less", "text/css"},
        {"a.sass", "text/css"},         {"a.styl", "text/css"},
        {"a.csv", "text/csv"},          {"a.html", "text/html"},
        {"a.ico", "image/vnd.microsoft.icon"},
        {"a.js", "text/javascript"},    {"dir/a.mjs", "text/javascript"},
        {"a.json", "application/json"}, {"a.jsonld", "application/ld+json"},
        {"a.mp4", "video/mp4"},         {"a.bin", "application/octet-stream"},
        {"a.rtf", "application/rtf"},   {"a.svg", "image/svg+xml"},
        {"a.txt", "text/plain"},        {"a.png", "text/html"},
        {"a.JS", "text/html"},          {"a.tar.gz", "text/html"},
        {"a.", "text/html"},            {"noextension", "text/html"},
        // Without a point the whole path counts as the extension.
        {"json", "application/json"},
        {".well-known/apple-app-site-association", "text/html"},
    };
    for (const Case& c : cases) EXPECT_EQ(extension_content_type(c.path), c.type) << c.path;
}

TEST(Sniff, ServedTypeCombinesBoth) {
    struct Case {
        std::string_view path, content, type;
    };
    // Plain literals suffice here, as none of these contents holds a zero byte.
    const std::vector<Case> cases{
        {"env.js", "<!DOCTYPE html>", "text/html"},       // signature wins
        {"a.svg", "\x89PNG....", "image/svg+xml"},        // .svg never sniffed
        {"a.svg", "<!DOCTYPE html>", "image/svg+xml"},
        {"a.json", "\xef\xbb\xbf{}", "application/json"}, // text/plain defers to the table
        {"a.js", "console.log(1)", "text/javascript"},    // no signature
        {"icon.txt", "\x89PNG....", "image/png"},
        {"index.html", "<!DOCTYPE html>", "text/html"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(content_type_for(c.path, bytes(c.content)), c.type) << c.path;
}

}  // namespace
}  // namespace orvel
