// Network supervisor: the state other processes read.
#include "hfda.h"
#include "spvneti.h"

// Keeps the network supervisor's status word and visited network for other processes, and turns a
// manual PLMN mode back to automatic.
u32 s_spn_Status;
u8 v_spn_CurrRegState;
u16 v_spn_VisitedMcc = 0xFFFF, v_spn_VisitedMnc = 0xFFFF;
u8 v_spn_Line1ZonalIndicator = 255;

namespace {
enum : u16 { BLOCK_SETTINGS = 0x0F05 };
enum : u32 { SETTINGS_PLMN_MODE = 7u << 24 };
}  // namespace

u16 spn1_141GetVisitedMcc() { return v_spn_VisitedMcc; }
u16 spn1_142GetVisitedMnc() { return v_spn_VisitedMnc; }

void ChangePlmnModeToAutomatic() {
  if (spn_Get(SPN_PLMN_MODE) != SPN_MANUAL) return;
  spn_Set(SPN_PLMN_MODE, SPN_AUTOMATIC);
  u8* pl_Block = hfd2_30ReadBlockNameInRamImage(BLOCK_SETTINGS);
  // The status word is already automatic here, so a missing block only means that nothing is
  // saved.
  if (pl_Block == nullptr) return;
  rtk_PutBe32(pl_Block, rtk_GetBe32(pl_Block) & ~SETTINGS_PLMN_MODE);
  hfd2_31SaveBlockNameInRamImage(BLOCK_SETTINGS, pl_Block);
}
