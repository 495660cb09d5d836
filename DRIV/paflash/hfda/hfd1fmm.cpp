// The FMM process: start-mode scan and load, block saves into the FMM
// copies, the write-behind flush, compactions during operation, erase
// completion, section updates, clean-up, free space and switch-off.
#include <cstring>

#include "dfd.h"
#include "din3gd.h"
#include "hfd0proc.h"
#include "rtke.h"
#include "rtkmsg.h"
#include "tffsal.h"

t_FMM_Global s_FMM_Global;
const t_OperationDescriptor* v_FmmStateNormal = s_FMM_Idle;
const t_OperationDescriptor* v_FmmStateBusy = s_FMM_Busy;
bool v_hfd_WriteBehindRunning;

namespace {

enum : u32 {
  GD_START_MODE = 0x41010100,
  GD_FLUSH_SIZE = 0x4101051E,
  GD_FLUSH_RSAV = 0x410105A8,
  GD_SAVE_SIZE = 0x4101041E,
  GD_SAVE_RAM_SIZE = 0x4101321E,
  GD_SAVE_REFUSED = 0x41010400,
  GD_SAVE_TOO_LONG = 0x410104A0,
  GD_READ_ROW0 = 0x41011E01,
  GD_READ_NOT_IN_FLASH = 0x41011E00,
  GD_READ_TOO_LONG = 0x41011EA0,
  GD_TREAD_ROW0 = 0x41010301,
  GD_TREAD_NOT_IN_FLASH = 0x41010300,
  GD_TREAD_TOO_LONG = 0x410103A0,
  GD_TREAD_SECTOR = 0x4101031A,
  GD_TREAD_ALIGN = 0x4101031C,
  GD_TREAD_SIGNATURE = 0x4101031D,
  GD_UPDATE_ROW = 0x41022009,
  GD_UPDATE_NO_RAM = 0x4102200A,
  GD_UNEXPECTED_STATE = 0x41016D00,
  GD_UNEXPECTED_MSG = 0x416E0000,
  GD_UNEXPECTED_TIMER = 0x416F0000,
  GD_UNEXPECTED_OTHER = 0x41017000,
};

constexpr t_ProcessIdentity k_Fmm = rtk_MakeIdentity(0, PROCESS_FMM);
constexpr t_ProcessIdentity k_Env = rtk_MakeIdentity(0, FMM_ENV_PROCESS);

t_MsgHeader* Message(const t_RtkObject* pp_Object) { return pp_Object->u_ReceivedObj.p_MessageAddress; }

}  // namespace

// ---- Services shared with the recovery and factory-test files -------------------

void* hfd_NewMessage(u16 vp_Length) { return rtk_NewMsg<t_MsgHeader>(vp_Length); }

void hfd_Send(t_ProcessIdentity vp_To, t_OperationType vp_Op, void* pp_Msg) {
  Rtk05_2SendMsgToProcess(k_Fmm, vp_To, vp_Op, static_cast<t_MsgHeader*>(pp_Msg));
}

void hfd_StartTimer(u16 vp_Operation, u32 vp_Ticks) {
  RtkStartTimer(rtk_TimerIdentity(0, PROCESS_FMM, vp_Operation), FMM_TASK, vp_Ticks,
                RTK_TIMER_ONE_SHOT, 0);
}

void hfd_StopTimer(u16 vp_Operation) { RtkStopTimer(rtk_TimerIdentity(0, PROCESS_FMM, vp_Operation)); }

void hfd_RestartWriteBehind() {
  hfd_StopTimer(FMM_TIMER_WRITE_BEHIND);
  hfd_StartTimer(FMM_TIMER_WRITE_BEHIND, FMM_TICKS_WRITE_BEHIND);
  v_hfd_WriteBehindRunning = true;
}

u8 hfd_TypeIndexOf(u8 vp_Sector) { return a_SectorType[vp_Sector] == 0 ? 0 : 1; }

void hfd_RecordJob(t_ProcessIdentity vp_Requester, u16 vp_Operation, u16 v_BlockName, u8 vp_Reply) {
  s_FMM_Global.v_Trans_Name = vp_Requester;
  s_FMM_Global.v_OperationTypeOrigine = vp_Operation;
  s_FMM_Global.v_BlockName = v_BlockName;
  s_FMM_Global.v_Reply = vp_Reply;
  s_FMM_Global.v_SectionToUpdateNumber = hfd_Section(v_BlockName);
  s_FMM_Global.v_SectorNumber = a_SectionToSector[hfd_Section(v_BlockName)];
}

// Erase of the old sector started, erase-check timer running.
void hfd_EraseAndWatch(u32 vp_Old, u16 vp_Timer) {
  if (vp_Old == HFD_NO_SECTOR_ADDRESS) return;
  dfd0_2StartEraseSector(vp_Old);
  hfd_StartTimer(vp_Timer, FMM_TICKS_ERASE_FIRST);
}

// Back to the normal state: sections still dirty get the write-behind.
const t_OperationDescriptor* hfd_Normal() {
  if (!v_hfd_WriteBehindRunning) {
    for (u8 vl_Dirty : a_FlashUpdateTable) {
      if (vl_Dirty != 0) {
        hfd_RestartWriteBehind();
        break;
      }
    }
  }
  return v_FmmStateNormal;
}

// ---- Start ---------------------------------------------------------------------------

const t_OperationDescriptor* hfd1_1InitStartMode(t_RtkObject* pp_Object) {
  u8 vl_Mode = reinterpret_cast<t_fmm_InitStartModeInd*>(Message(pp_Object))->v_StartMode;
  hfd_ScanSectors();
  v_hfd_WriteBehindRunning = false;
  // FMM now takes the file system's flash work.
  tffsal_SetFmmPost(tffsal_SendToFmm);
  if (vl_Mode == 1) {
    v_FmmStateNormal = s_FMM_Tat;
    v_FmmStateBusy = s_FMM_TatBusy;
    return s_FMM_Tat;
  }
  v_FmmStateNormal = s_FMM_Idle;
  v_FmmStateBusy = s_FMM_Busy;
  if (vl_Mode != 0) din3_0GeneralDefense(DIN_GD_BLOCKING, GD_START_MODE | vl_Mode);
  return s_FMM_Idle;
}

const t_OperationDescriptor* hfd1_2InitParam(t_RtkObject* pp_Object) {
  u32 vl_Table = reinterpret_cast<t_fmm_InitParamReq*>(Message(pp_Object))->v_SectionTable;
  hfd1_2InitParamSections(vl_Table);
  auto* pl_Cnf = static_cast<t_fmm_InitParamCnf*>(hfd_NewMessage(sizeof(t_fmm_InitParamCnf)));
  pl_Cnf->v_SectionTable = vl_Table;
  hfd_Send(k_Env, MOBI_FMM_INIT_PARAM_CNF, pl_Cnf);
  return nullptr;
}

// ---- Saves into the FMM copy ----------------------------------------------------------

namespace {

// A block that exists, in a section kept in flash with an FMM copy.
bool BlockKnown(u16 v_BlockName) {
  u8 vl_Section = hfd_Section(v_BlockName);
  return hfd_InFlash(vl_Section) && a_ConvertRamFmmTable[vl_Section] != nullptr &&
         hfd_Row(v_BlockName) < a_hee_Sections[vl_Section].v_Rows;
}

void SaveIntoCopy(u16 v_BlockName, const u8* pp_Data, u32 vp_SizeCode) {
  u8 vl_Section = hfd_Section(v_BlockName);
  u8* pl_Copy = a_ConvertRamFmmTable[vl_Section];
  const t_hee_BlockName& rl_Row = hfd_RowOf(v_BlockName);
  std::memmove(pl_Copy + rl_Row.v_BlockOffset, pp_Data, rl_Row.v_BlockLength);
  if (hfd_HeaderSize(pl_Copy) != hfd_Size(vl_Section)) {
    rtk_PutBe16(pl_Copy + HEE_OFF_SIZE, hfd_Size(vl_Section));
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_SizeCode);
  }
  a_FlashUpdateTable[vl_Section] = 1;
  hfd_RestartWriteBehind();
}

}  // namespace

const t_OperationDescriptor* hfd1_50SaveBlockNameRamFmm(t_RtkObject* pp_Object) {
  auto* pl_Req = reinterpret_cast<t_fmm_SaveBlockNameRamReq*>(Message(pp_Object));
  u8* pl_Data = rtk_U32ToPtr<u8>(pl_Req->p_DataToWrite);
  if (BlockKnown(pl_Req->v_BlockName)) {
    s_FMM_Global.v_SynchroSaveBlocknameRam = pl_Req->v_Synchronized;
    SaveIntoCopy(pl_Req->v_BlockName, pl_Data, GD_SAVE_RAM_SIZE);
  } else {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_SAVE_REFUSED | hfd_Section(pl_Req->v_BlockName));
  }
  if (pl_Data != nullptr) RtkReleaseMemory(pl_Data);
  return nullptr;
}

const t_OperationDescriptor* hfd1_4SaveBlockName(t_RtkObject* pp_Object) {
  auto* pl_Req = reinterpret_cast<t_fmm_SaveBlockNameReq*>(Message(pp_Object));
  u16 vl_Name = pl_Req->v_BlockName;
  if (!BlockKnown(vl_Name)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_SAVE_REFUSED | hfd_Section(vl_Name));
    return nullptr;
  }
  if (hfd_RowOf(vl_Name).v_BlockLength > FMM_BLOCK_DATA) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_SAVE_TOO_LONG);
    return nullptr;
  }
  s_FMM_Global.v_Reply = pl_Req->v_Reply;
  SaveIntoCopy(vl_Name, pl_Req->a_DataToWrite, GD_SAVE_SIZE);
  if (pl_Req->v_Reply == 1) {
    auto* pl_Cnf = static_cast<t_fmm_SaveBlockNameCnf*>(hfd_NewMessage(sizeof(t_fmm_SaveBlockNameCnf)));
    pl_Cnf->v_BlockName = vl_Name;
    hfd_Send(pl_Req->s_Header.s_Transmitter, MOBI_FMM_SAVE_BLOCKNAME_CNF, pl_Cnf);
  }
  return nullptr;
}

// ---- Block reads -------------------------------------------------------------------------

namespace {
t_fmm_ReadBlockNameCnf* ReadCnf(u16 v_BlockName) {
  auto* pl_Cnf = static_cast<t_fmm_ReadBlockNameCnf*>(hfd_NewMessage(sizeof(t_fmm_ReadBlockNameCnf)));
  pl_Cnf->v_BlockName = v_BlockName;
  return pl_Cnf;
}
}  // namespace

const t_OperationDescriptor* hfd1_30ReadBlockNameInRamFmm(t_RtkObject* pp_Object) {
  auto* pl_Req = reinterpret_cast<t_fmm_ReadBlockNameReq*>(Message(pp_Object));
  u16 vl_Name = pl_Req->v_BlockName;
  u8 vl_Section = hfd_Section(vl_Name);
  if (hfd_Row(vl_Name) == 0 && vl_Name != 0x0E00) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_READ_ROW0);
    return nullptr;
  }
  if (!BlockKnown(vl_Name)) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_READ_NOT_IN_FLASH | vl_Section);
    return nullptr;
  }
  const t_hee_BlockName& rl_Row = hfd_RowOf(vl_Name);
  if (rl_Row.v_BlockLength > FMM_BLOCK_DATA) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_READ_TOO_LONG);
    return nullptr;
  }
  t_fmm_ReadBlockNameCnf* pl_Cnf = ReadCnf(vl_Name);
  std::memcpy(pl_Cnf->a_Data, a_ConvertRamFmmTable[vl_Section] + rl_Row.v_BlockOffset, rl_Row.v_BlockLength);
  hfd_Send(pl_Req->s_Header.s_Transmitter, MOBI_FMM_READ_BLOCKNAME_CNF, pl_Cnf);
  return nullptr;
}

const t_OperationDescriptor* hfd1_3ReadBlockName(t_RtkObject* pp_Object) {
  auto* pl_Req = reinterpret_cast<t_fmm_ReadBlockNameReq*>(Message(pp_Object));
  u16 vl_Name = pl_Req->v_BlockName;
  u8 vl_Section = hfd_Section(vl_Name);
  u32 vl_Code = 0;
  if (hfd_Row(vl_Name) == 0) {
    vl_Code = GD_TREAD_ROW0;
  } else if (!BlockKnown(vl_Name)) {
    vl_Code = GD_TREAD_NOT_IN_FLASH | vl_Section;
  } else if (hfd_RowOf(vl_Name).v_BlockLength > FMM_BLOCK_DATA) {
    vl_Code = GD_TREAD_TOO_LONG;
  }
  if (vl_Code != 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, vl_Code);
    return nullptr;
  }
  const t_hee_BlockName& rl_Row = hfd_RowOf(vl_Name);
  u32 vl_Copy = a_AddressValidSection[vl_Section];
  const t_hfd_Sector& rl_Sector = a_DefineSector[a_SectionToSector[vl_Section]];
  u32 vl_Block = vl_Copy + rl_Row.v_BlockOffset;
  if (vl_Block < rl_Sector.v_AddressBeginSector ||
      vl_Block + rl_Row.v_BlockLength > rl_Sector.v_AddressBeginSector + hfd_SectorSize(a_SectionToSector[vl_Section])) {
    vl_Code = GD_TREAD_SECTOR;
  } else if ((vl_Copy & 3u) != 0) {
    vl_Code = GD_TREAD_ALIGN;
  } else if (hfd_ReadFlash32(vl_Copy + HEE_OFF_SIGNATURE) != HEE_SIGNATURE) {
    vl_Code = GD_TREAD_SIGNATURE;
  } else if (rl_Row.v_BlockOffset + rl_Row.v_BlockLength > hfd_Size(vl_Section)) {
    vl_Code = GD_TREAD_TOO_LONG;
  }
  if (vl_Code != 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, vl_Code);
    return nullptr;
  }
  t_fmm_ReadBlockNameCnf* pl_Cnf = ReadCnf(vl_Name);
  hfd_ReadFlash(vl_Block, pl_Cnf->a_Data, rl_Row.v_BlockLength);
  hfd_Send(pl_Req->s_Header.s_Transmitter, MOBI_FMM_READ_BLOCKNAME_CNF, pl_Cnf);
  return nullptr;
}

// ---- Write-behind flush -------------------------------------------------------------------

namespace {
void ReleaseSynchronousSaver() {
  if (s_FMM_Global.v_SynchroSaveBlocknameRam != 0) {
    s_FMM_Global.v_SynchroSaveBlocknameRam = 0;
    RtkSemProduce(FMM_SEM_SYNCHRO_SAVE);
  }
}
}  // namespace

const t_OperationDescriptor* hfd_Flush() {
  for (u8 s = 0; s < HEE_NB_SECTIONS; ++s) {
    if (a_FlashUpdateTable[s] == 0) continue;
    u8 k = a_SectionToSector[s];
    u8* pl_Copy = a_ConvertRamFmmTable[s];
    u16 vl_Size = hfd_Size(s);
    hfd_RecordJob(k_Fmm, MOBI_FMM_SAVE_BLOCKNAME_RAM_REQ, static_cast<u16>(s << 8), 0);
    s_FMM_Global.v_NewData = pl_Copy;
    if (hfd_HeaderSize(pl_Copy) != vl_Size) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_FLUSH_SIZE);
      a_FlashUpdateTable[s] = 0;
      continue;
    }
    if (a_DefineSector[k].v_FreeSize >= vl_Size + HFD_LINK_SIZE) {
      a_FlashUpdateTable[s] = 0;
      if (hfd_Append(s, pl_Copy, true) == 1) {
        ReleaseSynchronousSaver();
        continue;
      }
      hfd_EraseAndWatch(hfd4_3SaveRamError(), FMM_TIMER_OLD_ERASE);
      return v_FmmStateBusy;
    }
    u32 vl_Old;
    if (hfd_Compact(k, {s, HFD_SRC_IMAGE, pl_Copy, 0}, &vl_Old) == 1) {
      a_FlashUpdateTable[s] = 0;
      hfd_EraseAndWatch(vl_Old, FMM_TIMER_OLD_ERASE);
      hfd_RestartWriteBehind();
      return v_FmmStateBusy;
    }
    dfd0_2StartEraseSector(a_EraseSector[hfd_TypeIndexOf(k)]);
    hfd_StartTimer(FMM_TIMER_SPARE_ERASE, FMM_TICKS_ERASE_FIRST);
    return v_FmmStateBusy;
  }
  if (v_RSavBool != 0) {
    v_RSavBool = 0;
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_FLUSH_RSAV);
  }
  return v_FmmStateNormal;
}

const t_OperationDescriptor* hfd1_5SaveBlockNameRam(t_RtkObject*) {
  v_hfd_WriteBehindRunning = false;
  return hfd_Flush();
}

// ---- Erase completion in the busy state -----------------------------------------------------

namespace {
void AnswerJob() {
  if (s_FMM_Global.v_OperationTypeOrigine == MOBI_FMM_SAVE_BLOCKNAME_RAM_REQ) {
    ReleaseSynchronousSaver();
    return;
  }
  if (s_FMM_Global.v_Reply != 1) return;
  switch (s_FMM_Global.v_OperationTypeOrigine) {
    case MOBI_FMM_SAVE_BLOCKNAME_REQ: {
      auto* pl_Cnf = static_cast<t_fmm_SaveBlockNameCnf*>(hfd_NewMessage(sizeof(t_fmm_SaveBlockNameCnf)));
      pl_Cnf->v_BlockName = s_FMM_Global.v_BlockName;
      hfd_Send(s_FMM_Global.v_Trans_Name, MOBI_FMM_SAVE_BLOCKNAME_CNF, pl_Cnf);
      break;
    }
    case MOBI_FMM_CLEAN_SECTOR_REQ: {
      auto* pl_Cnf = static_cast<t_fmm_CleanSectorCnf*>(hfd_NewMessage(sizeof(t_fmm_CleanSectorCnf)));
      pl_Cnf->v_SectorNumber = s_FMM_Global.v_SectorNumber;
      hfd_Send(s_FMM_Global.v_Trans_Name, MOBI_FMM_CLEAN_SECTOR_CNF, pl_Cnf);
      break;
    }
    case MOBI_FMM_UPDATE_SECTION_REQ: {
      auto* pl_Cnf = static_cast<t_fmm_UpdateSectionCnf*>(hfd_NewMessage(sizeof(t_fmm_UpdateSectionCnf)));
      pl_Cnf->v_BlockNameSection = s_FMM_Global.v_BlockName;
      hfd_Send(s_FMM_Global.v_Trans_Name, MOBI_FMM_UPDATE_SECTION_CNF, pl_Cnf);
      break;
    }
    default:
      break;
  }
}
}  // namespace

// Checks the erase of a_EraseSector of the job's sector type: 1 erased,
// 0 still erasing (timer restarted), 2 failed (fatal). A failed erase is
// tried again at once and waited for: the job goes on when that one
// erases; only a second failure stops the handset.
u8 hfd_CheckErase(u16 vp_Timer) {
  u32 vl_Address = a_EraseSector[hfd_TypeIndexOf(s_FMM_Global.v_SectorNumber)];
  switch (dfd0_3CheckEraseSector(vl_Address)) {
    case DFD_ERASED:
      return 1;
    case DFD_ERASING:
      hfd_StartTimer(vp_Timer, FMM_TICKS_ERASE_AGAIN);
      return 0;
    default:
      if (dfd0_4StartAndCheckEraseBlock(vl_Address) == DFD_DONE) return 1;
      hfd4_30ManageError(vl_Address);
      return 2;
  }
}

// Programs state 0x00 into the new sector of the job; false on failure.
bool hfd_ValidateNewSector() {
  u8 k = s_FMM_Global.v_SectorNumber;
  return dfd0_0WriteWordFlash(a_DefineSector[k].v_AddressBeginSector, static_cast<u16>(k)) == 1;
}

const t_OperationDescriptor* hfd1_22TimerCleanUpEraseOldSavingSector(t_RtkObject*) {
  if (hfd_CheckErase(FMM_TIMER_OLD_ERASE) != 1) return nullptr;
  if (!hfd_ValidateNewSector()) {
    hfd_EraseAndWatch(hfd4_2CleanUpSector(), FMM_TIMER_OLD_ERASE);
    return nullptr;
  }
  AnswerJob();
  return hfd_Normal();
}

const t_OperationDescriptor* hfd1_19TimerCleanSectorWithSection(t_RtkObject*) {
  if (hfd_CheckErase(FMM_TIMER_SPARE_ERASE) != 1) return nullptr;
  u32 vl_Old = s_FMM_Global.v_OperationTypeOrigine == MOBI_FMM_UPDATE_SECTION_REQ ? hfd4_5UpdateError()
                                                                                   : hfd4_3SaveRamError();
  hfd_EraseAndWatch(vl_Old, FMM_TIMER_OLD_ERASE);
  return nullptr;
}

// ---- Update section, clean sector, free space -------------------------------------------------

// Writes the RAM image of the recorded section: appended, or compacted.
// Returns true when done at once.
bool hfd_WriteRamImage(u16 vp_OldTimer, u16 vp_SpareTimer) {
  u8 s = s_FMM_Global.v_SectionToUpdateNumber;
  u8 k = s_FMM_Global.v_SectorNumber;
  u8* pl_Image = a_hee_Sections[s].p_RamImage;
  u16 vl_Size = hfd_Size(s);
  hfd_SetChecksum(pl_Image, vl_Size);
  s_FMM_Global.v_NewData = pl_Image;
  if (a_DefineSector[k].v_FreeSize >= vl_Size + HFD_LINK_SIZE) {
    if (hfd_Append(s, pl_Image, false) == 1) return true;
    hfd_EraseAndWatch(hfd4_5UpdateError(), vp_OldTimer);
    return false;
  }
  u32 vl_Old;
  if (hfd_Compact(k, {s, HFD_SRC_AS_IS, pl_Image, 0}, &vl_Old) == 1) {
    hfd_EraseAndWatch(vl_Old, vp_OldTimer);
  } else {
    dfd0_2StartEraseSector(a_EraseSector[hfd_TypeIndexOf(k)]);
    hfd_StartTimer(vp_SpareTimer, FMM_TICKS_ERASE_FIRST);
  }
  return false;
}

const t_OperationDescriptor* hfd1_8UpdateSection(t_RtkObject* pp_Object) {
  auto* pl_Req = reinterpret_cast<t_fmm_UpdateSectionReq*>(Message(pp_Object));
  u16 vl_Name = pl_Req->v_BlockNameSection;
  if (hfd_Row(vl_Name) != 0) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_UPDATE_ROW);
    return nullptr;
  }
  if (!hfd_HasRamImage(hfd_Section(vl_Name)) || !hfd_InFlash(hfd_Section(vl_Name))) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_UPDATE_NO_RAM);
    return nullptr;
  }
  hfd_RecordJob(pl_Req->s_Header.s_Transmitter, MOBI_FMM_UPDATE_SECTION_REQ, vl_Name, pl_Req->v_Reply);
  if (!hfd_WriteRamImage(FMM_TIMER_OLD_ERASE, FMM_TIMER_SPARE_ERASE)) return v_FmmStateBusy;
  AnswerJob();
  return v_FmmStateNormal;
}

const t_OperationDescriptor* hfd1_6CleanUpSector(t_RtkObject* pp_Object) {
  auto* pl_Req = reinterpret_cast<t_fmm_CleanSectorReq*>(Message(pp_Object));
  if (pl_Req->v_SectorNumber >= HFD_NB_LOGICAL_SECTORS) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_UNEXPECTED_STATE | 0x20 | pl_Req->v_SectorNumber);
    return nullptr;
  }
  s_FMM_Global.v_Trans_Name = pl_Req->s_Header.s_Transmitter;
  s_FMM_Global.v_Reply = pl_Req->v_Reply;
  s_FMM_Global.v_OperationTypeOrigine = MOBI_FMM_CLEAN_SECTOR_REQ;
  s_FMM_Global.v_SectorNumber = pl_Req->v_SectorNumber;
  s_FMM_Global.v_SectionToUpdateNumber = HEE_SECTION_UNUSED;
  u32 vl_Old = hfd4_2CleanUpSector();
  if (vl_Old == HFD_NO_SECTOR_ADDRESS) return nullptr;
  dfd0_4StartAndCheckEraseBlock(vl_Old);
  hfd_StartTimer(FMM_TIMER_OLD_ERASE, FMM_TICKS_ERASE_FIRST);
  return v_FmmStateBusy;
}

const t_OperationDescriptor* hfd1_7FreeSpace(t_RtkObject* pp_Object) {
  auto* pl_Req = reinterpret_cast<t_fmm_FreeSpaceReq*>(Message(pp_Object));
  u8 k = pl_Req->v_SectorNumber;
  auto* pl_Cnf = static_cast<t_fmm_FreeSpaceCnf*>(hfd_NewMessage(sizeof(t_fmm_FreeSpaceCnf)));
  pl_Cnf->v_FreeSize = k < HFD_NB_LOGICAL_SECTORS ? a_DefineSector[k].v_FreeSize / 2 : 0;
  pl_Cnf->v_SectorNumber = k;
  hfd_Send(pl_Req->s_Header.s_Transmitter, MOBI_FMM_FREE_SPACE_CNF, pl_Cnf);
  return nullptr;
}

// ---- Switch-off ----------------------------------------------------------------------------------

const t_OperationDescriptor* hfd1_9SwitchOff(t_RtkObject*) {
  bool vl_Dirty = false;
  for (u8 vl_Flag : a_FlashUpdateTable) vl_Dirty = vl_Dirty || vl_Flag != 0;
  const t_OperationDescriptor* pl_Next = v_FmmStateNormal;
  if (v_hfd_WriteBehindRunning || vl_Dirty) {
    hfd_StopTimer(FMM_TIMER_WRITE_BEHIND);
    v_hfd_WriteBehindRunning = false;
    pl_Next = hfd_Flush();
  }
  if (pl_Next != v_FmmStateNormal) {
    hfd_Send(k_Fmm, MOBI_FMM_SWITCH_OFF_REQ, hfd_NewMessage(sizeof(t_MsgHeader)));
    return pl_Next;
  }
  hfd_Send(k_Env, MOBI_FMM_SWITCH_OFF_CNF, hfd_NewMessage(sizeof(t_MsgHeader)));
  return s_FMM_SwitchOff;
}

const t_OperationDescriptor* hfd1_10RestartAfterSwitchOff(t_RtkObject*) {
  hfd_ForgetLoadedSections();
  return s_FMM_Idle;
}

// ---- Unexpected objects ----------------------------------------------------------------------------

namespace {
void Unexpected(u8 vp_State, const t_RtkObject* pp_Object) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_UNEXPECTED_STATE + vp_State);
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_UNEXPECTED_MSG | pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType);
  } else if (pp_Object->v_TypeOfObj == RTK_OBJ_TIMER) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_UNEXPECTED_TIMER | (pp_Object->u_ReceivedObj.v_TimerID & 0xFFFFu));
  } else {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_UNEXPECTED_OTHER);
  }
}
}  // namespace

#define HFD_ERROR(name, k)                                      \
  const t_OperationDescriptor* name(t_RtkObject* pp_Object) { \
    Unexpected(k, pp_Object);                                   \
    return nullptr;                                             \
  }
HFD_ERROR(hfd1_0ErrorInit, 1)
HFD_ERROR(hfd1_0ErrorIdle, 2)
HFD_ERROR(hfd1_0ErrorBusy, 4)
HFD_ERROR(hfd1_0ErrorTat, 5)
HFD_ERROR(hfd1_0ErrorTatBusy, 6)
HFD_ERROR(hfd1_0ErrorSwitchOff, 9)
