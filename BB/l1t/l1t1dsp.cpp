// Traced DSP calls: each calls the DSP operation of the same name and, when
// its class is on in the trace mask, records its argument (a record after
// the call, so results read are included) as a fixed-length record.
#include <cstring>

#include "dspcmd.h"
#include "l1t.h"

t_l1t_PendingCall a_l1t_PendingCalls[L1T_PENDING_CALLS];
u32 v_l1t_PendingCallCount;

void l1t_RecordPending(const char* pp_Name, s32 vp_Arg1, s32 vp_Arg2) {
  // The slot is the count modulo 64, so call 64 replaces call 0. The name is kept as a pointer and
  // must stay valid for as long as the ring is read.
  a_l1t_PendingCalls[v_l1t_PendingCallCount % L1T_PENDING_CALLS] = {pp_Name, vp_Arg1, vp_Arg2};
  ++v_l1t_PendingCallCount;
}

namespace {

// The record's bytes as the record lies in memory, zero-filled to the
// record's length.
void Record(u16 vp_Bit, u8 vp_Type, const void* pp_Data, u32 vp_Size, u16 vp_Bytes) {
  // The mask is tested only here, after the DSP operation has run, so switching a class off drops
  // its records but not its calls.
  if (!(v_l1t_SetupTrace & vp_Bit)) return;
  // 88 bytes is the longest record passed in, that of type 0x4B; a longer one needs a larger
  // buffer, since vp_Bytes are written to it and read from it.
  u8 al_Bytes[88] = {};
  // The smaller of the two sizes is copied: 23 octets in a 24-byte record leave the last byte 0,
  // and a structure larger than its record is cut off.
  if (pp_Data) std::memcpy(al_Bytes, pp_Data, vp_Size < vp_Bytes ? vp_Size : vp_Bytes);
  // With no data bytes the record is just its type byte.
  l1t0_0PlayBack(vp_Type, vp_Bytes, vp_Bytes ? al_Bytes : nullptr);
}
template <typename T>
void Command(u8 vp_Type, const T* pp_Record, u16 vp_Bytes) {
  // The size comes from the pointed-to type, so this suits structures and single values. Through a
  // u8 pointer to a block it would copy one byte only.
  Record(L1T_BIT_DSP_CMD, vp_Type, pp_Record, sizeof(T), vp_Bytes);
}
template <typename T>
void Read(u8 vp_Type, const T* pp_Record, u16 vp_Bytes) {
  Record(L1T_BIT_DSP_READ, vp_Type, pp_Record, sizeof(T), vp_Bytes);
}
// The start, stop and mode change of a traffic channel wait three passes.
void Settle() {
  // The volatile counter keeps the compiler from removing the empty loop.
  for (volatile int i = 0; i < 3; ++i) {
  }
}

}  // namespace

void dsp0_1CtxTime(t_dsp_Time* pp_time) { DSP0_1CtxTime(pp_time); }
void dsp0_3Send() { DSP0_3Send(); }

// The comma operator fixes the order: the DSP operation finishes before its argument is copied to
// the journal. The one-line wrappers below rely on the same order.
void dsp1_0CtrlPowerMeasure(t_dsp_RxParam* p) { DSP1_0CtrlPowerMeasure(p), Command(0x10, p, 24); }
void dsp1_4CtrlInterferenceMeasure(t_dsp_InterfParam* p) { DSP1_4CtrlInterferenceMeasure(p), Command(0x12, p, 16); }
void dsp1_6CtrlInsertDummyPattern(t_dsp_DummyParam* p) { DSP1_6CtrlInsertDummyPattern(p), Command(0x13, p, 4); }
void dsp2_0CtrlStopSearchFch(t_dsp_RxParam* p) { DSP2_0CtrlStopSearchFch(p), Command(0x14, p, 24); }
void dsp2_1CtrlStartSearchFch(t_dsp_RxParam* p) { DSP2_1CtrlStartSearchFch(p), Command(0x15, p, 24); }
void dsp2_2CtrlContSearchFch(t_dsp_RxParam* p) { DSP2_2CtrlContSearchFch(p), Command(0x16, p, 24); }
void dsp2_4CtrlMeasureFreq(t_dsp_RxParam* p) { DSP2_4CtrlMeasureFreq(p), Command(0x17, p, 24); }
void dsp2_6CtrlRxSch(t_dsp_RxParam* p) { DSP2_6CtrlRxSch(p), Command(0x18, p, 24); }
void dsp3_0CtrlTxRach(t_dsp_TxRachParam* p) { DSP3_0CtrlTxRach(p), Command(0x1A, p, 12); }
// The 23-octet block in a 24-byte record.
void dsp5_0CtrlEncodeCch(u8* d) { DSP5_0CtrlEncodeCch(d), Record(L1T_BIT_DSP_CMD, 0x1B, d, 23, 24); }
void dsp5_1CtrlRxNormalBurst(t_dsp_RxParam* p) { DSP5_1CtrlRxNormalBurst(p), Command(0x1C, p, 24); }
void dsp5_2CtrlTxNormalBurst(t_dsp_TxParam* p) { DSP5_2CtrlTxNormalBurst(p), Command(0x1D, p, 16); }
void dsp5_3CtrlAllowDRX(t_dsp_AllowDRX* p) { DSP5_3CtrlAllowDRX(p), Command(0x1E, p, 4); }
void dsp5_7CtrlTrigDecodeRxBlock(u8 vp_ahs_scn) {
  DSP5_7CtrlTrigDecodeRxBlock(vp_ahs_scn);
  // The argument is passed by value, so the address of the local parameter serves as a one-byte
  // record.
  Command(0x1F, &vp_ahs_scn, 1);
}
// Despite its command-like name this one follows the read bit, so clearing the command bit alone
// leaves it in the journal.
void dsp5_9CtrlResetCchBuff() { DSP5_9CtrlResetCchBuff(), Record(L1T_BIT_DSP_READ, 0x20, nullptr, 0, 0); }
void dsp5_10CtrlRxNormalBurstIdle52(t_dsp_RxParam* p) { DSP5_10CtrlRxNormalBurstIdle52(p), Command(0x21, p, 24); }
void dsp6_0CtrlStartTch(t_dsp_StartTch* p) {
  DSP6_0CtrlStartTch(p);
  // The wait sits between the operation and the record, so it takes place whether or not commands
  // are traced.
  Settle();
  Command(0x22, p, 20);
}
void dsp6_1CtrlStopTch(t_dsp_StopTch* p) { DSP6_1CtrlStopTch(p), Command(0x23, p, 4); }
void dsp6_2CtrlChangeChannelMode(t_dsp_StartTch* p) {
  DSP6_2CtrlChangeChannelMode(p);
  Settle();
  Command(0x24, p, 20);
}
// The block is a plain octet pointer, so its size of 23 is given by hand instead of going through
// Command.
void dsp6_4CtrlEncodeFacch(u8* d) { DSP6_4CtrlEncodeFacch(d), Record(L1T_BIT_DSP_CMD, 0x25, d, 23, 24); }
void dsp6_6CtrlStartPDTCH(t_dsp_StartPacketTransfer* p) { DSP6_6CtrlStartPDTCH(p), Command(0x26, p, 16); }
void dsp6_7CtrlStopPDTCH(u8 vp_pdtch_type) {
  DSP6_7CtrlStopPDTCH(vp_pdtch_type);
  Command(0x27, &vp_pdtch_type, 1);
}
void dsp6_8CtrlStartFullPCCCH(t_dsp_StartPacketTransfer* p) { DSP6_8CtrlStartFullPCCCH(p), Command(0x28, p, 16); }
void dsp7_1CtrlUseDtx(bool vp_UseDtx) {
  DSP7_1CtrlUseDtx(vp_UseDtx);
  Command(0x2A, &vp_UseDtx, 1);
}
void dsp7_2CtrlSetTxPower(t_dsp_CtrlSetPower* p) { DSP7_2CtrlSetTxPower(p), Command(0x2B, p, 12); }
void dsp7_3CtrlAdjustToi(s16 vp_Delta) {
  DSP7_3CtrlAdjustToi(vp_Delta);
  // The bytes are set out by shifts, high byte first, so the record does not depend on the
  // processor's byte order: -2 is stored as FF FE.
  const u8 al_Be[2] = {static_cast<u8>(vp_Delta >> 8), static_cast<u8>(vp_Delta)};
  Record(L1T_BIT_DSP_CMD, 0x2C, al_Be, 2, 2);
}
void dsp7_4CtrlAdjustFoi(t_dsp_CtrlAdjustFoi* p) { DSP7_4CtrlAdjustFoi(p), Command(0x2D, p, 4); }
void dsp7_8CtrlCipherInit(t_dsp_CipherInit* p) { DSP7_8CtrlCipherInit(p), Command(0x2F, p, 16); }
// At 64 bytes this is the longest of the command records.
void dsp13_1CtrlUpdateTSAllocation(t_dsp_UpdateAllocation* p) { DSP13_1CtrlUpdateTSAllocation(p), Command(0x31, p, 64); }
void dsp13_3CtrlRxGPRSNormalBurst(t_dsp_RxGPRSParam* p) { DSP13_3CtrlRxGPRSNormalBurst(p), Command(0x32, p, 28); }
void dsp13_6CtrlRxSignaling(t_dsp_RxParam* p) { DSP13_6CtrlRxSignaling(p), Command(0x33, p, 24); }
void dsp13_7CtrlTxGPRSNormalBurst(t_dsp_TxGPRSParam* p) { DSP13_7CtrlTxGPRSNormalBurst(p), Command(0x34, p, 12); }

// The result structure is filled by the DSP operation first, so the journal shows the values the
// caller receives.
void dsp1_1ReadPowerMeasure(t_dsp_PwResult* r) { DSP1_1ReadPowerMeasure(r), Read(0x40, r, 4); }
void dsp1_5ReadInterferenceMeasure(t_dsp_InterfResult* r) { DSP1_5ReadInterferenceMeasure(r), Read(0x41, r, 16); }
void dsp2_3ReadSearchFch(t_dsp_SearchFch* r) { DSP2_3ReadSearchFch(r), Read(0x42, r, 4); }
void dsp2_5ReadRxSchImmediate(t_dsp_RxSchImmediate* r) { DSP2_5ReadRxSchImmediate(r), Read(0x43, r, 16); }
void dsp2_7ReadRxSch(t_dsp_RxSch* r) { DSP2_7ReadRxSch(r), Read(0x44, r, 24); }
// No DSP operation is called here, so the caller must have filled the result before; the record
// shows it as it was passed in.
void dsp2_10ReadMeasureFreq(t_dsp_MeasureFreq* r) { Read(0x46, r, 4); }
void dsp5_4ReadRx_NB_Info(t_dsp_Rx_NB_Info* r) { DSP5_4ReadRx_NB_Info(r), Read(0x48, r, 12); }
void dsp5_5ReadRx_NB_Decode(t_dsp_Rx_NB_Decode* r) { DSP5_5ReadRx_NB_Decode(r), Read(0x49, r, 40); }
bool dsp5_6ReadDtxUsed() {
  // Reading once into a local makes the recorded value and the returned value the same.
  const bool vl_Used = DSP5_6ReadDtxUsed();
  Read(0x4A, &vl_Used, 1);
  return vl_Used;
}
// This record uses the whole 88-byte buffer in Record.
void dsp6_5ReadDecodeTch(t_dsp_DecodeTch* r) { DSP6_5ReadDecodeTch(r), Read(0x4B, r, 88); }
void dsp13_2ReadTSAllocation(t_dsp_ReadAllocation* r) { DSP13_2ReadTSAllocation(r), Read(0x4E, r, 16); }
void dsp13_4ReadRx_NB_InfoGPRS(t_dsp_Rx_NB_Info_GPRS* r) { DSP13_4ReadRx_NB_InfoGPRS(r), Read(0x4F, r, 16); }
void dsp13_4bisReadRx_NB_InfoGPRS(t_dsp_Rx_NB_InfoBis_GPRS* r) { DSP13_4bisReadRx_NB_InfoGPRS(r), Read(0x50, r, 16); }
// Nothing but the type byte is stored, which still shows where the read took place among the other
// records.
void dsp13_5ReadDMA() { DSP13_5ReadDMA(), Record(L1T_BIT_DSP_READ, 0x51, nullptr, 0, 0); }
void dsp13_8ReadTx(t_dsp_ReadTxGPRS* r) { DSP13_8ReadTx(r), Read(0x52, r, 8); }
