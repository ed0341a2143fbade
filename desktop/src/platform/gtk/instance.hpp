#pragma once
// One running shell per profile: a later start hands its launch URL over a per-user socket.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvel::gtk {

// The socket of a profile: under $XDG_RUNTIME_DIR when there is one, else beside the profile.
std::string instance_socket_path(const std::string& profile_dir, const std::string& identifier);

class InstanceListener;

struct InstanceClaim {
    // Set when this process is the profile's instance; it listens until destroyed.
    std::unique_ptr<InstanceListener> listener;
    // Set when another instance took the hand-over: this process ends with status 0.
    bool handed_over = false;
};

// Becomes the instance of the socket, or hands `url` (empty: only present the window) to the
// running one. Throws std::runtime_error when neither works.
InstanceClaim claim_instance(const std::string& socket_path, const std::string& url);

class InstanceListener {
public:
    explicit InstanceListener(int fd, std::string path);
    ~InstanceListener();
    InstanceListener(const InstanceListener&) = delete;
    InstanceListener& operator=(const InstanceListener&) = delete;
    // Starts answering on the main loop; `received` gets each handed-over text (maybe empty).
    void start(std::function<void(const std::string&)> received);

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace orvel::gtk
