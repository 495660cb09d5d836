// Inside the parameter store: flash layout, FMM's RAM state and the
// routines that the section, write-behind, recovery and factory-test
// files share.
#pragma once

#include "hfda.h"
#include "hfdfmm.h"

// ---- Flash layout ------------------------------------------------------------

enum : u8 { HFD_NB_PHYSICAL_SECTORS = 5, HFD_NB_LOGICAL_SECTORS = 4, HFD_NB_TAT_INDEX = 40 };

enum : u32 {
  HFD_WINDOW_START = 0x6A0000,
  HFD_WINDOW_END = 0x7FFFFF,  // last byte
  HFD_SECTOR_HEADER_SIZE = 4,
  HFD_LINK_SIZE = 4,
  HFD_LINK_NEWEST = 0xFFFFFFFF,
  HFD_LINK_UNDER_WAY = 0x1FFFFFFF,
  HFD_LINK_ADDRESS_MASK = 0x0FFFFFFF,
  HFD_LINK_LOW29 = 0x1FFFFFFF,
  HFD_NO_SECTOR_ADDRESS = 0xFFFFFFFF,
};

// Sector state byte.
enum : u8 { HFD_STATE_VALID = 0x00, HFD_STATE_COMPLETE = 0x01, HFD_STATE_UNDER_WAY = 0xFF };

typedef struct st_dfd_Sector {
  u32 v_AddressBeginSector;
  u8 v_Type;
} t_dfd_Sector;

typedef struct st_hfd_Sector {
  u32 v_AddressBeginSector;
  u32 v_AddressFreeSector;
  u32 v_FreeSize;
} t_hfd_Sector;

typedef struct st_hfd_SectionList {
  const u8* p_Sections;
  u8 v_Count;
} t_hfd_SectionList;

extern const t_dfd_Sector a_AddressSector[HFD_NB_PHYSICAL_SECTORS];
extern const u8 a_SectorType[HFD_NB_LOGICAL_SECTORS];
extern const u8 a_SectorVersion[HFD_NB_LOGICAL_SECTORS];
extern const t_hfd_SectionList a_SectionInSector[HFD_NB_LOGICAL_SECTORS];
extern const u8 a_SectionToSector[HEE_NB_SECTIONS];
extern const u16 a_ConvEmbPCIndex[HFD_NB_TAT_INDEX];

// ---- FMM's RAM state ---------------------------------------------------------

extern t_hfd_Sector a_DefineSector[HFD_NB_LOGICAL_SECTORS];
extern u32 a_EraseSector[2];
extern u32 a_AddressValidSection[HEE_NB_SECTIONS];
extern u8* const a_StateRamFmmTable[HEE_NB_SECTIONS];
extern u8* a_ConvertRamFmmTable[HEE_NB_SECTIONS];
extern u8 a_FlashUpdateTable[HEE_NB_SECTIONS];
extern u8 a_hfd_LoadStatus[HEE_NB_SECTIONS];
extern u8 v_RSavBool;

typedef struct st_FMM_Global {
  const u8* v_NewData;  // source of the section being written
  u32 v_AddressOfData;
  u32 v_CurrentFlashAddress;
  u16 v_BlockName;
  u16 v_OperationTypeOrigine;
  u16 v_Trans_Name;  // requester (process identity) to answer
  u8 v_Reply;
  u8 v_SectorNumber;
  u8 v_SectionToUpdateNumber;
  u8 v_SynchroSaveBlocknameRam;
  u8 v_Retry;
} t_FMM_Global;
extern t_FMM_Global s_FMM_Global;

// ---- Helpers -----------------------------------------------------------------

inline u8 hfd_Section(u16 v_BlockName) { return static_cast<u8>(v_BlockName >> 8); }
inline u8 hfd_Row(u16 v_BlockName) { return static_cast<u8>(v_BlockName); }
inline bool hfd_HasRamImage(u8 vp_Section) {
  return vp_Section < HEE_NB_SECTIONS && (v_hee_RamImageSections >> vp_Section & 1u) != 0;
}
inline bool hfd_InFlash(u8 vp_Section) {
  return vp_Section < HEE_NB_SECTIONS && a_SectionToSector[vp_Section] != HEE_NO_SECTOR;
}
inline u16 hfd_Size(u8 vp_Section) { return a_hee_Sections[vp_Section].v_Size; }
inline const t_hee_BlockName& hfd_RowOf(u16 v_BlockName) {
  return a_hee_Sections[hfd_Section(v_BlockName)].p_BlockTable[hfd_Row(v_BlockName)];
}
u32 hfd3_11SizeOfSector(u8 vp_Type);
u32 hfd_SectorSize(u8 vp_LogicalSector);

// Checksum of bytes 1..size-1 of an image.
u8 hfd_ImageChecksum(const u8* pp_Image, u32 vp_Size);
void hfd_SetChecksum(u8* pp_Image, u32 vp_Size);
u16 hfd_HeaderSize(const u8* pp_Image);

// Flash reads (any alignment).
void hfd_ReadFlash(u32 vp_Address, u8* pp_Dest, u32 vp_Length);
u16 hfd_ReadFlash16(u32 vp_Address);
u32 hfd_ReadFlash32(u32 vp_Address);
// Flash programming: 1 done, 2 failed.
u8 hfd_WriteFlash32(u32 vp_Address, u32 vp_Value);
bool hfd_IsErased(u32 vp_Address, u32 vp_Length);
u8 hfd_FlashChecksum(u32 vp_Address, u32 vp_Length);
// Programs a section image as a slot: the halfword {checksum over bytes
// 1..size-1 of the source, its version byte}, then bytes 2..size-1.
u8 hfd_WriteSlot(u32 vp_Address, const u8* pp_Source, u16 vp_Size);
// The same with the checksum taken from the source's own byte 0.
u8 hfd_WriteSlotAsIs(u32 vp_Address, const u8* pp_Source, u16 vp_Size);
// Copies a slot from flash to flash.
u8 hfd_CopySlot(u32 vp_To, u32 vp_From, u16 vp_Size);

// How the section being rebuilt is sourced in a compaction.
enum : u8 {
  HFD_SRC_COPY,      // its current copy
  HFD_SRC_IMAGE,     // an image, checksum recomputed
  HFD_SRC_AS_IS,     // an image, written as it stands
  HFD_SRC_SPECIAL,   // the section's special default routine
  HFD_SRC_ERASED,    // left erased
  HFD_SRC_BLOCK,     // current copy with one block replaced
};
typedef struct st_hfd_Source {
  u8 v_Section;  // 255: none
  u8 v_Kind;
  const u8* p_Data;
  u16 v_BlockName;
} t_hfd_Source;

// Builds sector k in the spare: header, slots, state 0x01, installs the new
// addresses (the old sector becomes the spare). 1 done, 2 a programming
// failed (nothing installed). *pp_OldSector receives the old sector.
u8 hfd_Compact(u8 vp_Sector, const t_hfd_Source& rp_Source, u32* pp_OldSector);
// Appends a new copy of a section in its sector: under-way mark, slot, link.
// 1 done, 2 a programming failed, 3 no room.
u8 hfd_Append(u8 vp_Section, const u8* pp_Source, bool vp_RecomputeChecksum);
// The same for a special flash default (no under-way mark).
u8 hfd_AppendSpecial(u8 vp_Section);
// Compaction at start-up: synchronous, repeated until it succeeds.
void hfd2_13CleanUpInitSector(u8 vp_Sector);
void hfd2_9CleanUpInitSectorWithSectionUpdate(u8 vp_Sector, u8 vp_Section, const u8* pp_Data);

// Start-mode scan: sectors found, finished, assigned or formatted; chains walked.
void hfd_ScanSectors();
// Load of the requested sections and refill of their FMM copies. A section
// already loaded since the last start indication is left as it is: its RAM
// image and FMM copy hold what was saved since, which flash may not have yet.
void hfd1_2InitParamSections(u32 vp_SectionTable);
// Every section counts as not loaded (a new start begins).
void hfd_ForgetLoadedSections();

// Recovery compactions (job in s_FMM_Global); return the old sector.
u32 hfd4_3SaveRamError();
u32 hfd4_5UpdateError();
u32 hfd4_2CleanUpSector();
u32 hfd4_10TatResetError();
u32 hfd4_0SaveError();
u32 hfd4_12TatSaveBlockNameError();
void hfd4_30ManageError(u32 vp_Address);

// Watchdog reload before long loops.
void hfd_ReloadWatchdog();
