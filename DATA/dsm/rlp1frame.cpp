// RLP's frames on the radio side: header coding, the frame to send each
// radio frame and the frame received, both in the DSP result interrupt.
#include <cstring>

#include "din3gd.h"
#include "dsm0int.h"

t_RlpContext* vp_RlpVar;
const t_OperationDescriptor* v_ActiveState = s_rlp_Close;
// The two header octets of the frame last handed to the RLP task. The start value decodes to M
// bits 31, which no known type has, so the first real frame is not taken for a repeat.
u16 v_rlp_LastHeader = 0xFFFF;

namespace {

// Bit 0 is C/R, bits 1 and 2 the supervisory type, bits 3 to 8 N(S), bit 9 P/F, bits 10 up N(R) or
// M. H_SABM is thus C/R 1, N(S) 63, P 1 and M 7.
enum : u16 {
  H_SABM = 0x1FF9, H_UA = 0x31F8, H_DM = 0x0DF8, H_DISC = 0x21F9, H_NULL = 0x3DF8, H_XID_CMD = 0x5FF9,
  H_XID_RSP = 0x5FF8, H_TEST_RSP = 0x71F8, H_PF = 0x0200,
  H_RR_CMD = 0x1F1, H_RNR_CMD = 0x1F3, H_REJ_CMD = 0x1F5, H_RR_RSP_F = 0x3F0, H_RNR_RSP_F = 0x3F2,
};
const u8 ka_Zero[RLP_INFO_BYTES] = {};

void Put(u16 vp_Header, const u8* pp_Info = ka_Zero) {
  u8* tx = DSM_DATA_TX_BUFFER;
  tx[0] = 0x1C;
  tx[1] = 0x01;
  tx[2] = static_cast<u8>(vp_Header);
  tx[3] = static_cast<u8>(vp_Header >> 8);
  std::memcpy(tx + 4, pp_Info, RLP_INFO_BYTES);
}

u16 Nr(const t_RlpContext& l) { return static_cast<u16>(u16{l.v_VR} << 10); }

void StartT1(t_RlpContext& l) {
  l.v_T1Flag = 1;
  rlp_StartTimer(RLP_TIMER_T1);
}
void StartRcv(t_RlpContext& l) {
  l.v_TRcvrFlag = 1;
  rlp_StartTimer(RLP_TIMER_RCV);
}

// TEST response, XID response or XID command, when one is due.
bool rlp10_01SendTXU(t_RlpContext& l) {
  // A state of 1 means due. It is cleared, or set to 4 for sent, along with the frame, so that the
  // next radio frame does not repeat it.
  if (l.v_TestRState == 1) {
    l.v_TestRState = 0;
    Put(static_cast<u16>(H_TEST_RSP | (l.v_TestRFBit ? H_PF : 0)), l.a_TestRData);
    return true;
  }
  if (l.v_XidRState == 1) {
    l.v_XidRState = 0;
    Put(H_XID_RSP, l.a_XidCData);
    return true;
  }
  // H_XID_CMD has P set and only one poll may be outstanding, so the command waits until
  // v_PollXchg is 0.
  if (l.v_XidCState == 1 && l.v_PollXchg == 0) {
    l.v_XidCState = 4;
    ++l.v_XidCount;
    l.v_PollXchg = 4;
    l.v_TXidFlag = 1;
    rlp_StartTimer(RLP_TIMER_XID);
    Put(H_XID_CMD, l.a_XidCData);
    return true;
  }
  return false;
}

// Sends one frame by rank: UA, answer to a poll, own poll, information, bare supervisory frame.
// All but the UA carry N(R), which acknowledges what came in, so they clear v_AcknState.
void SendAbm(t_RlpContext& l) {
  if (l.v_UaState) {
    l.v_UaState = 0;
    Put(static_cast<u16>(H_UA | (l.v_UaFBit ? H_PF : 0)));
    return;
  }
  // The answer needs the F bit, which information frames here do not carry, so it goes before
  // data. A REJ that is due stays at 1 for a later frame.
  if (l.v_AcknState == 1 && l.v_AcknFBit) {
    l.v_AcknState = 0;
    l.v_AcknFBit = false;
    Put(static_cast<u16>(Nr(l) | (l.v_LRR ? H_RR_RSP_F : H_RNR_RSP_F)));
    return;
  }
  const bool vl_Rej = l.v_RejState == 1;
  const u16 vl_Cmd = vl_Rej ? u16{H_REJ_CMD} : l.v_LRR ? u16{H_RR_CMD} : u16{H_RNR_CMD};
  if (l.v_PollState == 1 && l.v_PollXchg != 4) {
    l.v_PollState = 4;
    l.v_AcknState = 0;
    ++l.v_PollCount;
    l.v_PollXchg = 4;
    StartT1(l);
    if (vl_Rej) {
      l.v_RejState = 4;
      StartRcv(l);
    }
    Put(static_cast<u16>(Nr(l) | vl_Cmd | H_PF));
    return;
  }
  u8 vl_Ns;
  // vl_Ns is set only once rlp13_17DataToTransmit returns true, so that call must stay first.
  if (rlp13_17DataToTransmit(l, &vl_Ns) && l.v_RRR && rlp13_16WindowOpen(l, vl_Ns)) {
    const u16 vl_S = vl_Rej ? 5 : l.v_LRR ? 1 : 3;
    l.v_AcknState = 0;
    l.a_SndFlag[vl_Ns] = RLP_WAIT;
    if (vl_Ns == l.v_VS) l.v_VS = static_cast<u8>((l.v_VS + 1) % RLP_MODULO);
    StartT1(l);
    if (vl_Rej) {
      l.v_RejState = 4;
      StartRcv(l);
    }
    // With V(R) 5, N(S) 2 and RR this gives 0x1400 | 0x10 | 1 = 0x1411.
    Put(static_cast<u16>(Nr(l) | u16{vl_Ns} << 3 | vl_S), l.a_Snd[vl_Ns]);
    return;
  }
  if (vl_Rej) {
    l.v_RejState = 4;
    StartRcv(l);
  }
  l.v_AcknState = 0;
  Put(static_cast<u16>(Nr(l) | vl_Cmd));
}

}  // namespace

u8 rlp13_01DecodRlpHeader(t_RlpContext* pp_Link, u16 vp_Header) {
  t_RlpContext& l = *pp_Link;
  l.v_CRBit = vp_Header & 1;
  l.v_PFBit = (vp_Header >> 9) & 1;
  const u8 vl_Ns = (vp_Header >> 3) & 0x3F;
  u8 t = RLP_UNKNOWN;
  if (vl_Ns == RLP_NS_UNNUMBERED) {
    switch ((vp_Header >> 10) & 0x1F) {
      case 0: t = UI; break;
      case 3: t = DM; break;
      case 7: t = SABM; break;
      case 8: t = DISC; break;
      case 12: t = UA; break;
      case 15: t = NUL; break;
      case 23: t = XID; break;
      case 28: t = TEST; break;
      default: din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLP_GD_BAD_M); break;
    }
  } else {
    const bool s1 = vp_Header & 2, s2 = vp_Header & 4;
    t = s1 && s2 ? SREJ : s2 ? REJ : s1 ? RNR : Rr;
    l.v_NR = (vp_Header >> 10) & 0x3F;
    if (vl_Ns < RLP_NS_SUPERVISORY) {
      l.v_NS = vl_Ns;
      // Steps from the supervisory type to its form with information, so the enum must keep the
      // two adjacent.
      ++t;
    }
  }
  l.v_SF = t;
  return t;
}

void rlp13_24CodeXidParameters(const t_dsm_XidParameters* pp_Xid, u8* pp_Info) {
  const t_dsm_XidParameters& x = *pp_Xid;
  // Each value follows an octet with its type in the high nibble and length 1 in the low one. The
  // closing type 0 ends the decoder's loop.
  const u8 a[13] = {0x11, x.v_Version, 0x21, x.v_IWFToMS, 0x31, x.v_MSToIWF, 0x41, x.v_T1,
                    0x51, x.v_N2,      0x61, x.v_T2,      0x00};
  std::memset(pp_Info, 0, RLP_INFO_BYTES);
  std::memcpy(pp_Info, a, sizeof a);
}

// Parameters not in the list keep the caller's values. Unknown types are skipped by their length,
// and an element running past the field ends the walk before its value is read.
void rlp13_25DecodeXidParameters(const u8* pp_Info, t_dsm_XidParameters* pp_Xid) {
  u8 i = 0;
  while (i < RLP_INFO_BYTES) {
    const u8 o = pp_Info[i];
    if ((o >> 4) == 0) break;
    const u8 n = o & 0x0F;
    if (i + 1 + n > RLP_INFO_BYTES) break;
    if (n >= 1) {
      const u8 v = pp_Info[i + 1];
      switch (o >> 4) {
        case 1: pp_Xid->v_Version = v; break;
        case 2: pp_Xid->v_IWFToMS = v; break;
        case 3: pp_Xid->v_MSToIWF = v; break;
        case 4: pp_Xid->v_T1 = v; break;
        case 5: pp_Xid->v_N2 = v; break;
        case 6: pp_Xid->v_T2 = v; break;
        default: break;
      }
    }
    i = static_cast<u8>(i + 1 + n);
  }
}

bool rlp13_16WindowOpen(const t_RlpContext& l, u8 vp_Ns) {
  // Distance from V(A), modulo: with V(A) two below RLP_MODULO and N(S) 1 it is 3, so v_SndW must
  // be at least 4.
  return (vp_Ns + RLP_MODULO - l.v_VA) % RLP_MODULO < l.v_SndW;
}

bool rlp13_17DataToTransmit(const t_RlpContext& l, u8* pp_Ns) {
  // During a polled retransmission only slots marked for resending go, searched round the whole
  // ring from V(A); new data waits.
  if (l.v_PollState == RLP_RETRANS) {
    for (u8 k = 0, i = l.v_VA; k < RLP_MODULO; ++k, i = static_cast<u8>((i + 1) % RLP_MODULO))
      if (l.a_SndFlag[i] == RLP_RESEND) {
        *pp_Ns = i;
        return true;
      }
    return false;
  }
  for (u8 i = l.v_VA; i != l.v_VS; i = static_cast<u8>((i + 1) % RLP_MODULO))
    if (l.a_SndFlag[i] == RLP_SEND || l.a_SndFlag[i] == RLP_RESEND) {
      *pp_Ns = i;
      return true;
    }
  // V(S) itself, also when a REJ ended a polled retransmission before it
  // reached V(S): its slots are still marked for resending and would
  // otherwise never go.
  if (l.a_SndFlag[l.v_VS] == RLP_SEND || l.a_SndFlag[l.v_VS] == RLP_RESEND) {
    *pp_Ns = l.v_VS;
    return true;
  }
  return false;
}

// Past the first return each path writes one frame, H_NULL when nothing is due, so the buffer does
// not keep the previous one.
void rlp11_01ReadyInd() {
  t_RlpContext* pl = vp_RlpVar;
  const t_OperationDescriptor* s = v_ActiveState;
  if (pl == nullptr || s == s_rlp_Close) return;
  t_RlpContext& l = *pl;
  if (s != s_rlp_Admi && s != s_rlp_Error && rlp10_01SendTXU(l)) return;
  if (s == s_rlp_Admi) {
    if (l.v_DmState) {
      l.v_DmState = 0;
      Put(static_cast<u16>(H_DM | (l.v_DmFBit ? H_PF : 0)));
    } else {
      Put(H_NULL);
    }
  } else if (s == s_rlp_Adma) {
    if (l.v_UaState) {
      l.v_UaState = 0;
      Put(static_cast<u16>(H_UA | (l.v_UaFBit ? H_PF : 0)));
    } else if (l.v_DmState) {
      l.v_DmState = 0;
      Put(static_cast<u16>(H_DM | (l.v_DmFBit ? H_PF : 0)));
    } else {
      Put(H_NULL);
    }
  } else if (s == s_rlp_PenConReq || s == s_rlp_PenResetReq) {
    if (l.v_SabmState == 1 && l.v_PollXchg == 0) {
      l.v_SabmState = 4;
      ++l.v_SabmCount;
      l.v_PollXchg = 4;
      StartT1(l);
      Put(H_SABM);
    } else {
      Put(H_NULL);
    }
  } else if (s == s_rlp_Abm) {
    SendAbm(l);
  } else if (s == s_rlp_Disconnect) {
    // A DISC with P waits while a poll is outstanding; one without P does not. State 4 stops a
    // repeat.
    if (l.v_DiscState != 4 && !(l.v_PollXchg == 4 && l.v_DiscPBit)) {
      if (l.v_DiscPBit) l.v_PollXchg = 4;
      l.v_DiscState = 4;
      ++l.v_DiscCount;
      StartT1(l);
      Put(static_cast<u16>(H_DISC | (l.v_DiscPBit ? H_PF : 0)));
    } else {
      Put(H_NULL);
    }
  } else {
    Put(H_NULL);
  }
}

void rlp13_20DownlinkData() {
  const u8* rx = DSM_DATA_RX_BUFFER;
  if (vp_RlpVar == nullptr || !(rx[1] & 1)) return;
  const u16 h = static_cast<u16>(rx[2] << 8 | rx[3]);
  if (h == v_rlp_LastHeader) return;
  t_rlp_FrameMsg sl_Msg{};
  std::memcpy(sl_Msg.a_Frame, rx + 2, RLP_FRAME_BYTES);
  // The header is remembered only after a successful send, so a frame that could not be queued is
  // taken if it comes again.
  if (rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_RLP), rtk_MakeIdentity(0, PROCESS_RLP), RLP_DATA_IND, sl_Msg))
    v_rlp_LastHeader = h;
}
