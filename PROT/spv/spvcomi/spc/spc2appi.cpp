// Call supervisor: the applications' call requests.
#include <cstring>

#include "accessi.h"
#include "aoc.h"
#include "din3gd.h"
#include "spc0int.h"
#include "spvneti.h"
#include "spvssi.h"

namespace {

// The low 16 bits of each code are zero, so a u8 can be ORed in and still be read back: call
// identity 3 gives 0x65020003.
enum : u32 {
  GD_NO_INSTANCE = 0x65010000,   // no instance for a set-up
  GD_BAD_BEARER_ANSWER = 0x65020000,  // | call identity
  GD_RESTRICTION_TYPE = 0x65030000,   // | restriction type
};
enum : u8 { USSD_OPERATION = 60, USSD_TYPE_REQUEST = 1 };

// The sender is kept in shared g_spc.s_TransmitProcessInfo and also returned by value. Handlers
// answer through their own copy, so a later message that overwrites the shared one cannot redirect
// their reply.
t_upv_RcvObject Requester(t_RtkObject* pp_Object) {
  upv0_30StoreRcvMsg(pp_Object, &g_spc.s_TransmitProcessInfo);
  return g_spc.s_TransmitProcessInfo;
}

// Must run on a received text before strlen or a string copy touches it. A text that fills the
// whole array loses its last character; vp_Size must be at least 1.
void Terminate(char* pp_Text, size_t vp_Size) { pp_Text[vp_Size - 1] = 0; }

// Swap, transfer and multiparty operations exclude one another: each of the three handlers answers
// SPC_CAUSE_BUSY while this holds. Plain hold and retrieve test the swap indicator alone.
bool Pending() {
  return s_spc_Indicators.v_SwapIndicator || s_spc_Indicators.v_EctIndicator ||
         s_spc_Indicators.v_MptyIndicator != SPC_NO_MPTY_OPERATION;
}

// Null gives false, so loops can pass empty slots of p_spc_Call without a test of their own.
bool Is(const t_spc_Call* c, u8 vp_State, u8 vp_Hold, u8 vp_Mpty) {
  return c != nullptr && c->v_CallState == vp_State && c->v_HoldState == vp_Hold && c->v_MptyState == vp_Mpty;
}

// "+" inside the number becomes "00" (the digits before, "00", the digits after).
bool ReplacePlus(t_upv_PhoneNumber& rp_Number) {
  char* p = std::strchr(rp_Number.a_PhoneNumber + 1, '+');
  if (rp_Number.a_PhoneNumber[0] == 0 || p == nullptr) return true;
  const size_t n = std::strlen(rp_Number.a_PhoneNumber);
  // One "+" becomes two digits, so the text grows to n + 1 characters and still needs its
  // terminator. False leaves the number unchanged.
  if (n + 1 >= sizeof rp_Number.a_PhoneNumber) return false;
  // The ranges overlap, hence memmove, and the extra byte carries the terminator. "12+34" first
  // has "34" moved one place right, then the gap is filled to give "120034". A "+" in first
  // position is not searched for and stays.
  std::memmove(p + 2, p + 1, std::strlen(p + 1) + 1);
  p[0] = '0';
  p[1] = '0';
  return true;
}

// When no message can be allocated, the requester gets no answer; callers do their clean-up
// regardless of this.
void MoSetupErr(const t_upv_RcvObject& rp_To, u8 vp_Cause, u8 vp_CallType) {
  auto* m = spc_New<t_spc_AppiMoSetupErr>();
  if (m == nullptr) return;
  m->v_CauseSelect = SPC_SELECT_OWN;
  m->v_Cause = vp_Cause;
  m->v_CallType = vp_CallType;
  spc_Send(rp_To, APPI_CALL_MO_SETUP_ERR, m);
}

// The refusal of a set-up before anything is sent, in the order of the checks.
u8 MoSetupRefusal(const t_spc_AppiMoSetupReq& r, bool vp_Emergency) {
  const char* n = r.s_CalledNumber.a_PhoneNumber;
  // A single character passes only if it is '0': "0" goes on, "5" and the empty number are
  // refused, "12" goes on. This applies to emergency calls as well.
  if (std::strlen(n) < 2 && n[0] != '0') return SPC_CAUSE_NOT_POSSIBLE;
  if (spc3_46CallSetupInProgress()) return SPC_CAUSE_BUSY;
  // An emergency call is held back by nothing below: neither missing initialisation nor the charge
  // counters may refuse it.
  if (vp_Emergency) return 0;
  if (!s_spc_Indicators.v_CallServicesInit) return SPC_CAUSE_BUSY;
  if (!s_spc_Indicators.v_AocAvailableInSim) return 0;
  // Tested before the comparison, so that the SPC_UNKNOWN marker is not taken for an amount.
  if (g_spc.v_SimAcm == SPC_UNKNOWN || g_spc.v_SimAcmMax == SPC_UNKNOWN) return SPC_CAUSE_ACM_UNKNOWN;
  // A maximum of 0 means no limit. Reaching the maximum is already too much: with a maximum of
  // 100, a counter of 99 passes and 100 is refused.
  if (g_spc.v_SimAcmMax != 0 && g_spc.v_SimAcm >= g_spc.v_SimAcmMax) return SPC_CAUSE_ACMMAX;
  return 0;
}

// The number, then "P" and the DTMF digits (not for the toolkit); false
// when they do not fit.
bool NumberAndDtmf(const t_spc_AppiMoSetupReq& r, u8 vp_Process, t_upv_PhoneNumberAndDtmf* pp_Out) {
  *pp_Out = {};
  pp_Out->v_TonNpi = r.s_CalledNumber.v_TonNpi;
  pp_Out->v_Config = r.s_CalledNumber.v_Config;
  const size_t vl_Number = std::strlen(r.s_CalledNumber.a_PhoneNumber);
  // A length of 0 for the toolkit leaves out both the digits and the 'P', so its DTMF string does
  // not reach the restriction check.
  const size_t vl_Dtmf = vp_Process == PROCESS_STK ? 0 : std::strlen(r.a_DtmfBuffer);
  // The 'P' is counted only when digits follow it, and >= keeps one byte for the terminator, which
  // the zeroed output already holds. "123" with "45" needs six characters, "123P45", plus that
  // byte.
  if (vl_Number + (vl_Dtmf > 0 ? 1 + vl_Dtmf : 0) >= sizeof pp_Out->a_PhoneNumAndDtmf) return false;
  std::memcpy(pp_Out->a_PhoneNumAndDtmf, r.s_CalledNumber.a_PhoneNumber, vl_Number);
  if (vl_Dtmf > 0) {
    pp_Out->a_PhoneNumAndDtmf[vl_Number] = 'P';
    std::memcpy(pp_Out->a_PhoneNumAndDtmf + vl_Number + 1, r.a_DtmfBuffer, vl_Dtmf);
  }
  return true;
}

// Abandoned set-up: the release is confirmed to the set-up's requester.
void AbortOfMoSetup(u8 vp_Instance) {
  const t_spc_Call* c = spc_Call(vp_Instance);
  // The address is copied before the instance is killed, as the call can no longer be read
  // afterwards. The caller must pass a live instance: there is no null test here.
  const t_upv_RcvObject vl_To = c->s_TransmitProcessInfo;
  spc3_49KillInstance(vp_Instance);
  spc_ReleaseMoSetup();
  // Cleared so that a deflection cause from an earlier release does not stay behind for the next
  // one.
  g_spc.v_CallDeflectionCauseSelect = g_spc.v_CallDeflectionCause = 0;
  spc_DisconnectCnf(vl_To, 0);
}

// The answer's number and DTMF string split, with the request's CLIR.
void SplitNumber(const t_upv_PhoneNumberAndDtmf& rp_In, t_upv_PhoneNumber* pp_Number, char* pp_Dtmf43) {
  // Work on a copy: the text has to be terminated and the decoder takes a pointer it may write
  // through, while the answer is const.
  t_upv_PhoneNumberAndDtmf vl_In = rp_In;
  Terminate(vl_In.a_PhoneNumAndDtmf, sizeof vl_In.a_PhoneNumAndDtmf);
  // The decoded CLIR value goes no further than this function. The callers keep the CLIR choice of
  // the saved request.
  u8 vl_Clir = 0;
  char al_Dtmf[45] = {};
  upv0_63PhoneNumAndDtmfStringToDecodedFormat(&vl_In, &vl_Clir, pp_Number, al_Dtmf);
  // The DTMF string as the applications give it: without the pause that joined it.
  const char* pl_Dtmf = al_Dtmf[0] == 'P' ? al_Dtmf + 1 : al_Dtmf;
  // The target must hold 43 bytes. Zeroing it and copying at most 42 guarantees a terminator;
  // longer strings are cut. "P45" from the decoder arrives as "45".
  std::memset(pp_Dtmf43, 0, 43);
  std::strncpy(pp_Dtmf43, pl_Dtmf, 42);
}

// v_CallInstance counts only while v_MoSetupKept is set. This lets the handlers drop an answer
// that comes after the set-up has been released.
t_spc_Call* MoCall() { return g_spc.v_MoSetupKept ? spc_Call(g_spc.v_CallInstance) : nullptr; }

}  // namespace

// ---------------------------------------------------------------- set-up

SPC_HANDLER(spc2_20AppiCallMoSetupReq) {
  const t_upv_RcvObject vl_From = Requester(pp_Object);
  auto r = spc_Body<t_spc_AppiMoSetupReq>(pp_Object);
  Terminate(r.s_CalledNumber.a_PhoneNumber, sizeof r.s_CalledNumber.a_PhoneNumber);
  Terminate(r.a_DtmfBuffer, sizeof r.a_DtmfBuffer);
  // The instance is taken before the request is checked, so each refusal below has to kill it
  // again or the slot would stay occupied.
  const u8 i = spc3_43CreateInstance();
  if (i == SPC_NO_INSTANCE) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_NO_INSTANCE);
    MoSetupErr(vl_From, SPC_CAUSE_NO_INSTANCE, r.v_CallType);
    return nullptr;
  }
  // "+" is replaced only when aoc_IPTalkAvailable() holds; otherwise the number stays as it is and
  // counts as good. A failed replacement is not refused here, since it must not stop an emergency
  // call.
  const bool vl_Plus = !aoc_IPTalkAvailable() || ReplacePlus(r.s_CalledNumber);
  // Done after the "+" replacement, so the number is judged in the form in which it will be used.
  const bool vl_Emergency = spc3_09CheckEmergencyNumber(vl_From.v_ProcessName, &r.s_CalledNumber, r.v_RestrictionCmd);
  t_upv_CheckRestrictionReq sl_Check{};
  u8 vl_Cause = MoSetupRefusal(r, vl_Emergency);
  // NumberAndDtmf does more than test: it fills sl_Check with the number sent to the restriction
  // check below. It must therefore run for each ordinary call that gets this far.
  if (vl_Cause == 0 && !vl_Emergency &&
      (!vl_Plus || !NumberAndDtmf(r, vl_From.v_ProcessName, &sl_Check.u_RestrictionData.s_CallRestriction.s_PhoneNumAndDtmf)))
    vl_Cause = SPC_CAUSE_NOT_POSSIBLE;
  if (vl_Cause != 0) {
    spc3_49KillInstance(i);
    MoSetupErr(vl_From, vl_Cause, r.v_CallType);
    return nullptr;
  }
  // Kept only once the request is accepted, so a refused request does not disturb the shared
  // set-up data. The restriction answer carries no instance that is used here: it is matched
  // through v_CallInstance and v_MoSetupKept.
  g_spc.s_MoCallSetupParamSave = r;
  g_spc.v_MoSetupKept = true;
  g_spc.v_CallInstance = i;
  g_spc.v_CurrentCallAttempt = r.v_RepeatCallAttemptNumber;
  t_spc_Call* c = p_spc_Call[i];
  c->s_TransmitProcessInfo = vl_From;
  // An ordinary call stops here until the restriction process answers. spc1_20CheckRestrictionCnf
  // then sends the set-up, or spc1_21CheckRestrictionErr ends it.
  if (!vl_Emergency) {
    c->v_EmergencyCall = 0;
    sl_Check.v_RestrictionType = ACC_RESTRICT_CALL;
    sl_Check.v_RestrictionCmd = r.v_RestrictionCmd;
    sl_Check.u_RestrictionData.s_CallRestriction.s_BcList = r.s_BcList;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPC), rtk_MakeIdentity(0, PROCESS_ACC), SPV_CHECK_RESTRICTION_REQ,
                sl_Check);
    c->v_CallState = SPC_MO_CHECK;
    return nullptr;
  }
  // This refusal goes to PROCESS_MMI whichever process asked, unlike the others, which answer
  // vl_From. Both the instance and the kept set-up must then be given up.
  if (v_spn_CurrRegState == 0) {
    auto* m = spc_New<t_spc_AppiMoSetupErr>();
    if (m != nullptr) {
      m->v_CauseSelect = SPC_SELECT_OWN;
      m->v_Cause = SPC_CAUSE_NO_EMERGENCY;
      m->v_CallType = r.v_CallType;
      spc_SendDirect(PROCESS_MMI, 0, APPI_CALL_MO_SETUP_ERR, m);
    }
    spc3_49KillInstance(i);
    spc_ReleaseMoSetup();
    return nullptr;
  }
  // An emergency call skips the restriction check and goes straight to SPC_MO_SETUP, with a
  // request that has no parameters.
  c->v_EmergencyCall = 1;
  spc_SendCapi(CAPI_CALL_SETUP_EMERGENCY_REQ, t_spc_Capi{});
  c->v_CallState = SPC_MO_SETUP;
  return nullptr;
}

// The positive restriction answer moves the call from SPC_MO_CHECK to SPC_MO_SETUP. With no kept
// set-up, or in another state, the answer is dropped.
SPC_HANDLER(spc1_20CheckRestrictionCnf) {
  t_spc_Call* c = MoCall();
  if (c == nullptr) return nullptr;
  // The user gave up while the check was running. The disconnect handler only marked the call, so
  // the release is completed here and no set-up is sent.
  if (c->v_CallState == SPC_MO_ABANDONED) {
    AbortOfMoSetup(g_spc.v_CallInstance);
    return nullptr;
  }
  if (c->v_CallState != SPC_MO_CHECK) return nullptr;
  const auto a = spc_Body<t_upv_CheckRestrictionCnf>(pp_Object);
  t_spc_AppiMoSetupReq& r = g_spc.s_MoCallSetupParamSave;
  // The number, DTMF digits and bearer list of the answer replace the saved ones, as the check may
  // have changed them. This has to precede spc1_01SendCallSetupReq.
  SplitNumber(a.u_RestrictionData.s_CallRestriction.s_PhoneNumAndDtmf, &r.s_CalledNumber, r.a_DtmfBuffer);
  r.s_BcList = a.u_RestrictionData.s_CallRestriction.s_BcList;
  spc1_01SendCallSetupReq(g_spc.v_CallInstance);
  c->v_CallState = SPC_MO_SETUP;
  return nullptr;
}

// The negative answer is passed on to the requester with the refused data converted to the
// applications' format, then the set-up is torn down. The clean-up also runs when no message could
// be allocated.
SPC_HANDLER(spc1_21CheckRestrictionErr) {
  t_spc_Call* c = MoCall();
  if (c == nullptr || (c->v_CallState != SPC_MO_CHECK && c->v_CallState != SPC_MO_ABANDONED)) return nullptr;
  const auto a = spc_Body<t_upv_CheckRestrictionErr>(pp_Object);
  const t_spc_AppiMoSetupReq& r = g_spc.s_MoCallSetupParamSave;
  auto* m = spc_New<t_spc_AppiMoSetupErr>();
  if (m != nullptr) {
    m->v_CauseSelect = a.v_CauseSelect;
    m->v_Cause = a.v_Cause;
    m->v_CallType = r.v_CallType;
    m->v_RestrictionType = a.v_RestrictionType;
    m->s_AlphaId = a.s_AlphaId;
    // The type in the answer need not be that of a call: the data may come back as a supplementary
    // service or USSD string, each with its own layout.
    switch (a.v_RestrictionType) {
      case ACC_RESTRICT_CALL: {
        t_upv_AppiCallRestriction& d = m->u_RestrictionData.s_CallRestriction;
        SplitNumber(a.u_RestrictionData.s_CallRestriction.s_PhoneNumAndDtmf, &d.s_CalledNumber, d.a_DtmfBuffer);
        d.v_ClirSelect = r.v_ClirSelect;
        d.s_BcList = a.u_RestrictionData.s_CallRestriction.s_BcList;
        break;
      }
      case ACC_RESTRICT_SS: {
        // One byte longer than the source and zeroed, so the string is terminated even if the
        // source fills its array.
        char al_String[sizeof a.u_RestrictionData.s_SsRestriction.s_SsString.a_SsString + 1] = {};
        std::memcpy(al_String, a.u_RestrictionData.s_SsRestriction.s_SsString.a_SsString, sizeof al_String - 1);
        // A string that does not parse as a supplementary service command is reported to the
        // application as USSD instead.
        if (sps3_1CheckGsmString(al_String, &m->u_RestrictionData.s_SsRestriction) != SPS_VALID)
          m->v_RestrictionType = ACC_RESTRICT_USSD;
        break;
      }
      case ACC_RESTRICT_USSD: {
        t_upv_AppiSsRestriction& d = m->u_RestrictionData.s_SsRestriction;
        t_upv_AppiUnstructuredSendReq& u = d.u_AppiCommands.s_Ussd;
        u.v_UssdType = USSD_TYPE_REQUEST;
        u.s_UssdString.v_Alphabet = a.u_RestrictionData.s_UssdRestriction.s_UssdString.v_Alphabet;
        std::memcpy(u.s_UssdString.a_UssdString, a.u_RestrictionData.s_UssdRestriction.s_UssdString.a_UssdString,
                    sizeof u.s_UssdString.a_UssdString);
        d.v_OperationType = USSD_OPERATION;
        break;
      }
      // An unknown type is reported, but the error still goes out with its cause, so the requester
      // is not left waiting.
      default: din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_RESTRICTION_TYPE | a.v_RestrictionType); break;
    }
    // Sent before the instance is killed, because the address is read from the call.
    spc_Send(c->s_TransmitProcessInfo, APPI_CALL_MO_SETUP_ERR, m);
  }
  // For an abandoned set-up the requester gets the set-up error first and then the disconnect
  // confirmation from AbortOfMoSetup.
  if (c->v_CallState == SPC_MO_ABANDONED) {
    AbortOfMoSetup(g_spc.v_CallInstance);
    return nullptr;
  }
  spc3_49KillInstance(g_spc.v_CallInstance);
  spc_ReleaseMoSetup();
  return nullptr;
}

// ---------------------------------------------------------------- incoming calls

namespace {
// The call of a bearer answer, or null after a level-2 report.
t_spc_Call* BearerAnswerCall(u8 vp_CallId, u8 vp_CallType, u8* pp_Instance) {
  *pp_Instance = spc3_40GetInstanceOfCallId(vp_CallId);
  t_spc_Call* c = spc_Call(*pp_Instance);
  // Only a voice answer to a call still in SPC_MT_SETUP counts; a late one is reported and does
  // not touch the response counter. *pp_Instance is written even when null is returned.
  if (c == nullptr || c->v_CallState != SPC_MT_SETUP || vp_CallType != SPC_CALL_TYPE_VOICE) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_BAD_BEARER_ANSWER | vp_CallId);
    return nullptr;
  }
  return c;
}
}  // namespace

SPC_HANDLER(spc2_30AppiCallSetupRsp) {
  const t_upv_RcvObject vl_From = Requester(pp_Object);
  const auto r = spc_Body<t_spc_AppiSetupRsp>(pp_Object);
  u8 i;
  t_spc_Call* c = BearerAnswerCall(r.v_CallId, r.v_CallType, &i);
  if (c == nullptr) return nullptr;
  // The counter is lowered first, and a result of 1 means another answer is awaited. From 2, the
  // first answer gives 1 and waits, the second gives 0 and decides; from 1 or 0 the first answer
  // decides at once.
  if (g_spc.v_BCResponseExpected > 0) --g_spc.v_BCResponseExpected;
  // The first acceptance fixes the bearer list. PROCESS_ATPCTM overrides it whenever it answers,
  // and its acceptance also makes the call a non-speech call.
  if (!g_spc.v_BcAck) g_spc.s_BcListSetupRsp = r.s_BcList;
  if (vl_From.v_ProcessName == PROCESS_ATPCTM) {
    c->v_SpeechCall = 0;
    g_spc.s_BcListSetupRsp = r.s_BcList;
  }
  g_spc.v_BcAck = 1;
  if (g_spc.v_BCResponseExpected != 1) spc1_02BcAcknowledged(i, r.v_CallType);
  return nullptr;
}

SPC_HANDLER(spc2_31AppiCallSetupReject) {
  const t_upv_RcvObject vl_From = Requester(pp_Object);
  const auto r = spc_Body<t_spc_AppiSetupRjt>(pp_Object);
  u8 i;
  if (BearerAnswerCall(r.v_CallId, r.v_CallType, &i) == nullptr) return nullptr;
  // The first rejection cause is kept, with 0/0 meaning none yet; PROCESS_ATPCTM replaces it in
  // any case.
  if ((g_spc.v_BcRjtCauseSelect == 0 && g_spc.v_BcRjtCause == 0) || vl_From.v_ProcessName == PROCESS_ATPCTM) {
    g_spc.v_BcRjtCauseSelect = r.v_CauseSelect;
    g_spc.v_BcRjtCause = r.v_Cause;
  }
  if (g_spc.v_BCResponseExpected > 0) --g_spc.v_BCResponseExpected;
  if (g_spc.v_BCResponseExpected == 1) return nullptr;
  // One acceptance outweighs a rejection. If one process accepts (2 to 1) and the other then
  // rejects (1 to 0), v_BcAck is set and the call goes on; it is rejected only if nobody accepted.
  if (g_spc.v_BcAck)
    spc1_02BcAcknowledged(i, r.v_CallType);
  else
    spc1_03BcRejected(i, r.v_CallType);
  return nullptr;
}

SPC_HANDLER(spc2_32AppiCallAnswerReq) {
  const t_upv_RcvObject vl_From = Requester(pp_Object);
  const u8 vl_Id = spc_Body<t_spc_AppiCallId>(pp_Object).v_CallId;
  const u8 i = spc3_40GetInstanceOfCallId(vl_Id);
  t_spc_Call* c = spc_Call(i);
  if (c == nullptr) return spc_CallErr(vl_From, APPI_CALL_ANSWER_ERR, SPC_SELECT_OWN, SPC_CAUSE_UNKNOWN_ID, vl_Id), nullptr;
  if (c->v_CallState != SPC_MT_RINGING)
    return spc_CallErr(vl_From, APPI_CALL_ANSWER_ERR, SPC_SELECT_OWN, SPC_CAUSE_NOT_POSSIBLE, vl_Id), nullptr;
  // The process that answers becomes the owner of the call for both later replies and set-up
  // messages.
  c->s_TransmitProcessInfo = c->s_CallSetupProcessInfo = vl_From;
  // Audio is opened here only if a speech channel already exists; a non-speech call does not open
  // it.
  if (c->v_SpeechCall && c->v_ChannelAssigned) spc3_02SwitchAudioReq(i, SPC_AUDIO_OPEN, SPC_CODEC_SET);
  t_spc_Capi p{};
  p.U8(c->v_Ti);
  p.Absent();
  spc_SendCapi(CAPI_CALL_CONNECT_RSP, p);
  c->v_CallState = SPC_MT_ANSWERED;
  return nullptr;
}

// ---------------------------------------------------------------- hold, retrieve, swap, multiparty, transfer

namespace {
// Common path of hold and retrieve. Unknown identity, running swap and wrong state are tested in
// that order, and each has its own cause.
const t_OperationDescriptor* HoldOrRetrieve(t_RtkObject* pp_Object, bool vp_Hold) {
  const t_upv_RcvObject vl_From = Requester(pp_Object);
  const t_OperationType vl_Err = vp_Hold ? APPI_CALL_HOLD_ERR : APPI_CALL_RETRIEVE_ERR;
  const u8 vl_Id = spc_Body<t_spc_AppiCallId>(pp_Object).v_CallId;
  const u8 i = spc3_40GetInstanceOfCallId(vl_Id);
  t_spc_Call* c = spc_Call(i);
  if (c == nullptr) return spc_CallErr(vl_From, vl_Err, SPC_SELECT_OWN, SPC_CAUSE_UNKNOWN_ID, vl_Id), nullptr;
  if (s_spc_Indicators.v_SwapIndicator)
    return spc_CallErr(vl_From, vl_Err, SPC_SELECT_OWN, SPC_CAUSE_BUSY, vl_Id), nullptr;
  // The call must be active, in the opposite hold state and outside a conference. Members are held
  // or retrieved through the multiparty request instead.
  if (!Is(c, SPC_ACTIVE, vp_Hold ? SPC_NOT_HELD : SPC_HELD, SPC_NOT_MPTY))
    return spc_CallErr(vl_From, vl_Err, SPC_SELECT_OWN, SPC_CAUSE_NOT_POSSIBLE, vl_Id), nullptr;
  if (!vp_Hold) spc3_02SwitchAudioReq(i, SPC_AUDIO_OPEN, SPC_CODEC_SET);
  c->s_TransmitProcessInfo = vl_From;
  spc1_91HoldRetrieveCall(i, vp_Hold);
  return nullptr;
}
}  // namespace

SPC_HANDLER(spc2_40AppiCallHoldReq) { return HoldOrRetrieve(pp_Object, true); }
SPC_HANDLER(spc2_41AppiCallRetrieveReq) { return HoldOrRetrieve(pp_Object, false); }

// Sends the hold or retrieve for one call, or for the whole conference if the call is a member.
// Used by the single requests and twice by a swap. The instance must be live, and the caller has
// checked the states.
void spc1_91HoldRetrieveCall(u8 vp_Instance, bool vp_Hold) {
  t_spc_Call* c = p_spc_Call[vp_Instance];
  if (c->v_MptyState == SPC_IN_MPTY) {
    // The network gets a single request for the conference, so all members in the matching state
    // are marked together; marking just one would leave their states out of step.
    for (t_spc_Call* m : p_spc_Call)
      if (Is(m, SPC_ACTIVE, vp_Hold ? SPC_NOT_HELD : SPC_HELD, SPC_IN_MPTY))
        m->v_HoldState = vp_Hold ? SPC_HOLD_REQUESTED : SPC_RETRIEVE_REQUESTED;
    s_spc_Indicators.v_MptyIndicator = vp_Hold ? SPC_OP_HOLD_MPTY : SPC_OP_RETRIEVE_MPTY;
    spc_InfoFacilityReq(c->v_Ti, s_spc_Indicators.v_MptyIndicator);
    return;
  }
  c->v_HoldState = vp_Hold ? SPC_HOLD_REQUESTED : SPC_RETRIEVE_REQUESTED;
  spc_SendCapiTi(vp_Hold ? CAPI_CALL_HOLD_REQ : CAPI_CALL_RETRIEVE_REQ, c->v_Ti);
}

SPC_HANDLER(spc2_42AppiCallSwapReq) {
  const t_upv_RcvObject vl_From = Requester(pp_Object);
  auto Err = [&](u8 vp_Cause) {
    auto* m = spc_New<t_spc_AppiSwapErr>();
    if (m == nullptr) return;
    m->v_CauseSelect = SPC_SELECT_OWN;
    m->v_Cause = vp_Cause;
    spc2_93SetCallIdListStatus(m->a_CallIdListStatus);
    spc_Send(vl_From, APPI_CALL_SWAP_ERR, m);
  };
  if (Pending()) return Err(SPC_CAUSE_BUSY), nullptr;
  u8 vl_Active = SPC_NO_INSTANCE, vl_Held = SPC_NO_INSTANCE;
  for (u8 i = 0; i < SPC_NB_CALLS; ++i) {
    const t_spc_Call* c = p_spc_Call[i];
    // Calls being split from or added to a conference are passed over. A conference takes part
    // through its first matching member, and spc1_91HoldRetrieveCall extends the operation to the
    // rest.
    if (c == nullptr || c->v_CallState != SPC_ACTIVE || (c->v_MptyState != SPC_NOT_MPTY && c->v_MptyState != SPC_IN_MPTY))
      continue;
    if (c->v_HoldState == SPC_NOT_HELD && vl_Active == SPC_NO_INSTANCE) vl_Active = i;
    if (c->v_HoldState == SPC_HELD && vl_Held == SPC_NO_INSTANCE) vl_Held = i;
  }
  if (vl_Active == SPC_NO_INSTANCE || vl_Held == SPC_NO_INSTANCE) return Err(SPC_CAUSE_NOT_POSSIBLE), nullptr;
  // The indicator is set and the status cleared before the two requests go out, so that their
  // results are counted towards this swap.
  s_spc_Indicators.v_SwapIndicator = 1;
  s_spc_Indicators.v_SwapStatus = 0;
  // spc_CheckSwapEnd finds the requester through this instance.
  g_spc.v_CallOperationInstance = vl_Active;
  p_spc_Call[vl_Active]->s_TransmitProcessInfo = p_spc_Call[vl_Held]->s_TransmitProcessInfo = vl_From;
  spc1_91HoldRetrieveCall(vl_Active, true);
  spc1_91HoldRetrieveCall(vl_Held, false);
  return nullptr;
}

// Ends a swap once its status is decided: exactly 3 gives the confirmation, 7 or more gives the
// error with the passed cause. With 0 to 2 or 4 to 6 the swap is still open and nothing happens.
void spc_CheckSwapEnd(u8 vp_Select, u8 vp_Cause) {
  const u8 s = s_spc_Indicators.v_SwapStatus;
  if (!s_spc_Indicators.v_SwapIndicator || (s != 3 && s < 7)) return;
  const t_spc_Call* c = spc_Call(g_spc.v_CallOperationInstance);
  // The call may have ended during the swap; the reply then goes to the last requester stored in
  // g_spc.
  const t_upv_RcvObject vl_To = c != nullptr ? c->s_TransmitProcessInfo : g_spc.s_TransmitProcessInfo;
  // Cleared before the message is allocated, so a failed allocation cannot leave the swap pending
  // and block later operations. The old status lives on in s.
  s_spc_Indicators.v_SwapIndicator = 0;
  s_spc_Indicators.v_SwapStatus = 0;
  g_spc.v_CallOperationInstance = g_spc.v_CallHoldReqInstance = SPC_NO_INSTANCE;
  if (s == 3) {
    auto* m = spc_New<t_spc_AppiStatusList>();
    if (m == nullptr) return;
    spc2_93SetCallIdListStatus(m->a_CallIdListStatus);
    spc_Send(vl_To, APPI_CALL_SWAP_CNF, m);
    return;
  }
  auto* m = spc_New<t_spc_AppiSwapErr>();
  if (m == nullptr) return;
  m->v_CauseSelect = vp_Select;
  m->v_Cause = vp_Cause;
  spc2_93SetCallIdListStatus(m->a_CallIdListStatus);
  spc_Send(vl_To, APPI_CALL_SWAP_ERR, m);
}

SPC_HANDLER(spc2_43AppiCallMptyReq) {
  const t_upv_RcvObject vl_From = Requester(pp_Object);
  const auto r = spc_Body<t_spc_AppiMptyReq>(pp_Object);
  auto Err = [&](u8 vp_Cause) {
    auto* m = spc_New<t_spc_AppiMptyErr>();
    if (m == nullptr) return;
    m->v_CauseSelect = SPC_SELECT_OWN;
    m->v_Cause = vp_Cause;
    spc2_93SetCallIdListStatus(m->a_CallIdListStatus);
    m->v_MptyOperation = r.v_MptyOperation;
    spc_Send(vl_From, APPI_CALL_MPTY_ERR, m);
  };
  if (Pending()) return Err(SPC_CAUSE_BUSY), nullptr;
  u8 vl_Selected = SPC_NO_INSTANCE;
  switch (r.v_MptyOperation) {
    case SPC_OP_SPLIT: {
      const u8 i = spc3_40GetInstanceOfCallId(r.v_CallId);
      if (i == SPC_NO_INSTANCE) return Err(SPC_CAUSE_UNKNOWN_ID), nullptr;
      // A known call that is not an active, unheld member leaves vl_Selected empty and ends as
      // SPC_CAUSE_NOT_POSSIBLE, distinct from an unknown identity.
      if (Is(p_spc_Call[i], SPC_ACTIVE, SPC_NOT_HELD, SPC_IN_MPTY)) {
        p_spc_Call[i]->v_MptyState = SPC_MPTY_SPLIT;
        vl_Selected = i;
      }
      break;
    }
    case SPC_OP_RETRIEVE_MPTY:
    case SPC_OP_HOLD_MPTY: {
      const bool vl_Hold = r.v_MptyOperation == SPC_OP_HOLD_MPTY;
      for (u8 i = 0; i < SPC_NB_CALLS; ++i) {
        // All matching members are marked, and the last one found lends its Ti to the request.
        if (!Is(p_spc_Call[i], SPC_ACTIVE, vl_Hold ? SPC_NOT_HELD : SPC_HELD, SPC_IN_MPTY)) continue;
        p_spc_Call[i]->v_HoldState = vl_Hold ? SPC_HOLD_REQUESTED : SPC_RETRIEVE_REQUESTED;
        vl_Selected = i;
      }
      if (!vl_Hold && vl_Selected != SPC_NO_INSTANCE) spc3_02SwitchAudioReq(vl_Selected, SPC_AUDIO_OPEN, SPC_CODEC_SET);
      break;
    }
    case SPC_OP_BUILD_MPTY: {
      u8 vl_Active = SPC_NO_INSTANCE, vl_Held = SPC_NO_INSTANCE, vl_Other = SPC_NO_INSTANCE;
      bool vl_Member = false;
      for (u8 i = 0; i < SPC_NB_CALLS; ++i) {
        const t_spc_Call* c = p_spc_Call[i];
        if (c == nullptr || c->v_CallState != SPC_ACTIVE) continue;
        vl_Member = vl_Member || c->v_MptyState == SPC_IN_MPTY;
        if (c->v_MptyState != SPC_NOT_MPTY) continue;
        if (c->v_HoldState == SPC_NOT_HELD && vl_Active == SPC_NO_INSTANCE) vl_Active = i;
        if (c->v_HoldState == SPC_HELD && vl_Held == SPC_NO_INSTANCE) vl_Held = i;
        if ((c->v_HoldState == SPC_NOT_HELD || c->v_HoldState == SPC_HELD) && vl_Other == SPC_NO_INSTANCE) vl_Other = i;
      }
      // Two single calls, one active and one held, are joined first. Otherwise a single call joins
      // an existing conference: with slots 0 and 1 as held members and slot 2 active, vl_Held
      // stays empty, vl_Other is 2, and only slot 2 is marked.
      if (vl_Active != SPC_NO_INSTANCE && vl_Held != SPC_NO_INSTANCE) {
        p_spc_Call[vl_Active]->v_MptyState = p_spc_Call[vl_Held]->v_MptyState = SPC_MPTY_BUILD;
        vl_Selected = vl_Active;
      } else if (vl_Member && vl_Other != SPC_NO_INSTANCE) {
        p_spc_Call[vl_Other]->v_MptyState = SPC_MPTY_BUILD;
        vl_Selected = vl_Other;
      }
      break;
    }
    default: break;
  }
  // No call has been marked when nothing was selected, so the refusal leaves all states as they
  // were. An unknown operation ends here too.
  if (vl_Selected == SPC_NO_INSTANCE) return Err(SPC_CAUSE_NOT_POSSIBLE), nullptr;
  s_spc_Indicators.v_MptyIndicator = r.v_MptyOperation;
  g_spc.v_CallOperationInstance = vl_Selected;
  p_spc_Call[vl_Selected]->s_TransmitProcessInfo = vl_From;
  spc_InfoFacilityReq(p_spc_Call[vl_Selected]->v_Ti, r.v_MptyOperation);
  return nullptr;
}

SPC_HANDLER(spc2_44AppiCallEctReq) {
  const t_upv_RcvObject vl_From = Requester(pp_Object);
  auto Err = [&](u8 vp_Cause) {
    auto* m = spc_New<t_spc_AppiCausePair>();
    if (m == nullptr) return;
    m->v_CauseSelect = SPC_SELECT_OWN;
    m->v_Cause = vp_Cause;
    spc_Send(vl_From, APPI_CALL_ECT_ERR, m);
  };
  if (Pending()) return Err(SPC_CAUSE_BUSY), nullptr;
  u8 vl_Held = SPC_NO_INSTANCE, vl_Other = SPC_NO_INSTANCE;
  for (u8 i = 0; i < SPC_NB_CALLS; ++i) {
    const t_spc_Call* c = p_spc_Call[i];
    // Transfer needs a held single call plus a second one, which may be active or an outgoing call
    // that is still alerting. The request goes out on the held call's Ti.
    if (Is(c, SPC_ACTIVE, SPC_HELD, SPC_NOT_MPTY) && vl_Held == SPC_NO_INSTANCE) vl_Held = i;
    if ((Is(c, SPC_ACTIVE, SPC_NOT_HELD, SPC_NOT_MPTY) || (c != nullptr && c->v_CallState == SPC_MO_ALERTED)) &&
        vl_Other == SPC_NO_INSTANCE)
      vl_Other = i;
  }
  if (vl_Held == SPC_NO_INSTANCE || vl_Other == SPC_NO_INSTANCE) return Err(SPC_CAUSE_NOT_POSSIBLE), nullptr;
  s_spc_Indicators.v_EctIndicator = 1;
  g_spc.v_CallOperationInstance = vl_Held;
  p_spc_Call[vl_Held]->s_TransmitProcessInfo = vl_From;
  spc_InfoFacilityReq(p_spc_Call[vl_Held]->v_Ti, SPC_OP_ECT);
  return nullptr;
}

// ---------------------------------------------------------------- DTMF

namespace {
// The active, not held call with the smallest Ti; else every call in set-up.
template <typename F>
void ForDtmfTargets(F vp_Send) {
  // Several members of a conference can be active at once; taking the smallest Ti sends the tones
  // on one call only.
  const t_spc_Call* pl_Best = nullptr;
  for (const t_spc_Call* c : p_spc_Call)
    if (c != nullptr && c->v_CallState == SPC_ACTIVE && c->v_HoldState == SPC_NOT_HELD &&
        (pl_Best == nullptr || c->v_Ti < pl_Best->v_Ti))
      pl_Best = c;
  if (pl_Best != nullptr) return vp_Send(pl_Best->v_Ti);
  // During set-up there may be no active call yet. If no call is in set-up either, nothing is sent
  // and the requester is not told.
  for (u8 i = 0; i < SPC_NB_CALLS; ++i)
    if (spc3_45IsSetupProcessing(i)) vp_Send(p_spc_Call[i]->v_Ti);
}
}  // namespace

SPC_HANDLER(spc2_50AppiCallDtmfReq) {
  // Called just to record the sender, as this handler sends no answer.
  Requester(pp_Object);
  const auto r = spc_Body<t_spc_AppiDtmfReq>(pp_Object);
  ForDtmfTargets([&](u8 vp_Ti) {
    // Type 1 starts the tone, 0 stops it, and 2 does both, start before stop. Other values send
    // nothing.
    if (r.v_TransmitType == 1 || r.v_TransmitType == 2) {
      t_spc_Capi p{};
      p.U8(vp_Ti);
      p.U8(static_cast<u8>(r.v_Digit));
      spc_SendCapi(CAPI_CALL_DTMF_START_REQ, p);
    }
    if (r.v_TransmitType == 0 || r.v_TransmitType == 2) spc_SendCapiTi(CAPI_CALL_DTMF_STOP_REQ, vp_Ti);
  });
  return nullptr;
}

SPC_HANDLER(spc2_51AppiCallDtmfSendReq) {
  Requester(pp_Object);
  const auto r = spc_Body<t_spc_AppiDtmfSendReq>(pp_Object);
  // The buffer may be completely filled without a terminator, so the length is bounded by its size
  // and passed on explicitly.
  const u8 vl_Length = static_cast<u8>(strnlen(r.a_DtmfBuffer, sizeof r.a_DtmfBuffer));
  ForDtmfTargets([&](u8 vp_Ti) {
    t_spc_Capi p{};
    p.U8(vp_Ti);
    p.Var(reinterpret_cast<const u8*>(r.a_DtmfBuffer), vl_Length);
    spc_SendCapi(CAPI_CALL_DTMF_SEND_REQ, p);
  });
  return nullptr;
}

// ---------------------------------------------------------------- release

SPC_HANDLER(spc2_60AppiCallDisconnectReq) {
  const t_upv_RcvObject vl_From = Requester(pp_Object);
  auto r = spc_Body<t_spc_AppiDisconnectReq>(pp_Object);
  Terminate(r.s_DeflectedToNumber.a_PhoneNumber, sizeof r.s_DeflectedToNumber.a_PhoneNumber);
  // Identity 0 means the set-up that is still under way. It is only marked as abandoned: an answer
  // is outstanding, and the handler of that answer completes the release.
  if (r.v_CallId == 0) {
    t_spc_Call* c = MoCall();
    if (c != nullptr && (c->v_CallState == SPC_MO_CHECK || c->v_CallState == SPC_MO_SETUP)) {
      c->s_CallSetupProcessInfo = vl_From;
      c->v_CallState = SPC_MO_ABANDONED;
    } else {
      spc_CallErr(vl_From, APPI_CALL_DISCONNECT_ERR, SPC_SELECT_OWN, SPC_CAUSE_NOT_POSSIBLE, 0);
    }
    return nullptr;
  }
  const u8 i = spc3_40GetInstanceOfCallId(r.v_CallId);
  t_spc_Call* c = spc_Call(i);
  if (c == nullptr)
    return spc_CallErr(vl_From, APPI_CALL_DISCONNECT_ERR, SPC_SELECT_OWN, SPC_CAUSE_UNKNOWN_ID, r.v_CallId), nullptr;
  const u8 s = c->v_CallState;
  // Relies on the numeric order of the states: everything up to SPC_MO_ABANDONED counts as not
  // releasable by identity, as do incoming calls that do not ring yet.
  if (s <= SPC_MO_ABANDONED || s == SPC_MT_SETUP || s == SPC_MT_WAIT_CHANNEL)
    return spc_CallErr(vl_From, APPI_CALL_DISCONNECT_ERR, SPC_SELECT_OWN, SPC_CAUSE_NOT_POSSIBLE, r.v_CallId), nullptr;
  c->s_TransmitProcessInfo = vl_From;
  // Disconnecting a ringing call refuses it, so the refusing process also takes over the set-up
  // address.
  if (s == SPC_MT_RINGING) c->s_CallSetupProcessInfo = vl_From;
  spc3_30DeleteCdurTimer(i);
  // Audio is closed only for the last remaining call, since another one may still be using it.
  if (spc_NbInstances() == 1) spc3_02SwitchAudioReq(i, SPC_AUDIO_CLOSE, SPC_CODEC_CLEAR);
  // A ringing call can be deflected; once answered or active it is simply released, even if a
  // number was given.
  const bool vl_Deflect = r.s_DeflectedToNumber.a_PhoneNumber[0] != 0 && s != SPC_MT_ANSWERED && s != SPC_ACTIVE;
  // Also depends on the state order: a call already at SPC_RELEASING or beyond gets no second
  // disconnect request.
  if (s < SPC_RELEASING) {
    const u8 vl_Normal = s == SPC_MT_RINGING ? 17 : 16;
    // The first free entry is used. If none is free, entry 1 is overwritten and its earlier record
    // is lost.
    t_spc_CallDiscDesc* d = &g_spc.a_DiscCause[1];
    for (t_spc_CallDiscDesc& e : g_spc.a_DiscCause)
      if (e.v_Instance == SPC_NO_INSTANCE) {
        d = &e;
        break;
      }
    *d = {i, 18, vl_Normal};
    g_spc.v_DisconnectReqFromMmi = 1;
    if (!vl_Deflect) {
      spc_DisconnectReq(c->v_Ti, SPC_SELECT_CC, vl_Normal);
      // A number given for an answered or active call is not sent, but leaves SPC_SELECT_CC and 16
      // as the deflection cause. Without a number both fields are 0, so an old cause does not
      // survive.
      const bool vl_Deflected = r.s_DeflectedToNumber.a_PhoneNumber[0] != 0;
      g_spc.v_CallDeflectionCauseSelect = vl_Deflected ? SPC_SELECT_CC : 0;
      g_spc.v_CallDeflectionCause = vl_Deflected ? 16 : 0;
    } else {
      u8 al_Bcd[1 + 22] = {};
      upv3_21PhoneNumToBcd(&r.s_DeflectedToNumber, al_Bcd, sizeof al_Bcd);
      spc_DisconnectReq(c->v_Ti, SPC_SELECT_CC, vl_Normal, al_Bcd);
      g_spc.v_CallDeflectionCauseSelect = 161;
      g_spc.v_CallDeflectionCause = SPC_OP_DEFLECT;
    }
  }
  c->v_CallState = vl_Deflect ? SPC_DEFLECTING : SPC_RELEASING;
  return nullptr;
}

// ---------------------------------------------------------------- emergency numbers and status

SPC_HANDLER(spc2_25AppiCallCheckEmergencyReq) {
  const t_upv_RcvObject vl_From = Requester(pp_Object);
  auto r = spc_Body<t_spc_AppiCheckEmergencyReq>(pp_Object);
  Terminate(r.s_CalledNumber.a_PhoneNumber, sizeof r.s_CalledNumber.a_PhoneNumber);
  auto* m = spc_New<t_spc_AppiCheckEmergencyCnf>();
  if (m == nullptr) return nullptr;
  // The number is copied before the check, which gets a pointer to r, so the answer returns it as
  // it was asked. Unlike in the set-up, a "+" is not replaced.
  m->s_CalledNumber = r.s_CalledNumber;
  m->v_EmergencyStatus = spc3_09CheckEmergencyNumber(vl_From.v_ProcessName, &r.s_CalledNumber, r.v_RestrictionCmd);
  spc_Send(vl_From, APPI_CALL_CHECK_EMERGENCY_CNF, m);
  return nullptr;
}

SPC_HANDLER(spc2_26AppiCallEmergencyNumbersReq) {
  const t_upv_RcvObject vl_From = Requester(pp_Object);
  auto* m = spc_New<t_spc_AppiEmergencyNumbersCnf>();
  if (m == nullptr) return nullptr;
  spc3_08GetEmergencyNumbers(m->a_EmergencyNumbersList);
  spc_Send(vl_From, APPI_CALL_EMERGENCY_NUMBERS_CNF, m);
  return nullptr;
}

SPC_HANDLER(spc2_55AppiCallStatusReq) {
  const t_upv_RcvObject vl_From = Requester(pp_Object);
  auto* m = spc_New<t_spc_AppiStatusList>();
  if (m == nullptr) return nullptr;
  // The same call list goes into the swap and multiparty errors, so an application can
  // resynchronise from any of them.
  spc2_93SetCallIdListStatus(m->a_CallIdListStatus);
  spc_Send(vl_From, APPI_CALL_STATUS_CNF, m);
  return nullptr;
}

SPC_HANDLER(spc2_70AppiCallServicesReq) {
  const t_upv_RcvObject vl_From = Requester(pp_Object);
  auto* m = spc_New<t_spc_AppiServicesCnf>();
  if (m == nullptr) return nullptr;
  spc2_94SetCallServices(m);
  spc_Send(vl_From, APPI_CALL_SERVICES_CNF, m);
  return nullptr;
}
