#include "downloads.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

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

// The file a running save holds its staging folder by; no download gets its name, since the names given to the
// engine never start with a dot.
constexpr const char* kLockName = ".lock";
// What a staging folder is called until its lock is held: the cleaning never looks at it.
constexpr std::string_view kLockingPrefix = ".orvel-locking-";

// Removes what is in the folder open at `dir`: unlinkat removes a link itself, never what it points to.
void empty_folder(int dir) {
    const int listed = ::dup(dir);
    if (listed < 0) return;
    DIR* entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return;
    }
    while (const dirent* entry = ::readdir(entries)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
        if (::unlinkat(dir, entry->d_name, 0) != 0 && errno == EISDIR) ::unlinkat(dir, entry->d_name, AT_REMOVEDIR);
    }
    ::closedir(entries);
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

StagingFolder::StagingFolder(StagingFolder&& other) noexcept
    : path_(std::move(other.path_)), lock_(std::exchange(other.lock_, -1)) {
    other.path_.clear();
}

StagingFolder& StagingFolder::operator=(StagingFolder&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::move(other.path_);
        other.path_.clear();
        lock_ = std::exchange(other.lock_, -1);
    }
    return *this;
}

StagingFolder::~StagingFolder() { release(); }

std::optional<StagingFolder> StagingFolder::make(const std::string& folder,
                                                 const std::function<void()>& after_each_step) {
    const auto stepped = [&after_each_step] {
        if (after_each_step) after_each_step();
    };
    // A name taken already, by chance, is tried again under another.
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string making = folder + "/" + std::string(kLockingPrefix) + "XXXXXX";
        // mkdtemp makes a new folder, 0700, under a name nobody could guess, and never follows a link.
        if (!::mkdtemp(making.data())) return std::nullopt;
        stepped();
        const std::string lock_file = making + "/" + kLockName;
        const int lock = ::open(lock_file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        stepped();
        const bool held = lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0;
        stepped();
        std::string path = folder + "/" + std::string(kStagingPrefix) + making.substr(making.size() - 6);
        int named = held ? ::renameat2(AT_FDCWD, making.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) : -1;
        // A file system without the flag: a plain rename replaces only an empty folder, which no save holds.
        if (held && named != 0 && (errno == EINVAL || errno == ENOSYS)) named = ::rename(making.c_str(), path.c_str());
        if (named == 0) {
            stepped();
            return StagingFolder(std::move(path), lock);
        }
        const bool taken = held && (errno == EEXIST || errno == ENOTEMPTY);
        if (lock >= 0) {
            ::close(lock);
            ::unlink(lock_file.c_str());
        }
        ::rmdir(making.c_str());
        if (!taken) return std::nullopt;
    }
    return std::nullopt;
}

void StagingFolder::release() {
    if (path_.empty()) return;
    // Emptied while still held: another start's cleaning never meets it half removed.
    const int dir = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir >= 0) {
        empty_folder(dir);
        ::close(dir);
    }
    ::rmdir(path_.c_str());
    if (lock_ >= 0) ::close(lock_);
    path_.clear();
    lock_ = -1;
}

std::vector<std::string> remove_stale_staging_folders(const std::string& folder, uid_t owner) {
    std::vector<std::string> removed;
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return removed;
    std::vector<std::string> names;
    if (const int listed = ::dup(dir); listed >= 0) {
        if (DIR* entries = ::fdopendir(listed)) {
            while (const dirent* entry = ::readdir(entries))
                if (std::string_view(entry->d_name).starts_with(kStagingPrefix)) names.emplace_back(entry->d_name);
            ::closedir(entries);
        } else {
            ::close(listed);
        }
    }
    for (const std::string& name : names) {
        struct stat seen {};
        if (::fstatat(dir, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(seen.st_mode) ||
            seen.st_uid != owner)
            continue;
        const int staging = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (staging < 0) continue;
        struct stat opened {};
        // The folder opened is the one looked at, not one put in its place since.
        if (::fstat(staging, &opened) == 0 && opened.st_dev == seen.st_dev && opened.st_ino == seen.st_ino) {
            const int lock = ::openat(staging, kLockName, O_RDWR | O_NOFOLLOW | O_CLOEXEC);
            // No lock file: a save killed before it took one.
            const bool held = lock >= 0 ? ::flock(lock, LOCK_EX | LOCK_NB) != 0 : errno != ENOENT;
            if (!held) {
                empty_folder(staging);
                if (::unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0) removed.push_back(folder + "/" + name);
            }
            if (lock >= 0) ::close(lock);
        }
        ::close(staging);
    }
    ::close(dir);
    return removed;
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
