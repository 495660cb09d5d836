// The PIN security and SIM access modules fed any security-supervisor
// reply, SIM access indication and emergency-number answer, of any length
// and content, among the scripts' requests, conditions and tasks. Input:
// the other processor's four bytes of the shared record, then
// records of a kind byte (modulo 4):
//   0 a reply: awaited code (modulo 12), operation (index into the list
//     below), then a body chunk (from byte 12, or from byte 8 when the
//     operation byte's top bit is set: shorter than an application header);
//   1 an indication of the SIM access supervisor: code (modulo 5), a chunk;
//   2 the emergency-number answer: a chunk;
//   3 a request, condition or task of either module: entry, code, value
//     (big-endian), and a chunk written to edit-buffer entry 1 and input_pwd.
// After each record every status is one the supervisor can give, the
// attempts are at most 3, every code buffer and the emergency number end
// inside their arrays; at the end every pool block is back and no blocking
// report was made.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "acc0app.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "rapi.h"
#include "rtkmsgtest.h"
#include "sec.h"
#include "tipc.h"

namespace {

u8 ga_Settings[12], ga_Password[12], ga_Master[4];
alignas(8) u8 ga_Msg[300];

constexpr u16 ka_Ops[] = {0x2611, 0x2612, 0x2619, 0x261A, 0x2621, 0x2622, 0x2629, 0x262A, 0x2631, 0x2632, 0x2609,
                          0x2223, 0x220B, 0x7301};

u32 Used() { return rtkmsgtest::UsedClusters(); }

u32 Message(u16 vp_Op, const std::vector<u8>& vp_Body, bool vp_Short) {
  return rtkmsgtest::BufferMessage(ga_Msg, vp_Op, vp_Body, vp_Short);
}

bool Ended(const char* pp_Text, size_t vp_Size) { return strnlen(pp_Text, vp_Size) < vp_Size; }

void Check() {
  for (u8 s : {gv_Pin1Status, gv_Pin2Status, gv_Puk1Status, gv_Puk2Status})
    FUZZ_CHECK(s <= SEC_BLOCKED, "a status the supervisor never gives");
  FUZZ_CHECK(gv_Pin1Tries <= SEC_PIN_MAX_TRIES && gv_Pin2Tries <= SEC_PIN_MAX_TRIES, "attempts past the maximum");
  for (const char* p : {input_pwd, gv_PIN1, gv_PIN2, gv_Passwd, gv_PUK1, gv_PUK2, gv_PIN1_new, gv_PIN2_new,
                        gv_Passwd_new})
    FUZZ_CHECK(Ended(p, SEC_CODE_SIZE), "a code not ended inside its buffer");
  FUZZ_CHECK(Ended(ga_EmergencyNumber, sizeof ga_EmergencyNumber), "emergency number not ended");
  FUZZ_CHECK(Ended(ga_acc_EmergencyAsked, sizeof ga_acc_EmergencyAsked), "asked number not ended");
}

void Step(fuzzkit::Input& in) {
  switch (in.Byte() % 4) {
    case 0: {
      const t_mcc m = {MCC_BSRP, SG_SEC, static_cast<u16>(in.Byte() % 12), 0, 0, nullptr, 0};
      const u8 op = in.Byte();
      sec0_2rp(Message(ka_Ops[op % std::size(ka_Ops)], in.Chunk(), (op & 0x80) != 0), 0, &m);
      break;
    }
    case 1: {
      const u8 code = in.Byte() % 5;
      const t_mcc m = {MCC_IP, SG_ACC, code, 0, 0, nullptr, 0};
      constexpr u16 k_Ind[] = {0x220B, 0x221B, 0x2223, 0x222B, 0x2203};
      acc0_3ip(Message(k_Ind[code], in.Chunk(), false), &m);
      break;
    }
    case 2: {
      const t_mcc m = {MCC_BSRP, SG_ACC, 1, 0, 0, nullptr, 0};
      acc0_2rp(Message(0x7301, in.Chunk(), false), 1, &m);
      break;
    }
    default: {
      const u8 entry = in.Byte() % 6;
      const u16 code = in.Byte();
      const u16 value = in.Word();
      std::vector<u8> text = in.Chunk();
      text.push_back(0);
      lk3_0InitEditBuffer();
      lk3_1SetEditBufferPosition(1);
      lk3_2WriteEditBuffer(reinterpret_cast<const char*>(text.data()));
      std::memset(input_pwd, 0, sizeof input_pwd);
      std::strncpy(input_pwd, reinterpret_cast<const char*>(text.data()), sizeof input_pwd - 1);
      const t_mcc m = {MCC_TASK, static_cast<u8>(entry < 3 ? SG_SEC : SG_ACC), code, value, 0, nullptr, 0};
      switch (entry % 3) {
        case 0: entry < 3 ? sec0_1bs(&m) : acc0_1bs(&m); break;
        case 1: entry < 3 ? (void)sec0_4if(0, &m) : (void)acc0_4if(0, &m); break;
        default: entry < 3 ? sec0_5task(&m) : acc0_5task(&m); break;
      }
      break;
    }
  }
}

void Seed(const char* pp_Name, std::vector<u8> vp_Records) {
  vp_Records.insert(vp_Records.begin(), {0, 0, 0, 0});  // the other processor's fields
  fuzzkit::WriteSeed(pp_Name, vp_Records);
}

// A wrong PIN with 2 attempts and PUK1 blocked; a status answer of two
// codes; the card in and PIN1 required; an emergency answer for 118; a
// password stored and checked.
void WriteSeeds() {
  Seed("verify-err", {0, 4, 1, 6, 16, 7, 1, 2, 2, 10, 0, 0, 5, 6, 16, 7, 17, 5, 0, 0});
  Seed("status", {0, 7, 10, 14, 2, 0, 2, 5, 1, 4, 8, 0, 18, 4, 10, 8, 8, 0});
  Seed("startup", {1, 0, 2, 0, 1, 1, 2, 14, 2, 0, 1, 0x82, 3, 4, 8, 10, 17, 2, 10, 8, 8, 0, 3, 4, 46, 0, 0, 0,
                   3, 5, 14, 0, 0, 0});
  std::vector<u8> sos = {3, 3, 1, 0, 0, 3, '1', '1', '8', 2, 45, 0x81, 0, '1', '1', '8'};
  sos.resize(sos.size() + 39, 0);
  sos.insert(sos.end(), {1, 3, 4, 42, 0, 0, 3, '1', '1', '8'});
  Seed("emergency", sos);
  Seed("password", {3, 2, 8, 0x40, 0, 4, '0', '1', '2', '3', 3, 1, 23, 0, 1, 4, '0', '1', '2', '3', 3, 4, 35, 0, 0,
                    4, '0', '1', '2', '3'});
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

// ---- what the modules call outside themselves
u8 rap1_01SendAppiMessage(t_ProcessName, t_ProcessInstance, t_ProcessName, t_ProcessInstance, t_OperationType,
                          t_MsgHeader* pp_Msg) {
  RtkReleaseMemory(pp_Msg);
  return 1;
}
u8* hfd2_30ReadBlockNameInRamImage(u16 vp_Block) {
  return vp_Block == 0x0804 ? ga_Settings : vp_Block == 0x080B ? ga_Password : nullptr;
}
u8* hfd2_31SaveBlockNameInRamImage(u16 vp_Block, const u8* pp_Data) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p != nullptr) std::memmove(p, pp_Data, 12);
  return p;
}
void Tipc10_ReadMasterSecurityRecord() {
  std::memcpy(&p_TipcSecInitSharedMemory->gv_PhoneLock_Master, ga_Master, sizeof ga_Master);
}
bool CheckPowerOnTimerState() { return false; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  std::memset(ga_Settings, 0, sizeof ga_Settings);
  std::memset(ga_Password, 0xFF, sizeof ga_Password);
  for (u8& b : ga_Master) b = in.Byte();
  sec0_0init();
  acc0_0init();
  lk3_0InitEditBuffer();
  const u32 vl_Used = Used();
  for (int steps = 0; !in.Empty() && steps < 200; ++steps) {
    Step(in);
    Check();
  }
  lk3_0InitEditBuffer();
  FUZZ_CHECK(Used() == vl_Used, "pool blocks kept");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
