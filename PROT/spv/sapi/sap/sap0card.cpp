// SIM access: bringing the card up, PIN commands and deactivation, the
// card driver's errors, removal, sleep and the process's timers.
#include "din3gd.h"
#include "rtkpool.h"
#include "sap0tab.h"
#include "tipc.h"
#include "upvi.h"

namespace {

constexpr t_ProcessIdentity Self() { return rtk_MakeIdentity(0, PROCESS_SAP); }

// The result stays null if the kernel call stores nothing, so a comparison with s_sap_Ready then
// simply fails.
const t_OperationDescriptor* CurrentState() {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_SAP, 0, &s);
  return s;
}

// SAP_DIR_DCS is set during the card's start, once the SELECT of SAP_DF_GSM has been answered with
// 94 04. BuildPath makes the same substitution for later file requests.
u16 DfGsm() { return sap_Flag(SAP_DIR_DCS) ? SAP_DF_DCS : SAP_DF_GSM; }

// Reset at 3 V, leaving the first voltage behind.
const t_OperationDescriptor* ResetAt3V() {
  // Clearing SAP_SIM_FIRST_VOLTAGE makes this a single fallback: the next failure passes straight
  // through StartFailed instead of coming back here. SAP_DIR_DCS goes too, so that the new attempt
  // starts again with SAP_DF_GSM.
  sap_Clear(SAP_SIM_FIRST_VOLTAGE | SAP_SIM_VOLTAGE_CHANGE_NEEDED | SAP_DIR_DCS);
  sap_Reset(SAP_RESET_3V);
  return s_sap_Init;
}

// The card could not be brought up: the activation's ERR, or card out for
// a detected card; the card is switched off.
const t_OperationDescriptor* StartFailed(u8 vp_Sw1, u8 vp_Sw2) {
  // A failure at the first voltage is not final. Nothing is released or reported yet, so the
  // prepared reply waits for the outcome at 3 V.
  if (sap_Flag(SAP_SIM_FIRST_VOLTAGE)) return ResetAt3V();
  const bool vl_Activation = sap_Flag(SAP_ACTIVATE_CARD);
  const t_ProcessIdentity vl_To = s_sap_ReplyTo;
  // Drops the prepared confirmation or card-in indication, so that the receiver gets the failure
  // message alone.
  sap_ReleasePending();
  if (vl_Activation) {
    sap_SendErr(vl_To, MOBI_SAP_ACTIVATE_CARD_ERR, SAP_INDEX_ACTIVATION, SAP_CAUSE_STATUS_WORDS, vp_Sw1, vp_Sw2);
  } else {
    sap_SendEmpty(rtk_MakeIdentity(0, PROCESS_ACC), MOBI_SAP_SIM_CARD_OUT_IND);
  }
  sap_Clear(SAP_SIM_CARD_OK | SAP_COMMUNICATION_SET | SAP_POLLING_STK);
  sap_Disconnect(vp_Sw1);
  return s_sap_CardOff;
}

// The card is up: clock, the prepared reply, the master told.
const t_OperationDescriptor* CardUp(u8 vp_Characteristics) {
  // Bits 0, 2 and 3 choose the stored clock status: 0x00 gives SAP_CLOCK_NO_STOP, 0x05 gives
  // SAP_CLOCK_HIGH because bit 2 is tested first, and 0x01 gives SAP_CLOCK_STOP_ALLOWED. The flag
  // and the driver message below look at bit 0 alone.
  const u8 b = vp_Characteristics;
  if ((b & 0x0D) == 0) {
    v_sap_ClockStatus = SAP_CLOCK_NO_STOP;
  } else if (b & 0x04) {
    v_sap_ClockStatus = SAP_CLOCK_HIGH;
  } else {
    v_sap_ClockStatus = SAP_CLOCK_STOP_ALLOWED;
  }
  if (b & 0x01) {
    sap_Set(SAP_CLOCK_STOP);
  } else {
    sap_Clear(SAP_CLOCK_STOP);
  }
  t_hsmc_TdaSetCardClockReq sl_Clock{};
  sl_Clock.v_ClockStatus = (b & 0x01) ? SAP_CLOCK_STOP_ALLOWED : SAP_CLOCK_NO_STOP;
  rtk_SendMsg(Self(), rtk_MakeIdentity(0, PROCESS_HSMC), TDA_SET_CARD_CLOCK_REQ, sl_Clock);
  // This is MOBI_SAP_SIM_CARD_IN_IND for a detected card or the activation's confirmation,
  // whichever was prepared when the start began. It must go before sap_ReleasePending, which would
  // free it.
  sap_SendReply();
  sap_ReleasePending();
  sap_Set(SAP_SIM_CARD_OK);
  // With the voltage flags gone, a later driver error is no longer answered with a fallback to 3 V
  // in sap0_22SemErrorInd.
  sap_Clear(SAP_SIM_FIRST_VOLTAGE | SAP_SIM_VOLTAGE_CHANGE_NEEDED | SAP_ACTIVATE_CARD);
  dpram_send_SIM_NO(1);
  return sap0_46IddleMode();
}

// Card out (or a driver problem) told to ACC; the card switched off.
const t_OperationDescriptor* Disconnected(u8 vp_Type) {
  sap_ReleasePending();
  sap_Clear(SAP_SIM_CARD_OK | SAP_COMMUNICATION_SET | SAP_POLLING_STK);
  sap_StopTimer(SAP_TIMER_PRESENCE);
  sap_StopTimer(SAP_TIMER_SLEEP);
  sap_Disconnect(vp_Type);
  return s_sap_CardOff;
}

void CardOutToAcc() { sap_SendEmpty(rtk_MakeIdentity(0, PROCESS_ACC), MOBI_SAP_SIM_CARD_OUT_IND); }

// The driver's error type travels in the SW1 field. SAP_CAUSE_DRIVER tells the receiver not to
// read it as a status word.
void DriverErrorToAcc(u8 vp_Type) {
  sap_SendErr(rtk_MakeIdentity(0, PROCESS_ACC), MOBI_SAP_ERROR_IND, SAP_INDEX_DRIVER, SAP_CAUSE_DRIVER, vp_Type, 0);
}

// A PIN code for VERIFY: four digits, then digits or 0xFF.
u32 CheckPin(const u8* pp_Code) {
  // Each position is checked by itself: 1234 followed by 0xFF bytes returns 0, 123 followed by
  // 0xFF fails at the fourth position with SAP_GD_VERIFY_DIGITS, and 1234A fails at the fifth with
  // SAP_GD_VERIFY_PADDING.
  for (u8 i = 0; i < SAP_PIN_LENGTH; ++i) {
    const bool vl_Digit = pp_Code[i] >= '0' && pp_Code[i] <= '9';
    if (i < 4 && !vl_Digit) return SAP_GD_VERIFY_DIGITS;
    if (i >= 4 && !vl_Digit && pp_Code[i] != 0xFF) return SAP_GD_VERIFY_PADDING;
  }
  return 0;
}

}  // namespace

void sap0_0Initialisation() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_SAP, &vl_Instance);
  RtkInitQueue(&s_sap_PrivQueue);
}

// ---- Bringing the card up --------------------------------------------------------

const t_OperationDescriptor* sap0_50SemActivate(t_RtkObject*) {
  sap_Clear(SAP_SIM_FIRST_VOLTAGE | SAP_SIM_VOLTAGE_CHANGE_NEEDED);
  sap_ResetVariables();
  // Both flags announce an attempt at 1.8 V that may still fall back to 3 V. SAP_ACTIVATE_CARD was
  // cleared by sap_ResetVariables, so a failed start is reported to ACC as card out and not as an
  // activation error.
  sap_Set(SAP_SIM_FIRST_VOLTAGE | SAP_SIM_VOLTAGE_CHANGE_NEEDED);
  sap_Reset(SAP_RESET_1V8);
  // Has to follow sap_ResetVariables, which releases whatever reply is pending.
  sap_PrepareReply(rtk_MakeIdentity(0, PROCESS_ACC), MOBI_SAP_SIM_CARD_IN_IND, sizeof(t_MsgHeader));
  sap_StartTimer(SAP_TIMER_DETECTED, SAP_TICKS_DETECTED, 0);
  return nullptr;
}

const t_OperationDescriptor* sap0_56SemActivateCardReq(t_RtkObject* pp_Object) {
  t_sap_ActivateCardReq r;
  sap_Body(pp_Object, &r);
  const t_ProcessIdentity vl_From = r.s_Header.s_Transmitter;
  // An invalid request is refused before any variable changes. In Ready the process goes through
  // sap0_46IddleMode, so deferred requests still get their turn.
  if (r.v_SimReset > 1) {
    sap_SendErr(vl_From, MOBI_SAP_ACTIVATE_CARD_ERR, SAP_INDEX_ACTIVATION, SAP_CAUSE_INVALID_REQUEST, 0, 0);
    return CurrentState() == s_sap_Ready ? sap0_46IddleMode() : s_sap_CardOff;
  }
  const bool vl_FirstVoltage = sap_Flag(SAP_SIM_FIRST_VOLTAGE);
  sap_ResetVariables();
  // Set after sap_ResetVariables, which keeps just the two voltage flags. StartFailed uses this
  // flag to answer the requester with MOBI_SAP_ACTIVATE_CARD_ERR.
  sap_Set(SAP_ACTIVATE_CARD);
  sap_PrepareReply(vl_From, MOBI_SAP_ACTIVATE_CARD_CNF, sizeof(t_MsgHeader));
  if (!vl_FirstVoltage) sap_Clear(SAP_SIM_FIRST_VOLTAGE | SAP_SIM_VOLTAGE_CHANGE_NEEDED);
  sap_Reset(vl_FirstVoltage ? SAP_RESET_1V8 : SAP_RESET_3V);
  return s_sap_Init;
}

const t_OperationDescriptor* sap0_54SemInitResetCardCnf(t_RtkObject* pp_Object) {
  t_hsmc_TdaResetCardCnf r;
  v_sap_SIMVoltage = sap_Body(pp_Object, &r)->v_VoltageValue;
  sap0_44SelectDirectory(DfGsm());
  return nullptr;
}

// The usual sequence is SELECT, 9F with a length, GET RESPONSE, then 90 00 or 91 with the
// directory's data. For example 9F 16 leads to GET RESPONSE with P3 0x16, that is 22 bytes. The
// length is also kept in v_sap_LengthStatus for later STATUS commands.
const t_OperationDescriptor* sap0_55SemInitAnswerFromCardCnf(t_RtkObject* pp_Object) {
  const t_sap_Answer a = sap0_47ReadAnswer(pp_Object);
  if (a.v_Sw1 == 0x9F) {
    v_sap_LengthStatus = a.v_Sw2;
    sap_SendSimple(SAP_INS_GET_RESPONSE, a.v_Sw2);
    return s_sap_Init;
  }
  if (a.v_Sw1 == 0x9E) sap_Report(DIN_GD_NON_BLOCKING, SAP_GD_INIT_9E);
  if ((a.v_Sw1 == 0x90 && a.v_Sw2 == 0) || a.v_Sw1 == 0x91) {
    v_sap_ToolkitSW1 = a.v_Sw1;
    v_sap_ToolkitSW2 = a.v_Sw2;
    const u8 vl_Characteristics = a.v_Length >= 14 ? a.p_Data[13] : 0;
    // Staying at the first voltage needs both bits of 0x30: 0x31 passes, while 0x10 leads to a
    // reset at 3 V. A response shorter than 14 bytes counts as 0 and takes the same fallback.
    if (sap_Flag(SAP_SIM_FIRST_VOLTAGE) && (vl_Characteristics & 0x30) != 0x30) return ResetAt3V();
    if (sap0_41SaveVarNewFile(DfGsm(), a.p_Data, a.v_Length)) return CardUp(vl_Characteristics);
  } else if (a.v_Sw1 == 0x94 && a.v_Sw2 == 0x04) {
    // The first 94 04 switches to SAP_DF_DCS and selects again. A second one finds the flag
    // already set and ends the attempt, so the two directories cannot alternate forever.
    if (!sap_Flag(SAP_DIR_DCS)) {
      sap_Set(SAP_DIR_DCS);
      sap0_44SelectDirectory(SAP_DF_DCS);
      return s_sap_Init;
    }
    return StartFailed(a.v_Sw1, a.v_Sw2);
  }
  // At the first voltage the status is not reported, because StartFailed still tries 3 V.
  if (!sap_Flag(SAP_SIM_FIRST_VOLTAGE)) sap_Report(DIN_GD_NON_BLOCKING, SAP_GD_INIT_STATUS);
  return StartFailed(a.v_Sw1, a.v_Sw2);
}

// ---- Requests without a file ------------------------------------------------------

const t_OperationDescriptor* sap0_63SemReadyPinRequest(t_RtkObject* pp_Object) {
  sap_StartRequest(pp_Object);
  const t_OperationType vl_Op = v_sap_RequestOp;
  u8 al_Data[2 * SAP_PIN_LENGTH];
  // P2 stays 1 for enable and disable, which take no PIN number from the request. Verify, change
  // and unblock overwrite it.
  u8 vl_Ins = 0, vl_P2 = 1, vl_P3 = SAP_PIN_LENGTH;
  switch (vl_Op) {
    case MOBI_SAP_PIN_UNBLOCK_REQ: {
      t_sap_PinUnblockReq r;
      sap_Body(pp_Object, &r);
      vl_Ins = SAP_INS_UNBLOCK;
      // UNBLOCK CHV numbers the first code 0, so PUK 1 becomes P2 0 while PUK 2 stays 2. The data
      // are the PUK followed by the new PIN.
      vl_P2 = r.v_PukId == 1 ? 0 : r.v_PukId;
      vl_P3 = 2 * SAP_PIN_LENGTH;
      std::memcpy(al_Data, r.a_PukCode, SAP_PIN_LENGTH);
      std::memcpy(al_Data + SAP_PIN_LENGTH, r.a_PinCode, SAP_PIN_LENGTH);
      break;
    }
    case MOBI_SAP_PIN_CHANGE_REQ: {
      t_sap_PinChangeReq r;
      sap_Body(pp_Object, &r);
      vl_Ins = SAP_INS_CHANGE;
      vl_P2 = r.v_PinId;
      vl_P3 = 2 * SAP_PIN_LENGTH;
      std::memcpy(al_Data, r.a_PinCode, SAP_PIN_LENGTH);
      std::memcpy(al_Data + SAP_PIN_LENGTH, r.a_NewPinCode, SAP_PIN_LENGTH);
      break;
    }
    default: {  // verify, enable, disable
      t_sap_PinReq r;
      sap_Body(pp_Object, &r);
      std::memcpy(al_Data, r.a_PinCode, SAP_PIN_LENGTH);
      vl_Ins = vl_Op == MOBI_SAP_PIN_VERIFY_REQ ? SAP_INS_VERIFY
               : vl_Op == MOBI_SAP_PIN_ENABLE_REQ ? SAP_INS_ENABLE
                                                  : SAP_INS_DISABLE;
      if (vl_Op == MOBI_SAP_PIN_VERIFY_REQ) {
        vl_P2 = r.v_PinId;
        if (const u32 vl_Bad = CheckPin(r.a_PinCode)) {
          // A code the security supervisor should have refused.
          sap_Report(DIN_GD_NON_BLOCKING, vl_Bad);
          const t_ProcessIdentity vl_To = s_sap_ReplyTo;
          sap_ReleasePending();
          sap_SendErr(vl_To, sap_Err(vl_Op), static_cast<u8>(v_sap_DirIndexIdSelSaved), SAP_CAUSE_INVALID_REQUEST,
                      0, 0);
          return sap0_46IddleMode();
        }
      }
      break;
    }
  }
  sap_PrepareReply(s_sap_ReplyTo, sap_Cnf(vl_Op), sizeof(t_MsgHeader));
  p_sap_MainCdeSL = sap_NewCommand(vl_Ins, 0, vl_P2, vl_P3, al_Data);
  sap_SendCommand(&p_sap_MainCdeSL);
  // sap_NewCommand has copied the codes into the message, so clearing the local buffer does not
  // change what the card receives.
  std::memset(al_Data, 0, sizeof al_Data);
  // No file counts as current after a PIN command. The next file request therefore finds no match
  // in sap0_40TreatWay and selects its path again from the MF.
  v_sap_DirectoryIndexId = v_sap_FileIndexId = SAP_NO_FILE;
  return s_sap_Wait;
}

const t_OperationDescriptor* sap0_64SemReadyDeactivate(t_RtkObject* pp_Object) {
  sap_StartRequest(pp_Object);
  sap_Clear(SAP_COMMUNICATION_SET | SAP_PRES_DETECT_STATUS);
  // sap_StartRequest restarts the presence timer while SAP_COMMUNICATION_SET is still set, so it
  // has to be stopped here once the flag is cleared.
  sap_StopTimer(SAP_TIMER_PRESENCE);
  // The confirmation is only prepared here. sap0_24SemWaitDisconnectCnf sends it when the driver
  // has confirmed the disconnection.
  sap_PrepareReply(s_sap_ReplyTo, MOBI_SAP_DEACTIVATE_CARD_CNF, sizeof(t_MsgHeader));
  sap_Disconnect(MOBI_SAP_DEACTIVATE_CARD_REQ);
  return nullptr;
}

const t_OperationDescriptor* sap0_57SemCardOffDeactivate(t_RtkObject* pp_Object) {
  sap_SendEmpty(sap_Received(pp_Object)->s_Transmitter, MOBI_SAP_DEACTIVATE_CARD_CNF);
  return nullptr;
}

const t_OperationDescriptor* sap0_24SemWaitDisconnectCnf(t_RtkObject*) {
  // A disconnection started by a failure reaches this point with another reply operation and is
  // not confirmed to anyone.
  if (v_sap_ReplyOp == MOBI_SAP_DEACTIVATE_CARD_CNF) sap_SendReply();
  sap_ReleasePending();
  sap_Clear(SAP_SIM_CARD_OK);
  return nullptr;
}

// ---- Driver events ---------------------------------------------------------------

const t_OperationDescriptor* sap0_22SemErrorInd(t_RtkObject* pp_Object) {
  t_hsmc_TdaErrorInd r;
  sap_Body(pp_Object, &r);
  const u8 vl_Type = r.v_TypeOfError;
  // A waiting or parity error among the first answers after a reset, with v_TypeOfSpeed 0, is put
  // down to the speed and retried slowly. The answer counter stops at SAP_MAX_ANSWERS, so from the
  // sixth answer on this retry is ruled out.
  const bool vl_Slow = r.v_TypeOfSpeed == 0 && v_sap_NbAnswersSinceReset < SAP_MAX_ANSWERS &&
                       (vl_Type == HSMC_ERR_WAITING || vl_Type == HSMC_ERR_PARITY);
  const bool vl_Up = sap_Flag(SAP_SIM_CARD_OK);
  if (sap_Flag(SAP_SIM_VOLTAGE_CHANGE_NEEDED)) {
    sap_ReleasePending();
    if (vl_Slow) {
      // Makes sap_Reset add SAP_RESET_SLOW: a 1.8 V reset goes out as 2 | 16 = 18, a 3 V reset as
      // 1 | 16 = 17.
      v_sap_EnhcdSpeedPb = 1;
      sap_Reset(SAP_RESET_1V8);
      return s_sap_Init;
    }
    return ResetAt3V();
  }
  if (vl_Slow) {
    sap_ReleasePending();
    v_sap_EnhcdSpeedPb = 1;
    sap_Reset(SAP_RESET_3V);
    return s_sap_Init;
  }
  // The first four types are hard in any situation. Procedure, interface and supply errors are
  // hard just for a card that is up and not under a presence check; otherwise the switch below
  // handles them as a card out.
  const bool vl_Hard = vl_Type == HSMC_ERR_ATR || vl_Type == HSMC_ERR_PPS || vl_Type == HSMC_ERR_NO_CARD ||
                       vl_Type == HSMC_ERR_EARLY ||
                       ((vl_Type == HSMC_ERR_PROCEDURE || vl_Type == HSMC_ERR_INTERFACE || vl_Type == HSMC_ERR_SUPPLY) &&
                        vl_Up && !sap_Flag(SAP_PRES_DETECT_STATUS));
  if (vl_Hard) {
    if (vl_Up) {
      // The first hard failure sets the mark and is reported at the blocking level. The next one
      // that still finds the mark is told to ACC and clears it. sap0_31SemTimerDetected clears it
      // as well.
      if (v_sap_HardCauseFailure == 0) {
        v_sap_HardCauseFailure = 1;
        sap_Report(DIN_GD_BLOCKING, SAP_GD_HARD_FAILURE | vl_Type);
      } else {
        DriverErrorToAcc(vl_Type);
        v_sap_HardCauseFailure = 0;
      }
    } else {
      CardOutToAcc();
      dpram_send_SIM_NO(0);
      if (vl_Type != HSMC_ERR_NO_CARD) sap_Report(DIN_GD_NON_BLOCKING, SAP_GD_HARD_FAILURE | vl_Type);
    }
    return Disconnected(vl_Type);
  }
  // A card that fails on TERMINAL PROFILE is not switched off: the requester gets the error and
  // the process goes on serving requests.
  if ((vl_Type == HSMC_ERR_PROCEDURE || vl_Type == HSMC_ERR_WAITING) &&
      v_sap_RequestOp == MOBI_SAP_TERMINAL_PROFILE_REQ && p_sap_SaveCapiReceipt != nullptr) {
    const t_ProcessIdentity vl_To = s_sap_ReplyTo;
    sap_ReleasePending();
    sap_SendErr(vl_To, MOBI_SAP_TERMINAL_PROFILE_ERR, SAP_INDEX_DRIVER, SAP_CAUSE_TERMINAL_PROFILE, vl_Type, 0);
    return sap0_46IddleMode();
  }
  switch (vl_Type) {
    case 0:
      sap_Report(DIN_GD_NON_BLOCKING, SAP_GD_DRIVER_0);
      CardOutToAcc();
      break;
    case HSMC_ERR_WAITING:
      CardOutToAcc();
      sap_Report(DIN_GD_NON_BLOCKING, SAP_GD_WAITING);
      break;
    case HSMC_ERR_ATR_WAITING:
      if (vl_Up) {
        sap_Report(DIN_GD_BLOCKING, SAP_GD_ATR_WAITING_UP);
      } else {
        CardOutToAcc();
        sap_Report(DIN_GD_NON_BLOCKING, SAP_GD_ATR_WAITING);
      }
      break;
    case 10: sap_Report(DIN_GD_BLOCKING, SAP_GD_DRIVER_10); break;
    case HSMC_ERR_PARITY: sap_Report(DIN_GD_BLOCKING, SAP_GD_PARITY); break;
    case 12: sap_Report(DIN_GD_BLOCKING, SAP_GD_DRIVER_12); break;
    case HSMC_ERR_LOW_BATTERY:
      if (!vl_Up) CardOutToAcc();
      DriverErrorToAcc(vl_Type);
      break;
    case HSMC_ERR_PROCEDURE:
    case HSMC_ERR_INTERFACE:
    case HSMC_ERR_SUPPLY:
      // Before the card is up, or during a presence check.
      CardOutToAcc();
      break;
    default: sap_Report(DIN_GD_BLOCKING, SAP_GD_DRIVER_UNKNOWN); break;
  }
  return Disconnected(vl_Type);
}

const t_OperationDescriptor* sap0_23SemPresencePassive(t_RtkObject*) {
  sap_ReleasePending();
  CardOutToAcc();
  // sap_ResetVariables keeps these two flags, so they are cleared separately for the next card.
  sap_Clear(SAP_SIM_FIRST_VOLTAGE | SAP_SIM_VOLTAGE_CHANGE_NEEDED);
  sap_ResetVariables();
  return s_sap_CardOff;
}

// ---- Sleep and timers ------------------------------------------------------------

const t_OperationDescriptor* sap0_30SemReadyTimerSleep(t_RtkObject*) {
  sap_SendEmpty(rtk_MakeIdentity(0, PROCESS_HSMC), TDA_SET_CARD_SLEEP_MODE_REQ);
  return s_sap_Sleep;
}

const t_OperationDescriptor* sap0_25SemSleepCnf(t_RtkObject*) {
  // Keeps sap0_45TreatSleepMode from arming the sleep timer again. The next request clears the
  // flag through SAP_PER_REQUEST.
  sap_Set(SAP_SIM_CARD_IN_SLEEP_MODE);
  if (!sap_Flag(SAP_LET_RUNNING_TIMER)) sap_ArmPresenceTimer();
  // One deferred request is sent back to this process. The others stay queued until
  // sap0_46IddleMode takes them one by one.
  auto* pl_Next = static_cast<t_MsgHeader*>(RtkDeQueue(&s_sap_PrivQueue));
  if (pl_Next != nullptr) Rtk05_5SendMsgPrioToProcess(pl_Next->s_Transmitter, Self(), pl_Next->v_OperationType, pl_Next);
  return s_sap_Ready;
}

const t_OperationDescriptor* sap0_31SemTimerDetected(t_RtkObject*) {
  // Once this delay has passed, a new hard failure counts as the first again and resets return to
  // normal speed.
  v_sap_HardCauseFailure = 0;
  v_sap_EnhcdSpeedPb = 0;
  if (CurrentState() != s_sap_Ready) sap_Report(DIN_GD_NON_BLOCKING, SAP_GD_TIMER_DETECTED);
  return nullptr;
}

const t_OperationDescriptor* sap0_32SemUnexpectedTimer(t_RtkObject* pp_Object) {
  // The low 16 bits of the timer identity hold the operation, for example 0x141D for the presence
  // timer.
  const t_OperationType vl_Op = static_cast<t_OperationType>(pp_Object->u_ReceivedObj.v_TimerID & 0xFFFF);
  sap_Report(DIN_GD_NON_BLOCKING, vl_Op == SAP_TIMER_PRESENCE ? SAP_GD_TIMER_PRESENCE : SAP_GD_TIMER_SLEEP);
  return nullptr;
}
