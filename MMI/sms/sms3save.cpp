// Message index: received reports, saving and transferring into phone
// memory, status changes; the TPDU walker these share.
#include <algorithm>
#include <cstring>

#include "rtkpool.h"
#include "smsint.h"

// The status sms3_52TransferMsgToMe gives copies made while a list other than the inbox is
// selected; inbox copies become SPM_READ instead.
u8 gv_SmsTransferSaveStatus = SPM_TO_BE_SENT;
// While TotalNumber is below SMS_MULTI_DEST, User[TotalNumber] is the number sms3_32ChangeStatusMe
// writes into a record that turns from to-be-sent to sent.
t_SmsMultiDest gs_MultiDest;

// Tells whether a data coding byte makes the user data length count 7-bit characters or octets.
// 0x00 and 0xF0 give true; 0x04, 0x08, 0xF4 and 0xE0 give false. sms_ParseTpdu relies on this to
// size the text, so a wrong answer would misplace its end.
bool sms_IsGsm7(u8 d) {
  if ((d & 0xC0) == 0) return (d & 0x0C) == 0;      // general coding
  if ((d & 0xF0) == 0xF0) return (d & 0x04) == 0;   // data coding / message class
  if ((d & 0xF0) == 0xE0) return false;             // waiting group, UCS2
  // Bytes from 0x40 to 0xBF also arrive here and give false, so their length counts as octets;
  // 0xC0 to 0xDF give true.
  return (d & 0xC0) == 0xC0;                        // waiting groups, 7-bit
}

// Walks a deliver or submit TPDU with the cursor i, testing the remaining length before each field
// is read. p_Addr and p_Ud point into t, so the caller's bytes must outlive f. Bytes after the
// user data are ignored, which lets callers pass a whole packet array as the length. After a false
// return f may be partly filled and must not be used.
bool sms_ParseTpdu(const u8* t, u16 vp_Length, t_sms_Tpdu* f) {
  std::memset(f, 0, sizeof *f);
  u16 i = 0;
  // The sum is computed as int, so it cannot wrap at 65535 as a u16 would.
  auto Need = [&](u16 n) { return i + n <= vp_Length; };
  if (!Need(1)) return false;
  f->v_Mti = t[i++];
  // The two low bits give the type: 0 is a deliver, 1 a submit. Status reports carry 2 and are
  // refused here.
  const u8 vl_Type = f->v_Mti & 0x03;
  if (vl_Type != 0 && vl_Type != 1) return false;
  f->v_Submit = vl_Type == 1;
  if (f->v_Submit) {
    if (!Need(1)) return false;
    f->v_Mr = t[i++];
  }
  if (!Need(2)) return false;
  // The first address byte counts digits, not bytes. Two digits share a byte, and the length and
  // type bytes are added: 11 digits give 2 + 6 = 8. The limit of 20 digits keeps the result at 12
  // or less.
  const u8 vl_AddrLen = static_cast<u8>(2 + (t[i] + 1) / 2);
  if (t[i] > 20 || !Need(vl_AddrLen)) return false;
  f->p_Addr = t + i;
  f->v_AddrLen = vl_AddrLen;
  i = static_cast<u16>(i + vl_AddrLen);
  if (!Need(2)) return false;
  f->v_Pid = t[i++];
  f->v_Dcs = t[i++];
  u8 vl_TimeLen = 7;
  if (f->v_Submit) {
    // A deliver has a 7-byte time stamp, but a submit's validity period varies with bits 3 and 4:
    // format 0 has none, 2 has one byte, 1 and 3 have seven. A first byte of 0x11 gives format 2.
    const u8 vl_Vpf = (f->v_Mti >> 3) & 3;
    vl_TimeLen = vl_Vpf == 0 ? 0 : vl_Vpf == 2 ? 1 : 7;
  }
  if (!Need(vl_TimeLen)) return false;
  std::memcpy(f->a_Time, t + i, vl_TimeLen);
  f->v_TimeLen = vl_TimeLen;
  i = static_cast<u16>(i + vl_TimeLen);
  if (!Need(1)) return false;
  f->v_Udl = t[i++];
  const bool vl_Gsm = sms_IsGsm7(f->v_Dcs);
  if (vl_Gsm ? f->v_Udl > 160 : f->v_Udl > 140) return false;
  // Packed 7-bit text is rounded up to whole octets: 10 characters take (70 + 7) / 8 = 9, and the
  // limit of 160 takes 140, the same ceiling as for octet data.
  f->v_UdOctets = vl_Gsm ? static_cast<u8>((f->v_Udl * 7 + 7) / 8) : f->v_Udl;
  if (!Need(f->v_UdOctets)) return false;
  f->p_Ud = t + i;
  // Bit 0x40 announces a header at the start of the user data. Its first octet is the header
  // length without itself, hence the + 1; a header reaching past the user data fails the whole
  // TPDU.
  if ((f->v_Mti & 0x40) && f->v_UdOctets > 0) {
    if (f->p_Ud[0] + 1u > f->v_UdOctets) return false;
    f->v_HasUdh = true;
  }
  return true;
}

namespace {
// The header of a parsed TPDU: total (0 when none), reference, sequence.
void Concat(const t_sms_Tpdu& f, u8* pp_Total, u16* pp_Ref, u8* pp_Seq) {
  *pp_Total = 0;
  *pp_Ref = 0;
  *pp_Seq = 0;
  t_SmsUdhDecode h{};
  // v_HasUdh is tested first because it guarantees that the header lies within the user data
  // before the decoder is handed the pointer.
  if (f.v_HasUdh && sms2_34DecodeSmsUdh(&h, f.p_Ud) && h.v_ConcatPresent) {
    *pp_Total = h.v_ConcatTotal;
    *pp_Ref = h.v_ConcatRef;
    *pp_Seq = h.v_ConcatSeq;
  }
}

// Builds a store record from a parsed TPDU, whose pointers must still be valid. The service centre
// is set to an empty address (no digits, type 0x81), which sms3_SaveMePdu later replaces with the
// real one.
void RecordFromTpdu(const t_sms_Tpdu& f, u8 vp_Status, t_sms_Decode* r) {
  // Bytes that no later line sets, such as the unused tail of the address, stay 0xFF.
  std::memset(r, 0xFF, sizeof *r);
  r->v_Status = vp_Status;
  r->a_BCDScad[0] = 0;
  r->a_BCDScad[1] = 0x81;
  r->v_Mti = f.v_Mti;
  r->v_Mr = f.v_Mr;
  std::memcpy(r->a_BCDOaDa, f.p_Addr, std::min<u8>(f.v_AddrLen, sizeof r->a_BCDOaDa));
  r->v_Pid = f.v_Pid;
  r->v_Dcs = f.v_Dcs;
  // The time copy may be 0, 1 or 7 bytes long, so the field is zeroed first: a one-byte validity
  // period is followed by six zeros.
  std::memset(r->a_VpScts, 0, 7);
  std::memcpy(r->a_VpScts, f.a_Time, f.v_TimeLen);
  r->v_Udl = f.v_Udl;
  std::memset(r->v_Ud, 0, sizeof r->v_Ud);
  std::memcpy(r->v_Ud, f.p_Ud, f.v_UdOctets);
  std::memset(r->a_TpDt, 0, 7);
  r->v_TpSt = 0;
  r->v_TpPi = 0;
  sms2_SetMarker(r);
}

// Writes the records in one operation, then indexes and images them.
bool StoreRecords(const u16* pp_Slots, const t_sms_Decode* pp_Records, u8 n) {
  u8 al_Bytes[SMS_PARTS_BYTES] = {};
  // One element more than the largest message, for the SMS_NO_POS that ends the list.
  u16 al_Slots[SMS_MAX_PART + 1];
  for (u8 k = 0; k < n; ++k) {
    sms2_ToBytes(&pp_Records[k], al_Bytes + k * SMS_RECORD_SIZE);
    al_Slots[k] = pp_Slots[k];
  }
  al_Slots[n] = SMS_NO_POS;
  // Flash comes first: if the write fails, neither the record image nor the index has changed, and
  // the chosen slots still count as free.
  if (!sms2_52WriteMeFlash(al_Slots, al_Bytes)) return false;
  for (u8 k = 0; k < n; ++k) {
    sms3_29ConvDecodeDataToPhoneRecordImage(&pp_Records[k], &ga_sms_PhoneRecordImage[pp_Slots[k]]);
    sms3_24InsertMeMsg(&pp_Records[k], pp_Slots[k]);
  }
  sms2_PublishUsed();
  return true;
}

// Gives the capacity of the packet array, the same for every packet, not the message's own length;
// sms_ParseTpdu finds the real end from the fields.
u16 PacketTpduLength(const SMS_PACKET& p) { return sizeof p.a_Tpdu; }
}  // namespace

// A zero status in the record image marks a free place. Nothing is reserved by the search, so a
// caller needing several places must continue from the last result plus one.
u16 sms3_41SearchMeEmptyEntry(u16 vp_From) {
  for (u16 n = vp_From; n < SMS_ME_RECORDS; ++n)
    if (ga_sms_PhoneRecordImage[n].v_Status == 0) return n;
  return SMS_NO_POS;
}

// Saves one PDU and returns its slot, or SMS_NO_POS for bad lengths, an unparsable TPDU, a full
// store or a failed write. Byte 0 counts the bytes that follow and byte 1 is the service centre
// length. With 20 and 7 there, vl_Sca is 8 and the TPDU is the 12 bytes from pp_Pdu + 9.
u16 sms3_SaveMePdu(const u8* pp_Pdu, u8 vp_Status) {
  // The lock object lives until the return, so the search for a slot and its filling share one
  // hold.
  t_sms_IndexLock sl_Lock;
  const u8 vl_Sca = static_cast<u8>(pp_Pdu[1] + 1);
  if (vl_Sca > SMS_PACKET_SCA || pp_Pdu[0] < vl_Sca) return SMS_NO_POS;
  t_sms_Tpdu f;
  if (!sms_ParseTpdu(pp_Pdu + 1 + vl_Sca, static_cast<u16>(pp_Pdu[0] - vl_Sca), &f)) return SMS_NO_POS;
  const u16 vl_Slot = sms3_41SearchMeEmptyEntry(0);
  if (vl_Slot == SMS_NO_POS) return SMS_NO_POS;
  t_sms_Decode r;
  RecordFromTpdu(f, vp_Status, &r);
  // Must follow RecordFromTpdu, which fills the whole record and would overwrite the address.
  std::memcpy(r.a_BCDScad, pp_Pdu + 1, vl_Sca);
  return StoreRecords(&vl_Slot, &r, 1) ? vl_Slot : SMS_NO_POS;
}

// Saves the message lying in ga_SmsWriteBuf, taking the number of parts from the first packet.
// Each part is parsed and given a slot before anything is written, so a bad part or a lack of room
// leaves the store as it was.
bool sms3_40SaveMeMsg(u8 vp_Status) {
  t_sms_IndexLock sl_Lock;
  u8 n = 1;
  t_sms_Tpdu f0;
  if (sms_ParseTpdu(ga_SmsWriteBuf[0].a_Tpdu, PacketTpduLength(ga_SmsWriteBuf[0]), &f0) && (f0.v_Mti & 0x40)) {
    u8 vl_Total, vl_Seq;
    u16 vl_Ref;
    Concat(f0, &vl_Total, &vl_Ref, &vl_Seq);
    // A header without concatenation gives a total of 0, which becomes one part; a total above
    // SMS_MAX_PART is cut to what the arrays hold.
    n = std::clamp<u8>(vl_Total, 1, SMS_MAX_PART);
  }
  u16 al_Slots[SMS_MAX_PART];
  t_sms_Decode al_Rec[SMS_MAX_PART];
  u16 vl_From = 0;
  for (u8 k = 0; k < n; ++k) {
    t_sms_Tpdu f;
    if (!sms_ParseTpdu(ga_SmsWriteBuf[k].a_Tpdu, PacketTpduLength(ga_SmsWriteBuf[k]), &f)) return false;
    al_Slots[k] = sms3_41SearchMeEmptyEntry(vl_From);
    if (al_Slots[k] == SMS_NO_POS) return false;
    // The image still shows the slot just found as free, so the next search has to start after it;
    // otherwise two parts would share one slot.
    vl_From = static_cast<u16>(al_Slots[k] + 1);
    RecordFromTpdu(f, vp_Status, &al_Rec[k]);
  }
  return StoreRecords(al_Slots, al_Rec, n);
}

// Loads the parts of a list entry into ga_SmsWriteBuf. vp_From limits the copy to one memory, and
// SMS_LOC_NONE takes both. With a bad list or index the buffer is left zeroed.
void sms3_51CopyMsgToSaveBuffer(u8 vp_List, u16 vp_Index, u8 vp_From) {
  t_sms_IndexLock sl_Lock;
  std::memset(ga_SmsWriteBuf, 0, sizeof ga_SmsWriteBuf);
  if (vp_List > SMS_LIST_OUTBOX || vp_Index >= *sms_Count(vp_List)) {
    SMS_DEVFAIL(vp_Index);
    return;
  }
  const t_sms_MenuTable& e = sms_Table(vp_List)[vp_Index];
  t_sms_ConcIndexTable al_Parts[SMS_MAX_PART];
  u8 n = 0;
  if (const T_sms_ConcMsgInfo* c = e.p_ConcMsgInfo) {
    // Absent parts are dropped here, so the packet number is the part's place among those present,
    // not its sequence number.
    for (u8 k = 0; k < c->v_ConcMsgMax && k < SMS_MAX_PART; ++k)
      if (c->p_SmsIndexList[k].v_Location != SMS_LOC_NONE) al_Parts[n++] = c->p_SmsIndexList[k];
  } else if (e.v_AbsPos != SMS_NO_POS) {
    al_Parts[n++] = {e.v_AbsPos, e.v_Location};
  }
  for (u8 k = 0; k < n; ++k) {
    // A part passed over leaves its packet zeroed; sms3_52TransferMsgToMe recognises and skips
    // such gaps.
    if (vp_From != SMS_LOC_NONE && al_Parts[k].v_Location != vp_From) continue;
    if (!sms3_13IsValidRecord(al_Parts[k].v_AbsPos, al_Parts[k].v_Location)) continue;
    if (al_Parts[k].v_Location == SMS_LOC_ME) {
      sms_ReadMeRecordPacket(al_Parts[k].v_AbsPos, &ga_SmsWriteBuf[k]);
    } else {
      // Card positions count from 1 and phone records from 0, hence the - 1 here and none in the
      // phone branch.
      sms03_17SpmMsgToSmsPacket(&a_spm_RecordImage[al_Parts[k].v_AbsPos - 1], &ga_SmsWriteBuf[k]);
      std::memset(ga_SmsWriteBuf[k].a_Sca, 0, sizeof ga_SmsWriteBuf[k].a_Sca);
    }
  }
}

// Stores the packets of ga_SmsWriteBuf as new phone records. Gaps are allowed, but a packet
// without a free slot stops the transfer before anything is written. Finding nothing to store is
// also a failure.
bool sms3_52TransferMsgToMe() {
  t_sms_IndexLock sl_Lock;
  u16 al_Slots[SMS_MAX_PART];
  t_sms_Decode al_Rec[SMS_MAX_PART];
  u8 n = 0;
  u16 vl_From = 0;
  const u8 vl_Status = gv_SmsListType == SMS_LIST_INBOX ? u8{SPM_READ} : gv_SmsTransferSaveStatus;
  for (u8 k = 0; k < SMS_MAX_PACKETS; ++k) {
    t_sms_Tpdu f;
    // An all-zero packet would otherwise parse as a deliver with an empty address and no text, and
    // be saved as an empty message.
    const bool vl_Cleared = ga_SmsWriteBuf[k].a_Tpdu[0] == 0 && ga_SmsWriteBuf[k].a_Tpdu[1] == 0;
    if (vl_Cleared || !sms_ParseTpdu(ga_SmsWriteBuf[k].a_Tpdu, PacketTpduLength(ga_SmsWriteBuf[k]), &f)) continue;
    const u16 s = sms3_41SearchMeEmptyEntry(vl_From);
    if (s == SMS_NO_POS) return false;
    al_Slots[n] = s;
    vl_From = static_cast<u16>(s + 1);
    RecordFromTpdu(f, vl_Status, &al_Rec[n]);
    ++n;
  }
  return n > 0 && StoreRecords(al_Slots, al_Rec, n);
}

// Takes a new-message indication two ways: one with a card position is indexed from the card's
// record image, while a status report without a position is built into a record and saved in phone
// memory. Other combinations are traced and return false.
bool sms3_50ReceiveNewMsg(const void* pp_Ind) {
  t_sms_IndexLock sl_Lock;
  const auto* m = static_cast<const t_spm_AppiReceiveMsgInd*>(pp_Ind);
  const u8 s = m->v_MessageStatus;
  const u8 p = m->v_PosInSim;
  if ((s == SPM_TO_BE_READ && p != 0 && !m->v_ReplacedATypeReplace) || (s == SPM_SR_TO_BE_READ && p != 0)) {
    // The position counts from 1, and the card image must already hold the record, since the index
    // entry is made from it.
    if (p > SPM_NB_SMS || a_spm_RecordImage[p - 1].v_Status == SPM_FREE) {
      SMS_DEVFAIL(p);
      return false;
    }
    return sms3_23InsertSimMsg(&a_spm_RecordImage[p - 1], p) == 1;
  }
  if (s != SPM_SR_TO_BE_READ) {
    sms_Trace("sms3_50ReceiveNewMsg status %d pos %d", s, p);
    return false;
  }
  const u16 vl_Slot = sms3_41SearchMeEmptyEntry(0);
  if (vl_Slot == SMS_NO_POS) return false;
  const t_spm_StatusReportTPDU& r = m->u_MsgTPDU.s_StatusReport;
  t_sms_Decode d;
  std::memset(&d, 0xFF, sizeof d);
  d.v_Status = SPM_SR_TO_BE_READ;
  std::memset(d.a_BCDScad, 0xFF, sizeof d.a_BCDScad);
  spm2_44EncodeScAddress(&m->s_ServCentAdd, d.a_BCDScad);
  // Bits 2 and 5 alone are kept, so the type bits are stored as 0; the record is known as a report
  // by its status.
  d.v_Mti = r.v_BitFieldByte1 & (0x04 | 0x20);
  d.v_Mr = r.v_MsgRef;
  u8 al_Addr[SPM_ADDRESS_MAX];
  std::memset(al_Addr, 0xFF, sizeof al_Addr);
  const u8 vl_Used = spm2_38EncodeTPDUAddress(&r.s_RecipAdd, al_Addr);
  // An address that encodes to nothing is stored as zero digits with type 0x81, the same empty
  // form RecordFromTpdu uses.
  if (vl_Used == 0) {
    al_Addr[0] = 0;
    al_Addr[1] = 0x81;
  }
  std::memcpy(d.a_BCDOaDa, al_Addr, sizeof d.a_BCDOaDa);
  d.v_Pid = 0;
  d.v_Dcs = 0;
  spm2_41EncodeTimeInfo(&r.u_SCTS, SPM_TIME_ABSOLUTE, d.a_VpScts);
  d.v_Udl = 0;
  std::memset(d.v_Ud, 0, sizeof d.v_Ud);
  spm2_41EncodeTimeInfo(&r.u_DT, SPM_TIME_ABSOLUTE, d.a_TpDt);
  d.v_TpSt = r.v_PreviousMsgStatus;
  d.v_TpPi = 0;
  sms2_SetMarker(&d);
  return StoreRecords(&vl_Slot, &d, 1);
}

// ---------------------------------------------------------------- status changes

bool sms3_32ChangeStatusMe(u16 vp_Index, u8 vp_List, u8 p_Status) {
  // p_Status names the status to change from, not the new one. SPM_TO_BE_READ also matches unread
  // reports. Parts outside phone memory or with another status are left alone.
  t_sms_IndexLock sl_Lock;
  if (vp_List > SMS_LIST_OUTBOX || vp_Index >= *sms_Count(vp_List)) {
    SMS_DEVFAIL(vp_Index);
    return false;
  }
  t_sms_MenuTable& e = sms_Table(vp_List)[vp_Index];
  t_sms_ConcIndexTable al_Parts[SMS_MAX_PART];
  u8 n = 0;
  if (T_sms_ConcMsgInfo* c = e.p_ConcMsgInfo) {
    for (u8 k = 0; k < c->v_ConcMsgMax && k < SMS_MAX_PART; ++k)
      if (c->p_SmsIndexList[k].v_Location == SMS_LOC_ME) al_Parts[n++] = c->p_SmsIndexList[k];
  } else if (e.v_Location == SMS_LOC_ME) {
    al_Parts[n++] = {e.v_AbsPos, e.v_Location};
  }
  const char* pl_Dest = nullptr;
  if (p_Status == SPM_TO_BE_SENT && gs_MultiDest.TotalNumber < SMS_MULTI_DEST)
    pl_Dest = gs_MultiDest.User[gs_MultiDest.TotalNumber];
  u16 al_Slots[SMS_MAX_PART];
  t_sms_Decode al_Rec[SMS_MAX_PART];
  u8 m = 0;
  for (u8 k = 0; k < n; ++k) {
    const u16 s = al_Parts[k].v_AbsPos;
    if (s >= SMS_ME_RECORDS) continue;
    const u8 vl_Full = ga_sms_PhoneRecordImage[s].v_Status;
    // The low seven bits are the status proper; the lock flag is masked off for the comparison and
    // put back when the new status is built.
    const u8 vl_Value = vl_Full & 0x7F;
    const bool vl_Match = vl_Value == p_Status || (p_Status == SPM_TO_BE_READ && vl_Value == SPM_SR_TO_BE_READ);
    if (!vl_Match) continue;
    u8 al_Bytes[SMS_RECORD_SIZE];
    // The stored record is read back and altered, so that fields not touched here are written
    // again unchanged.
    if (!sms_ReadMeRecord(s, al_Bytes)) return false;
    t_sms_Decode& r = al_Rec[m];
    sms2_FromBytes(al_Bytes, &r);
    const u8 vl_New = vl_Value == SPM_SR_TO_BE_READ ? u8{SPM_SR_READ} : vl_Value == SPM_TO_BE_READ ? u8{SPM_READ} : u8{SPM_SENT};
    r.v_Status = static_cast<u16>((r.v_Status & 0xFF00) | (vl_Full & SMS_STATUS_LOCK) | vl_New);
    if (vl_New == SPM_SENT && pl_Dest != nullptr) {
      t_upv_ShortPhoneNumber sl_Num{};
      // A leading + marks an international number, type 0x91; others get 0x81. The copy stops one
      // byte short of the zeroed field, which keeps the number terminated.
      sl_Num.v_TonNpi = pl_Dest[0] == '+' ? 0x91 : 0x81;
      std::memcpy(sl_Num.a_PhoneNumber, pl_Dest, strnlen(pl_Dest, sizeof sl_Num.a_PhoneNumber - 1));
      std::memset(r.a_BCDOaDa, 0xFF, sizeof r.a_BCDOaDa);
      spm2_38EncodeTPDUAddress(&sl_Num, r.a_BCDOaDa);
    }
    al_Slots[m++] = s;
  }
  // No part needing a change counts as success, so repeating the call does no harm.
  if (m == 0) return true;
  u8 al_Bytes[SMS_PARTS_BYTES] = {};
  u16 al_List[SMS_MAX_PART + 1];
  for (u8 k = 0; k < m; ++k) {
    sms2_ToBytes(&al_Rec[k], al_Bytes + k * SMS_RECORD_SIZE);
    al_List[k] = al_Slots[k];
  }
  al_List[m] = SMS_NO_POS;
  // All changed parts go in one write. The images and the list entry follow only when it succeeds.
  if (!sms2_52WriteMeFlash(al_List, al_Bytes)) return false;
  for (u8 k = 0; k < m; ++k) sms3_29ConvDecodeDataToPhoneRecordImage(&al_Rec[k], &ga_sms_PhoneRecordImage[al_Slots[k]]);
  if (pl_Dest != nullptr) {
    std::memset(e.a_OaDa, 0, sizeof e.a_OaDa);
    std::strncpy(e.a_OaDa, pl_Dest, SMS_NUMBER_MAX);
    // A chained message keeps its own copy of the number beside the list entry's, so both are
    // updated.
    if (e.p_ConcMsgInfo) std::memcpy(e.p_ConcMsgInfo->a_Oada, e.a_OaDa, sizeof e.a_OaDa);
  }
  return true;
}

// Sets or clears the lock flag on all phone-memory parts of an entry, leaving the other status
// bits. Unlike the status change, an entry with no part in phone memory returns false.
bool sms3_SetLockMe(u16 vp_Index, u8 vp_List, bool vp_Lock) {
  t_sms_IndexLock sl_Lock;
  if (vp_List > SMS_LIST_OUTBOX || vp_Index >= *sms_Count(vp_List)) {
    SMS_DEVFAIL(vp_Index);
    return false;
  }
  const t_sms_MenuTable& e = sms_Table(vp_List)[vp_Index];
  u16 al_Slots[SMS_MAX_PART + 1];
  u8 n = 0;
  if (const T_sms_ConcMsgInfo* c = e.p_ConcMsgInfo) {
    for (u8 k = 0; k < c->v_ConcMsgMax && k < SMS_MAX_PART; ++k)
      if (c->p_SmsIndexList[k].v_Location == SMS_LOC_ME && c->p_SmsIndexList[k].v_AbsPos < SMS_ME_RECORDS)
        al_Slots[n++] = c->p_SmsIndexList[k].v_AbsPos;
  } else if (e.v_Location == SMS_LOC_ME && e.v_AbsPos < SMS_ME_RECORDS) {
    al_Slots[n++] = e.v_AbsPos;
  }
  if (n == 0) return false;
  u8 al_Bytes[SMS_PARTS_BYTES] = {};
  t_sms_Decode al_Rec[SMS_MAX_PART];
  for (u8 k = 0; k < n; ++k) {
    // Each part is read into its place in the batch buffer, changed and packed back there, so a
    // failed read returns before flash is touched.
    u8* b = al_Bytes + k * SMS_RECORD_SIZE;
    if (!sms_ReadMeRecord(al_Slots[k], b)) return false;
    sms2_FromBytes(b, &al_Rec[k]);
    const u16 st = al_Rec[k].v_Status;
    al_Rec[k].v_Status = static_cast<u16>(vp_Lock ? st | SMS_STATUS_LOCK : st & ~u16{SMS_STATUS_LOCK});
    sms2_ToBytes(&al_Rec[k], b);
  }
  al_Slots[n] = SMS_NO_POS;
  if (!sms2_52WriteMeFlash(al_Slots, al_Bytes)) return false;
  for (u8 k = 0; k < n; ++k) sms3_29ConvDecodeDataToPhoneRecordImage(&al_Rec[k], &ga_sms_PhoneRecordImage[al_Slots[k]]);
  return true;
}

// Updates the card's record image in RAM and the list entry; nothing is written to the card here.
// It returns true even for a bad index, so the result does not tell whether anything changed.
bool sms3_55ChangeStatusSimRecordImage(u8 vp_List, u16 vp_Index, const char* pp_Number) {
  t_sms_IndexLock sl_Lock;
  if (vp_List > SMS_LIST_OUTBOX || vp_Index >= *sms_Count(vp_List)) {
    SMS_DEVFAIL(vp_Index);
    return true;
  }
  t_sms_MenuTable& e = sms_Table(vp_List)[vp_Index];
  t_sms_ConcIndexTable al_Parts[SMS_MAX_PART];
  u8 n = 0;
  if (T_sms_ConcMsgInfo* c = e.p_ConcMsgInfo) {
    for (u8 k = 0; k < c->v_ConcMsgMax && k < SMS_MAX_PART; ++k)
      if (c->p_SmsIndexList[k].v_Location == SMS_LOC_SIM) al_Parts[n++] = c->p_SmsIndexList[k];
  } else if (e.v_Location == SMS_LOC_SIM) {
    al_Parts[n++] = {e.v_AbsPos, e.v_Location};
  }
  for (u8 k = 0; k < n; ++k) {
    if (!sms3_13IsValidRecord(al_Parts[k].v_AbsPos, SMS_LOC_SIM)) continue;
    u8& s = a_spm_RecordImage[al_Parts[k].v_AbsPos - 1].v_Status;
    if (vp_List == SMS_LIST_INBOX) {
      if (s == SPM_TO_BE_READ) s = SPM_READ;
      if (s == SPM_SR_TO_BE_READ) s = SPM_SR_READ;
    } else if (s == SPM_TO_BE_SENT) {
      s = SPM_SENT;
    }
  }
  if (vp_List == SMS_LIST_OUTBOX && pp_Number != nullptr) {
    std::memset(e.a_OaDa, 0, sizeof e.a_OaDa);
    std::strncpy(e.a_OaDa, pp_Number, SMS_NUMBER_MAX);
    if (e.p_ConcMsgInfo) std::memcpy(e.p_ConcMsgInfo->a_Oada, e.a_OaDa, sizeof e.a_OaDa);
  }
  return true;
}

// Replaces the number in an outbox entry's chain information. An unchained entry or an index past
// the list is ignored. pp_Address must point to a t_upv_ShortPhoneNumber; its type byte is not
// consulted, so no + is added.
void sms3_65UpdateOutboxOaDa(u16 vp_MenuIndex, const void* pp_Address) {
  t_sms_IndexLock sl_Lock;
  if (vp_MenuIndex >= gv_NbOutboxList) return;
  T_sms_ConcMsgInfo* c = ga_sms_OutboxMenuTable[vp_MenuIndex].p_ConcMsgInfo;
  if (c == nullptr) return;
  const auto* n = static_cast<const t_upv_ShortPhoneNumber*>(pp_Address);
  std::memset(c->a_Oada, 0, sizeof c->a_Oada);
  std::memcpy(c->a_Oada, n->a_PhoneNumber, std::min<size_t>(sizeof n->a_PhoneNumber, SMS_NUMBER_MAX));
}
