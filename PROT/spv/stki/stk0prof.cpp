// The terminal profile: written only by the toolkit's start-up step.
#include "stki.h"

// Byte 3: DISPLAY TEXT, GET INKEY, GET INPUT, MORE TIME, PLAY TONE, REFRESH;
// byte 4: SELECT ITEM, SEND SMS, SEND SS, SEND USSD, SET UP CALL, SET UP
// MENU; byte 8: yes/no in GET INKEY, SET UP IDLE MODE TEXT; byte 9: SEND
// DTMF: the commands the MMI's toolkit screens and the toolkit's services
// serve (LAUNCH BROWSER has no browser behind it).
t_stk_Profile s_stk_Profile = {
    {0xDF, 0xFF, 0x9F, 0x3F, 0x00, 0x00, 0x00, 0xD8, 0x02, 0x00, 0x02, 0x00, 0x00, 0x08, 0x09, 0x26}};

// The item chain of the last SELECT ITEM or SET UP MENU (none yet).
t_stk_ItemObject* p_stk_ItemObjects = nullptr;
t_stk_ItemObject* p_stk_TempItem = nullptr;
