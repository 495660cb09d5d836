// SMS supervisor, process SPM (39, task 14): short messages for the
// applications, the SIM's message store (EF SMS, SMSR, SMSP, SMSS, VMWI),
// sending and receiving through the CM router. This header holds its
// APPI_SMS_ interface, the decoded message records, and the TPDU and
// user-data coders (spm2, spm4) that other processes call in their own task.
//
// APPI_SMS_ bodies follow the 12-byte header and cross the processor link
// unchanged: the byte offsets asserted below are part of the format.
#pragma once

#include <cstddef>

#include "rtkproc.h"
#include "upvi.h"

// ---------------------------------------------------------------- operation types

enum : t_OperationType {
  APPI_SMS_SERVICES_REQ = 0x2700,
  APPI_SMS_SERVICES_CNF = 0x2701,
  APPI_SMS_SERVICES_IND = 0x2703,
  APPI_SMS_SENDING_TIMER = 0x2706,
  APPI_SMS_SEND_MSG_REQ = 0x2708,
  APPI_SMS_SEND_MSG_CNF = 0x2709,
  APPI_SMS_SEND_MSG_ERR = 0x270A,
  APPI_SMS_SEND_MSG_PDU_REQ = 0x2710,
  APPI_SMS_SEND_MSG_PDU_CNF = 0x2711,
  APPI_SMS_SEND_MSG_PDU_ERR = 0x2712,
  APPI_SMS_SEND_CMD_REQ = 0x2718,
  APPI_SMS_RECEIVE_MSG_IND = 0x2723,
  APPI_SMS_RECEIVE_MSG_PDU_IND = 0x272B,
  APPI_SMS_RECEIVE_STATUS_REPORT_IND = 0x2733,
  APPI_SMS_WAITING_IND = 0x273B,
  APPI_SMS_NO_WAITING_IND = 0x2743,
  APPI_SMS_READ_MSG_REQ = 0x2748,
  APPI_SMS_READ_MSG_CNF = 0x2749,
  APPI_SMS_READ_MSG_ERR = 0x274A,
  APPI_SMS_READ_NEXT_MSG_REQ = 0x2750,
  APPI_SMS_READ_PREVIOUS_MSG_REQ = 0x2758,
  APPI_SMS_READ_MSG_PDU_REQ = 0x2760,
  APPI_SMS_READ_MSG_PDU_CNF = 0x2761,
  APPI_SMS_READ_MSG_PDU_ERR = 0x2762,
  APPI_SMS_DELETE_MSG_REQ = 0x2768,
  APPI_SMS_DELETE_MSG_CNF = 0x2769,
  APPI_SMS_DELETE_MSG_ERR = 0x276A,
  APPI_SMS_SAVE_MSG_REQ = 0x2770,
  APPI_SMS_SAVE_MSG_CNF = 0x2771,
  APPI_SMS_SAVE_MSG_ERR = 0x2772,
  APPI_SMS_SAVE_MSG_PDU_REQ = 0x2778,
  APPI_SMS_SAVE_MSG_PDU_CNF = 0x2779,
  APPI_SMS_SAVE_MSG_PDU_ERR = 0x277A,
  APPI_SMS_STATUS_MSG_LIST_REQ = 0x2780,
  APPI_SMS_STATUS_MSG_LIST_CNF = 0x2781,
  APPI_SMS_STATUS_MSG_LIST_ERR = 0x2782,
  APPI_SMS_STATUS_MSG_LIST_IND = 0x2783,
  APPI_SMS_READ_PARAM_REQ = 0x2788,
  APPI_SMS_READ_PARAM_CNF = 0x2789,
  APPI_SMS_READ_PARAM_ERR = 0x278A,
  APPI_SMS_READ_PARAM_PROFILE_INFO_REQ = 0x2790,
  APPI_SMS_READ_PARAM_PROFILE_INFO_CNF = 0x2791,
  APPI_SMS_READ_PARAM_PROFILE_INFO_ERR = 0x2792,
  APPI_SMS_READ_NEXT_PARAM_REQ = 0x2798,
  APPI_SMS_READ_PREVIOUS_PARAM_REQ = 0x27A0,
  APPI_SMS_DELETE_PARAM_REQ = 0x27A8,
  APPI_SMS_DELETE_PARAM_CNF = 0x27A9,
  APPI_SMS_DELETE_PARAM_ERR = 0x27AA,
  APPI_SMS_SAVE_PARAM_REQ = 0x27B0,
  APPI_SMS_SAVE_PARAM_CNF = 0x27B1,
  APPI_SMS_SAVE_PARAM_ERR = 0x27B2,
  APPI_SMS_STATUS_PARAM_LIST_REQ = 0x27B8,
  APPI_SMS_STATUS_PARAM_LIST_CNF = 0x27B9,
  APPI_SMS_STATUS_PARAM_LIST_ERR = 0x27BA,
  APPI_SMS_SEARCH_RECORD_SMSP_REQ = 0x27C0,
  APPI_SMS_SEARCH_RECORD_SMSP_CNF = 0x27C1,
  APPI_SMS_SEARCH_RECORD_SMSP_ERR = 0x27C2,
  APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_REQ = 0x27C8,
  APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_CNF = 0x27C9,
  APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_ERR = 0x27CA,
  APPI_SMS_PP_DATA_DOWNLOAD_IND = 0x27D3,
  APPI_SMS_PP_DATA_DOWNLOAD_RSP = 0x27D4,
  APPI_SMS_PP_DATA_DOWNLOAD_RJT = 0x27D5,
  APPI_SMS_RECEIVE_MSG_WAP_IND = 0x27DB,
  APPI_SMS_ABORT_REQ = 0x27E8,

  SPV_SMS_START_INIT_SMS_REQ = 0x62B8,
  SPV_SMS_START_INIT_SMSS_REQ = 0x62C0,
  SPV_SMS_START_INIT_SMSP_REQ = 0x62C8,
  SPV_SMS_START_INIT_SMSR_REQ = 0x62D0,
  SPV_SMS_START_INIT_VMWI_REQ = 0x62D8,
};

// ---------------------------------------------------------------- values

// Record status (v_Status); a status report on the SIM is 1 or 3 with an
// SMS-STATUS-REPORT TPDU.
enum : u8 {
  SPM_FREE = 0, SPM_READ = 1, SPM_TO_BE_READ = 3, SPM_SENT = 5, SPM_TO_BE_SENT = 7, SPM_SR_READ = 25,
  SPM_SR_TO_BE_READ = 27, SPM_STATUS_UNKNOWN = 255,
};
// Start-up identifiers.
enum : u8 { SPM_INIT_SMS = 23, SPM_INIT_SMSS = 24, SPM_INIT_SMSP = 25, SPM_INIT_SMSR = 26, SPM_INIT_VMWI = 27 };
// IndexIds of the message files.
enum : u8 { SPM_EF_SMS = 13, SPM_EF_SMSR = 16, SPM_EF_SMSP = 23, SPM_EF_SMSS = 24, SPM_EF_VMWI = 48,
            SPM_SVC_PP_DOWNLOAD = 72 };
// Sizes.
enum : u8 {
  SPM_NB_SMS = 100, SPM_NB_SMSP = 50, SPM_RECORD_LENGTH = 176, SPM_PDU_MAX = 177, SPM_UD_MAX = 161,
  SPM_ADDRESS_MAX = 12, SPM_SMSP_FIXED = 28, SPM_ALPHA_MAX = 51,
};
// Time formats of spm2_13DecodeTimeInfo / spm2_41EncodeTimeInfo.
enum : u8 { SPM_TIME_ABSOLUTE = 1, SPM_TIME_RELATIVE = 2 };
// Decoding format: raw user data (as received) or the basic form.
enum : u8 { SPM_UD_RAW = 0, SPM_UD_BASIC = 1 };
// PID / class "none".
enum : u8 { SPM_NONE = 255 };
// Types of spm2_155GetTypePDU.
enum : u8 { SPM_PDU_DELIVER = 0, SPM_PDU_SUBMIT = 1, SPM_PDU_OTHER = 2 };
// Selectors of spm2_100ExtractElementInEncodedSms.
enum : u8 { SPM_EL_FLAGS = 0, SPM_EL_ORIGINATOR = 1, SPM_EL_DCS = 2, SPM_EL_MR = 3, SPM_EL_DESTINATION = 4,
            SPM_EL_SCA = 5, SPM_EL_SCTS = 6, SPM_EL_USER_DATA = 7 };

// ---------------------------------------------------------------- decoded records

typedef struct st_spm_ProtocolIdentifier {
  u8 v_MsgType;          // bits 5-0 of 01xxxxxx, 255 none
  u8 v_TelematicDevice;  // bits 4-0 of 001xxxxx, 255 none
} t_spm_ProtocolIdentifier;

typedef struct st_spm_DataCodingScheme {
  u8 v_Alphabet;  // 0 GSM 7-bit, 1 8-bit, 2 UCS2
  u8 v_Class;     // 0-3, 4 none
} t_spm_DataCodingScheme;

typedef struct st_spm_AbsoluteTime {
  char a_Year[3], a_Month[3], a_Day[3], a_Hour[3], a_Minute[3], a_Second[3], a_TimeZone[3];
  char a_DiffSign[2];
  u8 v_Gap;
} t_spm_AbsoluteTime;

typedef struct st_spm_RelativeTime {
  u8 v_NbMinutes, v_NbHours, v_NbDays, v_NbWeeks;
} t_spm_RelativeTime;

typedef union un_spm_TimeInfo {
  t_spm_AbsoluteTime s_AbsTime;
  t_spm_RelativeTime s_RelTime;
  u8 a_Raw[24];
} t_spm_TimeInfo;
static_assert(sizeof(t_spm_TimeInfo) == 24);

typedef struct st_spm_ConcatInfo {
  u8 v_ConcatFlag, v_ConcatMsgRef, v_MaxConcatMsg, v_ConcatSequencePos;
} t_spm_ConcatInfo;

// First octets: the octet's bits kept in place (spm2_111DecodeByte1).
enum : u8 { SPM_B1_RP = 0x80, SPM_B1_UDHI = 0x40, SPM_B1_SRR = 0x20, SPM_B1_VPF = 0x18, SPM_B1_MMS = 0x04,
            SPM_B1_RD = 0x04 };

typedef struct st_spm_DeliverMessageTPDU {
  u8 v_BitFieldByte1;
  u8 v_Gap;
  t_upv_ShortPhoneNumber s_OriAdd;
  t_spm_ProtocolIdentifier s_PID;
  t_spm_DataCodingScheme s_DCS;
  t_spm_TimeInfo u_SCTS;
  u8 a_Rfu[10];
  t_spm_ConcatInfo s_ConcatInfo;
  char a_UserData[SPM_UD_MAX];
} t_spm_DeliverMessageTPDU;

typedef struct st_spm_SubmitMessageTPDU {
  u8 v_BitFieldByte1;
  u8 v_MsgRef;
  t_upv_ShortPhoneNumber s_DestAdd;
  t_spm_ProtocolIdentifier s_PID;
  t_spm_DataCodingScheme s_DCS;
  t_spm_TimeInfo u_VP;
  u8 a_Rfu[10];
  t_spm_ConcatInfo s_ConcatInfo;
  char a_UserData[SPM_UD_MAX];
} t_spm_SubmitMessageTPDU;

typedef struct st_spm_StatusReportTPDU {
  u8 v_BitFieldByte1;
  u8 v_MsgRef;
  t_upv_ShortPhoneNumber s_RecipAdd;
  t_spm_TimeInfo u_SCTS;
  t_spm_TimeInfo u_DT;
  u8 v_PreviousMsgStatus;  // TP-Status
} t_spm_StatusReportTPDU;

typedef union un_spm_SmsTPDU {
  t_spm_DeliverMessageTPDU s_Deliver;
  t_spm_SubmitMessageTPDU s_Submit;
  t_spm_StatusReportTPDU s_StatusReport;
  u8 a_Raw[232];
} t_spm_SmsTPDU;
static_assert(sizeof(t_spm_SmsTPDU) == 232);
static_assert(offsetof(t_spm_DeliverMessageTPDU, s_ConcatInfo) == 64);
static_assert(offsetof(t_spm_SubmitMessageTPDU, a_UserData) == 68);

typedef struct st_spm_Sms {
  u8 v_Status;  // 0 invalid or free
  u8 a_Gap[3];
  t_upv_ShortPhoneNumber s_ServCentAdd;
  t_spm_SmsTPDU u_SmsTPDU;
} t_spm_Sms;

// EF SMSP parameter indicators: a bit set means the parameter is absent.
enum : u8 { SPM_PI_DEST = 0x01, SPM_PI_SCA = 0x02, SPM_PI_PID = 0x04, SPM_PI_DCS = 0x08, SPM_PI_VP = 0x10 };

typedef struct st_spm_Smsp {
  u8 v_Alphabet;  // 2 UCS2, 4 GSM
  char a_AlphaId[SPM_ALPHA_MAX];
  u8 s_ParamIndicators;
  u8 v_Gap;
  t_upv_ShortPhoneNumber s_DestAdd;
  t_upv_ShortPhoneNumber s_ServCentAdd;
  t_spm_ProtocolIdentifier s_PID;
  t_spm_DataCodingScheme s_DCS;
  t_spm_TimeInfo u_VP;
  u8 a_Rfu[6];
} t_spm_Smsp;
static_assert(sizeof(t_spm_Smsp) == 136);

// ---------------------------------------------------------------- APPI_SMS_ bodies

typedef struct st_spm_AppiSendMsgReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_RestrictionCmd;
  u8 v_Gap;
  u8 v_MessageNumber;
  u8 v_BearerType;  // 0 GSM, 1 GPRS preferred
  u8 v_MessageStatus;
  u8 a_Gap[3];
  t_upv_ShortPhoneNumber s_ServCentAdd;
  t_spm_SmsTPDU u_MsgTPDU;
} t_spm_AppiSendMsgReq;
static_assert(offsetof(t_spm_AppiSendMsgReq, s_ServCentAdd) == 20 && offsetof(t_spm_AppiSendMsgReq, u_MsgTPDU) == 44);

typedef struct st_spm_AppiSendMsgCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_MessageNumber;
  u8 a_Gap[3];
  u8 v_BearerType;
  u8 v_MessageStatus;
  u8 a_Gap2[2];
  t_upv_ShortPhoneNumber s_ServCentAdd;
  t_spm_SmsTPDU u_MsgTPDU;
} t_spm_AppiSendMsgCnf;
static_assert(offsetof(t_spm_AppiSendMsgCnf, v_BearerType) == 16 && offsetof(t_spm_AppiSendMsgCnf, u_MsgTPDU) == 44);

typedef struct st_spm_AppiSendMsgErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 a_Gap[2];
  u8 v_BearerType;
  u8 v_MessageStatus;
  u8 a_Gap2[2];
  t_upv_ShortPhoneNumber s_ServCentAdd;
  t_spm_SmsTPDU u_MsgTPDU;
  t_upv_AlphaId s_AlphaId;
} t_spm_AppiSendMsgErr;
static_assert(offsetof(t_spm_AppiSendMsgErr, s_AlphaId) == 276);

typedef struct st_spm_AppiSendMsgPduReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_RestrictionCmd;
  u8 v_BearerType;
  u8 a_LengthAndMessagePdu[SPM_PDU_MAX];
} t_spm_AppiSendMsgPduReq;

typedef struct st_spm_AppiSendMsgPduCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_BearerType;
  u8 a_LengthAndMessagePdu[SPM_PDU_MAX];
} t_spm_AppiSendMsgPduCnf;

typedef struct st_spm_AppiSendMsgPduErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_BearerType;
  u8 a_LengthAndMessagePdu[SPM_PDU_MAX];
  t_upv_AlphaId s_AlphaId;
} t_spm_AppiSendMsgPduErr;
static_assert(offsetof(t_spm_AppiSendMsgPduErr, s_AlphaId) == 192);

typedef struct st_spm_AppiReceiveMsgInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_BearerType;
  u8 v_ExtendedMsg;
  u8 v_PosInSim;
  u8 v_MessageStatus;
  u8 v_ReplacedATypeReplace;
  u8 a_Gap[3];
  u16 v_PortAddressSource;
  u16 v_PortAddressDestination;
  u8 v_PortAddressPresent;
  u8 a_Gap2[3];
  t_upv_ShortPhoneNumber s_ServCentAdd;
  t_spm_SmsTPDU u_MsgTPDU;
  u8 v_WhichInfo;
  u8 a_Gap3[3];
  u8 u_Info[32];
} t_spm_AppiReceiveMsgInd;
static_assert(offsetof(t_spm_AppiReceiveMsgInd, u_MsgTPDU) == 52 && offsetof(t_spm_AppiReceiveMsgInd, u_Info) == 288);

typedef struct st_spm_AppiReceiveMsgPduInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_BearerType;
  u8 v_PosInSim;
  u8 v_MessageStatus;
  u8 a_LengthAndMessagePdu[SPM_PDU_MAX];
} t_spm_AppiReceiveMsgPduInd;

typedef struct st_spm_AppiWaitingInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_PosInSim, v_TypeMsgWaiting, v_NbMsgWaiting, v_Line, v_IconStatus, v_MsgSendStep, v_ModeWaitingInd;
} t_spm_AppiWaitingInd;

typedef struct st_spm_AppiSmsPpDownloadInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_LengthPdu;
  u8 a_EncodedSca[SPM_ADDRESS_MAX];
  u8 a_EncodedTpdu[SPM_RECORD_LENGTH];
} t_spm_AppiSmsPpDownloadInd;
static_assert(offsetof(t_spm_AppiSmsPpDownloadInd, a_EncodedTpdu) == 25);

typedef struct st_spm_SimAck {
  u8 v_LengthAck;
  u8 a_DataAck[128];
} t_spm_SimAck;

typedef struct st_spm_AppiSmsPpDownloadRsp {
  t_upv_AppiMsgHeader s_Header;
  t_spm_SimAck s_SimAck;
} t_spm_AppiSmsPpDownloadRsp;

typedef struct st_spm_AppiSmsPpDownloadRjt {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 a_Gap[2];
  t_spm_SimAck s_SimAck;
} t_spm_AppiSmsPpDownloadRjt;

enum : u8 { SPM_WAP_DATA = 160 };
typedef struct st_spm_AppiReceiveMsgWapInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_LengthWap;
  u8 a_DataWap[SPM_WAP_DATA];
  u8 v_Gap;
  u16 v_DatagramRefNo;
  u8 v_TotalSegment;
  u8 v_SegmentCount;
} t_spm_AppiReceiveMsgWapInd;
static_assert(offsetof(t_spm_AppiReceiveMsgWapInd, v_DatagramRefNo) == 174);

typedef struct st_spm_AppiReadMsgReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_MsgId, v_ListId, v_ListStatus, v_ConcatSequencePos, v_ConcatMsgRef, v_PosInSim;
} t_spm_AppiReadMsgReq;

typedef struct st_spm_AppiReadMsgCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_MsgId, v_ListId, v_ListStatus, v_PosInSim;
  u8 v_MessageStatus;
  u8 a_Gap[3];
  t_upv_ShortPhoneNumber s_ServCentAdd;
  t_spm_SmsTPDU u_MsgTPDU;
} t_spm_AppiReadMsgCnf;
static_assert(offsetof(t_spm_AppiReadMsgCnf, u_MsgTPDU) == 44);

typedef struct st_spm_AppiReadMsgPduCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_MsgId, v_ListId, v_ListStatus, v_PosInSim;
  u8 a_StatusAndMessagePdu[SPM_RECORD_LENGTH];
} t_spm_AppiReadMsgPduCnf;

typedef struct st_spm_AppiListErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect, v_Cause, v_MsgId, v_ListId, v_ListStatus;
} t_spm_AppiListErr;

typedef struct st_spm_AppiPosInSimErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect, v_Cause, v_PosInSim;
} t_spm_AppiPosInSimErr;

typedef struct st_spm_AppiSaveMsgReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_PosInSim;
  u8 a_Gap[3];
  u8 v_MessageStatus;
  u8 a_Gap2[3];
  t_upv_ShortPhoneNumber s_ServCentAdd;
  t_spm_SmsTPDU u_MsgTPDU;
} t_spm_AppiSaveMsgReq;
static_assert(offsetof(t_spm_AppiSaveMsgReq, u_MsgTPDU) == 44);

typedef struct st_spm_AppiSaveMsgPduReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_PosInSim;
  u8 a_StatusAndMessagePdu[SPM_RECORD_LENGTH];
} t_spm_AppiSaveMsgPduReq;

typedef struct st_spm_AppiSaveParamReqReadParamCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_PosInSim;
  u8 v_DefaultParamId;
  u8 a_Gap[2];
  t_spm_Smsp s_Smsp;
} t_spm_AppiSaveParamReqReadParamCnf;

typedef struct st_spm_AppiReadSaveParamErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect, v_Cause, v_PosInSim, v_DefaultParamId;
} t_spm_AppiReadSaveParamErr;

typedef struct st_spm_AppiErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect, v_Cause;
} t_spm_AppiErr;

typedef struct st_spm_AppiSmsp {
  t_upv_AppiMsgHeader s_Header;
  u8 v_PosInSim;
  u8 a_Gap[3];
  t_spm_Smsp s_Smsp;
} t_spm_AppiSmsp;

typedef struct st_spm_AppiSetNewMsgToStatusReadReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_PosInSim;
  u8 v_MenuId;
  u16 v_MenuIndex;
  t_upv_ShortPhoneNumber s_DestAdd;
  u16 a_PosList[12];
} t_spm_AppiSetNewMsgToStatusReadReq;
static_assert(offsetof(t_spm_AppiSetNewMsgToStatusReadReq, a_PosList) == 40);

typedef struct st_spm_AppiSmsServicesInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_ServiceBloc;
  u8 a_AccConditions[20];
  u8 a_Gap[3];
  t_spm_Smsp s_Smsp;
} t_spm_AppiSmsServicesInd;
static_assert(offsetof(t_spm_AppiSmsServicesInd, s_Smsp) == 36);

typedef struct st_spm_AppiStatusMsgListInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_NbFreeRecords, v_NbRecords, v_NbCompleteMsg, v_NbToBeReadRecords, v_NbReadRecords, v_NbToBeSentRecords,
      v_NbSentRecords, v_NbUcs2Msg;
} t_spm_AppiStatusMsgListInd;

// ---------------------------------------------------------------- coders (spm2, spm4)

// The special-message table of the message being decoded: entry 0 voice,
// 1 fax, 2 e-mail, 3 other.
enum : u8 { SPM_WI_NONE = 0, SPM_WI_ACTIVE = 1, SPM_WI_INACTIVE = 2 };
enum : u8 { SPM_STORE_NO_OPINION = 0, SPM_STORE = 1, SPM_DISCARD = 2 };
typedef struct st_spm_SpecialMsg {
  u8 v_WaitingIndication;
  u8 v_MsgToBeStored;
  u8 v_Line;  // 1 line 1, 2 line 2, 0 not given
  u8 v_NbMsgWaiting;
} t_spm_SpecialMsg;
enum : u8 { SPM_NB_SPECIAL = 4 };
extern t_spm_SpecialMsg a_spm_SpecialMsg[SPM_NB_SPECIAL];
extern bool v_spm_CompressedUserData;
extern u8 v_spm_EncodedPID, v_spm_EncodedDCS;
extern bool v_spm_no_user_data;
// The SMSP record's alpha length (record length - 28).
extern u8 v_spm_SmspAlphaIdLength;

void spm2_2ResetSpecialMsg();

// {SC address length, SC address, TPDU} of vp_Length bytes: a length-prefixed
// PDU without its first byte, or a record without its status byte. Never
// reads past vp_Length; a field that does not fit gives status 0.
// vp_Status 255: unknown (received).
void spm2_5DecodeSms(const u8* pp_EncodedSms, u16 vp_Length, t_spm_Sms* pp_DecodedSms, u8 vp_Status,
                     u8 vp_DecodingFormat);
// Writes a length-prefixed PDU (177 bytes); status 1 or 3 gives a DELIVER,
// any other a SUBMIT. Returns byte 0 + 1 (0 when it does not fit).
u16 spm2_35EncodeSms(const t_spm_Sms* pp_DecodedSms, u8* pp_EncodedSms);

// EF SMSP records of v_spm_SmspAlphaIdLength + 28 bytes.
void spm2_6DecodeSmsp(const u8* pp_Record, u16 vp_Length, t_spm_Smsp* pp_Smsp);
void spm2_79EncodeSmsp(const t_spm_Smsp* pp_Smsp, u8* pp_Record);

// TP addresses (digit count, type, BCD or packed 7-bit text). The decoder
// reads at most vp_Length bytes and returns the bytes used (0: invalid).
u8 spm2_10DecodeTPDUAddress(const u8* pp_Address, u16 vp_Length, t_upv_ShortPhoneNumber* pp_Number);
// Writes at most 12 bytes; returns the bytes written (0 for no number).
u8 spm2_38EncodeTPDUAddress(const t_upv_ShortPhoneNumber* pp_Number, u8* pp_Out);
u8 spm2_46NbBytesForDecodedTPDUAdd(const t_upv_ShortPhoneNumber* pp_Number);
u8 spm2_47NbBytesForEncodedTPDUAdd(u8 vp_NbSemiOctets);
// SC addresses (length byte, type, BCD); 0: none.
u8 spm2_14DecodeScAddress(const u8* pp_Address, u16 vp_Length, t_upv_ShortPhoneNumber* pp_Number);
u8 spm2_44EncodeScAddress(const t_upv_ShortPhoneNumber* pp_Number, u8* pp_Out);

void spm2_11DecodePID(u8 vp_Byte, t_spm_ProtocolIdentifier* pp_Pid);
void spm2_39EncodePID(const t_spm_ProtocolIdentifier* pp_Pid, u8* pp_Byte);
// vp_Update 1: the special-message table and v_spm_CompressedUserData
// follow the DCS; vp_NoUserData tells the discard group about TP-UDL 0.
void spm2_12DecodeDCS(u8 vp_Byte, t_spm_DataCodingScheme* pp_Dcs, u8 vp_Update, bool vp_NoUserData = false);
void spm2_40EncodeDCS(const t_spm_DataCodingScheme* pp_Dcs, u8* pp_Byte);
void spm2_13DecodeTimeInfo(const u8* pp_Bytes, u8 vp_Format, t_spm_TimeInfo* pp_Time);
void spm2_41EncodeTimeInfo(const t_spm_TimeInfo* pp_Time, u8 vp_Format, u8* pp_Out);
u8 spm2_111DecodeByte1(u8 vp_Octet);

// Helpers on length-prefixed PDUs of 177 bytes.
u8 spm2_155GetTypePDU(const u8* pp_Pdu);
// False (General Defense level 1) for a selector the TPDU has not.
bool spm2_100ExtractElementInEncodedSms(const u8* pp_Pdu, void* pp_Out, u8 vp_Selector);
u8 spm2_108GetLengthOfTpduSms(const u8* pp_Pdu);
const u8* spm2_157GetPosVPInSmsSubmitPDU(const u8* pp_Pdu);
u8 spm2_156GetLengthVPInSmsSubmitPDU(const u8* pp_Pdu);
const u8* spm2_158GetPosUDLInSmsSubmitPDU(const u8* pp_Pdu);
// New SC address into a length-prefixed PDU, or a status-prefixed record.
void spm2_101EncodeNewScaInLengthAndMsgPdu(u8* pp_Pdu, const t_upv_ShortPhoneNumber* pp_Sca);
void spm2_110EncodeNewScaInStatusAndMsgPdu(u8* pp_Record, const t_upv_ShortPhoneNumber* pp_Sca);

// User data at TP-UDL, vp_Length bytes available. Returns false when the
// user data announced does not fit (the output is then empty).
bool spm4_100DecodeUDHAndUDInBasicFormat(const u8* pp_EncodedSms, u16 vp_Length, u8 vp_Alphabet, u8 vp_Unpack,
                                         u8 vp_UDHI, t_spm_ConcatInfo* pp_ConcatInfo, char* pp_UserData,
                                         u8 vp_UpdateGlobalDataOrNot);
// Raw user data {TP-UDL, TP-UD} from basic-form text; false (and nothing
// written) for UCS2 text without its coding byte.
bool spm4_005EncodeUDHAndUDFromBasicFormat(u8* pp_Out, u8 vp_Alphabet, const t_spm_ConcatInfo* pp_ConcatInfo,
                                           const char* pp_Text);
// Octets of TP-UD for a TP-UDL.
u8 spm4_010UdOctets(u8 vp_Alphabet, u8 vp_Udl);

// ---------------------------------------------------------------- the process

extern const t_OperationDescriptor a_spm_InitWithoutSmsPpMt[];
void spm0_0InitProcess();
// Called by the SMS module when phone memory was freed.
void spm2_150UpdateMemcapMe();

// The two operators' SMS downloads, by content. A: a replace message
// (PID 0x41, DCS 0xF6) from the number given, on a SIM of operator A; the
// holders of ADN, FDN and SDN read them again. B: an alphanumeric message
// (DCS 0x00 or 0xF2) whose text is the keyword, on a SIM of operator B; the
// mailbox numbers are read again and the message is erased. An empty
// number or keyword never matches (the default).
typedef struct st_spm_OperatorDownloads {
  u16 v_MccA, v_MncA;
  char a_OriginatorA[22];
  u16 v_MccB, v_MncB;
  char a_KeywordB[6];
} t_spm_OperatorDownloads;
extern t_spm_OperatorDownloads s_spm_OperatorDownloads;

// ---------------------------------------------------------------- record image
// The supervisor's copy of the SIM's messages (the MMI's lists and the
// companion processor read it) and its storage decision for a message.

typedef struct st_spm_ReadToBeReadInfo {
  u8 v_Alphabet, v_TypeReplacePID;
  u8 a_TypeReplaceSCA[SPM_ADDRESS_MAX];
  u8 a_TypeReplaceOA[SPM_ADDRESS_MAX];
  u8 v_ConcatMsgRef, v_MaxConcatMsg, v_ConcatSequencePos, v_SpecialInfo;
} t_spm_ReadToBeReadInfo;

typedef struct st_spm_SentInfo {
  u8 v_Alphabet, v_MsgRef;
  u8 a_StatusReportRA[SPM_ADDRESS_MAX];
  u8 a_StatusReportSCTS[7];
  u8 a_StatusReportDT[7];
  u8 v_StatusReportStatus, v_ConcatMsgRef, v_MaxConcatMsg, v_ConcatSequencePos;
} t_spm_SentInfo;

typedef struct st_spm_ToBeSentInfo {
  u8 v_Alphabet, v_ConcatMsgRef, v_MaxConcatMsg, v_ConcatSequencePos;
} t_spm_ToBeSentInfo;

typedef union un_spm_SmsInfo {
  t_spm_ReadToBeReadInfo s_Received;
  t_spm_SentInfo s_Sent;
  t_spm_ToBeSentInfo s_ToBeSent;
  u8 a_Raw[32];
} t_spm_SmsInfo;
static_assert(sizeof(t_spm_SmsInfo) == 32);

// v_WhichInfo bits.
enum : u8 { SPM_WI_REPLACE = 0x01, SPM_WI_SENT = 0x02, SPM_WI_STATUS_REPORT = 0x04, SPM_WI_CONCAT = 0x08 };

typedef struct st_spm_RecordImage {
  u8 v_Status;
  u8 v_WhichInfo;
  u8 a_Gap[2];
  t_spm_SmsInfo u_Info;
  t_upv_ShortPhoneNumber s_ServCentAdd;
  t_spm_SmsTPDU u_SmsTPDU;
} t_spm_RecordImage;

typedef struct st_spm_RecordSmspImage {
  u8 v_ParamIndicator;
  u8 a_DestAdd[SPM_ADDRESS_MAX];
  t_spm_Smsp v_Smsp;
} t_spm_RecordSmspImage;

extern t_spm_RecordImage a_spm_RecordImage[SPM_NB_SMS];
extern t_spm_RecordSmspImage a_spm_RecordSmspImage[SPM_NB_SMSP];
extern u8 a_spm_StatusReportImage[SPM_NB_SMS];
// Storage decision (v_spm_ExtendedMsg).
enum : u8 { SPM_ON_SIM = 0, SPM_IN_PHONE = 1, SPM_REFUSED_CLASS2 = 2, SPM_REFUSED_FULL = 3, SPM_ON_SIM_FULL = 4 };
