// Layer-1 play-back journal: a cyclic byte stream of records in the
// play-back area of the physical trace, so that a run can be rebuilt after
// a failure. Each record is a type byte and its data (multi-byte values
// big-endian); a 0 byte after the newest record marks the end. The 17-byte
// start record at the area's start is never overwritten.
//
//   type 1     a message: its kernel header big-endian (length, transmitter,
//              receiver, operation type), then the rest of the message as
//              it lies in memory, v_Length bytes in all
//   type 2, 3  frame interrupt: frame number (4 bytes) [, frames slept (2)]
//   type 4, 5  DSP result queue / task timer identity (1 byte)
//   type 6     defence: the four bytes of the General Defense code that follows
//   type 7     start: eight 16-bit values 0, 89, 1, 3, 9, 6, 7, 2
#pragma once

#include "dsp.h"
#include "dspcmd.h"
#include "rtkgener.h"

enum : u32 {
  L1T_AREA_OFFSET = 16384,  // the play-back area behind the hardware-layer trace
  L1T_AREA_BYTES = 32768,
  L1T_START_RECORD = 17,
};

// Record types.
enum : u8 {
  L1T_END = 0,
  L1T_MSG = 1,
  L1T_FI_SLEEP = 2,
  L1T_FI = 3,
  L1T_DSP_RESULT = 4,
  L1T_TIMER = 5,
  L1T_DEFENSE = 6,
  L1T_INIT = 7,
};

// Trace mask bits; defence and start records are written whatever the mask.
enum : u16 {
  L1T_BIT_DSP_CMD = 1u << 0,
  L1T_BIT_DSP_READ = 1u << 1,
  L1T_BIT_MP_REPORT = 1u << 2,
  L1T_BIT_FIFO = 1u << 3,
  L1T_BIT_OTHER_MSG = 1u << 4,
  L1T_BIT_SENT = 1u << 5,
  L1T_BIT_FI = 1u << 7,
  L1T_BIT_TIMER = 1u << 9,
  L1T_BIT_DSP_RESULT = 1u << 10,
};

extern u8* p_l1t_playback;                // write position
extern u16 v_l1t_SetupTrace;              // trace mask, 0xFFFF at start
extern u16 v_l1t_FrameInterruptInSleep;   // frames the last frame interrupt stands for
// Frame number read by the frame-interrupt record (the synchronous part's
// counter once it runs).
extern const s32* p_l1t_FrameNumber;

// First and one-past-last byte of the play-back area.
u8* l1t_AreaStart();
u8* l1t_AreaEnd();

// Appends a record of vp_Type with vp_Bytes from pp_Msg (none copied when
// null). For L1T_MSG the kernel header is written big-endian.
void l1t0_0PlayBack(u8 vp_Type, u16 vp_Bytes, const void* pp_Msg);
// A message record when vp_Bit is set in the mask.
void l1t_PlayBackMsg(u16 vp_Bit, const void* pp_Msg);
void l1t0_1PlayBackFi();
void l1t0_2PlayBackShort(u8 vp_Type, u16 vp_Id);   // DSP-result interrupt
void l1t0_3PlaybackSaveNbSleepFrames();
void l1t0_4InitTrace();
void l1t0_8PlayBackShort1(u8 vp_Type, u16 vp_Id);  // layer-1 task
void l1t0_10Defense(u8 vp_ModuleNumber, u8 vp_FileNumber, u8 vp_ProcedureNumber, u8 vp_ErrorCode);
void l1t0_11CheckTraceCyclic(u32 vp_Offset);

// A General Defense report of layer 1, preceded by its defence record.
void l1t_GeneralDefense(u8 vp_Level, u32 vp_Code);

// Masks the frame interrupt by raising the interrupt controller's level to
// the frame priority + 1 (only when not already above it); returns the
// level to restore. The DSP-result interrupt stays enabled.
u8 l1t_MaskFrameInt();
void l1t_RestoreFrameInt(u8 vp_Level);

// ---- Traced DSP calls ---------------------------------------------------------------

// Each calls the DSP operation of the same name (upper-case prefix) and,
// when its class is on (bit 0 commands, bit 1 reads), records its argument
// after the call as a record of the listed type and length.
void dsp0_1CtxTime(t_dsp_Time* pp_time);  // forward only
void dsp0_3Send();                        // forward only
void dsp1_0CtrlPowerMeasure(t_dsp_RxParam* p);                 // 0x10, 24
void dsp1_4CtrlInterferenceMeasure(t_dsp_InterfParam* p);      // 0x12, 16
void dsp1_6CtrlInsertDummyPattern(t_dsp_DummyParam* p);        // 0x13, 4
void dsp2_0CtrlStopSearchFch(t_dsp_RxParam* p);                // 0x14, 24
void dsp2_1CtrlStartSearchFch(t_dsp_RxParam* p);               // 0x15, 24
void dsp2_2CtrlContSearchFch(t_dsp_RxParam* p);                // 0x16, 24
void dsp2_4CtrlMeasureFreq(t_dsp_RxParam* p);                  // 0x17, 24
void dsp2_6CtrlRxSch(t_dsp_RxParam* p);                        // 0x18, 24
void dsp3_0CtrlTxRach(t_dsp_TxRachParam* p);                   // 0x1A, 12
void dsp5_0CtrlEncodeCch(u8* pp_Block);                        // 0x1B, 24
void dsp5_1CtrlRxNormalBurst(t_dsp_RxParam* p);                // 0x1C, 24
void dsp5_2CtrlTxNormalBurst(t_dsp_TxParam* p);                // 0x1D, 16
void dsp5_3CtrlAllowDRX(t_dsp_AllowDRX* p);                    // 0x1E, 4
void dsp5_7CtrlTrigDecodeRxBlock(u8 vp_ahs_scn);               // 0x1F, 1
void dsp5_9CtrlResetCchBuff();                                 // 0x20, 0 (read class)
void dsp5_10CtrlRxNormalBurstIdle52(t_dsp_RxParam* p);         // 0x21, 24
void dsp6_0CtrlStartTch(t_dsp_StartTch* p);                    // 0x22, 20
void dsp6_1CtrlStopTch(t_dsp_StopTch* p);                      // 0x23, 4
void dsp6_2CtrlChangeChannelMode(t_dsp_StartTch* p);           // 0x24, 20
void dsp6_4CtrlEncodeFacch(u8* pp_Block);                      // 0x25, 24
void dsp6_6CtrlStartPDTCH(t_dsp_StartPacketTransfer* p);       // 0x26, 16
void dsp6_7CtrlStopPDTCH(u8 vp_pdtch_type);                    // 0x27, 1
void dsp6_8CtrlStartFullPCCCH(t_dsp_StartPacketTransfer* p);   // 0x28, 16
void dsp7_1CtrlUseDtx(bool vp_UseDtx);                         // 0x2A, 1
void dsp7_2CtrlSetTxPower(t_dsp_CtrlSetPower* p);              // 0x2B, 12
void dsp7_3CtrlAdjustToi(s16 vp_Delta);                        // 0x2C, 2 (big-endian)
void dsp7_4CtrlAdjustFoi(t_dsp_CtrlAdjustFoi* p);              // 0x2D, 4
void dsp7_8CtrlCipherInit(t_dsp_CipherInit* p);                // 0x2F, 16
void dsp13_1CtrlUpdateTSAllocation(t_dsp_UpdateAllocation* p);  // 0x31, 64
void dsp13_3CtrlRxGPRSNormalBurst(t_dsp_RxGPRSParam* p);       // 0x32, 28
void dsp13_6CtrlRxSignaling(t_dsp_RxParam* p);                 // 0x33, 24
void dsp13_7CtrlTxGPRSNormalBurst(t_dsp_TxGPRSParam* p);       // 0x34, 12
void dsp1_1ReadPowerMeasure(t_dsp_PwResult* r);                // 0x40, 4
void dsp1_5ReadInterferenceMeasure(t_dsp_InterfResult* r);     // 0x41, 16
void dsp2_3ReadSearchFch(t_dsp_SearchFch* r);                  // 0x42, 4
void dsp2_5ReadRxSchImmediate(t_dsp_RxSchImmediate* r);        // 0x43, 16
void dsp2_7ReadRxSch(t_dsp_RxSch* r);                          // 0x44, 24
void dsp2_10ReadMeasureFreq(t_dsp_MeasureFreq* r);             // 0x46, 4: records only
void dsp5_4ReadRx_NB_Info(t_dsp_Rx_NB_Info* r);                // 0x48, 12
void dsp5_5ReadRx_NB_Decode(t_dsp_Rx_NB_Decode* r);            // 0x49, 40
bool dsp5_6ReadDtxUsed();                                      // 0x4A, 1
void dsp6_5ReadDecodeTch(t_dsp_DecodeTch* r);                  // 0x4B, 88
void dsp13_2ReadTSAllocation(t_dsp_ReadAllocation* r);         // 0x4E, 16
void dsp13_4ReadRx_NB_InfoGPRS(t_dsp_Rx_NB_Info_GPRS* r);      // 0x4F, 16
void dsp13_4bisReadRx_NB_InfoGPRS(t_dsp_Rx_NB_InfoBis_GPRS* r);  // 0x50, 16
void dsp13_5ReadDMA();                                         // 0x51, 0
void dsp13_8ReadTx(t_dsp_ReadTxGPRS* r);                       // 0x52, 8

// The placeholders of layer 1's synchronous side (these and those of the
// synchronous part) record their calls here, the last 64 by count.
struct t_l1t_PendingCall {
  const char* p_Name;
  s32 v_Arg1;
  s32 v_Arg2;
};
enum : u32 { L1T_PENDING_CALLS = 64 };
extern t_l1t_PendingCall a_l1t_PendingCalls[L1T_PENDING_CALLS];
extern u32 v_l1t_PendingCallCount;
void l1t_RecordPending(const char* pp_Name, s32 vp_Arg1 = 0, s32 vp_Arg2 = 0);
