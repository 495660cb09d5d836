// Sessions: opening, closing, muting, the interface's off confirmation,
// the accessory line and the mute timers.
#include "bai.h"
#include "din3gd.h"
#include "hau0int.h"
#include "dsp.h"
#include "look.h"
#include "rtkpool.h"

namespace {

// First argument of a session's DSP function: opening passes DSP_START, closing passes DSP_STOP.
enum : u8 { DSP_START = 10, DSP_STOP = 0 };

// The second argument picks the side: 0 is the microphone here, while the receiver mutes below
// pass 1.
void MuteMicrophone(u8 vp_Muted) { DSP9_2MutingAudio(vp_Muted, 0); }

// Any type other than the first two counts as speech recognition, so callers must turn away
// unknown types first, as the open and close requests do.
bool IsActive(u8 vp_Type) {
  switch (vp_Type) {
    case HAU_COMMUNICATION: return v_hau_CommActive;
    case HAU_MELODY: return v_hau_MelActive;
    default: return v_hau_SRActive;
  }
}

// Sets only the flag. The number of open sessions, v_hau_ActiveSessions, is kept separately and
// the callers must change both.
void SetActive(u8 vp_Type, u8 vp_On) {
  switch (vp_Type) {
    case HAU_COMMUNICATION: v_hau_CommActive = vp_On; break;
    case HAU_MELODY: v_hau_MelActive = vp_On; break;
    default: v_hau_SRActive = vp_On; break;
  }
}

// The current session's record as a queue entry, pushed at the front.
void PushCurrent() {
  // The entry belongs to the list until it is dequeued or deleted, and whoever takes it out
  // releases it. If no memory is left, nothing is queued.
  auto* q = static_cast<t_QueuedSession*>(RtkGetMemory(sizeof(t_QueuedSession)));
  if (q == nullptr) return;
  // Must run before v_hau_CurrentSession is overwritten, since the snapshot is taken from the
  // record of that type.
  const u8 t = v_hau_CurrentSession;
  *q = {t, 0, 0, hau_SessionLevel(t)};
  switch (t) {
    case HAU_COMMUNICATION:
      q->v_MicroStatus = st_hau_CommConfig.v_MicroStatus, q->v_HPStatus = st_hau_CommConfig.v_LoudSPKStatus;
      break;
    case HAU_MELODY:
      q->v_MicroStatus = st_hau_MelConfig.v_MicroStatus, q->v_HPStatus = st_hau_MelConfig.v_LoudSPKStatus;
      break;
    default:
      q->v_MicroStatus = st_hau_SRConfig.v_MicroStatus, q->v_HPStatus = st_hau_SRConfig.v_LoudSPKStatus;
      break;
  }
  // The front holds the session to resume next, so sessions come back in reverse order: a melody
  // over a call pushes the call, and closing the melody takes it out again.
  RtkQueueFirst(&s_ActiveSessionsList, q);
}

// Queues a session that opens while a melody holds the path. Its record must already be saved,
// because the level and the call's microphone state are copied from it.
void PushNew(u8 vp_Type) {
  auto* q = static_cast<t_QueuedSession*>(RtkGetMemory(sizeof(t_QueuedSession)));
  if (q == nullptr) return;
  *q = {vp_Type, 0, 0, hau_SessionLevel(vp_Type)};
  if (vp_Type == HAU_COMMUNICATION) q->v_MicroStatus = st_hau_CommConfig.v_MicroStatus;
  RtkQueueFirst(&s_ActiveSessionsList, q);
}

// Gives the first match from the front, still linked in the list, or null. A caller that wants to
// drop it must unlink it before releasing its memory.
t_QueuedSession* FindQueued(u8 vp_Type) {
  void* pl_Cursor = nullptr;
  for (auto* q = static_cast<t_QueuedSession*>(RtkTopQueue(&s_ActiveSessionsList, &pl_Cursor)); q != nullptr;
       q = static_cast<t_QueuedSession*>(RtkNextQueue(&pl_Cursor))) {
    if (q->v_AudioType == vp_Type) return q;
  }
  return nullptr;
}

// Releases every waiting entry; used when the last session closes and nothing is left to resume.
void EmptyList() {
  while (void* q = RtkDeQueue(&s_ActiveSessionsList)) RtkReleaseMemory(q);
}

// hau4_0SaveAudiosConfigs
void SaveAudiosConfigs(const t_AudioConfig& c) {
  switch (c.v_AudioType) {
    case HAU_COMMUNICATION: {
      const u8 vl_Micro = c.u_Config.s_Comm.v_OpenMicroStatus;
      // 2 means leave the microphone as it was; any other non-zero value is stored as 1, muted.
      if (vl_Micro != 2) {
        st_hau_CommConfig.v_MicroStatus = vl_Micro ? 1 : 0;
        MuteMicrophone(st_hau_CommConfig.v_MicroStatus);
      }
      // Each call opened on the hands-free organ starts from setting 5, which the lines below turn
      // into level 4.
      if (v_hau_CurrentOrgan == HAU_ORGAN_HANDSFREE) hau_SetHandsfreeVolume(5);
      const u8 v = hau_OrganVolume();
      // Levels are one below the setting. A setting of 0 stays at 0, as 0 - 1 in a u8 would wrap
      // to 255.
      st_hau_CommConfig.v_VolumeLevel = static_cast<u8>(v > 0 ? v - 1 : 0);
      st_hau_CommConfig.v_LoudSPKStatus = 0;
      break;
    }
    case HAU_MELODY: {
      const t_MelConfig& m = c.u_Config.s_Mel;
      // A missing function becomes the null procedure, so starting and stopping a melody can call
      // the pointer without testing it.
      st_hau_MelConfig.p_DSPFunctionToCall = m.p_DSPFunctionToCall ? m.p_DSPFunctionToCall : hau4_5NullProcedure;
      st_hau_MelConfig.p_MeloNotes = m.p_MeloNotes;
      // 255 means the request brings no volume of its own, and the level in the communication
      // record is taken instead.
      st_hau_MelConfig.v_VolumeLevel =
          m.v_OpenVolumeLevel == 255 ? st_hau_CommConfig.v_VolumeLevel : m.v_OpenVolumeLevel;
      // Both ways while a call's microphone is on, else downlink only.
      st_hau_MelConfig.v_MicroStatus = (v_hau_CommActive && v_hau_MicroOn) ? 0 : 1;
      st_hau_MelConfig.v_LoudSPKStatus = 0;
      break;
    }
    default: {
      const t_SRConfig& s = c.u_Config.s_SR;
      // May stay null, unlike the melody's; both places that call it test it first.
      st_hau_SRConfig.p_DSPFunctionToCall = s.p_DSPFunctionToCall;
      st_hau_SRConfig.p_Memo = s.p_Memo;
      st_hau_SRConfig.v_VolumeLevel =
          s.v_OpenVolumeLevel == 255 ? st_hau_CommConfig.v_VolumeLevel : s.v_OpenVolumeLevel;
      // 2 keeps the stored state. The value only goes into the record and is not sent to the DSP
      // here.
      if (s.v_OpenMicroStatus != 2) st_hau_SRConfig.v_MicroStatus = s.v_OpenMicroStatus ? 1 : 0;
      st_hau_SRConfig.v_LoudSPKStatus = s.v_LoudSPKStatus ? 1 : 0;
      break;
    }
  }
}

// The new session's DSP function, then receiver unmute and open.
void StartSession(u8 vp_Type, u8 vp_OldDir, u8 vp_NewDir, bool vp_CloseNothing) {
  const u8 vl_Mode = hau_OrganMode(v_hau_CurrentOrgan);
  // Directions are bit masks, so only the difference is touched. From uplink (1) to both (3), 3 &
  // ~1 = 2 opens the downlink and nothing closes; from both to downlink, nothing opens and 3 & ~2
  // = 1 closes the uplink.
  const u8 vl_Open = static_cast<u8>(vp_NewDir & ~vp_OldDir);
  const u8 vl_Close = vp_CloseNothing ? 0 : static_cast<u8>(vp_OldDir & ~vp_NewDir);
  if (vl_Close) hau3_6BaiCtrlSetAudioOff(hau_BaiDirection(vl_Close), 0);
  // Interrupts stay off from the DSP function to the opening of the path, so these steps are not
  // interleaved with interrupt code. The DSP function called here therefore runs with interrupts
  // disabled.
  const u32 vl_Status = mc_rtk_save_disable_int();
  if (vp_Type == HAU_MELODY) {
    st_hau_MelConfig.p_DSPFunctionToCall(DSP_START, st_hau_MelConfig.p_MeloNotes);
    st_hau_MelConfig.p_DSPFunctionToCall = hau4_5NullProcedure;
  } else if (vp_Type == HAU_SPEECH_RECOGNITION && st_hau_SRConfig.p_DSPFunctionToCall) {
    st_hau_SRConfig.p_DSPFunctionToCall(DSP_START, nullptr);
  }
  // A pending unmute is carried out once, before the path opens, and its flag is then cleared.
  if (v_hau_UnMuteOn) {
    DSP9_2MutingAudio(0, 1);
    v_hau_UnMuteOn = 0;
  }
  if (vl_Open) hau3_5BaiCtrlSetAudioOnMode(vl_Mode, hau_BaiDirection(vl_Open), hau_SessionLevel(vp_Type));
  mc_rtk_restore_int(vl_Status);
}

}  // namespace

// Copies a queued entry back into the record of its type when that session gets the path again.
// The entry itself is only read and the caller still has to release it.
void hau1_7RestoreSessionParameters(const t_QueuedSession* q) {
  switch (q->v_AudioType) {
    case HAU_COMMUNICATION: {
      // The volume is read from the setting again instead of the entry, because the setting or the
      // organ may have changed while the call was waiting.
      const u8 v = hau_OrganVolume();
      st_hau_CommConfig.v_VolumeLevel = static_cast<u8>(v > 0 ? v - 1 : 0);
      st_hau_CommConfig.v_MicroStatus = q->v_MicroStatus;
      // The DSP has one microphone mute for all sessions, so the call's own state has to be
      // applied again.
      MuteMicrophone(q->v_MicroStatus);
      break;
    }
    case HAU_MELODY: st_hau_MelConfig.v_VolumeLevel = q->v_VolumeLevel; break;
    default:
      st_hau_SRConfig.v_MicroStatus = q->v_MicroStatus;
      st_hau_SRConfig.v_LoudSPKStatus = q->v_HPStatus;
      break;
  }
}

// Saves the request in the record of its type, starts the timers the organ needs, and decides
// whether the new session takes the path or waits behind a melody. The old direction is read
// first, because the record it comes from is about to be overwritten.
const t_OperationDescriptor* hau1_0SemOpenReq(t_RtkObject* pp_Object) {
  const t_AudioConfig& c = hau_Body<t_MOBI_HAU_OPEN_REQ>(pp_Object)->st_AudioConfig;
  const u8 t = c.v_AudioType;
  if (t > HAU_SPEECH_RECOGNITION) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x4A010100);
    return hau_NextState();
  }
  // The old direction is the one this kind of session already has: none
  // unless it is open (and the audio not muted).
  const u8 vl_OldDir = IsActive(t) && !v_hau_AudioMute ? hau_SessionDirection(t) : u8{HAU_DIR_NONE};
  SaveAudiosConfigs(c);
  bool vl_IndLater = false;
  bool vl_PathChange = true;
  bool vl_CloseNothing = false;
  if (v_hau_ActiveSessions == 0) {
    switch (v_hau_CurrentOrgan) {
      case HAU_ORGAN_LINE_1:
      case HAU_ORGAN_LINE_2:
        // The line timer sends the open indication for origin 1, so it is held back here.
        v_hau_LineOrigin = 1;
        hau_StartTimer(HAU_LINE_SWITCH_TIM, HAU_LINE_SWITCH_TICKS);
        vl_IndLater = true;
        break;
      case HAU_ORGAN_HANDSFREE:
        hau_StartTimer(HAU_HANDSFREE_POWERED_TIM, HAU_HANDSFREE_POWERED_TICKS);
        // Counts a running hands-free timer; the timer's handler counts it down again.
        ++v_hau_WaitForTimer;
        break;
      case HAU_ORGAN_LOUDSPEAKER:
        if (smafplaying2 == 0) {
          // The ramp starts from silence, and hau1_10SemLoudspkSwitchTim raises the volume step by
          // step.
          v_hau_Yamaha_Current_Spk_Vol = 0;
          hau_StartTimer(HAU_LOUDSPK_RAMP_TIM, HAU_LOUDSPK_RAMP_TICKS);
        }
        break;
      default: break;
    }
    v_hau_CurrentSession = t;
  } else if (!v_hau_MelActive || t == HAU_MELODY) {
    // When a communication was already started, or a mute request set the same flag, the new one
    // takes over without queueing the current session and without closing any direction.
    if (v_hau_OneCommStarted && t == HAU_COMMUNICATION) {
      vl_CloseNothing = true;
    } else {
      PushCurrent();
    }
    v_hau_CurrentSession = t;
  } else {
    PushNew(t);  // the melody keeps the path
    vl_PathChange = false;
  }
  if (t == HAU_COMMUNICATION) v_hau_OneCommStarted = 1;
  SetActive(t, 1);
  // Raised only now, because the tests above need the count before this session: 0 there means it
  // is the first.
  ++v_hau_ActiveSessions;
  if (vl_PathChange) {
    // While the audio is muted, other sessions get no direction, so their DSP function starts but
    // no path opens. A communication gets its full direction because it lifts the mute below.
    const u8 vl_NewDir = v_hau_AudioMute && t != HAU_COMMUNICATION ? u8{HAU_DIR_NONE} : hau_SessionDirection(t);
    StartSession(t, vl_OldDir, vl_NewDir, vl_CloseNothing);
  }
  if (t == HAU_COMMUNICATION) v_hau_AudioMute = 0;
  if (!vl_IndLater) hau_SendOpenInd(t);
  return hau_NextState();
}

const t_OperationDescriptor* hau1_1SemCloseReq(t_RtkObject* pp_Object) {
  const u8 t = hau_Body<t_MOBI_HAU_CLOSE_REQ>(pp_Object)->v_AudioType;
  // Tells hau2_4SwitchOrgan to send no organ indication, and the hands-free timer that it finishes
  // a close.
  v_hau_TimerRequest = HAU_REQ_CLOSE;
  if (t > HAU_SPEECH_RECOGNITION) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x4A010500);
    return hau_NextState();
  }
  // A session that is not open is reported and left alone, which also keeps the count from going
  // below 0 and wrapping to 255.
  if (!IsActive(t) || v_hau_ActiveSessions == 0) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, t == HAU_COMMUNICATION ? 0x4A010502 : 0x4A010505);
    return hau_NextState();
  }
  if (t == HAU_COMMUNICATION) {
    // A call ending on the loudspeaker goes back to the organ used before it, or to the default
    // organ if v_Flagsetasnormal was set. This happens while the call still counts as active, so
    // the switch also moves the open path.
    if (v_hau_CurrentOrgan == HAU_ORGAN_LOUDSPEAKER) {
      hau2_4SwitchOrgan(v_Flagsetasnormal ? v_hau_DefaultOrgan : v_hau_PreviousOrgan);
      v_Flagsetasnormal = 0;
    }
    v_hau_OneCommStarted = 0;
    // The mute belongs to this call and must not carry over into the next session.
    if (st_hau_CommConfig.v_MicroStatus) {
      st_hau_CommConfig.v_MicroStatus = 0;
      MuteMicrophone(0);
    }
  } else if (t == HAU_MELODY) {
    st_hau_MelConfig.p_DSPFunctionToCall(DSP_STOP, st_hau_MelConfig.p_MeloNotes);
    st_hau_MelConfig.p_DSPFunctionToCall = hau4_5NullProcedure;
  } else if (st_hau_SRConfig.p_DSPFunctionToCall) {
    st_hau_SRConfig.p_DSPFunctionToCall(DSP_STOP, nullptr);
  }
  // A waiting session does not hold the path, so there is nothing to close for it.
  const u8 vl_OldDir = t == v_hau_CurrentSession ? hau_CurrentDirection() : u8{HAU_DIR_NONE};
  if (v_hau_ActiveSessions == 1) {
    switch (v_hau_CurrentOrgan) {
      case HAU_ORGAN_LINE_1:
      case HAU_ORGAN_LINE_2:
      case HAU_ORGAN_EARPIECE_2:
        hau_SetAccessoryLine(true);
        break;
      default: break;
    }
    if (v_hau_CurrentOrgan == HAU_ORGAN_HANDSFREE) {
      // On hands-free the path is not closed yet: the command is kept, and
      // hau2_6SemHandsfreeUnPoweredTim sends it when the timer runs out.
      v_hau_BaiCmd = hau_BaiDirection(vl_OldDir);
      hau_StartTimer(HAU_HANDSFREE_UNPOWERED_TIM, HAU_HANDSFREE_UNPOWERED_TICKS);
      ++v_hau_WaitForTimer;
    } else if (vl_OldDir != HAU_DIR_NONE) {
      hau3_6BaiCtrlSetAudioOff(hau_BaiDirection(vl_OldDir), 0);
    }
    hau_StopTimer(HAU_LOUDSPK_RAMP_TIM);
    EmptyList();
  } else if (t == v_hau_CurrentSession || t == HAU_MELODY) {
    auto* q = static_cast<t_QueuedSession*>(RtkDeQueue(&s_ActiveSessionsList));
    if (t != v_hau_CurrentSession) {
      // A queued melody: only leaves the list.
      if (t_QueuedSession* pl_Mine = FindQueued(t)) {
        RtkDeleteQueue(&s_ActiveSessionsList, pl_Mine);
        RtkReleaseMemory(pl_Mine);
      }
      if (q != nullptr) RtkQueueFirst(&s_ActiveSessionsList, q);
      q = nullptr;
    }
    if (q != nullptr) {
      // The record has to be restored before the new direction and level are worked out from it.
      hau1_7RestoreSessionParameters(q);
      v_hau_CurrentSession = q->v_AudioType;
      RtkReleaseMemory(q);
      const u8 vl_NewDir = hau_CurrentDirection();
      const u8 vl_Mode = hau_OrganMode(v_hau_CurrentOrgan);
      // With the same directions the path stays open and only the level changes; otherwise just
      // the directions that differ are opened or closed.
      if (vl_NewDir == vl_OldDir) {
        BAI1_1CtrlSetAudioLevel(vl_Mode, hau_SessionLevel(v_hau_CurrentSession));
      } else {
        hau_ChangeDirections(vl_OldDir, vl_NewDir, vl_Mode, hau_SessionLevel(v_hau_CurrentSession));
      }
    }
  } else if (t_QueuedSession* q = FindQueued(t)) {
    // Closing a waiting session only removes its entry; the current session and its path are not
    // touched.
    RtkDeleteQueue(&s_ActiveSessionsList, q);
    RtkReleaseMemory(q);
  }
  // Cleared last, since the organ switch and hau_CurrentDirection above still need the session to
  // count as open.
  SetActive(t, 0);
  --v_hau_ActiveSessions;
  hau_SendCloseInd(t);
  return hau_NextState();
}

const t_OperationDescriptor* hau1_4SemAudioMuteReq(t_RtkObject* pp_Object) {
  const u8 t = hau_Body<t_MOBI_HAU_AUDIO_MUTE_REQ>(pp_Object)->v_AudioType;
  DSP9_2MutingAudio(1, 1);
  // Read before v_hau_AudioMute is set, because the current direction is none once the audio is
  // muted.
  const u8 vl_Dir = hau_CurrentDirection();
  v_hau_AudioMute = 1;
  v_hau_OneCommStarted = 1;
  // For a communication the path stays open and only v_hau_StatusBai is set; other types have
  // their path closed.
  if (t == HAU_COMMUNICATION) {
    v_hau_StatusBai = 1;
  } else if (vl_Dir != HAU_DIR_NONE) {
    hau3_6BaiCtrlSetAudioOff(hau_BaiDirection(vl_Dir), 0);
  }
  return hau_NextState();
}

// Counts the confirmations still awaited and sends the parked open command after the last. With
// two awaited, the first leaves 1 and sends nothing, the second reaches 0 and sends it.
const t_OperationDescriptor* hau1_5SemHwlReadyInd(t_RtkObject*) {
  // An extra confirmation at 0 is ignored instead of wrapping the counter to 255.
  if (v_hau_WaitForHwlReady > 0) --v_hau_WaitForHwlReady;
  if (v_hau_WaitForHwlReady == 0 && v_hau_Send) {
    // Cleared first so that the parked command goes out once.
    v_hau_Send = 0;
    BAI1_0CtrlSetAudioOnMode(v_hau_Mode, v_hau_BaiCmd, v_hau_Level);
  }
  return hau_NextState();
}

const t_OperationDescriptor* hau1_2SemRTSSwitchTim(t_RtkObject*) {
  if (v_hau_ActiveSessions == 0) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x4A010200);
    return nullptr;
  }
  hau_SetAccessoryLine(false);
  switch (v_hau_LineOrigin) {
    case 1: hau_SendOpenInd(v_hau_CurrentSession); break;
    case HAU_REQ_CHANGE_ORGAN: hau_SendChangeOrganInd(); break;
    // The default organ request has already sent its confirmation, so nothing is announced.
    case HAU_REQ_DEFAULT_ORGAN: break;
    default: din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x4A010201); break;
  }
  v_hau_LineOrigin = 0;
  return nullptr;
}

// Ends the short mute of an organ switch, but leaves the microphone muted if the user has muted it
// in the meantime.
const t_OperationDescriptor* hau1_9SemMicMuteTim(t_RtkObject*) {
  v_hau_ActiveMuteTimer = 0;
  if (st_hau_CommConfig.v_MicroStatus == 0) MuteMicrophone(0);
  return nullptr;
}

const t_OperationDescriptor* hau1_10SemRecevMuteTim(t_RtkObject*) {
  v_hau_ActiveMuteTimer1 = 0;
  DSP9_2MutingAudio(0, 1);
  return nullptr;
}

// Ends running switch mutes early by stopping each timer and calling its handler directly. The
// handlers ignore their argument, so null will do.
void hau_FinishMuteTimers() {
  if (v_hau_ActiveMuteTimer) {
    hau_StopTimer(HAU_MIC_MUTE_TIM);
    hau1_9SemMicMuteTim(nullptr);
  }
  if (v_hau_ActiveMuteTimer1) {
    hau_StopTimer(HAU_RECEIVER_MUTE_TIM);
    hau1_10SemRecevMuteTim(nullptr);
  }
}

// Applies the user's choice at once if the call is the current session. For a waiting call it goes
// into the queue entry and takes effect on resume; without a call it is dropped.
const t_OperationDescriptor* hau1_6SemSetUserMicroReq(t_RtkObject* pp_Object) {
  const u8 vl_Muted = hau_Body<t_MOBI_HAU_SET_USER_MICRO_REQ>(pp_Object)->v_UserMicroStatus ? 1 : 0;
  if (v_hau_ActiveSessions != 0 && v_hau_CurrentSession == HAU_COMMUNICATION) {
    st_hau_CommConfig.v_MicroStatus = vl_Muted;
    MuteMicrophone(vl_Muted);
  } else if (t_QueuedSession* q = FindQueued(HAU_COMMUNICATION)) {
    q->v_MicroStatus = vl_Muted;
  }
  return nullptr;
}
