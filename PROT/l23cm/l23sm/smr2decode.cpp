// The messages the network sends to SM, and the receive N-PDU number lists.
#include <cstring>

#include "din3gd.h"
#include "sm0int.h"

namespace {

enum : u32 {
  // Some values are used twice: 0xD7020601 reports a long QoS as well as an oversized PCO in an
  // accept, and 0xD7020603 a truncated accept as well as a bad PCO in a reject.
  GD_QOS_LONG = 0xD7020601u, GD_ACC_ADDRESS = 0xD7020600u, GD_ACC_PCO = 0xD7020601u, GD_ACC_IEI = 0xD7020602u,
  GD_ACC_SHORT = 0xD7020603u, GD_REJ_PCO = 0xD7020603u, GD_REQ_ADDRESS = 0xD7020604u, GD_REQ_APN = 0xD7020605u,
  GD_REQ_SHORT = 0xD7020606u,
};

// A fault in what the network sent: reported, and the message invalid.
u8 Invalid(u32 vp_Code) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code);
  return SM_DEC_INVALID;
}

// Unpacks three octets and replaces values above their range: delay 7 becomes 4, reliability 6
// becomes 3, peak 12 becomes 1, precedence 5 becomes 2 and mean 20 becomes 31. Zero is in range
// and kept. The caller must have checked that three octets are there.
void ReadQos(const u8* pp_Q, t_Qos* pp_Qos) {
  u8 d = (pp_Q[0] >> 3) & 7, r = pp_Q[0] & 7, p = pp_Q[1] >> 4, c = pp_Q[1] & 7, m = pp_Q[2] & 0x1F;
  pp_Qos->v_DelayClass = d > 4 ? u8{4} : d;
  pp_Qos->v_ReliabilityClass = r > 5 ? u8{3} : r;
  pp_Qos->v_PeakThroughput = p > 9 ? u8{1} : p;
  pp_Qos->v_PrecedenceClass = c > 3 ? u8{2} : c;
  pp_Qos->v_MeanThroughput = m > 18 ? u8{31} : m;
}

// The same four SAPIs that smr2_10ChooseLlcSapiFromQos can choose.
bool SapiOk(u8 vp_Sapi) { return vp_Sapi == 3 || vp_Sapi == 5 || vp_Sapi == 9 || vp_Sapi == 11; }

// A PDP address element's value (L, organisation, type, L - 2 octets) at
// pp_M[at], where at + 1 + L octets must lie inside vp_Length.
u8 ReadAddress(const u8* pp_M, u16 vp_Length, u16 vp_At, t_PdpAddress* pp_Pdp, u32 vp_TooLong, u32 vp_Short) {
  const u8 L = pp_M[vp_At];
  // L counts the organisation and type octets, so less than 2 cannot be valid and would make L - 2
  // negative.
  if (L < 2) return Invalid(vp_Short);
  // The size is tested before the end of the message, so an oversized address gets its own report
  // even when it is truncated too.
  if (L - 2 > static_cast<int>(sizeof pp_Pdp->a_AddressInfo)) return Invalid(vp_TooLong);
  if (vp_At + 1u + L > vp_Length) return Invalid(vp_Short);
  pp_Pdp->v_Length = L;
  pp_Pdp->v_PdpTypeOrg = pp_M[vp_At + 1] & 0x0F;
  pp_Pdp->v_PdpAddressType = pp_M[vp_At + 2];
  std::memcpy(pp_Pdp->a_AddressInfo, pp_M + vp_At + 3, L - 2u);
  return SM_DEC_OK;
}

// The optional part of ACTIVATE PDP CONTEXT ACCEPT from pp_M[at].
u8 AcceptOptions(const u8* pp_M, u16 vp_Length, u16 at, t_PdpAddress* pp_Pdp, t_Pco* pp_Pco) {
  // Tells an accept without optional elements, SM_DEC_OK, from one that had some, SM_DEC_OPTIONAL.
  if (at >= vp_Length) return SM_DEC_OK;
  while (at < vp_Length) {
    const u8 vl_Iei = pp_M[at];
    // Identifiers from 0x80 up are single octets without a length, so one step skips them.
    if (vl_Iei >= 0x80) {
      ++at;
      continue;
    }
    // This element has no length octet to read here; it always takes 3 octets.
    if (vl_Iei == 0x34) {
      if (at + 3u > vp_Length) return Invalid(GD_ACC_SHORT);
      at = static_cast<u16>(at + 3);
      continue;
    }
    // An unknown identifier whose upper four bits are zero is one the receiver must understand, so
    // the message is refused. Other unknown elements are skipped by their length.
    if (vl_Iei != 0x2B && vl_Iei != 0x27 && (vl_Iei & 0xF0) == 0) return Invalid(GD_ACC_IEI);
    if (at + 2u > vp_Length) return Invalid(GD_ACC_SHORT);
    const u8 L = pp_M[at + 1];
    // Checked for skipped elements too, so the position cannot run past the end of the message.
    if (at + 2u + L > vp_Length) return Invalid(GD_ACC_SHORT);
    if (vl_Iei == 0x2B) {
      // ReadAddress wants the position of the length octet, one after the identifier.
      if (u8 r = ReadAddress(pp_M, vp_Length, static_cast<u16>(at + 1), pp_Pdp, GD_ACC_ADDRESS, GD_ACC_SHORT);
          r != SM_DEC_OK) {
        return r;
      }
    } else if (vl_Iei == 0x27) {
      if (L > sizeof pp_Pco->a_PcoValue) return Invalid(GD_ACC_PCO);
      pp_Pco->v_Length = L;
      std::memcpy(pp_Pco->a_PcoValue, pp_M + at + 2, L);
    }
    at = static_cast<u16>(at + 2 + L);
  }
  return SM_DEC_OPTIONAL;
}

}  // namespace

// Drops the first length octet and turns the later ones into dots: 3 a b c 2 d e, 7 octets,
// becomes "abc.de", 6 octets. The caller must pass at least one octet, as the first is read at
// once, and room for one octet less than the coded length.
void smr2_13DecodeApn(t_Apn* pp_Out, const u8* pp_Coded, u8 vp_Length) {
  const u8 n = vp_Length == 0 ? u8{0} : static_cast<u8>(vp_Length - 1);
  // Kept in 16 bits, since position plus label length can exceed 255. A label that claims to run
  // past the end gives a position the loop does not reach, so it reads no further than the coded
  // octets.
  u16 vl_Next = static_cast<u16>(pp_Coded[0] + 1u);  // the next label's length octet
  for (u8 j = 1; j <= n; ++j) {
    if (j == vl_Next) {
      pp_Out->a_ApnValue[j - 1] = '.';
      vl_Next = static_cast<u16>(j + pp_Coded[j] + 1u);
    } else {
      pp_Out->a_ApnValue[j - 1] = pp_Coded[j];
    }
  }
  pp_Out->v_Length = n;
}

u8 smr2_06DecodeSmPeerMsg(const u8* pp_Msg, u16 vp_Length, u8* pp_Ti, u8* pp_Type, u8* pp_LlcSapi,
                          u8* pp_RadioPriority, u8* pp_Cause, t_Qos* pp_Qos, t_Apn* pp_Apn, t_PdpAddress* pp_Pdp,
                          t_Pco* pp_Pco) {
  // Cleared first, so that length 0 means an element was not received.
  pp_Pdp->v_Length = 0;
  pp_Pco->v_Length = 0;
  pp_Apn->v_Length = 0;
  if (vp_Length < 2) return SM_DEC_SHORT;
  const u8* m = pp_Msg;
  *pp_Ti = m[0] >> 4;
  // The TI is already stored here, but the type is not, since it has no meaning under another
  // protocol.
  if ((m[0] & 0x0F) != SM_PD) return SM_DEC_DROP;
  *pp_Type = m[1];
  const u8 vl_Ti = *pp_Ti;
  // Looked up once for all types. Each case decides what an unknown TI means: an error for most,
  // silence for a status or a deactivation accept.
  const bool vl_Known = smr2_08IsTiOk(vl_Ti);
  switch (m[1]) {
    case SM_MT_ACT_ACC: {
      if (!vl_Known) return SM_DEC_BAD_TI;
      // Eight octets are the least: two of header, SAPI, QoS length, three of QoS and the radio
      // priority.
      if (vp_Length < 8 || !SapiOk(m[2]) || m[3] < 3) return SM_DEC_INVALID;
      *pp_LlcSapi = m[2];
      if (m[3] > 3) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_QOS_LONG);
      ReadQos(m + 4, pp_Qos);
      // The QoS length places the radio priority, so a longer QoS is stepped over: with length 4
      // the priority is at octet 8. The place must be checked again, as the length comes from the
      // message.
      const u16 vl_Rp = static_cast<u16>(4 + m[3]);
      if (vl_Rp >= vp_Length) return SM_DEC_INVALID;
      *pp_RadioPriority = m[vl_Rp] & 0x0F;
      return AcceptOptions(m, vp_Length, static_cast<u16>(vl_Rp + 1), pp_Pdp, pp_Pco);
    }
    case SM_MT_ACT_REJ:
      if (!vl_Known) return SM_DEC_BAD_TI;
      if (vp_Length < 3) return SM_DEC_INVALID;
      *pp_Cause = m[2];
      if (vp_Length == 3) return SM_DEC_OK;
      // Only a PCO directly after the cause is read; anything else there is accepted and ignored.
      if (m[3] == 0x27) {
        if (vp_Length < 5) return Invalid(GD_REJ_PCO);
        const u8 L = m[4];
        if (L > sizeof pp_Pco->a_PcoValue || 5u + L > vp_Length) return Invalid(GD_REJ_PCO);
        pp_Pco->v_Length = L;
        std::memcpy(pp_Pco->a_PcoValue, m + 5, L);
      }
      return SM_DEC_OPTIONAL;
    case SM_MT_REQ_ACT: {
      // This message opens a transaction, so its TI need not be known; only the reserved value 7
      // is refused.
      if ((vl_Ti & 7) == 7) return SM_DEC_BAD_TI;
      if (vp_Length < 5) return SM_DEC_INVALID;
      if (u8 r = ReadAddress(m, vp_Length, 2, pp_Pdp, GD_REQ_ADDRESS, GD_REQ_SHORT); r != SM_DEC_OK) return r;
      // The octet after the address: with address length 2 that is octet 5.
      const u16 at = static_cast<u16>(3 + m[2]);
      if (at >= vp_Length) return SM_DEC_OK;
      if (m[at] != 0x28) return SM_DEC_OPTIONAL;
      if (at + 2u > vp_Length) return Invalid(GD_REQ_SHORT);
      const u8 L = m[at + 1];
      // One octet more than the buffer is allowed, because decoding drops the first length octet.
      if (L > sizeof pp_Apn->a_ApnValue + 1u) return Invalid(GD_REQ_APN);
      if (at + 2u + L > vp_Length) return Invalid(GD_REQ_SHORT);
      if (L != 0) smr2_13DecodeApn(pp_Apn, m + at + 2, L);
      return SM_DEC_OPTIONAL;
    }
    case SM_MT_DEACT_REQ:
      if (!vl_Known) return SM_DEC_BAD_TI;
      if (vp_Length < 3) return SM_DEC_INVALID;
      *pp_Cause = m[2];
      return SM_DEC_OPTIONAL;
    // An accept for a transaction already gone needs no answer, so it is dropped and not reported
    // as a bad TI.
    case SM_MT_DEACT_ACC: return vl_Known ? SM_DEC_OPTIONAL : SM_DEC_DROP;
    case SM_MT_MOD_REQ:
      if (!vl_Known) return SM_DEC_BAD_TI;
      if (vp_Length < 8 || !SapiOk(m[3])) return SM_DEC_INVALID;
      *pp_RadioPriority = m[2] & 0x0F;
      *pp_LlcSapi = m[3];
      // The order differs from the accept: radio priority, SAPI, QoS length, then the QoS at octet
      // 5.
      ReadQos(m + 5, pp_Qos);
      return SM_DEC_OPTIONAL;
    case SM_MT_STATUS:
      // No status is sent in reply to a status, so the two sides cannot keep answering each other.
      if (!vl_Known) return SM_DEC_DROP;
      if (vp_Length < 3) return SM_DEC_INVALID;
      *pp_Cause = m[2];
      return SM_DEC_OPTIONAL;
    default: return SM_DEC_UNKNOWN_TYPE;
  }
}

// Unpacks items of 12 bits, a half octet of NSAPI and a whole octet of number, two items in three
// octets. vp_Room is the size of the list with its length octet and must be at least 1.
u8 smr2_03DecodeNpduList(const u8* pp_List, u8 vp_Room, u8 (*pp_Pairs)[2]) {
  u8 L = pp_List[0];
  if (L > vp_Room - 1) L = static_cast<u8>(vp_Room - 1);
  // Five octets hold 40 bits, so 2 * 5 / 3 = 3 items; the spare half octet is ignored.
  u8 vl_Count = static_cast<u8>(2 * L / 3);
  if (vl_Count > SNSM_MAX_SEQ_ITEMS) vl_Count = SNSM_MAX_SEQ_ITEMS;
  const u8* b = pp_List + 1;
  for (u8 i = 0; i < vl_Count; ++i) {
    // Items 0, 1, 2 and 3 start in octets 0, 1, 3 and 4. Even items start in the upper half of
    // their octet, odd ones in the lower.
    const u16 k = static_cast<u16>(3 * i / 2);
    if (i % 2 == 0) {
      pp_Pairs[i][0] = b[k] >> 4;
      pp_Pairs[i][1] = static_cast<u8>((b[k] & 0x0F) << 4 | b[k + 1] >> 4);
    } else {
      pp_Pairs[i][0] = b[k] & 0x0F;
      pp_Pairs[i][1] = b[k + 1];
    }
  }
  return vl_Count;
}

u8 smr2_04CodeNpduList(u8* pp_List, const u8 (*pp_Pairs)[2], u8 vp_Count) {
  // An odd count is rounded up to whole octets: 3 items give 4 + 1 = 5. The list needs room for
  // one octet more, the length itself.
  const u8 L = static_cast<u8>(vp_Count * 3 / 2 + (vp_Count % 2));
  pp_List[0] = L;
  u8* b = pp_List + 1;
  std::memset(b, 0, L);
  for (u8 i = 0; i < vp_Count; ++i) {
    const u16 k = static_cast<u16>(3 * i / 2);
    const u8 n = pp_Pairs[i][0] & 0x0F, v = pp_Pairs[i][1];
    if (i % 2 == 0) {
      b[k] = static_cast<u8>(n << 4 | v >> 4);
      b[k + 1] = static_cast<u8>((v & 0x0F) << 4);
    } else {
      // ORed in, because the upper half already holds the end of the item before; the items must
      // therefore be written in ascending order.
      b[k] |= n;
      b[k + 1] = v;
    }
  }
  return L;
}
