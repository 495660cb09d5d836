// Multipart parsing: the body's start, single and multipart bodies, content
// types and parameters, headers, stored-part boundaries, faults.
#include "ppfixture.h"

namespace {

using pptest::Bytes;
using pptest::Cat;
using pptest::Entry;
using pptest::Text;
using pptest::Utf8;
using pptest::Valued;

// What is left of a parse once its session is closed: objects are text copies, and handle is only
// a number that no longer names an open session.
struct Parsed {
  V3_ESTATUS status = V3_ENoError;
  PP_MESSAGE_HANDLE handle = 0;
  std::vector<std::string> objects;
};

// Tests that need more than described lines, such as spans, object ids or a full table, open their
// sessions themselves instead of using Parse.
class ParseTest : public PpTest {
 protected:
  // Parses and closes the session; the objects as described lines.
  Parsed Parse(const Bytes& body, const std::vector<size_t>& cuts = {}) {
    Parsed p;
    p.status = Mime_OpenParserSession(pptest::Message(body, cuts), &p.handle);
    // Read before the close, which ends the objects' life, and without looking at the status
    // first: a parse that fails midway still lists the objects completed before the fault.
    for (const MIME_S_OBJECT_INFO_TABLE* o : pptest::Objects(p.handle)) p.objects.push_back(pptest::Describe(o));
    Mime_CloseParseSession(p.handle);
    return p;
  }
  // A multipart/related body of the entries.
  static Bytes Multipart(std::initializer_list<Bytes> entries, MDword count = ~0u) {
    // 0x1B is the length of the content type value: 2 bytes of codes, 17 of "application/smil"
    // with its zero, 1 code and 7 of "<AAAA>" with its zero make 27. Changing either text means
    // changing this byte.
    Bytes b = {0x84, 0x1B, 0xB3, 0x89};
    b = Cat({b, Text("application/smil"), {0x8A}, Text("<AAAA>")});
    // A count of ~0u stands for the real number of entries. Other values are written as given, so
    // a test can announce more entries than it supplies.
    b = Cat({b, pptest::Var(count != ~0u ? count : static_cast<MDword>(entries.size()))});
    for (const Bytes& e : entries) b = Cat({b, e});
    return b;
  }
};

// Ten bytes, the size=10 of the expected lines.
const Bytes kJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 'J', 'F', 'I', 'F', 0xFF, 0xD9};

TEST_F(ParseTest, TheBodyStartsWithTheContentTypeField) {
  const Bytes rest = Cat({{0x9E}, kJpeg});
  EXPECT_EQ(Parse(Cat({{0x84}, rest})).status, V3_ENoError);
  // The field code is accepted with and without its high bit: 0x84 and 0x04 both give 4.
  EXPECT_EQ(Parse(Cat({{0x04}, rest})).status, V3_ENoError);
  for (u8 b : {0x85, 0x00, 0xC4}) EXPECT_EQ(Parse(Cat({{b}, rest})).status, V3_EParseError) << int(b);
  // A body with no bytes is incomplete, not malformed.
  EXPECT_EQ(Parse({}).status, V3_EMsgInComplete);
}

TEST_F(ParseTest, SinglePartBodyIsOneObjectWithoutNames) {
  // The content type in its general form with a Name parameter: 1 + 8
  // bytes of content type.
  const Bytes body = Cat({{0x84, 0x08, 0x9E, 0x85}, Text("a.jpg"), kJpeg});
  // The first cut separates the parameter code 0x85 from the name at offset 4. The second falls
  // after the first data byte, which is at offset 10, so both the name and the data cross into
  // another part.
  const Parsed p = Parse(body, {4, 11});
  ASSERT_EQ(p.status, V3_ENoError);
  ASSERT_EQ(p.objects.size(), 1u);
  // The size leaves out the field code and the 9 bytes of content type. There is no loc= because a
  // single-part body has no headers to name one and, unlike a multipart entry, gets no generated
  // location.
  EXPECT_EQ(p.objects[0], "type=8/2 cs=4 name=a.jpg disp=129 drm=0 enc=0 size=" + std::to_string(body.size() - 10) +
                              " data=" + std::string(kJpeg.begin(), kJpeg.end()));
}

TEST_F(ParseTest, EntriesWithTheirHeadersAndGeneratedLocations) {
  const Bytes smil = Text("<smil/>", false);
  // The entries differ in what they say about themselves: the second has a location whose first
  // character needs the 0x7F quote, the third and fourth have neither name nor location, and the
  // last has only a name.
  const Bytes body = Multipart({
      Entry(Valued(Cat({Text("application/smil"), {0x81, 0xEA, 0x85}, Text("AAAA")})),
            Cat({{0xC0, 0x22}, Text("<AAAA>")}), smil),
      Entry({0x9E}, Cat({{0x8E, 0x7F}, Text("\xE9t\xE9.jpg"), {0xAE, 0x01, 0x81}}), kJpeg),
      Entry(Cat({{0x03, 0x83, 0x81, 0xEA}}), {0xAE, 0x01, 0x82, 0x8B, 0x80}, Text("hi", false)),
      Entry(Cat({Text("audio/imelody", true), }), Cat({Text("X-Other"), Text("v")}), Text("BEGIN", false)),
      Entry(Valued(Cat({Text("text/x-imelody"), {0x85}, Text("tune")})), {}, Text("M", false)),
  });
  const Parsed p = Parse(body);
  ASSERT_EQ(p.status, V3_ENoError);
  // A number is used up only when a location must be generated, so the third entry gets Ar2
  // although it is not the second object. The second keeps its own location, turned from single
  // bytes into UTF-8, and the last takes its name as location. Without a disposition header SMIL
  // is given 130 and the others 129.
  const std::vector<std::string> want = {
      "type=15/1 cs=106 name=AAAA loc=Ar1.smil cid=<AAAA> disp=130 drm=0 enc=0 size=7 data=<smil/>",
      "type=8/2 cs=4 loc=\xC3\xA9t\xC3\xA9.jpg disp=129 drm=0 enc=0 size=10 data=" + std::string(kJpeg.begin(), kJpeg.end()),
      "type=17/2 cs=106 loc=Ar2.txt disp=130 drm=0 enc=128 size=2 data=hi",
      "type=6/1 cs=4 loc=Ar3.imy disp=129 drm=0 enc=0 size=5 data=BEGIN",
      "type=6/1 cs=4 name=tune loc=tune disp=129 drm=0 enc=0 size=1 data=M",
  };
  EXPECT_EQ(p.objects, want);
}

TEST_F(ParseTest, ContentTypesAndParameters) {
  // In "type=8/2" the figure after the slash is 2 for a type sent as a number and 1 for one sent
  // as text. Unknown types have 0 in front and keep what was received: 0xAA without its high bit
  // is #42, a text stands in brackets. The row with three names shows that 0x97 wins over 0x85
  // whether that comes before or after it, and that its opening quote is dropped.
  const struct {
    const char* what;
    Bytes type;
    std::string want;  // start of the object's line
  } cases[] = {
      {"gif as a number", {0x9D}, "type=9/2 cs=4 "},
      {"gif as text", Text("image/gif"), "type=9/1 cs=4 "},
      {"gif as text ended by ;", Text("IMAGE/GIF;", false), "type=9/1 cs=4 "},
      {"unknown number kept", {0xAA}, "type=0/2#42 cs=4 "},
      {"unknown text kept", Text("image/tiff"), "type=0/1[image/tiff] cs=4 "},
      {"long integer type", {0x03, 0x02, 0x1E, 0x00}, "type=8/2 "},
      {"long integer unknown", {0x02, 0x01, 0x2A}, "type=0/2#42 "},
      {"charset 106", {0x03, 0x83, 0x81, 0xEA}, "type=17/2 cs=106 "},
      {"charset 1000", {0x05, 0x83, 0x81, 0x02, 0x03, 0xE8}, "type=17/2 cs=1000 "},
      {"params after a bad one ignored", Valued(Cat({{0x83, 0x81, 0xEA, 0x88, 0x05, 0x85}, Text("n")})),
       "type=17/2 cs=106 loc="},
      {"untyped then typed", Valued(Cat({{0x83}, Text("format"), Text("flowed"), {0x81, 0xEA}})), "type=17/2 cs=106 "},
      {"Name 0x17 replaces 0x05", Valued(Cat({{0x9E, 0x85}, Text("a"), {0x97, '"', 'b', 0}, {0x85}, Text("c")})),
       "type=8/2 cs=4 name=b "},
      {"Start kept", Valued(Cat({{0x9E, 0x8A}, Text("<s>")})), "type=8/2 cs=4 start=<s> "},
      {"value length 31", Valued(Cat({{0x83, 0x85}, Text("abcdefghijklmnopqrstuvwxyz0123"), {0x81, 0xEA}})),
       "type=17/2 cs=106 name=abcdefghijklmnopqrstuvwxyz0123 "},
  };
  for (const auto& c : cases) {
    // Each type is put in a body of its own without entry headers, so everything in the line comes
    // from the content type or from defaults.
    const Parsed p = Parse(Multipart({Entry(c.type, {}, {'x'})}));
    ASSERT_EQ(p.status, V3_ENoError) << c.what;
    ASSERT_EQ(p.objects.size(), 1u) << c.what;
    // Only the beginning is compared; a want that ends in a space also makes sure that the last
    // value is complete, so cs=106 cannot match a longer number.
    EXPECT_EQ(p.objects[0].substr(0, c.want.size()), c.want) << c.what << ": " << p.objects[0];
  }
  // An unknown type's parameters are read like any other's, not taken for
  // headers (or, in a single-part body, for data).
  const Parsed u = Parse(Multipart({Entry(Valued(Cat({{0xAA, 0x85}, Text("x.bin"), Text("X-A"), Text("b")})),
                                          Cat({{0x8E}, Text("l")}), {'x'})}));
  ASSERT_EQ(u.status, V3_ENoError);
  ASSERT_EQ(u.objects.size(), 1u);
  EXPECT_EQ(u.objects[0], "type=0/2#42 cs=4 name=x.bin loc=l disp=129 drm=0 enc=0 size=1 data=x");
  // The single data byte follows directly on the content type, so misjudging the end of the
  // parameters would change size=1.
  const Parsed single = Parse(Cat({{0x84}, Valued(Cat({Text("application/x-unknown"), {0x85}, Text("a")})), {'d'}}));
  ASSERT_EQ(single.objects.size(), 1u);
  EXPECT_EQ(single.objects[0], "type=0/1[application/x-unknown] cs=4 name=a disp=129 drm=0 enc=0 size=1 data=d");
}

TEST_F(ParseTest, HeadersDispositionDrmAndEncoding) {
  // X-DRM is matched without regard to case and up to a semicolon, but as a whole word, so X-DRMS
  // does not count. When it appears twice the later value holds. Skipped headers must be stepped
  // over exactly: in the row with 0x83, the 0x03 is a length, and the disposition after its three
  // bytes is still found. A text value without its closing zero is dropped without failing the
  // parse.
  const struct {
    const char* what;
    Bytes headers;
    std::string want;  // the part of the line after "loc=..."
  } cases[] = {
      {"attachment", {0xAE, 0x01, 0x81}, "disp=129 drm=0"},
      {"inline", {0xAE, 0x01, 0x82}, "disp=130 drm=0"},
      {"other disposition", {0xAE, 0x02, 0x83, 0x00}, "disp=0 drm=0"},
      {"disposition 0x45 with a parameter", Cat({{0xC5}, Valued(Cat({{0x80, 0x98}, Text("a.b")}))}), "disp=128 drm=0"},
      {"disposition as text", Cat({Text("inline"), }), "disp=129 drm=0"},
      {"X-DRM NoForward", Cat({Text("X-DRM"), Text("NoForward")}), "disp=129 drm=1"},
      {"x-drm noforward;", Cat({Text("x-Drm"), Text("NOFORWARD; x")}), "disp=129 drm=1"},
      {"x-drm other", Cat({Text("X-DRM"), Text("NoForward"), Text("X-DRM"), Text("forward")}), "disp=129 drm=0"},
      {"other header", Cat({Text("X-DRMS"), Text("NoForward")}), "disp=129 drm=0"},
      {"encoding gzip", {0x8B, 0x80}, "disp=129 drm=0 enc=128"},
      {"encoding token", Cat({{0x8B}, Text("x-zip")}), "disp=129 drm=0 enc=0"},
      {"language and length skipped", Cat({{0x8C, 0x99, 0x8D, 0x02, 0x01, 0x00, 0x8C}, Text("en")}), "disp=129 drm=0"},
      {"well-known header skipped", Cat({{0x83, 0x03, 0x01, 0x02, 0x03, 0xAE, 0x01, 0x82}}), "disp=130 drm=0"},
      {"application header cut by the end", Cat({Text("X-DRM"), Text("NoForw", false)}), "disp=129 drm=0"},
  };
  for (const auto& c : cases) {
    const Parsed p = Parse(Multipart({Entry({0x9E}, c.headers, {'x'})}));
    ASSERT_EQ(p.status, V3_ENoError) << c.what;
    ASSERT_EQ(p.objects.size(), 1u) << c.what;
    // Searched for instead of compared from the start, because the type and a generated location
    // stand before the disposition.
    EXPECT_NE(p.objects[0].find(c.want), std::string::npos) << c.what << ": " << p.objects[0];
  }
}

TEST_F(ParseTest, StoredPartBoundaries) {
  // More entries announced than present: the body's end ends the parse.
  const Bytes two = Multipart({Entry({0x9E}, {}, kJpeg), Entry({0x83}, {}, {'t'})}, 5);
  const Parsed p = Parse(two);
  ASSERT_EQ(p.status, V3_ENoError);
  EXPECT_EQ(p.objects.size(), 2u);
  // Data ending in the second part: two spans, the full size.
  PP_MESSAGE_HANDLE h = 0;
  // The cut lies 4 bytes before the end, so the ten data bytes are held as 6 in the first part and
  // 4 in the second.
  const Bytes one = Multipart({Entry({0x9E}, {}, kJpeg)});
  ASSERT_EQ(Mime_OpenParserSession(pptest::Message(one, {one.size() - 4}), &h), V3_ENoError);
  const auto objs = pptest::Objects(h);
  ASSERT_EQ(objs.size(), 1u);
  EXPECT_EQ(pptest::Spans(objs[0]), 2);
  EXPECT_EQ(objs[0]->lObjDataSize, kJpeg.size());
  EXPECT_EQ(pptest::Data(objs[0]), kJpeg);
  Mime_CloseParseSession(h);
  // Cut at every offset, and in parts of one byte, with empty parts between:
  // the same objects.
  const Bytes body = Multipart({Entry(Cat({{0x03, 0x83, 0x81, 0xEA}}), Cat({{0xC0, 0x22}, Text("<t>"), {0x8E}, Text("t.txt")}),
                                      Text("text", false)),
                                Entry(Text("image/gif"), Cat({Text("X-DRM"), Text("noforward")}), kJpeg)});
  // Checked on its own first: the comparisons below only show that cutting changes nothing, and
  // two equally failed parses would also be equal.
  const Parsed whole = Parse(body);
  ASSERT_EQ(whole.status, V3_ENoError);
  ASSERT_EQ(whole.objects.size(), 2u);
  // Giving the same offset twice puts an empty part between the two halves.
  for (size_t i = 1; i < body.size(); ++i) EXPECT_EQ(Parse(body, {i, i}).objects, whole.objects) << "cut at " << i;
  // Cutting at each inner offset leaves one byte to a part, so no value longer than a byte lies in
  // one piece.
  std::vector<size_t> every;
  for (size_t i = 1; i < body.size(); ++i) every.push_back(i);
  EXPECT_EQ(Parse(body, every).objects, whole.objects);
}

TEST_F(ParseTest, FaultsKeepTheObjectsBeforeThem) {
  const Bytes good = Entry({0x9E}, {}, kJpeg);
  // Rows that announce 2 entries hold one good entry and then the faulty bytes, so kept is 1. A
  // body that ends too early is V3_EMsgInComplete; lengths or headers that contradict each other
  // are V3_EParseError. For the uintvar past 32 bits, the first byte 0x90 carries 0x10, which four
  // more groups of seven bits shift to 2^32. The unended Content-ID finds a zero only in the data,
  // which must not be read as part of the headers.
  const struct {
    const char* what;
    Bytes body;
    V3_ESTATUS status;
    size_t kept;
  } cases[] = {
      {"data past the body", Cat({Multipart({good, Entry({0x9E}, {}, kJpeg)}, 2)}), V3_ENoError, 2},
      {"second data cut", [&] {
         // One byte short: the second entry's headers are whole but its data is not, so that
         // object is not kept.
         Bytes b = Multipart({good, Entry({0x9E}, {}, kJpeg)});
         b.resize(b.size() - 1);
         return b;
       }(), V3_EMsgInComplete, 1},
      {"headers past the body", Cat({Multipart({good}, 2), {0x20, 0x01, 0x9E}}), V3_EMsgInComplete, 1},
      {"uintvar cut", Cat({Multipart({good}, 2), {0x81}}), V3_EMsgInComplete, 1},
      {"uintvar too long", Cat({Multipart({good}, 2), {0x81, 0x81, 0x81, 0x81, 0x81, 0x01}}), V3_EParseError, 1},
      {"uintvar past 32 bits", Cat({Multipart({good}, 2), {0x90, 0x80, 0x80, 0x80, 0x00, 0x00, 0x9E}}),
       V3_EParseError, 1},
      {"content type longer than HeadersLen", Cat({Multipart({good}, 2), {0x02, 0x01, 0x05, 0x83, 0x81, 0xEA, 0, 0, 'x'}}),
       V3_EParseError, 1},
      {"content type 127", Cat({Multipart({good}, 2), {0x01, 0x01, 0x7F, 'x'}}), V3_EParseError, 1},
      {"second Content-Location", Cat({Multipart({good}, 2), Entry({0x9E}, Cat({{0x8E}, Text("a"), {0x8E}, Text("b")}), {'x'})}),
       V3_EParseError, 1},
      {"header code as the last byte", Cat({Multipart({good}, 2), Entry({0x9E}, {0xC0}, {'x'})}), V3_EParseError, 1},
      {"Content-ID past its headers", Cat({Multipart({good}, 2), Entry({0x9E}, {0xC0, 0x22, 'a'}, {'x', 0})}),
       V3_EParseError, 1},
      {"top content type cut", {0x84, 0x1B, 0xB3}, V3_EMsgInComplete, 0},
  };
  for (const auto& c : cases) {
    const Parsed p = Parse(c.body);
    EXPECT_EQ(p.status, c.status) << c.what;
    EXPECT_EQ(p.objects.size(), c.kept) << c.what;
  }
}

TEST_F(ParseTest, OutOfMemoryAnywhereKeepsNothing) {
  const Bytes body = Multipart({Entry(Valued(Cat({{0x83, 0x81, 0xEA, 0x85}, Text("a.txt")})),
                                      Cat({{0xC0, 0x22}, Text("<t>"), {0x8E}, Text("t.txt")}), Text("text", false)),
                                Entry(Text("image/tiff"), Cat({Text("X-DRM"), Text("noforward")}), kJpeg),
                                Entry({0x9E}, {}, kJpeg)});
  const Bytes cut = body;
  UnderShortage([&] {
    MM_S_MESSAGE* m = pptest::Message(cut, {20, 40});
    // Building the message draws on the same short memory and may itself fail.
    if (m == nullptr) return false;
    PP_MESSAGE_HANDLE h = 0;
    const V3_ESTATUS r = Mime_OpenParserSession(m, &h);
    // Without a handle the message was not taken over and must be freed here; with one, closing
    // the session releases it.
    if (h == 0) FreeMessage(m);
    EXPECT_TRUE(r == V3_ENoError || r == V3_EOutOfMemory) << r;
    const bool whole = r == V3_ENoError && pptest::Objects(h).size() == 3;
    // Also reached with a handle of 0, which closing accepts and ignores.
    Mime_CloseParseSession(h);
    return whole;
  });
}

TEST_F(ParseTest, ThreeSessionsAtMost) {
  const Bytes body = Cat({{0x84, 0x9E}, kJpeg});
  PP_MESSAGE_HANDLE h[3] = {};
  for (PP_MESSAGE_HANDLE& x : h) ASSERT_EQ(Mime_OpenParserSession(pptest::Message(body), &x), V3_ENoError);
  // Handles are the table index plus one, which leaves 0 to mean no session.
  EXPECT_EQ(h[0], 1);
  EXPECT_EQ(h[2], 3);
  MIME_S_PARSER_TABLE before[MIME_SESSIONS];
  // A snapshot of the whole table, to show that a refused open changes none of the sessions in
  // use.
  std::memcpy(before, ParserTable, sizeof before);
  MM_S_MESSAGE* m = pptest::Message(body);
  PP_MESSAGE_HANDLE h4 = 0;
  EXPECT_EQ(Mime_OpenParserSession(m, &h4), V3_EMsgTableFull);
  EXPECT_EQ(h4, 0);
  EXPECT_EQ(std::memcmp(before, ParserTable, sizeof before), 0);
  // A refused message still belongs to the caller.
  FreeMessage(m);
  Mime_CloseParseSession(h[1]);
  // Closing h[1] freed the middle slot, and the new session takes that one, hence handle 2. The
  // three single-part bodies used ids 0 to 2 and the refused open used none, so the next object
  // has id 3.
  ASSERT_EQ(Mime_OpenParserSession(pptest::Message(body), &h4), V3_ENoError);
  EXPECT_EQ(h4, 2);
  // Object ids run on across sessions.
  EXPECT_EQ(pptest::Objects(h4)[0]->objId, 3u);
  // Closing no session, or one outside the table, is harmless and reports success.
  EXPECT_EQ(Mime_CloseParseSession(0), V3_ENoError);
  EXPECT_EQ(Mime_CloseParseSession(9), V3_ENoError);
}

TEST_F(ParseTest, ObjectIdsWrapBefore65520) {
  // The first object takes 65519. The next number would be 65520, so the second object gets 0 and
  // the counter is left at 1.
  gObjIdCounter = 65519;
  const Parsed p = Parse(Multipart({Entry({0x9E}, {}, {'a'}), Entry({0x9E}, {}, {'b'})}));
  ASSERT_EQ(p.status, V3_ENoError);
  EXPECT_EQ(gObjIdCounter, 1);
}

}  // namespace
