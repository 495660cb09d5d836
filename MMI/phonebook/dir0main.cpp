// The phonebook module's state and its plug-in entries: start-up, request
// codes, replies by request code, the mailbox indication and the prologue
// of the action entry.
#include <cstring>

#include "dirint.h"
#include "din3gd.h"
#include "kdx.h"
#include "lk8edit.h"
#include "look.h"
#include "predict.h"
#include "rtke.h"
#include "sms.h"
#include "spvcomi.h"
#include "spvneti.h"

// Keeps the phonebook's shared state, turns script operations into requests to the phonebook
// processes, and writes the replies back into that state. dir0_1bs and dir0_2rp both switch on
// v_attrib2, so a code has to mean the same request in both. A reply does not say what was being
// edited: the handlers take that from gv_ListType, gv_AddNew and the name and number buffers,
// which must therefore survive from request to reply. dir0_3ip takes in unrequested messages, and
// dir0_5task brings the number compare lengths up to date before passing an action on.
extern const t_mcc mcc_dir_check_speed_dial[], mcc_dir_check_vms_dial[];

// ---------------------------------------------------------------- state

u16 SMPBTotalRecord;
u8 gv_FdnEnable, gv_CopyComplete;
u8 gv_VmsConnectWithLineInfo;
u8 gv_PBCallSIM, gv_PBCallPHONE, gv_PBCallSPEED, gv_PBCallCL, gv_PBCallCR, gv_PBCallSDN, gv_VMSCall;
char ga_DirReadLndNb[42];
u8 gv_DirFromNewCall;

// gv_ListType decides which counters, flags and buffers a save, delete or status reply changes, so
// changing it while a request is open applies the reply to the wrong list.
u8 gv_ListType, gv_ListAvailable, gv_FdnListAvailable, gv_SdnListAvailable, gv_OwnnbListAvailable, gv_ListEmpty,
    gv_ReadSuccess, gv_SearchOn, gv_VmSearchOn, gv_AddNew, gv_SimFirstNew, gv_SaveSimLoc, gv_ScrollUp,
    gv_ScrollDown, gv_ReadNextEntry, gv_EmptyNumber, gv_LongNumber, gv_NoDisplay, gv_SearchFalse, gv_DirReadOk,
    gv_FirstInList, gv_LastInList, gv_FirstFreeInList, gv_NbSdnRecords, gv_NbOwnnbRecords, gv_LenOwnNBNum,
    gv_LenOwnNBName, gv_OwnNumberFieldEmpty, gv_RecordIdPhysical, gv_DirOwnnbID, gv_DirSdnID, gv_DirSdnCnfId,
    gv_DirVmsIndex, gv_LenVmsName, gv_SelectedOwnNB, gv_maxnamelong, gv_PrevPosPhonebook, gv_nextsearchCallName,
    gv_flag_backup_index, gv_TempSimIndex;
u16 gv_NbFullRecords, gv_NbTotalRecordInList, gv_NbTotalRecordInSim, gv_NbTotalRecordInFdnSim, gv_NbFdnRecords,
    gv_RecordId, gv_RecordSaveId, gv_SMPBRecordId, gv_SMPBViewRecordId;
// SetCmpLength gives both the same value: 7, 9, 10 or 11.
u8 DIR_NUMBER_CMP_LENGTH, CLI_CMP_PHONENUM_LEN;
u8 gv_IdlePBSaveMode[2], gv_SDPBFlag[2], gv_AddNewFlag[2], gv_callrecord_flag[2], gv_CodeSearchStart[2],
    gv_CodeType[2];
u8 gv_MclCount, gv_recordItemInit, gv_dir_return_flag, gv_PBNoNumber, gv_PBNoEmailAddress, gv_IdlePBflag,
    gv_DirFlagDelAll, gv_DirFlagDelAllForCalllog, gv_alreadyExistNumber, gv_SMSSendInPhoneBook, gv_ClOptFlag,
    v_name_exist, v_DontSaveName_IfChangeNum_ForSD, gv_menuaddnew, gv_calllog_flag, gv_delphoneflag, gv_delsimflag,
    gv_delbothflag;

char ga_DirName[DIR_SIM_NAME_SIZE], ga_DirPhoneNb[DIR_NUMBER_SIZE], ga_DirPhoneNbForSMS[DIR_NUMBER_SIZE],
    ga_IncallDirPhoneNb[DIR_NUMBER_SIZE], ga_IncallDirName[DIR_SIM_NAME_SIZE], ga_PBNumber[DIR_NUMBER_SIZE],
    ga_NumCheckDirName[DIR_SIM_NAME_SIZE], ga_NumCheckDirPhoneNb[DIR_NUMBER_SIZE],
    ga_MsgDirName[DIR_SIM_NAME_SIZE], ga_MsgDirPhoneNb[DIR_NUMBER_SIZE], ga_DirLastSimName[DIR_SIM_NAME_SIZE],
    gv_CallRecordName[DIR_SIM_NAME_SIZE], ga_PBSearchString[DIR_NUMBER_SIZE],
    ga_IncallDirSMPBPhoneNb[DIR_NUMBER_SIZE];
u8 ga_AlphaId, ga_Datation[4];

char ga_DirSMPBName[DIR_CARD_NAME_SIZE], ga_DirSMPBRecordPhoneNb[3][DIR_NUMBER_SIZE],
    ga_DirSMPBPhoneNb[DIR_NUMBER_SIZE], ga_SMPBEmail[DIR_EMAIL_SIZE], ga_SMPBNote[DIR_NOTE_SIZE],
    ga_SMPBMelodyFileName[DIR_FILE_NAME_SIZE], ga_SMPBGraphicFileName[DIR_FILE_NAME_SIZE],
    ga_DirLastSMPBName[DIR_CARD_NAME_SIZE];
u8 gv_SMPBRecordCgId, gv_SMPBAlertMelId, gv_SMPBGraphicId, gv_SMPBRecordItemId, gv_SMPBViewRecordItemId;
u16 gv_SMPBMelodyApplicationId, gv_SMPBGraphicApplicationId, SMPBIndex;
t_DirCard gs_IncallCard, gs_NameCHKCard, gs_NumCheckCard;
u16 gv_IncallSMPBRecordId;
u8 gv_PBSetGraphic, gv_PBSetAlert, gv_SMPBCGId, gv_IncallSMPBRecordCgId, gv_IncallSMPBAlertMelId;
u16 gv_PBSetAlertDirId, gv_IncallSMPBMelodyApplicationId;
char gv_PBSetAlertFileName[DIR_FILE_NAME_SIZE], ga_IncallSMPBMelodyFileName[DIR_FILE_NAME_SIZE];

// v_VmsAvailInSim is 0 from start-up, 1 after a failed mailbox status or an indication of no SIM
// records, and 2 after a confirmed status or an indication with records.
t_dir_VmsData gs_DirVmsData;
t_dirListBuffer gs_dir_OwnListBuffer[DIR_OWN_ROWS], gs_dir_SdnListBuffer[DIR_SDN_ROWS],
    gs_dir_VmsListBuffer[DIR_VMS_ROWS], gs_dir_VmsTempBuffer;

// Packs the mailbox state into four bytes. Byte 0 holds, from the top, availability in two bits,
// four single-bit flags and the edit cause in two bits; the masks keep an oversized value out of
// its neighbours. Availability 2 with v_VmsPbFlag 1 and the rest 0 gives 0x80 | 0x08 = 0x88. Byte
// 3 uses its top bit alone.
void dir_VmsDataBytes(const t_dir_VmsData& d, u8 pp_Out[4]) {
  pp_Out[0] = static_cast<u8>((d.v_VmsAvailInSim & 3) << 6 | (d.v_VmsLoadFromPb & 1) << 5 |
                              (d.v_VmsExitFromPb & 1) << 4 | (d.v_VmsPbFlag & 1) << 3 |
                              (d.v_VmsCallAfterSaving & 1) << 2 | (d.v_VmsNumEditCause & 3));
  pp_Out[1] = d.v_VmsNbTotalRecords;
  pp_Out[2] = d.v_VmsCurIndex;
  pp_Out[3] = static_cast<u8>((d.v_VmsPbFlagIncall & 1) << 7);
}

void dir_Report(u32 vp_Code, bool vp_Blocking) {
  din3_0GeneralDefense(vp_Blocking ? DIN_GD_BLOCKING : DIN_GD_NON_BLOCKING, vp_Code);
}

// The pointer returned is to the start of the message, header included, so offsets and vp_Size
// count from the header. A null message or one shorter than vp_Size gives null, which callers must
// test for.
const u8* dir_Body(u32 vp_inparam, size_t vp_Size) {
  const auto* m = rtk_U32ToPtr<const t_MsgHeader>(vp_inparam);
  if (m == nullptr || m->v_Length < vp_Size) return nullptr;
  return reinterpret_cast<const u8*>(m);
}

void dir_ErrorText(u16 vp_Op, u8 vp_CauseSelect, u8 vp_Cause) {
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(lk2_13ErrorText(vp_Op, vp_CauseSelect, vp_Cause, 5));
}

// ---------------------------------------------------------------- module tables

t_ce ga_dir_cnf_err_tab[DIR_NB_CNF_ERR] = {
    {0x2A21, 0x2A22}, {0x2A41, 0x2A42}, {0x2A11, 0x2A12}, {0x2A19, 0x2A1A}, {0x2A39, 0},
    {0x2A01, 0x2A02}, {0x5409, 0x540A}, {0x5449, 0x544A}, {0x5489, 0x548A}, {0x5489, 0x548A},
    {0x5491, 0x548A}, {0x54A1, 0x5402}, {0x5401, 0x5402}, {0x5401, 0x5402}, {0x5421, 0x5422},
    {0x5409, 0x540A}, {0x5401, 0x5402}, {0x5409, 0x540A}, {0x2A21, 0x2A22}, {0x2A21, 0x2A22},
    {0x2A21, 0x2A22}, {0x2A21, 0x2A22}, {0x54C1, 0x54C2}, {0x54C1, 0x54C2}, {0x54C1, 0x54C2},
    // The e-mail search waits for its own answer.
    {0x54E9, 0x54EA}, {0x54E9, 0x54EA},
};

// ---------------------------------------------------------------- compare lengths

namespace {

// Reads the three low hex digits as decimal ones: 0x262 gives 2 * 100 + 6 * 10 + 2 = 262. Higher
// bits are ignored.
u16 Decimal3(u32 vp_Hex) {
  return static_cast<u16>(((vp_Hex >> 8) & 0xF) * 100 + ((vp_Hex >> 4) & 0xF) * 10 + (vp_Hex & 0xF));
}

void SetCmpLength(u8 v) { DIR_NUMBER_CMP_LENGTH = CLI_CMP_PHONENUM_LEN = v; }

// The visited code is compared in the form it is returned in, without the Decimal3 conversion that
// the serving cell's code goes through.
u8 VisitedCmpLength() { return spn1_141GetVisitedMcc() == 0x64F0 ? 11 : 9; }

}  // namespace

// Picks the compare length from the serving cell's country code: 7 for the listed codes, 10 for
// 262 and 310, and otherwise 9 or 11 by the visited network. A cell code of 0x216 becomes 216 and
// gives 7.
void dir_SetCmpLengthFromServingCell() {
  static constexpr u16 k_Seven[] = {216, 274, 424, 617, 422, 427, 250, 219, 247, 255, 259, 415};
  const u16 vl_Mcc = Decimal3(spc3_61CheckCurrentMcc());
  for (u16 m : k_Seven)
    if (m == vl_Mcc) return SetCmpLength(7);
  if (vl_Mcc == 262 || vl_Mcc == 310) return SetCmpLength(10);
  SetCmpLength(VisitedCmpLength());
}

// Tells how many more characters fit in a field of vp_NbMaxByte bytes, given a source text of
// two-byte units whose size is passed in bytes. The result is never negative.
s16 GetRemainSimLength(const u16* pp_SrcText, u16 vp_NbSrcByte, u16 vp_NbMaxByte) {
  int r;
  if (ChkAllASCII(pp_SrcText) && GetCurModule() < 7) {
    // One stored byte per character, so the source size is halved: 20 source bytes in a field of
    // 30 leave 30 - 10 = 20 characters.
    r = vp_NbMaxByte - vp_NbSrcByte / 2;
  } else {
    // Here a character costs two bytes and one more byte is set aside for the whole text: 20
    // source bytes in a field of 30 leave 30 - 21 = 9 bytes, which is 4 characters.
    const int d = vp_NbMaxByte - (vp_NbSrcByte + 1);
    // Halves downwards for negative values too, so -3 gives -2; the return below turns such a
    // result into 0.
    r = d >= 0 ? d / 2 : -((-d + 1) / 2);
  }
  return static_cast<s16>(r < 0 ? 0 : r);
}

// ---------------------------------------------------------------- entries

void dir0_0init() {
  // Flags, counters and a few small arrays are reset here; the name, number and card buffers,
  // apart from ga_DirReadLndNb, keep their contents.
  gv_SearchOn = gv_AddNew = gv_ReadSuccess = gv_ListAvailable = gv_ListEmpty = 0;
  gv_ScrollUp = gv_ScrollDown = gv_EmptyNumber = gv_LongNumber = 0;
  gv_NbFullRecords = gv_RecordId = 0;
  gv_RecordIdPhysical = gv_FdnListAvailable = gv_FdnEnable = 0;
  gv_NbFdnRecords = 0;
  gv_NoDisplay = gv_DirReadOk = gv_MclCount = gv_ReadNextEntry = 0;
  gv_SMPBRecordItemId = gv_SMPBViewRecordItemId = 0;
  std::memset(gv_callrecord_flag, 0, sizeof gv_callrecord_flag);
  gv_dir_return_flag = gv_PBNoNumber = gv_PBNoEmailAddress = gv_IdlePBflag = gv_FirstFreeInList = 0;
  gv_SimFirstNew = 0;
  std::memset(gv_SDPBFlag, 0, sizeof gv_SDPBFlag);
  std::memset(ga_DirReadLndNb, 0, sizeof ga_DirReadLndNb);
  gv_PBCallSIM = gv_PBCallPHONE = gv_PBCallSPEED = gv_PBCallCL = gv_PBCallCR = gv_PBCallSDN = 0;
  std::memset(gv_AddNewFlag, 0, sizeof gv_AddNewFlag);
  gv_recordItemInit = gv_nextsearchCallName = gv_OwnNumberFieldEmpty = gv_VmsConnectWithLineInfo = 0;
  gv_DirFlagDelAll = gv_DirFlagDelAllForCalllog = gv_VmSearchOn = gv_alreadyExistNumber = 0;
  gv_SMSSendInPhoneBook = gv_ClOptFlag = v_name_exist = v_DontSaveName_IfChangeNum_ForSD = gv_menuaddnew = 0;
  gv_ListType = DIR_LIST_ADN;
  // Starts at 1, unlike the flags cleared above.
  gv_SearchFalse = 1;
  gs_DirVmsData.v_VmsAvailInSim = gs_DirVmsData.v_VmsPbFlag = gs_DirVmsData.v_VmsPbFlagIncall = 0;
  // Start-up goes by the visited network alone, giving 9 or 11; the serving cell is consulted from
  // dir0_5task on.
  SetCmpLength(VisitedCmpLength());
  // A first digit held in the dial editor: 1 the mailbox, 2 to 9 speed dial.
  gp_EditScripts.p_VmsDial = mcc_dir_check_vms_dial;
  gp_EditScripts.p_SpeedDial = mcc_dir_check_speed_dial;
}

// Sends the request that v_attrib2 selects, with v_attrib3 as its argument. Codes without a case
// send nothing.
void dir0_1bs(const t_mcc* pp_Mcc) {
  const u16 a3 = pp_Mcc->v_attrib3;
  // For requests without parameters: the message is just a header.
  const auto Header = [](u16 vp_Op) {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SMPB), vp_Op, t_upv_AppiMsgHeader{});
  };
  const auto Smpb = [](u16 vp_Op, const auto& rp_Body) {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SMPB), vp_Op, rp_Body);
  };
  if (pp_Mcc->v_ctrl_code == MCC_ICFBSRP) {
    // An interruptible wait: neither its reply nor an interruption seen yet.
    gv_ReadSuccess = 0;
    SetAbortedId(0);
  }
  switch (pp_Mcc->v_attrib2) {
    // These four codes send the same read request. They are kept apart for the reply, where
    // dir0_2rp stores 19 in the own-number rows, 20 in the SDN rows and 21 in the mailbox rows.
    case 0: case 19: case 20: case 21: dir1_0SendReadReq(a3); break;
    case 1: dir1_1SendSaveReq(); break;
    case 2: dir1_3SendDeleteReq(a3); break;
    case 3: dir1_2SendStatusReq(a3); break;
    case 4: dir1_4SendRestrictionReq(); break;
    // The argument is turned round: a3 of 1 passes 0, and any other value passes 1.
    case 5: dir1_5SendChgRestrictionReq(a3 == 1 ? 0 : 1); break;
    case 6: case 15: case 17: dir1_SendSmpbReadReq(pp_Mcc->v_attrib2, a3); break;
    case 7: {
      t_smb_MapiListStatusReq r{};
      // The empty braces initialise the whole message, so fields not assigned below do not carry
      // leftover stack bytes. The other request bodies here rely on the same.
      r.v_ListType = 1;
      Smpb(MAPI_SMPB_LIST_STATUS_REQ, r);
      break;
    }
    // Sends the same message as code 13, but its reply also sets gv_CopyComplete or shows an error
    // text, while 13 records just success or failure.
    case 8:
      // A new interruptible wait: no interruption seen yet.
      gv_CopyComplete = 0;
      SetAbortedId(0);
      Header(MAPI_SMPB_COMPLETE_COPY_REQ);
      break;
    case 9: {
      t_smb_MapiCopyToSimReq r{};
      r.v_RecordId = 1;
      r.v_SmartListType = 1;
      r.v_PhoneNumberId = 1;
      Smpb(MAPI_SMPB_COPY_TO_SIM_REQ, r);
      break;
    }
    case 10: Header(MAPI_SMPB_ABORT_COMPLETE_COPY_REQ); break;
    case 11: Header(MAPI_SMPB_ABORT_DELETE_ALL_REQ); break;
    // Both codes send the same delete message, 12 with record id 0 and 16 with the card in
    // gv_SMPBRecordId. Only the reply to 16 reports the card's numbers to the SMS module.
    case 12: case 16: {
      t_smb_MapiDeleteReq r{};
      r.v_ListType = 1;
      r.v_RecordId = pp_Mcc->v_attrib2 == 12 ? 0 : gv_SMPBRecordId;
      r.v_ResearchType = 2;
      Smpb(MAPI_SMPB_DELETE_REQ, r);
      break;
    }
    case 13: Header(MAPI_SMPB_COMPLETE_COPY_REQ); break;
    case 14: dir1_7SendSMPBSaveReq(); break;
    // The flag is raised before the call so that dir1_0SendReadReq already sees a search in
    // progress.
    case 18: gv_SearchOn = 1; dir1_0SendReadReq(a3); break;
    case 22: case 23: {
      t_smb_MapiSearchBySettingValueReq r{};
      r.v_TypeOfSearch = static_cast<u8>(a3);
      r.v_RecordId = 1;
      // Code 22 searches by gv_SMPBCGId whatever a3 is; code 23 lets a3 choose the key: 12 for
      // gv_SMPBCGId, 13 for the melody, 14 for the picture. The last two need their application id
      // as well as the setting.
      if (pp_Mcc->v_attrib2 == 22) {
        r.v_Setting = gv_SMPBCGId;
        r.v_ApplicationId = 0xFFFF;
      } else if (a3 == 12) {
        r.v_Setting = gv_SMPBCGId;
        r.v_ApplicationId = 0xFFFF;
      } else if (a3 == 13) {
        r.v_Setting = gv_SMPBAlertMelId;
        r.v_ApplicationId = gv_SMPBMelodyApplicationId;
      } else if (a3 == 14) {
        r.v_Setting = gv_SMPBGraphicId;
        r.v_ApplicationId = gv_SMPBGraphicApplicationId;
      }
      Smpb(MAPI_SMPB_SEARCH_BY_SETTING_VALUE_REQ, r);
      break;
    }
    case 25: dir1_SmpbSendExtEmailReadReq(pp_Mcc); break;
    case 26: dir1_SendSlaveFdnInfoInd(); break;
    default: break;
  }
}

namespace {

// Asking for the full size of T means that a non-null result has all of its fields inside the
// message.
template <typename T>
const T* As(u32 vp_inparam) {
  return reinterpret_cast<const T*>(dir_Body(vp_inparam, sizeof(T)));
}

// Cause bytes of an error answer at byte vp_At (selector, cause).
void CauseText(u32 vp_inparam, u16 vp_Op, size_t vp_At) {
  // Two bytes are read, so the message must reach vp_At + 2: an offset of 12 needs 14 bytes. A
  // shorter message still produces a text, with selector and cause both 0.
  const u8* b = dir_Body(vp_inparam, vp_At + 2);
  dir_ErrorText(vp_Op, b != nullptr ? b[vp_At] : 0, b != nullptr ? b[vp_At + 1] : 0);
}

// Applies the answer to a SIM save. gv_AddNew or gv_SimFirstNew marks a new record, which raises
// the list's count; with neither set the save was an edit and the count stays.
void SaveReply(u32 vp_inparam, u8 vp_msgtyp) {
  if (vp_msgtyp == DIR_RP_CNF) {
    const auto* c = As<t_spd_AppiSaveCnf>(vp_inparam);
    // There are four display rows, 0 to 3; an index beyond them falls back to row 0, so 5 gives 0.
    const u8 L = gv_NbTotalDspIndex < 4 ? gv_NbTotalDspIndex : 0;
    if (c != nullptr) {
      // Only the ADN and FDN lists take their record ids from the confirmation; for other lists
      // gv_RecordSaveId keeps its earlier value.
      const bool vl_Sim = gv_ListType == DIR_LIST_ADN || gv_ListType == DIR_LIST_FDN;
      if (gv_AddNew != 0 || gv_SimFirstNew != 0) {
        if (vl_Sim) {
          gv_RecordSaveId = c->v_RecordIdAlpha;
          gv_SaveSimLoc = c->v_RecordIdPhysical;
          if (gv_ListType == DIR_LIST_ADN)
            ++gv_NbFullRecords;
          else
            ++gv_NbFdnRecords;
        }
        sms3_75ProcessPhonebookChangeEvent(ga_DirPhoneNb, ga_DirName, 1);
      } else {
        if (vl_Sim) gv_RecordSaveId = c->v_RecordIdAlpha;
        ga_SimIndex[L].Index = gv_RecordSaveId;
        // Change code 2 is the one DeleteReply sends for a removed number, and 1 is the one a new
        // record sends. An edit is reported as both, 2 for ga_DirPhoneNbForSMS first and then 1
        // for ga_DirPhoneNb.
        sms3_75ProcessPhonebookChangeEvent(ga_DirPhoneNbForSMS, ga_DirName, 2);
        if (gv_ListType != DIR_LIST_OWN) sms3_75ProcessPhonebookChangeEvent(ga_DirPhoneNb, ga_DirName, 1);
      }
      // The display row and the working copies take the saved name and number, so they match the
      // record without reading it again.
      dir_Copy(ga_DirSIMName[L], 52, ga_DirName);
      dir_Copy(ga_DirSIMNb[L], DIR_NUMBER_SIZE, ga_DirPhoneNb);
      dir_Copy(gv_CallRecordName, sizeof gv_CallRecordName, ga_DirName);
      ga_DirAdnNumTotal[L] = gv_RecordIdPhysical;
      dir_Copy(ga_PBNumber, sizeof ga_PBNumber, ga_DirPhoneNb);
    }
  } else if (gv_NameTooLong != 0) {
    // A name that was too long gets its own text, and the cause bytes of the answer are not looked
    // at.
    gv_maxnamelong = 1;
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer("Name too long");
  } else {
    CauseText(vp_inparam, APPI_DIR_SAVE_ERR, 12);
  }
  // Cleared on success and failure alike, even after a confirmation too short to use; otherwise
  // the next save would inherit this one's kind.
  gv_NameTooLong = 0;
  gv_AddNew = gv_SimFirstNew = 0;
}

void DeleteReply(u32 vp_inparam, u8 vp_msgtyp, u16 a3) {
  if (vp_msgtyp != DIR_RP_CNF) return CauseText(vp_inparam, APPI_DIR_DELETE_ERR, 12);
  gv_ReadSuccess = 1;
  // The deleted number is set aside first, because the change event below and later steps take it
  // from this buffer.
  dir_Copy(ga_DirPhoneNbForSMS, sizeof ga_DirPhoneNbForSMS, ga_DirPhoneNb);
  // With this argument the delete counts as successful, but list counts, rows and the SMS module
  // are left untouched.
  if (a3 == 10) return;
  switch (gv_ListType) {
    case DIR_LIST_ADN:
    case DIR_LIST_FDN: {
      u16& n = gv_ListType == DIR_LIST_ADN ? gv_NbFullRecords : gv_NbFdnRecords;
      // The count is unsigned, so taking one from 0 would wrap round to 65535.
      if (n > 0) --n;
      sms3_75ProcessPhonebookChangeEvent(ga_DirPhoneNbForSMS, ga_DirName, 2);
      break;
    }
    case DIR_LIST_OWN: gv_SelectedOwnNB = 0; break;
    case DIR_LIST_VMS:
      // The index is checked against the buffer before the row is emptied.
      if (gs_DirVmsData.v_VmsCurIndex < DIR_VMS_ROWS) gs_dir_VmsListBuffer[gs_DirVmsData.v_VmsCurIndex] = {};
      break;
    default: break;
  }
}

// Records the size and availability of the list in gv_ListType. A failure marks that list
// unavailable, and a confirmation too short for its structure changes nothing.
void StatusReply(u32 vp_inparam, u8 vp_msgtyp) {
  if (vp_msgtyp != DIR_RP_CNF) {
    switch (gv_ListType) {
      case DIR_LIST_ADN: gv_ListAvailable = 0; break;
      case DIR_LIST_FDN: gv_FdnListAvailable = 0; break;
      case DIR_LIST_SDN: gv_SdnListAvailable = 0; break;
      case DIR_LIST_OWN: {
        const auto* e = As<t_spd_AppiListStatusErr>(vp_inparam);
        if (e != nullptr && e->v_Cause == 0x51) gv_OwnNumberFieldEmpty = 1;
        gv_OwnnbListAvailable = 0;
        break;
      }
      case DIR_LIST_VMS:
        // A failed mailbox status does not leave the list without rows: it is set up as one record
        // with a name length of 14.
        gs_DirVmsData.v_VmsAvailInSim = 1;
        gs_DirVmsData.v_VmsNbTotalRecords = 1;
        gv_LenVmsName = 14;
        break;
      default: dir_Report(DIR_GD_STATUS_LIST); break;
    }
    // During the phonebook's start-up read by the SMS side, flagged by gv_SmsPBInit, a failure
    // stays silent.
    if (!gv_SmsPBInit) CauseText(vp_inparam, APPI_DIR_LIST_STATUS_ERR, 12);
    return;
  }
  const auto* c = As<t_spd_AppiListStatusCnf>(vp_inparam);
  if (c == nullptr) return;
  const u8 vl_Used = c->v_NbFullRecordInList;
  // A mailbox search is tested before the list type, since gv_ListType may name another list while
  // it runs.
  if (gv_VmSearchOn != 0 || gv_ListType == DIR_LIST_VMS) {
    // Capped at the number of rows in gs_dir_VmsListBuffer. A search that finds no used record
    // sets the count to 0, whereas a plain mailbox status keeps the SIM's total.
    u8 n = c->v_NbTotalRecordInListSIM > DIR_VMS_ROWS ? u8{DIR_VMS_ROWS} : c->v_NbTotalRecordInListSIM;
    if (gv_VmSearchOn != 0 && vl_Used == 0) n = 0;
    gs_DirVmsData.v_VmsNbTotalRecords = n;
    gs_DirVmsData.v_VmsAvailInSim = 2;
    gv_DirVmsIndex = 1;
    gv_LenVmsName = c->v_NameLength;
  } else {
    switch (gv_ListType) {
      case DIR_LIST_ADN:
        gv_NbFullRecords = vl_Used;
        gv_NbTotalRecordInList = c->v_NbTotalRecordInListVisible;
        gv_NbTotalRecordInSim = c->v_NbTotalRecordInListSIM;
        gv_FirstFreeInList = c->v_FirstFreeInList;
        // With no used records the first and last positions keep their old values and
        // gv_ListAvailable is not raised; gv_ListEmpty below tells the caller instead.
        if (vl_Used != 0) {
          gv_FirstInList = c->v_FirstInList;
          gv_LastInList = c->v_LastInList;
          gv_ListAvailable = 1;
        }
        break;
      case DIR_LIST_FDN:
        // gv_NbFullRecords is shared with the ADN list, so a status reply leaves it holding the
        // count of whichever of the two was asked for.
        gv_NbFdnRecords = gv_NbFullRecords = vl_Used;
        gv_NbTotalRecordInSim = gv_NbTotalRecordInFdnSim = c->v_NbTotalRecordInListSIM;
        gv_FirstFreeInList = c->v_FirstFreeInList;
        if (vl_Used != 0) {
          gv_FirstInList = c->v_FirstInList;
          gv_LastInList = c->v_LastInList;
          gv_FdnListAvailable = 1;
        }
        break;
      case DIR_LIST_SDN:
        gv_DirSdnID = 1;
        // SDN replies fill the rows in order of arrival from this counter, so it goes back to row
        // 0 before a new read.
        gv_DirSdnCnfId = 0;
        gv_NbSdnRecords = vl_Used;
        gv_SdnListAvailable = 1;
        break;
      case DIR_LIST_OWN:
        gv_DirOwnnbID = 1;
        gv_NbOwnnbRecords = c->v_NbTotalRecordInListVisible;
        gv_LenOwnNBNum = c->v_PhoneNumberLengthAllowed;
        gv_LenOwnNBName = c->v_NameLength;
        gv_OwnnbListAvailable = 1;
        break;
      default: dir_Report(DIR_GD_STATUS_LIST); return;
    }
  }
  // The SDN and own-number lists are never flagged empty here, even with no used records; the
  // other lists are flagged when the used count is 0.
  gv_ListEmpty = vl_Used == 0 && gv_ListType != DIR_LIST_SDN && gv_ListType != DIR_LIST_OWN ? 1 : 0;
}

void RestrictionReply(u32 vp_inparam) {
  const auto* c = As<t_spd_AppiChangeModeCnf>(vp_inparam);
  // Fixed dialling counts as enabled only when mode and status are both 0; a confirmation that is
  // too short keeps the earlier setting.
  if (c != nullptr) gv_FdnEnable = c->v_Mode == 0 && c->v_Status == 0 ? 1 : 0;
}

// Applies the answer to a save in the phone's own memory. It works like SaveReply, but
// gv_flag_backup_index can hold back the new record id.
void PhoneSaveReply(u32 vp_inparam, u8 vp_msgtyp) {
  if (vp_msgtyp == DIR_RP_CNF) {
    const auto* c = As<t_smb_MapiSaveCnf>(vp_inparam);
    if (c != nullptr) {
      const u8 L = gv_NbTotalDspIndex < 4 ? gv_NbTotalDspIndex : 0;
      const bool vl_New = gv_AddNew == 1;
      if (vl_New) ++SMPBTotalRecord;
      // The card in hand is where the save put it: a new name moves it.
      if (gv_flag_backup_index == 0) gv_SMPBRecordId = gv_RecordSaveId = ga_PhoneIndex[L].Index = c->v_RecordIdAlpha;
      dir_Copy(ga_DirFLASHName[L], sizeof ga_DirFLASHName[L], ga_DirSMPBName);
      dir_Copy(ga_DirFLASHNb[L], sizeof ga_DirFLASHNb[L], ga_DirSMPBPhoneNb);
      gv_ReadSuccess = 1;
      // An edited card first has its former number reported with code 2, then the saved one with
      // code 1; a new card sends just the second.
      if (!vl_New) sms3_75ProcessPhonebookChangeEvent(ga_DirPhoneNbForSMS, ga_DirSMPBName, 2);
      sms3_75ProcessPhonebookChangeEvent(ga_DirSMPBPhoneNb, ga_DirSMPBName, 1);
    }
  } else {
    gv_ReadSuccess = 0;
    CauseText(vp_inparam, MAPI_SMPB_SAVE_ERR, 16);
  }
  gv_AddNew = 0;
  // The hold on the record ids lasts for one save, whether it worked or not.
  gv_flag_backup_index = 0;
}

}  // namespace

// Hands the reply to the handler for the code that sent the request. In the handlers shown here,
// any kind other than DIR_RP_CNF is treated as a failure.
void dir0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc) {
  const u16 a3 = pp_Mcc->v_attrib3;
  const bool vl_Cnf = v_msgtyp == DIR_RP_CNF;
  switch (pp_Mcc->v_attrib2) {
    case 0: CaseRP_BSRP_DIR_READ(v_inparam, v_msgtyp, pp_Mcc); break;
    case 1: SaveReply(v_inparam, v_msgtyp); break;
    case 2: DeleteReply(v_inparam, v_msgtyp, a3); break;
    case 3: StatusReply(v_inparam, v_msgtyp); break;
    // A failed query leaves gv_FdnEnable as it was and shows nothing, while a failed change under
    // code 5 shows its cause.
    case 4: if (vl_Cnf) RestrictionReply(v_inparam); break;
    case 5:
      if (vl_Cnf)
        RestrictionReply(v_inparam);
      else
        CauseText(v_inparam, APPI_DIR_CHANGE_MODE_ERR, 12);
      break;
    case 6: CaseRP_BSRP_DIR_READ_SMPB_ME(v_inparam, v_msgtyp, pp_Mcc); break;
    case 7:
      if (vl_Cnf) {
        const auto* c = As<t_smb_MapiListStatusCnf>(v_inparam);
        // While the FDN list is selected the phone's cards count as none, whatever number the
        // confirmation carries.
        if (gv_ListType == DIR_LIST_FDN)
          SMPBTotalRecord = 0;
        else if (c != nullptr)
          SMPBTotalRecord = c->v_NbRecord;
        gv_ReadSuccess = 1;
      } else {
        gv_ReadSuccess = 0;
        // The cause pair sits at a different offset in different error messages, 12, 14 or 16, so
        // offset and message code must be changed together.
        CauseText(v_inparam, MAPI_SMPB_LIST_STATUS_ERR, 14);
      }
      break;
    case 8:
      gv_ReadSuccess = vl_Cnf ? 1 : 0;
      if (vl_Cnf) gv_CopyComplete = 1;
      if (!vl_Cnf) CauseText(v_inparam, MAPI_SMPB_COMPLETE_COPY_ERR, 12);
      break;
    case 9: case 10: case 11: case 12: case 13: gv_ReadSuccess = vl_Cnf ? 1 : 0; break;
    case 14: PhoneSaveReply(v_inparam, v_msgtyp); break;
    case 15: dir_SmpbReadReply(v_inparam, v_msgtyp, pp_Mcc); break;
    case 16:
      if (vl_Cnf) {
        // All three number slots of the card are reported, without a check for empty ones.
        for (const char* n : ga_DirSMPBRecordPhoneNb) sms3_75ProcessPhonebookChangeEvent(n, ga_DirSMPBName, 2);
        gv_ReadSuccess = 1;
      } else {
        gv_ReadSuccess = 0;
        CauseText(v_inparam, MAPI_SMPB_DELETE_ERR, 16);
      }
      break;
    case 17: CaseRP_BSRP_DIR_READ_SMPB_LIST_BY_EDIT(v_inparam, v_msgtyp, pp_Mcc); break;
    case 18: CaseRP_BSRP_DIR_READ_BY_EDIT(v_inparam, v_msgtyp, pp_Mcc); break;
    case 19: {
      // Index 2 is row 0 and index 3 is row 1; an index below 2 also gives row 0 instead of
      // wrapping below zero. A row past the buffer is passed on as null.
      const u8 vl_Slot = static_cast<u8>((gv_DirOwnnbID < 2 ? 2 : gv_DirOwnnbID) - 2);
      dir_SimListReadReply(v_inparam, v_msgtyp, vl_Slot < DIR_OWN_ROWS ? &gs_dir_OwnListBuffer[vl_Slot] : nullptr);
      break;
    }
    case 20:
      if (vl_Cnf) {
        dir_SimListReadReply(v_inparam, v_msgtyp,
                             gv_DirSdnCnfId < DIR_SDN_ROWS ? &gs_dir_SdnListBuffer[gv_DirSdnCnfId] : nullptr);
        // Counts confirmed replies, including those beyond the last row, which are handed on with
        // a null row. A failed read does not advance it.
        ++gv_DirSdnCnfId;
      } else {
        gv_ReadSuccess = 0;
      }
      break;
    case 21: {
      // Same mapping as for the own numbers, from index 2 to row 0, with the mailbox row limit.
      const u8 vl_Slot = static_cast<u8>((gv_DirVmsIndex < 2 ? 2 : gv_DirVmsIndex) - 2);
      dir_SimListReadReply(v_inparam, v_msgtyp, vl_Slot < DIR_VMS_ROWS ? &gs_dir_VmsListBuffer[vl_Slot] : nullptr);
      break;
    }
    case 22: case 23: CaseRP_BSRP_DIR_SMPB_SEARCH_BY_SETTING_VALUE(v_inparam, v_msgtyp, pp_Mcc); break;
    case 25: dir1_SmpbSendExtEmailReadResp(v_inparam, v_msgtyp, pp_Mcc); break;
    default: break;
  }
}

void dir0_3ip(u32 v_inparam, const t_mcc* pp_Mcc) {
  if (pp_Mcc->v_attrib2 == 2) {
    const auto* h = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
    // Only the message's operation type is passed on, or 0 when there is no message.
    dir9_ListInput(h != nullptr ? h->v_OperationType : 0);
    return;
  }
  if (pp_Mcc->v_attrib2 != 1) return;
  const auto* c = As<t_spd_AppiListStatusInd>(v_inparam);
  // The message type is checked as well as the length, since another message could be long enough
  // to be read as this structure.
  if (c == nullptr || c->s_Header.s_FsmHeader.v_OperationType != APPI_DIR_LIST_STATUS_IND) return;
  if (c->v_ListTypeOnAppi == SPD_CODE_MBOXN) gs_DirVmsData.v_VmsAvailInSim = c->v_NbTotalRecordInListSIM == 0 ? 1 : 2;
}

void dir0_5task(const t_mcc* pp_Mcc) {
  // Done before the action runs, so that number comparisons in it use the lengths for the present
  // cell.
  dir_SetCmpLengthFromServingCell();
  dir9_5Task(pp_Mcc);
}
