// Addresses, pictures and sounds collected from a received message, and
// their saving and playing.
#include <cstdio>
#include <cstring>

#include "melody.h"
#include "hfda.h"
#include "mms.h"
#include "mmsbox.h"
#include "mmscut.h"
#include "mmsdal.h"
#include "mmshook.h"
#include "mmsmedia.h"
#include "mmsvalid.h"
#include "rtkpool.h"
#include "smsscan.h"
#include "spvcomi.h"
#include "tfsapp.h"

// Gathers addresses, pictures and sounds out of the selected message into gs_CutAddress and
// gs_CutMedia, from which they can later be saved or played. mms3_10ExtractObjectsInMessage
// empties both collections, then feeds in the sender, the recipients, the slides and the
// attachments; the adding functions clean the names, copy the data into buffers owned by
// gs_CutMedia and turn away what does not fit. Saving and playing work on the entry at
// v_CurrentIndex, so they need an extraction first. The buffers last until
// mms3_66ExtractableMediaMemoryFree, which also begins each extraction.
char ga_MmsCutURL[141];

namespace {

constexpr u16 k_Pool = 26 | RTK_DYN_NO_TRAP;
enum : u32 { TFS_ATTR_DRM = 0x1000 };

template <typename... A>
void Trace(const char* pp_Format, A... vp_Args) {
  char al_Text[128];
  const int n = std::snprintf(al_Text, sizeof al_Text, pp_Format, vp_Args...);
  // snprintf returns the uncut length, which can exceed the buffer, so the length sent is measured
  // on the text that really fits.
  if (n > 0) mms18_208S2M_Trace(static_cast<u16>(std::strlen(al_Text)), al_Text);
}

// UCS-2 to UTF-8 whole characters within vp_Room bytes and a terminator.
void ToUtf8(const UCS2* s, size_t n, char* o, size_t vp_Room) {
  size_t k = 0;
  for (size_t i = 0; s != nullptr && i < n && s[i] != 0; ++i) {
    const UCS2 u = s[i];
    const size_t w = u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
    // A character that does not fit whole ends the text here, so the output never closes on half a
    // sequence. k stays at most vp_Room, hence the buffer must hold vp_Room + 1 bytes.
    if (k + w > vp_Room) break;
    if (w == 1) {
      o[k++] = static_cast<char>(u);
    } else if (w == 2) {
      o[k++] = static_cast<char>(0xC0 | u >> 6);
      o[k++] = static_cast<char>(0x80 | (u & 0x3F));
    } else {
      // Three bytes carry 4, 6 and 6 bits: 0x20AC gives 0xE2, 0x82, 0xAC.
      o[k++] = static_cast<char>(0xE0 | u >> 12);
      o[k++] = static_cast<char>(0x80 | (u >> 6 & 0x3F));
      o[k++] = static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  o[k] = 0;
}

// UTF-8 back to UCS-2 (vp_Room units with the terminator).
void ToUcs2(const char* s, UCS2* o, size_t vp_Room) {
  size_t k = 0;
  const auto* p = reinterpret_cast<const u8*>(s);
  // The + 1 keeps the last unit free for the terminator.
  while (*p != 0 && k + 1 < vp_Room) {
    if (*p < 0x80) {
      o[k++] = *p++;
    } else if ((*p & 0xE0) == 0xC0 && p[1] != 0) {
      o[k++] = static_cast<UCS2>((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
      p += 2;
    } else if ((*p & 0xF0) == 0xE0 && p[1] != 0 && p[2] != 0) {
      o[k++] = static_cast<UCS2>((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
      p += 3;
    } else {
      // A byte that begins no complete sequence of one to three bytes costs one '_' and one step,
      // so a four-byte character comes out as four of them.
      o[k++] = '_';
      ++p;
    }
  }
  o[k] = 0;
}

// A view into gs_CutAddress, not a copy: raising *count changes the record itself. The width is
// the size of one row in bytes with its terminator.
struct Collection {
  u8* count;
  char* entries;
  size_t width;
};
// Phone and e-mail have their own lists; any other kind lands in the URL list. The widths step
// through the rows as flat memory, so they must equal the row sizes of the arrays in
// gs_CutAddress.
Collection CollectionOf(u8 vp_Kind) {
  switch (vp_Kind) {
    case MMS_ADDRESS_PHONE: return {&gs_CutAddress.v_NumberOfENumber, &gs_CutAddress.a_ENumber[0][0], 43};
    case MMS_ADDRESS_EMAIL: return {&gs_CutAddress.v_NumberOfEMail, &gs_CutAddress.a_EMail[0][0], 52};
    default: return {&gs_CutAddress.v_NumberOfEUrl, &gs_CutAddress.a_EUrl[0][0], 141};
  }
}

bool AddAddress(u8 vp_Kind, const char* pp_Text, bool vp_NoDuplicate) {
  const Collection c = CollectionOf(vp_Kind);
  if (vp_NoDuplicate) {
    // The duplicate test comes before the test for a full list, so a repeated address in a full
    // list is refused without the trace.
    for (u8 i = 0; i < *c.count && i < MMS_CUT_MAX; ++i)
      if (std::strcmp(c.entries + i * c.width, pp_Text) == 0) return false;
  }
  if (*c.count >= MMS_CUT_MAX) {
    Trace("%s", "Max address number is exceeded !!!");
    return false;
  }
  // The count is raised while the row is picked, so the new row is the old count. Copying at most
  // width - 1 bytes over a zeroed row keeps it terminated; a longer address is cut.
  char* e = c.entries + (*c.count)++ * c.width;
  std::memset(e, 0, c.width);
  std::strncpy(e, pp_Text, c.width - 1);
  return true;
}

// The name's extension of 3 to 5 characters after its last ".", or null.
const char* Extension(const char* pp_Name) {
  // The result points at the dot itself: "a.b.jpeg" gives ".jpeg", while "photo.c" gives null
  // because one character is too short.
  const char* d = std::strrchr(pp_Name, '.');
  if (d == nullptr) return nullptr;
  const size_t n = std::strlen(d + 1);
  return n >= 3 && n <= 5 ? d : nullptr;
}

// pp_Name (44 bytes) ends with the type's extension: appended, or put in
// place of its own when vp_Replace; the name is cut to make room.
void WithExtension(char* pp_Name, Q7_E_OBJECT_TYPE vp_Type, bool vp_Replace) {
  char al_Ext[8] = {};
  // A type without a known extension leaves the name as it is, even when a replacement was asked
  // for.
  if (GetFileExtName(vp_Type, al_Ext) == 0) return;
  const char* e = Extension(pp_Name);
  if (e != nullptr && !vp_Replace) return;
  if (e != nullptr) pp_Name[e - pp_Name] = 0;
  const size_t vl_Ext = std::strlen(al_Ext);
  size_t n = std::strlen(pp_Name);
  // The extension has priority over the name: the base is shortened until both fit in MMS_CUT_NAME
  // - 1 bytes. The two loops below can shorten it further.
  if (n + vl_Ext > MMS_CUT_NAME - 1) n = MMS_CUT_NAME - 1 - vl_Ext;
  // Whole UTF-8 characters only, and no dot before the extension's own.
  while (n > 0 && (static_cast<u8>(pp_Name[n]) & 0xC0) == 0x80) --n;
  while (n > 0 && pp_Name[n - 1] == '.') --n;
  std::memcpy(pp_Name + n, al_Ext, vl_Ext + 1);
}

// On success the caller owns the new buffer and must give it back with RtkReleaseMemory. On empty
// input or a failed allocation *pp_Out is left alone, so callers set it to null beforehand.
bool CopyData(const u8* pp_Data, u32 vp_Size, u8** pp_Out) {
  if (pp_Data == nullptr || vp_Size == 0) return false;
  auto* b = static_cast<u8*>(Rtk50_11GetDynMemory(k_Pool, vp_Size));
  if (b == nullptr) return false;
  std::memcpy(b, pp_Data, vp_Size);
  *pp_Out = b;
  return true;
}

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void mms3_10_7SafeFileName(char* pp_Name) {
  char al_Out[MMS_CUT_NAME] = {};
  size_t k = 0;
  // The length is bounded because the field may be full to its last byte without a terminator.
  const size_t n = strnlen(pp_Name, MMS_CUT_NAME);
  for (size_t i = 0; i < n && k < MMS_CUT_NAME - 1; ++i) {
    const char c = pp_Name[i];
    if (c == '/' || c == '\\' || static_cast<u8>(c) < 0x20) continue;
    // The test looks at the last character kept, not the last one read, so dots that become
    // neighbours after a removal still collapse: "a./.b" becomes "a.b".
    if (c == '.' && (k == 0 || al_Out[k - 1] == '.')) continue;  // no leading dot, no ".."
    if (k == 0 && c == ' ') continue;
    al_Out[k++] = c;
  }
  while (k > 0 && (static_cast<u8>(al_Out[k - 1]) & 0x80) != 0) {
    // A character cut at the end of the field goes whole.
    size_t s = k - 1;
    while (s > 0 && (static_cast<u8>(al_Out[s]) & 0xC0) == 0x80) --s;
    // The lead byte tells how long the last character should be. With 0xE2 0x82 at the end, s is k
    // - 2 and the width is 3, so s + 3 passes k and both bytes go.
    const u8 lead = static_cast<u8>(al_Out[s]);
    const size_t w = lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (s + w <= k) break;
    k = s;
  }
  al_Out[k] = 0;
  // A name that lost all its characters still has to name a file.
  if (k == 0) std::strcpy(al_Out, "file");
  // The whole field is written back, so pp_Name must be a buffer of MMS_CUT_NAME bytes however
  // short its text is.
  std::memcpy(pp_Name, al_Out, MMS_CUT_NAME);
}


// Gives 0 for SMAF and for MIDI data whose contents are neither SMF0 nor SMF1. Everything else
// gives 1, an unrecognised format included.
u8 mms3_215CheckSoundCanPlay(const u8* pp_Data, u32 vp_Size) {
  const u16 vl_Format = mmsmedia3_CheckSoundFormat(pp_Data, vp_Size);
  if (vl_Format == MMSMEDIA_FORMAT_SMAF) return 0;
  if (vl_Format == MMSMEDIA_FORMAT_MIDI) {
    const u8 vl_Kind = CheckContentsType(pp_Data, vp_Size);
    if (vl_Kind != MEL_CONTENTS_SMF0 && vl_Kind != MEL_CONTENTS_SMF1) return 0;
  }
  return 1;
}

// Sorts by the declared object type alone, without looking at the data. MIDI is kept apart from
// the other sounds for callers that care; the extraction treats both alike.
u8 mms3_206MmsGetCutMediaType(u16 vp_Type) {
  switch (vp_Type) {
    case EMtMimeJpeg:
    case EMtMimeGif:
    case EMtMimeWbmp:
    case EMtMimePng:
    case EMtMimeBmp: return MMS_CUT_PICTURE;
    case EMtMimeMidi: return MMS_CUT_MIDI;
    case EMtEmsMelody:
    case EMtMimeAmr:
    case EMtMimeSMidi:
    case EAudioWav:
    case EMtSMAF:
    case EMtMp3: return MMS_CUT_SOUND;
    default: return MMS_CUT_OTHER;
  }
}

void mms3_214CutSpaceInString(char* t) {
  if (t == nullptr || (t[0] != ' ' && t[0] != '\n' && t[0] != '\r')) return;
  size_t s = 0;
  while (t[s] == ' ' || t[s] == '\n' || t[s] == '\r') ++s;
  // Source and target overlap, so memmove is needed; the + 1 brings the terminator along. Only
  // leading blanks go, those at the end stay.
  std::memmove(t, t + s, std::strlen(t + s) + 1);
}

// Looks for the first position where one of the four prefixes matches (the comparisons give 0 on a
// match), then ends the text in place at the first blank or character not allowed in a URL. A text
// without such a prefix is left whole.
void mms3_10_1ExtractUrl(char* t) {
  if (t == nullptr) return;
  char* p = t;
  for (; *p != 0; ++p)
    if (sms5_01UrlComapareWww(p) == 0 || sms5_01UrlComapareWap(p) == 0 || sms5_02UrlCompareHttp(p) == 0 ||
        sms5_16UrlCompareHttps(p) == 0)
      break;
  if (*p == 0) return;
  for (; *p != 0; ++p)
    if (*p == ' ' || !sms5_09CheckURLAlphabet(p, false)) {
      *p = 0;
      return;
    }
}

void mms3_102gv_ApplicationId_Sound(u8 vp_Sel) {
  switch (vp_Sel) {
    case 1: gv_ApplicationIdSound = DIR_MMS_MMSSOUND; break;
    case 2: gv_ApplicationIdSound = FM_DN_USER_SOUNDS; break;
    default: gv_ApplicationIdSound = DIR_MMS_VOICE; break;
  }
}

// Works on a local copy cut to the address field, and lets the address check choose the list.
// Duplicates are accepted here, unlike for objects found in text, so a sender who is also a
// recipient is entered twice.
bool mms3_10_6AddCutAddress(const char* pp_Address) {
  t_MmsAddress sl_Address{};
  std::strncpy(sl_Address.a_Data, pp_Address, sizeof sl_Address.a_Data - 1);
  return AddAddress(mms3_47CheckAddressType(&sl_Address), sl_Address.a_Data, false);
}

bool mms3_10_2ExtractTextObject(u8 vp_Kind, const UCS2* pp_Start, u16 vp_Length) {
  switch (vp_Kind) {
    case MMS_TEXT_NUMBER: {
      char al_Number[MMS_CUT_NUMBER_LEN + 1];
      ToUtf8(pp_Start, vp_Length, al_Number, MMS_CUT_NUMBER_LEN);
      // A number without '+' needs at least three digits to count as one: "12-3" is kept, "1-2" is
      // dropped. A null or empty text fails here too, since it converts to an empty string.
      if (al_Number[0] != '+') {
        size_t vl_Digits = 0;
        for (const char* c = al_Number; *c != 0; ++c) vl_Digits += IsDigitChar(*c);
        if (std::strlen(al_Number) < 3 || vl_Digits < 3) return false;
      }
      return AddAddress(MMS_ADDRESS_PHONE, al_Number, true);
    }
    case MMS_TEXT_EMAIL: {
      char al_Mail[MMS_CUT_EMAIL_LEN + 1];
      ToUtf8(pp_Start, vp_Length, al_Mail, MMS_CUT_EMAIL_LEN);
      mms3_214CutSpaceInString(al_Mail);
      return al_Mail[0] != 0 && AddAddress(MMS_ADDRESS_EMAIL, al_Mail, true);
    }
    case MMS_TEXT_URL: {
      char al_Url[MMS_CUT_URL_LEN + 1];
      ToUtf8(pp_Start, vp_Length, al_Url, MMS_CUT_URL_LEN);
      mms3_10_1ExtractUrl(al_Url);
      sms5_03UrlHttpLower(al_Url);
      return al_Url[0] != 0 && AddAddress(MMS_ADDRESS_OTHER, al_Url, true);
    }
    default: return false;
  }
}

// Compares the newest entry with the earlier ones by size and name, not by content. It must run
// after the count was raised to include that entry. On a match it releases the newest buffer and
// returns 1; taking the entry off the count is left to the caller.
u8 mms3_322MmsIsStoredItem(u8 vp_Kind) {
  const bool vl_Picture = vp_Kind == 1;
  const u8 n = vl_Picture ? gs_CutMedia.v_NumberOfPicture : gs_CutMedia.v_NumberOfSound;
  if (n == 0 || n > MMS_CUT_MAX) return 0;
  const u8 k = static_cast<u8>(n - 1);
  u32* sizes = vl_Picture ? gs_CutMedia.a_PictureSize : gs_CutMedia.a_SoundSize;
  char(*names)[44] = vl_Picture ? gs_CutMedia.a_PictureName : gs_CutMedia.a_SoundName;
  u8** data = vl_Picture ? gs_CutMedia.p_PictureData : gs_CutMedia.p_SoundData;
  for (u8 i = 0; i < k; ++i) {
    if (sizes[i] == sizes[k] && std::strcmp(names[i], names[k]) == 0) {
      if (data[k] != nullptr) RtkReleaseMemory(data[k]);
      data[k] = nullptr;
      return 1;
    }
  }
  return 0;
}

bool mms3_10_3AddCutPicture(Q7_E_OBJECT_TYPE vp_Type, const UCS2* pp_Name, const u8* pp_Data, u32 vp_Size,
                            bool vp_Drm) {
  if (gs_CutMedia.v_NumberOfPicture >= MMS_CUT_MAX) {
    Trace("%s", "Max picture number is exceeded !!!");
    return false;
  }
  const u8 k = gs_CutMedia.v_NumberOfPicture;
  char* pl_Name = gs_CutMedia.a_PictureName[k];
  ToUtf8(pp_Name, 0xFFFF, pl_Name, MMS_CUT_NAME - 1);
  // Clean first, then add the extension: cleaning may cut the end of a full name, and the
  // duplicate test below needs the finished name.
  mms3_10_7SafeFileName(pl_Name);
  WithExtension(pl_Name, vp_Type, false);
  gs_CutMedia.a_PictureObjectType[k] = vp_Type;
  gs_CutMedia.a_PictureSize[k] = vp_Size;
  gs_CutMedia.p_PictureData[k] = nullptr;
  // The count goes up before the entry is known to be good, because mms3_322MmsIsStoredItem takes
  // the last counted entry as the new one.
  gs_CutMedia.v_NumberOfPicture = static_cast<u8>(k + 1);
  // Empty data, no memory and a duplicate all end here. In each case p_PictureData[k] is null
  // already, so taking back the count leaves no buffer behind.
  if (!CopyData(pp_Data, vp_Size, &gs_CutMedia.p_PictureData[k]) || mms3_322MmsIsStoredItem(1) == 1) {
    Trace("%s", ">>> Abnormal case!!! Picture Object Data is NULL.");
    std::memset(pl_Name, 0, MMS_CUT_NAME);
    gs_CutMedia.a_PictureSize[k] = 0;
    gs_CutMedia.v_NumberOfPicture = k;
    return false;
  }
  gs_CutMedia.v_PictureDRMFlag[k] = vp_Drm;
  return true;
}

bool mms3_10_4AddCutSound(Q7_E_OBJECT_TYPE vp_Type, const UCS2* pp_Name, const u8* pp_Data, u32 vp_Size,
                          bool vp_Drm) {
  if (gs_CutMedia.v_NumberOfSound >= MMS_CUT_MAX) {
    Trace("%s", "Max sound number is exceeded !!!");
    return false;
  }
  const u8 k = gs_CutMedia.v_NumberOfSound;
  char* pl_Name = gs_CutMedia.a_SoundName[k];
  ToUtf8(pp_Name, 0xFFFF, pl_Name, MMS_CUT_NAME - 1);
  mms3_10_7SafeFileName(pl_Name);
  WithExtension(pl_Name, vp_Type, false);
  gs_CutMedia.a_SoundSize[k] = vp_Size;
  gs_CutMedia.p_SoundData[k] = nullptr;
  gs_CutMedia.v_NumberOfSound = static_cast<u8>(k + 1);
  // The same steps as for a picture: a failed copy skips the duplicate test, and after a match the
  // new buffer has already been released.
  if (!CopyData(pp_Data, vp_Size, &gs_CutMedia.p_SoundData[k]) || mms3_322MmsIsStoredItem(2) == 1) {
    Trace("%s", ">>> Abnormal case!!! Sound Object Data is NULL.");
    std::memset(pl_Name, 0, MMS_CUT_NAME);
    gs_CutMedia.a_SoundSize[k] = 0;
    gs_CutMedia.v_NumberOfSound = k;
    return false;
  }
  // The data decide the type; the name's extension follows it.
  Q7_E_OBJECT_TYPE vl_Type = vp_Type;
  // The detected format shares its numbering with the object types, which is why it can be
  // compared with the declared type and cast to it.
  const u16 vl_Format = mmsmedia3_CheckSoundFormat(pp_Data, vp_Size);
  if (vl_Format != MMSMEDIA_FORMAT_UNKNOWN && vl_Format != vl_Type) {
    Trace("%s", "WARNING: Sound type mismatch ! Adjust format.");
    vl_Type = static_cast<Q7_E_OBJECT_TYPE>(vl_Format);
  } else if (vl_Format == MMSMEDIA_FORMAT_UNKNOWN) {
    Trace("%s", "WARNING: Sound fomrat is unknown!");
  }
  const Q7_E_OBJECT_TYPE vl_ByName = GetObjectFileType(pl_Name);
  if (vl_ByName != vl_Type) {
    // With unrecognised data and one of these four declared types, the name's extension decides
    // the type. In the other cases the type stands and the name is changed to suit it.
    if (vl_Format == MMSMEDIA_FORMAT_UNKNOWN && (vl_Type == EMtSMAF || vl_Type == EMtMimeMidi ||
                                                 vl_Type == EMtMimeAmr || vl_Type == EMtEmsMelody)) {
      vl_Type = vl_ByName;
    } else {
      char al_Old[MMS_CUT_NAME];
      std::memcpy(al_Old, pl_Name, MMS_CUT_NAME);
      WithExtension(pl_Name, vl_Type, true);
      Trace("WARNING#1: Type mismatch! Change the extension [%s]->[%s]", al_Old, pl_Name);
    }
  }
  gs_CutMedia.a_SoundObjectType[k] = vl_Type;
  gs_CutMedia.v_SoundDRMFlag[k] = vp_Drm;
  // One flag for all sounds, so after an extraction it describes the last sound added.
  gv_MmsSoundPolyCheck = mms3_215CheckSoundCanPlay(pp_Data, vp_Size);
  return true;
}

void mms3_66ExtractableMediaMemoryFree() {
  gs_CutAddress = {};
  std::memset(ga_MmsCutURL, 0, sizeof ga_MmsCutURL);
  for (u8 i = 0; i < MMS_CUT_MAX; ++i) {
    if (gs_CutMedia.p_PictureData[i] != nullptr) RtkReleaseMemory(gs_CutMedia.p_PictureData[i]);
    if (gs_CutMedia.p_SoundData[i] != nullptr) RtkReleaseMemory(gs_CutMedia.p_SoundData[i]);
  }
  if (gs_CutMedia.v_IsMelodyPlayStatus) hmel1_21SendStopMessage(0, 3);
  // Cleared last, because the code above still needs the buffer pointers and the play flag. The
  // loop visits every slot rather than the counted ones, so it does not depend on the counts.
  gs_CutMedia = {};
}

namespace {

void Save(u8 vp_Folder, const char* pp_Name, const u8* pp_Data, u32 vp_Size, bool vp_Drm) {
  char al_Name[MMS_CUT_NAME];
  // A full field is copied from either source, so both must be MMS_CUT_NAME bytes wide. The
  // terminator is then forced and the name cleaned again, because a changed name has not passed
  // through the adding functions.
  std::memcpy(al_Name, gs_CutMedia.v_IsChangedName ? gs_CutMedia.a_ChangedName : pp_Name, MMS_CUT_NAME);
  al_Name[MMS_CUT_NAME - 1] = 0;
  mms3_10_7SafeFileName(al_Name);
  UCS2 al_Ucs2[MMS_CUT_NAME];
  ToUcs2(al_Name, al_Ucs2, MMS_CUT_NAME);
  const TFS_ERROR vl_Status =
      mmscommon0_0TFSCreateFile(vp_Folder, al_Ucs2, pp_Data, static_cast<s32>(vp_Size));
  // The attribute is set on the file by name, so the file must have been created first.
  if (vl_Status == TFS_SUCCESS && vp_Drm) mmscommon0_50TFSSetFileAttr(vp_Folder, al_Ucs2, TFS_ATTR_DRM);
  gs_CutMedia.v_SavedResult = vl_Status;
  // A changed name serves one save only, even a failed one; the next save uses the entry's own
  // name unless it is changed again.
  gs_CutMedia.v_IsChangedName = false;
}

}  // namespace

void mms3_67ExtractableMediaSetAsWallpaper() { Trace("%s", "mms3_67ExtractableMediaSetAsWallpaper"); }
void mms3_68ExtractableMediaSetAsRingtone() { Trace("%s", "mms3_68ExtractableMediaSetAsRingtone"); }

void mms3_69ExtractableMediaSavePicture() {
  const u8 i = gs_CutMedia.v_CurrentIndex;
  // The index is checked against the count because it is set elsewhere and the collection may have
  // been emptied since. The caller learns of it through v_SavedResult, as for a real save.
  if (i >= gs_CutMedia.v_NumberOfPicture || gs_CutMedia.p_PictureData[i] == nullptr) {
    gs_CutMedia.v_SavedResult = TFS_NOT_FOUND;
    return;
  }
  Save(DIR_MMS_MMSIMAGE, gs_CutMedia.a_PictureName[i], gs_CutMedia.p_PictureData[i], gs_CutMedia.a_PictureSize[i],
       gs_CutMedia.v_PictureDRMFlag[i]);
}

void mms3_70ExtractableMediaSaveSound() {
  const u8 i = gs_CutMedia.v_CurrentIndex;
  if (i >= gs_CutMedia.v_NumberOfSound || gs_CutMedia.p_SoundData[i] == nullptr) {
    gs_CutMedia.v_SavedResult = TFS_NOT_FOUND;
    return;
  }
  // AMR sounds go to the voice folder, all other types to the sound folder.
  const u8 vl_Folder = gs_CutMedia.a_SoundObjectType[i] == EMtMimeAmr ? DIR_MMS_VOICE : DIR_MMS_MMSSOUND;
  Save(vl_Folder, gs_CutMedia.a_SoundName[i], gs_CutMedia.p_SoundData[i], gs_CutMedia.a_SoundSize[i],
       gs_CutMedia.v_SoundDRMFlag[i]);
}

// Works as a toggle: one call starts the current sound and the next one stops it, with
// v_IsMelodyPlayStatus telling them apart. Types other than the two MIDI ones are ignored and
// leave the flag alone.
void mms3_71ExtractableMediaPlaySound() {
  const u8 i = gs_CutMedia.v_CurrentIndex;
  if (i >= gs_CutMedia.v_NumberOfSound || gs_CutMedia.p_SoundData[i] == nullptr) return;
  const u8 t = gs_CutMedia.a_SoundObjectType[i];
  if (t != EMtMimeMidi && t != EMtMimeSMidi) return;
  if (gs_CutMedia.v_IsMelodyPlayStatus) {
    hmel1_21SendStopMessage(0, 3);
  } else {
    mmsmedia3_PlaySmafMelody(PROCESS_MMI, gs_CutMedia.p_SoundData[i], gs_CutMedia.a_SoundSize[i], 1);
  }
  gs_CutMedia.v_IsMelodyPlayStatus = !gs_CutMedia.v_IsMelodyPlayStatus;
}

// ---- The selected message ---------------------------------------------------------------------

namespace {
enum : u16 { BLOCK_IMSI = 0x0F4B };

// Characters of the own number a recipient's end is compared on.
size_t OwnNumberDigits() {
  if (spc3_61CheckCurrentMcc() == 0x534) return 7;
  // Digit 1 in the high half of byte 0, digits 2 and 3 in byte 1.
  const u8* pl_Imsi = hfd2_30ReadBlockNameInRamImage(BLOCK_IMSI);
  // Bytes 0x49 and 0x45 give the digits 4, 5, 4 and so a length of 8. If the block cannot be read,
  // the length falls back to 9.
  if (pl_Imsi != nullptr && (pl_Imsi[0] >> 4) == 4 && (pl_Imsi[1] & 0xF) == 5 &&
      ((pl_Imsi[1] >> 4) == 4 || (pl_Imsi[1] >> 4) == 5))
    return 8;
  return 9;
}

// An address of the header without its "/TYPE=..." suffix.
void HeaderAddress(const UCS2* pp_Address, char* pp_Out, size_t vp_Room) {
  // "+123/TYPE=PLMN" gives "+123". The test needs both '/' and 'T', so another slash inside the
  // address does not end it.
  size_t n = 0;
  while (pp_Address[n] != 0 && !(pp_Address[n] == '/' && pp_Address[n + 1] == 'T')) ++n;
  ToUtf8(pp_Address, n, pp_Out, vp_Room);
}

// The data of the item in s_ObjectInfo, read from the engine, into the
// picture or sound collection; the engine's record released.
void AddItem(const EV_S_OBJECT_INFO& rp_Info, bool vp_Picture) {
  // Checked before the engine is asked, so no data are read for an item that could not be kept.
  if ((vp_Picture ? gs_CutMedia.v_NumberOfPicture : gs_CutMedia.v_NumberOfSound) >= MMS_CUT_MAX) {
    Trace("%s", vp_Picture ? "Max picture number is exceeded !!!" : "Max sound number is exceeded !!!");
    return;
  }
  // The request takes its input from gs_MmsExtract and leaves its answer there. The pointer is
  // cleared first so that an old record cannot pass for the answer.
  gs_MmsExtract.s_ObjectInfo = rp_Info;
  gs_MmsExtract.p_ObjectData = nullptr;
  mms2_15MapiMmsctrEVReadExtractableItemReq();
  PP_S_OBJECT_DATA* pl_Data = gs_MmsExtract.p_ObjectData;
  // From here the local pointer alone holds the record, which is released at the end of this
  // function.
  gs_MmsExtract.p_ObjectData = nullptr;
  const u8* pl_Bytes = nullptr;
  u32 vl_Size = 0;
  if (pl_Data != nullptr && pl_Data->objData.pByteData != nullptr) {
    vl_Size = pl_Data->lObjectDataSize;
    pl_Bytes = pl_Data->objData.pByteData;
    if (pl_Data->dataType == EPPText) {
      // A text sound (an iMelody) as its 8-bit characters, narrowed in place.
      UCS2* pl_Text = pl_Data->objData.pUcsData;
      // Going upwards keeps the unread part whole: byte i is written only after unit i, at bytes
      // 2i and 2i + 1, has been read.
      for (u32 i = 0; i < vl_Size; ++i) pl_Data->objData.pByteData[i] = static_cast<u8>(pl_Text[i]);
    }
  }
  const auto vl_Type = static_cast<Q7_E_OBJECT_TYPE>(rp_Info.ObjectType);
  if (vp_Picture)
    mms3_10_3AddCutPicture(vl_Type, rp_Info.pObjectName, pl_Bytes, vl_Size, rp_Info.DrmInfo == 1);
  else
    mms3_10_4AddCutSound(vl_Type, rp_Info.pObjectName, pl_Bytes, vl_Size, rp_Info.DrmInfo == 1);
  // Released only now because the adding functions copy from it. Without data they were called
  // with null, which they refuse with a trace.
  if (pl_Data != nullptr && pl_Data->oms.freeFunc != nullptr) pl_Data->oms.freeFunc(pl_Data);
}
}  // namespace

bool mms3_10_5IsOwnNumber(const char* pp_Recipient) {
  if (!gs_FromData.v_IsAvailable) return false;
  const size_t n = OwnNumberDigits();
  const size_t vl_Own = strnlen(gs_FromData.a_From, sizeof gs_FromData.a_From);
  const size_t vl_Len = std::strlen(pp_Recipient);
  // Both numbers must have at least the compared length, or the subtractions below would start
  // before the text.
  if (vl_Own < n || vl_Len < n) return false;
  // Only the ends are compared, so national and international forms match: with n = 9,
  // "+99123456789" and "0123456789" both end in "123456789".
  return std::memcmp(pp_Recipient + vl_Len - n, gs_FromData.a_From + vl_Own - n, n) == 0;
}

t_MmsAddress gs_Address;

void mms3_10ExtractObjectsInMessage() {
  mms3_66ExtractableMediaMemoryFree();
  const MM_S_MESSAGE_HEADER* pl_Header = gs_MmsContext.p_MM_SelectedMessageHeader;
  const MM_S_MMS_MSG_HDR* pl_Mms = pl_Header != nullptr ? &pl_Header->messageTypeHeader.mms : nullptr;
  gs_Address = t_MmsAddress{};
  if (pl_Mms != nullptr && pl_Mms->pFrom != nullptr) {
    HeaderAddress(pl_Mms->pFrom, gs_Address.a_Data, sizeof gs_Address.a_Data - 1);
    mms3_47CheckAddressType(&gs_Address);
    if (gs_Address.a_Data[0] != 0) mms3_10_6AddCutAddress(gs_Address.a_Data);
  }
  EV_S_EXTRACTABLE_IN_MESSAGE& rl_List = gs_MmsExtract.s_ExtractableInMessage;
  rl_List = EV_S_EXTRACTABLE_IN_MESSAGE{};
  gs_MmsExtract.v_ExtractRange = EAllMessage;
  mms2_16MapiMmsctrEVGetExtractableListReq();

  // gs_Recipients is also the editor's recipient list, so an extraction overwrites whatever an
  // edit session had there.
  std::memset(&gs_Recipients, 0, sizeof gs_Recipients);
  if (pl_Mms != nullptr) {
    mms3_45GetToListInMessage(pl_Mms->pToList, 1);
    mms3_45GetToListInMessage(pl_Mms->pCcList, 2);
  }
  // The slots are filled from the front, so the first unused one ends the list. The user's own
  // number is left out.
  for (u8 k = 0; k < MMS_MAX_RECIPIENTS && gs_Recipients.v_IsStored[k]; ++k)
    if (!mms3_10_5IsOwnNumber(gs_Recipients.s_RecipientsAddress[k]))
      mms3_10_6AddCutAddress(gs_Recipients.s_RecipientsAddress[k]);

  for (u8 k = 0; rl_List.pExtractableInSlide != nullptr && k < rl_List.NumOfExtractableSlides; ++k) {
    const EV_S_EXTRACTABLE_IN_SLIDE& rl_Slide = rl_List.pExtractableInSlide[k];
    if (rl_Slide.pImageInfo != nullptr) AddItem(*rl_Slide.pImageInfo, true);
    if (rl_Slide.pSoundInfo != nullptr) AddItem(*rl_Slide.pSoundInfo, false);
    const EV_S_TEXT_INFO* pl_Text = rl_Slide.pTextInfo;
    for (u16 o = 0; pl_Text != nullptr && pl_Text->pTextObj != nullptr && o < pl_Text->NumOfObjects; ++o) {
      // The whole text (entry 0) is of no kind kept.
      const EV_S_TEXT_OBJ_DESC& d = pl_Text->pTextObj[o];
      mms3_10_2ExtractTextObject(static_cast<u8>(d.TextObjType), d.StartOfObj, d.LenOfObj);
    }
  }
  for (u8 k = 0; rl_List.pAttachmentsInMessage != nullptr && k < rl_List.NumOfAttachments; ++k) {
    const EV_S_OBJECT_INFO& rl_Item = rl_List.pAttachmentsInMessage[k];
    switch (mms3_206MmsGetCutMediaType(rl_Item.ObjectType)) {
      case MMS_CUT_PICTURE: AddItem(rl_Item, true); break;
      case MMS_CUT_MIDI:
      case MMS_CUT_SOUND: AddItem(rl_Item, false); break;
      default: break;
    }
  }
  // The list's texts and item records are used up to here, so it is released after the last loop;
  // the reset below drops the pointers into it.
  if (rl_List.omh.freeFunc != nullptr) rl_List.omh.freeFunc(&rl_List);
  rl_List = EV_S_EXTRACTABLE_IN_MESSAGE{};
}
