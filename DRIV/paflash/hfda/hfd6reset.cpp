// Section resets: the resettable sections, the after-sales reset on FMM's
// copies, and the engineering resets by type with their file deletions.
// Every path ends with a blocking report that restarts the handset.
#include <cstdio>
#include <cstring>

#include "din3gd.h"
#include "dfdbus.h"
#include "hfd0proc.h"
#include "gfl.h"
#include "rtke.h"
#include "settings.h"
#include "tffsal.h"
#include "tfsapp.h"

// Carries the reset type from hfd2_730, in the caller's task, to hfd2_731, which runs later in
// FMM. It has to be written before the timer starts and must not change until the timer has been
// handled.
u8 v_fmm_ResetType;

// Whole-section block names (row 0), ended by 0: 0x0900 stands for section 9, 0x1C00 for section
// 28. The list is the customer list plus section 4 and the WAP sections 19 to 22. Because 0 ends
// it, section 0 cannot be listed.
const u16 FullResetRegion[] = {0x0900, 0x0B00, 0x0F00, 0x1100, 0x1900, 0x1A00, 0x1C00,
                               0x1B00, 0x0400, 0x1300, 0x1400, 0x1500, 0x1600, 0};
// Leaves out section 4 and sections 19 to 22, so a customer reset keeps those.
const u16 CustomResetRegion[] = {0x0900, 0x0B00, 0x0F00, 0x1100, 0x1900, 0x1A00, 0x1C00, 0x1B00, 0};
const u16 WapResetRegion[] = {0x1300, 0x1400, 0x1500, 0x1600, 0};

// Each row has 30 bytes including the final zero; the longest path here takes 26. The first
// directory has no digit, so the paths cannot be built from an index alone.
const char a_hfd_SmpbDirs[HFD_NB_SMPB_DIRS][30] = {
    "/app/phonebookRecords/sb",  "/app/phonebookRecords/sb1", "/app/phonebookRecords/sb2",
    "/app/phonebookRecords/sb3", "/app/phonebookRecords/sb4", "/app/phonebookRecords/sb5",
    "/app/phonebookRecords/sb6", "/app/phonebookRecords/sb7", "/app/phonebookRecords/sb8",
    "/app/phonebookRecords/sb9",
};

namespace {
constexpr t_ProcessIdentity k_Fmm = rtk_MakeIdentity(0, PROCESS_FMM);
constexpr u32 k_WapProfile = 800;

// Sends FMM a message in its own name, zeroed first so that the bytes after the type are defined.
// The type byte is written only if the length leaves room behind the header. When no memory is
// left the request is dropped silently.
void post(t_OperationType vp_Op, u16 vp_Length, u8 vp_Type = 0) {
  u8* m = static_cast<u8*>(RtkGetMemory(vp_Length));
  if (m == nullptr) return;
  std::memset(m, 0, vp_Length);
  reinterpret_cast<t_MsgHeader*>(m)->v_Length = vp_Length;
  if (vp_Length > sizeof(t_MsgHeader)) m[sizeof(t_MsgHeader)] = vp_Type;
  Rtk05_2SendMsgToProcess(k_Fmm, k_Fmm, vp_Op, reinterpret_cast<t_MsgHeader*>(m));
}

// The body is four bytes: the type that hfd2_73 reads back, then three zeros.
void postType(u8 vp_Type) { post(MOBI_FMM_E2P_SECTION_RESET_IN_FLASH_IND, sizeof(t_MsgHeader) + 4, vp_Type); }

const u8* defaultOf(u8 vp_Section) { return v_hee_SectionInformation[vp_Section].p_DefaultSectionAddress; }

// A block takes its bytes from its section's default image.
void blockFromDefault(u16 v_BlockName) {
  // For 0x0F71 the section is 15, and the same offset is used in the default image as in the RAM
  // image. Without a default image the block keeps its value.
  const u8* d = defaultOf(hfd_Section(v_BlockName));
  if (d != nullptr) hfd2_31SaveBlockNameInRamImage(v_BlockName, d + hfd2_29BlockNameOffset(v_BlockName));
}

// The block's first word, as the processor stores it.
void clearBitOfFirstWord(u16 v_BlockName, u32 vp_Bit) {
  u8* pl_Block = hfd2_30ReadBlockNameInRamImage(v_BlockName);
  if (pl_Block == nullptr) return;
  u32 w;
  std::memcpy(&w, pl_Block, 4);
  w &= ~vp_Bit;
  std::memcpy(pl_Block, &w, 4);
  // The change is already in the RAM image; this save is what makes the section due for flash.
  hfd2_31SaveBlockNameInRamImage(v_BlockName, pl_Block);
}

// Puts back the sections of a list in list order, up to the 0 that ends it.
void defaultsOf(const u16* pp_Region) {
  for (; *pp_Region != 0; ++pp_Region) hfd2_7SetDefaultValues(hfd_Section(*pp_Region));
}

// The full, service, mass and customer resets mask interrupts before the report, and nothing here
// unmasks them again. The other types report with interrupts left as they were.
void stopHandset(u32 vp_Code, bool vp_Mask) {
  if (vp_Mask) mc_rtk_save_disable_int();
  din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Code);
}

bool sameBytes(u16 v_BlockName, const u8* pp_Default, u32 vp_Length) {
  return pp_Default != nullptr &&
         std::memcmp(hfd2_30ReadBlockNameInRamImage(v_BlockName), pp_Default, vp_Length) == 0;
}

// No multimedia blocks are named anywhere: the multimedia reset has nothing
// to wait for.
bool IsDefaultMulmiSetting() { return true; }
}  // namespace

// ---- Calls (caller's task) ----

void hfd2_700MCResetSectionsInFlash() { post(MOBI_FMM_RESET_SECTION_IN_FLASH_IND, sizeof(t_MsgHeader)); }

void hfd2_710MCResetFlashSettingsForSAV() { post(MOBI_FMM_RESET_SAV_SECTION_IN_FLASH_IND, sizeof(t_MsgHeader)); }

void hfd2_730MCE2pSectionResetInFlash(u8 vp_Type) {
  // Keeps the language byte before any block is put back to its default. Block 0x0F08 is 76 bytes
  // long, so index 69 lies inside it.
  if (const u8* pl_Settings = hfd2_30ReadBlockNameInRamImage(0x0F08)) gv_SaveLanguage = pl_Settings[69];
  v_fmm_ResetType = vp_Type;
  switch (vp_Type) {
    case HFD_RESET_FULL:
    case HFD_RESET_MASS:
      tfs_DeleteSMSFile();
      tfs_DeleteMmsFiles();
      hfd2_800Delete_SmpbOnTffsAppVol();
      break;
    case HFD_RESET_CUSTOMER:
      hfd2_92VoiceClarityReset();
      tfs_DeleteSMSFile();
      hfd2_800Delete_SmpbOnTffsAppVol();
      break;
    case HFD_RESET_MMS:
    case HFD_RESET_CONNECTIVITY:
      tfs_DeleteMmsFiles();
      // hfd2_73 writes no section for the MMS type, so these four blocks reach flash through the
      // write-behind alone.
      for (u16 b = 0x0F71; b <= 0x0F74; ++b) blockFromDefault(b);
      if (vp_Type == HFD_RESET_CONNECTIVITY) {
        clearBitOfFirstWord(0x0F06, 0x00000800);
        clearBitOfFirstWord(0x0F07, 0x20000000);
        // Section 15 is not in WapResetRegion, so the connectivity reset has to change its blocks
        // here.
        blockFromDefault(0x0F69);
      }
      break;
    case HFD_RESET_SERVICE:
      tfs_DeleteSMSFile();
      tfs_DeleteMmsFiles();
      break;
    case HFD_RESET_MULTIMEDIA:
      break;
    case HFD_RESET_WAP:
      // These are the blocks IsDefaultWapSettings compares later. Keep both lists the same, or the
      // WAP reset could go on with a block that was not put back.
      for (u16 b = 0x1402; b <= 0x1406; ++b) blockFromDefault(b);
      blockFromDefault(0x1401);
      blockFromDefault(0x140C);
      blockFromDefault(0x140D);
      blockFromDefault(0x130B);
      break;
    default:
      // An unknown type skips the timer and goes straight to hfd2_73, which reports
      // HFD_GD_RESET_OTHER.
      postType(vp_Type);
      return;
  }
  // The wait of 56 ticks is twice the write-behind delay of 28, so blocks saved above can reach
  // flash before the handset is stopped.
  hfd_StartTimer(FMM_TIMER_E2P_RESET, FMM_TICKS_E2P_RESET);
}

void hfd2_800Delete_SmpbOnTffsAppVol() {
  // TAT_Mode is 1 during the deletion and 0 afterwards, whatever it held before.
  TAT_Mode = 1;
  char a_Path[GFL_PATH_MAX];
  for (const char* pl_Dir : a_hfd_SmpbDirs) {
    t_gfl_DIR* d = gfl04_02Opendir(pl_Dir);
    if (d == nullptr) continue;
    while (t_gfl_dirent* e = gfl04_03Readdir(d)) {
      // snprintf returns the length the full path needs, so a result of at least the buffer size
      // means it was cut. Such an entry is skipped, since a cut path could name another file.
      if (std::snprintf(a_Path, sizeof a_Path, "%s/%s", pl_Dir, e->v_gfl_d_name) >= static_cast<int>(sizeof a_Path)) {
        continue;
      }
      // Folders are left in place, and so is everything inside them.
      if (gfl01_01IsDirWithStat(a_Path) == 1) continue;
      if (gfl05_04Remove(a_Path) != 0) din3_0GeneralDefense(DIN_GD_BLOCKING, HFD_GD_SMPB_REMOVE);
    }
    gfl04_01Closedir(d);
  }
  TAT_Mode = 0;
}

s32 hfd2_900GetTotalSize_SmpbOnTffsAppVol() {
  s32 vl_Total = 0;
  char a_Path[GFL_PATH_MAX];
  for (const char* pl_Dir : a_hfd_SmpbDirs) {
    t_gfl_DIR* d = gfl04_02Opendir(pl_Dir);
    if (d == nullptr) continue;
    bool vl_Ok = true;
    // After a failure the condition gives null without reading on, so the directory is still
    // closed before -1 is returned.
    while (t_gfl_dirent* e = vl_Ok ? gfl04_03Readdir(d) : nullptr) {
      if (std::snprintf(a_Path, sizeof a_Path, "%s/%s", pl_Dir, e->v_gfl_d_name) >= static_cast<int>(sizeof a_Path)) {
        continue;
      }
      if (gfl01_01IsDirWithStat(a_Path) == 1) continue;
      t_gfl_FILE* f = gfl02_02Fopen(a_Path, "r");
      t_gfl_Stat s{};
      vl_Ok = f != nullptr && gfl03_06Fstat(gfl02_05Fileno(f), &s) == 0;
      // The file is closed even when its size could not be read, and a failed close spoils the
      // result too.
      if (f != nullptr && gfl02_01Fclose(f) != 0) vl_Ok = false;
      // Rounds up to whole 256-byte units: 1 gives 256, 256 stays 256, 257 gives 512 and an empty
      // file adds nothing.
      if (vl_Ok) vl_Total += (s.v_gfl_st_size + 255) / 256 * 256;
    }
    gfl04_01Closedir(d);
    if (!vl_Ok) return -1;
  }
  return vl_Total;
}

// Compares the RAM images with the defaults of sections 20 and 19, and returns false if either
// default image is missing. hfd2_731 uses the answer to decide whether a WAP reset may go on.
bool IsDefaultWapSettings() {
  const u8* d20 = defaultOf(0x14);
  const u8* d19 = defaultOf(0x13);
  if (d20 == nullptr || d19 == nullptr) return false;
  for (u16 i = 0; i < 5; ++i) {
    // The five profiles lie one after another from offset 12: block 0x1402 at 12, 0x1403 at 812,
    // up to 0x1406 at 3212.
    if (!sameBytes(static_cast<u16>(0x1402 + i), d20 + 12 + k_WapProfile * i, k_WapProfile)) return false;
  }
  return sameBytes(0x130B, d19 + 160, 180) && sameBytes(0x1401, d20 + 8, 4) && sameBytes(0x140C, d20 + 8012, 1) &&
         sameBytes(0x140D, d20 + 8013, 8);
}

// ---- FMM handlers ----

const t_OperationDescriptor* hfd2_70ResetSectionsInFlash(t_RtkObject*) {
  for (u8 s : {7, 15, 12, 19, 20}) hfd2_7SetDefaultValues(s);
  din3_0GeneralDefense(DIN_GD_BLOCKING, HFD_GD_RESET_SECTIONS);
  return v_FmmStateNormal;
}

// Unlike the other resets this one does not stop the handset. It changes FMM's copies, marks their
// sections as due and lets the write-behind store them.
const t_OperationDescriptor* hfd2_71ResetFlashSettingsForSAV(t_RtkObject*) {
  auto copy = [](u8 s) { return a_ConvertRamFmmTable[s]; };
  if (u8* c = copy(9); c && defaultOf(9)) {
    std::memcpy(c, defaultOf(9), hfd_Size(9));
    a_FlashUpdateTable[9] = 1;
  }
  if (u8* c = copy(10); c && defaultOf(10)) {
    const u8* d = defaultOf(10);
    // Section 10 is reset in part: bytes 8 to 40 and two blocks take their defaults, while its
    // header and other bytes stay.
    std::memcpy(c + 8, d + 8, 33);
    for (u16 b : {0x0A04, 0x0A06}) {
      const t_hee_BlockName& r = hfd_RowOf(b);
      std::memcpy(c + r.v_BlockOffset, d + r.v_BlockOffset, r.v_BlockLength);
    }
    a_FlashUpdateTable[10] = 1;
  }
  hfd2_7SetDefaultValues(12);
  if (u8* c = copy(15); c && defaultOf(15)) {
    // Kept: rows 28, 66, 67, 76, 79, 87 to 92 and the first three bytes of row 93.
    static const u16 k_Kept[][2] = {{284, 287}, {908, 909}, {997, 999}, {1002, 1002}, {1033, 1090}};
    // Each row has 58 bytes, the length of the widest range, 1033 to 1090. A wider range in k_Kept
    // needs a larger array.
    u8 a_Saved[5][1090 - 1033 + 1];
    for (u32 i = 0; i < 5; ++i) std::memcpy(a_Saved[i], c + k_Kept[i][0], k_Kept[i][1] - k_Kept[i][0] + 1u);
    // The whole section is overwritten, so the kept ranges must be saved before this copy and put
    // back after it.
    std::memcpy(c, defaultOf(15), hfd_Size(15));
    for (u32 i = 0; i < 5; ++i) std::memcpy(c + k_Kept[i][0], a_Saved[i], k_Kept[i][1] - k_Kept[i][0] + 1u);
    a_FlashUpdateTable[15] = 1;
  }
  v_RSavBool = 1;
  hfd_RestartWriteBehind();
  return v_FmmStateNormal;
}

// Runs when the reset timer ends and posts the type back to FMM, so that hfd2_73 does the section
// work as a message of its own. A type not listed here is dropped.
const t_OperationDescriptor* hfd2_731MCE2pSectionCustomResetInFlash(t_RtkObject*) {
  switch (v_fmm_ResetType) {
    case HFD_RESET_WAP:
    case HFD_RESET_MULTIMEDIA: {
      bool vl_Ready = v_fmm_ResetType == HFD_RESET_WAP ? IsDefaultWapSettings() : IsDefaultMulmiSetting();
      if (vl_Ready) postType(v_fmm_ResetType);
      else hfd_StartTimer(FMM_TIMER_E2P_RESET, FMM_TICKS_E2P_RECHECK);
      break;
    }
    case HFD_RESET_FULL:
    case HFD_RESET_CUSTOMER:
    case HFD_RESET_MMS:
    case HFD_RESET_CONNECTIVITY:
    case HFD_RESET_SERVICE:
    case HFD_RESET_MASS:
      postType(v_fmm_ResetType);
      break;
    default:
      break;
  }
  return v_FmmStateNormal;
}

const t_OperationDescriptor* hfd2_73E2pSectionsResetInFlash(t_RtkObject* pp_Object) {
  const u8* m = reinterpret_cast<const u8*>(pp_Object->u_ReceivedObj.p_MessageAddress);
  u8 vl_Type = m[sizeof(t_MsgHeader)];
  switch (vl_Type) {
    case HFD_RESET_FULL:
    case HFD_RESET_SERVICE:
    case HFD_RESET_MASS:
      defaultsOf(FullResetRegion);
      // The full and mass resets share one report code; the service reset writes the same sections
      // but has its own.
      stopHandset(vl_Type == HFD_RESET_SERVICE ? HFD_GD_RESET_SERVICE : HFD_GD_RESET_FULL, true);
      break;
    case HFD_RESET_CUSTOMER:
      defaultsOf(CustomResetRegion);
      stopHandset(HFD_GD_RESET_CUSTOMER, true);
      break;
    case HFD_RESET_WAP:
      // Section 20 is missing here because its blocks were put back in hfd2_730 and compared in
      // hfd2_731.
      for (u8 s : {19, 21, 22}) hfd2_7SetDefaultValues(s);
      stopHandset(HFD_GD_RESET_WAP, false);
      break;
    case HFD_RESET_MMS:
      stopHandset(HFD_GD_RESET_MMS, false);
      break;
    case HFD_RESET_CONNECTIVITY:
      defaultsOf(WapResetRegion);
      stopHandset(HFD_GD_RESET_CONNECTIVITY, false);
      break;
    case HFD_RESET_MULTIMEDIA:
      stopHandset(HFD_GD_RESET_MULTIMEDIA, false);
      break;
    default:
      stopHandset(HFD_GD_RESET_OTHER, false);
      break;
  }
  return v_FmmStateNormal;
}
