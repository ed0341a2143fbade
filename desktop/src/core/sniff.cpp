/*
 * Picks the content type of an asset from its leading bytes and its path. content_type_for decides
 * between two sources: sniff_signature, which tries fixed signatures, then RIFF forms, the "ftyp"
 * mark and finally HTML tags, and extension_content_type, which reads the text after the last dot.
 * Nothing is copied or stored; the types returned are views of string literals.
 */
#include "sniff.hpp"

#include <array>
#include <cstring>

namespace orvel {

namespace {

// bytes carries its own length: several signatures begin with or contain NUL, which a view built
// from a plain C string would cut off, and an empty prefix would match every file.
struct Signature {
    std::string_view bytes;
    std::string_view mime;
};

bool starts_with(std::span<const std::uint8_t> data, std::string_view prefix) {
    return data.size() >= prefix.size() &&
           std::memcmp(data.data(), prefix.data(), prefix.size()) == 0;
}

using namespace std::string_view_literals;

// Fixed signatures at offset 0. Text byte-order marks count as "text/plain".
constexpr std::array kSignatures{
    Signature{"\x89PNG"sv, "image/png"},
    Signature{"\x00\x01\x00\x00\x00"sv, "application/font-sfnt"},
    Signature{"OTTO\x00"sv, "application/font-sfnt"},
    Signature{"\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"},
    Signature{"\x00\x00\x02\x00"sv, "image/x-icon"},
    Signature{"ttcf"sv, "font/collection"},
    Signature{"wOFF"sv, "font/woff"},
    Signature{"wOF2"sv, "font/woff2"},
    Signature{"GIF87a"sv, "image/gif"},
    Signature{"GIF89a"sv, "image/gif"},
    Signature{"\xff\xd8\xff"sv, "image/jpeg"},
    Signature{"BM"sv, "image/bmp"},
    Signature{"%PDF-"sv, "application/pdf"},
    Signature{"PK\x03\x04"sv, "application/zip"},
    Signature{"\x1f\x8b\x08"sv, "application/gzip"},
    Signature{"OggS\x00"sv, "audio/ogg"},
    Signature{"ID3"sv, "audio/mpeg"},
    Signature{"fLaC"sv, "audio/flac"},
    Signature{"\x1a\x45\xdf\xa3"sv, "video/webm"},
    Signature{"\x7f" "ELF"sv, "application/x-executable"},
    Signature{"\xef\xbb\xbf"sv, "text/plain"},
    Signature{"\xfe\xff"sv, "text/plain"},
    Signature{"\xff\xfe"sv, "text/plain"},
};

// Entries must be upper case, since looks_like_html folds only the data before comparing.
constexpr std::array<std::string_view, 17> kHtmlTags{
    "<!DOCTYPE HTML", "<HTML", "<HEAD", "<SCRIPT", "<IFRAME", "<H1",   "<DIV", "<FONT", "<TABLE",
    "<A",             "<STYLE", "<TITLE", "<B",    "<BODY",   "<BR",   "<P",   "<!--"};

bool is_html_space(std::uint8_t c) {
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

char upper(std::uint8_t c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : char(c); }

// Leading white space is skipped, then a tag counts only when a space or ">" follows it: "<p>"
// matches "<P", while "<pre>" does not, its next byte being "r".
bool looks_like_html(std::span<const std::uint8_t> data) {
    std::size_t i = 0;
    while (i < data.size() && is_html_space(data[i])) ++i;
    auto rest = data.subspan(i);
    for (std::string_view tag : kHtmlTags) {
        // Equal length is too short as well, because the byte after the tag is read below.
        if (rest.size() <= tag.size()) continue;
        bool same = true;
        for (std::size_t k = 0; k < tag.size() && same; ++k) same = upper(rest[k]) == tag[k];
        if (same && (rest[tag.size()] == ' ' || rest[tag.size()] == '>')) return true;
    }
    return false;
}

// Bytes 4 to 7 hold the chunk size and are skipped; form must be four characters long.
bool is_riff(std::span<const std::uint8_t> data, std::string_view form) {
    return data.size() >= 12 && starts_with(data, "RIFF") &&
           std::memcmp(data.data() + 8, form.data(), 4) == 0;
}

}  // namespace

std::string_view sniff_signature(std::span<const std::uint8_t> bytes) {
    for (const Signature& s : kSignatures)
        if (starts_with(bytes, s.bytes)) return s.mime;
    if (is_riff(bytes, "WEBP")) return "image/webp";
    if (is_riff(bytes, "WAVE")) return "audio/wav";
    if (is_riff(bytes, "AVI ")) return "video/x-msvideo";
    if (bytes.size() >= 12 && std::memcmp(bytes.data() + 4, "ftyp", 4) == 0) return "video/mp4";
    if (looks_like_html(bytes)) return "text/html";
    return {};
}

// Without a dot the whole path is looked up, so "css" gives "text/css". The match is
// case-sensitive: "a.CSS" falls through to "text/html".
std::string_view extension_content_type(std::string_view path) {
    auto dot = path.rfind('.');
    std::string_view ext = dot == std::string_view::npos ? path : path.substr(dot + 1);
    struct Ext {
        std::string_view ext, mime;
    };
    static constexpr std::array kTable{
        Ext{"css", "text/css"},          Ext{"less", "text/css"},
        Ext{"sass", "text/css"},         Ext{"styl", "text/css"},
        Ext{"csv", "text/csv"},          Ext{"html", "text/html"},
        Ext{"ico", "image/vnd.microsoft.icon"},
        Ext{"js", "text/javascript"},    Ext{"mjs", "text/javascript"},
        Ext{"json", "application/json"}, Ext{"jsonld", "application/ld+json"},
        Ext{"mp4", "video/mp4"},         Ext{"bin", "application/octet-stream"},
        Ext{"rtf", "application/rtf"},   Ext{"svg", "image/svg+xml"},
        Ext{"txt", "text/plain"},
    };
    for (const Ext& e : kTable)
        if (e.ext == ext) return e.mime;
    return "text/html";
}

std::string_view content_type_for(std::string_view requested_path,
                                  std::span<const std::uint8_t> bytes) {
    // An SVG may open with "<!-- ", which the signatures would report as "text/html".
    if (requested_path.ends_with(".svg")) return extension_content_type(requested_path);
    std::string_view sniffed = sniff_signature(bytes);
    // A byte-order mark says only that the file is text: a marked "app.js" is served as
    // "text/javascript".
    if (sniffed.empty() || sniffed == "text/plain") return extension_content_type(requested_path);
    return sniffed;
}

}  // namespace orvel
