// SMS family: the SMS supervisor's interface between the processors, the
// first octet's flag block, the master's answers to the stored requester,
// the SIM's records replayed to the master and the blocked numbers it
// writes, and this side's blocked numbers sent to the master.
#include <cstring>

#include "din3gd.h"
#include "rtke.h"
#include "rtktimer.h"
#include "sms.h"
#include "spvmsgi.h"
#include "tipc2fam.h"

// Converts SMS messages between the local form and the link, where the first octet of a message
// also travels as a block of separate flag bytes. Tipc5_01 encodes, Tipc5_02 decodes, and both use
// the same row and flag tables. A status list indication is not passed on at once: it is stored
// here, StartReplay sends the first record, Tipc5_04 sends one more per timer tick, and the
// indication follows the last. Blocked numbers arrive through BlocklistUpdate and leave through
// Tipc5_05.
t_tipc_SmsReplay s_tipc_SmsReplay;

namespace {

constexpr u16 k_First = 3001, k_Last = 3081;
// Byte offsets in local messages: the record count in the list indication and the record index in
// the save confirmation.
constexpr u8 k_ListCount = 13, k_SavedIndex = 12;
constexpr t_OperationType k_Requests[] = {
    APPI_SMS_READ_MSG_REQ,   APPI_SMS_DELETE_MSG_REQ, APPI_SMS_SAVE_MSG_REQ,
    APPI_SMS_STATUS_MSG_LIST_REQ, APPI_SMS_READ_PARAM_REQ, APPI_SMS_SAVE_PARAM_REQ,
    APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_REQ,
};
// Block-list record: flag, index, name, number.
constexpr u16 k_BlockFlag = 12, k_BlockIndex = 13, k_BlockName = 14, k_BlockNumber = 57;
constexpr t_TimerID k_ReplayTimer = rtk_TimerIdentity(0, PROCESS_TIPC, TIPC_TIMER_SMS_REPLAY);
constexpr u32 k_ReplayTicks = 1;

// Null means the code carries no message octet, and callers then skip the flag block.
const t_tipc_SmsFlags* FlagsOf(u16 vp_Code) {
  for (u8 i = 0; i < v_tipc_NbSmsFlags; ++i)
    if (a_tipc_SmsFlags[i].v_IpcCode == vp_Code) return &a_tipc_SmsFlags[i];
  return nullptr;
}

// By status, the kind is read from the local record, so the record must be filled in before this
// is called.
u8 KindOf(const t_tipc_SmsFlags& f, const u8* pp_Record) {
  return f.v_Kind == TIPC_SMS_BY_STATUS ? tipc_SmsKindOfStatus(pp_Record[f.v_Status]) : f.v_Kind;
}

// A record update 3080: the index and the supervisor's image of record
// vp_Index (one-based); none outside the store.
void SendRecordUpdate(u8 vp_Index) {
  // Record 1 is a_spm_RecordImage[0]; without this check index 0 would read before the array.
  if (vp_Index == 0 || vp_Index > TIPC_SMS_MAX_RECORDS) return;
  TipcMsg* pl_Msg = TipcNewMsg(TIPC_SMS_RECORD_LINK);
  if (pl_Msg == nullptr) return;
  u8* b = tipc_IpcBody(pl_Msg);
  // Code 3080 has no row in the table, so it is written by hand, high byte first: 12 and 8.
  b[6] = static_cast<u8>(TIPC_SMS_RECORD_UPDATE >> 8);
  b[7] = static_cast<u8>(TIPC_SMS_RECORD_UPDATE);
  b[12] = vp_Index;
  const t_spm_RecordImage& r = a_spm_RecordImage[vp_Index - 1];
  // The image must fill the gap up to the flag block exactly, or the flags would overwrite its end
  // or leave a hole.
  static_assert(sizeof r == TIPC_SMS_RECORD_FLAGS - TIPC_SMS_RECORD_IMAGE);
  std::memcpy(b + TIPC_SMS_RECORD_IMAGE, &r, sizeof r);
  tipc_SmsOctetToFlags(r.u_SmsTPDU.a_Raw[0], tipc_SmsKindOfStatus(r.v_Status), b + TIPC_SMS_RECORD_FLAGS);
  Tipc1_09MmiTxMsgSender(pl_Msg);
}

TipcMsg* StatusListInd() {
  const t_tipc_FamilyRow* pl_Row = tipc_RowByOp(a_tipc_SmsRows, v_tipc_NbSmsRows, APPI_SMS_STATUS_MSG_LIST_IND);
  TipcMsg* pl_Out = tipc_NewIpcMsg(*pl_Row);
  if (pl_Out == nullptr) return nullptr;
  std::memcpy(tipc_IpcBody(pl_Out) + TIPC_IPC_HEADER, s_tipc_SmsReplay.a_Indication + TIPC_IPC_HEADER,
              sizeof s_tipc_SmsReplay.a_Indication - TIPC_IPC_HEADER);
  return pl_Out;
}

// The SIM's records 1 to the count (at most the store's 100), one a tick,
// then the indication itself.
u8 StartReplay(const t_MsgHeader* pp_Msg, TipcMsg** pp_Out) {
  t_tipc_SmsReplay& r = s_tipc_SmsReplay;
  // A new indication may come during a replay; the old tick is stopped before the state is
  // rewritten, and the replay starts again from record 1.
  RtkStopTimer(k_ReplayTimer);
  std::memset(r.a_Indication, 0, sizeof r.a_Indication);
  std::memcpy(r.a_Indication, pp_Msg, pp_Msg->v_Length < sizeof r.a_Indication ? pp_Msg->v_Length : sizeof r.a_Indication);
  // The count is read only if the message reaches byte 13; a shorter one counts as no records.
  const u8 vl_Count = pp_Msg->v_Length > k_ListCount ? reinterpret_cast<const u8*>(pp_Msg)[k_ListCount] : 0;
  r.v_Count = vl_Count < TIPC_SMS_MAX_RECORDS ? vl_Count : u8{TIPC_SMS_MAX_RECORDS};
  r.v_Next = 1;
  r.v_Active = r.v_Count != 0;
  // With no records there is nothing to wait for, so the indication goes back to the caller at
  // once.
  if (!r.v_Active) {
    *pp_Out = StatusListInd();
    return *pp_Out != nullptr ? 1 : 0;
  }
  // With a count of 3, record 1 goes here, the next two ticks send 2 and 3, and the third tick
  // sends the indication. The return value is 0 because the caller has no message to send yet.
  SendRecordUpdate(r.v_Next++);
  RtkStartTimer(k_ReplayTimer, Rtk06_3DetermineTaskNumber(PROCESS_TIPC), k_ReplayTicks, RTK_TIMER_ONE_SHOT, 0);
  return 0;
}

void BlocklistUpdate(const u8* pp_Ipc, u16 vp_Len) {
  // The whole number field must be present; a shorter message is reported and changes no entry.
  if (vp_Len < k_BlockNumber + SMS_FILTER_NUMBER) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TIPC_GD_SHORT_IPC);
    return;
  }
  t_SmsPhoneNumber sl_Entry{};
  sl_Entry.v_SmsPhonebook = pp_Ipc[k_BlockFlag] != 0;
  std::memcpy(sl_Entry.a_SmsPhonebookName, pp_Ipc + k_BlockName, SMS_FILTER_NAME);
  std::memcpy(sl_Entry.a_SmsPhonebookPhoneNum, pp_Ipc + k_BlockNumber, SMS_FILTER_NUMBER);
  if (!sms2_91SetFilteringNumber(pp_Ipc[k_BlockIndex], sl_Entry))
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TIPC_GD_BLOCKLIST_INDEX);
}

// A filter entry as the link process takes it: the 3081 record.
struct t_BlocklistInd {
  // Flag, index, name and number stand in the order BlocklistUpdate reads them, since the record
  // crosses unchanged.
  t_MsgHeader s_Header;
  u8 a_Rfu[4];
  u8 v_Flag;
  u8 v_Index;
  char a_Name[SMS_FILTER_NAME];
  char a_Number[SMS_FILTER_NUMBER];
};
static_assert(sizeof(t_BlocklistInd) == TIPC_SMS_BLOCKLIST_LOCAL, "the 3081 record");

}  // namespace

// False until the first full pass. That pass skips entries without a number; later passes send
// them too, so a number deleted here is also cleared at the master.
bool v_tipc_BlocklistSent;

void Tipc5_05SendSmsBlocklist() {
  for (u8 i = 0; i < SMS_NB_FILTERING; ++i) {
    t_BlocklistInd sl_Ind{};
    // The link process writes entries under the same lock.
    const u32 vl_Status = mc_rtk_save_disable_int();
    // The entry is copied under the lock and sent after it is released, so interrupts stay off
    // only for the copy.
    const t_SmsPhoneNumber& e = ga_SmsFilteringNumber[i];
    sl_Ind.v_Flag = e.v_SmsPhonebook ? 1 : 0;
    std::memcpy(sl_Ind.a_Name, e.a_SmsPhonebookName, SMS_FILTER_NAME);
    std::memcpy(sl_Ind.a_Number, e.a_SmsPhonebookPhoneNum, SMS_FILTER_NUMBER);
    mc_rtk_restore_int(vl_Status);
    if (!v_tipc_BlocklistSent && sl_Ind.a_Number[0] == 0) continue;
    sl_Ind.v_Index = i;
    // A name or number that fills its array gives up its last character to the terminator.
    sl_Ind.a_Name[SMS_FILTER_NAME - 1] = 0;
    sl_Ind.a_Number[SMS_FILTER_NUMBER - 1] = 0;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_TIPC), TIPC_SMS_BLOCKLIST_UPDATE_IND,
                sl_Ind);
  }
  v_tipc_BlocklistSent = true;
}

u8 tipc_SmsKindOfStatus(u8 vp_Status) {
  if (vp_Status == SPM_READ || vp_Status == SPM_TO_BE_READ) return TIPC_SMS_RECEIVED;
  if (vp_Status == SPM_SENT || vp_Status == SPM_TO_BE_SENT) return TIPC_SMS_TO_SEND;
  return TIPC_SMS_OTHER;
}

// Spreads the octet over single bytes whose places depend on the kind. For 0x31 to send, f[6] is
// 1, f[7] is 1 and f[8] is 2; the rest are 0.
void tipc_SmsOctetToFlags(u8 b, u8 vp_Kind, u8* f) {
  std::memset(f, 0, TIPC_SMS_FLAGS);
  f[6] = b & 3;
  f[4] = b >> 3 & 3;
  f[5] = b >> 2 & 1;
  switch (vp_Kind) {
    case TIPC_SMS_RECEIVED:
      f[0] = b >> 7 & 1, f[1] = b >> 6 & 1, f[3] = b >> 5 & 1;
      break;
    case TIPC_SMS_TO_SEND:
      f[0] = b >> 7 & 1, f[1] = b >> 6 & 1, f[7] = b >> 5 & 1, f[8] = b >> 3 & 3, f[9] = b >> 2 & 1;
      // Bits 2 to 4 were stored above for the other kinds; here they belong in f[8] and f[9], so
      // the first copies are cleared.
      f[4] = f[5] = 0;
      break;
    default:
      f[2] = b >> 6 & 3, f[10] = b >> 5 & 1;
      break;
  }
}

// Reverses tipc_SmsOctetToFlags when given the same kind: the 0x31 example comes back as 1 + 32 +
// 16. The masks keep an oversized flag byte from spilling into neighbouring bits.
u8 tipc_SmsFlagsToOctet(const u8* f, u8 vp_Kind) {
  u8 b = f[6] & 3;
  switch (vp_Kind) {
    case TIPC_SMS_RECEIVED:
      b |= (f[0] & 1) << 7 | (f[1] & 1) << 6 | (f[3] & 1) << 5 | (f[4] & 3) << 3 | (f[5] & 1) << 2;
      break;
    case TIPC_SMS_TO_SEND:
      b |= (f[0] & 1) << 7 | (f[1] & 1) << 6 | (f[7] & 1) << 5 | (f[8] & 3) << 3 | (f[9] & 1) << 2;
      break;
    default:
      b |= (f[2] & 3) << 6 | (f[10] & 1) << 5 | (f[4] & 3) << 3 | (f[5] & 1) << 2;
      break;
  }
  return b;
}

u8 Tipc5_01MakeSmsMsgToWriteDpram(t_RtkObject* pp_Object, TipcMsg** pp_Out) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  const t_OperationType vl_Op = pl_Msg->v_OperationType;
  const t_tipc_FamilyRow* pl_Row = tipc_RowByOp(a_tipc_SmsRows, v_tipc_NbSmsRows, vl_Op);
  if (pl_Row == nullptr) return 0;
  if (vl_Op == APPI_SMS_STATUS_MSG_LIST_IND) return StartReplay(pl_Msg, pp_Out);
  for (t_OperationType r : k_Requests)
    if (r == vl_Op) s_StoredTransmitter = pl_Msg->s_Transmitter;
  const u8* pl_Local = reinterpret_cast<const u8*>(pl_Msg);
  // The record's new image is sent before its confirmation is built, so it goes ahead of the
  // confirmation.
  if (vl_Op == APPI_SMS_SAVE_MSG_CNF && pl_Msg->v_Length > k_SavedIndex) SendRecordUpdate(pl_Local[k_SavedIndex]);
  TipcMsg* pl_Out = tipc_NewIpcMsg(*pl_Row);
  if (pl_Out == nullptr) return 0;
  u8* b = tipc_IpcBody(pl_Out);
  tipc_FieldsToIpc(*pl_Row, pl_Local, pl_Msg->v_Length, b);
  if (const t_tipc_SmsFlags* f = FlagsOf(pl_Row->v_IpcCode)) {
    // A short local message has a zero octet and status.
    const u8 vl_Octet = pl_Msg->v_Length > f->v_Octet ? pl_Local[f->v_Octet] : 0;
    const u8 vl_Kind = f->v_Kind != TIPC_SMS_BY_STATUS  ? f->v_Kind
                       : pl_Msg->v_Length > f->v_Status ? tipc_SmsKindOfStatus(pl_Local[f->v_Status])
                                                        : tipc_SmsKindOfStatus(0);
    tipc_SmsOctetToFlags(vl_Octet, vl_Kind, b + f->v_Block);
  }
  *pp_Out = pl_Out;
  return 1;
}

u8 Tipc5_02SmsSendToModule(const u8* pp_Ipc, u16 vp_Len) {
  const u16 vl_Code = tipc_IpcCode(pp_Ipc, vp_Len);
  u8 vl_Taken = 0;
  const t_tipc_FamilyRow* pl_Row = vl_Code >= k_First && vl_Code <= k_Last
                                       ? tipc_RowByCode(a_tipc_SmsRows, v_tipc_NbSmsRows, vl_Code)
                                       : nullptr;
  if (pl_Row != nullptr && pl_Row->v_To != TIPC_TO_NONE) {
    vl_Taken = 1;
    const t_tipc_SmsFlags* f = FlagsOf(vl_Code);
    if (pl_Row->v_To == TIPC_TO_SELF) {
      BlocklistUpdate(pp_Ipc, vp_Len);
    } else if (f != nullptr && vp_Len < f->v_Block + TIPC_SMS_FLAGS) {
      // Checked before the local message is built, so a missing flag block leaves nothing
      // allocated.
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TIPC_GD_SHORT_IPC);
    } else if (u8* pl_Msg = tipc_BuildLocal(*pl_Row, pp_Ipc, vp_Len)) {
      // The octet is rebuilt from the flag block and replaces the one copied with the body. This
      // has to come before tipc_SendLocal hands the message over.
      if (f != nullptr) pl_Msg[f->v_Octet] = tipc_SmsFlagsToOctet(pp_Ipc + f->v_Block, KindOf(*f, pl_Msg));
      tipc_SendLocal(*pl_Row, pl_Msg);
    }
  }
  tipc_KickWatchdog();
  return vl_Taken;
}

const t_OperationDescriptor* Tipc5_04SmsReplayTim(t_RtkObject*) {
  t_tipc_SmsReplay& r = s_tipc_SmsReplay;
  // A tick that arrives after the replay has ended does nothing.
  if (!r.v_Active) return nullptr;
  if (r.v_Next <= r.v_Count) {
    SendRecordUpdate(r.v_Next++);
    RtkStartTimer(k_ReplayTimer, Rtk06_3DetermineTaskNumber(PROCESS_TIPC), k_ReplayTicks, RTK_TIMER_ONE_SHOT, 0);
    return nullptr;
  }
  r.v_Active = false;
  // If no message can be had, the replay still ends and the indication is dropped.
  if (TipcMsg* pl_Ind = StatusListInd()) Tipc1_09MmiTxMsgSender(pl_Ind);
  return nullptr;
}
