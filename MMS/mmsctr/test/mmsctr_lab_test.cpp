// An MMS between two booted handsets on the test network's GPRS cell: A
// (card 1001) attaches, its MMS module's send opens a context through the
// data connection manager and posts the m-send-req with TCP through the
// handset's own IP stack over GPRS to the test MMSC (tools/mmsc) in the
// network's namespace behind the GGSN; the MMSC pushes the notification
// through osmo-msc's SMPP interface; B (card 1002) receives it as an SMS
// over the air and retrieves the message over GPRS the same way. Real time,
// the test in the MMI's place for the registration and class switch only.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mmslab.h"
#include "mmssm.h"
#include "mmstore.h"

namespace {

using handsetlab::Bytes;
using handsetlab::kSecond;
using mmslab::kServerHost;
using mmslab::Mmsc;
using mmslab::WallNow;
using mmstask::InMmsTask;

// What the engine's asynchronous store calls made by the test answered.
std::vector<std::pair<V3_EVENT_ID, MESSAGE_PARAM>> g_Events;
V3_ESTATUS RecordEvent(V3_EVENT_ID id, V3_EVENT_TYPE, MESSAGE_PARAM p, EVT_HANDLE) {
  g_Events.emplace_back(id, p);
  return V3_ENoError;
}
EVT_STRUCT g_Evt{RecordEvent, nullptr, nullptr, 0};

// A stored body: multipart/mixed with one text part of n octets.
std::string Body(size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
  std::string b("\x84\xa3\x01\x01", 4);  // one part
  b += static_cast<char>(0x01);            // its header: 1 octet
  // data length as uintvar
  if (n >= 128) b += static_cast<char>(0x80 | (n >> 7));
  b += static_cast<char>(n & 0x7F);
  b += static_cast<char>(0x83);  // text/plain
  return b + text;
}
constexpr size_t kText = 2000;

MM_MESSAGE_ID g_Id = 0xFFFFFFFF;
void CreateOutgoing(void*) {
  g_Events.clear();
  auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
  h->memHdr.freeFunc = MM_FreeMessageHeader;
  h->type = EMtMms;
  h->location = EMlOutbox;
  h->timestamp = MM_S_TIME_STAMP{ETimestampAbsolute, 2026, 12, 16, 10, 0, 0};
  MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
  m.pToList = GetUcs2String("+1002/TYPE=PLMN");
  m.pSubject = GetUcs2String("Over GPRS");
  m.pContentType = GetUcs2String("application/vnd.wap.multipart.mixed");
  if (MM_CreateMessageEntryAsync(&g_Evt, h) != V3_ENoError) g_Events.emplace_back(V3_EBNX_OpError, 0);
}
void StoreBody(void*) {
  g_Events.clear();
  const std::string b = Body(kText);
  auto* d = static_cast<MSafeData*>(MMS_MemMgr_Callocate(1, sizeof(MSafeData)));
  d->size = static_cast<MDword>(b.size());
  d->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(d->size));
  std::memcpy(d->pData, b.data(), b.size());
  if (MM_StoreMessageBodyAsync(g_Id, d, &g_Evt) != V3_ENoError) g_Events.emplace_back(V3_EBNX_OpError, 0);
}

// What B's store holds of the retrieved message, and the virtual time from
// the test's ask to the end of the reading in the MMS task.
struct Held {
  MDword messages = 0;
  int location = -1;
  std::string subject, body;
  u64 took_ns = 0;
};
Held g_Held;
MM_MESSAGE_ID g_Retrieved = 0xFFFFFFFF;
const harness::Handset* g_Reader = nullptr;
u64 g_Asked = 0;
void LookAtStore(void*) {
  g_Held = Held{};
  MM_GetNumberOfMessages(&g_Held.messages);
  MM_S_MESSAGE_HEADER* hd = nullptr;
  if (MM_RetrieveMessageHeader(g_Retrieved, &hd) == V3_ENoError && hd != nullptr) {
    g_Held.location = hd->location;
    for (const UCS2* p = hd->messageTypeHeader.mms.pSubject; p != nullptr && *p != 0; ++p)
      g_Held.subject += static_cast<char>(*p);
    hd->memHdr.freeFunc(hd);
  }
  static MByte buf[8192];
  MDword size = sizeof buf;
  if (MM_RetrieveMessageBody(g_Retrieved, buf, &size) == V3_ENoError && size <= sizeof buf)
    g_Held.body.assign(reinterpret_cast<const char*>(buf), size);
  g_Held.took_ns = g_Reader->Now() - g_Asked;
}

// An m-send-req to 1002 posted to the MMSC from the network's side (no
// sending handset): the MMSC stores it and pushes its notification. The
// answer's status line, or what went wrong.
std::string PostSendReq(u16 port, const std::string& subject) {
  static const char kHead[] = "\x8c\x80\x98P1\0\x8d\x90\x89\x01\x81\x97+1002/TYPE=PLMN\0\x96";
  std::string pdu(kHead, sizeof kHead - 1);
  pdu += subject + std::string(1, '\0') + Body(300);
  return mmslab::Post(port, pdu);
}

std::string g_Noti;

class HandsetLabMms : public mmslab::MmsLab {};

// A's message over GPRS to the MMSC, which confirms it and pushes the
// notification to 1002 through the MSC; B receives the push as an SMS,
// no master takes the notification over, so B's own engine gets it and B
// retrieves the message over GPRS; its store holds A's subject and body.
TEST_F(HandsetLabMms, MessageFrom1001ReachesTheMmscOverGprsAnd1002RetrievesIt) {
  Mmsc mmsc;
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_TRUE(mmsc.Start(net)) << "the test MMSC did not start (NETLAB_SMPP set: " << (std::getenv("NETLAB_SMPP") != nullptr)
                               << ")";
  // ---- A sends
  ReadyHandset("1001", "001010000000001", "mms_a.pcap", mmsc);
  if (HasFatalFailure()) return;
  InMmsTask(hs(), CreateOutgoing, nullptr);
  ASSERT_TRUE(hs().RunUntil([] { return !g_Events.empty(); }, 10 * kSecond));
  ASSERT_EQ(g_Events[0].first, V3_EBNX_FileOpDone);
  g_Id = g_Events[0].second;
  InMmsTask(hs(), StoreBody, nullptr);
  ASSERT_TRUE(hs().RunUntil([] { return !g_Events.empty(); }, 10 * kSecond));
  ASSERT_EQ(g_Events[0].first, V3_EBNX_FileOpDone);

  size_t from = seen.size();
  const double wall0 = WallNow();
  const u64 virt0 = hs().Now();
  hs().Inject([] {
    const t_OperationDescriptor* st = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_MMSSM, 0, &st);
    if (st == ar_mmssm_Init) mmssm2_40SemSendListInitReq();
    mmssm2_41SemAddSendSessionReq(PROCESS_MMI, PROCESS_MMSSM, g_Id, MMSSM_TR_SEND, MMI_TM_SEND_MSG);
  });
  t_mmsctr_TmEventCnf c{};
  const t_OperationType send_cnf = mmsctr_Cnf(MAPI_MMSCTR_TM_SEND_MESSAGE_REQ);
  if (!hs().RunUntil([&] { return Ended(send_cnf, from, &c); }, 75 * kSecond))
    std::printf("no end of the send after 75 s:%s\n", SocketState().c_str());
  ASSERT_TRUE(hs().RunUntil([&] { return Ended(send_cnf, from, &c); }, 300 * kSecond))
      << "no end of the send" << MmsTrail(from) << "\n" << mmsc.Log();
  ASSERT_EQ(c.v_EventId, V3_EBNX_NetworkOpDone) << "status " << c.v_EStatus << MmsTrail(from) << "\n" << mmsc.Log();
  const double send_wall = WallNow() - wall0;
  const u64 virt0_end = hs().Now();
  EXPECT_FALSE(Sent(PROCESS_DCM, PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_CNF).empty());
  std::string log = mmsc.Log();
  EXPECT_NE(log.find("m-send-req"), std::string::npos) << log;
  EXPECT_NE(log.find("to ['1002']"), std::string::npos) << log;
  EXPECT_NE(log.find("SMPP bound"), std::string::npos) << log;
  // The MSC took the push for 1002 (its form on the air: B's capture, below).
  EXPECT_NE(CentreTexts().find("1000 1002"), std::string::npos) << CentreTexts();
  ContextReleased();
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");
  TearDown();
  seen.clear();
  std::printf("[ figures ] send of a %zu-octet message body over GPRS (context, POST, answer): %.1f s wall, %.1f s "
              "virtual; %s\n",
              Body(kText).size(), send_wall, (virt0_end - virt0) / 1e9,
              AirBlocks("mms_a.pcap", virt0 / 1e9, virt0_end / 1e9).c_str());

  // ---- B receives the push and retrieves
  ReadyHandset("1002", "001010000000002", "mms_b.pcap", mmsc);
  if (HasFatalFailure()) return;
  from = 0;
  const t_OperationType handed = mmsctr_Cnf(MAPI_MMSCTR_MM_MSG_REQ);
  ASSERT_TRUE(hs().RunUntil([&] { return !Sent(PROCESS_MMS, PROCESS_MMI, handed).empty(); }, 120 * kSecond))
      << "no push reached the controller" << MmsTrail(0) << "\n" << CentreTexts();
  // The notification at the head of the controller's queue, as the MMI
  // got it for the master.
  {
    t_mms_mm_msg_cnf n{};
    const handsetlab::Seen s = Sent(PROCESS_MMS, PROCESS_MMI, handed)[0];
    std::memcpy(reinterpret_cast<u8*>(&n) + sizeof(t_MsgHeader), s.body.data(),
                std::min(s.body.size(), sizeof n - sizeof(t_MsgHeader)));
    ASSERT_EQ(n.v_MsgProcess, MMS_MM_MSG_PROCESS_SEND_NOTI);
    ASSERT_GT(n.v_DataSize, 0u);
    const u8* data = n.p_DataBuffer;
    const u32 size = n.v_DataSize;
    bool copied = false;
    hs().Inject([&] {
      g_Noti.assign(reinterpret_cast<const char*>(data), size);
      copied = true;
    });
    ASSERT_TRUE(hs().RunUntil([&] { return copied; }, kSecond));
  }
  EXPECT_EQ(static_cast<u8>(g_Noti[0]), 0x8C) << "an MMS PDU";
  EXPECT_EQ(static_cast<u8>(g_Noti[1]), 0x82) << "m-notification-ind";
  from = seen.size();
  const double wall1 = WallNow();
  const u64 virt1 = hs().Now();
  const t_OperationType get_cnf = mmsctr_Cnf(MAPI_MMSCTR_TM_GET_MESSAGE_REQ);
  ASSERT_TRUE(hs().RunUntil([&] { return Ended(get_cnf, from, &c); }, 300 * kSecond))
      << "no end of the retrieval" << MmsTrail(from) << "\n" << mmsc.Log();
  ASSERT_EQ(c.v_EventId, V3_EBNX_NetworkOpDone) << "status " << c.v_EStatus << MmsTrail(from) << "\n" << mmsc.Log();
  const double get_wall = WallNow() - wall1;
  const u64 virt1_end = hs().Now();
  hs().RunUntil([&] { return mmsc.Log().find("m-acknowledge-ind") != std::string::npos ||
                             mmsc.Log().find("m-notifyresp-ind") != std::string::npos; },
                60 * kSecond);
  log = mmsc.Log();
  EXPECT_NE(log.find("message 00000001 retrieved"), std::string::npos) << log;
  g_Retrieved = c.v_MessageId;
  // The reading waits for its function (once the MMS task was held past
  // half a second here and the body was read before it was in).
  g_Reader = &hs();
  g_Asked = hs().Now();
  InMmsTask(hs(), LookAtStore, nullptr);
  EXPECT_EQ(g_Held.location, EMlInbox);
  EXPECT_EQ(g_Held.subject, "Over GPRS");
  EXPECT_EQ(g_Held.body, Body(kText)) << "the body as A stored it";
  ContextReleased();
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");
  // tshark: the MMS exchanges inside GTP on the network's capture, the push
  // on B's air capture.
  EXPECT_EQ(GtpMmse(mmsc.port), (std::vector<std::string>{"|0x80", "|0x81", "|0x83", "|0x84", "|0x85"}))
      << "m-send-req, m-send-conf, m-notifyresp-ind, m-retrieve-conf, m-acknowledge-ind, nothing malformed";
  TearDown();
  EXPECT_EQ(handsetlab::Fields(rrmlab::Capture(net, "mms_b.pcap"), "mmse", {"_ws.malformed", "mmse.message_type"}),
            std::vector<std::string>{"\t0x82"})
      << "the push (SMS, WSP, m-notification-ind) on B's air";
  std::printf("[ figures ] retrieval over GPRS (the master's wait, context, GET): %.1f s wall, %.1f s virtual; %s; the store's "
              "read-back %.3f s virtual from the ask\n",
              get_wall, (virt1_end - virt1) / 1e9, AirBlocks("mms_b.pcap", virt1 / 1e9, virt1_end / 1e9).c_str(),
              g_Held.took_ns / 1e9);
}

}  // namespace

namespace {

// In manual reception, a push that comes as two SMS (a subject long enough
// to pass one SMS) reaches 1002 through the MSC: it is reassembled, handed
// over whole, and the engine's manual decision gives the MMI the
// notification with the server's size and class after the deferred answer;
// tshark reads the push on the air as m-notification-ind with its location.
// (A push in one SMS in automatic reception: the test above.)
TEST_F(HandsetLabMms, APushInTwoSmsReachesTheMmiInManualReception) {
  Mmsc mmsc;
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_TRUE(mmsc.Start(net)) << "the test MMSC did not start";
  ReadyHandset("1002", "001010000000002", "mms_push.pcap", mmsc);
  if (HasFatalFailure()) return;
  InMmsTask(hs(), [](void*) {
    const u8 manual = MMS_RECEPTION_MANUAL;
    mms4_1write_eeprom(MMS_EEPROM_MESSAGE_RECEPTION, &manual);
  }, nullptr);
  const t_OperationType handed = mmsctr_Cnf(MAPI_MMSCTR_MM_MSG_REQ);
  const std::string subject(130, 'S');
  std::string location;
  {
    const size_t from = seen.size();
    const size_t before = Sent(PROCESS_MMS, PROCESS_MMI, handed).size();
    const double wall0 = WallNow();
    const u64 virt0 = hs().Now();
    const std::string answer = PostSendReq(mmsc.port, subject);
    ASSERT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << answer << "\n" << mmsc.Log();
    const std::string id = "00000001";
    location = "http://" + std::string(kServerHost) + ":" + std::to_string(mmsc.port) + "/m/" + id;
    ASSERT_TRUE(hs().RunUntil([&] { return Sent(PROCESS_MMS, PROCESS_MMI, handed).size() > before; }, 120 * kSecond))
        << "no push reached the controller" << MmsTrail(from) << "\n" << mmsc.Log();
    const double handed_wall = WallNow() - wall0;
    const double handed_virt = (hs().Now() - virt0) / 1e9;
    {
      t_mms_mm_msg_cnf n{};
      const handsetlab::Seen h = Sent(PROCESS_MMS, PROCESS_MMI, handed).back();
      std::memcpy(reinterpret_cast<u8*>(&n) + sizeof(t_MsgHeader), h.body.data(),
                  std::min(h.body.size(), sizeof n - sizeof(t_MsgHeader)));
      ASSERT_EQ(n.v_MsgProcess, MMS_MM_MSG_PROCESS_SEND_NOTI);
      const u8* data = n.p_DataBuffer;
      const u32 size = n.v_DataSize;
      bool copied = false;
      hs().Inject([&] {
        g_Noti.assign(reinterpret_cast<const char*>(data), size);
        copied = true;
      });
      ASSERT_TRUE(hs().RunUntil([&] { return copied; }, kSecond));
    }
    ASSERT_GE(g_Noti.size(), 2u);
    EXPECT_EQ(static_cast<u8>(g_Noti[1]), 0x82) << "m-notification-ind";
    EXPECT_NE(g_Noti.find(subject), std::string::npos) << "the whole subject";
    EXPECT_NE(g_Noti.find(location), std::string::npos) << "the whole location, after the subject";
    EXPECT_GT(g_Noti.size(), 140u) << "more than one SMS holds";
    // The SMS suspended GPRS: the engine gets the notification once the
    // handset is back in packet service (its deferred answer goes over GPRS).
    hs().RunFor(15 * kSecond);
    ASSERT_TRUE(hs().RunUntil(
        [this] { return Attached() && v_gmm_LlcSuspended == 0 && State(PROCESS_MM) == s_mm_IdleUpdated; },
        90 * kSecond))
        << "GMM " << gmm99_02GetGMMState();
    // The MMI (for the master) takes it over; the engine gets it.
    hs().Inject([] {
      t_mms_mm_msg_retrieve_result_req r{};
      r.v_MsgProcess = MMS_MM_MSG_PROCESS_SEND_NOTI;
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_MM_MSG_REQ, r);
    });
    InMmsTask(hs(),
              [](void*) { MmsHandlePushMsg(reinterpret_cast<const MByte*>(g_Noti.data()), (MInt32)g_Noti.size()); },
              nullptr);
    // The notification to the MMI since `from`, or null.
    const auto notified = [&]() -> const handsetlab::Seen* {
      for (size_t k = from; k < seen.size(); ++k)
        if (seen[k].op == MAPI_MMSDAL_NOTIFY_IND && seen[k].to == PROCESS_MMI) return &seen[k];
      return nullptr;
    };
    ASSERT_TRUE(hs().RunUntil([&] { return notified() != nullptr; }, 120 * kSecond))
        << "no notification to the MMI" << MmsTrail(from) << "\n" << mmsc.Log();
    std::printf("[ figures ] push in %s: the MMSC's post to the controller's hand-over %.1f s wall, %.1f s virtual;"
                " to MAPI_MMSDAL_NOTIFY_IND (after the deferred answer over GPRS) %.1f s wall, %.1f s virtual\n",
                "two SMS", handed_wall, handed_virt, WallNow() - wall0,
                (hs().Now() - virt0) / 1e9);
    t_mms_notify_ind ind{};
    std::memcpy(reinterpret_cast<u8*>(&ind) + sizeof(t_MsgHeader), notified()->body.data(),
                std::min(notified()->body.size(), sizeof ind - sizeof(t_MsgHeader)));
    // The size the server gave: its stored PDU's octets.
    const std::string log = mmsc.Log();
    const size_t at = log.find("stored as " + id + ": ");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(ind.v_Size, static_cast<u32>(std::atoi(log.c_str() + at + 20))) << log;
    EXPECT_EQ(ind.v_MessageClass, 128) << "personal";
    EXPECT_EQ(ind.v_Status, V3_ENoError);
    ContextReleased();
  }
  EXPECT_EQ(GdAtLevel(DIN_GD_BLOCKING), "");
  TearDown();
  const std::vector<std::string> rows =
      handsetlab::Fields(rrmlab::Capture(net, "mms_push.pcap"), "mmse",
                         {"_ws.malformed", "mmse.message_type", "mmse.content_location"});
  EXPECT_EQ(rows, (std::vector<std::string>{"\t0x82\t" + location}))
      << "the push (SMS, WSP, m-notification-ind) on the air, reassembled from two SMS";
}

}  // namespace
