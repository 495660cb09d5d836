// Object arenas (holders newest first, looked up by 32-bit reference) and
// doubly linked list nodes.
#include "glob0int.h"

namespace {

Q7_OBJECT_HOLDER* HolderOfObject(Q7_OBJECT_ARENA* pArena, const void* pObject) {
  for (Q7_OBJECT_HOLDER* h = pArena->first; h != nullptr; h = h->next)
    if (h->object == pObject) return h;
  return nullptr;
}

}  // namespace

Q7_OBJECT_ARENA* Q7_InitialiseObjectArena() {
  auto* pl_Arena = static_cast<Q7_OBJECT_ARENA*>(MMS_MemMgr_Callocate(1, sizeof(Q7_OBJECT_ARENA)));
  if (pl_Arena == nullptr) return nullptr;
  pl_Arena->memHdr.freeFunc = arenaDestructor;
  pl_Arena->first = nullptr;
  pl_Arena->nextID = Q7_FIRST_OBJECT_REF;
  return pl_Arena;
}

Q7_OBJECT_REF Q7_InsertObjectWithId(Q7_OBJECT_ARENA* pArena, void* object, Q7_OBJECT_REF ref) {
  if (pArena == nullptr) return Q7_NO_OBJECT_REF;
  auto* h = static_cast<Q7_OBJECT_HOLDER*>(MMS_MemMgr_Callocate(1, sizeof(Q7_OBJECT_HOLDER)));
  if (h == nullptr) return Q7_NO_OBJECT_REF;
  h->object = object;
  h->ref = ref;
  h->next = pArena->first;
  if (pArena->first != nullptr) pArena->first->prev = h;
  pArena->first = h;
  return ref;
}

Q7_OBJECT_REF Q7_CreateAndInsertObjectWithId(Q7_OBJECT_ARENA* pArena, void** pObject, MDword size,
                                             Q7_OBJECT_REF ref) {
  if (pObject != nullptr) *pObject = nullptr;
  if (pArena == nullptr || pObject == nullptr) return Q7_NO_OBJECT_REF;
  void* pl_Object = MMS_MemMgr_Callocate(1, size);
  if (pl_Object == nullptr) return Q7_NO_OBJECT_REF;
  if (Q7_InsertObjectWithId(pArena, pl_Object, ref) == Q7_NO_OBJECT_REF) {
    MMS_MemMgr_Deallocate(pl_Object);
    return Q7_NO_OBJECT_REF;
  }
  *pObject = pl_Object;
  return ref;
}

Q7_OBJECT_REF Q7_CreateAndInsertObject(Q7_OBJECT_ARENA* pArena, void** pObject, MDword size) {
  if (pArena == nullptr) {
    if (pObject != nullptr) *pObject = nullptr;
    return Q7_NO_OBJECT_REF;
  }
  const Q7_OBJECT_REF vl_Ref = Q7_CreateAndInsertObjectWithId(pArena, pObject, size, pArena->nextID);
  if (vl_Ref != Q7_NO_OBJECT_REF) ++pArena->nextID;
  return vl_Ref;
}

Q7_OBJECT_HOLDER* Q7_GetObjectHolder(Q7_OBJECT_ARENA* pArena, Q7_OBJECT_REF objectRef) {
  if (pArena == nullptr) return nullptr;
  for (Q7_OBJECT_HOLDER* h = pArena->first; h != nullptr; h = h->next)
    if (h->ref == objectRef) return h;
  return nullptr;
}

void* Q7_GetObject(Q7_OBJECT_ARENA* pArena, Q7_OBJECT_REF objectRef) {
  Q7_OBJECT_HOLDER* h = Q7_GetObjectHolder(pArena, objectRef);
  return h != nullptr ? h->object : nullptr;
}

void* Q7_GetNextObject(Q7_OBJECT_ARENA* pArena, const void* pObject) {
  if (pArena == nullptr) return nullptr;
  if (pObject == nullptr) return pArena->first != nullptr ? pArena->first->object : nullptr;
  Q7_OBJECT_HOLDER* h = HolderOfObject(pArena, pObject);
  return h != nullptr && h->next != nullptr ? h->next->object : nullptr;
}

MBool Q7_RemoveObject(Q7_OBJECT_ARENA* pArena, Q7_OBJECT_REF objectRef) {
  Q7_OBJECT_HOLDER* h = Q7_GetObjectHolder(pArena, objectRef);
  if (h == nullptr) return MFalse;
  if (h->prev != nullptr)
    h->prev->next = h->next;
  else
    pArena->first = h->next;
  if (h->next != nullptr) h->next->prev = h->prev;
  MMS_MemMgr_Deallocate(h);
  return MTrue;
}

int Q7_AddUser(Q7_OBJECT_ARENA* pArena, Q7_OBJECT_REF objectRef) {
  Q7_OBJECT_HOLDER* h = Q7_GetObjectHolder(pArena, objectRef);
  return h != nullptr ? ++h->userCount : -1;
}

int Q7_RemoveUser(Q7_OBJECT_ARENA* pArena, Q7_OBJECT_REF objectRef) {
  Q7_OBJECT_HOLDER* h = Q7_GetObjectHolder(pArena, objectRef);
  return h != nullptr ? --h->userCount : -1;
}

MBool Q7_SetObjectRef(Q7_OBJECT_ARENA* pArena, Q7_OBJECT_REF oldRef, const void* object, Q7_OBJECT_REF newRef) {
  if (pArena == nullptr) return MFalse;
  for (Q7_OBJECT_HOLDER* h = pArena->first; h != nullptr; h = h->next) {
    if (h->ref == oldRef && h->object == object) {
      h->ref = newRef;
      return MTrue;
    }
  }
  return MFalse;
}

void arenaDestructor(void* pBuffer) {
  glob_EngineLock l(__LINE__, __FILE__);
  MMS_MemMgr_Deallocate(pBuffer);
}

PP_S_LINK_LIST_NODE* CreateLLNode() {
  return static_cast<PP_S_LINK_LIST_NODE*>(MMS_MemMgr_Callocate(1, sizeof(PP_S_LINK_LIST_NODE)));
}

V3_ESTATUS InsertIntoLLNode(PP_S_LINK_LIST_NODE* apCurNode, PP_S_LINK_LIST_NODE* apNewNode) {
  if (apCurNode == nullptr || apNewNode == nullptr) return V3_EOutOfMemory;
  apNewNode->prev = apCurNode;
  apNewNode->next = apCurNode->next;
  if (apCurNode->next != nullptr) apCurNode->next->prev = apNewNode;
  apCurNode->next = apNewNode;
  return V3_ENoError;
}

V3_ESTATUS DeleteLLNode(PP_S_LINK_LIST_NODE* apCurNode) {
  if (apCurNode == nullptr) return V3_EOutOfMemory;
  if (apCurNode->prev != nullptr) apCurNode->prev->next = apCurNode->next;
  if (apCurNode->next != nullptr) apCurNode->next->prev = apCurNode->prev;
  MMS_MemMgr_Deallocate(apCurNode);
  return V3_ENoError;
}

V3_ESTATUS StoreInfoIntoLLNode(PP_S_LINK_LIST_NODE* apLLNode, void* apDocNode) {
  if (apLLNode == nullptr || apDocNode == nullptr) return V3_EOutOfMemory;
  apLLNode->pData = apDocNode;
  return V3_ENoError;
}

PP_S_LINK_LIST_NODE* GetNextLLNode(const PP_S_LINK_LIST_NODE* apCurNode) {
  return apCurNode != nullptr ? apCurNode->next : nullptr;
}

PP_S_LINK_LIST_NODE* GetPrevLLNode(const PP_S_LINK_LIST_NODE* apCurNode) {
  return apCurNode != nullptr ? apCurNode->prev : nullptr;
}
