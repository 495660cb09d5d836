// The PC-connection module fed the AT side's indications and kill replies
// with bodies of any length and content, among its requests, conditions and
// actions. Input: records of a kind byte (modulo 5):
//   0 an indication: code (modulo 4), a body chunk (after the header);
//   1 the kill reply: confirmation or error, a chunk;
//   2 a condition: code (modulo 7), a3;
//   3 an action: code (modulo 11), a3;
//   4 a request: code (modulo 7), a3.
// After each record the connection text is terminated inside its field and
// the state fields hold what the indications may give; at the end every
// pool block is back and no blocking report was made.
#include <cstring>

#include "at.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "look.h"
#include "lkmodfuzz.h"
#include "rtkmsgtest.h"

namespace {

alignas(8) u8 ga_Msg[1024];

u32 Message(u16 vp_Op, const std::vector<u8>& vp_Body) {
  return rtkmsgtest::BufferMessage(ga_Msg, vp_Op, vp_Body, true);
}

constexpr u16 k_IndOps[] = {0x343B, 0x346B, 0x340B, 0x3413};

void Check() {
  FUZZ_CHECK(std::memchr(ga_PhoneNumber, 0, sizeof ga_PhoneNumber) != nullptr, "connection text not terminated");
  lk3_1SetEditBufferPosition(1);
  const char* s = lk3_3ReadEditBuffer();
  FUZZ_CHECK(s == nullptr || std::strlen(s) < 200, "edit buffer entry past the number field");
}

void Step(fuzzkit::Input& in) {
  switch (in.Byte() % 5) {
    case 0: {
      const u16 vl_Code = in.Byte() % 4;
      const t_mcc m = {MCC_IP, SG_AT, vl_Code, 0, 0, nullptr, 0};
      at0_3ip(Message(k_IndOps[vl_Code], in.Chunk()), &m);
      break;
    }
    case 1: {
      const bool vl_Err = (in.Byte() & 1) != 0;
      const t_mcc m = {MCC_BSRP, SG_AT, AT_REQ_KILL_COM, 1, 0, nullptr, 0};
      at0_2rp(Message(vl_Err ? MAPI_ATP_KILL_COM_ERR : 0x3459, in.Chunk()), vl_Err ? LK_MSG_ERR : LK_MSG_CNF, &m);
      break;
    }
    case 2: {
      const t_mcc m = {MCC_IF, SG_AT, static_cast<u16>(in.Byte() % 7), in.Byte(), 0, nullptr, 0};
      at0_4if(0, &m);
      break;
    }
    case 3: {
      const t_mcc m = {MCC_TASK, SG_AT, static_cast<u16>(in.Byte() % 11), in.Byte(), 0, nullptr, 0};
      at0_5task(&m);
      break;
    }
    default: {
      const t_mcc m = {MCC_BS, SG_AT, static_cast<u16>(in.Byte() % 7), in.Byte(), 0, nullptr, 0};
      at0_1bs(&m);
      break;
    }
  }
}

// A data call's information, its byte counts, a speech call from the PC,
// a refused kill.
void WriteSeeds() {
  fuzzkit::WriteSeed("com_info", {0, 0, 7, 1, 0, 1, '1', '0', '0', '2', 3, 4, 0, 2, 0, 6});
  fuzzkit::WriteSeed("byte_count", {0, 1, 8, 0xE8, 3, 0, 0, 52, 0, 0, 0, 3, 1, 0});
  fuzzkit::WriteSeed("speech", {0, 3, 5, '1', '0', '0', '2', 0, 4, 3, 0});
  fuzzkit::WriteSeed("kill_err", {4, 1, 2, 1, 1, 3, 1, 18, 2, 3, 5, 0});
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

// ---- what the module calls outside itself
u16 Rtk05_2SendMsgToProcess(t_ProcessIdentity, t_ProcessIdentity, t_OperationType, t_MsgHeader* pp_Msg) {
  RtkReleaseMemory(pp_Msg);
  return RTK_OK;
}
void hmel1_20SendStartMessage(u8, u8, u8, u8, u32, u8) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  lkmodfuzz::RunModule(in, [] { at0_0init(); }, Step, Check, [] {});
  return 0;
}
