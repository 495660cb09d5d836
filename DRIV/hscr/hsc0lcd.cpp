// LCD controller routines: command and data ports, window, command lists,
// standby, contrast, boot pictures, production colour test, and the screen
// transfer.
#include "dscr.h"
#include "hostreg.h"
#include "hsc.h"
#include "hen0data.h"
#include "look.h"
#include "rtke.h"
#include "rtkmsg.h"
#include "rtkpool.h"

// Drives the LCD controller over two bus ports, one for commands and one for pixel data. Single
// words pass through LCDWriteIndCl and LCDWriteDatCl, which drop them while
// MainLcdDisp_sema1_test_sw is 1, whereas whole rows go straight to the bus and ignore that
// switch. A picture or a transfer sets its window with lcd_SetPixelArea before it sends pixels,
// since a pixel word carries no address. Transfers read the working screen's buffer, and
// dsc0_LcdCtrl runs the standby and wake-up commands and records the last request.
u8 MainLcdDisp_sema1_test_sw;
u16 v_dsc0_LcdCtrlStateMain;
u16 v_dsc0_LcdCtrlStateSub;

namespace {

inline void hsc_BusWrite16(u32 vp_Address, u16 vp_Value) { hostbus_Write16(vp_Address, vp_Value); }
// A row's pixels to the data port, one word after the other.
inline void hsc_BusWriteRow(const u16* pp_Pixels, int vp_Count) {
  hostbus_Write16Block(HSC_LCD_DATA_PORT, pp_Pixels, static_cast<u32>(vp_Count));
}

enum : u16 { CMD_COL = 0x43, CMD_ROW = 0x42, CMD_CONTRAST = 0x2A, CONTRAST_BASE = 195 };
enum : int { PANEL_OFFSET = 2, STANDBY_LOOP_TURNS = 6000 };

void WriteWholeScreenWindow() { lcd_SetPixelArea(0, 0, DSC0_SCREEN_W - 1, DSC0_SCREEN_H - 1); }

void WritePicture(const std::array<u8, HSC_PICTURE_BYTES>& pp_Picture) {
  for (int i = 0; i < HSC_PICTURE_BYTES; i += 2) {
    // The low byte comes first in the picture, so bytes 0x1F, 0x00 make the word 0x001F.
    LCDWriteDatCl(static_cast<u16>(pp_Picture[i] | pp_Picture[i + 1] << 8));
  }
}

}  // namespace

void LCDWriteIndCl(u16 vp_Value) {
  if (MainLcdDisp_sema1_test_sw == 1) return;
  hsc_BusWrite16(HSC_LCD_CMD_PORT, vp_Value);
}

void LCDWriteDatCl(u16 vp_Value) {
  if (MainLcdDisp_sema1_test_sw == 1) return;
  hsc_BusWrite16(HSC_LCD_DATA_PORT, vp_Value);
}

void lcd_SetPixelArea(u16 x0, u16 y0, u16 x1, u16 y1) {
  LCDWriteIndCl(CMD_COL);
  // Both ends of a window are inclusive and shifted by 2, so columns 0 to 127 go out as 2 and 129.
  LCDWriteIndCl(static_cast<u16>(x0 + PANEL_OFFSET));
  LCDWriteIndCl(static_cast<u16>(x1 + PANEL_OFFSET));
  LCDWriteIndCl(CMD_ROW);
  LCDWriteIndCl(static_cast<u16>(y0 + PANEL_OFFSET));
  LCDWriteIndCl(static_cast<u16>(y1 + PANEL_OFFSET));
}

void lcd_SendList(const u16* pp_List, u32 vp_Words) {
  for (u32 i = 0; i < vp_Words && pp_List[i] != HSC_LIST_END; ++i) {
    // The marker and its count are both skipped, so neither reaches the command port.
    if (pp_List[i] == HSC_LIST_DELAY) {
      ++i;  // the delay count: not waited for
      continue;
    }
    LCDWriteIndCl(pp_List[i]);
  }
}

void lcd_MainInit() {
  lcd_SendList(MainLcdInitSeq, HSC_INIT_SEQ_WORDS);
  WriteWholeScreenWindow();
  for (int i = 0; i < 129 * 128; ++i) LCDWriteDatCl(DSC0_BLACK);
}

void lcd_InitScreen() {
  WriteWholeScreenWindow();
  switch (v_MMI_InitCause) {
    case 4: WritePicture(PlugIn_128X160); break;
    case 7: WritePicture(TAT_128X160); break;
    case 2: break;
    default: WritePicture(StartPicture); break;
  }
}

void lcd_StandbyModeEnter() {
  LCDWriteIndCl(0x50);
  LCDWriteIndCl(0x2D);
  LCDWriteIndCl(0x26);
  LCDWriteIndCl(0x00);
  // The empty asm volatile keeps the compiler from removing a loop that has no other effect.
  for (int i = 0; i < STANDBY_LOOP_TURNS; ++i) asm volatile("");
}

void lcd_StandbyWakeUp() { lcd_SendList(MainLcdStanbyWakeup, HSC_WAKEUP_WORDS); }

// Levels 1, 2, 4 and 5 give 189, 192, 198 and 202; any other level gives the base of 195.
u8 lcd_Temp_Compensation(u8 vp_Level) {
  int vl_Adjust = 0;
  switch (vp_Level) {
    case 1: vl_Adjust = -6; break;
    case 2: vl_Adjust = -3; break;
    case 4: vl_Adjust = 3; break;
    case 5: vl_Adjust = 7; break;
    default: break;
  }
  return static_cast<u8>(CONTRAST_BASE + vl_Adjust);
}

void lcd_Cont_Control(u8 vp_Level, u8) {
  LCDWriteIndCl(CMD_CONTRAST);
  LCDWriteIndCl(lcd_Temp_Compensation(vp_Level));
}

void MainLcdDisplayTest_DispColor(u16 vp_Colour) {
  // Opened first so that this routine's own window and pixels pass the gate; set to 1 at the end,
  // it holds back later commands until LcdDisplayTest_Disp_abort.
  MainLcdDisp_sema1_test_sw = 0;
  WriteWholeScreenWindow();
  if (vp_Colour == 1) {
    WritePicture(StartPicture);
  } else {
    for (int i = 0; i < DSC0_SCREEN_PIXELS; ++i) LCDWriteDatCl(vp_Colour);
  }
  MainLcdDisp_sema1_test_sw = 1;
}

void LcdDisplayTest_Disp_abort() { MainLcdDisp_sema1_test_sw = 0; }

void lcd_InvalidateGraphicSub(s16 left, s16 top, s16 right, s16 bottom) {
  const u16* pl_Screen = dsc0_ScreenBuffer(CurWorkingScreen);
  if (pl_Screen == nullptr) return;
  // The right and bottom bounds are exclusive. A request for columns 120 to 140 is cut to 120 to
  // 128, and the window then ends at column 127.
  if (right > DSC0_SCREEN_W) right = DSC0_SCREEN_W;
  if (bottom > DSC0_SCREEN_H) bottom = DSC0_SCREEN_H;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  if (left >= right || top >= bottom) return;
  lcd_SetPixelArea(static_cast<u16>(left), static_cast<u16>(top), static_cast<u16>(right - 1),
                   static_cast<u16>(bottom - 1));
  for (int y = top; y < bottom; ++y) hsc_BusWriteRow(pl_Screen + y * DSC0_SCREEN_W + left, right - left);
}

namespace {
// The main panel's window, then the rectangle's pixels, vp_Step at a time;
// nothing for a rectangle that is empty or leaves the frame.
void TransferMain(s16 left, s16 top, s16 right, s16 bottom, int vp_Step) {
  const u16* pl_Screen = dsc0_ScreenBuffer(CurWorkingScreen);
  // Drops a rectangle that reaches outside the screen, where lcd_InvalidateGraphicSub would cut
  // it. vp_Step only tests the width, so with 4 a width of 6 sends nothing.
  if (pl_Screen == nullptr || left < 0 || top < 0 || right > DSC0_SCREEN_W || bottom > DSC0_SCREEN_H ||
      left >= right || top >= bottom || (right - left) % vp_Step != 0)
    return;
  SetMainLcd();
  lcd_SetPixelArea(static_cast<u16>(left), static_cast<u16>(top), static_cast<u16>(right - 1),
                   static_cast<u16>(bottom - 1));
  // vp_Step pixels a transfer, a row's transfers one after the other.
  for (int y = top; y < bottom; ++y) hsc_BusWriteRow(pl_Screen + y * DSC0_SCREEN_W + left, right - left);
}
}  // namespace

void lcd_InvalidateGraphicSubSlow(s16 left, s16 top, s16 right, s16 bottom) {
  TransferMain(left, top, right, bottom, 1);
}

void lcd_InvalidateGraphicSubFast(s16 left, s16 top, s16 right, s16 bottom) {
  TransferMain(left, top, right, bottom, 4);
}

void lcd_InvalidateGraphic(s16 x0, s16 y0, s16 x1, s16 y1, u8) {
  lcd_InvalidateGraphicSub(x0, y0, x1, y1);
}

void lcd_InvalidateBackGraphic(s16 x0, s16 y0, s16 x1, s16 y1) {
  lcd_InvalidateGraphicSub(x0, y0, x1, y1);
}

void SetMainLcd() {}
void lcd_Off() {}
void lcd_Invalidate() {}

void dsc0_LcdCtrl(u16 vp_Ctrl, u16 vp_Sub) {
  // Returns before the state is recorded too, so a request made while the bit is clear leaves no
  // trace.
  if ((s_env_MobileState.v_Bits & ENV_MOBILE_ON) == 0) return;
  if (vp_Ctrl == HSC_CTRL_STANDBY) {
    lcd_StandbyModeEnter();
  } else if (vp_Ctrl == HSC_CTRL_WAKEUP) {
    lcd_StandbyWakeUp();
  }
  // vp_Sub chooses only which state is recorded; the commands above go to the same controller
  // either way, and other control values are recorded without sending any.
  if (vp_Sub != 0) {
    v_dsc0_LcdCtrlStateSub = vp_Ctrl;
  } else {
    v_dsc0_LcdCtrlStateMain = vp_Ctrl;
  }
}

void dsc0_LcdCtrlReq(u16 vp_Ctrl, u16 vp_Temp) {
  t_MOBI_LCD_CTRL_REQ sl_Req{};
  sl_Req.v_ctrl = vp_Ctrl;
  // Reaches dsc0_LcdCtrl as vp_Sub by way of hsc1_52CtrlReq.
  sl_Req.v_temp = vp_Temp;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_HSC), MOBI_LCD_CTRL_REQ, sl_Req,
              HSC_CTRL_REQ_LENGTH);
}
