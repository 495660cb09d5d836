// Media area manager, process MEA (71): the volume "app", the application
// directories and their content types, sizes, format and the ordered
// shut-down of the directory owners.
#pragma once

#include "rtke.h"

enum : t_OperationType {
  MAPI_MEA_GET_APPLICATION_PATH_REQ = 0x4700,
  MAPI_MEA_GET_APPLICATION_PATH_CNF = 0x4701,
  MAPI_MEA_GET_APPLICATION_PATH_ERR = 0x4702,
  MAPI_MEA_GET_DIRECTORY_SIZE_REQ = 0x4708,
  MAPI_MEA_GET_DIRECTORY_SIZE_CNF = 0x4709,
  MAPI_MEA_GET_DIRECTORY_SIZE_ERR = 0x470A,
  MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_REQ = 0x4710,
  MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_CNF = 0x4711,
  MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_ERR = 0x4712,
  MAPI_MEA_GET_ALL_CONTENT_TYPE_REQ = 0x4718,
  MAPI_MEA_GET_ALL_CONTENT_TYPE_CNF = 0x4719,
  MAPI_MEA_GET_ALL_CONTENT_TYPE_ERR = 0x471A,
  MAPI_MEA_GET_APPLICATION_SIZE_REQ = 0x4720,
  MAPI_MEA_GET_APPLICATION_SIZE_CNF = 0x4721,
  MAPI_MEA_GET_APPLICATION_SIZE_ERR = 0x4722,
  MAPI_MEA_FORMAT_ALL_VOLUME_REQ = 0x4728,
  MAPI_MEA_FORMAT_ALL_VOLUME_CNF = 0x4729,
  MAPI_MEA_FORMAT_ALL_VOLUME_ERR = 0x472A,
  MAPI_MEA_SHUT_DOWN_APPLI_REQ = 0x4730,
  MAPI_MEA_SHUT_DOWN_APPLI_CNF = 0x4731,
  MAPI_MEA_SHUT_DOWN_APPLI_ERR = 0x4732,
  MAPI_MEA_SHUT_DOWN_REQ = 0x4738,
  MAPI_MEA_SHUT_DOWN_CNF = 0x4739,
  MAPI_MEA_SHUT_DOWN_ERR = 0x473A,
  MEA_INIT_REQ = 0x4748,
  MEA_SHUT_DOWN_TIMER = 0x4708,  // the wait for the owners' confirmations
};

enum : u32 { MEA_SHUT_DOWN_TICKS = 651 };
enum : u8 { MEA_NB_ROWS = 51 };

typedef struct st_mea_ApplicationContentTypeDefinition {
  const char* p_ContentType;
  u16 v_ApplicationId;
  u8 v_NbExtension;
  const char* p_Extension[3];
  const char* p_DirPath;
  u32 v_ProcessNumber;
} t_mea_ApplicationContentTypeDefinition;
extern const t_mea_ApplicationContentTypeDefinition a_mea_ApplicationContentTypeDefinition[MEA_NB_ROWS];

typedef struct st_mea_MapiErr {
  t_MsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
} t_mea_MapiErr;

typedef struct st_mea_ApplicationIdReq {
  t_MsgHeader s_Header;
  u16 v_ApplicationId;
} t_mea_ApplicationIdReq;  // path and application-size requests

// The path: a pool block, released by the receiver.
typedef struct st_mea_GetApplicationPathCnf {
  t_MsgHeader s_Header;
  char* p_DirPath;
} t_mea_GetApplicationPathCnf;

typedef struct st_mea_GetDirectorySizeReq {
  t_MsgHeader s_Header;
  const char* p_DirPath;  // the requester's, copied
  u8 v_Mode;              // 0: with sub-directories
} t_mea_GetDirectorySizeReq;

typedef struct st_mea_GetDirectorySizeCnf {
  t_MsgHeader s_Header;
  u32 v_MemoryUsed;
  u32 v_TotalMemoryUsed;
} t_mea_GetDirectorySizeCnf;

typedef struct st_mea_GetGlobalMemoryStatusReq {
  t_MsgHeader s_Header;
  u8 v_Mode;
  u8 v_VolumeId;
} t_mea_GetGlobalMemoryStatusReq;

typedef struct st_mea_DetailledMemoryStatus {
  u16 v_ApplicationId;
  u16 v_NbFile;
  u32 v_MemoryUsed;
} t_mea_DetailledMemoryStatus;

// The detail (mode 1): a pool block of 51 entries, released by the receiver.
typedef struct st_mea_GetGlobalMemoryStatusCnf {
  t_MsgHeader s_Header;
  u8 v_NbApplicationId;
  u8 v_VolumeId;
  u32 v_GlobalMemoryStatus;
  u32 v_GlobalApplicationMemoryStatus;
  u32 v_GlobalFreeMemoryStatusBeforeGarbage;
  u32 v_GlobalFreeMemoryStatusAfterGarbage;
  t_mea_DetailledMemoryStatus* s_DetailledMemoryStatus;
} t_mea_GetGlobalMemoryStatusCnf;

typedef struct st_mea_GetAllContentTypeCnf {
  t_MsgHeader s_Header;
  u32 v_Length;
  u8 v_Data[256];
} t_mea_GetAllContentTypeCnf;

typedef struct st_mea_GetApplicationSizeCnf {
  t_MsgHeader s_Header;
  u32 v_MemoryUsed;
} t_mea_GetApplicationSizeCnf;

// Content type and application id; both the content type and the record
// are pool blocks the caller releases.
typedef struct st_mea_ContentType {
  char* p_ContentType;
  u16 v_ApplicationId;
} t_mea_ContentType;

void mea0_0InitInstance();
// From a MIME type (prefix, any case) or else a UCS-2 name's extension
// (word 0 the count); none when neither matches.
t_mea_ContentType* mea1_0CheckContentType(const char* pp_ContentType, const u16* pp_Filename);
// Mode 1 by the name's extension, any other by the content type; 0 when none.
u16 mea1_1GetApplicationId(const u16* pp_Filename, const char* pp_ContentType, u8 vp_Mode);
// The MIME type of an application id with its zero when it fits *pp_Length,
// which becomes its size; else *pp_Length 0.
void mea1_2GetMimeType(u16 vp_ApplicationId, char* pp_Buffer, u8* pp_Length);
// "app" in a pool block the caller releases.
char* mea1_3GetVolumeName();
// The characters after the last "." (low bytes, zero-ended pool block), or
// none when there is no "." or a character after it is above U+00FF.
char* mea1_4ExtractFileExtension(const u16* pp_Chars, u16 vp_Count);
