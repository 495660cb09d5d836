// Parameter sections: RAM images, block reads and saves, checksums, load
// status and default values.
#include <cstring>

#include "din3gd.h"
#include "hen0data.h"
#include "hfd0int.h"
#include "rtke.h"
#include "settings.h"
#include "rtkmsg.h"

// ---- RAM images and FMM copies -------------------------------------------------

#define HEE_RAM(name, size) alignas(4) u8 name[size]
// One array for each section that keeps a live image. Each size must match the size given in
// a_hee_Sections, because hfd2_1GetSectionStatus reads that many bytes from flash straight into
// the array and the default routines copy as many over it. Sections 12 and 14 have no array here
// and a null image pointer in the section table.
HEE_RAM(s_hee_AddrParam, 68);
HEE_RAM(s_hee_ImeiParam, 24);
HEE_RAM(s_hee_EepromBaseBand, 4528);
HEE_RAM(s_hee_BatParam, 320);
HEE_RAM(s_hee_AudioParam, 620);
HEE_RAM(s_hee_OamParam, 120);
HEE_RAM(s_hee_SavParam, 120);
HEE_RAM(s_hee_SetupParam, 56);
HEE_RAM(s_hee_SecurityParam, 32);
HEE_RAM(s_hee_HotKeyParam, 4092);
HEE_RAM(s_hee_MelodyParam, 532);
HEE_RAM(s_hee_CBParam, 7848);
HEE_RAM(s_hee_Trace, 104);
HEE_RAM(s_hee_SettingParam, 10620);
HEE_RAM(s_hee_KbdParam, 40);
HEE_RAM(s_hee_DataParam, 400);
HEE_RAM(s_hee_RadioPattern, 124);
HEE_RAM(s_hee_WapDataParam, 2296);
HEE_RAM(s_hee_WapEncryptedDataParam, 8024);
HEE_RAM(s_hee_GprsAppliParam, 36);
HEE_RAM(s_hee_GprsStackParam, 48);
HEE_RAM(s_hee_ProductionParam, 248);
HEE_RAM(s_hee_BaRange, 188);
HEE_RAM(s_hee_OrganizerAlarmEtcParam, 4228);
HEE_RAM(s_hee_OrganizerCallParam, 8008);
HEE_RAM(s_hee_CallNameParam, 3128);
HEE_RAM(s_hee_CallRecordParam, 3248);

namespace {
// Second set of buffers, of the same sizes as the live images. It also has entries for sections 12
// and 14 (2648 and 180 bytes), which have no live image.
HEE_RAM(s_hee_AddrParamBis, 68);
HEE_RAM(s_hee_ImeiParamBis, 24);
HEE_RAM(s_hee_EepromBaseBandBis, 4528);
HEE_RAM(s_hee_BatParamBis, 320);
HEE_RAM(s_hee_AudioParamBis, 620);
HEE_RAM(s_hee_OamParamBis, 120);
HEE_RAM(s_hee_SavParamBis, 120);
HEE_RAM(s_hee_SetupParamBis, 56);
HEE_RAM(s_hee_SecurityParamBis, 32);
HEE_RAM(s_hee_HotKeyParamBis, 4092);
HEE_RAM(s_hee_MelodyParamBis, 532);
HEE_RAM(s_hee_CBParamBis, 7848);
HEE_RAM(s_hee_CallListParamBis, 2648);
HEE_RAM(s_hee_TraceBis, 104);
HEE_RAM(s_hee_DebugParamBis, 180);
HEE_RAM(s_hee_SettingParamBis, 10620);
HEE_RAM(s_hee_KbdParamBis, 40);
HEE_RAM(s_hee_DataParamBis, 400);
HEE_RAM(s_hee_RadioPatternBis, 124);
HEE_RAM(s_hee_WapDataParamBis, 2296);
HEE_RAM(s_hee_WapEncryptedDataParamBis, 8024);
HEE_RAM(s_hee_GprsAppliParamBis, 36);
HEE_RAM(s_hee_GprsStackParamBis, 48);
HEE_RAM(s_hee_ProductionParamBis, 248);
HEE_RAM(s_hee_BaRangeBis, 188);
HEE_RAM(s_hee_OrganizerAlarmEtcParamBis, 4228);
HEE_RAM(s_hee_OrganizerCallParamBis, 8008);
HEE_RAM(s_hee_CallNameParamBis, 3128);
HEE_RAM(s_hee_CallRecordParamBis, 3248);
}  // namespace

// Indexed by section number, so the order must follow a_hee_Sections. SaveBlock only tests an
// entry for null and does not write through it; the data itself travels in a message.
u8* const a_StateRamFmmTable[HEE_NB_SECTIONS] = {
    s_hee_AddrParamBis,        s_hee_ImeiParamBis,       s_hee_EepromBaseBandBis,
    s_hee_BatParamBis,         s_hee_AudioParamBis,      s_hee_OamParamBis,
    s_hee_SavParamBis,         s_hee_SetupParamBis,      s_hee_SecurityParamBis,
    s_hee_HotKeyParamBis,      s_hee_MelodyParamBis,     s_hee_CBParamBis,
    s_hee_CallListParamBis,    s_hee_TraceBis,           s_hee_DebugParamBis,
    s_hee_SettingParamBis,     s_hee_KbdParamBis,        s_hee_DataParamBis,
    s_hee_RadioPatternBis,     s_hee_WapDataParamBis,    s_hee_WapEncryptedDataParamBis,
    s_hee_GprsAppliParamBis,   s_hee_GprsStackParamBis,  s_hee_ProductionParamBis,
    s_hee_BaRangeBis,          s_hee_OrganizerAlarmEtcParamBis, s_hee_OrganizerCallParamBis,
    s_hee_CallNameParamBis,    s_hee_CallRecordParamBis,
};

// Filled at run time and null until then. The entry of a section must be set before
// hfd2_8SetDefaultRAMValues or hfd2_110SpecialRAMFMMDefault runs for it, since both write through
// the pointer without a test.
u8* a_ConvertRamFmmTable[HEE_NB_SECTIONS];
// Packed load status, sixteen fields of 2 bits in each word; k_StatusFields says which field
// belongs to which section.
u32 s_hee_InitStatus[2];
u32 s_hee_InitStatusBis;
// The same status unpacked, one byte for each section. hfd2_16TatGetSectionStatus answers from
// here, so it also covers the two sections that have no packed field.
u8 a_hfd_LoadStatus[HEE_NB_SECTIONS];

namespace {

// Several codes leave the low byte free for the section number, which the caller ORs in: a read of
// section 15 when it is not in flash reports 0x41021E0F.
enum : u32 {
  GD_READ_NOT_IN_FLASH = 0x41021E00,
  GD_READ_NO_RAM = 0x41021E06,
  GD_SAVE_NOT_IN_FLASH = 0x41021F00,
  GD_SAVE_NO_RAM = 0x41021F06,
  GD_SAVE_NO_FMM_COPY = 0x41021FA5,
  GD_LOAD_SIZE = 0x41020100,
  GD_NO_SPECIAL_RAM = 0x41020B00,
  GD_TAT_STATUS = 0x41021000,
  GD_PREPAID_ROW = 0x41022009,
  GD_PREPAID_NO_RAM = 0x4102200A,
};

void Report(u8 vp_Level, u32 vp_Code) { din3_0GeneralDefense(vp_Level, vp_Code); }

// Load-status fields: word, field number from the top (2 bits each).
struct t_hfd_StatusField {
  u8 v_Word;  // 0, 1: s_hee_InitStatus; 2: s_hee_InitStatusBis
  // Field 0 is bits 31 and 30 of the word, field 15 is bits 1 and 0.
  u8 v_Field;
};
// Word 255 marks a section without a packed field, here sections 1 and 8; hfd_RecordStatus then
// stores the byte only.
constexpr t_hfd_StatusField k_NoField = {255, 0};
// Indexed by section number. Two sections must not share a word and field, or the later load would
// overwrite the status of the earlier one.
constexpr t_hfd_StatusField k_StatusFields[HEE_NB_SECTIONS] = {
    {0, 13}, k_NoField, {0, 0},  {0, 9},  {0, 8},  {0, 1},  {0, 10}, {0, 12}, k_NoField,
    {0, 5},  {0, 7},    {0, 4},  {0, 6},  {0, 3},  {2, 1},  {0, 14}, {0, 2},  {2, 0},
    {2, 2},  {2, 3},    {2, 4},  {2, 5},  {2, 6},  {2, 7},  {2, 8},  {0, 15}, {1, 2},
    {1, 5},  {1, 4}};

}  // namespace

// Stores the status twice, as a byte and as a 2-bit field. The section must be below
// HEE_NB_SECTIONS, as neither array access is checked.
void hfd_RecordStatus(u8 vp_Section, u8 vp_Status) {
  a_hfd_LoadStatus[vp_Section] = vp_Status;
  const t_hfd_StatusField& rl_Field = k_StatusFields[vp_Section];
  if (rl_Field.v_Word == 255) return;
  u32* pl_Word = rl_Field.v_Word == 2 ? &s_hee_InitStatusBis : &s_hee_InitStatus[rl_Field.v_Word];
  // Section 3 has word 0, field 9: the shift is 30 - 18 = 12, so its status goes into bits 13 and
  // 12. The old bits are cleared first, which lets a section be loaded again with a different
  // result.
  u32 vl_Shift = 30u - 2u * rl_Field.v_Field;
  *pl_Word = (*pl_Word & ~(3u << vl_Shift)) | static_cast<u32>(vp_Status & 3u) << vl_Shift;
}

// ---- Checksums -------------------------------------------------------------------

u8 hfd2_5ComputesChecksum(const u8* pp_Address, u32 vp_Length) {
  // Sums the bytes modulo 256 in two passes and returns only when both agree, otherwise it starts
  // again. The bytes 0xF0 and 0x20 give 0x110, kept as 0x10. A length of 0 gives 0.
  for (;;) {
    u8 vl_First = 0;
    u8 vl_Second = 0;
    for (u32 i = 0; i < vp_Length; ++i) vl_First = static_cast<u8>(vl_First + pp_Address[i]);
    for (u32 i = 0; i < vp_Length; ++i) vl_Second = static_cast<u8>(vl_Second + pp_Address[i]);
    if (vl_First == vl_Second) return vl_First;
  }
}

u8 hfd_ImageChecksum(const u8* pp_Image, u32 vp_Size) {
  // Leaves out byte 0, where the checksum itself is kept, so storing the result does not change
  // the next sum. The size must be at least 1: a size of 0 would wrap to a huge length.
  return hfd2_5ComputesChecksum(pp_Image + 1, vp_Size - 1);
}

void hfd_SetChecksum(u8* pp_Image, u32 vp_Size) {
  // Has to come after the last change to the image, since the sum covers the remaining header
  // bytes and the whole body.
  pp_Image[HEE_OFF_CHECKSUM] = hfd_ImageChecksum(pp_Image, vp_Size);
}

u16 hfd_HeaderSize(const u8* pp_Image) { return rtk_GetBe16(pp_Image + HEE_OFF_SIZE); }

// ---- Block access ------------------------------------------------------------------

u32 hfd2_29BlockNameOffset(u16 v_BlockName) { return hfd_RowOf(v_BlockName).v_BlockOffset; }

u32 hfd2_15ConversionSection(u8 vp_Section) { return a_AddressValidSection[vp_Section]; }

// Returns a pointer into the live image, not a copy: what the caller writes there changes the
// parameter at once, but reaches flash only through a save. The result is null when the section is
// not in flash or has no image, so callers must test it unless the section is known to have both.
u8* hfd2_30ReadBlockNameInRamImage(u16 v_BlockName) {
  u8 vl_Section = hfd_Section(v_BlockName);
  if (!hfd_InFlash(vl_Section)) {
    Report(DIN_GD_BLOCKING, GD_READ_NOT_IN_FLASH | vl_Section);
    return nullptr;
  }
  if (!hfd_HasRamImage(vl_Section)) {
    Report(DIN_GD_NON_BLOCKING, GD_READ_NO_RAM);
    return nullptr;
  }
  return a_hee_Sections[vl_Section].p_RamImage + hfd_RowOf(v_BlockName).v_BlockOffset;
}

namespace {
// Updates the live image, then sends a private copy of the block to the FMM process. The image is
// therefore current on return, while the flash write is still only requested. The header checksum
// is not recomputed here.
u8* SaveBlock(u16 v_BlockName, const u8* pp_Data, u8 vp_Synchronized) {
  u8 vl_Section = hfd_Section(v_BlockName);
  if (!hfd_HasRamImage(vl_Section)) {
    Report(DIN_GD_NON_BLOCKING, GD_SAVE_NO_RAM);
    return nullptr;
  }
  if (!hfd_InFlash(vl_Section)) {
    Report(DIN_GD_BLOCKING, GD_SAVE_NOT_IN_FLASH | vl_Section);
    return nullptr;
  }
  const t_hee_BlockName& rl_Row = hfd_RowOf(v_BlockName);
  u8* pl_Block = a_hee_Sections[vl_Section].p_RamImage + rl_Row.v_BlockOffset;
  // A caller may edit the block in place and pass its own address, in which case there is nothing
  // to move. memmove is used because the source may also overlap the block partly.
  if (pl_Block != pp_Data) std::memmove(pl_Block, pp_Data, rl_Row.v_BlockLength);
  if (a_StateRamFmmTable[vl_Section] == nullptr) {
    Report(DIN_GD_BLOCKING, GD_SAVE_NO_FMM_COPY);
    return pl_Block;
  }
  // The message is handled later, when the image may have changed again, so it gets a snapshot.
  // Some table rows have length 0 (0x0704 and 0x0705, for instance); for them 1 byte is requested
  // so that the allocation is never of size 0.
  u8* pl_Buffer = static_cast<u8*>(RtkGetMemory(rl_Row.v_BlockLength == 0 ? 1 : rl_Row.v_BlockLength));
  std::memcpy(pl_Buffer, pl_Block, rl_Row.v_BlockLength);
  t_fmm_SaveBlockNameRamReq sl_Req{};
  sl_Req.v_BlockName = v_BlockName;
  sl_Req.v_Synchronized = vp_Synchronized;
  // The buffer is handed over with the message: only its address is sent, and it must not be
  // touched or freed here after the send.
  sl_Req.p_DataToWrite = rtk_PtrToU32(pl_Buffer);
  const t_ProcessIdentity vl_Fmm = rtk_MakeIdentity(0, PROCESS_FMM);
  rtk_SendMsg(vl_Fmm, vl_Fmm, MOBI_FMM_SAVE_BLOCKNAME_RAM_REQ, sl_Req);
  return pl_Block;
}
}  // namespace

u8* hfd2_31SaveBlockNameInRamImage(u16 v_BlockName, const u8* pp_Data) {
  return SaveBlock(v_BlockName, pp_Data, 0);
}

u8* hfd2_33SaveBlockNameInRamImageSemaphore(u16 v_BlockName, const u8* pp_Data) {
  u8* pl_Block = SaveBlock(v_BlockName, pp_Data, 1);
  // The request is marked as synchronized, and the semaphore is taken after it has been sent. A
  // null block means that no request went out, so there is nothing to take.
  if (pl_Block != nullptr) RtkSemConsume(FMM_SEM_SYNCHRO_SAVE);
  return pl_Block;
}

void hfd2_32WritePrepaidSection(u16 v_BlockNameSection) {
  // Only row 0, which stands for the whole section, is accepted. The request carries the name
  // alone and no data pointer.
  if (hfd_Row(v_BlockNameSection) != 0) {
    Report(DIN_GD_BLOCKING, GD_PREPAID_ROW);
    return;
  }
  if (!hfd_HasRamImage(hfd_Section(v_BlockNameSection))) {
    Report(DIN_GD_BLOCKING, GD_PREPAID_NO_RAM);
    return;
  }
  t_fmm_UpdateSectionReq sl_Req{};
  sl_Req.v_BlockNameSection = v_BlockNameSection;
  const t_ProcessIdentity vl_Fmm = rtk_MakeIdentity(0, PROCESS_FMM);
  rtk_SendMsg(vl_Fmm, vl_Fmm, MOBI_FMM_UPDATE_SECTION_REQ, sl_Req);
}

u8 hfd2_16TatGetSectionStatus(u8 vp_SectionPlusOne) {
  // Numbers 1 to 29 stand for sections 0 to 28, so 30 is the first value past the end. 0 names no
  // section and returns 0 without a report.
  if (vp_SectionPlusOne >= 30) {
    Report(DIN_GD_BLOCKING, GD_TAT_STATUS);
    return 0;
  }
  if (vp_SectionPlusOne == 0) return 0;
  return a_hfd_LoadStatus[vp_SectionPlusOne - 1];
}

u8 hfd2_80IsCalSectionDefaultValue(u8 vp_Which) {
  // For selectors 3 and 4 the result is 1 when the live bytes differ from the default and 0 when
  // they are equal. Selector 3 compares bytes 28 to 51 of section 2, selector 4 the body of
  // section 3 after its 8-byte header. Other values are returned unchanged.
  if (vp_Which == 3) {
    return std::memcmp(s_hee_EepromBaseBand + 28, s_hee_DefaultEepromBaseBand.data() + 28, 24) != 0;
  }
  if (vp_Which == 4) {
    return std::memcmp(s_hee_BatParam + 8, s_hee_DefaultBatParam.data() + 8, 320 - 8) != 0;
  }
  return vp_Which;
}

u8* hfd2_81ReadSlaveHWVersion() { return s_hee_ProductionParam + 30; }

void hfd2_92VoiceClarityReset() {
  // Only byte 614 goes back to its default, but 0x0400 is row 0, so all 620 bytes of the section
  // are sent to be saved.
  s_hee_AudioParam[614] = v_hee_SectionInformation[4].p_DefaultSectionAddress[614];
  hfd2_31SaveBlockNameInRamImage(0x0400, s_hee_AudioParam);
}

void hee2_01ImeiReturn(t_hee_Imei* pp_Imei) {
  // The fields follow the 8-byte header of section 1: bytes 8 to 10, byte 11 and bytes 12 to 14.
  // The load status is not consulted, so after a failed load this returns whatever the image
  // holds.
  std::memcpy(pp_Imei->v_hee_Tac, s_hee_ImeiParam + 8, 3);
  pp_Imei->v_hee_Fac = s_hee_ImeiParam[11];
  std::memcpy(pp_Imei->v_hee_Snr, s_hee_ImeiParam + 12, 3);
}

// ---- Load status -------------------------------------------------------------------

u8 hfd2_1GetSectionStatus(u8 vp_Section) {
  // Checks run from cheap to costly: signature, version, size, then checksum. The live image is
  // overwritten only once the header has passed, so with a wrong version or size it keeps its old
  // contents, whereas after a checksum failure it holds the bad data until defaults replace it.
  u8 vl_Status;
  if (!hfd_InFlash(vp_Section)) {
    vl_Status = HEE_STATUS_ABSENT;
  } else {
    const t_hee_Section& rl_Section = a_hee_Sections[vp_Section];
    u32 vl_Address = a_AddressValidSection[vp_Section];
    u8 al_Header[HEE_HEADER_SIZE];
    hfd_ReadFlash(vl_Address, al_Header, HEE_HEADER_SIZE);
    if (rtk_GetBe32(al_Header + HEE_OFF_SIGNATURE) != HEE_SIGNATURE) {
      vl_Status = HEE_STATUS_ABSENT;
    } else if (al_Header[HEE_OFF_VERSION] != rl_Section.v_Version) {
      vl_Status = HEE_STATUS_VERSION_OR_SIZE;
    } else if (hfd_HeaderSize(al_Header) != rl_Section.v_Size) {
      Report(DIN_GD_NON_BLOCKING, GD_LOAD_SIZE | vp_Section);
      vl_Status = HEE_STATUS_VERSION_OR_SIZE;
    } else {
      u8 vl_Sum;
      if (hfd_HasRamImage(vp_Section)) {
        hfd_ReadFlash(vl_Address, rl_Section.p_RamImage, rl_Section.v_Size);
        vl_Sum = hfd_ImageChecksum(rl_Section.p_RamImage, rl_Section.v_Size);
      } else {
        // Without an image the sum is taken directly over flash, again skipping the checksum byte
        // at offset 0.
        vl_Sum = hfd_FlashChecksum(vl_Address + 1, rl_Section.v_Size - 1u);
      }
      vl_Status = vl_Sum == al_Header[HEE_OFF_CHECKSUM] ? HEE_STATUS_VALID : HEE_STATUS_CHECKSUM;
    }
  }
  hfd_RecordStatus(vp_Section, vl_Status);
  return vl_Status;
}

void hfd2_20CopyDefaultHeaderSection(u8 vp_Section) {
  u8* pl_Image = a_hee_Sections[vp_Section].p_RamImage;
  if (pl_Image != nullptr) rtk_PutBe16(pl_Image + HEE_OFF_SIZE, hfd_Size(vp_Section));
}

void hfd2_0CheckValidityData(u8 vp_Section) {
  // Loads one section and picks the repair. A valid section, or one flagged to be left alone, only
  // gets its size field rewritten; a RAM-only section such as 0 gets defaults in RAM; the others
  // get defaults in RAM and flash.
  hfd_ReloadWatchdog();
  u8 vl_Status = hfd2_1GetSectionStatus(vp_Section);
  u8 vl_Flags = v_hee_SectionInformation[vp_Section].v_Flags;
  if (vl_Status == HEE_STATUS_VALID || (vl_Flags & HEE_NO_ACTION_IF_CORRUPTED) != 0) {
    hfd2_20CopyDefaultHeaderSection(vp_Section);
  } else if ((vl_Flags & HEE_RAM_DEFAULT_ONLY_IF_CORRUPTED) != 0) {
    hfd2_8SetDefaultRAMValues(vp_Section);
  } else {
    hfd2_7SetDefaultValues(vp_Section);
  }
}

// ---- Defaults ----------------------------------------------------------------------

namespace {
// Section 15, row 0x68 (104), at offset 2512 in the settings.
constexpr u16 k_ContrastBlock = 0x0F68;
constexpr u16 k_LanguageBlock = 0x0F08;
// Counted from the start of block 0x0F08 at offset 132, so this is byte 201 of the section.
constexpr u32 k_LanguageByte = 69;

void PutHeader(u8* pp_Image, u8 vp_Checksum, u8 vp_Version, u16 vp_Size) {
  pp_Image[HEE_OFF_CHECKSUM] = vp_Checksum;
  pp_Image[HEE_OFF_VERSION] = vp_Version;
  rtk_PutBe16(pp_Image + HEE_OFF_SIZE, vp_Size);
  rtk_PutBe32(pp_Image + HEE_OFF_SIGNATURE, HEE_SIGNATURE);
}

void SpecialDefault(u8 vp_Section, u8* pp_Image) {
  switch (vp_Section) {
    case 1:
      std::memset(pp_Image, 0, 24);
      // Version 0xFF differs from the version in a_hee_Sections (1 here, 8 for section 2), so a
      // header left like this does not pass the version check in hfd2_1GetSectionStatus.
      PutHeader(pp_Image, 0xFF, 0xFF, 24);
      break;
    case 2:
      std::memset(pp_Image, 0xFF, 4528);
      PutHeader(pp_Image, 0xFF, 0xFF, 4528);
      break;
    case 5:
      std::memset(pp_Image, 0, 120);
      // The checksum is precomputed for this exact content: version 4 + size 120 + signature
      // "1234" (202) = 326, which is 0x46 modulo 256. Any change to the fill, version or size
      // needs a new value.
      PutHeader(pp_Image, 0x46, 4, 120);
      break;
    case 6:
      std::memset(pp_Image, 0xFF, 120);
      // Here the 112 body bytes of 0xFF count too: 28560 + 5 + 120 + 202 = 28887, which is 215
      // modulo 256.
      PutHeader(pp_Image, 215, 5, 120);
      break;
    default:
      Report(DIN_GD_BLOCKING, GD_NO_SPECIAL_RAM | vp_Section);
      break;
  }
}
}  // namespace

void hfd2_11SpecialRAMDefault(u8 vp_Section) {
  u8* pl_Image = vp_Section < HEE_NB_SECTIONS ? a_hee_Sections[vp_Section].p_RamImage : nullptr;
  if (pl_Image == nullptr) {
    Report(DIN_GD_BLOCKING, GD_NO_SPECIAL_RAM | vp_Section);
    return;
  }
  SpecialDefault(vp_Section, pl_Image);
}

void hfd2_110SpecialRAMFMMDefault(u8 vp_Section) {
  if (vp_Section != 5 && vp_Section != 6) {
    Report(DIN_GD_BLOCKING, GD_NO_SPECIAL_RAM | vp_Section);
    return;
  }
  // Writes the default into the FMM buffer instead of the live image, for sections 5 and 6 only.
  SpecialDefault(vp_Section, a_ConvertRamFmmTable[vp_Section]);
}

void hfd2_8SetDefaultRAMValues(u8 vp_Section) {
  const t_hee_Section& rl_Section = a_hee_Sections[vp_Section];
  const u8* pl_Default = v_hee_SectionInformation[vp_Section].p_DefaultSectionAddress;
  u8* pl_Image = rl_Section.p_RamImage;
  if (pl_Image == nullptr) return;
  // Sections without a constant default build their image in code. This path keeps the checksum
  // byte set by SpecialDefault and does not call hfd_SetChecksum.
  if (pl_Default == nullptr) {
    hfd2_11SpecialRAMDefault(vp_Section);
    std::memcpy(a_ConvertRamFmmTable[vp_Section], pl_Image, rl_Section.v_Size);
    return;
  }
  std::memcpy(pl_Image, pl_Default, rl_Section.v_Size);
  if (vp_Section == 15) {
    hfd2_30ReadBlockNameInRamImage(k_ContrastBlock)[3] = gv_MainContrastLevel;
    hfd2_30ReadBlockNameInRamImage(k_LanguageBlock)[k_LanguageByte] = gv_TextLanguage;
  }
  // Order matters for section 15: this copy holds gv_TextLanguage, then the live image switches to
  // gv_SaveLanguage and that block is sent as a save request.
  std::memcpy(a_ConvertRamFmmTable[vp_Section], pl_Image, rl_Section.v_Size);
  if (vp_Section == 15) {
    u8* pl_Block = hfd2_30ReadBlockNameInRamImage(k_LanguageBlock);
    pl_Block[k_LanguageByte] = gv_SaveLanguage;
    hfd2_31SaveBlockNameInRamImage(k_LanguageBlock, pl_Block);
  }
  // Last, because the language byte above is part of the sum.
  hfd_SetChecksum(pl_Image, rl_Section.v_Size);
}

u8 hfd2_14SpecialEEPROMDefault(u8 vp_Section, u32 vp_FlashAddress) {
  switch (vp_Section) {
    case 2: {
      // Static to keep 4528 bytes off the stack, so the function must not run twice at the same
      // time.
      static u8 al_Record[4528];
      const u8* pl_Default = s_hee_DefaultEepromBaseBand.data();
      // The 6200-byte default holds two variants of two areas; the flag picks one of each. The
      // record is filled without gaps: 280 + 904 + 56 + 16 + 2504 + 768 = 4528.
      bool vl_Second = v_hen_PA_TypeSource2 != 0;
      std::memcpy(al_Record, pl_Default, 280);
      std::memcpy(al_Record + 280, pl_Default + (vl_Second ? 1184 : 280), 904);
      std::memcpy(al_Record + 1184, pl_Default + 2088, 56);
      std::memcpy(al_Record + 1240, pl_Default + 2144, 16);
      std::memcpy(al_Record + 1256, pl_Default + 2160, 2504);
      std::memcpy(al_Record + 3760, pl_Default + (vl_Second ? 5432 : 4664), 768);
      // The copied header still gives the size of the 6200-byte default; without this the load
      // would reject the section on its size.
      rtk_PutBe16(al_Record + HEE_OFF_SIZE, 4528);
      return hfd_WriteSlot(vp_FlashAddress, al_Record, 4528) == 1 ? 1 : 2;
    }
    case 12: {
      u8 al_Header[HEE_HEADER_SIZE];
      // Only the header is written. The sum 221 counts the other 2640 bytes as erased flash
      // (0xFF): 1 + 10 + 88 + 202 + 2640 * 255, modulo 256.
      PutHeader(al_Header, 221, 1, 2648);
      return hfd_WriteSlotAsIs(vp_FlashAddress, al_Header, HEE_HEADER_SIZE) == 1 ? 1 : 2;
    }
    case 14: {
      // Header and four zero bytes; the checksum 214 counts the remaining 168 bytes as 0xFF.
      u8 al_Start[12] = {};
      PutHeader(al_Start, 214, 0, 180);
      return hfd_WriteSlotAsIs(vp_FlashAddress, al_Start, sizeof al_Start) == 1 ? 1 : 2;
    }
    default:
      // Nothing to write for other sections, which counts as success; 2 means a failed write.
      return 1;
  }
}

void hfd2_7SetDefaultValues(u8 vp_Section) {
  const t_hee_Section& rl_Section = a_hee_Sections[vp_Section];
  const t_hee_SectionInformation& rl_Info = v_hee_SectionInformation[vp_Section];
  // RAM comes first, because for most sections the flash copy is then taken from the image just
  // filled.
  if (hfd_HasRamImage(vp_Section)) hfd2_8SetDefaultRAMValues(vp_Section);
  if (!hfd_InFlash(vp_Section)) return;
  const u8* pl_Source;
  // Tested before the RAM-image flag, since sections 2, 12 and 14 carry both. A null source
  // selects the special writer.
  if ((rl_Info.v_Flags & HEE_SPECIAL_WRITE_IN_EEPROM) != 0) {
    pl_Source = nullptr;
  } else if ((rl_Info.v_Flags2 & HEE_COPY_DEFAULT_VALUES_SINCE_RAM_IMAGE) != 0) {
    pl_Source = rl_Section.p_RamImage;
  } else {
    pl_Source = rl_Info.p_DefaultSectionAddress;
  }
  u8 vl_Sector = rl_Section.v_Sector;
  u32 vl_Current = a_AddressValidSection[vp_Section];
  u16 vl_StoredSize = hfd_ReadFlash16(vl_Current + HEE_OFF_SIZE);
  bool vl_Room = a_DefineSector[vl_Sector].v_FreeSize >= rl_Section.v_Size + HFD_LINK_SIZE;
  // Appending needs room for the section plus its link. An odd stored size, such as 0xFFFF read
  // from erased flash, rules it out as well.
  if (vl_Room && (vl_StoredSize & 1u) == 0) {
    u8 vl_Result = pl_Source != nullptr ? hfd_Append(vp_Section, pl_Source, true)
                                        : hfd_AppendSpecial(vp_Section);
    if (vl_Result == 1) return;
  }
  // Reached when there is no room, the stored size is odd or the append did not return 1: the
  // sector is rebuilt with the new section contents.
  hfd2_9CleanUpInitSectorWithSectionUpdate(vl_Sector, vp_Section, pl_Source);
}
