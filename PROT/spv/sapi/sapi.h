// SIM access, process SAP (20): the MOBI_SAP_ messages that the
// supervisors send it and the records of its answers that they read.
#pragma once

#include "rtkproc.h"

enum : t_OperationType {
  MOBI_SAP_ERROR_IND = 0x1413,
  MOBI_SAP_FILE_ENQUIRE_REQ = 0x14A0,
  MOBI_SAP_RECORD_READ_REQ = 0x14B0,
  MOBI_SAP_RECORD_UPDATE_REQ = 0x14B8,
  MOBI_SAP_BINARY_READ_REQ = 0x14C8,
  MOBI_SAP_BINARY_UPDATE_REQ = 0x14D0,
};

// Primitive bytes of the file requests; SMM serves the same ones in its own
// group (0x2FB0...).
enum : u8 { SAP_PRIM_RECORD_READ = 0xB0, SAP_PRIM_RECORD_UPDATE = 0xB8, SAP_PRIM_BINARY_READ = 0xC8,
            SAP_PRIM_BINARY_UPDATE = 0xD0 };

// Cause selects of t_sap_MobiErr.
enum : u8 { SAP_CAUSE_TERMINAL_PROFILE = 1, SAP_CAUSE_STATUS_WORDS = 0x47, SAP_CAUSE_DRIVER = 0x48,
            SAP_CAUSE_INVALID_REQUEST = 0x49 };

typedef struct st_sap_MobiErr {
  t_MsgHeader s_Header;
  u8 v_IndexId;  // 0x51 card activation, 0x46 card driver
  u8 v_CauseSelect;
  u8 v_Sw1;
  u8 v_Sw2;
} t_sap_MobiErr;

// Requests naming one file: binary read (and the answers that carry only
// the IndexId).
typedef struct st_sap_IndexIdMsg {
  t_MsgHeader s_Header;
  u8 v_IndexId;
} t_sap_IndexIdMsg;

typedef struct st_sap_FileEnquireReq {
  t_MsgHeader s_Header;
  u8 v_IndexId;
  u8 v_LengthPattern;
  u8 a_SeekPattern[16];
} t_sap_FileEnquireReq;

typedef struct st_sap_RecordReadReq {
  t_MsgHeader s_Header;
  u8 v_IndexId;
  u8 v_RecordNumber;
} t_sap_RecordReadReq;

typedef struct st_sap_RecordUpdReq {
  t_MsgHeader s_Header;
  u8 v_IndexId;
  u8 v_RecordNumber;
  u8 v_LengthOfRecord;
  u8 a_RecordData[255];
} t_sap_RecordUpdReq;

typedef struct st_sap_BinaryUpdReq {
  t_MsgHeader s_Header;
  u8 v_IndexId;
  u8 v_NotUsed;
  u16 v_LengthData;
  u8 a_BinaryData[255];
} t_sap_BinaryUpdReq;
