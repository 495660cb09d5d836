// Dial strings and the MMI's password and barring actions, as the PC's key
// emulation may bring them: any string in a phone or password editor, one
// key analysed on it, then actions, each on the string of an editor opened
// for it. Input:
//   editor kind (dial, restricted dial, scratch pad, PUK password, phone
//   number), conditions (bit 0 fixed dialling, bits 1-2 access level,
//   bit 3 no card, bit 4 PIN1 state 3), the key's digit value (0 none,
//   11 star, 12 hash), a chunk of the string;
//   then records: action, chunk of the action editor's string.
// Every request to the supervisors and every engineering indication holds
// its codes ended inside their fields; at the end every block is back.
#include <cstring>
#include <string>

#include "accessi.h"
#include "edp.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "phonebook.h"
#include "rtkmsgtest.h"
#include "sec.h"
#include "spvdiri.h"
#include "spvseci.h"
#include "spvssi.h"

extern u8 v_acc_SimCardType;

namespace {

using Bytes = std::vector<u8>;

u32 Used() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

void Send(t_OperationType vp_Op, u8 vp_From, const Bytes& vp_Body) {
  const u16 len = static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size());
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
  if (m == nullptr) return;
  m->v_Length = len;
  std::copy(vp_Body.begin(), vp_Body.end(), reinterpret_cast<u8*>(m + 1));
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_EDP), vp_Op, m);
}

// An APPI_ request of the MMI: four header bytes, then the body.
void Appi(t_OperationType vp_Op, Bytes vp_Body) {
  vp_Body.insert(vp_Body.begin(), 4, 0);
  Send(vp_Op, PROCESS_MMI, vp_Body);
}

void Init(u8 vp_Type, u8 vp_Pin, const Bytes& vp_Text) {
  Bytes b = {vp_Type, 0, 0xE8, 0x03, 0xFF, 0xFF, 6, 7, 20, 21, vp_Pin, EDP_CONV_UTF8, 1, 0};
  b.insert(b.end(), vp_Text.begin(), vp_Text.end());
  b.resize(1016, 0);
  Appi(APPI_EDP_INIT_EDITOR_REQ, b);
}

// A code field [vp_At, vp_At + vp_Size) of a message ends inside itself.
void CheckField(const t_MsgHeader* m, size_t vp_At, size_t vp_Size, const char* pp_What) {
  FUZZ_CHECK(m->v_Length >= vp_At + vp_Size, "request shorter than its fields");
  const char* p = reinterpret_cast<const char*>(m) + vp_At;
  FUZZ_CHECK(strnlen(p, vp_Size) < vp_Size, pp_What);
}

const t_OperationDescriptor* Supervisor(t_RtkObject* o) {
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  switch (m->v_OperationType) {
    case APPI_SEC_PIN_VERIFY_REQ:
    case APPI_SEC_PIN_ENABLE_REQ:
    case APPI_SEC_PIN_DISABLE_REQ: CheckField(m, 13, 9, "PIN code not ended in its field"); break;
    case APPI_SEC_PIN_CHANGE_REQ:
    case APPI_SEC_PIN_UNBLOCK_REQ:
      for (size_t at : {13, 22, 31}) CheckField(m, at, 9, "change code not ended in its field");
      break;
    case APPI_SS_ACTIVATION_REQ:
    case APPI_SS_DEACTIVATION_REQ: CheckField(m, 15, 5, "barring password not ended in its field"); break;
    case APPI_SS_GET_PASSWORD_RSP: CheckField(m, 12, 5, "SS password not ended in its field"); break;
    case APPI_SS_REGISTER_PASSWORD_REQ:
      for (size_t at : {14, 19, 24}) CheckField(m, at, 5, "registered password not ended in its field");
      break;
    default: FUZZ_CHECK(false, "unexpected request to a supervisor");
  }
  return nullptr;
}

const t_OperationDescriptor* Mmi(t_RtkObject* o) {
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == APPI_EDP_ACTIVATION_DBG_STR_IND)
    CheckField(m, 14, 32, "engineering parameters not ended in their field");
  return nullptr;
}

const t_OperationDescriptor* Drop(t_RtkObject*) { return nullptr; }

Bytes Str(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes Seed(u8 vp_Kind, u8 vp_Flags, u8 vp_Key, const std::string& vp_Text,
           std::initializer_list<std::pair<u8, std::string>> vp_Actions = {}) {
  Bytes b = {vp_Kind, vp_Flags, vp_Key, static_cast<u8>(vp_Text.size())};
  b.insert(b.end(), vp_Text.begin(), vp_Text.end());
  for (const auto& [a, s] : vp_Actions) {
    b.push_back(a);
    b.push_back(static_cast<u8>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
  }
  return b;
}

void WriteSeeds() {
  fuzzkit::WriteSeed("change-pin", Seed(0, 2, 12, "**04*1234*4321*4321"));
  fuzzkit::WriteSeed("unblock-long", Seed(3, 2, 12, "**05*123456789*1111*1111"));
  fuzzkit::WriteSeed("direct-access", Seed(0, 1, 12, "5"));
  fuzzkit::WriteSeed("imei", Seed(2, 2, 12, "*#06"));
  fuzzkit::WriteSeed("engineering", Seed(0, 4, 12, "#*0319123456789012345678901234567890"));
  fuzzkit::WriteSeed("no-card", Seed(1, 10, 12, "*#7*"));
  fuzzkit::WriteSeed("saved-codes", Seed(4, 2, 0, "",
                                         {{EDP_SAVE_OLD, "1234"},
                                          {EDP_SAVE_NEW1, "12345678901234"},
                                          {EDP_SAVE_NEW2, "5678"},
                                          {EDP_CHANGE_PIN_1, ""},
                                          {EDP_SAVE_OLD, "0000"},
                                          {EDP_REGISTER_BARRING_CODE, ""},
                                          {26, "00000"},
                                          {EDP_VERIFY_PIN1, "123456789"},
                                          {EDP_SEND_SS_PASSWORD, "1234"}}));
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  rtktest_HostFunction(PROCESS_MMI, Mmi);
  rtktest_HostFunction(PROCESS_HKBD, Drop);
  rtktest_HostFunction(PROCESS_SPE, Supervisor);
  rtktest_HostFunction(PROCESS_SPS, Supervisor);
  rtktest_HostProcess(PROCESS_EDP, a_edp_StandbyEd);
  FUZZ_CHECK(rtktest_SpawnTask(11, 150, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(11)); }) == RTK_OK, "task 11");
  FUZZ_CHECK(rtktest_SpawnTask(14, 145, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(14)); }) == RTK_OK, "task 14");
  FUZZ_CHECK(rtktest_SpawnTask(15, 140, [] {
               edp0_0Init();
               Rtk05_1RunProcess(rtktest_TaskDescriptor(15));
             }) == RTK_OK,
             "task 15");

  static constexpr u8 ka_Types[] = {EDP_DIAL_PREP_EDIT, EDP_DIAL_PREP_RESTRICTED_EDIT, EDP_SCRATCH_PAD_EDIT,
                                    EDP_PASSWORD_EDIT, EDP_PHONE_NUMBER_EDIT};
  const u8 vl_Type = ka_Types[in.Byte() % std::size(ka_Types)];
  const u8 vl_Flags = in.Byte();
  static constexpr u8 ka_Levels[] = {1, 2, 4, 3};
  gv_FdnEnable = vl_Flags & 1;
  gv_AdnRealSize = 250;
  gv_FdnRealSize = 10;
  v_acc_SimCardType = vl_Flags & 8 ? u8{ACC_SIM_NO_CARD} : u8{ACC_SIM_NORMAL};
  gv_Pin1Status = vl_Flags & 16 ? 3 : 0;
  const u8 vl_Key = in.Byte() % 13;
  const u32 vl_UsedAtStart = Used();
  if (p_edp_Data != nullptr) p_edp_Data->v_access_level = ka_Levels[(vl_Flags >> 1) & 3];

  // A PUK editor's code entry starts with its star key.
  const Bytes vl_Text = in.Chunk();
  if (vl_Type == EDP_PASSWORD_EDIT) {
    Init(vl_Type, 17, {});
    Send(0x1F03, PROCESS_HKBD, {EDP_KEY_STAR, 0, 0});
    for (u8 c : vl_Text) {
      const u8 d = c == '*' ? 11 : c == '#' ? 12 : c == '0' ? 10 : c > '0' && c <= '9' ? c - '0' : c % 13;
      Send(0x1F03, PROCESS_HKBD, {d >= 11 ? d : u8{EDP_KEY_DIGIT}, 0, d});
    }
  } else {
    Init(vl_Type, 0, vl_Text);
  }
  if (vl_Key != 0) Send(0x1F03, PROCESS_HKBD, {vl_Key >= 11 ? vl_Key : u8{EDP_KEY_DIGIT}, 0, vl_Key});

  for (int steps = 0; !in.Empty() && steps < 50; ++steps) {
    const u8 vl_Action = in.Byte();
    Init(EDP_PASSWORD_EDIT, 0, in.Chunk());
    Appi(APPI_EDP_ACTIVATION_EXT_IND, {vl_Action, 0, 0, 0});
    Appi(APPI_EDP_END_EDITOR_REQ, {EDP_END_CURRENT});
  }

  Appi(APPI_EDP_ACTIVATION_EXT_IND, {EDP_ABORT_PIN, 0, 0, 0});
  Appi(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  FUZZ_CHECK(p_edp_Data == nullptr || p_edp_Data->v_CurrentEditorInd == -1, "editors left open");
  FUZZ_CHECK(Used() == vl_UsedAtStart, "pool blocks kept");
  return 0;
}
