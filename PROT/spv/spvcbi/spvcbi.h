// Cell-broadcast supervisor, process SPB (40, task 14): which message
// identifiers RR listens to (the SIM's CBMI list, the data-download list
// of CBMID, a local identifier, a homezone page), the pages RR delivers,
// decoded, filtered and passed to the MMI, to the SIM toolkit or through
// ACC to the network supervisor.
//
// Requests arrive through the router (APPI_CB_*) or from ACC (SPV_*);
// answers go back to the stored requester, indications to the MMI.
#pragma once

#include "upvi.h"

enum : t_OperationType {
  APPI_CB_ACTIVE_FILTER_REQ = 0x2800,
  APPI_CB_ACTIVE_FILTER_CNF = 0x2801,
  APPI_CB_ACTIVE_FILTER_ERR = 0x2802,
  APPI_CB_READ_FILTER_REQ = 0x2808,
  APPI_CB_READ_FILTER_CNF = 0x2809,
  APPI_CB_READ_FILTER_ERR = 0x280A,
  APPI_CB_RECEIVE_MSG_IND = 0x2813,
  APPI_CB_RECEIVE_MSG_PDU_IND = 0x281B,
  APPI_CB_SAVE_FILTER_REQ = 0x2820,
  APPI_CB_SAVE_FILTER_CNF = 0x2821,
  APPI_CB_SAVE_FILTER_ERR = 0x2822,
  APPI_CB_SERVICES_REQ = 0x2828,
  APPI_CB_SERVICES_CNF = 0x2829,
  APPI_CB_SERVICES_IND = 0x282B,
  APPI_CB_STATUS_REQ = 0x2830,
  APPI_CB_STATUS_CNF = 0x2831,
  APPI_CB_STATUS_IND = 0x2833,
  APPI_CB_DOWNLOAD_IND = 0x283B,
  SPV_CB_START_INIT_CBMI_REQ = 0x62E0,
  SPV_CB_START_INIT_CBMID_REQ = 0x62E8,
  SPB_HZ_TIMER = 0x2806,
};

// Filter choices (block 0x0F36) and lists.
enum : u8 { SPB_CHOICE_NONE = 0, SPB_CHOICE_CBMI = 1, SPB_CHOICE_LOCAL = 4, SPB_CHOICE_ALL = 255 };
enum : u8 { SPB_LIST_CBMI = 1, SPB_LIST_LOCAL = 4 };
enum : u8 { SPB_NB_MSG_ID = 15, SPB_NB_DOWNLOAD_ID = 10, SPB_PAGE = 88, SPB_TEXT = 94 };
// Causes (cause select 16).
enum : u8 { SPB_ERR_LIST = 6, SPB_ERR_NOT_STARTED = 202, SPB_ERR_READING = 0x21, SPB_ERR_FAILED = 1 };

typedef struct st_spb_MsgIdList {
  u8 v_Gap;
  u8 v_NbMsgId;
  u16 a_MsgId[SPB_NB_MSG_ID];
} t_spb_MsgIdList;

typedef struct st_spb_MsgIdRange {
  u16 v_From, v_To;
} t_spb_MsgIdRange;

typedef struct st_spb_MsgIdRangeList {
  u8 v_Gap;
  u8 v_NbMsgIdRange;
  t_spb_MsgIdRange a_MsgIdRange[2];
} t_spb_MsgIdRangeList;

typedef struct st_spb_LocalCode {
  u16 v_MsgId;  // 0xFFFF none
} t_spb_LocalCode;

typedef struct st_spb_AppiStatusInfo {
  t_upv_AppiMsgHeader s_Header;
  u8 v_ActiveList;
  u8 v_FilterList;
  u8 v_NbMsgId;
  u8 v_NbMaxMsgId;
  u8 v_NbMsgIdRange;
  u8 v_NbMaxMsgIdRange;
} t_spb_AppiStatusInfo;

typedef struct st_spb_AppiOneByte {
  t_upv_AppiMsgHeader s_Header;
  u8 v_Value;  // the choice or the filter list
} t_spb_AppiOneByte;

// ACTIVE_FILTER_ERR, READ_FILTER_ERR, SAVE_FILTER_ERR.
typedef struct st_spb_AppiFilterErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_List;
} t_spb_AppiFilterErr;

typedef struct st_spb_AppiReadFilterCnf {
  t_upv_AppiMsgHeader s_Header;
  t_spb_MsgIdList s_MsgIdList;
  t_spb_MsgIdRangeList s_MsgIdRangeList;
  t_spb_LocalCode s_LocalCode;
  u8 v_FilterList;
  u8 v_NbMaxMsgId;
} t_spb_AppiReadFilterCnf;

typedef struct st_spb_AppiSaveFilterReq {
  t_upv_AppiMsgHeader s_Header;
  t_spb_MsgIdList s_MsgIdList;
  t_spb_MsgIdRangeList s_MsgIdRangeList;
  t_spb_LocalCode s_LocalCode;
  u8 v_FilterList;
} t_spb_AppiSaveFilterReq;

// A page decoded.
typedef struct st_spb_SerialNumber {
  u8 v_GeoScope;
  u8 v_UpdateNumber;
  u16 v_MsgCode;
} t_spb_SerialNumber;

typedef struct st_spb_Page {
  u8 v_MaxPages;
  u8 v_PageNumber;
} t_spb_Page;

typedef struct st_spb_DecodedSmsCb {
  t_spb_SerialNumber s_SerialNumber;
  t_upv_DataCodingScheme s_DataCodingScheme;
  t_spb_Page s_Page;
  u16 v_MsgId;
  char a_Data[SPB_TEXT];
} t_spb_DecodedSmsCb;

typedef struct st_spb_AppiReceiveMsgInd {
  t_upv_AppiMsgHeader s_Header;
  t_spb_DecodedSmsCb s_Page;
} t_spb_AppiReceiveMsgInd;

typedef struct st_spb_AppiReceiveMsgPduInd {
  t_upv_AppiMsgHeader s_Header;
  u8 a_LengthAndMessagePdu[1 + SPB_PAGE];
} t_spb_AppiReceiveMsgPduInd;

typedef struct st_spb_CbDownloadInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_Length;
  u8 a_CbMessage[SPB_PAGE];
} t_spb_CbDownloadInd;

// Set by the phonebook supervisor when a different SIM is inserted.
extern u8 gv_FlagNewSIM;

// Decodes a page of 88 octets.
void spb2_7DecodeSmsCb(const u8* pp_Page, t_spb_DecodedSmsCb* pp_Decoded);
// One element of a page given as its length byte and octets: 0 serial
// number, 1 coding scheme, 2 page number, 3 page count, 4 length. False,
// with a level-2 report and nothing written, for another element or a
// page too short for it.
bool spb2_32ExtractElementInEncodedSmsCb(const u8* pp_Page, u16* pp_Out, u8 vp_Element);

extern const t_OperationDescriptor a_spb_InitIdle[];
void spb0_0InitProcess();
