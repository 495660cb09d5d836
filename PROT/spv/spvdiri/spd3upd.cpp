// Phonebook supervisor: saves and deletes of SIM records with their
// extension and capability records. Satellite records are written first;
// the main record goes out only once every satellite write is confirmed,
// so that a failed satellite leaves the SIM's main record and the cache as
// they were.
#include <algorithm>

#include "din3gd.h"
#include "sapi.h"
#include "spd0int.h"

namespace {

// State of the one save or delete in progress. spd_SaveMain and spd_DeleteMain reset and fill it,
// and the SIM confirmation and error handlers carry it on from there. Record numbers and satellite
// ids in it count from 1, which leaves 0 free for none.
struct t_Pending {
  u8 v_List, v_Record;  // the main record
  t_spd_AppiSaveReq s_Save;
  t_spd_RecordRAM s_Major;  // the new RAM record (save)
  t_spd_RecordExt s_Ext;
  t_spd_RecordCcp s_Ccp;
  u8 v_ExtId, v_CcpId;        // satellite records written (0 none)
  u8 v_ReleaseExt, v_ReleaseCcp;  // satellite records cleared (0 none)
  // Raised for each satellite request the SIM access layer accepts, lowered by each confirmation
  // or error.
  u8 v_Minor;                 // satellite writes not yet confirmed
  bool v_MainSent;
  u8 v_UpdErrCause;           // first satellite error (0 none)
  u8 a_Main[255];
  u8 v_MainLength;
};
t_Pending s_spd_Pending;

u8 IndexOf(u8 vp_List) { return ar_spd_ListTypeToIndexId[vp_List]; }

// Takes the addressee from s_spd_AppiRcvObject and the list and record from s_spd_Pending, so both
// must be set before a failure can be reported here.
void Answer(u8 vp_CauseSelect, u8 vp_Cause) {
  spd_RecordErr(s_spd_AppiRcvObject, s_spd_Pending.s_Save.v_ListTypeOnAppi, s_spd_Pending.v_Record, vp_CauseSelect,
                vp_Cause);
}

const t_OperationDescriptor* Done() {
  v_spd_AppiReq = SPD_REQ_NONE;
  return spd_ReturnState();
}

// Sends the main record once no satellite write is outstanding.
const t_OperationDescriptor* SendMainWhenReady() {
  t_Pending& p = s_spd_Pending;
  // nullptr means there is nothing to do yet: satellites are still outstanding, or the main record
  // is already on its way and must not be sent twice.
  if (p.v_Minor != 0 || p.v_MainSent) return nullptr;
  // A satellite failed, so the operation ends here. The cache needs no undoing, as it is changed
  // only after the main record is confirmed.
  if (p.v_UpdErrCause != 0) {
    Answer(SPD_CAUSE_SELECT_SIM, p.v_UpdErrCause);
    return Done();
  }
  if (!upv1_18SimAllowedRecordUpdReq(PROCESS_SPD, IndexOf(p.v_List), p.v_Record, p.v_MainLength, p.a_Main,
                                     p.v_MainLength)) {
    // A request that was not accepted brings no confirmation to wait for, so the client is
    // answered at once with the access status as cause.
    Answer(SPD_CAUSE_SELECT, upv1_13TestAllAccessFiles(UPV_ACCESS_WRITE | IndexOf(p.v_List)));
    return Done();
  }
  p.v_MainSent = true;
  return a_spd_Update;
}

}  // namespace

void spd_NameToSim(const t_spd_RecordAppi& rp_Record, u8* pp_Out, u8 vp_X) {
  // Unused name bytes stay FF, so the UCS2 branch can stop after its last character without
  // padding.
  std::memset(pp_Out, 0xFF, vp_X);
  if (vp_X == 0) return;
  // One zeroed byte more than the name keeps the text terminated even when a_Name is full; the GSM
  // conversion below is given no source length.
  u8 n[sizeof rp_Record.a_Name + 1] = {};
  std::memcpy(n, rp_Record.a_Name, sizeof rp_Record.a_Name);
  if (rp_Record.v_Alphabet == UPV_ALPHABET_UCS2 && n[0] >= 0x80 && n[0] <= 0x82) {
    u8 f[1 + 2 * 60];
    std::memset(f, 0xFF, sizeof f);
    upv5_6Ucs2AppiStrToUcs2RecStrType80WithLength(f, n, sizeof f, sizeof rp_Record.a_Name);
    // One byte goes to the 0x80 tag and two to each character. With vp_X = 10 at most (10 - 1) / 2
    // = 4 characters fit, filling 9 bytes and leaving the last one FF.
    const u8 vl_Chars = std::min<u8>(f[0], static_cast<u8>((vp_X - 1) / 2));
    pp_Out[0] = 0x80;
    std::memcpy(pp_Out + 1, f + 1, 2 * vl_Chars);
    return;
  }
  upv0_15AsciiToGsmFormat(n, pp_Out, vp_X);
}

// Pads the data with FF to the full record length and cuts what is longer. A vp_Length of 0 writes
// a record of FF only, which is how a satellite is released; pp_Data may then be null.
void spd5_32SendMsgMinorSimUpdReq(u8 vp_List, u8 vp_Record, u8 vp_Length, const u8* pp_Data) {
  u8 b[255];
  const u8 vl_RecordLength = spd_SimRecordLength(vp_List);
  std::memset(b, 0xFF, sizeof b);
  if (vp_Length != 0) std::memcpy(b, pp_Data, std::min(vp_Length, vl_RecordLength));
  if (upv1_18SimAllowedRecordUpdReq(PROCESS_SPD, IndexOf(vp_List), vp_Record, vl_RecordLength, b, vl_RecordLength))
    ++s_spd_Pending.v_Minor;
}

// Checks the request and reserves satellites first, then builds the main record and the future
// cache entry, and only then sends anything. A refusal on the way therefore leaves SIM and cache
// unchanged. rp_Req must not refer to s_spd_Pending.s_Save, which is cleared before the request is
// copied into it.
const t_OperationDescriptor* spd_SaveMain(const t_spd_AppiSaveReq& rp_Req, u8 vp_List, u8 vp_Record) {
  t_Pending& p = s_spd_Pending;
  const t_upv_RcvObject vl_Rcv = s_spd_AppiRcvObject;
  auto Refuse = [&](u8 vp_Select, u8 vp_Cause) {
    spd_RecordErr(vl_Rcv, rp_Req.v_ListTypeOnAppi, rp_Req.v_RecordIdPhysical, vp_Select, vp_Cause);
    return nullptr;
  };
  t_spd_Split s;
  // A bearer beyond what a CCP record keeps is refused.
  if (!spd4_74ExtractCCPAndExt(rp_Req.s_Record, &s)) return Refuse(SPD_CAUSE_SELECT, SPD_ERR_INCONSISTENT);
  // Record numbers start at 1, cache positions at 0.
  const u8 vl_Index = static_cast<u8>(vp_Record - 1);
  const t_spd_RecordRAM& old = *spd_Ram(vp_List, vl_Index);
  const bool vl_OldEmpty = spd4_35SimRecordEmpty(vp_List, vl_Index);
  p = {};
  p.v_List = vp_List;
  p.v_Record = vp_Record;
  p.s_Save = rp_Req;
  const u8 e = spd4_72ExtListAssociated(vp_List), c = spd4_75CcpListAssociated(vp_List);
  bool vl_Purged = false;
  if (s.v_NeedExt) {
    const u8 a = upv1_13TestAllAccessFiles(UPV_ACCESS_WRITE | IndexOf(e));
    // If access is granted but the extension list is not in state P, the cause is SPD_ERR_NO_EXT;
    // otherwise the access status itself is the cause.
    if (!upv_AccessGranted(a) || a_spd_ListConfig[e].v_InitFlag != SPD_STATE_P) 
      return Refuse(SPD_CAUSE_SELECT, upv_AccessGranted(a) ? u8{SPD_ERR_NO_EXT} : a);
    p.v_ExtId = spd4_82GetAvailRecord(e, vp_List, vl_Index, &vl_Purged);
    if (p.v_ExtId == 0) return Refuse(SPD_CAUSE_SELECT, SPD_ERR_NO_EXT);
    // The link must be set before the main record is built, since both the SIM bytes and the cache
    // entry take it from s_Ram.
    s.s_Ram.v_EXTId = p.v_ExtId;
    p.s_Ext = s.s_Ext;
  }
  if (s.v_NeedCcp) {
    const u8 a = upv1_13TestAllAccessFiles(UPV_ACCESS_WRITE | IndexOf(c));
    if (!upv_AccessGranted(a) || a_spd_ListConfig[c].v_InitFlag != SPD_STATE_P)
      return Refuse(SPD_CAUSE_SELECT, upv_AccessGranted(a) ? u8{SPD_ERR_NO_CCP} : a);
    p.v_CcpId = spd4_82GetAvailRecord(c, vp_List, vl_Index, &vl_Purged);
    if (p.v_CcpId == 0) return Refuse(SPD_CAUSE_SELECT, SPD_ERR_NO_CCP);
    s.s_Ram.v_CCPId = p.v_CcpId;
    p.s_Ccp = s.s_Ccp;
  }
  // Satellites the overwritten entry had and the new one does not use.
  if (!vl_OldEmpty) {
    // An old extension is released only if its link checks out, its type is 2 and the new entry
    // does not reuse it. With old id 3 and new id 5 or 0, record 3 is cleared; with new id 3 it is
    // simply overwritten.
    if (spd4_71TestRecExtCorrect(vp_List, old.v_EXTId) == 7 && old.v_EXTId != p.v_ExtId &&
        reinterpret_cast<const t_spd_RecordExt*>(spd_Record(e, static_cast<u8>(old.v_EXTId - 1)))->v_Type == 2)
      p.v_ReleaseExt = old.v_EXTId;
    if (spd4_70TestRecCcpCorrect(vp_List, old.v_CCPId) == 3 && old.v_CCPId != p.v_CcpId) p.v_ReleaseCcp = old.v_CCPId;
  }
  // The main record: name, number, links, for BDN the comparison method.
  const t_spd_ListConfig& cfg = a_spd_ListConfig[vp_List];
  const u8 X = cfg.v_SIMNameLength;
  p.v_MainLength = spd_SimRecordLength(vp_List);
  std::memset(p.a_Main, 0xFF, sizeof p.a_Main);
  spd_NameToSim(rp_Req.s_Record, p.a_Main, X);
  // The cache takes the name as coded for the SIM. This copy comes before the number is stored, so
  // that if v_NameLength exceeds X the surplus bytes are FF and not digits.
  std::memcpy(s.s_Ram.a_Name, p.a_Main, cfg.v_NameLength);
  std::memcpy(p.a_Main + X, s.s_Ram.a_PhoneNum, SPD_NUMBER_BYTES);
  // Offsets follow the name field. With X = 10 the number starts at byte 10, the CCP link is byte
  // 22, the extension link byte 23 and the BDN comparison method byte 24.
  p.a_Main[X + 12] = s.s_Ram.v_CCPId;
  p.a_Main[X + 13] = s.s_Ram.v_EXTId;
  if (vp_List == SPD_BDN) p.a_Main[X + 14] = a_spd_ArrayComparisonMethod[vl_Index];
  s.s_Ram.v_NameBits = spd4_61ComputeChecksum(s.s_Ram.a_Name, cfg.v_NameLength, s.s_Ram.a_Checksum);
  spd_ComputeAllKeys(&s.s_Ram, cfg.v_NameLength);
  p.s_Major = s.s_Ram;
  // Request type and addressee are set before sending, because SendMainWhenReady may already
  // answer an error and close the request.
  v_spd_AppiReq = SPD_REQ_SAVE;
  s_spd_AppiRcvObject = vl_Rcv;
  if (p.v_ExtId != 0) spd5_32SendMsgMinorSimUpdReq(e, p.v_ExtId, sizeof p.s_Ext, reinterpret_cast<const u8*>(&p.s_Ext));
  if (p.v_CcpId != 0) spd5_32SendMsgMinorSimUpdReq(c, p.v_CcpId, sizeof p.s_Ccp, p.s_Ccp.a_Bytes);
  if (p.v_ReleaseExt != 0) spd5_32SendMsgMinorSimUpdReq(e, p.v_ReleaseExt, 0, nullptr);
  if (p.v_ReleaseCcp != 0) spd5_32SendMsgMinorSimUpdReq(c, p.v_ReleaseCcp, 0, nullptr);
  // Without satellites the main record goes out right here. A nullptr means satellites are
  // outstanding, and the handlers continue from the update state.
  const t_OperationDescriptor* n = SendMainWhenReady();
  return n != nullptr ? n : a_spd_Update;
}

// Deleting writes FF over the main record and over the satellites it links to. An entry already
// empty in the cache has no links to follow, but its main record is still written and confirmed.
const t_OperationDescriptor* spd_DeleteMain(const t_spd_AppiDeleteReq& rp_Req, u8 vp_List, u8 vp_Record) {
  t_Pending& p = s_spd_Pending;
  const t_upv_RcvObject vl_Rcv = s_spd_AppiRcvObject;
  p = {};
  p.v_List = vp_List;
  p.v_Record = vp_Record;
  p.s_Save.v_ListTypeOnAppi = rp_Req.v_ListTypeOnAppi;
  const u8 vl_Index = static_cast<u8>(vp_Record - 1);
  const t_spd_RecordRAM& r = *spd_Ram(vp_List, vl_Index);
  const u8 e = spd4_72ExtListAssociated(vp_List), c = spd4_75CcpListAssociated(vp_List);
  v_spd_AppiReq = SPD_REQ_DELETE;
  s_spd_AppiRcvObject = vl_Rcv;
  if (!spd4_35SimRecordEmpty(vp_List, vl_Index)) {
    if (spd4_71TestRecExtCorrect(vp_List, r.v_EXTId) == 7 && a_spd_ListConfig[e].v_InitFlag == SPD_STATE_P &&
        reinterpret_cast<const t_spd_RecordExt*>(spd_Record(e, static_cast<u8>(r.v_EXTId - 1)))->v_Type == 2) {
      p.v_ReleaseExt = r.v_EXTId;
      spd5_32SendMsgMinorSimUpdReq(e, r.v_EXTId, 0, nullptr);
    }
    if (spd4_70TestRecCcpCorrect(vp_List, r.v_CCPId) == 3) {
      p.v_ReleaseCcp = r.v_CCPId;
      spd5_32SendMsgMinorSimUpdReq(c, r.v_CCPId, 0, nullptr);
    }
  }
  p.v_MainLength = spd_SimRecordLength(vp_List);
  std::memset(p.a_Main, 0xFF, sizeof p.a_Main);
  // The comparison method of a BDN record is written back rather than erased with the rest.
  if (vp_List == SPD_BDN)
    p.a_Main[a_spd_ListConfig[SPD_BDN].v_SIMNameLength + 14] = a_spd_ArrayComparisonMethod[vl_Index];
  const t_OperationDescriptor* n = SendMainWhenReady();
  return n != nullptr ? n : a_spd_Update;
}

namespace {
void ClearSatellite(u8 vp_List, u8 vp_Id) {
  // The id is tested for 0 first, so the list number is not used as an index when there is nothing
  // to clear.
  if (vp_Id != 0 && vp_Id <= a_spd_ListConfig[vp_List].v_VisibleSize)
    std::memset(spd_Record(vp_List, static_cast<u8>(vp_Id - 1)), 0xFF, ka_spd_RamRecordSize[vp_List]);
}

}  // namespace

// Rebuilds the counters from the cache instead of adjusting them. Positions count from 1 and 0
// means none: with five visible records of which 2 and 4 are filled, v_NbFull is 2,
// v_FirstFreeInList 1, v_FirstInList 2 and v_LastInList 4.
void spd_Recount(u8 vp_List) {
  t_spd_ListConfig& c = a_spd_ListConfig[vp_List];
  c.v_NbFull = c.v_NbUCS2 = c.v_FirstFreeInList = c.v_FirstInList = c.v_LastInList = 0;
  for (u8 i = 0; i < c.v_VisibleSize; ++i) {
    if (spd4_35SimRecordEmpty(vp_List, i)) {
      if (c.v_FirstFreeInList == 0) c.v_FirstFreeInList = static_cast<u8>(i + 1);
      continue;
    }
    ++c.v_NbFull;
    if (c.v_FirstInList == 0) c.v_FirstInList = static_cast<u8>(i + 1);
    c.v_LastInList = static_cast<u8>(i + 1);
    if (spd_IsSortable(vp_List) && spd_NameInfo(*spd_Ram(vp_List, i)) == SPD_NAMEINFO_LARGE) ++c.v_NbUCS2;
  }
}

namespace {

const t_OperationDescriptor* SaveConfirmed() {
  t_Pending& p = s_spd_Pending;
  const u8 l = p.v_List, vl_Index = static_cast<u8>(p.v_Record - 1);
  const u8 e = spd4_72ExtListAssociated(l), c = spd4_75CcpListAssociated(l);
  const bool vl_WasEmpty = spd4_35SimRecordEmpty(l, vl_Index);
  // The old entry leaves the number subset and the sort order while its data is still in the
  // cache; after the overwrite below, its old number and name would be gone.
  if (!vl_WasEmpty) {
    spd_NumberSubsetRemove(l, vl_Index);
    spd4_62RemoveSortRecord(l, vl_Index);
  }
  ClearSatellite(e, p.v_ReleaseExt);
  ClearSatellite(c, p.v_ReleaseCcp);
  if (p.v_ExtId != 0) std::memcpy(spd_Record(e, static_cast<u8>(p.v_ExtId - 1)), &p.s_Ext, sizeof p.s_Ext);
  if (p.v_CcpId != 0) std::memcpy(spd_Record(c, static_cast<u8>(p.v_CcpId - 1)), &p.s_Ccp, sizeof p.s_Ccp);
  *spd_Ram(l, vl_Index) = p.s_Major;
  spd_ClistDropLinks(l, vl_Index);
  // Tested again on the new content: a save can leave the entry empty, and an empty entry is not
  // indexed.
  if (!spd4_35SimRecordEmpty(l, vl_Index)) {
    spd4_108PhoneNumAddSortRecord(l, vl_Index);
    spd_NumberSubsetAdd(l, vl_Index);
  }
  spd4_60Sorting();
  spd_Recount(l);
  t_spd_AppiSaveCnf k{};
  k.v_ListTypeOnAppi = p.s_Save.v_ListTypeOnAppi;
  k.v_RecordIdPhysical = p.v_Record;
  k.v_Gap = p.s_Save.v_Gap;
  k.v_RecordIdAlpha = spd4_26GetAlphaIdentifier(p.s_Save.v_ListTypeOnAppi, l, p.v_Record);
  k.v_ListTypeNotCombined = ar_spd_SpvDirListToAppiList[l];
  spd_ReplyBody(s_spd_AppiRcvObject, APPI_DIR_SAVE_CNF, k);
  spd_ListStatusInd(l);
  return Done();
}

const t_OperationDescriptor* DeleteConfirmed() {
  t_Pending& p = s_spd_Pending;
  const u8 l = p.v_List, vl_Index = static_cast<u8>(p.v_Record - 1);
  // The alphabetical position is read before the entry is removed from the sort order. For an
  // entry that was already empty, 0xFFFF is reported.
  u16 vl_Alpha = 0xFFFF;
  if (!spd4_35SimRecordEmpty(l, vl_Index)) {
    vl_Alpha = spd4_26GetAlphaIdentifier(ar_spd_SpvDirListToAppiList[l], l, p.v_Record);
    spd_NumberSubsetRemove(l, vl_Index);
    spd4_62RemoveSortRecord(l, vl_Index);
    ClearSatellite(spd4_72ExtListAssociated(l), p.v_ReleaseExt);
    ClearSatellite(spd4_75CcpListAssociated(l), p.v_ReleaseCcp);
  }
  std::memset(spd_Ram(l, vl_Index), 0xFF, sizeof(t_spd_RecordRAM));
  spd_ClistDropLinks(l, vl_Index);
  spd4_60Sorting();
  spd_Recount(l);
  t_spd_AppiDeleteCnf k{};
  k.v_ListTypeOnAppi = p.s_Save.v_ListTypeOnAppi;
  k.v_RecordIdPhysical = p.v_Record;
  k.v_RecordIdAlpha = vl_Alpha;
  spd_ReplyBody(s_spd_AppiRcvObject, APPI_DIR_DELETE_CNF, k);
  spd_ListStatusInd(l);
  return Done();
}
}  // namespace

SPD_HANDLER(spd3_8SimRecordUpdateCnf) {
  t_Pending& p = s_spd_Pending;
  const auto c = upv_Body<t_sap_RecordUpdCnf>(spd_Msg(pp_Object));
  // The index id tells the main record's confirmation from a satellite's, and counts only once the
  // main record has been sent.
  const bool vl_Main = p.v_MainSent && c.v_IndexId == IndexOf(p.v_List);
  if (!vl_Main) {
    // The guard keeps an unexpected confirmation from wrapping the counter to 255, which would
    // hold back the main record.
    if (p.v_Minor != 0) --p.v_Minor;
    return SendMainWhenReady();
  }
  // A confirmation for another record is logged and dropped; the operation keeps waiting for its
  // own.
  if (c.v_RecordNumber != p.v_Record) {
    spd_Gd(DIN_GD_NON_BLOCKING, 38, c.v_RecordNumber);
    return nullptr;
  }
  if (v_spd_AppiReq == SPD_REQ_SAVE) return SaveConfirmed();
  if (v_spd_AppiReq == SPD_REQ_DELETE) return DeleteConfirmed();
  spd_Gd(DIN_GD_NON_BLOCKING, 38, 2);
  return Done();
}

SPD_HANDLER(spd3_9RecordUpdSimErrorInd) {
  t_Pending& p = s_spd_Pending;
  t_MsgHeader* m = spd_Msg(pp_Object);
  // The index id is the first byte after the header, or 0 if the message has no body.
  const u8 vl_Index = m->v_Length > sizeof(t_MsgHeader) ? reinterpret_cast<const u8*>(m + 1)[0] : 0;
  const u8 vl_Cause = acc2_101ForwSimError(PROCESS_SPD, m, 0);
  if (p.v_MainSent && vl_Index == IndexOf(p.v_List)) {
    Answer(SPD_CAUSE_SELECT_SIM, vl_Cause);
    return Done();
  }
  // The first cause is kept, and a cause of 0 is stored as 0xFF so that it does not read as no
  // error.
  if (p.v_UpdErrCause == 0) p.v_UpdErrCause = vl_Cause != 0 ? vl_Cause : 0xFF;
  if (p.v_Minor != 0) --p.v_Minor;
  // The error is answered only after the last satellite reports. With two outstanding and the
  // first failing with cause 5, v_Minor drops to 1 and nothing is sent; the second report brings
  // it to 0 and cause 5 goes to the client.
  return SendMainWhenReady();
}

// Client reads are answered from the cache: a SIM answer here is unexpected.
SPD_HANDLER(spd3_5SimRecordReadCnf) { return spd1_0DefaultCase(pp_Object); }
SPD_HANDLER(spd3_7RecordReadSimErrorInd) { return spd1_0DefaultCase(pp_Object); }
