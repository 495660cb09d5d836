// SMS supervisor: sending a message or a PDU over the CM router, with the
// retries of a message, the restriction check of a PDU and the abort.
#include <algorithm>
#include <cstring>

#include "dcmi.h"
#include "din3gd.h"
#include "guf.h"
#include "spm0int.h"

namespace {

// The low byte of these codes is zero, so a handler can OR in the low byte of the operation type
// it received.
enum : u32 { GD_TRANSMIT_CNF = 0x63010B00, GD_RESTRICTION_CNF = 0x63012700, GD_RESTRICTION_ERR = 0x63012800 };
enum : u8 { CAUSE_SIM_REFUSED = 11, CAUSE_SIM_MODIFIED = 12 };

constexpr t_TimerID k_RetryTimer = rtk_TimerIdentity(0, PROCESS_SPM, APPI_SMS_SENDING_TIMER);

// Bearer 1 is kept only when it was asked for and GPRS is available at that moment; any other
// request becomes bearer 0.
u8 Bearer(u8 vp_Asked) {
  if (vp_Asked == 1 && dcm2_5GetGprsNetworkAvailability() == DCM_GPRS_AVAILABLE) return 1;
  return 0;
}

bool NetworkNumber(const t_upv_ShortPhoneNumber& rp_Number) {
  // The extra zero byte ends the string even when the number fills its whole field.
  char al_Number[sizeof rp_Number.a_PhoneNumber + 1] = {};
  std::memcpy(al_Number, rp_Number.a_PhoneNumber, sizeof rp_Number.a_PhoneNumber);
  return upv0_62CheckPhoneNumToNetwork(al_Number) == UPV_VALID;
}

// The next TP-MR, saved in EF SMSS.
u8 NextMsgRef() {
  // The counter moves before it is saved, so the value written to the file is the one this message
  // carries.
  ++g_spm.v_MsgRef;
  spm2_85UpdateSmssFileExt();
  return g_spm.v_MsgRef;
}

// Sends the bearer byte followed by the length-prefixed PDU. With a length byte of 20, 21 bytes
// are copied and 22 are sent. The length byte must stay below SPM_PDU_MAX or the copy overruns the
// buffer.
void Transmit(const u8* pp_Pdu) {
  u8 al_Params[1 + SPM_PDU_MAX];
  al_Params[0] = g_spm.v_BearerUsed;
  std::memcpy(al_Params + 1, pp_Pdu, pp_Pdu[0] + 1u);
  spm_SendCapi(CAPI_SMS_TRANSMIT_REQ, al_Params, static_cast<u16>(2 + pp_Pdu[0]));
}

// The state to wait in depends on where the request arrived, which both send entry points note
// before anything else can change it.
const t_OperationDescriptor* WaitNetwork() {
  return g_spm.v_SendArrivedInInit ? a_spm_WaitCmrCnfForInit : a_spm_WaitCmrCnfForIdle;
}

// Echoes the saved request with the cause, so the requester gets its own addresses and TPDU back.
// Without an alpha text the alphabet is set to UPV_ALPHABET_NONE, as a zeroed field is not used to
// say "no text".
void SendErr(u8 vp_CauseSelect, u8 vp_Cause, const t_upv_AlphaId* pp_Alpha = nullptr) {
  t_spm_AppiSendMsgErr e{};
  const t_spm_AppiSendMsgReq& r = s_spm_AppiSendMsgReq;
  e.v_CauseSelect = vp_CauseSelect;
  e.v_Cause = vp_Cause;
  e.v_BearerType = r.v_BearerType;
  e.v_MessageStatus = r.v_MessageStatus;
  e.s_ServCentAdd = r.s_ServCentAdd;
  e.u_MsgTPDU = r.u_MsgTPDU;
  if (pp_Alpha != nullptr) e.s_AlphaId = *pp_Alpha;
  else e.s_AlphaId.v_Alphabet = UPV_ALPHABET_NONE;
  spm_ReplyBody(APPI_SMS_SEND_MSG_ERR, e);
}

// The whole PDU buffer is echoed, including changes made since the request came in, such as a new
// SC address.
void PduErr(u8 vp_CauseSelect, u8 vp_Cause, const t_upv_AlphaId* pp_Alpha = nullptr) {
  t_spm_AppiSendMsgPduErr e{};
  e.v_CauseSelect = vp_CauseSelect;
  e.v_Cause = vp_Cause;
  e.v_BearerType = s_spm_AppiSendMsgPduReq.v_BearerType;
  std::memcpy(e.a_LengthAndMessagePdu, s_spm_AppiSendMsgPduReq.a_LengthAndMessagePdu, SPM_PDU_MAX);
  if (pp_Alpha != nullptr) e.s_AlphaId = *pp_Alpha;
  else e.s_AlphaId.v_Alphabet = UPV_ALPHABET_NONE;
  spm_ReplyBody(APPI_SMS_SEND_MSG_PDU_ERR, e);
}

// Points into the saved request itself, so an edit through it shows up in the transmission and in
// the reply.
u8* Pdu() { return s_spm_AppiSendMsgPduReq.a_LengthAndMessagePdu; }

// The PDU's service test and the check of the SIM start-up process.
const t_OperationDescriptor* spm2_107CheckPduMsgAndVerifyRestriction() {
  u8 vl_Flags = 0;
  // Only a SUBMIT can be sent. Its first octet is needed next, to see whether a status report is
  // requested.
  if (spm2_155GetTypePDU(Pdu()) != SPM_PDU_SUBMIT || !spm2_100ExtractElementInEncodedSms(Pdu(), &vl_Flags, SPM_EL_FLAGS)) {
    PduErr(SPM_CAUSE_SELECT, SPM_CAUSE_INVALID);
    return spm2_120GetBack();
  }
  // A status report request needs service 3 to be usable, a plain submit service 2.
  if (!spm_Usable(vl_Flags & SPM_B1_SRR ? 3 : 2)) {
    PduErr(SPM_CAUSE_SELECT, SPM_CAUSE_NOT_USABLE);
    return spm2_120GetBack();
  }
  t_upv_CheckRestrictionReq q{};
  q.v_RestrictionType = ACC_RESTRICT_SMS;
  q.v_RestrictionCmd = s_spm_AppiSendMsgPduReq.v_RestrictionCmd;
  // Zeroed first, so an address that cannot be extracted goes into the check as empty.
  t_upv_ShortPhoneNumber sl_Sca{}, sl_Dest{};
  spm2_100ExtractElementInEncodedSms(Pdu(), &sl_Sca, SPM_EL_SCA);
  spm2_100ExtractElementInEncodedSms(Pdu(), &sl_Dest, SPM_EL_DESTINATION);
  t_upv_SmsRestriction& s = q.u_RestrictionData.s_SmsRestriction;
  s.s_ServCentAdd.v_TonNpi = sl_Sca.v_TonNpi;
  std::memcpy(s.s_ServCentAdd.a_PhoneNumber, sl_Sca.a_PhoneNumber, sizeof sl_Sca.a_PhoneNumber);
  s.s_DestAdd.v_TonNpi = sl_Dest.v_TonNpi;
  std::memcpy(s.s_DestAdd.a_PhoneNumber, sl_Dest.a_PhoneNumber, sizeof sl_Dest.a_PhoneNumber);
  // The answer comes back as a separate message: spm1_62 then transmits, and spm1_63 reports the
  // refusal. Nothing has gone to the network yet.
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPM), rtk_MakeIdentity(0, PROCESS_ACC), SPV_CHECK_RESTRICTION_REQ, q);
  return a_spm_WaitRsp;
}

// Ends the retry cycle. Stopping the timer first keeps a pending expiry from sending the buffer
// once it is filled with 0xFF.
void FreeCopies() {
  RtkStopTimer(k_RetryTimer);
  g_spm.v_SmsSendingAttempt = 0;
  std::memset(a_spm_StoreSmsToRetry, 0xFF, sizeof a_spm_StoreSmsToRetry);
}

}  // namespace

// Checks and encodes a message, then transmits it. The encoded PDU stays in a_spm_StoreSmsToRetry
// for the retries, and the request stays in s_spm_AppiSendMsgReq for the final reply built by
// spm1_11.
const t_OperationDescriptor* spm1_60SendMsgReq(t_RtkObject* pp_Object) {
  spm2_51InitializeRecepContext(pp_Object);
  // Taken from the context filled in just above; WaitNetwork reads it at the end.
  g_spm.v_SendArrivedInInit = s_spm_RecepContext.a_CurrentState == a_spm_InitWithoutSmsPpMt;
  spm_StartAction(SPM_ACT_SEND);
  t_spm_AppiSendMsgReq& r = s_spm_AppiSendMsgReq;
  r = upv_Body<t_spm_AppiSendMsgReq>(spm_Msg(pp_Object));
  // The bearer really used replaces the one asked for, so replies report the former.
  r.v_BearerType = Bearer(r.v_BearerType);
  g_spm.v_BearerUsed = r.v_BearerType;
  t_spm_SubmitMessageTPDU& m = r.u_MsgTPDU.s_Submit;
  if (!spm_Usable(m.v_BitFieldByte1 & SPM_B1_SRR ? 3 : 2)) {
    SendErr(SPM_CAUSE_SELECT, SPM_CAUSE_NOT_USABLE);
    return spm2_120GetBack();
  }
  u8 vl_Cause = 0;
  // The first failing check decides the cause: status or destination, then SC address, then coding
  // scheme.
  if ((r.v_MessageStatus != SPM_SENT && r.v_MessageStatus != SPM_TO_BE_SENT) || !NetworkNumber(m.s_DestAdd))
    vl_Cause = SPM_CAUSE_INVALID;
  else if (!NetworkNumber(r.s_ServCentAdd)) vl_Cause = SPM_CAUSE_BAD_SCA;
  else if (m.s_DCS.v_Alphabet > UPV_ALPHABET_UCS2 || m.s_DCS.v_Class > UPV_NO_CLASS) vl_Cause = SPM_CAUSE_INVALID;
  t_spm_Sms s{};
  // This status makes spm2_35 write the SUBMIT layout, whatever status the request carried.
  s.v_Status = SPM_TO_BE_SENT;
  s.s_ServCentAdd = r.s_ServCentAdd;
  if (vl_Cause == 0) {
    // A reference is taken only after the checks above pass, so a request they refuse uses none
    // up. As m refers to the saved request, the reply carries the number too.
    m.v_MsgRef = NextMsgRef();
    s.u_SmsTPDU = r.u_MsgTPDU;
    // A return of 0 means the message does not fit in a PDU.
    if (spm2_35EncodeSms(&s, a_spm_StoreSmsToRetry) == 0) vl_Cause = SPM_CAUSE_INVALID;
  }
  if (vl_Cause != 0) {
    SendErr(SPM_CAUSE_SELECT, vl_Cause);
    return spm2_120GetBack();
  }
  g_spm.v_SmsSendingAttempt = 0;
  Transmit(a_spm_StoreSmsToRetry);
  return WaitNetwork();
}

// Repeats the stored PDU byte for byte, so a retry carries the same TP-MR as the first attempt.
// The action test ignores an expiry when no message is being sent.
const t_OperationDescriptor* spm1_74WaitForSmsSendingTimerExpired(t_RtkObject*) {
  if (g_spm.v_CurrentAction == SPM_ACT_SEND) Transmit(a_spm_StoreSmsToRetry);
  return nullptr;
}

// Takes the network's answer for both kinds of sending. A PDU is answered at once, while a message
// that failed may first go through the retry timer.
const t_OperationDescriptor* spm1_11CapiSmsTransmitCnf(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = spm_Msg(pp_Object);
  const u8 a = g_spm.v_CurrentAction;
  if (a != SPM_ACT_SEND && a != SPM_ACT_SEND_PDU) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_TRANSMIT_CNF | (m->v_OperationType & 0xFF));
    return nullptr;
  }
  T_capi_decode_table t{};
  // These defaults stand when the confirmation does not decode or lacks a parameter, so it is
  // reported with a cause instead of leaving the requester without an answer.
  u8 vl_CauseSelect = SPM_CAUSE_SELECT, vl_Cause = SPM_CAUSE_NOT_USABLE;
  if (guf3_1CapiDecodeMsg(CAPI_SMS_TRANSMIT_CNF, m, &t)) {
    const u8* p1 = guf3_3CapiGetParameter(1, &t);
    const u8* p2 = guf3_3CapiGetParameter(2, &t);
    vl_CauseSelect = p1 != nullptr ? p1[0] : vl_CauseSelect;
    vl_Cause = p2 != nullptr ? p2[0] : vl_Cause;
  }
  if (a == SPM_ACT_SEND_PDU) {
    if (vl_CauseSelect == CAPI_CAUSE_NONE) {
      t_spm_AppiSendMsgPduCnf c{};
      c.v_BearerType = s_spm_AppiSendMsgPduReq.v_BearerType;
      std::memcpy(c.a_LengthAndMessagePdu, Pdu(), SPM_PDU_MAX);
      spm_ReplyBody(APPI_SMS_SEND_MSG_PDU_CNF, c);
    } else {
      PduErr(vl_CauseSelect, vl_Cause);
    }
    return spm2_120GetBack();
  }
  // The counter starts at 0 and rises before each retry, so the PDU goes out at most
  // SPM_MAX_RETRIES + 1 times. No reply is sent until success or the last failure.
  if (vl_CauseSelect != CAPI_CAUSE_NONE && g_spm.v_SmsSendingAttempt < SPM_MAX_RETRIES) {
    ++g_spm.v_SmsSendingAttempt;
    RtkStartTimer(k_RetryTimer, Rtk06_3DetermineTaskNumber(PROCESS_SPM), SPM_RETRY_TICKS, RTK_TIMER_ONE_SHOT, 0);
    return nullptr;
  }
  // Safe for the replies below, which read the saved request and not the cleared PDU copy.
  FreeCopies();
  t_spm_AppiSendMsgReq& r = s_spm_AppiSendMsgReq;
  if (vl_CauseSelect == CAPI_CAUSE_NONE) {
    r.v_MessageStatus = SPM_SENT;
    t_spm_AppiSendMsgCnf c{};
    c.v_MessageNumber = r.v_MessageNumber;
    c.v_BearerType = r.v_BearerType;
    c.v_MessageStatus = SPM_SENT;
    c.s_ServCentAdd = r.s_ServCentAdd;
    c.u_MsgTPDU = r.u_MsgTPDU;
    spm_ReplyBody(APPI_SMS_SEND_MSG_CNF, c);
  } else {
    SendErr(vl_CauseSelect, vl_Cause);
  }
  return spm2_120GetBack();
}

// Drops the retry data before leaving the action. The result of spm2_120GetBack is ignored: an
// abort goes to the idle descriptor, and no reply is sent from here.
const t_OperationDescriptor* spm1_64AbortReq(t_RtkObject*) {
  FreeCopies();
  spm2_120GetBack();
  return a_spm_InitWithSmsPpMtAndIdle;
}

// ---------------------------------------------------------------- PDU

const t_OperationDescriptor* spm1_61SendMsgPduReq(t_RtkObject* pp_Object) {
  spm2_51InitializeRecepContext(pp_Object);
  g_spm.v_SendArrivedInInit = s_spm_RecepContext.a_CurrentState == a_spm_InitWithoutSmsPpMt;
  spm_StartAction(SPM_ACT_SEND_PDU);
  t_spm_AppiSendMsgPduReq& r = s_spm_AppiSendMsgPduReq;
  r = upv_Body<t_spm_AppiSendMsgPduReq>(spm_Msg(pp_Object));
  r.v_BearerType = Bearer(r.v_BearerType);
  g_spm.v_BearerUsed = r.v_BearerType;
  u8* p = Pdu();
  // The PDU must hold its SC address and a TPDU inside its 177 bytes.
  if (p[0] == 0 || p[0] >= SPM_PDU_MAX || p[1] >= SPM_ADDRESS_MAX || p[1] + 2u > p[0]) {
    PduErr(SPM_CAUSE_SELECT, SPM_CAUSE_INVALID);
    return spm2_120GetBack();
  }
  // Clears what follows the PDU, since error and success replies return the buffer at full size.
  std::memset(p + p[0] + 1, 0xFF, SPM_PDU_MAX - p[0] - 1u);
  // An empty SC address is filled from the default SMSP record. That read is asynchronous, and
  // spm1_65 resumes the work with its result.
  if (p[1] != 0) return spm2_107CheckPduMsgAndVerifyRestriction();
  const u8 vl_Record = spm_DefaultSmsp();
  if (!spm_Usable(4) || vl_Record > g_spm.v_NbSmspRecords ||
      !upv1_17SimAllowedRecordReadReq(PROCESS_SPM, SPM_EF_SMSP, vl_Record)) {
    PduErr(SPM_CAUSE_SELECT, SPM_CAUSE_NOT_USABLE);
    return spm2_120GetBack();
  }
  return a_spm_WaitSapCnfForSmsp;
}

// Continues a send after the SMSP read. A read error is answered in the form of the current
// action; a good record supplies the SC address of the PDU.
const t_OperationDescriptor* spm1_65DefaultRecordForPdu(const t_MsgHeader* pp_Msg, bool vp_Error) {
  if (vp_Error) {
    const t_spm_SimCause c = spm_SimCause(pp_Msg);
    if (g_spm.v_CurrentAction == SPM_ACT_SEND_PDU) PduErr(c.v_CauseSelect, c.v_Cause);
    else SendErr(c.v_CauseSelect, c.v_Cause);
    return spm2_120GetBack();
  }
  const u8* d = nullptr;
  const u16 n = spm_RecordData(pp_Msg, &d);
  t_spm_Smsp sl_Smsp;
  spm2_6DecodeSmsp(d, n, &sl_Smsp);
  // A set indicator bit means the field is absent. A field marked present can still hold an empty
  // number, so both are tested.
  if ((sl_Smsp.s_ParamIndicators & SPM_PI_SCA) || sl_Smsp.s_ServCentAdd.a_PhoneNumber[0] == 0) {
    PduErr(SPM_CAUSE_SELECT, SPM_CAUSE_NO_SCA);
    return spm2_120GetBack();
  }
  spm2_101EncodeNewScaInLengthAndMsgPdu(Pdu(), &sl_Smsp.s_ServCentAdd);
  return spm2_107CheckPduMsgAndVerifyRestriction();
}

const t_OperationDescriptor* spm1_62CheckRestrictionCnf(t_RtkObject* pp_Object) {
  if (g_spm.v_CurrentAction != SPM_ACT_SEND_PDU) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_RESTRICTION_CNF | (spm_Msg(pp_Object)->v_OperationType & 0xFF));
    return nullptr;
  }
  u8* p = Pdu();
  // Index of the TP-MR: length byte, SC address with its own length byte, first octet. With p[1] =
  // 7 the first octet is at 9 and the reference at 10.
  const u16 vl_Mr = static_cast<u16>(p[1] + 3);
  // The reference is taken only once sending is allowed, and none is used when the PDU ends before
  // that octet.
  if (vl_Mr <= p[0]) p[vl_Mr] = NextMsgRef();
  Transmit(p);
  return WaitNetwork();
}

// Reports a refused check. When the SIM changed the addresses, they are written into the PDU
// first, so the error returns the modified PDU; nothing is transmitted here.
const t_OperationDescriptor* spm1_63CheckRestrictionErr(t_RtkObject* pp_Object) {
  if (g_spm.v_CurrentAction != SPM_ACT_SEND_PDU) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_RESTRICTION_ERR | (spm_Msg(pp_Object)->v_OperationType & 0xFF));
    return nullptr;
  }
  const auto e = upv_Body<t_upv_CheckRestrictionErr>(spm_Msg(pp_Object));
  const bool vl_Sim = e.v_CauseSelect == ACC_CAUSE_SELECT_SIM;
  if (vl_Sim && e.v_Cause == CAUSE_SIM_MODIFIED) {
    // The card's new addresses, the rest of the TPDU kept.
    const t_upv_SmsRestriction& s = e.u_RestrictionData.s_SmsRestriction;
    t_upv_ShortPhoneNumber sl_Sca{}, sl_Dest{};
    sl_Sca.v_TonNpi = s.s_ServCentAdd.v_TonNpi;
    // One byte less than the field is copied, which keeps the final zero from the initialisation
    // as terminator.
    std::memcpy(sl_Sca.a_PhoneNumber, s.s_ServCentAdd.a_PhoneNumber, sizeof sl_Sca.a_PhoneNumber - 1);
    sl_Dest.v_TonNpi = s.s_DestAdd.v_TonNpi;
    std::memcpy(sl_Dest.a_PhoneNumber, s.s_DestAdd.a_PhoneNumber, sizeof sl_Dest.a_PhoneNumber - 1);
    // The SC address goes first because its length moves the destination; p[1] must be read after
    // this call.
    spm2_101EncodeNewScaInLengthAndMsgPdu(Pdu(), &sl_Sca);
    u8* p = Pdu();
    const u16 vl_Da = static_cast<u16>(p[1] + 4);  // after SC, first octet and MR
    u8 al_Da[SPM_ADDRESS_MAX];
    const u8 vl_New = spm2_38EncodeTPDUAddress(&sl_Dest, al_Da);
    // Both the length and type octets of the old address must lie in the PDU, and the new address
    // must have encoded; otherwise the old destination stays.
    if (vl_Da + 1u <= p[0] && vl_New > 0) {
      const u16 vl_Old = spm2_47NbBytesForEncodedTPDUAdd(p[vl_Da]);
      // Bytes after the old address. With p[0] = 30, the address at 11 and 8 bytes long, 31 - 19 =
      // 12 remain. A 7-byte replacement then gives a new p[0] of 11 + 7 + 12 - 1 = 29.
      const u16 vl_Rest = p[0] + 1u > vl_Da + vl_Old ? static_cast<u16>(p[0] + 1 - vl_Da - vl_Old) : u16{0};
      if (vl_Da + vl_New + vl_Rest <= SPM_PDU_MAX) {
        // The tail goes through a copy because its old and new places can overlap.
        u8 al_Rest[SPM_PDU_MAX];
        std::memcpy(al_Rest, p + vl_Da + vl_Old, vl_Rest);
        std::memcpy(p + vl_Da, al_Da, vl_New);
        std::memcpy(p + vl_Da + vl_New, al_Rest, vl_Rest);
        p[0] = static_cast<u8>(vl_Da + vl_New + vl_Rest - 1);
      }
    }
  }
  // The alpha text is passed on only for these two SIM causes.
  const bool vl_Alpha = vl_Sim && (e.v_Cause == CAUSE_SIM_REFUSED || e.v_Cause == CAUSE_SIM_MODIFIED);
  PduErr(e.v_CauseSelect, e.v_Cause, vl_Alpha ? &e.s_AlphaId : nullptr);
  return spm2_120GetBack();
}
