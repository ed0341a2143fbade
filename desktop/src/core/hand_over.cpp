/*
 * Gathers one handed-over line from pieces of any size; once the state leaves NeedMore, later
 * calls to feed or finish change nothing.
 */
#include "hand_over.hpp"

namespace orvel {

HandOverReader::State HandOverReader::feed(std::string_view bytes) {
    if (state_ != State::NeedMore) return state_;
    if (!bytes.empty()) any_ = true;
    const auto newline = bytes.find('\n');
    // The newline is not counted: at the default limit, 65536 bytes followed by a newline still
    // make a line.
    const std::string_view part = newline == bytes.npos ? bytes : bytes.substr(0, newline);
    // Never hold more than the limit: the excess is not even copied.
    if (text_.size() + part.size() > limit_) {
        text_.clear();
        text_.shrink_to_fit();
        return state_ = State::TooLong;
    }
    text_.append(part);
    if (newline != bytes.npos) state_ = State::Line;
    return state_;
}

HandOverReader::State HandOverReader::finish() {
    if (state_ == State::NeedMore && any_) state_ = State::Line;
    return state_;
}

}  // namespace orvel
