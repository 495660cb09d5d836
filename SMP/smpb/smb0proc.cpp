// The phonebook store process: loading, the requests of the MMI, the AT
// interpreter and the synchronisation process, and the shut-down.
#include <cstdio>
#include <cstring>

#include "accessi.h"
#include "charset.h"
#include "din3gd.h"
#include "gfl.h"
#include "hfdfmm.h"
#include "mea.h"
#include "mmsdal.h"
#include "smbint.h"
#include "smpb.h"
#include "spa.h"
#include "spvdiri.h"
#include "tfsapp.h"

// Runs the phonebook store as a message-driven state machine in two process instances: instance 1
// reads the files into memory at start-up, instance 0 answers requests. A handler checks its
// request, keeps a copy, sends a file request and returns the operation table that waits for the
// answer. The answer's handler then updates the card table, the name-order index and the list
// counts, replies, and ends through WriteTables or Done. The request, card and buffers below are
// single shared copies, so one operation runs at a time and the DEFER_ALL rows hold other messages
// back meanwhile. Start-up must load and sort before the lists are published.
extern const t_OperationDescriptor ar_smb_Init[];
extern const t_OperationDescriptor a_smb_Ready[];
extern const t_OperationDescriptor a_smb_Create[];
extern const t_OperationDescriptor a_smb_Read[];
extern const t_OperationDescriptor a_smb_Modify[];
extern const t_OperationDescriptor a_smb_Delete[];
extern const t_OperationDescriptor a_smb_InitInterface[];
extern const t_OperationDescriptor a_smb_InterfaceReady[];
extern const t_OperationDescriptor a_smb_ShutDown[];
extern const t_OperationDescriptor a_smb_Melody[];
extern const t_OperationDescriptor a_smb_Graphic[];
extern const t_OperationDescriptor a_smb_EepromTableOrderInit[];
extern const t_OperationDescriptor a_smb_SaveCL[];
extern const t_OperationDescriptor a_smb_ReadCL[];
extern const t_OperationDescriptor a_smb_SIMToPhone[];
extern const t_OperationDescriptor a_smb_PhoneToSIM[];
extern const t_OperationDescriptor a_smb_CompleteCopy[];
extern const t_OperationDescriptor a_smb_CopyOwn[];

namespace {
constexpr u8 kModule = 0xC5;
// Marks the absence of a card-table line or an index position; requests also use the same value as
// a record number.
constexpr u16 kNone = 0xFFFF;
// Size of an association table file with all SMPB_ASSOC_MAX entries: six bytes besides the
// entries. LoadAll takes no table file larger than this.
constexpr u16 kTableFileMax = 6 + SMPB_ASSOC_ENTRY * SMPB_ASSOC_MAX;

// ---- Process data -------------------------------------------------------------

t_ProcessIdentity s_Requester;
t_OperationType v_ReqOp;
// Raw bytes of the request, aligned so that Req can view them as any request structure. The
// replies are built from it after the original message is gone, so it must stay unchanged until
// the operation ends.
alignas(8) u8 a_Request[sizeof(t_smb_MapiReadCnf)];  // the request in progress
// Card-table line of the own card, the one with LUID 0. It is kept out of a_smb_SMPBIT, so
// phonebook positions do not count it.
u16 v_OwnIndex = kNone;
// Starting point for NewLuid: the highest LUID found while loading, later the last one given out.
u16 v_LastLuidUsed;
// v_ShutDown is noted during an operation and acted on when it ends. v_Initialization stays set
// from a SIM card-in until StartDal uses it. v_OwnCreateFailed keeps the own list from being
// published as loaded.
bool v_ShutDown, v_Initialization, v_OwnCreateFailed;
// Indexed like a_smb_ApplicationId. A path of more than 63 characters is cut.
char a_DirPath[SMPB_NB_DIRS][64];
u8 v_PathsAsked;
// The first file of the phonebook directories that was neither a card
// nor a table, deleted before the next new card.
bool v_CorruptFileDetect;
u8 v_CorruptDir;
t_spa_Filename a_CorruptName;
// Number at the start of the corrupt file's name, 0 when it has no leading digit; it is the LUID
// reported as deleted.
u16 v_CorruptLuid;
// Operation in progress.
u16 v_Luid, v_Line, v_Pos;
u8 v_ListIndex;
// Taken from the old line before a modification, because the line is overwritten before the UCS2
// count is corrected.
bool v_WasUcs2;
// Encoded card file. Save requests carry this buffer's address, so it must not be touched between
// sending the request and its answer.
u8 a_Encoded[SMPB_FILE_SIZE];
u16 v_EncodedLength;
// Receives card files both at start-up and for read requests, where the file store is handed its
// address.
u8 a_ReadBuf[SMPB_FILE_SIZE];
u8 a_TableBuf[kTableFileMax];
t_smb_RecordSmartMapi s_Card, s_Best;
// Best comparison so far in a type 1 read; 0 means no match yet, so a comparison giving 0 is never
// kept.
u8 v_BestQuality;
u16 v_BestPos;
u8 v_BestList;
// Delete-all.
bool v_DeleteAll, v_AbortDeleteAll;
// LUIDs and change codes gathered over a delete-all and sent as one list at its end. Deletions
// beyond SMPB_CHANGE_LIST are carried out but not listed.
u16 a_ChangeLuid[SMPB_CHANGE_LIST];
u8 a_Change[SMPB_CHANGE_LIST];
u8 v_NbChanged;
// Searches whose card is being read.
u8 v_SearchMode;  // 0 none, 1 setting, 2 e-mail
// The confirmation is filled in when the search succeeds and waits here until the card's file has
// been read into it.
t_smb_MapiSearchBySettingValueCnf s_LastSettingCnf;
t_smb_MapiSearchByEmailCnf s_LastEmailCnf;

// Instance 0 serves requests; instance 1 loads the files and asks for the directory paths.
t_ProcessIdentity Me(u8 vp_Instance = 0) { return rtk_MakeIdentity(vp_Instance, PROCESS_SMPB); }
const t_MsgHeader* Msg(t_RtkObject* o) { return smb_Msg(o); }
template <typename T>
T& Req() {
  return *reinterpret_cast<T*>(a_Request);
}

// Must run before any check that can fail, since the error replies take their receiver and their
// echoed fields from what is kept here.
void Keep(t_RtkObject* o) {
  const t_MsgHeader* m = Msg(o);
  s_Requester = m->s_Transmitter;
  v_ReqOp = m->v_OperationType;
  std::memset(a_Request, 0, sizeof a_Request);
  // A short message leaves zeros in the remaining fields and a long one is cut, so Req never shows
  // bytes of an earlier request.
  std::memcpy(a_Request, m, m->v_Length < sizeof a_Request ? m->v_Length : sizeof a_Request);
}

// Changes asked for by the MMI are reported to PROCESS_IRMC by the save and delete handlers;
// changes from other requesters are not.
bool FromMmi() { return rtk_IdentityProcess(s_Requester) == PROCESS_MMI; }

template <typename T>
void Answer(t_OperationType op, const T& body) {
  rtk_SendMsg(Me(), s_Requester, op, body);
}
template <typename T>
void To(u8 vp_Process, t_OperationType op, const T& body) {
  smb_To(vp_Process, op, body);
}

// Matches exact list types. A combination of lists gives 0xFF, which is why callers test for a
// value of at most 1 to recognise a single list.
u8 ListIndex(u16 vp_Type) {
  if (vp_Type == SMPB_LT_PHONEBOOK) return SMPB_LIST_PB;
  if (vp_Type == SMPB_LT_OWN) return SMPB_LIST_OWN;
  return 0xFF;
}
// The flag is 'S' from smb0_1InitData until the list is published, then 'P'.
bool Loaded(u8 l) { return a_smb_ListConfig[l].v_InitFlag == 'P'; }

void ListStatusInd(u8 l) {
  t_smb_MapiListStatusCnf i{};
  i.v_ListType = l == SMPB_LIST_OWN ? SMPB_LT_OWN : SMPB_LT_PHONEBOOK;
  i.v_NbRecord = a_smb_ListConfig[l].v_NbFull;
  i.v_NbUCS2Record = a_smb_ListConfig[l].v_NbUCS2;
  To(PROCESS_MMI, MAPI_SMPB_LIST_STATUS_IND, i);
}

t_smb_MapiServicesCnf Services() {
  t_smb_MapiServicesCnf c{};
  c.v_ServiceBloc = 4;
  // Two equal bytes per list: a loaded list 1 puts 2 in bytes 2 and 3, an unloaded one 0x21.
  for (u8 l = 0; l < 3; ++l) c.a_AccConditions[2 * l] = c.a_AccConditions[2 * l + 1] = Loaded(l) ? 2 : 0x21;
  return c;
}

void ChangeInd(u16 vp_Luid, u8 vp_Change) {
  t_smb_MapiSynchroChangeRecordInd i{};
  i.v_RecordLUID = vp_Luid;
  i.v_Change = vp_Change;
  To(PROCESS_IRMC, MAPI_SMPB_SYNCHRO_CHANGE_RECORD_IND, i);
}

// Runs once per SIM card-in, because the flag is consumed here. A card-in that arrives during
// start-up therefore waits until Published calls this.
void StartDal() {
  if (!v_Initialization) return;
  v_Initialization = false;
  TFFS_100TFFSInitBaseDir();
  To(PROCESS_MMS, MAPI_MMSCTR_DAL_INIT_REQ, t_upv_AppiMsgHeader{});
}

// ---- File requests ------------------------------------------------------------

void FileName(u16 vp_FileNumber, t_spa_Filename& f) {
  char n[12];
  const u8 l = smb2_40FileName(vp_FileNumber, n);
  std::memset(f, 0, sizeof f);
  // Element 0 holds the character count and the characters follow as 16-bit units: a six-character
  // name gives f[0] = 6 and fills f[1] to f[6]. There is no terminator.
  f[0] = l;
  for (u8 i = 0; i < l; ++i) f[1 + i] = static_cast<u8>(n[i]);
}
u16 AppIdOf(u16 vp_FileNumber) { return a_smb_ApplicationId[smb2_41DirectoryIndex(vp_FileNumber)]; }

// Passes the address of the data, not a copy, so the caller's buffer has to keep its contents
// until the file store answers.
void SpaSave(t_OperationType op, const t_spa_Filename& f, u16 app, u8* d, u16 n) {
  t_spa_MapiSaveReq r{};
  std::memcpy(r.a_Filename, f, sizeof r.a_Filename);
  r.v_ApplicationID = app;
  r.a_DataBlock[0] = {d, n};
  r.v_NumberOfDataBlock = 1;
  To(PROCESS_SPA, op, r);
}
// Writes what a_Encoded holds, so the card must be encoded first. The LUID serves as file number
// and also picks the directory.
void SpaCard(t_OperationType op, u16 vp_FileNumber) {
  t_spa_Filename f;
  FileName(vp_FileNumber, f);
  SpaSave(op, f, AppIdOf(vp_FileNumber), a_Encoded, v_EncodedLength);
}
void SpaRead(u16 vp_FileNumber, u16 vp_Size) {
  t_spa_MapiReadReq r{};
  FileName(vp_FileNumber, r.a_Filename);
  r.v_ApplicationID = AppIdOf(vp_FileNumber);
  std::memset(a_ReadBuf, 0, sizeof a_ReadBuf);
  // The size comes from the card's table line; it is capped so that the file store cannot be told
  // to write past a_ReadBuf.
  r.s_DataBlock = {a_ReadBuf, vp_Size < sizeof a_ReadBuf ? vp_Size : u16{sizeof a_ReadBuf}};
  To(PROCESS_SPA, MAPI_SPA_READ_REQ, r);
}
void SpaDelete(const t_spa_Filename& f, u16 app) {
  t_spa_MapiFileReq r{};
  std::memcpy(r.a_Filename, f, sizeof r.a_Filename);
  r.v_ApplicationID = app;
  To(PROCESS_SPA, MAPI_SPA_DELETE_REQ, r);
}

const t_smc_TableLine* LineAt(u16 vp_Line) {
  t_smc_TableLine* l = nullptr;
  if (smc0_3ReadSPCTbyIndex(vp_Line, &l) != SMC_OK) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0xC5000400u | (vp_Line & 0xFF));
    return nullptr;
  }
  return l;
}
// The counts are raised from smb2_22IsUcs2Card but lowered from this flag test, so the two must
// agree or v_NbUCS2 drifts.
bool LineUcs2(const t_smc_TableLine* l) {
  return (l->a_SmartData[45] & (SMPB_FLAG_NAME_ZOOM | SMPB_FLAG_FIRST_ZOOM)) != 0;
}

// Position of a line in the index, kNone when not listed.
u16 PositionOf(u16 vp_Line) {
  // Index entries from v_NbFull on are not looked at, so a line just added is found only after the
  // count has been raised.
  for (u16 i = 0; i < a_smb_ListConfig[SMPB_LIST_PB].v_NbFull; ++i)
    if (a_smb_SMPBIT[i] == vp_Line) return i;
  return kNone;
}

// Line of a card by LUID: the own card or a listed phonebook card.
bool LineByLuid(u16 vp_Luid, u16* pp_Line) {
  t_smc_TableLine* l = nullptr;
  if (smc0_2ReadSPCTbyLUID(vp_Luid, &l, pp_Line) != SMC_OK) return false;
  // LUID 0 belongs to the own card and must lead to its known line. Any other card must also stand
  // in the name-order index, so a line that is in the table but not listed counts as not found.
  if (vp_Luid == 0) return *pp_Line == v_OwnIndex;
  return PositionOf(*pp_Line) != kNone;
}

// Gives an even LUID from 2 to 65532 that no table line holds, stepping on from the last one used.
// A freed LUID is thus not taken again until the numbers wrap.
u16 NewLuid() {
  u16 l = v_LastLuidUsed;
  for (u32 n = 0; n < 0x8000; ++n) {
    // Clearing the lowest bit keeps the result even: 8 gives 10, 7 gives 8, and 65532 wraps to 2.
    // LoadAll refuses cards with an odd LUID, and 0 is kept for the own card.
    l = l >= 65532 ? 2 : static_cast<u16>((l + 2) & ~1u);
    u16 at;
    t_smc_TableLine* p;
    if (smc0_2ReadSPCTbyLUID(l, &p, &at) != SMC_OK) break;
  }
  v_LastLuidUsed = l;
  return l;
}

// ---- Ending an operation -------------------------------------------------------

const t_OperationDescriptor* Done() {
  // A shut-down request that arrived during the operation is confirmed here, once the operation
  // has given its reply.
  if (v_ShutDown) {
    To(PROCESS_MEA, MAPI_MEA_SHUT_DOWN_APPLI_CNF, t_MsgHeader{});
    return a_smb_ShutDown;
  }
  return a_smb_Ready;
}

// Set per table by a delete-all that empties it, because a reset table carries no added or deleted
// entry that would show the change.
bool a_ForceWrite[2];

bool TableChanged(u8 t) {
  return a_ForceWrite[t] || a_smb_Assoc[t].v_AddModified != SMPB_NO_ENTRY || a_smb_Assoc[t].v_DelModified != SMPB_NO_ENTRY;
}

// Writes the association table files that the operation changed, then ends.
const t_OperationDescriptor* WriteTables(u8 vp_From) {
  // Sends one table at a time and returns the state that waits for it. TableWritten calls again
  // with the next index, so melody is written before picture and the last call reaches Done.
  for (u8 t = vp_From; t < 2; ++t) {
    if (!TableChanged(t)) continue;
    const u16 n = smb4_420EncodeTable(t, a_TableBuf, sizeof a_TableBuf);
    // Six characters, SMPBMT or SMPBGT. LoadAll recognises the tables by these names in directory
    // 0, so the names and the application ID must match there.
    t_spa_Filename f = {6, 'S', 'M', 'P', 'B', t == SMPB_MELODY ? u16{'M'} : u16{'G'}, 'T'};
    SpaSave(MAPI_SPA_MODIFY_REQ, f, a_smb_ApplicationId[0], a_TableBuf, n);
    return t == SMPB_MELODY ? a_smb_Melody : a_smb_Graphic;
  }
  return Done();
}

const t_OperationDescriptor* TableWritten(t_RtkObject* o, u8 t) {
  // A refused write undoes the changes of table t, clears the marks of both tables and ends the
  // operation without a further table write. The requester has had its reply by then.
  if (Msg(o)->v_OperationType == spa_Err(MAPI_SPA_MODIFY_REQ)) {
    smb4_422RollBack(t);
    smb4_423ResetMarkers(SMPB_MELODY);
    smb4_423ResetMarkers(SMPB_GRAPHIC);
    a_ForceWrite[0] = a_ForceWrite[1] = false;
    return Done();
  }
  smb4_423ResetMarkers(t);
  a_ForceWrite[t] = false;
  return WriteTables(static_cast<u8>(t + 1));
}

// ---- Errors --------------------------------------------------------------------

void RecordErr(t_OperationType op, u16 vp_ListType, u16 vp_RecordId, u8 vp_Cause) {
  t_smb_MapiRecordErr e{};
  e.v_ListType = vp_ListType;
  e.v_RecordId = vp_RecordId;
  e.v_CauseSelect = SMPB_CAUSE_SELECT;
  e.v_Cause = vp_Cause;
  Answer(op, e);
}

// ---- Request checks ------------------------------------------------------------

bool BadType(u8 t) { return t == 0 || t == 11 || t >= 15; }

// The record number's position: R - 1 (0 for R = 0), R itself for type 10.
u16 PosOf(u16 r, u8 t) { return t == 10 ? r : r == 0 ? 0 : static_cast<u16>(r - 1); }

// Saving and deleting work on one list, by position (type 2) or by LUID (type 10). Record number 0
// passes as "new card" or "all cards". With 5 cards, number 5 is position 4 and passes, while 6 is
// refused.
bool CheckSaveDelete(u16 vp_Type, u16 r, u8 t) {
  const u8 l = ListIndex(vp_Type);
  if (BadType(t) || l > 1) return false;
  // Whether the LUID exists is left to LineByLuid, so an unknown one is answered as not found
  // rather than incorrect.
  if (t == 10) return true;
  if (t != 2) return false;
  return r == 0 || PosOf(r, t) < a_smb_ListConfig[l].v_NbFull;
}

bool CheckRead(const t_smb_MapiReadReq& q) {
  const u8 t = q.v_ResearchType;
  if (BadType(t) || t == 8) return false;
  const bool vl_String = q.a_SearchedString[0] != 0;
  const u16 p = PosOf(q.v_RecordId, t);
  // Tests the position against one list. Past the end, only a type 1 search with number 0xFFFF and
  // a string passes. Within the list, types 2 to 7 pass with or without a string, types 1 and 9
  // need one. An empty list has no valid position.
  auto Position = [&](u16 vp_Full) {
    if (p >= vp_Full) return t == 1 && q.v_RecordId == 0xFFFF && vl_String;
    if (t >= 2 && t <= 7) return true;
    return (t == 1 || t == 9) && vl_String;
  };
  const u8 l = ListIndex(q.v_ListType);
  if (l <= 1) {
    if (t == 10) return !vl_String;
    return Position(a_smb_ListConfig[l].v_NbFull);
  }
  // A combination of the phonebook and the own card.
  if (t == 2 || t == 10) return false;
  // Other bits in the list type, or none at all, are refused. For a combination it is enough that
  // the number fits one of the two lists.
  if ((q.v_ListType & ~(SMPB_LT_PHONEBOOK | SMPB_LT_OWN)) != 0 || q.v_ListType == 0) return false;
  return Position(a_smb_ListConfig[0].v_NbFull) || Position(a_smb_ListConfig[1].v_NbFull);
}

// ---- Start-up --------------------------------------------------------------------

const t_OperationDescriptor* SimInd(t_RtkObject* o) {
  // Loading starts whether the SIM is in or out; only a card-in also asks for the DAL start later
  // on.
  if (Msg(o)->v_OperationType == APPI_ACC_SIM_CARD_IN_IND) v_Initialization = true;
  // The loader is a separate instance, so this one can still answer service requests while the
  // paths are collected.
  rtk_SendMsg(Me(), Me(1), MOBI_FMM_MGF_INIT_REQ);
  return nullptr;
}

// Asks for one path at a time. The answer is stored under v_PathsAsked without looking at its
// application ID, so a second question must not go out before the first is answered.
void AskPath() {
  t_mea_ApplicationIdReq r{};
  r.v_ApplicationId = a_smb_ApplicationId[v_PathsAsked];
  rtk_SendMsg(Me(1), rtk_MakeIdentity(0, PROCESS_MEA), MAPI_MEA_GET_APPLICATION_PATH_REQ, r);
}

const t_OperationDescriptor* LoaderStart(t_RtkObject*) {
  smb4_399InitSettingTable(SMPB_MELODY);
  smb4_399InitSettingTable(SMPB_GRAPHIC);
  v_PathsAsked = 0;
  AskPath();
  return a_smb_InitInterface;
}

// The ASCII form of a stored name, empty when it is not one.
void StoredToAscii(const char* pp_Stored, char* pp_Out, t_spa_Filename& f) {
  pp_Out[0] = 0;
  std::memset(f, 0, sizeof f);
  u16* u = nullptr;
  if (strD0_CnvPosixToUcs2(reinterpret_cast<const u8*>(pp_Stored), &u) != 1 || u == nullptr) return;
  // A longer name leaves both outputs empty, which also keeps NoteCorrupt from recording a file it
  // could not name in a delete request.
  if (u[0] <= SPA_NAME_CHARS) {
    std::memcpy(f, u, (u[0] + 1u) * sizeof(u16));
    u8 i = 0;
    for (; i < u[0] && u[1 + i] < 0x80; ++i) pp_Out[i] = static_cast<char>(u[1 + i]);
    // A character from 0x80 up stops the loop early. If that is the third of five, i is 2 and the
    // ASCII name is emptied, while f keeps the full name so that the file can still be deleted.
    pp_Out[i == u[0] ? i : 0] = 0;
  }
  RtkReleaseMemory(u);
}

void NoteCorrupt(u8 vp_Dir, const t_spa_Filename& f, const char* pp_Ascii) {
  // Keeps the first such file of a load; later ones are passed over until the store is loaded
  // again.
  if (v_CorruptFileDetect || f[0] == 0) return;
  v_CorruptFileDetect = true;
  v_CorruptDir = vp_Dir;
  std::memcpy(a_CorruptName, f, sizeof a_CorruptName);
  u32 n = 0;
  // Reads the leading digits, so "12.vcf" gives 12. The bound on n stops the loop before the
  // 32-bit value can overflow.
  for (const char* c = pp_Ascii; *c >= '0' && *c <= '9' && n < 0x10000; ++c) n = n * 10 + static_cast<u32>(*c - '0');
  v_CorruptLuid = static_cast<u16>(n);
}

void AddLoadedCard(u16 vp_Size) {
  t_smc_TableLine l;
  smb2_21ComputeSPCTLine(&s_Card, s_Card.v_LUID, vp_Size, &l);
  // Melody and picture values as stored in the file.
  l.v_MelodySetting = static_cast<u16>(a_ReadBuf[vp_Size - 4] << 8 | a_ReadBuf[vp_Size - 3]);
  // High byte first, from the last two bytes of the file: 0xF0, 0x03 gives 0xF003. A value with
  // 0xF as its top digit refers to an entry of the association table.
  l.v_GraphicSetting = static_cast<u16>(a_ReadBuf[vp_Size - 2] << 8 | a_ReadBuf[vp_Size - 1]);
  // Keeps the running maximum, since directories give their files in no useful order.
  if (s_Card.v_LUID > v_LastLuidUsed) v_LastLuidUsed = s_Card.v_LUID;
  u16 vl_Line;
  if (smc0_1CreateSPCT(&l, &vl_Line)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0xC5000300u);
    return;
  }
  const bool vl_Ucs2 = smb2_22IsUcs2Card(&s_Card) != 0;
  if (s_Card.v_LUID == 0) {
    if (v_OwnIndex != kNone) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0xC5000301u);
      return;
    }
    v_OwnIndex = vl_Line;
    a_smb_ListConfig[SMPB_LIST_OWN].v_NbFull = 1;
    if (vl_Ucs2) ++a_smb_ListConfig[SMPB_LIST_OWN].v_NbUCS2;
    return;
  }
  t_smb_ListConfig& c = a_smb_ListConfig[SMPB_LIST_PB];
  if (c.v_NbFull >= SMPB_TABLE_ROWS) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0xC5000302u);
    return;
  }
  // Cards are listed here as they are found; InitCnf sorts the index once after the whole load.
  smb2_1AddSMPBITIndex(vl_Line);
  ++c.v_NbFull;
  if (vl_Ucs2) ++c.v_NbUCS2;
}

// Reads every file of the ten directories (tables first: cards name
// their entries).
void LoadAll() {
  for (u8 pass = 0; pass < 2; ++pass) {
    for (u8 d = 0; d < SMPB_NB_DIRS; ++d) {
      // The tables live in directory 0, so the first pass has nothing to look for in the others.
      if (pass == 0 && d != 0) break;
      t_gfl_DIR* dir = gfl04_02Opendir(a_DirPath[d]);
      if (dir == nullptr) continue;
      for (t_gfl_dirent* e; (e = gfl04_03Readdir(dir)) != nullptr;) {
        if (std::strcmp(e->v_gfl_d_name, ".") == 0 || std::strcmp(e->v_gfl_d_name, "..") == 0) continue;
        char p[GFL_PATH_MAX];
        if (std::snprintf(p, sizeof p, "%s/%s", a_DirPath[d], e->v_gfl_d_name) >= static_cast<int>(sizeof p)) continue;
        t_gfl_Stat st;
        if (gfl05_06Stat(p, &st) != 0 || st.v_gfl_st_size <= 0) {
          // Both passes over directory 0 meet the same bad file; it is reported in the second
          // only, so once.
          if (pass == 1) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0xC5016E2Eu);
          continue;
        }
        if ((st.s_gfl_st_mode & GFL_S_IFDIR) != 0) continue;
        char vl_Name[SPA_NAME_CHARS + 1];
        t_spa_Filename f;
        StoredToAscii(e->v_gfl_d_name, vl_Name, f);
        const bool vl_Table = d == 0 && (std::strcmp(vl_Name, "SMPBMT") == 0 || std::strcmp(vl_Name, "SMPBGT") == 0);
        // Pass 0 takes the two table files and pass 1 everything else, so no file is handled
        // twice.
        if ((pass == 0) != vl_Table) continue;
        const u32 n = static_cast<u32>(st.v_gfl_st_size);
        u8* b = vl_Table ? a_TableBuf : a_ReadBuf;
        const u32 vl_Room = vl_Table ? sizeof a_TableBuf : sizeof a_ReadBuf;
        // Stays -1 when the file is too large for its buffer or cannot be opened. It then differs
        // from n, and the contents are classed as unknown without looking at the buffer.
        s32 got = -1;
        if (n <= vl_Room) {
          t_gfl_FILE* fp = gfl02_02Fopen(p, "r");
          if (fp != nullptr) {
            got = gfl02_03Fread(b, 1, static_cast<s32>(n), fp);
            gfl02_01Fclose(fp);
          }
        }
        const u8 k = got == static_cast<s32>(n) ? smb4_250TestData(b, static_cast<u16>(n), vl_Name) : u8{SMPB_FILE_UNKNOWN};
        if (k == SMPB_FILE_MELODY || k == SMPB_FILE_GRAPHIC) {
          const u8 t = k == SMPB_FILE_MELODY ? SMPB_MELODY : SMPB_GRAPHIC;
          // A table that does not decode is replaced by an empty one, so no half-read entries
          // remain.
          if (!smb4_421DecodeTable(t, b, static_cast<u16>(n))) smb4_399InitSettingTable(t);
          continue;
        }
        // A card: sound contents, named by its LUID, in its LUID's directory.
        char vl_Expected[12];
        if (k == SMPB_FILE_CARD && smb2_13EncodingFmmToMapi(b, static_cast<u16>(n), &s_Card) == SMPB_DONE) {
          smb2_40FileName(s_Card.v_LUID, vl_Expected);
          // The LUID inside the file must agree with the file's name and directory, since later
          // reads and deletes rebuild both from the LUID. A card that fails this is treated as a
          // corrupt file.
          if (std::strcmp(vl_Expected, vl_Name) == 0 && smb2_41DirectoryIndex(s_Card.v_LUID) == d &&
              (s_Card.v_LUID & 1) == 0) {
            AddLoadedCard(static_cast<u16>(n));
            continue;
          }
        }
        NoteCorrupt(d, f, vl_Name);
      }
      gfl04_01Closedir(dir);
    }
  }
}

const t_OperationDescriptor* PathCnf(t_RtkObject* o) {
  const auto* c = reinterpret_cast<const t_mea_GetApplicationPathCnf*>(Msg(o));
  if (c->p_DirPath != nullptr) {
    std::snprintf(a_DirPath[v_PathsAsked], sizeof a_DirPath[0], "%s", c->p_DirPath);
    // The path string belongs to the receiver of the confirmation, so it is released once copied.
    RtkReleaseMemory(c->p_DirPath);
  }
  if (++v_PathsAsked < SMPB_NB_DIRS) {
    AskPath();
    return nullptr;
  }
  // The directories are read in one go after the last path has arrived; only then is instance 0
  // told to continue.
  LoadAll();
  rtk_SendMsg(Me(1), Me(0), MOBI_FMM_MGF_INIT_CNF);
  return a_smb_InterfaceReady;
}

const t_OperationDescriptor* PathErr(t_RtkObject*) {
  // Without a path nothing is loaded, but the confirmation is still sent, or instance 0 would wait
  // for it forever.
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0xC5016F00u);
  rtk_SendMsg(Me(1), Me(0), MOBI_FMM_MGF_INIT_CNF);
  return a_smb_InterfaceReady;
}

const t_OperationDescriptor* Published() {
  // When the own card's file could not be created, its list stays unloaded and the DAL is not
  // started, but the call lists still load.
  if (!v_OwnCreateFailed) {
    a_smb_ListConfig[SMPB_LIST_OWN].v_InitFlag = 'P';
    ListStatusInd(SMPB_LIST_OWN);
  }
  if (!v_OwnCreateFailed) StartDal();
  // The call lists load next and publish the services.
  return smb5_1LoadCallLists();
}

const t_OperationDescriptor* InitCnf(t_RtkObject*) {
  // A shut-down noted during loading is confirmed here, before anything is published.
  if (v_ShutDown) {
    To(PROCESS_MEA, MAPI_MEA_SHUT_DOWN_APPLI_CNF, t_MsgHeader{});
    return a_smb_ShutDown;
  }
  // Sorting has to come before the list is marked loaded, because record numbers are positions in
  // the sorted index.
  smb2_0SortSMPBIT();
  a_smb_ListConfig[SMPB_LIST_PB].v_InitFlag = 'P';
  ListStatusInd(SMPB_LIST_PB);
  // An own card found among the files needs no creation, so publishing follows at once. Otherwise
  // it waits for the file store's answer in OwnCreated.
  if (v_OwnIndex != kNone) return Published();
  // A full card table leaves the own card unwritten: its file would get no
  // line now and take a card's line at the next start.
  if (smc0_6GetNBFR() == 0) return Published();
  // An empty own card.
  t_smb_RecordSmartMapi& c = s_Card;
  std::memset(&c, 0, sizeof c);
  for (t_smb_Number& n : c.a_Number) n.s_PhoneNum.v_TonNpi = 0xFF, n.v_Type = 0xFF;
  c.v_Defaultnumber = 1;
  c.v_CallerGroupSetting = c.v_MelodySetting = c.v_GraphicSetting = 0xFF;
  c.v_MelodyApplicationId = c.v_GraphicApplicationId = 0xFFFF;
  // The encoder refuses a card without a name: the own card's file is
  // written here (LUID 0, default number 1, every field empty, no group,
  // melody or picture).
  static const u8 ka_EmptyOwn[20] = {'S', 'M', 'P', 'B', 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(a_Encoded, ka_EmptyOwn, sizeof ka_EmptyOwn);
  v_EncodedLength = sizeof ka_EmptyOwn;
  SpaCard(MAPI_SPA_CREATE_REQ, 0);
  // No state change: the answer to the create request is handled by the start-up table.
  return nullptr;
}

const t_OperationDescriptor* OwnCreated(t_RtkObject* o) {
  if (Msg(o)->v_OperationType == spa_Err(MAPI_SPA_CREATE_REQ)) {
    v_OwnCreateFailed = true;
    return Published();
  }
  // The card is decoded back from the bytes just written, so the table line is made from exactly
  // what the file holds.
  smb2_13EncodingFmmToMapi(a_Encoded, v_EncodedLength, &s_Card);
  t_smc_TableLine l;
  smb2_21ComputeSPCTLine(&s_Card, 0, v_EncodedLength, &l);
  u16 vl_Line;
  if (!smc0_1CreateSPCT(&l, &vl_Line)) {
    v_OwnIndex = vl_Line;
    // One record, none of them UCS2; the load flag is kept as it is because Published sets it
    // next.
    a_smb_ListConfig[SMPB_LIST_OWN] = {1, 0, a_smb_ListConfig[SMPB_LIST_OWN].v_InitFlag};
    ChangeInd(0, SMPB_CHANGE_CREATED);
  }
  return Published();
}

// ---- Services, list status, last LUID ------------------------------------------------

const t_OperationDescriptor* ServicesReq(t_RtkObject* o) {
  // Answers the sender directly instead of calling Keep, so it can run during start-up without
  // disturbing a kept request.
  rtk_SendMsg(Me(), Msg(o)->s_Transmitter, MAPI_SMPB_SERVICES_CNF, Services());
  return nullptr;
}

const t_OperationDescriptor* ListStatusReq(t_RtkObject* o) {
  const auto* q = reinterpret_cast<const t_smb_MapiListStatusReq*>(Msg(o));
  // A message too short to hold a list type is treated as type 0, which matches no list and gets
  // the error reply.
  const u16 vl_Type = q->s_Header.s_FsmHeader.v_Length >= sizeof *q ? q->v_ListType : 0;
  const u8 l = ListIndex(vl_Type);
  if (l > 1 || !Loaded(l)) {
    t_smb_MapiListStatusErr e{};
    e.v_ListType = vl_Type;
    e.v_CauseSelect = SMPB_CAUSE_SELECT;
    e.v_Cause = l > 1 ? SMPB_CAUSE_EMPTY : SMPB_CAUSE_NOT_LOADED;
    rtk_SendMsg(Me(), Msg(o)->s_Transmitter, MAPI_SMPB_LIST_STATUS_ERR, e);
    return nullptr;
  }
  t_smb_MapiListStatusCnf c{};
  c.v_ListType = vl_Type;
  c.v_NbRecord = a_smb_ListConfig[l].v_NbFull;
  c.v_NbUCS2Record = a_smb_ListConfig[l].v_NbUCS2;
  rtk_SendMsg(Me(), Msg(o)->s_Transmitter, MAPI_SMPB_LIST_STATUS_CNF, c);
  return nullptr;
}

const t_OperationDescriptor* LastLuidReq(t_RtkObject*) {
  t_smb_MapiLastLuidUsedCnf c{};
  c.v_LastLuidUsed = v_LastLuidUsed;
  To(PROCESS_IRMC, MAPI_SMPB_LAST_LUID_USED_CNF, c);
  return nullptr;
}

const t_OperationDescriptor* SimInReady(t_RtkObject* o) {
  if (Msg(o)->v_OperationType == APPI_ACC_SIM_CARD_IN_IND) {
    // A card-in after start-up starts the DAL at once; no loading is needed any more.
    v_Initialization = true;
    StartDal();
  }
  return nullptr;
}

const t_OperationDescriptor* ShutDownReady(t_RtkObject*) {
  // Nothing is in progress in this state, so the shut-down can be confirmed immediately.
  v_ShutDown = true;
  To(PROCESS_MEA, MAPI_MEA_SHUT_DOWN_APPLI_CNF, t_MsgHeader{});
  return a_smb_ShutDown;
}

const t_OperationDescriptor* NoteShutDown(t_RtkObject*) {
  // Only notes the request. The operation in progress goes on until its next answer, and Done or
  // InitCnf then confirms.
  v_ShutDown = true;
  return nullptr;
}

// ---- Save ------------------------------------------------------------------------------

void SaveErr(u8 vp_Cause) {
  const auto& q = Req<t_smb_MapiSaveReq>();
  RecordErr(MAPI_SMPB_SAVE_ERR, q.v_ListType, q.v_RecordId, vp_Cause);
}

void SaveCnf(u16 vp_Luid, u16 vp_Alpha) {
  const auto& q = Req<t_smb_MapiSaveReq>();
  t_smb_MapiSaveCnf c{};
  c.v_ListType = q.v_ListType;
  // The confirmation carries the card's LUID here, not the number asked for; the position in name
  // order goes separately, counted from 1.
  c.v_RecordId = vp_Luid;
  c.v_RecordIdAlpha = vp_Alpha;
  c.v_ResearchType = q.v_ResearchType;
  Answer(MAPI_SMPB_SAVE_CNF, c);
}

const t_OperationDescriptor* CreateCard();

const t_OperationDescriptor* SaveReq(t_RtkObject* o) {
  Keep(o);
  auto& q = Req<t_smb_MapiSaveReq>();
  if (Msg(o)->v_Length < sizeof q || !CheckSaveDelete(q.v_ListType, q.v_RecordId, q.v_ResearchType)) {
    SaveErr(SMPB_CAUSE_INCORRECT);
    return nullptr;
  }
  v_ListIndex = ListIndex(q.v_ListType);
  if (!Loaded(v_ListIndex)) {
    SaveErr(SMPB_CAUSE_NOT_LOADED);
    return nullptr;
  }
  s_Card = q.s_Record;
  // Number 0 with type 2 means a new card. For the own list this holds only while there is no own
  // card; otherwise the same request modifies the existing one.
  const bool vl_New = q.v_RecordId == 0 && q.v_ResearchType == 2 &&
                      (v_ListIndex == SMPB_LIST_PB || v_OwnIndex == kNone);
  // Clears marks left from earlier, so that a roll-back or table write at the end concerns this
  // save alone.
  smb4_423ResetMarkers(SMPB_MELODY);
  smb4_423ResetMarkers(SMPB_GRAPHIC);
  if (vl_New) {
    // Every card needs a free line in the card table; a phonebook card also needs a place in the
    // name-order index, an own card does not.
    if (smc0_6GetNBFR() == 0 || (v_ListIndex == SMPB_LIST_PB &&
                                 a_smb_ListConfig[SMPB_LIST_PB].v_NbFull >= SMPB_TABLE_ROWS)) {
      SaveErr(SMPB_CAUSE_NO_ROOM);
      return nullptr;
    }
    // The LUID is taken only once the card is known not to be empty.
    s_Card.v_LUID = 0;
    // A trial encoding on a copy, with no setting marked as changed, shows whether the card is
    // empty while s_Card and the LUID counter stay untouched.
    t_smb_RecordSmartMapi vl_Probe = s_Card;
    u16 vl_Len;
    if (smb2_14EncodingMapiToFmm(&vl_Probe, &vl_Len, a_Encoded, 0) == SMPB_EMPTY) {
      SaveErr(SMPB_CAUSE_EMPTY);
      return nullptr;
    }
    s_Card.v_LUID = v_ListIndex == SMPB_LIST_OWN ? 0 : NewLuid();
    // Both bits are set because a new card has no earlier melody (bit 0) or picture (bit 1) value
    // that could be kept.
    smb2_14EncodingMapiToFmm(&s_Card, &v_EncodedLength, a_Encoded, 3);
    v_Luid = s_Card.v_LUID;
    // Held until Created turns it on again, on success and on failure alike.
    gfl06_05DisSync("app");
    // The corrupt file is deleted first. Its answer arrives in the same state and CorruptDeleted
    // then sends the create request, with the encoded card waiting in a_Encoded.
    if (v_CorruptFileDetect) {
      SpaDelete(a_CorruptName, a_smb_ApplicationId[v_CorruptDir]);
      return a_smb_Create;
    }
    SpaCard(MAPI_SPA_CREATE_REQ, v_Luid);
    return a_smb_Create;
  }
  // Modify: by LUID, by position, or the own card.
  u16 vl_Line = kNone;
  if (v_ListIndex == SMPB_LIST_OWN) {
    vl_Line = v_OwnIndex;
  } else if (q.v_ResearchType == 10) {
    // LUID 0 would find the own card, which may not be changed through the phonebook list.
    if (!LineByLuid(q.v_RecordId, &vl_Line) || vl_Line == v_OwnIndex) vl_Line = kNone;
  } else {
    // Record number 3 is index position 2. CheckSaveDelete has made sure it lies within the list,
    // and number 0 was handled above as a new card.
    vl_Line = a_smb_SMPBIT[PosOf(q.v_RecordId, 2)];
  }
  const t_smc_TableLine* l = vl_Line == kNone ? nullptr : LineAt(vl_Line);
  if (l == nullptr) {
    SaveErr(SMPB_CAUSE_NOT_FOUND);
    return nullptr;
  }
  v_Line = vl_Line;
  v_Luid = l->v_LUID;
  v_WasUcs2 = LineUcs2(l);
  // The LUID of the stored card replaces whatever the request carried, so the file keeps its
  // number.
  s_Card.v_LUID = v_Luid;
  u8 vl_Mask = 0;
  const u16 vl_OldMelody = l->v_MelodySetting, vl_OldGraphic = l->v_GraphicSetting;
  // Bit 0 stands for a changed melody, bit 1 for a changed picture. Unchanged settings keep their
  // table entry.
  if (!smb4_406SettingIdentical(SMPB_MELODY, vl_OldMelody, &s_Card)) vl_Mask |= 1;
  if (!smb4_406SettingIdentical(SMPB_GRAPHIC, vl_OldGraphic, &s_Card)) vl_Mask |= 2;
  // The empty check comes before the table changes, so a refused card leaves the association
  // tables as they were.
  t_smb_RecordSmartMapi vl_Probe = s_Card;
  u16 vl_Len;
  if (smb2_14EncodingMapiToFmm(&vl_Probe, &vl_Len, a_Encoded, 0) == SMPB_EMPTY) {
    SaveErr(SMPB_CAUSE_EMPTY);
    return nullptr;
  }
  // The old entries are given up before the card is encoded with its new settings, using values
  // copied from the line earlier.
  if (vl_Mask & 1) smb4_405DeleteSettingInRam(SMPB_MELODY, vl_OldMelody);
  if (vl_Mask & 2) smb4_405DeleteSettingInRam(SMPB_GRAPHIC, vl_OldGraphic);
  smb2_14EncodingMapiToFmm(&s_Card, &v_EncodedLength, a_Encoded, vl_Mask);
  SpaCard(MAPI_SPA_MODIFY_REQ, v_Luid);
  return a_smb_Modify;
}

const t_OperationDescriptor* CreateCard() {
  SpaCard(MAPI_SPA_CREATE_REQ, v_Luid);
  return nullptr;
}

// The unknown file is gone (or could not be): its card is reported deleted.
const t_OperationDescriptor* CorruptDeleted(t_RtkObject*) {
  // Cleared on either answer, so a file that cannot be deleted does not hold up every later save.
  v_CorruptFileDetect = false;
  ChangeInd(v_CorruptLuid, SMPB_CHANGE_DELETED);
  return CreateCard();
}

const t_OperationDescriptor* Created(t_RtkObject* o) {
  gfl06_06EnSync("app");
  const bool vl_Err = Msg(o)->v_OperationType == spa_Err(MAPI_SPA_CREATE_REQ);
  // Nothing has been entered in the card table or the index at this point, so the operation can
  // end with just an error reply. The setting tables are rolled back when the file was refused.
  if (vl_Err || v_ShutDown) {
    if (vl_Err) {
      smb4_422RollBack(SMPB_MELODY);
      smb4_422RollBack(SMPB_GRAPHIC);
    }
    SaveErr(v_ShutDown ? SMPB_CAUSE_SHUT_DOWN : SMPB_CAUSE_FILE);
    return Done();
  }
  t_smc_TableLine l;
  smb2_21ComputeSPCTLine(&s_Card, v_Luid, v_EncodedLength, &l);
  u16 vl_Line;
  if (smc0_1CreateSPCT(&l, &vl_Line)) {
    SaveErr(SMPB_CAUSE_NO_ROOM);
    return Done();
  }
  const bool vl_Ucs2 = smb2_22IsUcs2Card(&s_Card) != 0;
  u16 vl_Alpha = 1;
  if (v_ListIndex == SMPB_LIST_OWN) {
    v_OwnIndex = vl_Line;
    a_smb_ListConfig[SMPB_LIST_OWN].v_NbFull = 1;
    if (vl_Ucs2) ++a_smb_ListConfig[SMPB_LIST_OWN].v_NbUCS2;
  } else {
    // 255 means the line was added. On any other result the new table line is removed again, so
    // that no card stays in the table without a place in the index.
    if (smb2_1AddSMPBITIndex(vl_Line) != 255) {
      smc0_5DeleteSPCT(vl_Line);
      SaveErr(SMPB_CAUSE_FILE);
      return Done();
    }
    t_smb_ListConfig& c = a_smb_ListConfig[SMPB_LIST_PB];
    // The count has to be raised before PositionOf is called, which searches only the first
    // v_NbFull entries.
    ++c.v_NbFull;
    if (vl_Ucs2) ++c.v_NbUCS2;
    smb2_0SortSMPBIT();
    // Taken after sorting and counted from 1: a card sorted to the front has number 1.
    vl_Alpha = static_cast<u16>(PositionOf(vl_Line) + 1);
  }
  SaveCnf(v_Luid, vl_Alpha);
  ListStatusInd(v_ListIndex);
  if (FromMmi()) ChangeInd(v_Luid, SMPB_CHANGE_CREATED);
  // The requester already has its confirmation; the association tables are written afterwards, and
  // an error there no longer reaches it.
  return WriteTables(SMPB_MELODY);
}

const t_OperationDescriptor* Modified(t_RtkObject* o) {
  const auto* e = reinterpret_cast<const t_spa_MapiSaveErr*>(Msg(o));
  if (Msg(o)->v_OperationType == spa_Err(MAPI_SPA_MODIFY_REQ)) {
    // Causes 1, 2, 3, 5 and 10 of the file store are passed on as "not found", the others as a
    // file error.
    const u8 c = e->v_Cause;
    SaveErr(v_ShutDown ? SMPB_CAUSE_SHUT_DOWN
                       : (c == 1 || c == 2 || c == 3 || c == 5 || c == 10) ? SMPB_CAUSE_NOT_FOUND : SMPB_CAUSE_FILE);
    return Done();
  }
  if (v_ShutDown) {
    SaveErr(SMPB_CAUSE_SHUT_DOWN);
    return Done();
  }
  t_smc_TableLine l;
  smb2_21ComputeSPCTLine(&s_Card, v_Luid, v_EncodedLength, &l);
  // The card keeps its line number, so index entries that refer to it stay valid; only the
  // contents change.
  smc0_4UpdateSPCT(v_Line, &l);
  smb5_2CardChanged(v_Line);
  const bool vl_Ucs2 = smb2_22IsUcs2Card(&s_Card) != 0;
  t_smb_ListConfig& c = a_smb_ListConfig[v_ListIndex];
  // Old form off, new form on: a card that was UCS2 and still is leaves the count as it was.
  if (v_WasUcs2 && c.v_NbUCS2 > 0) --c.v_NbUCS2;
  if (vl_Ucs2) ++c.v_NbUCS2;
  u16 vl_Alpha = 1;
  if (v_ListIndex == SMPB_LIST_PB) {
    // The card moves to its new place in name order.
    const u16 p = PositionOf(v_Line);
    if (p != kNone) {
      // The count is changed with each index call, so that it matches the number of entries at
      // every step.
      smb2_2DelSMPBITIndex(p);
      --c.v_NbFull;
      smb2_1AddSMPBITIndex(v_Line);
      ++c.v_NbFull;
    }
    smb2_0SortSMPBIT();
    vl_Alpha = static_cast<u16>(PositionOf(v_Line) + 1);
  }
  SaveCnf(v_Luid, vl_Alpha);
  ListStatusInd(v_ListIndex);
  if (FromMmi()) ChangeInd(v_Luid, SMPB_CHANGE_MODIFIED);
  return WriteTables(SMPB_MELODY);
}

// ---- Read ------------------------------------------------------------------------------

void ReadErr(u8 vp_Cause) {
  const auto& q = Req<t_smb_MapiReadReq>();
  RecordErr(MAPI_SMPB_READ_ERR, q.v_ListType, q.v_RecordId, vp_Cause);
}

// The lists of the request in order (phonebook, own card).
u8 ListsOf(u16 vp_Type, u8* pp_Lists) {
  // The phonebook always comes before the own card. NextCandidate relies on this rising order to
  // tell searched lists from those still to come.
  u8 n = 0;
  if (vp_Type & SMPB_LT_PHONEBOOK) pp_Lists[n++] = SMPB_LIST_PB;
  if (vp_Type & SMPB_LT_OWN) pp_Lists[n++] = SMPB_LIST_OWN;
  return n;
}

// The search of the read request from position vp_Start of list vp_List:
// the line found and its position.
bool Search(u8 vp_List, u16 vp_Start, u16* pp_Line, u16* pp_Pos) {
  const auto& q = Req<t_smb_MapiReadReq>();
  char s[43];
  std::memcpy(s, q.a_SearchedString, 42);
  // The field may be filled to its last byte, so the copy is one byte longer and ends itself.
  s[42] = 0;
  const u16* idx = a_smb_SMPBIT;
  u16 n = a_smb_ListConfig[SMPB_LIST_PB].v_NbFull;
  if (vp_List == SMPB_LIST_OWN) {
    // The own card is offered as an index with one entry, so the same search functions serve both
    // lists.
    idx = &v_OwnIndex;
    n = v_OwnIndex == kNone ? 0 : 1;
  }
  const u8 t = q.v_ResearchType;
  const bool vl_Single = ListIndex(q.v_ListType) <= 1;
  bool f;
  // Names are searched in a single list only; type 9 searches digits, and everything else,
  // including types 3 to 7 on a combination, searches numbers.
  if (vl_Single && t >= 2 && t <= 7)
    f = smb4_200ManageAlphaResearch(t, s, q.v_Alphabet, vp_Start, n, idx, pp_Pos);
  else if (t == 9)
    f = smb4_201ManageDigitResearch(s, vp_Start, n, idx, pp_Pos);
  else
    f = smb4_202ManagePhoneResearch(s, vp_Start, n, idx, pp_Pos);
  if (f) *pp_Line = idx[*pp_Pos];
  return f;
}

// Reads the card at a line; false when its line cannot be read.
bool ReadCard(u16 vp_Line) {
  const t_smc_TableLine* l = LineAt(vp_Line);
  if (l == nullptr) return false;
  // The file store's answer is matched to its card through v_Line, so a read sent from here must
  // be answered before the next one is started.
  v_Line = vp_Line;
  SpaRead(l->v_FileNumber, l->v_FileSize);
  return true;
}

// Goes on with the search after a candidate; true when a card is being read.
bool NextCandidate() {
  const auto& q = Req<t_smb_MapiReadReq>();
  u8 lists[2] = {};
  const u8 n = ListsOf(q.v_ListType, lists);
  // Resumes just behind the last candidate: after phonebook position 4 the search goes on at 5,
  // and the own card is then searched from 0.
  u16 vl_Start = static_cast<u16>(v_Pos + 1);
  for (u8 i = 0; i < n; ++i) {
    if (lists[i] < v_ListIndex) continue;
    if (lists[i] > v_ListIndex) vl_Start = 0;
    u16 vl_Line, vl_Pos;
    // A search that wraps to the start has nothing further to give.
    while (Search(lists[i], vl_Start, &vl_Line, &vl_Pos) && vl_Pos >= vl_Start) {
      v_ListIndex = lists[i];
      v_Pos = vl_Pos;
      if (ReadCard(vl_Line)) return true;
      // A line that cannot be read is stepped over. The start grows each time, so the loop ends.
      vl_Start = static_cast<u16>(vl_Pos + 1);
    }
  }
  return false;
}

void ReadCnf(const t_smb_RecordSmartMapi& c, u16 vp_Pos, u8 vp_List) {
  const auto& q = Req<t_smb_MapiReadReq>();
  t_smb_MapiReadCnf r{};
  r.s_Record = c;
  r.v_ListType = q.v_ListType;
  r.v_RecordId = q.v_RecordId;
  r.v_RecordIdAlpha = vp_List == SMPB_LIST_OWN ? 1 : static_cast<u16>(vp_Pos + 1);
  // For a combined request this tells which of the lists the card came from.
  r.v_ListTypeNotCombined = vp_List == SMPB_LIST_OWN ? SMPB_LT_OWN : SMPB_LT_PHONEBOOK;
  r.v_ResearchType = q.v_ResearchType;
  r.v_Alphabet = q.v_Alphabet;
  std::memcpy(r.a_SearchedString, q.a_SearchedString, sizeof r.a_SearchedString);
  Answer(MAPI_SMPB_READ_CNF, r);
}

// Common part of read, read next and read previous; vp_Step is 0, 1 or -1. It answers errors
// itself and stays in the ready state, or sends a file read and moves to the read state.
const t_OperationDescriptor* StartRead(t_RtkObject* o, int vp_Step) {
  Keep(o);
  auto& q = Req<t_smb_MapiReadReq>();
  v_SearchMode = 0;
  if (Msg(o)->v_Length < sizeof q) {
    ReadErr(SMPB_CAUSE_INCORRECT);
    return nullptr;
  }
  q.a_SearchedString[41] = 0;
  if (vp_Step != 0) {
    // Next and previous: an empty string and a number that can be stepped.
    if (q.a_SearchedString[0] != 0 || (vp_Step > 0 && q.v_RecordId == 0xFFFF) || (vp_Step < 0 && q.v_RecordId == 0)) {
      ReadErr(SMPB_CAUSE_INCORRECT);
      return nullptr;
    }
    q.v_RecordId = static_cast<u16>(q.v_RecordId + vp_Step);
  }
  const u8 l0 = ListIndex(q.v_ListType);
  if (q.v_ResearchType == 9 && l0 <= 1) {
    u16 r = static_cast<u16>(q.v_RecordId - 1);
    // For a digit search, number 0 or one past the list starts again at the front instead of being
    // refused by CheckRead.
    if (q.v_RecordId == 0 || r >= a_smb_ListConfig[l0].v_NbFull) r = 0;
    q.v_RecordId = r;
  }
  v_BestQuality = 0;
  v_BestPos = kNone;
  if (!CheckRead(q)) {
    ReadErr(SMPB_CAUSE_INCORRECT);
    return nullptr;
  }
  u8 lists[2] = {};
  const u8 n = ListsOf(q.v_ListType, lists);
  // One unloaded list refuses the whole request, even if the other could have given a card.
  for (u8 i = 0; i < n; ++i)
    if (!Loaded(lists[i])) {
      ReadErr(SMPB_CAUSE_NOT_LOADED);
      return nullptr;
    }
  const u8 t = q.v_ResearchType;
  const bool vl_Empty = q.a_SearchedString[0] == 0;
  u16 vl_Line = kNone;
  v_ListIndex = lists[0];
  v_Pos = 0;
  // Direct reads need no search: one list, with either a bare position or a LUID. CardRead repeats
  // this test, so the two have to stay the same.
  if (l0 <= 1 && ((t == 2 && vl_Empty) || t == 10)) {
    if (l0 == SMPB_LIST_OWN) {
      // There is at most one own card, so the record number is not used to find it.
      vl_Line = v_OwnIndex;
    } else if (t == 10) {
      if (!LineByLuid(q.v_RecordId, &vl_Line) || vl_Line == v_OwnIndex) vl_Line = kNone;
      if (vl_Line != kNone) v_Pos = PositionOf(vl_Line);
    } else {
      v_Pos = PosOf(q.v_RecordId, t);
      vl_Line = a_smb_SMPBIT[v_Pos];
    }
    if (vl_Line == kNone || !ReadCard(vl_Line)) {
      ReadErr(SMPB_CAUSE_NOT_FOUND);
      return nullptr;
    }
    return a_smb_Read;
  }
  // A phonebook search starts at the card the number names, so number 3 starts at position 2.
  // 0xFFFF, the own card and combinations start at 0.
  const u16 vl_Start = l0 == SMPB_LIST_PB && q.v_RecordId != 0xFFFF ? PosOf(q.v_RecordId, t) : 0;
  for (u8 i = 0; i < n; ++i) {
    u16 vl_Pos;
    if (Search(lists[i], l0 <= 1 ? vl_Start : 0, &vl_Line, &vl_Pos)) {
      v_ListIndex = lists[i];
      v_Pos = vl_Pos;
      // A hit whose line cannot be read does not end the request; the next list is tried.
      if (ReadCard(vl_Line)) return a_smb_Read;
    }
  }
  ReadErr(SMPB_CAUSE_NOT_FOUND);
  return nullptr;
}

const t_OperationDescriptor* ReadReq(t_RtkObject* o) { return StartRead(o, 0); }
const t_OperationDescriptor* ReadNextReq(t_RtkObject* o) { return StartRead(o, 1); }
const t_OperationDescriptor* ReadPrevReq(t_RtkObject* o) { return StartRead(o, -1); }

const t_OperationDescriptor* SearchCardRead(bool vp_Ok);

const t_OperationDescriptor* CardRead(t_RtkObject* o) {
  const bool vl_Ok = Msg(o)->v_OperationType == spa_Cnf(MAPI_SPA_READ_REQ);
  const t_smc_TableLine* l = LineAt(v_Line);
  const bool vl_Decoded =
      vl_Ok && l != nullptr && smb2_13EncodingFmmToMapi(a_ReadBuf, l->v_FileSize, &s_Card) == SMPB_DONE;
  // The searches by setting and e-mail wait in the same state as ordinary reads; v_SearchMode
  // tells them apart.
  if (v_SearchMode != 0) return SearchCardRead(vl_Decoded);
  const auto& q = Req<t_smb_MapiReadReq>();
  const u8 t = q.v_ResearchType;
  const bool vl_Direct = ListIndex(q.v_ListType) <= 1 && ((t == 2 && q.a_SearchedString[0] == 0) || t == 10);
  if (!vl_Decoded) {
    // A searched card that does not decode is skipped in favour of the next candidate. When none
    // is left, a type 1 search can still answer with an earlier match. A direct read has no
    // alternative and fails.
    if (vl_Direct || !NextCandidate()) {
      if (t == 1 && v_BestPos != kNone) {
        ReadCnf(s_Best, v_BestPos, v_BestList);
      } else {
        ReadErr(SMPB_CAUSE_NOT_FOUND);
      }
      return Done();
    }
    return nullptr;
  }
  // Outside type 1, the first card found that can be read is the answer.
  if (t != 1) {
    ReadCnf(s_Card, v_Pos, v_ListIndex);
    return Done();
  }
  // Best match: the marked slots compared in full, without "+".
  const char* s = q.a_SearchedString[0] == '+' ? q.a_SearchedString + 1 : q.a_SearchedString;
  for (u8 k = 0; k < 3; ++k) {
    // The marks belong to the search that gave this card, so they are used before NextCandidate
    // searches again.
    if (a_smb_PhoneFound[k] != 1) continue;
    const char* n = s_Card.a_Number[k].s_PhoneNum.a_PhoneNumber;
    if (n[0] == '+') ++n;
    const u8 vl_Q = upv3_30CmpPhoneNumber(n, s, 0);
    // Only a strictly better match replaces the kept one: qualities 1, 2, 2 keep the second card,
    // the earlier of the two equals.
    if (vl_Q > v_BestQuality) {
      v_BestQuality = vl_Q;
      v_BestPos = v_Pos;
      v_BestList = v_ListIndex;
      s_Best = s_Card;
    }
  }
  // A type 1 read goes through every candidate in this way and answers only after the last.
  if (NextCandidate()) return nullptr;
  if (v_BestPos == kNone) {
    ReadErr(SMPB_CAUSE_NOT_FOUND);
  } else {
    ReadCnf(s_Best, v_BestPos, v_BestList);
  }
  return Done();
}

// ---- Searches by setting and e-mail ----------------------------------------------------

const t_OperationDescriptor* SettingReq(t_RtkObject* o) {
  Keep(o);
  const auto& q = Req<t_smb_MapiSearchBySettingValueReq>();
  u16 vl_Pos = 0, vl_Count = 0;
  char f[SMPB_FILE_NAME_SIZE];
  std::memcpy(f, q.a_SettingFilename, sizeof f);
  // The file name is ended in the copy, whatever the request holds in its last byte.
  f[sizeof f - 1] = 0;
  const u8 r = Msg(o)->v_Length < sizeof q ? u8{SMPB_CAUSE_EMPTY}
                                            : smb4_205SearchBySettingValue(q.v_TypeOfSearch, q.v_Setting,
                                                                           q.v_ApplicationId, f, q.v_RecordId,
                                                                           &vl_Pos, &vl_Count);
  // 0xFF means found; any other value is the cause to report.
  if (r != 0xFF) {
    t_smb_MapiSearchErr e{};
    e.v_TypeOfSearch = q.v_TypeOfSearch;
    e.v_Setting = q.v_Setting;
    e.v_Cause = r;
    e.v_CauseSelect = SMPB_CAUSE_SELECT;
    Answer(MAPI_SMPB_SEARCH_BY_SETTING_VALUE_ERR, e);
    return nullptr;
  }
  s_LastSettingCnf = {};
  s_LastSettingCnf.v_TypeOfSearch = q.v_TypeOfSearch;
  s_LastSettingCnf.v_Setting = q.v_Setting;
  s_LastSettingCnf.v_RecordId = q.v_RecordId;
  // Index position turned into a record number counted from 1.
  s_LastSettingCnf.v_PhysRecordId = static_cast<u16>(vl_Pos + 1);
  s_LastSettingCnf.v_NumberOfRecord = vl_Count;
  v_SearchMode = 1;
  if (!ReadCard(a_smb_SMPBIT[vl_Pos])) return SearchCardRead(false);
  return a_smb_Read;
}

const t_OperationDescriptor* EmailReq(t_RtkObject* o) {
  Keep(o);
  auto& q = Req<t_smb_MapiSearchByEmailReq>();
  u16 vl_Line = 0;
  // The first byte of the address field is its length. It must fit in the rest of the field, or
  // the search would read past it.
  const u8 n = static_cast<u8>(q.a_SearchedEmailAddress[0]);
  const u8 r = Msg(o)->v_Length < sizeof q || n > sizeof q.a_SearchedEmailAddress - 1
                   ? u8{SMPB_CAUSE_EMPTY}
                   : smb4_210SearchByEmail(q.v_SearchEmailId, q.a_SearchedEmailAddress, q.v_CurrentRecordIndex,
                                           &vl_Line);
  if (r != 0xFF) {
    t_smb_MapiSearchErr e{};
    e.v_TypeOfSearch = q.v_SearchEmailId;
    e.v_CurrentRecordIndex = q.v_CurrentRecordIndex;
    e.v_Cause = r;
    e.v_CauseSelect = SMPB_CAUSE_SELECT;
    Answer(MAPI_SMPB_SEARCH_BY_EMAIL_ERR, e);
    return nullptr;
  }
  s_LastEmailCnf = {};
  s_LastEmailCnf.v_CurrentRecordIndex = vl_Line;
  s_LastEmailCnf.v_SearchEmailId = q.v_SearchEmailId;
  // One byte less than the field is copied, so the last byte stays 0 from the line that cleared
  // the structure.
  std::memcpy(s_LastEmailCnf.a_Reserved, q.a_SearchedEmailAddress, sizeof s_LastEmailCnf.a_Reserved - 1);
  v_SearchMode = 2;
  if (!ReadCard(vl_Line)) return SearchCardRead(false);
  return a_smb_Read;
}

const t_OperationDescriptor* SearchCardRead(bool vp_Ok) {
  const u8 m = v_SearchMode;
  // Cleared before answering, so that the next file read is treated as an ordinary one.
  v_SearchMode = 0;
  if (m == 1) {
    if (vp_Ok) {
      s_LastSettingCnf.s_Record = s_Card;
      To(PROCESS_MMI, MAPI_SMPB_SEARCH_BY_SETTING_VALUE_CNF, s_LastSettingCnf);
    } else {
      t_smb_MapiSearchErr e{};
      e.v_TypeOfSearch = s_LastSettingCnf.v_TypeOfSearch;
      e.v_Setting = s_LastSettingCnf.v_Setting;
      To(PROCESS_MMI, MAPI_SMPB_SEARCH_BY_SETTING_VALUE_ERR, e);
    }
  } else if (vp_Ok) {
    s_LastEmailCnf.s_Record = s_Card;
    To(PROCESS_MMI, MAPI_SMPB_SEARCH_BY_EMAIL_CNF, s_LastEmailCnf);
  } else {
    // The card of the address cannot be read: not found.
    t_smb_MapiSearchErr e{};
    e.v_TypeOfSearch = s_LastEmailCnf.v_SearchEmailId;
    e.v_CurrentRecordIndex = s_LastEmailCnf.v_CurrentRecordIndex;
    e.v_Cause = 0;
    e.v_CauseSelect = SMPB_CAUSE_SELECT;
    Answer(MAPI_SMPB_SEARCH_BY_EMAIL_ERR, e);
  }
  return Done();
}

// ---- Delete ------------------------------------------------------------------------------

void DeleteErr(u8 vp_Cause) {
  const auto& q = Req<t_smb_MapiDeleteReq>();
  RecordErr(MAPI_SMPB_DELETE_ERR, q.v_ListType, q.v_RecordId, vp_Cause);
}

bool DeleteFileOf(u16 vp_Line) {
  const t_smc_TableLine* l = LineAt(vp_Line);
  if (l == nullptr) return false;
  // The line and LUID are kept for Deleted, since the card they name must still be taken out of
  // the store when the answer arrives.
  v_Line = vp_Line;
  v_Luid = l->v_LUID;
  t_spa_Filename f;
  FileName(l->v_FileNumber, f);
  SpaDelete(f, AppIdOf(l->v_FileNumber));
  return true;
}

const t_OperationDescriptor* DeleteReq(t_RtkObject* o) {
  Keep(o);
  const auto& q = Req<t_smb_MapiDeleteReq>();
  if (Msg(o)->v_Length < sizeof q || !CheckSaveDelete(q.v_ListType, q.v_RecordId, q.v_ResearchType)) {
    DeleteErr(SMPB_CAUSE_INCORRECT);
    return nullptr;
  }
  v_ListIndex = ListIndex(q.v_ListType);
  v_DeleteAll = false;
  v_AbortDeleteAll = false;
  smb4_423ResetMarkers(SMPB_MELODY);
  smb4_423ResetMarkers(SMPB_GRAPHIC);
  u16 vl_Line = kNone;
  if (v_ListIndex == SMPB_LIST_OWN) {
    vl_Line = v_OwnIndex;
  } else if (q.v_ResearchType == 10) {
    if (!LineByLuid(q.v_RecordId, &vl_Line) || vl_Line == v_OwnIndex) vl_Line = kNone;
  } else if (q.v_RecordId == 0) {
    // Number 0 with type 2 deletes every phonebook card, one file at a time. Here the first is
    // sent; Deleted sends the others.
    v_DeleteAll = true;
    v_NbChanged = 0;
    vl_Line = a_smb_ListConfig[SMPB_LIST_PB].v_NbFull == 0 ? kNone : a_smb_SMPBIT[0];
    if (vl_Line == kNone) {
      // Nothing to delete.
      const auto& d = Req<t_smb_MapiDeleteReq>();
      t_smb_MapiDeleteReq c{};
      c.v_ListType = d.v_ListType;
      c.v_ResearchType = d.v_ResearchType;
      // An empty phonebook is confirmed at once as a success, with no file request and no change
      // of state.
      Answer(MAPI_SMPB_DELETE_CNF, c);
      return nullptr;
    }
  } else {
    vl_Line = a_smb_SMPBIT[PosOf(q.v_RecordId, 2)];
  }
  if (vl_Line == kNone || !DeleteFileOf(vl_Line)) {
    DeleteErr(SMPB_CAUSE_NOT_FOUND);
    return nullptr;
  }
  // Turned on again in Deleted: after the one card, or after the last card of a delete-all.
  gfl06_05DisSync("app");
  return a_smb_Delete;
}

// Takes the card of v_Line out of the store.
void Remove(bool vp_Tables) {
  const t_smc_TableLine* l = LineAt(v_Line);
  if (l == nullptr) return;
  // Read first, because the flags are gone once the line is deleted below.
  const bool vl_Ucs2 = LineUcs2(l);
  // A delete-all leaves the entries alone card by card; Deleted resets the whole tables at the end
  // if no card refers to them.
  if (vp_Tables) {
    smb4_405DeleteSettingInRam(SMPB_MELODY, l->v_MelodySetting);
    smb4_405DeleteSettingInRam(SMPB_GRAPHIC, l->v_GraphicSetting);
  }
  if (v_Line == v_OwnIndex) {
    t_smb_ListConfig& c = a_smb_ListConfig[SMPB_LIST_OWN];
    if (vl_Ucs2 && c.v_NbUCS2 > 0) --c.v_NbUCS2;
    c.v_NbFull = 0;
    v_OwnIndex = kNone;
  } else {
    t_smb_ListConfig& c = a_smb_ListConfig[SMPB_LIST_PB];
    if (vl_Ucs2 && c.v_NbUCS2 > 0) --c.v_NbUCS2;
    const u16 p = PositionOf(v_Line);
    if (p != kNone) {
      smb2_2DelSMPBITIndex(p);
      --c.v_NbFull;
    }
  }
  // The line is freed after its index entry is gone, so the index never names a free line. The
  // call lists are then told that the line changed.
  smc0_5DeleteSPCT(v_Line);
  smb5_2CardChanged(v_Line);
}

void DeleteCnf(t_OperationType op) {
  const auto& q = Req<t_smb_MapiDeleteReq>();
  t_smb_MapiDeleteReq c{};
  c.v_ListType = q.v_ListType;
  c.v_RecordId = q.v_RecordId;
  c.v_ResearchType = q.v_ResearchType;
  Answer(op, c);
}

const t_OperationDescriptor* Deleted(t_RtkObject* o) {
  const bool vl_Ok = Msg(o)->v_OperationType == spa_Cnf(MAPI_SPA_DELETE_REQ);
  if (!v_DeleteAll) {
    // The card leaves the store even when the file store reports an error; the requester then gets
    // "not found" instead of the confirmation.
    Remove(true);
    gfl06_06EnSync("app");
    if (vl_Ok) {
      DeleteCnf(MAPI_SMPB_DELETE_CNF);
    } else {
      DeleteErr(SMPB_CAUSE_NOT_FOUND);
    }
    ListStatusInd(v_ListIndex);
    if (FromMmi()) ChangeInd(v_Luid, SMPB_CHANGE_DELETED);
    return WriteTables(SMPB_MELODY);
  }
  if (v_NbChanged < SMPB_CHANGE_LIST) {
    // A failed deletion still takes a place in the list, marked with 0xFFFF and 0xFF in place of a
    // LUID and a change code.
    a_ChangeLuid[v_NbChanged] = vl_Ok ? v_Luid : 0xFFFF;
    a_Change[v_NbChanged] = vl_Ok ? SMPB_CHANGE_DELETED : 0xFF;
    ++v_NbChanged;
  }
  Remove(false);
  t_smb_ListConfig& c = a_smb_ListConfig[SMPB_LIST_PB];
  while (c.v_NbFull > 0 && !v_AbortDeleteAll && !v_ShutDown) {
    // The front entry is taken each time, since the card before it has been removed from the
    // index. One request is sent and the state is kept until its answer.
    if (DeleteFileOf(a_smb_SMPBIT[0])) return nullptr;
    // An entry whose line cannot be read is dropped from the index; otherwise the loop would meet
    // it again without end.
    smb2_2DelSMPBITIndex(0);
    --c.v_NbFull;
  }
  gfl06_06EnSync("app");
  // An abort is answered with its own confirmation, in place of the one for the delete.
  if (v_AbortDeleteAll) {
    v_AbortDeleteAll = false;
    Answer(MAPI_SMPB_ABORT_DELETE_ALL_CNF, t_upv_AppiMsgHeader{});
  } else {
    DeleteCnf(MAPI_SMPB_DELETE_CNF);
  }
  ListStatusInd(SMPB_LIST_PB);
  if (FromMmi()) smb0_11ChangeListInd(a_ChangeLuid, a_Change, 0, v_NbChanged);
  // The tables are emptied once no card is left that names an entry (an
  // aborted delete-all keeps the entries of the cards that remain).
  const t_smc_TableLine* own = v_OwnIndex == kNone ? nullptr : LineAt(v_OwnIndex);
  for (u8 t = 0; t < 2; ++t) {
    const u16 vl_OwnValue = own == nullptr ? 0xFFFF : t == 0 ? own->v_MelodySetting : own->v_GraphicSetting;
    // The own card also uses the tables. 0xFFFF is no setting and 0x0C12 does not point into the
    // table, so both allow emptying it; 0xF002 refers to an entry and keeps it.
    if (c.v_NbFull == 0 && (vl_OwnValue == 0xFFFF || (vl_OwnValue & 0xF000) != 0xF000)) {
      smb4_399InitSettingTable(t);
      a_ForceWrite[t] = true;
    }
  }
  return WriteTables(SMPB_MELODY);
}

const t_OperationDescriptor* AbortDeleteAll(t_RtkObject*) {
  // Has an effect only during a delete-all, and only once the deletion under way has been
  // answered. Cards already deleted stay deleted.
  v_AbortDeleteAll = v_DeleteAll;
  return nullptr;
}

// ---- Table helpers -------------------------------------------------------------------

const t_OperationDescriptor* MelodyWritten(t_RtkObject* o) { return TableWritten(o, SMPB_MELODY); }
const t_OperationDescriptor* GraphicWritten(t_RtkObject* o) { return TableWritten(o, SMPB_GRAPHIC); }

// Declared ahead because the ready table names it, while its body needs the list of all tables,
// which comes after them.
const t_OperationDescriptor* Unexpected(t_RtkObject* o);
}  // namespace

// Sends copies of the LUIDs and codes in allocated memory. With pp_Codes null every record gets
// vp_AllCodes; with no records nothing is sent. If either allocation fails, no message goes out
// and the other block is released.
void smb0_11ChangeListInd(const u16* pp_Luids, const u8* pp_Codes, u8 vp_AllCodes, u8 vp_Nb) {
  if (vp_Nb == 0) return;
  auto* luids = static_cast<u16*>(RtkGetMemory(static_cast<u16>(sizeof(u16) * vp_Nb)));
  auto* codes = static_cast<u8*>(RtkGetMemory(vp_Nb));
  if (luids != nullptr && codes != nullptr) {
    std::memcpy(luids, pp_Luids, sizeof(u16) * vp_Nb);
    if (pp_Codes != nullptr)
      std::memcpy(codes, pp_Codes, vp_Nb);
    else
      std::memset(codes, vp_AllCodes, vp_Nb);
    t_smb_MapiSynchroChangeRecordListInd i{};
    i.p_RecordLUID = luids;
    i.p_Change = codes;
    i.v_NumberOfRecords = vp_Nb;
    // Once sent, the two blocks belong to the receiver. Clearing the pointers keeps them from
    // being released below; a failed send leaves them to be released here.
    if (rtk_SendMsg(smb_Me(), rtk_MakeIdentity(0, PROCESS_IRMC), MAPI_SMPB_SYNCHRO_CHANGE_RECORD_LIST_IND, i))
      luids = nullptr, codes = nullptr;
  }
  if (luids != nullptr) RtkReleaseMemory(luids);
  if (codes != nullptr) RtkReleaseMemory(codes);
}

#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
// For handlers that choose the next state themselves by the table they return; ROW names no next
// state.
#define ROW_TO(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, static_cast<t_OperationType>(op)}
#define ROW_GO(op, fn, next) {{fn}, next, static_cast<t_OperationType>(op)}
#define DEFER_ALL {{.p_OpTypeToMemorize = nullptr}, nullptr, RTK_OP_SAVE}

// Serves both instances: the request side waits here for the SIM message and the load result,
// while the loader is started from here by MOBI_FMM_MGF_INIT_REQ.
const t_OperationDescriptor ar_smb_Init[] = {
    ROW(APPI_ACC_SIM_CARD_IN_IND, SimInd),
    ROW(APPI_ACC_SIM_CARD_OUT_IND, SimInd),
    ROW_TO(MOBI_FMM_MGF_INIT_CNF, InitCnf),
    ROW(MAPI_SMPB_SERVICES_REQ, ServicesReq),
    ROW_TO(spa_Cnf(MAPI_SPA_CREATE_REQ), OwnCreated),
    ROW_TO(spa_Err(MAPI_SPA_CREATE_REQ), OwnCreated),
    ROW(MAPI_MEA_SHUT_DOWN_APPLI_REQ, NoteShutDown),
    ROW_TO(MOBI_FMM_MGF_INIT_REQ, LoaderStart),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

const t_OperationDescriptor a_smb_InitInterface[] = {
    ROW(MAPI_MEA_GET_APPLICATION_PATH_CNF, PathCnf),
    ROW_TO(MAPI_MEA_GET_APPLICATION_PATH_ERR, PathErr),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

const t_OperationDescriptor a_smb_InterfaceReady[] = {
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

// The state where new requests are taken up. It has no DEFER_ALL row: a message without a row goes
// to Unexpected. An abort of a complete copy that comes after the copy has ended is simply
// dropped.
const t_OperationDescriptor a_smb_Ready[] = {
    ROW(MAPI_SMPB_SERVICES_REQ, ServicesReq),
    ROW(MAPI_SMPB_LIST_STATUS_REQ, ListStatusReq),
    ROW(MAPI_SMPB_LAST_LUID_USED_REQ, LastLuidReq),
    ROW_TO(MAPI_SMPB_SAVE_REQ, SaveReq),
    ROW_TO(MAPI_SMPB_READ_REQ, ReadReq),
    ROW_TO(MAPI_SMPB_READ_NEXT_REQ, ReadNextReq),
    ROW_TO(MAPI_SMPB_READ_PREV_REQ, ReadPrevReq),
    ROW_TO(MAPI_SMPB_DELETE_REQ, DeleteReq),
    ROW_TO(MAPI_SMPB_SEARCH_BY_SETTING_VALUE_REQ, SettingReq),
    ROW_TO(MAPI_SMPB_SEARCH_BY_EMAIL_REQ, EmailReq),
    ROW_TO(MAPI_SMPB_COPY_TO_SIM_REQ, smb6_1CopyToSimReq),
    ROW_TO(MAPI_SMPB_COPY_TO_PHONE_REQ, smb6_0CopyToPhoneReq),
    ROW_TO(MAPI_SMPB_COPY_OWN_REQ, smb6_3CopyOwnReq),
    ROW_TO(MAPI_SMPB_COMPLETE_COPY_REQ, smb6_2CompleteCopyReq),
    ROW(MAPI_SMPB_ABORT_COMPLETE_COPY_REQ, nullptr),
    ROW(MAPI_SMPB_LIST_STATUS_CL_REQ, smb5_23ListStatusClReq),
    ROW_TO(MAPI_SMPB_SAVE_CL_REQ, smb5_20SaveClReq),
    ROW_TO(MAPI_SMPB_READ_CL_REQ, smb5_21ReadClReq),
    ROW(MAPI_SMPB_DELETE_CL_REQ, smb5_22DeleteClReq),
    ROW_TO(MAPI_SMPB_ACTIVATION_REQ, smb5_24ActivationReq),
    ROW(APPI_ACC_SIM_CARD_IN_IND, SimInReady),
    ROW(APPI_ACC_SIM_CARD_OUT_IND, nullptr),
    ROW_TO(MAPI_MEA_SHUT_DOWN_APPLI_REQ, ShutDownReady),
    ROW(RTK_OP_DEFAULT, Unexpected),
};

// The delete answers concern the corrupt file that is removed ahead of the new card.
const t_OperationDescriptor a_smb_Create[] = {
    ROW_TO(spa_Cnf(MAPI_SPA_CREATE_REQ), Created),
    ROW_TO(spa_Err(MAPI_SPA_CREATE_REQ), Created),
    ROW(spa_Cnf(MAPI_SPA_DELETE_REQ), CorruptDeleted),
    ROW(spa_Err(MAPI_SPA_DELETE_REQ), CorruptDeleted),
    ROW(MAPI_MEA_SHUT_DOWN_APPLI_REQ, NoteShutDown),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

const t_OperationDescriptor a_smb_Read[] = {
    ROW_TO(spa_Cnf(MAPI_SPA_READ_REQ), CardRead),
    ROW_TO(spa_Err(MAPI_SPA_READ_REQ), CardRead),
    ROW(MAPI_MEA_SHUT_DOWN_APPLI_REQ, NoteShutDown),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

const t_OperationDescriptor a_smb_Modify[] = {
    ROW_TO(spa_Cnf(MAPI_SPA_MODIFY_REQ), Modified),
    ROW_TO(spa_Err(MAPI_SPA_MODIFY_REQ), Modified),
    ROW(MAPI_MEA_SHUT_DOWN_APPLI_REQ, NoteShutDown),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

// The abort has its own row; held back with the other messages, it would be seen only after the
// last card was deleted.
const t_OperationDescriptor a_smb_Delete[] = {
    ROW_TO(spa_Cnf(MAPI_SPA_DELETE_REQ), Deleted),
    ROW_TO(spa_Err(MAPI_SPA_DELETE_REQ), Deleted),
    ROW(MAPI_MEA_SHUT_DOWN_APPLI_REQ, NoteShutDown),
    ROW(MAPI_SMPB_ABORT_DELETE_ALL_REQ, AbortDeleteAll),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

// No shut-down row here or in the picture table: the request is held back and answered by
// ShutDownReady once the tables are written.
const t_OperationDescriptor a_smb_Melody[] = {
    ROW_TO(spa_Cnf(MAPI_SPA_MODIFY_REQ), MelodyWritten),
    ROW_TO(spa_Err(MAPI_SPA_MODIFY_REQ), MelodyWritten),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

const t_OperationDescriptor a_smb_Graphic[] = {
    ROW_TO(spa_Cnf(MAPI_SPA_MODIFY_REQ), GraphicWritten),
    ROW_TO(spa_Err(MAPI_SPA_MODIFY_REQ), GraphicWritten),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

// Services can still be asked for while the call lists load, before they are announced.
const t_OperationDescriptor a_smb_EepromTableOrderInit[] = {
    ROW_TO(MOBI_FMM_READ_BLOCKNAME_CNF, smb5_30OrderTableRead),
    ROW(MAPI_SMPB_SERVICES_REQ, ServicesReq),
    ROW(MAPI_MEA_SHUT_DOWN_APPLI_REQ, NoteShutDown),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

const t_OperationDescriptor a_smb_SaveCL[] = {
    ROW_TO(MOBI_FMM_READ_BLOCKNAME_CNF, smb5_31SaveBlockRead),
    ROW_TO(spa_Cnf(MAPI_SPA_READ_REQ), smb5_32SaveCardRead),
    ROW_TO(spa_Err(MAPI_SPA_READ_REQ), smb5_32SaveCardRead),
    ROW(MAPI_MEA_SHUT_DOWN_APPLI_REQ, NoteShutDown),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

const t_OperationDescriptor a_smb_ReadCL[] = {
    ROW_TO(MOBI_FMM_READ_BLOCKNAME_CNF, smb5_33ReadBlockRead),
    ROW_TO(spa_Cnf(MAPI_SPA_READ_REQ), smb5_34ReadCardRead),
    ROW_TO(spa_Err(MAPI_SPA_READ_REQ), smb5_34ReadCardRead),
    ROW(MAPI_MEA_SHUT_DOWN_APPLI_REQ, NoteShutDown),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

// All answers of the copy operations, from the SIM side and from the file store, go to one
// handler, which has to tell them apart itself.
const t_OperationDescriptor a_smb_SIMToPhone[] = {
    ROW_TO(APPI_DIR_LIST_STATUS_CNF, smb6_10CopyEvent),
    ROW_TO(APPI_DIR_LIST_STATUS_ERR, smb6_10CopyEvent),
    ROW_TO(APPI_DIR_READ_CNF, smb6_10CopyEvent),
    ROW_TO(APPI_DIR_READ_ERR, smb6_10CopyEvent),
    ROW_TO(APPI_DIR_SAVE_CNF, smb6_10CopyEvent),
    ROW_TO(APPI_DIR_SAVE_ERR, smb6_10CopyEvent),
    ROW_TO(spa_Cnf(MAPI_SPA_CREATE_REQ), smb6_10CopyEvent),
    ROW_TO(spa_Err(MAPI_SPA_CREATE_REQ), smb6_10CopyEvent),
    ROW_TO(spa_Cnf(MAPI_SPA_READ_REQ), smb6_10CopyEvent),
    ROW_TO(spa_Err(MAPI_SPA_READ_REQ), smb6_10CopyEvent),
    ROW_TO(spa_Cnf(MAPI_SPA_DELETE_REQ), smb6_10CopyEvent),
    ROW_TO(spa_Err(MAPI_SPA_DELETE_REQ), smb6_10CopyEvent),
    ROW(MAPI_MEA_SHUT_DOWN_APPLI_REQ, NoteShutDown),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

const t_OperationDescriptor a_smb_PhoneToSIM[] = {
    ROW_TO(APPI_DIR_LIST_STATUS_CNF, smb6_10CopyEvent),
    ROW_TO(APPI_DIR_LIST_STATUS_ERR, smb6_10CopyEvent),
    ROW_TO(APPI_DIR_READ_CNF, smb6_10CopyEvent),
    ROW_TO(APPI_DIR_READ_ERR, smb6_10CopyEvent),
    ROW_TO(APPI_DIR_SAVE_CNF, smb6_10CopyEvent),
    ROW_TO(APPI_DIR_SAVE_ERR, smb6_10CopyEvent),
    ROW_TO(spa_Cnf(MAPI_SPA_CREATE_REQ), smb6_10CopyEvent),
    ROW_TO(spa_Err(MAPI_SPA_CREATE_REQ), smb6_10CopyEvent),
    ROW_TO(spa_Cnf(MAPI_SPA_READ_REQ), smb6_10CopyEvent),
    ROW_TO(spa_Err(MAPI_SPA_READ_REQ), smb6_10CopyEvent),
    ROW_TO(spa_Cnf(MAPI_SPA_DELETE_REQ), smb6_10CopyEvent),
    ROW_TO(spa_Err(MAPI_SPA_DELETE_REQ), smb6_10CopyEvent),
    ROW(MAPI_MEA_SHUT_DOWN_APPLI_REQ, NoteShutDown),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

// Same rows as the other copies plus the abort, which must get through while the copy is running.
const t_OperationDescriptor a_smb_CompleteCopy[] = {
    ROW_TO(APPI_DIR_LIST_STATUS_CNF, smb6_10CopyEvent),
    ROW_TO(APPI_DIR_LIST_STATUS_ERR, smb6_10CopyEvent),
    ROW_TO(APPI_DIR_READ_CNF, smb6_10CopyEvent),
    ROW_TO(APPI_DIR_READ_ERR, smb6_10CopyEvent),
    ROW_TO(APPI_DIR_SAVE_CNF, smb6_10CopyEvent),
    ROW_TO(APPI_DIR_SAVE_ERR, smb6_10CopyEvent),
    ROW_TO(spa_Cnf(MAPI_SPA_CREATE_REQ), smb6_10CopyEvent),
    ROW_TO(spa_Err(MAPI_SPA_CREATE_REQ), smb6_10CopyEvent),
    ROW_TO(spa_Cnf(MAPI_SPA_READ_REQ), smb6_10CopyEvent),
    ROW_TO(spa_Err(MAPI_SPA_READ_REQ), smb6_10CopyEvent),
    ROW_TO(spa_Cnf(MAPI_SPA_DELETE_REQ), smb6_10CopyEvent),
    ROW_TO(spa_Err(MAPI_SPA_DELETE_REQ), smb6_10CopyEvent),
    ROW(MAPI_MEA_SHUT_DOWN_APPLI_REQ, NoteShutDown),
    ROW(MAPI_SMPB_ABORT_COMPLETE_COPY_REQ, smb6_4AbortCompleteCopy),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

const t_OperationDescriptor a_smb_CopyOwn[] = {
    ROW_TO(APPI_DIR_LIST_STATUS_CNF, smb6_10CopyEvent),
    ROW_TO(APPI_DIR_LIST_STATUS_ERR, smb6_10CopyEvent),
    ROW_TO(APPI_DIR_READ_CNF, smb6_10CopyEvent),
    ROW_TO(APPI_DIR_READ_ERR, smb6_10CopyEvent),
    ROW_TO(APPI_DIR_SAVE_CNF, smb6_10CopyEvent),
    ROW_TO(APPI_DIR_SAVE_ERR, smb6_10CopyEvent),
    ROW_TO(spa_Cnf(MAPI_SPA_CREATE_REQ), smb6_10CopyEvent),
    ROW_TO(spa_Err(MAPI_SPA_CREATE_REQ), smb6_10CopyEvent),
    ROW_TO(spa_Cnf(MAPI_SPA_READ_REQ), smb6_10CopyEvent),
    ROW_TO(spa_Err(MAPI_SPA_READ_REQ), smb6_10CopyEvent),
    ROW_TO(spa_Cnf(MAPI_SPA_DELETE_REQ), smb6_10CopyEvent),
    ROW_TO(spa_Err(MAPI_SPA_DELETE_REQ), smb6_10CopyEvent),
    ROW(MAPI_MEA_SHUT_DOWN_APPLI_REQ, NoteShutDown),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

// Final state: no row has a handler, so nothing leads out of it.
const t_OperationDescriptor a_smb_ShutDown[] = {
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

namespace {
// Every state table, ended by a null entry, for the report of unexpected events. A new state table
// has to be added here as well.
const t_upv_FsmTable ar_smb_FsmTable[] = {{ar_smb_Init},    {a_smb_Ready},  {a_smb_Create},
                                          {a_smb_Read},     {a_smb_Modify}, {a_smb_Delete},
                                          {a_smb_InitInterface}, {a_smb_InterfaceReady}, {a_smb_ShutDown},
                                          {a_smb_Melody},   {a_smb_Graphic}, {a_smb_EepromTableOrderInit},
                                          {a_smb_SaveCL},   {a_smb_ReadCL},  {a_smb_SIMToPhone},
                                          {a_smb_PhoneToSIM}, {a_smb_CompleteCopy}, {a_smb_CopyOwn}, {nullptr}};
const t_OperationDescriptor* Unexpected(t_RtkObject* o) {
  upv0_70UnexpectedEvent(kModule, PROCESS_SMPB, ar_smb_FsmTable, o);
  return nullptr;
}
}  // namespace

// From here on, access for the call-list and copy code to the state kept private above. Operations
// ending elsewhere must also return through this one, so that a noted shut-down is confirmed.
const t_OperationDescriptor* smb0_2Done() { return Done(); }
u16 smb0_3OwnIndex() { return v_OwnIndex; }
bool smb0_4ShutDownNoted() { return v_ShutDown; }
const t_OperationDescriptor* smb0_5NoteShutDown(t_RtkObject* o) { return NoteShutDown(o); }
void smb0_6ServicesInd() { To(PROCESS_MMI, MAPI_SMPB_SERVICES_IND, Services()); }
// Each call uses up a LUID, even if no card is then created with it.
u16 smb0_7NewLuid() { return NewLuid(); }
void smb0_8ListStatusInd(u8 vp_List) { ListStatusInd(vp_List); }
void smb0_9ChangeInd(u16 vp_Luid, u8 vp_Change) { ChangeInd(vp_Luid, vp_Change); }
// Sets the own list's counts outright instead of adjusting them: kNone gives 0 and 0, a line gives
// 1 record and 1 or 0 UCS2 records.
void smb0_10SetOwn(u16 vp_Line, bool vp_Ucs2) {
  v_OwnIndex = vp_Line;
  const bool vl_Own = vp_Line != kNone;
  a_smb_ListConfig[SMPB_LIST_OWN].v_NbFull = vl_Own ? 1 : 0;
  a_smb_ListConfig[SMPB_LIST_OWN].v_NbUCS2 = vl_Own && vp_Ucs2 ? 1 : 0;
}

void smb0_0InitInstance() {
  // Two instances are created, for serving requests and for loading. They share the data of this
  // process, so it is initialised once.
  for (int i = 0; i < 2; ++i) {
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(PROCESS_SMPB, &vl_Instance);
  }
  smb0_1InitData();
}

// Loads from paths given by the caller, without the path messages; pp_Paths must hold SMPB_NB_DIRS
// strings. Sorting the index and publishing the lists are not done here.
void smb1_0LoadDirectories(const char* const* pp_Paths) {
  for (u8 d = 0; d < SMPB_NB_DIRS; ++d) std::snprintf(a_DirPath[d], sizeof a_DirPath[d], "%s", pp_Paths[d]);
  LoadAll();
}

void smb0_1InitData() {
  std::memset(a_smb_SMPBIT, 0xFF, sizeof a_smb_SMPBIT);
  v_OwnIndex = kNone;
  // Any flag other than 'P' counts as not loaded, so requests for these lists are refused until
  // they are published.
  for (t_smb_ListConfig& c : a_smb_ListConfig) c = {0, 0, 'S'};
  std::memset(a_smb_PhoneFound, 0, sizeof a_smb_PhoneFound);
  v_LastLuidUsed = 0;
  v_ShutDown = v_Initialization = v_OwnCreateFailed = v_CorruptFileDetect = false;
  v_DeleteAll = v_AbortDeleteAll = false;
  v_SearchMode = 0;
  smb4_399InitSettingTable(SMPB_MELODY);
  smb4_399InitSettingTable(SMPB_GRAPHIC);
  a_smb_Assoc[SMPB_MELODY].v_Loaded = a_smb_Assoc[SMPB_GRAPHIC].v_Loaded = false;
  smb4_212InitCrc();
  smc0_0Init();
  smb5_0InitData();
}
