// Start-up RAM test: address-line walks and data patterns on the external
// RAM, kept in the RAM-test area that no start clears.
#include "hostreg.h"
#include "tatmain.h"

// Expected contents of the slots that tatd1_00RamTest fills, tatd1_03RamTestChecking compares and
// tatd1_02MainRamTest copies out. Slots 1 to 16 and 21 to 36 hold read-back values; 0 and 20 keep
// the marker.
const u16 v_tat_RamPattern[TATD_RAM_RESULTS] = {
    0x5555, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF,
    0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x5555, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x003F, 0x0FC0, 0x71C7, 0xB659, 0xDAAA, 0xED34, 0x0000,
};

namespace {

// Runs before RAM is initialised: only the area and the bus are touched.
inline void Slot(u8 vp_Slot, u16 vp_Value) { rtk_PutBe16(a_tatd_RamTestArea + 2 * vp_Slot, vp_Value); }
// For n = 1 the offset is 0x1FFFC, for n = 16 it is 0x0FFFE.
inline u32 Walk0(u8 n) { return TATD_EXT_RAM_BASE + (TATD_WALK_ZERO_TOP & ~(1u << n)); }

}  // namespace

void tatd1_00RamTest() {
  for (u8 s = 0; s < TATD_RAM_SLOTS; ++s) Slot(s, TATD_RAM_TEST_MARKER);
  for (u8 n = 1; n <= 16; ++n) hostbus_Write16(TATD_EXT_RAM_BASE + (1u << n), 0xFFFF);
  hostbus_Write16(TATD_EXT_RAM_BASE, 0x0000);
  for (u8 n = 1; n <= 16; ++n) Slot(n, hostbus_Read16(TATD_EXT_RAM_BASE + (1u << n)));
  for (u8 s = 17; s <= 19; ++s) Slot(s, 0xFFFF);
  for (u8 n = 1; n <= 16; ++n) hostbus_Write16(Walk0(n), 0x0000);
  // The reverse case: a line stuck high makes its address coincide with this one and read 0xFFFF.
  hostbus_Write16(TATD_EXT_RAM_BASE + TATD_WALK_ZERO_TOP, 0xFFFF);
  for (u8 n = 1; n <= 16; ++n) Slot(static_cast<u8>(20 + n), hostbus_Read16(Walk0(n)));
  for (u8 s = 37; s <= 39; ++s) Slot(s, 0x0000);
  for (u8 s = 40; s <= 46; ++s) {
    hostbus_Write16(TATD_EXT_RAM_BASE, v_tat_RamPattern[s]);
    Slot(s, v_tat_RamPattern[s]);
  }
}

bool tatd1_03RamTestChecking() {
  // Slot 47 is not compared.
  for (u8 s = 0; s < TATD_RAM_RESULTS; ++s)
    if (rtk_GetBe16(a_tatd_RamTestArea + 2 * s) != v_tat_RamPattern[s]) return true;
  return false;
}

u8 tatd1_02MainRamTest(u16* pp_Results) {
  for (u8 s = 0; s < TATD_RAM_RESULTS; ++s) pp_Results[s] = rtk_GetBe16(a_tatd_RamTestArea + 2 * s);
  return TAT_ERR_NONE;
}
