// The predictive-text kit's entry: the kit the platform installed.
#include "textentry.h"

// Installed by the platform before the firmware starts: no start clears it.
__attribute__((section("fw_noinit"), used)) const t_T9Kit* p_txt_T9Kit;

u16 T9HandleEvent(T9FieldInfo* pp_Field, T9Event* pp_Event) {
  return p_txt_T9Kit != nullptr ? p_txt_T9Kit->T9HandleEvent(pp_Field, pp_Event) : u16{T9_NO_KIT};
}
