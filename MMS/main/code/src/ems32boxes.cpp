// The inbox, outbox and drafts lists: a mailbox node's items built from the
// file store at each activation, newest first, each opening its message.
#include "ems0int.h"
#include "emsedit.h"
#include "emsnav.h"
#include "rtkgener.h"

namespace {

// Builds a mailbox node's menu items from the stored messages, and joins the stored parts of one
// message into a parsed message. Initialisation only records the mailbox and installs the
// procedures; activation drops the old list and reads a new one. The node owns the file array and
// the items' actions point into it, so the two live and die together. Drafts add a delete key
// whose question is answered at a later activation. CountMessages runs before a list node exists
// and opens one only for a mailbox that holds something.
enum : u32 { RT_NEW_MESSAGE = 1u << 6 };
enum : u32 { GLYPH_UNREAD = 5, GLYPH_READ = 6 };
enum : u16 { NUMBER_CHARS = 21 };
enum : MByte { DELETE_KEY = 10 };

// The label of one message.
UCS2* Label(MenuNode* m, FileInfo* info) {
  if (m->mailbox == MAILBOX_DRAFTS) {
    // Twelve characters hold the longest signed 32-bit number, a sign and ten digits, with its
    // terminator. Drafts are numbered from 1, so reference 0 is shown as 1.
    UCS2 number[12];
    if (!SignedWordToString((s32)info->Reference + 1, number)) return nullptr;
    static const UCS2 kEmpty[1] = {0};
    const UCS2* text = GetResourceString(DRAFT_LABEL);
    return AppendString(text != nullptr ? text : kEmpty, number);
  }
  auto* label = static_cast<UCS2*>(MemMgr_Allocate((NUMBER_CHARS + 1) * sizeof(UCS2)));
  if (label == nullptr) return nullptr;
  // Cleared first, so a lookup that writes nothing leaves an empty label and the message still
  // gets its row. Null is kept for a failed allocation.
  MEM_SET(label, 0, (NUMBER_CHARS + 1) * sizeof(UCS2));
  (void)FS_GetPhoneNumber(info, label, NUMBER_CHARS + 1);
  label[NUMBER_CHARS] = 0;
  return label;
}

}  // namespace

ESTATUS BoxMessages_LoadMessage(const FileInfo* info, EMSTagOps** out) {
  *out = nullptr;
  if (info == nullptr) return ENullsForbidden;
  const MUint total = info->Kind == FS_KIND_SINGLE || info->Total == 0 ? 1 : info->Total;
  auto* packets = static_cast<SMS_PACKET*>(MemMgr_Allocate((u32)(total * sizeof(SMS_PACKET))));
  // The heap's blocks are 4-byte aligned; the pointer array is aligned within its block.
  void* raw = MemMgr_Allocate((u32)(total * sizeof(SMS_PACKET*) + alignof(SMS_PACKET*)));
  SMS_PACKET** ptrs = nullptr;
  if (raw != nullptr) {
    const uintptr_t a = reinterpret_cast<uintptr_t>(raw);
    // Rounds up to the pointer alignment: with 8-byte pointers, 0x1004 becomes 0x1008. The extra
    // alignof bytes in the request leave room for the shift, and raw keeps the address that must
    // be freed.
    ptrs = reinterpret_cast<SMS_PACKET**>((a + alignof(SMS_PACKET*) - 1) & ~(uintptr_t)(alignof(SMS_PACKET*) - 1));
  }
  ESTATUS r = packets != nullptr && ptrs != nullptr ? ENoError : EOutOfMemory;
  MUint found = 0;
  // Parts are numbered from 1, and those found are packed without gaps: if parts 1 and 3 of 3 are
  // stored, they fill entries 0 and 1 and found is 2.
  for (MUint seq = 1; r == ENoError && seq <= total; seq++) {
    FileInfo key = *info;
    key.Type = FS_TYPE_SMS;
    key.Sequence = (MByte)seq;
    key.pData = nullptr;
    const ESTATUS f = FS_RetrieveFile(&key);
    if (f == EFileNotFound) continue;  // a part not received
    if (f != ENoError) {
      r = f;
      break;
    }
    if (key.Size == SMS_PACKET_SIZE) {
      SMS_PACKET_Decode(static_cast<const MByte*>(key.pData), &packets[found]);
      ptrs[found] = &packets[found];
      found++;
    } else {
      // No break here: the part's data must still be freed below, and the loop condition then ends
      // the loop.
      r = EBadPDU;
    }
    MemMgr_Deallocate(key.pData);
  }
  if (r == ENoError && found == 0) r = EFileNotFound;
  if (r == ENoError) {
    const PLAYMSG msg{ptrs, (MUint)found};
    r = Client_ParseMessage(&msg, out);
  }
  MemMgr_Deallocate(raw);
  MemMgr_Deallocate(packets);
  return r;
}

// The items and the opened envelope go before the file array they may refer to. The fields are
// reset, so a rebuild that fails can call this a second time.
void BoxMessages_DestroyDynamicMenuItems(MenuNode* m) {
  Envelope_Delete(m->opened);
  m->opened = nullptr;
  Menu_RemoveItems(m);
  if (m->files != nullptr) FS_FreeFileInfo(m->files, m->fileCount, 1);
  m->files = nullptr;
  m->fileCount = 0;
}

ESTATUS BoxMessages_RebuildDynamicMenuItems(MenuNode* m) {
  BoxMessages_DestroyDynamicMenuItems(m);
  u16 count = 0;
  FileInfo* files = nullptr;
  ESTATUS r = FS_ListSMSByAge(m->mailbox, &count, &files);
  if (r != ENoError) return r;
  // The node takes the array before any item is made, so the failure path below releases it
  // through the node.
  m->files = files;
  m->fileCount = count;
  const u32 open = m->mailbox == MAILBOX_DRAFTS ? NODE_EDITOR : NODE_VIEWER;
  for (u16 k = 0; k < count; k++) {
    auto* item = static_cast<MenuItem*>(MemMgr_Allocate(sizeof(MenuItem)));
    if (item == nullptr) {
      r = EOutOfMemory;
      break;
    }
    MEM_SET(item, 0, sizeof *item);
    item->text = Label(m, &files[k]);
    // This item is not in the menu yet, so it is freed here; the items already added go with
    // BoxMessages_DestroyDynamicMenuItems.
    if (item->text == nullptr || Menu_AddItem(m, item) != ENoError) {
      MemMgr_Deallocate(item->text);
      MemMgr_Deallocate(item);
      r = EOutOfMemory;
      break;
    }
    if (m->mailbox != MAILBOX_DRAFTS)
      item->glyphs[0] = GLYPH_PRESENT | (FS_GetReadIndicator(&files[k]) ? (u32)GLYPH_READ : (u32)GLYPH_UNREAD);
    (void)Action_Set(&item->action, Mailbox_DoOpenMessage, open, rtk_PtrToU32(&files[k]), 0);
  }
  if (r != ENoError) {
    BoxMessages_DestroyDynamicMenuItems(m);
    return r;
  }
  if (m->count == 0) {
    m->node.Procedure = BoxMessages_SwitchToEmptyBoxProc;
  } else if (m->selected >= m->count) {
    // Keeps the selection on a row after the list has shrunk: with row 4 of five selected and one
    // message gone, it moves to row 3, and the top row follows if it lies below that.
    m->selected = (u16)(m->count - 1);
    if (m->top > m->selected) m->top = m->selected;
  }
  return ENoError;
}

ESTATUS BoxMessages_SwitchToEmptyBoxProc(Node* node, u32, u32, MPARAM) {
  // Read before the pop, while the node is still in place. Adding 6 gives the row number that
  // CountMessages passes to the same dialog, so box 1 gives 7.
  const MByte box = reinterpret_cast<MenuNode*>(node)->mailbox;
  (void)Navigator_Pop(1);
  return EmptyMailBoxDialog((MByte)(box + 6));
}

ESTATUS BoxMessages_Procedure(Node* node, u32 eventId, u32 eventType, MPARAM param) {
  MenuNode* m = reinterpret_cast<MenuNode*>(node);
  if (eventId == EBNX_ClientEvent && eventType == EBNX_Type_Activate) {
    const ESTATUS r = BoxMessages_RebuildDynamicMenuItems(m);
    if (r != ENoError) return r;
    // An empty box goes at once.
    if (node->Procedure == BoxMessages_SwitchToEmptyBoxProc) return node->Procedure(node, eventId, eventType, param);
  }
  return Menu_Procedure(node, eventId, eventType, param);
}

ESTATUS DraftMessages_Procedure(Node* node, u32 eventId, u32 eventType, MPARAM param) {
  MenuNode* m = reinterpret_cast<MenuNode*>(node);
  // First half of a deletion: the question is opened with m->result as the place for its answer,
  // and deleting is set only if it opened. The number asked about is the one in the draft's label.
  if (eventId == EBNX_Softkey && param == 1 && node->softkeys[1].enabled && node->softkeys[1].action == DELETE_KEY) {
    if (m->count == 0 || m->selected >= m->fileCount) return ENoError;
    m->result = 0;
    const ESTATUS r = DeleteMessageConfirm(&m->result, (u16)(m->files[m->selected].Reference + 1));
    if (r == ENoError) m->deleting = 1;
    return r;
  }
  if (eventId == EBNX_ClientEvent && eventType == EBNX_Type_Activate && m->deleting) {
    // Back from the question: its answer acts on the draft still listed.
    m->deleting = 0;
    const MByte answer = m->result;
    m->result = 0;
    if (answer == DLG_YES && m->selected < m->fileCount) {
      // Must come before any rebuild, because selected still indexes the array shown when the
      // question was asked. Returning here leaves the rebuild to the next activation; any other
      // answer falls through to it now.
      const ESTATUS r = FS_DeleteAllSMSParts(&m->files[m->selected]);
      if (r != ENoError) return ErrorHandler(r);
      return DeleteMessageAcknowledge();
    }
  }
  return BoxMessages_Procedure(node, eventId, eventType, param);
}

ESTATUS BoxMessages_Terminate(Node* node) {
  BoxMessages_DestroyDynamicMenuItems(reinterpret_cast<MenuNode*>(node));
  return ENoError;
}

ESTATUS BoxMessages_Initialise(Node* node, MByte mailbox) {
  // The range check relies on the drafts mailbox having the highest number and the inbox the
  // lowest.
  if (mailbox < MAILBOX_INBOX || mailbox > MAILBOX_DRAFTS) return EInvalidArgument;
  MenuNode* m = reinterpret_cast<MenuNode*>(node);
  m->mailbox = mailbox;
  node->Procedure = mailbox == MAILBOX_DRAFTS ? DraftMessages_Procedure : BoxMessages_Procedure;
  node->Terminate = BoxMessages_Terminate;
  return ENoError;
}

ESTATUS InboxMessages_Initialise(Node* node, MPARAM, MPARAM) { return BoxMessages_Initialise(node, MAILBOX_INBOX); }
ESTATUS OutboxMessages_Initialise(Node* node, MPARAM, MPARAM) { return BoxMessages_Initialise(node, MAILBOX_OUTBOX); }
ESTATUS DraftMessages_Initialise(Node* node, MPARAM, MPARAM) { return BoxMessages_Initialise(node, MAILBOX_DRAFTS); }

ESTATUS CountMessages(Node*, u32 id, u32, u32) {
  if (id < INBOX_ROW || id > DRAFTS_ROW) return EmptyMailBoxDialog((MByte)id);
  // Row 7 inbox, 8 outbox, 9 drafts.
  const MByte box = id == INBOX_ROW ? MAILBOX_INBOX : id == OUTBOX_ROW ? MAILBOX_OUTBOX : MAILBOX_DRAFTS;
  // Cleared as soon as the inbox row is chosen, even if the inbox turns out empty or cannot be
  // listed.
  if (id == INBOX_ROW) g_dwRuntimeFlags &= ~RT_NEW_MESSAGE;
  u16 count = 0;
  FileInfo* files = nullptr;
  const ESTATUS r = FS_ListSMS(box, &count, &files);
  if (r != ENoError) return r;
  // The list served only for its count; the node pushed below reads its own when activated.
  FS_FreeFileInfo(files, count, 1);
  if (count == 0) return EmptyMailBoxDialog((MByte)id);
  return Navigator_Push(id, 0, 0);
}
