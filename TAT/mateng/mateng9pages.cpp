// Hooks the processor link calls: the band selection and the section
// resets (the parameter store's); the debug screen is MAT's (TAT/tatman).
#include "hfda.h"
#include "mateng.h"
#include "rtke.h"


// The bands back to their default (EGSM and DCS) in the set-up block first,
// without a page, as the engineering row's full reset does.
void tat71_201FullResetE2PSection() {
  if (u8* pl_Word = hfd2_30ReadBlockNameInRamImage(MATENG_BLOCK_BANDS)) {
    u32 w = rtk_GetBe32(pl_Word);
    w &= ~(1u << MATENG_BIT_PCS1900 | 1u << MATENG_BIT_GSM850 | 1u << MATENG_BIT_GSM);
    w |= 1u << MATENG_BIT_EGSM | 1u << MATENG_BIT_DCS;
    rtk_PutBe32(pl_Word, w);
    hfd2_31SaveBlockNameInRamImage(MATENG_BLOCK_BANDS, pl_Word);
  }
  hfd2_730MCE2pSectionResetInFlash(HFD_RESET_FULL);
}
void tat71_202CustResEEPsection() { hfd2_730MCE2pSectionResetInFlash(HFD_RESET_CUSTOMER); }
void tat71_203WapResEEPsection() { hfd2_730MCE2pSectionResetInFlash(HFD_RESET_WAP); }
u8 tat71_220BandSelection(u8 vp_Band) {
  u8* pl_Word = hfd2_30ReadBlockNameInRamImage(MATENG_BLOCK_BANDS);
  if (pl_Word == nullptr) return 0;
  u32 w = rtk_GetBe32(pl_Word);
  if (vp_Band >= 1 && vp_Band <= 5) w ^= 1u << (MATENG_BIT_PCS1900 + vp_Band - 1);
  rtk_PutBe32(pl_Word, w);
  hfd2_31SaveBlockNameInRamImage(MATENG_BLOCK_BANDS, pl_Word);
  return mateng_BandMask(w);
}
