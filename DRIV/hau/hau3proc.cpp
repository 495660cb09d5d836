// Volume, equaliser, whisper, voice clarity, mode and reset requests, the
// error rows and the state tables of the audio manager.
#include "bai.h"
#include "dsp.h"
#include "din3gd.h"
#include "hau0int.h"
#include "hostreg.h"
#include "kidhw.h"
#include "rtke.h"
#include "rtkpool.h"

// Handlers for messages and timers of the audio manager, and the tables by which the kernel picks
// them. In s_hau_Idle a request is acted on as it arrives; in s_hau_Wait, while a hands-free
// switch or a close completes, only the events that can end the wait are handled and the listed
// requests are saved for later. The volume and equaliser handlers translate organ and session into
// a level for the audio interface or a parameter for the DSP. Handlers defined here that return
// give nullptr, and their rows name no next state.
const t_OperationDescriptor* hau1_0SemOpenReq(t_RtkObject*);
const t_OperationDescriptor* hau1_1SemCloseReq(t_RtkObject*);
const t_OperationDescriptor* hau1_2SemRTSSwitchTim(t_RtkObject*);
const t_OperationDescriptor* hau1_4SemAudioMuteReq(t_RtkObject*);
const t_OperationDescriptor* hau1_5SemHwlReadyInd(t_RtkObject*);
const t_OperationDescriptor* hau1_6SemSetUserMicroReq(t_RtkObject*);
const t_OperationDescriptor* hau1_9SemMicMuteTim(t_RtkObject*);
const t_OperationDescriptor* hau1_10SemRecevMuteTim(t_RtkObject*);
const t_OperationDescriptor* hau1_10SemLoudspkSwitchTim(t_RtkObject*);
const t_OperationDescriptor* hau2_0SemChangeOrganReq(t_RtkObject*);
const t_OperationDescriptor* hau2_1SemSetDefaultOrganReq(t_RtkObject*);
const t_OperationDescriptor* hau2_2SemHandsfreeSwitchTim(t_RtkObject*);
const t_OperationDescriptor* hau2_5SemHandsfreePoweredTim(t_RtkObject*);
const t_OperationDescriptor* hau2_6SemHandsfreeUnPoweredTim(t_RtkObject*);
const t_OperationDescriptor* hau2_12SetAudioSwitch(t_RtkObject*);
const t_OperationDescriptor* hau2_13SemChangeAudioSwitchReq(t_RtkObject*);

namespace {

enum : u32 { WATCHDOG_CONTROL = 0xFFFF940A };

}  // namespace

// The organ in use picks the interface mode, while the session named in the request, not
// v_hau_CurrentSession, picks the configuration that remembers the level.
const t_OperationDescriptor* hau3_0SemSetVolumeReq(t_RtkObject* pp_Object) {
  const auto* m = hau_Body<t_HAU_SET_VOLUME_REQ>(pp_Object);
  u8 vl_Mode;
  switch (v_hau_CurrentOrgan) {
    case HAU_ORGAN_HEADSET: vl_Mode = BAI_MODE_HEADSET; break;
    case HAU_ORGAN_HANDSFREE: vl_Mode = BAI_MODE_HANDSFREE; break;
    case HAU_ORGAN_LOUDSPEAKER: vl_Mode = BAI_MODE_LOUDSPK; break;
    default: vl_Mode = BAI_MODE_EARPIECE; break;
  }
  // User volumes count from 1 and interface levels from 0, so 5 becomes 4. The test keeps volume 0
  // at level 0; a plain subtraction would wrap to 255 in the u8.
  const u8 vl_Below = static_cast<u8>(m->v_Volume > 0 ? m->v_Volume - 1 : 0);
  u8 vl_Level;
  switch (m->v_Session) {
    case HAU_COMMUNICATION: vl_Level = st_hau_CommConfig.v_VolumeLevel = vl_Below; break;
    case HAU_MELODY:
      // A melody replaces the organ's mode with 15, the same value that selects the melody
      // parameter in hau3_11SemSetDSPEqualizer.
      vl_Mode = 15;
      vl_Level = st_hau_MelConfig.v_VolumeLevel = vl_Below;
      break;
    // Other sessions take the volume unchanged: 5 stays 5 here but gives 4 for a call.
    default: vl_Level = st_hau_SRConfig.v_VolumeLevel = m->v_Volume; break;
  }
  BAI1_1CtrlSetAudioLevel(vl_Mode, vl_Level);
  return nullptr;
}

// Only notes the wanted mode; hau3_11SemSetDSPEqualizer sends the parameter when the timer
// expires. Several requests in quick succession thus end in one DSP update with the last mode.
const t_OperationDescriptor* hau3_10SemSetEqualizerReq(t_RtkObject* pp_Object) {
  v_hau_EqMode = hau_Body<t_MOBI_HAU_SET_EQUALIZER_REQ>(pp_Object)->v_Equalizer;
  // Stopping first makes the delay run from the latest request.
  hau_StopTimer(HAU_EQUALIZER_TIM);
  hau_StartTimer(HAU_EQUALIZER_TIM, HAU_EQUALIZER_TICKS);
  return nullptr;
}

// Runs on HAU_EQUALIZER_TIM and looks up the parameter for the mode held in v_hau_EqMode at that
// moment.
const t_OperationDescriptor* hau3_11SemSetDSPEqualizer(t_RtkObject*) {
  const t_hau_AudioParams& a = s_hau_AudioParams;
  u16 v;
  switch (v_hau_EqMode) {
    case BAI_MODE_HEADSET: v = a.v_dsp_equalizer_headset; break;
    case BAI_MODE_CARKIT_BOOST: v = a.v_dsp_equalizer_carkit; break;
    case BAI_MODE_LOUDSPK: v = a.v_dsp_equalizer_loudspk; break;
    case 15: v = a.v_dsp_equalizer_melody; break;
    // Earpiece and hands-free have no case of their own and share the normal parameter.
    default: v = a.v_dsp_equalizer_normal; break;
  }
  // The comparison is on the parameter, not the mode, so two modes with equal parameters cause no
  // second DSP call. v_hau_EqSent forces the first one, when v_hau_EqValue does not yet hold a
  // sent value.
  if (!v_hau_EqSent || v != v_hau_EqValue) {
    DSP9_4CtrlChangeEqualizer(v);
    v_hau_EqValue = v;
    v_hau_EqSent = true;
  }
  return nullptr;
}

// Reads nothing from the timer object: organ and whisper flag are taken as they stand when
// HAU_WHISPER_TIM expires.
const t_OperationDescriptor* hau3_13SemSetWisperModeReq(t_RtkObject*) {
  BAI1_9CtrlSetTxPGA(v_hau_CurrentOrgan, v_Hau_Wisper_OnOff);
  return nullptr;
}

// The requester gets an answer in either case: 1 when the value was 0 or 1 and went to the DSP, 0
// when it was larger and nothing was changed.
const t_OperationDescriptor* hau3_14SemChangeAuriSelReq(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Req = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u32 vl_Req = hau_Body<t_MOBI_HAU_CHANGE_AURISEL_REQ>(pp_Object)->v_AuriSelReq;
  u32 vl_Cnf = 0;
  if (vl_Req <= 1) {
    DSP9_11ToggleAuriSelVoiceClarity(static_cast<u8>(vl_Req));
    vl_Cnf = 1;
  }
  t_MOBI_HAU_CHANGE_AURISEL_CNF sl_Cnf{};
  sl_Cnf.v_AuriSelCnf = vl_Cnf;
  // The answer goes to whichever process sent the request, taken from its header.
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_HAU), pl_Req->s_Transmitter, MOBI_HAU_CHANGE_AURISEL_CNF, sl_Cnf);
  return nullptr;
}

// Re-opens the current session's path in the requested mode. With no active session there is no
// path to re-open and the request has no effect.
const t_OperationDescriptor* hau3_15SemChangeModeReq(t_RtkObject* pp_Object) {
  const auto* m = hau_Body<t_MOBI_HAU_CHANGE_MODE_REQ>(pp_Object);
  if (v_hau_ActiveSessions != 0) {
    // A snapshot of the running session in the form used for queued ones, so that the restore
    // routine can be reused for a call that was never queued.
    const t_QueuedSession sl_Current{v_hau_CurrentSession, st_hau_CommConfig.v_MicroStatus, 0,
                                     hau_SessionLevel(v_hau_CurrentSession)};
    if (v_hau_CurrentSession == HAU_COMMUNICATION) hau1_7RestoreSessionParameters(&sl_Current);
    hau_OpenCurrent(m->v_Mode);
  }
  return nullptr;
}

// Factory-test reset: the watchdog is made to fire and the task waits for it.
const t_OperationDescriptor* hau2_24HAU_WATCHDOG_TIM(t_RtkObject*) {
  // Interrupts stay disabled for good, since the loop below never returns and no other task may
  // run on.
  mc_rtk_save_disable_all_int();
  // Moves the register's present value down three bits; 0x80, for instance, would be written back
  // as 0x10.
  kid_HwWrite16(WATCHDOG_CONTROL, static_cast<u16>(kid_HwRead16(WATCHDOG_CONTROL) >> 3));
  for (;;) hostbus_BusyPoll();
}

// Default row of s_hau_Idle. The report is non-blocking and the state is kept; its code differs
// from the one for s_hau_Wait, which tells the two states apart.
const t_OperationDescriptor* hau1_3SemWrongMsgTreatment(t_RtkObject*) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x4A010300);
  return nullptr;
}

const t_OperationDescriptor* hau2_3SemWrongMsgTreatment(t_RtkObject*) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x4A020300);
  return nullptr;
}

// Operations that s_hau_Wait saves instead of reporting. One that is neither here nor in a row of
// that table reaches its default row. New entries belong before RTK_OP_LIST_END.
const t_OperationType s_hau_MsgMemorized[] = {
    MOBI_HAU_OPEN_REQ,           MOBI_HAU_CLOSE_REQ,       MOBI_HAU_SET_DEFAULT_ORGAN_REQ,
    MOBI_HAU_CHANGE_ORGAN_REQ,   MOBI_HAU_SET_USER_MICRO_REQ, MOBI_HAU_SET_EQUALIZER_REQ,
    HAU_EQUALIZER_TIM,           MOBI_HAU_CHANGE_AUDIO_SWITCH_REQ, HAU_SET_VOLUME_REQ,
    MOBI_HAU_CHANGE_AURISEL_REQ, RTK_OP_LIST_END,
};

#define FROM_HANDLER RTK_STATE_FROM_HANDLER
// FROM_HANDLER rows let the handler's return value choose the next state, as opening, closing or
// changing the organ may lead to s_hau_Wait. A handler whose row has nullptr cannot change the
// state that way.
const t_OperationDescriptor s_hau_Idle[] = {
    {{hau1_0SemOpenReq}, FROM_HANDLER, MOBI_HAU_OPEN_REQ},
    {{hau1_1SemCloseReq}, FROM_HANDLER, MOBI_HAU_CLOSE_REQ},
    {{hau2_0SemChangeOrganReq}, FROM_HANDLER, MOBI_HAU_CHANGE_ORGAN_REQ},
    {{hau3_10SemSetEqualizerReq}, nullptr, MOBI_HAU_SET_EQUALIZER_REQ},
    {{hau1_6SemSetUserMicroReq}, nullptr, MOBI_HAU_SET_USER_MICRO_REQ},
    {{hau2_1SemSetDefaultOrganReq}, FROM_HANDLER, MOBI_HAU_SET_DEFAULT_ORGAN_REQ},
    {{hau3_0SemSetVolumeReq}, nullptr, HAU_SET_VOLUME_REQ},
    {{hau1_4SemAudioMuteReq}, FROM_HANDLER, MOBI_HAU_AUDIO_MUTE_REQ},
    {{hau1_5SemHwlReadyInd}, FROM_HANDLER, MOBI_HAU_HWL_READY_IND},
    {{hau3_14SemChangeAuriSelReq}, nullptr, MOBI_HAU_CHANGE_AURISEL_REQ},
    {{hau2_13SemChangeAudioSwitchReq}, nullptr, MOBI_HAU_CHANGE_AUDIO_SWITCH_REQ},
    {{hau3_15SemChangeModeReq}, nullptr, MOBI_HAU_CHANGE_MODE_REQ},
    {{hau1_2SemRTSSwitchTim}, nullptr, HAU_LINE_SWITCH_TIM},
    {{hau1_9SemMicMuteTim}, nullptr, HAU_MIC_MUTE_TIM},
    {{hau1_10SemRecevMuteTim}, nullptr, HAU_RECEIVER_MUTE_TIM},
    {{hau1_10SemLoudspkSwitchTim}, nullptr, HAU_LOUDSPK_RAMP_TIM},
    {{hau2_12SetAudioSwitch}, nullptr, HAU_AUDIO_SWITCH_TIM},
    {{hau3_11SemSetDSPEqualizer}, nullptr, HAU_EQUALIZER_TIM},
    {{hau3_13SemSetWisperModeReq}, nullptr, HAU_WHISPER_TIM},
    {{hau2_24HAU_WATCHDOG_TIM}, nullptr, HAU_WATCHDOG_TIM},
    {{hau1_3SemWrongMsgTreatment}, nullptr, RTK_OP_DEFAULT},
};

// Left through a hands-free timer or MOBI_HAU_HWL_READY_IND, whose handlers return the next state.
// Saved requests are then handled in s_hau_Idle, after the switch they would have disturbed.
const t_OperationDescriptor s_hau_Wait[] = {
    {{hau2_2SemHandsfreeSwitchTim}, FROM_HANDLER, HAU_HANDSFREE_SWITCH_TIM},
    {{hau2_5SemHandsfreePoweredTim}, FROM_HANDLER, HAU_HANDSFREE_POWERED_TIM},
    {{hau2_6SemHandsfreeUnPoweredTim}, FROM_HANDLER, HAU_HANDSFREE_UNPOWERED_TIM},
    {{hau1_5SemHwlReadyInd}, FROM_HANDLER, MOBI_HAU_HWL_READY_IND},
    {{.p_OpTypeToMemorize = s_hau_MsgMemorized}, nullptr, RTK_OP_SAVE},
    {{hau2_3SemWrongMsgTreatment}, nullptr, RTK_OP_DEFAULT},
};
#undef FROM_HANDLER
