// Factory-test access to the sections: status, raw reads and saves,
// section updates between flash and RAM image, and section resets.
#include <cstring>

#include "dfd.h"
#include "din3gd.h"
#include "hfd0int.h"
#include "hfd0proc.h"

extern "C" {
extern char __data_start[];
extern char _end[];
// Weak, so a link without this symbol still succeeds and its address is null; InRam then starts at
// __data_start instead.
extern char __fw_data_start[] __attribute__((weak));
}

namespace {

enum : u32 {
  GD_STATUS_INDEX = 0x41050000,
  GD_RAM_SAVE_VERIFY = 0x4105020E,
  GD_FLASH_SAVE = 0x4105020F,
  GD_READ_BLOCKNAME = 0x41050320,
  GD_SAVE_BLOCKNAME = 0x41050421,
  GD_UPDATE = 0x41050500,
  GD_UPDATE_NO_RAM = 0x4105050C,
  GD_UPDATE_ROW = 0x4105050B,
  GD_UPDATE_SIZE = 0x4105051E,
  GD_RESET = 0x41050700,
  HFD_NOR_END = 0x800000,
};

t_MsgHeader* Message(const t_RtkObject* pp_Object) { return pp_Object->u_ReceivedObj.p_MessageAddress; }

// Whole-section block name of a factory-test index kept in flash; 0xFFFF
// with the report raised otherwise.
u16 MapIndex(u16 vp_Index, u32 vp_Code) {
  if (vp_Index >= HFD_NB_TAT_INDEX) {
    // Only the low byte of the index fits in the report code: index 0xFFFF with GD_UPDATE is
    // reported as 0x410505FF.
    din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Code | (vp_Index & 0xFFu));
    return 0xFFFF;
  }
  u16 vl_Name = a_ConvEmbPCIndex[vp_Index];
  if (vl_Name == 0xFFFF) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Code | vp_Index);
    return 0xFFFF;
  }
  if (!hfd_InFlash(hfd_Section(vl_Name))) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Code | hfd_Section(vl_Name));
    return 0xFFFF;
  }
  return vl_Name;
}

void SendSectionCnf(t_ProcessIdentity vp_To, t_OperationType vp_Op, u16 vp_Name) {
  auto* pl_Cnf = static_cast<t_fmm_TatResetSectionCnf*>(hfd_NewMessage(sizeof(t_fmm_TatResetSectionCnf)));
  pl_Cnf->v_BlockNameSection = vp_Name;
  hfd_Send(vp_To, vp_Op, pl_Cnf);
}

void SendHeaderOnly(t_ProcessIdentity vp_To, t_OperationType vp_Op) {
  hfd_Send(vp_To, vp_Op, hfd_NewMessage(sizeof(t_MsgHeader)));
}

// Firmware RAM: the program's static data.
bool InRam(u32 vp_Address, u32 vp_Length) {
  u32 vl_Start = rtk_PtrToU32(__fw_data_start != nullptr ? __fw_data_start : __data_start);
  u32 vl_End = rtk_PtrToU32(_end);
  // Compares the length with the room left instead of adding it to the address, as that sum could
  // wrap past 32 bits. The order matters: the subtraction is valid only once the address is known
  // not to exceed the end.
  return vp_Address >= vl_Start && vp_Address <= vl_End && vp_Length <= vl_End - vp_Address;
}

bool InNor(u32 vp_Address, u32 vp_Length) {
  // The end is exclusive: address 0x7FFFFE passes with length 2 and fails with length 3.
  return vp_Address < HFD_NOR_END && vp_Length <= HFD_NOR_END - vp_Address;
}

}  // namespace

// ---- Status ----------------------------------------------------------------------

const t_OperationDescriptor* hfd5_0TatStatusSection(t_RtkObject* pp_Object) {
  auto* pl_Req = reinterpret_cast<t_fmm_TatStatusSectionReq*>(Message(pp_Object));
  u16 vl_Index = pl_Req->v_BlockNameSection;
  if (vl_Index >= HFD_NB_TAT_INDEX) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_STATUS_INDEX | (vl_Index & 0xFFu));
    return nullptr;
  }
  auto* pl_Cnf =
      static_cast<t_fmm_TatStatusSectionCnf*>(hfd_NewMessage(sizeof(t_fmm_TatStatusSectionCnf)));
  pl_Cnf->v_BlockNameSection = vl_Index;
  pl_Cnf->v_Last = 1;
  u16 vl_Name = a_ConvEmbPCIndex[vl_Index];
  u8 s = hfd_Section(vl_Name);
  // An index without a flash section still gets an answer, unlike in MapIndex, which raises a
  // report. The test for 0xFFFF comes first so that hfd_InFlash is not asked about a section
  // number taken from that marker.
  if (vl_Name == 0xFFFF || !hfd_InFlash(s)) {
    pl_Cnf->v_StatusSection = HEE_STATUS_CHECKSUM;
  } else {
    u32 vl_Flash = a_AddressValidSection[s];
    pl_Cnf->v_SizeOfSection = hfd_Size(s);
    pl_Cnf->v_RamAddressOfsection = rtk_PtrToU32(a_hee_Sections[s].p_RamImage);
    pl_Cnf->v_FlashAddressOfsection = vl_Flash;
    pl_Cnf->v_AddressOfDefaultSection = rtk_PtrToU32(v_hee_SectionInformation[s].p_DefaultSectionAddress);
    pl_Cnf->v_StatusSection = hfd2_1GetSectionStatus(s);
    u8 al_Header[2];
    hfd_ReadFlash(vl_Flash, al_Header, 2);
    pl_Cnf->v_Checksum = al_Header[HEE_OFF_CHECKSUM];
    pl_Cnf->v_Version = al_Header[HEE_OFF_VERSION];
  }
  hfd_Send(pl_Req->s_Header.s_Transmitter, MOBI_FMM_TAT_STATUS_SECTION_CNF, pl_Cnf);
  return nullptr;
}

// ---- Raw read and save ------------------------------------------------------------

const t_OperationDescriptor* hfd5_1TatRead(t_RtkObject* pp_Object) {
  auto* pl_Req = reinterpret_cast<t_fmm_TatReadReq*>(Message(pp_Object));
  u32 vl_Address = pl_Req->v_AddressOfData;
  u32 vl_Size = pl_Req->v_SizeOfData;
  t_ProcessIdentity vl_To = pl_Req->s_Header.s_Transmitter;
  // The answer's length is 16 bits.
  bool vl_Nor = InNor(vl_Address, vl_Size);
  // The answer takes 12 bytes besides the data, so at most 65523 bytes can be read before its
  // 16-bit length would overflow. A refused read is still answered, with a message of just those
  // 12 bytes.
  if (vl_Size > 0xFFFFu - 12u || (!vl_Nor && !InRam(vl_Address, vl_Size))) {
    auto* pl_Cnf = static_cast<t_fmm_TatReadCnf*>(hfd_NewMessage(12));
    hfd_Send(vl_To, MOBI_FMM_TAT_READ_CNF, pl_Cnf);
    return nullptr;
  }
  auto* pl_Cnf = static_cast<t_fmm_TatReadCnf*>(hfd_NewMessage(static_cast<u16>(vl_Size + 12)));
  pl_Cnf->v_SizeOfData = vl_Size;
  // Flash goes through the driver, which allows odd addresses and lengths by way of hfd_ReadFlash;
  // RAM is copied directly.
  if (vl_Nor) {
    hfd_ReadFlash(vl_Address, pl_Cnf->a_Data, vl_Size);
  } else {
    std::memcpy(pl_Cnf->a_Data, rtk_U32ToPtr<u8>(vl_Address), vl_Size);
  }
  hfd_Send(vl_To, MOBI_FMM_TAT_READ_CNF, pl_Cnf);
  return nullptr;
}

const t_OperationDescriptor* hfd5_2TatSave(t_RtkObject* pp_Object) {
  auto* pl_Req = reinterpret_cast<t_fmm_TatSaveReq*>(Message(pp_Object));
  t_ProcessIdentity vl_To = pl_Req->s_Header.s_Transmitter;
  u32 vl_Address = pl_Req->v_AddressOfData;
  u32 vl_Size = pl_Req->v_SizeOfData;
  const u32 vl_DataOffset = offsetof(t_fmm_TatSaveReq, a_Data);
  // The size claimed by the request must fit in the message received. The first test keeps the
  // subtraction from wrapping when the message is shorter than its fixed part.
  if (pl_Req->s_Header.v_Length < vl_DataOffset || vl_Size > pl_Req->s_Header.v_Length - vl_DataOffset) {
    SendHeaderOnly(vl_To, MOBI_FMM_TAT_SAVE_ERR);
    return nullptr;
  }
  // Target 0 means RAM; every other value goes on to the flash path below.
  if (pl_Req->v_Target == 0) {
    if (!InRam(vl_Address, vl_Size)) {
      SendHeaderOnly(vl_To, MOBI_FMM_TAT_SAVE_ERR);
      return nullptr;
    }
    u8* pl_Dest = rtk_U32ToPtr<u8>(vl_Address);
    std::memmove(pl_Dest, pl_Req->a_Data, vl_Size);
    // Reads the RAM back, and a mismatch raises a report in place of the confirmation.
    if (std::memcmp(pl_Dest, pl_Req->a_Data, vl_Size) != 0) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_RAM_SAVE_VERIFY);
      return nullptr;
    }
    SendHeaderOnly(vl_To, MOBI_FMM_TAT_SAVE_CNF);
    return nullptr;
  }
  u8 al_Word[2];
  const u8* pl_Source = pl_Req->a_Data;
  if (vl_Size == 2) {
    // One byte, merged with the other byte of its word.
    u32 vl_Even = vl_Address & ~1u;
    hfd_ReadFlash(vl_Even, al_Word, 2);
    // For an address ending in 5, the word at 4 is read, its second byte replaced and the whole
    // word written back at 4. The size stays 2, so the checks and the write below handle one word.
    al_Word[vl_Address & 1u] = pl_Req->a_Data[0];
    vl_Address = vl_Even;
    pl_Source = al_Word;
  }
  // HFD_WINDOW_END is the last valid address, hence the + 1. Testing the address against both
  // bounds first keeps the room left from wrapping.
  if ((vl_Address & 1u) != 0 || (vl_Size & 1u) != 0 || vl_Address < HFD_WINDOW_START ||
      vl_Address > HFD_WINDOW_END || vl_Size > HFD_WINDOW_END + 1 - vl_Address) {
    SendHeaderOnly(vl_To, MOBI_FMM_TAT_SAVE_ERR);
    return nullptr;
  }
  if (dfd0_1WriteDataFlash(vl_Address, pl_Source, vl_Size / 2) != 1) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_FLASH_SAVE);
    return nullptr;
  }
  SendHeaderOnly(vl_To, MOBI_FMM_TAT_SAVE_CNF);
  return nullptr;
}

// Raises a report only: the request is neither carried out nor answered.
const t_OperationDescriptor* hfd5_3TatReadBlockName(t_RtkObject*) {
  din3_0GeneralDefense(DIN_GD_BLOCKING, GD_READ_BLOCKNAME);
  return nullptr;
}

const t_OperationDescriptor* hfd5_4TatSaveBlockName(t_RtkObject*) {
  din3_0GeneralDefense(DIN_GD_BLOCKING, GD_SAVE_BLOCKNAME);
  return nullptr;
}

// ---- Update and reset -----------------------------------------------------------------

const t_OperationDescriptor* hfd5_5TatUpdateSection(t_RtkObject* pp_Object) {
  auto* pl_Req = reinterpret_cast<t_fmm_TatUpdateSectionReq*>(Message(pp_Object));
  u16 vl_Name = MapIndex(pl_Req->v_BlockNameSection, GD_UPDATE);
  if (vl_Name == 0xFFFF) return nullptr;
  u8 s = hfd_Section(vl_Name);
  if (!hfd_HasRamImage(s)) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_UPDATE_NO_RAM);
    return nullptr;
  }
  // Just whole sections can be updated, so a name that carries a row is refused.
  if (hfd_Row(vl_Name) != 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_UPDATE_ROW);
    return nullptr;
  }
  t_ProcessIdentity vl_To = pl_Req->s_Header.s_Transmitter;
  if (pl_Req->v_Target == 0) {
    u32 vl_Flash = a_AddressValidSection[s];
    // The size stored in the flash copy must equal the section's size before the RAM image is
    // overwritten. A copy left by AppendResetCopy passes too, as its stub holds the right size.
    if (hfd_ReadFlash16(vl_Flash + HEE_OFF_SIZE) != hfd_Size(s)) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_UPDATE_SIZE);
      return nullptr;
    }
    hfd_ReadFlash(vl_Flash, a_hee_Sections[s].p_RamImage, hfd_Size(s));
    SendSectionCnf(vl_To, MOBI_FMM_TAT_UPDATE_SECTION_CNF, vl_Name);
    return s_FMM_Tat;
  }
  // The job is recorded before the write because a write that needs an erase finishes in the timer
  // handlers, which choose recovery and confirmation from s_FMM_Global.
  hfd_RecordJob(vl_To, MOBI_FMM_TAT_UPDATE_SECTION_REQ, vl_Name, 1);
  // False means an erase is still running; the confirmation is then sent by
  // hfd5_9TimerTatEraseOldSavingSector.
  if (!hfd_WriteRamImage(FMM_TIMER_TAT_OLD_ERASE, FMM_TIMER_TAT_SPARE_ERASE)) return s_FMM_TatBusy;
  SendSectionCnf(vl_To, MOBI_FMM_TAT_UPDATE_SECTION_CNF, vl_Name);
  return s_FMM_Tat;
}

namespace {
// Appends a stub copy {0xFF, 0xFF, size, "1234"} with an erased body: the
// section reads as damaged at the next start and gets its defaults.
u8 AppendResetCopy(u8 s) {
  u16 vl_Size = hfd_Size(s);
  t_hfd_Sector& rl_Sector = a_DefineSector[a_SectionToSector[s]];
  u32 vl_Need = vl_Size + HFD_LINK_SIZE;
  u32 vl_New = rl_Sector.v_AddressFreeSector;
  u32 vl_OldLink = a_AddressValidSection[s] + vl_Size;
  // Checked before anything is programmed, so a dirty target leaves the old copy's link untouched.
  if (!hfd_IsErased(vl_New, vl_Need)) return 2;
  // The link word directly follows the old copy: a 256-byte section at address A has it at A +
  // 256. It is marked under way before the stub is written and gets the new address only
  // afterwards, so an interrupted append can be told from a finished one.
  if (hfd_WriteFlash32(vl_OldLink, HFD_LINK_UNDER_WAY) != 1) return 2;
  u8 al_Stub[HEE_HEADER_SIZE] = {0xFF, 0xFF};
  rtk_PutBe16(al_Stub + HEE_OFF_SIZE, vl_Size);
  rtk_PutBe32(al_Stub + HEE_OFF_SIGNATURE, HEE_SIGNATURE);
  if (dfd0_1WriteDataFlash(vl_New, al_Stub, HEE_HEADER_SIZE / 2) != 1) return 2;
  // The space counts as used once the stub is programmed, even if the final link below fails.
  rl_Sector.v_AddressFreeSector += vl_Need;
  rl_Sector.v_FreeSize -= vl_Need;
  if (hfd_WriteFlash32(vl_OldLink, vl_New & HFD_LINK_ADDRESS_MASK) != 1) return 2;
  // The table moves last, so after any failure above it still points to the old copy, and the
  // caller rebuilds the sector.
  a_AddressValidSection[s] = vl_New;
  return 1;
}
}  // namespace

const t_OperationDescriptor* hfd5_7TatResetSection(t_RtkObject* pp_Object) {
  auto* pl_Req = reinterpret_cast<t_fmm_TatResetSectionReq*>(Message(pp_Object));
  u16 vl_Index = pl_Req->v_BlockNameSection;
  u16 vl_Name = MapIndex(vl_Index, GD_RESET);
  if (vl_Name == 0xFFFF) return nullptr;
  u8 s = hfd_Section(vl_Name);
  u8 k = a_SectionToSector[s];
  t_ProcessIdentity vl_To = pl_Req->s_Header.s_Transmitter;
  hfd_RecordJob(vl_To, MOBI_FMM_TAT_RESET_SECTION_REQ, vl_Name, 1);
  // The RAM image is blanked as well, to match the erased body in flash.
  if (hfd_HasRamImage(s)) std::memset(a_hee_Sections[s].p_RamImage, 0xFF, hfd_Size(s));
  if (a_DefineSector[k].v_FreeSize >= hfd_Size(s) + HFD_LINK_SIZE) {
    if (AppendResetCopy(s) == 1) {
      SendSectionCnf(vl_To, MOBI_FMM_TAT_RESET_SECTION_CNF, vl_Index);
      return s_FMM_Tat;
    }
    // The append failed, so the sector is rebuilt in the spare with this section erased. The old
    // sector is then erased under a timer, and the confirmation waits for that.
    hfd_EraseAndWatch(hfd4_10TatResetError(), FMM_TIMER_TAT_OLD_ERASE);
    return s_FMM_TatBusy;
  }
  u32 vl_Old;
  // There is no room for another copy plus its link, so the sector is compacted into the spare and
  // the section is left erased there.
  if (hfd_Compact(k, {s, HFD_SRC_ERASED, nullptr, 0}, &vl_Old) == 1) {
    hfd_EraseAndWatch(vl_Old, FMM_TIMER_TAT_OLD_ERASE);
  } else {
    // Compaction failed, so the spare of this sector type is erased first;
    // hfd5_8TimerTatCleanSectorWithSection then repeats the reset.
    dfd0_2StartEraseSector(a_EraseSector[hfd_TypeIndexOf(k)]);
    hfd_StartTimer(FMM_TIMER_TAT_SPARE_ERASE, FMM_TICKS_ERASE_FIRST);
  }
  return s_FMM_TatBusy;
}

// ---- Busy-state timers -------------------------------------------------------------------

const t_OperationDescriptor* hfd5_9TimerTatEraseOldSavingSector(t_RtkObject*) {
  if (hfd_CheckErase(FMM_TIMER_TAT_OLD_ERASE) != 1) return nullptr;
  // The new sector is validated only after the old one is erased. If that fails, the sector is
  // rebuilt by plain copy and the same timer runs again, so this handler is entered once more.
  if (!hfd_ValidateNewSector()) {
    hfd_EraseAndWatch(hfd4_2CleanUpSector(), FMM_TIMER_TAT_OLD_ERASE);
    return nullptr;
  }
  t_OperationType vl_Cnf;
  switch (s_FMM_Global.v_OperationTypeOrigine) {
    case MOBI_FMM_TAT_UPDATE_SECTION_REQ: vl_Cnf = MOBI_FMM_TAT_UPDATE_SECTION_CNF; break;
    case MOBI_FMM_TAT_SAVE_BLOCKNAME_REQ: vl_Cnf = MOBI_FMM_TAT_SAVE_BLOCKNAME_CNF; break;
    case MOBI_FMM_TAT_RESET_SECTION_REQ: vl_Cnf = MOBI_FMM_TAT_RESET_SECTION_CNF; break;
    // A job of another kind ends here without a confirmation.
    default: return s_FMM_Tat;
  }
  SendSectionCnf(s_FMM_Global.v_Trans_Name, vl_Cnf, s_FMM_Global.v_BlockName);
  return s_FMM_Tat;
}

const t_OperationDescriptor* hfd5_8TimerTatCleanSectorWithSection(t_RtkObject*) {
  if (hfd_CheckErase(FMM_TIMER_TAT_SPARE_ERASE) != 1) return nullptr;
  u32 vl_Old;
  // The spare is erased now, so the job is redone from its own source: the RAM image for an
  // update, an erased body for a reset, the recorded block otherwise. Erasing the old sector then
  // leads to hfd5_9TimerTatEraseOldSavingSector, which confirms.
  switch (s_FMM_Global.v_OperationTypeOrigine) {
    case MOBI_FMM_TAT_UPDATE_SECTION_REQ: vl_Old = hfd4_5UpdateError(); break;
    case MOBI_FMM_TAT_RESET_SECTION_REQ: vl_Old = hfd4_10TatResetError(); break;
    default: vl_Old = hfd4_12TatSaveBlockNameError(); break;
  }
  hfd_EraseAndWatch(vl_Old, FMM_TIMER_TAT_OLD_ERASE);
  return nullptr;
}

const t_OperationDescriptor* hfd5_10TimerTatCleanUpSectorError(t_RtkObject*) {
  if (hfd_CheckErase(FMM_TIMER_TAT_CLEAN_UP) != 1) return nullptr;
  // The rebuild here carries no new data: hfd4_2CleanUpSector marks the section to update as
  // unused and copies the sector as it stands.
  hfd_EraseAndWatch(hfd4_2CleanUpSector(), FMM_TIMER_TAT_OLD_ERASE);
  return nullptr;
}
