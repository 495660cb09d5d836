// Screen memory of the look: drawing surfaces, fills and copies, rectangle
// algebra, the image drawers of every format version, the run-length and
// compressed picture decoders, and the image resources (icon table and
// animation tables). The display driver calls the drawers and the fill
// through bitmap_drawFuncColor and dsc0_FillBox (declared in dsc0mmi.h).
#pragma once

#include "dsc0mmi.h"
#include "dscr.h"

// ---------------------------------------------------------------- shared types

typedef struct st_Position {
  u16 x, y, w, h;
} Position_t;

// Skin in use: 0 the dark skin, any other value a light one.
extern u8 LcdPattern;

// ---------------------------------------------------------------- surfaces

enum : int { LK_FRAME_BYTES = 32768, LK_BACKGROUND_FRAME = 3 };
enum : u8 { LK_SURFACE_FIRST_STRIP = 16, LK_SURFACE_LAST_STRIP = 19 };

// Storage and size of a surface: frames 0 to 3 (those with storage) and the
// strips 16 to 19; null for any other id.
u16* lk_Surface(u8 vp_ScreenId, int* pp_Width, int* pp_Height);

// Copies Pos of frame SRC_MEM to the same place of frame DST_MEM, clipped to
// the frame; nothing when either frame has no storage.
void CopyMemToMem(Position_t Pos, u8 SRC_MEM, u8 DST_MEM);

// ---------------------------------------------------------------- rectangles

// All four bounds inclusive.
struct rect_t {
  s32 left, top, right, bottom;
};
struct PT {
  s32 x, y;
};

PT _PT(s32 x, s32 y);
int _PtInRect(const rect_t* rc, PT pt);
int _RcInRc(const rect_t* R1, const rect_t* R2);
int _RcOutRc(const rect_t* R1, const rect_t* R2);
int _IsEnableMerge(const rect_t* r1, const rect_t* r2);
void MergeRect(rect_t* out, const rect_t* r1, const rect_t* r2);
// One to three rectangles covering the union of Rc1 and Rc2.
void RectMake(rect_t* Lst, int* nb, const rect_t* Rc1, const rect_t* Rc2);
void SubstractRect(rect_t* Out, const rect_t* Dest, const rect_t* Src);

// ---------------------------------------------------------------- drawers

// Colour keys and named colours of the drawers.
enum : u16 {
  LK_MAGENTA_KEY = 0xF81F,
  LK_GREEN_KEY = 0x07E0,
  LK_RED_KEY = 0xF800,
  LK_LIGHT_GREY = 0xC618,
  LK_DARK_GREY = 0x8410,
};
enum : int { LK_INDICATOR_ROWS = 14 };

// Bytes of pixel data a drawer needs for a picture of that format and size
// (0 for the formats without a size rule: 7, 9, 11, 12).
u32 lk_BitmapBytes(u8 vp_Version, s16 vp_Width, s16 vp_Height);

// Run-length pictures decode here, and compressed ones through the pool.
enum : int { LK_DECODED_BYTES = 32768, LK_MEMPOOL_BYTES = 40000 };
extern u8 Decoded_Image[LK_DECODED_BYTES];
extern u8 mempool[LK_MEMPOOL_BYTES];

// Decodes a run-length stream of vp_Size bytes into Decoded_Image (32768
// bytes); 0 (NO_ERRORS) with the bytes produced in *pp_Produced, or
// ERROR_SIZES (4) for a stream that is cut short, whose pixels would pass
// the output or that gives fewer than width x height pixels (nothing to
// draw then).
u8 RLEDecoder(u8* Decoded_Image, const u8* Input_image, s16 width, s16 height, u32 vp_Size,
              u32* pp_Produced);

// ---------------------------------------------------------------- compressed pictures

enum OP_TYPE : u8 {
  RGB_565 = 0,
  RGB_666 = 1,
  RGB_444R = 2,
  RGB_R444 = 3,
  BMP_666R = 4,
  BMP_888R = 5,
  BMP_4 = 6,
  BMP_8 = 7,
  BMP_8G = 8,
  BMP_24 = 9,
};
enum FAST_ERROR_CODE : s32 {
  NO_ERRORS = 0,
  ERROR_NOT_FAST = 1,
  ERROR_OUTOFMEMORY = 2,
  ERROR_LIMITATION = 3,
  ERROR_SIZES = 4,
  ERROR_NO_SUPPORT = 5,
};
struct POSITIONINFO {
  u32 X, Y;
};
struct SIZEINFO {
  u32 Width, Height;
};
// Src_Buf_Len bounds every read of the stream.
struct SRCBUFINFO {
  const u8* Src_Buf_Ptr;
  u32 Src_Buf_Len;
  POSITIONINFO Position;
};
struct FRAMEBUFINFO {
  u8* LCD_Buf_Ptr;
  SIZEINFO Size;
};
struct MEMPOOLINFO {
  u8* MEM_Pool_Ptr;
  u32 Size;
};

enum : u32 {
  LK_FAST_HEAD = 780,       // magic, sizes, token count, palette
  LK_BMP_HEAD = 54,
  LK_BMP_PIXELS = 1078,     // header and 256-entry palette
  LK_FAST_MAX_SIDE = 255,   // the writers read one byte of width and height
};

s32 FastImageDecode(const SRCBUFINFO* src, const FRAMEBUFINFO* frame, const MEMPOOLINFO* pool, u8 optype);
s32 Fast_BMP_Decode(const SRCBUFINFO* src, const MEMPOOLINFO* pool);
s32 Fast_LCD_Decode(const SRCBUFINFO* src, const FRAMEBUFINFO* frame, const MEMPOOLINFO* pool, u8 optype);
void Fast_getHeader(const u8* stream, u8* bmp);
// Decodes the tokens into out (at most vp_OutLen bytes); the bytes written,
// or -ERROR_SIZES when the stream or the output is too short.
s32 FastDecoder(const u8* stream, u32 vp_Len, u8* out, u32 vp_OutLen);
void fastwriteraw565(const u8* bmp, u8* dst, u32 frameWidth, u32 skip);
void fastwriteraw666(const u8* bmp, u8* dst, u32 frameWidth, u32 skip);
void fastwriteraw444(const u8* bmp, u8* dst, u32 frameWidth, u32 skip);
s32 GetFastImageMemSize(const SRCBUFINFO* src, u8 optype);
s32 fastimagegetinfo(const SRCBUFINFO* src, u32* width, u32* height);

// ---------------------------------------------------------------- image resources

struct IconTable_t {
  s16 x, y;
  s16 width, height;
  u32 size;
  u8 bit_size;
  u8 version;
  const u8* bitmap;
  u16 duration;
};
// Indices of IconTable that the look names.
enum : u16 {
  ICON_MENU_BACKGROUND = 0,
  ICON_INDEX = 24,
  ICON_LISTINDEX_RADIO_ON_16 = 25,
  ICON_LISTINDEX_RADIO_OFF_16 = 26,
  ICON_SET02_NUMBACK = 35,
  ICON_SET02_NUMBACK_ACTIVE = 36,
  ICON_SET02_POPUP = 59,
  ICON_SET02_POPUP_TITLE = 60,
  ICON_SET02_POPUP_SOFT = 61,
  ICON_SET02_VALUE_LEFT = 76,
  ICON_SET02_VALUE_RIGHT = 77,
  ICON_SET02_MAINMENU_TITLE = 81,
  ICON_SET02_SUBMENU_TITLE = 82,
  ICON_SET02_SMS_INBOX_LEFT_ARROW = 114,
  ICON_SET02_SMS_INBOX_RIGHT_ARROW = 115,
  ICON_SET02_SMS_INBOX_LEFT_NO_ARROW = 116,
  ICON_SET02_SMS_INBOX_RIGHT_NO_ARROW = 117,
  ICON_SET02_SMS_INBOX_LINE = 118,
  ICON_SMS_READ_LOCK = 128,
  ICON_SMS_UNOPENED_LOCK = 129,
  ICON_MSG_CUT_SOUND_BG = 156,
  NB_ICON_INDEX = 157,
};
enum : u16 { LK_STILL = 0xFFFF };
extern const IconTable_t IconTable[NB_ICON_INDEX];

struct t_Image {
  u16 nb_frame;
  const IconTable_t* p_FirstImg;
  u8 v_Target;
};
enum : u16 { LK_NB_ANIM_OGM = 13, LK_NB_ANIM_BINARY = 34 };
extern const t_Image Animation_Table_Ogm[LK_NB_ANIM_OGM];
extern const t_Image Animation_Table_Binary[LK_NB_ANIM_BINARY];

// Frame animations (40 records), the skin-1 message-sending frame, the
// animated icons' frames (no picture) and the calculator's pictures.
enum : u16 { LK_NB_ANIM_FRAMES = 40, LK_NB_ANIM_ICON_FRAMES = 5, LK_NB_CALC_PICTURES = 10 };
extern const IconTable_t AnimationTable[LK_NB_ANIM_FRAMES];
extern const IconTable_t Set02_SMSSendingPattern;
extern const IconTable_t AnimIconTable[LK_NB_ANIM_ICON_FRAMES];
extern const IconTable_t CalculatorTable[LK_NB_CALC_PICTURES];
// The alternate line's marks (line 1, line 2) over the call screens, format
// 6 with the magenta key.
enum : u16 { LK_NB_ALS_MARKS = 2 };
extern const IconTable_t MainAlsIconTable[LK_NB_ALS_MARKS];
// The indicator bar's pictures: each indicator's steps in id order, format 6
// on the magenta key, at the indicator's place in rows 0 to 13.
enum : u16 { LK_NB_INDICATOR_PICTURES = 50 };
extern const IconTable_t IndicatorTable[LK_NB_INDICATOR_PICTURES];
// The organiser screens' pictures, each at its place (the check boxes at
// the caller's); their indices in the icon enumeration are not given, so
// they have a table of their own.
enum : u16 {
  ICON_WORLDMAP_2 = 0,
  ICON_WORLDTIME_DST,
  ICON_ALARM_16,
  ICON_NOALARM_16,
  ICON_LISTINDEX_CHECK_ON_13,
  ICON_LISTINDEX_CHECK_OFF_13,
  ICON_ALARM_OUT_01,
  LK_NB_ORG_PICTURES
};
extern const IconTable_t OrganiserTable[LK_NB_ORG_PICTURES];
// The EMS preset objects: 32 pictures of 16 x 16 (format 1, one bit); 25
// animations of four frames, animation n from frame 4n: 0-14 of 48 x 48
// (format 6 on the magenta key, at 40, 33), 15-24 of 16 x 16 (format 1, at
// 56, 60), 500 ms a frame. The SMS view's icons: SIM and phone memory, the
// melody (format 6 on the magenta key).
enum : u16 { LK_NB_EMS_PICTURES = 32, LK_NB_EMS_ANIM_FRAMES = 100 };
extern const IconTable_t EmsPictureTable[LK_NB_EMS_PICTURES];
extern const IconTable_t EmsAnimationTable[LK_NB_EMS_ANIM_FRAMES];
enum : u16 { ICON_SMS_STORE_SIM = 0, ICON_SMS_STORE_PHONE, ICON_SMS_MELODY, LK_NB_SMS_ICONS };
extern const IconTable_t SmsIconTable[LK_NB_SMS_ICONS];

enum : u8 { LK_STORE_OGM = 1, LK_STORE_MBOX = 2, LK_STORE_BINARY = 3 };

struct t_DspImage {
  u8 v_Type;
  u8 v_StoreType;
  u8 v_Target;
  u16 v_mode;
  u8 v_rop;
  u16 v_AniId;
  u16 v_BkColor;
  u16 v_CurFrame;
  u16 v_nbFrame;
  u16 v_TimerId;
  Position_t s_Pos;
  IconTable_t s_CurrentFrameImage;
  u8 nbParent[6];
  u8 nbChild[6];
};

void lk_get_image_info(t_DspImage* p_Data, u8 v_StoreType, u16 v_AniId);
u16 lk_get_image_frame_info(IconTable_t* p_AnimData, u8 StoreType, u16 v_AniId, u16 nframe);
void lk_set_image_position(t_DspImage* p_Data, u16 x, u16 y, u16 w, u16 h, u16 cmd);
