// FMM side of the file-system flash requests: the NOR callbacks and the
// handlers of the request messages.
#include <cstring>

#include "dfd.h"
#include "dfdbus.h"
#include "din3gd.h"
#include "rtke.h"
#include "tffsal.h"

// Programs one byte through a read, merge and write of the 16-bit word that holds it. A value of
// 0xFF would clear no bit, so it returns 0 before the flash is read.
s32 dtf0_0write_byte(u32 vp_Addr, u8 vp_Value, void*) {
  if (vp_Value == 0xFF) return 0;
  u32 vl_Word = vp_Addr & ~1u;
  u8 a_Cur[2];
  dfd0_0Read(vl_Word, a_Cur, 1);
  u32 vl_Idx = vp_Addr & 1u;
  // NOR programming can only turn 1 bits into 0, so the new value is ANDed with the cell: 0x0F
  // written over 0xF0 stores 0x00. The other byte keeps the value just read.
  a_Cur[vl_Idx] = static_cast<u8>(a_Cur[vl_Idx] & vp_Value);
  // The even address is the high half: bytes 0x12, 0xFF become the word 0x12FF.
  u16 vl_Value = static_cast<u16>(a_Cur[0] << 8 | a_Cur[1]);
  return dfd0_0WriteWordFlash(vl_Word, vl_Value) == DFD_DONE ? 0 : -1;
}

s32 dtf0_1write_page(void* pp_Source, u32 vp_Addr, void*) {
  // Lengths passed to the flash driver count 16-bit words, hence half of DTF_PAGE.
  if (dfd0_1WriteDataFlash(vp_Addr, static_cast<const u8*>(pp_Source), DTF_PAGE / 2) !=
      DFD_DONE) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, DTF_GD_WRITE_PAGE);
    return -1;
  }
  return 0;
}

s32 dtf0_2read_page(void* pp_Dest, u32 vp_Addr, void*) {
  dfd0_0Read(vp_Addr, pp_Dest, DTF_PAGE / 2);
  return 0;
}

// Only starts the erase; 0 does not mean it has ended. The end is found by polling
// dfd0_3CheckEraseSector.
s32 dtf0_3erase_block(u32 vp_Addr, void*) {
  dfd0_2StartEraseSector(vp_Addr);
  return 0;
}

s32 dtf0_4page_erased(u32 vp_Addr, void*) {
  u8 a_Page[DTF_PAGE];
  dfd0_0Read(vp_Addr, a_Page, DTF_PAGE / 2);
  for (u8 b : a_Page) {
    if (b != 0xFF) return 0;
  }
  return 1;
}

// ---- Request handlers --------------------------------------------------------

static void htf0_Answer(const t_TFFSData* pp_Req, s32 vp_Result) {
  *pp_Req->result = vp_Result;
  // The result must be stored before this: the requester reads it as soon as it wakes.
  RtkSemProduce(TFFSAL_SEM_DONE);
}

void htf0_1ReadPageReq(const t_TFFSData* pp_Req) {
  htf0_Answer(pp_Req, dtf0_2read_page(pp_Req->buffer, pp_Req->addr, pp_Req->vol));
}
void htf0_2WriteByteReq(const t_TFFSData* pp_Req) {
  htf0_Answer(pp_Req, dtf0_0write_byte(pp_Req->addr, pp_Req->u8v, pp_Req->vol));
}
void htf0_3WritePageReq(const t_TFFSData* pp_Req) {
  htf0_Answer(pp_Req, dtf0_1write_page(pp_Req->buffer, pp_Req->addr, pp_Req->vol));
}
void htf0_5EraseCheckReq(const t_TFFSData* pp_Req) {
  htf0_Answer(pp_Req, dtf0_4page_erased(pp_Req->addr, pp_Req->vol));
}

// An erase outlives the handler that starts it, so its request is copied here for the timer
// handler. There is room for one erase at a time.
static struct {
  u32 addr;
  void* vol;
  void* buffer;
  s32* result;
  u8 v_Retries;
} s_htf_Erase;

// Gives no answer itself. It leaves v_Retries alone and relies on the timer handler having set it
// back to 0 after the previous erase.
void htf0_4EraseBlockReq(const t_TFFSData* pp_Req) {
  s_htf_Erase.addr = pp_Req->addr;
  s_htf_Erase.vol = pp_Req->vol;
  s_htf_Erase.buffer = pp_Req->buffer;
  s_htf_Erase.result = pp_Req->result;
  dtf0_3erase_block(pp_Req->addr, pp_Req->vol);
}

// Returns the ticks to wait before the next call, or 0 once the requester has been answered.
u32 htf0_6EraseTimerHandler() {
  u8 vl_State = dfd0_3CheckEraseSector(s_htf_Erase.addr);
  s32 vl_Result = 0;
  if (vl_State == DFD_ERASING) {
    // Calls 1 to DTF_ERASE_RETRIES ask for another wait; the next one gives up with -1.
    if (++s_htf_Erase.v_Retries <= DTF_ERASE_RETRIES) return DTF_ERASE_RETRY_TICKS;
    vl_Result = -1;
  } else if (vl_State != DFD_ERASED) {
    vl_Result = -1;
  }
  s_htf_Erase.v_Retries = 0;
  *s_htf_Erase.result = vl_Result;
  RtkSemProduce(TFFSAL_SEM_DONE);
  return 0;
}
