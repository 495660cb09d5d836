// The SIM file table: availability, invalidation and access conditions of
// every SIM file, the access tests before each SIM request, the requests
// themselves, and the copy of three rows for the master.
#include <algorithm>
#include <cstring>

#include "din3gd.h"
#include "sapi.h"
#include "smmi.h"
#include "tipc.h"
#include "upv1int.h"

namespace {

// Keeps one row of status for each SIM file or service, decides from it whether an access may go
// ahead, and sends the request to the process that serves the file. SIM responses enter through
// upv1_20 and the service tables through upv1_6, which switch rows on or off. upv1_8 and upv1_9
// combine a row with the access rights and the phone's conversion table, and upv1_15 to upv1_18
// send after a grant from them. Both update paths read the SIM phase, so it must be set before
// they run. Changes to three rows are mirrored into shared memory.
enum : u32 {
  GD_SERVICE_SETUP = 0x66010600,
  GD_SERVICE_GROUP = 0x66010700,
  GD_INDEX_SIM_ONLY = 0x66010800,
  GD_INVALIDATION = 0x66010900,
  GD_ACTIVATION = 0x66010901,
};

// INDEX_MASK keeps the low 14 bits of an index word that also carries the flags for write access
// and SIM only. The two other values are internal answers of upv1_8 for an index beyond the table.
enum : u16 { INDEX_MASK = 0x3FFF, PHONE_MEMORY_UNKNOWN = 0x8000, PHONE_MEMORY_NO = 0x8001 };
// Rows up to 7 are directories and rows 8 to 69 are files. The rows above have file ID 0, so no
// SIM response describes them and upv1_20 ignores them.
enum : u8 { LAST_DIRECTORY = 7, LAST_EF = 69 };

// Every row starts unknown, "not accessible while invalidated", conditions
// not known yet.
#define F(id) {id, 0, 0, 1, 0, 0, UPV_AC_UNKNOWN, UPV_AC_UNKNOWN}
// Differs from F in the mandatory flag: upv1_20 makes such a row available as soon as the SIM
// answers for it, whereas an F row waits for a service table to switch it on.
#define M(id) {id, 0, 0, 1, 0, 1, UPV_AC_UNKNOWN, UPV_AC_UNKNOWN}

}  // namespace

// The position of a row is its index, so rows cannot be moved or inserted without also changing
// the index constants, the row numbers in the service tables and the literals 41 to 48 in upv1_6.
// The file ID is no unique key: 0x6F63 stands in rows 60 and 66. Row 68 starts as not available
// instead of unknown, but as a mandatory file it is still switched on by a good response.
t_upv_FileStatus a_upv_StatusOfFile[UPV_NB_FILES] = {
    F(0x3F00), F(0x7F10), F(0x7F66), F(0x7F20), F(0x7F43), F(0x7F40), F(0x7F21), F(0x5F30),  // 0-7
    M(0x2FE2), M(0x2FE6), M(0x2F05),                                                         // 8-10
    F(0x6F3A), F(0x6F3B), F(0x6F3C), F(0x6F3D), F(0x6F40), F(0x6F47), F(0x6F49), F(0x6F4A),  // 11-18
    F(0x6F4B), F(0x6F4C), F(0x6F4D), F(0x6F4E), F(0x6F42), F(0x6F43),                        // 19-24
    M(0x6FD2),                                                                               // 25
    F(0x6F2C), F(0x6F30), F(0x6F32), F(0x6F3E), F(0x6F3F), F(0x6F41), F(0x6F45), F(0x6F46),  // 26-33
    F(0x6F48), F(0x6F52), F(0x6F53), F(0x6F37), F(0x6F39),                                   // 34-38
    M(0x6FB7),                                                                               // 39
    F(0x6F16), F(0x6F15), F(0x6F12), F(0x6F18), F(0x6F19), F(0x6F14), F(0x6F17), F(0x6F13),  // 40-47
    F(0x6F11),                                                                               // 48
    M(0x6F05), M(0x6F07), M(0x6F20), M(0x6F31), M(0x6F38), M(0x6F74), M(0x6F78), M(0x6F7B),  // 49-56
    M(0x6F7E), M(0x6FAD), M(0x6FAE),                                                         // 57-59
    F(0x6F63), F(0x6FC5), F(0x6FC6),                                                         // 60-62
    M(0x6F60), M(0x6F61), M(0x6F62), M(0x6F63), M(0x6F64),                                   // 63-67
    {0x6F9B, UPV_STATUS_NO, 0, 1, 0, 1, UPV_AC_UNKNOWN, UPV_AC_UNKNOWN},                      // 68
    M(0x4F34),                                                                               // 69
    F(0), F(0), F(0), F(0), F(0), F(0), F(0), F(0), F(0), F(0), F(0),                        // 70-80
};

#undef F
#undef M

// Below 2, files count as not invalidated; above 2, the bit for use while invalidated is evaluated
// too.
u8 v_upv_SimPhase = 2;
u8 v_upv_PhaseCPHS;
// Copy of the last service table received, zero-filled behind a short one.
u8 a_upv_SstBytes[UPV_SST_BYTES];
t_upv_SimAccessRights s_upv_SimAccessRights;
t_upv_SpvState s_upv_SpvState;

namespace {

// A file served from phone memory for this access: it has a conversion row
// and either the row asks for special treatment of the access, or the SIM
// lacks the file.
bool InPhoneMemory(u8 vp_Index, bool vp_Write, u16 vp_Status) {
  // A file without a conversion row has no place in the phone, whatever its status on the SIM.
  if (smm1_109GetIndexAddInConvTable(vp_Index)->v_IndexId == SMM_END_INDEX) return false;
  // Reading and writing are asked separately, so a file may be read from the SIM and written to
  // the phone, or the reverse.
  const bool vl_Special = vp_Write ? smm1_5WritingSpecialTreatment(vp_Index) : smm1_4ReadingSpecialTreatment(vp_Index);
  return vl_Special || vp_Status == UPV_STATUS_NO;
}

// Turns an access condition into the answer for the caller. For the two PIN conditions the answer
// also tells whether that PIN has already been presented, so that the caller can ask for it and
// try again.
u8 CodeOfCondition(u8 vp_Condition) {
  switch (vp_Condition) {
    case UPV_AC_CHV1: return s_upv_SimAccessRights.v_Chv1Status ? UPV_ACCESS_CHV1_OK : UPV_ACCESS_CHV1_NEEDED;
    case UPV_AC_CHV2: return s_upv_SimAccessRights.v_Chv2Status ? UPV_ACCESS_CHV2_OK : UPV_ACCESS_CHV2_NEEDED;
    case UPV_AC_NEVER: return UPV_ACCESS_REFUSED;
    default: return UPV_ACCESS_ALLOWED;
  }
}

// Returns null when no memory is left, and the request functions then drop their request silently.
// The length set here is the full size of the message type; a receiver can measure the data
// against it, as HeldFrom does.
template <typename T>
T* NewMsg() {
  T* pl_Msg = static_cast<T*>(RtkGetMemory(sizeof(T)));
  if (pl_Msg != nullptr) pl_Msg->s_Header.v_Length = sizeof(T);
  return pl_Msg;
}

// The receiver is addressed as instance 0 in each case. The senders here do not touch or release
// the message after this call.
void Send(u8 vp_Tx, u8 vp_TxInstance, u8 vp_Rx, t_OperationType vp_Op, t_MsgHeader* pp_Msg) {
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(vp_TxInstance, vp_Tx), rtk_MakeIdentity(0, vp_Rx), vp_Op, pp_Msg);
}

// The serving process forms the high byte and the primitive the low byte, so one primitive number
// works for both SAP and SMM. A process 0x12 and a primitive 0x05 would give 0x1205.
t_OperationType ServingOp(u8 vp_Serving, u8 vp_Primitive) {
  return static_cast<t_OperationType>(vp_Serving << 8 | vp_Primitive);
}

void SetActivation(u8 vp_Row, u8 vp_Value) { a_upv_StatusOfFile[vp_Row].v_Activation = vp_Value & 3; }

// SetActivation changes the table alone, so bulk changes must end with this call to bring the
// shared copies up to date.
void RefreshMirror() {
  upv1_21FileStatus_DPRAMUpdate(UPV_EF_FDN);
  upv1_21FileStatus_DPRAMUpdate(UPV_EF_SDN);
  upv1_21FileStatus_DPRAMUpdate(UPV_SVC_CHV1_DISABLE);
}

// A service has two bits in the table, the lower for allocated and the upper for activated. Both
// must be set: 01, allocated but not activated, does not count as offered.
bool Offered(u8 vp_Bits) { return (vp_Bits & 3) == 3; }

}  // namespace

// ---------------------------------------------------------------- access tests

u16 upv1_8ActivationStatus(u16 vp_IndexId) {
  // Returns the row's status for a normally accessible SIM, unknown while there is no SIM access,
  // and not available for the other access states. Unless the caller asks for the SIM only, a file
  // served by the phone then gets one of the phone memory codes instead.
  const bool vl_SimOnly = (vp_IndexId & UPV_SIM_ONLY) != 0;
  const bool vl_Write = (vp_IndexId & UPV_ACCESS_WRITE) != 0;
  const u16 vl_Index = vp_IndexId & INDEX_MASK;
  const u8 vl_Access = s_upv_SimAccessRights.v_SimAccess;
  // This test must stay ahead of the table access and of the cast to u8 further down, which would
  // turn index 256 into row 0.
  if (vl_Index >= UPV_NB_FILES) {
    if (vl_SimOnly) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_INDEX_SIM_ONLY);
      return UPV_STATUS_NO;
    }
    return vl_Access == UPV_SIM_ACCESS_NONE ? PHONE_MEMORY_UNKNOWN : PHONE_MEMORY_NO;
  }
  u16 vl_Status = UPV_STATUS_UNKNOWN;
  if (vl_Access == UPV_SIM_ACCESS_NORMAL)
    vl_Status = a_upv_StatusOfFile[vl_Index].v_Activation;
  else if (vl_Access != UPV_SIM_ACCESS_NONE)
    vl_Status = UPV_STATUS_NO;
  if (!vl_SimOnly && InPhoneMemory(static_cast<u8>(vl_Index), vl_Write, vl_Status))
    return vl_Status == UPV_STATUS_UNKNOWN ? UPV_PHONE_MEMORY : UPV_PHONE_MEMORY_AVAILABLE;
  return vl_Status;
}

// Answers whether a file can be read, or written if the write flag is set, and names the process
// that will serve it. The checks run from availability through invalidation to the access
// condition, and the first that fails decides.
u8 upv1_9TestSimAccessFile(u16 vp_IndexId, u8* pp_ProcessId) {
  const bool vl_Write = (vp_IndexId & UPV_ACCESS_WRITE) != 0;
  // The cast may cut a large index, but upv1_8 receives the whole word and its answers for such an
  // index return before vl_Index is used.
  const u8 vl_Index = static_cast<u8>(vp_IndexId & INDEX_MASK);
  const u16 vl_Status = upv1_8ActivationStatus(vp_IndexId);
  // Set before the first return, so the caller has a defined process even when access is refused.
  if (pp_ProcessId != nullptr) *pp_ProcessId = PROCESS_SAP;
  u8 vl_Condition = UPV_AC_ALWAYS;
  switch (vl_Status) {
    case PHONE_MEMORY_UNKNOWN:
    case UPV_STATUS_UNKNOWN:
      return UPV_ACCESS_NOT_AVAILABLE;
    case PHONE_MEMORY_NO:
    case UPV_STATUS_NO:
      return UPV_ACCESS_REFUSED;
    case UPV_PHONE_MEMORY_AVAILABLE: {
      const t_smm_ConversionTable* pl_Row = smm1_109GetIndexAddInConvTable(vl_Index);
      vl_Condition = vl_Write ? pl_Row->v_DefaultWriteAccessCondition : pl_Row->v_DefaultReadAccessCondition;
      // In this access state a phone file protected by a PIN is refused outright rather than
      // answered with a request for the PIN.
      if (s_upv_SimAccessRights.v_SimAccess == 1 && (vl_Condition == UPV_AC_CHV1 || vl_Condition == UPV_AC_CHV2))
        vl_Condition = UPV_AC_NEVER;
      if (pp_ProcessId != nullptr) *pp_ProcessId = PROCESS_SMM;
      break;
    }
    case UPV_STATUS_YES: {
      const t_upv_FileStatus& rl_Row = a_upv_StatusOfFile[vl_Index];
      // The sense is the reverse of the field's name: YES means the file is valid and NO means it
      // is invalidated. Unknown means that no response has been evaluated yet, so the access
      // conditions are not known either.
      switch (rl_Row.v_Invalidation) {
        case UPV_STATUS_UNKNOWN:
          return UPV_ACCESS_NOT_AVAILABLE;
        case UPV_STATUS_NO:
        case UPV_STATUS_YES:
          // Invalidated: only a file readable while invalidated goes on.
          if (rl_Row.v_Invalidation == UPV_STATUS_NO && rl_Row.v_InvBit3 == 1) return UPV_ACCESS_REFUSED;
          break;
        default:
          din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_INVALIDATION);
          return UPV_ACCESS_NOT_AVAILABLE;
      }
      vl_Condition = static_cast<u8>(vl_Write ? rl_Row.v_AccessWrite : rl_Row.v_AccessRead);
      break;
    }
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_ACTIVATION);
      return UPV_ACCESS_NOT_AVAILABLE;
  }
  return CodeOfCondition(vl_Condition);
}

u8 upv1_13TestAllAccessFiles(u16 vp_IndexId) { return upv1_9TestSimAccessFile(vp_IndexId, nullptr); }

// The comparison leans on the numeric order of the status codes, so a new code must be placed on
// the proper side of UPV_PHONE_MEMORY.
bool upv1_19ExistingSimFile(u16 vp_IndexId) { return upv1_8ActivationStatus(vp_IndexId) < UPV_PHONE_MEMORY; }

// The result mixes two sets of values: the status or invalidation of the file while it is not
// usable, and a CHV1 access code once it is.
u8 upv1_10AcmFileIncrease() {
  const u16 vl_Status = upv1_8ActivationStatus(UPV_EF_ACM);
  if (vl_Status != UPV_STATUS_YES) return static_cast<u8>(vl_Status);
  const u8 vl_Invalidation = a_upv_StatusOfFile[UPV_EF_ACM].v_Invalidation;
  if (vl_Invalidation != UPV_STATUS_YES) return vl_Invalidation;
  return s_upv_SimAccessRights.v_Chv1Status ? UPV_ACCESS_CHV1_OK : UPV_ACCESS_CHV1_NEEDED;
}

// Fixed dialling is switched on by invalidating the ADN file, not by a flag of its own. The mode
// therefore needs an available FDN file together with an ADN file that is absent or invalidated.
// While the status of ADN is still unknown, the answer is false.
bool upv1_11FdnRestrictedMode() {
  if (upv1_8ActivationStatus(UPV_EF_FDN) != UPV_STATUS_YES) return false;
  const u16 vl_Adn = upv1_8ActivationStatus(UPV_EF_ADN);
  return vl_Adn == UPV_STATUS_NO ||
         (vl_Adn == UPV_STATUS_YES && a_upv_StatusOfFile[UPV_EF_ADN].v_Invalidation == UPV_STATUS_NO);
}

// Barred dialling works the other way round from FDN: it is in force while its own file is valid.
bool upv1_12BdnRestrictedMode() {
  return upv1_8ActivationStatus(UPV_EF_BDN) == UPV_STATUS_YES &&
         a_upv_StatusOfFile[UPV_EF_BDN].v_Invalidation == UPV_STATUS_YES;
}

// Switching fixed dialling on or off needs both files and CHV2. The first file that is not
// available, ADN before FDN, gives its status as the result; otherwise the result is a CHV2 access
// code.
u8 upv1_14FdnChangeMode() {
  const u16 vl_Adn = upv1_8ActivationStatus(UPV_EF_ADN);
  if (vl_Adn != UPV_STATUS_YES) return static_cast<u8>(vl_Adn);
  const u16 vl_Fdn = upv1_8ActivationStatus(UPV_EF_FDN);
  if (vl_Fdn != UPV_STATUS_YES) return static_cast<u8>(vl_Fdn);
  return s_upv_SimAccessRights.v_Chv2Status ? UPV_ACCESS_CHV2_OK : UPV_ACCESS_CHV2_NEEDED;
}

// ---------------------------------------------------------------- requests

void upv1_0SimFileEnquireReq(u8 vp_Process, u8 vp_IndexId, u8 vp_LengthPattern, const u8* pp_Pattern) {
  t_sap_FileEnquireReq* pl_Msg = NewMsg<t_sap_FileEnquireReq>();
  if (pl_Msg == nullptr) return;
  // The pattern is cut to the message field and the length sent is the cut one, so the receiver
  // never reads past the field.
  const u8 vl_Length = std::min<u8>(vp_LengthPattern, sizeof pl_Msg->a_SeekPattern);
  pl_Msg->v_IndexId = vp_IndexId;
  pl_Msg->v_LengthPattern = vl_Length;
  std::memset(pl_Msg->a_SeekPattern, 0xFF, sizeof pl_Msg->a_SeekPattern);
  if (pp_Pattern != nullptr && vl_Length != 0) std::memcpy(pl_Msg->a_SeekPattern, pp_Pattern, vl_Length);
  Send(vp_Process, 0, PROCESS_SAP, MOBI_SAP_FILE_ENQUIRE_REQ, &pl_Msg->s_Header);
}

void upv1_5SendBasicCommand(u8 vp_ProcessTx, u8 vp_ProcessRx, t_OperationType vp_Op, u8 vp_IndexId) {
  t_sap_IndexIdMsg* pl_Msg = NewMsg<t_sap_IndexIdMsg>();
  if (pl_Msg == nullptr) return;
  pl_Msg->v_IndexId = vp_IndexId;
  // Instance 0 is the starting value for the lookup. The other request functions do no lookup and
  // send as instance 0.
  u8 vl_Instance = 0;
  Rtk05_7GetProcessInstance(vp_ProcessTx, &vl_Instance);
  Send(vp_ProcessTx, vl_Instance, vp_ProcessRx, vp_Op, &pl_Msg->s_Header);
}

void upv1_3SimRecordReadReq(u8 vp_ProcessTx, u8 vp_ProcessRx, t_OperationType vp_Op, u8 vp_IndexId, u8 vp_Record) {
  t_sap_RecordReadReq* pl_Msg = NewMsg<t_sap_RecordReadReq>();
  if (pl_Msg == nullptr) return;
  pl_Msg->v_IndexId = vp_IndexId;
  pl_Msg->v_RecordNumber = vp_Record;
  Send(vp_ProcessTx, 0, vp_ProcessRx, vp_Op, &pl_Msg->s_Header);
}

void upv1_4SimRecordUpdReq(u8 vp_ProcessTx, u8 vp_ProcessRx, t_OperationType vp_Op, u8 vp_IndexId, u8 vp_Record,
                           u16 vp_Length, const u8* pp_Data, u8 vp_RecordLength) {
  t_sap_RecordUpdReq* pl_Msg = NewMsg<t_sap_RecordUpdReq>();
  if (pl_Msg == nullptr) return;
  pl_Msg->v_IndexId = vp_IndexId;
  pl_Msg->v_RecordNumber = vp_Record;
  // The record length is sent, not the length of the data. With 5 bytes of data for a record of
  // 28, the receiver writes these 5 and then 23 bytes of 0xFF, so old content does not survive
  // behind a shorter entry.
  pl_Msg->v_LengthOfRecord = vp_RecordLength;
  std::memset(pl_Msg->a_RecordData, 0xFF, sizeof pl_Msg->a_RecordData);
  const u16 vl_Count = std::min<u16>(vp_Length, sizeof pl_Msg->a_RecordData);
  if (pp_Data != nullptr && vl_Count != 0) std::memcpy(pl_Msg->a_RecordData, pp_Data, vl_Count);
  Send(vp_ProcessTx, 0, vp_ProcessRx, vp_Op, &pl_Msg->s_Header);
}

void upv1_2SimBinaryUpdReq(u8 vp_ProcessTx, u8 vp_ProcessRx, t_OperationType vp_Op, u8 vp_IndexId, u16 vp_Length,
                           const u8* pp_Data, u16 vp_FileLength) {
  t_sap_BinaryUpdReq* pl_Msg = NewMsg<t_sap_BinaryUpdReq>();
  if (pl_Msg == nullptr) return;
  pl_Msg->v_IndexId = vp_IndexId;
  pl_Msg->v_NotUsed = 0;
  // As for records, the length of the whole file is sent, here limited to the message field. Data
  // of 3 bytes for a file of 10 is followed by seven bytes of 0xFF.
  pl_Msg->v_LengthData = std::min<u16>(vp_FileLength, sizeof pl_Msg->a_BinaryData);
  std::memset(pl_Msg->a_BinaryData, 0xFF, sizeof pl_Msg->a_BinaryData);
  const u16 vl_Count = std::min<u16>(vp_Length, sizeof pl_Msg->a_BinaryData);
  if (pp_Data != nullptr && vl_Count != 0) std::memcpy(pl_Msg->a_BinaryData, pp_Data, vl_Count);
  Send(vp_ProcessTx, 0, vp_ProcessRx, vp_Op, &pl_Msg->s_Header);
}

namespace {
// The bytes of a message from vp_Offset on.
u16 HeldFrom(const t_MsgHeader* pp_Msg, size_t vp_Offset) {
  // A message of 20 bytes whose data starts at 8 holds 12. One that ends before its data gives 0,
  // where a plain subtraction would wrap to a large number.
  return pp_Msg->v_Length > vp_Offset ? static_cast<u16>(pp_Msg->v_Length - vp_Offset) : u16{0};
}
}  // namespace

t_upv_SimData upv_BinaryReadData(const t_MsgHeader* pp_Msg) {
  const auto c = upv_Body<t_sap_BinaryReadCnf>(pp_Msg);
  t_upv_SimData d{};
  // The length claimed by the sender is not enough: the copy is also limited by what the message
  // really holds and by the room in the result. The bytes behind the copied ones stay 0.
  d.v_Length = std::min<u16>({c.v_LengthData, HeldFrom(pp_Msg, offsetof(t_sap_BinaryReadCnf, a_BinaryData)),
                              u16{sizeof d.a_Data}});
  std::memcpy(d.a_Data, c.a_BinaryData, d.v_Length);
  return d;
}

t_upv_SimData upv_RecordReadData(const t_MsgHeader* pp_Msg) {
  const auto c = upv_Body<t_sap_RecordReadCnf>(pp_Msg);
  t_upv_SimData d{};
  d.v_RecordNumber = c.v_RecordNumber;
  // The record length is limited in the same way by the bytes that the message holds, so a short
  // message gives a short record.
  d.v_Length = std::min<u16>(c.v_LengthOfRecord, HeldFrom(pp_Msg, offsetof(t_sap_RecordReadCnf, a_RecordData)));
  std::memcpy(d.a_Data, c.a_RecordData, d.v_Length);
  return d;
}

// The test fills in the serving process, and both the receiver and the operation code follow from
// it. A false result means that access was not granted and nothing was sent; the three functions
// below work alike.
bool upv1_15SimAllowedBinaryReadReq(u8 vp_Process, u8 vp_IndexId) {
  u8 vl_Serving = PROCESS_SAP;
  if (!upv_AccessGranted(upv1_9TestSimAccessFile(vp_IndexId, &vl_Serving))) return false;
  upv1_5SendBasicCommand(vp_Process, vl_Serving, ServingOp(vl_Serving, SAP_PRIM_BINARY_READ), vp_IndexId);
  return true;
}

bool upv1_16SimAllowedBinaryUpdReq(u8 vp_Process, u8 vp_IndexId, u16 vp_Length, const u8* pp_Data,
                                   u16 vp_FileLength) {
  u8 vl_Serving = PROCESS_SAP;
  // The write flag makes the test use the update condition and the phone's rule for writing;
  // without it the read condition would decide.
  if (!upv_AccessGranted(upv1_9TestSimAccessFile(UPV_ACCESS_WRITE | vp_IndexId, &vl_Serving))) return false;
  upv1_2SimBinaryUpdReq(vp_Process, vl_Serving, ServingOp(vl_Serving, SAP_PRIM_BINARY_UPDATE), vp_IndexId,
                        vp_Length, pp_Data, vp_FileLength);
  return true;
}

bool upv1_17SimAllowedRecordReadReq(u8 vp_Process, u8 vp_IndexId, u8 vp_Record) {
  u8 vl_Serving = PROCESS_SAP;
  if (!upv_AccessGranted(upv1_9TestSimAccessFile(vp_IndexId, &vl_Serving))) return false;
  upv1_3SimRecordReadReq(vp_Process, vl_Serving, ServingOp(vl_Serving, SAP_PRIM_RECORD_READ), vp_IndexId, vp_Record);
  return true;
}

bool upv1_18SimAllowedRecordUpdReq(u8 vp_Process, u8 vp_IndexId, u8 vp_Record, u16 vp_Length, const u8* pp_Data,
                                   u8 vp_RecordLength) {
  u8 vl_Serving = PROCESS_SAP;
  if (!upv_AccessGranted(upv1_9TestSimAccessFile(UPV_ACCESS_WRITE | vp_IndexId, &vl_Serving))) return false;
  upv1_4SimRecordUpdReq(vp_Process, vl_Serving, ServingOp(vl_Serving, SAP_PRIM_RECORD_UPDATE), vp_IndexId,
                        vp_Record, vp_Length, pp_Data, vp_RecordLength);
  return true;
}

// ---------------------------------------------------------------- table updates

void upv1_20FileStatusUpdate(const u8* pp_Data, u8 vp_IndexId, u16 vp_Length) {
  // Takes the SIM's answer to a select of this file, with null data standing for a file that is
  // not there.
  if (vp_IndexId > LAST_EF) return;
  t_upv_FileStatus& rl_Row = a_upv_StatusOfFile[vp_IndexId];
  if (vp_IndexId <= LAST_DIRECTORY) {
    // The first answer for a directory stands; later ones change nothing until the row is unknown
    // again.
    if (rl_Row.v_Activation != UPV_STATUS_UNKNOWN) return;
    if (pp_Data != nullptr) {
      rl_Row.v_Activation = UPV_STATUS_YES;
      rl_Row.v_Invalidation = UPV_STATUS_YES;
    } else {
      rl_Row.v_Activation = UPV_STATUS_NO;
      rl_Row.v_Invalidation = UPV_STATUS_NO;
      // Without the directory its files cannot be reached, so the whole group goes off. Row 0 is
      // left out of this.
      if (vp_IndexId != 0) upv1_7ServicesInit(vp_IndexId, UPV_STATUS_NO);
    }
    return;
  }
  if (pp_Data == nullptr) {
    // The other fields keep their values, which does no harm since upv1_9 stops at the activation.
    rl_Row.v_Activation = UPV_STATUS_NO;
  } else {
    // Byte n of the GSM 11.11 response (from 1); missing bytes read 0.
    auto Byte = [&](u8 n) -> u8 { return n <= vp_Length ? pp_Data[n - 1] : 0; };
    const u8 vl_Access = Byte(9), vl_FileStatus = Byte(12);
    // Byte 9 holds the read condition in its high half and the update condition in its low half:
    // 0x12 gives level 1 for reading and 2 for writing. Levels above UPV_AC_NEVER are stored as
    // never.
    rl_Row.v_AccessWrite = std::min<u8>(vl_Access & 0x0F, UPV_AC_NEVER);
    rl_Row.v_AccessRead = std::min<u8>(vl_Access >> 4, UPV_AC_NEVER);
    // Bit 1 of the file status is set while the file is not invalidated, so a set bit gives YES.
    // For a phase below 2 the bit is ignored and the file counts as valid.
    rl_Row.v_Invalidation = (vl_FileStatus & 0x01) || v_upv_SimPhase < 2 ? UPV_STATUS_YES : UPV_STATUS_NO;
    // 2 means usable while invalidated and 1 means not, the value upv1_9 refuses. Up to phase 2
    // the field keeps what it has, initially 1.
    if (v_upv_SimPhase > 2) rl_Row.v_InvBit3 = (vl_FileStatus & 0x04) ? 2 : 1;
    if (rl_Row.v_MandatoryFile) rl_Row.v_Activation = UPV_STATUS_YES;
    // A file counts as empty when its size in bytes 3 and 4 is 0, or when byte 14 names a record
    // structure and the record length in byte 15 is 0. A response of fewer than 3 bytes also ends
    // up here, as its size reads 0. This must follow the mandatory rule, because an empty
    // mandatory file is to be unavailable as well.
    const bool vl_Empty = (Byte(3) == 0 && Byte(4) == 0) || (Byte(14) != 0 && Byte(15) == 0);
    if (vl_Empty) {
      rl_Row.v_Activation = UPV_STATUS_NO;
      rl_Row.v_Invalidation = UPV_STATUS_NO;
    }
  }
  upv1_21FileStatus_DPRAMUpdate(vp_IndexId);
}

// Gives one activation value to all rows of the group that belongs to a directory or service
// table. An index without a group changes no row, but the shared copies are still refreshed.
void upv1_7ServicesInit(u8 vp_IndexID, u8 vp_InitType) {
  const t_upv1_ServiceGroup* pl_Group = nullptr;
  for (u8 i = 0; i < kv_upv1_NbServiceGroups; ++i)
    if (ka_upv1_ServiceGroups[i].v_Group == vp_IndexID) pl_Group = &ka_upv1_ServiceGroups[i];
  if (pl_Group == nullptr) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_SERVICE_GROUP);
  } else {
    // A first row of 255 marks an unused range. The counter is u16 so that a range ending at 255
    // would still terminate; a u8 would wrap to 0.
    for (const t_upv1_Range& r : pl_Group->a_Ranges)
      for (u16 vl_Row = r.v_First; r.v_First != 255 && vl_Row <= r.v_Last; ++vl_Row)
        SetActivation(static_cast<u8>(vl_Row), vp_InitType);
  }
  RefreshMirror();
}

void upv1_6SmcSvcSetup(u8 vp_IndexId, const u8* pp_Data, u16 vp_LengthData) {
  const u16 vl_Length = pp_Data != nullptr ? vp_LengthData : 0;
  if (vp_IndexId == UPV_EF_SST) {
    // The whole group goes off first, so a service missing from the new table does not stay on
    // from an earlier one. The table's own row is switched on afterwards, in case the group
    // contains it.
    upv1_7ServicesInit(UPV_EF_SST, UPV_STATUS_NO);
    SetActivation(UPV_EF_SST, UPV_STATUS_YES);
    std::memset(a_upv_SstBytes, 0, sizeof a_upv_SstBytes);
    if (vl_Length != 0) std::memcpy(a_upv_SstBytes, pp_Data, std::min<size_t>(vl_Length, sizeof a_upv_SstBytes));
    for (u8 i = 0; i < kv_upv1_NbSstServices; ++i) {
      const t_upv1_SstService& s = ka_upv1_SstServices[i];
      // Four services share a byte, lowest bits first. Service 7 gives (7 - 1) / 4 = byte 1 and a
      // shift of 2 * (6 % 4) = 4, so its two bits are bits 4 and 5 of the second byte.
      const u8 vl_Byte = static_cast<u8>((s.v_Service - 1) / 4);
      // Services beyond the received data count as not offered, and this check also keeps the next
      // line from reading past it.
      if (vl_Byte >= vl_Length || v_upv_SimPhase < s.v_MinPhase) continue;
      if (!Offered(pp_Data[vl_Byte] >> (2 * ((s.v_Service - 1) % 4)))) continue;
      for (u8 vl_Row : s.a_Rows)
        if (vl_Row != 255) SetActivation(vl_Row, UPV_STATUS_YES);
    }
    // upv1_9 reports a row as not available while its invalidation is unknown. These two are
    // marked valid here, so their activation alone tells whether the service exists.
    a_upv_StatusOfFile[UPV_SVC_CHV1_DISABLE].v_Invalidation = UPV_STATUS_YES;
    a_upv_StatusOfFile[UPV_SVC_AOC].v_Invalidation = UPV_STATUS_YES;
  } else if (vp_IndexId == UPV_EF_CPHS_INFO) {
    upv1_7ServicesInit(UPV_EF_CPHS_INFO, UPV_STATUS_NO);
    if (vl_Length >= 1) {
      v_upv_PhaseCPHS = pp_Data[0];
      SetActivation(UPV_EF_CPHS_INFO, UPV_STATUS_YES);
      // The second byte holds four services of two bits each. With 0x33, rows 41 and 46 go on
      // while 42 and 43 stay off. Rows 45, 47 and 48 depend on no bit and go on with any phase
      // other than 0; rows 43 and 44 need phase 2 as well as their bits.
      if (v_upv_PhaseCPHS != 0 && vl_Length >= 2) {
        const u8 b = pp_Data[1];
        if (Offered(b)) SetActivation(41, UPV_STATUS_YES);
        if (Offered(b >> 2)) SetActivation(42, UPV_STATUS_YES);
        if (Offered(b >> 4)) SetActivation(46, UPV_STATUS_YES);
        SetActivation(48, UPV_STATUS_YES);
        SetActivation(47, UPV_STATUS_YES);
        SetActivation(45, UPV_STATUS_YES);
        if (v_upv_PhaseCPHS >= 2) {
          if (Offered(b >> 6)) SetActivation(43, UPV_STATUS_YES);
          if (vl_Length >= 3 && Offered(pp_Data[2])) SetActivation(44, UPV_STATUS_YES);
        }
      }
    }
  } else {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_SERVICE_SETUP);
    return;
  }
  RefreshMirror();
}

// Copies one of the three mirrored rows to shared memory. Other indexes return without effect, so
// upv1_20 can call this for any file.
void upv1_21FileStatus_DPRAMUpdate(u8 vp_IndexId) {
  tipc_SecInitSharedMemory_t* pl_Shared = p_TipcSecInitSharedMemory;
  if (pl_Shared == nullptr) return;
  t_Dpram_FileStatus* pl_Copy = nullptr;
  switch (vp_IndexId) {
    case UPV_EF_FDN: pl_Copy = &pl_Shared->a_upv_StatusOfFile_Slave_IndexFDN; break;
    case UPV_EF_SDN: pl_Copy = &pl_Shared->a_upv_StatusOfFile_Slave_IndexSDN; break;
    case UPV_SVC_CHV1_DISABLE: pl_Copy = &pl_Shared->a_upv_StatusOfFile_Slave_IndexCHV1; break;
    default: return;
  }
  const t_upv_FileStatus& r = a_upv_StatusOfFile[vp_IndexId];
  // The file ID is stored high byte first, and the fields are copied singly because the shared
  // record has its own layout.
  rtk_PutBe16(pl_Copy->a_FileId, r.v_FileId);
  pl_Copy->v_Activation = static_cast<u8>(r.v_Activation);
  pl_Copy->v_Invalidation = static_cast<u8>(r.v_Invalidation);
  pl_Copy->v_InvBit3 = static_cast<u8>(r.v_InvBit3);
  pl_Copy->v_Rfu = static_cast<u8>(r.v_Rfu);
  pl_Copy->v_MandatoryFile = static_cast<u8>(r.v_MandatoryFile);
  pl_Copy->v_AccessRead = static_cast<u8>(r.v_AccessRead);
  pl_Copy->v_AccessWrite = static_cast<u8>(r.v_AccessWrite);
  // Comes after the last field, so that what is published is the complete row.
  Tipc10_PublishSecurityRecord();
}
