// NOR driver of the volume: every flash operation is handed to FMM's task,
// and the caller waits on semaphore 10 until FMM has done it.
#include "dfd.h"
#include "dfdbus.h"
#include "rtke.h"
#include "tffsal.h"

// At 1, requests run directly in the calling task. FMM needs this for its own file operations:
// waiting for an answer that only FMM can give would block it for good.
u32 TAT_Mode;

static t_tffsal_FmmPost p_tal_Post;

void tffsal_SetFmmPost(t_tffsal_FmmPost pp_Post) { p_tal_Post = pp_Post; }

// Waits for the end of an erase started in the caller's own task.
static s32 tal_EraseAndWait(u32 vp_Addr, void* pp_Vol) {
  // Polls the sector state in a loop instead of using FMM's timer. An erased state gives 0, and a
  // state other than erasing or erased gives -1.
  dtf0_3erase_block(vp_Addr, pp_Vol);
  for (;;) {
    u8 vl_State = dfd0_3CheckEraseSector(vp_Addr);
    if (vl_State == DFD_ERASED) return 0;
    if (vl_State != DFD_ERASING) return -1;
  }
}

static s32 tal_Direct(u16 vp_Op, t_TFFSData& rp_Req) {
  switch (vp_Op) {
    case MOBI_TFFS_READ_PAGE_REQ:
      return dtf0_2read_page(rp_Req.buffer, rp_Req.addr, rp_Req.vol);
    case MOBI_TFFS_WRITE_BYTE_REQ:
      return dtf0_0write_byte(rp_Req.addr, rp_Req.u8v, rp_Req.vol);
    case MOBI_TFFS_WRITE_PAGE_REQ:
      return dtf0_1write_page(rp_Req.buffer, rp_Req.addr, rp_Req.vol);
    case MOBI_TFFS_PAGE_ERASE_CHK_REQ:
      return dtf0_4page_erased(rp_Req.addr, rp_Req.vol);
    // Erase is the default, so a new request code needs its own case above or it would erase the
    // block at its address.
    default:
      return tal_EraseAndWait(rp_Req.addr, rp_Req.vol);
  }
}

// Common path of the five driver calls: run directly when TAT_Mode is 1 or no post function is
// set, otherwise post to FMM and wait.
static s32 tal_Request(u16 vp_Op, void* pp_Buffer, u32 vp_Addr, u8 vp_Byte, void* pp_Vol) {
  s32 vl_Result = -1;
  // The request and its result live on this stack, which stays valid because the function does not
  // return before the answer.
  t_TFFSData sl_Req{pp_Buffer, pp_Vol, vp_Addr, &vl_Result, 0, vp_Byte, 0};
  if (TAT_Mode == 1 || p_tal_Post == nullptr) return tal_Direct(vp_Op, sl_Req);
  if (vp_Op == MOBI_TFFS_READ_PAGE_REQ) dfd_ReloadWatchdog();
  p_tal_Post(vp_Op, &sl_Req);
  // One semaphore serves all callers and carries no identity, so two requests must not be under
  // way at once.
  RtkSemConsume(TFFSAL_SEM_DONE);
  return vl_Result;
}

// These five match the signatures of the FsNorDriver members, so they can serve as a volume's
// callbacks.
int write_byte(u32 vp_Addr, u8 vp_Data, void* pp_Vol) {
  return tal_Request(MOBI_TFFS_WRITE_BYTE_REQ, nullptr, vp_Addr, vp_Data, pp_Vol);
}
int write_page(void* pp_Buffer, u32 vp_Addr, void* pp_Vol) {
  return tal_Request(MOBI_TFFS_WRITE_PAGE_REQ, pp_Buffer, vp_Addr, 0, pp_Vol);
}
int read_page(void* pp_Buffer, u32 vp_Addr, void* pp_Vol) {
  return tal_Request(MOBI_TFFS_READ_PAGE_REQ, pp_Buffer, vp_Addr, 0, pp_Vol);
}
int page_erased(u32 vp_Addr, void* pp_Vol) {
  return tal_Request(MOBI_TFFS_PAGE_ERASE_CHK_REQ, nullptr, vp_Addr, 0, pp_Vol);
}
int erase_block(u32 vp_Addr, void* pp_Vol) {
  return tal_Request(MOBI_TFFS_ERASE_BLOCK_REQ, nullptr, vp_Addr, 0, pp_Vol);
}
