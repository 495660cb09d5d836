// Frame animations: the frame loader, the frame advance on TIMER_ANIMATION,
// the user's wallpaper file, animated icons and calculator pictures.
#include "lk7anim.h"

#include <cstring>

#include "call.h"
#include "din3gd.h"
#include "lk4int.h"
#include "lk5popup.h"
#include "lk8screen.h"
#include "mbox.h"
#include "mms.h"
#include "rtke.h"
#include "settings.h"
#include "sms.h"
#include "tfsapp.h"
#include "trace.h"

// Turns an animation id and a frame number into one current frame, held in globals (place, size,
// bitmap, duration, raster operation), and shows it. DisplayAnimation loads the frame from
// AnimationTable, the media box or the wallpaper file but draws nothing, so its callers check for
// the end of the sequence, draw, and start TIMER_ANIMATION. On that timer ani_timer_display
// advances and wraps AnimationTimerV, loads the next frame and redraws what surrounds it. Animated
// icons and calculator pictures are looked up in tables of their own and fill separate globals.
const u16 MenuIndex[LK_NB_ANIM_IDS] = {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 14, 19, 23, 25, 26, 27, 30, 33, 36, 27, 27};
// Frame counts by animation id, the modulus in ani_timer_display; MenuIndex gives the first
// AnimationTable entry of the same id. ON_ANIMATION is id 10: it starts at entry 9 and its 5
// frames are entries 9 to 13.
const u8 NumOfAniFrame[LK_NB_ANIM_IDS] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 5, 5, 1, 2, 1, 1, 3, 3, 3, 3, 8, 1};
// First AnimIconTable entry by icon id: id 3 starts at 7, so its frame 1 is entry 8.
const u16 AnimIconIndex[6] = {0, 0, 5, 7, 9, 11};

s16 ax_pos, ay_pos, awidth, aheight;
u32 asize;
u8 abit_size, aversion, arop;
const u8* aGraphic;
// Milliseconds the current frame stays. With 0, lk_StartAnimation and lk_RestartAnimation draw it
// without a timer; 0xFFFF marks the end of the sequence.
u16 aduration;
u8 gv_wallpaper, gv_WallpaperIndex, gv_AniOrPicture;
u16 g_vNumOfFrames;
// Holds the wallpaper file's frame that aGraphic points to, so loading the next frame overwrites
// the one drawn last.
u8 ga_GraphicBuffer[LK_GRAPHIC_BUFFER];
u8 ga_GraphicBuffer2[LK_GRAPHIC_BUFFER2];
const char k_WallpaperFile[] = "/app/images/idle/wpaper.ani";
u8 CalculatorTimerId;
// One more than the index into MainAlsIconTable; 0 means that no mark is drawn.
u8 gv_AlsLine_info;


namespace {
enum : u16 { END = 0xFFFF, GREETING_TICKS = 33 };
enum : u16 { TXT_LOW_BATTERY_OFF = 724, TXT_MMS_RETRIEVING = 2409, TXT_MMS_SENDING = 2137 };
enum : u16 { ICON_SMS_SENDING_BAR_BG = 105 };
enum : u16 { MMS_TEXT_FORMAT = 0x1006, MMS_BAR_EXTRA = 46 };

void Trace(const char* s, int v) {
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "%s %d", s, v);
}
// Leaves aGraphic and arop alone: the caller sets the bitmap itself, since some animations keep
// the table's geometry but show another picture.
void Take(const IconTable_t& r) {
  ax_pos = r.x, ay_pos = r.y, awidth = r.width, aheight = r.height;
  asize = r.size, abit_size = r.bit_size, aversion = r.version, aduration = r.duration;
}
// The frame number of a file wallpaper can run past the idle entries, so an index beyond the table
// is held to the last entry.
const IconTable_t& Entry(u16 i) { return AnimationTable[i < LK_NB_ANIM_FRAMES ? i : LK_NB_ANIM_FRAMES - 1]; }
void StartTimer(u16 ms) {
  RtkStopTimer(lk_TimerId(TIMER_ANIMATION));
  RtkStartTimer(lk_TimerId(TIMER_ANIMATION), LK_MMI_TASK, lk_MsTicks(ms), 0, lk_AnimPrecision(ms));
}
u16 Be16(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }
u32 Be32(const u8* p) { return u32{p[0]} << 24 | u32{p[1]} << 16 | u32{p[2]} << 8 | p[3]; }

// ctx is the address of the file pointer, the form the TFFS calls take. A short read counts as a
// failure, so the loader does not go on with a partly filled buffer.
bool FileRead(void* ctx, u32 off, u8* buf, u32 n) {
  auto** f = static_cast<t_gfl_FILE**>(ctx);
  s32 pos = 0, got = 0;
  if (TFFS_Fseek(f, 0, static_cast<s32>(off), &pos) < 0) return false;
  if (TFFS_Fread(f, buf, static_cast<s32>(n), &got) < 0) return false;
  return got == static_cast<s32>(n);
}

// Resetting gv_wallpaper makes the following frames and lk_IdleFrameRop go by the built-in picture
// too, so the file is not tried again on each tick.
void BuiltInWallpaper(u16 frame) {
  gv_wallpaper = 0;
  const IconTable_t& r = Entry(static_cast<u16>(MenuIndex[IDLE_ANIMATION] + frame));
  aGraphic = r.bitmap;
}

// The file is opened and closed for each frame. If it is missing or refused, the built-in picture
// takes over; a failed read or conversion leaves gv_wallpaper alone and aGraphic null, and Draw
// then skips the frame.
void WallpaperFile(u16 frame) {
  aGraphic = nullptr;
  t_gfl_FILE* f = nullptr;
  const s32 rc = TFFS_Fopen(&f, k_WallpaperFile, "rb");
  if (rc < 0 || f == nullptr) {
    if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "Open File(%s) error code = %d\n", k_WallpaperFile, static_cast<int>(rc));
    BuiltInWallpaper(frame);
    return;
  }
  const u8 r = lk_LoadWallpaperFrame(FileRead, &f, frame);
  TFFS_Fclose(&f);
  if (r == LK_WP_TOO_WIDE || r == LK_WP_TOO_BIG || r == LK_WP_DATA_TOO_LONG) {
    // A file the buffers cannot hold: refused as an unreadable one.
    Trace("Wallpaper file refused:", r);
    BuiltInWallpaper(frame);
  } else if (r != LK_WP_OK) {
    if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "Read File(%s) error code = %d\n", k_WallpaperFile, int{r});
  }
}

void EndOfSequence(u8 id) {
  if (id == ON_ANIMATION) {
    // The settings were read before the sequence began: a wallpaper other
    // than the file leaves the file unused, and its flash space is given back.
    if (gv_wallpaper < LK_WALLPAPER_FILE) Mbox_UserWallpaper_PwrOn_UsedMemoryFree(FM_FN_USER_WALLPAPER);
    GreetingStartId = 1;
    RtkStopTimer(lk_TimerId(TIMER_DISPLAY));
    RtkStartTimer(lk_TimerId(TIMER_DISPLAY), LK_MMI_TASK, GREETING_TICKS, 0, 1);
  }
  // The cleared id is one of the two signs, with the duration 0xFFFF, by which callers of
  // DisplayAnimation know that nothing is left to draw or time.
  gs_look.s_me.v_TimerId = 0;
  RtkStopTimer(lk_TimerId(TIMER_ANIMATION));
  AnimationTimerV = 0;
  AnimationTimerId = 0;
}

void Draw(u8 rop) {
  if (aGraphic == nullptr) return;
  lk4_8GraphicWindow(0, ax_pos, ay_pos, awidth, aheight, asize, abit_size, aversion, aGraphic, rop, 0);
}
// The multimedia transfer's bar: its background, the progress the
// multimedia module draws, the text under it.
void MmsProgress(u16 vp_Text) {
  lk_GetIconInfo(ICON_SMS_SENDING_BAR_BG);
  lk4_8GraphicWindow(0, Ix_pos, Iy_pos, Iwidth, Iheight, Isize, Ibit_size, Iversion, IGraphic, 0, 0);
  mms1_44RetrievingAnimation();
  const char* t = lk_get_text(vp_Text);
  if (t != nullptr)
    lk4_10WriteWindow1(0, 108, 128, 20, 7, t, static_cast<int>(std::strlen(t)), MMS_TEXT_FORMAT, 0, 0, 0, 0);
}
}  // namespace

// Each division drops its remainder: 5000 ms gives 50000 / 4615 = 10, half of it 5, plus 1 is 6.
// Below 1000 ms the result is 1, so it cannot be 0.
u32 lk_AnimPrecision(u32 vp_Ms) { return ((vp_Ms / 100) * 1000 / 4615) / 2 + 1; }

// The fields go into a local header that is copied out after the last check, so on an error the
// caller's header keeps its content. Numbers are big-endian: bytes 0x00 0x80 at offset 4 are a
// width of 128.
u8 lk_ParseWallpaperHeader(const u8* p, u32 n, t_lk_WpHeader* h) {
  if (p == nullptr || n < LK_WP_HEADER) return LK_WP_SHORT;
  t_lk_WpHeader v{};
  v.width = Be16(p + 4), v.height = Be16(p + 6), v.length = Be32(p + 8);
  v.bit_size = p[12], v.version = p[13], v.duration = Be16(p + 20), v.frames = Be16(p + 70);
  v.raw = p[72], v.image_type = p[73];
  if (v.width > 128) return LK_WP_TOO_WIDE;
  // 128 x 192 x 2 is 49152 and just fits; 193 rows are refused.
  if (u32{v.width} * v.height * 2 > LK_GRAPHIC_BUFFER) return LK_WP_TOO_BIG;
  // Raw files are exempt because their frames are read straight into ga_GraphicBuffer by asize,
  // and the length field is not used for them.
  if (v.raw != 1 && v.length > LK_GRAPHIC_BUFFER2) return LK_WP_DATA_TOO_LONG;
  *h = v;
  return LK_WP_OK;
}

// aGraphic stays null until a frame is complete, so after an error there is nothing to draw. A raw
// file is read at the wanted frame only; another type is read whole and converted anew for each
// frame.
u8 lk_LoadWallpaperFrame(t_lk_WpRead pp_Read, void* pp_Ctx, u16 vp_Frame) {
  aGraphic = nullptr;
  u8 head[LK_WP_HEADER];
  if (!pp_Read(pp_Ctx, 0, head, LK_WP_HEADER)) return LK_WP_READ_FAILED;
  t_lk_WpHeader h{};
  const u8 r = lk_ParseWallpaperHeader(head, LK_WP_HEADER, &h);
  if (r != LK_WP_OK) return r;
  arop = 25;
  abit_size = h.bit_size, aversion = h.version;
  // Height is cut to 97 rows and the picture centred in the area that begins at y 14. A 100 x 60
  // picture gets x = 28 / 2 = 14, y = 37 / 2 + 14 = 32 and asize 12000.
  const u16 hc = h.height > LK_WP_MAX_HEIGHT ? u16{LK_WP_MAX_HEIGHT} : h.height;
  awidth = static_cast<s16>(h.width), aheight = static_cast<s16>(hc);
  asize = u32{h.width} * hc * 2;
  ax_pos = static_cast<s16>((128 - h.width) / 2);
  ay_pos = static_cast<s16>((LK_WP_MAX_HEIGHT - hc) / 2 + 14);
  g_vNumOfFrames = h.frames;
  // 0xFFFF from the file would look like the end marker and make DisplayAnimation end the idle
  // animation.
  aduration = h.duration == END ? 0 : h.duration;
  if (h.raw == 1) {
    u32 off = LK_WP_HEADER;
    if (h.frames < 2) {
      aduration = 0;
    } else {
      // With 128 x 90 frames asize is 23040, so frame 2 is read at 76 + 46080 = 46156.
      off += u32{vp_Frame} * asize;
    }
    if (!pp_Read(pp_Ctx, off, ga_GraphicBuffer, asize)) return LK_WP_READ_FAILED;
    aGraphic = ga_GraphicBuffer;
    return LK_WP_OK;
  }
  u16 n = 1;
  if (h.frames != 0) {
    if (aduration == 0) aduration = 1000;
    else if (aduration < 400) aduration = 400;
    // The converter gets frame numbers counted from 1; a file with a frame count of 0 is asked for
    // number 1 whatever vp_Frame is.
    n = static_cast<u16>(vp_Frame + 1);
  }
  if (!pp_Read(pp_Ctx, LK_WP_HEADER, ga_GraphicBuffer2, h.length)) return LK_WP_READ_FAILED;
  // The caller starts the timer again once the converted frame is drawn.
  RtkStopTimer(lk_TimerId(TIMER_ANIMATION));
  u16 w = 0, ht = 0, d = aduration;
  if (mmsdal1_17ConvertImageToLcd(ga_GraphicBuffer2, ga_GraphicBuffer, n, h.image_type, h.length, &w, &ht, &d, 4, 1) !=
      0)
    return LK_WP_DECODE_FAILED;
  // The decoded frame must lie within the buffer and the screen's width.
  if (w > 128) return LK_WP_TOO_WIDE;
  if (u32{w} * ht * 2 > LK_GRAPHIC_BUFFER) return LK_WP_TOO_BIG;
  aGraphic = ga_GraphicBuffer;
  return LK_WP_OK;
}

void lk_DspAlsLineInfo(u8 v_index) {
  enum : u8 { ROP_KEYED = 39 };
  if (v_index >= LK_NB_ALS_MARKS) return;
  const IconTable_t& r = MainAlsIconTable[v_index];
  lk4_8GraphicWindow(0, r.x, r.y, r.width, r.height, r.size, r.bit_size, r.version, r.bitmap, ROP_KEYED, 0);
  lk4_9LcdInvalidate(r.x, r.y, r.width, r.height, 0, 0);
}

bool Is_callanimation(u8 id) {
  return id == CALLING_ANIMATION || id == CALLED_ANIMATION || id == AUTOREDAIL_ANIMATION;
}

// The id is not an argument: callers must set AnimationTimerId first, and 0 is taken as 1. The
// duration left in aduration tells them whether to draw and time the frame.
void DisplayAnimation(u8 frame) {
  gv_AniOrPicture = 0;
  if (AnimationTimerId == 0) AnimationTimerId = 1;
  const u8 id = AnimationTimerId;
  gs_look.s_me.v_TimerId = id;
  arop = 0;
  if (id == MBOX_ANIMATION) {
    // gv_ImageListIndex is a list position; the box places the frame.
    aGraphic = Mbox_GetAnimFrame(gv_ImageListIndex, asize, frame);
    if (aGraphic == nullptr) aduration = END;
  } else if (id < LK_NB_ANIM_IDS) {
    const u16 base = id == WALLPAPER_ANIMATION ? MenuIndex[IDLE_ANIMATION] : MenuIndex[id];
    const IconTable_t& r = Entry(static_cast<u16>(base + frame));
    Take(r);
    aGraphic = r.bitmap;
    // Menu pictures leave before the end test below, so EndOfSequence does not run for them.
    if (id <= MENU8_ANIMATION) return;
    if (id == WALLPAPER_ANIMATION) {
      ay_pos = 21, aheight = 90;
      // The frame number picks only the table geometry and duration here; the bitmap follows
      // gv_WallpaperIndex, so the browsed picture does not change as the timer runs.
      aGraphic = Entry(static_cast<u16>(MenuIndex[IDLE_ANIMATION] + gv_WallpaperIndex)).bitmap;
    } else if (id == SMS_SENDING_ANIMATION) {
      ay_pos = 14, aheight = 65;
      if (LcdPattern == 1) aGraphic = Set02_SMSSendingPattern.bitmap, aduration = Set02_SMSSendingPattern.duration;
    } else if (id == IDLE_ANIMATION) {
      const u8 w = gv_wallpaper;
      if (w < LK_WALLPAPER_MBOX) {
        aGraphic = Entry(static_cast<u16>(MenuIndex[IDLE_ANIMATION] + w + frame)).bitmap;
      } else if (w < LK_WALLPAPER_FILE) {
        const t_MboxImageInfo* m = Mbox_GetImageInfo(static_cast<u16>(w - LK_WALLPAPER_MBOX));
        if (m == nullptr) {
          aGraphic = nullptr;
        } else {
          // The image is centred on x 64 and y 62: 100 x 80 is placed at 64 - 50 = 14 and 62 - 40
          // = 22.
          awidth = m->width, aheight = m->height > 126 ? s16{126} : m->height;
          ax_pos = static_cast<s16>(64 - awidth / 2), ay_pos = static_cast<s16>(62 - aheight / 2);
          asize = m->size, abit_size = m->bit_size, aversion = m->version, aduration = 1000, arop = 0;
          aGraphic = Mbox_GetImageFrame(static_cast<u16>(w - LK_WALLPAPER_MBOX), asize, 0);
        }
      } else {
        WallpaperFile(frame);
      }
    }
  } else {
    aGraphic = nullptr, aduration = END;
  }
  if (aduration == END) EndOfSequence(id);
}

void lk_StartAnimation(u8 vp_Id) {
  AnimationTimerId = vp_Id;
  AnimationTimerV = 0;
  DisplayAnimation(0);
  if (aduration == END || AnimationTimerId == 0) return;
  Draw(arop);
  lk4_9LcdInvalidate(ax_pos, ay_pos, awidth, aheight, 0, 0);
  if (aduration != 0) StartTimer(aduration);
}

// The old timer is stopped first because a frame with duration 0 starts no new one. Unlike
// lk_StartAnimation, this invalidates no area.
void lk_RestartAnimation(u8 vp_Id, u8 vp_Frame) {
  RtkStopTimer(lk_TimerId(TIMER_ANIMATION));
  AnimationTimerId = vp_Id;
  AnimationTimerV = vp_Frame;
  DisplayAnimation(vp_Frame);
  if (aduration == END || AnimationTimerId == 0) return;
  Draw(arop);
  if (aduration != 0) StartTimer(aduration);
}

void lk_ShowMenuAnimation(u8 vp_Id) {
  if (vp_Id < MENU1_ANIMATION || vp_Id > MENU8_ANIMATION) return;
  AnimationTimerId = vp_Id;
  AnimationTimerV = 0;
  DisplayAnimation(0);
  Draw(arop);
  StartTimer(aduration);
}

u8 lk_IdleFrameRop() { return gv_wallpaper < LK_WALLPAPER_MBOX ? 24 : 25; }

u8 ani_timer_display(t_me* p_me, t_me*, u8 v_Return) {
  ++AnimationTimerV;
  if (aduration == END) {
    RtkStopTimer(lk_TimerId(TIMER_ANIMATION));
    AnimationTimerV = 0, AnimationTimerId = 0;
    if (p_me != nullptr) p_me->v_TimerId = 0;
    return v_Return;
  }
  const u8 id = AnimationTimerId;
  if (id == IDLE_ANIMATION && gv_wallpaper >= LK_WALLPAPER_FILE && aduration != 0) {
    // A count of 0 cannot be a modulus; the loader then converts the file's first picture whatever
    // the number is.
    if (g_vNumOfFrames != 0) AnimationTimerV = static_cast<u8>(AnimationTimerV % g_vNumOfFrames);
  } else if (id == MBOX_ANIMATION) {
  } else if (id == 0 || id > POWERON_TIMER) {
    AnimationTimerV = 0;
    return 0;
  } else if (gv_wallpaper >= LK_WALLPAPER_MBOX && gv_AniOrPicture == 1) {
    AnimationTimerV &= 3;
    if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "ani_timer_display(TimerV = %d)", AnimationTimerV);
  } else {
    // Of the ids that get here only 22 lies outside the table; it takes the 0 and ends in the
    // defense call.
    const u8 n = id < LK_NB_ANIM_IDS ? NumOfAniFrame[id] : 0;
    if (n == 0) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, LK_GD_NO_FRAMES);
      AnimationTimerV = 0;
      return 0;
    }
    AnimationTimerV = static_cast<u8>(AnimationTimerV % n);
  }
  if (id == CALLING_ANIMATION) {
    // No frame is loaded: once the call is alerted the frame number is at
    // least 5.
    if (cal4_26AlertIndReceived()) {
      if (AnimationTimerV < 5) AnimationTimerV = 5;
    } else if (AnimationTimerV == 5) {
      AnimationTimerV = 0;
    }
  } else {
    DisplayAnimation(AnimationTimerV);
    if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "DisplayAnimation 14  AniTimer [%d]", AnimationTimerV);
  }
  if (aduration == END) return v_Return;
  switch (id) {
    case IDLE_ANIMATION:
      lk1_4idle_screen();
      // The copy has to come after the idle screen is composed and before the frame is drawn,
      // because lk_IdleFrameRop's operation puts the frame under the contents of screen memory 3.
      CopyMemToMem(Position_t{0, 111, 128, 17}, 3, 0);
      Draw(lk_IdleFrameRop());
      lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
      break;
    case CALLING_ANIMATION:
    case CALLED_ANIMATION:
    case AUTOREDAIL_ANIMATION:
      Draw(0);
      if (gv_AlsLine_info != 0) lk_DspAlsLineInfo(static_cast<u8>(gv_AlsLine_info - 1));
      lk4_9LcdInvalidate(ax_pos, ay_pos, awidth, aheight, 0, 0);
      break;
    case SMS_SENDING_ANIMATION:
      Draw(0);
      lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
      break;
    case MMS_RETRIEVING_ANIMATION:
    case MMS_RETRIEVING_ANIMATION_WHITE:
      Draw(0);
      FillBoxColorInvalid(0, 79, 128, 61, LcdPattern != 0 ? 0xFFFF : 0x0000);
      MmsProgress(TXT_MMS_RETRIEVING);
      lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
      break;
    case MMS_SENDING_ANIMATION:
    case MMS_SENDING_ANIMATION_WHITE:
      Draw(0);
      MmsProgress(TXT_MMS_SENDING);
      lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
      lk4_9LcdInvalidate(ax_pos, ay_pos, awidth, static_cast<s16>(aheight + MMS_BAR_EXTRA), 0, 0);
      break;
    default:
      Draw(arop);
      if (id == OFF_ANIMATION && gv_Lowbattery_off != 0) {
        const char* t = lk_get_text(TXT_LOW_BATTERY_OFF);
        if (gv_TextLanguage == 0)
          lk4_10WriteWindow1(0, 15, 128, 15, 4, t, static_cast<int>(std::strlen(t)), 0xA6, 0, 0, 0, 0);
        else
          lk4_10WriteWindow1(0, 15, 128, 16, 7, t, static_cast<int>(std::strlen(t)), 0xA6, 0, 0, 0, 0);
      }
      lk4_9LcdInvalidate(ax_pos, ay_pos, awidth, aheight, 0, 0);
      break;
  }
  bool restart = true;
  // A media box picture is still, so its timer is not started again; a file goes on only while it
  // has a duration.
  if (id == IDLE_ANIMATION && gv_wallpaper >= LK_WALLPAPER_MBOX)
    restart = gv_AniOrPicture == 1 || (gv_wallpaper >= LK_WALLPAPER_FILE && aduration != 0 && aduration != END);
  if (restart) StartTimer(aduration);
  return v_Return;
}

void DisplayAnimIcon(u8 frame) {
  AnimIrop = 0;
  const u16 slot = AnimIconTimerId < 6 ? AnimIconIndex[AnimIconTimerId] : 0;
  // An entry past the table is treated like an end marker: the timer stops and the id becomes 0,
  // which lk8_MccDspAnimIcon checks before drawing.
  const u16 i = static_cast<u16>(slot + frame);
  if (i >= LK_NB_ANIM_ICON_FRAMES) {
    AnimIduration = END;
  } else {
    const IconTable_t& r = AnimIconTable[i];
    AnimIx_pos = r.x, AnimIy_pos = r.y, AnimIwidth = r.width, AnimIheight = r.height;
    AnimIsize = static_cast<u16>(r.size), AnimIbit_size = r.bit_size, AnimIversion = r.version;
    AnimIduration = r.duration, AnimIGraphic = r.bitmap;
  }
  gs_look.s_me.v_ITimerId = static_cast<u8>(AnimIconTimerId);
  if (AnimIconTimerId >= 3 && AnimIconTimerId <= 6) AnimIrop = 7;
  if (AnimIduration == END) {
    RtkStopTimer(lk_TimerId(TIMER_ICON));
    AnimIconTimerV = 0, AnimIconTimerId = 0;
    gs_look.s_me.v_ITimerId = 0;
  }
}

void CalculatorDisplayIcon(u8) {
  const IconTable_t& r = CalculatorTable[CalculatorTimerId < LK_NB_CALC_PICTURES ? CalculatorTimerId : 0];
  Ix_pos = r.x, Iy_pos = r.y, Iwidth = r.width, Iheight = r.height;
  Isize = static_cast<u16>(r.size), Ibit_size = r.bit_size, Iversion = r.version, Iduration = r.duration;
  IGraphic = r.bitmap;
  Irop = 0;
}
