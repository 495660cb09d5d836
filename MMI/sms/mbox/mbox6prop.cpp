// The property screen's texts of one item.
#include <cstdio>
#include <cstring>

#include "mboxint.h"
#include "mms.h"
#include "mmsalert.h"
#include "tfsapp.h"

namespace {

// Builds the text lines of the property and memory screens as highlighted labels, each followed by
// a plain value. Both fillers clear the screen record first and then append through Line, which
// counts the lines, cuts long texts and silently drops lines beyond the table. Scrolling only
// moves the first visible line over the finished texts.
void Line(t_MboxPropertyScreen* s, u16 vp_Status, const char* pp_Text) {
  if (s->v_TotalLine >= MBOX_PROPERTY_LINES) return;
  std::snprintf(s->a_String[s->v_TotalLine], sizeof s->a_String[0], "%s", pp_Text);
  s->a_StringStatus[s->v_TotalLine++] = vp_Status;
}
void Label(t_MboxPropertyScreen* s, const char* pp_Label) {
  char al[32];
  std::snprintf(al, sizeof al, " %s :", pp_Label);
  Line(s, MBOX_PROPERTY_HIGHLIGHT, al);
}
// With the flag set, sizes under 1024 are shown in bytes. Otherwise the division rounds down: 1500
// gives "1 KB", and 500 without the flag gives "0 KB".
void Size(t_MboxPropertyScreen* s, u32 vp_Bytes, bool vp_Bytes1K) {
  char al[24];
  if (vp_Bytes1K && vp_Bytes < 1024) std::snprintf(al, sizeof al, "%u %s", vp_Bytes, "B");
  else std::snprintf(al, sizeof al, "%u %s", vp_Bytes / 1024, "KB");
  Label(s, "Size");
  Line(s, 0, al);
}

// Unlike Size, leaves the conversion to the multimedia module's own function.
void Kilobytes(t_MboxPropertyScreen* s, const char* pp_Label, u32 vp_Bytes) {
  char al[24];
  std::snprintf(al, sizeof al, "%u %s", static_cast<unsigned>(mms3_62GetUsedSizeInKB(vp_Bytes)), "KB");
  Label(s, pp_Label);
  Line(s, 0, al);
}

bool Ends(const char* pp_Name, const char* pp_Ext) {
  const size_t n = std::strlen(pp_Name), e = std::strlen(pp_Ext);
  // The length test comes first so that a name shorter than the extension is never read before its
  // start. Case is ignored: "A.MID" ends in ".mid".
  return n >= e && strcasecmp(pp_Name + n - e, pp_Ext) == 0;
}

}  // namespace

// The order of the table does not matter, since no name can end in two of these extensions. An
// unknown extension gives an empty text.
const char* Mbox_SoundFormat(const char* pp_Name) {
  struct Ext {
    const char *ext, *format;
  };
  static const Ext k_Ext[] = {{".mmf", "SMAF"}, {".imy", "Imelody"}, {".mel", "Imelody"}, {".mid", "MIDI"},
                              {".midi", "MIDI"}, {".mp3", "MP3"},     {".aac", "AAC"},     {".3gp", "AAC"},
                              {".wav", "Wav"}};
  for (const Ext& e : k_Ext)
    if (Ends(pp_Name, e.ext)) return e.format;
  return "";
}

bool Mbox_PropertyScreen_SetText(t_MboxPropertyScreen* s, u16 vp_Kind, u16 vp_Index) {
  std::memset(s, 0, sizeof *s);
  char al_Name[MMS_LIST_NAME + 8];
  u32 vl_Size = 0;
  switch (vp_Kind) {
    case MBOX_PROP_IMAGE:
      // Slot pictures come first in the index; the remainder after gv_NbImage is the folder file's
      // number.
      if (vp_Index < gv_NbImage) {
        const kreImage_t& r = UserImageList[gv_DspImageList[vp_Index]];
        std::snprintf(al_Name, sizeof al_Name, "%s.bmp", r.name);
        Label(s, "Name");
        Line(s, 0, al_Name);
        Size(s, r.size, true);
        // The name buffer can be reused for the resolution because Line has already copied the
        // name.
        std::snprintf(al_Name, sizeof al_Name, "%d*%d %s", r.width, r.height, "Pixels");
      } else {
        const u16 f = static_cast<u16>(vp_Index - gv_NbImage);
        if (mmscommon0_35TFSGetAsciiFileName(DIR_MMS_MMSIMAGE, f, al_Name) != TFS_SUCCESS) return false;
        mmscommon0_34TFSGetFileSize(DIR_MMS_MMSIMAGE, f, &vl_Size);
        Label(s, "Name");
        Line(s, 0, al_Name);
        Size(s, vl_Size, false);
        // Loads and measures the file, then releases it. A picture that cannot be measured still
        // gets its screen, with "0*0 Pixels".
        const t_MboxImageInfo* i = Mbox_GetMMSImageInfo(f, 0);
        std::snprintf(al_Name, sizeof al_Name, "%d*%d %s", i != nullptr ? i->width : 0, i != nullptr ? i->height : 0,
                      "Pixels");
      }
      Label(s, "Resolution");
      Line(s, 0, al_Name);
      return true;
    case MBOX_PROP_MELODY: {
      // The position must lie within both the current count and the slot table.
      if (vp_Index >= gv_NbMelody || vp_Index >= MBOX_MELODY_SLOTS) return false;
      const kreMelody_t& m = UserMelodyList[gv_DspMelodyList[vp_Index]];
      std::snprintf(al_Name, sizeof al_Name, "%s.imy", m.name);
      Label(s, "Name");
      Line(s, 0, al_Name);
      Size(s, m.size, true);
      Label(s, "Format");
      Line(s, 0, m.mode == KRE_MELODY_IMELODY ? "Imelody" : "SMAF");
      return true;
    }
    case MBOX_PROP_SOUND:
    case MBOX_PROP_VOICE: {
      // Voice recordings and downloaded sounds differ only in folder and format text; a recording
      // shows "Amr" whatever its extension.
      const u8 d = vp_Kind == MBOX_PROP_VOICE ? DIR_MMS_VOICE : DIR_MMS_MMSSOUND;
      if (mmscommon0_35TFSGetAsciiFileName(d, vp_Index, al_Name) != TFS_SUCCESS) return false;
      mmscommon0_34TFSGetFileSize(d, vp_Index, &vl_Size);
      Label(s, "Name");
      Line(s, 0, al_Name);
      Size(s, vl_Size, false);
      Label(s, "Format");
      Line(s, 0, vp_Kind == MBOX_PROP_VOICE ? "Amr" : Mbox_SoundFormat(al_Name));
      return true;
    }
    default: return false;
  }
}

void Mbox_MemStatus_SetText(t_MboxPropertyScreen* s) {
  enum : u16 { MMS_MESSAGES_MAX = 30 };
  std::memset(s, 0, sizeof *s);
  // Called before the figures are read from the shared status record below.
  mms3_72GetMemoryStatus();
  const t_MmsMemoryStatusScreen& m = gs_MmsMemoryStatusScreen;
  const t_MmsMemoryStatus& d = m.s_DirUsedMemory;
  Kilobytes(s, "Free", m.v_FreeMemory);
  Kilobytes(s, "Used", m.v_TotalUsedMemory);
  // Files of the multimedia folder and the user's own slots are added up before the conversion, so
  // they are rounded once.
  Kilobytes(s, "Downloaded images", d.v_MmsImageUsedMemory + d.v_UserImageUsedMemory);
  Kilobytes(s, "Downloaded sounds", d.v_MmsSoundUsedMemory + d.v_UserSoundUsedMemory);
  Kilobytes(s, "MMS", d.v_InboxUsedMemory + d.v_OutboxUsedMemory + d.v_DraftUsedMemory + d.v_MyFolderUsedMemory +
                          d.v_TemplateUsedMemory);
  char al[24];
  std::snprintf(al, sizeof al, "%u/%u", static_cast<unsigned>(mms3_207GetNumberOfMsg()), unsigned{MMS_MESSAGES_MAX});
  Label(s, "Used/Total");
  Line(s, 0, al);
}

// Five lines show at a time.
void Mbox_PropertyScreen_Scroll(t_MboxPropertyScreen* s, bool vp_Down) {
  // The last allowed first line: 12 lines with 5 to a page give 7. A text that fits on one page
  // gives 0 and does not scroll, and the test avoids a negative difference.
  const u8 vl_Last = s->v_TotalLine > MBOX_PROPERTY_PAGE ? static_cast<u8>(s->v_TotalLine - MBOX_PROPERTY_PAGE) : 0;
  if (vp_Down && s->v_CurrentLine < vl_Last) ++s->v_CurrentLine;
  if (!vp_Down && s->v_CurrentLine > 0) --s->v_CurrentLine;
}
