// Device access: command, address and data cycles of the small-page device
// on the 16-bit bus.
#include "fdm.h"

#include "hostreg.h"

// Drives the flash device by hand: a command goes out, then the address cycles, then data words or
// status reads, all through the 16-bit host bus. Reads and writes first turn the column into an
// area command and refuse one they cannot serve. The block routines repeat the page routines and
// stop at the first error. bECCEnable is the one state shared here: it switches the controller's
// ECC on for writes and the comparison on for full-page reads.
u32 bECCEnable = 1;

namespace {

// The waits count bus polls, not time, and the two Polls values limit status reads. kUidBytes is 8
// copies of 16 + 16 bytes plus 8 marker bytes, 264.
enum : u32 {
  kReadWait = 60,
  kProgramWait = 50,
  kProgramPolls = 1000,
  kErasePolls = 6000,
  kResetWait = 20,
  kIdReads = 5,
  kUidBytes = 264,
};
enum : u16 { ST_FAIL = 0x01, ST_READY = 0x40 };

void command(u8 vp_Command) { hostbus_Write16(FDM_BUS_COMMAND, vp_Command); }
void address(u8 vp_Cycle) { hostbus_Write16(FDM_BUS_ADDRESS, vp_Cycle); }
u16 readWord() { return hostbus_Read16(FDM_BUS_DATA); }
void writeWord(u16 vp_Word) { hostbus_Write16(FDM_BUS_DATA, vp_Word); }

void waitCounts(u32 vp_Counts) {
  for (u32 i = 0; i < vp_Counts; ++i) hostbus_BusyPoll();
}

// The area command of a column: 0x00, 0x01 or 0x50; 0 for no area.
u8 areaCommand(u32 vp_Column) {
  // The address cycle carries only 8 bits, so the area command selects the 256-byte part. Column
  // 259 gives 0x01 and column 517 gives 0x50; from 768 on the result is 0xFF, which callers test
  // for.
  switch (vp_Column / 256) {
    case 0:
      return 0x00;
    case 1:
      return 0x01;
    case 2:
      return 0x50;
    default:
      return 0xFF;
  }
}

void pageAddress(u32 vp_PageAddress) {
  address(static_cast<u8>(vp_PageAddress));
  address(static_cast<u8>(vp_PageAddress >> 8));
}

// Status reads until ready; true when ready without failure.
bool waitReady(u32 vp_Polls) {
  for (u32 i = 0; i < vp_Polls; ++i) {
    const u16 s = readWord();
    // The failure bit counts only once ready is set: 0x40 gives true, 0x41 false. Running out of
    // polls also gives false, so callers cannot tell a timeout from a failure.
    if ((s & ST_READY) != 0) return (s & ST_FAIL) == 0;
  }
  return false;
}

// Reads words from an even column into pp_Buffer, skipping vp_Skip bytes.
void readBytes(u8* pp_Buffer, u32 vp_Skip, u32 vp_Length) {
  // The high byte of a word is the lower column. A nonzero vp_Skip drops just the first high byte,
  // so skip 1 with length 2 stores the low byte of word one and the high byte of word two.
  u32 vl_Got = 0;
  bool vl_First = vp_Skip != 0;
  while (vl_Got < vp_Length) {
    const u16 w = readWord();
    if (!vl_First) pp_Buffer[vl_Got++] = static_cast<u8>(w >> 8);
    vl_First = false;
    if (vl_Got < vp_Length) pp_Buffer[vl_Got++] = static_cast<u8>(w);
  }
}

}  // namespace

s32 FM_OEMOpen() {
  command(0xFF);
  waitCounts(kResetWait);
  return 0;
}

s32 FM_OEMClose() { return 0; }

s32 FM_OEMRead(u32, u32 vp_PageAddress, u32 vp_Column, u8* pp_Buffer, u32 vp_Length) {
  const u8 vl_Area = areaCommand(vp_Column);
  if (vl_Area == 0xFF || vp_Length > FDM_PAGE_BYTES - vp_Column) return FM_OEM_BAD_COLUMN_READ;
  command(vl_Area);
  address(static_cast<u8>(vp_Column & 0xFE));
  pageAddress(vp_PageAddress);
  waitCounts(kReadWait);
  command(0x00);
  if (vp_Column == 0 && vp_Length >= FDM_PAGE_DATA) {
    for (u32 i = 0; i < FDM_PAGE_DATA; i += 2) {
      const u16 w = readWord();
      pp_Buffer[i] = static_cast<u8>(w >> 8);
      pp_Buffer[i + 1] = static_cast<u8>(w);
    }
    // The spare bytes are read even when the caller wants only the data, because the stored ECC in
    // bytes 6 to 8 is compared below.
    u8 vl_Spare[FDM_PAGE_SPARE];
    readBytes(vl_Spare, 0, FDM_PAGE_SPARE);
    l_memcpy(pp_Buffer + FDM_PAGE_DATA, vl_Spare, vp_Length - FDM_PAGE_DATA);
    if (bECCEnable != 0) {
      const u16 e01 = hostbus_Read16(FDM_BUS_ECC01);
      const u16 e2 = hostbus_Read16(FDM_BUS_ECC2);
      if (vl_Spare[6] != static_cast<u8>(e01 >> 8) || vl_Spare[7] != static_cast<u8>(e01) ||
          vl_Spare[8] != static_cast<u8>(e2 >> 8)) {
        waitCounts(256);
        waitCounts(8);
        // The buffer is already filled when the mismatch is reported.
        return FM_OEM_ECC;
      }
    }
    return 0;
  }
  readBytes(pp_Buffer, vp_Column & 1, vp_Length);
  return 0;
}

s32 FM_OEMWrite(u32, u32 vp_PageAddress, u32 vp_Column, const u8* pp_Buffer, u32 vp_Length) {
  const u8 vl_Area = areaCommand(vp_Column);
  if (vl_Area == 0xFF || vp_Length > FDM_PAGE_BYTES - vp_Column) return FM_OEM_WRITE_FAIL;
  // Set before the data cycles, as the controller forms the ECC from the words that pass.
  hostbus_Write16(FDM_BUS_ECC_CONTROL, bECCEnable != 0 ? 1 : 0);
  command(vl_Area);
  command(0x80);
  address(static_cast<u8>(vp_Column & 0xFE));
  pageAddress(vp_PageAddress);
  if (vp_Column == 0 && vp_Length >= FDM_PAGE_DATA) {
    // The loop sends the whole page whatever the length. Bytes past vp_Length go out as 0xFF,
    // which leaves flash cells unchanged.
    for (u32 i = 0; i < FDM_PAGE_BYTES; i += 2) {
      const u8 hi = i < vp_Length ? pp_Buffer[i] : 0xFF;
      const u8 lo = i + 1 < vp_Length ? pp_Buffer[i + 1] : 0xFF;
      writeWord(static_cast<u16>(hi << 8 | lo));
    }
  } else {
    // Whole words from the even column, 0xFF where nothing is to be written.
    const u32 vl_Start = vp_Column & ~1u;
    const u32 vl_End = vp_Column + vp_Length;
    for (u32 c = vl_Start; c < vl_End; c += 2) {
      const u8 hi = c >= vp_Column ? pp_Buffer[c - vp_Column] : 0xFF;
      const u8 lo = c + 1 < vl_End ? pp_Buffer[c + 1 - vp_Column] : 0xFF;
      writeWord(static_cast<u16>(hi << 8 | lo));
    }
  }
  command(0x10);
  // After 0x70 the data reads return status, which waitReady depends on.
  command(0x70);
  waitCounts(kProgramWait);
  return waitReady(kProgramPolls) ? 0 : FM_OEM_WRITE_FAIL;
}

s32 FM_OEMReadBlk(u32 vp_Device, u32 vp_PageAddress, u8* pp_Buffer) {
  for (u32 p = 0; p < 32; ++p) {
    const s32 r = FM_OEMRead(vp_Device, vp_PageAddress + p, 0, pp_Buffer + p * FDM_PAGE_DATA, FDM_PAGE_DATA);
    if (r != 0) return r;
  }
  return 0;
}

s32 FM_OEMWriteBlk(u32 vp_Device, u32 vp_PageAddress, const u8* pp_Buffer) {
  for (u32 p = 0; p < 32; ++p) {
    const s32 r = FM_OEMWrite(vp_Device, vp_PageAddress + p, 0, pp_Buffer + p * FDM_PAGE_DATA, FDM_PAGE_DATA);
    if (r != 0) return r;
  }
  return 0;
}

s32 FM_OEMEraseBlk(u32, u32 vp_PageAddress) {
  command(0x60);
  pageAddress(vp_PageAddress);
  command(0xD0);
  waitCounts(kProgramWait);
  command(0x70);
  return waitReady(kErasePolls) ? 0 : FM_OEM_ERASE_FAIL;
}

s32 FM_OEMIsBadBlk(u32 vp_Device, u32 vp_PageAddress) {
  // Starting from 0 makes a read that stores nothing count as a bad block, since only 0xFF means
  // good.
  u8 vl_Mark = 0;
  FM_OEMRead(vp_Device, vp_PageAddress & ~31u, FDM_PAGE_DATA + 5, &vl_Mark, 1);
  return vl_Mark == 0xFF ? 0 : FM_OEM_BAD_BLOCK;
}

s32 CheckUIDValidity(const u8* pp_A, const u8* pp_B) {
  for (u32 i = 0; i < 16; ++i) {
    // Two bytes are complements exactly when they add up to 255, as 0x10 and 0xEF do.
    if (pp_A[i] + pp_B[i] != 255) return FM_OEM_NO_UID;
  }
  return 0;
}

s32 FM_OEMReadXID(u32, u8* pp_Record) {
  command(0x90);
  address(0);
  u8 vl_Maker = 0;
  // Up to five words are read until the maker code appears; the three words after it fill the rest
  // of the identifier.
  for (u32 i = 0; i < kIdReads && vl_Maker != FDM_MAKER_CODE; ++i) {
    vl_Maker = static_cast<u8>(readWord());
  }
  pp_Record[0] = vl_Maker;
  for (u32 i = 1; i < 4; ++i) pp_Record[i] = static_cast<u8>(readWord());
  // Filled beforehand, so a record without an identity holds 0xFF in bytes 4 to 19.
  l_memset(pp_Record + 4, 0xFF, 16);
  s32 vl_Result = FM_OEM_NO_UID;
  if (pp_Record[0] == FDM_MAKER_CODE && pp_Record[1] == FDM_DEVICE_CODE) {
    // The unique-identity area: 8 copies of 16 bytes and their complement,
    // then 8 bytes holding the marker.
    u8 vl_Area[kUidBytes];
    command(0x30);
    command(0x65);
    command(0x00);
    address(0);
    pageAddress(0);
    waitCounts(kReadWait);
    readBytes(vl_Area, 0, kUidBytes);
    bool vl_Marked = false;
    for (u32 i = 256; i + 1 < kUidBytes; i += 2) {
      if (vl_Area[i] == 0x55 && vl_Area[i + 1] == 0xAA) vl_Marked = true;
    }
    for (u32 k = 0; vl_Marked && k < 8; ++k) {
      // The first copy that matches its complement wins, so damage to some copies is tolerated.
      if (CheckUIDValidity(vl_Area + 32 * k, vl_Area + 32 * k + 16) == 0) {
        l_memcpy(pp_Record + 4, vl_Area + 32 * k, 16);
        vl_Result = 0;
        break;
      }
    }
  }
  // The reset takes the device out of identity reading on every path, found or not.
  FM_OEMOpen();
  return vl_Result;
}

void FM_OEMECCEnable() { bECCEnable = 1; }
void FM_OEMECCDisable() { bECCEnable = 0; }
u32 FM_OEMIsECCEnable() { return bECCEnable; }
