// The handset's keys by name, for tests and the runner, and the keypad
// codes that press them.
//
//   harness::Key k;
//   if (harness::KeyByName("SEND", &k)) handset.PressKey(k);
//   harness::KeyCode(harness::Key::kOk, &code);  // false: not on this keypad
//   harness::KeyOffKeypad(harness::Key::kOk, &used);  // true: delivered as the driver's
#pragma once

#include <string>

#include "rtkgener.h"

namespace harness {

enum class Key : u8 {
  k1, k2, k3, k4, k5, k6, k7, k8, k9, k0,
  kUp, kDown, kLeft, kRight, kOk, kSend, kEnd, kMenu, kStar, kHash,
  kLsk, kRsk, kVolUp, kEar, kInt, kVolDown, kClear, kOn,
};

// "0".."9", "*", "#", UP DOWN LEFT RIGHT OK SEND END CLEAR MENU LSK RSK
// VOLUP VOLDOWN EAR INT ON (upper case).
bool KeyByName(const std::string& vp_Name, Key* pp_Key);
const char* KeyName(Key vp_Key);
// The keypad stand-in's code for the key under the keyboard configuration
// the handset uses (the ON key: HOSTKEYPAD_ON_KEY); false when no key of
// the keypad gives it.
bool KeyCode(Key vp_Key, u8* pp_Code);
// The key code used of a key the keypad lacks (OK, MENU): the harness hands
// the keyboard driver's indications of it to the editor process, as a
// keypad with the key sends them. False for keys on the keypad.
bool KeyOffKeypad(Key vp_Key, u8* pp_Used);

// Held for a plain press, and for a long one (the keyboard's long-press
// time is some 0.48 s).
constexpr u64 kKeyPressNs = 100'000'000;
constexpr u64 kKeyLongNs = 1'000'000'000;
// The power chip's on-key time: END (the power key) held longer switches
// the handset off, or on.
constexpr u64 kPowerKeyNs = 1'000'000'000;

}  // namespace harness
