// GPRS values kept in the parameter store: the multislot class in the setup
// section, the last serving cell and the routing-area-update-at-switch-off
// flag in the GPRS stack section.
#include "hfda.h"
#include "lint.h"

u8 v_lint_MultiSlotClass = 0xFF;

namespace {

enum : u16 { BLOCK_SETUP = 0x0700, BLOCK_GPRS_STACK = 0x1600 };
// Offsets in the section images (header included), big-endian fields.
enum : u32 {
  SETUP_FEATURES_GPRS1 = 20,  // s_hee_FeaturesGPRS1 (u32)
  STACK_USER_FEATURES = 8,    // s_hee_UserFeatures (u32)
  STACK_SERVING_CELL = 16,    // v_hee_LatestServingCell (u16)
};
enum : u32 { CLASS_SHIFT = 9, CLASS_MASK = 0x1Fu << CLASS_SHIFT };
enum : u32 { RAU_AT_SWITCH_OFF = 1u << 1 };  // bit 0 is the open-ended TBF switch
enum : u8 { NO_CLASS = 0xFF, CLASS_BITS = 0x1F };

}  // namespace

u8 lint02_01GetMultislotClass() {
  if (v_lint_MultiSlotClass == NO_CLASS) {
    const u8* pl_Setup = hfd2_30ReadBlockNameInRamImage(BLOCK_SETUP);
    if (pl_Setup == nullptr) return 0;
    v_lint_MultiSlotClass =
        static_cast<u8>((rtk_GetBe32(pl_Setup + SETUP_FEATURES_GPRS1) & CLASS_MASK) >> CLASS_SHIFT);
  }
  return v_lint_MultiSlotClass;
}

void lint02_02SetMultislotClass(u8 vp_Class) {
  const u8 vl_Class = static_cast<u8>(vp_Class & CLASS_BITS);
  u8* pl_Setup = hfd2_30ReadBlockNameInRamImage(BLOCK_SETUP);
  if (pl_Setup != nullptr) {
    const u32 vl_Word = rtk_GetBe32(pl_Setup + SETUP_FEATURES_GPRS1);
    rtk_PutBe32(pl_Setup + SETUP_FEATURES_GPRS1, (vl_Word & ~u32{CLASS_MASK}) | u32{vl_Class} << CLASS_SHIFT);
    hfd2_31SaveBlockNameInRamImage(BLOCK_SETUP, pl_Setup);
  }
  v_lint_MultiSlotClass = vl_Class;
}

u8 lint02_03PermutMultislotClass() {
  u8 vl_Next;
  switch (lint02_01GetMultislotClass()) {
    case 4: vl_Next = 8; break;
    case 8: vl_Next = 9; break;
    case 9: vl_Next = 10; break;
    default: vl_Next = 4; break;
  }
  lint02_02SetMultislotClass(vl_Next);
  return vl_Next;
}

void lint02_04SetLastServingCell(u16 vp_Cell) {
  u8* pl_Stack = hfd2_30ReadBlockNameInRamImage(BLOCK_GPRS_STACK);
  if (pl_Stack == nullptr || rtk_GetBe16(pl_Stack + STACK_SERVING_CELL) == vp_Cell) return;
  rtk_PutBe16(pl_Stack + STACK_SERVING_CELL, vp_Cell);
  hfd2_31SaveBlockNameInRamImage(BLOCK_GPRS_STACK, pl_Stack);
}

u16 lint02_05ReadLastServingCell() {
  const u8* pl_Stack = hfd2_30ReadBlockNameInRamImage(BLOCK_GPRS_STACK);
  return pl_Stack != nullptr ? rtk_GetBe16(pl_Stack + STACK_SERVING_CELL) : u16{LINT_NO_CELL};
}

u8 lint02_06ReadRauAtSwitchOff() {
  const u8* pl_Stack = hfd2_30ReadBlockNameInRamImage(BLOCK_GPRS_STACK);
  return pl_Stack != nullptr && (rtk_GetBe32(pl_Stack + STACK_USER_FEATURES) & RAU_AT_SWITCH_OFF) != 0 ? 1 : 0;
}
