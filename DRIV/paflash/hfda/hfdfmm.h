// FMM, the parameter store's flash process (process 35, task 12): the
// messages it receives and answers.
#pragma once

#include "rtkproc.h"

enum : u8 { FMM_TASK = 12, FMM_ENV_PROCESS = 10, FMM_SEM_SYNCHRO_SAVE = 24 };

// Requests start on a multiple of 8, with the confirmation at +1 and the error answer at +2: a
// block save is 0x2358 and its confirmation 0x2359. Keep to this when adding an operation.
enum : t_OperationType {
  MOBI_FMM_TAT_UPDATE_SECTION_REQ = 0x2300,
  MOBI_FMM_TAT_UPDATE_SECTION_CNF = 0x2301,
  MOBI_FMM_TAT_SAVE_BLOCKNAME_REQ = 0x2310,
  MOBI_FMM_TAT_SAVE_BLOCKNAME_CNF = 0x2311,
  MOBI_FMM_TAT_SAVE_BLOCKNAME_ERR = 0x2312,
  MOBI_FMM_TAT_READ_BLOCKNAME_REQ = 0x2318,
  MOBI_FMM_TAT_READ_BLOCKNAME_CNF = 0x2319,
  MOBI_FMM_TAT_READ_BLOCKNAME_ERR = 0x231A,
  MOBI_FMM_TAT_SAVE_REQ = 0x2320,
  MOBI_FMM_TAT_SAVE_CNF = 0x2321,
  MOBI_FMM_TAT_SAVE_ERR = 0x2322,
  MOBI_FMM_TAT_READ_REQ = 0x2328,
  MOBI_FMM_TAT_READ_CNF = 0x2329,
  MOBI_FMM_TAT_STATUS_SECTION_REQ = 0x2330,
  MOBI_FMM_TAT_STATUS_SECTION_CNF = 0x2331,
  MOBI_FMM_TAT_RESET_SECTION_REQ = 0x2338,
  MOBI_FMM_TAT_RESET_SECTION_CNF = 0x2339,
  // Starts FMM, and also brings it back after a switch-off answer.
  MOBI_FMM_INIT_START_MODE_IND = 0x2343,
  MOBI_FMM_INIT_PARAM_REQ = 0x2348,
  MOBI_FMM_INIT_PARAM_CNF = 0x2349,
  MOBI_FMM_READ_BLOCKNAME_REQ = 0x2350,
  MOBI_FMM_READ_BLOCKNAME_CNF = 0x2351,
  MOBI_FMM_SAVE_BLOCKNAME_REQ = 0x2358,
  MOBI_FMM_SAVE_BLOCKNAME_CNF = 0x2359,
  MOBI_FMM_SAVE_BLOCKNAME_RAM_REQ = 0x2360,
  MOBI_FMM_CLEAN_SECTOR_REQ = 0x2368,
  MOBI_FMM_CLEAN_SECTOR_CNF = 0x2369,
  MOBI_FMM_FREE_SPACE_REQ = 0x2370,
  MOBI_FMM_FREE_SPACE_CNF = 0x2371,
  MOBI_FMM_UPDATE_SECTION_REQ = 0x2378,
  MOBI_FMM_UPDATE_SECTION_CNF = 0x2379,
  MOBI_FMM_SWITCH_OFF_REQ = 0x2380,
  MOBI_FMM_SWITCH_OFF_CNF = 0x2381,
};

// Timer operations (identity: instance 0, process 35).
enum : u16 {
  // Restarted by each save, so that several saves close together end in one flash write.
  FMM_TIMER_WRITE_BEHIND = 0x7216,
  FMM_TIMER_SPARE_ERASE = 0x230E,
  FMM_TIMER_OLD_ERASE = 0x231E,
  FMM_TIMER_TAT_OLD_ERASE = 0x2336,
  FMM_TIMER_TAT_SPARE_ERASE = 0x233E,
  FMM_TIMER_TAT_CLEAN_UP = 0x2346,
  // Started by hfd2_730 and started again by hfd2_731 while the WAP blocks are not at their
  // defaults.
  FMM_TIMER_E2P_RESET = 0x721E,
};
// Section resets (FMM to itself).
enum : t_OperationType {
  MOBI_FMM_RESET_SECTION_IN_FLASH_IND = 0x7263,
  MOBI_FMM_RESET_SAV_SECTION_IN_FLASH_IND = 0x7203,
  MOBI_FMM_E2P_SECTION_RESET_IN_FLASH_IND = 0x725B,  // body: v_ResetType u8
};
enum : u32 {
  // A section is still unwritten 28 ticks after its last save and is in flash one tick later.
  FMM_TICKS_WRITE_BEHIND = 28,
  FMM_TICKS_ERASE_FIRST = 109,
  FMM_TICKS_ERASE_AGAIN = 22,
  // Must stay longer than the write-behind delay, because some resets store their blocks through
  // it before the handset stops.
  FMM_TICKS_E2P_RESET = 56,
  FMM_TICKS_E2P_RECHECK = 28,
};

// The most data a block message carries. A save of a longer block is refused and leaves its
// section unmarked.
enum : u16 { FMM_BLOCK_DATA = 240 };

typedef struct st_fmm_InitStartModeInd {
  t_MsgHeader s_Header;
  u8 v_StartMode;
} t_fmm_InitStartModeInd;

typedef struct st_fmm_InitParamReq {
  t_MsgHeader s_Header;
  // Bit n stands for section n: 0x00008000 is section 15 alone, and 0x1FFF7FFF is sections 0 to 28
  // without 15.
  u32 v_SectionTable;
} t_fmm_InitParamReq, t_fmm_InitParamCnf;

typedef struct st_fmm_ReadBlockNameReq {
  t_MsgHeader s_Header;
  u16 v_BlockName;
} t_fmm_ReadBlockNameReq;

// Answer to a block read or save: block name at 8, data at 12 (252 bytes).
typedef struct st_fmm_BlockNameCnf {
  t_MsgHeader s_Header;
  u16 v_BlockName;
  u8 v_Target;
  u8 v_Spare;
  u8 a_Data[FMM_BLOCK_DATA];
} t_fmm_ReadBlockNameCnf, t_fmm_SaveBlockNameCnf;
static_assert(sizeof(t_fmm_ReadBlockNameCnf) == 252);

typedef struct st_fmm_SaveBlockNameReq {
  t_MsgHeader s_Header;
  u16 v_BlockName;
  // 0 saves the block without an answer; 1 asks for the confirmation.
  u8 v_Reply;
  u8 v_Spare;
  u8 a_DataToWrite[FMM_BLOCK_DATA];
} t_fmm_SaveBlockNameReq;

typedef struct st_fmm_SaveBlockNameRamReq {
  t_MsgHeader s_Header;
  u16 v_BlockName;
  u8 v_Synchronized;
  u8 v_Spare;
  u32 p_DataToWrite;  // pool block, freed by FMM
} t_fmm_SaveBlockNameRamReq;
// The data address is held as a u32, so the size stays 8 + 4 + 4 = 16 bytes whatever the size of a
// pointer.
static_assert(sizeof(t_fmm_SaveBlockNameRamReq) == 16);

typedef struct st_fmm_CleanSectorReq {
  t_MsgHeader s_Header;
  u8 v_SectorNumber;
  u8 v_Reply;
} t_fmm_CleanSectorReq;

typedef struct st_fmm_CleanSectorCnf {
  t_MsgHeader s_Header;
  u8 v_SectorNumber;
} t_fmm_CleanSectorCnf, t_fmm_FreeSpaceReq;

typedef struct st_fmm_FreeSpaceCnf {
  t_MsgHeader s_Header;
  u32 v_FreeSize;  // free 16-bit words
  u8 v_SectorNumber;
} t_fmm_FreeSpaceCnf;

typedef struct st_fmm_UpdateSectionReq {
  t_MsgHeader s_Header;
  // A block name with row 0, such as 0x1000 for section 16.
  u16 v_BlockNameSection;
  u8 v_Reply;
} t_fmm_UpdateSectionReq;

// The same layout serves two numberings. Factory-test requests carry their own section numbers,
// such as 13 for the settings, while an update confirmation returns a block name such as 0x1000.
typedef struct st_fmm_SectionCnf {
  t_MsgHeader s_Header;
  u16 v_BlockNameSection;
} t_fmm_UpdateSectionCnf, t_fmm_TatStatusSectionReq, t_fmm_TatResetSectionReq,
    t_fmm_TatResetSectionCnf, t_fmm_TatUpdateSectionCnf;

typedef struct st_fmm_TatUpdateSectionReq {
  t_MsgHeader s_Header;
  u16 v_BlockNameSection;
  u8 v_Target;
} t_fmm_TatUpdateSectionReq, t_fmm_TatBlockNameReq;

typedef struct st_fmm_TatSaveReq {
  t_MsgHeader s_Header;
  u32 v_AddressOfData;
  u32 v_SizeOfData;
  u8 v_Target;
  u8 a_Spare[3];
  // The data starts at offset 20, so a message is 20 + v_SizeOfData bytes long. Do not use sizeof
  // for the length, as it counts one data byte and padding.
  u8 a_Data[1];  // v_SizeOfData bytes
} t_fmm_TatSaveReq;

typedef struct st_fmm_TatReadReq {
  t_MsgHeader s_Header;
  u32 v_AddressOfData;
  u32 v_SizeOfData;
} t_fmm_TatReadReq;

typedef struct st_fmm_TatReadCnf {
  t_MsgHeader s_Header;
  u32 v_SizeOfData;
  // The data starts at offset 12: an answer with 3 bytes is 15 bytes long.
  u8 a_Data[1];  // v_SizeOfData bytes
} t_fmm_TatReadCnf;

// A number that maps to no section is still answered, with status 1 and with size and flash
// address 0.
typedef struct st_fmm_TatStatusSectionCnf {
  t_MsgHeader s_Header;
  u16 v_BlockNameSection;
  u16 v_SizeOfSection;
  u32 v_RamAddressOfsection;
  u32 v_FlashAddressOfsection;
  u32 v_AddressOfDefaultSection;
  u8 v_StatusSection;
  u8 v_Checksum;
  u8 v_Version;
  u8 v_Last;
} t_fmm_TatStatusSectionCnf;
static_assert(sizeof(t_fmm_TatStatusSectionCnf) == 28);

// FMM's states.
extern const t_OperationDescriptor s_FMM_Init[];
extern const t_OperationDescriptor s_FMM_Idle[];
extern const t_OperationDescriptor s_FMM_Busy[];
extern const t_OperationDescriptor s_FMM_Tat[];
extern const t_OperationDescriptor s_FMM_TatBusy[];
extern const t_OperationDescriptor s_FMM_SwitchOff[];
