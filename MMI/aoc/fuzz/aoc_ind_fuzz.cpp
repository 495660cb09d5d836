// The advice-of-charge module fed any cost and services indication and any
// ACM, ACMmax and price reply body, of any length and content, among its
// tasks that time calls and make the texts and screens, and any typed text.
// Input: records of a kind byte (modulo 5):
//   0 an indication: code (modulo 3), a body chunk (from byte 12);
//   1 a reply: request code (modulo 5), a3, confirmation or error, a chunk;
//   2 a task (one of k_Tasks), a3, the shown call (any byte);
//   3 a condition: code (modulo 15), a3;
//   4 a typed text: a chunk as edit-buffer entry 1 (up to its first 0).
// After each record the currency is a terminated text within its field and
// the cost and during-call texts fit their buffers; at the end every pool
// block is back and no blocking report was made.
#include <algorithm>
#include <cstring>

#include "aocint.h"
#include "call.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "look.h"
#include "lkmodfuzz.h"
#include "rtkmsgtest.h"

namespace {

alignas(8) u8 ga_Msg[1024];

u32 Message(const std::vector<u8>& vp_Body) { return rtkmsgtest::BufferMessage(ga_Msg, 0, vp_Body, false); }

// The tasks that time calls and make texts; those that write the parameter
// store are left out (its write-behind holds pool blocks).
constexpr u8 k_Tasks[] = {1,  7,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 21, 24, 25,
                          26, 28, 29, 30, 32, 33, 34, 35, 37, 38, 39, 40, 45, 46};

void Check() {
  FUZZ_CHECK(std::memchr(gv_CurrencyType, 0, sizeof gv_CurrencyType) != nullptr, "currency not terminated");
  char s[AOC_COST_TEXT];
  std::memset(s, 0x55, sizeof s);
  aoc1_19ConvCostToStrWithUnit(0xFFFFFFFFu, s);
  FUZZ_CHECK(std::memchr(s, 0, sizeof s) != nullptr, "cost text not terminated");
  char p[AOC_PPU_TEXT];
  aoc1_17SimPpuToAscii(ga_SimPpu, p);
  FUZZ_CHECK(std::memchr(p, 0, sizeof p) != nullptr, "price text not terminated");
  FUZZ_CHECK(std::memchr(ga_AocTempChargeRate, 0, sizeof ga_AocTempChargeRate) != nullptr, "price not terminated");
  FUZZ_CHECK(mv_AocTempCurrencyType[4] == 0, "currency typed not terminated");
}

void Step(fuzzkit::Input& in) {
  switch (in.Byte() % 5) {
    case 0: {
      const t_mcc m = {MCC_IP, SG_AOC, static_cast<u16>(in.Byte() % 3), 0, 0, nullptr, 0};
      aoc0_3ip(Message(in.Chunk()), &m);
      break;
    }
    case 1: {
      const u16 vl_Code = in.Byte() % 5;
      const t_mcc m = {MCC_BSRP, SG_AOC, vl_Code, in.Byte(), 0, nullptr, 0};
      const u8 vl_Type = (in.Byte() & 1) + 1;
      aoc0_2rp(Message(in.Chunk()), vl_Type, &m);
      break;
    }
    case 2: {
      const t_mcc m = {MCC_TASK, SG_AOC, k_Tasks[in.Byte() % sizeof k_Tasks], in.Byte(), 0, nullptr, 0};
      gv_AOCCallId = in.Byte();
      aoc0_5task(&m);
      break;
    }
    case 3: {
      const t_mcc m = {MCC_IF, SG_AOC, static_cast<u16>(in.Byte() % 15), in.Byte(), 0, nullptr, 0};
      aoc0_4if(0, &m);
      break;
    }
    default: {
      std::vector<u8> t = in.Chunk();
      t.push_back(0);
      lk3_0InitEditBuffer();
      lk3_1SetEditBufferPosition(1);
      lk3_2WriteEditBuffer(reinterpret_cast<const char*>(t.data()));
      break;
    }
  }
}

// A cost indication, a price read, a call started and shown.
void WriteSeeds() {
  fuzzkit::WriteSeed("cost", {2, 9, 0, 1, 0, 13, 7, 0, 0, 0, 90, 0, 0, 0, 100, 0, 0, 0, 1, 2, 10, 2, 1});
  fuzzkit::WriteSeed("puct", {1, 2, 0, 0, 16, 'E', 'U', 'R', 0xFF, 0, 0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0xE0, 0x3F, 2,
                              10, 3, 1});
  // A price and a currency typed, the price and cost pop-ups.
  fuzzkit::WriteSeed("typed", {4, 4, '1', '2', '.', '5', 2, 20, 0, 0, 4, 3, 'E', 'U', 'R', 2, 18, 0, 0, 2, 23, 1, 0});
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
  // The line list keeps its rows until the next one.
  lkmodfuzz::RunModule(in, [] { aoc0_0init(); }, Step, Check, [] { aoc3_ReleaseLineList(); });
  return 0;
}
