// SMS supervisor: the record image and its counters, received messages
// (storing decision, replace messages, concatenated parts, status
// reports), message-waiting indications, WAP push and SIM data download.
#include <algorithm>
#include <cstring>

#include "din3gd.h"
#include "guf.h"
#include "mms.h"
#include "sms.h"
#include "spm0int.h"
#include "stki.h"

namespace {

// The u8 type lets these values go straight into byte-sized message fields and be compared with
// raw TPDU bytes.
enum : u8 { CPHS_REFRESH = 0x8B, EF_ACM = 38, EF_ACMMAX = 37, EF_ADN = 11, EF_FDN = 12, EF_SDN = 17,
            EF_CPHS_MAILBOX = 46, PID_REPLACE_1 = 0x41, DCS_OPA = 0xF6, DCS_OPB_CLASS2 = 0xF2, TOA_ALPHA = 0xD0,
            WAP_APP_MMS = 0x84, WSP_PUSH = 6,
            WSP_APPLICATION_ID = 0xAF, PID_PP_DOWNLOAD = 0x3F, PID_ANSI136 = 0x3C };
// The two TP_FCS values are the TP-Failure-Cause octets returned when a SIM data download is
// rejected. STK_BUSY is the reason in the rejection that selects the first of them.
enum : u8 { TP_FCS_BUSY = 0xD4, TP_FCS_DOWNLOAD_ERROR = 0xD5, STK_BUSY = 13 };

// Holds a_spm_SpecialMsg while Stored() decodes the message a second time, so the indications
// collected at reception are still there for spm3_20EndReception().
t_spm_SpecialMsg sa_KeptSpecial[SPM_NB_SPECIAL];

}  // namespace

// An empty originator disables recognition of download A, and an empty keyword that of download B;
// see RecogniseOperatorDownloads().
t_spm_OperatorDownloads s_spm_OperatorDownloads;

namespace {

// The raw fields of a DELIVER after its SC address: the encoded SC address
// (with its length byte), the originator and the PID, each padded with 0xFF.
void RawDeliverFields(const u8* pp_ScTpdu, u16 vp_Length, u8* pp_Sca, u8* pp_Oa, u8* pp_Pid) {
  // Filled first so that each early return leaves defined outputs, and so that
  // spm2_29SearchTypeReplace() can compare the whole fixed-size fields with memcmp whatever the
  // address lengths.
  std::memset(pp_Sca, 0xFF, SPM_ADDRESS_MAX);
  std::memset(pp_Oa, 0xFF, SPM_ADDRESS_MAX);
  *pp_Pid = 0xFF;
  // The SC length byte does not count itself, so a value of SPM_ADDRESS_MAX would need one byte
  // more than the output holds.
  if (vp_Length < 1 || pp_ScTpdu[0] >= SPM_ADDRESS_MAX) return;
  const u16 vl_Sc = static_cast<u16>(pp_ScTpdu[0] + 1);
  // Three more bytes must follow: the first TPDU octet, then the originator's length and type.
  // With an SC length byte of 7, vl_Sc is 8 and at least 11 bytes are needed.
  if (vl_Sc + 3u > vp_Length) return;
  std::memcpy(pp_Sca, pp_ScTpdu, vl_Sc);
  // The originator starts one byte after the SC address, behind the first TPDU octet. The result
  // is used as the size of the whole field, length byte included, because the PID is read right
  // behind it.
  const u8 vl_Oa = spm2_47NbBytesForEncodedTPDUAdd(pp_ScTpdu[vl_Sc + 1]);
  // The last + 1 is the PID byte. On failure the SC address is already copied, while originator
  // and PID stay 0xFF.
  if (vl_Oa > SPM_ADDRESS_MAX || vl_Sc + 1u + vl_Oa + 1 > vp_Length) return;
  std::memcpy(pp_Oa, pp_ScTpdu + vl_Sc + 1, vl_Oa);
  *pp_Pid = pp_ScTpdu[vl_Sc + 1 + vl_Oa];
}

// One bit for each entry of a_spm_SpecialMsg that carries an indication, whether it switches
// waiting on or off. Entries 0 and 2 in use give 1 | 4 = 5.
u8 SpecialInfo() {
  u8 b = 0;
  for (u8 e = 0; e < 3; ++e)
    if (a_spm_SpecialMsg[e].v_WaitingIndication != SPM_WI_NONE) b = static_cast<u8>(b | 1 << e);
  return b;
}

// Fills the received-message part of the image. The addresses and PID come from the raw bytes, the
// rest from the decoded message, so pp_ScTpdu must be the data that s was decoded from.
void spm2_22InitReadToBeReadInfo(t_spm_RecordImage& r, const t_spm_Sms& s, const u8* pp_ScTpdu, u16 vp_Length) {
  t_spm_ReadToBeReadInfo& i = r.u_Info.s_Received;
  const t_spm_DeliverMessageTPDU& d = s.u_SmsTPDU.s_Deliver;
  i.v_Alphabet = d.s_DCS.v_Alphabet;
  u8 vl_Pid = 0xFF;
  RawDeliverFields(pp_ScTpdu, vp_Length, i.a_TypeReplaceSCA, i.a_TypeReplaceOA, &vl_Pid);
  if (d.s_ConcatInfo.v_ConcatFlag == 1) {
    r.v_WhichInfo = static_cast<u8>(r.v_WhichInfo | SPM_WI_CONCAT);
    i.v_ConcatMsgRef = d.s_ConcatInfo.v_ConcatMsgRef;
    i.v_MaxConcatMsg = d.s_ConcatInfo.v_MaxConcatMsg;
    i.v_ConcatSequencePos = d.s_ConcatInfo.v_ConcatSequencePos;
  }
  const u8 t = d.s_PID.v_MsgType;
  // These three values mark a message that cannot replace another. spm2_33GetPosToStoreSms() makes
  // the same test; if the two differ, stored messages are no longer found for replacement.
  if (t != 62 && t != 63 && t != SPM_NONE) {
    r.v_WhichInfo = static_cast<u8>(r.v_WhichInfo | SPM_WI_REPLACE);
    i.v_TypeReplacePID = vl_Pid;
  }
  // Read from the shared a_spm_SpecialMsg table and not from s, so the table must describe this
  // same message when the image is built.
  i.v_SpecialInfo = SpecialInfo();
}

// u_Info is laid out differently for sent and unsent messages, so the status decides which member
// is written. Only a sent message has a message reference to keep.
void SentInfo(t_spm_RecordImage& r, const t_spm_Sms& s) {
  const t_spm_SubmitMessageTPDU& m = s.u_SmsTPDU.s_Submit;
  if (s.v_Status == SPM_SENT) {
    t_spm_SentInfo& i = r.u_Info.s_Sent;
    i.v_Alphabet = m.s_DCS.v_Alphabet;
    i.v_MsgRef = m.v_MsgRef;
    i.v_ConcatMsgRef = m.s_ConcatInfo.v_ConcatMsgRef;
    i.v_MaxConcatMsg = m.s_ConcatInfo.v_MaxConcatMsg;
    i.v_ConcatSequencePos = m.s_ConcatInfo.v_ConcatSequencePos;
    r.v_WhichInfo = static_cast<u8>(r.v_WhichInfo | SPM_WI_SENT);
  } else {
    t_spm_ToBeSentInfo& i = r.u_Info.s_ToBeSent;
    i.v_Alphabet = m.s_DCS.v_Alphabet;
    i.v_ConcatMsgRef = m.s_ConcatInfo.v_ConcatMsgRef;
    i.v_MaxConcatMsg = m.s_ConcatInfo.v_MaxConcatMsg;
    i.v_ConcatSequencePos = m.s_ConcatInfo.v_ConcatSequencePos;
  }
  if (m.s_ConcatInfo.v_ConcatFlag == 1) r.v_WhichInfo = static_cast<u8>(r.v_WhichInfo | SPM_WI_CONCAT);
}

// Status reports give false, which keeps their u_Info from being read as s_Received.
bool IsReceived(u8 s) { return s == SPM_READ || s == SPM_TO_BE_READ; }

}  // namespace

// ---------------------------------------------------------------- the image

void spm3_12ResetImage(u8 vp_Record) {
  // Record numbers start at 1, as on the card, while the array starts at 0. Position 0 means "not
  // on the card" and must not be passed in.
  t_spm_RecordImage& r = a_spm_RecordImage[vp_Record - 1];
  std::memset(&r, 0, sizeof r);
  // 0xFF stands for "no value" in the information part; spm2_69UpdateSpecialInfo() relies on this
  // for v_SpecialInfo.
  std::memset(&r.u_Info, 0xFF, sizeof r.u_Info);
}

// Rebuilds one image entry from the record's bytes. The entry is reset first, so each early return
// below leaves a clean entry and nothing of the previous message. The counters are not touched;
// callers run spm3_11RecountStatus() and spm2_69UpdateSpecialInfo() afterwards.
void spm3_10ImageFromRecord(u8 vp_Record, const u8* pp_Data, u16 vp_Length) {
  spm3_12ResetImage(vp_Record);
  t_spm_RecordImage& r = a_spm_RecordImage[vp_Record - 1];
  // A lone 0xFF byte marks the record as occupied, so spm2_27GetFirstFreeSmsRecord() does not
  // offer it. Its information stays 0xFF and it is counted as a read text message.
  if (vp_Length == 1 && pp_Data[0] == 0xFF) {
    r.v_Status = SPM_READ;
    return;
  }
  if (vp_Length < 2) return;
  // The low three bits hold the record status, and bit 0 tells a used record from a free one: 3 is
  // received and unread, 7 is to be sent, 0 is free.
  const u8 vl_Status = pp_Data[0] & 7;
  // The whole byte is tested for 0xFF because 0xFF & 7 is 7, which would make a blank record look
  // like a message to be sent.
  if (pp_Data[0] == 0xFF || (vl_Status & 1) == 0) return;
  t_spm_Sms s;
  spm2_5DecodeSms(pp_Data + 1, static_cast<u16>(vp_Length - 1), &s, vl_Status, SPM_UD_RAW);
  // The decoder has the last word on the status: if it reports the record free, the entry stays as
  // reset.
  if (s.v_Status == SPM_FREE) return;
  r.v_Status = s.v_Status;
  r.s_ServCentAdd = s.s_ServCentAdd;
  r.u_SmsTPDU = s.u_SmsTPDU;
  if (IsReceived(s.v_Status)) spm2_22InitReadToBeReadInfo(r, s, pp_Data + 1, static_cast<u16>(vp_Length - 1));
  else if (s.v_Status == SPM_SENT || s.v_Status == SPM_TO_BE_SENT) SentInfo(r, s);
  // A status report keeps no information of its own.
}

// Returns the lowest free record number, or 0 when there is none. It looks at the image only, so
// the image must be up to date.
u8 spm2_27GetFirstFreeSmsRecord() {
  for (u8 r = 1; r <= g_spm.v_NbSmsRecords; ++r)
    if (a_spm_RecordImage[r - 1].v_Status == SPM_FREE) return r;
  return 0;
}

// Counts everything again from the image instead of adjusting counters, so it can be run after any
// change to the image. A free record leaves the loop early and does not reach the message count.
void spm3_11RecountStatus() {
  t_spm_Data& g = g_spm;
  g.v_NbFreeSmsRecords = g.v_NbReadSmsRecords = g.v_NbToBeReadSmsRecords = 0;
  g.v_NbSentSmsRecords = g.v_NbToBeSentSmsRecords = g.v_NbMsg = 0;
  for (u8 n = 1; n <= g.v_NbSmsRecords; ++n) {
    const t_spm_RecordImage& r = a_spm_RecordImage[n - 1];
    switch (r.v_Status) {
      case SPM_FREE: ++g.v_NbFreeSmsRecords; continue;
      case SPM_READ:
      case SPM_SR_READ: ++g.v_NbReadSmsRecords; break;
      case SPM_TO_BE_READ:
      case SPM_SR_TO_BE_READ: ++g.v_NbToBeReadSmsRecords; break;
      case SPM_SENT: ++g.v_NbSentSmsRecords; break;
      default: ++g.v_NbToBeSentSmsRecords; break;
    }
    // A concatenated message counts once, by its first part.
    const bool vl_Part = (r.v_WhichInfo & SPM_WI_CONCAT) != 0;
    const u8 vl_Seq = IsReceived(r.v_Status) ? r.u_Info.s_Received.v_ConcatSequencePos
                                             : r.u_Info.s_ToBeSent.v_ConcatSequencePos;
    // Three read parts of one message add 3 to v_NbReadSmsRecords but 1 to v_NbMsg. Parts 2 and 3
    // without part 1 add nothing to v_NbMsg.
    if (!vl_Part || vl_Seq == 1) ++g.v_NbMsg;
  }
}

// Splits read and unread records by kind, again from zero. Messages sent or to be sent are
// skipped.
void spm2_69UpdateSpecialInfo() {
  t_spm_Data& g = g_spm;
  g.v_NbReadTextRecords = g.v_NbReadVoiceSms = g.v_NbReadFaxSms = g.v_NbReadEmailSms = 0;
  g.v_NbToBeReadTextRecords = g.v_NbToBeReadVoiceSms = g.v_NbToBeReadFaxSms = g.v_NbToBeReadEmailSms = 0;
  for (u8 n = 1; n <= g.v_NbSmsRecords; ++n) {
    const t_spm_RecordImage& r = a_spm_RecordImage[n - 1];
    const bool vl_Read = r.v_Status == SPM_READ || r.v_Status == SPM_SR_READ;
    const bool vl_ToBeRead = r.v_Status == SPM_TO_BE_READ || r.v_Status == SPM_SR_TO_BE_READ;
    if (!vl_Read && !vl_ToBeRead) continue;
    // A status report has no s_Received information, so it gets kind 0 and counts as text.
    const u8 k = r.v_Status == SPM_READ || r.v_Status == SPM_TO_BE_READ ? r.u_Info.s_Received.v_SpecialInfo : u8{0};
    const u8 vl_Kind = k == 0xFF ? u8{0} : k;
    // Index 0 is text; index b + 1 belongs to bit b of the special information, in the order set
    // by SpecialInfo().
    u8* c[4] = {&g.v_NbReadTextRecords, &g.v_NbReadVoiceSms, &g.v_NbReadFaxSms, &g.v_NbReadEmailSms};
    if (vl_ToBeRead) {
      c[0] = &g.v_NbToBeReadTextRecords;
      c[1] = &g.v_NbToBeReadVoiceSms;
      c[2] = &g.v_NbToBeReadFaxSms;
      c[3] = &g.v_NbToBeReadEmailSms;
    }
    if (vl_Kind == 0) ++*c[0];
    // A record can count under several kinds: 5 has bits 0 and 2, so it adds to voice and e-mail
    // but not to text.
    for (u8 b = 0; b < 3; ++b)
      if (vl_Kind & 1 << b) ++*c[b + 1];
  }
}

// ---------------------------------------------------------------- indications of a received message

namespace {

// Tells the MMI about the message in s_spm_SmsReceived. It takes its details from g_spm and the
// image, so position, v_ExtendedMsg and image entry must be set before the call.
void ReceiveInd() {
  t_spm_AppiReceiveMsgInd i{};
  i.v_BearerType = g_spm.v_BearerReceived;
  i.v_ExtendedMsg = g_spm.v_ExtendedMsg;
  i.v_PosInSim = g_spm.v_PosInSim;
  i.v_MessageStatus = s_spm_SmsReceived.v_Status;
  i.v_ReplacedATypeReplace = g_spm.v_ReplacedATypeReplace;
  i.v_PortAddressSource = g_spm.v_PortAddressSource;
  i.v_PortAddressDestination = g_spm.v_PortAddressDestination;
  i.v_PortAddressPresent = g_spm.v_PortAddressPresent;
  i.s_ServCentAdd = s_spm_SmsReceived.s_ServCentAdd;
  i.u_MsgTPDU = s_spm_SmsReceived.u_SmsTPDU;
  // Position 0 means the message is not on the card; there is no image entry to read, and the
  // information fields stay zero.
  if (g_spm.v_PosInSim != 0) {
    const t_spm_RecordImage& r = a_spm_RecordImage[g_spm.v_PosInSim - 1];
    i.v_WhichInfo = r.v_WhichInfo;
    std::memcpy(i.u_Info, &r.u_Info, sizeof i.u_Info);
  }
  spm_ToMmiBody(APPI_SMS_RECEIVE_MSG_IND, i);
}

// Passes on the message undecoded, with its length byte first. The bytes behind the PDU are 0xFF
// from the fill at reception.
void ReceivePduInd() {
  t_spm_AppiReceiveMsgPduInd i{};
  i.v_BearerType = g_spm.v_BearerReceived;
  i.v_PosInSim = g_spm.v_PosInSim;
  i.v_MessageStatus = s_spm_SmsReceived.v_Status;
  std::memcpy(i.a_LengthAndMessagePdu, a_spm_ReceivedPdu, SPM_PDU_MAX);
  spm_Straight(PROCESS_ATPCTM, APPI_SMS_RECEIVE_MSG_PDU_IND, i);
}

// The flag stays set until spm1_22MemoryAvailCnf() clears it; while it is set,
// spm2_150UpdateMemcapMe() asks for the memory-available notice.
void MemoryExceeded() {
  g_spm.v_MemCapaExceeded = true;
  spm2_85UpdateSmssFileExt();
}

// Chooses the file identifiers reported to PROCESS_ACC by the kind of message. Download A is
// tested before B, so A decides if both are set. Callers send this once the card update has been
// accepted, ahead of its confirmation.
void StoredInd() {
  t_acc_SpvSmsStoredInd i{};
  if (g_spm.v_OperatorDownloadA) {
    i.v_NumFiles = 3;
    i.a_IndexId[0] = EF_ADN;
    i.a_IndexId[1] = EF_FDN;
    i.a_IndexId[2] = EF_SDN;
  } else if (g_spm.v_OperatorDownloadB != SPM_OPB_NONE) {
    i.v_NumFiles = 1;
    i.a_IndexId[0] = EF_CPHS_MAILBOX;
  } else {
    i.v_NumFiles = 3;
    i.a_IndexId[0] = CPHS_REFRESH;
    i.a_IndexId[1] = EF_ACM;
    i.a_IndexId[2] = EF_ACMMAX;
  }
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPM), rtk_MakeIdentity(0, PROCESS_ACC), SPV_SMS_STORED_IND, i);
}

// The received message as an EF SMS record with status 3.
bool WriteReceived(u8 vp_Position) {
  // The buffer must stay unchanged until the update is confirmed, because
  // spm1_13SimRecordUpdateCnfSms() builds the image from it. The 0xFF fill pads the record behind
  // the message.
  std::memset(a_spm_RecordToWrite, 0xFF, sizeof a_spm_RecordToWrite);
  a_spm_RecordToWrite[0] = SPM_TO_BE_READ;
  // The PDU's own length byte is dropped and the status takes its place, which leaves
  // SPM_RECORD_LENGTH - 1 bytes for the message.
  std::memcpy(a_spm_RecordToWrite + 1, a_spm_ReceivedPdu + 1, std::min<u16>(a_spm_ReceivedPdu[0], SPM_RECORD_LENGTH - 1));
  return upv1_18SimAllowedRecordUpdReq(PROCESS_SPM, SPM_EF_SMS, vp_Position, SPM_RECORD_LENGTH, a_spm_RecordToWrite,
                                       SPM_RECORD_LENGTH);
}

// True when an entry in use asks for the given treatment; one such entry is enough.
bool Marked(u8 vp_Mark) {
  for (const t_spm_SpecialMsg& e : a_spm_SpecialMsg)
    if (e.v_WaitingIndication != SPM_WI_NONE && e.v_MsgToBeStored == vp_Mark) return true;
  return false;
}

// Finds the stored message that the new one replaces: same PID, SC address and originator. The
// encoded bytes are compared, so the same number sent with another address type does not match.
// The lowest matching record wins; 0 means none.
u8 spm2_29SearchTypeReplace(const u8* pp_Sca, const u8* pp_Oa, u8 vp_Pid) {
  for (u8 n = 1; n <= g_spm.v_NbSmsRecords; ++n) {
    const t_spm_RecordImage& r = a_spm_RecordImage[n - 1];
    const t_spm_ReadToBeReadInfo& i = r.u_Info.s_Received;
    if (!IsReceived(r.v_Status) || !(r.v_WhichInfo & SPM_WI_REPLACE)) continue;
    if (i.v_TypeReplacePID == vp_Pid && std::memcmp(i.a_TypeReplaceSCA, pp_Sca, SPM_ADDRESS_MAX) == 0 &&
        std::memcmp(i.a_TypeReplaceOA, pp_Oa, SPM_ADDRESS_MAX) == 0)
      return n;
  }
  return 0;
}

// Chooses the record for the received message. A message to be replaced is looked for before a
// free record, so a replacement finds a place even on a full card. Returns 0 when there is
// neither.
u8 spm2_33GetPosToStoreSms() {
  const u8 t = s_spm_SmsReceived.u_SmsTPDU.s_Deliver.s_PID.v_MsgType;
  g_spm.v_ReplacedATypeReplace = false;
  if (t != 62 && t != 63 && t != SPM_NONE) {
    u8 al_Sca[SPM_ADDRESS_MAX], al_Oa[SPM_ADDRESS_MAX], vl_Pid;
    // Byte 0 of the buffer is the length; the SC address starts at byte 1.
    RawDeliverFields(a_spm_ReceivedPdu + 1, a_spm_ReceivedPdu[0], al_Sca, al_Oa, &vl_Pid);
    const u8 n = spm2_29SearchTypeReplace(al_Sca, al_Oa, vl_Pid);
    if (n != 0) {
      g_spm.v_ReplacedATypeReplace = true;
      return n;
    }
  }
  return spm2_27GetFirstFreeSmsRecord();
}

// The message just stored (record read back or as received) into the image.
const t_OperationDescriptor* Stored(const u8* pp_Record, u16 vp_Length) {
  // spm3_10ImageFromRecord() decodes the message again, so the table is put aside and restored
  // around it.
  std::memcpy(sa_KeptSpecial, a_spm_SpecialMsg, sizeof sa_KeptSpecial);
  spm3_10ImageFromRecord(g_spm.v_PosInSim, pp_Record, vp_Length);
  std::memcpy(a_spm_SpecialMsg, sa_KeptSpecial, sizeof sa_KeptSpecial);
  // Counters and special information are derived from the new entry, and ReceiveInd() reads that
  // entry too, so all of this must follow the image update.
  spm3_11RecountStatus();
  spm2_69UpdateSpecialInfo();
  spm_ReceiveRsp(SPM_RP_ACK, 0);
  ReceiveInd();
  // The raw PDU goes out for messages only; a status report runs under another action and gets
  // just the indication to the MMI.
  if (g_spm.v_CurrentAction == SPM_ACT_RECEIVE) ReceivePduInd();
  return spm3_20EndReception();
}

// Answers the network with an error and ends the reception. Only the memory-full cause also sets
// v_MemCapaExceeded.
const t_OperationDescriptor* Refuse(u8 vp_Cause) {
  spm_ReceiveRsp(SPM_RP_ERROR, vp_Cause);
  if (vp_Cause == SPM_RP_MEMORY_FULL) MemoryExceeded();
  return spm3_20EndReception();
}

// Acknowledged, indicated with position 0 when asked, not stored.
const t_OperationDescriptor* AckOnly(bool vp_Indicate) {
  g_spm.v_PosInSim = 0;
  spm_ReceiveRsp(SPM_RP_ACK, 0);
  if (vp_Indicate) {
    ReceiveInd();
    if (g_spm.v_CurrentAction == SPM_ACT_RECEIVE) ReceivePduInd();
  }
  return spm3_20EndReception();
}

// Stores a status report on the card if a record is free, and otherwise hands it to the phone.
// Once the write is accepted, the network's answer waits for the card's confirmation and is sent
// by Stored().
const t_OperationDescriptor* spm2_74StoreAndAckTheReceivedSR() {
  if (!spm_Usable(1)) return Refuse(SPM_RP_PROTOCOL_ERROR);
  const u8 vl_Free = spm2_27GetFirstFreeSmsRecord();
  if (vl_Free != 0) {
    // One record short of full means this write takes the last one: with 20 records and 19 in use
    // the result is SPM_ON_SIM_FULL.
    g_spm.v_ExtendedMsg = sms2_21GetTotalNumOfSimUsedRecord() == g_spm.v_NbSmsRecords - 1 ? u8{SPM_ON_SIM_FULL}
                                                                                          : u8{SPM_ON_SIM};
    g_spm.v_PosInSim = vl_Free;
    if (!WriteReceived(vl_Free)) return Refuse(SPM_RP_PROTOCOL_ERROR);
    StoredInd();
    return a_spm_WaitSapCnfForSms;
  }
  // With no free record the phone's memory decides: if that is full too, the report is refused,
  // otherwise it is acknowledged and indicated with position 0.
  if (sms2_5IsMeMemoryFull()) {
    g_spm.v_ExtendedMsg = SPM_REFUSED_FULL;
    return Refuse(SPM_RP_MEMORY_FULL);
  }
  g_spm.v_ExtendedMsg = SPM_IN_PHONE;
  return AckOnly(true);
}

// Decides in stages: whether the message is to be stored at all, then which record it could take,
// then whether card or phone gets it. The result in v_ExtendedMsg also travels in the indication.
const t_OperationDescriptor* spm2_30StoreOrAckTheReceivedMsg() {
  const t_spm_DeliverMessageTPDU& d = s_spm_SmsReceived.u_SmsTPDU.s_Deliver;
  g_spm.v_SmsReadRequired = false;
  const u8 vl_Class = d.s_DCS.v_Class;
  const u8 vl_Type = d.s_PID.v_MsgType;
  // The marks come from the waiting indications of this message. A store mark makes even a class 0
  // message be stored; a discard mark keeps a message of another class from it, unless it is of
  // type 0 and also marked for storing.
  const bool vl_Store = Marked(SPM_STORE), vl_Discard = Marked(SPM_DISCARD);
  // One byte longer than the field and zeroed, so the number is terminated even when it fills the
  // field.
  char al_Number[sizeof d.s_OriAdd.a_PhoneNumber + 1] = {};
  std::memcpy(al_Number, d.s_OriAdd.a_PhoneNumber, sizeof d.s_OriAdd.a_PhoneNumber);
  const bool vl_Filtered = sms2_90IsFilteringNumber(al_Number);
  // A short message of type 0 is acknowledged and dropped (GSM 03.40).
  const bool vl_ToStore = (vl_Class != 0 && !vl_Discard && !vl_Filtered && vl_Type != 0) ||
                          ((vl_Class == 0 || (vl_Discard && vl_Type == 0)) && vl_Store && !vl_Filtered);
  // An unmarked class 0 message arrives here and is still indicated, with position 0. Type 0,
  // filtered and discarded messages are acknowledged without any indication.
  if (!vl_ToStore) return AckOnly(vl_Type != 0 && !vl_Filtered && !vl_Discard);
  if (!spm_Usable(1)) return Refuse(SPM_RP_PROTOCOL_ERROR);
  // Until initialisation is done the message is refused with the protocol cause. The memory-full
  // cause would wrongly set v_MemCapaExceeded.
  if (!sms3_72InitDone()) {
    g_spm.v_MsgRejectedBeforeInitDone = true;
    return Refuse(SPM_RP_PROTOCOL_ERROR);
  }
  g_spm.v_ExtendedMsg = SPM_ON_SIM;
  const t_spm_ConcatInfo& c = d.s_ConcatInfo;
  u8 vl_Pos = spm2_33GetPosToStoreSms();
  if (c.v_ConcatFlag == 1) {
    // Part 1 decides for the whole message, so that its parts are not split between card and
    // phone: with 4 parts and 3 free records none goes to the card.
    if (c.v_ConcatSequencePos == 1) g_spm.v_NoSaveInSimSlave = c.v_MaxConcatMsg > g_spm.v_NbFreeSmsRecords;
    if (g_spm.v_NoSaveInSimSlave) vl_Pos = 0;
    // Cleared only after the last part has had its own position set to 0; done earlier, the last
    // part would go to the card alone.
    if (c.v_ConcatSequencePos == c.v_MaxConcatMsg) g_spm.v_NoSaveInSimSlave = false;
  }
  char al_Text[SPM_UD_MAX] = {};
  spm2_100ExtractElementInEncodedSms(a_spm_ReceivedPdu, al_Text, SPM_EL_USER_DATA);
  const bool vl_Url = sms5_13CheckCallbackUrl(al_Text, d.s_DCS.v_Alphabet);
  u8 e;
  if (vl_Pos != 0) {
    // Class 1, class 3 and messages with a callback URL prefer the phone while it has room;
    // otherwise they take the card record found above.
    const bool vl_Phone = (vl_Class == 1 || vl_Class == 3 || vl_Url) && !sms2_5IsMeMemoryFull();
    e = vl_Phone ? u8{SPM_IN_PHONE}
        : sms2_21GetTotalNumOfSimUsedRecord() == g_spm.v_NbSmsRecords - 1 ? u8{SPM_ON_SIM_FULL}
                                                                         : u8{SPM_ON_SIM};
  } else {
    // Without a card record, a class 2 message is refused because it belongs on the SIM; other
    // classes go to the phone if it has room.
    e = vl_Class == 2 ? u8{SPM_REFUSED_CLASS2} : sms2_5IsMeMemoryFull() ? u8{SPM_REFUSED_FULL} : u8{SPM_IN_PHONE};
  }
  g_spm.v_ExtendedMsg = e;
  // Parts numbered above SPM_MAX_PART are acknowledged but neither stored nor indicated, for the
  // card and the phone alike.
  const bool vl_Beyond = c.v_ConcatFlag == 1 && c.v_ConcatSequencePos > SPM_MAX_PART;
  switch (e) {
    case SPM_ON_SIM:
    case SPM_ON_SIM_FULL:
      if (vl_Beyond) return AckOnly(false);
      g_spm.v_PosInSim = vl_Pos;
      if (!WriteReceived(vl_Pos)) return Refuse(SPM_RP_PROTOCOL_ERROR);
      StoredInd();
      // Makes the update confirmation read a class 2 record back before the image is built.
      g_spm.v_SmsReadRequired = vl_Class == 2;
      return a_spm_WaitSapCnfForSms;
    case SPM_IN_PHONE: return vl_Beyond ? AckOnly(false) : AckOnly(true);
    // The memory-full cause is given only if the phone is full as well, since it also sets
    // v_MemCapaExceeded.
    case SPM_REFUSED_CLASS2: return Refuse(sms2_5IsMeMemoryFull() ? SPM_RP_MEMORY_FULL : SPM_RP_PROTOCOL_ERROR);
    default: return Refuse(SPM_RP_MEMORY_FULL);
  }
}

// ---------------------------------------------------------------- WAP push

void SendWap(const u8* pp_Data, int vp_Length, u16 vp_Ref, u8 vp_Total, u8 vp_Seq) {
  // The caller computes the length by subtraction from received length bytes, so it can be
  // negative; such data is dropped.
  if (vp_Length < 0) return;
  t_spm_AppiReceiveMsgWapInd i{};
  std::memset(i.a_DataWap, 0xFF, sizeof i.a_DataWap);
  i.v_LengthWap = static_cast<u8>(std::min(vp_Length, int{SPM_WAP_DATA}));
  std::memcpy(i.a_DataWap, pp_Data, i.v_LengthWap);
  i.v_DatagramRefNo = vp_Ref;
  i.v_TotalSegment = vp_Total;
  i.v_SegmentCount = vp_Seq;
  // IsMsgForMMS() makes the same protocol test to choose between stripped data and the whole user
  // data; receiver and format must stay matched.
  spm_Straight(mmsnet3_6UtilGetTransportProtocol() != 0 ? PROCESS_MMS : PROCESS_WNET, APPI_SMS_RECEIVE_MSG_WAP_IND, i);
}

// An MMS notification pushed by WAP in 8-bit user data {UDL, UDHL, header, WSP}.
void IsMsgForMMS(const char* pp_Raw) {
  // Read as unsigned, because lengths and identifiers of 0x80 and above would turn negative where
  // char is signed.
  const u8* u = reinterpret_cast<const u8*>(pp_Raw);
  const int vl_Udl = u[0];
  const int vl_Octets = std::min(vl_Udl, SPM_UD_MAX - 1);
  const u8* ud = u + 1;
  // The header takes its length byte plus vl_Udhl bytes, and all of it must lie within the user
  // data.
  if (vl_Octets < 1 || ud[0] + 1 > vl_Octets) return;
  const int vl_Udhl = ud[0];
  u16 vl_Ref = 0;
  u8 vl_Total = 0, vl_Seq = 0;
  bool vl_Known = false;
  // Walks the header elements {id, length, data}; the conditions keep each one inside the header.
  // With a header length of 11, a port element at 1 and a segment element at 7 are read, and the
  // walk stops at 12.
  for (int i = 1; i + 2 <= vl_Udhl + 1 && i + 2 + ud[i + 1] <= vl_Udhl + 1; i += 2 + ud[i + 1]) {
    const u8* e = ud + i + 2;
    if (ud[i] == 0x00 && ud[i + 1] == 3) {
      vl_Ref = e[0], vl_Total = e[1], vl_Seq = e[2], vl_Known = true;
    } else if (ud[i] == 0x08 && ud[i + 1] == 4) {
      // The 16-bit reference comes high byte first: 0x12, 0x34 gives 0x1234. Total and sequence
      // follow it.
      vl_Ref = static_cast<u16>(e[0] << 8 | e[1]), vl_Total = e[2], vl_Seq = e[3], vl_Known = true;
    } else if (ud[i] == 0x05 && ud[i + 1] == 4 && vl_Udhl == 6) {
      // A port element takes 2 + 4 = 6 bytes, so a header length of 6 means it stands alone: an
      // unsegmented message, whose reference, total and sequence stay 0.
      vl_Known = true;
    }
  }
  if (!vl_Known) return;
  const bool vl_ToMms = mmsnet3_6UtilGetTransportProtocol() != 0;
  // Index in ud of the first byte behind the header; a header length of 6 gives 7.
  const int w = 1 + vl_Udhl;
  // WSP: transaction id, PDU type, header length, headers.
  u8 vl_AppId = 0;
  int vl_Hl = 0;
  // Header lengths below 0x80 fit in a single byte; longer ones use a multi-byte form and are not
  // taken as a push here. The declared headers must also end within the user data.
  const bool vl_HasWsp = w + 3 <= vl_Octets && ud[w + 1] == WSP_PUSH && ud[w + 2] < 0x80 && w + 3 + ud[w + 2] <= vl_Octets;
  if (vl_HasWsp) {
    vl_Hl = ud[w + 2];
    // The bound keeps the value byte behind the identifier inside the WSP headers.
    for (int k = w + 3; k + 1 < w + 3 + vl_Hl; ++k)
      if (ud[k] == WSP_APPLICATION_ID) {
        vl_AppId = ud[k + 1];
        break;
      }
  }
  if (vl_AppId == WAP_APP_MMS) {
    g_spm.v_MmsNotiSegment = vl_Total;
    // The MMS process gets only the body. The 4 is the header length byte plus three WSP bytes:
    // with lengths 120, 6 and 30 the body starts at 7 + 3 + 30 = 40 and has 80 bytes. The other
    // receiver gets the user data complete, length byte included.
    if (vl_ToMms) SendWap(ud + w + 3 + vl_Hl, vl_Udl - (vl_Udhl + vl_Hl + 4), vl_Ref, vl_Total, vl_Seq);
    else SendWap(u, vl_Octets + 1, vl_Ref, vl_Total, vl_Seq);
    return;
  }
  // Drops pushes for other applications, and first or single segments without the MMS identifier.
  // Only a later segment, which has no WSP header of its own, goes on.
  if (vl_AppId != 0 || vl_Seq < 2) return;
  // A following segment of a notification.
  if (vl_Seq == vl_Total) g_spm.v_MmsNotiSegment = 0;
  // There is no WSP header to strip in a later segment, so everything behind the user data header
  // is passed on.
  if (vl_ToMms) SendWap(ud + w, vl_Octets - w, vl_Ref, vl_Total, vl_Seq);
  else SendWap(u, vl_Octets + 1, vl_Ref, vl_Total, vl_Seq);
}

bool StartsWith(const char* pp_Text, const char* pp_Prefix) {
  return std::strncmp(pp_Text, pp_Prefix, std::strlen(pp_Prefix)) == 0;
}

// ---------------------------------------------------------------- SIM data download

bool IsPpDownload() {
  // The two masks accept class 2 codings only. 0xD3 ignores the compression and alphabet bits, so
  // 0x16 & 0xD3 = 0x12 passes; 0xFB ignores the alphabet bit, so both 0xF2 and 0xF6 pass.
  const u8 vl_Dcs = v_spm_EncodedDCS;
  const u8 vl_Type = s_spm_SmsReceived.u_SmsTPDU.s_Deliver.s_PID.v_MsgType;
  // The card must have the service active and the phone's toolkit profile must announce SMS-PP
  // download; otherwise the message is treated like any other.
  return upv1_8ActivationStatus(SPM_SVC_PP_DOWNLOAD) == UPV_STATUS_YES && (s_stk_Profile.a_Profile[0] & 0x02) &&
         (vl_Type == PID_PP_DOWNLOAD || vl_Type == PID_ANSI136) &&
         ((vl_Dcs & 0xD3) == 0x12 || (vl_Dcs & 0xFB) == 0xF2);
}

void PpDownloadInd() {
  t_spm_AppiSmsPpDownloadInd i{};
  const u8* p = a_spm_ReceivedPdu;
  i.v_LengthPdu = p[0];
  // The length byte is not counted in p[1], hence the + 1; the copy is cut to the size of the
  // field.
  const u8 vl_Sc = static_cast<u8>(std::min<u16>(p[1] + 1, SPM_ADDRESS_MAX));
  std::memset(i.a_EncodedSca, 0xFF, sizeof i.a_EncodedSca);
  std::memcpy(i.a_EncodedSca, p + 1, vl_Sc);
  // What remains after the SC address is the TPDU. With p[0] = 40 and p[1] = 7, the address takes
  // 8 bytes and the TPDU is 32 bytes from p + 9. If the address uses up the PDU, the length is 0.
  const u16 vl_Tpdu = p[0] > p[1] + 1 ? static_cast<u16>(p[0] - p[1] - 1) : u16{0};
  std::memcpy(i.a_EncodedTpdu, p + 2 + p[1], std::min<u16>(vl_Tpdu, SPM_RECORD_LENGTH));
  spm_Straight(PROCESS_STK, APPI_SMS_PP_DATA_DOWNLOAD_IND, i);
}

// Operator downloads A and B, by content (pp_Text: the decoded user data).
void RecogniseOperatorDownloads(const char* pp_Text) {
  const t_spm_OperatorDownloads& o = s_spm_OperatorDownloads;
  const t_spm_DeliverMessageTPDU& d = s_spm_SmsReceived.u_SmsTPDU.s_Deliver;
  u8 al_Sca[SPM_ADDRESS_MAX], al_Oa[SPM_ADDRESS_MAX], vl_Pid;
  RawDeliverFields(a_spm_ReceivedPdu + 1, a_spm_ReceivedPdu[0], al_Sca, al_Oa, &vl_Pid);
  char al_Number[sizeof d.s_OriAdd.a_PhoneNumber + 1] = {};
  std::memcpy(al_Number, d.s_OriAdd.a_PhoneNumber, sizeof d.s_OriAdd.a_PhoneNumber);
  // The comparison runs over the terminating zero, so the originator must match in full and not
  // just by its beginning.
  g_spm.v_OperatorDownloadA = o.a_OriginatorA[0] != 0 && vl_Pid == PID_REPLACE_1 && v_spm_EncodedDCS == DCS_OPA &&
                              std::strncmp(al_Number, o.a_OriginatorA, sizeof o.a_OriginatorA) == 0 &&
                              acc3_102CheckOperatorSimCard(o.v_MccA, o.v_MncA);
  // Alphanumeric, not the CPHS form {04, D0, b, 00}.
  const bool vl_Cphs = al_Oa[0] == 0x04 && (al_Oa[2] & 0x7E) == 0x10 && al_Oa[3] == 0x00;
  // The text has to equal the keyword as a whole, for the same reason. The card must belong to the
  // configured network.
  const bool vl_B = o.a_KeywordB[0] != 0 && (v_spm_EncodedDCS == 0x00 || v_spm_EncodedDCS == DCS_OPB_CLASS2) &&
                    al_Oa[1] == TOA_ALPHA && !vl_Cphs &&
                    std::strncmp(pp_Text, o.a_KeywordB, sizeof o.a_KeywordB) == 0 &&
                    acc3_102CheckOperatorSimCard(o.v_MccB, o.v_MncB);
  // Starts a small sequence: SPM_OPB_STORED until the write is confirmed, SPM_OPB_ERASING while
  // the record is freed, then SPM_OPB_NONE.
  g_spm.v_OperatorDownloadB = vl_B ? u8{SPM_OPB_STORED} : u8{SPM_OPB_NONE};
}

// Operator download B stored: acknowledged, then erased from the card.
const t_OperationDescriptor* EraseOperatorDownloadB() {
  // The network is answered first, so its acknowledgement does not depend on the erasing. Stored()
  // is not run for this message, so it is not indicated to the MMI.
  spm_ReceiveRsp(SPM_RP_ACK, 0);
  spm2_2ResetSpecialMsg();
  if (spm_Usable(1)) {
    std::memset(a_spm_RecordToWrite, 0xFF, sizeof a_spm_RecordToWrite);
    // A free record is a status byte of SPM_FREE followed by 0xFF.
    a_spm_RecordToWrite[0] = SPM_FREE;
    if (upv1_18SimAllowedRecordUpdReq(PROCESS_SPM, SPM_EF_SMS, g_spm.v_PosInSim, SPM_RECORD_LENGTH,
                                      a_spm_RecordToWrite, SPM_RECORD_LENGTH)) {
      g_spm.v_OperatorDownloadB = SPM_OPB_ERASING;
      return a_spm_WaitSapCnfForSms;
    }
  }
  // Reached when the card is not usable or does not accept the update; the action then ends
  // without the erasing step.
  g_spm.v_OperatorDownloadB = SPM_OPB_NONE;
  return spm2_120GetBack();
}

}  // namespace

// ---------------------------------------------------------------- reception

const t_OperationDescriptor* spm1_20CapiSmsReceiveInd(t_RtkObject* pp_Object) {
  spm2_51InitializeRecepContext(pp_Object);
  T_capi_decode_table t{};
  const bool vl_Decoded = guf3_1CapiDecodeMsg(CAPI_SMS_RECEIVE_IND, spm_Msg(pp_Object), &t);
  // If decoding fails, both parameters are null: the bearer becomes 0 and the message is rejected
  // below.
  const u8* p0 = vl_Decoded ? guf3_3CapiGetParameter(0, &t) : nullptr;
  const u8* p1 = vl_Decoded ? guf3_3CapiGetParameter(1, &t) : nullptr;
  g_spm.v_BearerReceived = p0 != nullptr ? p0[0] : u8{0};
  g_spm.v_PosInSim = 0;
  g_spm.v_ExtendedMsg = SPM_ON_SIM;
  g_spm.v_ReplacedATypeReplace = false;
  g_spm.v_PortAddressPresent = false;
  g_spm.v_PortAddressSource = g_spm.v_PortAddressDestination = 0;
  std::memset(a_spm_ReceivedPdu, 0xFF, sizeof a_spm_ReceivedPdu);
  // Must come before the decoding, or entries of an earlier message would affect the storing
  // decision and the indications of this one.
  spm2_2ResetSpecialMsg();
  // The RP user data: its length byte is the PDU's byte 0.
  if (p1 == nullptr || p1[0] == CAPI_VAR_LONG || p1[0] >= SPM_PDU_MAX) {
    // No action has been started yet, so only the reception context is given back and
    // spm3_20EndReception() is not used.
    spm_ReceiveRsp(SPM_RP_ERROR, SPM_RP_PROTOCOL_ERROR);
    return spm2_52GetBackRecepContext();
  }
  // The length byte is copied too; the check above keeps length + 1 within SPM_PDU_MAX.
  std::memcpy(a_spm_ReceivedPdu, p1, p1[0] + 1u);
  spm2_5DecodeSms(a_spm_ReceivedPdu + 1, a_spm_ReceivedPdu[0], &s_spm_SmsReceived, SPM_STATUS_UNKNOWN, SPM_UD_RAW);
  const u8 vl_Status = s_spm_SmsReceived.v_Status;
  // Status reports branch off before SPM_ACT_RECEIVE is started; the different action is how
  // Stored() later tells them apart.
  if (vl_Status == SPM_SR_TO_BE_READ) {
    spm_StartAction(SPM_ACT_STATUS_REPORT);
    return spm2_74StoreAndAckTheReceivedSR();
  }
  spm_StartAction(SPM_ACT_RECEIVE);
  g_spm.v_OperatorDownloadA = false;
  g_spm.v_OperatorDownloadB = SPM_OPB_NONE;
  // Nothing that decodes to another status is stored: not a DELIVER, or bad.
  if (vl_Status != SPM_TO_BE_READ) {
    // Clears the table so that ending the refused reception sends no waiting indication.
    spm2_2ResetSpecialMsg();
    return Refuse(SPM_RP_PROTOCOL_ERROR);
  }
  // Tested before any storing, so a download goes to the toolkit only. No answer is sent here;
  // spm1_21PpDownloadRsp() builds it from the toolkit's reply.
  if (IsPpDownload()) {
    PpDownloadInd();
    return a_spm_WaitRsp;
  }
  const t_spm_DeliverMessageTPDU& d = s_spm_SmsReceived.u_SmsTPDU.s_Deliver;
  char al_Text[SPM_UD_MAX] = {};
  spm2_100ExtractElementInEncodedSms(a_spm_ReceivedPdu, al_Text, SPM_EL_USER_DATA);
  const char* pl_Text = d.s_DCS.v_Alphabet == UPV_ALPHABET_8BIT ? al_Text + 2 : al_Text;
  RecogniseOperatorDownloads(al_Text);
  // Messages with these beginnings are acknowledged, but neither stored nor shown.
  if (StartsWith(pl_Text, "//WD") || StartsWith(pl_Text, "//PP ")) {
    spm2_2ResetSpecialMsg();
    return AckOnly(false);
  }
  if (d.v_BitFieldByte1 & SPM_B1_UDHI) {
    const u8* u = reinterpret_cast<const u8*>(d.a_UserData);
    const u16 vl_Octets = spm4_010UdOctets(d.s_DCS.v_Alphabet, u[0]);
    t_SmsUdhDecode h;
    // u[1] is the header length; the header with its length byte must fit in the user data before
    // it is decoded.
    if (vl_Octets >= 1 && u[1] + 1u <= vl_Octets && sms2_34DecodeSmsUdh(&h, u + 1) && h.v_PortPresent) {
      g_spm.v_PortAddressPresent = true;
      g_spm.v_PortAddressSource = h.v_PortSource;
      g_spm.v_PortAddressDestination = h.v_PortDestination;
      // A message to the WAP port ends here in every case: 8-bit data is offered to the MMS check,
      // other alphabets are just acknowledged.
      if (h.v_PortDestination == SPM_WAP_PORT) {
        if (d.s_DCS.v_Alphabet == UPV_ALPHABET_8BIT) IsMsgForMMS(d.a_UserData);
        spm2_2ResetSpecialMsg();
        return AckOnly(false);
      }
    }
  }
  return spm2_30StoreOrAckTheReceivedMsg();
}

// Continues a reception once the card has confirmed an update. The download B states are tested
// first, because they need the same action but must not reach Stored(). Under other actions the
// confirmation answers a request.
const t_OperationDescriptor* spm1_13SimRecordUpdateCnfSms(t_RtkObject* pp_Object) {
  const u8 a = g_spm.v_CurrentAction;
  if (a == SPM_ACT_RECEIVE && g_spm.v_OperatorDownloadB == SPM_OPB_STORED) return EraseOperatorDownloadB();
  if (a == SPM_ACT_RECEIVE && g_spm.v_OperatorDownloadB == SPM_OPB_ERASING) {
    g_spm.v_OperatorDownloadB = SPM_OPB_NONE;
    return spm2_120GetBack();
  }
  if (a == SPM_ACT_RECEIVE && g_spm.v_SmsReadRequired) {
    // The card may rewrite a class-2 message: keep what it holds.
    if (upv1_17SimAllowedRecordReadReq(PROCESS_SPM, SPM_EF_SMS, g_spm.v_PosInSim)) return nullptr;
    // If the read cannot be requested, the bytes just written are used in place of the card's
    // copy.
    return Stored(a_spm_RecordToWrite, SPM_RECORD_LENGTH);
  }
  if (a == SPM_ACT_RECEIVE || a == SPM_ACT_STATUS_REPORT) return Stored(a_spm_RecordToWrite, SPM_RECORD_LENGTH);
  return spm1_93SmsAnswerForRequest(spm_Msg(pp_Object), false);
}

// During a reception this is the read-back of a class 2 message, and its data goes into the image;
// otherwise it answers a request.
const t_OperationDescriptor* spm1_18SimRecordReadCnfSms(t_RtkObject* pp_Object) {
  if (g_spm.v_CurrentAction != SPM_ACT_RECEIVE) return spm1_93SmsAnswerForRequest(spm_Msg(pp_Object), true);
  const u8* d = nullptr;
  const u16 n = spm_RecordData(spm_Msg(pp_Object), &d);
  return Stored(d, n);
}

// ---------------------------------------------------------------- waiting indications

namespace {

u8 Icon(u8 vp_Voice, bool vp_Active) {
  const bool vl_Als = s_upv_SpvState.v_Als;
  switch (vp_Voice) {
    case 0x5A: return vl_Als ? 1 : 0;
    case 0xA5: return vl_Als ? 2 : 255;
    case 0xAA: return vl_Als ? 3 : 0;
    default: return vp_Active ? 0 : 255;
  }
}

// Replaces one half of the byte and keeps the other: 0x55 with the high nibble set to 0xA gives
// 0xA5. The nibble must not exceed 0xF.
u8 SetNibble(u8 vp_Byte, bool vp_High, u8 vp_Nibble) {
  return vp_High ? static_cast<u8>((vp_Byte & 0x0F) | vp_Nibble << 4) : static_cast<u8>((vp_Byte & 0xF0) | vp_Nibble);
}

// Returns true when EF VMWI changed.
bool spm2_49SendSpecialIndication() {
  // The indicators are changed only when EF VMWI has been initialised and can be both read and
  // written.
  const bool vl_File = g_spm.s_Init.v_InitVmwi == SPM_STEP_DONE &&
                       upv_AccessGranted(upv1_13TestAllAccessFiles(SPM_EF_VMWI)) &&
                       upv_AccessGranted(upv1_13TestAllAccessFiles(u16{SPM_EF_VMWI} | UPV_ACCESS_WRITE));
  bool vl_Changed = false;
  for (u8 e = 0; e < 3; ++e) {
    const t_spm_SpecialMsg& s = a_spm_SpecialMsg[e];
    if (s.v_WaitingIndication == SPM_WI_NONE) continue;
    const bool vl_Active = s.v_WaitingIndication == SPM_WI_ACTIVE;
    if (vl_File) {
      const u8 n = vl_Active ? 0xA : 0x5;
      u8& rl_Voice = g_spm.v_VoiceWaitingIndicator;
      u8& rl_Other = g_spm.v_DataFaxWaitingIndicator;
      const u8 vl_Voice = rl_Voice, vl_Other = rl_Other;
      // Entry 0 uses the voice byte, by line. Entries 1 and 2 share the second byte, low and high
      // nibble, which exists only in a file of at least 2 bytes.
      if (e == 0) rl_Voice = SetNibble(rl_Voice, s.v_Line == 2, n);
      else if (g_spm.v_VmwiFileLength >= 2) rl_Other = SetNibble(rl_Other, e == 2, n);
      // Collected over all entries, so that one write covers every change and an unchanged file is
      // not written.
      vl_Changed = vl_Changed || vl_Voice != rl_Voice || vl_Other != rl_Other;
    }
    t_spm_AppiWaitingInd i{};
    i.v_PosInSim = g_spm.v_PosInSim;
    i.v_TypeMsgWaiting = e;
    i.v_NbMsgWaiting = s.v_NbMsgWaiting;
    i.v_Line = s.v_Line;
    // Taken after the nibble update, so the icon shows the new state. The MMI is told even when
    // the file is not available.
    i.v_IconStatus = Icon(g_spm.v_VoiceWaitingIndicator, vl_Active);
    i.v_MsgSendStep = 1;
    i.v_ModeWaitingInd = vl_Active ? 1 : 2;
    spm_ToMmiBody(APPI_SMS_WAITING_IND, i);
  }
  return vl_Changed;
}

}  // namespace

// Common end of a reception, called after the network has been answered. It sends the waiting
// indications and, if EF VMWI changed, waits for the write; if that is not accepted, the action
// ends at once.
const t_OperationDescriptor* spm3_20EndReception() {
  bool vl_Any = false;
  for (const t_spm_SpecialMsg& e : a_spm_SpecialMsg) vl_Any = vl_Any || e.v_WaitingIndication != SPM_WI_NONE;
  if (vl_Any && spm2_49SendSpecialIndication()) {
    const u8 al_Vmwi[2] = {g_spm.v_VoiceWaitingIndicator, g_spm.v_DataFaxWaitingIndicator};
    // Only two indicator bytes exist, so a longer file has just its first two written.
    const u16 n = std::min<u16>(g_spm.v_VmwiFileLength, 2);
    if (upv1_16SimAllowedBinaryUpdReq(PROCESS_SPM, SPM_EF_VMWI, n, al_Vmwi, g_spm.v_VmwiFileLength))
      return a_spm_WaitUnusedSapCnfOnVmwi;
  }
  return spm2_120GetBack();
}

const t_OperationDescriptor* spm1_23VmwiUpdateAnswer(t_RtkObject* pp_Object) {
  t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // A failed write is reported, but the reception ends either way, since the message itself has
  // already been answered.
  if (upv_OpKind(m->v_OperationType) == UPV_ERR) acc2_101ForwSimError(PROCESS_SPM, m, ACC_REPORT_MMI);
  return spm2_120GetBack();
}

// ---------------------------------------------------------------- SIM data download answers

const t_OperationDescriptor* spm1_21PpDownloadRsp(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = spm_Msg(pp_Object);
  const bool vl_Rjt = m->v_OperationType == APPI_SMS_PP_DATA_DOWNLOAD_RJT;
  // The toolkit's acknowledgement data lies at a different offset in the two messages.
  const u16 vl_At = vl_Rjt ? offsetof(t_spm_AppiSmsPpDownloadRjt, s_SimAck) : offsetof(t_spm_AppiSmsPpDownloadRsp, s_SimAck);
  t_spm_SimAck a{};
  // The message may end before or inside the acknowledgement data; only what it holds is copied
  // and the rest stays zero.
  if (m->v_Length > vl_At) {
    const u16 vl_Held = static_cast<u16>(m->v_Length - vl_At);
    std::memcpy(&a, reinterpret_cast<const u8*>(m) + vl_At, std::min<u16>(vl_Held, sizeof a));
    // The claimed length is cut to the array and to the bytes held behind the length byte: with 5
    // bytes held and 10 claimed, 4 remain.
    a.v_LengthAck = static_cast<u8>(std::min<u16>({a.v_LengthAck, sizeof a.a_DataAck, static_cast<u16>(vl_Held - 1)}));
  }
  // At most six bytes precede the data: first octet, failure cause, parameter indicator, PID, DCS
  // and data length.
  u8 al_Tpdu[6 + sizeof a.a_DataAck];
  u8 n = 0;
  al_Tpdu[n++] = 0x00;
  if (vl_Rjt) al_Tpdu[n++] = spm_Appi(pp_Object, 1) == STK_BUSY ? TP_FCS_BUSY : TP_FCS_DOWNLOAD_ERROR;
  // The bits announce which fields follow: 1 for PID, 2 for DCS, 4 for user data. Two data bytes
  // in an acceptance give 00 07 PID DCS 02 and the data, 7 bytes in all.
  al_Tpdu[n++] = a.v_LengthAck > 0 ? 0x07 : 0x03;
  al_Tpdu[n++] = v_spm_EncodedPID;
  al_Tpdu[n++] = v_spm_EncodedDCS;
  if (a.v_LengthAck > 0) {
    al_Tpdu[n++] = a.v_LengthAck;
    std::memcpy(al_Tpdu + n, a.a_DataAck, a.v_LengthAck);
    n = static_cast<u8>(n + a.v_LengthAck);
  }
  // A rejection carries the report in every case, since the failure cause is in it; an acceptance
  // carries one only when there is data to return.
  if (vl_Rjt) spm_ReceiveRsp(SPM_RP_ERROR, SPM_RP_PROTOCOL_ERROR, al_Tpdu, n);
  else if (a.v_LengthAck > 0) spm_ReceiveRsp(SPM_RP_ACK, 0, al_Tpdu, n);
  else spm_ReceiveRsp(SPM_RP_ACK, 0);
  return spm2_120GetBack();
}

// ---------------------------------------------------------------- memory

const t_OperationDescriptor* spm1_22MemoryAvailCnf(t_RtkObject*) {
  // The flag is cleared on the confirmation and not when the request is sent, so an unconfirmed
  // request can be repeated.
  g_spm.v_MemCapaExceeded = false;
  spm2_85UpdateSmssFileExt();
  return nullptr;
}

// Asks for the memory-available notice only after a message was refused for lack of memory;
// otherwise nothing is sent.
void spm2_150UpdateMemcapMe() {
  if (!g_spm.v_MemCapaExceeded) return;
  const u8 vl_Bearer = 0;
  spm_SendCapi(CAPI_SMS_MEMORY_AVAIL_REQ, &vl_Bearer, 1);
}
