// The packer: alphabet and segment capacities, basic elements and extended
// objects, formatting carried over segments, protected objects, and the
// limits; the caller's message never changes.
#include "emsmsgkit.h"

namespace {
using namespace emskit;

// A message under test lives in ops_, while Parse fills the global gHeadTOp, so the fixture has
// two models to free.
class EmsPack : public Fixture {
 protected:
  // Tests also call this in mid-body to start another message, and the framework then runs it once
  // more at the end. Resetting each model after freeing it lets the repeated call find nothing
  // left to free. The heap check comes last, when both models are gone.
  void TearDown() override {
    DestroyEMSTagOps(&gHeadTOp);
    ResetEMSTagOps(&gHeadTOp);
    DestroyTList(ops_.EMSInfoList);
    ResetEMSTagOps(&ops_);
    ExpectHeapClean();
  }
  // A message in editor form of the given runs and objects.
  void Msg(std::vector<TInfo*> tags) {
    // Nothing is freed here: a test that builds a second message calls TearDown first, or the
    // first list would leak.
    ResetEMSTagOps(&ops_);
    ops_.boEditorFormat = 1;
    for (TInfo* t : tags) Append(&ops_, t);
  }
  std::vector<SMS_PACKET> Pack(ESTATUS* r = nullptr, MBool includeProtected = 0) {
    SMS_PACKET_LIST* out = nullptr;
    // The editor form is taken before packing and compared afterwards, so every test that packs
    // through this helper also checks that the caller's message is unchanged, on refusals too.
    const std::string before = Editor(&ops_);
    ESTATUS s = EMS_PackWithForwarding(&ops_, &out, includeProtected, 0);
    if (r != nullptr) *r = s;
    EXPECT_EQ(Editor(&ops_), before);
    // The segments are copied out before the list is freed, since the tests read them after this
    // returns.
    std::vector<SMS_PACKET> v = Segments(out);
    FreeSMS_PACKET_LIST(out);
    return v;
  }
  // The header elements of a segment, each as IEI and data.
  static std::vector<Bytes> Elements(const SMS_PACKET& p) {
    std::vector<Bytes> v;
    // The first octet is the header length, which doesn't count itself, so the elements occupy
    // octets 1 to ud[0]. The length octet of an element is left out of the result: 05 00 03 5A 02
    // 01 gives {00, 5A, 02, 01}.
    const MByte* ud = p.TPDUData.iUserData;
    if (!(p.TPDUData.iHeaderByte1 & TP_UDHI)) return v;
    for (MUint i = 1; i + 1 < 1u + ud[0] + 1;) {
      Bytes e = {ud[i]};
      e.insert(e.end(), ud + i + 2, ud + i + 2 + ud[i + 1]);
      v.push_back(e);
      i += 2 + ud[i + 1];
    }
    return v;
  }
  // Characters of a segment's text.
  static MUint TextChars(const SMS_PACKET& p) {
    const TPDU& t = p.TPDUData;
    // The header size in octets, with its length octet. In 7-bit text the header is rounded up to
    // whole septets: 6 octets are 48 bits, so (48 + 6) / 7 = 7 septets, and 160 - 7 leaves 153. An
    // escaped character counts as two here.
    const MUint h = (t.iHeaderByte1 & TP_UDHI) ? t.iUserData[0] + 1u : 0u;
    if (t.iDCS == 0x19) return (t.iUserDataLength - h) / 2;
    return t.iUserDataLength - (8 * h + 6) / 7;
  }
  EMSTagOps ops_ = {nullptr, 0, nullptr, 0, 0, 1, 0, nullptr};
};

// Cycles through s until n characters are made; s must not be empty, because its length is the
// divisor.
Text Repeat(const char* s, size_t n) {
  Text t;
  const size_t len = std::char_traits<char>::length(s);
  for (size_t i = 0; i < n; i++) t.push_back((UCS2)s[i % len]);
  return t;
}

TEST_F(EmsPack, TextAloneGoesInOneOrConcatenatedSegments) {
  Msg({TextRun(Repeat("abc", 160), FMT_DEFAULT)});
  std::vector<SMS_PACKET> s = Pack();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].TPDUData.iHeaderByte1, 0x01);
  EXPECT_EQ(s[0].TPDUData.iDCS, 0x11);
  EXPECT_EQ(s[0].TPDUData.iUserDataLength, 160);
  TearDown();
  Msg({TextRun(Repeat("abc", 161), FMT_DEFAULT)});
  s = Pack();
  ASSERT_EQ(s.size(), 2u);
  // 0x41 is the 0x01 of the single segment plus the user-data-header bit. The concatenation
  // element holds the reference 0x5A, the total of 2 and a sequence number that starts at 1.
  for (MUint i = 0; i < 2; i++) {
    EXPECT_EQ(s[i].TPDUData.iHeaderByte1, 0x41);
    EXPECT_EQ(s[i].TPDUData.iDCS, 0x11);
    EXPECT_EQ(Elements(s[i]), (std::vector<Bytes>{{0x00, 0x5A, 2, (MByte)(i + 1)}}));
  }
  // 161 characters split as 153 + 8: the 6-octet header costs 7 of the 160 septets.
  EXPECT_EQ(TextChars(s[0]), 153u);
  EXPECT_EQ(s[0].TPDUData.iUserDataLength, 160);
  EXPECT_EQ(TextChars(s[1]), 8u);
}

TEST_F(EmsPack, CapacitiesOfEachAlphabetAndReference) {
  struct Case {
    bool ucs2, ref16;
    MUint first;
  };
  // A segment has 140 octets. An 8-bit reference makes the header 6 octets, leaving 153 septets or
  // 134 / 2 = 67 UCS-2 characters. A 16-bit one makes it 7, leaving 152 septets or 133 / 2 = 66
  // characters with an octet over.
  for (const Case& c : {Case{false, false, 153}, Case{false, true, 152}, Case{true, false, 67}, Case{true, true, 66}}) {
    SCOPED_TRACE(c.first);
    emshost::Rec().ref16 = c.ref16;
    emshost::Rec().dcs = c.ucs2 ? EUnicode : EGsm7;
    Msg({TextRun(Repeat("xyz", 400), FMT_DEFAULT)});
    std::vector<SMS_PACKET> s = Pack();
    ASSERT_GT(s.size(), 1u);
    EXPECT_EQ(TextChars(s[0]), c.first);
    EXPECT_EQ(s[0].TPDUData.iDCS, c.ucs2 ? 0x19 : 0x11);
    EXPECT_EQ(s[0].TPDUData.iUserData[0], c.ref16 ? 6 : 5);
    TearDown();
  }
}

TEST_F(EmsPack, ACharacterOutsideTheAlphabetOrTheSettingChoosesUcs2) {
  Text t = Repeat("a", 70);
  // One such character turns the whole message to UCS-2; 70 characters then fill the 140 octets
  // exactly, so no header is needed.
  t[10] = 0x4E2D;
  Msg({TextRun(t, FMT_DEFAULT)});
  std::vector<SMS_PACKET> s = Pack();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].TPDUData.iDCS, 0x19);
  EXPECT_EQ(s[0].TPDUData.iHeaderByte1, 0x01);
  EXPECT_EQ(s[0].TPDUData.iUserDataLength, 140);
  TearDown();
  emshost::Rec().dcs = EUnicode;
  Msg({TextRun(T("plain"), FMT_DEFAULT)});
  s = Pack();
  EXPECT_EQ(s[0].TPDUData.iDCS, 0x19);
}

TEST_F(EmsPack, EscapedCharactersCountTwoSeptets) {
  Msg({TextRun(Repeat("{", 80), FMT_DEFAULT)});
  EXPECT_EQ(Pack().size(), 1u);
  TearDown();
  Msg({TextRun(Repeat("{", 81), FMT_DEFAULT)});
  std::vector<SMS_PACKET> s = Pack();
  ASSERT_EQ(s.size(), 2u);
  // 81 escaped characters need 162 septets. The first segment has room for 153, but an escape pair
  // is not split, so it takes 76 pairs, 152 septets, after the 7 of the header.
  EXPECT_EQ(s[0].TPDUData.iUserDataLength, 7 + 152);
  TearDown();
  // An object after two escaped characters stands at septet 4.
  Msg({TextRun(T("{}"), FMT_DEFAULT), Predefined(BT_PREDEFSOUND, 2), TextRun(T("ab"), FMT_DEFAULT)});
  s = Pack();
  EXPECT_EQ(Elements(s[0]), (std::vector<Bytes>{{IEI_PREDEFSOUND, 4, 2}}));
}

TEST_F(EmsPack, PicturesAndAnimationsTakeBasicElementsWhereTheyFit) {
  struct Case {
    const char* what;
    TInfo* (*make)();
    Bytes start;  // the element's IEI and first data bytes
  };
  // Extended objects start with reference, two length octets, control, type and two position
  // octets. The length covers the object's own fields and its bits: 2 + 16 * 16 * 2 / 8 = 66 for
  // the 2-bit picture, 4 + 4 * 32 = 132 for the 300 ms animation. The 12 x 12 picture needs 2 +
  // 144 / 8 = 20, so its rows are not padded to octets.
  const std::vector<Case> cases = {
      {"16 x 16 picture", [] { return Picture(16, 16, 1); }, {IEI_SMALLPIC, 1}},
      {"32 x 32 picture", [] { return Picture(32, 32, 1); }, {IEI_LARGEPIC, 1}},
      {"24 x 8 picture", [] { return Picture(24, 8, 1); }, {IEI_VARPIC, 1, 3, 8}},
      {"2-bit picture", [] { return Picture(16, 16, 2); }, {IEI_EXTOBJ, 0, 0, 66, 0, EO_BITMAP2, 0, 1, 16, 16}},
      {"40 x 40 picture", [] { return Picture(40, 40, 1); }, {IEI_EXTOBJ, 0, 0, 202, 0, EO_BITMAP1, 0, 1, 40, 40}},
      {"12 x 12 picture", [] { return Picture(12, 12, 1); }, {IEI_EXTOBJ, 0, 0, 20, 0, EO_BITMAP1, 0, 1, 12, 12}},
      {"16 x 16 animation", [] { return Picture(16, 16, 1, 4, 500, 1); }, {IEI_LARGEANIM, 1}},
      {"8 x 8 animation", [] { return Picture(8, 8, 1, 4, 500, 0); }, {IEI_SMALLANIM, 1}},
      {"300 ms animation", [] { return Picture(16, 16, 1, 4, 300, 3); }, {IEI_EXTOBJ, 0, 0, 132, 0, EO_ANIM1, 0, 1, 16, 16, 4, 0x23}},
      {"grey animation", [] { return Picture(8, 8, 2, 4, 500, 1); }, {IEI_EXTOBJ, 0, 0, 68, 0, EO_ANIM2, 0, 1, 8, 8, 4, 0x41}},
      {"50 ms animation", [] { return Picture(8, 8, 6, 2, 50, 17); }, {IEI_EXTOBJ, 0, 0, 100, 0, EO_ANIM6, 0, 1, 8, 8, 2, 0x01}},
      {"iMelody", [] { return Melody(20); }, {IEI_USERSOUND, 1, 'A'}},
      {"long iMelody", [] { return Melody(129); }, {IEI_EXTOBJ, 0, 0, 129, 0, EO_IMELODY, 0, 1, 'A'}},
      {"polyphonic", [] { return Melody(10, true); }, {IEI_EXTOBJ, 0, 0, 10, 0, EO_POLYPHONIC, 0, 1, 'A'}},
      {"vCard", [] { return Blob(BT_VCARD, 5); }, {IEI_EXTOBJ, 0, 0, 5, 0, EO_VCARD, 0, 1, 3}},
      {"vCalendar", [] { return Blob(BT_VCALENDAR, 5); }, {IEI_EXTOBJ, 0, 0, 5, 0, EO_VCALENDAR, 0, 1, 3}},
      {"predefined animation", [] { return Predefined(BT_PREDEFANIM, 7); }, {IEI_PREDEFANIM, 1, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Msg({TextRun(T("a"), FMT_DEFAULT), c.make(), TextRun(T("b"), FMT_DEFAULT)});
    std::vector<SMS_PACKET> s = Pack();
    ASSERT_FALSE(s.empty());
    std::vector<Bytes> e = Elements(s[0]);
    ASSERT_FALSE(e.empty());
    // A message of several segments has its concatenation element first, so the object is the last
    // element.
    const Bytes& last = e.back();
    EXPECT_EQ(Bytes(last.begin(), last.begin() + std::min(last.size(), c.start.size())), c.start);
    // The IEI is tested first because the prefixes of basic elements can be too short to have a
    // start[3]. The bound of 120 lies between the lengths that fit one segment here, up to 100,
    // and those that don't, from 129.
    EXPECT_EQ(s.size() > 1, c.start[0] == IEI_EXTOBJ && (c.start[3] > 120 || c.start[2] != 0));
    TearDown();
  }
}

TEST_F(EmsPack, FormattingContinuesInTheNextSegment) {
  TInfo* range = TextRun(Repeat("b", 150), 0x13);
  Msg({TextRun(Repeat("a", 100), FMT_DEFAULT), range, TextRun(Repeat("c", 50), FMT_DEFAULT)});
  std::vector<SMS_PACKET> s = Pack();
  ASSERT_EQ(s.size(), 3u);
  // The format element adds 5 octets, making an 11-octet header of 13 septets and leaving 147
  // characters: 100 plain and 47 of the range. The other 103 restart at position 0 of segment 2.
  EXPECT_EQ(Elements(s[0])[1], (Bytes{IEI_TEXTFORMAT, 100, 47, 0x13}));
  EXPECT_EQ(Elements(s[1])[1], (Bytes{IEI_TEXTFORMAT, 0, 103, 0x13}));
  EXPECT_EQ(Elements(s[2]).size(), 1u);
}

TEST_F(EmsPack, ProtectedObjectsGoOnlyWhenForwardingAllows) {
  TInfo* pic = Picture(16, 16, 1);
  pic->ControlData = CD_ODI;
  Msg({TextRun(T("ab"), FMT_DEFAULT), pic});
  std::vector<SMS_PACKET> s = Pack();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_TRUE(Elements(s[0]).empty());
  EXPECT_EQ(s[0].TPDUData.iHeaderByte1, 0x01);
  // The same message is packed again, now with the picture. Unprotected it would be a
  // small-picture element; as an extended object it has a control octet to carry CD_ODI.
  s = Pack(nullptr, 1);
  const std::vector<Bytes> e = Elements(s[0]);
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(Bytes(e[0].begin(), e[0].begin() + 6), (Bytes{IEI_EXTOBJ, 0, 0, 34, CD_ODI, EO_BITMAP1}));
}

TEST_F(EmsPack, ALargeObjectSpreadsOverSegments) {
  TInfo* card = Blob(BT_VCARD, 400);
  Msg({TextRun(T("see card"), FMT_DEFAULT), card});
  std::vector<SMS_PACKET> s = Pack();
  // 6 octets of header length and concatenation and 2 of element header leave 132 per segment.
  // Three segments would hold 396, less than the 7 + 400 octets of the object.
  ASSERT_EQ(s.size(), 4u);
  MUint data = 0;
  for (const SMS_PACKET& p : s) {
    std::vector<Bytes> e = Elements(p);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[1][0], IEI_EXTOBJ);
    data += (MUint)e[1].size() - 1;
  }
  EXPECT_EQ(data, 407u);
  // Packed segments are put in received form for a round trip. The model Parse returns is
  // gHeadTOp, so TearDown frees it.
  for (SMS_PACKET& p : s) p = AsReceived(p);
  EMSTagOps* back;
  ASSERT_EQ(Parse(s, &back), ENoError);
  EXPECT_EQ(Pdu(back), "8:" + Object(card) + " ");
}

TEST_F(EmsPack, WhatCannotBeWrittenIsRefusedWithNothingPacked) {
  TInfo* odd = Blob(BT_BINARY, 4);
  // An extended object of type 0x20 is one the packer has no way to write.
  odd->Type = IEI_EXTOBJ;
  odd->ExtendedType = 0x20;
  Msg({TextRun(T("ab"), FMT_DEFAULT), odd});
  ESTATUS r;
  EXPECT_TRUE(Pack(&r).empty());
  EXPECT_EQ(r, EInvalidDataType);
  SMS_PACKET_LIST* out = nullptr;
  EXPECT_EQ(EMS_Packer(nullptr, &out, 0), ENullsForbidden);
}

// Object data kept outside the layer's heap, shared by the working copy.
MByte g_Huge[40000];

TEST_F(EmsPack, MoreThan255SegmentsAreRefused) {
  // The segment count is a single octet. At 132 object octets per segment, 255 segments hold
  // 33,660, which lies between the two sizes.
  for (u32 size : {32000u, 34000u}) {
    TInfo* card = Blob(BT_VCARD, 1);
    // The blob's own buffer is freed before its pointer is replaced; otherwise the heap check
    // would find it.
    MemMgr_Deallocate(card->u.Bin.BlobData);
    card->u.Bin.BlobData = g_Huge;
    card->u.Bin.BlobLength = (u16)size;
    Msg({TextRun(T("big"), FMT_DEFAULT), card});
    ESTATUS r;
    std::vector<SMS_PACKET> s = Pack(&r);
    // Detached before TearDown, so that freeing the list never hands the static array to the heap.
    card->u.Bin.BlobData = nullptr;
    if (size == 32000u) {
      // 32,008 bytes of object in 134-byte parts.
      EXPECT_EQ(r, EOutOfMemory);  // the chain alone would not fit the heap
    } else {
      EXPECT_EQ(r, ENotEnoughSpace);
      EXPECT_TRUE(s.empty());
    }
    TearDown();
  }
}

}  // namespace
