// The MMS screens' redraws with the panel transfer of what they invalidate:
// a key on the editor (the item moved down, the page redrawn: subject,
// picture with its thumbnail, sound and text) and the inbox list of 30
// messages (rows built from the sorted headers and drawn). Each is to stay
// under 1 ms of host time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "hostlcd.h"
#include "hsc.h"
#include "look.h"
#include "mmsbox.h"
#include "mmsedit.h"
#include "mmsiconlist.h"
#include "rtkmsgtest.h"

// Turns position and size into the two corners the panel driver takes: x 10 and w 20 give a right
// edge of 30. The last two arguments are not used.
void lk4_9LcdInvalidate(s16 x, s16 y, s16 w, s16 h, u8, u8) {
  lcd_InvalidateGraphicSub(x, y, static_cast<s16>(x + w), static_cast<s16>(y + h));
}
// Does nothing, so tracing adds no output to the timed redraws.
void mms18_208S2M_Trace(u16, const char*) {}

namespace {

void Setup() {
  hostlcd_Reset();
  hostlcd_AttachBus();
  lcd_SetWorkingScreen(0);
  LcdPattern = 0;
  GetMenuColor();
}

// Hands the MMS module a task code the way a key would reach it. The value initialisation leaves
// the fields not set here at zero.
void Task(u16 vp_Code) {
  t_mcc m{};
  m.v_ctrl_code = MCC_TASK;
  m.v_attrib1 = 21;
  m.v_attrib2 = vp_Code;
  mms0_5task(&m);
}

void BM_EditorKeyToRedrawnPage(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Setup();
  mms0_0init();
  if (!mms3_1EditStart()) state.SkipWithError("model");
  // Both references point into the model made by mms3_1EditStart, so they must not be used after
  // mms3_2EditStop.
  t_MmsEditBasePage& e = *gp_MmsEditPage;
  t_MmsEditPage& p = *e.p_Page;
  // The page is filled by writing the model's fields directly. Each item needs its v_IsStored flag
  // as well as its text or size.
  std::strcpy(e.s_Subject.a_Title, "Holiday at the sea side");
  e.s_Subject.v_IsStored = true;
  p.s_Picture.v_IsStored = true;
  std::strcpy(p.s_Picture.a_Title, "beach.jpg");
  p.s_Picture.v_Size = 12000;
  p.s_Sound.v_IsStored = true;
  std::strcpy(p.s_Sound.a_Title, "tune.mid");
  p.s_Sound.v_Size = 2048;
  p.s_Message.v_IsStored = true;
  std::strcpy(p.s_Message.a_Data, "Hello from the beach, the weather is fine");
  // 1440 bytes in static storage, because the global picture table points at them during the loop;
  // the entry is set back to null afterwards.
  static u8 sa_Thumb[30 * 24 * 2];
  std::memset(sa_Thumb, 0x5A, sizeof sa_Thumb);
  ga_MmsDefaultPicture[MMS_PICTURE_PAGE] = sa_Thumb;
  for (auto _ : state) {
    // The key is handled before the draw, so each iteration redraws the page with the selection
    // just moved. The selection is not reset between iterations.
    Task(TASK_MMS_EDIT_DISP_SCREEN_DOWN);
    mms1_0EditScreen();
  }
  ga_MmsDefaultPicture[MMS_PICTURE_PAGE] = nullptr;
  mms3_2EditStop();
}
BENCHMARK(BM_EditorKeyToRedrawnPage);

void BM_InboxOf30Redrawn(benchmark::State& state) {
  if (!rtkmsgtest::StartKernel()) state.SkipWithError("kernel");
  Setup();
  mms0_0init();
  constexpr u32 n = 30;
  // Holds two strings for each message, subject at 2i and sender at 2i + 1. The headers keep raw
  // pointers to the characters, so the vector is sized up front and must not grow or have its
  // strings changed.
  std::vector<std::u16string> texts(2 * n);
  std::vector<MM_S_MESSAGE_HEADER> headers(n);
  std::vector<t_MmsSortingMessageHeaderList> sorted(n);
  for (u32 i = 0; i < n; ++i) {
    const std::string k = std::to_string(i + 1);
    texts[2 * i] = u"Message number " + std::u16string(k.begin(), k.end());
    texts[2 * i + 1] = u"+4470012" + std::u16string(k.begin(), k.end()) + u"/TYPE=PLMN";
    headers[i].id = 100 + i;
    // The periods 3 and 4 give every mix of read and retrieved within 12 messages: 0 is read but
    // not retrieved, 1 the reverse, 3 both, 4 neither.
    headers[i].read = i % 3 == 0;
    headers[i].messageTypeHeader.mms.retrieved = i % 4 != 0;
    headers[i].messageTypeHeader.mms.pSubject = reinterpret_cast<UCS2*>(texts[2 * i].data());
    headers[i].messageTypeHeader.mms.pFrom = reinterpret_cast<UCS2*>(texts[2 * i + 1].data());
    headers[i].messageTypeHeader.mms.size = 1000 * i + 600;
    sorted[i].p_Header = &headers[i];
  }
  // The list is installed directly, without the sorting function, so rows appear in index order.
  // The globals borrow local vectors and are cleared before those go away.
  gp_SortingMessageHeaderList = sorted.data();
  gv_SortingMessageHeaderNumber = n;
  gv_MmsMsgBoxLocation = MMS_MSGBOX_INBOX;
  u32 c = 0;
  for (auto _ : state) {
    mms1_24IconListMenuInit(gp_MmsMsgBoxList, 0, n, 5, 1, 0, 1, 1, c);
    mms1_25IconListMenuSetData(gp_MmsMsgBoxList, MMS_LIST_MSGBOX);
    mms1_35MsgBoxIconListMenuInitialize(gp_MmsMsgBoxList);
    mms1_26IconListMenuView(gp_MmsMsgBoxList, 7, 0);
    // Moves the cursor by 7 in a list of 30: 0, 7, 14, 21, 28, 5 and so on. As 7 and 30 share no
    // factor, all 30 positions come up before one repeats.
    c = (c + 7) % n;
  }
  gp_SortingMessageHeaderList = nullptr;
  gv_SortingMessageHeaderNumber = 0;
}
BENCHMARK(BM_InboxOf30Redrawn);

}  // namespace

BENCHMARK_MAIN();
