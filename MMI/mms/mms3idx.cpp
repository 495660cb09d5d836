// MMS module: the backup "1.bak" of the engine's message index "1", its
// restore at the engine's start, and the engine's restart after it ran
// out of memory.
#include <cstring>

#include "dalrun.h"
#include "din3gd.h"
#include "mms.h"
#include "mmsdal.h"
#include "mmsnetutil.h"
#include "rtke.h"
#include "tfsapp.h"

namespace {

const u16 ka_Index[] = {'1', 0};
const u16 ka_Backup[] = {'1', '.', 'b', 'a', 'k', 0};
constexpr u16 k_Pool = 26;
constexpr s32 k_GoodIndex = 5;  // a shorter index is damaged

void Trace(const char* pp_Text) { mms18_208S2M_Trace(static_cast<u16>(std::strlen(pp_Text)), pp_Text); }

s32 SizeOf(u8 vp_Dir, const u16* pp_Name) {
  s32 vl_Size = -1;
  if (mmscommon0_7TFSGetFileSize(vp_Dir, pp_Name, &vl_Size) != TFS_SUCCESS) return -1;
  return vl_Size;
}

// Copies a file over another (the file helpers write a rewritten file
// beside the old one first); false when a step failed.
bool Copy(u8 vp_FromDir, const u16* pp_From, u8 vp_ToDir, const u16* pp_To) {
  const s32 vl_Size = SizeOf(vp_FromDir, pp_From);
  if (vl_Size <= 0) return false;
  void* pl_Block = Rtk50_11GetDynMemory(k_Pool, static_cast<u32>(vl_Size));
  if (pl_Block == nullptr) return false;
  bool vl_Done = mmscommon0_1TFSReadFile(vp_FromDir, pp_From, pl_Block, vl_Size, vl_Size) == TFS_SUCCESS;
  if (vl_Done) {
    const TFS_ERROR vl_Status = SizeOf(vp_ToDir, pp_To) >= 0 ? mmscommon0_2TFSModifyFile(vp_ToDir, pp_To, pl_Block, vl_Size)
                                                            : mmscommon0_0TFSCreateFile(vp_ToDir, pp_To, pl_Block, vl_Size);
    vl_Done = vl_Status == TFS_SUCCESS;
  }
  RtkReleaseMemory(pl_Block);
  return vl_Done;
}

}  // namespace

void mms3_208HandleMmBackup(u8 vp_Op) {
  if (vp_Op == MMS_STATUS_MM_BACKUP_SET) {
    Trace("MMS_STATUS_MM_BACKUP_SET");
    Copy(DIR_MMS_INBOX, ka_Index, DIR_MMS, ka_Backup);
  } else if (vp_Op == MMS_STATUS_MM_BACKUP_DEL) {
    Trace("MMS_STATUS_MM_BACKUP_DEL");
    mmscommon0_3TFSDeleteFile(DIR_MMS, ka_Backup);
  }
}

// The master's clean-up (which deletes the backup and every box) is not
// run here: the restore could never act and every message would be lost
// at each start.
void mms3_210RecoverMmIdx() {
  Trace("mms3_210RecoverMmIdx()");
  if (SizeOf(DIR_MMS_INBOX, ka_Index) >= k_GoodIndex) {
    Trace("Mm file already exists!!");
    Copy(DIR_MMS_INBOX, ka_Index, DIR_MMS, ka_Backup);
    return;
  }
  if (SizeOf(DIR_MMS, ka_Backup) < 0) {
    Trace("No backup file!!");
    return;
  }
  if (Copy(DIR_MMS, ka_Backup, DIR_MMS_INBOX, ka_Index)) Trace("MM index file is recovered!!");
}

void mms3_245RecoverMmIdxForBackupFile() {
  mmscommon0_3TFSDeleteFile(DIR_MMS_INBOX, ka_Backup);
  Copy(DIR_MMS_INBOX, ka_Index, DIR_MMS_INBOX, ka_Backup);
}

void mms3_211RecoverMemoryLeak() {
  if (!gv_OutOfMemoryOccur) return;
  if (mms3_111GetNumSendWapSessionUse() + mms3_110GetNumRetrieveWapSessionUse() != 0 || v_NumWapActivate != 0 ||
      v_NumEntranceSem != 0 || v_TaskGetSem != 0 || gv_MmsMmiSendPending != 0 || gv_MmsWapMmsTaskPending != 0)
    return;
  gv_MemoryRecovered = 1;
  if (DAL_ApplicationUnInitialise() == V3_ENoError) {
    std::memset(ga_MmsClientHeap, 0, MMS_CLIENT_HEAP_SIZE);
    if (DAL_ApplicationInitialise(ga_MmsClientHeap, MMS_CLIENT_HEAP_SIZE) != V3_ENoError &&
        DAL_ApplicationInitialise(ga_MmsClientHeap, MMS_CLIENT_HEAP_SIZE) != V3_ENoError)
      din3_0GeneralDefense(DIN_GD_BLOCKING, MMS_GD_RESTART_INIT);
  } else {
    din3_0GeneralDefense(DIN_GD_BLOCKING, MMS_GD_RESTART_UNINIT);
  }
  gv_OutOfMemoryOccur = false;
  gv_MemoryRecovered = 0;
}
