// Audio manager state, settings access, gates to the interface and the
// helpers shared by its handlers.
#include <cstring>

#include "bai.h"
#include "din3gd.h"
#include "hau0int.h"
#include "din0state.h"
#include "hfda.h"
#include "kidhw.h"
#include "rtke.h"
#include "rtkpool.h"
#include "rtktimer.h"

// Holds the audio manager's state and the helpers its handlers share. Volumes are kept as bit
// fields in settings blocks, and the current session and organ decide direction, mode and level.
// Requests to the interface go through two gates, hau3_5 to open and hau3_6 to close: a close
// makes later opens wait for the hardware's ready message, and an open that comes meanwhile is
// stored. hau_NextState keeps the process in the wait state while a timer or a ready message is
// outstanding.
t_hau_AudioParams s_hau_AudioParams = {20, 0, 1, 2, 3, 4};

t_SavedCommConfig st_hau_CommConfig;
t_SavedMelConfig st_hau_MelConfig;
t_SavedSRConfig st_hau_SRConfig;
t_RtkQueue s_ActiveSessionsList;
u8 v_hau_ActiveSessions, v_hau_CommActive, v_hau_MelActive, v_hau_SRActive,
    v_hau_OneCommStarted, v_hau_MicroOn, v_hau_UnMuteOn, v_hau_AudioMute, v_hau_StatusBai,
    v_hau_WaitForTimer, v_hau_WaitForHwlReady, v_hau_Send, v_hau_Mode,
    v_hau_BaiCmd, v_hau_Level, v_hau_AudioSwitchPath, v_hau_AudioAccessoryPlugged, v_hau_EqMode,
    v_Flagsetasnormal, v_hau1MelDuringCall, v_hau_ActiveMuteTimer, v_hau_ActiveMuteTimer1,
    v_hau_Yamaha_Current_Spk_Vol;
u16 v_hau_EqValue;
bool v_hau_EqSent;
u8 v_hau_CurrentOrgan = HAU_ORGAN_EARPIECE;
u8 v_hau_PreviousOrgan = HAU_ORGAN_EARPIECE;
u8 v_hau_DefaultOrgan = HAU_ORGAN_EARPIECE;
u8 v_hau_NextOrgan = HAU_ORGAN_EARPIECE;
u8 v_hau_DSPFunctionToCall;
u8 v_hau_LineOrigin;

namespace {

// The call volume takes bits 4 to 2 and the handsfree volume bits 15 to 8 of their words: a
// settings word of 0x14 holds call volume 5.
enum : u8 { CALL_VOLUME_SHIFT = 2, CALL_VOLUME_MASK = 0x7, HF_VOLUME_SHIFT = 8 };

// The block is stored big-endian. A block that isn't found reads as 0, and so does its volume.
u32 FirstWord(u16 vp_Block) {
  const u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  return p != nullptr ? rtk_GetBe32(p) : 0;
}

// Changes the word in place in the RAM image, then hands the same pointer on to be saved. If the
// block isn't found, nothing is stored and the caller isn't told.
void SaveFirstWord(u16 vp_Block, u32 vp_Word) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p == nullptr) return;
  rtk_PutBe32(p, vp_Word);
  hfd2_31SaveBlockNameInRamImage(vp_Block, p);
}

template <typename T>
void SendToMmi(t_OperationType vp_Op, const T& vp_Body) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_HAU), rtk_MakeIdentity(0, PROCESS_MMI), vp_Op, vp_Body);
}

}  // namespace

// ---------------------------------------------------------------- settings

u8 hau_CallVolume() {
  return static_cast<u8>((FirstWord(HAU_BLOCK_SETTINGS) >> CALL_VOLUME_SHIFT) & CALL_VOLUME_MASK);
}

// Rewrites only its three bits and keeps the rest of the word. A level above 7 is cut by the mask,
// 9 becoming 1, so callers limit it first.
void hau_SetCallVolume(u8 vp_Volume) {
  u32 w = FirstWord(HAU_BLOCK_SETTINGS);
  w = (w & ~(static_cast<u32>(CALL_VOLUME_MASK) << CALL_VOLUME_SHIFT)) |
      static_cast<u32>(vp_Volume & CALL_VOLUME_MASK) << CALL_VOLUME_SHIFT;
  SaveFirstWord(HAU_BLOCK_SETTINGS, w);
}

u8 hau_HandsfreeVolume() { return static_cast<u8>(FirstWord(HAU_BLOCK_HANDSFREE) >> HF_VOLUME_SHIFT); }

void hau_SetHandsfreeVolume(u8 vp_Volume) {
  u32 w = FirstWord(HAU_BLOCK_HANDSFREE);
  w = (w & ~(0xFFu << HF_VOLUME_SHIFT)) | static_cast<u32>(vp_Volume) << HF_VOLUME_SHIFT;
  SaveFirstWord(HAU_BLOCK_HANDSFREE, w);
}

// Handsfree has a volume of its own; all other organs share the call volume.
u8 hau_OrganVolume() {
  return v_hau_CurrentOrgan == HAU_ORGAN_HANDSFREE ? hau_HandsfreeVolume() : hau_CallVolume();
}

// ---------------------------------------------------------------- organs and directions

u8 hau_OrganMode(u8 vp_Organ) {
  switch (vp_Organ) {
    case HAU_ORGAN_BLUETOOTH: return BAI_MODE_BLUETOOTH;
    case HAU_ORGAN_LINE_1: return BAI_MODE_HDCK;
    case HAU_ORGAN_EARPIECE: return BAI_MODE_EARPIECE;
    case HAU_ORGAN_LINE_2: return BAI_MODE_CARKIT;
    case HAU_ORGAN_HEADSET: return BAI_MODE_HEADSET;
    case HAU_ORGAN_HANDSFREE: return BAI_MODE_HANDSFREE;
    case HAU_ORGAN_EARPIECE_2: return BAI_MODE_EARPIECE;
    // The loudspeaker is used only while Flip_On_Off_Flag is set; otherwise sound goes to the
    // earpiece.
    case HAU_ORGAN_LOUDSPEAKER: return Flip_On_Off_Flag ? BAI_MODE_LOUDSPK : BAI_MODE_EARPIECE;
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x4A020402);
      return BAI_MODE_EARPIECE;
  }
}

// A muted microphone leaves downlink, a muted loudspeaker leaves uplink, and both muted leave
// nothing. A communication is always given both directions, whatever its microphone status.
u8 hau_SessionDirection(u8 vp_Type) {
  u8 m = 0, h = 0;
  switch (vp_Type) {
    case HAU_COMMUNICATION: return HAU_DIR_BOTH;
    case HAU_MELODY: m = st_hau_MelConfig.v_MicroStatus, h = st_hau_MelConfig.v_LoudSPKStatus; break;
    case HAU_SPEECH_RECOGNITION: m = st_hau_SRConfig.v_MicroStatus, h = st_hau_SRConfig.v_LoudSPKStatus; break;
    default: return HAU_DIR_NONE;
  }
  if (m && h) return HAU_DIR_NONE;
  if (m) return HAU_DIR_DOWN;
  if (h) return HAU_DIR_UP;
  return HAU_DIR_BOTH;
}

bool hau_SpeechRecognitionDownlink() {
  return v_hau_SRActive && hau_SessionDirection(HAU_SPEECH_RECOGNITION) == HAU_DIR_DOWN;
}

// With no session open or the audio muted there is no direction, so hau_OpenCurrent then opens
// nothing.
u8 hau_CurrentDirection() {
  if (v_hau_ActiveSessions == 0 || v_hau_AudioMute) return HAU_DIR_NONE;
  return hau_SessionDirection(v_hau_CurrentSession);
}

u8 hau_BaiDirection(u8 vp_Direction) {
  switch (vp_Direction) {
    case HAU_DIR_UP: return BAI_UPLINK;
    case HAU_DIR_DOWN: return BAI_DOWNLINK;
    case HAU_DIR_BOTH: return BAI_BOTH;
    default: return 0;
  }
}

u8 hau_SessionLevel(u8 vp_Type) {
  switch (vp_Type) {
    case HAU_MELODY: return st_hau_MelConfig.v_VolumeLevel;
    case HAU_SPEECH_RECOGNITION: return st_hau_SRConfig.v_VolumeLevel;
    default: return st_hau_CommConfig.v_VolumeLevel;
  }
}

// Touches only what differs: going from both directions to downlink closes uplink and opens
// nothing. A direction open before and after keeps its old mode and level. The close comes first,
// so an open in the same call is held until the hardware is ready.
void hau_ChangeDirections(u8 vp_Old, u8 vp_New, u8 vp_Mode, u8 vp_Level) {
  const u8 vl_Open = static_cast<u8>(vp_New & ~vp_Old);
  const u8 vl_Close = static_cast<u8>(vp_Old & ~vp_New);
  if (vl_Close) hau3_6BaiCtrlSetAudioOff(hau_BaiDirection(vl_Close), 0);
  if (vl_Open) hau3_5BaiCtrlSetAudioOnMode(vp_Mode, hau_BaiDirection(vl_Open), vp_Level);
}

void hau_OpenCurrent(u8 vp_Mode) {
  const u8 vl_Dir = hau_CurrentDirection();
  if (vl_Dir != HAU_DIR_NONE) {
    hau3_5BaiCtrlSetAudioOnMode(vp_Mode, hau_BaiDirection(vl_Dir), hau_SessionLevel(v_hau_CurrentSession));
  }
}

// ---------------------------------------------------------------- gates

void hau3_5BaiCtrlSetAudioOnMode(u8 vp_Mode, u8 vp_Direction, u8 vp_Level) {
  // Once this status is 1, both gates ignore all requests.
  if (v_hau_StatusBai == 1) return;
  if (v_hau_WaitForHwlReady != 0) {
    // There is room for one waiting request; a later one overwrites it.
    v_hau_Send = 1;
    v_hau_Mode = vp_Mode;
    v_hau_BaiCmd = vp_Direction;
    v_hau_Level = vp_Level;
    return;
  }
  BAI1_0CtrlSetAudioOnMode(vp_Mode, vp_Direction, vp_Level);
  // With the mute on, this request still passes, and then both gates shut.
  if (v_hau_AudioMute) v_hau_StatusBai = 1;
}

void hau3_6BaiCtrlSetAudioOff(u8 vp_Direction, u8) {
  if (v_hau_StatusBai == 1) return;
  BAI1_2CtrlSetAudioOFF(vp_Direction);
  // A count, not a flag, since several closes may be waiting for their ready message. A close
  // stopped by the check above isn't counted.
  ++v_hau_WaitForHwlReady;
}

// ---------------------------------------------------------------- kernel helpers

void hau_StartTimer(t_OperationType vp_Op, u32 vp_Ticks) {
  // One-shot timer delivered to HAU's own task. The operation is part of its identity, so
  // hau_StopTimer needs the same one.
  RtkStartTimer(rtk_TimerIdentity(0, PROCESS_HAU, vp_Op), Rtk06_3DetermineTaskNumber(PROCESS_HAU), vp_Ticks,
                RTK_TIMER_ONE_SHOT, 0);
}

void hau_StopTimer(t_OperationType vp_Op) { RtkStopTimer(rtk_TimerIdentity(0, PROCESS_HAU, vp_Op)); }

// Changes a single bit and writes the others back as read.
void hau_SetAccessoryLine(bool vp_On) {
  const u8 v = kid_HwRead8(HAU_ACCESSORY_LINE);
  kid_HwWrite8(HAU_ACCESSORY_LINE, static_cast<u8>(vp_On ? v | HAU_ACCESSORY_LINE_BIT : v & ~HAU_ACCESSORY_LINE_BIT));
}

const t_OperationDescriptor* hau_NextState() {
  return (v_hau_WaitForTimer != 0 || v_hau_WaitForHwlReady != 0) ? s_hau_Wait : s_hau_Idle;
}

// Carries the organ current at this moment, so a handler must switch organs before it sends.
void hau_SendOpenInd(u8 vp_Type) { SendToMmi(MOBI_HAU_OPEN_IND, t_MOBI_HAU_OPEN_IND{{}, vp_Type, v_hau_CurrentOrgan}); }
void hau_SendCloseInd(u8 vp_Type) { SendToMmi(MOBI_HAU_CLOSE_IND, t_MOBI_HAU_CLOSE_IND{{}, vp_Type, v_hau_CurrentOrgan}); }
void hau_SendChangeOrganInd() { SendToMmi(MOBI_HAU_CHANGE_ORGAN_IND, t_MOBI_HAU_CHANGE_ORGAN_IND{{}, v_hau_CurrentOrgan}); }
void hau_SendDefaultOrganCnf() {
  SendToMmi(MOBI_HAU_SET_DEFAULT_ORGAN_CNF, t_MOBI_HAU_SET_DEFAULT_ORGAN_CNF{{}, v_hau_DefaultOrgan});
}

// ---------------------------------------------------------------- services

void hau4_5NullProcedure(u8, u16*) {}

// Puts the process into its starting state: no sessions, nothing awaited, both gates open, saved
// levels at 4 and all organs on the earpiece.
void hau0_0InitProcess() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_HAU, &vl_Instance);
  RtkInitQueue(&s_ActiveSessionsList);
  st_hau_CommConfig = {0, 4, 0};
  st_hau_MelConfig = {hau4_5NullProcedure, nullptr, 4, 1, 0};
  st_hau_SRConfig = {nullptr, 0, 4, 0, 0};
  v_hau_SRActive = 0;
  v_hau_ActiveSessions = 0;
  v_hau_CommActive = v_hau_MelActive = v_hau_OneCommStarted = 0;
  v_hau_WaitForTimer = v_hau_WaitForHwlReady = v_hau_Send = v_hau_StatusBai = v_hau_AudioMute = 0;
  v_hau_CurrentOrgan = v_hau_PreviousOrgan = v_hau_DefaultOrgan = v_hau_NextOrgan = HAU_ORGAN_EARPIECE;
}

// Fills a request with neutral values for the client to adjust: level 255 makes a melody follow
// the call volume, and microphone status 2 keeps the current one. Any type other than
// communication or melody gets the speech recognition layout.
void hau4_1InitOpenConfig(u8 vp_Type, t_AudioConfig* pp_Config) {
  *pp_Config = t_AudioConfig{};
  pp_Config->v_AudioType = vp_Type;
  switch (vp_Type) {
    case HAU_COMMUNICATION: pp_Config->u_Config.s_Comm.v_OpenMicroStatus = 2; break;
    case HAU_MELODY:
      // A procedure that does nothing, so the pointer can be called even if the client sets no
      // function.
      pp_Config->u_Config.s_Mel = {hau4_5NullProcedure, nullptr, 255};
      break;
    default:
      pp_Config->u_Config.s_SR = {nullptr, 0, 255, 2, 0};
      break;
  }
}

// Sent by HAU to itself, so the ready event is handled in turn with its other messages and not
// inside the caller.
void hau4_6SendHwlReadyInd() {
  const t_ProcessIdentity vl_Hau = rtk_MakeIdentity(0, PROCESS_HAU);
  rtk_SendMsg(vl_Hau, vl_Hau, MOBI_HAU_HWL_READY_IND, t_MOBI_HAU_HWL_READY_IND{});
}

// Modes 0 and 2 step up and down, 1 sets level 5, 3 takes the given level and 4 only reads. An
// unknown mode is reported and leaves the volume alone.
t_NewVolume hau3_3SetVolume(u8 vp_Mode, u8 vp_Level) {
  const bool vl_Handsfree = v_hau_CurrentOrgan == HAU_ORGAN_HANDSFREE;
  // The call volume has a 3-bit field in the settings: its top is 7.
  const u8 vl_Max = vl_Handsfree ? 10 : 7;
  const u8 vl_Old = hau_OrganVolume();
  u8 v = vl_Old;
  u8 vl_Error = 0;
  switch (vp_Mode) {
    // At the top the volume stays and the error is set: on the earpiece, a step up from 7 returns
    // 7 with error 1. Stepping down stops at 1 in the same way.
    case 0: v < vl_Max ? ++v : vl_Error = 1; break;
    case 2: v > 1 ? --v : vl_Error = 1; break;
    case 1: v = 5; break;
    // Limited to the organ's top: 9 stays 9 on handsfree but becomes 7 elsewhere.
    case 3: v = vp_Level <= vl_Max ? vp_Level : vl_Max; vl_Error = 1; break;
    case 4: break;
    default: din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x4A030300); break;
  }
  // An unchanged volume is neither saved nor sent.
  if (v != vl_Old) {
    if (vl_Handsfree) {
      hau_SetHandsfreeVolume(v);
    } else {
      hau_SetCallVolume(v);
    }
    // Mode 1 saves its level without this message. The request names MMI as transmitter, so HAU
    // handles it like one from a client.
    if (vp_Mode == 0 || vp_Mode == 2 || vp_Mode == 3) {
      t_HAU_SET_VOLUME_REQ sl_Req{};
      sl_Req.v_Volume = v;
      sl_Req.v_Session = HAU_COMMUNICATION;
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_HAU), HAU_SET_VOLUME_REQ, sl_Req);
    }
  }
  return t_NewVolume{v, 10, v_hau_CurrentOrgan, vl_Error};
}

void hau2_25AudioE2PRead() {
  const u8* pl_Section = hfd2_30ReadBlockNameInRamImage(HAU_AUDIO_SECTION_BLOCK);
  // Without the section no confirmation is sent at all.
  if (pl_Section == nullptr) return;
  t_Tipc_SlaveAudioParams_Read_Cnf sl_Cnf{};
  // Skips the 8-byte section header and copies 610 bytes, so the block must hold at least 618.
  memcpy(sl_Cnf.a_Params, pl_Section + HAU_AUDIO_SECTION_HEADER, HAU_SLAVE_AUDIO_PARAMS_BYTES);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_TIPC), MOBI_TIPC_SLAVE_AUDIO_E2P_READ_CNF,
              sl_Cnf);
}
