// Supervisor library: what every supervisor process and its clients may
// call. Application-interface conventions and shared records, message
// builders, text conversions (SIM GSM formats <-> the applications' 8-bit
// PCC format), phone-number checks, SIM error causes and languages (upv0);
// the SIM file table and the access tests before every SIM request (upv1);
// BCD numbers, subaddresses, bearer capabilities and PLMN codes (upv3); the
// SIM UCS2 alpha formats and alphabetical weights (upv5).
//
// Every function runs in its caller's task. General Defense codes use the
// module byte 0x66; level 1 only for an argument that callers exclude.
#pragma once

#include <cstring>

#include "rtke.h"

// ---------------------------------------------------------------- operation types

// group << 8 | primitive << 3 | kind; the group is the owning process.
enum : u8 { UPV_REQ = 0, UPV_CNF = 1, UPV_ERR = 2, UPV_IND = 3, UPV_RSP = 4, UPV_RJT = 5 };
constexpr t_OperationType upv_OpType(u8 vp_Group, u8 vp_Primitive, u8 vp_Kind) {
  return static_cast<t_OperationType>(vp_Group << 8 | (vp_Primitive & 0x1F) << 3 | (vp_Kind & 7));
}
constexpr u8 upv_OpKind(t_OperationType vp_Op) { return static_cast<u8>(vp_Op & 7); }
// The same primitive with another kind (confirmation -> indication...).
constexpr t_OperationType upv_OpWithKind(t_OperationType vp_Op, u8 vp_Kind) {
  return static_cast<t_OperationType>((vp_Op & ~7u) | (vp_Kind & 7));
}

// ---------------------------------------------------------------- headers

// APPI_ and MAPI_ messages: the kernel header, two bytes and two filler
// bytes; every body starts at byte 12.
typedef struct st_upv_AppiMsgHeader {
  t_MsgHeader s_FsmHeader;
  u8 v_Broadcasting;
  u8 v_rfu;
  u8 a_Filler[2];
} t_upv_AppiMsgHeader;
static_assert(sizeof(t_upv_AppiMsgHeader) == 12);

// SPV_ messages between the SIM start-up process and the supervisors.
typedef struct st_upv_SpvMsgHeader {
  t_MsgHeader s_FsmHeader;
  u8 v_rfu1;
  u8 v_rfu2;
  u8 a_Filler[2];
} t_upv_SpvMsgHeader;
static_assert(sizeof(t_upv_SpvMsgHeader) == 12);

// A request kept to be answered later.
typedef struct st_upv_RcvObject {
  t_OperationType v_OperationType;
  t_ProcessName v_ProcessName;  // the requester
  u8 v_ProcessInst : 4;
  u8 v_Broadcast : 4;
  const t_OperationDescriptor* a_CurrentState;  // receiver's state at reception
} t_upv_RcvObject;

// A process's state tables, ended by a null entry.
typedef struct st_upv_FsmTable {
  const t_OperationDescriptor* p_FsmPtr;
} t_upv_FsmTable;

// ---------------------------------------------------------------- shared records

// Alphabets of t_upv_DataCodingScheme and of the text records.
enum : u8 { UPV_ALPHABET_GSM = 0, UPV_ALPHABET_8BIT = 1, UPV_ALPHABET_UCS2 = 2, UPV_ALPHABET_NONE = 4 };
enum : u8 { UPV_NO_CLASS = 4, UPV_NO_LANGUAGE = 255 };

typedef struct st_upv_DataCodingScheme {
  u8 v_Alphabet;
  u8 v_Class;     // 0-3, 4 = no class
  u8 v_Language;  // 255 = none
  u8 v_Gap;
} t_upv_DataCodingScheme;

// Numbers: v_TonNpi 255 = not set; v_Config 0 = recompute the TON/NPI from
// the string, 255 = taken as given. International numbers start with "+".
enum : u8 { UPV_TONNPI_NONE = 255, UPV_TONNPI_INTERNATIONAL = 145, UPV_TONNPI_UNKNOWN = 129 };
enum : u8 { UPV_CONFIG_RECOMPUTE = 0, UPV_CONFIG_GIVEN = 255 };

typedef struct st_upv_PhoneNumber {
  u8 v_TonNpi;
  u8 v_Config;
  char a_PhoneNumber[42];
} t_upv_PhoneNumber;

typedef struct st_upv_LongPhoneNumber {
  u8 v_TonNpi;
  u8 v_Config;
  char a_PhoneNumber[40];
} t_upv_LongPhoneNumber;

typedef struct st_upv_ShortPhoneNumber {
  u8 v_TonNpi;
  u8 v_Config;
  char a_PhoneNumber[22];
} t_upv_ShortPhoneNumber;

// The number, then "P" and the DTMF digits.
typedef struct st_upv_PhoneNumberAndDtmf {
  u8 v_TonNpi;
  u8 v_Config;
  char a_PhoneNumAndDtmf[45];
} t_upv_PhoneNumberAndDtmf;

typedef struct st_upv_SsString {
  u8 v_TonNpi;
  u8 v_Config;
  char a_SsString[162];
} t_upv_SsString;

typedef struct st_upv_UssdString {
  u8 v_Alphabet;
  u8 v_InitialDCS;
  char a_UssdString[162];
} t_upv_UssdString;

// Called-party subaddress: type 0x80 (NSAP) or 0x88, AFI 0x50; 255 = none.
typedef struct st_upv_SubAddress {
  u8 v_Type;
  u8 v_AFI;
  char a_Data[20];
} t_upv_SubAddress;

typedef struct st_upv_Bc {
  u8 v_Length;
  u8 a_Contents[13];
} t_upv_Bc;

typedef struct st_upv_BcList {
  u8 v_RepeatIndicator;
  u8 v_Gap;
  t_upv_Bc s_BcList1;
  t_upv_Bc s_BcList2;
} t_upv_BcList;

typedef struct st_upv_LocalInfo {
  u16 v_Mcc;
  u16 v_Mnc;
  u16 v_Lac;
  u16 v_CellIdentity;
  u8 v_RegistrationState;
} t_upv_LocalInfo;

typedef struct st_upv_TextString {
  u8 v_Alphabet;
  char a_Text[161];
} t_upv_TextString;
typedef t_upv_TextString t_upv_ShortTextString;

typedef struct st_upv_LongTextString {
  u8 v_Alphabet;
  char a_Text[275];
} t_upv_LongTextString;

typedef struct st_upv_AlphaId {
  u8 v_Presence;
  u8 v_Alphabet;
  char a_AlphaId[242];
} t_upv_AlphaId;

typedef struct st_upv_IconId {
  u8 v_IconId;
  u8 v_IconQualifier;
} t_upv_IconId;

typedef struct st_upv_CellInfo {
  u16 v_Arfcn;
  s16 v_C1;
  s16 v_C2;
  s16 v_C32;
  s8 v_C31;
  u8 v_RxLevel;
} t_upv_CellInfo;

typedef struct st_upv_GSMDedicatedModeInfo {
  u8 v_RxLevel;
  u8 v_TxLevel;
  u8 v_FrequencyHopingInd;
  u8 v_CipheringInd;
  u8 v_RxQualityFull;
} t_upv_GSMDedicatedModeInfo;

typedef struct st_upv_NeighbouringCellInfo {
  t_upv_CellInfo a_NeighbouringCells[6];
  u8 v_NbNeighbouringCells;
} t_upv_NeighbouringCellInfo;

typedef struct st_upv_QualityInformation {
  u16 v_HOFailOnTotalHO;
} t_upv_QualityInformation;

typedef struct st_upv_ServingCellInfo {
  t_upv_CellInfo v_CellInfo;
  u32 v_PtmsiId;
  u32 v_Plmn;
  u16 v_Mcc;
  u16 v_Mnc;
  u16 v_Lac;
  u16 v_CellID;
  u8 v_Rac;
  u8 v_T3212Value;
  u8 v_PagingOccurence;
  u8 v_LevelServiceSupported;
  u8 v_NetworkModeOperation;
} t_upv_ServingCellInfo;

typedef struct st_upv_AppiCallRestriction {
  t_upv_PhoneNumber s_CalledNumber;
  u8 v_ClirSelect;
  char a_DtmfBuffer[43];
  t_upv_BcList s_BcList;
} t_upv_AppiCallRestriction;

typedef struct st_upv_CallRestriction {
  t_upv_PhoneNumberAndDtmf s_PhoneNumAndDtmf;
  t_upv_BcList s_BcList;
} t_upv_CallRestriction;

typedef struct st_upv_SsRestriction {
  t_upv_SsString s_SsString;
} t_upv_SsRestriction;

typedef struct st_upv_UssdRestriction {
  u8 v_UssdType;
  t_upv_UssdString s_UssdString;
} t_upv_UssdRestriction;

typedef struct st_upv_SmsRestriction {
  t_upv_PhoneNumber s_ServCentAdd;
  t_upv_PhoneNumber s_DestAdd;
} t_upv_SmsRestriction;

typedef union un_upv_RestrictionData {
  t_upv_CallRestriction s_CallRestriction;
  t_upv_SsRestriction s_SsRestriction;
  t_upv_UssdRestriction s_UssdRestriction;
  t_upv_SmsRestriction s_SmsRestriction;
} t_upv_RestrictionData;

// ---------------------------------------------------------------- shared message bodies

typedef struct st_upv_AppiServicesReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_ServiceBloc;
} t_upv_AppiServicesReq;

typedef struct st_upv_AppiServicesCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_ServiceBloc;
  u8 a_AccConditions[20];
} t_upv_AppiServicesCnf;
typedef t_upv_AppiServicesCnf t_upv_AppiServicesInd;

typedef struct st_upv_SpvReadDataReq {
  t_upv_SpvMsgHeader s_Header;
  u8 v_DataType;
} t_upv_SpvReadDataReq;

typedef struct st_upv_SpvReadDataCnf {
  t_upv_SpvMsgHeader s_Header;
  char a_Name[26];
  u8 v_Alphabet;
} t_upv_SpvReadDataCnf;

typedef struct st_upv_AppiSessionCompleteInd {
  t_upv_AppiMsgHeader s_Header;
} t_upv_AppiSessionCompleteInd;

typedef struct st_upv_CheckRestrictionReq {
  t_upv_SpvMsgHeader s_Header;
  u8 v_RestrictionType;
  u8 v_RestrictionCmd;
  t_upv_RestrictionData u_RestrictionData;
} t_upv_CheckRestrictionReq;

typedef struct st_upv_CheckRestrictionCnf {
  t_upv_SpvMsgHeader s_Header;
  u8 v_RestrictionType;
  u8 v_PhoneNumLenMin;
  t_upv_RestrictionData u_RestrictionData;
} t_upv_CheckRestrictionCnf;

typedef struct st_upv_CheckRestrictionErr {
  t_upv_SpvMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_RestrictionType;
  t_upv_RestrictionData u_RestrictionData;
  t_upv_AlphaId s_AlphaId;
} t_upv_CheckRestrictionErr;

// Supplementary-service requests (specified with the supplementary-services
// supervisor).
typedef struct st_upv_AppiRegisterPasswordReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_RestrictionCmd;
  u8 v_SsCode;
  char a_Password[5];
  char a_NewPassword1[5];
  char a_NewPassword2[5];
} t_upv_AppiRegisterPasswordReq;

typedef struct st_upv_AppiActivationReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_RestrictionCmd;
  u8 v_SsCode;
  u8 v_BasicServiceCode;
  char a_Password[5];
} t_upv_AppiActivationReq;
typedef t_upv_AppiActivationReq t_upv_AppiDeactivationReq;

typedef struct st_upv_AppiRegistrationReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_RestrictionCmd;
  u8 v_SsCode;
  u8 v_BasicServiceCode;
  u8 v_NoReplyTimer;
  t_upv_PhoneNumber s_PhoneNumber;
} t_upv_AppiRegistrationReq;

typedef struct st_upv_AppiErasureReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_RestrictionCmd;
  u8 v_SsCode;
  u8 v_BasicServiceCode;
} t_upv_AppiErasureReq;

typedef struct st_upv_AppiInterrogationReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_RestrictionCmd;
  u8 v_SsCode;
  u8 v_BasicServiceCode;
  u8 v_InfoStorage;
} t_upv_AppiInterrogationReq;

typedef struct st_upv_AppiUnstructuredSendReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_RestrictionCmd;
  u8 v_UssdType;
  t_upv_UssdString s_UssdString;
} t_upv_AppiUnstructuredSendReq;

typedef struct st_upv_AppiPhoneNumberReq {
  t_upv_AppiMsgHeader s_Header;
  t_upv_PhoneNumber s_PhoneNumber;
  u8 v_ClirSelect;
} t_upv_AppiPhoneNumberReq;

typedef struct st_upv_AppiCphsLangReset {
  t_upv_AppiMsgHeader s_Header;
  bool v_Automatic;
  u16 v_IntDialCode;
} t_upv_AppiCphsLangReset;

// A parsed service string: the request it stands for and its operation
// code (10-17 and 60 as the supplementary-services supervisor's requests,
// 254 CPHS language reset, 255 a phone number).
typedef struct st_upv_AppiSsRestriction {
  union {
    t_upv_AppiRegisterPasswordReq s_RegPassword;
    t_upv_AppiDeactivationReq s_Deactivation;
    t_upv_AppiActivationReq s_Activation;
    t_upv_AppiRegistrationReq s_Registration;
    t_upv_AppiErasureReq s_Erasure;
    t_upv_AppiInterrogationReq s_Interrogation;
    t_upv_AppiUnstructuredSendReq s_Ussd;
    t_upv_AppiPhoneNumberReq s_PhoneType;
    t_upv_AppiCphsLangReset s_CphsLangReset;
  } u_AppiCommands;
  u8 v_OperationType;
} t_upv_AppiSsRestriction;

typedef struct st_upv_AppiCphsLangResetReq {
  t_upv_AppiMsgHeader s_Header;
  bool v_Automatic;
  u16 v_IntDialCode;
} t_upv_AppiCphsLangResetReq;

typedef union un_upv_AppiCommands {
  t_upv_AppiRegisterPasswordReq s_RegisterPasswordReq;
  t_upv_AppiActivationReq s_ActivationReq;
  t_upv_AppiDeactivationReq s_DeactivationReq;
  t_upv_AppiRegistrationReq s_RegistrationReq;
  t_upv_AppiErasureReq s_ErasureReq;
  t_upv_AppiInterrogationReq s_InterrogationReq;
  t_upv_AppiUnstructuredSendReq s_UnstructuredSendReq;
  t_upv_AppiPhoneNumberReq s_PhoneNumberReq;
  t_upv_AppiCphsLangResetReq s_CphsLangResetReq;
} t_upv_AppiCommands;

// ================================================================ upv0: conventions

// A received message copied into its whole record: the bytes a short
// message lacks read as 0, a longer one is cut to the record.
template <typename T>
T upv_Body(const t_MsgHeader* pp_Msg) {
  T v{};
  std::memcpy(static_cast<void*>(&v), pp_Msg, pp_Msg->v_Length < sizeof v ? pp_Msg->v_Length : sizeof v);
  return v;
}

// The supervisors' shared state, one flag each:
// the IMSI is valid, the SIM's CSP offers the alternate line, the IMSI
// differs from the stored one.
typedef struct st_upv_SpvState {
  bool v_ImsiValid;
  bool v_Als;
  bool v_NewSimCard;
} t_upv_SpvState;
extern t_upv_SpvState s_upv_SpvState;

// Messages and processes.
// A message of 8 + n bytes (n taken modulo 256) whose body bytes are the n
// further arguments, each cut to one byte; v_Length is set, the rest of the
// header is filled by the send. Null when no block is free.
t_MsgHeader* upv0_1BuildFsmMessage(u32 vp_NbParameters, ...);
// An APPI_ message of 12 + n bytes rounded up to a multiple of 4, header
// bytes 8-11 zero, the n argument bytes from byte 12 and zero after them.
t_upv_AppiMsgHeader* upv0_2BuildSpvMessage(u32 vp_NbParameters, ...);
// Creates the process's first instance.
void upv0_4CreateInstance(u8 vp_ProcessNumber);
// Keeps the received message's operation type, sender and the receiver's
// active state; returns the message.
t_MsgHeader* upv0_30StoreRcvMsg(t_RtkObject* pp_ReceivedObject, t_upv_RcvObject* pp_StoreValues);
// Index of the process's active state in the null-ended list, 255 if absent.
u8 upv0_71GetIndexFsmTable(u8 vp_ProcessName, const t_upv_FsmTable* pp_FsmStateTable);
// Default row of a supervisor's state tables: General Defense level 2,
// module << 24 | (0x80 | state index) << 16 | operation type; the state stays.
void upv0_70UnexpectedEvent(u8 vp_ModuleNumber, u8 vp_ProcessName, const t_upv_FsmTable* pp_FsmStateTable,
                            const t_RtkObject* pp_ReceivedObject);
// Strings in pool blocks: releases what the pointer owns, returns a fresh
// copy of a non-empty string (null for an empty one or when no block is free).
char* upv0_20CopyString(char* pp_Pointer, const char* pp_StringToCopy);
// Releases the block the pointer owns and clears the pointer (nothing when
// either is null).
void upv0_22FreeBuffer(void** pp_Pointer);
template <typename T>
inline void upv0_22FreeBuffer(T** pp_Pointer) {
  if (pp_Pointer == nullptr) return;
  void* pl_Block = *pp_Pointer;
  upv0_22FreeBuffer(&pl_Block);
  *pp_Pointer = nullptr;
}
// Re-entrant tokenizer: a null s continues from *pp_SavePtr.
char* upv0_100StrTok_r(char* pp_String, const char* pp_Delimiters, char** pp_SavePtr);

// Parameter blocks: big-endian word n of a block (0 when it has no RAM
// image), and the bits of vp_Mask in it set to vp_Value with the block
// saved when they change (true then).
u32 upv0_BlockWord(u16 vp_Block, u8 vp_Index);
bool upv0_SaveBlockBits(u16 vp_Block, u8 vp_Index, u32 vp_Mask, u32 vp_Value);

// Text: SIM GSM formats <-> PCC. In PCC the at sign is 0x80 and each GSM
// extension character is one byte of its own (a_upv_ExtensionTable1).
enum : u8 { UPV_DCS_PACKED = 0, UPV_DCS_UNPACKED = 4 };
// vp_GsmLength characters (septets when packed) to at most vp_MaxPCCString
// characters and a 0 (the output holds vp_MaxPCCString + 1 bytes). Returns
// the string length.
u16 upv0_12AllGsmFormatsToPCCFormat(const u8* pp_GsmString, u16 vp_GsmLength, u8* pp_PCCString,
                                    u16 vp_MaxPCCString, u8 vp_DCS);
// A 0-ended PCC string to at most vp_MaxGsmLength bytes; unpacked output is
// padded with 0xFF. Null output: counts only. Returns the bytes written.
u16 upv0_13PCCFormattoAllGsmFormats(const u8* pp_PCCString, u8* pp_GsmString, u16 vp_MaxGsmLength,
                                    u8 vp_DCS);
u16 upv0_14GsmToAsciiFormat(const u8* pp_GsmString, u16 vp_GsmLength, u8* pp_AsciiString, u16 vp_MaxAsciiStr);
u16 upv0_15AsciiToGsmFormat(const u8* pp_AsciiString, u8* pp_GsmString, u16 vp_MaxGsmLength);
u16 upv0_16Coding7BitsToAscii(const u8* pp_GsmString, u16 vp_NbCharacters, u8* pp_AsciiString,
                              u16 vp_MaxAsciiStr);
u16 upv0_17CodingAsciiTo7Bits(const u8* pp_AsciiString, u8* pp_GsmString, u16 vp_MaxGsmLength);
// Coding of a SIM alpha field: 2 (UCS2) for 0x80-0x82, 4 for 0xFF, null or
// bit 7 clear, 255 otherwise.
u8 upv0_7DecodGsmCoding(const u8* pp_GsmString);
// Coding 0 or 4: to PCC; 2: copied (upv0_10); others: level 2 0x66000600, 0.
u16 upv0_6CodingStructuredString(u8 vp_Coding, const u8* pp_GsmString, u16 vp_Length, u8* pp_AsciiString,
                                 u16 vp_MaxAsciiStr);
// Decodes the coding of a SIM alpha field, converts it and returns the coding.
u8 upv0_8DecodGsmFormat(const u8* pp_GsmString, u16 vp_Length, u8* pp_AsciiString, u16 vp_MaxAsciiStr);
// Writes a text into a SIM alpha field of vp_GsmLength bytes; returns the
// bytes written.
u16 upv0_9DecodStringFormat(u8 vp_Alphabet, const u8* pp_AsciiString, u16 vp_MaxAsciiStr, u8* pp_GsmString,
                            u16 vp_GsmLength);
// Output all 0xFF, then the input over its start (an input longer than the
// output: level 2 0x66000A00 and cut). Returns the input length.
u16 upv0_10CompleteEndString(const u8* pp_InputString, u16 vp_MaxInStr, u8* pp_OutputString, u16 vp_MaxOutStr);
void upv0_18SwapBytes(const u8* pp_In, u8* pp_Out, u16 vp_Count);
// SIM nibble-swapped BCD of up to 4 digits: 0x2143 <-> 1234, 0x21F3 <-> 123;
// decoding stops at the first nibble that is not a digit.
u16 upv0_40BcdToDecimal(u16 vp_BcdNumber);
u32 upv0_42ConvDecimalToBcd(u8 vp_NbDigits, u16 vp_DecimalNumber);
// From a SELECT response of vp_Length bytes: file size (bytes 3-4) / record
// length (byte 15); 0 if either is 0 or missing.
u16 upv0_101GetNumberOfRecords(const u8* pp_Data, u16 vp_Length);
// USSD coding scheme of an alphabet: 0 -> 0x0F, 2 -> 0x48, 3 -> 0x68, else 0x44.
void upv0_102ConvertAlphabetToDcs(u8* pp_DCS, u8 v_Alphabet);

// Phone-number checks on PCC strings: 0 = valid, 255 = invalid.
enum : u8 { UPV_VALID = 0, UPV_INVALID = 255 };
u8 upv0_60CheckDigitFormat(const char* pp_String);
u8 upv0_61CheckPhoneNumFormat(const char* pp_String);
u8 upv0_62CheckPhoneNumToNetwork(const char* pp_String);
// "*31#" -> CLIR 0xA1, "#31#" -> 0xA2 (prefix removed), else 0; the number
// up to the first "P", the DTMF string from it (pp_DtmfString holds 45 bytes).
enum : u8 { UPV_CLIR_NONE = 0, UPV_CLIR_SUPPRESS = 0xA1, UPV_CLIR_INVOKE = 0xA2 };
void upv0_63PhoneNumAndDtmfStringToDecodedFormat(const t_upv_PhoneNumberAndDtmf* pp_PhoneNumAndDtmf,
                                                 u8* pp_ClirSelect, t_upv_PhoneNumber* pp_PhoneNum,
                                                 char* pp_DtmfString);
bool upv0_64CheckPhoneNumSize(const char* pp_String, u8 vp_MaxLength);
u8 upv0_65GetBsCode(const void* pp_Message);

// Coding, SIM errors, languages.
void upv0_83DcsDecoding(u8 vp_EncodedDCS, t_upv_DataCodingScheme* pp_DecodedDCS);
// From a MOBI_SAP_ error message (t_sap_MobiErr).
u8 upv0_90DecodeSimErrorCause(const t_MsgHeader* pp_SimFsmMessage);
// Direction 0: SIM code (first letter in the high byte) -> user language
// (255 if absent); 1: user language -> SIM code (0xFFFF if absent).
enum : u8 { UPV_LANG_FROM_SIM = 0, UPV_LANG_TO_SIM = 1 };
void upv0_91DecodLanguage(u16* pp_SimLanguage, u8* pp_UserLanguage, u8 vp_OriginColon);

// Constant tables.
typedef struct st_upv_ExtensionPair {
  u8 v_GsmCode;  // after the escape 0x1B
  u8 v_PccCode;
} t_upv_ExtensionPair;
extern const t_upv_ExtensionPair a_upv_ExtensionTable1[];  // ended by (0xFF, 0xFF)
extern const t_upv_ExtensionPair* const a_upv_ExtensionTables[];
typedef struct st_upv_LanguagePair {
  char a_Code[2];
  u8 v_Language;
} t_upv_LanguagePair;
enum : u8 { UPV_NB_LANGUAGES = 136 };
extern const t_upv_LanguagePair a_upv_TabComparLang[UPV_NB_LANGUAGES];

// ================================================================ upv2: trace

// One-line trace records of the data and MMS modules, by module number:
// each family has its own counter; the MMS families' records are also kept
// in a RAM ring read from memory dumps and may go to the master processor.
enum : u16 { UPV_TRACE_WNET = 57, UPV_TRACE_MMS = 77, UPV_TRACE_MMSPCI = 78, UPV_TRACE_MMSMEDIA = 79,
             UPV_TRACE_MMSSM = 80, UPV_TRACE_MMSNET = 86 };
enum : u32 { UPV_TRACE_TEXT = 1280, UPV_TRACE_WORK = 2576, UPV_RAM_DATA = 245760, UPV_RAM_BUF = 245784,
             UPV_TRACE_PIECE = 512, UPV_MODULE_FILTER = 8, UPV_TRACE_MASTER = 1024, UPV_FILE_NAME = 40 };
// The caller of the record being written.
extern u16 v_upv_ModuleId;
extern char a_upv_FileName[UPV_FILE_NAME];
extern u32 v_upv_LineNumber;
extern u32 logCount, WNETlogCount, MMSlogCount, MMSPCIlogCount, MMSMEDIAlogCount, MMSSMlogCount, MMSNETlogCount;
// Guard "U" x 8, the line, the argument text, guard "U" x 8.
extern u8 gv_UpvBuffer[UPV_TRACE_WORK];
// Size (big-endian u32, 245760), end of the data (big-endian u32), guard,
// the data used circularly, guard.
extern u8 gv_UpvRamBuf[UPV_RAM_BUF];
extern u32 numberOfRamBuf;     // the write index
extern u32 gv_BufPointer[2];   // where the newest and the oldest record of the pass begin
extern u8 statusFlag, standardFlag;
// MMS modules whose records are dropped.
extern u8 a_Mms_ModuleFilter[UPV_MODULE_FILTER];
extern u8 gv_ModuleFilterSize;
extern u8 gb_TraceToMaster;  // 1: the MMS families' records also go to the master
extern char ga_TraceToMaster[UPV_TRACE_MASTER];

// The guards, the RAM ring's size and end (once, at start-up).
void upv2_5InitUpvTrace();
// One record "<module counter> file #line text" of a module, written in a
// region without pre-emption; text beyond 1278 characters is cut (level 2).
void upv2_1SpvTrace(u16 vp_Module, const char* pp_File, u32 vp_Line, const char* pp_Format, ...)
    __attribute__((format(printf, 4, 5)));
#define UPV_TRACE(module, ...) upv2_1SpvTrace((module), __FILE__, __LINE__, __VA_ARGS__)
// A short record "<0xmodule> text" for callers without file context.
void upv2_1SpvTrace2(u16 vp_Module, const char* pp_Format, ...) __attribute__((format(printf, 2, 3)));
// A buffer to the trace output in pieces of 512 bytes (tracing on only).
void DumpingBuffer(u16 vp_Module, const u8* pp_Buffer, u32 vp_Length);
// Guards of the working buffer and of the RAM ring: a damaged one is a
// level 1 report (0x66020600, 0x66020700).
void upv2_6CheckUpvBuffer();
void upv2_7CheckRamTraceBuffer();
// The working buffer's line of vp_Length bytes into the RAM ring, ended by
// LF CR.
void ramdump_Trace(u32 vp_Length);

// ================================================================ upv1: SIM file table

enum : u8 { UPV_NB_FILES = 81 };
// IndexId flags of the access questions.
enum : u16 { UPV_ACCESS_WRITE = 0x8000, UPV_SIM_ONLY = 0x4000 };
// v_Activation, v_Invalidation.
enum : u8 { UPV_STATUS_UNKNOWN = 0, UPV_STATUS_NO = 1, UPV_STATUS_YES = 2 };
// Access conditions.
enum : u8 { UPV_AC_ALWAYS = 0, UPV_AC_CHV1 = 1, UPV_AC_CHV2 = 2, UPV_AC_NEVER = 3, UPV_AC_UNKNOWN = 4 };
// Activation status of a file served from phone memory.
enum : u16 { UPV_PHONE_MEMORY = 0x8000, UPV_PHONE_MEMORY_AVAILABLE = 0x8002 };
// Access codes: low nibble 2 = allowed now.
enum : u8 {
  UPV_ACCESS_NOT_AVAILABLE = 0, UPV_ACCESS_REFUSED = 1, UPV_ACCESS_ALLOWED = 2,
  UPV_ACCESS_CHV1_NEEDED = 0x41, UPV_ACCESS_CHV1_OK = 0x42,
  UPV_ACCESS_CHV2_NEEDED = 0x81, UPV_ACCESS_CHV2_OK = 0x82,
};
constexpr bool upv_AccessGranted(u8 vp_Code) { return (vp_Code & 0x0F) == UPV_ACCESS_ALLOWED; }

// Rows named by the code.
enum : u8 {
  UPV_DF_TELECOM = 1, UPV_DF_GSM = 3, UPV_EF_ICCID = 8, UPV_EF_ELP = 10, UPV_EF_ADN = 11, UPV_EF_FDN = 12,
  UPV_EF_SMS = 13, UPV_EF_SMSR = 16, UPV_EF_SDN = 17, UPV_EF_BDN = 21, UPV_EF_SMSP = 23, UPV_EF_SMSS = 24,
  UPV_EF_ACM = 38, UPV_EF_ECC = 39, UPV_EF_CPHS_INFO = 40, UPV_EF_LP = 49, UPV_EF_IMSI = 50, UPV_EF_SST = 53,
  UPV_EF_ACC = 55, UPV_EF_AD = 58, UPV_SVC_CHV1_DISABLE = 70, UPV_SVC_AOC = 80, UPV_ALL_FILES = 82,
};

typedef struct st_upv_FileStatus {
  u16 v_FileId;  // 0 for the service rows 70-80
  u16 v_Activation : 2;
  u16 v_Invalidation : 2;
  u16 v_InvBit3 : 2;  // 1 = no access while invalidated, 2 = access
  u16 v_Rfu : 1;
  u16 v_MandatoryFile : 1;
  u16 v_AccessRead : 4;
  u16 v_AccessWrite : 4;
} t_upv_FileStatus;

typedef struct st_upv_SimAccessRights {
  u8 v_SimAccess : 2;  // 0 none, 2 normal (follows the table), else no file
  u8 v_Chv1Status : 1;  // 1 = CHV1 verified or disabled
  u8 v_Chv2Status : 1;  // 1 = CHV2 verified
} t_upv_SimAccessRights;
enum : u8 { UPV_SIM_ACCESS_NONE = 0, UPV_SIM_ACCESS_NORMAL = 2 };

extern t_upv_FileStatus a_upv_StatusOfFile[UPV_NB_FILES];
extern u8 v_upv_SimPhase;   // initially 2
extern u8 v_upv_PhaseCPHS;
// EF SST as last read (its first 13 bytes: services 1 to 52, two bits
// each), zeros past the file's end or before a read.
enum : u8 { UPV_SST_BYTES = 13 };
extern u8 a_upv_SstBytes[UPV_SST_BYTES];
extern t_upv_SimAccessRights s_upv_SimAccessRights;

// 0, 1, 2 as v_Activation (with normal access); 0x8000 / 0x8002 for a file
// served from phone memory for this access (not with UPV_SIM_ONLY).
u16 upv1_8ActivationStatus(u16 vp_IndexId);
// Access code; *pp_ProcessId (if given) = the serving process (SAP or SMM).
u8 upv1_9TestSimAccessFile(u16 vp_IndexId, u8* pp_ProcessId);
u8 upv1_13TestAllAccessFiles(u16 vp_IndexId);
bool upv1_19ExistingSimFile(u16 vp_IndexId);
u8 upv1_10AcmFileIncrease();
bool upv1_11FdnRestrictedMode();
bool upv1_12BdnRestrictedMode();
u8 upv1_14FdnChangeMode();

// Requests to SIM access (or SMM); sender instance 0 unless stated.
void upv1_0SimFileEnquireReq(u8 vp_Process, u8 vp_IndexId, u8 vp_LengthPattern, const u8* pp_Pattern);
// From the sender's current instance.
void upv1_5SendBasicCommand(u8 vp_ProcessTx, u8 vp_ProcessRx, t_OperationType vp_Op, u8 vp_IndexId);
void upv1_3SimRecordReadReq(u8 vp_ProcessTx, u8 vp_ProcessRx, t_OperationType vp_Op, u8 vp_IndexId, u8 vp_Record);
void upv1_4SimRecordUpdReq(u8 vp_ProcessTx, u8 vp_ProcessRx, t_OperationType vp_Op, u8 vp_IndexId, u8 vp_Record,
                           u16 vp_Length, const u8* pp_Data, u8 vp_RecordLength);
void upv1_2SimBinaryUpdReq(u8 vp_ProcessTx, u8 vp_ProcessRx, t_OperationType vp_Op, u8 vp_IndexId, u16 vp_Length,
                           const u8* pp_Data, u16 vp_FileLength);
// Guarded requests: sent (true) only when the access is allowed now, to the
// serving process with its primitive (0xC8 read, 0xD0 update, 0xB0 record
// read, 0xB8 record update).
bool upv1_15SimAllowedBinaryReadReq(u8 vp_Process, u8 vp_IndexId);
bool upv1_16SimAllowedBinaryUpdReq(u8 vp_Process, u8 vp_IndexId, u16 vp_Length, const u8* pp_Data,
                                   u16 vp_FileLength);
bool upv1_17SimAllowedRecordReadReq(u8 vp_Process, u8 vp_IndexId, u8 vp_Record);
bool upv1_18SimAllowedRecordUpdReq(u8 vp_Process, u8 vp_IndexId, u8 vp_Record, u16 vp_Length, const u8* pp_Data,
                                   u8 vp_RecordLength);

// The data of a SIM read answer (MOBI_SAP_BINARY_READ_CNF or
// MOBI_SAP_RECORD_READ_CNF, from SIM access or SMM), its length cut to
// what the answer declares and what the message holds.
typedef struct st_upv_SimData {
  u16 v_Length;
  u8 v_RecordNumber;  // record reads
  u8 a_Data[256];
} t_upv_SimData;
t_upv_SimData upv_BinaryReadData(const t_MsgHeader* pp_Msg);
t_upv_SimData upv_RecordReadData(const t_MsgHeader* pp_Msg);

// Records a SELECT answer of vp_Length bytes (null: not found). Bytes that
// the answer lacks count as 0.
void upv1_20FileStatusUpdate(const u8* pp_Data, u8 vp_IndexId, u16 vp_Length);
// Availability from EF SST (53) or the CPHS information file (40).
void upv1_6SmcSvcSetup(u8 vp_IndexId, const u8* pp_Data, u16 vp_LengthData);
// Sets v_Activation of a group of rows, then refreshes the master's copy.
void upv1_7ServicesInit(u8 vp_IndexID, u8 vp_InitType);
// Copies row 12, 17 or 70 into the shared security record.
void upv1_21FileStatus_DPRAMUpdate(u8 vp_IndexId);

// ================================================================ upv3: BCD numbers

// Nibbles: 0-9, 0xA "*", 0xB "#", 0xC "P" (pause, also "W"), 0xD "?",
// 0xE skipped, 0xF filler.
extern const char a_upv_BcdToAscii[16];
u8 upv3_1AsciiToBcdArray(char vp_Char);
// Packs the digit characters two per byte into a buffer of vp_MaxLenBcdNumber
// bytes filled with 0xFF. Returns the bytes used.
u8 upv3_3StrToBcd(const char* pp_String, u8* pp_BcdNumber, u8 vp_MaxLenBcdNumber);
// Unpacks vp_BcdLength bytes into at most vp_MaxLenStrNumber characters and
// a 0 (the output holds vp_MaxLenStrNumber + 1 bytes). Returns the length.
u8 upv3_2BcdToStr(const u8* pp_BcdNumber, u8 vp_BcdLength, char* pp_String, u8 vp_MaxLenStrNumber);
u8 upv3_4BcdToStrWithDtmf(const u8* pp_BcdNumber, u8 vp_BcdLength, char* pp_String, u8 vp_MaxLenStrNumber,
                          u8 vp_IsDtmfOnly);

// BCD number buffers: length byte, TON/NPI, digits. The readers take the
// size of the field that holds the buffer (length byte included) and never
// read past it.
u8 upv3_20BcdToPhoneNum(const u8* pp_BcdNumber, u8 vp_BcdSize, t_upv_PhoneNumber* pp_PhoneNumber,
                        u8 vp_MaxStrLength);
u8 upv3_25BcdToPhoneNumAndDtmf(const u8* pp_BcdNumber, u8 vp_BcdSize, t_upv_PhoneNumberAndDtmf* pp_PhoneNumber,
                               u8 vp_MaxStrLength);
u8 upv3_28BcdToSsString(const u8* pp_BcdNumber, u8 vp_BcdSize, t_upv_SsString* pp_SsString, u8 vp_MaxStrLength);
// Writers: the buffer of vp_MaxLenBcdNumber bytes is filled with 0xFF;
// returns byte 0 (0 for an empty number).
u8 upv3_21PhoneNumToBcd(t_upv_PhoneNumber* pp_String, u8* pp_BcdNumber, u8 vp_MaxLenBcdNumber);
u8 upv3_22PhoneNumberAndDtmfToBcd(t_upv_PhoneNumberAndDtmf* pp_String, u8* pp_BcdNumber, u8 vp_MaxLenBcdNumber);
u8 upv3_24SsStringToBcd(t_upv_SsString* pp_String, u8* pp_BcdNumber, u8 vp_MaxLenBcdNumber);

// Hook run on a number read from BCD (initially upv3_11GsmStringType).
typedef void (*t_upv_CheckGsmString)(t_upv_PhoneNumber* pp_PhoneNumber);
extern t_upv_CheckGsmString p_upv_CheckGsmString;
void upv3_10StdTonNpi(t_upv_PhoneNumber* pp_PhoneNumber);
void upv3_11GsmStringType(t_upv_PhoneNumber* pp_GsmString);
void upv3_12AddInterCharacter(t_upv_PhoneNumber* pp_PhoneNumber);
void upv3_13RemoveInterCharacter(t_upv_PhoneNumber* pp_PhoneNumber);
void upv3_70ResetPhoneNumber(t_upv_PhoneNumber* pp_PhoneNumber);
void upv3_40CopyPhoneNumber(const t_upv_PhoneNumber* pp_Source, t_upv_PhoneNumber* pp_Target);
void upv3_44CopyPhoneNumAndDtmf(const t_upv_PhoneNumberAndDtmf* pp_Source, t_upv_PhoneNumberAndDtmf* pp_Target);
void upv3_45CopySsString(const t_upv_SsString* pp_Source, t_upv_SsString* pp_Target);
// Copy cut at the first "P", into at most vp_OutSize bytes with the 0.
void upv3_23RemoveDtmf(const char* pp_In, char* pp_Out, u16 vp_OutSize);

// Number of matching digits, 0 = no match. vp_Included 255: number 2 must
// be a prefix of number 1; otherwise compared from the end.
enum : u8 { UPV_CMP_PREFIX = 255 };
u8 upv3_30CmpPhoneNumber(const char* pp_PhoneNum1, const char* pp_PhoneNum2, u8 vp_Included);
extern u8 v_upv_NbFloatingDigits;  // 255 until the first comparison
// Comparison of a text with a stored number for fixed dialling and the
// phonebook's number searches: 0 = different, else a score (initially
// upv3_30CmpPhoneNumber: plain numbers only). Length 255: the text must
// begin with the number.
typedef u8 (*t_upv_CmpGsmString)(const char* pp_String, const char* pp_Number, u8 vp_Length);
extern t_upv_CmpGsmString p_upv_CmpGsmString;

// Subaddresses: {length, type, AFI, data}.
void upv3_26SubAdrToStr(const u8* pp_CapiSubAdr, t_upv_SubAddress* pp_AppiSubAdr);
u8 upv3_27StrToSubAdr(const t_upv_SubAddress* pp_AppiSubAdr, u8* pp_CapiSubAdr, u8 vp_MaxLenSubaddress);
u8 upv3_32CmpSubAddress(const t_upv_SubAddress* pp_SubAdr1, const t_upv_SubAddress* pp_SubAdr2);
void upv3_41CopySubAddress(const t_upv_SubAddress* pp_Source, t_upv_SubAddress* pp_Target);
void upv3_71ResetSubAddress(t_upv_SubAddress* pp_SubAddress);

// Bearer capabilities.
void upv3_72ResetBearer(t_upv_Bc* pp_Bc);
void upv3_42BearerCapability(const t_upv_Bc* pp_In, t_upv_Bc* pp_Out);
void upv3_43CopyBcList(const t_upv_BcList* pp_In, t_upv_BcList* pp_Out);
u8 upv3_60GetTransInfoElement(const t_upv_Bc* pp_Bc);
u8 upv3_62GetBcListType(const t_upv_BcList* pp_BcList);
u8 upv3_63GetUserRate(const t_upv_Bc* pp_Bc);
void upv3_61SetBearerCapability(u8 vp_TransInfoElement, t_upv_Bc* pp_Bc);

// PLMN words: MCC = byte 0 << 8 | 0xF0 | MCC digit 3; MNC = byte 2 (two
// digits) or byte 2 << 8 | 0xF0 | MNC digit 3; 0xFFFF = none.
enum : u16 { UPV_NO_PLMN = 0xFFFF };
void upv3_50GetPlmnElements(u8 vp_Length, const u8* pp_Plmn, u16* pp_Mcc, u16* pp_Mnc);
void upv3_51SavePlmnElements(u16 vp_Mcc, u16 vp_Mnc, u8* pp_Length, u8* pp_Plmn);
// Against the IMSI of parameter block 0x0F4B.
bool upv3_52IsHomePlmn(u16 vp_Mcc, u16 vp_Mnc);

// ================================================================ upv5: UCS2 alpha formats

// SIM alpha formats: 0x80 big-endian pairs; 0x81 count, base byte (base =
// byte << 7), characters; 0x82 count, 16-bit base, characters. Characters
// below 0x80 are GSM default alphabet, others base + (c & 0x7F). The
// application form: format byte; for 0x80 the count then the pairs, for
// 0x81 and 0x82 the SIM bytes after the format byte.
enum : u8 { UPV_UCS2_80 = 0x80, UPV_UCS2_81 = 0x81, UPV_UCS2_82 = 0x82 };

void upv5_10GsmRecChrToUcs2RecChr(u8 vp_Char, u8* pp_Ucs2);
void upv5_14GsmAppiChrToUcs2RecChr(u8 vp_Char, u8* pp_Ucs2);
// Expand a SIM 0x81 / 0x82 string of vp_InLength bytes to the 0x80 form in
// vp_OutLength bytes; returns the characters written.
u16 upv5_0Type81ToType80(u8* pp_Out, const u8* pp_In, u16 vp_OutLength, u16 vp_InLength);
u16 upv5_1Type82ToType80(u8* pp_Out, const u8* pp_In, u16 vp_OutLength, u16 vp_InLength);
u16 upv5_2AllUcs2RecStrToUcs2RecStrType80(u8* pp_Out, const u8* pp_In, u16 vp_OutLength, u16 vp_InLength);
u16 upv5_5GetLengthUcs2RecStrInChar(const u8* pp_String, u16 vp_MaxLength);
// SIM alpha without its format byte (given as vp_Type) to the application form.
void upv5_3Ucs2RecStrToUcs2AppiStr(u8* pp_Out, const u8* pp_In, u16 vp_OutLength, u16 vp_InLength, u8 vp_Type);
// The application form back to the SIM bytes after the format byte; returns
// the bytes copied.
u16 upv5_4AppiToUcs2WithoutTypeByte(u8* pp_Out, const u8* pp_Appi, u16 vp_OutLength, u16 vp_MaxLength);
// The 0x80 form with the character count in place of the format byte.
void upv5_6Ucs2AppiStrToUcs2RecStrType80WithLength(u8* pp_Out, const u8* pp_Appi, u16 vp_OutLength,
                                                   u16 vp_MaxLength);
// pp_Out holds 2 x count + 1 bytes.
void upv5_7AppiToUcs2Type80ForGUI(u8* pp_Out, const u8* pp_Appi);
// 0x80 and 0x00 c for each character; 0 when all fitted or the output is
// full, else the index of the first character above 0x7F.
u16 upv5_9AsciiRecStrToUcs2RecStr(const u8* pp_AsciiString, u8* pp_Ucs2String, u16 vp_Ucs2MaxLength);

// Alphabetical weights (0xFFFE: none).
enum : u16 { UPV_NO_WEIGHT = 0xFFFE };
void upv5_11InitUCSHashTable();
u16 upv5_12IsUCS2CharInRange(u16 vp_Char);
u16 upv5_13GetPCCAlphabeticalWeight(u16 vp_Char);

typedef struct st_upv_SpecifChar {
  u8 v_Code;
  u8 v_Ucs2High;
  u8 v_Ucs2Low;
} t_upv_SpecifChar;
extern const t_upv_SpecifChar ar_upv_SpecifCharUcs2[];  // ended by code 0xFF
extern const t_upv_SpecifChar a_upv_PccToUcs2Table[];   // ended by code 0xFF

typedef struct st_upv_AlphaUCS2Char {
  u16 v_UCS2Character;
  u16 v_AlphabeticalWeight;
} t_upv_AlphaUCS2Char;
enum : u16 { UPV_NB_ALPHA_CHARS = 527 };
extern const t_upv_AlphaUCS2Char ar_upv_AlphaUCS2Chars[UPV_NB_ALPHA_CHARS];

typedef struct st_upv_AlphaUCS2Range {
  u16 v_LowUCS2Boundary;
  u16 v_HighUCS2Boundary;
  u16 v_AlphabeticalWeight;
} t_upv_AlphaUCS2Range;
enum : u8 { UPV_NB_ALPHA_RANGES = 7 };
extern const t_upv_AlphaUCS2Range ar_upv_AlphaUCS2Ranges[UPV_NB_ALPHA_RANGES];

typedef struct st_upv_HashUCS2 {
  u16 v_UCS2Value;
  u16 v_IndexInUCS2Table;
} t_upv_HashUCS2;
enum : u8 { UPV_HASH_LINES = 11 };
extern t_upv_HashUCS2 a_upv_HashTableUCS2[UPV_HASH_LINES];
