// The organiser store process: loading, the requests of its clients, the
// alarm kept in the clock, the alarm and clock-change walks, shut-down.
#include <cstdio>
#include <cstring>

#include "accessi.h"
#include "charset.h"
#include "din3gd.h"
#include "gfl.h"
#include "hcl.h"
#include "imc.h"
#include "mea.h"
#include "smo.h"
#include "smpb.h"  // MOBI_FMM_MGF_INIT_*
#include "spa.h"

// Keeps organiser cards as one file per card, mirrored by rows in a table and by an index of row
// numbers, and serves clients through message handlers chosen by the state tables declared here. A
// request is checked in the ready state, its file access or clock query is sent off, and the
// handler of the reply carries on from what the module variables hold, until Done leads back to
// ready. Requests arriving meanwhile are deferred, which lets the handlers share one decoded card
// and one buffer in each direction. On a save or delete the file changes first, and row and index
// follow its confirmation.
extern const t_OperationDescriptor ar_smo_Init[];
extern const t_OperationDescriptor ar_smo_Ready[];
extern const t_OperationDescriptor ar_smo_Creating[];
extern const t_OperationDescriptor ar_smo_Modifying[];
extern const t_OperationDescriptor ar_smo_Reading[];
extern const t_OperationDescriptor ar_smo_Deleting[];
extern const t_OperationDescriptor ar_smo_AlarmEventManagement[];
extern const t_OperationDescriptor ar_smo_DisplayStatusUpdate[];
extern const t_OperationDescriptor ar_smo_EventToBeDisplayReading[];
extern const t_OperationDescriptor ar_smo_TimeZoneManagement[];
extern const t_OperationDescriptor a_smo_InitInterface[];
extern const t_OperationDescriptor a_smo_InterfaceReady[];
extern const t_OperationDescriptor a_smo_ShutDown[];

namespace {
constexpr u8 kModule = 0xC6;
// Stands for "none" in card ids, LUIDs, table rows, index positions and file numbers alike, so a
// result must be compared with it before it is used as an array index.
constexpr u16 kNone = SMO_NONE;
constexpr u32 kGdLoadFull = 0xC6000300u;
constexpr u32 kGdPath = 0xC6000301u;
constexpr u32 kGdLine = 0xC6000302u;
constexpr u32 kGdWalkFile = 0xC6000303u;
constexpr u32 kGdTimeSlot = 0xC6000304u;
// Upper bound for searches and alarms: FindRead refuses a date that is not earlier than this, and
// ChooseAlarm passes over an alarm at or beyond it.
constexpr t_gda_DateBitField kNever = gda_MakeDate(2099, 1, 1, 0, 0);

// ---- Process data -------------------------------------------------------------

u8 v_Init;  // 'S' created, 'P' loaded
// v_ShutDown is only a note while a request is busy; the reply handlers test it first and then end
// the work. v_LoadAsked keeps a second SIM indication from starting a second load.
bool v_ShutDown, v_CorruptFileDetect, v_LoadAsked;
// Where Answer sends its message. Keep sets it together with v_ReqOp; requests answered on the
// spot, such as ListStatusReq, reply to the transmitter directly and leave both untouched.
t_ProcessIdentity s_Requester;
t_OperationType v_ReqOp;
char a_DirPath[64];
u16 v_LastLuidUsed;
// A table row number, the same kind of value as the entries of a_smo_Smoit, and neither an index
// position nor a LUID. SaveReq relies on this when it compares it with v_CurLine.
u16 v_ActivatedAlarmId = kNone;
t_gda_DateBitField s_ActivatedAlarmDateTime;
// Request in progress.
u16 v_CurLine, v_CurCardId, v_CurFileNumber;
u8 v_ResearchType, v_ResearchParam, v_CardType;
bool v_Create, v_WasAlarmCard;
// The decoded card of the request in progress. SpaWrite encodes it, LineOf builds the table row
// from it and CardOut answers with it, so it must not change between sending a write and handling
// its reply.
t_smo_FmmRecord s_Stored;
t_gda_DateBitField s_Date, s_CurrentDate, s_Occurrence;
// File requests carry a pointer to this buffer, not the bytes, so it has to outlive the function
// that sends them and stay unchanged until the reply arrives.
u8 a_Encoded[SMO_FILE_MAX];
u16 v_EncodedLength;
u8 a_ReadBuf[SMO_FILE_MAX];
// Delete.
u8 v_DeleteCase, v_DelStep;
u16 v_DelCursor, v_NbDeletes, v_NbDeletesFailed;
u8 v_LastErrorCause;
t_gda_DateBitField s_DelDate;
u16 a_ChangeLuid[SMO_MAX_CARDS];
u8 a_Change[SMO_MAX_CARDS];
u16 v_NbChanged;
// Walks (alarm and time zone) over a copy of the index.
u16 a_Walk[SMO_MAX_CARDS];
u16 v_WalkN, v_WalkI;
u8 v_AlarmResearchType, v_DueTypes, v_WalkStep;
bool v_AlarmIndicator;
t_gda_DateBitField s_WalkRef;
t_clk_MobiTimeDateSetupCnf s_ClkSetupInd;

t_ProcessIdentity Me(u8 vp_Instance = 0) { return rtk_MakeIdentity(vp_Instance, PROCESS_SMO); }
const t_MsgHeader* Msg(t_RtkObject* o) { return o->u_ReceivedObj.p_MessageAddress; }
t_OperationType Op(t_RtkObject* o) { return Msg(o)->v_OperationType; }
// The body as far as the message holds it, zeros after.
template <typename T>
T Body(t_RtkObject* o) {
  T t{};
  const t_MsgHeader* m = Msg(o);
  // The copy starts at the message header, so T must itself begin with that header for the fields
  // to line up. Taking the smaller of the two lengths avoids reading beyond a short message.
  std::memcpy(static_cast<void*>(&t), m, m->v_Length < sizeof t ? m->v_Length : sizeof t);
  return t;
}
template <typename T>
void Answer(t_OperationType op, const T& body) {
  rtk_SendMsg(Me(), s_Requester, op, body);
}
template <typename T>
void To(u8 vp_Process, t_OperationType op, const T& body) {
  rtk_SendMsg(Me(), rtk_MakeIdentity(0, vp_Process), op, body);
}
void Keep(t_RtkObject* o) {
  s_Requester = Msg(o)->s_Transmitter;
  v_ReqOp = Op(o);
}
bool FromMmi() { return rtk_IdentityProcess(s_Requester) == PROCESS_MMI; }

// Null means the row could not be read; that has already been reported here, so callers just have
// to skip the row or answer with an error.
const t_smc_TableLine* LineAt(u16 vp_Line) {
  t_smc_TableLine* l = nullptr;
  if (smc0_3ReadSPCTbyIndex(vp_Line, &l) != SMC_OK) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdLine);
    return nullptr;
  }
  return l;
}
// A row that cannot be read yields a zeroed record. Its card type 0 matches no type mask and its
// flags are clear, so the searches and the alarm choice pass over it without a test of their own.
t_smo_SmartRecord SmartAt(u16 vp_Line) {
  t_smo_SmartRecord s{};
  if (const t_smc_TableLine* l = LineAt(vp_Line)) smo2_15SmartOf(*l, &s);
  return s;
}
u16 Count() { return smo2_31IndexCount(); }
bool InMask(u8 vp_Type, u8 vp_Mask) { return (vp_Type & vp_Mask) != 0; }

u8 SpaCause(u8 c) {
  switch (c) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 9:
    case 10: return SMO_CAUSE_NOT_FOUND;
    case 6:
    case SPA_CAUSE_NO_SPACE: return SMO_CAUSE_NO_SPACE;
    case 8: return SMO_CAUSE_FULL;
    default: return SMO_CAUSE_OTHER;
  }
}
u8 SmcCause(u8 c) {
  switch (c) {
    case 0: return 0;
    case 1: return SMO_CAUSE_FULL;
    case 2:
    case 3:
    case 4: return SMO_CAUSE_NOT_FOUND;
    case 5: return SMO_CAUSE_STATE;
    default: return SMO_CAUSE_OTHER;
  }
}
// The cause sits in a different message structure for read, for create and modify, and for the
// remaining requests, so the operation code has to select the layout before the cause is
// translated.
u8 ErrCause(t_RtkObject* o) {
  switch (Op(o)) {
    case spa_Err(MAPI_SPA_READ_REQ): return SpaCause(Body<t_spa_MapiReadErr>(o).v_Cause);
    case spa_Err(MAPI_SPA_CREATE_REQ):
    case spa_Err(MAPI_SPA_MODIFY_REQ): return SpaCause(Body<t_spa_MapiSaveErr>(o).v_Cause);
    default: return SpaCause(Body<t_spa_MapiErr>(o).v_Cause);
  }
}
bool IsCnf(t_RtkObject* o, t_OperationType vp_Req) { return Op(o) == spa_Cnf(vp_Req); }

// ---- File requests ------------------------------------------------------------

void SpaName(u16 vp_FileNumber, t_spa_Filename& f) {
  std::memset(f, 0, sizeof f);
  smo2_17FileName(vp_FileNumber, f);
}
// Encodes s_Stored and leaves the length in v_EncodedLength, where LineOf later picks it up as the
// file size of the new row. The card must therefore be complete before this call.
void SpaWrite(t_OperationType op, u16 vp_FileNumber) {
  v_EncodedLength = smo2_12Pack(&s_Stored, a_Encoded);
  t_spa_MapiSaveReq r{};
  SpaName(vp_FileNumber, r.a_Filename);
  r.v_ApplicationID = SMO_APPLICATION_ID;
  r.a_DataBlock[0] = {a_Encoded, v_EncodedLength};
  r.v_NumberOfDataBlock = 1;
  To(PROCESS_SPA, op, r);
}
// Asks for the file size noted in the row, limited to the buffer. False means that no request went
// out and no reply will come, so a caller must not move to a state that waits for one.
bool SpaRead(u16 vp_Line) {
  const t_smc_TableLine* l = LineAt(vp_Line);
  if (l == nullptr) return false;
  t_spa_MapiReadReq r{};
  SpaName(l->v_FileNumber, r.a_Filename);
  r.v_ApplicationID = SMO_APPLICATION_ID;
  std::memset(a_ReadBuf, 0, sizeof a_ReadBuf);
  r.s_DataBlock = {a_ReadBuf, l->v_FileSize < sizeof a_ReadBuf ? l->v_FileSize : u32{sizeof a_ReadBuf}};
  To(PROCESS_SPA, MAPI_SPA_READ_REQ, r);
  return true;
}
void SpaDelete(u16 vp_FileNumber) {
  t_spa_MapiFileReq r{};
  SpaName(vp_FileNumber, r.a_Filename);
  r.v_ApplicationID = SMO_APPLICATION_ID;
  To(PROCESS_SPA, MAPI_SPA_DELETE_REQ, r);
}
// The file just read, decoded into s_Stored.
bool Decoded(t_RtkObject* o, u16 vp_Line) {
  // Also false for an error reply, a row that has gone or a file larger than the buffer, of which
  // SpaRead would have fetched just the first part. True implies that the row exists, and several
  // callers depend on that when they use LineAt without a null test.
  if (!IsCnf(o, MAPI_SPA_READ_REQ)) return false;
  const t_smc_TableLine* l = LineAt(vp_Line);
  return l != nullptr && l->v_FileSize <= sizeof a_ReadBuf && smo2_13Unpack(a_ReadBuf, l->v_FileSize, &s_Stored);
}
// Depends on s_Stored and v_EncodedLength describing the same file: SpaWrite ensures it for saves,
// and LoadAll sets the length itself. Fields not assigned here keep the 0xFF fill.
t_smc_TableLine LineOf(u16 vp_FileNumber) {
  t_smc_TableLine l;
  std::memset(&l, 0xFF, sizeof l);
  l.v_FileNumber = vp_FileNumber;
  l.v_FileSize = v_EncodedLength;
  l.v_LUID = s_Stored.v_Luid;
  t_smo_SmartRecord s;
  smo2_14Smart(&s_Stored, &s);
  smo2_16SetSmart(&l, s);
  return l;
}
// The row of the card just rewritten, replaced: its table result.
u8 ReplaceLine(u16 vp_Line) {
  // The file number is carried over from the old row, since a rewrite keeps the file name; size,
  // LUID and smart record come from the card just written.
  const t_smc_TableLine* old = LineAt(vp_Line);
  if (old == nullptr) return SMC_NOT_FOUND;
  const t_smc_TableLine l = LineOf(old->v_FileNumber);
  return smc0_4UpdateSPCT(vp_Line, &l);
}

// ---- Indications -----------------------------------------------------------------

struct Counts {
  u16 a_List[SMO_TYPE_SLOTS];
  u16 v_Nb, v_Zoom;
};
// Research types 6, 7 and 8 filter on one flag, and vp_Param says whether that flag must be set or
// clear. For example type 7 with parameter 0 counts the cards without an alarm. Other types count
// whatever matches the mask.
Counts CountCards(u8 vp_Mask, u8 vp_Research, u8 vp_Param) {
  Counts c{};
  for (u16 i = 0; i < Count(); ++i) {
    const t_smo_SmartRecord s = SmartAt(a_smo_Smoit[i]);
    if (!InMask(s.v_CardType, vp_Mask)) continue;
    const u8 f = s.s_CardInfo.v_Flags;
    const u8 bit = vp_Research == 6   ? SMO_FLAG_REMINDER
                   : vp_Research == 7 ? SMO_FLAG_ALARM
                   : vp_Research == 8 ? SMO_FLAG_DISPLAY
                                      : 0;
    if (bit != 0 && ((f & bit) != 0) != (vp_Param != 0)) continue;
    const u8 slot = smo2_03TypeSlot(s.v_CardType);
    // A card type without a slot of its own is still included in the total, so the total can
    // exceed the sum of the slots.
    if (slot < SMO_TYPE_SLOTS) ++c.a_List[slot];
    ++c.v_Nb;
    if ((f & SMO_FLAG_ZOOM) != 0) ++c.v_Zoom;
  }
  return c;
}
void ListStatusInd() {
  const Counts c = CountCards(SMO_TYPES_ALL, 0, 0);
  t_smo_MapiListStatusInd i{};
  i.v_CardNb = c.v_Nb;
  i.v_NbRecordInZoom = c.v_Zoom;
  std::memcpy(i.a_ListSize, c.a_List, sizeof i.a_ListSize);
  To(PROCESS_MMI, MAPI_SMO_LIST_STATUS_IND, i);
}
void ChangeInd(u16 vp_Luid, u8 vp_Change) {
  if (vp_Luid == kNone) return;
  t_smo_MapiSynchroChangeRecordInd i{};
  i.v_CardId = vp_Luid;
  i.v_Change = vp_Change;
  To(PROCESS_IRMC, MAPI_SMO_SYNCHRO_CHANGE_RECORD_IND, i);
}
// The delete's changes: one card's alone, more thirty a message.
void ChangeListInd(bool vp_One) {
  // Empties the list in both branches, ready for the next delete. In a list message, entries
  // beyond the last change keep a LUID of 0xFF bytes, which marks them as unused.
  if (vp_One) {
    for (u16 k = 0; k < v_NbChanged; ++k) ChangeInd(a_ChangeLuid[k], a_Change[k]);
    v_NbChanged = 0;
    return;
  }
  for (u16 b = 0; b < v_NbChanged; b = static_cast<u16>(b + SMO_CHANGE_LIST)) {
    t_smo_MapiSynchroChangeRecordListInd i{};
    std::memset(i.a_LuidList, 0xFF, sizeof i.a_LuidList);
    for (u16 k = 0; k < SMO_CHANGE_LIST && b + k < v_NbChanged; ++k) {
      i.a_LuidList[k] = a_ChangeLuid[b + k];
      i.a_ChangeList[k] = a_Change[b + k];
    }
    To(PROCESS_IRMC, MAPI_SMO_SYNCHRO_CHANGE_RECORD_LIST_IND, i);
  }
  v_NbChanged = 0;
}
void NoteChange(u16 vp_Luid, u8 vp_Change) {
  // Cards without a LUID cannot be named to the synchronisation side and are left out; the size
  // test keeps both arrays within bounds.
  if (vp_Luid == kNone || v_NbChanged >= SMO_MAX_CARDS) return;
  a_ChangeLuid[v_NbChanged] = vp_Luid;
  a_Change[v_NbChanged++] = vp_Change;
}

// ---- Alarms -----------------------------------------------------------------------

s32 AntMinutes(const t_smo_AnticipateTime& a) {
  const t_gda_DateBitField s = gda_MakeDate(2000, 6, 1);
  return smo2_04ToMinutes(s) - smo2_04ToMinutes(smo2_55AlarmOf(s, a));
}
t_gda_DateBitField AlarmOfSmart(const t_smo_SmartRecord& s) {
  return smo2_55AlarmOf(s.s_StartDateTime, s.s_AnticipateTime);
}
bool NotAfter(t_gda_DateBitField a, t_gda_DateBitField b) { return a.Value() <= b.Value(); }

// Moves a periodic card to its first occurrence whose alarm is after the
// reference; past the series' end (or the range) it keeps its last
// occurrence and loses its alarm flag.
void AdvancePast(t_smo_FmmRecord* s, t_gda_DateBitField ref) {
  t_smo_SmartRecord c;
  smo2_14Smart(s, &c);
  // Shifting the reference by the anticipation turns a search by alarm into a search by start.
  // With a reference of 10:00 and 15 minutes of anticipation, r is 10:15; an occurrence at 10:30
  // is strictly later and its alarm, 10:15, lies after the reference.
  const t_gda_DateBitField r = smo2_05FromMinutes(smo2_04ToMinutes(ref) + AntMinutes(s->s_AnticipateTime));
  const t_gda_DateBitField x = smo2_50NextOccurrence(c, r, false);
  // The start only moves forward here; a card already placed on a later occurrence stays there.
  if (x.Value() != 0 && smo_Earlier(s->s_StartDateTime, x)) s->s_StartDateTime = x;
  // The alarm is worked out again on x itself, because AntMinutes measured the anticipation on one
  // fixed date. If there is no usable occurrence, clearing the flag stops ChooseAlarm from
  // considering the card again.
  if (x.Value() == 0 || !smo2_01InRange(x) || NotAfter(smo2_55AlarmOf(x, s->s_AnticipateTime), ref))
    s->s_CardInfo.v_Flags &= static_cast<u8>(~SMO_FLAG_ALARM);
}
// A save's alarm against the clock time.
void PrepareAlarm(t_gda_DateBitField now) {
  // An alarm still ahead is left as it is. One already passed is dropped for a single event, while
  // a periodic card moves on to its next occurrence that can still ring.
  if ((s_Stored.s_CardInfo.v_Flags & SMO_FLAG_ALARM) == 0) return;
  if (!NotAfter(smo2_55AlarmOf(s_Stored.s_StartDateTime, s_Stored.s_AnticipateTime), now)) return;
  if (smo_Period(s_Stored.s_CardInfo) == SMO_PERIOD_NONE)
    s_Stored.s_CardInfo.v_Flags &= static_cast<u8>(~SMO_FLAG_ALARM);
  else
    AdvancePast(&s_Stored, now);
}

// Programs the earliest alarm after the reference in the clock.
void ChooseAlarm(t_gda_DateBitField ref) {
  // Scans the whole index for the smallest alarm strictly after the reference. On equal times the
  // first card in index order wins, because a later one must be strictly earlier to replace it.
  u16 best = kNone;
  t_gda_DateBitField at{};
  for (u16 i = 0; i < Count(); ++i) {
    const t_smo_SmartRecord s = SmartAt(a_smo_Smoit[i]);
    if ((s.s_CardInfo.v_Flags & SMO_FLAG_ALARM) == 0) continue;
    const t_gda_DateBitField a = AlarmOfSmart(s);
    if (NotAfter(a, ref) || !smo_Earlier(a, kNever)) continue;
    if (best == kNone || smo_Earlier(a, at)) best = a_smo_Smoit[i], at = a;
  }
  // Nothing is sent when the clock already holds this very alarm, or holds none and none is
  // wanted. The time is compared as well as the row, since a save may move the alarm of the same
  // card.
  if (best == v_ActivatedAlarmId && (best == kNone || at.Value() == s_ActivatedAlarmDateTime.Value())) return;
  if (best != kNone) {
    t_clk_MobiAlarmSetupReq r{};
    r.s_DateTime = at;
    To(PROCESS_CLK, MOBI_CLK_ALARM_SETUP_REQ, r);
    v_ActivatedAlarmId = best;
    s_ActivatedAlarmDateTime = at;
  } else {
    To(PROCESS_CLK, MOBI_CLK_ALARM_DEL_REQ, t_MsgHeader{});
    v_ActivatedAlarmId = kNone;
    s_ActivatedAlarmDateTime = {};
  }
}
void AskClock() { To(PROCESS_CLK, MOBI_CLK_TIME_DATE_REQ, t_MsgHeader{}); }

// ---- Ending -----------------------------------------------------------------------------

const t_OperationDescriptor* ConfirmShutDown() {
  To(PROCESS_MEA, MAPI_MEA_SHUT_DOWN_APPLI_CNF, t_MsgHeader{});
  return a_smo_ShutDown;
}
// The normal end of a request. A shut-down noted while it was busy is confirmed here, after the
// client has had its answer.
const t_OperationDescriptor* Done() { return v_ShutDown ? ConfirmShutDown() : ar_smo_Ready; }

t_smo_CardRecord CardOut() {
  t_smo_CardRecord c;
  smo2_11FmmToMapi(&s_Stored, &c);
  return c;
}
void SaveErr(u8 vp_Cause, u16 vp_CardId) {
  t_smo_MapiSaveErr e{};
  e.s_CardRecord = CardOut();
  e.v_CardId = vp_CardId;
  e.v_CauseSelect = SMO_CAUSE_SELECT;
  e.v_Cause = vp_Cause;
  e.v_ResearchType = v_ResearchType;
  Answer(MAPI_SMO_SAVE_ERR, e);
}
void ReadErr(u8 vp_Cause) {
  t_smo_MapiReadErr e{};
  e.v_CardId = v_CurCardId;
  e.v_CauseSelect = SMO_CAUSE_SELECT;
  e.v_Cause = vp_Cause;
  e.v_CardType = v_CardType;
  e.v_ResearchType = v_ResearchType;
  e.v_ResearchParam = v_ResearchParam;
  Answer(MAPI_SMO_READ_ERR, e);
}
// A delete by type mask has no single card to echo, so its answers carry kNone.
u16 DeleteEcho() { return v_DeleteCase == 2 || v_DeleteCase == 4 ? v_CurCardId : kNone; }
void DeleteErr(u8 vp_Cause) {
  t_smo_MapiDeleteErr e{};
  e.v_CardId = DeleteEcho();
  e.v_CauseSelect = SMO_CAUSE_SELECT;
  e.v_Cause = vp_Cause;
  e.v_CardType = v_CardType;
  e.v_ResearchType = v_ResearchType;
  Answer(MAPI_SMO_DELETE_ERR, e);
}
void DisplayErr(u8 vp_Cause) {
  t_smo_MapiUpdateDisplayStatusErr e{};
  e.v_CardId = v_CurCardId;
  e.v_CauseSelect = SMO_CAUSE_SELECT;
  e.v_Cause = vp_Cause;
  Answer(MAPI_SMO_UPDATE_DISPLAY_STATUS_ERR, e);
}
void ToBeDisplayErr(u8 vp_Cause) {
  t_smo_MapiReadToBeDisplayEventErr e{};
  e.v_CardId = v_CurCardId;
  e.v_CauseSelect = SMO_CAUSE_SELECT;
  e.v_Cause = vp_Cause;
  e.v_CardType = v_CardType;
  e.v_ResearchType = v_ResearchType;
  Answer(MAPI_SMO_READ_TO_BE_DISPLAY_EVENT_ERR, e);
}

// A shut-down met in a busy state: the request is answered 255 (the walks
// just stop) and the shut-down confirmed.
const t_OperationDescriptor* Abandon() {
  // Walks set v_ReqOp to 0 because no client waits for them, and so fall into the default. A
  // create answers with kNone, as the card never received an id.
  switch (v_ReqOp) {
    case MAPI_SMO_SAVE_REQ: SaveErr(SMO_CAUSE_SHUT_DOWN, v_Create ? kNone : v_CurCardId); break;
    case MAPI_SMO_READ_REQ: ReadErr(SMO_CAUSE_SHUT_DOWN); break;
    case MAPI_SMO_DELETE_REQ: DeleteErr(SMO_CAUSE_SHUT_DOWN); break;
    case MAPI_SMO_UPDATE_DISPLAY_STATUS_REQ: DisplayErr(SMO_CAUSE_SHUT_DOWN); break;
    case MAPI_SMO_READ_TO_BE_DISPLAY_EVENT_REQ: ToBeDisplayErr(SMO_CAUSE_SHUT_DOWN); break;
    default: break;
  }
  return ConfirmShutDown();
}

// Does not confirm yet, since a file or clock reply is still due. The handler of that reply sees
// the flag and finishes.
const t_OperationDescriptor* NoteShutDown(t_RtkObject*) {
  v_ShutDown = true;
  return nullptr;
}
const t_OperationDescriptor* ShutDownReady(t_RtkObject*) {
  v_ShutDown = true;
  return ConfirmShutDown();
}

// ---- Start-up -------------------------------------------------------------------------

const t_OperationDescriptor* SimInd(t_RtkObject*) {
  if (v_LoadAsked) return nullptr;
  v_LoadAsked = true;
  rtk_SendMsg(Me(), Me(1), MOBI_FMM_MGF_INIT_REQ);
  return nullptr;
}

// Runs in instance 1, which is why the sender is Me(1): the path reply has to come back to the
// loader and not to the serving instance.
const t_OperationDescriptor* LoaderStart(t_RtkObject*) {
  t_mea_ApplicationIdReq r{};
  r.v_ApplicationId = SMO_APPLICATION_ID;
  rtk_SendMsg(Me(1), rtk_MakeIdentity(0, PROCESS_MEA), MAPI_MEA_GET_APPLICATION_PATH_REQ, r);
  return a_smo_InitInterface;
}

// The LUID named by a file: the decimal number before ".vcs".
bool NameNumber(const char* pp_Stored, u16* pp_Number) {
  u16* u = nullptr;
  bool ok = false;
  if (strD0_CnvPosixToUcs2(reinterpret_cast<const u8*>(pp_Stored), &u) == 1 && u != nullptr) {
    u32 n = 0;
    u16 i = 1;
    // u[0] is the length and the characters start at u[1]. For "123.vcs" the length is 7 and the
    // loop stops at i = 4 with n = 123; 4 + 3 = 7 then shows that exactly ".vcs" is left. The test
    // on n ends the loop before it could overflow, and a number of 65536 or more is refused.
    for (; i <= u[0] && u[i] >= '0' && u[i] <= '9' && n < 0x10000; ++i) n = n * 10 + (u[i] - '0');
    ok = i > 1 && n < 0x10000 && u[0] == i + 3 && u[i] == '.' && (u[i + 1] | 0x20) == 'v' && (u[i + 2] | 0x20) == 'c' &&
         (u[i + 3] | 0x20) == 's';
    *pp_Number = static_cast<u16>(n);
  }
  if (u != nullptr) RtkReleaseMemory(u);
  return ok;
}

// Takes the rows in directory order and leaves the sorting to InitCnf. A file that cannot be used
// is skipped and the loop goes on, so one bad file does not prevent the others from loading.
void LoadAll() {
  t_gfl_DIR* dir = gfl04_02Opendir(a_DirPath);
  if (dir == nullptr) return;
  for (t_gfl_dirent* e; (e = gfl04_03Readdir(dir)) != nullptr;) {
    if (std::strcmp(e->v_gfl_d_name, ".") == 0 || std::strcmp(e->v_gfl_d_name, "..") == 0) continue;
    char p[GFL_PATH_MAX];
    if (std::snprintf(p, sizeof p, "%s/%s", a_DirPath, e->v_gfl_d_name) >= static_cast<int>(sizeof p)) continue;
    t_gfl_Stat st;
    if (gfl05_06Stat(p, &st) != 0 || (st.s_gfl_st_mode & GFL_S_IFDIR) != 0) continue;
    const s32 n = st.v_gfl_st_size;
    // Stays -1 unless a file was really read, so an empty or oversized file fails the comparison
    // with n below and is treated as corrupt.
    s32 got = -1;
    if (n > 0 && n <= static_cast<s32>(sizeof a_ReadBuf)) {
      if (t_gfl_FILE* fp = gfl02_02Fopen(p, "rb")) {
        got = gfl02_03Fread(a_ReadBuf, 1, n, fp);
        gfl02_01Fclose(fp);
      }
    }
    u16 vl_Number = 0;
    // The LUID inside the card must agree with the number in the name. A card without a LUID is
    // accepted under any valid number, because FileNumberFor gave it one that is not a LUID.
    if (got != n || !NameNumber(e->v_gfl_d_name, &vl_Number) ||
        !smo2_13Unpack(a_ReadBuf, static_cast<u32>(n), &s_Stored) ||
        (s_Stored.v_Luid != kNone && s_Stored.v_Luid != vl_Number)) {
      v_CorruptFileDetect = true;
      continue;
    }
    // LineOf reads the size from this variable, which SpaWrite would normally have set; no write
    // takes place during the load.
    v_EncodedLength = static_cast<u16>(n);
    const t_smc_TableLine l = LineOf(vl_Number);
    u16 vl_Line;
    if (Count() >= SMO_MAX_CARDS || smc0_1CreateSPCT(&l, &vl_Line)) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdLoadFull);
      continue;
    }
    smo2_32Append(vl_Line);
    // Tracks the highest LUID seen, which LastLuidReq reports. Directory order is not number
    // order, hence the comparison.
    if (s_Stored.v_Luid != kNone && s_Stored.v_Luid > v_LastLuidUsed) v_LastLuidUsed = s_Stored.v_Luid;
  }
  gfl04_01Closedir(dir);
}

const t_OperationDescriptor* PathCnf(t_RtkObject* o) {
  const auto c = Body<t_mea_GetApplicationPathCnf>(o);
  // The path string belongs to the receiver once the message is here, so it is copied and then
  // released. Without a path nothing is loaded, but the confirmation still goes out and the store
  // starts empty.
  if (c.p_DirPath != nullptr) {
    std::snprintf(a_DirPath, sizeof a_DirPath, "%s", c.p_DirPath);
    RtkReleaseMemory(c.p_DirPath);
    LoadAll();
  }
  rtk_SendMsg(Me(1), Me(0), MOBI_FMM_MGF_INIT_CNF);
  return a_smo_InterfaceReady;
}
// Still confirms to instance 0, which would otherwise wait in its initial state with its clients
// deferred.
const t_OperationDescriptor* PathErr(t_RtkObject*) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdPath);
  rtk_SendMsg(Me(1), Me(0), MOBI_FMM_MGF_INIT_CNF);
  return a_smo_InterfaceReady;
}

const t_OperationDescriptor* StartWalk(u8 vp_Mode, t_gda_DateBitField vp_Ref);

// Setting 'P' first lets list status requests be answered even while the clock reply is awaited.
// Sorting has to come before the scan and the first status indication, since the loader appended
// the cards unsorted.
const t_OperationDescriptor* InitCnf(t_RtkObject*) {
  if (v_ShutDown) return ConfirmShutDown();
  v_Init = 'P';
  smo2_33SortIndex();
  for (u16 i = 0; i < Count(); ++i)
    if ((SmartAt(a_smo_Smoit[i]).s_CardInfo.v_Flags & SMO_FLAG_ALARM) != 0) {
      // One card with an alarm is enough to need the time. Returning null keeps the initial state,
      // whose table routes the clock reply to StartAlarmCheck.
      AskClock();
      return nullptr;
    }
  ListStatusInd();
  return ar_smo_Ready;
}
// Mode 1 handles the alarms that passed while the store was not running and also places periodic
// cards on the right occurrence. The end of the walk sends the list status and programs the clock.
const t_OperationDescriptor* StartAlarmCheck(t_RtkObject* o) {
  if (v_ShutDown) return ConfirmShutDown();
  v_ReqOp = 0;
  return StartWalk(1, Body<t_clk_MobiTimeDateCnf>(o).s_DateTime);
}

// ---- Save -------------------------------------------------------------------------------

bool LuidUsed(u16 vp_Luid) {
  t_smc_TableLine* l;
  u16 at;
  return smc0_2ReadSPCTbyLUID(vp_Luid, &l, &at) == SMC_OK;
}
// Types 40 and 80 get no LUID. For the rest the generator is asked again while it returns a number
// already in the table; the bound of 0x8000 tries keeps a full range from looping for ever.
u16 NewLuid(u8 vp_Type) {
  if (vp_Type == SMO_CARD_OTHER_40 || vp_Type == SMO_CARD_OTHER_80) return kNone;
  for (u16 n = 0; n < 0x8000; ++n) {
    const u16 l = imc5_91GetDatabaseLuid(1, vp_Type);
    if (l == kNone || !LuidUsed(l)) return l;
  }
  return kNone;
}
// The file number of a card: its LUID, or a free even number for a card
// without one.
u16 FileNumberFor(u16 vp_Luid) {
  if (vp_Luid != kNone) return vp_Luid;
  // Tries 2, 4, 6 and so on against the rows in the index. With files 2 and 4 taken the result is
  // 6.
  for (u16 f = 2; f < 0xFFFE; f = static_cast<u16>(f + 2)) {
    bool used = false;
    for (u16 i = 0; i < Count() && !used; ++i) {
      const t_smc_TableLine* l = LineAt(a_smo_Smoit[i]);
      used = l != nullptr && l->v_FileNumber == f;
    }
    if (!used) return f;
  }
  return kNone;
}

// Reached directly from SaveReq or after the clock reply from SaveClock. It just starts the file
// operation; row and index are left alone until Created or Modified sees the confirmation, so a
// failed write leaves them as they were.
const t_OperationDescriptor* WriteCard() {
  if (v_Create) {
    if (smc0_6GetNBFR() == 0) {
      SaveErr(SMO_CAUSE_FULL, kNone);
      return Done();
    }
    v_CurFileNumber = FileNumberFor(s_Stored.v_Luid);
    SpaWrite(MAPI_SPA_CREATE_REQ, v_CurFileNumber);
    return ar_smo_Creating;
  }
  const t_smc_TableLine* l = LineAt(v_CurLine);
  if (l == nullptr) {
    SaveErr(SMO_CAUSE_NOT_FOUND, v_CurCardId);
    return Done();
  }
  SpaWrite(MAPI_SPA_MODIFY_REQ, l->v_FileNumber);
  return ar_smo_Modifying;
}

bool TextsFit(const t_smo_CardRecord& c) {
  return c.a_text[0] <= SMO_TEXT_CHARS && c.a_location[0] <= SMO_SHORT_CHARS && c.a_title[0] <= SMO_SHORT_CHARS;
}

const t_OperationDescriptor* SaveReq(t_RtkObject* o) {
  Keep(o);
  const auto q = Body<t_smo_MapiSaveReq>(o);
  t_smo_CardRecord c = q.s_CardRecord;
  v_ResearchType = q.v_ResearchType;
  v_CurCardId = q.v_CardId;
  v_Create = q.v_CardId == kNone;
  // Done before the checks because SaveErr builds the card it echoes from s_Stored. The second
  // conversion further down stores the completed card.
  smo2_10MapiToFmm(&c, &s_Stored);
  if (!TextsFit(c) || !smo2_02ControlDataRecord(&c)) {
    SaveErr(SMO_CAUSE_REFUSED, q.v_CardId);
    return ar_smo_Ready;
  }
  if (str08_Ucs2StringNeedZoom(c.a_text + 1, static_cast<u16>(2 * c.a_text[0])) == 1)
    c.s_CardInfo.v_Flags |= SMO_FLAG_ZOOM;
  else
    c.s_CardInfo.v_Flags &= static_cast<u8>(~SMO_FLAG_ZOOM);
  // Type 0 names the card by index position and type 1 by LUID. Either way v_CurLine ends up as
  // the row, which stays valid even if the index order changes.
  if (!v_Create) {
    if (v_ResearchType == 0) {
      if (q.v_CardId >= SMO_MAX_CARDS) return SaveErr(SMO_CAUSE_REFUSED, q.v_CardId), ar_smo_Ready;
      if (q.v_CardId >= Count()) return SaveErr(SMO_CAUSE_NOT_FOUND, q.v_CardId), ar_smo_Ready;
      v_CurLine = a_smo_Smoit[q.v_CardId];
    } else if (v_ResearchType == 1) {
      t_smc_TableLine* l;
      if (q.v_CardId == kNone || smc0_2ReadSPCTbyLUID(q.v_CardId, &l, &v_CurLine) != SMC_OK ||
          smo2_35PositionOf(v_CurLine) == kNone)
        return SaveErr(SMO_CAUSE_NOT_FOUND, q.v_CardId), ar_smo_Ready;
    } else {
      return ar_smo_Ready;
    }
    const t_smc_TableLine* l = LineAt(v_CurLine);
    if (l == nullptr) return SaveErr(SMO_CAUSE_NOT_FOUND, q.v_CardId), ar_smo_Ready;
    // The LUID is taken from the existing row, so a client cannot change a card's identity by
    // sending another one.
    c.v_Luid = l->v_LUID;
  } else {
    if (Count() >= SMO_MAX_CARDS || smc0_6GetNBFR() == 0) return SaveErr(SMO_CAUSE_FULL, kNone), ar_smo_Ready;
    c.v_Luid = NewLuid(c.v_CardType);
  }
  // The client's alarm and display flags are ignored. The alarm follows from the reminder flag, so
  // saving a card with a reminder arms it again even if it had already rung.
  c.s_CardInfo.v_Flags &= static_cast<u8>(~(SMO_FLAG_DISPLAY | SMO_FLAG_ALARM));
  if ((c.s_CardInfo.v_Flags & SMO_FLAG_REMINDER) != 0) c.s_CardInfo.v_Flags |= SMO_FLAG_ALARM;
  smo2_10MapiToFmm(&c, &s_Stored);
  // Remembered because this card may lose or move the alarm held by the clock, in which case Saved
  // must choose again even if the new version has no alarm.
  v_WasAlarmCard = !v_Create && v_CurLine == v_ActivatedAlarmId;
  // The time is fetched just when alarms are concerned. This is the same condition under which
  // Saved may use s_Date, so that date is fresh whenever it matters there.
  if ((c.s_CardInfo.v_Flags & SMO_FLAG_ALARM) != 0 || v_WasAlarmCard) {
    AskClock();
    return v_Create ? ar_smo_Creating : ar_smo_Modifying;
  }
  return WriteCard();
}

const t_OperationDescriptor* SaveClock(t_RtkObject* o) {
  if (v_ShutDown) return Abandon();
  s_Date = Body<t_clk_MobiTimeDateCnf>(o).s_DateTime;
  PrepareAlarm(s_Date);
  return WriteCard();
}

// The index is updated first because the answer carries the new position, which can differ from
// the one the client sent if the start date changed. Clients using type 1 get the LUID instead.
void Saved(u16 vp_Line) {
  const u16 pos = smo2_20UpdateCardInIndexCardList(vp_Line);
  t_smo_MapiSaveCnf c{};
  c.s_CardRecord = CardOut();
  c.v_CardId = v_ResearchType == 1 ? s_Stored.v_Luid : pos;
  c.v_ResearchType = v_ResearchType;
  Answer(MAPI_SMO_SAVE_CNF, c);
  // A save by LUID is not reported to the synchronisation process; one by position is.
  if (v_ResearchType == 0) ChangeInd(s_Stored.v_Luid, v_Create ? SMO_CHANGE_CREATED : SMO_CHANGE_MODIFIED);
  ListStatusInd();
  if ((s_Stored.s_CardInfo.v_Flags & SMO_FLAG_ALARM) != 0 || v_WasAlarmCard) ChooseAlarm(s_Date);
}

// The row is added just now, with the file in place. LineOf can use s_Stored and v_EncodedLength
// as SpaWrite left them, because no other request ran in between.
const t_OperationDescriptor* Created(t_RtkObject* o) {
  if (v_ShutDown) return Abandon();
  if (!IsCnf(o, MAPI_SPA_CREATE_REQ)) return SaveErr(ErrCause(o), kNone), Done();
  const t_smc_TableLine l = LineOf(v_CurFileNumber);
  u16 vl_Line;
  if (smc0_1CreateSPCT(&l, &vl_Line)) return SaveErr(SMO_CAUSE_FULL, kNone), Done();
  if (s_Stored.v_Luid != kNone && s_Stored.v_Luid > v_LastLuidUsed) v_LastLuidUsed = s_Stored.v_Luid;
  Saved(vl_Line);
  return Done();
}

const t_OperationDescriptor* Modified(t_RtkObject* o) {
  if (v_ShutDown) return Abandon();
  if (!IsCnf(o, MAPI_SPA_MODIFY_REQ)) return SaveErr(ErrCause(o), v_CurCardId), Done();
  const u8 r = ReplaceLine(v_CurLine);
  if (r != SMC_OK) return SaveErr(SmcCause(r), v_CurCardId), Done();
  Saved(v_CurLine);
  return Done();
}

// ---- Read -------------------------------------------------------------------------------

bool HasDate(t_gda_DateBitField d) { return d.Value() != 0; }

// An event search over the index: the closest occurrence before (type 4)
// or after the date (5 to 7), events still running included.
u16 SearchEvents(u8 vp_Type, t_gda_DateBitField d, t_gda_DateBitField* pp_Occ) {
  // Filters by v_CardType and v_ResearchParam, which ReadReq must have set beforehand, and not by
  // arguments. Comparisons are strict, so the first card in index order wins a tie.
  u16 best = kNone;
  t_gda_DateBitField key{};
  for (u16 i = 0; i < Count(); ++i) {
    const t_smo_SmartRecord s = SmartAt(a_smo_Smoit[i]);
    if (!InMask(s.v_CardType, v_CardType)) continue;
    const u8 f = s.s_CardInfo.v_Flags;
    if (vp_Type == 6 && ((f & SMO_FLAG_REMINDER) != 0) != (v_ResearchParam != 0)) continue;
    if (vp_Type == 7 && ((f & SMO_FLAG_ALARM) != 0) != (v_ResearchParam != 0)) continue;
    const bool periodic = smo_Period(s.s_CardInfo) != SMO_PERIOD_NONE;
    t_gda_DateBitField occ{}, k{};
    if (vp_Type == 4) {
      occ = periodic ? smo2_51PrevOccurrence(s, d, false) : s.s_StartDateTime;
      if (!HasDate(occ) || !smo_Earlier(occ, d)) continue;
      k = occ;
      // Looking backwards, the latest start wins, so the comparison is the reverse of the one used
      // for the forward types.
      if (best == kNone || smo_Earlier(key, k)) best = a_smo_Smoit[i], key = k, *pp_Occ = occ;
      continue;
    }
    // Types 5 to 7: a running event counts as at the date.
    const t_gda_DateBitField p = periodic ? smo2_51PrevOccurrence(s, d, true) : s.s_StartDateTime;
    if (smo_HasEnd(s.v_CardType) && HasDate(p) && NotAfter(p, d) && smo_Earlier(d, smo2_53EndOfOccurrence(s, p))) {
      // Giving a running event the search date as its key puts it ahead of anything that starts
      // later. For a search at 10:00, a meeting from 9:30 to 10:30 has key 10:00 and beats one
      // starting at 10:15.
      occ = p, k = d;
    } else {
      occ = periodic ? smo2_50NextOccurrence(s, d, false) : s.s_StartDateTime;
      if (!HasDate(occ) || NotAfter(occ, d)) continue;
      k = occ;
    }
    // Type 7 orders by alarm time instead of start, so a later event with a long anticipation can
    // come before an earlier one without.
    if (vp_Type == 7) {
      k = smo2_55AlarmOf(occ, s.s_AnticipateTime);
      if (NotAfter(k, d)) continue;
    }
    if (best == kNone || smo_Earlier(k, key)) best = a_smo_Smoit[i], key = k, *pp_Occ = occ;
  }
  return best;
}

// The card a read names: its line, or kNone with the cause.
u16 FindRead(const t_smo_MapiReadReq& q, u8* pp_Cause) {
  *pp_Cause = SMO_CAUSE_NOT_FOUND;
  // Cleared on each search, since ReadDone would otherwise put the occurrence of an earlier read
  // into this card.
  s_Occurrence = {};
  const t_gda_DateBitField d = q.s_DateTime;
  const bool dated = HasDate(d);
  if (dated && (!smo2_07ValidDate(d) || !smo_Earlier(d, kNever))) return kNone;
  const u8 t = q.v_ResearchType;
  auto ByPosition = [&](u16 id) -> u16 {
    if (id == kNone) return kNone;
    if (id >= SMO_MAX_CARDS) {
      *pp_Cause = SMO_CAUSE_REFUSED;
      return kNone;
    }
    // A position beyond the table's capacity is refused as invalid, while one within it but past
    // the last card counts as not found.
    return id < Count() ? a_smo_Smoit[id] : kNone;
  };
  switch (t) {
    case 0:
    case 2:
    case 3: {
      const u16 line = ByPosition(q.v_CardId);
      if (line == kNone || (t != 0 && !dated)) return kNone;
      if (!dated) return line;
      const t_smo_SmartRecord s = SmartAt(line);
      const bool periodic = smo_Period(s.s_CardInfo) != SMO_PERIOD_NONE;
      t_gda_DateBitField x;
      // With a date, type 0 wants an occurrence exactly then, type 2 the last one at or before it
      // and type 3 the first one at or after it. For a daily 09:00 card asked at 12:00 on 5 June,
      // type 0 finds nothing, type 2 gives 5 June and type 3 gives 6 June.
      if (t == 0) {
        x = periodic ? smo2_50NextOccurrence(s, d, true) : s.s_StartDateTime;
        if (x.Value() != d.Value()) return kNone;
      } else if (t == 2) {
        x = periodic ? smo2_51PrevOccurrence(s, d, true) : s.s_StartDateTime;
        if (!HasDate(x) || !NotAfter(x, d) || smo_Earlier(x, s.s_OriginStartDateTime)) return kNone;
      } else {
        x = periodic ? smo2_50NextOccurrence(s, d, true) : s.s_StartDateTime;
        if (smo_Earlier(x, d) || smo_Earlier(x, s.s_OriginStartDateTime)) return kNone;
      }
      s_Occurrence = x;
      return line;
    }
    case 1: {
      t_smc_TableLine* l;
      u16 line;
      if (q.v_CardId == kNone || smc0_2ReadSPCTbyLUID(q.v_CardId, &l, &line) != SMC_OK ||
          smo2_35PositionOf(line) == kNone)
        return kNone;
      return line;
    }
    case 4:
    case 5:
    case 6:
    case 7: {
      if (dated) {
        return SearchEvents(t, d, &s_Occurrence);
      }
      // Without a date just types 5 and 6 can go on, as a plain scan in index order. Type 5 may
      // continue after a given position, so a client can step through the cards of a mask.
      if (t == 4 || t == 7 || (t == 6 && q.v_CardId != kNone)) return kNone;
      u16 from = 0;
      if (q.v_CardId != kNone) {
        if (q.v_CardId >= SMO_MAX_CARDS) return *pp_Cause = SMO_CAUSE_REFUSED, kNone;
        from = static_cast<u16>(q.v_CardId + 1);
      }
      for (u16 i = from; i < Count(); ++i) {
        const t_smo_SmartRecord s = SmartAt(a_smo_Smoit[i]);
        if (!InMask(s.v_CardType, q.v_CardType)) continue;
        if (t == 6 && ((s.s_CardInfo.v_Flags & SMO_FLAG_REMINDER) != 0) != (q.v_ResearchParam != 0)) continue;
        return a_smo_Smoit[i];
      }
      return kNone;
    }
    default: return kNone;
  }
}

const t_OperationDescriptor* ReadReq(t_RtkObject* o) {
  Keep(o);
  const auto q = Body<t_smo_MapiReadReq>(o);
  v_CurCardId = q.v_CardId;
  v_CardType = q.v_CardType;
  v_ResearchType = q.v_ResearchType;
  v_ResearchParam = q.v_ResearchParam;
  u8 cause;
  v_CurLine = FindRead(q, &cause);
  if (v_CurLine == kNone || !SpaRead(v_CurLine))
    return ReadErr(v_CurLine == kNone ? cause : u8{SMO_CAUSE_NOT_FOUND}), ar_smo_Ready;
  s_Date = s_Occurrence;
  return ar_smo_Reading;
}

const t_OperationDescriptor* ReadDone(t_RtkObject* o) {
  if (v_ShutDown) return Abandon();
  if (!IsCnf(o, MAPI_SPA_READ_REQ)) return ReadErr(ErrCause(o)), Done();
  if (!Decoded(o, v_CurLine)) return ReadErr(SMO_CAUSE_NOT_FOUND), Done();
  // Changes the decoded copy for the answer and nothing else; the stored file keeps its own start
  // date.
  if (HasDate(s_Occurrence) && smo_Period(s_Stored.s_CardInfo) != SMO_PERIOD_NONE)
    s_Stored.s_StartDateTime = s_Occurrence;
  t_smo_MapiReadCnf c{};
  c.s_CardRecord = CardOut();
  c.v_CardId = v_ResearchType == 1 ? s_Stored.v_Luid : smo2_35PositionOf(v_CurLine);
  c.v_ResearchType = v_ResearchType;
  c.v_ResearchParam = v_ResearchParam;
  Answer(MAPI_SMO_READ_CNF, c);
  return Done();
}

// ---- Delete -------------------------------------------------------------------------------

// 0 keep, 1 delete, 2 remove the past occurrences.
u8 DeleteAction(const t_smo_SmartRecord& s, t_gda_DateBitField d) {
  // A single event goes once it has ended by d. Take a daily 09:00 to 10:00 series from 1 to 10
  // June whose s_OriginEndDateTime is 1 June 10:00: with d at 10 June 10:00 the result is 1, at 5
  // June 12:00 it is 2, and at 1 June 09:30 it is 0.
  if (smo_Period(s.s_CardInfo) == SMO_PERIOD_NONE)
    return NotAfter(smo2_53EndOfOccurrence(s, s.s_StartDateTime), d) ? 1 : 0;
  const t_gda_DateBitField last = smo2_54LastOccurrence(s);
  if (NotAfter(smo2_53EndOfOccurrence(s, last), d)) return 1;
  return smo_Earlier(d, s.s_OriginEndDateTime) ? 0 : 2;
}

const t_OperationDescriptor* DeleteFinish() {
  // One failure makes the whole answer an error with the latest cause, even if other cards were
  // deleted. The change indications still go out, because they describe what was really done.
  if (v_NbDeletesFailed > 0)
    DeleteErr(v_LastErrorCause);
  else if (v_NbDeletes == 0)
    DeleteErr(SMO_CAUSE_NOT_FOUND);
  else {
    t_smo_MapiDeleteCnf c{};
    c.v_CardId = DeleteEcho();
    c.v_CardType = v_CardType;
    c.v_ResearchType = v_ResearchType;
    Answer(MAPI_SMO_DELETE_CNF, c);
  }
  ChangeListInd(v_DeleteCase == 2 || v_DeleteCase == 4);
  if (v_NbDeletes - v_NbDeletesFailed > v_NbDeletesFailed) {
    ListStatusInd();
    ChooseAlarm(s_CurrentDate);
  }
  return Done();
}

// Starts the deletion or trimming of the line: false when it is kept.
bool DeleteStep(u16 vp_Line) {
  const t_smc_TableLine* l = LineAt(vp_Line);
  if (l == nullptr) return false;
  const t_smo_SmartRecord s = SmartAt(vp_Line);
  // Cases 1 and 2 carry no date and delete without looking at it. On a true return exactly one
  // file request is pending, and v_DelStep tells DeleteEvent which reply to expect.
  const u8 a = v_DeleteCase <= 2 ? 1 : DeleteAction(s, s_DelDate);
  if (a == 0) return false;
  v_CurLine = vp_Line;
  if (a == 1) {
    v_DelStep = 1;
    SpaDelete(l->v_FileNumber);
  } else {
    v_DelStep = 2;
    SpaRead(vp_Line);
  }
  return true;
}

// Called after the clock reply and again after each finished card. Null keeps the deleting state
// until the next file reply; otherwise DeleteFinish answers.
const t_OperationDescriptor* DeleteNext() {
  if (v_DeleteCase == 2 || v_DeleteCase == 4) {
    // For a single card the cursor serves as a "started" mark: the first call starts the work, the
    // second one finishes. A card that the date rule keeps ends at once with no deletes, which
    // DeleteFinish reports as not found.
    if (v_DelCursor == 0) {
      v_DelCursor = 1;
      if (DeleteStep(v_CurLine)) return nullptr;
    }
    return DeleteFinish();
  }
  // The cursor is not advanced after a success, because a removed card leaves its position to the
  // next one. Moving on here would skip that card.
  for (; v_DelCursor < Count(); ++v_DelCursor) {
    const u16 line = a_smo_Smoit[v_DelCursor];
    if (!InMask(SmartAt(line).v_CardType, v_CardType)) continue;
    if (DeleteStep(line)) return nullptr;
  }
  return DeleteFinish();
}

const t_OperationDescriptor* DeleteReq(t_RtkObject* o) {
  Keep(o);
  const auto q = Body<t_smo_MapiDeleteReq>(o);
  v_CurCardId = q.v_CardId;
  v_CardType = q.v_CardType;
  v_ResearchType = q.v_ResearchType;
  s_DelDate = q.s_DateTime;
  v_NbDeletes = v_NbDeletesFailed = v_NbChanged = 0;
  v_LastErrorCause = 0;
  v_DelCursor = 0;
  const bool dated = HasDate(q.s_DateTime);
  // For example a dated request with a card id gives 3 + 1 = 4, and an undated one without an id
  // gives 1.
  v_DeleteCase = static_cast<u8>((dated ? 3 : 1) + (q.v_CardId != kNone ? 1 : 0));
  if (dated && !smo2_07ValidDate(q.s_DateTime)) return DeleteErr(SMO_CAUSE_REFUSED), ar_smo_Ready;
  if (q.v_CardId != kNone) {
    t_smc_TableLine* l;
    if (v_ResearchType == 1) {
      if (smc0_2ReadSPCTbyLUID(q.v_CardId, &l, &v_CurLine) != SMC_OK || smo2_35PositionOf(v_CurLine) == kNone)
        return DeleteErr(SMO_CAUSE_NOT_FOUND), ar_smo_Ready;
    } else {
      if (q.v_CardId >= SMO_MAX_CARDS) return DeleteErr(SMO_CAUSE_REFUSED), ar_smo_Ready;
      if (q.v_CardId >= Count()) return DeleteErr(SMO_CAUSE_NOT_FOUND), ar_smo_Ready;
      v_CurLine = a_smo_Smoit[q.v_CardId];
    }
  }
  // The time is needed even for an undated delete, since the clock's alarm may have to be chosen
  // again at the end. The checks come before this, so a refused request leaves the ready state
  // undisturbed.
  AskClock();
  return ar_smo_Deleting;
}

const t_OperationDescriptor* DeleteClock(t_RtkObject* o) {
  if (v_ShutDown) return Abandon();
  s_CurrentDate = Body<t_clk_MobiTimeDateCnf>(o).s_DateTime;
  const t_OperationDescriptor* n = DeleteNext();
  return n;
}

void DeleteFailed(u8 vp_Cause) {
  ++v_NbDeletes;
  ++v_NbDeletesFailed;
  v_LastErrorCause = vp_Cause;
  // A card that could not be deleted stays in the index, so the cursor has to step over it or the
  // same failure would repeat endlessly.
  ++v_DelCursor;
}

const t_OperationDescriptor* DeleteEvent(t_RtkObject* o) {
  if (v_ShutDown) return Abandon();
  const t_smc_TableLine* l = LineAt(v_CurLine);
  // Taken before the row is removed, as the change note further down still needs it.
  const u16 luid = l != nullptr ? l->v_LUID : kNone;
  switch (v_DelStep) {
    case 1:  // file deleted
      if (!IsCnf(o, MAPI_SPA_DELETE_REQ)) {
        DeleteFailed(ErrCause(o));
        break;
      }
      smo2_34Remove(v_CurLine);
      smc0_5DeleteSPCT(v_CurLine);
      ++v_NbDeletes;
      // Changes are noted just for deletes asked by the MMI process; other requesters cause no
      // synchronisation message.
      if (FromMmi()) NoteChange(luid, SMO_CHANGE_DELETED);
      break;
    case 2: {  // read for a trimming
      if (!IsCnf(o, MAPI_SPA_READ_REQ)) {
        DeleteFailed(ErrCause(o));
        break;
      }
      if (!Decoded(o, v_CurLine)) {
        DeleteFailed(SMO_CAUSE_NOT_FOUND);
        break;
      }
      // When trimming leaves nothing worth keeping, the file is deleted instead and the step goes
      // back to 1, so that the next reply is handled as a deletion. The row is known to exist
      // because Decoded succeeded.
      if (!smo2_36DelEventsOfPeriodicalCard(&s_Stored, s_DelDate)) {
        v_DelStep = 1;
        SpaDelete(l->v_FileNumber);
        return nullptr;
      }
      v_DelStep = 3;
      SpaWrite(MAPI_SPA_MODIFY_REQ, l->v_FileNumber);
      return nullptr;
    }
    default: {  // trimmed card written
      if (!IsCnf(o, MAPI_SPA_MODIFY_REQ)) {
        DeleteFailed(ErrCause(o));
        break;
      }
      const u8 r = ReplaceLine(v_CurLine);
      if (r != SMC_OK) {
        DeleteFailed(SmcCause(r));
        break;
      }
      smo2_20UpdateCardInIndexCardList(v_CurLine);
      ++v_NbDeletes;
      if (FromMmi()) NoteChange(luid, SMO_CHANGE_MODIFIED);
      break;
    }
  }
  const t_OperationDescriptor* n = DeleteNext();
  return n;
}

// ---- Display status, lists, last LUID ---------------------------------------------------

const t_OperationDescriptor* DisplayReq(t_RtkObject* o) {
  Keep(o);
  v_CurCardId = Body<t_smo_MapiUpdateDisplayStatusReq>(o).v_CardId;
  if (v_CurCardId >= Count()) return DisplayErr(SMO_CAUSE_NOT_FOUND), ar_smo_Ready;
  v_CurLine = a_smo_Smoit[v_CurCardId];
  if (!SpaRead(v_CurLine)) return DisplayErr(SMO_CAUSE_NOT_FOUND), ar_smo_Ready;
  v_DelStep = 2;
  return ar_smo_DisplayStatusUpdate;
}

const t_OperationDescriptor* DisplayEvent(t_RtkObject* o) {
  if (v_ShutDown) return Abandon();
  if (v_DelStep == 2) {
    if (!IsCnf(o, MAPI_SPA_READ_REQ)) return DisplayErr(ErrCause(o)), Done();
    if (!Decoded(o, v_CurLine) || s_Stored.v_CardType == 0xFF) return DisplayErr(SMO_CAUSE_NOT_FOUND), Done();
    // A card that is not waiting for display is answered with a state error and its file is not
    // rewritten.
    if ((s_Stored.s_CardInfo.v_Flags & SMO_FLAG_DISPLAY) == 0) return DisplayErr(SMO_CAUSE_STATE), Done();
    s_Stored.s_CardInfo.v_Flags &= static_cast<u8>(~SMO_FLAG_DISPLAY);
    v_DelStep = 3;
    SpaWrite(MAPI_SPA_MODIFY_REQ, LineAt(v_CurLine)->v_FileNumber);
    return nullptr;
  }
  if (!IsCnf(o, MAPI_SPA_MODIFY_REQ)) return DisplayErr(ErrCause(o)), Done();
  const u8 r = ReplaceLine(v_CurLine);
  if (r != SMC_OK) return DisplayErr(SmcCause(r)), Done();
  t_smo_MapiUpdateDisplayStatusCnf c{};
  c.v_CardId = v_CurCardId;
  Answer(MAPI_SMO_UPDATE_DISPLAY_STATUS_CNF, c);
  return Done();
}

// Served in the initial state too, hence the test of v_Init. It keeps no request data in the
// module variables, so it cannot disturb a load or a pending clock reply.
const t_OperationDescriptor* ListStatusReq(t_RtkObject* o) {
  const auto q = Body<t_smo_MapiListStatusReq>(o);
  const t_ProcessIdentity to = Msg(o)->s_Transmitter;
  if (v_Init != 'P') {
    t_smo_MapiListStatusErr e{};
    e.v_CauseSelect = SMO_CAUSE_SELECT;
    e.v_Cause = SMO_CAUSE_OTHER;
    e.v_CardType = q.v_CardType;
    e.v_ResearchType = q.v_ResearchType;
    e.v_ResearchParam = q.v_ResearchParam;
    rtk_SendMsg(Me(), to, MAPI_SMO_LIST_STATUS_ERR, e);
    return nullptr;
  }
  const Counts n = CountCards(q.v_CardType, q.v_ResearchType, q.v_ResearchParam);
  t_smo_MapiListStatusCnf c{};
  std::memcpy(c.a_ListSize, n.a_List, sizeof c.a_ListSize);
  c.v_CardNb = n.v_Nb;
  c.v_NbRecordInZoom = n.v_Zoom;
  c.v_CardType = q.v_CardType;
  c.v_ResearchType = q.v_ResearchType;
  c.v_ResearchParam = q.v_ResearchParam;
  rtk_SendMsg(Me(), to, MAPI_SMO_LIST_STATUS_CNF, c);
  return nullptr;
}

// The answer goes to the IRMC process, whoever asked.
const t_OperationDescriptor* LastLuidReq(t_RtkObject*) {
  t_smo_MapiLastLuidUsedCnf c{};
  c.v_LastLuidUsed = v_LastLuidUsed;
  To(PROCESS_IRMC, MAPI_SMO_LAST_LUID_USED_CNF, c);
  return nullptr;
}

// ---- Time slots and events waiting for display ---------------------------------------

struct Taken {
  // pos is an index position, so an entry is usable just as long as the index is unchanged. start
  // is the sort key: an occurrence's start for time slots, the alarm time for cards waiting to be
  // displayed.
  u16 pos;
  t_gda_DateBitField start;
  t_smo_SmartRecord s;
};
Taken a_Taken[SMO_MAX_CARDS];

bool TakenBefore(const Taken& a, const Taken& b) {
  if (a.start.Value() != b.start.Value()) return smo_Earlier(a.start, b.start);
  if (a.s.v_CardType != SMO_CARD_TO_DO || b.s.v_CardType != SMO_CARD_TO_DO) return false;
  // Priority 0 counts as 256 and so sorts behind the priorities 1 to 255. Two to-do cards with the
  // same start and priorities 0 and 3 therefore come out with the 3 first.
  const u16 ra = a.s.v_Priority == 0 ? 0x100 : a.s.v_Priority, rb = b.s.v_Priority == 0 ? 0x100 : b.s.v_Priority;
  if (ra != rb) return ra < rb;
  return a.s.v_MarkFlag < b.s.v_MarkFlag;
}
// Insertion sort: equal keys keep their index order.
void SortTaken(u16 n) {
  for (u16 i = 1; i < n; ++i) {
    const Taken t = a_Taken[i];
    u16 j = i;
    for (; j > 0 && TakenBefore(t, a_Taken[j - 1]); --j) a_Taken[j] = a_Taken[j - 1];
    a_Taken[j] = t;
  }
}

// The cards with an event in the slot, sorted; the occurrences counted.
u16 SlotCards(const t_smo_MapiTimeSlotStatusReq& q, u16* pp_Events) {
  // The result is left in a_Taken for the caller to read straight away. A periodic card takes one
  // entry there whatever the number of its occurrences, which are counted separately.
  const t_gda_DateBitField S = q.s_DateTimeStart, E = q.s_DateTimeEnd;
  u16 n = 0;
  u32 events = 0;
  for (u16 i = 0; i < Count(); ++i) {
    const t_smo_SmartRecord s = SmartAt(a_smo_Smoit[i]);
    if (!InMask(s.v_CardType, q.v_CardType)) continue;
    const bool periodic = smo_Period(s.s_CardInfo) != SMO_PERIOD_NONE;
    const bool end = smo_HasEnd(s.v_CardType);
    t_gda_DateBitField x{};
    // An empty slot asks about one instant, so just an event starting exactly then qualifies; the
    // range tests below could not match a start against it.
    if (S.Value() == E.Value()) {
      x = periodic ? smo2_50NextOccurrence(s, S, true) : s.s_StartDateTime;
      if (x.Value() != S.Value()) continue;
    } else if (!periodic) {
      x = s.s_StartDateTime;
      // For a slot from 10:00 to 12:00, an event from 9:00 to 10:00 is in, since its end is not
      // before the start, and one starting at 12:00 is out. A card type without an end is judged
      // by its start alone.
      const bool in = end ? smo_Earlier(x, E) && !smo_Earlier(smo2_53EndOfOccurrence(s, x), S)
                          : !smo_Earlier(x, S) && smo_Earlier(x, E);
      if (!in) continue;
    } else {
      const t_gda_DateBitField p = smo2_51PrevOccurrence(s, S, true);
      // An occurrence that began before the slot and still runs is preferred as the card's entry;
      // failing that, the first one starting inside the slot is used.
      const bool runs = HasDate(p) && (end ? !smo_Earlier(smo2_53EndOfOccurrence(s, p), S) : p.Value() == S.Value());
      if (runs) {
        x = p;
      } else {
        x = smo2_50NextOccurrence(s, S, true);
        if (!HasDate(x) || smo_Earlier(x, S) || !smo_Earlier(x, E)) continue;
      }
    }
    a_Taken[n++] = {i, x, s};
    if (!periodic) {
      ++events;
    } else {
      // Every occurrence from the one taken up to the slot's end.
      for (t_gda_DateBitField k = x; events < 1024 && NotAfter(k, E);) {
        ++events;
        const t_gda_DateBitField nx = smo2_50NextOccurrence(s, k, false);
        // Ends the count when the series has no later occurrence, and also prevents an endless
        // loop. A daily 09:00 card in a slot from 1 June 00:00 to 3 June 00:00 counts 1 and 2
        // June, two events for one card.
        if (!smo_Earlier(k, nx)) break;
        k = nx;
      }
    }
  }
  SortTaken(n);
  *pp_Events = static_cast<u16>(events > 1024 ? 1024 : events);
  return n;
}

// Start and end may be equal, which SlotCards treats as a single instant.
bool SlotValid(const t_smo_MapiTimeSlotStatusReq& q) {
  if (smo2_01InRange(q.s_DateTimeStart) && smo2_01InRange(q.s_DateTimeEnd) &&
      !smo_Earlier(q.s_DateTimeEnd, q.s_DateTimeStart))
    return true;
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdTimeSlot);
  return false;
}

const t_OperationDescriptor* TimeSlotReq(t_RtkObject* o) {
  const auto q = Body<t_smo_MapiTimeSlotStatusReq>(o);
  if (!SlotValid(q)) return nullptr;
  u16 events = 0;
  const u16 n = SlotCards(q, &events);
  t_smo_MapiTimeSlotStatusCnf c{};
  c.v_EventNb = events;
  c.v_CardNb = n;
  // Lists at most SMO_SLOT_CARDS positions, while v_CardNb still gives the full number found.
  // Unused entries hold kNone.
  for (u16 i = 0; i < SMO_SLOT_CARDS; ++i) c.a_TimeSlotInfo[i] = i < n ? a_Taken[i].pos : kNone;
  c.v_DateTimeStatus = n > 0 ? 1 : 0;
  rtk_SendMsg(Me(), Msg(o)->s_Transmitter, MAPI_SMO_TIME_SLOT_STATUS_CNF, c);
  return nullptr;
}

const t_OperationDescriptor* TimeSlotListReq(t_RtkObject* o) {
  const auto q = Body<t_smo_MapiTimeSlotStatusReq>(o);
  if (!SlotValid(q)) return nullptr;
  u16 events = 0;
  const u16 n = SlotCards(q, &events);
  t_smo_MapiTimeSlotListStatusCnf c{};
  c.v_CardNb = n;
  for (u16 i = 0; i < n; ++i) {
    const u8 slot = smo2_03TypeSlot(a_Taken[i].s.v_CardType);
    if (slot < SMO_TYPE_SLOTS) ++c.a_ListSize[slot];
  }
  c.v_CardType = q.v_CardType;
  rtk_SendMsg(Me(), Msg(o)->s_Transmitter, MAPI_SMO_TIME_SLOT_LIST_STATUS_CNF, c);
  return nullptr;
}

const t_OperationDescriptor* ToBeDisplayReq(t_RtkObject* o) {
  Keep(o);
  const auto q = Body<t_smo_MapiReadToBeDisplayEventReq>(o);
  v_CurCardId = q.v_CardId;
  v_CardType = q.v_CardType;
  v_ResearchType = q.v_ResearchType;
  // The waiting cards by their alarm.
  u16 n = 0;
  for (u16 i = 0; i < Count(); ++i) {
    const t_smo_SmartRecord s = SmartAt(a_smo_Smoit[i]);
    if (InMask(s.v_CardType, q.v_CardType) && (s.s_CardInfo.v_Flags & SMO_FLAG_DISPLAY) != 0)
      a_Taken[n++] = {i, AlarmOfSmart(s), t_smo_SmartRecord{}};
  }
  // The entries hold an empty smart record, so the to-do rule of TakenBefore does not apply and
  // equal alarms stay in index order.
  SortTaken(n);
  u16 at = kNone;
  if (q.v_CardId != kNone)
    for (u16 k = 0; k < n; ++k)
      if (a_Taken[k].pos == q.v_CardId) at = k;
  u16 pick = kNone;
  u8 cause = n == 0 ? SMO_CAUSE_NOT_FOUND : SMO_CAUSE_STATE;
  // Suppose positions 7, 2 and 9 wait in alarm order. With card 2 given, type 0 picks 2, type 4
  // picks 7 and type 5 picks 9. Without a card, type 4 starts from the last, 9, and type 5 from
  // the first, 7. Stepping beyond either end gives not found.
  if (n > 0) {
    if (q.v_CardId != kNone && at == kNone) {
      cause = q.v_CardId < Count() ? SMO_CAUSE_STATE : SMO_CAUSE_NOT_FOUND;
    } else if (q.v_ResearchType == 0) {
      pick = at;
    } else if (q.v_ResearchType == 4) {
      pick = at == kNone ? static_cast<u16>(n - 1) : at > 0 ? static_cast<u16>(at - 1) : kNone;
      cause = SMO_CAUSE_NOT_FOUND;
    } else if (q.v_ResearchType == 5) {
      pick = at == kNone ? 0 : at + 1 < n ? static_cast<u16>(at + 1) : kNone;
      cause = SMO_CAUSE_NOT_FOUND;
    }
  }
  if (pick == kNone) return ToBeDisplayErr(cause), ar_smo_Ready;
  v_CurLine = a_smo_Smoit[a_Taken[pick].pos];
  s_Occurrence = {};
  if (!SpaRead(v_CurLine)) return ToBeDisplayErr(SMO_CAUSE_NOT_FOUND), ar_smo_Ready;
  return ar_smo_EventToBeDisplayReading;
}

const t_OperationDescriptor* ToBeDisplayRead(t_RtkObject* o) {
  if (v_ShutDown) return Abandon();
  if (!IsCnf(o, MAPI_SPA_READ_REQ)) return ToBeDisplayErr(ErrCause(o)), Done();
  if (!Decoded(o, v_CurLine)) return ToBeDisplayErr(SMO_CAUSE_NOT_FOUND), Done();
  t_smo_MapiReadToBeDisplayEventCnf c{};
  c.s_CardRecord = CardOut();
  c.v_CardId = smo2_35PositionOf(v_CurLine);
  c.v_ResearchType = v_ResearchType;
  Answer(MAPI_SMO_READ_TO_BE_DISPLAY_EVENT_CNF, c);
  return Done();
}

// ---- Alarm walk ---------------------------------------------------------------------------

bool Passes(const t_smo_SmartRecord& s, u8 vp_Mode, t_gda_DateBitField ref) {
  const u8 f = s.s_CardInfo.v_Flags;
  const t_gda_DateBitField a = AlarmOfSmart(s);
  const bool periodic = smo_Period(s.s_CardInfo) != SMO_PERIOD_NONE;
  if ((f & (SMO_FLAG_ALARM | SMO_FLAG_DISPLAY)) != 0 && NotAfter(a, ref)) return true;
  if (vp_Mode >= 1 && periodic && (f & SMO_FLAG_ALARM) != 0 && !NotAfter(a, ref)) return true;
  return vp_Mode == 2 && !periodic && (f & SMO_FLAG_REMINDER) != 0 && (f & SMO_FLAG_ALARM) == 0 && !NotAfter(a, ref);
}

// Copies the index order, so that cards moving during the walk are neither skipped nor visited
// twice.
void Snapshot() {
  v_WalkN = Count();
  std::memcpy(a_Walk, a_smo_Smoit, v_WalkN * sizeof(u16));
  v_WalkI = 0;
}

// Finds the next card to process, sends its read and returns the walk state; WalkEvent calls it
// again when that card is finished. The copy may name a row no longer in the index, hence the
// position test.
const t_OperationDescriptor* WalkNext() {
  for (; v_WalkI < v_WalkN; ++v_WalkI) {
    const u16 line = a_Walk[v_WalkI];
    if (smo2_35PositionOf(line) == kNone) continue;
    const t_smc_TableLine* l = LineAt(line);
    if (l == nullptr) continue;
    t_smo_SmartRecord s;
    smo2_15SmartOf(*l, &s);
    if (!Passes(s, v_AlarmResearchType, s_WalkRef)) continue;
    v_CurLine = line;
    v_WalkStep = 2;
    SpaRead(line);
    return ar_smo_AlarmEventManagement;
  }
  // One indication covers the whole walk, with the types of the due cards combined as bits. The
  // alarm is chosen last, when the rows already reflect the flags and dates changed on the way.
  if (v_DueTypes != 0) {
    t_smo_MapiAlarmInd i{};
    i.v_CardType = v_DueTypes;
    To(PROCESS_MMI, MAPI_SMO_ALARM_IND, i);
  }
  ListStatusInd();
  ChooseAlarm(s_WalkRef);
  return Done();
}

const t_OperationDescriptor* StartWalk(u8 vp_Mode, t_gda_DateBitField vp_Ref) {
  v_AlarmResearchType = vp_Mode;
  s_WalkRef = vp_Ref;
  v_DueTypes = 0;
  Snapshot();
  return WalkNext();
}

// Adjusts s_Stored in memory; WalkEvent writes it back. A single event at 10:00 with 15 minutes of
// anticipation and a reference of 09:45 is due: its type is noted, the display flag set and the
// alarm flag cleared.
void HandleDue() {
  t_smo_FmmRecord& s = s_Stored;
  const t_gda_DateBitField a = smo2_55AlarmOf(s.s_StartDateTime, s.s_AnticipateTime);
  const bool periodic = smo_Period(s.s_CardInfo) != SMO_PERIOD_NONE;
  u8& f = s.s_CardInfo.v_Flags;
  if (NotAfter(a, s_WalkRef) && (f & (SMO_FLAG_ALARM | SMO_FLAG_DISPLAY)) != 0) {
    v_DueTypes |= s.v_CardType;
    const bool armed = (f & SMO_FLAG_ALARM) != 0;
    f |= SMO_FLAG_DISPLAY;
    // A card that just waits for display is announced again but otherwise left alone, as its alarm
    // was already dealt with earlier.
    if (!armed) return;
    if (periodic)
      AdvancePast(&s, s_WalkRef);
    else
      f &= static_cast<u8>(~SMO_FLAG_ALARM);
    return;
  }
  if (!NotAfter(a, s_WalkRef)) {
    if (!periodic && (f & SMO_FLAG_REMINDER) != 0) {
      // The alarm lies ahead, so the single event is armed again and no longer waits for display.
      f |= SMO_FLAG_ALARM;
      f &= static_cast<u8>(~SMO_FLAG_DISPLAY);
    } else if (periodic) {
      // The first occurrence whose alarm is after the reference, not
      // before the series' origin.
      t_smo_SmartRecord c;
      smo2_14Smart(&s, &c);
      const t_gda_DateBitField r = smo2_05FromMinutes(smo2_04ToMinutes(s_WalkRef) + AntMinutes(s.s_AnticipateTime));
      const t_gda_DateBitField x = smo2_50NextOccurrence(c, r, false);
      // Unlike AdvancePast this may also move the start backwards, as is needed after the clock
      // was set back, but not beyond the beginning of the series.
      if (x.Value() != 0 && !smo_Earlier(x, s.s_OriginStartDateTime)) s.s_StartDateTime = x;
    }
  }
}

const t_OperationDescriptor* WalkEvent(t_RtkObject* o) {
  if (v_ShutDown) return ConfirmShutDown();
  if (v_WalkStep == 2) {
    if (!Decoded(o, v_CurLine)) {
      // A card that cannot be read is reported and skipped; stopping here would leave the
      // remaining alarms unhandled and the clock without its next one.
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdWalkFile);
      ++v_WalkI;
      return WalkNext();
    }
    HandleDue();
    v_WalkStep = 3;
    SpaWrite(MAPI_SPA_MODIFY_REQ, LineAt(v_CurLine)->v_FileNumber);
    return nullptr;
  }
  if (!IsCnf(o, MAPI_SPA_MODIFY_REQ) || ReplaceLine(v_CurLine) != SMC_OK)
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdWalkFile);
  ++v_WalkI;
  return WalkNext();
}

// Mode 0 looks at due cards alone, because the clock itself has not been changed.
const t_OperationDescriptor* AlarmEventInd(t_RtkObject*) {
  v_ReqOp = 0;
  // The alarm that fired is the walk's reference; the clock holds none now.
  const t_gda_DateBitField ref = HasDate(s_ActivatedAlarmDateTime) ? s_ActivatedAlarmDateTime : s_Date;
  v_ActivatedAlarmId = kNone;
  s_ActivatedAlarmDateTime = {};
  if (Count() == 0) return nullptr;
  return StartWalk(0, ref);
}

// ---- Date, time and zone changes ---------------------------------------------------------------

const t_OperationDescriptor* ZoneNext() {
  for (; v_WalkI < v_WalkN; ++v_WalkI) {
    const u16 line = a_Walk[v_WalkI];
    const t_smc_TableLine* l = LineAt(line);
    if (l == nullptr || smo2_35PositionOf(line) == kNone) continue;
    t_smo_SmartRecord s;
    smo2_15SmartOf(*l, &s);
    // Cards with this flag keep their dates. If one of them has an alarm, that is remembered, so
    // that the shift of the others is followed by an alarm walk.
    if ((s.s_CardInfo.v_Flags & SMO_FLAG_TIME_RECORD) != 0) {
      if ((s.s_CardInfo.v_Flags & SMO_FLAG_ALARM) != 0) v_AlarmIndicator = true;
      continue;
    }
    v_CurLine = line;
    v_WalkStep = 2;
    SpaRead(line);
    return ar_smo_TimeZoneManagement;
  }
  if (!v_AlarmIndicator) {
    ChooseAlarm(s_ClkSetupInd.s_DateTime);
    return Done();
  }
  // Mode 3 behaves like mode 1 in Passes: due cards and periodic ones with a coming alarm, without
  // arming single reminders that have already rung.
  return StartWalk(3, s_ClkSetupInd.s_DateTime);
}

const t_OperationDescriptor* ZoneEvent(t_RtkObject* o) {
  if (v_ShutDown) return ConfirmShutDown();
  if (v_WalkStep == 2) {
    if (!Decoded(o, v_CurLine) || s_Stored.v_CardType == 0xFF) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdWalkFile);
      ++v_WalkI;
      return ZoneNext();
    }
    const t_gda_TimeZone z = s_ClkSetupInd.s_TimeZoneDelta;
    // The three dates move by the same amount, which keeps the current occurrence in line with the
    // origin of its series.
    s_Stored.s_StartDateTime = gda3_27AddTimeZoneToDateTime(z, s_Stored.s_StartDateTime);
    s_Stored.s_OriginStartDateTime = gda3_27AddTimeZoneToDateTime(z, s_Stored.s_OriginStartDateTime);
    s_Stored.s_OriginEndDateTime = gda3_27AddTimeZoneToDateTime(z, s_Stored.s_OriginEndDateTime);
    v_WalkStep = 3;
    SpaWrite(MAPI_SPA_MODIFY_REQ, LineAt(v_CurLine)->v_FileNumber);
    return nullptr;
  }
  if (!IsCnf(o, MAPI_SPA_MODIFY_REQ) || ReplaceLine(v_CurLine) != SMC_OK)
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdWalkFile);
  else
    smo2_20UpdateCardInIndexCardList(v_CurLine);
  ++v_WalkI;
  return ZoneNext();
}

// A zone difference goes through ZoneNext, which shifts the cards themselves. A plain change of
// time leaves their dates alone and starts a mode 2 walk against the new time.
const t_OperationDescriptor* TimeDateSetupInd(t_RtkObject* o) {
  v_ReqOp = 0;
  s_ClkSetupInd = Body<t_clk_MobiTimeDateSetupCnf>(o);
  v_AlarmIndicator = false;
  if (s_ClkSetupInd.v_DateTimeModify != 1) return nullptr;
  if (s_ClkSetupInd.s_TimeZoneDelta.Value() != 0) {
    Snapshot();
    return ZoneNext();
  }
  if (Count() == 0) return nullptr;
  return StartWalk(2, s_ClkSetupInd.s_DateTime);
}

const t_OperationDescriptor* Unexpected(t_RtkObject* o);
}  // namespace

// ROW stays in the current state whatever the handler returns. ROW_TO takes the next state from
// the handler, where null means no change.
#define ROW(op, fn) \
  { {fn}, nullptr, static_cast<t_OperationType>(op) }
#define ROW_TO(op, fn) \
  { {fn}, RTK_STATE_FROM_HANDLER, static_cast<t_OperationType>(op) }
#define DEFER_ALL \
  { {.p_OpTypeToMemorize = nullptr}, nullptr, RTK_OP_SAVE }
#define SPA_ROWS(req, fn) ROW_TO(spa_Cnf(req), fn), ROW_TO(spa_Err(req), fn)
// Ends the tables of the busy states. A shut-down is noted at once and other messages wait for the
// ready state; without that, a new request would overwrite the variables of the one in progress.
#define BUSY_END ROW(MAPI_MEA_SHUT_DOWN_APPLI_REQ, NoteShutDown), DEFER_ALL, ROW(RTK_OP_DEFAULT, nullptr)

// Used by both instances: the SIM, clock and confirmation rows serve instance 0, and the load
// request row starts the loader in instance 1.
const t_OperationDescriptor ar_smo_Init[] = {
    ROW(APPI_ACC_SIM_CARD_IN_IND, SimInd),
    ROW(APPI_ACC_SIM_CARD_OUT_IND, SimInd),
    ROW_TO(MOBI_FMM_MGF_INIT_CNF, InitCnf),
    ROW_TO(MOBI_CLK_TIME_DATE_CNF, StartAlarmCheck),
    ROW(MAPI_SMO_LIST_STATUS_REQ, ListStatusReq),  // refused until loaded
    ROW(MAPI_MEA_SHUT_DOWN_APPLI_REQ, NoteShutDown),
    ROW_TO(MOBI_FMM_MGF_INIT_REQ, LoaderStart),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

// The one working state without a deferring row. A message it does not list is reported through
// Unexpected, while SIM indications are accepted and ignored because the load has been done.
const t_OperationDescriptor ar_smo_Ready[] = {
    ROW_TO(MAPI_SMO_SAVE_REQ, SaveReq),
    ROW_TO(MAPI_SMO_DELETE_REQ, DeleteReq),
    ROW_TO(MAPI_SMO_READ_REQ, ReadReq),
    ROW_TO(MOBI_CLK_ALARM_EVENT_IND, AlarmEventInd),
    ROW_TO(MAPI_SMO_UPDATE_DISPLAY_STATUS_REQ, DisplayReq),
    ROW(MAPI_SMO_LIST_STATUS_REQ, ListStatusReq),
    ROW(MAPI_SMO_LAST_LUID_USED_REQ, LastLuidReq),
    ROW(MAPI_SMO_TIME_SLOT_STATUS_REQ, TimeSlotReq),
    ROW(MAPI_SMO_TIME_SLOT_LIST_STATUS_REQ, TimeSlotListReq),
    ROW_TO(MAPI_SMO_READ_TO_BE_DISPLAY_EVENT_REQ, ToBeDisplayReq),
    ROW_TO(MOBI_CLK_TIME_DATE_SETUP_IND, TimeDateSetupInd),
    ROW_TO(MAPI_MEA_SHUT_DOWN_APPLI_REQ, ShutDownReady),
    ROW(APPI_ACC_SIM_CARD_IN_IND, nullptr),
    ROW(APPI_ACC_SIM_CARD_OUT_IND, nullptr),
    ROW(RTK_OP_DEFAULT, Unexpected),
};

const t_OperationDescriptor ar_smo_Creating[] = {
    ROW_TO(MOBI_CLK_TIME_DATE_CNF, SaveClock),
    SPA_ROWS(MAPI_SPA_CREATE_REQ, Created),
    BUSY_END,
};
const t_OperationDescriptor ar_smo_Modifying[] = {
    ROW_TO(MOBI_CLK_TIME_DATE_CNF, SaveClock),
    SPA_ROWS(MAPI_SPA_MODIFY_REQ, Modified),
    BUSY_END,
};
const t_OperationDescriptor ar_smo_Reading[] = {
    SPA_ROWS(MAPI_SPA_READ_REQ, ReadDone),
    BUSY_END,
};
// One handler takes the replies of three file operations, since a single delete may read, rewrite
// and remove files; v_DelStep tells them apart.
const t_OperationDescriptor ar_smo_Deleting[] = {
    ROW_TO(MOBI_CLK_TIME_DATE_CNF, DeleteClock),
    SPA_ROWS(MAPI_SPA_DELETE_REQ, DeleteEvent),
    SPA_ROWS(MAPI_SPA_READ_REQ, DeleteEvent),
    SPA_ROWS(MAPI_SPA_MODIFY_REQ, DeleteEvent),
    BUSY_END,
};
const t_OperationDescriptor ar_smo_AlarmEventManagement[] = {
    SPA_ROWS(MAPI_SPA_READ_REQ, WalkEvent),
    SPA_ROWS(MAPI_SPA_MODIFY_REQ, WalkEvent),
    BUSY_END,
};
const t_OperationDescriptor ar_smo_DisplayStatusUpdate[] = {
    SPA_ROWS(MAPI_SPA_READ_REQ, DisplayEvent),
    SPA_ROWS(MAPI_SPA_MODIFY_REQ, DisplayEvent),
    BUSY_END,
};
const t_OperationDescriptor ar_smo_EventToBeDisplayReading[] = {
    SPA_ROWS(MAPI_SPA_READ_REQ, ToBeDisplayRead),
    BUSY_END,
};
const t_OperationDescriptor ar_smo_TimeZoneManagement[] = {
    SPA_ROWS(MAPI_SPA_READ_REQ, ZoneEvent),
    SPA_ROWS(MAPI_SPA_MODIFY_REQ, ZoneEvent),
    BUSY_END,
};
const t_OperationDescriptor a_smo_InitInterface[] = {
    ROW_TO(MAPI_MEA_GET_APPLICATION_PATH_CNF, PathCnf),
    ROW_TO(MAPI_MEA_GET_APPLICATION_PATH_ERR, PathErr),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};
const t_OperationDescriptor a_smo_InterfaceReady[] = {
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};
// The last state: whatever arrives is deferred, and no row leads out.
const t_OperationDescriptor a_smo_ShutDown[] = {
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

namespace {
// The list of states handed over when an unexpected message is reported; the null entry marks its
// end.
const t_upv_FsmTable ar_smo_FsmTable[] = {{ar_smo_Init},
                                          {ar_smo_Ready},
                                          {ar_smo_Creating},
                                          {ar_smo_Modifying},
                                          {ar_smo_Reading},
                                          {ar_smo_Deleting},
                                          {ar_smo_AlarmEventManagement},
                                          {ar_smo_DisplayStatusUpdate},
                                          {ar_smo_EventToBeDisplayReading},
                                          {ar_smo_TimeZoneManagement},
                                          {a_smo_InitInterface},
                                          {a_smo_InterfaceReady},
                                          {a_smo_ShutDown},
                                          {nullptr}};
const t_OperationDescriptor* Unexpected(t_RtkObject* o) {
  upv0_70UnexpectedEvent(kModule, PROCESS_SMO, ar_smo_FsmTable, o);
  return nullptr;
}
}  // namespace

// Creates two instances, 0 for the clients and 1 for loading the files. Both work on the same
// module variables, so one initialisation serves them both.
void smo2_00InitInstance() {
  for (int i = 0; i < 2; ++i) {
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(PROCESS_SMO, &vl_Instance);
  }
  smo0_1InitData();
}

// Also clears v_LoadAsked and v_ShutDown, without which a restarted store would neither load nor
// stay running.
void smo0_1InitData() {
  smo2_30ClearIndex();
  v_Init = 'S';
  v_ShutDown = v_CorruptFileDetect = v_LoadAsked = false;
  v_LastLuidUsed = 0;
  v_ActivatedAlarmId = kNone;
  s_ActivatedAlarmDateTime = {};
  s_Date = {};
  v_ReqOp = 0;
  a_DirPath[0] = 0;
}
