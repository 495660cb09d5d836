// MMS module: the box view sorted from the general header list.
#include "mmsbox.h"
#include "rtkpool.h"

t_MmsContext gs_MmsContext;
t_MmsSortingMessageHeaderList* gp_SortingMessageHeaderList;
u32 gv_SortingMessageHeaderNumber;

namespace {
constexpr u32 k_NoId = 0xFFFFFFFF;
// The selection's id once its list is released.
u32 v_SelectedId = k_NoId;

u64 Key(const MM_S_MESSAGE_HEADER* p) {
  const MM_S_TIME_STAMP& t = p->timestamp;
  const u32 vl_Date = static_cast<u32>(t.year) << 16 | static_cast<u32>(t.month) << 8 | t.day;
  const u32 vl_Time = static_cast<u32>(t.hour) << 16 | static_cast<u32>(t.min) << 8 | t.sec;
  return static_cast<u64>(vl_Date) << 32 | vl_Time;
}

// Newest first, equal keys in list order: an insertion sort, stable.
void SortGroup(t_MmsSortingMessageHeaderList* pp_First, u32 vp_Count) {
  for (u32 i = 1; i < vp_Count; ++i) {
    MM_S_MESSAGE_HEADER* const pl_Item = pp_First[i].p_Header;
    const u64 vl_Key = Key(pl_Item);
    u32 j = i;
    for (; j > 0 && Key(pp_First[j - 1].p_Header) < vl_Key; --j) pp_First[j] = pp_First[j - 1];
    pp_First[j].p_Header = pl_Item;
  }
}
}  // namespace

void mms3_16FreeSortingMessageHeaderList() {
  if (gp_SortingMessageHeaderList != nullptr) RtkReleaseMemory(gp_SortingMessageHeaderList);
  gp_SortingMessageHeaderList = nullptr;
  gv_SortingMessageHeaderNumber = 0;
}

void mms3_17FreeMessageHeaderList(u8 vp_Which) {
  MM_S_MESSAGE_HEADER_LIST*& rl_List = vp_Which == MMS_LOCAL_MESSAGE_HEADER_LIST
                                          ? gs_MmsContext.p_LocalMessageHeaderList
                                          : gs_MmsContext.p_GeneralMessageHeaderList;
  if (vp_Which != MMS_LOCAL_MESSAGE_HEADER_LIST) {
    mms3_16FreeSortingMessageHeaderList();
    if (gs_MmsContext.p_MM_SelectedMessageHeader != nullptr) {
      v_SelectedId = gs_MmsContext.p_MM_SelectedMessageHeader->id;
      gs_MmsContext.p_MM_SelectedMessageHeader = nullptr;
    }
  }
  if (rl_List != nullptr && rl_List->memHdr.freeFunc != nullptr) rl_List->memHdr.freeFunc(rl_List);
  rl_List = nullptr;
}

void mms3_15SortingMessageHeaderList(u8 vp_Box) {
  const u32 vl_Selected = gs_MmsContext.p_MM_SelectedMessageHeader != nullptr
                              ? gs_MmsContext.p_MM_SelectedMessageHeader->id
                              : v_SelectedId;
  mms3_16FreeSortingMessageHeaderList();
  gs_MmsContext.p_MM_SelectedMessageHeader = nullptr;
  const MM_S_MESSAGE_HEADER_LIST* pl_List = gs_MmsContext.p_GeneralMessageHeaderList;
  const u32 n = pl_List != nullptr && pl_List->ppList != nullptr ? pl_List->size : 0;
  const u32 vl_Bytes = (n + 1) * sizeof(t_MmsSortingMessageHeaderList);
  if (n == 0 || vl_Bytes > 0xFFFF) return;
  auto* pl_View = static_cast<t_MmsSortingMessageHeaderList*>(RtkGetMemory(static_cast<u16>(vl_Bytes)));
  if (pl_View == nullptr) return;
  // Unread inbox messages first, each group in list order, then sorted.
  u32 vl_Unread = 0;
  for (u32 i = 0; i < n; ++i)
    if (vp_Box == MMS_MSGBOX_INBOX && pl_List->ppList[i]->read == 0) pl_View[vl_Unread++].p_Header = pl_List->ppList[i];
  u32 k = vl_Unread;
  for (u32 i = 0; i < n; ++i)
    if (!(vp_Box == MMS_MSGBOX_INBOX && pl_List->ppList[i]->read == 0)) pl_View[k++].p_Header = pl_List->ppList[i];
  pl_View[n].p_Header = nullptr;
  SortGroup(pl_View, vl_Unread);
  SortGroup(pl_View + vl_Unread, n - vl_Unread);
  gp_SortingMessageHeaderList = pl_View;
  gv_SortingMessageHeaderNumber = n;
  gs_MmsContext.p_MM_SelectedMessageHeader = pl_View[0].p_Header;
  for (u32 i = 0; i < n; ++i)
    if (pl_View[i].p_Header->id == vl_Selected) {
      gs_MmsContext.p_MM_SelectedMessageHeader = pl_View[i].p_Header;
      break;
    }
  v_SelectedId = k_NoId;
}
