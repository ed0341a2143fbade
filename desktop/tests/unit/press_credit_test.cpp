/*
 * Plays short scripts of window events against a PressCredit and checks, at each Act step, whether
 * the page may act. The small functions such as press, down and wait build the steps, Case names a
 * script, and play runs it on a clock that moves only at Wait steps. The rules under test are that
 * a press gives one act, that credits do not add up, that they lapse after a set time and that a
 * page load cancels them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/press_credit.hpp"

namespace orvel {
namespace {

using namespace std::chrono_literals;

// One thing that happens to the window: a button press, a key going down or up, the keyboard focus leaving, an
// act the page asks for (and whether it may), a page load, or time going by.
struct Step {
    // Picks the branch in play and so decides which of the fields below is read; the others keep
    // their defaults.
    enum Kind { Press, KeyDown, KeyUp, FocusLost, Act, Load, Wait } kind;
    bool allowed = false;               // for Act
    std::chrono::milliseconds wait{0};  // for Wait
    unsigned key = 0;                   // for KeyDown and KeyUp
};

Step press() { return {Step::Press}; }
Step down(unsigned key) { return {Step::KeyDown, false, {}, key}; }
Step up(unsigned key) { return {Step::KeyUp, false, {}, key}; }
Step focus_lost() { return {Step::FocusLost}; }
// The argument is the answer expected, not a setting: act(false) still asks for the act and checks
// that it is refused.
Step act(bool allowed) { return {Step::Act, allowed}; }
Step load() { return {Step::Load}; }
Step wait(std::chrono::milliseconds by) { return {Step::Wait, false, by}; }

struct Case {
    const char* name;
    std::vector<Step> steps;
};

// Each script has its own clock and credit, so nothing carries over to the next. The lambda reads
// now by reference, so adding to now lets time pass for the credit without any real waiting.
void play(const Case& c) {
    PressCredit::Clock::time_point now{};
    PressCredit credit([&now] { return now; });
    int i = 0;
    for (const Step& s : c.steps) {
        switch (s.kind) {
        case Step::Press: credit.pressed(); break;
        case Step::KeyDown: credit.key_down(s.key); break;
        case Step::KeyUp: credit.key_up(s.key); break;
        case Step::FocusLost: credit.focus_lost(); break;
        // take() answers and spends in one call, so it must run just once per step. Steps are
        // numbered from 0 in the message.
        case Step::Act: EXPECT_EQ(credit.take(), s.allowed) << c.name << ", step " << i; break;
        case Step::Load: credit.page_loaded(); break;
        case Step::Wait: now += s.wait; break;
        }
        ++i;
    }
}

// The end of the lifetime is excluded: a press still counts after 29,999 ms but not at 30 s. A
// later press replaces the earlier one and its time: with presses at 0 and 20 s, an act at 40 s
// comes only 20 s after the last and is allowed.
TEST(PressCredit, EachPressAllowsOneActForABoundedTimeAndNoPageLoadCarriesIt) {
    for (const Case& c : std::initializer_list<Case>{
             {"nothing without a press", {act(false), wait(1s), act(false)}},
             {"a press, one act, the second refused", {press(), act(true), act(false), act(false)}},
             {"presses never add up", {press(), press(), press(), act(true), act(false)}},
             {"each press its own act", {press(), act(true), press(), act(true), act(false)}},
             {"a slow line's fetch still gets its act", {press(), wait(29'999ms), act(true)}},
             {"the credit lapses", {press(), wait(30s), act(false)}},
             {"a later press starts the time again", {press(), wait(20s), press(), wait(20s), act(true)}},
             {"a page load ends it", {press(), load(), act(false)}},
             {"a press on the new page counts", {press(), load(), press(), act(true)}},
             // One click and six keys in a field, then a timer asking for six downloads.
             {"a field's keys bank nothing",
              {press(), press(), press(), press(), press(), press(), press(), wait(20s), act(true), act(false),
               act(false), act(false), act(false), act(false)}},
         })
        play(c);
}

// A repeat arrives as one more key_down, so the keys held have to be remembered apart from the
// credit. A page load drops the credit but not the held keys, a release frees only its own key,
// and losing the focus forgets a held key, whose release may never arrive. In the row about time,
// the key goes down at 0, 20 and 40 s, and the act at 40 s is refused because only the first
// counted.
TEST(PressCredit, AKeyIsOnePressUntilItIsReleased) {
    constexpr unsigned a = 38, b = 56;
    for (const Case& c : std::initializer_list<Case>{
             {"a key press", {down(a), act(true), act(false)}},
             // A held key: the server repeats its press, with no release in between.
             {"a held key's repeats give nothing more",
              {down(a), act(true), down(a), act(false), down(a), down(a), act(false)}},
             {"repeats never start the time again", {down(a), wait(20s), down(a), wait(20s), down(a), act(false)}},
             {"released, then pressed again", {down(a), act(true), up(a), down(a), act(true), act(false)}},
             {"two keys, once each", {down(a), act(true), down(b), act(true), down(a), down(b), act(false)}},
             {"two keys together still do not add up", {down(a), down(b), act(true), act(false)}},
             {"the other key's release frees only its own", {down(a), down(b), up(b), act(true), down(a), act(false)}},
             {"a key held across a page load gives nothing on the new page", {down(a), load(), down(a), act(false)}},
             {"a click while a key is held", {down(a), act(true), down(a), press(), act(true)}},
             {"a release that never had its press", {up(a), act(false), down(a), act(true)}},
             // Its release went to another window.
             {"a key pressed after the focus came back", {down(a), act(true), focus_lost(), down(a), act(true)}},
         })
        play(c);
}

// The second constructor argument replaces the default of 30 s, and the boundary is the same: with
// 2 s, the credit is gone at exactly 2 s.
TEST(PressCredit, TheLifetimeIsASettingOfItsOwn) {
    EXPECT_EQ(PressCredit::kLifetime, 30s);
    PressCredit::Clock::time_point now{};
    PressCredit quick([&now] { return now; }, 2s);
    quick.pressed();
    now += 2s;
    EXPECT_FALSE(quick.take());
}

}  // namespace
}  // namespace orvel
