// Requests to the SMS supervisor (send, save, transfer, delete, list
// status, set read, parameters, abort), their replies, and the composed
// message's packets turned into send and save requests.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dsc0mmi.h"
#include "kdx.h"
#include "lk8screen.h"
#include "look.h"
#include "sms7scr.h"
#include "smsint.h"
#include "smspick.h"
#include "smssend.h"
#include "unicode.h"

// Turns request codes from the MMI into messages for the supervisor process, and its replies into
// edit buffer text and global records. sms0_1bs picks a request by code and variant, and sms0_2rp
// takes the confirmation or error for the same code. A composed message is built once by the
// engine into gs_BnxBuildMsg, then sent or saved one packet per request, with the part index and
// the recipient kept in globals between calls. A failed send can leave its reply held in
// gs_SendMsgErr, from which a modified message is sent again. The last functions scroll the
// recipient's name on the sending screen, one step per timer run.
BUILDMSG gs_BnxBuildMsg;
const t_sms_Engine* gp_sms_Engine;
bool (*gp_sms_EngineStart)();
// The two indexes count differently. The send index starts at 1 and its 0 means "not built yet";
// the save index starts at 0, and that first value also triggers the build.
u8 gv_SmsMsgIndexForSend, gv_SmsMsgIndexForSave;
bool gv_RequestedBySgSMS, gv_isSendRetryMsg, gv_SmsMU_BuildMessageActive;
u16 gv_SmsCaseinWrite;
u16 gv_SmsDeleteAllMenuIndex;
t_SmsDynMenu gs_SmsDynMenu;
// The last full-size send error, held by a memory link of its own. Null when nothing is held;
// sms1_ReleaseSendErr gives the link back.
t_spm_AppiSendMsgErr* gs_SendMsgErr;
t_sms_cause gs_SmsSendMsgErrCause;
char txt_name_dsp[SMS_NAME_DSP];

namespace {
// The phonebook's name of the recipient gv_SmsSendNameFor (none: 0xFF) and
// the message number kept over the look-up.
char ga_SmsSendName[SMS_NAME_DSP];
u8 gv_SmsSendNameFor = 0xFF;
char ga_SmsNumberKept[sizeof gv_SmsPhoneNumber];
// Longest texts without their terminator: the buffers they fill have at least one more byte, which
// stays or is set to zero.
enum : u8 { DIGITS_MAX = 21, ALPHA_MAX = 50, TEXT_MAX = 242 };
enum : u8 { DCS_UCS2_CLASS1 = 0x19, VPF_RELATIVE = 2 << 3, NO_PID = 255 };

template <typename T>
bool Send(u16 vp_Op, const T& rp_Body, u16 vp_Length = sizeof(T)) {
  return rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SPM), vp_Op, rp_Body, vp_Length);
}

// A header-only or short request: vp_Length bytes, the bytes after the
// header given.
bool SendShort(u16 vp_Op, u16 vp_Length, std::initializer_list<u8> vp_Bytes = {}) {
  // Zeroed first, so bytes the caller does not list go out as zero. The body has room for four
  // bytes, so vp_Bytes must not list more; a length of 16 is the 12-byte header plus this whole
  // body.
  struct {
    t_upv_AppiMsgHeader s_Header;
    u8 a_Body[4];
  } b{};
  std::copy(vp_Bytes.begin(), vp_Bytes.end(), b.a_Body);
  return rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SPM), vp_Op, b, vp_Length);
}

// An address this module writes: digits (21 at most), configuration 0,
// the type left to the supervisor.
void Number(t_upv_ShortPhoneNumber* pp_To, const char* pp_Digits) {
  std::memset(pp_To, 0, sizeof *pp_To);
  pp_To->v_TonNpi = SMS_TONNPI_FROM_DIGITS;
  pp_To->v_Config = UPV_CONFIG_RECOMPUTE;
  // The record was cleared above, so a shorter number ends in zeros. A null pointer leaves an
  // empty address, which the save requests use on purpose.
  if (pp_Digits != nullptr) std::memcpy(pp_To->a_PhoneNumber, pp_Digits, strnlen(pp_Digits, DIGITS_MAX));
}

void EditBuffer(const char* pp_Text) {
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(pp_Text);
}

// Cause select and cause of an error reply (the two bytes after the
// 12-byte header).
void ErrorText(u16 vp_Op, const t_MsgHeader* pp_Reply, bool vp_Second = false) {
  const u8* b = reinterpret_cast<const u8*>(pp_Reply);
  // Each byte is read only if the reply is long enough to hold it: a 13-byte reply gives a select
  // and cause 0, a bare 12-byte header gives 0 for both.
  const u8 vl_Select = pp_Reply->v_Length > 12 ? b[12] : u8{0};
  const u8 vl_Cause = pp_Reply->v_Length > 13 ? b[13] : u8{0};
  const char* t = lk2_13ErrorText(vp_Op, vl_Select, vl_Cause, SG_SMS);
  if (vp_Second) {
    // The second form writes at position 2 without initialising the edit buffer first, unlike
    // EditBuffer.
    lk3_1SetEditBufferPosition(2);
    lk3_2WriteEditBuffer(t);
  } else {
    EditBuffer(t);
  }
}

// The packet's TPDU walked; its coding as the supervisor's alphabet.
u8 Alphabet(u8 vp_Dcs) {
  if (vp_Dcs == DCS_UCS2_CLASS1) return UPV_ALPHABET_UCS2;
  t_spm_DataCodingScheme d{};
  spm2_12DecodeDCS(vp_Dcs, &d, 0);
  // Whatever is neither UCS2 nor 8-bit is treated as the GSM alphabet, so the caller gets one of
  // three values.
  return d.v_Alphabet == UPV_ALPHABET_UCS2 || d.v_Alphabet == UPV_ALPHABET_8BIT ? d.v_Alphabet
                                                                                 : u8{UPV_ALPHABET_GSM};
}

// The packet's length octet and user data as the request's raw user data;
// false when the packet is no TPDU.
bool ConvBuildMessage(const SMS_PACKET* pp_Packet, u8 vp_Alphabet, char* pp_UserData, t_sms_Tpdu* pp_Fields) {
  // Result layout: byte 0 is the length octet, the user data follows from byte 1, and the rest is
  // zero.
  std::memset(pp_UserData, 0, SPM_UD_MAX);
  if (!sms_ParseTpdu(pp_Packet->a_Tpdu, SMS_PACKET_TPDU, pp_Fields)) return false;
  const u8 vl_Octets = spm4_010UdOctets(vp_Alphabet, pp_Fields->v_Udl);
  // The length octet counts septets for 7-bit text, so it is turned into octets before it is
  // compared: 160 septets fill 140 octets. The data must lie within what the packet holds and
  // leave one byte of the buffer for the length octet.
  if (vl_Octets > pp_Fields->v_UdOctets || vl_Octets > SPM_UD_MAX - 1) return false;
  pp_UserData[0] = static_cast<char>(pp_Fields->v_Udl);
  std::memcpy(pp_UserData + 1, pp_Fields->p_Ud, vl_Octets);
  return true;
}

// The packet's TPDU fields and its user data in the request's coding; false
// (with a device report) when the packet cannot be taken.
bool TakePacket(const SMS_PACKET* pp_Packet, char* pp_UserData, t_sms_Tpdu* pp_Fields, u8* pp_Alphabet) {
  // Parsed here first because the alphabet comes from the packet's coding octet, and
  // ConvBuildMessage needs the alphabet to work out the size. On success p_Ud in the fields points
  // into the packet itself, so the fields must not outlive it.
  if (!sms_ParseTpdu(pp_Packet->a_Tpdu, SMS_PACKET_TPDU, pp_Fields)) {
    SMS_DEVFAIL(pp_Packet->a_Tpdu[0]);
    return false;
  }
  *pp_Alphabet = Alphabet(pp_Fields->v_Dcs);
  if (!ConvBuildMessage(pp_Packet, *pp_Alphabet, pp_UserData, pp_Fields)) {
    SMS_DEVFAIL(pp_Fields->v_Udl);
    return false;
  }
  return true;
}

const SMS_PACKET_LIST* Nth(u8 vp_Index) {
  // Index 0 gives the head of the chain. An index past the end gives null, which callers must
  // check.
  const SMS_PACKET_LIST* p = gs_BnxBuildMsg.pTpdu;
  for (u8 k = 0; k < vp_Index && p != nullptr; ++k) p = p->p_Next;
  return p;
}

// Has the engine build the composed message; more than 12 parts are cut
// to 12, each announcing 12.
bool BuildChain() {
  // The old result is cleared before the engine fills it, so a failed build leaves no chain from
  // an earlier message behind.
  gs_BnxBuildMsg = {};
  if (gp_sms_Engine == nullptr || !gp_sms_Engine->BuildMessage(&gs_BnxBuildMsg) || gs_BnxBuildMsg.pTpdu == nullptr) {
    SMS_DEVFAIL(0);
    return false;
  }
  // With 15 parts, Total becomes 12 and the first 12 packets are rewritten to announce 12;
  // otherwise the receiver would wait for parts 13 to 15. The chain itself keeps its extra nodes,
  // so code that walks it has to stop at Total and not rely on p_Next alone.
  if (gs_BnxBuildMsg.Total > SMS_MAX_BUILD_PARTS) {
    gs_BnxBuildMsg.Total = SMS_MAX_BUILD_PARTS;
    SMS_PACKET_LIST* p = gs_BnxBuildMsg.pTpdu;
    for (u8 k = 0; k < SMS_MAX_BUILD_PARTS && p != nullptr; ++k, p = p->p_Next) {
      t_sms_Tpdu f;
      // Octet 4 of the user data: the total of an 8-bit concatenation
      // element at the start of the header.
      if (sms_ParseTpdu(p->s_Packet.a_Tpdu, SMS_PACKET_TPDU, &f) && f.v_HasUdh && f.v_UdOctets > 4 &&
          f.p_Ud[1] == 0x00)
        p->s_Packet.a_Tpdu[f.p_Ud - p->s_Packet.a_Tpdu + 4] = SMS_MAX_BUILD_PARTS;
    }
  }
  gv_SmsMU_BuildMessageActive = true;
  return true;
}

// Called once the last part has been handed over, because parts are read from the engine's chain
// until then. The save path also aborts the engine's client; the send path does not.
void DestroyBuilt(bool vp_Abort) {
  if (gp_sms_Engine == nullptr) return;
  gp_sms_Engine->DestroyMessage();
  if (vp_Abort) gp_sms_Engine->ClientAbort();
}

const char* CurrentDestination() {
  // TotalNumber doubles as the index of the current recipient, so 0 is a valid entry. An index
  // outside the table gives an empty string instead of a read past its end.
  return gs_MultiDest.TotalNumber < SMS_MULTI_DEST ? gs_MultiDest.User[gs_MultiDest.TotalNumber] : "";
}

// The recipient as the sending screen shows it.
const char* ShownDestination() {
  // A found name counts only for the recipient it was looked up for. When the index has moved on,
  // or the look-up gave no usable name, the number is shown.
  if (gv_SmsSendNameFor == gs_MultiDest.TotalNumber && ga_SmsSendName[0] != 0) return ga_SmsSendName;
  return CurrentDestination();
}

// Hands over one part per call. The chain is built when the index is 0, which then becomes 1;
// moving on to later parts is not done here, so the index must be advanced between calls.
void SendComposed() {
  sms_Trace("BSRP_SMS_SEND_MSG");
  sms_Trace("gv_SmsMsgIndexForSend(%d)", gv_SmsMsgIndexForSend);
  sms_Trace("gs_MultiDest.TotalNumber(%d)", gs_MultiDest.TotalNumber);
  if (gv_SmsMsgIndexForSend == 0) {
    if (!BuildChain()) return;
    gv_SmsMsgIndexForSend = 1;
    SmsSendingSliding = 1;  // the sending screen's sliding layout
  }
  sms_Trace("Index(%d) TotalMsg(%d) TotalNum(%d)", gv_SmsMsgIndexForSend, gs_BnxBuildMsg.Total,
            gs_MultiDest.TotalNumber);
  const SMS_PACKET_LIST* p = Nth(static_cast<u8>(gv_SmsMsgIndexForSend - 1));
  // Both tests are needed: the chain may end early, or it may be longer than Total after the cut
  // to 12 parts.
  if (p == nullptr || gv_SmsMsgIndexForSend > gs_BnxBuildMsg.Total) {
    SMS_DEVFAIL(gv_SmsMsgIndexForSend);
    return;
  }
  // The flag marks the final part, for example index 3 of 3. sms1_BuildSendReq uses it to ask for
  // a delivery report once per message.
  sms1_0SendMsg(&p->s_Packet, gs_BnxBuildMsg.Total == gv_SmsMsgIndexForSend, CurrentDestination());
  // Filled afresh for each part, which also undoes any rotation left by the scrolling. One byte
  // fewer than the size is copied, so the text stays terminated.
  std::memset(txt_name_dsp, 0, sizeof txt_name_dsp);
  std::memcpy(txt_name_dsp, ShownDestination(), strnlen(ShownDestination(), sizeof txt_name_dsp - 1));
  if (gp_sms_Engine != nullptr) gp_sms_Engine->DisplaySendingNum(gv_SmsMsgIndexForSend, gs_BnxBuildMsg.Total);
  // The packet has already been copied into the request, so the engine's message can go once the
  // last part is out.
  if (p->p_Next == nullptr || gv_SmsMsgIndexForSend == gs_BnxBuildMsg.Total) DestroyBuilt(false);
  gv_RequestedBySgSMS = true;
}

// With three parts the index runs over 0, 1 and 2. Index 0 builds the chain, and at index 2 the
// test 2 + 1 >= 3 destroys it.
void SaveComposed() {
  if (gv_SmsMsgIndexForSave == 0 && !BuildChain()) return;
  const SMS_PACKET_LIST* p = Nth(gv_SmsMsgIndexForSave);
  if (p == nullptr || gv_SmsMsgIndexForSave >= gs_BnxBuildMsg.Total) {
    SMS_DEVFAIL(gv_SmsMsgIndexForSave);
    return;
  }
  sms1_1SaveMsg(&p->s_Packet);
  if (p->p_Next == nullptr || gv_SmsMsgIndexForSave + 1 >= gs_BnxBuildMsg.Total) DestroyBuilt(true);
}

// Variant 0 deletes the selected entry, 1 the first used SIM position, 2 and 3 the first entry of
// the inbox or the outbox. The last two take one message per call and keep its menu index in
// gv_SmsDeleteAllMenuIndex. Other variants send nothing.
void Delete(u8 vp_Variant) {
  gv_MeMemCapaExceeded = 0;
  u16 vl_Pos = SMS_NO_POS;
  switch (vp_Variant) {
    case 0:
      vl_Pos = sms3_43GetSimAbsPos(static_cast<u8>(gs_SmsDynMenu.v_SelectedIndex), gv_SmsListType == SMS_LIST_OUTBOX);
      break;
    case 1: vl_Pos = sms3_48GetFirstUsedSimAbsPos(); break;
    case 2:
    case 3: {
      u16 vl_Index = 0;
      if (sms3_61GetSimFirstMenuIndexAndAbsPosByMenuId(vp_Variant == 2 ? SMS_LIST_INBOX : SMS_LIST_OUTBOX, &vl_Index,
                                                        &vl_Pos))
        gv_SmsDeleteAllMenuIndex = vl_Index;
      break;
    }
    default: return;
  }
  // SIM positions run from 1 to SPM_NB_SMS. A bad one is still sent, as 255, so that the refusal
  // comes back as an error reply and sms0_2rp shows it.
  if (vl_Pos == 0 || vl_Pos > SPM_NB_SMS) {
    SMS_DEVFAIL(vl_Pos);  // none: the supervisor refuses 255
    vl_Pos = 255;
  }
  sms1_16DeleteMsg(vl_Pos);
}

// ---------------------------------------------------------------- replies

void SendCnf() {
  // The flag stays set while the recipient index is above 0 and drops with a confirmation for
  // entry 0.
  if (gs_MultiDest.TotalNumber == 0) gv_RequestedBySgSMS = false;
}

void KeepSendErr(u32 vp_Message) {
  // The earlier message is released before the pointer is overwritten, otherwise its link would be
  // lost. The new link keeps the reply readable after this handler returns.
  sms1_ReleaseSendErr();
  gs_SendMsgErr = rtk_U32ToPtr<t_spm_AppiSendMsgErr>(vp_Message);
  RtkLinkMemory(gs_SendMsgErr);
}

void SendErr(u32 vp_Message, const t_MsgHeader* pp_Msg) {
  const auto e = upv_Body<t_spm_AppiSendMsgErr>(pp_Msg);
  // These two causes get a screen of their own. A modified message shows the new destination and
  // text first; both then show the alpha identifier, or the plain error text when there is none.
  if (e.v_CauseSelect == SMS_CAUSE_SELECT_CC &&
      (e.v_Cause == SMS_CAUSE_CC_NOT_ALLOWED || e.v_Cause == SMS_CAUSE_CC_MODIFIED)) {
    lk3_0InitEditBuffer();
    if (e.v_Cause == SMS_CAUSE_CC_MODIFIED) {
      const t_spm_SubmitMessageTPDU& s = e.u_MsgTPDU.s_Submit;
      // One byte longer than the address field and zeroed, so a number that fills the field is
      // still terminated.
      char al_Dest[sizeof s.s_DestAdd.a_PhoneNumber + 1] = {};
      std::memcpy(al_Dest, s.s_DestAdd.a_PhoneNumber, sizeof s.s_DestAdd.a_PhoneNumber);
      lk3_2WriteEditBuffer(al_Dest);
      char al_Basic[SPM_UD_MAX], al_Text[SPM_UD_MAX];
      t_spm_ConcatInfo sl_Concat;
      // Set empty first: if the user data cannot be decoded, an empty text is written and not an
      // uninitialised buffer.
      al_Text[0] = 0;
      if (spm4_100DecodeUDHAndUDInBasicFormat(reinterpret_cast<const u8*>(s.a_UserData), SPM_UD_MAX,
                                              s.s_DCS.v_Alphabet, SPM_UD_BASIC, s.v_BitFieldByte1 & SPM_B1_UDHI,
                                              &sl_Concat, al_Basic, 0))
        sms_BasicToText(al_Basic, s.s_DCS.v_Alphabet, al_Text, sizeof al_Text);
      lk3_1SetEditBufferPosition(2);
      lk3_2WriteEditBuffer(al_Text);
    }
    char al_Alpha[TEXT_MAX + 1] = {};
    if (e.s_AlphaId.v_Presence != 0) {
      std::memcpy(al_Alpha, e.s_AlphaId.a_AlphaId, strnlen(e.s_AlphaId.a_AlphaId, TEXT_MAX));
      // Trailing blanks are cut, so "ABC  " becomes "ABC". An identifier made of blanks alone
      // becomes empty and falls back to the error text below.
      for (size_t n = std::strlen(al_Alpha); n > 0 && al_Alpha[n - 1] == ' '; --n) al_Alpha[n - 1] = 0;
    }
    lk3_1SetEditBufferPosition(2);
    lk3_2WriteEditBuffer(al_Alpha[0] != 0
                             ? al_Alpha
                             : lk2_13ErrorText(APPI_SMS_SEND_MSG_ERR, e.v_CauseSelect, e.v_Cause, SG_SMS));
  } else {
    gs_SmsSendMsgErrCause = {};
    gs_SmsSendMsgErrCause.v_CauseSelect = e.v_CauseSelect;
    gs_SmsSendMsgErrCause.v_Cause = e.v_Cause;
    const char* t = lk2_13ErrorText(APPI_SMS_SEND_MSG_ERR, e.v_CauseSelect, e.v_Cause, SG_SMS);
    std::memcpy(gs_SmsSendMsgErrCause.a_Text, t, strnlen(t, TEXT_MAX));
    EditBuffer(gs_SmsSendMsgErrCause.a_Text);
  }
  // A shorter reply is not kept, because sms1_2SmsSendModified later reads the whole record out of
  // the held memory.
  if (pp_Msg->v_Length >= sizeof(t_spm_AppiSendMsgErr)) KeepSendErr(vp_Message);
  gv_RequestedBySgSMS = false;
}

void ReadParamCnf(const t_MsgHeader* pp_Msg) {
  const auto c = upv_Body<t_spm_AppiSaveParamReqReadParamCnf>(pp_Msg);
  // A set indicator bit means the parameter is absent. The service centre number already in use is
  // then left as it is.
  if (c.s_Smsp.s_ParamIndicators & SPM_PI_SCA) return;
  std::memset(ga_ServiceCentreNumber, 0, sizeof ga_ServiceCentreNumber);
  std::memcpy(ga_ServiceCentreNumber, c.s_Smsp.s_ServCentAdd.a_PhoneNumber,
              strnlen(c.s_Smsp.s_ServCentAdd.a_PhoneNumber, sizeof ga_ServiceCentreNumber - 1));
  EditBuffer(ga_ServiceCentreNumber);
}

// A short answer leaves the rest of the record zero.
void ReadMsgCnf(const t_MsgHeader* pp_Msg) { gs_ReadMsgCnf = upv_Body<t_spm_AppiReadMsgCnf>(pp_Msg); }

void ProfileCnf(const t_MsgHeader* pp_Msg) {
  struct t_Cnf {
    t_upv_AppiMsgHeader s_Header;
    t_spm_Smsp s_Smsp;
  };
  const t_spm_Smsp s = upv_Body<t_Cnf>(pp_Msg).s_Smsp;
  t_Sms_ProfileInfo& p = gs_Sms_ProfileInfo;
  p = {};
  p.v_Alphabet = s.v_Alphabet;
  const u8* a = reinterpret_cast<const u8*>(s.a_AlphaId);
  // A first byte of 0x80 to 0x82 marks a UCS2-coded identifier. Such text can hold zero bytes, as
  // in 0x80 0x00 0x41, where strnlen would stop after one byte, so the full field length is passed
  // instead.
  const bool vl_Ucs2 = a[0] >= 0x80 && a[0] <= 0x82;
  const u16 vl_In = vl_Ucs2 ? u16{SPM_ALPHA_MAX} : static_cast<u16>(strnlen(s.a_AlphaId, SPM_ALPHA_MAX));
  if (vl_In > 0) UI_ConvertAlphaIDToUTF8(reinterpret_cast<utf8*>(p.a_AlphaId), a, ALPHA_MAX, vl_In);
  p.a_AlphaId[ALPHA_MAX] = 0;
  std::memcpy(p.a_ServCentAdd, s.s_ServCentAdd.a_PhoneNumber, strnlen(s.s_ServCentAdd.a_PhoneNumber, DIGITS_MAX));
  std::memcpy(p.a_DestAdd, s.s_DestAdd.a_PhoneNumber, strnlen(s.s_DestAdd.a_PhoneNumber, DIGITS_MAX));
  // The indicator bits say "absent", so PID and validity are encoded only when their bit is clear.
  // Otherwise the fields keep the zero set at the top.
  if (!(s.s_ParamIndicators & SPM_PI_PID)) spm2_39EncodePID(&s.s_PID, &p.v_PID);
  p.v_ParamIndicators = s.s_ParamIndicators & SPM_PI_VP;
  if (!(s.s_ParamIndicators & SPM_PI_VP)) {
    // Seven bytes is the size of an absolute time; the relative form used here needs the first one
    // only.
    u8 al_Coded[7];
    spm2_41EncodeTimeInfo(&s.u_VP, SPM_TIME_RELATIVE, al_Coded);
    p.v_SmsValidTimePeriod = al_Coded[0];
  }
  p.v_SmsValidTimePeriodIndex = sms2_52GetValidityPeriod();
}

void SaveCnf(const t_MsgHeader* pp_Msg) {
  const u8 vl_Pos = upv_Body<t_spm_AppiPosInSimErr>(pp_Msg).v_CauseSelect;  // the confirmed position
  // Positions count from 1 and the record images from 0: position 5 is a_spm_RecordImage[4]. A
  // record still marked free has nothing to put in the menu table.
  if (vl_Pos == 0 || vl_Pos > SPM_NB_SMS || a_spm_RecordImage[vl_Pos - 1].v_Status == SPM_FREE) {
    SMS_DEVFAIL(vl_Pos);
    return;
  }
  // The supervisor may have indexed it already: one entry only.
  if (sms3_66GetMenuIndexByAbsPosLocationListType(vl_Pos, SMS_LOC_SIM, false) != 255 ||
      sms3_66GetMenuIndexByAbsPosLocationListType(vl_Pos, SMS_LOC_SIM, true) != 255)
    return;
  sms3_01SmsInsertMsgIntoMenuTable(&a_spm_RecordImage[vl_Pos - 1], vl_Pos, SMS_LOC_SIM);
}
}  // namespace

void sms4_SendNameSearch() {
  // The look-up borrows gv_SmsPhoneNumber, so its content is set aside here and put back by
  // sms4_SendNamePut. The two must be called in pairs: a second search before the put would keep
  // the borrowed number in place of the original one.
  std::memcpy(ga_SmsNumberKept, gv_SmsPhoneNumber, sizeof ga_SmsNumberKept);
  std::memset(gv_SmsPhoneNumber, 0, sizeof gv_SmsPhoneNumber);
  std::snprintf(gv_SmsPhoneNumber, sizeof gv_SmsPhoneNumber, "%s", CurrentDestination());
  gv_SmsName[0] = 0;
  ga_SmsSendName[0] = 0;
  gv_SmsSendNameFor = 0xFF;
}

void sms4_SendNamePut() {
  const size_t n = strnlen(gv_SmsName, sizeof gv_SmsName);
  // A name that does not fit the band's text is not cut: the number is shown.
  if (n < sizeof ga_SmsSendName) {
    std::memcpy(ga_SmsSendName, gv_SmsName, n);
    ga_SmsSendName[n] = 0;
  }
  // Marked as looked up even when the name is empty or too long; ShownDestination then sees the
  // empty name and shows the number.
  gv_SmsSendNameFor = gs_MultiDest.TotalNumber;
  std::memcpy(gv_SmsPhoneNumber, ga_SmsNumberKept, sizeof gv_SmsPhoneNumber);
}

// ---------------------------------------------------------------- builders

bool sms1_0SendMsg(const SMS_PACKET* pp_Packet, bool vp_Last, const char* pp_Destination) {
  t_spm_AppiSendMsgReq r{};
  if (!sms1_BuildSendReq(pp_Packet, vp_Last, pp_Destination, &r)) return false;
  const bool vl_Sent = Send(APPI_SMS_SEND_MSG_REQ, r);
  // Reached only when the request could be built. A packet that is refused leaves the kept send
  // error untouched.
  sms1_ReleaseSendErr();
  return vl_Sent;
}

bool sms1_BuildSendReq(const SMS_PACKET* pp_Packet, bool vp_Last, const char* pp_Destination,
                       t_spm_AppiSendMsgReq* pp_Req) {
  t_spm_AppiSendMsgReq& r = *pp_Req;
  r = {};
  t_spm_SubmitMessageTPDU& s = r.u_MsgTPDU.s_Submit;
  t_sms_Tpdu f;
  u8 vl_Alphabet = 0;
  // The user data is written straight into the request, so on failure the caller must not send the
  // partly filled record.
  if (!TakePacket(pp_Packet, s.a_UserData, &f, &vl_Alphabet)) return false;
  r.v_RestrictionCmd = 3;
  r.v_BearerType = 0;
  r.v_MessageStatus = SPM_TO_BE_SENT;
  // The configured centre comes first and ga_SCAddrOnce stands in when it is empty. For a reply,
  // the centre of the received message replaces both if that message carries the reply path bit
  // and its address decodes to at least one digit.
  const char* pl_Sc = ga_ServiceCentreNumber[0] != 0 ? ga_ServiceCentreNumber : ga_SCAddrOnce;
  t_upv_ShortPhoneNumber sl_ReplySc{};
  if (gv_SmsCaseinWrite & SMS_CASE_REPLY) {
    // A reference into the read buffer: a retry clears the reply path bit in the stored message
    // itself. This attempt and later ones then use the usual centre.
    u8& vl_First = ga_SmsReadBuf[0].a_Tpdu[0];
    if (gv_isSendRetryMsg && (vl_First & SPM_B1_RP)) {
      sms_Trace("RP Response Error!!");
      vl_First = static_cast<u8>(vl_First & ~SPM_B1_RP);
    }
    sms_Trace("REPLY_MSG MTI = [%d]", vl_First & 3);
    if ((vl_First & SPM_B1_RP) &&
        spm2_14DecodeScAddress(ga_SmsReadBuf[0].a_Sca, SMS_PACKET_SCA, &sl_ReplySc) != 0 &&
        sl_ReplySc.a_PhoneNumber[0] != 0) {
      sl_ReplySc.a_PhoneNumber[DIGITS_MAX] = 0;
      pl_Sc = sl_ReplySc.a_PhoneNumber;
    }
  }
  Number(&r.s_ServCentAdd, pl_Sc);
  // The octet is composed anew, and the header flag is the one bit taken from the packet. It must
  // match the user data, or the receiver would show the header as text. The report bit is set on
  // the last part only, so three parts ask for one report.
  s.v_BitFieldByte1 = static_cast<u8>((sms2_53GetReplyPath() ? SPM_B1_RP : 0) | (f.v_Mti & SPM_B1_UDHI) |
                                      (vp_Last && sms2_54GetDeliveryReport() ? SPM_B1_SRR : 0) | VPF_RELATIVE);
  s.v_MsgRef = 255;
  Number(&s.s_DestAdd, pp_Destination);
  spm2_11DecodePID(gvSmsSubmitMessageType, &s.s_PID);
  sms_Trace("gvSmsSubmitMessageType = %d when send", gvSmsSubmitMessageType);
  s.s_DCS = {vl_Alphabet, UPV_NO_CLASS};
  sms2_3GetRelativeTime(&s.u_VP.s_RelTime);
  // Left empty because a part's concatenation header already travels inside the raw user data.
  s.s_ConcatInfo = {};
  return true;
}

bool sms1_2SmsSendModified(const t_spm_AppiSendMsgErr* pp_Err) {
  if (pp_Err == nullptr) {
    SMS_DEVFAIL(0);
    return false;
  }
  t_spm_AppiSendMsgReq r{};
  r.v_RestrictionCmd = 4;
  r.v_BearerType = 0;
  r.v_MessageStatus = pp_Err->v_MessageStatus;
  // Centre and TPDU go back exactly as the error reply gave them. They are copied into the
  // request, so the held reply may be released once this returns.
  r.s_ServCentAdd = pp_Err->s_ServCentAdd;
  r.u_MsgTPDU = pp_Err->u_MsgTPDU;
  return Send(APPI_SMS_SEND_MSG_REQ, r);
}

bool sms1_1SaveMsg(const SMS_PACKET* pp_Packet) {
  t_spm_AppiSaveMsgReq r{};
  t_spm_SubmitMessageTPDU& s = r.u_MsgTPDU.s_Submit;
  t_sms_Tpdu f;
  u8 vl_Alphabet = 0;
  if (!TakePacket(pp_Packet, s.a_UserData, &f, &vl_Alphabet)) return false;
  r.v_PosInSim = 0;
  r.v_MessageStatus = SPM_TO_BE_SENT;
  // A saved draft carries neither a centre nor a destination; both addresses are left empty.
  Number(&r.s_ServCentAdd, nullptr);
  s.v_BitFieldByte1 =
      static_cast<u8>((sms2_53GetReplyPath() ? SPM_B1_RP : 0) | (f.v_Mti & SPM_B1_UDHI) | VPF_RELATIVE);
  s.v_MsgRef = 255;
  Number(&s.s_DestAdd, nullptr);
  s.s_PID = {NO_PID, NO_PID};
  s.s_DCS = {vl_Alphabet, UPV_NO_CLASS};
  s.u_VP.s_RelTime = {0, 0, 3, 0};
  t_SmsUdhDecode d{};
  // The concatenation record is filled only for a real multi-part message, so a header announcing
  // one part is saved as a single message. The reference is narrowed to its low byte: 0x1234 would
  // be kept as 0x34.
  if (f.v_HasUdh && sms2_34DecodeSmsUdh(&d, f.p_Ud) && d.v_ConcatPresent && d.v_ConcatTotal > 1)
    s.s_ConcatInfo = {1, static_cast<u8>(d.v_ConcatRef), d.v_ConcatTotal, d.v_ConcatSeq};
  sms_Trace("Flag : %d, Ref : %d, Max : %d, Seq : %d", s.s_ConcatInfo.v_ConcatFlag, s.s_ConcatInfo.v_ConcatMsgRef,
            s.s_ConcatInfo.v_MaxConcatMsg, s.s_ConcatInfo.v_ConcatSequencePos);
  return Send(APPI_SMS_SAVE_MSG_REQ, r);
}

bool sms1_10SaveClass0Msg() {
  t_spm_AppiReceiveMsgInd m;
  std::memcpy(&m, g_ReceivedClass0MsgAttributes, sizeof m);
  const t_spm_DeliverMessageTPDU& d = m.u_MsgTPDU.s_Deliver;
  t_spm_AppiSaveMsgReq r{};
  t_spm_DeliverMessageTPDU& o = r.u_MsgTPDU.s_Deliver;
  r.v_PosInSim = 0;
  r.v_MessageStatus = SPM_READ;
  r.s_ServCentAdd = m.s_ServCentAdd;
  // Only these three flags are carried over from the received message; the other bits of the octet
  // stay zero.
  o.v_BitFieldByte1 = d.v_BitFieldByte1 & (SPM_B1_RP | SPM_B1_UDHI | SPM_B1_SRR);
  o.s_OriAdd = d.s_OriAdd;
  o.s_PID = d.s_PID;
  o.s_DCS = {d.s_DCS.v_Alphabet, 0};
  o.u_SCTS = d.u_SCTS;
  o.s_ConcatInfo = d.s_ConcatInfo;
  char al_Text[SPM_UD_MAX] = {};
  // One byte less than the zeroed buffer is copied, so the text handed to the encoder is
  // terminated even when the user data fills its field.
  std::memcpy(al_Text, d.a_UserData, SPM_UD_MAX - 1);
  if (!spm4_005EncodeUDHAndUDFromBasicFormat(reinterpret_cast<u8*>(o.a_UserData), d.s_DCS.v_Alphabet,
                                             &d.s_ConcatInfo, al_Text)) {
    SMS_DEVFAIL(d.s_DCS.v_Alphabet);
    return false;
  }
  return Send(APPI_SMS_SAVE_MSG_REQ, r);
}

bool sms1_12SaveClass0MsgToMe() {
  t_spm_AppiReceiveMsgInd m;
  std::memcpy(&m, g_ReceivedClass0MsgAttributes, sizeof m);
  const t_spm_DeliverMessageTPDU& d = m.u_MsgTPDU.s_Deliver;
  // The kept indication holds its text decoded: encoded again as the SIM
  // save does, then as the packet of a SIM record.
  t_spm_RecordImage i{};
  i.v_Status = SPM_READ;
  i.s_ServCentAdd = m.s_ServCentAdd;
  t_spm_DeliverMessageTPDU& o = i.u_SmsTPDU.s_Deliver;
  o.v_BitFieldByte1 = d.v_BitFieldByte1 & (SPM_B1_RP | SPM_B1_UDHI | SPM_B1_SRR);
  o.s_OriAdd = d.s_OriAdd;
  o.s_PID = d.s_PID;
  o.s_DCS = {d.s_DCS.v_Alphabet, 0};
  o.u_SCTS = d.u_SCTS;
  o.s_ConcatInfo = d.s_ConcatInfo;
  char al_Text[SPM_UD_MAX] = {};
  std::memcpy(al_Text, d.a_UserData, SPM_UD_MAX - 1);
  SMS_PACKET sl_Packet;
  if (!spm4_005EncodeUDHAndUDFromBasicFormat(reinterpret_cast<u8*>(o.a_UserData), d.s_DCS.v_Alphabet,
                                             &d.s_ConcatInfo, al_Text) ||
      !sms03_17SpmMsgToSmsPacket(&i, &sl_Packet)) {
    SMS_DEVFAIL(d.s_DCS.v_Alphabet);
    return false;
  }
  // The write buffer is cleared only after both conversions have worked, so a failure leaves its
  // earlier content in place. sms3_40SaveMeMsg takes no packet argument, so the packet has to be
  // in entry 0 before the call.
  std::memset(ga_SmsWriteBuf, 0, sizeof ga_SmsWriteBuf);
  ga_SmsWriteBuf[0] = sl_Packet;
  return sms3_40SaveMeMsg(SPM_READ);
}

bool sms1_11TransferMsg(const SMS_PACKET* pp_Packet, u8 vp_Status) {
  sms_Trace("Transfer gv_SmsMsgIndexForSave[%d]", gv_SmsMsgIndexForSave);
  sms_Trace("gv_SmsTransferSaveStatus[%d]", vp_Status);
  // The status decides the message type: sent and to-be-sent are submit messages, read and
  // to-be-read are deliver messages. Other values are refused.
  const bool vl_Submit = vp_Status == SPM_SENT || vp_Status == SPM_TO_BE_SENT;
  if (!vl_Submit && vp_Status != SPM_READ && vp_Status != SPM_TO_BE_READ) {
    SMS_DEVFAIL(vp_Status);
    return false;
  }
  // {SC address, TPDU} as the supervisor's decoder reads them.
  u8 al_Pdu[SMS_PACKET_SCA + SMS_PACKET_TPDU];
  // The first octet is the address length, so 7 means 8 bytes are copied and the TPDU starts at
  // offset 8. A length that does not fit the field is replaced by a single zero octet, meaning no
  // address.
  const u8 vl_Sca = pp_Packet->a_Sca[0] < SMS_PACKET_SCA ? static_cast<u8>(pp_Packet->a_Sca[0] + 1) : u8{1};
  if (pp_Packet->a_Sca[0] >= SMS_PACKET_SCA) al_Pdu[0] = 0;
  else std::memcpy(al_Pdu, pp_Packet->a_Sca, vl_Sca);
  std::memcpy(al_Pdu + vl_Sca, pp_Packet->a_Tpdu, SMS_PACKET_TPDU);
  t_spm_Sms sl_Sms;
  spm2_5DecodeSms(al_Pdu, static_cast<u16>(vl_Sca + SMS_PACKET_TPDU), &sl_Sms, vp_Status, SPM_UD_RAW);
  const u8 vl_Mti = pp_Packet->a_Tpdu[0] & 3;
  // The type bits in the TPDU must agree with the status, 1 for submit and 0 for deliver.
  // Otherwise the decoded union would be saved as the wrong kind of message.
  if (sl_Sms.v_Status == SPM_FREE || vl_Mti != (vl_Submit ? 1 : 0)) {
    SMS_DEVFAIL(vl_Mti);
    return false;
  }
  t_spm_AppiSaveMsgReq r{};
  r.v_PosInSim = 0;
  if (vl_Submit) {
    r.v_MessageStatus = vp_Status;
    Number(&r.s_ServCentAdd, nullptr);
  } else {
    r.v_MessageStatus = SPM_READ;  // an unread message is kept read on the SIM
    r.s_ServCentAdd = sl_Sms.s_ServCentAdd;
  }
  r.u_MsgTPDU = sl_Sms.u_SmsTPDU;
  return Send(APPI_SMS_SAVE_MSG_REQ, r);
}

bool sms1_16DeleteMsg(u16 vp_Position) {
  // The position is cut to one byte, so callers pass a valid SIM position or 255.
  return SendShort(APPI_SMS_DELETE_MSG_REQ, 16, {static_cast<u8>(vp_Position)});
}

void sms1_17StatusMsgListReq(u8 vp_Mode, const t_MsgHeader* pp_Reply) {
  if (vp_Mode == SMS_MODE_SEND) SendShort(APPI_SMS_STATUS_MSG_LIST_REQ, 16, {1, sms2_2GetListStatus(gv_SmsListType)});
  else if (vp_Mode == SMS_MODE_ERROR && pp_Reply != nullptr) ErrorText(APPI_SMS_STATUS_MSG_LIST_ERR, pp_Reply);
}

void sms1_18SetNewMsgToStatusRead(u8 vp_Mode, u8 vp_Status, const t_MsgHeader* pp_Reply, const char* pp_Number) {
  if (vp_Mode == SMS_MODE_ERROR) {
    if (pp_Reply != nullptr) ErrorText(APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_ERR, pp_Reply, true);
    return;
  }
  if (vp_Mode != SMS_MODE_SEND) return;
  const u16 vl_Index = gs_SmsDynMenu.v_SelectedIndex;
  t_spm_AppiSetNewMsgToStatusReadReq r{};
  // A position outside the SIM range is sent as 0.
  const u16 vl_Pos = sms3_31GetAbsPosByStatus(vl_Index, gv_SmsListType, SMS_LOC_SIM, vp_Status);
  r.v_PosInSim = vl_Pos <= SPM_NB_SMS ? static_cast<u8>(vl_Pos) : u8{0};
  r.v_MenuId = gv_SmsListType;
  r.v_MenuIndex = vl_Index;
  sms3_56SetTobeReadSentListSim(gv_SmsListType, vl_Index, r.a_PosList,
                                gv_SmsListType == SMS_LIST_INBOX ? u8{SPM_TO_BE_READ} : u8{SPM_TO_BE_SENT});
  if (vp_Status != SPM_TO_BE_READ) Number(&r.s_DestAdd, pp_Number);
  // The position and list are gathered from the present state, so the local record image is
  // changed only after the request is built. That change does not wait for the reply, and an error
  // reply does not undo it.
  Send(APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_REQ, r);
  sms3_55ChangeStatusSimRecordImage(gv_SmsListType, vl_Index, vp_Status != SPM_TO_BE_READ ? pp_Number : nullptr);
}

void sms1_19SaveParam(u8 vp_Mode, const t_MsgHeader* pp_Reply) {
  if (vp_Mode == SMS_MODE_ERROR) {
    if (pp_Reply != nullptr) ErrorText(APPI_SMS_SAVE_PARAM_ERR, pp_Reply);
    return;
  }
  if (vp_Mode != SMS_MODE_SEND) return;
  const t_Sms_ProfileInfo& p = gs_Sms_ProfileInfo;
  t_spm_AppiSaveParamReqReadParamCnf r{};
  r.v_PosInSim = 1;
  r.v_DefaultParamId = 1;
  t_spm_Smsp& s = r.s_Smsp;
  u8* a = reinterpret_cast<u8*>(s.a_AlphaId);
  const u16 vl_Utf8 = static_cast<u16>(strnlen(p.a_AlphaId, sizeof p.a_AlphaId));
  const u16 n = vl_Utf8 == 0 ? 0
                             : UI_ConvertUTF8ToAlphaID(a, reinterpret_cast<const utf8*>(p.a_AlphaId), ALPHA_MAX,
                                                       vl_Utf8);
  // The conversion gets ALPHA_MAX as its limit, and the index is held to the same value, so the
  // terminator lands at byte 50 at the latest. An empty name gives n = 0 and an empty identifier.
  a[std::min<u16>(n, ALPHA_MAX)] = 0;
  s.v_Alphabet = a[0] >= 0x80 && a[0] <= 0x82 ? 2 : 1;
  s.s_ParamIndicators = SPM_PI_DCS;
  // An empty number sets its "absent" bit and leaves the address zero; a given one is filled in
  // with the bit left clear. This is the reverse of how ReadParamCnf reads the bits.
  auto Address = [&](t_upv_ShortPhoneNumber& rp_To, const char* pp_Digits, u8 vp_Absent) {
    if (pp_Digits[0] == 0) {
      s.s_ParamIndicators |= vp_Absent;
      return;
    }
    Number(&rp_To, pp_Digits);
    // Has to follow Number, which sets the type to be worked out from the digits.
    rp_To.v_TonNpi = UPV_TONNPI_NONE;
  };
  Address(s.s_ServCentAdd, p.a_ServCentAdd, SPM_PI_SCA);
  Address(s.s_DestAdd, p.a_DestAdd, SPM_PI_DEST);
  // Expands the one-byte relative period, the reverse of the encoding in ProfileCnf.
  spm2_13DecodeTimeInfo(&p.v_SmsValidTimePeriod, SPM_TIME_RELATIVE, &s.u_VP);
  sms_Trace("gv_SmsValidTimePeriod = %d", p.v_SmsValidTimePeriod);
  spm2_11DecodePID(p.v_PID, &s.s_PID);
  sms_Trace("gs_Sms_ProfileInfo.v_PID = %d when save", p.v_PID);
  Send(APPI_SMS_SAVE_PARAM_REQ, r);
}

void sms1_20Abort() { Send(APPI_SMS_ABORT_REQ, t_upv_AppiMsgHeader{}); }

void sms1_ReleaseSendErr() {
  // May be called when nothing is held. Clearing the pointer afterwards keeps a second call from
  // releasing the same memory again.
  if (gs_SendMsgErr == nullptr) return;
  RtkReleaseMemory(gs_SendMsgErr);
  gs_SendMsgErr = nullptr;
}

// ---------------------------------------------------------------- hooks

void sms0_1bs(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  // The first attribute is the request code and the second its variant, whose meaning depends on
  // the code: which delete, which save, or the status to set.
  const u16 vl_Code = pp_Mcc->v_attrib2, vl_Variant = pp_Mcc->v_attrib3;
  switch (vl_Code) {
    case BSRP_SMS_SEND_MSG:
      if (vl_Variant == SMS_SEND_COMPOSED) SendComposed();
      else if (vl_Variant == SMS_SEND_MODIFIED) sms1_2SmsSendModified(gs_SendMsgErr);
      // Must come after the modified send, which reads the held error reply. It also drops the
      // reply when the variant matches neither case.
      sms1_ReleaseSendErr();
      break;
    case BSRP_SMS_DELETE_MSG: Delete(static_cast<u8>(vl_Variant)); break;
    case BSRP_SMS_READ_MSG: break;  // read from the index and the record images
    case BSRP_SMS_STATUS_MSG_LIST: sms1_17StatusMsgListReq(SMS_MODE_SEND, nullptr); break;
    case BSRP_SMS_SET_NEW_MSG_TO_STATUS_READ:
      sms1_18SetNewMsgToStatusRead(SMS_MODE_SEND, static_cast<u8>(vl_Variant), nullptr, CurrentDestination());
      break;
    case BSRP_SMS_READ_PARAM: SendShort(APPI_SMS_READ_PARAM_REQ, 16, {1}); break;
    case BSRP_SMS_SAVE_PARAM: sms1_19SaveParam(SMS_MODE_SEND, nullptr); break;
    case BSRP_SMS_SAVE_MSG:
      if (vl_Variant == SMS_SAVE_COMPOSED) SaveComposed();
      else if (vl_Variant == SMS_SAVE_TRANSFER && gv_SmsMsgIndexForSave < SMS_MAX_PACKETS)
        sms1_11TransferMsg(&ga_SmsReadBuf[gv_SmsMsgIndexForSave], gv_SmsTransferSaveStatus);
      else if (vl_Variant == SMS_SAVE_CLASS0) sms1_10SaveClass0Msg();
      break;
    case BSRP_SMS_READ_PARAM_PROFILE_INFO: SendShort(APPI_SMS_READ_PARAM_PROFILE_INFO_REQ, 16, {0}); break;
    case BSRP_SMS_ABORT: sms1_20Abort(); break;
    default: break;
  }
}

void sms0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc) {
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  if (pl_Msg == nullptr || pp_Mcc == nullptr) return;
  const u16 vl_Code = pp_Mcc->v_attrib2;
  // Relies on the order of the BSRP_SMS codes: a code whose reply is handled below must be smaller
  // than BSRP_SMS_ABORT. One at or above it is reported and ignored.
  if (vl_Code >= BSRP_SMS_ABORT) {
    sms_DevFail(__FILE__, __LINE__, vl_Code);
    return;
  }
  const bool vl_Cnf = v_msgtyp == SMS_RP_CNF;
  if (!vl_Cnf && v_msgtyp != SMS_RP_ERR) return;
  switch (vl_Code) {
    case BSRP_SMS_SEND_MSG:
      if (vl_Cnf) SendCnf();
      else SendErr(v_inparam, pl_Msg);
      break;
    case BSRP_SMS_DELETE_MSG:
      // Where only the error is handled, as here, a confirmation changes nothing in this module.
      if (!vl_Cnf) ErrorText(APPI_SMS_DELETE_MSG_ERR, pl_Msg);
      break;
    case BSRP_SMS_READ_MSG:
      if (vl_Cnf) ReadMsgCnf(pl_Msg);
      else ErrorText(APPI_SMS_READ_MSG_ERR, pl_Msg);
      break;
    case BSRP_SMS_STATUS_MSG_LIST:
      if (!vl_Cnf) sms1_17StatusMsgListReq(SMS_MODE_ERROR, pl_Msg);
      break;
    case BSRP_SMS_SET_NEW_MSG_TO_STATUS_READ:
      if (!vl_Cnf) sms1_18SetNewMsgToStatusRead(SMS_MODE_ERROR, 0, pl_Msg, nullptr);
      break;
    case BSRP_SMS_READ_PARAM:
      if (vl_Cnf) ReadParamCnf(pl_Msg);
      else ErrorText(APPI_SMS_READ_PARAM_ERR, pl_Msg);
      break;
    case BSRP_SMS_SAVE_PARAM:
      if (!vl_Cnf) sms1_19SaveParam(SMS_MODE_ERROR, pl_Msg);
      break;
    case BSRP_SMS_SAVE_MSG:
      if (vl_Cnf) SaveCnf(pl_Msg);
      else ErrorText(APPI_SMS_SAVE_MSG_ERR, pl_Msg);
      break;
    case BSRP_SMS_READ_PARAM_PROFILE_INFO:
      if (vl_Cnf) ProfileCnf(pl_Msg);
      else ErrorText(APPI_SMS_READ_PARAM_PROFILE_INFO_ERR, pl_Msg);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- the sending screen's name

namespace {
enum : u8 { SHIFT_FONT = 3, SHIFT_TICKS = 55 };
// The text area sits centred in the band: 4 pixels on the left, 120 of text and 4 on the right
// make 128.
enum : s16 { SHIFT_X = 4, SHIFT_Y = 79, SHIFT_W = 120, SHIFT_H = 16, BAND_W = 128 };

u32 NameWidth() { return kreGetTextWidth(SHIFT_FONT, 0, reinterpret_cast<const u8*>(txt_name_dsp), 0, 0); }

// The first character (UTF-8) moves to the end.
bool RotateName() {
  u8 n = 0;
  // n becomes the byte length of the first character, so a multi-byte one is moved whole and not
  // split. "Anna" turns into "nnaA". An empty text or a single character has nothing to rotate and
  // gives false.
  FindNextUTF8(reinterpret_cast<const utf8*>(txt_name_dsp), &n);
  const size_t l = strnlen(txt_name_dsp, sizeof txt_name_dsp - 1);
  if (n == 0 || n >= l) return false;
  char first[4];
  std::memcpy(first, txt_name_dsp, n);
  std::memmove(txt_name_dsp, txt_name_dsp + n, l - n);
  std::memcpy(txt_name_dsp + l - n, first, n);
  return true;
}
}  // namespace

void sms2_65ShiftText() {
  const u32 vl_Timer = lk_TimerId(TIMER_SMS_TEXT_SHIFT);
  // Terminated before the width is measured, since the measuring and drawing calls get the text
  // without its buffer size.
  txt_name_dsp[sizeof txt_name_dsp - 1] = 0;
  // A name that fits in 120 pixels needs no scrolling. It also ends when gv_sms_SendAway is set,
  // so nothing more is drawn in the band.
  if (NameWidth() <= SHIFT_W || gv_sms_SendAway != 0) {
    sms_Trace("MMI_SMS_TEXT_SHIFT_STOP");
    RtkStopTimer(vl_Timer);
    return;
  }
  const u16 bg = LcdPattern != 0 ? 0xFFFF : 0x0000, fg = LcdPattern != 0 ? 0x0000 : 0xFFFF;
  // The whole band is cleared first, or pixels of the previous step would show through the shifted
  // text.
  lk4_20DrawFillBox(Position_t{0, SHIFT_Y, BAND_W, SHIFT_H}, bg, 0, 0);
  RotateName();
  kdxTextStyle_t s{};
  s.fontsize = KRE_FONTSIZE_14;
  kdxDisplayStr(kdxArea_t{SHIFT_X, SHIFT_Y, SHIFT_W, SHIFT_H}, &s, txt_name_dsp, 0,
                static_cast<u16>(std::strlen(txt_name_dsp)), fg, 0);
  lk4_9LcdInvalidate(0, SHIFT_Y, BAND_W, SHIFT_H, 0, 0);
  sms_Trace("MMI_SMS_TEXT_SHIFT");
  // One step at a time: a step not taken (the screen left) arms no other.
  RtkStartTimer(vl_Timer, LK_MMI_TASK, SHIFT_TICKS, RTK_TIMER_ONE_SHOT, 1);
}

// Ends the scrolling from outside: clears the layout flag that SendComposed sets and stops a step
// that is already armed.
void sms2_StopShiftText() {
  SmsSendingSliding = 0;
  RtkStopTimer(lk_TimerId(TIMER_SMS_TEXT_SHIFT));
}
