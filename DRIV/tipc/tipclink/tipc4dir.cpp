// Phonebook family: the phonebook supervisor's requests from the master,
// its answers back, the list transfer in frames and the name-search
// settings kept in step through the shared record.
#include <cstring>

#include "phonebook.h"
#include "tipc.h"
#include "tipc2fam.h"

// Carries phonebook messages both ways between local messages and the link, with a table row
// deciding each conversion. Tipc4_01 builds the outgoing message, but a list confirmation leaves
// without its body, which is held in a_tipc_DirList. The master then draws that body through
// Tipc4_02: 2044 sends the first frame, each 2046 the next, and the last frame releases the list.
// The settings go to the shared record with an outgoing message and are read back after a taken
// code.
t_tipc_DirTransfer s_tipc_DirTransfer;
u8 a_tipc_DirList[TIPC_DIR_LIST_BYTES];

namespace {

constexpr u16 k_First = 2004, k_Last = 2046;
constexpr u16 k_FdnSdnInfoReq = 2037, k_TransferStart = 2044, k_FrameReceived = 2046;
constexpr u16 k_ListCnf = 2043, k_Frame = 2045;

// The position fixes the shared variable: entry i is variable i + 1, so StrokeORPinyin is variable
// 2.
u8* const k_Settings[TIPC_DIR_SHARED_SETTINGS] = {&CreateNewForStroke, &StrokeORPinyin, &PowerOnInitForStroke};

void SettingsToShared() {
  for (u8 i = 0; i < TIPC_DIR_SHARED_SETTINGS; ++i) Tipc4_03DirSetSharedVar(static_cast<u8>(i + 1), *k_Settings[i]);
}
void SettingsFromShared() {
  for (u8 i = 0; i < TIPC_DIR_SHARED_SETTINGS; ++i) *k_Settings[i] = Tipc4_03DirGetSharedVar(static_cast<u8>(i + 1));
}

// The list of the confirmation is held until its last frame; frame 0 waits
// for the master's start.
void HoldList(const t_MsgHeader* pp_Msg) {
  t_tipc_DirTransfer& t = s_tipc_DirTransfer;
  const u16 vl_Have = pp_Msg->v_Length > TIPC_IPC_HEADER ? static_cast<u16>(pp_Msg->v_Length - TIPC_IPC_HEADER) : 0;
  // A longer list is cut to the buffer. A shorter one leaves zeros behind it, and v_End still
  // covers the whole buffer, so the frames add up to the same total.
  const u16 vl_Bytes = vl_Have < TIPC_DIR_LIST_BYTES ? vl_Have : u16{TIPC_DIR_LIST_BYTES};
  std::memset(a_tipc_DirList, 0, sizeof a_tipc_DirList);
  std::memcpy(a_tipc_DirList, reinterpret_cast<const u8*>(pp_Msg) + TIPC_IPC_HEADER, vl_Bytes);
  t.v_Held = true;
  t.v_FrameId = 0;
  t.v_Start = t.v_Current = 0;
  t.v_End = TIPC_DIR_LIST_BYTES;
}

void ReleaseList() { s_tipc_DirTransfer = {}; }

}  // namespace

void Tipc4_07DirDataTransferFrame() {
  t_tipc_DirTransfer& t = s_tipc_DirTransfer;
  if (!t.v_Held || t.v_Current >= t.v_End) return;
  const t_tipc_FamilyRow* pl_Row = tipc_RowByCode(a_tipc_DirRows, v_tipc_NbDirRows, k_Frame);
  TipcMsg* pl_Msg = tipc_NewIpcMsg(*pl_Row);
  // Without a message v_Current stays put, so these bytes are still the next to go.
  if (pl_Msg == nullptr) return;
  const u16 vl_Left = static_cast<u16>(t.v_End - t.v_Current);
  const u16 vl_Size = vl_Left < TIPC_DIR_FRAME ? vl_Left : u16{TIPC_DIR_FRAME};
  u8* b = tipc_IpcBody(pl_Msg);
  b[TIPC_DIR_FRAME_ID] = static_cast<u8>(t.v_FrameId >> 8);
  b[TIPC_DIR_FRAME_ID + 1] = static_cast<u8>(t.v_FrameId);
  std::memcpy(b + TIPC_DIR_FRAME_DATA, a_tipc_DirList + t.v_Current, vl_Size);
  // High byte first, like the frame id: a size of 300 would go as 1 and 44.
  b[TIPC_DIR_FRAME_SIZE] = static_cast<u8>(vl_Size >> 8);
  b[TIPC_DIR_FRAME_SIZE + 1] = static_cast<u8>(vl_Size);
  t.v_Current = static_cast<u16>(t.v_Current + vl_Size);
  Tipc1_09MmiTxMsgSender(pl_Msg);
  if (t.v_Current >= t.v_End) ReleaseList();
}

u8 Tipc4_01MakeDirMsgToWriteDpram(t_RtkObject* pp_Object, TipcMsg** pp_Out) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  const t_tipc_FamilyRow* pl_Row = tipc_RowByOp(a_tipc_DirRows, v_tipc_NbDirRows, pl_Msg->v_OperationType);
  if (pl_Row == nullptr) return 0;
  TipcMsg* pl_Out = tipc_NewIpcMsg(*pl_Row);
  if (pl_Out == nullptr) return 0;
  // The list is held only once the message exists, so a failed allocation leaves an earlier
  // transfer untouched.
  if (pl_Row->v_IpcCode == k_ListCnf)
    HoldList(pl_Msg);
  else
    tipc_FieldsToIpc(*pl_Row, reinterpret_cast<const u8*>(pl_Msg), pl_Msg->v_Length, tipc_IpcBody(pl_Out));
  SettingsToShared();
  *pp_Out = pl_Out;
  return 1;
}

u8 Tipc4_02DirSendToModule(const u8* pp_Ipc, u16 vp_Len) {
  const u16 vl_Code = tipc_IpcCode(pp_Ipc, vp_Len);
  u8 vl_Taken = 0;
  if (vl_Code >= k_First && vl_Code <= k_Last) {
    const t_tipc_FamilyRow* pl_Row = tipc_RowByCode(a_tipc_DirRows, v_tipc_NbDirRows, vl_Code);
    // Rows marked TIPC_TO_NONE only go out; a 2005 from the master is not taken.
    if (pl_Row != nullptr && pl_Row->v_To != TIPC_TO_NONE) {
      if (vl_Code == k_FdnSdnInfoReq) {
        // The phonebook module answers; the code counts as not taken.
        dir1_21SendSlaveFdnInfoCnf();
      } else {
        vl_Taken = 1;
        if (vl_Code == k_TransferStart) {
          Tipc4_07DirDataTransferFrame();
        } else if (vl_Code == k_FrameReceived) {
          // The id moves on before sending, so the first 2046 after frame 0 gives frame 1. The
          // 2046 for the last frame finds the list released and sends nothing.
          if (s_tipc_DirTransfer.v_Held && s_tipc_DirTransfer.v_Current < s_tipc_DirTransfer.v_End) {
            ++s_tipc_DirTransfer.v_FrameId;
            Tipc4_07DirDataTransferFrame();
          }
        } else {
          tipc_DeliverLocal(*pl_Row, pp_Ipc, vp_Len);
        }
        SettingsFromShared();
      }
    }
  }
  tipc_KickWatchdog();
  return vl_Taken;
}
