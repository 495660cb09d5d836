// Inside the stand-in kit.
#pragma once

#include "hostt9.h"

namespace hostt9 {
struct WordRow {
  const char* word;
  u8 freq;
};
extern const WordRow k_Words[];
extern const u32 k_WordCount;

u8 LatinEvent(T9FieldInfo* pp_Field, T9Event* pp_Event);
}  // namespace hostt9
