// Encoders of the uplink control messages MAC writes itself: the Packet
// Resource Request and the Packet Control Acknowledgement.
#include <cstring>

#include "lint.h"
#include "mac0int.h"

namespace {

// Packs the two messages into a caller's control block from MAC's shared TBF, cell and TLLI
// records, which must be up to date beforehand. The request takes a short route with fixed octets
// inside a running TBF, and otherwise a field-by-field writer that adds the TLLI and the radio
// access capability; it returns the bit position reached. The acknowledgement is an access burst
// pattern or a full control block, as the cell's options say.
enum : u8 { PRR_TYPE = 5, PCA_TYPE = 1, CTRL_ACK = 3, IN_TBF_END = 50 };

u8 Header() { return static_cast<u8>(0x40 | mac_Flag(macflag::RetryBit)); }

}  // namespace

s32 mac09_00EncodePacketResourceRequest(const t_mac_PacketResourceRequest* pp_PRR, u8* pp_CtrlBlock, u8 vp_Estab) {
  const t_mac_ChannelReqDesc& d = s_mac_UplinkTbf.s_ChannelReqDesc;
  u8* b = pp_CtrlBlock;
  if (pp_PRR->v_AccessType == MAC_PRR_IN_TBF && vp_Estab == 0) {
    const u16 n = d.v_NbOctetCount;
    b[0] = Header();
    b[1] = PRR_TYPE << 2;
    b[2] = static_cast<u8>((s_mac_UplinkTbf.v_UpTfi & 0x1F) << 2 | (d.v_PeakThroughput >> 3 & 1));
    b[3] = static_cast<u8>((d.v_PeakThroughput & 7) << 5 | (d.v_RadioPrio & 3) << 3 | (d.v_RlcMode & 1) << 2 |
                           (d.v_LlPduType & 1) << 1 | (n >> 15 & 1));
    b[4] = static_cast<u8>(n >> 7);
    // The 16-bit count straddles three octets. For 500, bit 15 gives 0 in b[3], 500 >> 7 gives 3
    // here, and the remaining 116 gives 0xE9 in b[5], whose last bit announces the change mark.
    b[5] = static_cast<u8>((n & 0x7F) << 1 | 1);
    b[6] = static_cast<u8>((s_mac_CellInfo.v_ChangeMark & 3) << 6 | 0x0B);
    return IN_TBF_END;
  }
  b[0] = Header();
  std::memset(b + 1, 0, MAC_CTRL_BLOCK_SIZE - 1);
  s32 p = 8;
  // Once a write yields a negative position the later ones are skipped, and the caller gets that
  // negative value.
  auto Put = [&](u32 v, u32 n) {
    if (p >= 0) p = lint03_04Put1to32Bits(b, p, v, n, MAC_CTRL_BLOCK_SIZE);
  };
  Put(PRR_TYPE, 6);
  Put(1, 1);
  Put(pp_PRR->v_AccessType & 3u, 2);
  Put(1, 1);
  Put(v_mac_Tlli, 32);
  Put(1, 1);
  u8 al_Capa[LINT_MS_RA_CAPA_SIZE];
  u8 vl_Bytes = 0, vl_Bits = 0;
  lint01_02MsRaCapa(al_Capa, &vl_Bytes, &vl_Bits);
  const u8 vl_Whole = static_cast<u8>(vl_Bits / 8);
  for (u8 i = 0; i < vl_Whole && i < LINT_MS_RA_CAPA_SIZE; ++i) Put(al_Capa[i], 8);
  // The last partial octet is left-aligned in al_Capa: 21 bits are two whole octets and then
  // al_Capa[2] >> 3 in 5 bits.
  if (vl_Bits % 8 != 0 && vl_Whole < LINT_MS_RA_CAPA_SIZE) Put(al_Capa[vl_Whole] >> (8 - vl_Bits % 8), vl_Bits % 8);
  Put(d.v_PeakThroughput & 0xFu, 4);
  Put(d.v_RadioPrio & 3u, 2);
  Put(d.v_RlcMode & 1u, 1);
  Put(d.v_LlPduType & 1u, 1);
  Put(d.v_NbOctetCount, 16);
  Put(1, 1);
  Put(s_mac_CellInfo.v_ChangeMark & 3u, 2);
  lint03_05PadRemainingBits(p, b, MAC_CTRL_BLOCK_SIZE);
  return p;
}

void mac09_01EncodePacketControlAck(u8* pp_CtrlBlock) {
  u8* b = pp_CtrlBlock;
  std::memset(b, LINT_PADDING, MAC_CTRL_BLOCK_SIZE);
  // Any value but 1, an unset 0xFF included, selects the access burst form.
  if (s_mac_CellInfo.v_CtrlAckType != 1) {
    if (s_mac_CellInfo.v_AccessBurstType != 0) {
      b[0] = 0xFC;
      b[1] = 0xE0;
    } else {
      b[0] = 0x7F;
    }
    return;
  }
  const u32 t = v_mac_Tlli;
  b[0] = Header();
  // The TLLI is split 2 + 8 + 8 + 8 + 6 bits, its top two sharing this octet with the message
  // type.
  b[1] = static_cast<u8>(PCA_TYPE << 2 | t >> 30);
  b[2] = static_cast<u8>(t >> 22);
  b[3] = static_cast<u8>(t >> 14);
  b[4] = static_cast<u8>(t >> 6);
  b[5] = static_cast<u8>((t & 0x3F) << 2 | CTRL_ACK);
}
