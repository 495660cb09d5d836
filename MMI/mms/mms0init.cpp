// MMS module: the working state and its start (the framework's init hook),
// and the editor model's creation and release.
#include <cstring>

#include "mmsbox.h"
#include "mmshook.h"
#include "rtke.h"

// Holds the working state that the MMS module's hooks, editor and message box share, and brings it
// to its starting values. mms0_0init clears that state when the module starts. mms3_1EditStart
// then builds the editor model behind gp_MmsEditPage, and mms3_2EditStop releases it; in between,
// other code works on the model through that pointer.
u8 gv_GeneralInformation, gv_IdleMMSPopUp;
u16 gv_GeneralStatus, gv_EVPlayErrorStatus;
bool gv_MmsSentRetrievedCnfInformation = true;
u8 gs_MmsExtractinfosInMessageDone;
u8 gv_MmsEditorMode;
// Starts as 0xFFFFFFFF, the same mark mms0_0init puts into empty message slots. mms0_0init itself
// does not set this one again.
u32 gv_CurrentID = 0xFFFFFFFF;
t_MMIEventStruct gs_MmsOpenDocMMIEventHandle, gs_MmsPlayMsgMMIEventHandle, gs_MmsModifyMsgMMIEventHandle,
    gs_MmsCommitUpdateMMIEventHandleForRetrieving, gs_MmsMMIEventHandleForDeleteNoti;
bool gv_OutOfMemoryOccur;
u32 gv_LargestAvailableMemory, gv_TotalAvailableMemory;
u8 gv_MmsContextMessageStatus;
// Null means that no model is open. The model belongs to mms3_1EditStart and mms3_2EditStop, and
// code that uses it tests the pointer first.
t_MmsEditBasePage* gp_MmsEditPage;
t_Recipients gs_Recipients;
char ga_RecipientName[MMS_ADDRESS_LEN];
t_MmsCutAddress gs_CutAddress;
t_MmsCutMedia gs_CutMedia;
u8 gv_MmsSoundPolyCheck = 0;
t_MmsFromData gs_FromData;
t_MmsPresetMessage gs_MmsPresetMessage;
t_MmsDeliveryReportList gs_MmsDeliveryReportList;
// The two links to the scheduler and the controller. mms0_0init leaves them alone, so a link that
// was set earlier survives it; their users test for null.
const t_mms_SchedulerLink* gp_mms_Scheduler;
const t_mms_ControllerLink* gp_mms_Controller;
u8 gv_MmsWriteMMSReturn, gv_MMSBearerSelected, gv_MmsMemoryReturn, gv_MmsMemoryStatusReturn,
    gv_MmsWriteMaxReturn, gv_MmsCutAddressLocation, gv_MmsMediaType, gv_MmsSettingLocation, gv_MmsIsInCallStatus,
    gv_CurrentServerProfile;
u16 gv_ApplicationIdImage, gv_ApplicationIdThumb, gv_ApplicationIdSound, gv_end_key_flag;
bool gv_MmsUpdateMsgBox, gv_GeneralInformationPopup_RetrievedReport, gv_GeneralInformationPopup_SentReport,
    gv_GeneralInformationPopup_AutoFail, gv_GeneralInformationPopup_MemFull, gv_GeneralInformationPopup_MsgFull,
    gv_GeneralInformationPopup_ErrorMsg;
u8 gv_GeneralInformationPopup_DeliveryReport;
u16 gv_MmsMelodyFileIndex;

void mms3_212SetOutOfMemoryOccur() { gv_OutOfMemoryOccur = true; }

// Pointers are only set to null here, nothing is released, so it must not run while an editor
// model is open.
void mms0_0init() {
  gp_MmsEditPage = nullptr;
  gs_MmsContext = {};
  gs_MmsContextEvent = {};
  gs_Recipients = {};
  gs_MmsPhonebook = {};
  ga_RecipientName[0] = 0;
  gs_CutAddress = {};
  gs_CutMedia = {};
  gs_FromData = {};
  gs_MmsPresetMessage = {};
  gs_NumberInMsgBox = {};
  // The list pointer and its count are cleared together, because the message box reads entries by
  // that count.
  gp_SortingMessageHeaderList = nullptr;
  gv_SortingMessageHeaderNumber = 0;
  gs_MmsDeliveryReportList = {};
  gs_MmsOpenDocMMIEventHandle = {};
  gs_MmsPlayMsgMMIEventHandle = {};
  gs_MmsMMIEventHandleForDeleteNoti = {};
  gv_MessageDeleteAll = 0;
  gv_MmsIsPowerOff = 0;
  gv_MsgboxRealTimeUpdate = 0;
  gv_GeneralInformation = 0;
  gv_UnreadMessageNumber = 0;
  gv_EVPlayErrorStatus = 0;
  gv_MmsUpdateMsgBox = false;
  gv_end_key_flag = 0;
  gv_SendingRetrievingCount = 0;
  gv_CurrentServerProfile = 0;
  gv_MmsEditorMode = MMS_EDITOR_NONE;
  gs_MmsExtractinfosInMessageDone = 0;
  gv_MmsWriteMMSReturn = MMS_WRITE_MMS_RETURN_MAIN;
  gv_MMSBearerSelected = 2;
  gv_MmsSentRetrievedCnfInformation = true;
  for (t_MMIEventStruct& e : ga_MmsSendingRetrievingMMIEventHandle) {
    e = {};
    // Clearing alone would leave id 0 in the slot, so the empty mark has to be set after it.
    e.v_MessageId = 0xFFFFFFFF;
  }
  mms3_12SetRetrievingList(0xFFFFFFFF, 1);
  gv_GeneralInformationPopup_RetrievedReport = gv_GeneralInformationPopup_SentReport = false;
  gv_GeneralInformationPopup_AutoFail = gv_GeneralInformationPopup_MemFull = false;
  gv_GeneralInformationPopup_MsgFull = gv_GeneralInformationPopup_ErrorMsg = false;
  gv_GeneralInformationPopup_DeliveryReport = 0;
  // All sending states false (the list's lock is not taken at start).
  for (t_MmsSendingList& e : ga_SendingList) e = {0xFFFFFFFF, false, 0, 0};
}

// A new model: items 0 to 3, page 1 of 1 with no timing, medium left text,
// the size of an empty message.
bool mms3_1EditStart() {
  // A second start is refused, since a new model would overwrite the only pointer to the open one.
  if (gp_MmsEditPage != nullptr) return false;
  auto* pl_Base = static_cast<t_MmsEditBasePage*>(RtkGetMemory(sizeof(t_MmsEditBasePage)));
  auto* pl_Page = static_cast<t_MmsEditPage*>(RtkGetMemory(sizeof(t_MmsEditPage)));
  // Both blocks are needed. If one allocation failed, the other is given back and no half-built
  // model remains.
  if (pl_Base == nullptr || pl_Page == nullptr) {
    if (pl_Base != nullptr) RtkReleaseMemory(pl_Base);
    if (pl_Page != nullptr) RtkReleaseMemory(pl_Page);
    return false;
  }
  std::memset(pl_Base, 0, sizeof *pl_Base);
  // The zeroed page has null links on both sides, which is what ends the two walks in
  // mms3_2EditStop.
  std::memset(pl_Page, 0, sizeof *pl_Page);
  pl_Base->v_LastItem = 3;
  pl_Base->v_CurrentPage = pl_Base->v_TotalPage = 1;
  pl_Base->v_SizeOfMsg = MMS_EMPTY_MSG_BASE + MMS_EMPTY_PAGE_SIZE;
  pl_Page->s_TextEffect.v_Size = 1;
  pl_Page->s_TextEffect.v_Align = 1;
  pl_Base->p_Page = pl_Page;
  // Published last, when the base already points to its page.
  gp_MmsEditPage = pl_Base;
  return true;
}

// Releases every page and then the base. The current page can be anywhere in the chain, so the
// walk first goes back to the first page and then releases forward.
void mms3_2EditStop() {
  if (gp_MmsEditPage == nullptr) return;
  t_MmsEditPage* p = gp_MmsEditPage->p_Page;
  while (p != nullptr && p->p_PreviousPage != nullptr) p = p->p_PreviousPage;
  while (p != nullptr) {
    // The link must be read before its page is released.
    t_MmsEditPage* pl_Next = p->p_NextPage;
    RtkReleaseMemory(p);
    p = pl_Next;
  }
  RtkReleaseMemory(gp_MmsEditPage);
  // Makes a second stop do nothing and lets mms3_1EditStart succeed again.
  gp_MmsEditPage = nullptr;
}

// Replaces the size, it does not add to it; without a model the call has no effect.
void mms3_65MmsSetMsgSize(u32 vp_Bytes) {
  if (gp_MmsEditPage != nullptr) gp_MmsEditPage->v_SizeOfMsg = vp_Bytes;
}

u8 mms3_22CheckPlayEventType() { return static_cast<u8>(gs_MmsPlayMsgMMIEventHandle.v_MMIEventType); }
