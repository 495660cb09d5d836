// Multiparty members: the cursor over them and their list.
#include <cstring>

#include "calint.h"

// Steps a shared cursor, gv_IndexMpty, around the call table from one multiparty member to the
// next, and hands the number under it to the edit buffer.
u8 gv_IndexMpty;
u8 ga_tempIndexMpty[5];

namespace {
bool IsMember(u8 vp_Index) {
  const u8 s = ga_CallTrack[vp_Index].v_State;
  return s == CALL_MPTYACTIVE_STATE || s == CALL_MPTYONHOLD_STATE;
}
}  // namespace

u8 cal5_1SetFirstCallInMpty() {
  for (u8 i = 0; i < CALL_NB_ENTRIES; ++i)
    if (IsMember(i)) return gv_IndexMpty = i;
  // Zero is also a valid entry, so the result alone does not prove a member exists.
  return gv_IndexMpty = 0;
}

u8 cal5_2NextCallInMpty() {
  // The starting entry is tested last, so a sole member finds itself again.
  for (u8 n = 0; n < CALL_NB_ENTRIES; ++n) {
    gv_IndexMpty = static_cast<u8>((gv_IndexMpty + 1) % CALL_NB_ENTRIES);
    if (IsMember(gv_IndexMpty)) break;
  }
  return gv_IndexMpty;
}

u8 cal5_3PrevCallInMpty() {
  for (u8 n = 0; n < CALL_NB_ENTRIES; ++n) {
    // Adding the table size first lets index 0 wrap to the last entry.
    gv_IndexMpty = static_cast<u8>((gv_IndexMpty + CALL_NB_ENTRIES - 1) % CALL_NB_ENTRIES);
    if (IsMember(gv_IndexMpty)) break;
  }
  return gv_IndexMpty;
}

u8 cal5_4NumCallsInMpty() {
  u8 n = 0;
  for (u8 i = 0; i < CALL_NB_ENTRIES; ++i) n += IsMember(i);
  return n;
}

void cal5_5MptyDisplayComponent() {
  cal_EditBuffer(gv_IndexMpty < CALL_NB_ENTRIES ? ga_CallTrack[gv_IndexMpty].a_PhoneNumber : "");
}

bool cal5_6IsMptyOpValid(u8 vp_Op) { return gv_MptyOp == vp_Op; }

void cal5_7GetMptyInfo() {
  std::memset(ga_tempIndexMpty, 0, sizeof ga_tempIndexMpty);
  u8 n = 0;
  for (u8 i = 0; i < CALL_NB_ENTRIES; ++i)
    if (IsMember(i)) {
      ga_tempIndexMpty[n] = i;
      // After slot 4, n returns to 0, keeping writes inside the array.
      n = static_cast<u8>((n + 1) % sizeof ga_tempIndexMpty);
    }
}
