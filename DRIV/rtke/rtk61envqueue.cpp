// Kernel envelopes and envelope queues.
#include "rtkcore.h"

// Queues plain pointers by wrapping them in envelopes from a fixed table, so an object needs no
// link field and may sit in several queues, or twice in one. Free envelopes form a list starting
// at p_Rtk_Ptr1stFreeEnv; queueing takes one from it and removal gives it back.
// Rtk61_InitEnvelopes has to run before the first element is queued. The Rtk61 functions do not
// touch the interrupt state, so the queue functions call them with interrupts disabled. Queues do
// not own the objects they point to.
t_RtkEnvelop a_EnvDescTable[RTK_NB_ENV];
// The free list and the queues share p_PtrNext, so an envelope belongs to one or the other at a
// time.
t_RtkEnvelop* p_Rtk_Ptr1stFreeEnv;

namespace {

// Envelope holding pp_Element and the one before it (none when first).
t_RtkEnvelop* findEnv(t_RtkQueueEnv* pp_Queue, void* pp_Element, t_RtkEnvelop** pp_Previous) {
  t_RtkEnvelop* pl_Prev = nullptr;
  // When the same pointer is queued twice, the match is the envelope nearest the head.
  for (t_RtkEnvelop* pl_Env = pp_Queue->p_First; pl_Env; pl_Env = pl_Env->p_PtrNext) {
    if (pl_Env->u_obj.p_PtrObj == pp_Element) {
      if (pp_Previous) *pp_Previous = pl_Prev;
      return pl_Env;
    }
    pl_Prev = pl_Env;
  }
  return nullptr;
}

// Returns a filled, unlinked envelope, or null after reporting that the free list is empty.
// vp_Function makes the report name the queue function that was called. Runs under the caller's
// critical section.
t_RtkEnvelop* newEnv(void* pp_Element, u8 vp_Function) {
  t_RtkEnvelop* pl_Env = Rtk61_GetEnvelop();
  if (pl_Env == nullptr) {
    rtk_Error(RTK_FILE_QUEUE_ENV, vp_Function, RTK_ERR_QUEUE_ENVELOPE);
    return nullptr;
  }
  pl_Env->u_obj.p_PtrObj = pp_Element;
  pl_Env->p_PtrNext = nullptr;
  return pl_Env;
}

}  // namespace

void Rtk61_InitEnvelopes() {
  for (u16 i = 0; i < RTK_NB_ENV; ++i) {
    a_EnvDescTable[i].u_obj.p_PtrObj = nullptr;
    // The last entry ends the list with null, which is how Rtk61_GetEnvelop finds that the table
    // is used up.
    a_EnvDescTable[i].p_PtrNext = i + 1 < RTK_NB_ENV ? &a_EnvDescTable[i + 1] : nullptr;
  }
  p_Rtk_Ptr1stFreeEnv = &a_EnvDescTable[0];
}

t_RtkEnvelop* Rtk61_GetEnvelop() {
  t_RtkEnvelop* pl_Env = p_Rtk_Ptr1stFreeEnv;
  if (pl_Env != nullptr) {
    p_Rtk_Ptr1stFreeEnv = pl_Env->p_PtrNext;
    pl_Env->p_PtrNext = nullptr;
  }
  return pl_Env;
}

// Pushes at the front, so the envelope freed last is reused first. Both fields are overwritten:
// unlink the envelope and read its pointer before calling.
void Rtk61_FreeEnvelop(t_RtkEnvelop* pp_Env) {
  pp_Env->u_obj.p_PtrObj = nullptr;
  pp_Env->p_PtrNext = p_Rtk_Ptr1stFreeEnv;
  p_Rtk_Ptr1stFreeEnv = pp_Env;
}

u8 RtkInitQueueEnv(t_RtkQueueEnv* pp_Queue) {
  if (pp_Queue == nullptr) return 0;
  u32 vl_Status = mc_rtk_save_disable_int();
  // Envelopes of a queue in use are not given back here, so drain it first or they are lost to the
  // free list.
  pp_Queue->p_First = nullptr;
  pp_Queue->p_Last = nullptr;
  mc_rtk_restore_int(vl_Status);
  return RTK_OK;
}

u8 RtkQueueEnv(t_RtkQueueEnv* pp_Queue, void* pp_Element) {
  if (pp_Queue == nullptr || pp_Element == nullptr) return 0;
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkEnvelop* pl_Env = newEnv(pp_Element, 1);
  if (pl_Env != nullptr) {
    if (pp_Queue->p_Last) {
      pp_Queue->p_Last->p_PtrNext = pl_Env;
    } else {
      pp_Queue->p_First = pl_Env;
    }
    pp_Queue->p_Last = pl_Env;
  }
  mc_rtk_restore_int(vl_Status);
  return pl_Env ? RTK_OK : 0;
}

u8 RtkQueueEnvFirst(t_RtkQueueEnv* pp_Queue, void* pp_Element) {
  if (pp_Queue == nullptr || pp_Element == nullptr) return 0;
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkEnvelop* pl_Env = newEnv(pp_Element, 2);
  if (pl_Env != nullptr) {
    pl_Env->p_PtrNext = pp_Queue->p_First;
    pp_Queue->p_First = pl_Env;
    if (pp_Queue->p_Last == nullptr) pp_Queue->p_Last = pl_Env;
  }
  mc_rtk_restore_int(vl_Status);
  return pl_Env ? RTK_OK : 0;
}

u8 RtkInsertQueueEnv(t_RtkQueueEnv* pp_Queue, void* pp_EleRef, void* pp_Element) {
  if (pp_Queue == nullptr || pp_Element == nullptr) return 0;
  u32 vl_Status = mc_rtk_save_disable_int();
  u8 vl_Result = 0;
  // Looked up before an envelope is taken, so a missing reference uses none. A null pp_EleRef
  // matches nothing because null elements are refused on queueing.
  t_RtkEnvelop* pl_Ref = findEnv(pp_Queue, pp_EleRef, nullptr);
  if (pl_Ref != nullptr) {
    t_RtkEnvelop* pl_Env = newEnv(pp_Element, 4);
    if (pl_Env != nullptr) {
      pl_Env->p_PtrNext = pl_Ref->p_PtrNext;
      pl_Ref->p_PtrNext = pl_Env;
      if (pp_Queue->p_Last == pl_Ref) pp_Queue->p_Last = pl_Env;
      vl_Result = RTK_OK;
    }
  }
  mc_rtk_restore_int(vl_Status);
  return vl_Result;
}

void* RtkDeQueueEnv(t_RtkQueueEnv* pp_Queue) {
  if (pp_Queue == nullptr) return nullptr;
  u32 vl_Status = mc_rtk_save_disable_int();
  void* pl_Element = nullptr;
  t_RtkEnvelop* pl_Env = pp_Queue->p_First;
  if (pl_Env != nullptr) {
    pp_Queue->p_First = pl_Env->p_PtrNext;
    if (pp_Queue->p_First == nullptr) pp_Queue->p_Last = nullptr;
    // Must be read before the envelope is freed, which clears it.
    pl_Element = pl_Env->u_obj.p_PtrObj;
    Rtk61_FreeEnvelop(pl_Env);
  }
  mc_rtk_restore_int(vl_Status);
  return pl_Element;
}

u8 RtkDeleteQueueEnv(t_RtkQueueEnv* pp_Queue, void* pp_Element) {
  if (pp_Queue == nullptr) return 0;
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkEnvelop* pl_Prev = nullptr;
  t_RtkEnvelop* pl_Env = findEnv(pp_Queue, pp_Element, &pl_Prev);
  if (pl_Env != nullptr) {
    if (pl_Prev) {
      pl_Prev->p_PtrNext = pl_Env->p_PtrNext;
    } else {
      pp_Queue->p_First = pl_Env->p_PtrNext;
    }
    // pl_Prev is null when the sole envelope goes, which leaves both ends null.
    if (pp_Queue->p_Last == pl_Env) pp_Queue->p_Last = pl_Prev;
    Rtk61_FreeEnvelop(pl_Env);
  }
  mc_rtk_restore_int(vl_Status);
  return pl_Env ? RTK_OK : 0;
}

void* RtkTopQueueEnv(t_RtkQueueEnv* pp_Queue, void** pp_QueueEnv) {
  if (pp_Queue == nullptr || pp_QueueEnv == nullptr) return nullptr;
  u32 vl_Status = mc_rtk_save_disable_int();
  t_RtkEnvelop* pl_Env = pp_Queue->p_First;
  *pp_QueueEnv = pl_Env;
  void* pl_Element = pl_Env ? pl_Env->u_obj.p_PtrObj : nullptr;
  mc_rtk_restore_int(vl_Status);
  return pl_Element;
}

void* RtkNextQueueEnv(void** pp_QueueEnv) {
  if (pp_QueueEnv == nullptr || *pp_QueueEnv == nullptr) return nullptr;
  u32 vl_Status = mc_rtk_save_disable_int();
  // The cursor's envelope must still be queued: once freed, its p_PtrNext leads into the free list
  // and the walk would go on there.
  t_RtkEnvelop* pl_Env = static_cast<t_RtkEnvelop*>(*pp_QueueEnv)->p_PtrNext;
  *pp_QueueEnv = pl_Env;
  void* pl_Element = pl_Env ? pl_Env->u_obj.p_PtrObj : nullptr;
  mc_rtk_restore_int(vl_Status);
  return pl_Element;
}
