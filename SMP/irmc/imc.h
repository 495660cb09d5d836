// IrMC process (82): the object being sent or received (name, type, length
// and the body buffer), the search of a received OBEX header sequence, and
// the storing of body chunks behind a response.
#pragma once

#include "obx.h"
#include "rtke.h"

enum : u8 {
  IMC_NAME_BYTES = 66,
  IMC_TYPE_BYTES = 22,
};
constexpr u32 IMC_BODY_SIZE = 50000;
// Pool 25 holds 30,000 bytes in all: the buffer comes from the next
// dynamic pool up.
constexpr u8 IMC_BODY_POOL = 26;

// Object type codes.
enum : u8 { IMC_TYPE_VCARD = 0, IMC_TYPE_VCALENDAR = 1, IMC_TYPE_FILE = 2, IMC_TYPE_COMMAND = 3, IMC_TYPE_UNKNOWN = 20 };

typedef struct st_imc_ObjectName {
  u16 v_Length;  // bytes
  u8 a_Buffer[IMC_NAME_BYTES];  // UCS-2, big-endian
} t_imc_ObjectName;

typedef struct st_imc_ObjectTypeValue {
  u16 v_Length;
  u8 v_Value;
  u8 a_Buffer[IMC_TYPE_BYTES];  // ASCII MIME type
} t_imc_ObjectTypeValue;

typedef struct st_imc_ObjectLength {
  u32 v_Value;
  u16 v_Length;
  u8 a_Buffer[4];
} t_imc_ObjectLength;

typedef struct st_imc_BufferManagementInfo {
  u8* p_Buffer;
  u8* p_VFPResult;  // parser's read position, or end of the written part
  u32 v_Size;
  u32 v_DataLength;
  u8 v_Status;  // 1: the consumed part is to be compacted
  u8 v_MemAllocated;
} t_imc_BufferManagementInfo;

typedef struct st_imc_ObjectFields {
  t_imc_ObjectName s_Name;
  t_imc_ObjectTypeValue s_Type;
  t_imc_ObjectLength s_Length;
  t_imc_BufferManagementInfo s_Body;
} t_imc_ObjectFields;

extern t_imc_ObjectFields s_imc_ObjectFields;
// The header last taken from a received operation (a body chunk).
extern t_obx_Header s_imc_HeaderSearched;

// General Defense codes (non-blocking fault traces).
enum : u32 {
  IMC_GD_SECOND_ALLOCATION = 0x52021000u,
  IMC_GD_NO_MEMORY = 0x52021001u,
  IMC_GD_CHUNK_TOO_LARGE = 0x52021100u,
};

// ---- Body buffer -----------------------------------------------------------
// One 50,000-byte block of IMC_BODY_POOL at a time; 1 when it is there.
u8 imc2_10AllocateObjectMem();
void imc2_11DesallocateObjectMem();
// Appends a chunk; 0 (and a fault trace) when it does not fit.
u8 imc2_12StoreChunk(const u8* pp_Data, u32 vp_Length);
// Moves the unread rest (from p_VFPResult) to the start, zero-fills the
// freed tail and clears v_Status.
void imc2_13CompactBuffer();
// Clears name, type (code 20) and length and rewinds the data.
void imc2_14ResetObjectFields();

// ---- Received headers --------------------------------------------------------
// Reads a received header sequence: Name, Type and Length into the object
// fields while these are empty; a Body or End of Body into
// s_imc_HeaderSearched. OBX_RSP_CONTINUE when it read cleanly, else
// OBX_RSP_BAD_REQUEST (a header past the sequence, a Name longer than
// 66 bytes, a Type longer than 22 or a Length not of 4 bytes) with nothing
// of the faulty header kept.
u8 imc1_83SearchHeaders(const u8* pp_HeadersSeq, u16 vp_Length);

// Response handling for a received PUT: with the buffer marked for
// compaction, compact it first; then append the searched body chunk.
// Returns vp_Response, or OBX_RSP_TOO_LARGE when the chunk does not fit.
u8 imc1_44StoreBodyForResponse(u8 vp_Response, u8 vp_LastOperation);
