// Requests to the phonebook supervisor (SPD), the phone-memory store
// (SMPB) and the processor link, built from the module's state.
#include <cstring>

#include "dirint.h"
#include "din3gd.h"
#include "kdx.h"
#include "look.h"
#include "rtke.h"
#include "upvi.h"

// The messaging module keeps the number or address being looked up here.
extern char gv_SmsPhoneNumber[52];

// Result of the last save attempt: dir1_1SendSaveReq clears it just before it converts the name
// and sets it to 1 when the name does not fit the record.
u8 gv_NameTooLong;
// Name and e-mail address found by the e-mail lookup. dir1_SmpbSendExtEmailReadResp empties both
// strings first, so after a failed lookup they read as empty rather than as the previous result.
t_PhonebookMSGData gs_pbMSGData;

namespace {

// Research types for SPD reads. They decide how the request is keyed: the RT_NUMBER searches below
// go with record id 0xFFFF and a number in a_SearchedString, the others with a record id or
// position.
enum : u8 {
  RT_NUMBER = 1, RT_LIST = 7, RT_FDN_POS = 5, RT_PHYSICAL = 11, RT_PHYSICAL_NEXT = 12, RT_PHYSICAL_DATE = 14,
};
// List codes used directly by requests whose list is fixed by the request itself, so they do not
// pass through dir_ListCode and do not depend on gv_ListType.
enum : u16 { LIST_CODE_OWN = 4, LIST_CODE_VMS = 8, LIST_CODE_SDN = 16 };

// SPD's save and status requests travel at 132 and 16 bytes.
enum : u16 { SAVE_REQ_SIZE = 132, STATUS_REQ_SIZE = 16 };

template <typename T>
void ToSpd(u16 vp_Op, const T& rp_Body, u16 vp_Length = sizeof(T)) {
  // The length defaults to the size of the structure. The save and status requests pass their own
  // length, which is the size SPD gets whatever sizeof says.
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SPD), vp_Op, rp_Body, vp_Length);
}
template <typename T>
void ToSmpb(u16 vp_Op, const T& rp_Body) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SMPB), vp_Op, rp_Body);
}

u16 NameListCode() { return gv_FdnEnable == 1 ? SPD_CODE_FDN : SPD_CODE_ADN; }
u8 Line() { return gv_NbTotalDspIndex < 4 ? gv_NbTotalDspIndex : 0; }

const char* FirstLine() {
  lk3_1SetEditBufferPosition(1);
  const char* t = lk3_3ReadEditBuffer();
  return t != nullptr ? t : "";
}

// The 0x80 form of an upper-cased text: 0x80, count, big-endian
// characters (at most vp_Max); the count.
u8 UpperUcs2Form(const char* pp_Text, char* pp_Out, u8 vp_Max) {
  // UpcaseUTF8ToUCS2 writes a closing zero after the last character, so vp_Max may be at most 63
  // here. pp_Out needs 2 + 2 * vp_Max bytes: the callers' 20 characters take 42. The text "AB"
  // becomes 80 02 00 41 00 42.
  u16 c[64];
  const int n = UpcaseUTF8ToUCS2(c, pp_Text, vp_Max);
  pp_Out[0] = static_cast<char>(0x80);
  pp_Out[1] = static_cast<char>(n);
  for (int i = 0; i < n; ++i) {
    pp_Out[2 + 2 * i] = static_cast<char>(c[i] >> 8);
    pp_Out[3 + 2 * i] = static_cast<char>(c[i]);
  }
  return static_cast<u8>(n);
}

// UTF-8 of vp_Len bytes into at most vp_Max characters; a sequence cut by
// the end is taken byte by byte. The count of characters.
size_t DecodeUtf8(const char* pp_Utf8, size_t vp_Len, u16* pp_Out, size_t vp_Max) {
  const u8* t = reinterpret_cast<const u8*>(pp_Utf8);
  size_t n = 0;
  for (size_t i = 0; i < vp_Len && n < vp_Max;) {
    u16 ch = t[i];
    size_t k = 1;
    // Continuation bytes are masked but not checked, unlike in Utf8Next. C3 A9 gives 0x03 << 6 |
    // 0x29 = 0xE9. The bound on i + 1 keeps the read inside vp_Len, and a lead byte without its
    // follower is stored as a character of its own.
    if ((ch & 0xE0) == 0xC0 && i + 1 < vp_Len) {
      ch = static_cast<u16>((t[i] & 0x1F) << 6 | (t[i + 1] & 0x3F));
      k = 2;
    } else if ((ch & 0xF0) == 0xE0 && i + 2 < vp_Len) {
      ch = static_cast<u16>((t[i] & 0x0F) << 12 | (t[i + 1] & 0x3F) << 6 | (t[i + 2] & 0x3F));
      k = 3;
    }
    // Each pass consumes at least one byte per character stored, so the count can't exceed vp_Len.
    // No zero is appended; dir_SimName adds its own.
    pp_Out[n++] = ch;
    i += k;
  }
  return n;
}

// A card text field: 16-bit count, then big-endian characters (at most vp_Max).
void CardText(const char* pp_Utf8, u8* pp_Out, u8 vp_Max) {
  u16 c[64];
  // Plain decode: the card keeps the case the user typed.
  const size_t n = DecodeUtf8(pp_Utf8, std::strlen(pp_Utf8), c, vp_Max < 64 ? vp_Max : 64);
  // The high byte of the count can stay 0 because at most 64 characters are decoded. "Hi" becomes
  // 00 02 00 48 00 69. The bytes after the last character are not written, so the caller's zeroed
  // record supplies the padding.
  pp_Out[0] = 0;
  pp_Out[1] = static_cast<u8>(n);
  for (size_t i = 0; i < n; ++i) {
    pp_Out[2 + 2 * i] = static_cast<u8>(c[i] >> 8);
    pp_Out[3 + 2 * i] = static_cast<u8>(c[i]);
  }
}

// Copies up to vp_Max characters without a closing zero. The callers pass records built with {},
// and the zero after a shorter number comes from there.
void Number(t_upv_PhoneNumber& r, const char* pp_Number, size_t vp_Max) {
  r.v_TonNpi = UPV_TONNPI_NONE;
  r.v_Config = UPV_CONFIG_RECOMPUTE;
  const size_t n = strnlen(pp_Number, vp_Max);
  std::memcpy(r.a_PhoneNumber, pp_Number, n);
}

// Same rule as Number: no zero is written and the target must already be zeroed. A text of vp_Size
// characters or more fills the field completely and leaves it unterminated.
void Fill(char* pp_To, size_t vp_Size, const char* pp_From) {
  std::memcpy(pp_To, pp_From, strnlen(pp_From, vp_Size));
}

}  // namespace

// Maps the module's list type to SPD's code. A type that is not listed gives 0, which the read,
// save and status requests send on as it is.
u16 dir_ListCode(u8 vp_ListType) {
  switch (vp_ListType) {
    case DIR_LIST_ADN: return SPD_CODE_ADN;
    case DIR_LIST_FDN: return SPD_CODE_FDN;
    case DIR_LIST_SDN: return SPD_CODE_SDN;
    case DIR_LIST_OWN: return SPD_CODE_MSISDN;
    case DIR_LIST_VMS: return SPD_CODE_MBOXN;
    default: return 0;
  }
}

// Converts a UTF-8 name to the form stored on the SIM and reports the alphabet chosen. False means
// the name does not fit; the alphabet is set even then, and pp_Out holds only zeros.
bool dir_SimName(const char* pp_Utf8, u8* pp_Alphabet, char* pp_Out, size_t vp_OutSize) {
  u16 c[DIR_SIM_NAME_SIZE + 1];
  // The limit counts bytes, not characters, so a name with multi-byte characters reaches it with
  // fewer characters. The decoded count is never larger than the byte count, which leaves room in
  // c for the zero at c[n].
  const size_t vl_Len = strnlen(pp_Utf8, DIR_SIM_NAME_SIZE);
  const size_t n = DecodeUtf8(pp_Utf8, vl_Len, c, DIR_SIM_NAME_SIZE);
  c[n] = 0;
  // Clearing the whole field first pads a short name with zeros in both branches below.
  std::memset(pp_Out, 0, vp_OutSize);
  if (ChkAllASCII(c)) {
    *pp_Alphabet = DIR_ALPHA_GSM;
    // A name of exactly vp_OutSize characters is accepted and then fills the field with no closing
    // zero.
    if (n > vp_OutSize) return false;
    char g[KDX_LCD_MAX + 1] = {};
    std::memcpy(g, pp_Utf8, vl_Len);
    LcdToGsm(g, static_cast<int>(vl_Len));
    std::memcpy(pp_Out, g, strnlen(g, vp_OutSize));
    return true;
  }
  *pp_Alphabet = DIR_ALPHA_UCS2;
  // The UCS2 form costs two header bytes plus two per character, so 10 characters need 22 bytes.
  // Both limits have to hold: the character maximum and the room in the output.
  if (n > DIR_SIM_UCS2_MAX || 2 + 2 * n > vp_OutSize) return false;
  pp_Out[0] = static_cast<char>(0x80);
  pp_Out[1] = static_cast<char>(n);
  for (size_t i = 0; i < n; ++i) {
    pp_Out[2 + 2 * i] = static_cast<char>(c[i] >> 8);
    pp_Out[3 + 2 * i] = static_cast<char>(c[i]);
  }
  return true;
}

// ---------------------------------------------------------------- SPD

void dir1_0SendReadReq(u16 vp_RequestType) {
  // Builds one read request from the request type and the module's state. The numbered cases have
  // a fixed way to search; any other type, 3 included, goes to the default branch, which handles
  // name search and scrolling.
  t_spd_AppiReadReq r{};
  r.v_Alphabet = DIR_ALPHA_GSM;
  auto Search = [&](u16 vp_List, u8 vp_Type, u16 vp_Id) {
    r.v_ListTypeOnAppi = vp_List;
    r.v_ResearchType = vp_Type;
    r.v_RecordId = vp_Id;
  };
  switch (vp_RequestType) {
    case 1:
      Search(dir_ListCode(gv_ListType), RT_NUMBER, 0xFFFF);
      // The search string comes from a different buffer in cases 1, 12 and 20: the in-call number,
      // the edited number, or ga_PBNumber. gv_NoDisplay is raised in each of them.
      Fill(r.a_SearchedString, 42, ga_IncallDirPhoneNb);
      gv_NoDisplay = 1;
      break;
    case 2: {
      // The record number is read from the first edit line, whose last character is left out of
      // the conversion: "12#" asks for record 12.
      const u16 v = dir2_0GetRecordId(FirstLine());
      Search(NameListCode(), RT_PHYSICAL, v);
      gv_RecordIdPhysical = static_cast<u8>(v);
      ga_DirAdnNumTotal[Line()] = static_cast<u8>(v);
      break;
    }
    case 4: Search(dir_ListCode(gv_ListType), RT_PHYSICAL, gv_SaveSimLoc); break;
    // The counter is sent first and advanced afterwards, so repeated requests of this type step
    // through the records one by one. Cases 8 and 22 work the same way with their own counters.
    case 7: Search(LIST_CODE_OWN, RT_PHYSICAL, gv_DirOwnnbID++); break;
    case 8: Search(LIST_CODE_SDN, RT_PHYSICAL_NEXT, gv_DirSdnID++); break;
    case 9:
      // Both lists are read by gv_TempSimIndex, but the FDN list takes it with its own research
      // type.
      if (gv_ListType == DIR_LIST_FDN)
        Search(SPD_CODE_FDN, RT_FDN_POS, gv_TempSimIndex);
      else
        Search(SPD_CODE_ADN, RT_LIST, gv_TempSimIndex);
      break;
    case 10: Search(NameListCode(), RT_PHYSICAL_DATE, gv_RecordIdPhysical); break;
    case 11: Search(NameListCode(), RT_PHYSICAL_NEXT, gv_RecordIdPhysical); break;
    case 12:
      Search(dir_ListCode(gv_ListType), RT_NUMBER, 0xFFFF);
      Fill(r.a_SearchedString, 42, ga_DirPhoneNb);
      gv_NoDisplay = 1;
      break;
    case 13: Search(dir_ListCode(gv_ListType), RT_LIST, gv_NbFullRecords); break;
    case 20:
      Search(dir_ListCode(gv_ListType), RT_NUMBER, 0xFFFF);
      Fill(r.a_SearchedString, 42, ga_PBNumber);
      gv_nextsearchCallName = 0;
      gv_NoDisplay = 1;
      break;
    case 22: Search(LIST_CODE_VMS, RT_PHYSICAL, gv_DirVmsIndex++); break;
    default: {
      const bool vl_Fdn = gv_ListType == DIR_LIST_FDN;
      // A pending name search takes precedence over scrolling. With text, the request carries the
      // upper-cased name and record 0; with an empty line it reads record 1. gv_RecordId is left
      // alone in both cases.
      if (gv_SearchOn != 0) {
        const char* t = FirstLine();
        if (t[0] != 0) {
          UpperUcs2Form(t, r.a_SearchedString, 20);
          r.v_Alphabet = DIR_ALPHA_UCS2;
          r.v_RecordId = 0;
        } else {
          r.v_RecordId = 1;
        }
        // The search flag is used up here, so the next request goes back to scrolling or position
        // reads.
        gv_SearchOn = 0;
      } else {
        const u16 vl_Count = vl_Fdn ? gv_NbFdnRecords : gv_NbFullRecords;
        if (gv_ScrollUp != 0) {
          // Scrolling up from record 1, or from 0, wraps to the last record: with 50 records, 1
          // becomes 50 and 50 becomes 49.
          gv_RecordId = gv_RecordId <= 1 ? vl_Count : static_cast<u16>(gv_RecordId - 1);
        } else if (gv_ScrollDown != 0) {
          // Scrolling down differs by list: FDN wraps from the last record to 1, while ADN stays
          // on the last one.
          if (vl_Fdn)
            gv_RecordId = gv_RecordId >= vl_Count ? 1 : static_cast<u16>(gv_RecordId + 1);
          else if (gv_RecordId < vl_Count)
            ++gv_RecordId;
        } else if ((gv_ReadNextEntry != 0 && (gv_ListType == DIR_LIST_ADN || vl_Fdn)) || vp_RequestType == 3) {
          gv_RecordId = ga_SimIndex[Line()].Index;
        } else {
          gv_RecordId = 1;
        }
        r.v_RecordId = gv_RecordId;
      }
      // Any list type other than FDN is read as ADN in this branch; dir_ListCode is not asked.
      r.v_ListTypeOnAppi = vl_Fdn ? SPD_CODE_FDN : SPD_CODE_ADN;
      r.v_ResearchType = RT_LIST;
      // The scroll flags are one-shot. Left set, they would move gv_RecordId again on the next
      // request.
      gv_ScrollUp = gv_ScrollDown = gv_ReadSuccess = gv_ReadNextEntry = 0;
      break;
    }
  }
  ToSpd(APPI_DIR_READ_REQ, r);
}

void dir1_1SendSaveReq() {
  t_spd_AppiSaveReq r{};
  r.v_ListTypeOnAppi = dir_ListCode(gv_ListType);
  // Chooses the record to write, and the order of the tests matters. The mailbox index counts from
  // 0 and the record from 1, so index 0 saves to record 1. Record 0 stands for a new entry, and
  // gv_SimFirstNew overrides that with the position in gv_SaveSimLoc.
  if (gv_ListType == DIR_LIST_VMS) {
    r.v_RecordIdPhysical = static_cast<u8>(gs_DirVmsData.v_VmsCurIndex + 1);
  } else if (gv_AddNew != 0 && gv_ListType != DIR_LIST_OWN && gv_SimFirstNew == 0) {
    r.v_RecordIdPhysical = 0;
  } else if (gv_SimFirstNew != 0) {
    r.v_RecordIdPhysical = gv_SaveSimLoc;
  } else {
    // The own-number list keeps its selection in a separate variable. It is copied to
    // gv_RecordIdPhysical so that later code sees the record that was saved.
    if (gv_ListType == DIR_LIST_OWN) gv_RecordIdPhysical = gv_SelectedOwnNB;
    r.v_RecordIdPhysical = gv_RecordIdPhysical;
  }
  const char* vl_Name = ga_DirName;
  if (gv_ListType == DIR_LIST_VMS) {
    const char* n = gs_dir_VmsTempBuffer.a_Number;
    // A leading '+' does not count towards the 40 digits, so such a number may be 41 characters
    // long.
    Number(r.s_Record.s_PhoneNum, n, n[0] == '+' ? 41 : 40);
    vl_Name = gs_dir_VmsTempBuffer.a_Name;
  } else {
    Number(r.s_Record.s_PhoneNum, ga_DirPhoneNb, 42);
  }
  if (gv_ListType == DIR_LIST_ADN || gv_ListType == DIR_LIST_FDN) gv_PrevPosPhonebook = 1;
  gv_maxnamelong = 0;
  gv_NameTooLong = 0;
  // The conversion writes straight into the request, and the alphabet it reports travels with the
  // name.
  if (!dir_SimName(vl_Name, &r.s_Record.v_Alphabet, r.s_Record.a_Name, sizeof r.s_Record.a_Name)) {
    // A name that does not fit the record is refused rather than cut: the
    // script takes the save error path.
    gv_NameTooLong = 1;
    // The refusal is a message from MMI to itself, with the list and record of the attempt filled
    // in. SPD gets nothing in this case.
    t_spd_AppiRecordErr e{};
    e.v_CauseSelect = SPD_CAUSE_SELECT;
    e.v_Cause = SPD_ERR_RANGE;
    e.v_ListTypeOnAppi = r.v_ListTypeOnAppi;
    e.v_RecordIdPhysical = r.v_RecordIdPhysical;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMI), APPI_DIR_SAVE_ERR, e);
    return;
  }
  ToSpd(APPI_DIR_SAVE_REQ, r, SAVE_REQ_SIZE);
}

void dir1_2SendStatusReq(u16 vp_Attrib3) {
  t_spd_AppiListStatusReq r{};
  // The mailbox search stays active only while requests come with attribute 20. Any other request
  // ends it and asks for the status of the current list.
  if (gv_VmSearchOn == 1 && vp_Attrib3 == 20) {
    r.v_ListTypeOnAppi = LIST_CODE_VMS;
  } else {
    gv_VmSearchOn = 0;
    r.v_ListTypeOnAppi = dir_ListCode(gv_ListType);
  }
  ToSpd(APPI_DIR_LIST_STATUS_REQ, r, STATUS_REQ_SIZE);
}

void dir1_3SendDeleteReq(u16 vp_RequestType) {
  t_spd_AppiDeleteReq r{};
  switch (gv_ListType) {
    case DIR_LIST_ADN: r.v_ListTypeOnAppi = SPD_CODE_ADN; break;
    case DIR_LIST_FDN: r.v_ListTypeOnAppi = SPD_CODE_FDN; break;
    case DIR_LIST_OWN:
      r.v_ListTypeOnAppi = SPD_CODE_MSISDN;
      gv_RecordIdPhysical = gv_SelectedOwnNB;
      break;
    case DIR_LIST_VMS:
      r.v_ListTypeOnAppi = SPD_CODE_MBOXN;
      gv_RecordIdPhysical = static_cast<u8>(gs_DirVmsData.v_VmsCurIndex + 1);
      break;
    default: dir_Report(DIR_GD_DELETE_LIST); break;
  }
  // Request type 10 sends record 0 in place of the selected one. The own-number and mailbox cases
  // have updated gv_RecordIdPhysical by then regardless.
  r.v_RecordIdPhysical = vp_RequestType == 10 ? 0 : gv_RecordIdPhysical;
  ToSpd(APPI_DIR_DELETE_REQ, r);
}

void dir1_4SendRestrictionReq() {
  t_spd_AppiChangeModeReq r{};
  r.v_Mode = SPD_MODE_FDN;
  ToSpd(APPI_DIR_RESTRICTION_REQ, r);
}

// The mode is fixed to FDN; the caller chooses only the new status.
void dir1_5SendChgRestrictionReq(u8 vp_ChgMode) {
  t_spd_AppiChangeModeReq r{};
  r.v_Mode = SPD_MODE_FDN;
  r.v_Status = vp_ChgMode;
  r.v_RestrictionLength = 0xFF;
  ToSpd(APPI_DIR_CHANGE_MODE_REQ, r);
}

// Looks up the name for a number from the messaging module, in the phone memory when vp_Loc is
// non-zero and on the SIM otherwise. The number kept for display comes from gv_SmsPhoneNumber, the
// one searched from pp_Number. The old name is emptied first so that it can't be shown for the new
// number.
void dir1_6SendReadReqForSms(u8 vp_Loc, const char* pp_Number) {
  const char* n = pp_Number != nullptr ? pp_Number : "";
  if (vp_Loc != 0) {
    dir_Copy(ga_DirSMPBPhoneNb, sizeof ga_DirSMPBPhoneNb, gv_SmsPhoneNumber);
    gv_SearchFalse = 0;
    ga_DirSMPBName[0] = 0;
    t_smb_MapiReadReq r{};
    r.v_ListType = 1;
    r.v_RecordId = 0;
    r.v_ResearchType = 1;
    Fill(r.a_SearchedString, 42, n);
    ToSmpb(MAPI_SMPB_READ_REQ, r);
    return;
  }
  // The SIM branch changes gv_ListType for the whole module, not just for this request.
  gv_ListType = gv_FdnEnable != 0 ? DIR_LIST_FDN : DIR_LIST_ADN;
  dir_Copy(ga_DirPhoneNb, sizeof ga_DirPhoneNb, gv_SmsPhoneNumber);
  gv_SearchFalse = 0;
  ga_DirName[0] = 0;
  gv_nextsearchCallName = 0;
  t_spd_AppiReadReq r{};
  r.v_ListTypeOnAppi = dir_ListCode(gv_ListType);
  r.v_RecordId = 0xFFFF;
  r.v_ResearchType = RT_NUMBER;
  r.v_Alphabet = DIR_ALPHA_GSM;
  Fill(r.a_SearchedString, 42, n);
  ToSpd(APPI_DIR_READ_REQ, r);
}

void dir1_21SendSlaveFdnInfoCnf() {
  t_phb_AppiSlaveFdnSdnInfoCnf r{};
  r.v_FdnEnable = gv_FdnEnable;
  r.v_FdnSupportFlag = a_upv_StatusOfFile[UPV_EF_FDN].v_Activation == 1 ? 0 : 1;
  r.v_FdnAdnNotAvailableFlag = a_upv_StatusOfFile[UPV_EF_ADN].v_InvBit3 == 2 ? 0 : 1;
  r.v_SdnSupportFlag = a_upv_StatusOfFile[UPV_EF_SDN].v_Activation == 2 ? 1 : 0;
  r.v_AdnRealSize = gv_AdnRealSize;
  r.v_FdnRealSize = gv_FdnRealSize;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_TIPC), APPI_DIR_SLAVE_FDN_SDN_INFO_CNF,
              r);
}

// Carries the same fields as the confirmation in dir1_21SendSlaveFdnInfoCnf plus the four name
// lengths, under the indication's operation code.
void dir1_SendSlaveFdnInfoInd() {
  t_phb_AppiSlaveFdnSdnInfoCnf r{};
  r.v_FdnEnable = gv_FdnEnable;
  r.v_FdnSupportFlag = a_upv_StatusOfFile[UPV_EF_FDN].v_Activation == 1 ? 0 : 1;
  r.v_FdnAdnNotAvailableFlag = a_upv_StatusOfFile[UPV_EF_ADN].v_InvBit3 == 2 ? 0 : 1;
  r.v_SdnSupportFlag = a_upv_StatusOfFile[UPV_EF_SDN].v_Activation == 1 ? 0 : 1;
  r.v_AdnRealSize = gv_AdnRealSize;
  r.v_FdnRealSize = gv_FdnRealSize;
  r.v_AdnNameLength = gv_AdnNameLength;
  r.v_FdnNameLength = gv_FdnNameLength;
  r.v_OwnNameLength = gv_OwnNameLength;
  r.v_SdnNameLength = gv_SdnNameLength;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_TIPC), APPI_DIR_SLAVE_FDN_SDN_INFO_IND,
              r);
}

// ---------------------------------------------------------------- SMPB

void dir1_7SendSMPBSaveReq() {
  t_smb_MapiSaveReq r{};
  r.v_ListType = 1;
  // Record 0 asks for a new card; otherwise the card in gv_SMPBRecordId is rewritten. The record
  // is sent whole, so a field not filled below goes out as zero.
  r.v_RecordId = gv_AddNew == 1 ? 0 : gv_SMPBRecordId;
  r.v_ResearchType = 2;
  t_smb_RecordSmartMapi& c = r.s_Record;
  // Number types by slot. The type sits in the upper four bits of the byte, so the slots send
  // 0x40, 0x60 and 0x50.
  static constexpr u8 k_Types[3] = {4, 6, 5};
  for (u8 i = 0; i < 3; ++i) {
    Number(c.a_Number[i].s_PhoneNum, ga_DirSMPBRecordPhoneNb[i], 42);
    c.a_Number[i].v_Type = static_cast<u8>(k_Types[i] << 4);
  }
  CardText(ga_DirSMPBName, c.a_Name, DIR_CARD_NAME_MAX);
  CardText(ga_SMPBNote, c.a_Note, DIR_CARD_NOTE_MAX);
  Fill(c.a_EmailAdress, SMPB_EMAIL_SIZE, ga_SMPBEmail);
  c.v_Defaultnumber = 1;
  c.v_CallerGroupSetting = gv_SMPBRecordCgId;
  c.v_MelodySetting = gv_SMPBAlertMelId;
  c.v_MelodyApplicationId = gv_SMPBMelodyApplicationId;
  Fill(c.a_MelodySetting, SMPB_FILE_NAME_SIZE, ga_SMPBMelodyFileName);
  c.v_GraphicSetting = gv_SMPBGraphicId;
  c.v_GraphicApplicationId = gv_SMPBGraphicApplicationId;
  Fill(c.a_GraphicSetting, SMPB_FILE_NAME_SIZE, ga_SMPBGraphicFileName);
  // The first non-empty of the card's numbers becomes the current phone number; it stays empty if
  // none is filled in.
  ga_DirSMPBPhoneNb[0] = 0;
  for (const char* n : ga_DirSMPBRecordPhoneNb) {
    if (n[0] != 0) {
      dir_Copy(ga_DirSMPBPhoneNb, sizeof ga_DirSMPBPhoneNb, n);
      break;
    }
  }
  // ga_PBNumber takes the number of the item being edited or viewed. Items from 3 up are not
  // number slots and give an empty text.
  const u8 vl_Item = gv_AddNew == 1 ? gv_SMPBRecordItemId : gv_SMPBViewRecordItemId;
  dir_Copy(ga_PBNumber, sizeof ga_PBNumber, vl_Item < 3 ? ga_DirSMPBRecordPhoneNb[vl_Item] : "");
  gv_PrevPosPhonebook = 0;
  ToSmpb(MAPI_SMPB_SAVE_REQ, r);
}

// Four ways to read the phone memory: by position, by typed name, by number, and by name from a
// given record on. vp_Code is tested first, so vp_Attrib3 chooses the way only when the code is
// neither 6 nor 17.
void dir1_SendSmpbReadReq(u16 vp_Code, u16 vp_Attrib3) {
  t_smb_MapiReadReq r{};
  r.v_ListType = 1;
  if (vp_Code == 6) {
    r.v_RecordId = vp_Attrib3 == 13 ? SMPBTotalRecord : ga_PhoneIndex[Line()].Index;
    r.v_ResearchType = 2;
  } else if (vp_Code == 17) {
    const char* t = FirstLine();
    if (t[0] != 0) {
      UpperUcs2Form(t, r.a_SearchedString, 20);
      r.v_Alphabet = DIR_ALPHA_UCS2;
      r.v_RecordId = 0;
      r.v_ResearchType = 4;
    } else {
      r.v_Alphabet = DIR_ALPHA_GSM;
      r.v_RecordId = 1;
      r.v_ResearchType = 2;
    }
    gv_SearchOn = gv_ScrollUp = gv_ScrollDown = 0;
  } else if (vp_Attrib3 == 6 || vp_Attrib3 == 21 || vp_Attrib3 == 12) {
    const char* n = vp_Attrib3 == 6 ? ga_IncallDirSMPBPhoneNb : vp_Attrib3 == 21 ? ga_PBNumber : ga_DirSMPBPhoneNb;
    // "*31#" and "#31#" only hide the caller's identity: the rest is searched.
    r.v_ResearchType = 1;
    r.v_RecordId = 0;
    // Skipping four characters goes with a limit of 38 instead of 42, so both calls read no
    // further than the first 42 characters of n.
    if (std::strncmp(n, "*31#", 4) == 0 || std::strncmp(n, "#31#", 4) == 0)
      Fill(r.a_SearchedString, 38, n + 4);
    else
      Fill(r.a_SearchedString, 42, n);
  } else if (vp_Attrib3 == 30 || vp_Attrib3 == 31) {
    r.v_ResearchType = 3;
    // Attribute 30 starts from record 0, attribute 31 from the one after the current card: with
    // card 7 current, the request carries 8.
    r.v_RecordId = vp_Attrib3 == 30 ? 0 : static_cast<u16>(gv_SMPBRecordId + 1);
    if (gv_SearchOn != 0) {
      if (ga_DirSMPBName[0] != 0) {
        UpperUcs2Form(ga_DirSMPBName, r.a_SearchedString, 20);
        r.v_Alphabet = DIR_ALPHA_UCS2;
      } else {
        r.v_Alphabet = DIR_ALPHA_GSM;
        // With an empty name there is nothing to compare, so the request turns into a plain read
        // by record.
        r.v_ResearchType = 2;
      }
      gv_SearchOn = 0;
    }
  } else {
    r.v_ResearchType = 2;
    if (gv_SearchOn == 0) {
      if (gv_ScrollUp != 0)
        gv_SMPBRecordId = gv_SMPBRecordId <= 1 ? SMPBTotalRecord : static_cast<u16>(gv_SMPBRecordId - 1);
      else if (gv_ScrollDown != 0)
        ++gv_SMPBRecordId;
      gv_ScrollUp = gv_ScrollDown = 0;
      // Attribute 3 reads the record saved last instead of the scroll position, though a pending
      // scroll has already moved gv_SMPBRecordId.
      r.v_RecordId = vp_Attrib3 == 3 ? gv_RecordSaveId : gv_SMPBRecordId;
    } else {
      Fill(r.a_SearchedString, 42, ga_PBSearchString);
      r.v_RecordId = ga_PBSearchString[0] == 0 ? 1 : 0;
      gv_SearchOn = 0;
    }
  }
  ToSmpb(MAPI_SMPB_READ_REQ, r);
}

void dir1_SmpbSendExtEmailReadReq(const t_mcc* pp_Mcc) {
  t_smb_MapiSearchByEmailReq r{};
  r.v_CurrentRecordIndex = 1;
  r.v_SearchEmailId = static_cast<u8>(pp_Mcc->v_attrib3 + 225);
  const size_t n = strnlen(gv_SmsPhoneNumber, sizeof r.a_SearchedEmailAddress - 1);
  r.a_SearchedEmailAddress[0] = static_cast<char>(n);
  std::memcpy(r.a_SearchedEmailAddress + 1, gv_SmsPhoneNumber, n);
  ToSmpb(MAPI_SMPB_SEARCH_BY_EMAIL_REQ, r);
}

void dir1_SmpbSendExtEmailReadResp(u32 vp_inparam, u8 vp_msgtyp, const t_mcc*) {
  gs_pbMSGData.a_Name[0] = 0;
  gs_pbMSGData.a_Email[0] = 0;
  if (vp_msgtyp != DIR_RP_CNF) return;
  const u8* b = dir_Body(vp_inparam, sizeof(t_smb_MapiSearchByEmailCnf));
  // dir_Body gets the size of the confirmation and may return null; the cast below must not happen
  // before this check.
  if (b == nullptr) return;
  const auto* m = reinterpret_cast<const t_smb_MapiSearchByEmailCnf*>(b);
  u8 vl_Last[DIR_UTF8_NAME_SIZE], vl_First[DIR_UTF8_NAME_SIZE];
  dir2_7ConvNameUCS2toUTF8(vl_Last, m->s_Record.a_Name);
  dir2_7ConvNameUCS2toUTF8(vl_First, m->s_Record.a_FirstName);
  dir2_10SMPBconcateName(gs_pbMSGData.a_Name, reinterpret_cast<char*>(vl_Last), reinterpret_cast<char*>(vl_First));
  dir_CopyNumber(gs_pbMSGData.a_Email, sizeof gs_pbMSGData.a_Email, m->s_Record.a_EmailAdress, SMPB_EMAIL_SIZE);
}
