// The network module fed any reply and indication of the network
// supervisor, of any length and content, among the scripts' requests,
// conditions and tasks. Input: records of a kind byte (modulo 5):
//   0 an available-network confirmation: a body chunk (from byte 12);
//   1 a PNN-list answer for the next network: confirmation or error (bit 0
//     of a byte), a body of up to 600 bytes (length big-endian);
//   2 an indication: code (modulo 6), a body chunk;
//   3 a registration answer: confirmation or error, a body chunk;
//   4 a request, condition or task: entry, code, value (big-endian).
// After each record the lists hold no more than their entries and every
// name ends inside its array; at the end every pool block is back and no
// blocking report was made.
#include <algorithm>
#include <array>
#include <cstring>
#include <map>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "netint.h"
#include "rapi.h"
#include "rtkmsgtest.h"

namespace {

std::map<u16, std::array<u8, 12>> g_Blocks;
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

bool Ended(const char* pp_Text, size_t vp_Size) { return strnlen(pp_Text, vp_Size) < vp_Size; }

void Check() {
  FUZZ_CHECK(AvailPlmnList.NbList <= NET_MAX_AVAIL_LIST, "available list past 20");
  FUZZ_CHECK(gs_AppiAvailablePlmnList.v_NbPlmn <= SPN_MAX_AVAIL, "kept list past its entries");
  FUZZ_CHECK(gv_AvailablePlmnNb <= SPN_MAX_AVAIL, "PNN position past the list");
  for (const char* p : {ga_SpName, ga_OnsName, ga_PlmnName, gs_PnnName.a_Text})
    FUZZ_CHECK(Ended(p, NET_NAME_SIZE), "a name without its end");
  FUZZ_CHECK(Ended(ga_PLMNString, NET_PLMN_STRING_SIZE) && Ended(ga_PLMNString2, NET_PLMN_STRING_SIZE),
             "an idle line without its end");
  for (u8 i = 0; i < AvailPlmnList.NbList; ++i)
    FUZZ_CHECK(Ended(AvailPlmnList.AvailPlmnInfo[i].PlmnName, NET_NAME_SIZE), "a list name without its end");
  for (const auto& s : temp_StrPLMN) FUZZ_CHECK(Ended(s, NET_NAME_SIZE), "a list line without its end");
  FUZZ_CHECK(ManualSelect_PLMNLIST.v_NumberOfItems <= NET_MAX_AVAIL_LIST, "selection list past 20");
}

void Step(fuzzkit::Input& in) {
  const u8 vl_Kind = in.Byte() % 5;
  switch (vl_Kind) {
    case 0: {
      const t_mcc m = {MCC_BSRP, SG_NET, 1, 0, 0, nullptr, 0};
      net0_2rp(Message(in.Chunk()), 1, &m);
      break;
    }
    case 1: {
      const t_mcc m = {MCC_BSRP, SG_NET, 4, 0, 0, nullptr, 0};
      net0_1bs(&m);
      const u8 vl_Type = (in.Byte() & 1) + 1;
      net0_2rp(Message(in.Bytes(in.Word() % 600)), vl_Type, &m);
      break;
    }
    case 2: {
      const t_mcc m = {MCC_IP, SG_NET, static_cast<u16>(in.Byte() % 6), 0, 0, nullptr, 0};
      net0_3ip(Message(in.Chunk()), &m);
      break;
    }
    case 3: {
      const t_mcc m = {MCC_BSRP, SG_NET, 0, 0, 0, nullptr, 0};
      const u8 vl_Type = (in.Byte() & 1) + 1;
      net0_2rp(Message(in.Chunk()), vl_Type, &m);
      break;
    }
    default: {
      const u8 vl_Entry = in.Byte() % 3;
      const u16 vl_Code = in.Byte() % 24;
      const u16 a3 = in.Word();
      const t_mcc m = {MCC_TASK, SG_NET, vl_Code, a3, static_cast<u16>(a3 & 3), nullptr, 0};
      if (vl_Entry == 0) net0_1bs(&m);
      else if (vl_Entry == 1) net0_4if(0, &m);
      else net0_5task(&m);
      break;
    }
  }
}

void Seed(const char* pp_Name, const std::vector<u8>& vp_Records) { fuzzkit::WriteSeed(pp_Name, vp_Records); }

// A search with two networks and their PNN names, the list built; a
// registration indication and the idle name; a failed registration.
void WriteSeeds() {
  std::vector<u8> search = {4, 0, 1, 0, 0, 0, 18, 2, 0, 0xF1, 0x00, 0x10, 0, 1, 0, 0xFF, 0, 0xF2, 0x62, 0x10, 0, 7, 0,
                            0xFF, 0};
  std::vector<u8> pnn(1 + 2 * 28, 0);
  pnn[0] = 2;
  std::memcpy(&pnn[1], "Lab One", 7);
  pnn[1 + 26] = 4;
  std::memcpy(&pnn[1 + 28], "Lab Two", 7);
  pnn[1 + 28 + 26] = 4;
  search.insert(search.end(), {1, 0, 0, static_cast<u8>(pnn.size())});
  search.insert(search.end(), pnn.begin(), pnn.end());
  search.insert(search.end(), {1, 1, 0, 0, 4, 2, 1, 0, 3});
  Seed("search", search);
  t_spn_AppiRegistrationInd r{};
  r.v_MccValue = 0x00F1;
  r.v_MncValue = 0x10;
  r.v_LacIdentity = 1;
  r.v_RegState = 2;
  const u8 sp[] = {0x80, 4, 0, 'O', 0, 's', 0, 'm', 0, 'o'};
  std::memcpy(r.a_SpName, sp, sizeof sp);
  std::vector<u8> reg = {2, 0, static_cast<u8>(sizeof r - 12)};
  const u8* b = reinterpret_cast<const u8*>(&r);
  reg.insert(reg.end(), b + 12, b + sizeof r);
  reg.insert(reg.end(), {4, 2, 0, 0, 0, 4, 1, 22, 0, 0});
  Seed("registration", reg);
  Seed("reject", {4, 0, 0, 0, 1, 3, 1, 3, 0x42, 12, 0, 2, 1, 3, 0x43, 11, 1, 3, 1, 3, 0, 0, 2});
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

// ---- what the module calls outside itself
u8 rap1_01SendAppiMessage(t_ProcessName, t_ProcessInstance, t_ProcessName, t_ProcessInstance, t_OperationType,
                          t_MsgHeader* pp_Msg) {
  RtkReleaseMemory(pp_Msg);
  return 1;
}
u8* hfd2_30ReadBlockNameInRamImage(u16 vp_Block) {
  auto i = g_Blocks.find(vp_Block);
  return i == g_Blocks.end() ? nullptr : i->second.data();
}
u8* hfd2_31SaveBlockNameInRamImage(u16 vp_Block, const u8* pp_Data) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p != nullptr) std::memmove(p, pp_Data, 12);
  return p;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  g_Blocks.clear();
  for (u16 b : {0x0F05, 0x0701, 0x0F3B, 0x0F3C, 0x0F7E}) g_Blocks[b] = {};
  net0_0init();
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
