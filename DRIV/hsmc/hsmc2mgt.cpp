// End of exchanges, card events, confirmations and repetitions.
#include "din3gd.h"
#include "look.h"
#include "hsmcint.h"
#include "rtkpool.h"

namespace {

// Decides what follows when an exchange with the card ends or the power chip reports a card event,
// and returns the operation table of the state the process enters next.
// hsmc2_03InternalEventManagement picks the path from the end cause and v_hsmc_CurrentPhase: a
// good answer leads to a confirmation, a failure to hsmc2_13ActivationAttemptUsed or
// hsmc2_12RestartCMD, which count down the attempts left before giving up with an error
// indication. hsmc2_04InterfaceEventManagement handles chip events, which InterfaceEvent passes
// over through a stored cause and a task event. Buffers are released according to the phase, so
// release comes before a phase change.
enum : u8 {
  CAUSE_MUTE = 160, CAUSE_EARLY = 161, CAUSE_EXTRACTED = 162, CAUSE_INSERTED = 163, CAUSE_VCC = 164,
  CAUSE_NO_SOURCE = 165, CAUSE_READY = 167,
};

// Ticks of the timers (one-shot: one tick more elapses).
enum : u32 { TICKS_RESTART = 2, TICKS_SLEEP = 217, TICKS_RESTART_CMD = 163 };

// Just 6F 00 counts as failed. Any other status, such as 9F 16 or 94 04, passes here and is left
// for the user to judge.
bool IsStatusOk(u8 vp_Sw1, u8 vp_Sw2) { return !(vp_Sw1 == 0x6F && vp_Sw2 == 0x00); }

// Answer to reset or PPS accepted: the speed in use, the confirmation.
const t_OperationDescriptor* ConfirmReset() {
  // FDUsed 0x94 takes entry 1 of the rate table, while 0x11 lies outside it and gives 186.
  dsmc1_4SetDriverBaudrate(20, hsmc2_10BaudrateConverter(v_hsmc_ATRInfo.FDUsed));
  hsmc2_07SendResetCnf();
  // Must follow the confirmation, which copies the answer to reset out of the reception buffer,
  // and precede the phase change, because in the command phase the release would also drop
  // p_hsmc_ReceivedMessage.
  hsmc2_14ReleasePhaseBuffers();
  v_hsmc_CurrentPhase = HSMC_PHASE_COMMAND;
  return s_hsmc_Ready;
}

}  // namespace

// A waiting timeout gets its own error type during activation and negotiation, so this has to be
// called while v_hsmc_CurrentPhase still names the failed phase. Causes beyond the 11 table
// entries give 0.
u8 hsmc2_09HsmcToSimErrorConverter(u8 vp_Cause) {
  if (vp_Cause == DSMC_CAUSE_WAITING && v_hsmc_CurrentPhase == HSMC_PHASE_ATR) return HSMC_ERR_ATR_WAITING;
  if (vp_Cause == DSMC_CAUSE_WAITING && v_hsmc_CurrentPhase == HSMC_PHASE_PPS) return 10;
  return vp_Cause < sizeof a_hsmc_ErrorConverter ? a_hsmc_ErrorConverter[vp_Cause] : 0;
}

u8 hsmc2_10BaudrateConverter(u8 vp_FD) {
  if (vp_FD >= 0x93 && vp_FD <= 0x96) return a_hsmc_BaudRateConverter[vp_FD - 0x93];
  return 186;
}

void hsmc2_15DeactivateCard() { dsmc1_16DeactivateCard(); }

// What is freed depends on the current phase: the command message and its repetition timer go only
// in the command phase. Callers therefore change v_hsmc_CurrentPhase afterwards.
void hsmc2_14ReleasePhaseBuffers() {
  hsmc_Release(&p_hsmc_ReceptionBuffer);
  hsmc_Release(&p_hsmc_PPSBlock);
  if (v_hsmc_CurrentPhase == HSMC_PHASE_COMMAND) {
    // No repetition of a command that is gone.
    hsmc_StopTimer(HSMC_TIMER_RESTART_CMD);
    hsmc_ReleaseMsg(&p_hsmc_ReceivedMessage);
  }
}

void hsmc2_07SendResetCnf() {
  auto* m = reinterpret_cast<t_hsmc_TdaResetCardCnf*>(hsmc_NewMsg(sizeof(t_hsmc_TdaResetCardCnf)));
  if (m) {
    m->v_VoltageValue = v_hsmc_CurrentVoltage == HSMC_VOLT_1V8 ? 2 : v_hsmc_CurrentVoltage == HSMC_VOLT_3V ? 1 : 0;
    // Byte 0 of the reception buffer holds the number of answer bytes behind it, so the copy below
    // runs to index n inclusive. The cap keeps it inside the buffer of HSMC_ATR_MAX + 1 bytes.
    const u8 n = p_hsmc_ReceptionBuffer[0] <= HSMC_ATR_MAX ? p_hsmc_ReceptionBuffer[0] : static_cast<u8>(HSMC_ATR_MAX);
    for (u8& b : m->a_AnswerToReset) b = 0;
    for (u8 i = 0; i <= n; ++i) m->a_AnswerToReset[i] = p_hsmc_ReceptionBuffer[i];
    m->a_AnswerToReset[0] = n;
    hsmc_SendToUser(TDA_RESET_CARD_CNF, &m->s_Header);
  }
  const u8 fd = v_hsmc_ATRInfo.FDUsed;
  // Folds the speed byte into a table index: 0x11 gives 1 + 0 - 1 = 0 and 0x94 gives 4 + 1 - 1 =
  // 4. For 0x00 the result wraps to 255 and the check below falls back to entry 0.
  const u8 index = static_cast<u8>((fd & 7) + (fd >> 7) - 1);
  const u16 etu = index < 7 ? a_hsmc_ETU_Length[index] : a_hsmc_ETU_Length[0];
  v_hsmc_6ETU_LengthInTimerSteps = static_cast<u16>(6 * etu / 20);
}

void hsmc2_08SendErrorInd(u8 vp_Type) {
  auto* m = reinterpret_cast<t_hsmc_TdaErrorInd*>(hsmc_NewMsg(sizeof(t_hsmc_TdaErrorInd)));
  if (m) {
    m->v_TypeOfError = vp_Type;
    m->v_TypeOfSpeed = v_hsmc_ATRInfo.FDUsed == 0x11 || v_hsmc_ATRInfo.FDUsed == 0 ? 1 : 0;
    hsmc_SendToUser(TDA_ERROR_IND, &m->s_Header);
  }
  // Callers that have already set HSMC_PHASE_NONE get no sleep timer, as there is no active card
  // left to put to sleep.
  if (v_hsmc_CurrentPhase == HSMC_PHASE_COMMAND && v_hsmc_SleepAvailable == 0) {
    hsmc_StartTimer(HSMC_TIMER_SLEEP, TICKS_SLEEP);
  }
}

void hsmc2_11RestartCard() {
  // Each new activation starts again from the configured negotiation mode.
  v_hsmc_PPSControl = v_hsmc_PPSMode;
  hsmc2_15DeactivateCard();
  hsmc_StartTimer(HSMC_TIMER_RESTART, TICKS_RESTART);
}

// Spends one activation attempt. With v_hsmc_NumberOfReset at 2, the first failure leaves 1 and
// restarts the card, the second leaves 0, switches it off and tells the user. A count already at 0
// is not decremented, since it would wrap to 255. A vp_Report of 0 asks for the report code and
// error type to be derived from the cause.
const t_OperationDescriptor* hsmc2_13ActivationAttemptUsed(u8 vp_Cause, u32 vp_Report, u8 vp_Type) {
  hsmc2_14ReleasePhaseBuffers();
  if (v_hsmc_NumberOfReset) --v_hsmc_NumberOfReset;
  if (v_hsmc_NumberOfReset) {
    hsmc2_11RestartCard();
    return s_hsmc_Start;
  }
  hsmc2_15DeactivateCard();
  if (!vp_Report) {
    // The phase shifts the low byte: cause 3 gives 6 + 1 + 127 = 0x86 during the answer to reset
    // and 0x87 during negotiation. Both this and the error type need the phase before it is
    // cleared below.
    vp_Report = 0x39020300 | ((2u * vp_Cause + v_hsmc_CurrentPhase + 127) & 0xFF);
    vp_Type = hsmc2_09HsmcToSimErrorConverter(vp_Cause);
  }
  hsmc_Report(DIN_GD_NON_BLOCKING, vp_Report);
  v_hsmc_CurrentPhase = HSMC_PHASE_NONE;
  hsmc2_08SendErrorInd(vp_Type);
  return s_hsmc_Off;
}

// Spends one repetition of the current command. With v_hsmc_ReSendCMD at 3, two failures each
// start the repetition timer and the third switches the card off. When CheckInCallState reports
// true the count is cleared, so the first failure is final.
const t_OperationDescriptor* hsmc2_12RestartCMD(u8 vp_Cause) {
  if (v_hsmc_ReSendCMD) --v_hsmc_ReSendCMD;
  if (CheckInCallState()) v_hsmc_ReSendCMD = 0;
  hsmc_Release(&p_hsmc_ReceptionBuffer);
  if (v_hsmc_ReSendCMD) {
    if (!v_hsmc_DirectConvention) {
      hsmc_Convert(p_hsmc_AuxiliaryPtr,
                   v_hsmc_Direction ? static_cast<u16>(v_hsmc_P3Parameter + HSMC_DATA_OFFSET) : 5);
    }
    hsmc_StartTimer(HSMC_TIMER_RESTART_CMD, TICKS_RESTART_CMD);
    return s_hsmc_Ready;
  }
  // The phase is still the command phase here, so this also stops the repetition timer and frees
  // the command message.
  hsmc2_14ReleasePhaseBuffers();
  hsmc_ReleaseMsg(&p_hsmc_PointerOnMessageRunGsmAlgoReq);
  v_hsmc_NbRunGsmAlgoReq = 0;
  hsmc2_15DeactivateCard();
  hsmc_Report(DIN_GD_NON_BLOCKING,
              vp_Cause == DSMC_CAUSE_WAITING ? 0x390203C4u : 0x39020300u | ((2u * vp_Cause + 192) & 0xFF));
  const u8 type = hsmc2_09HsmcToSimErrorConverter(vp_Cause);
  v_hsmc_CurrentPhase = HSMC_PHASE_NONE;
  hsmc2_08SendErrorInd(type);
  return s_hsmc_Off;
}

// Passes the card's data and status words to the user, or quietly repeats a kept algorithm command
// that ended with 6F 00. Nine expected bytes make n = 11 with the status at b[9] and b[10]; when
// the card sent only a status, v_hsmc_LengthToReceive is 0 and n is 2.
const t_OperationDescriptor* hsmc2_06SendAnswerCnf() {
  const u16 n = static_cast<u16>(v_hsmc_LengthToReceive + 2);
  u8* b = p_hsmc_ReceptionBuffer;
  if (!v_hsmc_DirectConvention) hsmc_Convert(b, n);
  const u8 sw1 = b[n - 2], sw2 = b[n - 1];
  if (v_hsmc_NbRunGsmAlgoReq) {
    // Counts 1 to 3 allow another try; at 4 the 6F 00 goes to the user like any other answer.
    if (!IsStatusOk(sw1, sw2) && v_hsmc_NbRunGsmAlgoReq < 4 && p_hsmc_PointerOnMessageRunGsmAlgoReq) {
      t_MsgHeader* again = p_hsmc_PointerOnMessageRunGsmAlgoReq;
      // The message is handed to the queue below, so the global must stop pointing at it or a
      // later release would free it a second time.
      p_hsmc_PointerOnMessageRunGsmAlgoReq = nullptr;
      // The kept command holds the bytes as they went on the line.
      if (!v_hsmc_DirectConvention) {
        hsmc_Convert(p_hsmc_AuxiliaryPtr, static_cast<u16>(v_hsmc_P3Parameter + HSMC_DATA_OFFSET));
      }
      hsmc_Release(&p_hsmc_ReceptionBuffer);
      hsmc_ReleaseMsg(&p_hsmc_ReceivedMessage);
      Rtk05_11SendFilledMsgPrioToProcess(again);
      return s_hsmc_Ready;
    }
    // Saved before the reset because the report carries it: success on the third try gives
    // 0x39020603.
    const u8 count = v_hsmc_NbRunGsmAlgoReq;
    hsmc_ReleaseMsg(&p_hsmc_PointerOnMessageRunGsmAlgoReq);
    v_hsmc_NbRunGsmAlgoReq = 0;
    if (IsStatusOk(sw1, sw2) && count >= 2) hsmc_Report(DIN_GD_BLOCKING, 0x39020600u | count);
  }
  auto* m = reinterpret_cast<t_hsmc_TdaAnswerFromCardCnf*>(hsmc_NewMsg(static_cast<u16>(sizeof(t_MsgHeader) + n)));
  if (m) {
    for (u16 i = 0; i < n; ++i) m->a_RData[i] = b[i];
    hsmc_SendToUser(TDA_ANSWER_FROM_CARD_CNF, &m->s_Header);
  }
  if (v_hsmc_SleepAvailable == 0) hsmc_StartTimer(HSMC_TIMER_SLEEP, TICKS_SLEEP);
  hsmc_Release(&p_hsmc_ReceptionBuffer);
  hsmc_ReleaseMsg(&p_hsmc_ReceivedMessage);
  return s_hsmc_Ready;
}

const t_OperationDescriptor* hsmc2_03InternalEventManagement(u8 vp_Cause) {
  // With no exchange under way the event is only reported; no buffer or card state is touched.
  if (v_hsmc_CurrentPhase == HSMC_PHASE_NONE) {
    hsmc_Report(DIN_GD_NON_BLOCKING, 0x39010A00);
    return s_hsmc_Off;
  }
  switch (vp_Cause) {
    case DSMC_CAUSE_DONE:
      if (v_hsmc_CurrentPhase == HSMC_PHASE_ATR) {
        const u8 r = hsmc3_02ATRParser();
        if (r == HSMC_ATR_ACCEPTED) return ConfirmReset();
        if (r == HSMC_ATR_NEGOTIATE) {
          hsmc3_03SendPPSRequest();
          return s_hsmc_Start;
        }
        return hsmc2_13ActivationAttemptUsed(vp_Cause, 0x390203FF, HSMC_ERR_ATR);
      }
      if (v_hsmc_CurrentPhase == HSMC_PHASE_PPS) {
        if (hsmc3_04PPSParser()) return ConfirmReset();
        return hsmc2_13ActivationAttemptUsed(vp_Cause, 0x390203FE, HSMC_ERR_PPS);
      }
      return hsmc2_06SendAnswerCnf();
    case DSMC_CAUSE_CLOCK_STOPPED:
      v_hsmc_SleepModeState = 1;
      // State 2 marks a clock stop whose confirmation is not sent; it drops to 1 here. Otherwise
      // the user gets the confirmation.
      if (v_hsmc_SleepAvailable == 2) {
        v_hsmc_SleepAvailable = 1;
      } else {
        hsmc_SendToUser(TDA_SET_CARD_SLEEP_MODE_CNF, hsmc_NewMsg(sizeof(t_MsgHeader)));
      }
      return s_hsmc_Ready;
    case DSMC_CAUSE_CLOCK_RESTARTED:
      v_hsmc_SleepModeState = 0;
      // The command goes out only now that the clock is running again.
      hsmc4_01SendHeaderCommand();
      return s_hsmc_Busy;
    case DSMC_CAUSE_WAITING:
      // Silence after a speed request uses up an attempt, but the last one ends in a confirmation,
      // not an error. Buffers are freed only on the restart path, since ConfirmReset still reads
      // the answer to reset.
      if (v_hsmc_CurrentPhase == HSMC_PHASE_PPS) {
        if (v_hsmc_NumberOfReset) --v_hsmc_NumberOfReset;
        if (v_hsmc_NumberOfReset) {
          hsmc2_14ReleasePhaseBuffers();
          hsmc2_11RestartCard();
          return s_hsmc_Start;
        }
        return ConfirmReset();
      }
      [[fallthrough]];
    default:
      if (v_hsmc_CurrentPhase == HSMC_PHASE_COMMAND) return hsmc2_12RestartCMD(vp_Cause);
      return hsmc2_13ActivationAttemptUsed(vp_Cause, 0, 0);
  }
}

// Ends whatever was running after a chip event. Buffers go first, while the phase still tells
// which ones are held, then the interface stops and the card is switched off. Only a mute or early
// event during the answer to reset can lead to another activation.
const t_OperationDescriptor* hsmc2_04InterfaceEventManagement(u8 vp_Cause) {
  hsmc2_14ReleasePhaseBuffers();
  hsmc_ReleaseMsg(&p_hsmc_PointerOnMessageRunGsmAlgoReq);
  v_hsmc_NbRunGsmAlgoReq = 0;
  dsmc1_18StopInterface();
  hsmc2_15DeactivateCard();
  // Kept because the mute and early cases below depend on the phase that was interrupted.
  const u8 phase = v_hsmc_CurrentPhase;
  v_hsmc_CurrentPhase = HSMC_PHASE_NONE;
  switch (vp_Cause) {
    case CAUSE_MUTE:
    case CAUSE_EARLY: {
      const bool mute = vp_Cause == CAUSE_MUTE;
      const u8 type = mute ? HSMC_ERR_NO_CARD : HSMC_ERR_EARLY;
      if (phase != HSMC_PHASE_ATR) {
        hsmc_Report(DIN_GD_NON_BLOCKING, mute ? 0x39020401 : 0x39020403);
        hsmc2_08SendErrorInd(type);
        return s_hsmc_Off;
      }
      if (v_hsmc_NumberOfReset) --v_hsmc_NumberOfReset;
      if (v_hsmc_NumberOfReset) {
        // The card is already off, so activation starts at once without the restart timer;
        // hsmc3_01ActivateCard sets the phase again.
        v_hsmc_PPSControl = v_hsmc_PPSMode;
        hsmc3_01ActivateCard();
        return s_hsmc_Start;
      }
      const bool low = v_hsmc_CurrentVoltage == HSMC_VOLT_1V8;
      // From 0x39020480, an early event adds 2 and the 1.8 V supply adds 0x10, so early at 1.8 V
      // gives 0x39020492.
      hsmc_Report(DIN_GD_NON_BLOCKING, mute ? (low ? 0x39020490 : 0x39020480) : (low ? 0x39020492 : 0x39020482));
      hsmc2_08SendErrorInd(type);
      return s_hsmc_Off;
    }
    // Extraction and insertion are reported but send the user no error indication.
    case CAUSE_EXTRACTED: hsmc_Report(DIN_GD_BLOCKING, 0x39020406); return s_hsmc_Off;
    case CAUSE_INSERTED: hsmc_Report(DIN_GD_BLOCKING, 0x39020407); return s_hsmc_Off;
    case CAUSE_VCC:
      hsmc2_08SendErrorInd(HSMC_ERR_SUPPLY);
      hsmc_Report(DIN_GD_NON_BLOCKING, 0x39020404);
      return s_hsmc_Off;
    case CAUSE_NO_SOURCE:
      hsmc_Report(DIN_GD_NON_BLOCKING, 0x39020405);
      hsmc2_08SendErrorInd(HSMC_ERR_INTERFACE);
      return s_hsmc_Off;
    default: hsmc_Report(DIN_GD_BLOCKING, 0x390204FF); return s_hsmc_Off;
  }
}

// ---- Card events of the power chip, in the chip-interface task -----------------

namespace {
void InterfaceEvent(u8 vp_Cause) {
  // Stored before the event is set, because the process may run as soon as it is signalled.
  v_hsmc_InterfaceEventCause = vp_Cause;
  RtkSetEvent(v_hsmc_OwnTaskNbr, 0);
}
}  // namespace

void hsmc2_20InterfaceMuteError() { InterfaceEvent(CAUSE_MUTE); }
void hsmc2_21InterfaceEarlyError() { InterfaceEvent(CAUSE_EARLY); }
void hsmc2_22InterfaceExtractError() { InterfaceEvent(CAUSE_EXTRACTED); }
void hsmc2_23InterfaceInsertError() { InterfaceEvent(CAUSE_INSERTED); }
void hsmc2_24InterfaceVccerrError() { InterfaceEvent(CAUSE_VCC); }
void hsmc2_25InterfaceSimReadyInd() { InterfaceEvent(CAUSE_READY); }
