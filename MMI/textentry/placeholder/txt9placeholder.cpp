// The conversion that the file helpers use, until text entry is built.
#include "textentry.h"

void ConvUcs2AscT9(const u16* pp_Ucs2, char* pp_Out, u32 vp_Max) {
  for (u32 i = 0; i < vp_Max && pp_Ucs2[i] != 0 && pp_Ucs2[i] != 0xFFFF; ++i) {
    pp_Out[i] = static_cast<char>(pp_Ucs2[i] & 0xFF);
  }
}
