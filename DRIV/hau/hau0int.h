// Inside the audio manager: session records, flags and shared helpers.
#pragma once

#include "hau.h"
#include "rtkcore.h"
#include "rtkmsg.h"

struct t_SavedCommConfig {
  u8 v_MicroStatus;  // 1 = microphone muted
  u8 v_VolumeLevel;
  u8 v_LoudSPKStatus;
};
struct t_SavedMelConfig {
  t_hau_DSPFunction p_DSPFunctionToCall;
  u16* p_MeloNotes;
  u8 v_VolumeLevel;
  u8 v_MicroStatus;
  u8 v_LoudSPKStatus;
};
struct t_SavedSRConfig {
  t_hau_DSPFunction p_DSPFunctionToCall;
  u32 p_Memo;
  u8 v_VolumeLevel;
  u8 v_MicroStatus;
  u8 v_LoudSPKStatus;
};
struct t_QueuedSession {
  u8 v_AudioType;
  u8 v_MicroStatus;
  u8 v_HPStatus;
  u8 v_VolumeLevel;
};

// Audio-section values the manager reads.
struct t_hau_AudioParams {
  u8 v_hau_Yamaha_SpkVol;
  u16 v_dsp_equalizer_normal, v_dsp_equalizer_headset, v_dsp_equalizer_carkit,
      v_dsp_equalizer_loudspk, v_dsp_equalizer_melody;
};
extern t_hau_AudioParams s_hau_AudioParams;

extern t_SavedCommConfig st_hau_CommConfig;
extern t_SavedMelConfig st_hau_MelConfig;
extern t_SavedSRConfig st_hau_SRConfig;
extern t_RtkQueue s_ActiveSessionsList;
extern u8 v_hau_ActiveSessions, v_hau_SRActive, v_hau_OneCommStarted, v_hau_MicroOn, v_hau_UnMuteOn,
    v_hau_StatusBai, v_hau_WaitForTimer, v_hau_WaitForHwlReady, v_hau_Send,
    v_hau_Mode, v_hau_BaiCmd, v_hau_Level, v_hau_AudioAccessoryPlugged,
    v_hau_EqMode, v_Flagsetasnormal, v_hau1MelDuringCall, v_hau_ActiveMuteTimer,
    v_hau_ActiveMuteTimer1;
extern u16 v_hau_EqValue;
extern bool v_hau_EqSent;
extern u8 v_hau_DSPFunctionToCall;
extern u8 v_hau_LineOrigin;  // what the line timer announces: 1 open, 2 change, 3 default

enum : u16 { HAU_BLOCK_SETTINGS = 0x0F01, HAU_BLOCK_HANDSFREE = 0x0F07 };
enum : u32 { HAU_ACCESSORY_LINE = 0xFFFF900B };
enum : u8 { HAU_ACCESSORY_LINE_BIT = 0x08 };
// Directions of the manager: bit 0 uplink, bit 1 downlink.
enum : u8 { HAU_DIR_NONE = 0, HAU_DIR_UP = 1, HAU_DIR_DOWN = 2, HAU_DIR_BOTH = 3 };

// Settings.
u8 hau_CallVolume();
void hau_SetCallVolume(u8 vp_Volume);
u8 hau_HandsfreeVolume();
void hau_SetHandsfreeVolume(u8 vp_Volume);
// Volume of the current organ's setting (hands-free on organ 6).
u8 hau_OrganVolume();

// Interface mode of an organ to open a path; unknown organs are reported
// and give the earpiece's.
u8 hau_OrganMode(u8 vp_Organ);
// Direction of a session type from its record; of the current session
// (none while muted or without a session).
u8 hau_SessionDirection(u8 vp_Type);
u8 hau_CurrentDirection();
// The manager's direction as the interface counts it.
u8 hau_BaiDirection(u8 vp_Direction);
u8 hau_SessionLevel(u8 vp_Type);
// Opens and closes what differs between two directions.
void hau_ChangeDirections(u8 vp_Old, u8 vp_New, u8 vp_Mode, u8 vp_Level);
// Opens the path of the current session in a mode.
void hau_OpenCurrent(u8 vp_Mode);

void hau_StartTimer(t_OperationType vp_Op, u32 vp_Ticks);
void hau_StopTimer(t_OperationType vp_Op);
void hau_SetAccessoryLine(bool vp_On);
const t_OperationDescriptor* hau_NextState();

// Messages to the MMI with the manager as sender.
void hau_SendOpenInd(u8 vp_Type);
void hau_SendCloseInd(u8 vp_Type);
void hau_SendChangeOrganInd();
void hau_SendDefaultOrganCnf();

void hau2_4SwitchOrgan(u8 vp_Organ);
void hau1_7RestoreSessionParameters(const t_QueuedSession* pp_Session);
void hau_FinishMuteTimers();
void hau2_15SetAudioPath(u8 vp_Path, u16 vp_Delay);
void hau_UpdateSwitchPathForOrgan(u8 vp_Organ);

template <typename T>
const T* hau_Body(const t_RtkObject* pp_Object) {
  return reinterpret_cast<const T*>(pp_Object->u_ReceivedObj.p_MessageAddress);
}
