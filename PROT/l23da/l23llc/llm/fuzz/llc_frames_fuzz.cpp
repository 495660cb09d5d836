// Classification, XID analysis and the downlink overflow counters over any
// frame of up to 1543 octets, on both SAPI rules and in any state. The
// frame is a buffer of exactly its size, so a read past it is caught.
//
// Input: a flags byte (bit 0 command, bit 1 SAPI 1/7 rules, bit 2 ABM,
// bit 3 an XID frame), N201-I and N201-U (words), V(UR) or V(R) and kD
// (words), then the frame.
#include <cstring>
#include <vector>

#include "fuzzkit.h"
#include "llcframe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  const u8 flags = in.Byte();
  const u16 n201i = in.Word(), n201u = in.Word(), vr = in.Word() & 511, kd = in.Word() & 0xFF;
  std::vector<u8> f = in.Rest();
  if (f.size() > LLC_MAX_LLPDU_LGTH) f.resize(LLC_MAX_LLPDU_LGTH);
  const u16 n = static_cast<u16>(f.size());
  t_llc_FrameDesc d;
  const u8 r = llc01_03Classify(f.data(), n, n201i, n201u, &d);
  FUZZ_CHECK(r <= LLC_TOO_SHORT, "a classification result above 8");
  if (r == LLC_VALID) {
    FUZZ_CHECK(d.v_Type <= LL_XID_FRAME, "a frame type above 14");
    FUZZ_CHECK(d.v_BitmapLgth == 0 || d.v_BitmapOffset + d.v_BitmapLgth + LLC_FCS_LGTH <= n, "a bitmap past the frame");
    FUZZ_CHECK(d.v_NS < 512 && d.v_NR < 512 && d.v_NU < 512, "a sequence number above 511");
  }
  if (r <= LLC_U_LENGTH && n >= 1) {
    u8 frmr[10];
    llc01_05FrmrField(frmr, f.data(), n, &d, vr, vr, LLC_W3);
  }
  // The information field of an XID, SABM or UA.
  if (n >= 5) {
    const u32 cur[LLC_NB_L2_PARAM] = {0, 0, 0, 50, 3, n201u, n201i, 0, 1520, 16, 4};
    t_llc_Xid x{};
    x.v_Command = flags & 1;
    x.v_Sapi17 = flags >> 1 & 1;
    x.v_Abm = flags >> 2 & 1;
    x.v_XidFrame = flags >> 3 & 1;
    x.p_Defaults = cur;
    const u16 field = static_cast<u16>(n - 5);
    std::vector<u8> xf(f.begin() + 2, f.begin() + 2 + field);
    if (llc02_01AnalyseXid(xf.data(), field, cur, 0, &x)) {
      FUZZ_CHECK(x.v_AnswerLgth <= LLC_XID_BLOCK_MAX || x.v_AnswerLgth == LLC_XID_EMPTY_ANSWER, "answer too long");
      FUZZ_CHECK(x.v_L3Lgth == LLC_XID_NO_L3 || x.v_L3Offset + x.v_L3Lgth <= field, "layer-3 block past the field");
      for (u8 t = LLC_XID_T200; t < LLC_NB_L2_PARAM; ++t)
        FUZZ_CHECK(x.a_Work[t] == cur[t] || x.a_Work[t] <= a_llm_MaxParameterValue[t], "a value above its range");
      if (x.v_Command) {
        FUZZ_CHECK(x.a_Work[LLC_XID_N201_U] <= 760 || x.a_Work[LLC_XID_N201_U] == cur[LLC_XID_N201_U],
                   "N201-U above this mobile's maximum");
      }
    }
  }
  const u32 oc = static_cast<u32>(flags) << 9;
  u32 fo = 0, so = 0;
  llc03_01DownlinkOcUI(d.v_NU, vr, oc, &fo, &so);
  FUZZ_CHECK((fo == oc || fo == oc + 512 || fo == oc - 512) && (so == oc || so == oc + 512), "an OC off by more than one cycle");
  llc03_02DownlinkOcI(d.v_NS, vr, kd, oc, &fo, &so);
  FUZZ_CHECK((fo == oc || fo == oc + 512) && (so == oc || so == oc + 512), "an I-frame OC off by more than one cycle");
  return 0;
}

// The library's neighbours, not used here.
void DSP13_10CtrlLLCFrameRequest(t_dsp_LLCParam*) {}
void gmm41_05ReStartT3314IfRunning() {}
void gmm41_06StartGMMrequestTimer(u8, u8, u8, u8) {}
