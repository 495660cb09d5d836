// SMIL presentations: the markup parser and document handler against a
// parsed message, the default tree, value readers, and the SMIL packer's
// text (checked by xmllint against a DTD of the subset).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "mmscodecs.h"
#include "ppfixture.h"
#include "smildtd.h"
#include "smiltest.h"

namespace {

using smiltest::Describe;
using smiltest::Obj;

// The shared opening of the test documents. It closes head but leaves smil open, so a test adds a
// body and the end tag of smil. The image region takes rows 0 to 99 and the text region the 44
// rows below it, 100 + 44 = 144. The first 12 characters are the start tags of smil and head; the
// memory shortage test cuts them off with substr(12) to put a meta before the layout, so they must
// stay as they are.
const std::string kHead =
    "<smil><head><layout><root-layout width=\"176\" height=\"144\"/>"
    "<region id=\"Image\" top=\"0\" left=\"0\" width=\"176\" height=\"100\"/>"
    "<region id=\"Text\" top=\"100\" left=\"0\" width=\"176\" height=\"44\"/></layout></head>";

// Keeps one parser session open in h_, against which the src values of a SMIL text are resolved.
// The expected strings name objects by id, so they hold only while the ids restart at 0 for a new
// session.
class SmilTest : public PpTest {
 protected:
  // The session holds engine memory, so it is closed before PpTest::TearDown shuts the MIME layer
  // down and compares the free memory with the amount seen in SetUp.
  void TearDown() override {
    Mime_CloseParseSession(h_);
    PpTest::TearDown();
  }
  // The session of a message of these objects (ids from 0 in order).
  void Open(const std::vector<Obj>& objs) {
    // The cuts split the stored body into octets 0 to 2, 3 to 16 and the rest, so the entries are
    // read across block borders and not from one flat buffer.
    ASSERT_EQ(Mime_OpenParserSession(pptest::Message(smiltest::Body(objs), {3, 17}), &h_), V3_ENoError);
  }
  void OpenUsual() {
    // Position gives the id: s.smil 0, a.jpg 1, t.txt 2, u.txt 3, s.amr 4, v.vcf 5. The expected
    // trees use these numbers, so a new object belongs at the end.
    Open({{"application/smil", "s.smil", "x"},
          {"#30", "a.jpg", "JPEG"},
          {"#3", "t.txt", "first"},
          {"#3", "u.txt", "second"},
          {"audio/amr", "s.amr", "AMR"},
          {"#7", "v.vcf", "VCARD"}});
  }
  // Parses a SMIL text; the status and the tree as a line. Nothing may stay
  // allocated by a failed parse.
  std::pair<V3_ESTATUS, std::string> Parse(const std::string& smil, PP_S_MESSAGE_TREE** keep = nullptr) {
    // Measured before SmilData allocates the input, so the check after a failure also demands that
    // the parser has released the data object it was given, not just its half-built tree.
    const MDword before = MMS_MemMgr_TotalAvailableMemory();
    PP_S_MESSAGE_TREE* t = nullptr;
    const V3_ESTATUS r = Parser_ParseDoc(smiltest::SmilData(smil), h_, &t);
    // The description is made while the tree still exists. After a failed parse t is expected to
    // be null still, which is described as "null".
    const std::string d = Describe(t);
    if (r != V3_ENoError) {
      EXPECT_EQ(MMS_MemMgr_TotalAvailableMemory(), before) << smil;
    }
    // With keep the tree passes to the caller, who must call FreeMsgTree before the test ends;
    // otherwise it is freed here and only its description survives.
    if (keep != nullptr) *keep = t;
    else FreeMsgTree(t);
    return {r, d};
  }
  // A new session of the usual objects (a parse marks what it names).
  void Fresh() {
    // The old session goes first and the counter is reset before the new one opens, so the objects
    // get ids 0 to 5 again. Without the reset the ids in the expected strings would not match.
    Mime_CloseParseSession(h_);
    gObjIdCounter = 0;
    OpenUsual();
  }
  PP_MESSAGE_HANDLE h_ = 0;
};

TEST_F(SmilTest, MarkupIsReadAsTheSubsetAllows) {
  OpenUsual();
  const std::string body1 = "<body><par dur=\"5000ms\"><img src=\"a.jpg\" region=\"Image\"/></par></body></smil>";
  // How to read a tree line: a slide shows its duration in ms, a letter for its layout and its
  // media with their object ids. A sequence is first slide + number of slides x repeats, so 1+1x1
  // is one slide from slide 1 played once. After att come the objects no slide names; the SMIL
  // object, id 0, is not among them.
  const std::string one = "1 slides: [5000 I img=1] seq: 1+1x1 att: 2 3 4 5";
  // Rows pair a document with its status and tree. The token limit is tested from both sides: a
  // src of 255 characters is read and, naming no object, becomes a broken image, while 256
  // characters refuse the document. Runs of 300 and 600 white space characters before the root do
  // not count as a token.
  const struct {
    std::string smil;
    V3_ESTATUS status;
    std::string tree;
  } cases[] = {
      {kHead + body1, V3_ENoError, one},
      // name = "value" with white space around "=" is read; single quotes are not.
      {kHead + "<body><par dur = \"5000ms\" ><img  src =  \"a.jpg\"\tregion=\"Image\" /></par></body></smil>",
       V3_ENoError, one},
      {kHead + "<body><par dur=\"5000ms\"><img src='a.jpg' region=\"Image\"/></par></body></smil>",
       V3_EInvalidSmilDoc, "null"},
      // Declarations, instructions and comments are skipped.
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE smil PUBLIC \"-//W3C//DTD SMIL 2.0//EN\" \"x.dtd\">\r\n<!-- a > b -->" +
           kHead + "<!-- <img src=\"none\"/> -->" + body1,
       V3_ENoError, one},
      // White space references between elements are white space; other
      // references are ignored there.
      {kHead + "&#x20;&#x0009;&amp;&#x000A;" + body1, V3_ENoError, one},
      // Character data, a missing end, a second root, anything after nothing.
      {kHead + "hello" + body1, V3_EInvalidSmilDoc, "null"},
      {kHead + "<body><par dur=\"5000ms\"><img src=\"a.jpg\"/></par></body>", V3_EInvalidSmilDoc, "null"},
      {"<smil>" + kHead + body1 + "</smil>", V3_EInvalidSmilDoc, "null"},
      {"", V3_EInvalidSmilDoc, "null"},
      {"<head/>", V3_EInvalidSmilDoc, "null"},
      {"<smil/>", V3_EInvalidSmilDoc, "null"},
      // Structure: unknown, misplaced and wrongly ended elements; names are
      // compared with their case.
      {kHead + "<body><par><img src=\"a.jpg\"></par></body></smil>", V3_EInvalidSmilDoc, "null"},
      {kHead + "<body><par><IMG src=\"a.jpg\"/></par></body></smil>", V3_EInvalidSmilDoc, "null"},
      {kHead + "<body><par><p/></par></body></smil>", V3_EInvalidSmilDoc, "null"},
      {kHead + "<body/><body/></smil>", V3_EInvalidSmilDoc, "null"},
      {kHead + "<head/><body/></smil>", V3_EInvalidSmilDoc, "null"},
      {"<smil><head><layout><region top=\"0\"/></layout></head><body/></smil>", V3_EInvalidSmilDoc, "null"},
      {"<smil><body><par><img region=\"Image\"/></par></body></smil>", V3_EInvalidSmilDoc, "null"},
      {"<smil><body><par><text/></par></body></smil>", V3_EInvalidSmilDoc, "null"},
      // A src naming an object of another class; an img naming a text.
      {"<smil><body><par><img src=\"v.vcf\"/></par></body></smil>", V3_EInvalidSmilDoc, "null"},
      {"<smil><body><par><text src=\"a.jpg\"/></par></body></smil>", V3_EInvalidSmilDoc, "null"},
      {"<smil><body><par dur=\"3s\"><img src=\"t.txt\"/></par></body></smil>", V3_ENoError,
       "1 slides: [3000 N txt=2:first] seq: 1+1x1 att: 1 3 4 5"},
      // An empty body gets one empty slide.
      {"<smil><head></head><body></body></smil>", V3_ENoError, "1 slides: [0 N] seq: att: 1 2 3 4 5"},
      // A token longer than 255 characters.
      {kHead + "<body><par><img src=\"" + std::string(256, 'x') + "\"/></par></body></smil>", V3_EInvalidSmilDoc,
       "null"},
      {kHead + "<body><par><img src=\"" + std::string(255, 'x') + "\"/></par></body></smil>", V3_ENoError,
       "1 slides: [0 N img=broken] seq: 1+1x1 att: 1 2 3 4 5"},
      {std::string(300, ' ') + "\n\n" + std::string(600, '\t') + kHead + body1, V3_ENoError, one},
  };
  for (const auto& c : cases) {
    // Parsing marks objects in the session, so without a new one the att list of a row would
    // depend on the rows before it.
    Fresh();
    const auto got = Parse(c.smil);
    EXPECT_EQ(got.first, c.status) << c.smil;
    EXPECT_EQ(got.second, c.tree) << c.smil;
  }
}

TEST_F(SmilTest, SlidesTakeTheirMediaTimesAndRegions) {
  OpenUsual();
  PP_S_MESSAGE_TREE* t = nullptr;
  ASSERT_EQ(Parse(kHead +
                      "<body><par dur=\"4s\"><img src=\"a.jpg\" region=\"Image\" begin=\"1s\" end=\"3000ms\"/>"
                      "<text src=\"t.txt\" region=\"Text\"><param name=\"textsize\" value=\"Large\"/>"
                      "<param name=\"textattribute\" value=\"bold\"/><param name=\"Foreground-Color\" "
                      "value=\"#FF0000\"/></text><audio src=\"s.amr\"/></par></body></smil>",
                  &t)
                .second,
            "1 slides: [4000 I img=1 txt=2:first snd=4] seq: 1+1x1 att: 3 5");
  const PP_S_SMIL_DOC* d = t->messageDoc.pSmilDoc;
  EXPECT_EQ(d->width, 176);
  EXPECT_EQ(d->height, 144);
  // The order is id, width, height, top, left, fit, so the text region reads 176 wide, 44 high, at
  // row 100. The head gives no fit, and fit2 is the value that results.
  EXPECT_EQ(smiltest::Region(d->regionImage), "Image 176px 100px 0px 0px fit2");
  EXPECT_EQ(smiltest::Region(d->regionText), "Text 176px 44px 100px 0px fit2");
  const auto* s = static_cast<const PP_S_SMIL_SLIDE*>(d->pSmilSlide->pData);
  // Times are kept in milliseconds whatever unit they came in: begin 1s is 1000 and end 3000ms is
  // 3000.
  EXPECT_EQ(s->pImage->beginTime, 1000u);
  EXPECT_EQ(s->pImage->endTime, 3000u);
  EXPECT_EQ(s->pImage->mediaSize, 4u);
  // The text has no end of its own and takes the duration of its par, 4s.
  EXPECT_EQ(s->pText->endTime, 4000u);
  EXPECT_EQ(s->pText->txtFormat.smallOrBig, 2);
  EXPECT_EQ(s->pText->txtFormat.bold, 1);
  // #FF0000 is reduced to 16 bits with five for red at the top: 31 << 11 = 0xF800.
  EXPECT_EQ(s->pText->txtColor, 0xF800);
  EXPECT_EQ(s->pText->numOfChars, 5);
  // The buffer size is in bytes without a terminator: five characters of "first" at two bytes make
  // 10.
  EXPECT_EQ(s->pText->bufferSize, 10u);
  FreeMsgTree(t);

  // Text region on top: text first; percent values kept with their unit.
  Fresh();
  // The img asks for region "image" in lower case and still gets the region "Image", unlike
  // element names, whose case counts. The unknown fit of the text region does not refuse the
  // document.
  ASSERT_EQ(Parse("<smil><head><layout><region id=\"Image\" top=\"50%\" height=\"50%\" fit=\"meet\"/>"
                  "<region id=\"Text\" top=\"0\" left=\"0\" fit=\"bogus\"/></layout></head>"
                  "<body><par><img src=\"a.jpg\" region=\"image\"/></par></body></smil>",
                  &t)
                .second,
            "1 slides: [0 T img=1] seq: 1+1x1 att: 2 3 4 5");
  // Width and left are missing in the markup and read as 0px, while height and top keep their
  // percent sign. The fit "meet" gives fit1.
  EXPECT_EQ(smiltest::Region(t->messageDoc.pSmilDoc->regionImage), "Image 0px 50% 50% 0px fit1");
  FreeMsgTree(t);
}

TEST_F(SmilTest, TextsMergeAndMediaOutsideParOpenSlides) {
  OpenUsual();
  // The rows show when a new slide opens outside par: image, text and audio fill one slide until a
  // kind comes a second time, so the second text starts slide 2. With repeatcount 3.7 the fraction
  // is dropped and the sequence 1+2x3 plays slides 1 and 2 three times. A duration of -2 or x is
  // ignored and leaves 0.
  const struct {
    std::string body;
    std::string tree;
  } cases[] = {
      // Two texts in one par: the second first, two newlines between.
      {"<par><text src=\"t.txt\"/><text src=\"u.txt\"/></par>", "1 slides: [0 N txt=2:second\n\nfirst] seq: 1+1x1"},
      // An img naming a text adds it after the slide's text.
      {"<par><text src=\"t.txt\"/><img src=\"u.txt\"/></par>", "1 slides: [0 N txt=2:first\n\nsecond] seq: 1+1x1"},
      // Three images directly in body: three slides in one sequence.
      {"<img src=\"a.jpg\"/><img src=\"a.jpg\"/><img src=\"a.jpg\"/>",
       "3 slides: [0 N img=1] [0 N img=1] [0 N img=1] seq: 1+3x1"},
      {"<img src=\"a.jpg\"/><text src=\"t.txt\"/><audio src=\"s.amr\"/><text src=\"u.txt\"/>",
       "2 slides: [0 N img=1 txt=2:first snd=4] [0 N txt=3:second] seq: 1+2x1"},
      // Sequences: their own descriptors, repeat counts, par after seq.
      {"<seq repeatcount=\"3.7\"><par dur=\"2\"/><par dur=\"-2\"/></seq><par dur=\"x\"/>",
       "3 slides: [2 N] [0 N] [0 N] seq: 1+2x3 3+1x1"},
      // Second image and second audio of a par are ignored; refs.
      {"<par><img src=\"a.jpg\"/><video src=\"t.txt\"></video><audio src=\"s.amr\"/><audio src=\"a.jpg\"/></par>",
       "1 slides: [0 N img=1 snd=4] seq: 1+1x1"},
      {"<par><ref src=\"a.jpg\" region=\"Image\"/><ref src=\"t.txt\" region=\"Text\"/><ref src=\"s.amr\"/></par>",
       "1 slides: [0 I img=1 txt=2:first snd=4] seq: 1+1x1"},
      // A broken reference stays for the repair.
      {"<par><img src=\"none.jpg\"/><text src=\"cid:none\"/></par>", "1 slides: [0 N img=broken txt=broken:] seq: 1+1x1"},
  };
  for (const auto& c : cases) {
    Fresh();
    const std::string got = Parse("<smil><body>" + c.body + "</body></smil>").second;
    // The attachments are cut off because these rows are about slides and sequences. If the parse
    // failed there is no " att:", find gives npos and the whole "null" is compared, so a refused
    // document still shows up as a mismatch.
    EXPECT_EQ(got.substr(0, got.find(" att:")), c.tree) << c.body;
  }
}

TEST_F(SmilTest, ValuesReadOrAreIgnored) {
  // A number without a unit is milliseconds. With s the fraction counts, 2.5s = 2500, while in
  // plain milliseconds it is dropped, 0.9 = 0. 5000000s would be 5000000000 ms, more than a u32
  // holds, and is refused, as are signs, exponents and inner spaces.
  const struct {
    const char* v;
    bool ok;
    u32 ms;
  } times[] = {{"5s", true, 5000},  {"5S", true, 5000},   {"5000ms", true, 5000}, {"5000", true, 5000},
               {"2.5s", true, 2500}, {"0.9", true, 0},     {"-5", false, 0},      {"5h", false, 0},
               {"", false, 0},       {"s", false, 0},      {"1e3", false, 0},     {"5000000s", false, 0},
               {"5 s", false, 0},    {".5s", true, 500}};
  for (const auto& c : times) {
    UCS2* v = pptest::U(c.v);
    // 77 is none of the expected results, so a reader that reports success without storing a value
    // is caught. After a refusal the output is not looked at.
    u32 ms = 77;
    EXPECT_EQ(GetValForTimeAttrib(v, &ms) == MTrue, c.ok) << c.v;
    if (c.ok) {
      EXPECT_EQ(ms, c.ms) << c.v;
    }
    MMS_MemMgr_Deallocate(v);
  }
  // px is 1 for pixels, which is also the meaning of a plain number, and 0 for percent. Values
  // must fit 16 bits: 65535 is read and 65536 refused. Fractions are dropped, 12.9 = 12.
  const struct {
    const char* v;
    bool ok;
    u16 value;
    u8 px;
  } dims[] = {{"176", true, 176, 1}, {"176px", true, 176, 1}, {"176PX", true, 176, 1}, {"50%", true, 50, 0},
              {"12.9", true, 12, 1}, {"-1", false, 0, 0},     {"10pt", false, 0, 0},   {"65535", true, 65535, 1},
              {"65536", false, 0, 0}, {"%", false, 0, 0}};
  for (const auto& c : dims) {
    UCS2* v = pptest::U(c.v);
    // Both outputs start at 7, which is no expected value, so a field left unwritten is noticed.
    u16 value = 7;
    u8 px = 7;
    EXPECT_EQ(GetValAndUnit(v, &value, &px) == MTrue, c.ok) << c.v;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.v;
    }
    if (c.ok) {
      EXPECT_EQ(px, c.px) << c.v;
    }
    MMS_MemMgr_Deallocate(v);
  }
}

TEST_F(SmilTest, DefaultTreePlacesMediaByClass) {
  // Ids are 0 a.jpg, 1 t.txt, 2 v.vcf, 3 b.jpg, 4 s.amr, 5 s.smil. The order matters, as the
  // slides are filled in list order.
  Open({{"#30", "a.jpg", "JPEG"}, {"#3", "t.txt", "hello"}, {"#7", "v.vcf", "VCARD"}, {"#30", "b.jpg", "J2"},
        {"audio/amr", "s.amr", "AMR"}, {"application/smil", "s.smil", "<smil/>"}});
  PP_S_MIME_OBJECT_ARRAY* a = nullptr;
  ASSERT_EQ(Mime_ListObjects(h_, &a), V3_ENoError);
  PP_S_MESSAGE_TREE* t = nullptr;
  // The object array goes over to this call: the test does not free it, and the memory check in
  // TearDown would report it if the call did not either.
  ASSERT_EQ(Smil_GetDefaultSmilTree(a, h_, &t), V3_ENoError);
  // The second image finds the first slide's image place taken and opens slide 2, where the audio
  // then lands. The vCard cannot be shown and becomes an attachment; the SMIL object, id 5,
  // appears nowhere.
  EXPECT_EQ(Describe(t), "2 slides: [0 I img=0 txt=1:hello] [0 I img=3 snd=4] seq: 1+2x1 att: 2");
  FreeMsgTree(t);
  // Nothing to show: one empty slide. Memory running out keeps nothing.
  UnderShortage([&] {
    PP_S_MIME_OBJECT_ARRAY* l = nullptr;
    // Failing to list the objects is a legitimate outcome of a shortage. Returning false lets
    // UnderShortage check that nothing was kept and try again with more memory.
    if (Mime_ListObjects(h_, &l) != V3_ENoError) return false;
    PP_S_MESSAGE_TREE* x = nullptr;
    const V3_ESTATUS r = Smil_GetDefaultSmilTree(l, h_, &x);
    if (r == V3_ENoError) {
      EXPECT_EQ(Describe(x), "2 slides: [0 I img=0 txt=1:hello] [0 I img=3 snd=4] seq: 1+2x1 att: 2");
      FreeMsgTree(x);
    } else {
      // A shortage must be reported as such. A shorter tree returned with success would fail the
      // description check above.
      EXPECT_EQ(r, V3_EOutOfMemory);
    }
    return r == V3_ENoError;
  });
  // An empty array still gives a slide, so a presentation has something to stand on. Here the
  // slide also belongs to a sequence, 1+1x1, whereas the parser's tree for an empty body has none.
  ASSERT_EQ(Smil_GetDefaultSmilTree(CreatePPMimeObjectArray(), h_, &t), V3_ENoError);
  EXPECT_EQ(Describe(t), "1 slides: [0 N] seq: 1+1x1 att:");
  FreeMsgTree(t);
}

TEST_F(SmilTest, ParsingUnderMemoryShortageKeepsNothing) {
  OpenUsual();
  // The document takes the parser through many allocating steps: a meta, two regions, a sequence,
  // two texts merged in one par and an image element that names a text outside par.
  const std::string smil = "<smil><head><meta name=\"a\" content=\"b\"/>" + kHead.substr(12) +
                           "<body><seq><par dur=\"4s\"><img "
                           "src=\"a.jpg\" region=\"Image\"/><text src=\"t.txt\"/><text src=\"u.txt\"/></par>"
                           "</seq><img src=\"t.txt\"/></body></smil>";
  UnderShortage([&] {
    PP_S_MESSAGE_TREE* t = nullptr;
    PP_S_OBJECT_DATA* d = smiltest::SmilData(smil);
    // No memory even for the input counts as not done. Once d exists it belongs to
    // Parser_ParseDoc, so it is not freed here on success or failure.
    if (d == nullptr) return false;
    const V3_ESTATUS r = Parser_ParseDoc(d, h_, &t);
    if (r == V3_ENoError) FreeMsgTree(t);
    else EXPECT_TRUE(r == V3_EOutOfMemory || r == V3_EInvalidSmilDoc) << r;
    return r == V3_ENoError;
  }, 16);
}

// ---- Packer -----------------------------------------------------------------------------

class SmilPackTest : public PpTest {
 protected:
  void SetUp() override {
    // The base runs first because it resets the recorded platform state that is filled in below.
    PpTest::SetUp();
    // Process id and test name make the directory unique, so tests running side by side do not
    // remove each other's media.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("smilmedia." + std::to_string(::getpid()) + "." +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    mmsdevtest::Rec().mediaDir = dir_.string();
    // Columns 0 to 175 and rows 0 to 143 give the 176 x 144 pixels that Tree uses.
    mmsdevtest::Rec().clientRect = {{0, 0}, {175, 143}};
    // The numbers are media ids, which the tests put into imageId, soundID and objId together with
    // EMediaManager. Id 99 is left free for the failing pack.
    Media(1, EMtMimeJpeg, "photo.jpg");
    Media(2, EMtMimeVideo3gpp2, "clip.3g2");
    Media(3, EMtMimeVideo3gpp, "clip.3gp");
    Media(4, EMtMimeAmr, "tune.amr");
    Media(5, EMtVCard, "card.vcf");
  }
  void TearDown() override {
    PpTest::TearDown();
    std::error_code ec;
    // The error_code form does not throw, so a directory that cannot be removed does not fail the
    // test.
    std::filesystem::remove_all(dir_, ec);
  }
  void Media(u32 id, u16 type, const std::string& file) {
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the medium is registered.
    std::ofstream(dir_ / file, std::ios::binary) << "data of " << file;
    mmsdevtest::Rec().media.push_back({id, type, file});
  }
  // The issue's tree: 176 x 144, text region on top, image below.
  static PP_S_MESSAGE_TREE* Tree(int slides = 1) {
    // The caller owns the tree and frees it with FreeMsgTree, which also releases the slides,
    // objects and texts hung into it here. Packing leaves it intact, so one tree can be changed
    // and packed again.
    PP_S_MESSAGE_TREE* t = CreateMsgTree(ESmilTree);
    PP_S_SMIL_DOC* d = t->messageDoc.pSmilDoc;
    d->width = 176;
    d->height = 144;
    // Text takes rows 0 to 71 and the image 72 to 143, so each region is half of the 144 rows,
    // which is 50% when the layout is written in percent.
    d->regionText.top = 0;
    d->regionText.height = 72;
    d->regionImage.top = 72;
    d->regionImage.height = 72;
    PP_S_LINK_LIST_NODE* last = nullptr;
    for (int i = 0; i < slides; ++i) {
      PP_S_SMIL_SLIDE* s = CreateSmilSlide();
      s->dur = 5000;
      s->pImage = CreateSmilImageObject();
      s->pImage->imageId = 1;
      // EMediaManager makes imageId a media id; it is not the id of an object in a session.
      s->pImage->objSource = EMediaManager;
      // The end equals the slide's duration. The packer writes no end attribute in that case,
      // which the exact text of the first pack test relies on.
      s->pImage->endTime = 5000;
      s->pText = CreateSmilTextObject();
      s->pText->pTxtData = pptest::U("Hi " + std::to_string(i));
      s->pText->numOfChars = static_cast<u16>(MMS_GetStringChars(s->pText->pTxtData));
      s->pText->endTime = 5000;
      PP_S_LINK_LIST_NODE* n = CreateLLNode();
      n->pData = s;
      // The first node becomes the head of the list and later ones are linked behind the last, so
      // slides keep their index. numOfSlides is a separate count and must be raised with every
      // node.
      if (last == nullptr) d->pSmilSlide = n;
      else InsertIntoLLNode(last, n);
      last = n;
      ++d->numOfSlides;
    }
    return t;
  }
  static PP_S_SMIL_SLIDE* Slide(PP_S_MESSAGE_TREE* t, int i = 0) {
    // Walks i links from the head without a bounds check, so i must be below the number of slides.
    PP_S_LINK_LIST_NODE* n = t->messageDoc.pSmilDoc->pSmilSlide;
    while (i-- > 0) n = n->next;
    return static_cast<PP_S_SMIL_SLIDE*>(n->pData);
  }
  // Packs into a new session; the text, and the session's objects as
  // "location type".
  std::string Pack(PP_S_MESSAGE_TREE* t, std::vector<std::string>* objs = nullptr,
                   V3_ESTATUS want = V3_ENoError) {
    PP_MESSAGE_HANDLE h = 0;
    EXPECT_EQ(Mime_OpenPackSession(&h), V3_ENoError);
    PP_S_OBJECT_DATA* d = nullptr;
    const V3_ESTATUS r = Smil_Pack(t, h, &d);
    EXPECT_EQ(r, want);
    std::string s;
    // A failed pack gives no object, and the result is then an empty string. A returned object
    // belongs to the caller.
    if (d != nullptr) {
      EXPECT_EQ(d->contentType, EMtSmil);
      EXPECT_EQ(d->dataType, EPPText);
      // For text the size counts characters, not bytes.
      EXPECT_EQ(d->lObjectDataSize, MMS_GetStringChars(d->objData.pUcsData));
      s = pptest::Utf8(d->objData.pUcsData);
      FreeObjectData(d);
    }
    // The objects are read before the session closes, as their locations are part of its table.
    // They come in list order, which the tests use to check what was added first.
    for (const MIME_S_OBJECT_INFO_TABLE* o : pptest::Objects(h))
      if (objs != nullptr) objs->push_back(pptest::Utf8(o->pContLoc) + " " + std::to_string(o->contType.eContTypeEnum));
    Mime_ClosePackSession(h);
    return s;
  }
  static std::string Colour(COLOR c) {
    // The engine's own conversion supplies the colour text, so the expected markup does not depend
    // on how colours are spelled. The string is the caller's to free.
    UCS2* s = nullptr;
    GetColorStrFromColor(c, &s);
    const std::string r = pptest::Utf8(s);
    MMS_MemMgr_Deallocate(s);
    return r;
  }
  std::filesystem::path dir_;
};

TEST_F(SmilPackTest, OneSlideIsWrittenExactly) {
  PP_S_MESSAGE_TREE* t = Tree();
  std::vector<std::string> objs;
  std::string s = Pack(t, &objs);
  ASSERT_EQ(objs.size(), 2u);
  EXPECT_EQ(objs[0], "photo.jpg 8");
  // The name of the text object is chosen while packing, so it is taken from the session, up to
  // the space before the type number.
  const std::string text = objs[1].substr(0, objs[1].find(' '));
  // Starts with the quote that closes the left value of the region before it.
  const std::string region = "\" fit=\"hidden\" />";
  const std::string params = "<param name=\"foreground-color\" value=\"" + Colour(0) +
                             "\" /><param name=\"textsize\" value=\"normal\" /></text>";
  // Times are absent because both media begin at 0 and end with the slide at 5000. The image comes
  // before the text in the par even though the text region is on top.
  EXPECT_EQ(s, "<smil><head><layout><root-layout width=\"176px\" height=\"144px\" background-color=\"" +
                   Colour(0xFFFF) +
                   "\" /><region id=\"Image\" width=\"176px\" height=\"72px\" top=\"72px\" left=\"0px" + region +
                   "<region id=\"Text\" width=\"176px\" height=\"72px\" top=\"0px\" left=\"0px" + region +
                   "</layout></head><body><par dur=\"5000ms\" ><img src=\"photo.jpg\" region=\"Image\" />"
                   "<text src=\"" + text + "\" region=\"Text\" >" + params +
                   "</par></body></smil>");

  // Percent, text formats, times, video types, audio, references, metas.
  mmsdevtest::Rec().layoutInPixels = false;
  PP_S_SMIL_SLIDE* sl = Slide(t);
  // Three formats are set, which gives three textattribute params, and the 0 in the fifth place
  // selects the size "small".
  sl->pText->txtFormat = {1, 0, 1, 1, 0, 0};
  sl->pImage->beginTime = 1000;
  sl->pImage->endTime = 3000;
  sl->pText->beginTime = 0;
  // An end of 0 counts as not given, so the text is expected without begin and end.
  sl->pText->endTime = 0;
  sl->pSound = CreateSmilSoundObject();
  sl->pSound->soundID = 4;
  sl->pSound->objSource = EMediaManager;
  sl->pSound->endTime = 4000;
  // The block is allocated by hand, so its freeFunc must be set too; FreeMsgTree can then release
  // the reference and its three strings. Zeroed memory leaves the other fields empty.
  auto* ref = static_cast<PP_S_SMIL_REF*>(MMS_MemMgr_Callocate(1, sizeof(PP_S_SMIL_REF)));
  ref->oms.freeFunc = FreeSmilRef;
  ref->pUriBuf = pptest::U("http://x/?a=1&b=\"2\"");
  ref->pAltBuf = pptest::U("<alt>");
  ref->pRegionId = pptest::U("Text");
  ref->endTime = 9;
  sl->pRefList = CreateLLNode();
  sl->pRefList->pData = ref;
  s = Pack(t);
  // 72 of 144 rows are 50% and 176 of 176 columns 100%.
  EXPECT_NE(s.find("<region id=\"Image\" width=\"100%\" height=\"50%\" top=\"50%\" left=\"0%\" fit=\"hidden\" />"
                   "<region id=\"Text\" width=\"100%\" height=\"50%\" top=\"0%\" left=\"0%\" fit=\"hidden\" />"),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("<img src=\"photo.jpg\" region=\"Image\" begin=\"1000ms\" end=\"3000ms\" />"), std::string::npos)
      << s;
  EXPECT_NE(s.find("region=\"Text\" ><param"), std::string::npos) << s;
  // The audio starts at 0 and ends before the slide, so it carries just an end, while the
  // reference is written with both times even for a begin of 0. Ampersands, quotes and angle
  // brackets in its texts come out as entities.
  EXPECT_NE(s.find("<param name=\"textsize\" value=\"small\" /><param name=\"textattribute\" value=\"bold\" />"
                   "<param name=\"textattribute\" value=\"strikethrough\" /><param name=\"textattribute\" "
                   "value=\"underline\" /></text><audio src=\"tune.amr\" end=\"4000ms\" />"
                   "<ref src=\"http://x/?a=1&amp;b=&quot;2&quot;\" alt=\"&lt;alt&gt;\" region=\"Text\" "
                   "begin=\"0ms\" end=\"9ms\" /></par>"),
            std::string::npos)
      << s;
  // The element depends on the type: 3gpp2 is written as img and 3gpp as video, though both sit in
  // the slide's image.
  for (u32 id : {2u, 3u}) {
    sl->pImage->imageId = id;
    s = Pack(t);
    EXPECT_NE(s.find(id == 2 ? "<img src=\"clip.3g2\"" : "<video src=\"clip.3gp\""), std::string::npos) << s;
  }
  FreeMsgTree(t);
}

TEST_F(SmilPackTest, MediaFirstAttachmentsLastAndTheTextHeightOfThisTree) {
  PP_S_MESSAGE_TREE* t = Tree(2);
  PP_S_LINK_LIST_NODE* n = CreateLLNode();
  PP_S_MIME_OBJECT* m = CreatePPMimeObject(1);
  m->objId = 5;
  m->objSource = EMediaManager;
  m->contentType = EMtVCard;
  n->pData = m;
  t->pAttachment = n;
  Slide(t, 1)->pSound = CreateSmilSoundObject();
  Slide(t, 1)->pSound->soundID = 4;
  Slide(t, 1)->pSound->objSource = EMediaManager;
  std::vector<std::string> objs;
  Pack(t, &objs);
  // Both slides show medium 1, which must be added once and shared.
  ASSERT_EQ(objs.size(), 5u);  // the photo once, two texts, the tune, the card
  EXPECT_EQ(objs[0], "photo.jpg 8");
  EXPECT_EQ(objs[3], "tune.amr 10");
  EXPECT_EQ(objs[4], "card.vcf 13");

  // In percent the text takes what the image leaves of this tree's height.
  mmsdevtest::Rec().layoutInPixels = false;
  PP_S_SMIL_DOC* d = t->messageDoc.pSmilDoc;
  // 36 rows of 144 leave 108 for the text, 108 / 144 = 75%.
  d->regionImage.height = 36;
  d->regionText.height = 108;
  EXPECT_NE(Pack(t).find("id=\"Text\" width=\"100%\" height=\"75%\""), std::string::npos);
  PP_S_MESSAGE_TREE* u = Tree();
  // The image height is now 60 percent, not pixels, so the text gets 100 - 60 = 40%. Its own 72
  // rows would give 50%, and the 75% of the tree packed before must not carry over.
  u->messageDoc.pSmilDoc->regionImage.height = 60;
  u->messageDoc.pSmilDoc->regionImage.unitHtInPixel = 0;
  EXPECT_NE(Pack(u).find("id=\"Text\" width=\"100%\" height=\"40%\""), std::string::npos);
  FreeMsgTree(u);

  // A medium the session cannot add ends the pack; nothing is kept.
  Slide(t)->pImage->imageId = 99;
  Pack(t, nullptr, V3_EIdNotFound);
  // A tree of another type is refused without any output and stays with the caller, who still
  // frees it.
  PP_S_MESSAGE_TREE* ems = CreateMsgTree(EEmsTree);
  EXPECT_EQ(Pack(ems, nullptr, V3_EInvalidMsgTreeType), "");
  FreeMsgTree(ems);
  FreeMsgTree(t);
}

TEST_F(SmilPackTest, EveryTextPassesXmllintAndParsesBack) {
  if (std::system("xmllint --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no xmllint";
  const std::filesystem::path dtd = dir_ / "smil.dtd";
  std::ofstream(dtd) << kSmilDtd;
  int k = 0;
  for (int slides : {1, 2, 7, 20}) {
    // The loops make eight documents, and k gives each its own file name.
    for (bool px : {true, false}) {
      mmsdevtest::Rec().layoutInPixels = px;
      PP_S_MESSAGE_TREE* t = Tree(slides);
      auto* meta = CreateSmilMetaData();
      meta->name = pptest::U("author");
      // The ampersand and angle brackets make the document ill-formed unless the packer escapes
      // them.
      meta->content = pptest::U("A & B <c>");
      t->messageDoc.pSmilDoc->pMetaList = CreateLLNode();
      t->messageDoc.pSmilDoc->pMetaList->pData = meta;
      for (int i = 0; i < slides; ++i) {
        PP_S_SMIL_SLIDE* s = Slide(t, i);
        // Slides go through media 1, 2 and 3 in turn, so both ways of writing a video are covered
        // from the third slide on.
        s->pImage->imageId = 1 + static_cast<u32>(i % 3);
        // Begin grows by 100 ms a slide, up to 1900 for the twentieth, which stays inside the 5000
        // ms duration.
        s->pImage->beginTime = static_cast<u32>(i * 100);
        s->pText->txtFormat = {static_cast<u8>(i & 1), static_cast<u8>(i >> 1 & 1), 0, 1,
                               static_cast<u8>(i % 3), 0};
        if (i % 2 == 0) {
          s->pSound = CreateSmilSoundObject();
          s->pSound->soundID = 4;
          s->pSound->objSource = EMediaManager;
          s->pSound->endTime = 0;
        }
      }
      const std::string s = Pack(t);
      const std::filesystem::path f = dir_ / ("p" + std::to_string(k++) + ".smil");
      std::ofstream(f) << s;
      // The first run checks that the text is well-formed, the second that it follows the DTD of
      // the subset, so a failure tells which of the two broke.
      EXPECT_EQ(std::system(("xmllint --noout " + f.string() + " 2>&1").c_str()), 0) << s;
      EXPECT_EQ(std::system(("xmllint --noout --dtdvalid " + dtd.string() + " " + f.string() + " 2>&1").c_str()), 0)
          << s;

      // Read back against a message of the same media: the same slides.
      gObjIdCounter = 0;
      PP_MESSAGE_HANDLE h = 0;
      // Packing has used up object ids, hence the reset before this session: photo, 3g2 and 3gp
      // must become 0, 1 and 2. The message holds one text while the slides packed one each, so
      // other slides keep a broken text reference.
      ASSERT_EQ(Mime_OpenParserSession(pptest::Message(smiltest::Body({{"#30", "photo.jpg", "J"},
                                                                       {"video/3gpp2", "clip.3g2", "V"},
                                                                       {"video/3gpp", "clip.3gp", "W"},
                                                                       {"audio/amr", "tune.amr", "A"},
                                                                       {"#3", "text_0.txt", "T"}})),
                                       &h),
                V3_ENoError);
      PP_S_MESSAGE_TREE* back = nullptr;
      const V3_ESTATUS r = Parser_ParseDoc(smiltest::SmilData(s), h, &back);
      EXPECT_EQ(r, V3_ENoError) << s;
      if (back != nullptr) {
        const PP_S_SMIL_DOC* d = back->messageDoc.pSmilDoc;
        EXPECT_EQ(d->numOfSlides, slides);
        for (int i = 0; i < slides; ++i) {
          const PP_S_SMIL_SLIDE* b = static_cast<const PP_S_SMIL_SLIDE*>([&] {
            const PP_S_LINK_LIST_NODE* n = d->pSmilSlide;
            for (int j = 0; j < i; ++j) n = n->next;
            return n->pData;
          }());
          EXPECT_EQ(b->dur, 5000u);
          ASSERT_NE(b->pImage, nullptr);
          // Media ids start at 1 and object ids at 0, so medium 1 + i % 3 comes back as object i %
          // 3.
          EXPECT_EQ(b->pImage->imageId, static_cast<u32>(i % 3));
          EXPECT_EQ(b->pImage->beginTime, static_cast<u32>(i * 100));
          EXPECT_EQ(b->pSound != nullptr, i % 2 == 0);
          // A text whose src names no object must still be in the tree, with the format read from
          // its params.
          ASSERT_NE(b->pText, nullptr);
          EXPECT_EQ(b->pText->txtFormat.underline, 1);
          EXPECT_EQ(b->pText->txtFormat.smallOrBig, i % 3);
        }
        // The same region comes back in the unit it was written in: 72px of 144 in pixels, 50% in
        // percent.
        EXPECT_EQ(smiltest::Region(d->regionImage),
                  px ? "Image 176px 72px 72px 0px fit2" : "Image 100% 50% 50% 0% fit2");
      }
      FreeMsgTree(back);
      Mime_CloseParseSession(h);
      FreeMsgTree(t);
    }
  }
}

}  // namespace

namespace {

// SMIL documents as handsets write them (layouts of common screens, pretty
// printed or not, declarations and comments, times in s, ms or plain), each
// followed by the slides Python's ElementTree reads from it.
const char kSmilGen[] = R"(import random, sys
import xml.etree.ElementTree as ET
random.seed(141)
screens = [(176, 144), (128, 128), (160, 120), (240, 320), (352, 288), (128, 160)]
media = {'img': ['a.jpg', 'b.gif'], 'video': ['v.3gp'], 'text': ['t1.txt', 't2.txt'], 'audio': ['s.amr']}
out = []
for k in range(40):
    w, h = random.choice(screens)
    nl = random.choice(['', '\n', '\r\n', '\n  '])
    parts = []
    if random.random() < 0.5: parts.append('<?xml version="1.0" encoding="UTF-8"?>' + nl)
    if random.random() < 0.3: parts.append('<!DOCTYPE smil PUBLIC "-//W3C//DTD SMIL 1.0//EN" "smil10.dtd">' + nl)
    parts.append('<smil>' + nl + '<head>' + nl)
    if random.random() < 0.3: parts.append('<meta name="title" content="m%d"/>' % k + nl)
    unit = random.choice(['', 'px', '%'])
    ih = h * 2 // 3 if unit != '%' else 67
    parts.append('<layout>' + nl + '<root-layout width="%d" height="%d"/>' % (w, h) + nl)
    parts.append('<region id="Image" width="%s" height="%s" top="0" left="0" fit="meet"/>' % (
        '100%' if unit == '%' else str(w) + unit, str(ih) + unit) + nl)
    parts.append('<region id="Text" width="%s" height="%s" top="%s" left="0"/>' % (
        '100%' if unit == '%' else str(w) + unit, str(h - ih if unit != '%' else 33) + unit, str(ih) + unit) + nl)
    parts.append('</layout>' + nl + '</head>' + nl + '<body>' + nl)
    for s in range(random.randint(1, 12)):
        d = random.randint(1, 20)
        dur = random.choice(['%ds' % d, '%dms' % (d * 1000), '%d' % (d * 1000)])
        parts.append('<par dur="%s">' % dur + nl)
        kinds = [x for x in ['img', 'video', 'text', 'audio'] if random.random() < 0.5]
        if 'img' in kinds and 'video' in kinds: kinds.remove('video')
        random.shuffle(kinds)
        for kind in kinds:
            region = {'img': ' region="Image"', 'video': ' region="Image"', 'text': ' region="Text"', 'audio': ''}[kind]
            parts.append('<%s src="%s"%s/>' % (kind, random.choice(media[kind]), region) + nl)
        if random.random() < 0.2: parts.append('<!-- slide %d -->' % s + nl)
        parts.append('</par>' + nl)
    parts.append('</body>' + nl + '</smil>' + nl)
    doc = ''.join(parts)
    root = ET.fromstring(doc.encode())
    slides = []
    for par in root.find('body').findall('par'):
        v = par.get('dur')
        ms = int(float(v[:-2])) if v.endswith('ms') else int(float(v[:-1]) * 1000) if v.endswith('s') else int(v)
        got = {c.tag: c.get('src') for c in par}
        img = got.get('img') or got.get('video') or ''
        slides.append('%d:%s:%s:%s' % (ms, img, got.get('text', ''), got.get('audio', '')))
    out.append(doc.replace('\\', '\\\\').replace('\n', '\\n').replace('\r', '\\r'))
    out.append(' '.join(slides))
sys.stdout.write('\n'.join(out) + '\n')
)";

// Undoes the escaping of the Python script, which puts a document on one line. A backslash is
// taken together with the character after it, so an escaped backslash followed by n gives a
// backslash and an n, not a line break. A lone backslash at the end is kept.
std::string Unescape(const std::string& s) {
  std::string o;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      const char c = s[++i];
      o += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    } else {
      o += s[i];
    }
  }
  return o;
}

TEST_F(SmilTest, HandsetDocumentsGiveTheSlidesElementTreeReads) {
  if (std::system("python3 -c 'import xml.etree.ElementTree' > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::string script = ::testing::TempDir() + "/smilgen." + std::to_string(::getpid()) + ".py";
  std::ofstream(script) << kSmilGen;
  FILE* p = ::popen(("python3 " + script).c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string all;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) all.append(buf, n);
  // A non-zero status means the script failed, for instance because ElementTree refused a
  // document, and its output is not used.
  ASSERT_EQ(::pclose(p), 0);
  std::remove(script.c_str());
  // Indexed by object id, so the order must match the objects opened in the loop below.
  const char* names[] = {"a.jpg", "b.gif", "v.3gp", "t1.txt", "t2.txt", "s.amr"};
  int docs = 0;
  for (size_t at = 0; at < all.size();) {
    // Lines come in pairs: the escaped document, then the slides ElementTree found in it.
    const size_t e1 = all.find('\n', at);
    const size_t e2 = all.find('\n', e1 + 1);
    ASSERT_NE(e2, std::string::npos);
    const std::string doc = Unescape(all.substr(at, e1 - at));
    const std::string want = all.substr(e1 + 1, e2 - e1 - 1);
    at = e2 + 1;
    Mime_CloseParseSession(h_);
    // Names are looked up by id, so the ids must start at 0 again for each document.
    gObjIdCounter = 0;
    Open({{"#30", "a.jpg", "J"}, {"#29", "b.gif", "G"}, {"video/3gpp", "v.3gp", "V"}, {"#3", "t1.txt", "x"},
          {"#3", "t2.txt", "y"}, {"audio/amr", "s.amr", "A"}});
    PP_S_MESSAGE_TREE* t = nullptr;
    ASSERT_EQ(Parse(doc, &t).first, V3_ENoError) << doc;
    std::string got;
    // An id outside the table, as from an unresolved src, becomes "?" and shows as a mismatch
    // without reading past the array.
    auto name = [&](u32 id) { return id < 6 ? std::string(names[id]) : std::string("?"); };
    for (const PP_S_LINK_LIST_NODE* n = t->messageDoc.pSmilDoc->pSmilSlide; n != nullptr; n = n->next) {
      const auto* s = static_cast<const PP_S_SMIL_SLIDE*>(n->pData);
      if (!got.empty()) got += ' ';
      // Writes a slide as the script does, ms:image:text:audio with empty places for missing
      // media: 4s with a.jpg and s.amr is 4000:a.jpg::s.amr. A video stands in the image place on
      // both sides.
      got += std::to_string(s->dur) + ":" + (s->pImage ? name(s->pImage->imageId) : "") + ":" +
             (s->pText ? name(s->pText->textId) : "") + ":" + (s->pSound ? name(s->pSound->soundID) : "");
    }
    EXPECT_EQ(got, want) << doc;
    FreeMsgTree(t);
    ++docs;
  }
  // Matches the range(40) of the script and keeps empty or short output from passing unnoticed.
  EXPECT_EQ(docs, 40);
}

}  // namespace
