// The cells' small network: mobility management as a small network
// answers it; see hostcellnet.h.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostcellfax.h"
#include "hostcelliwf.h"
#include "hostcellnet.h"
#include "hostcpu.h"
#include "hostsim.h"

namespace {

enum : u8 { PD_CC = 0x03, PD_MM = 0x05, PD_RR = 0x06 };
enum : u8 {
  MM_IMSI_DETACH = 0x01, MM_LU_ACCEPT = 0x02, MM_LU_REJECT = 0x04, MM_LU_REQUEST = 0x08, MM_AUTH_REQUEST = 0x12,
  MM_AUTH_RESPONSE = 0x14, MM_IDENTITY_REQUEST = 0x18, MM_IDENTITY_RESPONSE = 0x19, MM_TMSI_COMPLETE = 0x1B,
  MM_INFORMATION = 0x32, MM_CM_SERVICE_ACCEPT = 0x21, MM_CM_SERVICE_REQUEST = 0x24,
};
enum : u8 {
  CC_ALERTING = 0x01, CC_CALL_CONFIRMED = 0x08, IEI_SIGNAL = 0x34, CC_CALL_PROCEEDING = 0x02, CC_SETUP = 0x05, CC_CONNECT = 0x07, CC_CONNECT_ACK = 0x0F, CC_DISCONNECT = 0x25,
  CC_RELEASE_COMPLETE = 0x2A, CC_RELEASE = 0x2D, IEI_BEARER = 0x04, IEI_CAUSE = 0x08,
  IEI_CALLING = 0x5C,
};
enum : u8 { CAUSE_NORMAL = 16, CAUSE_BEARER_NOT_IMPLEMENTED = 65 };
enum : u8 { RR_ASSIGNMENT_COMMAND = 0x2E, RR_ASSIGNMENT_COMPLETE = 0x29, CHANNEL_MODE_IEI = 0x63 };
enum : u8 { RR_CHANNEL_RELEASE = 0x0D, RR_PAGING_RESPONSE = 0x27, RR_PAGING_REQUEST_1 = 0x21 };
enum : u8 { RR_CHANNEL_MODE_MODIFY = 0x10, RR_CHANNEL_MODE_MODIFY_ACK = 0x17 };
enum : u8 { ID_IMSI = 1, ID_TMSI = 4 };
enum : u8 { CAUSE_IMSI_UNKNOWN = 2, CAUSE_ILLEGAL_MS = 3 };
enum : u8 { IEI_FULL_NAME = 0x43, IEI_SHORT_NAME = 0x45, IEI_MOBILE_ID = 0x17 };
enum : u32 { NO_TMSI = 0xFFFFFFFFu, FIRST_TMSI = 0x6D000001u, PAGE_MULTIFRAMES = 8 };

// Where a location update stands.
enum t_Step : u8 { STEP_NONE, STEP_IDENTITY, STEP_AUTH, STEP_TMSI };
// Where a data call stands.
enum t_CallStep : u8 {
  CALL_NONE, CALL_ASSIGNING, CALL_CONNECTING, CALL_ACTIVE, CALL_RELEASING,
  CALL_PAGING, CALL_OFFERED, CALL_MT_ASSIGNING, CALL_MT_ANSWER,  // a call to the handset
};

struct t_Msc {
  t_air_MscState s_State{0, 0, 0, 0, 0, false, NO_TMSI, {}, 0, 0, {}};
  t_Step v_Step = STEP_NONE;
  t_CallStep v_Call = CALL_NONE;
  std::vector<u8> a_Offer;  // a call to the handset: its bearer capability
  u8 v_Ti = 0;  // the call's transaction identifier octet as the network sends it (PD included)
  u8 v_ModeOrdered = 0;  // a fax call: the channel mode ordered and not yet acknowledged
  bool v_Speech = false;  // the call is a speech call (FW_SPEECH_CALL_IN)
  u8 v_SpeechIn = 0;      // speech calls to the handset made so far
  const t_air_Subscriber* p_Sub = nullptr;
  u8 a_Sres[4] = {};
  u32 v_NextTmsi = FIRST_TMSI;
  u64 v_Rand = 0x9E3779B97F4A7C15ull;  // the RAND sequence's state
  std::vector<std::pair<u32, std::vector<u8>>> a_Known;  // TMSIs given: TMSI, IMSI digits
};

std::vector<t_Msc> g_Msc;

t_Msc* Msc(u16 vp_Cell) {
  if (vp_Cell >= hostair_CellCount()) return nullptr;
  if (g_Msc.size() < hostair_CellCount()) g_Msc.resize(hostair_CellCount());
  return &g_Msc[vp_Cell];
}

// The IMSI's digits or the TMSI of a mobile identity (length octet first);
// false when it is neither or does not fit.
bool Identity(const u8* p, size_t n, std::vector<u8>* pp_Imsi, u32* pp_Tmsi) {
  if (n < 2 || p[0] < 1 || p[0] > 8 || n < 1u + p[0]) return false;
  const u8 len = p[0], type = p[1] & 7;
  if (type == ID_TMSI) {
    if (len != 5) return false;
    *pp_Tmsi = static_cast<u32>(p[2]) << 24 | static_cast<u32>(p[3]) << 16 | static_cast<u32>(p[4]) << 8 | p[5];
    return true;
  }
  if (type != ID_IMSI) return false;
  pp_Imsi->assign(1, p[1] >> 4);
  for (u8 i = 2; i <= len; ++i) {
    pp_Imsi->push_back(p[i] & 0x0F);
    pp_Imsi->push_back(p[i] >> 4);
  }
  if (!(p[1] & 0x08)) pp_Imsi->pop_back();  // even: the last nibble is the filler
  for (u8 d : *pp_Imsi)
    if (d > 9) return false;
  return pp_Imsi->size() >= 6 && pp_Imsi->size() <= 15;
}

const t_air_Subscriber* Subscriber(const std::vector<u8>& rp_Imsi) {
  for (const t_air_Subscriber& s : k_air_Subscribers) {
    const size_t n = std::strlen(s.p_Imsi);
    if (n != rp_Imsi.size()) continue;
    bool same = true;
    for (size_t i = 0; i < n && same; ++i) same = s.p_Imsi[i] - '0' == rp_Imsi[i];
    if (same) return &s;
  }
  return nullptr;
}

void Send(u16 vp_Cell, std::vector<u8> rp_L3) { hostair_NetSend(vp_Cell, 0, rp_L3); }

// The handset's TMSI paged in every CCCH block of PAGE_MULTIFRAMES
// multiframes, vp_Later multiframes from now.
bool PageAt(u16 vp_Cell, u32 vp_Later) {
  const t_air_Cell* c = hostair_Cell(vp_Cell);
  const u32 t = vp_Cell < g_Msc.size() ? g_Msc[vp_Cell].s_State.v_Tmsi : NO_TMSI;
  if (!c || t == NO_TMSI) return false;
  std::vector<u8> page = {0x25, PD_RR, RR_PAGING_REQUEST_1, 0x00, 0x05, 0xF4, static_cast<u8>(t >> 24),
                          static_cast<u8>(t >> 16), static_cast<u8>(t >> 8), static_cast<u8>(t)};
  page.resize(AIR_BLOCK, 0x2B);
  const u32 now = hostair_CellFn(*c, static_cast<s64>(hostcpu_Now() * 13 / 12000));
  for (u32 mf = 1; mf <= PAGE_MULTIFRAMES; ++mf)
    for (u8 b = c->v_BsAgBlksRes; b < (c->v_Combined ? 3 : 9); ++b)
      hostair_Page(vp_Cell, hostair_CcchBlockFn(now + 51 * (vp_Later + mf), b), page);
  return true;
}

void Release(u16 vp_Cell, t_Msc& m) {
  m.v_Step = STEP_NONE;
  m.p_Sub = nullptr;
  Send(vp_Cell, {PD_RR, RR_CHANNEL_RELEASE, 0x00});
}

void Reject(u16 vp_Cell, t_Msc& m, u8 vp_Cause) {
  ++m.s_State.v_Rejects;
  m.s_State.v_LastCause = vp_Cause;
  m.s_State.v_Attached = false;
  Send(vp_Cell, {PD_MM, MM_LU_REJECT, vp_Cause});
  Release(vp_Cell, m);
}

// The cell's LAI from its SI3, else 001-01-1.
std::vector<u8> Lai(u16 vp_Cell) {
  if (const t_air_Cell* c = hostair_Cell(vp_Cell))
    for (const auto& b : c->a_Bcch)
      if (b.size() >= 10 && b[1] == 0x06 && b[2] == 0x1B) return {b.begin() + 5, b.begin() + 10};
  return {0x00, 0xF1, 0x10, 0x00, 0x01};
}

// Text in the GSM 7-bit default alphabet, packed, as a network name IE:
// IEI, length, coding octet (GSM, no country initials, spare bits), text.
std::vector<u8> NameIe(u8 vp_Iei, const std::string& rp_Name) {
  std::vector<u8> packed;
  u32 acc = 0, bits = 0;
  for (char ch : rp_Name) {
    acc |= static_cast<u32>(ch & 0x7F) << bits;
    bits += 7;
    while (bits >= 8) {
      packed.push_back(static_cast<u8>(acc));
      acc >>= 8;
      bits -= 8;
    }
  }
  if (bits > 0) packed.push_back(static_cast<u8>(acc));
  const u8 spare = static_cast<u8>((packed.size() * 8 - rp_Name.size() * 7) & 7);
  packed.insert(packed.begin(), {vp_Iei, static_cast<u8>(packed.size() + 1), static_cast<u8>(0x80 | spare)});
  return packed;
}

void Authenticate(u16 vp_Cell, t_Msc& m, const std::vector<u8>& rp_Imsi) {
  m.p_Sub = Subscriber(rp_Imsi);
  if (m.p_Sub == nullptr) {
    Reject(vp_Cell, m, CAUSE_IMSI_UNKNOWN);
    return;
  }
  m.s_State.a_Imsi = rp_Imsi;
  u8 rand[16], kc[8];
  for (u8& r : rand) {
    m.v_Rand = m.v_Rand * 6364136223846793005ull + 1442695040888963407ull;
    r = static_cast<u8>(m.v_Rand >> 56);
  }
  hostsim::RunTestAlgorithm(m.p_Sub->a_Ki, rand, m.a_Sres, kc);
  std::vector<u8> req = {PD_MM, MM_AUTH_REQUEST, 0x00};  // CKSN 0
  req.insert(req.end(), rand, rand + 16);
  m.v_Step = STEP_AUTH;
  Send(vp_Cell, req);
}

void Accept(u16 vp_Cell, t_Msc& m) {
  const t_air_Cell* c = hostair_Cell(vp_Cell);
  if (c->s_Msc.v_Reject != 0) {
    Reject(vp_Cell, m, c->s_Msc.v_Reject);
    return;
  }
  const u32 t = m.v_NextTmsi++;
  m.a_Known.push_back({t, m.s_State.a_Imsi});
  m.s_State.v_Tmsi = t;
  std::vector<u8> acc = {PD_MM, MM_LU_ACCEPT};
  const std::vector<u8> lai = Lai(vp_Cell);
  acc.insert(acc.end(), lai.begin(), lai.end());
  acc.insert(acc.end(), {IEI_MOBILE_ID, 0x05, 0xF4, static_cast<u8>(t >> 24), static_cast<u8>(t >> 16),
                         static_cast<u8>(t >> 8), static_cast<u8>(t)});
  ++m.s_State.v_Updates;
  m.s_State.v_Attached = true;
  m.v_Step = STEP_TMSI;
  Send(vp_Cell, acc);
}

// For a run with a real fax program: FW_FAX_CALL_IN names a page file (the
// octets as they go on the line); once the handset first registers, the
// network calls it with a 9.6 kbit/s fax bearer 15 s later and sends the
// page.
void FaxCallIn(u16 vp_Cell, t_Msc& m) {
  static bool v_Done = false;
  const char* f = std::getenv("FW_FAX_CALL_IN");
  if (f == nullptr || v_Done || m.v_Call != CALL_NONE || !hostair_Cell(vp_Cell)->s_Msc.v_DataCalls) return;
  v_Done = true;
  std::vector<u8> page;
  if (FILE* i = std::fopen(f, "rb")) {
    u8 b[4096];
    for (size_t n; (n = std::fread(b, 1, sizeof b, i)) > 0;) page.insert(page.end(), b, b + n);
    std::fclose(i);
  }
  hostair_FaxNextCall().a_Page = page;
  m.a_Offer = {7, 0xA3, 0xB8, 0x81, 0x20, 0x15, 0x63, 0x80};
  m.v_Call = CALL_PAGING;
  PageAt(vp_Cell, 64);  // 64 multiframes: 15 s
}

// For a run with speech calls: FW_SPEECH_CALL_IN names a caller's number
// (1 to 20 digits). The network then takes the handset's speech calls too
// (the far end alerts and answers at once, on the signalling channel) and
// calls the handset in speech from that number 3 s after it first
// registers, and again 3 s after each call ends, as many times as
// FW_SPEECH_CALLS_IN says (1 when unset, at most 20): soon enough that
// the display is still lit for the keys that answer. The steps go to the
// console as "network: speech ..." lines.
const char* SpeechCaller() {
  const char* n = std::getenv("FW_SPEECH_CALL_IN");
  if (n == nullptr) return nullptr;
  const size_t len = std::strlen(n);
  if (len == 0 || len > 20 || std::strspn(n, "0123456789") != len) return nullptr;
  return n;
}

u8 SpeechCallsIn() {
  const char* c = std::getenv("FW_SPEECH_CALLS_IN");
  if (c == nullptr) return 1;
  const unsigned long n = std::strtoul(c, nullptr, 10);
  return static_cast<u8>(n > 20 ? 20 : n);
}

void SpeechNote(const char* what) {
  std::printf("network: speech %s\n", what);
  std::fflush(stdout);
}

void SpeechCallIn(u16 vp_Cell, t_Msc& m, u32 vp_Later) {
  if (SpeechCaller() == nullptr || m.v_Call != CALL_NONE || m.v_SpeechIn >= SpeechCallsIn()) return;
  ++m.v_SpeechIn;
  m.a_Offer = {1, 0xA0};  // speech, full rate
  m.v_Speech = true;
  m.v_Call = CALL_PAGING;
  PageAt(vp_Cell, vp_Later);
}

// The calling party BCD number IE of the caller (type unknown, ISDN plan,
// presentation allowed).
std::vector<u8> CallingParty(const char* pp_Digits) {
  std::vector<u8> ie = {IEI_CALLING, 0, 0x01, 0x80};
  for (size_t i = 0, n = std::strlen(pp_Digits); i < n; i += 2)
    ie.push_back(static_cast<u8>((pp_Digits[i] - '0') | (i + 1 < n ? (pp_Digits[i + 1] - '0') << 4 : 0xF0)));
  ie[1] = static_cast<u8>(ie.size() - 2);
  return ie;
}

void Registered(u16 vp_Cell, t_Msc& m) {
  const std::string& name = hostair_Cell(vp_Cell)->s_Msc.v_Name;
  std::vector<u8> info = {PD_MM, MM_INFORMATION};
  const std::vector<u8> full = NameIe(IEI_FULL_NAME, name), shrt = NameIe(IEI_SHORT_NAME, name);
  info.insert(info.end(), full.begin(), full.end());
  info.insert(info.end(), shrt.begin(), shrt.end());
  Send(vp_Cell, info);
  Release(vp_Cell, m);
  FaxCallIn(vp_Cell, m);
  SpeechCallIn(vp_Cell, m, 13);  // 13 multiframes: 3 s
}

void UpdateRequest(u16 vp_Cell, t_Msc& m, const std::vector<u8>& l3) {
  // PD, type, CKSN and type, LAI (5), classmark 1, mobile identity.
  std::vector<u8> imsi;
  u32 tmsi = NO_TMSI;
  if (l3.size() < 10 || !Identity(l3.data() + 9, l3.size() - 9, &imsi, &tmsi)) {
    Reject(vp_Cell, m, CAUSE_ILLEGAL_MS);
    return;
  }
  if (imsi.empty()) {
    auto k = std::find_if(m.a_Known.begin(), m.a_Known.end(), [tmsi](const auto& x) { return x.first == tmsi; });
    if (k == m.a_Known.end()) {
      m.v_Step = STEP_IDENTITY;
      Send(vp_Cell, {PD_MM, MM_IDENTITY_REQUEST, ID_IMSI});
      return;
    }
    imsi = k->second;
  }
  Authenticate(vp_Cell, m, imsi);
}

// The bearer capability of a SETUP (its length octet first): after the
// type, an optional repeat indicator, then IEI 0x04. Empty when absent or
// when its length runs past the message.
std::vector<u8> Bearer(const std::vector<u8>& l3) {
  size_t i = 2;
  if (i < l3.size() && (l3[i] & 0xF0) == 0xD0) ++i;
  if (i + 1 >= l3.size() || l3[i] != IEI_BEARER) return {};
  const size_t n = l3[i + 1];
  if (n < 1 || i + 2 + n > l3.size()) return {};
  return {l3.begin() + static_cast<long>(i + 1), l3.begin() + static_cast<long>(i + 2 + n)};
}

// Channel mode for a bearer: data 9.6 (12 kbit/s radio), 4.8 (6) or 2.4 (3.6)
// by the user rate of octet 6a; 0 for speech or a capability without it.
u8 DataMode(const std::vector<u8>& bc) {
  if (bc.size() < 2 || (bc[1] & 0x07) == 0) return 0;
  // Octet groups 3, 4, 5 and 6 (each goes on while bit 8 is 0); 6a follows 6.
  size_t i = 1;
  for (int group = 0; group < 3 && i < bc.size(); ++group) {
    while (i < bc.size() && !(bc[i] & 0x80)) ++i;
    ++i;
  }
  i += 1;  // octet 6 to 6a
  if (i >= bc.size()) return 0;
  switch (bc[i] & 0x0F) {
    case 3:  // 2.4
      return 0x13;
    case 4:  // 4.8
      return 0x0B;
    default:  // 9.6 and what the call may not use: the full rate
      return 0x03;
  }
}

// The interworking function set for the bearer: transparent or not (octet
// 6c), bits a frame carries at the channel's rate and bits a character
// takes (octet 6a: stop bits, data bits; 6b: parity).
void Interworking(const std::vector<u8>& bc, u8 vp_Mode) {
  size_t i = 1;
  for (int group = 0; group < 3 && i < bc.size(); ++group) {
    while (i < bc.size() && !(bc[i] & 0x80)) ++i;
    ++i;
  }
  const u8 o6a = i + 1 < bc.size() ? bc[i + 1] : 0x15, o6b = i + 2 < bc.size() ? bc[i + 2] : 0x63,
           o6c = i + 3 < bc.size() ? bc[i + 3] : 0xA0;
  const bool vl_Transparent = ((o6c >> 5) & 3) == 0;
  const u8 vl_Bits = static_cast<u8>(1 + ((o6a & 0x10) ? 8 : 7) + ((o6a & 0x40) ? 2 : 1) + ((o6b & 7) == 3 ? 0 : 1));
  const u16 vl_Frame = vp_Mode == 0x03 ? 192 : vp_Mode == 0x0B ? 96 : 48;
  hostair_IwfConfigure(vl_Transparent, vl_Frame, vl_Bits);
}

// A fax call (capability 3): the network's fax side for its rate.
void FaxStart(const std::vector<u8>& bc, u8 vp_Mode, bool vp_Calls) {
  if (bc.size() < 2 || (bc[1] & 0x07) != 3) return;
  hostair_FaxCallStart(vp_Mode == 0x0B ? AIR_FAX_4800 : vp_Mode == 0x13 ? AIR_FAX_2400 : AIR_FAX_9600, vp_Calls);
}

void CallSend(u16 vp_Cell, const t_Msc& m, std::vector<u8> rp_Body) {
  rp_Body.insert(rp_Body.begin(), m.v_Ti);
  Send(vp_Cell, rp_Body);
}

void Assign(u16 vp_Cell, u8 mode);

void Setup(u16 vp_Cell, t_Msc& m, const std::vector<u8>& l3) {
  // The network's answers carry the handset's TI with the flag set.
  const u8 vl_Ti = static_cast<u8>(((l3[0] & 0xF0) ^ 0x80) | PD_CC);
  const std::vector<u8> bc = Bearer(l3);
  const u8 mode = DataMode(bc);
  if (m.v_Call == CALL_NONE && mode == 0 && SpeechCaller() != nullptr) {
    // A speech call: the far end alerts and answers at once.
    m.v_Ti = vl_Ti;
    m.v_Speech = true;
    m.v_Call = CALL_CONNECTING;
    CallSend(vp_Cell, m, {CC_CALL_PROCEEDING});
    CallSend(vp_Cell, m, {CC_ALERTING});
    CallSend(vp_Cell, m, {CC_CONNECT});
    SpeechNote("call from the handset connected");
    return;
  }
  if (m.v_Call != CALL_NONE || mode == 0) {
    Send(vp_Cell, {vl_Ti, CC_RELEASE_COMPLETE, IEI_CAUSE, 0x02, 0xE0, 0x80 | CAUSE_BEARER_NOT_IMPLEMENTED});
    if (m.v_Call == CALL_NONE) Release(vp_Cell, m);
    return;
  }
  m.v_Ti = vl_Ti;
  m.s_State.a_Bearer = bc;
  ++m.s_State.v_DataCalls;
  Interworking(bc, mode);
  FaxStart(bc, mode, false);
  m.v_Call = CALL_ASSIGNING;
  CallSend(vp_Cell, m, {CC_CALL_PROCEEDING});
  Assign(vp_Cell, mode);
}

// The data calls' traffic channel: TCH/F on timeslot 2.
const t_air_Chan k_Tch = {AIR_CH_TCHF, 0, 2, 7, 0, 5};

// Its channel description (type and timeslot, TSC and carrier).
std::vector<u8> TchDescription(u16 vp_Cell) {
  const u16 arfcn = hostair_Cell(vp_Cell)->v_Carrier & 0x3FF;
  return {static_cast<u8>(0x08 | k_Tch.v_Tn), static_cast<u8>(k_Tch.v_Tsc << 5 | arfcn >> 8), static_cast<u8>(arfcn)};
}

// The traffic channel in the data mode.
void Assign(u16 vp_Cell, u8 mode) {
  hostair_NetAddChannel(vp_Cell, k_Tch);
  std::vector<u8> m = {PD_RR, RR_ASSIGNMENT_COMMAND};
  for (u8 o : TchDescription(vp_Cell)) m.push_back(o);
  m.insert(m.end(), {k_Tch.v_Power, CHANNEL_MODE_IEI, mode});
  Send(vp_Cell, m);
}

bool FaxCall(const t_Msc& m) {
  return m.v_Call != CALL_NONE && m.s_State.a_Bearer.size() >= 2 && (m.s_State.a_Bearer[1] & 7) == 3;
}

// The handset took the mode: the fax side runs at its rate from now on.
void ModeTaken(t_Msc& m, const std::vector<u8>& l3) {
  if (m.v_ModeOrdered == 0 || l3.size() < 6 || l3[5] != m.v_ModeOrdered) return;
  hostair_FaxSetRate(m.v_ModeOrdered == 0x0B ? AIR_FAX_4800 : m.v_ModeOrdered == 0x13 ? AIR_FAX_2400 : AIR_FAX_9600);
  m.v_ModeOrdered = 0;
}

void EndCall(u16 vp_Cell, t_Msc& m) {
  m.v_Call = CALL_NONE;
  m.v_ModeOrdered = 0;
  if (m.v_Speech) {
    m.v_Speech = false;
    SpeechNote("call ended");
    Release(vp_Cell, m);
    SpeechCallIn(vp_Cell, m, 13);  // 3 s
    return;
  }
  ++m.s_State.v_Releases;
  Release(vp_Cell, m);
}

void CallTake(u16 vp_Cell, t_Msc& m, const std::vector<u8>& l3) {
  // Beside a SETUP, only the running call's transaction is taken.
  if ((l3[1] & 0x3F) != CC_SETUP && ((l3[0] ^ m.v_Ti) & 0x70) != 0) return;
  switch (l3[1] & 0x3F) {
    case CC_SETUP:
      Setup(vp_Cell, m, l3);
      return;
    case CC_CONNECT_ACK:
      if (m.v_Call == CALL_CONNECTING) m.v_Call = CALL_ACTIVE;
      return;
    case CC_CALL_CONFIRMED: {
      if (m.v_Call != CALL_OFFERED) return;
      if (m.v_Speech) {  // no traffic channel: the answer is awaited
        m.v_Call = CALL_MT_ANSWER;
        return;
      }
      // The handset's bearer when it names one, else the offer.
      std::vector<u8> bc = Bearer(l3);
      if (bc.empty()) bc = m.a_Offer;
      const u8 mode = DataMode(bc);
      m.s_State.a_Bearer = bc;
      ++m.s_State.v_DataCalls;
      Interworking(bc, mode);
      FaxStart(bc, mode, true);
      m.v_Call = CALL_MT_ASSIGNING;
      Assign(vp_Cell, mode ? mode : 0x03);
      return;
    }
    case CC_CONNECT:
      if (m.v_Call != CALL_MT_ANSWER && m.v_Call != CALL_MT_ASSIGNING && !(m.v_Speech && m.v_Call == CALL_OFFERED)) return;
      CallSend(vp_Cell, m, {CC_CONNECT_ACK});
      m.v_Call = CALL_ACTIVE;
      if (m.v_Speech) SpeechNote("call to the handset answered");
      return;
    case CC_ALERTING:
      if (m.v_Speech && (m.v_Call == CALL_OFFERED || m.v_Call == CALL_MT_ANSWER)) SpeechNote("call to the handset alerting");
      return;
    case CC_DISCONNECT:
      if (m.v_Call == CALL_NONE) return;
      m.v_Call = CALL_RELEASING;
      CallSend(vp_Cell, m, {CC_RELEASE, IEI_CAUSE, 0x02, 0xE0, 0x80 | CAUSE_NORMAL});
      return;
    case CC_RELEASE:
      if (m.v_Call == CALL_NONE) return;
      CallSend(vp_Cell, m, {CC_RELEASE_COMPLETE});
      EndCall(vp_Cell, m);
      return;
    case CC_RELEASE_COMPLETE:
      if (m.v_Call != CALL_NONE) EndCall(vp_Cell, m);
      return;
    default:
      return;
  }
}

}  // namespace

void hostair_MscDisconnect(u16 vp_Cell) {
  t_Msc* m = Msc(vp_Cell);
  if (!m || m->v_Call == CALL_NONE) return;
  m->v_Call = CALL_RELEASING;
  CallSend(vp_Cell, *m, {CC_DISCONNECT, IEI_CAUSE, 0x02, 0xE0, 0x80 | CAUSE_NORMAL});
}

bool hostair_MscCallIn(u16 vp_Cell, const std::vector<u8>& rp_Bearer) {
  t_Msc* m = Msc(vp_Cell);
  const t_air_Cell* c = hostair_Cell(vp_Cell);
  if (!m || !c || !c->s_Msc.v_DataCalls || m->v_Call != CALL_NONE || rp_Bearer.size() < 2 || rp_Bearer[0] + 1u != rp_Bearer.size()) return false;
  if (!hostair_MscPage(vp_Cell)) return false;
  m->a_Offer = rp_Bearer;
  m->v_Call = CALL_PAGING;
  return true;
}

void hostair_MscFaxMode(u8 vp_Mode) {
  for (u16 k = 0; k < g_Msc.size(); ++k) {
    t_Msc& m = g_Msc[k];
    if (!FaxCall(m) || m.v_ModeOrdered == vp_Mode || hostair_Cell(k) == nullptr) continue;
    m.v_ModeOrdered = vp_Mode;
    std::vector<u8> l3 = {PD_RR, RR_CHANNEL_MODE_MODIFY};
    for (u8 o : TchDescription(k)) l3.push_back(o);
    l3.push_back(vp_Mode);
    Send(k, l3);
    return;
  }
}

bool hostair_MscCallActive(u16 vp_Cell) {
  const t_Msc* m = Msc(vp_Cell);
  return m && m->v_Call == CALL_ACTIVE;
}

const t_air_MscState& hostair_MscState(u16 vp_Cell) {
  static const t_air_MscState kNone{0, 0, 0, 0, 0, false, NO_TMSI, {}, 0, 0, {}};
  const t_Msc* m = Msc(vp_Cell);
  return m ? m->s_State : kNone;
}

void hostair_MscReset() { g_Msc.clear(); }

bool hostair_MscPage(u16 vp_Cell) { return PageAt(vp_Cell, 0); }

void hostair_MscTake(u16 vp_Cell, const std::vector<u8>& l3) {
  t_Msc* m = Msc(vp_Cell);
  const t_air_Cell* c = hostair_Cell(vp_Cell);
  if (!m || !c || !c->s_Msc.v_On || l3.size() < 2) return;
  const u8 pd = l3[0] & 0x0F;
  if (pd == PD_CC) {
    if (c->s_Msc.v_DataCalls || SpeechCaller() != nullptr) CallTake(vp_Cell, *m, l3);
    return;
  }
  if (pd == PD_RR) {
    if (l3[1] == RR_CHANNEL_MODE_MODIFY_ACK) {
      ModeTaken(*m, l3);
      return;
    }
    if (l3[1] == RR_ASSIGNMENT_COMPLETE && m->v_Call == CALL_ASSIGNING) {
      m->v_Call = CALL_CONNECTING;
      CallSend(vp_Cell, *m, {CC_CONNECT});
      return;
    }
    if (l3[1] == RR_ASSIGNMENT_COMPLETE && m->v_Call == CALL_MT_ASSIGNING) {
      m->v_Call = CALL_MT_ANSWER;
      return;
    }
    if (l3[1] == RR_PAGING_RESPONSE && m->v_Call == CALL_PAGING) {
      ++m->s_State.v_Pagings;
      m->v_Ti = PD_CC;  // TI 0, ours
      m->v_Call = CALL_OFFERED;
      std::vector<u8> setup = {CC_SETUP, IEI_BEARER};
      setup.insert(setup.end(), m->a_Offer.begin(), m->a_Offer.end());
      setup.insert(setup.end(), {IEI_SIGNAL, 0x01});
      if (m->v_Speech) {
        const std::vector<u8> from = CallingParty(SpeechCaller());
        setup.insert(setup.end(), from.begin(), from.end());
      }
      CallSend(vp_Cell, *m, setup);
      return;
    }
    if (l3[1] == RR_PAGING_RESPONSE) {
      ++m->s_State.v_Pagings;
      Release(vp_Cell, *m);
    }
    return;
  }
  if (pd != PD_MM) return;
  switch (l3[1] & 0x3F) {  // N(SD) masked
    case MM_LU_REQUEST:
      UpdateRequest(vp_Cell, *m, l3);
      return;
    case MM_IDENTITY_RESPONSE: {
      std::vector<u8> imsi;
      u32 tmsi = NO_TMSI;
      if (m->v_Step != STEP_IDENTITY) return;
      if (!Identity(l3.data() + 2, l3.size() - 2, &imsi, &tmsi) || imsi.empty()) {
        Reject(vp_Cell, *m, CAUSE_ILLEGAL_MS);
        return;
      }
      Authenticate(vp_Cell, *m, imsi);
      return;
    }
    case MM_AUTH_RESPONSE:
      if (m->v_Step != STEP_AUTH) return;
      if (l3.size() < 6 || std::memcmp(l3.data() + 2, m->a_Sres, 4) != 0) {
        Reject(vp_Cell, *m, CAUSE_ILLEGAL_MS);
        return;
      }
      Accept(vp_Cell, *m);
      return;
    case MM_TMSI_COMPLETE:
      if (m->v_Step == STEP_TMSI) Registered(vp_Cell, *m);
      return;
    case MM_CM_SERVICE_REQUEST:
      if (c->s_Msc.v_DataCalls || SpeechCaller() != nullptr) Send(vp_Cell, {PD_MM, MM_CM_SERVICE_ACCEPT});
      return;
    case MM_IMSI_DETACH:
      ++m->s_State.v_Detaches;
      m->s_State.v_Attached = false;
      Release(vp_Cell, *m);
      return;
    default:
      return;
  }
}
