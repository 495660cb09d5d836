// SMS answers and indications: read and list lines in PDU and text mode,
// send, save and delete results, storage counts, and new messages
// reported as +CMTI or +CMT (held while the link carries data).
#include <algorithm>
#include <cstring>

#include "atp9sms.h"
#include "din3gd.h"
#include "hfda.h"
#include "spvcbi.h"

namespace {

// A new message waiting to be reported: its record form and position.
struct t_HeldSms {
  u8 v_Kind;  // 0 none, 1 PDU indication, 2 decoded indication
  u8 v_PosInSim;
  u8 v_Class;
  u8 a_Record[ATP_SMS_RECORD];
  t_spm_Sms s_Sms;
};
t_HeldSms s_Held;

enum : u16 { k_Last = ATP_RESULT_SIZE - 1 };

u16 Put(u16 pos, char c) { return atp3_PutChar(pos, c); }
u16 Put(u16 pos, const char* t) { return atp3_PutText(pos, t); }
u16 Num(u16 pos, u32 v) { return atp3_201IntegerToAscii(v, pos); }
u16 Crlf(u16 pos) { return Put(Put(pos, static_cast<char>(atp_S3())), static_cast<char>(atp_S4())); }
bool TextMode() { return atp_GetField(ATP_BLOCK_BITS2, ATP_BIT_CMGF, 1) != 0; }
bool Csdh() { return atp_GetField(ATP_BLOCK_BITS2, ATP_BIT_CSDH, 1) != 0; }

const char* CommandName(u8 vp_Command) {
  switch (vp_Command) {
    case ATP_SMS_CMGR: return "CMGR";
    case ATP_SMS_CMGL: return "CMGL";
    case ATP_SMS_CMGS: return "CMGS";
    case ATP_SMS_CMGW: return "CMGW";
    case ATP_SMS_CMSS: case ATP_SMS_CMSS_SAVE: return "CMSS";
    default: return "CPMS";
  }
}

// S3 S4, "+", the command's name and ": ".
u16 Header(u16 pos, const char* pp_Name) {
  v_atp_ResultCut = 0;
  return Put(Put(Put(Crlf(pos), '+'), pp_Name), ": ");
}

template <class T>
T Body(t_RtkObject* pp_Object) {
  return atp_Body<T>(pp_Object);
}
t_OperationType Op(t_RtkObject* pp_Object) {
  return pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType
                                                   : t_OperationType{0};
}

const t_OperationDescriptor* Done(u8 vp_Result, u8 vp_Type = ATP_ERR_PLAIN) {
  s_atp_SmsPending.v_Command = ATP_SMS_NONE;
  v_atp_ReturnState = ATP_RET_DONE;
  atp1_102SendResult(vp_Result, vp_Type);
  return a_atp_Idle;
}
const t_OperationDescriptor* CmsDone(u16 vp_Error) {
  v_atp_AddInfo = vp_Error;
  return Done(ATP_ERROR, ATP_ERR_CMS);
}
const t_OperationDescriptor* CauseDone(t_RtkObject* pp_Object) {
  const auto e = Body<t_atp_CauseBody>(pp_Object);
  return CmsDone(atp1_117ExtractCMSError(e.v_CauseSelect, e.v_Cause));
}

// A phone number (NUL-bounded) between quotes; no quote passes through.
u16 QuotedNumber(u16 pos, const t_upv_ShortPhoneNumber& rp_Number) {
  pos = Put(pos, '"');
  for (u8 i = 0; i < sizeof rp_Number.a_PhoneNumber && rp_Number.a_PhoneNumber[i] != 0; ++i) {
    const char c = rp_Number.a_PhoneNumber[i];
    pos = Put(pos, c == '"' || static_cast<u8>(c) < 0x20 ? ' ' : c);
  }
  return Put(pos, '"');
}
u32 TypeOf(const t_upv_ShortPhoneNumber& rp_Number) {
  if (rp_Number.v_TonNpi != 255 && rp_Number.v_TonNpi != 0) return rp_Number.v_TonNpi;
  return rp_Number.a_PhoneNumber[0] == '+' ? 145u : 129u;
}

u16 Two(u16 pos, const char* p) {
  const bool ok = p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9';
  return Put(Put(pos, ok ? p[0] : '0'), ok ? p[1] : '0');
}
// "yy/MM/dd,hh:mm:ss+zz" between quotes.
u16 Time(u16 pos, const t_spm_AbsoluteTime& t) {
  pos = Put(pos, '"');
  pos = Put(Two(pos, t.a_Year), '/');
  pos = Put(Two(pos, t.a_Month), '/');
  pos = Put(Two(pos, t.a_Day), ',');
  pos = Put(Two(pos, t.a_Hour), ':');
  pos = Put(Two(pos, t.a_Minute), ':');
  pos = Two(pos, t.a_Second);
  pos = Two(Put(pos, t.a_DiffSign[0] == '-' ? '-' : '+'), t.a_TimeZone);
  return Put(pos, '"');
}

// Text data of a message: 160 characters of three UTF-8 bytes at most.
char a_Text[3 * 160 + 1];

}  // namespace

u8 atp1_138GetMsgStatus(u8 vp_Status) {
  u8 i;
  switch (vp_Status & 0x7F) {
    case SPM_READ: case SPM_SR_READ: i = 1; break;
    case SPM_TO_BE_READ: case SPM_SR_TO_BE_READ: i = 0; break;
    case SPM_SENT: i = 3; break;
    case SPM_TO_BE_SENT: i = 2; break;
    default: return 255;
  }
  if (vp_Status & 0x80) {
    static constexpr u8 ka_Pro[4] = {5, 4, 6, 7};
    i = ka_Pro[i];
  }
  return i;
}

u16 atp1_FillPduAnswer(u16 pos, const u8* pp_Record, u16 vp_Length, u8 vp_Index, bool vp_Unsolicited) {
  if (vp_Length < 3) return 0;
  const u8 vl_Stat = atp1_138GetMsgStatus(pp_Record[0]);
  if (vl_Stat == 255 && !vp_Unsolicited) return 0;
  const u8 vl_Sca = pp_Record[1] == 0xFF ? u8{0} : pp_Record[1];
  if (vl_Sca > SPM_ADDRESS_MAX - 1 || 2u + vl_Sca >= vp_Length) return 0;
  const u8* pl_Tpdu = pp_Record + 2 + vl_Sca;
  const u16 vl_Tpdu = atp6_TpduLength(pl_Tpdu, static_cast<u16>(vp_Length - 2 - vl_Sca));
  if (vl_Tpdu == 0) return 0;
  if (vp_Unsolicited) {
    pos = Put(Header(pos, "CMT"), ',');
  } else {
    pos = Header(pos, CommandName(s_atp_SmsPending.v_Command));
    if (vp_Index != 0) pos = Put(Num(pos, vp_Index), ',');
    pos = Put(Num(pos, vl_Stat), ",,");
  }
  pos = Crlf(Num(pos, vl_Tpdu));
  char al_Hex[2 * ATP_SMS_RECORD + 1];
  u8 al_Out[ATP_SMS_RECORD];
  al_Out[0] = vl_Sca;
  std::memcpy(al_Out + 1, pp_Record + 2, vl_Sca);
  std::memcpy(al_Out + 1 + vl_Sca, pl_Tpdu, vl_Tpdu);
  atp6_69BinaryToHexString(al_Hex, al_Out, static_cast<u16>(1 + vl_Sca + vl_Tpdu));
  return Crlf(Put(pos, al_Hex));
}

u16 atp1_137FillAnswerMsg(u16 pos, const t_spm_Sms& rp_Sms, u8 vp_Index, bool vp_Unsolicited,
                          const t_spd_RecordAppi* pp_Name) {
  const u8 vl_Stat = atp1_138GetMsgStatus(rp_Sms.v_Status);
  if (vl_Stat == 255) return 0;
  const u8 s = rp_Sms.v_Status & 0x7F;
  const bool vl_Report = s == SPM_SR_READ || s == SPM_SR_TO_BE_READ;
  const bool vl_Received = s == SPM_READ || s == SPM_TO_BE_READ;
  const bool vl_List = s_atp_SmsPending.v_Command == ATP_SMS_CMGL && !vp_Unsolicited;
  const bool vl_Csdh = Csdh();
  if (vp_Unsolicited) {
    pos = Header(pos, "CMT");
  } else {
    pos = Header(pos, CommandName(s_atp_SmsPending.v_Command));
    if (vp_Index != 0) pos = Put(Num(pos, vp_Index), ',');
    pos = Put(Put(Put(pos, '"'), a_atp_StatMsg[vl_Stat]), "\",");
  }
  const t_spm_SmsTPDU& t = rp_Sms.u_SmsTPDU;
  if (vl_Report) {
    const t_spm_StatusReportTPDU& r = t.s_StatusReport;
    pos = Put(Num(Put(Num(pos, (r.v_BitFieldByte1 & 0xFC) | 2u), ','), r.v_MsgRef), ',');
    pos = Put(Num(Put(QuotedNumber(pos, r.s_RecipAdd), ','), TypeOf(r.s_RecipAdd)), ',');
    pos = Put(Time(Put(Time(pos, r.u_SCTS.s_AbsTime), ','), r.u_DT.s_AbsTime), ',');
    pos = Crlf(Num(pos, r.v_PreviousMsgStatus));
    const u8 st = r.v_PreviousMsgStatus;
    return Crlf(Put(pos, st < 0x20 ? "Delivered" : st < 0x40 ? "Pending" : "Failed"));
  }
  const char* pl_Ud;
  u8 vl_Byte1, vl_Alphabet, vl_Pid, vl_Dcs;
  const t_upv_ShortPhoneNumber* pl_Address;
  if (vl_Received) {
    const t_spm_DeliverMessageTPDU& d = t.s_Deliver;
    pl_Ud = d.a_UserData;
    vl_Byte1 = static_cast<u8>(d.v_BitFieldByte1 & 0xFC);
    vl_Alphabet = d.s_DCS.v_Alphabet;
    pl_Address = &d.s_OriAdd;
    spm2_39EncodePID(&d.s_PID, &vl_Pid);
    spm2_40EncodeDCS(&d.s_DCS, &vl_Dcs);
  } else {
    const t_spm_SubmitMessageTPDU& m = t.s_Submit;
    pl_Ud = m.a_UserData;
    vl_Byte1 = static_cast<u8>((m.v_BitFieldByte1 & 0xFC) | 1);
    vl_Alphabet = m.s_DCS.v_Alphabet;
    pl_Address = &m.s_DestAdd;
    spm2_39EncodePID(&m.s_PID, &vl_Pid);
    spm2_40EncodeDCS(&m.s_DCS, &vl_Dcs);
  }
  const u16 vl_Text = atp6_UserDataToText(reinterpret_cast<const u8*>(pl_Ud), SPM_UD_MAX, vl_Alphabet,
                                          (vl_Byte1 & SPM_B1_UDHI) != 0, a_Text, sizeof a_Text);
  pos = Put(QuotedNumber(pos, *pl_Address), ',');
  pos = pp_Name != nullptr ? atp1_FillPhonebookName(pos, *pp_Name) : Put(pos, "\"\"");
  if (vl_Received) pos = Time(Put(pos, ','), t.s_Deliver.u_SCTS.s_AbsTime);
  else if (vl_List) pos = Put(pos, ',');
  if (vl_Csdh) {
    pos = Num(Put(pos, ','), TypeOf(*pl_Address));
    if (!vl_List) {
      pos = Put(Num(Put(Num(Put(Num(Put(pos, ','), vl_Byte1), ','), vl_Pid), ','), vl_Dcs), "");
      if (!vl_Received) {
        pos = Put(pos, ',');
        const u8 vl_Vpf = (vl_Byte1 >> 3) & 3;
        if (vl_Vpf == 2) {
          u8 vl_Vp = 0;
          spm2_41EncodeTimeInfo(&t.s_Submit.u_VP, SPM_TIME_RELATIVE, &vl_Vp);
          pos = Num(pos, vl_Vp);
        } else if (vl_Vpf == 3) {
          pos = Time(pos, t.s_Submit.u_VP.s_AbsTime);
        }
      }
      pos = Num(Put(QuotedNumber(Put(pos, ','), rp_Sms.s_ServCentAdd), ','), TypeOf(rp_Sms.s_ServCentAdd));
    }
    pos = Num(Put(pos, ','), vl_Text);
  }
  pos = Crlf(pos);
  return Crlf(Put(pos, a_Text));
}

// ---- Read and list ---------------------------------------------------------------------------

namespace {

// The read answer's fields in both forms.
struct t_Read {
  u8 v_Pos, v_Status;
  bool v_Pdu;
  u8 a_Record[ATP_SMS_RECORD];
  t_spm_Sms s_Sms;
};

t_Read ReadOf(t_RtkObject* pp_Object) {
  t_Read r{};
  r.v_Pdu = Op(pp_Object) == APPI_SMS_READ_MSG_PDU_CNF;
  if (Op(pp_Object) == APPI_SMS_MEREAD_MSG_CNF) {
    // The phone memory answers decoded; a PDU line takes it encoded.
    const auto c = Body<t_spm_AppiReadMsgCnf>(pp_Object);
    r.v_Pos = c.v_PosInSim;
    r.v_Status = c.v_MessageStatus;
    r.s_Sms.v_Status = c.v_MessageStatus;
    r.s_Sms.s_ServCentAdd = c.s_ServCentAdd;
    r.s_Sms.u_SmsTPDU = c.u_MsgTPDU;
    if (s_atp_SmsPending.v_Command != ATP_SMS_CMSS && !TextMode()) {
      r.v_Pdu = true;
      r.a_Record[0] = r.v_Status;
      u8 al_Pdu[SPM_PDU_MAX] = {};
      if ((r.v_Status & 0x7F) != 0 && spm2_35EncodeSms(&r.s_Sms, al_Pdu) != 0 && al_Pdu[0] < sizeof r.a_Record)
        std::memcpy(r.a_Record + 1, al_Pdu + 1, al_Pdu[0]);
    }
  } else if (r.v_Pdu) {
    const auto c = Body<t_spm_AppiReadMsgPduCnf>(pp_Object);
    r.v_Pos = c.v_PosInSim;
    std::memcpy(r.a_Record, c.a_StatusAndMessagePdu, sizeof r.a_Record);
    r.v_Status = r.a_Record[0];
  } else {
    const auto c = Body<t_spm_AppiReadMsgCnf>(pp_Object);
    r.v_Pos = c.v_PosInSim;
    r.v_Status = c.v_MessageStatus;
    r.s_Sms.v_Status = c.v_MessageStatus;
    r.s_Sms.s_ServCentAdd = c.s_ServCentAdd;
    r.s_Sms.u_SmsTPDU = c.u_MsgTPDU;
  }
  return r;
}

// +CMGL asks for the next message of its list. Reading an unread message
// marks it read: with the list of unread messages the next one takes the
// same number.
const t_OperationDescriptor* ListNext(u8 vp_Pos, bool vp_Written) {
  // The phone memory: the next place, to the last.
  const bool vl_Me = s_atp_SmsPending.v_Me != 0;
  if (vl_Me ? v_atp_MsgId >= SMS_ME_PLACES : vp_Pos == v_atp_LastPos || vp_Pos == 0) {  // the list ends
    s_atp_SmsPending.v_Command = ATP_SMS_NONE;
    v_atp_ReturnState = ATP_RET_DONE;
    atp1_102SendResult(ATP_OK, ATP_ERR_PLAIN);
    p_atp_StateAfterOverflow = nullptr;
    return vp_Written ? a_atp_Overflow : a_atp_Idle;
  }
  v_atp_LastPos = vp_Pos;
  if (v_atp_ListStatus != 1 || vl_Me) ++v_atp_MsgId;
  atp5_122SmsReadMsgReq(v_atp_MsgId, v_atp_ListStatus);
  if (!vp_Written) return nullptr;
  if (p_atp_StateAfterOverflow == nullptr) p_atp_StateAfterOverflow = a_atp_SpvWait;
  return a_atp_Overflow;
}

// The +CMGL mask bit of a record status.
u8 StatusMask(u8 vp_Status) {
  switch (vp_Status & 0x7F) {
    case SPM_TO_BE_READ: case SPM_SR_TO_BE_READ: return 1;
    case SPM_READ: case SPM_SR_READ: return 2;
    case SPM_TO_BE_SENT: return 4;
    case SPM_SENT: return 8;
    default: return 0;
  }
}

t_Read s_Read;            // the message read, kept while its name is asked
u8 v_ReadNamesAwaited;    // phonebook answers due to text-mode reads
bool v_HeldNameAwaited;   // a phonebook answer due to the new message held

// The address whose name a text line shows; none for a status report.
const t_upv_ShortPhoneNumber* NamedAddress(const t_spm_Sms& rp_Sms) {
  switch (rp_Sms.v_Status & 0x7F) {
    case SPM_READ: case SPM_TO_BE_READ: return &rp_Sms.u_SmsTPDU.s_Deliver.s_OriAdd;
    case SPM_SENT: case SPM_TO_BE_SENT: return &rp_Sms.u_SmsTPDU.s_Submit.s_DestAdd;
    default: return nullptr;
  }
}

// Asks the phonebook for the name of the message's address; false when the
// address has no number to look for (none, or alphanumeric).
bool AskName(const t_spm_Sms& rp_Sms) {
  const t_upv_ShortPhoneNumber* a = NamedAddress(rp_Sms);
  if (a == nullptr || (a->v_TonNpi & 0x70) == 0x50) return false;
  char al_Number[sizeof a->a_PhoneNumber + 1] = {};
  bool vl_Digit = false;
  for (u8 k = 0; k < sizeof a->a_PhoneNumber && a->a_PhoneNumber[k] != 0; ++k) {
    al_Number[k] = a->a_PhoneNumber[k];
    vl_Digit = vl_Digit || (al_Number[k] >= '0' && al_Number[k] <= '9');
  }
  if (!vl_Digit) return false;
  atp1_140SearchAlphaInPhonebook(al_Number);
  return true;
}

// The read message's lines, then the next of the list or the final result.
const t_OperationDescriptor* ShowRead(const t_spd_RecordAppi* pp_Name) {
  const u8 c = s_atp_SmsPending.v_Command;
  const t_Read& r = s_Read;
  const u8 vl_Index = c == ATP_SMS_CMGL ? r.v_Pos : u8{0};
  const u16 n = r.v_Pdu ? atp1_FillPduAnswer(0, r.a_Record, sizeof r.a_Record, vl_Index, false)
                        : atp1_137FillAnswerMsg(0, r.s_Sms, vl_Index, false, pp_Name);
  if (n == 0 || v_atp_ResultCut != 0) {
    // A record that does not decode is reported, the list goes on past it.
    v_atp_ResultCut = 0;
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, ATP_GD_SMS_RECORD);
    if (c == ATP_SMS_CMGR) return CmsDone(500);
    return ListNext(r.v_Pos, false);
  }
  atp1_153MisDatatoSendReq(n);
  if (c == ATP_SMS_CMGL) return ListNext(r.v_Pos, true);
  s_atp_SmsPending.v_Command = ATP_SMS_NONE;
  v_atp_ReturnState = ATP_RET_DONE;
  atp1_102SendResult(ATP_OK, ATP_ERR_PLAIN);  // held while the buffer drains
  p_atp_StateAfterOverflow = nullptr;
  return a_atp_Overflow;
}

const t_OperationDescriptor* CmssRead(const t_Read& r) {
  t_atp_SmsPending& p = s_atp_SmsPending;
  const u8 s = r.v_Status & 0x7F;
  if ((s & 0x7F) == 0) return CmsDone(321);
  if (s != SPM_SENT && s != SPM_TO_BE_SENT) return CmsDone(302);
  t_spm_AppiSendMsgReq sl_Req{};
  sl_Req.s_Header.v_Broadcasting = 1;
  sl_Req.v_RestrictionCmd = 3;
  sl_Req.v_BearerType = v_atp_SMS_Bearer;
  sl_Req.v_MessageStatus = SPM_TO_BE_SENT;
  sl_Req.s_ServCentAdd = r.s_Sms.s_ServCentAdd;
  sl_Req.u_MsgTPDU = r.s_Sms.u_SmsTPDU;
  t_spm_SubmitMessageTPDU& m = sl_Req.u_MsgTPDU.s_Submit;
  if (p.a_Address[0] != 0) {
    m.s_DestAdd = {};
    m.s_DestAdd.v_TonNpi = p.v_Type;
    std::strncpy(m.s_DestAdd.a_PhoneNumber, p.a_Address, sizeof m.s_DestAdd.a_PhoneNumber - 1);
  }
  p.v_Index = r.v_Pos;
  p.s_Sms = r.s_Sms;
  atp5_350Send(PROCESS_SPM, APPI_SMS_SEND_MSG_REQ, &sl_Req, sizeof sl_Req);
  return nullptr;
}

}  // namespace

const t_OperationDescriptor* atp1_49SmsReadMsgCnf(t_RtkObject* pp_Object) {
  const u8 c = s_atp_SmsPending.v_Command;
  if (c != ATP_SMS_CMGR && c != ATP_SMS_CMGL && c != ATP_SMS_CMSS) return nullptr;
  t_Read& r = s_Read;
  r = ReadOf(pp_Object);
  if (c == ATP_SMS_CMSS) return CmssRead(r);
  if ((r.v_Status & 0x7F) == 0) {
    if (c == ATP_SMS_CMGR) return CmsDone(321);
    return ListNext(r.v_Pos, false);
  }
  // The phone memory's places come whatever their status: the list's mask chooses.
  if (c == ATP_SMS_CMGL && s_atp_SmsPending.v_Me != 0 && (StatusMask(r.v_Status) & v_atp_ListStatus) == 0)
    return ListNext(r.v_Pos, false);
  // A message of the unread list was unread when it was asked for, whatever
  // status the answer carries.
  if (c == ATP_SMS_CMGL && s_atp_SmsPending.v_Me == 0 && v_atp_ListStatus == 1 && (r.v_Status & 0x7F) == SPM_READ) {
    r.v_Status = static_cast<u8>((r.v_Status & 0x80) | SPM_TO_BE_READ);
    r.a_Record[0] = r.v_Status;
    r.s_Sms.v_Status = r.v_Status;
  }
  // Text lines show the phonebook's name of the address: asked first.
  if (!r.v_Pdu && AskName(r.s_Sms)) {
    ++v_ReadNamesAwaited;
    return nullptr;
  }
  return ShowRead(nullptr);
}

const t_OperationDescriptor* atp1_52SmsReadMsgErr(t_RtkObject* pp_Object) {
  const u8 c = s_atp_SmsPending.v_Command;
  if (c == ATP_SMS_CMGL) return Done(ATP_OK);
  if (c != ATP_SMS_CMGR && c != ATP_SMS_CMSS) return nullptr;
  return CauseDone(pp_Object);
}

// ---- Send, save, delete ------------------------------------------------------------------------

const t_OperationDescriptor* atp1_54SmsSendMsgCnf(t_RtkObject* pp_Object) {
  t_atp_SmsPending& p = s_atp_SmsPending;
  if (p.v_Command != ATP_SMS_CMGS && p.v_Command != ATP_SMS_CMSS) return nullptr;
  u8 vl_Mr;
  if (Op(pp_Object) == APPI_SMS_SEND_MSG_PDU_CNF) {
    const auto c = Body<t_spm_AppiSendMsgPduCnf>(pp_Object);
    const u8* d = c.a_LengthAndMessagePdu;
    const u16 vl_Tpdu = static_cast<u16>(2 + d[1]);
    vl_Mr = d[1] < SPM_ADDRESS_MAX && vl_Tpdu + 1 < SPM_PDU_MAX ? d[vl_Tpdu + 1] : u8{0};
  } else {
    vl_Mr = Body<t_spm_AppiSendMsgCnf>(pp_Object).u_MsgTPDU.s_Submit.v_MsgRef;
  }
  p.v_Mr = vl_Mr;
  // The phone memory's save takes a free place: the message sent is not
  // written a second time.
  if (p.v_Command == ATP_SMS_CMSS && p.v_Me != 0) {
    atp3_231CrlfSendString(Num(Header(0, "CMSS"), vl_Mr));
    return Done(ATP_OK);
  }
  if (p.v_Command == ATP_SMS_CMSS) {
    // The message sent is stored again at its place as sent.
    t_spm_AppiSaveMsgReq sl_Req{};
    sl_Req.s_Header.v_Broadcasting = 1;
    sl_Req.v_PosInSim = p.v_Index;
    sl_Req.v_MessageStatus = SPM_SENT;
    sl_Req.s_ServCentAdd = p.s_Sms.s_ServCentAdd;
    sl_Req.u_MsgTPDU = p.s_Sms.u_SmsTPDU;
    p.v_Command = ATP_SMS_CMSS_SAVE;
    atp5_350Send(PROCESS_SPM, APPI_SMS_SAVE_MSG_REQ, &sl_Req, sizeof sl_Req);
    return nullptr;
  }
  atp3_231CrlfSendString(Num(Header(0, "CMGS"), vl_Mr));
  return Done(ATP_OK);
}

const t_OperationDescriptor* atp1_55SmsSendMsgErr(t_RtkObject* pp_Object) {
  const u8 c = s_atp_SmsPending.v_Command;
  if (c != ATP_SMS_CMGS && c != ATP_SMS_CMSS) return nullptr;
  return CauseDone(pp_Object);
}

const t_OperationDescriptor* atp1_56SmsSaveMsgCnf(t_RtkObject* pp_Object) {
  t_atp_SmsPending& p = s_atp_SmsPending;
  if (p.v_Command == ATP_SMS_CMSS_SAVE) {
    atp3_231CrlfSendString(Num(Header(0, "CMSS"), p.v_Mr));
    return Done(ATP_OK);
  }
  if (p.v_Command != ATP_SMS_CMGW) return nullptr;
  const auto c = Body<t_spm_AppiPosInSimErr>(pp_Object);
  atp3_231CrlfSendString(Num(Header(0, "CMGW"), c.v_CauseSelect));  // the place written
  return Done(ATP_OK);
}

const t_OperationDescriptor* atp1_57SmsSaveMsgErr(t_RtkObject* pp_Object) {
  t_atp_SmsPending& p = s_atp_SmsPending;
  // The message was sent: a refused update still reports its reference.
  if (p.v_Command == ATP_SMS_CMSS_SAVE) {
    atp3_231CrlfSendString(Num(Header(0, "CMSS"), p.v_Mr));
    return Done(ATP_OK);
  }
  if (p.v_Command != ATP_SMS_CMGW) return nullptr;
  return CauseDone(pp_Object);
}

const t_OperationDescriptor* atp1_SmsDeleteCnf(t_RtkObject* pp_Object) {
  if (s_atp_SmsPending.v_Command != ATP_SMS_CMGD) return nullptr;
  if (Op(pp_Object) == APPI_SMS_DELETE_MSG_ERR) return CauseDone(pp_Object);
  return Done(ATP_OK);
}

// ---- Storage counts ------------------------------------------------------------------------------

const t_OperationDescriptor* atp1_44SmsStatusMsgListCnf(t_RtkObject* pp_Object) {
  const u8 c = s_atp_SmsPending.v_Command;
  if (c != ATP_SMS_CPMS_SET && c != ATP_SMS_CPMS_READ) return nullptr;
  if (Op(pp_Object) == APPI_SMS_STATUS_MSG_LIST_ERR) return CauseDone(pp_Object);
  // {list id, list status, count}
  const auto b = Body<t_spm_AppiListErr>(pp_Object);
  const bool vl_Me = Op(pp_Object) == APPI_SMS_MESTATUS_MSG_LIST_CNF;
  if (vl_Me != (s_atp_SmsPending.v_Me != 0)) return Done(ATP_ERROR);
  if (vl_Me && b.v_Cause == 31) {
    // The phone memory's places, then its used ones.
    v_atp_NbOfSmsInList[1] = b.v_MsgId;
    atp6_82SMS_ME_StatusReq(15, 15);
    return nullptr;
  }
  if (vl_Me) {
    if (b.v_Cause != 15) return Done(ATP_ERROR);
    v_atp_NbOfSmsInList[0] = b.v_MsgId;
  } else if (b.v_Cause == 15) {
    v_atp_NbOfSmsInList[0] = b.v_MsgId;
    struct {
      t_upv_AppiMsgHeader s_Header;
      u8 v_ListId, v_ListStatus, a_Spare[2];
    } sl_Req{};
    sl_Req.s_Header.v_Broadcasting = 1;
    sl_Req.v_ListId = 15;
    sl_Req.v_ListStatus = 31;
    atp5_350Send(PROCESS_SPM, APPI_SMS_STATUS_MSG_LIST_REQ, &sl_Req, sizeof sl_Req);
    return nullptr;
  }
  if (!vl_Me) {
    if (b.v_Cause != 31) return Done(ATP_ERROR);
    v_atp_NbOfSmsInList[1] = b.v_MsgId;
  }
  u16 n = Header(0, "CPMS");
  for (u8 k = 0; k < 3; ++k) {
    if (k != 0) n = Put(n, ',');
    if (c == ATP_SMS_CPMS_READ) n = Put(n, vl_Me ? "\"ME\"," : "\"SM\",");
    n = Num(Put(Num(n, v_atp_NbOfSmsInList[0]), ','), v_atp_NbOfSmsInList[1]);
  }
  atp3_231CrlfSendString(n);
  return Done(ATP_OK);
}

const t_OperationDescriptor* atp1_95SmsReadParamCnf(t_RtkObject* pp_Object) {
  if (Op(pp_Object) != APPI_SMS_READ_PARAM_CNF) return nullptr;
  const auto c = Body<t_spm_AppiSaveParamReqReadParamCnf>(pp_Object);
  const t_upv_ShortPhoneNumber& a = c.s_Smsp.s_ServCentAdd;
  if ((c.s_Smsp.s_ParamIndicators & SPM_PI_SCA) != 0 || a.a_PhoneNumber[0] == 0) return nullptr;
  u8* p = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_SCA);
  if (p == nullptr) return nullptr;
  char al_Digits[sizeof a.a_PhoneNumber + 1] = {};
  u8 n = 0;
  for (u8 i = 0; i < sizeof a.a_PhoneNumber && a.a_PhoneNumber[i] != 0; ++i)
    if (a.a_PhoneNumber[i] >= '0' && a.a_PhoneNumber[i] <= '9' && n < 20) al_Digits[n++] = a.a_PhoneNumber[i];
  if (n == 0) return nullptr;
  std::memset(p, 0xFF, ATP_SCA_SIZE);
  p[0] = static_cast<u8>(1 + upv3_3StrToBcd(al_Digits, p + 2, ATP_SCA_SIZE - 2));
  p[1] = static_cast<u8>(TypeOf(a));
  atp_MarkBlock(ATP_BLOCK_SCA);
  atp1_171SaveSettings();
  return nullptr;
}

// ---- New messages ---------------------------------------------------------------------------------

namespace {

u8 Cnmi(u8 vp_Shift) { return static_cast<u8>(atp_GetField(ATP_BLOCK_CNMI, vp_Shift, 2)); }

// A whole message goes through the transmit buffer where its confirmation
// is taken (Idle) or kept for later (SpvWait); elsewhere in one request.
void Deliver(u16 n) {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_ATP_PS, 0, &pl_State);
  if ((pl_State == a_atp_Idle || pl_State == a_atp_SpvWait) && s_atp_TxBuffer.p_Buffer == nullptr)
    atp1_153MisDatatoSendReq(n);
  else
    atp3_200SendDataReq(n);
}

const t_OperationDescriptor* State() {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_ATP_PS, 0, &pl_State);
  return pl_State;
}

// The held message in full (+CMT) with the name found for its address.
void ReportHeld(const t_spd_RecordAppi* pp_Name) {
  const u16 n = s_Held.v_Kind == 1 ? atp1_FillPduAnswer(0, s_Held.a_Record, sizeof s_Held.a_Record, 0, true)
                                   : atp1_137FillAnswerMsg(0, s_Held.s_Sms, 0, true, pp_Name);
  if (n != 0 && v_atp_ResultCut == 0) Deliver(n);
  v_atp_ResultCut = 0;
  s_Held.v_Kind = 0;
  s_Held.v_PosInSim = 0;
}

// Reports the held message: by place (+CMTI) or in full (+CMT).
void atp1_157SendSMSPPIndication() {
  const u8 vl_Mt = Cnmi(ATP_SHIFT_CNMI_MT);
  const bool vl_ByPlace = vl_Mt == 1 || (vl_Mt == 2 && s_Held.v_Class == 2) || (vl_Mt == 3 && s_Held.v_Class != 3);
  if (!vl_ByPlace) {
    // A text line asks the phonebook for the name first, when no command
    // waits for an answer of its own (the phonebook answers in order): in
    // Idle, Blocked, or at the end of a data session.
    const t_OperationDescriptor* pl_State = State();
    const bool vl_NoCommand = pl_State == a_atp_Idle || pl_State == a_atp_Blocked || pl_State == a_atp_Data;
    if (s_Held.v_Kind == 2 && !v_HeldNameAwaited && vl_NoCommand && AskName(s_Held.s_Sms)) {
      v_HeldNameAwaited = true;
      return;
    }
    ReportHeld(nullptr);
    return;
  }
  // A message not stored has no place to tell.
  if (s_Held.v_PosInSim != 0) atp3_200SendDataReq(Crlf(Num(Put(Header(0, "CMTI"), "\"SM\","), s_Held.v_PosInSim)));
  v_atp_ResultCut = 0;
  s_Held.v_Kind = 0;
  s_Held.v_PosInSim = 0;
}

}  // namespace

void atp1_159SendSMSIndication() {
  // A message whose name is still awaited goes now without it.
  if (s_Held.v_Kind != 0 || s_Held.v_PosInSim != 0) atp1_157SendSMSPPIndication();
  atp1_SmsSendHeldPage();
}

bool atp1_SmsNameAwaited() { return v_HeldNameAwaited || v_ReadNamesAwaited != 0; }

// The held message's request went first, so its answer comes first.
const t_OperationDescriptor* atp1_SmsNameAnswer(const t_spd_RecordAppi* pp_Record) {
  if (v_HeldNameAwaited) {
    v_HeldNameAwaited = false;
    // Discarded meanwhile, or a data session began: nothing now (held ones follow the session).
    if (s_Held.v_Kind == 2 && State() != a_atp_Data) ReportHeld(pp_Record);
    return nullptr;
  }
  if (v_ReadNamesAwaited == 0) return nullptr;
  --v_ReadNamesAwaited;
  const u8 c = s_atp_SmsPending.v_Command;
  // An earlier read's late answer, or the command gone: nothing to show.
  if (v_ReadNamesAwaited != 0 || (c != ATP_SMS_CMGR && c != ATP_SMS_CMGL)) return nullptr;
  return ShowRead(pp_Record);
}

bool atp1_SmsNameRetry(u8 vp_Cause, u16 vp_ListType, const char* pp_Searched) {
  if (vp_ListType != 0x0003 || vp_Cause < 'Q' || vp_Cause > 'S') return false;
  // The held message's lookup goes again only while no command waits for
  // a phonebook answer of its own.
  const t_OperationDescriptor* pl_State = State();
  if (v_HeldNameAwaited && pl_State != a_atp_Idle && pl_State != a_atp_Blocked) return false;
  char al_Number[sizeof t_spd_AppiReadErr{}.a_SearchedString + 1] = {};
  std::memcpy(al_Number, pp_Searched, sizeof al_Number - 1);
  atp1_140SearchAlphaInPhonebook(al_Number, 0x0001);
  return true;
}

const t_OperationDescriptor* atp1_SmsNameInd(t_RtkObject* pp_Object) {
  if (!v_HeldNameAwaited) return nullptr;
  if (Op(pp_Object) != APPI_DIR_READ_CNF) {
    const auto e = Body<t_spd_AppiReadErr>(pp_Object);
    if (atp1_SmsNameRetry(e.v_Cause, e.v_ListTypeOnAppi, e.a_SearchedString)) return nullptr;
    return atp1_SmsNameAnswer(nullptr);
  }
  static t_spd_AppiReadCnf s_Cnf;
  s_Cnf = Body<t_spd_AppiReadCnf>(pp_Object);
  atp1_SmsNameAnswer(&s_Cnf.s_Record);
  return nullptr;
}

void atp1_SmsDiscardHeld() {
  s_Held = {};
  atp1_SmsDiscardPage();
}

const t_OperationDescriptor* atp1_50SmsReceiveMsgInd(t_RtkObject* pp_Object) {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_ATP_PS, 0, &pl_State);
  const bool vl_Data = pl_State == a_atp_Data;
  const u8 vl_Mode = Cnmi(ATP_SHIFT_CNMI_MODE);
  if (Cnmi(ATP_SHIFT_CNMI_MT) == 0 || vl_Mode == 0 || (vl_Data && vl_Mode == 1)) return nullptr;
  if (s_atp_RcvObject.v_ManTransactionId == ATP_NO_TRANSACTION) return nullptr;  // no PC
  const bool vl_Pdu = Op(pp_Object) == APPI_SMS_RECEIVE_MSG_PDU_IND;
  if (vl_Pdu == TextMode()) return nullptr;  // the other mode's form
  if (v_HeldNameAwaited && s_Held.v_Kind == 2) ReportHeld(nullptr);  // not replaced unreported
  if (vl_Pdu) {
    const auto i = Body<t_spm_AppiReceiveMsgPduInd>(pp_Object);
    s_Held = {};
    s_Held.v_Kind = 1;
    s_Held.v_PosInSim = i.v_PosInSim;
    // As a record: status, then the PDU without its length byte.
    const u8 vl_Length = i.a_LengthAndMessagePdu[0] < SPM_PDU_MAX ? i.a_LengthAndMessagePdu[0] : u8{SPM_PDU_MAX - 1};
    std::memset(s_Held.a_Record, 0xFF, sizeof s_Held.a_Record);
    s_Held.a_Record[0] = SPM_TO_BE_READ;
    std::memcpy(s_Held.a_Record + 1, i.a_LengthAndMessagePdu + 1, std::min<u16>(vl_Length, ATP_SMS_RECORD - 1));
    const u8 vl_Sca = s_Held.a_Record[1];
    const u16 vl_Dcs = static_cast<u16>(2 + vl_Sca);
    s_Held.v_Class = 4;
    if (vl_Sca < SPM_ADDRESS_MAX && vl_Dcs + 2 < ATP_SMS_RECORD) {
      // DCS after first octet, originator and PID.
      const u16 d = static_cast<u16>(vl_Dcs + 1 + 2 + (s_Held.a_Record[vl_Dcs + 1] + 1) / 2 + 1);
      if (s_Held.a_Record[vl_Dcs + 1] <= 20 && d < ATP_SMS_RECORD) {
        const u8 vl_Byte = s_Held.a_Record[d];
        if ((vl_Byte & 0xD0) == 0x10 || (vl_Byte & 0xF0) == 0xF0) s_Held.v_Class = vl_Byte & 3;
      }
    }
  } else {
    const auto i = Body<t_spm_AppiReceiveMsgInd>(pp_Object);
    s_Held = {};
    s_Held.v_Kind = 2;
    s_Held.v_PosInSim = i.v_PosInSim;
    s_Held.s_Sms.v_Status = i.v_MessageStatus == 0 ? u8{SPM_TO_BE_READ} : i.v_MessageStatus;
    s_Held.s_Sms.s_ServCentAdd = i.s_ServCentAdd;
    s_Held.s_Sms.u_SmsTPDU = i.u_MsgTPDU;
    s_Held.v_Class = i.u_MsgTPDU.s_Deliver.s_DCS.v_Class;
  }
  if (vl_Data) return nullptr;
  atp1_157SendSMSPPIndication();
  return nullptr;
}

// ---- Cell broadcast ---------------------------------------------------------------------------------

namespace {

// The page arrives twice, decoded and as its 88 octets; it is reported once
// both are there.
struct t_HeldPage {
  u8 v_Pieces;  // bit 0 decoded, bit 1 octets
  u8 a_Page[SPB_PAGE];
};
t_HeldPage s_Page;

// Alphabet of a cell-broadcast DCS: 0 GSM, 1 octets, 2 UCS2; the octets
// that open the text with its language (two for 0x11), in *pp_Skip.
u8 CbAlphabet(u8 vp_Dcs, u8* pp_Skip) {
  *pp_Skip = 0;
  switch (vp_Dcs >> 4) {
    case 0x0: case 0x2: case 0x3: return 0;
    case 0x1:
      if ((vp_Dcs & 0x0F) == 1) {
        *pp_Skip = 2;
        return 2;
      }
      return 0;
    case 0x4: case 0x5: case 0x6: case 0x7: return atp6_DcsAlphabet(vp_Dcs);
    case 0xF: return (vp_Dcs & 0x04) ? u8{1} : u8{0};
    default: return 1;
  }
}

void atp1_158SendSMSCBIndication() {
  const u8 vl_Bm = Cnmi(ATP_SHIFT_CNMI_BM);
  if (Cnmi(ATP_SHIFT_CNMI_MODE) == 0 || vl_Bm == 0 || vl_Bm == 1 || s_Page.v_Pieces != 3) {
    s_Page.v_Pieces = 0;
    return;
  }
  s_Page.v_Pieces = 0;
  const u8* p = s_Page.a_Page;
  u16 n;
  if (!TextMode()) {
    atp3_200SendDataReq(Crlf(Num(Header(0, "CBM"), SPB_PAGE)));
    char al_Hex[2 * SPB_PAGE + 1];
    atp6_69BinaryToHexString(al_Hex, p, SPB_PAGE);
    n = Crlf(Put(0, al_Hex));
  } else {
    n = Header(0, "CBM");
    n = Put(Num(n, static_cast<u32>(p[0] << 8 | p[1])), ',');
    n = Put(Num(n, static_cast<u32>(p[2] << 8 | p[3])), ',');
    n = Put(Num(n, p[4]), ',');
    n = Put(Num(n, p[5] >> 4), ',');
    atp3_200SendDataReq(Crlf(Num(n, p[5] & 15)));
    u8 vl_Skip;
    const u8 vl_Alphabet = CbAlphabet(p[4], &vl_Skip);
    // The 82 octets after the header as user data of the whole page.
    u8 al_Raw[1 + SPB_PAGE - 6];
    const u8 vl_Octets = static_cast<u8>(SPB_PAGE - 6 - vl_Skip);
    al_Raw[0] = vl_Alphabet == 0 ? static_cast<u8>(vl_Octets * 8 / 7) : vl_Octets;
    std::memcpy(al_Raw + 1, p + 6 + vl_Skip, vl_Octets);
    u16 t = atp6_UserDataToText(al_Raw, static_cast<u16>(1 + vl_Octets), vl_Alphabet == 1 ? u8{0} : vl_Alphabet,
                                vl_Alphabet == 1, a_Text, sizeof a_Text);
    while (t != 0 && (a_Text[t - 1] == '\r' || a_Text[t - 1] == '\n')) a_Text[--t] = 0;  // page filling
    n = Crlf(Put(0, a_Text));
  }
  if (v_atp_ResultCut == 0) Deliver(n);
  v_atp_ResultCut = 0;
}

}  // namespace

const t_OperationDescriptor* atp1_51SmsCbReceiveMsgInd(t_RtkObject* pp_Object) {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_ATP_PS, 0, &pl_State);
  const bool vl_Data = pl_State == a_atp_Data;
  if (Cnmi(ATP_SHIFT_CNMI_BM) == 0 || (vl_Data && Cnmi(ATP_SHIFT_CNMI_MODE) == 1)) return nullptr;
  if (s_atp_RcvObject.v_ManTransactionId == ATP_NO_TRANSACTION) return nullptr;
  if (Op(pp_Object) == APPI_CB_RECEIVE_MSG_PDU_IND) {
    const auto i = Body<t_spb_AppiReceiveMsgPduInd>(pp_Object);
    std::memcpy(s_Page.a_Page, i.a_LengthAndMessagePdu + 1, SPB_PAGE);
    s_Page.v_Pieces = static_cast<u8>(s_Page.v_Pieces | 2);
  } else {
    s_Page.v_Pieces = static_cast<u8>(s_Page.v_Pieces | 1);
  }
  if (s_Page.v_Pieces == 3 && !vl_Data) atp1_158SendSMSCBIndication();
  return nullptr;
}

void atp1_SmsSendHeldPage() {
  if (s_Page.v_Pieces == 3) atp1_158SendSMSCBIndication();
}

void atp1_SmsDiscardPage() { s_Page = {}; }
