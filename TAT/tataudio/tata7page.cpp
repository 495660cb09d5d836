// Engineering audio pages: the loop command of a page, drawn on the test
// screen. The caller sends the command to TAT.
#include <cstring>

#include "bai.h"
#include "hfda.h"
#include "tataudio.h"
#include "tatlcd.h"
#include "tattop.h"

namespace {

enum : u8 { PAGE_SLOT = 2, PAGE_VBTUNE = 7, PAGE_RXVOL = 0x20, LOCAL_SHOWN = 0x10 };
// The volume step whose codec code the pages take from the block.
enum : u8 { PAGE_VOLUME_STEP = 11 };

// One organ's values in the audio parameter block.
struct t_Organ {
  u8 v_Tx, v_Rx, v_VBtune, v_Side, v_RxVol, v_Equaliser;
};
// Only the low six bits of v_Analog go into v_VBtune: 0x45 gives 0x05.
t_Organ Normal() {
  const t_bai_AudioParams& a = s_bai_AudioParams;
  return {a.s_normal.v_TXPGA, a.s_normal.v_RXPGA, static_cast<u8>(a.s_normal.v_Analog & 63), a.v_bai_SIDEPGA,
          a.a_bai_RXVOL_level_normal[PAGE_VOLUME_STEP], a.v_bai_equaliser_normal};
}
// The side tone gain is the same field that Normal() reads; the other values are the loudspeaker's
// own. A v_Analog of 0x86 gives 0x06.
t_Organ HandsFree() {
  const t_bai_AudioParams& a = s_bai_AudioParams;
  return {a.s_handsfree.v_TXPGA, a.s_handsfree.v_RXPGA, static_cast<u8>(a.s_handsfree.v_Analog & 63),
          a.v_bai_SIDEPGA, a.a_bai_RXVOL_level_loudspk[PAGE_VOLUME_STEP], a.v_bai_equaliser_loudspk};
}

// The shift binds before the mask, so this is bits 14 and 15 as a number from 0 to 3.
int StoreStatus() { return static_cast<int>(s_hee_InitStatus[0] >> 14 & 3u); }

// The fields of t_bai_TATAudioParam in the command.
void Codec(u8* b, u8 vp_In, u8 vp_Out, u8 vp_OutMode, u8 vp_Boost, const t_Organ& o) {
  // The order must stay that of CodecOn, which reads these ten bytes by index when the frame
  // routine applies the command. It takes bytes 0, 2 and 3 as flags, where any value but 0 is on.
  u8* p = b + TATAUDIO_BAI_PARAM;
  p[0] = vp_In;
  p[1] = vp_Out;
  p[2] = vp_OutMode;
  p[3] = vp_Boost;
  p[4] = o.v_Tx;
  p[5] = o.v_Rx;
  p[6] = o.v_VBtune;
  p[7] = o.v_Side;
  p[8] = o.v_RxVol;
  p[9] = o.v_Equaliser;
}

// One value for all four bytes: with PAGE_SLOT, tataudio_FirstTimeSlot and tataudio_SecondTimeSlot
// both give 0x22.
void Slots(u8* b, u8 vp_Slot) { std::memset(b + TATAUDIO_TIME_SLOT, vp_Slot, 4); }

void Off(u8* b) {
  tattop_Put16(reinterpret_cast<t_MsgHeader*>(b), TATAUDIO_LOOP_ACTIVATE, TATAUDIO_LOOP_OFF_MUTE);
  t_Organ o = Normal();
  // The new values are built in full before the assignment, so v_Tx and v_Rx are still those of
  // the normal block.
  o = {o.v_Tx, o.v_Rx, PAGE_VBTUNE, 0, PAGE_RXVOL, 0};
  Codec(b, 0, 0, 1, 1, o);
  Slots(b, 0);
  b[TATAUDIO_AMP_CTRL] = 1;
}

// Pages 4 and 5: the tone generators' page.
void TonePage(u8* b, const char* pp_Title, u8 vp_Out) {
  tatlcd_Write(0, 0, pp_Title);
  tatlcd_Write(0, 2, "GENERATION");
  tatlcd_Printf(0, 4, "EEPROM %d", StoreStatus());
  // The caller has zeroed the command body and nothing sets the tone bytes before this, so the row
  // reads "00 00".
  tatlcd_Printf(0, 6, "%02x %02x", b[TATAUDIO_TONE_VOL], b[TATAUDIO_TONE_FREQ]);
  Codec(b, 0, vp_Out, 1, 0, {0, 0x10, PAGE_VBTUNE, 0, PAGE_RXVOL, 0});
}

void On(u8* b, u8 vp_Page) {
  switch (vp_Page) {
    case TATAUDIO_PAGE_LOOP: {
      const t_Organ o = Normal();
      tatlcd_Write(0, 0, "AUDIO EEP");
      tatlcd_Printf(0, 2, "%02x  %02x  %02x  %02x", o.v_Tx, o.v_Rx, o.v_VBtune, o.v_Side);
      tatlcd_Printf(0, 4, "%02x  %02x  %04x", o.v_RxVol, o.v_Equaliser,
                    s_bai_AudioParams.a_bai_AS_ASVC_gain_lin_max_normal[0]);
      Codec(b, 0, 3, 1, 1, o);
      break;
    }
    case TATAUDIO_PAGE_CAR_KIT: {
      const t_Organ o = Normal();
      tatlcd_Write(0, 0, "AUDIO TEST");
      tatlcd_Printf(0, 2, "EEPROM %d", StoreStatus());
      tatlcd_Write(0, 4, "CAR KIT");
      Codec(b, 1, 4, 1, 1, {o.v_Tx, o.v_Rx, PAGE_VBTUNE, 0, PAGE_RXVOL, 0});
      break;
    }
    case TATAUDIO_PAGE_LOCAL_EFFECT: {
      // Fixed levels, so that the page does not depend on the stored ones; only the equaliser
      // comes from the parameter block.
      const t_Organ o = {8, 8, 3, 4, PAGE_RXVOL, Normal().v_Equaliser};
      tatlcd_Write(0, 0, "LocalEffect");
      tatlcd_Printf(0, 2, "%02x  %02x  %02x", o.v_Tx, o.v_Rx, o.v_VBtune);
      tatlcd_Printf(0, 4, "%02x  %02x", o.v_Side, o.v_RxVol);
      Codec(b, 0, 3, 1, 1, o);
      b[TATAUDIO_EXP_VALUE] = LOCAL_SHOWN;
      break;
    }
    case TATAUDIO_PAGE_TONE:
      TonePage(b, "TONE", 3);
      break;
    case TATAUDIO_PAGE_EXTERNAL_TONE:
      TonePage(b, "EXTERNAL TONE", 4);
      break;
    case TATAUDIO_PAGE_HANDS_FREE: {
      const t_Organ o = HandsFree();
      tatlcd_Write(0, 0, "HandsFree");
      tatlcd_Printf(0, 2, "%02x  %02x  %02x", o.v_Tx, o.v_Rx, o.v_VBtune);
      tatlcd_Printf(0, 4, "%02x  %02x", o.v_Side, o.v_RxVol);
      Codec(b, 1, 3, 1, 1, o);
      Slots(b, PAGE_SLOT);
      return;  // the hands-free loop leaves the amplifier off
    }
    // The caller lets through pages 1 to 6 only. A new page needs its case here and a wider range
    // there.
    default:
      return;
  }
  // Pages 1 to 5 end here.
  Slots(b, PAGE_SLOT);
  b[TATAUDIO_AMP_CTRL] = 1;
}

}  // namespace

bool tatA7_01DisplayAudioLoopScreen(u8 vp_Mode, t_MsgHeader* pp_Message, u8 vp_Page, u8 vp_Step) {
  // With mode 0 the page is not looked at: page 6 with step 3 builds the off command, step 0
  // builds nothing. With another mode, page 7 or step 2 is refused. The check stands before the
  // first write, so a refused call leaves both message and screen as they were.
  if (vp_Mode == 0 ? vp_Step == 0 : vp_Step != 1 || vp_Page < TATAUDIO_PAGE_LOOP || vp_Page > TATAUDIO_PAGE_HANDS_FREE) {
    return false;
  }
  u8* b = reinterpret_cast<u8*>(pp_Message);
  // The header in front of TATTOP_COMMAND is kept. The tone fields, the padding and, for
  // hands-free, the amplifier byte rely on this zeroing, since no later step writes them. The
  // message must have room for all 40 bytes.
  std::memset(b + TATTOP_COMMAND, 0, TATAUDIO_COMMAND_LENGTH - TATTOP_COMMAND);
  tattop_Put16(pp_Message, TATTOP_COMMAND, TATAUDIO_LOOP);
  if (vp_Mode == 0) {
    Off(b);
  } else {
    tattop_Put16(pp_Message, TATAUDIO_LOOP_ACTIVATE, TATAUDIO_LOOP_ON);
    // The pages write only their own rows, so text of an earlier page would stay without this.
    tatlcd_Clear();
    On(b, vp_Page);
  }
  return true;
}
