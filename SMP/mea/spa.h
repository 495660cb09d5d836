// Application file service, process SPA (70): the files of an application
// directory by message, named by a UCS-2 name or an index.
#pragma once

#include "rtke.h"
#include "upvi.h"

// Defines the messages by which other processes create, read, rename, delete and measure files in
// an application's directory. A request names the directory by application id and sub-directory,
// and a file by its name or by a 1-based index, where index 0 means that the name counts. Codes
// are spaced at least 8 apart, which leaves room for the confirmation and the error derived from
// each request. Data travels as pointers in data blocks, so a reply that carries blocks also
// settles who holds the memory.
enum : t_OperationType {
  MAPI_SPA_GET_STATUS_LIST_REQ = 0x4600,
  MAPI_SPA_CREATE_REQ = 0x4608,
  MAPI_SPA_READ_REQ = 0x4618,
  MAPI_SPA_RENAME_REQ = 0x4620,
  MAPI_SPA_DELETE_REQ = 0x4628,
  MAPI_SPA_MODIFY_REQ = 0x4630,
  MAPI_SPA_GET_FILE_SIZE_REQ = 0x4638,
  MAPI_SPA_GET_DIRECTORY_SIZE_REQ = 0x4640,
  MAPI_SPA_GET_FILENAME_REQ = 0x4650,
  MAPI_SPA_GET_FREE_SIZE_REQ = 0x4658,
  MAPI_SPA_GET_FILE_INDEX_REQ = 0x4660,
};
// Confirmation = request + 1, error = request + 2.
constexpr t_OperationType spa_Cnf(t_OperationType op) { return static_cast<t_OperationType>(op + 1); }
// For example, the error of MAPI_SPA_READ_REQ, 0x4618, is 0x461A.
constexpr t_OperationType spa_Err(t_OperationType op) { return static_cast<t_OperationType>(op + 2); }

enum : u8 { SPA_CAUSE_SELECT = 0xB4, SPA_NAME_CHARS = 16, SPA_MAX_BLOCKS = 4 };
// spa3_05ConvertFSSErrorInSPAError also returns 12, 13, 14, 16 and 17, which have no name here.
enum : u8 {
  SPA_CAUSE_FS = 0,
  SPA_CAUSE_NAME_TOO_LONG = 1,
  SPA_CAUSE_NO_NAME = 2,
  SPA_CAUSE_NO_FILE = 3,
  SPA_CAUSE_EXISTS = 4,
  SPA_CAUSE_PATH = 5,
  SPA_CAUSE_TOO_LARGE = 6,
  SPA_CAUSE_SUBDIR = 10,
  SPA_CAUSE_NO_SPACE = 15,
};
// Limits for a buffer the service allocates itself. The larger one is the most that the u16 size
// passed to the pool can express.
enum : u32 { SPA_READ_MAX_BY_NAME = 7168, SPA_READ_MAX_BY_INDEX = 65535 };

typedef struct st_spa_DataBlock {
  u8* p_Data;
  u32 v_DataLength;
} t_spa_DataBlock;

// Element 0 the character count, then at most 16 UCS-2 characters.
typedef u16 t_spa_Filename[SPA_NAME_CHARS + 1];

typedef struct st_spa_MapiErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_Cause_Select;
  u8 v_Cause;
} t_spa_MapiErr;

typedef struct st_spa_MapiDirReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ApplicationID;
  u8 v_SubDirectory;
} t_spa_MapiDirReq;  // list and directory size

typedef struct st_spa_MapiGetStatusListCnf {
  t_upv_AppiMsgHeader s_Header;
  u16 v_NumberOfFile;
  u16 v_NumberOfConstraintFilename;
} t_spa_MapiGetStatusListCnf;

// Up to four blocks are written one after the other into one file. v_NumberOfDataBlock says how
// many count; a larger number is cut to SPA_MAX_BLOCKS when writing.
typedef struct st_spa_MapiSaveReq {
  t_upv_AppiMsgHeader s_Header;
  t_spa_DataBlock a_DataBlock[SPA_MAX_BLOCKS];
  t_spa_Filename a_Filename;
  u16 v_ApplicationID;
  u16 v_Index;  // modify only
  u8 v_NumberOfDataBlock;
  u8 v_SubDirectory;
} t_spa_MapiSaveReq;  // create and modify

// Gives back the block pointers of the request; the service does not release them.
typedef struct st_spa_MapiSaveCnf {
  t_upv_AppiMsgHeader s_Header;
  t_spa_DataBlock a_DataBlock[SPA_MAX_BLOCKS];
  u8 v_NumberOfDataBlock;
} t_spa_MapiSaveCnf;

// Also returns the blocks, so the requester gets its pointers back after a failure.
typedef struct st_spa_MapiSaveErr {
  t_upv_AppiMsgHeader s_Header;
  t_spa_DataBlock a_DataBlock[SPA_MAX_BLOCKS];
  u8 v_NumberOfDataBlock;
  u8 v_Cause_Select;
  u8 v_Cause;
} t_spa_MapiSaveErr;

typedef struct st_spa_MapiReadReq {
  t_upv_AppiMsgHeader s_Header;
  t_spa_DataBlock s_DataBlock;  // no buffer: the service allocates one
  t_spa_Filename a_Filename;
  u16 v_ApplicationID;
  u16 v_Index;
  u8 v_SubDirectory;
  const char* p_Filename;  // application 0x1001 only
} t_spa_MapiReadReq;

// If the request brought no buffer, p_Data is a pool block that the receiver has to release. It is
// null with length 0 for an empty file read by name.
typedef struct st_spa_MapiReadCnf {
  t_upv_AppiMsgHeader s_Header;
  t_spa_DataBlock s_DataBlock;
} t_spa_MapiReadCnf;

typedef struct st_spa_MapiReadErr {
  t_upv_AppiMsgHeader s_Header;
  t_spa_DataBlock s_DataBlock;
  u8 v_Cause_Select;
  u8 v_Cause;
} t_spa_MapiReadErr;

// A nonzero index picks the file to rename and a_FilenameOld is then not looked at.
typedef struct st_spa_MapiRenameReq {
  t_upv_AppiMsgHeader s_Header;
  t_spa_Filename a_FilenameOld;
  t_spa_Filename a_FilenameNew;
  u16 v_ApplicationID;
  u16 v_Index;
  u8 v_SubDirectory;
} t_spa_MapiRenameReq;

typedef struct st_spa_MapiFileReq {
  t_upv_AppiMsgHeader s_Header;
  t_spa_Filename a_Filename;
  u16 v_ApplicationID;
  u16 v_Index;
  u8 v_SubDirectory;
  const char* p_Filename;  // file size, application 0x1001 only
} t_spa_MapiFileReq;  // delete, file size, file index

typedef struct st_spa_MapiSizeCnf {
  t_upv_AppiMsgHeader s_Header;
  u32 v_Size;
} t_spa_MapiSizeCnf;  // file size, directory size

typedef struct st_spa_MapiGetFilenameReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ApplicationID;
  u16 v_IndexOfFile;
  u8 v_SubDirectory;
} t_spa_MapiGetFilenameReq;

typedef struct st_spa_MapiGetFilenameCnf {
  t_upv_AppiMsgHeader s_Header;
  t_spa_Filename a_Filename;
} t_spa_MapiGetFilenameCnf;

typedef struct st_spa_MapiGetFreeSizeCnf {
  t_upv_AppiMsgHeader s_Header;
  u32 v_FreeSizeBeforeGarbage;
  u32 v_FreeSizeAfterGarbage;
  u32 v_BlockFreeSizeMax;
} t_spa_MapiGetFreeSizeCnf;

// Counts from 1 in the order the directory is read, without sub-directories, so it can change when
// files are added or removed.
typedef struct st_spa_MapiGetFileIndexCnf {
  t_upv_AppiMsgHeader s_Header;
  u16 v_IndexOfFile;
} t_spa_MapiGetFileIndexCnf;

void spa0_0InitInstance();
// The cause of a file-layer error number.
u8 spa3_05ConvertFSSErrorInSPAError(s32 vp_Errno);
// "NNN-00" for an index, word 0 the count.
void spa3_08GenerateFilename(u16 vp_Index, u16* pp_Name);
