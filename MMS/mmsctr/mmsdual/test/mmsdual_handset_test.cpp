// The whole handset with the master model: the master turns frame mode on,
// saves a 5,000-byte header and a 30 KB body in frames, asks for the file
// list, and takes the message back as a retrieval's result in frames; the
// link messages have their lengths and fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "duallink.h"
#include "harness.h"
#include "hfda.h"
#include "mmscommon.h"
#include "mms.h"
#include "mmssm.h"
#include "hostdpram.h"
#include "mmsctr.h"
#include "mmsdual.h"
#include "mmstore.h"
#include "tfsapp.h"
#include "tipclink.h"

namespace {

// One second in nanoseconds, the unit of Next's timeout.
constexpr u64 S = 1'000'000'000ull;

using duallink::Be16;
using duallink::Link;

// The header record a master writes: little-endian words, UTF-8 texts.
struct Record {
  std::vector<u8> b;
  void Byte(u8 v) { b.push_back(v); }
  // Least significant byte first: 0x12 is stored as 12 00 00 00. The link's own fields are
  // big-endian, so the two orders must not be mixed.
  void Dword(u32 v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<u8>(v >> (8 * i)));
  }
  // A text is a four-byte length and its bytes without a terminator, so an empty text still takes
  // four zero bytes.
  void Text(const std::string& s) {
    Dword(static_cast<u32>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
  }
  // An unset time takes five bytes, a zero byte and a zero word.
  void Time() { Byte(0), Dword(0); }
};
// The record has no tags: a reader knows a field by its place alone, so adding, dropping or
// reordering one shifts everything after it. The fixed part is 17 + 25 + 24 + 31 = 97 bytes, and
// the two texts add their lengths.
std::vector<u8> HeaderRecord(const std::string& to, const std::string& subject) {
  Record r;
  r.Byte(EMtMms), r.Time(), r.Byte(EMlOutbox), r.Dword(0), r.Byte(1), r.Byte(1), r.Dword(0);
  r.Text(""), r.Text(""), r.Byte(0), r.Dword(0x12), r.Byte(0), r.Byte(0), r.Dword(0), r.Time(), r.Byte(0);
  r.Text(""), r.Text(to), r.Text(""), r.Text(""), r.Text(subject), r.Text("");
  r.Byte(0), r.Byte(0), r.Byte(0), r.Time(), r.Time(), r.Text(""), r.Byte(0), r.Time(), r.Dword(0), r.Dword(0);
  return r.b;
}

// GoogleTest builds a new fixture for each test, so each one powers on its own handset. A test
// speaks through m and waits with Next, which lets simulated time run until the answer is there.
class DualHandset : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come first: m, taken below, points to the master inside this handset and is valid while
    // the handset lives.
    handset = std::make_unique<harness::Handset>(harness::Options{});
    ASSERT_TRUE(handset->PowerOn());
    m = &handset->Master();
    // Waits up to five seconds for the link to come up before the MMS task is given work.
    ASSERT_TRUE(handset->RunUntil([&] { return m->Initialised(); }, 5 * S));
    // The engine starts on the phonebook store's request; its folders are
    // made in its task (nothing in the handset makes them yet).
    handset->Inject([] {
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SMPB), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_DAL_INIT_REQ,
                  t_mmsctr_DummyReq{});
    });
    // No confirmation is awaited here, so the engine gets a fixed three seconds before its folders
    // are made.
    handset->RunFor(3 * S);
    handset->Inject([] {
      // The request carries a function pointer that the MMS task calls, which gets the folder
      // creation to run in that task. The lambda captures nothing, so it converts to a plain
      // pointer.
      t_mmsctr_FreeFuncReq r{};
      r.omh.freeFunc = [](void*) { TFFS_100TFFSInitBaseDir(); };
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_FREE_FUNC_REQ, r);
    });
    handset->RunFor(S);
    // Drops what arrived during the start, so a test's first Next cannot match an old message.
    m->TakeReceived();
  }
  // The slave's next message of this code (others are kept aside).
  bool Next(u16 code, hostdpram::Message* out, u64 ns = 10 * S) {
    // The condition just looks at the received messages; they are taken after the wait has
    // succeeded. On a timeout they stay with the master.
    const bool got = handset->RunUntil(
        [&] {
          for (const hostdpram::Message& r : m->Received())
            if (r.IpcCode() == code) return true;
          return false;
        },
        ns);
    if (!got) return false;
    std::vector<hostdpram::Message> all = m->TakeReceived();
    bool taken = false;
    // The first message with the code goes to the caller. Everything else, a second message of the
    // same code included, goes to kept, which Next does not search again, so take an answer before
    // provoking another of its code.
    for (hostdpram::Message& r : all) {
      if (!taken && r.IpcCode() == code) {
        *out = r;
        taken = true;
      } else {
        kept.push_back(r);
      }
    }
    return true;
  }
  // The master's data in frames, each after the slave's 9210; true on the
  // slave's confirmation.
  bool Save(u16 code, const std::vector<u8>& data) {
    // Rounds up: 30,720 bytes give (30,720 + 2,047) / 2,048 = 15 frames. Empty data gives no
    // frame, and the call then waits for a confirmation in vain.
    const u16 total = static_cast<u16>((data.size() + 2047) / 2048);
    hostdpram::Message r;
    for (u16 f = 1; f <= total; ++f) {
      const size_t at = (f - 1u) * 2048;
      const size_t n = std::min<size_t>(2048, data.size() - at);
      m->Send(Link(code, 0, f, total, std::vector<u8>(data.begin() + at, data.begin() + at + n)));
      // The last frame is answered by the confirmation and not by 9210, so the wait is skipped for
      // it.
      if (f < total && !Next(9210, &r)) return false;
    }
    // The confirmation is the request's code plus one, 9061 for 9060. A refusal has another code
    // and shows here as a timeout, thus false.
    return Next(static_cast<u16>(code + 1), &r);
  }
  // Frames from the slave (2072-byte messages) joined, each answered 9209.
  std::vector<u8> Take(u16 code, std::vector<u16>* sizes) {
    std::vector<u8> all;
    hostdpram::Message r;
    // Ends at the last frame or at a timeout. The last frame is left unanswered: the caller closes
    // the transfer with its own code, such as 9051 or 9071.
    while (Next(code, &r)) {
      // 4 bytes of link header, 20 of IPC fields and 2,048 of data. A short last frame has this
      // length too, so its size field tells how many bytes count.
      EXPECT_EQ(r.Len(), 2072);
      // The IPC offsets 14, 16 and 18 move up by the four bytes of the link header, and the data
      // from 20 to 24.
      const u16 size = Be16(r.bytes, 18), cur = Be16(r.bytes, 20), tot = Be16(r.bytes, 22);
      // Frames count from 1 and sizes holds one entry per frame so far, so the caller must pass it
      // empty.
      EXPECT_EQ(cur, sizes->size() + 1);
      sizes->push_back(size);
      all.insert(all.end(), r.bytes.begin() + 24, r.bytes.begin() + 24 + size);
      if (cur >= tot) break;
      m->Send(Link(9209, 0));
    }
    return all;
  }
  std::unique_ptr<harness::Handset> handset;
  hostdpram::Master* m = nullptr;
  std::vector<hostdpram::Message> kept;
};

TEST_F(DualHandset, MasterSavesInFramesListsFilesAndTakesTheMessageBack) {
  m->Send(Link(9208, 0));  // frame mode on
  handset->RunFor(S);
  ASSERT_TRUE(gb_MmsDpram);

  // 97 fixed bytes, 21 of address and 4,916 of subject make 5,034, sent as frames of 2,048, 2,048
  // and 938.
  const std::string subject = std::string(4900, 's') + " from the master";
  const std::vector<u8> header = HeaderRecord("+3312345678/TYPE=PLMN", subject);
  ASSERT_GT(header.size(), 4096u);
  // Three frames, two requests for more, then the confirmation: a
  // 20-byte message with its code, operation and status.
  std::vector<u8> h3 = header;
  hostdpram::Message r;
  const u16 total = 3;
  // Written out instead of calling Save, so the length and operation of every answer can be
  // checked.
  for (u16 f = 1; f <= total; ++f) {
    const size_t at = (f - 1u) * 2048;
    const size_t n = std::min<size_t>(2048, h3.size() - at);
    m->Send(Link(9040, 0, f, total, std::vector<u8>(h3.begin() + at, h3.begin() + at + n)));
    if (f < total) {
      ASSERT_TRUE(Next(9210, &r)) << f;
      EXPECT_EQ(r.Len(), 20);
      EXPECT_EQ(Be16(r.bytes, 16), MMS_MM_MSG_PROCESS_S2M_MORE_DATA_REQ);
    }
  }
  ASSERT_TRUE(Next(9041, &r));
  EXPECT_EQ(r.Len(), 20);
  EXPECT_EQ(Be16(r.bytes, 16), MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_CNF);
  EXPECT_EQ(Be16(r.bytes, 18), 0);
  // Read straight from the module's global; the retrieval result injected below names the message
  // by this id.
  const u32 id = gv_ImportMsgID;

  std::vector<u8> body(30 * 1024);
  // i * 13 alone repeats every 256 bytes and would make all frames equal. The i / 509 term shifts
  // the pattern, so a swapped or repeated frame is noticed.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<u8>(i * 13 + i / 509);
  EXPECT_TRUE(Save(9060, body));

  // The file list: the outbox holds the saved message.
  m->Send(Link(9200, 0));
  ASSERT_TRUE(Next(9201, &r));
  EXPECT_EQ(r.Len(), 2072);
  const std::string list(r.bytes.begin() + 24, r.bytes.begin() + 24 + Be16(r.bytes, 18));
  EXPECT_NE(list.find("[/app/mms/outbox:"), std::string::npos) << list;
  EXPECT_NE(list.find("[/app/mms/inbox:"), std::string::npos) << list;
  EXPECT_NE(list.find("[/app/mms/draft:"), std::string::npos) << list;
  // An empty folder is listed as its path, a colon and the closing bracket, so the absence of that
  // form proves an entry in the outbox.
  EXPECT_EQ(list.find("[/app/mms/outbox:]"), std::string::npos) << list;

  // A retrieval's result for that message (the scheduler's place): header
  // and body go to the master in frames, then 9081 and the message goes.
  handset->Inject([id] {
    // Sent in the scheduler's name with a finished network status, so no real retrieval is needed
    // to start the export.
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMSSM), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_MM_MSG_REQ,
                t_mms_mm_msg_retrieve_result_req{{}, MMS_MM_MSG_PROCESS_RETIEVE_RESULT_IND, id,
                                                 static_cast<V3_ESTATUS>(V3_EBNX_NetworkOpDone)});
  });
  std::vector<u16> sizes;
  const std::vector<u8> back = Take(9050, &sizes);
  EXPECT_EQ(sizes.size(), 3u);
  // The first two frames are full, so the last one carries what lies beyond 4,096 bytes.
  EXPECT_EQ(sizes.back(), back.size() - 4096);
  const std::string text(back.begin(), back.end());
  EXPECT_NE(text.find(subject), std::string::npos);
  EXPECT_NE(text.find("+3312345678/TYPE=PLMN"), std::string::npos);
  // Confirming the header is what makes the slave go on with the body.
  m->Send(Link(9051, 0));
  // Take compares frame numbers with the entries in sizes, so the header's three must go first.
  sizes.clear();
  const std::vector<u8> got = Take(9070, &sizes);
  EXPECT_EQ(sizes.size(), 15u);
  // 30,720 - 28,672 = 2,048: the last frame is full and no empty one follows it.
  EXPECT_EQ(sizes.back(), 30 * 1024 - 14 * 2048);
  EXPECT_EQ(got, body);
  m->Send(Link(9071, 0));
  ASSERT_TRUE(Next(9081, &r));
  EXPECT_EQ(r.Len(), 20);
  EXPECT_EQ(Be16(r.bytes, 18), 0);
  handset->RunFor(S);
  m->Send(Link(9200, 0));
  ASSERT_TRUE(Next(9201, &r));
  const std::string after(r.bytes.begin() + 24, r.bytes.begin() + 24 + Be16(r.bytes, 18));
  EXPECT_NE(after.find("[/app/mms/outbox:]"), std::string::npos) << after;
}

// The mode governs the slave's sending: the master's header still arrives in three frames with
// 9210 between them, while the same message goes back as one block. No 9208 is sent, as it would
// switch frame mode on.
TEST_F(DualHandset, FrameModeOffSendsLargeDataAsOneBlock) {
  m->SetBlockReceiver(true);
  const std::vector<u8> header = HeaderRecord("+33600000000/TYPE=PLMN", std::string(4900, 'b'));
  hostdpram::Message r;
  for (u16 f = 1; f <= 3; ++f) {
    const size_t at = (f - 1u) * 2048;
    const size_t n = std::min<size_t>(2048, header.size() - at);
    m->Send(Link(9040, 0, f, 3, std::vector<u8>(header.begin() + at, header.begin() + at + n)));
    if (f < 3) {
      ASSERT_TRUE(Next(9210, &r));
    }
  }
  ASSERT_TRUE(Next(9041, &r));
  const u32 id = gv_ImportMsgID;
  handset->Inject([id] {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMSSM), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_MM_MSG_REQ,
                t_mms_mm_msg_retrieve_result_req{{}, MMS_MM_MSG_PROCESS_RETIEVE_RESULT_IND, id,
                                                 static_cast<V3_ESTATUS>(V3_EBNX_NetworkOpDone)});
  });
  ASSERT_TRUE(handset->RunUntil([&] { return !m->Blocks().empty(); }, 20 * S));
  EXPECT_EQ(m->Blocks()[0].id, 9050u);
  // More than two frames' worth in a single block shows that nothing was split.
  EXPECT_GT(m->Blocks()[0].data.size(), 4096u);
  const std::string text(m->Blocks()[0].data.begin(), m->Blocks()[0].data.end());
  EXPECT_NE(text.find(std::string(4900, 'b')), std::string::npos);
}

TEST_F(DualHandset, BadFrameFromTheMasterIsRefusedAndTheNextImportWorks) {
  hostdpram::Message r;
  m->Send(Link(9040, 0, 2, 3, std::vector<u8>(100, 1)));  // a continuation without its start
  // An import's refusal is its code plus two, 9042 for 9040.
  ASSERT_TRUE(Next(9042, &r));
  EXPECT_EQ(r.Len(), 20);
  EXPECT_EQ(Be16(r.bytes, 18), MMS_STATUS_STORE_FAIL);
  // A record that fits in one frame is frame 1 of 1 and is confirmed without a 9210. Its success
  // shows that the refused frame left no state behind.
  m->Send(Link(9040, 0, 1, 1, HeaderRecord("+3399/TYPE=PLMN", "short")));
  ASSERT_TRUE(Next(9041, &r));
  EXPECT_EQ(Be16(r.bytes, 18), 0);
}

TEST_F(DualHandset, AQueuedSendIsStartedAndItsOutcomeReachesTheMaster) {
  hostdpram::Message r;
  m->Send(Link(9040, 0, 1, 1, HeaderRecord("+3312345678/TYPE=PLMN", "to send")));
  ASSERT_TRUE(Next(9041, &r));
  const u32 id = gv_ImportMsgID;
  // The scheduler grants the session, the MMS module starts the send; with
  // no data connection the send fails and the master hears it.
  m->Send(Link(9090, 0));
  ASSERT_TRUE(Next(9092, &r));
  EXPECT_EQ(r.Len(), 20);
  // The failure must also clear what was held for the message: its session, its sending state and
  // the count of running transfers.
  EXPECT_EQ(mmssm2_2GetSessionListStatus(id, nullptr), 0);
  EXPECT_EQ(mms3_113GetSendingMmsStatus(id), MMS_IDLE);
  EXPECT_EQ(gv_SendingRetrievingCount, 0u);
}

TEST_F(DualHandset, ProfileAndOptionsFromTheMasterReachTheSettings) {
  std::vector<u8> p(353 - 12, 0);  // the IPC body after its 12-byte header
  // Takes offsets as counted from the start of the IPC message, so at(14) is p[2] and at(352) is
  // the last byte.
  auto at = [&](size_t offset) { return p.begin() + static_cast<long>(offset - 12); };
  // Two big-endian numbers: 0 * 256 + 90 = 90 and 1 * 256 + 44 = 300.
  at(14)[0] = 0, at(14)[1] = 90, at(16)[0] = 1, at(16)[1] = 44;
  const std::string name = "Master MMS", url = "http://mmsc.example/mms", apn = "mms.example", login = "u",
                    password = "pw";
  // The texts are copied without a terminator; the zero fill of p supplies it, as each is shorter
  // than the distance to the next offset.
  std::copy(name.begin(), name.end(), at(18));
  std::copy(url.begin(), url.end(), at(50));
  std::copy(apn.begin(), apn.end(), at(191));
  std::copy(login.begin(), login.end(), at(292));
  std::copy(password.begin(), password.end(), at(325));
  const u8 gateway[6] = {10, 0, 0, 1, 0x23, 0x28};
  std::copy(gateway, gateway + 6, at(346));
  at(352)[0] = 3;
  // Link cannot be used here: it writes size and frame fields at 14 to 19, where these messages
  // already have their own data.
  auto link = [](u16 code, const std::vector<u8>& body) {
    std::vector<u8> ipc(12, 0);
    ipc[6] = static_cast<u8>(code >> 8), ipc[7] = static_cast<u8>(code);
    ipc.insert(ipc.end(), body.begin(), body.end());
    std::vector<u8> l = {static_cast<u8>((ipc.size() + 4) >> 8), static_cast<u8>(ipc.size() + 4), _eTipcMMI, 0};
    l.insert(l.end(), ipc.begin(), ipc.end());
    return l;
  };
  m->Send(link(9212, p));
  m->Send(link(9213, {0, 0, 1, 1, 0, 2, 3, 4}));
  m->Send(link(9214, {0, 0, 1, 0, 1, 2, 0}));
  // The test awaits no answer to these three messages, so it gives them a fixed time to take
  // effect.
  handset->RunFor(2 * S);
  const u8* b = hfd2_30ReadBlockNameInRamImage(WAP_BLOCK_MMS_PROFILE0);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b[0] << 8 | b[1], 90);
  EXPECT_EQ(b[2] << 8 | b[3], 300);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + WAP_PROFILE_NAME)), name);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + WAP_HOME_URL)), url);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + WAP_GPRS_APN)), apn);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + WAP_GPRS_LOGIN)), login);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + WAP_GPRS_PASSWORD)), password);
  EXPECT_EQ(std::vector<u8>(b + WAP_GPRS_LINK, b + WAP_GPRS_LINK + 6), std::vector<u8>(gateway, gateway + 6));
  // The option sits in bits 2 and 3 of this byte; the shift binds tighter than the mask.
  EXPECT_EQ(b[WAP_FEATURES_BIS + 3] >> 2 & 3, 3);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_CURRENT_SERVER), 0);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_DELIVERY_REPORT), 1);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_ADDRESS_HIDING), 1);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_READ_REPLY), 0);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_PRIORITY), 2);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_VALIDITY_PERIOD), 3);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_DELIVERY_AFTER), 4);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_ANONYMOUS_REJECT), 1);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_ADVERTISE_REJECT), 0);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_REPORT_ALLOWED), 1);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_MESSAGE_RECEPTION), 2);
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_MESSAGE_RECEPTION_ROAMING), 0);
}

}  // namespace
