// SMM: reads and updates of the SIM files kept in parameter blocks, with
// the SIM tried first for the files the conversion table marks.
#include <algorithm>
#include <cstring>

#include "accessi.h"
#include "din3gd.h"
#include "hfda.h"
#include "hfdfmm.h"
#include "rtkpool.h"
#include "sapi.h"
#include "smm.h"
#include "smmi.h"
#include "upvi.h"

namespace {

enum : u8 { MODULE_SMM = 109, INDEX_KC_GPRS = 35, INDEX_LOCI_GPRS = 36, REPORT_START_UP = 255 };
// The top byte 0x6D is MODULE_SMM (109). The low byte is zero so that an index or record number
// can be ORed in: index 50, which has no row, reports 0x6D016432.
enum : u32 { GD_NO_ROW = 0x6D016400, GD_NO_OWNER = 0x6D016500, GD_RECORD = 0x6D016700 };
enum : u16 { SMM_CNF_SIZE = 268 };

// The EF LP update waiting for the SIM's answer.
t_sap_BinaryUpdReq* p_smm_KeptLpUpdate;

constexpr t_ProcessIdentity Self() { return rtk_MakeIdentity(0, PROCESS_SMM); }

const t_MsgHeader* MsgOf(t_RtkObject* pp_Object) { return pp_Object->u_ReceivedObj.p_MessageAddress; }

// The received message as a record, zero past its end.
template <typename T>
T BodyOf(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = MsgOf(pp_Object);
  T sl_Copy{};
  // The copy stops at the shorter of message and record, so the tail of a short request reads as
  // zero: a missing record number becomes 0, which the record handlers refuse.
  std::memcpy(static_cast<void*>(&sl_Copy), m, std::min<size_t>(m->v_Length, sizeof(T)));
  return sl_Copy;
}

const t_smm_ConversionTable* Row(u8 vp_IndexId) {
  const t_smm_ConversionTable* pl_Row = smm1_109GetIndexAddInConvTable(vp_IndexId);
  if (pl_Row->v_IndexId == SMM_END_INDEX) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_NO_ROW | vp_IndexId);
    return nullptr;
  }
  return pl_Row;
}

// The file's owner: the owner of its first start-up list, GMM for the
// GPRS files.
t_ProcessIdentity Owner(u8 vp_IndexId) {
  if (vp_IndexId == INDEX_KC_GPRS || vp_IndexId == INDEX_LOCI_GPRS) return rtk_MakeIdentity(0, PROCESS_GMM);
  return rtk_MakeIdentity(0, acc3_100GetProcessName(vp_IndexId));
}

// Takes over pp_Msg in both outcomes: it is released here when the file has no owner and handed to
// the kernel otherwise, so a caller must not touch it afterwards.
void SendToOwner(u8 vp_IndexId, t_OperationType vp_Op, t_MsgHeader* pp_Msg) {
  const t_ProcessIdentity vl_To = Owner(vp_IndexId);
  if (rtk_IdentityProcess(vl_To) == RTK_PROCESS_NONE) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_NO_OWNER | vp_IndexId);
    RtkReleaseMemory(pp_Msg);
    return;
  }
  Rtk05_2SendMsgToProcess(Self(), vl_To, vp_Op, pp_Msg);
}

void SendIndexCnf(u8 vp_IndexId, t_OperationType vp_Op) {
  auto* m = rtk_NewMsg<t_sap_IndexIdMsg>();
  if (m == nullptr) return;
  m->v_IndexId = vp_IndexId;
  SendToOwner(vp_IndexId, vp_Op, &m->s_Header);
}

// vp_Count bytes over the start of the block, the rest as it was.
void SaveIntoBlock(u16 vp_Block, const u8* pp_Data, u16 vp_Count, u8 vp_Stored) {
  // The save call gets no length, so a whole image is built first: 0xFF, then the stored bytes,
  // then the new ones cut to vp_Stored. With 3 new bytes for file 32, bytes 0 to 2 change and 3 to
  // 31 stay.
  u8 al_Image[256];
  std::memset(al_Image, 0xFF, sizeof al_Image);
  if (const u8* pl_Now = hfd2_30ReadBlockNameInRamImage(vp_Block)) std::memcpy(al_Image, pl_Now, vp_Stored);
  std::memcpy(al_Image, pp_Data, std::min<u16>(vp_Count, vp_Stored));
  hfd2_31SaveBlockNameInRamImage(vp_Block, al_Image);
}

}  // namespace

void smm1_0InitProcess() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_SMM, &vl_Instance);
}

// ---- Block reads --------------------------------------------------------------------

void smm1_100SendReadBlockReq(u8 vp_IndexId, u8 vp_Record) {
  t_fmm_ReadBlockNameReq sl_Req{};
  // Record 255 stands for the first one. Record 2 of file 23 asks for block 0x0F32 + 2 - 1 =
  // 0x0F33; smm1_24SemReadBlockCnf works file and record out again from the block name in the
  // reply.
  sl_Req.v_BlockName = smm1_101GetBlocknameNumber(vp_IndexId, vp_Record == 255 ? 1 : vp_Record);
  rtk_SendMsg(Self(), rtk_MakeIdentity(0, PROCESS_FMM), MOBI_FMM_READ_BLOCKNAME_REQ, sl_Req);
}

namespace {

// The reply's data: the E stored bytes, then 0xFF up to max(S, E).
void FillData(u8* pp_To, const t_smm_ConversionTable& rp_Row, const t_fmm_ReadBlockNameCnf& rp_Cnf, u16 vp_Got) {
  // File 39 has S = 15 and E = 3: three stored bytes go out, then twelve of 0xFF, while the length
  // field says 3. File 32 has S = 30 and E = 32, so all 32 go out.
  const u16 vl_Size = std::max(rp_Row.v_SimFileLength, rp_Row.v_EepromFileLength);
  std::memset(pp_To, 0xFF, vl_Size);
  // vp_Got bounds the copy too, since bytes missing from a short reply are zero in rp_Cnf and must
  // show as 0xFF.
  std::memcpy(pp_To, rp_Cnf.a_Data, std::min<u16>(rp_Row.v_EepromFileLength, vp_Got));
}

}  // namespace

void smm1_103SendBinaryReadCnf(u8 vp_IndexId, const t_fmm_ReadBlockNameCnf& rp_Cnf, u16 vp_Got) {
  const t_smm_ConversionTable* pl_Row = Row(vp_IndexId);
  auto* m = pl_Row ? rtk_NewMsg<t_sap_BinaryReadCnf>(SMM_CNF_SIZE) : nullptr;
  if (m == nullptr) return;
  m->v_IndexId = vp_IndexId;
  m->v_LengthData = pl_Row->v_EepromFileLength;
  FillData(m->a_BinaryData, *pl_Row, rp_Cnf, vp_Got);
  SendToOwner(vp_IndexId, MOBI_SMM_BINARY_READ_CNF, &m->s_Header);
}

void smm1_110RecordReadCnf(u8 vp_IndexId, u8 vp_Record, const t_fmm_ReadBlockNameCnf& rp_Cnf, u16 vp_Got) {
  const t_smm_ConversionTable* pl_Row = Row(vp_IndexId);
  auto* m = pl_Row ? rtk_NewMsg<t_sap_RecordReadCnf>(SMM_CNF_SIZE) : nullptr;
  if (m == nullptr) return;
  m->v_IndexId = vp_IndexId;
  m->v_RecordNumber = vp_Record;
  m->v_LengthOfRecord = pl_Row->v_EepromFileLength;
  FillData(m->a_RecordData, *pl_Row, rp_Cnf, vp_Got);
  SendToOwner(vp_IndexId, MOBI_SMM_RECORD_READ_CNF, &m->s_Header);
}

// ---- Handlers ---------------------------------------------------------------------

const t_OperationDescriptor* smm1_20SemRecordReadReq(t_RtkObject* pp_Object) {
  const auto r = BodyOf<t_sap_RecordReadReq>(pp_Object);
  const t_smm_ConversionTable* pl_Row = Row(r.v_IndexId);
  if (pl_Row == nullptr) return nullptr;
  // File 23 takes 1, 2 and 255; 0 and 3 are reported and the requester gets no answer.
  if (r.v_RecordNumber != 255 && (r.v_RecordNumber == 0 || r.v_RecordNumber > pl_Row->v_MaxRecordNum)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_RECORD | r.v_RecordNumber);
    return nullptr;
  }
  smm1_100SendReadBlockReq(r.v_IndexId, r.v_RecordNumber);
  return nullptr;
}

const t_OperationDescriptor* smm1_21SemBinaryReadReq(t_RtkObject* pp_Object) {
  const u8 vl_Index = BodyOf<t_sap_IndexIdMsg>(pp_Object).v_IndexId;
  const t_smm_ConversionTable* pl_Row = Row(vl_Index);
  if (pl_Row == nullptr) return nullptr;
  // The SIM is asked only if the row has the flag and access is granted at this moment. Its answer
  // arrives in smm1_25SemSapBinaryReadCnf or smm1_26SemSapBinaryReadErr; the block path ends in
  // smm1_24SemReadBlockCnf.
  if (pl_Row->v_NeedSpecialReadingTreat && upv_AccessGranted(upv1_13TestAllAccessFiles(UPV_SIM_ONLY | vl_Index))) {
    upv1_5SendBasicCommand(PROCESS_SMM, PROCESS_SAP, MOBI_SAP_BINARY_READ_REQ, vl_Index);
  } else {
    smm1_100SendReadBlockReq(vl_Index, 1);
  }
  return nullptr;
}

const t_OperationDescriptor* smm1_22SemRecordUpdateReq(t_RtkObject* pp_Object) {
  const auto r = BodyOf<t_sap_RecordUpdReq>(pp_Object);
  const t_smm_ConversionTable* pl_Row = Row(r.v_IndexId);
  if (pl_Row == nullptr) return nullptr;
  // A transparent row needs its own test, as the 255 in its v_MaxRecordNum would let every record
  // number from 1 pass. Unlike in a read, 255 does not mean the first record here and is refused
  // for file 23.
  if (pl_Row->v_MaxRecordNum == SMM_TRANSPARENT || r.v_RecordNumber == 0 ||
      r.v_RecordNumber > pl_Row->v_MaxRecordNum) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_RECORD | r.v_RecordNumber);
    return nullptr;
  }
  // The last S bytes of the record (after its alpha identifier); a record
  // shorter than S gives what it has from its start.
  const u8 vl_Sim = pl_Row->v_SimFileLength;
  const u8 vl_Length = r.v_LengthOfRecord;
  // With S = 28, a 40-byte record gives vl_From = 12, so bytes 12 to 39 are kept; a 3-byte record
  // gives vl_From = 0 and vl_Count = 3.
  const u8 vl_From = vl_Length >= vl_Sim ? static_cast<u8>(vl_Length - vl_Sim) : 0;
  const u8 vl_Count = std::min<u8>(static_cast<u8>(vl_Length - vl_From), pl_Row->v_EepromFileLength);
  // The record is replaced whole, unlike in SaveIntoBlock: what a short one does not fill becomes
  // 0xFF and not the old content.
  u8 al_Record[256];
  std::memset(al_Record, 0xFF, sizeof al_Record);
  std::memcpy(al_Record, r.a_RecordData + vl_From, vl_Count);
  hfd2_31SaveBlockNameInRamImage(smm1_101GetBlocknameNumber(r.v_IndexId, r.v_RecordNumber), al_Record);
  auto* m = rtk_NewMsg<t_sap_RecordUpdCnf>();
  if (m == nullptr) return nullptr;
  m->v_IndexId = r.v_IndexId;
  m->v_RecordNumber = r.v_RecordNumber;
  SendToOwner(r.v_IndexId, MOBI_SMM_RECORD_UPDATE_CNF, &m->s_Header);
  return nullptr;
}

const t_OperationDescriptor* smm1_23SemBinaryUpdateReq(t_RtkObject* pp_Object) {
  const auto r = BodyOf<t_sap_BinaryUpdReq>(pp_Object);
  const t_smm_ConversionTable* pl_Row = Row(r.v_IndexId);
  if (pl_Row == nullptr) return nullptr;
  // The length comes from the message; the cap keeps the copies below within a_BinaryData.
  const u16 vl_Length = std::min<u16>(r.v_LengthData, sizeof r.a_BinaryData);
  const u16 vl_Block = pl_Row->v_FirstBlockName;
  const bool vl_Gprs = r.v_IndexId == INDEX_KC_GPRS || r.v_IndexId == INDEX_LOCI_GPRS;
  if (pl_Row->v_NeedSpecialWritingTreat &&
      upv_AccessGranted(upv1_13TestAllAccessFiles(UPV_SIM_ONLY | UPV_ACCESS_WRITE | r.v_IndexId))) {
    if (r.v_IndexId == UPV_EF_LP) {
      // One update is kept at a time: a second one before the SIM has answered takes the place of
      // the first, which must be released or its memory is lost.
      if (p_smm_KeptLpUpdate != nullptr) RtkReleaseMemory(p_smm_KeptLpUpdate);
      t_MsgHeader* m = const_cast<t_MsgHeader*>(MsgOf(pp_Object));
      // The link keeps the message alive after this handler returns, until
      // smm1_27SemSapBinaryUpdateAnswer releases it.
      RtkLinkMemory(m);
      p_smm_KeptLpUpdate = reinterpret_cast<t_sap_BinaryUpdReq*>(m);
    }
    // The GPRS files are kept in phone memory too, whatever the SIM answers.
    if (vl_Gprs) SaveIntoBlock(vl_Block, r.a_BinaryData, vl_Length, pl_Row->v_EepromFileLength);
    // The owner gets no confirmation yet; smm1_27SemSapBinaryUpdateAnswer sends it once the SIM
    // has answered.
    upv1_2SimBinaryUpdReq(PROCESS_SMM, PROCESS_SAP, MOBI_SAP_BINARY_UPDATE_REQ, r.v_IndexId, vl_Length,
                          r.a_BinaryData, vl_Length);
    return nullptr;
  }
  SaveIntoBlock(vl_Block, r.a_BinaryData, vl_Length, pl_Row->v_EepromFileLength);
  SendIndexCnf(r.v_IndexId, MOBI_SMM_BINARY_UPDATE_CNF);
  return nullptr;
}

const t_OperationDescriptor* smm1_24SemReadBlockCnf(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = MsgOf(pp_Object);
  const auto c = BodyOf<t_fmm_ReadBlockNameCnf>(pp_Object);
  const u16 vl_Got = m->v_Length > offsetof(t_fmm_ReadBlockNameCnf, a_Data)
                         ? static_cast<u16>(m->v_Length - offsetof(t_fmm_ReadBlockNameCnf, a_Data))
                         : 0;
  const u8 vl_Index = smm1_102GetSapIndexId(c.v_BlockName);
  if (vl_Index == 0) return nullptr;
  const t_smm_ConversionTable* pl_Row = Row(vl_Index);
  if (pl_Row == nullptr) return nullptr;
  // The row decides the kind of answer, not the request, which is no longer at hand when the block
  // arrives.
  if (pl_Row->v_AssociateFunction == SMM_ANSWER_RECORD) {
    smm1_110RecordReadCnf(vl_Index, smm1_107GetTheRecordNumber(c.v_BlockName), c, vl_Got);
  } else {
    smm1_103SendBinaryReadCnf(vl_Index, c, vl_Got);
  }
  return nullptr;
}

const t_OperationDescriptor* smm1_25SemSapBinaryReadCnf(t_RtkObject* pp_Object) {
  const auto c = BodyOf<t_sap_BinaryReadCnf>(pp_Object);
  // An empty answer counts as no data from the SIM: the stored copy is read instead, and its
  // confirmation is the only one the owner gets.
  if (c.v_LengthData == 0) {
    smm1_100SendReadBlockReq(c.v_IndexId, 1);
    return nullptr;
  }
  t_MsgHeader* m = const_cast<t_MsgHeader*>(MsgOf(pp_Object));
  // The received message itself is sent on under a new operation type, so it needs a link of its
  // own before SendToOwner gives it away.
  RtkLinkMemory(m);
  SendToOwner(c.v_IndexId, MOBI_SMM_BINARY_READ_CNF, m);
  return nullptr;
}

const t_OperationDescriptor* smm1_26SemSapBinaryReadErr(t_RtkObject* pp_Object) {
  const auto e = BodyOf<t_sap_MobiErr>(pp_Object);
  // The owner is not told of the error in its answer: it gets an ordinary confirmation with the
  // stored copy, while the error goes to acc2_101ForwSimError.
  smm1_100SendReadBlockReq(e.v_IndexId, 1);
  acc2_101ForwSimError(PROCESS_SMM, const_cast<t_MsgHeader*>(MsgOf(pp_Object)), REPORT_START_UP);
  return nullptr;
}

const t_OperationDescriptor* smm1_27SemSapBinaryUpdateAnswer(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = MsgOf(pp_Object);
  const u8 vl_Index = BodyOf<t_sap_IndexIdMsg>(pp_Object).v_IndexId;
  if (vl_Index == UPV_EF_LP && p_smm_KeptLpUpdate != nullptr) {
    // At most the first byte is kept: an update with 0x05, 0x01 stores 0x05. A length of 0 leaves
    // the block as it was.
    const u16 vl_Length = std::min<u16>(p_smm_KeptLpUpdate->v_LengthData, 1);
    if (const t_smm_ConversionTable* pl_Row = Row(UPV_EF_LP))
      SaveIntoBlock(pl_Row->v_FirstBlockName, p_smm_KeptLpUpdate->a_BinaryData, vl_Length, pl_Row->v_EepromFileLength);
    RtkReleaseMemory(p_smm_KeptLpUpdate);
    // Cleared so that a later answer cannot store or release the same message again.
    p_smm_KeptLpUpdate = nullptr;
  }
  // Sent after a refusal too, because the files whose rows ask for a SIM write also have their
  // data put into phone memory.
  SendIndexCnf(vl_Index, MOBI_SMM_BINARY_UPDATE_CNF);
  if (m->v_OperationType == MOBI_SAP_BINARY_UPDATE_ERR && vl_Index != INDEX_LOCI_GPRS)
    acc2_101ForwSimError(PROCESS_SMM, const_cast<t_MsgHeader*>(m), REPORT_START_UP);
  return nullptr;
}

// The empty handler keeps this event from falling to RTK_OP_DEFAULT, which would report it.
const t_OperationDescriptor* smm1_28SemNewSimCard(t_RtkObject*) { return nullptr; }

namespace {
// Declared ahead because the references form a ring: smm1_99SemUnexpected needs the states, these
// point to ar_smm_Init, and that names smm1_99SemUnexpected.
extern const t_upv_FsmTable ka_smm_States[];
}

const t_OperationDescriptor* smm1_99SemUnexpected(t_RtkObject* pp_Object) {
  upv0_70UnexpectedEvent(MODULE_SMM, PROCESS_SMM, ka_smm_States, pp_Object);
  return nullptr;
}

// The single table of the process. Every handler returns nullptr, and waiting for the SIM or for a
// block is not a state of its own, so other requests are taken in between. Answers are matched by
// the index or block name they carry; only p_smm_KeptLpUpdate is remembered from one message to
// the next.
const t_OperationDescriptor ar_smm_Init[] = {
    {{smm1_20SemRecordReadReq}, nullptr, MOBI_SMM_RECORD_READ_REQ},
    {{smm1_22SemRecordUpdateReq}, nullptr, MOBI_SMM_RECORD_UPDATE_REQ},
    {{smm1_21SemBinaryReadReq}, nullptr, MOBI_SMM_BINARY_READ_REQ},
    {{smm1_23SemBinaryUpdateReq}, nullptr, MOBI_SMM_BINARY_UPDATE_REQ},
    {{smm1_24SemReadBlockCnf}, nullptr, MOBI_FMM_READ_BLOCKNAME_CNF},
    {{smm1_25SemSapBinaryReadCnf}, nullptr, MOBI_SAP_BINARY_READ_CNF},
    {{smm1_26SemSapBinaryReadErr}, nullptr, MOBI_SAP_BINARY_READ_ERR},
    {{smm1_27SemSapBinaryUpdateAnswer}, nullptr, MOBI_SAP_BINARY_UPDATE_CNF},
    {{smm1_27SemSapBinaryUpdateAnswer}, nullptr, MOBI_SAP_BINARY_UPDATE_ERR},
    {{smm1_28SemNewSimCard}, nullptr, SPV_NEW_SIM_CARD_IN_IND},
    {{smm1_99SemUnexpected}, nullptr, RTK_OP_DEFAULT},
};

namespace {
const t_upv_FsmTable ka_smm_States[] = {{ar_smm_Init}, {nullptr}};
}  // namespace
