// The editor process in task 15 with test processes in the MMI's (51), the
// keyboard driver's (31) and the security (38) and supplementary-service
// (43) supervisors' places: requests and keys go in as those processes send
// them; replies, echoes, supervisor requests, keypad configurations and key
// tones are recorded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edp.h"
#include "rtkmsgtest.h"

namespace edptest {

using Bytes = std::vector<u8>;
struct Msg {
  t_OperationType op;
  u8 to, from, instance;
  Bytes bytes;
  u8 at(size_t i) const { return bytes.at(i); }
  u16 at16(size_t i) const { return static_cast<u16>(bytes.at(i) | bytes.at(i + 1) << 8); }
  std::string str(size_t i) const { return std::string(reinterpret_cast<const char*>(&bytes.at(i))); }
};
extern std::vector<Msg> g_ToMmi;
extern std::vector<Bytes> g_Config;  // keypad configurations to the keyboard driver (from byte 8)
extern std::vector<u8> g_Tones;
extern std::vector<std::string> g_Echoed;  // every string the process echoed

// An editor opened by the fixture's INIT.
struct Editor {
  u8 type = EDP_NUMERIC_EDIT, mask = 0;
  u16 max = 20, min = 0xFFFF;
  std::string text;
  u8 conv = EDP_CONV_UTF8, left = 6, right = 7, lower = 0, upper = 0, pin = 0, ctx = 1;
};

class EdpTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // An APPI_ request from the MMI (or vp_From) with the body from byte 12.
  static void Request(t_OperationType vp_Op, const Bytes& vp_Body, u8 vp_From = PROCESS_MMI);
  // A message from the keyboard driver with its body from byte 8.
  static void FromKeyboard(t_OperationType vp_Op, const Bytes& vp_Body);
  static void Key(u8 vp_Key, u8 vp_Digit = 0, u8 vp_Press = EDP_PRESS_SHORT) {
    FromKeyboard(0x1F03, {vp_Key, vp_Press, vp_Digit});
  }
  static void Digit(u8 vp_Digit, u8 vp_Press = EDP_PRESS_SHORT) { Key(EDP_KEY_DIGIT, vp_Digit, vp_Press); }
  static void Digits(const std::string& vp_Digits);
  static void Init(const Editor& e);
  static const Msg* Last(t_OperationType vp_Op);
  static size_t Count(t_OperationType vp_Op);
  // The string and cursor of the last echo.
  static std::string Echo();
  static u16 EchoCursor();
  static u8 EchoStatus();
  static void Clear() { g_ToMmi.clear(), g_Config.clear(), g_Tones.clear(); }
  u32 v_FreeAtStart = 0;
};

}  // namespace edptest
