// The PC connection's requests on the phone-memory store: its status, and
// read, write and delete of place n (store record n - 1). Each is answered
// at once to ATPCTM, which hands the answer to the AT interpreter.
#include <algorithm>
#include <cstring>

#include "smsint.h"

namespace {

// The request copied from the link: its bytes after the kernel header.
template <class T>
T Request() {
  T r{};
  constexpr size_t k_Header = sizeof(t_MsgHeader);
  const size_t n = std::min<size_t>(sizeof(T) - k_Header, gv_sms_LinkReqLength);
  std::memcpy(reinterpret_cast<u8*>(&r) + k_Header, ga_sms_LinkReq, n);
  return r;
}

template <class T>
void Reply(u16 vp_Op, const T& rp_Body) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_ATPCTM), vp_Op, rp_Body);
}

// The four-byte requests and answers (16 bytes with the header).
struct t_Short {
  t_upv_AppiMsgHeader s_Header;
  u8 a_Body[4];
};
static_assert(sizeof(t_Short) == 16);

enum : u8 { MASK_PLACES = 31, MASK_USED = 15, CAUSE_SELECT = 16, CAUSE_FULL = 91, CAUSE_REFUSED = 0 };

// A status report's TPDU from its record: fo, mr, recipient, time stamps, status.
u16 ReportTpdu(const t_sms_Decode& r, u8* t) {
  const u8 vl_Addr = static_cast<u8>(2 + (r.a_BCDOaDa[0] + 1) / 2);
  if (r.a_BCDOaDa[0] > 20 || vl_Addr > sizeof r.a_BCDOaDa) return 0;
  u16 i = 0;
  t[i++] = r.v_Mti;
  t[i++] = r.v_Mr;
  std::memcpy(t + i, r.a_BCDOaDa, vl_Addr);
  i = static_cast<u16>(i + vl_Addr);
  std::memcpy(t + i, r.a_VpScts, 7);
  std::memcpy(t + i + 7, r.a_TpDt, 7);
  i = static_cast<u16>(i + 14);
  t[i++] = r.v_TpSt;
  return i;
}

// The message at store record vp_Slot decoded as the supervisor decodes a
// card's record; false for an empty or unreadable place.
bool ReadPlace(u16 vp_Slot, t_spm_Sms* pp_Sms) {
  if (vp_Slot >= SMS_ME_RECORDS || ga_sms_PhoneRecordImage[vp_Slot].v_Status == 0) return false;
  u8 al_Bytes[SMS_RECORD_SIZE];
  if (!sms_ReadMeRecord(vp_Slot, al_Bytes) || !sms2_IsUsedRecord(al_Bytes)) return false;
  t_sms_Decode r;
  sms2_FromBytes(al_Bytes, &r);
  const u8 vl_Status = static_cast<u8>(r.v_Status & 0x7F);
  // {SC address, TPDU} as on the card.
  u8 al_Pdu[SPM_RECORD_LENGTH];
  std::memset(al_Pdu, 0xFF, sizeof al_Pdu);
  const u8 vl_Sca = r.a_BCDScad[0] <= SMS_PACKET_SCA - 1 ? static_cast<u8>(r.a_BCDScad[0] + 1) : u8{1};
  if (vl_Sca == 1) al_Pdu[0] = 0;
  else std::memcpy(al_Pdu, r.a_BCDScad, vl_Sca);
  u16 vl_Tpdu;
  if (vl_Status == SPM_SR_READ || vl_Status == SPM_SR_TO_BE_READ) {
    vl_Tpdu = ReportTpdu(r, al_Pdu + vl_Sca);
  } else {
    SMS_PACKET sl_Packet;
    if (!sms_ReadMeRecordPacket(vp_Slot, &sl_Packet)) return false;
    vl_Tpdu = std::min<u16>(SMS_PACKET_TPDU, static_cast<u16>(sizeof al_Pdu - vl_Sca));
    std::memcpy(al_Pdu + vl_Sca, sl_Packet.a_Tpdu, vl_Tpdu);
  }
  if (vl_Tpdu == 0) return false;
  spm2_5DecodeSms(al_Pdu, sizeof al_Pdu, pp_Sms, vl_Status, SPM_UD_RAW);
  if (pp_Sms->v_Status == SPM_FREE) return false;
  pp_Sms->v_Status = static_cast<u8>(r.v_Status & 0xFF);
  return true;
}

}  // namespace

void AppiSmsReadCMGRReq() {
  const auto q = Request<t_Short>();
  t_Short c{};
  c.a_Body[0] = q.a_Body[0];
  c.a_Body[1] = q.a_Body[1];
  if (q.a_Body[1] == MASK_PLACES) c.a_Body[2] = SMS_ME_PLACES;
  else if (q.a_Body[1] == MASK_USED) c.a_Body[2] = sms2_20GetTotalNumOfMeUsedRecord();
  Reply(APPI_SMS_MESTATUS_MSG_LIST_CNF, c);
}

void AppiSmsExecCMGRReq() {
  const auto q = Request<t_spm_AppiReadMsgReq>();
  t_spm_AppiReadMsgCnf c{};
  c.v_MsgId = q.v_MsgId;
  c.v_ListId = q.v_ListId;
  c.v_PosInSim = q.v_MsgId;
  // Places 1 to 200; any other answers empty.
  const u16 vl_Slot = q.v_MsgId >= 1 && q.v_MsgId <= SMS_ME_PLACES ? static_cast<u16>(q.v_MsgId - 1) : SMS_NO_POS;
  t_spm_Sms s;
  if (vl_Slot != SMS_NO_POS && ReadPlace(vl_Slot, &s)) {
    c.v_MessageStatus = s.v_Status;
    c.s_ServCentAdd = s.s_ServCentAdd;
    c.u_MsgTPDU = s.u_SmsTPDU;
    // An unread message is read now: the index and the icon follow.
    if ((s.v_Status & 0x7F) == SPM_TO_BE_READ) {
      const u8 vl_Entry = sms3_66GetMenuIndexByAbsPosLocationListType(static_cast<u8>(vl_Slot), SMS_LOC_ME, false);
      if (vl_Entry != 255) sms3_32ChangeStatusMe(vl_Entry, SMS_LIST_INBOX, SPM_TO_BE_READ);
      sms2_57CtrlMsgIcon();
    }
  }
  Reply(APPI_SMS_MEREAD_MSG_CNF, c);
}

void AppiSmsExecCMGWReq() {
  const auto q = Request<t_spm_AppiSaveMsgReq>();
  const u8 s = q.v_MessageStatus;
  u16 vl_Slot = SMS_NO_POS;
  u8 vl_Cause = CAUSE_REFUSED;
  if (s == SPM_READ || s == SPM_TO_BE_READ || s == SPM_SENT || s == SPM_TO_BE_SENT) {
    t_spm_Sms sl_Sms{};
    sl_Sms.v_Status = s;
    sl_Sms.s_ServCentAdd = q.s_ServCentAdd;
    sl_Sms.u_SmsTPDU = q.u_MsgTPDU;
    u8 al_Pdu[SPM_PDU_MAX];
    if (sms2_6GetNumOfMeFreeSlot() == 0) vl_Cause = CAUSE_FULL;
    else if (spm2_35EncodeSms(&sl_Sms, al_Pdu) != 0) vl_Slot = sms3_SaveMePdu(al_Pdu, s);
  }
  sms2_57CtrlMsgIcon();
  if (sms2_5IsMeMemoryFull() && sms2_45GetNumOfSimFreeSlot() == 0) sms2_UpdateLookFlag_4smsFull();
  if (vl_Slot == SMS_NO_POS) {
    // Nothing was written: said so rather than a place.
    t_Short e{};
    e.a_Body[0] = CAUSE_SELECT;
    e.a_Body[1] = vl_Cause;
    Reply(APPI_SMS_MESAVE_MSG_ERR, e);
    return;
  }
  t_Short c{};
  c.a_Body[0] = static_cast<u8>(vl_Slot + 1);
  Reply(APPI_SMS_MESAVE_MSG_CNF, c);
}

void AppiSmsExecCMGDReq() {
  const auto q = Request<t_Short>();
  const u8 n = q.a_Body[0];
  // Only the place named goes: other parts of a chained message stay.
  if (n >= 1 && n <= SMS_ME_PLACES && ga_sms_PhoneRecordImage[n - 1].v_Status != 0) {
    t_sms_IndexLock sl_Lock;
    const u16 vl_Slot = static_cast<u16>(n - 1);
    const u8 vl_Status = ga_sms_PhoneRecordImage[vl_Slot].v_Status & 0x7F;
    const bool vl_Outbox = vl_Status == SPM_SENT || vl_Status == SPM_TO_BE_SENT;
    const u8 vl_Entry = sms3_66GetMenuIndexByAbsPosLocationListType(static_cast<u8>(vl_Slot), SMS_LOC_ME, vl_Outbox);
    if (vl_Entry != 255) {
      sms3_73DeleteIndexListbyAbsPos(vl_Entry, vl_Outbox, static_cast<u8>(vl_Slot), SMS_LOC_ME);
      if (sms3_69CheckAllConcMsgDeleted(vl_Entry, vl_Outbox)) sms3_02SmsDeleteMsgFromMenuTable(vl_Entry, vl_Outbox);
    }
    ga_sms_PhoneRecordImage[vl_Slot].v_Status = 0;
    const u16 al_Slots[2] = {vl_Slot, SMS_NO_POS};
    sms2_38DeleteMeFlashNew(al_Slots);
    sms2_57CtrlMsgIcon();
  }
  t_Short c{};
  c.a_Body[0] = n;
  Reply(APPI_SMS_MEDELETE_MSG_CNF, c);
}
