// Composing a message through the editor's events on a running engine: the
// calls and their checks, dispatch and error words, documents opened,
// previewed and saved, timers, the state machine's slides, objects and size,
// and text editing. (Client area (0,21)-(127,110), lines 12 high.)
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dalrun.h"
#include "evmgr.h"
#include "mmsdevtest.h"
#include "smiltest.h"

namespace {

// An event as the parent received it. The defaulted comparison lets a whole sequence be checked
// against a literal list, order and count included.
struct Got {
  V3_EVENT_ID id;
  MESSAGE_PARAM param;
  bool operator==(const Got&) const = default;
};
// Used by gtest to print a mismatch; hexadecimal because the error words are a base plus a status,
// as in 8000000 plus 3e.
std::ostream& operator<<(std::ostream& o, const Got& g) { return o << std::hex << "{" << g.id << " " << g.param << "}"; }
// The event record must stay the first member: SpyHandler gets a pointer to it and casts that back
// to the Spy around it. Callers therefore pass the address of evt within a Spy, never a separate
// record.
struct Spy {
  EVT_STRUCT evt;
  std::vector<Got> got;
};
// Records each event and accepts it, so the spy itself never causes an error on the sender's side.
V3_ESTATUS SpyHandler(V3_EVENT_ID id, V3_EVENT_TYPE, MESSAGE_PARAM p, EVT_HANDLE h) {
  reinterpret_cast<Spy*>(h)->got.push_back({id, p});
  return V3_ENoError;
}

// The parameter that goes with V3_EBNX_OpError when a handler fails: the status added to a fixed
// base. A failed save uses another base, 0x08400000, and is spelled out where it is expected.
MESSAGE_PARAM Word(V3_ESTATUS s) { return 0x08000000u + s; }

// The text goes first, since its pointer lives in the record that is freed next.
void FreeString(void* p) {
  auto* s = static_cast<EV_S_STRING*>(p);
  MMS_MemMgr_Deallocate(s->pText);
  MMS_MemMgr_Deallocate(s);
}

// Ids under which SetUp registers the media; events pass them as their parameter.
enum : u32 { kJpeg = 1, kGif = 2, kAmr = 3, kVcard = 4, kDrm = 5, kText = 6 };

class EditorTest : public ::testing::Test {
 protected:
  // Builds a fresh world for each test: state reset, media files written and registered, then the
  // engine started. No editor record is made here, so that a test can look at calls without one.
  void SetUp() override {
    mmsdevtest::Reset();
    // Set before any test hands the record to the editor, which reports through this handler.
    spy_.evt.handler = SpyHandler;
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("evedit." + std::to_string(::getpid()) + "." +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    auto& rec = mmsdevtest::Rec();
    rec.mediaDir = dir_.string();
    std::ofstream(dir_ / "a.jpg", std::ios::binary) << std::string(1000, 'J');
    std::ofstream(dir_ / "b.gif", std::ios::binary) << std::string(500, 'G');
    std::ofstream(dir_ / "c.amr", std::ios::binary) << std::string(300, 'A');
    std::ofstream(dir_ / "d.vcf", std::ios::binary) << std::string(100, 'V');
    rec.media.push_back({kJpeg, EMtMimeJpeg, "a.jpg"});
    rec.media.push_back({kGif, EMtMimeGif, "b.gif"});
    rec.media.push_back({kAmr, EMtMimeAmr, "c.amr"});
    rec.media.push_back({kVcard, EMtVCard, "d.vcf"});
    // The same file as kJpeg with the last field set, which makes it the protected object that
    // inserts leave out. kText likewise reuses the vCard's file under a type that the editor
    // refuses as a slide object.
    rec.media.push_back({kDrm, EMtMimeJpeg, "a.jpg", 1});
    rec.media.push_back({kText, EMtTextPlain, "d.vcf"});
    ASSERT_EQ(mmsdevtest::StartEngine(), V3_ENoError);
  }
  // Closes what the test left open, then checks what must hold after every test: no timer expiry
  // still waiting to be ignored, no engine block left over, and the lock released. A test that
  // opens a document need not close it.
  void TearDown() override {
    if (pEditor != nullptr) EV_Uninitialize();
    // Delivers what is still queued, such as the End message and late timer expiries, before the
    // counts are checked and the engine goes down.
    mmsdevtest::Pump();
    EXPECT_EQ(g_TimerToBeIgnoredCount, 0u);
    // Cleared first so that the list afterwards shows what the engine's shutdown found.
    mmsdevtest::Rec().leaked.clear();
    DAL_ApplicationUnInitialise();
    EXPECT_EQ(mmsdevtest::Rec().leaked.size(), 0u) << "engine heap blocks still allocated";
    for (const auto& b : mmsdevtest::Rec().leaked) std::cerr << "leaked " << b.size << "\n";
    EXPECT_EQ(mmsdevtest::Rec().lockDepth, 0);
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  // Anything recorded before the call is dropped, so the result holds just what this pumping
  // delivered, in order of arrival.
  std::vector<Got> Run() {
    spy_.got.clear();
    mmsdevtest::Pump();
    return spy_.got;
  }
  // An event as the application sends it; what the parent was told.
  std::vector<Got> Send(V3_EVENT_ID id, MESSAGE_PARAM p = 0) {
    // A refused event still returns V3_ENoError here; the refusal is found in the returned list as
    // V3_EBNX_OpError with its error word.
    EXPECT_EQ(EV_EventHandler(id, 0, p, nullptr), V3_ENoError);
    return Run();
  }
  static MESSAGE_PARAM Ptr(void* p) { return static_cast<MESSAGE_PARAM>(reinterpret_cast<uintptr_t>(p)); }
  // Builds the record an insert-slide event carries. It belongs to the editor once sent, and is
  // released through its freeFunc even if the event is refused, so build a new one for each event.
  MESSAGE_PARAM NewSlide(EV_E_NEWSLIDE_POS pos = ENewSlideAfter, u32 dur = 5000) {
    auto* s = static_cast<EV_S_NEWSLIDE_INFO*>(MMS_MemMgr_Callocate(1, sizeof(EV_S_NEWSLIDE_INFO)));
    s->omh.freeFunc = MMS_MemMgr_Deallocate;
    s->slideDuration = dur;
    s->slidePosition = pos;
    return Ptr(s);
  }
  MESSAGE_PARAM String(const std::u16string& t) {
    auto* s = static_cast<EV_S_STRING*>(MMS_MemMgr_Callocate(1, sizeof(EV_S_STRING)));
    s->omh.freeFunc = FreeString;
    // The size is in bytes and counts the terminator: "x" gives 4. It has 16 bits, so the longest
    // text is 32,766 characters, or 65,534 bytes; one more would wrap to 0.
    s->size = static_cast<u16>(2 * t.size() + 2);
    s->pText = static_cast<UCS2*>(MMS_MemMgr_Callocate(t.size() + 1, 2));
    std::copy(t.begin(), t.end(), s->pText);
    return Ptr(s);
  }
  // A new SMIL document with one slide, shown (not suspended).
  void NewDocument(bool resume = true) {
    // The id 77 has no entry in the store, so a document made here can be edited but a save of it
    // fails. Tests that need a save to succeed create an entry first.
    ASSERT_EQ(EV_CreateDocument(&spy_.evt, EMtMmsSmil, 77), V3_ENoError);
    // A new document starts suspended; passing false leaves it so, and the slide is inserted
    // without being shown.
    if (resume) {
      EXPECT_EQ(Send(V3_EBNX_Resume), std::vector<Got>{});
    }
    EXPECT_EQ(Send(V3_EBNX_InsertNewSlide, NewSlide()), std::vector<Got>{});
  }
  // Sends and pumps one event per character, and expects the parent to hear nothing for any of
  // them.
  void Type(const std::u16string& t) {
    for (char16_t c : t) EXPECT_EQ(Send(V3_EBNX_Character, c), std::vector<Got>{});
  }
  static PP_S_SMIL_DOC* Doc() { return pEditor->pMsgTree->messageDoc.pSmilDoc; }
  // The slide that holds the editing cursor. During a preview the slide on show is found in
  // displayInfo instead.
  static PP_S_SMIL_SLIDE* Slide() { return static_cast<PP_S_SMIL_SLIDE*>(pEditor->cursor.pMsgTreePos->pData); }
  // Takes the length from the character count, not from a terminator. A slide without a text
  // object and one without a buffer both read as empty.
  static std::u16string TextOf(const PP_S_SMIL_SLIDE* s) {
    if (s->pText == nullptr || s->pText->pTxtData == nullptr) return u"";
    return std::u16string(reinterpret_cast<const char16_t*>(s->pText->pTxtData), s->pText->numOfChars);
  }
  // The estimate counted from scratch.
  static MDword Recount() {
    // DM_GetMessageSize writes its result over the running total. The old value is put back, so
    // that comparing the two checks the steps by which editing kept the total, and calling this
    // repairs nothing.
    const MDword kept = pEditor->dwTotalMsgSize;
    EXPECT_EQ(DM_GetMessageSize(pEditor), V3_ENoError);
    const MDword n = pEditor->dwTotalMsgSize;
    pEditor->dwTotalMsgSize = kept;
    return n;
  }
  // Puts a body into the store in two asynchronous steps: the entry is created and its id read
  // from the completion event, then the body is stored under that id. Returns 0 if the first step
  // gives no entry.
  MM_MESSAGE_ID Store(const smiltest::Bytes& body) {
    auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
    h->memHdr.freeFunc = MM_FreeMessageHeader;
    h->type = EMtMmsSmil;
    h->location = EMlInbox;
    EXPECT_EQ(MM_CreateMessageEntryAsync(&spy_.evt, h), V3_ENoError);
    std::vector<Got> g = Run();
    if (g.size() != 1 || g[0].id != V3_EBNX_FileOpDone) return 0;
    const MM_MESSAGE_ID id = g[0].param;
    auto* d = static_cast<MSafeData*>(MMS_MemMgr_Callocate(1, sizeof(MSafeData)));
    d->size = static_cast<MDword>(body.size());
    // The body is copied to the engine's heap because the store works on it after this call and
    // takes the block over.
    d->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(d->size));
    std::copy(body.begin(), body.end(), d->pData);
    EXPECT_EQ(MM_StoreMessageBodyAsync(id, d, &spy_.evt), V3_ENoError);
    g = Run();
    EXPECT_EQ(g.back().id, V3_EBNX_FileOpDone);
    return id;
  }
  // Takes all engine memory but about `left` bytes; Give returns it.
  void Hog(MDword left) {
    // Works on the largest free block: with 100,000 bytes free in one piece and 64 to leave, it
    // takes 99,936. Smaller free blocks stay usable. If the largest is no bigger than the amount
    // to leave, nothing is taken.
    const MDword largest = MMS_MemMgr_LargestAvailableMemory();
    hog_ = largest > left ? MMS_MemMgr_Allocate(largest - left) : nullptr;
  }
  // Call it before the test ends, or the held block shows up as a leak in TearDown.
  void Give() {
    MMS_MemMgr_Deallocate(hog_);
    hog_ = nullptr;
  }
  Spy spy_{};
  void* hog_ = nullptr;
  std::filesystem::path dir_;
};

// ---- Calls --------------------------------------------------------------------------------

TEST_F(EditorTest, CallsCheckTheRecordAndHoldTheLock) {
  // Without a record each call must return V3_EEditorUninitialised and leave its output alone; the
  // values 1234 and 99 are there to show that nothing was written.
  EXPECT_EQ(EV_Uninitialize(), V3_EEditorUninitialised);
  EXPECT_EQ(EV_EventHandler(V3_EBNX_Character, 0, 'a', nullptr), V3_EEditorUninitialised);
  EV_S_SLIDE_INFO info{};
  info.slideDuration = 1234;
  MDword status = 99;
  EXPECT_EQ(EV_GetCurrentSlideInfo(&info, &status), V3_EEditorUninitialised);
  EXPECT_EQ(info.slideDuration, 1234u);
  EV_S_EXTRACTABLE_IN_MESSAGE list{};
  EXPECT_EQ(EV_GetExtractableList(EAllMessage, &list), V3_EEditorUninitialised);
  EV_S_OBJECT_INFO obj{};
  PP_S_OBJECT_DATA* data = nullptr;
  EXPECT_EQ(EV_ReadExtractableItem(&obj, &data), V3_EEditorUninitialised);
  EXPECT_EQ(status, 99u);

  NewDocument();
  Type(u"hi");
  // Kept to show that the refused calls below change neither the text nor the size.
  const u32 size = pEditor->dwTotalMsgSize;
  // A second document of any kind is refused; the open one stays.
  EXPECT_EQ(EV_OpenDocument(&spy_.evt, 1, 2), V3_EClientBusy);
  EXPECT_EQ(EV_CreateDocument(&spy_.evt, EMtMmsSmil, 2), V3_EClientBusy);
  EXPECT_EQ(EV_PlayMessage(&spy_.evt, 1), V3_EClientBusy);
  EXPECT_EQ(TextOf(Slide()), u"hi");
  EXPECT_EQ(pEditor->dwTotalMsgSize, size);
  // The depth is back at 0 while the maximum is above 0: the lock was really taken, and each time
  // given back.
  EXPECT_EQ(mmsdevtest::Rec().lockDepth, 0);
  EXPECT_GT(mmsdevtest::Rec().maxLockDepth, 0);
  EXPECT_EQ(EV_GetCurrentSlideInfo(&info, &status), V3_ENoError);
  EXPECT_EQ(status, 1u);
  EXPECT_EQ(info.slideDuration, 5000u);

  EXPECT_EQ(EV_Uninitialize(), V3_ENoError);
  EXPECT_EQ(pEditor, nullptr);
  // The record is gone as soon as EV_Uninitialize returns, but the parent's End message is queued
  // and arrives with the next pump.
  EXPECT_EQ(Run(), (std::vector<Got>{{V3_EBNX_End, 0}}));
  EXPECT_EQ(mmsdevtest::Rec().displayRequests, 1);
  EXPECT_EQ(mmsdevtest::Rec().displayReleases, 1);
  // A record without a message.
  ASSERT_EQ(EV_Initialize(), V3_ENoError);
  EXPECT_EQ(EV_GetExtractableList(EAllMessage, &list), V3_ENoMsgTree);
  ASSERT_EQ(EV_Uninitialize(), V3_ENoError);
  Run();
}

// Three ways to fail: no memory, a client area that is too narrow, a display that is refused. Each
// must leave no record behind, or the next attempt would get V3_EClientBusy instead of its own
// error.
TEST_F(EditorTest, InitialisationFailures) {
  Hog(64);
  EXPECT_EQ(EV_Initialize(), V3_EInitFailure);
  Give();
  // The corners are inclusive, so columns 0 to 11 make a width of 12.
  mmsdevtest::Rec().clientRect = V3_MRect{{0, 21}, {11, 110}};
  EXPECT_EQ(EV_CreateDocument(&spy_.evt, EMtMmsSmil, 1), V3_ESmallScreenWidth);
  EXPECT_EQ(pEditor, nullptr);
  // The width is put right again, so that the display is the one thing left to fail.
  mmsdevtest::Rec().clientRect = V3_MRect{{0, 21}, {127, 110}};
  mmsdevtest::Rec().displayStatus = V3_ENotActive;
  EXPECT_EQ(EV_Initialize(), V3_ENotActive);
  EXPECT_EQ(pEditor, nullptr);
}

TEST_F(EditorTest, XhtmlDocumentIsRefusedAndTheRecordStays) {
  // The type is refused after the record was made, so the record remains and blocks a further
  // document until EV_Uninitialize. That is why the first EV_Uninitialize below succeeds and the
  // second finds nothing.
  EXPECT_EQ(EV_CreateDocument(&spy_.evt, EMtMmsXhtml, 1), V3_EInvalidMsgTreeType);
  ASSERT_NE(pEditor, nullptr);
  EXPECT_EQ(EV_CreateDocument(&spy_.evt, EMtMmsSmil, 1), V3_EClientBusy);
  EXPECT_EQ(EV_Uninitialize(), V3_ENoError);
  EXPECT_EQ(EV_Uninitialize(), V3_EEditorUninitialised);
}

// ---- Dispatch ----------------------------------------------------------------------------

TEST_F(EditorTest, HandlerErrorsReachTheParentAsErrorWords) {
  ASSERT_EQ(EV_CreateDocument(&spy_.evt, EMtMmsSmil, 1), V3_ENoError);
  // Through the queue as the application posts it: no slide, no typing.
  ASSERT_EQ(DVT_TracePostMessage(V3_EBNX_Character, 0, 'a', nullptr, __LINE__, __FILE__), V3_ENoError);
  EXPECT_EQ(Run(), (std::vector<Got>{{V3_EBNX_OpError, Word(V3_ENotSupported)}}));
  EXPECT_EQ(pEditor->eFSMState, ENone);
  // The refused character left no trace in the size.
  EXPECT_EQ(pEditor->dwTotalMsgSize, EV_SIZE_EMPTY_MESSAGE);
  // Events outside the editor's own range do not index its table.
  EXPECT_EQ(Send(V3_EBNX_OK), (std::vector<Got>{{V3_EBNX_OpError, Word(V3_ENotSupported)}}));
  EXPECT_EQ(Send(V3_EBNX_GetPackedMessageSize), (std::vector<Got>{{V3_EBNX_OpError, Word(V3_ENotSupported)}}));
  // With no slides the whole event is refused. Once slides exist, a bad index gives V3_ENoSlide
  // instead.
  EXPECT_EQ(Send(V3_EBNX_DeleteSlideAtIndex, 1), (std::vector<Got>{{V3_EBNX_OpError, Word(V3_ENotSupported)}}));
  EXPECT_EQ(Send(V3_EBNX_SetInputMode), std::vector<Got>{});
  // A refused event's record is still released (the fixture checks the heap).
  EXPECT_EQ(Send(V3_EBNX_InsertString, String(u"x")), (std::vector<Got>{{V3_EBNX_OpError, Word(V3_ENotSupported)}}));
}

TEST_F(EditorTest, CompletionAfterTheRecordWentPostsUninitialised) {
  const MM_MESSAGE_ID id = Store(smiltest::Body({{"text/plain", "t.txt", "hello"}}));
  ASSERT_EQ(EV_OpenDocument(&spy_.evt, id, 9), V3_ENoError);
  // Comes before any pumping, so the read that EV_OpenDocument started completes when there is no
  // record to receive it.
  ASSERT_EQ(EV_Uninitialize(), V3_ENoError);
  const std::vector<Got> g = Run();
  ASSERT_EQ(g.size(), 2u);
  // End was queued by EV_Uninitialize and comes first; the late completion then ends as an error
  // word instead of touching the freed record.
  EXPECT_EQ(g[0], (Got{V3_EBNX_End, 0}));
  EXPECT_EQ(g[1], (Got{V3_EBNX_OpError, 0x0800003Eu}));
}

// ---- Documents -----------------------------------------------------------------------------

TEST_F(EditorTest, OpenedMessageIsEditable) {
  // The body holds a slide with text and an empty slide, and the text has three CR LF pairs in a
  // row. Opening drops the empty slide and brings the line ends down to two line feeds.
  const MM_MESSAGE_ID id = Store(smiltest::Body(
      {{"application/smil", "s.smil",
        "<smil><body><par dur=\"2s\"><text src=\"t.txt\"/></par><par dur=\"1s\"></par></body></smil>"},
       {"text/plain", "t.txt", "a\r\n\r\n\r\nb"}}));
  ASSERT_EQ(EV_OpenDocument(&spy_.evt, id, 9), V3_ENoError);
  EXPECT_EQ(Run(), (std::vector<Got>{{V3_EBNX_FileOpDone, 0}}));
  ASSERT_NE(pEditor->pMsgTree, nullptr);
  EXPECT_EQ(Doc()->numOfSlides, 1u);  // the empty slide went
  EXPECT_EQ(TextOf(Slide()), u"a\n\nb");
  // The cursor of an opened message stands at the start of the text, hence EInsert, not EEdit.
  // EndOfSlide must come before typing for the "c" to land at the end.
  EXPECT_EQ(pEditor->eFSMState, EInsert);
  // An opened document waits for Resume, just as a new one does.
  EXPECT_EQ(pEditor->suspendState, EEVSuspended);
  EXPECT_EQ(pEditor->dwTotalMsgSize, Recount());
  EXPECT_EQ(Send(V3_EBNX_Resume), std::vector<Got>{});
  EXPECT_EQ(Send(V3_EBNX_EndOfSlide), std::vector<Got>{});
  Type(u"c");
  EXPECT_EQ(TextOf(Slide()), u"a\n\nbc");
  // The slide's items come from the record; the text object reads through
  // the open session.
  EV_S_EXTRACTABLE_IN_MESSAGE list{};
  ASSERT_EQ(EV_GetExtractableList(ECurrentPage, &list), V3_ENoError);
  EXPECT_EQ(list.NumOfExtractableSlides, 1u);
  // The caller owns the list and gives it back through its own freeFunc; the object data read
  // below is released in the same way.
  list.omh.freeFunc(&list);
  EV_S_OBJECT_INFO obj{};
  obj.ObjectId.ppObjectId = Slide()->pText->textId;
  PP_S_OBJECT_DATA* data = nullptr;
  ASSERT_EQ(EV_ReadExtractableItem(&obj, &data), V3_ENoError);
  ASSERT_NE(data, nullptr);
  data->oms.freeFunc(data);
  EXPECT_EQ(Send(V3_EBNX_Preview), std::vector<Got>{});
  // The preview has taken the editor out of editing, and there the same call is refused.
  EXPECT_EQ(EV_GetExtractableList(EAllMessage, &list), V3_EInvalidState);
}

// Opening drops empty slides, but here that would leave nothing to play, so one of the three
// stays.
TEST_F(EditorTest, ViewerKeepsOneOfAllEmptySlides) {
  const MM_MESSAGE_ID id = Store(smiltest::Body(
      {{"application/smil", "s.smil", "<smil><body><par dur=\"1s\"></par><par dur=\"1s\"></par><par dur=\"1s\"></par>"
                                      "</body></smil>"}}));
  ASSERT_EQ(EV_PlayMessage(&spy_.evt, id), V3_ENoError);
  EXPECT_EQ(Run(), (std::vector<Got>{{V3_EBNX_FileOpDone, 0}}));
  ASSERT_NE(EV_Doc(pEditor), nullptr);
  EXPECT_EQ(Doc()->numOfSlides, 1u);
  EXPECT_NE(Doc()->pSmilSlide, nullptr);
  EXPECT_EQ(Doc()->pSmilSlide->next, nullptr);
  EXPECT_EQ(pEditor->eEditorMode, EViewer);
  // The message is loaded but does not start playing by itself.
  EXPECT_EQ(pEditor->playModeState, EPlayModeStop);
}

TEST_F(EditorTest, PreviewSuspensionAndTheLastSlide) {
  NewDocument();
  Type(u"one");
  EXPECT_EQ(Send(V3_EBNX_InsertNewSlide, NewSlide()), std::vector<Got>{});
  Type(u"two");
  // Resume while shown changes nothing.
  const V3_EVENT_ID resumeTwice[] = {V3_EBNX_Resume};
  for (V3_EVENT_ID e : resumeTwice) EXPECT_EQ(Send(e), std::vector<Got>{});
  EXPECT_EQ(pEditor->suspendState, EEVNotSuspended);
  // Preview while suspended waits for the next Resume.
  EXPECT_EQ(Send(V3_EBNX_Suspend), std::vector<Got>{});
  EXPECT_EQ(Send(V3_EBNX_Preview), std::vector<Got>{});
  // The request is only remembered; the mode changes when Resume arrives.
  EXPECT_EQ(pEditor->eEditorMode, EEditor);
  EXPECT_EQ(Send(V3_EBNX_Resume), std::vector<Got>{});
  EXPECT_EQ(pEditor->eEditorMode, EPreview);
  EXPECT_EQ(pEditor->eFSMState, EPlay);
  // The preview starts at the first slide although the cursor is on the second.
  EXPECT_EQ(pEditor->currentSlideNum, 1u);
  EXPECT_EQ(Send(V3_EBNX_NextSlide), std::vector<Got>{});
  EXPECT_EQ(pEditor->currentSlideNum, 2u);
  EXPECT_EQ(TextOf(pEditor->displayInfo.pSlide), u"two");
  // The user's Next on the last slide does nothing.
  EXPECT_EQ(Send(V3_EBNX_NextSlide), std::vector<Got>{});
  EXPECT_EQ(pEditor->currentSlideNum, 2u);
  EXPECT_EQ(Send(V3_EBNX_PreviousSlide), std::vector<Got>{});
  EXPECT_EQ(pEditor->currentSlideNum, 1u);
  // Back to editing where the cursor was.
  EXPECT_EQ(Send(V3_EBNX_Edit), std::vector<Got>{});
  EXPECT_EQ(pEditor->eEditorMode, EEditor);
  // Edit goes back to the cursor's slide, not to slide 1, which the preview showed last. The "!"
  // typed below lands after "two", so the position within the text was kept as well.
  EXPECT_EQ(pEditor->currentSlideNum, 2u);
  EXPECT_EQ(pEditor->eFSMState, EEdit);
  Type(u"!");
  EXPECT_EQ(TextOf(Slide()), u"two!");
}

TEST_F(EditorTest, SavePassesProgressAndEndsWithFileOpDone) {
  // Saving needs a real entry in the store, so one is created first and its id, taken from the
  // completion event, is given to the document.
  auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
  h->memHdr.freeFunc = MM_FreeMessageHeader;
  h->type = EMtMmsSmil;
  h->location = EMlDraft;
  ASSERT_EQ(MM_CreateMessageEntryAsync(&spy_.evt, h), V3_ENoError);
  const std::vector<Got> made = Run();
  ASSERT_EQ(made.size(), 1u);
  ASSERT_EQ(EV_CreateDocument(&spy_.evt, EMtMmsSmil, made[0].param), V3_ENoError);
  EXPECT_EQ(Send(V3_EBNX_Resume), std::vector<Got>{});
  EXPECT_EQ(Send(V3_EBNX_InsertNewSlide, NewSlide()), std::vector<Got>{});
  Type(u"hello");
  EXPECT_EQ(Send(V3_EBNX_InsertObject, kJpeg), std::vector<Got>{});
  EXPECT_EQ(Send(V3_EBNX_InsertAttachment, kVcard), std::vector<Got>{});
  const std::vector<Got> g = Send(V3_EBNX_SaveMsg);
  ASSERT_FALSE(g.empty());
  EXPECT_EQ(g.back(), (Got{V3_EBNX_FileOpDone, 0}));
  // How many progress events come is left open; the rule is that nothing but progress comes before
  // the final FileOpDone.
  for (size_t k = 0; k + 1 < g.size(); ++k) EXPECT_EQ(g[k].id, V3_EBNX_OpProgress);
  // The text was trimmed to its length and one sequence describes the slides.
  EXPECT_EQ(Slide()->pText->bufferSize, 10u);
  ASSERT_NE(Doc()->pSeqList, nullptr);
  const auto* seq = static_cast<PP_S_SMIL_SEQ_DESCRIPTER*>(Doc()->pSeqList->pData);
  EXPECT_EQ(seq->numOfSlides, 1u);
  EXPECT_EQ(pEditor->dwTotalMsgSize, Recount());
}

// ---- Timers --------------------------------------------------------------------------------

TEST_F(EditorTest, LateExpiryOfAStoppedTimerIsSwallowed) {
  NewDocument();
  // A document on show has its cursor timer running.
  ASSERT_NE(pEditor->timer.cursor.timerId, 0u);
  EXPECT_EQ(Send(V3_EBNX_KeyPressed, '2'), std::vector<Got>{});
  EXPECT_EQ(TextOf(Slide()), u"a");
  // Both the cursor's and the key's expiries are queued; the key is pressed
  // again before they run, so the key's timer cannot be stopped.
  mmsdevtest::AdvanceClock(1000);
  // Sent without a pump, so the two expiries stay in the queue behind it. Send would have run them
  // at once.
  ASSERT_EQ(EV_EventHandler(V3_EBNX_KeyPressed, 0, '2', nullptr), V3_ENoError);
  EXPECT_EQ(TextOf(Slide()), u"b");
  // One expiry to swallow, the key's own; the cursor's is genuine and must still be handled.
  EXPECT_EQ(g_TimerToBeIgnoredCount, 1u);
  EXPECT_EQ(Run(), std::vector<Got>{});
  EXPECT_EQ(g_TimerToBeIgnoredCount, 0u);
  // The cursor kept blinking; the stale expiry committed nothing.
  EXPECT_NE(pEditor->timer.cursor.timerId, 0u);
  // Had the stale expiry been taken as real, this would be EV_NO_KEY and the next 2 would start a
  // new character instead of turning "b" into "c".
  EXPECT_EQ(pEditor->multiTapInfo.prevKeyId, '2');
  EXPECT_EQ(Send(V3_EBNX_KeyPressed, '2'), std::vector<Got>{});
  EXPECT_EQ(TextOf(Slide()), u"c");
  // The genuine expiry commits; the same key then starts a new character.
  mmsdevtest::AdvanceClock(1000);
  EXPECT_EQ(Run(), std::vector<Got>{});
  EXPECT_EQ(pEditor->multiTapInfo.prevKeyId, EV_NO_KEY);
  EXPECT_EQ(Send(V3_EBNX_KeyPressed, '2'), std::vector<Got>{});
  EXPECT_EQ(TextOf(Slide()), u"ca");
  // A different key does not wait for the timer: it commits the pending "a" and starts its own
  // character.
  EXPECT_EQ(Send(V3_EBNX_KeyPressed, '3'), std::vector<Got>{});
  EXPECT_EQ(TextOf(Slide()), u"cad");
}

// ---- Slides, objects and size ------------------------------------------------------------------

TEST_F(EditorTest, NewDocumentRegionsSplitTheRoot) {
  mmsdevtest::Rec().clientRect = V3_MRect{{0, 0}, {127, 100}};
  ASSERT_EQ(EV_CreateDocument(&spy_.evt, EMtMmsSmil, 1), V3_ENoError);
  // Rows 0 to 100 inclusive make 101. Half of that, rounded down, goes to the text (50), and the
  // image takes the remaining 51, so no row is lost.
  EXPECT_EQ(Doc()->height, 101u);
  EXPECT_EQ(Doc()->regionText.height, 50u);
  EXPECT_EQ(Doc()->regionImage.height, 51u);
  EXPECT_EQ(pEditor->eFSMState, ENone);
  // What a document without slides counts; the total comes back to this figure when the last slide
  // is deleted.
  EXPECT_EQ(pEditor->dwTotalMsgSize, 397u);
  EXPECT_EQ(Send(V3_EBNX_SaveMsg), (std::vector<Got>{{V3_EBNX_OpError, Word(V3_EEmptyMessage)}}));
}

TEST_F(EditorTest, SlidesInsertedBeforeAndDeleted) {
  NewDocument();
  Type(u"x");
  EXPECT_EQ(Send(V3_EBNX_InsertNewSlide, NewSlide(ENewSlideBefore)), std::vector<Got>{});
  // The cursor moves to the new slide, which takes number 1 and becomes the head of the list; the
  // slide with "x" moves up to number 2. EInit below is the state of a slide with nothing on it.
  EXPECT_EQ(pEditor->currentSlideNum, 1u);
  EXPECT_EQ(Doc()->pSmilSlide, pEditor->cursor.pMsgTreePos);
  EXPECT_EQ(Doc()->numOfSlides, 2u);
  EXPECT_EQ(pEditor->eFSMState, EInit);
  EXPECT_EQ(Send(V3_EBNX_NextSlide), std::vector<Got>{});
  EXPECT_EQ(pEditor->currentSlideNum, 2u);
  EXPECT_EQ(pEditor->eFSMState, EInsert);
  // While editing, a step past the last slide is an error; in a preview the same event is ignored.
  EXPECT_EQ(Send(V3_EBNX_NextSlide), (std::vector<Got>{{V3_EBNX_OpError, Word(V3_ENoNextSlide)}}));
  // Indexes count from 1, so with two slides 0 and 3 are the nearest values outside the range.
  for (MESSAGE_PARAM bad : {0u, 3u})
    EXPECT_EQ(Send(V3_EBNX_DeleteSlideAtIndex, bad), (std::vector<Got>{{V3_EBNX_OpError, Word(V3_ENoSlide)}}));
  // Deletes the slide before the cursor's. The cursor stays with its own slide, whose number drops
  // from 2 to 1.
  EXPECT_EQ(Send(V3_EBNX_DeleteSlideAtIndex, 1), std::vector<Got>{});
  EXPECT_EQ(pEditor->currentSlideNum, 1u);
  EXPECT_EQ(TextOf(Slide()), u"x");
  EXPECT_EQ(pEditor->dwTotalMsgSize, Recount());
  // The only slide goes: an empty document with one text line above the image.
  EXPECT_EQ(Send(V3_EBNX_DeleteSlide), std::vector<Got>{});
  EXPECT_EQ(pEditor->eFSMState, ENone);
  EXPECT_EQ(pEditor->currentSlideNum, 0u);
  EXPECT_EQ(Doc()->pSmilSlide, nullptr);
  EXPECT_EQ(Doc()->regionText.top, 0u);
  EXPECT_EQ(Doc()->regionText.height, 12u);
  EXPECT_EQ(Doc()->regionImage.top, 12u);
  // The image takes what one 12-high line leaves: in the 90 rows from 21 to 110 that is 78.
  EXPECT_EQ(Doc()->regionImage.height, Doc()->height - 12u);
  // With no slide there is no cursor to blink, so its timer must be stopped.
  EXPECT_EQ(pEditor->timer.cursor.timerId, 0u);
  EXPECT_EQ(pEditor->dwTotalMsgSize, 397u);
}

TEST_F(EditorTest, SharedImageCountsOnceAndDrmIsRefused) {
  NewDocument();
  const u32 start = pEditor->dwTotalMsgSize;  // 397 + 27
  EXPECT_EQ(Send(V3_EBNX_InsertObject, kJpeg), std::vector<Got>{});
  EXPECT_EQ(pEditor->eFSMState, EEdit);
  // An image costs its bytes plus 96: 424 + 1000 + 96 = 1520.
  EXPECT_EQ(pEditor->dwTotalMsgSize, start + 1000 + 96);
  EXPECT_EQ(Send(V3_EBNX_InsertNewSlide, NewSlide()), std::vector<Got>{});
  EXPECT_EQ(Send(V3_EBNX_InsertObject, kJpeg), std::vector<Got>{});
  // The second slide adds its own 27, but the image it shares is still counted once: 1520 + 27 =
  // 1547.
  EXPECT_EQ(pEditor->dwTotalMsgSize, start + 27 + 1000 + 96);
  EXPECT_EQ(Send(V3_EBNX_DeleteObject, EDeleteImage), std::vector<Got>{});
  // The first slide still uses the image, so removing this use frees nothing in the total.
  EXPECT_EQ(pEditor->dwTotalMsgSize, start + 27 + 1000 + 96);
  EXPECT_EQ(pEditor->eFSMState, EInit);
  EXPECT_EQ(pEditor->dwTotalMsgSize, Recount());
  // Protected objects are left out without an error; other types refused.
  const u32 before = pEditor->dwTotalMsgSize;
  EXPECT_EQ(Send(V3_EBNX_InsertObject, kDrm), std::vector<Got>{});
  EXPECT_EQ(Send(V3_EBNX_InsertAttachment, kDrm), std::vector<Got>{});
  EXPECT_EQ(Slide()->pImage, nullptr);
  EXPECT_EQ(pEditor->pMsgTree->pAttachment, nullptr);
  EXPECT_EQ(Send(V3_EBNX_InsertObject, kText), (std::vector<Got>{{V3_EBNX_OpError, Word(V3_ENotSupported)}}));
  EXPECT_EQ(pEditor->dwTotalMsgSize, before);
  // A sound and an attachment, in and out.
  EXPECT_EQ(Send(V3_EBNX_InsertObject, kAmr), std::vector<Got>{});
  EXPECT_EQ(Send(V3_EBNX_InsertAttachment, kVcard), std::vector<Got>{});
  // The sound counts 300 bytes plus 96, like an image; an attachment adds 32 to its 100 bytes.
  EXPECT_EQ(pEditor->dwTotalMsgSize, before + 300 + 96 + 100 + 32);
  auto* del = static_cast<EV_S_DELETE_ATTACHMENT*>(MMS_MemMgr_Callocate(1, sizeof(EV_S_DELETE_ATTACHMENT)));
  del->omh.freeFunc = MMS_MemMgr_Deallocate;
  // The attachment to remove is named by its source together with its id.
  del->objSource = EMediaManager;
  del->objId = kVcard;
  EXPECT_EQ(Send(V3_EBNX_DeleteAttachment, Ptr(del)), std::vector<Got>{});
  EXPECT_EQ(pEditor->pMsgTree->pAttachment, nullptr);
  EXPECT_EQ(pEditor->dwTotalMsgSize, before + 300 + 96);
  EXPECT_EQ(pEditor->dwTotalMsgSize, Recount());
}

TEST_F(EditorTest, SlideAllocationFailureIsNoSpaceForMms) {
  NewDocument();
  const u32 size = pEditor->dwTotalMsgSize;
  Hog(16);
  // A slide that cannot be allocated is reported as a lack of space in the message, while typing
  // without memory gives V3_EOutOfMemory. The slide count and the size must stay as they were.
  EXPECT_EQ(Send(V3_EBNX_InsertNewSlide, NewSlide()), (std::vector<Got>{{V3_EBNX_OpError, Word(V3_ENotEnoughSpaceForMMS)}}));
  Give();
  EXPECT_EQ(Doc()->numOfSlides, 1u);
  EXPECT_EQ(pEditor->dwTotalMsgSize, size);
}

// ---- Text editing ---------------------------------------------------------------------------

TEST_F(EditorTest, TypingGrowsTheBufferAndCountsTheSize) {
  NewDocument();
  const u32 start = pEditor->dwTotalMsgSize;
  Type(std::u16string(100, u'x'));
  // One hundred characters at two bytes fill the buffer exactly, so the next one has to enlarge
  // it, by 100 bytes.
  EXPECT_EQ(Slide()->pText->bufferSize, 200u);
  Type(u"y");
  EXPECT_EQ(Slide()->pText->bufferSize, 300u);
  // The block is two bytes larger than bufferSize says, so a full buffer still has room for one
  // more UCS-2 unit behind it.
  EXPECT_GE(MMS_MemMgr_BlockSize(Slide()->pText->pTxtData), 302u);
  // The first character brings in a text object at 189, and each character adds 2: 189 + 202 =
  // 391.
  EXPECT_EQ(pEditor->dwTotalMsgSize, start + 189 + 2 * 101);
  EXPECT_EQ(pEditor->eFSMState, EEdit);
  EXPECT_EQ(pEditor->cursor.uOffset, 101u);
}

TEST_F(EditorTest, BackspaceAndTheLastCharacter) {
  NewDocument();
  const u32 start = pEditor->dwTotalMsgSize;
  Type(u"abc");
  EXPECT_EQ(Send(V3_EBNX_BackSpace), std::vector<Got>{});
  EXPECT_EQ(TextOf(Slide()), u"ab");
  EXPECT_EQ(pEditor->cursor.uOffset, 2u);
  EXPECT_EQ(pEditor->eFSMState, EEdit);
  EXPECT_EQ(Send(V3_EBNX_StartOfSlide), std::vector<Got>{});
  EXPECT_EQ(pEditor->eFSMState, EInsert);
  // At the start of the text there is nothing to remove, and that is not an error.
  EXPECT_EQ(Send(V3_EBNX_BackSpace), std::vector<Got>{});
  EXPECT_EQ(TextOf(Slide()), u"ab");
  EXPECT_EQ(Send(V3_EBNX_EndOfSlide), std::vector<Got>{});
  EXPECT_EQ(Send(V3_EBNX_BackSpace), std::vector<Got>{});
  const u32 one = pEditor->dwTotalMsgSize;
  EXPECT_EQ(Send(V3_EBNX_BackSpace), std::vector<Got>{});
  // The last character takes its text object with it: 2 + 189. The slide is then empty again and
  // the total is back where it began.
  EXPECT_EQ(one - pEditor->dwTotalMsgSize, 191u);
  EXPECT_EQ(Slide()->pText, nullptr);
  EXPECT_EQ(pEditor->eFSMState, EInit);
  EXPECT_EQ(pEditor->dwTotalMsgSize, start);
}

TEST_F(EditorTest, InsertedStringKeepsTwoLineFeeds) {
  NewDocument();
  Type(u"ab");
  EXPECT_EQ(Send(V3_EBNX_CursorLeft), std::vector<Got>{});
  EXPECT_EQ(pEditor->eFSMState, EInsert);
  const u32 before = pEditor->dwTotalMsgSize;
  EXPECT_EQ(Send(V3_EBNX_InsertString, String(u"\r\n\r\n\r\n")), std::vector<Got>{});
  EXPECT_EQ(TextOf(Slide()), u"a\n\nb");
  // Three CR LF pairs shrink to two characters, so the cursor moves from 1 to 3 and the size grows
  // by 4, not by the 12 bytes that were passed in.
  EXPECT_EQ(pEditor->cursor.uOffset, 3u);
  EXPECT_EQ(pEditor->dwTotalMsgSize, before + 4);
}

TEST_F(EditorTest, NewlinesAreNormalised) {
  // The pairs show the rules: CR LF and a lone CR each become one line feed, a run is cut to two,
  // and at the very start of the text to one.
  const struct {
    std::u16string in, out;
  } cases[] = {
      {u"a\r\nb", u"a\nb"},         {u"a\rb", u"a\nb"},       {u"a\n\n\n\nb", u"a\n\nb"},
      {u"\n\n\nx", u"\nx"},         {u"\r\n\r\nx\r", u"\nx\n"}, {u"x\r\r\r", u"x\n\n"},
  };
  NewDocument();
  for (const auto& c : cases) {
    // Empties the slide so that each case starts at the beginning of the text; on the first round
    // there is nothing to delete, which is accepted too.
    EXPECT_EQ(Send(V3_EBNX_DeleteAll), std::vector<Got>{});
    EXPECT_EQ(Send(V3_EBNX_InsertString, String(c.in)), std::vector<Got>{});
    EXPECT_EQ(TextOf(Slide()), c.out);
    EXPECT_EQ(Slide()->pText->numOfChars, c.out.size());
  }
  // Long texts are cut to what the device shows.
  mmsdevtest::Rec().maxChars = 4;
  // A second pass changes nothing: the last case's text has three characters, under the limit of
  // four, and is already normalised.
  EXPECT_EQ(OptimizeNewlineCharForAllSlide(pEditor), V3_ENoError);
  EXPECT_EQ(TextOf(Slide()), u"x\n\n");
}

TEST_F(EditorTest, SelectionCutCopyAndPaste) {
  NewDocument();
  Type(u"hello");
  // Cut with nothing selected only closes the selection.
  EXPECT_EQ(Send(V3_EBNX_EditSelectStart), std::vector<Got>{});
  EXPECT_EQ(pEditor->eFSMState, ESelect);
  EXPECT_EQ(Send(V3_EBNX_EditCut), std::vector<Got>{});
  EXPECT_EQ(pEditor->eFSMState, EEdit);
  EXPECT_EQ(TextOf(Slide()), u"hello");
  // An empty cut must not overwrite what the clipboard holds.
  EXPECT_EQ(mmsdevtest::Rec().clipboard, u"");
  // "llo" selected backwards and copied, then cut.
  EXPECT_EQ(Send(V3_EBNX_EditSelectStart), std::vector<Got>{});
  // From offset 5 three steps left lead to 2. The selection then runs from its end back to the
  // cursor, and the copy must still be in text order.
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Send(V3_EBNX_CursorLeft), std::vector<Got>{});
  EXPECT_EQ(Send(V3_EBNX_EditCopy), std::vector<Got>{});
  EXPECT_EQ(mmsdevtest::Rec().clipboard, u"llo");
  // Copying closes the selection and leaves the cursor at offset 2, where the next selection
  // begins.
  EXPECT_EQ(pEditor->eFSMState, EInsert);
  const u32 before = pEditor->dwTotalMsgSize;
  EXPECT_EQ(Send(V3_EBNX_EditSelectStart), std::vector<Got>{});
  EXPECT_EQ(Send(V3_EBNX_CursorRight), std::vector<Got>{});
  EXPECT_EQ(Send(V3_EBNX_EditCut), std::vector<Got>{});
  EXPECT_EQ(TextOf(Slide()), u"helo");
  EXPECT_EQ(mmsdevtest::Rec().clipboard, u"l");
  // One character was cut, the first "l" at offset 2, which is two bytes.
  EXPECT_EQ(pEditor->dwTotalMsgSize, before - 2);
  // Paste at the start.
  mmsdevtest::Rec().clipboard = u"Oh ";
  EXPECT_EQ(Send(V3_EBNX_StartOfSlide), std::vector<Got>{});
  EXPECT_EQ(Send(V3_EBNX_EditPaste), std::vector<Got>{});
  EXPECT_EQ(TextOf(Slide()), u"Oh helo");
  // The cursor ends behind the three pasted characters, and the total below grows by their six
  // bytes.
  EXPECT_EQ(pEditor->cursor.uOffset, 3u);
  EXPECT_EQ(pEditor->dwTotalMsgSize, before - 2 + 6);
  // A clipboard error is returned and the text stays.
  mmsdevtest::Rec().clipboardStatus = V3_ENotActive;
  EXPECT_EQ(Send(V3_EBNX_EditPaste), (std::vector<Got>{{V3_EBNX_OpError, Word(V3_ENotActive)}}));
  EXPECT_EQ(TextOf(Slide()), u"Oh helo");
}

TEST_F(EditorTest, FailedTypingLeavesTheText) {
  NewDocument();
  // Exactly 100 characters, because that fills the buffer: the next one needs a larger block,
  // which the exhausted heap cannot give. With fewer there would be no allocation to fail.
  Type(std::u16string(100, u'x'));
  const u32 size = pEditor->dwTotalMsgSize;
  Hog(16);
  EXPECT_EQ(Send(V3_EBNX_Character, 'y'), (std::vector<Got>{{V3_EBNX_OpError, Word(V3_EOutOfMemory)}}));
  Give();
  EXPECT_EQ(TextOf(Slide()), std::u16string(100, u'x'));
  EXPECT_EQ(pEditor->dwTotalMsgSize, size);
  EXPECT_EQ(pEditor->cursor.uOffset, 100u);
}

}  // namespace

namespace {
TEST_F(EditorTest, SaveToAMissingEntryReportsTheError) {
  NewDocument();
  Type(u"hi");
  const std::vector<Got> g = Send(V3_EBNX_SaveMsg);
  ASSERT_FALSE(g.empty());
  // The entry does not exist, so the save fails with its own base for the error word. The document
  // stays open, and typing goes on from the same cursor.
  EXPECT_EQ(g.back(), (Got{V3_EBNX_OpError, 0x08400000u + V3_EHeaderNotFound}));
  Type(u"!");
  EXPECT_EQ(TextOf(Slide()), u"hi!");
}
}  // namespace

namespace {
TEST_F(EditorTest, EmsDocumentsAreLeftToTheApplication) {
  ASSERT_EQ(EV_CreateDocument(&spy_.evt, EMtSms, 1), V3_ENoError);
  EXPECT_EQ(pEditor->eActiveEditor, EEmsEditor);
  // The event is accepted and nothing is reported, but the string record must still be released,
  // which the fixture checks.
  EXPECT_EQ(Send(V3_EBNX_InsertString, String(u"x")), std::vector<Got>{});
  // Exit takes the record down from within an event, and must release the display just as
  // EV_Uninitialize does.
  EXPECT_EQ(Send(V3_EBNX_Exit), std::vector<Got>{});
  EXPECT_EQ(pEditor, nullptr);
  EXPECT_EQ(mmsdevtest::Rec().displayReleases, 1);
}

TEST_F(EditorTest, TextFormatColoursAndSlideInfo) {
  NewDocument();
  // The format belongs to the text object, so a slide without text has nowhere to keep it.
  EXPECT_EQ(Send(V3_EBNX_SetTextFormat, 0x10), (std::vector<Got>{{V3_EBNX_OpError, Word(V3_EObjectNotFound)}}));
  Type(u"t");
  // The low two bits are the alignment, the next two the size (0 and 3 both give 1, 1 gives 2, 2
  // gives 0), and the high four the styles. So 0x2A is 0x20 + 0x08 + 0x02: italic, size 0,
  // alignment 2.
  const struct {
    MESSAGE_PARAM format;
    u8 size, align, bold, italic, underline, strike;
  } cases[] = {{0x00, 1, 0, 0, 0, 0, 0}, {0x04, 2, 0, 0, 0, 0, 0}, {0x08, 0, 0, 0, 0, 0, 0},
               {0x0C, 1, 0, 0, 0, 0, 0}, {0xF1, 1, 1, 1, 1, 1, 1}, {0x2A, 0, 2, 0, 1, 0, 0}};
  for (const auto& c : cases) {
    // Each format replaces the former one whole: 0x2A after 0xF1 must also clear bold, underline
    // and strike-through.
    EXPECT_EQ(Send(V3_EBNX_SetTextFormat, c.format), std::vector<Got>{});
    const PP_S_TEXT_FORMAT& f = Slide()->pText->txtFormat;
    EXPECT_EQ((std::vector<u8>{f.smallOrBig, f.alignment, f.bold, f.italic, f.underline, f.strikeThrough}),
              (std::vector<u8>{c.size, c.align, c.bold, c.italic, c.underline, c.strike}))
        << c.format;
  }
  EXPECT_EQ(Send(V3_EBNX_SetTextForegroundColour, 0xF800), std::vector<Got>{});
  EXPECT_EQ(Send(V3_EBNX_SetTextBackgroundColour, 0x001F), std::vector<Got>{});
  EV_S_SLIDE_INFO info{};
  MDword status = 0;
  ASSERT_EQ(EV_GetCurrentSlideInfo(&info, &status), V3_ENoError);
  EXPECT_EQ(info.foregroundColour, 0xF800);
  EXPECT_EQ(info.backgroundColour, 0x001F);
  EXPECT_EQ(info.textFormat, 0x2A);  // small (8), italic (0x20), centred (2)
  EXPECT_EQ(Send(V3_EBNX_SetTextDefaultColours), std::vector<Got>{});
  // The text colour is kept with the slide's text, but the background with the document.
  EXPECT_EQ(Slide()->pText->txtColor, 0);
  EXPECT_EQ(Doc()->bgColor, 0xFFFF);
  EXPECT_EQ(mmsdevtest::Rec().backgrounds.back(), 0xFFFF);
  // Timing of the slide and its objects.
  auto* s = static_cast<EV_S_SLIDE_INFO*>(MMS_MemMgr_Callocate(1, sizeof(EV_S_SLIDE_INFO)));
  s->omh.freeFunc = MMS_MemMgr_Deallocate;
  s->slideDuration = 7000;
  // The begin and the end of the text's showing, both inside the slide's 7000.
  s->textDuration = {100, 6000};
  EXPECT_EQ(Send(V3_EBNX_SetSlideInfo, Ptr(s)), std::vector<Got>{});
  EXPECT_EQ(Slide()->dur, 7000u);
  EXPECT_EQ(Slide()->pText->beginTime, 100u);
  EXPECT_EQ(Slide()->pText->endTime, 6000u);
}

TEST_F(EditorTest, AlternateLayoutNamesRegionsByWhatComesFirst) {
  // Set before the document is created, so that its regions are laid out in this way from the
  // start.
  mmsdevtest::Rec().alternateLayout = true;
  NewDocument();
  Type(u"top");
  EXPECT_EQ(Send(V3_EBNX_InsertObject, kJpeg), std::vector<Got>{});
  EXPECT_EQ(Slide()->eFirstObject, EPPTextFirst);
  EXPECT_EQ(Send(V3_EBNX_InsertNewSlide, NewSlide()), std::vector<Got>{});
  EXPECT_EQ(Send(V3_EBNX_InsertObject, kJpeg), std::vector<Got>{});
  EXPECT_EQ(Slide()->eFirstObject, EPPImageFirst);
  Type(u"below");
  // The store has no entry 77: packing fails after the regions are named.
  const std::vector<Got> g = Send(V3_EBNX_SaveMsg);
  ASSERT_FALSE(g.empty());
  EXPECT_EQ(g.back().id, V3_EBNX_OpError);
  const auto* first = static_cast<PP_S_SMIL_SLIDE*>(Doc()->pSmilSlide->pData);
  // With this layout the region named "Image" is the upper one and "Text" the lower, whatever they
  // hold. The first slide has its text on top, so the names look swapped; the second has the image
  // on top, so they match.
  EXPECT_EQ(mmsdevtest::Utf8(first->pText->pRegionId), "Image");
  EXPECT_EQ(mmsdevtest::Utf8(first->pImage->pRegionId), "Text");
  EXPECT_EQ(mmsdevtest::Utf8(Slide()->pText->pRegionId), "Text");
  EXPECT_EQ(mmsdevtest::Utf8(Slide()->pImage->pRegionId), "Image");
  EXPECT_EQ(Doc()->regionImage.top, 0u);
  EXPECT_EQ(Doc()->regionText.top, 50u);
  EXPECT_EQ(Doc()->regionText.height, 50u);
}
}  // namespace

namespace {
TEST_F(EditorTest, TextPastSixteenBitsIsRefusedWhole) {
  // Left suspended, so the long texts are edited without being shown.
  NewDocument(false);
  const std::u16string part(30000, u'w');  // a string record holds at most 32,766
  EXPECT_EQ(Send(V3_EBNX_InsertString, String(part)), std::vector<Got>{});
  // Brings the text to 60,000 characters, which 16 bits can still count; a third part would make
  // 90,000, past the limit of 65,535.
  EXPECT_EQ(Send(V3_EBNX_InsertString, String(part)), std::vector<Got>{});
  const u32 size = pEditor->dwTotalMsgSize;
  EXPECT_EQ(Send(V3_EBNX_InsertString, String(part)),
            (std::vector<Got>{{V3_EBNX_OpError, Word(V3_ENotEnoughSpaceForMMS)}}));
  // The refused part is not inserted up to the limit either: the text and the size are as before.
  EXPECT_EQ(Slide()->pText->numOfChars, 60000u);
  EXPECT_EQ(pEditor->dwTotalMsgSize, size);
  // Pasting must keep the same limit and refuse the text whole.
  mmsdevtest::Rec().clipboard = part;
  EXPECT_EQ(Send(V3_EBNX_EditPaste), (std::vector<Got>{{V3_EBNX_OpError, Word(V3_ENotEnoughSpaceForMMS)}}));
  EXPECT_EQ(Slide()->pText->numOfChars, 60000u);
  EXPECT_EQ(pEditor->dwTotalMsgSize, size);
}
}  // namespace
