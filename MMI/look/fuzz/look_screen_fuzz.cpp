// Scripts assembled from the display, sound, organiser, infrared and browser
// instructions, with any attributes within their documented ranges, run
// with keys, timers and indications, and the framework's own scripts.
// Input: records of an operation byte (modulo 6) and four argument bytes:
// a one-instruction script, a key, an indication from one of a few
// senders, a timer, the situation (call, skin, wallpaper, folder, infrared
// state, ring level), a framework script. Every invalidated rectangle starts
// on the 128 x 128 screen (drawing itself is clipped by the drawers, and
// AddressSanitizer guards the frames); at the end every stored context,
// message and pool block is free again.
#include <cstring>

#include "fixture.h"
#include "fuzzgd.h"
#include "hau.h"
#include "hfda.h"
#include "lk4int.h"
#include "lk6ctx.h"
#include "lk7anim.h"
#include "lk8nav.h"
#include "lk8screen.h"
#include "lk9int.h"
#include "lk9scripts.h"
#include "rtkmsgtest.h"
#include "settings.h"
#include "smtp.h"
#include "lookfuzz.h"

// ---- the framework's neighbours are not there: what they would receive is
// dropped; the screen's rectangles are checked
void lk2_set_keyboard(u8 vp_Config) { gv_KbdConfig = vp_Config; }
// Only the rectangle's origin is checked, so x = 120 with w = 40 passes although it ends at 160,
// while x = 128 or x = -1 stops the run. The last two arguments are ignored.
void lk4_9LcdInvalidate(s16 x, s16 y, s16 w, s16 h, u8, u8) {
  // An empty rectangle invalidates nothing; the panel transfer cuts what
  // reaches past the screen's right and bottom edges (a text style's box
  // does), but a rectangle starts on the screen.
  if (w <= 0 || h <= 0) return;
  FUZZ_CHECK(x >= 0 && y >= 0 && x < 128 && y < 128, "invalidated off the screen");
}
u16 Rtk05_2SendMsgToProcess(t_ProcessIdentity, t_ProcessIdentity, t_OperationType, t_MsgHeader* pp_Msg) {
  // Whoever sends a message hands over its pool block, and no receiver exists here to free it.
  // Without this release each message sent would be missing from the cluster count compared at the
  // end of a run.
  RtkReleaseMemory(pp_Msg);
  return RTK_OK;
}
t_NewVolume hau3_3SetVolume(u8, u8) { return {}; }
// The parameter store's save request would wait in its mailbox: the block
// stays in RAM.
u8* hfd2_31SaveBlockNameInRamImage(u16 b, const u8*) { return hfd2_30ReadBlockNameInRamImage(b); }
void dkb0_1InitKBD() {}
void lk_SetVibrator(bool) {}

namespace {

using lookfuzz::Deliver;
using lookfuzz::FreeClusters;
using lookfuzz::KeyMsg;
using lookfuzz::StartScript;

// Records and seeds pick an entry by its position, modulo the table's length, so inserting one in
// the middle changes what existing inputs mean. Position 6, used by the alarm seed, is the key
// release.
constexpr u16 ka_Ops[] = {lkop::APPI_CALL_USER_ALERT_IND,   lkop::APPI_CALL_ASYNC_DISCONNECT_IND,
                          lkop::MOBI_CLK_ALARM_EVENT_IND,    MOBI_CLK_EVENT_IND,
                          lkop::APPI_NET_NO_REGISTRATION_IND, lkop::APPI_PAP_BAT_FIELD_STATUS_IND,
                          APPI_EDP_KEY_RELEASED_IND,        APPI_CALL_MO_SETUP_IND,
                          APPI_CALL_DISCONNECT_IND,         lknav::MAPI_IRMC_INBOX_OBJECT_IND,
                          MAPI_IRMC_INBOX_DISCONNECT_IND,   0x523B, 0x5253, 0x2D73, 0x2D93, 0x346B,
                          lknav::APPI_STK_DISPLAY_TEXT_IND, lkop::APPI_SS_UNSTRUCTURED_IND};
constexpr u8 ka_From[] = {PROCESS_SPC, PROCESS_CLK, PROCESS_IRMC, 77};
// Picked by position too: the first seed's records 5, 1 and 5, 0 start the idle screen and then
// the main menu.
const t_mcc* const ka_Framework[] = {mcc_lk_main_menu,        mcc_lk_idle_screen,        mcc_lk_idle_charging,
                                     mcc_lk_idle_charging_err, mcc_lk_idle_screen_mat,   mcc_lk_dir_mcl_consult,
                                     mcc_lk_sms_new_consult,   mcc_lk_kvrpl_sync_ind,    mcc_lk_confirm_offline_mode,
                                     mcc_lk_init_poweron_animation, mcc_lk_init_poweron_melody,
                                     mcc_lk_init_poweron_settings,  mcc_lk_display_ONS};
// The element type must stay one byte wide, because Instruction() uses sizeof of the table as its
// number of entries. Seeds count on the order: 39 is MCC_DISPLAY_VOLUME and 48 is
// MCC_DISP_ALARM_OUT.
constexpr u8 ka_Instr[] = {
    MCC_SETFMT, MCC_FMTDISPLAY, MCC_DISPLAY, MCC_DISPLAYINVALID, MCC_FILLSCREEN, MCC_FILLSCREEN_INVALID,
    MCC_CLEAR_FMT, MCC_CLEAR_FMTINVALID, MCC_CLEAR_DISPLAY, MCC_CLEAR_DISPLAYINVALID, MCC_CLEAR_SCREEN,
    MCC_BACKDISPLAY, MCC_SCREEN_DISPLAY, MCC_BOXDSP, MCC_BOXFILL, MCC_TITLE, MCC_DISP_TITLE, MCC_SKDISPLAY,
    MCC_SKDISPLAYINVALID, MCC_SG_SKDISPLAY, MCC_SG_SKDISPLAY_INVALID, MCC_ICON, MCC_ICON1LINE,
    MCC_SET_INDICATOR, MCC_DISPLAY_INDICATOR, MCC_CURSOR, MCC_SETICON, MCC_DSPICON, MCC_DSPANIM,
    MCC_DSPANIMICON, MCC_ANIMATION, MCC_SET_ANIMATION, MCC_SET_IMAGE, MCC_SCREEN_NOSIM, MCC_TDISPLAY,
    MCC_DISPLAY_TEXT, MCC_SCROLL_TEXT, MCC_MELODY, MCC_STOPMELODY, MCC_DISPLAY_VOLUME,
    MCC_DISPLAY_INCOMINGMEL_VOLUME, MCC_MUTE, MCC_WHISPER, MCC_CHANGE_ORGAN, MCC_LED, MCC_SWITCH_OFF,
    MCC_DISP_WORLDTIME, MCC_DISP_ALARM, MCC_DISP_ALARM_OUT, MCC_DISP_IRDA_SERVER, MCC_DISP_IRDA_CLIENT,
    MCC_WAP_START, MCC_SMS_EXTRACT_EMAIL, MCC_INIT_DISPLAY_CONTEXT};


// One instruction with attributes within its documented ranges: places on
// the screen, text ids of the table, styles, slots, modes.
t_mcc Instruction(u8 vp_Pick, const u8* b) {
  const u8 op = ka_Instr[vp_Pick % sizeof ka_Instr];
  const u16 x = b[0] % 128, y = b[1] % 128;
  // The extent is limited by the origin, so the rectangle ends on the screen at the latest: x =
  // 100 leaves b[2] % 29, a width of 0 to 28. Zero widths and heights do occur.
  const u16 w = static_cast<u16>(b[2] % (128 - x + 1)), h = static_cast<u16>(b[3] % (128 - y + 1));
  // Shares b[0] and b[1] with x and y, so a text id and a place cannot be chosen independently.
  // Bytes 0x20, 0x00 give 8192 % 3600 = 992.
  const u16 text = static_cast<u16>((b[0] << 8 | b[1]) % 3600);
  t_mcc m{op, 0, 0, 0, 0, nullptr, 0};
  switch (op) {
    case MCC_FILLSCREEN: case MCC_FILLSCREEN_INVALID: case MCC_CLEAR_SCREEN:
      // The last field is 0xFFF2 for an odd b[0], otherwise b[1] in the high byte with a zero low
      // byte: b[0] = 4, b[1] = 0x12 gives x = 4, y = 18 and 0x1200.
      m = {op, static_cast<u8>(x), y, w, h, nullptr, static_cast<u16>(b[0] & 1 ? 0xFFF2 : b[1] << 8)};
      break;
    case MCC_SETFMT: case MCC_CLEAR_FMT: case MCC_CLEAR_FMTINVALID: case MCC_BACKDISPLAY: case MCC_SCREEN_DISPLAY:
      // The height goes in the trailing field here, because x, y and w already fill the three
      // middle ones. The fill instructions above put x in the one-byte field instead.
      m = {op, 0, x, y, w, nullptr, h};
      break;
    case MCC_CLEAR_DISPLAY: case MCC_CLEAR_DISPLAYINVALID: {
      // Line codes: 26, or a band of whole 16-line rows on the screen.
      const u8 r = b[0] % 8, n = static_cast<u8>(b[1] % (9 - r));
      m = {op, 0, static_cast<u16>(b[2] & 1 ? 26 : r << 4 | n), 0, 0, nullptr, 0};
      break;
    }
    // The final flag comes from the low bit of b[1], which is also the parity of the text id
    // because 3600 is even. Odd ids therefore always carry the flag and even ids never do.
    case MCC_FMTDISPLAY: m = {op, 0, static_cast<u16>(b[2] % 8), text, b[3], nullptr, static_cast<u16>(b[1] & 1)}; break;
    case MCC_DISPLAY: case MCC_DISPLAYINVALID: m = {op, 0, static_cast<u16>(b[2] % 12), text, b[3], nullptr, 0}; break;
    case MCC_BOXDSP: m = {op, static_cast<u8>(b[0] & 1), static_cast<u16>(0xFFF0 + b[1] % 6), static_cast<u16>(1 + b[2] % 3), static_cast<u16>(b[3] & 1), nullptr, 0}; break;
    case MCC_BOXFILL: m = {op, static_cast<u8>(b[0] & 1), static_cast<u16>(0xFFF0 + b[1] % 6), static_cast<u16>(b[2] & 1), 0, nullptr, 0}; break;
    case MCC_TITLE: case MCC_DISP_TITLE: m = {op, 0, text, static_cast<u16>(b[2] % 6), static_cast<u16>(b[3] & 1), nullptr, 0}; break;
    case MCC_SKDISPLAY: case MCC_SKDISPLAYINVALID: case MCC_SG_SKDISPLAY: case MCC_SG_SKDISPLAY_INVALID:
      m = {op, static_cast<u8>(b[0] % SG_NB), 0, static_cast<u16>(b[1] % 188), static_cast<u16>(b[2] % 188), nullptr, static_cast<u16>(b[3] & 1)};
      break;
    case MCC_ICON: case MCC_ICON1LINE: case MCC_SET_INDICATOR: case MCC_DISPLAY_INDICATOR: case MCC_CURSOR:
      m = {op, static_cast<u8>(b[0] % 28), static_cast<u16>(b[1] % 3), static_cast<u16>(b[2] % 8), static_cast<u16>(b[3] % 8), nullptr, 0};
      break;
    case MCC_SETICON: m = {op, static_cast<u8>(b[0] % NB_ICON_INDEX), 0, 0, 0, nullptr, 0}; break;
    case MCC_DSPICON:
      // Keeps bit 4 of b[0] as a flag and adds a value of 4 to 6: b[0] = 0x11 gives 4 + 17 % 3 =
      // 6, so 0x16. Each place or size may be replaced by 255, which lies outside the 0 to 128
      // range of the real ones.
      m = {op, static_cast<u8>((b[0] & 0x10) | (4 + b[0] % 3)), static_cast<u16>(b[1] & 1 ? 255 : x),
           static_cast<u16>(b[2] & 1 ? 255 : y), static_cast<u16>(b[3] & 1 ? 255 : w), nullptr,
           static_cast<u16>(b[3] & 2 ? 255 : h)};
      break;
    case MCC_DSPANIM: m = {op, SG_LOOK, 0, static_cast<u16>(b[0] % MAX_ANIMATION), static_cast<u16>(b[1] % 4), nullptr, 0}; break;
    case MCC_DSPANIMICON: m = {op, static_cast<u8>((b[0] & 0x10) | b[0] % 4), static_cast<u16>(b[1] % 7), b[2], b[3], nullptr, 0}; break;
    case MCC_ANIMATION: m = {op, static_cast<u8>(b[0] % 5), static_cast<u16>(b[1] % MAX_ANIMATION), b[2], b[3], nullptr, 0}; break;
    case MCC_SET_ANIMATION: m = {op, static_cast<u8>(b[0] % 13), 0, static_cast<u16>(b[1] % 40), 0, nullptr, 0}; break;
    case MCC_SET_IMAGE:
      // The last field is 1 for an odd b[2], otherwise 0xFF00 to 0xFF20. With b[3] = 0x30 the
      // field before the pointer is 0x30 and the last one is 0xFF00 + 48 % 33 = 0xFF0F.
      m = {op, static_cast<u8>(1 + b[0] % 3), static_cast<u16>(b[1] % 40), static_cast<u16>(b[2] % 40), static_cast<u16>(b[3] & 0x30), nullptr, static_cast<u16>(b[2] & 1 ? 1 : 0xFF00 + b[3] % 0x21)};
      break;
    case MCC_SCREEN_NOSIM: m = {op, 0, static_cast<u16>(b[0] & 1 ? 0 : text), 0, 0, nullptr, 0}; break;
    case MCC_TDISPLAY: m = {op, 0, static_cast<u16>(1 + b[2] % 5), text, b[3], nullptr, 0}; break;
    // Text ids appear here only when b[1] is even, so the odd ids of the table are not reached
    // through this instruction.
    case MCC_DISPLAY_TEXT: m = {op, static_cast<u8>(b[0] % LK_NB_DSPTEXT_STYLES), static_cast<u16>(b[1] & 1 ? 65535 : text), static_cast<u16>(b[2] & 1), static_cast<u16>(b[3] % 3), nullptr, 0}; break;
    case MCC_SCROLL_TEXT: m = {op, static_cast<u8>(b[0] % LK_NB_DSPTEXT_STYLES), static_cast<u16>(b[1] << 8 | b[2]), static_cast<u16>(b[3] % 4), 0, nullptr, 0}; break;
    case MCC_MELODY: m = {op, b[0], static_cast<u16>(b[1] % 6), 0, 0, nullptr, 0}; break;
    case MCC_STOPMELODY: m = {op, 0, b[0], static_cast<u16>(b[1] % 4), 0, nullptr, 0}; break;
    case MCC_DISPLAY_VOLUME: m = {op, static_cast<u8>(b[0] % SG_NB), static_cast<u16>(b[1] % 8), static_cast<u16>(b[2] % 3), static_cast<u16>(1 + b[3] % 5), nullptr, 0}; break;
    case MCC_DISPLAY_INCOMINGMEL_VOLUME: m = {op, static_cast<u8>(b[0] % SG_NB), 0, 0, static_cast<u16>(1 + b[3] % 5), nullptr, 0}; break;
    case MCC_DISP_IRDA_CLIENT: m = {op, 0, static_cast<u16>(b[0] % 20), 0, static_cast<u16>(b[1] << 8 | b[2]), nullptr, 0}; break;
    // Instructions without a case of their own, such as MCC_MUTE or MCC_LED, take the four bytes
    // unreduced.
    default: m = {op, b[0], b[1], b[2], b[3], nullptr, 0}; break;
  }
  return m;
}

void WriteSeeds() {
  // Each group of five numbers is one record. This one starts two framework scripts and then sends
  // the keys 10, 5 and 9.
  fuzzkit::WriteSeed("idle-then-menu", {5, 1, 0, 0, 0, 5, 0, 0, 0, 0, 1, 10, 0, 0, 0, 1, 5, 0, 0, 0, 1, 9, 0, 0, 0});
  fuzzkit::WriteSeed("volume-popups", {0, 39, 0, 0, 0, 1, 4, 0, 0, 0, 1, 4, 0, 0, 0, 3, TIMER_DISPLAY, 0, 0, 0,
                                       0, 40, 0, 0, 2, 1, 5, 0, 0, 0, 1, 5, 0, 0, 0, 1, 9, 0, 0, 0});
  // Raises the alarm screen, runs two timers, delivers a key release from PROCESS_SPC, then raises
  // the screen again for the no-input timer.
  fuzzkit::WriteSeed("alarm", {0, 48, 0, 0, 0, 3, TIMER_USER_DELAY, 0, 0, 0, 3, TIMER_ALARM_OUT, 0, 0, 0, 2, 6, 0, 0, 0,
                               0, 48, 0, 0, 0, 3, TIMER_ALARM_OUT_NOINPUT, 0, 0, 0});
  fuzzkit::WriteSeed("screens", {0, 8, 3, 2, 0, 0, 27, 0x15, 10, 20, 0, 30, 1, 12, 7, 2, 0, 33, 2, 0, 0, 0, 36, 4,
                                 0, 1, 3, 0, 0, 1, 13, 0, 0, 0, 0, 34, 0, 0, 2, 2, 17, 0, 0, 0});
  fuzzkit::WriteSeed("infrared", {4, 0, 0, 0, 1, 0, 49, 0, 0, 0, 2, 0, 0, 0, 0, 0, 50, 2, 2, 1, 1, 15, 0, 0, 0});
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  din3_GdClearReports();
  lookfuzz::ResetFramework();
  lookfuzz::ResetContexts();
  CurrentMenu = PreviousMenu = 255;
  AnimationTimerId = AnimationTimerV = 0;
  AnimIconTimerId = AnimIconTimerV = 0;
  // These pointers may still hold blocks from the previous input. The kernel start has already
  // reset the pools, so they are cleared, not released.
  p_agif_file = nullptr;
  gs_DspText = nullptr;
  DspMode_Popup = 0;
  FolderCloseId = 0;
  gv_wallpaper = 0;
  smtp0_IrdaStateSet(0);
  lk2_InitTimer();
  // The baseline is taken before the edit buffer is created, so the clean-up below has to give
  // that buffer back as well.
  const u32 vl_Free = FreeClusters();
  lk3_0InitEditBuffer();
  lk6_RegisterRestoreScrMem();
  // The script machine receives a pointer to this array and later records go on running it, so it
  // must outlive the record that filled it.
  static t_mcc s_Script[3];
  for (int r = 0; r < 48 && !in.Empty(); ++r) {
    const u8 op = in.Byte() % 6;
    u8 b[4];
    for (u8& v : b) v = in.Byte();
    switch (op) {
      case 0:
        // The running script is reset before its array is overwritten, since the previous record
        // may have left the machine inside it.
        lk2_ResetScript();
        // The instruction depends on both outer bytes: b[0] = 17 with b[3] = 0 picks
        // MCC_SKDISPLAY, with b[3] = 1 it picks entry 16, MCC_DISP_TITLE. A seed must allow for
        // this when b[3] is not zero.
        s_Script[0] = Instruction(static_cast<u8>(b[0] ^ b[3]), b);
        s_Script[1] = {MCC_TASK, 0, 1, 0, 0, nullptr, 0};
        s_Script[2] = {MCC_EXIT, 0, 0, 0, 0, nullptr, 0};
        StartScript(s_Script);
        break;
      case 1: Deliver(KeyMsg(APPI_EDP_KEY_INFO_IND, PROCESS_EDP, static_cast<u8>(b[0] % 24), b[1] & 1, b[2] % 13)); break;
      // Operation and sender are drawn separately, so unusual pairs occur. The message has the
      // size of a key message, with zeros after its header.
      case 2: Deliver(KeyMsg(ka_Ops[b[0] % (sizeof ka_Ops / sizeof *ka_Ops)], ka_From[b[1] % 4])); break;
      case 3: {
        st_RtkObject o{};
        o.v_TypeOfObj = RTK_OBJ_TIMER;
        o.u_ReceivedObj.v_TimerID = lk_TimerId(static_cast<u8>(b[0] % MAX_TIMER));
        // A timer goes straight to the machine instead of through Deliver(): there is no message
        // to free, and kept messages are not replayed after it.
        lk2_30SaveMessage(&s_mes, &o);
        lk1_2menu_edit_fsm();
        break;
      }
      case 4:
        // Replaces the whole flag word, so flags set by earlier scripts are lost and only these
        // two can be on afterwards.
        gs_look.v_flag = (b[0] & 1 ? u32{FL_INCALL} : 0u) | (b[0] & 2 ? u32{LK_FLAG_STK_SESSION} : 0u);
        LcdPattern = b[0] >> 2 & 1;
        gv_wallpaper = static_cast<u8>(b[1] % 5);
        FolderCloseId = b[2] & 1;
        // Bit 0 wins over bit 1, and the same byte sets the ring level: b[3] = 3 selects
        // IRDA_ALL_SERVER and level 1 + 3 % 6 = 4.
        smtp0_IrdaStateSet(b[3] & 1 ? IRDA_ALL_SERVER : b[3] & 2 ? IRDA_ALL_TX_WAIT : 0);
        g_TempMelody_level = static_cast<u8>(1 + b[3] % 6);
        gv_quiet_mode_vib_mute = b[2] >> 1 & 1;
        break;
      default:
        lk2_ResetScript();
        StartScript(ka_Framework[b[0] % (sizeof ka_Framework / sizeof *ka_Framework)]);
        break;
    }
  }
  lk2_ResetScript();
  lk_ReleaseAgif();
  // Both context stacks, the current context, the stored messages and the edit buffers are given
  // up before the count, as a block still held by one of them would be reported as kept.
  lk6_2ClearContext(CT_INCALL);
  lk6_2ClearContext(CT_NOCALL);
  lk6_ClearOneContext(CT_CURRENT, 0);
  lk5_3DeleteAllStoredMsg();
  lk3_RestoreBackupEditBuffer();
  lk3_DestroyEditBuffer(&gs_look.s_me);
  lk3_5RestoreEditBuffer();
  std::memset(fScreenID, 0, sizeof fScreenID);
  fuzzkit_CheckNoBlockingReport();
  // The test is for equality, so a count above the baseline fails as well as one below it.
  FUZZ_CHECK(FreeClusters() == vl_Free, "pool blocks kept");
  return 0;
}
