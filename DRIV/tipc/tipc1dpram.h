// Dual-port RAM driver: the area's map, the local copy of the queue indices,
// their redundant publication, the ring copies and the interrupt words. Only
// the link (this module) calls it.
#pragma once

#include "rtkgener.h"

// Bus address of the area and its map (byte offsets).
constexpr u32 DPRAM_BUS_ADDRESS = 0x04000000u;
constexpr u32 DPRAM_SIZE = 8192;
constexpr u16 DPRAM_MAGIC = 0;
constexpr u16 DPRAM_ACCESS_ENABLE = 2;
constexpr u16 DPRAM_FMT_RXQ = 4;
constexpr u16 DPRAM_RAW_RXQ = 516;
constexpr u16 DPRAM_FMT_TXQ = 3584;
constexpr u16 DPRAM_RAW_TXQ = 4096;
constexpr u16 DPRAM_SHARE = 7164;
constexpr u16 DPRAM_SET_INTR = 8188;
constexpr u16 DPRAM_GET_INTR = 8190;
constexpr u16 DPRAM_FQ_IN = 0;
constexpr u16 DPRAM_FQ_OUT = 2;
constexpr u16 DPRAM_FQ_IN2 = 4;
constexpr u16 DPRAM_FQ_OUT2 = 6;
constexpr u16 DPRAM_FQ_A_IN = 8;
constexpr u16 DPRAM_FQ_A_OUT = 20;
constexpr u16 DPRAM_FQ_BUFFER = 32;
constexpr u16 DPRAM_RQ_IN = 0;
constexpr u16 DPRAM_RQ_OUT = 2;
constexpr u16 DPRAM_RQ_BUFFER = 4;
constexpr u16 DPRAM_SHARE_SIZE = 1024;
constexpr u16 DPRAM_MAGIC_CODE = 0x55AA;
constexpr u16 DPRAM_RAW_RING = 3064;
constexpr u16 DPRAM_FMT_RING = 480;

typedef u8 dpram_qtype;
constexpr u8 FORMAT_Q = 1;
constexpr u8 RAW_Q = 2;
typedef u8 dpram_inttype;
constexpr u8 DATA_INT = 0;
constexpr u8 COMMAND_INT = 1;

// Interrupt words.
constexpr u16 DPRAM_INT_VALID = 0x80;
constexpr u16 DPRAM_INT_COMMAND = 0x40;
constexpr u8 DPRAM_NORMAL_DATA = 0x01;
constexpr u8 DPRAM_EMERG_DATA = 0x02;
constexpr u8 DPRAM_NORMAL_ACK = 0x04;
constexpr u8 DPRAM_EMERG_ACK = 0x08;
constexpr u8 DPRAM_NORMAL_REQ_ACK = 0x10;
constexpr u8 DPRAM_EMERG_REQ_ACK = 0x20;
constexpr u8 DPRAM_CMD_INIT_REQ = 1;
constexpr u8 DPRAM_CMD_INIT_DONE = 2;
constexpr u8 DPRAM_CMD_ALIVE_REQ = 3;
constexpr u8 DPRAM_CMD_ALIVE_RES = 4;
constexpr u8 DPRAM_CMD_SIM_NO = 5;
constexpr u8 DPRAM_CMD_BD_CAUSE = 9;

typedef struct st_dpram_qptr {
  u16 in;
  u16 out;
} dpram_qptr;
typedef struct st_dpram_local_qptr {
  dpram_qptr fmt_rxq, fmt_txq, raw_rxq, raw_txq;
} dpram_local_qptr;
typedef struct st_dpram_raw_qptr {
  dpram_qptr raw_rxq, raw_txq;
} dpram_raw_qptr;
typedef struct st_DpramIntBackUp {
  u16 intValue;
  u16 rtktick_LSB;
} t_DpramIntBackUp;
constexpr u16 DPRAM_INT_HISTORY = 512;
constexpr u16 DPRAM_PTR_HISTORY = 20;

// Bus address of the area; 0 until the link's start-up sets it.
extern u32 pdpram;
extern dpram_local_qptr dqptr;
extern u8 v_InIndexToggle, v_OutIndexToggle;
extern u16 gv_InBackUp, gv_InBackUp1, gv_InBackUp2, gv_InBackUp3;
extern u16 gv_OutBackUp, gv_OutBackUp1, gv_OutBackUp2, gv_OutBackUp3;
extern t_DpramIntBackUp a_SetInt_History[DPRAM_INT_HISTORY], a_GetInt_History[DPRAM_INT_HISTORY];
extern dpram_raw_qptr a_SetPtr_History[DPRAM_PTR_HISTORY], a_GetPtr_History[DPRAM_PTR_HISTORY];

// Byte and big-endian word access (read high byte first, write low first).
u8 dpram_rd8(u16 vp_Offset);
void dpram_wr8(u16 vp_Offset, u8 vp_Value);
u16 dpram_rd16(u16 vp_Offset);
void dpram_wr16(u16 vp_Offset, u16 vp_Value);
u32 dpram_rd32(u16 vp_Offset);
void dpram_wr32(u16 vp_Offset, u32 vp_Value);

// Fresh driver state: local indices 0, toggles 0, histories cleared.
void dpram_reset_local();

// Index reads: false when a value is no index of its ring.
bool dpram_get_txqueue_ptr(dpram_qtype vp_Type, u16* pp_In, u16* pp_Out);
bool dpram_get_rxqueue_ptr(dpram_qtype vp_Type, u16* pp_In, u16* pp_Out);
bool dpram_set_txqueue_ptr(dpram_qtype vp_Type, u16 vp_Value);
bool dpram_set_rxqueue_ptr(dpram_qtype vp_Type, u16 vp_Value);
bool dpram_refresh_local_qptr(dpram_qtype vp_Type);
bool dpram_refresh_dpram_qptr(dpram_qtype vp_Type);

u16 dpram_ring_size(dpram_qtype vp_Type);
u16 dpram_empty_size(dpram_qtype vp_Type);
u16 dpram_data_size(dpram_qtype vp_Type);
u16 dpram_write(dpram_qtype vp_Type, const u8* pp_Src, u16 vp_Len);
u16 dpram_read(dpram_qtype vp_Type, u8* pp_Dst, u16 vp_Len);

bool dpram_set_intr(dpram_inttype vp_Type, u16 vp_Value);
bool dpram_get_intr(u16* pp_Word);
void dpram_get_intr_dummy();
void dpram_access_delay();

bool dpram_is_init_completed();
bool dpram_access_enable();
void dpram_initialize();
void dpram_clear(dpram_qtype vp_Type);
