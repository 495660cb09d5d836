// A PC's OBEX byte stream through the session stand-in into the IrMC
// process (synchronisation and inbox), mixed with the answers of its phonebook and organiser stores, area manager and
// file service (confirmations or errors whose bodies come from the input,
// card records included), the transport's events, the MMI's accept, reject
// and abort, the store's change indications, and the MMI's push requests
// with the medium switch's discovery answers and a peer's answers to the
// push (from the input). Every response goes back through the session. Checked: the body buffer never holds more than its
// size, the change log never more than 30 entries, no blocking report.
// Input: records of an event byte and a chunk.
#include <cstring>
#include <deque>
#include <vector>

#include "fuzzgd.h"
#include "imc.h"
#include "imcpush.h"
#include "mea.h"
#include "obxsession.h"
#include "smo.h"
#include "smpb.h"
#include "spa.h"
#include "spvrig.h"

extern const t_OperationDescriptor a_imc_Ready[];

namespace {

using spvrig::Bytes;

struct Asked {
  u8 process;
  t_OperationType op;
};
std::deque<Asked> g_Asked;
ObxSession* p_Session;
std::vector<u8> g_Out;

// The push's peer: present or not as the input says; its answers come as
// events of the input.
bool g_PeerThere;
bool PeerConnect() { return g_PeerThere; }
void PeerOperation(const t_obx_SendOperationReq& r) {
  FUZZ_CHECK(r.v_NbHeaders <= OBX_MAX_HEADERS, "operation headers within the list");
}
void PeerDisconnect() {}
const t_imc_PushPeer k_Peer = {PeerConnect, PeerOperation, PeerDisconnect};
u16 g_IrdaState;
u8 g_Retries;
const t_imc_MmiState k_Mmi = {&g_IrdaState, &g_Retries, nullptr};

// An MMI push request or a peer's answer, from a chunk.
void PushEvent(const Bytes& c) {
  const u8 k = c.empty() ? 0 : c[0];
  Bytes body(c.begin() + (c.empty() ? 0 : 1), c.end());
  g_IrdaState = static_cast<u16>((k & 0x10) != 0 ? 0x0101 : (k & 0x20) != 0 ? 0x1004 : 0);
  g_PeerThere = (k & 0x40) == 0;
  switch (k % 8) {
    case 0: spvrig::Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_ME_PHONEBOOK_SEND_REQ, body); break;
    case 1: spvrig::Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_PUSH_OBJECT_REQ, body); break;
    case 2: spvrig::Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_PUSH_ALL_OBJECT_REQ, body); break;
    case 3: spvrig::Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_SIM_PHONEBOOK_SEND_REQ, body); break;
    case 4: spvrig::Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_PHONEBOOK_SEND_ALL_START_REQ, body); break;
    case 5: {  // the peer's answer: its code and a header sequence kept until the next
      static Bytes kept;
      kept = body;
      t_obx_SendResponseInd r{};
      r.v_ServiceId = OBX_SERVICE_INBOX;
      r.v_ResponseCode = kept.empty() ? OBX_RSP_SUCCESS : kept[0];
      r.v_HeadersSeqLength = static_cast<u16>(kept.size());
      r.p_HeadersSeq = kept.data();
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_IRMC), rtk_MakeIdentity(0, PROCESS_IRMC), OBX_SEND_RESPONSE_IND, r);
      break;
    }
    case 6: spvrig::Send(PROCESS_MMI, PROCESS_IRMC, OBX_TRANSPORT_DISCONNECT_IND, {}); break;
    default: spvrig::Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_ABORT_OPERATION_REQ, {}); break;
  }
}

const t_OperationDescriptor* Server(t_RtkObject* o) {
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  if (g_Asked.size() < 16)
    g_Asked.push_back({static_cast<u8>(rtk_IdentityProcess(m->s_Receiver)), m->v_OperationType});
  return nullptr;
}

void Sink(const t_obx_SendResponseReq& r) {
  ObxHeaders hs;
  for (u8 i = 0; i < r.v_NbHeaders && i < OBX_MAX_HEADERS; ++i) {
    const t_obx_Header& h = r.a_HeadersList[i];
    hs.emplace_back(h.v_HeaderId, std::vector<u8>(h.p_HeaderValue, h.p_HeaderValue == nullptr
                                                                       ? h.p_HeaderValue
                                                                       : h.p_HeaderValue + h.v_HeaderValueLength));
  }
  if (p_Session != nullptr) p_Session->Respond(r.v_ResponseCode, hs, &g_Out);
}

// The answer to the oldest request: its confirmation or error, the body
// from the input (pool pointers of the bodies are cleared).
void Answer(u8 vp_Kind, const Bytes& rp_Body) {
  if (g_Asked.empty()) return;
  const Asked a = g_Asked.front();
  g_Asked.pop_front();
  Bytes b(std::max(sizeof(t_smb_MapiReadCnf), sizeof(t_smo_MapiReadCnf)), 0);
  std::copy(rp_Body.begin(), rp_Body.begin() + static_cast<long>(std::min(rp_Body.size(), b.size())), b.begin());
  if (a.op == MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_REQ)
    std::memset(b.data() + offsetof(t_mea_GetGlobalMemoryStatusCnf, s_DetailledMemoryStatus) - sizeof(t_MsgHeader), 0,
                sizeof(void*));
  if (a.process == PROCESS_SPA) std::fill(b.begin(), b.end(), 0);
  if (a.process == PROCESS_SMPB && a.op == MAPI_SMPB_LAST_LUID_USED_REQ) b.resize(4);
  spvrig::Send(a.process, PROCESS_IRMC, static_cast<t_OperationType>(a.op + 1 + (vp_Kind & 1)), b);
}

void Deliver(const std::vector<ObxIndication>& ind) {
  static std::vector<u8> kept;
  for (const ObxIndication& i : ind) {
    kept = i.headers;
    t_obx_SendOperationInd m{};
    m.v_ServiceId = i.service;
    m.v_OperationCode = i.code;
    m.v_HeadersSeqLength = static_cast<u16>(kept.size());
    m.p_HeadersSeq = kept.data();
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_IRMC), OBX_SEND_OPERATION_IND, m);
    rtktest_RunUntilIdle();
  }
}

void WriteSeeds() {
  Bytes s;
  auto Rec = [&](u8 ev, const Bytes& chunk) {
    s.push_back(ev);
    s.push_back(static_cast<u8>(chunk.size()));
    s.insert(s.end(), chunk.begin(), chunk.end());
  };
  auto Name = [](u8 op, const char* n, const Bytes& more = {}) {
    Bytes h = {op, 0, 0, OBX_HI_NAME, 0, 0};
    for (const char* p = n; *p; ++p) h.insert(h.end(), {0, static_cast<u8>(*p)});
    h.insert(h.end(), {0, 0});
    h[5] = static_cast<u8>(h.size() - 3);
    h.insert(h.end(), more.begin(), more.end());
    h[2] = static_cast<u8>(h.size());
    return h;
  };
  const Bytes connect = {0x80, 0, 19, 0x10, 0, 0x20, 0, 0x46, 0, 12, 'I', 'R', 'M', 'C', '-', 'S', 'Y', 'N', 'C'};
  Rec(2, {});
  Rec(0, connect);
  Rec(4, {});
  Rec(0, Name(OBX_OP_GET_FINAL, "telecom/pb/info.log"));
  Rec(1, {7});      // count
  Rec(1, {0});      // memory
  Rec(0, Name(OBX_OP_GET_FINAL, "telecom/pb.vcf"));
  Rec(1, {1});      // count 1
  Rec(1, {});       // own card
  Rec(1, {});       // card 1
  Rec(0, {0x83, 0, 3});
  const char* card = "BEGIN:VCARD\r\nN:A;B\r\nTEL:1\r\nEND:VCARD\r\n";
  Bytes body = {OBX_HI_END_OF_BODY, 0, 0};
  body.insert(body.end(), card, card + std::strlen(card));
  body[2] = static_cast<u8>(body.size());
  Rec(0, Name(OBX_OP_PUT_FINAL, "telecom/pb/luid/.vcf", body));
  Rec(1, {});
  Rec(0, {0x81, 0, 3});
  fuzzkit::WriteSeed("sync-info-all-put", s);
  // A card pushed into the inbox, read and deleted.
  s.clear();
  Rec(2, {});
  Rec(0, {0x80, 0, 7, 0x10, 0, 0x20, 0});
  Rec(8, {});
  Bytes put = Name(OBX_OP_PUT_FINAL, "a.vcf", body);
  Rec(0, put);
  Rec(9, {0});
  Rec(130, {0});  // 130 % 11 = 9, with the high bit: delete
  Rec(0, {0x81, 0, 3});
  fuzzkit::WriteSeed("inbox-card", s);
  // The calendar: read whole, an event put, its save answered.
  s.clear();
  Rec(2, {});
  Rec(0, connect);
  Rec(4, {});
  Rec(0, Name(OBX_OP_GET_FINAL, "telecom/cal.vcs"));
  Rec(1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});  // count 1
  Rec(1, {});                                              // the card
  Rec(0, {0x83, 0, 3});
  const char* event = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20050307T103000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  Bytes cal = {OBX_HI_END_OF_BODY, 0, 0};
  cal.insert(cal.end(), event, event + std::strlen(event));
  cal[2] = static_cast<u8>(cal.size());
  Rec(0, Name(OBX_OP_PUT_FINAL, "telecom/cal/luid/.vcs", cal));
  Rec(1, {});
  Rec(0, Name(OBX_OP_PUT_FINAL, "telecom/cal.vcs", cal));
  Rec(12, {});  // 12 % 11 = 1, bit 3: the delete answered as an error
  Rec(1, {});
  Rec(0, {0x81, 0, 3});
  fuzzkit::WriteSeed("calendar", s);
  // A card sent after a discovery, then the whole calendar pushed.
  s.clear();
  Rec(7, {0x10, 1, 0});  // one-entry state: a send request of record 1
  Rec(1, {1});           // one peer found
  Rec(1, {});            // the push profile
  Rec(1, {});            // the card
  for (int i = 0; i < 5; ++i) Rec(7, {0x15, OBX_RSP_SUCCESS});
  Bytes count(14, 0);
  count.insert(count.end(), {2, 0});
  Rec(7, {0x02, 1});  // the whole calendar
  Rec(1, count);
  Rec(1, {});
  Rec(7, {0x15, OBX_RSP_SUCCESS});
  Rec(7, {0x07});  // the MMI's abort
  Rec(7, {0x15, OBX_RSP_FORBIDDEN});
  Rec(7, {0x15, OBX_RSP_SUCCESS});
  fuzzkit::WriteSeed("push", s);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  FUZZ_CHECK(spvrig::Start(PROCESS_IRMC, a_imc_Ready), "kernel set-up");
  for (u8 p : {PROCESS_SMPB, PROCESS_SMO, PROCESS_MEA, PROCESS_SPA, PROCESS_MIS}) rtktest_HostFunction(p, Server);
  imc6_SetPushPeer(&k_Peer);
  imc6_SetMmiState(&k_Mmi);
  g_Retries = 2;
  imc1_10CreateInstance();
  rtktest_SpawnTask(rtktest_TaskOf(PROCESS_IRMC), 131, [] {
    Rtk05_1RunProcess(rtktest_TaskDescriptor(rtktest_TaskOf(PROCESS_IRMC)));
  });
  rtktest_SpawnTask(rtktest_TaskOf(PROCESS_MEA), 132, [] {
    Rtk05_1RunProcess(rtktest_TaskDescriptor(rtktest_TaskOf(PROCESS_MEA)));
  });
  rtktest_RunUntilIdle();
  din3_GdClearReports();
  g_Asked.clear();
  ObxSession session;
  p_Session = &session;
  imc1_45SetObexSink(Sink);
  for (int steps = 0; !in.Empty() && steps < 300; ++steps) {
    const u8 ev = in.Byte();
    const Bytes chunk = in.Chunk();
    switch (ev % 11) {
      case 0: {  // bytes from the PC
        std::vector<ObxIndication> ind;
        g_Out.clear();
        session.Receive(chunk.data(), chunk.size(), &ind, &g_Out);
        Deliver(ind);
        break;
      }
      case 1: Answer(ev >> 3, chunk); break;
      case 2: spvrig::Send(PROCESS_MMI, PROCESS_IRMC, OBX_TRANSPORT_CONNECT_IND, Bytes(7, 0)); break;
      case 3: spvrig::Send(PROCESS_MMI, PROCESS_IRMC, OBX_TRANSPORT_DISCONNECT_IND, {}); break;
      case 4: spvrig::Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_START_SYNCHRO_RSP, {}); break;
      case 5: spvrig::Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_START_SYNCHRO_RJT, {}); break;
      case 6: spvrig::Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_ABORT_OPERATION_REQ, {}); break;
      case 8: spvrig::Send(PROCESS_MMI, PROCESS_IRMC, MAPI_IRMC_INBOX_CONNECT_RSP, {}); break;
      case 9:  // the inbox's objects
        spvrig::Send(PROCESS_MMI, PROCESS_IRMC, (ev & 0x80) != 0 ? MAPI_IRMC_INBOX_DELETE_REQ : MAPI_IRMC_INBOX_READ_REQ,
                     {chunk.empty() ? u8{0} : chunk[0]});
        break;
      case 7: PushEvent(chunk); break;
      default: {
        Bytes b = chunk;
        b.resize(4);
        spvrig::Send(PROCESS_SMPB, PROCESS_IRMC, MAPI_SMPB_SYNCHRO_CHANGE_RECORD_IND, b);
        break;
      }
    }
    rtktest_RunUntilIdle();
    const t_imc_BufferManagementInfo& b = s_imc_ObjectFields.s_Body;
    FUZZ_CHECK(b.v_DataLength <= b.v_Size, "body within its buffer");
    FUZZ_CHECK(a_imc_SyncInfo[0].v_DatabaseChangesNb <= IMC_LOG_ENTRIES, "log within 30 entries");
  }
  imc1_45SetObexSink(nullptr);
  imc6_SetPushPeer(nullptr);
  imc6_SetMmiState(nullptr);
  p_Session = nullptr;
  imc2_11DesallocateObjectMem();
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
