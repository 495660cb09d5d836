// The power and status module fed any indication and reply body of the
// parameter supervisor, of any length and content, among the module's
// conditions and requests. Input: records of a kind byte (modulo 4):
//   0 an indication: code (modulo 6), a body chunk (from byte 12);
//   1 a reply: request code (modulo 3), confirmation or error, a chunk;
//   2 a condition: code (modulo 20), value;
//   3 a request: code (modulo 4), value.
// After each record the level is 0-20 or 255 and the field strength at most
// 64 (the icon scripts compare them with fixed steps); at the end every pool
// block is back and no blocking report was made.
#include <algorithm>
#include <cstring>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "papint.h"
#include "rtkmsgtest.h"

namespace {

alignas(8) u8 ga_Msg[1024];

u32 Used() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

u32 Message(const std::vector<u8>& vp_Body) {
  std::memset(ga_Msg, 0, sizeof ga_Msg);
  const size_t n = std::min(vp_Body.size(), sizeof ga_Msg - 12);
  if (n != 0) std::memcpy(ga_Msg + 12, vp_Body.data(), n);
  reinterpret_cast<t_MsgHeader*>(ga_Msg)->v_Length = static_cast<u16>(12 + n);
  return rtk_PtrToU32(ga_Msg);
}

void Check() {
  FUZZ_CHECK(gv_BatLevel <= PAP_MAX_LEVEL || gv_BatLevel == PAP_NO_LEVEL, "battery level out of range");
  FUZZ_CHECK(gv_FieldStrength <= PAP_MAX_FIELD, "field strength out of range");
}

void Step(fuzzkit::Input& in) {
  switch (in.Byte() % 4) {
    case 0: {
      const t_mcc m = {MCC_IP, SG_PAP, static_cast<u16>(in.Byte() % 6), 0, 0, nullptr, 0};
      pap0_3ip(Message(in.Chunk()), &m);
      break;
    }
    case 1: {
      const t_mcc m = {MCC_BSRP, SG_PAP, static_cast<u16>(in.Byte() % 3), 0, 0, nullptr, 0};
      const u8 vl_Type = (in.Byte() & 1) + 1;
      pap0_2rp(Message(in.Chunk()), vl_Type, &m);
      break;
    }
    case 2: {
      const t_mcc m = {MCC_IF, SG_PAP, static_cast<u16>(in.Byte() % 20), in.Byte(), 0, nullptr, 0};
      pap0_4if(0, &m);
      break;
    }
    default: {
      const t_mcc m = {MCC_BS, SG_PAP, static_cast<u16>(in.Byte() % 4), in.Byte(), 0, nullptr, 0};
      pap0_1bs(&m);
      break;
    }
  }
}

// A status indication, a connection, a services indication and a profile.
void WriteSeeds() {
  fuzzkit::WriteSeed("status", {0, 0, 8, 3, 1, 0, 30, 1, 0, 0, 0, 2, 8, 1, 2, 12, 0});
  fuzzkit::WriteSeed("connection", {0, 4, 8, 0, 0, 0, 0, 1, 0, 0, 0, 0, 4, 8, 255, 0, 0, 0, 2, 0, 0, 0});
  fuzzkit::WriteSeed("services", {0, 2, 8, 0, 0, 0, 0, 0, 0x42, 0, 0, 2, 13, 0, 1, 2, 0, 15, 11, 0, 0, 0, 1, 2, 3,
                                  4, 5, 6, 7, 8, 9, 10, 11});
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

// ---- what the module calls outside itself
u8 rap1_01SendAppiMessage(t_ProcessName, t_ProcessInstance, t_ProcessName, t_ProcessInstance, t_OperationType,
                          t_MsgHeader* pp_Msg) {
  RtkReleaseMemory(pp_Msg);
  return 1;
}

u16 Rtk05_2SendMsgToProcess(t_ProcessIdentity, t_ProcessIdentity, t_OperationType, t_MsgHeader* pp_Msg) {
  RtkReleaseMemory(pp_Msg);
  return RTK_OK;
}
void hmel1_20SendStartMessage(u8, u8, u8, u8, u32, u8) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  pap0_0init();
  const u32 vl_Used = Used();
  for (int steps = 0; !in.Empty() && steps < 200; ++steps) {
    Step(in);
    Check();
  }
  FUZZ_CHECK(Used() == vl_Used, "pool blocks kept");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
