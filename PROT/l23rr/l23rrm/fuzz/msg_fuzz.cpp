// RR's readers of the network's messages: a CCCH block matched against the
// handset's identities and channel requests, and a dedicated message
// examined and, when accepted, saved. Input: a selector byte, band and
// setting bits, then the message bytes (up to 23 for the CCCH, 251 for a
// dedicated one).
#include <cstring>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "hfda.h"
#include "rrm0int.h"
#include "rtkmsgtest.h"

namespace {

using Bytes = std::vector<u8>;

T_FsmMsg* Message(t_OperationType vp_Op, const Bytes& vp_Body) {
  auto* m = static_cast<T_FsmMsg*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size())));
  if (m == nullptr) return nullptr;
  m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size());
  m->v_OperationType = vp_Op;
  std::copy(vp_Body.begin(), vp_Body.end(), rrm_Body(m));
  return m;
}

void Identities() {
  T_ms_identity& id = v_rrm_MsIdentity;
  id.imsi_length = 8;
  const u8 imsi[8] = {0x09, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98};
  std::memcpy(id.imsi, imsi, 8);
  id.tmsi_valid = 1;
  const u8 tmsi[4] = {0x12, 0x34, 0x56, 0x78};
  std::memcpy(id.tmsi, tmsi, 4);
  s_rrm_Access.ra_retrans_counter = 3;
  const u8 refs[3][3] = {{0x0A, 0x12, 0x34}, {0x0B, 0x12, 0x35}, {0x0C, 0x12, 0x36}};
  std::memcpy(s_rrm_Access.request_reference, refs, sizeof refs);
  for (u8 i = 0; i < 8; ++i) s_rrm_CellChannelDesc.rf_cell_channels[i] = static_cast<T_radio_freq_no>(1 + 3 * i);
  s_rrm_CellChannelDesc.rf_cell_channels[8] = RRM_ARFCN_NONE;
}

// Seeds: a selector, bands (E-GSM, DCS), settings, then a CCCH block from
// its length octet, or a length claim and a dedicated message.
void WriteSeeds() {
  fuzzkit::WriteSeed("paging-1", {0, 0x0A, 0x06, 0x35, 0x06, 0x21, 0x10, 0x08, 0x09, 0x10, 0x10, 0x10, 0x32, 0x54,
                                  0x76, 0x98});
  fuzzkit::WriteSeed("imm-ass", {2, 0x0A, 0x06, 0x49, 0x06, 0x3F, 0x00, 0x20, 0x10, 0xC7, 0x0A, 0x12, 0x34, 0x01,
                                 0x01, 0x05, 0x7C, 0x4D, 0xA7, 0x02, 0x01, 0x02});
  fuzzkit::WriteSeed("assignment", {1, 0x0A, 0x06, 20, 0x06, 0x2E, 0x0A, 0x60, 0x14, 0x05, 0x63, 0x41, 0x03, 0x04,
                                    0x20, 0x16, 0x20, 0xA8, 0x7C, 0x4D, 0xA7, 0x19, 0x01, 0x00});
  fuzzkit::WriteSeed("handover", {1, 0x0A, 0x06, 30, 0x06, 0x2B, 0x00, 0x05, 0x0A, 0x60, 0x14, 0x00, 0x05, 0xD1,
                                  0x62, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
                                  0x0D, 0x0E, 0x0F, 0x72, 0x01, 0x05});
}

// The saver of an accepted message.
void Save() {
  u8 l = 0;
  switch (rrm56_DcchMessage(&l)[1]) {
    case 0x2E: rrm56_32SaveAssCmdMessage(); break;
    case 0x2B: rrm56_35SaveHandoverCmdMessage(); break;
    case 0x14: rrm56_34SaveFreqRedefMessage(); break;
    case 0x10: rrm56_33SaveChnModeModifyMessage(); break;
    case 0x08: rrm56_64SaveRrCellChangeOrderCmdMessage(); break;
    case 0x23:
      rrm56_63SavePdchAssCmdMessage();
      RtkReleaseMemory(p_rrm_PdchAssignMsgPtr);
      p_rrm_PdchAssignMsgPtr = nullptr;
      break;
    default: break;
  }
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  din3_GdClearReports();
  const u8 vl_Kind = in.Byte() % 3;
  const u8 vl_Bands = in.Byte();
  const u8 vl_Settings = in.Byte();
  v_rrm_ConfigFreqBand = static_cast<u8>(vl_Bands & 0x3F);
  rtk_PutBe32(s_hee_SetupParam + 12, (vl_Settings & 1 ? 1u << 25 : 0) | 1u << 14 | 1u << 15);
  rtk_PutBe32(s_hee_SetupParam + 16, vl_Settings & 2 ? 1u << 20 : 0);
  if (vl_Settings & 4) rrm_SetFlag(RRM_CIPH_CMD_RECEIVED);
  if (vl_Settings & 8) rrm_SetFlag(RRM_VALID_AMR_CONFIG);
  s_rrm_Assign.channel_mode = vl_Settings & 0x10 ? 0x41 : 0x00;
  Identities();
  if (vl_Kind == 1) {
    // A dedicated message: its length octet may claim more than it has.
    const u8 vl_Claim = in.Byte();
    Bytes m = in.Rest();
    if (m.size() > 251) m.resize(251);
    Bytes body{0, vl_Claim};
    body.insert(body.end(), m.begin(), m.end());
    p_rrm_InFsmMsgPtr = Message(0x013B, body);
    if (p_rrm_InFsmMsgPtr != nullptr && rrm56_27DcchMsgCorrect()) {
      rrm56_12ChannelInfoComplete();
      Save();
    }
  } else {
    Bytes block{1, 0};
    const Bytes d = in.Bytes(23);
    block.insert(block.end(), d.begin(), d.end());
    block.resize(2 + 23, 0x2B);
    block.insert(block.end(), {0, 0x03, 0x67});
    p_rrm_InFsmMsgPtr = Message(PH_CCCH_IND, block);
    if (p_rrm_InFsmMsgPtr != nullptr) {
      if (vl_Kind == 0) rrm56_30OurPaging();
      else rrm56_28ImmediateAssignForUs();
    }
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
