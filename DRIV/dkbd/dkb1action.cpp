// Key-action process: one raw event per call, checked for alternating
// presses and releases, the headset button debounced, then passed on to the
// keyboard process.
#include "din2ctl.h"
#include "din3gd.h"
#include "dkbd.h"
#include "hen0data.h"
#include "hacd.h"
#include "hfda.h"
#include "henmsg.h"
#include "hkbd.h"
#include "rtke.h"

namespace {

// Takes one entry from the raw-event ring, decides whether it fits the one before, and sends the
// resulting press or release to process HKBD. User events go through TreatEntry to CheckEntry and
// PassOn, while timer expiries go to TreatTimer, which finishes the headset button's work. The two
// paths share the ring, since the press timer looks at the entry last taken. DKB_MSG1_TO_SEND and
// DKB_MSG2_TO_SEND carry the messages owed from the check to the sending.
enum : u8 { STATE_PRESSED = 1, STATE_RELEASED = 2 };
enum : u8 {
  REASON_CODE = 2, REASON_PRESS_TWICE = 3, REASON_RELEASE = 4, REASON_STROKE = 5,
  REASON_ACTION_BIT3 = 6, REASON_ACTION = 7,
};
// KEY_USED_HASH is a value from the keyboard table, whereas the two CODE_ values are physical
// codes. NB_PHY_CODES makes 0 to 27 the valid range.
enum : u8 { CODE_VOLDOWN = 21, CODE_VOLUP = 24, KEY_USED_HASH = 19, NB_PHY_CODES = 28 };
enum : s32 { HEADSET_CONFIRMATIONS = 6 };

const t_ProcessIdentity kSelf = rtk_MakeIdentity(0, PROCESS_DKBD);

void SendToHkbd(t_OperationType vp_Op, bool vp_WithCode, u8 vp_Code) {
  const t_ProcessIdentity vl_Hkbd = rtk_MakeIdentity(0, PROCESS_HKBD);
  if (!vp_WithCode) {
    rtk_SendMsg(kSelf, vl_Hkbd, vp_Op);
    return;
  }
  t_hkbd_PhKeyPressedInd sl_Msg{};
  sl_Msg.v_KeyPressed = vp_Code;
  rtk_SendMsg(kSelf, vl_Hkbd, vp_Op, sl_Msg, HKBD_MSG_LENGTH);
}

void SendPartTest(u8 vp_Code) {
  t_env_PartTestInLineInd sl_Msg{};
  sl_Msg.v_PartTest = vp_Code;
  rtk_SendMsg(kSelf, rtk_MakeIdentity(0, PROCESS_ENV), PART_TEST_IN_LINE_IND, sl_Msg, HKBD_MSG_LENGTH);
}

// The timers are one-shot, so a poll has to start its timer again at each expiry.
void StartTimer(u16 vp_Op, u32 vp_Ticks, u32 vp_Precision) {
  RtkStartTimer(rtk_TimerIdentity(0, PROCESS_DKBD, vp_Op), v_dkb_DKBD_Task_Nber, vp_Ticks, RTK_TIMER_ONE_SHOT,
                vp_Precision);
}

bool HeadsetPlugged() { return hacd0_20HeadSetState() != 0; }

// The keyboard table maps this physical code to HASH.
bool IsHash(u8 vp_Code) {
  // The bound is tested first to keep the index within 8 to 35; code 27 reads entry 35.
  return vp_Code < NB_PHY_CODES && s_hee_DefaultKbdParam[8 + vp_Code] == KEY_USED_HASH;
}

// Steps 1 to 3: take the entry, check it; returns the state or 0 on error.
u8 CheckEntry(u8* pp_Code) {
  v_dkb_Flags = static_cast<u8>((v_dkb_Flags & ~DKB_ERROR) | DKB_MSG1_TO_SEND);
  // The pointer names the entry last taken, so it moves on before the read; from 11 it wraps to 0.
  v_dkb_ReadPtrItBuf = static_cast<u8>((v_dkb_ReadPtrItBuf + 1) % DKB_IT_BUFFER);
  t_dkb_ItElement& sl_Entry = a_dkb_KbdItBuffer[v_dkb_ReadPtrItBuf];
  const u8 vl_Action = sl_Entry.KeyAction;
  const u8 vl_Code = sl_Entry.KeyValue;
  // KeyAction is left as it was, because TreatTimer reads it later to see whether the headset
  // button is still down.
  sl_Entry.KeyValue = DKB_VALUE_CONSUMED;
  *pp_Code = vl_Code;

  const u8 vl_Previous = v_dkb_PreviousState;
  u8 vl_Reason = 0;
  u8 vl_State = 0;
  if (vl_Code >= NB_PHY_CODES) {
    vl_Reason = REASON_CODE;
  } else if (vl_Action == DKB_PRESSED) {
    if (v_dkb_PreviousState == DKB_STATE_DOWN) {
      vl_Reason = REASON_PRESS_TWICE;
    } else {
      vl_State = STATE_PRESSED;
      v_dkb_PrevKeyValue = vl_Code;
      v_dkb_Flags |= DKB_KEY_REL_EXPECTED;
      v_dkb_PreviousState = DKB_STATE_DOWN;
    }
  } else if (vl_Action == DKB_RELEASED) {
    // After a stroke the state is neither released nor start, so it takes the flag test to refuse
    // a stray release.
    if (v_dkb_PreviousState == DKB_STATE_RELEASED || v_dkb_PreviousState == DKB_STATE_START ||
        !(v_dkb_Flags & DKB_KEY_REL_EXPECTED)) {
      vl_Reason = REASON_RELEASE;
    } else {
      vl_State = STATE_RELEASED;
      v_dkb_Flags = static_cast<u8>(v_dkb_Flags & ~DKB_KEY_REL_EXPECTED);
      v_dkb_PrevKeyValue = DKB_VALUE_CONSUMED;
      v_dkb_PreviousState = DKB_STATE_RELEASED;
    }
  } else if (vl_Action == DKB_STROKE) {
    if (v_dkb_PreviousState == DKB_STATE_DOWN || (v_dkb_Flags & DKB_KEY_REL_EXPECTED)) {
      vl_Reason = REASON_STROKE;
    } else {
      // DKB_MSG1_TO_SEND is already set above, so one stroke entry owes both a press and a
      // release.
      v_dkb_Flags |= DKB_MSG2_TO_SEND;
      vl_State = STATE_PRESSED;
      v_dkb_PreviousState = DKB_STATE_STROKE;
    }
  } else {
    // Action 9 gives REASON_ACTION_BIT3 and action 4 gives REASON_ACTION; both take the same error
    // path.
    vl_Reason = (vl_Action & 0x08) ? REASON_ACTION_BIT3 : REASON_ACTION;
  }
  if (vl_Reason == 0) return vl_State;

  v_dkb_Flags |= DKB_ERROR;
  din2_11DisableInterrupt(DKB_INT_MASK_8);
  v_dkb_Flags = static_cast<u8>(v_dkb_Flags & ~DKB_MSG1_TO_SEND);
  // The state is about to be reset, so a key that was down gets its release first. With 11 held
  // and 4 pressed, HKBD receives a release and the press of 4 is lost.
  if (vl_Previous == DKB_STATE_DOWN || vl_Reason == REASON_STROKE) {
    SendToHkbd(HARI_DKBD_PH_KEY_RELEASED_IND, false, 0);
  }
  dkb0_1InitKBD();
  if (vl_Reason == REASON_CODE) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x3A000302);
  return 0;
}

void PassOn(u8 vp_Code, u8 vp_State) {
  if (vp_Code == DKB_HEADSET_CODE) {
    if ((v_dkb_Flags & DKB_MSG1_TO_SEND) && HeadsetPlugged()) {
      // No message goes out yet: a press must first outlast a run of 3-tick polls in TreatTimer,
      // and a release waits 33 ticks.
      if (vp_State == STATE_PRESSED) {
        StartTimer(DKB_TIMER_HEADSET_PRESS, 3, 0);
      } else {
        StartTimer(DKB_TIMER_HEADSET_RELEASE, 33, 3);
      }
      v_dkb_Flags = static_cast<u8>(v_dkb_Flags & ~DKB_MSG1_TO_SEND);
    }
    if ((v_dkb_Flags & DKB_MSG2_TO_SEND) && HeadsetPlugged()) {
      StartTimer(DKB_TIMER_HEADSET_RELEASE, 33, 3);
      v_dkb_Flags = static_cast<u8>(v_dkb_Flags & ~DKB_MSG2_TO_SEND);
    }
  } else if (Flip_On_Off_Flag == 1 || vp_Code == CODE_VOLDOWN || vp_Code == CODE_VOLUP) {
    // With Flip_On_Off_Flag at 1 any code but the headset's gets here, otherwise only 21 and 24.
    // Other keys are still checked for alternation but send nothing.
    if (v_dkb_Flags & DKB_MSG1_TO_SEND) {
      if (vp_State == STATE_PRESSED) {
        SendToHkbd(HARI_DKBD_PH_KEY_PRESSED_IND, true, vp_Code);
      } else {
        SendToHkbd(HARI_DKBD_PH_KEY_RELEASED_IND, false, 0);
      }
      v_dkb_Flags = static_cast<u8>(v_dkb_Flags & ~DKB_MSG1_TO_SEND);
    }
    if (v_dkb_Flags & DKB_MSG2_TO_SEND) {
      SendToHkbd(HARI_DKBD_PH_KEY_RELEASED_IND, false, 0);
      v_dkb_Flags = static_cast<u8>(v_dkb_Flags & ~DKB_MSG2_TO_SEND);
    }
  }
  // Kept outside the branches so that a held hash key is noted even when no message was sent for
  // it.
  if (IsHash(vp_Code)) v_dkb_HashPressed = vp_State == STATE_PRESSED ? 1 : 0;
}

void TreatEntry() {
  u8 vl_Code = 0;
  const u8 vl_State = CheckEntry(&vl_Code);
  if (vl_State != 0) {
    if (v_hen_HW_ModuleTest == 1) {
      // A stroke counts as a press here, since CheckEntry returns STATE_PRESSED for both; releases
      // send nothing.
      if (vl_State == STATE_PRESSED) {
        switch (vl_Code) {
          case 1: case 4: case 5: case 6: case 8: case 10: case 11: case 17: SendPartTest(vl_Code); break;
          default: break;
        }
      }
      return;
    }
    PassOn(vl_Code, vl_State);
  }
  v_dkb_Flags = static_cast<u8>(v_dkb_Flags & ~DKB_OVERFLOW_IT_BUF);
  // Equal pointers can mean a full ring as well as an empty one, but here an entry has just been
  // taken, so equality means empty. After 12 stores from index 0, the first take leaves read at 1
  // and write at 0, and the event is raised again.
  if (v_dkb_ReadPtrItBuf != v_dkb_WritePtrItBuf) {
    RtkSetEvent(v_dkb_DKBD_Task_Nber,
                static_cast<u8>(4 * s_ProcessImplementationTable[PROCESS_DKBD].v_ProcessNumberInTask + 2));
  }
}

void TreatTimer(t_TimerID vp_Timer) {
  switch (static_cast<u16>(vp_Timer)) {
    case DKB_TIMER_HEADSET_PRESS:
      if (HeadsetPlugged() && a_dkb_KbdItBuffer[v_dkb_ReadPtrItBuf].KeyAction == DKB_PRESSED) {
        // Counts 0 to 6 each start another poll, so the eighth expiry sends the press, 8 x 3 = 24
        // ticks after the first start. An unplugged headset or a newer entry that is no press sets
        // the count back to 0.
        if (v_dkb_HeadsetConfirmCount <= HEADSET_CONFIRMATIONS) {
          ++v_dkb_HeadsetConfirmCount;
          StartTimer(DKB_TIMER_HEADSET_PRESS, 3, 0);
        } else {
          SendToHkbd(HARI_DKBD_PH_KEY_PRESSED_IND, true, DKB_HEADSET_CODE);
          v_dkb_HeadsetConfirmCount = 0;
        }
      } else {
        v_dkb_HeadsetConfirmCount = 0;
      }
      break;
    case DKB_TIMER_HEADSET_RELEASE:
      // The headset may have been unplugged during the wait, so its state is read again.
      if (HeadsetPlugged()) SendToHkbd(HARI_DKBD_PH_KEY_RELEASED_IND, false, 0);
      break;
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, 0x3A000308);
      break;
  }
}

}  // namespace

const t_OperationDescriptor* dkb0_3TreatKeyAction(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj == RTK_OBJ_USER_EVENT) {
    TreatEntry();
  } else if (pp_Object->v_TypeOfObj == RTK_OBJ_TIMER) {
    TreatTimer(pp_Object->u_ReceivedObj.v_TimerID);
  }
  return nullptr;
}
