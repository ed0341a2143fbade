#include "downloads.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace orvel {

namespace {

// Where the extension starts: the last dot that is not the first character; npos when none.
std::size_t extension_start(std::string_view name) {
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? std::string_view::npos : dot;
}

// The longest prefix of at most `bytes` bytes that does not split a UTF-8 sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

std::string fit(std::string_view name, std::size_t limit) {
    if (name.size() <= limit) return std::string(name);
    const auto ext = extension_start(name);
    // An extension that would leave no room keeps nothing of itself.
    if (ext == std::string_view::npos || name.size() - ext >= limit / 2)
        return std::string(utf8_prefix(name, limit));
    const std::string_view extension = name.substr(ext);
    return std::string(utf8_prefix(name.substr(0, ext), limit - extension.size())) + std::string(extension);
}

// A path without its trailing slashes ("/" stays).
std::string_view without_trailing_slashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace

std::string download_folder(std::string_view configured, std::string_view home) {
    const std::string_view own = without_trailing_slashes(configured);
    const std::string_view base = without_trailing_slashes(home);
    // xdg-user-dirs sets a folder the user turned off to the home folder itself.
    if (own.starts_with('/') && own != base) return std::string(own);
    return std::string(base == "/" ? "" : base) + "/Downloads";
}

std::string clean_download_name(std::string_view suggested) {
    std::string out;
    out.reserve(suggested.size());
    for (char c : suggested) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\') out += '_';
        else if (u < 0x20 || u == 0x7F) continue;
        else out += c;
    }
    const auto first = out.find_first_not_of(". ");
    if (first == std::string::npos) return "download";
    out.erase(0, first);
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return fit(out, kMaxDownloadName);
}

std::string numbered_download_name(std::string_view name, unsigned n) {
    if (n == 0) return std::string(name);
    const std::string suffix = " (" + std::to_string(n) + ")";
    auto ext = extension_start(name);
    if (ext != std::string_view::npos && name.size() - ext + suffix.size() >= kMaxFileName) ext = std::string_view::npos;
    const std::string_view stem = ext == std::string_view::npos ? name : name.substr(0, ext);
    const std::string_view extension = ext == std::string_view::npos ? std::string_view{} : name.substr(ext);
    // The number always fits: the stem gives way.
    const std::size_t room = kMaxFileName - suffix.size() - extension.size();
    return std::string(utf8_prefix(stem, room)) + suffix + std::string(extension);
}

std::optional<std::string> make_staging_folder(const std::string& folder) {
    std::string path = folder + "/.orvel-download-XXXXXX";
    // mkdtemp makes a new folder, 0700, under a name nobody could guess, and never follows a link.
    if (!::mkdtemp(path.data())) return std::nullopt;
    return path;
}

Placed place_download(const std::string& staged_file, const std::string& folder, std::string_view name) {
    Placed placed;
    for (unsigned n = 0; n < 10000; ++n) {
        std::string candidate = numbered_download_name(name, n);
        const std::string target = folder + "/" + candidate;
        int moved = ::renameat2(AT_FDCWD, staged_file.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the flag: a hard link fails on any name that exists just the same.
            moved = ::link(staged_file.c_str(), target.c_str());
            if (moved == 0) ::unlink(staged_file.c_str());
        }
        if (moved == 0) {
            placed.ok = true;
            placed.name = std::move(candidate);
            return placed;
        }
        if (errno != EEXIST) {
            placed.error = std::string("cannot move the file into ") + folder + ": " + std::strerror(errno);
            return placed;
        }
    }
    placed.error = "no free name for " + std::string(name) + " in " + folder;
    return placed;
}

void remove_staging_folder(const std::string& staging) {
    if (DIR* dir = ::opendir(staging.c_str())) {
        const int fd = ::dirfd(dir);
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            if (::unlinkat(fd, entry->d_name, 0) != 0 && errno == EISDIR) ::unlinkat(fd, entry->d_name, AT_REMOVEDIR);
        }
        ::closedir(dir);
    }
    ::rmdir(staging.c_str());
}

std::string download_notice_text(std::string_view language, DownloadOutcome outcome, std::string_view name,
                                 std::string_view folder) {
    const bool french = language.starts_with("fr");
    const std::string quoted = "\u201C" + std::string(name) + "\u201D";
    if (outcome == DownloadOutcome::Saved)
        return quoted + (french ? " enregistr\u00E9 dans " : " saved in ") + std::string(folder);
    return french ? "Le t\u00E9l\u00E9chargement de " + quoted + " a \u00E9chou\u00E9" : "Download of " + quoted + " failed";
}

std::string notice_language(std::string_view page, std::string_view system) {
    const auto blank = page.find_first_not_of(" \t\r\n");
    return std::string(blank == std::string_view::npos ? system : page);
}

}  // namespace orvel
