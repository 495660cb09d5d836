// The master's MMS profile (server 0) and its sending and retrieving
// options.
#include <cstring>

#include "hfda.h"
#include "mmscommon.h"
#include "mmsdual.h"

namespace {
// A text into its field, ended within it.
void Text(u8* pp_Field, u16 vp_Size, const void* pp_Text) {
  // A null text leaves the field as it is; mms18_221SetMsgProfile zeroes the name and APN fields
  // beforehand, so there it means empty.
  if (pp_Text == nullptr) return;
  const auto* t = static_cast<const u8*>(pp_Text);
  u16 n = 0;
  while (n + 1 < vp_Size && t[n] != 0) ++n;
  // At most vp_Size - 1 characters are copied, leaving room for the 0: a 10-character text in an
  // 8-byte field keeps its first 7.
  std::memcpy(pp_Field, t, n);
  pp_Field[n] = 0;
}
// High byte first, whatever the processor's own order: 300 is stored as 0x01, 0x2C.
void PutBe16(u8* p, u16 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}
constexpr u16 k_CsdDisconnect = 0, k_GprsDisconnect = 2, k_NameBlock = 275, k_GprsBlock = 161, k_GprsLinkSize = 6;
}  // namespace

void mms18_221SetMsgProfile(u16 vp_CsdDisconnect, u16 vp_GprsDisconnect, const char* pp_ProfileName,
                            const char* pp_HomePage, const u8* pp_Apn, const char* pp_Login, const char* pp_Password,
                            const u8* pp_GatewayAddress, u8 vp_PreferredSetting) {
  const u8* pl_Image = hfd2_30ReadBlockNameInRamImage(WAP_BLOCK_MMS_PROFILE0);
  // Without a stored image there is nothing to build on, so neither the profile nor the current
  // server changes.
  if (pl_Image == nullptr) return;
  u8 al_Profile[WAP_PROFILE_SIZE];
  // The changes are made in a copy of the whole profile, so bytes not set below keep their stored
  // values when it is saved.
  std::memcpy(al_Profile, pl_Image, sizeof al_Profile);
  PutBe16(al_Profile + k_CsdDisconnect, vp_CsdDisconnect);
  PutBe16(al_Profile + k_GprsDisconnect, vp_GprsDisconnect);
  // Cleared before the new texts go in, because Text writes no further than its closing 0 and the
  // tail of a longer old name would stay behind it.
  std::memset(al_Profile + WAP_PROFILE_NAME, 0, k_NameBlock);
  Text(al_Profile + WAP_PROFILE_NAME, WAP_PROFILE_NAME_SIZE, pp_ProfileName);
  Text(al_Profile + WAP_HOME_URL, WAP_HOME_URL_SIZE, pp_HomePage);
  std::memset(al_Profile + WAP_GPRS_APN, 0, k_GprsBlock);
  Text(al_Profile + WAP_GPRS_APN, WAP_GPRS_APN_SIZE, pp_Apn);
  Text(al_Profile + WAP_GPRS_LOGIN, WAP_GPRS_LOGIN_SIZE, pp_Login);
  Text(al_Profile + WAP_GPRS_PASSWORD, WAP_GPRS_PASSWORD_SIZE, pp_Password);
  // Six raw bytes, not a text: Text would stop at the first 0 inside an address.
  if (pp_GatewayAddress != nullptr) std::memcpy(al_Profile + WAP_GPRS_LINK, pp_GatewayAddress, k_GprsLinkSize);
  u8& rl_Features = al_Profile[WAP_FEATURES_BIS + 3];
  // Only bits 2 and 3 change. With 0xFF stored and a setting of 2, the mask leaves 0xF3 and the
  // result is 0xFB; a setting above 3 keeps its low two bits.
  rl_Features = static_cast<u8>((rl_Features & ~0x0Cu) | (vp_PreferredSetting & 3u) << 2);
  hfd2_31SaveBlockNameInRamImage(WAP_BLOCK_MMS_PROFILE0, al_Profile);
  std::memset(al_Profile, 0, sizeof al_Profile);
  // Profile 0 is made the current server only after its new contents have been handed over for
  // saving.
  const u8 vl_Server = 0;
  mms4_1write_eeprom(MMS_EEPROM_CURRENT_SERVER, &vl_Server);
}

void mms18_223SetSendingOption(u8 vp_DeliveryReport, u8 vp_AddressHiding, u8 vp_ReadReply, u8 vp_Priority,
                               u8 vp_Validity, u8 vp_DeliveryTime) {
  // Each option has an entry of its own, and the values are written as they come, without a range
  // check here.
  mms4_1write_eeprom(MMS_EEPROM_DELIVERY_REPORT, &vp_DeliveryReport);
  mms4_1write_eeprom(MMS_EEPROM_ADDRESS_HIDING, &vp_AddressHiding);
  mms4_1write_eeprom(MMS_EEPROM_READ_REPLY, &vp_ReadReply);
  mms4_1write_eeprom(MMS_EEPROM_PRIORITY, &vp_Priority);
  mms4_1write_eeprom(MMS_EEPROM_VALIDITY_PERIOD, &vp_Validity);
  mms4_1write_eeprom(MMS_EEPROM_DELIVERY_AFTER, &vp_DeliveryTime);
}

void mms18_225SetRetrievingOption(u8 vp_AnonymousReject, u8 vp_AdvertiseReject, u8 vp_ReportAllowed,
                                  u8 vp_HomeReception, u8 vp_RoamingReception) {
  mms4_1write_eeprom(MMS_EEPROM_ANONYMOUS_REJECT, &vp_AnonymousReject);
  mms4_1write_eeprom(MMS_EEPROM_ADVERTISE_REJECT, &vp_AdvertiseReject);
  mms4_1write_eeprom(MMS_EEPROM_REPORT_ALLOWED, &vp_ReportAllowed);
  // Reception at home and while roaming are separate entries, so setting one never implies the
  // other.
  mms4_1write_eeprom(MMS_EEPROM_MESSAGE_RECEPTION, &vp_HomeReception);
  mms4_1write_eeprom(MMS_EEPROM_MESSAGE_RECEPTION_ROAMING, &vp_RoamingReception);
}
