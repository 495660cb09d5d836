// Supervisor conventions: message builders, received-request records, the
// report of unexpected events, pool strings, phone-number checks, SIM BCD
// words, coding schemes, SIM error causes and language codes.
#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "din3gd.h"
#include "hfda.h"
#include "sapi.h"
#include "upvi.h"

namespace {

// Helpers that the supervisor's processes call one at a time: they build messages in pool memory,
// record and report received events, check and split phone numbers, and translate SIM and network
// codes. Builders and the string copy hand a pool block to the caller, who then owns it, and
// return null when the pool gives none. Checks and decoders mostly work on the caller's buffers,
// and unexpected values go out as non-blocking General Defense reports while the caller still gets
// a result. The last two functions read and change words in the RAM image of handset blocks.
enum : u32 {
  GD_LANGUAGE_ABSENT = 0x66005A01,
  GD_SIM_CAUSE_92 = 0x66005A00,
  GD_SIM_CAUSE_93 = 0x66005A01,
  GD_SIM_CAUSE_94 = 0x66005A02,
  GD_SIM_CAUSE_98 = 0x66005A03,
  GD_SIM_CAUSE_OTHER = 0x66005A04,
};

// A null string counts as empty, which is how upv0_61 comes to refuse it.
u16 Length(const char* pp_String) { return pp_String ? static_cast<u16>(std::strlen(pp_String)) : 0; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Characters before the first c (the whole string without one).
u16 LengthBefore(const char* pp_String, char c) {
  // For "123P45" and 'P' this gives 3. The string must not be null, since strchr reads it.
  const char* pl_At = std::strchr(pp_String, c);
  return pl_At ? static_cast<u16>(pl_At - pp_String) : Length(pp_String);
}

}  // namespace

// ---------------------------------------------------------------- messages and processes

t_MsgHeader* upv0_1BuildFsmMessage(u32 vp_NbParameters, ...) {
  // Only the low byte of the count is used, so 256 parameters would mean none. The caller must
  // pass at least that many arguments.
  const u16 vl_Count = static_cast<u16>(vp_NbParameters % 256);
  const u16 vl_Length = static_cast<u16>(sizeof(t_MsgHeader) + vl_Count);
  t_MsgHeader* pl_Msg = static_cast<t_MsgHeader*>(RtkGetMemory(vl_Length));
  if (pl_Msg == nullptr) return nullptr;
  // The length is the one header field set here; the sender has to fill in the others.
  pl_Msg->v_Length = vl_Length;
  u8* pl_Body = reinterpret_cast<u8*>(pl_Msg + 1);
  va_list vl_Args;
  va_start(vl_Args, vp_NbParameters);
  // Small integers arrive widened to int, so they are read as unsigned and cut to their low byte:
  // 0x1234 is stored as 0x34. Pointers or 64-bit values must not be passed.
  for (u16 i = 0; i < vl_Count; ++i) pl_Body[i] = static_cast<u8>(va_arg(vl_Args, unsigned));
  va_end(vl_Args);
  return pl_Msg;
}

t_upv_AppiMsgHeader* upv0_2BuildSpvMessage(u32 vp_NbParameters, ...) {
  const u16 vl_Count = static_cast<u16>(vp_NbParameters % 256);
  // Rounds up to a multiple of 4: 21 bytes become 24. The rounded value is also what v_Length
  // carries, so a receiver can see up to three zero bytes after the parameters.
  const u16 vl_Length = static_cast<u16>((sizeof(t_upv_AppiMsgHeader) + vl_Count + 3) & ~3u);
  u8* pl_Block = static_cast<u8*>(RtkGetMemory(vl_Length));
  if (pl_Block == nullptr) return nullptr;
  // Starts behind the FSM header, so the rest of the supervisor header, the parameters and the
  // padding begin as zero, while the FSM header itself is not cleared.
  std::memset(pl_Block + sizeof(t_MsgHeader), 0, vl_Length - sizeof(t_MsgHeader));
  t_upv_AppiMsgHeader* pl_Msg = reinterpret_cast<t_upv_AppiMsgHeader*>(pl_Block);
  pl_Msg->s_FsmHeader.v_Length = vl_Length;
  u8* pl_Body = pl_Block + sizeof(t_upv_AppiMsgHeader);
  va_list vl_Args;
  va_start(vl_Args, vp_NbParameters);
  for (u16 i = 0; i < vl_Count; ++i) pl_Body[i] = static_cast<u8>(va_arg(vl_Args, unsigned));
  va_end(vl_Args);
  return pl_Msg;
}

void upv0_4CreateInstance(u8 vp_ProcessNumber) {
  u8 vl_Instance = 0;
  // The instance number is dropped, so callers do not learn which instance they got.
  Rtk05_3CreateProcessInstance(vp_ProcessNumber, &vl_Instance);
}

t_MsgHeader* upv0_30StoreRcvMsg(t_RtkObject* pp_ReceivedObject, t_upv_RcvObject* pp_StoreValues) {
  // The object's type is not tested, so the caller must know that it holds a message.
  t_MsgHeader* pl_Msg = pp_ReceivedObject->u_ReceivedObj.p_MessageAddress;
  pp_StoreValues->v_OperationType = pl_Msg->v_OperationType;
  pp_StoreValues->v_ProcessName = rtk_IdentityProcess(pl_Msg->s_Transmitter);
  pp_StoreValues->v_ProcessInst = rtk_IdentityInstance(pl_Msg->s_Transmitter) & 0x0F;
  pp_StoreValues->v_Broadcast = 0;
  // Cleared before the lookup, whose result is not checked. The state stored is that of the
  // receiving process, while the name and instance above are the transmitter's.
  pp_StoreValues->a_CurrentState = nullptr;
  Rtk05_9GetActiveProcessState(rtk_IdentityProcess(pl_Msg->s_Receiver), &pp_StoreValues->a_CurrentState);
  return pl_Msg;
}

u8 upv0_71GetIndexFsmTable(u8 vp_ProcessName, const t_upv_FsmTable* pp_FsmStateTable) {
  const t_OperationDescriptor* pl_Active = nullptr;
  if (Rtk05_9GetActiveProcessState(vp_ProcessName, &pl_Active) != RTK_OK || pp_FsmStateTable == nullptr) return 255;
  // A null pointer ends the table. The bound keeps 255 out of the valid indexes, so it can mean
  // that the state was not found.
  for (u8 i = 0; i < 255 && pp_FsmStateTable[i].p_FsmPtr != nullptr; ++i)
    if (pp_FsmStateTable[i].p_FsmPtr == pl_Active) return i;
  return 255;
}

void upv0_70UnexpectedEvent(u8 vp_ModuleNumber, u8 vp_ProcessName, const t_upv_FsmTable* pp_FsmStateTable,
                            const t_RtkObject* pp_ReceivedObject) {
  // Stands for objects that are neither message nor timer; a timer's ID takes the place of the
  // operation type below.
  t_OperationType vl_Op = RTK_OP_USER_EVENT;
  if (pp_ReceivedObject->v_TypeOfObj == RTK_OBJ_MESSAGE)
    vl_Op = pp_ReceivedObject->u_ReceivedObj.p_MessageAddress->v_OperationType;
  else if (pp_ReceivedObject->v_TypeOfObj == RTK_OBJ_TIMER)
    vl_Op = static_cast<t_OperationType>(pp_ReceivedObject->u_ReceivedObj.v_TimerID);
  const u8 vl_Index = upv0_71GetIndexFsmTable(vp_ProcessName, pp_FsmStateTable);
  // Packs the module into the top byte, 0x80 with the state index into the next, and the operation
  // below: module 0x66, index 3 and operation 0x0012 give 0x66830012. A state not found shows as
  // 0xFF.
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING,
                       static_cast<u32>(vp_ModuleNumber) << 24 | static_cast<u32>(0x80 | vl_Index) << 16 | vl_Op);
}

char* upv0_20CopyString(char* pp_Pointer, const char* pp_StringToCopy) {
  // The old string goes first, so the source must not lie inside it. The caller has to store the
  // result over the old pointer even when it is null.
  if (pp_Pointer != nullptr) RtkReleaseMemory(pp_Pointer);
  const size_t vl_Length = pp_StringToCopy ? std::strlen(pp_StringToCopy) : 0;
  // An empty text is represented by null, not by a one-byte block. The upper limit keeps the
  // length plus its zero within the 16-bit size.
  if (vl_Length == 0 || vl_Length >= 0xFFFF) return nullptr;
  char* pl_Copy = static_cast<char*>(RtkGetMemory(static_cast<u16>(vl_Length + 1)));
  if (pl_Copy != nullptr) std::memcpy(pl_Copy, pp_StringToCopy, vl_Length + 1);
  return pl_Copy;
}

void upv0_22FreeBuffer(void** pp_Pointer) {
  // Accepts a pointer already cleared. As the caller's pointer is set to null after the release, a
  // second call does nothing.
  if (pp_Pointer == nullptr || *pp_Pointer == nullptr) return;
  RtkReleaseMemory(*pp_Pointer);
  *pp_Pointer = nullptr;
}

char* upv0_100StrTok_r(char* pp_String, const char* pp_Delimiters, char** pp_SavePtr) {
  // The first call passes the string and later ones pass null to go on from the saved place. That
  // place is kept by the caller, so several strings can be split at the same time.
  char* pl_At = pp_String ? pp_String : *pp_SavePtr;
  if (pl_At == nullptr) return nullptr;
  // Skips a run of delimiters, so "a,,b" gives "a" and "b" with no empty token between them.
  pl_At += std::strspn(pl_At, pp_Delimiters);
  if (*pl_At == 0) {
    *pp_SavePtr = pl_At;
    return nullptr;
  }
  char* pl_End = pl_At + std::strcspn(pl_At, pp_Delimiters);
  // Ends the token by overwriting the delimiter, so the string must be writable. At the end of the
  // text the pointer stays on the zero, and the next call returns null.
  if (*pl_End != 0) *pl_End++ = 0;
  *pp_SavePtr = pl_End;
  return pl_At;
}

// ---------------------------------------------------------------- small conversions

void upv0_18SwapBytes(const u8* pp_In, u8* pp_Out, u16 vp_Count) {
  // 0x21 becomes 0x12. A result depends on the input byte at the same index alone, so converting
  // in place works.
  for (u16 i = 0; i < vp_Count; ++i) pp_Out[i] = static_cast<u8>(pp_In[i] << 4 | pp_In[i] >> 4);
}

u16 upv0_40BcdToDecimal(u16 vp_BcdNumber) {
  // Puts the digits in reading order, low nibble before high nibble in each byte: 0x62F2 gives 2,
  // 6, 2, F.
  const u8 al_Nibbles[4] = {static_cast<u8>(vp_BcdNumber >> 8 & 0xF), static_cast<u8>(vp_BcdNumber >> 12),
                            static_cast<u8>(vp_BcdNumber & 0xF), static_cast<u8>(vp_BcdNumber >> 4 & 0xF)};
  u16 vl_Value = 0;
  for (u8 vl_Nibble : al_Nibbles) {
    // Anything above 9 ends the number, so 0x62F2 gives 262, and a word that starts with a filler
    // gives 0.
    if (vl_Nibble > 9) break;
    vl_Value = static_cast<u16>(vl_Value * 10 + vl_Nibble);
  }
  return vl_Value;
}

u32 upv0_42ConvDecimalToBcd(u8 vp_NbDigits, u16 vp_DecimalNumber) {
  const u8 vl_Digits = vp_NbDigits > 4 ? 4 : vp_NbDigits;
  // Unused positions stay 0xF, the filler at which upv0_40 stops.
  u8 al_Nibbles[4] = {0xF, 0xF, 0xF, 0xF};
  u16 vl_Rest = vp_DecimalNumber;
  // Fills from the last digit backwards, which keeps leading zeros and drops digits that do not
  // fit. Three digits of 262 give 0x62F2, and two digits of 1 give 0x10FF.
  for (u8 i = vl_Digits; i > 0; --i) {
    al_Nibbles[i - 1] = static_cast<u8>(vl_Rest % 10);
    vl_Rest = static_cast<u16>(vl_Rest / 10);
  }
  return static_cast<u32>(al_Nibbles[1]) << 12 | static_cast<u32>(al_Nibbles[0]) << 8 |
         static_cast<u32>(al_Nibbles[3]) << 4 | al_Nibbles[2];
}

u16 upv0_101GetNumberOfRecords(const u8* pp_Data, u16 vp_Length) {
  // Byte 14 is read below, so at least 15 bytes are needed.
  if (pp_Data == nullptr || vp_Length < 15) return 0;
  const u16 vl_Size = rtk_GetBe16(pp_Data + 2);
  const u8 vl_Record = pp_Data[14];
  // A zero record length would divide by zero; such a file counts as having no records.
  if (vl_Size == 0 || vl_Record == 0) return 0;
  // A size of 250 with records of 25 gives 10; a partial record at the end is not counted.
  return static_cast<u16>(vl_Size / vl_Record);
}

void upv0_102ConvertAlphabetToDcs(u8* pp_DCS, u8 v_Alphabet) {
  // Alphabet 1 and unknown values share the default. Read back by upv0_83, 0x44 gives alphabet 1,
  // and 0x48 and 0x68 both give 2, so the difference between 2 and 3 is lost.
  switch (v_Alphabet) {
    case 0: *pp_DCS = 0x0F; break;
    case 2: *pp_DCS = 0x48; break;
    case 3: *pp_DCS = 0x68; break;
    default: *pp_DCS = 0x44; break;
  }
}

// ---------------------------------------------------------------- phone-number checks

u8 upv0_60CheckDigitFormat(const char* pp_String) {
  if (pp_String == nullptr) return UPV_INVALID;
  // Stops at the first 'P', so what follows is not checked: "12PX" passes, and so does an empty
  // string.
  for (const char* c = pp_String; *c != 0 && *c != 'P'; ++c)
    if (!IsDigit(*c)) return UPV_INVALID;
  return UPV_VALID;
}

u8 upv0_61CheckPhoneNumFormat(const char* pp_String) {
  const u16 vl_Length = Length(pp_String);
  if (vl_Length == 0) return UPV_INVALID;
  const char c0 = pp_String[0];
  if (vl_Length == 1 && c0 != '0') return UPV_INVALID;
  // Two-character numbers pass only in these forms: "12", "00" and "08" do, "09" and "23" do not.
  // The second character still has to pass the table check below.
  if (vl_Length == 2) {
    const char c1 = pp_String[1];
    const bool vl_Ok = c0 == '1' || (c0 == '0' && (c1 == '0' || c1 == '8')) || (c0 == '*' && c1 != '#') ||
                       (c0 == '#' && c1 != '*' && c1 != '#');
    if (!vl_Ok) return UPV_INVALID;
  }
  // A plus sign takes no digit position, so it earns one more character.
  const u16 vl_Max = std::strchr(pp_String, '+') ? 41 : 40;
  if (LengthBefore(pp_String, '/') > vl_Max || LengthBefore(pp_String, 'P') > vl_Max) return UPV_INVALID;
  // Without a 'P', a final '#' is refused, as in "*21#".
  if (std::strchr(pp_String, 'P') == nullptr && pp_String[vl_Length - 1] == '#') return UPV_INVALID;
  for (u16 i = 0; i < vl_Length; ++i)
    if (pp_String[i] != '+' && upv3_1AsciiToBcdArray(pp_String[i]) == 255) return UPV_INVALID;
  return UPV_VALID;
}

u8 upv0_62CheckPhoneNumToNetwork(const char* pp_String) {
  // Null is tested first because strpbrk would read it. These four characters are refused here
  // whatever upv0_61 says about them.
  if (pp_String == nullptr || std::strpbrk(pp_String, "?PW/") != nullptr) return UPV_INVALID;
  return upv0_61CheckPhoneNumFormat(pp_String);
}

bool upv0_64CheckPhoneNumSize(const char* pp_String, u8 vp_MaxLength) {
  if (pp_String == nullptr) return false;
  // Signed, because a maximum of 0 or 1 gives a negative limit that no string may meet. With a
  // maximum of 20, a number with '+' may have 19 characters including the sign, and one without it
  // 18.
  const int vl_Max = pp_String[0] == '+' ? vp_MaxLength - 1 : vp_MaxLength - 2;
  return static_cast<int>(std::strlen(pp_String)) <= vl_Max;
}

void upv0_63PhoneNumAndDtmfStringToDecodedFormat(const t_upv_PhoneNumberAndDtmf* pp_PhoneNumAndDtmf,
                                                 u8* pp_ClirSelect, t_upv_PhoneNumber* pp_PhoneNum,
                                                 char* pp_DtmfString) {
  constexpr u16 k_Size = sizeof pp_PhoneNumAndDtmf->a_PhoneNumAndDtmf;
  const char* pl_At = pp_PhoneNumAndDtmf->a_PhoneNumAndDtmf;
  // The field may be full and have no ending zero, so the search stops at its size.
  const u16 vl_Length = static_cast<u16>(strnlen(pl_At, k_Size));
  *pp_ClirSelect = UPV_CLIR_NONE;
  if (vl_Length >= 4 && std::strncmp(pl_At, "*31#", 4) == 0) *pp_ClirSelect = UPV_CLIR_SUPPRESS;
  if (vl_Length >= 4 && std::strncmp(pl_At, "#31#", 4) == 0) *pp_ClirSelect = UPV_CLIR_INVOKE;
  // The prefix is reported through pp_ClirSelect and left out of the number: "#31#0612P34" gives
  // UPV_CLIR_INVOKE, "0612" and "P34".
  const u16 vl_Start = *pp_ClirSelect != UPV_CLIR_NONE ? 4 : 0;
  u16 vl_Number = vl_Start;
  while (vl_Number < vl_Length && pl_At[vl_Number] != 'P') ++vl_Number;
  // A number too long for the target is cut without notice to leave room for its zero.
  const u16 vl_Copy = static_cast<u16>(std::min<u16>(vl_Number - vl_Start, sizeof pp_PhoneNum->a_PhoneNumber - 1));
  std::memcpy(pp_PhoneNum->a_PhoneNumber, pl_At + vl_Start, vl_Copy);
  pp_PhoneNum->a_PhoneNumber[vl_Copy] = 0;
  // The DTMF part keeps its leading 'P' and is empty without one. No size is passed for it, so the
  // caller's buffer should be as large as the source field.
  const u16 vl_Dtmf = std::min<u16>(static_cast<u16>(vl_Length - vl_Number), k_Size - 1);
  std::memcpy(pp_DtmfString, pl_At + vl_Number, vl_Dtmf);
  pp_DtmfString[vl_Dtmf] = 0;
  pp_PhoneNum->v_TonNpi = pp_PhoneNumAndDtmf->v_TonNpi;
  pp_PhoneNum->v_Config = pp_PhoneNumAndDtmf->v_Config;
}

u8 upv0_65GetBsCode(const void*) { return 255; }

// ---------------------------------------------------------------- coding schemes

void upv0_83DcsDecoding(u8 vp_EncodedDCS, t_upv_DataCodingScheme* pp_DecodedDCS) {
  // Start values for codes that no branch below handles, such as 0x0F or 0x80: GSM alphabet, no
  // class and no language.
  t_upv_DataCodingScheme s{UPV_ALPHABET_GSM, UPV_NO_CLASS, UPV_NO_LANGUAGE, 0};
  const u8 v = vp_EncodedDCS;
  if (v <= 0x0E) {
    s.v_Language = v;
  } else if (v == 0x20) {
    s.v_Language = 0x20;
  } else if (v == 0x10) {
    s.v_Language = 48;
  } else if (v == 0x11) {
    s.v_Alphabet = UPV_ALPHABET_UCS2;
    s.v_Language = 48;
  } else if (v >= 0x40 && v <= 0x7F) {
    // The class counts only when bit 0x10 is set: 0x59 gives class 1 and alphabet 2, while 0x49
    // gives the same alphabet and no class. Alphabet 3 falls back to GSM.
    if (v & 0x10) s.v_Class = v & 3;
    const u8 vl_Alphabet = v >> 2 & 3;
    if (vl_Alphabet != 3) s.v_Alphabet = vl_Alphabet;
  } else if (v >= 0xF0) {
    if (v & 0x04) s.v_Alphabet = UPV_ALPHABET_8BIT;
    // In this group, class bits of 0 leave the scheme without a class, unlike 0x50 above, which
    // gives class 0. 0xF5 means 8-bit data of class 1.
    if (v & 3) s.v_Class = v & 3;
  }
  *pp_DecodedDCS = s;
}

// ---------------------------------------------------------------- SIM error causes

u8 upv0_90DecodeSimErrorCause(const t_MsgHeader* pp_SimFsmMessage) {
  const t_sap_MobiErr* pl_Err = reinterpret_cast<const t_sap_MobiErr*>(pp_SimFsmMessage);
  // Without status words, v_Sw1 already holds a cause, which is returned with its top bit set and
  // skips the table below.
  if (pl_Err->v_CauseSelect != SAP_CAUSE_STATUS_WORDS) return static_cast<u8>(pl_Err->v_Sw1 | 0x80);
  const u8 vl_Sw1 = pl_Err->v_Sw1, vl_Sw2 = pl_Err->v_Sw2, vl_File = pl_Err->v_IndexId;
  u8 vl_Cause = 0;
  u32 vl_Report = 0;
  switch (vl_Sw1) {
    case 0x67: case 0x6B: case 0x6D: case 0x6E:
      vl_Cause = 135;
      break;
    case 0x6F:
      // The four short-message files get 7 and other files 135, which is 7 with the top bit set.
      vl_Cause = (vl_File == UPV_EF_SMS || vl_File == UPV_EF_SMSR || vl_File == UPV_EF_SMSP ||
                  vl_File == UPV_EF_SMSS) ? 7 : 135;
      break;
    case 0x92:
      if (vl_Sw2 == 0x40) vl_Cause = 1; else vl_Report = GD_SIM_CAUSE_92;
      break;
    case 0x93:
      if (vl_Sw2 == 0x00) vl_Cause = 13; else vl_Report = GD_SIM_CAUSE_93;
      break;
    case 0x94:
      if (vl_Sw2 == 0x04) vl_Cause = 2; else vl_Report = GD_SIM_CAUSE_94;
      break;
    case 0x98:
      switch (vl_Sw2) {
        case 0x02: vl_Cause = 3; break;
        case 0x04: case 0x40: vl_Cause = 10; break;
        case 0x08: vl_Cause = 4; break;
        case 0x10: vl_Cause = 5; break;
        case 0x50: vl_Cause = 6; break;
        default: vl_Report = GD_SIM_CAUSE_98; break;
      }
      break;
    default:
      vl_Report = GD_SIM_CAUSE_OTHER;
      break;
  }
  // An unlisted status is reported and the function still goes on, so the cause stays 0 for most
  // files.
  if (vl_Report != 0) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vl_Report);
  // For these three files the top bit is added to whatever was found: 10 becomes 138, and an
  // unlisted status gives 128.
  if (vl_File == UPV_EF_IMSI || vl_File == UPV_EF_ACC || vl_File == UPV_EF_AD) vl_Cause |= 0x80;
  return vl_Cause;
}

// ---------------------------------------------------------------- languages

void upv0_91DecodLanguage(u16* pp_SimLanguage, u8* pp_UserLanguage, u8 vp_OriginColon) {
  if (vp_OriginColon == UPV_LANG_FROM_SIM) {
    *pp_UserLanguage = UPV_NO_LANGUAGE;
    for (const t_upv_LanguagePair& p : a_upv_TabComparLang) {
      // The code is two letters with the first in the high byte, so "en" is 0x656E. The casts keep
      // a signed char from spreading its sign over the high byte. An unknown code leaves
      // UPV_NO_LANGUAGE and raises no report.
      if ((static_cast<u8>(p.a_Code[0]) << 8 | static_cast<u8>(p.a_Code[1])) == *pp_SimLanguage) {
        *pp_UserLanguage = p.v_Language;
        return;
      }
    }
  } else if (vp_OriginColon == UPV_LANG_TO_SIM) {
    for (const t_upv_LanguagePair& p : a_upv_TabComparLang) {
      if (p.v_Language == *pp_UserLanguage) {
        *pp_SimLanguage = static_cast<u16>(static_cast<u8>(p.a_Code[0]) << 8 | static_cast<u8>(p.a_Code[1]));
        return;
      }
    }
    *pp_SimLanguage = 0xFFFF;
    // Unlike the other direction, a language missing from the table is reported here. For any
    // other vp_OriginColon neither output is written.
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_LANGUAGE_ABSENT);
  }
}

u32 upv0_BlockWord(u16 vp_Block, u8 vp_Index) {
  const u8* pl_Block = hfd2_30ReadBlockNameInRamImage(vp_Block);
  // Words are 4 bytes, high byte first, so index 3 reads bytes 12 to 15. The index is not checked
  // against the block's size, and a missing block reads as 0, like a word that is zero.
  return pl_Block != nullptr ? rtk_GetBe32(pl_Block + 4 * vp_Index) : 0;
}

bool upv0_SaveBlockBits(u16 vp_Block, u8 vp_Index, u32 vp_Mask, u32 vp_Value) {
  u8* pl_Block = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (pl_Block == nullptr) return false;
  const u32 vl_Old = rtk_GetBe32(pl_Block + 4 * vp_Index);
  // Bits outside the mask keep their old value: 0xFF00 with mask 0x00FF and value 0x1234 becomes
  // 0xFF34.
  const u32 vl_New = (vl_Old & ~vp_Mask) | (vp_Value & vp_Mask);
  // An unchanged word is not saved again. False therefore means either that nothing changed or
  // that the block is missing.
  if (vl_New == vl_Old) return false;
  // The image must be changed before the save call, which is given the same pointer.
  rtk_PutBe32(pl_Block + 4 * vp_Index, vl_New);
  hfd2_31SaveBlockNameInRamImage(vp_Block, pl_Block);
  return true;
}
