// One line of the MMS profile screen from a connection profile.
#include <cstdio>
#include <cstring>

#include "hfda.h"
#include "lk5menu.h"
#include "mmscommon.h"

// Formats one line of a stored MMS profile into the shared display buffer v_DefaultDispText. The
// buffer is cleared before anything is looked up, so an unknown item, a bad profile index or a
// missing record leaves an empty line. The helpers then overwrite it, each bounded by the buffer
// size, and the profile index is remembered once it has passed the range check.
u8 gs_MMSServerProfile_Index;

namespace {

enum : u8 { MMS_APN_SHOWN = 32 };
constexpr u32 k_Text = sizeof v_DefaultDispText;

// The text goes through "%s", so a percent sign in it is never taken as a format.
void Show(const char* pp_Text) { std::snprintf(v_DefaultDispText, k_Text, "%s", pp_Text); }

// A text field (read no further than the field), cut at vp_Shown
// characters, or "Empty".
void ShowField(const u8* pp_Profile, u16 vp_Offset, u16 vp_Size, u32 vp_Shown = k_Text - 1) {
  const char* pl_Field = reinterpret_cast<const char*>(pp_Profile + vp_Offset);
  // A field may be full with no terminator, so the search for the end stops at the field size.
  size_t vl_Length = strnlen(pl_Field, vp_Size);
  if (vl_Length == 0) return Show("Empty");
  if (vl_Length > vp_Shown) vl_Length = vp_Shown;
  // The precision limits how many bytes are read as well as written, so a field without a
  // terminator is not overrun.
  std::snprintf(v_DefaultDispText, k_Text, "%.*s", static_cast<int>(vl_Length), pl_Field);
}

void ShowAddress(const u8* a) { std::snprintf(v_DefaultDispText, k_Text, "%d.%d.%d.%d", a[0], a[1], a[2], a[3]); }
// High byte first: 0x23, 0x28 gives 35 * 256 + 40 = 9000.
void ShowPort(const u8* p) { std::snprintf(v_DefaultDispText, k_Text, "%d", p[0] * 256 + p[1]); }

}  // namespace

void mms_ShowMMMProfileDsp(u8 vp_Item, u8 vp_Sub, u8 vp_Part, u8 vp_Profile) {
  std::memset(v_DefaultDispText, 0, k_Text);
  // The limit is 10 - 5 = 5, so 0 to 4 pass; a refused index leaves the remembered one unchanged.
  if (vp_Profile >= WAP_NB_PROFILES - MMS_FIRST_PROFILE) return;
  gs_MMSServerProfile_Index = vp_Profile;
  // Indexes here count from the first MMS profile: 1 gives block 0x1408, which is WAP profile 6.
  const u8* p = hfd2_30ReadBlockNameInRamImage(static_cast<u16>(WAP_BLOCK_MMS_PROFILE0 + vp_Profile));
  if (p == nullptr) return;
  switch (vp_Item) {
    case 1: return ShowField(p, WAP_PROFILE_NAME, WAP_PROFILE_NAME_SIZE);
    case 2: return ShowField(p, WAP_HOME_URL, WAP_HOME_URL_SIZE);
    case 3:
      switch (vp_Sub) {
        case 1: return vp_Part == 2 ? ShowPort(p + WAP_CSD_LINK_PORT) : ShowAddress(p + WAP_CSD_LINK);
        // The features word is big-endian, so byte + 3 holds bits 0 to 7.
        case 2: return Show((p[WAP_FEATURES_BIS + 3] & 0x02) != 0 ? "Analogue" : "ISDN");
        case 3: return ShowField(p, WAP_ISP_NUMBER, WAP_ISP_NUMBER_SIZE);
        case 4: return ShowField(p, WAP_ISP_LOGIN, WAP_ISP_LOGIN_SIZE);
        default: return;
      }
    case 4: {
      // Only the value 1 selects the proxy lines; other values show the two DNS addresses.
      const bool vl_Proxy = p[WAP_PROXY_USE] == 1;
      switch (vp_Sub) {
        case 1: return ShowAddress(p + (vl_Proxy ? WAP_GPRS_LINK : WAP_GPRS_DNS1));
        case 2: return vl_Proxy ? ShowPort(p + WAP_GPRS_LINK + 4) : ShowAddress(p + WAP_GPRS_DNS2);
        case 3: return ShowField(p, WAP_GPRS_APN, WAP_GPRS_APN_SIZE, MMS_APN_SHOWN);
        case 4: return ShowField(p, WAP_GPRS_LOGIN, WAP_GPRS_LOGIN_SIZE);
        default: return;
      }
    }
    case 5: {
      constexpr const char* ka_Bearers[] = {"", "GSM only", "GPRS first", "GPRS only"};
      // The mask keeps the index within the four entries: 0x0A >> 2 & 3 is 2, "GPRS first".
      return Show(ka_Bearers[p[WAP_FEATURES_BIS + 3] >> 2 & 3]);
    }
    default: return;
  }
}
