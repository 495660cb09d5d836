// GPRS from the PC: the contexts (+CGDCONT, +CGQREQ, +CGQMIN), attach,
// activation and data entry (+CGATT, +CGACT, +CGDATA, D*98, D*99), +CGSMS,
// +CGCLASS, +CGPADDR; the answers of DCM, the PPP server and the network
// supervisor; byte counting; the stored contexts.
#include <cstring>

#include "atp9int.h"
#include "atp9param.h"
#include "din3gd.h"
#include "hfda.h"
#include "ppps.h"
#include "spn.h"

// Keeps the PC's GPRS contexts and carries them through attach, activation and data sessions. Set
// commands edit this table, while dial, +CGACT and +CGATT send requests whose answers arrive later
// from DCM, the PPP server or the network supervisor. A command that must be continued parks its
// cids in s_atp_SavedParams; the answer handlers take it up, move v_PDP_Active on and send the
// result. That record holds one operation, so a new one is refused while v_Used is set.
// atp1_103LoadContexts fills the table from the stored block and has to run before the commands.
t_atp_PDP_Param s_atp_PDP_Param[ATP_NB_CIDS];
// v_Kind 0 is a +CGACT list: a_Cids and v_Count hold the contexts still to do and v_State the
// wanted state. v_Kind 1 is a single data session: v_Cid is its context and v_State the command
// that opens it.
t_atp_SavedParams s_atp_SavedParams;
// v_atp_ActionUponAttach tells atp1_87NetSwitchClassCnf how to go on: 1 activates the saved list,
// 2 opens the saved dial, 3 ends without a result, 0 is a plain attach or detach.
// v_atp_PDP_ClosingAction is a bit mask: while it is not 0 a PPP open is turned into a close, and
// atp1_81PPPCtxtClosed answers bits 4 and 2 and clears bit 1.
u8 v_atp_PDP_ClosingAction, v_atp_ActivationError, v_atp_ActionUponAttach, v_atp_GPRS_Attach_State,
    v_atp_DefaultCid, v_atp_LastActivatedCid, v_atp_FirstStart = 1, v_atp_SMS_Bearer;

namespace {

using namespace atpparam;

// 0 absent, 1 a number within vp_Max, 2 anything else.
u8 Number(u8 k, u32 vp_Max, u32* pp_Value) {
  // An absent parameter also sets the value to 0, so a default the caller put there before the
  // call is lost.
  if (!Has(k)) return *pp_Value = 0, 0;
  return Digits(k, 6, pp_Value) && *pp_Value <= vp_Max ? 1 : 2;
}

// Leaves the command without a final result. The handler of the awaited answer has to send it, or
// the PC gets none.
u8 Wait() {
  v_atp_ReturnState = ATP_RET_SPV_WAIT;
  return ATP_NO_FINAL_RESULT;
}

template <class T>
T Body(t_RtkObject* pp_Object) {
  return atp_Body<T>(pp_Object);
}

// The cid of a PPP or DCM answer (byte 8 or 12); 0 when out of range.
u8 CidAt(t_RtkObject* pp_Object, u16 vp_Offset) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // The byte is read only if the message reaches that far; a shorter one gives 0, which the
  // callers drop.
  if (m->v_Length <= vp_Offset) return 0;
  const u8 c = reinterpret_cast<const u8*>(m)[vp_Offset];
  return c >= 1 && c <= ATP_NB_CIDS ? c : 0;
}

// The result is compared by address with state tables such as a_atp_Idle and a_atp_Data.
const t_OperationDescriptor* State() {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_ATP_PS, 0, &pl_State);
  return pl_State;
}

bool Defined(u8 vp_Cid) { return (atp_Ctx(vp_Cid).v_DefMask & ATP_DEF_CONTEXT) != 0; }

// Block 0x0700's GPRS words.
u32 SetupWord(u8 vp_Word) {
  // Words are big-endian and counted from 0, so word 5 is bytes 20 to 23. A missing block reads as
  // 0.
  const u8* p = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_SETUP);
  return p != nullptr ? rtk_GetBe32(p + 4 * vp_Word) : 0;
}

// The stored record of a cid in block 0x111c, and the default cid byte.
u8* Stored(u8 vp_Cid) {
  u8* p = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_CONTEXTS);
  // Cid 1 is at offset 0 and cid 3 two records further. The cid must be at least 1.
  return p != nullptr ? p + (vp_Cid - 1) * ATP_CONTEXT_RECORD : nullptr;
}
// Bits 15-12 are flags, 11-10 precedence, 9-7 delay, 6-4 reliability and 3-0 peak throughput. Byte
// 2 of the record holds the mean throughput and the APN starts at byte 4.
u16 StoredFlags(const u8* p) { return static_cast<u16>(p[0] << 8 | p[1]); }
void SetStoredFlags(u8* p, u16 v) {
  p[0] = static_cast<u8>(v >> 8);
  p[1] = static_cast<u8>(v);
}
enum : u16 { STORED_LOCKED = 0x2000, STORED_DEFINED = 0x1000 };

struct t_CidMsg {
  t_upv_AppiMsgHeader s_Header;
  u8 v_ApplicationId;
  u8 a_Spare[3];
};

void ToDcm(t_OperationType vp_Op, u8 vp_Cid) {
  t_CidMsg sl_Msg{};
  // The cid goes out as the application id, and the answer handlers read it back from that field
  // with CidAt.
  sl_Msg.v_ApplicationId = vp_Cid;
  atp_Out(PROCESS_DCM, vp_Op, sl_Msg);
}

void ToPpp(t_OperationType vp_Op, u8 vp_Cid) {
  t_ppp_CidMsg sl_Msg{};
  sl_Msg.v_Cid = vp_Cid;
  atp_Out(PROCESS_PPPS, vp_Op, sl_Msg);
}

// Fills in only what the context defines and sets a mask bit for each part. Other parts are left
// untouched, so the caller must pass a zeroed profile.
void FillProfile(const t_atp_PDP_Param& c, t_dcm_GprsBearerProfile* p) {
  u16 vl_Mask = 0;
  if ((c.v_DefMask & ATP_DEF_QOS_REQ) != 0) {
    p->s_QoS = c.s_QosReq;
    vl_Mask |= DCM_GPRS_QOS;
  }
  if ((c.v_DefMask & ATP_DEF_QOS_MIN) != 0) {
    p->s_QoSMin = c.s_QosMin;
    vl_Mask |= DCM_GPRS_QOS_MIN;
  }
  if (c.v_PDP_type != 0) {
    p->s_PdPType = {1, 0x21};
    vl_Mask |= DCM_GPRS_TYPE;
  }
  static constexpr u8 ka_Zero[4] = {};
  if ((c.v_DefMask & ATP_DEF_ADDRESS) != 0 && std::memcmp(c.a_PDPAddressReq, ka_Zero, 4) != 0) {
    p->s_PdPAddressInfo.v_Length = 4;
    std::memcpy(p->s_PdPAddressInfo.a_AddressInfo, c.a_PDPAddressReq, 4);
    vl_Mask |= DCM_GPRS_ADDRESS;
  }
  const size_t vl_Apn = strnlen(c.a_Apn, sizeof p->s_Apn.a_ApnValue);
  if (vl_Apn != 0) {
    p->s_Apn.v_Length = static_cast<u8>(vl_Apn);
    std::memcpy(p->s_Apn.a_ApnValue, c.a_Apn, vl_Apn);
    vl_Mask |= DCM_GPRS_APN;
  }
  // The two values are always copied, but count as given only through the mask bits set below.
  p->v_DComp = c.v_DComp;
  p->v_HComp = c.v_HComp;
  if ((c.v_DefMask & ATP_DEF_DCOMP) != 0) vl_Mask |= DCM_GPRS_DCOMP;
  if ((c.v_DefMask & ATP_DEF_HCOMP) != 0) vl_Mask |= DCM_GPRS_HCOMP;
  p->v_IdOrPcoType = 0;
  p->v_GprsBearerProfileMask = vl_Mask;
}

// Messages of at least vp_Size bytes (the documented sizes).
template <class T>
void SendSized(u8 vp_To, t_OperationType vp_Op, const T& rp_Record, u16 vp_Size) {
  // One buffer for each record type, overwritten by the next call with that type.
  alignas(8) static u8 s_Buffer[512];
  // A record shorter than vp_Size is padded with zeros, a longer one goes out whole. vp_Size has
  // to stay within the 512 bytes, since the assertion covers only the record; both callers pass
  // 420.
  const u16 n = sizeof(T) > vp_Size ? static_cast<u16>(sizeof(T)) : vp_Size;
  static_assert(sizeof(T) <= sizeof s_Buffer);
  std::memset(s_Buffer, 0, n);
  std::memcpy(s_Buffer, &rp_Record, sizeof(T));
  atp5_350Send(vp_To, vp_Op, s_Buffer, n);
}

// Sends the final result and returns the idle state, so a handler that returns this value ends the
// wait.
const t_OperationDescriptor* Final(u8 vp_Result, u8 vp_Type = ATP_ERR_PLAIN) {
  atp1_102SendResult(vp_Result, vp_Type);
  return a_atp_Idle;
}

void Release() { s_atp_SavedParams = {}; }

}  // namespace

t_atp_PDP_Param& atp_Ctx(u8 vp_Cid) {
  // A cid out of range gives the first context and so stays inside the table. Callers have to
  // reject cid 0 first, or they would change context 1.
  return s_atp_PDP_Param[vp_Cid >= 1 && vp_Cid <= ATP_NB_CIDS ? vp_Cid - 1 : 0];
}

u8 atp_GprsClass() { return static_cast<u8>(SetupWord(5) & 7); }

// Accepts one to three digits. On failure it returns 0 with the error type and additional info
// already set, so the caller just returns ATP_ERROR.
u8 atp5_136CheckCid(const t_atp_ParamList& rp_Param) {
  u32 v = 0;
  bool vl_Digits = rp_Param.v_ParamLength != 0 && rp_Param.v_ParamLength <= 3;
  for (u8 i = 0; vl_Digits && i < rp_Param.v_ParamLength; ++i) {
    const u8 c = static_cast<u8>(rp_Param.p_Param[i]);
    vl_Digits = atp4_103IsDigit(c);
    v = v * 10 + (c - '0');
  }
  v_atp_ErrorType = ATP_ERR_CME;
  if (vl_Digits && v >= 1 && v <= ATP_NB_CIDS) return static_cast<u8>(v);
  // A number from 4 to 11 gives 4, while other numbers out of range, an empty text or letters give
  // 3: "7" gives 4, "12" and "x" give 3.
  v_atp_AddInfo = vl_Digits && v >= 4 && v <= 11 ? 4 : 3;
  return 0;
}

void atp5_134SendGprsSwitchClassReq(u8 vp_Class, u8 vp_PdpActivation) {
  t_atpctm_SwitchClassReq sl_Req{};
  sl_Req.v_RegGprsClass = vp_Class;
  sl_Req.v_PdpActivation = vp_PdpActivation;
  atp_Out(PROCESS_SPN, APPI_NET_GPRS_SWITCH_CLASS_REQ, sl_Req);
  // The status is 2 while the request runs. The status from the answer then differs from it, so
  // atp1_163SendCgregInd does not drop it as unchanged.
  v_atp_CGREGstat = 2;
}

u8 atp1_162CountPdpInState(u8 vp_State) {
  u8 n = 0;
  for (const t_atp_PDP_Param& c : s_atp_PDP_Param) n = static_cast<u8>(n + (c.v_PDP_Active == vp_State ? 1 : 0));
  return n;
}

// A context in ATP_CTX_RELEASED is not counted, though its PPP session may still be closing.
u8 atp1_166CountOpenedCtxt() {
  return static_cast<u8>(atp1_162CountPdpInState(ATP_CTX_PPP_OPENING) + atp1_162CountPdpInState(ATP_CTX_PPP_OPEN) +
                         atp1_162CountPdpInState(ATP_CTX_PPP_CLOSING));
}

// vp_What 0 resets the requested profile, 1 the minimum one, 2 both and also the type, APN,
// addresses and compression. v_DefMask is not touched, so callers that undefine something clear
// its bits themselves.
void atp1_164ResetCtxtOrProfile(u8 vp_Cid, u8 vp_What) {
  t_atp_PDP_Param& c = atp_Ctx(vp_Cid);
  const u32 w5 = SetupWord(5), w6 = SetupWord(6);
  // For w5 = 0x00094000 the shifts give precedence 1, delay 1, reliability 1 and mean 0. The peak
  // throughput comes from word 6.
  const u8 vl_Prec = static_cast<u8>((w5 >> 14) & 3), vl_Delay = static_cast<u8>((w5 >> 16) & 7),
           vl_Rel = static_cast<u8>((w5 >> 19) & 7), vl_Mean = static_cast<u8>((w5 >> 22) & 0xFF),
           vl_Peak = static_cast<u8>(w6 & 0xF);
  if (vp_What == 1 || vp_What == 2) c.s_QosMin = {vl_Delay, vl_Rel, vl_Peak, vl_Prec, vl_Mean};
  // Unlike the minimum profile, the requested one takes a fixed delay class 4 and mean throughput
  // 31. The initialisers follow the structure's order: delay, reliability, peak, precedence, mean.
  if (vp_What == 0 || vp_What == 2) c.s_QosReq = {4, vl_Rel, vl_Peak, vl_Prec, 31};
  if (vp_What == 2) {
    c.v_PDP_type = 1;
    std::memset(c.a_Apn, 0, sizeof c.a_Apn);
    std::memset(c.a_PDPAddressReq, 0, 4);
    std::memset(c.a_PDPAddressCnf, 0, 4);
    c.v_DComp = c.v_HComp = 0;
  }
}

void atp1_103LoadContexts() {
  v_atp_DefaultCid = v_atp_LastActivatedCid = 0;
  bool vl_Locked = false;
  for (u8 vl_Cid = 1; vl_Cid <= ATP_NB_CIDS; ++vl_Cid) {
    t_atp_PDP_Param& c = atp_Ctx(vl_Cid);
    c = {};
    // Gives every field a default first; the stored record then replaces the APN and the requested
    // profile. If the block is missing, the defaults stay.
    atp1_164ResetCtxtOrProfile(vl_Cid, 2);
    c.s_QosCnf = c.s_QosMin;
    const u8* p = Stored(vl_Cid);
    if (p == nullptr) continue;
    const u16 f = StoredFlags(p);
    c.v_Locked = (f & STORED_LOCKED) != 0 ? 1 : 0;
    // The first locked context becomes the default one. Later locked contexts keep their lock but
    // do not change it.
    if (c.v_Locked != 0 && !vl_Locked) {
      vl_Locked = true;
      v_atp_DefaultCid = vl_Cid;
    }
    // The APN is taken only if its field holds a terminating zero. Otherwise a_Apn stays empty and
    // is not marked as given.
    const void* pl_Nul = std::memchr(p + 4, 0, ATP_STORED_APN + 1);
    if (pl_Nul != nullptr) {
      std::memcpy(c.a_Apn, p + 4, static_cast<size_t>(static_cast<const u8*>(pl_Nul) - (p + 4)));
      c.v_DefMask |= ATP_DEF_APN;
    }
    c.s_QosReq.v_PrecedenceClass = static_cast<u8>((f >> 10) & 3);
    c.s_QosReq.v_DelayClass = static_cast<u8>((f >> 7) & 7);
    c.s_QosReq.v_ReliabilityClass = static_cast<u8>((f >> 4) & 7);
    c.s_QosReq.v_PeakThroughput = static_cast<u8>(f & 0xF);
    c.s_QosReq.v_MeanThroughput = p[2];
    c.v_DefMask |= ATP_DEF_QOS_REQ;
    // A record with neither flag loses the low six mask bits, the same ones atp5_72CGDCONTSetCmd
    // clears to undefine a context; this also drops the APN bit set above. Otherwise the mask
    // gains bits 16 to 25, which atp3_66CGQREQReadCmd reads as the values of the requested and
    // minimum profiles.
    if ((f & (STORED_LOCKED | STORED_DEFINED)) == 0)
      c.v_DefMask &= ~u32{0x3F};
    else
      c.v_DefMask |= 0x3FF0037;
  }
  if (!vl_Locked) {
    const u8* p = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_CONTEXTS);
    // The default cid byte follows the three records. It counts only when no context is locked,
    // and its context is marked as defined even if its own record is not.
    const u8 d = p != nullptr ? p[3 * ATP_CONTEXT_RECORD] : 0;
    if (d >= 1 && d <= ATP_NB_CIDS) {
      v_atp_DefaultCid = d;
      atp_Ctx(d).v_DefMask |= 0x3FF0037;
    }
  }
  v_atp_FirstStart = 0;
}

// ---- Data sessions ------------------------------------------------------------------------------------

void atp5_131StartGPRSDataCom(u8 vp_Cid, u8 vp_OpenType) {
  t_atp_PDP_Param& c = atp_Ctx(vp_Cid);
  c.v_PDP_Active = ATP_CTX_PPP_OPENING;
  // Has to be read before Release clears the record. atp1_81PPPCtxtClosed later uses the command
  // to decide whether the context outlives the session.
  c.v_OpenCommand = s_atp_SavedParams.v_State;
  Release();
  v_atp_CallType = 11;
  v_atp_PdpOpen = 1;
  // Only a dial gets this result ahead of CONNECT; +CGDATA comes here with TYPE_FTA.
  if (vp_OpenType == TYPE_IP) atp1_114SendCrResult();
  atp5_132SendResponse(ATP_RSP_CONNECT);
  t_ppp_OpenReq sl_Req{};
  FillProfile(c, &sl_Req.s_GprsBearerProfile);
  sl_Req.v_RemotePacketSize = s_atp_RcvObject.v_RemotePacketSize;
  sl_Req.v_ManTransactionId = s_atp_RcvObject.v_ManTransactionId;
  sl_Req.v_OpenType = vp_OpenType;
  // +CGDATA joins a context that is already active, so it passes the NSAPI DCM reported for it. A
  // dial has none yet and sends 0.
  sl_Req.v_Nsapi = vp_OpenType == TYPE_FTA ? c.v_Nsapi : 0;
  sl_Req.v_Cid = vp_Cid;
  SendSized(PROCESS_PPPS, PPP_OPEN_REQ, sl_Req, 420);
}

void atp5_133CloseAllContexts() {
  for (u8 vl_Cid = 1; vl_Cid <= ATP_NB_CIDS; ++vl_Cid) {
    t_atp_PDP_Param& c = atp_Ctx(vl_Cid);
    // Contexts already closing are skipped, so no second close request goes out. Those without a
    // PPP session are left alone.
    if (c.v_PDP_Active != ATP_CTX_PPP_OPENING && c.v_PDP_Active != ATP_CTX_PPP_OPEN) continue;
    c.v_PDP_Active = ATP_CTX_PPP_CLOSING;
    ToPpp(PPP_CLOSE_REQ, vl_Cid);
  }
}

u8 atp5_GprsDial() {
  const bool vl_99 = Is("D*99");
  u8 vl_Cid = 0;
  if (vl_99) {
    // D*99 takes an empty first parameter, then "PPP", PPP or 1 or nothing, then the cid. D*98 has
    // the cid as its first parameter.
    if (Has(0)) return atp5_117ReturnCMEError(4);
    if (Has(1)) {
      const t_atp_ParamList& l = Param(1);
      const bool vl_Ppp = (l.v_ParamLength == 5 && std::memcmp(l.p_Param, "\"PPP\"", 5) == 0) ||
                          (l.v_ParamLength == 3 && std::memcmp(l.p_Param, "PPP", 3) == 0);
      const bool vl_One = l.v_ParamLength == 1 && l.p_Param[0] == '1';
      if (!vl_Ppp && !vl_One) return atp5_117ReturnCMEError(4);
    }
  }
  const u8 vl_CidParam = vl_99 ? 2 : 0;
  if (Has(vl_CidParam)) {
    vl_Cid = atp5_136CheckCid(Param(vl_CidParam));
    if (vl_Cid == 0) return ATP_ERROR;
  } else {
    // Without a cid, context 1 is used if it is defined, otherwise the default cid. That may be 0,
    // which is refused below.
    vl_Cid = Defined(1) ? 1 : v_atp_DefaultCid;
  }
  if (vl_Cid == 0) return atp5_117ReturnCMEError(3);
  t_atp_PDP_Param& c = atp_Ctx(vl_Cid);
  // The previous session is still being closed, so the PC is told that before the error.
  if (c.v_PDP_Active == ATP_CTX_PPP_CLOSING) {
    atp5_132SendResponse(ATP_RSP_CTX_RELEASED);
    return ATP_ERROR;
  }
  if (c.v_PDP_Active != ATP_CTX_INACTIVE || !Defined(vl_Cid)) return atp5_117ReturnCMEError(3);
  if (!vl_99 && c.v_PDP_type != 1 && c.v_PDP_type != 3) return atp5_117ReturnCMEError(3);
  if (s_atp_SavedParams.v_Used != 0) return ATP_ERROR;
  // Announced before the attach or open. If the attach fails, the same id is withdrawn with
  // MAPI_ATP_COM_NOINFO_IND.
  atp5_ComInfoInd(static_cast<u8>(vl_Cid + ATP_GPRS_COM_ID), 2, c.a_Apn);
  s_atp_SavedParams = {};
  s_atp_SavedParams.v_Used = 1;
  s_atp_SavedParams.v_Kind = 1;
  s_atp_SavedParams.v_State = vl_99 ? ATP_OPEN_D99 : ATP_OPEN_D98;
  s_atp_SavedParams.v_Cid = vl_Cid;
  // Not attached yet: the saved record keeps the cid, and action 2 makes atp1_87NetSwitchClassCnf
  // open the session once the attach is confirmed.
  if (v_atp_GPRS_Attach_State != 1) {
    v_atp_ActionUponAttach = 2;
    atp5_134SendGprsSwitchClassReq(2, 1);
    return Wait();
  }
  atp5_131StartGPRSDataCom(vl_Cid, TYPE_IP);
  v_atp_ReturnState = ATP_RET_DATA;
  return ATP_NO_FINAL_RESULT;
}

// ---- +CGDCONT, +CGQREQ, +CGQMIN ------------------------------------------------------------------------

namespace {

// "a.b.c.d" of decimal parts of one to three digits, each at most 255.
bool ParseAddress(const t_atp_ParamList& rp_Param, u8 pp_Out[4]) {
  u8 vl_Part = 0, vl_Digits = 0;
  u32 v = 0;
  for (u8 i = 0; i <= rp_Param.v_ParamLength; ++i) {
    const char ch = i < rp_Param.v_ParamLength ? rp_Param.p_Param[i] : '.';
    if (ch == '.') {
      // Refuses an empty part, a value above 255 and a fifth part, which would be written behind
      // pp_Out. Parts stored before a failure stay there, so callers pass a copy.
      if (vl_Digits == 0 || v > 255 || vl_Part > 3) return false;
      pp_Out[vl_Part++] = static_cast<u8>(v);
      v = vl_Digits = 0;
    } else if (atp4_103IsDigit(static_cast<u8>(ch)) && vl_Digits < 3) {
      v = v * 10 + static_cast<u32>(ch - '0');
      ++vl_Digits;
    } else {
      return false;
    }
  }
  return vl_Part == 4;
}

bool IsZeroText(u8 k) { return !Has(k) || (Param(k).v_ParamLength == 1 && Param(k).p_Param[0] == '0'); }

// A context that may change: defined by a cid, not active, not locked.
u8 ChangeableCid(u8* pp_Cid) {
  // On success pp_Cid is a valid cid. Otherwise the error is already prepared and the caller
  // returns the value as it is.
  if (!Has(0)) return atp5_117ReturnCMEError(3);
  *pp_Cid = atp5_136CheckCid(Param(0));
  if (*pp_Cid == 0) return ATP_ERROR;
  const t_atp_PDP_Param& c = atp_Ctx(*pp_Cid);
  if (c.v_PDP_Active != ATP_CTX_INACTIVE) return atp5_117ReturnCMEError(3);
  if (c.v_Locked != 0) return atp5_117ReturnCMEError(21);
  return ATP_OK;
}

}  // namespace

u8 atp5_72CGDCONTSetCmd() {
  u8 vl_Cid = 0;
  const u8 vl_Check = ChangeableCid(&vl_Cid);
  if (vl_Check != ATP_OK) return vl_Check;
  t_atp_PDP_Param& c = atp_Ctx(vl_Cid);
  u8* pl_Stored = Stored(vl_Cid);
  // A cid alone undefines the context. In the stored record only the flag is cleared; the other
  // bytes stay.
  if (Cmd().v_NumberOfParam == 1) {
    c.v_DefMask &= ~u32{0x3F};
    if (pl_Stored != nullptr) SetStoredFlags(pl_Stored, static_cast<u16>(StoredFlags(pl_Stored) & ~STORED_DEFINED));
    atp_MarkBlock(ATP_BLOCK_CONTEXTS);
    atp1_164ResetCtxtOrProfile(vl_Cid, 2);
    return ATP_OK;
  }
  // The parameters are applied to a copy, so an error in a later one leaves the context as it was.
  t_atp_PDP_Param n = c;
  if (Has(1)) {
    static constexpr const char* ka_Types[4] = {"X25", "IP", "OSPIH", "PPP"};
    char al_Type[8] = {};
    const u8 vl_Len = Param(1).v_ParamLength;
    // Keeps the last byte of al_Type zero for the comparison below.
    if (vl_Len >= sizeof al_Type) return atp5_117ReturnCMEError(3);
    for (u8 i = 0; i < vl_Len; ++i) al_Type[i] = static_cast<char>(atp2_7CharUppercase(static_cast<u8>(Param(1).p_Param[i])));
    u8 vl_Type = 0xFF;
    for (u8 k = 0; k < 4; ++k)
      if (std::strcmp(al_Type, ka_Types[k]) == 0) vl_Type = k;
    if (vl_Type == 0xFF) return atp5_117ReturnCMEError(3);
    // A known type other than IP gives 4, an unknown one 3: "ppp" gives 4, "abc" gives 3.
    if (vl_Type != 1) return atp5_117ReturnCMEError(4);
    n.v_PDP_type = 1;
  }
  // An APN given (also an empty quoted one) replaces it; one left out keeps it.
  if (Cmd().v_NumberOfParam > 2 && (Param(2).v_ParamLength != 0 || Param(2).v_ParamType == ATP_PARAM_STRING)) {
    // The limit leaves room for the terminating zero that atp1_103LoadContexts looks for.
    if (Param(2).v_ParamLength > ATP_STORED_APN) return atp5_117ReturnCMEError(3);
    std::memset(n.a_Apn, 0, sizeof n.a_Apn);
    std::memcpy(n.a_Apn, Param(2).p_Param, Param(2).v_ParamLength);
  }
  if (Has(3)) {
    if (!ParseAddress(Param(3), n.a_PDPAddressReq)) return atp5_117ReturnCMEError(3);
  } else if (Cmd().v_NumberOfParam > 3 && Param(3).v_ParamType == ATP_PARAM_STRING) {
    // An empty quoted address clears the old one, while a parameter left out keeps it.
    std::memset(n.a_PDPAddressReq, 0, 4);
  }
  if (!IsZeroText(4) || !IsZeroText(5)) return atp5_117ReturnCMEError(3);
  n.v_DComp = n.v_HComp = 0;
  // Address and profile confirmed by an earlier activation do not belong to the new definition, so
  // their bits go.
  n.v_DefMask = (n.v_DefMask | ATP_DEF_CONTEXT) & ~(u32{ATP_DEF_ADDRESS_CNF} | ATP_DEF_QOS_CNF);
  // The comparison has to come before the copy, after which both would be equal.
  const bool vl_Changed = std::memcmp(&n, &c, sizeof n) != 0;
  c = n;
  if (pl_Stored != nullptr) {
    SetStoredFlags(pl_Stored, static_cast<u16>(StoredFlags(pl_Stored) | STORED_DEFINED));
    if (vl_Changed) {
      // The whole field is cleared first, so a shorter APN leaves no tail of the old one and ends
      // with a zero.
      std::memset(pl_Stored + 4, 0, ATP_STORED_APN + 1);
      std::memcpy(pl_Stored + 4, c.a_Apn, strnlen(c.a_Apn, ATP_STORED_APN));
    }
    atp_MarkBlock(ATP_BLOCK_CONTEXTS);
  }
  return ATP_OK;
}

u8 atp5_71CGQREQSetCmd() {
  // Serves both +CGQREQ and +CGQMIN; the command name selects the profile and its mask bits.
  const bool vl_Req = Is("CGQREQ");
  u8 vl_Cid = 0;
  const u8 vl_Check = ChangeableCid(&vl_Cid);
  if (vl_Check != ATP_OK) return vl_Check;
  t_atp_PDP_Param& c = atp_Ctx(vl_Cid);
  const u32 vl_Bits = vl_Req ? ATP_DEF_QOS_REQ : ATP_DEF_QOS_MIN;
  if (Cmd().v_NumberOfParam == 1) {
    c.v_DefMask &= ~vl_Bits;
    atp1_164ResetCtxtOrProfile(vl_Cid, vl_Req ? 0 : 1);
    return ATP_OK;
  }
  // Largest values in the order of the command: precedence, delay, reliability, peak, mean.
  static constexpr u32 ka_Max[5] = {3, 4, 5, 9, 31};
  u32 al_Values[5] = {};
  u8 al_Given[5] = {};
  for (u8 k = 0; k < 5; ++k) {
    al_Given[k] = Number(static_cast<u8>(k + 1), ka_Max[k], &al_Values[k]);
    // The mean throughput has a gap: 0 to 18 and 31 are valid, 20 is refused. All five values are
    // checked before the first is stored, so an error changes nothing.
    if (al_Given[k] == 2 || (k == 4 && al_Given[k] == 1 && al_Values[k] > 18 && al_Values[k] != 31))
      return atp5_117ReturnCMEError(3);
  }
  t_Qos& q = vl_Req ? c.s_QosReq : c.s_QosMin;
  // Lists the fields in the order of the parameters, which is not that of the structure. A value
  // left out keeps the old one.
  u8* const ka_Fields[5] = {&q.v_PrecedenceClass, &q.v_DelayClass, &q.v_ReliabilityClass, &q.v_PeakThroughput,
                            &q.v_MeanThroughput};
  for (u8 k = 0; k < 5; ++k)
    if (al_Given[k] == 1) *ka_Fields[k] = static_cast<u8>(al_Values[k]);
  c.v_DefMask |= vl_Bits;
  // Only the requested profile is stored. The minimum one lives in the table, and
  // atp1_103LoadContexts sets it from the setup block again.
  if (vl_Req) {
    u8* p = Stored(vl_Cid);
    if (p != nullptr) {
      // The four flag bits are kept and the classes packed below them: precedence 2, delay 4,
      // reliability 3, peak 6 give 0x800 + 0x200 + 0x30 + 6 = 0xA36.
      const u16 f = static_cast<u16>((StoredFlags(p) & 0xF000) | (q.v_PrecedenceClass & 3) << 10 |
                                     (q.v_DelayClass & 7) << 7 | (q.v_ReliabilityClass & 7) << 4 |
                                     (q.v_PeakThroughput & 0xF));
      SetStoredFlags(p, f);
      p[2] = q.v_MeanThroughput;
      atp_MarkBlock(ATP_BLOCK_CONTEXTS);
    }
  }
  return ATP_OK;
}

// ---- +CGACT, +CGDATA, +CGATT, +CGSMS, +CGCLASS -----------------------------------------------------------

u8 atp5_73CGACTSetCmd() {
  u32 vl_State = 1;
  const u8 vl_Has = Number(0, 1, &vl_State);
  if (vl_Has == 2) return atp5_117ReturnCMEError(3);
  // Number has set the value to 0, so the default of 1, activate, is put back.
  if (vl_Has == 0) vl_State = 1;
  // The state a context must be in for the command to have work to do: inactive to activate,
  // active to deactivate.
  const u8 vl_Fits = vl_State == 1 ? ATP_CTX_INACTIVE : ATP_CTX_ACTIVE;
  u8 al_Cids[8] = {};
  u8 vl_Count = 0;
  const auto Add = [&](u8 vp_Cid) {
    // A cid named twice is taken once: 1,1,2 becomes 1,2.
    for (u8 k = 0; k < vl_Count; ++k)
      if (al_Cids[k] == vp_Cid) return;
    if (vl_Count < sizeof al_Cids) al_Cids[vl_Count++] = vp_Cid;
  };
  for (u8 k = 1; k < Cmd().v_NumberOfParam; ++k) {
    if (!Has(k)) continue;
    const u8 vl_Cid = atp5_136CheckCid(Param(k));
    if (vl_Cid == 0) return ATP_ERROR;
    if (!Defined(vl_Cid)) return atp5_117ReturnCMEError(3);
    const u8 s = atp_Ctx(vl_Cid).v_PDP_Active;
    // A context in the middle of a change, or with a PPP session, fails the whole command. One
    // already in the wanted state is merely not added.
    if (s != ATP_CTX_INACTIVE && s != ATP_CTX_ACTIVE) return ATP_ERROR;
    if (s == vl_Fits) Add(vl_Cid);
  }
  if (vl_Count == 0)
    for (u8 vl_Cid = 1; vl_Cid <= ATP_NB_CIDS; ++vl_Cid)
      if (Defined(vl_Cid) && atp_Ctx(vl_Cid).v_PDP_Active == vl_Fits) Add(vl_Cid);
  // Nothing to change is a success, and no request goes out.
  if (vl_Count == 0) return ATP_OK;
  if (s_atp_SavedParams.v_Used != 0) return ATP_ERROR;
  s_atp_SavedParams = {};
  s_atp_SavedParams.v_Used = 1;
  s_atp_SavedParams.v_State = static_cast<u8>(vl_State);
  s_atp_SavedParams.v_Count = vl_Count;
  // Handled from the list's end: kept reversed so the first cid goes first.
  for (u8 k = 0; k < vl_Count; ++k) s_atp_SavedParams.a_Cids[k] = al_Cids[vl_Count - 1 - k];
  if (vl_State == 1 && v_atp_GPRS_Attach_State != 1) {
    // Activation needs an attach first. The list waits in the saved record until
    // atp1_87NetSwitchClassCnf starts it through action 1.
    v_atp_ActionUponAttach = 1;
    atp5_134SendGprsSwitchClassReq(2, 1);
    return Wait();
  }
  return atp5_135ActDeactPDPContexts();
}

u8 atp5_135ActDeactPDPContexts() {
  t_atp_SavedParams& s = s_atp_SavedParams;
  // Nothing valid to work on: the record is dropped so that it cannot block later commands.
  if (s.v_Used == 0 || s.v_Kind != 0 || s.v_Count == 0 || s.v_Count > sizeof s.a_Cids) {
    Release();
    return ATP_OK;
  }
  // Handles one context per call. atp1_83ProcessDCMResponse calls again after each answer, so the
  // contexts are changed one after the other.
  const u8 vl_Cid = s.a_Cids[--s.v_Count];
  const u8 vl_State = s.v_State;
  // Comes after v_State has been read, because it clears that too. An unused record then tells
  // atp1_83ProcessDCMResponse that the answer to this request is the last one.
  if (s.v_Count == 0) Release();
  t_atp_PDP_Param& c = atp_Ctx(vl_Cid);
  if (vl_State == 0) {
    ToDcm(MAPI_DCM_STOP_TRANSACTION_REQ, vl_Cid);
    c.v_PDP_Active = ATP_CTX_DEACTIVATING;
  } else {
    t_dcm_MapiStartTransactionReq sl_Req{};
    sl_Req.v_ApplicationId = vl_Cid;
    sl_Req.v_TransactionProfileNb = 1;
    t_dcm_Profile& p = sl_Req.a_ProfileList[0];
    p.v_BearerType = DCM_BEARER_GPRS;
    p.v_StackMode = DCM_STACK_PPP_SERVER;
    p.v_NetworkType = 0;
    FillProfile(c, &p.u_BearerProfile.s_Gprs);
    SendSized(PROCESS_DCM, MAPI_DCM_START_TRANSACTION_REQ, sl_Req, 420);
    v_atp_CallType = 11;
    c.v_PDP_Active = ATP_CTX_REQUESTED;
    // Remembered for +CGDATA, which takes no cid and uses the context activated last.
    v_atp_LastActivatedCid = vl_Cid;
  }
  return Wait();
}

u8 atp5_74CGDATASetCmd() {
  // Empty parameters pass; one with any content is refused.
  for (u8 k = 0; k < Cmd().v_NumberOfParam; ++k)
    if (Has(k)) return atp5_117ReturnCMEError(4);
  const u8 vl_Cid = v_atp_LastActivatedCid != 0 ? v_atp_LastActivatedCid : v_atp_DefaultCid;
  if (vl_Cid < 1 || vl_Cid > ATP_NB_CIDS) return ATP_ERROR;
  t_atp_PDP_Param& c = atp_Ctx(vl_Cid);
  if (c.v_PDP_Active == ATP_CTX_INACTIVE) return ATP_ERROR;
  // Contexts in a state between inactive and active, or already in a session, get NO CARRIER ahead
  // of the error. An inactive one gets the error alone.
  if (c.v_PDP_Active != ATP_CTX_ACTIVE) {
    atp5_132SendResponse(ATP_RSP_NO_CARRIER);
    return ATP_ERROR;
  }
  if (s_atp_SavedParams.v_Used != 0) return ATP_ERROR;
  atp5_ComInfoInd(static_cast<u8>(vl_Cid + ATP_GPRS_COM_ID), 2, c.a_Apn);
  s_atp_SavedParams = {};
  s_atp_SavedParams.v_Used = 1;
  s_atp_SavedParams.v_Kind = 1;
  s_atp_SavedParams.v_State = ATP_OPEN_CGDATA;
  s_atp_SavedParams.v_Cid = vl_Cid;
  // TYPE_FTA makes the PPP server join the active context, and ATP_OPEN_CGDATA keeps that context
  // active after the session ends.
  atp5_131StartGPRSDataCom(vl_Cid, TYPE_FTA);
  v_atp_ReturnState = ATP_RET_DATA;
  return ATP_NO_FINAL_RESULT;
}

u8 atp5_77CGATTSetCmd() {
  u32 v = 0;
  if (Number(0, 1, &v) == 2) return atp5_117ReturnCMEError(3);
  if (atp_GprsClass() == 0) return atp5_117ReturnCMEError(3);
  // An absent parameter counts as 0, a detach. If the state is already as wanted, no request is
  // sent.
  if (v == v_atp_GPRS_Attach_State) return ATP_OK;
  if (s_atp_SavedParams.v_Used != 0) return ATP_ERROR;
  // Class 2 asks for an attach, class 0 for a detach. No follow-up action is set here;
  // atp1_87NetSwitchClassCnf sends the result.
  atp5_134SendGprsSwitchClassReq(v == 1 ? 2 : 0, 0);
  return Wait();
}

u8 atp5_75CGSMSSetCmd() {
  u32 v = 0;
  const u8 vl_Has = Number(0, 3, &v);
  if (vl_Has == 0) return ATP_OK;
  if (vl_Has == 2) return atp5_117ReturnCMEError(3);
  if (atp_GprsClass() == 0) return ATP_ERROR;
  // 0 and 3 are in the valid range but not supported, so they give 4 where a bad value gives 3.
  if (v == 0 || v == 3) return atp5_117ReturnCMEError(4);
  // Kept as 0 or 1 for the parameters 1 and 2; atp3_75CGSMSReadCmd turns it back.
  v_atp_SMS_Bearer = v == 2 ? 1 : 0;
  return ATP_OK;
}

namespace {
struct ClassName {
  u8 v_Class;
  char a_Name[4];
};
// The 0xFF row only ends the search and is never returned as a match.
constexpr ClassName ka_ConvertClass[] = {{0, "CC"}, {1, "CG"}, {2, "B"}, {3, "C"}, {4, "A"}, {0xFF, "XX"}};
}  // namespace

// Looks up by name when vp_ToClass is set, otherwise by class, and pp_Name may then be null.
// Without a match it returns 255 and leaves pp_NameOut alone, so a caller presets its own
// fallback.
u8 atp3_217ConvertClass(u8 vp_Class, const char* pp_Name, bool vp_ToClass, const char** pp_NameOut) {
  for (const ClassName& r : ka_ConvertClass) {
    if (r.v_Class == 0xFF) break;
    if (vp_ToClass ? std::strcmp(r.a_Name, pp_Name) == 0 : r.v_Class == vp_Class) {
      if (pp_NameOut != nullptr) *pp_NameOut = r.a_Name;
      return r.v_Class;
    }
  }
  return 255;
}

u8 atp5_76CGCLASSSetCmd() {
  char al_Name[4] = {};
  const u8 vl_Len = Param(0).v_ParamLength;
  if (!Has(0) || vl_Len >= sizeof al_Name) return atp5_117ReturnCMEError(150);
  for (u8 i = 0; i < vl_Len; ++i) al_Name[i] = static_cast<char>(atp2_7CharUppercase(static_cast<u8>(Param(0).p_Param[i])));
  const u8 vl_Class = atp3_217ConvertClass(0, al_Name, true, nullptr);
  if (vl_Class == 255) return atp5_117ReturnCMEError(150);
  // The command does not switch the class: the current one is confirmed, another known one gives 4
  // and an unknown name 150.
  if (vl_Class != atp_GprsClass()) return atp5_117ReturnCMEError(4);
  return ATP_OK;
}

// ---- Read and test answers ------------------------------------------------------------------------------------

namespace {

u16 Put(u16 pos, char c) { return atp3_PutChar(pos, c); }
u16 Put(u16 pos, const char* t) { return atp3_PutText(pos, t); }
// The answer's lines as written; the final result follows them.
u8 SendNoEnd(u16 vp_End) {
  atp3_215AddCRLF(&vp_End);
  atp3_200SendDataReq(vp_End);
  // Read after the last write and then cleared, so a cut answer ends in ERROR and the next one
  // starts with a clean flag.
  const u8 vl_Cut = v_atp_ResultCut;
  v_atp_ResultCut = 0;
  return vl_Cut != 0 ? ATP_ERROR : ATP_OK;
}
u16 Quoted(u16 pos, const char* t) { return Put(Put(Put(pos, '"'), t), '"'); }
u16 Address(u16 pos, const u8 a[4]) {
  pos = Put(pos, '"');
  for (u8 k = 0; k < 4; ++k) {
    if (k != 0) pos = Put(pos, '.');
    pos = atp3_201IntegerToAscii(a[k], pos);
  }
  return Put(pos, '"');
}

}  // namespace

u8 atp3_67CGDCONTTestCmd() { return SendNoEnd(Put(atp3_214FillExtendedCmdResult(0), "(1-3),\"IP\",,,(0),(0)")); }

u8 atp3_68CGDCONTReadCmd() {
  v_atp_ResultCut = 0;
  // Stays 0 if no context is defined; the answer is then just OK, without a line.
  u16 n = 0;
  static constexpr const char* ka_Types[4] = {"X25", "IP", "OSPIH", "PPP"};
  for (u8 vl_Cid = 1; vl_Cid <= ATP_NB_CIDS; ++vl_Cid) {
    if (!Defined(vl_Cid)) continue;
    const t_atp_PDP_Param& c = atp_Ctx(vl_Cid);
    n = atp3_214FillExtendedCmdResult(n);
    n = atp3_201IntegerToAscii(vl_Cid, n);
    n = Put(n, ',');
    // The commas are always written and a value only if its mask bit is set, so each field keeps
    // its position. The mask of 3 keeps the index within the four names.
    if ((c.v_DefMask & ATP_DEF_TYPE) != 0) n = Quoted(n, ka_Types[c.v_PDP_type & 3]);
    n = Put(n, ',');
    if ((c.v_DefMask & ATP_DEF_APN) != 0) n = Quoted(n, c.a_Apn);
    n = Put(n, ',');
    if ((c.v_DefMask & ATP_DEF_ADDRESS) != 0) n = Address(n, c.a_PDPAddressReq);
    n = Put(n, ',');
    if ((c.v_DefMask & ATP_DEF_DCOMP) != 0) n = atp3_201IntegerToAscii(c.v_DComp, n);
    n = Put(n, ',');
    if ((c.v_DefMask & ATP_DEF_HCOMP) != 0) n = atp3_201IntegerToAscii(c.v_HComp, n);
  }
  if (n == 0) return ATP_OK;
  return SendNoEnd(n);
}

u8 atp3_65CGQREQTestCmd() {
  u16 n = Put(atp3_214FillExtendedCmdResult(0), "\"IP\",");
  n = atp3_203FillBracketedList(1, n, {0, 1, 2, 3});
  n = Put(n, ',');
  n = atp3_203FillBracketedList(1, n, {0, 1, 2, 3, 4});
  n = Put(n, ',');
  n = atp3_203FillBracketedList(1, n, {0, 1, 2, 3, 4, 5});
  n = Put(n, ',');
  n = atp3_203FillBracketedList(1, n, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  n = Put(n, ',');
  n = atp3_203FillBracketedList(1, n, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 31});
  return SendNoEnd(n);
}

u8 atp3_66CGQREQReadCmd() {
  const bool vl_Req = Is("CGQREQ");
  v_atp_ResultCut = 0;
  u16 n = 0;
  for (u8 vl_Cid = 1; vl_Cid <= ATP_NB_CIDS; ++vl_Cid) {
    if (!Defined(vl_Cid)) continue;
    const t_atp_PDP_Param& c = atp_Ctx(vl_Cid);
    // Once the network has confirmed a profile, +CGQREQ? shows that one instead of the requested
    // one. +CGQMIN? always shows the minimum.
    const bool vl_Cnf = vl_Req && (c.v_DefMask & ATP_DEF_QOS_CNF) != 0;
    // Five mask bits per profile, one for each value: requested from bit 16, minimum from 21,
    // confirmed from 26. For cid 1 with only bit 17 set and delay class 4, the values read
    // "1,,4,,,".
    const u32 vl_Set = vl_Cnf ? (c.v_DefMask >> 26) & 0x1F : (c.v_DefMask >> (vl_Req ? 16 : 21)) & 0x1F;
    if (vl_Set == 0) continue;
    const t_Qos& q = vl_Cnf ? c.s_QosCnf : vl_Req ? c.s_QosReq : c.s_QosMin;
    const u8 al_Values[5] = {q.v_PrecedenceClass, q.v_DelayClass, q.v_ReliabilityClass, q.v_PeakThroughput,
                             q.v_MeanThroughput};
    n = atp3_214FillExtendedCmdResult(n);
    n = atp3_201IntegerToAscii(vl_Cid, n);
    for (u8 k = 0; k < 5; ++k) {
      n = Put(n, ',');
      if ((vl_Set & (1u << k)) != 0) n = atp3_201IntegerToAscii(al_Values[k], n);
    }
  }
  if (n == 0) return ATP_OK;
  return SendNoEnd(n);
}

u8 atp3_69CGACTTestCmd() { return SendNoEnd(Put(atp3_214FillExtendedCmdResult(0), "(0,1)")); }

u8 atp3_70CGACTReadCmd() {
  v_atp_ResultCut = 0;
  u16 n = 0;
  for (u8 vl_Cid = 1; vl_Cid <= ATP_NB_CIDS; ++vl_Cid) {
    if (!Defined(vl_Cid)) continue;
    const u8 s = atp_Ctx(vl_Cid).v_PDP_Active;
    n = atp3_214FillExtendedCmdResult(n);
    n = atp3_201IntegerToAscii(vl_Cid, n);
    n = Put(n, ',');
    // Relies on the order of the state constants: everything from ATP_CTX_ACTIVATED to
    // ATP_CTX_RELEASED is reported as active.
    n = Put(n, s >= ATP_CTX_ACTIVATED && s <= ATP_CTX_RELEASED ? '1' : '0');
  }
  if (n == 0) return ATP_OK;
  return SendNoEnd(n);
}

u8 atp3_71CGDATATestCmd() { return SendNoEnd(Put(atp3_214FillExtendedCmdResult(0), "(\"PPP\")")); }
u8 atp3_72CGPADDRTestCmd() { return SendNoEnd(Put(atp3_214FillExtendedCmdResult(0), "(1,2,3)")); }

u8 atp3_73CGPADDRReadCmd() {
  static constexpr u8 ka_Zero[4] = {};
  u8 al_Cids[ATP_MAX_PARAM] = {};
  u8 vl_Count = 0;
  for (u8 k = 0; k < Cmd().v_NumberOfParam; ++k) {
    if (!Has(k)) continue;
    const u8 vl_Cid = atp5_136CheckCid(Param(k));
    if (vl_Cid == 0) return ATP_ERROR;
    if (!Defined(vl_Cid)) return atp5_117ReturnCMEError(3);
    // Collected before any text is written, so a bad cid gives only an error. A cid named twice is
    // listed twice.
    al_Cids[vl_Count++] = vl_Cid;
  }
  v_atp_ResultCut = 0;
  u16 n = 0;
  if (vl_Count != 0) {
    for (u8 k = 0; k < vl_Count; ++k) {
      const t_atp_PDP_Param& c = atp_Ctx(al_Cids[k]);
      n = atp3_214FillExtendedCmdResult(n);
      n = atp3_201IntegerToAscii(al_Cids[k], n);
      n = Put(n, ',');
      // For named cids a requested address comes first and the confirmed one is used only if that
      // is 0.0.0.0. An address is always printed, even all zeros.
      n = Address(n, std::memcmp(c.a_PDPAddressReq, ka_Zero, 4) != 0 ? c.a_PDPAddressReq : c.a_PDPAddressCnf);
    }
  } else {
    for (u8 vl_Cid = 1; vl_Cid <= ATP_NB_CIDS; ++vl_Cid) {
      if (!Defined(vl_Cid)) continue;
      const t_atp_PDP_Param& c = atp_Ctx(vl_Cid);
      n = atp3_214FillExtendedCmdResult(n);
      n = atp3_201IntegerToAscii(vl_Cid, n);
      n = Put(n, ',');
      // Without cids the order is the reverse: the confirmed address first, then the requested
      // one, and nothing after the comma if neither is marked.
      if ((c.v_DefMask & ATP_DEF_ADDRESS_CNF) != 0)
        n = Address(n, c.a_PDPAddressCnf);
      else if ((c.v_DefMask & ATP_DEF_ADDRESS) != 0)
        n = Address(n, c.a_PDPAddressReq);
    }
  }
  if (n == 0) return ATP_OK;
  return SendNoEnd(n);
}

u8 atp3_74CGSMSTestCmd() { return SendNoEnd(Put(atp3_214FillExtendedCmdResult(0), "(1,2)")); }
u8 atp3_75CGSMSReadCmd() { return atp3_202FillSendListOfParameters({v_atp_SMS_Bearer == 1 ? 2u : 1u}); }
u8 atp3_76CGCLASSTestCmd() { return SendNoEnd(Put(atp3_214FillExtendedCmdResult(0), "(\"B\",\"CC\")")); }

u8 atp3_77CGCLASSReadCmd() {
  // Stays in place if the conversion finds no name for the class.
  const char* pl_Name = "XX";
  atp3_217ConvertClass(atp_GprsClass(), nullptr, false, &pl_Name);
  return SendNoEnd(Quoted(atp3_214FillExtendedCmdResult(0), pl_Name));
}

u8 atp3_78CGATTTestCmd() { return SendNoEnd(Put(atp3_214FillExtendedCmdResult(0), "(0,1)")); }

// The attach state whatever the class: a handset without GPRS is detached.
u8 atp3_79CGATTReadCmd() {
  return atp3_202FillSendListOfParameters({v_atp_GPRS_Attach_State});
}

// ---- DCM's answers ---------------------------------------------------------------------------------------------

const t_OperationDescriptor* atp1_83ProcessDCMResponse(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const t_OperationType vl_Op = m->v_OperationType;
  const u8 vl_Cid = CidAt(pp_Object, offsetof(t_dcm_MapiTransactionErr, v_ApplicationId));
  if (vl_Cid == 0) return nullptr;
  t_atp_PDP_Param& c = atp_Ctx(vl_Cid);
  bool vl_Ok = false, vl_Error = false;
  if (vl_Op == MAPI_DCM_START_TRANSACTION_CNF) {
    const auto b = Body<t_dcm_MapiStartTransactionCnf>(pp_Object);
    const t_dcm_PdpInfo& i = b.u_TransactionInfo.s_PdpInfo;
    // An intermediate state: the context is up, but the +CGACT list may not be finished. If a
    // later cid fails, contexts in this state are stopped again.
    c.v_PDP_Active = ATP_CTX_ACTIVATED;
    // The address's last four octets (the type octets may lead).
    if (i.s_PdPAddressInfo.v_Length >= 4 && i.s_PdPAddressInfo.v_Length <= sizeof i.s_PdPAddressInfo.a_AddressInfo) {
      // With a length of 6 the copy starts at octet 2; with 4 it starts at 0.
      std::memcpy(c.a_PDPAddressCnf, i.s_PdPAddressInfo.a_AddressInfo + i.s_PdPAddressInfo.v_Length - 4, 4);
      c.v_DefMask |= ATP_DEF_ADDRESS_CNF;
    }
    c.v_Nsapi = i.v_NSapi & 0x0F;
    c.s_QosCnf = i.s_Qos;
    c.v_DefMask |= ATP_DEF_QOS_CNF;
    c.v_DCMInstance = rtk_IdentityInstance(m->s_Transmitter);
    // The record is free once the last cid has been requested, so this was the last answer. The
    // whole list becomes active and the command gets its OK.
    if (s_atp_SavedParams.v_Used == 0) {
      for (t_atp_PDP_Param& x : s_atp_PDP_Param)
        if (x.v_PDP_Active == ATP_CTX_ACTIVATED) x.v_PDP_Active = ATP_CTX_ACTIVE;
      vl_Ok = true;
    }
  } else if (vl_Op == MAPI_DCM_START_TRANSACTION_ERR) {
    const auto e = Body<t_dcm_MapiTransactionErr>(pp_Object);
    c.v_PDP_Active = ATP_CTX_INACTIVE;
    // Drops the rest of the list: after one failure no further context is activated.
    Release();
    // Keeps the first cause; it is reported only when the contexts already activated have been
    // stopped.
    if (v_atp_ActivationError == 0) v_atp_ActivationError = static_cast<u8>(atp1_116ExtractCMEError(e.v_CauseSelect, e.v_Cause));
    bool vl_Stopping = false;
    for (u8 k = 1; k <= ATP_NB_CIDS; ++k) {
      if (atp_Ctx(k).v_PDP_Active != ATP_CTX_ACTIVATED) continue;
      atp_Ctx(k).v_PDP_Active = ATP_CTX_CLEANUP;
      ToDcm(MAPI_DCM_STOP_TRANSACTION_REQ, k);
      vl_Stopping = true;
    }
    // With nothing to undo, the error goes out now. Otherwise the last stop answer sends it: if
    // cid 2 fails after cid 1, cid 1 is stopped and its answer ends the command.
    vl_Error = !vl_Stopping;
  } else {
    const bool vl_WasCleanup = c.v_PDP_Active == ATP_CTX_CLEANUP;
    // Has to be counted before this context's own state is overwritten below.
    const bool vl_AnyCleanup = atp1_162CountPdpInState(ATP_CTX_CLEANUP) != 0;
    c.v_PDP_Active = ATP_CTX_INACTIVE;
    c.v_DefMask &= ~(u32{ATP_DEF_ADDRESS_CNF} | ATP_DEF_QOS_CNF);
    if (s_atp_SavedParams.v_Used == 0) {
      if (vl_WasCleanup && atp1_162CountPdpInState(ATP_CTX_CLEANUP) == 0) vl_Error = true;
      // No clean-up was running, so this ends an ordinary deactivation with OK.
      if (!vl_AnyCleanup) vl_Ok = true;
    }
  }
  // Starts the next context of the list. No result is set in that case, so the handler returns
  // nullptr and the state stays as it is.
  if (s_atp_SavedParams.v_Used != 0 && s_atp_SavedParams.v_Kind == 0) atp5_135ActDeactPDPContexts();
  if (vl_Ok) return Final(ATP_OK);
  if (vl_Error) {
    // The cause saved at the failure becomes the additional info of the final error, and is
    // cleared for the next command.
    v_atp_AddInfo = v_atp_ActivationError;
    v_atp_ActivationError = 0;
    return Final(ATP_ERROR, ATP_ERR_CME);
  }
  return nullptr;
}

const t_OperationDescriptor* atp1_84DcmAsyncStopTransactionInd(t_RtkObject* pp_Object) {
  const u8 vl_Cid = CidAt(pp_Object, offsetof(t_dcm_MapiTransactionErr, v_ApplicationId));
  if (vl_Cid == 0) return nullptr;
  t_atp_PDP_Param& c = atp_Ctx(vl_Cid);
  c.v_DefMask &= ~u32{ATP_DEF_ADDRESS_CNF};
  // Replaces the opening command, so a context opened by +CGDATA is not taken as still active when
  // its session closes.
  c.v_OpenCommand = ATP_OPEN_RELEASED;
  const u8 s = c.v_PDP_Active;
  if (s == ATP_CTX_PPP_OPENING || s == ATP_CTX_PPP_OPEN || s == ATP_CTX_PPP_CLOSING) {
    // DCM's indication is not answered yet: atp1_81PPPCtxtClosed does that once the PPP session is
    // down.
    c.v_PDP_Active = ATP_CTX_RELEASED;
    // Only an open session needs a request here. One still opening is closed by atp1_80PPPOpenCnf,
    // and one closing has been asked already.
    if (s == ATP_CTX_PPP_OPEN) ToPpp(PPP_CLOSE_REQ, vl_Cid);
  } else {
    c.v_PDP_Active = ATP_CTX_INACTIVE;
    c.v_DCMInstance = 0;
    ToDcm(MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP, vl_Cid);
  }
  return nullptr;
}

// ---- The PPP server's answers -------------------------------------------------------------------------------

const t_OperationDescriptor* atp1_80PPPOpenCnf(t_RtkObject* pp_Object) {
  const u8 vl_Cid = CidAt(pp_Object, offsetof(t_ppp_CidMsg, v_Cid));
  if (vl_Cid == 0) return nullptr;
  t_atp_PDP_Param& c = atp_Ctx(vl_Cid);
  if (c.v_PDP_Active == ATP_CTX_PPP_OPENING && v_atp_PDP_ClosingAction == 0) {
    c.v_PDP_Active = ATP_CTX_PPP_OPEN;
    atp5_ComIdInd(MAPI_ATP_COM_START_IND, static_cast<u8>(vl_Cid + ATP_GPRS_COM_ID));
    atp1_165StartByteCounterTimer();
    // Asks for the first counts at once instead of waiting for the timer's first tick.
    atp1_90ByteCountTimer(pp_Object);
    return nullptr;
  }
  // The confirmation came after a close was ordered or the context was released, so the session is
  // closed at once. ATP_CTX_RELEASED is kept because DCM still waits for its response.
  ToPpp(PPP_CLOSE_REQ, vl_Cid);
  if (c.v_PDP_Active != ATP_CTX_RELEASED) c.v_PDP_Active = ATP_CTX_PPP_CLOSING;
  return nullptr;
}

const t_OperationDescriptor* atp1_81PPPCtxtClosed(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8 vl_Cid = CidAt(pp_Object, offsetof(t_ppp_CidMsg, v_Cid));
  if (vl_Cid == 0) return nullptr;
  t_atp_PDP_Param& c = atp_Ctx(vl_Cid);
  // Read before v_PDP_Active is overwritten; the decision below needs it as well.
  const bool vl_Released = c.v_PDP_Active == ATP_CTX_RELEASED;
  if (vl_Released) {
    ToDcm(MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP, vl_Cid);
    c.v_DCMInstance = 0;
  }
  // A +CGDATA session ran on a context activated beforehand, which stays active after a normal
  // close or a rejected open. A dialled context ends with its session.
  const bool vl_Keep = (m->v_OperationType == PPP_CLOSE_CNF || m->v_OperationType == PPP_OPEN_RJT) &&
                       c.v_OpenCommand == ATP_OPEN_CGDATA && !vl_Released;
  c.v_PDP_Active = vl_Keep ? ATP_CTX_ACTIVE : ATP_CTX_INACTIVE;
  if (!vl_Keep) c.v_DefMask &= ~(u32{ATP_DEF_ADDRESS_CNF} | ATP_DEF_QOS_CNF);
  // While sessions are being closed on order, the steps below wait for the last one, so the
  // command is answered once.
  if (v_atp_PDP_ClosingAction != 0 && atp1_166CountOpenedCtxt() != 0) return nullptr;
  const t_OperationDescriptor* pl_State = State();
  // Leaves the data or wait state for idle; in another state nullptr is returned.
  const t_OperationDescriptor* pl_Next = pl_State == a_atp_Data || pl_State == a_atp_SpvWait ? a_atp_Idle : nullptr;
  atp1_StopTimer(ATP_BYTE_COUNT_TIMER);
  const u8 vl_ComId = static_cast<u8>(vl_Cid + ATP_GPRS_COM_ID);
  atp5_ComIdInd(MAPI_ATP_COM_STOP_IND, vl_ComId);
  if (atp1_166CountOpenedCtxt() == 0) {
    v_atp_PdpOpen = 0;
    v_atp_CallType = 255;
  }
  // Only a PC whose call was in data or blocked state is told that the carrier is gone.
  if (pl_State == a_atp_Data || pl_State == a_atp_Blocked) atp5_132SendResponse(ATP_RSP_NO_CARRIER);
  // Bit 4: a command is waiting for the closing, and its final OK goes out here.
  if ((v_atp_PDP_ClosingAction & 4) != 0) {
    v_atp_PDP_ClosingAction = static_cast<u8>(v_atp_PDP_ClosingAction & ~4);
    atp1_102SendResult(ATP_OK, ATP_ERR_PLAIN);
  }
  // Bit 2: the confirmation is sent only while v_atp_CallIdStatus is 0; otherwise the bit stays
  // set.
  if ((v_atp_PDP_ClosingAction & 2) != 0 && v_atp_CallIdStatus == 0) {
    atp5_ComIdInd(MAPI_ATP_KILL_COM_CNF, vl_ComId);
    v_atp_PDP_ClosingAction = static_cast<u8>(v_atp_PDP_ClosingAction & ~2);
  }
  v_atp_PDP_ClosingAction = static_cast<u8>(v_atp_PDP_ClosingAction & ~1);
  atp5_ComIdInd(MAPI_ATP_COM_NOINFO_IND, vl_ComId);
  return pl_Next;
}

// ---- Attach ---------------------------------------------------------------------------------------------------

namespace {

struct t_GprsAvailability {
  t_upv_AppiMsgHeader s_Header;
  u8 v_GprsAvailability;
  u8 v_T3302;
};

u8 CgregStat(u8 vp_Availability) {
  // Availability 2 means attached and gives 5 if v_atp_CREGstat is 5, otherwise 1. Without it the
  // result is 3 if v_atp_CREGstat is 3, otherwise 0.
  if (vp_Availability == 2) return v_atp_CREGstat == 5 ? 5 : 1;
  return v_atp_CREGstat == 3 ? 3 : 0;
}

void AvailabilityToCgreg(u8 vp_Availability) {
  v_atp_GPRS_Attach_State = vp_Availability == 2 ? 1 : 0;
  atp1_163SendCgregInd(CgregStat(vp_Availability));
}

}  // namespace

void atp1_163SendCgregInd(u8 vp_Stat) {
  if (vp_Stat == v_atp_CGREGstat || vp_Stat == 255) return;
  // Stored even if no line is sent, so a later read shows the present status.
  v_atp_CGREGstat = vp_Stat;
  const t_OperationDescriptor* s = State();
  // The line goes out only if the two-bit setting is not 0, and not in the initial or data state,
  // where it would end up among the session's data.
  if (atp_GetField(ATP_BLOCK_BITS, ATP_SHIFT_CGREG, 2) != 0 && s != a_atp_Init && s != a_atp_Data)
    atp3_81CGREGReadCmd();
}

const t_OperationDescriptor* atp1_88NetSwitchClassInd(t_RtkObject* pp_Object) {
  AvailabilityToCgreg(Body<t_GprsAvailability>(pp_Object).v_GprsAvailability);
  return nullptr;
}

const t_OperationDescriptor* atp1_87NetSwitchClassCnf(t_RtkObject* pp_Object) {
  const u8 vl_Availability = Body<t_GprsAvailability>(pp_Object).v_GprsAvailability;
  const u8 vl_Attached = vl_Availability == 2 ? 1 : 0;
  const u8 vl_Action = v_atp_ActionUponAttach;
  // Taken and cleared at once, so the next confirmation does not repeat the action.
  v_atp_ActionUponAttach = 0;
  const t_OperationDescriptor* pl_Next = a_atp_Idle;
  // A changed attach state means the request took effect; an unchanged one, handled at the end,
  // means it failed.
  if (vl_Attached != v_atp_GPRS_Attach_State) {
    v_atp_GPRS_Attach_State = vl_Attached;
    if (vl_Action == 1) {
      // The attach an activation waited for is a registration change too
      // (the class switch left the status at 2).
      AvailabilityToCgreg(vl_Availability);
      atp5_135ActDeactPDPContexts();
      // Keeps waiting: the command's result now depends on DCM's answers.
      pl_Next = a_atp_SpvWait;
    } else if (vl_Action == 2) {
      // The same for a dial, without a line: CONNECT is the dial's answer.
      v_atp_CGREGstat = CgregStat(vl_Availability);
      atp5_131StartGPRSDataCom(s_atp_SavedParams.v_Cid, TYPE_IP);
      pl_Next = a_atp_Data;
    } else if (vl_Action != 3) {
      Release();
      // The final result goes out before any +CGREG line.
      atp1_102SendResult(ATP_OK, ATP_ERR_PLAIN);
      AvailabilityToCgreg(vl_Availability);
    }
    return pl_Next;
  }
  if (vl_Action == 2) {
    // A dial that found no attach ends with NO CARRIER, and its announcement to the other side is
    // withdrawn with the same id.
    atp5_132SendResponse(ATP_RSP_NO_CARRIER);
    atp5_ComIdInd(MAPI_ATP_COM_NOINFO_IND, static_cast<u8>(s_atp_SavedParams.v_Cid + ATP_GPRS_COM_ID));
  } else if (vl_Action != 3) {
    atp1_102SendResult(ATP_ERROR, ATP_ERR_PLAIN);
    AvailabilityToCgreg(vl_Availability);
  }
  Release();
  return pl_Next;
}

const t_OperationDescriptor* atp1_86NetSwitchClassCnfIdle(t_RtkObject* pp_Object) {
  const u8 vl_Availability = Body<t_GprsAvailability>(pp_Object).v_GprsAvailability;
  // Comes before Release, which would clear the cid. A +CGACT list made no announcement, so it has
  // none to withdraw.
  if (s_atp_SavedParams.v_Used != 0 && s_atp_SavedParams.v_Kind == 1)
    atp5_ComIdInd(MAPI_ATP_COM_NOINFO_IND, static_cast<u8>(s_atp_SavedParams.v_Cid + ATP_GPRS_COM_ID));
  Release();
  if (vl_Availability == 2) {
    v_atp_GPRS_Attach_State = 1;
    // The attach came through when no command waited for it any more, so it is undone. Action 3
    // makes atp1_87NetSwitchClassCnf treat the answer to that silently.
    v_atp_ActionUponAttach = 3;
    atp5_134SendGprsSwitchClassReq(0, 0);
  } else {
    v_atp_GPRS_Attach_State = 0;
  }
  return nullptr;
}

// ---- Byte counting ----------------------------------------------------------------------------------------------

void atp1_165StartByteCounterTimer() {
  // Two bits of the setup word turn the counting off. atp1_90ByteCountTimer makes the same test,
  // since it is also called directly.
  if (((SetupWord(5) >> 7) & 3) != 0) return;
  RtkStartTimer(rtk_TimerIdentity(0, PROCESS_ATPCTM, ATP_BYTE_COUNT_TIMER), atp9_Task(), ATP_BYTE_COUNT_TICKS,
                RTK_TIMER_PERIODIC, 0);
}

const t_OperationDescriptor* atp1_90ByteCountTimer(t_RtkObject*) {
  if (((SetupWord(5) >> 7) & 3) != 0) return nullptr;
  for (u8 vl_Cid = 1; vl_Cid <= ATP_NB_CIDS; ++vl_Cid) {
    const t_atp_PDP_Param& c = atp_Ctx(vl_Cid);
    // Only the first open context is asked on each tick; the loop ends after one request.
    if (c.v_PDP_Active != ATP_CTX_PPP_OPEN) continue;
    t_CidMsg sl_Req{};
    // Asked in this task's own name with the cid.
    if (c.v_OpenCommand == ATP_OPEN_CGDATA) {
      sl_Req.v_ApplicationId = vl_Cid;
      atp_Out(PROCESS_DCM, MAPI_DCM_READ_COUNTER_REQ, sl_Req);
    } else {
      // In the PPP server's name, so that the counts reach it.
      u8 vl_PppId = 0;
      ppp4_20GetPPPId(vl_Cid, &vl_PppId);
      sl_Req.v_ApplicationId = vl_PppId;
      auto* pl_Msg = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof sl_Req));
      // Without memory this tick is skipped; the periodic timer comes round again.
      if (pl_Msg == nullptr) return nullptr;
      std::memcpy(pl_Msg, &sl_Req, sizeof sl_Req);
      // Has to follow the copy, which overwrites the header with the zeros of sl_Req.
      pl_Msg->v_Length = sizeof sl_Req;
      atp5_351SendOutgoingMsg(PROCESS_PPPS, 0, PROCESS_DCM, 0, MAPI_DCM_READ_COUNTER_REQ, pl_Msg);
    }
    break;
  }
  return nullptr;
}

// DCM's counts of a dial's session (asked in the PPP server's name) go to
// the MMI; those of a +CGDATA session (asked with the cid) are ignored.
const t_OperationDescriptor* atp1_91MapiDcmReadCounterCnf(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // A shorter message would be read past its end through the cast below.
  if (m->v_Length < sizeof(t_dcm_MapiCounterTransactionInfo)) return nullptr;
  const auto* c = reinterpret_cast<const t_dcm_MapiCounterTransactionInfo*>(m);
  for (u8 vl_Cid = 1; vl_Cid <= ATP_NB_CIDS; ++vl_Cid) {
    const t_atp_PDP_Param& x = atp_Ctx(vl_Cid);
    if (x.v_PDP_Active != ATP_CTX_PPP_OPEN || x.v_OpenCommand == ATP_OPEN_CGDATA) continue;
    u8 vl_PppId = 0;
    ppp4_20GetPPPId(vl_Cid, &vl_PppId);
    // The id in the answer is the PPP server's, not a cid, so each dialled session's id is looked
    // up until one matches. Without a match the counts are dropped.
    if (c->v_ApplicationId != vl_PppId) continue;
    t_atp_MapiByteCountInd sl_Ind{};
    sl_Ind.v_RxByteCounter = c->v_RxNbBytes;
    sl_Ind.v_TxByteCounter = c->v_TxNbBytes;
    atp_Out(PROCESS_MMI, MAPI_ATP_BYTE_COUNT_IND, sl_Ind);
    break;
  }
  return nullptr;
}
