// The MMI's candidate strip reads the current field's Chinese state here.
#include "lk8input.h"
#include "t9glue.h"

namespace {
const u8* KeyBuffer() { return T9GetKeyBuffer(); }
u16 KeyBufferLength() { return static_cast<u16>(T9GetKeyBufferLength()); }
const char* SpellBuffer() { return reinterpret_cast<const char*>(T9GetSpellBuffer()); }
u16 SpellCode() { return T9GetSpellCode(); }
u8 Tone() { return T9GetTone(); }
u16 LdbSpellNumber() { return T9GetLdbSpellNumber(); }
const u16* SelectionBuffer() { return T9GetSelectionBuffer(); }
u16 SelectPageLen() { return static_cast<u16>(T9GetSelectPageLen()); }
u8 CurModule() { return static_cast<u8>(GetCurModuleNumber()); }
bool SelectChar() { return gbSelectChar != 0; }
// Filled by position, so the order of the functions must follow the members of t_lk_T9Kit. Each
// one reads whichever field is current at the time of the call.
const t_lk_T9Kit k_Strip = {KeyBuffer,      KeyBufferLength, SpellBuffer,   SpellCode, Tone,
                            LdbSpellNumber, SelectionBuffer, SelectPageLen, CurModule, SelectChar};

// The symbol table's cells of the current page, each as UTF-8.
const char* Sym(u8 vp_Cell) {
  // Each cell has its own static buffer, so the strings of all nine cells can be held together. A
  // later call for the same cell overwrites its string. Cells from 9 up give an empty string.
  static u8 s_Cells[9][4];
  if (vp_Cell >= 9) return "";
  GetSym(vp_Cell, s_Cells[vp_Cell]);
  return reinterpret_cast<const char*>(s_Cells[vp_Cell]);
}
u8 SymIndex() { return GetIndex(); }
u16 SymPage() { return GetSymCurPage(); }
u16 SymPages() { return GetSymTotalPage(); }
const t_lk_SymKit k_Sym = {Sym, SymIndex, SymPage, SymPages};
}  // namespace

// Both tables are static, so the registered pointers stay valid, and registering again for each
// editor started is harmless.
void edp4_RegisterStrip() {
  lk_SetT9Kit(&k_Strip);
  lk_SetSymKit(&k_Sym);
}
