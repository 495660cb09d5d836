// Message index: reading a message for display, report, date and time
// texts, phone-number matching and names, list texts and icons, the
// user-data header writer.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bnx.h"
#include "look.h"
#include "smsint.h"
#include "tfsapp.h"

// sms3_16PlayMessage sets the whole array to 0xFF, puts part k of the message in element k, and
// hands the engine pointers into it. The next read therefore overwrites the packets the engine was
// given.
SMS_PACKET ga_SmsReadBuf[SMS_MAX_PACKETS];
SMS_PACKET ga_SmsWriteBuf[SMS_MAX_PACKETS];
char gp_SmsSender[243];
char ga_SmsDateString[15], ga_SmsTimeString[15];
// Date format 1 puts the year first, any other value the day first. Time format 1 gives a 12-hour
// clock with a trailing A or P, any other value 24 hours.
u8 gv_SmsDateFormat, gv_SmsTimeFormat;

namespace {
enum : u16 { TXT_DELIVERED = 1514, TXT_PENDING = 1515, TXT_FAILED = 1516 };
enum : u8 { ICON_UNREAD = 106, ICON_READ = 107, ICON_PART_MISSING = 108, ICON_LOCK_READ = 128, ICON_LOCK_UNREAD = 129,
            ICON_TICKED = 27, ICON_UNTICKED = 28 };

// Both bits must be set: 0x1D & 0x18 is 0x18 and counts as a report, while 0x08 or 0x10 alone does
// not.
bool IsReport(u8 vp_Status) { return (vp_Status & 0x18) == 0x18; }

// Phone records are indexed from 0 but the other store's positions start at 1, hence the -1. An
// invalid position gives 0, which callers see as neither a report nor locked.
u8 FullStatusOf(u16 vp_Position, u8 vp_Location) {
  if (!sms3_13IsValidRecord(vp_Position, vp_Location)) return 0;
  return vp_Location == SMS_LOC_ME ? ga_sms_PhoneRecordImage[vp_Position].v_Status
                                   : a_spm_RecordImage[vp_Position - 1].v_Status;
}

// Two digits of one swapped semi-octet pair.
void Digits(u8 b, char* pp_Out) {
  // The low nibble is the first digit, so 0x42 gives "24". Nibbles above 9 are held at 9, which
  // keeps the text numeric: 0xFF gives "99". The output needs three bytes.
  pp_Out[0] = static_cast<char>('0' + std::min(b & 0x0F, 9));
  pp_Out[1] = static_cast<char>('0' + std::min(b >> 4, 9));
  pp_Out[2] = 0;
}

// TPDU octets of a stored record; 0 when its fields do not fit.
u16 TpduOfRecord(const t_sms_Decode& r, u8* t) {
  // The target needs room for the header fields plus the whole of v_Ud, since that array is copied
  // at full size before the real length is known.
  u16 i = 0;
  t[i++] = r.v_Mti;
  const bool vl_Submit = (r.v_Mti & 0x03) == 1;
  if (vl_Submit) t[i++] = r.v_Mr;
  // The first address octet counts digits, not octets. Eleven digits take 2 + (11 + 1) / 2 = 8
  // octets: the count, the type and six packed pairs.
  const u8 vl_Addr = static_cast<u8>(2 + (r.a_BCDOaDa[0] + 1) / 2);
  if (r.a_BCDOaDa[0] > 20 || vl_Addr > sizeof r.a_BCDOaDa) return 0;
  std::memcpy(t + i, r.a_BCDOaDa, vl_Addr);
  i = static_cast<u16>(i + vl_Addr);
  t[i++] = r.v_Pid;
  t[i++] = r.v_Dcs;
  u8 vl_Time = 7;
  if (vl_Submit) {
    // In a submit, bits 3 and 4 of the first octet give the validity period format: 0 has no
    // field, 2 has one octet, 1 and 3 have seven. With 0x11 the value is 2, so one octet is
    // copied. Other messages keep the seven-octet time stamp.
    const u8 vl_Vpf = (r.v_Mti >> 3) & 3;
    vl_Time = vl_Vpf == 0 ? 0 : vl_Vpf == 2 ? 1 : 7;
  }
  std::memcpy(t + i, r.a_VpScts, vl_Time);
  i = static_cast<u16>(i + vl_Time);
  t[i++] = r.v_Udl;
  t_sms_Tpdu f;
  std::memcpy(t + i, r.v_Ud, sizeof r.v_Ud);
  // v_Udl may count septets rather than octets, so the parser works out how many octets the user
  // data really takes, and the returned length is built from that.
  if (!sms_ParseTpdu(t, static_cast<u16>(i + sizeof r.v_Ud), &f)) return 0;
  return static_cast<u16>(i + f.v_UdOctets);
}
}  // namespace

// Records lie back to back from the start of the file, so the slot number times the record size is
// the offset. pp_Bytes must hold SMS_RECORD_SIZE bytes, and its content counts only when the
// result is true.
bool sms_ReadMeRecord(u16 vp_Slot, u8* pp_Bytes) {
  if (vp_Slot >= SMS_ME_RECORDS) return false;
  t_gfl_FILE* f = nullptr;
  const char* pl_Path = TFS3FsFiles[SMS_DATA];
  s32 e = TFFS_Fopen(&f, pl_Path, "rb");
  if (e != 0) {
    SMS_DEVFAIL(e);
    return false;
  }
  s32 vl_Pos = 0, n = 0;
  e = TFFS_Fseek(&f, 0, vp_Slot * SMS_RECORD_SIZE, &vl_Pos);
  if (e == 0) e = TFFS_Fread(&f, pp_Bytes, SMS_RECORD_SIZE, &n);
  // Closed before the result is checked, so a failed seek or read does not leave the file open.
  TFFS_Fclose(&f);
  // A short read is a failure too, even when the file system reports no error.
  if (e != 0 || n != SMS_RECORD_SIZE) {
    SMS_DEVFAIL(e);
    return false;
  }
  return true;
}

// The packet is set to 0xFF before anything can fail, so an unreadable or unused slot leaves it
// blank. A false result can also come after the address was copied, so check the result and not
// the content.
bool sms_ReadMeRecordPacket(u16 vp_Slot, SMS_PACKET* p) {
  u8 b[SMS_RECORD_SIZE];
  std::memset(p, 0xFF, sizeof *p);
  if (!sms_ReadMeRecord(vp_Slot, b) || !sms2_IsUsedRecord(b)) return false;
  t_sms_Decode r;
  sms2_FromBytes(b, &r);
  std::memcpy(p->a_Sca, r.a_BCDScad, sizeof p->a_Sca);
  return TpduOfRecord(r, p->a_Tpdu) != 0;
}

// Re-encodes the decoded record into octets and splits them into centre address and TPDU, giving
// the same packet layout that sms_ReadMeRecordPacket gives for phone records.
bool sms03_17SpmMsgToSmsPacket(const t_spm_RecordImage* i, SMS_PACKET* p) {
  std::memset(p, 0xFF, sizeof *p);
  t_spm_Sms s{};
  s.v_Status = i->v_Status;
  s.s_ServCentAdd = i->s_ServCentAdd;
  s.u_SmsTPDU = i->u_SmsTPDU;
  u8 al_Pdu[SPM_PDU_MAX];
  if (spm2_35EncodeSms(&s, al_Pdu) == 0) return false;
  // al_Pdu[0] counts the octets after it and al_Pdu[1] is the address length without its own
  // octet. With 30 and 7, the address takes 8 octets and the TPDU the remaining 22, starting at
  // al_Pdu + 9.
  const u8 vl_Sca = static_cast<u8>(al_Pdu[1] + 1);
  if (vl_Sca > SMS_PACKET_SCA || al_Pdu[0] < vl_Sca || al_Pdu[0] + 1u > sizeof al_Pdu) return false;
  std::memcpy(p->a_Sca, al_Pdu + 1, vl_Sca);
  const u16 vl_Tpdu = static_cast<u16>(al_Pdu[0] - vl_Sca);
  // A TPDU longer than the packet field is cut; a shorter one leaves 0xFF behind it.
  std::memcpy(p->a_Tpdu, al_Pdu + 1 + vl_Sca, std::min<u16>(vl_Tpdu, SMS_PACKET_TPDU));
  return true;
}

// ---------------------------------------------------------------- texts

void sms3_68ConvTo12HourFormat(u8 vp_Hour, char* pp_Out, bool* pp_Pm) {
  *pp_Pm = vp_Hour >= 12;
  // Hours 0 and 12 both leave remainder 0 and must show as 12; hour 15 shows as 03 with the
  // afternoon flag set.
  u8 h = vp_Hour % 12;
  if (h == 0) h = 12;
  std::snprintf(pp_Out, 3, "%02d", h);
}

// Reads six swapped digit pairs: year, month, day, hour, minute, second. The seventh octet of a
// stamp is not used. For 42 50 71 51 03 00 the date is 24/05/17 in format 1 or 17/05/24 otherwise,
// and the time is 03:30:00P or 15:30:00.
void sms3_67ConvertTimeString(const u8* s) {
  char y[3], mo[3], d[3], h[3], mi[3], se[3];
  Digits(s[0], y);
  Digits(s[1], mo);
  Digits(s[2], d);
  Digits(s[3], h);
  Digits(s[4], mi);
  Digits(s[5], se);
  if (gv_SmsDateFormat == 1)
    std::snprintf(ga_SmsDateString, sizeof ga_SmsDateString, "%s/%s/%s", y, mo, d);
  else
    std::snprintf(ga_SmsDateString, sizeof ga_SmsDateString, "%s/%s/%s", d, mo, y);
  if (gv_SmsTimeFormat == 1) {
    bool vl_Pm;
    char al_H[3];
    sms3_68ConvTo12HourFormat(static_cast<u8>((h[0] - '0') * 10 + (h[1] - '0')), al_H, &vl_Pm);
    std::snprintf(ga_SmsTimeString, sizeof ga_SmsTimeString, vl_Pm ? "%s:%s:%sP" : "%s:%s:%sA", al_H, mi, se);
  } else {
    std::snprintf(ga_SmsTimeString, sizeof ga_SmsTimeString, "%s:%s:%s", h, mi, se);
  }
}

void sms3_15ConvertTimeString(u16 vp_Position, u8 vp_Location) {
  // Emptied first, so each early return below leaves blank texts instead of those of the message
  // read before.
  ga_SmsDateString[0] = ga_SmsTimeString[0] = 0;
  if (!sms3_13IsValidRecord(vp_Position, vp_Location)) return;
  u8 al_Stamp[7];
  if (vp_Location == SMS_LOC_ME) {
    const t_sms_PhoneRecordImage& m = ga_sms_PhoneRecordImage[vp_Position];
    const u8 s = m.v_Status & 0x7F;
    // Only received messages carry a time stamp here; in a submitted one the same field holds the
    // validity period, which must not be shown as a date.
    if (s != SPM_READ && s != SPM_TO_BE_READ) return;
    std::memcpy(al_Stamp, m.a_VpScts, 7);
  } else {
    const t_spm_RecordImage& i = a_spm_RecordImage[vp_Position - 1];
    const u8 s = i.v_Status & 0x7F;
    if (s != SPM_READ && s != SPM_TO_BE_READ) return;
    // This store keeps the time in decoded form, so it is packed back into seven octets and both
    // stores can share one formatter.
    spm2_41EncodeTimeInfo(&i.u_SmsTPDU.s_Deliver.u_SCTS, SPM_TIME_ABSOLUTE, al_Stamp);
  }
  sms3_67ConvertTimeString(al_Stamp);
}

const char* sms_StatusWord(u8 vp_TpSt) {
  // Bits 4 to 6 pick the word: 0x00 gives 0, delivered; 0x30 gives 3, pending; 0x46 gives 4,
  // failed. Bit 7 is ignored.
  const u8 b = (vp_TpSt >> 4) & 7;
  return lk_get_text(b <= 1 ? TXT_DELIVERED : b <= 3 ? TXT_PENDING : TXT_FAILED);
}

// Builds a four-line text in ga_StatusReport: who, result, date, time. An invalid record leaves it
// empty.
void sms3_33ConvStatusReport(u16 vp_Position, u8 vp_Location, u16 vp_Index) {
  ga_StatusReport[0] = 0;
  if (!sms3_13IsValidRecord(vp_Position, vp_Location)) return;
  // vp_Index is always taken as an inbox index. Past the end of the inbox there is no entry, and
  // the report goes without a name.
  const t_sms_MenuTable* e = vp_Index < gv_NbInboxList ? &ga_sms_InboxMenuTable[vp_Index] : nullptr;
  const char* pl_Who = "";
  u8 al_Dt[7];
  u8 vl_St;
  if (vp_Location == SMS_LOC_ME) {
    const t_sms_PhoneRecordImage& m = ga_sms_PhoneRecordImage[vp_Position];
    pl_Who = m.a_OaDa;
    std::memcpy(al_Dt, m.a_TpDt, 7);
    vl_St = m.v_TpSt;
  } else {
    const t_spm_StatusReportTPDU& r = a_spm_RecordImage[vp_Position - 1].u_SmsTPDU.s_StatusReport;
    // The number for this store comes from the list entry, so without one the first line stays
    // empty.
    pl_Who = e != nullptr ? e->a_OaDa : "";
    spm2_41EncodeTimeInfo(&r.u_DT, SPM_TIME_ABSOLUTE, al_Dt);
    vl_St = r.v_PreviousMsgStatus;
  }
  if (e != nullptr && e->v_Name[0] != 0) pl_Who = e->v_Name;
  char d[6][3];
  for (u8 k = 0; k < 6; ++k) Digits(al_Dt[k], d[k]);
  char al_Date[16], al_Time[16];
  // The date keeps the stamp's own order, year first, whatever gv_SmsDateFormat says.
  std::snprintf(al_Date, sizeof al_Date, "%s/%s/%s", d[0], d[1], d[2]);
  std::snprintf(al_Time, sizeof al_Time, "%s:%s:%s", d[3], d[4], d[5]);
  std::snprintf(ga_StatusReport, sizeof ga_StatusReport, "%.22s\n%s\n%s\n%s", pl_Who, sms_StatusWord(vl_St), al_Date,
                al_Time);
}

// ---------------------------------------------------------------- reading

u8 sms3_14ConvRecordToSMSPACKET(SMS_PACKET* p, u16 vp_Position, u8 vp_Location, u16 vp_Index) {
  if (!sms3_13IsValidRecord(vp_Position, vp_Location)) return SMS_READ_INCOMPATIBLE;
  const u8 s = vp_Location == SMS_LOC_ME ? ga_sms_PhoneRecordImage[vp_Position].v_Status
                                         : a_spm_RecordImage[vp_Position - 1].v_Status;
  // A report is delivered as text in ga_StatusReport and the packet is left untouched, so callers
  // must not use p after SMS_READ_REPORT.
  if (IsReport(s & 0x7F)) {
    sms3_33ConvStatusReport(vp_Position, vp_Location, vp_Index);
    return SMS_READ_REPORT;
  }
  const bool vl_Ok = vp_Location == SMS_LOC_ME ? sms_ReadMeRecordPacket(vp_Position, p)
                                               : sms03_17SpmMsgToSmsPacket(&a_spm_RecordImage[vp_Position - 1], p);
  t_sms_Tpdu f;
  // The parsed fields are dropped; the call only proves that the TPDU can be decoded before the
  // packet is passed on.
  if (!vl_Ok || !sms_ParseTpdu(p->a_Tpdu, SMS_PACKET_TPDU, &f)) return SMS_READ_INVALID;
  return SMS_READ_OK;
}

// Overwrites one filler octet shortly after the end tag of an iMelody text with a space. The
// packet is changed in place, and is left alone if it cannot be parsed or either tag is not found.
void sms_RepairMelody(SMS_PACKET* p) {
  t_sms_Tpdu f;
  if (!sms_ParseTpdu(p->a_Tpdu, SMS_PACKET_TPDU, &f) || f.v_UdOctets == 0) return;
  // The parser's pointer is turned into an offset and applied to the packet again to get a
  // writable pointer to the same octet.
  u8* ud = p->a_Tpdu + (f.p_Ud - p->a_Tpdu);
  const u8* cud = ud;
  const u16 n = static_cast<u16>(f.v_UdOctets);
  const u16 vl_Search = static_cast<u16>(std::min<u16>(n, f.v_Udl / 2u));
  static const char k_Begin[] = "BEGIN:IMELODY";
  static const char k_End[] = "END:IMELODY";
  const u8* b = std::search(cud, cud + vl_Search, k_Begin, k_Begin + sizeof k_Begin - 1);
  if (b == cud + vl_Search) return;
  const u8* e = std::search(b, cud + vl_Search, k_End, k_End + sizeof k_End - 1);
  if (e == cud + vl_Search) return;
  // Index of the second octet after the tag. With the tag at 40 it fills 40 to 50, and k is 52. It
  // may lie past the user data, hence the check that follows.
  const u16 k = static_cast<u16>(e - cud + sizeof k_End - 1 + 1);
  if (k >= n) return;
  if (ud[k] == 0xFF || (ud[k] == 0 && k + 1 < n && ud[k + 1] == 0xFF)) ud[k] = ' ';
}

// Called through a pointer so that the player can be replaced. With a null pointer,
// sms3_16PlayMessage returns SMS_READ_INCOMPATIBLE.
bool (*gp_sms_EnginePlay)(u8 vp_Event, SMS_PACKET* const* pp_Packets, u8 vp_Count) = Bnx_PlayMessage;

// The packet's {SC address, TPDU} decoded as the supervisor answers a read.
void sms3_KeepReadMsg(const SMS_PACKET& p, u16 vp_Position, u8 vp_Location, u8 vp_List) {
  // Cleared first, so a record that is invalid or does not decode leaves an all-zero answer.
  std::memset(&gs_ReadMsgCnf, 0, sizeof gs_ReadMsgCnf);
  if (!sms3_13IsValidRecord(vp_Position, vp_Location)) return;
  const u8 vl_Status = vp_Location == SMS_LOC_ME ? ga_sms_PhoneRecordImage[vp_Position].v_Status
                                                 : a_spm_RecordImage[vp_Position - 1].v_Status;
  u8 al_Pdu[SPM_RECORD_LENGTH];
  std::memset(al_Pdu, 0xFF, sizeof al_Pdu);
  // A length octet too large for the field, such as the 0xFF of a blank packet, is treated as no
  // address: one octet, written as 0, with the TPDU straight after it.
  const u8 vl_Sca = p.a_Sca[0] <= SMS_PACKET_SCA - 1 ? static_cast<u8>(p.a_Sca[0] + 1) : u8{1};
  if (vl_Sca == 1) al_Pdu[0] = 0;
  else std::memcpy(al_Pdu, p.a_Sca, vl_Sca);
  std::memcpy(al_Pdu + vl_Sca, p.a_Tpdu, std::min<size_t>(SMS_PACKET_TPDU, sizeof al_Pdu - vl_Sca));
  t_spm_Sms s{};
  spm2_5DecodeSms(al_Pdu, sizeof al_Pdu, &s, static_cast<u8>(vl_Status & 0x7F), SPM_UD_RAW);
  // The decoder was given the stored status, so a free status here means that it gave no usable
  // message.
  if (s.v_Status == SPM_FREE) return;
  gs_ReadMsgCnf.v_ListId = vp_List;
  gs_ReadMsgCnf.v_PosInSim = vp_Location == SMS_LOC_ME ? 0 : static_cast<u8>(vp_Position);
  // Keeps the full stored status, including bit 7, which was masked off for the decoder.
  gs_ReadMsgCnf.v_MessageStatus = vl_Status;
  gs_ReadMsgCnf.s_ServCentAdd = s.s_ServCentAdd;
  gs_ReadMsgCnf.u_MsgTPDU = s.u_SmsTPDU;
}

// Loads a list entry into ga_SmsReadBuf and, when p_TakeTheTiming is 0, plays it. With any other
// value the sender, texts and packets are prepared but the engine is not called.
u8 sms3_16PlayMessage(u8 vp_List, u16 vp_Index, u8 p_TakeTheTiming) {
  t_sms_IndexLock sl_Lock;
  // Each return goes through here, so gv_SmsMsgType always matches the returned code.
  auto Done = [](u8 r) {
    gv_SmsMsgType = r;
    return r;
  };
  if (vp_List > SMS_LIST_OUTBOX) return Done(SMS_READ_BAD_LIST);
  if (vp_Index >= *sms_Count(vp_List)) {
    SMS_DEVFAIL(vp_Index);
    return Done(SMS_READ_INCOMPATIBLE);
  }
  std::memset(ga_SmsReadBuf, 0xFF, sizeof ga_SmsReadBuf);
  const t_sms_MenuTable& e = sms_Table(vp_List)[vp_Index];
  std::snprintf(gp_SmsSender, sizeof gp_SmsSender, "%s", e.v_Name[0] ? e.v_Name : e.a_OaDa);
  u8 n = 0;
  u8 r = SMS_READ_OK;
  if (const T_sms_ConcMsgInfo* c = e.p_ConcMsgInfo) {
    // k indexes ga_SmsReadBuf, so SMS_MAX_PART must not exceed SMS_MAX_PACKETS.
    const u8 vl_Max = std::min<u8>(c->v_ConcMsgMax, SMS_MAX_PART);
    if (c->p_SmsIndexList[0].v_Location == SMS_LOC_NONE) return Done(SMS_READ_INCOMPLETE);
    sms3_15ConvertTimeString(c->p_SmsIndexList[0].v_AbsPos, c->p_SmsIndexList[0].v_Location);
    for (u8 k = 0; k < vl_Max; ++k) {
      const t_sms_ConcIndexTable q = c->p_SmsIndexList[k];
      // A gap ends the loop without an error. If part 2 of 3 is missing, n is 1 and the result
      // stays SMS_READ_OK, so only the first part is played.
      if (!sms3_13IsValidRecord(q.v_AbsPos, q.v_Location)) break;
      r = sms3_14ConvRecordToSMSPACKET(&ga_SmsReadBuf[k], q.v_AbsPos, q.v_Location, vp_Index);
      if (r != SMS_READ_OK) {
        // Blanks the bad part and the elements after it; the parts already read stay in the
        // buffer, but the result stops them from being played.
        if (r == SMS_READ_INVALID) std::memset(&ga_SmsReadBuf[k], 0xFF, (SMS_MAX_PACKETS - k) * sizeof(SMS_PACKET));
        break;
      }
      if (k == 0) sms3_KeepReadMsg(ga_SmsReadBuf[0], q.v_AbsPos, q.v_Location, vp_List);
      ++n;
    }
  } else {
    sms3_15ConvertTimeString(e.v_AbsPos, e.v_Location);
    if (!sms3_13IsValidRecord(e.v_AbsPos, e.v_Location)) return Done(SMS_READ_INCOMPATIBLE);
    r = sms3_14ConvRecordToSMSPACKET(&ga_SmsReadBuf[0], e.v_AbsPos, e.v_Location, vp_Index);
    if (r == SMS_READ_OK) n = 1, sms3_KeepReadMsg(ga_SmsReadBuf[0], e.v_AbsPos, e.v_Location, vp_List);
  }
  // Done after sms3_KeepReadMsg, so gs_ReadMsgCnf holds the message as stored and only the packets
  // for the engine are altered.
  for (u8 k = 0; k < n; ++k) sms_RepairMelody(&ga_SmsReadBuf[k]);
  gv_SmsEditMode = 1;
  if (r == SMS_READ_OK && p_TakeTheTiming == 0) {
    SMS_PACKET* al_List[SMS_MAX_PACKETS];
    for (u8 k = 0; k < n; ++k) al_List[k] = &ga_SmsReadBuf[k];
    if (gp_sms_EnginePlay == nullptr || !gp_sms_EnginePlay(SMS_ENGINE_PLAY, al_List, n)) r = SMS_READ_INCOMPATIBLE;
  }
  return Done(r);
}

// ---------------------------------------------------------------- numbers and names

bool sms3_76CmpPhoneNumber(const char* a, const char* b) {
  // Compares from the last digit backwards, so that national and international forms of one number
  // match. A null or empty number matches nothing.
  if (a == nullptr || b == nullptr) return false;
  if (*a == '+') ++a;
  if (*b == '+') ++b;
  const size_t la = strnlen(a, 64), lb = strnlen(b, 64);
  if (la == 0 || lb == 0) return false;
  // Numbers under six digits must have equal length, so a short code does not match the tail of a
  // longer number.
  if ((la < 6 || lb < 6) && la != lb) return false;
  if ((la > lb ? la - lb : lb - la) > 2) return false;
  size_t vl_Same = 0;
  while (vl_Same < la && vl_Same < lb && a[la - 1 - vl_Same] == b[lb - 1 - vl_Same]) ++vl_Same;
  // All but two digits of the longer number must agree, and at least six. "+33600000012" and
  // "0600000012" have 11 and 10 digits and share the last 9; the need is max(9, 8, 6) = 9, so they
  // match.
  const size_t vl_Need = std::max<size_t>({la >= 2 ? la - 2 : 0, lb >= 2 ? lb - 2 : 0, 6});
  return vl_Same == std::min(la, lb) || vl_Same >= vl_Need;
}

// Finds the first entry in the range, vp_To included, that has a number but no finished name
// lookup, and leaves the number in gv_SmsPhoneNumber. sms3_84SearchSameNumAndPutName later
// compares against that global, so it must not change in between.
bool sms3_85GetMenuIndexToSearch(u16 vp_From, u16 vp_To, char* pp_Number) {
  t_sms_IndexLock sl_Lock;
  const u8 l = gv_SmsListType == SMS_LIST_OUTBOX ? SMS_LIST_OUTBOX : SMS_LIST_INBOX;
  for (u16 i = vp_From; i <= vp_To && i < *sms_Count(l); ++i) {
    t_sms_MenuTable& e = sms_Table(l)[i];
    if (!e.v_PhonebookSearched && e.a_OaDa[0] != 0) {
      std::memset(gv_SmsPhoneNumber, 0, sizeof gv_SmsPhoneNumber);
      std::memcpy(gv_SmsPhoneNumber, e.a_OaDa, sizeof e.a_OaDa);
      if (pp_Number != nullptr) std::memcpy(pp_Number, e.a_OaDa, sizeof e.a_OaDa);
      gv_SmsMenuIndexForSearchName = i;
      return true;
    }
  }
  return false;
}

// Gives the name found to each entry still waiting with the same number, so one lookup serves them
// all.
void sms3_84SearchSameNumAndPutName(u8 vp_List, u16, const char* pp_Name) {
  t_sms_IndexLock sl_Lock;
  if (vp_List > SMS_LIST_OUTBOX) return;
  for (u16 i = 0; i < *sms_Count(vp_List); ++i) {
    t_sms_MenuTable& e = sms_Table(vp_List)[i];
    if (e.v_PhonebookSearched || !sms3_76CmpPhoneNumber(e.a_OaDa, gv_SmsPhoneNumber)) continue;
    std::snprintf(e.v_Name, sizeof e.v_Name, "%s", pp_Name != nullptr ? pp_Name : "");
    // Set even when no name was found; otherwise sms3_85GetMenuIndexToSearch would return the same
    // number again and again.
    e.v_PhonebookSearched = true;
  }
}

void sms3_75ProcessPhonebookChangeEvent(const char* pp_Number, const char* pp_Name, u8 vp_Event) {
  t_sms_IndexLock sl_Lock;
  for (u8 l = 0; l < 2; ++l)
    for (u16 i = 0; i < *sms_Count(l); ++i) {
      t_sms_MenuTable& e = sms_Table(l)[i];
      if (!sms3_76CmpPhoneNumber(e.a_OaDa, pp_Number)) continue;
      if (vp_Event == 1) {
        std::snprintf(e.v_Name, sizeof e.v_Name, "%s", pp_Name != nullptr ? pp_Name : "");
        e.v_PhonebookSearched = true;
      } else if (vp_Event == 2) {
        // The old name stays visible; clearing the flag only makes the entry eligible for another
        // lookup, whose result replaces it.
        e.v_PhonebookSearched = false;
      }
    }
}

// ---------------------------------------------------------------- list texts and icons

const char* sms3_86GetListName(void* p_Data, u16 i) {
  t_sms_IndexLock sl_Lock;
  const auto* t = static_cast<const t_sms_MenuTable*>(p_Data);
  if (t == nullptr) return nullptr;
  // The data pointer serves only to choose the list: any non-null pointer other than the outbox
  // table means the inbox.
  const u8 l = t == ga_sms_OutboxMenuTable ? SMS_LIST_OUTBOX : SMS_LIST_INBOX;
  if (i >= *sms_Count(l)) return nullptr;
  const t_sms_MenuTable& e = sms_Table(l)[i];
  if (e.p_ConcMsgInfo == nullptr && IsReport(FullStatusOf(e.v_AbsPos, e.v_Location) & 0x7F)) return "Delivery report";
  // Name and number are returned as pointers into the list entry, so the text changes when the
  // entry does.
  if (e.v_Name[0] != 0) return e.v_Name;
  if (e.a_OaDa[0] != 0) return e.a_OaDa;
  return "(No number)";
}

u8 sms3_87GetListIndex(u8 vp_List, u16 vp_Index) {
  t_sms_IndexLock sl_Lock;
  if (vp_List > SMS_LIST_OUTBOX || vp_Index >= *sms_Count(vp_List)) return ICON_READ;
  const t_sms_MenuTable& e = sms_Table(vp_List)[vp_Index];
  u8 s, loc, inc;
  u16 pos;
  sms3_18GetRepresentativeMsgInfo(vp_List, vp_Index, &s, &pos, &loc, &inc);
  // A missing part takes precedence over both the unread and the lock state.
  if (inc) return ICON_PART_MISSING;
  const u8 v = s & 0x07;
  const bool vl_New = vp_List == SMS_LIST_INBOX ? v == SPM_TO_BE_READ : v == SPM_TO_BE_SENT;
  bool vl_Locked = (s & SMS_STATUS_LOCK) != 0;
  if (e.p_ConcMsgInfo != nullptr && !vl_New) {
    // A read or sent chain takes the lock of its last part.
    const T_sms_ConcMsgInfo* c = e.p_ConcMsgInfo;
    // Needs v_ConcMsgMax to be at least 1. If the last part has no valid record, its status reads
    // as 0 and the chain shows as unlocked.
    const t_sms_ConcIndexTable q = c->p_SmsIndexList[c->v_ConcMsgMax - 1];
    vl_Locked = (FullStatusOf(q.v_AbsPos, q.v_Location) & SMS_STATUS_LOCK) != 0;
  }
  return vl_New ? (vl_Locked ? ICON_LOCK_UNREAD : ICON_UNREAD) : (vl_Locked ? ICON_LOCK_READ : ICON_READ);
}

u8 sms3_89GetStateIcon(u8 vp_List, u16 vp_Index) {
  if (vp_List > SMS_LIST_OUTBOX || vp_Index >= *sms_Count(vp_List)) return ICON_UNTICKED;
  return sms_Table(vp_List)[vp_Index].v_CheckState == 1 ? ICON_TICKED : ICON_UNTICKED;
}

// ---------------------------------------------------------------- header writer

u8 sms3_100WriteDataHeader(u8* b, u8 vp_Room, const t_sms_Udh* h, u8) {
  if (vp_Room < 2) return 0;
  // Octet 0 is kept for the header length, filled in once the elements are written.
  u8 i = 1;
  // The short form needs both ports below 256; if either is larger, both are written as 16 bits,
  // high octet first. Port 5505 becomes 0x15 0x81.
  const bool vl_Eight = h->v_SrcPort < 256 && h->v_DstPort < 256;
  const u8 vl_Port = vl_Eight ? 4 : 6;
  if (i + vl_Port > vp_Room) return 0;
  if (vl_Eight) {
    b[i++] = 0x04;
    b[i++] = 2;
    b[i++] = static_cast<u8>(h->v_DstPort);
    b[i++] = static_cast<u8>(h->v_SrcPort);
  } else {
    b[i++] = 0x05;
    b[i++] = 4;
    b[i++] = static_cast<u8>(h->v_DstPort >> 8);
    b[i++] = static_cast<u8>(h->v_DstPort);
    b[i++] = static_cast<u8>(h->v_SrcPort >> 8);
    b[i++] = static_cast<u8>(h->v_SrcPort);
  }
  if (h->v_Total > 1) {
    // A result of 0 means no room, though the port element may already be in the buffer by then.
    if (i + 5 > vp_Room) return 0;
    b[i++] = 0x00;
    b[i++] = 3;
    b[i++] = h->v_Ref;
    b[i++] = h->v_Total;
    b[i++] = h->v_Seq;
  }
  // The length leaves out its own octet. With 16-bit ports and three parts, i is 1 + 6 + 5 = 12,
  // so 11 is stored and 12 returned.
  b[0] = static_cast<u8>(i - 1);
  return i;
}

// A true result means a number is waiting in gv_SmsPhoneNumber to be looked up; false means there
// is nothing to look up.
bool sms3_68PutNumForSearch(u8 vp_List, bool p_ReceivedMsg, u16 vp_From, u16 vp_To) {
  t_sms_IndexLock sl_Lock;
  if (p_ReceivedMsg && vp_List == SMS_LIST_INBOX && gv_NbInboxList > 0) {
    // Takes the new message to be at the head of the inbox. If an older entry with the same number
    // has finished its lookup, its name is copied, even an empty one, and no new lookup is
    // started.
    t_sms_MenuTable& n = ga_sms_InboxMenuTable[0];
    for (u16 i = 1; i < gv_NbInboxList; ++i) {
      const t_sms_MenuTable& e = ga_sms_InboxMenuTable[i];
      if (e.v_PhonebookSearched && sms3_76CmpPhoneNumber(e.a_OaDa, n.a_OaDa)) {
        std::memcpy(n.v_Name, e.v_Name, sizeof n.v_Name);
        n.v_PhonebookSearched = true;
        return false;
      }
    }
  }
  return sms3_85GetMenuIndexToSearch(vp_From, vp_To, nullptr);
}

// True when an inbox entry cannot be shown as an ordinary message: no valid record, a report, or a
// packet that does not parse. Other lists and indexes out of range give false.
bool sms3_163CheckNotNormalMsg(u8 vp_List, u16 vp_Index) {
  t_sms_IndexLock sl_Lock;
  if (vp_List != SMS_LIST_INBOX || vp_Index >= gv_NbInboxList) return false;
  const t_sms_MenuTable& e = ga_sms_InboxMenuTable[vp_Index];
  t_sms_ConcIndexTable p{e.v_AbsPos, e.v_Location};
  if (const T_sms_ConcMsgInfo* c = e.p_ConcMsgInfo) {
    p = {SMS_NO_POS, SMS_LOC_NONE};
    // Stops at the first part that is present. If none is, the position stays invalid and the next
    // check returns true.
    for (u8 k = 0; k < c->v_ConcMsgMax && p.v_Location == SMS_LOC_NONE; ++k) p = c->p_SmsIndexList[k];
  }
  if (!sms3_13IsValidRecord(p.v_AbsPos, p.v_Location)) return true;
  if (IsReport(FullStatusOf(p.v_AbsPos, p.v_Location) & 0x7F)) return true;
  // A local packet keeps this check from disturbing the message held in ga_SmsReadBuf.
  SMS_PACKET sl_Packet;
  const bool vl_Ok = p.v_Location == SMS_LOC_ME ? sms_ReadMeRecordPacket(p.v_AbsPos, &sl_Packet)
                                                : sms03_17SpmMsgToSmsPacket(&a_spm_RecordImage[p.v_AbsPos - 1], &sl_Packet);
  t_sms_Tpdu f;
  return !vl_Ok || !sms_ParseTpdu(sl_Packet.a_Tpdu, SMS_PACKET_TPDU, &f);
}
