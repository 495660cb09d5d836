// The end of a dedicated connection: normal release under T3110 (Nro, Nrt
// with SAPI 3 going first) and the loss of the link (Lro, Lrt), where MM
// may ask for a call re-establishment on one of the six strongest cells.
#include <cstring>

#include "lint.h"
#include "rrm05ded.h"

namespace {

enum : u8 {
  ABORT_LOCAL = 0, REL_SAPI3_REFUSED = 4, REL_REEST_FAILED = 3, REL_ABORTED = 4, MAC_ERR_PACKET_L1 = 21,
  CTX_IDLE_BACK = 7, CHECK_SYSINFO_1_2 = 2, CHECK_SYSINFO_3_4 = 1, ERR_LIMIT_REEST = 14, MS_GSM_ONLY = 1,
};
enum : u32 {
  GD_LRO_MESSAGE = 0x0C100400, GD_LRO_NO_CELL = 0x0C100402, GD_LRO_UNIT_DATA = 0x0C100800,
  GD_LRO_UNIT_NOT_RR = 0x0C100801, GD_NRO_SAPI3_ESTABLISHED = 0x0C120400,
};

void Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }
bool GprsCell() { return p_rrm_CampedCellPtr != nullptr && rrm80_05GprsSupportedIncell(p_rrm_CampedCellPtr); }
// The PSI timer is touched only if the camped cell supports GPRS; a missing camped cell counts as
// no support.
void StopPsiTimer() {
  if (GprsCell()) rrm51_10StopTimer(T_PSI_1_13);
}
const Ph_CcchInd_t* Ccch() { return rrm_BodyAs<const Ph_CcchInd_t>(p_rrm_InFsmMsgPtr); }

// An abort that was asked for (1) is confirmed, any other end is indicated with its cause. The
// mark is cleared last because the choice depends on it.
void AbortAnswer(u8 vp_Cause) {
  if (v_rrm_Abort == 1) {
    rrm54_29CreRrAbortCnf();
  } else {
    rrm54_02CreRrAbortInd(vp_Cause);
  }
  v_rrm_Abort = 0;
}

// The first RACH control octet of an SI1 to SI4 block.
const u8* RachOctet(const u8* d) {
  // The offsets count from the pseudo length octet. In SI3, three header octets, cell identity 2,
  // location area 5, control channel 3, cell options 1 and cell selection 2 give 16; in SI4, 3 + 5
  // + 2 give 10.
  switch (d[2]) {
    case RRM_MT_SI1: return d + 19;
    case RRM_MT_SI2: return d + 20;
    case RRM_MT_SI3: return d + 16;
    case RRM_MT_SI4: return d + 10;
    default: return nullptr;
  }
}

// The cell under test failed: marked, and the search goes on.
const t_OperationDescriptor* NextCell() {
  // The flag is set before the search continues, so the failed cell is already marked when the
  // next one is chosen. With no re-establishment under way the state is kept.
  rrm60_35SetFlag(3);
  return v_rrm_ReestabOngoing == 1 ? rr02_09ContinueReestablishment() : nullptr;
}

// A re-establishment cell found: the kept request goes back to RR, which
// starts the access from idle.
const t_OperationDescriptor* CellFound() {
  rrm51_10StopTimer(T_RRM_CELL_REEST);
  // Timer and flag are cleared first, so neither an expiry nor a later block can act on a search
  // that has already succeeded.
  v_rrm_ReestabOngoing = 0;
  rrm51_13SendKeptMessage(RR_ESTABLISH_REQ);
  rrm18_03CopyDedicatedBaListInIdleBaList();
  rrm52_11CreIdleReq(RRM_IDLE_NORMAL);
  rrm63_02CreMultiCtxReq(CTX_IDLE_BACK);
  rrm51_10StopTimer(T_PSI_1_13);
  rrm80_20NMOChangeIndNeeded(3);
  v_rrm_NoSysInfoReqToL1 = 0;
  v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
  return s_rrm_Idl;
}

// The normal release confirmed on SAPI 0.
const t_OperationDescriptor* Released() {
  rrm51_10StopTimer(T3110);
  rrm55_04SendCiphIndToMMI(2);
  if (v_rrm_Abort == 1) {
    rrm54_29CreRrAbortCnf();
  } else {
    rrm54_10CreRrRelInd(RRM_SAPI_0, RRM_REL_NORMAL);
  }
  v_rrm_Abort = 0;
  // An uplink TBF access was waiting behind this connection and MAC still needs an answer: a
  // response if it had asked to stop, otherwise an error for its start request.
  if (rrm42_12AccessIsForUlTbf()) {
    if (v_rrm_StopMacReceivedInEs0) {
      rrm70_06CreStopMacProcedureRsp();
    } else {
      rrm70_04CreStartMacProcedureErr(MAC_ERR_PACKET_L1);
    }
  }
  rrm18_03CopyDedicatedBaListInIdleBaList();
  // Must follow the copy, which clears the validity bit when the dedicated list is not valid. The
  // idle list is marked valid again unless the full BCCH has to be decoded.
  if (!rrm_Flag(RRM_DECODE_FULL_BCCH)) s_rrm_IdleBaCells.v_Header |= RRM_BA_VALIDITY;
  v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
  return rr02_03InitCellRes(RRM_CR_BACK_TO_IDLE);
}

}  // namespace

// ---------------------------------------------------------------- shared

void rrm18_03CopyDedicatedBaListInIdleBaList() {
  T_neighbor_cell_data& rl_Idle = s_rrm_IdleBaCells;
  const T_neighbor_cell_data& rl_Ded = s_rrm_DedicatedBaCells;
  const bool vl_Bis = rrm60_53IsSysInfoBisSupported(), vl_Ter = rrm60_54IsSysInfoTerSupported();
  // A valid dedicated list replaces the idle channels, filtered and unfiltered, so that idle mode
  // can go on with the neighbours known from the call.
  if (rl_Ded.v_Header & RRM_BA_VALIDITY) {
    std::memcpy(rl_Idle.rf_nei_cell_channels, rl_Ded.rf_nei_cell_channels, sizeof rl_Idle.rf_nei_cell_channels);
    std::memcpy(s_rrm_UnfilteredIdleBaCells.rf_nei_cell_channels, s_rrm_UnfilteredDedicatedBaCells.rf_nei_cell_channels,
                sizeof s_rrm_UnfilteredIdleBaCells.rf_nei_cell_channels);
    u8 vl_Keep = RRM_BA_STATE_SI | RRM_BA_IND;
    if (vl_Bis) vl_Keep |= RRM_BA_STATE_SIBIS;
    if (vl_Ter) vl_Keep |= RRM_BA_STATE_SITER;
    // Bits in vl_Keep come from the dedicated header, the rest stay as they were in idle, and
    // validity is set. If SI2bis is not supported, its idle bit is therefore left alone.
    rl_Idle.v_Header = static_cast<u8>((rl_Idle.v_Header & ~vl_Keep) | (rl_Ded.v_Header & vl_Keep) | RRM_BA_VALIDITY);
    return;
  }
  // With no valid dedicated list the idle channels stay, but their state bits are dropped. The
  // SI2ter bit goes only when both SI2bis and SI2ter are supported.
  u8 vl_Drop = RRM_BA_STATE_SI | RRM_BA_STATE_SIBIS | RRM_BA_VALIDITY;
  if (vl_Bis && vl_Ter) vl_Drop |= RRM_BA_STATE_SITER;
  rl_Idle.v_Header = static_cast<u8>(rl_Idle.v_Header & ~vl_Drop);
}

// Judges the cell that sent the current block, so a CCCH indication must be current. The searched
// cell is set as soon as it is found, the camped cell only if the checks succeed.
bool rrm57_07ReestPossible(u8 vp_CheckType) {
  const Ph_CcchInd_t* ind = Ccch();
  const u8* r = RachOctet(ind->Data);
  T_cell_info* c = rrm_FindCell(ind->Arfcn);
  if (r == nullptr || c == nullptr) return false;
  p_rrm_SearchedCellPtr = c;
  // RE bit: 1 = re-establishment not allowed in the cell.
  if ((r[0] & 0x01) || !rrm64_04CrNormalPriorityCell(c)) return false;
  // C1 and the location area are tested only for SI3 and SI4, the blocks that carry this data. The
  // limit excludes -5 itself: -5 fails, -4 passes.
  if (vp_CheckType == CHECK_SYSINFO_3_4) {
    rrm58_07CalculateC1(c);
    if (c->c1 <= -5 || !rrm60_31SelectedPlmn(c->lai)) return false;
  }
  p_rrm_CampedCellPtr = c;
  return true;
}

// ---------------------------------------------------------------- Lro

RRM_HANDLER(rr16_01Lro_DL_RELEASE_IND) {
  rrm_Take(pp_Object);
  AbortAnswer(ABORT_LOCAL);
  rrm55_04SendCiphIndToMMI(2);
  // MM now has until this timer expires to ask for a re-establishment; rr16_03Lro_RR_ESTABLISH_REQ
  // stops it, and its expiry leads back to idle.
  rrm51_09StartTimer(T_RRM_EXIT_REEST);
  rrm52_11CreIdleReq(RRM_IDLE_NORMAL);
  // While this is 1, a changed SI6 does not lead to a new system information request.
  v_rrm_NoSysInfoReqToL1 = 1;
  rrm80_20NMOChangeIndNeeded(3);
  if (rrm42_12AccessIsForUlTbf()) rrm70_04CreStartMacProcedureErr(MAC_ERR_PACKET_L1);
  return nullptr;
}

RRM_HANDLER(rr16_02Lro_T_RRM_EXIT_REEST) {
  rrm_Take(pp_Object);
  v_rrm_TimmerReestabRunning = 0;
  v_rrm_NoSysInfoReqToL1 = 0;
  StopPsiTimer();
  return rr02_03InitCellRes(RRM_CR_BACK_TO_IDLE);
}

RRM_HANDLER(rr16_03Lro_RR_ESTABLISH_REQ) {
  rrm_Take(pp_Object);
  // Only the main connection can be re-established. A SAPI 3 request is refused and the exit timer
  // runs on.
  if (rrm54_16EstReqForSapi3()) {
    rrm54_10CreRrRelInd(RRM_SAPI_3, REL_SAPI3_REFUSED);
    return nullptr;
  }
  rrm51_10StopTimer(T_RRM_EXIT_REEST);
  // A request kept earlier is freed before its pointer is overwritten. The new message is linked
  // because it is needed after this handler ends, when CellFound() sends it again.
  rrm54_14DallocEstMsg();
  RtkLinkMemory(p_rrm_InFsmMsgPtr);
  p_rrm_KeptEstabMessagePtr = p_rrm_InFsmMsgPtr;
  rrm60_25InitReestablishment();
  v_rrm_ReestabOngoing = 1;
  rrm51_09StartTimer(T_RRM_CELL_REEST);
  return rr02_09ContinueReestablishment();
}

RRM_HANDLER(rr16_04Lro_MPH_CCCH_IND) {
  rrm_Take(pp_Object);
  const Ph_CcchInd_t* ind = Ccch();
  const T_radio_freq_no vl_Arfcn = ind->Arfcn;
  T_cell_info* c = rrm_FindCell(vl_Arfcn);
  const bool vl_UnderTest = c != nullptr && c == p_rrm_SearchedCellPtr;
  if (rrm52_03BadFrameCcchInd()) {
    if (c == nullptr) {
      Gd(GD_LRO_MESSAGE);
      return nullptr;
    }
    // Bad blocks are counted only for the cell under test, since the limit is not even asked for
    // other cells. Reaching it moves the search on.
    if (!vl_UnderTest || rrm60_27MaxValueReached(ERR_LIMIT_REEST) != 1) return nullptr;
    return NextCell();
  }
  if (c == nullptr) {
    Gd(GD_LRO_NO_CELL);
    return nullptr;
  }
  const u8* d = ind->Data;
  if ((d[1] & 0x0F) != 0x06) return nullptr;
  // Blocks of other known cells are stored for evaluation but do not influence the cell under
  // test.
  if (!vl_UnderTest) {
    rrm57_09StoreSysinfo(RRM_STORE_EVALUATED, 2);
    return nullptr;
  }
  const u8 t = d[2];
  u8 vl_Check = 0;
  switch (t) {
    case RRM_MT_SI13: case RRM_MT_SI7: case RRM_MT_SI8: case 0x21: case 0x22: case 0x24: case 0x3F: case 0x39:
    case 0x3A:
      return nullptr;
    case RRM_MT_SI1: case RRM_MT_SI2: case RRM_MT_SI2BIS: case RRM_MT_SI2TER: vl_Check = CHECK_SYSINFO_1_2; break;
    case RRM_MT_SI3: case RRM_MT_SI4: vl_Check = CHECK_SYSINFO_3_4; break;
    default:
      Gd(GD_LRO_MESSAGE | t);
      return nullptr;
  }
  if (v_rrm_ReestabOngoing != 1) return nullptr;
  // Has to come before the check, because rrm57_07ReestPossible takes the location area from the
  // stored cell data and not from the block.
  rrm57_09StoreSysinfo(RRM_STORE_CAMPED, 1);
  // SI2bis and SI2ter carry no RACH control octets of their own.
  if (RachOctet(d) != nullptr && !rrm57_07ReestPossible(vl_Check)) return NextCell();
  // One good block is not enough: the cell is kept under test until its system information is
  // complete, and only then is the final acceptance made.
  if (!rrm57_17SysinfoCompleted()) return nullptr;
  p_rrm_SearchedCellPtr = c;
  if (!rrm58_16CellAccepted() || !rrm60_31SelectedPlmn(c->lai)) return NextCell();
  return CellFound();
}

RRM_HANDLER(rr16_05Lro_T_RRM_CELL_REEST) {
  rrm_Take(pp_Object);
  v_rrm_TimerCellReselectRunning = 0;
  v_rrm_ReestabOngoing = 0;
  // Time is up, so the kept request is dropped and MM is told with a release that the
  // re-establishment failed.
  rrm54_14DallocEstMsg();
  rrm54_10CreRrRelInd(RRM_SAPI_0, REL_REEST_FAILED);
  v_rrm_NoSysInfoReqToL1 = 0;
  if (v_rrm_MsMode != MS_GSM_ONLY) StopPsiTimer();
  return rr02_03InitCellRes(RRM_CR_BACK_TO_IDLE);
}

// MM's data cannot go anywhere once the connection is ending.
RRM_HANDLER(rr16_06Lro_RR_DATA_REQ) {
  rrm_Take(pp_Object);
  return nullptr;
}

RRM_HANDLER(rr16_07Lro_RR_ACT_REQ) {
  rrm_Take(pp_Object);
  // An activation request ends the re-establishment attempt: the kept request is freed and its
  // failure reported before the PLMN is looked at.
  rrm54_14DallocEstMsg();
  rrm54_10CreRrRelInd(RRM_SAPI_0, REL_REEST_FAILED);
  const u8 vl_Mode = rrm_BodyAs<const T_rr_act_req>(p_rrm_InFsmMsgPtr)->ms_mode;
  if (rrm54_18NewPlmn()) {
    v_rrm_MsMode = vl_Mode;
    rrm51_10StopTimer(T_RRM_CELL_REEST);
    // No known cell belongs to the wanted PLMN, so the databases are deleted and a fresh power
    // scan starts in Sel.
    if (!rrm54_19NoPlmnReq() && !rrm58_27OneCellNewPlmnFound()) {
      v_rrm_PowerReqIntervall = 0;
      rrm60_19DeleteCellDataBases(1);
      rrm55_03sendFieldBarInfoToMMI(1);
      rrm80_20NMOChangeIndNeeded(3);
      v_rrm_BaList = rrm54_01BaListFound();
      rrm52_18CrePowerReq(0);
      lint02_04SetLastServingCell(0xFFFF);
      return s_rrm_Sel;
    }
    return rr02_03InitCellRes(RRM_CR_NEW_PLMN);
  }
  if (p_rrm_CampedCellPtr != nullptr && rr62_01LaiInForbidenList(p_rrm_CampedCellPtr->lai)) {
    return rr02_03InitCellRes(RRM_CR_PATH_LOSS);
  }
  v_rrm_MsMode = vl_Mode;
  // A request for mode 2 gets no confirmation here.
  if (vl_Mode != 2) rrm_SendActCnf();
  return nullptr;
}

RRM_HANDLER(rr16_08Lro_DL_UNIT_DATA_IND) {
  rrm_Take(pp_Object);
  if (v_rrm_CampedStatus == RRM_CAMPED_NORMAL) return nullptr;
  const auto* m = rrm_BodyAs<const T_l3_message>(p_rrm_InFsmMsgPtr);
  // The length test stands first, so msg[0] and msg[1] are read only if present. Here the type is
  // at index 1, not 2 as in a CCCH block, because no pseudo length octet precedes it.
  if (m->length < 2 || (m->msg[0] & 0x0F) != 0x06) {
    Gd(GD_LRO_UNIT_NOT_RR);
    return nullptr;
  }
  switch (m->msg[1]) {
    case RRM_MT_SI5: case RRM_MT_SI5BIS: rrm57_15Sysinfo5Changed(m); break;
    case RRM_MT_SI6:
      // The comparison is on the left so that it runs for each SI6, even while requests to layer 1
      // are held back.
      if (rrm57_16Sysinfo6Changed(m) && v_rrm_NoSysInfoReqToL1 == 0) rrm52_15CreModeSysinfoReq();
      break;
    default: Gd(GD_LRO_UNIT_DATA); break;
  }
  return nullptr;
}

RRM_HANDLER(rr16_09Lro_RR_ABORT_REQ) {
  rrm_Take(pp_Object);
  // The abort can come while MM's request is awaited or during the cell search, so both timers are
  // stopped.
  rrm51_10StopTimer(T_RRM_EXIT_REEST);
  rrm51_10StopTimer(T_RRM_CELL_REEST);
  v_rrm_ReestabOngoing = 0;
  rrm54_14DallocEstMsg();
  // A mark of 2 suppresses the release indication; the abort is confirmed in both cases, after any
  // release.
  if (v_rrm_Abort != 2) rrm54_10CreRrRelInd(RRM_SAPI_0, REL_ABORTED);
  v_rrm_Abort = 0;
  rrm54_29CreRrAbortCnf();
  StopPsiTimer();
  return rr02_03InitCellRes(RRM_CR_BACK_TO_IDLE);
}

// ---------------------------------------------------------------- Lrt

RRM_HANDLER(rr17_01Lrt_DL_RELEASE_IND) {
  rrm_Take(pp_Object);
  v_rrm_ReestabOngoing = 0;
  return nullptr;
}

// ---------------------------------------------------------------- Nro, Nrt

RRM_HANDLER(rr18_01Nro_DL_RELEASE_IND) {
  rrm_Take(pp_Object);
  // Only the release of SAPI 0 ends the connection; one for SAPI 3 leaves the state as it is.
  if (!rrm53_13RelIndForSapi0()) return nullptr;
  return Released();
}

RRM_HANDLER(rr18_02Nro_T3110_EXPIRED) {
  rrm_Take(pp_Object);
  v_rrm_T3110Running = 0;
  // The peer has not confirmed in time, so the link is released locally. The state stays Nro,
  // where the release indication for SAPI 0 completes the work through Released().
  rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_0);
  return nullptr;
}

RRM_HANDLER(rrm18_04Nro_DL_ESTABLISH_IND) {
  rrm_Take(pp_Object);
  // A SAPI 3 link set up during the release is reported and taken down locally again, while the
  // release of SAPI 0 goes on.
  if (!rrm53_11EstIndForSapi3()) return nullptr;
  Gd(GD_NRO_SAPI3_ESTABLISHED);
  rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_3);
  return nullptr;
}

RRM_HANDLER(rr19_01Nrt_DL_RELEASE_IND) {
  rrm_Take(pp_Object);
  return nullptr;
}
