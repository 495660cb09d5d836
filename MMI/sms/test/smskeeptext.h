// The messaging engine as the editor's input parser drives it, for the SMS
// tests that type by keys: its text kept (the cursor at its end, letters
// outside ASCII as "?").
//
//   smskeeptext::g_Text.clear();
//   gp_bnx_ClientProcessMessage = smskeeptext::KeepText;
//   ... keys ...
//   EXPECT_EQ(smskeeptext::g_Text, "Hello");
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "bnxedit.h"
#include "sms.h"

namespace smskeeptext {

inline std::string g_Text;

inline s8 KeepText(u16 vp_Event, u32 vp_Param, void* pp_Data) {
  switch (vp_Event) {
    case MU_InsertText:
      for (const u16* p = static_cast<const u16*>(pp_Data); *p != 0; ++p) g_Text += *p < 128 ? static_cast<char>(*p) : '?';
      return 0;
    case MU_Backspace: g_Text.resize(g_Text.size() - std::min<size_t>(vp_Param, g_Text.size())); return 0;
    case MU_ClientActive: *static_cast<u32*>(pp_Data) = gv_SmsEditMode == 2 ? 2 : 0; return 0;
    case MU_PackedSize: {
      const u8 size[3] = {1, static_cast<u8>(1 + std::min<size_t>(g_Text.size(), 150)), 0};
      std::memcpy(pp_Data, size, 3);
      return 0;
    }
    default: return 0;
  }
}

}  // namespace smskeeptext
