// Slides of any text (control characters, no-break spaces, CR LF runs, long
// words, text objects) with no image, a small picture or a video, text or
// image first, in the editor or the viewer (text objects highlighted or
// not), on client areas 13 to 128 pixels wide and 12 to 90 high, then any
// run of scroll and page keys and cursor moves: the scroll position never
// goes below 0 nor past the content's end (or the video), going down never
// moves it up, the 16-bit scroll record follows it held at 65,535, the
// visible lines and the highlighted item stay inside the text, filler keeps
// the text within 65,535 characters, and the engine heap gets back all it
// lent.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "evlayout.h"
#include "fuzzkit.h"
#include "mmscodecs.h"
#include "mmsdevtest.h"

namespace {

const UCS2 kChars[] = {'a', 'b', 'W', 'i', ' ', ' ', '\n', '\n', '\r', '\t', 0x00A0, 0x2011,
                       0xFEFF, '.', 'w', '1', '+', '@', '/', ':'};

alignas(16) u8 g_Area[1 << 20];

std::filesystem::path g_Dir;
void RemoveDir() {
  std::error_code ec;
  std::filesystem::remove_all(g_Dir, ec);
}

// The media files, written once and removed at exit.
const std::string& MediaDir() {
  static const std::string dir = [] {
    const auto d = std::filesystem::temp_directory_path() / ("ev_layout_fuzz." + std::to_string(::getpid()));
    g_Dir = d;
    std::atexit(RemoveDir);
    std::filesystem::create_directories(d);
    std::string wbmp{'\0', '\0', 40, 30};  // 40 x 30, white
    wbmp += std::string(5 * 30, '\0');
    std::ofstream(d / "p.wbmp", std::ios::binary) << wbmp;
    std::ofstream(d / "v.3gp", std::ios::binary) << std::string(32, 'v');
    return d.string();
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  mmsdevtest::Reset();
  auto& rec = mmsdevtest::Rec();
  rec.mediaDir = MediaDir();
  rec.media.push_back({1, EMtMimeWbmp, "p.wbmp"});
  rec.media.push_back({2, EMtMimeVideo3gpp, "v.3gp"});
  g_fpCodecAllocate = MMS_MemMgr_Allocate;
  g_fpCodecDeallocate = MMS_MemMgr_Deallocate;
  if (!MMS_MemMgr_Initialise(g_Area, sizeof g_Area)) return 0;
  const MDword before = MMS_MemMgr_TotalAvailableMemory();
  fuzzkit::Input in(data, size);
  const u8 shape = in.Byte();
  const MInt16 right = static_cast<MInt16>(12 + in.Byte() % 116);
  const MInt16 bottom = static_cast<MInt16>(21 + 11 + in.Byte() % 79);
  rec.clientRect = V3_MRect{{0, 21}, {right, bottom}};
  const u32 image = shape % 3;  // none, picture, video
  const bool editor = (shape >> 2) % 2 != 0;
  const PP_E_OBJ_ORDER first = (shape >> 3) % 2 != 0 ? EPPImageFirst : EPPTextFirst;
  const u16 repeat = static_cast<u16>(1 + (shape >> 4) % 4);  // the text repeated, for long slides
  const std::vector<u8> keys = [&] {
    std::vector<u8> k;
    for (int i = 0; i < 24; ++i) k.push_back(in.Byte());
    return k;
  }();
  const std::vector<u8> rest = in.Rest();
  std::vector<UCS2> text;
  for (u16 r = 0; r < repeat; ++r)
    for (u8 b : rest) text.push_back(b < 0xF0 ? kChars[b % (sizeof kChars / sizeof kChars[0])] : static_cast<UCS2>(b));
  if (text.size() > 1024) text.resize(1024);

  PP_S_MESSAGE_TREE* tree = CreateMsgTree(ESmilTree);
  FUZZ_CHECK(tree != nullptr, "tree");
  PP_S_SMIL_SLIDE* slide = CreateSmilSlide();
  slide->eFirstObject = first;
  if (!text.empty()) {
    slide->pText = CreateSmilTextObject();
    auto* buf = static_cast<UCS2*>(MMS_MemMgr_Allocate(static_cast<MDword>((text.size() + 1) * 2)));
    FUZZ_CHECK(buf != nullptr, "text buffer");
    for (size_t k = 0; k < text.size(); ++k) buf[k] = text[k];
    buf[text.size()] = 0;
    slide->pText->pTxtData = buf;
    slide->pText->numOfChars = static_cast<u16>(text.size());
  }
  if (image != 0) {
    slide->pImage = CreateSmilImageObject();
    slide->pImage->objSource = EMediaManager;
    slide->pImage->imageId = image;
  }
  PP_S_LINK_LIST_NODE* node = CreateLLNode();
  node->pData = slide;
  tree->messageDoc.pSmilDoc->pSmilSlide = node;
  tree->messageDoc.pSmilDoc->numOfSlides = 1;

  DM_S_DISPLAY d{};
  d.mode = editor ? EDMEditorMode : EDMViewerMode;
  d.pTree = tree;
  d.imageCtx = DM_S_IMAGE_CTX{editor ? MFalse : MTrue, PP_NO_MIME_SESSION};
  FUZZ_CHECK(DM_InitDisplay(&d) == V3_ENoError, "client area of 13 pixels or more refused");
  d.pSlide = slide;
  d.slideNum = 1;
  d.bUpdateTitleBar = MTrue;
  d.eHighlightExtractableText = (shape >> 6) % 2 != 0 ? 0x3F : 0;  // text objects highlighted
  const V3_ESTATUS r = DM_CreateDisplayInfo(&d, MTrue);
  FUZZ_CHECK(r == V3_ENoError || r == V3_ENotEnoughSpaceForMMS, "layout failed with memory to spare");
  if (r == V3_ENoError) {
    FUZZ_CHECK(HighlightExtraxctableText(&d) == V3_ENoError, "first item");
    const u32 n = slide->pText != nullptr ? slide->pText->numOfChars : 0;
    FUZZ_CHECK(n >= text.size() && n <= 0xFFFF, "filler past the text's limit");
    static const V3_EVENT_ID kKeys[] = {V3_EBNX_ScrollDown, V3_EBNX_ScrollUp, V3_EBNX_PageDown, V3_EBNX_PageUp};
    s64 last = 0;
    for (u8 k : keys) {
      last = d.scrollPosition;
      if (editor && k >= 0xC0) {
        d.cursorOffset = static_cast<MInt32>(n == 0 ? 0 : (k * 257u) % (n + 1));
        d.cursorEvt = (k & 1) != 0 ? V3_EBNX_EndOfLine : V3_EBNX_StartOfLine;
        FUZZ_CHECK(DM_CursorHandler(&d) == V3_ENoError, "cursor");
      } else {
        FUZZ_CHECK(DM_UpdateScrollInfo(kKeys[k % 4], &d) == V3_ENoError, "scroll key");
      }
      const EV_S_HIGHLIGHT_INFO& h = d.shighligtinfo;
      FUZZ_CHECK(h.uLenOfTxtObj == 0 || static_cast<u32>(h.uCursorPos) + h.uLenOfTxtObj <= n, "item outside the text");
      const s64 pos = d.scrollPosition, H = d.contentHeight, S = d.screenHeight;
      const s64 videoTop = d.imageRegion.top - static_cast<s64>(d.layoutTop);
      FUZZ_CHECK(pos >= 0, "scrolled above the top");
      // A video at the top is passed whole, below the text the view stops on
      // its top.
      const s64 videoEnd = d.bVideo ? videoTop + d.pSlide->pImage->imageScaledHeight : 0;
      FUZZ_CHECK(pos <= (H - S + 2 > 0 ? H - S + 2 : 0) || (d.bVideo && (pos <= videoTop + S || pos <= videoEnd)),
                 "scrolled past the end");
      FUZZ_CHECK(k >= 0xC0 || k % 2 != 0 || pos >= last, "moved up going down");
      FUZZ_CHECK(d.scrollInfo.Position == (pos > 0xFFFF ? 0xFFFF : pos) || d.eScrollPosUpdate == EEVScrollPosNoChange,
                 "scroll record");
      if (DM_IsTextVisible(&d.lines))
        FUZZ_CHECK(d.lines.startLineNum <= d.lines.endLineNum && d.lines.endLineNum <= d.lines.totalNumOfLines,
                   "visible lines");
    }
  }
  DM_ResetDisplay(&d);
  FreeMsgTree(tree);
  FUZZ_CHECK(MMS_MemMgr_TotalAvailableMemory() == before, "engine memory kept");
  return 0;
}
