// Texts of the engineering getters.
#include "l1a14dbg.h"

// Constant texts that the getters pick by mode, event or channel index, so their order must follow
// those indexes; the last one covers values without their own text.
const char* const a_l1a_ModeText[L1A_MODE_TEXTS] = {" W", " S", " I", " F", " D", "PI", "PF", "PT", "NA"};
const char* const a_l1a_EventText[L1A_EVENT_TEXTS] = {"AS ", "NSH", "PSH", "SH ", "SSH", "MSI",
                                                      "MCH", "MA ", "REE", "TST", "PWC", "NA "};
const char* const a_l1a_ChannelText[L1A_CHANNEL_TEXTS] = {"SIO", " FR", "EFR", "AMR", " HR", "AHR",
                                                          "D24", "D48", "D96", "SD4", "SD8", " NA"};
