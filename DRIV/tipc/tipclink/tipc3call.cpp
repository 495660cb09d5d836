// Call family: the call supervisor's interface between the processors.
#include "call.h"
#include "din3gd.h"
#include "look.h"
#include "tipc2fam.h"

namespace {

// Carries call messages between the processors through the rows of a_tipc_CallRows, outgoing by
// operation and incoming by IPC codes 1001 to 1088. Incoming codes whose row names the link
// process go to Tipc3_03CallControl, which acts on audio and tones directly; the others become
// local messages through tipc_DeliverLocal. The decoder restarts the watchdog on each call,
// whether or not it took the message.
constexpr u16 k_First = 1001, k_Last = 1088;

}  // namespace

u8 Tipc3_01MakeCallMsgToWriteDpram(t_RtkObject* pp_Object, TipcMsg** pp_Out) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  const t_tipc_FamilyRow* pl_Row = tipc_RowByOp(a_tipc_CallRows, v_tipc_NbCallRows, pl_Msg->v_OperationType);
  if (pl_Row == nullptr) return 0;
  TipcMsg* pl_Out = tipc_NewIpcMsg(*pl_Row);
  if (pl_Out == nullptr) return 0;
  tipc_FieldsToIpc(*pl_Row, reinterpret_cast<const u8*>(pl_Msg), pl_Msg->v_Length, tipc_IpcBody(pl_Out));
  *pp_Out = pl_Out;
  return 1;
}

u8 Tipc3_02CallSendToModule(const u8* pp_Ipc, u16 vp_Len) {
  // A message under eight bytes gives code 0, which lies outside the range and is left to the
  // other decoders.
  const u16 vl_Code = tipc_IpcCode(pp_Ipc, vp_Len);
  u8 vl_Taken = 0;
  if (vl_Code >= k_First && vl_Code <= k_Last) {
    const t_tipc_FamilyRow* pl_Row = tipc_RowByCode(a_tipc_CallRows, v_tipc_NbCallRows, vl_Code);
    if (pl_Row != nullptr && pl_Row->v_To != TIPC_TO_NONE) {
      // A known code is taken even when its body is refused: no other
      // family owns it.
      vl_Taken = 1;
      if (pl_Row->v_To == TIPC_TO_SELF)
        Tipc3_03CallControl(pp_Ipc, vp_Len);
      else
        tipc_DeliverLocal(*pl_Row, pp_Ipc, vp_Len);
    }
  }
  tipc_KickWatchdog();
  return vl_Taken;
}

void Tipc3_03CallControl(const u8* pp_Ipc, u16 vp_Len) {
  // Bytes up to 15 are read below, hence the minimum of 16.
  if (vp_Len < 16) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TIPC_GD_SHORT_IPC);
    return;
  }
  const u8 vl_Select = pp_Ipc[12], vl_Value = pp_Ipc[13];
  if (tipc_IpcCode(pp_Ipc, vp_Len) == 1086) {
    switch (vl_Select) {
      case 0: lk4_Whisper(vl_Value); break;
      case 1: lk4_4Mute(vl_Value); break;
      case 2: cal4_44SetLoudSpkMode(vl_Value == 1 ? 15 : 9); break;
      case 3: cal4_45SetVolumeControl(vl_Value); break;
      default: break;
    }
    return;
  }
  // Bytes 14 and 15, high byte first, decide how the selector is read: as a tone to play, a melody
  // to stop or the silent mode.
  const u16 vl_Kind = static_cast<u16>(pp_Ipc[14] << 8 | pp_Ipc[15]);
  if (vl_Kind == 0) {
    if (vl_Select <= 11) {
      // The master names the key (0-9, 10 star, 11 hash); the tone table
      // runs 1-9, 0, star, hash.
      const u8 vl_Index = vl_Select == 0 ? 9 : vl_Select <= 9 ? static_cast<u8>(vl_Select - 1) : vl_Select;
      // Key 1 gives index 0, key 9 gives 8 and key 0 gives 9; 10 and 11 pass unchanged.
      cal4_240SlaveSendDtmf(vl_Index, vl_Value);
      return;
    }
    // Selector 12 is entry 0, so the order is part of the protocol: an entry inserted in the
    // middle would shift the tones after it.
    static void (*const k_Tones[])(u8) = {
        cal4_239SlaveCallWaitingToneStart,     cal4_240SlaveCallErrorToneStart,
        cal4_241SlaveCallSubscriberBusyToneStart, cal4_242SlaveCallcongestionStart,
        cal4_243SlaveCallDisconnectionStart,   cal4_244SlaveCallDisconnectedToneStart,
        cal4_244SlaveKeyToneStart,             cal4_246SlaveMelSmsIncall,
        cal4_247SlaveMelSosIncall,             cal4_248SlaveMelMinReminder,
        cal4_249SlaveMelMinReminderForCall,
    };
    // With eleven entries this admits selectors 12 to 22; higher ones are ignored.
    if (vl_Select - 12u < sizeof k_Tones / sizeof k_Tones[0]) k_Tones[vl_Select - 12](vl_Value);
  } else if (vl_Kind == 1) {
    cal4_241SlaveStopMelody(vl_Select);
  } else if (vl_Kind == 2 && vl_Select == 0x32) {
    Set_SilentMOdeOnOff(vl_Value);
  }
}
