// The network's RLP and L2R entity of a data call; see hostcelliwf.h.
#include "hostcelliwf.h"

#include <algorithm>
#include <cstring>
#include <deque>

#include "hostcellfax.h"

namespace {

// Plays the network's end of a data call, with the far end as two octet queues. hostair_IwfFrame
// is called once per block and chooses by feature: RLP frames with L2R inside, RA0 character
// frames, or the fax side. It handles the handset's frame before it builds the answer, so a reply
// can go out in the same block. State is in the one object g, which hostair_IwfReset replaces
// whole; setup, faults and loop mode must therefore be set after a reset.
enum : u8 { MODULO = 62, NS_S = 62, NS_U = 63, INFO = 25, L2R_DATA = 24, WINDOW = 61, T1_FRAMES = 48 };
// Values of a status octet's address field that are no plain count; ADDR_FULL says that data fills
// the rest of the PDU.
enum : u8 { ADDR_BREAK = 29, ADDR_FULL = 30, ADDR_END = 31 };
enum : u8 { M_DM = 3, M_SABM = 7, M_DISC = 8, M_UA = 12, M_NULL = 15, M_XID = 23, M_TEST = 28 };
enum : u8 { S_RR = 0, S_RNR = 1, S_REJ = 2 };

// Modulo 62 the order is V(A), V(S), V(D): frames from V(A) up to V(D) are built and
// unacknowledged, and those from V(S) on are still to be sent, again or for the first time.
struct t_Iwf {
  t_air_IwfState s_State{};
  t_air_IwfFaults s_Faults;
  u8 v_VS = 0, v_VA = 0, v_VD = 0, v_VR = 0;  // next to send, oldest unacknowledged, next new, next expected
  // One slot per sequence number. A PDU stays here until acknowledged, since its octets have
  // already left a_ToHandset.
  u8 a_Slot[MODULO][INFO] = {};
  // Pending: a gap was seen and REJ is due. Sent: REJ went out, and no other follows until the
  // expected frame arrives.
  bool v_RejPending = false, v_RejSent = false;
  bool v_AnswerPoll = false, v_Polling = false;
  bool v_HandsetBusy = false;  // RNR
  bool v_StatusSent = false;   // the first PDU (status on) went
  u32 v_T1 = 0;
  // An unnumbered response waiting: its header and information.
  bool v_UPending = false;
  u16 v_UHeader = 0;
  u8 a_UInfo[INFO] = {};
  std::deque<u8> a_ToHandset;
  std::vector<u8> a_FromHandset;
  bool v_Loop = false;
  // The last RLP frame built, kept as it was before any deliberate damage.
  u8 a_Last[AIR_IWF_FRAME] = {};
  // A fixed start makes the simulated losses the same after every reset.
  u32 v_Seed = 0x2545F491u;
  // Transparent: the bit budget and what is left of it.
  bool v_Transparent = false;
  u16 v_FrameBits = 192;
  u8 v_CharBits = 10;
  u16 v_Carry = 0;
  u32 v_Ra0Heard = 0;  // the handset's RA0 frames so far
};

t_Iwf g;

// Also right for negative differences: Mod(1 - 60) is 3.
u8 Mod(int v) { return static_cast<u8>(((v % MODULO) + MODULO) % MODULO); }
// Bit 0 is C/R, bits 1-2 S, bits 3-8 N(S), bit 9 P/F, and the top six N(R) or M. UA with the final
// bit set is 0x3000 + 0x200 + 0x1F8 = 0x33F8.
u16 UHeader(u8 m, bool cr, bool pf) { return static_cast<u16>(m << 10 | pf << 9 | NS_U << 3 | cr); }
// N(S) values 62 and 63 lie beyond the last sequence number, 61, and so mark frames without a
// numbered PDU.
u16 SHeader(u8 s, u8 nr, bool cr, bool pf) { return static_cast<u16>(nr << 10 | pf << 9 | NS_S << 3 | s << 1 | cr); }
u16 IHeader(u8 s, u8 ns, u8 nr) { return static_cast<u16>(nr << 10 | ns << 3 | s << 1 | 1); }

bool Chosen(const std::vector<u32>& v, u32 vp_Block) { return std::find(v.begin(), v.end(), vp_Block) != v.end(); }
bool Lost(u32 vp_PerMille) {
  // Returning here leaves the random sequence unmoved, so a rate of 0 on one direction does not
  // disturb the other.
  if (vp_PerMille == 0) return false;
  g.v_Seed = g.v_Seed * 1103515245u + 12345u;
  return (g.v_Seed >> 16) % 1000 < vp_PerMille;
}

// The octets of one L2R PDU from the handset: data to the far end, the
// status kept. A reserved address ends the PDU.
void TakePdu(const u8* p) {
  // Each round reads a status octet and the data it announces: address 5 at octet 0 makes octets 1
  // to 5 data and octet 6 the next status.
  for (u8 i = 0; i < INFO;) {
    const u8 o = p[i++];
    const u8 a = o & 0x1F;
    g.s_State.v_HandsetX = (o >> 5 & 1) != 0;
    if (a == ADDR_END || a == ADDR_BREAK) return;
    if (a >= L2R_DATA && a != ADDR_FULL) {
      ++g.s_State.v_BadAddress;
      return;
    }
    u8 n = a == ADDR_FULL ? static_cast<u8>(INFO - i) : a;
    // A count that runs past the PDU is cut to what is left.
    n = std::min<u8>(n, static_cast<u8>(INFO - i));
    g.a_FromHandset.insert(g.a_FromHandset.end(), p + i, p + i + n);
    if (g.v_Loop) g.a_ToHandset.insert(g.a_ToHandset.end(), p + i, p + i + n);
    i = static_cast<u8>(i + n);
    if (a == ADDR_FULL) return;
  }
}

// The next PDU towards the handset into slot vp_Slot: status on.
void BuildPdu(u8* p) {
  std::memset(p, 0, INFO);
  // With three octets waiting the PDU is 3, the octets, 31, then zeros. From 24 on, ADDR_FULL and
  // 24 octets fill it exactly.
  const size_t n = std::min<size_t>(g.a_ToHandset.size(), L2R_DATA);
  if (n == L2R_DATA) {
    p[0] = ADDR_FULL;
    std::copy_n(g.a_ToHandset.begin(), n, p + 1);
  } else {
    p[0] = n == 0 ? static_cast<u8>(ADDR_END) : static_cast<u8>(n);
    std::copy_n(g.a_ToHandset.begin(), n, p + 1);
    if (n > 0) p[n + 1] = ADDR_END;
  }
  g.a_ToHandset.erase(g.a_ToHandset.begin(), g.a_ToHandset.begin() + static_cast<long>(n));
}

// The far end's queues survive, but PDUs sitting unacknowledged in the slots are given up.
// Clearing v_StatusSent makes the new link open with a PDU even when no data waits.
void ResetLink() {
  g.v_VS = g.v_VA = g.v_VD = g.v_VR = 0;
  g.v_RejPending = g.v_RejSent = g.v_AnswerPoll = g.v_Polling = g.v_HandsetBusy = g.v_StatusSent = false;
  g.v_T1 = 0;
}

// There is room for one response; a later one replaces one not yet sent.
void QueueU(u8 m, bool pf, const u8* pp_Info) {
  g.v_UPending = true;
  g.v_UHeader = UHeader(m, false, pf);
  if (pp_Info)
    std::memcpy(g.a_UInfo, pp_Info, INFO);
  else
    std::memset(g.a_UInfo, 0, INFO);
}

// N(R) between V(A) and V(S): acknowledges up to it.
void Acknowledge(u8 nr) {
  // With V(A) = 60 and V(D) = 2, N(R) = 1 is 3 steps on, within the 4 outstanding, and is taken; 5
  // would be 7 steps on and is ignored.
  if (Mod(nr - g.v_VA) > Mod(g.v_VD - g.v_VA)) return;
  if (nr != g.v_VA) g.v_T1 = 0;
  g.v_VA = nr;
  // After a step back V(S) can fall behind the new V(A): with V(S) 10, V(A) now 15 and V(D) 20 it
  // moves to 15, so acknowledged frames are not sent again.
  if (Mod(g.v_VS - g.v_VA) > Mod(g.v_VD - g.v_VA)) g.v_VS = g.v_VA;
}

void Uplink(const u8* f) {
  const u16 h = static_cast<u16>(f[0] | f[1] << 8);
  const bool cr = h & 1, pf = (h >> 9) & 1;
  const u8 ns = (h >> 3) & 0x3F, hi = static_cast<u8>(h >> 10);
  if (ns == NS_U) {
    switch (hi) {
      case M_SABM:
        ResetLink();
        g.s_State.v_Abm = true;
        ++g.s_State.v_Sabm;
        QueueU(M_UA, pf, nullptr);
        return;
      case M_DISC:
        ResetLink();
        g.s_State.v_Abm = false;
        QueueU(M_UA, pf, nullptr);
        return;
      case M_XID:
      case M_TEST:
        // Commands are answered by returning their information field; responses get no answer.
        if (!cr) return;
        if (hi == M_XID) ++g.s_State.v_Xid;
        QueueU(hi, pf, f + 2);
        return;
      default:
        return;
    }
  }
  if (!g.s_State.v_Abm) return;
  const u8 s = (h >> 1) & 3;
  // Comes before the REJ and poll handling, which go back to the V(A) set here.
  Acknowledge(hi);
  if (s == S_REJ) {
    ++g.s_State.v_RejTaken;
    g.v_VS = g.v_VA;
  }
  g.v_HandsetBusy = s == S_RNR;
  if (cr && pf) g.v_AnswerPoll = true;
  if (!cr && pf && g.v_Polling) {
    g.v_Polling = false;
    // Whatever the poll's answer did not acknowledge counts as lost and is sent again.
    g.v_VS = g.v_VA;
  }
  if (ns == NS_S) return;
  if (ns == g.v_VR) {
    TakePdu(f + 2);
    ++g.s_State.v_IUp;
    g.v_VR = Mod(g.v_VR + 1);
    g.v_RejPending = g.v_RejSent = false;
  } else if (Mod(ns - g.v_VR) < WINDOW && !g.v_RejSent) {
    // A frame ahead of the expected one is dropped and REJ asks for the missing one. Expecting 5,
    // frame 7 is 2 ahead and counts; a repeat of 4 is 61 ahead and does not.
    g.v_RejPending = true;
  }
}

// The S bits of the next frame: REJ once per gap.
u8 SBits() {
  // Taking the REJ clears it, so call this only for a header that is really sent.
  if (g.v_RejPending) {
    g.v_RejPending = false;
    g.v_RejSent = true;
    ++g.s_State.v_RejSent;
    return S_REJ;
  }
  return S_RR;
}

void Downlink(u8* f) {
  std::memset(f, 0, AIR_IWF_FRAME);
  u16 h;
  // The order of the branches is the priority: unnumbered response, NULL without a link, answer to
  // a poll, own poll, then data or RR.
  if (g.v_UPending) {
    g.v_UPending = false;
    h = g.v_UHeader;
    std::memcpy(f + 2, g.a_UInfo, INFO);
  } else if (!g.s_State.v_Abm) {
    h = UHeader(M_NULL, false, false);
  } else if (g.v_AnswerPoll) {
    g.v_AnswerPoll = false;
    h = SHeader(SBits(), g.v_VR, false, true);
  } else if ((g.v_VA != g.v_VD || g.v_Polling) && ++g.v_T1 >= T1_FRAMES && !g.v_Polling) {
    // The condition above does the counting, and goes on during a poll; that is how the next
    // branch notices a lost answer.
    g.v_T1 = 0;
    g.v_Polling = true;
    ++g.s_State.v_Polls;
    h = SHeader(SBits(), g.v_VR, true, true);
  } else {
    if (g.v_Polling && g.v_T1 >= T1_FRAMES) g.v_Polling = false;  // the poll's answer was lost: poll again
    // A new PDU is built only when all earlier ones were sent and fewer than 61 are outstanding.
    // This keeps slot V(D) free and a full window distinct from an empty one.
    const bool vl_New = g.v_VS == g.v_VD && (!g.a_ToHandset.empty() || !g.v_StatusSent) &&
                        Mod(g.v_VD - g.v_VA) < WINDOW;
    if (!g.v_HandsetBusy && !g.s_State.v_HandsetX && !g.v_Polling && (g.v_VS != g.v_VD || vl_New)) {
      if (vl_New) {
        BuildPdu(g.a_Slot[g.v_VD]);
        g.v_StatusSent = true;
        g.v_VD = Mod(g.v_VD + 1);
      } else {
        ++g.s_State.v_Resent;
      }
      h = IHeader(SBits(), g.v_VS, g.v_VR);
      std::memcpy(f + 2, g.a_Slot[g.v_VS], INFO);
      g.v_VS = Mod(g.v_VS + 1);
      ++g.s_State.v_IDown;
    } else {
      h = SHeader(SBits(), g.v_VR, true, false);
    }
  }
  f[0] = static_cast<u8>(h);
  f[1] = static_cast<u8>(h >> 8);
}

enum : u8 { RA0_SYNC = 0x80, RA0_POS = 0x1F, RA0_SYNC_FRAMES = 10 };

// The handset's RA0 frame: L, status and break position, characters.
void Ra0Up(const u8* f) {
  const u8 L = f[0];
  // Sync marks and impossible lengths end here, so they do not count towards the 10 frames that
  // Ra0Down waits for.
  if (L == 0 || L >= RA0_SYNC || L > AIR_IWF_RA0_FRAME - 1) return;
  ++g.v_Ra0Heard;
  g.s_State.v_HandsetX = (f[1] & 0x20) != 0;
  u8 p = f[1] & RA0_POS;
  if (p >= L) p = 0;
  // L counts the status octet and, with a break, its place among the characters. L = 6 and p = 3
  // means two characters, the break, and two more.
  const u8 vl_Chars = static_cast<u8>(p ? L - 2 : L - 1);
  ++g.s_State.a_UpChars[std::min<u8>(vl_Chars, AIR_IWF_RA0_MAX)];
  auto Take = [](const u8* d, u8 n) {
    g.a_FromHandset.insert(g.a_FromHandset.end(), d, d + n);
    if (g.v_Loop) g.a_ToHandset.insert(g.a_ToHandset.end(), d, d + n);
  };
  if (p == 0) {
    Take(f + 2, static_cast<u8>(L - 1));
    return;
  }
  ++g.s_State.v_UpBreaks;
  Take(f + 2, static_cast<u8>(p - 1));
  Take(f + p + 2, static_cast<u8>(L - 1 - p));
}

// The next RA0 frame: the sync mark until the handset's adaption has sent
// 10 frames, then the characters the budget allows, status on.
void Ra0Down(u8* f) {
  std::memset(f, 0, AIR_IWF_RA0_FRAME);
  if (g.v_Ra0Heard < RA0_SYNC_FRAMES) {
    f[0] = RA0_SYNC;
    return;
  }
  // Bits left over carry on: 192 bits at 10 per character give 19 and leave 2, so the fifth frame
  // has 200 bits, enough for 20.
  g.v_Carry = static_cast<u16>(g.v_Carry + g.v_FrameBits);
  u16 n = static_cast<u16>(g.v_Carry / g.v_CharBits);
  n = std::min<u16>(n, AIR_IWF_RA0_MAX);
  if (g.s_State.v_HandsetX) n = 0;
  n = static_cast<u16>(std::min<size_t>(n, g.a_ToHandset.size()));
  // A frame short of characters starts the budget afresh.
  g.v_Carry = n < g.v_Carry / g.v_CharBits ? 0 : static_cast<u16>(g.v_Carry - n * g.v_CharBits);
  f[0] = static_cast<u8>(n + 1);
  f[1] = 0;
  std::copy_n(g.a_ToHandset.begin(), n, f + 2);
  g.a_ToHandset.erase(g.a_ToHandset.begin(), g.a_ToHandset.begin() + n);
}

}  // namespace

void hostair_IwfReset() { g = t_Iwf{}; }

void hostair_IwfConfigure(bool vp_Transparent, u16 vp_BitsPerFrame, u8 vp_BitsPerChar) {
  g.v_Transparent = vp_Transparent;
  g.v_FrameBits = vp_BitsPerFrame;
  // Ra0Down divides by this, so 0 is replaced by 10.
  g.v_CharBits = vp_BitsPerChar ? vp_BitsPerChar : 10;
  g.v_Carry = 0;
}

void hostair_IwfFrame(u8 vp_Feature, const u8* pp_Up, u8* pp_Down, bool* pp_Valid) {
  // Counts blocks of any feature, dropped ones included; the fault lists name blocks by this
  // number.
  const u32 vl_Block = g.s_State.v_Blocks++;
  const t_air_IwfFaults& x = g.s_Faults;
  if (vp_Feature == 3) {
    if (!Chosen(x.a_DropUp, vl_Block) && !Lost(x.v_LossUpPerMille)) Ra0Up(pp_Up);
    Ra0Down(pp_Down);
    return;
  }
  if (vp_Feature == 2) {
    hostair_FaxFrame(pp_Up, pp_Down);
    return;
  }
  if (vp_Feature != 1) {
    std::memset(pp_Down, 0, AIR_IWF_RA0_FRAME);
    return;
  }
  if (!Chosen(x.a_DropUp, vl_Block) && !Lost(x.v_LossUpPerMille)) Uplink(pp_Up);
  // The handset's frame has been handled, but Downlink does not run, so sequence numbers and timer
  // stand still for this block.
  if (Chosen(x.a_Repeat, vl_Block)) {
    std::memcpy(pp_Down, g.a_Last, AIR_IWF_FRAME);
    return;
  }
  Downlink(pp_Down);
  std::memcpy(g.a_Last, pp_Down, AIR_IWF_FRAME);
  if (Chosen(x.a_Corrupt, vl_Block) || Lost(x.v_LossDownPerMille)) {
    // Damages the copy going out after a_Last was saved. *pp_Valid is written only here, so the
    // caller sets it beforehand.
    pp_Down[5] ^= 0x5A;
    *pp_Valid = false;
  }
}

void hostair_IwfFarSend(const std::vector<u8>& rp_Octets) {
  g.a_ToHandset.insert(g.a_ToHandset.end(), rp_Octets.begin(), rp_Octets.end());
}

std::vector<u8> hostair_IwfFarTake() {
  std::vector<u8> v;
  // The swap hands over what has arrived since the last call and leaves the queue empty.
  v.swap(g.a_FromHandset);
  return v;
}

// In loop mode the handset's data is queued back to it and still kept for hostair_IwfFarTake.
void hostair_IwfLoop(bool vp_On) { g.v_Loop = vp_On; }
t_air_IwfFaults& hostair_IwfFaults() { return g.s_Faults; }
const t_air_IwfState& hostair_IwfState() { return g.s_State; }
