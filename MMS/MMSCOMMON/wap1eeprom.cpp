// Connection profile fields by id: texts, the GPRS gateway's address and
// port, the bearer and the proxy flag.
#include <cstdio>
#include <cstring>

#include "hfda.h"
#include "mmscommon.h"

namespace {

// Each row ties a field id to its byte offset and size inside a profile block. Reading and writing
// share the rows, so a changed row moves the field for both.
struct t_wap_Text {
  u8 v_Id;
  u16 v_Offset;
  u16 v_Size;
};
constexpr t_wap_Text ka_Texts[] = {
    {WAP_ID_HOME_URL, WAP_HOME_URL, WAP_HOME_URL_SIZE},
    {WAP_ID_GPRS_APN, WAP_GPRS_APN, WAP_GPRS_APN_SIZE},
    {WAP_ID_GPRS_LOGIN, WAP_GPRS_LOGIN, WAP_GPRS_LOGIN_SIZE},
    {WAP_ID_GPRS_PASSWORD, WAP_GPRS_PASSWORD, WAP_GPRS_PASSWORD_SIZE},
    {WAP_ID_PROFILE_NAME, WAP_PROFILE_NAME, WAP_PROFILE_NAME_SIZE},
};

// Null means the id is not a plain text field; both callers then go on to their switch.
const t_wap_Text* TextField(u8 vp_Id) {
  for (const t_wap_Text& t : ka_Texts)
    if (t.v_Id == vp_Id) return &t;
  return nullptr;
}

// Room for the longest text field and its terminator.
char a_wap_Text[WAP_HOME_URL_SIZE + 1];
char a_wap_Address[16];
char a_wap_Port[6];
u8 v_wap_Byte;

// The result points into the RAM image itself, so a write through it changes the image.
u8* Profile(u8 vp_Profile) {
  return vp_Profile < WAP_NB_PROFILES ? hfd2_30ReadBlockNameInRamImage(WAP_BLOCK_PROFILE0 + vp_Profile) : nullptr;
}

// Decimal digits at the start of a text, stopped at vp_Limit.
u32 Decimal(const char* pp_Text, size_t vp_Length, u32 vp_Limit) {
  u32 vl_Value = 0;
  for (size_t i = 0; i < vp_Length && pp_Text[i] >= '0' && pp_Text[i] <= '9'; ++i) {
    vl_Value = vl_Value * 10 + static_cast<u32>(pp_Text[i] - '0');
    // Stopping here keeps the next multiplication from overflowing: "99999" with the limit 65535
    // gives 65535.
    if (vl_Value > vp_Limit) return vp_Limit;
  }
  return vl_Value;
}

// Up to four parts of a dotted text (empty parts skipped), each outside
// 1 to 255 stored as 0; missing parts are 0.
void WriteAddress(u8* pp_Address, const char* pp_Text) {
  std::memset(pp_Address, 0, 4);
  u8 vl_Part = 0;
  for (const char* p = pp_Text; *p != '\0' && vl_Part < 4;) {
    if (*p == '.') {
      ++p;
      continue;
    }
    const size_t vl_Length = std::strcspn(p, ".");
    // The limit 256 lets a part that is too large stay recognisable: "300" comes back as 256 and
    // is stored as 0. "10..0.138" is stored as 10, 0, 138, 0.
    const u32 vl_Value = Decimal(p, vl_Length, 256);
    pp_Address[vl_Part++] = vl_Value >= 1 && vl_Value <= 255 ? static_cast<u8>(vl_Value) : 0;
    p += vl_Length;
  }
}

}  // namespace

const u8* wap1_0ReadEeprom(u8 vp_Id, u8 vp_Profile) {
  // Cleared on every call, so a byte answer must be used before the next read of any field. An
  // unknown profile or id answers with this zero, which also reads as an empty text.
  v_wap_Byte = 0;
  u8* pl_Profile = Profile(vp_Profile);
  if (pl_Profile == nullptr) return &v_wap_Byte;
  if (const t_wap_Text* pl_Text = TextField(vp_Id)) {
    u8* pl_Field = pl_Profile + pl_Text->v_Offset;
    // An empty home URL is filled in the image, not only in the answer; the 8 bytes include the
    // terminator.
    if (vp_Id == WAP_ID_HOME_URL && pl_Field[0] == 0) std::memcpy(pl_Field, "http://", 8);
    // A field written full by an older image has no terminator: read it whole, no further.
    const size_t vl_Length = strnlen(reinterpret_cast<const char*>(pl_Field), pl_Text->v_Size);
    std::memcpy(a_wap_Text, pl_Field, vl_Length);
    a_wap_Text[vl_Length] = '\0';
    return reinterpret_cast<const u8*>(a_wap_Text);
  }
  switch (vp_Id) {
    case WAP_ID_GPRS_ADDRESS: {
      const u8* a = pl_Profile + WAP_GPRS_LINK;
      std::snprintf(a_wap_Address, sizeof a_wap_Address, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]);
      return reinterpret_cast<const u8*>(a_wap_Address);
    }
    case WAP_ID_GPRS_PORT:
      std::snprintf(a_wap_Port, sizeof a_wap_Port, "%d",
                    pl_Profile[WAP_GPRS_LINK + 4] * 256 + pl_Profile[WAP_GPRS_LINK + 5]);
      return reinterpret_cast<const u8*>(a_wap_Port);
    case WAP_ID_BEARER:
      v_wap_Byte = static_cast<u8>(pl_Profile[WAP_FEATURES_BIS + 3] >> 2 & 3);
      return &v_wap_Byte;
    case WAP_ID_PROXY_USE:
      v_wap_Byte = pl_Profile[WAP_PROXY_USE];
      return &v_wap_Byte;
    default:
      return &v_wap_Byte;
  }
}

bool wap1_1WriteEeprom(u8 vp_Id, u8 vp_Profile, const u8* pp_Value) {
  const u8* pl_Image = Profile(vp_Profile);
  if (pl_Image == nullptr) return false;
  u8 al_Profile[WAP_PROFILE_SIZE];
  // Edits go to a copy that is saved only at the end, so a refused value leaves the image as it
  // was.
  std::memcpy(al_Profile, pl_Image, sizeof al_Profile);
  const char* pl_Text = reinterpret_cast<const char*>(pp_Value);
  if (const t_wap_Text* pl_Field = TextField(vp_Id)) {
    // The field keeps its terminator: a text as long as the field is refused whole.
    const size_t vl_Length = pl_Text != nullptr ? strnlen(pl_Text, pl_Field->v_Size) : 0;
    if (vl_Length >= pl_Field->v_Size) return false;
    // Clearing the whole field removes the tail of a longer old text and supplies the terminator.
    // A null value therefore empties the field.
    std::memset(al_Profile + pl_Field->v_Offset, 0, pl_Field->v_Size);
    if (vl_Length != 0) std::memcpy(al_Profile + pl_Field->v_Offset, pl_Text, vl_Length);
  } else {
    switch (vp_Id) {
      case WAP_ID_GPRS_ADDRESS:
        WriteAddress(al_Profile + WAP_GPRS_LINK, pl_Text != nullptr ? pl_Text : "");
        break;
      case WAP_ID_GPRS_PORT: {
        const u32 vl_Port = pl_Text != nullptr ? Decimal(pl_Text, std::strlen(pl_Text), 65535) : 0;
        // High byte first, as the read expects: 8080 is stored as 31 and 144, and 31 * 256 + 144
        // is 8080 again.
        al_Profile[WAP_GPRS_LINK + 4] = static_cast<u8>(vl_Port >> 8);
        al_Profile[WAP_GPRS_LINK + 5] = static_cast<u8>(vl_Port);
        break;
      }
      case WAP_ID_BEARER:
        if (pp_Value == nullptr) return false;
        // Only bits 2 and 3 change: the value 2 turns 0xFF into 0xFB.
        al_Profile[WAP_FEATURES_BIS + 3] =
            static_cast<u8>((al_Profile[WAP_FEATURES_BIS + 3] & ~0x0Cu) | (*pp_Value & 3u) << 2);
        break;
      case WAP_ID_PROXY_USE:
        if (pp_Value == nullptr) return false;
        al_Profile[WAP_PROXY_USE] = *pp_Value;
        break;
      default:
        return false;
    }
  }
  hfd2_31SaveBlockNameInRamImage(static_cast<u16>(WAP_BLOCK_PROFILE0 + vp_Profile), al_Profile);
  return true;
}
