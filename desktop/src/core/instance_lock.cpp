/*
 * Picks the folder for the instance socket and lets starts take turns through an flock on a file.
 * The constructor retries until the lock is held or the bound has passed; the winner then writes
 * its process id, which holder_of reads for a start that gives up. The lock lasts as long as the
 * object.
 */
#include "instance_lock.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "private_folders.hpp"

namespace orvel {

std::string instance_socket_folder(const char* runtime_folder, const std::string& fallback, uid_t user) {
    if (runtime_folder && *runtime_folder == '/') {
        // A folder others may write to would let them answer in the instance's place.
        auto facts = folder_facts(runtime_folder);
        if (facts && private_to(*facts, user)) return runtime_folder;
    }
    return fallback;
}

namespace {

std::string holder_of(int fd) {
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    std::string pid(text, n > 0 ? std::size_t(n) : 0);
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' ')) pid.pop_back();
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) return "another start of Orvel";
    return "another start of Orvel (process " + pid + ")";
}

}  // namespace

InstanceLock::InstanceLock(const std::string& path, std::chrono::milliseconds bound) {
    // Opened without O_TRUNC, since the file may still carry the holder's process id;
    // close-on-exec, since a program started from here would otherwise inherit the descriptor and
    // keep the lock held.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
            const std::string text = std::string("cannot lock ") + path + ": " + std::strerror(errno);
            ::close(fd_);
            throw std::runtime_error(text);
        }
        // Checked only after a failed try, so a bound of 0 still gets one attempt.
        if (std::chrono::steady_clock::now() >= deadline) {
            const std::string text = holder_of(fd_) + " has held " + path + " for " +
                                     std::to_string(bound.count() / 1000) + " s; this start gives up";
            ::close(fd_);
            throw std::runtime_error(text);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, pid.data(), pid.size(), 0);
}

// The file is emptied before the close gives up the lock; done afterwards, it could wipe the id
// written by the next holder.
InstanceLock::~InstanceLock() {
    // A later holder that writes nothing (an older build) must not be named after this process.
    (void)!::ftruncate(fd_, 0);
    ::close(fd_);
}

}  // namespace orvel
