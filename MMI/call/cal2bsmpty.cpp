// Swap and multiparty replies.
#include "calint.h"

// Applies swap and multiparty replies to the states in ga_CallTrack. A confirmation moves entries
// between the active, held and multiparty states, while a refusal writes a two-part text to the
// edit buffer and leaves the states alone except in one split case. Both multiparty handlers
// compare the reply's operation with gv_MptyOp, which must still hold the requested operation when
// the reply comes.
u8 gv_MptyOp = CAL_MPTY_BUILD, gv_MptyOpCnf = CAL_MPTY_BUILD, gv_NewMptyBuilt = 1;

void cal2_3SwapCnf() {
  const bool vl_MptyActive = cal4_3IsCallInState(CALL_MPTYACTIVE_STATE);
  const bool vl_MptyHeld = cal4_3IsCallInState(CALL_MPTYONHOLD_STATE);
  // s is read once per entry, so an entry moved by one branch is not moved back by the next. With
  // an active multiparty and a held call, the held call becomes active and the multiparty members
  // become held.
  for (t_CallTrackElement& c : ga_CallTrack) {
    const u8 s = c.v_State;
    if (vl_MptyActive) {
      if (s == CALL_ONHOLD_STATE) c.v_State = CALL_ACTIVE_STATE;
      else if (s == CALL_MPTYACTIVE_STATE) c.v_State = CALL_MPTYONHOLD_STATE;
    } else if (vl_MptyHeld) {
      if (s == CALL_ACTIVE_STATE) c.v_State = CALL_ONHOLD_STATE;
      else if (s == CALL_MPTYONHOLD_STATE) c.v_State = CALL_MPTYACTIVE_STATE;
    } else {
      if (s == CALL_ACTIVE_STATE) c.v_State = CALL_ONHOLD_STATE;
      else if (s == CALL_ONHOLD_STATE) c.v_State = CALL_ACTIVE_STATE;
    }
  }
}

void cal2_1MptyCnf(const t_spc_AppiMptyCnf& rp_Cnf) {
  gv_MptyOpCnf = rp_Cnf.v_MptyOperation;
  if (gv_MptyOpCnf != gv_MptyOp) {
    cal_Report(cal_Gd(2, 1, 1));
    return;
  }
  switch (gv_MptyOpCnf) {
    case CAL_MPTY_BUILD:
      // Counted before the loop below moves entries into the multiparty; afterwards the new
      // members would be counted too.
      gv_NewMptyBuilt = cal5_4NumCallsInMpty() == 0 ? 1 : 0;
      for (u8 i = 1; i < CALL_NB_ENTRIES; ++i) {
        const u8 s = ga_CallTrack[i].v_State;
        if (s == CALL_ACTIVE_STATE || s == CALL_ONHOLD_STATE || s == CALL_MPTYONHOLD_STATE)
          ga_CallTrack[i].v_State = CALL_MPTYACTIVE_STATE;
      }
      break;
    case CAL_MPTY_HOLD:
      for (u8 i = 1; i < CALL_NB_ENTRIES; ++i)
        if (ga_CallTrack[i].v_State == CALL_MPTYACTIVE_STATE) ga_CallTrack[i].v_State = CALL_MPTYONHOLD_STATE;
      break;
    case CAL_MPTY_RETRIEVE:
      for (t_CallTrackElement& c : ga_CallTrack)
        if (c.v_State == CALL_MPTYONHOLD_STATE) c.v_State = CALL_MPTYACTIVE_STATE;
      break;
    case CAL_MPTY_SPLIT:
      // The status list has no slot for entry 0: call 1 reads slot 0, call 2 reads slot 1. A
      // member not marked active there stays in the multiparty, now on hold.
      for (u8 i = 1; i < CALL_NB_ENTRIES; ++i)
        if (ga_CallTrack[i].v_State == CALL_MPTYACTIVE_STATE)
          ga_CallTrack[i].v_State =
              rp_Cnf.a_CallIdListStatus[i - 1] == SPC_STATUS_ACTIVE ? CALL_ACTIVE_STATE : CALL_MPTYONHOLD_STATE;
      break;
    default: break;
  }
}

void cal2_2MptyErr(const t_spc_AppiMptyErr& e) {
  if (e.v_MptyOperation != gv_MptyOp) cal_Report(cal_Gd(2, 2, 1));
  if (e.v_MptyOperation == CAL_MPTY_SPLIT && e.v_CauseSelect == CAL_SELECT_SPV &&
      e.v_Cause == CAL_CAUSE_UNKNOWN_CALL) {
    // The unknown call's entry is cleared, and the refusal text is still written below.
    cal4_0InitCallInfo(gv_IndexMpty);
    cal_Report(cal_Gd(2, 2, 0));
  }
  const char* pl_Op;
  switch (e.v_MptyOperation) {
    case CAL_MPTY_RETRIEVE: pl_Op = "Retrieve"; break;
    case CAL_MPTY_HOLD: pl_Op = "Hold"; break;
    case CAL_MPTY_BUILD: pl_Op = "Build multiparty"; break;
    default: pl_Op = "Split multiparty"; break;
  }
  const char* pl_Reason = "Not performed";
  if (e.v_CauseSelect == CAL_SELECT_LOCAL && e.v_Cause == 0x26) {
    pl_Reason = "Time out";
  } else if (e.v_CauseSelect == CAL_SELECT_SS_ERROR) {
    switch (e.v_Cause) {
      case 16: pl_Reason = "Illegal"; break;
      case 17: pl_Reason = "Impossible"; break;
      case 20: pl_Reason = "Incompatible"; break;
      case 21: pl_Reason = "Not supported"; break;
      case 34: pl_Reason = "System failure"; break;
      case 126: pl_Reason = "Too many users"; break;
      case 127: pl_Reason = "No resources"; break;
      default: break;
    }
  }
  cal_EditBuffer(pl_Op, pl_Reason);
}
