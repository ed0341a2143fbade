#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/press_credit.hpp"

namespace orvel {
namespace {

using namespace std::chrono_literals;

// One thing that happens to the window: a press, an act the page asks for (and whether it may), a page
// load, or time going by.
struct Step {
    enum Kind { Press, Act, Load, Wait } kind;
    bool allowed = false;               // for Act
    std::chrono::milliseconds wait{0};  // for Wait
};

Step press() { return {Step::Press}; }
Step act(bool allowed) { return {Step::Act, allowed}; }
Step load() { return {Step::Load}; }
Step wait(std::chrono::milliseconds by) { return {Step::Wait, false, by}; }

TEST(PressCredit, EachPressAllowsOneActForABoundedTimeAndNoPageLoadCarriesIt) {
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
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
         }) {
        PressCredit::Clock::time_point now{};
        PressCredit credit([&now] { return now; });
        int i = 0;
        for (const Step& s : c.steps) {
            switch (s.kind) {
            case Step::Press: credit.pressed(); break;
            case Step::Act: EXPECT_EQ(credit.take(), s.allowed) << c.name << ", step " << i; break;
            case Step::Load: credit.page_loaded(); break;
            case Step::Wait: now += s.wait; break;
            }
            ++i;
        }
    }
}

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
