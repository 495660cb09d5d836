// Message index: inbox and outbox lists of 300 entries, concatenated
// messages as chains of part slots, phone-memory images; insertion,
// deletion, sorting and the queries of the module and the supervisor.
#include <algorithm>
#include <cstring>

#include "look.h"
#include "rtkcore.h"
#include "rtkpool.h"
#include "smsint.h"
#include "spm0int.h"  // the supervisor's memory-capacity flag

// Keeps the inbox and outbox lists, in which an entry stands for one stored message or for a chain
// of the parts of a concatenated one. SIM and phone records come in through InsertPart, which
// fills or opens chains; the delete methods take parts and entries out again. Entries hold
// positions and not status, so sorting and queries look up status and time in the SIM and phone
// images. Lists, counts, chain links and phone images are shared and guarded by t_sms_IndexLock;
// helpers without a lock, such as sms3_25DeleteMenuTable, count on their caller's.
t_sms_MenuTable ga_sms_InboxMenuTable[SMS_LIST_MAX];
t_sms_MenuTable ga_sms_OutboxMenuTable[SMS_LIST_MAX];
u16 gv_NbInboxList, gv_NbOutboxList;
// Indexed by slot number in the file; status 0 marks a free slot.
t_sms_PhoneRecordImage ga_sms_PhoneRecordImage[SMS_ME_RECORDS];
// Ends of a doubly linked list of all chains, oldest first. It lets InsertPart find a chain
// without walking the entries.
T_sms_ConcMsgInfo* gv_SmsFirstConcMsgInfo;
T_sms_ConcMsgInfo* gv_SmsLastConcMsgInfo;

// ---------------------------------------------------------------- lock

namespace {
u8 v_LockOwner = 0xFF;
u8 v_LockDepth;
bool v_SemReady;
// A semaphore wait needs a task that can be suspended; without one the lock object takes nothing
// and the code runs on.
bool InTask() { return v_RtkInitFlag == 0 && p_Rtk_PtrCurrentTask != nullptr; }
}  // namespace

t_sms_IndexLock::t_sms_IndexLock() : v_Taken(false) {
  if (!InTask()) return;
  if (!v_SemReady) {
    RtkInitSem(SMS_SEM_INDEX, 1, 1);
    v_SemReady = true;
  }
  const u8 vl_Task = RtkCurrentTask();
  // A nested lock of the same task just counts up, as when sms3_63DeleteAllMeInboxAndOutbox calls
  // Rewrite. Waiting for the semaphore here would block the task on itself.
  if (v_LockDepth > 0 && v_LockOwner == vl_Task) {
    ++v_LockDepth;
    v_Taken = true;
    return;
  }
  RtkSemConsume(SMS_SEM_INDEX);
  // Owner and depth are written once the semaphore is held, so two tasks cannot set them at the
  // same time.
  v_LockOwner = vl_Task;
  v_LockDepth = 1;
  v_Taken = true;
}

t_sms_IndexLock::~t_sms_IndexLock() {
  if (!v_Taken) return;
  if (--v_LockDepth == 0) {
    // The owner is cleared before the semaphore is given back; afterwards another task may already
    // have entered its own number.
    v_LockOwner = 0xFF;
    RtkSemProduce(SMS_SEM_INDEX);
  }
}

// ---------------------------------------------------------------- tables

t_sms_MenuTable* sms_Table(u8 vp_List) {
  // Each value other than SMS_LIST_OUTBOX gives the inbox, here and in sms_Count, so callers check
  // the range where a bad list must not touch the inbox.
  return vp_List == SMS_LIST_OUTBOX ? ga_sms_OutboxMenuTable : ga_sms_InboxMenuTable;
}
u16* sms_Count(u8 vp_List) { return vp_List == SMS_LIST_OUTBOX ? &gv_NbOutboxList : &gv_NbInboxList; }

namespace {
u8 L(bool vp_Outbox) { return vp_Outbox ? SMS_LIST_OUTBOX : SMS_LIST_INBOX; }

void ResetEntry(t_sms_MenuTable* e) {
  // The fill leaves a non-null pattern in p_ConcMsgInfo too; without the null set below, a fresh
  // entry would be taken for a chain.
  std::memset(e, 0xFF, sizeof *e);
  e->v_AbsPos = SMS_NO_POS;
  e->v_Location = SMS_LOC_NONE;
  e->v_PhonebookSearched = false;
  e->a_OaDa[0] = 0;
  e->v_Name[0] = 0;
  e->p_ConcMsgInfo = nullptr;
  e->v_CheckState = 0;
}

// The entry, or null (traced) for a bad list or index.
t_sms_MenuTable* Entry(u8 vp_List, u16 vp_Index) {
  if (vp_List > SMS_LIST_OUTBOX || vp_Index >= *sms_Count(vp_List) || vp_Index >= SMS_LIST_MAX) {
    SMS_DEVFAIL(vp_Index);
    return nullptr;
  }
  return &sms_Table(vp_List)[vp_Index];
}

// The target must have 23 bytes. All are cleared first, so the text ends in zeros, and a null
// source gives an empty number.
void CopyNumber(char* pp_To, const char* pp_From) {
  std::memset(pp_To, 0, 23);
  if (pp_From != nullptr) std::strncpy(pp_To, pp_From, SMS_NUMBER_MAX);
}

// Unlinks the chain, moving the first or last pointer if it stood at an end, and frees it. The
// entry that points to it is not touched, so the caller has to remove that entry too.
void ReleaseChain(T_sms_ConcMsgInfo* c) {
  if (c == nullptr) return;
  if (c->p_Prev) c->p_Prev->p_Next = c->p_Next; else gv_SmsFirstConcMsgInfo = c->p_Next;
  if (c->p_Next) c->p_Next->p_Prev = c->p_Prev; else gv_SmsLastConcMsgInfo = c->p_Prev;
  RtkReleaseMemory(c);
}

T_sms_ConcMsgInfo* NewChain(const char* pp_Number, u16 vp_Ref, u8 vp_Max, u8 vp_MenuId) {
  auto* c = static_cast<T_sms_ConcMsgInfo*>(RtkGetMemory(sizeof(T_sms_ConcMsgInfo)));
  if (c == nullptr) return nullptr;
  std::memset(c, 0, sizeof *c);
  CopyNumber(c->a_Oada, pp_Number);
  // Only the low byte is kept, so 0x1234 becomes 0x34. InsertPart cuts its reference the same way
  // before comparing.
  c->v_ConcMsgRef = static_cast<u16>(vp_Ref & 0xFF);
  c->v_ConcMsgMax = vp_Max;
  // Counts the parts still missing: 0 means complete, v_ConcMsgMax means that no part is left. It
  // must change with each slot filled or dropped.
  c->v_NbToReceive = vp_Max;
  c->v_MenuId = vp_MenuId;
  // InsertPart takes a slot as free when its location reads SMS_LOC_NONE, so the fill has to give
  // that value.
  std::memset(c->a_Slots, 0xFF, sizeof c->a_Slots);
  c->p_SmsIndexList = c->a_Slots;
  c->p_Prev = gv_SmsLastConcMsgInfo;
  c->p_Next = nullptr;
  if (gv_SmsLastConcMsgInfo) gv_SmsLastConcMsgInfo->p_Next = c; else gv_SmsFirstConcMsgInfo = c;
  gv_SmsLastConcMsgInfo = c;
  return c;
}

// A new entry: inbox at the top, outbox at the end. Null when full.
t_sms_MenuTable* AddEntry(u8 vp_List, u16 vp_Pos, u8 vp_Loc, const char* pp_Number, T_sms_ConcMsgInfo* c, u8 vp_Mti) {
  u16* n = sms_Count(vp_List);
  t_sms_MenuTable* t = sms_Table(vp_List);
  if (*n >= SMS_LIST_MAX) {
    SMS_DEVFAIL(*n);
    return nullptr;
  }
  t_sms_MenuTable* e;
  if (vp_List == SMS_LIST_INBOX) {
    // The existing entries move up by one, so an inbox index or entry pointer taken before this
    // call now means another message.
    std::memmove(&t[1], &t[0], *n * sizeof *t);
    e = &t[0];
  } else {
    e = &t[*n];
  }
  ResetEntry(e);
  e->v_AbsPos = vp_Pos;
  e->v_Location = vp_Loc;
  CopyNumber(e->a_OaDa, pp_Number);
  e->p_ConcMsgInfo = c;
  e->v_Mti = vp_Mti;
  ++*n;
  return e;
}

// The lock bit is ignored. Each status other than these two, 0 included, belongs to the inbox.
bool IsOutboxStatus(u8 vp_Status) {
  const u8 s = vp_Status & 0x7F;
  return s == SPM_SENT || s == SPM_TO_BE_SENT;
}

// Inserts one part; 1 when the message is complete.
u8 InsertPart(u8 vp_Status, const char* pp_Number, u8 vp_Mti, bool vp_Concat, u16 vp_Ref, u8 vp_Total, u8 vp_Seq,
              u16 vp_Pos, u8 vp_Loc) {
  const u8 vl_List = IsOutboxStatus(vp_Status) ? SMS_LIST_OUTBOX : SMS_LIST_INBOX;
  // A concatenation mark with a total below 2 or a sequence of 0 cannot form a chain, so the
  // record becomes a single entry.
  if (!vp_Concat || vp_Total < 2 || vp_Seq == 0) {
    AddEntry(vl_List, vp_Pos, vp_Loc, pp_Number, nullptr, vp_Mti);
    return 1;
  }
  const u8 vl_Max = std::min<u8>(vp_Total, SMS_MAX_PART);
  const u16 vl_Ref = vp_Ref & 0xFF;
  T_sms_ConcMsgInfo* c = nullptr;
  u8 vl_Slot;
  if (vp_Seq > vl_Max) {
    vl_Slot = static_cast<u8>(vl_Max - 1);
  } else {
    vl_Slot = static_cast<u8>(vp_Seq - 1);
    const size_t vl_Len = std::strlen(pp_Number);
    // The oldest chain that matches and still has this slot free takes the part. If part 2 comes
    // twice, the second copy finds its slot taken and, with no other match, opens a chain of its
    // own.
    for (T_sms_ConcMsgInfo* k = gv_SmsFirstConcMsgInfo; k != nullptr; k = k->p_Next)
      if (std::strncmp(k->a_Oada, pp_Number, vl_Len) == 0 && k->v_ConcMsgRef == vl_Ref && k->v_ConcMsgMax == vl_Max &&
          k->v_MenuId == vl_List && k->p_SmsIndexList[vl_Slot].v_Location == SMS_LOC_NONE) {
        c = k;
        break;
      }
  }
  if (c == nullptr) {
    c = NewChain(pp_Number, vl_Ref, vl_Max, vl_List);
    if (c == nullptr) return 0;
    // A new chain gets its entry at once. If the list is full the chain is released again, since
    // without an entry no list would lead to it.
    if (AddEntry(vl_List, SMS_NO_POS, SMS_LOC_NONE, pp_Number, c, vp_Mti) == nullptr) {
      ReleaseChain(c);
      return 0;
    }
  }
  c->p_SmsIndexList[vl_Slot] = {vp_Pos, vp_Loc};
  --c->v_NbToReceive;
  // The part that brings the missing count to 0 reports the message as complete; the ones before
  // it return 0.
  return c->v_NbToReceive == 0 ? 1 : 0;
}

// The status decides which member of the union is valid: the destination for outgoing messages,
// the recipient for status reports, the originator for the rest.
const char* SimNumber(const t_spm_RecordImage* i) {
  switch (i->v_Status & 0x7F) {
    case SPM_SENT: case SPM_TO_BE_SENT: return i->u_SmsTPDU.s_Submit.s_DestAdd.a_PhoneNumber;
    case SPM_SR_READ: case SPM_SR_TO_BE_READ: return i->u_SmsTPDU.s_StatusReport.s_RecipAdd.a_PhoneNumber;
    default: return i->u_SmsTPDU.s_Deliver.s_OriAdd.a_PhoneNumber;
  }
}

// Number text of a decoded phone-number record, at most 22 characters.
void NumberText(const t_upv_ShortPhoneNumber& n, char* pp_Out) {
  std::memset(pp_Out, 0, 23);
  std::memcpy(pp_Out, n.a_PhoneNumber, std::min<size_t>(sizeof n.a_PhoneNumber, SMS_NUMBER_MAX));
}

// The parts of an entry as (position, location) pairs; the count.
u8 Parts(const t_sms_MenuTable& e, t_sms_ConcIndexTable* pp_Out) {
  if (e.p_ConcMsgInfo == nullptr) {
    // An entry whose position was cleared by sms3_73DeleteIndexListbyAbsPos or
    // sms3_44DeleteSimIndexList stays in the list but has no parts.
    if (e.v_AbsPos == SMS_NO_POS) return 0;
    pp_Out[0] = {e.v_AbsPos, e.v_Location};
    return 1;
  }
  u8 n = 0;
  const T_sms_ConcMsgInfo* c = e.p_ConcMsgInfo;
  // Free slots are left out, so a place in pp_Out is not a sequence number: with parts 1 and 3
  // present, part 3 is at place 1. pp_Out needs room for SMS_MAX_PART pairs.
  for (u8 k = 0; k < c->v_ConcMsgMax && k < SMS_MAX_PART; ++k)
    if (c->p_SmsIndexList[k].v_Location != SMS_LOC_NONE) pp_Out[n++] = c->p_SmsIndexList[k];
  return n;
}
}  // namespace

// The first call just resets the tables, because no chains exist yet. Later calls go through
// sms3_49DeleteAll, which frees the chains; a plain reset would lose their memory.
void sms3_67InitMenuTable(bool vp_First) {
  t_sms_IndexLock sl_Lock;
  if (!vp_First) {
    sms3_49DeleteAll();
    return;
  }
  for (auto& e : ga_sms_InboxMenuTable) ResetEntry(&e);
  for (auto& e : ga_sms_OutboxMenuTable) ResetEntry(&e);
  gv_NbInboxList = gv_NbOutboxList = 0;
  gv_SmsFirstConcMsgInfo = gv_SmsLastConcMsgInfo = nullptr;
}

// Empties lists, chains and phone images in RAM; the file is not written. ReleaseChain moves
// gv_SmsFirstConcMsgInfo on, which is what ends its loop.
void sms3_49DeleteAll() {
  t_sms_IndexLock sl_Lock;
  while (gv_SmsFirstConcMsgInfo != nullptr) ReleaseChain(gv_SmsFirstConcMsgInfo);
  for (auto& e : ga_sms_InboxMenuTable) ResetEntry(&e);
  for (auto& e : ga_sms_OutboxMenuTable) ResetEntry(&e);
  gv_NbInboxList = gv_NbOutboxList = 0;
  for (auto& i : ga_sms_PhoneRecordImage) i.v_Status = 0;
}

// SIM positions start at 1 and phone slots at 0: SIM position 1 is a_spm_RecordImage[0], and
// position 0 is refused.
bool sms3_13IsValidRecord(u16 vp_Position, u8 vp_Location) {
  if (vp_Location == SMS_LOC_SIM) return vp_Position != 0 && vp_Position <= gv_NbSimRecords && vp_Position <= SPM_NB_SMS;
  if (vp_Location == SMS_LOC_ME) return vp_Position < SMS_ME_RECORDS;
  return false;
}

namespace {
// Full status byte (lock bit kept).
u8 FullStatus(u16 vp_Position, u8 vp_Location) {
  // A cleared or bad position gives status 0 instead of a read outside the images.
  if (!sms3_13IsValidRecord(vp_Position, vp_Location)) return 0;
  return vp_Location == SMS_LOC_SIM ? a_spm_RecordImage[vp_Position - 1].v_Status
                                    : ga_sms_PhoneRecordImage[vp_Position].v_Status;
}
}  // namespace

// Keeps the low three bits, so the lock bit is gone and 25 comes back as 1, 27 as 3. Code that
// needs the lock or the full value uses FullStatus.
u8 sms3_53GetRecordStatus(u16 vp_Position, u8 vp_Location) { return FullStatus(vp_Position, vp_Location) & 0x07; }

u8 sms3_23InsertSimMsg(const t_spm_RecordImage* i, u16 vp_Position) {
  const u8 s = i->v_Status & 0x7F;
  u8 vl_Ref = 0, vl_Total = 0, vl_Seq = 0;
  // The concatenation data sits in a different union member for each kind of status, so the status
  // has to be looked at first.
  switch (s) {
    case SPM_SENT:
      vl_Ref = i->u_Info.s_Sent.v_ConcatMsgRef; vl_Total = i->u_Info.s_Sent.v_MaxConcatMsg;
      vl_Seq = i->u_Info.s_Sent.v_ConcatSequencePos;
      break;
    case SPM_TO_BE_SENT:
      vl_Ref = i->u_Info.s_ToBeSent.v_ConcatMsgRef; vl_Total = i->u_Info.s_ToBeSent.v_MaxConcatMsg;
      vl_Seq = i->u_Info.s_ToBeSent.v_ConcatSequencePos;
      break;
    default:
      vl_Ref = i->u_Info.s_Received.v_ConcatMsgRef; vl_Total = i->u_Info.s_Received.v_MaxConcatMsg;
      vl_Seq = i->u_Info.s_Received.v_ConcatSequencePos;
      break;
  }
  char al_Number[23];
  CopyNumber(al_Number, SimNumber(i));
  // Without SPM_WI_CONCAT the three values mean nothing, and InsertPart ignores them.
  return InsertPart(s, al_Number, i->u_SmsTPDU.s_Deliver.v_BitFieldByte1, (i->v_WhichInfo & SPM_WI_CONCAT) != 0,
                    vl_Ref, vl_Total, vl_Seq, vp_Position, SMS_LOC_SIM);
}

u8 sms3_24InsertMeMsg(const t_sms_Decode* r, u16 vp_Position) {
  t_upv_ShortPhoneNumber sl_Num{};
  char al_Number[23];
  // An address that cannot be decoded gives an empty number; the message is still listed.
  if (spm2_10DecodeTPDUAddress(r->a_BCDOaDa, sizeof r->a_BCDOaDa, &sl_Num) == 0) sl_Num.a_PhoneNumber[0] = 0;
  NumberText(sl_Num, al_Number);
  bool vl_Concat = false;
  t_SmsUdhDecode h{};
  const u8 s = static_cast<u8>(r->v_Status & 0x7F);
  // The tests run in this order so that the header decoder sees only user data that has the header
  // flag, is not empty and starts with a length below the array size. A total of 1 is treated as a
  // single message.
  if ((r->v_Mti & 0x40) && r->v_Udl > 0 && r->v_Ud[0] < sizeof r->v_Ud && sms2_34DecodeSmsUdh(&h, r->v_Ud) &&
      h.v_ConcatPresent && h.v_ConcatTotal >= 2)
    vl_Concat = true;
  return InsertPart(s, al_Number, r->v_Mti, vl_Concat, h.v_ConcatRef, h.v_ConcatTotal, h.v_ConcatSeq, vp_Position,
                    SMS_LOC_ME);
}

void sms3_29ConvDecodeDataToPhoneRecordImage(const t_sms_Decode* r, t_sms_PhoneRecordImage* m) {
  std::memset(m, 0, sizeof *m);
  // Takes the low byte of the 16-bit status: 0x0081 is kept as 0x81, lock bit included.
  m->v_Status = static_cast<u8>(r->v_Status);
  m->v_Mti = r->v_Mti;
  m->v_Mr = r->v_Mr;
  m->v_Pid = r->v_Pid;
  m->v_Dcs = r->v_Dcs;
  m->v_TpSt = r->v_TpSt;
  m->v_TpPi = r->v_TpPi;
  t_upv_ShortPhoneNumber n{};
  // If an address cannot be decoded, the zeros from the memset stay and the field reads as empty.
  if (spm2_14DecodeScAddress(r->a_BCDScad, sizeof r->a_BCDScad, &n) != 0) NumberText(n, reinterpret_cast<char*>(m->v_Scad));
  n = {};
  if (spm2_10DecodeTPDUAddress(r->a_BCDOaDa, sizeof r->a_BCDOaDa, &n) != 0) NumberText(n, m->a_OaDa);
  std::memcpy(m->a_VpScts, r->a_VpScts, 7);
  std::memcpy(m->a_TpDt, r->a_TpDt, 7);
}

// vp_Location also tells the type behind pp_Record: t_spm_RecordImage for the SIM, t_sms_Decode
// otherwise. A pair that does not fit would be read as the wrong struct.
void sms3_01SmsInsertMsgIntoMenuTable(const void* pp_Record, u8 vp_Position, u8 vp_Location) {
  t_sms_IndexLock sl_Lock;
  if (vp_Location == SMS_LOC_SIM) {
    const auto* i = static_cast<const t_spm_RecordImage*>(pp_Record);
    if (i->v_Status == SPM_FREE) {
      SMS_DEVFAIL(vp_Position);
      return;
    }
    sms3_23InsertSimMsg(i, vp_Position);
  } else {
    sms3_24InsertMeMsg(static_cast<const t_sms_Decode*>(pp_Record), vp_Position);
  }
}

// ---------------------------------------------------------------- removing

void sms3_25DeleteMenuTable(u16 vp_Index, u8 vp_List) {
  u16* n = sms_Count(vp_List);
  t_sms_MenuTable* t = sms_Table(vp_List);
  if (vp_Index >= *n) return;
  // Closes the gap and resets the entry left over at the end: with 5 entries and index 1, three
  // move down and the last is reset. Chain and images are not handled here, so callers release
  // them first.
  std::memmove(&t[vp_Index], &t[vp_Index + 1], (*n - vp_Index - 1) * sizeof *t);
  --*n;
  ResetEntry(&t[*n]);
}

void sms3_DeleteEntry(u16 vp_Index, u8 vp_List) {
  t_sms_MenuTable* e = Entry(vp_List, vp_Index);
  if (e == nullptr) return;
  t_sms_ConcIndexTable al_Parts[SMS_MAX_PART];
  // The parts are copied before ReleaseChain frees the slots that hold them. Only RAM changes
  // here; erasing the records in the file is up to the caller.
  const u8 n = Parts(*e, al_Parts);
  for (u8 k = 0; k < n; ++k)
    if (al_Parts[k].v_Location == SMS_LOC_ME && al_Parts[k].v_AbsPos < SMS_ME_RECORDS)
      ga_sms_PhoneRecordImage[al_Parts[k].v_AbsPos].v_Status = 0;
  ReleaseChain(e->p_ConcMsgInfo);
  sms3_25DeleteMenuTable(vp_Index, vp_List);
}

namespace {
void DeleteEntry(u16 vp_Index, u8 vp_List) { sms3_DeleteEntry(vp_Index, vp_List); }

// Removes slot k of a chain; true when the chain is now empty.
bool DropSlot(T_sms_ConcMsgInfo* c, u8 k) {
  c->p_SmsIndexList[k] = {SMS_NO_POS, SMS_LOC_NONE};
  // The slot must have been filled: dropping a free one would count the same missing part twice.
  ++c->v_NbToReceive;
  return c->v_NbToReceive >= c->v_ConcMsgMax;
}
}  // namespace

void sms3_02SmsDeleteMsgFromMenuTable(u8 vp_Entry, bool vp_Outbox) {
  t_sms_IndexLock sl_Lock;
  // Deleting frees the phone images of the entry, so the used count is published again afterwards.
  DeleteEntry(vp_Entry, L(vp_Outbox));
  sms2_PublishUsed();
}

void sms3_73DeleteIndexListbyAbsPos(u8 vp_Entry, bool vp_Outbox, u8 vp_Position, u8 vp_Location) {
  t_sms_IndexLock sl_Lock;
  t_sms_MenuTable* e = Entry(L(vp_Outbox), vp_Entry);
  if (e == nullptr) return;
  T_sms_ConcMsgInfo* c = e->p_ConcMsgInfo;
  if (c == nullptr) {
    // Takes the position out of the index only. The entry stays even if nothing is left in it, and
    // sms3_69CheckAllConcMsgDeleted then reports it as deleted.
    if (e->v_AbsPos == vp_Position && e->v_Location == vp_Location) {
      e->v_AbsPos = SMS_NO_POS;
      e->v_Location = SMS_LOC_NONE;
    }
    return;
  }
  for (u8 k = 0; k < c->v_ConcMsgMax; ++k)
    if (c->p_SmsIndexList[k].v_AbsPos == vp_Position && c->p_SmsIndexList[k].v_Location == vp_Location) {
      DropSlot(c, k);
      return;
    }
}

void sms3_44DeleteSimIndexList(u16 vp_Index, u8 vp_List) {
  t_sms_IndexLock sl_Lock;
  t_sms_MenuTable* e = Entry(vp_List, vp_Index);
  if (e == nullptr) return;
  T_sms_ConcMsgInfo* c = e->p_ConcMsgInfo;
  if (c == nullptr) {
    if (e->v_Location == SMS_LOC_SIM) {
      e->v_AbsPos = SMS_NO_POS;
      e->v_Location = SMS_LOC_NONE;
    }
    return;
  }
  // One SIM part is taken per call: a chain of three SIM parts needs three calls, and the third
  // removes the entry. A single message keeps its emptied entry instead.
  for (u8 k = 0; k < c->v_ConcMsgMax; ++k)
    if (c->p_SmsIndexList[k].v_Location == SMS_LOC_SIM) {
      if (DropSlot(c, k)) DeleteEntry(vp_Index, vp_List);
      return;
    }
}

void sms3_62DeleteAllSimInboxAndOutbox(u8 vp_List) {
  t_sms_IndexLock sl_Lock;
  if (vp_List > SMS_LIST_OUTBOX) return;
  // Runs from the end because deleting entry i moves the later ones down, while those still to be
  // visited keep their index.
  for (u16 i = *sms_Count(vp_List); i-- > 0;) {
    t_sms_MenuTable& e = sms_Table(vp_List)[i];
    T_sms_ConcMsgInfo* c = e.p_ConcMsgInfo;
    if (c == nullptr) {
      if (e.v_Location == SMS_LOC_SIM) DeleteEntry(i, vp_List);
      continue;
    }
    for (u8 k = 0; k < c->v_ConcMsgMax; ++k)
      if (c->p_SmsIndexList[k].v_Location == SMS_LOC_SIM) {
        if (DropSlot(c, k)) DeleteEntry(i, vp_List);
        break;
      }
  }
}

// Erases the phone parts in the file and leaves lists and images as they are. A bad index or an
// entry without phone parts returns true, as there is nothing to erase.
bool sms3_45DeleteMeIndexList(u8 vp_Entry, bool vp_Outbox) {
  t_sms_IndexLock sl_Lock;
  t_sms_MenuTable* e = Entry(L(vp_Outbox), vp_Entry);
  if (e == nullptr) return true;
  t_sms_ConcIndexTable al_Parts[SMS_MAX_PART];
  const u8 n = Parts(*e, al_Parts);
  u16 al_Slots[SMS_MAX_PART + 1];
  u8 m = 0;
  for (u8 k = 0; k < n; ++k)
    if (al_Parts[k].v_Location == SMS_LOC_ME && al_Parts[k].v_AbsPos < SMS_ME_RECORDS) al_Slots[m++] = al_Parts[k].v_AbsPos;
  // Rewrite reads until this end mark, which is why the array has one element more than a message
  // has parts.
  al_Slots[m] = SMS_NO_POS;
  return m == 0 || sms2_38DeleteMeFlashNew(al_Slots);
}

void sms3_DropMeParts(u8 vp_List, u16 vp_Index) {
  t_sms_IndexLock sl_Lock;
  t_sms_MenuTable* e = Entry(vp_List, vp_Index);
  if (e == nullptr || e->p_ConcMsgInfo == nullptr) return;
  T_sms_ConcMsgInfo* c = e->p_ConcMsgInfo;
  // Frees the images and slots of the phone parts of a chain. The entry stays even when no part
  // remains, so its index is still good for the caller.
  for (u8 k = 0; k < c->v_ConcMsgMax && k < SMS_MAX_PART; ++k) {
    const t_sms_ConcIndexTable q = c->p_SmsIndexList[k];
    if (q.v_Location != SMS_LOC_ME) continue;
    if (q.v_AbsPos < SMS_ME_RECORDS) ga_sms_PhoneRecordImage[q.v_AbsPos].v_Status = 0;
    DropSlot(c, k);
  }
}

// Brings the parts of other chains with the same number, reference, total and list into this one
// and returns its index afterwards.
u16 sms3_MergeChain(u8 vp_List, u16 vp_Index) {
  t_sms_IndexLock sl_Lock;
  t_sms_MenuTable* e = Entry(vp_List, vp_Index);
  if (e == nullptr || e->p_ConcMsgInfo == nullptr) return vp_Index;
  T_sms_ConcMsgInfo* c = e->p_ConcMsgInfo;
  for (u16 j = *sms_Count(vp_List); j-- > 0;) {
    T_sms_ConcMsgInfo* k = sms_Table(vp_List)[j].p_ConcMsgInfo;
    if (k == nullptr || k == c || k->v_ConcMsgRef != c->v_ConcMsgRef || k->v_ConcMsgMax != c->v_ConcMsgMax ||
        k->v_MenuId != c->v_MenuId || std::strncmp(k->a_Oada, c->a_Oada, sizeof c->a_Oada) != 0)
      continue;
    bool vl_Empty = false;
    for (u8 s = 0; s < c->v_ConcMsgMax && s < SMS_MAX_PART; ++s) {
      // Only parts missing here are moved. If this chain has part 1 and the other has 1 and 2 of
      // 3, part 2 moves, while the other keeps its part 1 and its entry.
      if (k->p_SmsIndexList[s].v_Location == SMS_LOC_NONE || c->p_SmsIndexList[s].v_Location != SMS_LOC_NONE) continue;
      c->p_SmsIndexList[s] = k->p_SmsIndexList[s];
      --c->v_NbToReceive;
      vl_Empty = DropSlot(k, s);
    }
    if (!vl_Empty) continue;
    ReleaseChain(k);
    sms3_25DeleteMenuTable(j, vp_List);
  }
  // Removing entries in front of this one shifts it, so its index is looked up again: with entry 2
  // gone, index 5 becomes 4.
  for (u16 j = 0; j < *sms_Count(vp_List); ++j)
    if (sms_Table(vp_List)[j].p_ConcMsgInfo == c) return j;
  return vp_Index;
}

void sms3_103ChangeLockedSmsToNormal(u8 vp_List) {
  t_sms_IndexLock sl_Lock;
  if (vp_List > SMS_LIST_OUTBOX) return;
  for (u16 i = 0; i < *sms_Count(vp_List); ++i) {
    t_sms_ConcIndexTable al_Parts[SMS_MAX_PART];
    const u8 n = Parts(sms_Table(vp_List)[i], al_Parts);
    // Clears the lock bit in the phone images alone; neither the file nor the SIM records are
    // changed.
    for (u8 k = 0; k < n; ++k)
      if (al_Parts[k].v_Location == SMS_LOC_ME && al_Parts[k].v_AbsPos < SMS_ME_RECORDS)
        ga_sms_PhoneRecordImage[al_Parts[k].v_AbsPos].v_Status &= static_cast<u8>(~SMS_STATUS_LOCK);
  }
}

bool sms3_63DeleteAllMeInboxAndOutbox(u8 vp_List) {
  t_sms_IndexLock sl_Lock;
  if (vp_List > SMS_LIST_OUTBOX) return false;
  // Protected records are chosen, not unlocked first: a failed delete
  // leaves every lock as it was.
  const bool vl_WithLocked = gv_NotKeepLock == 1;
  u16 al_Slots[SMS_ME_RECORDS + 1];
  u16 m = 0;
  for (u16 n = 0; n < SMS_ME_RECORDS; ++n) {
    const u8 s = ga_sms_PhoneRecordImage[n].v_Status;
    // The slots are chosen from the images: in use, of the list asked for, and without the lock
    // bit unless gv_NotKeepLock is 1.
    if (s != 0 && (vl_WithLocked || (s & SMS_STATUS_LOCK) == 0) && IsOutboxStatus(s) == (vp_List == SMS_LIST_OUTBOX))
      al_Slots[m++] = n;
  }
  al_Slots[m] = SMS_NO_POS;
  if (m == 0) return true;
  // The file is changed first. If that fails, lists and images still agree with each other and the
  // call can be repeated.
  if (!sms2_38DeleteMeFlashNew(al_Slots)) return false;
  for (u16 i = *sms_Count(vp_List); i-- > 0;) {
    t_sms_MenuTable& e = sms_Table(vp_List)[i];
    T_sms_ConcMsgInfo* c = e.p_ConcMsgInfo;
    // Tells the records erased above from those kept for their lock, so a chain with a locked part
    // keeps that part and its entry.
    auto Deleted = [&](u16 p) {
      return std::find(al_Slots, al_Slots + m, p) != al_Slots + m;
    };
    if (c == nullptr) {
      if (e.v_Location == SMS_LOC_ME && Deleted(e.v_AbsPos)) {
        ga_sms_PhoneRecordImage[e.v_AbsPos].v_Status = 0;
        sms3_25DeleteMenuTable(i, vp_List);
      }
      continue;
    }
    bool vl_Empty = false;
    for (u8 k = 0; k < c->v_ConcMsgMax; ++k) {
      const t_sms_ConcIndexTable p = c->p_SmsIndexList[k];
      if (p.v_Location == SMS_LOC_ME && Deleted(p.v_AbsPos)) {
        ga_sms_PhoneRecordImage[p.v_AbsPos].v_Status = 0;
        // A chain gets empty with its last part, so the result of the final DropSlot is enough to
        // decide on the entry.
        vl_Empty = DropSlot(c, k);
      }
    }
    if (vl_Empty) {
      ReleaseChain(c);
      sms3_25DeleteMenuTable(i, vp_List);
    }
  }
  sms2_PublishUsed();
  return true;
}

// ---------------------------------------------------------------- queries

u8 sms3_66GetMenuIndexByAbsPosLocationListType(u8 vp_Position, u8 vp_Location, bool vp_Outbox) {
  t_sms_IndexLock sl_Lock;
  const u8 l = L(vp_Outbox);
  // 255 is the answer for "not found", so the search ends at index 254.
  for (u16 i = 0; i < *sms_Count(l) && i < 255; ++i) {
    t_sms_ConcIndexTable al_Parts[SMS_MAX_PART];
    const u8 n = Parts(sms_Table(l)[i], al_Parts);
    for (u8 k = 0; k < n; ++k)
      if (al_Parts[k].v_AbsPos == vp_Position && al_Parts[k].v_Location == vp_Location) return static_cast<u8>(i);
  }
  return 255;
}

bool sms3_70IsConcatenatedMsg(u8 vp_Entry, bool vp_Outbox) {
  t_sms_IndexLock sl_Lock;
  const t_sms_MenuTable* e = Entry(L(vp_Outbox), vp_Entry);
  return e != nullptr && e->p_ConcMsgInfo != nullptr;
}

bool sms3_69CheckAllConcMsgDeleted(u8 vp_Entry, bool vp_Outbox) {
  t_sms_IndexLock sl_Lock;
  const t_sms_MenuTable* e = Entry(L(vp_Outbox), vp_Entry);
  // A bad index counts as deleted, so a caller that waits for a message to vanish gets its answer.
  if (e == nullptr) return true;
  const T_sms_ConcMsgInfo* c = e->p_ConcMsgInfo;
  return c == nullptr ? e->v_AbsPos == SMS_NO_POS : c->v_NbToReceive >= c->v_ConcMsgMax;
}

u16 sms3_43GetSimAbsPos(u8 vp_Entry, bool vp_Outbox) {
  t_sms_IndexLock sl_Lock;
  const t_sms_MenuTable* e = Entry(L(vp_Outbox), vp_Entry);
  if (e == nullptr) return SMS_NO_POS;
  const T_sms_ConcMsgInfo* c = e->p_ConcMsgInfo;
  if (c == nullptr) return e->v_Location == SMS_LOC_SIM ? e->v_AbsPos : u16{SMS_NO_POS};
  // The first SIM part in slot order is returned; repeated calls move on only after that part has
  // been dropped.
  for (u8 k = 0; k < c->v_ConcMsgMax; ++k)
    if (c->p_SmsIndexList[k].v_Location == SMS_LOC_SIM) return c->p_SmsIndexList[k].v_AbsPos;
  return SMS_NO_POS;
}

// Single messages and bad indexes report 1 of 1 and return 0. A chain of 3 with one part missing
// gives total 3, present 2 and returns 1; with only one part present it returns 0.
u8 sms3_58GetNbConcatMsg(u8 vp_List, u16 vp_Index, u8* pp_Total, u8* pp_Present) {
  t_sms_IndexLock sl_Lock;
  *pp_Total = *pp_Present = 1;
  const t_sms_MenuTable* e = Entry(vp_List, vp_Index);
  if (e == nullptr || e->p_ConcMsgInfo == nullptr) return 0;
  *pp_Total = e->p_ConcMsgInfo->v_ConcMsgMax;
  *pp_Present = static_cast<u8>(e->p_ConcMsgInfo->v_ConcMsgMax - e->p_ConcMsgInfo->v_NbToReceive);
  return *pp_Present > 1 ? 1 : 0;
}

u8 sms3_71GetNumMsgOfMenuIndex(u16 vp_Index, u8 vp_List) {
  u8 t, p;
  sms3_58GetNbConcatMsg(vp_List, vp_Index, &t, &p);
  return p;
}

// Sums an entry up in one status, position and location. The outputs are set before the index is
// checked, so a bad one leaves defined values.
void sms3_18GetRepresentativeMsgInfo(u8 vp_List, u16 vp_Index, u8* pp_Status, u16* pp_Position, u8* pp_Location,
                                     u8* pp_Incomplete) {
  t_sms_IndexLock sl_Lock;
  *pp_Status = 0;
  *pp_Position = SMS_NO_POS;
  *pp_Location = SMS_LOC_NONE;
  *pp_Incomplete = 0;
  const t_sms_MenuTable* e = Entry(vp_List, vp_Index);
  if (e == nullptr) return;
  const T_sms_ConcMsgInfo* c = e->p_ConcMsgInfo;
  if (c == nullptr) {
    *pp_Status = FullStatus(e->v_AbsPos, e->v_Location);
    *pp_Position = e->v_AbsPos;
    *pp_Location = e->v_Location;
    return;
  }
  *pp_Incomplete = c->v_NbToReceive > 0;
  bool vl_Unread = false, vl_Locked = false;
  u8 vl_Out = 0;
  for (u8 k = 0; k < c->v_ConcMsgMax; ++k) {
    // Missing parts are skipped. The position ends up as that of the last part present, and parts
    // on both SIM and phone turn the location into SMS_LOC_BOTH, which then stays.
    const t_sms_ConcIndexTable p = c->p_SmsIndexList[k];
    if (p.v_Location == SMS_LOC_NONE) continue;
    *pp_Location = *pp_Location == SMS_LOC_NONE || *pp_Location == p.v_Location ? p.v_Location : u8{SMS_LOC_BOTH};
    *pp_Position = p.v_AbsPos;
    const u8 s = FullStatus(p.v_AbsPos, p.v_Location);
    vl_Unread |= (s & 0x7F) == SPM_TO_BE_READ || (s & 0x7F) == SPM_SR_TO_BE_READ;
    vl_Locked |= (s & SMS_STATUS_LOCK) != 0;
    // For the outbox the first part that is sent or locked sets the status; if there is none, the
    // message counts as still to be sent.
    if (vl_Out == 0 && (s & 0x7F) == SPM_SENT) vl_Out = SPM_SENT;
    if (vl_Out == 0 && (s & SMS_STATUS_LOCK)) vl_Out = s;
  }
  // In the inbox one unread part makes the whole message unread, and one locked part makes it
  // locked.
  if (vp_List == SMS_LIST_INBOX) {
    *pp_Status = static_cast<u8>((vl_Unread ? SPM_TO_BE_READ : SPM_READ) | (vl_Locked ? SMS_STATUS_LOCK : 0));
  } else {
    *pp_Status = vl_Out != 0 ? vl_Out : u8{SPM_TO_BE_SENT};
  }
}

u8 sms3_54CheckMemoryStatus() {
  t_sms_IndexLock sl_Lock;
  // Bit 1 means SIM and phone are both full, bit 2 that the SIM is full while flag 0x04 of
  // GetLook2Flag is set, and bit 4 that the inbox has an unread message. With no SIM records the
  // SIM counts as full, since 0 >= 0.
  u8 vl_Bits = 0;
  const bool vl_SimFull = sms2_21GetTotalNumOfSimUsedRecord() >= gv_NbSimRecords;
  if (vl_SimFull && sms2_5IsMeMemoryFull()) vl_Bits |= 1;
  if (vl_SimFull && (GetLook2Flag() & 0x04)) vl_Bits |= 2;
  for (u16 i = 0; i < gv_NbInboxList && !(vl_Bits & 4); ++i) {
    u8 s, loc, inc;
    u16 pos;
    sms3_18GetRepresentativeMsgInfo(SMS_LIST_INBOX, i, &s, &pos, &loc, &inc);
    if ((s & 0x7F) == SPM_TO_BE_READ) vl_Bits |= 4;
  }
  return vl_Bits;
}

void sms3_57InitMemCapVar() {
  // Acts only if the flag is raised although SIM and phone are not both full, which is bit 1 of
  // the memory status.
  if (g_spm.v_MemCapaExceeded && (sms3_54CheckMemoryStatus() & 1) == 0) spm2_150UpdateMemcapMe();
}

// True once sms1_3MeInit has run to its end; if that got no buffer, the flag is not set.
bool sms3_72InitDone() { return gv_SmsServiceReadInitEnd; }

// ---------------------------------------------------------------- sorting

namespace {
u8 SortStatus(u8 vp_List, const t_sms_MenuTable& e) {
  const T_sms_ConcMsgInfo* c = e.p_ConcMsgInfo;
  if (c == nullptr) return sms3_53GetRecordStatus(e.v_AbsPos, e.v_Location);
  // An outbox chain goes by its first present part. An inbox chain is unread as soon as one part
  // is, and read otherwise.
  if (vp_List == SMS_LIST_OUTBOX) {
    for (u8 k = 0; k < c->v_ConcMsgMax; ++k)
      if (c->p_SmsIndexList[k].v_Location != SMS_LOC_NONE)
        return sms3_53GetRecordStatus(c->p_SmsIndexList[k].v_AbsPos, c->p_SmsIndexList[k].v_Location);
    return 0;
  }
  for (u8 k = 0; k < c->v_ConcMsgMax; ++k)
    if (c->p_SmsIndexList[k].v_Location != SMS_LOC_NONE &&
        sms3_53GetRecordStatus(c->p_SmsIndexList[k].v_AbsPos, c->p_SmsIndexList[k].v_Location) == SPM_TO_BE_READ)
      return SPM_TO_BE_READ;
  return SPM_READ;
}

// The 7-octet stamp of a record (zeros when none).
void Stamp(t_sms_ConcIndexTable p, u8* pp_Out) {
  std::memset(pp_Out, 0, 7);
  // A position that is not valid keeps the zeros and so sorts as the oldest.
  if (!sms3_13IsValidRecord(p.v_AbsPos, p.v_Location)) return;
  if (p.v_Location == SMS_LOC_ME) {
    std::memcpy(pp_Out, ga_sms_PhoneRecordImage[p.v_AbsPos].a_VpScts, 7);
    return;
  }
  const t_spm_RecordImage& i = a_spm_RecordImage[p.v_AbsPos - 1];
  const u8 s = i.v_Status & 0x7F;
  // The time stamp is in a different union member for status reports and for delivered messages.
  // SIM records with another status have none here and keep the zeros.
  if (s == SPM_SR_READ || s == SPM_SR_TO_BE_READ)
    spm2_41EncodeTimeInfo(&i.u_SmsTPDU.s_StatusReport.u_SCTS, SPM_TIME_ABSOLUTE, pp_Out);
  else if (s == SPM_READ || s == SPM_TO_BE_READ)
    spm2_41EncodeTimeInfo(&i.u_SmsTPDU.s_Deliver.u_SCTS, SPM_TIME_ABSOLUTE, pp_Out);
}

// Key: 6 octets, nibbles swapped, so bytes compare in reading order.
struct Key {
  u8 b[6];
};
Key KeyOf(const t_sms_MenuTable& e) {
  t_sms_ConcIndexTable p{e.v_AbsPos, e.v_Location};
  if (const T_sms_ConcMsgInfo* c = e.p_ConcMsgInfo) {
    // A chain is dated by its first unread part or, if there is none, by its first present part,
    // so an unread part decides both its group and its place in it.
    p = {SMS_NO_POS, SMS_LOC_NONE};
    for (u8 k = 0; k < c->v_ConcMsgMax; ++k) {
      const t_sms_ConcIndexTable q = c->p_SmsIndexList[k];
      if (q.v_Location == SMS_LOC_NONE) continue;
      if (p.v_Location == SMS_LOC_NONE) p = q;
      if (sms3_53GetRecordStatus(q.v_AbsPos, q.v_Location) == SPM_TO_BE_READ) {
        p = q;
        break;
      }
    }
  }
  u8 s[7];
  Stamp(p, s);
  Key k;
  // The octets hold their digits swapped: month 12 is stored as 0x21 and becomes 0x12. The seventh
  // octet, the time zone, is left out of the key.
  for (u8 j = 0; j < 6; ++j) k.b[j] = static_cast<u8>(s[j] << 4 | s[j] >> 4);
  return k;
}

// Newest first over [from, to), adjacent swaps; ties keep their order.
void SortByTime(t_sms_MenuTable* t, u16 vp_From, u16 vp_To) {
  if (vp_To - vp_From < 2) return;
  Key al_Keys[SMS_LIST_MAX];
  // The keys are worked out once, as each needs several lookups, and must then be swapped together
  // with their entries.
  for (u16 i = vp_From; i < vp_To; ++i) al_Keys[i] = KeyOf(t[i]);
  for (u16 i = static_cast<u16>(vp_From + 1); i < vp_To; ++i)
    for (u16 j = i; j > vp_From && std::memcmp(al_Keys[j - 1].b, al_Keys[j].b, 6) < 0; --j) {
      std::swap(t[j - 1], t[j]);
      std::swap(al_Keys[j - 1], al_Keys[j]);
    }
}

// Entries of status `first` before those of status `second`.
void Partition(u8 vp_List, u8 vp_First, u8 vp_Second) {
  t_sms_MenuTable* t = sms_Table(vp_List);
  const u16 n = *sms_Count(vp_List);
  u16 vl_Front = 0;
  // Walks from the back and swaps each match with the first entry of the other kind at the front.
  // Read, unread, read, unread: index 3 swaps with 0, giving unread, unread, read, read. vl_Front
  // becomes 1 and the walk ends below it. The order inside a group may change.
  for (u16 i = n; i-- > 0 && i >= vl_Front;) {
    if (SortStatus(vp_List, t[i]) != vp_First) continue;
    for (u16 j = vl_Front; j < i; ++j)
      if (SortStatus(vp_List, t[j]) == vp_Second) {
        std::swap(t[i], t[j]);
        vl_Front = static_cast<u16>(j + 1);
        break;
      }
  }
}
}  // namespace

void sms3_04SmsSortMenuTable(u8, u8 vp_List) {
  t_sms_IndexLock sl_Lock;
  if (vp_List > SMS_LIST_OUTBOX) {
    SMS_DEVFAIL(vp_List);
    return;
  }
  const u16 n = *sms_Count(vp_List);
  if (n < 2) return;
  t_sms_MenuTable* t = sms_Table(vp_List);
  if (vp_List == SMS_LIST_OUTBOX) {
    // The outbox is only split, with unsent messages in front; it is not sorted by time.
    Partition(vp_List, SPM_TO_BE_SENT, SPM_SENT);
    return;
  }
  Partition(vp_List, SPM_TO_BE_READ, SPM_READ);
  // Starts at n for an inbox that is all unread; the second SortByTime below then gets an empty
  // range and returns at once.
  u16 vl_FirstRead = n;
  for (u16 i = 0; i < n; ++i)
    if (SortStatus(vp_List, t[i]) != SPM_TO_BE_READ) {
      vl_FirstRead = i;
      break;
    }
  // The groups are sorted separately so that an old unread message stays above a newer read one.
  SortByTime(t, 0, vl_FirstRead);
  SortByTime(t, vl_FirstRead, n);
}

// ---------------------------------------------------------------- more queries

namespace {
// The parts of an entry, or 0 for a bad list or index (traced).
u8 EntryParts(u8 vp_List, u16 vp_Index, t_sms_ConcIndexTable* pp_Out) {
  const t_sms_MenuTable* e = Entry(vp_List, vp_Index);
  return e == nullptr ? u8{0} : Parts(*e, pp_Out);
}
}  // namespace

u16 sms3_31GetAbsPosByStatus(u16 vp_Index, u8 vp_List, u8 vp_Location, u8 vp_Status) {
  t_sms_IndexLock sl_Lock;
  t_sms_ConcIndexTable al_Parts[SMS_MAX_PART];
  const u8 n = EntryParts(vp_List, vp_Index, al_Parts);
  // The status is compared without its lock bit, so a locked record is found as well. The first
  // match in slot order wins.
  for (u8 k = 0; k < n; ++k)
    if (al_Parts[k].v_Location == vp_Location && (FullStatus(al_Parts[k].v_AbsPos, vp_Location) & 0x7F) == vp_Status)
      return al_Parts[k].v_AbsPos;
  return SMS_NO_POS;
}

bool sms3_42MsgSavedInSim(u16 vp_Index, u8 vp_List) { return sms3_90GetNumOfSimOrMeInMenuTable(vp_Index, vp_List, SMS_LOC_SIM) > 0; }

u8 sms3_90GetNumOfSimOrMeInMenuTable(u16 vp_Index, u8 vp_List, u8 vp_Location) {
  t_sms_IndexLock sl_Lock;
  t_sms_ConcIndexTable al_Parts[SMS_MAX_PART];
  const u8 n = EntryParts(vp_List, vp_Index, al_Parts);
  u8 m = 0;
  // Adds 1 for each part at the location, so a chain stored partly on the SIM is counted once for
  // each of its SIM parts.
  for (u8 k = 0; k < n; ++k) m += al_Parts[k].v_Location == vp_Location;
  return m;
}

bool sms3_47MsgExistByMenuAndLocation(u8 vp_List, u8 vp_Location) {
  t_sms_IndexLock sl_Lock;
  if (vp_List > SMS_LIST_OUTBOX) return false;
  for (u16 i = 0; i < *sms_Count(vp_List); ++i)
    if (sms3_90GetNumOfSimOrMeInMenuTable(i, vp_List, vp_Location) > 0) return true;
  return false;
}

u16 sms3_48GetFirstUsedSimAbsPos() {
  // Looks at the SIM images and not at the lists, so it also finds records that have no entry.
  // Position p is image p - 1.
  for (u16 p = 1; p <= gv_NbSimRecords && p <= SPM_NB_SMS; ++p)
    if (a_spm_RecordImage[p - 1].v_Status != SPM_FREE) return p;
  return SMS_NO_POS;
}

u8 sms3_88GetNumSimMsgByList(u8 vp_List) {
  t_sms_IndexLock sl_Lock;
  if (vp_List > SMS_LIST_OUTBOX) return 0;
  u16 m = 0;
  for (u16 i = 0; i < *sms_Count(vp_List); ++i) m += sms3_90GetNumOfSimOrMeInMenuTable(i, vp_List, SMS_LOC_SIM);
  // The sum is built in 16 bits and capped, as the result has only 8: 260 parts are returned as
  // 255 and not as 4.
  return static_cast<u8>(std::min<u16>(m, 255));
}

// Goes through the entries in list order and their parts in slot order. If no SIM part is found,
// both outputs stay SMS_NO_POS.
bool sms3_61GetSimFirstMenuIndexAndAbsPosByMenuId(u8 vp_List, u16* pp_Index, u16* pp_Position) {
  t_sms_IndexLock sl_Lock;
  *pp_Index = *pp_Position = SMS_NO_POS;
  if (vp_List > SMS_LIST_OUTBOX) return false;
  for (u16 i = 0; i < *sms_Count(vp_List); ++i) {
    t_sms_ConcIndexTable al_Parts[SMS_MAX_PART];
    const u8 n = Parts(sms_Table(vp_List)[i], al_Parts);
    for (u8 k = 0; k < n; ++k)
      if (al_Parts[k].v_Location == SMS_LOC_SIM) {
        *pp_Index = i;
        *pp_Position = al_Parts[k].v_AbsPos;
        return true;
      }
  }
  return false;
}

bool sms3_56SetTobeReadSentListSim(u8 vp_List, u16 vp_Index, u16* pp_Positions, u8 vp_Status) {
  t_sms_IndexLock sl_Lock;
  // pp_Positions must have SMS_MAX_PART elements. All are set to SMS_NO_POS first, so the caller
  // can read the matches from the front up to that value.
  for (u8 k = 0; k < SMS_MAX_PART; ++k) pp_Positions[k] = SMS_NO_POS;
  t_sms_ConcIndexTable al_Parts[SMS_MAX_PART];
  const u8 n = EntryParts(vp_List, vp_Index, al_Parts);
  u8 m = 0;
  for (u8 k = 0; k < n; ++k)
    if (al_Parts[k].v_Location == SMS_LOC_SIM && (FullStatus(al_Parts[k].v_AbsPos, SMS_LOC_SIM) & 0x7F) == vp_Status)
      pp_Positions[m++] = al_Parts[k].v_AbsPos;
  return m > 0;
}

u8 sms3_102GetMeMsgStatus(u16 vp_Index) {
  t_sms_IndexLock sl_Lock;
  // The list comes from gv_SmsListType and not from an argument; every value other than the outbox
  // selects the inbox.
  const u8 l = gv_SmsListType == SMS_LIST_OUTBOX ? SMS_LIST_OUTBOX : SMS_LIST_INBOX;
  t_sms_ConcIndexTable al_Parts[SMS_MAX_PART];
  const u8 n = EntryParts(l, vp_Index, al_Parts);
  for (u8 k = 0; k < n; ++k)
    if (al_Parts[k].v_Location == SMS_LOC_ME) {
      const u8 s = FullStatus(al_Parts[k].v_AbsPos, SMS_LOC_ME);
      // The first phone part decides. A locked one gives 128 alone, without its read or sent
      // status; 0 means that the entry has no phone part.
      return (s & SMS_STATUS_LOCK) ? u8{128} : s;
    }
  return 0;
}
