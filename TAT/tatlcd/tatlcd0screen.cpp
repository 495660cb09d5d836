// Text screen of the keypad test pages.
#include "tatlcd.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

t_tatlcd_Write p_dvlcd_LCDWrite;
t_tatlcd_ClearZone p_dvlcd_LCDClearSpecificZone;
t_tatlcd_Clear p_mateng_ClearScreen;
t_tatlcd_Clear p_mateng_InitMobileScreen;

namespace {
char a_tatlcd_Screen[TATLCD_ROWS][TATLCD_COLUMNS + 1];

void Blank() {
  for (auto& r : a_tatlcd_Screen) {
    std::memset(r, ' ', TATLCD_COLUMNS);
    r[TATLCD_COLUMNS] = 0;
  }
}
}  // namespace

void tatlcd_Clear() {
  Blank();
  if (p_mateng_ClearScreen != nullptr) p_mateng_ClearScreen(0);
}

void tatlcd_Write(u8 vp_Column, u8 vp_Row, const char* pp_Text) {
  if (vp_Row >= TATLCD_ROWS || vp_Column >= TATLCD_COLUMNS || pp_Text == nullptr) return;
  size_t n = std::strlen(pp_Text);
  const size_t vl_Room = static_cast<size_t>(TATLCD_COLUMNS - vp_Column);
  if (n > vl_Room) n = vl_Room;
  std::memcpy(&a_tatlcd_Screen[vp_Row][vp_Column], pp_Text, n);
  if (p_dvlcd_LCDWrite != nullptr)
    p_dvlcd_LCDWrite(0, vp_Column, vp_Row, reinterpret_cast<const u8*>(pp_Text), static_cast<u8>(n), 2);
}

void tatlcd_Printf(u8 vp_Column, u8 vp_Row, const char* pp_Format, ...) {
  char al_Text[TATLCD_COLUMNS + 1];
  va_list vl_Args;
  va_start(vl_Args, pp_Format);
  std::vsnprintf(al_Text, sizeof al_Text, pp_Format, vl_Args);
  va_end(vl_Args);
  tatlcd_Write(vp_Column, vp_Row, al_Text);
}

const char* tatlcd_Row(u8 vp_Row) { return a_tatlcd_Screen[vp_Row < TATLCD_ROWS ? vp_Row : 0]; }

void tatlcd_Reset() {
  p_dvlcd_LCDWrite = nullptr;
  p_dvlcd_LCDClearSpecificZone = nullptr;
  p_mateng_ClearScreen = nullptr;
  p_mateng_InitMobileScreen = nullptr;
  Blank();
}

[[maybe_unused]] static const bool kBlanked = (Blank(), true);
