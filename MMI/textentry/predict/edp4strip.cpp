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
const t_lk_T9Kit k_Strip = {KeyBuffer,      KeyBufferLength, SpellBuffer,   SpellCode, Tone,
                            LdbSpellNumber, SelectionBuffer, SelectPageLen, CurModule, SelectChar};
}  // namespace

void edp4_RegisterStrip() { lk_SetT9Kit(&k_Strip); }
