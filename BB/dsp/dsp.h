// DSP interface: the command and serial-control buffers that layer 1 hands
// to the DSP each frame, the result slots, the host port and its
// hardware-layer (HWL) trace, the DSP's initialisation and result
// treatment, and the audio commands.
#pragma once

#include <initializer_list>

#include "rtkgener.h"

// Layer 1's time record; the trace frame number is 51 x Div51 + Mod51.
struct t_dsp_Time {
  s8 Mod51;
  u16 Div51;
  u16 fn_mod42432;
};

// DSP trace RAM (48 KB), written to data flash by General Defense, and the
// write position where interrupt wrappers and drivers append words.
enum : u32 { DSP_TRACE_WORDS = 0x6000 };
extern u16 v_dsp_PhysicalTrace[DSP_TRACE_WORDS];
extern u16* p_TRA_BuffPtr;
extern const u16 v_dsp_fwm_version;
extern t_dsp_Time* p_dsp_CtxTimeTraceAppliPtr;  // may be null
extern u8 RachFlagCount;                        // non-zero during a random access

// Serial-control and command buffers, two halves each: v_dsp_DownBuffer
// names the half filled in this frame, the DSP reads the other. Words 0-9
// of a command half are the ramp slot; jobs are appended from word 10.
enum : int { DSP_SCI_HALFWORDS = 94, DSP_TX_HALFWORDS = 470 };
enum : u16 { DSP_TX_HALF = 235, DSP_SCI_HALF = 47, DSP_RAMP_SLOT = 10 };
extern u16 a_dsp_SciBuffer[DSP_SCI_HALFWORDS];
extern u16 a_dsp_TxBuffer[DSP_TX_HALFWORDS];
extern u16* p_dsp_SciBuffPtr;
extern u16* p_dsp_TxBuffPtr;
extern u16 v_dsp_JobId;
extern u16 v_dsp_CtrlxCounter;  // job sequence, + 0x100 per new job word
extern u8 v_dsp_DownBuffer;     // 0 or 1
extern u8 v_dsp_NewRampSent;    // ramp-slot words in use (6 or 0)
extern u16 v_dsp_NextPdtchExecTime;  // frame of the next packet-transfer start
extern u8 v_dsp_DAI;
extern u16 v_dsp_AudioFeature_control;
extern const u16* p_dsp_tab_compression;
extern u8 v_dsp_update_compression;
extern u8 v_dsp_stop_compression;
extern u8 v_dsp_Forbid_All_ADC;
extern u8 v_dsp_waitframe;
extern u32 v_dsp_CAFC_value;

// DSP result slots: one per result queue, read by the result handlers.
struct t_dsp_Rx_NB_Decode {
  s16 PowerMeasure;
  u16 Snr;
  s16 Toi;
  s16 Foi_Re;
  s16 Foi_Im;
  u16 RxQual;
  u8 CS_info;
  u8 Bfi;
  u8 Data[24];
  s16 Foi;
};
struct t_dsp_RxSch {
  u16 Snr;
  s16 Toi;  // burst offset in quarter bits
  s16 FoiRe;
  s16 FoiIm;
  u16 Bfi;
  u16 Data[2];
  u16 Metric;
  u8 Bsic;
  s16 Foi;
  u16 T1;
  u8 T2;
  u8 T3P;
};
struct t_dsp_RxSchImmediate {
  u16 Snr;
  s16 Toi;
  u16 Bfi;
  u16 Data[2];
  u8 Bsic;
  u16 T1;
  u8 T2;
  u8 T3P;
};
union t_DspResult {
  u16 words[44];
  t_dsp_Rx_NB_Decode rxnbdecode;
  t_dsp_RxSch sch;
  t_dsp_RxSchImmediate schImm;
};
enum : u8 { DSP_NB_QUEUES = 10 };
extern t_DspResult a_Dsp_JobResult[DSP_NB_QUEUES];
extern u16* a_dsp_PtrJobResult[DSP_NB_QUEUES];  // write position in each slot
extern u16 a_Dsp_ProcId[DSP_NB_QUEUES];         // procedure id of each queue's last result
extern u8 v_dsp_QueueId;  // queue of the message being handled
extern u16 v_dsp_MsgId;
extern u8 v_dsp_MsgLen;

// Parameter records of the DSP jobs that the synchronous part's core
// orders; the builders fill ProcId and QueueType (one queue per nibble)
// of the jobs that have a result.
struct t_dsp_RxParam {
  u16 ProcId;
  u16 QueueType;
  s16 Start;
  u16 Freq;
  u8 Tsc;
  u8 BurstNumber;
  s16 Agc;
  u8 CmiBuffId;
  bool SchImmediate;
  u8 Taf;
  bool CCH_decoder;
  bool CCH_compare;
  bool Copy_CCH_CMI_BUFF;
  u8 EndReportingPeriod;
  u8 Facch_dec_pos;
  u8 FreqBand;
};
struct t_dsp_CtrlSetPower {
  u8 PwrInd[8];
  u8 TS_nb;
  u8 FreqBand;
};
struct t_dsp_StartTch {
  u16 ProcId;
  u16 QueueType;
  u8 TchMode;
  u8 Speech_codec;
  u8 TestMode;
  u8 TchType;
  u16 DecodeTchId;
  u16 AMRConfigParams[3];
  u8 ConfigType;
};
struct t_dsp_StopTch {
  u8 TchType;
  u8 SaveConfig;
};
struct t_dsp_CipherInit {
  u16 CipherKey[4];  // the 8 key bytes
  u16 T1;
  u8 T2;
  u8 T3;
  u8 CipheringFlag;
};

// ---- Host port ----------------------------------------------------------------------

// Registers: status (bit 0 the port takes a word, bit 1 a word from the
// DSP waits), word from the DSP, word to the DSP, and the timebase counter
// (position in the TDMA frame, 20,000 ticks) used as a time stamp.
enum : u32 {
  DSP_PORT_STATUS = 0xFFFF8303,
  DSP_PORT_READ = 0xFFFF8306,
  DSP_PORT_WRITE = 0xFFFF830A,
  DSP_TIMEBASE = 0xFFFF9602,
};
enum : u8 { DSP_PORT_TAKES = 0x01, DSP_PORT_WAITING = 0x02 };
enum : u32 { DSP_WRITE_POLLS = 200, DSP_READ_POLLS = 250, DSP_DRAIN_WORDS = 50 };
// Error code bases of the port's users (module 0x19, file, function); the
// handshakes add serial 0x30 (write) or 0xF6 (read).
enum : u32 { DSP_CODE_SEND = 0x19000300, DSP_CODE_RESULT = 0x19000400, DSP_CODE_RESET = 0x19000500 };

// Writes one word: up to 200 polls for a free port; then the DSP side is
// drained into the trace (at most 50 words), the trace committed and the
// blocking report vp_Code | 0x30 raised; polling starts again if it returns.
void dsp0_WriteWord(u16 vp_Word, u32 vp_Code);
// Reads one word: up to 250 polls; then the uncommitted trace words get
// their 0xBD header, the trace is committed and the blocking report
// vp_Code | 0xF6 raised; polling starts again if it returns.
u16 dsp0_ReadWord(u32 vp_Code);
// A fresh job word: the sequence + 0x100 in the high byte, vp_Low below;
// stored in v_dsp_JobId.
u16 dsp0_NewJobWord(u8 vp_Low);

// ---- HWL trace ------------------------------------------------------------------------

// The first DSP_HWL_WORDS words of v_dsp_PhysicalTrace. p_TRA_BuffPtr is
// the committed end; the port handshakes record behind it and commit.
enum : u32 { DSP_HWL_WORDS = 8192, DSP_HWL_WRAP = 7942 };
enum : u16 { DSP_HWL_WRAP_MARK = 0x8601, DSP_HWL_TIMEOUT = 0xBD00 };
extern u16 v_dsp_TraceUncommitted;  // words recorded behind p_TRA_BuffPtr
// Records a word behind the committed end (dropped at the area's end).
void dsp0_TraceWord(u16 vp_Word);
void dsp0_CommitTrace();
// Closes the uncommitted words with their 0xBD header and commits them.
void dsp0_CloseTrace();
// The frame's context record 0x990D.
void dsp_ContextRecord();
// Wrap check: from word 7942 on, the marker 0x8601 is written there and the
// trace restarts at the area's start; true when it wrapped (the caller
// then opens with a context record).
bool dsp0_CheckTraceWrap();

// Frame time of the synchronous part, as registered by DSP0_1CtxTime.
extern t_dsp_Time* p_TRA_CtxTimePtr;
extern s8 v_dsp_CtxMod51;
extern u16 v_dsp_CtxDiv51;
extern u16 v_dsp_CtxMod42432;
void DSP0_1CtxTime(t_dsp_Time* pp_time);
// Resets the DSP through the port (data word 0x00CD at DSP address
// 0x059B) with a fresh job word of low byte 0xA7 that is not sent.
void DSP0_5MakeReset();

// ---- Appending to the lists ----------------------------------------------------------

// Room for vp_Words at the write pointer of the current half (the command
// half keeps its end-of-list word free): the words' place, the pointer
// moved past them; null when they would pass the half, which is reported
// as the transfer reports it (blocking 0x19000301 / 0x19000302) and
// nothing is written.
u16* dsp_TxAppend(u32 vp_Words);
u16* dsp_SciAppend(u32 vp_Words);
// Appends one job of the given words.
void dsp_TxJob(std::initializer_list<u16> pp_Words);
// A serial word as two words, high half first; the place behind them.
u16* dsp_PutSerial(u16* pp_At, u32 vp_Word);
// Command half being filled: its first word.
u16* dsp_TxHalf();
u16* dsp_SciHalf();

// ---- Consumers above the DSP interface ------------------------------------------------

// The audio interface, audio manager, melody driver, environment and trace
// sit above this module; their owners install their entries at start (the
// environment's start sequence, before the DSP boots). A null entry is not
// called.
struct t_dsp_Consumers {
  void (*p_HwlReadyInd)();       // hau4_6SendHwlReadyInd
  void (*p_SwitchOffAVDDSS)();   // hen7_08SwitchOffAVDDSS
  void (*p_MelodyEnding)();      // hmel1_38MelodyEndingTreatment(v_mel_buffer_audio, 1)
  void (*p_NotePlayed)();        // hmel1_34AckNotePlayed(v_mel_buffer_audio)
  void (*p_AudioOffBis)(u8);     // BAI1_2CtrlSetAudioOFFBis
  void (*p_InitCodecRegisters)();  // BAI0_0InitCodecRegisters
  void (*p_ResetAFC)();          // BAI3_2ResetAFC
  void (*p_TraceApplOutput)(u8 vp_Process, u8 vp_Instance, u8 vp_Code, u8* pp_String, s16 vp_Size,
                            void* pp_Data);  // tra1_2TraceApplOutput
  u16 (*p_GprsTxFreq)();         // l1s8_20GprsTxFreq: the packet transmit channel
  const u8* p_CsCallPending;     // v_l1a_CsCallPending: a circuit-switched access runs
};
extern t_dsp_Consumers s_dsp_Consumers;
void dsp_ResetAfc();

// ---- Shared with the audio interface --------------------------------------------------

// ADC bookkeeping: channels (3 bits each, first in bits 0-2) waiting to be
// started and started by a radio job waiting for their result; bit c of
// the state closes channel c after its next result, bit c + 5 delivers it.
extern u32 v_bai_ADCState;
extern u32 v_bai_ADC_fifo2send;
extern u8 v_bai_ADC_nb2send;
extern u32 v_bai_ADC_fifo2read;
extern u8 v_bai_ADC_nb2read;
extern u8 v_bai_SciCode;
extern bool v_bai_ADCasked_idle;
extern bool v_bai_ADC_In_Burst_Asked;
typedef void (*t_bai_AdcResult)(u16 vp_Value, u8 vp_Channel);
extern t_bai_AdcResult p_BAI_ADC_RESULT;
enum : int { BAI_LATER_HALFWORDS = 10 };
extern u16 a_bai_later_tab[BAI_LATER_HALFWORDS];
extern u8 v_bai_nb_sci_later;
extern u8 v_bai_nb_wait_frame;
extern u8 v_bai_AudioClosingRequest;
extern u8 v_bai_save_AudioRequested;
struct t_bai_Drop_ADC {
  u8 v_Channel;
  u8 v_PaLevel;
};
extern t_bai_Drop_ADC s_bai_Drop_ADC_Current;
extern u8 v_bai_AudioMode;  // the accessory path in use (10 at start)
extern u8 v_bai_level;      // volume level, index into the 21-entry tables

// ---- End-of-frame transfer ------------------------------------------------------------

struct t_dsp_PdchDesc {
  u16 Mode;  // 0 none, 16 full PCCCH reception
  u16 USF;
  u16 TS_USFNb;
};
extern u8 v_dsp_RFinit_frames;
extern u8 v_dsp_NewGprsFrame;
extern t_dsp_PdchDesc v_dsp_PdchDes;
extern u8 v_dsp_PdtchExecTimer;
extern u8 v_dsp_CondRach;
extern u8 v_dsp_Rachwaitframe;
extern s8 v_dsp_LlcTiming;
extern u16 v_dsp_LlcSemProduce;
extern u8 v_dsp_SearchFch;
extern u8 v_dsp_download;
extern u8 v_dsp_Download_Type;
extern u8 v_dsp_download_param_lenght;
extern u16 a_dsp_download_parameters[8];
extern u32 v_dsp_DSPFeaturesConfig;
extern u8 v_dsp_USF_Mand_RxAlloc;
// Closes the frame's lists, hands them to the DSP and switches halves.
void DSP0_3Send();

// ---- Result treatment -----------------------------------------------------------------

extern u16 v_dsp_ProcId;
extern u16 v_dsp_InfoId;
extern u16 v_dsp_blocking;
extern bool v_dsp_First_Time;
extern s16 v_dsp_ToneCounter;
extern bool v_dsp_ToneActive;
extern u16 v_dsp_ADC;
extern u16 v_dsp_BBIRegisterValue;
extern bool v_dsp_Forbid_Other_ADC_Reading;
extern u16 v_dsp_ReadRegisterValue;
extern u16 v_dsp_ReadRegisterNumber;
extern bool v_dsp_ReadRegisterAck;
extern u16 v_dsp_AudioFeatureAckStatus;
extern u8 v_dsp_current_codec;
extern u16 v_hm_ProductSoftwareVersion;
struct t_dsp_c_i_amr {
  u16 t2, C0, I0, unused0, C1, I1, unused1, C2, I2, unused2, C3, I3, Unused3;
};
extern t_dsp_c_i_amr s_dsp_c_i_amr;
extern void (*p_dsp_AddressADCReturn)();
enum : u16 { DSP_VERSION = 0x0C05 };
// Semaphores: LLC frame done, LLC held during a call set-up.
enum : u8 { DSP_SEM_LLC_DONE = 52, DSP_SEM_LLC_HELD = 53, DSP_SEM_TONE_STOP = 71 };
// Reads and routes every waiting DSP message (the DSP-result interrupt).
void DSP0_4ResultTreatment();
// Breakdown request to the DSP: with vp_ImmediateSendingAndExecution 1 the
// name goes at once to DSP address 0x05BB through the port, else as a job.
void DSP8_23MpFatal(u8 vp_ImmediateSendingAndExecution, u16 vp_dsp_BD_name);

// ---- Boot, download, host-port commands -----------------------------------------------

void DSP7_0InitAll(u32 vp_Mode);
void DSP7_11DumpFirmwareToRam();
// The lists' and slots' start state: both pointers at half 0, every slot's
// write position at its start, the HWL trace area filled with 0xA5A5 and
// restarted, no packet frame.
void dsp_StartState();

// The tone generator plays the ring of vp_notes_buff_count note
// descriptors at pp_notes_desc_buff (they stay valid while it plays):
// each sounds ack_tone (bits 14-0) x 20 ms, bit 15 asks for an
// acknowledgement (indication 0x1002), ack_tone 0 ends the tone
// (indication 0x1001).
void DSP9_0CtrlStartTone(u8 vp_notes_buff_count, u16* pp_notes_desc_buff);
void DSP9_1CtrlStopTone();
void DSP9_2MutingAudio(u8 vp_mute_condition, u8 vp_direction);
void DSP9_3CtrlInitAudioFeatures();
void DSP9_5CtrlActivateAudioFeatures();
void DSP9_4CtrlChangeEqualizer(u16 vp_value);
void DSP9_7CtrlChangeDSPAudioTimeslot(u8 vp_slot);
void DSP9_8CtrlSetAudioFeatures(u8 vp_mode, u8 vp_level);
void DSP9_9CtrlChangeDSPAudioClockMode(u8 vp_mode);
void DSP9_11ToggleAuriSelVoiceClarity(u8 vp_on);
