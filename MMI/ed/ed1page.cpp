// Pages of the editor and engineering module: contrast, versions, SIM,
// production, error stack, the non-refreshing engineering page, the audio
// tuning values and the texts of the test menus.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "din0crash.h"
#include "din5reg.h"
#include "dfd.h"
#include "ed0int.h"
#include "ed2text.h"
#include "hbat.h"
#include "hen.h"
#include "hfda.h"
#include "hsc.h"
#include "heci.h"
#include "look.h"
#include "lk5menu.h"
#include "lk8nav.h"
#include "pap.h"
#include "rtke.h"
#include "sms.h"
#include "spvpapi.h"
#include "tipc.h"
#include "upvi.h"

namespace {

// Builds the module's pages from stored settings, SIM data, battery readings and crash records,
// and stores the values edited on them. Text lines are formatted into fixed rows of LINE_BYTES and
// leave by one of two ways: Show draws them on the panel, while Report joins them into edit-buffer
// entry 1. Settings pages work on blocks of the RAM image, and a change is saved only by the
// matching save call or by an odd audio code. Some pages keep their position in globals between
// calls, so the entry call has to come before the stepping calls. The service lists live in
// allocated memory until they are released or rebuilt.
constexpr u8 PAGE_LINES = 7, LINE_BYTES = 40, NOFRESH_SHOWN = 6, NOFRESH_CHARS = 17, ERR_PER_PAGE = 3;
constexpr u8 LEVEL_MIN = 1, LEVEL_MAX = 5, CONTRAST_DEFAULT = 3, SUB_VOLUME_MAX = 63, SUB_RATIO_MAX = 7;
// Byte offsets into s_hee_ProductionParam, except HW_FIELD, which is the width of one hardware
// version field.
constexpr u8 PROD_LINE = 49, PROD_PC = 52, PROD_TIME = 54, HW_FIELD = 9;
// Seven lines of 13 pixels from row 21 take 91 pixels and end at row 112. Clearing, drawing and
// invalidating use the same figures, so a change here moves them together.
constexpr s16 PAGE_TOP = 21, LINE_HEIGHT = 13, PAGE_WIDTH = 128;
constexpr u8 PAGE_FONT = 1;
constexpr u16 PAGE_TEXT = 0x0000;
// The skin's background is black with the dark pattern: the text is white there.
u16 PageText() { return MainBackgroundColor == LK_SKIN_BACKGROUND && LcdPattern == 0 ? u16{0xFFFF} : PAGE_TEXT; }

// The attribute lets the compiler check the arguments against the format, counting the format as
// parameter 3 and the values from parameter 4.
void Line(char (*pp_Lines)[LINE_BYTES], u8 vp_Index, const char* pp_Format, ...)
    __attribute__((format(printf, 3, 4)));
// Text longer than 39 characters is cut and still terminated. The index is not checked, so it must
// lie within the caller's array.
void Line(char (*pp_Lines)[LINE_BYTES], u8 vp_Index, const char* pp_Format, ...) {
  va_list a;
  va_start(a, pp_Format);
  std::vsnprintf(pp_Lines[vp_Index], LINE_BYTES, pp_Format, a);
  va_end(a);
}

// Turns the rows into the pointer array that ed1_DrawLines takes. Both stop at PAGE_LINES, so a
// larger count cannot reach an unset pointer.
void Show(const char* pp_Title, char (*pp_Lines)[LINE_BYTES], u8 vp_Count) {
  const char* al_Ptr[PAGE_LINES];
  for (u8 i = 0; i < vp_Count && i < PAGE_LINES; ++i) al_Ptr[i] = pp_Lines[i];
  ed1_DrawLines(pp_Title, al_Ptr, vp_Count);
}

// The counterpart of Show for pages delivered as text: the rows go to the edit buffer and nothing
// is drawn here.
void Report(char (*pp_Lines)[LINE_BYTES], u8 vp_Count) {
  const char* al_Ptr[PAGE_LINES];
  for (u8 i = 0; i < vp_Count && i < PAGE_LINES; ++i) al_Ptr[i] = pp_Lines[i];
  ed1_ReportLines(al_Ptr, vp_Count);
}

// Steps within lo..hi, wrapping at both ends.
u8 Step(u8 vp_Value, bool vp_Up, u8 vp_Low, u8 vp_High) {
  // The limit is tested before the arithmetic, so a value already outside the range also comes
  // back inside it when stepped outwards. With 1 to 5, stepping up from 5 gives 1.
  if (vp_Up) return vp_Value >= vp_High ? vp_Low : static_cast<u8>(vp_Value + 1);
  // With a low limit of 0 the test also keeps the u8 from going below zero: stepping down from 0
  // in 0 to 63 gives 63.
  return vp_Value <= vp_Low ? vp_High : static_cast<u8>(vp_Value - 1);
}

// Working brightness, 5 at start and kept between calls of ed1_Contrast. It enters the LCD block
// only through ed1_SaveContrast.
u8 gv_BacklightLevel = LEVEL_MAX;

// ---- error stack

bool ReadCount(u32* pp_Count) {
  u32 al_Words[DIN_CRASH_RECORD_WORDS];
  // Index 0 is read just for the count; the record words are dropped.
  din0_ReadCrashRecord(0, al_Words, pp_Count);
  // A count above the maximum cannot be used as an index, so it is reported as a failed read and
  // the page asks the user to try again.
  return *pp_Count <= DIN_CRASH_MAX_RECORDS;
}

// Unpacks a record: word 2 is the code, the top byte of word 0 the minute, and word 1 holds year,
// month, day and hour from the top byte down. Word 1 of 0x05091E0C gives year 5, month 9, day 30,
// hour 12. On false the entry is left as the caller set it.
bool ReadEntry(u32 vp_Index, t_ed_ErrEntry* pp_Entry) {
  u32 al_Words[DIN_CRASH_RECORD_WORDS];
  u32 vl_Count;
  if (!din0_ReadCrashRecord(vp_Index, al_Words, &vl_Count)) return false;
  pp_Entry->v_Code = al_Words[2];
  pp_Entry->v_Min = static_cast<u8>(al_Words[0] >> 24);
  pp_Entry->v_Year = static_cast<u8>(al_Words[1] >> 24);
  pp_Entry->v_Month = static_cast<u8>(al_Words[1] >> 16);
  pp_Entry->v_Day = static_cast<u8>(al_Words[1] >> 8);
  pp_Entry->v_Hour = static_cast<u8>(al_Words[1]);
  return true;
}

// Resets the count and leaves the records themselves unwritten. They vanish from the page because
// ed1_ErrorStack starts from the count.
void ClearCount() {
  // The whole count word: two halfwords of zeros.
  static constexpr u8 k_Zero[4] = {};
  dfd0_1WriteDataFlash(DIN_FLASH_CRASH_RECORDS, k_Zero, 2);
}

// Null means the code is not one of these resets, and the page then prints it as a hexadecimal
// number.
const char* ResetLabel(u32 vp_Code) {
  switch (vp_Code) {
    case HFD_GD_RESET_FULL: return "full reset!";
    case HFD_GD_RESET_CUSTOMER: return "custom reset!";
    case HFD_GD_RESET_WAP: return "wap reset!";
    case HFD_GD_RESET_MMS: return "mms reset!";
    case HFD_GD_RESET_CONNECTIVITY: return "Conn reset!";
    case HFD_GD_RESET_SERVICE: return "SVC RESET";
    case HFD_GD_RESET_MULTIMEDIA: return "MEDIA RESET";
    default: return nullptr;
  }
}

}  // namespace

// The error pages reach the crash store through these three pointers, so another source can be put
// in their place. A replacement must return false when the count cannot be read and must number
// its entries from 1.
bool (*gp_ed_ReadErrCount)(u32* pp_Count) = ReadCount;
bool (*gp_ed_ReadErrEntry)(u32 vp_Index, t_ed_ErrEntry* pp_Entry) = ReadEntry;
void (*gp_ed_ClearErrCount)() = ClearCount;

// Clears the whole line area first, so a short page leaves nothing of a longer one behind. A null
// title keeps the present title, and a null line is drawn blank.
void ed1_DrawLines(const char* pp_Title, const char* const* pp_Lines, u8 vp_Count) {
  FillScreenInvalid(0, PAGE_TOP, PAGE_WIDTH, PAGE_LINES * LINE_HEIGHT, MainBackgroundColor);
  if (pp_Title != nullptr) Reg_Draw_Title(pp_Title, 0, 1);
  for (u8 i = 0; i < vp_Count && i < PAGE_LINES; ++i) {
    const char* s = pp_Lines[i] != nullptr ? pp_Lines[i] : "";
    lk4_10WriteWindow1(2, static_cast<s16>(PAGE_TOP + i * LINE_HEIGHT), PAGE_WIDTH - 4, LINE_HEIGHT, PAGE_FONT, s,
                       static_cast<int>(std::strlen(s)), 0, 1, 0, PageText(), 0);
  }
  // Drawn off screen: the page's area goes to the panel.
  lk4_9LcdInvalidate(0, PAGE_TOP, PAGE_WIDTH, PAGE_LINES * LINE_HEIGHT, 0, 0);
}

// A report's text: the lines joined by line breaks, as edit-buffer entry 1.
void ed1_ReportLines(const char* const* pp_Lines, u8 vp_Count) {
  // Room for seven lines from Line: 39 characters for the first, 40 with the line break for each
  // of the other six, and the terminator make 280. Callers passing their own strings must keep to
  // 39 characters, because snprintf returns the uncut length and n would run past the buffer.
  char al_Text[PAGE_LINES * LINE_BYTES];
  size_t n = 0;
  // With a count of 0 the loop writes nothing, and the edit buffer still gets a terminated text.
  al_Text[0] = 0;
  for (u8 i = 0; i < vp_Count && i < PAGE_LINES; ++i)
    n += std::snprintf(al_Text + n, sizeof al_Text - n, i == 0 ? "%s" : "\n%s", pp_Lines[i]);
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  lk3_2WriteEditBuffer(al_Text);
}

// The pointer leads into the RAM image itself and may be null. ed1_Contrast relies on this: what
// it writes here is found again by the next call and by ed1_SaveContrast.
u8* ed1_LcdBlock() { return hfd2_30ReadBlockNameInRamImage(ED_BLOCK_LCD); }

// ---- contrast pages

void ed1_Contrast(u16 vp_Sub) {
  u8* b = ed1_LcdBlock();
  if (b == nullptr) return;
  // A reference into the block, so the correction and the step below change the image at once,
  // though it is not saved yet.
  u8& c = b[ED_LCD_CONTRAST];
  // Repairs the stored value before it is stepped: 0 becomes 3, and stepping up then gives 4.
  if (c < LEVEL_MIN || c > LEVEL_MAX) c = CONTRAST_DEFAULT;
  // 1 and 2 move the brightness up and down, 3 and 4 the contrast; other codes only redraw the
  // page.
  switch (vp_Sub) {
    case 1:
    case 2:
      gv_BacklightLevel = Step(gv_BacklightLevel, vp_Sub == 1, LEVEL_MIN, LEVEL_MAX);
      dpc_60MainlightOn(gv_BacklightLevel, 0, PROCESS_MMI);
      break;
    case 3:
    case 4:
      c = Step(c, vp_Sub == 3, LEVEL_MIN, LEVEL_MAX);
      lcd_Cont_Control(c, 0);
      break;
    default: break;
  }
  char al_Lines[3][LINE_BYTES];
  Line(al_Lines, 0, "LCD BRIGHTNESS");
  Line(al_Lines, 1, "Level = %d", gv_BacklightLevel);
  Line(al_Lines, 2, "Contrast = %d", c);
  Show(ed2_Text(ED_TX_MAIN_LCD), al_Lines, 3);
}

// Only the brightness has to be copied, since ed1_Contrast has already put the contrast into the
// block.
void ed1_SaveContrast() {
  u8* b = ed1_LcdBlock();
  if (b == nullptr) return;
  b[ED_LCD_BACKLIGHT] = gv_BacklightLevel;
  hfd2_31SaveBlockNameInRamImage(ED_BLOCK_LCD, b);
}

void ed1_SubContrast(u16 vp_Sub) {
  u8* b = ed1_LcdBlock();
  if (b == nullptr) return;
  // Code 0 opens the page by loading both working values from the block, cut to 63 and 7. It has
  // to come before the stepping codes, which go on from whatever the globals hold.
  if (vp_Sub == 0) {
    gv_SubtContrast_Refvol = b[ED_LCD_VOLUME] > SUB_VOLUME_MAX ? SUB_VOLUME_MAX : b[ED_LCD_VOLUME];
    gv_SubContrast_Regul = b[ED_LCD_RATIO] > SUB_RATIO_MAX ? SUB_RATIO_MAX : b[ED_LCD_RATIO];
  }
  switch (vp_Sub) {
    case 1:
    // Only the global changes, so leaving the page without saving keeps the stored volume.
    case 2: gv_SubtContrast_Refvol = Step(gv_SubtContrast_Refvol, vp_Sub == 1, 0, SUB_VOLUME_MAX); break;
    case 3:
    case 4: gv_SubContrast_Regul = Step(gv_SubContrast_Regul, vp_Sub == 3, 0, SUB_RATIO_MAX); break;
    default: break;
  }
  char al_Lines[3][LINE_BYTES];
  Line(al_Lines, 0, "DUAL LCD");
  Line(al_Lines, 1, "Ratio = %d", gv_SubContrast_Regul);
  Line(al_Lines, 2, "Volume = %d", gv_SubtContrast_Refvol);
  Show(ed2_Text(ED_TX_EXTERNAL_LCD), al_Lines, 3);
}

// Stores the working values as they are, so ed1_SubContrast must have been opened with code 0
// before.
void ed1_SaveSubContrast() {
  u8* b = ed1_LcdBlock();
  if (b == nullptr) return;
  b[ED_LCD_VOLUME] = gv_SubtContrast_Refvol;
  b[ED_LCD_RATIO] = gv_SubContrast_Regul;
  hfd2_31SaveBlockNameInRamImage(ED_BLOCK_LCD, b);
}

// ---- versions, SIM, production

void ed1_HwVersion() {
  const u8* p = hfd2_81ReadSlaveHWVersion();
  char al_Lines[3][LINE_BYTES];
  Line(al_Lines, 0, "H/W Version");
  // Two adjoining fields of nine bytes. The precision stops the output after nine characters, so a
  // full field needs no terminator; without a version both lines stay blank.
  Line(al_Lines, 1, "%.*s", HW_FIELD, p != nullptr ? reinterpret_cast<const char*>(p) : "");
  Line(al_Lines, 2, "%.*s", HW_FIELD, p != nullptr ? reinterpret_cast<const char*>(p + HW_FIELD) : "");
  Report(al_Lines, 3);
}

void ed1_SwVersion() {
  char al_Lines[2][LINE_BYTES];
  Line(al_Lines, 0, "%s", a_MAT_Version[1]);
  Line(al_Lines, 1, "%s", a_MAT_Version[2]);
  Report(al_Lines, 2);
}

// The pages handled here end in edit-buffer entry 1. Other page numbers do nothing and leave the
// buffer as it was.
void ed1_SimPage(u16 vp_Page) {
  char al_Lines[4][LINE_BYTES];
  switch (vp_Page) {
    case 2:
      Line(al_Lines, 0, "CPHS phase : %x", v_upv_PhaseCPHS);
      Report(al_Lines, 1);
      break;
    case 4: {
      // Activation of EF EXT1 to EXT4 in the SIM's file table.
      static constexpr u16 k_Ext[4] = {0x6F4A, 0x6F4B, 0x6F4C, 0x6F4E};
      for (u8 i = 0; i < 4; ++i) {
        int vl_State = 0;
        // The whole table is searched, so the last match counts. A file missing from the table is
        // shown as 0, the same as one that is present with activation 0.
        for (const t_upv_FileStatus& f : a_upv_StatusOfFile)
          if (f.v_FileId == k_Ext[i]) vl_State = f.v_Activation;
        Line(al_Lines, i, "EX%d : %d", i + 1, vl_State);
      }
      Report(al_Lines, 4);
      break;
    }
    case 5: {
      // The SIM's message records in use and the service centre.
      Line(al_Lines, 0, "SMS : %u/%u", static_cast<unsigned>(sms2_21GetTotalNumOfSimUsedRecord()),
           static_cast<unsigned>(gv_NbSimRecords));
      // The array's size is the precision, so a number that fills it without a terminator is not
      // overrun.
      Line(al_Lines, 1, "SCA : %.*s", static_cast<int>(sizeof ga_ServiceCentreNumber), ga_ServiceCentreNumber);
      Report(al_Lines, 2);
      break;
    }
    case 6: {
      // The preferred languages the parameter supervisor read last, as many
      // as the report holds.
      char al_Text[PAGE_LINES * LINE_BYTES];
      size_t n = static_cast<size_t>(std::snprintf(al_Text, sizeof al_Text, "LP : "));
      // Both tests are needed: the pointer may be unset, and an empty list would otherwise show
      // only the heading.
      if (gp_LPdata == nullptr || gv_LPsize == 0) {
        std::snprintf(al_Text + n, sizeof al_Text - n, " No LP");
      } else {
        for (u8 i = 0; i < gv_LPsize; ++i) {
          char al_Entry[16];
          const int k = std::snprintf(al_Entry, sizeof al_Entry, " 0x%02x(%d)", gp_LPdata[i], gp_LPdata[i]);
          // Stops at the first entry that would not fit together with its terminator, so no entry
          // is cut in half. The value 1 takes 8 characters, " 0x01(1)", and 255 takes 10.
          if (n + static_cast<size_t>(k) >= sizeof al_Text) break;
          // The extra byte copies the terminator, so the text is complete after each round and the
          // break above needs no clean-up.
          std::memcpy(al_Text + n, al_Entry, static_cast<size_t>(k) + 1);
          n += static_cast<size_t>(k);
        }
      }
      lk3_0InitEditBuffer();
      lk3_1SetEditBufferPosition(1);
      lk3_2WriteEditBuffer(al_Text);
      break;
    }
    case 7: {
      const u8* b = hfd2_30ReadBlockNameInRamImage(ED_BLOCK_IMSI);
      // Without the block the edit buffer keeps its earlier contents.
      if (b == nullptr) return;
      // The digits are packed low half first, starting in the upper half of byte 1. Bytes 1 to 3
      // of 29 26 10 give 2, 6, 2 and then 0, 1: country code 262, network code 01.
      const u8 d1 = b[1] >> 4, d2 = b[2] & 0xF, d3 = b[2] >> 4;
      const u8 m1 = b[3] & 0xF, m2 = b[3] >> 4, m3 = b[4] & 0xF;
      const u16 vl_Mcc = static_cast<u16>(d1 * 100 + d2 * 10 + d3);
      // North American country codes carry three-digit network codes.
      if (vl_Mcc >= 302 && vl_Mcc <= 316)
        Line(al_Lines, 0, "MCC: %X %X %X   MNC: %X %X %X", d1, d2, d3, m1, m2, m3);
      else
        Line(al_Lines, 0, "MCC: %X %X %X   MNC: %X %X ", d1, d2, d3, m1, m2);
      char* p = al_Lines[1];
      // Nine bytes as 18 digits. Each write overwrites the terminator of the one before, so the
      // line ends up as a single string.
      for (u8 i = 0; i < 9; ++i) std::snprintf(p + 2 * i, 3, "%02X", b[i]);
      Report(al_Lines, 2);
      break;
    }
    default: break;
  }
}

void ed1_Production() {
  const u8* p = s_hee_ProductionParam;
  char al_Lines[4][LINE_BYTES];
  Line(al_Lines, 0, " Line  Name : %c%c", p[PROD_LINE], p[PROD_LINE + 1]);
  // Two bytes, high byte first: 0x01 and 0x2C give 300.
  Line(al_Lines, 1, " PC Number : %02d", p[PROD_PC] << 8 | p[PROD_PC + 1]);
  Line(al_Lines, 2, " Time(Y.M.D H:M):");
  Line(al_Lines, 3, " %02d.%02d.%02d %02d:%02d", p[PROD_TIME], p[PROD_TIME + 1], p[PROD_TIME + 2],
       p[PROD_TIME + 3], p[PROD_TIME + 4]);
  Show(ed2_Text(ED_TX_PRODUCTION), al_Lines, 4);
}

// ---- battery

// The battery process's averaged voltage (µV) and temperature reading, the
// recognised capacity, the charge state and the accessories present.
void ed1_Battery() {
  static constexpr const char* k_State[] = {" Stat :Discharge", " Stat :Charge", " Stat :Suspended",
                                            " Stat :Full"};
  char al_Lines[PAGE_LINES][LINE_BYTES];
  // Microvolts to millivolts. The hundredths are cut, not rounded: 3987000 gives 3987 and is shown
  // as 3.98(3987).
  const s32 mv = v_hbat_Voltage1Average / 1000;
  Line(al_Lines, 0, " Volt   : %d.%d%d(%d)", static_cast<int>(mv / 1000), static_cast<int>(mv / 100 % 10),
       static_cast<int>(mv / 10 % 10), static_cast<int>(mv));
  Line(al_Lines, 1, "Temp:%dC(%d)", static_cast<int>(v_hbat_TemperatureAverage),
       static_cast<int>(v_hbat_CurrentTemperature));
  const u16 c = v_hbat_BatteryType;
  // Only these three capacities are printed; other values count as unknown.
  if (c == 750 || c == 800 || c == 1000)
    Line(al_Lines, 2, " Type  : %d mAh", c);
  else
    Line(al_Lines, 2, " Unknown Battery");
  const u8 vl_Charge = v_hbat_StateOfChargeStatus.v_InCharge;
  // The range test keeps an unexpected charge state from indexing past the four texts.
  Line(al_Lines, 3, "%s", vl_Charge < 4 ? k_State[vl_Charge] : " Stat :Unknown");
  char* p = al_Lines[4];
  // strncat appends, so the row must start as an empty string.
  p[0] = 0;
  // Devices 1 to 5 add four characters each, 20 in all, well within the row. The marks appear in
  // device order without names.
  for (u8 t = 1; t <= 5; ++t)
    std::strncat(p, hen2_30GetDeviceStatus(t) ? "   O" : "   X", LINE_BYTES - 1 - std::strlen(p));
  // Stays set after this call; ed1_BatteryEnd has to be called when the page is left.
  v_hbat_BatteryDebugScreen = 1;
  Show(ed2_Text(ED_TX_BATTERY), al_Lines, 5);
}

void ed1_BatteryEnd() { v_hbat_BatteryDebugScreen = 0; }

// ---- error stack

void ed1_ErrorStack() {
  char al_Lines[PAGE_LINES][LINE_BYTES] = {};
  u32 vl_Count = 0;
  // A failed read shows the message and returns before the paging state is touched, so a retry
  // goes on from the same page.
  if (!gp_ed_ReadErrCount(&vl_Count)) {
    Line(al_Lines, 0, " Flash Busy!!!");
    Line(al_Lines, 1, " Try again ...");
    Show("Error", al_Lines, 2);
    return;
  }
  v_TotalErr = vl_Count;
  // v_NumErr is the newest entry on the page shown. The first page follows the total, so new
  // errors appear there, and a later page is pulled back if the total has dropped below its start.
  if (v_ScreenNum_ForErrStack == 0 || v_NumErr > v_TotalErr) v_NumErr = v_TotalErr;
  char al_Title[24];
  std::snprintf(al_Title, sizeof al_Title, "Error (%02u/99)", static_cast<unsigned>(vl_Count));
  u8 n = 0;
  // Runs from newer to older. With v_NumErr at 7 it shows 7, 6 and 5, and stops at 4 because 4 + 3
  // is not above 7. An entry takes two lines, hence the test for n + 1. Stopping at 1 keeps the
  // unsigned index from passing 0, and with no errors the body does not run.
  for (u32 i = v_NumErr; i >= 1 && n + 1 < PAGE_LINES && i + ERR_PER_PAGE > v_NumErr; --i) {
    t_ed_ErrEntry e{};
    // An unreadable record ends the page; the entries already formatted are still shown.
    if (!gp_ed_ReadErrEntry(i, &e)) break;
    const char* pl_Label = ResetLabel(e.v_Code);
    if (e.v_Code == 0xFFFFFFFFu)
      Line(al_Lines, n, "%02u: watchdog", static_cast<unsigned>(i));
    else if (pl_Label != nullptr)
      Line(al_Lines, n, "%02u: %s", static_cast<unsigned>(i), pl_Label);
    else
      Line(al_Lines, n, "%02u: 0x%08X", static_cast<unsigned>(i), static_cast<unsigned>(e.v_Code));
    ++n;
    Line(al_Lines, n++, "%02d/%02d/%02d %02d:%02d", e.v_Year, e.v_Month, e.v_Day, e.v_Hour, e.v_Min);
  }
  Show(al_Title, al_Lines, n);
}

// The stored count and the paging state go together; a page number left above 0 would keep
// ed1_ErrorStack from returning to the newest entry.
void ed1_ClearErrorCount() {
  gp_ed_ClearErrCount();
  v_NumErr = v_TotalErr = 0;
  v_ScreenNum_ForErrStack = 0;
}

// Next page: the three older entries; previous: the three newer ones.
void ed1_ErrorStackPage(bool vp_Next) {
  if (vp_Next) {
    // Moves on only while older entries remain. Seven errors give pages starting at 7, 4 and 1,
    // and from 1 a further step just redraws.
    if (v_NumErr > ERR_PER_PAGE) {
      v_NumErr -= ERR_PER_PAGE;
      ++v_ScreenNum_ForErrStack;
    }
  } else if (v_ScreenNum_ForErrStack > 0) {
    // Undoes exactly one forward step, which is why the page counter changes only together with
    // v_NumErr.
    v_NumErr += ERR_PER_PAGE;
    --v_ScreenNum_ForErrStack;
  }
  ed1_ErrorStack();
}

// ---- non-refreshing engineering page: entries of 17 characters in
// ga_DispParam, six shown from gv_ScrollIndex.

void ed1_NoFresh(u16 vp_Code) {
  const u16 vl_Max = ED_PAGE_BYTES / NOFRESH_CHARS;
  // Limits the line count to the whole entries that fit the page buffer, so a larger count cannot
  // lead the drawing past it.
  const u16 vl_Lines = gv_NoFreshLineNum < vl_Max ? gv_NoFreshLineNum : vl_Max;
  // 128 scrolls up and 129 down by moving the index, without drawing; the page changes at the next
  // call with a drawing code. 130 only clears the area, and other codes draw.
  switch (vp_Code) {
    case 128:
    case 129:
      // When everything fits, the index goes back to 0, which also corrects one left over from a
      // longer list.
      if (vl_Lines <= NOFRESH_SHOWN) {
        gv_ScrollIndex = 0;
      } else if (vp_Code == 128) {
        if (gv_ScrollIndex > 0) --gv_ScrollIndex;
      } else if (gv_ScrollIndex + NOFRESH_SHOWN < vl_Lines) {
        ++gv_ScrollIndex;
      }
      return;
    case 130:
      FillScreenInvalid(0, PAGE_TOP, PAGE_WIDTH, PAGE_LINES * LINE_HEIGHT, MainBackgroundColor);
      return;
    default: break;
  }
  FillScreenInvalid(0, PAGE_TOP, PAGE_WIDTH, PAGE_LINES * LINE_HEIGHT, MainBackgroundColor);
  for (u16 i = 0; i < NOFRESH_SHOWN && gv_ScrollIndex + i < vl_Lines; ++i) {
    char al_Entry[NOFRESH_CHARS + 1];
    const char* s = ga_DispParam + (gv_ScrollIndex + i) * NOFRESH_CHARS;
    // An entry that fills its 17 characters has no terminator, so the length is limited here and
    // the copy below adds one.
    const size_t n = strnlen(s, NOFRESH_CHARS);
    std::memcpy(al_Entry, s, n);
    al_Entry[n] = 0;
    // A leading '*' changes the flag passed before the text colour. The star itself stays in the
    // drawn text.
    const bool vl_High = al_Entry[0] == '*';
    lk4_10WriteWindow1(2, static_cast<s16>(PAGE_TOP + i * LINE_HEIGHT), PAGE_WIDTH - 8, LINE_HEIGHT, PAGE_FONT,
                       al_Entry, static_cast<int>(n), 0, 1, vl_High ? 1 : 0, PageText(), 0);
  }
  if (vl_Lines > NOFRESH_SHOWN)
    DispScrollBar(gv_ScrollIndex, vl_Lines, NOFRESH_SHOWN, PAGE_TOP, NOFRESH_SHOWN * LINE_HEIGHT);
}

// ---- audio tuning pairs: even code shows, odd code stores.

namespace {

// Path argument -> index of the block's path arrays (0 normal, 1 headset,
// 2 loudspeaker, 3 melody); voice-clarity sets have no melody entry.
int PathIndex(u16 vp_Path) {
  switch (vp_Path) {
    case 0: return 0;
    case 1: return 1;
    case 4: return 2;
    case 7: return 3;
    // A path without an index. Field then leaves both pointers null for the pairs that depend on a
    // path.
    default: return -1;
  }
}

// Names one value inside the audio copy handed to Field and is valid only as long as that copy.
// One pointer at most is set; both null means there is no such value. v_Bits 0 stands for the
// whole byte or word.
struct t_Field {
  u8* p_Byte;
  u16* p_Word;
  u8 v_Shift, v_Bits;  // a nibble of p_Byte when v_Bits is 4
};

// Finds the value behind an even pair code. Pairs that hold one value for all paths ignore p, and
// the others check path and level before forming an address, so arguments out of range give an
// empty result.
t_Field Field(t_hee_Audio& a, u16 vp_Pair, int p, u16 vp_Level) {
  t_Field f{};
  const bool vl_Level = vp_Level < ED_AUDIO_LEVELS;
  switch (vp_Pair) {
    case 28: if (p >= 0) f.p_Byte = &a.v_bai_RXPGA[p]; break;
    case 30:
    case 32: {
      // Pair 30 addresses the levels from 0 and pair 32 those from 5: level 2 of pair 32 is entry
      // 7. The limit is tested after the shift.
      const u16 l = vp_Pair == 32 ? static_cast<u16>(vp_Level + 5) : vp_Level;
      if (p >= 0 && p < 3 && l < ED_AUDIO_LEVELS) f.p_Byte = &a.a_bai_RXVOL_level[p][l];
      break;
    }
    case 34: if (p >= 0) f.p_Byte = &a.a_bai_DTMF[p]; break;
    case 36: if (p >= 0) f.p_Byte = &a.v_bai_equaliser[p]; break;
    case 38: if (p >= 0) f.p_Byte = &a.v_dsp_equalizer[p]; break;
    case 40: f.p_Byte = &a.v_hau_Yamaha_SpkVol; break;
    case 42: if (vl_Level) f.p_Byte = &a.a_bai_RXVOL_bluetooth[vp_Level]; break;
    case 44: if (vl_Level) f.p_Byte = &a.a_bai_TXVOL_bluetooth[vp_Level]; break;
    case 46:
    case 48:
      // Two pairs share one byte for each path: 46 is the lower half, 48 the upper half.
      if (p >= 0) f = {&a.v_bai_Analog[p], nullptr, static_cast<u8>(vp_Pair == 48 ? 4 : 0), 4};
      break;
    case 50: f.p_Byte = &a.v_bai_SIDEPGA; break;
    case 52: if (p >= 0) f.p_Byte = &a.v_bai_TxBoost[p]; break;
    case 54: if (p >= 0) f.p_Byte = &a.v_bai_TXPGA[p]; break;
    case 56: f.p_Byte = &a.v_bai_BR_Filter; break;
    case 112: f.p_Byte = &a.v_bai_AURISELVOICECLARITY_switch; break;
    case 114:
      if (p >= 0 && p < 2 && vp_Level < ED_ASVC_LEVELS) f.p_Word = &a.a_bai_AS_ASVC_gain_lin_max[p][vp_Level];
      break;
    default:
      // 58 to 111: the voice-clarity words, one per pair.
      if (vp_Pair >= 58 && vp_Pair <= 110 && p >= 0 && p < ED_AURISEL_SETS)
        f.p_Word = &a.a_bai_AuriSel[p][(vp_Pair - 58) / 2];
      break;
  }
  return f;
}

}  // namespace

void ed1_AudioPair(u16 vp_Code, u16 vp_Path, u16 vp_Level) {
  u8* b = hfd2_30ReadBlockNameInRamImage(ED_BLOCK_AUDIO);
  if (b == nullptr) return;
  t_hee_Audio a;
  // Field's pointers lead into this local copy, so the image stays unchanged until the copy is
  // written back.
  std::memcpy(&a, b + ED_AUDIO_HEADER, sizeof a);
  // Drops the show or store bit: 30 and 31 both give pair 30.
  const u16 vl_Pair = static_cast<u16>(vp_Code & ~1u);
  const t_Field f = Field(a, vl_Pair, PathIndex(vp_Path), vp_Level);
  // For an unknown value, showing empties the entry so an old number does not remain, while
  // storing changes nothing.
  if (f.p_Byte == nullptr && f.p_Word == nullptr) {
    if ((vp_Code & 1) == 0) {
      lk3_0InitEditBuffer();
      lk3_1SetEditBufferPosition(1);
      lk3_2WriteEditBuffer("");
    }
    return;
  }
  if ((vp_Code & 1) == 0) {
    // For half a byte the shift comes first and then the mask: 0x25 with shift 4 gives 2.
    long vl_Value = f.p_Word != nullptr ? *f.p_Word : f.v_Bits == 4 ? (*f.p_Byte >> f.v_Shift) & 0xF : *f.p_Byte;
    char al_Text[12];
    std::snprintf(al_Text, sizeof al_Text, "%ld", vl_Value);
    lk3_0InitEditBuffer();
    lk3_1SetEditBufferPosition(1);
    lk3_2WriteEditBuffer(al_Text);
    return;
  }
  lk3_1SetEditBufferPosition(1);
  const char* s = lk3_3ReadEditBuffer();
  // Text that does not start with a number gives 0, and this 0 is stored like a typed one.
  long vl_Value = s != nullptr ? std::strtol(s, nullptr, 10) : 0;
  if (vl_Value < 0) vl_Value = 0;
  // Values too large are cut to the field's limit instead of wrapping. A half byte is replaced
  // without touching its neighbour: storing 9 through pair 48 into 0x12 uses 3 and gives 0x32.
  if (f.p_Word != nullptr) {
    *f.p_Word = static_cast<u16>(vl_Value > 0xFFFF ? 0xFFFF : vl_Value);
  } else if (f.v_Bits == 4) {
    // Two-bit analog gains: above 3 becomes 3.
    const u8 g = static_cast<u8>(vl_Value > 3 ? 3 : vl_Value);
    *f.p_Byte = static_cast<u8>((*f.p_Byte & ~(0xF << f.v_Shift)) | g << f.v_Shift);
  } else if (vl_Pair == 50) {
    *f.p_Byte = static_cast<u8>(vl_Value >= 64 ? 63 : vl_Value);
  } else {
    *f.p_Byte = static_cast<u8>(vl_Value > 0xFF ? 0xFF : vl_Value);
  }
  // The image must hold the new value before the block is saved, since the save is given the
  // image's pointer.
  std::memcpy(b + ED_AUDIO_HEADER, &a, sizeof a);
  hfd2_31SaveBlockNameInRamImage(ED_BLOCK_AUDIO, b);
}

// ---- SIM service table and customer service profile lists: one block per
// list, items and their texts, allocated when the page is built.

namespace {

// Four characters for the mark, such as "[*] ", then the name and the terminator. Longer names are
// cut when formatted.
enum : u8 { ITEM_TEXT = 4 + ED_SST_NAME + 1 };
// The items point to the texts in the same block, so both are allocated and released together and
// the block must not be moved or copied.
struct t_ListBlock {
  t_LookListItem a_Items[ED_SST_SERVICES];
  char a_Text[ED_SST_SERVICES][ITEM_TEXT];
};
// Both lists use the same block type, so the customer service profile must not have more rows than
// the SIM table.
static_assert(u16{ED_CSP_SERVICES} <= u16{ED_SST_SERVICES});
// Slot 0 is the SIM service table, slot 1 the customer service profile. A pointer that is not null
// owns its block.
t_ListBlock* gp_ListBlock[2];
// Static because the menu is given its address, which has to stay valid between calls.
t_LookList gs_ServiceList[2];

// Both bits of service n (from 1) of EF SST: allocated and activated.
bool SstOffered(u8 vp_Service) {
  // Four services share a byte, two bits each, lowest first. Service 7 is byte 1, shift 4.
  const u8 vl_Byte = static_cast<u8>((vp_Service - 1) / 4), vl_Shift = static_cast<u8>(2 * ((vp_Service - 1) % 4));
  // A service beyond the stored bytes counts as not offered, so the name table may be longer than
  // the copied data.
  return vl_Byte < sizeof gv_ListSST && ((static_cast<u8>(gv_ListSST[vl_Byte]) >> vl_Shift) & 3) == 3;
}

}  // namespace

// Also empties the list header, so the menu no longer finds pointers into the released block. A
// second call is harmless because the slot is null by then.
void ed1_ReleaseServiceList(u16 vp_Csp) {
  const u8 i = vp_Csp != 0 ? 1 : 0;
  if (gp_ListBlock[i] != nullptr) RtkReleaseMemory(gp_ListBlock[i]);
  gp_ListBlock[i] = nullptr;
  gs_ServiceList[i] = {0, 0, nullptr};
}

// vp_Csp 0: the SIM service table from EF SST; 1: the customer service
// profile. The list goes to the menu; a non-zero vp_Level titles that
// menu level ("SST", or the CPHS phase).
void ed1_BuildServiceList(u16 vp_Csp, u16 vp_Level) {
  const u8 i = vp_Csp != 0 ? 1 : 0;
  // Rebuilding without this would lose the only pointer to the earlier block.
  ed1_ReleaseServiceList(i);
  // Handed over before the allocation, so if memory runs out the menu finds the list just emptied.
  lk3_9WritePointer(&gs_ServiceList[i]);
  auto* b = static_cast<t_ListBlock*>(RtkGetMemory(sizeof(t_ListBlock)));
  if (b == nullptr) return;
  gp_ListBlock[i] = b;
  u8 n = 0;
  if (i == 0) {
    // Must come before the loop, because SstOffered reads this copy.
    std::memcpy(gv_ListSST, a_upv_SstBytes, sizeof gv_ListSST);
    for (; n < ED_SST_SERVICES; ++n) {
      const char* pl_Name = ka_ed_SstNames[n];
      // '?' marks a service without a name, '*' one that is offered and '_' one that is not. The
      // index counts from 0 and SstOffered from 1, hence the + 1.
      std::snprintf(b->a_Text[n], ITEM_TEXT, "[%c] %s", pl_Name == nullptr ? '?' : SstOffered(n + 1) ? '*' : '_',
                    pl_Name != nullptr ? pl_Name : "");
    }
  } else {
    for (; n < ED_CSP_SERVICES; ++n) {
      const t_ed_CspService& c = ka_ed_CspServices[n];
      std::snprintf(b->a_Text[n], ITEM_TEXT, "[%c] %s", pap1_1GetCspTable(c.v_Group, c.v_Mask) ? '*' : '_',
                    c.p_Name);
    }
  }
  for (u8 k = 0; k < n; ++k) b->a_Items[k] = {0, b->a_Text[k]};
  // The header is filled last, when the items and texts it leads to are complete.
  gs_ServiceList[i] = {n, 0, b->a_Items};
  if (vp_Level == 0) return;
  char al_Title[LINE_BYTES];
  if (i == 0)
    std::snprintf(al_Title, sizeof al_Title, "%s", ed2_Text(ED_TX_SST));
  else
    std::snprintf(al_Title, sizeof al_Title, "CPHS phase : %x", v_upv_PhaseCPHS);
  CopyMenuTextTitle(al_Title, vp_Level);
}

// ---- texts of the test menus (module texts, not the text table)

void ed1_MenuTexts(u16 vp_Menu) {
  // Row 4, for example, sets the title "LCD Contrast" at level 3 and then "Main LCD" and "External
  // LCD" at positions 0 and 1.
  const t_ed_Menu* m = ed2_Menu(vp_Menu);
  if (m == nullptr) return;
  CopyMenuTextTitle(ed2_Text(m->v_Title), m->v_Level);
  for (u16 i = 0; i < m->v_Count; ++i) CopyMenuTextList(ed2_Text(m->a_Items[i]), m->v_Level, i);
}

// Only the value 1 draws the text as a title; other values put it into edit-buffer entry 1.
void ed1_Text(u16 vp_Text, u16 vp_AsTitle) {
  if (vp_AsTitle == 1) {
    Reg_Draw_Title(ed2_Text(vp_Text), 0, 1);
    return;
  }
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  lk3_2WriteEditBuffer(ed2_Text(vp_Text));
}
