// The display driver process: its state tables, request handlers and the
// legacy monochrome model that some requests still keep up to date.
#include <cstring>

#include "din3gd.h"
#include "dsc0mmi.h"
#include "dscr.h"
#include "hsc.h"
#include "rtkcore.h"
#include "rtkmsg.h"

// Serves the display requests that other processes send, each through the handler its state table
// names. s_lcd_INIT accepts only the initialisation request, whose handler hsc1_01SemInit builds
// the areas and the shadow image and returns s_lcd_IDLE, the table with the other requests.
// Drawing handlers unpack the message and hand it to the drawing routines, and hsc1_50Invalidate
// transfers a rectangle of the working screen to the panel. The clear requests work on the shadow
// image alone, whose dirty flags hsc1_11RedrawScreen then resets.
ShadowRAM shadowRAM;
// Indexed by area id. An id without a row in a_AreaInit, such as 13, keeps a right bound of 0 and
// so fails dsc0_21CheckAreaOfValidity.
AreaDescriptor ScrnObj[HSC_NB_AREAS];
t_Context s_lcd_Context;
u8 a_FlashIconId[HSC_NB_ICONS];
u32 v_IconState;
u32 v_BlockState;
u32 v_lcd_Flash;
// Stays RTK_PROCESS_NONE until a process other than the MMI sends the initialisation request; from
// then on hsc1_50Invalidate serves only the owner. An initialisation by the MMI leaves the owner
// as it is.
u8 v_hsc_PanelOwner = RTK_PROCESS_NONE;

namespace {

// Monochrome fonts and icons of the legacy model. The model is never
// presented, so only their presence matters to the area checks.
const u8 GSM0_Font[1] = {0};
const u8 ASCII_Font[1] = {0};
const u8 FONT_8X16[1] = {0};
const u8 Icon8x7[1] = {0};
const u8 LegacyGraphic[1] = {0};

enum : u32 {
  AREA_GRAPHIC = 0, AREA_ICON = 10, AREA_GSM0 = 13, AREA_GSM0_B = 21, AREA_ASCII = 30,
  AREA_ASCII_B = 31, AREA_8X16 = 32, AREA_GRAPHIC_B = 33,
};

struct t_AreaInit {
  u8 v_Id;
  s16 v_Top, v_Left, v_Bottom, v_Right;
  u32 v_Type;
};

const t_AreaInit a_AreaInit[] = {
    {0, 0, 0, 15, 127, AREA_8X16},       {1, 16, 0, 31, 127, AREA_8X16},
    {2, 32, 0, 47, 127, AREA_8X16},      {3, 48, 0, 63, 127, AREA_8X16},
    {4, 64, 0, 79, 127, AREA_8X16},      {5, 80, 0, 95, 127, AREA_8X16},
    {6, 96, 0, 111, 127, AREA_8X16},     {7, 112, 0, 127, 127, AREA_8X16},
    {8, 128, 0, 143, 127, AREA_8X16},    {9, 144, 0, 159, 127, AREA_8X16},
    {29, 0, 0, 7, 6, AREA_ICON},         {10, 0, 7, 7, 13, AREA_ICON},
    {11, 0, 14, 7, 20, AREA_ICON},       {12, 0, 21, 7, 27, AREA_ICON},
    {15, 0, 42, 7, 48, AREA_ICON},       {16, 0, 49, 7, 55, AREA_ICON},
    {17, 0, 56, 7, 62, AREA_ICON},       {18, 0, 63, 7, 69, AREA_ICON},
    {19, 0, 70, 7, 76, AREA_ICON},       {22, 0, 77, 7, 83, AREA_ICON},
    {20, 0, 0, 127, 127, AREA_GRAPHIC},  {21, 0, 0, 127, 127, AREA_GRAPHIC},
    {23, 0, 0, 15, 127, AREA_8X16},      {24, 96, 0, 112, 128, AREA_8X16},
    {25, 16, 0, 112, 127, AREA_8X16},    {26, 112, 0, 127, 56, AREA_8X16},
    {27, 112, 56, 127, 64, AREA_8X16},   {28, 112, 64, 127, 127, AREA_8X16},
    {30, 16, 0, 47, 127, AREA_GRAPHIC_B},
};

void hsc1_10PresentRow(u8) {}  // the monochrome panel is gone: nothing to present

void BuildArea(const t_AreaInit& a) {
  AreaDescriptor& d = ScrnObj[a.v_Id];
  // Empties all the bitmap pointers first. Only the one that suits the type is filled in below,
  // and the validity check tells a wrong graphic or icon use by the null pointer that is left.
  d = AreaDescriptor{};
  d.top = a.v_Top;
  d.left = a.v_Left;
  d.bottom = a.v_Bottom;
  d.right = a.v_Right;
  d.type = a.v_Type;
  switch (a.v_Type) {
    case AREA_GRAPHIC:
    case AREA_GRAPHIC_B:
      d.graph = GraphicDescriptor1{0, LegacyGraphic};
      break;
    case AREA_ICON:
      d.objectWidth = 7;
      d.objectHeight = 8;
      d.icon = GraphicDescriptor{0, Icon8x7};
      break;
    case AREA_GSM0:
    case AREA_GSM0_B:
    case AREA_ASCII:
    case AREA_ASCII_B:
      d.objectWidth = 7;
      d.objectHeight = 8;
      d.numOfChar = static_cast<u32>((d.right - d.left + 6) / 7);
      // Among the four types of this case, 30 and 31 take the ASCII font and 13 and 21 the other
      // one, so the order of the type numbers matters here.
      d.font = FontDescriptor{a.v_Type >= AREA_ASCII ? ASCII_Font : GSM0_Font, 0, 0, 7};
      break;
    case AREA_8X16:
      d.objectWidth = 8;
      d.objectHeight = 16;
      // Rounds the distance between the bounds up to whole characters: columns 0 to 127 give (127
      // + 7) / 8 = 16, and 56 to 64 give 15 / 8 = 1.
      d.numOfChar = static_cast<u32>((d.right - d.left + 7) / 8);
      d.font = FontDescriptor{FONT_8X16, 0, 0, 16};
      break;
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x45000707);
      break;
  }
}

void MarkAllDirty() {
  for (RowOfShdRAM& r : shadowRAM.row) r.dirtyFlag = 1;
}

// Gives the use under which an area's own type passes the check. An unknown type falls to text,
// which the check then refuses with 0x45001506.
u8 UseOf(u32 vp_Type) {
  switch (vp_Type) {
    case AREA_GRAPHIC:
    case AREA_GRAPHIC_B: return HSC_USE_GRAPHIC;
    case AREA_ICON: return HSC_USE_ICON;
    default: return HSC_USE_TEXT;
  }
}

bool IsTextType(u32 vp_Type) {
  return vp_Type == AREA_GSM0 || vp_Type == AREA_GSM0_B || vp_Type == AREA_ASCII ||
         vp_Type == AREA_ASCII_B || vp_Type == AREA_8X16;
}

t_OperationType OperationOf(const t_RtkObject* pp_Object) {
  switch (pp_Object->v_TypeOfObj) {
    case RTK_OBJ_MESSAGE: return pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType;
    case RTK_OBJ_TIMER: return static_cast<t_OperationType>(pp_Object->u_ReceivedObj.v_TimerID);
    default: return RTK_OP_USER_EVENT;
  }
}

// Views the message as the request type T without testing its operation. The state table's row
// pairs the two, so a handler put on another row would read the wrong layout.
template <typename T>
const T* Body(const t_RtkObject* pp_Object) {
  return reinterpret_cast<const T*>(pp_Object->u_ReceivedObj.p_MessageAddress);
}

}  // namespace

// ---------------------------------------------------------------- legacy model

bool dsc0_21CheckAreaOfValidity(u32 vp_AreaId, u8 vp_Use) {
  if (vp_AreaId >= HSC_NB_AREAS) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x45001501);
    return false;
  }
  const AreaDescriptor& a = ScrnObj[vp_AreaId];
  u32 vl_Code = 0;
  // The tests run in a fixed order and the first that fails gives the code. A bound of 128 still
  // passes, so a caller that writes pixels must cut it to the last column itself, as
  // hsc1_48ClearPartOfArea does.
  if (a.right == 0 || a.right > 128) {
    vl_Code = 0x45001501;
  } else if (a.left > a.right) {
    vl_Code = 0x45001502;
  } else if (a.bottom == 0 || a.bottom > 128) {
    vl_Code = 0x45001503;
  } else if (a.top > a.bottom) {
    vl_Code = 0x45001504;
  } else if (vp_Use == HSC_USE_GRAPHIC) {
    if (a.graph.bitmap == nullptr) vl_Code = 0x45001509;
  } else if (vp_Use == HSC_USE_ICON) {
    if (a.icon.bitmap == nullptr) vl_Code = 0x45001508;
  } else if (vp_Use == HSC_USE_TEXT) {
    if (!IsTextType(a.type)) {
      vl_Code = 0x45001506;
    } else if (a.font.bitmap == nullptr) {
      vl_Code = 0x45001507;
    }
  } else {
    vl_Code = 0x4500150C;
  }
  if (vl_Code != 0) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vl_Code);
    return false;
  }
  return true;
}

void hsc1_11RedrawScreen() {
  for (u8 r = 0; r < HSC_SHADOW_ROWS; ++r) {
    if (shadowRAM.row[r].dirtyFlag) {
      // hsc1_10PresentRow does nothing, so clearing the flag is the lasting effect of a redraw.
      shadowRAM.row[r].dirtyFlag = 0;
      hsc1_10PresentRow(r);
    }
  }
}

// ---------------------------------------------------------------- handlers

const t_OperationDescriptor* hsc1_01SemInit(t_RtkObject* pp_Object) {
  const u8 vl_From = rtk_IdentityProcess(pp_Object->u_ReceivedObj.p_MessageAddress->s_Transmitter);
  if (vl_From != PROCESS_MMI) v_hsc_PanelOwner = vl_From;
  s_lcd_Context.v_lcd_Flash = 0;
  // Held while the areas and the shadow are rebuilt. No path returns before the matching
  // RtkSemProduce, and a return added in between would leave the semaphore taken.
  RtkSemConsume(HSC_SEMAPHORE);
  memset(a_FlashIconId, HSC_ICON_HIDDEN, sizeof a_FlashIconId);
  v_lcd_Flash = 0;
  v_IconState = 0;
  for (const t_AreaInit& a : a_AreaInit) BuildArea(a);
  for (u8 r = 0; r < HSC_SHADOW_ROWS; ++r) {
    // Only the sixth byte depends on the row: row 5 gets 0xB5.
    const u8 vl_Header[7] = {0x80, 0x11, 0x80, 0x0B, 0x80, static_cast<u8>(0xB0 + r), 0x40};
    memcpy(shadowRAM.row[r].HeaderI2C, vl_Header, sizeof vl_Header);
    memset(shadowRAM.row[r].pixelInfo, 0, HSC_SHADOW_COLS);
  }
  MarkAllDirty();
  hsc1_11RedrawScreen();
  RtkSemProduce(HSC_SEMAPHORE);
  return s_lcd_IDLE;
}

const t_OperationDescriptor* hsc1_00SemInitError(t_RtkObject*) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x44010001);
  return nullptr;
}

const t_OperationDescriptor* hsc1_02SemError(t_RtkObject* pp_Object) {
  // The operation is ORed into the code, so an unknown 0x2070 is reported as 0x44012270.
  din3_0GeneralDefense(DIN_GD_BLOCKING, 0x44010200u | OperationOf(pp_Object));
  return nullptr;
}

const t_OperationDescriptor* hsc1_03SemWriteString(t_RtkObject* pp_Object) {
  const auto* m = Body<t_MOBI_LCD_WRITE_REQ>(pp_Object);
  // One byte longer than the field, so that a text which fills the request completely still ends
  // in a zero.
  u8 vl_Text[sizeof m->a_String + 1];
  memcpy(vl_Text, m->a_String, sizeof m->a_String);
  vl_Text[sizeof m->a_String] = 0;
  dsc0_02DisplayString1(vl_Text, m->v_AreaId, m->v_StartPos, m->v_Width, m->v_Invalid,
                        m->v_LcdId, m->v_format);
  return nullptr;
}

// This handler and the next two do nothing, but their rows in s_lcd_IDLE keep the requests away
// from the default row and its blocking report.
const t_OperationDescriptor* hsc1_04SemStaticIconDisplay(t_RtkObject*) { return nullptr; }
const t_OperationDescriptor* hsc1_05SemSetContrast(t_RtkObject*) { return nullptr; }
const t_OperationDescriptor* hsc1_06SemSwitch(t_RtkObject*) { return nullptr; }

const t_OperationDescriptor* hsc1_12SemUnBlock(t_RtkObject*) {
  v_BlockState = 0;
  hsc1_11RedrawScreen();
  return nullptr;
}

const t_OperationDescriptor* hsc1_49DisplayGraphic(t_RtkObject* pp_Object) {
  const auto* m = Body<t_MOBI_LCD_GRAPHIC_REQ>(pp_Object);
  dsc0_05DisplayGraphic(m->v_x_pos, m->v_y_pos, m->v_width, m->v_height, m->v_size,
                        m->v_bit_size, m->v_version, m->v_rop, m->v_Graphic,
                        static_cast<u8>(m->v_AreaId), m->v_invalid);
  return nullptr;
}

// Legacy requests whose drawing is gone: the shadow is only refreshed.
const t_OperationDescriptor* hsc1_41DisplayStringEx(t_RtkObject*) {
  hsc1_11RedrawScreen();
  return nullptr;
}
const t_OperationDescriptor* hsc1_43DisplayCursor(t_RtkObject*) {
  hsc1_11RedrawScreen();
  return nullptr;
}
const t_OperationDescriptor* hsc1_44DisplayCursorEx(t_RtkObject*) {
  hsc1_11RedrawScreen();
  return nullptr;
}
const t_OperationDescriptor* hsc1_45ClearArea(t_RtkObject*) {
  hsc1_11RedrawScreen();
  return nullptr;
}

const t_OperationDescriptor* hsc1_46ClearWholeScreen(t_RtkObject* pp_Object) {
  const u8 vl_Style = Body<t_MOBI_LCD_CLEAR_REQ>(pp_Object)->v_Style;
  // Each byte holds eight lines of one column, so style 0xFF sets them all and 0 clears them.
  for (RowOfShdRAM& r : shadowRAM.row) memset(r.pixelInfo, vl_Style, HSC_SHADOW_COLS);
  MarkAllDirty();
  hsc1_11RedrawScreen();
  memset(a_FlashIconId, HSC_ICON_HIDDEN, sizeof a_FlashIconId);
  return nullptr;
}

const t_OperationDescriptor* hsc1_48ClearPartOfArea(t_RtkObject* pp_Object) {
  const auto* m = Body<t_MOBI_LCD_CLEAR_PART_REQ>(pp_Object);
  if (m->v_AreaId >= HSC_NB_AREAS) {
    // Called only for its report; the return keeps ScrnObj from being read past its end for the
    // type.
    dsc0_21CheckAreaOfValidity(m->v_AreaId, HSC_USE_TEXT);
    return nullptr;
  }
  const AreaDescriptor& a = ScrnObj[m->v_AreaId];
  if (!dsc0_21CheckAreaOfValidity(m->v_AreaId, UseOf(a.type))) return nullptr;
  // Inclusive area bounds, cut to the shadow image.
  const s64 vl_Right = a.right < HSC_SHADOW_COLS - 1 ? a.right : HSC_SHADOW_COLS - 1;
  const s64 vl_Bottom = a.bottom < HSC_SHADOW_ROWS * 8 - 1 ? a.bottom : HSC_SHADOW_ROWS * 8 - 1;
  const s64 x0 = a.left + static_cast<s64>(m->v_x_pos);
  const s64 y0 = a.top + static_cast<s64>(m->v_y_pos);
  // In 64 bits a width of 0xFFFFFFFF does not wrap; it gives a far right edge that is cut below.
  s64 x1 = x0 + static_cast<s64>(m->v_width) - 1;
  s64 y1 = y0 + static_cast<s64>(m->v_height) - 1;
  if (x1 > vl_Right) x1 = vl_Right;
  if (y1 > vl_Bottom) y1 = vl_Bottom;
  // Also catches a width or height of 0, where the last column or line is one less than the first.
  if (x0 > x1 || y0 > y1) return nullptr;
  for (s64 band = y0 / 8; band <= y1 / 8; ++band) {
    const s64 vl_First = y0 > band * 8 ? y0 - band * 8 : 0;
    const s64 vl_Last = y1 < band * 8 + 7 ? y1 - band * 8 : 7;
    const u8 vl_Mask = static_cast<u8>((0xFF << vl_First) & (0xFF >> (7 - vl_Last)));
    RowOfShdRAM& r = shadowRAM.row[band];
    for (s64 x = x0; x <= x1; ++x) {
      r.pixelInfo[x] = static_cast<u8>((r.pixelInfo[x] & ~vl_Mask) | (m->v_Style & vl_Mask));
    }
    r.dirtyFlag = 1;
  }
  hsc1_11RedrawScreen();
  return nullptr;
}

const t_OperationDescriptor* hsc1_50Invalidate(t_RtkObject* pp_Object) {
  const auto* m = Body<t_MOBI_LCD_INVALID_REQ>(pp_Object);
  // Comes before the choice of working screen, so a dropped request cannot change what the owner
  // shows next.
  if (v_hsc_PanelOwner != RTK_PROCESS_NONE && rtk_IdentityProcess(m->s_Header.s_Transmitter) != v_hsc_PanelOwner)
    return nullptr;
  const s16 x0 = m->v_x_pos, y0 = m->v_y_pos;
  // Position plus size gives exclusive bounds, the form lcd_InvalidateGraphicSub expects.
  const s16 x1 = static_cast<s16>(x0 + m->v_width), y1 = static_cast<s16>(y0 + m->v_height);
  // With v_back other than 0 the working screen stays as it is, except that v_mainsub 4 is
  // selected in any case.
  if (m->v_mainsub == 4 || m->v_back == 0) lcd_SetWorkingScreen(m->v_mainsub);
  lcd_InvalidateGraphicSub(x0, y0, x1, y1);
  return nullptr;
}

const t_OperationDescriptor* hsc1_51Fmtwrite(t_RtkObject* pp_Object) {
  const auto* m = Body<t_MOBI_LCD_FMTWRITE_REQ>(pp_Object);
  u8 vl_Text[sizeof m->fa_String + 1];
  memcpy(vl_Text, m->fa_String, sizeof m->fa_String);
  vl_Text[sizeof m->fa_String] = 0;
  dsc0_021FmtDisplayString(vl_Text, static_cast<u16>(m->fv_x_pos), static_cast<u16>(m->fv_y_pos),
                           static_cast<u16>(m->fv_width), static_cast<u16>(m->fv_height),
                           m->fv_font, m->fv_Invalid, m->fv_LcdId, m->fv_format, m->fv_back);
  return nullptr;
}

const t_OperationDescriptor* hsc1_52CtrlReq(t_RtkObject* pp_Object) {
  const auto* m = Body<t_MOBI_LCD_CTRL_REQ>(pp_Object);
  // v_temp arrives as vp_Sub, so any value but 0 records the request as the sub state.
  dsc0_LcdCtrl(m->v_ctrl, m->v_temp);
  return nullptr;
}

const t_OperationDescriptor* hsc1_60FillBoxReq(t_RtkObject* pp_Object) {
  const auto* m = Body<t_MOBI_LCD_FILL_BOX_REQ>(pp_Object);
  dsc0_FillBox(static_cast<s16>(m->v_Pos_x), static_cast<s16>(m->v_Pos_y),
               static_cast<s16>(m->v_Pos_w), static_cast<s16>(m->v_Pos_h), m->v_color,
               static_cast<u8>(m->v_rop), m->v_ScreenId);
  return nullptr;
}

const t_OperationDescriptor* hsc1_61DisplayStringReq(t_RtkObject* pp_Object) {
  const auto* m = Body<t_MOBI_LCD_DISPLAY_STRING_REQ>(pp_Object);
  // The text lies in the request: start and length are cut to it.
  constexpr u16 vl_Size = sizeof m->va_String;
  if (m->v_StartPos >= vl_Size) return nullptr;
  u16 vl_Length = m->v_Length;
  // The start lies inside the field by now, so at least one byte remains. The text is passed in
  // place without an added zero, and this limit is what keeps the length within the request.
  if (vl_Length > vl_Size - m->v_StartPos) vl_Length = static_cast<u16>(vl_Size - m->v_StartPos);
  const t_kdx_Area sl_Area{static_cast<s16>(m->vs_Pos.x), static_cast<s16>(m->vs_Pos.y),
                           static_cast<s16>(m->vs_Pos.w), static_cast<s16>(m->vs_Pos.h)};
  t_dsc0_TextStyle sl_Style{};
  sl_Style.size = static_cast<u8>(m->vs_Style.fontsize);
  sl_Style.style = static_cast<u8>(m->vs_Style.fontstyle);
  sl_Style.mode = static_cast<u8>(m->vs_Style.fontmode);
  sl_Style.alignment = m->vs_Style.align;
  sl_Style.wrap = static_cast<u8>(m->vs_Style.wrap);
  sl_Style.weight = static_cast<u8>(m->vs_Style.Weight);
  kdx_DisplayString(sl_Area, sl_Style, reinterpret_cast<const u8*>(m->va_String), m->v_StartPos,
                    vl_Length, 0, 0);
  return nullptr;
}

const t_OperationDescriptor* hsc1_62SlidingTextReq(t_RtkObject* pp_Object) {
  const auto* m = Body<t_MOBI_LCD_SLIDING_TEXT_REQ>(pp_Object);
  u8 vl_Text[sizeof m->va_String + 1];
  memcpy(vl_Text, m->va_String, sizeof m->va_String);
  vl_Text[sizeof m->va_String] = 0;
  // The length is cut to the field, so it never counts the added zero.
  const u16 vl_Length = m->v_StrLength < sizeof m->va_String ? m->v_StrLength
                                                             : static_cast<u16>(sizeof m->va_String);
  dsc0_DisplaySlidingText(vl_Text, vl_Length, m->v_FontStyle, m->v_ScreenId, m->v_BackColor,
                          m->v_TextColor);
  return nullptr;
}

const t_OperationDescriptor* hsc1_63CopyScreenReq(t_RtkObject* pp_Object) {
  const auto* m = Body<t_MOBI_LCD_COPY_SCREEN_REQ>(pp_Object);
  dsc0_CopyScreen(m->v_DstScreenId, m->v_DstPos_x, m->v_DstPos_y, m->v_DstPos_w, m->v_DstPos_h,
                  m->v_SrcScreenId, m->v_SrcPos_x, m->v_SrcPos_y, m->v_SrcPos_w, m->v_SrcPos_h);
  return nullptr;
}

// ---------------------------------------------------------------- state tables

const t_OperationDescriptor s_lcd_IDLE[] = {
    {{hsc1_05SemSetContrast}, nullptr, MOBI_LCD_CONTRAST_REQ},
    {{hsc1_01SemInit}, nullptr, MOBI_LCD_INIT_REQ},
    {{hsc1_04SemStaticIconDisplay}, nullptr, MOBI_LCD_STATIC_ICON_REQ},
    {{hsc1_03SemWriteString}, nullptr, MOBI_LCD_WRITE_REQ},
    {{hsc1_43DisplayCursor}, nullptr, MOBI_LCD_CURSOR_REQ},
    {{hsc1_44DisplayCursorEx}, nullptr, MOBI_LCD_EX_CURSOR_REQ},
    {{hsc1_46ClearWholeScreen}, nullptr, MOBI_LCD_CLEAR_REQ},
    {{hsc1_49DisplayGraphic}, nullptr, MOBI_LCD_GRAPHIC_REQ},
    {{hsc1_45ClearArea}, nullptr, MOBI_LCD_CLEAR_AREA_REQ},
    {{hsc1_48ClearPartOfArea}, nullptr, MOBI_LCD_CLEAR_PART_REQ},
    {{hsc1_41DisplayStringEx}, nullptr, MOBI_LCD_EX_WRITE_REQ},
    {{hsc1_51Fmtwrite}, nullptr, MOBI_LCD_FMTWRITE_REQ},
    {{hsc1_50Invalidate}, nullptr, MOBI_LCD_INVALID_REQ},
    {{hsc1_52CtrlReq}, nullptr, MOBI_LCD_CTRL_REQ},
    {{hsc1_60FillBoxReq}, nullptr, MOBI_LCD_FILL_BOX_REQ},
    {{hsc1_61DisplayStringReq}, nullptr, MOBI_LCD_DISPLAY_STRING_REQ},
    {{hsc1_62SlidingTextReq}, nullptr, MOBI_LCD_SLIDING_TEXT_REQ},
    {{hsc1_63CopyScreenReq}, nullptr, MOBI_LCD_COPY_SCREEN_REQ},
    {{hsc1_06SemSwitch}, nullptr, HSC_SWITCH_REQ},
    {{hsc1_12SemUnBlock}, nullptr, HSC_UNBLOCK_REQ},
    {{hsc1_02SemError}, nullptr, RTK_OP_DEFAULT},
};

// The state before initialisation: the first row takes its next state from what hsc1_01SemInit
// returns, and other requests end in the report of hsc1_00SemInitError.
const t_OperationDescriptor s_lcd_INIT[] = {
    {{hsc1_01SemInit}, RTK_STATE_FROM_HANDLER, MOBI_LCD_INIT_REQ},
    {{hsc1_00SemInitError}, nullptr, RTK_OP_DEFAULT},
};
