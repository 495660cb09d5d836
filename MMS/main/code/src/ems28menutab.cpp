// The constant menus of the message screens (menu number = the node's
// subtype).
#include "emsedit.h"
#include "emsnav.h"

namespace {

// Adapts a function that takes no arguments to the four-argument form that a menu item calls. The
// node and the three numbers are dropped, and F's status goes back to the menu code unchanged. F
// is a template argument, so the compiler makes a separate plain function for each choice and its
// address can stand in a constant table.
template <ESTATUS (*F)()>
ESTATUS Choice(Node*, u32, u32, u32) {
  return F();
}

}  // namespace

#define G {0x00010000, 0, 0, 0}
#define I(text, fn, param) {text, G, fn, param}
// For functions without arguments; the parameter is 0 because Choice ignores it.
#define T(text, fn) {text, G, Choice<fn>, 0}

// Rows are found by position, so a new one must not shift those after it. Each row holds a title
// text, an empty field, the item count and the items; the count must match the list. Node_Push
// item 41 carries 6 while the row titled 41 has index 2, and item 52 carries 12 while its row has
// index 8: index plus 4 both times.
const MenuResource mrMenus[MENU_COUNT] = {
    {34, {}, 0, {}},
    {35, {}, 5, {I(36, DoCreateMessage, 25), I(37, CountMessages, 7), I(38, CountMessages, 9), I(40, CountMessages, 8), I(41, Node_Push, 6)}},
    {41, {}, 3, {I(42, CountMedia, 0), I(43, CountMedia, 0), I(44, CountMedia, 0)}},
    {37, {}, 0, {}},
    {40, {}, 0, {}},
    {38, {}, 0, {}},
    {45, {}, 13, {I(46, ReplyMessage, 0), I(47, DeleteMessage, 0), I(48, ForwardMessage, 0), I(212, SavePicture, 0),
               I(213, SaveAnimation, 0), I(214, SaveMelody, 0), I(223, SaveVCard, 0), I(224, SaveVCal, 0),
               I(50, MessageDetails, 0), I(102, CallPhoneNumber, 0), I(103, SavePhoneNumber, 0), I(104, SendEmailTo, 0),
               I(105, LaunchURL, 0)}},
    {51, {}, 9, {I(52, Node_Push, 12), I(215, AddPicture, 0), I(216, AddAnimation, 0), I(217, AddMelody, 0), I(106, DoPostCutMessage, 0), I(107, DoPostCopyMessage, 0),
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
#undef T
