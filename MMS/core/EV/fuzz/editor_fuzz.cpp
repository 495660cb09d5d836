// Any run of the editor's events over a new document or one of a few opened
// messages (texts with CR LF runs, a picture shared by two slides, a sound,
// an attachment, empty slides), or of the viewer's over the first message
// played (play modes, slide timers and melodies on the virtual clock): no
// crash, every handle and record released when the document ends, no timer
// expiry left to swallow, and the editor's size estimate always equal to a
// count from scratch.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dalrun.h"
#include "evmgr.h"
#include "fuzzkit.h"
#include "mmsdevtest.h"
#include "smiltest.h"

namespace {

// Declared at namespace scope because the exit handler takes no arguments. It is constructed
// before the handler is registered, so it still exists when the handler runs.
std::filesystem::path g_Dir;
void RemoveDir() {
  std::error_code ec;
  std::filesystem::remove_all(g_Dir, ec);
}

// The first call writes the files and later inputs in the same process reuse them. The process id
// in the directory name keeps fuzzers running side by side from removing each other's files.
const std::string& MediaDir() {
  static const std::string dir = [] {
    g_Dir = std::filesystem::temp_directory_path() / ("ev_editor_fuzz." + std::to_string(::getpid()));
    std::filesystem::create_directories(g_Dir);
    std::ofstream(g_Dir / "a.jpg", std::ios::binary) << std::string(1000, 'J');
    std::ofstream(g_Dir / "c.amr", std::ios::binary) << std::string(300, 'A');
    std::ofstream(g_Dir / "d.vcf", std::ios::binary) << std::string(100, 'V');
    std::atexit(RemoveDir);
    return g_Dir.string();
  }();
  return dir;
}

// Both the editor and the viewer starts use the first message: three slides, the middle one empty,
// with the picture shared by the outer two. The second has no SMIL part, only a text ending in
// line feeds.
const std::vector<smiltest::Obj> kMessages[] = {
    {{"application/smil", "s.smil",
      "<smil><body><par dur=\"2s\"><img src=\"p.jpg\"/><text src=\"t.txt\"/></par>"
      "<par dur=\"1s\"></par><par dur=\"3s\"><img src=\"p.jpg\"/><audio src=\"s.amr\"/></par></body></smil>"},
     {"text/plain", "t.txt", "one\r\n\r\n\r\ntwo\rthree"},
     {"#30", "p.jpg", std::string(700, 'J')},
     {"audio/amr", "s.amr", "#!AMR\n"},
     {"text/x-vcard", "v.vcf", "BEGIN:VCARD"}},
    {{"text/plain", "t.txt", std::string(300, 'x') + "\n\n\n\n"}},
};

struct Spy {
  EVT_STRUCT evt;
};
V3_ESTATUS Ignore(V3_EVENT_ID, V3_EVENT_TYPE, MESSAGE_PARAM, EVT_HANDLE) { return V3_ENoError; }

MESSAGE_PARAM Ptr(void* p) { return static_cast<MESSAGE_PARAM>(reinterpret_cast<uintptr_t>(p)); }
// A string event owns two blocks, so the plain deallocator used for the other event structures
// would leave the text behind. The text goes first, while its pointer can still be read.
void FreeString(void* p) {
  auto* s = static_cast<EV_S_STRING*>(p);
  MMS_MemMgr_Deallocate(s->pText);
  MMS_MemMgr_Deallocate(s);
}

// Stores a message in two asynchronous steps, header entry then body, pumping after each. The new
// id arrives only through the completion event, so it is caught in a static that the captureless
// handler can reach. Returns 0 when the entry cannot be created.
MM_MESSAGE_ID Store(Spy* spy, const smiltest::Bytes& body) {
  static MM_MESSAGE_ID s_Id;
  struct Catch {
    static V3_ESTATUS On(V3_EVENT_ID id, V3_EVENT_TYPE, MESSAGE_PARAM p, EVT_HANDLE) {
      // Only the first completion sets the id; the one for the body, stored under the same
      // handler, must not replace it.
      if (id == V3_EBNX_FileOpDone && s_Id == 0) s_Id = p;
      return V3_ENoError;
    }
  };
  spy->evt.handler = Catch::On;
  // The static outlives each input, and an id left from the previous one would block the new one.
  s_Id = 0;
  auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
  h->memHdr.freeFunc = MM_FreeMessageHeader;
  h->type = EMtMmsSmil;
  h->location = EMlInbox;
  if (MM_CreateMessageEntryAsync(&spy->evt, h) != V3_ENoError) return 0;
  mmsdevtest::Pump();
  const MM_MESSAGE_ID id = s_Id;
  auto* d = static_cast<MSafeData*>(MMS_MemMgr_Callocate(1, sizeof(MSafeData)));
  d->size = static_cast<MDword>(body.size());
  d->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(d->size));
  std::copy(body.begin(), body.end(), d->pData);
  if (MM_StoreMessageBodyAsync(id, d, &spy->evt) == V3_ENoError) mmsdevtest::Pump();
  spy->evt.handler = Ignore;
  return id;
}

// DM_GetMessageSize writes its count over the running estimate, so the estimate is put back
// afterwards; otherwise each check would correct the very drift it looks for. A failed count
// returns the kept value.
MDword Recount() {
  const MDword kept = pEditor->dwTotalMsgSize;
  if (DM_GetMessageSize(pEditor) != V3_ENoError) return kept;
  const MDword n = pEditor->dwTotalMsgSize;
  pEditor->dwTotalMsgSize = kept;
  return n;
}

// Events sent with a zero parameter and no handle. The position in the table is chosen by the
// input, so inserting or reordering entries changes what saved inputs do.
const V3_EVENT_ID kPlain[] = {
    V3_EBNX_BackSpace,      V3_EBNX_CursorLeft,     V3_EBNX_CursorRight,     V3_EBNX_CursorUp,
    V3_EBNX_CursorDown,     V3_EBNX_EditSelectStart, V3_EBNX_EditCut,        V3_EBNX_EditCopy,
    V3_EBNX_EditPaste,      V3_EBNX_EditSelectCancel, V3_EBNX_PreviousSlide, V3_EBNX_NextSlide,
    V3_EBNX_DeleteAll,      V3_EBNX_DeleteSlide,    V3_EBNX_StartOfLine,     V3_EBNX_EndOfLine,
    V3_EBNX_StartOfSlide,   V3_EBNX_EndOfSlide,     V3_EBNX_StartOfMessage,  V3_EBNX_EndOfMessage,
    V3_EBNX_Suspend,        V3_EBNX_Resume,         V3_EBNX_Preview,         V3_EBNX_Edit,
    V3_EBNX_ScrollDown,     V3_EBNX_PageUp,         V3_EBNX_GetMessageSize,  V3_EBNX_SaveMsg,
    V3_EBNX_SetTextDefaultColours, V3_EBNX_OK,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 2048) return 0;
  mmsdevtest::Reset();
  auto& rec = mmsdevtest::Rec();
  rec.mediaDir = MediaDir();
  rec.media.push_back({1, EMtMimeJpeg, "a.jpg"});
  rec.media.push_back({2, EMtMimeAmr, "c.amr"});
  rec.media.push_back({3, EMtVCard, "d.vcf"});
  rec.media.push_back({4, EMtMimeJpeg, "a.jpg", 1});
  rec.keepLog = false;
  if (mmsdevtest::StartEngine() != V3_ENoError) return 0;
  Spy spy{};
  spy.evt.handler = Ignore;
  fuzzkit::Input in(data, size);
  // 0 starts a new document, 1 and 2 open the first and second message, 3 plays the first. A byte
  // of 6 gives 2, hence kMessages[1].
  const u8 start = in.Byte() % 4;
  rec.clipboard = u"clip\r\n";
  if (start == 0) {
    FUZZ_CHECK(EV_CreateDocument(&spy.evt, EMtMmsSmil, 0) == V3_ENoError, "new document");
  } else if (start == 3) {
    const MM_MESSAGE_ID id = Store(&spy, smiltest::Body(kMessages[0]));
    FUZZ_CHECK(EV_PlayMessage(&spy.evt, id) == V3_ENoError, "play");
    mmsdevtest::Pump();
  } else {
    const MM_MESSAGE_ID id = Store(&spy, smiltest::Body(kMessages[start - 1]));
    FUZZ_CHECK(EV_OpenDocument(&spy.evt, id, 0) == V3_ENoError, "open");
    mmsdevtest::Pump();
  }
  FUZZ_CHECK(pEditor != nullptr, "no editor");
  // Asked again before every comparison, since the mode and the tree are those of the live editor
  // and events may change them.
  const auto counted = [] { return pEditor->eEditorMode != EViewer && pEditor->pMsgTree != nullptr; };
  if (counted()) FUZZ_CHECK(pEditor->dwTotalMsgSize == Recount(), "size after opening");
  // An event may end the document, so the editor pointer is tested on each round as well as the
  // input.
  while (!in.Empty() && pEditor != nullptr) {
    const u8 op = in.Byte();
    // Read for every event, so each takes two bytes and changing one event does not shift the
    // meaning of those after it.
    const u8 arg = in.Byte();
    switch (op % 13) {
      case 0: EV_EventHandler(V3_EBNX_Character, 0, arg % 4 == 0 ? '\r' : 'a' + arg % 26, nullptr); break;
      case 1: EV_EventHandler(V3_EBNX_KeyPressed, 0, "0123456789*#"[arg % 12], nullptr); break;
      case 2: {
        auto* s = static_cast<EV_S_NEWSLIDE_INFO*>(MMS_MemMgr_Callocate(1, sizeof(EV_S_NEWSLIDE_INFO)));
        if (s == nullptr) break;
        // The engine releases the structure through this function; nothing here frees it after the
        // event is sent.
        s->omh.freeFunc = MMS_MemMgr_Deallocate;
        s->slideDuration = 1000;
        s->slidePosition = arg % 2 != 0 ? ENewSlideBefore : ENewSlideAfter;
        EV_EventHandler(V3_EBNX_InsertNewSlide, 0, Ptr(s), nullptr);
        break;
      }
      // Ids 1 to 5, of which 5 has no media registered above.
      case 3: EV_EventHandler(V3_EBNX_InsertObject, 0, 1 + arg % 5, nullptr); break;
      case 4: EV_EventHandler(V3_EBNX_DeleteObject, 0, arg % 4, nullptr); break;
      case 5: EV_EventHandler(V3_EBNX_InsertAttachment, 0, 1 + arg % 4, nullptr); break;
      case 6: {
        auto* d = static_cast<EV_S_DELETE_ATTACHMENT*>(MMS_MemMgr_Callocate(1, sizeof(EV_S_DELETE_ATTACHMENT)));
        if (d == nullptr) break;
        d->omh.freeFunc = MMS_MemMgr_Deallocate;
        d->objSource = static_cast<PP_E_OBJECT_SRC_TYPE>(arg % 4);
        // The low two bits pick the source and the next two the id: 9 gives source 1 and id 3.
        d->objId = 1 + (arg >> 2) % 4;
        EV_EventHandler(V3_EBNX_DeleteAttachment, 0, Ptr(d), nullptr);
        break;
      }
      case 7: {
        static const char16_t* kStrings[] = {u"x\r\n\r\n\r\ny", u"\r\r", u"hello world", u"\n"};
        const std::u16string t = kStrings[arg % 4];
        auto* s = static_cast<EV_S_STRING*>(MMS_MemMgr_Callocate(1, sizeof(EV_S_STRING)));
        if (s == nullptr) break;
        s->omh.freeFunc = FreeString;
        // In bytes, terminator included: the 11 characters of "hello world" give 24.
        s->size = static_cast<u16>(2 * t.size() + 2);
        s->pText = static_cast<UCS2*>(MMS_MemMgr_Callocate(t.size() + 1, 2));
        if (s->pText != nullptr) std::copy(t.begin(), t.end(), s->pText);
        EV_EventHandler(V3_EBNX_InsertString, 0, Ptr(s), nullptr);
        break;
      }
      case 8: EV_EventHandler(V3_EBNX_DeleteSlideAtIndex, 0, arg % 5, nullptr); break;
      // Steps of 0 to 1,500, so slide timers can be reached part way or passed; 31 advances by
      // 1,500.
      case 9: mmsdevtest::AdvanceClock(100u * (arg % 16)); break;
      case 10: EV_EventHandler(V3_EBNX_SetTextFormat, 0, arg, nullptr); break;
      case 11:
        // The low bit picks the event and the rest the mode: 15 sends the video event with mode 1.
        EV_EventHandler(arg % 2 != 0 ? V3_EBNX_VideoPlayMode : V3_EBNX_PlayMode, 0, (arg >> 1) % 6, nullptr);
        break;
      default: EV_EventHandler(kPlain[arg % (sizeof kPlain / sizeof kPlain[0])], 0, 0, nullptr); break;
    }
    // Work queued by the event has to finish before the sizes are compared, and it may itself
    // close the editor.
    mmsdevtest::Pump();
    if (pEditor != nullptr && counted() && pEditor->dwTotalMsgSize != Recount()) {
      // The operation is printed as read; its remainder by 13 gives the case, 12 being the
      // default.
      std::fprintf(stderr, "after op %u %u: kept %u, counted %u\n", op, arg, pEditor->dwTotalMsgSize, Recount());
      FUZZ_CHECK(false, "size estimate differs from a recount");
    }
  }
  if (pEditor != nullptr) EV_Uninitialize();
  // Delivers what closing the document queued, before the count of awaited expiries is checked.
  mmsdevtest::Pump();
  FUZZ_CHECK(g_TimerToBeIgnoredCount == 0, "stopped timer's expiry still awaited");
  // Emptied just before shutdown, so that the check below sees only what the shutdown records.
  rec.leaked.clear();
  DAL_ApplicationUnInitialise();
  FUZZ_CHECK(rec.leaked.empty(), "engine memory kept");
  return 0;
}
