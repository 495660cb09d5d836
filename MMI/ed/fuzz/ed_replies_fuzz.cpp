// The editor and engineering module fed any indication of the editor
// process and any page of MAT, of any length and content, among the
// scripts' requests, conditions and tasks with any edit-buffer text.
// Input: records of a kind byte (modulo 4):
//   0 an indication: code (modulo 9), declared length (big-endian, at most
//     1100), then a body chunk;
//   1 a reply: code (modulo 8), declared length, a body chunk;
//   2 an edit-buffer text: a chunk;
//   3 a request, condition or task: entry, code, value, a4 (big-endian).
// After each record every kept string ends within its array; at the end
// every pool block is back and no blocking report was made.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "ed0int.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "look.h"
#include "rtkmsgtest.h"

namespace {

std::map<u16, std::vector<u8>> g_Blocks;
alignas(8) u8 ga_Msg[1100];

u32 Used() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

// A message whose header claims vp_Length bytes (never more than the
// buffer), the body from byte 12.
u32 Message(u16 vp_Length, const std::vector<u8>& vp_Body) {
  std::memset(ga_Msg, 0, sizeof ga_Msg);
  const size_t n = std::min(vp_Body.size(), sizeof ga_Msg - 12);
  if (n != 0) std::memcpy(ga_Msg + 12, vp_Body.data(), n);
  reinterpret_cast<t_MsgHeader*>(ga_Msg)->v_Length = static_cast<u16>(std::min<u32>(vp_Length, sizeof ga_Msg));
  return rtk_PtrToU32(ga_Msg);
}

bool Ended(const char* pp_Text, size_t vp_Size) { return strnlen(pp_Text, vp_Size) < vp_Size; }

void Check() {
  FUZZ_CHECK(Ended(ga_EditedString, sizeof ga_EditedString), "edited string without its end");
  FUZZ_CHECK(Ended(ga_Temp_EditedString, sizeof ga_Temp_EditedString), "kept string without its end");
  FUZZ_CHECK(Ended(ga_DTMFEditedString, sizeof ga_DTMFEditedString), "in-call string without its end");
  FUZZ_CHECK(Ended(gs_ActivationDbgStr.a_Dbg_Param_String, ED_DBG_PARAM_BYTES), "parameters without their end");
  FUZZ_CHECK(gv_ScrollIndex <= ED_PAGE_BYTES, "scrolled past the page");
}

void Step(fuzzkit::Input& in) {
  switch (in.Byte() % 4) {
    case 0: {
      const t_mcc m = {MCC_IP, SG_ED, static_cast<u16>(in.Byte() % 9), 0, 0, nullptr, 0};
      const u16 vl_Length = in.Word();
      ed0_3ip(Message(vl_Length, in.Chunk()), &m);
      break;
    }
    case 1: {
      const t_mcc m = {MCC_BSRP, SG_ED, static_cast<u16>(in.Byte() % 8), 0, 0, nullptr, 0};
      const u16 vl_Length = in.Word();
      ed0_2rp(Message(vl_Length, in.Chunk()), 1, &m);
      break;
    }
    case 2: {
      std::vector<u8> t = in.Chunk();
      t.push_back(0);
      lk3_0InitEditBuffer();
      lk3_1SetEditBufferPosition(1);
      lk3_2WriteEditBuffer(reinterpret_cast<const char*>(t.data()));
      break;
    }
    default: {
      const u8 vl_Entry = in.Byte() % 3;
      const u16 vl_Code = in.Byte() % 144;
      const u16 a3 = in.Word(), a4 = in.Word();
      // Drawing tasks need the display; the rest run as the scripts call them.
      const t_mcc m = {MCC_TASK, SG_ED, vl_Code, a3, a4, nullptr, 0};
      if (vl_Entry == 0) ed0_1bs(&m);
      else if (vl_Entry == 1) ed0_4if(0, &m);
      else ed0_5task(&m);
      break;
    }
  }
}

// An echo, a key, an engineering code and its page, a tuning value.
void WriteSeeds() {
  std::vector<u8> s = {0, 2, 0, 40, 28};
  s.resize(s.size() + 20, 0);
  for (char c : std::string("*#06#")) s.push_back(static_cast<u8>(c));
  s.insert(s.end(), {0, 0, 0});
  s.insert(s.end(), {0, 3, 0, 16, 3, 14, 0, 2});
  s.insert(s.end(), {3, 1, 1, 0, 14, 0, 0});
  fuzzkit::WriteSeed("echo-key", s);
  std::vector<u8> d = {0, 5, 0, 46, 34, 57, 0};
  for (char c : std::string("12")) d.push_back(static_cast<u8>(c));
  d.resize(d.size() + 30, 0);
  d.insert(d.end(), {3, 0, 1, 0, 0, 0, 0});
  std::vector<u8> page = {1, 1, 0, 116, 104};
  for (char c : std::string("Line one")) page.push_back(static_cast<u8>(c));
  page.resize(page.size() + 104 - 8, 0);
  d.insert(d.end(), page.begin(), page.end());
  d.insert(d.end(), {3, 2, 3, 0, 0, 0, 0});
  fuzzkit::WriteSeed("engineering", d);
  // The service table and profile lists built, rebuilt and released.
  fuzzkit::WriteSeed("lists", {3, 2, 17, 0, 0, 0, 3, 3, 2, 17, 0, 1, 0, 3, 3, 2, 17, 0, 0, 0, 0, 3, 2, 16, 0, 1, 0, 0});
  fuzzkit::WriteSeed("tuning", {2, 3, '1', '0', '0', 3, 2, 51, 0, 0, 0, 0, 3, 2, 50, 0, 0, 0, 0, 3, 2, 140, 0, 0, 0,
                                0, 3, 2, 125, 0, 0, 0, 0});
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
u8* hfd2_30ReadBlockNameInRamImage(u16 vp_Block) {
  auto i = g_Blocks.find(vp_Block);
  return i == g_Blocks.end() ? nullptr : i->second.data();
}
u8* hfd2_31SaveBlockNameInRamImage(u16 vp_Block, const u8* pp_Data) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p != nullptr) std::memmove(p, pp_Data, g_Blocks[vp_Block].size());
  return p;
}
void tat71_88DisplayResultString(u16) {}
void lcd_Cont_Control(u8, u8) {}
void dpc_60MainlightOn(u8, u8, u8) {}
void lint02_02SetMultislotClass(u8) {}
void lk2_20_t9menu_rsp(u8, u8) {}
// Pages are formatted; nothing is drawn.
void ed1_DrawLines(const char*, const char* const*, u8) {}
void Reg_Draw_Title(const char*, u8, u8) {}
void FillScreenInvalid(s16, s16, s16, s16, u16) {}
void lk4_10WriteWindow1(s16, s16, s16, s16, u8, const char*, int, u16, u8, u8, u16, u8) {}
void DispScrollBar(u16, u16, u16, u16, u16) {}
void lk_SetVibrator(bool) {}
bool din0_ReadCrashRecord(u32, u32*, u32* pp_Count) {
  *pp_Count = 0;
  return false;
}
u8 dfd0_1WriteDataFlash(u32, const u8*, u32) { return 1; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  g_Blocks = {{ED_BLOCK_AUDIO, std::vector<u8>(620)}, {ED_BLOCK_GPRS, std::vector<u8>(36)},
              {ED_BLOCK_LCD, std::vector<u8>(12)}, {ED_BLOCK_IMSI, std::vector<u8>(12)}};
  ed0_0init();
  lk3_0InitEditBuffer();
  const u32 vl_Used = Used();
  for (int steps = 0; !in.Empty() && steps < 200; ++steps) {
    Step(in);
    Check();
  }
  lk3_0InitEditBuffer();
  RtkStopTimer(lk_TimerId(TIMER_TEST));
  // The SIM menu's lists live until their page is left.
  ed1_ReleaseServiceList(0);
  ed1_ReleaseServiceList(1);
  FUZZ_CHECK(Used() == vl_Used, "pool blocks kept");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
