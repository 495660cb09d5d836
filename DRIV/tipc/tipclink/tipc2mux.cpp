// The encoder and decoder chains: a local message that reached the link
// process becomes a link message of the first family that knows it; an
// IPC message from the master goes to the first family decoder that takes
// it. The test and Bluetooth families encode nothing.
#include "tipc2fam.h"

namespace {

typedef u8 (*t_Encoder)(t_RtkObject*, TipcMsg**);
typedef u8 (*t_Decoder)(const u8*, u16);

u8 None(t_RtkObject*, TipcMsg**) { return 0; }

// Call, phonebook, SMS, network, system, bulk, test, settings, Bluetooth, MMS.
const t_Encoder k_Encoders[] = {
    Tipc3_01MakeCallMsgToWriteDpram, Tipc4_01MakeDirMsgToWriteDpram,      Tipc5_01MakeSmsMsgToWriteDpram,
    Tipc6_01MakeNetMsgToWriteDpram,  Tipc7_01MakeL1MsgToWriteDpram,       Tipc8_01MakeEtcMsgToWriteDpram,
    None,                            Tipc10_01MakeSettingMsgToWriteDpram, None,
    Tipc12_01MakeMmsMsgToWriteDpram,
};
// Call, phonebook, SMS, network, system, bulk, settings, Bluetooth, MMS
// profile, sending option, retrieving option, MMS (no range: last). The
// SMS, system, settings and Bluetooth decoders restart the watchdog too.
const t_Decoder k_Decoders[] = {
    Tipc3_02CallSendToModule,         Tipc4_02DirSendToModule,           Tipc5_02SmsSendToModule,
    Tipc6_02NetSendToModule,          Tipc7_02L1MsgSendToModule,         Tipc8_02EtcSendToModule,
    Tipc10_02SettingMsgSendToModule,  Tipc11_02BtSendToModule,           Tipc12_03MmsProfileSendToModule,
    Tipc12_04MmsSendingOptionToModule, Tipc12_05MmsRetrievingOptionToModule, Tipc12_02MmsSendToModule,
};

}  // namespace

u8 Tipc2_01MakeMmiTxMsg(t_RtkObject* pp_Object, TipcMsg** pp_Out) {
  *pp_Out = nullptr;
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE || pp_Object->u_ReceivedObj.p_MessageAddress == nullptr) return 0;
  for (t_Encoder f : k_Encoders)
    if (f(pp_Object, pp_Out) == 1) return 1;
  *pp_Out = nullptr;
  return 0;
}

u8 Tipc2_02MakeMmiRxMsg(const u8* pp_IpcMsg, u16 vp_Len) {
  for (t_Decoder f : k_Decoders)
    if (f(pp_IpcMsg, vp_Len) == 1) return 1;
  return 0;
}
