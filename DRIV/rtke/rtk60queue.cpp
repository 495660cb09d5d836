// Block queues: FIFOs of pool blocks linked through their block headers.
#include "rtkpool.h"

namespace {

// Keeps first-in first-out lists of pool blocks without extra storage: the link lives in the
// header in front of the user area, so a block can sit in one queue at a time. Callers pass and
// receive user areas, and the code converts them to headers for linking. RTK_LINK_NONE marks a
// block that is in no queue, while a link of 0 marks the last block of one. List changes run with
// interrupts disabled, and blocks are neither allocated nor released here.
t_RtkCluster* nextOf(const t_RtkCluster* pp_Cluster) {
  return rtk_U32ToPtr<t_RtkCluster>(pp_Cluster->p_PtrNext);
}

// Header holding pp_Element in the queue, and the one before it.
t_RtkCluster* findBlock(t_RtkQueue* pp_Queue, void* pp_Element, t_RtkCluster** pp_Previous) {
  // Trails the walk by one block because the list is linked forwards only; it stays null when the
  // match is the head.
  t_RtkCluster* pl_Prev = nullptr;
  for (t_RtkCluster* pl_Cl = pp_Queue->p_First; pl_Cl; pl_Cl = nextOf(pl_Cl)) {
    if (rtk_UserArea(pl_Cl) == pp_Element) {
      if (pp_Previous) *pp_Previous = pl_Prev;
      return pl_Cl;
    }
    pl_Prev = pl_Cl;
  }
  return nullptr;
}

bool refuseQueued(t_RtkCluster* pp_Cluster, u8 vp_Function) {
  // A queued tail has link 0, not RTK_LINK_NONE, so it is refused too. Linking a block twice would
  // cut a list short or close it into a loop.
  if (pp_Cluster->p_PtrNext == RTK_LINK_NONE) return false;
  rtk_Error(RTK_FILE_QUEUE, vp_Function, RTK_ERR_QUEUED);
  return true;
}

}  // namespace

u8 RtkInitQueue(t_RtkQueue* pp_Queue) {
  if (pp_Queue == nullptr) return 0;
  u32 vl_Status = mc_rtk_save_disable_int();
  // Blocks still linked are not visited and keep their links, so they would be refused later;
  // empty a used queue before this call.
  pp_Queue->p_First = nullptr;
  pp_Queue->p_Last = nullptr;
  mc_rtk_restore_int(vl_Status);
  return RTK_OK;
}

u8 RtkQueue(t_RtkQueue* pp_Queue, void* pp_Element) {
  if (pp_Queue == nullptr || pp_Element == nullptr) return 0;
  t_RtkCluster* pl_Cl = rtk_ClusterOf(pp_Element);
  u32 vl_Status = mc_rtk_save_disable_int();
  if (refuseQueued(pl_Cl, 1)) {
    mc_rtk_restore_int(vl_Status);
    return 0;
  }
  pl_Cl->p_PtrNext = 0;
  if (pp_Queue->p_Last) {
    pp_Queue->p_Last->p_PtrNext = rtk_PtrToU32(pl_Cl);
  } else {
    pp_Queue->p_First = pl_Cl;
  }
  pp_Queue->p_Last = pl_Cl;
  mc_rtk_restore_int(vl_Status);
  return RTK_OK;
}

u8 RtkQueueFirst(t_RtkQueue* pp_Queue, void* pp_Element) {
  if (pp_Queue == nullptr || pp_Element == nullptr) return 0;
  t_RtkCluster* pl_Cl = rtk_ClusterOf(pp_Element);
  u32 vl_Status = mc_rtk_save_disable_int();
  if (refuseQueued(pl_Cl, 2)) {
    mc_rtk_restore_int(vl_Status);
    return 0;
  }
  pl_Cl->p_PtrNext = rtk_PtrToU32(pp_Queue->p_First);
  pp_Queue->p_First = pl_Cl;
  // In an empty queue the new head is also the tail. Without this the next RtkQueue would
  // overwrite p_First and lose the block.
  if (pp_Queue->p_Last == nullptr) pp_Queue->p_Last = pl_Cl;
  mc_rtk_restore_int(vl_Status);
  return RTK_OK;
}

u8 RtkInsertQueue(t_RtkQueue* pp_Queue, void* pp_EleRef, void* pp_Element) {
  if (pp_Queue == nullptr || pp_EleRef == nullptr || pp_Element == nullptr) return 0;
  u32 vl_Status = mc_rtk_save_disable_int();
  // Search and linking share one critical section so that the reference cannot leave the queue in
  // between. An unknown reference gives 0 without an error report.
  t_RtkCluster* pl_Ref = findBlock(pp_Queue, pp_EleRef, nullptr);
  if (pl_Ref == nullptr) {
    mc_rtk_restore_int(vl_Status);
    return 0;
  }
  t_RtkCluster* pl_Cl = rtk_ClusterOf(pp_Element);
  if (refuseQueued(pl_Cl, 4)) {
    mc_rtk_restore_int(vl_Status);
    return 0;
  }
  pl_Cl->p_PtrNext = pl_Ref->p_PtrNext;
  pl_Ref->p_PtrNext = rtk_PtrToU32(pl_Cl);
  if (pp_Queue->p_Last == pl_Ref) pp_Queue->p_Last = pl_Cl;
  mc_rtk_restore_int(vl_Status);
  return RTK_OK;
}

void* RtkDeQueue(t_RtkQueue* pp_Queue) {
  if (pp_Queue == nullptr) return nullptr;
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkCluster* pl_Cl = pp_Queue->p_First;
  if (pl_Cl != nullptr) {
    pp_Queue->p_First = nextOf(pl_Cl);
    if (pp_Queue->p_First == nullptr) pp_Queue->p_Last = nullptr;
    // Marks the block as free to queue again; with its old link it would be refused.
    pl_Cl->p_PtrNext = RTK_LINK_NONE;
  }
  mc_rtk_restore_int(vl_Status);
  return pl_Cl ? rtk_UserArea(pl_Cl) : nullptr;
}

u8 RtkDeleteQueue(t_RtkQueue* pp_Queue, void* pp_Element) {
  if (pp_Queue == nullptr || pp_Element == nullptr) return 0;
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkCluster* pl_Prev = nullptr;
  t_RtkCluster* pl_Cl = findBlock(pp_Queue, pp_Element, &pl_Prev);
  if (pl_Cl != nullptr) {
    if (pl_Prev) {
      pl_Prev->p_PtrNext = pl_Cl->p_PtrNext;
    } else {
      pp_Queue->p_First = nextOf(pl_Cl);
    }
    // When the sole block goes, pl_Prev is null and both ends become null together.
    if (pp_Queue->p_Last == pl_Cl) pp_Queue->p_Last = pl_Prev;
    pl_Cl->p_PtrNext = RTK_LINK_NONE;
  }
  mc_rtk_restore_int(vl_Status);
  return pl_Cl ? RTK_OK : 0;
}

void* RtkTopQueue(t_RtkQueue* pp_Queue, void** pp_QueueEnv) {
  if (pp_Queue == nullptr || pp_QueueEnv == nullptr) return nullptr;
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkCluster* pl_Cl = pp_Queue->p_First;
  *pp_QueueEnv = pl_Cl;
  mc_rtk_restore_int(vl_Status);
  return pl_Cl ? rtk_UserArea(pl_Cl) : nullptr;
}

void* RtkNextQueue(void** pp_QueueEnv) {
  if (pp_QueueEnv == nullptr || *pp_QueueEnv == nullptr) return nullptr;
  u32 vl_Status = mc_rtk_save_disable_int();
  // Follows the link of the block in the cursor, so that block must still be queued when this is
  // called.
  t_RtkCluster* pl_Cl = nextOf(static_cast<t_RtkCluster*>(*pp_QueueEnv));
  *pp_QueueEnv = pl_Cl;
  mc_rtk_restore_int(vl_Status);
  return pl_Cl ? rtk_UserArea(pl_Cl) : nullptr;
}
