// The editor process fed any sequence of requests (from the MMI or another
// client) and keyboard messages, from one start state. Input: records of a
// kind byte (modulo 6):
//   0 an INIT: type, mask, max (2), min (2), left, right, lower, upper, pin,
//     conversion, context, then a chunk of the initial string (kept short of
//     its terminator when it fills the field);
//   1 another request: operation (index into the list below), sender (MMI
//     or the toolkit), then a body chunk;
//   2 a key: key, press type, digit value;
//   3 a key pressed or released: kind, key, digit;
//   4 kernel ticks (the multi-tap timer);
//   5 the MMI's direct calls: cursor, conversion type and focus, a result.
// After every record each open editor's string ends inside its block, the
// cursor inside its string, the string within the echo's 1000 bytes; at the
// end every block is back once all editors are closed and saved codes
// dropped.
#include <iterator>
#include <string>

#include "edp.h"
#include "edp0mmi.h"
#include "hfdfmm.h"
#include "hostt9.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "rtkmsgtest.h"

namespace {

using Bytes = std::vector<u8>;

const t_OperationDescriptor* Drop(t_RtkObject*) { return nullptr; }

u32 Used() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

constexpr t_OperationType ka_Ops[] = {
    APPI_EDP_DIFF_KBD_EVENT_REQ,        APPI_EDP_END_EDITOR_REQ,   APPI_EDP_CHANGE_EDITOR_STATE_REQ,
    APPI_EDP_CHANGE_EDITOR_PRIORITY_REQ, APPI_EDP_RESET_EDITOR_REQ, APPI_EDP_CHANGE_CAPS_MODE_REQ,
    APPI_EDP_STOP_ALPHANUM_TIMEOUT_REQ, APPI_EDP_CHANGE_KBD_CONFIG_REQ, TATMAN_ACC_LEV_IND,
    APPI_EDP_ACTIVATION_EXT_IND,        APPI_EDP_T9_ENTERMENU_RSP, 0x1F07,
};

void Send(t_OperationType vp_Op, u8 vp_From, const Bytes& vp_Bytes) {
  const u16 len = static_cast<u16>(sizeof(t_MsgHeader) + vp_Bytes.size());
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
  if (m == nullptr) return;
  m->v_Length = len;
  std::copy(vp_Bytes.begin(), vp_Bytes.end(), reinterpret_cast<u8*>(m + 1));
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_EDP), vp_Op, m);
}

void CheckEditors() {
  if (p_edp_Data == nullptr) return;
  FUZZ_CHECK(p_edp_Data->v_CurrentEditorInd >= -1 && p_edp_Data->v_CurrentEditorInd < EDP_NB_EDITORS,
             "current index outside the table");
  for (const t_edp_EditorDef& e : p_edp_Data->s_edp_Editor) {
    if (e.v_EditorType == EDP_NOT_EDIT) continue;
    FUZZ_CHECK(e.p_EditResult != nullptr, "an open editor without string");
    const size_t n = strnlen(e.p_EditResult, e.v_EditSize);
    FUZZ_CHECK(n < e.v_EditSize, "string not ended inside its block");
    FUZZ_CHECK(n <= EDP_STRING_MAX, "string past the echo's size");
    FUZZ_CHECK(e.v_CursorPosition <= n || e.v_EditorType == EDP_TIME_AUTO_INC_DEC_EDIT,
               "cursor past the string");
    if (e.p_EchoStr != nullptr && e.v_EditorType != EDP_CONVERSION)
      FUZZ_CHECK(strnlen(e.p_EchoStr, e.v_EchoSize) < e.v_EchoSize, "echo string not ended inside its block");
  }
}

// Seed records.
Bytes InitRec(u8 vp_Type, u8 vp_Mask, u16 vp_Max, const std::string& vp_Text) {
  Bytes b = {0, vp_Type, vp_Mask, static_cast<u8>(vp_Max), static_cast<u8>(vp_Max >> 8), 0xFF, 0xFF, 6, 7, 20, 21,
             0, 1, 1, 0, static_cast<u8>(vp_Text.size())};
  b.insert(b.end(), vp_Text.begin(), vp_Text.end());
  return b;
}
Bytes KeyRec(u8 vp_Key, u8 vp_Digit = 0, u8 vp_Press = 0) { return {2, vp_Key, vp_Press, vp_Digit}; }
Bytes Cat(std::initializer_list<Bytes> vp_Parts) {
  Bytes out;
  for (const Bytes& p : vp_Parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A sentence-mode text, key 2 three times and the time-out; a dial editor
// with long 0 and clears; a time over a date with priority and reset of
// slots 7 and 3; a calculator and a temperature conversion.
void WriteSeeds() {
  fuzzkit::WriteSeed("multitap", Cat({InitRec(6, 1, 20, "Hi"), KeyRec(3, 2), KeyRec(3, 2), KeyRec(3, 2), {4, 120},
                                      KeyRec(20), KeyRec(7), KeyRec(7), KeyRec(2)}));
  fuzzkit::WriteSeed("dial", Cat({InitRec(1, 0, 20, ""), KeyRec(3, 10), KeyRec(3, 10, 1), KeyRec(11, 0, 1),
                                  KeyRec(6, 0, 1), KeyRec(2), KeyRec(1, 0, 1)}));
  fuzzkit::WriteSeed("date-time", Cat({InitRec(8, 2, 10, ""), InitRec(9, 0, 5, "1:2"), KeyRec(3, 2), KeyRec(3, 4),
                                       {1, 3, 0, 5, 0, 0, 0, 0, 7}, {1, 4, 0, 5, 0, 0, 0, 0, 3}, KeyRec(3, 9)}));
  fuzzkit::WriteSeed("calc-conv", Cat({InitRec(11, 0, 50, ""), KeyRec(3, 1), KeyRec(12), KeyRec(12), KeyRec(11),
                                       {5, 3, 7}, KeyRec(12), InitRec(12, 0, 15, ""), {5, 1, 5}, KeyRec(3, 2),
                                       KeyRec(12), KeyRec(2)}));
  fuzzkit::WriteSeed("long-string", Cat({InitRec(6, 0, 1500, "\xFF"), KeyRec(3, 2), KeyRec(3, 2), KeyRec(7)}));
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

// The flash manager takes the data of a saved block (the input module saved
// by a predictive editor).
static const t_OperationDescriptor* TakeSaves(t_RtkObject* o) {
  const t_MsgHeader* m = o->v_TypeOfObj == RTK_OBJ_MESSAGE ? o->u_ReceivedObj.p_MessageAddress : nullptr;
  if (m != nullptr && m->v_OperationType == MOBI_FMM_SAVE_BLOCKNAME_RAM_REQ &&
      m->v_Length >= sizeof(t_fmm_SaveBlockNameRamReq))
    RtkReleaseMemory(rtk_U32ToPtr(reinterpret_cast<const t_fmm_SaveBlockNameRamReq*>(m)->p_DataToWrite));
  return nullptr;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  hostt9::Install();  // the predictive types over the kit stand-in
  rtktest_HostFunction(PROCESS_MMI, Drop);
  rtktest_HostFunction(PROCESS_STK, Drop);
  rtktest_HostFunction(PROCESS_HKBD, Drop);
  rtktest_HostFunction(PROCESS_FMM, TakeSaves);
  rtktest_HostFunction(PROCESS_SPE, Drop);  // the supervisors of the external actions
  rtktest_HostFunction(PROCESS_SPS, Drop);
  rtktest_HostProcess(PROCESS_EDP, a_edp_StandbyEd);
  FUZZ_CHECK(rtktest_SpawnTask(11, 150, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(11)); }) == RTK_OK, "task 11");
  FUZZ_CHECK(rtktest_SpawnTask(14, 145, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(14)); }) == RTK_OK, "task 14");
  FUZZ_CHECK(rtktest_SpawnTask(15, 140, [] {
               edp0_0Init();
               Rtk05_1RunProcess(rtktest_TaskDescriptor(15));
             }) == RTK_OK,
             "task 15");
  const u8 vl_FmmTask = Rtk06_3DetermineTaskNumber(PROCESS_FMM);
  if (vl_FmmTask != 11 && vl_FmmTask != 15)
    FUZZ_CHECK(rtktest_SpawnTask(vl_FmmTask, 130, [vl_FmmTask] { Rtk05_1RunProcess(rtktest_TaskDescriptor(vl_FmmTask)); }) ==
                   RTK_OK,
               "flash manager's task");
  const u32 vl_UsedAtStart = Used();
  for (int steps = 0; !in.Empty() && steps < 300; ++steps) {
    switch (in.Byte() % 6) {
      case 0: {
        Bytes b(4, 0);
        const Bytes f = in.Bytes(14);
        b.insert(b.end(), f.begin(), f.end());
        b.resize(18, 0);
        Bytes s = in.Chunk();
        // Long strings: a pattern up to the whole field, with or without terminator.
        if (!s.empty() && s[0] == 0xFF) s.assign(1001, static_cast<u8>('a' + s.size() % 3));
        b.insert(b.end(), s.begin(), s.end());
        Send(APPI_EDP_INIT_EDITOR_REQ, PROCESS_MMI, b);
        break;
      }
      case 1: {
        const t_OperationType op = ka_Ops[in.Byte() % std::size(ka_Ops)];
        const u8 from = in.Byte() & 1 ? PROCESS_STK : PROCESS_MMI;
        Send(op, from, in.Chunk());
        break;
      }
      case 2: {
        const u8 key = in.Byte(), press = in.Byte(), digit = in.Byte();
        Send(0x1F03, PROCESS_HKBD, {key, press, digit});
        break;
      }
      case 3: {
        const u8 kind = in.Byte(), key = in.Byte(), digit = in.Byte();
        Send(kind & 1 ? 0x1F04 : 0x1F02, PROCESS_HKBD, {key, digit});
        break;
      }
      case 4: {
        const u8 n = in.Byte();
        for (u8 i = 0; i < n; ++i) {
          RtkEnterRegion();
          Rtk8_TimerHandler();
          RtkLeaveRegion();
        }
        break;
      }
      default: {
        const u8 c = in.Byte(), v = in.Byte();
        switch (c % 4) {
          case 0: edp0_SetCursorPos(v, v); break;
          case 1: edp1_SetCurConversionType(v % 6); break;
          case 2: edp1_SetCurConversionFocus(v % 3); break;
          default:
            for (size_t i = 0; i + 1 < sizeof CalculatorResultString; ++i)
              CalculatorResultString[i] = static_cast<char>(i < v % 40 ? '0' + i % 10 : 0);
            fCalculatorResult = 1;
            break;
        }
        break;
      }
    }
    CheckEditors();
  }
  // Priority and reset of a free slot keep their blocking report.
  fuzzkit_CheckNoBlockingReport([](u32 vp_Code) {
    return (vp_Code & 0xFFFFFF00u) == 0x67000800u || (vp_Code & 0xFFFFFF00u) == 0x67000B00u;
  });
  Send(APPI_EDP_END_EDITOR_REQ, PROCESS_MMI, {0, 0, 0, 0, EDP_END_ALL});
  // Codes saved for an external change stay until it ends.
  Send(APPI_EDP_ACTIVATION_EXT_IND, PROCESS_MMI, {0, 0, 0, 0, EDP_ABORT_PIN});
  FUZZ_CHECK(p_edp_Data == nullptr || p_edp_Data->v_CurrentEditorInd == -1, "editors left open");
  FUZZ_CHECK(Used() == vl_UsedAtStart, "pool blocks kept");
  return 0;
}
