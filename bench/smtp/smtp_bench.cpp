// Send-all by infrared: 300 phone cards and the SIM's entries sent by keys
// to a second handset of this kind whose side answers at once. Host time is
// the benchmark's; counters: the handset's virtual time from the first key
// (virtual_s) and from the second handset's start confirmation to the end
// (entries_virtual_s), and the objects pushed.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "acc.h"
#include "benchboot.h"
#include "din0state.h"
#include "harness.h"
#include "hostsim.h"
#include "imcpush.h"
#include "look.h"
#include "mis.h"
#include "obx.h"
#include "sec.h"
#include "smbtest.h"
#include "smpb.h"
#include "smtpint.h"

// Takes the function that is given the handset's own answers as OBEX server. The benchmark sets it
// to Sink once the cards are saved and clears it before the handset goes.
void imc1_45SetObexSink(void (*pp_Sink)(const t_obx_SendResponseReq&));

namespace {

constexpr u64 kSecond = 1'000'000'000ull;
constexpr int kCards = 300;

std::vector<t_OperationType> g_SmpbAnswers;
void Watch(t_MsgHeader* m) {
  // Only the operation type is kept, not the message. SaveCard reads the list to learn how its
  // request ended.
  if (rtk_IdentityProcess(m->s_Transmitter) == PROCESS_SMPB) g_SmpbAnswers.push_back(m->v_OperationType);
}
std::vector<u8> g_InboxAnswers;
void Sink(const t_obx_SendResponseReq& r) { g_InboxAnswers.push_back(r.v_ResponseCode); }

// The second handset: every operation answered at once; objects counted by
// their final PUT.
u32 g_Objects;
bool PeerConnect() { return true; }
void PeerOperation(const t_obx_SendOperationReq& r) {
  // An object split over several PUTs has one final PUT, so it counts once.
  if (r.v_OperationCode == OBX_OP_PUT_FINAL) ++g_Objects;
  t_obx_SendResponseInd a{};
  // A PUT that is not final is told to continue; every other operation, connect and disconnect
  // included, succeeds.
  a.v_ResponseCode = r.v_OperationCode == OBX_OP_PUT ? OBX_RSP_CONTINUE : OBX_RSP_SUCCESS;
  // The answer comes back as a message from IRMC to itself, in place of one from a real link.
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_IRMC), rtk_MakeIdentity(0, PROCESS_IRMC), OBX_SEND_RESPONSE_IND, a);
}
void PeerDisconnect() {}
const t_imc_PushPeer kPeer = {PeerConnect, PeerOperation, PeerDisconnect};

void Header(std::vector<u8>& s, u8 id, const std::vector<u8>& v) {
  // The length counts the identifier and its own two octets, high octet first. The 28-letter name
  // below takes 58 octets with its terminator, so its header says 61 (0x003D); an empty value
  // gives 3. A value may have at most 65,532 octets.
  const size_t n = v.size() + 3;
  s.push_back(id);
  s.push_back(static_cast<u8>(n >> 8));
  s.push_back(static_cast<u8>(n));
  s.insert(s.end(), v.begin(), v.end());
}

// Drives the handset under test. The handset is declared after the card it was booted with, so it
// is destroyed first.
struct Rig {
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> h;
  u64 confirmed = 0;  // virtual time of the second handset's start confirmation

  bool Boot() {
    card = std::make_unique<hostsim::SimCard>(hostsim::DefaultProfile());
    return benchboot::BootToOperational(card.get(), Watch, &h);
  }
  bool SaveCard(int i) {
    // Static so that the lambda given to Inject can use it without a capture. It is reset for each
    // card, as it keeps its contents between calls.
    static t_smb_MapiSaveReq s_Req;
    s_Req = t_smb_MapiSaveReq{};
    s_Req.v_ListType = SMPB_LT_PHONEBOOK;
    s_Req.v_ResearchType = 2;
    std::u16string name = u"Card ";
    // 1000 + i gives 300 different names of equal length, Card 1000 to Card 1299.
    for (char c : std::to_string(1000 + i)) name += static_cast<char16_t>(c);
    s_Req.s_Record = smbtest::Card(name, "0612345678");
    // Emptied before the request goes out, or the confirmation of the card before would be taken
    // for this one's.
    g_SmpbAnswers.clear();
    h->Inject([] {
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_IRMC), rtk_MakeIdentity(0, PROCESS_SMPB), MAPI_SMPB_SAVE_REQ, s_Req);
    });
    // Finds the first confirmation or error and passes over other messages of the same process; 0
    // means neither has come yet.
    auto answered = [] {
      for (t_OperationType op : g_SmpbAnswers)
        if (op == MAPI_SMPB_SAVE_CNF || op == MAPI_SMPB_SAVE_ERR) return op;
      return t_OperationType{0};
    };
    // An error also ends the wait, so a refused card fails at once and not after 60 virtual
    // seconds.
    return h->RunUntil([&] { return answered() != 0; }, 60 * kSecond) && answered() == MAPI_SMPB_SAVE_CNF;
  }
  bool Press(harness::Key k, int n = 1) {
    for (int i = 0; i < n; ++i) {
      h->Inject([] { v_din_LcdState = 1; });
      if (!h->PressKey(k)) return false;
    }
    return true;
  }
  // One inbox operation of the second handset; its answer (0xFF: none).
  u8 Inbox(u8 vp_Code, std::vector<u8> vp_Headers = {}) {
    // Static for more than the lambda: the message carries a pointer to these octets, which must
    // still be there when it is handled during the run below.
    static std::vector<u8> s_Held;
    static u8 s_Code;
    s_Held = std::move(vp_Headers);
    s_Code = vp_Code;
    // Answers are never removed, so a new one shows as a longer list; an older answer cannot be
    // mistaken for it.
    const size_t before = g_InboxAnswers.size();
    h->Inject([] {
      t_obx_SendOperationInd m{};
      m.v_ServiceId = OBX_SERVICE_INBOX;
      m.v_OperationCode = s_Code;
      m.v_HeadersSeqLength = static_cast<u16>(s_Held.size());
      m.p_HeadersSeq = s_Held.data();
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_IRMC), rtk_MakeIdentity(0, PROCESS_IRMC), OBX_SEND_OPERATION_IND, m);
    });
    h->RunUntil([before] { return g_InboxAnswers.size() > before; }, kSecond);
    return g_InboxAnswers.size() > before ? g_InboxAnswers.back() : 0xFF;
  }
  // Phonebook, Management, "Send all by IrDA"; the second handset's start
  // confirmation; every object pushed and the exchange at rest.
  bool SendAll() {
    using harness::Key;
    if (!Press(Key::kLsk) || !Press(Key::k2)) return false;
    h->RunFor(kSecond);
    if (!Press(Key::kDown, 6) || !Press(Key::kLsk)) return false;
    h->RunFor(kSecond);
    if (!Press(Key::kDown, 4) || !Press(Key::kLsk)) return false;
    // The handset has to reach its waiting state before the second one connects. Then the order is
    // transport, OBEX connect, the confirmation as one final PUT, and disconnect.
    if (!h->RunUntil([] { return gv_IrdaState == IRDA_ALL_TX_WAIT; }, 10 * kSecond)) return false;
    h->Inject([] {
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_IRMC), rtk_MakeIdentity(0, PROCESS_IRMC), OBX_TRANSPORT_CONNECT_IND,
                  t_obx_TransportConnectInd{});
    });
    if (Inbox(OBX_OP_CONNECT) != OBX_RSP_SUCCESS) return false;
    std::vector<u8> hd, name;
    // Names go as 16-bit characters, high octet first: 'p' becomes 00 70. Two zero octets end the
    // name.
    for (char c : std::string("phonebook_send_all_start_cnf")) name.insert(name.end(), {0, static_cast<u8>(c)});
    name.insert(name.end(), {0, 0});
    Header(hd, OBX_HI_NAME, name);
    const std::string type = "command/send-all";
    Header(hd, OBX_HI_TYPE, std::vector<u8>(type.begin(), type.end() + 1));
    Header(hd, OBX_HI_END_OF_BODY, {});
    // Taken before the confirmation is put in, so entries_virtual_s also covers that PUT and the
    // disconnect.
    confirmed = h->Now();
    if (Inbox(OBX_OP_PUT_FINAL, hd) != OBX_RSP_SUCCESS || Inbox(OBX_OP_DISCONNECT) != OBX_RSP_SUCCESS) return false;
    // The return to no action marks the end of the exchange; the limit is one virtual hour.
    return h->RunUntil([] { return gv_IrdaState == IRDA_NOACTION; }, 3600 * kSecond);
  }
};

void BM_SendAll300Cards(benchmark::State& state) {
  Rig r;
  if (!r.Boot()) {
    state.SkipWithError("the handset did not start");
    return;
  }
  // The cards are saved before the loop and do not count in the host time.
  for (int i = 0; i < kCards; ++i)
    if (!r.SaveCard(i)) {
      state.SkipWithError("a card was not saved");
      return;
    }
  r.h->Inject([] {
    imc1_45SetObexSink(Sink);
    imc6_SetPushPeer(&kPeer);
    mis7_SetShortRangeDriver(true);
  });
  u64 virt = 0, entries = 0;
  u32 objects = 0;
  for (auto _ : state) {
    g_Objects = 0;
    const u64 t0 = r.h->Now();
    if (!r.SendAll()) {
      state.SkipWithError("the send-all did not end");
      // The library wants the loop left after an error; break, unlike return, still runs the
      // clean-up below.
      break;
    }
    virt += r.h->Now() - t0;
    entries += r.h->Now() - r.confirmed;
    // Holds the last pass's count, as g_Objects restarts with each pass. 300 cards, the two
    // commands and three more entries make the 305 checked below.
    objects = g_Objects;
  }
  // The hooks are global and would outlive this handset, so they are taken out while it still
  // runs.
  r.h->Inject([] {
    imc6_SetPushPeer(nullptr);
    mis7_SetShortRangeDriver(false);
    imc1_45SetObexSink(nullptr);
    p_RtkProcessTracePoint2 = nullptr;
  });
  // Start and end commands and every entry.
  if (objects != kCards + 2 + 3) state.SkipWithError("not every entry was sent");
  state.counters["virtual_s"] = benchmark::Counter(static_cast<double>(virt) / kSecond, benchmark::Counter::kAvgIterations);
  state.counters["entries_virtual_s"] =
      benchmark::Counter(static_cast<double>(entries) / kSecond, benchmark::Counter::kAvgIterations);
  state.counters["objects"] = objects;
  // The handset goes first, then the card is withdrawn; the card object itself lives until the Rig
  // ends.
  r.h.reset();
  hostsim_InsertCard(nullptr);
}
BENCHMARK(BM_SendAll300Cards)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
