// The HSMC process: variables, state tables and request handlers.
#include "din3gd.h"
#include "heci.h"
#include "hsmcint.h"
#include "rtke.h"
#include "rtkmsg.h"
#include "rtkpool.h"
#include "rtktimer.h"

// Runs the SIM driver as a state machine: each state has a table that pairs an incoming message,
// timer or user event with a handler and a next state. Requests set up the shared variables below
// and start the hardware through the dsmc layer; progress then comes back as user events, which
// hsmc1_10UserEvent turns into a new state. A reset request picks the current user, and later
// disconnect, clock and command requests are checked against it. Handlers returning nullptr leave
// the next state to their table row, while rows marked RTK_STATE_FROM_HANDLER take the returned
// table.
t_ProcessIdentity v_hsmc_CurrentUser = PROCESS_SAP;
u8 v_hsmc_CurrentVoltage = HSMC_VOLT_3V;
u8 v_hsmc_CurrentPhase, v_hsmc_NumberOfReset, v_hsmc_ReSendCMD;
u8 v_hsmc_PPSMode, v_hsmc_PPSControl, v_hsmc_SleepAvailable, v_hsmc_SleepModeState;
u8 v_hsmc_Direction, v_hsmc_DirectConvention = 1;
t_hsmc_ATRInfo v_hsmc_ATRInfo = {0x11, 0x11, 0, 0, 3};
u16 v_hsmc_AvailableProtocol;
u8 v_hsmc_TDi, v_hsmc_PresenceTCK, v_hsmc_ExpectedNbrOfByte;
u8 v_hsmc_P3Parameter;
u16 v_hsmc_LengthToReceive;
u8 v_hsmc_LengthToTransmit;
u8 v_hsmc_FirstDataSent;
u8* p_hsmc_DataToTransmit;
u16 v_hsmc_6ETU_LengthInTimerSteps = 35;
u16 v_hsmc_LengthToTransmitDelayed;
u8* p_hsmc_DataToTransmitDelayed;
// Starts on a do-nothing function, so a call made before a real callback is stored has no effect.
t_dsmc_Callback p_FunctionPointer = dsmc1_5NullFunction;
u8* p_hsmc_ReceptionBuffer;
u8* p_hsmc_AuxiliaryPtr;
u8* p_hsmc_PPSBlock;
// Holds its own link on the message, so replace it only through hsmc_ReleaseMsg followed by
// RtkLinkMemory.
t_MsgHeader* p_hsmc_ReceivedMessage;
u8 v_hsmc_NbRunGsmAlgoReq;
t_MsgHeader* p_hsmc_PointerOnMessageRunGsmAlgoReq;
u8 v_hsmc_InterfaceEventCause;
u8 v_hsmc_OwnTaskNbr;

namespace {

// These are bits, not values: one user event may carry both, and hsmc1_10UserEvent tests them
// separately.
enum : u8 { EV_INTERFACE = 0x01, EV_INTERNAL = 0x02 };
enum : u32 { TICKS_DISCONNECT = 2 };
enum : u8 { CAUSE_READY = 167 };
enum : u16 { CTL_ACTIVATION = 0x0062 };

// Meaningful only when the object is a message; hsmc1_01SemMsgNotHandledByHSMC, which also gets
// other objects, checks the type first.
t_MsgHeader* MsgOf(t_RtkObject* pp_Object) { return pp_Object->u_ReceivedObj.p_MessageAddress; }

bool FromCurrentUser(t_RtkObject* pp_Object) { return MsgOf(pp_Object)->s_Transmitter == v_hsmc_CurrentUser; }

// Records everything the activation depends on before starting it, since hsmc1_14SemTimerRestart
// later activates again without setting these values anew. A type of 0x12, for example, selects
// 1.8 V and sets both PPS flags to 1.
void StartReset(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = MsgOf(pp_Object);
  const u8 type = reinterpret_cast<const t_hsmc_TdaResetCardReq*>(m)->v_TypeOfReset;
  v_hsmc_CurrentUser = m->s_Transmitter;
  v_hsmc_SleepAvailable = m->s_Transmitter == PROCESS_MIS ? 1 : 0;
  v_hsmc_NumberOfReset = 3;
  v_hsmc_PPSMode = v_hsmc_PPSControl = (type & 0x10) ? 1 : 0;
  switch (type & 0x03) {
    case 1: v_hsmc_CurrentVoltage = HSMC_VOLT_3V; break;
    case 2: v_hsmc_CurrentVoltage = HSMC_VOLT_1V8; break;
    // Types 0 and 3 name no supported supply; they are reported, but the reset still goes ahead at
    // 3 V.
    default:
      v_hsmc_CurrentVoltage = HSMC_VOLT_3V;
      hsmc_Report(DIN_GD_NON_BLOCKING, 0x39010300);
      break;
  }
  hsmc3_01ActivateCard();
}

// A command request: kept while it runs. A request from another process
// than the one that reset the card, or one whose data are not all in the
// message, is not executed and leaves the driver ready.
const t_OperationDescriptor* StartCommand(t_RtkObject* pp_Object, u8 vp_Direction) {
  t_MsgHeader* m = MsgOf(pp_Object);
  const u8* body = reinterpret_cast<const u8*>(m + 1);
  // A send request must hold the data offset plus P3 bytes after the header, a read request just
  // the five command bytes. A select with P3 = 2 thus needs HSMC_DATA_OFFSET + 2 bytes of body.
  const u16 need = static_cast<u16>(sizeof(t_MsgHeader) + (vp_Direction ? HSMC_DATA_OFFSET + body[4] : 5));
  if (!FromCurrentUser(pp_Object) || m->v_Length < need) {
    hsmc_Report(DIN_GD_NON_BLOCKING, 0x39FF0000u | m->v_OperationType);
    return s_hsmc_Ready;
  }
  // A command still waiting for its repetition gives way to this one.
  hsmc_StopTimer(HSMC_TIMER_RESTART_CMD);
  // The previous command's message is given back before the pointer is overwritten, or its memory
  // would stay linked for good. The new link keeps this message alive after the handler returns.
  hsmc_ReleaseMsg(&p_hsmc_ReceivedMessage);
  RtkLinkMemory(m);
  p_hsmc_ReceivedMessage = m;
  if (vp_Direction && body[0] == 0xA0 && body[1] == 0x88) {
    ++v_hsmc_NbRunGsmAlgoReq;
    hsmc_ReleaseMsg(&p_hsmc_PointerOnMessageRunGsmAlgoReq);
    // A second link, because this pointer and p_hsmc_ReceivedMessage are released independently of
    // each other.
    RtkLinkMemory(m);
    p_hsmc_PointerOnMessageRunGsmAlgoReq = m;
  }
  hsmc_StopTimer(HSMC_TIMER_SLEEP);
  v_hsmc_CurrentPhase = HSMC_PHASE_COMMAND;
  v_hsmc_ReSendCMD = 3;
  // Points into the message itself, so it is valid only as long as p_hsmc_ReceivedMessage keeps
  // its link.
  p_hsmc_AuxiliaryPtr = reinterpret_cast<u8*>(m + 1);
  v_hsmc_Direction = vp_Direction;
  // A sleeping card has to be woken first, so the header is not sent from here in that case; the
  // state becomes Busy either way.
  if (v_hsmc_SleepAvailable == 1 && v_hsmc_SleepModeState == 1) {
    dsmc1_11WakeupCard();
  } else {
    hsmc4_01SendHeaderCommand();
  }
  return s_hsmc_Busy;
}

}  // namespace

// ---- Helpers -------------------------------------------------------------------

const t_OperationDescriptor* hsmc_CurrentState() {
  // Preset so that callers see nullptr, not an undefined value, if the kernel stores no state.
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_HSMC, 0, &s);
  return s;
}

t_MsgHeader* hsmc_NewMsg(u16 vp_Length) { return rtk_NewMsg<t_MsgHeader>(vp_Length); }

// The addressee is the process that last reset the card, or PROCESS_SAP before the first reset,
// which need not be the sender of the request being answered.
void hsmc_SendToUser(t_OperationType vp_Op, t_MsgHeader* pp_Msg) {
  // Lets callers pass the result of hsmc_NewMsg straight in; without a message nothing is sent.
  if (!pp_Msg) return;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_HSMC), v_hsmc_CurrentUser, vp_Op, pp_Msg);
}

void hsmc_Report(u8 vp_Level, u32 vp_Code) { din3_0GeneralDefense(vp_Level, vp_Code); }

// Stopping the timer first makes a second start replace the running one, so at most one expiry is
// pending per operation.
void hsmc_StartTimer(t_OperationType vp_Op, u32 vp_Ticks) {
  const t_TimerID id = rtk_TimerIdentity(0, PROCESS_HSMC, vp_Op);
  RtkStopTimer(id);
  RtkStartTimer(id, v_hsmc_OwnTaskNbr, vp_Ticks, RTK_TIMER_ONE_SHOT, 0);
}

void hsmc_StopTimer(t_OperationType vp_Op) { RtkStopTimer(rtk_TimerIdentity(0, PROCESS_HSMC, vp_Op)); }

// Clearing the caller's pointer makes a repeated release harmless and an empty pointer acceptable.
void hsmc_Release(u8** pp_Block) {
  if (*pp_Block) RtkReleaseMemory(*pp_Block);
  *pp_Block = nullptr;
}

void hsmc_ReleaseMsg(t_MsgHeader** pp_Msg) {
  if (*pp_Msg) RtkReleaseMemory(*pp_Msg);
  *pp_Msg = nullptr;
}

// Works in place by table lookup, so the received bytes are overwritten; a count of 0 changes
// nothing.
void hsmc_Convert(u8* pp_Bytes, u16 vp_Count) {
  for (u16 i = 0; i < vp_Count; ++i) pp_Bytes[i] = a_hsmc_InvertConv[pp_Bytes[i]];
}

// ---- Start ---------------------------------------------------------------------

namespace {
const t_dsmc_DriverCalls ks_hsmc_DriverCalls = {hsmc1_17SendDelayedData, hsmc_CurrentInstruction};
}  // namespace

void hsmc0_00Init() {
  u8 id = 0;
  Rtk05_3CreateProcessInstance(PROCESS_HSMC, &id);
  dsmc1_14InitTaskNumber();
  // Must follow dsmc1_14InitTaskNumber, which comes before this copy is taken; hsmc_StartTimer
  // passes the number with each timer it starts.
  v_hsmc_OwnTaskNbr = v_dsmc_InternalEventTaskNbr;
  dsmc2_5SetDriverCalls(&ks_hsmc_DriverCalls);
  t_heci_InterruptFct* t = v_heci_InterruptTreatmentFunction;
  t[HECI_SRC_SIM_VCCERR] = hsmc2_24InterfaceVccerrError;
  t[HECI_SRC_SIM_INSERT] = hsmc2_23InterfaceInsertError;
  t[HECI_SRC_SIM_EXTRACT] = hsmc2_22InterfaceExtractError;
  t[HECI_SRC_SIM_MUTE] = hsmc2_20InterfaceMuteError;
  t[HECI_SRC_SIM_EARLY] = hsmc2_21InterfaceEarlyError;
  t[HECI_SRC_SIM_READY] = hsmc2_25InterfaceSimReadyInd;
}

// Names PROCESS_SAP as the sender, so the presence indication that hsmc1_02SemInitReq returns to
// the transmitter reaches that process.
void hsi1_50SendTDAInitReq() {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SAP), rtk_MakeIdentity(0, PROCESS_HSMC), TDA_INIT_REQ);
}

// ---- Handlers ------------------------------------------------------------------

const t_OperationDescriptor* hsmc1_01SemMsgNotHandledByHSMC(t_RtkObject* pp_Object) {
  // The upper half tells the kind of object and the lower half identifies it: a disconnect request
  // (0x1220) gives 0x39FF1220. A second report adds the state, 0x39010104 when Busy.
  u32 code = 0x39FD0000;
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) code = 0x39FF0000u | MsgOf(pp_Object)->v_OperationType;
  if (pp_Object->v_TypeOfObj == RTK_OBJ_TIMER) code = 0x39FE0000u | (pp_Object->u_ReceivedObj.v_TimerID & 0xFFFF);
  hsmc_Report(DIN_GD_NON_BLOCKING, code);
  const t_OperationDescriptor* s = hsmc_CurrentState();
  const u32 state = s == s_hsmc_Off ? 1 : s == s_hsmc_Start ? 2 : s == s_hsmc_Ready ? 3 : 4;
  hsmc_Report(DIN_GD_NON_BLOCKING, 0x39010100 | state);
  return nullptr;
}

const t_OperationDescriptor* hsmc1_02SemInitReq(t_RtkObject* pp_Object) {
  dsmc1_0InitDriver();
  // Only a result of 1 leads to the deactivation and interface stop; the status read, the enabling
  // of the four sources and the indication follow in both cases.
  if (dsmc1_1InitInterface() == 1) {
    hsmc2_15DeactivateCard();
    dsmc1_2ReadInterfaceStatus(DSMC_CHIP_IT_STATUS);
    dsmc1_18StopInterface();
  }
  dsmc1_2ReadInterfaceStatus(DSMC_CHIP_IT_STATUS);
  dsmc2_3ChipEnable(DSMC_SRC_INSERTED | DSMC_SRC_EXTRACTED | DSMC_SRC_MUTE | DSMC_SRC_EARLY);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_HSMC), MsgOf(pp_Object)->s_Transmitter, TDA_CARD_PRESENCE_ACTIVE_IND);
  return nullptr;
}

const t_OperationDescriptor* hsmc1_03SemResetCardReq(t_RtkObject* pp_Object) {
  StartReset(pp_Object);
  return nullptr;
}

// Only begins the disconnection: the confirmation is sent by hsmc1_13SemTimerDisconnect when the
// timer expires two ticks later. A request from another process is dropped without an answer.
const t_OperationDescriptor* hsmc1_04SemDisconnectCardReq(t_RtkObject* pp_Object) {
  if (!FromCurrentUser(pp_Object)) return nullptr;
  hsmc_StopTimer(HSMC_TIMER_SLEEP);
  hsmc2_15DeactivateCard();
  hsmc_StartTimer(HSMC_TIMER_DISCONNECT, TICKS_DISCONNECT);
  return nullptr;
}

const t_OperationDescriptor* hsmc1_05SemSetCardClock(t_RtkObject* pp_Object) {
  if (!FromCurrentUser(pp_Object)) return nullptr;
  const u8 status = reinterpret_cast<const t_hsmc_TdaSetCardClockReq*>(MsgOf(pp_Object))->v_ClockStatus;
  // Bits 3-4 choose the sleep mode, and values 1 and 3 leave it alone; bits 1-2 decide the control
  // bit. Status 0x12 gives level 2, hence mode 8, and a field of 1, which clears 0x0008.
  const u8 level = (status >> 3) & 3;
  if (level == 0) dsmc1_9SetSleepMode(0);
  if (level == 2) dsmc1_9SetSleepMode(8);
  if (((status >> 1) & 3) == 1) {
    dsmc1_19ClearControlBits(0x0008);
  } else {
    dsmc1_20SetControlBits(0x0008);
  }
  hsmc_SendToUser(TDA_SET_CARD_CLOCK_CNF, hsmc_NewMsg(sizeof(t_MsgHeader)));
  return nullptr;
}

const t_OperationDescriptor* hsmc1_06SemTimerSleep(t_RtkObject*) {
  v_hsmc_SleepAvailable = 2;
  dsmc1_10SleepCard();
  return nullptr;
}

const t_OperationDescriptor* hsmc1_07SemNotUsed(t_RtkObject* pp_Object) {
  // The confirmation is sent from here only when sleep is not available; otherwise the card is put
  // to sleep and this handler sends nothing.
  if (v_hsmc_SleepAvailable != 0) {
    dsmc1_10SleepCard();
  } else if (FromCurrentUser(pp_Object)) {
    hsmc_SendToUser(TDA_SET_CARD_SLEEP_MODE_CNF, hsmc_NewMsg(sizeof(t_MsgHeader)));
  }
  return nullptr;
}

const t_OperationDescriptor* hsmc1_08SemRequestData(t_RtkObject* pp_Object) { return StartCommand(pp_Object, 0); }
const t_OperationDescriptor* hsmc1_09SemSendData(t_RtkObject* pp_Object) { return StartCommand(pp_Object, 1); }

const t_OperationDescriptor* hsmc1_10UserEvent(t_RtkObject* pp_Object) {
  const u16 events = pp_Object->u_ReceivedObj.v_UserEvent;
  const t_OperationDescriptor* state = hsmc_CurrentState();
  if (events & EV_INTERFACE) {
    hsmc_StopTimer(HSMC_TIMER_READY);
    if (v_hsmc_InterfaceEventCause != CAUSE_READY) {
      state = hsmc2_04InterfaceEventManagement(v_hsmc_InterfaceEventCause);
    } else if (state == s_hsmc_Off) {
      hsmc_Release(&p_hsmc_ReceptionBuffer);
      p_hsmc_ReceptionBuffer = static_cast<u8*>(RtkGetMemory(HSMC_ATR_BUFFER));
      if (p_hsmc_ReceptionBuffer) {
        // Byte 0 is the count and starts at zero, which is why reception begins at offset 1.
        p_hsmc_ReceptionBuffer[0] = 0;
        v_hsmc_DirectConvention = 1;
        v_hsmc_CurrentPhase = HSMC_PHASE_ATR;
        dsmc1_20SetControlBits(CTL_ACTIVATION);
        // The callback is set before reception starts, because the two bytes asked for may
        // complete in interrupt context at once.
        p_dsmc_CallbackAddr = hsmc3_10ATRHeader;
        dsmc1_13RecvData(2, p_hsmc_ReceptionBuffer + 1);
        state = s_hsmc_Start;
      }
    } else {
      state = s_hsmc_Off;
    }
  }
  // Handled last, so when both bits are set the state returned for the internal cause is the one
  // that counts.
  if (events & EV_INTERNAL) state = hsmc2_03InternalEventManagement(dsmc1_6GetInternalCause());
  return state;
}

const t_OperationDescriptor* hsmc1_11EnableOrDisablePowerDown(t_RtkObject* pp_Object) {
  v_dsmc_PowerDownAuthorized =
      reinterpret_cast<const t_hsmc_TdaSetCardPowerDownReq*>(MsgOf(pp_Object))->v_PowerDownState;
  hsmc_SendToUser(TDA_SET_CARD_POWER_DOWN_CNF, hsmc_NewMsg(sizeof(t_MsgHeader)));
  return nullptr;
}

const t_OperationDescriptor* hsmc1_13SemTimerDisconnect(t_RtkObject*) {
  v_hsmc_CurrentPhase = HSMC_PHASE_NONE;
  v_hsmc_SleepAvailable = 0;
  dsmc1_0InitDriver();
  dsmc1_24SetSleepVeto(false);
  hsmc_SendToUser(TDA_DISCONNECT_CARD_CNF, hsmc_NewMsg(sizeof(t_MsgHeader)));
  return nullptr;
}

// Keeps the user, voltage and reset counter as they stand, so this is a further attempt at the
// same reset and not a new one.
const t_OperationDescriptor* hsmc1_14SemTimerRestart(t_RtkObject*) {
  hsmc3_01ActivateCard();
  return nullptr;
}

// Clears away the old session before StartReset activates the card again. A sleep or repetition
// timer left running would expire in Start, which has no row for it, and be reported as unhandled.
const t_OperationDescriptor* hsmc1_15SemRestartWhenInReadyState(t_RtkObject* pp_Object) {
  hsmc_StopTimer(HSMC_TIMER_SLEEP);
  hsmc_StopTimer(HSMC_TIMER_RESTART_CMD);
  hsmc_ReleaseMsg(&p_hsmc_ReceivedMessage);
  hsmc2_15DeactivateCard();
  dsmc1_0InitDriver();
  StartReset(pp_Object);
  return nullptr;
}

// Sends the header again without going through StartCommand, so the kept message and the repeat
// counter are not set up afresh.
const t_OperationDescriptor* hsmc1_16SemRestartCMD(t_RtkObject*) {
  hsmc4_01SendHeaderCommand();
  return nullptr;
}

// ---- State tables --------------------------------------------------------------

namespace {
constexpr t_OperationType Timer(t_OperationType vp_Op) { return vp_Op; }
// Declared ahead because the state tables refer to it before its definition.
extern const t_OperationDescriptor s_hsmc_Every[];
}  // namespace

const t_OperationDescriptor s_hsmc_Off[] = {
    {{hsmc1_02SemInitReq}, nullptr, TDA_INIT_REQ},
    {{hsmc1_03SemResetCardReq}, s_hsmc_Start, TDA_RESET_CARD_REQ},
    {{hsmc1_04SemDisconnectCardReq}, nullptr, TDA_DISCONNECT_CARD_REQ},
    {{hsmc1_13SemTimerDisconnect}, nullptr, Timer(HSMC_TIMER_DISCONNECT)},
    {{hsmc1_11EnableOrDisablePowerDown}, nullptr, TDA_SET_CARD_POWER_DOWN_REQ},
    {{nullptr}, s_hsmc_Every, RTK_OP_CONTINUE},
};

// Only the restart timer has a row of its own, so a disconnect or command request arriving during
// activation is reported and not carried out.
const t_OperationDescriptor s_hsmc_Start[] = {
    {{hsmc1_14SemTimerRestart}, nullptr, Timer(HSMC_TIMER_RESTART)},
    {{nullptr}, s_hsmc_Every, RTK_OP_CONTINUE},
};

// The two command rows take their state from the handler, since a refused request must stay in
// Ready while an accepted one goes to Busy.
const t_OperationDescriptor s_hsmc_Ready[] = {
    {{hsmc1_04SemDisconnectCardReq}, nullptr, TDA_DISCONNECT_CARD_REQ},
    {{hsmc1_05SemSetCardClock}, nullptr, TDA_SET_CARD_CLOCK_REQ},
    {{hsmc1_07SemNotUsed}, nullptr, TDA_SET_CARD_SLEEP_MODE_REQ},
    {{hsmc1_11EnableOrDisablePowerDown}, nullptr, TDA_SET_CARD_POWER_DOWN_REQ},
    {{hsmc1_06SemTimerSleep}, nullptr, Timer(HSMC_TIMER_SLEEP)},
    {{hsmc1_16SemRestartCMD}, s_hsmc_Busy, Timer(HSMC_TIMER_RESTART_CMD)},
    {{hsmc1_08SemRequestData}, RTK_STATE_FROM_HANDLER, TDA_REQ_DATA_FROM_CARD_REQ},
    {{hsmc1_09SemSendData}, RTK_STATE_FROM_HANDLER, TDA_SEND_DATA_TO_CARD_REQ},
    {{hsmc1_13SemTimerDisconnect}, s_hsmc_Off, Timer(HSMC_TIMER_DISCONNECT)},
    {{hsmc1_15SemRestartWhenInReadyState}, s_hsmc_Start, TDA_RESET_CARD_REQ},
    {{nullptr}, s_hsmc_Every, RTK_OP_CONTINUE},
};

// No request is accepted or queued during an exchange; the state is left through the user event
// row of the shared table.
const t_OperationDescriptor s_hsmc_Busy[] = {
    {{nullptr}, s_hsmc_Every, RTK_OP_CONTINUE},
};

namespace {
// Rows common to the four states, reached through their RTK_OP_CONTINUE entries; whatever is not a
// user event ends in the default row and is reported.
const t_OperationDescriptor s_hsmc_Every[] = {
    {{hsmc1_10UserEvent}, RTK_STATE_FROM_HANDLER, RTK_OP_USER_EVENT},
    {{hsmc1_01SemMsgNotHandledByHSMC}, nullptr, RTK_OP_DEFAULT},
};
}  // namespace
