// Phonebook supervisor: its variables, replies, indications, the state
// tables and the process start.
#include "din3gd.h"
#include "hfdfmm.h"
#include "rapi.h"
#include "sapi.h"
#include "spd0int.h"

// Keeps the phonebook's shared state, routes each message to a handler according to the current
// state, and builds the answers. spd0_0InitInstance creates the single process instance and resets
// the variables. The tables then lead from a_spd_InitProcess through the order-table read to
// a_spd_Ready, with one further state for each list being loaded and others for a client's read,
// update, invalidate or rehabilitate. Handlers use the helpers here to find records in the cache
// and to answer the requester stored in s_spd_AppiRcvObject or s_spd_SpvRcvObject, so those must
// stay filled until the answer has gone.
alignas(4) u8 a_spd_Phonebook[SPD_CACHE_SIZE];
t_spd_ListConfig a_spd_ListConfig[SPD_NB_LISTS];
t_spd_RecordRAMEeprom a_spd_CLIST[SPD_CLIST_SIZE];
// Both arrays are indexed by the sub-list number minus SPD_FIRST_SUBLIST, not by the list number
// itself.
u8 a_spd_EepromListConfig[SPD_NB_SUBLISTS], a_spd_CallsListUcs2Config[SPD_NB_SUBLISTS];
t_spd_PhoneNumRecordSort* a_spd_PhoneNumArraySort;
// These are only pointers, null after the reset. The tables they point to hold v_spd_SortCapacity
// entries each.
t_spd_RecordSort *a_spd_ArraySort, *a_spd_ArrayPinyinSearch, *a_spd_ArraySearchByInitials, *a_spd_ArraySearchTemp;
u8* a_spd_ArrayComparisonMethod;
u16 v_spd_SortCapacity, v_spd_NbSortRecord;
t_spd_InitConfig s_spd_InitConfig;
u8 v_spd_InitToBeAborted, v_spd_InitToBeRestarted;
bool v_spd_FirstInit, gv_ChecksumFinish;
u8 v_spd_AppiReq, v_spd_InitAfterRehabilitate;
// The client's request and the start-up request are stored apart, so serving a client while a list
// loads does not lose the address for the start-up answer.
t_upv_RcvObject s_spd_AppiRcvObject, s_spd_SpvRcvObject;
u8 v_spd_PhoneNumLevel, v_spd_PhoneNumListTypeOnAppi;
u16 v_spd_PhoneNumNbSubRecord;
char a_spd_PhoneNumSearchString[11];
t_OperationType v_spd_PhoneNumOpType;
u16 gv_NbFound, gv_FirstFound, v_CountInitialsSearchIndex;
char a_SearchedString_Initials[42], a_SearchedString_Stroke[40];

u8 gv_AdnRealSize, gv_FdnRealSize, gv_AdnNameLength, gv_FdnNameLength, gv_OwnNameLength, gv_SdnNameLength,
    gv_FdnAdnNotAvailableFlag;
u8 gv_EXT1MaxRecord, gv_EXT2MaxRecord, gv_EXT3MaxRecord, gv_EXT4MaxRecord;

// ---------------------------------------------------------------- helpers

u8 spd_ListOfCode(u16 vp_Code) {
  // Zero entries mark lists without a client code. Skipping them keeps a code of 0 from matching
  // one of them and returning a real list.
  for (u8 i = 0; i < 21; ++i)
    if (ar_spd_SpvDirListToAppiList[i] != 0 && ar_spd_SpvDirListToAppiList[i] == vp_Code) return i;
  // A code that combines several lists equals no single entry, so it ends here as well as an
  // unknown one.
  return SPD_NO_LIST;
}

u8* spd_Record(u8 vp_List, u8 vp_Index) {
  // The caller must pass an index inside the list, and the list must already have its cache area,
  // since p_RamAddress is null after the reset. With 236-byte records, index 2 starts 472 bytes
  // into the area.
  return a_spd_ListConfig[vp_List].p_RamAddress + static_cast<u32>(vp_Index) * ka_spd_RamRecordSize[vp_List];
}

u8 spd_SimRecordLength(u8 vp_List) {
  const t_spd_ListConfig& c = a_spd_ListConfig[vp_List];
  // For the lists that are not main lists, v_NameLength holds the whole record length, so nothing
  // is added.
  if (!spd_IsMain(vp_List)) return c.v_NameLength;
  // The alpha field is followed by 12 number bytes and the two satellite ids, 14 in all, and BDN
  // has one byte more. An alpha length of 10 gives 24, or 25 for BDN. The result is one byte, so
  // the alpha length must not exceed 241, or 240 for BDN.
  return static_cast<u8>(c.v_SIMNameLength + (vp_List == SPD_BDN ? 15 : 14));
}

void spd_Gd(u8 vp_Level, u8 vp_Function, u8 vp_Site) {
  // Packs the place of the report into one word: module in the top byte, function in bits 8 to 15,
  // site in the low byte. Function 5, site 2 gives 0x61000502.
  din3_0GeneralDefense(vp_Level, static_cast<u32>(SPD_MODULE) << 24 | vp_Function << 8 | vp_Site);
}

t_MsgHeader* spd_Msg(const t_RtkObject* pp_Object) { return pp_Object->u_ReceivedObj.p_MessageAddress; }

void spd_Reply(const t_upv_RcvObject& rp_Rcv, t_OperationType vp_Op, t_MsgHeader* pp_Msg, u16 vp_Length) {
  // Neither send call below takes a length, so it has to be in the header before the message
  // leaves.
  pp_Msg->v_Length = vp_Length;
  // ACC is addressed directly as a process, with its stored instance. Other requesters are reached
  // through the router.
  if (rp_Rcv.v_ProcessName == PROCESS_ACC) {
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SPD), rtk_MakeIdentity(rp_Rcv.v_ProcessInst, PROCESS_ACC),
                            vp_Op, pp_Msg);
    return;
  }
  rap1_01SendAppiMessage(PROCESS_SPD, 0, rp_Rcv.v_ProcessName, rp_Rcv.v_ProcessInst, vp_Op, pp_Msg);
}

void spd_Error(const t_upv_RcvObject& rp_Rcv, u8 vp_CauseSelect, u8 vp_Cause, const u8* pp_Tail,
               u16 vp_TailLength) {
  // Header, two cause bytes and tail, rounded up to a multiple of 4. With a header that is itself
  // a multiple of 4, a 3-byte tail makes 5 body bytes, which become 8.
  const u16 vl_Length = static_cast<u16>((sizeof(t_upv_AppiMsgHeader) + 2 + vp_TailLength + 3) & ~3u);
  auto* m = rtk_NewMsg<t_upv_AppiMsgHeader>(vl_Length);
  // Without a message buffer the error is dropped and the requester gets no answer.
  if (m == nullptr) return;
  u8* b = reinterpret_cast<u8*>(m + 1);
  b[0] = vp_CauseSelect;
  b[1] = vp_Cause;
  // The tail pointer defaults to null, so the copy is skipped when there is no tail.
  if (vp_TailLength != 0) std::memcpy(b + 2, pp_Tail, vp_TailLength);
  // The answer's code is derived from the stored request's code, so rp_Rcv must still describe the
  // request being refused.
  spd_Reply(rp_Rcv, upv_OpWithKind(rp_Rcv.v_OperationType, UPV_ERR), &m->s_FsmHeader, vl_Length);
}

void spd_RecordErr(const t_upv_RcvObject& rp_Rcv, u16 vp_Code, u8 vp_Record, u8 vp_CauseSelect, u8 vp_Cause) {
  // The body starts as zeros because spd_ReplyBody copies the whole structure, header included,
  // into the message. Fields not set here are sent as 0.
  t_spd_AppiRecordErr e{};
  e.v_CauseSelect = vp_CauseSelect;
  e.v_Cause = vp_Cause;
  e.v_ListTypeOnAppi = vp_Code;
  e.v_RecordIdPhysical = vp_Record;
  spd_ReplyBody(rp_Rcv, upv_OpWithKind(rp_Rcv.v_OperationType, UPV_ERR), e);
}

void spd5_40SendMsgEndInit(u8 vp_InitId) {
  // Start-up steps requested without confirmation end silently. Otherwise the answer goes to the
  // requester saved in s_spd_SpvRcvObject.
  if (s_spd_InitConfig.v_Confirm != ACC_CONFIRMATION) return;
  t_acc_SpvStartInitCnf c{};
  c.v_InitId = vp_InitId;
  c.v_NextInitId = ACC_NO_NEXT_INIT;
  spd_ReplyBody(s_spd_SpvRcvObject, SPV_START_INIT_CNF, c);
}

void spd_SendInitErr(u8 vp_InitId, u8 vp_CauseSelect, u8 vp_Cause) {
  // The same condition as for the positive answer, so a step requested without confirmation also
  // fails silently.
  if (s_spd_InitConfig.v_Confirm != ACC_CONFIRMATION) return;
  t_acc_SpvStartInitErr e{};
  e.v_CauseSelect = vp_CauseSelect;
  e.v_Cause = vp_Cause;
  e.v_InitId = vp_InitId;
  e.v_NextInitId = ACC_NO_NEXT_INIT;
  spd_ReplyBody(s_spd_SpvRcvObject, SPV_START_INIT_ERR, e);
}

// Computes one access byte for each of the 16 service rows. With a requester the result is a
// confirmation to it, and with null it is an unsolicited indication to the MMI.
void spd5_13SendMsgAppiServices(const t_upv_RcvObject* pp_Requester) {
  t_upv_AppiServicesInd s{};
  for (u8 i = 0; i < 16; ++i) {
    const t_spd_ServiceRow& r = ka_spd_ServiceRows[i];
    u8 v;
    // The two switching services depend on the FDN or BDN mode and not on a list's load state, so
    // they are handled before any list is looked at.
    if (r.v_Kind == 2) {
      v = upv1_14FdnChangeMode();
    } else if (r.v_Kind == 3) {
      v = upv1_8ActivationStatus(UPV_EF_BDN) == UPV_STATUS_YES ? 2 : 1;
    } else if (r.v_List == SPD_CLIST) {
      // Call-list services are granted outright, with neither a file access test nor a look at the
      // load state.
      v = UPV_ACCESS_ALLOWED;
    } else {
      // Update services ask for the same file with the write flag added. Read services use the
      // plain file id.
      const u16 vl_Id = ar_spd_ListTypeToIndexId[r.v_List] | (r.v_Kind == 1 ? UPV_ACCESS_WRITE : 0);
      v = upv1_13TestAllAccessFiles(vl_Id);
      const u8 vl_State = a_spd_ListConfig[r.v_List].v_InitFlag;
      // State Q overrides whatever the access test gave. States R and S replace only a granted
      // result, so a refusal keeps its own code. Since the reset puts the lists in state S,
      // granted services show '!' until their list changes state.
      if (vl_State == SPD_STATE_Q)
        v = 1;
      else if (upv_AccessGranted(v) && (vl_State == SPD_STATE_R || vl_State == SPD_STATE_S))
        v = '!';
    }
    s.a_AccConditions[i] = v;
  }
  if (pp_Requester != nullptr) {
    s.v_ServiceBloc = 0;
    spd_ReplyBody(*pp_Requester, APPI_DIR_SERVICES_CNF, s);
  } else {
    spd_ToMmiBody(APPI_DIR_SERVICES_IND, s);
  }
}

// vp_List must be below 21, the size of the code table read first. The structure belongs to the
// caller, and only the list fields are written.
void spd_FillListStatus(u8 vp_List, t_spd_AppiListStatusCnf* pp_Cnf) {
  pp_Cnf->v_ListTypeOnAppi = ar_spd_SpvDirListToAppiList[vp_List];
  if (spd_IsSubList(vp_List)) {
    const u8 n = a_spd_EepromListConfig[vp_List - SPD_FIRST_SUBLIST];
    // A call sub-list has no free places to report, so visible size, SIM size and filled count are
    // the same number: 5 stored calls give 5 in all three.
    pp_Cnf->v_NbTotalRecordInListVisible = pp_Cnf->v_NbTotalRecordInListSIM = pp_Cnf->v_NbFullRecordInList = n;
    pp_Cnf->v_NbUCS2RecordInList = a_spd_CallsListUcs2Config[vp_List - SPD_FIRST_SUBLIST];
    pp_Cnf->v_PhoneNumberLengthAllowed = 41;
    pp_Cnf->v_NameLength = SPD_CLIST_NAME;
    pp_Cnf->v_BcAllowed = 1;
    pp_Cnf->v_FirstInList = pp_Cnf->v_LastInList = pp_Cnf->v_FirstFreeInList = 0;
    return;
  }
  const t_spd_ListConfig& c = a_spd_ListConfig[vp_List];
  pp_Cnf->v_NbTotalRecordInListVisible = c.v_VisibleSize;
  pp_Cnf->v_NbTotalRecordInListSIM = c.v_RealSize;
  pp_Cnf->v_NbFullRecordInList = c.v_NbFull;
  pp_Cnf->v_NbUCS2RecordInList = c.v_NbUCS2;
  const u8 vl_Ext = spd4_72ExtListAssociated(vp_List), vl_Ccp = spd4_75CcpListAssociated(vp_List);
  // A number may have 41 characters only if the list has an extension list whose file is
  // accessible, otherwise 21. The SPD_NO_LIST test must come first, because that value is not a
  // valid index for the file table. The bearer flag below follows the same pattern with the CCP
  // list.
  pp_Cnf->v_PhoneNumberLengthAllowed =
      vl_Ext != SPD_NO_LIST && upv_AccessGranted(upv1_13TestAllAccessFiles(ar_spd_ListTypeToIndexId[vl_Ext])) ? 41
                                                                                                              : 21;
  pp_Cnf->v_NameLength = c.v_NameLength;
  pp_Cnf->v_BcAllowed =
      vl_Ccp != SPD_NO_LIST && upv_AccessGranted(upv1_13TestAllAccessFiles(ar_spd_ListTypeToIndexId[vl_Ccp])) ? 1
                                                                                                             : 0;
  pp_Cnf->v_FirstInList = c.v_FirstInList;
  pp_Cnf->v_LastInList = c.v_LastInList;
  pp_Cnf->v_FirstFreeInList = c.v_FirstFreeInList;
}

void spd_ListStatusInd(u8 vp_List) {
  t_spd_AppiListStatusInd s{};
  spd_FillListStatus(vp_List, &s);
  spd_ToMmiBody(APPI_DIR_LIST_STATUS_IND, s);
}

const t_OperationDescriptor* spd_State() {
  // Starts as null, so the caller gets null if the call sets no state.
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_SPD, 0, &s);
  return s;
}

const t_OperationDescriptor* spd_ReturnState() {
  // With no state stored, as after the reset, a finished request returns to Ready.
  return s_spd_AppiRcvObject.a_CurrentState != nullptr ? s_spd_AppiRcvObject.a_CurrentState : a_spd_Ready;
}

// ---------------------------------------------------------------- state tables

namespace {
// The tables handed to the unexpected-event report. No count is passed, so the null entry must
// stay last, and a new state table has to be added here too.
const t_upv_FsmTable ka_States[] = {
    {a_spd_InitProcess}, {a_spd_Common},     {a_spd_Ready},     {a_spd_EepromTableOrderInit},
    {a_spd_Read},        {a_spd_Update},     {a_spd_Rehabilitate}, {a_spd_Invalidate},
    {a_spd_InitADN},     {a_spd_InitFDN},    {a_spd_InitMSISDN}, {a_spd_InitSDN},
    {a_spd_InitInfnb},   {a_spd_InitCLIST},  {a_spd_InitBDN},    {a_spd_InitMBOXN},
    {a_spd_InitCCPE},    {a_spd_InitCCP},    {a_spd_InitEXTE},   {a_spd_InitEXT1},
    {a_spd_InitEXT2},    {a_spd_InitEXT3},   {a_spd_InitEXT4},   {nullptr}};

// The SAP answers are derived from their requests and follow them if those change. The two SMM
// codes are fixed values.
enum : t_OperationType {
  SMM_RECORD_READ_CNF = 0x2FB1, SMM_RECORD_UPDATE_CNF = 0x2FB9,
  SAP_RECORD_READ_ERR = sap_Err(MOBI_SAP_RECORD_READ_REQ), SAP_RECORD_UPDATE_ERR = sap_Err(MOBI_SAP_RECORD_UPDATE_REQ),
  SAP_INVALIDATE_CNF = sap_Cnf(MOBI_SAP_FILE_INVALIDATE_REQ), SAP_INVALIDATE_ERR = sap_Err(MOBI_SAP_FILE_INVALIDATE_REQ),
  SAP_REHABILITATE_CNF = sap_Cnf(MOBI_SAP_FILE_REHABILITATE_REQ),
  SAP_REHABILITATE_ERR = sap_Err(MOBI_SAP_FILE_REHABILITATE_REQ),
};

// Start-up requests lie 8 codes apart, so step 3 is the ADN request plus 24. The step numbers
// follow the order of SPD_INIT_STATES in spd0int.h: ADN is 0, MBOXN is 3 and CLIST is 14.
#define SPD_STEP(n) static_cast<t_OperationType>(SPV_DIR_START_INIT_ADN_REQ + (n) * 8)
// The messages held back while a list loads: all 15 start-up requests and the restriction mode
// change. RTK_OP_LIST_END closes the list and must remain last.
constexpr t_OperationType ka_InitWaiting[] = {
    SPD_STEP(0), SPD_STEP(1), SPD_STEP(2),  SPD_STEP(3),  SPD_STEP(4),  SPD_STEP(5),  SPD_STEP(6), SPD_STEP(7),
    SPD_STEP(8), SPD_STEP(9), SPD_STEP(10), SPD_STEP(11), SPD_STEP(12), SPD_STEP(13), SPD_STEP(14),
    SPV_DIR_RESTRICT_MODE_CHG_IND, RTK_OP_LIST_END};
}  // namespace

// Reports the event against the state tables and returns null, so it names no new state.
SPD_HANDLER(spd1_0DefaultCase) {
  upv0_70UnexpectedEvent(SPD_MODULE, PROCESS_SPD, ka_States, pp_Object);
  return nullptr;
}

// Does the same as the default case: the SIM and parameter-store answers that Ready lists for it
// are reported as unexpected events.
SPD_HANDLER(spd1_15EmptyRoutine) { return spd1_0DefaultCase(pp_Object); }

// ROW takes the next state from the handler's return value, while STAY names none and keeps the
// current state. A handler that has to change state therefore needs ROW.
#define ROW(handler, op) {{handler}, RTK_STATE_FROM_HANDLER, op}
#define STAY(handler, op) {{handler}, nullptr, op}
// Saves any message not matched above it for a later state, so it belongs at the end of a table.
#define DEFER_ALL {{nullptr}, nullptr, RTK_OP_SAVE}

// Until the list information arrives, only services and number checks are answered and the rest is
// saved. Here the next state is fixed by the row, whereas a_spd_Common leaves it to the same
// handler.
const t_OperationDescriptor a_spd_InitProcess[] = {
    {{spd1_3ListInfoInd}, a_spd_EepromTableOrderInit, SPV_LIST_INFO_IND},
    STAY(spd1_1ServicesReq, APPI_DIR_SERVICES_REQ),
    STAY(spd1_14CheckRestrictionReq, SPV_DIR_CHECK_PHONE_NUMBER_REQ),
    DEFER_ALL,
};

// Only the answer with the call-list order table moves on from here. Everything else, client
// requests included, waits.
const t_OperationDescriptor a_spd_EepromTableOrderInit[] = {
    ROW(spd2_4EepromTableOrderInit, MOBI_FMM_READ_BLOCKNAME_CNF),
    DEFER_ALL,
};

// Rows shared by Ready and the list-loading states, which continue here after their own rows. This
// is how client requests are served while a list is still loading. The default row must be last,
// as it takes whatever is left.
const t_OperationDescriptor a_spd_Common[] = {
    STAY(spd1_1ServicesReq, APPI_DIR_SERVICES_REQ),
    STAY(spd1_20NewStatusInd, SPV_NEW_STATUS_IND),
    ROW(spd1_6DeleteReq, APPI_DIR_DELETE_REQ),
    STAY(spd1_7ListStatusReq, APPI_DIR_LIST_STATUS_REQ),
    ROW(spd1_8ReadReq, APPI_DIR_READ_REQ),
    ROW(spd1_9ReadNextReq, APPI_DIR_READ_NEXT_REQ),
    ROW(spd1_10ReadPreviousReq, APPI_DIR_READ_PREVIOUS_REQ),
    ROW(spd1_11SaveReq, APPI_DIR_SAVE_REQ),
    ROW(spd1_12ChangeModeReq, APPI_DIR_CHANGE_MODE_REQ),
    ROW(spd1_13RestrictionReq, APPI_DIR_RESTRICTION_REQ),
    ROW(spd1_14CheckRestrictionReq, APPI_DIR_CHECK_PHONE_NUMBER_REQ),
    ROW(spd1_14CheckRestrictionReq, SPV_DIR_CHECK_PHONE_NUMBER_REQ),
    ROW(spd1_30CompMethodReadReq, APPI_DIR_COMPAR_METHOD_READ_REQ),
    ROW(spd1_31CompMethodUpdReq, APPI_DIR_COMPAR_METHOD_UPD_REQ),
    ROW(spd1_32ActivationReq, APPI_DIR_ACTIVATION_REQ),
    STAY(spd1_4NewSimCardInd, SPV_NEW_SIM_CARD_IN_IND),
    ROW(spd1_3ListInfoInd, SPV_LIST_INFO_IND),
    STAY(spd1_40ADNListReq, APPI_DIR_LIST_DATA_READ_REQ),
    STAY(spd1_0DefaultCase, RTK_OP_DEFAULT),
};

// One handler takes all 15 start-up requests. These rows must come before the continue row,
// because a_spd_Common has none for them and would report them as unexpected.
const t_OperationDescriptor a_spd_Ready[] = {
#define SPD_START_ROW(n) ROW(spd1_2StartInitReq, SPD_STEP(n)),
    SPD_START_ROW(0) SPD_START_ROW(1) SPD_START_ROW(2) SPD_START_ROW(3) SPD_START_ROW(4) SPD_START_ROW(5)
    SPD_START_ROW(6) SPD_START_ROW(7) SPD_START_ROW(8) SPD_START_ROW(9) SPD_START_ROW(10) SPD_START_ROW(11)
    SPD_START_ROW(12) SPD_START_ROW(13) SPD_START_ROW(14)
#undef SPD_START_ROW
    ROW(spd1_5RestrModeChgInd, SPV_DIR_RESTRICT_MODE_CHG_IND),
    STAY(spd1_15EmptyRoutine, MOBI_SAP_FILE_ENQUIRE_CNF),
    STAY(spd1_15EmptyRoutine, MOBI_SAP_RECORD_READ_CNF),
    STAY(spd1_15EmptyRoutine, SMM_RECORD_READ_CNF),
    STAY(spd1_15EmptyRoutine, SAP_RECORD_READ_ERR),
    STAY(spd1_15EmptyRoutine, SAP_INVALIDATE_CNF),
    STAY(spd1_15EmptyRoutine, SAP_REHABILITATE_CNF),
    STAY(spd1_15EmptyRoutine, MOBI_SAP_RECORD_UPDATE_CNF),
    STAY(spd1_15EmptyRoutine, SMM_RECORD_UPDATE_CNF),
    STAY(spd1_15EmptyRoutine, MOBI_FMM_READ_BLOCKNAME_CNF),
    {{nullptr}, a_spd_Common, RTK_OP_CONTINUE},
};

// A client read in progress. SIM answers come under two codes and share one handler, and other
// messages are saved so that no second request overwrites the stored one.
const t_OperationDescriptor a_spd_Read[] = {
    ROW(spd3_5SimRecordReadCnf, MOBI_SAP_RECORD_READ_CNF),
    ROW(spd3_5SimRecordReadCnf, SMM_RECORD_READ_CNF),
    ROW(spd3_7RecordReadSimErrorInd, SAP_RECORD_READ_ERR),
    ROW(spd3_6EepromRecordReadCnf, MOBI_FMM_READ_BLOCKNAME_CNF),
    DEFER_ALL,
};

const t_OperationDescriptor a_spd_Update[] = {
    ROW(spd3_8SimRecordUpdateCnf, MOBI_SAP_RECORD_UPDATE_CNF),
    ROW(spd3_8SimRecordUpdateCnf, SMM_RECORD_UPDATE_CNF),
    ROW(spd3_9RecordUpdSimErrorInd, SAP_RECORD_UPDATE_ERR),
    DEFER_ALL,
};

// Rehabilitate and invalidate have separate success handlers but share spd3_4InvaRehaSimErrorInd,
// which therefore serves two states.
const t_OperationDescriptor a_spd_Rehabilitate[] = {
    ROW(spd3_1SimRehabilCnf, SAP_REHABILITATE_CNF),
    ROW(spd3_4InvaRehaSimErrorInd, SAP_REHABILITATE_ERR),
    DEFER_ALL,
};

const t_OperationDescriptor a_spd_Invalidate[] = {
    ROW(spd3_3SimInvalCnf, SAP_INVALIDATE_CNF),
    ROW(spd3_4InvaRehaSimErrorInd, SAP_INVALIDATE_ERR),
    DEFER_ALL,
};

// One state per list: its reads' answers, its own start-up request again,
// the other start-up requests deferred, then the common rows.
#define SPD_INIT_TAIL(n)                                                \
  ROW(spd2_5InitInterruptionOnReInit, SPD_STEP(n)),                     \
      {{.p_OpTypeToMemorize = ka_InitWaiting}, nullptr, RTK_OP_SAVE}, \
      {{nullptr}, a_spd_Common, RTK_OP_CONTINUE}
// For lists whose record answers may come under either the SAP or the SMM code.
#define SPD_SIM_ROWS                                          \
  ROW(spd2_1SimRecordReadCnf, MOBI_SAP_RECORD_READ_CNF),      \
      ROW(spd2_1SimRecordReadCnf, SMM_RECORD_READ_CNF),       \
      ROW(spd2_3InitSimErrorInd, SAP_RECORD_READ_ERR)
// As above without the SAP read confirmation, used for CCPE and EXTE.
#define SPD_SMM_ROWS                                    \
  ROW(spd2_1SimRecordReadCnf, SMM_RECORD_READ_CNF),     \
      ROW(spd2_3InitSimErrorInd, SAP_RECORD_READ_ERR)
#define SPD_FMM_ROW ROW(spd2_2EepromRecordReadCnf, MOBI_FMM_READ_BLOCKNAME_CNF)

// The step number must be the list's own. Its row comes before the deferral row, which also
// contains that code, so a repeated start request interrupts the load instead of being saved.
const t_OperationDescriptor a_spd_InitADN[] = {SPD_SIM_ROWS, SPD_FMM_ROW, SPD_INIT_TAIL(0)};
const t_OperationDescriptor a_spd_InitFDN[] = {SPD_SIM_ROWS, SPD_FMM_ROW, SPD_INIT_TAIL(1)};
const t_OperationDescriptor a_spd_InitMSISDN[] = {SPD_SIM_ROWS, SPD_FMM_ROW, SPD_INIT_TAIL(2)};
const t_OperationDescriptor a_spd_InitMBOXN[] = {SPD_SIM_ROWS, SPD_FMM_ROW, SPD_INIT_TAIL(3)};
const t_OperationDescriptor a_spd_InitSDN[] = {SPD_SIM_ROWS, SPD_FMM_ROW, SPD_INIT_TAIL(4)};
// Takes SAP answers only. An SMM or parameter-store answer would fall through to the default row
// of a_spd_Common.
const t_OperationDescriptor a_spd_InitInfnb[] = {ROW(spd2_1SimRecordReadCnf, MOBI_SAP_RECORD_READ_CNF),
                                                 ROW(spd2_3InitSimErrorInd, SAP_RECORD_READ_ERR), SPD_INIT_TAIL(5)};
const t_OperationDescriptor a_spd_InitBDN[] = {SPD_SIM_ROWS, SPD_FMM_ROW, SPD_INIT_TAIL(6)};
const t_OperationDescriptor a_spd_InitCCPE[] = {SPD_SMM_ROWS, SPD_FMM_ROW, SPD_INIT_TAIL(7)};
const t_OperationDescriptor a_spd_InitCCP[] = {SPD_SIM_ROWS, SPD_FMM_ROW, SPD_INIT_TAIL(8)};
const t_OperationDescriptor a_spd_InitEXTE[] = {SPD_SMM_ROWS, SPD_FMM_ROW, SPD_INIT_TAIL(9)};
const t_OperationDescriptor a_spd_InitEXT1[] = {SPD_SIM_ROWS, SPD_FMM_ROW, SPD_INIT_TAIL(10)};
const t_OperationDescriptor a_spd_InitEXT2[] = {SPD_SIM_ROWS, SPD_FMM_ROW, SPD_INIT_TAIL(11)};
const t_OperationDescriptor a_spd_InitEXT3[] = {SPD_SIM_ROWS, SPD_FMM_ROW, SPD_INIT_TAIL(12)};
const t_OperationDescriptor a_spd_InitEXT4[] = {SPD_SIM_ROWS, SPD_FMM_ROW, SPD_INIT_TAIL(13)};
const t_OperationDescriptor a_spd_InitCLIST[] = {SPD_SIM_ROWS, SPD_FMM_ROW, SPD_INIT_TAIL(14)};

// ---------------------------------------------------------------- start

namespace {
void spd0_1Initialization() {
  // Fills the cache with 0xFF, the value that marks an extension record as free, instead of zeros,
  // which would look like contents.
  std::memset(a_spd_Phonebook, 0xFF, sizeof a_spd_Phonebook);
  std::memset(a_spd_CLIST, 0xFF, sizeof a_spd_CLIST);
  spd_ClistInit();
  std::memset(a_spd_ListConfig, 0, sizeof a_spd_ListConfig);
  // Must follow the clearing above, which would otherwise wipe the state again. The lists start in
  // state S, with no cache area and no sizes.
  for (t_spd_ListConfig& c : a_spd_ListConfig) c.v_InitFlag = SPD_STATE_S;
  std::memset(a_spd_EepromListConfig, 0, sizeof a_spd_EepromListConfig);
  std::memset(a_spd_CallsListUcs2Config, 0, sizeof a_spd_CallsListUcs2Config);
  // The sort tables are only forgotten, not released, so this reset belongs at process start,
  // before any are set up.
  a_spd_PhoneNumArraySort = nullptr;
  a_spd_ArraySort = a_spd_ArrayPinyinSearch = a_spd_ArraySearchByInitials = a_spd_ArraySearchTemp = nullptr;
  a_spd_ArrayComparisonMethod = nullptr;
  v_spd_SortCapacity = v_spd_NbSortRecord = 0;
  // SPD_NO_LIST in both fields means that no list is being loaded.
  s_spd_InitConfig = {SPD_NO_LIST, SPD_NO_LIST, 0, 0};
  v_spd_InitToBeAborted = v_spd_InitToBeRestarted = 0;
  v_spd_FirstInit = true;
  gv_ChecksumFinish = false;
  v_spd_AppiReq = SPD_REQ_NONE;
  v_spd_InitAfterRehabilitate = 0;
  // Clearing the client object also clears its saved state, which makes spd_ReturnState fall back
  // to Ready.
  s_spd_AppiRcvObject = s_spd_SpvRcvObject = {};
  v_spd_PhoneNumLevel = SPD_LEVEL_NONE;
  v_spd_PhoneNumListTypeOnAppi = 0;
  v_spd_PhoneNumNbSubRecord = 0;
  std::memset(a_spd_PhoneNumSearchString, 0, sizeof a_spd_PhoneNumSearchString);
  gv_NbFound = gv_FirstFound = v_CountInitialsSearchIndex = 0;
  gv_AdnRealSize = gv_FdnRealSize = gv_AdnNameLength = gv_FdnNameLength = gv_OwnNameLength = gv_SdnNameLength = 0;
  gv_FdnAdnNotAvailableFlag = 0;
  gv_EXT1MaxRecord = gv_EXT2MaxRecord = gv_EXT3MaxRecord = gv_EXT4MaxRecord = 0;
}
}  // namespace

// Entry point of the phonebook process. Calling it again would empty the cache and forget any
// pending requester.
void spd0_0InitInstance() {
  upv0_4CreateInstance(PROCESS_SPD);
  spd0_1Initialization();
}
