// T200 in four rotating slots per instance, started by layer 1 when it
// transmits a frame, and the channel constants N200, N201 and T200.
#include "l2m0int.h"

namespace {

enum : u8 { L2M_TASK = 2 };
enum : u16 { T200_OP = 0x0100 };

struct t_ChannelConstants {
  u8 n201, n200;
  u16 t200_sapi0, t200_sapi3;  // TDMA frames
};
// SACCH, SDCCH, FACCH/F, FACCH/H; any other type takes the last row.
const t_ChannelConstants ka_Channel[] = {
    {18, 5, 215, 293}, {20, 23, 48, 98}, {20, 34, 36, 48}, {20, 29, 40, 48}, {20, 5, 48, 48},
};

const t_ChannelConstants& Constants(T_channel_type vp_Chan) {
  // Channel types count from 1, hence the subtraction. The range check keeps type 0 from giving
  // index -1 and unknown types from reading past the table.
  return vp_Chan >= L2M_SACCH && vp_Chan <= L2M_FACCH_H ? ka_Channel[vp_Chan - 1] : ka_Channel[4];
}

// The slot is the low byte of the operation, 0x01F2 for slot 0xF2, and l2m08_ExpiryIsCurrent takes
// it from there again.
t_TimerID Identity(u8 vp_Instance, u8 vp_Slot) {
  return rtk_TimerIdentity(vp_Instance, PROCESS_L2M, static_cast<u16>(T200_OP | vp_Slot));
}

}  // namespace

u8 l2m_N201(T_channel_type vp_Chan) { return Constants(vp_Chan).n201; }
u8 l2m_N200(T_channel_type vp_Chan) { return Constants(vp_Chan).n200; }
u16 l2m_T200(T_channel_type vp_Chan, u8 vp_Sapi) {
  return vp_Sapi == 3 ? Constants(vp_Chan).t200_sapi3 : Constants(vp_Chan).t200_sapi0;
}

u8 l2m08_01GetTimerCount() {
  T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  // As long as T200 is not marked as started, counting begins again at 0xF0.
  if (!p->l2m_t200_started) p->l2m_timer_count = L2M_SLOT_FIRST;
  return p->l2m_timer_count;
}

u8 l2m08_FreshSlot() {
  T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  const u8 vl_Slot = l2m08_01GetTimerCount();
  p->l2m_last_timer_count = vl_Slot;
  // Keeps the slot within 0xF0 to 0xF3: after 0xF3 the sum is 0xF4, its low two bits are 0, and
  // the next slot is 0xF0.
  p->l2m_timer_count = static_cast<u8>(L2M_SLOT_FIRST | ((vl_Slot + 1) & 3));
  return vl_Slot;
}

void l2m08_31StartT200(Ph_DataReq_t* pp_Frame) {
  // T200Ref holds the slot in its low byte and the instance above it: 0x01F2 is slot 0xF2 of
  // instance 1. Frames marked L2M_SLOT_NONE run without a timer.
  const u8 vl_Slot = static_cast<u8>(pp_Frame->T200Ref);
  if (vl_Slot == L2M_SLOT_NONE) return;
  const u8 vl_Instance = static_cast<u8>(pp_Frame->T200Ref >> 8);
  // Half the value, rounded up so that an odd one is not cut short: 215 gives 108 and 48 gives 24.
  RtkStartTimer(Identity(vl_Instance, vl_Slot), L2M_TASK, (pp_Frame->T200Val + 1u) / 2u, RTK_TIMER_ONE_SHOT, 0);
}

// 0 stops all four slots and marks T200 as not started, 1 stops the slot last handed out, and any
// other value the one that is next in turn.
void l2m08_08StopT200(u8 vp_Which) {
  T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  const u8 vl_Instance = l2m_InstanceId(p);
  switch (vp_Which) {
    case 0:
      for (u8 s = 0; s < L2M_NB_SLOTS; ++s) RtkStopTimer(Identity(vl_Instance, L2M_SLOT_FIRST | s));
      p->l2m_t200_started = false;
      break;
    case 1: RtkStopTimer(Identity(vl_Instance, p->l2m_last_timer_count)); break;
    default: RtkStopTimer(Identity(vl_Instance, p->l2m_timer_count)); break;
  }
}

bool l2m08_ExpiryIsCurrent(t_RtkObject* pp_Object) {
  // Recorded before the comparison, so it is set for a stale expiry too.
  v_l2m_timer_count_occured = static_cast<u8>(pp_Object->u_ReceivedObj.v_TimerID);
  return v_l2m_timer_count_occured == v_l2m_BasedInstDataPtr->l2m_last_timer_count;
}

// Resets the bookkeeping only; a timer running in this slot is not stopped.
void l2m08_ClearSlot(u8 vp_Slot) {
  T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  p->l2m_retranscount[l2m_SlotIndex(vp_Slot)] = 0;
  p->l2m_timer_recovery[l2m_SlotIndex(vp_Slot)] = false;
}

void l2m08_ClearAllSlots() {
  T_l2m_based_data* p = v_l2m_BasedInstDataPtr;
  for (u8 s = 0; s < L2M_NB_SLOTS; ++s) {
    p->l2m_retranscount[s] = 0;
    p->l2m_timer_recovery[s] = false;
  }
  p->l2m_reject_cond = false;
}
