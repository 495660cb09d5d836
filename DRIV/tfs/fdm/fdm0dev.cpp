// Device manager: drives, range checks and result codes over the remapping
// layer.
#include "fdm.h"

// Turns drive, block and page numbers into flat page addresses for the FM_ layer. The read and
// write calls mostly just supply a column and a length; read and write check them and fold a
// failure from below into one FDM code. Open and close share the flags in fm_open, so the lower
// layer opens with the first drive and closes with the last. FDM_Open has to come first, since it
// leads to the loading of the bad-block map.
const FM_DEFINE_T FM_DEFINE[FDM_NUM_DRIVES] = {{16384, GBBM_BLKS_OFFERED, GBBM_BLKS_OFFERED, 32, 0, 0}};
s32 fm_open[FDM_NUM_DRIVES];

namespace {

bool driveOk(s32 vp_Drive) { return vp_Drive >= 0 && vp_Drive < static_cast<s32>(FDM_NUM_DRIVES); }

// The page address of a block and page, or false when out of range.
bool pageAddress(s32 vp_Drive, u32 vp_Block, u32 vp_Page, u32* pp_Address) {
  if (!driveOk(vp_Drive)) return false;
  const FM_DEFINE_T& d = FM_DEFINE[vp_Drive];
  // Only the 2008 offered blocks pass, which keeps the reserved ones out of reach: block 2007,
  // page 31 gives 2007 * 32 + 31 = 64255, the highest address.
  if (vp_Block >= d.TOTAL_BLOCKS || vp_Page >= d.PAGE_PER_BLOCK) return false;
  *pp_Address = (vp_Block + d.BASE_BLOCK) * d.PAGE_PER_BLOCK + vp_Page;
  return true;
}

s32 read(u8* pp_Buffer, s32 vp_Drive, u32 vp_Block, u32 vp_Page, u32 vp_Column, u32 vp_Length) {
  if (pp_Buffer == nullptr) return FDM_NO_BUFFER;
  u32 a = 0;
  // The column is 0 or 512 here, so the subtraction cannot wrap, while column plus a huge length
  // could. At 512, 16 bytes remain.
  if (!pageAddress(vp_Drive, vp_Block, vp_Page, &a) || vp_Length > FDM_PAGE_BYTES - vp_Column) return FDM_RANGE;
  return FM_Read(a, vp_Column, pp_Buffer, vp_Length) == FM_OK ? FDM_OK : FDM_READ_FAIL;
}

// vp_NoBuffer is the result for a null buffer: FDM_Write_Data_Spare reports FDM_WRITE_FAIL there,
// the other writes FDM_NO_BUFFER.
s32 write(const u8* pp_Buffer, s32 vp_Drive, u32 vp_Block, u32 vp_Page, u32 vp_Column, u32 vp_Length,
          s32 vp_NoBuffer) {
  if (pp_Buffer == nullptr) return vp_NoBuffer;
  u32 a = 0;
  if (!pageAddress(vp_Drive, vp_Block, vp_Page, &a) || vp_Length > FDM_PAGE_BYTES - vp_Column) return FDM_RANGE;
  return FM_Write(a, vp_Column, pp_Buffer, vp_Length) == FM_OK ? FDM_OK : FDM_WRITE_FAIL;
}

bool anyOpen() {
  for (s32 o : fm_open) {
    if (o != 0) return true;
  }
  return false;
}

}  // namespace

s32 FDM_Open(s32 vp_Drive) {
  if (!driveOk(vp_Drive)) return FDM_NO_BUFFER;
  // A failed FM_Open leaves the flag at 0, so the next call tries again.
  if (!anyOpen() && FM_Open() != FM_OK) return FDM_NO_BUFFER;
  fm_open[vp_Drive] = 1;
  return FDM_OK;
}

s32 FDM_Close(s32 vp_Drive) {
  if (!driveOk(vp_Drive)) return FDM_RANGE;
  fm_open[vp_Drive] = 0;
  if (!anyOpen()) FM_Close();
  return FDM_OK;
}

s32 FDM_Stat(s32 vp_Drive, FM_STAT* pp_Stat) {
  if (pp_Stat == nullptr) return FDM_NO_BUFFER;
  if (!driveOk(vp_Drive)) return FDM_RANGE;
  // 16384 is 32 pages of 512 data bytes; the spare bytes are not counted.
  pp_Stat->BlockSize = FM_DEFINE[vp_Drive].BLOCK_SIZE;
  pp_Stat->NumBlock = FM_DEFINE[vp_Drive].NO_OF_BLOCKS;
  pp_Stat->NumPagesInBlock = FM_DEFINE[vp_Drive].PAGE_PER_BLOCK;
  return FDM_OK;
}

s32 FDM_Read_Data(u8* b, s32 d, u32 blk, u32 pg) { return read(b, d, blk, pg, 0, FDM_PAGE_DATA); }
s32 FDM_Read_Spare(u8* b, s32 d, u32 blk, u32 pg) { return read(b, d, blk, pg, FDM_PAGE_DATA, FDM_PAGE_SPARE); }
s32 FDM_Read_Data_Partial(u8* b, s32 d, u32 blk, u32 pg, u32 n) { return read(b, d, blk, pg, 0, n); }
s32 FDM_Read_Data_Spare(u8* b, s32 d, u32 blk, u32 pg) { return read(b, d, blk, pg, 0, FDM_PAGE_BYTES); }

s32 FDM_Write_Data(const u8* b, s32 d, u32 blk, u32 pg) {
  return write(b, d, blk, pg, 0, FDM_PAGE_DATA, FDM_NO_BUFFER);
}
s32 FDM_Write_Spare(const u8* b, s32 d, u32 blk, u32 pg) {
  return write(b, d, blk, pg, FDM_PAGE_DATA, FDM_PAGE_SPARE, FDM_NO_BUFFER);
}
s32 FDM_Write_Data_Partial(const u8* b, s32 d, u32 blk, u32 pg, u32 n) {
  return write(b, d, blk, pg, 0, n, FDM_NO_BUFFER);
}
s32 FDM_Write_Data_Spare(const u8* b, s32 d, u32 blk, u32 pg) {
  return write(b, d, blk, pg, 0, FDM_PAGE_BYTES, FDM_WRITE_FAIL);
}

s32 FDM_Erase(s32 vp_Drive, u32 vp_Block) {
  u32 a = 0;
  if (!pageAddress(vp_Drive, vp_Block, 0, &a)) return FDM_RANGE;
  return FM_EraseBlk(a) == FM_OK ? FDM_OK : FDM_ERASE_FAIL;
}

s32 FDM_isBadBlock(s32, u32) { return 0; }

s32 FDM_Read_ID(s32, u8* pp_Maker, u8* pp_Device) {
  // Holds what FM_Open stored, and zero before that. Either pointer may be null.
  if (pp_Maker != nullptr) *pp_Maker = aXID[0];
  if (pp_Device != nullptr) *pp_Device = aXID[1];
  return FDM_OK;
}

void FDM_PrintGBBMTable() {}
