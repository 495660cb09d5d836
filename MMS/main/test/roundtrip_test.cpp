// Messages packed and read back give the same editor form; every packed
// segment reads in a packet dissector with its header elements and text.
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "emsmsgkit.h"
#include "l3dissect.h"

namespace {
using namespace emskit;

// Runs a table of sample messages through the packer in two ways. One test packs each message,
// turns the segments into received ones, parses them and compares the editor form before and
// after. The other encodes every segment as a TPDU, has the packet dissector read them all in one
// run and looks for the header elements and the text in its output. Both use the fixture's Load
// and then Pack, and call TearDown after each message because the parse result is held in a
// global.
struct Message {
  const char* name;
  std::vector<TInfo*> (*make)();
  MUint segments;
  bool ref16 = false;  // concatenated with 16-bit references
};

// The count n is in characters, not in repeats: "Some text " with 465 gives 46 whole copies and
// then "Some ". The string must not be empty, as its length is the divisor.
Text Repeat(const char* s, size_t n) {
  Text t;
  const size_t len = std::char_traits<char>::length(s);
  for (size_t i = 0; i < n; i++) t.push_back((UCS2)s[i % len]);
  return t;
}

// The table is built once, but it holds functions rather than objects: each Load needs a fresh
// set, since the list takes the objects over and TearDown destroys them.
const std::vector<Message>& Messages() {
  static const std::vector<Message> m = {
      {"plain", [] { return std::vector<TInfo*>{TextRun(T("Hello world"), FMT_DEFAULT)}; }, 1},
      {"formats",
       [] {
         return std::vector<TInfo*>{TextRun(T("bold "), 0x13), TextRun(T("italic "), 0x23), TextRun(T("under "), 0x43),
                                    TextRun(T("struck "), 0x83), TextRun(T("large\n"), 0x07),
                                    TextRun(T("centred\n"), 0x01), TextRun(T("right bold"), 0x12)};
       },
       1},
      {"every object",
       [] {
         return std::vector<TInfo*>{TextRun(T("a"), FMT_DEFAULT), Predefined(BT_PREDEFSOUND, 3),
                                    Predefined(BT_PREDEFANIM, 2), TextRun(T("b"), FMT_DEFAULT),
                                    Picture(16, 16, 1), Picture(32, 32, 1, 1, 0, 1, 9), Picture(24, 8, 1),
                                    TextRun(T("c"), 0x13), Picture(16, 16, 2), Picture(8, 8, 6),
                                    Picture(16, 16, 1, 4, 500, 1), Picture(8, 8, 1, 4, 500, 0),
                                    Picture(8, 8, 1, 4, 300, 3), Picture(8, 8, 2, 2, 800, 0),
                                    TextRun(T("d"), FMT_DEFAULT), Melody(30), Melody(150), Melody(12, true),
                                    Blob(BT_VCARD, 60), Blob(BT_VCALENDAR, 40), TextRun(T("e"), FMT_DEFAULT)};
       },
       8, true},
      {"escapes",
       [] {
         // The brackets, braces, bar, tilde and caret are in the extension table of the GSM
         // alphabet and take two septets each, so the ten characters of the first run need 17.
         return std::vector<TInfo*>{TextRun(T("x[1]{2}|~^"), FMT_DEFAULT), TextRun(u"\u20AC\\ bold", 0x13),
                                    Picture(16, 16, 1), TextRun(T(" end {"), FMT_DEFAULT), Blob(BT_VCARD, 20)};
       },
       1},
      {"ucs2",
       [] {
         // The Chinese characters are not in the GSM alphabet, which puts the whole message in
         // UCS2: 3 + 2 + 90 characters make 190 octets, more than the 140 of one message even
         // before the picture.
         return std::vector<TInfo*>{TextRun(u"\u4E2D\u6587 ", FMT_DEFAULT), TextRun(u"\u7C97\u4F53", 0x13),
                                    Picture(16, 16, 1), TextRun(Repeat("long ", 90), 0x23)};
       },
       2, true},
      {"ten segments",
       [] {
         return std::vector<TInfo*>{TextRun(Repeat("Some text ", 465), FMT_DEFAULT), TextRun(Repeat("bold ", 200), 0x13),
                                    Picture(16, 16, 1), TextRun(Repeat("more ", 30), FMT_DEFAULT),
                                    Blob(BT_VCARD, 400), Picture(32, 32, 1), TextRun(T("end"), FMT_DEFAULT)};
       },
       10},
      {"paragraphs",
       [] {
         return std::vector<TInfo*>{TextRun(T("line one\nline two\r"), FMT_DEFAULT), Predefined(BT_PREDEFSOUND, 1),
                                    TextRun(T("three\n\nfive"), 0x11)};
       },
       1},
  };
  return m;
}

class EmsRoundTrip : public Fixture {
 protected:
  // Runs after each message and once more at the end of the test, so it must also work on lists
  // that are already empty; the resets after the destroy calls provide for that. The heap check
  // comes last, when nothing may be left allocated.
  void TearDown() override {
    DestroyEMSTagOps(&gHeadTOp);
    ResetEMSTagOps(&gHeadTOp);
    DestroyTList(ops_.EMSInfoList);
    ResetEMSTagOps(&ops_);
    ExpectHeapClean();
  }
  // The message in the editor form that a parse gives.
  void Load(const Message& m) {
    emshost::Rec().ref16 = m.ref16;
    ResetEMSTagOps(&ops_);
    ops_.boEditorFormat = 1;
    for (TInfo* t : m.make()) Append(&ops_, t);
    ASSERT_EQ(TagManager_ConvertToPDUMode(&ops_), ENoError);
    ASSERT_EQ(TagManager_PostParse(&ops_), ENoError);
  }
  // The segments are copied into the vector before the packer's list is freed, so callers have no
  // list to release.
  std::vector<SMS_PACKET> Pack() {
    SMS_PACKET_LIST* out = nullptr;
    EXPECT_EQ(EMS_Packer(&ops_, &out, 0), ENoError);
    std::vector<SMS_PACKET> v = Segments(out);
    FreeSMS_PACKET_LIST(out);
    return v;
  }
  EMSTagOps ops_ = {nullptr, 0, nullptr, 0, 0, 1, 0, nullptr};
};

TEST_F(EmsRoundTrip, PackedMessagesReadBackTheSame) {
  for (const Message& m : Messages()) {
    SCOPED_TRACE(m.name);
    Load(m);
    // Taken before packing, so the comparison is with the message as it was loaded.
    const std::string editor = Editor(&ops_);
    std::vector<SMS_PACKET> segs = Pack();
    EXPECT_EQ(segs.size(), m.segments);
    for (SMS_PACKET& p : segs) p = AsReceived(p);
    EMSTagOps* back;
    ASSERT_EQ(Parse(segs, &back), ENoError);
    ASSERT_EQ(TagManager_PostParse(back), ENoError);
    EXPECT_EQ(Editor(back), editor);
    TearDown();
  }
}

// ---- The dissector ----------------------------------------------------------------

bool Installed() { return std::system("command -v tshark >/dev/null && command -v text2pcap >/dev/null") == 0; }

// Each TPDU in an RP-DATA from the phone; the dissector's text per frame.
std::vector<std::string> Dissect(const std::vector<Bytes>& tpdus) {
  // The leading 7 counts the type octet and the six octets of digits after it.
  const Bytes sca = {7, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50};
  std::vector<Bytes> rps;
  for (size_t i = 0; i < tpdus.size(); i++) {
    // Message type, message reference and an empty originator address; the service centre's
    // address follows as the destination, then the TPDU behind its length octet.
    Bytes rp = {0x00, (MByte)i, 0x00};
    rp.insert(rp.end(), sca.begin(), sca.end());
    rp.push_back((MByte)tpdus[i].size());
    rp.insert(rp.end(), tpdus[i].begin(), tpdus[i].end());
    rps.push_back(rp);
  }
  // With reassembly off, each frame shows the text of its own segment.
  return fixture_SplitFrames(fixture_DissectUserFrames("gsm_a_rp", rps, "-o gsm_sms.reassemble:FALSE"));
}

// The identifiers of a segment's header elements, in order.
std::vector<MByte> Ieis(const SMS_PACKET& p) {
  std::vector<MByte> v;
  const MByte* ud = p.TPDUData.iUserData;
  // Without the header flag the user data begins with text, and its first octet is no length.
  if (!(p.TPDUData.iHeaderByte1 & TP_UDHI)) return v;
  // The first octet is the header's length, and each element takes two octets plus its data. For
  // 05 00 03 and three data octets, i = 1 gives identifier 00, the next i is 1 + 2 + 3 = 6, and
  // the loop ends at 1 + 5.
  for (MUint i = 1; i < 1u + ud[0]; i += 2u + ud[i + 1]) v.push_back(ud[i]);
  return v;
}

std::string Utf8(const UCS2* t, MUint n) {
  std::string s;
  for (MUint i = 0; i < n; i++) {
    const UCS2 c = t[i];
    if (c == '\n' || c == '\r') {
      s += c == '\n' ? "\\n" : "\\r";  // as the dissector shows them
    } else if (c < 0x80) {
      s += (char)c;
    } else if (c < 0x800) {
      s += (char)(0xC0 | c >> 6);
      s += (char)(0x80 | (c & 0x3F));
    } else {
      // Three bytes for the rest of the 16-bit range: 0x20AC becomes E2 82 AC.
      s += (char)(0xE0 | c >> 12);
      s += (char)(0x80 | ((c >> 6) & 0x3F));
      s += (char)(0x80 | (c & 0x3F));
    }
  }
  return s;
}

TEST_F(EmsRoundTrip, EverySegmentReadsInAPacketDissector) {
  if (!Installed()) GTEST_SKIP() << "tshark or text2pcap not installed";
  std::vector<Bytes> tpdus;
  std::vector<std::vector<MByte>> ieis;
  std::vector<std::string> texts;
  for (const Message& m : Messages()) {
    Load(m);
    for (const SMS_PACKET& p : Pack()) {
      MByte* out = nullptr;
      MByte len = 0;
      ASSERT_EQ(SmsToBytestream(&p, 0, &out, &len), ENoError);
      tpdus.emplace_back(out, out + len);
      MemMgr_Deallocate(out);
      ieis.push_back(Ieis(p));
      // The segment's own text, as the layer reads it.
      SMS_PACKET rx = AsReceived(p);
      SMS_PACKET* one = &rx;
      EMSTagOps* ops;
      // One segment is parsed alone, even when it belongs to a longer message, because the
      // dissector sees it alone too.
      ASSERT_EQ(EMSParser(&one, 1, &ops), ENoError);
      texts.push_back(Utf8(ops->VanillaText, ops->VTextLen));
      DestroyEMSTagOps(ops);
      // Clears the global before the next parse, and before TearDown destroys it again.
      ResetEMSTagOps(&gHeadTOp);
    }
    TearDown();
  }
  const std::vector<std::string> frames = Dissect(tpdus);
  ASSERT_EQ(frames.size(), tpdus.size());
  for (size_t i = 0; i < frames.size(); i++) {
    SCOPED_TRACE(i);
    const std::string& f = frames[i];
    EXPECT_EQ(f.find("Malformed"), std::string::npos) << f;
    size_t at = 0;
    for (MByte iei : ieis[i]) {
      char id[8];
      std::snprintf(id, sizeof id, "0x%02x", iei);
      // The search goes on from the last hit, so the elements must appear in the segment's order
      // and a repeated identifier needs a line of its own.
      at = f.find(std::string("Information Element Identifier: ") + id, at);
      ASSERT_NE(at, std::string::npos) << "element " << Hex(iei) << "\n" << f;
      at++;
    }
    // A segment may carry objects only. Otherwise the first 40 bytes of the UTF-8 text are enough
    // to recognise it.
    if (!texts[i].empty()) {
      EXPECT_NE(f.find("SMS text: " + texts[i].substr(0, 40)), std::string::npos) << f;
    }
  }
}

}  // namespace
