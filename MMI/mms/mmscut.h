// What the user may reuse from a received message: the numbers, e-mail
// addresses and URLs of its sender, recipients and text (gs_CutAddress),
// and copies of its pictures and sounds (gs_CutMedia), saved or played.
#pragma once

#include "evextract.h"
#include "mmstypes.h"
#include "rtkgener.h"

enum : u8 { MMS_CUT_MAX = 10, MMS_CUT_NUMBER_LEN = 42, MMS_CUT_EMAIL_LEN = 51, MMS_CUT_URL_LEN = 140 };
enum : u8 { MMS_CUT_NAME = 44 };
// Text object kinds of the engine's extractable list.
enum : u8 { MMS_TEXT_URL = 2, MMS_TEXT_EMAIL = 4, MMS_TEXT_NUMBER = 8 };
// Classes of mms3_206MmsGetCutMediaType.
enum : u8 { MMS_CUT_PICTURE = 0, MMS_CUT_MIDI = 1, MMS_CUT_SOUND = 3, MMS_CUT_OTHER = 4 };

extern char ga_MmsCutURL[141];

// The extraction's exchange with the engine: the list asked for, the item
// being read and its data (the requests point the controller at them).
struct t_MmsExtractContext {
  u32 v_ExtractRange;
  EV_S_EXTRACTABLE_IN_MESSAGE s_ExtractableInMessage;
  EV_S_OBJECT_INFO s_ObjectInfo;
  PP_S_OBJECT_DATA* p_ObjectData;
};
extern t_MmsExtractContext gs_MmsExtract;

// Both collections of the selected message: its sender, its To and Cc
// recipients but the own number, then the engine's extractable list of the
// whole message (each slide's picture, sound and text objects, then the
// attachments), each item's data read from the engine.
void mms3_10ExtractObjectsInMessage();
// Whether a recipient is the own number: their last 7 characters equal in
// the serving network of country 534, 8 with a stored IMSI of country 454
// or 455, else 9; both must be that long.
bool mms3_10_5IsOwnNumber(const char* pp_Recipient);
// The requests of the extraction (the answers land in gs_MmsContext).
void mms2_15MapiMmsctrEVReadExtractableItemReq();
void mms2_16MapiMmsctrEVGetExtractableListReq();

// A sender's or recipient's address by its kind (8 number, 4 e-mail,
// 2 URL); false when the collection is full.
bool mms3_10_6AddCutAddress(const char* pp_Address);
// A text object of the message text: numbers of fewer than 3 characters
// or digits dropped unless they start with "+", duplicates dropped, URLs
// cut and their scheme lower-cased. False when it was not kept.
bool mms3_10_2ExtractTextObject(u8 vp_Kind, const UCS2* pp_Start, u16 vp_Length);
// A picture or a sound with the message's name for it (UCS-2) and its data
// (copied); the name made safe for a file and given its type's extension;
// a sound's type corrected by its data. False when not kept (full, no
// data, no memory, or the same as an earlier one).
bool mms3_10_3AddCutPicture(Q7_E_OBJECT_TYPE vp_Type, const UCS2* pp_Name, const u8* pp_Data, u32 vp_Size,
                            bool vp_Drm);
bool mms3_10_4AddCutSound(Q7_E_OBJECT_TYPE vp_Type, const UCS2* pp_Name, const u8* pp_Data, u32 vp_Size, bool vp_Drm);
// 1 when the newest picture (kind 1) or sound (kind 2) has the size and
// name of an earlier one: it is then released.
u8 mms3_322MmsIsStoredItem(u8 vp_Kind);

void mms3_66ExtractableMediaMemoryFree();
// Set as wallpaper or ring tone from the saved media: traced only (the
// saved file is set from the media box, which lists the MMS folders).
void mms3_67ExtractableMediaSetAsWallpaper();
void mms3_68ExtractableMediaSetAsRingtone();
void mms3_69ExtractableMediaSavePicture();
void mms3_70ExtractableMediaSaveSound();
void mms3_71ExtractableMediaPlaySound();

u8 mms3_206MmsGetCutMediaType(u16 vp_Type);
// 0 for a SMAF sound and for a MIDI sound the melody driver cannot play,
// else 1.
u8 mms3_215CheckSoundCanPlay(const u8* pp_Data, u32 vp_Size);
// Whether the last sound added can be played (mms3_215CheckSoundCanPlay).
extern u8 gv_MmsSoundPolyCheck;
// Set while a copy of an animated picture is kept for the screen.
extern bool AniGifPlay;
// Clears AniGifPlay and releases the picture codec data of that type.
void mms3_121ImageCodecDealloc(u16 vp_Type);
void mms3_10_1ExtractUrl(char* pp_Text);
void mms3_214CutSpaceInString(char* pp_Text);
void mms3_102gv_ApplicationId_Sound(u8 vp_Sel);
// A file name from a message: no "/", "\" or "..", no leading blank, at
// most 43 bytes and a terminator; "file" when nothing is left.
void mms3_10_7SafeFileName(char* pp_Name);
