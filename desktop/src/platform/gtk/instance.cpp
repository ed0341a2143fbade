/*
 * Settles whether a starting process becomes the listening instance of a socket or gives its
 * launch URL to the one already there. claim_instance takes a file lock, then tries to connect: a
 * peer that accepts gets the URL as one line and must answer "ok\n", and only after a failed
 * connect is the socket file replaced and bound. The bound descriptor rests in an InstanceListener
 * until start() puts it on the GLib main loop; earlier connections wait in the kernel's queue.
 * From then on each connection is read asynchronously, piece by piece, into its own
 * HandOverReader, and a complete line is acknowledged and passed to the callback.
 */
#include "instance.hpp"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gio/gio.h>

#include "core/hand_over.hpp"
#include "core/instance_lock.hpp"
#include "core/private_folders.hpp"

namespace orvel::gtk {

namespace {

// Reads errno at the time of the call, so it has to run before close() or another call that may
// change errno.
std::string errno_text(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

sockaddr_un address_of(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating zero needs a byte too: with Linux's 108-byte sun_path, a path of 107
    // characters fits and one of 108 is refused.
    if (path.size() >= sizeof(address.sun_path))
        throw std::runtime_error("instance socket path too long: " + path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

// How long a start waits for another one that is deciding whether it is the instance.
constexpr std::chrono::seconds kLockWait{10};

// Sends the text and waits for the instance's acknowledgement.
bool hand_over(int fd, const std::string& url) {
    // The five seconds bound each send or recv by itself, not the whole exchange; a call that runs
    // out of time fails and ends the hand-over.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    // The newline marks the end of the text, so an empty URL still goes out as one byte.
    std::string message = url + "\n";
    std::size_t sent = 0;
    while (sent < message.size()) {
        // One send may take only part of the message, hence the loop. MSG_NOSIGNAL turns a peer
        // that has closed into an error here instead of a SIGPIPE that would end the process.
        ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    char ack[3] = {};
    std::size_t got = 0;
    // The three bytes may come in pieces. A peer that closes without answering, as on_read does
    // with a text over the limit, gives 0 here and so a failed hand-over.
    while (got < sizeof ack) {
        ssize_t n = ::recv(fd, ack + got, sizeof ack - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return std::memcmp(ack, "ok\n", 3) == 0;
}

}  // namespace

std::string instance_socket_path(const std::string& profile_dir, const std::string& identifier) {
    const std::string folder = instance_socket_folder(g_getenv("XDG_RUNTIME_DIR"), profile_dir, ::getuid());
    // The profile folder is private and the profile's own.
    if (folder == profile_dir) return profile_dir + "/instance.sock";
    // One socket per profile folder, named by a digest of its path.
    gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, profile_dir.c_str(), -1);
    // Only 16 of the 64 hex digits are used, since address_of refuses long paths: the identifier
    // "app" gives a file name of 25 characters.
    std::string path = folder + "/" + identifier + "-" + std::string(digest, 16) + ".sock";
    g_free(digest);
    return path;
}

InstanceClaim claim_instance(const std::string& socket_path, const std::string& url) {
    // Done first, so that a path that is too long throws before a folder or lock file is made.
    sockaddr_un address = address_of(socket_path);
    gchar* folder = g_path_get_dirname(socket_path.c_str());
    g_mkdir_with_parents(folder, 0700);
    g_free(folder);

    // Stays in scope until listen() has succeeded. Without it two starts could both find nobody,
    // and the second would unlink the socket the first had just bound.
    InstanceLock lock(socket_path + ".lock", kLockWait);
    InstanceClaim claim;

    int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0) throw std::runtime_error(errno_text("socket"));
    if (::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        // The launch URL may carry a one-time sign-in token: it goes only to an instance of this user.
        const std::optional<uid_t> peer = peer_user(client);
        if (!peer || *peer != ::getuid()) {
            ::close(client);
            throw std::runtime_error("the instance socket " + socket_path + " is held by " +
                                     (peer ? "user " + std::to_string(*peer) : std::string("an unknown user")) +
                                     "; nothing was handed over");
        }
        bool ok = hand_over(client, url);
        ::close(client);
        // The peer accepted the connection, so its socket is not taken over even when it fails to
        // answer; this start fails instead.
        if (!ok) throw std::runtime_error("the running Orvel instance did not take the hand-over");
        claim.handed_over = true;
        return claim;
    }
    ::close(client);

    // Nobody answers: whatever file is left there belongs to an instance that has ended.
    ::unlink(socket_path.c_str());
    int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (server < 0) throw std::runtime_error(errno_text("socket"));
    // With this mask bind creates the file with mode 0600 at most, so it is not open to others
    // even before the chmod. The mask belongs to the whole process and is put back at once.
    mode_t old_mask = ::umask(0177);
    int bound = ::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::umask(old_mask);
    if (bound != 0 || ::chmod(socket_path.c_str(), 0600) != 0 || ::listen(server, 8) != 0) {
        std::string text = errno_text(("cannot listen on " + socket_path).c_str());
        ::close(server);
        throw std::runtime_error(text);
    }
    claim.listener = std::make_unique<InstanceListener>(server, socket_path);
    return claim;
}

// Held on the heap, so the raw pointer given to the signal handler and to each Connection does not
// move.
struct InstanceListener::State {
    int fd = -1;
    std::string path;
    // Null until start() has wrapped the descriptor; the destructor tells by it who has to close
    // fd.
    GSocketService* service = nullptr;
    std::function<void(const std::string&)> received;
};

namespace {

// Made by on_incoming and deleted by finish_connection. One read at a time is under way, and it
// writes into `buffer`, so the object must outlive it.
struct Connection {
    InstanceListener::State* state;
    GSocketConnection* connection;
    HandOverReader reader;
    char buffer[4096];
};

void finish_connection(Connection* c) {
    g_io_stream_close(G_IO_STREAM(c->connection), nullptr, nullptr);
    g_object_unref(c->connection);
    delete c;
}

void read_more(Connection* c);

void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    auto* c = static_cast<Connection*>(data);
    gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, nullptr);
    // End of stream (0) and a read error (-1) both go to finish(), whose state decides whether
    // there is a line to answer.
    HandOverReader::State state = n > 0 ? c->reader.feed(std::string_view(c->buffer, std::size_t(n)))
                                        : c->reader.finish();
    if (n > 0 && state == HandOverReader::State::NeedMore) {
        read_more(c);
        return;
    }
    // A text over the limit is dropped unanswered, and nothing more of it is read.
    if (state == HandOverReader::State::Line) {
        GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(c->connection));
        // Answered before the callback runs, so the waiting process is not held up by whatever the
        // callback does.
        g_output_stream_write_all(out, "ok\n", 3, nullptr, nullptr, nullptr);
        c->state->received(c->reader.line());
    }
    finish_connection(c);
}

void read_more(Connection* c) {
    GInputStream* in = g_io_stream_get_input_stream(G_IO_STREAM(c->connection));
    g_input_stream_read_async(in, c->buffer, sizeof c->buffer, G_PRIORITY_DEFAULT, nullptr, on_read, c);
}

gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer data) {
    auto* state = static_cast<InstanceListener::State*>(data);
    // The socket is private to the user already; the peer's uid is checked all the same.
    GCredentials* peer = g_socket_get_credentials(g_socket_connection_get_socket(connection), nullptr);
    // Without credentials the peer counts as a stranger. No reference is taken for it, so its
    // connection goes when GLib drops its own.
    bool same_user = peer && g_credentials_get_unix_user(peer, nullptr) == ::getuid();
    if (peer) g_object_unref(peer);
    if (!same_user) return TRUE;
    // The signal only lends the connection; this reference keeps it open for the reads until
    // finish_connection.
    auto* c = new Connection{state, G_SOCKET_CONNECTION(g_object_ref(connection)), {}, {}};
    read_more(c);
    return TRUE;
}

}  // namespace

InstanceListener::InstanceListener(int fd, std::string path) : state_(std::make_unique<State>()) {
    state_->fd = fd;
    state_->path = std::move(path);
}

InstanceListener::~InstanceListener() {
    // After start() the GSocket owns the descriptor, and a second close could hit an unrelated
    // file that has since got the same number.
    if (state_->service) {
        g_socket_service_stop(state_->service);
        g_socket_listener_close(G_SOCKET_LISTENER(state_->service));
        g_object_unref(state_->service);
    } else if (state_->fd >= 0) {
        ::close(state_->fd);
    }
    ::unlink(state_->path.c_str());
}

// To be called once, as a second call would wrap the same descriptor again.
void InstanceListener::start(std::function<void(const std::string&)> received) {
    state_->received = std::move(received);
    GError* error = nullptr;
    GSocket* socket = g_socket_new_from_fd(state_->fd, &error);
    if (!socket) {
        std::string text = error ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("cannot use the instance socket: " + text);
    }
    // Stored before the socket is added: if adding fails, the unref below closes the descriptor,
    // and the destructor must not close it again.
    state_->service = g_socket_service_new();
    if (!g_socket_listener_add_socket(G_SOCKET_LISTENER(state_->service), socket, nullptr, &error)) {
        std::string text = error ? error->message : "unknown error";
        g_clear_error(&error);
        g_object_unref(socket);
        throw std::runtime_error("cannot use the instance socket: " + text);
    }
    g_object_unref(socket);
    g_signal_connect(state_->service, "incoming", G_CALLBACK(on_incoming), state_.get());
    g_socket_service_start(state_->service);
}

}  // namespace orvel::gtk
