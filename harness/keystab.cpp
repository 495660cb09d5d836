// Key names, and the codes the keyboard configuration gives them.
#include <cstring>

#include "hfda.h"
#include "hostkeypad.h"
#include "keys.h"

namespace harness {
namespace {

struct KeyRow {
  const char* name;
  u8 used;  // key code used by the keyboard process; 0xFF: the ON key
};
// In the order of Key.
constexpr KeyRow ka_Keys[] = {
    {"1", 0},      {"2", 1},     {"3", 2},       {"4", 3},      {"5", 4},     {"6", 5},     {"7", 6},
    {"8", 7},      {"9", 8},     {"0", 9},       {"UP", 10},    {"DOWN", 11}, {"LEFT", 12}, {"RIGHT", 13},
    {"OK", 14},    {"SEND", 15}, {"END", 16},    {"MENU", 17},  {"*", 18},    {"#", 19},    {"LSK", 20},
    {"RSK", 21},   {"VOLUP", 22}, {"EAR", 23},   {"INT", 24},   {"VOLDOWN", 25}, {"CLEAR", 28}, {"ON", 0xFF},
};
static_assert(sizeof ka_Keys / sizeof ka_Keys[0] == static_cast<size_t>(Key::kOn) + 1);

// Physical codes 0..27 follow the configuration's header.
constexpr size_t kConfOffset = 8, kPhyCodes = 28;

}  // namespace

bool KeyByName(const std::string& vp_Name, Key* pp_Key) {
  for (size_t i = 0; i < sizeof ka_Keys / sizeof ka_Keys[0]; ++i) {
    if (vp_Name == ka_Keys[i].name) {
      *pp_Key = static_cast<Key>(i);
      return true;
    }
  }
  return false;
}

const char* KeyName(Key vp_Key) { return ka_Keys[static_cast<size_t>(vp_Key)].name; }

bool KeyCode(Key vp_Key, u8* pp_Code) {
  const u8 vl_Used = ka_Keys[static_cast<size_t>(vp_Key)].used;
  if (vl_Used == 0xFF) {
    *pp_Code = HOSTKEYPAD_ON_KEY;
    return true;
  }
  for (size_t c = 0; c < kPhyCodes; ++c) {
    if (s_hee_DefaultKbdParam[kConfOffset + c] == vl_Used) {
      *pp_Code = static_cast<u8>(c);
      return true;
    }
  }
  return false;
}

bool KeyOffKeypad(Key vp_Key, u8* pp_Used) {
  u8 vl_Code;
  const u8 vl_Used = ka_Keys[static_cast<size_t>(vp_Key)].used;
  if (vl_Used == 0xFF || KeyCode(vp_Key, &vl_Code)) return false;
  *pp_Used = vl_Used;
  return true;
}

}  // namespace harness
