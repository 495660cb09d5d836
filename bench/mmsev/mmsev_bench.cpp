// Event/view manager: the extractable list of a 20-slide message whose
// slides each hold 2,000 characters of text (addresses, URLs, numbers among
// words), the text-object scan of one such text, and its display lines in a
// 128-pixel region (characters of the test device layer, 6 pixels wide);
// the layout of a slide with such a text and a 320 x 240 JPEG below it
// (measured, scaled to the screen's width, laid out twice as the scroll bar
// appears), and a page down and up over it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "evextract.h"
#include "evlayout.h"
#include "evlines.h"
#include "mmscodecs.h"
#include "mmsdevtest.h"
#include "pictools.h"

namespace {

alignas(16) u8 g_Area[1 << 20];

std::string SlideText(int slide) {
  std::string s;
  for (int k = 0; s.size() < 2000; ++k) {
    switch (k % 6) {
      case 0:
        s += "Meet at the usual place, then call +4412345" + std::to_string(slide) + " or write to ann@example.com. ";
        break;
      case 1:
        s += "Pictures at www.example.org/album" + std::to_string(k) + " and http://h.com/v/clip.pvx today. ";
        break;
      case 2: s += "The server is 10.0.0." + std::to_string(k % 250) + " behind the gate; code *#06# works. "; break;
      default: s += "Nothing to take out of this sentence, only plain words of a message. "; break;
    }
  }
  s.resize(2000);
  return s;
}

struct Message {
  PP_S_SMIL_DOC* doc = nullptr;
  Message() {
    doc = CreateSmilDoc();
    PP_S_LINK_LIST_NODE* last = nullptr;
    for (int i = 0; i < 20; ++i) {
      PP_S_SMIL_SLIDE* s = CreateSmilSlide();
      s->pText = CreateSmilTextObject();
      const std::string t = SlideText(i);
      s->pText->pTxtData = GetUcs2String(t.c_str());
      s->pText->numOfChars = static_cast<u16>(t.size());
      PP_S_LINK_LIST_NODE* n = CreateLLNode();
      n->pData = s;
      if (last == nullptr) doc->pSmilSlide = n;
      else InsertIntoLLNode(last, n);
      last = n;
      ++doc->numOfSlides;
    }
  }
  ~Message() { FreeSmilDoc(doc); }
};

void Start() {
  mmsdevtest::Reset();
  MMS_MemMgr_Initialise(g_Area, sizeof g_Area);
}

void BM_ExtractableList20Slides(benchmark::State& state) {
  Start();
  {
    Message m;
    const EV_S_EXTRACT_SOURCE src{PP_NO_MIME_SESSION, m.doc, nullptr, nullptr, 0};
    u32 objects = 0;
    for (auto _ : state) {
      EV_S_EXTRACTABLE_IN_MESSAGE out{};
      if (ExtractableList(&src, EAllMessage, &out) != V3_ENoError) state.SkipWithError("list failed");
      objects = 0;
      for (u8 k = 0; k < out.NumOfExtractableSlides; ++k) objects += out.pExtractableInSlide[k].pTextInfo->NumOfObjects;
      out.omh.freeFunc(&out);
    }
    state.counters["objects"] = objects;
  }
  MMS_MemMgr_Terminate();
}
BENCHMARK(BM_ExtractableList20Slides)->Unit(benchmark::kMicrosecond);

void BM_TextObjects2000Chars(benchmark::State& state) {
  Start();
  const std::string t = SlideText(3);
  std::vector<UCS2> text(t.begin(), t.end());
  for (auto _ : state) {
    EV_S_TEXT_INFO info{};
    GetTextObj(text.data(), static_cast<u16>(text.size()), &info);
    benchmark::DoNotOptimize(info.NumOfObjects);
    MMS_MemMgr_Deallocate(info.pTextObj);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.size()));
  MMS_MemMgr_Terminate();
}
BENCHMARK(BM_TextObjects2000Chars)->Unit(benchmark::kMicrosecond);

// Received texts at the longest: one 65,000-character word, and dotted
// digits, each scanned without going back over the whole word from every
// character.
void BM_TextObjectsLongWords(benchmark::State& state) {
  Start();
  std::vector<UCS2> text;
  for (int k = 0; k < 65000; ++k) text.push_back(state.range(0) == 0 ? 'a' : (k % 2 ? '.' : '1'));
  for (auto _ : state) {
    EV_S_TEXT_INFO info{};
    GetTextObj(text.data(), static_cast<u16>(text.size()), &info);
    benchmark::DoNotOptimize(info.NumOfObjects);
    MMS_MemMgr_Deallocate(info.pTextObj);
  }
  MMS_MemMgr_Terminate();
}
BENCHMARK(BM_TextObjectsLongWords)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_TextLines2000Chars(benchmark::State& state) {
  Start();
  const std::string t = SlideText(5);
  std::vector<UCS2> text(t.begin(), t.end());
  const V3_MRegion region{{0, 21}, 90, 128};
  DM_S_TEXT_LINES lines{};
  for (auto _ : state) {
    if (DM_SetTextNode(text.data(), static_cast<u16>(text.size()), 0, &lines, 128, &region) != V3_ENoError)
      state.SkipWithError("layout failed");
    DM_SetTextBoundary(&lines, ETextTop, &region, 0, 90, 21);
  }
  state.counters["lines"] = lines.totalNumOfLines;
  DM_FreeTextLines(&lines);
  MMS_MemMgr_Terminate();
}
BENCHMARK(BM_TextLines2000Chars)->Unit(benchmark::kMicrosecond);

// A message of one slide: the text, then a 320 x 240 JPEG of the object
// manager.
struct JpegSlide {
  PP_S_MESSAGE_TREE* tree = nullptr;
  PP_S_SMIL_SLIDE* slide = nullptr;
  std::string dir;
  JpegSlide() {
    g_fpCodecAllocate = MMS_MemMgr_Allocate;
    g_fpCodecDeallocate = MMS_MemMgr_Deallocate;
    dir = pictools::TempDir() + "/mmsev_bench";
    std::filesystem::create_directories(dir);
    pictools::WriteFile(dir + "/p.jpg", pictools::EncodeJpeg(pictools::Pattern(320, 240, 7), false));
    mmsdevtest::Rec().mediaDir = dir;
    mmsdevtest::Rec().media.push_back({1, EMtMimeJpeg, "p.jpg"});
    tree = CreateMsgTree(ESmilTree);
    slide = CreateSmilSlide();
    slide->pText = CreateSmilTextObject();
    const std::string t = SlideText(2);
    slide->pText->pTxtData = GetUcs2String(t.c_str());
    slide->pText->numOfChars = static_cast<u16>(t.size());
    slide->pImage = CreateSmilImageObject();
    slide->pImage->objSource = EMediaManager;
    slide->pImage->imageId = 1;
    PP_S_LINK_LIST_NODE* n = CreateLLNode();
    n->pData = slide;
    tree->messageDoc.pSmilDoc->pSmilSlide = n;
    tree->messageDoc.pSmilDoc->numOfSlides = 1;
  }
  ~JpegSlide() {
    FreeMsgTree(tree);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  bool Open(DM_S_DISPLAY* d) {
    *d = DM_S_DISPLAY{};
    d->mode = EDMViewerMode;
    d->pTree = tree;
    d->imageCtx = DM_S_IMAGE_CTX{MTrue, PP_NO_MIME_SESSION};
    if (DM_InitDisplay(d) != V3_ENoError) return false;
    d->pSlide = slide;
    d->slideNum = 1;
    return true;
  }
};

void BM_SlideLayout2000CharsJpeg(benchmark::State& state) {
  Start();
  {
    JpegSlide m;
    DM_S_DISPLAY d{};
    if (!m.Open(&d)) state.SkipWithError("init failed");
    for (auto _ : state) {
      mmsdevtest::Rec().scrollBar = false;
      if (DM_CreateDisplayInfo(&d, MTrue) != V3_ENoError) state.SkipWithError("layout failed");
    }
    state.counters["lines"] = d.lines.totalNumOfLines;
    state.counters["image_h"] = m.slide->pImage->imageScaledHeight;
    DM_ResetDisplay(&d);
  }
  MMS_MemMgr_Terminate();
}
BENCHMARK(BM_SlideLayout2000CharsJpeg)->Unit(benchmark::kMicrosecond);

// A page down then up again (two moves an iteration), with the visible
// lines found again after each.
void BM_PageDownUp(benchmark::State& state) {
  Start();
  {
    JpegSlide m;
    DM_S_DISPLAY d{};
    if (!m.Open(&d) || DM_CreateDisplayInfo(&d, MTrue) != V3_ENoError) state.SkipWithError("layout failed");
    d.scrollPosition = 900;
    for (auto _ : state) {
      DM_PageDown(&d);
      DM_PageUp(&d);
    }
    state.counters["pos"] = d.scrollPosition;
    DM_ResetDisplay(&d);
  }
  MMS_MemMgr_Terminate();
}
BENCHMARK(BM_PageDownUp)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
