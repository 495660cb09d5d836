// Views of EMS objects below the title: the preset pictures and animations
// with their names, the objects extracted from a message and the melody
// icon, each with its position in the soft-key bar; the animations' frame
// timer.
#include <cstdio>
#include <cstring>

#include "bnx.h"
#include "kdx.h"
#include "look.h"
#include "sms7media.h"

namespace {

enum : u16 { TX_BNX_SELECT_CONTENT = 2476 };
enum : s16 { AREA_Y = 20, AREA_H = 91, NAME_Y = 95, NAME_Y2 = 79, LINE_H = 16 };
enum : u8 { ROP_KEY = 39, PRESET_FRAME_TICKS = 55 };

// The shown animation: preset index (25 and above the extracted one) and
// frame.
u8 gv_AnimIndex, gv_AnimFrame;

void Paint(s16 x, s16 y, s16 w, s16 h, u16 c) {
  lk4_20DrawFillBox(Position_t{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(w), static_cast<u16>(h)}, c,
                    0, 0);
}
u16 Background() { return LcdPattern != 0 ? 0xFFFF : 0x0000; }
u16 Ink() { return LcdPattern != 0 ? 0x0000 : 0xFFFF; }

void ClearArea() { Paint(0, AREA_Y, 128, AREA_H, Background()); }

// One-bit pictures black on white, colour ones on their key.
void Picture(const IconTable_t& p, s16 x, s16 y) {
  lk4_8GraphicWindow(0, x, y, p.width, p.height, p.size, p.bit_size, p.version, p.bitmap, p.version == 1 ? 0 : ROP_KEY,
                     0);
}

kdxTextStyle_t Font7() {
  kdxTextStyle_t s{};
  s.fontsize = KRE_FONTSIZE_14;
  return s;
}
u16 Width(const char* pp_Text, size_t n) {
  const kdxTextStyle_t s = Font7();
  u32 w = 0;
  for (size_t i = 0; i < n && pp_Text[i] != 0;) {
    u8 b = 0;
    w += kreGetFontWidth(s.fontsize, s.fontstyle, pp_Text + i, &b);
    i += b != 0 ? b : 1;
  }
  return static_cast<u16>(w > 0xFFFF ? 0xFFFF : w);
}
void Line(s16 y, const char* pp_Text, size_t n) {
  const kdxTextStyle_t s = Font7();
  const u16 w = Width(pp_Text, n);
  const s16 x = w >= 128 ? s16{0} : static_cast<s16>((128 - w) / 2);
  kdxDisplayStr(kdxArea_t{static_cast<u16>(x), static_cast<u16>(y), static_cast<u16>(128 - x), LINE_H}, &s, pp_Text, 0,
                static_cast<u16>(n), Ink(), 0);
}
// A name centred on row 95, or over rows 79 and 95 split at a space when
// one line of 128 pixels cannot hold it.
void Name(const char* pp_Name) {
  const size_t n = std::strlen(pp_Name);
  if (Width(pp_Name, n) <= 128) {
    Line(NAME_Y, pp_Name, n);
    return;
  }
  size_t cut = n / 2;
  while (cut > 0 && pp_Name[cut] != ' ') --cut;
  if (cut == 0) cut = n / 2;
  const size_t rest = pp_Name[cut] == ' ' ? cut + 1 : cut;
  Line(NAME_Y2, pp_Name, cut);
  Line(NAME_Y, pp_Name + rest, n - rest);
}

void Counter(u16 vp_Pos, u16 vp_Total) {
  char c[16];
  std::snprintf(c, sizeof c, "%u/%u", static_cast<unsigned>(vp_Pos), static_cast<unsigned>(vp_Total));
  DrawSoftkey(lk_get_sofk(SK_SMS_OK), 0, lk_get_sofk(SK_SMS_BACK), 0, c, 0, 0);
}

bool Skipped(const t_sms_ExtractedObject& o) {
  return o.p_Data != nullptr && o.v_Length != 0 && (o.p_Data[0] == SMS_MEDIA_SKIP_1 || o.p_Data[0] == SMS_MEDIA_SKIP_2);
}
// The shown extracted object's place among those that can be extracted.
void ExtractCounter() {
  u16 n = 0;
  const u8 count = gv_ExtractAllMedia.v_Count <= SMS_MEDIA_MAX ? gv_ExtractAllMedia.v_Count : u8{SMS_MEDIA_MAX};
  for (u8 i = 0; i < count; ++i) n += Skipped(gv_ExtractAllMedia.a_Object[i]) ? 0 : 1;
  Counter(static_cast<u16>(gv_ExtractedObjectRealIndex + 1), n);
}

u32 Ticks(u32 vp_Ms) { return static_cast<u32>((static_cast<u64>(vp_Ms) * 1000 / 4615) / 2 + 1); }
void StartFrameTimer(u32 vp_Ticks) {
  const u32 id = lk_TimerId(TIMER_BRENIX_ANIM);
  RtkStopTimer(id);
  gp_lk_BnxAnimTimer = Bnx_AnimTimerExpiry;
  RtkStartTimer(id, LK_MMI_TASK, vp_Ticks, RTK_TIMER_ONE_SHOT, 1);
}

// Frame f of the extracted picture or animation at (x, y); false when the
// record holds no such frame.
bool ExtractedFrame(u8 vp_Frame, s16 x, s16 y) {
  const t_BnxExtractImage& e = ExtractImage;
  if (e.v_Frames == 0 || vp_Frame >= e.v_Frames || e.v_Width == 0 || e.v_Height == 0 ||
      static_cast<u64>(e.v_FrameSize) * e.v_Frames > sizeof e.a_Data ||
      e.v_FrameSize < static_cast<u32>(e.v_Width) * ((e.v_Height + 7u) / 8u))
    return false;
  lk4_8GraphicWindow(0, x, y, static_cast<s16>(e.v_Width), static_cast<s16>(e.v_Height), e.v_FrameSize, 1, 1,
                     e.a_Data + static_cast<u32>(vp_Frame) * e.v_FrameSize, 0, 0);
  return true;
}

void SelectTitle() { DrawTitle(lk_get_text(TX_BNX_SELECT_CONTENT), TITLE_FILLBOX_ARROW, 0); }
void Invalidate() { lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0); }

}  // namespace

void Bnx_DisplayPresetObject(u8 vp_Index, u8 vp_Frame) {
  if (gv_SmsObjectType == SMS_OBJ_PICTURE) {
    if (vp_Index >= LK_NB_EMS_PICTURES) return;
    gv_BnxImgIndex = vp_Index;  // what an insertion of a preset picture takes
    ClearArea();
    Picture(EmsPictureTable[vp_Index], 56, 50);
    Name(ka_BnxPictureNames[vp_Index]);
    Counter(static_cast<u16>(vp_Index + 1), LK_NB_EMS_PICTURES);
    Invalidate();
    return;
  }
  if (gv_SmsObjectType != SMS_OBJ_ANIMATION) return;
  if (vp_Index < SMS_PRESET_ANIMATIONS) {
    ClearArea();
    const u8 f = static_cast<u8>(vp_Frame % 4);
    const IconTable_t& p = EmsAnimationTable[vp_Index * 4 + f];
    Picture(p, p.x, p.y);
    Name(ka_BnxAnimationNames[vp_Index]);
    Counter(static_cast<u16>(vp_Index + 1), SMS_PRESET_ANIMATIONS);
    gv_AnimIndex = vp_Index, gv_AnimFrame = f;
    StartFrameTimer(PRESET_FRAME_TICKS);
    Invalidate();
    return;
  }
  // The extracted animation.
  ClearArea();
  SelectTitle();
  const u8 f = ExtractImage.v_Frames != 0 ? static_cast<u8>(vp_Frame % ExtractImage.v_Frames) : u8{0};
  if (!ExtractedFrame(f, static_cast<s16>(ExtractImage.v_X), static_cast<s16>(ExtractImage.v_Y))) return;
  ExtractCounter();
  gv_AnimIndex = vp_Index, gv_AnimFrame = f;
  StartFrameTimer(Ticks(ExtractImage.v_Duration));
  Invalidate();
}

void DisplayEmsPicture(u8) {
  ClearArea();
  SelectTitle();
  ExtractedFrame(0, static_cast<s16>(64 - ExtractImage.v_Width / 2), static_cast<s16>(63 - ExtractImage.v_Height / 2));
  ExtractCounter();
  Invalidate();
}

void DisplayEmsAnimation(u8 vp_Frame) {
  ClearArea();
  SelectTitle();
  ExtractedFrame(vp_Frame, static_cast<s16>(ExtractImage.v_X), static_cast<s16>(ExtractImage.v_Y));
  ExtractCounter();
  Invalidate();
}

void Bnx_DisplayMelodyIcon() {
  ClearArea();
  SelectTitle();
  const IconTable_t& p = SmsIconTable[ICON_SMS_MELODY];
  Picture(p, static_cast<s16>((128 - p.width) / 2), static_cast<s16>(AREA_Y + (90 - p.height) / 2));
  ExtractCounter();
  Invalidate();
}

void Bnx_AnimTimerExpiry() {
  if (gv_SmsObjectType == SMS_OBJ_ANIMATION) Bnx_DisplayPresetObject(gv_AnimIndex, static_cast<u8>(gv_AnimFrame + 1));
}
