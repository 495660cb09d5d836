// Content types, object names, text conversion, Base64 and number texts.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "ppfixture.h"

namespace {

using pptest::Bytes;
using pptest::U;
using pptest::Utf8;

// Builds sessions whose tables hold just the names a test needs, without packing or parsing a
// message.
class NamesTest : public PpTest {
 protected:
  // A pack session to hold entries with the given locations.
  PP_MESSAGE_HANDLE SessionWith(std::initializer_list<const char*> locations) {
    PP_MESSAGE_HANDLE h = 0;
    EXPECT_EQ(Mime_OpenPackSession(&h), V3_ENoError);
    for (const char* l : locations) {
      MIME_S_OBJECT_INFO_TABLE* e = CreateObjInfoTable();
      // The converted name is handed to the entry, which keeps it until the session is closed.
      e->pContLoc = U(l);
      pp_Append(h, e);
    }
    return h;
  }
  // Handles count from 1 and the table from 0, hence h - 1. The list must already have its root
  // entry, because the walk starts there without a null check.
  static void pp_Append(PP_MESSAGE_HANDLE h, MIME_S_OBJECT_INFO_TABLE* e) {
    MIME_S_OBJECT_INFO_TABLE* p = ParserTable[h - 1].pObjectTable;
    while (p->pNext != nullptr) p = p->pNext;
    p->pNext = e;
    // The entry is linked by hand, so the session's count is raised here to match the list.
    ++ParserTable[h - 1].nNumOfObjects;
  }
};

// Looks types up from text and from number, then goes back from a header to number or text.
TEST_F(NamesTest, ContentTypesByTextAndNumber) {
  const struct {
    const char* text;
    PP_E_CONTENT_TYPE type;
    // The number expected with the type, or 0xFF for a text that has none, such as
    // application/smil.
    u16 number;
  } byText[] = {
      {"IMAGE/GIF", EMtMimeGif, 0x1D},
      {"image/x-xbitmap", EMtMimeJpeg, 0x1E},
      {"image/vnd.wap.wbmp", EMtMimeWbmp, 0x21},
      {"application/smil", EMtSmil, 0xFF},
      {"Text/X-vCard", EMtVCard, 0x07},
      {"audio/x-pn-wav", EAudioWav, 0xFF},
      {"image/tiff", EMtUnknown, 0xFF},
      {"", EMtUnknown, 0xFF},
  };
  for (const auto& c : byText) {
    // Both start with values that no case expects together, so an unknown text must really write
    // EMtUnknown and 0xFF. Not knowing a text is no error: the status is V3_ENoError all the same.
    PP_E_CONTENT_TYPE t = EMtTextPlain;
    u16 n = 0;
    EXPECT_EQ(GetEnumAndIntByContTypeString(c.text, &t, &n), V3_ENoError);
    EXPECT_EQ(t, c.type) << c.text;
    EXPECT_EQ(n, c.number) << c.text;
    EXPECT_EQ(GetEnumByContTypeString(c.text), c.type) << c.text;
  }
  EXPECT_EQ(GetEnumAndIntByContTypeString(nullptr, nullptr, nullptr), V3_EInvalidArgument);
  // Two texts share 0x1E in the table above, image/jpeg being the one the number and type lead
  // back to below.
  EXPECT_EQ(GetEnumByContTypeVal(0x1E), EMtMimeJpeg);
  EXPECT_EQ(GetEnumByContTypeVal(0x21), EMtMimeWbmp);
  EXPECT_EQ(GetEnumByContTypeVal(0x33), EMtMultiPartRelated);
  EXPECT_EQ(GetEnumByContTypeVal(0x2A), EMtUnknown);

  // Back from a header: the row's number or text, or what the header kept.
  MIME_S_CONT_TYPE_HDR h{};
  u16 n = 0;
  const char* s = nullptr;
  h.eContTypeEnum = EMtMimeJpeg;
  EXPECT_EQ(GetContTypeIntbyEnum(&h, &n), V3_ENoError);
  EXPECT_EQ(n, 0x1E);
  EXPECT_EQ(GetContTypeStringbyEnum(&h, &s), V3_ENoError);
  EXPECT_STREQ(s, "image/jpeg");
  h.eContTypeEnum = EMtSmil;
  // A known type without a number is an error in this direction, where the lookup by text reports
  // 0xFF.
  EXPECT_EQ(GetContTypeIntbyEnum(&h, &n), V3_EUnknownContentType);
  // Cleared, so that the type is 0 and the answer has to come from the value kept in the header.
  h = MIME_S_CONT_TYPE_HDR{};
  h.valueType = EWellKnownContType;
  h.contTypeVal.assNum = 0x2A;
  EXPECT_EQ(GetContTypeIntbyEnum(&h, &n), V3_ENoError);
  EXPECT_EQ(n, 0x2A);
  // A header that kept a number has no text to give; further down the reverse holds for one that
  // kept a text.
  EXPECT_EQ(GetContTypeStringbyEnum(&h, &s), V3_EUnknownContentType);
  char text[] = "image/tiff";
  h.valueType = EStrContType;
  h.contTypeVal.pStrVal = text;
  EXPECT_EQ(GetContTypeStringbyEnum(&h, &s), V3_ENoError);
  // Compares pointers: the text handed out is the header's own and lives only as long as that
  // does. The caller must not free it.
  EXPECT_EQ(s, text);
  EXPECT_EQ(GetContTypeIntbyEnum(&h, &n), V3_EUnknownContentType);
}

// The groups overlap on purpose: type 0, given to unknown content, counts as image and as audio,
// but not as text. The numbers on both sides pin the edges, such as 305, which is an image, and
// 306, which is not.
TEST_F(NamesTest, ClassesOfTypes) {
  for (u16 t : {0, 8, 9, 23, 24, 201, 300, 305}) EXPECT_TRUE(Mime_IsImageObj(t)) << t;
  for (u16 t : {6, 10, 17, 306, 400}) EXPECT_FALSE(Mime_IsImageObj(t)) << t;
  for (u16 t : {0, 6, 10, 11, 12, 21, 400, 401}) EXPECT_TRUE(Mime_IsAudioObj(t)) << t;
  for (u16 t : {8, 402, 406}) EXPECT_FALSE(Mime_IsAudioObj(t)) << t;
  EXPECT_TRUE(Mime_IsTextObj(17));
  EXPECT_FALSE(Mime_IsTextObj(0));
  EXPECT_FALSE(Mime_IsTextObj(15));
}

// Names are made from a counter shared by all types, and one already used by an object of the
// session is passed over.
TEST_F(NamesTest, GeneratedLocationsSkipNamesInUse) {
  {
    PP_MESSAGE_HANDLE h = SessionWith({});
    UCS2* a = nullptr;
    UCS2* b = nullptr;
    ASSERT_EQ(GenarateUniqueContLoc(ParserTable[h - 1].pObjectTable, EMtMimeJpeg, &a), V3_ENoError);
    ASSERT_EQ(GenarateUniqueContLoc(ParserTable[h - 1].pObjectTable, EMtTextPlain, &b), V3_ENoError);
    EXPECT_EQ(Utf8(a), "Ar1.jpg");
    // The first name was not entered in the table, so the 2 comes from the counter having moved
    // on.
    EXPECT_EQ(Utf8(b), "Ar2.txt");
    MMS_MemMgr_Deallocate(a);
    MMS_MemMgr_Deallocate(b);
    Mime_ClosePackSession(h);  // clears the counter
  }
  PP_MESSAGE_HANDLE h = SessionWith({"Ar2.txt"});
  // The search for names in use starts from this root entry of the session's list.
  MIME_S_OBJECT_INFO_TABLE* root = ParserTable[h - 1].pObjectTable;
  UCS2* a = nullptr;
  UCS2* b = nullptr;
  UCS2* c = nullptr;
  ASSERT_EQ(GenarateUniqueContLoc(root, EMtMimeJpeg, &a), V3_ENoError);
  // The counter stands at 2 after Ar1.jpg; Ar2.txt is in the table, so it moves on to 3. The
  // unknown type then gets 4.
  ASSERT_EQ(GenarateUniqueContLoc(root, EMtTextPlain, &b), V3_ENoError);
  ASSERT_EQ(GenarateUniqueContLoc(root, EMtUnknown, &c), V3_ENoError);
  EXPECT_EQ(Utf8(a), "Ar1.jpg");
  EXPECT_EQ(Utf8(b), "Ar3.txt");  // Ar2.txt is taken
  EXPECT_EQ(Utf8(c), "Ar4");      // no extension
  // A generated name is not entered in the table by generating it, so it still counts as free.
  EXPECT_EQ(CheckForUniqueContLoc(root, b), V3_EMatchNotFound);
  UCS2* taken = U("Ar2.txt");
  EXPECT_EQ(CheckForUniqueContLoc(root, taken), V3_EMatchFound);
  // Generated names belong to the caller.
  for (UCS2* p : {a, b, c, taken}) MMS_MemMgr_Deallocate(p);
  Mime_ClosePackSession(h);
}

// Names are cut to 30 characters and an extension is kept. Names that cannot be used are replaced
// by generated ones.
TEST_F(NamesTest, ShortenedFileNames) {
  // 26 letters, 10 digits and one more letter make 37. With 32 of them and ".jpeg", again 37, the
  // result is 25 + 5 = 30 characters. Without a dot the last 30 are kept, from offset 7.
  const std::string l37 = "abcdefghijklmnopqrstuvwxyz0123456789A";
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"photo.jpg", "photo.jpg"},
      {"/media/pictures/photo.jpg", "photo.jpg"},
      {l37.substr(0, 32) + ".jpeg", l37.substr(0, 25) + ".jpeg"},
      {l37, l37.substr(7)},
      {"a.b" + l37, ("a.b" + l37).substr(10)},  // no dot among the last 30
      {"100%.jpg", "Ar1.jpg"},
      {"what?.jpg", "Ar2.jpg"},
      {"dir/.", "Ar3.jpg"},
      {"..", "Ar4.jpg"},
      {"x/", "Ar5.jpg"},
      {"caf\xe9.jpg", "Ar6.jpg"},
  };
  // The generated names run from Ar1 to Ar6 in the order of the cases, so a new case that needs
  // one shifts the numbers after it, also the Ar7 below.
  for (const auto& c : cases) {
    UCS2 out[31 + 1] = {};
    UCS2* in = GetUcs2String(c.in.c_str());
    // Without an object list there is nothing to compare with, so photo.jpg is kept as it is.
    EXPECT_EQ(ShortenFilename(out, in, nullptr, EMtMimeJpeg), V3_ENoError);
    EXPECT_EQ(Utf8(out), c.out) << c.in;
    MMS_MemMgr_Deallocate(in);
  }
  // With a session: a name in use gives a generated one.
  PP_MESSAGE_HANDLE h = SessionWith({"photo.jpg"});
  UCS2* in = U("photo.jpg");
  UCS2* out = nullptr;
  ASSERT_EQ(ShortenFilenameMsgId(&out, in, h, EMtMimeJpeg), V3_ENoError);
  // The name would be fine by itself but is in use in this session. Opening the session did not
  // set the counter back, so it goes on from 6 to 7.
  EXPECT_EQ(Utf8(out), "Ar7.jpg");
  MMS_MemMgr_Deallocate(out);
  MMS_MemMgr_Deallocate(in);
  Mime_ClosePackSession(h);
}

// A parse session of a multipart whose objects carry the given headers.
class ObjectsTest : public NamesTest {
 protected:
  // The handle stays open for the test, which has to close it.
  PP_MESSAGE_HANDLE Open(const Bytes& body, std::vector<size_t> cuts = {}) {
    PP_MESSAGE_HANDLE h = 0;
    EXPECT_EQ(Mime_OpenParserSession(pptest::Message(body, cuts), &h), V3_ENoError);
    return h;
  }
};

using pptest::Cat;
using pptest::Entry;
using pptest::Text;

// Several objects fit some of the names by case or by field, so the expected index shows which
// comparison comes first.
TEST_F(ObjectsTest, SrcFindsByContentIdLocationAndNameInPasses) {
  // The same name is spread over the fields: object 0 has it as a content id, object 1 as a
  // location in capitals, object 2 as a name parameter. Each entry has one byte of data.
  const Bytes body = Cat({{0x84, 0xA3, 0x04},
                          Entry({0x9E}, Cat({{0xC0, 0x22}, Text("<Img1>"), {0x8E}, Text("a.jpg")}), {1}),
                          Entry({0x9E}, Cat({{0x8E}, Text("IMG1.jpg")}), {2}),
                          Entry(Cat({{0x0B, 0x9E, 0x85}, Text("img1.JPG")}), {0x8E, 'z', 0}, {3}),
                          Entry({0x9E}, Cat({{0x8E}, Text("b.jpg")}), {4})});
  const PP_MESSAGE_HANDLE h = Open(body);
  const auto objs = pptest::Objects(h);
  ASSERT_EQ(objs.size(), 4u);
  const struct {
    const char* src;
    int index;  // -1: not found
  } cases[] = {
      {"cid:Img1", 0}, {"CID:Img1", 0}, {"cid:img1", 0},  // case-insensitive pass
      {"img1.JPG", 2},                                    // its name, exactly, before IMG1.jpg by case
      {"IMG1.JPG", 1},                                    // no exact match: location ignoring case first
      {"B.JPG", 3},    {"cid:nothing", -1}, {"c.jpg", -1},
  };
  // An exact match in any field goes before one that ignores case. "img1.JPG" is exactly the name
  // of object 2, while "IMG1.JPG" fits nothing exactly and falls to the location of object 1.
  for (const auto& c : cases) {
    UCS2* src = U(c.src);
    PP_S_OBJECT_ATTRIB* a = nullptr;
    const V3_ESTATUS r = Mime_GetObjAtrribByObjSrc(h, src, &a);
    if (c.index < 0) {
      EXPECT_EQ(r, V3_EObjIdNotFound) << c.src;
    } else {
      ASSERT_EQ(r, V3_ENoError) << c.src;
      EXPECT_EQ(a->objId, objs[c.index]->objId) << c.src;
      // Finding an object by its src also marks it as inline, so the lookup changes the session.
      EXPECT_EQ(objs[c.index]->dispInfo, MIME_DISP_INLINE);
      a->oms.freeFunc(a);
    }
    MMS_MemMgr_Deallocate(src);
  }
  // Attributes, lists, attachments, names.
  PP_S_OBJECT_ATTRIB* a = nullptr;
  ASSERT_EQ(Mime_GetObjectAttributes(h, objs[0]->objId, &a), V3_ENoError);
  // The id is returned with its angle brackets, although a cid: reference is written without them.
  EXPECT_EQ(Utf8(a->pContentId), "<Img1>");
  EXPECT_EQ(Utf8(a->pContentLoc), "a.jpg");
  EXPECT_EQ(a->pObjectName, nullptr);
  EXPECT_EQ(a->objectSize, 1u);
  EXPECT_EQ(a->contentType, EMtMimeJpeg);
  a->oms.freeFunc(a);
  EXPECT_EQ(Mime_GetObjectAttributes(h, 999, &a), V3_EObjIdNotFound);
  PP_S_MIME_OBJECT_ARRAY* list = nullptr;
  ASSERT_EQ(Mime_ListObjects(h, &list), V3_ENoError);
  ASSERT_EQ(list->numOfObjects, 4);
  EXPECT_EQ(list->pMsgObject[3].objId, objs[3]->objId);
  list->oms.freeFunc(list);
  // The lookups above found all four objects and left them inline. Setting one back by hand makes
  // it the only attachment expected.
  objs[1]->dispInfo = MIME_DISP_ATTACHMENT;
  PP_S_LINK_LIST_NODE* att = nullptr;
  ASSERT_EQ(Mime_GetAttachments(h, &att), V3_ENoError);
  ASSERT_NE(att, nullptr);
  EXPECT_EQ(static_cast<PP_S_MIME_OBJECT*>(att->pData)->objId, objs[1]->objId);
  EXPECT_EQ(att->next, nullptr);
  FreeAttachmentList(att);
  UCS2* name = U("n.jpg");
  // The name is still freed by the test afterwards, so the call does not take it over.
  EXPECT_EQ(Mime_SetObjectName(h, objs[0]->objId, name), V3_ENoError);
  EXPECT_EQ(Mime_SetObjectName(h, objs[0]->objId, name), V3_EObjIdNotFound);  // has one
  EXPECT_EQ(Mime_SetObjectName(h, 999, name), V3_EObjIdNotFound);
  MMS_MemMgr_Deallocate(name);
  MDword size = 0;
  EXPECT_EQ(Mime_GetMessageSize(h, &size), V3_ENoError);
  // Four objects of one byte each: the size counts the data and not the headers.
  EXPECT_EQ(size, 4u);
  // Starts as MTrue, so the result shows that the flag was written.
  MBool drm = MTrue;
  EXPECT_EQ(Mime_GetDRMStatus(h, &drm), V3_ENoError);
  EXPECT_EQ(drm, MFalse);
  Mime_CloseParseSession(h);
  // After the close the old handle finds no object, and id 0 is reported as not found.
  EXPECT_EQ(Mime_GetObjectAttributes(h, 0, &a), V3_EObjIdNotFound);
}

TEST_F(ObjectsTest, TextObjectsConvertAcrossStoredParts) {
  // UTF-8 "é€" split inside both characters; charset 4 0xE9; UTF-16 with a
  // byte-order mark split in its middle; 7-bit text drops bit 7.
  const Bytes utf8 = {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC};
  // Six bytes: the byte-order mark and two characters. The mark sets the byte order and is not
  // part of the text.
  const Bytes utf16 = {0xFF, 0xFE, 'h', 0, 'i', 0};
  const Bytes body = Cat({{0x84, 0xA3, 0x04},
                          Entry({0x03, 0x83, 0x81, 0xEA}, {}, utf8),
                          Entry({0x01, 0x83}, {}, {'x', 0xE9}),
                          Entry({0x05, 0x83, 0x81, 0x02, 0x03, 0xE8}, {}, utf16),
                          Entry({0x03, 0x83, 0x81, 0x83}, {}, {'o', 0xEB})});
  // Cut inside the first UTF-8 sequence, inside the euro sign and inside
  // the UTF-16 byte-order mark.
  const size_t d0 = 3 + 2 + 4;      // first entry's data
  // Data of the first entry (6), the whole second entry (2 + 2 + 2) and the lengths and type of
  // the third (2 + 6) lie between: 9 + 20 = 29.
  const size_t u16at = d0 + 6 + 6 + 8;  // third entry's data
  // The cuts are at 11, 13 and 30, between C3 and A9, between E2 and 82, and between FF and FE.
  // The converter must carry an unfinished character over from one piece to the next.
  const PP_MESSAGE_HANDLE h = Open(body, {d0 + 2, d0 + 4, u16at + 1});
  const auto objs = pptest::Objects(h);
  ASSERT_EQ(objs.size(), 4u);
  // Makes sure that the cuts really split the first object, or the test would prove nothing.
  EXPECT_GE(pptest::Spans(objs[0]), 3);
  // The type bytes 0x03 0xE8 give 3 * 256 + 232 = 1000.
  EXPECT_EQ(objs[2]->contType.charSet, 1000);
  // In the last one 0xEB without its top bit is 0x6B, the letter k.
  const std::string want[] = {"a\xC3\xA9\xE2\x82\xAC", "x\xC3\xA9", "hi", "ok"};
  // Lengths of converted text are counted in characters and not in bytes: the first object has 6
  // bytes and 3 characters.
  const u32 chars[] = {3, 2, 2, 2};
  for (size_t i = 0; i < 4; ++i) {
    PP_S_OBJECT_DATA* d = nullptr;
    ASSERT_EQ(Mime_GetObjectByID(h, objs[i]->objId, &d), V3_ENoError);
    EXPECT_EQ(d->dataType, EPPText);
    EXPECT_EQ(Utf8(d->objData.pUcsData), want[i]) << i;
    EXPECT_EQ(d->lObjectDataSize, chars[i]) << i;
    d->oms.freeFunc(d);
  }
  Mime_CloseParseSession(h);
}

// Into a buffer of its own and in place, each input in a buffer of exactly
// its size: in place, a group completed from ext stops at the input's end.
TEST_F(NamesTest, Base64DecodesAcrossChunksAndSkipsOtherBytes) {
  // ext holds the bytes that follow the input in the next piece. They are used just to complete a
  // group begun in the input: "QU" with "JD" gives ABC.
  const struct {
    std::string in;
    std::string ext;
    std::string out;
    std::string in_place;
    // How far ext was read, with skipped bytes counted: in "V\nG" the line feed makes it 3. The
    // caller has to begin the next piece after these.
    MDword borrowed;
  } cases[] = {
      {"QUJD", "", "ABC", "ABC", 0},
      {"Qg==", "", "B", "B", 0},
      {"QU\r\nJD", "", "ABC", "ABC", 0},
      {"Q*U!J~D", "", "ABC", "ABC", 0},
      {"", "", "", "", 0},
      {"QU", "JD", "ABC", "AB", 2},
      {"Q", "UJD", "ABC", "A", 3},
      {"QUJDR", "EVG", "ABCDEF", "ABCDE", 3},
      {"QUJDRE", "V\nG", "ABCDEF", "ABCDEF", 3},
      {"QU", "", "A", "A", 0},
  };
  for (const auto& c : cases) {
    const Bytes ext(c.ext.begin(), c.ext.end());
    for (const bool in_place : {false, true}) {
      // Sized exactly, so a write past the end leaves the block and can be caught by a memory
      // checker. In place, "QUJDR" has room for 5 of the 6 decoded bytes.
      auto in = std::make_unique<MByte[]>(c.in.size());
      std::memcpy(in.get(), c.in.data(), c.in.size());
      // Room for the whole groups and one more completed from ext: for 5 characters 3 + 3 = 6
      // bytes.
      auto out = std::make_unique<MByte[]>(c.in.size() / 4 * 3 + 3);
      MByte* dst = in_place ? in.get() : out.get();
      // Goes in as the end of the input and comes back as the end of the output, which lies in
      // dst.
      MByte* end = in.get() + c.in.size();
      // A value no case expects, so that a 0 has to be written by the decoder.
      MDword borrowed = 99;
      Q7_Base64Decode(in.get(), dst, &end, ext.empty() ? nullptr : ext.data(), static_cast<MDword>(ext.size()),
                      &borrowed);
      EXPECT_EQ(std::string(dst, end), in_place ? c.in_place : c.out) << c.in << " in place " << in_place;
      EXPECT_EQ(borrowed, c.borrowed) << c.in;
    }
  }
}

// The length is that of the output buffer with its ending zero. A group that does not fit whole is
// left out: "abcd" needs 8 + 1 bytes, so a buffer of 6 holds "YWJj" alone.
TEST_F(NamesTest, Base64EncodesAndCutsToTheBuffer) {
  const struct {
    const char* in;
    int len;
    std::string out;
  } cases[] = {{"abc", 16, "YWJj"}, {"ab", 16, "YWI="}, {"a", 16, "YQ=="}, {"abcd", 6, "YWJj"},
               {"abcd", 16, "YWJjZA=="}, {"", 4, ""}};
  for (const auto& c : cases) {
    // Filled with a byte other than zero, so the zero at the very end of the buffer must come from
    // the encoder, even when the text is shorter.
    Bytes buf(static_cast<size_t>(c.len), 0xAA);
    Q7_Base64Encode(reinterpret_cast<const MByte*>(c.in), buf.data(), c.len);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data())), c.out) << c.in;
    EXPECT_EQ(buf.back(), 0);
  }
}

// The count sets how many characters are read: "3.14" with 3 gives 3.1. A sign and a missing part
// on one side of the dot are accepted, but there must be a digit. Any other character, a comma or
// a second dot makes the text fail.
TEST_F(NamesTest, DecimalNumberTexts) {
  const struct {
    const char* text;
    MUint count;
    bool ok;
    double value;
  } cases[] = {{"3.14", 4, true, 3.14}, {"3.14", 3, true, 3.1}, {"12", 2, true, 12},   {"12.5", 4, true, 12.5},
               {"-0.25", 5, true, -0.25}, {".5", 2, true, 0.5}, {"5.", 2, true, 5},   {"+7", 2, true, 7},
               {"12px", 4, false, 0},   {"1,5", 3, false, 0},   {"", 0, false, 0},    {".", 1, false, 0},
               {"-", 1, false, 0},      {"-.", 2, false, 0},    {"1.2.3", 5, false, 0}};
  for (const auto& c : cases) {
    UCS2* t = U(c.text);
    double v = -99;
    EXPECT_EQ(ConvStrToFloatPoint(t, c.count, &v) == MTrue, c.ok) << c.text << " " << c.count;
    // The value is compared on success alone; what v holds after a refusal is not laid down here.
    if (c.ok) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
    MMS_MemMgr_Deallocate(t);
  }
  // The base comes first and the exponent second; with exponent 0 the result is 1.
  EXPECT_DOUBLE_EQ(FindPower(10, 3), 1000);
  EXPECT_DOUBLE_EQ(FindPower(2, 0), 1);
}

}  // namespace
