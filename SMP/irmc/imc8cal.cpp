// Calendar objects of the synchronisation: the organiser store's cards as
// vCalendar objects, read and written through its requests.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "imc.h"
#include "imccal.h"
#include "imcint.h"
#include "mea.h"
#include "smc.h"

namespace {

// v_Job is the state of the one running exchange: a GET or PUT sets it and sends a store request,
// and the confirmation handlers read it to learn what the answer is for. Longer jobs move on from
// there: kInfoCount to kInfoMemory, kAllCount to kAllRead, kReplaceDelete to kReplaceSave. End
// puts it back to kNone.
enum Job : u8 {
  kNone,
  kInfoCount,  // info.log: count, then memory
  kInfoMemory,
  kLogCount,  // change log: count
  kReadOne,   // one card by LUID
  kAllCount,  // whole calendar: count, then every index position
  kAllRead,
  kSaveOne,
  kDeleteOne,
  kReplaceDelete,  // whole calendar: delete every card, then the saves
  kReplaceSave,
};
Job v_Job;
u16 v_Total, v_Position;
bool v_Pending;  // a formatted object did not fit: it starts the next part
// Between two parts this holds the object that did not fit, so it must not be overwritten before
// the next GET has appended it.
t_OrganiserExchange s_Exchange;
t_smo_CardRecord s_Card;
u8 a_AppParams[25];

t_ProcessIdentity Me() { return rtk_MakeIdentity(0, PROCESS_IRMC); }
const t_MsgHeader* Msg(t_RtkObject* o) { return o->u_ReceivedObj.p_MessageAddress; }
template <typename T>
T Body(t_RtkObject* o) {
  T t{};
  const t_MsgHeader* m = Msg(o);
  std::memcpy(static_cast<void*>(&t), m, m->v_Length < sizeof t ? m->v_Length : sizeof t);
  return t;
}
template <typename T>
void ToStore(t_OperationType op, const T& body) {
  rtk_SendMsg(Me(), rtk_MakeIdentity(0, PROCESS_SMO), op, body);
}
t_imc_BufferManagementInfo& Buffer() { return s_imc_ObjectFields.s_Body; }
char* Text() { return reinterpret_cast<char*>(Buffer().p_Buffer); }
u16 TextRoom() { return static_cast<u16>(IMC_BODY_SIZE > 0xFFFF ? 0xFFFF : IMC_BODY_SIZE); }

const t_OperationDescriptor* End(u8 vp_Code) {
  imc0_80Respond(vp_Code);
  imc0_81ResetExchange();
  v_Job = kNone;
  return a_imc_Synchro;
}
// Store errors: not found, full, or an internal error.
const t_OperationDescriptor* StoreErr(u8 vp_Cause) {
  return End(vp_Cause == SMO_CAUSE_NOT_FOUND                                ? OBX_RSP_NOT_FOUND
             : vp_Cause == SMO_CAUSE_NO_SPACE || vp_Cause == SMO_CAUSE_FULL ? OBX_RSP_DATABASE_FULL
                                                                            : OBX_RSP_INTERNAL_ERROR);
}

void CountReq(u8 vp_Mask) {
  t_smo_MapiListStatusReq r{};
  r.v_CardType = vp_Mask;
  ToStore(MAPI_SMO_LIST_STATUS_REQ, r);
}
// With vp_Research 0 the id is an index position, as in the whole-calendar read; with 1 it is a
// LUID.
void ReadReq(u8 vp_Research, u16 vp_Id) {
  t_smo_MapiReadReq r{};
  r.v_CardId = vp_Id;
  r.v_CardType = SMO_TYPES_ALL;
  r.v_ResearchType = vp_Research;
  ToStore(MAPI_SMO_READ_REQ, r);
}
void SaveReq(u16 vp_Luid) {
  t_smo_MapiSaveReq r{};
  r.s_CardRecord = s_Card;
  // The LUID of the request replaces any that the parsed object brought along; a new card goes out
  // with SMO_NONE.
  r.s_CardRecord.v_Luid = vp_Luid;
  r.v_CardId = vp_Luid;
  r.v_ResearchType = 1;
  ToStore(MAPI_SMO_SAVE_REQ, r);
}
void DeleteReq(u16 vp_Luid, u8 vp_Mask) {
  t_smo_MapiDeleteReq r{};
  r.v_CardId = vp_Luid;
  r.v_CardType = vp_Mask;
  r.v_ResearchType = 1;
  ToStore(MAPI_SMO_DELETE_REQ, r);
}

// Room kept for the closing line of the object.
constexpr u32 kEndRoom = 32;

// Appends the opening or closing lines of the vCalendar object.
void Wrap(bool vp_Open) {
  t_imc_BufferManagementInfo& b = Buffer();
  const u32 room = b.v_Size - b.v_DataLength;
  u8* s = b.p_Buffer + b.v_DataLength;
  u8 st = 0;
  const u16 n = static_cast<u16>(room > 0xFFFF ? 0xFFFF : room);
  u8* e = vp_Open ? vfp3_21StartVcalendarSequence(s, n, &st) : vfp3_22EndVcalendarSequence(s, n, &st);
  // On failure v_DataLength stays as it was, so whatever was written past it does not count.
  if (e != nullptr && e > s && st == 0) b.v_DataLength += static_cast<u32>(e - s);
}

// Appends the exchange record as an event or to-do: false when it does not
// fit beside the closing line.
bool Append() {
  t_imc_BufferManagementInfo& b = Buffer();
  // Tested before the unsigned subtraction, which would otherwise wrap: at size 1000 and length
  // 980, 980 + 32 exceeds 1000 and the object is refused. A refusal leaves v_DataLength alone, so
  // the caller can still send what is there.
  if (b.v_Size < b.v_DataLength + kEndRoom) return false;
  const u32 room = b.v_Size - b.v_DataLength - kEndRoom;
  u8* s = b.p_Buffer + b.v_DataLength;
  u8* e = vfp3_20FormatVcalendar(s, static_cast<u16>(room > 0xFFFF ? 0xFFFF : room), &s_Exchange);
  if (e == nullptr || e <= s) return false;
  b.v_DataLength += static_cast<u32>(e - s);
  return true;
}

// Past blanks and the closing line of a vCalendar that held objects.
const u8* SkipClosing(const u8* p, const u8* end) {
  static const char k[] = "END:VCALENDAR";
  for (;;) {
    while (p < end && (*p == '\r' || *p == '\n' || *p == ' ' || *p == '\t')) ++p;
    // The length is checked first, so the comparison does not read past end. Several closing lines
    // in a row are skipped, and a result equal to end means that no object is left.
    if (end - p < static_cast<long>(sizeof k - 1) ||
        strncasecmp(reinterpret_cast<const char*>(p), k, sizeof k - 1) != 0)
      return p;
    p += sizeof k - 1;
    while (p < end && *p != '\r' && *p != '\n') ++p;
  }
}

const t_OperationDescriptor* NextOfAll() {
  // Each read is answered by a message, and imc8_20ReadCnf or imc8_21ReadErr comes back here, so
  // the calendar is walked one card per message until v_Position reaches v_Total or a part is
  // full.
  if (v_Position < v_Total) {
    v_Job = kAllRead;
    ReadReq(0, v_Position);
    return a_imc_AccessDatabaseSync;
  }
  Wrap(false);
  *imc0_86GetObjectStatus() = 2;
  v_Job = kNone;
  return imc0_84AnswerBody();
}

const t_OperationDescriptor* Logged(u16 vp_Luid, u8 vp_Kind) {
  // The change is logged and the file written before success is answered, so the peer is not told
  // of a change that has yet to be recorded.
  const u32 n = imc5_03UpdateSyncInfo(IMC_DB_CALENDAR, vp_Luid, vp_Kind);
  imc0_82WriteFile();
  const u8 k = imc5_99BuildAppParams(vp_Luid, n, a_AppParams);
  imc0_80Respond(OBX_RSP_SUCCESS, OBX_HI_APP_PARAMETERS, a_AppParams, k);
  imc0_81ResetExchange();
  v_Job = kNone;
  return a_imc_Synchro;
}

bool Usable() {
  const u8 st = s_Exchange.s_ctxtInfo.v_status;
  return st == VFP_ST_USABLE || st == VFP_ST_CORRECTED;
}

// The next object of a whole-calendar replacement, or the end.
const t_OperationDescriptor* ReplaceNext() {
  t_imc_BufferManagementInfo& b = Buffer();
  const u8* end = b.p_Buffer + b.v_DataLength;
  // p_VFPResult is the place to resume: it moves past each parsed object before the save is
  // requested, and imc8_24SaveCnf calls here again for the next one.
  const u8* p = SkipClosing(b.p_VFPResult, end);
  while (p < end) {
    vfp4_07ClearSaveContextOrganiserExchangeRecord(&s_Exchange);
    const u8* q = vfp4_15ParseVcalendarStream(p, static_cast<u16>(end - p > 0xFFFF ? 0xFFFF : end - p), &s_Exchange);
    // No progress by the parser ends the pass; otherwise the same place would be parsed over and
    // over.
    if (q == nullptr || q <= p) break;
    b.p_VFPResult = const_cast<u8*>(q);
    p = SkipClosing(q, end);
    if (!Usable()) continue;  // checked before: only blank tails
    imc3_83VFPToSMORecord(s_Exchange, &s_Card);
    v_Job = kReplaceSave;
    SaveReq(SMO_NONE);
    return a_imc_AccessDatabaseSync;
  }
  imc0_82WriteFile();
  return End(OBX_RSP_SUCCESS);
}

// The whole body checked before anything is deleted: every object complete
// and usable, and no more than the store holds.
u8 CheckAll() {
  const t_imc_BufferManagementInfo& b = Buffer();
  const u8* p = b.p_Buffer;
  const u8* end = b.p_Buffer + b.v_DataLength;
  u16 n = 0;
  vfp4_09ClearAllOrganiserExchangeRecord(&s_Exchange);
  while (p < end) {
    p = SkipClosing(p, end);
    if (p == end) break;
    // The parser takes a u16 length. The first remainder is the longest, so once it passes, the
    // cut to 0xFFFF in ReplaceNext shortens nothing, and n cannot overflow because each object
    // uses up at least one byte.
    if (end - p > 0xFFFF) return OBX_RSP_TOO_LARGE;
    vfp4_07ClearSaveContextOrganiserExchangeRecord(&s_Exchange);
    const u8* r = vfp4_15ParseVcalendarStream(p, static_cast<u16>(end - p), &s_Exchange);
    if (r == nullptr || r <= p || !Usable()) return OBX_RSP_BAD_REQUEST;
    ++n;
    p = r;
  }
  if (n > SMO_MAX_CARDS) return OBX_RSP_DATABASE_FULL;
  vfp4_09ClearAllOrganiserExchangeRecord(&s_Exchange);
  return OBX_RSP_SUCCESS;
}

}  // namespace

const t_OperationDescriptor* imc8_10CalGet(u8 vp_Code) {
  const u32 number = imc0_85Number();
  switch (vp_Code) {
    case IMC_OBJ_CAL_CC: {
      const int n = std::snprintf(Text(), TextRoom(), "%lu\r\n",
                                  static_cast<unsigned long>(a_imc_SyncInfo[IMC_DB_CALENDAR].v_ChangeCounter));
      return imc0_83AnswerText(static_cast<u16>(n));
    }
    case IMC_OBJ_CAL_INFO:
      v_Job = kInfoCount;
      CountReq(SMO_TYPES_WITH_END | SMO_CARD_TO_DO);
      break;
    case IMC_OBJ_CAL_LOG:
      v_Job = kLogCount;
      CountReq(SMO_TYPES_WITH_END | SMO_CARD_TO_DO);
      break;
    case IMC_OBJ_CAL_CARD:
      if (number > 0xFFFE) return End(OBX_RSP_BAD_REQUEST);
      v_Job = kReadOne;
      ReadReq(1, static_cast<u16>(number));
      break;
    case IMC_OBJ_CAL_ALL:
      if (*imc0_86GetObjectStatus() == 1) {  // the next part
        imc2_14ResetObjectFields();
        s_imc_ObjectFields.s_Type.v_Value = vp_Code;
        if (v_Pending) {
          // The held object goes in first, as NextOfAll may lead to the next card being read into
          // s_Exchange. v_Position already points past it.
          v_Pending = false;
          Append();
        }
        return NextOfAll();
      }
      v_Job = kAllCount;
      // The count must use the same mask as ReadReq, because positions 0 to v_Total - 1 are then
      // read with SMO_TYPES_ALL.
      CountReq(SMO_TYPES_ALL);
      break;
    default: return End(OBX_RSP_BAD_REQUEST);
  }
  return a_imc_AccessDatabaseSync;
}

const t_OperationDescriptor* imc8_11CalPut(u8 vp_Code) {
  t_imc_BufferManagementInfo& b = Buffer();
  const u32 number = imc0_85Number();
  // Tested ahead of the empty-body case below: a whole calendar without a body passes CheckAll
  // with no objects, so the cards are deleted and none is saved.
  if (vp_Code == IMC_OBJ_CAL_ALL) {
    const u8 c = CheckAll();
    if (c != OBX_RSP_SUCCESS) return End(c);
    b.p_VFPResult = b.p_Buffer;
    v_Job = kReplaceDelete;
    DeleteReq(SMO_NONE, SMO_TYPES_WITH_END | SMO_CARD_TO_DO);
    return a_imc_AccessDatabaseSync;
  }
  if (b.v_DataLength == 0) {  // no body: delete the card named
    if (number > 0xFFFE) return End(OBX_RSP_BAD_REQUEST);
    v_Job = kDeleteOne;
    DeleteReq(static_cast<u16>(number), SMO_TYPES_ALL);
    return a_imc_AccessDatabaseSync;
  }
  // An object without a number is a new card, refused when smc0_6GetNBFR returns 0. A numbered one
  // is saved under its LUID without that test.
  const bool fresh = number == IMC_NO_NUMBER;
  if (!fresh && number > 0xFFFE) return End(OBX_RSP_BAD_REQUEST);
  if (fresh && smc0_6GetNBFR() == 0) return End(OBX_RSP_DATABASE_FULL);
  vfp4_09ClearAllOrganiserExchangeRecord(&s_Exchange);
  vfp4_15ParseVcalendarStream(b.p_Buffer, static_cast<u16>(b.v_DataLength > 0xFFFF ? 0xFFFF : b.v_DataLength),
                              &s_Exchange);
  // The parser's return value is not used here: the status it leaves in s_Exchange decides.
  if (!Usable()) return End(OBX_RSP_BAD_REQUEST);
  imc3_83VFPToSMORecord(s_Exchange, &s_Card);
  v_Job = kSaveOne;
  SaveReq(fresh ? u16{SMO_NONE} : static_cast<u16>(number));
  return a_imc_AccessDatabaseSync;
}

const t_OperationDescriptor* imc8_22CountCnf(t_RtkObject* o) {
  const auto c = Body<t_smo_MapiListStatusCnf>(o);
  v_Total = c.v_CardNb;
  switch (v_Job) {
    case kInfoCount: {
      // The card count stays in v_Total while the memory figure is fetched; imc8_30MemoryCnf needs
      // both.
      v_Job = kInfoMemory;
      t_mea_GetGlobalMemoryStatusReq r{};
      rtk_SendMsg(Me(), rtk_MakeIdentity(0, PROCESS_MEA), MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_REQ, r);
      return nullptr;
    }
    case kLogCount:
      v_Job = kNone;
      return imc0_83AnswerText(imc5_98BuildChangeLog(IMC_DB_CALENDAR, imc0_85Number(), v_Total, Text(), TextRoom()));
    case kAllCount:
      // An empty calendar: an empty object at once.
      if (v_Total == 0) {
        imc0_80Respond(OBX_RSP_SUCCESS, OBX_HI_END_OF_BODY, nullptr, 0);
        imc0_81ResetExchange();
        v_Job = kNone;
        return a_imc_Synchro;
      }
      v_Position = 0;
      v_Pending = false;
      // The opening lines go into the first part only, and NextOfAll adds the closing line after
      // the last card, so the parts together form one vCalendar.
      Buffer().v_DataLength = 0;
      Wrap(true);
      return NextOfAll();
    default: return nullptr;
  }
}

const t_OperationDescriptor* imc8_23CountErr(t_RtkObject* o) {
  return StoreErr(Body<t_smo_MapiListStatusErr>(o).v_Cause);
}

const t_OperationDescriptor* imc8_30MemoryCnf(t_RtkObject* o) {
  if (v_Job != kInfoMemory) return nullptr;
  v_Job = kNone;
  // If the memory request fails, the log is still sent, with 0 as the free memory.
  u32 free = 0;
  if (Msg(o)->v_OperationType == MAPI_MEA_GET_GLOBAL_MEMORY_STATUS_CNF)
    free = Body<t_mea_GetGlobalMemoryStatusCnf>(o).v_GlobalFreeMemoryStatusBeforeGarbage;
  return imc0_83AnswerText(
      imc5_97BuildInformationLog(IMC_DB_CALENDAR, v_Total, free, smc0_6GetNBFR(), Text(), TextRoom()));
}

const t_OperationDescriptor* imc8_20ReadCnf(t_RtkObject* o) {
  const auto c = Body<t_smo_MapiReadCnf>(o);
  vfp4_07ClearSaveContextOrganiserExchangeRecord(&s_Exchange);
  imc3_81SMOToVFPRecord(c.s_CardRecord, &s_Exchange);
  if (v_Job == kReadOne) {
    Buffer().v_DataLength = 0;
    Wrap(true);
    if (!Append()) return StoreErr(SMO_CAUSE_OTHER);
    Wrap(false);
    *imc0_86GetObjectStatus() = 2;
    v_Job = kNone;
    return imc0_84AnswerBody();
  }
  if (v_Job != kAllRead) return nullptr;
  // Moved on before the checks, so neither a skipped card nor one held for the next part is read
  // twice.
  ++v_Position;
  // Cards without LUID are not synchronised.
  if (c.s_CardRecord.v_Luid == SMO_NONE) return NextOfAll();
  if (!Append()) {  // the buffer is full: this part goes, the object starts the next
    v_Pending = true;
    *imc0_86GetObjectStatus() = 1;
    return imc0_84AnswerBody();
  }
  return NextOfAll();
}

const t_OperationDescriptor* imc8_21ReadErr(t_RtkObject* o) {
  if (v_Job == kAllRead) {  // a card that cannot be read is left out
    // Without this step the same position would be requested again and again.
    ++v_Position;
    return NextOfAll();
  }
  return StoreErr(Body<t_smo_MapiReadErr>(o).v_Cause);
}

const t_OperationDescriptor* imc8_24SaveCnf(t_RtkObject* o) {
  const auto c = Body<t_smo_MapiSaveCnf>(o);
  switch (v_Job) {
    // The LUID is taken from the confirmation, since a new card was sent with SMO_NONE.
    case kSaveOne: return Logged(c.v_CardId, 'M');
    // Only the log entry is made per card; the file is written once, when ReplaceNext runs out of
    // objects or a save fails.
    case kReplaceSave: imc5_03UpdateSyncInfo(IMC_DB_CALENDAR, c.v_CardId, 'M'); return ReplaceNext();
    default: return nullptr;
  }
}

const t_OperationDescriptor* imc8_25SaveErr(t_RtkObject* o) {
  if (v_Job == kReplaceSave) imc0_82WriteFile();  // what was saved stays logged
  return StoreErr(Body<t_smo_MapiSaveErr>(o).v_Cause);
}

const t_OperationDescriptor* imc8_26DeleteCnf(t_RtkObject*) {
  if (v_Job == kDeleteOne) return Logged(static_cast<u16>(imc0_85Number()), 'D');
  if (v_Job == kReplaceDelete) {
    // The log is reset only once the store has confirmed the deletion; the entries of the
    // following saves then build it up again.
    imc5_00ResetSyncInfo(IMC_DB_CALENDAR);
    vfp4_09ClearAllOrganiserExchangeRecord(&s_Exchange);
    return ReplaceNext();
  }
  return nullptr;
}

const t_OperationDescriptor* imc8_27DeleteErr(t_RtkObject* o) {
  const u8 cause = Body<t_smo_MapiDeleteErr>(o).v_Cause;
  // An empty calendar has nothing to delete before it is replaced.
  if (v_Job == kReplaceDelete && cause == SMO_CAUSE_NOT_FOUND) {
    imc5_00ResetSyncInfo(IMC_DB_CALENDAR);
    vfp4_09ClearAllOrganiserExchangeRecord(&s_Exchange);
    return ReplaceNext();
  }
  return StoreErr(cause);
}
