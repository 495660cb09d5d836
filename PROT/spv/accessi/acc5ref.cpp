// SIM supervision: the toolkit's refresh (re-initialising the supervisors
// whose files changed), the SMS supervisor's stored files, and the SIM
// reset.
#include <cstring>

#include "acc0int.h"
#include "rapi.h"
#include "sapi.h"

// Runs the start-up steps again for changed SIM files and resets the card on request. A refresh or
// a stored-files message fills a_Files, GetInitIndexTable marks the steps of those files to run
// again, and acc1_101Automa carries them out; acc5_100EndRefreshCommand later answers the toolkit
// if v_ConfWaited is set. A reset goes through call release, deregistration and activation,
// continued by the handler of each answer, and ends in a new start-up or, on failure, in the
// card-out handling.
void acc1_130RestartFile(u8 vp_IndexId, bool vp_Step);
const t_OperationDescriptor* acc1_4SimCardIn();

namespace {

enum : u8 { STORED_FILES = 64 };
enum : u8 { REFRESH_FULL = 0, REFRESH_FCN = 1, REFRESH_INIT_FCN = 2, REFRESH_INIT = 3 };
enum : u8 { FLAG_STARTUP_FILE = 0x80, FLAG_CSP = 0x02, FLAG_HPLMN = 0x04, FLAG_69 = 0x01 };
enum : u8 { CAUSE_SELECT_OK = 2, CAUSE_OK = 2 };

// The files of the running re-initialisation (bit 7 set: added by ACC).
u8 a_Files[u32{STORED_FILES} + ACC_NB_INIT_SIM_FILES + 1];
u8 v_NbFiles;
// Waiting for the deregistration of a SIM reset.
bool v_ResetDeregWaited;

bool Listed(u8 vp_IndexId) {
  for (u8 i = 0; i < v_NbFiles; ++i)
    if ((a_Files[i] & 0x7F) == vp_IndexId) return true;
  return false;
}

void Add(u8 vp_IndexId) {
  // Bit 7 is ignored in the comparison, so a file is held once, in the form first added; a full
  // list drops further files.
  if (v_NbFiles < sizeof a_Files && !Listed(vp_IndexId & 0x7F)) a_Files[v_NbFiles++] = vp_IndexId;
}

void AddAllStartupFiles() {
  for (u8 l = 0; l < ACC_NB_LISTS; ++l)
    for (const t_acc_InvPrefSubList& f : ar_acc_InvPrefList[l].a_SubList) {
      if (f.v_IndexId == 255) break;
      Add(f.v_IndexId);
    }
}

void AddInitFiles() {
  for (u8 f : arl_InitSimFiles) Add(f);
}

// The re-initialisation table: lists and steps of the listed files marked
// to run again; the files those steps read beyond the list counted.
void GetInitIndexTable() {
  // Starts from success, so acc5_100EndRefreshCommand sends a confirmation unless an error is
  // stored later.
  v_acc_CauseSelect = CAUSE_SELECT_OK;
  v_acc_Cause = CAUSE_OK;
  s_acc_IntValues.v_NbFilesExceeded = 0;
  // UPV_EF_SST pulls in UPV_EF_ADN, counted as one extra file here; bit 7 then keeps its steps out
  // of the mask below.
  if (Listed(UPV_EF_SST) && !Listed(UPV_EF_ADN)) {
    Add(u8{UPV_EF_ADN} | u8{ACC_ADDED_BY_ACC});
    s_acc_IntValues.v_NbFilesExceeded = 1;
  }
  u64 vl_Steps = 0;
  for (u8 i = 0; i < v_NbFiles; ++i) {
    const u8 vl_File = a_Files[i] & 0x7F;
    acc1_130RestartFile(vl_File, true);
    if ((a_Files[i] & ACC_ADDED_BY_ACC) != 0) continue;  // counted once, its step's files not
    for (u8 l = 0; l < ACC_NB_LISTS; ++l)
      for (const t_acc_InvPrefSubList& f : ar_acc_InvPrefList[l].a_SubList) {
        if (f.v_IndexId == 255) break;
        if (f.v_IndexId == vl_File && f.v_InitIdxId < ACC_NB_STEPS) vl_Steps |= u64{1} << f.v_InitIdxId;
      }
  }
  u8 vl_Exceeded = s_acc_IntValues.v_NbFilesExceeded;
  // Counts the unlisted files read by the marked steps: if step 5 is marked and names two such
  // files, the count rises by two. It stops at 63, the most six bits hold.
  for (u8 l = 0; l < ACC_NB_LISTS; ++l)
    for (const t_acc_InvPrefSubList& f : ar_acc_InvPrefList[l].a_SubList) {
      if (f.v_IndexId == 255) break;
      if (f.v_InitIdxId < ACC_NB_STEPS && (vl_Steps >> f.v_InitIdxId & 1) != 0 && f.v_IndexId < 70 &&
          !Listed(f.v_IndexId) && vl_Exceeded < 63)
        ++vl_Exceeded;
    }
  s_acc_IntValues.v_NbFilesExceeded = vl_Exceeded & 0x3F;
}

void SetFilesFrom(const u8* pp_Files, u8 vp_Count, u8 vp_Max) {
  v_NbFiles = 0;
  // The loop is bounded by the array size as well as the received count: a count of 200 with a
  // limit of 61 reads 61 entries.
  for (u8 i = 0; i < vp_Count && i < vp_Max; ++i) Add(pp_Files[i] & 0x7F);
}

}  // namespace

const t_OperationDescriptor* acc5_2RefreshFiles(t_RtkObject* pp_Object) {
  const auto r = acc_Body<t_acc_AppiRefreshReq>(acc_Msg(pp_Object));
  v_acc_FlagRefresh = 1;
  v_acc_FileRefreshed = 0;
  SetFilesFrom(r.a_IndexId, r.v_NumFiles, ACC_REFRESH_FILES);
  switch (r.v_InitType) {
    case REFRESH_FULL:
      v_NbFiles = 0;
      AddAllStartupFiles();
      v_acc_CurrRegState = ACC_REG_LIMITED;
      break;
    case REFRESH_FCN: {
      bool vl_Full = false;
      for (u8 i = 0; i < v_NbFiles; ++i) {
        const u8 f = a_Files[i];
        if (acc3_141GetFilesWithMinimumInit(f)) vl_Full = true;
        if (f == ACC_EF_CSP) v_acc_FileRefreshed |= FLAG_CSP;
        if (f == ACC_EF_HPLMN) v_acc_FileRefreshed |= FLAG_HPLMN;
        if (f == ACC_ROW_STK_69) v_acc_FileRefreshed |= FLAG_69;
      }
      // Done after the loop, because AddInitFiles extends the list and the loop would then set
      // flags for files the toolkit did not name.
      if (vl_Full) {
        v_acc_FileRefreshed |= FLAG_STARTUP_FILE;
        AddInitFiles();
      }
      // The start-up flag alone leaves the registration state as it is: 0x80 does not lower it,
      // 0x82 does.
      if ((v_acc_FileRefreshed & ~FLAG_STARTUP_FILE) != 0) v_acc_CurrRegState = ACC_REG_LIMITED;
      break;
    }
    case REFRESH_INIT_FCN:
      AddInitFiles();
      v_acc_CurrRegState = ACC_REG_LIMITED;
      break;
    case REFRESH_INIT:
      v_NbFiles = 0;
      AddInitFiles();
      v_acc_CurrRegState = ACC_REG_LIMITED;
      break;
    default: break;
  }
  // Set before the steps start, as acc5_100EndRefreshCommand answers only while it is set.
  s_acc_IntValues.v_ConfWaited = 1;
  GetInitIndexTable();
  return acc1_101Automa();
}

const t_OperationDescriptor* acc5_3SmsStored(t_RtkObject* pp_Object) {
  const auto r = acc_Body<t_acc_SpvSmsStoredInd>(acc_Msg(pp_Object));
  SetFilesFrom(r.a_IndexId, r.v_NumFiles, ACC_SMS_STORED_FILES);
  // GetInitIndexTable resets the cause to success; saving it keeps an error already stored for a
  // running refresh.
  const u8 vl_Select = v_acc_CauseSelect, vl_Cause = v_acc_Cause;
  GetInitIndexTable();
  v_acc_CauseSelect = vl_Select;
  v_acc_Cause = vl_Cause;
  return acc1_101Automa();
}

const t_OperationDescriptor* acc5_100EndRefreshCommand() {
  if (s_acc_IntValues.v_ConfWaited) {
    if (v_acc_CauseSelect == CAUSE_SELECT_OK) {
      t_acc_CauseMsg* pl_Cnf = rtk_NewMsg<t_acc_CauseMsg>(sizeof(t_upv_AppiMsgHeader) + 4);
      if (pl_Cnf != nullptr) {
        // The confirmation carries the number of extra files, one more with FLAG_69 set: 3 becomes
        // 4.
        pl_Cnf->v_CauseSelect = static_cast<u8>(s_acc_IntValues.v_NbFilesExceeded +
                                                ((v_acc_FileRefreshed & FLAG_69) != 0 ? 1 : 0));
        rap1_01SendAppiMessage(PROCESS_ACC, 0, PROCESS_STK, 0, APPI_ACC_REFRESH_CNF, &pl_Cnf->s_Header.s_FsmHeader);
      }
    } else {
      t_acc_CauseMsg* pl_Err = rtk_NewMsg<t_acc_CauseMsg>(sizeof(t_upv_AppiMsgHeader) + 4);
      if (pl_Err != nullptr) {
        pl_Err->v_CauseSelect = v_acc_CauseSelect;
        pl_Err->v_Cause = v_acc_Cause;
        rap1_01SendAppiMessage(PROCESS_ACC, 0, PROCESS_STK, 0, APPI_ACC_REFRESH_ERR, &pl_Err->s_Header.s_FsmHeader);
      }
    }
  }
  // Cleared last, since the answer above depends on these values; a second call then sends
  // nothing.
  s_acc_IntValues.v_ConfWaited = 0;
  v_acc_FileRefreshed = 0;
  v_acc_FlagRefresh = 0;
  return nullptr;
}

// ---------------------------------------------------------------- SIM reset

namespace {
const t_OperationDescriptor* Activate() {
  acc_SendByte(PROCESS_SAP, MOBI_SAP_ACTIVATE_CARD_REQ, 1);
  return ar_acc_SimToolkit;
}
}  // namespace

const t_OperationDescriptor* acc5_10ResetReq(t_RtkObject* pp_Object) {
  upv0_30StoreRcvMsg(pp_Object, &s_acc_ProcessId);
  acc2_10ReleaseCalls(255);
  return ar_acc_SimToolkit;
}

const t_OperationDescriptor* acc5_11ResetCallRsp(t_RtkObject*) {
  // Comes before acc4_201RestartProcess, which clears the step marks that acc4_120SvcSendingReq
  // needs to find the owners to notify.
  acc4_200ReinitProcess(UPV_SIM_ACCESS_NONE);
  acc4_201RestartProcess();
  v_ResetDeregWaited = acc1_111WouldDeregister(ACC_REG_LIMITED);
  return v_ResetDeregWaited ? ar_acc_SimToolkit : Activate();
}

const t_OperationDescriptor* acc5_12ResetDeregCnf(t_RtkObject*) {
  // Ignores a confirmation the reset is not waiting for, so that a repeated one does not activate
  // the card again.
  if (!v_ResetDeregWaited) return nullptr;
  v_ResetDeregWaited = false;
  return Activate();
}

const t_OperationDescriptor* acc5_13ActivateCnf(t_RtkObject*) {
  // With v_acc_TermProfReset set no application is answered: the ACC_LIST_PHASE list is marked
  // undone and acc1_101Automa takes the start-up on from there.
  if (v_acc_TermProfReset) {
    v_acc_TermProfReset = 0;
    acc_SetListComplete(ACC_LIST_PHASE, false);
    return acc1_101Automa();
  }
  acc_AppiEmpty(s_acc_ProcessId.v_ProcessName, s_acc_ProcessId.v_ProcessInst, APPI_ACC_RESET_CNF);
  return acc1_4SimCardIn();
}

const t_OperationDescriptor* acc5_14ActivateErr(t_RtkObject* pp_Object) {
  const auto e = acc_Body<t_sap_MobiErr>(acc_Msg(pp_Object));
  if (!v_acc_TermProfReset) {
    t_acc_CauseMsg* pl_Err = rtk_NewMsg<t_acc_CauseMsg>(sizeof(t_upv_AppiMsgHeader) + 4);
    if (pl_Err != nullptr) {
      pl_Err->v_CauseSelect = e.v_CauseSelect;
      pl_Err->v_Cause = upv0_90DecodeSimErrorCause(acc_Msg(pp_Object));
      rap1_01SendAppiMessage(PROCESS_ACC, 0, s_acc_ProcessId.v_ProcessName, s_acc_ProcessId.v_ProcessInst,
                             APPI_ACC_RESET_ERR, &pl_Err->s_Header.s_FsmHeader);
    }
  }
  v_acc_TermProfReset = 0;
  // The blocked state it returns is ignored: after a failed activation the process goes back to
  // its first state.
  acc1_2SimCardOut();
  return ar_acc_FirstState;
}
