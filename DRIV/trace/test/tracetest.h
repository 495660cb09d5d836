// Trace test set-up: the kernel with pools and the process table, UART1 on
// the UART stand-in with its interrupts routed to the trace transport, the
// trace process hosted in task 17. Frames sent on UART1 are read back with
// Frames().
#pragma once

#include <vector>

#include "bustest.h"
#include "din3gd.h"
#include "hostuart.h"
#include "kid.h"
#include "rtkmsgtest.h"
#include "trace.h"

namespace tracetest {

struct Frame {
  u8 v_Type;
  std::vector<u8> a_Data;  // the trace message
  bool v_ChecksumOk;
  u16 Op() const { return a_Data.size() >= 8 ? static_cast<u16>(a_Data[6] << 8 | a_Data[7]) : 0; }
  u16 SeqDigits() const { return static_cast<u16>(a_Data[4] * 255 + a_Data[5]); }
  std::vector<u8> Body() const { return std::vector<u8>(a_Data.begin() + 8, a_Data.end()); }
};

// Splits a byte stream into serial-link frames (0xAA, type, length, data,
// checksum); a byte that starts no frame is skipped.
inline std::vector<Frame> Split(const std::vector<u8>& vp_Bytes) {
  std::vector<Frame> v;
  size_t i = 0;
  while (i + 5 <= vp_Bytes.size()) {
    if (vp_Bytes[i] != 0xAA) {
      ++i;
      continue;
    }
    const size_t n = static_cast<size_t>(vp_Bytes[i + 2] << 8 | vp_Bytes[i + 3]);
    if (i + 5 + n > vp_Bytes.size()) break;
    u8 sum = 0;
    for (size_t k = i + 1; k < i + 5 + n; ++k) sum = static_cast<u8>(sum + vp_Bytes[k]);
    v.push_back({vp_Bytes[i + 1], std::vector<u8>(vp_Bytes.begin() + static_cast<long>(i) + 4,
                                                  vp_Bytes.begin() + static_cast<long>(i + 4 + n)),
                 sum == 0});
    i += 5 + n;
  }
  return v;
}

// A frame as the PC sends it: a message {length, from, to, op, body}.
inline std::vector<u8> PcFrame(u16 vp_To, u16 vp_Op, const std::vector<u8>& vp_Body, u16 vp_From = 0x003F) {
  const u16 n = static_cast<u16>(8 + vp_Body.size());
  std::vector<u8> f = {0xAA, 0x02, static_cast<u8>(n >> 8), static_cast<u8>(n)};
  const u16 w[] = {n, vp_From, vp_To, vp_Op};
  for (u16 x : w) {
    f.push_back(static_cast<u8>(x >> 8));
    f.push_back(static_cast<u8>(x));
  }
  f.insert(f.end(), vp_Body.begin(), vp_Body.end());
  u8 sum = 0;
  for (size_t k = 1; k < f.size(); ++k) sum = static_cast<u8>(sum + f[k]);
  f.push_back(static_cast<u8>(-sum));
  return f;
}

class TraceTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    hostuart_Reset();
    hostuart_AttachCpu();
    bustest_AttachProcessor();
    ASSERT_TRUE(hostuart_AttachBus());
    ASSERT_TRUE(hostuart_AttachTest(1));
    din3_GdClearReports();
    rtktest_SetInterrupt(5, 3, [] { ICU1_16ExecuteIST(0); });
    rtktest_SetInterrupt(23, 3, [] { ICU1_16ExecuteIST(1); });
    rtktest_SetInterrupt(22, 3, [] { ICU1_16ExecuteIST(2); });
    v_E2pInitialised = 1;
    kidTraceEnable = 1;
    kidTra00_Init();
    tra0_ClearTable();
  }
  void TearDown() override { hostuart_Reset(); }

  // Hosts the trace process in task 17 (its start sends the version).
  static void StartProcess() {
    rtktest_HostProcess(PROCESS_TD_SC, s_tra_INIT);
    StartTask(17, 180, [] {
      tra12_0InitTraceModule();
      Rtk05_1RunProcess(rtktest_TaskDescriptor(17));
    });
  }
  static void Drain() { rtktest_RunFor(2'000'000'000); }
  static std::vector<Frame> Frames() {
    Drain();
    return Split(hostuart_TestTake(1));
  }
  static void Pc(const std::vector<u8>& vp_Bytes) {
    hostuart_TestSend(1, vp_Bytes.data(), vp_Bytes.size());
    Drain();
  }
  static bool Reported(u32 vp_Code) {
    for (u32 i = 0; i < din3_GdReportCount(); ++i)
      if (din3_GdReport(i).v_Code == vp_Code) return true;
    return false;
  }
  static u32 Reports(u32 vp_Code) {
    u32 n = 0;
    for (u32 i = 0; i < din3_GdReportCount(); ++i) n += din3_GdReport(i).v_Code == vp_Code;
    return n;
  }
};

}  // namespace tracetest
