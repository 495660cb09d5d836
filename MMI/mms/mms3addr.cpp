// Addresses without their type suffix, and the message count of the store.
#include <cstring>

#include "mms.h"
#include "mmshook.h"
#include "mmstore.h"
#include "mmsvalid.h"

namespace {

// UTF-8 bytes of one UCS-2 unit into pp_Out (room checked by the caller).
u8 Utf8(UCS2 vp_Unit, char* pp_Out) {
  if (vp_Unit < 0x80) {
    pp_Out[0] = static_cast<char>(vp_Unit);
    return 1;
  }
  if (vp_Unit < 0x800) {
    pp_Out[0] = static_cast<char>(0xC0 | vp_Unit >> 6);
    pp_Out[1] = static_cast<char>(0x80 | (vp_Unit & 0x3F));
    return 2;
  }
  pp_Out[0] = static_cast<char>(0xE0 | vp_Unit >> 12);
  pp_Out[1] = static_cast<char>(0x80 | (vp_Unit >> 6 & 0x3F));
  pp_Out[2] = static_cast<char>(0x80 | (vp_Unit & 0x3F));
  return 3;
}

bool TypeSuffixAt(const UCS2* pp_At) {
  static const char k_Type[] = "/TYPE";
  for (u8 i = 0; i < sizeof k_Type - 1; ++i)
    if (pp_At[i] != static_cast<u8>(k_Type[i])) return false;
  return true;
}

// Part vp_Part (from 0) of a comma-separated UCS-2 list as UTF-8, whole
// characters within vp_Room - 1 bytes; false when the list has fewer parts.
bool ListPart(const UCS2* pp_List, u8 vp_Part, char* pp_Out, size_t vp_Room) {
  pp_Out[0] = 0;
  const UCS2* p = pp_List;
  for (u8 k = 0; k < vp_Part; ++k) {
    while (*p != 0 && *p != ',') ++p;
    if (*p == 0) return false;
    ++p;
  }
  size_t n = 0;
  for (; *p != 0 && *p != ','; ++p) {
    char al_Bytes[3];
    const u8 vl_Count = Utf8(*p, al_Bytes);
    if (n + vl_Count >= vp_Room) break;
    for (u8 i = 0; i < vl_Count; ++i) pp_Out[n++] = al_Bytes[i];
  }
  pp_Out[n] = 0;
  return true;
}

}  // namespace

void mms3_230CopyPhonebookNameToRecipientNameInRecptList(const UCS2* pp_Names, u8 vp_Index) {
  if (vp_Index >= MMS_MAX_RECIPIENTS) return;
  char* pl_Name = gs_Recipients.s_RecipientsName[vp_Index];
  pl_Name[0] = 0;
  if (pp_Names != nullptr && pp_Names[0] != 0 && ListPart(pp_Names, vp_Index, pl_Name, MMS_ADDRESS_LEN)) return;
  std::memcpy(pl_Name, gs_Recipients.s_RecipientsAddress[vp_Index], MMS_ADDRESS_LEN - 1);
  pl_Name[MMS_ADDRESS_LEN - 1] = 0;
}

bool mms3_227CopyPhonebookNameToRecipientNameInMsgList(const UCS2* pp_Names, u8 vp_Index) {
  if (vp_Index >= MMS_MAX_RECIPIENTS) return false;
  char* pl_Name = gs_Recipients.s_RecipientsName[vp_Index];
  pl_Name[0] = 0;
  if (pp_Names == nullptr || pp_Names[0] == 0) return false;
  ListPart(pp_Names, 0, pl_Name, MMS_ADDRESS_LEN);
  return pl_Name[0] != 0;
}

u16 mms3_14GetAddressExceptType(const UCS2* pp_Address, char* pp_Out, u16 vp_Max) {
  if (pp_Out == nullptr || vp_Max == 0) return 0;
  // Room for the terminator: the last character is never cut by it.
  const u16 vl_Max = vp_Max - 1 < MMS_ADDRESS_UTF8_MAX ? static_cast<u16>(vp_Max - 1) : u16{MMS_ADDRESS_UTF8_MAX};
  u16 n = 0;
  for (const UCS2* p = pp_Address; p != nullptr && *p != 0 && !TypeSuffixAt(p); ++p) {
    char al_Bytes[3];
    const u8 vl_Count = Utf8(*p, al_Bytes);
    // A character that does not fit whole ends the text.
    if (n + vl_Count > vl_Max) break;
    for (u8 i = 0; i < vl_Count; ++i) pp_Out[n++] = al_Bytes[i];
  }
  pp_Out[n] = 0;
  return n;
}

u16 mms3_207GetNumberOfMsg() {
  MDword vl_Count = 0;
  if (MM_GetNumberOfMessages(&vl_Count) != V3_ENoError) return 0;
  return vl_Count > 0xFFFF ? u16{0xFFFF} : static_cast<u16>(vl_Count);
}
