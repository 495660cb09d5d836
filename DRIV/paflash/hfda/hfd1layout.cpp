// Flash layout of the parameter store: the start-mode scan and section
// walk, appending a copy, compactions into the spare sector, and the load
// of the requested sections.
#include <cstring>

#include "dfd.h"
#include "din3gd.h"
#include "hfd0int.h"

// Keeps parameter sections in flash as chains of copies: each logical sector holds one first slot
// per section, and a link word behind each slot leads to a newer copy. Appending writes a new slot
// in the free area and then links it; compaction writes one current slot per section into the
// spare sector and swaps the two. The sector header's state moves from UNDER_WAY to COMPLETE to
// VALID, so hfd_ScanSectors can finish or drop an interrupted compaction. The scan must run first,
// because it fills the address tables that append, compaction and load all rely on.
t_hfd_Sector a_DefineSector[HFD_NB_LOGICAL_SECTORS];
// One spare sector address per TypeIndex class. hfd_Compact writes here without checking for blank
// flash, so the sector must be erased beforehand.
u32 a_EraseSector[2];
// Address of the current copy of each section. It moves only once a new copy is completely
// written.
u32 a_AddressValidSection[HEE_NB_SECTIONS];
u8 a_FlashUpdateTable[HEE_NB_SECTIONS];
u8 v_RSavBool;

namespace {

enum : u32 {
  // The low byte is zero so that a sector number can be ORed in: sector 3 gives 0x41010103.
  GD_SCAN = 0x41010100,
  GD_FIRST_SLOT_WINDOW = 0x4101011F,
  GD_RECOVERY_FATAL = 0x41041EA6,
};
// Header writes and start-up compactions tried before giving up.
enum : u8 { HFD_START_TRIES = 3 };

// Largest section: scratch for a section rebuilt from its flash copy.
alignas(4) u8 a_hfd_Scratch[10620];

// Type 0 has its own spare; types 1 to 3 share index 1.
u8 TypeIndex(u8 vp_Type) { return vp_Type == 0 ? 0 : 1; }
// State 0x12 with sector 2 gives 0x1202; StateOf and NumberOf take the two bytes apart again.
u16 SectorHeaderWord(u8 vp_State, u8 vp_Sector) { return static_cast<u16>(vp_State << 8 | vp_Sector); }
u16 VersionWord(u8 vp_Sector) { return static_cast<u16>(0xFF00 | a_SectorVersion[vp_Sector]); }

u32 PhysicalSize(u8 vp_Physical) { return hfd3_11SizeOfSector(a_AddressSector[vp_Physical].v_Type); }

void EraseWait(u32 vp_Address) { dfd0_4StartAndCheckEraseBlock(vp_Address); }

bool InWindow(u32 vp_Address, u32 vp_Length) {
  // The end test comes before the subtraction, which therefore cannot wrap, and no address plus
  // length is formed that could overflow. At HFD_WINDOW_END a length of 1 passes and 2 fails.
  return vp_Address >= HFD_WINDOW_START && vp_Address <= HFD_WINDOW_END &&
         vp_Length <= HFD_WINDOW_END + 1 - vp_Address;
}

// Programs a sector header {state << 8 | sector, 0xFF00 | version}.
u8 WriteSectorHeader(u32 vp_Address, u8 vp_State, u8 vp_Sector) {
  // The version goes in second. If power fails between the two writes it still reads 0xFFFF, which
  // VersionMatches rejects for any version but 0xFF, and the scan erases the sector.
  if (dfd0_0WriteWordFlash(vp_Address, SectorHeaderWord(vp_State, vp_Sector)) != 1) return 2;
  return dfd0_0WriteWordFlash(vp_Address + 2, VersionWord(vp_Sector));
}

// Slot of a section with one block replaced; header checksum adjusted.
const u8* BlockReplaced(u8 vp_Section, u16 v_BlockName, const u8* pp_Data) {
  u16 vl_Size = hfd_Size(vp_Section);
  hfd_ReadFlash(a_AddressValidSection[vp_Section], a_hfd_Scratch, vl_Size);
  const t_hee_BlockName& rl_Row = hfd_RowOf(v_BlockName);
  u8* pl_Block = a_hfd_Scratch + rl_Row.v_BlockOffset;
  u8 vl_Sum = a_hfd_Scratch[HEE_OFF_CHECKSUM];
  // The sum is corrected by the difference of the two blocks, modulo 256, without reading the
  // whole slot again. A stored 0x10 with block sums 0x30 (old) and 0x05 (new) becomes 0xE5. The
  // old block must be summed before memcpy overwrites it.
  vl_Sum = static_cast<u8>(vl_Sum - hfd2_5ComputesChecksum(pl_Block, rl_Row.v_BlockLength) +
                           hfd2_5ComputesChecksum(pp_Data, rl_Row.v_BlockLength));
  std::memcpy(pl_Block, pp_Data, rl_Row.v_BlockLength);
  a_hfd_Scratch[HEE_OFF_CHECKSUM] = vl_Sum;
  return a_hfd_Scratch;
}

u8 WriteSource(u32 vp_Address, u8 vp_Section, const t_hfd_Source& rp_Source) {
  u16 vl_Size = hfd_Size(vp_Section);
  // A compaction changes one section at most; the others are copied from their current slot,
  // whatever the source kind.
  if (vp_Section != rp_Source.v_Section) {
    return hfd_CopySlot(vp_Address, a_AddressValidSection[vp_Section], vl_Size);
  }
  switch (rp_Source.v_Kind) {
    case HFD_SRC_IMAGE: return hfd_WriteSlot(vp_Address, rp_Source.p_Data, vl_Size);
    case HFD_SRC_AS_IS: return hfd_WriteSlotAsIs(vp_Address, rp_Source.p_Data, vl_Size);
    case HFD_SRC_SPECIAL: return hfd2_14SpecialEEPROMDefault(vp_Section, vp_Address);
    // Nothing is programmed, so the slot stays erased. WalkSector recognises this by the size
    // field 0xFFFF and gives the slot a header at the next scan.
    case HFD_SRC_ERASED: return 1;
    case HFD_SRC_BLOCK:
      // Written as is, because BlockReplaced has already corrected the checksum.
      return hfd_WriteSlotAsIs(vp_Address,
                               BlockReplaced(vp_Section, rp_Source.v_BlockName, rp_Source.p_Data),
                               vl_Size);
    default: return hfd_CopySlot(vp_Address, a_AddressValidSection[vp_Section], vl_Size);
  }
}

}  // namespace

// ---- Compaction --------------------------------------------------------------------

u8 hfd_Compact(u8 vp_Sector, const t_hfd_Source& rp_Source, u32* pp_OldSector) {
  u8 vl_TypeIndex = TypeIndex(a_SectorType[vp_Sector]);
  u32 vl_Spare = a_EraseSector[vl_TypeIndex];
  *pp_OldSector = a_DefineSector[vp_Sector].v_AddressBeginSector;
  // The state goes in before any data. A sector found UNDER_WAY at start is erased by the scan,
  // and the old sector, still untouched, stays in use.
  if (WriteSectorHeader(vl_Spare, HFD_STATE_UNDER_WAY, vp_Sector) != 1) return 2;
  const t_hfd_SectionList& rl_List = a_SectionInSector[vp_Sector];
  // The new addresses wait here until the copy is complete, so a failure leaves the tables on the
  // old sector and the caller can try again. A section list may hold at most 16 entries.
  u32 al_NewAddress[16];
  u32 vl_Address = vl_Spare + HFD_SECTOR_HEADER_SIZE;
  for (u8 i = 0; i < rl_List.v_Count; ++i) {
    u8 vl_Section = rl_List.p_Sections[i];
    hfd_ReloadWatchdog();
    if (WriteSource(vl_Address, vl_Section, rp_Source) != 1) return 2;
    al_NewAddress[i] = vl_Address;
    // First slots lie back to back in list order, and WalkSector relies on that same order. Taking
    // 4 bytes each for header and link, sizes 0x100 and 0x40 start at offsets 4 and 0x108, and the
    // free area begins at 0x14C.
    vl_Address += hfd_Size(vl_Section) + HFD_LINK_SIZE;
  }
  // The point of no return: from here a restart keeps the new sector and erases the old one. It
  // must follow the last slot write.
  if (dfd0_0WriteWordFlash(vl_Spare, SectorHeaderWord(HFD_STATE_COMPLETE, vp_Sector)) != 1) return 2;
  for (u8 i = 0; i < rl_List.v_Count; ++i) a_AddressValidSection[rl_List.p_Sections[i]] = al_NewAddress[i];
  t_hfd_Sector& rl_Sector = a_DefineSector[vp_Sector];
  rl_Sector.v_AddressBeginSector = vl_Spare;
  rl_Sector.v_AddressFreeSector = vl_Address;
  rl_Sector.v_FreeSize = vl_Spare + hfd_SectorSize(vp_Sector) - vl_Address;
  // The old sector is the next spare but still holds its data. The caller has to erase it before
  // another compaction of this class.
  a_EraseSector[vl_TypeIndex] = *pp_OldSector;
  return 1;
}

namespace {
void StartUpCompaction(u8 vp_Sector, const t_hfd_Source& rp_Source) {
  for (u8 vl_Try = 0; vl_Try < HFD_START_TRIES; ++vl_Try) {
    u32 vl_Old;
    if (hfd_Compact(vp_Sector, rp_Source, &vl_Old) == 1) {
      // The old sector is erased before the new one becomes VALID. With two VALID sectors of one
      // number, the scan would keep the one with the lower physical index, which could be the old
      // one.
      EraseWait(vl_Old);
      dfd0_0WriteWordFlash(a_DefineSector[vp_Sector].v_AddressBeginSector,
                           SectorHeaderWord(HFD_STATE_VALID, vp_Sector));
      return;
    }
    // A failed attempt leaves a_EraseSector unchanged, so this clears the half-written spare for
    // the next try.
    EraseWait(a_EraseSector[TypeIndex(a_SectorType[vp_Sector])]);
  }
  hfd4_30ManageError(a_EraseSector[TypeIndex(a_SectorType[vp_Sector])]);
}
}  // namespace

void hfd2_13CleanUpInitSector(u8 vp_Sector) {
  // The source names no real section and its kind is a plain copy, so every section keeps its
  // current content.
  StartUpCompaction(vp_Sector, {HEE_SECTION_UNUSED, HFD_SRC_COPY, nullptr, 0});
}

// Puts new content in for one section while compacting. For a section flagged
// HEE_SPECIAL_WRITE_IN_EEPROM, hfd2_14SpecialEEPROMDefault writes the slot and pp_Data is not
// used.
void hfd2_9CleanUpInitSectorWithSectionUpdate(u8 vp_Sector, u8 vp_Section, const u8* pp_Data) {
  bool vl_Special = (v_hee_SectionInformation[vp_Section].v_Flags & HEE_SPECIAL_WRITE_IN_EEPROM) != 0;
  StartUpCompaction(vp_Sector, {vp_Section, vl_Special ? HFD_SRC_SPECIAL : HFD_SRC_IMAGE, pp_Data, 0});
}

// ---- Appending a copy ------------------------------------------------------------------

namespace {
// Room for the new slot and its link word, and that area still erased (a
// copy cut short by a power loss leaves written bytes behind the chains).
u8 CheckRoom(u8 vp_Section) {
  t_hfd_Sector& rl_Sector = a_DefineSector[a_SectionToSector[vp_Section]];
  u32 vl_Need = hfd_Size(vp_Section) + HFD_LINK_SIZE;
  // 3 means the sector is full, 2 that the area is not blank. A slot that fits exactly is
  // accepted.
  if (rl_Sector.v_FreeSize < vl_Need) return 3;
  return hfd_IsErased(rl_Sector.v_AddressFreeSector, vl_Need) ? 1 : 2;
}

u8 Link(u8 vp_Section, u32 vp_OldLink, u32 vp_New) {
  t_hfd_Sector& rl_Sector = a_DefineSector[a_SectionToSector[vp_Section]];
  u32 vl_Used = hfd_Size(vp_Section) + HFD_LINK_SIZE;
  // The space is taken before the link is written: the slot is already programmed, so it must not
  // be offered again even if the link write fails.
  rl_Sector.v_AddressFreeSector += vl_Used;
  rl_Sector.v_FreeSize -= vl_Used;
  if (hfd_WriteFlash32(vp_OldLink, vp_New & HFD_LINK_ADDRESS_MASK) != 1) return 2;
  a_AddressValidSection[vp_Section] = vp_New;
  return 1;
}
}  // namespace

// Returns 1 on success, 3 when the sector is full, and 2 when the area is not blank or a write
// fails. The section's valid address moves only on success, so after a failure readers still get
// the old copy.
u8 hfd_Append(u8 vp_Section, const u8* pp_Source, bool vp_RecomputeChecksum) {
  u8 vl_Room = CheckRoom(vp_Section);
  if (vl_Room != 1) return vl_Room;
  u16 vl_Size = hfd_Size(vp_Section);
  u32 vl_OldLink = a_AddressValidSection[vp_Section] + vl_Size;
  u32 vl_New = a_DefineSector[a_SectionToSector[vp_Section]].v_AddressFreeSector;
  // The old copy's link is marked before the new slot is touched; Link puts the real address in
  // once the slot is complete.
  if (hfd_WriteFlash32(vl_OldLink, HFD_LINK_UNDER_WAY) != 1) return 2;
  u8 vl_Result = vp_RecomputeChecksum ? hfd_WriteSlot(vl_New, pp_Source, vl_Size)
                                      : hfd_WriteSlotAsIs(vl_New, pp_Source, vl_Size);
  if (vl_Result != 1) return 2;
  return Link(vp_Section, vl_OldLink, vl_New);
}

// Same result codes as hfd_Append, but the content comes from hfd2_14SpecialEEPROMDefault and the
// old link is written just once, at the end.
u8 hfd_AppendSpecial(u8 vp_Section) {
  u8 vl_Room = CheckRoom(vp_Section);
  if (vl_Room != 1) return vl_Room;
  u32 vl_OldLink = a_AddressValidSection[vp_Section] + hfd_Size(vp_Section);
  u32 vl_New = a_DefineSector[a_SectionToSector[vp_Section]].v_AddressFreeSector;
  if (hfd2_14SpecialEEPROMDefault(vp_Section, vl_New) != 1) return 2;
  return Link(vp_Section, vl_OldLink, vl_New);
}

// ---- Start-mode scan -------------------------------------------------------------

namespace {

struct t_hfd_Physical {
  u16 v_H0;
  u16 v_H1;
};

t_hfd_Physical ReadPhysical(u8 vp_Physical) {
  u32 vl_Address = a_AddressSector[vp_Physical].v_AddressBeginSector;
  return {hfd_ReadFlash16(vl_Address), hfd_ReadFlash16(vl_Address + 2)};
}

u8 StateOf(u16 vp_H0) { return static_cast<u8>(vp_H0 >> 8); }
u8 NumberOf(u16 vp_H0) { return static_cast<u8>(vp_H0); }
bool VersionMatches(const t_hfd_Physical& rp_P) {
  // The range test comes first because the number indexes a_SectorVersion, and a header read from
  // flash can hold any value.
  return NumberOf(rp_P.v_H0) < HFD_NB_LOGICAL_SECTORS && rp_P.v_H1 == VersionWord(NumberOf(rp_P.v_H0));
}
void ErasePhysical(u8 vp_Physical) { EraseWait(a_AddressSector[vp_Physical].v_AddressBeginSector); }

// Pass 1: clean up sectors whose header cannot be one of the store's.
void ScanPass1() {
  for (u8 p = 0; p < HFD_NB_PHYSICAL_SECTORS; ++p) {
    if (a_AddressSector[p].v_Type > 3) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_SCAN | p);
      continue;
    }
    t_hfd_Physical sl_P = ReadPhysical(p);
    u8 vl_State = StateOf(sl_P.v_H0);
    if (sl_P.v_H0 == 0xFFFF) {
      // A blank header does not prove a blank sector, for example after an erase cut short, so the
      // whole sector is checked before it can count as free.
      if (!hfd_IsErased(a_AddressSector[p].v_AddressBeginSector, PhysicalSize(p))) ErasePhysical(p);
    } else if ((vl_State == HFD_STATE_VALID || vl_State == HFD_STATE_COMPLETE ||
                vl_State == HFD_STATE_UNDER_WAY) &&
               NumberOf(sl_P.v_H0) < HFD_NB_LOGICAL_SECTORS) {
      // Changing a sector's entry in a_SectorVersion therefore discards its stored content at the
      // next start.
      if (!VersionMatches(sl_P)) ErasePhysical(p);
    } else {
      ErasePhysical(p);
    }
  }
}

// Pass 2: finish a compaction that completed its copy.
void ScanPass2() {
  for (u8 p = 0; p < HFD_NB_PHYSICAL_SECTORS; ++p) {
    t_hfd_Physical sl_P = ReadPhysical(p);
    u8 vl_Number = NumberOf(sl_P.v_H0);
    if (StateOf(sl_P.v_H0) != HFD_STATE_COMPLETE || vl_Number >= HFD_NB_LOGICAL_SECTORS) continue;
    for (u8 q = 0; q < HFD_NB_PHYSICAL_SECTORS; ++q) {
      if (q == p || a_AddressSector[q].v_Type != a_AddressSector[p].v_Type) continue;
      t_hfd_Physical sl_Q = ReadPhysical(q);
      // Blank sectors and those of another number are left alone; what remains is the source of
      // the finished copy, or a leftover, and is erased.
      if (sl_Q.v_H0 == 0xFFFF || NumberOf(sl_Q.v_H0) != vl_Number) continue;
      if (StateOf(sl_Q.v_H0) == HFD_STATE_COMPLETE) {
        din3_0GeneralDefense(DIN_GD_BLOCKING, GD_SCAN | vl_Number);
      }
      ErasePhysical(q);
    }
    dfd0_0WriteWordFlash(a_AddressSector[p].v_AddressBeginSector,
                         SectorHeaderWord(HFD_STATE_VALID, vl_Number));
  }
}

void Assign(u8 vp_Sector, u8 vp_Physical, s8* pp_PhysicalOf) {
  u32 vl_Begin = a_AddressSector[vp_Physical].v_AddressBeginSector;
  // Provisional values: with a free size of 0, CheckRoom refuses appends until WalkSector has
  // measured the sector.
  a_DefineSector[vp_Sector] = {vl_Begin, vl_Begin + HFD_SECTOR_HEADER_SIZE, 0};
  pp_PhysicalOf[vp_Sector] = static_cast<s8>(vp_Physical);
}

// Walks the chains of one logical sector.
void WalkSector(u8 vp_Sector) {
  t_hfd_Sector& rl_Sector = a_DefineSector[vp_Sector];
  u32 vl_Begin = rl_Sector.v_AddressBeginSector;
  u32 vl_End = vl_Begin + hfd_SectorSize(vp_Sector);
  u32 vl_Free = vl_Begin + HFD_SECTOR_HEADER_SIZE;
  u32 vl_Slot = vl_Free;
  const t_hfd_SectionList& rl_List = a_SectionInSector[vp_Sector];
  for (u8 i = 0; i < rl_List.v_Count; ++i) {
    u8 vl_Section = rl_List.p_Sections[i];
    u16 vl_SectionSize = hfd_Size(vl_Section);
    if (!InWindow(vl_Slot, HEE_HEADER_SIZE)) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_FIRST_SLOT_WINDOW);
      return;
    }
    u16 vl_SizeField = hfd_ReadFlash16(vl_Slot + HEE_OFF_SIZE);
    // An erased size field means the slot was never written. It gets a header with the section's
    // own size and the signature, so that its link can be located.
    if (vl_SizeField == 0xFFFF) {
      u8 al_Stub[HEE_HEADER_SIZE];
      al_Stub[0] = 0xFF;
      al_Stub[1] = 0xFF;
      rtk_PutBe16(al_Stub + HEE_OFF_SIZE, vl_SectionSize);
      rtk_PutBe32(al_Stub + HEE_OFF_SIGNATURE, HEE_SIGNATURE);
      if (dfd0_1WriteDataFlash(vl_Slot, al_Stub, HEE_HEADER_SIZE / 2) != 1) {
        EraseWait(vl_Begin);
        din3_0GeneralDefense(DIN_GD_BLOCKING, GD_RECOVERY_FATAL);
        return;
      }
      vl_SizeField = vl_SectionSize;
    }
    // A size of 0, or one that passes the sector's end, is damage: the slot
    // takes the section's own size (a size 0 moved every later slot onto
    // this one's header, and their chains with it).
    if (vl_SizeField == 0 || vl_Slot + vl_SizeField + HFD_LINK_SIZE > vl_End) vl_SizeField = vl_SectionSize;
    // The first slot is measured by the size stored in flash, which may differ from the section's
    // present size; later copies must have the present size.
    u32 vl_Current = vl_Slot;
    u32 vl_CurrentSize = vl_SizeField;
    for (;;) {
      if ((vl_Current & 3u) != 0 || (vl_CurrentSize & 3u) != 0 ||
          vl_Current + vl_CurrentSize + HFD_LINK_SIZE > vl_End) {
        break;
      }
      u32 vl_LinkAddress = vl_Current + vl_CurrentSize;
      // Copies of different sections lie mixed in the free area, so the free start is the furthest
      // slot end over all chains, not the end of the last chain walked.
      if (vl_LinkAddress + HFD_LINK_SIZE > vl_Free) vl_Free = vl_LinkAddress + HFD_LINK_SIZE;
      u32 vl_Link = hfd_ReadFlash32(vl_LinkAddress);
      // All ones in the low 29 bits means no address has been written yet, whatever the top three
      // bits say, so this copy is the newest.
      if ((vl_Link & HFD_LINK_LOW29) == HFD_LINK_LOW29) break;
      // A newer copy always lies behind the current one and has the
      // section's size; anything else is a link cut short.
      if ((vl_Link & 3u) != 0 || vl_Link <= vl_Current || vl_Link + HEE_HEADER_SIZE > vl_End ||
          hfd_ReadFlash32(vl_Link + HEE_OFF_SIGNATURE) != HEE_SIGNATURE ||
          hfd_ReadFlash16(vl_Link + HEE_OFF_SIZE) != vl_SectionSize) {
        break;
      }
      // Each accepted link lies above the current slot, so the walk cannot loop.
      vl_Current = vl_Link;
      vl_CurrentSize = vl_SectionSize;
    }
    a_AddressValidSection[vl_Section] = vl_Current;
    // The next first slot follows the size in flash, not the newest copy. A size that is not a
    // multiple of 4 is replaced by the section's own.
    vl_Slot += ((vl_SizeField & 3u) == 0 ? vl_SizeField : vl_SectionSize) + HFD_LINK_SIZE;
  }
  rl_Sector.v_AddressFreeSector = vl_Free;
  rl_Sector.v_FreeSize = vl_Begin + hfd_SectorSize(vp_Sector) - vl_Free;
}

}  // namespace

// Rebuilds the address tables from flash. The order matters: clean up, finish compactions, assign
// sectors, format missing ones, choose the spare, then walk the chains.
void hfd_ScanSectors() {
  hfd_ForgetLoadedSections();
  for (t_hfd_Sector& rl_Sector : a_DefineSector) rl_Sector = {HFD_NO_SECTOR_ADDRESS, 0, 0};
  for (u8 s = 0; s < HEE_NB_SECTIONS; ++s) a_ConvertRamFmmTable[s] = a_StateRamFmmTable[s];
  std::memset(a_FlashUpdateTable, 0, sizeof a_FlashUpdateTable);
  v_RSavBool = 0;
  hfd_ReloadWatchdog();
  ScanPass1();
  ScanPass2();

  // Pass 3: assign the valid sectors.
  s8 al_PhysicalOf[HFD_NB_LOGICAL_SECTORS] = {-1, -1, -1, -1};
  bool al_Free[HFD_NB_PHYSICAL_SECTORS] = {};
  s8 vl_Remembered = -1;
  for (u8 p = 0; p < HFD_NB_PHYSICAL_SECTORS; ++p) {
    t_hfd_Physical sl_P = ReadPhysical(p);
    u8 vl_State = StateOf(sl_P.v_H0);
    u8 n = NumberOf(sl_P.v_H0);
    if (sl_P.v_H0 == 0xFFFF) {
      al_Free[p] = true;
    } else if (n >= HFD_NB_LOGICAL_SECTORS) {
      ErasePhysical(p);
      al_Free[p] = true;
    } else if (vl_State == HFD_STATE_VALID) {
      // Of two VALID sectors with the same number the first one found stays, and the later one is
      // erased.
      if (al_PhysicalOf[n] >= 0 || !VersionMatches(sl_P)) {
        ErasePhysical(p);
        al_Free[p] = true;
      } else {
        Assign(n, p, al_PhysicalOf);
      }
    } else if (vl_State == HFD_STATE_COMPLETE && al_PhysicalOf[n] >= 0) {
      // Pass 2 wrote VALID over every COMPLETE header with a number in range, so one still
      // COMPLETE means that write did not take. The number is kept for another try at the end.
      vl_Remembered = static_cast<s8>(n);
      u8 vl_Other = static_cast<u8>(al_PhysicalOf[n]);
      if (!VersionMatches(sl_P) || StateOf(ReadPhysical(vl_Other).v_H0) != HFD_STATE_VALID) {
        ErasePhysical(p);
        al_Free[p] = true;
      } else {
        // The COMPLETE sector is the result of the later compaction, so it replaces the VALID one
        // already assigned.
        ErasePhysical(vl_Other);
        al_Free[vl_Other] = true;
        Assign(n, p, al_PhysicalOf);
      }
    } else if (vl_State == HFD_STATE_COMPLETE) {
      if (!VersionMatches(sl_P)) {
        ErasePhysical(p);
        al_Free[p] = true;
      } else {
        Assign(n, p, al_PhysicalOf);
      }
    } else {
      ErasePhysical(p);
      al_Free[p] = true;
    }
  }

  // Format the logical sectors still missing, keeping one free sector as
  // the spare.
  for (u8 k = 0; k < HFD_NB_LOGICAL_SECTORS; ++k) {
    if (al_PhysicalOf[k] >= 0) continue;
    u8 vl_FreeCount = 0;
    s8 vl_Target = -1;
    for (u8 p = 0; p < HFD_NB_PHYSICAL_SECTORS; ++p) {
      if (!al_Free[p]) continue;
      ++vl_FreeCount;
      if (vl_Target < 0 && a_AddressSector[p].v_Type == a_SectorType[k]) vl_Target = static_cast<s8>(p);
    }
    // With two free sectors one can be formatted and the other stays as spare. With just one, the
    // logical sector stays missing and is reported below.
    if (vl_FreeCount < 2 || vl_Target < 0) continue;
    u32 vl_Address = a_AddressSector[vl_Target].v_AddressBeginSector;
    u8 vl_Try = 0;
    while (WriteSectorHeader(vl_Address, HFD_STATE_VALID, k) != 1) {
      EraseWait(vl_Address);
      if (++vl_Try == HFD_START_TRIES) {
        din3_0GeneralDefense(DIN_GD_BLOCKING, GD_SCAN | k);
        break;
      }
    }
    al_Free[vl_Target] = false;
    Assign(k, static_cast<u8>(vl_Target), al_PhysicalOf);
  }
  for (u8 p = 0; p < HFD_NB_PHYSICAL_SECTORS; ++p) {
    if (al_Free[p]) {
      a_EraseSector[TypeIndex(a_AddressSector[p].v_Type)] = a_AddressSector[p].v_AddressBeginSector;
      break;
    }
  }

  for (u8 k = 0; k < HFD_NB_LOGICAL_SECTORS; ++k) {
    if (a_DefineSector[k].v_AddressBeginSector == HFD_NO_SECTOR_ADDRESS) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_FIRST_SLOT_WINDOW);
      continue;
    }
    WalkSector(k);
  }

  if (vl_Remembered >= 0) {
    u8 k = static_cast<u8>(vl_Remembered);
    // This waits until the chains are walked, because the fallback compaction copies from
    // a_AddressValidSection and needs the spare.
    if (dfd0_0WriteWordFlash(a_DefineSector[k].v_AddressBeginSector,
                             SectorHeaderWord(HFD_STATE_VALID, k)) != 1) {
      hfd2_13CleanUpInitSector(k);
    }
  }
}

// ---- Load ------------------------------------------------------------------------------

u32 v_hfd_LoadedSections;

void hfd_ForgetLoadedSections() { v_hfd_LoadedSections = 0; }

// Bit s of vp_SectionTable asks for section s. Sections of size 0 and those already loaded are
// skipped, so repeated calls with overlapping masks are harmless.
void hfd1_2InitParamSections(u32 vp_SectionTable) {
  // Taken before the first loop so that the second can tell earlier loads from new ones. With
  // 0b0001 loaded and 0b0011 requested, section 1 is checked and its copy filled, while the copy
  // of section 0 is not overwritten.
  const u32 vl_Before = v_hfd_LoadedSections;
  for (u8 s = 0; s < HEE_NB_SECTIONS; ++s) {
    const u32 vl_Bit = 1u << s;
    if (hfd_Size(s) == 0 || (vp_SectionTable & vl_Bit) == 0 || (vl_Before & vl_Bit) != 0) continue;
    hfd2_0CheckValidityData(s);
    v_hfd_LoadedSections |= vl_Bit;
  }
  for (u8 s = 0; s < HEE_NB_SECTIONS; ++s) {
    u8* pl_Copy = a_ConvertRamFmmTable[s];
    // The request mask is not tested here: a section that was not loaded before gets its copy
    // filled even if this call did not ask for it.
    if (pl_Copy == nullptr || (vl_Before >> s & 1u) != 0) continue;
    u16 vl_Size = hfd_Size(s);
    // The RAM image is preferred and is read after hfd2_0CheckValidityData has run. Without one,
    // flash is the source, unless a_FlashUpdateTable is set, in which case the copy stays as it
    // is.
    if (hfd_HasRamImage(s)) {
      std::memcpy(pl_Copy, a_hee_Sections[s].p_RamImage, vl_Size);
    } else if (hfd_InFlash(s) && a_FlashUpdateTable[s] == 0) {
      hfd_ReadFlash(a_AddressValidSection[s], pl_Copy, vl_Size);
    }
  }
}
