// Build-time tool: compresses every file of a frontend folder into the asset
// table source (assets.cpp + assets.bin) that the shell compiles in.
//
//   orvel_asset_gen --dir <folder> --out <build dir> [--quality N] [--icon rgba-file]
//                   [--rewrite <text> <file holding its replacement>]
//
// --rewrite is for test builds: their interface names the stand-in server by a placeholder, and the shell
// that drives it is built over a copy whose text files name the stand-in of that run instead.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <brotli/encode.h>
#include <glib.h>

namespace fs = std::filesystem;

namespace {

struct File {
    std::string key;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> stored;
};

std::vector<std::uint8_t> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> compress(const std::vector<std::uint8_t>& bytes, int quality) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 1024);
    std::size_t size = out.size();
    // Window 22 (4 MiB): the script bundle fits one window.
    if (!BrotliEncoderCompress(quality, 22, BROTLI_MODE_GENERIC, bytes.size(), bytes.data(), &size,
                               out.data()))
        throw std::runtime_error("brotli compression failed");
    out.resize(size);
    return out;
}

// A C++ string literal for a key (keys are UTF-8 paths; escape everything unusual).
std::string literal(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7f && c != '?') {
            out += char(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            out += buf;
        }
    }
    return out + "\"";
}

std::string asm_path(const fs::path& p) {
    std::string s;
    for (char c : p.string()) {
        if (c == '"' || c == '\\') s += '\\';
        s += c;
    }
    return s;
}

// "'sha256-<base64>'": the content-security hash source of a file.
std::string sha256_source(const std::vector<std::uint8_t>& bytes) {
    GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(sum, bytes.data(), gssize(bytes.size()));
    std::uint8_t digest[32];
    gsize length = sizeof digest;
    g_checksum_get_digest(sum, digest, &length);
    g_checksum_free(sum);
    gchar* b64 = g_base64_encode(digest, length);
    std::string source = "'sha256-" + std::string(b64) + "'";
    g_free(b64);
    return source;
}

bool is_script(const std::string& key) { return key.ends_with(".js") || key.ends_with(".mjs"); }

bool is_text(const std::string& key) {
    for (const char* end : {".js", ".mjs", ".html", ".json", ".css", ".map"})
        if (key.ends_with(end)) return true;
    return false;
}

void replace_all(std::vector<std::uint8_t>& bytes, const std::string& from, const std::string& to) {
    std::string text(bytes.begin(), bytes.end()), out;
    std::size_t at = 0;
    for (std::size_t hit; (hit = text.find(from, at)) != std::string::npos; at = hit + from.size())
        out.append(text, at, hit - at).append(to);
    out.append(text, at, std::string::npos);
    bytes.assign(out.begin(), out.end());
}

int usage() {
    std::cerr << "usage: orvel_asset_gen --dir <folder> --out <dir> [--quality N] [--icon file]"
                 " [--rewrite <text> <replacement file>]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path dir, out, icon, rewrite_file;
    std::string rewrite_from;
    int quality = 11;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) return usage();
        if (a == "--rewrite") {
            if (i + 2 >= argc) return usage();
            rewrite_from = argv[++i];
            rewrite_file = argv[++i];
        } else if (a == "--dir") dir = argv[++i];
        else if (a == "--out") out = argv[++i];
        else if (a == "--quality") quality = std::stoi(argv[++i]);
        else if (a == "--icon") icon = argv[++i];
        else return usage();
    }
    if (dir.empty() || out.empty()) return usage();
    try {
        if (!fs::is_directory(dir)) throw std::runtime_error(dir.string() + " is not a folder");
        if (!fs::is_regular_file(dir / "index.html"))
            throw std::runtime_error(dir.string() + " holds no index.html");

        std::vector<File> files;
        for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::follow_directory_symlink);
             it != fs::recursive_directory_iterator(); ++it) {
            if (!it->is_regular_file()) continue;
            std::string key;
            for (const auto& part : fs::relative(it->path(), dir)) key += "/" + part.string();
            files.push_back({key, read_file(it->path()), {}});
        }
        if (!rewrite_file.empty()) {
            const auto held = read_file(rewrite_file);
            std::string to(held.begin(), held.end());
            while (!to.empty() && (to.back() == '\n' || to.back() == '\r')) to.pop_back();
            // An empty replacement file leaves the folder as it is.
            if (!to.empty() && !rewrite_from.empty())
                for (File& f : files)
                    if (is_text(f.key)) replace_all(f.bytes, rewrite_from, to);
        }
        // Sorted bytewise: the table is searched by bisection.
        std::sort(files.begin(), files.end(),
                  [](const File& a, const File& b) { return a.key < b.key; });

        fs::create_directories(out);
        const fs::path bin = out / "assets.bin";
        std::ofstream blob(bin, std::ios::binary | std::ios::trunc);
        std::vector<std::size_t> offsets;
        std::size_t offset = 0, total_in = 0;
        // Compress on all cores: quality 11 takes seconds for the script bundle alone.
        {
            std::atomic<std::size_t> next{0};
            auto worker = [&] {
                for (std::size_t i; (i = next++) < files.size();)
                    files[i].stored = compress(files[i].bytes, quality);
            };
            const unsigned count = std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(),
                                                                   unsigned(files.size())));
            std::vector<std::future<void>> jobs;
            for (unsigned t = 0; t < count; ++t) jobs.push_back(std::async(std::launch::async, worker));
            for (auto& j : jobs) j.get();
        }
        for (File& f : files) {
            offsets.push_back(offset);
            blob.write(reinterpret_cast<const char*>(f.stored.data()), std::streamsize(f.stored.size()));
            offset += f.stored.size();
            total_in += f.bytes.size();
        }
        std::vector<std::uint8_t> icon_bytes;
        if (!icon.empty()) {
            icon_bytes = read_file(icon);
            if (icon_bytes.size() != 32 * 32 * 4)
                throw std::runtime_error(icon.string() + ": expected 4096 bytes of 32x32 RGBA");
        }
        const std::size_t icon_offset = offset;
        blob.write(reinterpret_cast<const char*>(icon_bytes.data()), std::streamsize(icon_bytes.size()));
        offset += icon_bytes.size();
        if (offset == 0) blob.put('\0');  // .incbin of an empty file gives no symbol size
        blob.close();
        if (!blob) throw std::runtime_error("cannot write " + bin.string());

        std::ostringstream src;
        src << "// Generated by orvel_asset_gen from " << dir.string() << ". Do not edit.\n"
            << "#include <cstdint>\n#include \"core/embedded_assets.hpp\"\n\n"
            << "asm(\".section .rodata\\n\"\n"
            << "    \".balign 16\\n\"\n"
            << "    \"orvel_asset_blob:\\n\"\n"
            << "    \".incbin \\\"" << asm_path(fs::absolute(bin)) << "\\\"\\n\"\n"
            << "    \".previous\\n\");\n"
            << "extern \"C\" const std::uint8_t orvel_asset_blob[];\n\n"
            << "namespace {\n"
            << "const orvel::AssetEntry kEntries[] = {\n";
        for (std::size_t i = 0; i < files.size(); ++i)
            src << "    {" << literal(files[i].key) << ", {orvel_asset_blob + " << offsets[i] << ", "
                << files[i].stored.size() << "}, " << files[i].bytes.size() << "},\n";
        if (files.empty()) src << "    {},\n";
        src << "};\n";
        // One script hash for every script file; the per-page map stays empty
        // since no content-security policy is configured.
        src << "const orvel::PolicyHash kEveryPage[] = {\n";
        std::size_t script_count = 0;
        for (const File& f : files)
            if (is_script(f.key)) {
                src << "    {orvel::PolicyKind::Script, " << literal(sha256_source(f.bytes)) << "},\n";
                ++script_count;
            }
        if (script_count == 0) src << "    {},\n";
        src << "};\n}  // namespace\n\n"
            << "namespace orvel {\n"
            << "AssetTable embedded_asset_table() {\n"
            << "    return AssetTable(std::span<const AssetEntry>(kEntries, " << files.size()
            << "),\n                      std::span<const PolicyHash>(kEveryPage, " << script_count << "));\n"
            << "}\n"
            << "WindowIcon embedded_window_icon() {\n";
        if (icon_bytes.empty())
            src << "    return {};\n";
        else
            src << "    return {32, 32, {orvel_asset_blob + " << icon_offset << ", 4096}};\n";
        src << "}\n}  // namespace orvel\n";

        // Rewrite the source only when it changes, so an unchanged table does not relink.
        const fs::path cpp = out / "assets.cpp";
        std::string text = src.str();
        std::string old;
        if (fs::exists(cpp)) {
            auto bytes = read_file(cpp);
            old.assign(bytes.begin(), bytes.end());
        }
        if (old != text) {
            std::ofstream o(cpp, std::ios::binary | std::ios::trunc);
            o << text;
            if (!o) throw std::runtime_error("cannot write " + cpp.string());
        } else {
            fs::last_write_time(cpp, fs::file_time_type::clock::now());
        }
        std::cout << "orvel_asset_gen: " << files.size() << " files, " << total_in << " bytes -> "
                  << (offset - icon_bytes.size()) << " bytes stored (quality " << quality << ")\n";
    } catch (const std::exception& e) {
        std::cerr << "orvel_asset_gen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
