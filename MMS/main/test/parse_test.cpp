// Received segments into the tag model: text of every alphabet after its
// header, positions in septets made characters, each kind of element, the
// gathering of objects and compressed streams over segments, and what bad
// headers and streams do.
#include "emsmsgkit.h"

namespace {
using namespace emskit;

// There is no TearDown of its own here, so a test destroys the model after each successful parse;
// after a failed one there is nothing to destroy.
class EmsParse : public Fixture {};

// Plain letters take one septet each, so in this text character and septet counts agree.
Text Letters(size_t n) {
  Text t;
  for (size_t i = 0; i < n; i++) t.push_back((UCS2)('a' + i % 26));
  return t;
}

// Steps of 7 modulo 256 don't repeat a value within 256 bytes, so a lost, doubled or misplaced
// part shows in a comparison. The seed sets apart data used side by side.
Bytes Bitmap(size_t n, MByte seed = 1) {
  Bytes b;
  for (size_t i = 0; i < n; i++) b.push_back((MByte)(i * 7 + seed));
  return b;
}

// An extended-object element: header fields, then the data given.
Bytes ExtObj(MByte ref, u16 length, MByte control, MByte type, u16 pos, const Bytes& data) {
  // The 7 counts reference, two length octets, control, type and two position octets. The declared
  // length is a separate argument, so that an object can continue in a later segment or contradict
  // its data.
  Bytes e = {IEI_EXTOBJ, (MByte)(7 + data.size()), ref, (MByte)(length >> 8), (MByte)length, control, type,
             (MByte)(pos >> 8), (MByte)pos};
  return e + data;
}

TEST_F(EmsParse, SevenBitTextAfterAHeaderStartsAfterItsFillBits) {
  const Text text = Letters(153);
  std::vector<SMS_PACKET> segs = {Deliver(Concat8(1, 1, 1), text)};
  // The header's 6 octets are 48 bits; one fill bit brings the text to a septet boundary, so 7 +
  // 153 = 160.
  ASSERT_EQ(segs[0].TPDUData.iUserDataLength, 160);
  EMSTagOps* ops;
  ASSERT_EQ(Parse(segs, &ops), ENoError);
  // The parser fills one global model and returns its address, so a model must be destroyed before
  // the next parse.
  EXPECT_EQ(ops, &gHeadTOp);
  EXPECT_EQ(VText(ops), text);
  EXPECT_EQ(Ptr(ops->EMSInfoList), nullptr);
  DestroyEMSTagOps(ops);
  ExpectHeapClean();
}

TEST_F(EmsParse, TextOfEveryAlphabetJoinsOverSegments) {
  const Text ucs = u"\u4E2D\u6587 text";
  // The default coding is 7-bit, where each brace takes two septets but becomes one character;
  // 0x04 is 8-bit data and 0x08 is UCS-2. All end up in one UCS-2 text.
  std::vector<SMS_PACKET> segs = {Deliver(Concat8(9, 3, 1), T("seven {bit} ")),
                                  Deliver(Concat8(9, 3, 2), T("eight bit "), 0x04),
                                  Deliver(Concat8(9, 3, 3), ucs, 0x08)};
  EMSTagOps* ops;
  ASSERT_EQ(Parse(segs, &ops), ENoError);
  EXPECT_EQ(VText(ops), T("seven {bit} eight bit ") + ucs);
  DestroyEMSTagOps(ops);
}

TEST_F(EmsParse, MissingSegmentsAreSkipped) {
  SMS_PACKET a = Deliver(Bytes{IEI_TEXTFORMAT, 3, 0, 2, 0x13}, T("ab")), b = Deliver({}, T("cd"));
  SMS_PACKET* segs[3] = {nullptr, &a, &b};
  EMSTagOps* ops;
  ASSERT_EQ(EMSParser_ParseFromPDUArray(segs, 3, &ops), ENoError);
  EXPECT_EQ(VText(ops), T("abcd"));
  // The PDU form reads position, F, length and format: two characters from 0. The null entry
  // before the segment shifts nothing.
  EXPECT_EQ(Pdu(ops), "0:F2/13 ");
  DestroyEMSTagOps(ops);
  // A null array is taken as a message without segments, whatever the count says, and still gives
  // a model to destroy.
  ASSERT_EQ(EMSParser_ParseFromPDUArray(nullptr, 2, &ops), ENoError);
  EXPECT_EQ(ops->VTextLen, 0);
  DestroyEMSTagOps(ops);
  ExpectHeapClean();
}

TEST_F(EmsParse, PositionsInSeptetsBecomeCharactersOfTheirSegment) {
  // Segment 2: a euro (two septets) among the first ten septets, an animation
  // at septet 10 and bold over septets 0-9.
  std::vector<SMS_PACKET> segs = {
      Deliver(Concat8(4, 2, 1), Letters(153)),
      Deliver(Concat8(4, 2, 2) + Bytes{IEI_PREDEFANIM, 2, 10, 1, IEI_TEXTFORMAT, 3, 0, 10, 0x13},
              u"\u20ACabcdefghijk")};
  EMSTagOps* ops;
  ASSERT_EQ(Parse(segs, &ops), ENoError);
  // The ten septets hold the euro and eight letters, 9 characters, so the range gets length 9. The
  // animation follows them at 153 + 9 = 162, since segment 1 holds 153 characters.
  EXPECT_EQ(Pdu(ops), "153:F9/13 162:<2 #1> ");
  DestroyEMSTagOps(ops);
}

TEST_F(EmsParse, EqualPositionsKeepTheirOrderOfArrival) {
  std::vector<SMS_PACKET> segs = {
      Deliver(Bytes{IEI_PREDEFSOUND, 2, 3, 1, IEI_TEXTFORMAT, 3, 3, 2, 0x13, IEI_PREDEFSOUND, 2, 3, 2,
                    IEI_PREDEFSOUND, 2, 1, 4},
              T("abcdef"))};
  EMSTagOps* ops;
  ASSERT_EQ(Parse(segs, &ops), ENoError);
  std::string order;
  for (const TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next)
    order += std::to_string(t->Position) + (t->BaseType == BT_TEXT ? "F" : "S" + std::to_string(t->u.Sound.SoundNo)) + " ";
  // The last element, at position 1, goes to the front; the three at position 3 stay as they came,
  // with the formatting between the two sounds.
  EXPECT_EQ(order, "1S4 3S1 3F 3S2 ");
  DestroyEMSTagOps(ops);
}

TEST_F(EmsParse, ElementsBecomeTagsOrAreIgnored) {
  struct Case {
    const char* what;
    Bytes elements;
    std::string pdu;  // the start of the PDU form; empty: no tag
  };
  const Bytes pic32 = Bitmap(32), pic128 = Bitmap(128);
  // Element lengths count the position octet: 33 is 1 + 32 bytes of bitmap, and 27 is 1 + 2 size
  // octets + 3 * 8 bytes. In the animation object, 0x23 reads as 300 ms repeated 3 times. The
  // vCard declared as 2 bytes but carrying 3 yields no tag.
  const std::vector<Case> cases = {
      {"formatting with colour", {IEI_TEXTFORMAT, 4, 0, 5, 0x10, 0x07}, ""},
      {"formatting", {IEI_TEXTFORMAT, 3, 1, 5, 0x10}, "1:F5/10 "},
      {"predefined sound", {IEI_PREDEFSOUND, 2, 2, 3}, "2:<1 #3> "},
      {"predefined sound of a wrong length", {IEI_PREDEFSOUND, 3, 2, 3, 0}, ""},
      {"user sound", {IEI_USERSOUND, 4, 0, 'a', 'b', 'c'}, "0:<6 m3 p0 s"},
      {"unknown predefined animation", {IEI_PREDEFANIM, 2, 0, 99}, "0:<2 #99> "},
      {"small picture", Bytes{IEI_SMALLPIC, 33, 4} + pic32, "4:<4 16x16x1 bpp1 s"},
      {"large picture", Bytes{IEI_LARGEPIC, 129, 4} + pic128, "4:<4 32x32x1 bpp1 s"},
      {"large animation", Bytes{IEI_LARGEANIM, 129, 0} + pic128, "0:<5 16x16x4 bpp1 500ms r1 s"},
      {"small animation", Bytes{IEI_SMALLANIM, 33, 0} + pic32, "0:<5 8x8x4 bpp1 500ms r1 s"},
      {"variable picture", Bytes{IEI_VARPIC, 27, 0, 3, 8} + Bitmap(24), "0:<4 24x8x1 bpp1 s"},
      {"reuse of an unknown reference", {IEI_REUSEOBJ, 3, 5, 0, 0}, ""},
      {"unknown and reserved elements", {0x01, 1, 0, 0x18, 2, 0, 0, 0x09, 1, 0}, ""},
      {"unsupported compression", {IEI_COMPRESSION, 6, 0x01, 0, 3, 1, 2, 3}, ""},
      {"object with reserved control bits", ExtObj(0, 3, 0x04, EO_VCARD, 0, {1, 2, 3}), ""},
      {"object of an unknown type", ExtObj(0, 3, 0, 0x40, 0, {1, 2, 3}), ""},
      {"object shorter than its length field", ExtObj(0, 2, 0, EO_VCARD, 0, {1, 2, 3}), ""},
      {"animation object", ExtObj(0, 4 + 32, 0, EO_ANIM1, 2, Bytes{8, 8, 4, 0x23} + pic32),
       "2:<5 8x8x4 bpp1 300ms r3 s"},
      {"grey picture object", ExtObj(0, 2 + 64, 0, EO_BITMAP2, 1, Bytes{16, 16} + Bitmap(64)),
       "1:<4 16x16x1 bpp2 s"},
      {"vCalendar object", ExtObj(0, 3, 0, EO_VCALENDAR, 2, {7, 8, 9}), "2:<9 3 s"},
      {"polyphonic object", ExtObj(0, 3, 0, EO_POLYPHONIC, 2, {7, 8, 9}), "2:<6 m0 p3 s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SMS_PACKET> segs = {Deliver(c.elements, T("abcdef"))};
    EMSTagOps* ops;
    ASSERT_EQ(Parse(segs, &ops), ENoError);
    // The text must survive whatever becomes of the elements, ignored ones included.
    EXPECT_EQ(VText(ops), T("abcdef"));
    // Comparing a prefix spares the cases from spelling out the rest of the form. An empty prefix
    // matches anything, so the next check is what proves that no tag was made.
    EXPECT_EQ(Pdu(ops).substr(0, c.pdu.size()), c.pdu);
    EXPECT_EQ(ops->EMSInfoList == nullptr, c.pdu.empty());
    DestroyEMSTagOps(ops);
    ExpectHeapClean();
  }
}

TEST_F(EmsParse, AnUnknownPredefinedAnimationShowsTheBuiltInOne) {
  std::vector<SMS_PACKET> segs = {Deliver(Bytes{IEI_PREDEFANIM, 2, 0, 99}, T("x"))};
  EMSTagOps* ops;
  ASSERT_EQ(Parse(segs, &ops), ENoError);
  const ANIM& a = ops->EMSInfoList->u.Anim;
  const MByte* data = a.AnimData;
  // Comparing addresses shows that the tag points at the built-in bitmap itself and not at a copy.
  EXPECT_EQ(data, NotDefinedAnimation);
  EXPECT_EQ(a.frames, 4);
  EXPECT_EQ(a.HSizePixels, 16);
  EXPECT_EQ(a.Duration, 500);
  DestroyEMSTagOps(ops);
}

TEST_F(EmsParse, PredefinedObjectsComeFromTheDevice) {
  std::vector<SMS_PACKET> segs = {
      Deliver(Bytes{IEI_PREDEFSOUND, 2, 0, 8, IEI_PREDEFANIM, 2, 0, 2, IEI_PREDEFSOUND, 2, 0, 12}, T("x"))};
  EMSTagOps* ops;
  ASSERT_EQ(Parse(segs, &ops), ENoError);
  // Equal positions keep their order of arrival, so the list runs sound 8, animation 2, sound 12.
  // The device has no sound 12, and the tag gets the Pause notes instead.
  const TInfo* poly = ops->EMSInfoList;
  const TInfo* anim = poly->next;
  const TInfo* none = anim->next;
  const void* polyData = poly->u.Sound.pPolyData;
  const void* notes = none->u.Sound.pNoteMelody;
  EXPECT_NE(polyData, nullptr);
  EXPECT_EQ(anim->u.Anim.HSizePixels, 8);
  EXPECT_EQ(anim->u.Anim.Duration, 400);
  EXPECT_EQ(notes, Pause);
  // Counted before the model is destroyed, so the releases happen during the parse.
  EXPECT_EQ(emshost::Rec().released, 2);
  DestroyEMSTagOps(ops);
  // A sound the device holds in another format ends the parse.
  segs = {Deliver(Bytes{IEI_PREDEFSOUND, 2, 0, 9}, T("x"))};
  EXPECT_EQ(Parse(segs, &ops), EInvalidMediaType);
  // A failed parse leaves the global model empty, so the test makes no destroy call.
  EXPECT_EQ(Ptr(gHeadTOp.EMSInfoList), nullptr);
  ExpectHeapClean();
}

TEST_F(EmsParse, ConcatenationOnlyItsFirstElementCountsAndOrderIsChecked) {
  // A second concatenation element naming another reference is ignored.
  std::vector<SMS_PACKET> segs = {
      Deliver(Concat8(7, 2, 1) + Concat8(9, 2, 1) + Bytes{IEI_TEXTFORMAT, 3, 0, 2, 0x10}, T("ab")),
      Deliver(Concat8(7, 2, 2) + Bytes{IEI_TEXTFORMAT, 3, 0, 2, 0x20}, T("cd"))};
  EMSTagOps* ops;
  ASSERT_EQ(Parse(segs, &ops), ENoError);
  // Position 0 of segment 2 becomes 2, after the two characters of segment 1. Both ranges appear,
  // so reference 9 did not disturb the sequence.
  EXPECT_EQ(Pdu(ops), "0:F2/10 2:F2/20 ");
  DestroyEMSTagOps(ops);
  // Segments 1, 3, 4: from segment 3 on no header is read, all text is kept.
  segs = {Deliver(Concat8(7, 4, 1) + Bytes{IEI_TEXTFORMAT, 3, 0, 2, 0x10}, T("ab")),
          Deliver(Concat8(7, 4, 3) + Bytes{IEI_TEXTFORMAT, 3, 0, 2, 0x20}, T("cd")),
          Deliver(Concat8(7, 4, 4) + Bytes{IEI_TEXTFORMAT, 3, 0, 2, 0x40}, T("ef"))};
  ASSERT_EQ(Parse(segs, &ops), ENoError);
  // Segment 4 does follow segment 3, but its formatting is dropped too: once the order is broken,
  // header reading stays off until the message ends.
  EXPECT_EQ(Pdu(ops), "0:F2/10 ");
  EXPECT_EQ(VText(ops), T("abcdef"));
  DestroyEMSTagOps(ops);
  ExpectHeapClean();
}

TEST_F(EmsParse, HeadersThatDoNotFitTheirUserDataEndHeaderReading) {
  // 8-bit segment: UDL 10 but UDHL 20; the next segment's header is not read.
  SMS_PACKET bad = Deliver(Bytes{IEI_TEXTFORMAT, 3, 0, 1, 0x10}, T("abcd"), 0x04);
  // The segment's 10 octets are header length 1, element 5 and text 4. A header of 21 octets can't
  // fit, so where the text starts is unknown and the segment adds none.
  bad.TPDUData.iUserData[0] = 20;
  SMS_PACKET seven = Deliver(Bytes{IEI_TEXTFORMAT, 3, 0, 1, 0x10}, T("xyz"));
  // The header would take 140 octets, or 160 septets, while the whole segment has 7 + 3 = 10.
  seven.TPDUData.iUserData[0] = 139;  // a 7-bit text length below zero
  std::vector<SMS_PACKET> segs = {Deliver(Bytes{IEI_TEXTFORMAT, 3, 0, 1, 0x20}, T("ok")), bad,
                                  Deliver(Bytes{IEI_TEXTFORMAT, 3, 0, 1, 0x40}, T("more")), seven};
  EMSTagOps* ops;
  ASSERT_EQ(Parse(segs, &ops), ENoError);
  EXPECT_EQ(Pdu(ops), "0:F1/20 ");
  // The third segment keeps its text but loses its formatting; the two segments with impossible
  // header lengths add nothing.
  EXPECT_EQ(VText(ops), T("okmore"));
  DestroyEMSTagOps(ops);
  // Element lengths that pass the header end.
  segs = {Deliver(Bytes{IEI_TEXTFORMAT, 9, 0, 1, 0x10}, T("ab")), Deliver(Bytes{IEI_TEXTFORMAT, 3, 0, 1, 0x10}, T("c"))};
  ASSERT_EQ(Parse(segs, &ops), ENoError);
  EXPECT_EQ(Pdu(ops), "");
  // Here the header length itself is right, so the start of the text is known and both segments
  // keep theirs, though neither format is read.
  EXPECT_EQ(VText(ops), T("abc"));
  DestroyEMSTagOps(ops);
  ExpectHeapClean();
}

TEST_F(EmsParse, AnObjectGathersOverSegmentsOrIsDroppedWhenTheMessageEnds) {
  const Bytes card = Bitmap(300, 5);
  // The parts are 100, 120 and 80 bytes. The first element has the object header with the full
  // length of 300; the later ones are bare data after IEI and length.
  const Bytes a(card.begin(), card.begin() + 100), b(card.begin() + 100, card.begin() + 220),
      c(card.begin() + 220, card.end());
  std::vector<SMS_PACKET> segs = {Deliver(Concat8(3, 3, 1) + ExtObj(0, 300, 0, EO_VCARD, 1, a), T("x")),
                                  Deliver(Concat8(3, 3, 2) + Bytes{IEI_EXTOBJ, (MByte)b.size()} + b, T("y")),
                                  Deliver(Concat8(3, 3, 3) + Bytes{IEI_EXTOBJ, (MByte)c.size()} + c, T("z"))};
  EMSTagOps* ops;
  ASSERT_EQ(Parse(segs, &ops), ENoError);
  ASSERT_NE(Ptr(ops->EMSInfoList), nullptr);
  const TInfo* second = ops->EMSInfoList->next;
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(ops->EMSInfoList->BaseType, BT_VCARD);
  // The position comes from the first part and is not moved by the segments in which the object
  // goes on.
  EXPECT_EQ(ops->EMSInfoList->Position, 1);
  EXPECT_EQ(Bytes(ops->EMSInfoList->u.Bin.BlobData, ops->EMSInfoList->u.Bin.BlobData + 300), card);
  DestroyEMSTagOps(ops);
  // Without the last segment 220 of the 300 bytes have arrived. The unfinished object is dropped,
  // yet the parse succeeds and keeps the text.
  segs.pop_back();
  ASSERT_EQ(Parse(segs, &ops), ENoError);
  EXPECT_EQ(Ptr(ops->EMSInfoList), nullptr);
  EXPECT_EQ(VText(ops), T("xy"));
  DestroyEMSTagOps(ops);
  // More data than declared: the object goes.
  segs = {Deliver(ExtObj(0, 4, 0, EO_VCARD, 0, {1, 2}), T("x")), Deliver(Bytes{IEI_EXTOBJ, 3, 1, 2, 3}, T("y"))};
  // 2 + 3 = 5 bytes arrive for a declared 4. That also costs just the object, not the message.
  ASSERT_EQ(Parse(segs, &ops), ENoError);
  EXPECT_EQ(Ptr(ops->EMSInfoList), nullptr);
  DestroyEMSTagOps(ops);
  ExpectHeapClean();
}

// A user sound between an object's parts is a tag of its own, whether the
// object completes or not; the object stays whole or goes.
TEST_F(EmsParse, AnotherElementBetweenAnObjectsPartsIsATagOfItsOwn) {
  const Bytes card = Bitmap(60, 3), melody = Bitmap(12, 9);
  const Bytes a(card.begin(), card.begin() + 30), b(card.begin() + 30, card.end());
  // The sound's length octet counts its position octet, then the 12 bytes of melody.
  const Bytes sound = Bytes{IEI_USERSOUND, (MByte)(1 + melody.size()), 0} + melody;
  for (const bool completes : {true, false}) {
    // The concatenation elements announce three segments but two are passed, so in the second
    // round the object still lacks 30 bytes when the input ends.
    std::vector<SMS_PACKET> segs = {Deliver(Concat8(5, 3, 1) + ExtObj(0, 60, 0, EO_VCARD, 1, a), T("x")),
                                    Deliver(Concat8(5, 3, 2) + sound + (completes ? Bytes{IEI_EXTOBJ, 30} + b : Bytes{}),
                                            T("y"))};
    EMSTagOps* ops;
    ASSERT_EQ(Parse(segs, &ops), ENoError);
    const TInfo* vcard = nullptr;
    const TInfo* tune = nullptr;
    int tags = 0;
    for (const TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next, tags++) {
      if (t->BaseType == BT_VCARD) vcard = t;
      if (t->BaseType == BT_USERSOUND) tune = t;
    }
    EXPECT_EQ(tags, completes ? 2 : 1) << completes;
    ASSERT_NE(Ptr(tune), nullptr) << completes;
    // Position 0 of segment 2, after the one character of segment 1.
    EXPECT_EQ(tune->Position, 1);
    EXPECT_EQ(Bytes(tune->u.Sound.iMelodyData, tune->u.Sound.iMelodyData + tune->u.Sound.iMelodyLength), melody);
    if (completes) {
      ASSERT_NE(Ptr(vcard), nullptr);
      // All 60 bytes in order: the melody that arrived between the two halves has not got into the
      // object's data.
      EXPECT_EQ(Bytes(vcard->u.Bin.BlobData, vcard->u.Bin.BlobData + vcard->u.Bin.BlobLength), card);
    } else {
      EXPECT_EQ(Ptr(vcard), nullptr);
    }
    DestroyEMSTagOps(ops);
  }
  ExpectHeapClean();
}

// An 8-bit first segment, then a 7-bit one whose escapes bring a sound's
// septet before an object that came first: the list is still in order.
TEST_F(EmsParse, TagsOfALaterSevenBitSegmentStayInOrder) {
  Text two;
  for (int i = 0; i < 5; i++) two.push_back('{');
  for (const UCS2 c : T("abcdefgh")) two.push_back(c);
  std::vector<SMS_PACKET> segs = {
      Deliver(Concat8(6, 2, 1), Letters(20), 0x04),
      Deliver(Concat8(6, 2, 2) + ExtObj(0, 1, 0, EO_PREDEFANIM, 26, {1}) + Bytes{IEI_PREDEFSOUND, 2, 10, 1}, two)};
  EMSTagOps* ops;
  ASSERT_EQ(Parse(segs, &ops), ENoError);
  std::vector<u16> at;
  for (const TInfo* t = ops->EMSInfoList; t != nullptr; t = t->next) at.push_back(t->Position);
  // The sound's septet 10 lies behind five escaped characters, so it is character 5 of its segment
  // and 20 + 5 = 25 of the message. Unconverted it would be 30, behind the object at 26, so the
  // order has to be right after conversion, not just on arrival.
  EXPECT_EQ(at, (std::vector<u16>{25, 26}));
  DestroyEMSTagOps(ops);
}

TEST_F(EmsParse, AReusedObjectIsACopyOfTheEarlierOne) {
  std::vector<SMS_PACKET> segs = {
      Deliver(ExtObj(6, 2 + 32, 0, EO_BITMAP1, 0, Bytes{16, 16} + Bitmap(32)) + Bytes{IEI_REUSEOBJ, 3, 6, 0, 2},
              T("abc"))};
  EMSTagOps* ops;
  ASSERT_EQ(Parse(segs, &ops), ENoError);
  const TInfo* a = ops->EMSInfoList;
  ASSERT_NE(Ptr(a->next), nullptr);
  const TInfo* b = a->next;
  EXPECT_EQ(b->Position, 2);
  EXPECT_EQ(Object(a), Object(b));
  const MByte* own = a->u.Anim.AnimData;
  const MByte* copy = b->u.Anim.AnimData;
  // Equal content in separate buffers: each tag owns its data, so destroying the list frees each
  // buffer once.
  EXPECT_NE(own, copy);
  DestroyEMSTagOps(ops);
  ExpectHeapClean();
}

TEST_F(EmsParse, ObjectsInSevenBitMessagesStandAtSeptetsOfTheWholeMessage) {
  // Segment 1 holds an escaped character; the object of segment 2 names
  // septet 160 of the message, which is character 158 (two escapes).
  Text one = Letters(151);
  // The text stays at 151 characters but now takes 152 septets.
  one[3] = '{';
  std::vector<SMS_PACKET> segs = {Deliver(Concat8(2, 2, 1), one),
                                  Deliver(Concat8(2, 2, 2) + ExtObj(0, 1, 0, EO_PREDEFANIM, 160, {1}), T("[abc"))};
  EMSTagOps* ops;
  ASSERT_EQ(Parse(segs, &ops), ENoError);
  ASSERT_NE(Ptr(ops->EMSInfoList), nullptr);
  // The brace in segment 1 and the bracket in segment 2 each take one septet more than a
  // character, so 160 - 2 = 158. Basic elements differ: their positions count from the start of
  // their own segment.
  EXPECT_EQ(ops->EMSInfoList->Position, 158);
  DestroyEMSTagOps(ops);
}

TEST_F(EmsParse, UserPromptAndDistributionMarksCoverTheNextObjects) {
  const Bytes pic = Bytes{IEI_SMALLPIC, 33, 0} + Bitmap(32);
  std::vector<SMS_PACKET> segs = {
      Deliver(Bytes{IEI_UPI, 1, 1, IEI_ODI, 2, 2, 1} + pic + pic + pic, T("abc"))};
  EMSTagOps* ops;
  ASSERT_EQ(Parse(segs, &ops), ENoError);
  const TInfo* t = ops->EMSInfoList;
  // The marks count down separately. The first picture has both, the second just the distribution
  // mark, and the third none, as both have run out.
  EXPECT_EQ(t->ControlData, CD_UPI | CD_ODI);
  EXPECT_EQ(t->next->ControlData, CD_ODI);
  EXPECT_EQ(t->next->next->ControlData, 0);
  EXPECT_EQ(ops->UPIPresent, 1);
  DestroyEMSTagOps(ops);
}

TEST_F(EmsParse, CompressedStreamsAreExpandedAndRead) {
  // Two objects in one LZSS stream over two segments.
  Bytes stream = Bytes{IEI_EXTOBJ, 0, 0, 34, 0, EO_BITMAP1, 0, 1, 16, 16} + Bitmap(32);
  stream = stream + Bytes{IEI_EXTOBJ, 1, 0, 34, 0, EO_BITMAP1, 0, 2, 16, 16} + Bitmap(32);
  // The first call has no output buffer and returns the packed size; the second writes into a
  // buffer of that size.
  Bytes packed(LZSSCompress(stream.data(), nullptr, (int)stream.size(), 0));
  LZSSCompress(stream.data(), packed.data(), (int)stream.size(), 1);
  // The cut falls wherever the middle is, perhaps within a code, so the parts must be joined
  // before they are expanded. The first element declares the full packed length in two octets
  // after a control octet, hence 3 + half; the second is bare data.
  const size_t half = packed.size() / 2;
  std::vector<SMS_PACKET> segs = {
      Deliver(Concat8(1, 2, 1) + Bytes{IEI_COMPRESSION, (MByte)(3 + half), 0, 0, (MByte)packed.size()} +
                  Bytes(packed.begin(), packed.begin() + half),
              T("ab")),
      Deliver(Concat8(1, 2, 2) + Bytes{IEI_COMPRESSION, (MByte)(packed.size() - half)} +
                  Bytes(packed.begin() + half, packed.end()),
              T("c"))};
  EMSTagOps* ops;
  ASSERT_EQ(Parse(segs, &ops), ENoError);
  EXPECT_EQ(Pdu(ops).substr(0, 19), "1:<4 16x16x1 bpp1 s");
  ASSERT_NE(Ptr(ops->EMSInfoList->next), nullptr);
  // The second object's position is its own, read from the stream.
  EXPECT_EQ(ops->EMSInfoList->next->Position, 2);
  DestroyEMSTagOps(ops);
  ExpectHeapClean();
}

TEST_F(EmsParse, BadStreamsAndBitmapsEndTheParseAndFreeEverything) {
  const Bytes pic = Bytes{IEI_SMALLPIC, 33, 0} + Bitmap(32);
  struct Case {
    const char* what;
    Bytes elements;
    ESTATUS result;
  };
  // The bitmaps are 31 bytes where 16 x 16 needs 32. The first stream declares 2 bytes and brings
  // 3. The last one expands correctly to three literal bytes, but they begin with a formatting
  // IEI, and extended objects are what a stream may hold.
  const std::vector<Case> cases = {
      {"bitmap of the wrong size", Bytes{IEI_SMALLPIC, 32, 0} + Bitmap(31), EInvalidObject},
      {"object bitmap of the wrong size", ExtObj(0, 2 + 31, 0, EO_BITMAP1, 0, Bytes{16, 16} + Bitmap(31)),
       EInvalidObject},
      {"animation of no frames", ExtObj(0, 4, 0, EO_ANIM1, 0, Bytes{8, 8, 0, 0}), EInvalidObject},
      {"compressed data beyond its length", Bytes{IEI_COMPRESSION, 6, 0, 0, 2, 0x81, 'a', 'b'},
       EUnableToParseTagStream},
      {"stream with another element", Bytes{IEI_COMPRESSION, 7, 0, 0, 4, 0x83, IEI_TEXTFORMAT, 0, 2},
       EUnableToParseTagStream},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The valid picture in front means a tag already exists when the parse fails, so the checks
    // below show that earlier work is freed as well.
    std::vector<SMS_PACKET> segs = {Deliver(pic + c.elements, T("abc"))};
    EMSTagOps* ops = nullptr;
    EXPECT_EQ(Parse(segs, &ops), c.result);
    EXPECT_EQ(Ptr(gHeadTOp.EMSInfoList), nullptr);
    EXPECT_EQ(Ptr(gHeadTOp.VanillaText), nullptr);
    ExpectHeapClean();
  }
  // A later element overflowing the declared stream length.
  std::vector<SMS_PACKET> segs = {Deliver(Bytes{IEI_COMPRESSION, 4, 0, 0, 3, 0x82}, T("a")),
                                  Deliver(Bytes{IEI_COMPRESSION, 3, 'a', 'b', 'c'}, T("b"))};
  // The first element brings 1 of the 3 declared bytes and the second 3 more, 4 in all. Too much
  // data ends the parse here, unlike for an extended object, which is merely dropped.
  EXPECT_EQ(Parse(segs), EUnableToParseTagStream);
  // A start shorter than 3 bytes is a bad header: text kept.
  segs = {Deliver(Bytes{IEI_COMPRESSION, 2, 0, 0}, T("a"))};
  EMSTagOps* ops;
  ASSERT_EQ(Parse(segs, &ops), ENoError);
  EXPECT_EQ(VText(ops), T("a"));
  DestroyEMSTagOps(ops);
  ExpectHeapClean();
}

TEST_F(EmsParse, MalformedLzssIsDroppedAndTheTextKept) {
  // A first byte with the top bit set announces literals, their count in the low seven bits: 0x85
  // promises five where two follow. Otherwise two bytes name a slice by a 6-bit length and a 9-bit
  // offset back into the output: 06 03 is 3 bytes from 3 back, with no output yet, and 08 02 is 4
  // bytes from 2 back.
  const std::vector<Bytes> streams = {
      {0x06, 0x03},                    // a slice before the output start
      {0x83, 1, 2, 3, 0x08, 0x02},     // a slice longer than its offset
      {0x85, 1, 2},                    // literals past the input
      {0x83, 1, 2, 3, 0x06},           // a slice cut short
  };
  for (const Bytes& s : streams) {
    // The element and stream lengths are correct, so the fault shows up no earlier than in the
    // expansion.
    std::vector<SMS_PACKET> segs = {
        Deliver(Bytes{IEI_COMPRESSION, (MByte)(3 + s.size()), 0, 0, (MByte)s.size()} + s, T("kept"))};
    EMSTagOps* ops;
    // Data that can't be expanded costs just its objects, while a stream that expands to a wrong
    // element ends the parse.
    ASSERT_EQ(Parse(segs, &ops), ENoError);
    EXPECT_EQ(VText(ops), T("kept"));
    EXPECT_EQ(Ptr(ops->EMSInfoList), nullptr);
    DestroyEMSTagOps(ops);
  }
  ExpectHeapClean();
}

}  // namespace
