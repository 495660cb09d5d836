// Restore procedures of the one-line list and the long list: the list in
// use moves into the stored context and comes back with it.
#include <cstring>

#include "lk5menu.h"
#include "lk6ctx.h"
#include "lk9int.h"
#include "rtke.h"
#include "sms.h"
#include "smsint.h"

namespace {

static_assert(sizeof(List_t) <= LK_RESTORE_DATA_SIZE && sizeof(LongList_t) <= LK_RESTORE_DATA_SIZE);

void Stop(u8 vp_Index) { RtkStopTimer(lk_TimerId(vp_Index)); }

// A list let go for good keeps its current entry.
void DestroyList(List_t* L) {
  const u16 vl_Cur = L->CurList;
  List_Destroy(L);
  L->CurList = vl_Cur;
}

void DestroyLongList(LongList_t* L) {
  const u16 vl_Cur = L->CurList;
  lk_DestroyLongList(L);
  *L = {};
  L->CurList = vl_Cur;
}

void ListStore(void* p) {
  for (u8 t : {TIMER_LIST_TEXT_SLIDING, TIMER_LIST_VALUE_SLIDING, TIMER_TITLE_SLIDING, TIMER_LIST_INDEX_ACTIVE}) Stop(t);
  std::memcpy(p, &DspList, sizeof DspList);
  DspList = {};
}

void ListRestore(void* p) {
  std::memcpy(&DspList, p, sizeof DspList);
  std::memset(p, 0, sizeof DspList);
}

void ListDestroy(void* p, u8 vp_Mode, u8 vp_ContextType) {
  if (vp_Mode != 1) return;
  DestroyList(vp_ContextType == CT_CURRENT ? &DspList : static_cast<List_t*>(p));
}

void LongListStore(void* p) {
  Stop(TIMER_LIST_TEXT_SLIDING), Stop(TIMER_LIST_VALUE_SLIDING);
  std::memcpy(p, &DspLongList, sizeof DspLongList);
  DspLongList = {};
}

void LongListRestore(void* p) {
  std::memcpy(&DspLongList, p, sizeof DspLongList);
  std::memset(p, 0, sizeof DspLongList);
  LongList_t& L = DspLongList;
  if (L.LongListType != LONGLIST_SMS_INBOX && L.LongListType != LONGLIST_SMS_OUTBOX) return;
  // A box whose message count changed while stored is rebuilt.
  const bool vl_Out = L.LongListType == LONGLIST_SMS_OUTBOX;
  const u16 n = vl_Out ? sms2_40GetTotalNumMsgOutbox() : sms2_40GetTotalNumMsgInbox();
  if (n == L.nbList) return;
  lk_PutLongList(&L, L.LongListType, vl_Out ? ga_sms_OutboxMenuTable : ga_sms_InboxMenuTable, n,
                 vl_Out ? OutboxCurrentList : InboxCurrentList, vl_Out ? OutboxFirstDspList : InboxFirstDspList);
  lk_SetLongList(&L);
  for (u8& f : L.stObj) f = 1;
  lk_DisplayLongList(&L);
}

void LongListDestroy(void* p, u8 vp_Mode, u8 vp_ContextType) {
  if (vp_Mode != 1) return;
  DestroyLongList(vp_ContextType == CT_CURRENT ? &DspLongList : static_cast<LongList_t*>(p));
}

}  // namespace

void lk6_look_list_register() {
  // A list shown again on the same screen keeps its one slot: a second one
  // would come back empty over the first.
  if (lk6_GetRestoreData(RESTORE_LIST, LK_NO_RESTORE_PROC) != nullptr) return;
  lk6_RegisterRestoreProc(RESTORE_LIST, nullptr, ListStore, ListRestore, ListDestroy);
}

void lk6_look_longlist_register() {
  if (lk6_GetRestoreData(RESTORE_LONGLIST, LK_NO_RESTORE_PROC) != nullptr) return;
  lk6_RegisterRestoreProc(RESTORE_LONGLIST, nullptr, LongListStore, LongListRestore, LongListDestroy);
}
