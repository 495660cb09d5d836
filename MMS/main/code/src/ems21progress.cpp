// The progress node: the TPDUs of a message handed to the host one by one,
// each awaiting its confirmation under a 20-second guard, with a bar.
#include "ems0int.h"
#include "emsnav.h"

namespace {

// Sends a message's packets one after another: activation submits a packet, and each success event
// submits the next or, once all have gone out, ends the run. ProgressDataIn holds the packet list,
// the place in it and the encoded bytes, while ProgressNode holds the title, the guard timer and
// the caller's result byte. A run ends in Finish, which reports 1 for a complete message and 0
// otherwise, then pops the node.
const MByte progressIDs = 0;
const u32 prProgresses[2] = {112, 172};
// Semi-octets pack two digits to a byte, so the address field holds twice as many digits as bytes.
enum : MUint { MAX_DIGITS = 2 * SMS_ADDR_BYTES };
enum : MByte { TOA_INTERNATIONAL = 145, TOA_UNKNOWN = 129 };

// A handle of 0 means no timer is running; resetting it makes a repeated stop do nothing.
void StopTimer(ProgressNode* p) {
  if (p->guardTimer != 0) DeviceKillTimer(p->guardTimer);
  p->guardTimer = 0;
}

// The order matters: timer off, result stored, then the pop, after which callers use no field of
// the node.
ESTATUS Finish(ProgressNode* p, MByte result) {
  StopTimer(p);
  if (p->result != nullptr) *p->result = result;
  return Navigator_Pop(1);
}

void ProgressDelete(Node* node) {
  ProgressNode* p = reinterpret_cast<ProgressNode*>(node);
  // Data made without ownedByNode stays with its creator. The guard timer is left to
  // ProgressTerminate.
  if (p->data != nullptr && p->data->ownedByNode) ProgressDataIn_Delete(p->data);
  if (p->titleOwned) MemMgr_Deallocate(p->title);
  MemMgr_Deallocate(p);
}

ESTATUS ProgressTerminate(Node* node) {
  StopTimer(reinterpret_cast<ProgressNode*>(node));
  return ENoError;
}

}  // namespace

ProgressDataIn* ProgressDataIn_New(SMS_PACKET_LIST* list, MByte* number, MByte ownedByNode, MByte freeList,
                                   MByte freeNumber) {
  ProgressDataIn* d = static_cast<ProgressDataIn*>(MemMgr_Allocate(sizeof(ProgressDataIn)));
  if (d == nullptr) return nullptr;
  MEM_SET(d, 0, sizeof *d);
  // list stays at the head for freeing, while next moves forward as packets go out.
  d->list = d->next = list;
  d->number = number;
  for (SMS_PACKET_LIST* l = list; l != nullptr; l = l->next) d->count++;
  d->ownedByNode = ownedByNode;
  d->freeList = freeList;
  d->freeNumber = freeNumber;
  return d;
}

void ProgressDataIn_Delete(ProgressDataIn* d) {
  if (d == nullptr) return;
  if (d->freeList) FreeSMS_PACKET_LIST(d->list);
  if (d->freeNumber) MemMgr_Deallocate(d->number);
  MemMgr_Deallocate(d->buffer);
  MemMgr_Deallocate(d);
}

ESTATUS ProgressDataIn_SubmitNextSmsTpdu(ProgressDataIn* d) {
  if (d == nullptr || d->next == nullptr || d->sent >= d->count) return EBadCommand;
  SMS_PACKET& packet = d->next->SmsPacket;
  const MByte* digits = d->number != nullptr ? d->number : reinterpret_cast<const MByte*>("");
  MByte toa = TOA_UNKNOWN;
  // The plus sign is not sent as a digit; the address type carries it. "+4512" gives type 145 and
  // the four digits 4512.
  if (*digits == '+') {
    toa = TOA_INTERNATIONAL;
    digits++;
  }
  // Only digits, and no more than the address field holds.
  const u16 n = GetByteStringLength(digits);
  // Checked before the conversion writes, so that the digits cannot run past iOrigAddr.
  if (n == 0 || n > MAX_DIGITS) return EBadPDU;
  for (u16 k = 0; k < n; k++)
    if (digits[k] < '0' || digits[k] > '9') return EBadPDU;
  TPDU& t = packet.TPDUData;
  u16 bytes = 0;
  MEM_SET(t.iOrigAddr, 0, sizeof t.iOrigAddr);
  (void)Convert8BitPhoneStrToSemiOctet(digits, t.iOrigAddr, &bytes);
  // The length counts digits, not bytes: 11 digits fill 6 bytes but are recorded as 11.
  t.iOrigAddrLen = (MByte)n;
  t.iOrigAddrType = toa;
  MemMgr_Deallocate(d->buffer);
  // Cleared before encoding, so a failure there leaves no freed pointer for ProgressDataIn_Delete.
  d->buffer = nullptr;
  d->length = 0;
  MByte* buffer = nullptr;
  MByte length = 0;
  const ESTATUS r = SmsToBytestream(&packet, 0, &buffer, &length);
  if (r != ENoError) return r;
  d->buffer = buffer;
  d->length = length;
  // A refused packet advances neither next nor sent. sent counts packets handed over, not packets
  // confirmed.
  if (!DeviceSubmitSmsTpdu(d->buffer, d->length)) return ESendSMSFail;
  d->next = d->next->next;
  d->sent++;
  return ENoError;
}

ESTATUS Progress_New(Node** out) {
  ProgressNode* p = static_cast<ProgressNode*>(MemMgr_Allocate(sizeof(ProgressNode)));
  if (p == nullptr) return EOutOfMemory;
  MEM_SET(p, 0, sizeof *p);
  Node_Setup(&p->node, NK_PROGRESS, 10,
             {ProgressDelete, Node_Load, ProgressTerminate, Progress_Draw, Progress_Procedure});
  p->classMarker = &progressIDs;
  *out = &p->node;
  return ENoError;
}

ESTATUS Progress_Initialise(Node* node, MPARAM data, MPARAM result) {
  ProgressNode* p = reinterpret_cast<ProgressNode*>(node);
  p->node.Terminate = ProgressTerminate;
  p->data = reinterpret_cast<ProgressDataIn*>(data);
  p->result = reinterpret_cast<MByte*>(result);
  // Starts as failure, so the byte becomes 1 only through a completed run.
  if (p->result != nullptr) *p->result = 0;
  const u32 id = prProgresses[node->subtype < 2 ? node->subtype : 1];
  const UCS2* t = GetResourceString(id);
  static const UCS2 kEmpty[1] = {0};
  UCS2* with = AppendNumberInBrackets(t != nullptr ? t : kEmpty, p->data != nullptr ? p->data->count : 0);
  // If the numbered title cannot be built, the plain resource string serves, and titleOwned stays
  // 0 so that it is not freed.
  p->title = with != nullptr ? with : const_cast<UCS2*>(t);
  p->titleOwned = with != nullptr;
  return ENoError;
}

ESTATUS Progress_Draw(Node* node) {
  ProgressNode* p = reinterpret_cast<ProgressNode*>(node);
  ESTATUS r = DL_DrawTitledScreen(p->title);
  if (r != ENoError) return r;
  // The bar: sent of total, filled one pixel inside its outline.
  const u16 h = DL_GetFontHeight(0);
  const MRect box{{AvailableRect.topLeft.uX, (u16)(AvailableRect.topLeft.uY + 4)},
                  {AvailableRect.bottomRight.uX, (u16)(AvailableRect.topLeft.uY + 4 + h + 1)}};
  // Without the test, a width below 2 would wrap to a huge u16 value.
  const u16 width = DL_RectWidth(&box) > 2 ? (u16)(DL_RectWidth(&box) - 2) : 0;
  // Falls back to 1 so that the division below never meets a zero.
  const u16 total = p->data != nullptr && p->data->count > 0 ? p->data->count : 1;
  const u16 sent = p->data != nullptr ? p->data->sent : 0;
  // With an inner width of 100 and 1 of 4 packets sent, the fill is 25 pixels wide. The region
  // takes its height before its width.
  const MRegion fill{{(u16)(box.topLeft.uX + 1), (u16)(box.topLeft.uY + 1)}, h, (u16)((u32)width * sent / total)};
  DL_InvertRegion(&fill);
  if (h > 3) DL_DrawRect(&box);
  DL_RefreshDisplay();
  return ENoError;
}

ESTATUS Progress_SubmitNextTpdu(ProgressNode* p) {
  ESTATUS r = EBadCommand;
  if (p->data != nullptr && p->data->sent < p->data->count) {
    r = ProgressDataIn_SubmitNextSmsTpdu(p->data);
    // A timer is created only when none is running, so the success handler must stop the old one
    // first to give the next packet its full guard time.
    if (r == ENoError && p->guardTimer == 0) p->guardTimer = DeviceCreateTimer(PROGRESS_GUARD_MS, 0);
  }
  // Drawn before Finish, which pops the node. The bar includes the packet just submitted, so it is
  // already full while the last confirmation is awaited.
  if (p->node.phase == 0) (void)Progress_Draw(&p->node);
  if (r != ENoError) (void)Finish(p, 0);
  return r;
}

ESTATUS Progress_Procedure(Node* node, u32 eventId, u32 eventType, MPARAM param) {
  ProgressNode* p = reinterpret_cast<ProgressNode*>(node);
  switch (eventId) {
    case EBNX_ClientEvent:
      if (eventType == EBNX_Type_Activate) return Progress_SubmitNextTpdu(p);
      if (eventType == EBNX_Type_Deactivate) {
        StopTimer(p);
        return ENoError;
      }
      if (eventType == EBNX_Type_CompleteMessage) return Node_DefaultProcedure(node, eventId, eventType, param);
      return EBadCommand;
    case EBNX_OpCompleteSuccess:
      StopTimer(p);
      if (p->data != nullptr && p->data->sent >= p->data->count) return Finish(p, 1);
      return Progress_SubmitNextTpdu(p);
    case EBNX_OpCompleteFail:
      (void)Finish(p, 0);
      return ESendSMSFail;
    case EBNX_TimerComplete:
      // An event from a guard already stopped or replaced is ignored; otherwise it would end a run
      // that is still going.
      if (p->guardTimer == 0 || param != p->guardTimer) return ENoError;
      // This timer has fired, so its handle is dropped and Finish does not try to kill it.
      p->guardTimer = 0;
      return Finish(p, 0);
    case EBNX_StoreContext:
      p->suspended = 1;
      // No guard runs while the context is stored, and the restore case below does not start one.
      StopTimer(p);
      return Node_DefaultProcedure(node, eventId, eventType, param);
    case EBNX_RestoreContext:
      p->suspended = 0;
      return Node_DefaultProcedure(node, eventId, eventType, param);
    case EBNX_ExitApplication:
    case EBNX_SMSReceived:
      return Node_DefaultProcedure(node, eventId, eventType, param);
    case EBNX_CancelLong:
      return Finish(p, 0);
    default:
      return eventType != 0 ? EBadCommand : ENoError;
  }
}
