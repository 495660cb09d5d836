// Phonebook supervisor: the clients' requests and ACC's indications.
#include <algorithm>

#include "din3gd.h"
#include "hfdfmm.h"
#include "phonebook.h"
#include "sapi.h"
#include "spd0int.h"
#include "spvcbi.h"

namespace {

enum : u8 { FN_READ = 8, FN_CHECK = 14, FN_RESTRICTION = 13 };

// The context is copied to the caller's stack. A handler that answers later must store it in a
// static, as the save, delete, activation and change mode requests do.
t_upv_RcvObject Requester(t_RtkObject* pp_Object) {
  t_upv_RcvObject r{};
  upv0_30StoreRcvMsg(pp_Object, &r);
  return r;
}

// Compares the current state with the reading state of every list, CLIST included. Waiting for the
// order table in a_spd_EepromTableOrderInit does not count as reading a list.
bool InInitState() {
  const t_OperationDescriptor* s = spd_State();
  for (const t_OperationDescriptor* i : ar_spd_SpvDirListToFSMInitState)
    if (s == i) return true;
  return false;
}

// ---------------------------------------------------------------- read

}  // namespace

// Echoes the search fields of the request so that the client can match the refusal to its
// question. The cause pair is passed in because the meaning of the cause depends on the selector.
void spd_ReadErr(const t_upv_RcvObject& rp_Rcv, const t_spd_AppiReadReq& rp_Req, u8 vp_CauseSelect, u8 vp_Cause) {
  t_spd_AppiReadErr e{};
  e.v_CauseSelect = vp_CauseSelect;
  e.v_Cause = vp_Cause;
  e.v_ListTypeOnAppi = rp_Req.v_ListTypeOnAppi;
  e.v_RecordId = rp_Req.v_RecordId;
  e.v_ResearchType = rp_Req.v_ResearchType;
  e.v_Alphabet = rp_Req.v_Alphabet;
  std::memcpy(e.a_SearchedString, rp_Req.a_SearchedString, sizeof e.a_SearchedString);
  spd_ReplyBody(rp_Rcv, APPI_DIR_READ_ERR, e);
}

namespace {

// Shared body of the three read requests; the step is 0, 1 or -1 and is applied to the asked
// number before the search. Checks run from cheap to costly: number range, busy, request test,
// search, access right, empty record. Each refusal is answered at once and leaves the state alone
// by returning nullptr.
const t_OperationDescriptor* Read(t_RtkObject* pp_Object, int vp_Step) {
  const t_upv_RcvObject r = Requester(pp_Object);
  t_spd_AppiReadReq q = upv_Body<t_spd_AppiReadReq>(spd_Msg(pp_Object));
  // The string comes from the client's message and may fill its field, so the last byte is forced
  // to 0 before the string is used.
  q.a_SearchedString[sizeof q.a_SearchedString - 1] = 0;
  const bool vl_HasString = q.a_SearchedString[0] != 0;
  // Requests that cannot be served: refused, reported.
  if (vp_Step > 0 && q.v_RecordId == 0xFFFF) {
    // A step of +1 from 0xFFFF would wrap the 16-bit number to 0, so it is refused before the
    // addition.
    spd_Gd(DIN_GD_NON_BLOCKING, 9, 1);
    spd_ReadErr(r, q, SPD_CAUSE_SELECT, SPD_ERR_RANGE);
    return nullptr;
  }
  // Going back from 0 would wrap to 0xFFFF. With a search string, going back is accepted for
  // research type 22 alone. Going back from 1 gives 0 and is left to the request test below.
  if (vp_Step < 0 && (q.v_RecordId == 0 || (vl_HasString && q.v_ResearchType != 22))) {
    spd_Gd(DIN_GD_NON_BLOCKING, 10, 1);
    spd_ReadErr(r, q, SPD_CAUSE_SELECT, q.v_RecordId == 0 ? SPD_ERR_RANGE : SPD_ERR_INCONSISTENT);
    return nullptr;
  }
  // One client request is pending at a time; while v_spd_AppiReq is set, reads are refused as well
  // as saves and deletes.
  if (v_spd_AppiReq != SPD_REQ_NONE) {
    spd_ReadErr(r, q, SPD_CAUSE_SELECT, SPD_ERR_BUSY);
    return nullptr;
  }
  // Keeps the number before the step, because the confirmation repeats what the client asked: a
  // read next from 5 searches 6 but confirms 5.
  const u16 vl_Asked = q.v_RecordId;
  q.v_RecordId = static_cast<u16>(q.v_RecordId + vp_Step);
  v_spd_PhoneNumOpType = r.v_OperationType;
  // The clear covers the whole global while the copy covers the request's field, so nothing of an
  // earlier search stays behind the new initials. The request's field must not be larger than the
  // global, since its size sets the copy length.
  std::memset(a_SearchedString_Initials, 0, sizeof a_SearchedString_Initials);
  std::memcpy(a_SearchedString_Initials, q.a_SearchedString_Initials, sizeof q.a_SearchedString_Initials);
  std::memcpy(a_SearchedString_Stroke, q.a_SearchedString_Stroke, sizeof a_SearchedString_Stroke);
  u8 vl_Cause = spd4_32TestRequestCorrect(SPD_REQ_READ, q.v_ListTypeOnAppi, q.v_RecordId, q.v_ResearchType,
                                          q.a_SearchedString);
  if (vl_Cause != SPD_ACCEPTED) {
    spd_ReadErr(r, q, SPD_CAUSE_SELECT, vl_Cause);
    return nullptr;
  }
  t_spd_Found f{};
  // The search returns a record number counted from 1 and puts the list it was found in into f.
  // The code asked for may cover several lists, so everything below uses f.v_List to reach the
  // record.
  const u16 vl_Record = spd4_02ManageResearch(SPD_REQ_READ, q.v_ListTypeOnAppi, q.v_RecordId, q.v_ResearchType,
                                              q.v_Alphabet, q.a_SearchedString, &f);
  // Call list entries are not in the SIM cache; spd_ClistRead answers for them and its result
  // becomes the next state.
  if (f.v_List == SPD_CLIST) {
    if (vl_Record == 0) {
      spd_ReadErr(r, q, SPD_CAUSE_SELECT, SPD_ERR_RANGE);
      return nullptr;
    }
    return spd_ClistRead(r, q, vl_Asked, vl_Record);
  }
  // 0 and 0xFFFF mean that nothing was found. The list is checked here because it indexes the file
  // table and the configuration just below.
  if (vl_Record == 0 || vl_Record == 0xFFFF || f.v_List == SPD_NO_LIST || !spd_IsMain(f.v_List)) {
    spd_ReadErr(r, q, SPD_CAUSE_SELECT, SPD_ERR_RANGE);
    return nullptr;
  }
  vl_Cause = upv1_13TestAllAccessFiles(ar_spd_ListTypeToIndexId[f.v_List]);
  if (!upv_AccessGranted(vl_Cause)) {
    spd_ReadErr(r, q, SPD_CAUSE_SELECT, vl_Cause);
    return nullptr;
  }
  const u8 vl_Index = static_cast<u8>(vl_Record - 1);
  // The size test must come first: the index is cut to 8 bits, so record 257 would give index 0,
  // and only the comparison with the full record number keeps it out.
  if (vl_Record > a_spd_ListConfig[f.v_List].v_VisibleSize || spd4_35SimRecordEmpty(f.v_List, vl_Index)) {
    spd_ReadErr(r, q, SPD_CAUSE_SELECT, SPD_ERR_EMPTY);
    return nullptr;
  }
  auto* c = rtk_NewMsg<t_spd_AppiReadCnf>();
  if (c == nullptr) return nullptr;
  // The body starts as 0xFF, so a field that is not filled below reads as "no value"; the number
  // type and bits stay so for every list but INFNB. The header is left as rtk_NewMsg set it.
  std::memset(reinterpret_cast<u8*>(c) + sizeof c->s_Header, 0xFF, sizeof *c - sizeof c->s_Header);
  c->v_ListTypeOnAppi = q.v_ListTypeOnAppi;
  c->v_RecordId = vl_Asked;
  c->v_ResearchType = q.v_ResearchType;
  c->v_Alphabet = q.v_Alphabet;
  std::memcpy(c->a_SearchedString, q.a_SearchedString, sizeof c->a_SearchedString);
  const u16 vl_Code = q.v_ListTypeOnAppi;
  // The position reported follows the order the client is browsing: the pinyin order for 28, its
  // exact variant for 29 and 30, the alphabetical one otherwise. v_SortListIndex below is the
  // alphabetical position in every case.
  if (q.v_ResearchType == 28)
    c->v_RecordIdAlpha = spd4_125GetPinyinIdentifier(vl_Code, f.v_List, static_cast<u8>(vl_Record));
  else if (q.v_ResearchType == 29 || q.v_ResearchType == 30)
    c->v_RecordIdAlpha = spd4_125GetPinyinExactIdentifier(vl_Code, f.v_List, static_cast<u8>(vl_Record));
  else
    c->v_RecordIdAlpha = spd4_26GetAlphaIdentifier(vl_Code, f.v_List, static_cast<u8>(vl_Record));
  c->v_SortListIndex = spd4_26GetAlphaIdentifier(vl_Code, f.v_List, static_cast<u8>(vl_Record));
  // The asked code may combine lists, so the code of the list really holding the record is given
  // with its physical number.
  c->v_ListTypeNotCombined = ar_spd_SpvDirListToAppiList[f.v_List];
  c->v_RecordIdPhysical = static_cast<u8>(vl_Record);
  c->v_RecordIdPhoneNum = spd4_114GetPhoneNumIdentifier(vl_Code, f.v_List, static_cast<u8>(vl_Record));
  // The count of selected records belongs to research type 22; 0xFFFF marks it as not applicable
  // elsewhere.
  c->v_NbSelectedRecords = q.v_ResearchType == 22 ? v_spd_PhoneNumNbSubRecord : 0xFFFF;
  c->v_NbFound = gv_NbFound;
  if (f.v_List == SPD_INFNB) {
    const auto* i = reinterpret_cast<const t_spd_RecordInfNb*>(spd_Record(SPD_INFNB, vl_Index));
    c->v_InfNb_NumberType = i->v_EntryType;
    // Moves flag 0x20 to bit 7 and flag 0x10 to bit 6 and keeps the low four bits: 0x31 becomes
    // 0x80 + 0x40 + 0x01 = 0xC1.
    c->v_InfNb_Bits = static_cast<u8>((i->v_Flags & 0x20) << 2 | (i->v_Flags & 0x10) << 2 | (i->v_Flags & 0x0F));
  }
  c->v_RecordValid = spd4_15BuildRecordAppiWithName(f.v_List, vl_Index, &c->s_Record);
  spd_Reply(r, APPI_DIR_READ_CNF, &c->s_Header.s_FsmHeader, sizeof *c);
  return nullptr;
}

// ---------------------------------------------------------------- save and delete

bool NameEmpty(const t_spd_RecordAppi& rp_Record) {
  const u8 b0 = static_cast<u8>(rp_Record.a_Name[0]);
  if (rp_Record.v_Alphabet == UPV_ALPHABET_UCS2 && b0 == 0x80) return rp_Record.a_Name[1] == 0;
  // In these two SIM codings the second byte is the number of characters, so 0 there means an
  // empty name.
  if (rp_Record.v_Alphabet == UPV_ALPHABET_UCS2 && (b0 == 0x81 || b0 == 0x82)) return rp_Record.a_Name[1] == 0;
  return b0 == 0;
}

}  // namespace

SPD_HANDLER(spd1_8ReadReq) { return Read(pp_Object, 0); }
SPD_HANDLER(spd1_9ReadNextReq) { return Read(pp_Object, 1); }
SPD_HANDLER(spd1_10ReadPreviousReq) { return Read(pp_Object, -1); }

// Checks in order: busy, request, content. A call sublist then goes to spd_ClistSave, while a SIM
// list needs a target record and a write right before spd_SaveMain takes over. Each refusal
// carries the code and record number as asked.
SPD_HANDLER(spd1_11SaveReq) {
  const t_upv_RcvObject r = Requester(pp_Object);
  t_spd_AppiSaveReq q = upv_Body<t_spd_AppiSaveReq>(spd_Msg(pp_Object));
  const u16 vl_Code = q.v_ListTypeOnAppi;
  const u8 vl_Asked = q.v_RecordIdPhysical;
  if (v_spd_AppiReq != SPD_REQ_NONE) {
    spd_RecordErr(r, vl_Code, vl_Asked, SPD_CAUSE_SELECT, SPD_ERR_BUSY);
    return nullptr;
  }
  u8 vl_Cause = spd4_32TestRequestCorrect(SPD_REQ_SAVE, vl_Code, vl_Asked, SPD_RESEARCH_RECORD, nullptr);
  // A record with neither name nor number would look empty once stored, so it is refused. An
  // earlier cause is kept.
  if (vl_Cause == SPD_ACCEPTED && NameEmpty(q.s_Record) && q.s_Record.s_PhoneNum.a_PhoneNumber[0] == 0)
    vl_Cause = SPD_ERR_INCONSISTENT;
  const u8 vl_SubList = spd_ListOfCode(vl_Code);
  // The call list save returns its cause through the same variable, so its refusals share the
  // error answer below.
  if (vl_Cause == SPD_ACCEPTED && spd_IsSubList(vl_SubList)) vl_Cause = spd_ClistSave(r, q, vl_SubList);
  if (vl_Cause != SPD_ACCEPTED) {
    spd_RecordErr(r, vl_Code, vl_Asked, SPD_CAUSE_SELECT, vl_Cause);
    return nullptr;
  }
  // A sublist reaching this point was accepted by spd_ClistSave, so the SIM path below must not
  // run as well.
  if (spd_IsSubList(vl_SubList)) return nullptr;
  t_spd_Found f{};
  const u16 vl_Record = spd4_02ManageResearch(SPD_REQ_SAVE, vl_Code, vl_Asked, SPD_RESEARCH_RECORD, 0, nullptr, &f);
  // For a save, no record found means no free place, hence the "full" cause where a delete reports
  // an inconsistent request.
  if (vl_Record == 0 || vl_Record == 0xFFFF) {
    spd_RecordErr(r, vl_Code, vl_Asked, SPD_CAUSE_SELECT, SPD_ERR_FULL);
    return nullptr;
  }
  // The list found must be a real, sortable one before it is used as an index into the file table.
  if (f.v_List == SPD_NO_LIST || !spd_IsSortable(f.v_List)) {
    spd_RecordErr(r, vl_Code, vl_Asked, SPD_CAUSE_SELECT, SPD_ERR_INCONSISTENT);
    return nullptr;
  }
  // The write flag is combined with the file number in one argument; a read check passes the file
  // number alone.
  vl_Cause = upv1_13TestAllAccessFiles(UPV_ACCESS_WRITE | ar_spd_ListTypeToIndexId[f.v_List]);
  if (!upv_AccessGranted(vl_Cause)) {
    spd_RecordErr(r, vl_Code, vl_Asked, SPD_CAUSE_SELECT, vl_Cause);
    return nullptr;
  }
  t_upv_RcvObject vl_Kept = r;
  // The answer is sent after this handler has returned, so the requester is kept here. The busy
  // test above keeps a pending request's context from being overwritten by this one.
  s_spd_AppiRcvObject = vl_Kept;
  return spd_SaveMain(q, f.v_List, static_cast<u8>(vl_Record));
}

SPD_HANDLER(spd1_6DeleteReq) {
  const t_upv_RcvObject r = Requester(pp_Object);
  const auto q = upv_Body<t_spd_AppiDeleteReq>(spd_Msg(pp_Object));
  const u16 vl_Code = q.v_ListTypeOnAppi;
  if (v_spd_AppiReq != SPD_REQ_NONE) {
    spd_RecordErr(r, vl_Code, q.v_RecordIdPhysical, SPD_CAUSE_SELECT, SPD_ERR_BUSY);
    return nullptr;
  }
  const u8 l = spd_ListOfCode(vl_Code);
  // An unknown list code is settled here with its own cause and does not reach the request test.
  u8 vl_Cause = l == SPD_NO_LIST ? u8{SPD_ERR_LIST}
                                 : spd4_32TestRequestCorrect(SPD_REQ_DELETE, vl_Code, q.v_RecordIdPhysical,
                                                             SPD_RESEARCH_RECORD, nullptr);
  if (vl_Cause == SPD_ACCEPTED && spd_IsSubList(l)) {
    // An accepted sublist delete ends here; a refused one falls through to the common error
    // answer.
    vl_Cause = spd_ClistDelete(r, q, l);
    if (vl_Cause == SPD_ACCEPTED) return nullptr;
  }
  if (vl_Cause != SPD_ACCEPTED) {
    spd_RecordErr(r, vl_Code, q.v_RecordIdPhysical, SPD_CAUSE_SELECT, vl_Cause);
    return nullptr;
  }
  t_spd_Found f{};
  const u16 vl_Record =
      spd4_02ManageResearch(SPD_REQ_DELETE, vl_Code, q.v_RecordIdPhysical, SPD_RESEARCH_RECORD, 0, nullptr, &f);
  if (vl_Record == 0 || vl_Record == 0xFFFF || !spd_IsSortable(f.v_List)) {
    spd_RecordErr(r, vl_Code, q.v_RecordIdPhysical, SPD_CAUSE_SELECT, SPD_ERR_INCONSISTENT);
    return nullptr;
  }
  vl_Cause = upv1_13TestAllAccessFiles(UPV_ACCESS_WRITE | ar_spd_ListTypeToIndexId[f.v_List]);
  if (!upv_AccessGranted(vl_Cause)) {
    spd_RecordErr(r, vl_Code, q.v_RecordIdPhysical, SPD_CAUSE_SELECT, vl_Cause);
    return nullptr;
  }
  // Set once all checks have passed, as spd_DeleteMain works for this stored requester.
  s_spd_AppiRcvObject = r;
  return spd_DeleteMain(q, f.v_List, static_cast<u8>(vl_Record));
}

// ---------------------------------------------------------------- list status, services

SPD_HANDLER(spd1_7ListStatusReq) {
  // The call sublists have no state of their own and are judged by that of CLIST. When a list is
  // not present, its state flag is itself sent as the cause, so the client can tell a list still
  // being read (SPD_STATE_R) from one that cannot be read (SPD_STATE_Q).
  const t_upv_RcvObject r = Requester(pp_Object);
  const auto q = upv_Body<t_spd_AppiListStatusReq>(spd_Msg(pp_Object));
  const u8 l = spd_ListOfCode(q.v_ListTypeOnAppi);
  u8 vl_Cause = SPD_ACCEPTED;
  if (l == SPD_NO_LIST)
    vl_Cause = SPD_ERR_LIST;
  else if (a_spd_ListConfig[spd_IsSubList(l) ? u8{SPD_CLIST} : l].v_InitFlag != SPD_STATE_P)
    vl_Cause = a_spd_ListConfig[spd_IsSubList(l) ? u8{SPD_CLIST} : l].v_InitFlag;
  if (vl_Cause != SPD_ACCEPTED) {
    t_spd_AppiListStatusErr e{};
    e.v_CauseSelect = SPD_CAUSE_SELECT;
    e.v_Cause = vl_Cause;
    e.v_ListTypeOnAppi = q.v_ListTypeOnAppi;
    spd_ReplyBody(r, APPI_DIR_LIST_STATUS_ERR, e);
    return nullptr;
  }
  t_spd_AppiListStatusCnf c{};
  // The sublist number is passed here, not CLIST, so that the status is that of the list asked
  // for.
  spd_FillListStatus(l, &c);
  spd_ReplyBody(r, APPI_DIR_LIST_STATUS_CNF, c);
  return nullptr;
}

SPD_HANDLER(spd1_1ServicesReq) {
  const t_upv_RcvObject r = Requester(pp_Object);
  spd5_13SendMsgAppiServices(&r);
  return nullptr;
}

// Same indication as the answer to a services request, but with no requester, as nobody asked for
// it.
SPD_HANDLER(spd1_20NewStatusInd) {
  spd5_13SendMsgAppiServices(nullptr);
  return nullptr;
}

// ---------------------------------------------------------------- restriction modes

namespace {
// Requester and request are kept from the SIM command until its answer. The requester also holds
// the state to go back to, which the three answer handlers below return.
t_upv_RcvObject s_spd_ChangeMode;
t_spd_AppiChangeModeReq s_spd_ChangeModeReq;

void ChangeModeErr(const t_upv_RcvObject& rp_Rcv, const t_spd_AppiChangeModeReq& rp_Req, u8 vp_Select, u8 vp_Cause) {
  t_spd_AppiChangeModeErr e{};
  e.v_CauseSelect = vp_Select;
  e.v_Cause = vp_Cause;
  e.v_Mode = rp_Req.v_Mode;
  e.v_Status = rp_Req.v_Status;
  e.v_RestrictionLength = rp_Req.v_RestrictionLength;
  spd_ReplyBody(rp_Rcv, APPI_DIR_CHANGE_MODE_ERR, e);
}

void ChangeModeCnf(const t_upv_RcvObject& rp_Rcv, const t_spd_AppiChangeModeReq& rp_Req) {
  t_spd_AppiChangeModeCnf c = rp_Req;
  spd_ReplyBody(rp_Rcv, APPI_DIR_CHANGE_MODE_CNF, c);
}

// Reads ADN or BDN again after it became readable.
const t_OperationDescriptor* Reread(u8 vp_List) {
  // A list already present needs no second read, and nullptr tells the caller that no read was
  // started.
  if (a_spd_ListConfig[vp_List].v_InitFlag == SPD_STATE_P) return nullptr;
  // s_spd_InitConfig serves one read at a time, so a reread must not start over a running one.
  if (s_spd_InitConfig.v_ListType != SPD_NO_LIST) {
    spd_Gd(DIN_GD_NON_BLOCKING, 5, 1);
    return nullptr;
  }
  // Must be set before the read starts: spd_StartListRead can reach EndOfList or NotReadable at
  // once, and both use the flag to skip the answer to ACC, which did not ask for this read.
  v_spd_InitAfterRehabilitate = 1;
  s_spd_InitConfig.v_Confirm = ACC_NO_CONFIRMATION;
  return spd_StartListRead(vp_List);
}
}  // namespace

SPD_HANDLER(spd1_12ChangeModeReq) {
  const t_upv_RcvObject r = Requester(pp_Object);
  const auto q = upv_Body<t_spd_AppiChangeModeReq>(spd_Msg(pp_Object));
  const bool vl_Fdn = q.v_Mode == SPD_MODE_FDN, vl_Bdn = q.v_Mode == SPD_MODE_BDN;
  // FDN mode works by closing ADN, so both files must be activated; BDN mode needs BDN alone. Any
  // other mode leaves this false and is refused.
  const bool vl_Activated =
      (vl_Fdn && upv1_8ActivationStatus(UPV_EF_ADN) == UPV_STATUS_YES &&
       upv1_8ActivationStatus(UPV_EF_FDN) == UPV_STATUS_YES) ||
      (vl_Bdn && upv1_8ActivationStatus(UPV_EF_BDN) == UPV_STATUS_YES);
  if (!vl_Activated || q.v_Status > SPD_RESTRICTION_OFF) {
    ChangeModeErr(r, q, SPD_CAUSE_SELECT, SPD_ERR_INCONSISTENT);
    return nullptr;
  }
  const bool vl_On = q.v_Status == SPD_RESTRICTION_ON;
  // The wanted mode is already in force: confirmed at once, with no SIM command.
  if ((vl_Fdn && upv1_11FdnRestrictedMode() == vl_On) || (vl_Bdn && upv1_12BdnRestrictedMode() == vl_On)) {
    ChangeModeCnf(r, q);
    return nullptr;
  }
  // A change would disturb the list being read, so the client gets the "being read" state as cause
  // and may ask again.
  if (InInitState()) {
    ChangeModeErr(r, q, SPD_CAUSE_SELECT, SPD_STATE_R);
    return nullptr;
  }
  s_spd_ChangeMode = r;
  s_spd_ChangeModeReq = q;
  // FDN on invalidates ADN and FDN off rehabilitates it; BDN on rehabilitates BDN and BDN off
  // invalidates it. The equality covers the four cases: for BDN, vl_Fdn is false, so the result is
  // true when vl_On is false.
  const bool vl_Invalidate = vl_Fdn == vl_On;  // FDN on, BDN off
  upv1_5SendBasicCommand(PROCESS_SPD, PROCESS_SAP,
                         vl_Invalidate ? MOBI_SAP_FILE_INVALIDATE_REQ : MOBI_SAP_FILE_REHABILITATE_REQ,
                         vl_Fdn ? UPV_EF_ADN : UPV_EF_BDN);
  // The state returned must match the command just sent, since it decides which handlers take the
  // SIM's answer.
  return vl_Invalidate ? a_spd_Invalidate : a_spd_Rehabilitate;
}

SPD_HANDLER(spd3_3SimInvalCnf) {
  (void)pp_Object;
  spd5_13SendMsgAppiServices(nullptr);
  ChangeModeCnf(s_spd_ChangeMode, s_spd_ChangeModeReq);
  return s_spd_ChangeMode.a_CurrentState;
}

SPD_HANDLER(spd3_1SimRehabilCnf) {
  (void)pp_Object;
  // The client is answered before the reread, which takes one SIM exchange per record.
  ChangeModeCnf(s_spd_ChangeMode, s_spd_ChangeModeReq);
  const u8 l = s_spd_ChangeModeReq.v_Mode == SPD_MODE_FDN ? SPD_ADN : SPD_BDN;
  const t_OperationDescriptor* n = Reread(l);
  // If a read was started, its state must win, or the record answers would arrive in the wrong
  // state. Otherwise the state from before the request returns.
  return n != nullptr ? n : s_spd_ChangeMode.a_CurrentState;
}

SPD_HANDLER(spd3_4InvaRehaSimErrorInd) {
  t_MsgHeader* m = spd_Msg(pp_Object);
  // The first byte after the header is taken as the file number, provided the message is long
  // enough to hold one; otherwise 0, which matches neither file below. It is read before the
  // message is handed to acc2_101ForwSimError.
  const u8 vl_Index = m->v_Length > sizeof(t_MsgHeader) ? reinterpret_cast<const u8*>(m + 1)[0] : 0;
  const u8 vl_Cause = acc2_101ForwSimError(PROCESS_SPD, m, ACC_REPORT_MMI);
  if (vl_Index == UPV_EF_ADN || vl_Index == UPV_EF_BDN)
    ChangeModeErr(s_spd_ChangeMode, s_spd_ChangeModeReq, SPD_CAUSE_SELECT_SIM, vl_Cause);
  return s_spd_ChangeMode.a_CurrentState;
}

SPD_HANDLER(spd1_13RestrictionReq) {
  const t_upv_RcvObject r = Requester(pp_Object);
  const auto q = upv_Body<t_spd_AppiChangeModeReq>(spd_Msg(pp_Object));
  t_spd_AppiRestrictionCnf c{};
  c.v_Mode = q.v_Mode;
  c.v_RestrictionLength = 255;
  if (q.v_Mode == SPD_MODE_FDN) {
    c.v_Status = upv1_11FdnRestrictedMode() ? SPD_RESTRICTION_ON : SPD_RESTRICTION_OFF;
  } else if (q.v_Mode == SPD_MODE_BDN) {
    c.v_Status = upv1_12BdnRestrictedMode() ? SPD_RESTRICTION_ON : SPD_RESTRICTION_OFF;
  } else {
    // An unknown mode still gets a confirmation, with this value as status, and not an error
    // message.
    c.v_Status = SPD_MODE_UNKNOWN;
    spd_Gd(DIN_GD_NON_BLOCKING, FN_RESTRICTION, q.v_Mode);
  }
  spd_ReplyBody(r, APPI_DIR_RESTRICTION_CNF, c);
  return nullptr;
}

// ---------------------------------------------------------------- number check against FDN

SPD_HANDLER(spd1_14CheckRestrictionReq) {
  const t_upv_RcvObject r = Requester(pp_Object);
  const auto q = upv_Body<t_upv_CheckRestrictionReq>(spd_Msg(pp_Object));
  const u8* d = reinterpret_cast<const u8*>(&q.u_RestrictionData);
  // At most 162 bytes are copied into these 170 zeroed ones, so the string always ends with a 0
  // even when the client's field is full.
  char s[170] = {};
  bool vl_Known = true;
  switch (q.v_RestrictionType) {
    case ACC_RESTRICT_CALL:
    case ACC_RESTRICT_SS:
      // For a call or a supplementary service the text starts after the first two bytes of the
      // data.
      std::memcpy(s, d + 2, 162);
      break;
    case ACC_RESTRICT_USSD:
      // Free-text USSD is checked like any string (it used to pass unchecked).
      std::memcpy(s, q.u_RestrictionData.s_UssdRestriction.s_UssdString.a_UssdString, 162);
      break;
    case ACC_RESTRICT_SMS:
      // For a message the destination address is checked.
      std::memcpy(s, q.u_RestrictionData.s_SmsRestriction.s_DestAdd.a_PhoneNumber, 42);
      break;
    default:
      vl_Known = false;
      break;
  }
  // The error's operation type is derived from the request's, and the data is sent back unchanged
  // with an empty alpha identifier.
  auto Err = [&](u8 vp_Cause) {
    t_upv_CheckRestrictionErr e{};
    e.v_CauseSelect = SPD_CAUSE_SELECT;
    e.v_Cause = vp_Cause;
    e.v_RestrictionType = q.v_RestrictionType;
    e.u_RestrictionData = q.u_RestrictionData;
    e.s_AlphaId.v_Presence = 0;
    e.s_AlphaId.v_Alphabet = UPV_ALPHABET_NONE;
    spd_ReplyBody(r, upv_OpWithKind(r.v_OperationType, UPV_ERR), e);
  };
  if (!vl_Known) {
    spd_Gd(DIN_GD_NON_BLOCKING, FN_CHECK, q.v_RestrictionType);
    Err(SPD_ERR_INCONSISTENT);
    return nullptr;
  }
  // Stays 255 when FDN restriction is off, as no FDN entry then limits the number.
  u8 vl_Min = 255;
  if (upv1_11FdnRestrictedMode()) {
    const t_spd_ListConfig& c = a_spd_ListConfig[SPD_FDN];
    // With restriction on and FDN not loaded, nothing can be compared, so the number is refused
    // rather than let through.
    if (c.v_InitFlag != SPD_STATE_P) {
      Err(SPD_ERR_NO_FDN);
      return nullptr;
    }
    bool vl_Match = false;
    for (u8 i = 0; i < c.v_VisibleSize; ++i) {
      if (spd4_35SimRecordEmpty(SPD_FDN, i)) continue;
      t_upv_PhoneNumber n{};
      spd_RecordNumber(SPD_FDN, i, &n);
      // Bounded because a number that fills its field may have no terminator.
      const u8 vl_Length = static_cast<u8>(strnlen(n.a_PhoneNumber, sizeof n.a_PhoneNumber));
      // A record with a name but no number is skipped: an empty string must not count as a prefix.
      if (vl_Length == 0 || p_upv_CmpGsmString(s, n.a_PhoneNumber, UPV_CMP_PREFIX) == 0) continue;
      vl_Match = true;
      // All records are compared to find the shortest match: with 0612 and 06123 in FDN, 061234 is
      // accepted with a minimum length of 4.
      vl_Min = std::min(vl_Min, vl_Length);
    }
    if (!vl_Match) {
      Err(SPD_ERR_NOT_IN_FDN);
      return nullptr;
    }
  }
  t_upv_CheckRestrictionCnf k{};
  k.v_RestrictionType = q.v_RestrictionType;
  k.v_PhoneNumLenMin = vl_Min;
  k.u_RestrictionData = q.u_RestrictionData;
  spd_ReplyBody(r, upv_OpWithKind(r.v_OperationType, UPV_CNF), k);
  return nullptr;
}

// ---------------------------------------------------------------- comparison methods

namespace {
// 255 when the BDN record's method may be read or written, else the cause.
u8 MethodCheck(u8 vp_Record, bool vp_Write) {
  const t_spd_ListConfig& c = a_spd_ListConfig[SPD_BDN];
  // Records count from 1 and the array from 0, so 0 would index before the array. The array
  // pointer is null until the cache has been laid out.
  if (vp_Record == 0 || vp_Record > c.v_VisibleSize || a_spd_ArrayComparisonMethod == nullptr) return SPD_ERR_RANGE;
  const u8 a = upv1_13TestAllAccessFiles((vp_Write ? UPV_ACCESS_WRITE : 0) | UPV_EF_BDN);
  if (!upv_AccessGranted(a)) return a;
  if (c.v_InitFlag != SPD_STATE_P) return c.v_InitFlag;
  return SPD_ACCEPTED;
}

void MethodErr(const t_upv_RcvObject& rp_Rcv, const t_spd_AppiComparMethod& rp_Req, u8 vp_Cause) {
  t_spd_AppiComparMethodErr e{};
  e.v_CauseSelect = SPD_CAUSE_SELECT;
  e.v_Cause = vp_Cause;
  e.v_BdnRecord = rp_Req.v_BdnRecord;
  e.v_ComparisonMethod = rp_Req.v_ComparisonMethod;
  // The read's ERR carries the method as 0.
  spd_ReplyBody(rp_Rcv, upv_OpWithKind(rp_Rcv.v_OperationType, UPV_ERR), e);
}
}  // namespace

SPD_HANDLER(spd1_30CompMethodReadReq) {
  const t_upv_RcvObject r = Requester(pp_Object);
  const auto q = upv_Body<t_spd_AppiComparMethod>(spd_Msg(pp_Object));
  const u8 vl_Cause = MethodCheck(q.v_BdnRecord, false);
  if (vl_Cause != SPD_ACCEPTED) {
    // The read request's method has no meaning yet, so 0 is echoed in its place.
    MethodErr(r, {{}, q.v_BdnRecord, 0}, vl_Cause);
    return nullptr;
  }
  t_spd_AppiComparMethod c{};
  c.v_BdnRecord = q.v_BdnRecord;
  c.v_ComparisonMethod = a_spd_ArrayComparisonMethod[q.v_BdnRecord - 1];
  spd_ReplyBody(r, APPI_DIR_COMPAR_METHOD_READ_CNF, c);
  return nullptr;
}

SPD_HANDLER(spd1_31CompMethodUpdReq) {
  const t_upv_RcvObject r = Requester(pp_Object);
  const auto q = upv_Body<t_spd_AppiComparMethod>(spd_Msg(pp_Object));
  const u8 vl_Cause = MethodCheck(q.v_BdnRecord, true);
  if (vl_Cause != SPD_ACCEPTED) {
    MethodErr(r, q, vl_Cause);
    return nullptr;
  }
  // This array is filled by spd4_10CopySimRecordInRam, so reading BDN again replaces the value
  // with the SIM's byte.
  a_spd_ArrayComparisonMethod[q.v_BdnRecord - 1] = q.v_ComparisonMethod;
  spd_ReplyBody(r, APPI_DIR_COMPAR_METHOD_UPD_CNF, q);
  return nullptr;
}

// ---------------------------------------------------------------- activation, list data

SPD_HANDLER(spd1_32ActivationReq) {
  const t_upv_RcvObject r = Requester(pp_Object);
  if (v_spd_AppiReq != SPD_REQ_NONE) {
    spd_Error(r, SPD_CAUSE_SELECT, SPD_ERR_BUSY);
    return nullptr;
  }
  // This mark makes TableIn send the confirmation when the order table arrives, and keeps other
  // requests out until then.
  v_spd_AppiReq = SPD_REQ_ACTIVATION;
  s_spd_AppiRcvObject = r;
  a_spd_ListConfig[SPD_CLIST].v_InitFlag = SPD_STATE_S;
  spd_ReadClistTable();
  // While a list is being read the state must stay, and spd2_2EepromRecordReadCnf takes the table
  // there. Otherwise the supervisor waits for it in its own state.
  return InInitState() ? nullptr : a_spd_EepromTableOrderInit;
}

SPD_HANDLER(spd1_40ADNListReq) {
  const auto q = upv_Body<t_spd_AppiListStatusReq>(spd_Msg(pp_Object));
  auto* c = rtk_NewMsg<t_phb_AppiListDataCnf>();
  if (c == nullptr) return nullptr;
  const u8 l = spd_ListOfCode(q.v_ListTypeOnAppi);
  // Every request is answered: an empty list, INFNB or an unknown code
  // with all rows zero.
  if (l != SPD_NO_LIST && spd_IsSortable(l) && a_spd_ListConfig[l].v_InitFlag == SPD_STATE_P) {
    const u8 n = a_spd_ListConfig[l].v_VisibleSize;
    // Row i belongs to cache index i, so an empty record is skipped without moving later ones up.
    // Both the list size and the number of rows bound the loop.
    for (u16 i = 0; i < n && i < SPD_LIST_DATA_ROWS; ++i) {
      if (spd4_35SimRecordEmpty(l, static_cast<u8>(i))) continue;
      t_spd_RecordAppi a{};
      spd4_15BuildRecordAppiWithName(l, static_cast<u8>(i), &a);
      // DecodeSimData rewrites the text in place, so the buffer has spare room, with zeros behind
      // the name. At most 20 bytes of the result go into the row.
      char vl_Name[3 * 51 + 1] = {};
      std::memcpy(vl_Name, a.a_Name, sizeof a.a_Name);
      DecodeSimData(vl_Name, a.v_Alphabet);
      std::memcpy(c->a_Rows[i].a_Name, vl_Name, strnlen(vl_Name, 20));
      char d[43] = {};
      u8 k = 0;
      // The international sign is left out: +4912 becomes 4912. The limit of 42 leaves the last
      // byte of d at 0.
      for (u8 j = 0; j < sizeof a.s_PhoneNum.a_PhoneNumber && a.s_PhoneNum.a_PhoneNumber[j] != 0 && k < 42; ++j)
        if (a.s_PhoneNum.a_PhoneNumber[j] != '+') d[k++] = a.s_PhoneNum.a_PhoneNumber[j];
      std::memcpy(c->a_Rows[i].a_PhoneNum, d, k);
    }
  }
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SPD), rtk_MakeIdentity(0, PROCESS_TIPC),
                          APPI_DIR_LIST_DATA_READ_CNF, &c->s_Header.s_FsmHeader);
  return nullptr;
}

// ---------------------------------------------------------------- ACC's indications

SPD_HANDLER(spd1_4NewSimCardInd) {
  (void)pp_Object;
  // The call lists are emptied: every row of the order table unused.
  t_fmm_SaveBlockNameReq w{};
  w.v_BlockName = 0x0C01;
  for (u8 i = 0; i < SPD_CLIST_SIZE; ++i) {
    // A row is four bytes, sublist first and block position second; 127 is the position without
    // its top bit, as spd_LoadClistTable reads it.
    w.a_DataToWrite[4 * i] = 0xFF;
    w.a_DataToWrite[4 * i + 1] = 127;
    w.a_DataToWrite[4 * i + 2] = w.a_DataToWrite[4 * i + 3] = 0xFF;
  }
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPD), rtk_MakeIdentity(0, PROCESS_FMM), MOBI_FMM_SAVE_BLOCKNAME_REQ, w);
  // The same bytes go to the stored block and to the table in RAM, so both agree without reading
  // the block back.
  spd_LoadClistTable(w.a_DataToWrite, sizeof w.a_DataToWrite, true);
  for (u8 s = SPD_FIRST_SUBLIST; s <= SPD_LAST_SUBLIST; ++s) spd_ListStatusInd(s);
  dir_CallLogDelete();
  gv_FlagNewSIM = 1;
  spd5_13SendMsgAppiServices(nullptr);
  return nullptr;
}

SPD_HANDLER(spd1_5RestrModeChgInd) {
  (void)pp_Object;
  const bool vl_Off = !upv1_11FdnRestrictedMode();
  t_spd_AppiChangeModeInd i{};
  i.v_Mode = SPD_MODE_FDN;
  i.v_Status = vl_Off ? SPD_RESTRICTION_OFF : SPD_RESTRICTION_ON;
  i.v_RestrictionLength = 255;
  spd_ToMmiBody(APPI_DIR_CHANGE_MODE_IND, i);
  // Turning the restriction off makes ADN readable again, so it is reread if it is not present.
  // With the restriction on, nullptr leaves the state as it is.
  const t_OperationDescriptor* n = vl_Off ? Reread(SPD_ADN) : nullptr;
  spd5_13SendMsgAppiServices(nullptr);
  return n;
}
