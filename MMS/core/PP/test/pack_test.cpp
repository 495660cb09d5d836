// Multipart packing: adding media, the packed octets, parts, faults; what
// the packer writes parses back to the same objects.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ppfixture.h"

namespace {

using pptest::Bytes;
using pptest::Cat;
using pptest::Entry;
using pptest::Text;
using pptest::U;
using pptest::Utf8;
using pptest::Valued;

// Each test starts with an empty pack session in h_ and a media directory of its own. Add and
// InsertSmil work on whatever session h_ names, so a test that closes it must store the new handle
// in h_ before using them again.
class PackTest : public PpTest {
 protected:
  void SetUp() override {
    PpTest::SetUp();
    // The process id and the test's name keep runs side by side from writing each other's media
    // files.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("ppmedia." + std::to_string(::getpid()) + "." +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    mmsdevtest::Rec().mediaDir = dir_.string();
    ASSERT_EQ(Mime_OpenPackSession(&h_), V3_ENoError);
  }
  void TearDown() override {
    Mime_ClosePackSession(h_);
    PpTest::TearDown();
    std::error_code ec;
    // The error_code form does not throw, so a directory that cannot be removed does not fail the
    // test.
    std::filesystem::remove_all(dir_, ec);
  }
  // Writes the file and registers it under id. The stream is a temporary, so the file is flushed
  // and closed before the entry is recorded. Calling it again with the same id and name overwrites
  // the bytes on disk, which Refusals uses to change a file's size behind the session's back.
  void Media(u32 id, u16 type, const std::string& file, const Bytes& bytes) {
    std::ofstream(dir_ / file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    mmsdevtest::Rec().media.push_back({id, type, file});
  }
  // Adds one object and hands its location back as UTF-8. A null text stays null in the call,
  // while "" becomes an empty string; the session refuses the first and packs the second. Both
  // UCS2 buffers come from the pool and are freed here, so callers hold only the std::string.
  V3_ESTATUS Add(u32 id, PP_E_OBJECT_SRC_TYPE src, MByte disp, std::string* loc = nullptr, const char* text = nullptr,
                 Q7_E_OBJECT_TYPE* type = nullptr) {
    UCS2* t = text != nullptr ? U(text) : nullptr;
    UCS2* l = nullptr;
    const V3_ESTATUS r = Mime_GetContentLocAndTypebyObjID(h_, id, t, src, disp, &l, type);
    if (loc != nullptr) *loc = Utf8(l);
    MMS_MemMgr_Deallocate(l);
    MMS_MemMgr_Deallocate(t);
    return r;
  }
  // SMIL goes in as a ready object instead of through Add, so no location is returned for it. It
  // may be inserted last: the packer still writes it as the first entry.
  V3_ESTATUS InsertSmil(const char* smil) {
    PP_S_OBJECT_DATA* d = CreatePPObjectData(1);
    d->dataType = EPPText;
    d->contentType = EMtSmil;
    d->objData.pUcsData = U(smil);
    return Mime_InsertObject(h_, d);
  }
  static Bytes Joined(const std::vector<Bytes>& parts) {
    Bytes b;
    for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
    return b;
  }
  // Parses a packed body and describes its objects.
  std::vector<std::string> Reparse(const Bytes& body, V3_ESTATUS* st = nullptr) {
    // The objects are turned into strings before the session is closed, so the result stays valid
    // after their memory is gone.
    PP_MESSAGE_HANDLE p = 0;
    const V3_ESTATUS r = Mime_OpenParserSession(pptest::Message(body), &p);
    if (st != nullptr) *st = r;
    std::vector<std::string> v;
    for (const MIME_S_OBJECT_INFO_TABLE* o : pptest::Objects(p)) v.push_back(pptest::Describe(o));
    Mime_CloseParseSession(p);
    return v;
  }
  std::filesystem::path dir_;
  PP_MESSAGE_HANDLE h_ = 0;
};

// A repeatable byte sequence. The i / 251 term keeps it from repeating every 256 bytes: b[0] is 0
// but b[256] is 1792 + 1, which is 1 modulo 256. Data shifted by a whole 256 bytes therefore does
// not compare equal.
Bytes Pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<u8>(i * 7 + i / 251);
  return b;
}

TEST_F(PackTest, OneSlideWithPhotoAndTextPacksToTheBinaryMultipart) {
  const Bytes jpeg = Pattern(100);
  Media(5, EMtMimeJpeg, "photo.jpg", jpeg);
  std::string loc;
  Q7_E_OBJECT_TYPE type = EMtUnknown;
  ASSERT_EQ(Add(5, EMediaManager, MIME_DISP_INLINE, &loc, nullptr, &type), V3_ENoError);
  EXPECT_EQ(loc, "photo.jpg");
  EXPECT_EQ(type, EMtMimeJpeg);
  // A text has no file name, so its location is generated from a counter and the type's extension.
  // The E9 character is expected as the two UTF-8 bytes C3 A9 in the packed data.
  ASSERT_EQ(Add(0, ETextBuffer, MIME_DISP_INLINE, &loc, "Hi \xE9"), V3_ENoError);
  EXPECT_EQ(loc, "Ar1.txt");
  const char* smil = "<smil><body><par dur=\"5000ms\"/></body></smil>";
  ASSERT_EQ(InsertSmil(smil), V3_ENoError);
  EXPECT_EQ(mmsdevtest::Rec().mediaReads, 0);  // nothing read before its bytes are written
  std::vector<Bytes> parts;
  // V3_EMimePackOver is the status of a finished body, not a fault.
  ASSERT_EQ(pptest::Pack(h_, &parts), V3_EMimePackOver);
  EXPECT_EQ(mmsdevtest::Rec().mediaReads, 1);
  // The start parameter <AAAA> is the same string as the Content-ID of the SMIL entry, which is
  // how a reader finds the presentation. The charset byte 0xEA is 106 with the high bit set. The
  // SMIL entry carries no Content-Location, unlike the other two.
  const Bytes want = Cat({
      {0x84},
      Valued(Cat({{0xB3, 0x89}, Text("application/smil"), {0x8A}, Text("<AAAA>")})),
      {0x03},
      Entry(Valued(Cat({Text("application/smil"), {0x81, 0xEA, 0x85}, Text("AAAA")})),
            Cat({{0xC0, 0x22}, Text("<AAAA>")}), Text(smil, false)),
      Entry(Valued(Cat({{0x9E, 0x85}, Text("photo.jpg")})),
            Cat({{0xC0, 0x22}, Text("<photo.jpg>"), {0x8E}, Text("photo.jpg")}), jpeg),
      Entry(Valued(Cat({{0x83, 0x81, 0xEA, 0x85}, Text("Ar1.txt")})),
            Cat({{0xC0, 0x22}, Text("<Ar1.txt>"), {0x8E}, Text("Ar1.txt")}), {'H', 'i', ' ', 0xC3, 0xA9}),
  });
  EXPECT_EQ(Joined(parts), want);
  // The parser reads it back.
  const std::vector<std::string> objs = Reparse(Joined(parts));
  ASSERT_EQ(objs.size(), 3u);
  // With no Content-Location in the entry, the parser makes up Ar1.smil. The 55 characters end at
  // "disp", so the disposition's value is not compared.
  EXPECT_EQ(objs[0].substr(0, 55), "type=15/1 cs=106 name=AAAA loc=Ar1.smil cid=<AAAA> disp");
  EXPECT_EQ(objs[1].rfind("type=8/2 cs=4 name=photo.jpg loc=photo.jpg cid=<photo.jpg> disp=129 ", 0), 0u);
}

TEST_F(PackTest, TheSameMediumOnTwoSlidesIsAddedOnce) {
  Media(5, EMtMimeJpeg, "photo.jpg", Pattern(10));
  std::string a, b, c;
  ASSERT_EQ(Add(5, EMediaManager, MIME_DISP_INLINE, &a), V3_ENoError);
  ASSERT_EQ(Add(5, EMediaManager, MIME_DISP_INLINE, &b), V3_ENoError);
  EXPECT_EQ(a, "photo.jpg");
  EXPECT_EQ(b, "photo.jpg");
  EXPECT_EQ(ParserTable[h_ - 1].nNumOfObjects, 1);
  // The second Add is answered from the entry already in the session, without asking for the
  // medium's attributes again.
  EXPECT_EQ(mmsdevtest::Rec().mediaAttribs, 1);
  // As an attachment it is a second entry under a name of its own.
  ASSERT_EQ(Add(5, EMediaManager, MIME_DISP_ATTACHMENT, &c), V3_ENoError);
  // The inline entry already holds photo.jpg and locations must differ within a session, so the
  // attachment gets a generated name with the type's extension.
  EXPECT_EQ(c, "Ar1.jpg");
  EXPECT_EQ(ParserTable[h_ - 1].nNumOfObjects, 2);
}

TEST_F(PackTest, LongValuesAndNamesFromTheObjectManager) {
  // 28 characters: the content type's value is 31 bytes.
  Media(1, EMtMimeJpeg, "abcdefghijklmnopqrstuvwx.jpg", Pattern(3));
  // 40 characters with a "%": a generated name.
  Media(2, EMtMimeGif, "50%.gif", Pattern(3));
  // A type without a number or a text cannot be packed, nor an unknown one.
  Media(3, EMtPlaceHolder, "p.bin", Pattern(3));
  Media(4, EMtUnknown, "u.bin", Pattern(3));
  std::string l1, l2;
  ASSERT_EQ(Add(1, EMediaManager, MIME_DISP_INLINE, &l1), V3_ENoError);
  ASSERT_EQ(Add(2, EMediaManager, MIME_DISP_INLINE, &l2), V3_ENoError);
  EXPECT_EQ(l2, "Ar1.gif");
  std::vector<Bytes> parts;
  ASSERT_EQ(pptest::Pack(h_, &parts), V3_EMimePackOver);
  const Bytes body = Joined(parts);
  // A value of more than 30 bytes cannot have its length in one plain byte. The first 0x1F says
  // that a uintvar length follows and the second is that length: 0x9E, 0x85, 28 characters and the
  // closing zero make 31.
  const Bytes ct = Cat({{0x1F, 0x1F, 0x9E, 0x85}, Text("abcdefghijklmnopqrstuvwx.jpg")});
  EXPECT_NE(std::search(body.begin(), body.end(), ct.begin(), ct.end()), body.end());
  // Mixed: the first object is not SMIL; Start names it.
  const Bytes head = Cat({{0x84}, Valued(Cat({{0xA3, 0x89}, Text("application/smil"), {0x8A},
                                              Text("<abcdefghijklmnopqrstuvwx.jpg>")}))});
  EXPECT_TRUE(std::equal(head.begin(), head.end(), body.begin()));
  EXPECT_EQ(Reparse(body).size(), 2u);
  Mime_ClosePackSession(h_);
  ASSERT_EQ(Mime_OpenPackSession(&h_), V3_ENoError);
  // Each type is tried alone in a fresh session, so the error cannot come from another entry. Add
  // accepts both; the refusal comes only when the content type has to be written.
  for (u32 id : {3u, 4u}) {
    Mime_ClosePackSession(h_);
    ASSERT_EQ(Mime_OpenPackSession(&h_), V3_ENoError);
    ASSERT_EQ(Add(id, EMediaManager, MIME_DISP_INLINE), V3_ENoError);
    parts.clear();
    EXPECT_EQ(pptest::Pack(h_, &parts), V3_EPackError) << id;
  }
}

// Walks a packed body and answers whether every entry's HeadersLen,
// DataLen, content type and headers lie in one part.
bool HeadersWhole(const std::vector<Bytes>& parts, size_t* entries) {
  // Maps each offset of the joined body to its part's number: parts of 3 and 2 bytes give 0, 0, 0,
  // 1, 1.
  std::vector<size_t> partOf;
  for (size_t k = 0; k < parts.size(); ++k) partOf.insert(partOf.end(), parts[k].size(), k);
  Bytes b;
  for (const Bytes& p : parts) b.insert(b.end(), p.begin(), p.end());
  // Offset 0 is the Content-Type field code.
  size_t i = 1;
  // Reads a uintvar at i and moves i past it. Bytes with the high bit set add seven bits each and
  // the first one without it ends the number: 0x81 0x00 gives 1, then 1 << 7 | 0 = 128.
  auto var = [&]() {
    MDword v = 0;
    while (b[i] & 0x80) v = v << 7 | (b[i++] & 0x7F);
    return v << 7 | b[i++];
  };
  // The shortcut holds up to a length of 30. A start value such as <big.jpg> just fits: 2 + 17 + 1
  // + 10 = 30 bytes. A longer name on the first object would bring in the 0x1F escape, which this
  // walk would take for the entry count.
  i += b[i] < 31 ? 1 + b[i] : 0;  // body content type (short form here)
  const MDword n = var();
  for (MDword e = 0; e < n; ++e) {
    const size_t start = i;
    const MDword hl = var();
    const MDword dl = var();
    // start is the first byte of HeadersLen and i + hl - 1 the last header byte. Parts follow each
    // other in order, so equal numbers at both ends cover everything between. The data is left out
    // because it may run across parts.
    if (partOf[start] != partOf[i + hl - 1]) return false;
    i += hl + dl;
  }
  *entries = n;
  // The lengths must also account for every byte, with nothing left after the last entry.
  return i == b.size();
}

TEST_F(PackTest, LargeMediaSpreadOverPartsWithoutSplittingHeaders) {
  const Bytes big = Pattern(12000);
  Media(9, EMtMimeJpeg, "big.jpg", big);
  ASSERT_EQ(Add(9, EMediaManager, MIME_DISP_INLINE), V3_ENoError);
  std::vector<Bytes> parts;
  ASSERT_EQ(pptest::Pack(h_, &parts), V3_EMimePackOver);
  // Two parts of at most 5060 bytes could not hold 12000 bytes of data, so three is the least
  // possible.
  EXPECT_EQ(parts.size(), 3u);
  for (const Bytes& p : parts) EXPECT_LE(p.size(), 5000u + 60u);
  // The medium is read once for the whole body, not once for each part it is spread over.
  EXPECT_EQ(mmsdevtest::Rec().mediaReads, 1);
  size_t n = 0;
  EXPECT_TRUE(HeadersWhole(parts, &n));
  PP_MESSAGE_HANDLE p = 0;
  ASSERT_EQ(Mime_OpenParserSession(pptest::Message(Joined(parts)), &p), V3_ENoError);
  ASSERT_EQ(pptest::Objects(p).size(), 1u);
  EXPECT_EQ(pptest::Data(pptest::Objects(p)[0]), big);
  Mime_CloseParseSession(p);
  // Texts whose sizes leave an entry's headers at a part's end.
  Mime_ClosePackSession(h_);
  // The first text grows from 4890 to 4988 bytes in steps of 7, so the second entry's headers
  // start at a different distance from the 5000-byte mark in each round.
  for (size_t first = 4890; first < 4990; first += 7) {
    ASSERT_EQ(Mime_OpenPackSession(&h_), V3_ENoError);
    const std::string t1(first, 'a');
    ASSERT_EQ(Add(0, ETextBuffer, MIME_DISP_INLINE, nullptr, t1.c_str()), V3_ENoError);
    ASSERT_EQ(Add(0, ETextBuffer, MIME_DISP_INLINE, nullptr, "second"), V3_ENoError);
    ASSERT_EQ(Add(9, EMediaManager, MIME_DISP_INLINE), V3_ENoError);
    // An empty text is still an entry, with a DataLen of 0, and counts among the four.
    ASSERT_EQ(Add(0, ETextBuffer, MIME_DISP_INLINE, nullptr, ""), V3_ENoError);
    parts.clear();
    ASSERT_EQ(pptest::Pack(h_, &parts), V3_EMimePackOver) << first;
    EXPECT_TRUE(HeadersWhole(parts, &n)) << first;
    EXPECT_EQ(n, 4u);
    EXPECT_EQ(Reparse(Joined(parts)).size(), 4u) << first;
    Mime_ClosePackSession(h_);
  }
  // TearDown closes h_, so the test leaves an open session behind.
  ASSERT_EQ(Mime_OpenPackSession(&h_), V3_ENoError);
}

TEST_F(PackTest, UintVars) {
  // The values sit where the encoding grows by a byte: 0x7F fits in seven bits, while 0x80 becomes
  // 1 * 128 + 0. The largest 32-bit value takes five bytes, the first carrying only its top four
  // bits, hence 0x8F.
  const struct {
    MDword v;
    Bytes b;
  } cases[] = {{0, {0x00}},          {0x7F, {0x7F}},           {0x80, {0x81, 0x00}},
               {0x3FFF, {0xFF, 0x7F}}, {0x4000, {0x81, 0x80, 0x00}}, {0xFFFFFFFF, {0x8F, 0xFF, 0xFF, 0xFF, 0x7F}}};
  for (const auto& c : cases) EXPECT_EQ(pptest::Var(c.v), c.b) << c.v;
}

TEST_F(PackTest, ForwardedObjectsKeepTheirTypeCharsetAndBytes) {
  // A received message with a UTF-16 text, an unknown type as text and a
  // picture without a name or location.
  const Bytes utf16 = {0xFE, 0xFF, 0, 'o', 0, 'k'};
  const Bytes body = Cat({{0x84, 0xA3, 0x03},
                          Entry(Valued({0x83, 0x81, 0x02, 0x03, 0xE8}), Cat({{0x8E}, Text("t.txt")}), utf16),
                          Entry(Text("image/tiff"), Cat({{0x8E}, Text("dir/scan.tif")}), Pattern(20)),
                          Entry({0x9E}, {}, Pattern(5))});
  PP_MESSAGE_HANDLE src = 0;
  // Offset 30 lies inside "image/tiff": 3 bytes of start, 15 of the first entry's lengths and
  // headers, 6 of data and 2 lengths put that text at 26. The type to be forwarded is thus read
  // across two stored parts.
  ASSERT_EQ(Mime_OpenParserSession(pptest::Message(body, {30}), &src), V3_ENoError);
  const auto objs = pptest::Objects(src);
  ASSERT_EQ(objs.size(), 3u);
  std::string l0, l1, l2;
  ASSERT_EQ(Add(objs[0]->objId, EMessageParser, MIME_DISP_INLINE, &l0), V3_ENoError);
  ASSERT_EQ(Add(objs[1]->objId, EMessageParser, MIME_DISP_INLINE, &l1), V3_ENoError);
  ASSERT_EQ(Add(objs[2]->objId, EMessageParser, MIME_DISP_INLINE, &l2), V3_ENoError);
  EXPECT_EQ(l0, "t.txt");
  // Only the last component of dir/scan.tif is kept as the location.
  EXPECT_EQ(l1, "scan.tif");
  EXPECT_EQ(l2, "Ar1.jpg");  // the received object's own generated location is taken
  // An unknown id answers V3_EContIdNotFound for a parser object but V3_EIdNotFound for a medium,
  // as Refusals shows.
  EXPECT_EQ(Add(999, EMessageParser, MIME_DISP_INLINE), V3_EContIdNotFound);
  std::vector<Bytes> parts;
  ASSERT_EQ(pptest::Pack(h_, &parts), V3_EMimePackOver);
  const std::vector<std::string> back = Reparse(Joined(parts));
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].substr(0, 16), "type=17/2 cs=100");  // 1000 as a Long-integer
  // The string is built from iterators, so the zero bytes of the UTF-16 text are compared as well.
  // The text is passed on as received, byte order mark included, and not turned into UTF-8.
  EXPECT_NE(back[0].find("data=" + std::string(utf16.begin(), utf16.end())), std::string::npos);
  EXPECT_EQ(back[1].substr(0, 24), "type=0/1[image/tiff] cs=");
  EXPECT_NE(back[1].find("size=20 "), std::string::npos);
  Mime_CloseParseSession(src);
}

TEST_F(PackTest, Refusals) {
  Media(5, EMtMimeJpeg, "photo.jpg", Pattern(10));
  EXPECT_EQ(Add(0, ETextBuffer, MIME_DISP_INLINE), V3_EContIdNotFound);  // no text
  EXPECT_EQ(Add(0, ESrcTypeUnknown, MIME_DISP_INLINE), V3_EContIdNotFound);
  EXPECT_EQ(Add(77, EMediaManager, MIME_DISP_INLINE), V3_EIdNotFound);
  // A refused Add leaves no entry behind.
  EXPECT_EQ(ParserTable[h_ - 1].nNumOfObjects, 0);
  MM_S_MESSAGE_PART* part = nullptr;
  EXPECT_EQ(Mime_GetMsgPart(3, 1, &part), V3_EInvalidInParam);  // a free session
  EXPECT_EQ(part, nullptr);
  // An entry without a name, a Content-ID or a location cannot be packed.
  for (int which = 0; which < 3; ++which) {
    Mime_ClosePackSession(h_);
    ASSERT_EQ(Mime_OpenPackSession(&h_), V3_ENoError);
    ASSERT_EQ(Add(5, EMediaManager, MIME_DISP_INLINE), V3_ENoError);
    // Add fills in all three strings, so the test reaches into the entry and removes one of them
    // in each round. The string goes back to the pool before the pointer is cleared, or it would
    // leak.
    MIME_S_OBJECT_INFO_TABLE* e = pptest::Objects(h_)[0];
    UCS2** field = which == 0 ? &e->contType.pucs2Name : which == 1 ? &e->contId.pContIdData : &e->pContLoc;
    MMS_MemMgr_Deallocate(*field);
    *field = nullptr;
    std::vector<Bytes> parts;
    EXPECT_EQ(pptest::Pack(h_, &parts), V3_EPackError) << which;
  }
  // A file that changed size between adding and writing.
  Mime_ClosePackSession(h_);
  ASSERT_EQ(Mime_OpenPackSession(&h_), V3_ENoError);
  ASSERT_EQ(Add(5, EMediaManager, MIME_DISP_INLINE), V3_ENoError);
  // The entry was added when the file had 10 bytes; the file now has 11.
  Media(5, EMtMimeJpeg, "photo.jpg", Pattern(11));
  std::vector<Bytes> parts;
  EXPECT_EQ(pptest::Pack(h_, &parts), V3_EPackError);
  // A fourth session.
  PP_MESSAGE_HANDLE a = 0, b = 0, c = 0;
  // The session in h_ is still open, so two more fill the table and the next one is turned away.
  EXPECT_EQ(Mime_OpenPackSession(&a), V3_ENoError);
  EXPECT_EQ(Mime_OpenPackSession(&b), V3_ENoError);
  EXPECT_EQ(Mime_OpenPackSession(&c), V3_EMsgTableFull);
  Mime_ClosePackSession(a);
  Mime_ClosePackSession(b);
}

TEST_F(PackTest, OutOfMemoryWhileWritingFreesThePart) {
  Media(5, EMtMimeJpeg, "photo.jpg", Pattern(3000));
  ASSERT_EQ(Add(5, EMediaManager, MIME_DISP_INLINE), V3_ENoError);
  std::vector<void*> hog;
  // Takes blocks of 64 KB until none is left, then halves the size down to 8 bytes, so that even
  // the small gaps between larger blocks are used up.
  for (MDword sz = 1 << 16; sz >= 8; sz /= 2)
    while (void* p = MMS_MemMgr_Allocate(sz)) hog.push_back(p);
  MM_S_MESSAGE_PART* part = nullptr;
  EXPECT_EQ(Mime_GetMsgPart(h_, 1, &part), V3_EOutOfMemory);
  EXPECT_EQ(part, nullptr);
  for (void* p : hog) MMS_MemMgr_Deallocate(p);
  // With memory back the body comes out whole.
  std::vector<Bytes> parts;
  // The failed call left the session usable: packing starts over from the first part in the same
  // session.
  ASSERT_EQ(pptest::Pack(h_, &parts), V3_EMimePackOver);
  EXPECT_EQ(Reparse(Joined(parts)).size(), 1u);
}

TEST_F(PackTest, OutOfMemoryAnywhereKeepsNothing) {
  Media(5, EMtMimeJpeg, "photo.jpg", Pattern(7000));
  // The session has to be opened inside the function below, so that opening is tried under
  // shortage too.
  Mime_ClosePackSession(h_);
  UnderShortage(
      [&] {
        PP_MESSAGE_HANDLE h = 0;
        if (Mime_OpenPackSession(&h) != V3_ENoError) return false;
        // Add and InsertSmil use h_, not the local handle.
        h_ = h;
        // The chain stops at the first failure, and packing is tried only when all three objects
        // are in.
        bool done = Add(5, EMediaManager, MIME_DISP_INLINE) == V3_ENoError &&
                    Add(0, ETextBuffer, MIME_DISP_INLINE, nullptr, "text") == V3_ENoError &&
                    InsertSmil("<smil/>") == V3_ENoError;
        std::vector<Bytes> parts;
        if (done) {
          const V3_ESTATUS r = pptest::Pack(h, &parts);
          // Running out of memory must be reported as such; any other fault would be a wrong
          // answer.
          EXPECT_TRUE(r == V3_EMimePackOver || r == V3_EOutOfMemory) << r;
          done = r == V3_EMimePackOver;
        }
        // Closed whether or not packing succeeded, so a failed round holds no session when the
        // next one begins.
        Mime_ClosePackSession(h);
        if (done) {
          EXPECT_EQ(Reparse(Joined(parts)).size(), 3u);
        }
        return done;
      },
      64, 1 << 17);
  ASSERT_EQ(Mime_OpenPackSession(&h_), V3_ENoError);
}

TEST_F(PackTest, AttachmentsAreAddedUntilTheFirstFailure) {
  Media(5, EMtMimeJpeg, "photo.jpg", Pattern(10));
  Media(6, EMtVCard, "me.vcf", Text("BEGIN:VCARD", false));
  PP_S_LINK_LIST_NODE* list = nullptr;
  // Id 77 has no medium, so adding stops there and the last 5 is not reached.
  for (u32 id : {5u, 6u, 77u, 5u}) {
    PP_S_LINK_LIST_NODE* n = CreateLLNode();
    PP_S_MIME_OBJECT* m = CreatePPMimeObject(1);
    m->objId = id;
    m->objSource = EMediaManager;
    StoreInfoIntoLLNode(n, m);
    if (list == nullptr) {
      list = n;
    } else {
      // Appending at the tail keeps the order of the ids, on which the expected two objects
      // depend.
      PP_S_LINK_LIST_NODE* t = list;
      while (t->next != nullptr) t = t->next;
      InsertIntoLLNode(t, n);
    }
  }
  // The error of the failing attachment is returned, and the two added before it stay in the
  // session and can be packed.
  EXPECT_EQ(Mime_AddAttachments(list, h_), V3_EIdNotFound);
  // The list remains the caller's to free, even after a failure.
  FreeAttachmentList(list);
  const auto objs = pptest::Objects(h_);
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(objs[1]->dispInfo, MIME_DISP_ATTACHMENT);
  EXPECT_EQ(Utf8(objs[1]->pContLoc), "me.vcf");
  std::vector<Bytes> parts;
  ASSERT_EQ(pptest::Pack(h_, &parts), V3_EMimePackOver);
  const auto back = Reparse(Joined(parts));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[1].substr(0, 34), "type=13/2 cs=4 name=me.vcf loc=me.");
}

}  // namespace
