// TPDUs written by the layer, read by a packet dissector: each one in an
// RP-DATA of its direction on a user link type. No frame is malformed and
// the dissector shows the fields and texts built.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "emshost.h"
#include "emsnav.h"
#include "emsui.h"
#include "l3dissect.h"

namespace {

// Builds SMS TPDUs with the layer's own packers, wraps each in an RP-DATA message and checks the
// text tshark prints for it. One test fills packets by hand, serialises them and also parses the
// bytes back. The other lets the EMS packer and the progress node produce the SUBMITs, which the
// host records. The fixture sets up the layer's heap before any packet is serialised, because the
// serialiser's output buffer is returned to that heap. Without tshark and text2pcap the tests are
// skipped.
typedef std::vector<MByte> Bytes;
// The leading 7 counts the type octet and the six digit octets after it, so the array goes into an
// RP address field as it stands.
const Bytes kSca = {7, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};

bool Installed() { return std::system("command -v tshark >/dev/null && command -v text2pcap >/dev/null") == 0; }

// The RP-DATA around a TPDU: network to MS for a DELIVER (the centre as
// originator), MS to network for a SUBMIT (the centre as destination).
Bytes RpData(const Bytes& tpdu, MByte ref) {
  // Bit 0 of the first TPDU octet tells SUBMIT (1) from DELIVER (0), so the TPDU must not be
  // empty.
  bool submit = tpdu[0] & 1;
  Bytes rp = {(MByte)(submit ? 0x00 : 0x01), ref};
  // Both address fields must be present, originator first; the unused one is a single zero length
  // octet, before the centre in a SUBMIT and after it in a DELIVER.
  if (submit) rp.push_back(0);
  rp.insert(rp.end(), kSca.begin(), kSca.end());
  if (!submit) rp.push_back(0);
  rp.push_back((MByte)tpdu.size());
  rp.insert(rp.end(), tpdu.begin(), tpdu.end());
  return rp;
}

// The dissector's text of each frame.
std::vector<std::string> Dissect(const std::vector<Bytes>& tpdus) {
  std::vector<Bytes> rps;
  // The index doubles as the RP message reference, which would wrap after 256 TPDUs.
  for (size_t i = 0; i < tpdus.size(); i++) rps.push_back(RpData(tpdus[i], (MByte)i));
  return fixture_SplitFrames(fixture_DissectUserFrames("gsm_a_rp", rps));
}

class UiDissected : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Installed()) GTEST_SKIP() << "tshark or text2pcap not installed";
    emshost::Reset();
    ASSERT_TRUE(MemMgr_Initialise(emshost::HeapArea(), emshost::HEAP_SIZE));
  }
  // A packet to +4412345 (SUBMIT) or from it (DELIVER).
  SMS_PACKET Packet(MByte first, MByte dcs) {
    SMS_PACKET p;
    InitialiseSMS_PACKET(&p);
    p.TPDUData.iHeaderByte1 = first;
    p.TPDUData.iMessRef = 0x42;
    // Counts digits, not octets: seven digits fill four octets, nibbles swapped, with F padding
    // the last.
    p.TPDUData.iOrigAddrLen = 7;
    p.TPDUData.iOrigAddrType = 0x91;
    const MByte digits[4] = {0x44, 0x21, 0x43, 0xF5};
    MEM_CPY(p.TPDUData.iOrigAddr, digits, 4);
    p.TPDUData.iDCS = dcs;
    // Swapped BCD as well: 0x51 in third place reads as day 15, which the first test looks for.
    const MByte scts[7] = {0x62, 0x21, 0x51, 0x32, 0x54, 0x00, 0x00};
    if (!(first & 1)) MEM_CPY(p.TPDUData.iSCTimeStamp, scts, 7);
    return p;
  }
  void SevenBit(SMS_PACKET* p, const std::u16string& text, const Bytes& header = {}) {
    MByte* ud = p->TPDUData.iUserData;
    MUint h = 0;
    if (!header.empty()) {
      p->TPDUData.iHeaderByte1 |= TP_UDHI;
      ud[0] = (MByte)header.size();
      MEM_CPY(ud + 1, header.data(), (u32)header.size());
      h = (MUint)header.size() + 1;
    }
    MUint bits = PackSevenBitsToEight(ud + h, (const UCS2*)text.data(), h, (MUint)text.size());
    // With 7-bit text the length counts septets, header included, rounded up. A 5-byte header
    // gives h = 6, and its 48 bits take 7 septets with one fill bit; 22 septets of text then make
    // 29.
    p->TPDUData.iUserDataLength = (MByte)((8 * h + bits + 6) / 7);
  }
  Bytes Stream(const SMS_PACKET& p) {
    MByte* out = nullptr;
    MByte len = 0;
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(SmsToBytestream(&p, 0, &out, &len), ENoError);
    Bytes b(out, out + len);
    MemMgr_Deallocate(out);
    return b;
  }
};

TEST_F(UiDissected, SubmitsAndDeliversAsBuilt) {
  std::vector<Bytes> tpdus;
  // Runs parallel to tpdus: wants[i] holds the texts looked for in frame i.
  std::vector<std::vector<std::string>> wants;
  SMS_PACKET p = Packet(0x04, 0x00);
  SevenBit(&p, u"hellohello");
  tpdus.push_back(Stream(p));
  wants.push_back({"SMS-DELIVER", "TP-OA Digits: 4412345", "SMS text: hellohello", "Day: 15"});
  p = Packet(0x01, 0x00);
  // The header is a concatenation element: id 0, length 3, reference 0x2A (42), two parts, part 1.
  // The euro sign and brackets are GSM extension characters of two septets each.
  SevenBit(&p, u"Part one \u20ac[x]^{}", {0x00, 0x03, 0x2A, 0x02, 0x01});
  tpdus.push_back(Stream(p));
  wants.push_back({"SMS-SUBMIT", "TP-DA Digits: 4412345", "TP-MR: 66", "Message identifier: 42",
                   "Message parts: 2", "SMS text: Part one \u20ac[x]^{}"});
  // The shift binds tighter than the OR, so format 2 lands in bits 3 and 4: 0x01 | 0x10 = 0x11.
  p = Packet(0x01 | TP_VPF_RELATIVE << 3, 0x04);
  p.TPDUData.iUserDataLength = 3;
  MEM_CPY(p.TPDUData.iUserData, "\x01\xFF\x7E", 3);
  tpdus.push_back(Stream(p));
  wants.push_back({"relative format (2)", "TP-Validity-Period", "8 bit data"});
  p = Packet(0x01 | TP_VPF_ABSOLUTE << 3, 0x08);
  const std::u16string han = u"\u4e2d\u6587 ok";
  // Five UTF-16 units become ten octets; for UCS2 the length counts octets, not characters.
  p.TPDUData.iUserDataLength = (MByte)PackUCS2ToEight(p.TPDUData.iUserData, (const UCS2*)han.data(), 5);
  tpdus.push_back(Stream(p));
  wants.push_back({"absolute format (3)", "UCS2 (16 bit)", "SMS text: \u4e2d\u6587 ok"});
  p = Packet(0x04, 0x08);
  p.TPDUData.iUserDataLength = (MByte)PackUCS2ToEight(p.TPDUData.iUserData, (const UCS2*)han.data(), 5);
  tpdus.push_back(Stream(p));
  wants.push_back({"SMS-DELIVER", "SMS text: \u4e2d\u6587 ok"});
  const std::vector<std::string> frames = Dissect(tpdus);
  // Must stop the test on a mismatch, because the loop indexes tpdus and wants by frame number.
  ASSERT_EQ(frames.size(), tpdus.size());
  for (size_t i = 0; i < frames.size(); i++) {
    EXPECT_EQ(frames[i].find("Malformed"), std::string::npos) << frames[i];
    for (const std::string& w : wants[i]) EXPECT_NE(frames[i].find(w), std::string::npos) << w << "\n" << frames[i];
    // Read back to the same bytes.
    SMS_PACKET back;
    ASSERT_EQ(BytestreamToSms(tpdus[i].data(), (u32)tpdus[i].size(), 0, &back), ENoError) << i;
    EXPECT_EQ(Stream(back), tpdus[i]) << i;
  }
}

// An EMS message (a bold run and a 16 x 16 picture) packed and sent to
// "+1234567" by the progress node, each part confirmed by the host.
TEST_F(UiDissected, TheProgressNodesSubmitsCarryTheMessage) {
  ASSERT_EQ(ClientInitApplication(0, 0, 0, 0, emshost::HEAP_SIZE, emshost::HeapArea()), ENoError);
  emshost::SetClient([](u32 id, u32 type, u32 param) { return ClientProcessMessage(id, type, param); });
  EMSTagOps* ops = nullptr;
  ASSERT_EQ(TagQueue_Create(&ops), ENoError);
  ops->boEditorFormat = 1;
  std::u16string text(200, u'x');
  TInfo* bold = TagManager_CreateFormattedTextTag((const UCS2*)text.data(), 200, FMT_DEFAULT | FMT_BOLD);
  TagManager_InsertTagIntoList(ops, nullptr, bold);
  TInfo* pic = CreateTInfo();
  pic->BaseType = BT_PICTURE;
  pic->u.Anim = ANIM{0, 1, 1, 16, 16, 1, 0, nullptr, 0, 0};
  // 16 x 16 pixels at one bit each take 32 bytes.
  MByte* bits = static_cast<MByte*>(MemMgr_Allocate(32));
  for (int i = 0; i < 32; i++) bits[i] = (MByte)(i * 5);
  pic->u.Anim.AnimData = bits;
  TagManager_InsertTagIntoList(ops, bold, pic);
  SMS_PACKET_LIST* chain = nullptr;
  ASSERT_EQ(EMS_Packer(ops, &chain, 0), ENoError);
  static MByte number[] = "+1234567";
  ProgressDataIn* data = ProgressDataIn_New(chain, number, 1, 1, 0);
  ASSERT_GE(data->count, 2);
  // Starts at a value other than the expected 1, so the later check proves that the node wrote its
  // result.
  MByte result = 9;
  ASSERT_EQ(Navigator_Push(PROGRESS_ROW, reinterpret_cast<MPARAM>(data), reinterpret_cast<MPARAM>(&result)),
            ENoError);
  // Each success event confirms one part until the node stack is empty; the limit of ten keeps a
  // node that never closes from hanging the test.
  for (int guard = 0; guard < 10 && Navigator_Foreground() != nullptr; guard++)
    ClientProcessMessage(EBNX_OpCompleteSuccess, 0, 0);
  EXPECT_EQ(result, 1);
  std::vector<Bytes> tpdus;
  for (const auto& t : emshost::Rec().submitted) tpdus.push_back(t);
  const std::vector<std::string> frames = Dissect(tpdus);
  ASSERT_EQ(frames.size(), tpdus.size());
  // Gathered over all frames, as either element may sit in any one segment.
  bool formatting = false, picture = false;
  for (const std::string& f : frames) {
    EXPECT_EQ(f.find("Malformed"), std::string::npos) << f;
    EXPECT_NE(f.find("SMS-SUBMIT"), std::string::npos) << f;
    EXPECT_NE(f.find("TP-DA Digits: 1234567"), std::string::npos) << f;
    EXPECT_NE(f.find("Type of number: International (1)"), std::string::npos) << f;
    formatting |= f.find("IE: Text Formatting") != std::string::npos && f.find("Style bold: On") != std::string::npos;
    // Accepts both capitalisations of the label.
    picture |= f.find("IE: Small Picture") != std::string::npos || f.find("IE: Small picture") != std::string::npos;
  }
  EXPECT_TRUE(formatting) << frames[0];
  EXPECT_TRUE(picture) << frames.back();
  TagQueue_Destroy(ops);
  emshost::SetClient(nullptr);
}

}  // namespace
