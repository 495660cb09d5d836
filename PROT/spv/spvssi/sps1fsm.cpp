// Supplementary-services supervisor, process SPS: the start-up step and
// the CPHS forwarding flags, the requests and their restriction check, the
// exchange with the stack (operations, passwords, USSD), the network's own
// USSD, session end and clearing, and the state tables.
#include <algorithm>
#include <cstring>

#include "accessi.h"
#include "din3gd.h"
#include "guf.h"
#include "hfda.h"
#include "rapi.h"
#include "sapi.h"
#include "smmi.h"
#include "sps0int.h"

namespace {

enum : u8 { MODULE = 107, EF_CFF = 47, INIT_CFF = 30, SERVICE_BLOC = 8, NB_ANSWER_NONE = 0 };
// A CPHS flag is one nibble, 0xA for active and 0x5 for not active, so NIBBLES_NOT_ACTIVE is one
// file byte with both of its services not active.
enum : u8 { CPHS_ACTIVE = 0xA, CPHS_NOT_ACTIVE = 0x5, NIBBLES_NOT_ACTIVE = 0x55 };
enum : u8 { COMP_INVOKE = 161, COMP_RESULT = 162, COMP_ERROR = 163 };
enum : u8 { OP_GET_PASSWORD = 18, OP_USSD_DATA = 19, OP_FORWARD_CHECK = 38, OP_USSD_REQUEST = 59, OP_USSD_NETWORK = 60,
            OP_USSD_NOTIFY = 61 };
enum : u8 { OWN_CAUSE_SELECT = 16, CAUSE_NOT_USABLE = 1, CAUSE_BAD_PASSWORD = 168, TOOLKIT_CAUSE_SELECT = 18 };
enum : u8 { RESTRICTION_CALL = 0, RESTRICTION_SS = 1, RESTRICTION_USSD = 2 };
enum : u8 { GUIDANCE_BAD_PASSWORD = 3, GUIDANCE_BAD_FORMAT = 4 };
enum : u16 { BLOCK_CFU = 0x0F3E, CLEAR_TICKS = 109 };
// Each identifier leaves its low byte free; the reported value is ORed into it, so a component of
// 0xA3 is reported as 0x6B0403A3.
enum : u32 { GD_USSD_RESULT = 0x6B040300, GD_RESTRICTION_TYPE = 0x6B050100 };
constexpr t_TimerID k_ClearTimer = rtk_TimerIdentity(0, PROCESS_SPS, APPI_SS_CLEAR_TIMER);

// The request being served and its context.
struct t_sps_CurrCtxt {
  // Who sent the request. ToRequester addresses replies from this copy, so it must be stored
  // before a reply or an error is built.
  t_upv_RcvObject s_FsmMessage;
  t_OperationType v_RequestOp;
  u8 v_SsCode, v_BasicServiceCode;
  // Four characters and a closing 0 each. The index equals the guidance value the network sends
  // with its password demand (0, 1 or 2), so the order must not change.
  char a_Password[3][5];  // old, new, new again; "" once sent
  u8 v_OperationType;
};
struct t_sps_AppiSsCodeCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_SsCode;
};
struct t_sps_CfuFlags {
  u8 v_VoiceCallsLine1, v_VoiceCallsLine2, v_FaxCalls, v_DataCalls, v_FileLength;
};

t_sps_CurrCtxt s_sps_CurrCtxt;
// The whole request as received, kept from sps1_6CheckRestrictions until the restriction check
// answers; only then do sps1_14SendSsCommand and sps1_102SendSsCommand read the text or the number
// from it.
t_upv_AppiSsRestriction s_sps_MmiCommandSave;
// The four nibbles of EF CFF as last read or changed. v_FileLength is the length found at the
// read, held to 255, and goes along with each update request.
t_sps_CfuFlags s_sps_CfuFlags;
bool v_ConfWaited, v_InitFailed;
t_MsgHeader s_InitRequest;
// What the router returned when a USSD of the network was last passed to the MMI. Not zero means
// that the network is still owed an answer; the answer handlers and the clearing both test it and
// set it back.
u8 v_sps_NbAnswerWaited;
// The USSD text last sent, kept for one retry.
bool v_sps_UssdKept;
t_upv_UssdString s_sps_UssdSent;
// Kept apart from the request's own sender, because the process asking for the clearing may be
// another one and is answered only when the timer ends.
t_upv_RcvObject s_sps_ClearRequester;

const t_MsgHeader* Msg(const t_RtkObject* o) { return o->u_ReceivedObj.p_MessageAddress; }
// A state is the address of its table, so comparing the active table with ar_sps_Idle tells
// whether an operation is running.
bool Idle() {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_9GetActiveProcessState(PROCESS_SPS, &s);
  return s == ar_sps_Idle;
}

// ---------------------------------------------------------------- sending

template <typename T>
void ToRequester(t_OperationType vp_Op, T* pp_Msg) {
  // The length comes from the message type, so T must be the exact structure of the operation
  // sent.
  pp_Msg->s_Header.s_FsmHeader.v_Length = sizeof(T);
  rap1_01SendAppiMessage(PROCESS_SPS, 0, s_sps_CurrCtxt.s_FsmMessage.v_ProcessName,
                         s_sps_CurrCtxt.s_FsmMessage.v_ProcessInst, vp_Op, &pp_Msg->s_Header.s_FsmHeader);
}
template <typename T>
u8 ToMmi(t_OperationType vp_Op, T* pp_Msg) {
  pp_Msg->s_Header.s_FsmHeader.v_Length = sizeof(T);
  // The router's result matters to sps4_2FacilityInd, which keeps it as the number of answers
  // awaited.
  return rap1_01SendAppiMessage(PROCESS_SPS, 0, PROCESS_MMI, 0, vp_Op, &pp_Msg->s_Header.s_FsmHeader);
}
void EmptyToMmi(t_OperationType vp_Op) {
  if (auto* m = rtk_NewMsg<t_upv_AppiMsgHeader>(); m != nullptr) {
    m->s_FsmHeader.v_Length = sizeof *m;
    rap1_01SendAppiMessage(PROCESS_SPS, 0, PROCESS_MMI, 0, vp_Op, &m->s_FsmHeader);
  }
}

// Puts the parameters directly behind the message header and sends both to the router CMR. Null
// parameters are allowed with length 0, as the clear request uses. Without memory nothing is sent.
void Capi(t_OperationType vp_Op, const u8* pp_Params, u16 vp_Length) {
  auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + vp_Length));
  if (m == nullptr) return;
  if (vp_Length > 0) std::memcpy(m + 1, pp_Params, vp_Length);
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SPS), rtk_MakeIdentity(0, PROCESS_CMR), vp_Op, m);
}

bool FromToolkit() { return s_sps_CurrCtxt.s_FsmMessage.v_ProcessName == PROCESS_STK; }

// A CAPI message from the CM router: its parameters (null when absent or
// undecodable) and their first bytes (0 then).
struct t_Capi {
  T_capi_decode_table t{};
  bool ok;
  t_Capi(t_OperationType vp_Op, const t_MsgHeader* pp_Msg) : ok(guf3_1CapiDecodeMsg(vp_Op, pp_Msg, &t)) {}
  // A message that did not decode gives null for each parameter, so handlers can test parameters
  // without looking at ok first.
  const u8* P(u16 n) const { return ok ? guf3_3CapiGetParameter(n, &t) : nullptr; }
  // Gives 0 for an absent parameter, which cannot be told from a real 0; sps4_1FacilityCnf
  // therefore also tests ok.
  u8 Byte(u16 n) const { return P(n) != nullptr ? P(n)[0] : u8{0}; }
};

// ---------------------------------------------------------------- services and flags

u8 sps1_114GetServiceInfo() {
  // Reading is tested before writing, and the first refusal is the result. Only when reading is
  // granted does the answer depend on the write access. A failed start-up overrules both.
  if (v_InitFailed) return CAUSE_NOT_USABLE;
  const u8 vl_Read = upv1_13TestAllAccessFiles(EF_CFF);
  if (!upv_AccessGranted(vl_Read)) return vl_Read;
  return upv1_13TestAllAccessFiles(u16{EF_CFF} | UPV_ACCESS_WRITE);
}

void ServicesTo(t_OperationType vp_Op, bool vp_ToRequester) {
  auto* m = rtk_NewMsg<t_upv_AppiServicesCnf>();
  if (m == nullptr) return;
  m->v_ServiceBloc = SERVICE_BLOC;
  m->a_AccConditions[0] = sps1_114GetServiceInfo();
  if (vp_ToRequester) ToRequester(vp_Op, m);
  else ToMmi(vp_Op, m);
}

void StoreCfu(u8 vp_Byte) {
  // v_hee_CFU is the block's first byte.
  u8* b = hfd2_30ReadBlockNameInRamImage(BLOCK_CFU);
  if (b == nullptr) return;
  b[0] = vp_Byte;
  hfd2_31SaveBlockNameInRamImage(BLOCK_CFU, b);
}

u8 CfuByte0() { return static_cast<u8>(s_sps_CfuFlags.v_VoiceCallsLine2 << 4 | s_sps_CfuFlags.v_VoiceCallsLine1); }
u8 CfuByte1() { return static_cast<u8>(s_sps_CfuFlags.v_DataCalls << 4 | s_sps_CfuFlags.v_FaxCalls); }

// sps4_122SetCfuInfo: the nibble of a basic service; true when it changed.
bool sps4_122SetCfuInfo(u8 vp_BasicService, u8 vp_Nibble) {
  // Picks the nibble that belongs to the service, then compares before it stores, so that an
  // unchanged flag causes no file write. A service without a nibble changes nothing and returns
  // false.
  u8* p = nullptr;
  switch (vp_BasicService) {
    case SPS_BS_TELEPHONY: p = &s_sps_CfuFlags.v_VoiceCallsLine1; break;
    case 89: p = &s_sps_CfuFlags.v_VoiceCallsLine2; break;
    case 13: p = &s_sps_CfuFlags.v_FaxCalls; break;
    case 12: p = &s_sps_CfuFlags.v_DataCalls; break;
    default: return false;
  }
  const bool vl_Changed = *p != vp_Nibble;
  *p = vp_Nibble;
  return vl_Changed;
}

// sps4_120UpdateCfuFile: the flags after a forwarding result; true when
// EF CFF is being written.
bool sps4_120UpdateCfuFile(const t_sps_AppiSsCnf& c) {
  // Collects the changes over all features and asks for one file write at the end. The caller must
  // wait in ar_sps_SaveCfuFile only when the result is true, because only then is a SIM answer to
  // come.
  bool vl_Changed = false;
  for (u8 i = 0; i < c.v_NumberOfSSFeatures; ++i) {
    const t_sps_FeatureStruct& f = c.a_Feature_Ss[i];
    // Status 2 from sps4_111SsStatus also counts as active here, since only 0 clears the flag.
    const bool vl_Active = f.v_SsStatus != 0;
    const u8 n = vl_Active ? CPHS_ACTIVE : CPHS_NOT_ACTIVE;
    switch (f.v_BasicServiceCode) {
      case 0:
        // The operator |= on bool still calls the function when vl_Changed is already true; a
        // short-circuit || would leave the later nibbles without their new value.
        vl_Changed |= sps4_122SetCfuInfo(13, n);
        vl_Changed |= sps4_122SetCfuInfo(12, n);
        vl_Changed |= sps4_122SetCfuInfo(SPS_BS_TELEPHONY, n);
        if (!vl_Active) vl_Changed |= sps4_122SetCfuInfo(89, n);
        break;
      case 10:
        vl_Changed |= sps4_122SetCfuInfo(13, n);
        vl_Changed |= sps4_122SetCfuInfo(12, n);
        vl_Changed |= sps4_122SetCfuInfo(SPS_BS_TELEPHONY, n);
        break;
      case SPS_BS_ALL_SPEECH: vl_Changed |= sps4_122SetCfuInfo(SPS_BS_TELEPHONY, n); break;
      default: vl_Changed |= sps4_122SetCfuInfo(f.v_BasicServiceCode, n); break;
    }
  }
  // The flags in memory are already updated at this point; a refused write access only keeps them
  // from the RAM image and the SIM.
  if (!vl_Changed || !upv_AccessGranted(upv1_13TestAllAccessFiles(u16{EF_CFF} | UPV_ACCESS_WRITE))) return false;
  StoreCfu(CfuByte0());
  const u8 al_Data[2] = {CfuByte0(), CfuByte1()};
  return upv1_16SimAllowedBinaryUpdReq(PROCESS_SPS, EF_CFF, 2, al_Data, s_sps_CfuFlags.v_FileLength);
}

// ---------------------------------------------------------------- errors

// sps4_131SendErrorMsg: the operation's error to the requester.
void sps4_131SendErrorMsg(u8 vp_CauseSelect, u8 vp_Cause, u8 vp_Type, const t_upv_CheckRestrictionErr* pp_Check) {
  // Has two sources. With pp_Check the error describes what the restriction check returned, by its
  // type; without it the error is filled from the current request's context. Either way it goes to
  // the requester as the error that belongs to the request operation.
  auto* e = rtk_NewMsg<t_sps_SsCommandErr>();
  if (e == nullptr) return;
  // Clears all but the header. The texts copied below rely on it for their closing 0.
  std::memset(reinterpret_cast<u8*>(e) + sizeof e->s_Header, 0, sizeof *e - sizeof e->s_Header);
  e->v_CauseSelect = vp_CauseSelect;
  e->v_Cause = vp_Cause;
  e->v_RestrictionType = vp_Type;
  e->s_AlphaId = {0, UPV_ALPHABET_8BIT, {}};
  t_upv_AppiSsRestriction& d = e->u_RestrictionData.s_Ss;
  if (pp_Check != nullptr) {
    if (pp_Check->s_AlphaId.v_Presence != 0) e->s_AlphaId = pp_Check->s_AlphaId;
    const t_upv_RestrictionData& r = pp_Check->u_RestrictionData;
    switch (vp_Type) {
      case RESTRICTION_CALL: {
        t_upv_AppiCallRestriction& c = e->u_RestrictionData.s_Call;
        char al_Dtmf[45] = {};
        upv0_63PhoneNumAndDtmfStringToDecodedFormat(&r.s_CallRestriction.s_PhoneNumAndDtmf, &c.v_ClirSelect,
                                                    &c.s_CalledNumber, al_Dtmf);
        // Copies one byte less than the buffer holds, so the last byte stays 0 from the clearing
        // above.
        std::memcpy(c.a_DtmfBuffer, al_Dtmf, sizeof c.a_DtmfBuffer - 1);
        c.s_BcList = r.s_CallRestriction.s_BcList;
        break;
      }
      case RESTRICTION_SS: {
        // One byte longer than the source and filled with 0, so the string is ended even when it
        // uses its whole field.
        char al_Text[sizeof r.s_SsRestriction.s_SsString.a_SsString + 1] = {};
        std::memcpy(al_Text, r.s_SsRestriction.s_SsString.a_SsString, sizeof al_Text - 1);
        // The check returns a string, and parsing it rebuilds the command structure for the
        // requester. A string that is no valid command is reported as USSD instead.
        if (sps3_1CheckGsmString(al_Text, &d) != SPS_VALID) e->v_RestrictionType = RESTRICTION_USSD;
        break;
      }
      case RESTRICTION_USSD:
        d.v_OperationType = SPS_OP_USSD;
        d.u_AppiCommands.s_Ussd.v_UssdType = r.s_UssdRestriction.v_UssdType;
        d.u_AppiCommands.s_Ussd.s_UssdString = r.s_UssdRestriction.s_UssdString;
        d.u_AppiCommands.s_Ussd.s_UssdString.a_UssdString[sizeof r.s_UssdRestriction.s_UssdString.a_UssdString - 1] = 0;
        break;
      default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_RESTRICTION_TYPE | vp_Type); break;
    }
  } else {
    d.v_OperationType = s_sps_CurrCtxt.v_OperationType;
    // A USSD request has no service code, so the context's v_SsCode means nothing for it and is
    // left out; a password registration has a service code but no basic service.
    if (d.v_OperationType != SPS_OP_USSD) d.u_AppiCommands.s_Erasure.v_SsCode = s_sps_CurrCtxt.v_SsCode;
    if (d.v_OperationType != SPS_OP_USSD && d.v_OperationType != SPS_OP_REGISTER_PASSWORD)
      d.u_AppiCommands.s_Erasure.v_BasicServiceCode = s_sps_CurrCtxt.v_BasicServiceCode;
  }
  ToRequester(sps_Err(s_sps_CurrCtxt.v_RequestOp), e);
}

// ---------------------------------------------------------------- stack messages

// sps2_106SendUssdToProtocol: the USSD request, 59 or 19 for a retry.
bool sps2_106SendUssdToProtocol(u8 vp_Scheme, u8 vp_Alphabet, const char* pp_Text, bool vp_Retry) {
  // The first two bytes are component and operation, the next five are absent parameters (length
  // 0). The formatter writes scheme and text from byte 7 and gives their length in n. If it
  // refuses the text, nothing is sent and the caller gets false.
  u8 al_Params[2 + 5 + 3 + 160] = {COMP_INVOKE, vp_Retry ? OP_USSD_DATA : OP_USSD_REQUEST, 0, 0, 0, 0, 0};
  u16 n = 0;
  if (!sps2_104FormatUssd(vp_Scheme, vp_Alphabet, pp_Text, al_Params + 7, &n)) return false;
  Capi(CAPI_SS_FACILITY_REQ, al_Params, static_cast<u16>(7 + n));
  return true;
}

// sps1_102SendSsCommand: the operation as the stack takes it.
void sps1_102SendSsCommand() {
  // Each optional parameter is a length byte followed by its value, and 0 means absent. The
  // receiver finds parameters by their place, so an unused one still needs its 0. An activation
  // with a service code and no basic service gives {161, operation, 1, code, 0, 0, 0, 0, 0, 0},
  // ten bytes.
  u8 p[2 + 2 + 3 + 1 + 22 + 1 + 24 + 2 + 2] = {};
  u16 n = 0;
  p[n++] = COMP_INVOKE;
  p[n++] = s_sps_CurrCtxt.v_OperationType;
  if (s_sps_CurrCtxt.v_SsCode != SPS_SS_NONE) {
    p[n++] = 1;
    p[n++] = s_sps_CurrCtxt.v_SsCode;
  } else {
    p[n++] = 0;
  }
  const t_sps_BsCode b = s_sps_CurrCtxt.v_BasicServiceCode != SPS_BS_NONE
                             ? sps3_11ConvertBsCode(s_sps_CurrCtxt.v_BasicServiceCode)
                             : t_sps_BsCode{255, 255};
  // Kind 255 stands for no basic service, whether none was requested or the conversion itself gave
  // 255; both are sent as absent.
  if (b.v_Kind != 255) {
    p[n++] = 2;
    p[n++] = b.v_Kind;
    p[n++] = b.v_Code;
  } else {
    p[n++] = 0;
  }
  if (s_sps_CurrCtxt.v_OperationType == SPS_OP_REGISTER) {
    t_upv_AppiRegistrationReq& r = s_sps_MmiCommandSave.u_AppiCommands.s_Registration;
    u8 al_Bcd[22];
    const u8 vl_Bcd = upv3_21PhoneNumToBcd(&r.s_PhoneNumber, al_Bcd, sizeof al_Bcd);
    p[n++] = vl_Bcd;
    // The first byte of al_Bcd is skipped, because the length has just been written to the
    // message.
    std::memcpy(p + n, al_Bcd + 1, vl_Bcd);
    n = static_cast<u16>(n + vl_Bcd);
    p[n++] = 0;  // subaddress: none
    if (r.v_NoReplyTimer != SPS_NO_TIME) {
      p[n++] = 1;
      p[n++] = r.v_NoReplyTimer;
    } else {
      p[n++] = 0;
    }
  } else {
    // Only a registration carries number, subaddress and no-reply time; for other operations these
    // three places are filled as absent.
    p[n++] = 0;
    p[n++] = 0;
    p[n++] = 0;
  }
  p[n++] = 0;
  p[n++] = 0;
  Capi(CAPI_SS_FACILITY_REQ, p, n);
}

void FacilityRsp(const u8* pp_Params, u16 vp_Length) { Capi(CAPI_SS_FACILITY_RSP, pp_Params, vp_Length); }

// A password to the network: {162, 18, absent, absent, four characters}.
void SendPassword(const char* pp_Password) {
  // The four characters follow their length byte 4; the closing 0 of the stored password is not
  // sent. The caller must supply at least four bytes.
  u8 p[4 + 1 + 4] = {COMP_RESULT, OP_GET_PASSWORD, 0, 0, 4};
  std::memcpy(p + 5, pp_Password, 4);
  FacilityRsp(p, sizeof p);
}

// The USSD answer of an application or an empty one: {component, operation,
// scheme, text, no password}.
void UssdRsp(u8 vp_Component, u8 vp_OperationOrCause, u8 vp_Alphabet, u8 vp_Scheme, const char* pp_Text) {
  // Serves results and errors alike: with COMP_ERROR the second byte is the cause, otherwise the
  // operation. A text that cannot be formatted sends no answer.
  u8 p[2 + 3 + 160 + 1] = {vp_Component, vp_OperationOrCause};
  u16 n = 0;
  if (!sps2_104FormatUssd(vp_Scheme, vp_Alphabet, pp_Text, p + 2, &n)) return;
  p[2 + n] = 0;  // no password: the entity reads every parameter of the answer
  FacilityRsp(p, static_cast<u16>(2 + n + 1));
}

// ---------------------------------------------------------------- results

u8 sps4_111SsStatus(const u8* pp_Status, u8 vp_SsCode) {
  // Without a status from the network the result follows from the operation: 0 after a
  // deactivation or an erasure, 1 after the others.
  if (pp_Status == nullptr || pp_Status[0] == 0)
    return s_sps_CurrCtxt.v_OperationType == SPS_OP_DEACTIVATE || s_sps_CurrCtxt.v_OperationType == SPS_OP_ERASE ? 0
                                                                                                                : 1;
  // The SS-Status bits are 1 active, 2 registered, 4 provisioned and 8 quiescent. The result is 0
  // unless the first three are all set, else 2 with quiescent and 1 without: 0x06 gives 0, 0x07
  // gives 1 and 0x0F gives 2.
  u8 s = pp_Status[1];
  auto In = [vp_SsCode](u8 vp_Row) {
    // Looks the service up in one row of the string grammar; the entry with SPS_SS_NONE ends the
    // list, so a row without it would be read past its end.
    for (const t_sps_CodeEntry* e = ar_sps_GsmStringFormat[vp_Row].p_Codes; e->v_SsCode != SPS_SS_NONE; ++e)
      if (e->v_SsCode == vp_SsCode) return true;
    return false;
  };
  if (!In(4) && !In(5)) s |= 1;  // cannot be activated
  // A bit the service cannot have is taken as set, so that it does not hold the result at 0. A
  // service that cannot be registered and reports 0x05 becomes 0x07 and counts as active.
  if (!In(1)) s |= 2;            // cannot be registered
  if ((s & 7) != 7) return 0;
  return (s & 8) ? 2 : 1;
}

}  // namespace

// The forwarding-feature list: {count, elements}, each {length, ...}.
u8 sps4_112FeatureList(const u8* pp_List, u8 vp_Status, t_sps_FeatureStruct* pp_Out) {
  // The first byte is the length of what follows, and the caller must supply a block at least that
  // long. The offsets below count from b, so b[0] is the announced number of elements and the
  // first element starts at 1.
  const u8 vl_Length = pp_List[0];
  const u8* b = pp_List + 1;
  if (vl_Length < 1) return 0;
  u16 at = 1;
  // The announced count is held to the size of pp_Out. The loop also stops when the bytes run out,
  // so the count returned can be lower than the one announced.
  const u8 vl_Count = std::min<u8>(b[0], SPS_MAX_FEATURES);
  u8 n = 0;
  for (u8 i = 0; i < vl_Count && at < vl_Length; ++i) {
    // An element ends at its own length or at the end of the list, whichever comes first. With {8,
    // 1, 6, 2, kind, code, 1, 7, 0}, vl_End is 8: the service is read at offset 2, the status 7 at
    // 5, the absent number at 7, and the rest keeps its defaults. The offsets are u16 because a
    // length byte of 255 would wrap in u8.
    const u16 vl_End = std::min<u16>(static_cast<u16>(at + 1 + b[at]), vl_Length);
    u16 k = static_cast<u16>(at + 1);
    t_sps_FeatureStruct& f = pp_Out[n];
    std::memset(&f, 0, sizeof f);
    // The defaults are set before parsing, since an element may end after any of its parameters.
    f.v_NoReplyCondTime = SPS_NO_TIME;
    f.s_LimitedPhoneNumber.v_TonNpi = UPV_TONNPI_NONE;
    f.s_LimitedPhoneNumber.v_Config = UPV_CONFIG_GIVEN;
    f.v_BasicServiceCode = SPS_BS_NONE;
    // Basic service {length, kind, code}.
    if (k < vl_End && b[k] >= 2 && k + 2u < vl_End) f.v_BasicServiceCode = sps4_110BasicServiceCode(b[k + 1], b[k + 2]);
    // Steps over the length byte and the value. An absent parameter, with length 0, still takes
    // one byte, which keeps the following ones in their places.
    if (k < vl_End) k = static_cast<u16>(k + 1 + b[k]);
    // Status {length, SS-Status}.
    f.v_SsStatus = vp_Status;
    if (k < vl_End && b[k] >= 1 && k + 1u < vl_End) {
      const u8 al_Status[2] = {1, b[k + 1]};
      // The raw bits are judged against the service of the current request, so the list must be
      // parsed before another request replaces the context.
      f.v_SsStatus = sps4_111SsStatus(al_Status, s_sps_CurrCtxt.v_SsCode);
    }
    if (k < vl_End) k = static_cast<u16>(k + 1 + b[k]);
    // Forwarded-to number {length, TON/NPI, BCD}.
    if (k < vl_End && b[k] >= 1 && k + b[k] < vl_End) {
      u8 al_Bcd[2 + 20] = {};
      // The buffer has 22 bytes, one of them the length, so at most 21 are taken. The length byte
      // is then rewritten, because the copied one may announce more than was copied.
      const u8 vl_Bcd = std::min<u8>(b[k], sizeof al_Bcd - 1);
      std::memcpy(al_Bcd, b + k, vl_Bcd + 1u);
      al_Bcd[0] = vl_Bcd;
      t_upv_PhoneNumber sl_Number{};
      upv3_20BcdToPhoneNum(al_Bcd, sizeof al_Bcd, &sl_Number, 21);
      // A number that fails the check is dropped and the feature keeps its empty number and type;
      // the feature itself still counts.
      if (upv0_62CheckPhoneNumToNetwork(sl_Number.a_PhoneNumber) == UPV_VALID) {
        f.s_LimitedPhoneNumber.v_TonNpi = sl_Number.v_TonNpi;
        std::memcpy(f.s_LimitedPhoneNumber.a_PhoneNumber, sl_Number.a_PhoneNumber, 21);
      }
    }
    if (k < vl_End) k = static_cast<u16>(k + 1 + b[k]);
    if (k < vl_End) k = static_cast<u16>(k + 1 + b[k]);  // subaddress
    if (k < vl_End && b[k] >= 1 && k + 1u < vl_End) f.v_NoReplyCondTime = b[k + 1];
    ++n;
    // Moves on by the element's announced length, not by what was parsed, so unknown parameters at
    // its end are skipped. A length beyond the list ends the loop.
    at = static_cast<u16>(at + 1 + b[at]);
  }
  return n;
}

namespace {

const t_OperationDescriptor* EndOperation() {
  // Gives up the kept USSD text, so a later error cannot start a retry of an operation that has
  // ended.
  v_sps_UssdKept = false;
  return ar_sps_Idle;
}

// ---------------------------------------------------------------- clearing

void sps1_8ClearRequest() {
  // Only starts the clearing. The state does not change here, and the requester is answered by
  // sps1_40EndTimerClearReq when the timer runs out.
  Capi(CAPI_SS_CLEAR_REQ, nullptr, 0);
  if (!Idle() && FromToolkit()) {
    const bool vl_Ussd = s_sps_CurrCtxt.v_OperationType == SPS_OP_USSD;
    // A running toolkit request is told at once that it has ended, with cause 20 for USSD and 21
    // for other operations. It must come before the timer's end, which returns to Idle without any
    // word to that requester.
    sps4_131SendErrorMsg(TOOLKIT_CAUSE_SELECT, vl_Ussd ? 20 : 21, vl_Ussd ? RESTRICTION_USSD : RESTRICTION_SS, nullptr);
    v_sps_UssdKept = false;
  }
  RtkStartTimer(k_ClearTimer, Rtk06_3DetermineTaskNumber(PROCESS_SPS), CLEAR_TICKS, RTK_TIMER_ONE_SHOT, 0);
}

void ClearAnswer(t_OperationType vp_Op) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPS),
              rtk_MakeIdentity(s_sps_ClearRequester.v_ProcessInst, s_sps_ClearRequester.v_ProcessName), vp_Op,
              t_upv_AppiMsgHeader{});
}

}  // namespace

// ---------------------------------------------------------------- handlers

namespace {

const t_OperationDescriptor* sps1_2StartInitReq(t_RtkObject* pp_Object) {
  const auto r = upv_Body<t_acc_SpvStartInitReq>(Msg(pp_Object));
  // Copied by value, because the end of start-up may be reported from a later state, on another
  // message.
  s_InitRequest = *Msg(pp_Object);
  v_ConfWaited = r.v_Confirmation == ACC_CONFIRMATION;
  v_InitFailed = false;
  // Stands for a file that is missing, refused or too short: sps1_3ReadCfuFile overwrites only the
  // nibbles it really receives.
  s_sps_CfuFlags = {CPHS_NOT_ACTIVE, CPHS_NOT_ACTIVE, CPHS_NOT_ACTIVE, CPHS_NOT_ACTIVE, 0};
  // The file is read only when it may also be written. When the access is refused or the read is
  // not accepted, start-up is confirmed at once and the process stays in Idle.
  if (upv_AccessGranted(upv1_13TestAllAccessFiles(u16{EF_CFF} | UPV_ACCESS_WRITE)) &&
      upv1_15SimAllowedBinaryReadReq(PROCESS_SPS, EF_CFF))
    return ar_sps_ReadCfuFile;
  acc3_130EndOfSpvInit(PROCESS_SPS, &s_InitRequest, v_ConfWaited ? ACC_CONFIRMATION : ACC_NO_CONFIRMATION, INIT_CFF);
  if (v_upv_PhaseCPHS != 0) StoreCfu(NIBBLES_NOT_ACTIVE);
  return nullptr;
}

const t_OperationDescriptor* sps1_3ReadCfuFile(t_RtkObject* pp_Object) {
  const t_upv_SimData d = upv_BinaryReadData(Msg(pp_Object));
  // Held to 255 because the field is one byte.
  s_sps_CfuFlags.v_FileLength = static_cast<u8>(std::min<u16>(d.v_Length, 255));
  if (d.v_Length >= 1) {
    s_sps_CfuFlags.v_VoiceCallsLine1 = d.a_Data[0] & 0x0F;
    s_sps_CfuFlags.v_VoiceCallsLine2 = d.a_Data[0] >> 4;
    StoreCfu(d.a_Data[0]);
  }
  if (d.v_Length >= 2) {
    s_sps_CfuFlags.v_FaxCalls = d.a_Data[1] & 0x0F;
    s_sps_CfuFlags.v_DataCalls = d.a_Data[1] >> 4;
  }
  acc3_130EndOfSpvInit(PROCESS_SPS, &s_InitRequest, v_ConfWaited ? ACC_CONFIRMATION : ACC_NO_CONFIRMATION, INIT_CFF);
  ServicesTo(APPI_SS_SERVICES_IND, false);
  return ar_sps_Idle;
}

const t_OperationDescriptor* sps1_4ReadCfuFileError(t_RtkObject* pp_Object) {
  StoreCfu(NIBBLES_NOT_ACTIVE);
  acc3_131IncorrectInitPhase(PROCESS_SPS, &s_InitRequest, v_ConfWaited ? ACC_CONFIRMATION : ACC_NO_CONFIRMATION,
                             INIT_CFF, pp_Object->u_ReceivedObj.p_MessageAddress);
  // Must be set before the indication below, since sps1_114GetServiceInfo reads it and then
  // reports the services as not usable.
  v_InitFailed = true;
  ServicesTo(APPI_SS_SERVICES_IND, false);
  return ar_sps_Idle;
}

const t_OperationDescriptor* sps1_5SaveCfuFileError(t_RtkObject* pp_Object) {
  // The SIM error is only reported. The flags in memory keep their new values and the process goes
  // back to Idle.
  acc2_101ForwSimError(PROCESS_SPS, pp_Object->u_ReceivedObj.p_MessageAddress, ACC_REPORT_MMI);
  return ar_sps_Idle;
}

const t_OperationDescriptor* sps1_30ServicesReq(t_RtkObject* pp_Object) {
  // Overwrites the stored requester. This is harmless to a running operation because the request
  // is handled in Idle and saved in the other states.
  upv0_30StoreRcvMsg(pp_Object, &s_sps_CurrCtxt.s_FsmMessage);
  ServicesTo(APPI_SS_SERVICES_CNF, true);
  return nullptr;
}

const t_OperationDescriptor* sps1_32ServicesInd(t_RtkObject*) {
  ServicesTo(APPI_SS_SERVICES_IND, false);
  return nullptr;
}

u8 OperationOf(t_OperationType vp_Op) {
  switch (vp_Op) {
    case APPI_SS_REGISTRATION_REQ: return SPS_OP_REGISTER;
    case APPI_SS_ERASURE_REQ: return SPS_OP_ERASE;
    case APPI_SS_ACTIVATION_REQ: return SPS_OP_ACTIVATE;
    case APPI_SS_DEACTIVATION_REQ: return SPS_OP_DEACTIVATE;
    case APPI_SS_INTERROGATION_REQ: return SPS_OP_INTERROGATE;
    case APPI_SS_REGISTER_PASSWORD_REQ: return SPS_OP_REGISTER_PASSWORD;
    // From the Idle table only the unstructured send request gets here; a new request type needs
    // its own case or it is treated as USSD.
    default: return SPS_OP_USSD;
  }
}

void CopyPassword(char* pp_To, const char* pp_From) {
  std::memcpy(pp_To, pp_From, 4);
  pp_To[4] = 0;
}

// Only "#", "*", "+" and digits.
bool DialledLike(const char* pp_Text) {
  // An empty text also returns true.
  for (const char* c = pp_Text; *c != 0; ++c)
    if (*c != '#' && *c != '*' && *c != '+' && (*c < '0' || *c > '9')) return false;
  return true;
}

const t_OperationDescriptor* sps1_6CheckRestrictions(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  upv0_30StoreRcvMsg(pp_Object, &s_sps_CurrCtxt.s_FsmMessage);
  // Cleared first, so the fields that a shorter message does not fill read as 0; a longer message
  // is cut to the size of the union.
  std::memset(&s_sps_MmiCommandSave, 0, sizeof s_sps_MmiCommandSave);
  const u16 vl_Copy = std::min<u16>(m->v_Length, sizeof s_sps_MmiCommandSave.u_AppiCommands);
  std::memcpy(&s_sps_MmiCommandSave.u_AppiCommands, m, vl_Copy);
  t_upv_AppiSsRestriction& c = s_sps_MmiCommandSave;
  auto& u = c.u_AppiCommands;
  s_sps_CurrCtxt.v_RequestOp = m->v_OperationType;
  s_sps_CurrCtxt.v_OperationType = c.v_OperationType = OperationOf(m->v_OperationType);
  // Read through the erasure structure whatever the request is, so the request structures must
  // keep the service code at the same place. For USSD the value has no meaning and is not used.
  s_sps_CurrCtxt.v_SsCode = u.s_Erasure.v_SsCode;
  s_sps_CurrCtxt.v_BasicServiceCode = SPS_BS_NONE;
  std::memset(s_sps_CurrCtxt.a_Password, 0, sizeof s_sps_CurrCtxt.a_Password);
  switch (c.v_OperationType) {
    case SPS_OP_REGISTER:
    case SPS_OP_ERASE:
    case SPS_OP_INTERROGATE: s_sps_CurrCtxt.v_BasicServiceCode = u.s_Erasure.v_BasicServiceCode; break;
    case SPS_OP_ACTIVATE:
    case SPS_OP_DEACTIVATE:
      s_sps_CurrCtxt.v_BasicServiceCode = u.s_Activation.v_BasicServiceCode;
      CopyPassword(s_sps_CurrCtxt.a_Password[0], u.s_Activation.a_Password);
      break;
    case SPS_OP_REGISTER_PASSWORD:
      CopyPassword(s_sps_CurrCtxt.a_Password[0], u.s_RegPassword.a_Password);
      CopyPassword(s_sps_CurrCtxt.a_Password[1], u.s_RegPassword.a_NewPassword1);
      CopyPassword(s_sps_CurrCtxt.a_Password[2], u.s_RegPassword.a_NewPassword2);
      // Only the context gets the replacement code, which is what goes to the network; the saved
      // command, from which the check string is built, keeps the request's own code.
      if (s_sps_CurrCtxt.v_SsCode == SPS_SS_NONE) s_sps_CurrCtxt.v_SsCode = SPS_SS_ALL_BARRING;
      break;
    default: break;
  }
  // The network is asked for all speech instead of telephony. Again only the context changes, so
  // the string for the restriction check still names telephony.
  if (s_sps_CurrCtxt.v_BasicServiceCode == SPS_BS_TELEPHONY) s_sps_CurrCtxt.v_BasicServiceCode = SPS_BS_ALL_SPEECH;
  auto* q = rtk_NewMsg<t_upv_CheckRestrictionReq>();
  if (q == nullptr) return nullptr;
  std::memset(reinterpret_cast<u8*>(q) + sizeof q->s_Header, 0, sizeof *q - sizeof q->s_Header);
  q->v_RestrictionCmd = u.s_Erasure.v_RestrictionCmd;
  if (c.v_OperationType == SPS_OP_USSD) {
    t_upv_UssdString& s = u.s_Ussd.s_UssdString;
    s.a_UssdString[sizeof s.a_UssdString - 1] = 0;
    // For the MMI the coding scheme is derived from the alphabet; the scheme given by another
    // requester is left as it is.
    if (s_sps_CurrCtxt.s_FsmMessage.v_ProcessName == PROCESS_MMI) upv0_102ConvertAlphabetToDcs(&s.v_InitialDCS, s.v_Alphabet);
    q->v_RestrictionType = RESTRICTION_USSD;
    u8 vl_Type = u.s_Ussd.v_UssdType;
    // Type 1 is lowered to 0 when the text has only dialling characters: "*100#" becomes 0 and
    // "HELP" stays 1. Other types are not touched.
    if (vl_Type == 1) vl_Type = DialledLike(s.a_UssdString) ? 0 : 1;
    u.s_Ussd.v_UssdType = vl_Type;
    q->u_RestrictionData.s_UssdRestriction.v_UssdType = vl_Type;
    q->u_RestrictionData.s_UssdRestriction.s_UssdString = s;
  } else {
    if (c.v_OperationType == SPS_OP_REGISTER && u.s_Registration.s_PhoneNumber.a_PhoneNumber[0] == 0)
      u.s_Registration.s_PhoneNumber.v_TonNpi = UPV_TONNPI_NONE;
    q->v_RestrictionType = RESTRICTION_SS;
    // The restriction check works on the dialled form, so the structure is turned into a string.
    // This also validates the request: a result other than SPS_VALID becomes the cause of the
    // error.
    const u8 vl_Result = sps3_40ConvertSsStruct(&c, &q->u_RestrictionData.s_SsRestriction.s_SsString);
    if (vl_Result != SPS_VALID) {
      // Not yet sent, so the message still belongs to this handler and must be released here.
      RtkReleaseMemory(q);
      sps4_131SendErrorMsg(OWN_CAUSE_SELECT, vl_Result, RESTRICTION_SS, nullptr);
      return nullptr;
    }
  }
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SPS), rtk_MakeIdentity(0, PROCESS_ACC), SPV_CHECK_RESTRICTION_REQ,
                          &q->s_Header.s_FsmHeader);
  return ar_sps_CheckRestrictions;
}

const t_OperationDescriptor* sps1_14SendSsCommand(t_RtkObject*) {
  if (s_sps_CurrCtxt.v_OperationType == SPS_OP_USSD) {
    const t_upv_UssdString& s = s_sps_MmiCommandSave.u_AppiCommands.s_Ussd.s_UssdString;
    // Kept before sending, so that sps4_3UssdResponse can send the same text a second time as
    // operation 19.
    s_sps_UssdSent = s;
    v_sps_UssdKept = true;
    if (!sps2_106SendUssdToProtocol(s.v_InitialDCS, s.v_Alphabet, s.a_UssdString, false)) return EndOperation();
    return ar_sps_UssdResponse;
  }
  // Uses the context for codes and the saved command for a registration's number and time; both
  // stay unchanged during the check because new requests are saved until Idle.
  sps1_102SendSsCommand();
  return ar_sps_WaitNetwork;
}

const t_OperationDescriptor* sps1_16WrongSsCommand(t_RtkObject* pp_Object) {
  const auto e = upv_Body<t_upv_CheckRestrictionErr>(Msg(pp_Object));
  sps4_131SendErrorMsg(e.v_CauseSelect, e.v_Cause, e.v_RestrictionType, &e);
  return ar_sps_Idle;
}

const t_OperationDescriptor* sps1_20CheckStringValidity(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  char al_String[SPS_STRING_MAX + 1] = {};
  // The string starts 12 bytes after the start of the message. A message of 12 bytes or less gives
  // an empty string, and the extra byte of al_String keeps the longest one ended by 0.
  if (m->v_Length > 12) std::memcpy(al_String, reinterpret_cast<const u8*>(m) + 12, std::min<u16>(m->v_Length - 12u, SPS_STRING_MAX));
  auto* c = rtk_NewMsg<t_upv_AppiSsRestriction>();
  if (c == nullptr) return nullptr;
  // The header lies inside the structure the parser fills, so it is saved before the parse and put
  // back after it.
  t_upv_AppiMsgHeader sl_Header = c->u_AppiCommands.s_Ussd.s_Header;
  sps3_1CheckGsmString(al_String, c);
  c->u_AppiCommands.s_Ussd.s_Header = sl_Header;
  c->u_AppiCommands.s_Ussd.s_Header.s_FsmHeader.v_Length = sizeof *c;
  // Answers the sender of this message and not the stored requester, since the question can arrive
  // while another process's operation is running.
  rap1_01SendAppiMessage(PROCESS_SPS, 0, rtk_IdentityProcess(m->s_Transmitter), rtk_IdentityInstance(m->s_Transmitter),
                         APPI_SS_CHECK_GSM_STRING_CNF, &c->u_AppiCommands.s_Ussd.s_Header.s_FsmHeader);
  return nullptr;
}

const t_OperationDescriptor* sps4_1FacilityCnf(t_RtkObject* pp_Object) {
  const t_Capi c_Cnf(CAPI_SS_FACILITY_CNF, Msg(pp_Object));
  auto P = [&c_Cnf](u16 n) { return c_Cnf.P(n); };
  const u8 vl_Component = c_Cnf.Byte(0), vl_Cause = c_Cnf.Byte(1);
  // Success is a result component, or an empty confirmation with component and cause both 0. All
  // else is an error, with the component passed on as the cause select: {163, 17} gives select
  // 163, cause 17. An undecodable message reads as {0, 0}, which is why ok is tested too.
  if (!c_Cnf.ok || (vl_Component != COMP_RESULT && (vl_Component != 0 || vl_Cause != 0))) {
    sps4_131SendErrorMsg(vl_Component, vl_Cause, RESTRICTION_SS, nullptr);
    return ar_sps_Idle;
  }
  auto* c = rtk_NewMsg<t_sps_AppiSsCnf>();
  if (c == nullptr) return ar_sps_Idle;
  std::memset(reinterpret_cast<u8*>(c) + sizeof c->s_Header, 0, sizeof *c - sizeof c->s_Header);
  c->v_SsCode = s_sps_CurrCtxt.v_SsCode;
  t_sps_FeatureStruct& f = c->a_Feature_Ss[0];
  f.v_NoReplyCondTime = SPS_NO_TIME;
  f.s_LimitedPhoneNumber = {UPV_TONNPI_NONE, UPV_CONFIG_GIVEN, {}};
  const u8* pl_Bs = P(3);
  // The service comes from the network's answer, else from the request, else it is 0, which
  // sps4_120UpdateCfuFile takes as applying to fax, data and speech together.
  f.v_BasicServiceCode = pl_Bs != nullptr && pl_Bs[0] >= 2 ? sps4_110BasicServiceCode(pl_Bs[1], pl_Bs[2])
                         : s_sps_CurrCtxt.v_BasicServiceCode != SPS_BS_NONE ? s_sps_CurrCtxt.v_BasicServiceCode
                                                                           : u8{0};
  f.v_SsStatus = sps4_111SsStatus(P(4), s_sps_CurrCtxt.v_SsCode);
  c->v_NumberOfSSFeatures = 1;
  // A feature list replaces the single feature, its count included. The status is passed by value
  // because parsing clears the very element it was stored in.
  if (const u8* pl_List = P(9); pl_List != nullptr) c->v_NumberOfSSFeatures = sps4_112FeatureList(pl_List, f.v_SsStatus, c->a_Feature_Ss);
  c->v_ClirOption = P(7) != nullptr ? P(7)[1] : u8{255};
  // The message is given away or released below, while the flag update and the MMI indication
  // still need its content.
  const t_sps_AppiSsCnf sl_Copy = *c;
  // A password registration is confirmed with the service code alone, so the prepared feature
  // message is released unsent.
  if (s_sps_CurrCtxt.v_OperationType == SPS_OP_REGISTER_PASSWORD) {
    if (auto* r = rtk_NewMsg<t_sps_AppiSsCodeCnf>(); r != nullptr) {
      r->v_SsCode = s_sps_CurrCtxt.v_SsCode;
      ToRequester(sps_Cnf(s_sps_CurrCtxt.v_RequestOp), r);
    }
    RtkReleaseMemory(c);
  } else {
    ToRequester(sps_Cnf(s_sps_CurrCtxt.v_RequestOp), c);
  }
  if (FromToolkit()) {
    auto* a = rtk_NewMsg<t_sps_AppiAsn1NotifyInd>();
    if (a != nullptr) {
      const u8* p13 = P(13);
      const u8* p14 = P(14);
      // The toolkit gets parameters 13 and 14 joined: at most 2 bytes of the first, then as much
      // of the second as still fits in the buffer.
      const u8 n13 = p13 != nullptr ? std::min<u8>(p13[0], 2) : 0;
      const u8 n14 = p14 != nullptr ? std::min<u8>(p14[0], static_cast<u8>(sizeof a->a_Asn1Data - n13)) : 0;
      if (n13 > 0) std::memcpy(a->a_Asn1Data, p13 + 1, n13);
      if (n14 > 0) std::memcpy(a->a_Asn1Data + n13, p14 + 1, n14);
      a->v_LengthAsn1 = static_cast<u8>(n13 + n14);
      ToRequester(APPI_SS_ASN1_NOTIFY_IND, a);
    }
  }
  const u8 vl_Code = s_sps_CurrCtxt.v_SsCode;
  // Only results for CFU or for all forwarding touch the flags. The MMI is told of them in
  // addition to the requester, whoever that was.
  if (vl_Code == SPS_SS_CFU || vl_Code == SPS_SS_ALL_FORWARDING) {
    const bool vl_Writing = sps4_120UpdateCfuFile(sl_Copy);
    if (auto* i = rtk_NewMsg<t_sps_AppiSsCnf>(); i != nullptr) {
      // Copies what follows the header only, so the new message keeps the header it was allocated
      // with.
      std::memcpy(reinterpret_cast<u8*>(i) + sizeof i->s_Header, reinterpret_cast<const u8*>(&sl_Copy) + sizeof i->s_Header,
                  sizeof *i - sizeof i->s_Header);
      ToMmi(APPI_SS_FEATURE_SS_IND, i);
    }
    // The requester already has its confirmation; the process stays busy only to catch the outcome
    // of the write.
    if (vl_Writing) return ar_sps_SaveCfuFile;
  }
  return ar_sps_Idle;
}

const t_OperationDescriptor* sps4_3UssdResponse(t_RtkObject* pp_Object) {
  const t_Capi c_Cnf(CAPI_SS_FACILITY_CNF, Msg(pp_Object));
  auto P = [&c_Cnf](u16 n) { return c_Cnf.P(n); };
  const u8 vl_Component = c_Cnf.Byte(0), vl_Cause = c_Cnf.Byte(1);
  // Component and cause are recorded for each USSD answer, successful ones included, without
  // stopping.
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_USSD_RESULT | vl_Component);
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_USSD_RESULT | vl_Cause);
  const u8* pl_Text = P(6);
  if (pl_Text != nullptr || vl_Component == COMP_RESULT) {
    auto* c = rtk_NewMsg<t_sps_AppiUssd>();
    if (c != nullptr) {
      // A result without a readable text is still confirmed, with an empty 8-bit string and the
      // network's scheme if it sent one, so the requester is not left waiting.
      if (!sps4_101UssdString(P(5), pl_Text, &c->s_UssdString)) {
        std::memset(&c->s_UssdString, 0, sizeof c->s_UssdString);
        c->s_UssdString.v_Alphabet = UPV_ALPHABET_8BIT;
        c->s_UssdString.v_InitialDCS = P(5) != nullptr ? P(5)[1] : u8{0};
      }
      ToRequester(sps_Cnf(APPI_SS_UNSTRUCTURED_SEND_REQ), c);
    }
    return EndOperation();
  }
  // Only these pairs of component and cause lead to a second attempt: 67 or 73 with 29, 129 with
  // 1, and 65 with 38.
  const bool vl_Retry = (vl_Component == 67 || vl_Component == 73) ? vl_Cause == 29
                        : vl_Component == 129                     ? vl_Cause == 1
                        : vl_Component == 65                      ? vl_Cause == 38
                                                                  : false;
  if (vl_Retry && v_sps_UssdKept) {
    // Cleared before sending, which limits the retry to one: a first {129, 1} sends the text again
    // as operation 19, a second {129, 1} goes to the requester as an error.
    v_sps_UssdKept = false;
    // The retry keeps the coding scheme but is formatted as 8-bit. Once sent, the state stays the
    // same and the next confirmation comes back to this handler; if it cannot be formatted, the
    // error below is sent.
    if (sps2_106SendUssdToProtocol(s_sps_UssdSent.v_InitialDCS, UPV_ALPHABET_8BIT, s_sps_UssdSent.a_UssdString, true))
      return nullptr;
  }
  sps4_131SendErrorMsg(vl_Component, vl_Cause, RESTRICTION_USSD, nullptr);
  v_sps_NbAnswerWaited = NB_ANSWER_NONE;
  return EndOperation();
}

const t_OperationDescriptor* sps4_4UssdNetworkRspIdle(t_RtkObject* pp_Object);

const t_OperationDescriptor* sps4_2FacilityInd(t_RtkObject* pp_Object) {
  const t_Capi c_Ind(CAPI_SS_FACILITY_IND, Msg(pp_Object));
  if (!c_Ind.ok) return nullptr;
  auto P = [&c_Ind](u16 n) { return c_Ind.P(n); };
  const u8 vl_Component = c_Ind.Byte(0), vl_Operation = c_Ind.Byte(1);
  if (vl_Component == COMP_INVOKE && vl_Operation == OP_GET_PASSWORD) {
    const u8* g = P(6);
    // The parameter is a length byte and the guidance; when it is absent the old password, 0, is
    // meant.
    const u8 vl_Guidance = g != nullptr && g[0] >= 1 ? g[1] : 0;
    // The network refused the password given before, so the operation ends with an error and the
    // session is cleared, without waiting for the clear timer.
    if (vl_Guidance == GUIDANCE_BAD_PASSWORD || vl_Guidance == GUIDANCE_BAD_FORMAT) {
      sps4_131SendErrorMsg(OWN_CAUSE_SELECT, CAUSE_BAD_PASSWORD, RESTRICTION_SS, nullptr);
      s_sps_ClearRequester = s_sps_CurrCtxt.s_FsmMessage;
      Capi(CAPI_SS_CLEAR_REQ, nullptr, 0);
      return ar_sps_Idle;
    }
    // Guards the index below, as a_Password has three entries.
    if (vl_Guidance > 2) return nullptr;
    // sps4_118IsPasswdExist: each stored password is sent once.
    char* pl_Stored = s_sps_CurrCtxt.a_Password[vl_Guidance];
    if (pl_Stored[0] != 0) {
      SendPassword(pl_Stored);
      // Erased once sent, so if the network asks for the same password again, the user is asked
      // instead of the same characters being repeated.
      std::memset(pl_Stored, 0, 5);
      return nullptr;
    }
    if (auto* i = rtk_NewMsg<t_sps_AppiGetPasswordInd>(); i != nullptr) {
      // Bit 0x80 tells the MMI that the password is for a toolkit request: a new password for the
      // toolkit is 0x81.
      i->v_PasswordType = static_cast<u8>(vl_Guidance | (FromToolkit() ? 0x80 : 0));
      ToMmi(APPI_SS_GET_PASSWORD_IND, i);
    }
    return nullptr;
  }
  if (P(5) != nullptr) {
    auto* i = rtk_NewMsg<t_sps_AppiUssd>();
    if (i == nullptr) return nullptr;
    if (!sps4_101UssdString(P(4), P(5), &i->s_UssdString)) {
      RtkReleaseMemory(i);
      return nullptr;
    }
    // Operation 60 expects an answer with text; any other one that carries a text is shown as a
    // notification. If the router returns 0, later answers are not passed to the network.
    v_sps_NbAnswerWaited =
        ToMmi(vl_Operation == OP_USSD_NETWORK ? APPI_SS_UNSTRUCTURED_IND : APPI_SS_UNSTRUCTURED_NOTIFY_IND, i);
    return nullptr;
  }
  if (vl_Component == COMP_INVOKE && vl_Operation == OP_FORWARD_CHECK) EmptyToMmi(APPI_SS_CHECK_SS_IND);
  return nullptr;
}

const t_OperationDescriptor* sps1_10GetPasswordResponse(t_RtkObject* pp_Object) {
  const auto r = upv_Body<t_sps_AppiGetPasswordRsp>(Msg(pp_Object));
  // Sent on directly and not stored. The two states that wait for the network accept this answer.
  SendPassword(r.a_Password);
  return nullptr;
}

const t_OperationDescriptor* sps2_1UnstructuredResponse(t_RtkObject* pp_Object) {
  auto r = upv_Body<t_sps_AppiUssd>(Msg(pp_Object));
  if (v_sps_NbAnswerWaited == NB_ANSWER_NONE) {
    auto* e = rtk_NewMsg<t_sps_SsCommandErr>();
    if (e == nullptr) return nullptr;
    // The fields not set below stay 0xFF, unlike the errors of sps4_131SendErrorMsg, which start
    // from 0.
    std::memset(reinterpret_cast<u8*>(e) + sizeof e->s_Header, 0xFF, sizeof *e - sizeof e->s_Header);
    e->v_CauseSelect = OWN_CAUSE_SELECT;
    e->v_Cause = CAUSE_NOT_USABLE;
    e->v_RestrictionType = RESTRICTION_USSD;
    e->s_AlphaId = {0, UPV_ALPHABET_8BIT, {}};
    ToRequester(sps_Err(APPI_SS_UNSTRUCTURED_SEND_REQ), e);
    return nullptr;
  }
  // Ends the text inside its buffer before the formatter reads it.
  r.s_UssdString.a_UssdString[SPS_STRING_MAX] = 0;
  upv0_102ConvertAlphabetToDcs(&r.s_UssdString.v_InitialDCS, r.s_UssdString.v_Alphabet);
  UssdRsp(COMP_RESULT, OP_USSD_NETWORK, r.s_UssdString.v_Alphabet, r.s_UssdString.v_InitialDCS,
          r.s_UssdString.a_UssdString);
  // One answer settles the network's request; a second one finds nothing awaited and gets the
  // error above.
  v_sps_NbAnswerWaited = NB_ANSWER_NONE;
  return nullptr;
}

u8 RawScheme() {
  u8 s = 0;
  // Alphabet 255 goes with the empty text of rejects and notification answers; the scheme for it
  // comes from the common conversion.
  upv0_102ConvertAlphabetToDcs(&s, 255);
  return s;
}

const t_OperationDescriptor* sps2_2UnstructuredReject(t_RtkObject* pp_Object) {
  // Serves the reject of a request and of a notification. One that comes when nothing is awaited,
  // for example after a clearing, is dropped.
  if (v_sps_NbAnswerWaited == NB_ANSWER_NONE) return nullptr;
  const auto r = upv_Body<t_sps_AppiCauseRjt>(Msg(pp_Object));
  UssdRsp(COMP_ERROR, r.v_Cause, 255, RawScheme(), "");
  v_sps_NbAnswerWaited = NB_ANSWER_NONE;
  return nullptr;
}

const t_OperationDescriptor* sps2_3UnstructuredNotifyResponse(t_RtkObject*) {
  if (v_sps_NbAnswerWaited == NB_ANSWER_NONE) return nullptr;
  // A notification is acknowledged with an empty text under its own operation, 61.
  UssdRsp(COMP_RESULT, OP_USSD_NOTIFY, 255, RawScheme(), "");
  v_sps_NbAnswerWaited = NB_ANSWER_NONE;
  return nullptr;
}

const t_OperationDescriptor* sps4_134FacilityCompleteInd(t_RtkObject*) {
  EmptyToMmi(APPI_SS_SESSION_COMPLETE_IND);
  return nullptr;
}

const t_OperationDescriptor* sps1_9ReceiveClearRequest(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  s_sps_ClearRequester.v_ProcessName = rtk_IdentityProcess(m->s_Transmitter);
  s_sps_ClearRequester.v_ProcessInst = rtk_IdentityInstance(m->s_Transmitter) & 0xF;
  // In Idle there can still be something to clear, namely a USSD of the network that awaits its
  // answer. Only when both are absent is the clearing refused at once.
  if (Idle() && v_sps_NbAnswerWaited == NB_ANSWER_NONE) {
    ClearAnswer(APPI_SS_CLEAR_ERR);
    return nullptr;
  }
  sps1_8ClearRequest();
  return nullptr;
}

const t_OperationDescriptor* sps1_40EndTimerClearReq(t_RtkObject*) {
  // Tested again because the operation may have ended while the timer ran. There was then nothing
  // left to clear and the requester gets the error, otherwise the confirmation.
  if (Idle() && v_sps_NbAnswerWaited == NB_ANSWER_NONE) {
    ClearAnswer(APPI_SS_CLEAR_ERR);
  } else {
    v_sps_NbAnswerWaited = NB_ANSWER_NONE;
    ClearAnswer(APPI_SS_CLEAR_CNF);
  }
  // Forces Idle from whatever state was active, which also lets the saved requests be served.
  return EndOperation();
}

const t_OperationDescriptor* sps4_4UssdNetworkRspIdle(t_RtkObject* pp_Object);

// The states handed to the report of unexpected events; a new state table must be added before the
// closing null.
const t_upv_FsmTable ka_States[] = {{ar_sps_Idle},           {ar_sps_ReadCfuFile}, {ar_sps_SaveCfuFile},
                                    {ar_sps_UssdResponse},   {ar_sps_WaitNetwork}, {ar_sps_CheckRestrictions},
                                    {ar_sps_AsynchronousEvents}, {nullptr}};

const t_OperationDescriptor* sps1_1DefaultCase(t_RtkObject* pp_Object) {
  upv0_70UnexpectedEvent(MODULE, PROCESS_SPS, ka_States, pp_Object);
  return nullptr;
}

// A confirmation that arrives in Idle, such as a late one after a clearing, belongs to no
// operation and is reported as unexpected.
const t_OperationDescriptor* sps4_4UssdNetworkRspIdle(t_RtkObject* pp_Object) { return sps1_1DefaultCase(pp_Object); }

}  // namespace

// ---------------------------------------------------------------- state tables

#define ROW(handler, op) {{handler}, RTK_STATE_FROM_HANDLER, op}
// Needs no handler: the event only moves the process to the given state.
#define IGNORE(op, next) {{nullptr}, next, op}
// Must be the last row, since the search then goes on in the other table.
#define CONTINUE(table) {{nullptr}, table, RTK_OP_CONTINUE}

namespace {
// The Idle requests wait for the next state change elsewhere.
constexpr t_OperationType ka_IdleOpMemorized[] = {
    SPV_SS_START_INIT_CFUFLAG_REQ, APPI_SS_SERVICES_REQ,    SPV_NEW_STATUS_IND,          APPI_SS_REGISTRATION_REQ,
    APPI_SS_ERASURE_REQ,           APPI_SS_ACTIVATION_REQ,  APPI_SS_DEACTIVATION_REQ,    APPI_SS_INTERROGATION_REQ,
    APPI_SS_REGISTER_PASSWORD_REQ, APPI_SS_UNSTRUCTURED_SEND_REQ, RTK_OP_LIST_END};
}  // namespace

// A normal operation goes from here to ar_sps_CheckRestrictions, then to ar_sps_UssdResponse or
// ar_sps_WaitNetwork, and back, with ar_sps_SaveCfuFile in between when the flags are written.
// Each request accepted here must also stand in ka_IdleOpMemorized, or it would be reported as
// unexpected in the other states instead of being saved.
const t_OperationDescriptor ar_sps_Idle[] = {
    ROW(sps1_2StartInitReq, SPV_SS_START_INIT_CFUFLAG_REQ),
    ROW(sps1_30ServicesReq, APPI_SS_SERVICES_REQ),
    ROW(sps1_32ServicesInd, SPV_NEW_STATUS_IND),
    ROW(sps1_6CheckRestrictions, APPI_SS_REGISTRATION_REQ),
    ROW(sps1_6CheckRestrictions, APPI_SS_ERASURE_REQ),
    ROW(sps1_6CheckRestrictions, APPI_SS_ACTIVATION_REQ),
    ROW(sps1_6CheckRestrictions, APPI_SS_DEACTIVATION_REQ),
    ROW(sps1_6CheckRestrictions, APPI_SS_INTERROGATION_REQ),
    ROW(sps1_6CheckRestrictions, APPI_SS_REGISTER_PASSWORD_REQ),
    ROW(sps1_6CheckRestrictions, APPI_SS_UNSTRUCTURED_SEND_REQ),
    ROW(sps4_4UssdNetworkRspIdle, CAPI_SS_FACILITY_CNF),
    CONTINUE(ar_sps_AsynchronousEvents),
};

// The content may be confirmed by either of two sources, and both go to the same handler.
const t_OperationDescriptor ar_sps_ReadCfuFile[] = {
    ROW(sps1_3ReadCfuFile, MOBI_SMM_BINARY_READ_CNF),
    ROW(sps1_3ReadCfuFile, MOBI_SAP_BINARY_READ_CNF),
    ROW(sps1_4ReadCfuFileError, MOBI_SAP_BINARY_READ_ERR),
    CONTINUE(ar_sps_AsynchronousEvents),
};

// The requester was answered before this state was entered, so a success has nothing more to do
// than to free the process.
const t_OperationDescriptor ar_sps_SaveCfuFile[] = {
    IGNORE(MOBI_SMM_BINARY_UPDATE_CNF, ar_sps_Idle),
    IGNORE(MOBI_SAP_BINARY_UPDATE_CNF, ar_sps_Idle),
    ROW(sps1_5SaveCfuFileError, MOBI_SAP_BINARY_UPDATE_ERR),
    CONTINUE(ar_sps_AsynchronousEvents),
};

const t_OperationDescriptor ar_sps_CheckRestrictions[] = {
    ROW(sps1_14SendSsCommand, SPV_CHECK_RESTRICTION_CNF),
    ROW(sps1_16WrongSsCommand, SPV_CHECK_RESTRICTION_ERR),
    CONTINUE(ar_sps_AsynchronousEvents),
};

// Differs from ar_sps_WaitNetwork only in the handler of the confirmation, as USSD answers carry a
// text and may lead to a retry.
const t_OperationDescriptor ar_sps_UssdResponse[] = {
    ROW(sps4_3UssdResponse, CAPI_SS_FACILITY_CNF),
    ROW(sps1_10GetPasswordResponse, APPI_SS_GET_PASSWORD_RSP),
    CONTINUE(ar_sps_AsynchronousEvents),
};

const t_OperationDescriptor ar_sps_WaitNetwork[] = {
    ROW(sps4_1FacilityCnf, CAPI_SS_FACILITY_CNF),
    ROW(sps1_10GetPasswordResponse, APPI_SS_GET_PASSWORD_RSP),
    CONTINUE(ar_sps_AsynchronousEvents),
};

// The common tail of all states. The save row must come before the default row, and the default
// row last, or saved requests would be reported as unexpected.
const t_OperationDescriptor ar_sps_AsynchronousEvents[] = {
    ROW(sps1_9ReceiveClearRequest, APPI_SS_CLEAR_REQ),
    ROW(sps1_40EndTimerClearReq, APPI_SS_CLEAR_TIMER),
    ROW(sps1_20CheckStringValidity, APPI_SS_CHECK_GSM_STRING_REQ),
    ROW(sps2_1UnstructuredResponse, APPI_SS_UNSTRUCTURED_RSP),
    ROW(sps2_2UnstructuredReject, APPI_SS_UNSTRUCTURED_RJT),
    ROW(sps2_3UnstructuredNotifyResponse, APPI_SS_UNSTRUCTURED_NOTIFY_RSP),
    ROW(sps2_2UnstructuredReject, APPI_SS_UNSTRUCTURED_NOTIFY_RJT),
    ROW(sps4_2FacilityInd, CAPI_SS_FACILITY_IND),
    ROW(sps4_134FacilityCompleteInd, CAPI_SS_FACILITY_COMPLETE_IND),
    {{.p_OpTypeToMemorize = ka_IdleOpMemorized}, nullptr, RTK_OP_SAVE},
    ROW(sps1_1DefaultCase, RTK_OP_DEFAULT),
};

void sps1_0InitProcess() {
  s_sps_CurrCtxt = {};
  // Set after the clearing, because none has its own value for both codes.
  s_sps_CurrCtxt.v_SsCode = SPS_SS_NONE;
  s_sps_CurrCtxt.v_BasicServiceCode = SPS_BS_NONE;
  s_sps_CfuFlags = {CPHS_NOT_ACTIVE, CPHS_NOT_ACTIVE, CPHS_NOT_ACTIVE, CPHS_NOT_ACTIVE, 0};
  v_ConfWaited = v_InitFailed = false;
  v_sps_NbAnswerWaited = NB_ANSWER_NONE;
  v_sps_UssdKept = false;
  // Gives the common code its access to the string functions through pointers; they are set before
  // the instance is created.
  p_upv_CheckGsmString = sps3_2GsmStringType;
  p_upv_CmpGsmString = sps3_50CmpGsmString;
  upv0_4CreateInstance(PROCESS_SPS);
}
