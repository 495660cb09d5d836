// Recovery from flash failures: the logical sector of the failed job is
// rebuilt in the spare in one pass; a failure there is fatal.
#include "dfd.h"
#include "din3gd.h"
#include "hfd0proc.h"

namespace {

enum : u32 { GD_RECOVERY_FATAL = 0x41041EA6 };

u32 Recover(u8 vp_Kind) {
  u8 k = s_FMM_Global.v_SectorNumber;
  t_hfd_Source sl_Source = {s_FMM_Global.v_SectionToUpdateNumber, vp_Kind, s_FMM_Global.v_NewData,
                            s_FMM_Global.v_BlockName};
  u32 vl_Old;
  if (hfd_Compact(k, sl_Source, &vl_Old) == 1) return vl_Old;
  hfd4_30ManageError(a_EraseSector[a_SectorType[k] == 0 ? 0 : 1]);
  return HFD_NO_SECTOR_ADDRESS;
}

}  // namespace

u32 hfd4_2CleanUpSector();

u32 hfd4_3SaveRamError() {
  u8 s = s_FMM_Global.v_SectionToUpdateNumber;
  if (s >= HEE_NB_SECTIONS) return hfd4_2CleanUpSector();
  s_FMM_Global.v_NewData = a_ConvertRamFmmTable[s];
  u32 vl_Old = Recover(HFD_SRC_IMAGE);
  // The FMM copy as it stands is in flash now.
  if (vl_Old != HFD_NO_SECTOR_ADDRESS) a_FlashUpdateTable[s] = 0;
  return vl_Old;
}

u32 hfd4_5UpdateError() {
  if (s_FMM_Global.v_SectionToUpdateNumber >= HEE_NB_SECTIONS) return hfd4_2CleanUpSector();
  s_FMM_Global.v_NewData = a_hee_Sections[s_FMM_Global.v_SectionToUpdateNumber].p_RamImage;
  return Recover(HFD_SRC_AS_IS);
}

u32 hfd4_2CleanUpSector() {
  s_FMM_Global.v_SectionToUpdateNumber = HEE_SECTION_UNUSED;
  return Recover(HFD_SRC_COPY);
}

u32 hfd4_10TatResetError() { return Recover(HFD_SRC_ERASED); }

u32 hfd4_0SaveError() { return Recover(HFD_SRC_BLOCK); }

u32 hfd4_12TatSaveBlockNameError() { return Recover(HFD_SRC_BLOCK); }

void hfd4_30ManageError(u32 vp_Address) {
  u32 vl_Status = mc_rtk_save_disable_int();
  dfd0_4StartAndCheckEraseBlock(vp_Address);
  din3_0GeneralDefense(DIN_GD_BLOCKING, GD_RECOVERY_FATAL);
  mc_rtk_restore_int(vl_Status);
}
