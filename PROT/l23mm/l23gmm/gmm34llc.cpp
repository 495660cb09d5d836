// GMM's messages to the network over LLC: the frame buffer, every message
// GMM sends with the TLLI it chooses, and the LLGMM requests.
#include <cstring>

#include "gmm0int.h"
#include "kidhw.h"
#include "lint.h"

namespace {

// Builds GMM's outgoing messages and hands them to LLC. An attach or update first settles the
// TLLI; the message is then collected in a Pdu on the stack, Send copies it into an allocated
// frame, and gmm34_14SendLlmUnitDataReq wraps that frame in a request, decides on ciphering and
// posts it. v_gmm_Tlli ties the parts together: Announce stores it before telling LLC and RR, and
// the assign, suspend and resume requests read it. Attach and update clear the detach, cause and
// change flags after sending, so anything that depends on those flags has to be read earlier.
enum : u32 { GD_ATTACH_TYPE = 0xD3220100, GD_UPDATE_TYPE = 0xD3220200, GD_TRIGGER = 0xD3220300,
             GD_IDENTITY_TYPE = 0xD3221000 };
enum : u32 { TIMER_COUNTER = 0xFFFF890A, LOCAL = 0xC0000000, FOREIGN = 0x80000000, BIT30 = 0x40000000,
             RANDOM_SET = 0x78000000, LOW30 = 0x3FFFFFFF };
enum : u8 { MT_ATTACH_REQ = 0x01, MT_ATTACH_CMPL = 0x03, MT_DETACH_REQ = 0x05, MT_DETACH_ACC = 0x06,
            MT_UPDATE_REQ = 0x08, MT_UPDATE_CMPL = 0x0A, MT_PTMSI_CMPL = 0x11, MT_AUTH_RESP = 0x13,
            MT_IDENTITY_RESP = 0x16, MT_STATUS = 0x20 };
enum : u8 { IEI_SIGNATURE = 0x19, IEI_READY = 0x17, IEI_DRX = 0x27, IEI_NPDU = 0x26, IEI_SRES = 0x22,
            IEI_IMEISV = 0x23, TMSI_STATUS_NONE = 0x90, DETACH_POWER_OFF = 8 };
constexpr u16 FRAME_MAX = 255;

// A message being built, bounded by its room.
class Pdu {
 public:
  Pdu(u8 vp_Type) { Put(GMM_PD_GMM).Put(vp_Type); }
  Pdu& Put(u8 vp_Octet) {
    // Octets past the limit are dropped without a sign to the caller. The limit leaves
    // GMM_FRAME_L3 octets free, so header and message together stay within FRAME_MAX.
    if (n_ < FRAME_MAX - GMM_FRAME_L3) a_[n_++] = vp_Octet;
    return *this;
  }
  Pdu& Put(const u8* pp_Octets, u16 vp_Count) {
    for (u16 i = 0; i < vp_Count; ++i) Put(pp_Octets[i]);
    return *this;
  }
  // Writes a length octet and then the value; the count must already be clamped to the source
  // array, because it is also the number of octets read.
  Pdu& Lv(const u8* pp_Octets, u8 vp_Count) { return Put(vp_Count).Put(pp_Octets, vp_Count); }
  u16 Length() const { return n_; }
  const u8* Octets() const { return a_; }

 private:
  u8 a_[FRAME_MAX];
  u16 n_ = 0;
};

// The frame buffer with the message at octet 15 and room for LLC's check
// sequence behind it, of at least vp_Block octets.
u8* Frame(const Pdu& rp_Pdu, u16 vp_Block) {
  // The 3 octets are the check sequence's room. vp_Block is a lower bound: a short message still
  // gets a block of that size, a longer one gets what it needs.
  const u16 vl_Need = static_cast<u16>(GMM_FRAME_L3 + rp_Pdu.Length() + 3);
  const u16 vl_Size = vl_Need > vp_Block ? vl_Need : vp_Block;
  auto* pl_F = static_cast<u8*>(RtkGetMemory(vl_Size));
  if (pl_F == nullptr) return nullptr;
  std::memset(pl_F, 0, vl_Size);
  pl_F[GMM_FRAME_TI] = 0;
  pl_F[GMM_FRAME_PD] = GMM_PD_GMM;
  // Octet 0 of the Pdu is the protocol discriminator and octet 1 the message type, as the
  // constructor put them.
  pl_F[GMM_FRAME_MT] = rp_Pdu.Octets()[1];
  std::memcpy(pl_F + GMM_FRAME_L3, rp_Pdu.Octets(), rp_Pdu.Length());
  return pl_F;
}

// Without memory for the frame the message is silently not sent. Otherwise the frame belongs to
// gmm34_14SendLlmUnitDataReq, which posts or releases it.
void Send(const Pdu& rp_Pdu, u16 vp_Block, bool vp_Cipherable) {
  u8* pl_F = Frame(rp_Pdu, vp_Block);
  if (pl_F != nullptr) gmm34_14SendLlmUnitDataReq(GMM_PD_GMM, pl_F, rp_Pdu.Length(), vp_Cipherable);
}

const u8* LociRai() { return s_gmm_SapGloci.a_Rai; }
bool MmHasNoTmsi() {
  static const u8 kNone[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  return std::memcmp(a_mma_Tmsi, kNone, 4) == 0;
}
// No usable P-TMSI: a random TLLI and the IMSI.
bool RandomTlliNeeded() {
  // The stored RAI counts only under GU2; with GU1 a valid P-TMSI is enough, and with GU3 the
  // answer is yes whatever else is stored.
  return !gmm_PtmsiValid() || v_gmm_GprsUpdateStatus == GMM_GU3 ||
         (v_gmm_GprsUpdateStatus == GMM_GU2 &&
          (!gmm44_15TestValidPLMN(LociRai()) || gmm44_16TestLacRacUnsignificant(LociRai())));
}

void Announce(u32 vp_Tlli, u8 vp_PtmsiFlag) {
  // The TLLI must be stored first: the assign request takes it from v_gmm_Tlli, and the RR request
  // uses v_gmm_Tlli to choose which RAI to report.
  v_gmm_Tlli = vp_Tlli;
  gmm34_04SendLlmAssignReq();
  gmm35_03SendRrNewGprsParamReq(1, vp_Tlli, vp_PtmsiFlag, &s_gmm_Ptmsi);
}

void AttachTlli() {
  // A retry keeps the TLLI of the first try, unless there is none yet.
  if ((v_gmm_GprsAttachAttemptCounter != 0 || v_gmm_T3310ExpiredCounter != 0) && v_gmm_Tlli != 0) return;
  if (RandomTlliNeeded()) {
    // Clears bit 31 and sets bits 30 to 27, so the result is neither local nor foreign. Random
    // 0x9234ABCD becomes 0x1234ABCD and then 0x7A34ABCD.
    Announce((gmm44_11Random() & ~FOREIGN) | RANDOM_SET, 0);
  } else if (v_gmm_Tlli == 0 || gmm_LocalTlli(v_gmm_Tlli)) {
    Announce(gmm_TlliOf(s_gmm_Ptmsi, false), 1);
  }
}

void UpdateTlli() {
  // Unlike the attach, a retry leaves the TLLI alone even when it is zero.
  if (v_gmm_GprsRAUpdateAttemptCounter != 0 || v_gmm_T3330ExpiredCounter != 0) return;
  if (RandomTlliNeeded()) {
    Announce((gmm44_11Random() & ~FOREIGN) | RANDOM_SET, 0);
    return;
  }
  const t_Rai sl_Loci = gmm_LociRai();
  t_Rai sl_Current = s_gmm_Rai;
  const bool vl_SameRa = std::memcmp(&sl_Current, &sl_Loci, sizeof sl_Loci) == 0;
  if (!vl_SameRa ? (v_gmm_Tlli == 0 || gmm_LocalTlli(v_gmm_Tlli))
                 : (v_gmm_Tlli == 0 || gmm_ForeignTlli(v_gmm_Tlli))) {
    Announce(gmm_TlliOf(s_gmm_Ptmsi, false), 1);
  }
}

void ReadyTimerIe(Pdu& rp_Pdu) {
  // The element is left out when the value is the 44 s default and has not been changed. The
  // change flag is cleared either way, so a change is reported in one request.
  if (v_gmm_T3314Change == 1 || v_gmm_T3314Timeout != GMM_READY_44S) rp_Pdu.Put(IEI_READY).Put(v_gmm_T3314Timeout);
  v_gmm_T3314Change = 0;
}

// Bounds a stored length by its array: length 12 with room for 10 gives 10, so the copy cannot run
// past the source.
u8 Clamp(u8 vp_Length, u8 vp_Max) { return vp_Length <= vp_Max ? vp_Length : vp_Max; }

// Runs after the request is built. The update still needs v_gmm_Initiator and v_gmm_DetachType to
// decide on the suspend, and both are zero from here on.
void ClearAfterRequest() {
  v_gmm_DetachType = v_gmm_CauseSelect = v_gmm_Cause = v_gmm_Initiator = 0;
  v_gmm_ATChange = v_gmm_RAChange = v_gmm_CellChange = 0;
  v_gmm_Resumption = 1;
}

}  // namespace

// The top two bits tell the kinds apart: 11 is local, 10 is foreign. A random TLLI from this code
// has 01 and fails both tests.
bool gmm_LocalTlli(u32 vp_Tlli) { return (vp_Tlli & LOCAL) == LOCAL; }
bool gmm_ForeignTlli(u32 vp_Tlli) { return (vp_Tlli & LOCAL) == FOREIGN; }

u32 gmm_TlliOf(const t_Ptmsi& rp_Ptmsi, bool vp_Local) {
  u32 vl_P = 0;
  // Starts at 1 because octet 0 is the identity's type octet. P-TMSI 01 23 45 67 gives 0xC1234567
  // as local and 0x81234567 as foreign TLLI.
  for (u8 i = 1; i < 5; ++i) vl_P = vl_P << 8 | rp_Ptmsi.a_Ptmsi[i];
  return vp_Local ? vl_P | LOCAL : (vl_P | FOREIGN) & ~BIT30;
}

bool gmm_PtmsiValid() { return std::memcmp(&s_gmm_Ptmsi, &s_gmm_PtmsiUnsignificant, sizeof s_gmm_Ptmsi) != 0; }
bool gmm_SignatureValid() {
  return std::memcmp(&s_gmm_PtmsiSignature, &s_gmm_PtmsiSignatureUnsignificant, sizeof s_gmm_PtmsiSignature) != 0;
}

u32 gmm44_11Random() {
  u32 vl_R = 0;
  do {
    // Scales a remainder of 0 to 29281 up to 16 bits; a counter of 0 gives 6173 and then 13815.
    // The largest product, 29281 * 65535 = 1918930335, still fits 32 bits, so the multiplication
    // has to stay unsigned.
    const u32 vl_Low = (kid_HwRead16(TIMER_COUNTER) * 1255u + 6173u) % 29282u * 65535u / 29282u;
    const u32 vl_High = (kid_HwRead16(TIMER_COUNTER) * 1255u + 6173u) % 29282u * 65535u / 29282u;
    vl_R = vl_High << 16 | (vl_Low & 0xFFFF);
  } while ((vl_R & LOW30) == 0 || (vl_R & LOW30) == LOW30);
  return vl_R;
}

// ---------------------------------------------------------------- LLGMM

void gmm34_14SendLlmUnitDataReq(u8, u8* pp_Pdu, u16 vp_Length, bool vp_PduCipherable) {
  const u16 vl_Trace = gmm44_04GetTraceLength(LLM_UNITDATA_REQ, vp_Length);
  auto* pl_Req = gmm_NewBody<t_llm_UnitDataReq>(static_cast<u16>(offsetof(t_llm_UnitDataReq, v_FrameTrace) + vl_Trace));
  if (pl_Req == nullptr) {
    RtkReleaseMemory(pp_Pdu);
    return;
  }
  std::memset(pp_Pdu, 0, 4);
  // Set after the clearing above, so that the offset survives even if it lies in those octets.
  pp_Pdu[GMM_FRAME_OFFSET] = GMM_FRAME_L3;
  pl_Req->p_FramePtr = pp_Pdu;
  pl_Req->v_L3PDULgth = vp_Length;
  pl_Req->v_SAPI = 1;
  pl_Req->v_RadioPriority = 0;
  pl_Req->v_PeakThPut = 8;
  pl_Req->v_TriggerCause = 2;
  pl_Req->v_LLPDUType = 255;
  const bool vl_Key = std::memcmp(a_gmm_CiphKeyGprs, a_gmm_CiphKeyGprsUnsignificant, 8) != 0;
  // The sense is inverted: 0 asks for ciphering and 1 for none. Ciphering needs a real key, a
  // chosen algorithm and a message the caller allows to be ciphered; if one is missing the value
  // is 1.
  pl_Req->v_Ciphering = vl_Key && v_gmm_CipherAlgo != 0 && vp_PduCipherable ? 0 : 1;
  // Trace and dump come before the post, because request and frame then go to the other process.
  if (vl_Trace != 0) gmm44_05Trace(LLM_UNITDATA_REQ, pl_Req, vp_Length);
  gmm03_16MmMessageDump(vp_Length, pp_Pdu + GMM_FRAME_L3);
  gmm43_01PmbP0(pl_Req, PROCESS_LLM, LLM_UNITDATA_REQ);
}

void gmm34_04SendLlmAssignReq() {
  auto* pl_Req = gmm_NewBody<t_llm_AssignReq>();
  if (pl_Req == nullptr) return;
  // Giving up the TLLI also ends ciphering: the algorithm is cleared in the global, so later unit
  // data requests go out with v_Ciphering at 1 until one is set again.
  if (v_gmm_Tlli == 0) v_gmm_CipherAlgo = 0;
  std::memcpy(pl_Req->a_Kc, a_gmm_CiphKeyGprs, 8);
  pl_Req->v_TLLI = v_gmm_Tlli;
  pl_Req->v_CipheringAlgo = v_gmm_CipherAlgo;
  gmm43_01PmbP0(pl_Req, PROCESS_LLM, LLM_ASSIGN_REQ);
}

void gmm34_03SendLlmTriggerReq(u8 vp_TriggerCause) {
  if (vp_TriggerCause > 2) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_TRIGGER | vp_TriggerCause);
    return;
  }
  // Cause 1 goes out unconditionally; causes 0 and 2 need v_gmm_CellNotification to be 1.
  if (vp_TriggerCause != 1 && v_gmm_CellNotification != 1) return;
  auto* pl_Req = gmm_NewBody<t_llm_TriggerReq>();
  if (pl_Req == nullptr) return;
  pl_Req->v_TriggerCause = vp_TriggerCause;
  gmm43_01PmbP0(pl_Req, PROCESS_LLM, LLM_TRIGGER_REQ);
}

void gmm34_06SendLlmSuspendReq() {
  // Without a TLLI no suspend is sent and v_gmm_LlcSuspended stays as it is, so no resume will
  // follow from it. The reference is counted up for each suspend posted.
  if (v_gmm_Tlli == 0) return;
  auto* pl_Req = gmm_NewBody<t_llm_SuspendReq>();
  if (pl_Req == nullptr) return;
  pl_Req->v_Reference = ++v_gmm_SuspendReference;
  v_gmm_LlcSuspended = 1;
  gmm43_01PmbP0(pl_Req, PROCESS_LLM, LLM_SUSPEND_REQ);
}

void gmm34_07SendLlmResumeReq() {
  // With a detach waiting, the flag is kept, so a later call can still resume.
  if (v_gmm_LlcSuspended != 1 || v_gmm_DelayedGmmOpe == GMM_OPE_DETACH) return;
  // If the TLLI has gone in the meantime, the suspension is forgotten without a message.
  if (v_gmm_Tlli != 0) gmm_SendEmpty(PROCESS_LLM, LLM_RESUME_REQ);
  v_gmm_LlcSuspended = 0;
}

void gmm34_17SendLlmFlushBufferReq() { gmm_SendEmpty(PROCESS_LLM, LLM_FLUSH_BUFFER_REQ); }

// ---------------------------------------------------------------- messages

void gmm34_01SendLlmUnitDataAttachReq(u8 vp_AttachType) {
  if (vp_AttachType < 1 || vp_AttachType > 3) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_ATTACH_TYPE | vp_AttachType);
    return;
  }
  // Kept for the last line of the function, where a first try clears v_mma_GprsServiceStarted.
  const bool vl_FirstTry = v_gmm_GprsAttachAttemptCounter == 0 && v_gmm_T3310ExpiredCounter == 0;
  AttachTlli();
  const u8 vl_Coded = v_gmm_Nmo == GMM_NMO_I ? vp_AttachType : u8{1};
  // Identity and signature are decided before the RAI may be replaced below. The replacement has
  // LAC 0000, which counts as insignificant and would suppress the signature.
  const bool vl_PtmsiIdentity = gmm_PtmsiValid() && v_gmm_GprsUpdateStatus != GMM_GU3 &&
                                gmm44_15TestValidPLMN(LociRai()) && !gmm44_16TestLacRacUnsignificant(LociRai());
  const bool vl_Signature =
      gmm_PtmsiValid() && gmm_SignatureValid() && !gmm44_16TestLacRacUnsignificant(LociRai());
  Pdu sl_Pdu(MT_ATTACH_REQ);
  sl_Pdu.Lv(a_gmm_MSNeCapability, Clamp(v_gmm_lengthMSNeCapability, sizeof a_gmm_MSNeCapability));
  // Key sequence in the high half, type in the low half: sequence 2 with type 3 gives 0x23.
  sl_Pdu.Put(static_cast<u8>(v_gmm_CiphKeySeqGprs << 4 | vl_Coded));
  sl_Pdu.Put(a_gmm_MSDRXparameter, Clamp(v_gmm_lengthMSDRXparameter, sizeof a_gmm_MSDRXparameter));
  // The attach has just carried the DRX parameter, so the next update need not repeat it.
  v_gmm_MSDRXparameterChange = 0;
  if (vl_PtmsiIdentity) {
    sl_Pdu.Lv(s_gmm_Ptmsi.a_Ptmsi, 5);
  } else {
    sl_Pdu.Lv(a_mma_Imsi, Clamp(v_mma_ImsiLen, sizeof a_mma_Imsi));
  }
  // A RAI without a usable PLMN is replaced in s_gmm_SapGloci itself, not just in the message:
  // home PLMN from the IMSI, LAC 0000, RAC FF.
  if (!gmm44_15TestValidPLMN(LociRai())) {
    T_plmn_selected sl_Home{};
    guf5_5StHomePlmn(a_mma_Imsi, &sl_Home);
    const u8 al_Rai[6] = {sl_Home.mcc[0], sl_Home.mcc[1], sl_Home.mnc, 0x00, 0x00, 0xFF};
    std::memcpy(s_gmm_SapGloci.a_Rai, al_Rai, 6);
  }
  sl_Pdu.Put(LociRai(), 6);
  sl_Pdu.Lv(a_gmm_MSRaCapability, Clamp(v_gmm_lengthMSRaCapability, sizeof a_gmm_MSRaCapability));
  if (vl_Signature) sl_Pdu.Put(IEI_SIGNATURE).Put(s_gmm_PtmsiSignature.a_Sig, 3);
  ReadyTimerIe(sl_Pdu);
  if (MmHasNoTmsi() && vl_Coded != 1) sl_Pdu.Put(TMSI_STATUS_NONE);
  gmm35_04SendAttachBeginReq();
  Send(sl_Pdu, 60, false);
  v_gmm_SentGmmOpe = GMM_OPE_ATTACH;
  ClearAfterRequest();
  v_gmm_RAUWithIMSIAttach = 0;
  if (vp_AttachType == 1) {
    v_gmm_AttachType = 0;
  } else {
    gmm32_07SendMmGmCombinedProcInd(v_gmm_GprsAttachAttemptCounter);
    // Type 2 is stored as 1 and type 3 as 2; 0 stands for the plain attach.
    v_gmm_AttachType = static_cast<u8>(vp_AttachType - 1);
  }
  if (vl_FirstTry) v_mma_GprsServiceStarted = 0;
}

void gmm34_02SendLlmUnitDataUpdateReq(u8 vp_UpdateType) {
  if (vp_UpdateType > 3) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_UPDATE_TYPE | vp_UpdateType);
    return;
  }
  UpdateTlli();
  u8 vl_Coded = vp_UpdateType;
  // A periodic update keeps its type. Otherwise the type becomes 0 outside network mode I; within
  // it, a requested service with v_gmm_AttachType 0 and no T3302 time left raises it to 2. In
  // other cases the caller's type stands.
  if (vl_Coded != 3) {
    if (v_gmm_Nmo != GMM_NMO_I) {
      vl_Coded = 0;
    } else if (v_gmm_ReqService != 0 && v_gmm_AttachType == 0 && v_gmm_T3302RemainingTime == 0) {
      vl_Coded = 2;
    }
  }
  v_gmm_Periodic = vl_Coded == 3;
  Pdu sl_Pdu(MT_UPDATE_REQ);
  sl_Pdu.Put(static_cast<u8>(v_gmm_CiphKeySeqGprs << 4 | vl_Coded));
  sl_Pdu.Put(LociRai(), 6);
  sl_Pdu.Lv(a_gmm_MSRaCapability, Clamp(v_gmm_lengthMSRaCapability, sizeof a_gmm_MSRaCapability));
  if (gmm_PtmsiValid() && gmm_SignatureValid()) sl_Pdu.Put(IEI_SIGNATURE).Put(s_gmm_PtmsiSignature.a_Sig, 3);
  ReadyTimerIe(sl_Pdu);
  if (v_gmm_MSDRXparameterChange == 1) {
    sl_Pdu.Put(IEI_DRX).Lv(a_gmm_MSDRXparameter, Clamp(v_gmm_lengthMSDRXparameter, sizeof a_gmm_MSDRXparameter));
  }
  v_gmm_MSDRXparameterChange = 0;
  if (MmHasNoTmsi() && (vl_Coded == 1 || vl_Coded == 2)) sl_Pdu.Put(TMSI_STATUS_NONE);
  // Has to be evaluated before ClearAfterRequest zeroes both fields. In this one case LLC is not
  // suspended for the update.
  const bool vl_NetworkImsiDetach = v_gmm_Initiator == 2 && v_gmm_DetachType == 2;
  if (!vl_NetworkImsiDetach) gmm34_06SendLlmSuspendReq();
  gmm35_04SendAttachBeginReq();
  Send(sl_Pdu, 69, false);
  v_gmm_SentGmmOpe = GMM_OPE_UPDATE;
  ClearAfterRequest();
  std::memset(a_gmm_NpduNumberList, 0, sizeof a_gmm_NpduNumberList);
  v_gmm_RAUWithIMSIAttach = vl_Coded == 2;
  // Judged by the type the caller asked for, not by the coded one; a periodic update counts as
  // combined if v_gmm_AttachType was 1 or 2, which is why it is read before it is overwritten.
  const bool vl_Combined = vp_UpdateType == 1 || vp_UpdateType == 2 ||
                           (vp_UpdateType == 3 && (v_gmm_AttachType == 1 || v_gmm_AttachType == 2));
  if (vl_Combined) gmm32_07SendMmGmCombinedProcInd(v_gmm_GprsRAUpdateAttemptCounter);
  v_gmm_AttachType = vl_Combined ? u8{2} : u8{0};
}

void gmm34_05SendLlmUnitDataDetachReq(u8 vp_DetachType) {
  u8 vl_Octet = vp_DetachType;
  // Power-off is completed with the kind of detach: 8 becomes 0x0B when v_gmm_AttachType is 2 and
  // 0x09 otherwise. Other types go out as given.
  if (vp_DetachType == DETACH_POWER_OFF) vl_Octet = DETACH_POWER_OFF | (v_gmm_AttachType == 2 ? 3 : 1);
  Pdu sl_Pdu(MT_DETACH_REQ);
  sl_Pdu.Put(vl_Octet);
  Send(sl_Pdu, 21, true);
}

void gmm34_08SendLlmUnitDataAttachCmpl() { Send(Pdu(MT_ATTACH_CMPL), 20, true); }

void gmm34_09SendLlmUnitDataUpdateCmpl(const u8* ap_NpduNumberList) {
  Pdu sl_Pdu(MT_UPDATE_CMPL);
  // Element 0 is the count of octets that follow; zero leaves the whole element out. The pointer
  // must not be null.
  if (ap_NpduNumberList[0] != 0) {
    sl_Pdu.Put(IEI_NPDU).Lv(&ap_NpduNumberList[1], Clamp(ap_NpduNumberList[0], GMM_NPDU_LIST - 1));
  }
  Send(sl_Pdu, 39, true);
}

void gmm34_10SendLlmUnitDataStatusInd(u8 vp_StatusInd) {
  Pdu sl_Pdu(MT_STATUS);
  sl_Pdu.Put(vp_StatusInd);
  Send(sl_Pdu, 21, true);
}

void gmm34_11SendLlmUnitDataDetachAccept() {
  // The flag is read and then cleared, so it holds for one accept.
  const bool vl_Cipherable = v_gmm_LastDetachRequest == 1;
  v_gmm_LastDetachRequest = 0;
  Send(Pdu(MT_DETACH_ACC), 20, vl_Cipherable);
}

void gmm34_12SendLlmUnitDataSM(u8* pp_SmPduPtr, u16 vp_SmPduLength) {
  // The buffer passes to the callee, so the caller must not use or release it afterwards.
  gmm34_14SendLlmUnitDataReq(GMM_PD_SM, pp_SmPduPtr, vp_SmPduLength, true);
}

void gmm34_13SendLlmUnitDataPtmsiReallocationCmpl() { Send(Pdu(MT_PTMSI_CMPL), 20, true); }

void gmm34_15SendLlmUnitDataAuthCiphResp(u8 vp_AuthenticationRequested, u8 vp_AcNumber) {
  v_mma_tat_Gmm_Rand_Requested = vp_AuthenticationRequested;
  v_mma_tat_gmm_SentAcRefNumber = vp_AcNumber;
  Pdu sl_Pdu(MT_AUTH_RESP);
  sl_Pdu.Put(vp_AcNumber);
  if (vp_AuthenticationRequested == 1) sl_Pdu.Put(IEI_SRES).Put(a_gmm_SresGprs, 4);
  if (v_gmm_ImeisvReq == 1) {
    u8 al_Imeisv[10] = {};
    guf5_1ReadImei(al_Imeisv, GUF_IMEISV);
    // Octet 0 is the length and is sent too. A length of 9 gives 10 octets, the whole array; the
    // clamp keeps a larger one from reading beyond it.
    sl_Pdu.Put(IEI_IMEISV).Put(al_Imeisv, static_cast<u16>(1 + Clamp(al_Imeisv[0], 9)));
  }
  Send(sl_Pdu, 37, false);
}

void gmm34_16SendLlmUnitDataIdentityResp() {
  Pdu sl_Pdu(MT_IDENTITY_RESP);
  switch (v_gmm_IdentityType) {
    case 1: sl_Pdu.Lv(a_mma_Imsi, Clamp(v_mma_ImsiLen, sizeof a_mma_Imsi)); break;
    case 2:
    case 3: {
      u8 al_Imei[10] = {};
      guf5_1ReadImei(al_Imei, v_gmm_IdentityType);
      sl_Pdu.Put(al_Imei, static_cast<u16>(1 + Clamp(al_Imei[0], 9)));
      break;
    }
    case 4: sl_Pdu.Lv(s_gmm_Ptmsi.a_Ptmsi, 5); break;
    // An unknown type is reported and no response is sent.
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_IDENTITY_TYPE | v_gmm_IdentityType); return;
  }
  Send(sl_Pdu, 30, false);
}
