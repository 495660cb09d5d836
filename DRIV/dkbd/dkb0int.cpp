// Keypad raw-event layer: interrupt entries, the rolled buffer of raw
// events and the hardware initialisation.
#include "dkbd.h"

#include "din2ctl.h"
#include "din3gd.h"
#include "heci.h"
#include "hen0data.h"
#include "hfda.h"
#include "hostreg.h"
#include "rtke.h"

// Ring of raw key events, filled by the interrupt entries through dkb0_4StoreKeyInRolledBuffer,
// which then signals the keypad task. The write index names the last slot filled, so after
// initialisation the first event goes to slot 1.
t_dkb_ItElement a_dkb_KbdItBuffer[DKB_IT_BUFFER];
u8 v_dkb_WritePtrItBuf;
u8 v_dkb_ReadPtrItBuf;
u8 v_dkb_Flags;
u8 v_dkb_PreviousState = DKB_STATE_START;
u8 v_dkb_PrevKeyValue = DKB_VALUE_START;
// 255 means not yet known; the first ON press looks the code up and keeps it.
u8 v_dkb_OnOffKeyPhyCode = 255;
bool v_dkb_StdKeyBeingPressed;
bool v_dkb_OnKeyBeingPressed;
u8 v_dkb_HashPressed;
u8 v_dkb_OKPending;
u8 v_dkb_DKBD_Task_Nber;
s32 v_dkb_HeadsetConfirmCount;

namespace {

enum : u8 { KEY_USED_END = 16, KBD_CONF_OFFSET = 8, KBD_CONF_SIZE = 28, KBD_HW_CONFIG_OFFSET = 36 };
enum : u16 { BLOCK_KBD = 0x1000 };
enum : u8 { EVENT_KEY = 2 };  // event bit of the key-action process, in its own four

u8 v_dkb_EventBit;

// Bits are cleared before others are set, so a bit named in both masks ends up set.
void ControlModify(u16 vp_Set, u16 vp_Clear) {
  const u16 vl_Word = hostbus_Read16(DKB_REG_CONTROL);
  hostbus_Write16(DKB_REG_CONTROL, static_cast<u16>((vl_Word & ~vp_Clear) | vp_Set));
}

// The process's user events are the four bits of its place in the task.
u8 EventBit() {
  // A process in place 1 of its task gets event 4 * 1 + 2 = 6.
  return static_cast<u8>(4 * s_ProcessImplementationTable[PROCESS_DKBD].v_ProcessNumberInTask + EVENT_KEY);
}

// Physical code of the ON key: the first key of the table that is END.
bool FindOnKeyCode() {
  if (v_dkb_OnOffKeyPhyCode != 255) return true;
  const u8* pl_Block = hfd2_30ReadBlockNameInRamImage(BLOCK_KBD);
  if (pl_Block != nullptr) {
    // The index stays below 28, so a found code cannot be mistaken for the 255 that means unknown.
    for (u8 i = 0; i < KBD_CONF_SIZE; ++i) {
      if (pl_Block[KBD_CONF_OFFSET + i] == KEY_USED_END) {
        v_dkb_OnOffKeyPhyCode = i;
        return true;
      }
    }
  }
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x3A0006FF);
  return false;
}

}  // namespace

void dkb0_4StoreKeyInRolledBuffer(u8 vp_Action, u8 vp_Code) {
  // While the flag stands, new events are dropped and the task is not signalled for them.
  if (v_dkb_Flags & DKB_OVERFLOW_IT_BUF) return;
  v_dkb_WritePtrItBuf = static_cast<u8>((v_dkb_WritePtrItBuf + 1) % DKB_IT_BUFFER);
  a_dkb_KbdItBuffer[v_dkb_WritePtrItBuf] = {vp_Action, vp_Code};
  // Equal indexes otherwise mean an empty ring, so the flag is what marks it full. The event that
  // fills the last slot is still kept.
  if (v_dkb_WritePtrItBuf == v_dkb_ReadPtrItBuf) v_dkb_Flags |= DKB_OVERFLOW_IT_BUF;
  RtkSetEvent(v_dkb_DKBD_Task_Nber, v_dkb_EventBit);
}

void dkb0_1InitKBD() {
  v_heci_InterruptTreatmentFunction[HECI_SRC_ONKEY_RELEASED] = dkb0_5ReleasedOnkeyInterrupt;
  v_heci_InterruptTreatmentFunction[HECI_SRC_ONKEY_PRESSED] = dkb0_6PressedOnkeyInterrupt;
  ControlModify(0, 0x0800);
  // Masked while the ring and key states are reset, so this source cannot store an event halfway
  // through.
  din2_11DisableInterrupt(DKB_INT_MASK_1);
  v_dkb_Flags = static_cast<u8>(v_dkb_Flags & 0x07);
  hostbus_Write8(DKB_REG_EVENT, 0);
  v_dkb_WritePtrItBuf = 0;
  v_dkb_ReadPtrItBuf = 0;
  for (t_dkb_ItElement& e : a_dkb_KbdItBuffer) e = {0, DKB_VALUE_START};
  v_dkb_PrevKeyValue = DKB_VALUE_START;
  v_dkb_PreviousState = DKB_STATE_START;
  v_dkb_OnOffKeyPhyCode = 255;
  v_dkb_StdKeyBeingPressed = false;
  v_dkb_OnKeyBeingPressed = false;
  v_dkb_OKPending = 0;
  v_dkb_DKBD_Task_Nber = Rtk06_3DetermineTaskNumber(PROCESS_DKBD);
  // Task number and event bit must both be set before the interrupts are enabled below, since
  // storing an event uses them to signal the task.
  v_dkb_EventBit = EventBit();
  din2_2EnableInterrupt(DKB_INT_MASK_1);
  ControlModify(0x0002, 0x0040);
  ControlModify(0x0800, 0x0080);
  din2_2EnableInterrupt(DKB_INT_MASK_8);
}

void dkb0_2ConfigKBD() {
  const u8* pl_Block = hfd2_30ReadBlockNameInRamImage(BLOCK_KBD);
  if (pl_Block == nullptr) return;
  // Bit 0x10 is set whatever the block holds: 0x03 is written as 0x13. Without the block the
  // register keeps its value.
  hostbus_Write8(DKB_REG_CONFIG, static_cast<u8>(pl_Block[KBD_HW_CONFIG_OFFSET] | 0x10));
}

void dkb0_0Interrupt() {
  // Interrupts stay off because the ON key entries change the same ring and pressed flags.
  const u32 vl_Status = mc_rtk_save_disable_all_int();
  const u8 vl_Action = hostbus_Read8(DKB_REG_EVENT);
  const u8 vl_Code = hostbus_Read8(DKB_REG_CODE);
  hostbus_Write8(DKB_REG_EVENT, 0);
  // A stroke counts as not held, like a release. The flag follows the key even when the ON key
  // keeps the event out of the ring.
  v_dkb_StdKeyBeingPressed = !(vl_Action == DKB_RELEASED || vl_Action == DKB_STROKE);
  if (!v_dkb_OnKeyBeingPressed) dkb0_4StoreKeyInRolledBuffer(vl_Action, vl_Code);
  mc_rtk_restore_all_int(vl_Status);
}

void dkb0_6PressedOnkeyInterrupt() {
  // Without a known code the press leaves no trace, and the release entry then only clears the
  // flag.
  if (!FindOnKeyCode()) return;
  if (v_dkb_HashPressed && (v_din_RamDumpOn || env_DeviceFlag(ENV_DEVICE_JIG))) {
    v_din_RamDumpOn = 1;
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0xF0CEDEAD);
  }
  const u32 vl_Status = mc_rtk_save_disable_all_int();
  // An ON press is stored only when no other key is held and the ON key is not already down, so a
  // repeated interrupt adds no second press.
  if (!v_dkb_StdKeyBeingPressed && !v_dkb_OnKeyBeingPressed) {
    dkb0_4StoreKeyInRolledBuffer(DKB_PRESSED, v_dkb_OnOffKeyPhyCode);
  }
  v_dkb_OnKeyBeingPressed = true;
  mc_rtk_restore_all_int(vl_Status);
}

void dkb0_5ReleasedOnkeyInterrupt() {
  if (v_dkb_OnOffKeyPhyCode == 255) {
    v_dkb_OnKeyBeingPressed = false;
    return;
  }
  const u32 vl_Status = mc_rtk_save_disable_all_int();
  // A release is stored only if a press was noted before and no standard key is held.
  if (!v_dkb_StdKeyBeingPressed && v_dkb_OnKeyBeingPressed) {
    dkb0_4StoreKeyInRolledBuffer(DKB_RELEASED, v_dkb_OnOffKeyPhyCode);
  }
  v_dkb_OnKeyBeingPressed = false;
  mc_rtk_restore_all_int(vl_Status);
}
