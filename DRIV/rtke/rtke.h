// The kernel: what every other module may call.
#pragma once

#include <cstring>
#include <type_traits>

#include "rtkcore.h"
#include "rtkmsg.h"
#include "rtkproc.h"
#include "rtktimer.h"

// ---- Sending a message ----------------------------------------------------
//
// A message record is t_MsgHeader itself or a plain record whose first
// member is its t_MsgHeader. Sending a body, the usual way:
//
//   t_HAU_SET_VOLUME_REQ sl_Req{};
//   sl_Req.v_Volume = 5;
//   rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_HAU),
//               HAU_SET_VOLUME_REQ, sl_Req);
//
// and a message without a body: rtk_SendMsg(vl_From, vl_To, vl_Op).
// Both helpers are inlined into their caller, so the pool block records
// the caller's address, as a direct RtkGetMemory does.

template <typename T>
concept rtk_MessageRecord = std::is_standard_layout_v<T> && std::is_trivially_copyable_v<T> &&
                            sizeof(T) >= sizeof(t_MsgHeader);

// A message of vp_Length bytes from the pools (the record's size when
// smaller), zeroed, with its header's length set. None when no block can
// be had: the pools have then reported the error.
template <rtk_MessageRecord T>
[[gnu::always_inline]] inline T* rtk_NewMsg(u16 vp_Length = sizeof(T)) {
  if (vp_Length < sizeof(T)) vp_Length = sizeof(T);
  void* pl_Block = RtkGetMemory(vp_Length);
  if (pl_Block == nullptr) return nullptr;
  std::memset(pl_Block, 0, vp_Length);
  static_cast<t_MsgHeader*>(pl_Block)->v_Length = vp_Length;
  return static_cast<T*>(pl_Block);
}

// Sends a copy of vp_Body as a message of vp_Length bytes (see rtk_NewMsg;
// bytes past the record are zero) from vp_From to vp_To. The header's
// length, transmitter, receiver and operation are set here, whatever
// vp_Body holds in them. False when no block could be had or the receiver
// is not hosted (both reported by the kernel; the block goes back).
template <rtk_MessageRecord T = t_MsgHeader>
[[gnu::always_inline]] inline bool rtk_SendMsg(t_ProcessIdentity vp_From, t_ProcessIdentity vp_To,
                                               t_OperationType vp_Op, const T& vp_Body = T{},
                                               u16 vp_Length = sizeof(T)) {
  T* pl_Msg = rtk_NewMsg<T>(vp_Length);
  if (pl_Msg == nullptr) return false;
  const u16 vl_Length = reinterpret_cast<const t_MsgHeader*>(pl_Msg)->v_Length;
  std::memcpy(static_cast<void*>(pl_Msg), &vp_Body, sizeof(T));
  t_MsgHeader* pl_Header = reinterpret_cast<t_MsgHeader*>(pl_Msg);
  pl_Header->v_Length = vl_Length;
  if (Rtk05_2SendMsgToProcess(vp_From, vp_To, vp_Op, pl_Header) == RTK_OK) return true;
  RtkReleaseMemory(pl_Msg);
  return false;
}
