// The SIM toolkit menus module until it is built: no command, empty texts.
#include "st.h"

u8 gv_TypeofCommand;
u16 gv_StFlag;
u8 gv_HelpInfoForSetUpMenu;
char ga_StPromptLabel[ST_PROMPT_SIZE];
char ga_StSubPromptLabel[ST_PROMPT_SIZE];
char ga_StPromptText[ST_PROMPT_SIZE];
char ga_StpopupText[ST_PROMPT_SIZE];
