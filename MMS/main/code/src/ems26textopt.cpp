// The text-options choices: each goes back to the editor node and tells it
// the format bits of the choice.
#include "emsdevice.h"
#include "emsedit.h"
#include "rtkgener.h"

namespace {

const FORMATREQ kAlign[3] = {{FMT_ALIGN_MASK, 0}, {FMT_ALIGN_MASK, 1}, {FMT_ALIGN_MASK, 2}};
const FORMATREQ kSize[3] = {{0x0C, 8}, {0x0C, 0}, {0x0C, 4}};  // small, medium, large
const FORMATREQ kStyle[4][2] = {{{0x10, 0}, {0x10, 0x10}},
                                {{0x20, 0}, {0x20, 0x20}},
                                {{0x40, 0}, {0x40, 0x40}},
                                {{0x80, 0}, {0x80, 0x80}}};

// Back to the editor first: the post reaches the foreground node at once.
ESTATUS Choose(const FORMATREQ* f) {
  const ESTATUS r = Navigator_PopTo(NODE_EDITOR);
  if (r != ENoError) return r;
  return DevicePostMessage(EBNX_ClientEvent, EBNX_Type_Format, rtk_PtrToU32(f));
}

}  // namespace

ESTATUS TextOptions_AlignLeft() { return Choose(&kAlign[0]); }
ESTATUS TextOptions_AlignCentre() { return Choose(&kAlign[1]); }
ESTATUS TextOptions_AlignRight() { return Choose(&kAlign[2]); }
ESTATUS TextOptions_SmallFont() { return Choose(&kSize[0]); }
ESTATUS TextOptions_MediumFont() { return Choose(&kSize[1]); }
ESTATUS TextOptions_LargeFont() { return Choose(&kSize[2]); }
ESTATUS TextOptions_BoldOn() { return Choose(&kStyle[0][1]); }
ESTATUS TextOptions_BoldOff() { return Choose(&kStyle[0][0]); }
ESTATUS TextOptions_ItalicOn() { return Choose(&kStyle[1][1]); }
ESTATUS TextOptions_ItalicOff() { return Choose(&kStyle[1][0]); }
ESTATUS TextOptions_UnderlineOn() { return Choose(&kStyle[2][1]); }
ESTATUS TextOptions_UnderlineOff() { return Choose(&kStyle[2][0]); }
ESTATUS TextOptions_StrikethroughOn() { return Choose(&kStyle[3][1]); }
ESTATUS TextOptions_StrikethroughOff() { return Choose(&kStyle[3][0]); }
ESTATUS TextOptions_PredictiveOn() { return Navigator_PopTo(NODE_EDITOR); }
ESTATUS TextOptions_PredictiveOff() { return Navigator_PopTo(NODE_EDITOR); }

// ---- The text-options menu: labels by the editor's state, the sub-menus --------------

namespace {

enum : u32 { KIND_ALIGN = 13, KIND_STRIKE, KIND_UNDERLINE, KIND_ITALIC, KIND_BOLD, KIND_SIZE, KIND_PREDICTIVE };

// The label of an item of kind 13-19 for a format byte; 0 for other kinds.
u32 TextOptions_Label(u32 kind, MByte format, MBool predictive) {
  switch (kind) {
    case KIND_ALIGN: return (format & FMT_ALIGN_MASK) == 1 ? 100 : (format & FMT_ALIGN_MASK) == 2 ? 101 : 99;
    case KIND_STRIKE: return format & 0x80 ? 73 : 74;
    case KIND_UNDERLINE: return format & 0x40 ? 70 : 71;
    case KIND_ITALIC: return format & 0x20 ? 67 : 68;
    case KIND_BOLD: return format & 0x10 ? 64 : 65;
    case KIND_SIZE: return (format & 0x0C) == 4 ? 62 : (format & 0x0C) == 8 ? 60 : 61;
    case KIND_PREDICTIVE: return predictive ? 57 : 58;
    default: return 0;
  }
}

}  // namespace

ESTATUS TextOptions_Initialise(Node* node, MPARAM state, MPARAM x) {
  ESTATUS r = Menu_Initialise(node, state, x);
  if (r != ENoError) return r;
  // The editor's format at the cursor; predictive text is the host's and off here.
  MByte format = 0;
  if (Node* ed = FindEditorNode(Navigator_Foreground()))
    (void)ed->Procedure(ed, MU_GetFormatting, EBNX_Type_DeviceEvent, reinterpret_cast<MPARAM>(&format));
  static const UCS2 kEmpty[1] = {0};
  MenuNode* m = reinterpret_cast<MenuNode*>(node);
  for (u16 k = 0; k < m->count; k++) {
    MenuItem* item = m->items[k].item;
    const u32 id = TextOptions_Label(item->action.param[0], format, 0);
    if (id == 0) continue;
    const UCS2* text = GetResourceString(id);
    UCS2* label = AppendString(text != nullptr ? text : kEmpty, kEmpty);
    if (label == nullptr) return EOutOfMemory;
    MemMgr_Deallocate(item->text);
    item->text = label;
  }
  return ENoError;
}

ESTATUS TextOptions_Action(Node* node, u32 row, u32 p1, u32 p2) {
  switch (node->phase) {
    case 0: {
      node->phase = 1;
      const ESTATUS r = Navigator_Push(row, 0, 0);
      if (r != ENoError) node->phase = 0;
      return r;
    }
    case 1:
      // Back from the sub-menu: the labels again from the editor's state.
      node->phase = 0;
      if (node->Terminate != nullptr) (void)node->Terminate(node);
      return node->Initialise != nullptr ? node->Initialise(node, p1, p2) : ENoError;
    default:
      node->phase = 0;
      return ECriticalError;
  }
}
