#pragma once
// The text a later start hands to the running instance: one line of at most 64 KiB.

#include <cstddef>
#include <string>
#include <string_view>

namespace orvel {

inline constexpr std::size_t kHandOverLimit = 64 * 1024;

// Collects the bytes of one hand-over as they arrive and says when to stop reading: at the
// first newline, or as soon as more than the limit has come without one.
class HandOverReader {
public:
    enum class State { NeedMore, Line, TooLong };

    HandOverReader() = default;
    explicit HandOverReader(std::size_t limit) : limit_(limit) {}
    // Takes the next bytes; once the state is Line or TooLong, further bytes are ignored.
    State feed(std::string_view bytes);
    // The sender closed its side: what came without a newline still counts as the line,
    // unless nothing came at all (TooLong is then kept as it was).
    State finish();
    State state() const { return state_; }
    // The line without its newline (valid in the Line state).
    const std::string& line() const { return text_; }

private:
    std::size_t limit_ = kHandOverLimit;
    std::string text_;
    State state_ = State::NeedMore;
    bool any_ = false;
};

}  // namespace orvel
