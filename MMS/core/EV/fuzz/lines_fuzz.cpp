// Slide texts of any content (control characters, no-break spaces, CR LF
// runs, long words) laid out in regions 13 to 128 pixels wide with
// characters of varied widths, then the visible lines at any scroll
// position, cursor walks and the viewer's text-object highlight over them:
// the segments, with the line feeds between paragraphs, give the text back
// in order, each fits its line unless it is one character, lines and rows
// only grow, offsets and items stay inside the text, and the engine heap
// gets back all it lent.
#include <vector>

#include "evextract.h"
#include "evlines.h"
#include "fuzzkit.h"
#include "mmsdevtest.h"

namespace {

const UCS2 kChars[] = {'a', 'b', 'W', 'i', ' ', ' ', '\n', '\r', '\t', 0x00A0, 0x2011,
                       0xFEFF, '.', '-', 0x4E2D, 0, '1', '@', '+', 'w'};

alignas(16) u8 g_Area[1 << 20];

MUint Width(UCS2 c, u8) {
  switch (c) {
    case 'i': return 2;
    case 'W': return 9;
    case 0x4E2D: return 12;
    case 0xFEFF: return 0;
    default: return 6;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  mmsdevtest::Reset();
  mmsdevtest::Rec().charWidth = Width;
  if (!MMS_MemMgr_Initialise(g_Area, sizeof g_Area)) return 0;
  const MDword before = MMS_MemMgr_TotalAvailableMemory();
  fuzzkit::Input in(data, size);
  const MUint width = 13 + in.Byte() % 116;
  const MInt16 left = static_cast<MInt16>(in.Byte() % 8);
  const MInt32 scroll = static_cast<MInt32>(in.Word()) - 100;
  const E_LAYOUT_TYPE layout = in.Byte() % 2 ? EImageTop : ETextTop;
  const std::vector<u8> rest = in.Rest();
  std::vector<UCS2> text;
  for (u8 b : rest) text.push_back(b < 0xF0 ? kChars[b % (sizeof kChars / sizeof kChars[0])] : static_cast<UCS2>(b));
  text.shrink_to_fit();
  const u16 n = static_cast<u16>(text.size());
  const V3_MRegion region{{left, 21}, 90, static_cast<u16>(width)};
  DM_S_TEXT_LINES lines{};
  const V3_ESTATUS r = DM_SetTextNode(n != 0 ? text.data() : nullptr, n, 0, &lines, width, &region);
  FUZZ_CHECK(r == V3_ENoError, "layout failed with memory to spare");
  // The segments and the line feeds between them give the text back.
  size_t pos = 0;
  u32 line = 0;
  MInt32 y = -1;
  size_t segments = 0;
  for (PP_S_LINK_LIST_NODE* p = lines.pDispLines; p != nullptr; p = p->next, ++segments) {
    const auto* d = static_cast<const S_DISPLAY_TEXTDATA*>(p->pData);
    FUZZ_CHECK(d->lineNum > line && d->topLeft.nY > y, "lines out of order");
    line = d->lineNum;
    y = d->topLeft.nY;
    FUZZ_CHECK(d->topLeft.uX == left, "segment not at the left edge");
    if (d->bNewLineCharPresent) {
      FUZZ_CHECK(pos < n && text[pos] == '\n', "no line feed before the segment");
      if (d->numOfChars == 0) FUZZ_CHECK(d->pBuf == text.data() + pos, "empty line not at its line feed");
      ++pos;
    }
    if (d->numOfChars != 0) FUZZ_CHECK(d->pBuf == text.data() + pos, "segment out of place");
    pos += d->numOfChars;
    FUZZ_CHECK(pos <= n, "segment past the text");
    MUint w = 0;
    for (u16 k = 0; k < d->numOfChars; ++k) w += Width(d->pBuf[k], 0);
    FUZZ_CHECK(d->numOfChars <= 1 || w <= width, "segment wider than its line");
  }
  FUZZ_CHECK(pos == n, "text not covered");
  FUZZ_CHECK(segments == 0 ? lines.totalNumOfLines == 0 : lines.totalNumOfLines == line, "line count");
  DM_SetTextBoundary(&lines, layout, &region, scroll, 90, 21);
  if (DM_IsTextVisible(&lines))
    FUZZ_CHECK(lines.startLineNum <= lines.endLineNum && lines.endLineNum <= lines.totalNumOfLines, "visible lines");
  // Cursor walks: placements at offsets, then lines up and down, the start
  // and end of the line and a selection, all within the text.
  static const V3_EVENT_ID kEvents[] = {V3_EBNX_CursorLeft, V3_EBNX_CursorRight, V3_EBNX_CursorUp,
                                        V3_EBNX_CursorDown, V3_EBNX_StartOfLine, V3_EBNX_EndOfLine,
                                        V3_EBNX_Character};
  DM_S_CURSOR cursor{};
  MInt32 offset = 0;
  for (int step = 0; step < 24; ++step) {
    const u8 b = step < 12 ? static_cast<u8>(scroll >> (step % 8)) : static_cast<u8>(step * 37 + n);
    const V3_EVENT_ID ev = kEvents[b % 7];
    MInt32 next = offset;
    if (ev == V3_EBNX_CursorUp) next = DM_GetNewCursorPositionUp(&lines, &cursor, EDMFocusText, 0);
    else if (ev == V3_EBNX_CursorDown) next = DM_GetNewCursorPositionDown(&lines, &cursor, EDMFocusText, 0);
    else if (ev == V3_EBNX_StartOfLine || ev == V3_EBNX_EndOfLine)
      next = SetCursorToBeginOrEndOfLine(&lines, &cursor, ev);
    else next = static_cast<MInt32>((offset + b) % (n + 1));
    FUZZ_CHECK(next >= -1 && next <= n, "cursor offset outside the text");
    if (next < 0) continue;
    offset = next;
    DM_SetDisplayCursorPosition(&lines, &cursor, &region, 0, offset, ev);
    FUZZ_CHECK(cursor.lineNum >= 1 && (lines.totalNumOfLines == 0 || cursor.lineNum <= lines.totalNumOfLines),
               "cursor line");
    FUZZ_CHECK(cursor.lineTop.uX >= left && cursor.lineTop.uX <= left + static_cast<MInt32>(width), "cursor x");
  }
  FUZZ_CHECK(DM_HighlightRegion(&lines, offset, static_cast<MInt32>(n / 2), 0) == V3_ENoError, "highlight");
  // The viewer's highlight of text objects on this screen, then moves.
  EV_S_HIGHLIGHT_VIEW view{MTrue, static_cast<u8>(scroll), n != 0 ? text.data() : nullptr, n, &lines, scroll, 21, 90};
  EV_S_EXTRACTABLE_IN_SLIDE slide{};
  EV_S_HIGHLIGHT_INFO h{};
  FUZZ_CHECK(DM_GetExtractObjList(&view, &slide, &h, MTrue) == V3_ENoError, "first item");
  for (int step = 0; step < 6; ++step) {
    FUZZ_CHECK(h.uLenOfTxtObj == 0 || static_cast<u32>(h.uCursorPos) + h.uLenOfTxtObj <= n, "item outside the text");
    FUZZ_CHECK(slide.pTextInfo == nullptr || h.uObjIndex < slide.pTextInfo->NumOfObjects || h.uLenOfTxtObj == 0,
               "item index");
    h.bIsForward = static_cast<u8>(step < 3);
    FUZZ_CHECK(ExtractCursorMovement(&view, &slide, &h) == V3_ENoError, "move");
  }
  FreeExtractableInSlide(&slide);
  DM_FreeTextLines(&lines);
  FUZZ_CHECK(MMS_MemMgr_TotalAvailableMemory() == before, "engine memory kept");
  return 0;
}
