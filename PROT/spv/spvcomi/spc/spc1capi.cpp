// Call supervisor: the exchange with call control (set-up, incoming calls,
// call information and facilities, hold results, release) and switch-off.
#include <algorithm>
#include <cstring>

#include "accessi.h"
#include "call.h"
#include "din3gd.h"
#include "melody.h"
#include "settings.h"
#include "spc0int.h"

namespace {

enum : u32 { GD_NO_INSTANCE_MT = 0x65040000, GD_BAD_FACILITY = 0x65050000 };
// The ITC values are compared with what Itc extracts, the low three bits of the first bearer
// capability octet.
enum : u8 { ITC_SPEECH = 0, ITC_AUX_SPEECH = 6, MELODY_CONNECTION = 125 };
// spc1_10CallInfoInd tests these kinds first; a message of another kind is interpreted by its
// EVENT value instead.
enum : u8 { KIND_PROGRESS = 16, KIND_FACILITY = 32 };
enum : u8 { EVENT_NOTIFICATION = 1, EVENT_ALERTING = 32, EVENT_PROCEEDING = 64, EVENT_CHANNEL = 128 };
// Anything other than COMPONENT_INVOKE can answer a pending operation. COMPONENT_RESULT means
// success, and another value is passed on as the cause select of the error message.
enum : u8 { COMPONENT_INVOKE = 161, COMPONENT_RESULT = 162 };
enum : u8 { SELECT_LOCAL = 65 };

// A decoded CAPI message: parameter n (null when absent).
struct Decoded {
  T_capi_decode_table t{};
  bool ok = false;
  // A failed decode yields null here and therefore 0 from B, so a handler may read parameters
  // first and test ok afterwards, as long as it does so before acting on them.
  const u8* P(u16 n) const { return ok ? guf3_3CapiGetParameter(n, &t) : nullptr; }
  // An absent parameter and a present zero byte look the same through B. Use P where absence
  // itself has a meaning, as spc1_30CallSetupInd does for parameter 2.
  u8 B(u16 n) const {
    const u8* p = P(n);
    return p != nullptr ? *p : u8{0};
  }
};
Decoded Decode(t_RtkObject* pp_Object) {
  Decoded d;
  const t_MsgHeader* m = spc_Msg(pp_Object);
  d.ok = guf3_1CapiDecodeMsg(m->v_OperationType, m, &d.t);
  return d;
}

// An empty bearer capability gives 0xFF, which no ITC constant can match because the masked value
// is at most 7.
u8 Itc(const t_upv_Bc& rp_Bc) { return rp_Bc.v_Length > 0 ? static_cast<u8>(rp_Bc.a_Contents[0] & 7) : u8{0xFF}; }

// One list element {length, contents} of at most vp_Max bytes inside [p, end).
bool Element(const u8*& p, const u8* pp_End, u8* pp_Length, u8* pp_Contents, u8 vp_Max) {
  // The end test comes first so that the length byte is read only inside the list. The vp_Max test
  // protects the caller's fixed array, and the last test rejects contents that run past the end. A
  // zero length is valid and copies nothing.
  if (p >= pp_End || *p > vp_Max || p + 1 + *p > pp_End) return false;
  *pp_Length = *p;
  std::memcpy(pp_Contents, p + 1, *p);
  // Moving p past the element lets a second call continue with the next one.
  p += 1 + *p;
  return true;
}

// {count, (repeat,) len1, c1 (, len2, c2)} into the three fields; false
// (and nothing kept) for a short or inconsistent list.
bool DecodeList(const u8* pp_Param, u8* pp_Repeat, u8* pp_Len1, u8* pp_C1, u8* pp_Len2, u8* pp_C2, u8 vp_Max) {
  // An absent or empty parameter counts as success and leaves the outputs untouched, so callers
  // clear the list beforehand.
  if (pp_Param == nullptr || pp_Param[0] == 0) return true;
  const u8* p = pp_Param + 1;
  const u8* e = p + pp_Param[0];
  // With {3, 1, 1, x} the end lies three bytes on, the count is 1 and a single one-byte element x
  // follows.
  const u8 vl_Count = *p++;
  if (vl_Count == 1) return Element(p, e, pp_Len1, pp_C1, vp_Max);
  // The repeat byte exists only in the two-element form, and must itself lie inside the parameter
  // before it is read.
  if (vl_Count != 2 || p >= e) return false;
  *pp_Repeat = *p++;
  // The first element may already be stored when the second one fails, which is why the callers
  // wipe the whole list on false.
  return Element(p, e, pp_Len1, pp_C1, vp_Max) && Element(p, e, pp_Len2, pp_C2, vp_Max);
}

// Inverse of DecodeList: builds the count, the optional repeat byte and the elements, then appends
// them as one parameter. Lengths above vp_Max are cut down rather than refused.
void EncodeList(t_spc_Capi& rp_Out, u8 vp_Repeat, u8 vp_Len1, const u8* pp_C1, u8 vp_Len2, const u8* pp_C2, u8 vp_Max) {
  vp_Len1 = std::min(vp_Len1, vp_Max);
  vp_Len2 = std::min(vp_Len2, vp_Max);
  // A repeat indicator alone forces the two-element form; the second element is then written with
  // length 0.
  const bool vl_Two = vp_Repeat != 0 || vp_Len2 != 0;
  // Parameters are appended in message order, so an empty list still has to take its place as an
  // absent one.
  if (vp_Len1 == 0 && !vl_Two) return rp_Out.Absent();
  // The largest use is count, repeat, two length bytes and twice 13 content bytes, 30 in all,
  // which fits the 32 bytes here. Raising vp_Max above 14 in a caller would overrun it.
  u8 al[2 + 2 * 14 + 2] = {};
  u8 n = 0;
  al[n++] = vl_Two ? 2 : 1;
  if (vl_Two) al[n++] = vp_Repeat;
  al[n++] = vp_Len1;
  std::memcpy(al + n, pp_C1, vp_Len1);
  n = static_cast<u8>(n + vp_Len1);
  if (vl_Two) {
    al[n++] = vp_Len2;
    std::memcpy(al + n, pp_C2, vp_Len2);
    n = static_cast<u8>(n + vp_Len2);
  }
  rp_Out.Var(al, n);
}

// A plain BCD number parameter.
void Number(const u8* pp_Param, t_upv_PhoneNumber* pp_Number, u8 vp_Max = 41) {
  *pp_Number = {};
  // Set after the clearing so that an absent number carries an explicit "no type" value instead of
  // 0.
  pp_Number->v_TonNpi = UPV_TONNPI_NONE;
  if (pp_Param == nullptr || pp_Param[0] == 0) return;
  // The byte count includes the leading length octet, hence the extra 1.
  upv3_20BcdToPhoneNum(pp_Param, static_cast<u8>(pp_Param[0] + 1), pp_Number, vp_Max);
}

// The toolkit's notifications go to it directly.
void ToStk(t_OperationType vp_Op, void* pp_Msg) { spc_SendDirect(PROCESS_STK, 0, vp_Op, pp_Msg); }

}  // namespace

// ---------------------------------------------------------------- lists and numbers

u8 spc2_90GetListLen(u8 vp_Repeat, u8 vp_Len1, u8 vp_Len2) {
  // Gives the size EncodeList produces for lengths within its maximum: count, repeat and two
  // length bytes make 4, while a single element needs count and length, 2. For example, one
  // element of 3 bytes gives 5, and an empty list gives 0.
  if (vp_Repeat != 0 || vp_Len2 != 0) return static_cast<u8>(vp_Len1 + vp_Len2 + 4);
  return vp_Len1 == 0 ? u8{0} : static_cast<u8>(vp_Len1 + 2);
}

void spc2_91SetBcList(t_spc_Capi& rp_Out, const t_upv_BcList* l) {
  // The limit of 13 must agree with the one in spc1_92SetBcList and with the comparison limit in
  // spc3_05IsSameBcList.
  EncodeList(rp_Out, l->v_RepeatIndicator, l->s_BcList1.v_Length, l->s_BcList1.a_Contents, l->s_BcList2.v_Length,
             l->s_BcList2.a_Contents, 13);
}
void spc2_95SetLlcList(t_spc_Capi& rp_Out, const t_spc_LlcList* l) {
  EncodeList(rp_Out, l->v_RepeatIndicator, l->v_Llc1Length, l->a_Llc1Contents, l->v_Llc2Length, l->a_Llc2Contents, 13);
}
void spc2_96SetHlcList(t_spc_Capi& rp_Out, const t_spc_HlcList* l) {
  // High layer elements are limited to 3 bytes here and in spc1_94SetHlcList, unlike the 13 of the
  // other two lists.
  EncodeList(rp_Out, l->v_RepeatIndicator, l->v_Hlc1Length, l->a_Hlc1Contents, l->v_Hlc2Length, l->a_Hlc2Contents, 3);
}

void spc1_92SetBcList(const u8* pp_Param, t_upv_BcList* l) {
  *l = {};
  // The second clearing discards a first element that was stored before the rest of the list
  // proved inconsistent, so the caller gets either a full list or an empty one.
  if (!DecodeList(pp_Param, &l->v_RepeatIndicator, &l->s_BcList1.v_Length, l->s_BcList1.a_Contents,
                  &l->s_BcList2.v_Length, l->s_BcList2.a_Contents, 13))
    *l = {};
}
void spc1_93SetLlcList(const u8* pp_Param, t_spc_LlcList* l) {
  *l = {};
  if (!DecodeList(pp_Param, &l->v_RepeatIndicator, &l->v_Llc1Length, l->a_Llc1Contents, &l->v_Llc2Length,
                  l->a_Llc2Contents, 13))
    *l = {};
}
void spc1_94SetHlcList(const u8* pp_Param, t_spc_HlcList* l) {
  *l = {};
  if (!DecodeList(pp_Param, &l->v_RepeatIndicator, &l->v_Hlc1Length, l->a_Hlc1Contents, &l->v_Hlc2Length,
                  l->a_Hlc2Contents, 3))
    *l = {};
}

// Splits a number parameter into presentation bits and number. The indicator stays 255 when the
// parameter is absent or has no octet 3a; masked bits can give at most 0x60, so the two cases
// cannot be confused.
void spc1_96SetPhoneNumber(const u8* pp_Param, t_spc_PresentationPhoneNumber* pp_Number) {
  *pp_Number = {};
  pp_Number->v_PresentationIndicator = 255;
  pp_Number->s_PhoneNumber.v_TonNpi = UPV_TONNPI_NONE;
  if (pp_Param == nullptr || pp_Param[0] == 0) return;
  // The top bit of octet 3 is the extension bit: when set, no octet 3a follows. A parameter
  // shorter than 2 has no room for one either, so both go through the plain decoder.
  if ((pp_Param[1] & 0x80) != 0 || pp_Param[0] < 2) return Number(pp_Param, &pp_Number->s_PhoneNumber);
  // Octet 3a: the presentation bits, then the number without it.
  pp_Number->v_PresentationIndicator = pp_Param[2] & 0x60;
  u8 al[1 + 255];
  // The number is rebuilt without octet 3a. {4, t, a, d1, d2} becomes {3, t | 0x80, d1, d2}: the
  // length drops by one, the extension bit now says that octet 3 is the last, and two digit bytes
  // are copied.
  al[0] = static_cast<u8>(pp_Param[0] - 1);
  al[1] = pp_Param[1] | 0x80;
  std::memcpy(al + 2, pp_Param + 3, pp_Param[0] - 2);
  upv3_20BcdToPhoneNum(al, static_cast<u8>(al[0] + 1), &pp_Number->s_PhoneNumber, 41);
}

bool spc3_05IsSameBcList(const t_upv_BcList* a, const t_upv_BcList* b) {
  auto Same = [](const t_upv_Bc& x, const t_upv_Bc& y) {
    // Lengths are compared first, so bytes beyond the used length do not matter. The cap at 13
    // keeps the comparison inside the contents array even for a larger stored length.
    return x.v_Length == y.v_Length && std::memcmp(x.a_Contents, y.a_Contents, std::min<u8>(x.v_Length, 13)) == 0;
  };
  return a->v_RepeatIndicator == b->v_RepeatIndicator && Same(a->s_BcList1, b->s_BcList1) &&
         Same(a->s_BcList2, b->s_BcList2);
}

// Classifies a list as 0 for speech, 1 for other services and 2 for auxiliary speech. An empty
// list counts as speech, and a repeat indicator gives 1 whatever the first element holds.
u8 spc3_04GetLineAndBcListType(const t_upv_BcList* l) {
  if (l->s_BcList1.v_Length == 0) return 0;
  if (l->v_RepeatIndicator != 0) return 1;
  const u8 vl_Itc = Itc(l->s_BcList1);
  return vl_Itc == ITC_SPEECH ? u8{0} : vl_Itc == ITC_AUX_SPEECH ? u8{2} : u8{1};
}

// ---------------------------------------------------------------- mobile-originated set-up

void spc1_01SendCallSetupReq(u8 vp_Instance) {
  t_spc_Call* c = p_spc_Call[vp_Instance];
  t_spc_AppiMoSetupReq& r = g_spc.s_MoCallSetupParamSave;
  u8 vl_Type = spc3_04GetLineAndBcListType(&r.s_BcList);
  if (r.v_ALSLineId == 1) vl_Type = 2;
  if (vl_Type == 1) c->v_SpeechCall = 0;
  if (vl_Type == 2) c->v_LineId = 1;
  t_spc_Capi p{};
  spc2_91SetBcList(p, &r.s_BcList);
  // Index 0xFFFF stands for no index. The parameter is left out only if suppression is not
  // requested either.
  if (r.v_CugIndex == 0xFFFF && r.v_CugSuppressIndication == 0) {
    p.Absent();
  } else {
    // The suppress byte leads, then the index in one byte below 128 or in two bytes, high byte
    // first: 300 goes out as 1, 44. An index above 32767, including 0xFFFF, leaves just the
    // suppress byte.
    u8 al[3] = {r.v_CugSuppressIndication};
    u8 n = 1;
    if (r.v_CugIndex < 128) {
      al[n++] = static_cast<u8>(r.v_CugIndex);
    } else if (r.v_CugIndex <= 32767) {
      al[n++] = static_cast<u8>(r.v_CugIndex >> 8);
      al[n++] = static_cast<u8>(r.v_CugIndex);
    }
    p.Var(al, n);
  }
  p.Absent();
  u8 al_Bcd[1 + 22];
  upv3_21PhoneNumToBcd(&r.s_CalledNumber, al_Bcd, sizeof al_Bcd);
  // The first byte of the buffer is the length. Capping it at 22 keeps the copy inside the 23-byte
  // buffer.
  p.Var(al_Bcd + 1, std::min<u8>(al_Bcd[0], 22));
  p.Absent();
  spc2_95SetLlcList(p, &r.s_LlcList);
  spc2_96SetHlcList(p, &r.s_HlcList);
  p.Absent();
  p.Absent();
  if (r.v_ClirSelect == 0)
    p.Absent();
  else
    p.Var(&r.v_ClirSelect, 1);
  // The line is sent for speech calls alone. This must follow the type handling above, which may
  // have changed both v_SpeechCall and v_LineId.
  if (!c->v_SpeechCall) {
    p.Absent();
  } else {
    const u8 vl_Line = c->v_LineId;
    p.Var(&vl_Line, 1);
  }
  spc_SendCapi(CAPI_CALL_SETUP_REQ, p);
}

// Takes call control's answer to the set-up request. On success the call gets its transaction and
// call ids and the requester is confirmed; on failure the instance is removed. An answer is
// ignored when no set-up is kept or the call is not in one of the two waiting states.
SPC_HANDLER(spc1_25CallSetupCnf) {
  const u8 i = g_spc.v_CallInstance;
  t_spc_Call* c = g_spc.v_MoSetupKept ? spc_Call(i) : nullptr;
  if (c == nullptr || (c->v_CallState != SPC_MO_SETUP && c->v_CallState != SPC_MO_ABANDONED)) return nullptr;
  const Decoded d = Decode(pp_Object);
  if (!d.ok) return nullptr;
  const u8 vl_Ti = d.B(0), vl_Select = d.B(1), vl_Cause = d.B(2);
  const t_upv_RcvObject vl_To = c->s_TransmitProcessInfo;
  const t_spc_AppiMoSetupReq& r = g_spc.s_MoCallSetupParamSave;
  // Either a missing transaction identifier or a non-zero cause select means that no call exists
  // on the network side.
  if (vl_Ti == SPC_NO_TI || vl_Select != 0) {
    spc_MoSetupErr(vl_To, vl_Select, vl_Cause, 0);
    // The user had already given up this call, so the waiting disconnect request is confirmed here
    // as well. The call id is 0 because an id is assigned only on the success path below.
    if (c->v_CallState == SPC_MO_ABANDONED) {
      g_spc.v_CallDeflectionCauseSelect = g_spc.v_CallDeflectionCause = 0;
      spc_DisconnectCnf(vl_To, 0);
    }
    spc3_49KillInstance(i);
    spc_ReleaseMoSetup();
    return nullptr;
  }
  c->v_Ti = vl_Ti;
  c->v_CallId = spc3_41AssignCallId();
  c->s_CallSetupProcessInfo = vl_To;
  auto* m = spc_New<t_spc_AppiMoSetupCnf>();
  // Without memory the confirmation is dropped, but the state changes below still take place.
  if (m != nullptr) {
    m->v_CallId = c->v_CallId;
    m->v_CallType = r.v_CallType;
    m->v_EmergencyStatus = c->v_EmergencyCall;
    std::memcpy(m->a_DtmfBuffer, r.a_DtmfBuffer, sizeof m->a_DtmfBuffer);
    m->s_CalledNumber = r.s_CalledNumber;
    m->s_BcList = r.s_BcList;
    m->v_ALSLineId = r.v_ALSLineId;
    spc_Send(vl_To, APPI_CALL_MO_SETUP_CNF, m);
  }
  spc1_101CommunicationStarted();
  // A call abandoned during set-up could not be released before its transaction identifier was
  // known. Now it can, and SPC_RELEASING makes spc1_60CallDisconnect answer with a confirmation
  // instead of an unsolicited indication.
  if (c->v_CallState == SPC_MO_ABANDONED) {
    spc_DisconnectReq(c->v_Ti, SPC_SELECT_CC, 16);
    c->v_CallState = SPC_RELEASING;
  } else {
    c->v_CallState = SPC_MO_CONFIRMED;
  }
  // Done last because r refers to the saved parameters used for the confirmation above.
  spc_ReleaseMoSetup();
  return nullptr;
}

// ---------------------------------------------------------------- incoming set-up

SPC_HANDLER(spc1_30CallSetupInd) {
  const Decoded d = Decode(pp_Object);
  if (!d.ok) return nullptr;
  const u8 i = spc3_43CreateInstance();
  // With no free instance the network is answered directly with a negative response, and the MMI
  // is not told. The parameters follow the same order as in spc1_02BcAcknowledged: transaction,
  // select, cause, bearer list, line.
  if (i == SPC_NO_INSTANCE) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_NO_INSTANCE_MT);
    t_spc_Capi p{};
    p.U8(d.B(0));
    p.U8(SPC_SELECT_CC);
    p.U8(17);
    p.Absent();
    p.U8(255);
    spc_SendCapi(CAPI_CALL_SETUP_RSP, p);
    return nullptr;
  }
  t_spc_Call* c = p_spc_Call[i];
  // Absence of parameter 2 is remembered because such a call may have to wait for its channel
  // before it rings; see spc1_02BcAcknowledged.
  c->v_AssignmentType = d.P(2) == nullptr;
  c->v_Ti = d.B(0);
  c->v_CallId = spc3_41AssignCallId();
  t_upv_BcList vl_Bc;
  spc1_92SetBcList(d.P(1), &vl_Bc);
  // Only a lone, non-empty bearer capability can mark the call as speech. An empty list, a repeat
  // indicator or a second element leads to the non-speech branch.
  const bool vl_Single = vl_Bc.v_RepeatIndicator == 0 && vl_Bc.s_BcList2.v_Length == 0 && vl_Bc.s_BcList1.v_Length > 0;
  if (vl_Single && Itc(vl_Bc.s_BcList1) == ITC_SPEECH) {
    // Plain speech is represented by an empty list, which spc3_04GetLineAndBcListType also reads
    // as speech.
    vl_Bc = {};
  } else if (vl_Single && Itc(vl_Bc.s_BcList1) == ITC_AUX_SPEECH) {
    c->v_LineId = 1;
  } else {
    c->v_SpeechCall = 0;
  }
  // Kept so that spc1_02BcAcknowledged can tell whether the accepted list differs from the offered
  // one.
  g_spc.s_BcListSetupInd = vl_Bc;
  auto* m = spc_New<t_spc_AppiSetupInd>();
  if (m != nullptr) {
    m->v_CallId = c->v_CallId;
    m->v_CallType = SPC_CALL_TYPE_VOICE;
    // Same coding as spc3_04GetLineAndBcListType: 2 for the auxiliary line, 0 for speech, 1 for
    // other services. The line is tested first because an auxiliary call also has its speech flag
    // set.
    m->v_LineId = c->v_LineId ? u8{2} : c->v_SpeechCall ? u8{0} : u8{1};
    m->s_BcList = vl_Bc;
    spc1_96SetPhoneNumber(d.P(3), &m->s_CallingNumber);
    Number(d.P(5), &m->s_CalledNumber);
    Number(d.P(7), &m->s_RedirectingNumber);
    spc1_93SetLlcList(d.P(9), &m->s_LlcList);
    spc1_94SetHlcList(d.P(10), &m->s_HlcList);
    m->v_ALSLineId = c->v_LineId;
    auto* n = spc_New<t_spc_AppiMtSetupNotificationInd>();
    if (n != nullptr) {
      n->v_TransactionId = c->v_Ti;
      // Copied from m, so it has to happen before m is sent below.
      n->s_CallingNumber = m->s_CallingNumber;
    }
    g_spc.v_BCResponseExpected = spc_SendTo(PROCESS_MMI, APPI_CALL_SETUP_IND, m);
    ToStk(APPI_CALL_MT_SETUP_NOTIFICATION_IND, n);
  }
  // Clears the answer left by an earlier call before the new bearer negotiation begins.
  g_spc.v_BcAck = 0;
  g_spc.v_BcRjtCauseSelect = g_spc.v_BcRjtCause = 0;
  spc1_101CommunicationStarted();
  c->v_CallState = SPC_MT_SETUP;
  return nullptr;
}

// Starts ringing: alerts the network, tells the MMI and moves to SPC_MT_RINGING. It runs straight
// after bearer acceptance, or later from the channel event if the call had to wait.
void spc1_95UserAlerting(u8 vp_Instance) {
  t_spc_Call* c = p_spc_Call[vp_Instance];
  spc_SendCapiTi(CAPI_CALL_ALERT_REQ, c->v_Ti);
  auto* m = spc_New<t_spc_AppiUserAlertInd>();
  if (m != nullptr) {
    m->v_CallId = c->v_CallId;
    m->v_CallType = SPC_CALL_TYPE_VOICE;
    spc_SendTo(PROCESS_MMI, APPI_CALL_USER_ALERT_IND, m);
  }
  c->v_CallState = SPC_MT_RINGING;
}

// Accepts an incoming call using the answer collected in g_spc.s_BcListSetupRsp. It informs the
// MMI, sends the positive set-up response, then either rings or waits for a channel.
void spc1_02BcAcknowledged(u8 vp_Instance, u8 vp_CallType) {
  t_spc_Call* c = p_spc_Call[vp_Instance];
  auto* m = spc_New<t_spc_AppiBcAcceptInd>();
  if (m != nullptr) {
    m->v_CallId = c->v_CallId;
    m->v_CallType = vp_CallType;
    m->s_BcList = g_spc.s_BcListSetupRsp;
    spc_SendTo(PROCESS_MMI, APPI_CALL_BC_ACCEPT_IND, m);
  }
  t_spc_Capi p{};
  p.U8(c->v_Ti);
  p.U8(0);
  p.U8(0);
  // The bearer list is returned to the network only if it differs from the offer or the call is
  // not voice; an unchanged voice offer needs no list.
  if (vp_CallType == SPC_CALL_TYPE_VOICE && spc3_05IsSameBcList(&g_spc.s_BcListSetupRsp, &g_spc.s_BcListSetupInd))
    p.Absent();
  else
    spc2_91SetBcList(p, &g_spc.s_BcListSetupRsp);
  // 255 marks a call without a speech line, as in the negative responses.
  p.U8(c->v_SpeechCall ? c->v_LineId : u8{255});
  spc_SendCapi(CAPI_CALL_SETUP_RSP, p);
  bool vl_Connected = false;
  for (const t_spc_Call* o : p_spc_Call) vl_Connected = vl_Connected || (o != nullptr && o->v_CallConnected);
  // Ringing is postponed only if the set-up came without parameter 2, no channel has been reported
  // yet and no call is connected. The channel event in spc1_10CallInfoInd ends the wait.
  if (c->v_AssignmentType && !c->v_ChannelAssigned && !vl_Connected)
    c->v_CallState = SPC_MT_WAIT_CHANNEL;
  else
    spc1_95UserAlerting(vp_Instance);
  // Cleared only now, since the comparison and the encoding above both read these lists.
  g_spc.s_BcListSetupInd = g_spc.s_BcListSetupRsp = {};
}

// Refuses an incoming call with the cause kept in g_spc and removes its instance. The MMI message
// is sent for each call type, the negative set-up response for voice alone.
void spc1_03BcRejected(u8 vp_Instance, u8 vp_CallType) {
  t_spc_Call* c = p_spc_Call[vp_Instance];
  auto* m = spc_New<t_spc_AppiBcRejectInd>();
  if (m != nullptr) {
    m->v_CauseSelect = g_spc.v_BcRjtCauseSelect;
    m->v_Cause = g_spc.v_BcRjtCause;
    m->v_CallId = c->v_CallId;
    m->v_CallType = vp_CallType;
    spc_SendTo(PROCESS_MMI, APPI_CALL_BC_REJECT_IND, m);
  }
  if (vp_CallType == SPC_CALL_TYPE_VOICE) {
    t_spc_Capi p{};
    p.U8(c->v_Ti);
    p.U8(SPC_SELECT_CC);
    // Cause 26 together with SIM configuration 128 is sent as 88; other combinations are sent as
    // 17. The MMI still gets the original cause.
    p.U8(g_spc.v_BcRjtCause == 26 && acc3_20GetSimConfig() == 128 ? 88 : 17);
    p.Absent();
    p.U8(255);
    spc_SendCapi(CAPI_CALL_SETUP_RSP, p);
  }
  // The instance is still counted here, so 1 means that this is the last call and the audio path
  // can be closed.
  if (spc_NbInstances() == 1) spc3_02SwitchAudioReq(vp_Instance, SPC_AUDIO_CLOSE, SPC_CODEC_CLEAR);
  spc1_102CommunicationEnded(g_spc.v_BcRjtCauseSelect, g_spc.v_BcRjtCause);
  g_spc.s_BcListSetupInd = g_spc.s_BcListSetupRsp = {};
  // Removal comes last because the steps above still need the instance and its count.
  spc3_49KillInstance(vp_Instance);
}

// ---------------------------------------------------------------- connection

SPC_HANDLER(spc1_35CallConnectActiveInd) {
  const Decoded d = Decode(pp_Object);
  const u8 i = spc3_44TiCheck(d.B(0));
  t_spc_Call* c = d.ok ? spc_Call(i) : nullptr;
  if (c == nullptr) return nullptr;
  const u8 s = c->v_CallState;
  // The range test relies on the outgoing states from SPC_MO_CONFIRMED to SPC_MO_ALERTED being
  // consecutive. An incoming call must have been answered first.
  if ((s < SPC_MO_CONFIRMED || s > SPC_MO_ALERTED) && s != SPC_MT_ANSWERED) return nullptr;
  c->v_CallConnected = 1;
  c->v_CallState = SPC_ACTIVE;
  // An answered incoming call that already has its channel does not open audio here. If the
  // channel arrives after the answer, the channel event in spc1_10CallInfoInd opens it.
  if (c->v_SpeechCall && !(s == SPC_MT_ANSWERED && c->v_ChannelAssigned))
    spc3_02SwitchAudioReq(i, SPC_AUDIO_OPEN, SPC_CODEC_SET);
  if (s == SPC_MT_ANSWERED) {
    spc_CallCnf(c->s_TransmitProcessInfo, APPI_CALL_ANSWER_CNF, c->v_CallId);
  } else if (auto* m = spc_New<t_spc_AppiMoConnectInd>()) {
    m->v_CallId = c->v_CallId;
    spc2_93SetCallIdListStatus(m->a_CallIdListStatus);
    spc1_96SetPhoneNumber(d.P(1), &m->s_ConnectedNumber);
    spc3_01SendMsgAppiInd(i, APPI_CALL_MO_CONNECT_IND, m, sizeof *m);
  }
  if (auto* n = spc_New<t_spc_AppiStkTi>()) {
    n->v_TransactionId = c->v_Ti;
    ToStk(APPI_CALL_CONNECT_NOTIFICATION_IND, n);
  }
  if (c->p_Aoc != nullptr) spc_SendCostInd(i);
  return nullptr;
}

// ---------------------------------------------------------------- call information

namespace {

// Makes network tones audible in one of three ways: with a connected call the codec setting is
// kept, an incoming call not yet ringing is delayed by a timer, and otherwise the path opens at
// once.
void InBandTones(u8 i) {
  bool vl_Connected = false;
  for (const t_spc_Call* o : p_spc_Call) vl_Connected = vl_Connected || (o != nullptr && o->v_CallConnected);
  const t_spc_Call* c = p_spc_Call[i];
  if (vl_Connected) {
    spc3_02SwitchAudioReq(i, SPC_AUDIO_TONES, SPC_CODEC_KEEP);
  } else if (c->v_CallState == SPC_MT_SETUP || c->v_CallState == SPC_MT_WAIT_CHANNEL) {
    // There is one slot for a delayed opening, so a later request replaces an earlier one. The
    // timer is stopped before it is started so that the full delay runs again;
    // spc1_57AudioDelayExpiry finishes the job.
    g_spc.v_Instance2 = i;
    g_spc.v_DelayOnOpenAudio2 = true;
    RtkStopTimer(spc_Timer(SPC_TIMER_AUDIO));
    RtkStartTimer(spc_Timer(SPC_TIMER_AUDIO), Rtk06_3DetermineTaskNumber(PROCESS_SPC), SPC_AUDIO_DELAY_TICKS,
                  RTK_TIMER_ONE_SHOT, 0);
  } else {
    spc3_02SwitchAudioReq(i, SPC_AUDIO_TONES, SPC_CODEC_SET);
  }
  // Outgoing calls still being set up also report progress to the application; this too depends on
  // the order of the state values.
  if (c->v_CallState >= SPC_MO_CHECK && c->v_CallState <= SPC_MO_ALERTED)
    spc3_01SendMsgAppiInd(i, APPI_CALL_MO_PROGRESS_IND, spc_New<t_upv_AppiMsgHeader>(), sizeof(t_upv_AppiMsgHeader));
}

void Progress(u8 i, const u8* pp_Data) {
  // The description is the second content byte, so shorter data is ignored.
  if (pp_Data == nullptr || pp_Data[0] < 2) return;
  const u8 vl_Description = pp_Data[2];
  const bool vl_Setup = spc3_45IsSetupProcessing(i);
  bool vl_Tones = false;
  // This value also deletes the call's Cdur timer, even when the call is past set-up and no tones
  // are switched.
  if (vl_Description == 0x88) {
    vl_Tones = vl_Setup;
    spc3_30DeleteCdurTimer(i);
  } else if ((vl_Description >= 1 && vl_Description <= 3) || (vl_Description >= 6 && vl_Description <= 20)) {
    vl_Tones = vl_Setup;
  }
  if (vl_Tones) InBandTones(i);
}

}  // namespace

// Distributes call information by kind, and for the remaining kinds by event. State changes happen
// only from the expected previous state, so a repeated or late alerting or proceeding event has no
// effect.
SPC_HANDLER(spc1_10CallInfoInd) {
  const Decoded d = Decode(pp_Object);
  const u8 i = spc3_44TiCheck(d.B(0));
  t_spc_Call* c = d.ok ? spc_Call(i) : nullptr;
  if (c == nullptr) return nullptr;
  const u8 vl_Kind = d.B(1), vl_Event = d.B(2);
  const u8* pl_Data = d.P(3);
  if (vl_Kind == KIND_FACILITY) {
    if (pl_Data != nullptr) spc1_17DecodeFacility(i, pl_Data);
    return nullptr;
  }
  if (vl_Kind == KIND_PROGRESS) {
    Progress(i, pl_Data);
    return nullptr;
  }
  switch (vl_Event) {
    case EVENT_NOTIFICATION:
      // Values 0 to 2 become notifications 48 to 50; larger values are dropped.
      if (pl_Data != nullptr && pl_Data[0] >= 2 && pl_Data[2] < 3) spc_Notification(i, static_cast<u8>(48 + pl_Data[2]));
      break;
    case EVENT_ALERTING:
      if (c->v_CallState != SPC_MO_PROCEEDING) break;
      c->v_CallState = SPC_MO_ALERTED;
      // Both flags are set once the melody has started, so it is not started again until they have
      // been reset.
      if (gv_ConnectionTone != 0 && gv_CallProgress_Or_AlertIndReceived == 0 && v_mel_connection_played == 0) {
        hmel1_20SendStartMessage(MELODY_CONNECTION, 1, 5, 0, 0, 0);
        gv_CallProgress_Or_AlertIndReceived = 1;
        v_mel_connection_played = 1;
      }
      if (auto* m = spc_New<t_spc_AppiCallId>()) {
        m->v_CallId = c->v_CallId;
        spc3_01SendMsgAppiInd(i, APPI_CALL_MO_ALERT_IND, m, sizeof *m);
      }
      break;
    case EVENT_PROCEEDING:
      if (c->v_CallState != SPC_MO_CONFIRMED) break;
      c->v_CallState = SPC_MO_PROCEEDING;
      if (auto* m = spc_New<t_spc_AppiMoProceedInd>()) {
        // Missing data gives an empty list, because the setter clears the list before decoding.
        spc1_92SetBcList(pl_Data, &m->s_BcList);
        m->v_CallId = c->v_CallId;
        spc3_01SendMsgAppiInd(i, APPI_CALL_MO_PROCEED_IND, m, sizeof *m);
      }
      break;
    case EVENT_CHANNEL:
      c->v_ChannelAssigned = 1;
      // A call that was waiting for its channel starts ringing now and leaves the waiting state.
      if (c->v_CallState == SPC_MT_WAIT_CHANNEL) spc1_95UserAlerting(i);
      // Covers the other order, where the user answered before the channel came and audio could
      // not be opened earlier.
      if (c->v_CallState == SPC_MT_ANSWERED && c->v_SpeechCall) spc3_02SwitchAudioReq(i, SPC_AUDIO_OPEN, SPC_CODEC_SET);
      break;
    default: break;
  }
  return nullptr;
}

SPC_HANDLER(spc1_57AudioDelayExpiry) {
  // The flag is cleared when the call in the slot is released, so an expiry that was already on
  // its way does nothing.
  if (!g_spc.v_DelayOnOpenAudio2) return nullptr;
  g_spc.v_DelayOnOpenAudio2 = false;
  const u8 i = g_spc.v_Instance2;
  g_spc.v_Instance2 = SPC_NO_INSTANCE;
  // The call may have ended during the delay, hence the new check of the instance before tones are
  // switched on.
  if (spc_Call(i) != nullptr && cal4_41IsMTCallInState() == 0) spc3_02SwitchAudioReq(i, SPC_AUDIO_TONES, SPC_CODEC_SET);
  return nullptr;
}

// ---------------------------------------------------------------- facilities

namespace {

// Completes the pending multi-party operation. Calls marked as taking part move to the new state
// on a result and back to the former one otherwise; then the outcome goes to a running swap or to
// the requester.
void MptyResult(u8 vp_Component, u8 vp_Error) {
  const u8 vl_Op = s_spc_Indicators.v_MptyIndicator;
  const bool ok = vp_Component == COMPONENT_RESULT;
  for (t_spc_Call* c : p_spc_Call) {
    if (c == nullptr) continue;
    switch (vl_Op) {
      case SPC_OP_SPLIT:
        if (c->v_MptyState == SPC_MPTY_SPLIT) c->v_MptyState = ok ? SPC_NOT_MPTY : SPC_IN_MPTY;
        break;
      case SPC_OP_RETRIEVE_MPTY:
        if (c->v_HoldState == SPC_RETRIEVE_REQUESTED) c->v_HoldState = ok ? SPC_NOT_HELD : SPC_HELD;
        break;
      case SPC_OP_HOLD_MPTY:
        if (c->v_HoldState == SPC_HOLD_REQUESTED) c->v_HoldState = ok ? SPC_HELD : SPC_NOT_HELD;
        break;
      case SPC_OP_BUILD_MPTY:
        if (c->v_MptyState == SPC_MPTY_BUILD) {
          c->v_MptyState = ok ? SPC_IN_MPTY : SPC_NOT_MPTY;
          if (ok) c->v_HoldState = SPC_NOT_HELD;
        }
        break;
      default: break;
    }
  }
  // After a split the separated call stays active, so members that remain in the conference and
  // were not held become held. A second pass is needed because the first one takes the separated
  // call out of the conference.
  if (ok && vl_Op == SPC_OP_SPLIT)
    for (t_spc_Call* c : p_spc_Call)
      if (c != nullptr && c->v_MptyState == SPC_IN_MPTY && c->v_HoldState == SPC_NOT_HELD) c->v_HoldState = SPC_HELD;
  // Joining makes the whole conference active, including members that were held before and not
  // marked for building.
  if (ok && vl_Op == SPC_OP_BUILD_MPTY)
    for (t_spc_Call* c : p_spc_Call)
      if (c != nullptr && c->v_MptyState == SPC_IN_MPTY) c->v_HoldState = SPC_NOT_HELD;
  s_spc_Indicators.v_MptyIndicator = SPC_NO_MPTY_OPERATION;
  // During a swap the result is one half of a larger operation: bit 1 records the hold, bit 2 the
  // retrieve and bit 4 a failure. A failed hold thus adds 5. spc_CheckSwapEnd evaluates the bits,
  // and nothing is sent to the requester here.
  if (s_spc_Indicators.v_SwapIndicator && (vl_Op == SPC_OP_RETRIEVE_MPTY || vl_Op == SPC_OP_HOLD_MPTY)) {
    const u8 vl_Bit = vl_Op == SPC_OP_RETRIEVE_MPTY ? 2 : 1;
    s_spc_Indicators.v_SwapStatus = static_cast<u8>(s_spc_Indicators.v_SwapStatus | vl_Bit | (ok ? 0 : 4));
    spc_CheckSwapEnd(vp_Component, vp_Error);
    return;
  }
  const u8 i = g_spc.v_CallOperationInstance;
  g_spc.v_CallOperationInstance = SPC_NO_INSTANCE;
  const t_spc_Call* o = spc_Call(i);
  // The call that carried the request may be gone by now; the requester stored in g_spc is then
  // used instead.
  const t_upv_RcvObject vl_To = o != nullptr ? o->s_TransmitProcessInfo : g_spc.s_TransmitProcessInfo;
  if (ok) {
    if (auto* m = spc_New<t_spc_AppiMptyCnf>()) {
      spc2_93SetCallIdListStatus(m->a_CallIdListStatus);
      m->v_MptyOperation = vl_Op;
      spc_Send(vl_To, APPI_CALL_MPTY_CNF, m);
    }
    if (vl_Op == SPC_OP_HOLD_MPTY) spc3_02SwitchAudioReq(i, SPC_AUDIO_MUTE, SPC_CODEC_CLEAR);
  } else {
    if (auto* m = spc_New<t_spc_AppiMptyErr>()) {
      m->v_CauseSelect = vp_Component;
      m->v_Cause = vp_Error;
      spc2_93SetCallIdListStatus(m->a_CallIdListStatus);
      m->v_MptyOperation = vl_Op;
      spc_Send(vl_To, APPI_CALL_MPTY_ERR, m);
    }
    if (vl_Op == SPC_OP_RETRIEVE_MPTY) spc3_02SwitchAudioReq(i, SPC_AUDIO_CLOSE, SPC_CODEC_CLEAR);
  }
}

// Ends a pending ECT request. Receiver selection works as in MptyResult: the operation's call if
// it still exists, otherwise the requester in g_spc.
void EctResult(u8 vp_Component, u8 vp_Error) {
  s_spc_Indicators.v_EctIndicator = 0;
  const t_spc_Call* o = spc_Call(g_spc.v_CallOperationInstance);
  const t_upv_RcvObject vl_To = o != nullptr ? o->s_TransmitProcessInfo : g_spc.s_TransmitProcessInfo;
  g_spc.v_CallOperationInstance = SPC_NO_INSTANCE;
  if (vp_Component == COMPONENT_RESULT) {
    spc_Send(vl_To, APPI_CALL_ECT_CNF, spc_New<t_upv_AppiMsgHeader>());
    return;
  }
  if (auto* m = spc_New<t_spc_AppiCausePair>()) {
    m->v_CauseSelect = vp_Component;
    m->v_Cause = vp_Error;
    spc_Send(vl_To, APPI_CALL_ECT_ERR, m);
  }
}

// Flag bits 0..4 of the second byte give notifications 5..9.
void DecodeNotification(u8 i, const u8* pp_Arg) {
  // With 5 as the second byte, bits 0 and 2 are set and notifications 5 and 7 are sent. The first
  // byte is used only when none of the five flags is set.
  bool vl_Flag = false;
  for (u8 b = 0; b < 5; ++b)
    if (pp_Arg[1] >> b & 1) {
      spc_Notification(i, static_cast<u8>(5 + b));
      vl_Flag = true;
    }
  if (!vl_Flag && pp_Arg[0] != 0) spc_Notification(i, pp_Arg[0]);
}

void EctInfo(u8 i, const u8* pp_Arg, u8 vp_Length) {
  auto* m = spc_New<t_spc_AppiEctInd>();
  if (m == nullptr) return;
  m->v_CallId = p_spc_Call[i]->v_CallId;
  // 255 marks the presentation as not given, the same convention as in spc1_96SetPhoneNumber.
  m->s_PartyNumber.v_PresentationIndicator = 255;
  if (vp_Length > 0) m->v_PartyState = pp_Arg[0] & 1;
  spc3_01SendMsgAppiInd(i, APPI_CALL_ECT_IND, m, sizeof *m);
}

}  // namespace

// {length, component, error, service-code LV, status LV, argument LV,
// charging group}.
bool spc1_17DecodeFacility(u8 i, const u8* pp_Param) {
  const u8* e = pp_Param + 1 + pp_Param[0];
  const u8* p = pp_Param + 1;
  auto Lv = [&](u8* pp_Value, u8* pp_Length) {
    // Takes an optional single byte. A length above 1 or beyond the end is refused and p stays in
    // place; length 0 gives value 0.
    if (p >= e || *p > 1 || p + 1 + *p > e) return false;
    *pp_Length = *p;
    *pp_Value = *p == 1 ? p[1] : u8{0};
    p += 1 + *p;
    return true;
  };
  u8 vl_Code = 0, vl_CodeLength = 0, vl_Status = 0, vl_StatusLength = 0;
  if (e - p < 2) return din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_BAD_FACILITY), false;
  const u8 vl_Component = p[0], vl_Error = p[1];
  p += 2;
  // The last two tests make sure that the argument's length byte and its contents lie inside the
  // facility, so the code below can rely on vl_ArgLength.
  if (!Lv(&vl_Code, &vl_CodeLength) || !Lv(&vl_Status, &vl_StatusLength) || p >= e || p + 1 + *p > e)
    return din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_BAD_FACILITY), false;
  const u8 vl_ArgLength = *p;
  const u8* pl_Arg = p + 1;
  // Call control's charge advice leaves the argument (notification) absent
  // and follows it with the charging group: {length, e1 LV .. e7 LV}.
  const u8* pl_Charging = nullptr;
  u8 vl_ChargingLength = 0;
  // The charging group is considered only if the argument is empty. A group that is empty or too
  // long is skipped without rejecting the facility.
  if (vl_ArgLength == 0 && pl_Arg < e && *pl_Arg != 0 && pl_Arg + 1 + *pl_Arg <= e) {
    vl_ChargingLength = *pl_Arg;
    pl_Charging = pl_Arg + 1;
  }
  t_spc_Call* c = p_spc_Call[i];
  const bool vl_Invoke = vl_Component == COMPONENT_INVOKE;
  // Only one pending operation takes the answer, in this order: multi-party if this call is a
  // member, then ECT, then deflection.
  if (!vl_Invoke && s_spc_Indicators.v_MptyIndicator != SPC_NO_MPTY_OPERATION && c->v_MptyState != SPC_NOT_MPTY)
    MptyResult(vl_Component, vl_Error);
  else if (!vl_Invoke && s_spc_Indicators.v_EctIndicator)
    EctResult(vl_Component, vl_Error);
  else if (!vl_Invoke && c->v_CallState == SPC_DEFLECTING) {
    // The deflection outcome is only stored here; the call itself is finished in
    // spc1_60CallDisconnect.
    g_spc.v_CallDeflectionCauseSelect = vl_Component;
    g_spc.v_CallDeflectionCause = vl_Error;
  }
  // The order of this chain matters. Code 0x24 would also match the 0x20 group below, so it comes
  // first. An argument of {1, x} gives 129; without a two-byte argument the result is 129 for an
  // invoke and 132 otherwise.
  if (vl_CodeLength == 1 && vl_Code == 0x24) {
    spc_Notification(i, vl_ArgLength == 2 ? static_cast<u8>(pl_Arg[0] | 0x80) : vl_Invoke ? u8{129} : u8{132});
  } else if (vl_CodeLength == 1 && ((vl_Code & 0xF0) == 0x20 || (vl_Code & 0xF0) == 0x90) && vl_StatusLength == 1 &&
             vl_Status != 0) {
    spc_Notification(i, vl_Code);
    // Remembered for the release: spc1_60CallDisconnect reports this cause instead of the
    // network's if no other reason applies.
    if ((vl_Code & 0xF0) == 0x90) c->v_DisconnectCause = 28;
  } else if (vl_ArgLength == 2) {
    DecodeNotification(i, pl_Arg);
  } else if (vl_ArgLength > 0 && pl_Arg[0] != 0) {
    spc1_14DecodeChargingInfo(i, pl_Arg, vl_ArgLength, vl_Code);
  } else if (pl_Charging != nullptr && pl_Charging[0] != 0) {
    // Used when the argument was absent and the charging group followed it.
    spc1_14DecodeChargingInfo(i, pl_Charging, vl_ChargingLength, vl_Code);
  } else if (vl_ArgLength >= 2 && (pl_Arg[1] == 1 || pl_Arg[1] == 2) && vl_ArgLength >= 2 + pl_Arg[1]) {
    if (auto* m = spc_New<t_spc_AppiCugInfoInd>()) {
      // The second argument byte is the index length. {0, 2, 1, 44} gives 1 * 256 + 44 = 300, the
      // reverse of the coding in spc1_01SendCallSetupReq.
      m->v_CugIndex = pl_Arg[1] == 1 ? pl_Arg[2] : static_cast<u16>(pl_Arg[2] << 8 | pl_Arg[3]);
      m->v_CallId = c->v_CallId;
      spc3_01SendMsgAppiInd(i, APPI_CALL_CUG_INFO_IND, m, sizeof *m);
    }
  } else if (vl_ArgLength >= 3) {
    // Reached by longer arguments that start with 0 and do not have the shape of an index.
    spc_Notification(i, static_cast<u8>(64 + pl_Arg[2]));
  } else if (vl_CodeLength == 1 && vl_Code == 0x31) {
    EctInfo(i, pl_Arg, vl_ArgLength);
  }
  return true;
}

// ---------------------------------------------------------------- hold and retrieve answers

namespace {
// Common handling of hold and retrieve answers; vp_Hold tells which one arrived. During a swap the
// result is only recorded, otherwise the requester is answered and audio is adjusted.
const t_OperationDescriptor* HoldAnswer(t_RtkObject* pp_Object, bool vp_Hold) {
  const Decoded d = Decode(pp_Object);
  const u8 i = spc3_44TiCheck(d.B(0));
  t_spc_Call* c = d.ok ? spc_Call(i) : nullptr;
  if (c == nullptr) return nullptr;
  const u8 vl_Select = d.B(1), vl_Cause = d.B(2);
  // Local cause 7 counts as success even though the select is not 0.
  const bool vl_Failed = vl_Select != 0 && !(vl_Select == SELECT_LOCAL && vl_Cause == 7);
  if (s_spc_Indicators.v_SwapIndicator) {
    // Same bits as in MptyResult: 1 for hold, 2 for retrieve, 4 for failure. A failed retrieve
    // adds 6.
    const u8 vl_Bits = static_cast<u8>((vp_Hold ? 1 : 2) | (vl_Failed ? 4 : 0));
    s_spc_Indicators.v_SwapStatus = static_cast<u8>(s_spc_Indicators.v_SwapStatus | vl_Bits);
    // A successful hold and a failed retrieve both leave the call held; the other two combinations
    // leave it not held.
    c->v_HoldState = (vp_Hold != vl_Failed) ? SPC_HELD : SPC_NOT_HELD;
    // Lets spc1_60CallDisconnect recognise that the call put on hold for this swap has been
    // released.
    if (vp_Hold) g_spc.v_CallHoldReqInstance = i;
    spc_CheckSwapEnd(vl_Select, vl_Cause);
    return nullptr;
  }
  const t_upv_RcvObject vl_To = c->s_TransmitProcessInfo;
  if (vp_Hold && !vl_Failed) {
    c->v_HoldState = SPC_HELD;
    spc_CallCnf(vl_To, APPI_CALL_HOLD_CNF, c->v_CallId);
    spc3_02SwitchAudioReq(i, SPC_AUDIO_MUTE, SPC_CODEC_CLEAR);
  } else if (vp_Hold) {
    c->v_HoldState = SPC_NOT_HELD;
    spc_CallErr(vl_To, APPI_CALL_HOLD_ERR, vl_Select, vl_Cause, c->v_CallId);
  } else if (!vl_Failed) {
    c->v_HoldState = SPC_NOT_HELD;
    spc_CallCnf(vl_To, APPI_CALL_RETRIEVE_CNF, c->v_CallId);
  } else {
    c->v_HoldState = SPC_HELD;
    spc_CallErr(vl_To, APPI_CALL_RETRIEVE_ERR, vl_Select, vl_Cause, c->v_CallId);
    // The retrieved call did not come back, so the audio path is closed; a successful retrieve
    // switches no audio here.
    spc3_02SwitchAudioReq(i, SPC_AUDIO_CLOSE, SPC_CODEC_CLEAR);
  }
  return nullptr;
}
}  // namespace

SPC_HANDLER(spc1_40CallHoldCnf) { return HoldAnswer(pp_Object, true); }
SPC_HANDLER(spc1_41CallRetrieveCnf) { return HoldAnswer(pp_Object, false); }

// ---------------------------------------------------------------- release

namespace {
// Each cause has a maximum of 10 or 1 further attempts; a cause not listed gives 0, meaning no
// repetition.
constexpr struct {
  u8 v_Cause, v_Max;
} ka_RepeatCallAttempt[] = {{17, 10}, {18, 10}, {19, 10}, {27, 10}, {34, 10}, {41, 10}, {42, 10}, {44, 10},
                            {47, 10}, {1, 1},   {3, 1},   {22, 1},  {28, 1},  {38, 1}};
// Indexed by the current attempt number: 5 for attempt 0, 60 for attempts 1 to 3, 180 from attempt
// 4 on.
constexpr u8 ka_RepeatCallPattern[] = {5, 60, 60, 60, 180, 180, 180, 180, 180, 180};
constexpr u8 ka_CapiSimCause[][2] = {{0x16, 0x10}, {0x15, 0x44}, {0x17, 0x10}, {0x18, 0x10},
                                     {0x0F, 0x10}, {0x1A, 0x77}, {0x11, 0x10}, {0x1B, 0x10}};
}  // namespace

// Returns how many repeat attempts the failed call allows, 0 for none. It also updates
// g_spc.v_MaxRepeatAttempts, so it should run once per failed attempt.
u8 spc3_10GetMaxNumOfRepeatAttempts(u8 vp_Select, u8 vp_Cause) {
  if (vp_Select != SPC_SELECT_CC) return 0;
  u8 vl_Max = 0;
  for (const auto& r : ka_RepeatCallAttempt)
    if (r.v_Cause == vp_Cause) vl_Max = r.v_Max;
  // The first failure fixes the limit for the whole series.
  if (g_spc.v_CurrentCallAttempt == 0) {
    g_spc.v_MaxRepeatAttempts = vl_Max;
    return vl_Max;
  }
  const u8 vl_Kept = g_spc.v_MaxRepeatAttempts;
  // The series is over when its single retry has been used or the tenth attempt has failed.
  if (vl_Kept == 1 || (vl_Kept == 10 && g_spc.v_CurrentCallAttempt == 10)) return 0;
  if (vl_Max >= vl_Kept) return vl_Max;
  // The new cause is stricter than the series so far. With a kept limit of 10 and cause 1, this
  // returns 1 and lowers the limit to 1, so the next failure returns 0.
  g_spc.v_MaxRepeatAttempts = 1;
  return vl_Max;
}

u8 spc3_11GetRepeatAttemptWaitTime(u8 vp_Max) {
  // The index is capped at 9, the last table entry, so attempt 10 cannot read past the end.
  if (vp_Max == 10) return ka_RepeatCallPattern[std::min<u8>(g_spc.v_CurrentCallAttempt, 9)];
  return vp_Max == 1 ? 5 : 0;
}

// Maps a cause to the one reported to the toolkit; 255 means that there is no mapping and the
// caller must choose a fallback.
u8 spc2_97GetCapiSimCause(u8 vp_Cause) {
  for (const auto& r : ka_CapiSimCause)
    if (r[0] == vp_Cause) return r[1];
  return 255;
}

// Requests the release of the calls selected by the reason. Calls outside the range from
// SPC_MO_CHECK to SPC_ACTIVE are skipped. Instances are not removed here but when the disconnect
// message arrives.
void spc3_35DisconnectCalls(u8 vp_Reason) {
  for (u8 i = 0; i < SPC_NB_CALLS; ++i) {
    t_spc_Call* c = p_spc_Call[i];
    if (c == nullptr || c->v_CallState < SPC_MO_CHECK || c->v_CallState > SPC_ACTIVE) continue;
    const bool vl_Take = vp_Reason == SPC_RELEASE_ALL || (vp_Reason == SPC_RELEASE_NOT_EMERGENCY && !c->v_EmergencyCall) ||
                         (vp_Reason == SPC_RELEASE_NO_CHARGING && c->v_AocState == SPC_AOC_CHARGING) ||
                         (vp_Reason == SPC_RELEASE_AOC && c->v_AocState >= SPC_AOC_INFO);
    if (!vl_Take) continue;
    spc3_30DeleteCdurTimer(i);
    spc_DisconnectReq(c->v_Ti, SPC_SELECT_CC, 16);
    // The reason itself becomes the call state, from which spc1_60CallDisconnect later derives the
    // cause it reports.
    c->v_CallState = vp_Reason;
  }
}

// Answers the access process once the calls it wanted released are gone. With SPC_RELEASE_ALL a
// single remaining call holds the answer back; otherwise emergency calls are disregarded.
void spc3_60SetFlagAccDisconnectCause() {
  const u8 r = g_spc.v_AccDisconnectCause;
  if (r == 0) return;
  for (const t_spc_Call* c : p_spc_Call)
    if (c != nullptr && (r == SPC_RELEASE_ALL || !c->v_EmergencyCall)) return;
  // Cleared before sending so that one request gets one answer, although this function is called
  // after each release.
  g_spc.v_AccDisconnectCause = 0;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPC), rtk_MakeIdentity(0, PROCESS_ACC), SPV_CALL_DISCONNECT_RSP,
              t_upv_SpvMsgHeader{});
}

SPC_HANDLER(spc1_50CallSwitchOffInd) {
  const t_MsgHeader* m = spc_Msg(pp_Object);
  // The byte after the 12-byte header is optional; a shorter message counts as 0 and thus releases
  // all calls. Only 255 spares emergency calls.
  const u8 vl_Byte = m->v_Length > 12 ? reinterpret_cast<const u8*>(m)[12] : u8{0};
  // An outstanding increment is written before the calls are released.
  if (g_spc.v_CurrentAcmIncrement > 0) spc1_08SendSimAcmIncreaseReq(true, 0);
  const u8 vl_Reason = vl_Byte < 255 ? SPC_RELEASE_ALL : SPC_RELEASE_NOT_EMERGENCY;
  spc3_35DisconnectCalls(vl_Reason);
  g_spc.v_AccDisconnectCause = vl_Reason;
  // If no call stands in the way, the answer goes out at once; otherwise spc1_60CallDisconnect
  // repeats this check after removing an instance.
  spc3_60SetFlagAccDisconnectCause();
  return nullptr;
}

// Final step for a released call. It settles the cause, the repeat advice, audio and a running
// swap, informs the application and the toolkit, and then removes the instance. Other code must
// not use the call's instance afterwards.
SPC_HANDLER(spc1_60CallDisconnect) {
  const Decoded d = Decode(pp_Object);
  const u8 i = spc3_44TiCheck(d.B(0));
  t_spc_Call* c = d.ok ? spc_Call(i) : nullptr;
  if (c == nullptr) return nullptr;
  const bool vl_ByNetwork = spc_Msg(pp_Object)->v_OperationType == CAPI_CALL_DISCONNECT_IND;
  spc3_30DeleteCdurTimer(i);
  u8 vl_Select = d.B(1), vl_Cause = d.B(2);
  // The former state is kept because v_CallState becomes SPC_IDLE below while later steps still
  // depend on it.
  const u8 s = c->v_CallState;
  // If the release was started on this side, the state names the real reason, which replaces the
  // cause in the message. A release asked for by the user reports 0, 0.
  switch (s) {
    case SPC_RELEASED_ACM_UNKNOWN: vl_Select = SPC_SELECT_OWN, vl_Cause = SPC_CAUSE_ACM_UNKNOWN; break;
    case SPC_RELEASED_ACMMAX: vl_Select = SPC_SELECT_OWN, vl_Cause = SPC_CAUSE_ACMMAX; break;
    case SPC_RELEASED_NO_CHARGING: vl_Select = SPC_SELECT_OWN, vl_Cause = SPC_CAUSE_NO_CHARGING; break;
    case SPC_RELEASED_SIM_ERROR: vl_Select = SPC_SELECT_SIM, vl_Cause = g_spc.v_SimErrorCause; break;
    case SPC_RELEASED_SWITCH_OFF: vl_Select = SPC_SELECT_OWN, vl_Cause = SPC_CAUSE_SWITCH_OFF; break;
    case SPC_RELEASED_SWITCH_OFF_BUT_EMERGENCY: vl_Select = SPC_SELECT_SIM, vl_Cause = 15; break;
    case SPC_RELEASING: vl_Select = vl_Cause = 0; break;
    case SPC_DEFLECTING:
      vl_Select = vl_Cause = 0;
      // The network ended the call while it was being deflected, so this outcome replaces a stored
      // one. Without a network disconnect, the cause saved by spc1_17DecodeFacility stays.
      if (vl_ByNetwork) g_spc.v_CallDeflectionCauseSelect = SPC_SELECT_CC, g_spc.v_CallDeflectionCause = 16;
      break;
    default:
      if (c->v_DisconnectCause != 0) vl_Select = SPC_SELECT_OWN, vl_Cause = c->v_DisconnectCause;
      break;
  }
  u8 vl_Max = 0, vl_Wait = 0;
  // Repeat advice is given only for outgoing calls that were confirmed but not yet connected.
  if (s >= SPC_MO_CONFIRMED && s <= SPC_MO_ALERTED) {
    vl_Max = spc3_10GetMaxNumOfRepeatAttempts(vl_Select, vl_Cause);
    vl_Wait = spc3_11GetRepeatAttemptWaitTime(vl_Max);
  }
  c->v_CallState = SPC_IDLE;
  if (spc_NbInstances() == 1) spc3_02SwitchAudioReq(i, SPC_AUDIO_CLOSE, SPC_CODEC_CLEAR);
  // A released call can no longer answer its hold or retrieve request, so the missing half is
  // marked as done; otherwise the swap would keep waiting. With a hold pending, status 2 becomes
  // 3.
  if (s_spc_Indicators.v_SwapIndicator &&
      (c->v_HoldState == SPC_HOLD_REQUESTED || c->v_HoldState == SPC_RETRIEVE_REQUESTED || i == g_spc.v_CallHoldReqInstance)) {
    u8 vl_Status = s_spc_Indicators.v_SwapStatus;
    if (c->v_HoldState == SPC_HOLD_REQUESTED) vl_Status |= 1;
    if (c->v_HoldState == SPC_RETRIEVE_REQUESTED) vl_Status |= 2;
    if (i == g_spc.v_CallHoldReqInstance) {
      // The call to be held is gone, so a recorded failure no longer counts against the swap.
      vl_Status &= ~4u;
      g_spc.v_CallHoldReqInstance = SPC_NO_INSTANCE;
    }
    s_spc_Indicators.v_SwapStatus = vl_Status;
    spc_CheckSwapEnd(vl_Select, vl_Cause);
  }
  // A release requested by the user is confirmed to the requester; other releases are announced as
  // an asynchronous disconnect with cause and repeat advice.
  if (s == SPC_RELEASING || s == SPC_DEFLECTING) {
    spc_DisconnectCnf(c->s_TransmitProcessInfo, c->v_CallId);
  } else if (auto* m = spc_New<t_spc_AppiAsyncDisconnectInd>()) {
    if (s == SPC_MT_SETUP) g_spc.s_BcListSetupInd = g_spc.s_BcListSetupRsp = {};
    m->v_CauseSelect = vl_Select;
    m->v_Cause = vl_Cause;
    spc2_93SetCallIdListStatus(m->a_CallIdListStatus);
    m->v_CallId = c->v_CallId;
    m->v_MaxNumberOfCallRepeatAttempts = vl_Max;
    m->v_RepeatCallAttemptWaitingTime = vl_Wait;
    spc3_01SendMsgAppiInd(i, APPI_CALL_ASYNC_DISCONNECT_IND, m, sizeof *m);
  }
  u8 vl_StkSelect = vl_Select, vl_StkCause = vl_Cause;
  bool vl_Kept = false;
  // A cause stored with the disconnect request takes precedence for the toolkit unless the network
  // released the call. The first matching entry supplies it, and all matching entries are freed.
  for (t_spc_CallDiscDesc& e : g_spc.a_DiscCause) {
    if (e.v_Instance != i) continue;
    if (!vl_ByNetwork && !vl_Kept) vl_StkSelect = e.v_CauseSelect, vl_StkCause = e.v_Cause, vl_Kept = true;
    e.v_Instance = SPC_NO_INSTANCE;
  }
  // Remains set while an entry for another call is still in use.
  g_spc.v_DisconnectReqFromMmi = g_spc.a_DiscCause[0].v_Instance != SPC_NO_INSTANCE ||
                                 g_spc.a_DiscCause[1].v_Instance != SPC_NO_INSTANCE;
  // Internal causes are translated for the toolkit. With a mapping, only the cause changes: 0x16
  // becomes 0x10 and the select stays. Without one the pair becomes 0, 2. Call control causes pass
  // unchanged.
  if (!vl_Kept && vl_Select != SPC_SELECT_CC) {
    if (vl_Select == SELECT_LOCAL && vl_Cause == 38) {
      vl_StkSelect = 24, vl_StkCause = 2;
    } else if (const u8 vl_Mapped = spc2_97GetCapiSimCause(vl_Cause); vl_Mapped != 255) {
      vl_StkCause = vl_Mapped;
    } else {
      vl_StkSelect = 0, vl_StkCause = 2;
    }
  }
  if (auto* n = spc_New<t_spc_AppiStkCause>()) {
    n->v_TransactionId = c->v_Ti;
    n->v_CauseSelect = vl_StkSelect;
    n->v_Cause = vl_StkCause;
    n->v_DisconnectionSource = vl_ByNetwork ? 1 : 0;
    ToStk(APPI_CALL_DISCONNECT_NOTIFICATION_IND, n);
  }
  spc1_102CommunicationEnded(vl_Select, vl_Cause);
  // Cancels a delayed tone opening for this call, so the timer cannot switch audio for an instance
  // that is gone or used again.
  if (i == g_spc.v_Instance2) {
    g_spc.v_DelayOnOpenAudio2 = false;
    g_spc.v_Instance2 = SPC_NO_INSTANCE;
    RtkStopTimer(spc_Timer(SPC_TIMER_AUDIO));
  }
  if (i == g_spc.v_CallInstance) spc_ReleaseMoSetup();
  spc3_49KillInstance(i);
  // Must follow the removal, since the check looks at the instances that still exist.
  spc3_60SetFlagAccDisconnectCause();
  return nullptr;
}

// Forwards the end of DTMF sending to the toolkit with its cause, provided the transaction belongs
// to a known call. No call state is changed.
SPC_HANDLER(spc1_103DtmfSendFinishInd) {
  const Decoded d = Decode(pp_Object);
  if (!d.ok || spc3_44TiCheck(d.B(0)) == SPC_NO_INSTANCE) return nullptr;
  if (auto* n = spc_New<t_spc_AppiStkCause>()) {
    n->v_TransactionId = d.B(0);
    n->v_CauseSelect = d.B(1);
    n->v_Cause = d.B(2);
    ToStk(APPI_CALL_DTMF_SEND_FINISH_IND, n);
  }
  return nullptr;
}
