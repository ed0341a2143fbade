#pragma once
// Where one start finds the running instance of its profile, and the lock under which it decides.

#include <chrono>
#include <optional>
#include <string>

#include <sys/types.h>

namespace orvel {

// The folder of the instance socket: the runtime folder when it is the user's own and private,
// else `fallback` (a private folder of the user's).
std::string instance_socket_folder(const char* runtime_folder, const std::string& fallback, uid_t user);

// An exclusive lock on a file, waited for at most a bound. The holder writes its process id in the
// file, so that a start that gives up can say which process holds it.
class InstanceLock {
public:
    // Throws std::runtime_error when the file cannot be opened, or when the lock is still held after
    // `bound` (the text names the holding process when it is known).
    InstanceLock(const std::string& path, std::chrono::milliseconds bound);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

private:
    int fd_ = -1;
};

}  // namespace orvel
