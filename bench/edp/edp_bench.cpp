// A key to its echo in the editor process for a 1000-byte text: the key
// message from the keyboard driver's place, the edit, the 1034-byte echo
// built, routed and taken by the MMI's place. The editor runs in task 15,
// the benchmark in task 0.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "edp0int.h"
#include "rtkmsgtest.h"

namespace {

u32 g_Echoes;
u16 g_EchoLength;

const t_OperationDescriptor* Mmi(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == APPI_EDP_EDITOR_ECHO_IND) {
    ++g_Echoes;
    g_EchoLength = m->v_Length;
  }
  return nullptr;
}
const t_OperationDescriptor* Drop(t_RtkObject*) { return nullptr; }

void Send(t_OperationType vp_Op, u8 vp_From, const u8* pp_Body, u16 vp_Count) {
  const u16 len = static_cast<u16>(sizeof(t_MsgHeader) + vp_Count);
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
  m->v_Length = len;
  std::memcpy(m + 1, pp_Body, vp_Count);
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_EDP), vp_Op, m);
}
void Key(u8 vp_Key, u8 vp_Digit, u8 vp_Press = 0) {
  const u8 b[3] = {vp_Key, vp_Press, vp_Digit};
  Send(0x1F03, PROCESS_HKBD, b, 3);
}

bool Setup(u8 vp_Type, const std::string& vp_Text) {
  if (!rtkmsgtest::StartKernel()) return false;
  rtktest_HostFunction(PROCESS_MMI, Mmi);
  rtktest_HostFunction(PROCESS_HKBD, Drop);
  rtktest_HostProcess(PROCESS_EDP, a_edp_StandbyEd);
  if (rtktest_SpawnTask(11, 150, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(11)); }) != RTK_OK) return false;
  if (rtktest_SpawnTask(15, 140, [] {
        edp0_0Init();
        Rtk05_1RunProcess(rtktest_TaskDescriptor(15));
      }) != RTK_OK)
    return false;
  t_edp_AppiInitEditorReq r{};
  r.v_EditorType = vp_Type;
  r.v_MaxLength = 1000;
  r.v_MinLength = 0xFFFF;
  r.v_LeftEvt = 6;
  r.v_RightEvt = 7;
  r.v_ConvType = EDP_CONV_UTF8;
  r.v_EditorCtx = 1;
  std::memcpy(r.v_EditedString, vp_Text.data(), vp_Text.size());
  Send(APPI_EDP_INIT_EDITOR_REQ, PROCESS_MMI, reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader),
       sizeof r - sizeof(t_MsgHeader));
  return p_edp_Data != nullptr && p_edp_Data->v_CurrentEditorInd == 0;
}

void Report(benchmark::State& state, u32 vp_Keys) {
  state.SetItemsProcessed(static_cast<int64_t>(vp_Keys));
  state.counters["echo_bytes"] = g_EchoLength;
  if (g_Echoes < vp_Keys) state.SkipWithError("a key without echo");
}

// Key 2 again and again at the start of a 1000-byte text: the pending
// letter replaced in place, the text behind it moved twice.
void BM_MultiTapKeyToEcho(benchmark::State& state) {
  if (!Setup(EDP_ALPHANUMERIC_EDIT, std::string(999, 'x'))) {
    state.SkipWithError("set-up");
    return;
  }
  Key(6, 0, 1);  // to the start
  Key(3, 2);     // the pending letter: 1000 bytes
  g_Echoes = 0;
  u32 keys = 0;
  for (auto _ : state) {
    Key(3, 2);
    ++keys;
  }
  if (std::strlen(p_edp_Data->s_edp_Editor[0].p_EditResult) != 1000) state.SkipWithError("not 1000 bytes");
  Report(state, keys);
}
BENCHMARK(BM_MultiTapKeyToEcho)->Unit(benchmark::kNanosecond);

// A dial editor holding 999 digits: a digit at the end (1000 bytes), then
// the clear that removes it; both echo the whole number.
void BM_PhoneKeyToEcho(benchmark::State& state) {
  if (!Setup(EDP_DIAL_PREP_EDIT, std::string(999, '5'))) {
    state.SkipWithError("set-up");
    return;
  }
  g_Echoes = 0;
  u32 keys = 0;
  for (auto _ : state) {
    Key(3, 7);
    Key(2, 0);
    keys += 2;
  }
  Report(state, keys);
}
BENCHMARK(BM_PhoneKeyToEcho)->Unit(benchmark::kNanosecond);

// The analysis of one key on a 20-character dial string that is none of
// the codes: the password rows, direct access, the service codes and the
// whole engineering table (the string ends with "#").
void BM_DialAnalysisOneKey(benchmark::State& state) {
  char s[32] = "#*99999999999999999#";
  t_edp_EditorDef e{};
  e.v_EditorType = EDP_DIAL_PREP_EDIT;
  e.p_EditResult = s;
  e.v_EditSize = sizeof s;
  e.v_CursorPosition = 20;
  u32 found = 0;
  for (auto _ : state) {
    found += edp1_116SearchPassword(nullptr, &e, EDP_SEARCH_DIAL);
    found += edp1_117SearchDirectAccessPhonebook(nullptr, &e);
    found += edp1_118SearchTarveloIdentifier(nullptr, &e);
    benchmark::DoNotOptimize(found);
  }
  if (found != 0) state.SkipWithError("the string matched a code");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DialAnalysisOneKey)->Unit(benchmark::kNanosecond);

// A key and its clear on a 19-digit dial string in the editor process:
// analysis, echo and routing included.
void BM_DialKeyToEcho20(benchmark::State& state) {
  if (!Setup(EDP_DIAL_PREP_EDIT, std::string(19, '5'))) {
    state.SkipWithError("set-up");
    return;
  }
  g_Echoes = 0;
  u32 keys = 0;
  for (auto _ : state) {
    Key(EDP_KEY_HASH, 0);
    Key(2, 0);
    keys += 2;
  }
  Report(state, keys);
}
BENCHMARK(BM_DialKeyToEcho20)->Unit(benchmark::kNanosecond);

}  // namespace

BENCHMARK_MAIN();
