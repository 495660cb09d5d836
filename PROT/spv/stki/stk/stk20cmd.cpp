// Proactive commands: those the MMI serves go to it (stk21mmi.cpp); the
// others are answered at once with a TERMINAL RESPONSE that echoes their
// command details.
#include <algorithm>
#include <cstring>

#include "rapi.h"
#include "stk0int.h"

namespace {
// RESPONSE_MAX fits the byte-wide length of the response request. DEVICE_AND_RESULT is the room
// kept behind echoed details: four bytes for the device identities and three for the shortest
// result object.
enum : u8 { SESSION_END = 0x90, RESPONSE_MAX = 255, DEVICE_AND_RESULT = 4 + 3 };

// Where the command details object of a command starts (after the BER-TLV
// tag and its length field), 0 when the command is too short.
u16 DetailsAt(const u8* pp_Cmd, u16 vp_Length) {
  // With a first length byte of 0x81 the real length takes one more byte, so the details start at
  // 3 instead of 2.
  if (vp_Length < 2) return 0;
  const u16 p = pp_Cmd[1] == 0x81 ? 3 : 2;
  return p < vp_Length ? p : 0;
}
}  // namespace

// The response's objects into pp_Out; returns their size.
u8 stk20_16FillResult(u8* pp_Out) {
  // Only MORE TIME can succeed on this path; each other command type that gets here is answered as
  // beyond the terminal's capabilities.
  u8 vl_Result = STK_RESULT_BEYOND_CAPABILITIES;
  if (v_stk_SimCommandType == STK_CMD_MORE_TIME)
    vl_Result = stk_Flag(STK_CMD_MODIF) ? STK_RESULT_MODIFIED_BY_CC : STK_RESULT_OK;
  pp_Out[0] = stk_Tag(STK_TAG_RESULT);
  pp_Out[1] = 1;
  pp_Out[2] = vl_Result;
  return 3;
}

u16 stk20_17FillHead(const u8* pp_Cmd, u16 vp_Length, u8* pp_Out) {
  u16 k = 0;
  const u16 p = DetailsAt(pp_Cmd, vp_Length);
  bool vl_Echo = false;
  // The tag is compared without its top bit, so both forms of it match.
  if (p != 0 && p + 1 < vp_Length && (pp_Cmd[p] & 0x7F) == STK_TAG_COMMAND_DETAILS) {
    u16 vl_Header = 2, vl_Value = pp_Cmd[p + 1];
    if (vl_Value == 0x81 && p + 2 < vp_Length) {
      vl_Header = 3;
      vl_Value = pp_Cmd[p + 2];
    } else if (vl_Value >= 0x80) {
      // Other long length forms, and a 0x81 cut off by the end of the command, become length 0,
      // which fails the echo test below.
      vl_Value = 0;
    }
    const u16 vl_Size = static_cast<u16>(vl_Header + vl_Value);
    // An echo needs the whole object inside the command, room for the objects that follow and a
    // command number other than 0x00 and 0xFF. Details of three bytes take 5, and 5 + 7 = 12
    // passes easily.
    vl_Echo = vl_Value >= 1 && p + vl_Size <= vp_Length && vl_Size + DEVICE_AND_RESULT <= RESPONSE_MAX &&
              pp_Cmd[p + vl_Header] != 0x00 && pp_Cmd[p + vl_Header] != 0xFF;
    if (vl_Echo) {
      std::memcpy(pp_Out, pp_Cmd + p, vl_Size);
      k = vl_Size;
    }
  }
  if (!vl_Echo) {
    // Without usable details the response still opens with a well-formed object, its three values
    // zero.
    const u8 al_None[] = {stk_Tag(STK_TAG_COMMAND_DETAILS), 3, 0, 0, 0};
    std::memcpy(pp_Out, al_None, sizeof al_None);
    k = sizeof al_None;
  }
  return static_cast<u16>(k + stk5_2FillDeviceIdTLV(pp_Out + k, STK_DEV_TERMINAL));
}

u16 stk20_6FillTerminalRsp(const u8* pp_Cmd, u16 vp_Length, u8* pp_Out) {
  const u16 k = stk20_17FillHead(pp_Cmd, vp_Length, pp_Out);
  return static_cast<u16>(k + stk20_16FillResult(pp_Out + k));
}

void stk20_15SendTerminalResponse(const u8* pp_Response, u16 vp_Length) {
  if (v_stk_SimCommandType == STK_CMD_SET_UP_CALL) stk32_7FreeRedial();
  t_sap_TerminalResponseReq r{};
  // The length is narrowed to a byte, so callers must keep vp_Length at 255 or less.
  r.v_Length = static_cast<u8>(vp_Length);
  std::memcpy(r.a_TerminalResponse, pp_Response, vp_Length);
  // Both answer handlers test this flag to know that a response is outstanding, so it is set
  // before the request goes out.
  v_stk_TrPending = true;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_STK), rtk_MakeIdentity(0, PROCESS_SAP), MOBI_SAP_TERMINAL_RESPONSE_REQ, r,
              static_cast<u16>(offsetof(t_sap_TerminalResponseReq, a_TerminalResponse) + vp_Length));
}

const t_OperationDescriptor* stk20_1SimToolkitInd(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const auto i = upv_Body<t_sap_SimToolkitInd>(m);
  const u16 vl_Carried = m->v_Length > offsetof(t_sap_SimToolkitInd, a_ToolkitCmd)
                             ? static_cast<u16>(m->v_Length - offsetof(t_sap_SimToolkitInd, a_ToolkitCmd))
                             : u16{0};
  // The length is the smallest of what the message declares, what it really carried and what the
  // array holds.
  const u16 vl_Length = std::min<u16>({i.v_LengthData, vl_Carried, sizeof i.a_ToolkitCmd});
  stk_SetFlag(STK_UCS2_ERROR, false);
  stk4_1ScanSimCommand(i.a_ToolkitCmd, vl_Length, STK4_MODE_PROACTIVE);
  const u8 vl_Mmi = stk21_1ToMmi(i.a_ToolkitCmd, vl_Length);
  if (vl_Mmi == STK21_SENT) return stk21_9Sent();
  u8 al_Response[RESPONSE_MAX];
  u16 vl_Size;
  // Any value other than STK21_SENT and STK21_NOT_MMI is itself the result code to send to the
  // card.
  if (vl_Mmi == STK21_NOT_MMI) {
    vl_Size = stk20_6FillTerminalRsp(i.a_ToolkitCmd, vl_Length, al_Response);
  } else {
    vl_Size = stk20_17FillHead(i.a_ToolkitCmd, vl_Length, al_Response);
    const u8 al_Result[] = {stk_Tag(STK_TAG_RESULT), 1, vl_Mmi};
    std::memcpy(al_Response + vl_Size, al_Result, sizeof al_Result);
    vl_Size = static_cast<u16>(vl_Size + sizeof al_Result);
  }
  stk20_15SendTerminalResponse(al_Response, vl_Size);
  return a_stk_SIMWait;
}

namespace {
void EndSession() {
  // When no message can be had the MMI is not told, but the callers still go idle.
  auto* m = rtk_NewMsg<t_upv_AppiMsgHeader>();
  if (m != nullptr) rap1_01SendAppiMessage(PROCESS_STK, 0, PROCESS_MMI, 0, APPI_STK_END_SESSION_IND, &m->s_FsmHeader);
}
}  // namespace

// An answer while an envelope, not a response, is outstanding is reported
// and changes nothing.
const t_OperationDescriptor* stk20_2TerminalResponseCnf(t_RtkObject* pp_Object) {
  if (!v_stk_TrPending) return stk5_9SemEvtDefault(pp_Object);
  v_stk_TrPending = false;
  const auto c = upv_Body<t_sap_TerminalResponseCnf>(pp_Object->u_ReceivedObj.p_MessageAddress);
  // With any other status no end is announced, though the state still becomes idle.
  if (c.v_ProactiveSession == SESSION_END) EndSession();
  return a_stk_Idle;
}

// A failed response counts as the end of the session, whatever the cause.
const t_OperationDescriptor* stk20_3TerminalResponseErr(t_RtkObject* pp_Object) {
  if (!v_stk_TrPending) return stk5_9SemEvtDefault(pp_Object);
  v_stk_TrPending = false;
  EndSession();
  return a_stk_Idle;
}
