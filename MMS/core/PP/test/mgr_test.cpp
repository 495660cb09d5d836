// Parser/packer manager on a running engine with the store in memory:
// opening by message kind, the session table, presentation trees with
// their repair, packing into the store and reading the result back, faults
// and caller errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dalrun.h"
#include "mmsdevtest.h"
#include "smiltest.h"

namespace {

using smiltest::Bytes;
using smiltest::Describe;
using smiltest::Obj;

// One event as the handler received it. The default comparison lets a test state the whole
// expected run of events as a vector.
struct Got {
  V3_EVENT_ID id;
  V3_EVENT_TYPE type;
  MESSAGE_PARAM param;
  bool operator==(const Got&) const = default;
};
// The event structure must stay the first member: its address is what the tests hand to the
// engine, and SpyHandler turns that address back into the Spy.
struct Spy {
  EVT_STRUCT evt;
  std::vector<Got> got;
};
// Works only when h is the address of the evt of a Spy. It records the event and does nothing
// else, so tests look at the events after the pump has stopped.
V3_ESTATUS SpyHandler(V3_EVENT_ID id, V3_EVENT_TYPE type, MESSAGE_PARAM p, EVT_HANDLE h) {
  reinterpret_cast<Spy*>(h)->got.push_back({id, type, p});
  return V3_ENoError;
}
// Lets a failed comparison print its events. Ids, types and params come out in hex.
std::ostream& operator<<(std::ostream& o, const Got& g) {
  return o << std::hex << "{" << g.id << " " << g.type << " " << g.param << "}";
}

// The param expected in an error event: the base with the status added, so one number carries both
// the failure and its reason.
MESSAGE_PARAM Err(V3_ESTATUS s) { return static_cast<MESSAGE_PARAM>(PP_OP_ERROR_BASE) + static_cast<MESSAGE_PARAM>(s); }

// Starts the engine anew for each test, with media files in a directory of its own, and checks at
// the end that heap and locks are given back. Tests make a request and then call Run to let the
// engine work and to collect the events.
class MgrTest : public ::testing::Test {
 protected:
  // The recorder is reset first, then given its directory and medium, and the engine is started
  // last, when its surroundings are in place.
  void SetUp() override {
    mmsdevtest::Reset();
    spy_.evt.handler = SpyHandler;
    // Process id and test name together keep parallel runs and different tests apart.
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("mgrmedia." + std::to_string(::getpid()) + "." +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    mmsdevtest::Rec().mediaDir = dir_.string();
    // The size matters to the packing test, which expects the body to need several stored parts
    // and the photo to read back with 12000 bytes.
    std::ofstream(dir_ / "photo.jpg", std::ios::binary) << std::string(12000, 'J');
    // Id 1 is the medium that the slides made by Tree refer to.
    mmsdevtest::Rec().media.push_back({1, EMtMimeJpeg, "photo.jpg"});
    ASSERT_EQ(mmsdevtest::StartEngine(), V3_ENoError);
  }
  void TearDown() override {
    // Cleared before the shutdown and counted after it, so the count covers just the blocks
    // recorded while the engine shuts down. A test that forgets to free a tree, list or header is
    // meant to fail here.
    mmsdevtest::Rec().leaked.clear();
    DAL_ApplicationUnInitialise();
    EXPECT_EQ(mmsdevtest::Rec().leaked.size(), 0u) << "engine heap blocks still allocated";
    // Zero means that each lock taken was released again.
    EXPECT_EQ(mmsdevtest::Rec().lockDepth, 0);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Gives the events of this pump alone. The list is emptied first, so an event delivered during
  // the request itself, before Run, would be lost to the caller.
  std::vector<Got> Run() {
    spy_.got.clear();
    mmsdevtest::Pump();
    return spy_.got;
  }
  // A stored message of a kind with a body (none when empty).
  MM_MESSAGE_ID Store(u8 type, const Bytes& body) {
    // Header and body come from the engine heap and are not freed here: they are handed over with
    // the store calls, and the leak check in TearDown covers them. The header carries its own free
    // function for whoever releases it.
    auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
    h->memHdr.freeFunc = MM_FreeMessageHeader;
    h->type = static_cast<MESSAGE_TYPE>(type);
    h->location = EMlInbox;
    EXPECT_EQ(MM_CreateMessageEntryAsync(&spy_.evt, h), V3_ENoError);
    std::vector<Got> g = Run();
    // Returns 0 when the entry was not created. The heap measurement below depends on this, since
    // there the memory may run out at this point.
    if (g.size() != 1 || g[0].id != V3_EBNX_FileOpDone) return 0;
    // The completion event carries the id of the new message in its param.
    const MM_MESSAGE_ID id = g[0].param;
    if (!body.empty()) {
      auto* d = static_cast<MSafeData*>(MMS_MemMgr_Callocate(1, sizeof(MSafeData)));
      // The size is set first because the allocation on the next line uses it.
      d->size = static_cast<MDword>(body.size());
      d->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(d->size));
      std::copy(body.begin(), body.end(), d->pData);
      EXPECT_EQ(MM_StoreMessageBodyAsync(id, d, &spy_.evt), V3_ENoError);
      g = Run();
      EXPECT_EQ(g.back().id, V3_EBNX_FileOpDone);
    }
    return id;
  }
  // The status returned says only that the request was taken; it is V3_ENoError even for an id
  // that cannot be valid. The outcome is in the events.
  std::vector<Got> Open(MM_MESSAGE_ID id) {
    EXPECT_EQ(PP_OpenMessageAsync(&spy_.evt, id), V3_ENoError);
    return Run();
  }
  // A slot counts as in use while it has an object table.
  static int Sessions() {
    int n = 0;
    for (const MIME_S_PARSER_TABLE& s : ParserTable) n += s.pObjectTable != nullptr;
    return n;
  }
  // The tree of an open message from its SMIL object (0xFFFF: none).
  static std::string Doc(PP_MESSAGE_HANDLE h) {
    // Lists the objects to find the SMIL one, asks for the tree and describes it as text. Errors
    // come back as text too, so a comparison with an expected tree fails with the reason in view.
    PP_S_MIME_OBJECT_ARRAY* a = nullptr;
    if (PP_ListMessageObjects(h, &a) != V3_ENoError) return "no list";
    PP_OBJECT_ID smil = 0xFFFF;
    // Goes through the whole list, so the last SMIL object would win if there were several.
    for (u16 i = 0; i < a->numOfObjects; ++i)
      if (a->pMsgObject[i].contentType == EMtSmil) smil = a->pMsgObject[i].objId;
    a->oms.freeFunc(a);
    PP_S_MESSAGE_TREE* t = nullptr;
    const V3_ESTATUS r = PP_GetMessageDoc(h, smil, &t);
    if (r != V3_ENoError) return "status " + std::to_string(r);
    const std::string d = Describe(t);
    // The description is made before the tree is freed, and is a string of its own.
    t->oms.freeFunc(t);
    return d;
  }
  // Requests are given the address of its evt, so it has to live as long as the engine can still
  // send events.
  Spy spy_{};
  std::filesystem::path dir_;
};

// Neither src names an object of this body, so both references are broken. In the first message
// opened the objects get the ids 0 (SMIL), 1 (audio) and 2 (JPEG).
const Bytes kSmilBody = smiltest::Body({{"application/smil", "s.smil",
                                         "<smil><body><par dur=\"2s\"><img src=\"none.jpg\"/><text src=\"none.txt\"/>"
                                         "</par></body></smil>"},
                                        {"audio/amr", "s.amr", "AMR"},
                                        {"#30", "a.jpg", "JPEG"}});

// Three outcomes: kinds that open without a session, kinds that are refused, and an id with
// nothing behind it. None of the listed kinds may leave a slot of the session table in use.
TEST_F(MgrTest, OpeningGoesByMessageKind) {
  for (u8 t : {EMtSms, EMtSmscb, EMtWemt}) {
    const MM_MESSAGE_ID id = Store(t, {});
    // The open succeeds, but the handle it reports stands for no session.
    EXPECT_EQ(Open(id), (std::vector<Got>{{V3_EBNX_FileOpDone, 0, PP_NO_MIME_SESSION}})) << int(t);
    EXPECT_EQ(Sessions(), 0);
  }
  // These have a complete multipart body, so the refusal comes from the kind and not from the
  // content.
  for (u8 t : {EMtMmsXhtml, EMtMmsNotSet, EMtMmsNotMarkUp}) {
    const MM_MESSAGE_ID id = Store(t, kSmilBody);
    EXPECT_EQ(Open(id), (std::vector<Got>{{V3_EBNX_OpError, 0, Err(V3_EMsgTypeNotSupported)}})) << int(t);
    EXPECT_EQ(Sessions(), 0);
  }
  // A message the store does not have.
  const std::vector<Got> g = Open(4242);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].id, V3_EBNX_OpError);
  // The refused kinds above give type 0, this one gives 1. The param is not compared.
  EXPECT_EQ(g[0].type, 1);
}

// Opens one message three times to fill the table. For the second session, k = 2, the objects have
// the ids 3 to 5, so the tree shows image 3 * 2 - 1 = 5 and attachment 3 * 2 - 2 = 4.
TEST_F(MgrTest, ThreeSessionsAtMostAndAFailureClosesThemAll) {
  const MM_MESSAGE_ID id = Store(EMtMmsSmil, kSmilBody);
  for (u16 k = 1; k <= 3; ++k) EXPECT_EQ(Open(id), (std::vector<Got>{{V3_EBNX_FileOpDone, 0, k}}));
  // A full table refuses the fourth open but leaves the three sessions usable, as the trees read
  // after it show.
  EXPECT_EQ(Open(id), (std::vector<Got>{{V3_EBNX_OpError, 0, Err(V3_EMsgTableFull)}}));
  // Object ids run on across sessions: three per message.
  for (u16 k = 1; k <= 3; ++k)
    EXPECT_EQ(Doc(k), "1 slides: [2000 N img=" + std::to_string(3 * k - 1) + "] seq: 1+1x1 att: " +
                          std::to_string(3 * k - 2))
        << k;
  // Makes room in the table, so that the next open fails on its content and not with
  // V3_EMsgTableFull.
  PP_CloseMessageSession(3);
  // The body announces one entry and ends after that entry's first byte.
  const MM_MESSAGE_ID bad = Store(EMtMms, {0x84, 0xA3, 0x01, 0x05});
  EXPECT_EQ(Open(bad), (std::vector<Got>{{V3_EBNX_OpError, 0, Err(V3_EMsgInComplete)}}));
  // Sessions 1 and 2 were still open before the bad message, so its failure closed them as well. A
  // caller must not go on using older handles after such an error.
  EXPECT_EQ(Sessions(), 0);
  // The first open evaluated the DRM flag and had the header rewritten.
  MM_S_MESSAGE_HEADER* h = nullptr;
  ASSERT_EQ(MM_RetrieveMessageHeader(id, &h), V3_ENoError);
  // The value for content without DRM; the forward-lock test expects 2 in the same field.
  EXPECT_EQ(h->drmSet, 1);
  // The retrieved header belongs to the caller, who frees it through its own function.
  h->memHdr.freeFunc(h);
}

TEST_F(MgrTest, TreesAreRepairedOrDefault) {
  // A broken img takes the unreferenced JPEG; the audio stays an
  // attachment; a broken text without a text attachment goes.
  const std::vector<Got> g = Open(Store(EMtMmsSmil, kSmilBody));
  ASSERT_EQ(g.size(), 1u);
  const PP_MESSAGE_HANDLE h = static_cast<PP_MESSAGE_HANDLE>(g[0].param);
  // The slide lasts 2000, from dur="2s", and shows object 2, the JPEG, in place of none.jpg.
  // Object 1, the audio, is listed as an attachment.
  EXPECT_EQ(Doc(h), "1 slides: [2000 N img=2] seq: 1+1x1 att: 1");
  PP_CloseMessageSession(h);

  // Object ids go on counting from message to message even after a session is closed. The message
  // above used 0 to 2, so the first case has 3 to 5, the second 6 to 9 and the third 10. Adding,
  // removing or moving a case changes the ids expected in those after it.
  const struct {
    std::vector<Obj> objs;
    std::string tree;
  } cases[] = {
      // A SMIL that does not parse: the default tree.
      {{{"application/smil", "s.smil", "<smil><body>oops</body></smil>"}, {"#30", "a.jpg", "J"}, {"#3", "t.txt", "hi"}},
       "1 slides: [0 I img=4 txt=5:hi] seq: 1+1x1 att:"},
      // A broken text takes the text attachment; the image is found.
      {{{"application/smil", "s.smil", "<smil><body><par><text src=\"x\"/><img src=\"a.jpg\"/></par></body></smil>"},
        {"#3", "t.txt", "hi"}, {"#30", "a.jpg", "J"}, {"#7", "v.vcf", "V"}},
       "1 slides: [0 N img=8 txt=7:hi] seq: 1+1x1 att: 9"},
      // No SMIL object at all.
      {{{"#3", "t.txt", "only"}}, "1 slides: [0 T txt=10:only] seq: 1+1x1 att:"},
  };
  for (const auto& c : cases) {
    const std::vector<Got> o = Open(Store(EMtMmsMixed, smiltest::Body(c.objs)));
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(Doc(static_cast<PP_MESSAGE_HANDLE>(o[0].param)), c.tree);
    // Closed in each round, so the table of three sessions does not fill up however many cases
    // there are.
    PP_CloseMessageSession(static_cast<PP_MESSAGE_HANDLE>(o[0].param));
  }
}

// Follows DRM content through to the session's flag, the tree, the object's data and the header in
// the store.
TEST_F(MgrTest, ForwardLockContentMarksTheStoredMessage) {
  const std::string drm =
      "--XYZ\r\nContent-Type: image/jpeg\r\nContent-Transfer-Encoding: binary\r\n\r\nJPEG\r\n--XYZ--\r\n";
  const MM_MESSAGE_ID id =
      Store(EMtMmsMixed, smiltest::Body({{"#3", "t.txt", "hi"}, {"application/vnd.oma.drm.message", "", drm}}));
  const std::vector<Got> g = Open(id);
  ASSERT_EQ(g.size(), 1u);
  ASSERT_EQ(g[0].id, V3_EBNX_FileOpDone);
  const PP_MESSAGE_HANDLE h = static_cast<PP_MESSAGE_HANDLE>(g[0].param);
  MBool on = MFalse;
  EXPECT_EQ(PP_GetMessageDrmStatus(h, &on), V3_ENoError);
  EXPECT_TRUE(on);
  // The inner type counts: the DRM entry is object 1 and serves as the image of the default slide,
  // with text 0 beside it.
  EXPECT_EQ(Doc(h), "1 slides: [0 T img=1 txt=0:hi] seq: 1+1x1 att:");
  PP_S_OBJECT_DATA* d = nullptr;
  ASSERT_EQ(PP_GetObjectByID(h, 1, &d), V3_ENoError);
  // The data is the four bytes between the DRM headers and the closing delimiter, without the
  // wrapper.
  EXPECT_EQ(std::string(d->objData.pByteData, d->objData.pByteData + d->lObjectDataSize), "JPEG");
  d->oms.freeFunc(d);
  PP_CloseMessageSession(h);
  MM_S_MESSAGE_HEADER* hdr = nullptr;
  // Read after the session is closed, so the mark is shown to be in the store and not just in the
  // session.
  ASSERT_EQ(MM_RetrieveMessageHeader(id, &hdr), V3_ENoError);
  EXPECT_EQ(hdr->drmSet, 2);
  hdr->memHdr.freeFunc(hdr);
}

// A tree of slides, each with the photo and a typed text.
PP_S_MESSAGE_TREE* Tree(int slides) {
  // The caller owns the tree and frees it through t->oms.freeFunc, which also has to release the
  // slides and texts hung into it here. Tree(0) gives a SMIL tree without slides, used where a
  // call should fail on its other argument.
  PP_S_MESSAGE_TREE* t = CreateMsgTree(ESmilTree);
  PP_S_LINK_LIST_NODE* last = nullptr;
  for (int i = 0; i < slides; ++i) {
    PP_S_SMIL_SLIDE* s = CreateSmilSlide();
    s->dur = 3000;
    s->pImage = CreateSmilImageObject();
    s->pImage->imageId = 1;
    // The image is taken from the media store by its id and not from an object of an open message.
    s->pImage->objSource = EMediaManager;
    s->pImage->endTime = 3000;
    s->pText = CreateSmilTextObject();
    s->pText->pTxtData = GetUcs2String(("slide " + std::to_string(i)).c_str());
    // Counted from the converted text, so that the length matches what pTxtData holds.
    s->pText->numOfChars = static_cast<u16>(MMS_GetStringChars(s->pText->pTxtData));
    s->pText->endTime = 3000;
    PP_S_LINK_LIST_NODE* n = CreateLLNode();
    n->pData = s;
    // The first node becomes the head of the list, later ones go in behind the last. The order of
    // the nodes is the order of the slides.
    if (last == nullptr) t->messageDoc.pSmilDoc->pSmilSlide = n;
    else InsertIntoLLNode(last, n);
    last = n;
    // The nodes are linked by hand, so the count has to be kept by hand too.
    ++t->messageDoc.pSmilDoc->numOfSlides;
  }
  return t;
}

// Packs two slides into an empty stored message, then opens that message and compares what comes
// back.
TEST_F(MgrTest, PackedTreeIsStoredInPartsAndReadsBack) {
  const MM_MESSAGE_ID id = Store(EMtMmsSmil, {});
  PP_S_MESSAGE_TREE* t = Tree(2);
  ASSERT_EQ(PP_CreateMessageAsync(&spy_.evt, t, id), V3_ENoError);
  const std::vector<Got> g = Run();
  ASSERT_GE(g.size(), 4u);
  MESSAGE_PARAM last = 0;
  // All events but the last must be progress reports, at most 100 and never falling. Equal values
  // in a row are allowed.
  for (size_t i = 0; i + 1 < g.size(); ++i) {
    EXPECT_EQ(g[i].id, V3_EBNX_OpProgress) << i;
    EXPECT_LE(g[i].param, 100u);
    EXPECT_GE(g[i].param, last);
    last = g[i].param;
  }
  EXPECT_EQ(g.back().id, V3_EBNX_PackDone);
  EXPECT_GE(g.size(), 5u) << "a body of more than 12000 bytes is stored in several parts";
  // Packing uses a session of its own, which is gone once the operation is done.
  EXPECT_EQ(Sessions(), 0);
  // The tree remains the caller's after packing and is freed here.
  t->oms.freeFunc(t);

  const std::vector<Got> o = Open(id);
  ASSERT_EQ(o.size(), 1u);
  ASSERT_EQ(o[0].id, V3_EBNX_FileOpDone);
  const PP_MESSAGE_HANDLE h = static_cast<PP_MESSAGE_HANDLE>(o[0].param);
  const std::string d = Doc(h);
  // Ids depend on the objects created before, so fixed pieces of the description are looked for
  // instead of the whole text.
  EXPECT_NE(d.find("2 slides: [3000 T img="), std::string::npos) << d;
  EXPECT_NE(d.find("txt=") , std::string::npos) << d;
  // The text of the first slide followed directly by the start of the second shows that the order
  // was kept.
  EXPECT_NE(d.find(":slide 0] [3000 T img="), std::string::npos) << d;
  EXPECT_NE(d.find(":slide 1] seq: 1+2x1 att:"), std::string::npos) << d;
  PP_S_OBJECT_ATTRIB* a = nullptr;
  PP_S_MIME_OBJECT_ARRAY* l = nullptr;
  ASSERT_EQ(PP_ListMessageObjects(h, &l), V3_ENoError);
  // Both slides use medium 1, which must be stored once: 1 + 1 + 2 = 4 objects.
  EXPECT_EQ(l->numOfObjects, 4);  // SMIL, photo once, two texts
  EXPECT_EQ(l->pMsgObject[0].contentType, EMtSmil);
  ASSERT_EQ(PP_GetObjectAttributes(h, l->pMsgObject[1].objId, &a), V3_ENoError);
  // The photo is whole again although the body was stored in several parts.
  EXPECT_EQ(a->objectSize, 12000u);
  a->oms.freeFunc(a);
  l->oms.freeFunc(l);
  PP_CloseMessageSession(h);
}

// Three groups: a medium that is missing, a message that is missing, and arguments that are wrong
// from the start. After the two failed packs the session table must be empty, and the trees stay
// with the caller.
TEST_F(MgrTest, FaultsAndCallerErrorsAreReported) {
  const MM_MESSAGE_ID id = Store(EMtMmsSmil, {});
  // A medium the object manager does not hold.
  PP_S_MESSAGE_TREE* t = Tree(1);
  // Of the media only id 1 is registered in SetUp, so 77 finds nothing.
  static_cast<PP_S_SMIL_SLIDE*>(t->messageDoc.pSmilDoc->pSmilSlide->pData)->pImage->imageId = 77;
  PP_CreateMessageAsync(&spy_.evt, t, id);
  std::vector<Got> g = Run();
  // The start is reported with progress 0 before the medium is looked up, so the error is the
  // second event.
  ASSERT_EQ(g.size(), 2u);
  EXPECT_EQ(g[0], (Got{V3_EBNX_OpProgress, 0, 0}));
  EXPECT_EQ(g[1].id, V3_EBNX_OpError);
  // The mask drops the low 11 bits, which hold the status, and leaves the base. The next check
  // asks for a status other than zero without fixing which one.
  EXPECT_EQ(g[1].param & 0xFFFFF800u, PP_OP_ERROR_BASE);
  EXPECT_NE(g[1].param, PP_OP_ERROR_BASE);
  EXPECT_EQ(Sessions(), 0);
  t->oms.freeFunc(t);

  // The store refuses the parts of a message it does not have.
  t = Tree(1);
  // Here the tree is good and the id looks valid; the failure comes from the store.
  PP_CreateMessageAsync(&spy_.evt, t, 999);
  g = Run();
  EXPECT_EQ(g.back().id, V3_EBNX_OpError);
  EXPECT_EQ(Sessions(), 0);
  t->oms.freeFunc(t);

  // Caller errors: reported, nothing faked.
  mmsdevtest::Rec().asserts = 0;
  PP_S_MESSAGE_TREE* ems = CreateMsgTree(EEmsTree);
  PP_CreateMessageAsync(&spy_.evt, ems, id);
  // Errors of the caller have type 1 and arrive as events like other failures, without a progress
  // report before them.
  EXPECT_EQ(Run(), (std::vector<Got>{{V3_EBNX_OpError, 1, Err(V3_EInvalidMsgTreeType)}}));
  ems->oms.freeFunc(ems);
  t = Tree(0);
  PP_CreateMessageAsync(&spy_.evt, t, 0xFFFFFFFFu);
  EXPECT_EQ(Run(), (std::vector<Got>{{V3_EBNX_OpError, 1, Err(V3_EInvalidMsgId)}}));
  t->oms.freeFunc(t);
  EXPECT_EQ(Open(0xFFFFFFFFu), (std::vector<Got>{{V3_EBNX_OpError, 1, Err(V3_EInvalidMsgId)}}));
  PP_S_MESSAGE_TREE* none = nullptr;
  EXPECT_EQ(PP_GetMessageDoc(PP_NO_MIME_SESSION, 0xFFFF, &none), V3_EInvalidMsgHandle);
  EXPECT_EQ(none, nullptr);
  // Four bad calls were made since the counter was set to zero: the EMS tree, the invalid id for
  // packing, the same for opening, and the document without a session. The two calls below come
  // after the count.
  EXPECT_EQ(mmsdevtest::Rec().asserts, 4);
  // An event the manager does not expect is turned down with a status.
  EXPECT_EQ(PP_EventHandler(V3_EBNX_OpError, 0, 0, &spy_.evt), V3_EBadCommand);
  EXPECT_EQ(MoveAttachmentsToBadSmilSlides(nullptr, 1), V3_ENoMsgTree);
}

}  // namespace

namespace {

// The least free engine memory (to 256 bytes) with which f succeeds: the
// rest of the heap is taken before each try.
template <typename F>
MDword Needs(F f) {
  // Halves the range between lo, taken as too little, and hi, taken as enough. This relies on f
  // succeeding with more memory whenever it succeeds with less. The starting hi is not tried, so a
  // result equal to the heap size means that f failed in each try.
  MDword lo = 0, hi = mmsdevtest::HEAP_AREA_SIZE;
  while (hi - lo > 256) {
    const MDword mid = lo + (hi - lo) / 2;
    const MDword largest = MMS_MemMgr_LargestAvailableMemory();
    // Takes all but about mid of the largest free block. With 500000 free and mid = 200000 it
    // takes 300000. When no more than mid + 64 is free, nothing is taken.
    void* hog = largest > mid + 64 ? MMS_MemMgr_Allocate(largest - mid) : nullptr;
    const bool ok = f();
    // Given back before the next round measures the free memory again.
    MMS_MemMgr_Deallocate(hog);
    (ok ? hi : lo) = mid;
  }
  // The smallest amount that worked; the true limit is at most 256 bytes below it.
  return hi;
}

// Measures how little heap is enough to pack three 100 KB photos, and then to open the result and
// build its tree.
TEST_F(MgrTest, A300KBMessageFitsTheEngineHeap) {
  for (u32 i = 0; i < 3; ++i) {
    const std::string f = "big" + std::to_string(i) + ".jpg";
    std::ofstream(dir_ / f, std::ios::binary) << std::string(100 * 1024, static_cast<char>('a' + i));
    mmsdevtest::Rec().media.push_back({10 + i, EMtMimeJpeg, f});
  }
  // The tree is built inside each try, so its own memory is part of what is measured.
  auto tree = [] {
    PP_S_MESSAGE_TREE* t = Tree(3);
    u32 k = 10;
    // The slides get the media 10, 11 and 12 in order, in place of the photo set by Tree.
    for (PP_S_LINK_LIST_NODE* n = t->messageDoc.pSmilDoc->pSmilSlide; n != nullptr; n = n->next)
      static_cast<PP_S_SMIL_SLIDE*>(n->pData)->pImage->imageId = k++;
    return t;
  };
  MM_MESSAGE_ID last = 0;
  const MDword pack = Needs([&] {
    PP_S_MESSAGE_TREE* t = tree();
    const MM_MESSAGE_ID id = Store(EMtMmsSmil, {});
    // Too little memory to store even the empty message counts as a failed try. The tree has to be
    // freed here, or it would take memory from the later tries.
    if (id == 0) {
      t->oms.freeFunc(t);
      return false;
    }
    PP_CreateMessageAsync(&spy_.evt, t, id);
    const std::vector<Got> g = Run();
    t->oms.freeFunc(t);
    const bool ok = !g.empty() && g.back().id == V3_EBNX_PackDone;
    // Set on success alone, so the second measurement opens a message that was packed completely.
    if (ok) last = id;
    return ok;
  });
  ASSERT_NE(last, 0u);
  const MDword open = Needs([&] {
    const std::vector<Got> g = Open(last);
    // No close is needed on this path, since a failed open leaves no session behind.
    if (g.size() != 1 || g[0].id != V3_EBNX_FileOpDone) return false;
    const PP_MESSAGE_HANDLE h = static_cast<PP_MESSAGE_HANDLE>(g[0].param);
    const std::string d = Doc(h);
    PP_CloseMessageSession(h);
    // If the list or the tree does not fit, Doc returns an error text, which does not begin this
    // way, and the try counts as failed.
    return d.rfind("3 slides: [3000 T img=", 0) == 0;
  });
  std::printf("engine heap needed: packing 300 KB %u bytes, opening it with its tree %u bytes, of %u\n", pack,
              open, mmsdevtest::HEAP_AREA_SIZE);
  RecordProperty("pack_bytes", static_cast<int>(pack));
  RecordProperty("open_bytes", static_cast<int>(open));
  // Less than, because a search without any success returns the heap size itself.
  EXPECT_LT(pack, static_cast<MDword>(mmsdevtest::HEAP_AREA_SIZE));
  EXPECT_LT(open, static_cast<MDword>(mmsdevtest::HEAP_AREA_SIZE));
}

}  // namespace
