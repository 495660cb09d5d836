// NAND device manager: per-drive page and block access (FDM_), the
// remapping layer that hides bad blocks behind replacements (FM_), the
// bad-block manager and its map journal (GBBM_), the device access on the
// 16-bit bus (FM_OEM), and the stack's byte and bit-map routines.
#pragma once

#include "rtkgener.h"

// ---- Device ---------------------------------------------------------------

constexpr u32 FDM_PAGE_DATA = 512;
constexpr u32 FDM_PAGE_SPARE = 16;
constexpr u32 FDM_PAGE_BYTES = 528;
constexpr u32 FDM_XID_BYTES = 20;
constexpr u32 FDM_BUS_DATA = 0x04000000;
constexpr u32 FDM_BUS_COMMAND = 0x04000004;
constexpr u32 FDM_BUS_ADDRESS = 0x04000008;
constexpr u32 FDM_BUS_ECC01 = 0x0400000C;  // the controller's ECC of the page just streamed
constexpr u32 FDM_BUS_ECC2 = 0x0400000E;
constexpr u32 FDM_BUS_ECC_CONTROL = 0x04000010;  // 1: a whole-page program gets the ECC
constexpr u32 FDM_NUM_DRIVES = 1;

// Expected identity of the device fitted.
constexpr u8 FDM_MAKER_CODE = 0xEC;
constexpr u8 FDM_DEVICE_CODE = 0x55;

struct FM_DEFINE_T {
  u32 BLOCK_SIZE;
  u16 TOTAL_BLOCKS;
  u16 NO_OF_BLOCKS;
  u16 PAGE_PER_BLOCK;
  u16 BASE_BLOCK;
  u16 NO_OF_ROWS;
};
extern const FM_DEFINE_T FM_DEFINE[FDM_NUM_DRIVES];

struct FM_STAT {
  u32 BlockSize;
  u32 NumBlock;
  u32 NumPagesInBlock;
};

// Device manager results.
enum : s32 {
  FDM_OK = 0,
  FDM_RANGE = 5,       // block, page or length out of range
  FDM_READ_FAIL = 9,
  FDM_WRITE_FAIL = 10,
  FDM_ERASE_FAIL = 11,
  FDM_NO_BUFFER = 12,  // missing buffer, or the device does not open
};

s32 FDM_Open(s32 vp_Drive);
s32 FDM_Close(s32 vp_Drive);
s32 FDM_Stat(s32 vp_Drive, FM_STAT* pp_Stat);
s32 FDM_Read_Data(u8* pp_Buffer, s32 vp_Drive, u32 vp_Block, u32 vp_Page);
s32 FDM_Read_Spare(u8* pp_Buffer, s32 vp_Drive, u32 vp_Block, u32 vp_Page);
s32 FDM_Read_Data_Partial(u8* pp_Buffer, s32 vp_Drive, u32 vp_Block, u32 vp_Page, u32 vp_Length);
s32 FDM_Read_Data_Spare(u8* pp_Buffer, s32 vp_Drive, u32 vp_Block, u32 vp_Page);
s32 FDM_Write_Data(const u8* pp_Buffer, s32 vp_Drive, u32 vp_Block, u32 vp_Page);
s32 FDM_Write_Spare(const u8* pp_Buffer, s32 vp_Drive, u32 vp_Block, u32 vp_Page);
s32 FDM_Write_Data_Partial(const u8* pp_Buffer, s32 vp_Drive, u32 vp_Block, u32 vp_Page, u32 vp_Length);
s32 FDM_Write_Data_Spare(const u8* pp_Buffer, s32 vp_Drive, u32 vp_Block, u32 vp_Page);
s32 FDM_Erase(s32 vp_Drive, u32 vp_Block);
s32 FDM_isBadBlock(s32 vp_Drive, u32 vp_Block);  // always 0: bad blocks are remapped
s32 FDM_Read_ID(s32 vp_Drive, u8* pp_Maker, u8* pp_Device);
void FDM_PrintGBBMTable();

// ---- Remapping layer ------------------------------------------------------

enum : s32 {
  FM_OK = 0,
  FM_READ_ECC = -8,   // a read met an ECC error
  FM_WRITE_FAIL = -5,
  FM_ERASE_FAIL = -6,
};

s32 FM_Open();
s32 FM_Close();
s32 FM_Read(u32 vp_PageAddress, u32 vp_Column, u8* pp_Buffer, u32 vp_Length);
s32 FM_ReadBlk(u32 vp_PageAddress, u8* pp_Buffer);
s32 FM_Write(u32 vp_PageAddress, u32 vp_Column, const u8* pp_Buffer, u32 vp_Length);
s32 FM_WriteBlk(u32 vp_PageAddress, const u8* pp_Buffer);
s32 FM_EraseBlk(u32 vp_PageAddress);
s32 FM_ReadXID(u8* pp_Buffer);
u32 FM_GetNumOfAvailableBlks();
void FM_WaitUntilReady();
void FM_SetRWArea();

extern u8 nOpen;                   // 1 while the device is closed
extern u8 aXID[FDM_XID_BYTES];     // identity record
extern s32 fm_open[FDM_NUM_DRIVES];

// ---- Bad-block manager ----------------------------------------------------

constexpr u16 GBBM_BLKS_PER_DEVICE = 2048;
constexpr u16 GBBM_BLKS_RESERVED = 40;
constexpr u16 GBBM_BLKS_OFFERED = GBBM_BLKS_PER_DEVICE - GBBM_BLKS_RESERVED;
constexpr u16 GBBM_MAP_ENTRIES = 127;
constexpr u16 GBBM_USABLE_ENTRIES = 37;
constexpr u16 GBBM_FREE = 0xFFFF;
// Map page markers.
constexpr u16 GBBM_MARK_FE = 0xFEFE;
constexpr u16 GBBM_MARK_FD = 0xFDFE;
constexpr u16 GBBM_MARK_WRITE_FAIL = 0xAF00;
constexpr u16 GBBM_MARK_ERASE_FAIL = 0xBF00;

struct BLKMAPFIELD {
  u16 LogBlk;  // GBBM_FREE: entry free
  u16 RepBlk;
};

extern u16 gnBlocksOfDevice;
extern u16 gnBlocksOfBadReserved;
extern u16 gaBlkNumOfBMPG[2];
extern u16 gnXferBlk;
extern u32 gnCurBMP;
extern u16 gnCurAge;
extern u16 gnNumOfValidBMF;
extern u16 gnEmptyReservedBlkPtr;
extern BLKMAPFIELD gstBlkMapField[GBBM_MAP_ENTRIES];

s32 GBBM_LoadBadMapTable(u32 vp_Device);
u16 GBBM_GetPhyBlkNum(u32 vp_Device, u16 vp_Block);
s32 GBBM_ReplaceBadBlk(u32 vp_Device, u32 vp_PageAddress, u16 vp_Marker);

// ---- Device access --------------------------------------------------------

enum : s32 {
  FM_OEM_BAD_COLUMN_READ = -3,
  FM_OEM_WRITE_FAIL = -5,
  FM_OEM_ERASE_FAIL = -6,
  FM_OEM_BAD_BLOCK = -7,
  FM_OEM_ECC = -10,
  FM_OEM_NO_UID = -12,
};

extern u32 bECCEnable;

s32 FM_OEMOpen();
s32 FM_OEMClose();
s32 FM_OEMRead(u32 vp_Device, u32 vp_PageAddress, u32 vp_Column, u8* pp_Buffer, u32 vp_Length);
s32 FM_OEMWrite(u32 vp_Device, u32 vp_PageAddress, u32 vp_Column, const u8* pp_Buffer, u32 vp_Length);
s32 FM_OEMReadBlk(u32 vp_Device, u32 vp_PageAddress, u8* pp_Buffer);
s32 FM_OEMWriteBlk(u32 vp_Device, u32 vp_PageAddress, const u8* pp_Buffer);
s32 FM_OEMEraseBlk(u32 vp_Device, u32 vp_PageAddress);
s32 FM_OEMIsBadBlk(u32 vp_Device, u32 vp_PageAddress);
s32 FM_OEMReadXID(u32 vp_Device, u8* pp_Record);
s32 CheckUIDValidity(const u8* pp_A, const u8* pp_B);
void FM_OEMECCEnable();
void FM_OEMECCDisable();
u32 FM_OEMIsECCEnable();

// ---- Byte and bit-map routines --------------------------------------------

void l_memcpy(void* pp_Dest, const void* pp_Source, u32 vp_Length);
void l_memset(void* pp_Dest, u8 vp_Value, u32 vp_Length);
// 1 when every byte equals vp_Value, else 0.
s32 l_memcmp(const void* pp_Buffer, u8 vp_Value, u32 vp_Length);
void Bitmap_set_all(u8* pp_Map, u32 vp_Bytes);
void Bitmap_clear_all(u8* pp_Map, u32 vp_Bytes);
s32 Bitmap_test(const u8* pp_Map, u32 vp_Bit);
void Bitmap_set(u8* pp_Map, u32 vp_Bit);
void Bitmap_clear(u8* pp_Map, u32 vp_Bit);
// Decimal digits, most significant first, and a zero byte.
void itoa_custom(char* pp_Buffer, u32 vp_Value);
