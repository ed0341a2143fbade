#pragma once
// Folders and sockets that other accounts of the machine must not reach.

#include <optional>
#include <string>

#include <sys/types.h>

namespace orvel {

// Makes `path` a folder only its owner can enter: created 0700 (missing parents too) when absent,
// tightened to 0700 when it exists. nullopt on success, else what went wrong.
std::optional<std::string> make_private_folder(const std::string& path);

struct FolderFacts {
    bool is_folder = false;
    uid_t owner = 0;
    mode_t mode = 0;  // the permission bits
};

// What the file system says of `path` (a link is followed); nullopt when it cannot be read.
std::optional<FolderFacts> folder_facts(const std::string& path);

// True when `facts` describe a folder that `user` owns and nobody else may enter or write.
bool private_to(const FolderFacts& facts, uid_t user);

// The user of the process at the other end of a connected local socket.
std::optional<uid_t> peer_user(int socket_fd);

}  // namespace orvel
