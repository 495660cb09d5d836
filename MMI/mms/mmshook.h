// MMS module: its working state and the entries the MMI framework's
// scripts reach (init, request, reply, indication and condition hooks).
#pragma once

#include "mmscommon.h"  // gv_MmsCurrentBearer
#include "mmspick.h"
#include "mmsreply.h"
#include "tfsapp.h"  // TFS_ERROR

// ---- The editor model (present only while a message is composed) -----------------------------

struct t_MmsEditPicture {
  bool v_IsStored;
  u8 v_Type;
  u16 v_ApplicationId, v_ApplicationIdThumb;
  char a_Title[44];
  u16 v_ItemID;
  u8* p_Data;
  u32 v_Size;
};
struct t_MmsEditSound {
  bool v_IsStored;
  u8 v_Type;
  u16 v_ApplicationId;
  char a_Title[44];
  u16 v_ItemID;
  u8* p_Data;
  u32 v_Size;
  u8 v_Duration;
};
struct t_MmsEditText {
  bool v_IsStored;
  char a_Data[251];
};
struct t_MmsEditObject {
  bool v_IsStored;
  u8* p_Data;
};
struct t_MmsEditPage {
  t_MmsEditPage* p_NextPage;
  t_MmsEditPage* p_PreviousPage;
  t_MmsEditPicture s_Picture;
  t_MmsEditSound s_Sound;
  t_MmsEditText s_Message;
  t_MmsEditObject s_vCard, s_vCal;
  struct { u8 v_Timing; } s_PageEffect;
  struct { u8 v_Color, v_Size, v_Style, v_Align; } s_TextEffect;
};
struct t_MmsEditBasePage {
  u8 v_IsSaveMsg, v_IsSendMsg, v_FirstItem, v_LastItem;
  s8 v_CurrentItem;
  u8 v_CurrentPage, v_TotalPage;
  u32 v_SizeOfMsg;
  struct { bool v_IsStored; char a_Title[41]; } s_Subject;
  t_MmsEditPage* p_Page;
};
extern t_MmsEditBasePage* gp_MmsEditPage;
enum : u32 { MMS_MSG_SIZE_MAX = 51200, MMS_EMPTY_MSG_BASE = 397, MMS_EMPTY_PAGE_SIZE = 27, MMS_SESSION_HEAP = 51200 };
// The engine's largest free block and free memory at the last heap check.
extern u32 gv_LargestAvailableMemory, gv_TotalAvailableMemory;

// ---- Recipients, addresses and media of a message ------------------------------------------------

enum : u8 { MMS_MAX_RECIPIENTS = 20, MMS_ADDRESS_LEN = 52 };
struct t_Recipients {
  u8 v_RecipientsIndex;
  u8 v_RecipientsAddressType[MMS_MAX_RECIPIENTS];
  bool v_IsStored[MMS_MAX_RECIPIENTS];
  char s_RecipientsAddress[MMS_MAX_RECIPIENTS][MMS_ADDRESS_LEN];
  char s_RecipientsAddressBuffer[MMS_ADDRESS_LEN];
  char s_RecipientsName[MMS_MAX_RECIPIENTS][MMS_ADDRESS_LEN];
};
extern t_Recipients gs_Recipients;
// The name of the recipient being edited, shared by the recipient actions
// and conditions.
extern char ga_RecipientName[MMS_ADDRESS_LEN];
struct t_MmsCutAddress {
  u8 v_NumberOfENumber;
  char a_ENumber[10][43];
  u8 v_NumberOfEMail;
  char a_EMail[10][52];
  u8 v_NumberOfEUrl;
  char a_EUrl[10][141];
  u8 v_CurrentEIndex;
};
extern t_MmsCutAddress gs_CutAddress;
struct t_MmsCutMedia {
  u8 v_CurrentIndex;
  s32 v_SavedResult;
  bool v_IsChangedName;
  char a_ChangedName[44];
  u8 v_NumberOfPicture;
  u16 a_PictureObjectType[10];  // Q7_E_OBJECT_TYPE (up to 416)
  char a_PictureName[10][44];
  u32 a_PictureSize[10];
  u8* p_PictureData[10];
  u8 v_PictureDRMFlag[10];
  u8 v_NumberOfSound;
  u16 a_SoundObjectType[10];
  char a_SoundName[10][44];
  u32 a_SoundSize[10];
  u8* p_SoundData[10];
  u8 v_SoundDRMFlag[10];
  u8 v_IsMelodyPlayStatus, v_IsMelodyPlaying;
};
extern t_MmsCutMedia gs_CutMedia;
// The handset's own number for read replies.
struct t_MmsFromData {
  bool v_IsAvailable;
  u8 v_Length;
  char a_From[43];
};
extern t_MmsFromData gs_FromData;
struct t_MmsPresetMessage {
  bool v_IsSizeOver, v_IsEmptyMsg;
};
extern t_MmsPresetMessage gs_MmsPresetMessage;

// ---- Navigation, flags and pop-ups ----------------------------------------------------------------

extern u8 gv_MmsWriteMMSReturn, gv_MMSBearerSelected, gv_MmsMemoryReturn,
    gv_MmsMemoryStatusReturn, gv_MmsWriteMaxReturn, gv_MmsCutAddressLocation, gv_MmsMediaType, gv_MmsSettingLocation,
    gv_MmsIsInCallStatus, gv_CurrentServerProfile;
extern u16 gv_ApplicationIdImage, gv_ApplicationIdThumb, gv_ApplicationIdSound, gv_end_key_flag;
extern bool gv_MmsUpdateMsgBox, gv_GeneralInformationPopup_RetrievedReport, gv_GeneralInformationPopup_SentReport,
    gv_GeneralInformationPopup_AutoFail, gv_GeneralInformationPopup_MemFull, gv_GeneralInformationPopup_MsgFull,
    gv_GeneralInformationPopup_ErrorMsg;
extern u8 gv_GeneralInformationPopup_DeliveryReport;
// The delivery reports waiting to be shown.
struct t_MmsDeliveryReport {
  u8 v_Status;
  char a_Address[64];
  t_MmsDeliveryReport* p_Next;
};
struct t_MmsDeliveryReportList {
  u8 v_Count;
  t_MmsDeliveryReport* p_First;
  t_MmsDeliveryReport* p_Last;
};
extern t_MmsDeliveryReportList gs_MmsDeliveryReportList;
// Folder ids of the file helpers: 16 images, 8 the MMS root, 15 voice, 17
// temporary, 18 sounds. The chosen sound's name is gv_MMSSoundFileName
// (settings.h).
enum : u16 { MMS_FOLDER_ROOT = 8, MMS_FOLDER_VOICE = 15, MMS_FOLDER_IMAGE = 16, MMS_FOLDER_TEMP = 17,
             MMS_FOLDER_SOUND = 18 };
// The sound list's remembered position and the media box's chosen melody:
// an index among the current sound folder's files.
extern u16 gv_MmsMelodyFileIndex;

// The context's message status (t_MmsMessageStatus).
extern u8 gv_MmsContextMessageStatus;
// The editor model's start (true when it created one) and release.
bool mms3_1EditStart();
void mms3_2EditStop();

// ---- Hooks ---------------------------------------------------------------------------------------

// The request codes (t_mms_bsrp) and their reply rows.
enum : u8 {
  BSRP_MMS_CHECK_EDITOR_VIEWER = 0, BSRP_MMS_CHECK_PLAY_VIEWER, BSRP_MMS_EDIT_SEND, BSRP_MMS_EDIT_SAVE,
  BSRP_MMS_GET_MESSAGE, BSRP_MMS_GET_TEMPLATES, BSRP_MMS_SET_TEMPLATES, BSRP_MMS_ADD_TEMPLATES,
  BSRP_MMS_DELETE_TEMPLATES, BSRP_MMS_TERMINATE, BSRP_MMS_READ_OWNNUMBER_STATUS, BSRP_MMS_READ_OWNNUMBER,
  BSRP_MMS_CHANGED_PARAMETER_ASER, BSRP_MMS_END,
};
// Where the editor was opened from (t_MmsWriteMMSReturn), for the reply
// of the editor check.
enum : u8 {
  MMS_WRITE_MMS_RETURN_MAIN = 1, MMS_WRITE_MMS_RETURN_MBOX_MMSSOUND = 6, MMS_WRITE_MMS_RETURN_MBOX_VOICE = 7,
  MMS_WRITE_MMS_RETURN_MBOX_MELODY = 8, MMS_WRITE_MMS_RETURN_MBOX_IMAGES = 9,
};
enum : u32 {
  MMS_GD_BAD_REQUEST = 0x7E000101,
  MMS_GD_ILLEGAL_RETRIEVE = 0x7E000100,
  MMS_GD_BAD_REPLY = 0x7E000202,
  MMS_GD_INDICATION = 0x7E000303,
  MMS_GD_BAD_CONDITION = 0x7E000404,
};
// The condition codes (t_mms_if) this module knows: 0 to 131 but 50, 72 and 129.
enum : u16 { MMS_NB_IF = 132 };

// The user melody's 56-byte header: its name (NUL-terminated, at most 36
// characters) from byte 15, its data length (u32, little-endian) at 52.
enum : u8 { MMS_MELODY_HEADER = 56, MMS_MELODY_NAME_AT = 15, MMS_MELODY_NAME_MAX = 36, MMS_MELODY_LENGTH_AT = 52 };
// The header's name plus ".imy" and the data length, checked against the
// file's size (the data follows the header); false for a header whose name
// is empty, unterminated or not a plain file name, or whose length passes
// the file. pp_Name holds 44 bytes.
bool mms0_20ParseMelodyHeader(const u8* pp_Header, u32 vp_HeaderSize, s32 vp_FileSize, char* pp_Name,
                              u32* pp_Length);
// Copies the melody file of the sound folder into the temporary folder
// under its header's name; false (nothing inserted) when a step fails.
bool mms0_21CopyMelodyToTemp(u16 vp_Folder, const char* pp_FileName, char* pp_NewName, u32* pp_Length);

// Sends the own-number list's status and record requests to the phonebook
// supervisor.
void mms2_78ReadOwnNumberStatusReq();
void mms2_79ReadOwnNumberReq();
// Inserts an object of the image or sound folder into the edited message.
void mms2_17MapiMmsctrEVInsertObjectByNameReq(const char* pp_Name);
void mms2_73MapiMmsctrEVInsertSoundObjectByNameReq(const char* pp_Name);
// Picture slots of the chooser: the thumbnail (<name without extension>.bmp
// of the thumbnail folder, 3,120 bytes) or the whole picture of file
// vp_Index of vp_Folder, with its name, size and DRM flag. The file
// helpers' error, 0 when read.
TFS_ERROR mms2_60MmsmediaReadPictureThumbnail(u8 vp_Folder, u8 vp_ThumbFolder, u32 vp_Index, u8 vp_Slot);
TFS_ERROR mms2_61MmsmediaReadPicturePreview(u8 vp_Folder, u32 vp_Index, u8 vp_Slot);
// The chooser's slot vp_Slot read again (the action's code 89): 0 to 2 the
// thumbnails of the visible rows, 3 the page picture's (by its item), 4
// the current item's whole picture; 5 only adopts the page picture's
// folder and reads its file table. A read error empties the slot; a
// picture whose thumbnail file is missing keeps its name and size.
enum : u8 { MMS_PICTURE_PREVIEW = 4, MMS_PICTURE_ADOPT_FOLDER = 5 };
TFS_ERROR mms2_PictureFileOpen(u8 vp_Slot);
