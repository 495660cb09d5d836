// Builders towards the display, keyboard and melody drivers and towards
// KDT itself: they only send, and do nothing while an answer is awaited.
#include <cstring>

#include "mateng0int.h"

// Packs the arguments of display, keypad, melody and autotest calls into message records and posts
// them to the process concerned. A typical builder tests the shared v_mateng_RxTxMode, takes a
// record from NewRecord, fills it if one was given, and hands it to Post with the target process
// and operation. The 0 that comes back therefore means sent as well as skipped; just the melody
// stop reports bad arguments through its result.
extern const u8 a_hkbd_phy_to_edp_tab1[29];

using namespace mateng;

namespace {

enum : u16 { LCD_WRITE_LENGTH = 52, LCD_CLEAR_LENGTH = 12, STOP_LENGTH = 12, START_MAT_LENGTH = 12 };
enum : u8 { KBD_KEYS = 23, VOLUME_DEFAULT = 32, PRIORITY = 1, MEL_START = 0, MEL_STOP = 1 };
enum : u32 { RC_STOP_MELODY = 0x5A0D0000, BAD_MELODY = 0x1000, BAD_LEVEL = 0x2000 };

bool Waiting() { return v_mateng_RxTxMode == MATENG_CHECK; }

// The keypad driver's key table (key code used -> digit or logical event):
// events 1 to 3 (clear, long clear, digit) and those of the keys from 10.
enum : u8 { EV_DIGIT = 3, FIRST_EVENT_KEY = 10, LAST_EVENT_KEY = 27 };
bool KeyEvent(u8 vp_Event) {
  if (vp_Event <= EV_DIGIT) return true;
  for (u8 i = FIRST_EVENT_KEY; i <= LAST_EVENT_KEY; ++i)
    if (a_hkbd_phy_to_edp_tab1[i] == vp_Event) return true;
  return false;
}

// The length is raised to sizeof(T) when smaller, so that filling any field of T stays inside the
// block even where the message itself is shorter than the structure.
template <class T>
T* NewRecord(u16 vp_Length) {
  return reinterpret_cast<T*>(New(vp_Length < sizeof(T) ? static_cast<u16>(sizeof(T)) : vp_Length));
}

u32 Post(void* pp_Msg, u8 vp_Process, t_OperationType vp_Operation) {
  Send(0, static_cast<t_MsgHeader*>(pp_Msg), vp_Process, vp_Operation);
  return 0;
}

u32 Clear() {
  if (Waiting()) return 0;
  return Post(New(LCD_CLEAR_LENGTH), PROCESS_HSC, MATENG_LCD_CLEAR_REQ);
}

bool MelodyOk(u8 vp_Melody) { return vp_Melody >= 1 && vp_Melody <= MATENG_LAST_MELODY; }
bool LevelOk(u8 vp_Level) { return vp_Level >= 1 && vp_Level <= 3; }

}  // namespace

u32 dv60_21InitMobileScreen(u32) {
  if (Waiting()) return 0;
  return Post(New(sizeof(t_MsgHeader)), PROCESS_HSC, MATENG_LCD_INIT_REQ);
}

u32 dv60_23LCDWrite(u32, u8 vp_Column, u8 vp_Row, const u8* pp_Text, u8 vp_Count, u8) {
  if (Waiting()) return 0;
  auto* m = NewRecord<t_mateng_LcdWrite>(LCD_WRITE_LENGTH);
  if (m != nullptr) {
    // Blanks go in first, so that columns the text does not reach are sent as spaces.
    std::memset(m->a_String, ' ', MATENG_LCD_COLUMNS);
    // vp_Column + i is computed as int and cannot wrap at 256; text past the last column is cut.
    // Column 5 with count 4 fills cells 5 to 8, if the row is that wide.
    for (u8 i = 0; i < vp_Count && vp_Column + i < MATENG_LCD_COLUMNS; ++i) m->a_String[vp_Column + i] = pp_Text[i];
    m->v_AreaId = vp_Row;
  }
  return Post(m, PROCESS_HSC, MATENG_LCD_WRITE_REQ);
}

u32 dv60_27LCDClearZone(u32) { return Clear(); }
u32 dv60_00ClearScreen(u32) { return Clear(); }
u32 dv60_31LCDClearSpecificZone(u32, u8, u8, u8, u8) { return 0; }

u32 dv71_06SetKbdMode(u32, u8 vp_Mode) {
  if (Waiting()) return 0;
  auto* m = NewRecord<t_mateng_KbdConfig>(sizeof(t_mateng_KbdConfig));
  if (m != nullptr) {
    // The events 1 to 23 that a key of this keypad gives: the driver stops
    // the handset on an event no key has.
    m->v_KeyMode = vp_Mode;
    u8 n = 0;
    for (u8 e = 1; e <= KBD_KEYS; ++e)
      if (KeyEvent(e)) m->v_KeyInfo[n++] = e;
    // n counts the accepted events, which are packed without gaps from index 0.
    m->v_Length = n;
  }
  return Post(m, PROCESS_HKBD, MATENG_HKBD_CONFIG_REQ);
}

u32 dv71_08SetKbdInDTMFMode(u32 vp_TimeOut) { return dv71_06SetKbdMode(vp_TimeOut, 1); }

// A melody out of range sends nothing, whereas a level outside 1 to 3 is replaced with 32 and the
// request still goes out.
u32 dv90_12StartBuzzerMelodies(u32, u8 vp_Melody, u8 vp_Level) {
  if (Waiting() || !MelodyOk(vp_Melody)) return 0;
  auto* m = NewRecord<t_mateng_StartMelody>(sizeof(t_mateng_StartMelody));
  if (m != nullptr) {
    m->v_Command = MEL_START;
    m->v_MelodyId = vp_Melody;
    m->v_VolumeLevel = LevelOk(vp_Level) ? vp_Level : u8{VOLUME_DEFAULT};
    m->v_Priority = PRIORITY;
  }
  return Post(m, PROCESS_MEL, MATENG_MEL_MELODY_REQ);
}

u32 dv90_13StopBuzzerMelodies(u32, u8 vp_Melody, u8 vp_Level) {
  if (Waiting()) return 0;
  // Each bad argument adds its own bit and nothing is sent: melody 0 with level 4 returns
  // 0x5A0D0000 | 0x1000 | 0x2000 = 0x5A0D3000.
  if (!MelodyOk(vp_Melody) || !LevelOk(vp_Level))
    return RC_STOP_MELODY | (MelodyOk(vp_Melody) ? 0 : u32{BAD_MELODY}) | (LevelOk(vp_Level) ? 0 : u32{BAD_LEVEL});
  auto* m = NewRecord<t_mateng_StopMelody>(STOP_LENGTH);
  if (m != nullptr) {
    m->v_Command = MEL_STOP;
    m->v_MelodyId = 1;
  }
  return Post(m, PROCESS_MEL, MATENG_MEL_MELODY_REQ);
}

u32 dvb0_02StartManualAutotest(u32, u8 vp_Mode) {
  if (Waiting()) return 0;
  auto* m = NewRecord<t_mateng_StartMatReqScPc>(START_MAT_LENGTH);
  if (m != nullptr) m->v_Mode = vp_Mode;
  return Post(m, PROCESS_KDT, MATENG_START_MAT_REQ);
}
