/*
 * Tests, on real files and sockets, how profile folders are closed to other users, which folder is
 * chosen for the instance socket, which user is at the other end of a local socket, and how a
 * second start waits for a held lock. TempFolder gives a test its own root and mode_of reads
 * permission bits back. Failure is reported in different ways: make_private_folder returns a value
 * and nullopt means success, peer_user returns nullopt, and InstanceLock throws from its
 * constructor.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/instance_lock.hpp"
#include "core/private_folders.hpp"

namespace orvel {
namespace {

namespace fs = std::filesystem;

// Declare it first in a test: locals are destroyed in reverse order, so the folder is then removed
// after the locks made under it are gone.
struct TempFolder {
    std::string path;
    TempFolder() {
        // mkdtemp replaces the six X characters in place, so it needs a writable string.
        std::string t = (fs::temp_directory_path() / "orvel-private-XXXXXX").string();
        path = ::mkdtemp(t.data());
    }
    ~TempFolder() { fs::remove_all(path); }
};

mode_t mode_of(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    // The mask drops the file type but keeps the set-id and sticky bits, so 01777 is not mistaken
    // for 0777.
    return st.st_mode & 07777;
}

TEST(PrivateFolders, ProfileFoldersAreMadeOrTightenedToOwnerOnly) {
    TempFolder home;
    // A fresh account: the folders and the missing ones above them are made 0700.
    const std::string fresh = home.path + "/share/org.example.app";
    EXPECT_EQ(make_private_folder(fresh), std::nullopt);
    EXPECT_EQ(mode_of(fresh), 0700u);
    EXPECT_EQ(mode_of(home.path + "/share"), 0700u);
    // One the engine left readable by everyone is closed, and what it holds is kept.
    const std::string old = home.path + "/cache/org.example.app";
    // The mode of a new folder depends on the umask, so the chmod after it sets 0755 exactly.
    fs::create_directories(old);
    ::chmod(old.c_str(), 0755);
    // The empty file shows that the contents survive the change of mode, and later serves as a
    // path that exists but is not a folder.
    std::FILE* f = std::fopen((old + "/kept").c_str(), "w");
    std::fclose(f);
    EXPECT_EQ(make_private_folder(old), std::nullopt);
    EXPECT_EQ(mode_of(old), 0700u);
    EXPECT_TRUE(fs::exists(old + "/kept"));
    // A file where the folder should be is an error, not a folder.
    EXPECT_NE(make_private_folder(old + "/kept"), std::nullopt);
    EXPECT_NE(make_private_folder("relative/folder"), std::nullopt);
}

// Of the modes tried, only 0700 is accepted; the others fall back to the profile folder, even the
// sticky 01777. A null, empty, missing or relative path falls back too, so the caller gets a
// folder name in each case.
TEST(PrivateFolders, RuntimeFolderIsUsedOnlyWhenItIsTheUsersOwnAndPrivate) {
    TempFolder root;
    const uid_t me = ::getuid();
    const std::string fallback = root.path + "/profile";
    struct Case {
        const char* name;
        mode_t mode;
        bool foreign_owner;
        bool used;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"private", 0700, false, true},
             {"shared-sticky", 01777, false, false},
             {"group-writable", 0770, false, false},
             {"readable", 0755, false, false},
             {"someone-elses", 0700, true, false},
         }) {
        const std::string folder = root.path + "/" + c.name;
        fs::create_directory(folder);
        ::chmod(folder.c_str(), c.mode);
        // Giving a folder away takes root, so an ordinary user skips this row. Under root the
        // folder goes to user 65534, who is not me.
        if (c.foreign_owner && (me != 0 || ::chown(folder.c_str(), 65534, 65534) != 0)) continue;
        EXPECT_EQ(instance_socket_folder(folder.c_str(), fallback, me), c.used ? folder : fallback) << c.name;
    }
    EXPECT_EQ(instance_socket_folder(nullptr, fallback, me), fallback);
    EXPECT_EQ(instance_socket_folder("", fallback, me), fallback);
    EXPECT_EQ(instance_socket_folder((root.path + "/missing").c_str(), fallback, me), fallback);
    EXPECT_EQ(instance_socket_folder("run/user", fallback, me), fallback) << "not absolute";
}

TEST(PrivateFolders, PeerUserOfALocalSocket) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // This process made both ends, so the peer is the current user.
    EXPECT_EQ(peer_user(pair[0]), ::getuid());
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_EQ(peer_user(-1), std::nullopt);
}

TEST(InstanceLock, AHeldLockIsWaitedForWithABoundAndItsHolderNamed) {
    TempFolder root;
    const std::string path = root.path + "/instance.lock";
    {
        // Held until the inner block ends; its destructor then lets go, which is why the later
        // lock succeeds with a wait of 0 ms.
        InstanceLock first(path, std::chrono::milliseconds(100));
        // flock belongs to the open file: a second open in this process contends like another start.
        const auto started = std::chrono::steady_clock::now();
        try {
            InstanceLock second(path, std::chrono::milliseconds(300));
            FAIL() << "the second lock was granted while the first was held";
        } catch (const std::runtime_error& e) {
            // Holder and waiter are the same process here, so the number expected in the message
            // is this process's own.
            EXPECT_NE(std::string(e.what()).find("process " + std::to_string(::getpid())), std::string::npos)
                << e.what();
        }
        // Only a lower bound is checked, so a slow machine cannot make this fail.
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    }
    // Once let go, it is granted at once.
    InstanceLock again(path, std::chrono::milliseconds(0));
    // A link planted at the lock's name is not followed.
    const std::string planted = root.path + "/planted.lock";
    fs::create_symlink(root.path + "/elsewhere", planted);
    // The link's target does not exist, so opening through the link could create it; the next
    // check shows that it was not made.
    EXPECT_THROW(InstanceLock(planted, std::chrono::milliseconds(0)), std::runtime_error);
    EXPECT_FALSE(fs::exists(root.path + "/elsewhere"));
}

}  // namespace
}  // namespace orvel
