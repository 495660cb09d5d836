// Engineering settings and resets: switches of the parameter store, bands,
// codec priorities, data deletions and the section resets.
#include <cstdio>
#include <cstring>

#include "atp.h"
#include "din3gd.h"
#include "dsl.h"
#include "dsp.h"
#include "hau.h"
#include "hfda.h"
#include "kidhw.h"
#include "lint.h"
#include "mateng.h"
#include "rtke.h"
#include "spn.h"
#include "tatman.h"
#include "tfsapp.h"
#include "trace.h"

namespace {

// Runs the engineering menu's settings actions. Most handlers edit a parameter block in its RAM
// image, save it and draw a result page at once. Deletions, volume formatting and GPRS class
// switches instead send a message under this MAT identity and return, so that the answer is
// addressed to MAT; the matching answer function then draws the page. Pending variables link the
// two halves and must be set before an answer can count. The SMS and MMS deletions also run a
// one-shot timer, so a silent receiver ends in an error page.
constexpr t_ProcessIdentity kMat = rtk_MakeIdentity(0, PROCESS_MAT);

// Setup section (block 0x700): the GPRS features word at 20 (operation mode
// bits 0-2, multislot class bits 9-13), the codec priorities at 48; the GPRS
// application block's attach flag (bit 0 of its third word).
enum : u16 { BLOCK_SETUP = 0x0700, BLOCK_GPRS_APPLI = 0x1500 };
enum : u16 { SETUP_GPRS_WORD = 20, SETUP_CODECS = 48, GPRS_ATTACH_WORD = 8 };
enum : u32 { OPERATION_MODE_MASK = 0x7, MULTISLOT_SHIFT = 9, MULTISLOT_MASK = 0x1Fu << MULTISLOT_SHIFT };
enum : u8 { CODEC_FR = 0, CODEC_EFR = 2, CODEC_NONE = 9 };
enum : u16 {
  TEXT_ERROR = 0, TEXT_CLASS_C_GSM = 24, TEXT_CLASS_B = 26, TEXT_SLOT_1 = 27, TEXT_SLOT_4 = 28, TEXT_ATTACH_ON = 29,
  TEXT_ATTACH_OFF = 30, TEXT_RESET = 31, TEXT_MMS_DELETED = 92,
};
// Answers are recognised by offset from the request: plus 1 is taken as success for the format and
// the MMS deletion, plus 2 as the SMS answer that carries a cause.
enum : t_OperationType { SMS_DELETE_REQ = 0x2768, MEA_FORMAT_REQ = 0x4728, MMS_DELETE_BOX_REQ = 0x4DB0 };
enum : u8 { RESET_PHONE_LOCK = 13, SMS_RECORDS = 100, SMS_DELETE_LENGTH = 16, MMS_DELETE_LENGTH = 12, PROCESS_MMS_CONTROLLER = 77 };

// A block of the store changed in its RAM image and saved.
template <class F>
bool Change(u16 vp_Block, F vp_Edit) {
  // With no block the edit never runs and nothing is saved. Callers here ignore the returned bool,
  // so a result they take out of the edit needs a starting value that also fits a missing block.
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p == nullptr) return false;
  vp_Edit(p);
  hfd2_31SaveBlockNameInRamImage(vp_Block, p);
  return true;
}

// Replaces only the bits under the mask and cuts the value to it, so the operation mode and the
// multislot class can share one word. Example: word 0x0A02 with mask 0x3E00 and value 0x0800
// (class 4) becomes 0x0802, and the mode 2 survives.
void SetGprsWord(u32 vp_Mask, u32 vp_Value) {
  Change(BLOCK_SETUP, [=](u8* p) {
    rtk_PutBe32(p + SETUP_GPRS_WORD, (rtk_GetBe32(p + SETUP_GPRS_WORD) & ~vp_Mask) | (vp_Value & vp_Mask));
  });
}

// A page of fixed lines from line 0.
void Lines(std::initializer_list<const char*> vp_Lines) {
  // Every entry is written as it stands, so unlike Page this takes no nullptr and cuts nothing;
  // callers pass texts that already fit a line.
  tat71_91ClrScreenBuffer(0);
  u8 l = 0;
  for (const char* t : vp_Lines) tat71_92WriteLine(0, l++, t);
  tat71_91ClrScreenBuffer(1);
  tat71_86DisplayString(a_mat_DisplayScreen, MAT_PAGE_BYTES);
}

// The text goes up before the flash work starts, so it announces the reset and doesn't report its
// outcome.
void Reset(u16 vp_Text, u8 vp_Kind) {
  tat71_88DisplayResultString(vp_Text);
  hfd2_730MCE2pSectionResetInFlash(vp_Kind);
}

}  // namespace

void tat71_108SetClassCGSM(s32) {
  SetGprsWord(OPERATION_MODE_MASK, 0);
  tat71_88DisplayResultString(TEXT_CLASS_C_GSM);
}
// Changes no setting; this choice only brings the error page.
void tat71_109Set_C_GPRS(s32) { tat71_88DisplayResultString(TEXT_ERROR); }
void tat71_110Set_B_GPRS(s32) {
  SetGprsWord(OPERATION_MODE_MASK, 2);
  tat71_88DisplayResultString(TEXT_CLASS_B);
}
void tat71_111Set_1_GPRS(s32) {
  SetGprsWord(MULTISLOT_MASK, 1u << MULTISLOT_SHIFT);
  tat71_88DisplayResultString(TEXT_SLOT_1);
}
void tat71_112Set_4_GPRS(s32) {
  SetGprsWord(MULTISLOT_MASK, 4u << MULTISLOT_SHIFT);
  tat71_88DisplayResultString(TEXT_SLOT_4);
}

void tat71_113ActClr_AutoAttach(s32 vp_On) {
  Change(BLOCK_GPRS_APPLI, [=](u8* p) {
    u32 w;
    // This word is in native byte order, unlike the setup block's big-endian words, so it is
    // copied as it is; memcpy also spares any demand on the alignment of p.
    std::memcpy(&w, p + GPRS_ATTACH_WORD, sizeof w);
    w = (w & ~1u) | (vp_On != 0 ? 1u : 0u);
    std::memcpy(p + GPRS_ATTACH_WORD, &w, sizeof w);
  });
  tat71_88DisplayResultString(vp_On != 0 ? TEXT_ATTACH_ON : TEXT_ATTACH_OFF);
}

void tat71_114ResEEPsection(s32) {
  tat71_88DisplayResultString(TEXT_RESET);
  hfd2_700MCResetSectionsInFlash();
}

// Record requests sent and not yet answered, at most 100. Zero means no deletion is running, and
// answers or time-outs that come then are dropped.
u8 v_tatman_SmsDeletePending;
// Collects failures over the whole run: one unsent request, one bad answer or the time-out is
// enough to turn the final page into an error.
bool v_tatman_SmsDeleteFailed;

namespace {
constexpr t_TimerID kSmsDeleteTimer = rtk_TimerIdentity(0, PROCESS_MAT, MATMAN_SMS_DELETE_TIMER);
constexpr u16 SMS_DELETE_TIMEOUT_MS = 30000;  // 100 record writes on a slow card
// An answer's cause (byte 13) that only says the record is beyond the card.
constexpr u8 SMS_CAUSE_NO_RECORD = 6;

// Common end of a run, reached from the last answer, the time-out or a start that sent nothing.
// Stopping the timer keeps it from firing after a complete run, and the zeroed count makes later
// answers fall through.
void SmsDeletePage() {
  RtkStopTimer(kSmsDeleteTimer);
  v_tatman_SmsDeletePending = 0;
  if (v_tatman_SmsDeleteFailed)
    tat71_87DisplayError(TEXT_ERROR);
  else
    Lines({"All SMS", "DELETED"});
}
}  // namespace

// The page comes when every record has answered or the time-out ran.
void tat71_136DeleteAllSMS(s32) {
  // A new start drops the timer, count and failure flag of an earlier run before the first request
  // goes out.
  RtkStopTimer(kSmsDeleteTimer);
  v_tatman_SmsDeletePending = 0;
  v_tatman_SmsDeleteFailed = false;
  // Record numbers start at 1, so the loop covers 1 to 100. It stops at the first failed
  // allocation or send; requests already sent stay counted and their answers are still awaited.
  for (u8 r = 1; r <= SMS_RECORDS; ++r) {
    t_MsgHeader* m = static_cast<t_MsgHeader*>(RtkGetMemory(SMS_DELETE_LENGTH));
    if (m == nullptr) break;
    std::memset(m, 0, SMS_DELETE_LENGTH);
    m->v_Length = SMS_DELETE_LENGTH;
    reinterpret_cast<u8*>(m)[12] = r;  // the record in the SIM
    if (Rtk05_2SendMsgToProcess(kMat, rtk_MakeIdentity(0, PROCESS_SPM), SMS_DELETE_REQ, m) != RTK_OK) {
      // The message belongs to the receiver only after a successful send; on failure it is still
      // ours and must be given back.
      RtkReleaseMemory(m);
      break;
    }
    ++v_tatman_SmsDeletePending;
  }
  // A short run is marked failed now, though the page waits for the requests that did go out. With
  // 40 sent, the 40th answer brings the error page.
  if (v_tatman_SmsDeletePending < SMS_RECORDS) v_tatman_SmsDeleteFailed = true;
  // Nothing was sent, so no answer will ever come; the page has to be drawn here and the timer
  // isn't needed.
  if (v_tatman_SmsDeletePending == 0) {
    SmsDeletePage();
    return;
  }
  RtkStartTimer(kSmsDeleteTimer, Rtk06_3DetermineTaskNumber(PROCESS_MAT), tat70_RefreshTicks(SMS_DELETE_TIMEOUT_MS),
                RTK_TIMER_ONE_SHOT, 0);
}

const t_OperationDescriptor* tat71_136DeleteSmsAnswer(t_RtkObject* pp_Object) {
  // This check also guards the decrement below: the count is a u8, and taking one from zero would
  // wrap to 255.
  if (v_tatman_SmsDeletePending == 0) return s_mat_INIT;
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) {  // the time-out
    v_tatman_SmsDeleteFailed = true;
    SmsDeletePage();
    return s_mat_INIT;
  }
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == SMS_DELETE_REQ + 2) {
    const u8* b = reinterpret_cast<const u8*>(m);
    // The length is tested first because byte 13 exists only from 14 bytes on; a shorter answer
    // has no cause and counts as a failure. The "no record" cause is harmless, since all 100
    // numbers are tried whatever the card's size.
    if (m->v_Length < 14 || b[13] != SMS_CAUSE_NO_RECORD) v_tatman_SmsDeleteFailed = true;
  }
  if (--v_tatman_SmsDeletePending == 0) SmsDeletePage();
  return s_mat_INIT;
}

// The page comes with the application manager's answer.
void tat71_175FormatVolume(s32) { rtk_SendMsg(kMat, rtk_MakeIdentity(0, PROCESS_MEA), MEA_FORMAT_REQ); }

const t_OperationDescriptor* tat71_175FormatAnswer(t_RtkObject* pp_Object) {
  // The object type comes first because the message address may be used only for a message.
  // Anything but the positive answer, a time-out included, gives the error page.
  const bool vl_Ok = pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE &&
                     pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType == MEA_FORMAT_REQ + 1;
  if (vl_Ok) {
    Lines({"Flash volume", "formated"});
  } else {
    tat71_87DisplayError(TEXT_ERROR);
  }
  return s_mat_INIT;
}

// Set only once the request has been sent, and cleared by the first object handled, so one request
// draws at most one result page.
bool v_tatman_MmsDeletePending;

namespace {
constexpr t_TimerID kMmsDeleteTimer = rtk_TimerIdentity(0, PROCESS_MAT, MATMAN_MMS_DELETE_TIMER);
constexpr u16 MMS_DELETE_TIMEOUT_MS = 30000;  // six folders of files on a slow volume
}  // namespace

// Sent as MAT so that the controller's answer comes here; the page comes
// with it.
void tat71_321MmsMsgboxDelete(s32) {
  // Ends the wait of an earlier request first; if this start then fails, no old timer is left to
  // add a second error page.
  RtkStopTimer(kMmsDeleteTimer);
  v_tatman_MmsDeletePending = false;
  t_MsgHeader* m = static_cast<t_MsgHeader*>(RtkGetMemory(MMS_DELETE_LENGTH));
  if (m == nullptr) {
    tat71_87DisplayError(TEXT_ERROR);
    return;
  }
  std::memset(m, 0, MMS_DELETE_LENGTH);
  m->v_Length = MMS_DELETE_LENGTH;
  if (Rtk05_2SendMsgToProcess(kMat, rtk_MakeIdentity(0, PROCESS_MMS_CONTROLLER), MMS_DELETE_BOX_REQ, m) != RTK_OK) {
    RtkReleaseMemory(m);
    tat71_87DisplayError(TEXT_ERROR);
    return;
  }
  v_tatman_MmsDeletePending = true;
  RtkStartTimer(kMmsDeleteTimer, Rtk06_3DetermineTaskNumber(PROCESS_MAT), tat70_RefreshTicks(MMS_DELETE_TIMEOUT_MS),
                RTK_TIMER_ONE_SHOT, 0);
}

const t_OperationDescriptor* tat71_321MmsDeleteAnswer(t_RtkObject* pp_Object) {
  if (!v_tatman_MmsDeletePending) return s_mat_INIT;  // late or unasked
  // Stopped whether an answer or the time-out came, before the outcome is judged.
  RtkStopTimer(kMmsDeleteTimer);
  v_tatman_MmsDeletePending = false;
  const bool vl_Done = pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE &&
                       pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType == MMS_DELETE_BOX_REQ + 1;
  if (vl_Done)
    tat71_88DisplayResultString(TEXT_MMS_DELETED);
  else
    tat71_87DisplayError(TEXT_ERROR);
  return s_mat_INIT;
}

// Row 174: EFR on (2, 0, 9, 0) when the first priority is FR, else off (0, 9, 0, 0).
void tat71_174ToggleEfr(s32) {
  bool vl_On = false;
  Change(BLOCK_SETUP, [&](u8* p) {
    u8* c = p + SETUP_CODECS;
    // Only the first priority decides. A stored 0, 9, 0, 0 turns EFR on; an AMR order such as 5,
    // 4, 2, 0 doesn't start with FR, so it goes to the off pattern and loses its AMR entries.
    vl_On = c[0] == CODEC_FR;
    const u8 al_On[4] = {CODEC_EFR, CODEC_FR, CODEC_NONE, CODEC_FR}, al_Off[4] = {CODEC_FR, CODEC_NONE, CODEC_FR, CODEC_FR};
    std::memcpy(c, vl_On ? al_On : al_Off, 4);
  });
  Lines({vl_On ? "  EFR : ENABLE" : "EFR :DISABLE  "});
}

// Row 178: 0 the state, 1 to 5 a band inverted, 6 and 7 the default
// (EGSM and DCS); 7 sends no page.
void tat71_209BandSelection(s32 vp_Choice) {
  u8* pl_Word = hfd2_30ReadBlockNameInRamImage(MATENG_BLOCK_BANDS);
  if (pl_Word == nullptr) return;
  const char* pl_Title = "BAND-STATUS   ";
  static const char* const k_Names[5] = {"PCS", "850", "GSM", "EGSM", "DCS"};
  char al_Title[MAT_LINE_BYTES];
  u32 w = rtk_GetBe32(pl_Word);
  if (vp_Choice >= 1 && vp_Choice <= 5) {
    const bool vl_WasSet = (w >> (MATENG_BIT_PCS1900 + vp_Choice - 1) & 1) != 0;
    w = rtk_GetBe32(pl_Word) ^ (1u << (MATENG_BIT_PCS1900 + vp_Choice - 1));
    // The title names the new state, so a bit that was set before the inversion reads "disable".
    std::snprintf(al_Title, sizeof al_Title, "%s %s", k_Names[vp_Choice - 1], vl_WasSet ? "disable" : "enable");
    pl_Title = al_Title;
  } else if (vp_Choice == 6 || vp_Choice == 7) {
    // Only the five band bits are touched; the other features in this word keep their values.
    w &= ~(1u << MATENG_BIT_PCS1900 | 1u << MATENG_BIT_GSM850 | 1u << MATENG_BIT_GSM);
    w |= 1u << MATENG_BIT_EGSM | 1u << MATENG_BIT_DCS;
    pl_Title = "Default Settin";  // "Default Setting" cut to the line
  }
  // Reached for every choice, so even the plain state view (0) writes the word back unchanged and
  // saves the block.
  rtk_PutBe32(pl_Word, w);
  hfd2_31SaveBlockNameInRamImage(MATENG_BLOCK_BANDS, pl_Word);
  if (vp_Choice == 7) return;
  char al_Lines[5][MAT_LINE_BYTES];
  const char* const k_Formats[5] = {"1900 : %d ", "850  : %d ", "GSM  : %d ", "EGSM : %d ", "DCS  : %d "};
  for (u8 b = 0; b < 5; ++b)
    std::snprintf(al_Lines[b], sizeof al_Lines[b], k_Formats[b], static_cast<int>(w >> (MATENG_BIT_PCS1900 + b) & 1));
  Lines({pl_Title, al_Lines[0], al_Lines[1], al_Lines[2], al_Lines[3], al_Lines[4]});
}

void tat71_201ResetFullRow(s32) {
  // Puts the default bands back without a page of its own, so the reset text that follows is the
  // only page. The mass reset does the same; the other section resets leave this step out.
  tat71_209BandSelection(7);
  Reset(82, HFD_RESET_FULL);
}
void tat71_202ResetCustomerRow(s32) { Reset(83, HFD_RESET_CUSTOMER); }
void tat71_203ResetWapRow(s32) { Reset(84, HFD_RESET_WAP); }
void tat71_205MassResEEPsection(s32) {
  tat71_209BandSelection(7);
  Reset(85, HFD_RESET_MASS);
}
void tat71_222SvcResEEPsection(s32) { Reset(86, HFD_RESET_SERVICE); }
void tat71_404MulmiResEEPsection(s32) { Reset(87, HFD_RESET_MULTIMEDIA); }
void tat71_350MmsResEEPsection(s32) { Reset(88, HFD_RESET_MMS); }
void tat71_351ConnResEEPsection(s32) { Reset(89, HFD_RESET_CONNECTIVITY); }
void tat71_352PhoneLockResEEPsection(s32) { Reset(90, RESET_PHONE_LOCK); }

// ---- Toggles and further settings -------------------------------------------------------------

u8 v_din_TAT_AudioOn;
u8 pmem_vbfirm_TFS[TAT_AUDIO_TEST_BYTES];
// Text number to show when the class switch is answered; 0 means no answer is awaited.
u8 v_tatman_PendingAttachText;

namespace {

enum : u16 {
  BLOCK_GPRS_STACK = 0x1600, BLOCK_CRTP = 0x0F51, BLOCK_AUTO_ANSWER = 0x0F0A, BLOCK_SERIAL_MODE = 0x0F79,
  BLOCK_RAM_DUMP = 0x0F7B, BLOCK_AUDIO_TEST = 0x0F9B, BLOCK_AUDIO_TEST_DATA = 0x0F9C,
};
// Setup block: s_hee_Features1 at 8, s_hee_Features (the band word, block
// 0x701) at 12; big-endian words. The GPRS application word is native.
enum : u16 { SETUP_FEATURES1 = 8, SETUP_FEATURES = 12, STACK_USER_FEATURES = 8 };
enum : u8 {
  BIT_COPYCAT = 8, BIT_TRACE_L1 = 2, BIT_AVDDSS = 0, BIT_AMR = 20, BIT_OPEN_ENDED_TBF = 0, BIT_SMS_CS = 1,
};
enum : u16 {
  TEXT_CRTP_ON = 33, TEXT_CRTP_OFF = 34, TEXT_GPRS_ATTACHED = 41, TEXT_GPRS_DETACHED = 42, TEXT_CLASS_B_GSM = 47,
  TEXT_AUTO_ANSWER_ON = 50, TEXT_AUTO_ANSWER_OFF = 51,
};
enum : u8 { CODEC_F_AMR = 4, CODEC_H_AMR = 5, AUTO_ANSWER_MASK = 7, GPRS_ATTACHED_ABOVE = 5, ORGAN_NORMAL = 2,
            ORGAN_HANDSFREE = 15 };
enum : u32 { SIO_CONFIG = 0xFFFF8002, SIO_MODE_MASK = 0xC0 };
enum : u16 { AUDIO_TEST_PREFILL = 3076, HAU_DATA_TIMER = 0x0D5E, HAU_DATA_TICKS = 109 };

const char* const k_Activated = "ACTIVATED     ";
const char* const k_Deactivated = "DEACTIVATED   ";

// A bit of a big-endian or native word of a block inverted and saved; its
// new state (false when the block is missing).
bool FlipBit(u16 vp_Block, u16 vp_At, u8 vp_Bit, bool vp_Native = false) {
  bool vl_On = false;
  Change(vp_Block, [&](u8* p) {
    u32 w;
    if (vp_Native)
      std::memcpy(&w, p + vp_At, sizeof w);
    else
      w = rtk_GetBe32(p + vp_At);
    w ^= 1u << vp_Bit;
    vl_On = (w >> vp_Bit & 1) != 0;
    if (vp_Native)
      std::memcpy(p + vp_At, &w, sizeof w);
    else
      rtk_PutBe32(p + vp_At, w);
  });
  return vl_On;
}

// A page of fixed lines by line number (nullptr leaves a line empty); a
// longer text is cut to its line.
void Page(std::initializer_list<const char*> vp_Lines) {
  tat71_91ClrScreenBuffer(0);
  u8 l = 0;
  for (const char* t : vp_Lines) {
    if (t != nullptr) {
      // The zero-filled buffer ends the text, and strnlen stops at the text's own end, so a short
      // literal isn't read past its terminator.
      char al_Line[MAT_LINE_BYTES] = {};
      std::memcpy(al_Line, t, strnlen(t, MAT_LINE_CHARS));
      tat71_92WriteLine(0, l, al_Line);
    }
    // Counts for nullptr too, which is how an empty line keeps its place on the page.
    ++l;
  }
  tat71_91ClrScreenBuffer(1);
  tat71_86DisplayString(a_mat_DisplayScreen, MAT_PAGE_BYTES);
}

const char* State(bool vp_On) { return vp_On ? k_Activated : k_Deactivated; }

// Asks the network supervisor for a class and returns without waiting; the request is fully built
// on the stack, then copied into a pool message. If no memory is left or the send fails, nothing
// is shown here.
void SwitchClass(u8 vp_Class) {
  u8 al_Req[16] = {};
  reinterpret_cast<t_MsgHeader*>(al_Req)->v_Length = sizeof al_Req;
  al_Req[12] = vp_Class;  // the GPRS class asked; byte 13, the PDP activation, 0
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof al_Req));
  if (m == nullptr) return;
  std::memcpy(m, al_Req, sizeof al_Req);
  if (Rtk05_2SendMsgToProcess(kMat, rtk_MakeIdentity(0, PROCESS_SPN), TAT_NET_SWITCH_CLASS_REQ, m) != RTK_OK)
    RtkReleaseMemory(m);
}

}  // namespace

void tat71_148EnaDisCopycat(s32) {
  Page({"Copycat       ", "     feature  ", State(FlipBit(BLOCK_SETUP, SETUP_FEATURES, BIT_COPYCAT))});
}
void tat71_135ActDeactiL1C2Gtrace(s32) {
  Page({"L1C2G trace   ", nullptr, State(FlipBit(BLOCK_SETUP, SETUP_FEATURES1, BIT_TRACE_L1))});
}
void tat71_141MAT_RLCaskOpenEndedTBF(s32) {
  Page({"RLC allways   ", "open ended TBF",
        State(FlipBit(BLOCK_GPRS_STACK, STACK_USER_FEATURES, BIT_OPEN_ENDED_TBF))});
}
void tat71_172ActDeactDCSsupport(s32) {
  Page({"DCS support   ", nullptr, State(FlipBit(BLOCK_SETUP, SETUP_FEATURES, MATENG_BIT_DCS))});
}
// Row 99: the AT interpreter's data-facilities switch.
void tat71_173ActDeactDataFacilities(s32) {
  const s32 vl_State = atp1_155ToggleDataManagement();
  // Three outcomes: negative is an error, zero is off and a positive value is on.
  if (vl_State < 0) {
    tat71_87DisplayError(TEXT_ERROR);
    return;
  }
  Page({"Data       ", nullptr, vl_State > 0 ? "ACTIVATED" : k_Deactivated});
}
void tat71_174ActDeactDeclEGSM(s32) {
  Page({"EGSM          ", nullptr, State(FlipBit(BLOCK_SETUP, SETUP_FEATURES, MATENG_BIT_EGSM))});
}
void tat71_177ActDeactDeclGSM(s32) {
  Page({"GSM          ", nullptr, State(FlipBit(BLOCK_SETUP, SETUP_FEATURES, MATENG_BIT_GSM))});
}
void tat71_186ToggleBaererForSMS(s32) {
  // Shares its native word with the attach flag: this is bit 1, the flag is bit 0, and the XOR
  // leaves the flag alone.
  Page({"SMS Bearer CS ", nullptr, State(FlipBit(BLOCK_GPRS_APPLI, GPRS_ATTACH_WORD, BIT_SMS_CS, true))});
}
void tat71_192ActDeactAVDDSSmanagement(s32) {
  Page({"AVDDSS        ", "Management    ", nullptr, nullptr, State(FlipBit(BLOCK_SETUP, SETUP_FEATURES1, BIT_AVDDSS))});
}

void tat71_116ModifyCRTP(s32) {
  u8 vl_Now = 0;
  // Any stored value other than 1 counts as off and becomes 1, so the block holds 0 or 1
  // afterwards.
  Change(BLOCK_CRTP, [&](u8* p) { vl_Now = p[0] = p[0] != 1 ? 1 : 0; });
  // The running copy follows the stored byte, so the change doesn't depend on the block being read
  // again.
  v_hee_CRTP_SleepMode = vl_Now;
  tat71_88DisplayResultString(vl_Now == 1 ? TEXT_CRTP_ON : TEXT_CRTP_OFF);
}

void tat71_211ToggleAutoAnswer(s32) {
  bool vl_On = false;
  Change(BLOCK_AUTO_ANSWER, [&](u8* p) {
    u32 w = rtk_GetBe32(p);
    // Only the exact value 1 in the low three bits counts as on. A word of 0x15 has 5 there and
    // becomes 0x11 (on); the next call makes it 0x10 (off).
    vl_On = (w & AUTO_ANSWER_MASK) != 1;
    w = (w & ~u32{AUTO_ANSWER_MASK}) | (vl_On ? 1u : 0u);
    rtk_PutBe32(p, w);
  });
  tat71_88DisplayResultString(vl_On ? TEXT_AUTO_ANSWER_ON : TEXT_AUTO_ANSWER_OFF);
}

// Rows 54 and 59: the page comes with the network supervisor's answer.
void tat71_123AtchDtchCmmd(s32) {
  // States from 6 up count as attached. The text is stored before the request goes out, so it is
  // ready when the answer arrives.
  const bool vl_Attached = v_spn_CurrGprsState > GPRS_ATTACHED_ABOVE;
  v_tatman_PendingAttachText = vl_Attached ? TEXT_GPRS_ATTACHED : TEXT_GPRS_DETACHED;
  SwitchClass(vl_Attached ? 2 : 0);
}
void tat71_128GSMAtchDtchCmmd(s32) {
  v_tatman_PendingAttachText = TEXT_CLASS_B_GSM;
  SwitchClass(2);
}
const t_OperationDescriptor* tat71_123SwitchClassAnswer(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress : nullptr;
  // Non-message objects and answers nobody waits for draw no page; a waiting text is kept.
  if (m == nullptr || v_tatman_PendingAttachText == 0) return s_mat_INIT;
  if (m->v_OperationType == TAT_NET_SWITCH_CLASS_REQ + 1)
    tat71_88DisplayResultString(v_tatman_PendingAttachText);
  else
    tat71_87DisplayError(TEXT_ERROR);
  v_tatman_PendingAttachText = 0;
  return s_mat_INIT;
}

void tat71_147ClassGPRSswitching(s32) {
  char al_Class[MAT_LINE_BYTES];
  std::snprintf(al_Class, sizeof al_Class, "class %u", static_cast<unsigned>(lint02_03PermutMultislotClass()));
  Page({"GPRS switching", "set to        ", al_Class});
}

void tat71_150ToggleHandsfreeMode(s32) {
  // Any organ other than hands-free leads to hands-free, while leaving it always selects the
  // normal organ and not the one used before. The page shows the state asked for, without waiting
  // for an answer.
  const bool vl_Off = v_hau_CurrentOrgan == ORGAN_HANDSFREE;
  t_MOBI_HAU_CHANGE_ORGAN_REQ sl_Req{};
  sl_Req.v_Organ = vl_Off ? ORGAN_NORMAL : ORGAN_HANDSFREE;
  rtk_SendMsg(kMat, rtk_MakeIdentity(0, PROCESS_HAU), MOBI_HAU_CHANGE_ORGAN_REQ, sl_Req);
  Page({"Handsfree mode", nullptr, State(!vl_Off)});
}

// Changes nothing and only points to the codec-priority function, as does the EFR entry below.
void tat71_151ActDeactDeclarationHRsupport(s32) { Page({nullptr, nullptr, "Please use    ", "function 2637 "}); }
void tat71_157ActDeactEFRsupport(s32) { Page({nullptr, nullptr, "Please use    ", "function 2637 "}); }

void tat71_197ResetEEPROMforSAV(s32) {
  hfd2_710MCResetFlashSettingsForSAV();
  Page({nullptr, "RSAV  done.  "});
}

void tat71_199MAT_SwitchAMRstate(s32) {
  bool vl_Now = false;
  // The AMR bit and the codec order change in one edit and are saved together, so the stored block
  // doesn't hold one without the other. On gives 5, 4, 2, 0 and off gives 2, 0, 9, 0.
  Change(BLOCK_SETUP, [&](u8* p) {
    u32 w = rtk_GetBe32(p + SETUP_FEATURES1) ^ 1u << BIT_AMR;
    vl_Now = (w >> BIT_AMR & 1) != 0;
    rtk_PutBe32(p + SETUP_FEATURES1, w);
    const u8 al_On[4] = {CODEC_H_AMR, CODEC_F_AMR, CODEC_EFR, CODEC_FR};
    const u8 al_Off[4] = {CODEC_EFR, CODEC_FR, CODEC_NONE, CODEC_FR};
    std::memcpy(p + SETUP_CODECS, vl_Now ? al_On : al_Off, 4);
  });
  if (vl_Now)
    Page({"AMR-ACTIVATE", "Codec Priority", "1.H_AMR", "2.F_AMR", "3.EFR", "4.FR", "Have to Reboot!"});
  else
    Page({"AMR-DEACTIVATE", "Codec Priority", "1.EFR", "2.FR", nullptr, nullptr, "Have to Reboot!"});
}

// Codec-priority editor: all four 9 shows, a repetition or a value outside
// 0, 1, 2, 4, 5 (9 allowed after the first) changes nothing.
void tat71_210SetCodecPriority(u8 p1, u8 p2, u8 p3, u8 p4) {
  const u8 p[4] = {p1, p2, p3, p4};
  u8* c = hfd2_30ReadBlockNameInRamImage(BLOCK_SETUP);
  char al_Lines[4][MAT_LINE_BYTES];
  // Reads the priorities from the RAM image at the time of the call, so the same lambda shows the
  // old order for a view and the new one after the copy. A missing block shows zeros.
  auto Show = [&](const char* pp_Title) {
    for (u8 i = 0; i < 4; ++i)
      std::snprintf(al_Lines[i], sizeof al_Lines[i], "%u-Prio: %u ", i + 1u, c != nullptr ? c[SETUP_CODECS + i] : 0u);
    Page({pp_Title, al_Lines[0], al_Lines[1], al_Lines[2], al_Lines[3]});
  };
  if (p1 == CODEC_NONE && p2 == CODEC_NONE && p3 == CODEC_NONE && p4 == CODEC_NONE) return Show("VIEW-COD-PRIO ");
  for (u8 i = 0; i < 4; ++i)
    for (u8 j = static_cast<u8>(i + 1); j < 4; ++j)
      if (p[i] == p[j] && (p[i] != CODEC_NONE || i == 0))
        return Page({nullptr, nullptr, "WRONG SETTINGS", nullptr, "REPETITION !! ", "NO CHANGES    "});
  for (u8 i = 0; i < 4; ++i) {
    const bool vl_Codec = p[i] <= 2 || p[i] == CODEC_F_AMR || p[i] == CODEC_H_AMR;
    // A 9 in first place that isn't repeated, as in 9, 0, 1, 2, gets past the repetition check and
    // is refused here: the first priority must be a real codec.
    if (!vl_Codec && !(i > 0 && p[i] == CODEC_NONE))
      return Page({nullptr, nullptr, "NOT ALLOWED   ", nullptr, "VALUES 3 6 7 8", "NO CHANGES    "});
  }
  if (c == nullptr) return;
  std::memcpy(c + SETUP_CODECS, p, 4);
  // The store's block 0x704 holds no bytes: the setup block is saved whole.
  hfd2_31SaveBlockNameInRamImage(BLOCK_SETUP, c);
  Show("NEW-COD-PRIO ");
}

// ---- Serial port, serial IO, RAM dump ----------------------------------------------------------

namespace {
void SerialMode(u8 vp_Mode) { Change(BLOCK_SERIAL_MODE, [=](u8* p) { p[0] = vp_Mode; }); }
void SioMode(u16 vp_Bits, bool vp_Masked) {
  if (vp_Masked) RtkEnterRegion();
  // Replaces only bits 6 and 7 and keeps the rest of the register: 0x00C5 with mode 0x40 becomes
  // 0x0045. It is a read followed by a write, which the region keeps together when vp_Masked is
  // set.
  kid_HwWrite16(SIO_CONFIG, static_cast<u16>((kid_HwRead16(SIO_CONFIG) & ~u16{SIO_MODE_MASK}) | vp_Bits));
  if (vp_Masked) RtkLeaveRegion();
}
}  // namespace

// DCD is switched off before tracing comes on, and the DCD entry below clears the trace flag
// before its own enable. The chosen mode is also stored, 0 for trace and 1 for DCD, for the mode
// page to read.
void tat71_166TraceEnable(s32) {
  dsl1_11DisableDcdOnTx1();
  kidTraceEnable = 1;
  SerialMode(0);
  Page({"Trace enable", "DCD disable"});
}
void tat71_167DcdEnable(s32) {
  kidTraceEnable = 0;
  dsl1_10EnableDcdOnTx1();
  SerialMode(1);
  Page({"DCD enable", "Trace disable"});
}
void tat71_168SerialMode(s32) {
  const u8* p = hfd2_30ReadBlockNameInRamImage(BLOCK_SERIAL_MODE);
  // Only a stored 1 means DCD; any other value, or a missing block, is shown as trace mode.
  if (p != nullptr && p[0] == 1)
    Page({"[Current Mode]", "DCD mode"});
  else
    Page({"[Current Mode]", "TRACE mode", "IRDA DEBUG"});
}
void tat71_169SioTracing(s32) {
  SioMode(0x00, true);
  Page({"SIOY TRACING"});
}
void tat71_170SioExtBt(s32) {
  SioMode(0x40, true);
  Page({"SIOY EXT_BT"});
}
void tat71_171SioExtMaster(s32) {
  SioMode(0x80, true);
  Page({"SIOY EXT_MASTER"});
}
void tat71_172SioExtDai(s32) {
  SioMode(0xC0, false);
  DSP9_7CtrlChangeDSPAudioTimeslot(4);
  Page({"SIOY EXT_DAI"});
}
void tat71_173ToggleRamDump(s32) {
  u8 vl_Now = 0;
  // Any non-zero byte counts as on and becomes 0, unlike the CRTP switch, where only 1 does.
  Change(BLOCK_RAM_DUMP, [&](u8* p) { vl_Now = p[0] = p[0] != 0 ? 0 : 1; });
  v_din_RamDumpOn = vl_Now;
  Page({vl_Now != 0 ? "RAM Dump: On" : "RAM Dump: Off"});
}

// ---- Audio test mode (row 152) ----------------------------------------------------------------

// The flag inverted and saved; when now set, the DSP data file is read
// into the buffer, saved as its block and the audio manager told a second
// later. A file error clears the flag again and saves no data.
void tat71_152AudioTestMode(s32) {
  u8* pl_Flag = hfd2_30ReadBlockNameInRamImage(BLOCK_AUDIO_TEST);
  if (pl_Flag == nullptr) return tat71_87DisplayError(TEXT_ERROR);
  v_din_TAT_AudioOn = pl_Flag[0] != 0 ? 0 : 1;
  // The flag is saved before the file is touched, so switching off needs no file and ends right
  // after the page.
  pl_Flag[0] = v_din_TAT_AudioOn;
  hfd2_31SaveBlockNameInRamImage(BLOCK_AUDIO_TEST, pl_Flag);
  Page({v_din_TAT_AudioOn != 0 ? "Audio TAT: On" : "Audio TAT: Off"});
  if (v_din_TAT_AudioOn == 0) return;
  // Bytes in this range that the read doesn't overwrite stay 0xFF and don't carry data from an
  // earlier load.
  std::memset(pmem_vbfirm_TFS, 0xFF, AUDIO_TEST_PREFILL);
  t_gfl_FILE* pl_File = nullptr;
  s32 vl_Read = 0;
  bool vl_Ok = TFFS_Fopen(&pl_File, TAT_AUDIO_TEST_FILE, "rb") == TFS_SUCCESS && pl_File != nullptr;
  if (vl_Ok) {
    vl_Ok = TFFS_Fread(&pl_File, pmem_vbfirm_TFS, TAT_AUDIO_TEST_BYTES, &vl_Read) == TFS_SUCCESS;
    // Closes the file after a failed read as well; only a failed open skips it.
    TFFS_Fclose(&pl_File);
  }
  if (!vl_Ok) {
    // Both the variable and the stored flag go back to off, so the next call tries to switch on
    // again.
    v_din_TAT_AudioOn = 0;
    pl_Flag[0] = 0;
    hfd2_31SaveBlockNameInRamImage(BLOCK_AUDIO_TEST, pl_Flag);
    return;
  }
  hfd2_31SaveBlockNameInRamImage(BLOCK_AUDIO_TEST_DATA, pmem_vbfirm_TFS);
  const t_TimerID vl_Timer = rtk_TimerIdentity(0, PROCESS_HAU, HAU_DATA_TIMER);
  // Stopping first lets a repeated switch-on begin a full new delay. The timer carries the audio
  // manager's identity and task, so its expiry goes there and not to MAT.
  RtkStopTimer(vl_Timer);
  RtkStartTimer(vl_Timer, Rtk06_3DetermineTaskNumber(PROCESS_HAU), HAU_DATA_TICKS, RTK_TIMER_ONE_SHOT, 0);
}
