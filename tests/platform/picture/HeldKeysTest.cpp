#include "platform/picture/HeldKeys.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What the toolkit reports, in order: a press, a release, or the window
// losing the keyboard focus.
struct Input {
    enum Kind { Press, Release, FocusLoss } kind;
    Key key;
};

Input press(Key key) { return {Input::Press, key}; }
Input release(Key key) { return {Input::Release, key}; }
const Input focusLoss{Input::FocusLoss, SpecialKey::Other};

KeyChange down(Key key) { return {key, KeyState::Down}; }
KeyChange up(Key key) { return {key, KeyState::Up}; }

const Key shift = SpecialKey::ShiftL;
const Key ctrl = SpecialKey::CtrlL;
Key ch(char c) { return CharKey{c}; }

std::vector<KeyChange> delivered(const std::vector<Input>& inputs) {
    HeldKeys held;
    std::vector<KeyChange> out;
    for (const Input& input : inputs) {
        HeldKeysUpdate next = input.kind == Input::Press     ? pressKey(held, input.key)
                              : input.kind == Input::Release ? releaseKey(held, input.key)
                                                             : loseFocus(held);
        out.insert(out.end(), next.toDeliver.begin(), next.toDeliver.end());
        held = next.held;
    }
    return out;
}

struct Case {
    std::string name;
    std::vector<Input> inputs;
    std::vector<KeyChange> expected;
};

class HeldKeysCases : public testing::TestWithParam<Case> {};

TEST_P(HeldKeysCases, DeliversConsistentPressesAndReleases) {
    EXPECT_EQ(delivered(GetParam().inputs), GetParam().expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(HeldKeys, HeldKeysCases, testing::Values(
    // A release ends the press of its key, whatever character the modifiers
    // held at the release would make of it.
    Case{"ShiftLetGoBeforeTheLetter",
         {press(shift), press(ch('W')), release(shift), release(ch('w'))},
         {down(shift), down(ch('W')), up(shift), up(ch('W'))}},
    Case{"ShiftPressedBeforeTheLetterIsLetGo",
         {press(ch('s')), press(shift), release(ch('S')), release(shift)},
         {down(ch('s')), down(shift), up(ch('s')), up(shift)}},
    Case{"CtrlLetGoBeforeTheLetter",
         {press(ctrl), press(ch('\x17')), release(ctrl), release(ch('w'))},
         {down(ctrl), down(ch('\x17')), up(ctrl), up(ch('\x17'))}},
    Case{"CapsLockTurnedOnWhileTheLetterIsHeld",
         {press(ch('d')), release(ch('D'))},
         {down(ch('d')), up(ch('d'))}},
    Case{"OtherKeysAreNotPaired",
         {press(ch('1')), release(ch('!')), press(ch('a')), release(ch('b'))},
         {down(ch('1')), up(ch('!')), down(ch('a')), up(ch('b'))}},
    Case{"OnlyTheReleasedKeyOfSeveralEnds",
         {press(ch('w')), press(SpecialKey::Left), press(ch('d')), release(ch('w')), release(SpecialKey::Left)},
         {down(ch('w')), down(SpecialKey::Left), down(ch('d')), up(ch('w')), up(SpecialKey::Left)}},
    // A release with no press (the key went down before the window had the
    // focus) is passed on as it came, once per release.
    Case{"ReleaseWithoutAPress",
         {release(ch('s')), release(ch('S')), release(MouseButton::Left)},
         {up(ch('s')), up(ch('S')), up(MouseButton::Left)}},
    // Key auto-repeat passes through as the toolkit delivers it.
    Case{"RepeatAsReleaseAndPressPairs",
         {press(ch('d')), release(ch('d')), press(ch('d')), release(ch('d')), press(ch('d')), release(ch('d'))},
         {down(ch('d')), up(ch('d')), down(ch('d')), up(ch('d')), down(ch('d')), up(ch('d'))}},
    Case{"RepeatAsPressesAlone",
         {press(ch('d')), press(ch('d')), press(ch('d')), release(ch('d')), release(ch('d'))},
         {down(ch('d')), down(ch('d')), down(ch('d')), up(ch('d')), up(ch('d'))}},
    Case{"RepeatUnderShiftStillEndsWithTheFirstPress",
         {press(ch('w')), press(shift), press(ch('W')), release(ch('W')), release(shift)},
         {down(ch('w')), down(shift), down(ch('W')), up(ch('w')), up(shift)}},
    // Losing the focus releases every key and button held, in the order they
    // were pressed, and only those.
    Case{"FocusLossReleasesWhatIsHeld",
         {press(ch('s')), press(MouseButton::Left), press(SpecialKey::Up), press(ch('a')), release(ch('a')), focusLoss},
         {down(ch('s')), down(MouseButton::Left), down(SpecialKey::Up), down(ch('a')), up(ch('a')),
          up(ch('s')), up(MouseButton::Left), up(SpecialKey::Up)}},
    Case{"FocusLossWithNothingHeld",
         {press(ch('s')), release(ch('s')), focusLoss, focusLoss},
         {down(ch('s')), up(ch('s'))}},
    // The real release of a key released at a focus loss is swallowed once;
    // a later one passes again.
    Case{"RealReleaseAfterAFocusLoss",
         {press(ch('s')), focusLoss, release(ch('s')), release(ch('s'))},
         {down(ch('s')), up(ch('s')), up(ch('s'))}},
    Case{"RealReleaseUnderShiftAfterAFocusLoss",
         {press(ch('w')), press(MouseButton::Right), focusLoss, release(ch('W')), release(MouseButton::Right)},
         {down(ch('w')), down(MouseButton::Right), up(ch('w')), up(MouseButton::Right)}},
    // A key pressed again after the focus came back is held anew, so its
    // release ends that press.
    Case{"PressedAgainAfterAFocusLoss",
         {press(ch('s')), focusLoss, press(ch('s')), release(ch('s'))},
         {down(ch('s')), up(ch('s')), down(ch('s')), up(ch('s'))}}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });
// clang-format on

}  // namespace
