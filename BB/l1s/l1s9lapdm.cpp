// LAPDm's uplink frames taken when the synchronous part transmits.
#include <cstring>

#include "din3gd.h"
#include "l1s.h"
#include "l1t.h"

// Picks the next uplink LAPDm record for the main channel and for the SACCH, with one entry point
// each. Each entry first frees the record it handed out last, then takes a new one, and Send
// starts its timer, traces it if asked and returns a pointer into the record itself. The bytes
// therefore stay readable only until the same entry runs again. Sources are two kernel queues and
// a one-record buffer, and s_l1s_Gl.mode decides which are tried.
t_RtkQueueEnv* l1_MainSapi0Queue;
t_RtkQueueEnv* l1_Sapi3Queue;
t_l1_DataReqRecord* volatile l1_AssocSapi0Buffer;
t_l1s_StartTimer p_l1s_StartTimer = l1s6_20NullInit;

namespace {

// Records of the last frame sent, freed when the next one is taken.
t_l1_DataReqRecord* pv_l1s_MainSent;
t_l1_DataReqRecord* pv_l1s_SacchSent;
u8 v_l1s_SacchTurn;

void Free(t_l1_DataReqRecord** pp_Record) {
  if (*pp_Record) RtkReleaseMemory(*pp_Record);
  *pp_Record = nullptr;
}

t_l1_DataReqRecord* Take(t_RtkQueueEnv* pp_Queue) {
  return pp_Queue ? static_cast<t_l1_DataReqRecord*>(RtkDeQueueEnv(pp_Queue)) : nullptr;
}

// Reads and empties the one-record buffer with interrupts off, so a record stored in between
// cannot be wiped by the clearing.
t_l1_DataReqRecord* TakeAssoc() {
  const u32 vl_Status = mc_rtk_save_disable_int();
  t_l1_DataReqRecord* pl_Record = l1_AssocSapi0Buffer;
  l1_AssocSapi0Buffer = nullptr;
  mc_rtk_restore_int(vl_Status);
  return pl_Record;
}

// Starts T200, records the frame and keeps it until the next take.
u8* Send(t_l1_DataReqRecord* pp_Record, t_l1_DataReqRecord** pp_Kept, t_OperationType vp_Op) {
  if (!pp_Record) return nullptr;
  p_l1s_StartTimer(&pp_Record->Body);
  if (v_l1t_SetupTrace & L1T_BIT_OTHER_MSG) {
    t_l1s_Msg sl_Record{};
    sl_Record.s_Header.s_FsmHeader = {static_cast<u16>(sizeof(t_l1s_Header) + sizeof(t_tx_DCCH_req)),
                                      rtk_MakeIdentity(0, PROCESS_L1S), rtk_MakeIdentity(0, PROCESS_L1A), vp_Op};
    std::memcpy(sl_Record.tx_DCCH_req.data, pp_Record->Body.Data, PH_L2_FRAME);
    l1t0_0PlayBack(L1T_MSG, sl_Record.s_Header.s_FsmHeader.v_Length, &sl_Record);
  }
  *pp_Kept = pp_Record;
  return pp_Record->Body.Data;
}

}  // namespace

void l1s6_20NullInit(Ph_DataReq_t*) { l1t_GeneralDefense(DIN_GD_BLOCKING, 0x13061400); }

u8* l1s9_16CheckServCellQueue() {
  Free(&pv_l1s_MainSent);
  t_l1_DataReqRecord* pl_Record = Take(l1_MainSapi0Queue);
  // SAPI 3 shares the main channel only below the traffic modes; from L1S_MODE_FIRST_TCH on,
  // l1s9_17CheckSacchQueue serves it.
  if (!pl_Record && s_l1s_Gl.mode < L1S_MODE_FIRST_TCH) pl_Record = Take(l1_Sapi3Queue);
  return Send(pl_Record, &pv_l1s_MainSent, MP_tx_DCCH_req);
}

u8* l1s9_17CheckSacchQueue() {
  Free(&pv_l1s_SacchSent);
  // In traffic modes the turn flips 1, 0, 1, 0, and a 0 turn tries SAPI 3 before the associated
  // buffer; elsewhere it is pinned to 1.
  v_l1s_SacchTurn = s_l1s_Gl.mode >= L1S_MODE_FIRST_TCH ? static_cast<u8>(v_l1s_SacchTurn ^ 1) : 1;
  t_l1_DataReqRecord* pl_Record = nullptr;
  if (v_l1s_SacchTurn) {
    pl_Record = TakeAssoc();
  } else {
    pl_Record = Take(l1_Sapi3Queue);
    if (!pl_Record) pl_Record = TakeAssoc();
  }
  return Send(pl_Record, &pv_l1s_SacchSent, MP_tx_SACCH_req);
}
