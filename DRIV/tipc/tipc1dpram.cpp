// Dual-port RAM driver: index copies and their publication, ring copies,
// interrupt words, and the two reports other subsystems send the master.
#include "tipc1dpram.h"

#include <cstring>

#include "din3gd.h"
#include "hostreg.h"
#include "rtke.h"
#include "tipc.h"

// Moves bytes and queue indices between this side and the master through a window of bus memory.
// Both directions start with dpram_refresh_local_qptr, which fetches the master's indices;
// dpram_read or dpram_write then works on the local indices in dqptr, and dpram_refresh_dpram_qptr
// publishes the result. The raw ring's indices are held in several places in the area and compared
// when read. Interrupt words signal events beside the rings, and small histories log words and raw
// indices. The plain accessors add their offset to pdpram unchecked, so it must be set first.
u32 pdpram;
// This side advances out of the receive queues and in of the transmit queues; the other two
// indices are the master's, copied in by dpram_refresh_local_qptr.
dpram_local_qptr dqptr;
u8 v_InIndexToggle, v_OutIndexToggle;
// What the last disagreeing vote saw: the three copies as read, then, in the variable ending in 3,
// the primary word used instead.
u16 gv_InBackUp, gv_InBackUp1, gv_InBackUp2, gv_InBackUp3;
u16 gv_OutBackUp, gv_OutBackUp1, gv_OutBackUp2, gv_OutBackUp3;
t_DpramIntBackUp a_SetInt_History[DPRAM_INT_HISTORY], a_GetInt_History[DPRAM_INT_HISTORY];
dpram_raw_qptr a_SetPtr_History[DPRAM_PTR_HISTORY], a_GetPtr_History[DPRAM_PTR_HISTORY];

namespace {

u16 gv_SetIntIdx, gv_GetIntIdx, gv_SetPtrIdx, gv_GetPtrIdx;

constexpr u16 SHARE_BD_CAUSE = 308;
constexpr u16 SHARE_SLAVE_SIM = 312;
constexpr u16 SHARE_INIT_SIM = 313;

void IntHistory(t_DpramIntBackUp* pp_Ring, u16* pp_Idx, u16 vp_Word) {
  pp_Ring[*pp_Idx] = {vp_Word, static_cast<u16>(v_Rtk_TickCounter)};
  *pp_Idx = static_cast<u16>((*pp_Idx + 1) % DPRAM_INT_HISTORY);
}

void PtrHistory(dpram_raw_qptr* pp_Ring, u16* pp_Idx) {
  // A refresh of the format queue also lands here, logging the raw indices as they stand.
  pp_Ring[*pp_Idx] = {dqptr.raw_rxq, dqptr.raw_txq};
  *pp_Idx = static_cast<u16>((*pp_Idx + 1) % DPRAM_PTR_HISTORY);
}

// The master's index of a raw ring from one triple of its six copies, the
// triple chosen by the toggle, which flips; the primary word when the three
// disagree.
u16 Vote(u16 vp_Copies, u16 vp_Primary, u8* pp_Toggle, u16* pp_Backup) {
  // Three 16-bit copies fill 6 bytes. The receive index has its copies from 4 + 8 = 12, so toggle
  // 0 reads 12, 14 and 16, and toggle 1 reads 18, 20 and 22.
  const u16 vl_Base = static_cast<u16>(vp_Copies + 6 * *pp_Toggle);
  *pp_Toggle ^= 1;
  const u16 a = dpram_rd16(vl_Base), b = dpram_rd16(static_cast<u16>(vl_Base + 2)),
            c = dpram_rd16(static_cast<u16>(vl_Base + 4));
  if (a == b && b == c) return a;
  // This fallback is compared with nothing here; the range check in the two callers still applies
  // to it.
  const u16 vl_Primary = dpram_rd16(vp_Primary);
  pp_Backup[0] = a;
  pp_Backup[1] = b;
  pp_Backup[2] = c;
  pp_Backup[3] = vl_Primary;
  return vl_Primary;
}

// This side's own raw index as the area holds it, checked against the local
// copy; the local copy wins.
u16 Own(u16 vp_Offset, u16 vp_Local, u32 vp_Code) {
  // A mismatch is reported without stopping the read. The local index is where this side really
  // stands, and the next publication rewrites the area's word.
  if (dpram_rd16(vp_Offset) != vp_Local) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code);
  return vp_Local;
}

u16 a_InBackUp[4], a_OutBackUp[4];

void KeepBackups() {
  // Vote fills the arrays on disagreement alone, so after an agreeing read this copies the earlier
  // values again.
  gv_InBackUp = a_InBackUp[0], gv_InBackUp1 = a_InBackUp[1], gv_InBackUp2 = a_InBackUp[2],
  gv_InBackUp3 = a_InBackUp[3];
  gv_OutBackUp = a_OutBackUp[0], gv_OutBackUp1 = a_OutBackUp[1], gv_OutBackUp2 = a_OutBackUp[2],
  gv_OutBackUp3 = a_OutBackUp[3];
}

dpram_qptr& LocalTx(dpram_qtype vp_Type) { return vp_Type == RAW_Q ? dqptr.raw_txq : dqptr.fmt_txq; }
dpram_qptr& LocalRx(dpram_qtype vp_Type) { return vp_Type == RAW_Q ? dqptr.raw_rxq : dqptr.fmt_rxq; }
u16 TxBuffer(dpram_qtype vp_Type) {
  return vp_Type == RAW_Q ? u16{DPRAM_RAW_TXQ + DPRAM_RQ_BUFFER} : u16{DPRAM_FMT_TXQ + DPRAM_FQ_BUFFER};
}
u16 RxBuffer(dpram_qtype vp_Type) {
  return vp_Type == RAW_Q ? u16{DPRAM_RAW_RXQ + DPRAM_RQ_BUFFER} : u16{DPRAM_FMT_RXQ + DPRAM_FQ_BUFFER};
}

}  // namespace

// ---- Access --------------------------------------------------------------
u8 dpram_rd8(u16 vp_Offset) { return hostbus_Read8(pdpram + vp_Offset); }
void dpram_wr8(u16 vp_Offset, u8 vp_Value) { hostbus_Write8(pdpram + vp_Offset, vp_Value); }
u16 dpram_rd16(u16 vp_Offset) {
  // Held in a variable because C++ leaves the evaluation order of the operands of | open, and the
  // high byte must be read first.
  const u8 vl_High = dpram_rd8(vp_Offset);
  return static_cast<u16>(vl_High << 8 | dpram_rd8(static_cast<u16>(vp_Offset + 1)));
}
void dpram_wr16(u16 vp_Offset, u16 vp_Value) {
  dpram_wr8(static_cast<u16>(vp_Offset + 1), static_cast<u8>(vp_Value));
  dpram_wr8(vp_Offset, static_cast<u8>(vp_Value >> 8));
}
u32 dpram_rd32(u16 vp_Offset) {
  u32 v = 0;
  for (u16 i = 0; i < 4; ++i) v = v << 8 | dpram_rd8(static_cast<u16>(vp_Offset + i));
  return v;
}
void dpram_wr32(u16 vp_Offset, u32 vp_Value) {
  // The highest byte goes first here, the reverse of dpram_wr16.
  for (u16 i = 0; i < 4; ++i) dpram_wr8(static_cast<u16>(vp_Offset + i), static_cast<u8>(vp_Value >> (24 - 8 * i)));
}

void dpram_reset_local() {
  dqptr = {};
  v_InIndexToggle = v_OutIndexToggle = 0;
  gv_InBackUp = gv_InBackUp1 = gv_InBackUp2 = gv_InBackUp3 = 0;
  gv_OutBackUp = gv_OutBackUp1 = gv_OutBackUp2 = gv_OutBackUp3 = 0;
  std::memset(a_SetInt_History, 0, sizeof a_SetInt_History);
  std::memset(a_GetInt_History, 0, sizeof a_GetInt_History);
  std::memset(a_SetPtr_History, 0, sizeof a_SetPtr_History);
  std::memset(a_GetPtr_History, 0, sizeof a_GetPtr_History);
  gv_SetIntIdx = gv_GetIntIdx = gv_SetPtrIdx = gv_GetPtrIdx = 0;
}

// ---- Indices -------------------------------------------------------------
u16 dpram_ring_size(dpram_qtype vp_Type) { return vp_Type == RAW_Q ? u16{DPRAM_RAW_RING} : u16{DPRAM_FMT_RING}; }

// The raw ring's copies and primary word sit in the format queue's header; this side's own index
// is checked in the raw header. Both outputs are filled even when the result is false.
bool dpram_get_rxqueue_ptr(dpram_qtype vp_Type, u16* pp_In, u16* pp_Out) {
  if (vp_Type == RAW_Q) {
    *pp_In = Vote(DPRAM_FMT_RXQ + DPRAM_FQ_A_IN, DPRAM_FMT_RXQ + DPRAM_FQ_IN, &v_InIndexToggle, a_InBackUp);
    *pp_Out = Own(DPRAM_RAW_RXQ + DPRAM_RQ_OUT, dqptr.raw_rxq.out, 0xF40B0800);
    KeepBackups();
  } else {
    *pp_In = dpram_rd16(DPRAM_FMT_RXQ + DPRAM_FQ_IN);
    *pp_Out = dpram_rd16(DPRAM_FMT_RXQ + DPRAM_FQ_OUT);
  }
  // Only the master's index is taken from the area.
  return *pp_In < dpram_ring_size(vp_Type);
}

bool dpram_get_txqueue_ptr(dpram_qtype vp_Type, u16* pp_In, u16* pp_Out) {
  if (vp_Type == RAW_Q) {
    *pp_In = Own(DPRAM_RAW_TXQ + DPRAM_RQ_IN, dqptr.raw_txq.in, 0xF40B0600);
    *pp_Out = Vote(DPRAM_FMT_TXQ + DPRAM_FQ_A_OUT, DPRAM_FMT_TXQ + DPRAM_FQ_OUT, &v_OutIndexToggle, a_OutBackUp);
    KeepBackups();
  } else {
    *pp_In = dpram_rd16(DPRAM_FMT_TXQ + DPRAM_FQ_IN);
    *pp_Out = dpram_rd16(DPRAM_FMT_TXQ + DPRAM_FQ_OUT);
  }
  return *pp_Out < dpram_ring_size(vp_Type);
}

bool dpram_set_txqueue_ptr(dpram_qtype vp_Type, u16 vp_Value) {
  // With interrupts off, no other code on this side can run between the writes and find a
  // half-updated set of copies.
  const u32 vl_Status = mc_rtk_save_disable_all_int();
  bool vl_Ok = true;
  if (vp_Type == RAW_Q) {
    vl_Ok = false;
    // Each round rewrites all eight words, then reads back the sixth copy, 10 bytes after the
    // first. False means the fifth round still read a different value.
    for (u8 vl_Try = 0; vl_Try < 5 && !vl_Ok; ++vl_Try) {
      for (u16 i = 0; i < 6; ++i) dpram_wr16(static_cast<u16>(DPRAM_FMT_TXQ + DPRAM_FQ_A_IN + 2 * i), vp_Value);
      dpram_wr16(DPRAM_RAW_TXQ + DPRAM_RQ_IN, vp_Value);
      dpram_wr16(DPRAM_FMT_TXQ + DPRAM_FQ_IN, vp_Value);
      vl_Ok = dpram_rd16(DPRAM_FMT_TXQ + DPRAM_FQ_A_IN + 10) == vp_Value;
    }
  } else {
    dpram_wr16(DPRAM_FMT_TXQ + DPRAM_FQ_IN, vp_Value);
  }
  mc_rtk_restore_all_int(vl_Status);
  return vl_Ok;
}

bool dpram_set_rxqueue_ptr(dpram_qtype vp_Type, u16 vp_Value) {
  const u32 vl_Status = mc_rtk_save_disable_all_int();
  if (vp_Type == RAW_Q) {
    for (u16 i = 0; i < 6; ++i) dpram_wr16(static_cast<u16>(DPRAM_FMT_RXQ + DPRAM_FQ_A_OUT + 2 * i), vp_Value);
    dpram_wr16(DPRAM_RAW_RXQ + DPRAM_RQ_OUT, vp_Value);
  }
  // Both types write this word: for the raw ring it goes with the copies, for the format queue it
  // is the index itself.
  dpram_wr16(DPRAM_FMT_RXQ + DPRAM_FQ_OUT, vp_Value);
  mc_rtk_restore_all_int(vl_Status);
  return true;
}

bool dpram_refresh_local_qptr(dpram_qtype vp_Type) {
  const u32 vl_Base = vp_Type == RAW_Q ? 0xF40B0C02u : 0xF40B0C00u;
  dpram_qptr& rx = LocalRx(vp_Type);
  dpram_qptr& tx = LocalTx(vp_Type);
  u16 vl_In = 0, vl_Out = 0;
  bool vl_Ok = true;
  // A rejected index leaves the local one at its last good value. The transmit half is still
  // tried, and either failure makes the result false.
  if (dpram_get_rxqueue_ptr(vp_Type, &vl_In, &vl_Out)) {
    rx.in = vl_In;
  } else {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vl_Base);
    vl_Ok = false;
  }
  if (dpram_get_txqueue_ptr(vp_Type, &vl_In, &vl_Out)) {
    tx.out = vl_Out;
  } else {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vl_Base + 1);
    vl_Ok = false;
  }
  PtrHistory(a_GetPtr_History, &gv_GetPtrIdx);
  return vl_Ok;
}

// Publishes what dpram_read and dpram_write moved locally. Until then the master sees neither the
// new bytes nor the freed space.
bool dpram_refresh_dpram_qptr(dpram_qtype vp_Type) {
  const u32 vl_Base = vp_Type == RAW_Q ? 0xF40B0D02u : 0xF40B0D00u;
  bool vl_Ok = true;
  if (!dpram_set_rxqueue_ptr(vp_Type, LocalRx(vp_Type).out)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vl_Base);
    vl_Ok = false;
  }
  if (!dpram_set_txqueue_ptr(vp_Type, LocalTx(vp_Type).in)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vl_Base + 1);
    vl_Ok = false;
  }
  PtrHistory(a_SetPtr_History, &gv_SetPtrIdx);
  return vl_Ok;
}

// ---- Rings ---------------------------------------------------------------
u16 dpram_empty_size(dpram_qtype vp_Type) {
  const dpram_qptr& q = LocalTx(vp_Type);
  const u16 vl_Size = dpram_ring_size(vp_Type);
  // One byte stays unused so that in == out can mean empty. Raw ring of 3064: in 10, out 4 gives
  // 3064 - 1 - 10 + 4 = 3057; in 3, out 10 gives 6.
  return q.in >= q.out ? static_cast<u16>(vl_Size - 1 - q.in + q.out) : static_cast<u16>(q.out - q.in - 1);
}

u16 dpram_data_size(dpram_qtype vp_Type) {
  const dpram_qptr& q = LocalRx(vp_Type);
  const u16 vl_Size = dpram_ring_size(vp_Type);
  // Wrapped case in the raw ring: out 3060, in 5 gives 3064 - 3060 + 5 = 9 bytes.
  return q.in >= q.out ? static_cast<u16>(q.in - q.out) : static_cast<u16>(vl_Size - q.out + q.in);
}

// Copies what fits and returns that count, which may be less than vp_Len or 0; the caller must
// keep the rest.
u16 dpram_write(dpram_qtype vp_Type, const u8* pp_Src, u16 vp_Len) {
  const u16 vl_Free = dpram_empty_size(vp_Type);
  const u16 n = vp_Len < vl_Free ? vp_Len : vl_Free;
  const u16 vl_Size = dpram_ring_size(vp_Type), vl_Buf = TxBuffer(vp_Type);
  dpram_qptr& q = LocalTx(vp_Type);
  for (u16 i = 0; i < n; ++i) {
    dpram_wr8(static_cast<u16>(vl_Buf + q.in), pp_Src[i]);
    q.in = static_cast<u16>(q.in + 1 == vl_Size ? 0 : q.in + 1);
  }
  return n;
}

u16 dpram_read(dpram_qtype vp_Type, u8* pp_Dst, u16 vp_Len) {
  const u16 vl_Waiting = dpram_data_size(vp_Type);
  const u16 n = vp_Len < vl_Waiting ? vp_Len : vl_Waiting;
  const u16 vl_Size = dpram_ring_size(vp_Type), vl_Buf = RxBuffer(vp_Type);
  dpram_qptr& q = LocalRx(vp_Type);
  for (u16 i = 0; i < n; ++i) {
    pp_Dst[i] = dpram_rd8(static_cast<u16>(vl_Buf + q.out));
    q.out = static_cast<u16>(q.out + 1 == vl_Size ? 0 : q.out + 1);
  }
  return n;
}

// Drops unread raw data by moving the read index up to the master's write index and publishing it
// at once. An out-of-range index leaves the ring as it was.
void dpram_clear(dpram_qtype vp_Type) {
  if (vp_Type != RAW_Q) return;
  u16 vl_In = 0, vl_Out = 0;
  if (!dpram_get_rxqueue_ptr(RAW_Q, &vl_In, &vl_Out)) return;
  dqptr.raw_rxq.out = vl_In;
  dpram_set_rxqueue_ptr(RAW_Q, vl_In);
}

// ---- Interrupt words -----------------------------------------------------
bool dpram_set_intr(dpram_inttype vp_Type, u16 vp_Value) {
  // 0x80 marks the word valid and 0x40 makes it a command, so command 5 goes out as 0xC5.
  const u16 vl_Word = static_cast<u16>(vp_Value | (vp_Type == COMMAND_INT ? 0xC0 : 0x80));
  const u32 vl_Status = mc_rtk_save_disable_all_int();
  dpram_wr16(DPRAM_SET_INTR, vl_Word);
  IntHistory(a_SetInt_History, &gv_SetIntIdx, vl_Word);
  mc_rtk_restore_all_int(vl_Status);
  return true;
}

// Polls up to five times, pausing before each retry, until the valid bit shows. The last word is
// logged and handed out even when the result is false.
bool dpram_get_intr(u16* pp_Word) {
  u16 vl_Word = 0;
  for (u8 vl_Try = 0; vl_Try < 5; ++vl_Try) {
    if (vl_Try) dpram_access_delay();
    vl_Word = dpram_rd16(DPRAM_GET_INTR);
    if (vl_Word & DPRAM_INT_VALID) break;
  }
  IntHistory(a_GetInt_History, &gv_GetIntIdx, vl_Word);
  *pp_Word = vl_Word;
  return (vl_Word & DPRAM_INT_VALID) != 0;
}

void dpram_get_intr_dummy() {
  u16 vl_Word = 0;
  dpram_get_intr(&vl_Word);
}

void dpram_access_delay() {
  // volatile keeps the compiler from removing the otherwise empty loop.
  volatile u8 vl_Count = 20;
  while (vl_Count > 0) vl_Count = static_cast<u8>(vl_Count - 1);
}

bool dpram_is_init_completed() {
  return dpram_rd16(DPRAM_MAGIC) == DPRAM_MAGIC_CODE && dpram_rd16(DPRAM_ACCESS_ENABLE) == 1;
}

bool dpram_access_enable() { return dpram_rd16(DPRAM_ACCESS_ENABLE) == 1; }

void dpram_initialize() { dpram_set_intr(COMMAND_INT, DPRAM_CMD_INIT_REQ); }

// ---- Reports for the master ---------------------------------------------
void dpram_send_BDCause(u32 vp_Code) {
  if (pdpram == 0) return;  // before the link's start there is no area
  // The code must be in place before the interrupt that announces it.
  dpram_wr32(DPRAM_SHARE + SHARE_BD_CAUSE, vp_Code);
  dpram_set_intr(COMMAND_INT, DPRAM_CMD_BD_CAUSE);
}

void dpram_send_SIM_NO(u8 vp_Sim) {
  if (pdpram == 0) return;
  dpram_wr8(DPRAM_SHARE + SHARE_SLAVE_SIM, static_cast<u8>(vp_Sim));
  // Written after the number, so a set flag means the number is already there.
  dpram_wr8(DPRAM_SHARE + SHARE_INIT_SIM, 1);
  dpram_set_intr(COMMAND_INT, DPRAM_CMD_SIM_NO);
}

u8 dpram_get_SIM_Init() { return pdpram ? dpram_rd8(DPRAM_SHARE + SHARE_INIT_SIM) : 0; }
