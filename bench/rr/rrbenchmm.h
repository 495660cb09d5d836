// Benchmarks that play MM towards the real RR of a whole handset: RR's
// outputs watched through the kernel's trace hook, and the activation and
// location-update establishment that MM would send (the test subscriber on
// 001/01).
#pragma once

#include <cstring>

#include "hfda.h"
#include "rrm0int.h"
#include "rtke.h"
#include "rtkmsg.h"

namespace rrbenchmm {

// What RR has sent since the flags were last cleared.
struct t_Seen {
  bool v_Camped, v_Confirmed, v_Released, v_Synced;
};
inline t_Seen g_Seen;
inline void (*g_Previous)(t_MsgHeader*);

inline void Watch(t_MsgHeader* m) {
  if (rtk_IdentityProcess(m->s_Transmitter) == PROCESS_RR) {
    if (m->v_OperationType == RR_ACT_CNF) g_Seen.v_Camped = true;
    if (m->v_OperationType == RR_ESTABLISH_CNF) g_Seen.v_Confirmed = true;
    if (m->v_OperationType == RR_RELEASE_IND) g_Seen.v_Released = true;
    if (m->v_OperationType == RR_SYNC_IND) g_Seen.v_Synced = true;
  }
  if (g_Previous) g_Previous(m);
}

inline void ToRr(t_OperationType op, const void* body, u16 n) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + n)));
  m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + n);
  m->v_OperationType = op;
  m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_MM);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_RR);
  std::memcpy(m + 1, body, n);
  Rtk05_10SendFilledMsgToProcess(m);
}

inline void ActReq() {
  rtk_PutBe32(s_hee_SetupParam + 12, 1u << 15 | 1u << 14);
  T_rr_act_req r{};
  r.imsi.length = 8;
  const u8 imsi[8] = {0x09, 0x10, 0x10, 0, 0, 0, 0, 0x10};
  std::memcpy(r.imsi.imsi_con, imsi, 8);
  r.sel_plmn = {{0x00, 0xF1}, 0x10};
  r.ms_mode = 1;
  r.ms_access_control_class[1] = 0x02;  // access class 1
  ToRr(RR_ACT_REQ, &r, sizeof r);
}

inline void EstReq() {
  const u8 b[3 + 18] = {0, 0, 18, 0x05, 0x08, 0x70, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x30,
                        0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
  ToRr(RR_ESTABLISH_REQ, b, sizeof b);
}

}  // namespace rrbenchmm
