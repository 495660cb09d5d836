// RLC uplink: GPRS test mode A, the pseudo-random PDU stream.
#include <cstring>

#include "rlu0int.h"

// Keeps the test mode's counters and one prepared PDU, from which a self-feeding uplink stream is
// made. The pattern has to be filled before a PDU is built, or the frames carry zeros. Each PDU
// reported sent is freed and replaced by a fresh copy, until the limit is reached or memory runs
// out; stopping empties the queues.
t_rlu_TestMode s_rlu_TestMode;
u8 a_rlu_TestModePdu[150];

namespace {
constexpr u16 RLU_TEST_PDU = sizeof a_rlu_TestModePdu;
constexpr u8 RLU_TEST_OFFSET = sizeof(t_rlu_LlcFrameHeader);
}  // namespace

void rlu25_FillTestPdu() {
  std::memset(a_rlu_TestModePdu, 0, sizeof a_rlu_TestModePdu);
  u16 r = 0x7FFF;
  for (u16 i = 0; i < 8 * RLU_TEST_PDU; ++i) {
    if (r & 1) a_rlu_TestModePdu[i / 8] |= static_cast<u8>(1 << (i % 8));
    // The 15-bit register shifts right and bits 1 and 0, XORed, re-enter at bit 14. From 0x7FFF
    // come fifteen ones, then fourteen zeros, so the octets start FF 7F 00 20.
    r = static_cast<u16>(r >> 1 | (((r >> 1) ^ r) & 1) << 14);
  }
}

bool rlu25_NewTestPdu() {
  auto* b = static_cast<u8*>(RtkGetMemory(RLU_TEST_OFFSET + RLU_TEST_PDU));
  if (b == nullptr) return false;
  t_rlu_LlcFrameHeader* h = rlu_Head(b);
  std::memset(h, 0, sizeof *h);
  h->v_Size = RLU_TEST_PDU;
  h->v_Offset = RLU_TEST_OFFSET;
  h->v_Flags = rlu_Flags(RLU_CAUSE_USER_DATA, 1, 3, 1, 1);
  std::memcpy(b + RLU_TEST_OFFSET, a_rlu_TestModePdu, RLU_TEST_PDU);
  rlu21_00StoreLlcFrame(RLU_MODE_UNACK, 1, b, 0);
  return true;
}

void rlu25_TestPduSent(u8* pp_Frame) {
  rlu21_FreeFrame(pp_Frame);
  t_rlu_TestMode& m = s_rlu_TestMode;
  // A limit of 0 means endless sending; the stored count then stays untouched.
  if (m.v_NbPduToTransmit != 0 && m.v_NbPduStored >= m.v_NbPduToTransmit) return;
  if (!rlu25_NewTestPdu()) return;
  if (m.v_NbPduToTransmit != 0) ++m.v_NbPduStored;
  // The octets needed are recomputed only while the countdown has not begun (CV 15) and a frame is
  // being cut.
  if (s_rlu_TbfMngt.v_CountdownValue == 15 && s_rlu_LlcCurrentFrame.p_LlcFramePtr != nullptr)
    s_rlu_ResourceMngt.v_NbOctetNeeded = rlu18_03NbOctetNeeded();
}

void rlu25_StopTestModeA() {
  rlu21_02ResetLlcFrameBuffer();
  for (t_RtkQueue& q : s_rlu_UnackLlcBuffer.p_QueuePtr)
    while (u8* f = static_cast<u8*>(RtkDeQueue(&q))) rlu21_FreeFrame(f);
  // Sizes and counts must match the queues just drained.
  std::memset(s_rlu_UnackLlcBuffer.v_DataSize, 0, sizeof s_rlu_UnackLlcBuffer.v_DataSize);
  std::memset(s_rlu_UnackLlcBuffer.v_NbLlcFrame, 0, sizeof s_rlu_UnackLlcBuffer.v_NbLlcFrame);
  s_rlu_UnackLlcBuffer.v_MaxPriority = RLU_NO_PRIORITY;
  s_rlu_TestMode.v_TestModeARunning = 0;
}
