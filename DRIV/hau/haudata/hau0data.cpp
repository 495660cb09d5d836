// The audio manager's state shared with the audio interface.
#include "hau0data.h"

u8 v_hau_CurrentSession;
u8 v_hau_TimerRequest;
u8 v_Hau_Wisper_OnOff;
u8 v_Hau_Wisper_TxPGA;

bool hau2_26CommunicationClosing() {
  return v_hau_CurrentSession == HAU_COMMUNICATION && v_hau_TimerRequest == HAU_REQ_CLOSE;
}
u8 v_Hau_Voice_Memo_Mute;
u8 gv_Xylophone;
