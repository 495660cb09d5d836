// Service-tool programming of sections (FMM): the PC's modify, read and
// reset requests (0x7268, 0x7270, 0x7278), answered to MIS. Service records
// are fixed byte layouts; their fields are placed in the blocks of the
// parameter sections by the tables of hfd12tab.cpp.
#pragma once

#include "rtke.h"

enum : t_OperationType {
  MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_REQ = 0x7268,
  MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_CNF = 0x7269,
  MOBI_FMM_TAT_IMEI_PROGRAM_MODIFY_SECTION_ERR = 0x726A,
  MOBI_FMM_TAT_IMEI_PROGRAM_READ_SECTION_REQ = 0x7270,
  MOBI_FMM_TAT_IMEI_PROGRAM_READ_SECTION_CNF = 0x7271,
  MOBI_FMM_TAT_IMEI_PROGRAM_READ_SECTION_ERR = 0x7272,
  MOBI_FMM_TAT_IMEI_PROGRAM_RESET_SECTION_REQ = 0x7278,
  MOBI_FMM_TAT_IMEI_PROGRAM_RESET_SECTION_CNF = 0x7279,
  MOBI_FMM_TAT_IMEI_PROGRAM_RESET_SECTION_ERR = 0x727A,
};
enum : u16 { HFD12_ERR_NONE = 0, HFD12_ERR_UNKNOWN = 0xAA, HFD12_ERR_MESSAGE = 0xFF };
// The request's 16 bytes: v_SectionIndex u16 at 8, padding, four options.
enum : u16 { HFD12_HEAD = 16, HFD12_RECORD_MAX = 228 };

// One field of a service record and its place in a block.
enum : u8 { HFD12_BYTES = 0, HFD12_BITS = 1, HFD12_TEXT = 2, HFD12_SECRET = 3 };
struct t_hfd12_Field {
  u16 v_RecordOffset;
  u16 v_Length;       // bytes in the record
  u16 v_Block;        // block name (profile blocks: offset from the first)
  u16 v_BlockOffset;  // byte offset in the block (bit fields: 0)
  u8 v_Kind;
  u8 v_High, v_Low;   // bits of the big-endian 32-bit word at v_BlockOffset
  u16 v_Code;         // check code of a difference
};
struct t_hfd12_Record {
  const t_hfd12_Field* p_Fields;
  u8 v_Count;
  u16 v_Size;  // record bytes
};

// Sets bit 0x01 of the power chip's register 3 (reset area 7); installed by
// the environment, which owns the chip's accesses.
extern void (*p_hfd12_ChipSwitchOff)();

// 10 x high nibble + low nibble, modulo 256.
u8 BCDHex(u8 vp_Value);

// Handlers (the received message is answered; nothing is returned).
void hfd12_1ModifySection_ImeiProgram(const t_MsgHeader* pp_Msg);
void hfd12_3ReadSection_ImeiProgram(const t_MsgHeader* pp_Msg);
void hfd12_4ResetSection_ImeiProgram(const t_MsgHeader* pp_Msg);

// Record tables.
extern const t_hfd12_Record k_hfd12_Settings, k_hfd12_Settings2, k_hfd12_BtAddr, k_hfd12_Settings3,
    k_hfd12_Organizer, k_hfd12_WapGsm0, k_hfd12_WapGsm1, k_hfd12_WapGprs, k_hfd12_MmsGsm0, k_hfd12_MmsGsm1,
    k_hfd12_MmsGprs0, k_hfd12_MmsGprs1, k_hfd12_Bookmark, k_hfd12_FacFlag, k_hfd12_GprsAppli, k_hfd12_PresetMsg,
    k_hfd12_MmsSend, k_hfd12_MmsReceive, k_hfd12_BtRf, k_hfd12_Ltrst;
const t_OperationDescriptor* hfd12_0ModifyRow(t_RtkObject* pp_Object);
const t_OperationDescriptor* hfd12_0ReadRow(t_RtkObject* pp_Object);
const t_OperationDescriptor* hfd12_0ResetRow(t_RtkObject* pp_Object);
