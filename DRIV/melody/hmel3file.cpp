// Melodies from files: the MMI's sound files and user iMelodies, and the
// data of the synthesiser's requests by melody id.
#include <cstring>

#include "hfda.h"
#include "hmel0int.h"
#include "mmsmedia.h"
#include "sms.h"
#include "tfsapp.h"

u8 MelData[HMEL_MEL_DATA_SIZE];

namespace {

enum : u16 { SETTINGS_BLOCK = 0x0F01, LINE_BLOCK = 0x0F05 };
enum : u32 {
  RING_NAME_LINE1 = 4,
  RING_NAME_LINE2 = 48,
  RING_NAME_LENGTH = 44,
  ACTIVE_LINE_SHIFT = 10,
  ACTIVE_LINE_MASK = 7,
  MELODY_RECORD = sizeof(kreMelody_t),
};
enum : u8 { LINE_2 = 2, FIRST_SLOT_MELODY = 6, LAST_SLOT_MELODY = 15, MIDI = 1 };

struct t_Extension {
  const char* p_Text;
  u8 v_PlayMode;  // 0: read, not played by the synthesiser path
};
const t_Extension k_Extensions[] = {
    {".mmf", 1}, {".imy", 0}, {".mel", 0}, {".mid", 5}, {".midi", 5},
    {".wav", 9}, {".mp3", 9}, {".aac", 13}, {".3gp", 13},
};

const t_Extension* ExtensionOf(const char* pp_Name) {
  const size_t n = std::strlen(pp_Name);
  for (const t_Extension& e : k_Extensions) {
    const size_t m = std::strlen(e.p_Text);
    if (n >= m && std::strcmp(pp_Name + n - m, e.p_Text) == 0) return &e;
  }
  return nullptr;
}

bool IsMidi(const char* pp_Name) {
  const t_Extension* e = ExtensionOf(pp_Name);
  return e != nullptr && e->v_PlayMode == 5;
}

// Reads the file into MelData, at most its size; the file layer's result
// (0 on success). The failing step is traced with the caller's prefix.
s32 ReadIntoMelData(const char* pp_Prefix, const char* pp_Path, u32* pp_Size) {
  *pp_Size = 0;
  t_gfl_FILE* pl_File = nullptr;
  s32 r = TFFS_Fopen(&pl_File, pp_Path, "rb");
  if (r == 0) {
    s32 vl_Read = 0;
    r = TFFS_Fread(&pl_File, MelData, static_cast<s32>(sizeof MelData), &vl_Read);
    TFFS_Fclose(&pl_File);
    if (r == 0) *pp_Size = static_cast<u32>(vl_Read);
  }
  if (r != 0) TFS_trace("%sOpen File(%s) error code = %d\n", pp_Prefix, pp_Path, static_cast<int>(r));
  return r;
}

// The ring file of the active line, from the settings (a name in the
// multimedia sound folder).
const u8* RingFileOfActiveLine(u8* pp_PlayMode) {
  const u8* pl_Ring = hfd2_30ReadBlockNameInRamImage(SETTINGS_BLOCK);
  const u8* pl_Line = hfd2_30ReadBlockNameInRamImage(LINE_BLOCK);
  if (pl_Ring == nullptr) return nullptr;
  const u32 vl_Line = pl_Line != nullptr ? (rtk_GetBe32(pl_Line) >> ACTIVE_LINE_SHIFT & ACTIVE_LINE_MASK) : 0;
  char al_Name[RING_NAME_LENGTH + 1] = {};
  std::memcpy(al_Name, pl_Ring + (vl_Line == LINE_2 ? RING_NAME_LINE2 : RING_NAME_LINE1), RING_NAME_LENGTH);
  char al_Path[256];
  const t_Extension* pl_Ext = ExtensionOf(al_Name);
  if (pl_Ext == nullptr || TFFSFullFilePath(DIR_MMS_MMSSOUND, al_Name, al_Path) == nullptr) return nullptr;
  u32 vl_Size = 0;
  if (ReadIntoMelData("", al_Path, &vl_Size) != 0 || vl_Size == 0) return nullptr;
  *pp_PlayMode = pl_Ext->v_PlayMode;
  return MelData;
}

// A media-box melody's slot file: its 56-byte record, then the melody.
const u8* SlotMelody(u8 vp_Slot, u8* pp_PlayMode) {
  const char* pl_Path = TFS3FsFiles[FM_FN_USER_MELODY_START + vp_Slot];
  u32 vl_Size = 0;
  if (ReadIntoMelData("", pl_Path, &vl_Size) != 0 || vl_Size <= MELODY_RECORD) return nullptr;
  const t_Extension* pl_Ext = ExtensionOf(pl_Path);
  if (pl_Ext != nullptr) *pp_PlayMode = pl_Ext->v_PlayMode;
  return MelData + MELODY_RECORD;
}

}  // namespace

const u8* hmel_SynthData(u8 vp_Id, u8* pp_PlayMode) {
  if (vp_Id == 0) return RingFileOfActiveLine(pp_PlayMode);
  if (vp_Id >= FIRST_SLOT_MELODY && vp_Id <= LAST_SLOT_MELODY) {
    return SlotMelody(static_cast<u8>(vp_Id - FIRST_SLOT_MELODY), pp_PlayMode);
  }
  // The alarm, fixed and phonebook melodies of a synthesiser: none here.
  return nullptr;
}

void Play_MMSSound(const char* pp_Name) {
  if (pp_Name == nullptr || ExtensionOf(pp_Name) == nullptr) return;
  TFS_trace("Play_MMSSound() fileName=[%s]", pp_Name);
  // One plain name of the folder: no "/" and no "..".
  char al_Path[256];
  if (TFFSFullFilePath(DIR_MMS_MMSSOUND, pp_Name, al_Path) == nullptr) {
    TFS_trace("Play_MMSSound() Open File(%s) error code = %d\n", pp_Name, static_cast<int>(TFS_INVALID_PATH));
    return;
  }
  TFS_trace("  melodyFullPath=[%s]", al_Path);
  u32 vl_Size = 0;
  if (ReadIntoMelData("Play_MMSSound() ", al_Path, &vl_Size) != 0) return;
  if (IsMidi(pp_Name)) mmsmedia3_PlaySmafMelody(PROCESS_MMI, MelData, vl_Size, MIDI);
}

void Play_Imelody(u8 vp_Index) {
  if (vp_Index >= MBOX_MELODY_SLOTS) return;
  const u8 vl_Slot = UserMelodyList[vp_Index].flash_index;
  if (vl_Slot >= MBOX_MELODY_SLOTS) return;
  u32 vl_Size = 0;
  if (ReadIntoMelData("", TFS3FsFiles[FM_FN_USER_MELODY_START + vl_Slot], &vl_Size) != 0) return;
  if (vl_Size <= MELODY_RECORD) return;
  BnxMel_conv_kreMel(MelData + MELODY_RECORD, vl_Size - MELODY_RECORD);
}

// "MThd", a header length of at least 6, then the 16-bit format.
u8 CheckContentsType(const u8* pp_Data, u32 vp_Size) {
  if (pp_Data == nullptr || vp_Size < 14 || std::memcmp(pp_Data, "MThd", 4) != 0) return MEL_CONTENTS_UNKNOWN;
  const u32 vl_Length = (u32{pp_Data[4]} << 24) | (u32{pp_Data[5]} << 16) | (u32{pp_Data[6]} << 8) | pp_Data[7];
  if (vl_Length < 6 || vl_Length > vp_Size - 8) return MEL_CONTENTS_UNKNOWN;
  const u16 vl_Format = static_cast<u16>((pp_Data[8] << 8) | pp_Data[9]);
  if (vl_Format == 0) return MEL_CONTENTS_SMF0;
  if (vl_Format == 1) return MEL_CONTENTS_SMF1;
  return MEL_CONTENTS_UNKNOWN;
}
