// MMS module: the send of a message written in the editor follows the
// engine's save. The save packs the message in several asynchronous steps
// and ends on the document's record (the context's, or the opened
// document's for a forward or resend); only then is the header committed,
// and the commit's reply queues the send. A save into a box (draft, my
// folder) ends the same way, its header committed on a record of its own
// that queues nothing, after the message's move to the box chosen. The
// editor left while the save runs keeps the engine's editor until the save
// has ended.
#include "mmsbox.h"
#include "mmsedit.h"
#include "mmshook.h"
#include "mmsreply.h"
#include "mmsvalid.h"

namespace {

enum : u32 { STATUS_BITS = 0x7FF };

struct t_MmsSendSave {
  bool v_Saving;         // the save runs
  bool v_Send;           // the send follows it
  bool v_FieldsWritten;  // the header's fields written, the commit to come
  bool v_ExitHeld;       // the editor left: its exit follows the save
  bool v_PlayHeld;       // a play asked meanwhile: it follows the exit
  u8 v_Location;         // a box save's box, the location set at its end (0 none yet)
  u32 v_MessageId;
  t_MMIEventStruct* p_Document;  // the record the save ends on
};
t_MmsSendSave gs_MmsSendSave;

// A failed save's header update is closed with no reply to act on.
t_MMIEventStruct gs_MmsCommitAfterFailedSave;
// The header of a message saved into a box: its commit queues nothing.
t_MMIEventStruct gs_MmsCommitAfterBoxSave;

void PostExit() { mms2_9MapiMmsctrDalPostMsg(V3_EBNX_Exit, 0, 0, nullptr); }

// The document's record: a forward or resend opened the message on its own.
t_MMIEventStruct* DocumentRecord() {
  const u8 m = gs_MmsEditContext.v_SavedEditorMode;
  if (m == MMS_EDITOR_FORWARD || m == MMS_EDITOR_RESEND) return &gs_MmsOpenDocMMIEventHandle;
  return &gs_MmsContextEvent;
}

void Arm(bool vp_Send) {
  t_MmsSendSave& s = gs_MmsSendSave;
  s = {};
  s.v_Saving = true;
  s.v_Send = vp_Send;
  s.v_MessageId = gs_MmsContextEvent.v_MessageId;
  s.p_Document = DocumentRecord();
  // The save's end on this record comes back as a commit confirmation.
  s.p_Document->v_MMIEventType = MMI_MM_COMMIT_UPDATE_MSG;
}

void CommitBoxSave(u32 vp_MessageId) {
  gs_MmsCommitAfterBoxSave = {};
  gs_MmsCommitAfterBoxSave.v_MMIEventType = MMI_MM_COMMIT_UPDATE_MSG;
  gs_MmsCommitAfterBoxSave.v_MessageId = vp_MessageId;
  mms2_26MapiMmsctrMMCommitUpdateHeaderReq(&gs_MmsCommitAfterBoxSave);
}

// The held exit and play go once the save has ended or cannot run.
void Release() {
  t_MmsSendSave& s = gs_MmsSendSave;
  if (s.v_ExitHeld) PostExit();
  if (s.v_PlayHeld) mms2_18MapiMmsctrEVPlayMessageReq(&gs_MmsPlayMsgMMIEventHandle);
  s.v_FieldsWritten = s.v_ExitHeld = s.v_PlayHeld = false;
}

}  // namespace

void mms5_0SendAfterSave() { Arm(true); }

void mms5_5BoxSave() { Arm(false); }

bool mms5_7MoveAfterSave(u8 vp_Location) {
  t_MmsSendSave& s = gs_MmsSendSave;
  if (!s.v_Saving || s.v_Send || s.v_Location != 0 || vp_Location == 0) return false;
  s.v_Location = vp_Location;
  return true;
}

void mms5_6SaveRefused() {
  t_MmsSendSave& s = gs_MmsSendSave;
  if (!s.v_Saving || s.v_Send) return;
  s.v_Saving = false;
  // Fields written as the editor stopped: their update is closed.
  if (s.v_FieldsWritten) CommitBoxSave(s.v_MessageId);
  Release();
}

void mms5_1EditorExit() {
  t_MmsSendSave& s = gs_MmsSendSave;
  if (!s.v_Saving) {
    PostExit();
    return;
  }
  // The editor's subject and recipients go now, the commit after the save.
  if (!s.v_FieldsWritten) {
    mms3_40aSetHeaderFields(s.v_MessageId);
    s.v_FieldsWritten = true;
  }
  s.v_ExitHeld = true;
}

void mms5_2EditorLeft() {
  t_MmsSendSave& s = gs_MmsSendSave;
  if (s.v_Saving) s.p_Document->v_MMIEventType = MMI_MM_COMMIT_UPDATE_MSG;
}

bool mms5_3SaveEnded(const t_mmsctr_EventCnf& m) {
  t_MmsSendSave& s = gs_MmsSendSave;
  if (!s.v_Saving || m.p_EvtHandle != static_cast<const void*>(s.p_Document)) return false;
  s.v_Saving = false;
  const bool vl_Failed = m.v_EventId == V3_EBNX_OpError;
  if (!s.v_Send) {
    if (!vl_Failed && !s.v_FieldsWritten) mms3_40aSetHeaderFields(s.v_MessageId);
    if (!vl_Failed && s.v_Location != 0) mms3_SetHeaderFieldFolder(s.v_MessageId, s.v_Location);
    if (!vl_Failed || s.v_FieldsWritten) CommitBoxSave(s.v_MessageId);
    Release();
    if (vl_Failed) mms3_119SendMmsGeneralInformation(static_cast<u16>(m.v_MessageParam & STATUS_BITS), s.v_MessageId);
    return true;
  }
  if (!vl_Failed) {
    if (!s.v_FieldsWritten) mms3_40aSetHeaderFields(s.v_MessageId);
    mms3_40bCommitHeaderForSending(s.v_MessageId);
  } else if (s.v_FieldsWritten) {
    gs_MmsCommitAfterFailedSave = {};
    gs_MmsCommitAfterFailedSave.v_MMIEventType = MMI_NO_MSG;
    gs_MmsCommitAfterFailedSave.v_MessageId = s.v_MessageId;
    mms2_26MapiMmsctrMMCommitUpdateHeaderReq(&gs_MmsCommitAfterFailedSave);
  }
  Release();
  if (vl_Failed) {
    mms3_119SendMmsGeneralInformation(static_cast<u16>(m.v_MessageParam & STATUS_BITS), s.v_MessageId);
    mms3_33BsrpEditSendErr(s.v_MessageId);
  }
  return true;
}

bool mms5_4PlayAfterSave() {
  t_MmsSendSave& s = gs_MmsSendSave;
  if (!s.v_Saving || !s.v_ExitHeld) return false;
  s.v_PlayHeld = true;
  return true;
}
