// Drawing tasks of the cost and timer screens: the line list and its
// title, the timer and cost pop-ups, the data-volume, call-time and
// data-call-time pages.
#include <cstdio>
#include <cstring>

#include "aocint.h"
#include "dirint.h"
#include "lk5menu.h"
#include "lk5popup.h"
#include "lk8nav.h"
#include "look.h"
#include "rtke.h"

namespace {

// Draws the cost and timer screens straight from stored items, with edit-buffer entry 1 carrying
// the pop-ups' text. The timer pop-up shows what entry 1 already holds, so its text must be
// written before that task runs, while the cost pop-up writes its own. Pages format their values
// into local buffers, then paint label and value windows and invalidate the screen once. The line
// list lives in one pool block that the title task also reads, so it must be built first.
enum : u8 { NB_LINES = 2, POPUP_TIMERS = 0, POPUP_COST = 13, SK_BACK = 14 };
// Pages: grey label bands with the value in the window below, text style 7.
enum : u16 { BAND_COLOUR = 0xC618, WHITE = 0xFFFF, BLACK = 0x0000, ROW_HEIGHT = 20, SCREEN = 128 };
enum : u8 { PAGE_FONT = 7 };

// Owns the pool block that AocActiveLineList points into; both are set and cleared together.
t_LookListItem* gp_AocLineItems;
t_LookList AocActiveLineList;

// Leaves the edit position on entry 1; a null read becomes an empty text.
const char* Entry1() {
  lk3_1SetEditBufferPosition(1);
  const char* s = lk3_3ReadEditBuffer();
  return s != nullptr ? s : "";
}

void WriteEntry1(const char* s) {
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  lk3_2WriteEditBuffer(s);
}

// A 128 x 20 window at y, cut at the screen's foot.
void Window(s16 y, const char* s, bool vp_Band) {
  // A window at 100 is the full 20 high; one at 120 would end at 140, so it gets 8. From 128 down
  // nothing is left to draw.
  const s16 h = static_cast<s16>(y + ROW_HEIGHT > SCREEN ? SCREEN - y : ROW_HEIGHT);
  if (h <= 0) return;
  FillBoxColor(0, y, SCREEN, h, vp_Band ? BAND_COLOUR : WHITE);
  lk4_10WriteWindow1(0, y, SCREEN, h, PAGE_FONT, s, static_cast<int>(std::strlen(s)), LK_FMT_CENTRE, 0, 1, BLACK,
                     0);
}

// Labels at the band rows, their values in the rows below.
struct t_PageRow {
  s16 y;
  u16 text;
  const char* value;
};
void Page(const t_PageRow* pp_Rows, u8 n) {
  FillBoxColor(0, 0, SCREEN, SCREEN, WHITE);
  for (u8 i = 0; i < n; ++i) {
    Window(pp_Rows[i].y, lk_get_text(pp_Rows[i].text), true);
    Window(static_cast<s16>(pp_Rows[i].y + ROW_HEIGHT), pp_Rows[i].value, false);
  }
  lk4_9LcdInvalidate(0, 0, SCREEN, SCREEN, 0, 0);
}

// Any selection other than 1 reads the second line's item.
u32 LineItem(u16 vp_L1, u16 vp_L2) { return aoc_Item(mv_AocSelectedLine == 1 ? vp_L1 : vp_L2); }

}  // namespace

const st_LookList* aoc3_LineListOf() { return &AocActiveLineList; }

void aoc3_ReleaseLineList() {
  if (gp_AocLineItems != nullptr) RtkReleaseMemory(gp_AocLineItems);
  gp_AocLineItems = nullptr;
  // Emptied too, so the list never points at the released block.
  AocActiveLineList = {0, 0, nullptr};
}

void aoc3_LineList(u16 a3) {
  aoc3_ReleaseLineList();
  gp_AocLineItems = static_cast<t_LookListItem*>(RtkGetMemory(NB_LINES * sizeof(t_LookListItem)));
  if (gp_AocLineItems == nullptr) {
    // Without memory an empty list is still handed over below.
    AocActiveLineList = {0, 0, nullptr};
  } else {
    for (u8 i = 0; i < NB_LINES; ++i) {
      const char* name = gs_dir_OwnListBuffer[i].a_Name;
      // An empty own-number name falls back to the line's standard text.
      gp_AocLineItems[i] = {0, name[0] != 0 ? name : lk_get_text(i == 0 ? AOC_TX_LINE1 : AOC_TX_LINE2)};
    }
    AocActiveLineList = {NB_LINES, 0, gp_AocLineItems};
  }
  lk3_9WritePointer(&AocActiveLineList);
  // The list's level is titled "Active Line".
  if (a3 != 0) CopyMenuTextTitle(lk_get_text(AOC_TX_ACTIVE_LINE), a3);
}

void aoc3_LineTitle(u16 a3) {
  // No list means no title is written.
  if (AocActiveLineList.v_ListItems == nullptr) return;
  const u8 row = mv_AocSelectedLine == 1 ? 0 : 1;
  CopyMenuTextTitle(AocActiveLineList.v_ListItems[row].v_ItemName, a3);
}

void aoc3_TimerPopup(u16 a3) {
  static constexpr u16 k_Title[] = {AOC_TX_TOTAL_SENT,     AOC_TX_TOTAL_RECEIVED, AOC_TX_TOTAL_CALL_TIME,
                                    AOC_TX_LAST_CALL_TIME, AOC_TX_RECENT_TIME,    AOC_TX_TOTAL_TIME};
  // a3 indexes the titles: 3 gives the last call time, 6 and above draw nothing.
  if (a3 >= sizeof k_Title / sizeof k_Title[0]) return;
  Reg_Draw_Confirm(POPUP_TIMERS, lk_get_text(k_Title[a3]), lk_get_sofk(SK_BACK), 0, nullptr, 0, Entry1(), 1);
}

void aoc3_CostPopup(u16 a3) {
  u16 vl_Title = 0;
  char s[AOC_POPUP_TEXT];
  // A refused a3 leaves entry 1 untouched.
  if (!aoc1_CostPopupText(a3, &vl_Title, s)) return;
  WriteEntry1(s);
  Reg_Draw_Confirm(POPUP_COST, lk_get_text(vl_Title), lk_get_sofk(SK_BACK), 0, nullptr, 0, Entry1(), 1);
}

void aoc3_DataVolumePage(u16 a3) {
  const bool vl_Totals = a3 == 1;
  const u32 sent = aoc_Item(vl_Totals ? AOC_TOTAL_SENT : AOC_RECENT_SENT);
  const u32 received = aoc_Item(vl_Totals ? AOC_TOTAL_RECEIVED : AOC_RECENT_RECEIVED);
  // The sum of two u32 counts, without wrapping.
  const u32 total = sent > 0xFFFFFFFFu - received ? 0xFFFFFFFFu : sent + received;
  char a[AOC_VOLUME_TEXT], b[AOC_VOLUME_TEXT], c[AOC_VOLUME_TEXT];
  aoc1_DataVolumeText(sent, a);
  aoc1_DataVolumeText(received, b);
  // The total stops at the top: 0xFFFFFFF0 sent exceeds 0xFFFFFFFF - 0x20 received, so 0xFFFFFFFF
  // is shown.
  aoc1_DataVolumeText(total, c);
  const t_PageRow k[] = {{20, AOC_TX_SENT, a}, {60, AOC_TX_RECEIVED, b}, {100, AOC_TX_TOTAL, c}};
  Page(k, 3);
}

void aoc3_CallTimePage() {
  // Nine bytes take "01:02:03" (3723 seconds) and its final 0.
  char a[9], b[9], c[9];
  aoc1_12Int2TimeDisplayFormat(a, LineItem(AOC_LAST_L1, AOC_LAST_L2));
  aoc1_12Int2TimeDisplayFormat(b, LineItem(AOC_OUT_L1, AOC_OUT_L2));
  aoc1_12Int2TimeDisplayFormat(c, LineItem(AOC_IN_L1, AOC_IN_L2));
  // The sent and received labels here head outgoing and incoming call time.
  const t_PageRow k[] = {{20, AOC_TX_LAST_CALL_TIME, a}, {60, AOC_TX_TOTAL_SENT, b}, {100, AOC_TX_TOTAL_RECEIVED, c}};
  Page(k, 3);
}

void aoc3_DataCallTimePage() {
  char a[9], b[9];
  aoc1_12Int2TimeDisplayFormat(a, aoc_Item(AOC_RECENT_TIME));
  aoc1_12Int2TimeDisplayFormat(b, aoc_Item(AOC_TOTAL_TIME));
  // Values fall at 66 and 106; the last ends at 126, so neither is cut.
  const t_PageRow k[] = {{46, AOC_TX_RECENT_TIME, a}, {86, AOC_TX_TOTAL_TIME, b}};
  Page(k, 2);
}
