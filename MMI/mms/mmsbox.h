// MMS module: the message box views built from the engine's header lists.
#pragma once

#include "mms.h"
#include "mmsctr.h"
#include "mmstore.h"

enum : u8 { MMS_MSGBOX_INIT = 0, MMS_MSGBOX_INBOX = 1, MMS_MSGBOX_OUTBOX = 2, MMS_MSGBOX_DRAFT = 4,
            MMS_MSGBOX_MYFOLDER1 = 8 };
enum : u8 { MMS_LOCAL_MESSAGE_HEADER_LIST = 0, MMS_GENERAL_MESSAGE_HEADER_LIST = 1 };

// The module's working state of the box views.
struct t_MmsContext {
  MM_S_MESSAGE_HEADER_LIST* p_LocalMessageHeaderList;
  MM_S_MESSAGE_HEADER_LIST* p_GeneralMessageHeaderList;
  MM_S_MESSAGE_HEADER* p_MM_SelectedMessageHeader;  // an element of the general list
};
extern t_MmsContext gs_MmsContext;

struct t_MmsSortingMessageHeaderList {
  MM_S_MESSAGE_HEADER* p_Header;
};
extern t_MmsSortingMessageHeaderList* gp_SortingMessageHeaderList;
extern u32 gv_SortingMessageHeaderNumber;

// Builds the view of the box from the general list: for the inbox unread
// messages first; each group newest first, equal stamps in list order. The
// selection is re-pointed at the message of the same id, else the view's
// first message (none when the view is empty).
void mms3_15SortingMessageHeaderList(u8 vp_Box);
void mms3_16FreeSortingMessageHeaderList();
// Releases the local list (0), or the view and the general list (1); the
// selection of a released general list keeps only its id.
void mms3_17FreeMessageHeaderList(u8 vp_Which);

// The records of the background transactions (mms.h).
extern t_MMIEventStruct ga_MmsSendingRetrievingMMIEventHandle[MMS_NB_BACKGROUND];
