#include "private_folders.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvel {

namespace {

std::string failure(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

std::optional<std::string> make_private_folder(const std::string& path) {
    if (path.empty() || path.front() != '/') return "not an absolute folder: " + path;
    // Each missing folder on the way is made private as well; those that exist are left as they are.
    for (std::size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return failure("cannot create", part);
        if (slash == std::string::npos) break;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return failure("cannot open", path);
    struct stat st {};
    std::optional<std::string> error;
    if (::fstat(fd, &st) != 0) error = failure("cannot read", path);
    // Whatever the engine or an older build left there is closed to others from now on.
    else if ((st.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) error = failure("cannot make private", path);
    ::close(fd);
    return error;
}

std::optional<FolderFacts> folder_facts(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return FolderFacts{S_ISDIR(st.st_mode), st.st_uid, mode_t(st.st_mode & 07777)};
}

bool private_to(const FolderFacts& facts, uid_t user) {
    return facts.is_folder && facts.owner == user && (facts.mode & 077) == 0;
}

std::optional<uid_t> peer_user(int socket_fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(socket_fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

}  // namespace orvel
