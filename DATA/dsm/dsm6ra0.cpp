// RA0: start-stop characters fitted into the bit budget of each radio frame
// of a transparent data call.
#include <cstring>

#include "dsm0int.h"

namespace {
// Characters of a transparent call are packed into frames whose bit budget rarely holds a whole
// number of them. The uplink carries the leftover bits from frame to frame in the RA0 block, and
// sends status, data or a running break. The downlink takes a frame apart and stores data, break
// and status in their received order. Octet 0 of a frame is the length, counted from the status
// octet, and octet 1 is the status.
const u8 ka_BitsPerFrame[5] = {6, 24, 48, 96, 192};
// Downlink status octet: SA, SB, X and the break position.
enum : u8 { RA0_SA = 0x80, RA0_SB = 0x40, RA0_X = 0x20, RA0_POS = 0x1F };
}  // namespace

u32 v_dsm_LongFrames;

bool dsm6_09RA0Allocate(const t_dsm_Service* pp_Service, t_dsm_Ra0* pp_Ra0) {
  const t_dsm_Service& s = *pp_Service;
  // The rate is used less 1 as a table index, so 0 must be refused.
  if (s.v_UserRate == 0 || s.v_UserRate > DSM_UR_9600_BPS) return false;
  // Counts start bit, data bits and one stop bit. Eight data bits with parity and two stop bits
  // make 12.
  u8 vl_Bits = s.v_NDB == DSM_EIGHT_DATA_BITS ? 10 : 9;
  if (s.v_NSB == DSM_TWO_STOP_BITS) ++vl_Bits;
  if (s.v_Parity != DSM_NO_PARITY) ++vl_Bits;
  u16 vl_Frame = ka_BitsPerFrame[s.v_UserRate - 1];
  if (s.v_RCR == DSM_RCR_HR && vl_Frame != 192) vl_Frame = static_cast<u16>(vl_Frame * 2);
  *pp_Ra0 = {};
  pp_Ra0->v_NumBitsPerCharacter = vl_Bits;
  // The larger of the two character counts per frame. For 192 bits and 10 per character this is
  // 192 / 10 + 1 = 20, with 2 bits over.
  pp_Ra0->v_RefBytes = static_cast<u8>(vl_Frame / vl_Bits + 1);
  pp_Ra0->v_RefBits = static_cast<u8>(vl_Frame % vl_Bits);
  return true;
}

bool dsm6_01RA0Open(const t_dsm_Service* pp_Service) {
  if (p_dsm == nullptr) return false;
  if (p_dsm->p_RA0 == nullptr) p_dsm->p_RA0 = static_cast<t_dsm_Ra0*>(RtkGetMemory(sizeof(t_dsm_Ra0)));
  if (p_dsm->p_RA0 == nullptr) return false;
  // With unusable settings the block is released again, so p_RA0 is null and the uplink does
  // nothing.
  if (dsm6_09RA0Allocate(pp_Service, p_dsm->p_RA0)) return true;
  dsm6_02RA0Close();
  return false;
}

void dsm6_02RA0Close() {
  if (p_dsm == nullptr || p_dsm->p_RA0 == nullptr) return;
  RtkReleaseMemory(p_dsm->p_RA0);
  p_dsm->p_RA0 = nullptr;
}

// Only the uplink looks at this flag; received frames are still stored.
void dsm6_03RA0Pause() {
  if (p_dsm && p_dsm->p_RA0) p_dsm->p_RA0->v_Pause = true;
}
void dsm6_04RA0Resume() {
  if (p_dsm && p_dsm->p_RA0) p_dsm->p_RA0->v_Pause = false;
}
void dsm6_05RA0Modify() {}

void dsm6_06RA0UplinkData() {
  t_dsm_Ra0* r = p_dsm ? p_dsm->p_RA0 : nullptr;
  if (r == nullptr || r->v_Pause) return;
  u8 vl_Chars;
  // With 20 and 2 from 192 bits, the first frame takes 20 characters and leaves 8. The next four
  // take 19 each and leave 6, 4, 2 and 0. That is 96 characters of 10 bits in five frames, exactly
  // 5 * 192.
  if (r->v_Remainder < r->v_RefBits) {
    vl_Chars = r->v_RefBytes;
    r->v_Remainder = static_cast<u8>(r->v_Remainder + r->v_NumBitsPerCharacter - r->v_RefBits);
  } else {
    vl_Chars = static_cast<u8>(r->v_RefBytes - 1);
    r->v_Remainder = static_cast<u8>(r->v_Remainder - r->v_RefBits);
  }
  u8* tx = DSM_DATA_TX_BUFFER;
  if (r->v_BreakBytes == 0) {
    const t_dsm_StatusParam* s = dsm5_03RdFlow();
    const u8 vl_Status = static_cast<u8>(s->v_SA << 7 | s->v_SB << 6 | s->v_X << 5);
    if (s->v_BreakLen == 0) {
      const u16 n = dsm3_01ReadData(tx + 2, vl_Chars, DSM_BUFFER_TYPE_UP);
      // The budget was not filled, so the leftover starts afresh.
      if (n < vl_Chars) r->v_Remainder = 0;
      tx[0] = static_cast<u8>(n + 1);
      tx[1] = vl_Status;
      return;
    }
    // The break is counted in characters and may last several frames. A length of 45 with budgets
    // of 20, 19 and 19 is sent as 20, 19 and 6.
    r->v_BreakBytes = s->v_BreakLen;
    // Position 1 places the break length right behind the status octet. The status bits stay
    // frozen until the break is sent.
    r->v_BreakControl = static_cast<u8>(vl_Status | 1);
  }
  u8 k = vl_Chars;
  if (r->v_BreakBytes < vl_Chars) {
    k = r->v_BreakBytes;
    r->v_Remainder = 0;
  }
  r->v_BreakBytes = static_cast<u8>(r->v_BreakBytes - k);
  // Two octets follow: the status and the break length.
  tx[0] = 2;
  tx[1] = r->v_BreakControl;
  tx[2] = k;
}

void dsm6_07RA0DownlinkData() {
  const u8* rx = DSM_DATA_RX_BUFFER;
  const u8 L = rx[0];
  // Such a first octet means there is no data; the idle frame's 0x80 falls in this range.
  if (L == 0 || L >= 128) return;
  if (L > DSM_DATA_BUFFER_BYTES - 1) {
    ++v_dsm_LongFrames;  // longer than the buffer holds: dropped
    return;
  }
  u8 vl_Data[DSM_DATA_BUFFER_BYTES];
  std::memcpy(vl_Data, rx, DSM_DATA_BUFFER_BYTES);
  t_dsm_StatusParam s{static_cast<u8>(vl_Data[1] & RA0_SA ? 1 : 0), static_cast<u8>(vl_Data[1] & RA0_SB ? 1 : 0),
                      static_cast<u8>(vl_Data[1] & RA0_X ? 1 : 0), 0};
  u8 p = vl_Data[1] & RA0_POS;
  // A position beyond the frame's length is taken as no break, since its length octet would lie
  // outside the frame.
  if (L <= p) p = 0;
  if (p == 0) {
    dsm5_04WrFlow(&s);
    dsm3_02WriteData(vl_Data + 2, static_cast<u16>(L - 1), DSM_BUFFER_TYPE_DN);
    return;
  }
  // The order keeps the break in its place in the data. With L at 6 and p at 3, octets 2 and 3 are
  // stored, octet 4 is the break length, and octets 5 and 6 follow.
  dsm3_02WriteData(vl_Data + 2, static_cast<u16>(p - 1), DSM_BUFFER_TYPE_DN);
  s.v_BreakLen = vl_Data[p + 1];
  dsm5_04WrFlow(&s);
  dsm3_02WriteData(vl_Data + p + 2, static_cast<u16>(L - 1 - p), DSM_BUFFER_TYPE_DN);
}
