// Phonebook supervisor: the call lists. Entries of 35 bytes sit in
// parameter-store blocks 0x0C02 to 0x0C3D; the order table (block 0x0C01,
// a_spd_CLIST in RAM) keeps them most recent first, rows in use before the
// unused ones. An entry shows the name of the phonebook record with its
// number, linked on its first read.
#include <algorithm>

#include "din3gd.h"
#include "hfdfmm.h"
#include "spd0int.h"

namespace {

// LIST_NONE fills both link fields of a row that is not linked. A row counts as linked while its
// v_ListType is at most SPD_BDN.
enum : u8 { FN_CLIST = 45, LIST_NONE = 255 };

// v_PosInEeprom holds two things: the block position in its low seven bits and the large-font mark
// in bit 7. 0x85 is position 5 with the mark set, so the mask has to come before any comparison.
bool RowUsed(const t_spd_RecordRAMEeprom& e) { return (e.v_PosInEeprom & 0x7F) != SPD_ROW_UNUSED; }
u8 BlockOf(const t_spd_RecordRAMEeprom& e) { return e.v_PosInEeprom & 0x7F; }
bool Marked(const t_spd_RecordRAMEeprom& e) { return (e.v_PosInEeprom & 0x80) != 0; }
// The caller must pass a sub-list number from SPD_FIRST_SUBLIST up, as a lower one would wrap
// round to a large index.
u8 SubIndex(u8 vp_SubList) { return static_cast<u8>(vp_SubList - SPD_FIRST_SUBLIST); }

void ClearLink(t_spd_RecordRAMEeprom& e) { e.v_RamLink = e.v_ListType = LIST_NONE; }

void Unused(t_spd_RecordRAMEeprom& e) {
  e = {LIST_NONE, LIST_NONE, SPD_ROW_UNUSED, 0xFF};
}

// First and last rows in use, counted again (rows in use come first).
void Bounds() {
  t_spd_ListConfig& c = a_spd_ListConfig[SPD_CLIST];
  // Both bounds are 1-based, so 0 is left to mean an empty table; three rows in use give 1 and 3.
  c.v_FirstInList = c.v_LastInList = 0;
  for (u8 i = 0; i < SPD_CLIST_SIZE; ++i) {
    if (!RowUsed(a_spd_CLIST[i])) continue;
    if (c.v_FirstInList == 0) c.v_FirstInList = static_cast<u8>(i + 1);
    c.v_LastInList = static_cast<u8>(i + 1);
  }
}

// Sets or clears a row's large-font mark with its counts; true when it changed.
bool SetMark(t_spd_RecordRAMEeprom& e, bool vp_Large) {
  // Returning early on an unchanged mark keeps a row from being counted twice. It also lets
  // callers write the order table only when a mark has moved.
  if (Marked(e) == vp_Large) return false;
  const u8 s = SubIndex(e.v_SubListType);
  e.v_PosInEeprom = static_cast<u8>((e.v_PosInEeprom & 0x7F) | (vp_Large ? 0x80 : 0));
  u8& n = a_spd_CallsListUcs2Config[s];
  u8& all = a_spd_ListConfig[SPD_CLIST].v_NbUCS2;
  if (vp_Large) {
    ++n;
    ++all;
  } else {
    // The counts are unsigned bytes, so they stop at 0 instead of wrapping to 255.
    if (n != 0) --n;
    if (all != 0) --all;
  }
  return true;
}

// Removes a row: later rows move up, the last becomes unused.
void RemoveRow(u8 vp_Row) {
  t_spd_RecordRAMEeprom& e = a_spd_CLIST[vp_Row];
  t_spd_ListConfig& c = a_spd_ListConfig[SPD_CLIST];
  if (RowUsed(e) && spd_IsSubList(e.v_SubListType)) {
    // The mark and the counts must be settled while the row is still in place, because the move
    // below overwrites its sub-list number. Callers run Bounds and write the order table
    // afterwards, which lets several removals share one write.
    SetMark(e, false);
    if (c.v_NbFull != 0) --c.v_NbFull;
    u8& n = a_spd_EepromListConfig[SubIndex(e.v_SubListType)];
    if (n != 0) --n;
  }
  std::memmove(&a_spd_CLIST[vp_Row], &a_spd_CLIST[vp_Row + 1],
               (SPD_CLIST_SIZE - 1 - vp_Row) * sizeof(t_spd_RecordRAMEeprom));
  Unused(a_spd_CLIST[SPD_CLIST_SIZE - 1]);
}

void SaveBlock(u16 vp_Block, const u8* pp_Data, u16 vp_Length) {
  t_fmm_SaveBlockNameReq w{};
  w.v_BlockName = vp_Block;
  // Data beyond FMM_BLOCK_DATA is cut; for shorter data the rest of the message keeps the zeros it
  // was created with.
  std::memcpy(w.a_DataToWrite, pp_Data, std::min<u16>(vp_Length, FMM_BLOCK_DATA));
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPD), rtk_MakeIdentity(0, PROCESS_FMM), MOBI_FMM_SAVE_BLOCKNAME_REQ, w);
}

// The client's record as a stored entry; false when its bearer cannot be kept.
bool spd4_42AppiToEeprom(const t_spd_RecordAppi& rp_Appi, t_spd_RecordEeprom* pp_Entry) {
  // Bytes that no field below fills stay 0xFF, such as the tail of a_BcList behind a short bearer.
  std::memset(pp_Entry, 0xFF, sizeof *pp_Entry);
  std::memcpy(pp_Entry->a_Datation, rp_Appi.a_Datation, sizeof pp_Entry->a_Datation);
  t_upv_PhoneNumber n = rp_Appi.s_PhoneNum;
  // The conversion gets a copy so that a terminator can be forced into it; a client's number may
  // fill the whole array.
  n.a_PhoneNumber[sizeof n.a_PhoneNumber - 1] = 0;
  upv3_21PhoneNumToBcd(&n, pp_Entry->a_BcdPhoneNum, sizeof pp_Entry->a_BcdPhoneNum);
  const u8 vl_Bearer = rp_Appi.s_Bearer.v_Length;
  // Lengths 0 and 0xFF both mean no bearer and are stored as 0.
  if (vl_Bearer == 0 || vl_Bearer == 0xFF) {
    pp_Entry->a_BcList[0] = 0;
    return true;
  }
  // The first byte of a_BcList is the length, which leaves one byte less for the contents. A
  // longer bearer is refused, not shortened.
  if (vl_Bearer > sizeof pp_Entry->a_BcList - 1) return false;
  pp_Entry->a_BcList[0] = vl_Bearer;
  std::memcpy(pp_Entry->a_BcList + 1, rp_Appi.s_Bearer.a_Contents, vl_Bearer);
  return true;
}

void spd4_41EepromToAppi(const t_spd_RecordEeprom& rp_Entry, t_spd_RecordAppi* pp_Appi) {
  // Zeroing first gives the fallback values: the bearer length stays 0 when the stored one is 0xFF
  // or too large, and the name stays empty until a linked record supplies it.
  std::memset(pp_Appi, 0, sizeof *pp_Appi);
  std::memcpy(pp_Appi->a_Datation, rp_Entry.a_Datation, sizeof pp_Appi->a_Datation);
  upv3_20BcdToPhoneNum(rp_Entry.a_BcdPhoneNum, sizeof rp_Entry.a_BcdPhoneNum, &pp_Appi->s_PhoneNum,
                       sizeof pp_Appi->s_PhoneNum.a_PhoneNumber - 1);
  const u8 vl_Bearer = rp_Entry.a_BcList[0];
  if (vl_Bearer != 0xFF && vl_Bearer <= sizeof rp_Entry.a_BcList - 1) {
    pp_Appi->s_Bearer.v_Length = vl_Bearer;
    std::memcpy(pp_Appi->s_Bearer.a_Contents, rp_Entry.a_BcList + 1, vl_Bearer);
  }
  // This is only a default; the read answer replaces it with the alphabet of the linked record's
  // name.
  pp_Appi->v_Alphabet = UPV_ALPHABET_8BIT;
}

// A number without its "+".
void Plain(const char* pp_In, char* pp_Out, u16 vp_Size) {
  // One leading "+" is dropped, so "+4912" and "4912" compare alike. At most vp_Size - 1
  // characters are copied, which leaves a zero at the end.
  const char* s = pp_In[0] == '+' ? pp_In + 1 : pp_In;
  std::memset(pp_Out, 0, vp_Size);
  std::memcpy(pp_Out, s, strnlen(s, vp_Size - 1));
}

// The comparison score of a phonebook record's number with an entry's.
u8 spd4_31TestRecordInList(u8 vp_List, u8 vp_Index, const char* pp_Number) {
  if (spd4_35SimRecordEmpty(vp_List, vp_Index)) return 0;
  t_upv_PhoneNumber n{};
  spd_RecordNumber(vp_List, vp_Index, &n);
  char a[sizeof n.a_PhoneNumber + 1], b[sizeof n.a_PhoneNumber + 1];
  Plain(n.a_PhoneNumber, a, sizeof a);
  Plain(pp_Number, b, sizeof b);
  // An empty number on either side scores 0, which callers take as no match, so an entry without a
  // number is never linked.
  if (a[0] == 0 || b[0] == 0) return 0;
  return p_upv_CmpGsmString(b, a, 0);
}

bool RecordLarge(u8 vp_List, u8 vp_Index) {
  // SPD_INFNB is ruled out before the RAM record is looked up, so its records never give a row the
  // large-font mark.
  return vp_List != SPD_INFNB && spd_NameInfo(*spd_Ram(vp_List, vp_Index)) == SPD_NAMEINFO_LARGE;
}

// Links a row to the phonebook record that scores highest on its number.
void spd4_40BuildEepromLinks(t_spd_RecordRAMEeprom& e, const char* pp_Number) {
  // Starting from 0 with a strict comparison means a score of 0 never links and the first of equal
  // scores wins. Scores of 3, 5 and 5 pick the second record, and lower list numbers come before
  // higher ones.
  u8 vl_Best = 0, vl_List = SPD_LINK_NONE, vl_Index = LIST_NONE;
  for (u8 l = SPD_ADN; l <= SPD_BDN; ++l) {
    const t_spd_ListConfig& c = a_spd_ListConfig[l];
    // Lists that are not in state P, or have no RAM table, are passed over and cannot supply a
    // link.
    if (c.v_InitFlag != SPD_STATE_P || c.p_RamAddress == nullptr) continue;
    for (u8 i = 0; i < c.v_LastInList && i < c.v_VisibleSize; ++i) {
      const u8 s = spd4_31TestRecordInList(l, i, pp_Number);
      if (s > vl_Best) {
        vl_Best = s;
        vl_List = l;
        vl_Index = i;
      }
    }
  }
  e.v_ListType = vl_List;
  e.v_RamLink = vl_Index;
}

// The read in progress.
struct t_ClistRead {
  // There is room for one read at a time: spd_ClistRead fills it before asking for the block, and
  // spd3_6EepromRecordReadCnf answers the client from it.
  bool v_Pending;
  t_upv_RcvObject s_Rcv;
  t_spd_AppiReadReq s_Req;
  // The record id the client asked for, given back unchanged in the answer.
  u16 v_Asked;
  u8 v_Row;  // 0-based
  // The block requested, against which the answer's block name is checked.
  u16 v_Block;
};
t_ClistRead s_spd_ClistRead;

}  // namespace

// Position 1 gives 0x0C02, the first entry block. Position 0 would give the order table itself,
// which is why entries are numbered from 1.
u16 spd4_58ListTypeToBlockname(u8 vp_Position) { return static_cast<u16>(SPD_BLOCK_ORDER_TABLE + vp_Position); }

u8 spd2_100GetEepromRecordNumber(u16 vp_Block) {
  // The order table's own block is accepted and yields 0, and entry blocks yield 1 to
  // SPD_CLIST_SIZE. LIST_NONE marks a block outside the call lists.
  if (vp_Block < SPD_BLOCK_ORDER_TABLE || vp_Block > SPD_BLOCK_ORDER_TABLE + u16{SPD_CLIST_SIZE}) return LIST_NONE;
  return static_cast<u8>(vp_Block - SPD_BLOCK_ORDER_TABLE);
}

u8 spd2_101GetEepromIndexIdentifier(u16 vp_Block) {
  return spd2_100GetEepromRecordNumber(vp_Block) == LIST_NONE ? LIST_NONE : 0;
}

void spd_WriteClistTable() {
  u8 t[4 * SPD_CLIST_SIZE];
  for (u8 i = 0; i < SPD_CLIST_SIZE; ++i) {
    const t_spd_RecordRAMEeprom& e = a_spd_CLIST[i];
    // Each row takes four bytes: sub-list, position with its mark, and two of filler. Links are
    // not stored, so they exist in RAM only.
    t[4 * i] = RowUsed(e) ? e.v_SubListType : 0xFF;
    t[4 * i + 1] = RowUsed(e) ? e.v_PosInEeprom : u8{SPD_ROW_UNUSED};
    t[4 * i + 2] = t[4 * i + 3] = 0xFF;
  }
  SaveBlock(SPD_BLOCK_ORDER_TABLE, t, sizeof t);
}

u16 spd_ClistSubListRow(u8 vp_SubList, u16 vp_N) {
  const u8 vl_Count = a_spd_EepromListConfig[SubIndex(vp_SubList)];
  if (vl_Count == 0) return 0;
  // vp_N counts from 1 at the most recent entry, and stepping past either end wraps. With four
  // entries, 0 becomes 4 and 5 becomes 1, while 6 finds nothing and returns 0. The result is a
  // 1-based table row.
  if (vp_N == 0) vp_N = vl_Count;
  else if (vp_N == vl_Count + 1u) vp_N = 1;
  u16 n = 0;
  for (u8 i = 0; i < SPD_CLIST_SIZE; ++i) {
    const t_spd_RecordRAMEeprom& e = a_spd_CLIST[i];
    if (RowUsed(e) && e.v_SubListType == vp_SubList && ++n == vp_N) return static_cast<u16>(i + 1);
  }
  return 0;
}

u16 spd_ClistMaskRow(u16 vp_Code, u16 vp_N, u8* pp_SubList) {
  u16 vl_Count = 0;
  auto InMask = [&](const t_spd_RecordRAMEeprom& e) {
    // The sub-list check must stand before the table lookup, as it keeps other values from being
    // used as an index.
    return RowUsed(e) && spd_IsSubList(e.v_SubListType) &&
           (ar_spd_SpvDirListToAppiList[e.v_SubListType] & vp_Code) != 0;
  };
  // A combination of sub-lists has no stored count, so the matching rows are counted here first;
  // the wrap at both ends depends on that total.
  for (const t_spd_RecordRAMEeprom& e : a_spd_CLIST) vl_Count += InMask(e);
  if (vl_Count == 0) return 0;
  if (vp_N == 0) vp_N = vl_Count;
  else if (vp_N == vl_Count + 1u) vp_N = 1;
  u16 n = 0;
  for (u8 i = 0; i < SPD_CLIST_SIZE; ++i) {
    // The counter only advances on rows in the mask, since the left side is tested first. The
    // sub-list is reported only when a row is found.
    if (InMask(a_spd_CLIST[i]) && ++n == vp_N) {
      *pp_SubList = a_spd_CLIST[i].v_SubListType;
      return static_cast<u16>(i + 1);
    }
  }
  return 0;
}

// ---------------------------------------------------------------- adding and removing

u8 spd_ClistSave(const t_upv_RcvObject& rp_Rcv, const t_spd_AppiSaveReq& rp_Req, u8 vp_SubList) {
  const u8 s = SubIndex(vp_SubList), vl_Max = ka_spd_SubListsMaxNumberOfElements[s];
  t_spd_RecordEeprom vl_Entry;
  // Refusals here and at the block search come before any table or count is changed, so a refused
  // save leaves the lists as they were.
  if (vl_Max == 0 || !spd4_42AppiToEeprom(rp_Req.s_Record, &vl_Entry)) return SPD_ERR_INCONSISTENT;
  t_spd_ListConfig& c = a_spd_ListConfig[SPD_CLIST];
  // The row: the first unused one, or the sub-list's oldest when it is full.
  u8 vl_Row = static_cast<u8>(std::min<u8>(c.v_NbFull, SPD_CLIST_SIZE - 1));
  // Rows run from most recent to oldest, so the last match found is the oldest entry of the
  // sub-list.
  if (a_spd_EepromListConfig[s] >= vl_Max) {
    for (u8 i = 0; i < SPD_CLIST_SIZE; ++i)
      if (RowUsed(a_spd_CLIST[i]) && a_spd_CLIST[i].v_SubListType == vp_SubList) vl_Row = i;
  }
  t_spd_RecordRAMEeprom e = a_spd_CLIST[vl_Row];
  if (RowUsed(e) && spd_IsSubList(e.v_SubListType)) {
    // Reused: it leaves its sub-list's counts and keeps its block.
    SetMark(e, false);
    // The count lowered is that of the row's old sub-list, which may differ from the new one: when
    // the whole table is full, the last row is taken whatever it holds. v_NbFull stays, since the
    // number of rows in use does not change.
    if (a_spd_EepromListConfig[SubIndex(e.v_SubListType)] != 0) --a_spd_EepromListConfig[SubIndex(e.v_SubListType)];
  } else {
    // A new row: the lowest block no row uses.
    bool vl_Taken[SPD_CLIST_SIZE + 1] = {};
    for (const t_spd_RecordRAMEeprom& r : a_spd_CLIST)
      if (RowUsed(r) && BlockOf(r) <= SPD_CLIST_SIZE) vl_Taken[BlockOf(r)] = true;
    // The search starts at 1 because position 0 is the order table. With positions 1, 2 and 4
    // taken, the new row gets 3.
    u8 b = 1;
    while (b <= SPD_CLIST_SIZE && vl_Taken[b]) ++b;
    if (b > SPD_CLIST_SIZE) return SPD_ERR_INCONSISTENT;
    e.v_PosInEeprom = b;
    ++c.v_NbFull;
  }
  // The rows above the chosen one move down over it, its content being kept in e, and row 0
  // becomes free. For row 3, rows 0 to 2 become 1 to 3.
  std::memmove(&a_spd_CLIST[1], &a_spd_CLIST[0], vl_Row * sizeof(t_spd_RecordRAMEeprom));
  e.v_SubListType = vp_SubList;
  // The new number may belong to another record, so the old link cannot stay; the first read makes
  // a new one.
  ClearLink(e);
  ++a_spd_EepromListConfig[s];
  a_spd_CLIST[0] = e;
  u8 vl_Sim[SPD_NAME_MAX * 3];
  spd_NameToSim(rp_Req.s_Record, vl_Sim, sizeof vl_Sim);
  // This has to follow the change of sub-list, so that the right count rises. The row arrives
  // unmarked from both branches above, which SetMark needs in order to count it.
  SetMark(a_spd_CLIST[0], rp_Req.s_Record.v_Alphabet == UPV_ALPHABET_UCS2 && spd_NameLarge(vl_Sim, sizeof vl_Sim));
  Bounds();
  spd_WriteClistTable();
  // BlockOf strips the mark that may just have been set; otherwise the block name would be 128 too
  // high.
  SaveBlock(spd4_58ListTypeToBlockname(BlockOf(a_spd_CLIST[0])), reinterpret_cast<const u8*>(&vl_Entry),
            sizeof vl_Entry);
  t_spd_AppiSaveCnf k{};
  k.v_ListTypeOnAppi = rp_Req.v_ListTypeOnAppi;
  // The entry was put on top of the table, so it is number 1 of its sub-list.
  k.v_RecordIdPhysical = 1;
  k.v_Gap = rp_Req.v_Gap;
  k.v_RecordIdAlpha = 1;
  k.v_ListTypeNotCombined = ar_spd_SpvDirListToAppiList[vp_SubList];
  spd_ReplyBody(rp_Rcv, APPI_DIR_SAVE_CNF, k);
  spd_ListStatusInd(vp_SubList);
  return SPD_ACCEPTED;
}

namespace {
void spd4_44DeleteListFromEeprom(u8 vp_SubList) {
  // The loop runs backwards because RemoveRow moves later rows up. Going forwards with matches in
  // rows 4 and 5, removing row 4 would bring the second match into row 4 and the loop would step
  // past it.
  for (u8 i = SPD_CLIST_SIZE; i-- > 0;)
    if (RowUsed(a_spd_CLIST[i]) && a_spd_CLIST[i].v_SubListType == vp_SubList) RemoveRow(i);
  // RemoveRow has already lowered these counts row by row; setting them to 0 also corrects a count
  // that did not agree with the table.
  a_spd_EepromListConfig[SubIndex(vp_SubList)] = a_spd_CallsListUcs2Config[SubIndex(vp_SubList)] = 0;
  Bounds();
  spd_WriteClistTable();
}
}  // namespace

u8 spd_ClistDelete(const t_upv_RcvObject& rp_Rcv, const t_spd_AppiDeleteReq& rp_Req, u8 vp_SubList) {
  u8 vl_Number = rp_Req.v_RecordIdPhysical;
  // Record number 0 stands for the whole sub-list, and the answer then carries 255 as its number.
  if (vl_Number == 0) {
    spd4_44DeleteListFromEeprom(vp_SubList);
    vl_Number = 255;
  } else {
    // This check is needed because spd_ClistSubListRow wraps: with four entries, a request to
    // delete number 5 would otherwise remove the most recent one.
    if (vl_Number > a_spd_EepromListConfig[SubIndex(vp_SubList)]) return SPD_ERR_INCONSISTENT;
    const u16 vl_Row = spd_ClistSubListRow(vp_SubList, vl_Number);
    if (vl_Row == 0) return SPD_ERR_INCONSISTENT;
    RemoveRow(static_cast<u8>(vl_Row - 1));
    Bounds();
    spd_WriteClistTable();
  }
  t_spd_AppiDeleteCnf k{};
  k.v_ListTypeOnAppi = rp_Req.v_ListTypeOnAppi;
  k.v_RecordIdPhysical = vl_Number;
  k.v_RecordIdAlpha = 0xFFFF;
  spd_ReplyBody(rp_Rcv, APPI_DIR_DELETE_CNF, k);
  spd_ListStatusInd(vp_SubList);
  return SPD_ACCEPTED;
}

void spd_ClistDropLinks(u8 vp_List, u8 vp_Index) {
  bool vl_Changed = false;
  for (t_spd_RecordRAMEeprom& e : a_spd_CLIST) {
    if (!RowUsed(e) || e.v_ListType != vp_List || e.v_RamLink != vp_Index) continue;
    ClearLink(e);
    // The order table holds marks but no links, so it is written only when a mark was cleared. A
    // row that merely loses its link costs no write and is linked again on its next read.
    if (SetMark(e, false)) {
      vl_Changed = true;
      spd_ListStatusInd(e.v_SubListType);
    }
  }
  if (vl_Changed) spd_WriteClistTable();
}

// ---------------------------------------------------------------- reading an entry

const t_OperationDescriptor* spd_ClistRead(const t_upv_RcvObject& rp_Rcv, const t_spd_AppiReadReq& rp_Req,
                                           u16 vp_Asked, u16 vp_Row) {
  // vp_Row is 1-based with 0 for none, as the two row searches return it. The client is told at
  // once and no read is started.
  if (vp_Row == 0 || vp_Row > SPD_CLIST_SIZE || !RowUsed(a_spd_CLIST[vp_Row - 1])) {
    spd_ReadErr(rp_Rcv, rp_Req, SPD_CAUSE_SELECT, SPD_ERR_EMPTY);
    return nullptr;
  }
  t_ClistRead& r = s_spd_ClistRead;
  r.v_Pending = true;
  r.s_Rcv = rp_Rcv;
  r.s_Req = rp_Req;
  r.v_Asked = vp_Asked;
  r.v_Row = static_cast<u8>(vp_Row - 1);
  r.v_Block = spd4_58ListTypeToBlockname(BlockOf(a_spd_CLIST[r.v_Row]));
  v_spd_AppiReq = SPD_REQ_READ;
  s_spd_AppiRcvObject = rp_Rcv;
  t_fmm_ReadBlockNameReq q{};
  q.v_BlockName = r.v_Block;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPD), rtk_MakeIdentity(0, PROCESS_FMM), MOBI_FMM_READ_BLOCKNAME_REQ, q);
  const t_OperationDescriptor* s = spd_State();
  // While a list is being loaded from one of the init states, the read runs alongside and no new
  // state is returned. Otherwise the supervisor goes to a_spd_Read to wait for the block.
  for (const t_OperationDescriptor* i : ar_spd_SpvDirListToFSMInitState)
    if (s == i && s_spd_InitConfig.v_ListType != SPD_NO_LIST) return nullptr;
  return a_spd_Read;
}

bool spd_ClistReadPending() { return s_spd_ClistRead.v_Pending; }

void spd_ClistInit() { s_spd_ClistRead = {}; }

SPD_HANDLER(spd3_6EepromRecordReadCnf) {
  t_ClistRead& r = s_spd_ClistRead;
  const t_MsgHeader* m = spd_Msg(pp_Object);
  const auto* k = reinterpret_cast<const t_fmm_ReadBlockNameCnf*>(m);
  constexpr u16 k_Data = offsetof(t_fmm_ReadBlockNameCnf, a_Data);
  // The length is tested before the block name is read from the answer. A stray answer is logged
  // and dropped, and a pending read goes on waiting for its own block.
  if (!r.v_Pending || m->v_Length < k_Data || k->v_BlockName != r.v_Block) {
    spd_Gd(DIN_GD_NON_BLOCKING, FN_CLIST, 1);
    return nullptr;
  }
  // Cleared ahead of the exits below, so that each of them leaves the way open for the next read.
  r.v_Pending = false;
  v_spd_AppiReq = SPD_REQ_NONE;
  const t_OperationDescriptor* vl_Back = spd_ReturnState();
  // The remembered state may belong to a list load that has ended meanwhile; once no list is
  // loading, the way back leads to ready.
  if (vl_Back != a_spd_Ready && s_spd_InitConfig.v_ListType == SPD_NO_LIST) vl_Back = a_spd_Ready;
  // A block answer shorter than an entry reads as no entry.
  if (m->v_Length < k_Data + sizeof(t_spd_RecordEeprom)) {
    spd_ReadErr(r.s_Rcv, r.s_Req, SPD_CAUSE_SELECT, SPD_ERR_EMPTY);
    return vl_Back;
  }
  t_spd_RecordEeprom vl_Entry;
  std::memcpy(&vl_Entry, k->a_Data, sizeof vl_Entry);
  t_spd_RecordRAMEeprom& e = a_spd_CLIST[r.v_Row];
  const u8 vl_SubList = e.v_SubListType;
  auto* c = rtk_NewMsg<t_spd_AppiReadCnf>();
  if (c == nullptr) return vl_Back;
  // The header is left out of the fill; the other fields start as 0xFF and keep it unless set
  // below.
  std::memset(reinterpret_cast<u8*>(c) + sizeof c->s_Header, 0xFF, sizeof *c - sizeof c->s_Header);
  c->v_ListTypeOnAppi = r.s_Req.v_ListTypeOnAppi;
  c->v_RecordId = r.v_Asked;
  c->v_ResearchType = r.s_Req.v_ResearchType;
  c->v_Alphabet = r.s_Req.v_Alphabet;
  std::memcpy(c->a_SearchedString, r.s_Req.a_SearchedString, sizeof c->a_SearchedString);
  c->v_RecordIdAlpha = c->v_SortListIndex = static_cast<u16>(r.v_Row + 1);
  spd4_41EepromToAppi(vl_Entry, &c->s_Record);
  // The mark may be cleared and set again below. Comparing with this first value means only a net
  // change causes a status message and a write.
  const bool vl_MarkWas = Marked(e);
  // An existing link must still name a present record with the same number.
  if (e.v_ListType <= SPD_BDN) {
    const u8 l = e.v_ListType;
    // The link also fails when the record's font size no longer agrees with the row's mark.
    // Clearing it makes the next step search again within the same read.
    const bool vl_Ok = a_spd_ListConfig[l].v_InitFlag == SPD_STATE_P && e.v_RamLink < a_spd_ListConfig[l].v_VisibleSize &&
                       spd4_31TestRecordInList(l, e.v_RamLink, c->s_Record.s_PhoneNum.a_PhoneNumber) != 0 &&
                       RecordLarge(l, e.v_RamLink) == vl_MarkWas;
    if (!vl_Ok) {
      ClearLink(e);
      SetMark(e, false);
    }
  }
  // The search waits until no list is loading, since a record not loaded yet would be missed.
  if (e.v_ListType == LIST_NONE && e.v_RamLink == LIST_NONE && s_spd_InitConfig.v_ListType == SPD_NO_LIST) {
    spd4_40BuildEepromLinks(e, c->s_Record.s_PhoneNum.a_PhoneNumber);
    SetMark(e, e.v_ListType <= SPD_BDN && RecordLarge(e.v_ListType, e.v_RamLink));
  }
  if (Marked(e) != vl_MarkWas) {
    spd_ListStatusInd(vl_SubList);
    spd_WriteClistTable();
  }
  u8 vl_Number = 0;
  // The entry's number within its sub-list is the count of that sub-list's rows up to and
  // including this one. For row index 4 with matches at 0, 2 and 4 it is 3.
  for (u8 i = 0; i <= r.v_Row; ++i)
    vl_Number = static_cast<u8>(vl_Number + (RowUsed(a_spd_CLIST[i]) && a_spd_CLIST[i].v_SubListType == vl_SubList));
  c->v_ListTypeNotCombined = ar_spd_SpvDirListToAppiList[vl_SubList];
  c->v_RecordIdPhysical = vl_Number;
  c->v_RecordValid = 0;
  if (e.v_ListType <= SPD_BDN) {
    const u8 l = e.v_ListType;
    // Without the access rights, or with the list out of state P, the number goes out without the
    // name and v_RecordValid is 1.
    if (upv_AccessGranted(upv1_13TestAllAccessFiles(ar_spd_ListTypeToIndexId[l])) &&
        a_spd_ListConfig[l].v_InitFlag == SPD_STATE_P) {
      t_spd_RecordAppi a;
      spd4_15BuildRecordAppiWithName(l, e.v_RamLink, &a);
      std::memcpy(c->s_Record.a_Name, a.a_Name, sizeof a.a_Name);
      c->s_Record.v_Alphabet = a.v_Alphabet;
    } else {
      c->v_RecordValid = 1;
    }
  }
  spd_Reply(r.s_Rcv, APPI_DIR_READ_CNF, &c->s_Header.s_FsmHeader, sizeof *c);
  return vl_Back;
}
