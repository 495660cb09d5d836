// Text screen of the keypad test pages.
#include "tatlcd.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "rtke.h"

// Keeps a character copy of the text screen and passes the same writes on to the display through
// replaceable hooks. A write reaches the copy first and then the hook, if one is installed, so the
// rows can be read back with no display at all. The panel routines can serve as those hooks: they
// turn character cells into pixel rectangles and post requests from KDT to HSC, each drawing
// request followed by one that shows the same rectangle.
t_tatlcd_Write p_dvlcd_LCDWrite;
t_tatlcd_ClearZone p_dvlcd_LCDClearSpecificZone;
t_tatlcd_Clear p_mateng_ClearScreen;
t_tatlcd_Clear p_mateng_InitMobileScreen;

namespace {
// The extra byte of each row holds its terminating zero; writes are clipped before it, so a row
// can be read as a C string.
char a_tatlcd_Screen[TATLCD_ROWS][TATLCD_COLUMNS + 1];

void Blank() {
  for (auto& r : a_tatlcd_Screen) {
    std::memset(r, ' ', TATLCD_COLUMNS);
    r[TATLCD_COLUMNS] = 0;
  }
}
}  // namespace

namespace {
constexpr t_ProcessIdentity kKdt = rtk_MakeIdentity(0, PROCESS_KDT);
constexpr t_ProcessIdentity kHsc = rtk_MakeIdentity(0, PROCESS_HSC);
enum : u16 { WHITE = 0xFFFF };

void Show(s16 x, s16 y, s16 w, s16 h) {
  t_tatlcd_Invalid sl_Req{};
  sl_Req.v_x_pos = x, sl_Req.v_y_pos = y, sl_Req.v_width = w, sl_Req.v_height = h;
  rtk_SendMsg(kKdt, kHsc, TATLCD_INVALID_REQ, sl_Req);
}

void Fill(u16 x, u16 y, u16 w, u16 h) {
  t_tatlcd_FillBox sl_Req{};
  sl_Req.v_Pos_x = x, sl_Req.v_Pos_y = y, sl_Req.v_Pos_w = w, sl_Req.v_Pos_h = h;
  sl_Req.v_color = WHITE;
  rtk_SendMsg(kKdt, kHsc, TATLCD_FILL_BOX_REQ, sl_Req);
  Show(static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(w), static_cast<s16>(h));
}
}  // namespace

u32 tatlcd_PanelWrite(u32, u8 vp_Column, u8 vp_Row, const u8* pp_Text, u8 vp_Count, u8) {
  if (vp_Row >= TATLCD_ROWS || vp_Column >= TATLCD_COLUMNS || pp_Text == nullptr) return 0;
  t_tatlcd_DisplayString sl_Req{};
  // Clips to the columns left: 10 characters at column 12 give n = 4. At most 16 of the 33 zeroed
  // bytes are filled, so the string stays terminated.
  const u8 n = vp_Count < TATLCD_COLUMNS - vp_Column ? vp_Count : static_cast<u8>(TATLCD_COLUMNS - vp_Column);
  std::memcpy(sl_Req.va_String, pp_Text, n);
  sl_Req.v_Length = n;
  // Column 3 of row 2 gives x = 24, y = 32 and a width of 104, up to the right edge.
  const u16 x = static_cast<u16>(vp_Column * TATLCD_COLUMN_PX), y = static_cast<u16>(vp_Row * TATLCD_ROW_PX);
  sl_Req.vs_Pos.x = x, sl_Req.vs_Pos.y = y;
  sl_Req.vs_Pos.w = static_cast<u16>(TATLCD_PANEL_PX - x), sl_Req.vs_Pos.h = TATLCD_ROW_PX;
  sl_Req.vs_Style.fontsize = TATLCD_FONT_SIZE;
  // The row is blanked first: a shorter text leaves nothing of a longer one.
  Fill(x, y, sl_Req.vs_Pos.w, TATLCD_ROW_PX);
  rtk_SendMsg(kKdt, kHsc, TATLCD_DISPLAY_STRING_REQ, sl_Req);
  Show(static_cast<s16>(x), static_cast<s16>(y), static_cast<s16>(sl_Req.vs_Pos.w), TATLCD_ROW_PX);
  return 0;
}

u32 tatlcd_PanelClearZone(u32, u8 vp_Left, u8 vp_Top, u8 vp_Right, u8 vp_Bottom) {
  if (vp_Right < vp_Left || vp_Bottom < vp_Top) return 0;
  // Both corners are inclusive pixels, hence the + 1: 0 to 127 is 128 wide. A zone from 0 to 255
  // is 256 wide, which needs more than a u8.
  Fill(vp_Left, vp_Top, static_cast<u16>(vp_Right - vp_Left + 1), static_cast<u16>(vp_Bottom - vp_Top + 1));
  return 0;
}

u32 tatlcd_PanelClear(u32) {
  Fill(0, 0, TATLCD_PANEL_PX, TATLCD_PANEL_PX);
  return 0;
}

void tatlcd_Clear() {
  Blank();
  if (p_mateng_ClearScreen != nullptr) p_mateng_ClearScreen(0);
}

void tatlcd_Write(u8 vp_Column, u8 vp_Row, const char* pp_Text) {
  if (vp_Row >= TATLCD_ROWS || vp_Column >= TATLCD_COLUMNS || pp_Text == nullptr) return;
  size_t n = std::strlen(pp_Text);
  const size_t vl_Room = static_cast<size_t>(TATLCD_COLUMNS - vp_Column);
  if (n > vl_Room) n = vl_Room;
  std::memcpy(&a_tatlcd_Screen[vp_Row][vp_Column], pp_Text, n);
  // The hook gets the caller's pointer with the clipped count, so it must go by the count and not
  // look for the terminator.
  if (p_dvlcd_LCDWrite != nullptr)
    p_dvlcd_LCDWrite(0, vp_Column, vp_Row, reinterpret_cast<const u8*>(pp_Text), static_cast<u8>(n), 2);
}

void tatlcd_Printf(u8 vp_Column, u8 vp_Row, const char* pp_Format, ...) {
  char al_Text[TATLCD_COLUMNS + 1];
  va_list vl_Args;
  va_start(vl_Args, pp_Format);
  std::vsnprintf(al_Text, sizeof al_Text, pp_Format, vl_Args);
  va_end(vl_Args);
  tatlcd_Write(vp_Column, vp_Row, al_Text);
}

// A row out of range reads as row 0, so the result is never null.
const char* tatlcd_Row(u8 vp_Row) { return a_tatlcd_Screen[vp_Row < TATLCD_ROWS ? vp_Row : 0]; }

void tatlcd_Reset() {
  p_dvlcd_LCDWrite = nullptr;
  p_dvlcd_LCDClearSpecificZone = nullptr;
  p_mateng_ClearScreen = nullptr;
  p_mateng_InitMobileScreen = nullptr;
  Blank();
}

// Blanks the copy during static initialisation; until then the rows hold zero bytes instead of
// spaces.
[[maybe_unused]] static const bool kBlanked = (Blank(), true);
