// The infrared exchange module fed IrMC's inbox object indications and
// read confirmations of any length and content, with the actions that
// show, count and list the received cards and the conditions that read
// the received command.
// Input: records of a kind byte (modulo 4):
//   0 an object indication, taken by the indication's script step: a body
//     (from byte 8) of a length word (modulo 700) of zeros, with two
//     patches of an offset word (modulo 700) and a chunk;
//   1 a read confirmation or error byte, then a body as for 0;
//   2 an action (one of k_Tasks), a3;
//   3 the exchange state: a byte picks one of k_States.
// After each record the display fields, the command name and the last
// saved name are terminated within their fields and the received list
// holds at most 50 cards; at the end every pool block is back.
#include <cstring>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "look.h"
#include "lkmodfuzz.h"
#include "rtkmsgtest.h"
#include "smtpint.h"

namespace {

alignas(8) u8 ga_Msg[1200];

u32 Message(u16 vp_Op, const std::vector<u8>& vp_Body) { return rtkmsgtest::BufferMessage(ga_Msg, vp_Op, vp_Body, true); }

constexpr u8 k_Tasks[] = {TASK_SMTP_GET_INBOX_OBJECT_DATA, TASK_SMTP_INIT_INBOXLIST, TASK_SMTP_REMOVE_LIST_ELEM,
                          TASK_SMTP_INCREASE_NUM_OF_SAVED_ENTRY, TASK_SMTP_DISPLAY_NUM_OF_SAVED_ENTRY,
                          TASK_SMTP_INIT_NUM_OF_SAVED_ENTRY};
constexpr u16 k_States[] = {IRDA_NOACTION, IRDA_ONE_SERVER, IRDA_ALL_TX_WAIT, IRDA_ALL_RX_WAIT, IRDA_ALL_SERVER};

// The body of an IrMC record: mostly zeros, the input's bytes where it puts
// them (a card is 536 bytes, past any one chunk).
std::vector<u8> Body(fuzzkit::Input& in) {
  std::vector<u8> b(in.Word() % 700, 0);
  for (int k = 0; k < 2; ++k) {
    const size_t at = in.Word() % 700;
    const std::vector<u8> c = in.Chunk();
    for (size_t i = 0; i < c.size() && at + i < b.size(); ++i) b[at + i] = c[i];
  }
  return b;
}

bool Ended(const char* p, size_t n) { return std::memchr(p, 0, n) != nullptr; }

void Check() {
  FUZZ_CHECK(Ended(ga_InboxObjectName, sizeof ga_InboxObjectName), "name not terminated");
  FUZZ_CHECK(Ended(ga_InboxObjectEmail, sizeof ga_InboxObjectEmail), "e-mail not terminated");
  for (const auto& n : ga_InboxObjectNumber) FUZZ_CHECK(Ended(n, sizeof n), "number not terminated");
  for (const auto& n : ga_InboxObjectPbNumber) FUZZ_CHECK(Ended(n, sizeof n), "number not terminated");
  FUZZ_CHECK(Ended(a_SmtpCommandName, sizeof a_SmtpCommandName), "command not terminated");
  FUZZ_CHECK(Ended(a_LastSavedName, sizeof a_LastSavedName), "saved name not terminated");
  FUZZ_CHECK(InboxList.size >= 0 && InboxList.size <= SMTP_LIST_MAX, "received list over 50");
  FUZZ_CHECK(v_InboxObjectType == SMTP_OBJ_CARD || v_InboxObjectType == SMTP_OBJ_COMMAND ||
                 v_InboxObjectType == SMTP_OBJ_NONE,
             "object type");
  // The wait check reads what was taken.
  smtp0_CheckInboxObjectTypeForWaitState();
}

void Step(fuzzkit::Input& in) {
  switch (in.Byte() % 4) {
    case 0: {
      const t_mcc m = {MCC_IP, SG_SMTP, 0, 0, 0, nullptr, 0};
      smtp0_3ip(Message(SMTP_INBOX_OBJECT_IND, Body(in)), &m);
      break;
    }
    case 1: {
      const t_mcc m = {MCC_BSRP, SG_SMTP, BSRP_SMTP_IRMC_INBOX_READ_REQ, 0, 0, nullptr, 0};
      const u8 vl_Kind = (in.Byte() & 1) + 1;
      smtp0_2rp(Message(vl_Kind == SMTP_RP_CNF ? 0x5209 : 0x520A, Body(in)), vl_Kind, &m);
      break;
    }
    case 2: {
      const t_mcc m = {MCC_TASK, SG_SMTP, k_Tasks[in.Byte() % sizeof k_Tasks], in.Byte(), 0, nullptr, 0};
      smtp0_5task(&m);
      break;
    }
    default: gv_IrdaState = k_States[in.Byte() % (sizeof k_States / sizeof k_States[0])]; break;
  }
}

// A card pushed (number 012 in the first slot, name "Ab") and shown; a
// command object read back during the send-all wait. Body offsets: the
// card's numbers from 0 (digits from 2), its name at 138, the object name
// at 536, the type at 603.
void WriteSeeds() {
  fuzzkit::WriteSeed("card", {0, 0x02, 0x64, 0x00, 0x02, 3, '0', '1', '2', 0x00, 0x8A, 6, 0, 2, 0, 'A', 0, 'b',
                              2, 0, 0, 3, 1});
  std::vector<u8> cmd = {3, 2, 1, 0, 0x02, 0x64, 0x02, 0x5B, 1, 3, 0x02, 0x18, 56};
  const char* name = "phonebook_send_all_start_cnf";
  for (size_t i = 0; name[i] != 0; ++i) {
    cmd.push_back(0);
    cmd.push_back(static_cast<u8>(name[i]));
  }
  fuzzkit::WriteSeed("command", cmd);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

// ---- what the module calls outside itself
u16 Rtk05_2SendMsgToProcess(t_ProcessIdentity, t_ProcessIdentity, t_OperationType, t_MsgHeader* pp_Msg) {
  RtkReleaseMemory(pp_Msg);
  return RTK_OK;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  lkmodfuzz::RunModule(in, [] { smtp0_0init(); }, Step, Check, [] { smtp0_0init(); });
  return 0;
}
