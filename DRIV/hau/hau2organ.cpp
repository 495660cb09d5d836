// Organs: switching, the default organ, the hands-free timers, the
// loudspeaker ramp and the audio switch path.
#include "bai.h"
#include "din3gd.h"
#include "hau0int.h"
#include "dsp.h"
#include "look.h"

namespace {

// Mutes the microphone for the time of a switch from or to the headset. If the user has already
// muted it, no timer starts, so nothing will unmute it later.
void MuteMicFor87() {
  if (st_hau_CommConfig.v_MicroStatus == 0) {
    DSP9_2MutingAudio(1, 0);
    v_hau_ActiveMuteTimer = 1;
    hau_StartTimer(HAU_MIC_MUTE_TIM, HAU_MIC_MUTE_TICKS);
  }
}

// Restarts the volume from 0, and the ramp timer then raises it. Nothing happens while
// smafplaying2 is set.
void StartLoudspeakerRamp() {
  if (smafplaying2 == 0) {
    v_hau_Yamaha_Current_Spk_Vol = 0;
    hau_StartTimer(HAU_LOUDSPK_RAMP_TIM, HAU_LOUDSPK_RAMP_TICKS);
  }
}

// Audio switch path after an organ switch (the table of the switch path).
void SwitchPathTo(u8 vp_Organ) {
  const u8 p = v_hau_AudioSwitchPath;
  // Starting from the old path means that a branch which sets nothing keeps it. Path 4 on the
  // earpiece, for example, stays 4 and only gets a delay.
  u8 n = p;
  u16 vl_Delay = 0;
  bool vl_Bad = false;
  switch (vp_Organ) {
    case HAU_ORGAN_EARPIECE:
      if (p == 1 || p == 5) n = 0;
      else if (p == 3) n = 2, vl_Delay = 35;
      else if (p == 4) vl_Delay = 35;
      else if (p == 6) {}
      else if (p == 8 || p == 9) n = 9;
      else n = 2, vl_Bad = true;
      break;
    case HAU_ORGAN_HEADSET:
      if (p == 0 || p == 5) n = 1;
      else if (p == 2) n = 3;
      else if (p == 4) vl_Delay = 35;
      else if (p == 6) {}
      else if (p == 8 || p == 9) n = 9;
      else n = 1, vl_Bad = true;
      break;
    case HAU_ORGAN_LOUDSPEAKER:
      if (p == 0 || p == 1) n = 5, vl_Delay = 200;
      else if (p == 2 || p == 4) {}
      else if (p == 3) n = 6;
      else if (p == 8 || p == 9) n = 8;
      else n = 5, vl_Bad = true;
      break;
    default:
      // Other organs leave the switch path and its timer alone.
      return;
  }
  // An unexpected path is reported, yet the switch still goes to a defined one. The code carries
  // the old path and the organ: path 7 gives 0x4A020A7x, with the organ as the last digit.
  if (vl_Bad) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x4A020A00u | static_cast<u32>(p) << 4 | vp_Organ);
  hau2_15SetAudioPath(n, vl_Delay);
}

}  // namespace

void hau_UpdateSwitchPathForOrgan(u8 vp_Organ) { SwitchPathTo(vp_Organ); }

// Stores the new path at once; the delay only decides whether the switch timer is started.
void hau2_15SetAudioPath(u8 vp_Path, u16 vp_Delay) {
  v_hau_AudioSwitchPath = vp_Path;
  if (vp_Delay == 0) return;
  // 10 or more: milliseconds; 1 to 9: seconds.
  const u32 vl_Ms = vp_Delay >= 10 ? vp_Delay : vp_Delay * 1000u;
  // The added 1 keeps the tick count above zero. For 35 ms, 35000 / 4615 = 7, halved to 3, gives 4
  // ticks; 200 ms gives 43, 21 and then 22.
  hau_StartTimer(HAU_AUDIO_SWITCH_TIM, (vl_Ms * 1000 / 4615) / 2 + 1);
}

// The path and mode outputs of the switch have no effect in this system.
const t_OperationDescriptor* hau2_12SetAudioSwitch(t_RtkObject*) { return nullptr; }

// Moves the current session to another organ: ends old mutes, opens the path in the new mode and
// starts the timers that organ needs. Organs that need settling time leave the indication to their
// timer.
void hau2_4SwitchOrgan(u8 vp_Organ) {
  const u8 vl_From = v_hau_CurrentOrgan;
  // Choosing the loudspeaker again must not make it its own previous organ, or the end of a call
  // would return to it.
  if (!(vl_From == HAU_ORGAN_LOUDSPEAKER && vp_Organ == HAU_ORGAN_LOUDSPEAKER)) v_hau_PreviousOrgan = vl_From;
  SwitchPathTo(vp_Organ);
  // Without a session there is no path to move, so only the organ is remembered. The caller sends
  // the indication itself.
  if (v_hau_ActiveSessions == 0) {
    v_hau_CurrentOrgan = vp_Organ == HAU_ORGAN_DEFAULT ? v_hau_DefaultOrgan : vp_Organ;
    v_hau_AudioAccessoryPlugged = v_hau_CurrentOrgan != 0 && v_hau_CurrentOrgan != 2 && v_hau_CurrentOrgan != 6;
    return;
  }
  if (vp_Organ == HAU_ORGAN_DEFAULT) vp_Organ = v_hau_DefaultOrgan;
  // Must come before the new mutes below, or a timer left from the last switch would end them too
  // early.
  hau_FinishMuteTimers();
  bool vl_IndLater = false;
  switch (vp_Organ) {
    case HAU_ORGAN_EARPIECE:
    case HAU_ORGAN_EARPIECE_2:
      v_hau_CurrentOrgan = vp_Organ;
      if (vl_From == HAU_ORGAN_HEADSET) MuteMicFor87();
      if (vl_From == HAU_ORGAN_HANDSFREE) {
        // Leaving hands-free takes two timers: the first closes the path, the second opens the
        // earpiece. Until then the target waits in v_hau_NextOrgan.
        v_hau_NextOrgan = vp_Organ;
        hau_StartTimer(HAU_HANDSFREE_UNPOWERED_TIM, HAU_HANDSFREE_UNPOWERED_TICKS);
        ++v_hau_WaitForTimer;
        // The organ stays hands-free for now, since hau2_2SemHandsfreeSwitchTim opens the earpiece
        // only if it still is.
        v_hau_CurrentOrgan = vl_From;
        vl_IndLater = true;
      } else if (vl_From != vp_Organ) {
        if (vl_From == HAU_ORGAN_LOUDSPEAKER) hau_StopTimer(HAU_LOUDSPK_RAMP_TIM);
        hau_OpenCurrent(BAI_MODE_EARPIECE);
      }
      break;
    case HAU_ORGAN_HEADSET:
      MuteMicFor87();
      // Coming from the loudspeaker, the receiver is muted as well, and its flag lets
      // hau_FinishMuteTimers end the mute early.
      if (vl_From == HAU_ORGAN_LOUDSPEAKER) {
        DSP9_2MutingAudio(1, 1);
        v_hau_ActiveMuteTimer1 = 1;
        hau_StartTimer(HAU_RECEIVER_MUTE_TIM, HAU_RECEIVER_MUTE_TICKS);
        hau_StopTimer(HAU_LOUDSPK_RAMP_TIM);
      }
      v_hau_CurrentOrgan = vp_Organ;
      hau_OpenCurrent(BAI_MODE_HEADSET);
      break;
    case HAU_ORGAN_LOUDSPEAKER: {
      v_hau_CurrentOrgan = vp_Organ;
      const u8 vl_Mode = hau_OrganMode(vp_Organ);
      const u8 vl_Dir = hau_CurrentDirection();
      if (vl_Dir != HAU_DIR_NONE) {
        // A melody on the loudspeaker plays at the call's level, not at its own.
        const u8 vl_Level = v_hau_CurrentSession == HAU_MELODY ? st_hau_CommConfig.v_VolumeLevel
                                                               : hau_SessionLevel(v_hau_CurrentSession);
        hau3_5BaiCtrlSetAudioOnMode(vl_Mode, hau_BaiDirection(vl_Dir), vl_Level);
      }
      StartLoudspeakerRamp();
      break;
    }
    case HAU_ORGAN_BLUETOOTH:
      v_hau_CurrentOrgan = vp_Organ;
      hau_OpenCurrent(BAI_MODE_BLUETOOTH);
      break;
    case HAU_ORGAN_HANDSFREE:
      v_hau_CurrentOrgan = vp_Organ;
      hau_SetHandsfreeVolume(5);
      // Matches setting 5, as levels are one below the setting, and is set before the path opens
      // so that a call opens with it.
      st_hau_CommConfig.v_VolumeLevel = 4;
      hau_OpenCurrent(BAI_MODE_HANDSFREE);
      hau_StartTimer(HAU_HANDSFREE_POWERED_TIM, HAU_HANDSFREE_POWERED_TICKS);
      ++v_hau_WaitForTimer;
      break;
    case HAU_ORGAN_LINE_1:
    case HAU_ORGAN_LINE_2:
      v_hau_CurrentOrgan = vp_Organ;
      hau_OpenCurrent(hau_OrganMode(vp_Organ));
      // Tells the line timer which request it finishes, and so which indication to send.
      v_hau_LineOrigin = v_hau_TimerRequest;
      hau_StartTimer(HAU_LINE_SWITCH_TIM, HAU_LINE_SWITCH_TICKS);
      vl_IndLater = true;
      break;
    // Accepted without a switch: the current organ and its path stay as they are.
    case HAU_ORGAN_13:
    case HAU_ORGAN_14:
      break;
    default:
      // An unknown organ is reported and the session falls back to the earpiece, so it still has a
      // path.
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x4A020402);
      v_hau_CurrentOrgan = HAU_ORGAN_EARPIECE;
      hau_OpenCurrent(BAI_MODE_EARPIECE);
      break;
  }
  v_hau_AudioAccessoryPlugged = v_hau_CurrentOrgan != 0 && v_hau_CurrentOrgan != 2 && v_hau_CurrentOrgan != 6;
  // Only a change request is answered here; the default organ and close requests send their own
  // messages.
  if (!vl_IndLater && v_hau_TimerRequest == HAU_REQ_CHANGE_ORGAN) hau_SendChangeOrganInd();
}

const t_OperationDescriptor* hau2_0SemChangeOrganReq(t_RtkObject* pp_Object) {
  u8 vl_Organ = hau_Body<t_MOBI_HAU_CHANGE_ORGAN_REQ>(pp_Object)->v_Organ;
  v_hau_TimerRequest = HAU_REQ_CHANGE_ORGAN;
  // Speech recognition with its microphone muted keeps the headset, and
  // goes to the earpiece otherwise.
  if (v_hau_SRActive && v_hau_CurrentSession == HAU_SPEECH_RECOGNITION && st_hau_SRConfig.v_MicroStatus) {
    if (v_hau_CurrentOrgan == HAU_ORGAN_HEADSET &&
        (vl_Organ == HAU_ORGAN_EARPIECE || vl_Organ == HAU_ORGAN_LOUDSPEAKER)) {
      return hau_NextState();
    }
    vl_Organ = HAU_ORGAN_EARPIECE;
  }
  hau2_4SwitchOrgan(vl_Organ);
  // With no session open, hau2_4SwitchOrgan returns before its own indication, so it is sent from
  // here.
  if (v_hau_ActiveSessions == 0) hau_SendChangeOrganInd();
  return hau_NextState();
}

const t_OperationDescriptor* hau2_1SemSetDefaultOrganReq(t_RtkObject* pp_Object) {
  const u8 vl_Organ = hau_Body<t_MOBI_HAU_SET_DEFAULT_ORGAN_REQ>(pp_Object)->v_Organ;
  v_hau_TimerRequest = HAU_REQ_DEFAULT_ORGAN;
  // Stored even if the current organ does not change below.
  v_hau_DefaultOrgan = vl_Organ;
  u8 vl_Target = vl_Organ;
  const bool vl_SpeakerCall = v_hau_CurrentOrgan == HAU_ORGAN_LOUDSPEAKER && v_hau_CommActive;
  const bool vl_SrMuted = v_hau_SRActive && st_hau_SRConfig.v_MicroStatus;
  // During a loudspeaker call an earpiece default changes nothing now: the target becomes the
  // loudspeaker, which is already current, and the switch is skipped.
  if (vl_Organ == HAU_ORGAN_EARPIECE && (vl_SpeakerCall || vl_SrMuted)) vl_Target = HAU_ORGAN_LOUDSPEAKER;
  // Lets a later close on the loudspeaker go to the default organ instead of the previous one.
  if (vl_Organ == HAU_ORGAN_HEADSET && vl_SpeakerCall) v_Flagsetasnormal = 1;
  if (vl_Target != v_hau_CurrentOrgan) hau2_4SwitchOrgan(vl_Target);
  hau_SendDefaultOrganCnf();
  return hau_NextState();
}

// Only takes back the count added when the timer was started.
const t_OperationDescriptor* hau2_5SemHandsfreePoweredTim(t_RtkObject*) {
  if (v_hau_WaitForTimer > 0) --v_hau_WaitForTimer;
  return hau_NextState();
}

const t_OperationDescriptor* hau2_6SemHandsfreeUnPoweredTim(t_RtkObject*) {
  if (v_hau_WaitForTimer > 0) --v_hau_WaitForTimer;
  // The timer serves two cases: finishing a close whose path was left open, and leaving hands-free
  // for the organ in v_hau_NextOrgan.
  if (v_hau_TimerRequest == HAU_REQ_CLOSE) {
    if (v_hau_BaiCmd != 0) hau3_6BaiCtrlSetAudioOff(v_hau_BaiCmd, 0);
    v_hau_BaiCmd = 0;
    hau_SendChangeOrganInd();
    return hau_NextState();
  }
  switch (v_hau_NextOrgan) {
    case HAU_ORGAN_HEADSET:
    case HAU_ORGAN_LINE_2:
    case HAU_ORGAN_LINE_1:
      v_hau_CurrentOrgan = v_hau_NextOrgan;
      hau_OpenCurrent(hau_OrganMode(v_hau_NextOrgan));
      hau_SendChangeOrganInd();
      break;
    default: {
      const u8 vl_Dir = hau_CurrentDirection();
      // The path is closed first and opened for the new organ only after another timer, so
      // v_hau_WaitForTimer is raised again.
      if (vl_Dir != HAU_DIR_NONE) hau3_6BaiCtrlSetAudioOff(hau_BaiDirection(vl_Dir), 0);
      hau_StartTimer(HAU_HANDSFREE_SWITCH_TIM, HAU_HANDSFREE_SWITCH_TICKS);
      ++v_hau_WaitForTimer;
      break;
    }
  }
  return hau_NextState();
}

const t_OperationDescriptor* hau2_2SemHandsfreeSwitchTim(t_RtkObject*) {
  if (v_hau_WaitForTimer > 0) --v_hau_WaitForTimer;
  // If the organ has changed since, that switch stands and only the indication is sent.
  if (v_hau_CurrentOrgan == HAU_ORGAN_HANDSFREE) {
    v_hau_CurrentOrgan = v_hau_NextOrgan == HAU_ORGAN_EARPIECE_2 ? HAU_ORGAN_EARPIECE_2 : HAU_ORGAN_EARPIECE;
    hau_OpenCurrent(BAI_MODE_EARPIECE);
  }
  hau_SendChangeOrganInd();
  return hau_NextState();
}

const t_OperationDescriptor* hau1_10SemLoudspkSwitchTim(t_RtkObject*) {
  // The ramp ends by itself when the sessions close or the loudspeaker is left.
  if (v_hau_ActiveSessions == 0 || v_hau_CurrentOrgan != HAU_ORGAN_LOUDSPEAKER) return nullptr;
  const u8 vl_Top = s_hau_AudioParams.v_hau_Yamaha_SpkVol;
  // Steps of 2, capped at the top value. With a top of 7 the volume goes 2, 4, 6, 7, and at 7 the
  // timer is not started again.
  v_hau_Yamaha_Current_Spk_Vol = static_cast<u8>(v_hau_Yamaha_Current_Spk_Vol + 2 < vl_Top ? v_hau_Yamaha_Current_Spk_Vol + 2 : vl_Top);
  if (v_hau_Yamaha_Current_Spk_Vol < vl_Top) hau_StartTimer(HAU_LOUDSPK_RAMP_TIM, HAU_LOUDSPK_RAMP_TICKS);
  return nullptr;
}

const t_OperationDescriptor* hau2_13SemChangeAudioSwitchReq(t_RtkObject* pp_Object) {
  const auto* m = hau_Body<t_MOBI_HAU_CHANGE_AUDIO_SWITCH_REQ>(pp_Object);
  const u8 o = v_hau_CurrentOrgan;
  const bool vl_Ear = o == HAU_ORGAN_EARPIECE, vl_Head = o == HAU_ORGAN_HEADSET, vl_Spk = o == HAU_ORGAN_LOUDSPEAKER;
  // 0xFF marks a command or organ that has no path and is reported below.
  u8 p = 0xFF;
  switch (m->v_Command) {
    case 0:
      // The priority bit wins over the noise value, and both win over the organ. With neither,
      // command 0 on the headset gives path 3.
      if (m->v_Priority & 0x80) p = 4;
      else if (m->v_NoiseStable == 1) p = 7;
      else p = vl_Ear ? 2 : vl_Head ? 3 : vl_Spk ? 6 : 0xFF;
      break;
    case 1:
    case 3: p = vl_Ear ? 0 : vl_Head ? 1 : vl_Spk ? 5 : 0xFF; break;
    case 2: p = (vl_Ear || vl_Head) ? 9 : vl_Spk ? 8 : 0xFF; break;
    default: break;
  }
  if (p == 0xFF) {
    // The code holds the command and the organ in its last two digits: command 5 gives 0x4A020B5x.
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x4A020B00u | static_cast<u32>(m->v_Command & 0xF) << 4 | (o & 0xF));
    return nullptr;
  }
  // No delay, so the path is stored without starting the switch timer.
  hau2_15SetAudioPath(p, 0);
  return nullptr;
}
