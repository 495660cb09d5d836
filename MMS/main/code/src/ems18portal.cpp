// The portal (the layer's store and settings up at start and down at exit)
// and the proxy (the display between the host and the layer).
#include "ems0int.h"
#include "emsnav.h"

namespace {

// Brings the layer up, passes the display to and fro between host and layer, and takes the layer
// down. The portal starts in two steps: the initialise event sets up heap and store, and the
// store's completion event loads the settings, pushes the proxy and swaps the portal's Procedure
// for the exit one. From then on the proxy answers control changes, either closing itself on an
// awaited reply or opening the first menu. At exit the settings are written back before the store
// is closed, and the heap goes last.
Node gPortal;
const MByte prProxys[3] = {0, 1, 6};
enum : u32 { PROXY_ROW = 2, FIRST_MENU_ROW = 5 };

ESTATUS PortalLoad(Node* node, u32 id) { return Node_Load(node, id); }

// The layer down: the portal popped and the heap given back.
ESTATUS PortalEnd() {
  Navigator_Pop(1);
  MemMgr_Terminate();
  return EClientTerminated;
}

}  // namespace

void Portal_Reset() {
  // Also undoes the swap of Procedure made at the end of a start, so the next run begins with the
  // initialise step again.
  Node_Preset(&gPortal);
  gPortal.kind = NK_PORTAL;
  gPortal.engineState = ENGINE_PORTAL_START;
  gPortal.Load = PortalLoad;
  gPortal.Procedure = Portal_InitialiseProcedure;
}

ESTATUS Portal_New(Node** out) {
  Portal_Reset();
  *out = &gPortal;
  // The node is static and shared by each call. It could not come from MemMgr_Allocate, which
  // returns null until the initialise event has set up the heap.
  return ENoError;
}

ESTATUS Portal_InitialiseProcedure(Node* node, u32 eventId, u32 eventType, MPARAM param) {
  if (eventId == EBNX_ClientEvent && eventType == EBNX_Type_Initialise) {
    const PortalStart* s = reinterpret_cast<const PortalStart*>(param);
    if (s == nullptr || !MemMgr_Initialise(s->heapArea, s->heapSize)) return ECriticalError;
    // Only a pending result is a good start, because the rest of the work waits for the completion
    // event.
    return FS_Initialise(s->storeArea, s->storeSize, s->storeReserved) == EAsyncPending ? EAsyncPending
                                                                                        : ECriticalError;
  }
  if (eventId == EBNX_OpCompleteSuccess || eventId == EBNX_OpCompleteFail) {
    if (FS_InProgress() != 1) return ECriticalError;
    // A failed or unreadable load does not stop the start: the store is blanked and the layer goes
    // on with an empty one.
    if (eventId != EBNX_OpCompleteSuccess || FS_ReadFlash() != ENoError) FS_Blank();
    ESTATUS r = FS_Purge();
    if (r != ENoError) return r;
    g_dwRuntimeFlags = 0;
    if ((r = IniSettings_Initialise()) != ENoError) return r;
    if ((r = PISettings_Initialise()) != ENoError) return r;
    // Can be read only after IniSettings_Initialise has succeeded.
    g_dwSystemFlags = IniSettings_SystemFlags();
    if ((r = Navigator_Push(PROXY_ROW, 0, 0)) != ENoError) return r;
    (void)CheckNewMessageArrived();
    node->engineState = ENGINE_PORTAL;
    // Done last, so a failed step leaves the startup procedure in place. After the swap, a
    // completion event means the final write, not the first load.
    node->Procedure = Portal_ExitProcedure;
    return ENoError;
  }
  // An exit before the start has finished saves nothing.
  if (eventId == EBNX_ExitApplication) return EClientTerminated;
  return ENoError;
}

ESTATUS Portal_ExitProcedure(Node*, u32 eventId, u32, MPARAM) {
  switch (eventId) {
    case EBNX_ExitApplication:
      // Must come before IniSettings_Terminate, which closes the settings the flags go into.
      IniSettings_SetSystemFlags(g_dwSystemFlags);
      ResetStatics();
      (void)PISettings_Terminate();
      (void)IniSettings_Terminate();
      if (FS_Terminate() == EAsyncPending) return ENoError;  // the final write completes later
      return PortalEnd();
    case EBNX_OpCompleteSuccess:
      (void)FS_WriteFlash();
      return PortalEnd();
    case EBNX_OpCompleteFail:
      // A failed final write still ends the layer.
      return PortalEnd();
    default:
      return ENoError;
  }
}

// ---- Proxy ---------------------------------------------------------------------

void CCD_Reset(CCD* ccd) {
  ccd->kind = 0;
  ccd->value = 0;
  ccd->pointer = nullptr;
  ccd->word = 0xFFFFFFFF;
}

namespace {

void ProxyDelete(Node* node) { MemMgr_Deallocate(node); }

ESTATUS ProxyLoad(Node* node, u32 id) {
  const ESTATUS r = Node_Load(node, id);
  if (r != ENoError) return r;
  ProxyNode* p = reinterpret_cast<ProxyNode*>(node);
  // Subtypes 0, 1 and 2 give kinds 0, 1 and 6; higher ones give 0. Only request kind 1 awaits an
  // answer of kind 2.
  p->request.kind = node->subtype < 3 ? prProxys[node->subtype] : 0;
  p->reply.kind = p->request.kind == 1 ? 2 : 0;
  return ENoError;
}

ESTATUS ProxyTerminate(Node*) { return ENoError; }

void GoTamsel() {
  Navigator_SetController(2);
  DeviceRequestDisplay();
}

}  // namespace

ESTATUS Proxy_New(Node** out) {
  ProxyNode* p = static_cast<ProxyNode*>(MemMgr_Allocate(sizeof(ProxyNode)));
  if (p == nullptr) return EOutOfMemory;
  Node_Setup(&p->node, NK_PROXY, ENGINE_PROXY, {ProxyDelete, ProxyLoad, ProxyTerminate, nullptr, Proxy_Procedure});
  // Heap memory is not cleared on allocation, so each record needs its reset before use.
  CCD_Reset(&p->request);
  CCD_Reset(&p->reply);
  CCD_Reset(&p->incoming);
  CCD_Reset(&p->result);
  *out = &p->node;
  return ENoError;
}

// Blanks the screen while the layer still holds the display, then gives it up; the host is told
// last, when the controller has already changed.
void Proxy_GoHost(const CCD* ccd) {
  DL_ClearDisplay();
  DL_RefreshDisplay();
  DeviceReleaseDisplay();
  Navigator_SetController(1);
  DeviceNotify(ccd);
}

ESTATUS Proxy_ControlChange(ProxyNode* p, const CCD* ccd) {
  // The awaited answer: its values are kept in the node and the proxy closes. With a reply kind of
  // 0, an incoming kind 0 counts as the answer too.
  if (ccd->kind == p->reply.kind) {
    GoTamsel();
    p->reply.value = ccd->value;
    p->reply.word = ccd->word;
    if (p->reply.pointer != nullptr && ccd->pointer != nullptr) MEM_CPY(p->reply.pointer, ccd->pointer, sizeof(u32));
    return Navigator_Pop(1);
  }
  GoTamsel();
  // Copied into the node because the menu is given pointers to incoming and result, which must
  // outlast the caller's record.
  p->incoming = *ccd;
  CCD_Reset(&p->result);
  p->result.kind = ccd->kind == 3 ? 6 : 0;
  if (ccd->kind != 3) {
    // Nothing is opened for another kind: the display goes back.
    Proxy_GoHost(&p->result);
    return ENotSupported;
  }
  return Navigator_Push(FIRST_MENU_ROW, reinterpret_cast<MPARAM>(&p->incoming), reinterpret_cast<MPARAM>(&p->result));
}

ESTATUS Proxy_Procedure(Node* node, u32 eventId, u32 eventType, MPARAM param) {
  ProxyNode* p = reinterpret_cast<ProxyNode*>(node);
  switch (eventId) {
    case EBNX_ExitApplication:
      return Node_Exit(node, (u32)param);
    case EBNX_SMSReceived: {
      const SMSReceived* m = reinterpret_cast<const SMSReceived*>(param);
      if (m == nullptr) return ENullsForbidden;
      return PDU_ASM_StoreSMSPacket(m->raw, m->rawLen, 1);
    }
    case EBNX_ChangeControl: {
      const CCD* c = reinterpret_cast<const CCD*>(param);
      if (c == nullptr) return ENullsForbidden;
      return Proxy_ControlChange(p, c);
    }
    case EBNX_ClientEvent:
      if (eventType == EBNX_Type_CompleteMessage) {
        (void)DetermineNewMessageIndicator();
      } else if (eventType == EBNX_Type_Activate) {
        (void)DetermineNewMessageIndicator();
        for (const Softkey& k : node->softkeys) (void)Softkey_Draw(&k);
        // Param 1 sends the host this proxy's request, except for subtype 1, which hands nothing
        // over; another value sends the result.
        if (param == 1) {
          if (node->subtype != 1) Proxy_GoHost(&p->request);
        } else {
          Proxy_GoHost(&p->result);
        }
      }
      return ENoError;
    default:
      return ENoError;
  }
}
