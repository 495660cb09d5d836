// GMM's decoder of the messages the network sends, and the handling every
// state gives a received frame before acting on its message. Every read is
// bounded by the message length.
#include <cstring>

#include "dmm.h"
#include "gmm0int.h"

namespace {

// These codes share their upper three octets with those built by Report, so the low octet alone
// tells the errors apart and must not repeat a serial used below.
enum : u32 { GD_SHORT = 0xD3226301, GD_PD = 0xD3226302, GD_TYPE = 0xD32263FF, GD_UNKNOWN_IE = 0xD3226315 };
// Each type needs a row in kRows as well: without one the decoder returns GMM_DEC_TYPE before its
// switch is reached.
enum : u8 { MT_ATTACH_ACC = 0x02, MT_ATTACH_REJ = 0x04, MT_DETACH_REQ = 0x05, MT_DETACH_ACC = 0x06,
            MT_UPDATE_ACC = 0x09, MT_UPDATE_REJ = 0x0B, MT_PTMSI_CMD = 0x10, MT_AUTH_REQ = 0x12,
            MT_AUTH_REJ = 0x14, MT_IDENTITY_REQ = 0x15, MT_STATUS = 0x20, MT_INFORMATION = 0x21 };
enum : u8 { IEI_READY = 0x17, IEI_PTMSI = 0x18, IEI_SIGNATURE = 0x19, IEI_RAND = 0x21, IEI_MS_IDENTITY = 0x23,
            IEI_CAUSE = 0x25, IEI_NPDU = 0x26 };
// GMM status causes.
enum : u8 { CAUSE_MANDATORY = 96, CAUSE_TYPE = 97, CAUSE_IE = 99, CAUSE_STATE = 101 };

// Once a message has v_Min octets, header included, its mandatory part can be read by fixed
// offsets without further checks.
struct Row {
  u8 v_Type;
  u8 v_Min;    // total length
  u8 v_Serial;  // of the short-message report
};
// For an attach accept, 11 is two header octets, three single octets and the six of the RAI. The
// two rows of minimum 2 carry serial 0, which is never reported because shorter messages are
// refused earlier.
const Row kRows[] = {
    {MT_ATTACH_ACC, 11, 0x10}, {MT_ATTACH_REJ, 3, 0x20},  {MT_DETACH_REQ, 3, 0x30},   {MT_DETACH_ACC, 3, 0x40},
    {MT_UPDATE_ACC, 10, 0x90}, {MT_UPDATE_REJ, 4, 0xA0},  {MT_PTMSI_CMD, 15, 0xB0},   {MT_AUTH_REQ, 4, 0x50},
    {MT_AUTH_REJ, 2, 0},       {MT_IDENTITY_REQ, 3, 0x70}, {MT_STATUS, 3, 0xC0}, {MT_INFORMATION, 2, 0},
};

// The serial fills the low octet, so 0x12 reports 0xD3226312.
void Report(u8 vp_Serial) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0xD3226300u | vp_Serial); }
// Tests bits 5 to 7 and ignores the top bit, so 0x12 and 0x92 both give true.
bool High3Is1(u8 vp_Octet) { return (vp_Octet >> 4 & 7) == 1; }
bool Low3Is1(u8 vp_Octet) { return (vp_Octet & 7) == 1; }

// The optional elements of one message, from pp_P[vp_Pos] to the end.
class Options {
 public:
  // Keeps the pointers without copying, so the message and the result must outlive the object.
  Options(const u8* pp_P, u16 vp_Length, u16 vp_Pos, t_gmm_Decoded* pp_Out)
      : p_(pp_P), len_(vp_Length), pos_(vp_Pos), o_(pp_Out) {}

  // Reads every element; vp_Known handles the message's own and says
  // whether it knew the IEI. Returns GMM_DEC_OK or GMM_DEC_IE.
  template <typename F>
  u8 Each(F vp_Known) {
    while (pos_ < len_) {
      const u8 vl_Iei = p_[pos_];
      u8 vl_Result = GMM_DEC_OK;
      // A handler that returns true with GMM_DEC_OK must have moved pos_ past the element, or the
      // loop would not end.
      if (vp_Known(*this, vl_Iei, &vl_Result)) {
        if (vl_Result != GMM_DEC_OK) return vl_Result;
        continue;
      }
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_UNKNOWN_IE);
      // An unknown IEI with a zero upper half must be understood by the receiver, so the whole
      // message is refused.
      if ((vl_Iei >> 4) == 0) return GMM_DEC_IE;
      // Unknown elements from 0x80 up are one octet long; the others are skipped as TLV. For
      // example 2A 02 xx xx moves on by four octets.
      if (vl_Iei >= 0x80) {
        ++pos_;
      } else if (!Tlv(nullptr, 0)) {
        return GMM_DEC_IE;
      }
    }
    return GMM_DEC_OK;
  }
  // A TV element of vp_Count value octets: false when it runs past the end.
  bool Tv(u8* pp_Value, u8 vp_Count) {
    // With pos_ 10 and three value octets the message must be at least 14 long. On failure pos_
    // stays where it was.
    if (pos_ + 1u + vp_Count > len_) return false;
    if (pp_Value != nullptr) std::memcpy(pp_Value, p_ + pos_ + 1, vp_Count);
    pos_ = static_cast<u16>(pos_ + 1 + vp_Count);
    return true;
  }
  // The length octet of a TLV element (the element must fit).
  bool TlvLength(u8* pp_Length) {
    // The first test must come first, because it shows that the length octet itself lies inside
    // the message. The position is not moved.
    if (pos_ + 2u > len_ || pos_ + 2u + p_[pos_ + 1] > len_) return false;
    *pp_Length = p_[pos_ + 1];
    return true;
  }
  // A TLV element: up to vp_Max value octets copied, the rest skipped.
  bool Tlv(u8* pp_Value, u8 vp_Max) {
    u8 vl_Len = 0;
    if (!TlvLength(&vl_Len)) return false;
    // Copies at most vp_Max octets but moves past the whole element: length 8 with a maximum of 5
    // copies 5 and advances 10.
    if (pp_Value != nullptr) std::memcpy(pp_Value, p_ + pos_ + 2, vl_Len < vp_Max ? vl_Len : vp_Max);
    pos_ = static_cast<u16>(pos_ + 2 + vl_Len);
    return true;
  }
  void Skip() { ++pos_; }
  u8 Octet() const { return p_[pos_]; }
  t_gmm_Decoded* Out() { return o_; }

 private:
  const u8* p_;
  u16 len_;
  u16 pos_;
  t_gmm_Decoded* o_;
};

// Elements shared by the accepts: READY timer, P-TMSI, signature, MS
// identity and cause, with the serials of their length errors.
bool AcceptElement(Options& rp_O, u8 vp_Iei, u8* pp_Result, u8 vp_PtmsiSerial, u8 vp_IdentitySerial) {
  t_gmm_Decoded* o = rp_O.Out();
  u8 vl_Len = 0;
  bool vl_Fits = true;
  switch (vp_Iei) {
    case IEI_READY: vl_Fits = rp_O.Tv(&o->v_T3314Value, 1); o->v_Flag_T3314Value = 1; break;
    case IEI_SIGNATURE: vl_Fits = rp_O.Tv(o->a_PtmsiSignature, 3); o->v_Flag_PtmsiSignature = 1; break;
    case IEI_CAUSE: vl_Fits = rp_O.Tv(&o->v_Cause, 1); o->v_Flag_Cause = 1; break;
    case IEI_PTMSI:
      // The length is checked before Tlv, which would otherwise cut a long P-TMSI to 5 octets
      // silently. Returning without moving is fine here, as the error result stops Each.
      if ((vl_Fits = rp_O.TlvLength(&vl_Len)) && vl_Len > 5) {
        Report(vp_PtmsiSerial);
        *pp_Result = GMM_DEC_IE;
        return true;
      }
      vl_Fits = vl_Fits && rp_O.Tlv(o->a_Ptmsi, 5);
      o->v_Flag_Ptmsi = 1;
      break;
    case IEI_MS_IDENTITY:
      if ((vl_Fits = rp_O.TlvLength(&vl_Len)) && vl_Len > 8) {
        Report(vp_IdentitySerial);
        *pp_Result = GMM_DEC_IE;
        return true;
      }
      vl_Fits = vl_Fits && rp_O.Tlv(o->a_Tmsi, 5);
      // An identity may have up to 8 octets but only the first 5 are kept, so the stored length is
      // capped to match: 8 becomes 5.
      o->v_TmsiLen = vl_Len < 5 ? vl_Len : u8{5};
      o->v_Flag_Tmsi = 1;
      break;
    default: return false;
  }
  if (!vl_Fits) *pp_Result = GMM_DEC_IE;
  return true;
}

// Reads six octets, five of location area and one of routing area; the caller must have checked
// that they are there.
void Rai(const u8* pp_P, t_Rai* pp_Rai) {
  std::memcpy(pp_Rai->a_Lai, pp_P, 5);
  pp_Rai->v_Rac = pp_P[5];
}

}  // namespace

u8 gmm34_99DecodeLlmUnitDataInd(const u8* pp_Pdu, u16 vp_Length, t_gmm_Decoded* pp_Out) {
  t_gmm_Decoded* o = pp_Out;
  // Cleared before the first return, so the flags of absent elements read 0 whatever the result.
  std::memset(o, 0, sizeof *o);
  const u8* p = pp_Pdu;
  if (vp_Length < 2) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_SHORT);
    return GMM_DEC_SHORT;
  }
  // The protocol discriminator is the lower half of the first octet. SM messages return without a
  // defence report because the caller may forward them, and above 14 only 15 remains.
  const u8 vl_Pd = p[0] & 0x0F;
  if (vl_Pd == GMM_PD_SM) return GMM_DEC_SM;
  if (vl_Pd > 14) return GMM_DEC_TEST;
  if (vl_Pd != GMM_PD_GMM) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_PD);
    return GMM_DEC_PD;
  }
  o->v_MsgTyp = p[1];
  const Row* pl_Row = nullptr;
  for (const Row& r : kRows) {
    if (r.v_Type == p[1]) pl_Row = &r;
  }
  if (pl_Row == nullptr) {
    o->v_MsgTyp = 255;
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_TYPE);
    return GMM_DEC_TYPE;
  }
  if (vp_Length < pl_Row->v_Min) {
    Report(pl_Row->v_Serial);
    return GMM_DEC_SHORT;
  }
  switch (p[1]) {
    case MT_ATTACH_ACC: {
      o->v_AttachResult = p[2] & 7;
      if (o->v_AttachResult != 1 && o->v_AttachResult != 3) {
        Report(0x11);
        return GMM_DEC_IE;
      }
      o->v_ForceToStandby = High3Is1(p[2]);
      o->v_T3312Value = p[3];
      o->v_RpSms = p[4] & 7;
      Rai(p + 5, &o->s_Rai);
      return Options(p, vp_Length, 11, o).Each([](Options& rp_O, u8 vp_Iei, u8* pp_R) {
        return AcceptElement(rp_O, vp_Iei, pp_R, 0x12, 0x13);
      });
    }
    case MT_ATTACH_REJ: o->v_Cause = p[2]; return GMM_DEC_OK;
    case MT_DETACH_REQ: {
      const u8 vl_Type = p[2] & 7;
      // Maps the network's type to the internal one: 1 becomes 3, 3 becomes 2, and everything else
      // becomes 1.
      o->v_DetachType = vl_Type == 1 ? 3 : vl_Type == 3 ? 2 : 1;
      o->v_ForceToStandby = High3Is1(p[2]);
      return Options(p, vp_Length, 3, o).Each([](Options& rp_O, u8 vp_Iei, u8* pp_R) {
        if (vp_Iei != IEI_CAUSE) return false;
        rp_O.Out()->v_Flag_Cause = 1;
        if (!rp_O.Tv(&rp_O.Out()->v_Cause, 1)) *pp_R = GMM_DEC_IE;
        return true;
      });
    }
    case MT_DETACH_ACC: o->v_ForceToStandby = Low3Is1(p[2]); return GMM_DEC_OK;
    case MT_UPDATE_ACC: {
      o->v_ForceToStandby = Low3Is1(p[2]);
      o->v_UpdateResult = p[2] >> 4 & 7;
      if (o->v_UpdateResult > 1) {
        Report(0x91);
        return GMM_DEC_IE;
      }
      o->v_T3312Value = p[3];
      Rai(p + 4, &o->s_Rai);
      return Options(p, vp_Length, 10, o).Each([](Options& rp_O, u8 vp_Iei, u8* pp_R) {
        if (vp_Iei != IEI_NPDU) return AcceptElement(rp_O, vp_Iei, pp_R, 0x92, 0x93);
        u8 vl_Len = 0;
        if (!rp_O.TlvLength(&vl_Len)) {
          *pp_R = GMM_DEC_IE;
        } else if (vl_Len > GMM_NPDU_LIST - 1) {
          Report(0x94);
          *pp_R = GMM_DEC_IE;
        } else {
          t_gmm_Decoded* pl_O = rp_O.Out();
          // Element 0 of the list holds the length, which is why the limit is GMM_NPDU_LIST - 1
          // octets. The result of Tlv can be ignored, as TlvLength has already shown that the
          // element fits.
          pl_O->a_NpduNumberList[0] = vl_Len;
          rp_O.Tlv(&pl_O->a_NpduNumberList[1], vl_Len);
          pl_O->v_Flag_NpduNumberList = 1;
        }
        return true;
      });
    }
    case MT_UPDATE_REJ:
      o->v_Cause = p[2];
      o->v_ForceToStandby = Low3Is1(p[3]);
      return GMM_DEC_OK;
    case MT_PTMSI_CMD: {
      const u8 vl_Len = p[2];
      if (vl_Len > 5) {
        Report(0xB1);
        return GMM_DEC_IE;
      }
      // The minimum length holds a P-TMSI of 5 octets, the RAI and the
      // force-to-standby octet.
      std::memcpy(o->a_Ptmsi, p + 3, vl_Len);
      o->v_Flag_Ptmsi = 1;
      // The offsets move with the P-TMSI length. With 5 octets the RAI is at 8 to 13,
      // force-to-standby at 14, and the options start at 15; with 4 each comes one octet earlier.
      Rai(p + 3 + vl_Len, &o->s_Rai);
      o->v_ForceToStandby = Low3Is1(p[3 + vl_Len + 6]);
      return Options(p, vp_Length, static_cast<u16>(3 + vl_Len + 7), o).Each([](Options& rp_O, u8 vp_Iei, u8* pp_R) {
        if (vp_Iei != IEI_SIGNATURE) return false;
        rp_O.Out()->v_Flag_PtmsiSignature = 1;
        if (!rp_O.Tv(rp_O.Out()->a_PtmsiSignature, 3)) *pp_R = GMM_DEC_IE;
        return true;
      });
    }
    case MT_AUTH_REQ: {
      o->v_CipherAlgo = p[2] & 7;
      // A value above 1 is reported and replaced by 0, and decoding goes on; 3 gives serial 0x53.
      if (o->v_CipherAlgo > 1) {
        Report(static_cast<u8>(0x50 | o->v_CipherAlgo));
        o->v_CipherAlgo = 0;
      }
      o->v_ImeisvReq = High3Is1(p[2]);
      o->v_ForceToStandby = Low3Is1(p[3]);
      o->v_AcNumber = p[3] >> 4;
      return Options(p, vp_Length, 4, o).Each([](Options& rp_O, u8 vp_Iei, u8* pp_R) {
        t_gmm_Decoded* pl_O = rp_O.Out();
        if (vp_Iei == IEI_RAND) {
          pl_O->v_Flag_Rand = 1;
          if (!rp_O.Tv(pl_O->a_Rand, 16)) *pp_R = GMM_DEC_IE;
          return true;
        }
        // This element is a single octet holding both IEI and value: 0x85 gives key sequence
        // number 5. Skip moves past it.
        if ((vp_Iei >> 4) != 8) return false;
        pl_O->v_Flag_Cksn = 1;
        pl_O->v_Cksn = vp_Iei & 7;
        rp_O.Skip();
        return true;
      });
    }
    case MT_IDENTITY_REQ:
      o->v_IdentityType = p[2] & 7;
      if (o->v_IdentityType < 1 || o->v_IdentityType > 4) {
        Report(0x71);
        return GMM_DEC_IE;
      }
      o->v_ForceToStandby = High3Is1(p[2]);
      return GMM_DEC_OK;
    case MT_STATUS: o->v_Cause = p[2]; return GMM_DEC_OK;
    default: return GMM_DEC_OK;  // reject of authentication, information
  }
}

// ---------------------------------------------------------------- received frames

namespace {

const t_llm_UnitDataInd* UnitData() {
  // The body may end before v_FrameTrace, so users of this pointer must not read that field or
  // anything after it.
  if (gmm_BodyLength(p_gmm_InFsmMsgPtr) < offsetof(t_llm_UnitDataInd, v_FrameTrace)) return nullptr;
  return gmm_BodyAs<const t_llm_UnitDataInd>(p_gmm_InFsmMsgPtr);
}

bool Readable(const u8* pp_Frame) {
  return pp_Frame != nullptr && reinterpret_cast<uintptr_t>(pp_Frame) != ~uintptr_t{0};
}

}  // namespace

u8 gmm34_94ReceivedCiphered() {
  const t_llm_UnitDataInd* pl_Ind = UnitData();
  return pl_Ind != nullptr && pl_Ind->v_Ciphering == 0 ? u8{1} : u8{0};
}

// Hands out a pointer into the frame and releases nothing, so it holds only until the frame is
// released. The outputs are left untouched when the result is false.
bool gmm34_95TestFrame(const u8** pp_L3, u16* pp_Length) {
  const t_llm_UnitDataInd* pl_Ind = UnitData();
  if (pl_Ind == nullptr || !Readable(pl_Ind->p_FramePtr) || pl_Ind->v_L3PDULgth < 2) return false;
  const u8* pl_L3 = pl_Ind->p_FramePtr + pl_Ind->v_PDUOffset;
  if ((pl_L3[0] & 0x0F) != GMM_PD_TEST) return false;
  *pp_L3 = pl_L3;
  *pp_Length = pl_Ind->v_L3PDULgth;
  return true;
}

// The frame is either passed on to SM or released, never both, so this must run at most once per
// frame and not after gmm34_98ReceiveFrame.
void gmm34_97ReleaseFrame(bool vp_SmToSmr) {
  const t_llm_UnitDataInd* pl_Ind = UnitData();
  if (pl_Ind == nullptr || !Readable(pl_Ind->p_FramePtr)) return;
  const u8* pl_L3 = pl_Ind->p_FramePtr + pl_Ind->v_PDUOffset;
  if (vp_SmToSmr && pl_Ind->v_L3PDULgth >= 1 && (pl_L3[0] & 0x0F) == GMM_PD_SM) {
    gmm37_03SendMmSmUnitDataInd(pl_Ind->p_FramePtr, pl_Ind->v_L3PDULgth, pl_Ind->v_PDUOffset);
    return;
  }
  dmm0_5ReleaseMemory(pl_Ind->p_FramePtr);
}

// Returns true only when the state has a message to act on. By then the frame has been released,
// and pp_Out holds copies, not pointers into it. A forwarded SM frame is the one readable frame
// not released here.
bool gmm34_98ReceiveFrame(u32 vp_GdCode, bool vp_SmToSmr, t_gmm_Decoded* pp_Out, u8* pp_Result) {
  const t_llm_UnitDataInd* pl_Ind = UnitData();
  *pp_Result = GMM_DEC_SHORT;
  if (pl_Ind == nullptr || !Readable(pl_Ind->p_FramePtr)) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, vp_GdCode | 0xFF);
    return false;
  }
  u8* pl_Frame = pl_Ind->p_FramePtr;
  const u8 vl_Result = gmm34_99DecodeLlmUnitDataInd(pl_Frame + pl_Ind->v_PDUOffset, pl_Ind->v_L3PDULgth, pp_Out);
  *pp_Result = vl_Result;
  // The dump reads the frame, so it has to come before the release.
  if (vl_Result == GMM_DEC_OK) gmm03_DumpReceived(pl_Ind->v_L3PDULgth, pl_Frame + pl_Ind->v_PDUOffset);
  if (vl_Result == GMM_DEC_SM && vp_SmToSmr) {
    gmm37_03SendMmSmUnitDataInd(pl_Frame, pl_Ind->v_L3PDULgth, pl_Ind->v_PDUOffset);
    return false;
  }
  dmm0_5ReleaseMemory(pl_Frame);
  // Indexed by the decoder's result, so the order must follow the GMM_DEC_ values; the range test
  // below keeps other results away from it.
  static const u8 kStatus[] = {0, 0, CAUSE_MANDATORY, CAUSE_STATE, CAUSE_TYPE, CAUSE_IE};
  if (vl_Result >= GMM_DEC_SHORT && vl_Result <= GMM_DEC_IE) {
    gmm34_10SendLlmUnitDataStatusInd(kStatus[vl_Result]);
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_GdCode | vl_Result);
    return false;
  }
  if (vl_Result == GMM_DEC_TEST) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_GdCode | vl_Result);
    return false;
  }
  // Reached with an SM message when forwarding was not asked for: the frame is already released
  // and no status is sent.
  if (vl_Result != GMM_DEC_OK) return false;
  // Status and information messages leave *pp_Result at GMM_DEC_OK but still give false, so the
  // state does not act on them.
  return pp_Out->v_MsgTyp != MT_STATUS && pp_Out->v_MsgTyp != MT_INFORMATION;
}

// The answer to a decoded message that the state does not handle.
void gmm34_96NotHandled() { gmm34_10SendLlmUnitDataStatusInd(CAUSE_TYPE); }
