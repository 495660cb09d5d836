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
