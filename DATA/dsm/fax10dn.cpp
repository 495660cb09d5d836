// The fax adaptor's downlink, once per received radio frame in the DSP
// result interrupt: the line status, the HDLC stream decoded back into
// T.30 frames, the training check stored, page data to the PC, and the
// network's message announcements.
#include <cstring>

#include "din3gd.h"
#include "fax0int.h"

namespace {

// Octet 0 holds the count, octet 1 the SA, SB and X bits (7, 6, 5) and the message type (bits 2 to
// 0); data starts at octet 2.
const u8* const F = DSM_DATA_RX_BUFFER;

// Once v_Connect is set, the received bits are no longer looked at and zeros are passed on. That
// is why fax10_01Dn calls this again right after setting v_Connect: the change takes effect within
// the same radio frame.
void fax10_18ReadFlow() {
  t_fax& c = *p_fax;
  t_dsm_StatusParam s{};
  if (!c.v_Connect) {
    s.v_SA = static_cast<u8>(F[1] >> 7 & 1);
    s.v_SB = static_cast<u8>(F[1] >> 6 & 1);
    s.v_X = static_cast<u8>(F[1] >> 5 & 1);
  }
  c.v_SADn = s.v_SA;
  dsm5_04WrFlow(&s);
}

void fax10_03DnStatusSend() {
  t_fax_DnHdlc& h = *p_fax->p_DnHdlc;
  if (h.p_HdlcFrame == nullptr) return;
  const u8 n = static_cast<u8>(h.p_HdlcFramePtr - h.p_HdlcFrame);
  // Five octets are the shortest T.30 frame: address 0xFF, control, facsimile control field and
  // two check octets. Anything shorter or with another address is dropped here without a report.
  // The check sequence is not tested at this point.
  if (n >= 5 && h.p_HdlcFrame[0] == 0xFF) {
    t_fax_DnStatusReq r{};
    r.v_Length = n;
    std::memcpy(r.v_HdlcFrame, h.p_HdlcFrame, n);
    fax_SendSelf(FAX_DN_STATUS_REQ, &r.v_Length, static_cast<u16>(1 + n));
  }
  // Released whether it was sent or not, since the message carries a copy. The null pointer makes
  // Octet fetch a new block for the next frame.
  RtkReleaseMemory(h.p_HdlcFrame);
  h.p_HdlcFrame = h.p_HdlcFramePtr = nullptr;
}

// A flag ends the frame being collected or, outside a frame, moves v_BcsTraSubState on by two: 2
// becomes 4 silently, 3 becomes 5 and answers CONNECT. Further flags find 4 or 5 and change
// nothing there, so CONNECT goes out once.
void Flag() {
  t_fax& c = *p_fax;
  if (c.v_RadioState == FAX_STATUS) {
    fax10_03DnStatusSend();
  } else if (c.v_BcsTraSubState == 2 || c.v_BcsTraSubState == 3) {
    c.v_BcsTraSubState = static_cast<u8>(c.v_BcsTraSubState + 2);
    if (c.v_BcsTraSubState == 5) fax11_01AtResponse(FAX_CONNECT_RESPONSE);
  }
  c.v_RadioState = FAX_FLAG;
}

void Octet(u8 o) {
  t_fax& c = *p_fax;
  t_fax_DnHdlc& h = *c.p_DnHdlc;
  if (c.v_RadioState == FAX_STATUS) {
    // At FAX_T30_MAX octets the pointer stops and the rest is dropped, so the length fits the
    // message.
    if (h.p_HdlcFrame != nullptr && h.p_HdlcFramePtr - h.p_HdlcFrame < FAX_T30_MAX) *h.p_HdlcFramePtr++ = o;
  } else if (c.v_RadioState == FAX_FLAG) {
    if (h.p_HdlcFrame == nullptr) h.p_HdlcFrame = static_cast<u8*>(RtkGetMemory(FAX_T30_MAX));
    // Without memory the state stays FAX_FLAG, and the next octet asks again.
    if (h.p_HdlcFrame == nullptr) return;
    h.p_HdlcFramePtr = h.p_HdlcFrame;
    *h.p_HdlcFramePtr++ = o;
    c.v_RadioState = FAX_STATUS;
  } else {
    c.v_RadioState = FAX_SYNC;
  }
}

// The bits of one sampled octet, bit 0 first: each completed octet and
// each flag is taken in the order it ends.
void fax10_10DecodeHdlc(u8 o) {
  t_fax_DnHdlc& h = *p_fax->p_DnHdlc;
  for (u8 b = 0; b < 8; ++b) {
    if ((o >> b) & 1) {
      if (++h.v_OneCount >= 7) {  // abort or idle line: no octet boundary
        h.v_WordIndex = 0;
        h.v_Word = 0;
        h.v_FlagFound = false;
        continue;
      }
      h.v_Word = static_cast<u16>(h.v_Word | 1u << h.v_WordIndex);
    } else {
      const u8 ones = h.v_OneCount;
      h.v_OneCount = 0;
      // The sender puts a zero after five ones, so it is skipped without advancing v_WordIndex:
      // 1111101 yields the six data bits 111111.
      if (ones == 5) continue;  // stuffed zero
      if (ones == 6) {
        h.v_FlagFound = true;
        // The flag's own leading bits were gathered as data. From an octet boundary, the 0 and six
        // 1s bring v_WordIndex to 7 only, so no octet was completed, and they are thrown away
        // here.
        h.v_Word = 0;
        h.v_WordIndex = 0;
        Flag();
        continue;
      }
    }
    if (++h.v_WordIndex == 8) {
      h.v_WordIndex = 0;
      const u8 vl_Octet = static_cast<u8>(h.v_Word);
      h.v_Word = 0;
      if (h.v_FlagFound) Octet(vl_Octet);
    }
  }
}

void fax10_02DnStatus(u8 n) {
  t_fax& c = *p_fax;
  t_fax_DnHdlc& h = *c.p_DnHdlc;
  const u8 sf = c.v_SpeedFactor ? c.v_SpeedFactor : 1;
  for (u8 i = 0; i < n; ++i) {
    if (h.v_HdlcCount == 0) fax10_10DecodeHdlc(F[2 + i]);
    // The count runs on across radio frames. With a factor of 4 and 6 octets, octets 0 and 4 are
    // decoded and the count ends at 2, so the next frame is first sampled at its octet 2.
    h.v_HdlcCount = static_cast<u8>((h.v_HdlcCount + 1) % sf);
  }
}

void fax10_05DnData(u8 n) {
  u8 a[2 * DSM_DATA_BUFFER_BYTES];
  fax11_08Write(a, fax10_17AddTransp(F + 2, n, a));
}

void fax10_07DnTcf(u8 n) {
  t_fax& c = *p_fax;
  u8 a[DSM_DATA_BUFFER_BYTES];
  std::memcpy(a, F + 2, n);
  // At a user rate of 7200 on the 9600 radio rate, the received octets are replaced by ones before
  // they are stored.
  if (c.v_RadioRate == FAX_9600_BPS && c.v_7200UserRate) std::memset(a, 0xFF, n);
  // The offset is compared first so that the unsigned subtraction cannot wrap. F[0] is one more
  // than n, so a frame is dropped once fewer than n + 1 octets are left.
  if (p_fax_DownlinkTCFBuffer == nullptr || c.p_WrTcf > FAX_TCF_BUFFER || FAX_TCF_BUFFER - c.p_WrTcf < F[0]) return;
  std::memcpy(p_fax_DownlinkTCFBuffer + c.p_WrTcf, a, n);
  c.p_WrTcf += n;
}

// When neither case applies, the frame is dropped and the state stays as it was, so the next data
// frame is tested afresh.
void fax10_08DnDataCheck(u8 n) {
  t_fax& c = *p_fax;
  if (c.v_DnDataEnable == FAX_DATA_ENABLE) {
    fax_SendSelf(FAX_DN_DATA_START);
    c.v_RadioState = FAX_USER_DATA;
    fax10_05DnData(n);
  } else if (c.v_DnDataEnable == FAX_TCF_ENABLE && c.v_CMMPending == 0) {
    fax_SendSelf(FAX_DN_DATA_START);
    c.v_RadioState = FAX_USER_DATA;
    fax10_07DnTcf(n);
  }
}

void fax10_19DnMsgTra() {
  t_fax& c = *p_fax;
  if (c.p_UpData->v_MsgRecAck) return;
  c.p_UpData->v_MsgRecAck = true;
  fax_SendSelf(FAX_SEND_DATA_REQ);
  fax11_07StopTimer(FAX_MSG_TRA_TIMER);
}

// Besides returning to FAX_SYNC this disables data, so later data frames are ignored until
// v_DnDataEnable is set again.
void DataEnd() {
  fax_SendSelf(FAX_DN_DATA_END);
  fax10_15DataInit();
  p_fax->v_RadioState = FAX_SYNC;
}

}  // namespace

// The octets 41 10 42 (hex) come out as 41 10 10 42, and 4 is returned.
u16 fax10_17AddTransp(const u8* p, u16 n, u8* pp_Out) {
  u16 w = 0;
  for (u16 i = 0; i < n; ++i) {
    pp_Out[w++] = p[i];
    if (p[i] == DLE) pp_Out[w++] = DLE;
  }
  return w;
}

// Clearing v_FlagFound makes the decoder wait for a new flag, and clearing v_HdlcCount restarts
// the sampling at the next octet. An unfinished frame is lost, so it must be sent beforehand if it
// is wanted.
void fax10_09HdlcInit() {
  t_fax& c = *p_fax;
  t_fax_DnHdlc& h = *c.p_DnHdlc;
  if (h.p_HdlcFrame != nullptr) RtkReleaseMemory(h.p_HdlcFrame);
  h = t_fax_DnHdlc{};
  c.v_FcsWord = 0xFFFF;
}

void fax10_15DataInit() {
  t_fax& c = *p_fax;
  c.v_DnDataEnable = FAX_DISABLE;
  c.p_DnData->v_LastByte = 0xFF;
  c.s_RndTripTimer.v_Flag = false;
}

void fax10_16DnInit() {
  fax10_09HdlcInit();
  fax10_15DataInit();
}

void fax10_01Dn() {
  t_fax* pc = p_fax;
  if (pc == nullptr) return;
  t_fax& c = *pc;
  // Octet 0 counts the data octets behind octets 0 and 1; the buffer holds 48.
  if (F[0] > DSM_DATA_BUFFER_BYTES - 1) return;
  // The count takes in octet 1 as well, so n is one less; the largest accepted value, 47, gives 46
  // data octets that end at the buffer's last octet. A count of 0 gives no data instead of
  // wrapping.
  const u8 n = F[0] > 0 ? static_cast<u8>(F[0] - 1) : u8{0};
  fax10_18ReadFlow();
  const u8 t = F[1] & 7;
  if (c.p_UpData->v_MsgRecAck && t != FAX_DN_MSG_TRA) c.p_UpData->v_MsgRecAck = false;
  // Kept because the handlers below change v_RadioState, while the report at the end names the
  // state in which the frame arrived.
  const u8 s = c.v_RadioState;
  if (s > FAX_USER_DATA) {
    fax_Report(DIN_GD_NON_BLOCKING, FAX_GD_DN_STATE);
    return;
  }
  bool vl_Known = t <= FAX_DN_NO_BYTE;
  if (vl_Known) switch (s) {
      case FAX_SYNC:
        switch (t) {
          case FAX_DN_SYNC:
            if (c.v_Origination == DSM_MTC && !c.v_Connect && c.v_SADn == 0 && n == 8) {
              fax11_04StartTimer(FAX_MTC_CONNECT_TIMER);
              c.v_Connect = true;
              fax10_18ReadFlow();
            }
            break;
          case FAX_DN_STATUS:
            if (c.v_Origination == DSM_MOC && !c.v_Connect) {
              c.v_Connect = true;
              fax10_18ReadFlow();
            }
            fax10_02DnStatus(n);
            break;
          case FAX_DN_MSG_REC:
            fax11_01AtResponse(FAX_CONNECT_RESPONSE);
            fax_SendSelf(FAX_MSG_REC_REQ);
            // Leaving FAX_SYNC keeps CONNECT and the request from being repeated, as FAX_MSG_TRA
            // accepts further announcements silently.
            c.v_RadioState = FAX_MSG_TRA;
            break;
          case FAX_DN_MSG_TRA: fax10_19DnMsgTra(); break;
          case FAX_DN_DATA: fax10_08DnDataCheck(n); break;
          default: break;
        }
        break;
      case FAX_STATUS:
        if (t == FAX_DN_SYNC) {
          // Synchronisation can end a frame without a closing flag. It must be sent before the
          // reset, which would release it.
          fax10_03DnStatusSend();
          fax10_09HdlcInit();
          c.v_RadioState = FAX_SYNC;
        } else if (t == FAX_DN_STATUS) {
          fax10_02DnStatus(n);
        } else {
          vl_Known = t == FAX_DN_DATA || t == FAX_DN_NO_BYTE;
        }
        break;
      case FAX_FLAG:
        if (t == FAX_DN_SYNC) {
          fax10_09HdlcInit();
          c.v_RadioState = FAX_SYNC;
        } else if (t == FAX_DN_STATUS) {
          fax10_02DnStatus(n);
        } else if (t == FAX_DN_DATA) {
          fax10_09HdlcInit();
          fax10_08DnDataCheck(n);
        } else {
          vl_Known = t == FAX_DN_NO_BYTE;
        }
        break;
      case FAX_MSG_REC:
        if (t == FAX_DN_STATUS) {
          // Set before decoding, because a flag or octet in this very frame may move the state on
          // to FAX_FLAG or FAX_STATUS.
          c.v_RadioState = FAX_SYNC;
          fax10_02DnStatus(n);
        } else if (t == FAX_DN_MSG_TRA) {
          fax10_19DnMsgTra();
        } else {
          vl_Known = t != FAX_DN_MSG_REC;
        }
        break;
      case FAX_MSG_TRA:
        if (t == FAX_DN_SYNC) {
          c.v_RadioState = FAX_SYNC;
        } else if (t == FAX_DN_STATUS) {
          c.v_RadioState = FAX_SYNC;
          fax10_02DnStatus(n);
        } else if (t == FAX_DN_DATA) {
          if (c.s_RndTripTimer.v_Flag) fax10_08DnDataCheck(n);
        } else {
          vl_Known = t == FAX_DN_MSG_REC || t == FAX_DN_NO_BYTE;
        }
        break;
      default:  // FAX_USER_DATA
        if (t == FAX_DN_SYNC) {
          DataEnd();
        } else if (t == FAX_DN_STATUS) {
          DataEnd();
          fax10_02DnStatus(n);
        } else if (t == FAX_DN_DATA) {
          if (c.v_DnDataEnable == FAX_DATA_ENABLE)
            fax10_05DnData(n);
          else if (c.v_DnDataEnable == FAX_TCF_ENABLE)
            fax10_07DnTcf(n);
        } else {
          vl_Known = t == FAX_DN_NO_BYTE;
        }
        break;
    }
  // The code is the base plus a number for the state, not the state's own value: FAX_USER_DATA
  // gives 0x790A0104 and FAX_FLAG 0x790A0106.
  if (!vl_Known) fax_Report(DIN_GD_NON_BLOCKING, static_cast<u32>(0x790A0101u + (s == FAX_SYNC ? 0 : s == FAX_MSG_TRA ? 1 : s == FAX_MSG_REC ? 2 : s == FAX_USER_DATA ? 3 : s == FAX_STATUS ? 4 : 5)));
}
