// The services behind the MMI's notifications and REFRESH: SEND SMS through
// the SMS supervisor, SEND SS and SEND USSD through the supplementary-
// services supervisor, SEND DTMF through the call supervisor, REFRESH
// through SIM access; each outcome becomes the TERMINAL RESPONSE and, for
// the screens, the MMI's confirmation or error.
#include <algorithm>
#include <cstring>

#include "rapi.h"
#include "spc.h"
#include "spvmsgi.h"
#include "spvssi.h"
#include "stk0int.h"

// Carries out the services a card asks for in two stages and then reports how they ended.
// stk23_1Prepare checks the command's objects and converts them into s_stk_Service. stk23_2Start
// builds the request from that record and hands it to the process that does the work, so it relies
// on a successful preparation of the same command. The answer handlers then turn the outcome into
// a result code. Each step returns the next state table: a_stk_ServiceWait while a supervisor is
// working, a_stk_SIMWait once a response has gone to the card. The handlers recognise a stray
// answer by comparing s_stk_MmiCommand and the flags in s_stk_Service.
t_stk_ServiceData s_stk_Service;

namespace {

enum : u8 { Q_PACKING = 0x01 };
// Qualifier 4 is both the reset and the highest value accepted, so stk23_1Prepare refuses anything
// from 5 upwards.
enum : u8 { REFRESH_RESET = 4, REFRESH_MAX = 4 };
// General results of the services.
enum : u8 { RESULT_REFRESH_EXTRA_FILES = 0x03, RESULT_SS_ERROR = 0x34, RESULT_SMS_ERROR = 0x35,
            RESULT_USSD_ERROR = 0x37, INFO_NOT_IN_SPEECH_CALL = 0x07 };
// The SMS supervisor's own failures (the others are the network's).
enum : u8 { SPM_OWN_CAUSE_SELECT = 16 };
// The SS supervisor's parse refusals and its own failures.
enum : u8 { SPS_OWN_CAUSE_SELECT = 0 };
enum : u8 { SPS_ALPHABET_GSM = 0, SPS_ALPHABET_8BIT = 1 };
// The limits count characters for USSD, digits for DTMF (42 digits are 21 BCD bytes) and bytes for
// the SMS address (one type byte and up to ten bytes of digits).
enum : u8 { USSD_TEXT_MAX = 160, DTMF_MAX = 42, SMS_ADDRESS_MAX = 11 };
// Restriction command: neither FDN nor control by the SIM (the card itself
// asked for the service).
enum : u8 { NO_RESTRICTION_CHECK = 0 };

const t_MsgHeader* Msg(t_RtkObject* pp_Object) { return pp_Object->u_ReceivedObj.p_MessageAddress; }

// Copies a body into a fresh message and sends it to the MMI. T has to begin with the message
// header, because the copy skips exactly that much. Without memory the message is dropped, and
// callers are not told.
template <typename T>
void ToMmi(t_OperationType vp_Op, const T& rp_Body) {
  auto* m = rtk_NewMsg<T>();
  if (m == nullptr) return;
  // Only the part behind the header is copied, so the header of the new message is not overwritten
  // by the zeros of the caller's local body.
  std::memcpy(reinterpret_cast<u8*>(m) + sizeof(t_MsgHeader),
              reinterpret_cast<const u8*>(&rp_Body) + sizeof(t_MsgHeader), sizeof(T) - sizeof(t_MsgHeader));
  rap1_01SendAppiMessage(PROCESS_STK, 0, PROCESS_MMI, 0, vp_Op, &m->s_Header.s_FsmHeader);
}

// Success is reported with both values 0; for an error the supervisor's cause pair is passed on
// unchanged.
void SendOutcome(t_OperationType vp_Op, u8 vp_CauseSelect, u8 vp_Cause) {
  t_stk_AppiSendCnf c{};
  c.v_CauseSelect = vp_CauseSelect;
  c.v_Cause = vp_Cause;
  ToMmi(vp_Op, c);
}

// Returning the state lets a handler answer and change state in one statement. Additional
// information is an int so that -1 can stand for none, while 0 remains a value that can be sent.
const t_OperationDescriptor* Respond(u8 vp_Result, int vp_Info = -1, const u8* pp_Extra = nullptr, u16 vp_Extra = 0) {
  stk21_5Respond(vp_Result, vp_Info, pp_Extra, vp_Extra);
  return a_stk_SIMWait;
}

// A network cause as additional information (0: none given).
int NetworkInfo(u8 vp_Cause) { return vp_Cause != 0 ? 0x80 | vp_Cause : 0; }

// BCD digits (0-9, * and #; F fills the last half byte) as characters.
bool Digits(const u8* v, u16 n, char* out, u16 size) {
  // The position in the table is the value of the half byte: 10 gives '*' and 11 gives '#'.
  static const char k_Map[] = "0123456789*#";
  u16 k = 0;
  for (u16 i = 0; i < n; ++i) {
    for (u8 half = 0; half < 2; ++half) {
      // The low half comes first, so the bytes 21 F3 give "123".
      const u8 d = half == 0 ? (v[i] & 0x0F) : static_cast<u8>(v[i] >> 4);
      if (d == 0x0F) {
        // A filler is accepted only in the high half of the last byte; anywhere else it would hide
        // digits behind it, and the string is refused.
        if (half == 1 && i + 1 == n) break;
        return false;
      }
      // Values 12 to 14 have no character. The second test keeps one place free for the
      // terminating zero, so size has to count it.
      if (d >= sizeof k_Map - 1 || k + 1u >= size) return false;
      out[k++] = k_Map[d];
    }
  }
  out[k] = 0;
  // No input bytes means no digits, which counts as a failure.
  return k > 0;
}

// The alphabet of a cell-broadcast data coding scheme (USSD): 0 GSM, 1
// 8-bit, 2 UCS2, 0xFF unknown or compressed.
u8 UssdAlphabet(u8 dcs) {
  switch (dcs >> 4) {
    case 0x0: case 0x2: case 0x3: return 0;
    // In this group just two codings are known: 0x10 as GSM and 0x11 as UCS2.
    case 0x1: return dcs == 0x10 ? u8{0} : dcs == 0x11 ? u8{2} : u8{0xFF};
    case 0x4: case 0x5: case 0x6: case 0x7: {
      // Bit 5 marks compressed text, which is not unpacked here.
      if ((dcs & 0x20) != 0) return 0xFF;
      // Bits 2 and 3 hold the alphabet: 0x44 gives 1 (8-bit) and 0x48 gives 2 (UCS2). The value 3
      // is refused below.
      const u8 a = (dcs >> 2) & 3;
      return a < 3 ? a : u8{0xFF};
    }
    case 0xF: return (dcs & 0x04) != 0 ? u8{1} : u8{0};
    default: return 0xFF;
  }
}

// The user data of an SMS-SUBMIT packed (qualifier "packing required"):
// 8-bit data of the default class groups become 7-bit. False when the
// TPDU is malformed; a TPDU that needs no packing stays as it is.
bool PackSubmit(u8* t, u16* pp_Length) {
  const u16 n = *pp_Length;
  // Seven bytes are the least a submit can have: first octet, reference, two for an empty address,
  // protocol, coding scheme and data length. The low two bits 01 mark the submit type.
  if (n < 7 || (t[0] & 0x03) != 0x01) return false;
  // Skips the first octet and the message reference to reach the destination address.
  u16 p = 2;
  // The address length counts digits, not bytes: 11 digits take 6 bytes, plus the length and type
  // bytes, 8 in all.
  const u16 daBytes = static_cast<u16>(2 + (t[p] + 1) / 2);
  p = static_cast<u16>(p + daBytes);
  if (p + 2 > n) return false;
  const u16 dcsAt = static_cast<u16>(p + 1);
  const u8 vpf = (t[0] >> 3) & 3;
  // Steps over protocol and coding scheme, then over the validity period: one byte in the relative
  // format, none if absent, seven in the other two formats.
  p = static_cast<u16>(p + 2 + (vpf == 2 ? 1 : vpf == 0 ? 0 : 7));
  if (p >= n) return false;
  const u8 udl = t[p];
  // 8-bit user data is at most 140 octets.
  if (p + 1u + udl != n || udl > 140) return false;
  // A reference into the TPDU, so the changed coding scheme lands in the message itself.
  u8& dcs = t[dcsAt];
  // 8-bit data is recognised in two forms: the general group without compression, such as 0x04,
  // and the class group, such as 0xF5.
  const bool general8 = (dcs & 0xC0) == 0x00 && (dcs & 0x2C) == 0x04;
  const bool class8 = (dcs & 0xF4) == 0xF4;
  // Data with a header is sent as it is.
  if ((!general8 && !class8) || (t[0] & 0x40) != 0) return true;
  // Clearing the alphabet bits selects the 7-bit alphabet and keeps the class: 0x04 becomes 0x00
  // and 0xF5 becomes 0xF1.
  dcs = static_cast<u8>(dcs & (general8 ? ~0x0C : ~0x04));
  // Packing goes through a separate buffer because the source bytes are still being read. At most
  // 140 characters come in, which need 123 bytes.
  u8 packed[140] = {};
  for (u16 i = 0; i < udl; ++i) {
    // Character i starts at bit 7 * i. The second one starts at bit 7, so its lowest bit fills the
    // top of byte 0 and the other six go into byte 1.
    const u16 bit = static_cast<u16>(i * 7);
    const u16 w = static_cast<u16>((t[p + 1 + i] & 0x7F) << (bit % 8));
    packed[bit / 8] = static_cast<u8>(packed[bit / 8] | (w & 0xFF));
    if (bit / 8 + 1u < sizeof packed) packed[bit / 8 + 1] = static_cast<u8>(packed[bit / 8 + 1] | w >> 8);
  }
  // Rounded up to whole bytes: 10 characters are 70 bits and take 9 bytes.
  const u16 bytes = static_cast<u16>((udl * 7 + 7) / 8);
  // The data length byte in front stays as it is: it counted 8-bit characters and now counts the
  // same number of septets. Only the TPDU gets shorter.
  std::memcpy(t + p + 1, packed, bytes);
  *pp_Length = static_cast<u16>(p + 1 + bytes);
  return true;
}

// Lays out a_Pdu as total length, address length, address, TPDU. The address is optional; null or
// empty leaves an address length of 0.
u8 PrepareSms(u8 q, const u8* tpdu, u16 n, const u8* a, u16 an) {
  t_stk_ServiceData& d = s_stk_Service;
  // Length, SC address (its length byte, then TON and digits), TPDU.
  if (a != nullptr && an > 0 && (an < 2 || an > SMS_ADDRESS_MAX)) return STK_RESULT_DATA_NOT_UNDERSTOOD;
  const u16 scLength = a != nullptr ? an : 0;
  // The two ones are the length bytes in front. The size is checked before packing, which can only
  // shorten the TPDU.
  if (n == 0 || 1u + 1u + scLength + n > sizeof d.a_Pdu) return STK_RESULT_BEYOND_CAPABILITIES;
  // The TPDU is placed at its final position at once, so packing in place needs no later move.
  u8* t = d.a_Pdu + 2 + scLength;
  std::memcpy(t, tpdu, n);
  u16 length = n;
  if ((q & Q_PACKING) != 0 && !PackSubmit(t, &length)) return STK_RESULT_DATA_NOT_UNDERSTOOD;
  d.a_Pdu[1] = static_cast<u8>(scLength);
  if (scLength > 0) std::memcpy(d.a_Pdu + 2, a, scLength);
  // Written last because packing may have changed the length. The byte does not count itself: an
  // 8-byte address and a 20-byte TPDU give 29.
  d.a_Pdu[0] = static_cast<u8>(1 + scLength + length);
  return STK21_SENT;
}

// Splits the string object into coding scheme and text, and stores the text unpacked and
// zero-terminated. One byte of text is the minimum.
u8 PrepareUssd(const u8* v, u16 n) {
  t_stk_ServiceData& d = s_stk_Service;
  if (n < 2) return STK_RESULT_DATA_NOT_UNDERSTOOD;
  d.v_Dcs = v[0];
  const u8 alphabet = UssdAlphabet(v[0]);
  const u8* data = v + 1;
  const u16 k = static_cast<u16>(n - 1);
  if (alphabet == 0) {
    // Whole septets in the data: 7 bytes hold 8 characters, and 140 bytes hold the permitted 160.
    const u16 chars = static_cast<u16>(k * 8 / 7);
    if (chars > USSD_TEXT_MAX) return STK_RESULT_BEYOND_CAPABILITIES;
    u16 out = 0;
    for (u16 i = 0; i < chars; ++i) {
      const u16 bit = static_cast<u16>(i * 7);
      u16 w = data[bit / 8];
      // A septet may reach into the next byte; at the end of the data there is none to read.
      if (bit / 8 + 1u < k) w = static_cast<u16>(w | data[bit / 8 + 1] << 8);
      const u8 c = static_cast<u8>((w >> (bit % 8)) & 0x7F);
      // A last septet of padding (CR) is dropped; '@' (0) cannot be carried.
      if (i + 1 == chars && k * 8 % 7 == 0 && c == 0x0D) break;
      // The text travels as a zero-terminated string, so a character 0 would cut it short without
      // notice.
      if (c == 0) return STK_RESULT_BEYOND_CAPABILITIES;
      d.a_Text[out++] = static_cast<char>(c);
    }
    d.a_Text[out] = 0;
    d.v_Alphabet = SPS_ALPHABET_GSM;
    return STK21_SENT;
  }
  if (alphabet == 1) {
    // For the same reason 8-bit text may contain no zero byte, and one place must remain for the
    // terminator.
    if (k >= sizeof d.a_Text || std::memchr(data, 0, k) != nullptr) return STK_RESULT_BEYOND_CAPABILITIES;
    std::memcpy(d.a_Text, data, k);
    d.a_Text[k] = 0;
    d.v_Alphabet = SPS_ALPHABET_8BIT;
    return STK21_SENT;
  }
  // UCS2 ends here as well as the unknown and compressed codings.
  return STK_RESULT_BEYOND_CAPABILITIES;
}

// The files of a file list (count, then paths from 3F00) as SIM file rows;
// files the handset does not keep are left out.
u8 PrepareFiles(const u8* v, u16 n) {
  t_stk_ServiceData& d = s_stk_Service;
  // Behind the count byte there must be whole two-byte identifiers, so n is odd.
  if (n < 1 || (n - 1) % 2 != 0) return STK_RESULT_DATA_NOT_UNDERSTOOD;
  u8 files = 0;
  for (u16 i = 1; i + 1 < n; i = static_cast<u16>(i + 2)) {
    const u16 fid = static_cast<u16>(v[i] << 8 | v[i + 1]);
    const u8 level = v[i];
    // The master file and the directories are only steps on a path. They are passed over and not
    // counted.
    if (level == 0x3F || level == 0x7F || level == 0x5F) continue;
    if (level != 0x2F && level != 0x6F && level != 0x4F) return STK_RESULT_DATA_NOT_UNDERSTOOD;
    ++files;
    for (u16 row = 0; row < UPV_NB_FILES; ++row) {
      if (a_upv_StatusOfFile[row].v_FileId != fid) continue;
      // A file for which the list has no more room is left out too, though it was counted above.
      if (d.v_NbFiles < sizeof d.a_IndexId) d.a_IndexId[d.v_NbFiles++] = static_cast<u8>(row);
      break;
    }
  }
  // The count byte has to match the files at the ends of the paths: 02 3F00 2FE2 3F00 7F20 6F07
  // holds two. A count of 0 with no paths is accepted and gives an empty list.
  return files == v[0] ? u8{STK21_SENT} : u8{STK_RESULT_DATA_NOT_UNDERSTOOD};
}

// 0 means that the operation has no request; StartSs then refuses the command.
t_OperationType SsRequest(u8 vp_Operation) {
  switch (vp_Operation) {
    case SPS_OP_REGISTER: return APPI_SS_REGISTRATION_REQ;
    case SPS_OP_ERASE: return APPI_SS_ERASURE_REQ;
    case SPS_OP_ACTIVATE: return APPI_SS_ACTIVATION_REQ;
    case SPS_OP_DEACTIVATE: return APPI_SS_DEACTIVATION_REQ;
    case SPS_OP_INTERROGATE: return APPI_SS_INTERROGATION_REQ;
    case SPS_OP_REGISTER_PASSWORD: return APPI_SS_REGISTER_PASSWORD_REQ;
    default: return 0;
  }
}

bool SpeechCallActive() {
  for (const t_spc_Call* c : p_spc_Call)
    if (c != nullptr && c->v_CallState == SPC_ACTIVE) return true;
  return false;
}

// Runs the digits through the supervisor's own string parser, which also decides the operation,
// and sends the parsed command. The outcome arrives in stk23_11SsAnswer.
const t_OperationDescriptor* StartSs() {
  static t_upv_AppiSsRestriction s_Command;
  // The record is static and would otherwise carry fields of the previous command into this one.
  s_Command = {};
  if (sps3_1CheckGsmString(s_stk_Service.a_Text, &s_Command) != SPS_VALID) return Respond(STK_RESULT_DATA_NOT_UNDERSTOOD);
  const t_OperationType op = SsRequest(s_Command.v_OperationType);
  if (op == 0) return Respond(STK_RESULT_DATA_NOT_UNDERSTOOD);
  // Every request starts with the header and the restriction command.
  s_Command.u_AppiCommands.s_Erasure.v_RestrictionCmd = NO_RESTRICTION_CHECK;
  // The whole union is sent whatever the operation; the message type says how it is to be read.
  if (!rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_STK), rtk_MakeIdentity(0, PROCESS_SPS), op, s_Command.u_AppiCommands))
    return Respond(STK_RESULT_ME_UNABLE, 0);
  return a_stk_ServiceWait;
}

const t_OperationDescriptor* StartUssd() {
  t_upv_AppiUnstructuredSendReq r{};
  r.v_RestrictionCmd = NO_RESTRICTION_CHECK;
  r.v_UssdType = 1;
  r.s_UssdString.v_Alphabet = s_stk_Service.v_Alphabet;
  r.s_UssdString.v_InitialDCS = s_stk_Service.v_Dcs;
  // The whole array is copied, terminator included, which is correct only while both have the same
  // size.
  static_assert(sizeof r.s_UssdString.a_UssdString == sizeof s_stk_Service.a_Text);
  std::memcpy(r.s_UssdString.a_UssdString, s_stk_Service.a_Text, sizeof s_stk_Service.a_Text);
  if (!rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_STK), rtk_MakeIdentity(0, PROCESS_SPS), APPI_SS_UNSTRUCTURED_SEND_REQ, r))
    return Respond(STK_RESULT_ME_UNABLE, 0);
  return a_stk_ServiceWait;
}

}  // namespace

// Returns STK21_SENT when the command can go ahead, otherwise the general result that explains the
// refusal. A null v means that the command came without the object it needs.
u8 stk23_1Prepare(u8 vp_Type, u8 q, const u8* v, u16 n, const u8* a, u16 an) {
  t_stk_ServiceData& d = s_stk_Service;
  // Clearing everything also resets the file count and v_SsResultAwaited, so nothing from an
  // earlier command can affect this one.
  d = {};
  switch (vp_Type) {
    case STK_CMD_SEND_SMS:
      if (v == nullptr) return STK_RESULT_VALUES_MISSING;
      return PrepareSms(q, v, n, a, an);
    case STK_CMD_SEND_SS:
      if (v == nullptr) return STK_RESULT_VALUES_MISSING;
      // TON/NPI, then the string's digits.
      if (n < 2 || !Digits(v + 1, static_cast<u16>(n - 1), d.a_Text, SPS_STRING_MAX + 1))
        return STK_RESULT_DATA_NOT_UNDERSTOOD;
      return STK21_SENT;
    case STK_CMD_SEND_USSD:
      if (v == nullptr) return STK_RESULT_VALUES_MISSING;
      return PrepareUssd(v, n);
    case STK_CMD_SEND_DTMF:
      if (v == nullptr) return STK_RESULT_VALUES_MISSING;
      // Each byte holds up to two digits, so 21 bytes are the limit, even if the last half byte is
      // only filler.
      if (n == 0 || n * 2 > DTMF_MAX) return STK_RESULT_BEYOND_CAPABILITIES;
      return Digits(v, n, d.a_Text, DTMF_MAX + 1) ? u8{STK21_SENT} : u8{STK_RESULT_DATA_NOT_UNDERSTOOD};
    case STK_CMD_REFRESH:
      if (q > REFRESH_MAX) return STK_RESULT_DATA_NOT_UNDERSTOOD;
      // File change notifications name their files.
      if (q == 1 || q == 2) {
        if (v == nullptr) return STK_RESULT_VALUES_MISSING;
        return PrepareFiles(v, n);
      }
      // Qualifiers 0, 3 and 4 need no file list; v_NbFiles stays 0 for them.
      return STK21_SENT;
    default:
      return STK21_SENT;
  }
}

// If a request cannot be sent, the card is answered at once, as no supervisor would ever end the
// wait.
const t_OperationDescriptor* stk23_2Start() {
  const t_stk_MmiCommand& c = s_stk_MmiCommand;
  const t_stk_ServiceData& d = s_stk_Service;
  const t_ProcessIdentity self = rtk_MakeIdentity(0, PROCESS_STK);
  switch (c.v_Type) {
    case STK_CMD_SEND_SMS: {
      t_spm_AppiSendMsgPduReq r{};
      r.v_RestrictionCmd = NO_RESTRICTION_CHECK;
      static_assert(sizeof r.a_LengthAndMessagePdu == sizeof d.a_Pdu);
      std::memcpy(r.a_LengthAndMessagePdu, d.a_Pdu, sizeof d.a_Pdu);
      if (!rtk_SendMsg(self, rtk_MakeIdentity(0, PROCESS_SPM), APPI_SMS_SEND_MSG_PDU_REQ, r))
        return Respond(STK_RESULT_ME_UNABLE, 0);
      return a_stk_ServiceWait;
    }
    case STK_CMD_SEND_SS:
      return StartSs();
    case STK_CMD_SEND_USSD:
      return StartUssd();
    case STK_CMD_SEND_DTMF: {
      // Tones need a speech call in progress. A call that ends after this test is caught by
      // stk23_15CallEnded.
      if (!SpeechCallActive()) return Respond(STK_RESULT_ME_UNABLE, INFO_NOT_IN_SPEECH_CALL);
      t_spc_AppiDtmfSendReq r{};
      static_assert(sizeof r.a_DtmfBuffer == DTMF_MAX + 1);
      std::memcpy(r.a_DtmfBuffer, d.a_Text, sizeof r.a_DtmfBuffer);
      if (!rtk_SendMsg(self, rtk_MakeIdentity(0, PROCESS_SPC), APPI_CALL_DTMF_SEND_REQ, r))
        return Respond(STK_RESULT_ME_UNABLE, 0);
      return a_stk_ServiceWait;
    }
    case STK_CMD_REFRESH: {
      bool sent;
      // A reset has its own request without a body; the other qualifiers share one that carries
      // the file list.
      if (c.v_Qualifier == REFRESH_RESET) {
        sent = rtk_SendMsg(self, rtk_MakeIdentity(0, PROCESS_ACC), APPI_ACC_RESET_REQ);
      } else {
        t_acc_AppiRefreshReq r{};
        r.v_InitType = c.v_Qualifier;
        r.v_NumFiles = d.v_NbFiles;
        std::memcpy(r.a_IndexId, d.a_IndexId, d.v_NbFiles);
        sent = rtk_SendMsg(self, rtk_MakeIdentity(0, PROCESS_ACC), APPI_ACC_REFRESH_REQ, r);
      }
      // The MMI gets its confirmation even now, because stk23_14RefreshAnswer, which would
      // normally send it, will not run.
      if (!sent) {
        t_stk_AppiCommandInd m{};
        m.v_CommandNumber = c.v_Number;
        ToMmi(STK_MMI_REFRESH_CNF, m);
        return Respond(STK_RESULT_ME_UNABLE, 0);
      }
      return a_stk_ServiceWait;
    }
    default:
      return Respond(STK_RESULT_OK);
  }
}

// Converts a USSD answer into the value of a text object: a coding scheme byte, then the text.
// Returns the bytes written, or 0 when the body is too short or the text is malformed or does not
// fit. An empty GSM text gives 1, the coding scheme alone.
u16 stk23_3UssdText(const u8* pp_Body, u16 vp_Length, u8* pp_Out, u16 vp_Size) {
  // A shorter body reads as zeros past its end.
  t_sps_UssdString s{};
  if (vp_Length < 2 || vp_Size < 2) return 0;
  std::memcpy(&s, pp_Body, std::min<u16>(vp_Length, sizeof s));
  const u16 chars = static_cast<u16>(strnlen(s.a_UssdString, sizeof s.a_UssdString));
  const u8* t = reinterpret_cast<const u8*>(s.a_UssdString);
  switch (s.v_Alphabet) {
    case SPS_ALPHABET_GSM: {
      const u16 bytes = static_cast<u16>((chars * 7 + 7) / 8);
      if (1u + bytes > vp_Size) return 0;
      pp_Out[0] = 0x00;
      // The characters are merged in with OR, so the bytes must start at zero.
      std::memset(pp_Out + 1, 0, bytes);
      for (u16 i = 0; i < chars; ++i) {
        const u16 bit = static_cast<u16>(i * 7);
        const u16 w = static_cast<u16>((t[i] & 0x7F) << (bit % 8));
        pp_Out[1 + bit / 8] = static_cast<u8>(pp_Out[1 + bit / 8] | (w & 0xFF));
        // The last character may end inside the last byte; the test prevents a write behind it.
        if (bit / 8 + 1u < bytes) pp_Out[2 + bit / 8] = static_cast<u8>(pp_Out[2 + bit / 8] | w >> 8);
      }
      return static_cast<u16>(1 + bytes);
    }
    case UPV_ALPHABET_UCS2: {
      // The SIM's 0x80 form: count, then the characters.
      if (t[0] != 0x80) return 0;
      // The second byte counts characters: 5 of them are 10 bytes, and the result is 11 with the
      // coding scheme.
      const u16 n = static_cast<u16>(2 * t[1]);
      if (n + 2u > sizeof s.a_UssdString || 1u + n > vp_Size) return 0;
      pp_Out[0] = 0x08;
      std::memcpy(pp_Out + 1, t + 2, n);
      return static_cast<u16>(1 + n);
    }
    // Any other alphabet is passed on as 8-bit data.
    default:
      if (1u + chars > vp_Size) return 0;
      pp_Out[0] = 0x04;
      std::memcpy(pp_Out + 1, t, chars);
      return static_cast<u16>(1 + chars);
  }
}

// ---------------------------------------------------------------- the services' answers

const t_OperationDescriptor* stk23_10SmsSent(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  if (m->v_OperationType == APPI_SMS_SEND_MSG_PDU_CNF) {
    SendOutcome(STK_MMI_SEND_SM_CNF, 0, 0);
    return Respond(STK_RESULT_OK);
  }
  // Whatever is not the confirmation is read as an error.
  const auto e = upv_Body<t_spm_AppiSendMsgPduErr>(m);
  SendOutcome(STK_MMI_SEND_SM_ERR, e.v_CauseSelect, e.v_Cause);
  if (e.v_CauseSelect == SPM_OWN_CAUSE_SELECT) return Respond(STK_RESULT_ME_UNABLE, 0);
  // A network cause is sent with the top bit set: cause 0x26 becomes 0xA6.
  return Respond(RESULT_SMS_ERROR, NetworkInfo(e.v_Cause));
}

const t_OperationDescriptor* stk23_11SsAnswer(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  if (s_stk_MmiCommand.v_Type != STK_CMD_SEND_SS) return stk5_9SemEvtDefault(pp_Object);
  // A confirmation was already taken, so a further answer does not belong to this step.
  if (s_stk_Service.v_SsResultAwaited) return stk5_9SemEvtDefault(pp_Object);
  // The low two bits tell a confirmation from an error for each of the SS requests, so the
  // operation need not be known here.
  if ((m->v_OperationType & 0x03) == 0x01) {
    // The supervisor sends the network's result (operation code and
    // parameters) right after: the card gets it with the result.
    SendOutcome(STK_MMI_SEND_SS_CNF, 0, 0);
    // The wait goes on; stk23_16SsResult sees the flag and sends the response.
    s_stk_Service.v_SsResultAwaited = true;
    return a_stk_ServiceWait;
  }
  const auto e = upv_Body<t_sps_SsCommandErr>(m);
  SendOutcome(STK_MMI_SEND_SS_ERR, e.v_CauseSelect, e.v_Cause);
  if (e.v_CauseSelect == SPS_OWN_CAUSE_SELECT) return Respond(STK_RESULT_ME_UNABLE, 0);
  // An SS error code goes out as it is, without the top bit that NetworkInfo sets.
  return Respond(RESULT_SS_ERROR, e.v_Cause);
}

const t_OperationDescriptor* stk23_16SsResult(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  if (s_stk_MmiCommand.v_Type != STK_CMD_SEND_SS || !s_stk_Service.v_SsResultAwaited)
    return stk5_9SemEvtDefault(pp_Object);
  // Cleared first, so a second result is treated as a stray message.
  s_stk_Service.v_SsResultAwaited = false;
  const auto r = upv_Body<t_sps_AppiAsn1NotifyInd>(m);
  // The bytes that really arrived behind the header and the length byte. The length inside the
  // message is checked against this as well as against the array.
  const u16 carried = m->v_Length > sizeof(t_upv_AppiMsgHeader) + 1u
                          ? static_cast<u16>(m->v_Length - sizeof(t_upv_AppiMsgHeader) - 1u)
                          : u16{0};
  // The service was done: a result that does not fit its message is
  // reported and the card hears success without it.
  if (r.v_LengthAsn1 > sizeof r.a_Asn1Data || r.v_LengthAsn1 > carried) {
    stk_Gd(STK_GD_SS_RESULT | r.v_LengthAsn1);
    return Respond(STK_RESULT_OK);
  }
  // Head (at most 10 bytes) and result: 241 bytes of details always fit.
  u8 al_Response[255];
  u16 k = stk20_17FillHead(s_stk_MmiCommand.a_Command, s_stk_MmiCommand.v_Length, al_Response);
  const u16 n = r.v_LengthAsn1;
  static_assert(10 + 4 + sizeof r.a_Asn1Data <= sizeof al_Response);
  al_Response[k++] = stk_Tag(STK_TAG_RESULT);
  // The object's length covers the result byte and the details, so 127 bytes of details already
  // need the two-byte length form.
  if (n + 1 >= 0x80) al_Response[k++] = 0x81;
  al_Response[k++] = static_cast<u8>(n + 1);
  al_Response[k++] = STK_RESULT_OK;
  std::memcpy(al_Response + k, r.a_Asn1Data, n);
  stk20_15SendTerminalResponse(al_Response, static_cast<u16>(k + n));
  return a_stk_SIMWait;
}

const t_OperationDescriptor* stk23_12UssdAnswer(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  if (s_stk_MmiCommand.v_Type != STK_CMD_SEND_USSD) return stk5_9SemEvtDefault(pp_Object);
  if (m->v_OperationType == sps_Cnf(APPI_SS_UNSTRUCTURED_SEND_REQ)) {
    SendOutcome(STK_MMI_SEND_SS_CNF, 0, 0);
    u8 al_Value[256];
    const u16 carried = m->v_Length > sizeof(t_upv_AppiMsgHeader)
                            ? static_cast<u16>(m->v_Length - sizeof(t_upv_AppiMsgHeader))
                            : u16{0};
    // The limit of 240 keeps the text object within 243 bytes, tag and length included. If nothing
    // could be converted, n is 0 and the card gets an empty text object.
    const u16 n = stk23_3UssdText(reinterpret_cast<const u8*>(m) + sizeof(t_upv_AppiMsgHeader), carried, al_Value,
                                  240);
    u8 al_Text[3 + 256];
    u16 k = 0;
    al_Text[k++] = stk_Tag(STK_TAG_TEXT);
    if (n >= 0x80) al_Text[k++] = 0x81;
    al_Text[k++] = static_cast<u8>(n);
    std::memcpy(al_Text + k, al_Value, n);
    return Respond(STK_RESULT_OK, -1, al_Text, static_cast<u16>(k + n));
  }
  const auto e = upv_Body<t_sps_SsCommandErr>(m);
  SendOutcome(STK_MMI_SEND_SS_ERR, e.v_CauseSelect, e.v_Cause);
  if (e.v_CauseSelect == SPS_OWN_CAUSE_SELECT) return Respond(STK_RESULT_ME_UNABLE, 0);
  return Respond(RESULT_USSD_ERROR, e.v_Cause);
}

const t_OperationDescriptor* stk23_13DtmfSent(t_RtkObject* pp_Object) {
  const auto e = upv_Body<t_spc_AppiStkCause>(Msg(pp_Object));
  // Success and failure arrive in the same message; only a pair of zeros means that the digits
  // were sent.
  if (e.v_CauseSelect == 0 && e.v_Cause == 0) return Respond(STK_RESULT_OK);
  return Respond(STK_RESULT_NETWORK_UNABLE, NetworkInfo(e.v_Cause));
}

// The call of a SEND DTMF ended before its digits went: no call remains to
// take them.
const t_OperationDescriptor* stk23_15CallEnded(t_RtkObject*) {
  // While some speech call is still active the digits can go out, and their own answer is awaited.
  if (s_stk_MmiCommand.v_Type != STK_CMD_SEND_DTMF || SpeechCallActive()) return nullptr;
  return Respond(STK_RESULT_ME_UNABLE, INFO_NOT_IN_SPEECH_CALL);
}

// SIM access refreshed (or reset) the card: the screens' wait ends. A reset
// card gets no response: its session ended with the reset.
const t_OperationDescriptor* stk23_14RefreshAnswer(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = Msg(pp_Object);
  t_stk_AppiCommandInd r{};
  r.v_CommandNumber = s_stk_MmiCommand.v_Number;
  // Sent before the outcome is examined, so the screens are released on failure too.
  ToMmi(STK_MMI_REFRESH_CNF, r);
  switch (m->v_OperationType) {
    case APPI_ACC_RESET_CNF:
    case APPI_ACC_RESET_ERR:
      return a_stk_Idle;
    case APPI_ACC_REFRESH_CNF: {
      const auto c = upv_Body<t_acc_CauseMsg>(m);
      // A confirmation with a cause still counts as performed, but with the result that tells the
      // card of additional files read.
      return Respond(c.v_CauseSelect != 0 ? u8{RESULT_REFRESH_EXTRA_FILES} : u8{STK_RESULT_OK});
    }
    default:
      return Respond(STK_RESULT_ME_UNABLE, 0);
  }
}
