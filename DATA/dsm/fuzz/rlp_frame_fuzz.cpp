// Radio frames as the network sends them, to the RLP entity in a link state
// chosen by the first octet (with its variables from the next four), each
// followed by the frame the handset sends. Then a chunk for each frame: its
// header and information field.
#include "csdfuzz.h"

namespace {
const t_OperationDescriptor* const ka_States[] = {s_rlp_Admi,      s_rlp_Adma,        s_rlp_PenConReq,
                                                  s_rlp_PenConInd, s_rlp_Abm,         s_rlp_PenResetReq,
                                                  s_rlp_PenResetInd, s_rlp_Disconnect, s_rlp_Error};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  csdfuzz_Start(DSM_CE_NON_TRANSPARENT, true);
  t_RlpContext& l = *vp_RlpVar;
  v_ActiveState = ka_States[in.Byte() % (sizeof ka_States / sizeof ka_States[0])];
  l.v_VA = in.Byte() % RLP_MODULO;
  l.v_VS = static_cast<u8>((l.v_VA + in.Byte() % 8) % RLP_MODULO);
  for (u8 i = l.v_VA; i != l.v_VS; i = static_cast<u8>((i + 1) % RLP_MODULO)) l.a_SndFlag[i] = RLP_WAIT;
  l.v_VR = in.Byte() % RLP_MODULO;
  const u8 vl_Flags = in.Byte();
  l.v_PollState = (vl_Flags & 3) == 3 ? u8{RLP_RETRANS} : (vl_Flags & 3) == 2 ? u8{4} : u8{0};
  l.v_PollXchg = vl_Flags & 4 ? 4 : 0;
  l.v_RRR = 1;
  while (in.Left() > 0) {
    std::vector<u8> f = in.Chunk();
    f.resize(RLP_FRAME_BYTES, 0);
    rlp_ReceiveFrame(f.data());
    rlp11_01ReadyInd();
    l2r0_01Up();
    if (vp_RlpVar == nullptr) break;
    csdfuzz_Check();
  }
  return 0;
}
