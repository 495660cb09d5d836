// An EMS over the test network's cell (virtual Um, real time): the layer
// packs three segments with bold text and a 16 x 16 picture, a test process
// in the MMI's place sends each to 1002, and the segments the network's
// centre holds for 1002 parse to the same editor form.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>

#include "emsedit.h"
#include "emshost.h"
#include "emsmsgkit.h"
#include "emsnav.h"
#include "emsui.h"
#include "handsetlab.h"
#include "mmsctr.h"
#include "smslab.h"
#include "spm0int.h"
#include "spvmsgi.h"

// The number box's keypad: a digit key gives its digit.
u32 DeviceGetKeyTimerInterval() { return 1000; }
UCS2 DeviceGetNextChar(UCS2 key, u32) { return key; }

namespace {

using handsetlab::Bytes;
using handsetlab::kSecond;
using handsetlab::Seen;

// APPI_SMS_SEND_MSG_REQ after the kernel's header: the packed segment as a
// SUBMIT to `to` through the centre +1234, default alphabet, no class.
Bytes SendMsgReq(const std::string& to, const SMS_PACKET& seg) {
  t_spm_AppiSendMsgReq r{};
  r.v_BearerType = 0;
  r.v_MessageStatus = SPM_TO_BE_SENT;
  r.s_ServCentAdd.v_TonNpi = 0x91;
  std::snprintf(r.s_ServCentAdd.a_PhoneNumber, sizeof r.s_ServCentAdd.a_PhoneNumber, "+1234");
  t_spm_SubmitMessageTPDU& s = r.u_MsgTPDU.s_Submit;
  s.v_BitFieldByte1 = seg.TPDUData.iHeaderByte1;
  s.s_DestAdd.v_TonNpi = 0x81;
  std::snprintf(s.s_DestAdd.a_PhoneNumber, sizeof s.s_DestAdd.a_PhoneNumber, "%s", to.c_str());
  s.s_PID = {SPM_NONE, SPM_NONE};
  const bool ucs2 = seg.TPDUData.iDCS == 0x19;
  s.s_DCS = {static_cast<u8>(ucs2 ? 2 : 0), 4};
  const MUint udl = seg.TPDUData.iUserDataLength;
  const MUint octets = ucs2 ? udl : (udl * 7 + 7) / 8;
  s.a_UserData[0] = static_cast<char>(udl);
  std::memcpy(s.a_UserData + 1, seg.TPDUData.iUserData, octets);
  const u8* p = reinterpret_cast<const u8*>(&r);
  return Bytes(p + sizeof(t_MsgHeader), p + sizeof r);
}

// A delivered segment as the layer reads it.
SMS_PACKET Received(const Seen& ind) {
  t_spm_AppiReceiveMsgInd r{};
  std::memcpy(reinterpret_cast<u8*>(&r) + sizeof(t_MsgHeader), ind.body.data(),
              std::min(ind.body.size(), sizeof r - sizeof(t_MsgHeader)));
  const t_spm_DeliverMessageTPDU& d = r.u_MsgTPDU.s_Deliver;
  SMS_PACKET p;
  InitialiseSMS_PACKET(&p);
  p.TPDUData.iHeaderByte1 = static_cast<MByte>((d.v_BitFieldByte1 & TP_UDHI) | TP_MTI_DELIVER);
  p.TPDUData.iDCS = d.s_DCS.v_Alphabet == 2 ? 0x08 : d.s_DCS.v_Alphabet == 1 ? 0x04 : 0x00;
  const MUint udl = static_cast<u8>(d.a_UserData[0]);
  const MUint octets = std::min<MUint>(d.s_DCS.v_Alphabet == 0 ? (udl * 7 + 7) / 8 : udl, SMS_USER_DATA);
  p.TPDUData.iUserDataLength = static_cast<MByte>(udl);
  std::memcpy(p.TPDUData.iUserData, d.a_UserData + 1, octets);
  return p;
}

class EmsLab : public handsetlab::LabHandset {
 protected:
  void Ready(const std::string& pcap) {
    Start(pcap, {PROCESS_SPM, PROCESS_CMR});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << "not registered" << Trail();
    ASSERT_TRUE(handset->RunUntil([] { return State(PROCESS_SPM) == a_spm_InitWithSmsPpMtAndIdle; }, 30 * kSecond))
        << "SMS supervisor not ready" << Trail();
    ASSERT_TRUE(RunUntilIdle(30 * kSecond)) << "still connected" << Trail();
  }
  // Segments with a header that the centre holds for `to`, oldest first, as
  // DELIVERs: the centre keeps the user data with the TP-UDL as its length.
  std::vector<SMS_PACKET> CentreSegments(const std::string& to) const {
    const std::string rows = rrmlab::Run(
        "python3 -c \"import sqlite3; c = sqlite3.connect('file:" + net.dir +
        "/sms.db?mode=ro', uri=True); [print(r[0], r[1], r[2]) for r in c.execute('select data_coding_scheme, "
        "length(user_data), hex(user_data) from SMS where dest_addr = \\'" + to +
        "\\' and ud_hdr_ind != 0 and sent is null order by id')]\"");
    std::vector<SMS_PACKET> v;
    std::istringstream in(rows);
    unsigned dcs = 0, udl = 0;
    std::string hex;
    while (in >> dcs >> udl >> hex) {
      SMS_PACKET p;
      InitialiseSMS_PACKET(&p);
      p.TPDUData.iHeaderByte1 = TP_UDHI | TP_MTI_DELIVER;
      p.TPDUData.iDCS = static_cast<MByte>(dcs);
      p.TPDUData.iUserDataLength = static_cast<MByte>(udl);
      const size_t octets = std::min<size_t>((dcs & 0x0C) == 0 ? (udl * 7 + 7) / 8 : udl, SMS_USER_DATA);
      for (size_t i = 0; i < octets && 2 * i + 1 < hex.size(); i++)
        p.TPDUData.iUserData[i] = static_cast<MByte>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
      v.push_back(p);
    }
    return v;
  }
  // The message, packed: three segments; its editor form as a parse gives
  // it kept in editor_.
  std::vector<SMS_PACKET> ThreeSegments() {
    ResetEMSTagOps(&gHeadTOp);
    EMSTagOps msg;
    ResetEMSTagOps(&msg);
    msg.boEditorFormat = 1;
    emskit::Text body;
    for (int i = 0; i < 330; i++) body.push_back(static_cast<UCS2>("EMS over the air. "[i % 18]));
    emskit::Append(&msg, emskit::TextRun(emskit::T("Hello, "), FMT_DEFAULT));
    emskit::Append(&msg, emskit::TextRun(emskit::T("this is bold"), 0x13));
    emskit::Append(&msg, emskit::Picture(16, 16, 1));
    emskit::Append(&msg, emskit::TextRun(body, FMT_DEFAULT));
    if (TagManager_ConvertToPDUMode(&msg) != ENoError || TagManager_PostParse(&msg) != ENoError) return {};
    editor_ = emskit::Editor(&msg);
    SMS_PACKET_LIST* out = nullptr;
    if (EMS_Packer(&msg, &out, 0) != ENoError) return {};
    const std::vector<SMS_PACKET> segs = emskit::Segments(out);
    FreeSMS_PACKET_LIST(out);
    DestroyTList(msg.EMSInfoList);
    return segs;
  }
  std::string editor_;
  // The capture's SMS frames show the formatting and the picture.
  void ExpectElementsInCapture() {
    const std::string ieis = rrmlab::Run("tshark -n -r " + CaptureFile() +
                                         " -Y gsm_sms.ie_identifier -T fields -e gsm_sms.ie_identifier 2>/dev/null");
    EXPECT_NE(ieis.find("0x0a"), std::string::npos) << ieis;
    EXPECT_NE(ieis.find("0x11"), std::string::npos) << ieis;
  }
  std::vector<const Seen*> ToMmi(t_OperationType op) {
    std::vector<const Seen*> v;
    for (const Seen& s : seen)
      if (s.from == PROCESS_SPM && s.to == PROCESS_MMI && s.op == op) v.push_back(&s);
    return v;
  }
};

TEST_F(EmsLab, AThreeSegmentEmsHeldByTheCentreReadsBackTheSame) {
  emshost::Reset();
  ASSERT_TRUE(MemMgr_Initialise(emshost::HeapArea(), emshost::HEAP_SIZE));
  const std::vector<SMS_PACKET> segs = ThreeSegments();
  ASSERT_EQ(segs.size(), 3u);
  const std::string editor = editor_;

  Ready("ems_lab.pcap");
  if (HasFatalFailure()) return;
  // The boot started firmware RAM afresh, the layer's heap with it.
  emshost::Reset();
  ASSERT_TRUE(MemMgr_Initialise(emshost::HeapArea(), emshost::HEAP_SIZE));
  ResetEMSTagOps(&gHeadTOp);
  for (size_t i = 0; i < segs.size(); i++) {
    FromMmi(PROCESS_SPM, APPI_SMS_SEND_MSG_REQ, SendMsgReq("1002", segs[i]));
    ASSERT_TRUE(handset->RunUntil(
        [&] { return ToMmi(APPI_SMS_SEND_MSG_CNF).size() + ToMmi(APPI_SMS_SEND_MSG_ERR).size() > i; }, 90 * kSecond))
        << "no answer to segment " << i + 1 << Trail();
    ASSERT_EQ(ToMmi(APPI_SMS_SEND_MSG_ERR).size(), 0u) << Trail();
  }
  // The centre holds the three for 1002 (not attached): its stored
  // segments, as it would deliver them, are what the layer reads.
  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
  const std::vector<SMS_PACKET> held = CentreSegments("1002");
  ASSERT_GE(held.size(), segs.size()) << CentreTexts();
  // In the order of their sequence numbers.
  std::vector<SMS_PACKET> back(held.end() - (long)segs.size(), held.end());
  std::sort(back.begin(), back.end(), [](const SMS_PACKET& a, const SMS_PACKET& b) {
    return a.TPDUData.iUserData[5] < b.TPDUData.iUserData[5];
  });
  EMSTagOps* parsed = nullptr;
  ASSERT_EQ(emskit::Parse(back, &parsed), ENoError);
  ASSERT_EQ(TagManager_PostParse(parsed), ENoError);
  EXPECT_EQ(emskit::Editor(parsed), editor);
  DestroyEMSTagOps(&gHeadTOp);

  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  EXPECT_EQ(rrmlab::Malformed(CaptureFile()), "");
  ExpectElementsInCapture();
}

// Sent to the handset's own number one segment at a time (the next once the
// network delivered the last): the TPDUs of the indications parse to the
// same editor form.
TEST_F(EmsLab, AThreeSegmentEmsSentToItselfIsDeliveredAndReadsBackTheSame) {
  emshost::Reset();
  ASSERT_TRUE(MemMgr_Initialise(emshost::HeapArea(), emshost::HEAP_SIZE));
  const std::vector<SMS_PACKET> segs = ThreeSegments();
  ASSERT_EQ(segs.size(), 3u);
  const std::string editor = editor_;

  Ready("ems_lab_self.pcap");
  if (HasFatalFailure()) return;
  emshost::Reset();
  ASSERT_TRUE(MemMgr_Initialise(emshost::HeapArea(), emshost::HEAP_SIZE));
  ResetEMSTagOps(&gHeadTOp);
  for (size_t i = 0; i < segs.size(); i++) {
    FromMmi(PROCESS_SPM, APPI_SMS_SEND_MSG_REQ, SendMsgReq("1001", segs[i]));
    ASSERT_TRUE(handset->RunUntil(
        [&] { return ToMmi(APPI_SMS_SEND_MSG_CNF).size() + ToMmi(APPI_SMS_SEND_MSG_ERR).size() > i; }, 90 * kSecond))
        << "no answer to segment " << i + 1 << Trail();
    ASSERT_EQ(ToMmi(APPI_SMS_SEND_MSG_ERR).size(), 0u) << Trail();
    ASSERT_TRUE(handset->RunUntil([&] { return ToMmi(APPI_SMS_RECEIVE_MSG_IND).size() > i; }, 90 * kSecond))
        << "segment " << i + 1 << " not delivered\n" << Vty("msc", "show sms-queue") << Trail();
  }
  std::vector<SMS_PACKET> back;
  for (const Seen* s : ToMmi(APPI_SMS_RECEIVE_MSG_IND)) back.push_back(Received(*s));
  EMSTagOps* parsed = nullptr;
  ASSERT_EQ(emskit::Parse(back, &parsed), ENoError);
  ASSERT_EQ(TagManager_PostParse(parsed), ENoError);
  EXPECT_EQ(emskit::Editor(parsed), editor);
  DestroyEMSTagOps(&gHeadTOp);

  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  // The network may release the channel while a segment's LAPDm fragments
  // are on their way (the segment goes again on the next connection); tshark
  // then joins the cut fragments to a later frame and marks that
  // reassembly malformed. Every single frame must still read cleanly.
  EXPECT_EQ(rrmlab::Run("tshark -r " + CaptureFile() +
                        " -n -Y '_ws.malformed && !lapdm.fragments' -T fields -e frame.number -e frame.protocols"
                        " 2>/dev/null"),
            "");
  ExpectElementsInCapture();
}

// The message screens through the whole booted handset, the test host in
// the SMS application's place: the screens run in the MMS task (the device
// layer's timer hooks are the handset's), each TPDU the progress node
// submits goes to the SMS supervisor as APPI_SMS_SEND_MSG_REQ and its
// confirmation comes back as EBNX_OpCompleteSuccess (an error as
// EBNX_OpCompleteFail).
class EmsScreensLab : public EmsLab {
 protected:
  // fn run in the MMS task; false when it did not run within the limit
  // (the request is then left to the task: it outlives the call).
  struct Request {
    std::function<void()> fn;
    bool done = false;
  };
  static void RunRequest(void* p) {
    auto* r = static_cast<Request*>(p);
    r->fn();
    r->done = true;
  }
  bool InTask(std::function<void()> fn, u64 max_ns = 5 * kSecond) {
    auto* q = new Request{std::move(fn)};
    hs().Inject([q] {
      t_mmsctr_FreeFuncReq r{};
      r.omh.freeFunc = RunRequest;
      r.p_Object = q;
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMS), MAPI_MMSCTR_FREE_FUNC_REQ, r);
    });
    const bool ran = hs().RunUntil([q] { return q->done; }, max_ns);
    if (ran) delete q;
    return ran;
  }
  static std::string Narrow(const UCS2* t) {
    std::string out;
    for (; t != nullptr && *t != 0; t++) out += static_cast<char>(*t < 0x80 ? *t : '?');
    return out;
  }
  static ESTATUS Key(u32 id, MPARAM p = 0) { return ClientProcessMessage(id, EBNX_Type_DeviceEvent, p); }
  static u32 Front() { return Navigator_Foreground() != nullptr ? Navigator_Foreground()->id : 0; }
  // The editor's menu by its middle key, `downs` scroll keys, select.
  static void EditorMenu(int downs) {
    (void)Key(EBNX_Softkey, 1);
    for (int k = 0; k < downs; k++) (void)Key(EBNX_ScrollDown);
    (void)Key(EBNX_Softkey, 2);
  }
  // A submitted TPDU to the supervisor; the destination as the TPDU has it.
  void Submit(const std::vector<MByte>& tpdu) {
    SMS_PACKET p;
    InitialiseSMS_PACKET(&p);
    ASSERT_EQ(BytestreamToSms(tpdu.data(), (u32)tpdu.size(), 0, &p), ENoError);
    std::string to;
    for (MByte k = 0; k < p.TPDUData.iOrigAddrLen; k++) {
      const MByte b = p.TPDUData.iOrigAddr[k / 2];
      to += static_cast<char>('0' + ((k % 2) == 0 ? (b & 0x0F) : (b >> 4)));
    }
    FromMmi(PROCESS_SPM, APPI_SMS_SEND_MSG_REQ, SendMsgReq(to, p));
  }
  // Sends the editor's message to `number` by keys; each submission answered
  // by the supervisor's confirmation or error. The answers in order.
  std::vector<t_OperationType> SendTo(const char* number) {
    std::vector<t_OperationType> answers;
    bool ok = InTask([] { EditorMenu(8); });  // Send
    EXPECT_TRUE(ok);
    u32 front = 0;
    InTask([&] { front = Front(); });
    EXPECT_EQ(front, TEXTBOX_ROW);
    for (const char* d = number; *d; d++) {
      InTask([d] {
        (void)Key(EBNX_KeyPressed, (MPARAM)*d);
        auto* t = reinterpret_cast<TextBoxNode*>(Navigator_Foreground());
        (void)ClientProcessMessage(EBNX_TimerComplete, 0, t->keyTimer);  // the key's time runs out
      });
    }
    sendStart_ = hs().Now();
    wallStart_ = std::chrono::steady_clock::now();
    InTask([] { (void)Key(EBNX_Softkey, 2); });  // OK (33/14): the progress node submits the first
    for (size_t i = 0; i < emshost::Rec().submitted.size() && i < 12; i++) {
      Submit(emshost::Rec().submitted[i]);
      const size_t before = ToMmi(APPI_SMS_SEND_MSG_CNF).size() + ToMmi(APPI_SMS_SEND_MSG_ERR).size();
      if (!hs().RunUntil(
              [&] { return ToMmi(APPI_SMS_SEND_MSG_CNF).size() + ToMmi(APPI_SMS_SEND_MSG_ERR).size() > before; },
              90 * kSecond)) {
        ADD_FAILURE() << "no answer to segment " << i + 1 << Trail();
        break;
      }
      const bool cnf = ToMmi(APPI_SMS_SEND_MSG_ERR).size() == errors_;
      errors_ = ToMmi(APPI_SMS_SEND_MSG_ERR).size();
      answers.push_back(cnf ? APPI_SMS_SEND_MSG_CNF : APPI_SMS_SEND_MSG_ERR);
      lastAnswer_ = hs().Now();
      wallEnd_ = std::chrono::steady_clock::now();
      InTask([cnf] { (void)ClientProcessMessage(cnf ? EBNX_OpCompleteSuccess : EBNX_OpCompleteFail, 0, 0); });
    }
    return answers;
  }
  size_t errors_ = 0;
  u64 sendStart_ = 0, lastAnswer_ = 0;
  std::chrono::steady_clock::time_point wallStart_, wallEnd_;
};

// Written by keys: "Hello" in bold, a built-in picture, a longer plain text;
// sent to 1002 (held by the centre), acknowledged and kept in the outbox;
// the SUBMITs in the capture carry the formatting and the picture. Then a
// number too long for a TPDU ends in the failure acknowledgement.
TEST_F(EmsScreensLab, KeysWriteBoldTextAndAPictureAndSendItTo1002) {
  Ready("ems_screens_lab.pcap");
  if (HasFatalFailure()) return;
  ESTATUS started = ECriticalError;
  ASSERT_TRUE(InTask([&] {
    emshost::Reset();
    if (ClientInitApplication(0, 0, 0, 0, emshost::HEAP_SIZE, emshost::HeapArea()) != ENoError) return;
    started = emshost::StartLayer();
    emshost::SetClient([](u32 id, u32 type, u32 param) { return ClientProcessMessage(id, type, param); });
  }));
  ASSERT_EQ(started, ENoError);
  u32 front = 0;
  std::string text;
  ASSERT_TRUE(InTask([&] {
    (void)Navigator_Push(5, 0, 0);     // the messages menu
    (void)Key(EBNX_Softkey, 2);        // New message
    EditorMenu(0);                     // Text options
    (void)Key(EBNX_ScrollDown);        // Font size
    (void)Key(EBNX_ScrollDown);        // Bold
    (void)Key(EBNX_Softkey, 2);
    (void)Key(EBNX_Softkey, 2);        // Bold on
    for (const char* c = "Hello"; *c; c++) (void)Key(EBNX_Character, (MPARAM)(UCS2)*c);
    EditorMenu(0);                     // Text options
    (void)Key(EBNX_ScrollDown);
    (void)Key(EBNX_ScrollDown);
    (void)Key(EBNX_Softkey, 2);
    (void)Key(EBNX_ScrollDown);
    (void)Key(EBNX_Softkey, 2);        // Bold off
    EditorMenu(1);                     // Add picture
    (void)Key(EBNX_Softkey, 2);        // the header: the built-in set
    (void)Key(EBNX_Softkey, 2);        // picture 0
    for (int i = 0; i < 300; i++) (void)Key(EBNX_Character, (MPARAM)(UCS2)" EMS from the screens."[i % 22]);
    front = Front();
    UCS2 buf[400];
    EXTRACTTEXT x{buf, 400};
    if (Key(MU_ExtractText, reinterpret_cast<MPARAM>(&x)) == ENoError) text = emskit::Chars(buf, x.len);
  }, 10 * kSecond));
  ASSERT_EQ(front, NODE_EDITOR);
  EXPECT_EQ(text.substr(0, 5), "Hello");

  const std::vector<t_OperationType> answers = SendTo("1002");
  const size_t segments = emshost::Rec().submitted.size();
  EXPECT_EQ(segments, 3u);
  EXPECT_EQ(answers, std::vector<t_OperationType>(segments, APPI_SMS_SEND_MSG_CNF)) << Trail();
  std::string title;
  u16 outbox = 0;
  InTask([&] {
    if (Navigator_Foreground() != nullptr && Navigator_Foreground()->kind == NK_DIALOG)
      title = Narrow(reinterpret_cast<DialogNode*>(Navigator_Foreground())->text);
    u16 n = 0;
    FileInfo* list = nullptr;
    if (FS_ListSMS(MAILBOX_OUTBOX, &n, &list) == ENoError) FS_FreeFileInfo(list, n, 1);
    outbox = n;
    (void)Key(EBNX_Softkey, 2);  // the acknowledgement closed: the editor
  });
  EXPECT_EQ(title.substr(0, 7), "Send(" + std::to_string(segments) + ")");
  EXPECT_EQ(outbox, 1);
  if (segments > 0)
    std::printf("[ figures ] %zu segments: Send key to the last confirmation %.2f s virtual, %.2f s wall\n", segments,
              (double)(lastAnswer_ - sendStart_) / 1e9,
              std::chrono::duration<double>(wallEnd_ - wallStart_).count());

  // The centre holds them for 1002, the formatting and the picture (an
  // extended object, the 2-bit built-in picture) among their elements.
  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
  const std::vector<SMS_PACKET> held = CentreSegments("1002");
  EXPECT_GE(held.size(), segments) << CentreTexts();
  std::set<int> heldIeis;
  for (const SMS_PACKET& p : held) {
    const MByte* ud = p.TPDUData.iUserData;
    for (MUint at = 1; at + 1 < (MUint)ud[0] + 1u && at + 1 < SMS_USER_DATA; at += 2u + ud[at + 1]) heldIeis.insert(ud[at]);
  }
  EXPECT_TRUE(heldIeis.count(IEI_TEXTFORMAT) && heldIeis.count(IEI_EXTOBJ));

  // A number longer than the address field holds: refused before anything
  // goes to the supervisor, the failure acknowledgement, nothing more kept.
  // (The lab's centre takes a message for any number, so an unknown one is
  // confirmed and held here.)
  emshost::Rec().submitted.clear();
  const size_t requests = Of(APPI_SMS_SEND_MSG_REQ).size();
  EXPECT_TRUE(SendTo("123456789012345678901").empty());
  EXPECT_EQ(Of(APPI_SMS_SEND_MSG_REQ).size(), requests);
  std::string line;
  InTask([&] {
    if (Navigator_Foreground() != nullptr && Navigator_Foreground()->kind == NK_DIALOG)
      line = Narrow(reinterpret_cast<DialogNode*>(Navigator_Foreground())->lines[0].line->text);
    u16 n = 0;
    FileInfo* list = nullptr;
    if (FS_ListSMS(MAILBOX_OUTBOX, &n, &list) == ENoError) FS_FreeFileInfo(list, n, 1);
    outbox = n;
    Navigator_Pop(100);
  });
  EXPECT_EQ(line, "Message not sent");
  EXPECT_EQ(outbox, 1);

  EXPECT_TRUE(RunUntilIdle(30 * kSecond)) << Trail();
  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  // Nothing malformed; every SUBMIT tshark reassembles reads with its
  // elements, the text formatting among them. (Its LAPDm reassembly starts a
  // message sent on a new link after the link's first I frame, so a segment
  // on a fresh connection may not read at all; the centre's copy above has
  // them all.)
  EXPECT_EQ(rrmlab::Malformed(CaptureFile()), "");
  const std::string ieis = rrmlab::Run("tshark -n -r " + CaptureFile() +
                                       " -Y 'gsm_sms.tp-mti == 1' -T fields -e gsm_sms.ie_identifier 2>/dev/null");
  EXPECT_NE(ieis.find("0x0a"), std::string::npos) << ieis;
  std::printf("[ elements ] SUBMITs read from the capture: %s\n", ieis.c_str());
}

}  // namespace
