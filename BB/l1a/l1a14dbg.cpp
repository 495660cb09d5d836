// Engineering getters of the layer-1 task's state. They read without a
// lock and change nothing.
#include "l1a14dbg.h"

namespace {

bool Dedicated() { return v_l1a_Mode == L1A_D; }
const t_l1a_CtxMain* DedicatedCtx() { return Dedicated() ? p_l1a_MainCtx : nullptr; }

// Channel text of a channel type and mode in mode D. SDCCH sub-channels
// (types 4 to 15) show SD4 or SD8; data modes 4, 5 and 6 (4.8, 2.4 and
// 9.6 kbit/s) only on a traffic channel.
u8 ChannelText(u8 vp_Type, u8 vp_Mode) {
  if (vp_Type >= 4 && vp_Type <= 7) return vp_Mode == 0 ? L1A_TXT_SD4 : L1A_TXT_NA;
  if (vp_Type >= 8 && vp_Type <= 15) return vp_Mode == 0 ? L1A_TXT_SD8 : L1A_TXT_NA;
  if (vp_Type != 1 && vp_Type != 2) return L1A_TXT_NA;
  switch (vp_Mode) {
    case 0: return vp_Type == 1 ? L1A_TXT_SIO : L1A_TXT_NA;
    case 1: return vp_Type == 1 ? L1A_TXT_FR : L1A_TXT_HR;
    case 2: return vp_Type == 1 ? L1A_TXT_EFR : L1A_TXT_NA;
    case 3: return vp_Type == 1 ? L1A_TXT_AMR : L1A_TXT_AHR;
    case 4: return L1A_TXT_D48;
    case 5: return L1A_TXT_D24;
    case 6: return vp_Type == 1 ? L1A_TXT_D96 : L1A_TXT_NA;
    default: return L1A_TXT_NA;
  }
}

}  // namespace

u8 l1a14_0State() { return v_l1a_Mode; }
u8 l1a14_1LastEvent() { return s_l1a_Dbg.LastEvent; }
u8 l1a14_2EventCounter() { return s_l1a_Dbg.EventCounter; }

u16 l1a14_3ServArfcn() {
  const t_l1a_CtxCell* pl_Cell = p_l1a_MainCell;
  return v_l1a_Mode == L1A_W || !pl_Cell ? u16{0xFFFF} : pl_Cell->BcchFreq;
}

u8 l1a14_4ServRxlev() { return s_l1a_Dbg.RxLev; }
u8 l1a14_5ServRxqual() { return Dedicated() ? s_l1a_Dbg.RxQual : u8{255}; }

u8 l1a14_6CipheringFlag() {
  const t_l1a_CtxMain* c = DedicatedCtx();
  return c ? c->CipheringFlag : u8{255};
}

u8 l1a14_7HoppingFlag() {
  const t_l1a_CtxMain* c = DedicatedCtx();
  return c ? static_cast<u8>(c->NbAlloc != 1) : u8{255};
}

u16 l1a14_8MaLength() {
  const t_l1a_CtxMain* c = DedicatedCtx();
  if (!c) return 0xFFFF;
  return c->NbAlloc == 1 ? c->Ma[0] : c->NbAlloc;
}

const char* l1a14_9State01() { return a_l1a_ModeText[v_l1a_Mode <= L1A_PT ? v_l1a_Mode : L1A_MODE_TEXTS - 1]; }

const char* l1a14_10spchmode() {
  if (!Dedicated()) return a_l1a_ChannelText[L1A_TXT_NA];
  return a_l1a_ChannelText[ChannelText(s_l1s_Ftm.ChannelType_DBG, s_l1s_Ftm.ChannelMode_DBG)];
}

u8 l1a14_11SdcchComb() { return s_l1s_Ftm.SdcchCombined_DBG; }

const char* l1a14_12LastEvent() {
  const u8 e = s_l1a_Dbg.LastEvent;
  return a_l1a_EventText[e < L1A_EVENT_TEXTS - 1 ? e : L1A_EVENT_TEXTS - 1];
}
