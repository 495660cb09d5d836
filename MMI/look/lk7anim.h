// Frame animations, animated icons, calculator pictures and the user's
// wallpaper file.
#pragma once

#include "lk5menu.h"
#include "lk9int.h"

enum : u8 {
  NO_AINMATION, MENU1_ANIMATION, MENU5_ANIMATION = 5, MENU_ORG_ANIMATION, MENU6_ANIMATION, MENU8_ANIMATION = 9,
  ON_ANIMATION, OFF_ANIMATION, IDLE_ANIMATION, CALLING_ANIMATION, CALLED_ANIMATION, SMS_SENDING_ANIMATION,
  MMS_RETRIEVING_ANIMATION, MMS_RETRIEVING_ANIMATION_WHITE, MMS_SENDING_ANIMATION, MMS_SENDING_ANIMATION_WHITE,
  WALLPAPER_ANIMATION, AUTOREDAIL_ANIMATION, POWERON_TIMER, START_ANIMATION, MBOX_ANIMATION, MAX_ANIMATION
};
enum : u8 { LK_NB_ANIM_IDS = 22 };
extern const u16 MenuIndex[LK_NB_ANIM_IDS];
extern const u8 NumOfAniFrame[LK_NB_ANIM_IDS];
extern const u16 AnimIconIndex[6];

// The current frame.
extern s16 ax_pos, ay_pos, awidth, aheight;
extern u32 asize;
extern u8 abit_size, aversion, arop;
extern const u8* aGraphic;
extern u16 aduration;
extern u8 AnimationTimerV;  // the frame number


// Wallpaper: below 5 built in, 5 to 49 the media box, 50 and above the file.
enum : u8 { LK_WALLPAPER_MBOX = 5, LK_WALLPAPER_FILE = 50 };
extern u8 gv_wallpaper, gv_WallpaperIndex, gv_AniOrPicture;
extern u16 g_vNumOfFrames;  // gv_ImageListIndex: lk5menu.h
enum : u32 { LK_GRAPHIC_BUFFER = 49152, LK_GRAPHIC_BUFFER2 = 34816 };
extern u8 ga_GraphicBuffer[LK_GRAPHIC_BUFFER];
extern u8 ga_GraphicBuffer2[LK_GRAPHIC_BUFFER2];
extern const char k_WallpaperFile[];
extern u8 CalculatorTimerId;
extern u8 gv_AlsLine_info;

enum : u32 { LK_GD_NO_FRAMES = 0x86090632u };

// Ticks of a frame of vp_Ms milliseconds, and their precision.
u32 lk_AnimPrecision(u32 vp_Ms);

// The wallpaper file's 76-byte header.
enum : u32 { LK_WP_HEADER = 76, LK_WP_MAX_HEIGHT = 97 };
typedef struct st_lk_WpHeader {
  u16 width, height;
  u32 length;
  u8 bit_size, version;
  u16 duration, frames;
  u8 raw, image_type;
} t_lk_WpHeader;
enum : u8 { LK_WP_OK, LK_WP_SHORT, LK_WP_TOO_WIDE, LK_WP_TOO_BIG, LK_WP_DATA_TOO_LONG, LK_WP_READ_FAILED,
            LK_WP_DECODE_FAILED };
// Checks and unpacks the header: width at most 128, width x height x 2
// within ga_GraphicBuffer, data length within ga_GraphicBuffer2.
u8 lk_ParseWallpaperHeader(const u8* pp_Bytes, u32 vp_Len, t_lk_WpHeader* pp_Header);
// Where the file's bytes come from: vp_Len bytes at vp_Offset into pp_Buf,
// false when they cannot all be read.
typedef bool (*t_lk_WpRead)(void* pp_Ctx, u32 vp_Offset, u8* pp_Buf, u32 vp_Len);
// Loads frame vp_Frame of the file into the current frame (algorithm of the
// wallpaper file); LK_WP_OK or why nothing was loaded.
u8 lk_LoadWallpaperFrame(t_lk_WpRead pp_Read, void* pp_Ctx, u16 vp_Frame);

void DisplayAnimation(u8 AnimationTimerV1);
u8 ani_timer_display(t_me* p_me, t_me* s_me_save, u8 v_Return);
// The raster operation of an idle frame: the frame under the idle screen's
// texts and bars (screen memory 3, keyed), for a built-in wallpaper on the
// whole screen, for any other picture with the paper around it.
u8 lk_IdleFrameRop();
bool Is_callanimation(u8 vp_Id);
void DisplayAnimIcon(u8 AnimIconTimerV1);
void CalculatorDisplayIcon(u8 IconTimerV1);
// Starts animation vp_Id at frame 0: loads, draws and times it.
void lk_StartAnimation(u8 vp_Id);
// A stored animation brought back: frame vp_Frame of vp_Id loaded, drawn
// with its own raster operation and timed again.
void lk_RestartAnimation(u8 vp_Id, u8 vp_Frame);
// The main grid's highlighted picture: frame 0 of menu animation vp_Id (1 to
// 9) drawn at its place, TIMER_ANIMATION started with its duration.
void lk_ShowMenuAnimation(u8 vp_Id);
