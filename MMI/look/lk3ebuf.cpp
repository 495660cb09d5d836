// Script variables and the edit buffer: a growable list of texts, one
// unsigned value, three integers and a pointer, all in pool blocks that
// the record owns.
#include <cstring>

#include "din3gd.h"
#include "lk9int.h"
#include "rtke.h"
#include "trace.h"

// Holds the script's working values and moves them between three records: the live one, the one
// parked in the script's record and a backup. Each text is a pool block of its own, reached
// through an entry in an array that grows by five. Writing and reading work at the current index,
// so a script sets the position first and then writes. Storing and restoring hand over the blocks
// themselves, while the backup makes copies of the texts.
t_InterfaceLookSg gs_InterfaceLookSg;
t_InterfaceLookSg gs_BackupInterfaceLookSg;

namespace {

constexpr u16 k_Step = 5;

t_EBEntry** NewArray(u16 vp_Entries) {
  auto** pl_Array = static_cast<t_EBEntry**>(RtkGetMemory(static_cast<u16>(vp_Entries * sizeof(t_EBEntry*))));
  // Zeroed because a null entry means that nothing was written there; the release and read
  // functions depend on it.
  if (pl_Array != nullptr) std::memset(pl_Array, 0, vp_Entries * sizeof(t_EBEntry*));
  return pl_Array;
}

// Releases the strings and entries of a buffer; its array stays.
void ReleaseEntries(t_EditBuffer& rp_Buffer) {
  if (rp_Buffer.a_Entry == nullptr) return;
  for (u16 i = 0; i < rp_Buffer.v_NumEntries; ++i) {
    t_EBEntry* pl_Entry = rp_Buffer.a_Entry[i];
    if (pl_Entry == nullptr) continue;
    if (pl_Entry->a_Buffer != nullptr) RtkReleaseMemory(pl_Entry->a_Buffer);
    RtkReleaseMemory(pl_Entry);
    rp_Buffer.a_Entry[i] = nullptr;
  }
}

// Releases strings, entries and the array.
void ReleaseBuffer(t_EditBuffer& rp_Buffer) {
  ReleaseEntries(rp_Buffer);
  if (rp_Buffer.a_Entry != nullptr) RtkReleaseMemory(rp_Buffer.a_Entry);
  // Clears the pointer and the count too, so a second release of the same buffer does nothing.
  rp_Buffer = {};
}

// Writes pp_Text (or no text) into entry vp_Index of a buffer.
void WriteEntry(t_EditBuffer& rp_Buffer, u16 vp_Index, const char* pp_Text) {
  if (rp_Buffer.a_Entry == nullptr || vp_Index >= rp_Buffer.v_NumEntries) return;
  size_t vl_Size = 0;
  if (pp_Text != nullptr) {
    // The size counts the closing zero and must fit 16 bits: 65534 characters are accepted, 65535
    // are refused.
    vl_Size = std::strlen(pp_Text) + 1;
    if (vl_Size > 0xFFFF) {
      // No pool block holds it: the entry keeps what it had.
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LK_GD_TEXT_TOO_LONG);
      return;
    }
  }
  t_EBEntry*& rl_Entry = rp_Buffer.a_Entry[vp_Index];
  if (rl_Entry != nullptr) {
    // The old text goes before the new one is copied, so pp_Text must not point into the entry
    // being written.
    if (rl_Entry->a_Buffer != nullptr) RtkReleaseMemory(rl_Entry->a_Buffer);
  } else {
    rl_Entry = static_cast<t_EBEntry*>(RtkGetMemory(sizeof(t_EBEntry)));
    if (rl_Entry == nullptr) return;
  }
  *rl_Entry = {nullptr, 0};
  if (pp_Text == nullptr) return;
  char* pl_Copy = static_cast<char*>(RtkGetMemory(static_cast<u16>(vl_Size)));
  // Without memory the entry stays in place with no text, and reading it gives null.
  if (pl_Copy == nullptr) return;
  std::memcpy(pl_Copy, pp_Text, vl_Size);
  *rl_Entry = {pl_Copy, static_cast<u16>(vl_Size)};
}

// The returned text still belongs to the buffer and is valid until its entry is written again or
// released. A position past the end gives null.
const char* EntryText(const t_EditBuffer& rp_Buffer, u16 vp_Index) {
  if (rp_Buffer.a_Entry == nullptr || vp_Index >= rp_Buffer.v_NumEntries) return nullptr;
  const t_EBEntry* pl_Entry = rp_Buffer.a_Entry[vp_Index];
  return pl_Entry == nullptr ? nullptr : pl_Entry->a_Buffer;
}

u32* Integer(u16 vp_Code) {
  switch (vp_Code) {
    case INTEGER1: return &gs_InterfaceLookSg.v_int1;
    case INTEGER2: return &gs_InterfaceLookSg.v_int2;
    case INTEGER3: return &gs_InterfaceLookSg.v_int3;
    default: return nullptr;
  }
}

}  // namespace

void lk3_0InitEditBuffer() {
  t_EditBuffer& rl_Buffer = gs_InterfaceLookSg.s_EditBuffer;
  // Must come before the count is reset below. If the array had grown to 10, shrinking the count
  // to 5 first would leave entries 5 to 9 unreleased.
  ReleaseEntries(rl_Buffer);
  if (rl_Buffer.a_Entry == nullptr) rl_Buffer.a_Entry = NewArray(k_Step);
  rl_Buffer.v_Index = 0;
  // The array itself is reused, so it may be larger than this count. The variable, the integers
  // and the pointer are not touched.
  rl_Buffer.v_NumEntries = rl_Buffer.a_Entry == nullptr ? 0 : k_Step;
}

// Mode 1 goes back to the first entry, mode 2 goes to the next one and grows the array when
// needed; other modes do nothing.
void lk3_1SetEditBufferPosition(u8 vp_Mode) {
  t_EditBuffer& rl_Buffer = gs_InterfaceLookSg.s_EditBuffer;
  if (vp_Mode == 1) {
    rl_Buffer.v_Index = 0;
    return;
  }
  if (vp_Mode != 2) return;
  ++rl_Buffer.v_Index;
  if (rl_Buffer.v_Index < rl_Buffer.v_NumEntries) return;
  const u16 vl_Entries = static_cast<u16>(rl_Buffer.v_NumEntries + k_Step);
  t_EBEntry** pl_Array = NewArray(vl_Entries);
  // The index has already moved past the end here. Writes are then ignored and reads give null
  // until the position is reset or a later step finds memory.
  if (pl_Array == nullptr) return;
  if (rl_Buffer.a_Entry != nullptr) {
    // Only the pointers are moved to the new array, so the texts stay where they are. Going from
    // index 4 to 5 with five entries gives ten, the last five empty.
    std::memcpy(pl_Array, rl_Buffer.a_Entry, rl_Buffer.v_NumEntries * sizeof(t_EBEntry*));
    RtkReleaseMemory(rl_Buffer.a_Entry);
  }
  rl_Buffer.a_Entry = pl_Array;
  rl_Buffer.v_NumEntries = vl_Entries;
}

void lk3_2WriteEditBuffer(const char* pp_Text) {
  WriteEntry(gs_InterfaceLookSg.s_EditBuffer, gs_InterfaceLookSg.s_EditBuffer.v_Index, pp_Text);
}

const char* lk3_3ReadEditBuffer() {
  return EntryText(gs_InterfaceLookSg.s_EditBuffer, gs_InterfaceLookSg.s_EditBuffer.v_Index);
}

// Parks the live values in the script's record. A set parked earlier is released first, because
// there is room for one.
void lk3_4StoreEditBuffer() {
  t_InterfaceLookSg& rl_Parked = gs_look.s_me.s_InterfaceLookSg;
  ReleaseBuffer(rl_Parked.s_EditBuffer);
  rl_Parked = gs_InterfaceLookSg;
  // The blocks now belong to the parked record, so the live one is cleared, not released;
  // releasing it would free the parked texts.
  gs_InterfaceLookSg = {};
  lk3_0InitEditBuffer();
}

void lk3_5RestoreEditBuffer() {
  ReleaseBuffer(gs_InterfaceLookSg.s_EditBuffer);
  gs_InterfaceLookSg = gs_look.s_me.s_InterfaceLookSg;
  // Clearing the parked record leaves the live one as the single owner. If nothing was parked, the
  // live buffer has no array and ignores writes until lk3_0InitEditBuffer gives it one.
  gs_look.s_me.s_InterfaceLookSg = {};
}

void lk3_DestroyEditBuffer(t_me* pp_Me) {
  ReleaseBuffer(pp_Me->s_InterfaceLookSg.s_EditBuffer);
  pp_Me->s_InterfaceLookSg = {};
}

void lk3_BackupEditBuffer() {
  t_InterfaceLookSg& rl_Backup = gs_BackupInterfaceLookSg;
  const t_InterfaceLookSg& rl_Live = gs_InterfaceLookSg;
  const u16 vl_Entries = rl_Live.s_EditBuffer.v_NumEntries;
  ReleaseEntries(rl_Backup.s_EditBuffer);
  // The backup's array holds as many entries as the live one.
  if (rl_Backup.s_EditBuffer.a_Entry != nullptr && rl_Backup.s_EditBuffer.v_NumEntries < vl_Entries) {
    // The array is replaced only when it is too small; its entries were released above, so nothing
    // is lost with it.
    RtkReleaseMemory(rl_Backup.s_EditBuffer.a_Entry);
    rl_Backup.s_EditBuffer.a_Entry = nullptr;
  }
  if (rl_Backup.s_EditBuffer.a_Entry == nullptr)
    rl_Backup.s_EditBuffer.a_Entry = NewArray(vl_Entries > k_Step ? vl_Entries : k_Step);
  rl_Backup.v_VarU32 = rl_Live.v_VarU32;
  rl_Backup.v_int1 = rl_Live.v_int1;
  rl_Backup.v_int2 = rl_Live.v_int2;
  rl_Backup.v_int3 = rl_Live.v_int3;
  // Only the address is copied, so the backup and the live record point at the same data.
  rl_Backup.v_Pointer = rl_Live.v_Pointer;
  rl_Backup.s_EditBuffer.v_Index = rl_Live.s_EditBuffer.v_Index;
  rl_Backup.s_EditBuffer.v_NumEntries = rl_Backup.s_EditBuffer.a_Entry == nullptr ? 0 : vl_Entries;
  for (u16 i = 0; i < rl_Backup.s_EditBuffer.v_NumEntries; ++i) {
    const char* pl_Text = EntryText(rl_Live.s_EditBuffer, i);
    if (pl_Text != nullptr) WriteEntry(rl_Backup.s_EditBuffer, i, pl_Text);
  }
  // The live texts stay, but the position returns to the first entry.
  gs_InterfaceLookSg.s_EditBuffer.v_Index = 0;
}

// Writes the saved texts back one after another, so an empty entry in the backup leaves no gap,
// and the position ends after the last text. The backup's buffer is released at the end and can be
// restored once.
void lk3_RestoreBackupEditBuffer() {
  t_EditBuffer& rl_Backup = gs_BackupInterfaceLookSg.s_EditBuffer;
  lk3_0InitEditBuffer();
  for (u16 i = 0; i < rl_Backup.v_NumEntries; ++i) {
    const char* pl_Text = EntryText(rl_Backup, i);
    if (pl_Text == nullptr) continue;
    lk3_2WriteEditBuffer(pl_Text);
    lk3_1SetEditBufferPosition(2);
  }
  ReleaseBuffer(rl_Backup);
}

u32 lk3_6ReadVariable() { return gs_InterfaceLookSg.v_VarU32; }
void lk3_7WriteVariable(u32 vp_Value) { gs_InterfaceLookSg.v_VarU32 = vp_Value; }

// A code other than the three integers reads as 0, and writing to such a code is ignored.
s32 lk3_6ReadInteger(u16 vp_Code) {
  const u32* pl_Int = Integer(vp_Code);
  const s32 vl_Value = pl_Int == nullptr ? 0 : static_cast<s32>(*pl_Int);
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "lk3_6ReadInteger(TYPE:%d, VALUE:%d)", vp_Code, vl_Value);
  return vl_Value;
}

void lk3_7WriteInteger(u16 vp_Code, s32 vp_Value) {
  u32* pl_Int = Integer(vp_Code);
  if (pl_Int != nullptr) *pl_Int = static_cast<u32>(vp_Value);
}

void* lk3_8ReadPointer() { return gs_InterfaceLookSg.v_Pointer; }
void lk3_9WritePointer(void* pp_Pointer) { gs_InterfaceLookSg.v_Pointer = pp_Pointer; }
