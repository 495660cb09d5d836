// The constant menus of the message screens (menu number = the node's
// subtype). An item whose action is not built yet has none.
#include "emsedit.h"
#include "emsnav.h"

namespace {

template <ESTATUS (*F)()>
ESTATUS Choice(Node*, u32, u32, u32) {
  return F();
}

}  // namespace

#define G {0x00010000, 0, 0, 0}
#define I(text, fn, param) {text, G, fn, param}
#define N(text) {text, G, nullptr, 0}
#define T(text, fn) {text, G, Choice<fn>, 0}

const MenuResource mrMenus[MENU_COUNT] = {
    {34, {}, 0, {}},
    {35, {}, 5, {N(36), I(37, CountMessages, 7), I(38, CountMessages, 9), I(40, CountMessages, 8), I(41, Node_Push, 6)}},
    {41, {}, 3, {N(42), N(43), N(44)}},
    {37, {}, 0, {}},
    {40, {}, 0, {}},
    {38, {}, 0, {}},
    {45, {}, 13, {I(46, ReplyMessage, 0), N(47), I(48, ForwardMessage, 0), N(212), N(213), N(214), N(223), N(224), I(50, MessageDetails, 0), N(102), N(103), N(104), N(105)}},
    {51, {}, 9, {I(52, Node_Push, 12), N(215), N(216), N(217), I(106, DoPostCutMessage, 0), I(107, DoPostCopyMessage, 0),
               I(108, DoPostPasteMessage, 0), I(54, EditorMenu_StoreMessage, 0),
               I(55, EditorMenu_SendMessage, 0)}},
    {52, {}, 7, {I(57, TextOptions_Action, 19), I(61, TextOptions_Action, 18), I(65, TextOptions_Action, 17),
               I(68, TextOptions_Action, 16), I(71, TextOptions_Action, 15), I(74, TextOptions_Action, 14),
               I(75, TextOptions_Action, 13)}},
    {75, {}, 3, {T(76, TextOptions_AlignLeft), T(77, TextOptions_AlignCentre), T(78, TextOptions_AlignRight)}},
    {72, {}, 2, {T(73, TextOptions_StrikethroughOn), T(74, TextOptions_StrikethroughOff)}},
    {69, {}, 2, {T(70, TextOptions_UnderlineOn), T(71, TextOptions_UnderlineOff)}},
    {66, {}, 2, {T(67, TextOptions_ItalicOn), T(68, TextOptions_ItalicOff)}},
    {63, {}, 2, {T(64, TextOptions_BoldOn), T(65, TextOptions_BoldOff)}},
    {59, {}, 3, {T(60, TextOptions_SmallFont), T(61, TextOptions_MediumFont), T(62, TextOptions_LargeFont)}},
    {56, {}, 2, {T(57, TextOptions_PredictiveOn), T(58, TextOptions_PredictiveOff)}},
    {53, {}, 3, {I(79, Node_Push, 0), I(80, Node_Push, 0), I(81, Node_Push, 0)}},
    {88, {}, 4, {I(89, Node_Push, 41), I(90, upi_SavePictureAsLogo, 0), I(91, Node_Push, 30), I(92, upi_DiscardPicture, 0)}},
    {93, {}, 4, {I(89, Node_Push, 42), I(90, upi_SaveAnimationAsLogo, 0), I(94, Node_Push, 31), I(92, upi_DiscardAnimation, 0)}},
    {95, {}, 4, {I(89, Node_Push, 43), I(96, upi_SaveMelodyAsRingtone, 0), I(97, Node_Push, 32), I(92, upi_DiscardMelody, 0)}},
    {108, {}, 2, {I(109, DoPostStopMessage, 0), I(110, DoPostCancelMessage, 0)}},
};

#undef G
#undef I
#undef N
#undef T
