// Received segments (as in ems_parse_fuzz) played through the client entry
// with a viewer node of the fuzzer's own, then in editor form laid out by
// the display manager at a view width from the input and read to the end
// both ways; the text also goes through the draw layer's multi-line layout.
// Every element stays inside its tag's text; the heap ends as it started.
#include <cstring>
#include <vector>

#include "emsdevice.h"
#include "emsdisp.h"
#include "emshost.h"
#include "emsedit.h"
#include "emsnav.h"
#include "fuzzkit.h"

namespace {

// Cleared before the client call and filled by ViewerInit, then compared with ptag_info to show
// that the viewer received the current message.
EMSTagOps* g_Played;
ESTATUS ViewerProcedure(Node*, u32, u32, MPARAM) { return ENoError; }
void ViewerDelete(Node* n) { MemMgr_Deallocate(n); }
// Word 1 of the envelope holds the message's tag queue. The pointer is kept without taking
// ownership; the run destroys the queue itself after popping the node.
ESTATUS ViewerInit(Node*, MPARAM p1, MPARAM) {
  g_Played = reinterpret_cast<EMSTagOps*>(reinterpret_cast<Envelope*>(p1)->word[1]);
  return ENoError;
}
// The handlers are put in after Node_Load so that they replace whatever it set.
ESTATUS ViewerLoad(Node* n, u32 id) {
  const ESTATUS r = Node_Load(n, id);
  n->Initialise = ViewerInit;
  n->Terminate = nullptr;
  return r;
}
// The node comes from the client heap, so it counts in the byte checks until ViewerDelete gives it
// back.
ESTATUS ViewerNew(Node** out) {
  Node* n = static_cast<Node*>(MemMgr_Allocate(sizeof(Node)));
  if (n == nullptr) return EOutOfMemory;
  Node_Preset(n);
  n->kind = NK_EDITOR;
  n->engineState = 7;
  n->Delete = ViewerDelete;
  n->Load = ViewerLoad;
  n->Procedure = ViewerProcedure;
  *out = n;
  return ENoError;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  emshost::Reset();
  FUZZ_CHECK(ClientInitApplication(0, 0, 0, 0, emshost::HEAP_SIZE, emshost::HeapArea()) == ENoError, "heap");
  emshost::SetClient([](u32 id, u32 type, u32 param) { return ClientProcessMessage(id, type, param); });
  Node_News[NK_EDITOR] = ViewerNew;
  ResetEMSTagOps(&gHeadTOp);
  // Taken after the client has started, so its own blocks belong to the baseline.
  const u32 start = MemMgr_BytesInBlocks();
  fuzzkit::Input in(data, size);
  const u16 width = (u16)(in.Byte() + 8);
  const MByte edit = in.Byte() & 1;
  std::vector<SMS_PACKET> segs;
  while (!in.Empty() && segs.size() < 12) {
    SMS_PACKET p;
    std::memset(&p, 0, sizeof p);
    p.TPDUData.iHeaderByte1 = in.Byte();
    p.TPDUData.iDCS = in.Byte();
    p.TPDUData.iUserDataLength = in.Byte();
    const std::vector<u8> ud = in.Chunk();
    // An empty vector may give a null pointer, which memcpy must not get; a short chunk leaves the
    // zeros of the memset behind it.
    if (!ud.empty())
      std::memcpy(p.TPDUData.iUserData, ud.data(), ud.size() < (size_t)SMS_USER_DATA ? ud.size() : (size_t)SMS_USER_DATA);
    segs.push_back(p);
  }
  std::vector<SMS_PACKET*> ptrs;
  // Pointers are taken once segs has stopped growing, since push_back may move its elements.
  for (auto& s : segs) ptrs.push_back(&s);
  PLAYMSG m{ptrs.data(), (MUint)ptrs.size()};
  g_Played = nullptr;
  const ESTATUS r = ClientProcessMessage(edit ? MU_ModifyMsg : MU_PlayMessage, 0, reinterpret_cast<MPARAM>(&m));
  if (r != ENoError) {
    FUZZ_CHECK(Navigator_Foreground() == nullptr && ptag_info == nullptr, "a refused message kept a node");
    FUZZ_CHECK(MemMgr_BytesInBlocks() == start, "a refused message kept memory");
    // Node_News outlives the run, so both exits put Editor_New back.
    Node_News[NK_EDITOR] = Editor_New;
    return 0;
  }
  FUZZ_CHECK(g_Played == ptag_info, "the viewer got another message");
  EMSTagOps* ops = ptag_info;
  if (TagManager_PostParse(ops) == ENoError) {
    TMEditor ed{ops, {nullptr, 0}, FMT_DEFAULT, FMT_DEFAULT, edit};
    DisplayView v{};
    v.mode = edit ? 2 : 1;
    v.editor = &ed;
    v.viewWidth = width;
    v.viewHeight = 100;
    DisplayMgr_Preset(&v);
    if (DisplayMgr_Set(&v) == ENoError) {
      for (MByte dir : {1, 0}) {
        v.readForward = dir;
        DisplayItem it{};
        // The limit ends a layout that never reaches its edge. The backward pass starts where the
        // forward one stopped, and its stop at DI_START matters because further reads repeat that
        // item.
        for (int k = 0; k < 4000; k++) {
          if (DisplayMgr_Read(&v, &it) != ENoError) break;
          const DisplayElement* e = it.el;
          if (e->type == DE_TEXT)
            FUZZ_CHECK((u32)e->firstChar + e->charCount <= e->tag->u.FText.Length, "a run past its tag");
          if (dir == 1 && it.kind == DI_END) break;
          if (dir == 0 && it.kind == DI_START) break;
        }
      }
      u16 h = 0;
      (void)DisplayMgr_GetLineHeight(&v, 3, &h);
      DisplayMgr_Reset(&v);
    }
  }
  // The text through the draw layer.
  std::vector<UCS2> text(ops->VanillaText != nullptr ? ops->VanillaText : nullptr,
                         ops->VanillaText != nullptr ? ops->VanillaText + ops->VTextLen : nullptr);
  text.push_back(0);
  // Inner zeros become spaces so that the text does not end early; the address test spares the
  // terminator just added.
  for (UCS2& c : text)
    if (&c != &text.back() && c == 0) c = ' ';
  DrawTextInfo info{};
  info.text = text.data();
  info.rect = MRect{{0, 0}, {(u16)(width - 1), 60}};
  info.cursor = (u16)(text.size() / 2);
  info.flags = DT_CARET | DT_WRAP | DT_ELLIPSIS;
  DL_EditText(&info);
  FUZZ_CHECK(info.charsDrawn <= text.size(), "drew more than the text");
  // The viewer goes before the queue it was given, and both before the byte check.
  Navigator_Pop(1);
  TagQueue_Destroy(ops);
  ptag_info = nullptr;
  FUZZ_CHECK(MemMgr_BytesInBlocks() == start, "a message kept memory");
  Node_News[NK_EDITOR] = Editor_New;
  return 0;
}
