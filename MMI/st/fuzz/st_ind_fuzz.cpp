// Toolkit indications of any content through the toolkit screens module:
// each command's copy, texts and item lists, then the conditions, actions
// and answers the scripts use on them. Input: records of a kind byte:
//   kind % 4 == 0 an indication: code byte (modulo 26), a length word
//     (modulo 900) and that many bytes after the 12-byte header;
//   1 the item chain: a count byte (modulo 40), then per item its
//     identifier, alphabet, a length byte and that many text bytes;
//   2 an action: code, a3, a4 bytes;
//   3 an answer: request code byte (modulo 22), a3 byte, and the typed text
//     (a length byte and its bytes) in the edit buffer.
// After each record every text ends inside its buffer; at the end every
// pool block is back and no report blocks.
#include <algorithm>
#include <cstring>

#include "fixture.h"
#include "fuzzgd.h"
#include "look.h"
#include "rtkmsg.h"
#include "rtkmsgtest.h"
#include "rtktestcore.h"
#include "stint.h"

namespace {

bool Ended(const char* pp_Text, size_t vp_Size) { return std::memchr(pp_Text, 0, vp_Size) != nullptr; }

void Check() {
  FUZZ_CHECK(Ended(ga_StPromptLabel, sizeof ga_StPromptLabel), "menu title");
  FUZZ_CHECK(Ended(ga_StSubPromptLabel, sizeof ga_StSubPromptLabel), "list title");
  FUZZ_CHECK(Ended(ga_StPromptText, sizeof ga_StPromptText), "command text");
  FUZZ_CHECK(Ended(ga_StpopupText, sizeof ga_StpopupText), "pop-up text");
  FUZZ_CHECK(Ended(ga_StIdleText, sizeof ga_StIdleText), "idle text");
  FUZZ_CHECK(Ended(ga_AlphaId2, sizeof ga_AlphaId2), "call text");
  FUZZ_CHECK(gv_SelectItemListCount <= ST_MAX_ITEMS && gv_SetupMenuListCount <= ST_MAX_ITEMS, "list count");
  for (u8 i = 0; i < gv_SelectItemListCount; ++i) FUZZ_CHECK(gs_SelectItemList != nullptr, "list");
}

template <typename T>
std::vector<u8> Ind(u8 code, const T& body) {
  const u8* b = reinterpret_cast<const u8*>(&body) + 12;
  const u16 n = sizeof(T) - 12;
  std::vector<u8> r = {0, static_cast<u8>(code), static_cast<u8>(n >> 8), static_cast<u8>(n)};
  r.insert(r.end(), b, b + n);
  return r;
}

void WriteSeeds() {
  std::vector<u8> s = {1, 3, 1, 0, 3, 'O', 'n', 'e', 2, 2, 4, 0x80, 1, 0x4E, 0x2D, 5, 0, 4, 'H', 'e', 'l', 'p'};
  t_stk_AppiSelectItemInd m{};
  m.v_CommandNumber = 1, m.v_NumberOfItem = 3, m.s_AlphaId = {1, 0, "Bank"};
  for (const auto& r : {Ind(IP_ST_SETUP_MENU, m), Ind(IP_ST_SELECT_ITEM, m)}) s.insert(s.end(), r.begin(), r.end());
  s.insert(s.end(), {2, TASK_ST_CREATE_MENU_LIST, 0, 0, 2, TASK_ST_SET_INDEX, 0, 1, 3, BSRP_ST_MENU_SELECTION_REQ, 0, 0});
  fuzzkit::WriteSeed("menu-and-list", s);
  t_stk_AppiGetInputInd g{};
  g.v_CommandNumber = 2, g.v_ResponseAlphabet = 2, g.v_MaxLength = 70, g.v_MinLength = 1;
  g.s_Text = {0, "Name?"}, g.s_DefaultText = {2, {0x80, 1, 0, 'A'}};
  t_stk_AppiSetupCallInd c{};
  c.v_Confirmation = 1, c.s_AlphaId1 = {1, 0, " "}, c.s_AlphaId2 = {1, 2, "\x80\x01\x00x"};
  t_stk_AppiIdleTextInd t{};
  t.s_Text = {0, "News"};
  std::vector<u8> z;
  for (const auto& r : {Ind(IP_ST_GET_INPUT, g), Ind(IP_ST_SETUP_CALL, c), Ind(IP_ST_SET_UP_IDLE_MODE_TEXT, t)})
    z.insert(z.end(), r.begin(), r.end());
  z.insert(z.end(), {2, TASK_ST_WRITE_EB, 0, 1, 3, BSRP_ST_GET_INPUT_RSP, 2, 3, 'a', 'b', 'c'});
  fuzzkit::WriteSeed("input-call-idle", z);
  std::vector<u8> a;
  for (u16 code : {TASK_ST_SENDING_BAND, TASK_ST_MAINLIGHT, TASK_ST_SMS_TONE_PLAY, TASK_ST_TONE_PLAY,
                   TASK_ST_DISCARD_WAIT10, TASK_ST_DISCARD_WAIT6, TASK_ST_KEYPAD_UNLOCK})
    a.insert(a.end(), {2, static_cast<u8>(code), 0, 0});
  a.insert(a.end(), {2, TASK_ST_BACKGROUND_COLOR, 255, 0});
  fuzzkit::WriteSeed("actions", a);
}

// A task in the place of each process the module's actions reach (the
// toolkit, the lights, the screen, the melodies) takes what is sent and
// lets it go.
void Sink(u8 t, u8 prio) {
  rtktest_SpawnTask(t, prio, [t] {
    for (;;) {
      st_RtkObject o{};
      if (RtkReceive(t, &o) == RTK_OK && o.v_TypeOfObj == RTK_OBJ_MESSAGE)
        RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
    }
  });
}
void Toolkit() {
  u8 a_Done[8], n = 0;
  for (u8 p : {PROCESS_STK, PROCESS_CYC, PROCESS_HSC, PROCESS_MEL, PROCESS_HAU}) {
    const u8 t = rtktest_TaskOf(p);
    if (std::find(a_Done, a_Done + n, t) != a_Done + n) continue;
    a_Done[n++] = t;
    Sink(t, static_cast<u8>(230 - n));
  }
}

// The chain the toolkit process would hold.
t_stk_ItemObject g_Chain[40];
u8 g_Texts[40][256];

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  Toolkit();
  const u32 vl_UsedAtStart = rtkmsgtest::UsedClusters();
  din3_GdClearReports();
  lk3_0InitEditBuffer();
  st0_0init();
  p_stk_ItemObjects = nullptr;
  for (int steps = 0; !in.Empty() && steps < 200; ++steps) {
    switch (in.Byte() % 4) {
      case 0: {
        const u16 code = in.Byte() % 26;
        const std::vector<u8> body = in.Bytes(in.Word() % 900);
        const u16 vl_Length = static_cast<u16>(12 + body.size());
        auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(vl_Length));
        FUZZ_CHECK(m != nullptr, "pool");
        std::memset(m, 0, vl_Length);
        if (!body.empty()) std::memcpy(reinterpret_cast<u8*>(m) + 12, body.data(), body.size());
        m->v_Length = vl_Length;
        const t_mcc ip = {MCC_IP, SG_ST, code, 0, 0, nullptr, 0};
        st0_3ip(rtk_PtrToU32(m), &ip);
        RtkReleaseMemory(m);
        for (u16 c = 0; c < 61; ++c) {
          const t_mcc i = {MCC_IF, SG_ST, c, static_cast<u16>(steps & 1), 0, nullptr, 0};
          st0_4if(0, &i);
        }
        break;
      }
      case 1: {
        const u8 n = in.Byte() % 40;
        for (u8 i = 0; i < n; ++i) {
          const u8 id = in.Byte(), alphabet = in.Byte();
          const std::vector<u8> t = in.Bytes(in.Byte());
          if (!t.empty()) std::memcpy(g_Texts[i], t.data(), t.size());
          g_Chain[i] = {static_cast<u32>(id) << 24 | static_cast<u32>(alphabet) << 16 | static_cast<u32>(t.size()),
                        g_Texts[i], static_cast<u32>(id) << 24, i + 1 < n ? &g_Chain[i + 1] : nullptr};
        }
        p_stk_ItemObjects = n > 0 ? &g_Chain[0] : nullptr;
        break;
      }
      case 2: {
        const u16 code = in.Byte(), a3 = in.Byte(), a4 = in.Byte();
        const t_mcc t = {MCC_TASK, SG_ST, code, a3, a4, nullptr, 0};
        st0_5task(&t);
        break;
      }
      case 3: {
        const u16 code = in.Byte() % 22, a3 = in.Byte();
        const std::vector<u8> typed = in.Bytes(in.Byte());
        lk3_0InitEditBuffer();
        lk3_2WriteEditBuffer(std::string(typed.begin(), typed.end()).c_str());
        const t_mcc b = {MCC_BS, SG_ST, code, a3, 0, nullptr, 0};
        st0_1bs(&b);
        break;
      }
    }
    Check();
  }
  st1_FreeSelectItemList();
  st1_FreeSetupMenuList();
  p_stk_ItemObjects = nullptr;
  fuzzkit_CheckNoBlockingReport();
  lk3_DestroyEditBuffer(&gs_look.s_me);
  lk3_5RestoreEditBuffer();
  FUZZ_CHECK(rtkmsgtest::UsedClusters() == vl_UsedAtStart, "pool blocks kept");
  return 0;
}
