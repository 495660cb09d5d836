// Phonebook supervisor: the cache layout, its re-layout after a refresh,
// the reading of each list at start-up and the call lists' order table.
#include <algorithm>

#include "din3gd.h"
#include "hfdfmm.h"
#include "sapi.h"
#include "spd0int.h"

namespace {


// Cache regions in address order: number index, the three sort tables,
// the comparison methods, then lists 0 to 13.
enum : u8 { REGION_NUMBERS = 0, REGION_SORT = 1, REGION_PINYIN = 2, REGION_INITIALS = 3, REGION_METHODS = 4,
            // The numbering is also the address order, which Relayout relies on when it takes a
            // region's size from the start of the next. CLIST has its own array, so the count
            // stops before it.
            REGION_LISTS = 5, NB_REGIONS = REGION_LISTS + SPD_CLIST };

// Sizes are in bytes; a_Visible is the number of records cached per list, which may be smaller
// than the number on the SIM.
struct t_Layout {
  u32 a_Size[NB_REGIONS];
  u8 a_Visible[SPD_CLIST];
};

// CLIST is left out of the search because its table entry is not a SIM file.
u8 ListOfIndexId(u8 vp_IndexId) {
  for (u8 l = 0; l < SPD_CLIST; ++l)
    if (ar_spd_ListTypeToIndexId[l] == vp_IndexId) return l;
  return SPD_NO_LIST;
}

// Rounds down, so a share never grows. The test also keeps a negative value away from the
// conversion to unsigned, which would be undefined.
u32 Trunc(float vp_Value) { return vp_Value <= 0.0f ? 0u : static_cast<u32>(vp_Value); }

// The split of the cache for the SIM sizes (v_RealSize).
t_Layout Split() {
  auto R = [](u8 l) { return static_cast<u32>(a_spd_ListConfig[l].v_RealSize); };
  const u32 A = R(SPD_ADN) + R(SPD_FDN) + R(SPD_MSISDN) + R(SPD_MBOXN);
  const u32 B = R(SPD_SDN) + R(SPD_BDN);
  const u32 E = R(SPD_EXTE) + R(SPD_EXT1) + R(SPD_EXT2) + R(SPD_EXT3) + R(SPD_EXT4);
  const u32 C = R(SPD_CCPE) + R(SPD_CCP);
  const u32 I = R(SPD_INFNB);
  // 246 is one record of 236 bytes, 4 for its number index entry and 2 in each of the three sort
  // tables. BDN adds one byte per record for its comparison method.
  const u32 vl_NeedFixed = 246 * B + 13 * E + 9 * C + R(SPD_BDN) + 35 * I;
  float vl_FactorA, vl_FactorB;
  if (vl_NeedFixed > SPD_CACHE_SIZE) {
    // Even the lists served first do not fit: they shrink by the same factor and the user lists
    // get nothing.
    vl_FactorB = static_cast<float>(SPD_CACHE_SIZE) / static_cast<float>(vl_NeedFixed);
    vl_FactorA = 0.0f;
  } else {
    vl_FactorB = 1.0f;
    // Share of the user lists that fits. With 24600 bytes left and 200 records, 24600 / (246 *
    // 200) = 0.5, so a list of 100 gets 50. Without user records the factor is 1, which avoids a
    // division by zero.
    vl_FactorA = A == 0 ? 1.0f
                        : static_cast<float>(SPD_CACHE_SIZE - vl_NeedFixed) / (246.0f * static_cast<float>(A));
  }
  t_Layout t{};
  // Everything fits, so the tables get their exact size and no rounding is involved.
  if (vl_FactorA >= 1.0f) {
    t.a_Size[REGION_NUMBERS] = 4 * (A + B);
    t.a_Size[REGION_SORT] = 2 * (A + B);
  } else {
    t.a_Size[REGION_NUMBERS] = Trunc(4.0f * A * vl_FactorA) + Trunc(4.0f * B * vl_FactorB);
    t.a_Size[REGION_SORT] = Trunc(2.0f * A * vl_FactorA) + Trunc(2.0f * B * vl_FactorB);
  }
  t.a_Size[REGION_PINYIN] = t.a_Size[REGION_INITIALS] = t.a_Size[REGION_SORT];
  for (u8 l = 0; l < SPD_CLIST; ++l) {
    const bool vl_User = l <= SPD_MBOXN;
    u32 v = vl_User ? (vl_FactorA > 1.0f ? R(l) : Trunc(static_cast<float>(R(l)) * vl_FactorA))
                    : Trunc(static_cast<float>(R(l)) * vl_FactorB);
    // Capped by the real size, so that no list shows more records than the SIM has.
    t.a_Visible[l] = static_cast<u8>(std::min<u32>(v, R(l)));
  }
  // Rounding never lets the cache overflow: the largest list gives way.
  for (;;) {
    // Recomputed on every turn because BDN itself may be the list that gives way. Each turn drops
    // one record and adds up all regions again; on equal sizes the lower list number gives way.
    t.a_Size[REGION_METHODS] = t.a_Visible[SPD_BDN];
    u32 vl_Total = 0;
    for (u8 r = 0; r < REGION_LISTS; ++r) vl_Total += t.a_Size[r];
    for (u8 l = 0; l < SPD_CLIST; ++l) {
      t.a_Size[REGION_LISTS + l] = static_cast<u32>(t.a_Visible[l]) * ka_spd_RamRecordSize[l];
      vl_Total += t.a_Size[REGION_LISTS + l];
    }
    if (vl_Total <= SPD_CACHE_SIZE) break;
    u8 vl_Largest = 0;
    for (u8 l = 1; l < SPD_CLIST; ++l)
      if (t.a_Size[REGION_LISTS + l] > t.a_Size[REGION_LISTS + vl_Largest]) vl_Largest = l;
    --t.a_Visible[vl_Largest];
  }
  return t;
}

// Reads the addresses from the globals, so the result depends on when it is called: Relayout calls
// it before SetAddresses for the old places and after it for the new ones.
u8* RegionAddress(u8 vp_Region) {
  switch (vp_Region) {
    case REGION_NUMBERS: return reinterpret_cast<u8*>(a_spd_PhoneNumArraySort);
    case REGION_SORT: return reinterpret_cast<u8*>(a_spd_ArraySort);
    case REGION_PINYIN: return reinterpret_cast<u8*>(a_spd_ArraySearchTemp);
    case REGION_INITIALS: return reinterpret_cast<u8*>(a_spd_ArraySearchByInitials);
    case REGION_METHODS: return a_spd_ArrayComparisonMethod;
    default: return a_spd_ListConfig[vp_Region - REGION_LISTS].p_RamAddress;
  }
}

// Places the regions one after another without gaps and publishes addresses and visible sizes
// together. It moves no data; content that must survive is Relayout's concern.
void SetAddresses(const t_Layout& rp_Layout) {
  u8* p = a_spd_Phonebook;
  u8* al_At[NB_REGIONS];
  for (u8 r = 0; r < NB_REGIONS; ++r) {
    al_At[r] = p;
    p += rp_Layout.a_Size[r];
  }
  a_spd_PhoneNumArraySort = reinterpret_cast<t_spd_PhoneNumRecordSort*>(al_At[REGION_NUMBERS]);
  a_spd_ArraySort = reinterpret_cast<t_spd_RecordSort*>(al_At[REGION_SORT]);
  // Both names point to the same region, so writing through one changes what the other reads.
  a_spd_ArraySearchTemp = a_spd_ArrayPinyinSearch = reinterpret_cast<t_spd_RecordSort*>(al_At[REGION_PINYIN]);
  a_spd_ArraySearchByInitials = reinterpret_cast<t_spd_RecordSort*>(al_At[REGION_INITIALS]);
  a_spd_ArrayComparisonMethod = al_At[REGION_METHODS];
  for (u8 l = 0; l < SPD_CLIST; ++l) {
    a_spd_ListConfig[l].p_RamAddress = al_At[REGION_LISTS + l];
    a_spd_ListConfig[l].v_VisibleSize = rp_Layout.a_Visible[l];
  }
  // Capacity in entries, 4 bytes in the number index and 2 in a sort table. The smaller of the two
  // holds, as a record needs a place in both; a cut entry at the end is lost in the division.
  v_spd_SortCapacity = static_cast<u16>(
      std::min<u32>({rp_Layout.a_Size[REGION_NUMBERS] / 4, rp_Layout.a_Size[REGION_SORT] / 2, 0xFFFFu}));
  // The call lists live in their own array of fixed size, independent of the SIM and of the split.
  a_spd_ListConfig[SPD_CLIST].p_RamAddress = reinterpret_cast<u8*>(a_spd_CLIST);
  a_spd_ListConfig[SPD_CLIST].v_VisibleSize = a_spd_ListConfig[SPD_CLIST].v_RealSize = SPD_CLIST_SIZE;
  a_spd_ListConfig[SPD_CLIST].v_NameLength = SPD_CLIST_NAME;
  gv_EXT1MaxRecord = rp_Layout.a_Visible[SPD_EXT1];
  gv_EXT2MaxRecord = rp_Layout.a_Visible[SPD_EXT2];
  gv_EXT3MaxRecord = rp_Layout.a_Visible[SPD_EXT3];
  gv_EXT4MaxRecord = rp_Layout.a_Visible[SPD_EXT4];
}

// A new layout over the old one: regions keep their content (as much as
// fits), those moving down first in address order, then those moving up.
void Relayout(const t_Layout& rp_New) {
  // Old places and sizes must be taken before SetAddresses overwrites the globals they come from.
  u8* al_Old[NB_REGIONS];
  u32 al_OldSize[NB_REGIONS];
  for (u8 r = 0; r < NB_REGIONS; ++r) al_Old[r] = RegionAddress(r);
  for (u8 r = 0; r < NB_REGIONS; ++r) {
    const u8* vl_Next = r + 1 < NB_REGIONS ? al_Old[r + 1] : nullptr;
    // Regions touch each other, so the distance to the next start is the size. The last region,
    // EXT4, has no next and is computed from its record count.
    al_OldSize[r] = vl_Next != nullptr ? static_cast<u32>(vl_Next - al_Old[r])
                                       : static_cast<u32>(a_spd_ListConfig[SPD_EXT4].v_VisibleSize) *
                                             ka_spd_RamRecordSize[SPD_EXT4];
  }
  // Entries of records that the new layout drops leave the tables first.
  for (u8 l = 0; l <= SPD_BDN; ++l) {
    if (!spd_IsSortable(l)) continue;
    // Runs from the first dropped record to the old size, and must come before SetAddresses, while
    // the tables and the old size are still in place. If a list goes from 100 to 80, indexes 80 to
    // 99 are removed.
    for (u16 i = rp_New.a_Visible[l]; i < a_spd_ListConfig[l].v_VisibleSize; ++i)
      spd4_62RemoveSortRecord(l, static_cast<u8>(i));
  }
  SetAddresses(rp_New);
  u8* al_New[NB_REGIONS];
  for (u8 r = 0; r < NB_REGIONS; ++r) al_New[r] = RegionAddress(r);
  auto Move = [&](u8 r) {
    // A region that shrinks keeps its first bytes, which are its lowest records.
    const u32 n = std::min(al_OldSize[r], rp_New.a_Size[r]);
    // Old and new place may overlap, hence memmove.
    if (n != 0 && al_New[r] != al_Old[r]) std::memmove(al_New[r], al_Old[r], n);
    if (rp_New.a_Size[r] > n) std::memset(al_New[r] + n, 0xFF, rp_New.a_Size[r] - n);
  };
  for (u8 r = 0; r < NB_REGIONS; ++r)
    if (al_New[r] < al_Old[r]) Move(r);
  for (u8 r = NB_REGIONS; r-- > 0;)
    if (al_New[r] >= al_Old[r]) Move(r);
  // The counters of a loaded list may still include dropped records, so they are counted again.
  // Other lists get their counters when they are read.
  for (u8 l = 0; l < SPD_CLIST; ++l)
    if (a_spd_ListConfig[l].v_InitFlag == SPD_STATE_P) spd_Recount(l);
}

}  // namespace

// At the first layout there is nothing to keep and setting the addresses is enough. Later calls
// must carry the loaded lists over to their new places.
void spd4_01RamSplitAlgo() {
  const t_Layout t = Split();
  if (v_spd_FirstInit || a_spd_ListConfig[SPD_ADN].p_RamAddress == nullptr) {
    SetAddresses(t);
    return;
  }
  Relayout(t);
}

SPD_HANDLER(spd1_3ListInfoInd) {
  const auto in = upv_Body<t_acc_SpvListInfoInd>(spd_Msg(pp_Object));
  if (!v_spd_FirstInit) gv_ChecksumFinish = false;
  // The count comes from the message and is capped by the size of its array.
  const u8 n = std::min<u8>(in.v_NbOfFileId, ACC_LIST_INFO_MAX);
  for (u8 i = 0; i < n; ++i) {
    const t_acc_ListInfo& f = in.a_ListInfo[i];
    // Files that no list uses are skipped.
    const u8 l = ListOfIndexId(f.v_IndexId);
    if (l == SPD_NO_LIST || f.v_IndexId == 0) continue;
    t_spd_ListConfig& c = a_spd_ListConfig[l];
    // The list being read is changed under its own read: the record answer still on its way must
    // be dropped, which Swallowed does using this counter.
    if (s_spd_InitConfig.v_ListType == l) ++v_spd_InitToBeAborted;
    // Sort entries leave while the old sizes and addresses still hold, thus before the split
    // below. A list still in state S has none to remove.
    if (c.v_InitFlag != SPD_STATE_S && spd_IsSortable(l)) spd_RemoveListFromSort(l);
    c.v_InitFlag = SPD_STATE_S;
    c.v_RealSize = f.v_NbRecords;
    if (spd_IsMain(l)) {
      // The fixed part behind the name is 12 number bytes, the CCP and the extension identifier,
      // 14 in all; BDN adds its comparison method. A record of 30 bytes thus leaves 16 for an ADN
      // name and 15 for a BDN name.
      const u8 vl_Fixed = l == SPD_BDN ? 15 : 14;
      c.v_SIMNameLength = f.v_RecordLength >= vl_Fixed ? static_cast<u8>(f.v_RecordLength - vl_Fixed) : 0;
      // Two lengths are kept: the SIM's, which gives the offset of the number in the record, and
      // the one capped to what the cache can hold.
      c.v_NameLength = std::min<u8>(c.v_SIMNameLength, SPD_NAME_MAX);
      // A record too short for its number: the list cannot be read.
      if (f.v_RecordLength < vl_Fixed && f.v_NbRecords != 0) c.v_InitFlag = SPD_STATE_Q;
    } else {
      c.v_NameLength = f.v_RecordLength;
    }
  }
  gv_AdnRealSize = a_spd_ListConfig[SPD_ADN].v_RealSize;
  gv_FdnRealSize = a_spd_ListConfig[SPD_FDN].v_RealSize;
  gv_AdnNameLength = a_spd_ListConfig[SPD_ADN].v_NameLength;
  gv_FdnNameLength = a_spd_ListConfig[SPD_FDN].v_NameLength;
  gv_OwnNameLength = a_spd_ListConfig[SPD_MSISDN].v_NameLength;
  gv_SdnNameLength = a_spd_ListConfig[SPD_SDN].v_NameLength;
  // The split weighs all lists against each other, so it runs once every size is in. It tests
  // v_spd_FirstInit, which may be cleared only afterwards.
  spd4_01RamSplitAlgo();
  v_spd_FirstInit = false;
  spd5_13SendMsgAppiServices(nullptr);
  // The order table is asked for while CLIST is still to be loaded; a later refresh with the call
  // lists present leaves them alone.
  if (a_spd_ListConfig[SPD_CLIST].v_InitFlag == SPD_STATE_S) {
    spd_ReadClistTable();
    return a_spd_EepromTableOrderInit;
  }
  return nullptr;
}

// ---------------------------------------------------------------- reading a list

namespace {
void ClearInit() { s_spd_InitConfig = {SPD_NO_LIST, SPD_NO_LIST, 0, 0}; }

// Sorts, marks the list present, then takes one of two ways. After a start-up request ACC is
// answered; after a reread for a mode change nobody waits for an answer, and the call lists' table
// is read next.
const t_OperationDescriptor* EndOfList(u8 vp_List) {
  t_spd_ListConfig& c = a_spd_ListConfig[vp_List];
  if (spd_IsSortable(vp_List)) {
    // Sorting comes before the list is marked present, so clients do not find it half ordered.
    spd4_60Sorting();
    spd4_103PhoneNumSorting();
  }
  if (vp_List == SPD_INFNB) {
    // The premium flag of an entry holds for every deeper entry after it.
    for (u8 i = 0; i < c.v_VisibleSize; ++i) {
      auto* r = reinterpret_cast<t_spd_RecordInfNb*>(spd_Record(SPD_INFNB, i));
      // The low four bits are the entry's depth. With depths 1, 2, 3, 1 and the flag on the first,
      // the second and third get it and the fourth ends the search. Entries with flags 0xFF are
      // empty and skipped.
      if (r->v_Flags == 0xFF || (r->v_Flags & 0x10) == 0) continue;
      for (u8 j = static_cast<u8>(i + 1); j < c.v_VisibleSize; ++j) {
        auto* d = reinterpret_cast<t_spd_RecordInfNb*>(spd_Record(SPD_INFNB, j));
        if (d->v_Flags == 0xFF) continue;
        if ((d->v_Flags & 0x0F) <= (r->v_Flags & 0x0F)) break;
        d->v_Flags |= 0x10;
      }
    }
  }
  c.v_InitFlag = SPD_STATE_P;
  if (v_spd_InitAfterRehabilitate == 0) {
    // Uses the context's list number, so it must come before ClearInit.
    spd5_40SendMsgEndInit(s_spd_InitConfig.v_ListTypeOrigin);
    if (v_spd_InitToBeRestarted == 0 && (spd_IsMain(vp_List) || vp_List == SPD_CLIST)) {
      spd5_13SendMsgAppiServices(nullptr);
      if (vp_List == SPD_CLIST)
        for (u8 s = SPD_FIRST_SUBLIST; s <= SPD_LAST_SUBLIST; ++s) spd_ListStatusInd(s);
      else
        spd_ListStatusInd(vp_List);
    }
    ClearInit();
    // An entry read that a client asked for meanwhile still waits for its block, so the state goes
    // to the one for pending reads.
    return spd_ClistReadPending() ? a_spd_Read : a_spd_Ready;
  }
  spd5_13SendMsgAppiServices(nullptr);
  spd_ListStatusInd(vp_List);
  // Cleared here, or the next start-up read would end without its answer to ACC.
  v_spd_InitAfterRehabilitate = 0;
  ClearInit();
  spd_ReadClistTable();
  return a_spd_EepromTableOrderInit;
}

// The list cannot be read: "Q", ACC told, the start-up context cleared.
const t_OperationDescriptor* NotReadable(u8 vp_List, u8 vp_Access, bool vp_AtStart) {
  a_spd_ListConfig[vp_List].v_InitFlag = SPD_STATE_Q;
  if (vp_AtStart && !gv_ChecksumFinish && vp_List != SPD_ADN) spd4_60Sorting();
  if (v_spd_InitAfterRehabilitate == 0) {
    // A refusal before the first record is reported as a normal end, so that start-up goes on; one
    // in the middle of a list is sent as an error with the access result as cause.
    if (vp_AtStart)
      spd5_40SendMsgEndInit(s_spd_InitConfig.v_ListTypeOrigin);
    else
      spd_SendInitErr(s_spd_InitConfig.v_ListTypeOrigin, SPD_CAUSE_SELECT, vp_Access);
  } else {
    v_spd_InitAfterRehabilitate = 0;
  }
  spd5_13SendMsgAppiServices(nullptr);
  if (spd_IsMain(vp_List)) spd_ListStatusInd(vp_List);
  ClearInit();
  return spd_ClistReadPending() ? a_spd_Read : a_spd_Ready;
}
}  // namespace

namespace {
const t_OperationDescriptor* spd_ReadNext() {
  const u8 l = s_spd_InitConfig.v_ListType;
  t_spd_ListConfig& c = a_spd_ListConfig[l];
  // The call lists have no SIM records; their one table is asked for instead, and its answer ends
  // the read.
  if (l == SPD_CLIST) {
    spd_ReadClistTable();
    return a_spd_InitCLIST;
  }
  // The read is bounded by the cached size, so records beyond it are not asked for. The test for 0
  // ends the list when the counter has wrapped after record 255. A list with no visible record
  // ends at once.
  if (s_spd_InitConfig.v_RecordNum <= c.v_VisibleSize && s_spd_InitConfig.v_RecordNum != 0) {
    const u8 vl_Id = ar_spd_ListTypeToIndexId[l];
    // One record is asked for at a time, and its answer brings control back here through
    // spd2_1SimRecordReadCnf. The access right is checked again for each, since it may change
    // during the read.
    if (upv1_17SimAllowedRecordReadReq(PROCESS_SPD, vl_Id, s_spd_InitConfig.v_RecordNum))
      return ar_spd_SpvDirListToFSMInitState[l];
    return NotReadable(l, upv1_13TestAllAccessFiles(vl_Id), false);
  }
  return EndOfList(l);
}
}  // namespace

// Resets the counters, checks access, empties the cache part and asks for record 1. The caller
// must have set the confirmation and the reread flag, since this may run straight to the end of
// the list.
const t_OperationDescriptor* spd_StartListRead(u8 vp_List) {
  s_spd_InitConfig.v_ListType = s_spd_InitConfig.v_ListTypeOrigin = vp_List;
  t_spd_ListConfig& c = a_spd_ListConfig[vp_List];
  c.v_NbFull = c.v_NbUCS2 = c.v_FirstFreeInList = c.v_FirstInList = c.v_LastInList = 0;
  // Must be computed before the state is overwritten below: it recognises a list that was marked
  // unreadable because its records leave no room for a name.
  const bool vl_Unusable = c.v_InitFlag == SPD_STATE_Q && spd_IsMain(vp_List) && c.v_RealSize != 0 &&
                           c.v_SIMNameLength == 0;
  c.v_InitFlag = SPD_STATE_R;
  if (vp_List != SPD_CLIST) {
    const u8 vl_Access = upv1_13TestAllAccessFiles(ar_spd_ListTypeToIndexId[vp_List]);
    if (!upv_AccessGranted(vl_Access) || vl_Unusable) return NotReadable(vp_List, vl_Access, true);
    // The old entries leave the sort tables before the records they refer to are overwritten.
    if (spd_IsSortable(vp_List)) spd_RemoveListFromSort(vp_List);
    // 0xFF makes each record read as empty until the SIM's answer fills it.
    if (c.p_RamAddress != nullptr && c.v_VisibleSize != 0)
      std::memset(c.p_RamAddress, 0xFF, static_cast<u32>(c.v_VisibleSize) * ka_spd_RamRecordSize[vp_List]);
    if (vp_List == SPD_CCPE || vp_List == SPD_CCP) v_spd_InitAfterRehabilitate = 0;
  }
  s_spd_InitConfig.v_RecordNum = 1;
  return spd_ReadNext();
}

SPD_HANDLER(spd1_2StartInitReq) {
  const t_MsgHeader* m = spd_Msg(pp_Object);
  // The start requests are 8 apart in list order, so the type gives the list: ADN's plus 16 is
  // list 2, MSISDN. New types must keep this spacing.
  const u8 l = static_cast<u8>((m->v_OperationType - SPV_DIR_START_INIT_ADN_REQ) / 8);
  const auto req = upv_Body<t_acc_SpvStartInitReq>(m);
  // A second start would overwrite the running read's context, so it is reported and dropped.
  if (s_spd_InitConfig.v_ListType != SPD_NO_LIST) {
    spd_Gd(DIN_GD_BLOCKING, 2, 1);
    return nullptr;
  }
  upv0_30StoreRcvMsg(pp_Object, &s_spd_SpvRcvObject);
  s_spd_InitConfig.v_Confirm = req.v_Confirmation;
  return spd_StartListRead(l);
}

SPD_HANDLER(spd2_5InitInterruptionOnReInit) {
  const u8 l = s_spd_InitConfig.v_ListType;
  // The record asked for before the interruption will still be answered. The counter lets
  // Swallowed drop that answer, which could otherwise be taken for one of the new read.
  ++v_spd_InitToBeRestarted;
  a_spd_ListConfig[l].v_InitFlag = SPD_STATE_S;
  // The old requester is told before the new one replaces it in s_spd_SpvRcvObject. Both the error
  // and the restart concern the same list.
  spd_SendInitErr(s_spd_InitConfig.v_ListTypeOrigin, SPD_CAUSE_SELECT, SPD_ERR_REINIT);
  const auto req = upv_Body<t_acc_SpvStartInitReq>(spd_Msg(pp_Object));
  upv0_30StoreRcvMsg(pp_Object, &s_spd_SpvRcvObject);
  s_spd_InitConfig.v_Confirm = req.v_Confirmation;
  return spd_StartListRead(l);
}

namespace {
// An answer of an abandoned read: swallowed. True when one was due.
bool Swallowed(const t_OperationDescriptor** pp_Next) {
  // One late answer per restart is dropped and the state stays, as the new read is running. Two
  // restarts in a row thus drop two answers.
  if (v_spd_InitToBeRestarted != 0) {
    --v_spd_InitToBeRestarted;
    *pp_Next = nullptr;
    return true;
  }
  // The list changed under its read, so the read is given up: ACC gets an error and may start the
  // list again with the new sizes.
  if (v_spd_InitToBeAborted != 0) {
    --v_spd_InitToBeAborted;
    spd_SendInitErr(s_spd_InitConfig.v_ListTypeOrigin, SPD_CAUSE_SELECT, SPD_ERR_REINIT);
    ClearInit();
    *pp_Next = a_spd_Ready;
    return true;
  }
  return false;
}
}  // namespace

SPD_HANDLER(spd2_1SimRecordReadCnf) {
  const t_OperationDescriptor* vl_Next = nullptr;
  // Has to come first: a late answer may carry the same file and record number as the one now
  // awaited.
  if (Swallowed(&vl_Next)) return vl_Next;
  const t_MsgHeader* m = spd_Msg(pp_Object);
  const u8 l = s_spd_InitConfig.v_ListType;
  const auto* c = reinterpret_cast<const t_sap_RecordReadCnf*>(m);
  constexpr u16 k_Data = offsetof(t_sap_RecordReadCnf, a_RecordData);
  // The length is tested before the fields behind it are read, and the list before it indexes the
  // file table. An answer for another file or record is ignored, so the read position does not
  // move.
  if (l == SPD_NO_LIST || l == SPD_CLIST || m->v_Length < k_Data ||
      c->v_IndexId != ar_spd_ListTypeToIndexId[l] || c->v_RecordNumber != s_spd_InitConfig.v_RecordNum) {
    spd_Gd(DIN_GD_NON_BLOCKING, 21, 1);
    return nullptr;
  }
  t_spd_ListConfig& cfg = a_spd_ListConfig[l];
  const u8 vl_Record = s_spd_InitConfig.v_RecordNum;
  if (vl_Record == 1) cfg.v_FirstFreeInList = 0;
  // What the answer holds; an answer shorter than the record is empty.
  const u16 vl_Held = std::min<u16>(c->v_LengthOfRecord, static_cast<u16>(m->v_Length - k_Data));
  const u8 vl_Length = spd_SimRecordLength(l);
  const bool vl_Short = vl_Held < vl_Length || vl_Length == 0;
  if (!vl_Short && !spd_RecordEmpty(l, c->a_RecordData, vl_Length)) {
    // With records 1 and 4 filled and 2 and 3 empty, the counters end at 2 filled, first 1, last 4
    // and first free 2.
    ++cfg.v_NbFull;
    if (cfg.v_FirstInList == 0) cfg.v_FirstInList = vl_Record;
    cfg.v_LastInList = vl_Record;
    spd4_10CopySimRecordInRam(l, static_cast<u8>(vl_Record - 1), c->a_RecordData, vl_Length);
    // The name is judged from the cached copy, so this must follow the copy above.
    if (spd_IsSortable(l) && spd_NameInfo(*spd_Ram(l, static_cast<u8>(vl_Record - 1))) == SPD_NAMEINFO_LARGE)
      ++cfg.v_NbUCS2;
  } else if (cfg.v_FirstFreeInList == 0) {
    cfg.v_FirstFreeInList = vl_Record;
  }
  ++s_spd_InitConfig.v_RecordNum;
  return spd_ReadNext();
}

SPD_HANDLER(spd2_3InitSimErrorInd) {
  const t_OperationDescriptor* vl_Next = nullptr;
  if (Swallowed(&vl_Next)) return vl_Next;
  const u8 l = s_spd_InitConfig.v_ListType;
  // An error with no read running is reported and dropped, as there is no list to mark.
  if (l == SPD_NO_LIST) {
    spd_Gd(DIN_GD_NON_BLOCKING, 23, 1);
    return nullptr;
  }
  t_MsgHeader* m = spd_Msg(pp_Object);
  // One SIM error gives up the whole list, whatever was read before it. The error to ACC is left
  // out when the read was a reread after a mode change.
  a_spd_ListConfig[l].v_InitFlag = SPD_STATE_Q;
  const u8 vl_Cause = acc2_101ForwSimError(PROCESS_SPD, m, ACC_REPORT_MMI);
  if (v_spd_InitAfterRehabilitate == 0)
    spd_SendInitErr(s_spd_InitConfig.v_ListTypeOrigin, SPD_CAUSE_SELECT_SIM, vl_Cause);
  v_spd_InitAfterRehabilitate = 0;
  spd5_13SendMsgAppiServices(nullptr);
  if (spd_IsMain(l)) spd_ListStatusInd(l);
  ClearInit();
  return a_spd_Ready;
}

// ---------------------------------------------------------------- records

bool spd_RecordEmpty(u8 vp_List, const u8* pp_Record, u8 vp_Length) {
  // INFNB and the satellite files mark an unused record by 0xFF in the first byte; the name and
  // number test below is for the other main lists.
  if (vp_List == SPD_INFNB || !spd_IsMain(vp_List)) return pp_Record[0] == 0xFF;
  const u8 X = a_spd_ListConfig[vp_List].v_SIMNameLength;
  bool vl_AlphaEmpty = true;
  if (X != 0) {
    const u8 b0 = pp_Record[0];
    // Below 0x80 the name is in the default alphabet and counts as filled. 0x80 starts UCS2, empty
    // if its first character is 0xFFFF; 0x81 and 0x82 are followed by a character count. Other
    // values, such as 0xFF, leave the name empty.
    if (b0 < 0x80)
      vl_AlphaEmpty = false;
    else if (b0 == 0x80)
      vl_AlphaEmpty = X < 3 || (pp_Record[1] == 0xFF && pp_Record[2] == 0xFF);
    else if (b0 == 0x81 || b0 == 0x82)
      vl_AlphaEmpty = X < 2 || pp_Record[1] == 0;
  }
  // The number's length byte follows the name field. A record is empty when both name and number
  // are, so a number without a name is still kept.
  const u8 vl_NumberLength = X < vp_Length ? pp_Record[X] : 0xFF;
  return vl_AlphaEmpty && (vl_NumberLength == 0 || vl_NumberLength == 0xFF);
}

void spd4_10CopySimRecordInRam(u8 vp_List, u8 vp_Index, const u8* pp_Record, u8 vp_Length) {
  u8* d = spd_Record(vp_List, vp_Index);
  if (vp_List == SPD_INFNB) {
    auto* r = reinterpret_cast<t_spd_RecordInfNb*>(d);
    std::memset(r, 0xFF, sizeof *r);
    // An unused record stays all 0xFF. The length test protects the subtraction of 3 below from
    // going negative.
    if (pp_Record[0] == 0xFF || vp_Length < 3) return;
    r->v_Flags = pp_Record[1];
    // The name length comes from the SIM and is cut to the record: in 30 bytes, a stated 40
    // becomes 27. The number would then start at 29, the place of the extension identifier, so no
    // room is left and the entry type is 0.
    const u8 vl_Alpha = std::min<u8>(pp_Record[0], static_cast<u8>(vp_Length - 3));
    std::memcpy(r->a_Alphatag, pp_Record + 2, std::min<u8>(vl_Alpha, SPD_NAME_MAX));
    const u8 vl_Number = static_cast<u8>(2 + vl_Alpha);
    const u8 vl_Room = static_cast<u8>(vp_Length - 1 - vl_Number);
    r->v_EntryType = vl_Room != 0 && pp_Record[vl_Number] != 0xFF ? 1 : 0;
    if (r->v_EntryType == 1) std::memcpy(r->a_DigitSection, pp_Record + vl_Number, std::min<u8>(vl_Room, 12));
    r->v_ExtensionID = pp_Record[vp_Length - 1];
    return;
  }
  if (!spd_IsMain(vp_List)) {
    const u16 n = ka_spd_RamRecordSize[vp_List];
    std::memset(d, 0xFF, n);
    // Copies the shorter of both lengths; bytes the SIM does not supply stay 0xFF.
    std::memcpy(d, pp_Record, std::min<u16>(n, vp_Length));
    return;
  }
  const t_spd_ListConfig& c = a_spd_ListConfig[vp_List];
  const u8 X = c.v_SIMNameLength;
  auto* r = reinterpret_cast<t_spd_RecordRAM*>(d);
  std::memset(r, 0xFF, sizeof *r);
  // The name copied is capped to the cache, but the number is found behind the SIM's full name
  // field, so the two lengths must not be mixed up.
  std::memcpy(r->a_Name, pp_Record, c.v_NameLength);
  std::memcpy(r->a_PhoneNum, pp_Record + X, SPD_NUMBER_BYTES);
  r->v_CCPId = pp_Record[X + 12];
  r->v_EXTId = pp_Record[X + 13];
  if (vp_List == SPD_BDN && vp_Index < c.v_VisibleSize) a_spd_ArrayComparisonMethod[vp_Index] = pp_Record[X + 14];
  // The name bits and checksum are computed from the cached name, and the record is complete
  // before it enters the sort tables.
  r->v_NameBits = spd4_61ComputeChecksum(r->a_Name, c.v_NameLength, r->a_Checksum);
  spd_AddSortRecord(vp_List, vp_Index);
}

// ---------------------------------------------------------------- call lists' order table

void spd_ReadClistTable() {
  // Sends the request and returns; the table comes later as a message, so the caller must return
  // or keep a state that handles it.
  t_fmm_ReadBlockNameReq r{};
  r.v_BlockName = SPD_BLOCK_ORDER_TABLE;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPD), rtk_MakeIdentity(0, PROCESS_FMM), MOBI_FMM_READ_BLOCKNAME_REQ, r);
}

void spd_LoadClistTable(const u8* pp_Table, u16 vp_Length, bool vp_Count) {
  std::memset(a_spd_CLIST, 0xFF, sizeof a_spd_CLIST);
  t_spd_ListConfig& c = a_spd_ListConfig[SPD_CLIST];
  c.v_NbFull = c.v_NbUCS2 = c.v_FirstInList = c.v_LastInList = 0;
  u8 vl_Row = 0;
  bool vl_Dropped = false;
  // Four bytes per row; a cut row at the end is left out and the number of rows is capped to the
  // array.
  const u8 vl_Rows = static_cast<u8>(std::min<u16>(vp_Length / 4, SPD_CLIST_SIZE));
  for (u8 i = 0; i < vl_Rows; ++i) {
    const u8* r = pp_Table + 4 * i;
    // The low seven bits are the block position and the top bit marks a UCS2 entry: 0x85 is
    // position 5 in UCS2.
    const u8 vl_Block = r[1] & 0x7F;
    bool vl_Bad = vl_Block == 0 || (vl_Block != SPD_ROW_UNUSED && vl_Block > SPD_CLIST_SIZE) ||
                  (vl_Block != SPD_ROW_UNUSED && (r[0] < SPD_FIRST_SUBLIST || r[0] > SPD_LAST_SUBLIST));
    // Two rows must not share one block. The earlier row is dropped and the last one naming the
    // block stays.
    for (u8 j = static_cast<u8>(i + 1); !vl_Bad && vl_Block != SPD_ROW_UNUSED && j < vl_Rows; ++j)
      vl_Bad = (pp_Table[4 * j + 1] & 0x7F) == vl_Block;
    if (vl_Bad) {
      vl_Dropped = true;
      continue;
    }
    // Kept rows close up over dropped ones. vl_Row is already raised when it is stored below, so
    // first and last count from 1: if row 0 is dropped, row 1 lands in slot 0 and is number 1.
    t_spd_RecordRAMEeprom& e = a_spd_CLIST[vl_Row++];
    e.v_PosInEeprom = r[1];
    e.v_SubListType = r[0];
    if (vp_Count && vl_Block != SPD_ROW_UNUSED) {
      ++c.v_NbFull;
      if (c.v_FirstInList == 0) c.v_FirstInList = vl_Row;
      c.v_LastInList = vl_Row;
      if ((r[1] & 0x80) != 0) ++c.v_NbUCS2;
    }
  }
  if (vl_Dropped) spd_Gd(DIN_GD_NON_BLOCKING, 54, 1);
  std::memset(a_spd_EepromListConfig, 0, sizeof a_spd_EepromListConfig);
  std::memset(a_spd_CallsListUcs2Config, 0, sizeof a_spd_CallsListUcs2Config);
  // Counts per sublist are taken from the finished table, so dropped rows are left out.
  for (const t_spd_RecordRAMEeprom& e : a_spd_CLIST) {
    if ((e.v_PosInEeprom & 0x7F) == SPD_ROW_UNUSED || !spd_IsSubList(e.v_SubListType)) continue;
    ++a_spd_EepromListConfig[e.v_SubListType - SPD_FIRST_SUBLIST];
    if ((e.v_PosInEeprom & 0x80) != 0) ++a_spd_CallsListUcs2Config[e.v_SubListType - SPD_FIRST_SUBLIST];
  }
}

namespace {
// The order table of a block answer; false when it is another block.
bool OrderTable(const t_MsgHeader* pp_Msg, const u8** pp_Data, u16* pp_Length) {
  const auto* c = reinterpret_cast<const t_fmm_ReadBlockNameCnf*>(pp_Msg);
  constexpr u16 k_Data = offsetof(t_fmm_ReadBlockNameCnf, a_Data);
  // The length is checked before the block name is read. The data length handed back is what
  // arrived, capped to the block's size.
  if (pp_Msg->v_Length < k_Data || c->v_BlockName != SPD_BLOCK_ORDER_TABLE) return false;
  *pp_Data = c->a_Data;
  *pp_Length = std::min<u16>(static_cast<u16>(pp_Msg->v_Length - k_Data), FMM_BLOCK_DATA);
  return true;
}
}  // namespace

namespace {
// The order table loaded, CLIST present; true when it answered an activation.
bool TableIn(const u8* pp_Data, u16 vp_Length) {
  // The table is loaded and CLIST marked present before the statuses go out. An activation is then
  // confirmed with a bare header, and the pending mark is cleared so that new requests are
  // accepted.
  const bool vl_Activation = v_spd_AppiReq == SPD_REQ_ACTIVATION;
  spd_LoadClistTable(pp_Data, vp_Length, true);
  a_spd_ListConfig[SPD_CLIST].v_InitFlag = SPD_STATE_P;
  for (u8 s = SPD_FIRST_SUBLIST; s <= SPD_LAST_SUBLIST; ++s) spd_ListStatusInd(s);
  if (!vl_Activation) return false;
  struct {
    t_upv_AppiMsgHeader s_Header;
  } a{};
  spd_ReplyBody(s_spd_AppiRcvObject, APPI_DIR_ACTIVATION_CNF, a);
  v_spd_AppiReq = SPD_REQ_NONE;
  return true;
}
}  // namespace

SPD_HANDLER(spd2_4EepromTableOrderInit) {
  const u8* d = nullptr;
  u16 n = 0;
  const bool vl_Table = OrderTable(spd_Msg(pp_Object), &d, &n);
  // An entry read asked before the table: its block comes first.
  if (!vl_Table && spd_ClistReadPending()) {
    // The block belongs to a client's entry read; the state stays, since the order table is still
    // to come.
    spd3_6EepromRecordReadCnf(pp_Object);
    return nullptr;
  }
  if (!vl_Table) {
    spd_Gd(DIN_GD_BLOCKING, 24, 1);
    return nullptr;
  }
  // After an activation the way back is given by spd_ReturnState, not by the read context.
  if (TableIn(d, n)) return spd_ReturnState();
  // Back to a list being read, if any.
  const u8 l = s_spd_InitConfig.v_ListType;
  // The bound keeps "no list" from being used as an index when no read is running.
  return l < SPD_NB_LISTS ? ar_spd_SpvDirListToFSMInitState[l] : a_spd_Ready;
}

SPD_HANDLER(spd2_2EepromRecordReadCnf) {
  const u8* d = nullptr;
  u16 n = 0;
  const bool vl_Table = OrderTable(spd_Msg(pp_Object), &d, &n);
  // A client's entry read served while a list is read.
  if (!vl_Table && spd_ClistReadPending()) {
    spd3_6EepromRecordReadCnf(pp_Object);
    return nullptr;
  }
  const t_OperationDescriptor* vl_Next = nullptr;
  // Comes after the pending entry read, whose block must not be dropped as a late answer of an
  // abandoned read.
  if (Swallowed(&vl_Next)) return vl_Next;
  if (!vl_Table) {
    spd_Gd(DIN_GD_NON_BLOCKING, 22, 1);
    return nullptr;
  }
  // An activation asked while another list is read.
  if (s_spd_InitConfig.v_ListType != SPD_CLIST) {
    // The list being read keeps its state; the table is taken in passing and the activation
    // answered.
    if (v_spd_AppiReq == SPD_REQ_ACTIVATION) TableIn(d, n);
    else spd_Gd(DIN_GD_NON_BLOCKING, 22, 2);
    return nullptr;
  }
  spd_LoadClistTable(d, n, true);
  // The whole table is one block, so reading CLIST ends with this answer.
  return EndOfList(SPD_CLIST);
}
