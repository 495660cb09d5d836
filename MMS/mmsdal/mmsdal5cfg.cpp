// The engine's configuration answers from the MMS send and receive
// settings and the current profile, and the address comparison.
#include <cstring>

#include "mms.h"
#include "mmscommon.h"
#include "mmsdal.h"
#include "mmsglobals.h"
#include "mmsnetutil.h"
#include "hfda.h"
#include "mmstore.h"
#include "rtkpool.h"

namespace {

// Answers the engine's questions about a message being sent or received by reading the stored
// setting at each call, so a changed setting counts from the next question on. Times become
// relative stamps through two period tables, and the two report questions share ReportWanted. The
// default server is the current profile's URL, widened into a string the engine releases itself.
// The network codes come from the IMSI block, and the address comparison uses no settings at all.
enum : u8 { MMS_PRIORITY_LOW = 128, MMS_PRIORITY_NORMAL = 129, MMS_PRIORITY_HIGH = 130 };
enum : u8 { READ_REPLY_MESSAGE = 6, USER_FLAG_NO_REPORT = 0x08 };
enum : u8 { SETTING_ON = 1 };

// Stands in for the URL of a profile that has none.
constexpr char k_HttpPrefix[] = "http://";

// Relative periods: validity 0 to 4 and delivery-after 1 to 7.
struct t_Period {
  u8 v_Hours, v_Days, v_Months;
};
// Indexed by the setting itself: 3 is one day.
constexpr t_Period ka_Validity[] = {{1, 0, 0}, {6, 0, 0}, {12, 0, 0}, {0, 1, 0}, {0, 7, 0}};
// Indexed by the setting minus 1, as 0 means no delay: setting 5 takes entry 4, three days.
constexpr t_Period ka_DeliveryAfter[] = {{1, 0, 0}, {6, 0, 0}, {12, 0, 0}, {0, 1, 0}, {0, 3, 0}, {0, 7, 0}, {0, 0, 1}};

// The stamp is cleared first, so the fields not set here do not keep the caller's old values.
void Relative(MM_S_TIME_STAMP* pp_Stamp, const t_Period& rp_Period) {
  *pp_Stamp = MM_S_TIME_STAMP{};
  pp_Stamp->type = ETimestampRelative;
  pp_Stamp->hour = rp_Period.v_Hours;
  pp_Stamp->day = rp_Period.v_Days;
  pp_Stamp->month = rp_Period.v_Months;
}

// A report is asked for when the setting is on, the message does not
// forbid it and it is not a read reply being written.
MBool ReportWanted(u8 vp_Setting, MDword vp_MessageId) {
  if (mms4_0read_eeprom(vp_Setting) != SETTING_ON) return 0;
  // Preset to 0, so that no flag counts as set unless the call below writes one.
  u32 vl_Flag = 0;
  MM_UtilGetUserFlag(vp_MessageId, &vl_Flag);
  if ((vl_Flag & USER_FLAG_NO_REPORT) != 0) return 0;
  return mms3_79CheckReadReplyMessage() != READ_REPLY_MESSAGE ? 1 : 0;
}

}  // namespace

// The three version questions share one source, so the answers for sending and acknowledging
// agree.
u8 DeviceConfigOmaVersion() { return mmsnet3_19UtilTranslateDeviceOmaVersion(); }
u8 DeviceConfigMSendReqOmaVersion() { return mmsnet3_19UtilTranslateDeviceOmaVersion(); }
u8 DeviceConfigAckOmaVersion() { return mmsnet3_19UtilTranslateDeviceOmaVersion(); }
E_TRANSACTION_ID_RULE DeviceConfigTransactionIdRule() { return EIncrement; }
u8 DeviceConfigDefaultFitAttribute() { return 2; }  // hidden
MBool DeviceConfigLayoutInPixels() { return 1; }
u16 DeviceConfigMaxPvxUrlLength() { return 100; }
// 98 * 1024 bytes.
MDword DeviceMaxReceivedMMSMessageSize() { return 100352; }
MUint DeviceGetMaxFilenameLength() { return 30; }

void DeviceConfigMmsExpiryTime(MM_S_TIME_STAMP* apTime, MDword) {
  if (apTime == nullptr) return;
  const u8 vl_Validity = mms4_0read_eeprom(MMS_EEPROM_VALIDITY_PERIOD);
  // Setting 1 gives hour 6 with day and month 0; 5 and above fall through to the empty stamp.
  if (vl_Validity < sizeof ka_Validity / sizeof ka_Validity[0]) {
    Relative(apTime, ka_Validity[vl_Validity]);
    return;
  }
  *apTime = MM_S_TIME_STAMP{};  // maximum: none
}

void DeviceConfigMmsDeliverTime(MM_S_TIME_STAMP* apTime, MDword) {
  if (apTime == nullptr) return;
  const u8 vl_After = mms4_0read_eeprom(MMS_EEPROM_DELIVERY_AFTER);
  // Both ends are tested: 0 would index entry -1, and 8 or more lies past the table.
  if (vl_After >= 1 && vl_After <= sizeof ka_DeliveryAfter / sizeof ka_DeliveryAfter[0]) {
    Relative(apTime, ka_DeliveryAfter[vl_After - 1]);
    return;
  }
  *apTime = MM_S_TIME_STAMP{};  // immediately
}

u8 DeviceConfigMmsPriority(MDword) {
  switch (mms4_0read_eeprom(MMS_EEPROM_PRIORITY)) {
    case 0: return MMS_PRIORITY_LOW;
    case 2: return MMS_PRIORITY_HIGH;
    // Setting 1 and values out of range both end up as normal.
    default: return MMS_PRIORITY_NORMAL;
  }
}

MBool DeviceConfigMmsDeliverReport(MDword aMessageId) { return ReportWanted(MMS_EEPROM_DELIVERY_REPORT, aMessageId); }
MBool DeviceConfigMmsReadReply(MDword aMessageId) { return ReportWanted(MMS_EEPROM_READ_REPLY, aMessageId); }

M_TRISTATE_OPTION DeviceConfigMmsHideOrigin() {
  return mms4_0read_eeprom(MMS_EEPROM_ADDRESS_HIDING) == SETTING_ON ? EOptOn : EOptOff;
}

MBool DeviceConfigMmsReportsAllowed() { return mms4_0read_eeprom(MMS_EEPROM_REPORT_ALLOWED) == SETTING_ON ? 1 : 0; }

// Copies at most MMS_SERVER_URL_MAX characters and a terminator, so the buffer needs one byte more
// than that. The returned length leaves the terminator out.
u8 mmsdal5_0ServerUrl(u8 vp_Profile, char* pp_Out) {
  const u8* pl_Url = wap1_0ReadEeprom(WAP_ID_HOME_URL, static_cast<u8>(vp_Profile + MMS_FIRST_PROFILE));
  u8 n = 0;
  while (n < MMS_SERVER_URL_MAX && pl_Url[n] != 0) {
    pp_Out[n] = static_cast<char>(pl_Url[n]);
    ++n;
  }
  if (n == 0) {
    // The size less 1 leaves out the literal's own terminator, so 7 characters are copied and n
    // becomes 7.
    std::memcpy(pp_Out, k_HttpPrefix, sizeof k_HttpPrefix - 1);
    n = sizeof k_HttpPrefix - 1;
  }
  pp_Out[n] = 0;
  return n;
}

V3_ESTATUS MMS_DeviceConfigDefaultServer(MSafeString** appServer) {
  if (appServer == nullptr) return V3_EBadArgument;
  *appServer = nullptr;
  // The question has a side effect: the global profile index is brought up to date with the stored
  // setting.
  gs_MMSServerProfile_Index = mms4_0read_eeprom(MMS_EEPROM_CURRENT_SERVER);
  char al_Url[MMS_SERVER_URL_MAX + 1];
  const u8 vl_Length = mmsdal5_0ServerUrl(gs_MMSServerProfile_Index, al_Url);
  auto* pl_Safe = static_cast<MSafeString*>(RtkGetMemory(sizeof(MSafeString)));
  if (pl_Safe == nullptr) return V3_EOutOfMemory;
  const MDword vl_Bytes = 2u * vl_Length + 2;
  auto* pl_Text = static_cast<UCS2*>(RtkGetMemory(vl_Bytes));
  if (pl_Text == nullptr) {
    // Nothing has been handed out yet, so the half-built string is given back here.
    RtkReleaseMemory(pl_Safe);
    return V3_EOutOfMemory;
  }
  // The cast through u8 keeps characters above 0x7F from being sign-extended into 0xFFxx.
  for (u8 i = 0; i < vl_Length; ++i) pl_Text[i] = static_cast<u8>(al_Url[i]);
  pl_Text[vl_Length] = 0;
  *pl_Safe = MSafeString{{mmsdal1_9FreeDefServerMSafeString}, vl_Bytes, pl_Text};
  *appServer = pl_Safe;
  return V3_ENoError;
}

// The IMSI digits lie one per half byte, starting in the upper half of b[0]. With b = 29 26 10 the
// country digits are 2, 6, 2, the results 0x62F2 and 0x10: digits swapped within each byte, with F
// as filler. Either output may be null.
void DeviceGetMccAndMnc(u16* pp_Mcc, u16* pp_Mnc) {
  const u8* b = hfd2_30ReadBlockNameInRamImage(MMS_BLOCK_IMSI);
  const u8 d1 = b[0] >> 4, d2 = b[1] & 0x0F, d3 = b[1] >> 4, d4 = b[2] & 0x0F, d5 = b[2] >> 4, d6 = b[3] & 0x0F;
  const u16 vl_Mcc = static_cast<u16>(d1 * 100 + d2 * 10 + d3);
  if (pp_Mcc != nullptr) *pp_Mcc = static_cast<u16>(d2 << 12 | d1 << 8 | 0xF0 | d3);
  if (pp_Mnc == nullptr) return;
  // Country codes 310 to 316 and 302 have three-digit network codes; 001 is treated so when the
  // last two network digits are 0 and 1. Network 260 under 310 gives 0x62F0.
  const bool vl_ThreeDigits =
      (vl_Mcc >= 310 && vl_Mcc <= 316) || vl_Mcc == 302 || (vl_Mcc == 1 && d5 == 0 && d6 == 1);
  *pp_Mnc = vl_ThreeDigits ? static_cast<u16>(d5 << 12 | d4 << 8 | 0xF0 | d6) : u16{b[2]};
}

// Two address lists (entries separated by ",") are equal when their first
// entries are the same whole address. Empty entries never match.
MBool DeviceCompareAddresses(const UCS2* apAddress1, const UCS2* apAddress2) {
  if (apAddress1 == nullptr || apAddress2 == nullptr) return 0;
  // A comma ends an entry just as the terminator does, so "12,99" equals "12".
  const auto End = [](UCS2 c) { return c == 0 || c == ','; };
  if (End(*apAddress1) || End(*apAddress2)) return 0;
  for (; !End(*apAddress1) && !End(*apAddress2); ++apAddress1, ++apAddress2)
    if (*apAddress1 != *apAddress2) return 0;
  // Both have to end together: "12" against "123" stops here with one side unfinished and is
  // unequal.
  return End(*apAddress1) && End(*apAddress2) ? 1 : 0;
}
