// Serial EEPROM access over the I2C driver, and the section routines.
#include <cstring>

#include "din3gd.h"
#include "hee.h"
#include "hfda.h"
#include "hfda.h"
#include "hi2c.h"
#include "hi2chw.h"
#include "kidhw.h"
#include "rtke.h"

// Shared by all transfers: Transfer clears it and hands its address to the I2C driver, so it may
// be used only while semaphore 6 is held.
u8 v_hee_I2CStatus;
u8 s_hee_ScratchHeader[8];

namespace {

enum : u32 {
  GD_ADDRESS_WRITE = 0x38000107, GD_READ = 0x38000103, GD_PAGE_WRITE = 0x38000204,
  GD_UNKNOWN_SECTION = 0x38002801,
};
enum : u8 { ATTEMPTS = 2 };
enum : u16 { PIECE = 512 };
enum : u32 { TIMER_COUNTER = 0xFFFF890A };
enum : u16 { WRITE_CYCLE_COUNTS = 510 };
// A wait gives up after this many polls (the timer stands still).
enum : u32 { WRITE_CYCLE_POLLS = 4 * WRITE_CYCLE_COUNTS * 20 };

// Transfer buffers the I2C DMA reaches; semaphore 6 guards them.
u8 a_hee_Address[2];
// Two address bytes followed by at most one page, because the device takes both in one transfer.
u8 a_hee_Page[2 + HEE_EEPROM_PAGE];
u8 a_hee_Piece[PIECE];

// The result fits 16 bits because callers pass a limit of at most 1024 as the second value.
u16 Least(u32 a, u32 b) { return static_cast<u16>(a < b ? a : b); }

// Needs semaphore 6. The status is cleared once before the loop, so a result left by an earlier
// transfer cannot pass for success; the loop ends at the first success or after two attempts.
bool Transfer(bool vp_Read, u8* pp_Data, u16 vp_Length) {
  v_hee_I2CStatus = 0;
  for (u8 i = 0; i < ATTEMPTS && v_hee_I2CStatus != 1; ++i) {
    if (vp_Read) {
      hi2c3_0SendReadReq(HEE_EEPROM_I2C_SEM, PROCESS_FMM, HEE_EEPROM_SLAVE, vp_Length, pp_Data, &v_hee_I2CStatus);
    } else {
      hi2c3_1SendWriteReq(HEE_EEPROM_I2C_SEM, PROCESS_FMM, HEE_EEPROM_SLAVE, vp_Length, pp_Data,
                          &v_hee_I2CStatus);
    }
  }
  return v_hee_I2CStatus == 1;
}

// Common way out of a failed transfer. The semaphore is given back before the report, so later
// accesses are not locked out whatever the report leads to.
bool Fail(u32 vp_Code) {
  RtkSemProduce(HEE_EEPROM_SEM);
  din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Code);
  return false;
}

// Parameter section of an EEPROM section; false when there is none.
bool ParameterSection(u8 vp_EepromSection, u8* pp_Section) {
  // Checked before the subtraction: section 0 would otherwise become index 255.
  if (vp_EepromSection == 0 || vp_EepromSection > HEE_NB_SECTIONS) return false;
  const u8 vl_Section = static_cast<u8>(vp_EepromSection - 1);
  if (vl_Section == HEE_SECTION_UNUSED || a_hee_Sections[vl_Section].v_Size == 0) return false;
  *pp_Section = vl_Section;
  return true;
}

// Fills the 8-byte header: checksum, version, size and signature, the last two with the high byte
// first. The checksum is taken as given, so the caller must match it to the other fields and the
// body.
void PutHeader(u8* pp_Header, u8 vp_Checksum, u8 vp_Version, u16 vp_Size) {
  pp_Header[HEE_OFF_CHECKSUM] = vp_Checksum;
  pp_Header[HEE_OFF_VERSION] = vp_Version;
  rtk_PutBe16(pp_Header + HEE_OFF_SIZE, vp_Size);
  rtk_PutBe32(pp_Header + HEE_OFF_SIGNATURE, HEE_SIGNATURE);
}

// Sum of bytes 1..size-1 of a header followed by size - 8 bytes of vp_Fill.
u8 FilledChecksum(const u8* pp_Header, u16 vp_Size, u8 vp_Fill) {
  // Starts behind byte 0, since the checksum does not count itself.
  u32 vl_Sum = hee0_09ComputesChecksumInRam(pp_Header + 1, HEE_HEADER_SIZE - 1);
  vl_Sum += static_cast<u32>(vp_Size - HEE_HEADER_SIZE) * vp_Fill;
  return static_cast<u8>(vl_Sum);
}

}  // namespace

u16 hee0_00ConversionSection(u8 vp_EepromSection) {
  if (vp_EepromSection > HEE_NB_SECTIONS) return 0;
  // The table follows the 8-byte header of section 0, so section 1 is at byte 8 and section 4 at
  // byte 14. The RAM image of section 0 must be loaded before any address is asked for.
  return rtk_GetBe16(a_hee_Sections[0].p_RamImage + 6 + 2 * vp_EepromSection);
}

// Sets the device address anew for each chunk and then reads up to 1024 bytes: 1500 bytes take
// 1024 and 476. Length 0 succeeds without a transfer. After a failure the buffer may already hold
// earlier chunks.
bool hee0_01EepromRead(u16 vp_Address, u8* pp_Buffer, u16 vp_Length) {
  RtkSemConsume(HEE_EEPROM_SEM);
  for (u32 vl_Done = 0; vl_Done < vp_Length;) {
    const u16 vl_Chunk = Least(vp_Length - vl_Done, HEE_EEPROM_CHUNK);
    rtk_PutBe16(a_hee_Address, static_cast<u16>(vp_Address + vl_Done));
    if (!Transfer(false, a_hee_Address, 2)) return Fail(GD_ADDRESS_WRITE);
    hee0_17WaitEepromWriteCycle();
    if (!Transfer(true, pp_Buffer + vl_Done, vl_Chunk)) return Fail(GD_READ);
    vl_Done += vl_Chunk;
  }
  RtkSemProduce(HEE_EEPROM_SEM);
  return true;
}

// Holds the semaphore over all pages, so no other access comes between them. A failure stops the
// write, but pages already written stay written.
bool hee0_02EepromWrite(u16 vp_Address, const u8* pp_Data, u16 vp_Length) {
  RtkSemConsume(HEE_EEPROM_SEM);
  for (u32 vl_Done = 0; vl_Done < vp_Length;) {
    const u16 vl_At = static_cast<u16>(vp_Address + vl_Done);
    // Room left in the current page. A serial EEPROM wraps inside the page when a write runs past
    // its end, which would overwrite the start of that page.
    u16 vl_Page = static_cast<u16>(HEE_EEPROM_PAGE - vl_At % HEE_EEPROM_PAGE);
    if (vl_Page > vp_Length - vl_Done) vl_Page = static_cast<u16>(vp_Length - vl_Done);
    rtk_PutBe16(a_hee_Page, vl_At);
    std::memcpy(a_hee_Page + 2, pp_Data + vl_Done, vl_Page);
    if (!Transfer(false, a_hee_Page, static_cast<u16>(2 + vl_Page))) return Fail(GD_PAGE_WRITE);
    // The device is busy storing the page and would not answer the next transfer yet.
    hee0_17WaitEepromWriteCycle();
    vl_Done += vl_Page;
  }
  RtkSemProduce(HEE_EEPROM_SEM);
  return true;
}

void hee0_17WaitEepromWriteCycle() {
  const u32 vl_Status = mc_rtk_save_disable_all_int();
  const u16 vl_Start = kid_HwRead16(TIMER_COUNTER);
  mc_rtk_restore_all_int(vl_Status);
  for (u32 i = 0; i < WRITE_CYCLE_POLLS; ++i) {
    // The 16-bit difference stays right when the counter wraps: from 65400 to 374 is 510 counts,
    // which ends the wait.
    if (static_cast<u16>(kid_HwRead16(TIMER_COUNTER) - vl_Start) >= WRITE_CYCLE_COUNTS) return;
    hi2c_PollTurn();
  }
}

// Judges s_hee_ScratchHeader, not an image, so the header must have been put there first.
bool hee0_06VerifySignature() { return rtk_GetBe32(s_hee_ScratchHeader + HEE_OFF_SIGNATURE) == HEE_SIGNATURE; }

u8 hee0_09ComputesChecksumInRam(const u8* pp_Data, u32 vp_Length) {
  u8 vl_Sum = 0;
  for (u32 i = 0; i < vp_Length; ++i) vl_Sum = static_cast<u8>(vl_Sum + pp_Data[i]);
  return vl_Sum;
}

bool hee0_08VerifyChecksumInRam(const u8* pp_Image, u32 vp_Size) {
  // With size 0 the length below would wrap to 4294967295.
  if (vp_Size < 1) return false;
  return hee0_09ComputesChecksumInRam(pp_Image + 1, vp_Size - 1) == s_hee_ScratchHeader[HEE_OFF_CHECKSUM];
}

// Field i of the packed word is bits 31-2i..30-2i; field i of a nibble
// word is bits 31-4i..28-4i.
void hee0_15StatusTranslation(u32 vp_Packed, u32* pp_Fields8To15, u32* pp_Fields0To7) {
  u32 vl_High = 0, vl_Low = 0;
  for (u32 i = 0; i < 8; ++i) {
    // For i = 0 bits 31 and 30 move to the lowest two bits of the top nibble; the upper two bits
    // of each nibble stay 0.
    vl_Low |= (vp_Packed >> (30 - 2 * i) & 3u) << (28 - 4 * i);
    vl_High |= (vp_Packed >> (30 - 2 * (i + 8)) & 3u) << (28 - 4 * i);
  }
  *pp_Fields8To15 = vl_High;
  *pp_Fields0To7 = vl_Low;
}

u8 hee0_30SpecialChecksum(u8 vp_EepromSection) {
  u32 vl_Length;
  if (vp_EepromSection == HEE_EEPROM_CALL_LIST) {
    vl_Length = 2648;
  } else if (vp_EepromSection == HEE_EEPROM_DEBUG) {
    vl_Length = 180;
  } else {
    return 0;
  }
  const u16 vl_Base = hee0_00ConversionSection(vp_EepromSection);
  u8 vl_Sum = 0;
  // Starts at 1 to leave out the stored checksum. For the call list 2647 bytes remain, read as
  // five pieces of 512 and one of 87.
  for (u32 vl_At = 1; vl_At < vl_Length;) {
    const u16 vl_Piece = Least(vl_Length - vl_At, PIECE);
    if (!hee0_01EepromRead(static_cast<u16>(vl_Base + vl_At), a_hee_Piece, vl_Piece)) return 0;
    vl_Sum = static_cast<u8>(vl_Sum + hee0_09ComputesChecksumInRam(a_hee_Piece, vl_Piece));
    vl_At += vl_Piece;
  }
  return vl_Sum;
}

void hee0_32SpecialRAMDefault(u8 vp_EepromSection) {
  if (vp_EepromSection != HEE_EEPROM_OAM) return;
  u8* pl_Image = a_hee_Sections[HEE_EEPROM_OAM - 1].p_RamImage;
  const u16 vl_Size = 120;
  std::memset(pl_Image, 0, vl_Size);
  // The fixed checksum fits only these values: 4 + 120 + 202 for the signature characters is 326,
  // or 0x46 in eight bits. A new version, size or fill needs a new one.
  PutHeader(pl_Image, 0x46, 4, vl_Size);
}

void hee0_33SpecialEEPROMDefault(u8 vp_EepromSection) {
  const u16 vl_Base = hee0_00ConversionSection(vp_EepromSection);
  if (vp_EepromSection == HEE_EEPROM_CALL_LIST) {
    const u16 vl_Size = 2648;
    std::memset(a_hee_Piece, 0xFF, PIECE);
    // The body goes out first and the header last, so a failed piece returns before a new header
    // could vouch for it.
    for (u32 vl_At = HEE_HEADER_SIZE; vl_At < vl_Size;) {
      const u16 vl_Piece = Least(vl_Size - vl_At, PIECE);
      if (!hee0_02EepromWrite(static_cast<u16>(vl_Base + vl_At), a_hee_Piece, vl_Piece)) return;
      vl_At += vl_Piece;
    }
    u8 al_Header[HEE_HEADER_SIZE];
    PutHeader(al_Header, 0, 1, vl_Size);
    // The header bytes add up to 301 and the 2640 fill bytes to 673200; the low eight bits of the
    // sum are 221.
    al_Header[HEE_OFF_CHECKSUM] = FilledChecksum(al_Header, vl_Size, 0xFF);
    std::memcpy(a_hee_Piece, al_Header, HEE_HEADER_SIZE);
    hee0_02EepromWrite(vl_Base, a_hee_Piece, HEE_HEADER_SIZE);
  } else if (vp_EepromSection == HEE_EEPROM_DEBUG) {
    const u16 vl_Size = 180;
    std::memset(a_hee_Piece, 0xFF, vl_Size);
    std::memset(a_hee_Piece + HEE_HEADER_SIZE, 0, 4);
    // 214 is worked out by hand: 180 + 202 from the header plus 168 bytes of 0xFF, in eight bits.
    // The four zero bytes add nothing.
    PutHeader(a_hee_Piece, 214, 0, vl_Size);
    hee0_02EepromWrite(vl_Base, a_hee_Piece, vl_Size);
  }
}

bool hee0_39ResetEEpromSettingsForSAV() { return true; }

u8 hee0_40ResetSectionEEprom(u8 vp_EepromSection) {
  u8 vl_Section = 0;
  if (!ParameterSection(vp_EepromSection, &vl_Section)) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_UNKNOWN_SECTION);
    return 0;
  }
  // Marked before anything is erased, so the section counts as absent even when the write or the
  // memory request fails.
  hfd_RecordStatus(vl_Section, HEE_STATUS_ABSENT);
  const u16 vl_Size = a_hee_Sections[vl_Section].v_Size;
  u8* pl_Image = a_hee_Sections[vl_Section].p_RamImage;
  // A section without a RAM image borrows a buffer of its full size, given back whether or not the
  // write succeeds. With an image, the image itself is filled and keeps the 0xFF.
  const bool vl_Pool = pl_Image == nullptr;
  if (vl_Pool) {
    pl_Image = static_cast<u8*>(RtkGetMemory(vl_Size));
    if (pl_Image == nullptr) return 0;
  }
  std::memset(pl_Image, 0xFF, vl_Size);
  const bool vl_Ok = hee0_02EepromWrite(hee0_00ConversionSection(vp_EepromSection), pl_Image, vl_Size);
  if (vl_Pool) RtkReleaseMemory(pl_Image);
  return vl_Ok ? 1 : 0;
}
