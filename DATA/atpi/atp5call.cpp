// Calls from the PC: dial, answer, hang up, on-line, the data bearer
// settings (+CBST, +CRLP, +CMOD, +FCLASS, +CR, +CRC, +CSTA), and the call
// supervisor's and the data services manager's answers for the PC's call.
#include <cstring>

#include "atp9int.h"
#include "atp9param.h"
#include "din3gd.h"
#include "dsm.h"
#include "hfda.h"
#include "spc.h"
#include "spvssi.h"

// Takes the PC's circuit-switched call from dialling or ringing to release. A command handler
// sends its request to PROCESS_SPC and returns through Wait() without a result; the handler of the
// later answer sends the result and returns the table of the next state, or null.
// v_atp_CurrentCallId is the PC's own call, v_atp_CurrentCallStatus its progress (1 dialling, 2
// connected, or alerting), and v_atp_CallIdStatus holds one bit per open call. The bearer commands
// store fields that atp5_101FillBcList reads at dialling.
u8 v_atp_CurrentCallId = ATP_NO_CALL;
u8 v_atp_DebugBearer;
// 16 stands for no call: it lies outside the ids 1 to 8 that CallBit accepts, and
// atp1_37MTCallDisconnectDtrOff puts it back once the recorded call is released.
u8 v_atp_PCDisconnectCallId = 16;
// Becomes 1 when atp1_105BearerNegociation finds a data bearer, and 2 when
// atp1_37MTCallDisconnectDtrOff handles the release of a call other than the recorded one.
u8 gv_atp_IncomingCallFlag;
char a_atp_DTMF[ATP_DTMF_SIZE];
char a_atp_PhoneNumber[ATP_NUMBER_SIZE + 1];
// Dialling this toggles the print of negotiated bearers.
const char k_atp_DebugBearerCode[] = "*#328437*#";

namespace {

using namespace atpparam;

// The last incoming call offered with a speech bearer.
u8 s_IncomingSpeechCallId = ATP_NO_CALL;

// A decimal parameter: 0 absent, 1 a number within vp_Max, 2 anything else.
u8 Number(u8 k, u32 vp_Max, u32* pp_Value) {
  // An absent parameter also sets the value to 0. With vp_Max 0, as in atp5_5HCommand, "0" gives
  // 1, "1" gives 2 and no parameter gives 0.
  if (!Has(k)) return *pp_Value = 0, 0;
  return Digits(k, 6, pp_Value) && *pp_Value <= vp_Max ? 1 : 2;
}

u8 Wait() {
  // Defers the final result: the state moves to waiting for the supervisor, and the handler of its
  // answer ends the command.
  v_atp_ReturnState = ATP_RET_SPV_WAIT;
  return ATP_NO_FINAL_RESULT;
}

u32 Bits(u8 vp_Shift, u8 vp_Bits) { return atp_GetField(ATP_BLOCK_BITS, vp_Shift, vp_Bits); }
u8 Fclass() { return static_cast<u8>(atp_GetField(ATP_BLOCK_PROFILE, ATP_SHIFT_FCLASS, 1)); }

template <class T>
T Body(t_RtkObject* pp_Object) {
  return atp_Body<T>(pp_Object);
}

// Records larger than atp_Out's buffer.
template <class T>
void SendBig(u8 vp_To, t_OperationType vp_Op, const T& rp_Record) {
  atp5_350Send(vp_To, vp_Op, &rp_Record, sizeof(T));
}

// S7 seconds in kernel ticks.
u32 S7Ticks() { return (static_cast<u32>(atp_SReg(ATP_S7)) * 1'000'000u / 4615u) / 2u + 1u; }

void StartTimer(t_OperationType vp_Op, u32 vp_Ticks) {
  RtkStartTimer(rtk_TimerIdentity(0, PROCESS_ATPCTM, vp_Op), atp9_Task(), vp_Ticks, RTK_TIMER_ONE_SHOT, 0);
}

void StoreCause(u8 vp_Select, u8 vp_Cause) {
  atp_SetByte(ATP_BLOCK_CAUSE_SELECT, vp_Select);
  atp_SetByte(ATP_BLOCK_CAUSE, vp_Cause);
  v_atp_CauseSelect = vp_Select;
  v_atp_CauseValue = vp_Cause;
  atp1_171SaveSettings();
}

void SendSpeechCall(const char* pp_Number) {
  t_atp_ExternSpeechOutgoingCallInd sl_Ind{};
  std::strncpy(sl_Ind.a_PhoneNumber, pp_Number, ATP_NUMBER_SIZE);
  sl_Ind.v_Medium = s_atp_RcvObject.v_Medium;
  SendBig(PROCESS_MMI, MAPI_ATP_EXTERN_SPEECH_OUTGOING_CALL_IND, sl_Ind);
}

// The voice call goes to the MMI; the PC's connection is released.
u8 HandOverToMmi(const char* pp_Number) {
  // The result is sent in here, so the caller gets ATP_NO_FINAL_RESULT and must not send another.
  // atp1_8SetupErr ignores the return value and names the blocked state itself.
  s_atp_Flags.v_SemicolonFound = 0;
  SendSpeechCall(pp_Number);
  atp1_SendDisconnectInd();
  atp1_StartConnectTimer();
  atp1_102SendResult(ATP_OK, ATP_ERR_PLAIN);
  v_atp_ReturnState = ATP_RET_BLOCKED;
  return ATP_NO_FINAL_RESULT;
}

// Call 1 is 0x01, call 3 is 0x04, call 8 is 0x80. An id outside 1 to 8 gives 0, so setting or
// clearing it changes nothing.
u8 CallBit(u8 vp_CallId) { return vp_CallId >= 1 && vp_CallId <= 8 ? static_cast<u8>(1u << (vp_CallId - 1)) : 0; }

void SendDisconnectReq(u8 vp_CallId) {
  t_spc_AppiDisconnectReq sl_Req{};
  sl_Req.v_CallId = vp_CallId;
  sl_Req.v_DisconnectType = 16;
  atp_Out(PROCESS_SPC, APPI_CALL_DISCONNECT_REQ, sl_Req);
}

void FillSetupReq(t_spc_AppiMoSetupReq* pp_Req, const char* pp_Number, u8 vp_TonNpi) {
  pp_Req->s_Header.v_Broadcasting = 1;
  pp_Req->v_RestrictionCmd = 3;
  pp_Req->v_ClirSelect = s_atp_Flags.v_ClirSelect;
  pp_Req->s_CalledNumber.v_TonNpi = vp_TonNpi;
  pp_Req->s_CalledNumber.v_Config = UPV_CONFIG_GIVEN;
  std::strncpy(pp_Req->s_CalledNumber.a_PhoneNumber, pp_Number, sizeof pp_Req->s_CalledNumber.a_PhoneNumber);
  // The bearer and the LLC list come from the settings in force at this moment; a caller with
  // other values, such as atp1_8SetupErr, must overwrite them after this call.
  atp5_101FillBcList(&pp_Req->s_BcList);
  pp_Req->s_LlcList.v_Llc1Length = atp5_103FillLlcList(pp_Req->s_LlcList.a_Llc1Contents);
  pp_Req->v_CugIndex = 0xFFFF;
}

// The call variables back to no call.
void ResetCall() { atp1_133InitCallVariable(); }

const t_OperationDescriptor* Idle(u8 vp_Result, u8 vp_Type = ATP_ERR_PLAIN) {
  atp1_102SendResult(vp_Result, vp_Type);
  return a_atp_Idle;
}

}  // namespace

// ---- Bearer ---------------------------------------------------------------------------------

void atp5_101FillBcList(t_upv_BcList* pp_Bc) {
  *pp_Bc = {};
  const u8 vl_Fax = Fclass();
  const u8 vl_It = static_cast<u8>(Bits(ATP_SHIFT_ITC, 3));
  const u8 vl_Rate = static_cast<u8>(Bits(ATP_SHIFT_RATE, 4));
  const u8 vl_Ce = static_cast<u8>(Bits(ATP_SHIFT_CE, 2));
  u8* o = pp_Bc->s_BcList1.a_Contents;
  // Fax forces capability 3, and the stored 5 goes out as 2; what sets 5 apart from 2 shows in the
  // last octet, where it selects 0x08.
  const u8 vl_Itc = vl_Fax != 0 ? 3 : vl_It == 5 ? 2 : vl_It;
  // With fax off, +CBST=7,0,1 stores capability 2, rate 5, CE 1, SYNC 1 and TMODE 0, and the seven
  // octets come out as A2 88 81 21 15 63 A6. atp1_105BearerNegociation reads the same layout, so
  // the two must agree on the bit positions.
  o[0] = static_cast<u8>(0xA0 | (Bits(ATP_SHIFT_TMODE, 1) != 0 ? 0x08 : 0) | (vl_Itc & 7));
  o[1] = static_cast<u8>(0x88 | (vl_Fax != 0 || vl_Ce == 0 ? 0x30 : 0));
  o[2] = vl_It == 2 || vl_It == 5 ? 0x81 : 0x89;
  o[3] = static_cast<u8>(0x20 | (vl_Fax != 0 ? 0 : Bits(ATP_SHIFT_SYNC, 1)));
  o[4] = static_cast<u8>(0x10 | (vl_Rate & 0x0F));
  o[5] = static_cast<u8>(0x03 | (vl_Rate == 5 ? 0x60 : 0x40));
  u8 vl_6c = 0x80;
  if (vl_Fax == 0) vl_6c = static_cast<u8>(vl_6c | (vl_Ce & 3) << 5);
  // The low bits follow the capability first and the rate second: none for capability 1, 0x08 for
  // 5, else 0x03 at rate 3 and 0x06 at the others.
  if (vl_Fax == 0 && vl_It != 1) vl_6c = static_cast<u8>(vl_6c | (vl_It == 5 ? 0x08 : vl_Rate == 3 ? 0x03 : 0x06));
  o[6] = vl_6c;
  pp_Bc->s_BcList1.v_Length = 7;
}

u8 atp5_103FillLlcList(u8* pp_Llc) {
  static constexpr u8 ka_Udi[6] = {0x88, 0x90, 0x21, 0x48, 0x40, 0xBB};
  static constexpr u8 ka_Modem[6] = {0x90, 0x90, 0x23, 0x48, 0x00, 0xBB};
  const u8 vl_It = static_cast<u8>(Bits(ATP_SHIFT_ITC, 3));
  if (vl_It != 1 && vl_It != 5) return 0;
  std::memcpy(pp_Llc, vl_It == 1 ? ka_Udi : ka_Modem, 6);
  return 6;
}

// ---- D, A, H, O -------------------------------------------------------------------------------

u8 atp5_1DCommand() {
  if (Is("D*99") || Is("D*98")) return atp5_GprsDial();
  if (!Has(0)) {
    // The characters a dial string may hold.
    v_atp_ResultCut = 0;
    u16 n = 0;
    atp3_215AddCRLF(&n);
    n = atp3_PutText(n, "0123456789*#+ABCD,TWP@;!");
    return atp3_231CrlfSendString(n);
  }
  const u8 vl_Len = Param(0).v_ParamLength;
  // The length is compared first, so memcmp stays inside the parameter. The toggle does not end
  // the command: the string goes on to the checks below.
  if (vl_Len == sizeof k_atp_DebugBearerCode - 1 && std::memcmp(Param(0).p_Param, k_atp_DebugBearerCode, vl_Len) == 0)
    v_atp_DebugBearer = static_cast<u8>(v_atp_DebugBearer ^ 1);
  // Service and USSD strings are not dialled from the PC.
  char al_Dial[ATP_NUMBER_SIZE * 2 + 2] = {};
  if (vl_Len < sizeof al_Dial) {
    std::memcpy(al_Dial, Param(0).p_Param, vl_Len);
    t_upv_AppiSsRestriction sl_Ss{};
    const u8 vl_Kind = sps3_1CheckGsmString(al_Dial, &sl_Ss);
    if (vl_Kind == 2 || vl_Kind == 140) return ATP_ERROR;
  }
  return atp5_100SetUpCall(Param(0).p_Param, vl_Len);
}

u8 atp5_100SetUpCall(const char* pp_Dial, u8 vp_Length) {
  // The first 'P' splits the number from the tones: "0123P45" has length 7, so vl_Number is 4 and
  // vl_Dtmf is 7 - 4 - 1 = 2. A further 'P' stays among the tones.
  const char* pl_Pause = static_cast<const char*>(std::memchr(pp_Dial, 'P', vp_Length));
  const u8 vl_Number = pl_Pause != nullptr ? static_cast<u8>(pl_Pause - pp_Dial) : vp_Length;
  const u8 vl_Dtmf = pl_Pause != nullptr ? static_cast<u8>(vp_Length - vl_Number - 1) : 0;
  if (vl_Number > ATP_NUMBER_SIZE || vl_Dtmf > ATP_DTMF_SIZE - 1) return ATP_ERROR;
  if (s_atp_SavedParams.v_Used != 0) return ATP_ERROR;
  char al_Number[ATP_NUMBER_SIZE + 1] = {};
  std::memcpy(al_Number, pp_Dial, vl_Number);
  // A leading '+' overrides the type of address set by +CSTA; the '+' itself stays in the number.
  const u8 vl_Toa = al_Number[0] == '+' ? static_cast<u8>(UPV_TONNPI_INTERNATIONAL) : static_cast<u8>(Bits(ATP_SHIFT_TOA, 8));
  t_upv_PhoneNumber sl_Number{};
  sl_Number.v_TonNpi = vl_Toa;
  sl_Number.v_Config = UPV_CONFIG_GIVEN;
  std::memcpy(sl_Number.a_PhoneNumber, al_Number, vl_Number);
  // Comes before the bearer test below, so that an emergency number is not refused because of a
  // data setting.
  if (s_atp_Flags.v_SemicolonFound != 0 || spc3_09CheckEmergencyNumber(PROCESS_ATP_PS, &sl_Number, 3))
    return HandOverToMmi(al_Number);
  if (Bits(ATP_SHIFT_CE, 2) == 1 && Bits(ATP_SHIFT_RATE, 4) != 5) return ATP_ERROR;
  // Digits left from an earlier call that never connected must not be sent in this one.
  std::memset(a_atp_DTMF, 0, sizeof a_atp_DTMF);
  if (vl_Dtmf != 0) std::memcpy(a_atp_DTMF, pl_Pause + 1, vl_Dtmf);
  std::memcpy(a_atp_PhoneNumber, al_Number, sizeof a_atp_PhoneNumber);
  t_spc_AppiMoSetupReq sl_Req{};
  FillSetupReq(&sl_Req, al_Number, vl_Toa);
  if (v_atp_DebugBearer != 0) atp1_148DisplayBearer(&sl_Req.s_BcList);
  SendBig(PROCESS_SPC, APPI_CALL_MO_SETUP_REQ, sl_Req);
  v_atp_AbortCmd = 1;
  return Wait();
}

u8 atp5_2ACommand() {
  if (v_atp_CurrentCallStatus != ATP_CALL_ALERTING) return ATP_ERROR;
  atp5_ComInfoInd(v_atp_CurrentCallId, Fclass() != 0 ? 1 : 0, a_atp_PhoneNumber);
  atp1_StopTimer(ATP_RING_TIMER);
  t_spc_AppiCallId sl_Req{};
  sl_Req.v_CallId = v_atp_CurrentCallId;
  atp_Out(PROCESS_SPC, APPI_CALL_ANSWER_REQ, sl_Req, 16);
  v_atp_AbortCmd = 1;
  // S7 limits the wait: atp1_17CompletionTimer releases the call if the connection is not complete
  // in time.
  StartTimer(ATP_COMPLETION_TIMER, S7Ticks());
  return Wait();
}

u8 atp5_137DisconnectNextCSCall() {
  u8 vl_Call = 0;
  // The PC's own call goes last, since its release ends the command. With calls 1 and 3 open and 1
  // the PC's own, v_atp_CallIdStatus is 0x05: call 3 is released first, its confirmation comes
  // back here through ReleaseNext, and call 1 follows. ATP_OK means that nothing was left to
  // release and no request was sent.
  for (u8 k = 1; k <= 8 && vl_Call == 0; ++k)
    if ((v_atp_CallIdStatus & CallBit(k)) != 0 && k != v_atp_CurrentCallId) vl_Call = k;
  if (vl_Call == 0 && v_atp_CurrentCallId != ATP_NO_CALL && (v_atp_CallIdStatus & CallBit(v_atp_CurrentCallId)) != 0)
    vl_Call = v_atp_CurrentCallId;
  if (vl_Call == 0) return ATP_OK;
  SendDisconnectReq(vl_Call);
  return Wait();
}

void atp5_108DisconnectCall() {
  if (v_atp_CurrentCallId != ATP_NO_CALL) SendDisconnectReq(v_atp_CurrentCallId);
}

u8 atp5_5HCommand() {
  u32 v = 0;
  if (Number(0, 0, &v) == 2) return ATP_ERROR;
  // Open packet contexts are closed first, with the 4 in v_atp_PDP_ClosingAction marking this
  // request. +CHUP skips this and releases circuit calls only.
  if (!Is("CHUP") && atp1_166CountOpenedCtxt() != 0) {
    v_atp_PDP_ClosingAction = static_cast<u8>(v_atp_PDP_ClosingAction | 4);
    atp5_133CloseAllContexts();
    return Wait();
  }
  return atp5_137DisconnectNextCSCall();
}

u8 atp5_13OCommand() {
  u32 v = 0;
  if (Number(0, 0, &v) == 2) return ATP_ERROR;
  // A context in one of the PPP states goes back to data with a CONNECT sent here, so no final
  // result is returned; otherwise the circuit call is tried.
  if (atp1_162CountPdpInState(ATP_CTX_PPP_OPENING) + atp1_162CountPdpInState(ATP_CTX_PPP_OPEN) != 0) {
    atp5_132SendResponse(ATP_RSP_CONNECT);
    v_atp_ReturnState = ATP_RET_DATA;
    return ATP_NO_FINAL_RESULT;
  }
  if (v_atp_CurrentCallId != ATP_NO_CALL && (v_atp_CurrentCallStatus & 2) != 0) return ATP_CONNECT;
  return ATP_NO_CARRIER;
}

// ---- Connection results ---------------------------------------------------------------------------

void atp5_132SendResponse(u8 vp_Code) {
  atp1_CommandEnd(vp_Code);
  // Without a transaction no text is sent and the mode is left alone, though the command has
  // already ended above.
  if (s_atp_RcvObject.v_ManTransactionId == ATP_NO_TRANSACTION) return;
  const bool vl_Connect = vp_Code == ATP_RSP_CONNECT;
  // The mode changes before CONNECT goes out, but only after NO CARRIER has gone.
  if (vl_Connect) atp1_108SwitchMode(MIS_MODE_PPP_VALUE);
  const char* pl_Text = vl_Connect ? "CONNECT" : "NO CARRIER";
  const u16 vl_Len = static_cast<u16>(std::strlen(pl_Text));
  // The 4 extra bytes are S3 and S4 on either side of the text: CONNECT takes 7 + 4 = 11 bytes
  // after the header. A failed allocation loses the text but not the mode change.
  auto* pl_Req = rtk_NewMsg<t_mis_DataReq>(static_cast<u16>(sizeof(t_mis_DataReq) + vl_Len + 4));
  if (pl_Req != nullptr) {
    u8* d = reinterpret_cast<u8*>(pl_Req + 1);
    d[0] = atp_S3();
    d[1] = atp_S4();
    std::memcpy(d + 2, pl_Text, vl_Len);
    d[vl_Len + 2] = atp_S3();
    d[vl_Len + 3] = atp_S4();
    pl_Req->v_ManTransactionId = s_atp_RcvObject.v_ManTransactionId;
    pl_Req->v_Length = static_cast<u16>(vl_Len + 4);
    // RTS on (bit 1) as well: the driver stops reading the PC while it is
    // off, and after CONNECT the PPP server waits for the PC's first frame.
    pl_Req->v_ControlByte = static_cast<u8>((vl_Connect ? 1 : 0x80) | MIS_CTRL_RTS |
                                            (atp_GetField(ATP_BLOCK_PROFILE, ATP_BIT_DCD, 1) == 0 ? 1 : 0));
    atp5_351SendOutgoingMsg(PROCESS_ATPCTM, 0, PROCESS_MIS, 0, MOBI_MIS_DATA_REQ, &pl_Req->s_Header);
  }
  if (!vl_Connect) atp1_108SwitchMode(MIS_MODE_COMMAND_VALUE);
}

void atp5_ComInfoInd(u8 vp_ComId, u8 vp_ComType, const char* pp_Info) {
  t_atp_MapiComInfoInd sl_Ind{};
  sl_Ind.v_ComId = vp_ComId;
  sl_Ind.v_ComType = vp_ComType;
  // Byte counting setting of the GPRS word (bits 8-7); calls count by time.
  const u8* pl_Setup = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_SETUP);
  const u8 vl_Setting = pl_Setup != nullptr ? static_cast<u8>((rtk_GetBe32(pl_Setup + 20) >> 7) & 3) : 0;
  // Calls (types 0 and 1) get 1 unless the setting is 2; other types take the setting as stored.
  // With setting 0, a fax call gives 1 and type 2 gives 0.
  sl_Ind.v_CounterType = vp_ComType < 2 && vl_Setting != 2 ? 1 : vl_Setting;
  if (pp_Info != nullptr) std::strncpy(sl_Ind.a_ComInfo, pp_Info, ATP_COM_INFO_SIZE - 1);
  SendBig(PROCESS_MMI, MAPI_ATP_COM_INFO_IND, sl_Ind);
}

void atp5_ComIdInd(t_OperationType vp_Op, u8 vp_ComId) {
  t_atp_MapiComIdInd sl_Ind{};
  sl_Ind.v_ComId = vp_ComId;
  atp_Out(PROCESS_MMI, vp_Op, sl_Ind);
}

// ---- Bearer settings ---------------------------------------------------------------------------------

u8 atp5_10SetCBSTParameter() {
  // The values are worked out and checked before the first atp_SetField, so a refused command
  // changes nothing. An absent parameter keeps the stored field.
  u32 vl_Speed = 0, vl_Name = 0, vl_Ce = 0;
  const u8 vl_HasSpeed = Number(0, 255, &vl_Speed);
  const u8 vl_HasName = Number(1, 255, &vl_Name);
  const u8 vl_HasCe = Number(2, 255, &vl_Ce);
  if (vl_HasSpeed == 2 || vl_HasName == 2 || vl_HasCe == 2) return ATP_ERROR;
  u32 vl_Rate = Bits(ATP_SHIFT_RATE, 4), vl_It = Bits(ATP_SHIFT_ITC, 3);
  if (vl_HasSpeed == 1) {
    if (vl_Speed == 0 || vl_Speed == 7 || vl_Speed == 71)
      vl_Rate = 5;
    else if (vl_Speed == 4 || vl_Speed == 68)
      vl_Rate = 3;
    else
      return ATP_ERROR;
    vl_It = vl_Speed == 0 ? 5 : vl_Speed < 66 ? 2 : 1;
  }
  if (vl_HasName == 1 && vl_Name != 0) return ATP_ERROR;
  u32 vl_NewCe = Bits(ATP_SHIFT_CE, 2);
  if (vl_HasCe == 1) {
    // Transparent (0) or non-transparent (1); the "both" settings are not taken.
    if (vl_Ce > 1) return ATP_ERROR;
    vl_NewCe = vl_Ce;
  }
  // Tests the combined result, not just the parameters given: with CE 1 stored, "+CBST=4" alone
  // asks for rate 3 and is answered with CME error 4.
  if (vl_NewCe == 1 && vl_Rate != 5) return atp5_117ReturnCMEError(4);
  atp_SetField(ATP_BLOCK_BITS, ATP_SHIFT_RATE, 4, vl_Rate);
  atp_SetField(ATP_BLOCK_BITS, ATP_SHIFT_ITC, 3, vl_It);
  atp_SetField(ATP_BLOCK_BITS, ATP_SHIFT_SYNC, 1, 1);
  atp_SetField(ATP_BLOCK_BITS, ATP_SHIFT_TMODE, 1, 0);
  atp_SetField(ATP_BLOCK_BITS, ATP_SHIFT_CE, 2, vl_NewCe);
  return ATP_OK;
}

u8 atp5_4SetCRLPParameter() {
  struct Range {
    u32 v_Min, v_Max;
  };
  static constexpr Range ka_Range[4] = {{0, 61}, {0, 61}, {44, 255}, {1, 255}};
  u8 al_Values[4];
  for (u8 k = 0; k < 4; ++k) {
    u32 v = 0;
    const u8 vl_Has = Number(k, ka_Range[k].v_Max, &v);
    // The lower limit applies only to a given value, since Number sets an absent one to 0, below
    // the 44 and the 1 of the table.
    if (vl_Has == 2 || (vl_Has == 1 && v < ka_Range[k].v_Min)) return ATP_ERROR;
    if (vl_Has == 1) atp_SetByte(static_cast<u16>(ATP_BLOCK_CRLP_IWS + k), static_cast<u8>(v));
    // Read back from the block, so that the request carries the stored value for an absent
    // parameter.
    al_Values[k] = atp_GetByte(static_cast<u16>(ATP_BLOCK_CRLP_IWS + k));
  }
  u32 vl_Version = 0;
  if (Number(4, 0, &vl_Version) == 2) return ATP_ERROR;
  t_dsm_StatusReq sl_Req{};
  sl_Req.s_Xid.v_IWFToMS = al_Values[0];
  sl_Req.s_Xid.v_MSToIWF = al_Values[1];
  sl_Req.s_Xid.v_T1 = al_Values[2];
  sl_Req.s_Xid.v_N2 = al_Values[3];
  sl_Req.s_Xid.v_Version = static_cast<u8>(vl_Version);
  sl_Req.s_Xid.v_T2 = 0xFF;
  sl_Req.v_StatusType = DSM_STATUS_CRLP;
  atp5_350Send(PROCESS_DSM, MOBI_DSM_STATUS_REQ, &sl_Req, sizeof sl_Req);
  return ATP_OK;
}

namespace {
// A setting of one field: the values allowed, absent taken as vp_Absent.
u8 SetChoice(u16 vp_Block, u8 vp_Shift, u8 vp_Bits, std::initializer_list<u32> vp_Allowed, u32 vp_Absent) {
  u32 v = 0;
  const u8 vl_Has = Number(0, 255, &v);
  if (vl_Has == 2) return ATP_ERROR;
  if (vl_Has == 0) v = vp_Absent;
  bool vl_Ok = false;
  for (u32 a : vp_Allowed) vl_Ok = vl_Ok || a == v;
  if (!vl_Ok) return ATP_ERROR;
  atp_SetField(vp_Block, vp_Shift, vp_Bits, v);
  return ATP_OK;
}
}  // namespace

u8 atp5_20SetCMODParameter() { return SetChoice(ATP_BLOCK_BITS, ATP_SHIFT_CMOD, 2, {0}, 0); }
u8 atp5_7SetFCLASSParameter() { return SetChoice(ATP_BLOCK_PROFILE, ATP_SHIFT_FCLASS, 1, {0, 1}, 0); }
u8 atp5_23SetCRParameter() { return SetChoice(ATP_BLOCK_BITS, ATP_SHIFT_CR, 1, {0, 1}, 0); }
u8 atp5_22SetCRCParameter() { return SetChoice(ATP_BLOCK_BITS, ATP_SHIFT_CRC, 1, {0, 1}, 0); }
u8 atp5_8SetCSTAParameter() { return SetChoice(ATP_BLOCK_BITS, ATP_SHIFT_TOA, 8, {129, 145}, 145); }

// ---- Call variables -------------------------------------------------------------------------------------

void atp1_133InitCallVariable() {
  // Leaves v_atp_CallIdStatus, v_atp_AbortCmd and a_atp_DTMF alone; a caller that needs them
  // cleared does it itself. The 255 put in v_atp_CallType means that no type is known.
  v_atp_CurrentCallStatus = 0;
  v_atp_CurrentCallId = ATP_NO_CALL;
  s_atp_Flags.v_DisconnectionType = 0;
  v_atp_BearerRate = 0;
  v_atp_CallType = 255;
  v_atp_MtCallAwait = 0;
  std::memset(a_atp_PhoneNumber, 0, sizeof a_atp_PhoneNumber);
}

void atp1_130StopAllTimers() {
  atp1_StopTimer(ATP_RING_TIMER);
  atp1_StopTimer(ATP_COMPLETION_TIMER);
  atp1_StopTimer(ATP_CONNECT_DISCONNECT_TIMER);
}

void atp1_114SendCrResult() {
  if (Bits(ATP_SHIFT_CR, 1) == 0) return;
  static constexpr const char* ka_Types[12] = {"ASYNC",      "SYNC",          "REL ASYNC",     "REL SYNC",
                                               "FAX",        "VOICE",         "VOICE/",        "ALT VOICE/",
                                               "ALT /VOICE", "ALT VOICE/FAX", "ALT FAX/VOICE", "GPRS"};
  // Guards the table index: 255, the value for no type, is reported and then shown as ASYNC.
  if (v_atp_CallType >= 12) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, ATP_GD_UNEXPECTED);
    v_atp_CallType = 0;
  }
  v_atp_ResultCut = 0;
  u16 n = 0;
  atp3_215AddCRLF(&n);
  n = atp3_PutText(n, "+CR: ");
  n = atp3_PutText(n, v_atp_CallType == 4 ? "SYNC" : ka_Types[v_atp_CallType]);
  atp3_215AddCRLF(&n);
  atp3_200SendDataReq(n);
}

// ---- Answers of the call supervisor --------------------------------------------------------------------

const t_OperationDescriptor* atp1_2SetupCnf(t_RtkObject* pp_Object) {
  if (v_atp_CurrentCallId != ATP_NO_CALL || v_atp_CurrentCallStatus != 0) return nullptr;
  const auto c = Body<t_spc_AppiMoSetupCnf>(pp_Object);
  const t_upv_Bc& rl_Bc = c.s_BcList.s_BcList1;
  const bool vl_Fax = rl_Bc.v_Length != 0 && (rl_Bc.a_Contents[0] & 7) == 3;
  atp5_ComInfoInd(c.v_CallId, vl_Fax ? 1 : 0, a_atp_PhoneNumber);
  v_atp_BearerRate = 0;
  v_atp_CurrentCallStatus = 1;
  v_atp_CurrentCallId = c.v_CallId;
  v_atp_CallIdStatus = static_cast<u8>(v_atp_CallIdStatus | CallBit(c.v_CallId));
  StartTimer(ATP_COMPLETION_TIMER, S7Ticks());
  if (vl_Fax) v_atp_CallType = 4;
  // Octet 4 has the rate in its low four bits, 0x15 giving 5; the length is tested first so that
  // the octet is known to be present.
  if (rl_Bc.v_Length >= 5 && rl_Bc.v_Length <= sizeof rl_Bc.a_Contents) v_atp_BearerRate = rl_Bc.a_Contents[4] & 0x0F;
  return nullptr;
}

const t_OperationDescriptor* atp1_8SetupErr(t_RtkObject* pp_Object) {
  if (v_atp_CurrentCallId != ATP_NO_CALL || v_atp_CurrentCallStatus != 0) return nullptr;
  const auto e = Body<t_spc_AppiMoSetupErr>(pp_Object);
  v_atp_AbortCmd = 0;
  if (e.v_CauseSelect == SPC_SELECT_SIM && e.v_Cause == 4 && e.v_RestrictionType == 0) {
    // Call control by the card gave other call parameters.
    const t_upv_AppiCallRestriction& r = e.u_RestrictionData.s_CallRestriction;
    const t_upv_Bc& rl_Bc = r.s_BcList.s_BcList1;
    const bool vl_Speech = rl_Bc.v_Length == 0 || (rl_Bc.a_Contents[0] & 7) == 0;
    char al_Number[ATP_NUMBER_SIZE + 1] = {};
    std::memcpy(al_Number, r.s_CalledNumber.a_PhoneNumber, ATP_NUMBER_SIZE);
    if (vl_Speech) {
      HandOverToMmi(al_Number);
      return a_atp_Blocked;
    }
    // Same reduction as in atp5_101FillBcList: fax is 3, and the stored 5 is compared as 2.
    const u8 vl_Wanted = Fclass() != 0 ? 3 : static_cast<u8>(Bits(ATP_SHIFT_ITC, 3) == 5 ? 2 : Bits(ATP_SHIFT_ITC, 3));
    if ((rl_Bc.a_Contents[0] & 7) == vl_Wanted && atp1_160BearerSupported(&r.s_BcList)) {
      t_spc_AppiMoSetupReq sl_Req{};
      // FillSetupReq writes from the settings, so the card's CLIR choice, tones and bearer are put
      // in after it; the other order would lose them.
      FillSetupReq(&sl_Req, al_Number, r.s_CalledNumber.v_TonNpi);
      sl_Req.v_RestrictionCmd = 4;
      sl_Req.v_ClirSelect = r.v_ClirSelect;
      std::memcpy(sl_Req.a_DtmfBuffer, r.a_DtmfBuffer, sizeof sl_Req.a_DtmfBuffer - 1);
      sl_Req.s_BcList = r.s_BcList;
      SendBig(PROCESS_SPC, APPI_CALL_MO_SETUP_REQ, sl_Req);
      return a_atp_SpvWait;
    }
  }
  // Also reached when the card's bearer cannot be used: the call then fails with the cause
  // received.
  StoreCause(e.v_CauseSelect, e.v_Cause);
  v_atp_CurrentCallStatus = 0;
  if (e.v_CauseSelect == SPC_SELECT_OWN && e.v_Cause == 8) {
    v_atp_AddInfo = 27;
    return Idle(ATP_ERROR, ATP_ERR_CME);
  }
  return Idle(ATP_NO_CARRIER);
}

const t_OperationDescriptor* atp1_61MoProceedInd(t_RtkObject* pp_Object) {
  if (v_atp_DebugBearer == 0) return nullptr;
  const auto i = Body<t_spc_AppiMoProceedInd>(pp_Object);
  atp1_148DisplayBearer(&i.s_BcList);
  return nullptr;
}

void atp1_148DisplayBearer(const t_upv_BcList* pp_Bc) {
  const t_upv_Bc& b = pp_Bc->s_BcList1;
  // The length is printed as received, but no more octets are shown than the array holds.
  const u8 vl_Len = b.v_Length <= sizeof b.a_Contents ? b.v_Length : static_cast<u8>(sizeof b.a_Contents);
  static constexpr char ka_Hex[] = "0123456789ABCDEF";
  v_atp_ResultCut = 0;
  u16 n = 0;
  atp3_215AddCRLF(&n);
  n = atp3_PutText(n, "Longueur Bearer:");
  n = atp3_201IntegerToAscii(b.v_Length, n);
  atp3_215AddCRLF(&n);
  n = atp3_PutText(n, "Bearer : ");
  for (u8 k = 0; k < vl_Len; ++k) {
    n = atp3_PutText(n, "0x");
    n = atp3_PutChar(n, ka_Hex[b.a_Contents[k] >> 4]);
    n = atp3_PutChar(n, ka_Hex[b.a_Contents[k] & 0xF]);
    n = atp3_PutChar(n, ' ');
  }
  atp3_215AddCRLF(&n);
  atp3_200SendDataReq(n);
  // The text went out without Send(), which would have cleared the flag; it is cleared here so
  // that a long print cannot turn the next answer into ERROR.
  v_atp_ResultCut = 0;
}

const t_OperationDescriptor* atp1_3ConnectInd(t_RtkObject*) {
  if (v_atp_CurrentCallStatus != 1) return nullptr;
  v_atp_CurrentCallStatus = 2;
  if (a_atp_DTMF[0] != 0) {
    t_spc_AppiDtmfSendReq sl_Req{};
    std::memcpy(sl_Req.a_DtmfBuffer, a_atp_DTMF, sizeof sl_Req.a_DtmfBuffer - 1);
    atp_Out(PROCESS_SPC, APPI_CALL_DTMF_SEND_REQ, sl_Req);
    std::memset(a_atp_DTMF, 0, sizeof a_atp_DTMF);
  }
  if (s_atp_Flags.v_SemicolonFound != 0) {
    s_atp_Flags.v_SemicolonFound = 0;
    atp1_102SendResult(ATP_OK, ATP_ERR_PLAIN);
    atp1_SendDisconnectInd();
    atp1_StartConnectTimer();
    return a_atp_Blocked;
  }
  return nullptr;
}

const t_OperationDescriptor* atp1_15DsmConnectInd(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (v_atp_CurrentCallId > 2) {
    atp1_StopTimer(ATP_COMPLETION_TIMER);
    return nullptr;
  }
  atp5_ComIdInd(MAPI_ATP_COM_START_IND, v_atp_CurrentCallId);
  atp1_114SendCrResult();
  if (m->v_OperationType == MAPI_DCM_START_COUNTER_IND) return a_atp_Data;
  atp1_StopTimer(ATP_COMPLETION_TIMER);
  v_atp_AbortCmd = 0;
  atp1_102SendResult(ATP_CONNECT, ATP_ERR_PLAIN);
  return a_atp_Data;
}

namespace {

// The end of the PC's call: command mode, the MMI told, the result.
const t_OperationDescriptor* EndCall(u8 vp_Result, bool vp_CommandMode) {
  atp1_StopTimer(ATP_COMPLETION_TIMER);
  if (vp_CommandMode) atp1_108SwitchMode(MIS_MODE_COMMAND_VALUE);
  const u8 vl_CallId = v_atp_CurrentCallId;
  atp5_ComIdInd(MAPI_ATP_COM_STOP_IND, vl_CallId);
  atp5_ComIdInd(MAPI_ATP_COM_NOINFO_IND, vl_CallId);
  // The 2 asks for a kill confirmation, given only once no packet context is open; until then the
  // bit stays set.
  if ((v_atp_PDP_ClosingAction & 2) != 0 && atp1_166CountOpenedCtxt() == 0) {
    atp5_ComIdInd(MAPI_ATP_KILL_COM_CNF, vl_CallId);
    v_atp_PDP_ClosingAction = static_cast<u8>(v_atp_PDP_ClosingAction & ~2);
  }
  ResetCall();
  v_atp_AbortCmd = 0;
  return Idle(vp_Result);
}

// The released call leaves the list; true when a further release is under way.
bool ReleaseNext(u8 vp_CallId, const t_OperationDescriptor** pp_Next) {
  // Cleared first, or atp5_137DisconnectNextCSCall could pick the call that has just gone.
  v_atp_CallIdStatus = static_cast<u8>(v_atp_CallIdStatus & ~CallBit(vp_CallId));
  if (vp_CallId == v_atp_CurrentCallId) return false;
  // Anything but ATP_OK means that a disconnect request went out, so the result waits for the next
  // confirmation.
  if (atp5_137DisconnectNextCSCall() != ATP_OK) {
    *pp_Next = a_atp_SpvWait;
    return true;
  }
  return false;
}

}  // namespace

const t_OperationDescriptor* atp1_7DisconnectInd(t_RtkObject* pp_Object) {
  const auto i = Body<t_spc_AppiAsyncDisconnectInd>(pp_Object);
  const t_OperationDescriptor* pl_Next = nullptr;
  if (ReleaseNext(i.v_CallId, &pl_Next)) return pl_Next;
  if (v_atp_CurrentCallId == ATP_NO_CALL || i.v_CallId != v_atp_CurrentCallId) return nullptr;
  StoreCause(i.v_CauseSelect, i.v_Cause);
  if (v_atp_CurrentCallStatus == ATP_CALL_ALERTING) {
    // The ringing stops; S1 returns to 0 a little later.
    atp1_StopTimer(ATP_RING_TIMER);
    RtkStartTimer(rtk_TimerIdentity(0, PROCESS_ATPCTM, ATP_S1_RESET_TIMER), atp9_Task(), ATP_S1_RESET_TICKS,
                  RTK_TIMER_ONE_SHOT, 0);
    ResetCall();
    return nullptr;
  }
  // In the call control standard, 17 is user busy, 18 no user responding and 19 alerted without an
  // answer.
  const u8 vl_Result = i.v_Cause == 17 ? ATP_BUSY : i.v_Cause == 18 || i.v_Cause == 19 ? ATP_NO_ANSWER : ATP_NO_CARRIER;
  // In status 1 the call was still being set up, so the line had not left command mode and needs
  // no switch.
  return EndCall(vl_Result, v_atp_CurrentCallStatus != 1);
}

const t_OperationDescriptor* atp1_11DisconnectCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_spc_AppiDisconnectCnf>(pp_Object);
  if (pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType != APPI_CALL_DISCONNECT_CNF) {
    // Released by someone else: only the PC's own call concerns it.
    v_atp_CallIdStatus = static_cast<u8>(v_atp_CallIdStatus & ~CallBit(c.v_CallId));
    if (v_atp_CurrentCallId == ATP_NO_CALL || c.v_CallId != v_atp_CurrentCallId) return nullptr;
    return EndCall(ATP_NO_CARRIER, true);
  }
  const t_OperationDescriptor* pl_Next = nullptr;
  if (ReleaseNext(c.v_CallId, &pl_Next)) return pl_Next;
  if (v_atp_CurrentCallId == ATP_NO_CALL || c.v_CallId != v_atp_CurrentCallId) return Idle(ATP_OK);
  // Both are read before EndCall, which can reset them. Type 1 comes from atp1_41DsmDisconnectInd
  // and 2 from atp1_17CompletionTimer: the PC did not ask for those releases, so it gets NO
  // CARRIER; after a plain hang-up it gets OK.
  const u8 vl_Type = s_atp_Flags.v_DisconnectionType;
  const bool vl_Kill = (v_atp_PDP_ClosingAction & 2) != 0;
  return EndCall(vl_Kill || vl_Type == 1 || vl_Type == 2 ? ATP_NO_CARRIER : ATP_OK, true);
}

const t_OperationDescriptor* atp1_12DisconnectErr(t_RtkObject* pp_Object) {
  const auto e = Body<t_spc_AppiSwapErr>(pp_Object);
  StoreCause(e.v_CauseSelect, e.v_Cause);
  return Idle(ATP_ERROR);
}

const t_OperationDescriptor* atp1_41DsmDisconnectInd(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // Read only when the message is longer than its header; without a body it counts as 0 and gives
  // type 1, which atp1_11DisconnectCnf turns into NO CARRIER.
  const u8 vl_First = m->v_Length > sizeof(t_MsgHeader) ? *reinterpret_cast<const u8*>(m + 1) : 0;
  s_atp_Flags.v_DisconnectionType = vl_First == 0 ? 1 : 0;
  atp5_108DisconnectCall();
  return a_atp_SpvWait;
}

const t_OperationDescriptor* atp1_17CompletionTimer(t_RtkObject*) {
  s_atp_Flags.v_DisconnectionType = 2;
  atp5_108DisconnectCall();
  return a_atp_SpvWait;
}

const t_OperationDescriptor* atp1_43AbortMoCall(t_RtkObject* pp_Object) {
  const auto c = Body<t_spc_AppiMoSetupCnf>(pp_Object);
  // The id becomes known only with this confirmation, so an abandoned dial can be released no
  // earlier.
  v_atp_CurrentCallId = c.v_CallId;
  v_atp_CallIdStatus = static_cast<u8>(v_atp_CallIdStatus | CallBit(c.v_CallId));
  if (v_atp_CurrentCallStatus != 1) return nullptr;
  atp5_108DisconnectCall();
  return nullptr;
}

const t_OperationDescriptor* atp1_4IncomingCall(t_RtkObject* pp_Object) {
  const auto i = Body<t_spc_AppiSetupInd>(pp_Object);
  // Remembered for atp1_UserAlertInd, which tells speech from data by it. A data call offered
  // later under the same id clears the mark.
  if (atp1_149CheckIfBearerIsSpeech(&i.s_BcList))
    s_IncomingSpeechCallId = i.v_CallId;
  else if (s_IncomingSpeechCallId == i.v_CallId)
    s_IncomingSpeechCallId = ATP_NO_CALL;
  // The interpreter never takes an incoming call: the MMI does.
  t_spc_AppiSetupRjt sl_Rjt{};
  sl_Rjt.v_CauseSelect = 18;
  sl_Rjt.v_Cause = v_atp_CurrentCallId == ATP_NO_CALL ? 26 : 2;
  sl_Rjt.v_CallId = i.v_CallId;
  sl_Rjt.v_CallType = i.v_CallType;
  atp_Out(PROCESS_SPC, APPI_CALL_SETUP_RJT, sl_Rjt);
  return nullptr;
}

const t_OperationDescriptor* atp1_42DisconnectFromMMI(t_RtkObject* pp_Object) {
  const auto c = Body<t_spc_AppiCallId>(pp_Object);
  if (c.s_Header.v_Broadcasting == 0 || v_atp_CurrentCallId != ATP_NO_CALL) return nullptr;
  atp1_SendDisconnectInd();
  atp1_StartConnectTimer();
  return a_atp_Blocked;
}

const t_OperationDescriptor* atp1_37MTCallDisconnectDtrOff(t_RtkObject* pp_Object) {
  u8 vl_CallId = ATP_NO_CALL;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == APPI_CALL_ASYNC_DISCONNECT_IND)
    vl_CallId = Body<t_spc_AppiAsyncDisconnectInd>(pp_Object).v_CallId;
  else
    vl_CallId = Body<t_spc_AppiDisconnectCnf>(pp_Object).v_CallId;
  // The recorded call gets both indications. Another call gets only the first, and only while
  // gv_atp_IncomingCallFlag is 1, so that a further release does not repeat it.
  if (vl_CallId == v_atp_PCDisconnectCallId) {
    atp5_ComIdInd(MAPI_ATP_COM_STOP_IND, vl_CallId);
    atp5_ComIdInd(MAPI_ATP_COM_NOINFO_IND, vl_CallId);
    v_atp_PCDisconnectCallId = 16;
  } else {
    if (gv_atp_IncomingCallFlag == 1) atp5_ComIdInd(MAPI_ATP_COM_STOP_IND, vl_CallId);
    gv_atp_IncomingCallFlag = 2;
  }
  v_atp_CallIdStatus = static_cast<u8>(v_atp_CallIdStatus & ~CallBit(vl_CallId));
  ResetCall();
  return nullptr;
}

// ---- Bearer negotiation ------------------------------------------------------------------------------------

namespace {

enum : u32 { GD_BEARER_FORCED = 0x7401A000 };  // | the octet corrected

// An empty bearer reads as 0, the value for speech, so atp1_149CheckIfBearerIsSpeech answers true
// for it.
u8 Itc(const t_upv_Bc& rp_Bc) { return rp_Bc.v_Length != 0 ? rp_Bc.a_Contents[0] & 7 : 0; }
// A data bearer: a data transfer capability and the octets up to 6c.
bool Data(const t_upv_Bc& rp_Bc) {
  const u8 c = Itc(rp_Bc);
  return rp_Bc.v_Length >= 7 && rp_Bc.v_Length <= sizeof rp_Bc.a_Contents && (c == 1 || c == 2 || c == 3 || c == 5);
}

void Force(u8* pp_Octet, u8 vp_Mask, u8 vp_Value, u8 vp_Which) {
  // Only the masked bits change: 0x55 with mask 0x40 and value 0 becomes 0x15. A report is made
  // only if the octet really differs.
  const u8 v = static_cast<u8>((*pp_Octet & ~vp_Mask) | vp_Value);
  if (v != *pp_Octet) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_BEARER_FORCED | vp_Which);
  *pp_Octet = v;
}

}  // namespace

bool atp1_149CheckIfBearerIsSpeech(const t_upv_BcList* pp_Bc) {
  const u8 c = Itc(pp_Bc->s_BcList1);
  return c == 0 || c == 4;  // speech, or auxiliary speech
}

u8 atp1_105BearerNegociation(const t_upv_BcList* pp_Offered, t_upv_BcList* pp_Answer) {
  // Stays 255 if the offer is refused at any point below.
  v_atp_CallType = 255;
  const t_upv_Bc& rl_First = pp_Offered->s_BcList1;
  const t_upv_Bc& rl_Second = pp_Offered->s_BcList2;
  const bool vl_UseSecond = !Data(rl_First) || Itc(rl_First) == 6;
  const t_upv_Bc& rl_Used = vl_UseSecond ? rl_Second : rl_First;
  if (!Data(rl_Used)) return 0;
  gv_atp_IncomingCallFlag = 1;
  *pp_Answer = {};
  t_upv_Bc& a = pp_Answer->s_BcList1;
  // Works on a copy: the offer must stay as it was, because atp1_160BearerSupported compares the
  // two.
  a = rl_Used;
  u8* c = a.a_Contents;
  // 6a: 8 data bits, one stop bit; 6b: no parity.
  Force(&c[4], 0x10, 0x10, 0x6A);
  Force(&c[4], 0x40, 0x00, 0x6A);
  Force(&c[5], 0x07, 0x03, 0x6B);
  c[0] = static_cast<u8>((c[0] & 0x1F) | 0xA0);
  const u8 vl_Itc = c[0] & 7;
  if (vl_Itc == 1 || vl_Itc == 3) c[6] = static_cast<u8>(c[6] & ~0x1F);
  const bool vl_Fax = vl_Itc == 3;
  const bool vl_Sync = (c[3] & 1) == 0;
  if (vl_Sync && !vl_Fax) return 0;
  const u8 vl_Ce = (c[6] >> 5) & 3;
  u8 vl_Rate = c[4] & 0x0F;
  bool vl_Transparent;
  if (!vl_Fax) {
    // For data, vl_Ce 0 (transparent only) is refused; for fax, 1 (non-transparent only) is
    // refused. The values 2 and 3 pass in both cases.
    if (vl_Ce == 0) return 0;
    vl_Transparent = false;
    // Lower rates are raised to 5 and higher ones refused: 3 becomes 5, while 6 returns 0.
    if (vl_Rate < 5) vl_Rate = 5;
    if (vl_Rate != 5) return 0;
    c[4] = static_cast<u8>((c[4] & 0xF0) | vl_Rate);
  } else {
    if (vl_Ce == 1) return 0;
    vl_Transparent = true;
    if (vl_Sync ? (vl_Rate < 3 || vl_Rate > 5) : (vl_Rate != 3 && vl_Rate != 5)) return 0;
  }
  // Settles the choice in the answer: 0x20 for non-transparent, 0 for transparent, whatever mix
  // was offered.
  c[6] = static_cast<u8>((c[6] & ~0x60) | (vl_Transparent ? 0 : 0x20));
  // Modem types 0, 3, 6 and 8 are kept; another one is replaced by 3 at rate 3 and by 6 otherwise.
  const u8 vl_Modem = c[6] & 0x1F;
  if (vl_Modem != 8 && vl_Modem != 0 && vl_Modem != 3 && vl_Modem != 6)
    c[6] = static_cast<u8>((c[6] & ~0x1F) | (vl_Rate == 3 ? 3 : 6));
  c[1] = static_cast<u8>((c[1] & ~0x30) | (vl_Transparent ? 0x30 : 0));
  if (a.v_Length > 7) {
    u8 i = 6;
    // A clear 0x80 bit means that the octet is continued by the next one. i starts at 6 and ends
    // on the last octet of that chain, 9 at most, forcing fixed values into octets 7, 8 and 9 on
    // the way. The test against v_Length keeps i inside the bearer.
    while (i < 9 && i + 1 < a.v_Length && (c[i] & 0x80) == 0) {
      ++i;
      if (i == 7) c[7] = static_cast<u8>((c[7] & 0xE0) | 1);
      if (i == 8) c[8] = static_cast<u8>(c[8] | 0x18);
      if (i == 9) c[9] = static_cast<u8>((c[9] & 0x80) | 0x10 | 0x01);
    }
    // The octet after the chain is a separate one: non-transparent calls drop it by shortening the
    // bearer by 1, transparent calls keep it with 12 in the low five bits.
    if (i + 1 < a.v_Length && (c[i + 1] & 0x80) != 0) {
      if (!vl_Transparent) {
        c[i + 1] = 0;
        --a.v_Length;
      } else {
        c[i + 1] = static_cast<u8>((c[i + 1] & 0xE0) | 12);
      }
    }
  }
  v_atp_CallType = vl_Fax ? 4 : vl_Transparent ? 0 : 2;
  if (v_atp_DebugBearer != 0) atp1_148DisplayBearer(pp_Answer);
  return 1;
}

bool atp1_160BearerSupported(const t_upv_BcList* pp_Bc) {
  t_upv_BcList sl_Answer{};
  // A trial negotiation: the bearer is supported if the answer equals the offer. A data call at
  // rate 3 fails, as its rate would be raised to 5. The trial writes v_atp_CallType and
  // gv_atp_IncomingCallFlag like a real one.
  if (atp1_105BearerNegociation(pp_Bc, &sl_Answer) == 0) return false;
  const auto Same = [](const t_upv_Bc& x, const t_upv_Bc& y) {
    return x.v_Length == y.v_Length && x.v_Length <= sizeof x.a_Contents &&
           std::memcmp(x.a_Contents, y.a_Contents, x.v_Length) == 0;
  };
  // The answer's second bearer is left empty, so an offer that carries a second one does not
  // match.
  return sl_Answer.v_RepeatIndicator == pp_Bc->v_RepeatIndicator && Same(sl_Answer.s_BcList1, pp_Bc->s_BcList1) &&
         Same(sl_Answer.s_BcList2, pp_Bc->s_BcList2);
}

// ---- Ringing ----------------------------------------------------------------------------------------------------

namespace {

// RING, or +CRING with the call's type when +CRC is on; S1 counts.
void Ring() {
  if (Bits(ATP_SHIFT_CRC, 1) != 0) {
    v_atp_ResultCut = 0;
    u16 n = 0;
    atp3_215AddCRLF(&n);
    n = atp3_PutText(n, "+CRING: ");
    n = atp3_PutText(n, v_atp_CallType == 4 ? "FAX" : v_atp_CallType == 5 ? "VOICE" : "REL ASYNC");
    atp3_215AddCRLF(&n);
    atp3_200SendDataReq(n);
  } else {
    atp1_102SendResult(ATP_RING, ATP_ERR_PLAIN);
  }
  atp_SetSReg(ATP_S1, static_cast<u8>(atp_SReg(ATP_S1) + 1));
  atp1_171SaveSettings();
}

}  // namespace

void atp1_RingNow() {
  // The first ring goes out at once; the periodic timer brings the others through atp1_RingTimer.
  Ring();
  RtkStartTimer(rtk_TimerIdentity(0, PROCESS_ATPCTM, ATP_RING_TIMER), atp9_Task(), ATP_RING_TICKS, RTK_TIMER_PERIODIC,
                0);
}

const t_OperationDescriptor* atp1_UserAlertInd(t_RtkObject* pp_Object) {
  const auto i = Body<t_spc_AppiUserAlertInd>(pp_Object);
  // An alert for another call is ignored while the PC has one; a repeated alert for the same call
  // is taken.
  if (v_atp_CurrentCallId != ATP_NO_CALL && v_atp_CurrentCallId != i.v_CallId) return nullptr;
  v_atp_CurrentCallId = i.v_CallId;
  v_atp_CurrentCallStatus = ATP_CALL_ALERTING;
  // Speech, else a non-transparent data call; the supervisor's alert names every call a voice call, so the
  // bearer the call was offered with decides.
  const bool vl_Speech = i.v_CallType == 0 || i.v_CallId == s_IncomingSpeechCallId;
  v_atp_CallType = vl_Speech ? 5 : 2;
  // A reset still pending from the previous call would zero S1 in the middle of this ringing.
  atp1_StopTimer(ATP_S1_RESET_TIMER);
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_ATP_PS, 0, &s);
  if (s == a_atp_Init) {
    v_atp_MtCallAwait = 1;  // rings once the PC is connected
    return nullptr;
  }
  atp1_RingNow();
  return nullptr;
}

const t_OperationDescriptor* atp1_RingTimer(t_RtkObject*) {
  // The call has been answered or released since the last ring; the timer is periodic and has to
  // be stopped explicitly.
  if (v_atp_CurrentCallStatus != ATP_CALL_ALERTING) {
    atp1_StopTimer(ATP_RING_TIMER);
    return nullptr;
  }
  Ring();
  return nullptr;
}

const t_OperationDescriptor* atp1_S1ResetTimer(t_RtkObject*) {
  atp_SetSReg(ATP_S1, 0);
  atp1_171SaveSettings();
  return nullptr;
}

const t_OperationDescriptor* atp1_AnswerCnf(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == APPI_CALL_ANSWER_CNF) {
    v_atp_CurrentCallStatus = 2;
    // An incoming call enters the list here; without its bit, atp5_137DisconnectNextCSCall would
    // not release it.
    v_atp_CallIdStatus = static_cast<u8>(v_atp_CallIdStatus | CallBit(v_atp_CurrentCallId));
    if (v_atp_CallType != 5) return nullptr;  // the data link's indication follows
    // A speech call has no data link: OK, and the MMI owns the call, as after a voice dial.
    atp1_StopTimer(ATP_COMPLETION_TIMER);
    v_atp_AbortCmd = 0;
    atp1_102SendResult(ATP_OK, ATP_ERR_PLAIN);
    atp1_SendDisconnectInd();
    atp1_StartConnectTimer();
    return a_atp_Blocked;
  }
  atp1_StopTimer(ATP_COMPLETION_TIMER);
  ResetCall();
  v_atp_AbortCmd = 0;
  return Idle(ATP_NO_CARRIER);
}
