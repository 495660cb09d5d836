// Audio manager process HAU (process 13, task 5): audio sessions, organs,
// volumes and the speech path. What its clients may send and call.
#pragma once

#include "hau0data.h"
#include "rtkproc.h"

// Operations.
enum : t_OperationType {
  MOBI_HAU_OPEN_REQ = 0x0D00,
  MOBI_HAU_OPEN_IND = 0x0D03,
  MOBI_HAU_CLOSE_REQ = 0x0D08,
  MOBI_HAU_CLOSE_IND = 0x0D0B,
  MOBI_HAU_CHANGE_ORGAN_REQ = 0x0D10,
  MOBI_HAU_CHANGE_ORGAN_IND = 0x0D13,
  MOBI_HAU_SET_USER_MICRO_REQ = 0x0D20,
  MOBI_HAU_SET_DEFAULT_ORGAN_REQ = 0x0D28,
  MOBI_HAU_SET_DEFAULT_ORGAN_CNF = 0x0D29,
  HAU_SET_VOLUME_REQ = 0x0D30,
  MOBI_HAU_AUDIO_MUTE_REQ = 0x0D38,
  MOBI_HAU_HWL_READY_IND = 0x0D40,
  MOBI_HAU_CHANGE_AURISEL_REQ = 0x0D50,
  MOBI_HAU_CHANGE_AURISEL_CNF = 0x0D59,
  MOBI_HAU_CHANGE_AUDIO_SWITCH_REQ = 0x0D60,
  MOBI_HAU_CHANGE_MODE_REQ = 0x0D68,
};

// Timers (operation of the timer identity) and their durations in ticks.
enum : t_OperationType {
  HAU_HANDSFREE_SWITCH_TIM = 0x0D06,
  HAU_LINE_SWITCH_TIM = 0x0D0E,
  HAU_HANDSFREE_POWERED_TIM = 0x0D16,
  HAU_HANDSFREE_UNPOWERED_TIM = 0x0D1E,
  HAU_MIC_MUTE_TIM = 0x0D26,
  HAU_RECEIVER_MUTE_TIM = 0x0D2E,
  HAU_LOUDSPK_RAMP_TIM = 0x0D36,
  HAU_AUDIO_SWITCH_TIM = 0x0D3E,
  HAU_EQUALIZER_TIM = 0x0D46,
  HAU_WHISPER_TIM = 0x0D56,
  HAU_WATCHDOG_TIM = 0x0D5E,
};
enum : u32 {
  HAU_HANDSFREE_SWITCH_TICKS = 11,
  HAU_LINE_SWITCH_TICKS = 3,
  HAU_HANDSFREE_POWERED_TICKS = 6,
  HAU_HANDSFREE_UNPOWERED_TICKS = 6,
  HAU_MIC_MUTE_TICKS = 87,
  HAU_RECEIVER_MUTE_TICKS = 109,
  HAU_LOUDSPK_RAMP_TICKS = 4,
  HAU_EQUALIZER_TICKS = 17,
};

// A session's DSP function: called with a code and the session's notes.
typedef void (*t_hau_DSPFunction)(u8 vp_Code, u16* pp_Notes);

struct t_CommConfig {
  u8 v_OpenMicroStatus;  // 0 on, 1 muted, 2 keep the current one
};
struct t_MelConfig {
  t_hau_DSPFunction p_DSPFunctionToCall;
  u16* p_MeloNotes;
  u8 v_OpenVolumeLevel;  // 255: the call volume
};
struct t_SRConfig {
  t_hau_DSPFunction p_DSPFunctionToCall;
  u32 p_Memo;
  u8 v_OpenVolumeLevel;
  u8 v_OpenMicroStatus;
  u8 v_LoudSPKStatus;
};
union t_AudioSessionsConfig {
  t_CommConfig s_Comm;
  t_MelConfig s_Mel;
  t_SRConfig s_SR;
};
struct t_AudioConfig {
  t_AudioSessionsConfig u_Config;
  u8 v_AudioType;
};

struct t_MOBI_HAU_OPEN_REQ { t_MsgHeader s_Header; t_AudioConfig st_AudioConfig; };
struct t_MOBI_HAU_OPEN_IND { t_MsgHeader s_Header; u8 v_AudioType; u8 v_Organ; };
struct t_MOBI_HAU_CLOSE_REQ { t_MsgHeader s_Header; u8 v_AudioType; };
struct t_MOBI_HAU_CLOSE_IND { t_MsgHeader s_Header; u8 v_AudioType; u8 v_Organ; };
struct t_MOBI_HAU_CHANGE_ORGAN_REQ { t_MsgHeader s_Header; u8 v_AudioType; u8 v_Organ; };
struct t_MOBI_HAU_CHANGE_ORGAN_IND { t_MsgHeader s_Header; u8 v_Organ; };
struct t_MOBI_HAU_SET_USER_MICRO_REQ { t_MsgHeader s_Header; u8 v_UserMicroStatus; };
struct t_MOBI_HAU_SET_DEFAULT_ORGAN_REQ { t_MsgHeader s_Header; u8 v_Organ; };
struct t_MOBI_HAU_SET_DEFAULT_ORGAN_CNF { t_MsgHeader s_Header; u8 v_Organ; };
struct t_HAU_SET_VOLUME_REQ { t_MsgHeader s_Header; u8 v_Volume; u8 v_Session; };
struct t_MOBI_HAU_AUDIO_MUTE_REQ { t_MsgHeader s_Header; u8 v_AudioType; };
struct t_MOBI_HAU_HWL_READY_IND { t_MsgHeader s_Header; };
struct t_MOBI_HAU_CHANGE_AURISEL_REQ { t_MsgHeader s_Header; u32 v_AuriSelReq; };
struct t_MOBI_HAU_CHANGE_AURISEL_CNF { t_MsgHeader s_Header; u32 v_AuriSelCnf; };
struct t_MOBI_HAU_CHANGE_AUDIO_SWITCH_REQ {
  t_MsgHeader s_Header;
  u8 v_Command;
  u8 v_Priority;
  u8 v_Volume;
  u8 v_NoiseStable;
};
struct t_MOBI_HAU_CHANGE_MODE_REQ { t_MsgHeader s_Header; u8 v_AudioType; u8 v_Mode; };

// Result of a volume step.
struct t_NewVolume {
  u8 v_UserVolumeLevel;
  u8 v_VolumeStep;
  u8 v_Organ;
  u8 v_Error;
};

// The audio parameters for the master processor, sent to the processor
// link (declared here until the link process has its own header).
enum : t_OperationType { MOBI_TIPC_SLAVE_AUDIO_E2P_READ_CNF = 0x5731 };
enum : u32 { HAU_SLAVE_AUDIO_PARAMS_BYTES = 610, HAU_AUDIO_SECTION_HEADER = 8 };
enum : u16 { HAU_AUDIO_SECTION_BLOCK = 0x0400 };
struct t_Tipc_SlaveAudioParams_Read_Cnf {
  t_MsgHeader s_Header;
  u8 a_Params[HAU_SLAVE_AUDIO_PARAMS_BYTES];
};
static_assert(sizeof(t_Tipc_SlaveAudioParams_Read_Cnf) == 618);
void hau2_25AudioE2PRead();

// The organ the audio path is on (the melody's tone level depends on it).
// The audio state the test commands report: a call's or a melody's path
// open, the mute, the switched path, the loudspeaker volume and the organs.
extern u8 v_hau_CommActive, v_hau_MelActive, v_hau_AudioMute, v_hau_AudioSwitchPath, v_hau_Yamaha_Current_Spk_Vol;
extern u8 v_hau_PreviousOrgan, v_hau_DefaultOrgan, v_hau_NextOrgan;
extern u8 v_hau_CurrentOrgan;
// A speech-recognition session is open with the receiver only (its
// microphone muted): the melody's tones take their in-call levels.
bool hau_SpeechRecognitionDownlink();

void hau0_0InitProcess();
t_NewVolume hau3_3SetVolume(u8 vp_Mode, u8 vp_Level);
void hau4_6SendHwlReadyInd();
void hau4_1InitOpenConfig(u8 vp_Type, t_AudioConfig* pp_Config);
void hau4_5NullProcedure(u8 vp_Code, u16* pp_Notes);
void hau3_5BaiCtrlSetAudioOnMode(u8 vp_Mode, u8 vp_Direction, u8 vp_Level);
void hau3_6BaiCtrlSetAudioOff(u8 vp_Direction, u8 vp_Next);

extern const t_OperationDescriptor s_hau_Idle[];
extern const t_OperationDescriptor s_hau_Wait[];

