// SMS module: its state, start-up and the indication hook.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <algorithm>

#include "look.h"
#include "mbox.h"
#include "sms7scr.h"
#include "smsint.h"
#include "smssend.h"
#include "trace.h"

// Holds the SMS module's shared state, resets it at start-up and turns the indications that reach
// sms0_3ip into changes of that state. The hook picks a handler by v_attrib2: a status list loads
// the phone store, a received message goes to Receive, and the waiting, status-report and service
// indications fill their own variables. Receive keeps a class 0 message in the class 0 buffers or
// passes an accepted one to sms3_50ReceiveNewMsg, and gv_StoredMsgType records which way it went.
// sms0_0init clears what the indications set, so it has to run before the first of them.
u8 gv_SmsListType = LT_SMS_ALL;
u8 gv_NbSimRecords;
bool gv_SmsServiceReadInitEnd, gv_SmsInitEnd, gv_SmsPhoneInitDone, gv_SmsPBInit;
u8 gv_StoredMsgType;
// Raw copy of a class 0 indication in which Class0 replaces the start of the user data with
// decoded text.
u8 g_ReceivedClass0MsgAttributes[320];
char ga_SmsClass_0_Text[484];
t_spm_AppiReadMsgCnf gs_ReadMsgCnf;
u8 gv_SmsConcatEnded, gv_MeMemCapaExceeded, gv_SmsFlagOutOfMemory;
char ga_StatusReport[300];
u8 gv_SmsNbMsgWaiting, gv_SmsVoiceMailIconStatus, gv_SmsVmWaitingIndLineInfo, gv_SmsVMWaitingIndReceiveStep,
    gv_SmsVmWaitingIndMode;
char ga_ServiceCentreNumber[22];
char ga_SCAddrOnce[22];
u8 gv_SmsValidTimePeriod, gv_SmsValidTimePeriodIndex, gvSmsSubmitMessageType;
u8 gv_SmsSaveTo = SAVE_TO_PHONE, gv_SmsMsgType, gv_SmsEditMode, gv_NotKeepLock;
char gv_SmsPhoneNumber[52];
u16 gv_SmsMenuIndexForSearchName;

// Class0 fills the array with one memcpy of the array's size, so a struct of another size would be
// cut short or read past its end; the build stops instead.
static_assert(sizeof(t_spm_AppiReceiveMsgInd) == sizeof g_ReceivedClass0MsgAttributes);

// Traces and returns, so the caller still has to leave its own failed path. The path is cut to
// what follows the last slash.
void sms_DevFail(const char* pp_File, int vp_Line, int vp_Code) {
  const char* pl_Base = std::strrchr(pp_File, '/');
  tra1_3trace(PROCESS_MMI, "DevFail : %s(%d : %d)", pl_Base != nullptr ? pl_Base + 1 : pp_File, vp_Line, vp_Code);
}

// Texts over 159 characters are cut. The result is passed on as an argument of "%s", so a percent
// sign inside it is not taken for a format again.
void sms_Trace(const char* pp_Format, ...) {
  char al_Text[160];
  va_list ap;
  va_start(ap, pp_Format);
  std::vsnprintf(al_Text, sizeof al_Text, pp_Format, ap);
  va_end(ap);
  tra1_3trace(PROCESS_MMI, "%s", al_Text);
}

// The variables are reset before the start-up calls at the end, so that nothing those calls set is
// wiped.
void sms0_0init() {
  sms_Trace("sms0_0init");
  gv_SmsListType = LT_SMS_ALL;
  gv_SmsSaveTo = SAVE_TO_PHONE;
  gv_NbSimRecords = 0;
  gv_SmsServiceReadInitEnd = gv_SmsInitEnd = gv_SmsPhoneInitDone = gv_SmsPBInit = false;
  gv_StoredMsgType = gv_SmsConcatEnded = gv_MeMemCapaExceeded = gv_SmsFlagOutOfMemory = 0;
  gv_SmsNbMsgWaiting = gv_SmsVoiceMailIconStatus = gv_SmsVmWaitingIndLineInfo = 0;
  gv_SmsVMWaitingIndReceiveStep = gv_SmsVmWaitingIndMode = 0;
  gv_SmsValidTimePeriod = gv_SmsValidTimePeriodIndex = gvSmsSubmitMessageType = 0;
  gv_SmsMsgType = gv_SmsEditMode = 0;
  std::memset(g_ReceivedClass0MsgAttributes, 0, sizeof g_ReceivedClass0MsgAttributes);
  std::memset(ga_SmsClass_0_Text, 0, sizeof ga_SmsClass_0_Text);
  std::memset(&gs_ReadMsgCnf, 0, sizeof gs_ReadMsgCnf);
  std::memset(ga_StatusReport, 0, sizeof ga_StatusReport);
  std::memset(ga_ServiceCentreNumber, 0, sizeof ga_ServiceCentreNumber);
  std::memset(ga_SCAddrOnce, 0, sizeof ga_SCAddrOnce);
  sms_ModuleInitPending();
  mbox0_0init();
  sms7_LoadMyEmoticons();
  // The engine hook is optional: a null pointer is skipped, and a failed start is traced without
  // stopping the start-up.
  if (gp_sms_EngineStart != nullptr && !gp_sms_EngineStart()) sms_Trace("messaging engine not started");
}

namespace {
// Limit in bytes, heads included: a UCS-2 text keeps its 0x80, its count and at most 79
// characters.
constexpr size_t k_Decoded = 160;
// The decoded basic form's text: UCS-2 kept with its 0x80 and count, an
// 8-bit text after its two-byte head, else up to its end.
void BasicText(const char* pp_Basic, char* pp_Out, size_t vp_OutSize) {
  std::memset(pp_Out, 0, vp_OutSize);
  const u8* t = reinterpret_cast<const u8*>(pp_Basic);
  size_t vl_From = 0, vl_Len;
  if (t[0] == 0x80) {
    // The count is in characters of two bytes: 5 give 5 * 2 + 2 = 12 bytes, while 100 would give
    // 202 and are cut to 160.
    vl_Len = std::min<size_t>(t[1] * 2u + 2u, k_Decoded);
  } else if (t[0] == 0) {
    vl_From = 2;
    // The two head bytes are skipped, so 158 bytes of the limit remain; a count of 160 is read as
    // 158.
    vl_Len = std::min<size_t>(t[1], k_Decoded - 2);
  } else {
    vl_Len = strnlen(pp_Basic, k_Decoded);
  }
  sms_0CopyAndDeleteSpace(pp_Out, vp_OutSize, t + vl_From, vl_Len);
}

// The class is read from the Deliver member of the union, so the status bits are tested before it:
// 0x19 & 0x18 is not zero and ends the test there.
bool IsClass0OffSim(const t_spm_AppiReceiveMsgInd& m) {
  return m.v_ExtendedMsg == 0 && m.v_PosInSim == 0 && (m.v_MessageStatus & 0x18) == 0 &&
         m.u_MsgTPDU.s_Deliver.s_DCS.v_Class == 0;
}

// Keeps the message in RAM for display without giving it a record: the whole indication first,
// then the decoded text twice, once inside that copy and once cleaned up in ga_SmsClass_0_Text.
void Class0(const t_spm_AppiReceiveMsgInd& m) {
  std::memcpy(g_ReceivedClass0MsgAttributes, &m, sizeof g_ReceivedClass0MsgAttributes);
  const t_spm_DeliverMessageTPDU& d = m.u_MsgTPDU.s_Deliver;
  char al_Text[SPM_UD_MAX];
  t_spm_ConcatInfo sl_Concat;
  spm4_100DecodeUDHAndUDInBasicFormat(reinterpret_cast<const u8*>(d.a_UserData), sizeof d.a_UserData,
                                      d.s_DCS.v_Alphabet, SPM_UD_BASIC, 0, &sl_Concat, al_Text, 0);
  // The place of the user data is the offset of the TPDU union plus that of the field within
  // Deliver. This must follow the memcpy of the whole indication, which would otherwise put the
  // undecoded bytes back.
  std::memcpy(g_ReceivedClass0MsgAttributes + offsetof(t_spm_AppiReceiveMsgInd, u_MsgTPDU) +
                  offsetof(t_spm_DeliverMessageTPDU, a_UserData),
              al_Text, k_Decoded);
  BasicText(al_Text, ga_SmsClass_0_Text, sizeof ga_SmsClass_0_Text);
  gv_StoredMsgType = SMS_NOT_STORE_MSG_CLASS0;
}

}  // namespace

// Same decoding as in Class0, but into the caller's buffer. The zeroed work buffer reads as an
// 8-bit text with count 0, so no bytes are taken from it if the decoder writes none. vp_Size is
// narrowed to 16 bits and must fit them.
void sms_UserDataText(const char* pp_UserData, size_t vp_Size, u8 vp_Alphabet, char* pp_Out, size_t vp_OutSize) {
  char al_Text[SPM_UD_MAX] = {};
  t_spm_ConcatInfo sl_Concat;
  spm4_100DecodeUDHAndUDInBasicFormat(reinterpret_cast<const u8*>(pp_UserData), static_cast<u16>(vp_Size),
                                      vp_Alphabet, SPM_UD_BASIC, 0, &sl_Concat, al_Text, 0);
  BasicText(al_Text, pp_Out, vp_OutSize);
}

namespace {

void Receive(const t_spm_AppiReceiveMsgInd& m) {
  // A match ends here, so such a message is not handed to sms3_50ReceiveNewMsg and leaves
  // gv_SmsConcatEnded as it was.
  if (IsClass0OffSim(m)) {
    Class0(m);
    return;
  }
  switch (m.v_ExtendedMsg) {
    case SPM_REFUSED_CLASS2:
      gv_StoredMsgType = SMS_NOT_STORE_MSG_SIM_EXCEED;
      sms_Trace(">>>>Sim out of memory");
      break;
    case SPM_REFUSED_FULL:
      gv_MeMemCapaExceeded = 1;
      gv_StoredMsgType = SMS_NOT_STORE_MSG_MEM_EXCEED;
      sms_Trace(">>>>SMS out of memory");
      break;
    default:
      gv_SmsConcatEnded = sms3_50ReceiveNewMsg(&m) ? 1 : 0;
      // SPM_ON_SIM_FULL is no refusal: the message is taken in like others and the flag is raised
      // as well.
      if (m.v_ExtendedMsg == SPM_ON_SIM_FULL) gv_SmsFlagOutOfMemory = 1;
      gv_StoredMsgType = SMS_STORE_MSG_NORMAL;
      break;
  }
}

void Waiting(const t_spm_AppiWaitingInd& w) {
  gv_SmsVMWaitingIndReceiveStep = w.v_MsgSendStep;
  gv_SmsVmWaitingIndMode = w.v_ModeWaitingInd;
  gv_SmsVmWaitingIndLineInfo = w.v_Line;
  sms_Trace("IP_SMS_WAITIING_IND[TypeMsg[%d]v_Line[%d]IconStatus[%d]SendStep[%d]Mode[%d]", w.v_TypeMsgWaiting, w.v_Line,
            w.v_IconStatus, w.v_MsgSendStep, w.v_ModeWaitingInd);
  // Step, mode and line are kept for all types; the message count and the icon change for type 0
  // alone.
  if (w.v_TypeMsgWaiting != 0) return;
  gv_SmsNbMsgWaiting = w.v_NbMsgWaiting;
  // States 0 to 3 are stored as 1 to 4; a larger one, such as 7, becomes SMS_VOICE_MAIL_ICON_OFF.
  gv_SmsVoiceMailIconStatus = w.v_IconStatus <= 3 ? static_cast<u8>(w.v_IconStatus + 1) : u8{SMS_VOICE_MAIL_ICON_OFF};
  sms_Trace("IP_SMS_WAITIING_IND[gv_SmsVoiceMailIconStatus%d]", gv_SmsVoiceMailIconStatus);
}

void StatusReport(const t_spm_StatusReportTPDU& r) {
  const t_spm_AbsoluteTime& t = r.u_DT.s_AbsTime;
  // The time fields hold up to two characters and may have no terminator, so the length is
  // measured and given to "%.*s".
  auto F = [](const char* p) { return std::string_view(p, strnlen(p, 2)); };
  char al_Date[16], al_Time[16];
  // The century is fixed: "24", "03" and "09" give "2024/03/09", ten characters in a buffer of 16.
  std::snprintf(al_Date, sizeof al_Date, "%s%.*s%s%.*s%s%.*s", "20", static_cast<int>(F(t.a_Year).size()), t.a_Year, "/",
                static_cast<int>(F(t.a_Month).size()), t.a_Month, "/", static_cast<int>(F(t.a_Day).size()), t.a_Day);
  std::snprintf(al_Time, sizeof al_Time, "%.*s%s%.*s%s%.*s", static_cast<int>(F(t.a_Hour).size()), t.a_Hour, ":",
                static_cast<int>(F(t.a_Minute).size()), t.a_Minute, ":", static_cast<int>(F(t.a_Second).size()),
                t.a_Second);
  std::snprintf(ga_StatusReport, sizeof ga_StatusReport, "%.22s\n%s\n%s\n%s", r.s_RecipAdd.a_PhoneNumber,
                sms_StatusWord(r.v_PreviousMsgStatus), al_Date, al_Time);
}

void Services(const t_spm_AppiSmsServicesInd& s) {
  sms_Trace("SMS service init");
  sms_Trace("read %02X write %02X param %02X", s.a_AccConditions[0], s.a_AccConditions[1], s.a_AccConditions[2]);
  // Just these two values set the flag; another one leaves it unchanged.
  if (s.a_AccConditions[5] == 0x42 || s.a_AccConditions[5] == 0x82) gv_SmsInitEnd = true;
  const t_spm_Smsp& p = s.s_Smsp;
  // An empty number keeps the service centre already held. Otherwise 21 bytes go into the cleared
  // 22, so the last one stays zero as terminator.
  if (p.s_ServCentAdd.a_PhoneNumber[0] != 0) {
    std::memset(ga_ServiceCentreNumber, 0, sizeof ga_ServiceCentreNumber);
    std::memcpy(ga_ServiceCentreNumber, p.s_ServCentAdd.a_PhoneNumber, 21);
  }
  u8 al_Zero[sizeof p] = {};
  // An all-zero parameter record is ignored; its clear indicator bits would otherwise make the
  // zeros below count as real settings.
  if (std::memcmp(&p, al_Zero, sizeof p) == 0) return;
  if (p.s_ParamIndicators & SPM_PI_VP) {
    gv_SmsValidTimePeriodIndex = 4;
  } else {
    spm2_41EncodeTimeInfo(&p.u_VP, SPM_TIME_RELATIVE, &gv_SmsValidTimePeriod);
    // The octet is a GSM relative validity period: 11 is (11 + 1) * 5 = 60 minutes, 71 is 360
    // minutes, 167 is 12 hours plus 24 half hours, and 173 is 173 - 166 = 7 days. Other values
    // share index 4 with an absent period.
    switch (gv_SmsValidTimePeriod) {
      case 11: gv_SmsValidTimePeriodIndex = 0; break;
      case 71: gv_SmsValidTimePeriodIndex = 1; break;
      case 167: gv_SmsValidTimePeriodIndex = 2; break;
      case 173: gv_SmsValidTimePeriodIndex = 3; break;
      default: gv_SmsValidTimePeriodIndex = 4; break;
    }
    sms_Trace("gv_SmsValidTimePeriod = %d", gv_SmsValidTimePeriod);
  }
  if (p.s_ParamIndicators & SPM_PI_PID)
    gvSmsSubmitMessageType = 0;
  else
    spm2_39EncodePID(&p.s_PID, &gvSmsSubmitMessageType);
}
}  // namespace

void sms0_3ip(u32 v_inparam, const t_mcc* pp_Mcc) {
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  if (pl_Msg == nullptr || pp_Mcc == nullptr) return;
  switch (pp_Mcc->v_attrib2) {
    case IP_SMS_STATUS_MSG:
      // The order matters: sms3_57InitMemCapVar may judge memory by this SIM count and by the used
      // phone slots that sms1_3MeInit publishes, so both must be set before it.
      gv_NbSimRecords = std::min<u8>(upv_Body<t_spm_AppiStatusMsgListInd>(pl_Msg).v_NbRecords, SPM_NB_SMS);
      sms1_3MeInit();
      sms3_57InitMemCapVar();
      sms2_UpdateLookFlag_4smsFull();
      break;
    case IP_SMS_MSG_RECEIVE_IND: Receive(upv_Body<t_spm_AppiReceiveMsgInd>(pl_Msg)); break;
    case IP_SMS_WAITING_IND: Waiting(upv_Body<t_spm_AppiWaitingInd>(pl_Msg)); break;
    case IP_SMS_STATUS_REPORT_RECEIVE_IND:
      StatusReport(upv_Body<t_spm_AppiReceiveMsgInd>(pl_Msg).u_MsgTPDU.s_StatusReport);
      break;
    case IP_SMS_SERVICE_IND: Services(upv_Body<t_spm_AppiSmsServicesInd>(pl_Msg)); break;
    default: sms_DevFail(__FILE__, __LINE__, pp_Mcc->v_attrib2); break;
  }
}
