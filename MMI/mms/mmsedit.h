// MMS module: the edit session around the editor model (its start and stop
// by the way a message is begun, the slide information to and from the
// engine, a forwarded message's slides, the read-reply text, calls) and the
// screens the actions draw.
#pragma once

#include "mms.h"

#include "evmgr.h"  // EV_S_SLIDE_INFO
#include "mmsalert.h"
#include "mmstask.h"

// ---- Edit session ---------------------------------------------------------------------------------

// Opens a session for gv_MmsEditorMode (the source is the box view's
// selected header): the model, its subject and recipients, the mode reduced
// to create, forward or read reply, and the store entry's create request.
// 0 when a model already exists.
u8 mms3_0EditScreenStart();
// The editor opened by the SMS module (TASK_MMS_WRITE_MMS_RETURN): a create
// start then takes the page text handed over (mms3_SetEditorPageText).
enum : u8 { MMS_WRITE_MMS_RETURN_SMS = 12 };
// The text handed over into pp_Out (MMS_TEXT_MAX + 1 bytes) when vp_Use and
// one is there; it is gone afterwards either way.
bool mms3_TakeEditorPageText(char* pp_Out, bool vp_Use);
// Closes it: an unsaved, unsent message's store entry is deleted, the engine
// told to leave, the model released.
void mms3_1EditScreenStop();
// A draft or outbox message edited (forward mode) is a copy: the source is
// deleted when the copy is sent or saved, and the context takes the copy.
void mms3_73DeleteCopiedMessage();
u8 mms3_5GetEditPageCurrentItem();
// The offered slide time of a t_MmsPageEffectDuration index in ms (0: none).
enum : u8 { MMS_PAGE_EFFECT_TIMING_LIMITLESS = 5 };
u32 mms3_6GetSlideDuration(u8 vp_Index);
// The engine's slide information into the current slide (timing and text
// effect).
void mms3_7_1SlideInfoToPage(const EV_S_SLIDE_INFO& rp_Info);
// The current slide's effects (part 0 or 1) and/or timing (part 0 or 2)
// to the engine.
void mms3_8SetCurrentSlideInfo(u8 vp_Part);
// 51,200 less the message plus the current slide's sound and 96 bytes.
u32 mms3_205MmsGetAvailableSoundSize();
// A non-zero time replaces a non-zero slide time.
void mms3_242SetPageDurationUpdate(u8 vp_Seconds);
// Seconds of an AMR voice clip, rounded up (mms3amr.cpp); 0 for a file
// that is no whole AMR file.
u8 mms3_241GetSoundDuration(u16 vp_Folder, const char* pp_Name, u32 vp_Size);
// The read-reply text onto the current slide, to the engine as UCS-2.
void mms3_80InsertReadReplyMessage();
void mms3_86GeneralInformationPopupFlagInit();
// Releases picture slots vp_First to vp_Last.
void mms3_27PictureMemoryFree(u8 vp_First, u8 vp_Last);
// The store entry's create reply (the new id); the document is created or,
// for a forward, opened.
void mms3_EditEntryCreated(u32 vp_MessageId);
// The first slide of a created document: the new slide, its timing and, for
// a read reply, the text.
void mms3_EditDocCreated();
// A new slide beside the engine's current one with the current page's
// timing (the session's record in the message parameter, where the engine
// reads it).
void mms3_EditInsertSlide(EV_E_NEWSLIDE_POS vp_Position);
// A UTF-8 text as the current slide's text (the session's UCS-2 string
// record, at most MMS_TEXT_MAX + 1 characters).
void mms3_EditInsertText(const char* pp_Text);

// The session's engine records (no-op free functions: statics).
struct t_MmsEditContext {
  EV_S_NEWSLIDE_INFO v_NewSlideObject;
  EV_S_SLIDE_INFO v_CurrentSlideInfo;
  EV_S_STRING s_SafeString;
  UCS2 a_SafeText[MMS_TEXT_MAX + 2];
  u8 v_SavedEditorMode;
};
extern t_MmsEditContext gs_MmsEditContext;
// Text effect codes and the engine's values.
enum : u8 { MMS_TEXT_COLOR_BLACK = 0, MMS_TEXT_COLOR_BLUE, MMS_TEXT_COLOR_GREEN, MMS_TEXT_COLOR_RED,
            MMS_TEXT_COLOR_YELLOW };
enum : u8 { MMS_TEXT_FORMAT_LEFT = 0x01, MMS_TEXT_FORMAT_RIGHT = 0x02, MMS_TEXT_FORMAT_LARGE = 0x04,
            MMS_TEXT_FORMAT_SMALL = 0x08, MMS_TEXT_FORMAT_STYLE = 0x40 };
u16 mms3_TextColour(u8 vp_Color);
u8 mms3_TextFormat(u8 vp_Size, u8 vp_Style, u8 vp_Align);
// The new message header of the create request.
extern MM_S_MESSAGE_HEADER gs_MmsNewMessageHeader;
void mms3_2InitMessageFields(MM_S_MESSAGE_HEADER* pp_Header);
// The create request of the store entry (Part of the module's requests).
void mms2_20MapiMmsctrMMCreateMessageEntryReq(t_MMIEventStruct* pp_Handle, MM_S_MESSAGE_HEADER* pp_Header);
extern t_MMIEventStruct gs_MmsCreateMsgMMIEventHandle;

// ---- Screens --------------------------------------------------------------------------------------

// The editor screen of gp_MmsEditPage: rows from v_FirstItem, scroll bar,
// "New [nKB]" arrow title, "Add"/"Options" with the page counter.
void mms1_0EditScreen();
// Ends the animated picture: its copy and decoder data released, its timer
// stopped (nothing while none runs).
void mms1_47StopAnimatedGif();
// An icon of the table at (x, y); a plain 16-bit bitmap of w x h; both with
// the raster mode (7: white is clear).
void mms1_00MC_LK_GRAPHIC_DSPINVALID_MmsIconTableXY(s16 x, s16 y, u8 vp_Icon, u8 vp_Mode);
void mms1_00MC_LK_GRAPHIC_DSPINVALID(s16 x, s16 y, s16 w, s16 h, const u8* pp_Bitmap, u8 vp_Mode);
// "%d KB" with the kilobytes rounded up.
void mms1_00SetFileSizeToSizeString(char* pp_Out, size_t vp_Room, u32 vp_Bytes);
// Shortens the text in place to vp_Width pixels of the font ("..").
void mms1_00ReduceStringToFitWidth(char* pp_Text, u8 vp_Font, u16 vp_Width);
// The memory-status screen from gs_MmsMemoryStatusScreen.
void mms1_2DisplayMsgMemoryStatus();

// ---- Detail screens -------------------------------------------------------------------------------

enum : u8 { MMS_DETAIL_LINES = 100, MMS_DETAIL_CHARS = 32, MMS_TEXT_LINES = 100 };
enum : u16 { MMS_DETAIL_TEXT = 256 };
// Line styles: a label on its band, a value, a check-box line.
enum : u16 { MMS_DETAIL_LABEL = 0x049D, MMS_DETAIL_VALUE = 0x1101, MMS_DETAIL_CHECK = 0x1001 };
struct t_MmsDetailScreen {
  u8 v_MmsDetailTotalLine;
  u8 v_MmsDetailCurrentLine;        // the first line shown
  u8 v_MmsDetailOnlyTextLineEnd;    // the first check-box line
  u8 a_MmsDetailScreenCheckBox[3];  // 1 ticked
  u16 a_MmsDetailScreenStringStatus[MMS_DETAIL_LINES];
  char a_MmsDetailScreenString[MMS_DETAIL_LINES][MMS_DETAIL_CHARS + 1];
};
extern t_MmsDetailScreen* gp_MmsDetailScreen;
// The line starts the last count found.
extern const char* gp_TextLinePointer[MMS_TEXT_LINES];
// Display lines of a UTF-8 text in the font at the width (at most 100).
u16 mms1_00CountTextLineNumber(const char* pp_Text, u8 vp_Font, u16 vp_Width);
// The selected message's properties, the selected notification's lines.
void mms1_3InitMultimediaDetail(t_MmsDetailScreen* pp_Screen);
void mms1_7InitMsgNotification(t_MmsDetailScreen* pp_Screen);
// Five lines from the first one shown, with the lines' scroll bar.
void mms1_4DisplayMultimediaDetail(const t_MmsDetailScreen* pp_Screen);
// One line up (not above the first) or down (while 6 lines remain from the
// first shown).
void mms1_4_1ScrollDetail(t_MmsDetailScreen* pp_Screen, bool vp_Down);

// ---- Media screen -----------------------------------------------------------------------------------

// A sound is shown fogged when it cannot be played or is 245,760 bytes or
// larger.
bool mms1_9_1SoundShownFogged(u16 vp_Type, const u8* pp_Data, u32 vp_Size);
// The current picture or sound of gs_CutMedia (gv_MmsMediaType 1: picture).
void mms1_9MediaScreen();

// ---- Message-box list ---------------------------------------------------------------------------

struct t_MmsIconListMenu;
// The status icon of a box's row (t_MmsIcon).
u8 mms1_35_1MsgBoxIcon(u8 vp_Box, const MM_S_MESSAGE_HEADER& rp_Header);
// The rows on screen of the open box from the sorted header list.
void mms1_35MsgBoxIconListMenuInitialize(t_MmsIconListMenu* pp_List);
// The viewer's title (ga_MmsMsgTitle): the selected message's subject as
// its box row shows it; without one, in the inbox the message's changed
// subject field, else "(No subject)".
void mms1_36MsgBoxPreviewIconListMenuInitialize(t_MmsIconListMenu* pp_List);
// Draws a list (classes 0 and 2): rows, current row, icons, texts, the
// current row's value box, the scroll bar.
void mms1_26IconListMenuView(t_MmsIconListMenu* pp_List, u8 vp_Mode, u8 vp_Shifting);

// ---- Box session, preview, list providers ----------------------------------------------------

// A box session's start (a trace) and stop (the box view and the header
// list released, the context, message status, delete-all choice, timers
// and file list cleared).
void mms3_25MsgBoxStart();
void mms3_26MsgBoxStop();
// The preview's play screen: the work area cleared, the title "Preview",
// the player's full title asked for.
void mms1_6PreviewScreen();
// The folders' list rows (names, sizes, marks) are the long lists' (mms.h).
enum : u8 { MMS_LIST_TEXT = 45 };

// ---- Picture chooser ----------------------------------------------------------------------------

// The protection flags of the picture and of the message on screen.
extern u8 gv_MmsImageDRMFlag, gv_MmsMessageDRMFlag;
// Splits at the last '.' (the whole text without one); the outputs keep
// whole characters within their rooms; the extension may be null.
void mms1_00Extract_FileName_N_Extension_From_FileString(const char* pp_Name, char* pp_Base, size_t vp_BaseRoom,
                                                        char* pp_Ext, size_t vp_ExtRoom);
// The chooser's rows from picture slots 0 to 2 (thumbnail or the no-image
// card, name without extension or "No image", size); its preview from slot
// 4 (converted and centred, or the no-image card), drawn by
// mms1_26IconListMenuView as class 1.
void mms1_31PictureIconListMenuInitialize(t_MmsIconListMenu* pp_List);
void mms1_32PicturePreviewIconListMenuInitialize(t_MmsIconListMenu* pp_List);

// Closing the MMS folder: the stored contexts of the sending (else the
// retrieving) wait, the MMS key state and the confirmation dropped, an open
// editor suspended, the edit and box sessions stopped, the pop-up flags
// cleared, an animation stopped.
void mms3_120MmsFolderOff();
