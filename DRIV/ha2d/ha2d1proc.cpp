// The converter process: the request queue, the end of a conversion and the
// conversion of raw values with the battery section's calibration.
#include <limits>

#include "bai.h"
#include "din3gd.h"
#include "dsp.h"
#include "ha2d9int.h"
#include "hfdbat.h"

// Serves one conversion at a time from a linked list whose head is the request being converted. A
// read request either starts the converter or is appended; the converter's callback turns the raw
// value into a message to this same process, whose handler answers the head, removes it and starts
// the next. The running state ties these steps together: it decides whether a request starts or
// waits, and whether a result is expected. Raw values can also be converted on request without
// touching the queue.
t_Ha2dReadRequestList* p_ha2d_FirstReadRequestList;
u8 v_ha2d_QueueCount;
u8 v_ha2d_RequestCheck;
// This mark and the next tell whether the coming result is the first of a doubled measurement,
// which is dropped, or the second, which is answered.
u8 v_ha2d_AudioAdcRequest;
u8 v_ha2d_L1TempAdcRequest;
u32 v_ha2d_RequestIdCount;
u16 v_hbat_TemperatureADC;

namespace {

enum : u8 { CHECK_NEVER = 0, CHECK_RUNNING = 1, CHECK_DONE = 2 };
enum : u8 { FIRST = 1, SECOND = 2 };
// The limit of 11 includes the request being converted.
enum : u32 { QUEUE_MAX = 11, MEAS_TIME_MAX = 2 };
enum : u8 { BAI_MODULE = 1 };

constexpr t_ProcessIdentity kHa2d = rtk_MakeIdentity(0, PROCESS_HA2D);

void Report(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

s32 Saturate(s64 v) {
  if (v > std::numeric_limits<s32>::max()) return std::numeric_limits<s32>::max();
  if (v < std::numeric_limits<s32>::min()) return std::numeric_limits<s32>::min();
  return static_cast<s32>(v);
}

s32 Linear(s32 vp_Raw, u16 vp_Coef, u16 vp_Offset) {
  // The product is formed in 64 bits, since raw value times coefficient can exceed 32 bits; the
  // sum is then limited to the s32 range.
  return Saturate(static_cast<s64>(vp_Raw) * hee_BatParam(vp_Coef) + hee_BatParam(vp_Offset));
}

// Channel 0 measured in a burst is converted on channel 4.
u32 MeasuredChannel(const t_Ha2dReadRequest& r) {
  return r.v_RequestedAdc == HA2D_BATTERY_VOLTAGE && r.v_MeasTime == HA2D_MEAS_IN_BURST ? HA2D_VOLTAGE_IN_BURST
                                                                                        : r.v_RequestedAdc;
}
// Undoes the burst mapping, so that a requester who asked for channel 0 is answered with channel
// 0.
u32 AnsweredChannel(u32 vp_Channel) {
  return vp_Channel == HA2D_VOLTAGE_IN_BURST ? HA2D_BATTERY_VOLTAGE : vp_Channel;
}

void StartConversion(u32 vp_Channel) {
  // The converter takes one job at a time, so callers must have left the running state before they
  // start another.
  if (v_ha2d_RequestCheck == CHECK_RUNNING) {
    Report(HA2D_ERR_START);
    return;
  }
  BAI2_0ReadADCLevel(static_cast<u8>(vp_Channel), BAI_MODULE);
  v_ha2d_RequestCheck = CHECK_RUNNING;
}

// The request id is not compared: a repeat with a new id still counts as the same request.
bool SameRequest(const t_Ha2dReadRequest& a, const t_Ha2dReadRequest& b) {
  return a.v_RequesterId == b.v_RequesterId && AnsweredChannel(a.v_RequestedAdc) == AnsweredChannel(b.v_RequestedAdc) &&
         a.v_MeasTime == b.v_MeasTime && a.v_AdcMode == b.v_AdcMode;
}

// A node and a copy of the request from the pools; none when the pools are
// empty (they have reported it).
t_Ha2dReadRequestList* NewNode(const t_Ha2dReadRequest& r) {
  auto* pl_Node = static_cast<t_Ha2dReadRequestList*>(RtkGetMemory(sizeof(t_Ha2dReadRequestList)));
  if (pl_Node == nullptr) return nullptr;
  auto* pl_Copy = static_cast<t_Ha2dReadRequestMsg*>(RtkGetMemory(sizeof(t_Ha2dReadRequestMsg)));
  if (pl_Copy == nullptr) {
    // Without the copy the node is of no use, so it goes back to the pool.
    RtkReleaseMemory(pl_Node);
    return nullptr;
  }
  *pl_Copy = {};
  pl_Copy->Header.v_Length = sizeof(t_Ha2dReadRequestMsg);
  pl_Copy->Header.v_OperationType = MOBI_HA2D_READ_REQ;
  pl_Copy->Body = r;
  *pl_Node = {pl_Copy, ++v_ha2d_RequestIdCount, nullptr, nullptr};
  return pl_Node;
}

const t_MsgHeader* Message(const t_RtkObject* pp_Object) {
  return pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress : nullptr;
}

// The body of a message at least as long as T's record, else none.
template <typename T>
const T* Body(const t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = Message(pp_Object);
  // The length counts the header too, and is checked before the cast so that no handler reads past
  // a short message.
  if (pl_Msg == nullptr || pl_Msg->v_Length < sizeof(T)) return nullptr;
  return reinterpret_cast<const T*>(pl_Msg);
}

// Needs a non-empty list. The next node is taken from the head before its memory is released.
void Unlink() {
  t_Ha2dReadRequestList* pl_Head = p_ha2d_FirstReadRequestList;
  p_ha2d_FirstReadRequestList = pl_Head->p_NextReadRequestList;
  if (p_ha2d_FirstReadRequestList != nullptr) p_ha2d_FirstReadRequestList->p_PreviousReadRequestList = nullptr;
  RtkReleaseMemory(pl_Head->p_ReadRequest);
  RtkReleaseMemory(pl_Head);
  if (v_ha2d_QueueCount != 0) --v_ha2d_QueueCount;
}

}  // namespace

void ha2d1_0Init() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_HA2D, &vl_Instance);
  v_ha2d_RequestIdCount = 0;
  p_ha2d_FirstReadRequestList = nullptr;
  v_ha2d_RequestCheck = CHECK_NEVER;
  v_ha2d_QueueCount = 0;
  v_ha2d_AudioAdcRequest = FIRST;
  v_ha2d_L1TempAdcRequest = FIRST;
  // Installed last, when queue and marks are already set for a first result.
  p_BAI_ADC_RESULT = ha2d1_20HwlAdcReadCnf;
}

void ha2d1_20HwlAdcReadCnf(u16 vp_Raw, u8 vp_Channel) {
  s32 vl_Value = vp_Raw;
  // Bit 11 is the sign of the 12-bit value: 0xFFF becomes -1 and 0x800 becomes -2048.
  if (vp_Raw & 0x800) vl_Value = static_cast<s32>(static_cast<u32>(vl_Value) | 0xFFFFF000u);
  t_ha2d_AdcMeasIndMsg sl_Ind{};
  sl_Ind.Body = {vp_Channel, vl_Value};
  // The result is sent as a message, so the queue is changed by the process's handlers and not in
  // the callback's interrupt context.
  rtk_SendMsg(kHa2d, kHa2d, MOBI_HA2D_ADC_MEAS_IND, sl_Ind);
}

s32 ha2d1_31ConvertTemperature(s32 vp_Raw) {
  v_hbat_TemperatureADC = static_cast<u16>(vp_Raw);
  // The table's raw values fall as the index rises. The search finds the first entry not above the
  // raw value; beyond either end the index is moved back, so the outermost segment is extended in
  // a straight line.
  u8 i = 0;
  while (i < 9 && a_TempAdcTable[i] > vp_Raw) ++i;
  if (i == 0) i = 1;
  if (i == 9) i = 8;
  const s64 a0 = a_TempAdcTable[i - 1], d0 = a_TempDegreeTable[i - 1];
  const s64 dA = a0 - a_TempAdcTable[i];
  const s64 dD = d0 - a_TempDegreeTable[i];
  // Straight line between two table points. If they were 800 at 20 degrees and 700 at 30, a raw
  // 750 would give dA = 100, dD = -10 and a sum of 2500, hence 25000 thousandths and 25000000
  // millionths. Neighbouring raw entries must differ, or dA would be 0.
  return Saturate(1000 * ((1000 * (vp_Raw * dD - a0 * dD + d0 * dA)) / dA));
}

bool ha2d1_30Convert(u32 vp_Channel, s32 vp_Raw, s32* pp_Value) {
  switch (vp_Channel) {
    case HA2D_BATTERY_VOLTAGE:
    case HA2D_VOLTAGE_IN_BURST: *pp_Value = Linear(vp_Raw, HEE_BAT_VOLTAGE_COEF, HEE_BAT_VOLTAGE_OFFSET); return true;
    case HA2D_AUDIO: *pp_Value = Linear(vp_Raw, HEE_BAT_AUDIO_COEF, HEE_BAT_AUDIO_OFFSET); return true;
    case HA2D_TEMPERATURE: *pp_Value = ha2d1_31ConvertTemperature(vp_Raw); return true;
    case HA2D_CHARGE_CURRENT: *pp_Value = Linear(vp_Raw, HEE_BAT_CURRENT_COEF, HEE_BAT_CURRENT_OFFSET); return true;
    default: *pp_Value = vp_Raw; return false;
  }
}

const t_OperationDescriptor* ha2d1_1ReadReq(t_RtkObject* pp_Object) {
  const auto* pl_Req = Body<t_Ha2dReadRequestMsg>(pp_Object);
  if (pl_Req == nullptr) {
    Report(HA2D_ERR_REQUEST);
    return nullptr;
  }
  t_Ha2dReadRequest sl_Req = pl_Req->Body;
  // A measuring time above 2 is reported, but the request is still carried out.
  if (sl_Req.v_MeasTime > MEAS_TIME_MAX) Report(HA2D_ERR_REQUEST);
  // Done before the range check and before queueing, because the queue holds the channel really
  // measured.
  sl_Req.v_RequestedAdc = MeasuredChannel(sl_Req);
  if (sl_Req.v_RequestedAdc > HA2D_VOLTAGE_IN_BURST) {
    t_Ha2dReadErrorMsg sl_Err{};
    sl_Err.Body = {sl_Req.v_RequestedAdc, HA2D_ERR_NO_CHANNEL, sl_Req.v_RequestId};
    rtk_SendMsg(kHa2d, rtk_MakeIdentity(0, sl_Req.v_RequesterId), MOBI_HA2D_READ_ERR, sl_Err);
    return nullptr;
  }
  // Not running means the queue is empty, since the end of a conversion starts the next one at
  // once. The new node can therefore become the head without linking.
  if (v_ha2d_RequestCheck != CHECK_RUNNING) {
    t_Ha2dReadRequestList* pl_Node = NewNode(sl_Req);
    // The node comes before the start: with empty pools no conversion runs that nobody waits for.
    if (pl_Node == nullptr) return nullptr;
    StartConversion(sl_Req.v_RequestedAdc);
    p_ha2d_FirstReadRequestList = pl_Node;
    v_ha2d_QueueCount = 1;
    return nullptr;
  }
  t_Ha2dReadRequestList* pl_Tail = p_ha2d_FirstReadRequestList;
  // One walk both looks for a duplicate and leaves pl_Tail at the last node.
  for (t_Ha2dReadRequestList* p = pl_Tail; p != nullptr; p = p->p_NextReadRequestList) {
    if (SameRequest(p->p_ReadRequest->Body, sl_Req)) {
      Report(HA2D_ERR_REQUEST);
      return nullptr;
    }
    pl_Tail = p;
  }
  if (v_ha2d_QueueCount >= QUEUE_MAX || pl_Tail == nullptr) {
    Report(HA2D_ERR_REQUEST);
    return nullptr;
  }
  t_Ha2dReadRequestList* pl_Node = NewNode(sl_Req);
  if (pl_Node == nullptr) return nullptr;
  pl_Node->p_PreviousReadRequestList = pl_Tail;
  pl_Tail->p_NextReadRequestList = pl_Node;
  ++v_ha2d_QueueCount;
  return nullptr;
}

const t_OperationDescriptor* ha2d1_21SsmeHa2dReadCnf(t_RtkObject* pp_Object) {
  const auto* pl_Ind = Body<t_ha2d_AdcMeasIndMsg>(pp_Object);
  t_Ha2dReadRequestList* pl_Head = p_ha2d_FirstReadRequestList;
  // A result with no request waiting or no conversion running is reported and dropped.
  if (pl_Ind == nullptr || pl_Head == nullptr || v_ha2d_RequestCheck != CHECK_RUNNING) {
    Report(HA2D_ERR_DEFAULT);
    return nullptr;
  }
  const t_Ha2dReadRequest sl_Req = pl_Head->p_ReadRequest->Body;
  const u32 vl_Channel = sl_Req.v_RequestedAdc;
  // Doubled measurements: the first result is thrown away.
  u8* pl_Mark = nullptr;
  // Audio is doubled for every requester, temperature for PROCESS_L1A alone.
  if (vl_Channel == HA2D_AUDIO) pl_Mark = &v_ha2d_AudioAdcRequest;
  if (vl_Channel == HA2D_TEMPERATURE && sl_Req.v_RequesterId == PROCESS_L1A) pl_Mark = &v_ha2d_L1TempAdcRequest;
  if (pl_Mark != nullptr) {
    if (*pl_Mark == FIRST) {
      *pl_Mark = SECOND;
      // Calls the converter directly, because StartConversion would refuse while the state is
      // still running. The head stays in place for the second result.
      BAI2_0ReadADCLevel(static_cast<u8>(vl_Channel), BAI_MODULE);
      return nullptr;
    }
    *pl_Mark = FIRST;
  }
  const s32 vl_Raw = pl_Ind->Body.v_AdcValue;
  s32 vl_Value = 0;
  if (sl_Req.v_AdcMode == HA2D_RAW) {
    vl_Value = vl_Raw;
  } else if (sl_Req.v_AdcMode == HA2D_CONVERTED) {
    // A channel without a rule is reported, and the raw value is sent as the answer.
    if (!ha2d1_30Convert(vl_Channel, vl_Raw, &vl_Value)) Report(HA2D_ERR_CHANNEL);
  } else {
    // An unknown mode is still answered, with value 0, so the requester does not wait in vain and
    // the queue moves on.
    Report(HA2D_ERR_MODE);
  }
  t_Ha2dReadConfirmMsg sl_Cnf{};
  sl_Cnf.Body = {AnsweredChannel(vl_Channel), vl_Value, sl_Req.v_RequestId, sl_Req.v_MeasTime};
  rtk_SendMsg(kHa2d, rtk_MakeIdentity(0, sl_Req.v_RequesterId), MOBI_HA2D_READ_CNF, sl_Cnf);
  // Must come before the start of the next request below, which is refused in the running state.
  v_ha2d_RequestCheck = CHECK_DONE;
  Unlink();
  if (p_ha2d_FirstReadRequestList != nullptr) StartConversion(p_ha2d_FirstReadRequestList->p_ReadRequest->Body.v_RequestedAdc);
  return nullptr;
}

const t_OperationDescriptor* ha2d1_4ConvertAdcReq(t_RtkObject* pp_Object) {
  const auto* pl_Req = Body<t_Ha2dConvertRawToAdcRequestMsg>(pp_Object);
  if (pl_Req == nullptr) {
    Report(HA2D_ERR_CHANNEL);
    return nullptr;
  }
  s32 vl_Value = 0;
  // Converting channel 2 here also overwrites v_hbat_TemperatureADC, although nothing was
  // measured.
  if (!ha2d1_30Convert(pl_Req->Body.v_RequestedAdc, pl_Req->Body.v_RawValue, &vl_Value)) Report(HA2D_ERR_CHANNEL);
  t_Ha2dConvertRawToAdcConfirmMsg sl_Cnf{};
  sl_Cnf.Body = {vl_Value, 0};
  // The request's body names no requester, so the answer goes to the sender in the message header.
  rtk_SendMsg(kHa2d, pl_Req->Header.s_Transmitter, MOBI_HA2D_CONVERT_TO_ADC_CNF, sl_Cnf);
  return nullptr;
}

const t_OperationDescriptor* ha2d1_99Error(t_RtkObject*) {
  Report(HA2D_ERR_DEFAULT);
  return nullptr;
}
