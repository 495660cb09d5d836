// The network's fax adaptor and far fax machine; see hostcellfax.h.
#include "hostcellfax.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

namespace {

enum : u8 { T_SYNC = 0, T_HDLC = 1, T_MSG_REC = 2, T_MSG_TRA = 3, T_DATA = 4 };
enum : u8 { FCF_DIS = 0x80, FCF_CSI = 0x40, FCF_DCS = 0x82, FCF_TSI = 0x42, FCF_CFR = 0x84, FCF_FTT = 0x44,
            FCF_MCF = 0x8C, FCF_EOP = 0x2E, FCF_MPS = 0x4E, FCF_DCN = 0xFA };
enum t_Phase : u8 {
  P_START, P_WAIT_DCS, P_TCF, P_WAIT_PAGE, P_PAGE, P_WAIT_POST, P_WAIT_DCN,  // called
  P_WAIT_DIS, P_WAIT_CFR, P_ANNOUNCE, P_SEND_PAGE, P_WAIT_MCF, P_DONE,       // calling
};

using Frame = std::array<u8, 50>;

struct t_Fax {
  t_air_FaxSetup s_Setup;
  t_air_FaxState s_State;
  t_Phase v_Phase = P_START;
  std::deque<Frame> a_Out;
  u8 v_IdleType = T_SYNC;  // what goes when nothing is queued
  u8 v_IdleLength = 0;     // data octets of the idle frame
  // Uplink HDLC: pairs counted, the deframer.
  u32 v_Pairs = 0;
  u32 v_Ones = 0, v_Bits = 0;
  u16 v_Word = 0;
  bool v_InFrame = false, v_Synced = false;
  std::vector<u8> a_Rx;
  // Uplink announcement and page.
  u32 v_AnnounceOctets = 0;
  bool v_PadSkipped = false;
  u32 v_AnswerFrames = 0;  // our answer frames since the handset's answer
  u8 v_FttDone = 0;
  bool v_BadDone = false;
  bool v_7200 = false;  // the last DCS: 7.2 kbit/s on the 9.6 channel
  u32 v_Wait = 0;
  u32 v_Heard = 0;  // fax frames heard from the handset
};

t_Fax g;

u8 Sf() { return g.s_State.v_Rate == AIR_FAX_9600 ? 4 : g.s_State.v_Rate == AIR_FAX_4800 ? 2 : 1; }
u8 N() { return static_cast<u8>(6 * Sf()); }

u16 Crc(const u8* p, size_t n) {
  u16 c = 0xFFFF;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    for (int b = 0; b < 8; ++b) c = static_cast<u16>(c & 1 ? (c >> 1) ^ 0x8408 : c >> 1);
  }
  return c;
}

// ---------------------------------------------------------------- towards the handset

Frame Empty(u8 t, u8 n) {
  Frame f{};
  f[0] = static_cast<u8>(n + 1);
  f[1] = t;
  return f;
}

// Bits, bit 0 of each octet first, into coded octets.
struct Packer {
  std::vector<u8> out;
  u32 acc = 0, n = 0, ones = 0;
  void Bit(u32 b) {
    acc |= b << n;
    if (++n == 8) {
      out.push_back(static_cast<u8>(acc));
      acc = n = 0;
    }
  }
  void Octet(u8 o, bool stuff) {
    for (int i = 0; i < 8; ++i) {
      const u32 b = (o >> i) & 1;
      Bit(b);
      ones = b ? ones + 1 : 0;
      if (stuff && ones == 5) {
        Bit(0);
        ones = 0;
      }
    }
    if (!stuff) ones = 0;
  }
  void Flags(int k) {
    for (int i = 0; i < k; ++i) Octet(0x7E, false);
  }
  void End() {
    while (n) Bit(1);
  }
};

void QueueSync(u32 k, u8 n = 0) {
  for (u32 i = 0; i < k; ++i) g.a_Out.push_back(Empty(T_SYNC, n));
}

// Frames (octets without check sequence) as one HDLC burst, then sync.
void SendFrames(const std::vector<std::vector<u8>>& rp_Frames) {
  Packer p;
  p.Flags(20);
  for (const std::vector<u8>& f : rp_Frames) {
    std::vector<u8> v = f;
    const u16 c = static_cast<u16>(~Crc(v.data(), v.size()));
    v.push_back(static_cast<u8>(c));
    v.push_back(static_cast<u8>(c >> 8));
    if (g.s_Setup.v_BadFcsOnce && !g.v_BadDone) {
      g.v_BadDone = true;
      v.back() ^= 0x21;
    }
    for (u8 o : v) p.Octet(o, true);
    p.Flags(2);
    g.s_State.a_Down.push_back({f, true});
  }
  p.Flags(2);
  p.End();
  const u8 n = N(), sf = Sf();
  for (size_t i = 0; i < p.out.size();) {
    Frame fr = Empty(T_HDLC, n);
    for (u8 k = 0; k < n; ++k) fr[2 + k] = 0xFF;
    for (u8 k = 0; k < n; k = static_cast<u8>(k + sf)) fr[2 + k] = i < p.out.size() ? p.out[i++] : u8{0xFF};
    g.a_Out.push_back(fr);
  }
  QueueSync(3);
}

std::vector<u8> Ident(u8 fcf, bool final) {
  // Built whole: GCC 12 at -O2 takes an insert after the three octets for
  // a write past them (-Warray-bounds).
  static constexpr char kId[] = "            4321 00+";
  std::vector<u8> v(3 + 20);
  v[0] = 0xFF;
  v[1] = static_cast<u8>(final ? 0x13 : 0x03);
  v[2] = fcf;
  std::copy(kId, kId + 20, v.begin() + 3);
  return v;
}
// DIS: V.27 ter and V.29, standard resolution, A4. DCS: the rate code of a
// channel rate in bits 11-12.
std::vector<u8> Dis() { return {0xFF, 0x13, FCF_DIS, 0x00, 0xCE, 0xF4}; }
u8 RateCode(u8 r) { return r == AIR_FAX_9600 ? 0x04 : r == AIR_FAX_4800 ? 0x08 : 0x00; }
std::vector<u8> Dcs() {
  const u8 code = g.s_Setup.v_DcsCode != 0xFF ? g.s_Setup.v_DcsCode : RateCode(g.s_State.v_Rate);
  return {0xFF, 0x13, FCF_DCS, 0x00, static_cast<u8>(0x42 | code), 0x04};
}
std::vector<u8> Short(u8 fcf) { return {0xFF, 0x13, fcf}; }

void SendTcf() {
  for (int i = 0; i < 75; ++i) g.a_Out.push_back(Empty(T_DATA, N()));
  QueueSync(10);
}

void SendPage() {
  const std::vector<u8>& p = g.s_Setup.a_Page;
  const u8 n = N();
  for (size_t i = 0; i < p.size(); i += n) {
    Frame f = Empty(T_DATA, n);
    const size_t k = std::min<size_t>(n, p.size() - i);
    std::copy_n(p.begin() + static_cast<long>(i), k, f.begin() + 2);
    f[0] = static_cast<u8>(k + 1);
    g.a_Out.push_back(f);
  }
  QueueSync(10);
}

// ---------------------------------------------------------------- from the handset

void Taken(const std::vector<u8>& v, bool ok) {
  t_air_FaxState& s = g.s_State;
  s.a_Up.push_back({v, ok});
  if (!ok || v.size() < 3) return;
  const u8 fcf = static_cast<u8>(v[2] & 0xFE);
  const bool final = (v[1] & 0x10) != 0;
  switch (fcf) {
    case FCF_DCS:
      if (v.size() >= 5) {
        const u8 code = v[4] & 0x0C;
        const u8 r = code == 0x08 ? AIR_FAX_4800 : code == 0 ? AIR_FAX_2400 : AIR_FAX_9600;
        s.v_ModeWanted = r == s.v_Rate ? 0 : r == AIR_FAX_4800 ? 11 : r == AIR_FAX_2400 ? 19 : 3;
        if (s.v_ModeWanted != 0) hostair_MscFaxMode(s.v_ModeWanted);
        g.v_7200 = code == 0x0C && s.v_Rate == AIR_FAX_9600;
      }
      s.v_TcfFrames = s.v_TcfNonZero = 0;
      g.v_Phase = P_TCF;
      break;
    case FCF_DIS:
      if (g.v_Phase == P_WAIT_DIS && final) {
        SendFrames({Ident(FCF_TSI, false), Dcs()});
        SendTcf();
        g.v_Phase = P_WAIT_CFR;
      }
      break;
    case FCF_CFR:
      if (g.v_Phase == P_WAIT_CFR) {
        g.v_Phase = P_ANNOUNCE;
        g.v_IdleType = T_MSG_REC;
        g.v_IdleLength = N();
        g.v_AnswerFrames = 0;
      }
      break;
    case FCF_FTT:
      if (g.v_Phase == P_WAIT_CFR) {
        SendFrames({Ident(FCF_TSI, false), Dcs()});
        SendTcf();
      }
      break;
    case FCF_MPS:
    case FCF_EOP:
      SendFrames({Short(FCF_MCF)});
      g.v_Phase = fcf == FCF_EOP ? P_WAIT_DCN : P_WAIT_PAGE;
      break;
    case FCF_MCF:
      if (g.v_Phase == P_WAIT_MCF) {
        SendFrames({Short(FCF_DCN)});
        s.v_Dcn = true;
        g.v_Phase = P_DONE;
      }
      break;
    case FCF_DCN: s.v_Dcn = true; break;
    default: break;
  }
}

const u8 ka_Sync[8] = {0x7C, 0xEC, 0x0A, 0x69, 0x83, 0x13, 0xF5, 0x96};

// A frame's data octets from vp_From on, where 7.2 kbit/s on the 9.6
// channel carries three 8-octet regions and one of them may hold the sync
// word: the regions that do not, into rp_Out.
void Data7200(const u8* d, u8 n, u8 vp_From, std::vector<u8>& rp_Out) {
  for (u8 a = 0; a < n; a = static_cast<u8>(a + 8)) {
    const u8 e = std::min<u8>(static_cast<u8>(a + 8), n), s = std::max(a, vp_From);
    if (s >= e) continue;
    if (e - a == 8 && std::equal(d + s, d + e, ka_Sync + (s - a))) continue;
    rp_Out.insert(rp_Out.end(), d + s, d + e);
  }
}

void Bit(u32 b) {
  if (b) {
    if (++g.v_Ones >= 7) {
      g.v_InFrame = false;
      g.v_Synced = false;
      return;
    }
    g.v_Word = static_cast<u16>(g.v_Word | 1u << g.v_Bits);
  } else {
    const u32 ones = g.v_Ones;
    g.v_Ones = 0;
    if (ones == 5) return;
    if (ones == 6) {
      if (g.v_InFrame && g.a_Rx.size() >= 4)
        Taken(std::vector<u8>(g.a_Rx.begin(), g.a_Rx.end() - 2), Crc(g.a_Rx.data(), g.a_Rx.size()) == 0xF0B8);
      g.a_Rx.clear();
      g.v_InFrame = false;
      g.v_Synced = true;
      g.v_Word = 0;
      g.v_Bits = 0;
      return;
    }
  }
  if (++g.v_Bits == 8) {
    if (g.v_Synced) {
      g.v_InFrame = true;
      if (g.a_Rx.size() < 300) g.a_Rx.push_back(static_cast<u8>(g.v_Word));
    }
    g.v_Word = 0;
    g.v_Bits = 0;
  }
}

void Hdlc(const u8* d, u8 n, bool vp_Short) {
  const u32 per = 4u * Sf();
  for (u8 k = 0; k + 1 < n; k = static_cast<u8>(k + 2)) {
    if (g.v_Pairs++ % per == 0)
      for (int b = 0; b < 8; ++b) Bit((d[k + 1] >> b) & 1);
  }
  if (vp_Short) g.v_Pairs = 0;
}

// For a run with a real fax program: FW_FAX_PAGE_DIR names a folder that
// gets each page taken (page.N, the octets as the handset sent them).
void SavePage() {
  const char* d = std::getenv("FW_FAX_PAGE_DIR");
  if (d == nullptr) return;
  static int n = 0;
  const std::string f = std::string(d) + "/page." + std::to_string(++n);
  if (FILE* o = std::fopen(f.c_str(), "wb")) {
    std::fwrite(g.s_State.a_Page.data(), 1, g.s_State.a_Page.size(), o);
    std::fclose(o);
  }
}

void TcfEnded() {
  t_air_FaxState& s = g.s_State;
  g.v_Phase = P_WAIT_PAGE;
  const bool ok = s.v_TcfFrames >= 70 && s.v_TcfNonZero == 0;
  if (ok && g.v_FttDone < g.s_Setup.v_Ftt) {
    ++g.v_FttDone;
    SendFrames({Short(FCF_FTT)});
    return;
  }
  SendFrames({Short(ok ? FCF_CFR : FCF_FTT)});
}

void Up(const u8* f) {
  t_air_FaxState& s = g.s_State;
  const u8 len = f[0];
  if (len == 0 || len > 49) return;
  const u8 t = f[1] & 7, n = static_cast<u8>(len - 1);
  const u8* d = f + 2;
  if (t != T_HDLC) g.v_Pairs = 0;
  switch (t) {
    case T_HDLC: Hdlc(d, n, n < N()); break;
    case T_MSG_REC:
      if (g.v_Phase == P_WAIT_PAGE || g.v_Phase == P_TCF) {
        g.v_Phase = P_PAGE;
        g.v_AnnounceOctets = 0;
        g.v_PadSkipped = false;
        s.a_Page.clear();
      }
      if (g.v_Phase == P_PAGE) {
        g.v_AnnounceOctets += n;
        g.v_IdleType = T_MSG_TRA;
        g.v_IdleLength = N();
      }
      break;
    case T_MSG_TRA:
      if (g.v_Phase == P_ANNOUNCE && ++g.v_AnswerFrames == 20) {
        // The handset's answer came back: the page follows, after the
        // round trip the handset waits for.
        g.v_IdleType = T_SYNC;
        g.v_IdleLength = 0;
        SendPage();
        SendFrames({Short(FCF_EOP)});
        g.v_Phase = P_WAIT_MCF;
        s.v_PageSent = true;
      }
      break;
    case T_DATA:
      if (g.v_Phase == P_TCF) {
        // The training check ends with a short frame or one completing the
        // sync word.
        if (n == N() && !(n <= 8 && std::equal(d, d + n, ka_Sync))) {
          ++s.v_TcfFrames;
          std::vector<u8> z;
          if (g.v_7200)
            Data7200(d, n, 0, z);
          else
            z.assign(d, d + n);
          if (std::any_of(z.begin(), z.end(), [](u8 o) { return o != 0; })) ++s.v_TcfNonZero;
        } else {
          TcfEnded();
        }
      } else if (g.v_Phase == P_PAGE) {
        g.v_IdleType = T_SYNC;
        g.v_IdleLength = 0;
        u8 k = 0;
        if (!g.v_PadSkipped) {
          g.v_PadSkipped = true;
          k = static_cast<u8>((8 - g.v_AnnounceOctets % 8) % 8);
        }
        if (g.v_7200)
          Data7200(d, n, k, s.a_Page);
        else
          s.a_Page.insert(s.a_Page.end(), d + std::min(k, n), d + n);
      }
      break;
    case T_SYNC:
      if (g.v_Phase == P_TCF && s.v_TcfFrames > 0) TcfEnded();
      if (g.v_Phase == P_PAGE && !s.a_Page.empty()) {
        g.v_Phase = P_WAIT_POST;
        SavePage();
      }
      break;
    default: break;
  }
}

}  // namespace

void hostair_FaxReset(const t_air_FaxSetup& rp_Setup) {
  g = t_Fax{};
  g.s_Setup = rp_Setup;
  g.s_State.v_Rate = rp_Setup.v_Rate;
  if (rp_Setup.v_Calls) {
    g.v_Phase = P_WAIT_DIS;
    g.v_IdleLength = 8;  // the line's sync frames: the handset's connect
  } else {
    SendFrames({Ident(FCF_CSI, false), Dis()});
    g.v_Phase = P_WAIT_DCS;
  }
}

t_air_FaxSetup& hostair_FaxNextCall() {
  static t_air_FaxSetup s;
  return s;
}

void hostair_FaxCallStart(u8 vp_Rate, bool vp_Calls) {
  t_air_FaxSetup s = hostair_FaxNextCall();
  // For a run with a real fax program: FW_FAX_FTT=N, the first N training
  // checks answered FTT.
  if (const char* n = std::getenv("FW_FAX_FTT")) s.v_Ftt = static_cast<u8>(std::strtoul(n, nullptr, 10));
  s.v_Rate = vp_Rate;
  s.v_Calls = vp_Calls;
  hostair_FaxReset(s);
}

void hostair_FaxFrame(const u8* pp_Up, u8* pp_Down) {
  ++g.s_State.v_Frames;
  if (pp_Up != nullptr) Up(pp_Up);
  Frame f;
  if (g.v_Heard < 3) {
    // The DSP's sync mark until the handset's fax coding is heard: its
    // data path opens on it.
    if (pp_Up != nullptr && pp_Up[0] >= 1 && pp_Up[0] <= 25) ++g.v_Heard;
    f.fill(0);
    f[0] = 0x80;
  } else if (!g.a_Out.empty()) {
    f = g.a_Out.front();
    g.a_Out.pop_front();
  } else {
    f = Empty(g.v_IdleType, g.v_IdleLength);
    if (g.v_IdleType == T_SYNC && g.v_IdleLength == 8) std::memcpy(&f[2], "\x7C\xEC\x0A\x69\x83\x13\xF5\x96", 8);
  }
  std::memcpy(pp_Down, f.data(), f.size());
}

void hostair_FaxSend(const std::vector<std::vector<u8>>& rp_Frames) { SendFrames(rp_Frames); }

void hostair_FaxSetRate(u8 vp_Rate) {
  g.s_State.v_Rate = vp_Rate;
  g.s_State.v_ModeWanted = 0;
  g.v_Pairs = 0;
}

const t_air_FaxState& hostair_FaxState() { return g.s_State; }

u16 hostair_FaxFcs(const std::vector<u8>& v) { return static_cast<u16>(~Crc(v.data(), v.size())); }
