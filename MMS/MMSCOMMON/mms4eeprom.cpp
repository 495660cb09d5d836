// MMS options by setting id, and the bearer of the current MMS profile.
#include <cstring>

#include "din3gd.h"
#include "hfda.h"
#include "mms.h"
#include "mmscommon.h"
#include "rtke.h"
#include "trace.h"

u8 gv_MmsCurrentBearer;
bool gv_MmsNetChanged;

namespace {

// The current MMS profile's record in the RAM image (null when the store
// has no image).
const u8* CurrentProfile() { return hfd2_30ReadBlockNameInRamImage(WAP_BLOCK_PROFILE0 + mms4_3GetCurrentProxy()); }

}  // namespace

u8 mms4_3GetCurrentProxy() {
  const u8* pl_Server = hfd2_30ReadBlockNameInRamImage(MMS_BLOCK_SERVER);
  u8 vl_Current = pl_Server != nullptr ? pl_Server[MMS_SERVER_CURRENT] : 0;
  // Five MMS profiles follow the browser's: an index past them reads as the first.
  if (vl_Current >= WAP_NB_PROFILES - MMS_FIRST_PROFILE) vl_Current = 0;
  return static_cast<u8>(vl_Current + MMS_FIRST_PROFILE);
}

void mms4_2SetCurrentProxy() {}

u8 mms4_0read_eeprom(u8 vp_Id) {
  if (vp_Id == MMS_EEPROM_PROTOCOL_SETTING) {
    const u8* pl_Profile = CurrentProfile();
    return pl_Profile != nullptr ? pl_Profile[WAP_TRANSPORT] : 0;
  }
  if (vp_Id == 0 || vp_Id > MMS_EEPROM_MMS_EDIT_SETTING) {
    tra1_3trace(PROCESS_MMS, ">>>>>>> EEP ID is not one of Multimedia Messaging Service");
    return 0;
  }
  const t_mms_EepromField& rl_Field = ar_mms_EepromFields[vp_Id];
  const u8* pl_Block = hfd2_30ReadBlockNameInRamImage(rl_Field.v_Block);
  return pl_Block != nullptr ? pl_Block[rl_Field.v_Offset] : 0;
}

void mms4_1write_eeprom(u8 vp_Id, const u8* pp_Value) {
  const bool vl_Known = vp_Id != 0 && vp_Id <= MMS_EEPROM_MMS_EDIT_SETTING && vp_Id != MMS_EEPROM_PROTOCOL_SETTING;
  if (!vl_Known || pp_Value == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMS_GD_WRITE_EEPROM | vp_Id);
    return;
  }
  const t_mms_EepromField& rl_Field = ar_mms_EepromFields[vp_Id];
  // The field set in the block's own bytes, then the block saved as it stands.
  u8* pl_Block = hfd2_30ReadBlockNameInRamImage(rl_Field.v_Block);
  if (pl_Block == nullptr) return;
  pl_Block[rl_Field.v_Offset] = *pp_Value;
  hfd2_31SaveBlockNameInRamImage(rl_Field.v_Block, pl_Block);
  if (vp_Id == MMS_EEPROM_CURRENT_SERVER || vp_Id == MMS_EEPROM_MMS_EDIT_SETTING) gv_MmsNetChanged = true;
  if (vp_Id == MMS_EEPROM_CURRENT_SERVER) {
    const u8* pl_Profile = CurrentProfile();
    if (pl_Profile != nullptr) mmsnet3_7UtilSetTransportProtocol(pl_Profile[WAP_TRANSPORT]);
  }
}

u8 mms3_125GetMmsCurrentBearer() {
  const u8* pl_Profile = CurrentProfile();
  gv_MmsCurrentBearer = pl_Profile != nullptr ? static_cast<u8>(pl_Profile[WAP_FEATURES_BIS + 3] >> 2 & 3) : 0;
  return gv_MmsCurrentBearer;
}
