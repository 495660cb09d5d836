// Settings as menu indexes and TPDU values, the message counters, and the
// kind of a received message by its header and contents.
#include <cstring>

#include "lk4ind.h"
#include "look.h"
#include "smscburl.h"
#include "smsint.h"
#include "smsscan.h"

// Answers questions about the SMS settings, the stored messages and the kind of a received one.
// The settings getters turn gs_Sms_ProfileInfo and words of the settings blocks into menu indexes,
// bits and text. The counters walk the SIM record images and the inbox menu table, whose entries
// lead to the records that hold the status. A received packet goes through
// sms2_36CheckCompatibleMessage, which has sms2_35DecodeMessageType classify it and leaves the
// kind in gv_SmsMsgType.
t_Sms_ProfileInfo gs_Sms_ProfileInfo;

namespace {
enum : u16 { TEXT_EMPTY = 1982 };
enum : u8 { BIT_REPLY_PATH = 11, BIT_DELIVERY_REPORT = 29 };

// Both fields must describe the same span. Codes up to 143 count steps of five minutes, so 11 is
// (11 + 1) * 5 = 60 minutes and 71 is 360; 167 is 12 hours plus 24 half hours, and 173 is 173 -
// 166 = 7 days.
struct t_Period {
  u8 v_Coded;
  t_spm_RelativeTime s_Time;
};
// By menu index; the last entry is the maximum (63 weeks).
constexpr t_Period k_Periods[] = {
    {11, {0, 1, 0, 0}}, {71, {0, 6, 0, 0}}, {167, {0, 24, 0, 0}}, {173, {0, 0, 0, 1}}, {0, {0, 0, 0, 63}},
};

// Phone positions count from 0 and SIM positions from 1, hence the - 1 on the SIM image. A bad
// position or another location gives 0, which ToBeRead takes as nothing to read.
u8 Status(u16 vp_Position, u8 vp_Location) {
  if (vp_Location == SMS_LOC_ME) {
    if (vp_Position >= SMS_ME_RECORDS) {
      SMS_DEVFAIL(vp_Position);
      return 0;
    }
    return ga_sms_PhoneRecordImage[vp_Position].v_Status;
  }
  if (vp_Location == SMS_LOC_SIM && vp_Position >= 1 && vp_Position <= SPM_NB_SMS)
    return a_spm_RecordImage[vp_Position - 1].v_Status;
  return 0;
}
bool ToBeRead(u8 s) { return (s & 3) == 3; }

// vp_Wap admits the WAP push ports, which count only when the TPDU announces a header.
// SMS_TYPE_NONE tells the caller to keep the kind it already has.
t_SmsMsgType ByPort(u16 vp_Port, bool vp_Wap) {
  switch (vp_Port) {
    case 2692: case 2948: case 4445: return vp_Wap ? SMS_TYPE_WAP_PUSH_WITH_DATA : SMS_TYPE_NONE;
    case 5505: return SMS_TYPE_SMT_RINGTONE;
    case 5506: return SMS_TYPE_SMT_LOGO;
    case 5507: case 9204: return SMS_TYPE_SMT_CLI_ICON;
    case 5509: return SMS_TYPE_SMT_URLCALLBACK;
    case 5514: return SMS_TYPE_SMT_PICTURE;
    case 5515: return SMS_TYPE_SMT_ICON;
    default: return SMS_TYPE_NONE;
  }
}
// The text after the header starts with the callback tag (7-bit septets
// after the header's fill bits, 8-bit octets, or UCS2 pairs).
bool CallbackText(const t_sms_Tpdu& f, u8 vp_Alphabet) {
  const u8 vl_HeaderOctets = f.v_HasUdh ? static_cast<u8>(f.p_Ud[0] + 1) : u8{0};
  const char* h = smscburl::kHeader;
  if (vp_Alphabet == UPV_ALPHABET_GSM) {
    // Rounds the header up to whole septets: 7 octets are 56 bits and skip 8, 6 octets are 48 bits
    // and skip 7, the last bit being fill.
    const u16 vl_Skip = static_cast<u16>((vl_HeaderOctets * 8 + 6) / 7);
    if (f.v_Udl < vl_Skip + smscburl::kHeaderLen) return false;
    for (u16 k = 0; k < smscburl::kHeaderLen; ++k) {
      // Septets are packed low bit first and may straddle two octets: septet 9 starts at bit 63,
      // so it takes one bit from octet 7 and six from octet 8.
      const u16 bit = static_cast<u16>((vl_Skip + k) * 7);
      const u16 o = bit / 8;
      u16 w = f.p_Ud[o];
      if (o + 1u < f.v_UdOctets) w = static_cast<u16>(w | f.p_Ud[o + 1] << 8);
      if ((w >> (bit % 8) & 0x7F) != static_cast<u8>(h[k])) return false;
    }
    return true;
  }
  const u8 vl_Width = vp_Alphabet == UPV_ALPHABET_UCS2 ? 2 : 1;
  if (f.v_UdOctets < vl_HeaderOctets + vl_Width * smscburl::kHeaderLen) return false;
  const u8* t = f.p_Ud + vl_HeaderOctets;
  for (u8 k = 0; k < smscburl::kHeaderLen; ++k)
    if ((vl_Width == 2 && t[2 * k] != 0) || t[vl_Width * k + vl_Width - 1] != static_cast<u8>(h[k])) return false;
  return true;
}
}  // namespace

// ---------------------------------------------------------------- settings

u8 sms2_53GetReplyPath() { return upv0_BlockWord(SMS_BLOCK_SETTINGS_2, 0) >> BIT_REPLY_PATH & 1; }
u8 sms2_54GetDeliveryReport() { return upv0_BlockWord(SMS_BLOCK_SETTINGS_3, 0) >> BIT_DELIVERY_REPORT & 1; }

// Picks an octet of the word, highest first: with 0x01020304, index 1 shifts by 16 and gives 0x02.
u8 sms2_41GetSmsAlertInfo(u8 vp_Which) {
  if (vp_Which > SMS_ALERT_INFO_REPETITION) return 0;
  return static_cast<u8>(upv0_BlockWord(SMS_BLOCK_ALERT, 0) >> (24 - 8 * vp_Which));
}

// The result also indexes k_Periods in sms2_3GetRelativeTime, without a check there, so
// SMS_VAL_PERIOD_MAX must stay the index of the last entry. A code that matches no earlier entry,
// such as 100, gives that maximum.
u8 sms2_52GetValidityPeriod() {
  if (gs_Sms_ProfileInfo.v_ParamIndicators & SPM_PI_VP) return SMS_VAL_PERIOD_MAX;
  for (u8 i = 0; i < SMS_VAL_PERIOD_MAX; ++i)
    if (k_Periods[i].v_Coded == gs_Sms_ProfileInfo.v_SmsValidTimePeriod) return i;
  return SMS_VAL_PERIOD_MAX;
}

void sms2_3GetRelativeTime(st_spm_RelativeTime* pp_Time) { *pp_Time = k_Periods[sms2_52GetValidityPeriod()].s_Time; }

u8 sms2_52GetMessageType() {
  switch (gs_Sms_ProfileInfo.v_PID) {
    case 0x22: return SMS_SUBMIT_MSG_TYPE_FAX;
    case 0x24: return SMS_SUBMIT_MSG_TYPE_VOICE;
    case 0x25: return SMS_SUBMIT_MSG_TYPE_ERMES;
    case 0x31: return SMS_SUBMIT_MSG_TYPE_X400;
    case 0x32: return SMS_SUBMIT_MSG_TYPE_E_MAIL;
    default: return SMS_SUBMIT_MSG_TYPE_TEXT;
  }
}

const char* sms2_52GetSericeCenter() {
  return gs_Sms_ProfileInfo.a_ServCentAdd[0] != 0 ? gs_Sms_ProfileInfo.a_ServCentAdd : GetString(0, TEXT_EMPTY);
}

u8 sms2_2GetListStatus(u8 vp_ListType) {
  switch (vp_ListType) {
    case SMS_LIST_INBOX: return 3;
    case SMS_LIST_OUTBOX: return 12;
    case LT_SMS_NEW: return 1;
    case LT_SMS_ALL: return 15;
    default: return 0;
  }
}

// ---------------------------------------------------------------- counters

u8 sms2_21GetTotalNumOfSimUsedRecord() {
  u8 n = 0;
  // Both limits apply, so the index stays inside the image array whatever record count the SIM
  // reports.
  for (u8 p = 1; p <= gv_NbSimRecords && p <= SPM_NB_SMS; ++p) n += a_spm_RecordImage[p - 1].v_Status != SPM_FREE;
  return n;
}

u8 sms2_45GetNumOfSimFreeSlot() {
  u8 n = 0;
  for (u8 p = 1; p <= gv_NbSimRecords && p <= SPM_NB_SMS; ++p) n += a_spm_RecordImage[p - 1].v_Status == SPM_FREE;
  return n;
}

u16 sms2_46GetNumOfToReadMsg() {
  t_sms_IndexLock sl_Lock;
  u16 n = 0;
  for (u16 i = 0; i < gv_NbInboxList && i < SMS_LIST_MAX; ++i) {
    const t_sms_MenuTable& e = ga_sms_InboxMenuTable[i];
    const T_sms_ConcMsgInfo* c = e.p_ConcMsgInfo;
    if (c == nullptr) {
      n += ToBeRead(Status(e.v_AbsPos, e.v_Location));
      continue;
    }
    if (c->v_NbToReceive != 0) continue;  // counted once complete
    if (c->v_ConcMsgMax == 0 || c->v_ConcMsgMax > SMS_MAX_PART) SMS_DEVFAIL(c->v_ConcMsgMax);
    // A part count beyond the limit is reported above, then clamped so that the loop stays within
    // SMS_MAX_PART entries.
    const u8 vl_Max = c->v_ConcMsgMax > SMS_MAX_PART ? u8{SMS_MAX_PART} : c->v_ConcMsgMax;
    // A complete long message counts once, however many of its parts are still to be read.
    for (u8 k = 0; k < vl_Max; ++k) {
      const t_sms_ConcIndexTable& p = c->p_SmsIndexList[k];
      if (ToBeRead(Status(p.v_AbsPos, p.v_Location))) {
        ++n;
        break;
      }
    }
  }
  return n;
}

u16 sms2_40GetTotalNumMsgInbox() { return gv_NbInboxList; }
u16 sms2_40GetTotalNumMsgOutbox() { return gv_NbOutboxList; }
u8 sms2_58GetNbMsgWaiting() { return gv_SmsNbMsgWaiting; }

// ---------------------------------------------------------------- message kinds

t_SmsMsgType sms2_35DecodeMessageType(const SMS_PACKET* pp_Packet) {
  // Later findings replace earlier ones, so the order of the steps is the ranking: WCMP, a known
  // port, a special indication, and above them all the callback text.
  t_sms_Tpdu f;
  if (!sms_ParseTpdu(pp_Packet->a_Tpdu, SMS_PACKET_TPDU, &f)) return SMS_TYPE_MESSAGE_TYPE_ERROR;
  t_SmsMsgType r = SMS_TYPE_NORMAL;
  t_SmsUdhDecode d{};
  // The length test must come before the decoding: a first octet of 6 needs at least 7 octets of
  // user data. The attempt is made even without the header indicator, for the second branch below.
  const bool vl_Header = f.v_UdOctets > 0 && f.p_Ud[0] + 1u <= f.v_UdOctets && sms2_34DecodeSmsUdh(&d, f.p_Ud);
  if (f.v_HasUdh) {
    if (vl_Header) {
      if (d.v_Flags & SMS_UDH_WCMP) r = SMS_TYPE_WAP_PUSH_WITH_DATA;
      if (d.v_Flags & (SMS_UDH_PORT_8 | SMS_UDH_PORT_16)) {
        const t_SmsMsgType k = ByPort(d.v_PortDestination, true);
        if (k != SMS_TYPE_NONE) r = k;
      }
      if (d.v_Flags & SMS_UDH_SPECIAL) r = SMS_TYPE_WAIT_IND_BY_UDH;
    }
  } else if (vl_Header && (d.v_Flags & SMS_UDH_PORT_16) && (d.v_Flags & SMS_UDH_CONCAT_8)) {
    // Without the indicator the octets may be ordinary text, so both a 16-bit port and a
    // concatenation element are required, and the WAP ports are not accepted.
    const t_SmsMsgType k = ByPort(d.v_PortDestination, false);
    if (k != SMS_TYPE_NONE) r = k;
  }
  t_spm_DataCodingScheme sl_Dcs{};
  spm2_12DecodeDCS(f.v_Dcs, &sl_Dcs, 0);
  if (CallbackText(f, sl_Dcs.v_Alphabet)) r = SMS_TYPE_CALLBACK_URL;
  return r;
}

// False marks the WAP, smart-message and callback kinds. Waiting indications, and also a TPDU that
// does not parse, give true.
bool sms2_36CheckCompatibleMessage(const SMS_PACKET* pp_Packet) {
  sms_Trace("Check Message Type : MTI %d", pp_Packet->a_Tpdu[0] & 3);
  gv_SmsMsgType = sms2_35DecodeMessageType(pp_Packet);
  sms_Trace("gv_SmsMsgType = %d", gv_SmsMsgType);
  switch (gv_SmsMsgType) {
    case SMS_TYPE_WAP_PUSH_WITH_STRING: case SMS_TYPE_WAP_PUSH_WITH_DATA: case SMS_TYPE_SMT_PICTURE:
    case SMS_TYPE_SMT_ICON: case SMS_TYPE_SMT_LOGO: case SMS_TYPE_SMT_RINGTONE: case SMS_TYPE_SMT_URLCALLBACK:
    case SMS_TYPE_CALLBACK_URL: case SMS_TYPE_SMT_CLI_ICON: return false;
    default: return true;
  }
}

// ---------------------------------------------------------------- text routines

void sms2_1CopyAndDeleteSpace(const char* pp_Source, char* pp_Target, u8 vp_Count) {
  // The target needs vp_Count + 1 bytes. Spaces go from the end only: " A B  " becomes " A B".
  u8 n = 0;
  while (n < vp_Count && pp_Source[n] != 0) {
    pp_Target[n] = pp_Source[n];
    ++n;
  }
  pp_Target[n] = 0;
  while (n > 0 && pp_Target[n - 1] == ' ') pp_Target[--n] = 0;
}

// Pairs come high octet first: 00 41 gives 'A', a nonzero high octet gives a comma. No closing 0
// is written, so the caller has to clear the target beforehand.
void sms2_64ExtractTextUcs2Asc(const u8* pp_Source, char* pp_Target, u16 vp_Count) {
  for (u16 i = 0; i + 1u < vp_Count; i += 2) {
    const u8 hi = pp_Source[i], lo = pp_Source[i + 1];
    if ((hi == 0 && lo == 0) || (hi == 0xFF && lo == 0xFF)) break;
    pp_Target[i / 2] = hi == 0 ? static_cast<char>(lo) : ',';
  }
}

// The length includes the dot: "a.b.jpg" gives 4. The extension is appended, so the target must
// already hold a 0-ended string with room to spare; null asks for the length alone.
u16 getAsciiFileNameExtension(char* pp_Target, const char* pp_Name) {
  const char* d = std::strrchr(pp_Name, '.');
  if (d == nullptr) return 0;
  const size_t n = std::strlen(d);
  if (pp_Target != nullptr) std::strcat(pp_Target, d);
  return static_cast<u16>(n);
}

// ---------------------------------------------------------------- look flags and icon

namespace {
constexpr u32 k_Flag2MemoryFull = 1u << 3, k_Flag2SimFull = 1u << 2;  // v_flag2
constexpr u32 k_FlagNewMessage = 1u << 30, k_FlagOtherIcon = 1u << 22;  // v_flag
constexpr u8 k_IconSms = 16;
void Put(u32& rp_Word, u32 vp_Bit, bool vp_On) { rp_Word = vp_On ? rp_Word | vp_Bit : rp_Word & ~vp_Bit; }
}  // namespace

void sms2_54UpdateLookFlag(u8 vp_MemoryStatus) {
  const u8 vl_Status = sms3_54CheckMemoryStatus();
  Put(gs_look.v_flag2, k_Flag2MemoryFull, (vl_Status & 1) != 0);
  Put(gs_look.v_flag2, k_Flag2SimFull, (vp_MemoryStatus & 2) != 0);
  Put(gs_look.v_flag, k_FlagNewMessage, (vl_Status & 4) != 0);
}

void sms2_57CtrlMsgIcon() {
  const u8 vl_Status = sms3_54CheckMemoryStatus();
  // Full memory (2) outranks a new message (1); failing both, k_FlagOtherIcon decides between 1
  // and 0.
  const u8 vl_Icon = (vl_Status & 1) != 0   ? u8{2}
                     : (vl_Status & 4) != 0 ? u8{1}
                                            : static_cast<u8>((gs_look.v_flag & k_FlagOtherIcon) != 0);
  lk_ConvertIndicator(k_IconSms, vl_Icon);
}
