// Envelopes: SMS-PP and cell-broadcast data download, menu selection, call
// control and MO short message control by the SIM, and the card's answers.
#include <algorithm>
#include <cstring>

#include "rapi.h"
#include "spvcbi.h"
#include "spvmsgi.h"
#include "stk0int.h"

// Passes requests to the card as envelopes and returns the card's verdict to whoever asked. A
// request handler notes the sender in s_stk_RcvObject where an answer is due, gets a buffer from
// stk30_3EnvelopeInit, appends objects and hands it to stk30_5SendEnvelope, which remembers the
// envelope, its tag and the current state. stk30_2SimEnvelopeCnf or stk30_1SimEnvelopeErr later
// uses that tag to choose the reply. One envelope is outstanding at a time, in p_stk_MessageSent.
// Call and short message control also keeps the request in p_stk_SimControl until the answer has
// been dealt with.
void stk30_8FreeEnvelope(t_stk_EnvelopesToSend*& rp_Env) {
  if (rp_Env == nullptr) return;
  upv0_22FreeBuffer(&rp_Env->p_EnvelopeReq);
  upv0_22FreeBuffer(&rp_Env);
}

namespace {

// Tag, two length bytes and 252 bytes of contents make 255, the most that the single total length
// byte of the envelope can express.
enum : u16 { CONTENTS_MAX = 252 };
enum : u8 { SW1_PROACTIVE_PENDING = 0x91, SW1_BUSY = 0x93, MORE_INFO_DOWNLOAD_ERROR = 0x9E,
            CAUSE_DOWNLOAD_ERROR = 17, REDIAL_CMD = 8, ACK_MAX = 128 };

const t_MsgHeader* Msg(const t_RtkObject* pp_Object) { return pp_Object->u_ReceivedObj.p_MessageAddress; }

// Bytes a message carries from an offset on.
u16 Carried(const t_MsgHeader* pp_Msg, size_t vp_Offset) {
  // A message shorter than the offset gives 0; the plain subtraction would wrap round to a huge
  // length.
  return pp_Msg->v_Length > vp_Offset ? static_cast<u16>(pp_Msg->v_Length - vp_Offset) : u16{0};
}

// Sends a copy of the body to the process and instance noted in s_stk_RcvObject. Without memory
// the requester gets no message.
template <typename T>
void ToRequester(t_OperationType vp_Op, const T& rp_Body) {
  T* m = rtk_NewMsg<T>();
  if (m == nullptr) return;
  std::memcpy(static_cast<void*>(m), &rp_Body, sizeof(T));
  // The copy has just overwritten the header with the caller's zeros, so the length has to be set
  // again.
  m->s_Header.s_FsmHeader.v_Length = sizeof(T);
  rap1_01SendAppiMessage(PROCESS_STK, 0, s_stk_RcvObject.v_ProcessName, s_stk_RcvObject.v_ProcessInst, vp_Op,
                         &m->s_Header.s_FsmHeader);
}

// Here the caller names the process, and only the instance comes from the stored request.
template <typename T>
void Direct(u8 vp_Process, t_OperationType vp_Op, const T& rp_Body) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_STK), rtk_MakeIdentity(s_stk_RcvObject.v_ProcessInst, vp_Process), vp_Op,
              rp_Body);
}

// The error consists of a header only, so the requester learns that the selection failed but not
// why.
void MenuErr() {
  auto* m = rtk_NewMsg<t_upv_AppiMsgHeader>();
  if (m != nullptr)
    rap1_01SendAppiMessage(PROCESS_STK, 0, s_stk_RcvObject.v_ProcessName, s_stk_RcvObject.v_ProcessInst,
                           APPI_STK_MENU_SELECTION_ERR, &m->s_FsmHeader);
}

// stk30_5SendEnvelope notes this state so that the answer handlers can go back to it.
const t_OperationDescriptor* CurrentState() {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_9GetActiveProcessState(PROCESS_STK, &s);
  return s;
}

void FreeEnvelope() { stk30_8FreeEnvelope(p_stk_MessageSent); }

bool Offered(u8 vp_Row) { return upv1_8ActivationStatus(vp_Row) == UPV_STATUS_YES; }

}  // namespace

// ---------------------------------------------------------------- building

u8 stk5_2FillDeviceIdTLV(u8* pp_Out, u8 vp_Source) {
  pp_Out[0] = stk_Tag(STK_TAG_DEVICE_IDS);
  pp_Out[1] = 2;
  pp_Out[2] = vp_Source;
  pp_Out[3] = STK_DEV_SIM;
  return 4;
}

// Starts an empty envelope. It belongs to the caller until stk30_5SendEnvelope takes it over, so a
// caller that fails in between has to free it.
t_stk_EnvelopesToSend* stk30_3EnvelopeInit(u8 vp_Group, u8 vp_Tag) {
  // An earlier envelope still held is given up first, as there is only one place to remember one.
  FreeEnvelope();
  auto* e = static_cast<t_stk_EnvelopesToSend*>(RtkGetMemory(sizeof(t_stk_EnvelopesToSend)));
  if (e == nullptr) return nullptr;
  e->p_EnvelopeReq = static_cast<u8*>(RtkGetMemory(STK_ENVELOPE_BUFFER));
  if (e->p_EnvelopeReq == nullptr) {
    // Without its buffer the record is useless, and nobody else would release it.
    RtkReleaseMemory(e);
    return nullptr;
  }
  std::memset(e->p_EnvelopeReq, 0, STK_ENVELOPE_BUFFER);
  e->v_EnvGroup = vp_Group;
  e->v_CurrentEnvCommandTag = vp_Tag;
  // Counts the contents alone; the outer tag and lengths are added when the envelope is sent.
  e->v_Used = 0;
  e->p_Next = nullptr;
  return e;
}

// Appends one object. When it does not fit, nothing is written and v_Used stays as it was, so the
// envelope remains consistent.
bool stk5_1FillTagLengthAndValue(t_stk_EnvelopesToSend* pp_Env, u8 vp_Tag, u16 vp_Length, const u8* pp_Value) {
  // From 128 bytes on, the length needs 0x81 in front. With 50 bytes used, a value of 200 would
  // end at 253 and is refused.
  const u16 vl_Header = vp_Length >= 128 ? 3 : 2;
  if (vp_Length > 255 || pp_Env->v_Used + vl_Header + vp_Length > CONTENTS_MAX) return false;
  u8* o = pp_Env->p_EnvelopeReq + STK_ENV_CONTENTS + pp_Env->v_Used;
  *o++ = stk_Tag(vp_Tag);
  if (vl_Header == 3) *o++ = 0x81;
  *o++ = static_cast<u8>(vp_Length);
  // An object without a value may come with a null pointer, as the help request does.
  if (vp_Length != 0) std::memcpy(o, pp_Value, vp_Length);
  pp_Env->v_Used = static_cast<u16>(pp_Env->v_Used + vl_Header + vp_Length);
  return true;
}

namespace {
bool FillDeviceIds(t_stk_EnvelopesToSend* pp_Env, u8 vp_Source) {
  u8 al_Ids[4];
  stk5_2FillDeviceIdTLV(al_Ids, vp_Source);
  // Only the two value bytes are taken from the prepared object, because the call writes its own
  // tag and length.
  return stk5_1FillTagLengthAndValue(pp_Env, STK_TAG_DEVICE_IDS, 2, al_Ids + 2);
}
}  // namespace

// Puts the total length, the envelope tag and the contents length in front. It may run only once
// per envelope, since long contents are moved each time.
void stk30_4FillTagLengthOfBERTLV(t_stk_EnvelopesToSend* pp_Env) {
  u8* b = pp_Env->p_EnvelopeReq;
  const u16 c = pp_Env->v_Used;
  b[1] = pp_Env->v_CurrentEnvCommandTag;
  if (c > 127) {
    // The 0x81 needs a byte of its own, so the contents move up by one. The regions overlap, which
    // is why memmove is used.
    std::memmove(b + STK_ENV_CONTENTS + 1, b + STK_ENV_CONTENTS, c);
    b[2] = 0x81;
    b[3] = static_cast<u8>(c);
    // The total does not count itself: 200 bytes of contents give 203 here, while 100 give 102 in
    // the short form.
    b[0] = static_cast<u8>(3 + c);
  } else {
    b[2] = static_cast<u8>(c);
    b[0] = static_cast<u8>(2 + c);
  }
}

const t_OperationDescriptor* stk30_5SendEnvelope(t_stk_EnvelopesToSend* pp_Env) {
  stk30_4FillTagLengthOfBERTLV(pp_Env);
  // Has to be read before this function returns the waiting state, or there would be nothing to go
  // back to.
  p_stk_State = CurrentState();
  // From here on the envelope is owned by the global pointer and is freed when the answer arrives
  // or another envelope is started.
  p_stk_MessageSent = pp_Env;
  v_stk_CurrentEnvCommandTag = pp_Env->v_CurrentEnvCommandTag;
  t_sap_EnvelopeReq r{};
  r.v_Length = pp_Env->p_EnvelopeReq[0];
  std::memcpy(r.a_EnvParam, pp_Env->p_EnvelopeReq + 1, r.v_Length);
  // Only the used part of the parameter array is sent, hence the explicit length.
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_STK), rtk_MakeIdentity(0, PROCESS_SAP), MOBI_SAP_ENVELOPE_REQ, r,
              static_cast<u16>(offsetof(t_sap_EnvelopeReq, a_EnvParam) + r.v_Length));
  return a_stk_SIMWait;
}

// ---------------------------------------------------------------- downloads and menu

namespace {
// Tells the SMS supervisor that a download failed, with any data the card returned. Data beyond
// 128 bytes is cut and the cut is traced; a length of 0 allows a null pointer.
void PpRjt(u8 vp_CauseSelect, u8 vp_Cause, const u8* pp_Data, u16 vp_Length) {
  t_spm_AppiSmsPpDownloadRjt r{};
  r.v_CauseSelect = vp_CauseSelect;
  r.v_Cause = vp_Cause;
  if (vp_Length > ACK_MAX) {
    stk_Gd(STK_GD_DATA_CUT);
    vp_Length = ACK_MAX;
  }
  r.s_SimAck.v_LengthAck = static_cast<u8>(vp_Length);
  if (vp_Length != 0) std::memcpy(r.s_SimAck.a_DataAck, pp_Data, vp_Length);
  Direct(PROCESS_SPM, APPI_SMS_PP_DATA_DOWNLOAD_RJT, r);
}
}  // namespace

const t_OperationDescriptor* stk31_1SmsPPDownload(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  // The sender is noted before anything can fail, because the rejection below is addressed with it
  // too.
  upv0_30StoreRcvMsg(pp_Object, &s_stk_RcvObject);
  const auto i = upv_Body<t_spm_AppiSmsPpDownloadInd>(m);
  const u8 vl_Sca = i.a_EncodedSca[0];
  // The PDU length includes the service centre address and its length byte: 30 bytes with a 7-byte
  // address leave 22 for the TPDU. A negative value reveals lengths that contradict each other.
  const int vl_Tpdu = i.v_LengthPdu - vl_Sca - 1;
  // Both lengths come from the message, so they are tested against the arrays and against the
  // bytes that really arrived before anything is copied.
  const bool vl_Fits = vl_Sca < sizeof i.a_EncodedSca && vl_Tpdu >= 0 &&
                       vl_Tpdu <= static_cast<int>(sizeof i.a_EncodedTpdu) &&
                       Carried(m, offsetof(t_spm_AppiSmsPpDownloadInd, a_EncodedTpdu)) >= vl_Tpdu;
  t_stk_EnvelopesToSend* e = vl_Fits ? stk30_3EnvelopeInit(STK_ENV_GROUP, STK_ENV_SMS_PP) : nullptr;
  // The objects are appended in this order, and the first that fails ends the chain. The envelope
  // is then freed and the sender is told, so that it does not wait for an answer.
  if (e == nullptr || !FillDeviceIds(e, STK_DEV_NETWORK) ||
      !stk5_1FillTagLengthAndValue(e, STK_TAG_ADDRESS, vl_Sca, i.a_EncodedSca + 1) ||
      !stk5_1FillTagLengthAndValue(e, STK_TAG_SMS_TPDU, static_cast<u16>(vl_Tpdu), i.a_EncodedTpdu)) {
    stk30_8FreeEnvelope(e);
    stk_Gd(STK_GD_BAD_REQUEST | (APPI_SMS_PP_DATA_DOWNLOAD_IND & 0xFF));
    PpRjt(ACC_CAUSE_SELECT_SPV, CAUSE_DOWNLOAD_ERROR, nullptr, 0);
    return nullptr;
  }
  return stk30_5SendEnvelope(e);
}

// A cell broadcast page has no reply, so the sender is not noted and a failure is only traced.
const t_OperationDescriptor* stk31_2CBDownload(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  const auto i = upv_Body<t_spb_CbDownloadInd>(m);
  const bool vl_Fits = i.v_Length <= sizeof i.a_CbMessage &&
                       Carried(m, offsetof(t_spb_CbDownloadInd, a_CbMessage)) >= i.v_Length;
  t_stk_EnvelopesToSend* e = vl_Fits ? stk30_3EnvelopeInit(STK_ENV_GROUP, STK_ENV_CB) : nullptr;
  if (e == nullptr || !FillDeviceIds(e, STK_DEV_NETWORK) ||
      !stk5_1FillTagLengthAndValue(e, STK_TAG_CB_PAGE, i.v_Length, i.a_CbMessage)) {
    stk30_8FreeEnvelope(e);
    stk_Gd(STK_GD_BAD_REQUEST | (APPI_CB_DOWNLOAD_IND & 0xFF));
    return nullptr;
  }
  return stk30_5SendEnvelope(e);
}

const t_OperationDescriptor* stk33_1MenuSelectionReq(t_RtkObject* pp_Object) {
  upv0_30StoreRcvMsg(pp_Object, &s_stk_RcvObject);
  const auto r = upv_Body<t_stk_AppiMenuSelectionReq>(Msg(pp_Object));
  t_stk_EnvelopesToSend* e = nullptr;
  // Both are needed: the handset must have the service switched on and must have announced it to
  // the card.
  if (Offered(STK_ROW_MENU_SELECTION) && stk_Announces(k_stk_MenuSelection)) {
    e = stk30_3EnvelopeInit(STK_ENV_GROUP, STK_ENV_MENU);
    if (e != nullptr && (!FillDeviceIds(e, STK_DEV_KEYPAD) ||
                         !stk5_1FillTagLengthAndValue(e, STK_TAG_ITEM_ID, 1, &r.v_ItemIdentifier) ||
                         (r.v_HelpRequest == 1 && !stk5_1FillTagLengthAndValue(e, STK_TAG_HELP, 0, nullptr))))
      stk30_8FreeEnvelope(e);
  }
  // Reached with null for a service not offered, for lack of memory and after a failed object,
  // since freeing works on the caller's pointer.
  if (e == nullptr) {
    MenuErr();
    return nullptr;
  }
  return stk30_5SendEnvelope(e);
}

// ---------------------------------------------------------------- control by SIM

void stk32_7FreeRedial() { upv0_22FreeBuffer(&p_stk_SimControlRedial); }

namespace {
// Marks the name as absent; a text found in the card's answer can replace it later.
void ResetAlpha(t_upv_AlphaId* pp_Alpha) {
  pp_Alpha->v_Presence = 0;
  pp_Alpha->v_Alphabet = 0xFF;
  pp_Alpha->a_AlphaId[0] = 0;
}
}  // namespace

// The redial copy of a call request (allocated once).
void stk32_5SaveParameters(const t_upv_CheckRestrictionReq& rp_Req) {
  // The copy stays allocated from one call to the next and is overwritten by each new call request
  // that is saved.
  if (p_stk_SimControlRedial == nullptr)
    p_stk_SimControlRedial = static_cast<t_upv_CheckRestrictionErr*>(RtkGetMemory(sizeof(t_upv_CheckRestrictionErr)));
  // Without memory the call itself goes on; only a later redial has no stored parameters to return
  // to.
  if (p_stk_SimControlRedial == nullptr) return;
  t_upv_CheckRestrictionErr& c = *p_stk_SimControlRedial;
  std::memset(&c, 0, sizeof c);
  c.v_RestrictionType = rp_Req.v_RestrictionType;
  c.u_RestrictionData.s_CallRestriction = rp_Req.u_RestrictionData.s_CallRestriction;
  ResetAlpha(&c.s_AlphaId);
}

// The control record from the request (the previous one released).
bool stk32_3SaveSimControlParam(const t_upv_CheckRestrictionReq& rp_Req) {
  // A record left from an earlier request is released here, otherwise its memory would be lost.
  upv0_22FreeBuffer(&p_stk_SimControl);
  p_stk_SimControl = static_cast<t_upv_CheckRestrictionErr*>(RtkGetMemory(sizeof(t_upv_CheckRestrictionErr)));
  if (p_stk_SimControl == nullptr) return false;
  t_upv_CheckRestrictionErr& r = *p_stk_SimControl;
  std::memset(&r, 0, sizeof r);
  // The record already has the layout of the refusal, so RefuseToAcc can send it as it is once the
  // cause is filled in.
  r.v_CauseSelect = ACC_CAUSE_SELECT_SIM;
  r.v_Cause = 0;
  r.v_RestrictionType = rp_Req.v_RestrictionType;
  r.u_RestrictionData = rp_Req.u_RestrictionData;
  ResetAlpha(&r.s_AlphaId);
  return true;
}

namespace {

// Lets the request go ahead with the data given. It serves both for the card's consent and for the
// cases in which the card is not asked at all.
void ConfirmToAcc(u8 vp_Type, const t_upv_RestrictionData& rp_Data) {
  t_upv_CheckRestrictionCnf c{};
  c.v_RestrictionType = vp_Type;
  c.v_PhoneNumLenMin = 0;
  c.u_RestrictionData = rp_Data;
  Direct(PROCESS_ACC, APPI_ACC_CTRL_BY_SIM_RSP, c);
}

// Allowed as it stands: the MMI is told, ACC confirmed.
void stk5_4SendControlBySimInd() {
  const t_upv_CheckRestrictionErr& r = *p_stk_SimControl;
  t_stk_AppiControlBySimInd i{};
  // This works because the command types follow one another in the same order as the restriction
  // types.
  i.v_TypeOfCommand = static_cast<u8>(STK_CONTROL_CALL + r.v_RestrictionType);
  i.s_AlphaId = r.s_AlphaId;
  auto* m = rtk_NewMsg<t_stk_AppiControlBySimInd>();
  // If the MMI cannot be told for lack of memory, the confirmation below is still sent, as the
  // call depends on it.
  if (m != nullptr) {
    std::memcpy(static_cast<void*>(m), &i, sizeof i);
    m->s_Header.s_FsmHeader.v_Length = sizeof i;
    rap1_01SendAppiMessage(PROCESS_STK, 0, PROCESS_MMI, 0, APPI_STK_CONTROL_BY_SIM_IND, &m->s_Header.s_FsmHeader);
  }
  ConfirmToAcc(r.v_RestrictionType, r.u_RestrictionData);
}

// Carries a modified request as well as a forbidden one; the cause in the record tells them apart
// and has to be set before the call.
void RefuseToAcc() {
  Direct(PROCESS_ACC, APPI_ACC_CTRL_BY_SIM_RJT, *p_stk_SimControl);
  stk_SetFlag(STK_CMD_MODIF, false);
}

// Without both, a USSD request can only be shown to the card as an SS string, or not at all.
bool UssdObjectAvailable() { return stk_Announces(k_stk_AlphaUssdInCc) && Offered(STK_ROW_USSD_IN_CC); }

bool FillLocation(t_stk_EnvelopesToSend* pp_Env) {
  // The three network bytes start as FF and stay so when the codes do not convert to exactly three
  // bytes.
  u8 al_Loc[7] = {0xFF, 0xFF, 0xFF};
  u8 vl_Length = 0;
  u8 al_Plmn[3];
  upv3_51SavePlmnElements(s_stk_LocalInformation.v_Mcc, s_stk_LocalInformation.v_Mnc, &vl_Length, al_Plmn);
  if (vl_Length == 3) std::memcpy(al_Loc, al_Plmn, 3);
  // Area code and cell identity follow with the high byte first, in bytes 3 to 6.
  rtk_PutBe16(al_Loc + 3, s_stk_LocalInformation.v_Lac);
  rtk_PutBe16(al_Loc + 5, s_stk_LocalInformation.v_CellIdentity);
  return stk5_1FillTagLengthAndValue(pp_Env, STK_TAG_LOCATION, sizeof al_Loc, al_Loc);
}

// A BCD number buffer (length byte first) as an object.
bool FillBcd(t_stk_EnvelopesToSend* pp_Env, u8 vp_Tag, const u8* pp_Bcd) {
  // The length byte of the buffer is used as the object's length and is not copied into the value.
  return stk5_1FillTagLengthAndValue(pp_Env, vp_Tag, pp_Bcd[0], pp_Bcd + 1);
}

// The USSD string object: coding scheme, then the text.
bool stk5_8FillString(t_stk_EnvelopesToSend* pp_Env, t_upv_UssdString& rp_Ussd) {
  u8 al_Value[1 + 239];
  u16 n = 0;
  if (rp_Ussd.v_Alphabet == UPV_ALPHABET_UCS2) {
    // A UCS2 string in none of the three formats is a bad request.
    const u8 vl_Format = static_cast<u8>(rp_Ussd.a_UssdString[0]);
    if (vl_Format != UPV_UCS2_80 && vl_Format != UPV_UCS2_81 && vl_Format != UPV_UCS2_82) return false;
    al_Value[0] = 0x48;
    // 238 bytes are 119 whole two-byte characters, so the limit cannot split one.
    n = upv5_4AppiToUcs2WithoutTypeByte(al_Value + 1, reinterpret_cast<const u8*>(rp_Ussd.a_UssdString), 238,
                                        sizeof rp_Ussd.a_UssdString);
  } else {
    al_Value[0] = 0x44;
    // The extra byte guarantees a terminating zero even when the string fills its whole array.
    u8 al_Text[sizeof rp_Ussd.a_UssdString + 1] = {};
    std::memcpy(al_Text, rp_Ussd.a_UssdString, sizeof rp_Ussd.a_UssdString);
    const u16 vl_Chars = static_cast<u16>(strnlen(reinterpret_cast<const char*>(al_Text), sizeof al_Text));
    // Unpacked text takes one byte per character here; the smaller value keeps bytes beyond the
    // string's own length out of the object.
    n = std::min<u16>(upv0_13PCCFormattoAllGsmFormats(al_Text, al_Value + 1, 239, UPV_DCS_UNPACKED), vl_Chars);
  }
  // For an empty string a flag decides between an object with the coding scheme alone and one with
  // no value.
  if (n == 0) return stk5_1FillTagLengthAndValue(pp_Env, STK_TAG_USSD_STRING, stk_Flag(STK_EMPTY_WITH_DCS) ? 1 : 0,
                                                 al_Value);
  return stk5_1FillTagLengthAndValue(pp_Env, STK_TAG_USSD_STRING, static_cast<u16>(1 + n), al_Value);
}

}  // namespace

// Turns the stored request into the objects of the envelope: devices first, then what is being
// asked for, then the location. Returns false as soon as one object fails, and the caller then
// drops the envelope.
bool stk32_2FillSimControl(t_stk_EnvelopesToSend* pp_Env) {
  t_upv_CheckRestrictionErr& r = *p_stk_SimControl;
  t_upv_RestrictionData& d = r.u_RestrictionData;
  if (!FillDeviceIds(pp_Env, STK_DEV_TERMINAL)) return false;
  u8 al_Bcd[1 + 255];
  switch (r.v_RestrictionType) {
    case ACC_RESTRICT_CALL: {
      t_upv_BcList& l = d.s_CallRestriction.s_BcList;
      upv3_22PhoneNumberAndDtmfToBcd(&d.s_CallRestriction.s_PhoneNumAndDtmf, al_Bcd, 23);
      if (!FillBcd(pp_Env, STK_TAG_ADDRESS, al_Bcd)) return false;
      // The bearer capability is optional, and no more than 13 bytes of it are sent.
      if (l.s_BcList1.v_Length != 0 &&
          !stk5_1FillTagLengthAndValue(pp_Env, STK_TAG_CCP, std::min<u16>(l.s_BcList1.v_Length, 13),
                                       l.s_BcList1.a_Contents))
        return false;
      break;
    }
    case ACC_RESTRICT_SS:
      upv3_24SsStringToBcd(&d.s_SsRestriction.s_SsString, al_Bcd, 81);
      if (!FillBcd(pp_Env, STK_TAG_SS_STRING, al_Bcd)) return false;
      break;
    case ACC_RESTRICT_USSD:
      if (UssdObjectAvailable()) {
        if (!stk5_8FillString(pp_Env, d.s_UssdRestriction.s_UssdString)) return false;
      } else {
        char al_Text[sizeof d.s_UssdRestriction.s_UssdString.a_UssdString + 1] = {};
        std::memcpy(al_Text, d.s_UssdRestriction.s_UssdString.a_UssdString, sizeof al_Text - 1);
        // The byte in front of the digits is the number type; FF fills its place, as a USSD string
        // has none. It is counted in the length below.
        al_Bcd[0] = 0xFF;
        const u8 n = upv3_3StrToBcd(al_Text, al_Bcd + 1, 80);
        if (!stk5_1FillTagLengthAndValue(pp_Env, STK_TAG_SS_STRING, static_cast<u16>(1 + n), al_Bcd)) return false;
      }
      break;
    // Only short messages are left here, because stk32_1SimControl has turned away higher types
    // beforehand.
    default: {
      u8 al_Dest[12];
      upv3_21PhoneNumToBcd(&d.s_SmsRestriction.s_ServCentAdd, al_Bcd, 13);
      upv3_21PhoneNumToBcd(&d.s_SmsRestriction.s_DestAdd, al_Dest, sizeof al_Dest);
      // Both addresses use the same tag, so only their order tells them apart: service centre
      // first, destination second.
      if (!FillBcd(pp_Env, STK_TAG_ADDRESS, al_Bcd) || !FillBcd(pp_Env, STK_TAG_ADDRESS, al_Dest)) return false;
      break;
    }
  }
  if (stk_Announces(k_stk_CellIdInCc) && !FillLocation(pp_Env)) return false;
  if (r.v_RestrictionType == ACC_RESTRICT_CALL) {
    // The second capability goes behind the location, apart from the first one.
    const t_upv_Bc& b = d.s_CallRestriction.s_BcList.s_BcList2;
    if (b.v_Length != 0 &&
        !stk5_1FillTagLengthAndValue(pp_Env, STK_TAG_CCP, std::min<u16>(b.v_Length, 13), b.a_Contents))
      return false;
  }
  return true;
}

// Decides whether the card has to be asked about a call, an SS or USSD request or a short message.
// If not, or if the envelope cannot be built, the request is confirmed unchanged, so a lack of
// memory does not block the user.
const t_OperationDescriptor* stk32_1SimControl(t_RtkObject* pp_Object) {
  upv0_30StoreRcvMsg(pp_Object, &s_stk_RcvObject);
  auto q = upv_Body<t_upv_CheckRestrictionReq>(Msg(pp_Object));
  // An unknown type is let through and traced; the code below relies on the type being in range.
  if (q.v_RestrictionType > ACC_RESTRICT_SMS) {
    stk_Gd(STK_GD_RESTRICTION_TYPE);
    ConfirmToAcc(q.v_RestrictionType, q.u_RestrictionData);
    return a_stk_Idle;
  }
  bool vl_AtOnce = false;
  if (q.v_RestrictionType == ACC_RESTRICT_CALL) {
    // With redial control announced, each new call is saved and a redial starts again from that
    // copy, so the card is asked about the saved request. Without it, a redial is confirmed
    // without asking.
    if (stk_Announces(k_stk_CallCtrlRedial)) {
      if (q.v_RestrictionCmd != REDIAL_CMD) {
        stk32_5SaveParameters(q);
      } else if (p_stk_SimControlRedial != nullptr) {
        q.v_RestrictionType = p_stk_SimControlRedial->v_RestrictionType;
        q.u_RestrictionData.s_CallRestriction = p_stk_SimControlRedial->u_RestrictionData.s_CallRestriction;
      }
    } else {
      vl_AtOnce = q.v_RestrictionCmd == REDIAL_CMD;
    }
  }
  // No record means that the card's answer could not be applied later, so the card is not asked.
  if (!stk32_3SaveSimControlParam(q)) {
    ConfirmToAcc(q.v_RestrictionType, q.u_RestrictionData);
    return a_stk_Idle;
  }
  const u8 t = q.v_RestrictionType;
  // The envelope is skipped for a USSD request of type 1 that has no object of its own, and for
  // services whose control was not announced. Short messages have an announcement separate from
  // the others.
  vl_AtOnce = vl_AtOnce ||
              (t == ACC_RESTRICT_USSD && q.u_RestrictionData.s_UssdRestriction.v_UssdType == 1 &&
               !UssdObjectAvailable()) ||
              (t != ACC_RESTRICT_SMS && !stk_Announces(k_stk_CallControl)) ||
              (t == ACC_RESTRICT_SMS && !stk_Announces(k_stk_MoSmControl));
  t_stk_EnvelopesToSend* e = nullptr;
  if (!vl_AtOnce) {
    e = stk30_3EnvelopeInit(STK_ENV_GROUP, t == ACC_RESTRICT_SMS ? STK_ENV_MO_SMS_CONTROL : STK_ENV_CALL_CONTROL);
    if (e != nullptr && !stk32_2FillSimControl(e)) {
      stk_Gd(STK_GD_BAD_REQUEST | (APPI_ACC_CTRL_BY_SIM_IND & 0xFF));
      stk30_8FreeEnvelope(e);
    }
  }
  if (e == nullptr) {
    // The confirmation reads the record, so it must be sent before the record is freed.
    ConfirmToAcc(t, p_stk_SimControl->u_RestrictionData);
    upv0_22FreeBuffer(&p_stk_SimControl);
    return a_stk_Idle;
  }
  return stk30_5SendEnvelope(e);
}

// ---------------------------------------------------------------- answers

namespace {
// With these status bytes the request is carried out as if the card had agreed; other errors lead
// to a refusal.
bool FailOpen(u8 vp_Sw1) {
  return vp_Sw1 == 0x6F || vp_Sw1 == 0x92 || vp_Sw1 == 0x9F || vp_Sw1 == 0x67 || vp_Sw1 == 0x6B || vp_Sw1 == 0x6E;
}
}  // namespace

// Applies the card's answer to the stored request and tells ACC the result. Empty data means
// consent without changes. Without a record there is nobody to answer.
void stk30_6SimControlReaction(const u8* pp_Data, u16 vp_Length) {
  t_upv_CheckRestrictionErr* r = p_stk_SimControl;
  if (r == nullptr) return;
  if (vp_Length == 0) {
    stk5_4SendControlBySimInd();
  } else {
    // The scan writes the card's changes straight into the record. The copy is needed to undo them
    // and to know the original type.
    const t_upv_CheckRestrictionErr sl_Copy = *r;
    const u8 vl_Result = stk4_1ScanSimCommand(pp_Data, vp_Length, STK4_MODE_CONTROL);
    // The first byte without its top bit is the verdict: 0 allowed, 1 not allowed, other values
    // allowed with modifications.
    const u8 vl_Answer = pp_Data[0] & 0x7F;
    const u8 vl_Ccp = stk_CcpFound();
    const bool vl_Repeat = (s_stk_Flags.v_Byte1 & STK_BC_REPEAT_IND_FOUND) != 0;
    // An answer is also rejected when it gives two capabilities without a repeat indicator, or
    // changes a short message without naming both addresses.
    const bool vl_NotUnderstood =
        (vl_Result != STK4_OK && vl_Result != STK4_PARTIAL) || stk_Flag(STK_UCS2_ERROR) ||
        (r->v_RestrictionType == ACC_RESTRICT_CALL && !vl_Repeat && vl_Ccp == 2) ||
        (r->v_RestrictionType == ACC_RESTRICT_SMS && vl_Answer == 0x02 &&
         (s_stk_Flags.v_Byte1 & STK_TWO_ADDRESS_FOUND) == 0);
    if (vl_NotUnderstood) {
      // The flag would otherwise spoil the judgement of the next answer.
      stk_SetFlag(STK_UCS2_ERROR, false);
      *r = sl_Copy;
      // Set after the restore, which would overwrite it.
      r->v_Cause = STK_CAUSE_NOT_UNDERSTOOD;
      RefuseToAcc();
    } else if (vl_Answer == 0x00) {
      stk5_4SendControlBySimInd();
    } else {
      if (r->v_RestrictionType == ACC_RESTRICT_CALL) {
        t_upv_BcList& l = r->u_RestrictionData.s_CallRestriction.s_BcList;
        // An SS or USSD request has become a call. The capability fields hold nothing meant for a
        // call, so they are cleared unless the card supplied some.
        if (sl_Copy.v_RestrictionType != ACC_RESTRICT_CALL && vl_Ccp == 0) {
          l.v_RepeatIndicator = 0;
          std::memset(&l.s_BcList1, 0, sizeof l.s_BcList1);
          std::memset(&l.s_BcList2, 0, sizeof l.s_BcList2);
        } else if (vl_Ccp == 1) {
          // With a single capability from the card, the second one of the old request no longer
          // applies, and neither does the repeat indicator.
          l.v_RepeatIndicator = 0;
          std::memset(&l.s_BcList2, 0, sizeof l.s_BcList2);
        } else if (vl_Repeat && vl_Ccp != 2) {
          // A repeat indicator makes sense only with two capabilities.
          l.v_RepeatIndicator = 0;
        }
      }
      r->v_Cause = vl_Answer == 0x01 ? STK_CAUSE_NOT_ALLOWED : STK_CAUSE_MODIFIED;
      RefuseToAcc();
    }
  }
  // Each path above has sent its message by now, so the record can go.
  upv0_22FreeBuffer(&p_stk_SimControl);
}

const t_OperationDescriptor* stk30_2SimEnvelopeCnf(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  // With a terminal response under way, this confirmation is not taken as the envelope's; the
  // default handler deals with it.
  if (v_stk_TrPending) return stk5_9SemEvtDefault(pp_Object);
  const auto c = upv_Body<t_sap_EnvelopeCnf>(m);
  // The smallest of three values: the length stated, the size of the array and the bytes that
  // really arrived.
  const u16 vl_Length =
      std::min<u16>({c.v_LengthData, sizeof c.a_AckData, Carried(m, offsetof(t_sap_EnvelopeCnf, a_AckData))});
  // Taken before the envelope is freed. 0 stands for no envelope outstanding and leads to the
  // default case.
  const u8 vl_Tag = p_stk_MessageSent != nullptr ? v_stk_CurrentEnvCommandTag : u8{0};
  FreeEnvelope();
  switch (vl_Tag) {
    case STK_ENV_SMS_PP:
      // The card accepted the envelope but reports a download error; its data goes out with the
      // rejection.
      if (c.v_MoreInfo == MORE_INFO_DOWNLOAD_ERROR) {
        PpRjt(ACC_CAUSE_SELECT_SIM, CAUSE_DOWNLOAD_ERROR, c.a_AckData, vl_Length);
      } else {
        t_spm_AppiSmsPpDownloadRsp r{};
        u16 n = vl_Length;
        if (n > ACK_MAX) {
          stk_Gd(STK_GD_DATA_CUT);
          n = ACK_MAX;
        }
        r.s_SimAck.v_LengthAck = static_cast<u8>(n);
        std::memcpy(r.s_SimAck.a_DataAck, c.a_AckData, n);
        Direct(PROCESS_SPM, APPI_SMS_PP_DATA_DOWNLOAD_RSP, r);
      }
      // The envelope was only an interruption, so the state it was sent from is resumed.
      return p_stk_State;
    case STK_ENV_CB:
      return p_stk_State;
    case STK_ENV_MENU: {
      t_stk_AppiMenuSelectionCnf r{};
      // Tells the requester that the card has a command waiting, so more is to follow the
      // selection.
      r.v_ProactiveNext = c.v_ProactiveSession == SW1_PROACTIVE_PENDING ? 1 : 0;
      ToRequester(APPI_STK_MENU_SELECTION_CNF, r);
      return p_stk_State;
    }
    case STK_ENV_CALL_CONTROL:
    case STK_ENV_MO_SMS_CONTROL:
      stk30_6SimControlReaction(c.a_AckData, vl_Length);
      // Control ends in the idle state instead of the remembered one.
      return a_stk_Idle;
    default:
      stk_Gd(STK_GD_ENVELOPE_TAG | (m->v_OperationType & 0xFF));
      return p_stk_State;
  }
}

// stk5_19EnvelopeErrorManagement
const t_OperationDescriptor* stk30_1SimEnvelopeErr(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  if (v_stk_TrPending) return stk5_9SemEvtDefault(pp_Object);
  const auto e = upv_Body<t_sap_MobiErr>(m);
  const u8 vl_Tag = p_stk_MessageSent != nullptr ? v_stk_CurrentEnvCommandTag : u8{0};
  FreeEnvelope();
  // A busy card is not traced. The trace holds the low half of the tag and of the status byte: 3
  // and 0x6F give 3F in the low byte.
  if (e.v_Sw1 != SW1_BUSY) stk_Gd(STK_GD_ENVELOPE_ERR | (vl_Tag & 0x0F) << 4 | (e.v_Sw1 & 0x0F));
  switch (vl_Tag) {
    case STK_ENV_SMS_PP:
      // The cause is decoded from the whole message, and there is no card data to pass on.
      PpRjt(e.v_CauseSelect, upv0_90DecodeSimErrorCause(m), nullptr, 0);
      break;
    case STK_ENV_MENU:
      MenuErr();
      break;
    case STK_ENV_CALL_CONTROL:
    case STK_ENV_MO_SMS_CONTROL:
      // Without a record there is no request left to confirm or refuse.
      if (p_stk_SimControl == nullptr) break;
      if (FailOpen(e.v_Sw1)) {
        stk5_4SendControlBySimInd();
      } else {
        // The decoded cause replaces the 0 set when the record was made and goes out with the
        // refusal.
        p_stk_SimControl->v_Cause = upv0_90DecodeSimErrorCause(m);
        RefuseToAcc();
      }
      upv0_22FreeBuffer(&p_stk_SimControl);
      break;
    default:
      break;
  }
  return p_stk_State;
}

const t_OperationDescriptor* stk30_9SmartCardAvailableInfoInd(t_RtkObject*) {
  // An outstanding envelope already keeps the card's answer awaited, so no second request is
  // started.
  if (p_stk_MessageSent != nullptr) return nullptr;
  t_sap_SmartCardAvailableReq r{};
  r.v_SmartCardAvailable = 0;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_STK), rtk_MakeIdentity(0, PROCESS_SAP),
              MOBI_SAP_SMART_CARD_AVAILABLE_INFO_REQ, r);
  return a_stk_SIMWait;
}

// Only the answer to stk30_9's request ends the wait: an envelope or a
// terminal response still outstanding keeps it.
const t_OperationDescriptor* stk30_10SmartCardAvailableInfoCnf(t_RtkObject* pp_Object) {
  if (p_stk_MessageSent != nullptr || v_stk_TrPending) return stk5_9SemEvtDefault(pp_Object);
  return a_stk_Idle;
}
