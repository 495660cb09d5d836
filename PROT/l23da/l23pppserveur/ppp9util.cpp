// PPP server: random numbers, address text, the downlink list and timers.
#include "din3gd.h"
#include "ppp0int.h"

u32 v_Seed;

void ppp_Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

// Steps a linear congruential generator held in v_Seed, wrapping modulo 2^32, and returns bits 16
// to 30, so 0 to 32767. From seed 0 the first result is 2531011 >> 16 = 38.
u16 ppp9_11Random() {
  v_Seed = v_Seed * 214013u + 2531011u;
  return static_cast<u16>((v_Seed >> 16) & 0x7FFF);
}

u32 ppp9_7Swapu32(u32 v) { return v >> 24 | (v >> 8 & 0xFF00) | (v << 8 & 0xFF0000) | v << 24; }

u32 ppp9_15GetAddr(const u8* p) { return u32{p[0]} | u32{p[1]} << 8 | u32{p[2]} << 16 | u32{p[3]} << 24; }

void ppp9_16PutAddr(u8* p, u32 held) {
  p[0] = static_cast<u8>(held);
  p[1] = static_cast<u8>(held >> 8);
  p[2] = static_cast<u8>(held >> 16);
  p[3] = static_cast<u8>(held >> 24);
}

int ip_atoi(const char** text) {
  const char* p = *text;
  if (*p < '0' || *p > '9') return -1;
  int v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p - '0');
    // Bounds v before the next multiplication, so a long digit string cannot overflow the int.
    if (v > 0xFFFF) return -1;
    ++p;
  }
  *text = p;
  return v;
}

u32 ppp9_8InetAddr(const char* text) {
  if (text == nullptr) return 0xFFFFFFFF;
  u32 held = 0;
  for (int i = 0; i < 4; ++i) {
    // The first number has no dot before it; the next three need exactly one.
    if (i != 0 && *text++ != '.') return 0xFFFFFFFF;
    const int n = ip_atoi(&text);
    if (n < 0 || n > 255) return 0xFFFFFFFF;
    held |= static_cast<u32>(n) << (8 * i);
  }
  return *text == '\0' ? held : 0xFFFFFFFF;
}

void ppp9_4DllInsHead(t_ppp_DllList* l, t_ppp_PPPDownLinkBuffer* e) {
  e->itsPrev = nullptr;
  e->itsNext = l->p_Head;
  if (l->p_Head != nullptr) l->p_Head->itsPrev = e;
  l->p_Head = e;
  // The first element of an empty list is its tail as well.
  if (l->p_Tail == nullptr) l->p_Tail = e;
}

// Takes the oldest element, since insertion is at the head: a first in, first out queue. Returns
// null when empty.
t_ppp_PPPDownLinkBuffer* ppp9_5DllRemTail(t_ppp_DllList* l) {
  t_ppp_PPPDownLinkBuffer* e = l->p_Tail;
  if (e == nullptr) return nullptr;
  l->p_Tail = e->itsPrev;
  if (l->p_Tail != nullptr)
    l->p_Tail->itsNext = nullptr;
  else
    l->p_Head = nullptr;
  e->itsNext = e->itsPrev = nullptr;
  return e;
}

// A tick is two periods of 4615 microseconds: 3 s gives 650 / 2 + 1 = 326. The added one keeps 0 s
// from giving no ticks. Above 4294 s the product wraps.
u32 ppp9_12Ticks(u32 seconds) { return (seconds * 1'000'000u / 4615u) / 2u + 1u; }

void ppp9_13StartTimer(u16 vp_Op, u32 vp_Ticks) {
  const t_TimerID id = rtk_TimerIdentity(0, PROCESS_PPPS, vp_Op);
  RtkStopTimer(id);
  RtkStartTimer(id, Rtk06_3DetermineTaskNumber(PROCESS_PPPS), vp_Ticks, RTK_TIMER_ONE_SHOT, 1);
}

void ppp9_14StopTimer(u16 vp_Op) { RtkStopTimer(rtk_TimerIdentity(0, PROCESS_PPPS, vp_Op)); }

void ppp9_0MacroStartRetransmissionTimer(fsm* f, u32 seconds, u32) {
  // LCP and IPCP share this pointer, so it holds the machine whose timer was started last.
  v_Gppp.p_FsmParameters = f;
  ppp9_13StartTimer(f->protocol == PPP_LCP ? PPP_TIMER_LCP : PPP_TIMER_IPCP, ppp9_12Ticks(seconds));
}

void ppp9_1MacroStopTimer(u16 protocol) {
  switch (protocol) {
    case PPP_LCP: ppp9_14StopTimer(PPP_TIMER_LCP); break;
    case PPP_IPCP: ppp9_14StopTimer(PPP_TIMER_IPCP); break;
    case PPP_PAP: ppp9_14StopTimer(PPP_TIMER_PAP); break;
    case PPP_CHAP: ppp9_14StopTimer(PPP_TIMER_CHAP); break;
    default: break;
  }
}

void ppp9_9MacroStartPAPTimer(upap_state* u, u32 seconds, u32) {
  v_Gppp.p_PapParameters = u;
  ppp9_13StartTimer(PPP_TIMER_PAP, ppp9_12Ticks(seconds));
}

void ppp9_10MacroStartCHAPTimer(chap_state* c, u32 seconds, u32) {
  v_Gppp.p_ChapParameters = c;
  ppp9_13StartTimer(PPP_TIMER_CHAP, ppp9_12Ticks(seconds));
}
