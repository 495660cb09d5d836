// DSP stand-in, LLC service: the frame check sequence of GSM 04.64 and a
// test-set keystream in place of GEA.
#include <vector>

#include "hostdsp.h"
#include "hostdsp9int.h"

// Bounds of the program's static storage, from the linker.
extern "C" char etext[], end[];

namespace {

enum : u16 { LLC_JOB_PARAM = 0x4109, LLC_JOB_START = 0x4106, LLC_SEL = 0xB445, LLC_PARAM = 0x0040,
             LLC_START = 0x0020, POOL_WORDS = 13, FCS_BYTES = 3 };
enum : u32 { FCS_POLY = 0xAD85DD, FCS_MASK = 0xFFFFFF };

struct t_Llc {
  u32 v_Pool;  // address of the parameter area of the last parameter job
  std::vector<t_hostdsp_Llc> a_Requests;
};
t_Llc g_Llc;

bool InRam(u32 vp_Address, u32 vp_Bytes) { return hostdsp9_InRam(vp_Address, vp_Bytes); }

u8 Keystream(u32& x) {
  x ^= x << 13;
  x ^= x >> 17;
  x ^= x << 5;
  return static_cast<u8>(x);
}

void Run() {
  const u32 vl_Pool = g_Llc.v_Pool;
  if (!InRam(vl_Pool, 2 * POOL_WORDS)) {
    hostdsp_Fault(HOSTDSP_FATAL_LLC);
    return;
  }
  const u16* w = rtk_U32ToPtr<const u16>(vl_Pool);
  t_hostdsp_Llc r{};
  r.v_Counter = w[0];
  r.v_Frame = static_cast<u32>(w[1]) << 16 | w[2];
  r.v_FrameBytes = w[3];
  r.v_FcsBytes = w[4];
  r.v_CipherStart = w[5];
  r.v_Direction = static_cast<u8>(w[6] & 1);
  r.v_Ciphered = (w[6] >> 1) & 1;
  r.v_Input = static_cast<u32>(w[8]) << 16 | w[7];
  for (u32 i = 0; i < 4; ++i) r.a_Kc[i] = w[9 + i];
  // The check sequence follows the frame's other octets; the ciphered part
  // lies inside the frame.
  if (r.v_FrameBytes < FCS_BYTES || r.v_FcsBytes > r.v_FrameBytes - FCS_BYTES ||
      (r.v_Ciphered && r.v_CipherStart > r.v_FrameBytes) || !InRam(r.v_Frame, r.v_FrameBytes)) {
    hostdsp_Fault(HOSTDSP_FATAL_LLC);
    return;
  }
  u8* f = rtk_U32ToPtr<u8>(r.v_Frame);
  u8* pl_Fcs = f + r.v_FrameBytes - FCS_BYTES;
  auto Cipher = [&] {
    if (!r.v_Ciphered) return;
    u32 x = hostdsp_LlcKeystreamSeed(r.a_Kc, r.v_Input, r.v_Direction);
    for (u32 i = r.v_CipherStart; i < r.v_FrameBytes; ++i) f[i] ^= Keystream(x);
  };
  const bool vl_Uplink = r.v_Direction == 0;
  if (!vl_Uplink) Cipher();
  const u32 c = hostdsp_Fcs(f, r.v_FcsBytes);
  if (vl_Uplink) {
    for (u32 i = 0; i < FCS_BYTES; ++i) pl_Fcs[i] = static_cast<u8>(c >> (8 * i));
    r.v_FcsOk = true;
    Cipher();
  } else {
    // The check leaves the difference: three zero octets for a good frame.
    for (u32 i = 0; i < FCS_BYTES; ++i) pl_Fcs[i] = static_cast<u8>(pl_Fcs[i] ^ (c >> (8 * i)));
    r.v_FcsOk = pl_Fcs[0] == 0 && pl_Fcs[1] == 0 && pl_Fcs[2] == 0;
    // The last octet is the verdict LLC reads: never 0 for a bad frame.
    if (!r.v_FcsOk && pl_Fcs[2] == 0) pl_Fcs[2] = 0xFF;
  }
  g_Llc.a_Requests.push_back(r);
  hostdsp_Queue({0xC004, 0x0007, 0x100C, 0});
}

}  // namespace

bool hostdsp9_InRam(u32 vp_Address, u32 vp_Bytes) {
  const u64 a = vp_Address, e = a + vp_Bytes;
  return a != 0 && a >= rtk_PtrToU32(etext) && e <= rtk_PtrToU32(end);
}

u32 hostdsp_Fcs(const u8* pp_Bytes, u32 vp_Bytes) {
  u32 c = FCS_MASK;
  for (u32 i = 0; i < vp_Bytes; ++i) {
    c ^= pp_Bytes[i];
    for (u32 k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ FCS_POLY : c >> 1;
  }
  return ~c & FCS_MASK;
}

u32 hostdsp_LlcKeystreamSeed(const u16 pp_Kc[4], u32 vp_Input, u8 vp_Direction) {
  u32 x = vp_Input ^ (static_cast<u32>(pp_Kc[0]) << 16 | pp_Kc[1]) ^ (static_cast<u32>(pp_Kc[2]) << 16 | pp_Kc[3]) ^
          (vp_Direction ? 0x80000000u : 0);
  return x ? x : 0x2545F491u;
}

bool hostdsp9_LlcJob(const u16* j, u32 n) {
  if (n < 4 || j[2] != LLC_SEL) return false;
  if (j[0] == LLC_JOB_PARAM && j[3] == LLC_PARAM && n >= 6) {
    g_Llc.v_Pool = static_cast<u32>(j[4]) << 16 | j[5];
    return true;
  }
  if (j[0] == LLC_JOB_START && j[3] == LLC_START) {
    Run();
    return true;
  }
  return false;
}

void hostdsp9_LlcReset() { g_Llc = t_Llc{}; }

const std::vector<t_hostdsp_Llc>& hostdsp_LlcRequests() { return g_Llc.a_Requests; }
