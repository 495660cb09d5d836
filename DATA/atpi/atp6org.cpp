// The PC companion's organiser (+SCX*, +TOX*, +ANX*, +RCX*) and call-log
// (+LOX*) commands: one request to the MMI each, the answer written from
// its confirmation.
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "atp9int.h"
#include "atp9param.h"
#include "atp9pc.h"
#include "phonebook.h"
#include "orgpc.h"

namespace {

using namespace atpparam;
using namespace atppc;

// Carries the organiser and call-log commands to the MMI and formats its confirmations as
// comma-separated answers. The four organiser lists share one set of routines: a table gives the
// offset and size of each numeric field, a Kind joins that table with the list's request codes,
// and templates supply the record type. Writing walks the table from command parameters into the
// record, and reading walks it the other way, so both use the same field order. Call-log commands
// share one request routine but have their own answers. Nothing is kept here between a request and
// its confirmation.
enum : u16 { ERR_TOO_LONG = 24, ERR_INDEX = 21 };

// A numeric field of a record: its offset and size (1 or 2 octets).
struct Field {
  // Counted from the start of the record, so the same loops can fill or read different record
  // types through a plain octet pointer.
  u16 v_Offset;
  u8 v_Size;
};
#define F(T, f) Field{static_cast<u16>(offsetof(T, f)), static_cast<u8>(sizeof(T::f))}
// The order of the entries is the order on the line: entry i is parameter i of the write command
// and the i-th number after the index in the read answer. Moving an entry changes both.
constexpr Field ka_Schedule[] = {
    F(t_org_Schedule, dayOfWeek),   F(t_org_Schedule, day),          F(t_org_Schedule, month),
    F(t_org_Schedule, year),        F(t_org_Schedule, second),       F(t_org_Schedule, minute),
    F(t_org_Schedule, hour),        F(t_org_Schedule, alarmFlag),    F(t_org_Schedule, alarmDayOfWeek),
    F(t_org_Schedule, alarmDay),    F(t_org_Schedule, alarmMonth),   F(t_org_Schedule, alarmYear),
    F(t_org_Schedule, alarmSecond), F(t_org_Schedule, alarmMinute),  F(t_org_Schedule, alarmHour),
};
// The longest table: its 26 numbers put the memo at parameter 26.
constexpr Field ka_Todo[] = {
    F(t_org_Todo, enable),      F(t_org_Todo, state),         F(t_org_Todo, level),
    F(t_org_Todo, ud_state),    F(t_org_Todo, alarmFlag),     F(t_org_Todo, alarmDayOfWeek),
    F(t_org_Todo, alarmDay),    F(t_org_Todo, alarmMonth),    F(t_org_Todo, alarmYear),
    F(t_org_Todo, alarmSecond), F(t_org_Todo, alarmMinute),   F(t_org_Todo, alarmHour),
    F(t_org_Todo, doneDayOfWeek), F(t_org_Todo, doneDay),     F(t_org_Todo, doneMonth),
    F(t_org_Todo, doneYear),    F(t_org_Todo, doneSecond),    F(t_org_Todo, doneMinute),
    F(t_org_Todo, doneHour),    F(t_org_Todo, dayOfWeek),     F(t_org_Todo, day),
    F(t_org_Todo, month),       F(t_org_Todo, year),          F(t_org_Todo, second),
    F(t_org_Todo, minute),      F(t_org_Todo, hour),
};
// Has no time of day for the event itself, only for the alarm, so the memo already follows at
// parameter 12.
constexpr Field ka_Anniversary[] = {
    F(t_org_Anniversary, dayOfWeek),   F(t_org_Anniversary, day),         F(t_org_Anniversary, month),
    F(t_org_Anniversary, year),        F(t_org_Anniversary, alarmFlag),   F(t_org_Anniversary, alarmDayOfWeek),
    F(t_org_Anniversary, alarmDay),    F(t_org_Anniversary, alarmMonth),  F(t_org_Anniversary, alarmYear),
    F(t_org_Anniversary, alarmSecond), F(t_org_Anniversary, alarmMinute), F(t_org_Anniversary, alarmHour),
};
constexpr Field ka_Reminder[] = {
    F(t_org_Reminder, dayOfWeek),   F(t_org_Reminder, day),         F(t_org_Reminder, month),
    F(t_org_Reminder, year),        F(t_org_Reminder, second),      F(t_org_Reminder, minute),
    F(t_org_Reminder, hour),        F(t_org_Reminder, alarmFlag),   F(t_org_Reminder, alarmDayOfWeek),
    F(t_org_Reminder, alarmDay),    F(t_org_Reminder, alarmMonth),  F(t_org_Reminder, alarmYear),
    F(t_org_Reminder, alarmSecond), F(t_org_Reminder, alarmMinute), F(t_org_Reminder, alarmHour),
};
#undef F

// One organiser list: its requests and its record's numbers.
struct Kind {
  // Message codes for the ToMmi call. StatusReq takes v_Status and WriteReq takes v_Write.
  u16 v_Status, v_Read, v_Write, v_Delete;
  const Field* p_Fields;
  // Also the number of the first text parameter, since the texts follow directly after the
  // numbers.
  u8 v_Count;
};
constexpr Kind ka_Schedules{APPI_SCH_READ_SCXR_REQ, APPI_SCH_EXEC_SCXR_REQ, APPI_SCH_EXEC_SCXW_REQ,
                            APPI_SCH_EXEC_SCXD_REQ, ka_Schedule, 15};
constexpr Kind ka_Todos{APPI_SCH_READ_TOXR_REQ, APPI_SCH_EXEC_TOXR_REQ, APPI_SCH_EXEC_TOXW_REQ,
                        APPI_SCH_EXEC_TOXD_REQ, ka_Todo, 26};
constexpr Kind ka_Anniversaries{APPI_SCH_READ_ANXR_REQ, APPI_SCH_EXEC_ANXR_REQ, APPI_SCH_EXEC_ANXW_REQ,
                                APPI_SCH_EXEC_ANXD_REQ, ka_Anniversary, 12};
constexpr Kind ka_Reminders{APPI_SCH_READ_RCXR_REQ, APPI_SCH_EXEC_RCXR_REQ, APPI_SCH_EXEC_RCXW_REQ,
                            APPI_SCH_EXEC_RCXD_REQ, ka_Reminder, 15};
// A Kind holds only a pointer to its table, so its count is written by hand. Adding or removing a
// field without changing the count stops the build here instead of making the loops run past the
// table or miss an entry.
static_assert(sizeof ka_Schedule / sizeof(Field) == 15 && sizeof ka_Todo / sizeof(Field) == 26 &&
              sizeof ka_Anniversary / sizeof(Field) == 12 && sizeof ka_Reminder / sizeof(Field) == 15);


// A text field in quotes as stored, up to its NUL or its size.
template <size_t N>
u16 Raw(u16 pos, const u8 (&ra_Field)[N]) {
  // Copied into a zeroed buffer one octet longer than the field, so a completely filled field
  // still ends in a NUL for atp3_PutText.
  char al[N + 1] = {};
  for (size_t k = 0; k < N && ra_Field[k] != 0; ++k) al[k] = static_cast<char>(ra_Field[k]);
  return Put(atp3_PutText(Put(pos, '"'), al), '"');
}
// A phone text in the PC's character set, up to NUL, 0xFF or its size.
u16 Converted(u16 pos, const char* pp_Field, size_t vp_Size) {
  u8 al[64] = {};
  // Besides the field's own end, the loop stops after 63 octets so that the last octet of the
  // buffer stays NUL. 0xFF ends the text as well, so a field filled with it gives an empty text.
  for (size_t k = 0; k < vp_Size && k + 1 < sizeof al && pp_Field[k] != 0 && static_cast<u8>(pp_Field[k]) != 0xFF;
       ++k)
    al[k] = static_cast<u8>(pp_Field[k]);
  return atp3_212ConvertMEToTE(pos, al, 0);
}

// Decimal parameter k (absent: 0), refused above vp_Max.
bool Value(u8 k, u32 vp_Max, u32* pp_Value) {
  *pp_Value = 0;
  // Absence is accepted here as 0. Callers that need the parameter test Has themselves.
  if (!Has(k)) return true;
  u64 v = 0;
  for (u8 i = 0; i < Param(k).v_ParamLength; ++i) {
    const u8 c = static_cast<u8>(Param(k).p_Param[i]);
    // Stops before the multiplication once the value has passed 32 bits. The largest value let
    // through is 4294967295, and ten times that plus 9 fits easily in 64 bits, so a long row of
    // digits cannot wrap round to a small number.
    if (!atp4_103IsDigit(c) || v > 0xFFFFFFFFu) return false;
    v = v * 10 + (c - '0');
  }
  // For a one-octet field 255 passes and 256 is refused.
  if (v > vp_Max) return false;
  *pp_Value = static_cast<u32>(v);
  return true;
}


// The numbers of a record from parameters 0 to count - 1; a value beyond
// its field is refused rather than cut.
bool TakeNumbers(const Kind& k, u8* pp_Record) {
  for (u8 i = 0; i < k.v_Count; ++i) {
    const Field& f = k.p_Fields[i];
    u32 v;
    // The limit comes from the field's size. An absent number is stored as 0, and a refusal can
    // leave earlier fields already filled, so the caller must drop the record.
    if (!Value(i, f.v_Size == 1 ? 0xFFu : 0xFFFFu, &v)) return false;
    if (f.v_Size == 1) {
      pp_Record[f.v_Offset] = static_cast<u8>(v);
    } else {
      const u16 w = static_cast<u16>(v);
      // Copied octet by octet, since the record is seen here only as an octet pointer and the
      // offset alone does not promise alignment.
      std::memcpy(pp_Record + f.v_Offset, &w, sizeof w);
    }
  }
  return true;
}
u16 PutNumbers(u16 n, const Kind& k, const u8* pp_Record) {
  for (u8 i = 0; i < k.v_Count; ++i) {
    const Field& f = k.p_Fields[i];
    // Right for a one-octet field; for a two-octet field the next line replaces it with the whole
    // value.
    u16 w = pp_Record[f.v_Offset];
    if (f.v_Size == 2) std::memcpy(&w, pp_Record + f.v_Offset, sizeof w);
    n = NumberComma(n, w);
  }
  return n;
}

// Serves the read and delete commands, which need one index of up to 65535. vp_Sync is true for
// the deletions.
u8 IndexReq(u16 vp_Op, bool vp_Sync) {
  u32 v;
  // Value accepts a missing parameter as 0, so Has is needed too; otherwise a command without an
  // index would act on entry 0.
  if (!Value(0, 0xFFFF, &v) || !Has(0)) return ATP_ERROR;
  t_org_AppiSchIndexReq sl_Req{};
  sl_Req.index = static_cast<u16>(v);
  if (vp_Sync) Sync();
  ToMmi(vp_Op, sl_Req);
  return Wait();
}
// Asks for the state of a whole list, so the message is a bare header without an index.
u8 StatusReq(const Kind& k) {
  ToMmi(k.v_Status, t_upv_AppiMsgHeader{});
  return Wait();
}

template <class R>
u8 WriteReq(const Kind& k) {
  // Zeroed first, so that anything the parameters do not fill goes out as 0.
  t_org_AppiSchWriteReq<R> sl_Req{};
  u8* pl_Record = reinterpret_cast<u8*>(&sl_Req.s_Record);
  if (!TakeNumbers(k, pl_Record)) return ATP_ERROR;
  // The numbers take parameters 0 to v_Count - 1. A schedule therefore has its memo at 15, while a
  // reminder has its number at 15, its name at 16 and its memo at 17.
  const u8 vl_Memo = k.v_Count;
  // Chosen at compile time, because the branch names number and name fields that are read only for
  // a reminder; the other records go through the memo branch alone.
  if constexpr (std::is_same_v<R, t_org_Reminder>) {
    if (!Take(vl_Memo, sl_Req.s_Record.number) || !Take(vl_Memo + 1, sl_Req.s_Record.name) ||
        !Take(vl_Memo + 2, sl_Req.s_Record.memo))
      return atp5_117ReturnCMEError(ERR_TOO_LONG);
  } else {
    if (!Take(vl_Memo, sl_Req.s_Record.memo)) return atp5_117ReturnCMEError(ERR_TOO_LONG);
  }
  Sync();
  // Sent only when the numbers and texts were all accepted, so a refused command changes nothing
  // in the list.
  ToMmi(k.v_Write, sl_Req);
  return Wait();
}

template <class R>
const t_OperationDescriptor* RecordCnf(const Kind& k, t_RtkObject* pp_Object) {
  const auto c = Body<t_org_AppiSchRecordCnf<R>>(pp_Object);
  if (c.Err != ORG_PC_OK) return Cme(c.Err);
  // The index comes first, then the numbers in table order, each followed by a comma, so the texts
  // can be appended directly.
  u16 n = PutNumbers(NumberComma(Header(), c.index), k, reinterpret_cast<const u8*>(&c.s_Record));
  if constexpr (std::is_same_v<R, t_org_Reminder>) {
    // The telephone number goes through the character set conversion, while name and memo are
    // written as stored.
    n = Put(Converted(n, reinterpret_cast<const char*>(c.s_Record.number), sizeof c.s_Record.number), ',');
    n = Put(Raw(n, c.s_Record.name), ',');
  }
  return LineAndOk(Raw(n, c.s_Record.memo));
}

// Answers with used, maximum and memo size; the last number takes no comma.
const t_OperationDescriptor* StatusCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_org_AppiSchReadCnf>(pp_Object);
  if (c.Err != ORG_PC_OK) return Cme(c.Err);
  return LineAndOk(atp3_201IntegerToAscii(c.memosize, NumberComma(NumberComma(Header(), c.used), c.maximum)));
}
// Answers with the index from the confirmation, which tells the PC where the record is.
const t_OperationDescriptor* WriteCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_org_AppiSchWriteCnf>(pp_Object);
  if (c.Err != ORG_PC_OK) return Cme(c.Err);
  return LineAndOk(atp3_201IntegerToAscii(c.index, Header()));
}
const t_OperationDescriptor* DeleteCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_org_AppiSchDeleteCnf>(pp_Object);
  return c.Err == ORG_PC_OK ? Done(ATP_OK) : Cme(c.Err);
}

// ---- Call logs ---------------------------------------------------------------------------

u8 LoxReq(u16 vp_Op, u8 vp_Params, bool vp_Sync) {
  t_phb_AppiPbExecLoxReq sl_Req{};
  u32 t = 0, i = 0;
  // Has is tested as well because Value would turn a missing type into 0. The limit of 255 matches
  // the one-octet fields filled below.
  if (vp_Params >= 1 && (!Has(0) || !Value(0, 0xFF, &t))) return ATP_ERROR;
  if (vp_Params >= 2 && (!Has(1) || !Value(1, 0xFF, &i))) return ATP_ERROR;
  sl_Req.type = static_cast<u8>(t);
  sl_Req.index = static_cast<u8>(i);
  if (vp_Sync) Sync();
  ToMmi(vp_Op, sl_Req);
  return Wait();
}

}  // namespace

u8 atp6_2SCXRSetCmdReq() { return IndexReq(APPI_SCH_EXEC_SCXR_REQ, false); }
u8 atp6_4SCXRReadCmdReq() { return StatusReq(ka_Schedules); }
// The record type and the Kind must belong together: the table's offsets are applied to that type
// without a further check.
u8 atp6_6SCXWSetCmdReq() { return WriteReq<t_org_Schedule>(ka_Schedules); }
// Deletion shares the index check of the read command and differs in its request code and in
// calling Sync before the request.
u8 atp6_8SCXDSetCmdReq() { return IndexReq(APPI_SCH_EXEC_SCXD_REQ, true); }
u8 atp6_10TOXRSetCmdReq() { return IndexReq(APPI_SCH_EXEC_TOXR_REQ, false); }
u8 atp6_12TOXRReadCmdReq() { return StatusReq(ka_Todos); }
u8 atp6_14TOXWSetCmdReq() { return WriteReq<t_org_Todo>(ka_Todos); }
u8 atp6_16TOXDSetCmdReq() { return IndexReq(APPI_SCH_EXEC_TOXD_REQ, true); }
u8 atp6_18ANXRSetCmdReq() { return IndexReq(APPI_SCH_EXEC_ANXR_REQ, false); }
u8 atp6_20ANXRReadCmdReq() { return StatusReq(ka_Anniversaries); }
u8 atp6_22ANXWSetCmdReq() { return WriteReq<t_org_Anniversary>(ka_Anniversaries); }
u8 atp6_24ANXDSetCmdReq() { return IndexReq(APPI_SCH_EXEC_ANXD_REQ, true); }
u8 atp6_26RCXRSetCmdReq() { return IndexReq(APPI_SCH_EXEC_RCXR_REQ, false); }
u8 atp6_28RCXRReadCmdReq() { return StatusReq(ka_Reminders); }
u8 atp6_30RCXWSetCmdReq() { return WriteReq<t_org_Reminder>(ka_Reminders); }
u8 atp6_32RCXDSetCmdReq() { return IndexReq(APPI_SCH_EXEC_RCXD_REQ, true); }

// Needs the same pairing of record type and table as the write command, so that the numbers come
// back in the order in which they were sent.
const t_OperationDescriptor* atp6_3SCXRSetCmdCnf(t_RtkObject* o) { return RecordCnf<t_org_Schedule>(ka_Schedules, o); }
const t_OperationDescriptor* atp6_11TOXRSetCmdCnf(t_RtkObject* o) { return RecordCnf<t_org_Todo>(ka_Todos, o); }
const t_OperationDescriptor* atp6_19ANXRSetCmdCnf(t_RtkObject* o) {
  return RecordCnf<t_org_Anniversary>(ka_Anniversaries, o);
}
const t_OperationDescriptor* atp6_27RCXRSetCmdCnf(t_RtkObject* o) { return RecordCnf<t_org_Reminder>(ka_Reminders, o); }
const t_OperationDescriptor* atp6_5SchReadCmdCnf(t_RtkObject* o) { return StatusCnf(o); }
// Reminders have their own status answer because name and number sizes are reported too: used,
// maximum, name size, number size and memo size.
const t_OperationDescriptor* atp6_29RCXRReadCmdCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_org_AppiSchReadRcxrCnf>(pp_Object);
  if (c.Err != ORG_PC_OK) return Cme(c.Err);
  u16 n = Header();
  for (u32 v : {u32{c.used}, u32{c.maximum}, u32{c.namesize}, u32{c.numbersize}}) n = NumberComma(n, v);
  return LineAndOk(atp3_201IntegerToAscii(c.memosize, n));
}
const t_OperationDescriptor* atp6_7SchWriteCmdCnf(t_RtkObject* o) { return WriteCnf(o); }
const t_OperationDescriptor* atp6_9SchDeleteCmdCnf(t_RtkObject* o) { return DeleteCnf(o); }

// Reading one call needs both the type of list and the index in it; a missing one is refused
// before anything is sent.
u8 atp6_34LOXRSetCmdReq() { return LoxReq(APPI_PB_EXEC_LOXR_REQ, 2, false); }
u8 atp6_36LOXRReadCmdReq() { return LoxReq(APPI_PB_READ_LOXR_REQ, 0, false); }
u8 atp6_38LOXDSetCmdReq() { return LoxReq(APPI_PB_EXEC_LOXD_REQ, 2, true); }
// Takes a type but no index, so the index goes out as 0.
u8 atp6_40LOXESetCmdReq() { return LoxReq(APPI_PB_EXEC_LOXE_REQ, 1, true); }
u8 atp6_42LOXTSetCmdReq() { return LoxReq(APPI_PB_EXEC_LOXT_REQ, 0, false); }
u8 atp6_44LOXCSetCmdReq() { return LoxReq(APPI_PB_EXEC_LOXC_REQ, 0, false); }

const t_OperationDescriptor* atp6_35LOXRSetCmdCnf(t_RtkObject* pp_Object) {
  // Err does not select a refusal here, unlike in the organiser answers: it is written as the last
  // number of the line, after the call's data, and OK follows in either case.
  const auto c = Body<t_phb_AppiPbExecLoxrCnf>(pp_Object);
  u16 n = Header();
  for (u32 v : {c.type, c.day, c.month, c.year, c.second, c.minute, c.hour}) n = NumberComma(n, v);
  // The size is passed along because the field may be filled completely without a NUL.
  n = Put(Converted(n, c.number, sizeof c.number), ',');
  for (u32 v : {u32{c.callseconds}, u32{c.callminutes}, u32{c.callhours}, u32{c.callcost}}) n = NumberComma(n, v);
  return LineAndOk(atp3_201IntegerToAscii(c.Err, n));
}
const t_OperationDescriptor* atp6_37LOXRReadCmdCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_phb_AppiPbReadLoxrCnf>(pp_Object);
  u16 n = Header();
  // Used and maximum alternate for missed and received calls; the dialed pair is completed by the
  // number without a comma on the next line.
  for (u32 v : {c.missed, c.maxmissed, c.received, c.maxreceived, c.dialed}) n = NumberComma(n, v);
  return LineAndOk(atp3_201IntegerToAscii(c.maxdialed, n));
}
// Does not look at the confirmation: its arrival alone completes the command with OK.
const t_OperationDescriptor* atp6_39LOXResultCnf(t_RtkObject*) { return Done(ATP_OK); }
const t_OperationDescriptor* atp6_43LOXTSetCmdCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_phb_AppiPbExecLoxtCnf>(pp_Object);
  u16 n = Header();
  // Three totals, then the last call's time as the closing number.
  for (u32 v : {c.totaltime, c.totalsendtime, c.totalreceivedtime}) n = NumberComma(n, v);
  return LineAndOk(atp3_201IntegerToAscii(c.lasttime, n));
}
const t_OperationDescriptor* atp6_45LOXCSetCmdCnf(t_RtkObject* pp_Object) {
  const auto c = Body<t_phb_AppiPbExecLoxcCnf>(pp_Object);
  u16 n = Header();
  for (u32 v : {c.totalcost, c.lastcost, c.maxcost}) n = NumberComma(n, v);
  // Unit price and currency are texts, so they are converted and quoted after the three cost
  // numbers; the currency ends the line.
  n = Put(Converted(n, c.unitprice, sizeof c.unitprice), ',');
  return LineAndOk(Converted(n, c.currency, sizeof c.currency));
}
// The call log refused the request (a list or an index it does not have).
const t_OperationDescriptor* atp6_LOXRefused(t_RtkObject*) { return Cme(ERR_INDEX); }
