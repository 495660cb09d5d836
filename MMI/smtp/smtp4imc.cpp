// The infrared exchange's messages to and from the IrMC process: the
// requests built from the module's state, received objects taken with
// their lengths checked.
#include <cstddef>
#include <cstring>

#include "imc.h"
#include "imcpush.h"
#include "mis.h"
#include "rtke.h"
#include "smtpint.h"
#include "spvdiri.h"

namespace {
// Turns request codes into messages for the IrMC process and unpacks what it sends back.
// smtp_SendIrmc picks the operation and body for a code, filling them from the exchange state kept
// elsewhere in the module, and sends through ToIrmc. The same codes index ga_smtp_cnf_err_tab, so
// its rows must stay in code order; a row of zeros names no answer. In the other direction
// smtp_TakeInboxObject copies a received card or command name into module variables, and
// smtp_IrmcCause extracts the cause from an error reply.
enum : u16 { MOBI_MIS_DESACTIVATE_IND_OP = 0x133B };
}  // namespace

// Row k: the answers request k waits for.
t_ce ga_smtp_cnf_err_tab[SMTP_NB_CNF_ERR] = {
    {MOBI_MIS_ACTIVATE_CNF, MOBI_MIS_ACTIVATE_ERR},
    {MOBI_MIS_DESACTIVATE_CNF, MOBI_MIS_DESACTIVATE_ERR},
    {MAPI_IRMC_PUSH_OBJECT_CNF, MAPI_IRMC_PUSH_OBJECT_ERR},
    {MAPI_IRMC_PUSH_OBJECT_CNF, MAPI_IRMC_PUSH_OBJECT_ERR},
    {MAPI_IRMC_ABORT_OPERATION_CNF, MAPI_IRMC_ABORT_OPERATION_ERR},
    {MAPI_IRMC_INBOX_READ_CNF, MAPI_IRMC_INBOX_READ_ERR},
    {MAPI_IRMC_INBOX_DELETE_CNF, MAPI_IRMC_INBOX_DELETE_ERR},
    {MAPI_IRMC_PUSH_OBJECT_CNF, MAPI_IRMC_PUSH_OBJECT_ERR},
    {MAPI_IRMC_PUSH_OBJECT_CNF, MAPI_IRMC_PUSH_OBJECT_ERR},
    {MAPI_IRMC_PUSH_OBJECT_CNF, MAPI_IRMC_PUSH_OBJECT_ERR},
    {0, 0},
    {MAPI_SMPB_READ_CNF, MAPI_SMPB_READ_ERR},
    {MAPI_SMPB_READ_CNF, MAPI_SMPB_READ_ERR},
    {APPI_DIR_READ_CNF, APPI_DIR_READ_ERR},
    {MAPI_IRMC_INBOX_OBJECT_IND, MOBI_MIS_DESACTIVATE_IND_OP},
    {0, 0},
    {0, 0},
    {0, 0},
};

namespace {

// Each send in this file passes through here, so sender and receiver identities are fixed in one
// place.
template <typename T>
void ToIrmc(u16 vp_Op, const T& rp_Body) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_IRMC), vp_Op, rp_Body);
}

// The operation is a parameter because the send-all start request has its own, while the other
// commands travel as ordinary object pushes.
void Command(u16 vp_Op, u8 vp_Command) {
  t_imc_PushObjectReq r{};
  r.s_ObjectToSend.s_CommandToSend.v_CommandId = vp_Command;
  r.v_ObjectType = IMC_PUSH_COMMAND;
  ToIrmc(vp_Op, r);
}

void Header(u16 vp_Op) {
  t_MsgHeader r{};
  ToIrmc(vp_Op, r);
}

void Inbox(u16 vp_Op) {
  t_imc_InboxReq r{};
  r.v_ObjectId = 0;
  ToIrmc(vp_Op, r);
}

// Any bit in 15 to 12 selects the send-all cursor: IRDA_ALL_CLIENT (0x1004) masks to 0x1000 and
// gives gv_TempMeIndex, IRDA_ONE_CLIENT (0x0101) masks to 0 and gives gv_IrdaPbIndex.
u16 EntryIndex() { return (gv_IrdaState & IRDA_ALL_MASK) != 0 ? gv_TempMeIndex : gv_IrdaPbIndex; }

// smtpint.h spells these operations as plain numbers; the build stops if they drift from IrMC's
// own values.
static_assert(u16{SMTP_PUSH_OBJECT_ERR} == u16{MAPI_IRMC_PUSH_OBJECT_ERR} &&
              u16{SMTP_INBOX_READ_ERR} == u16{MAPI_IRMC_INBOX_READ_ERR} &&
              u16{SMTP_INBOX_DELETE_ERR} == u16{MAPI_IRMC_INBOX_DELETE_ERR});

}  // namespace

bool smtp_SendIrmc(u8 vp_Code) {
  switch (vp_Code) {
    case BSRP_SMTP_IRMC_ME_PHONEBOOK_SEND_REQ: {
      t_imc_MePhonebookSendReq r{};
      r.s_ObjectToSend.s_ObjectList.a_RecordId[0] = EntryIndex();
      r.s_ObjectToSend.s_ObjectList.v_NbObject = 1;
      r.v_ObjectType = IMC_PUSH_VCARD;
      ToIrmc(MAPI_IRMC_ME_PHONEBOOK_SEND_REQ, r);
      return true;
    }
    case BSRP_SMTP_IRMC_SIM_PHONEBOOK_SEND_REQ: {
      t_imc_SimPhonebookSendReq r{};
      // strnlen keeps the read inside the source array. The terminator is not copied; the zeros
      // from r{} follow a shorter number.
      std::memcpy(r.a_PhoneNumber, ga_IrdaPbNb, strnlen(ga_IrdaPbNb, sizeof ga_IrdaPbNb));
      smtp_Utf8ToNameForm(ga_IrdaPbName, r.a_Name);
      ToIrmc(MAPI_IRMC_SIM_PHONEBOOK_SEND_REQ, r);
      return true;
    }
    case BSRP_SMTP_IRMC_ABORT_OPERATION_REQ: Header(MAPI_IRMC_ABORT_OPERATION_REQ); return true;
    case BSRP_SMTP_IRMC_INBOX_READ_REQ: Inbox(MAPI_IRMC_INBOX_READ_REQ); return true;
    case BSRP_SMTP_IRMC_INBOX_DELETE_REQ: Inbox(MAPI_IRMC_INBOX_DELETE_REQ); return true;
    case BSRP_SMTP_PHONEBOOK_SEND_ALL_START_REQ:
      // Both start commands and the FDN-mode command clear this flag before sending; the two end
      // commands leave it alone.
      gv_FlagProcessingAllSend = 0;
      Command(MAPI_IRMC_PHONEBOOK_SEND_ALL_START_REQ, IMC_CMD_SEND_ALL_START_REQ);
      return true;
    case BSRP_SMTP_PHONEBOOK_SEND_ALL_START_CNF:
      gv_FlagProcessingAllSend = 0;
      Command(MAPI_IRMC_PUSH_OBJECT_REQ, IMC_CMD_SEND_ALL_START_CNF);
      return true;
    case BSRP_SMTP_PHONEBOOK_SEND_ALL_END_REQ: Command(MAPI_IRMC_PUSH_OBJECT_REQ, IMC_CMD_SEND_ALL_END_REQ); return true;
    case BSRP_SMTP_PHONEBOOK_SEND_ALL_END_CNF: Command(MAPI_IRMC_PUSH_OBJECT_REQ, IMC_CMD_SEND_ALL_END_CNF); return true;
    case BS_SMTP_PHONEBOOK_SEND_ALL_FDN_MODE:
      gv_FlagProcessingAllSend = 0;
      Command(MAPI_IRMC_PUSH_OBJECT_REQ, IMC_CMD_SEND_ALL_FDN_MODE);
      return true;
    case BS_SMTP_IRMC_INBOX_CONNECT_RSP: Header(MAPI_IRMC_INBOX_CONNECT_RSP); return true;
    case BS_SMTP_IRMC_INBOX_CONNECT_RJT: Header(MAPI_IRMC_INBOX_CONNECT_RJT); return true;
    case BS_SMTP_IRMC_START_SYNCHRO_RSP: Header(MAPI_IRMC_START_SYNCHRO_RSP); return true;
    case BS_SMTP_IRMC_START_SYNCHRO_RJT: Header(MAPI_IRMC_START_SYNCHRO_RJT); return true;
    // Codes answered by other processes, such as the activation and phonebook reads, end here with
    // nothing sent.
    default: return false;
  }
}

bool smtp_TakeInboxObject(const t_MsgHeader* pp_Msg) {
  // The length must reach through the type byte, since that field decides how the rest is read.
  constexpr size_t k_Need = offsetof(t_imc_InboxObjectInd, v_ObjectType) + 1;
  if (pp_Msg == nullptr || pp_Msg->v_Length < k_Need) return false;
  const auto* m = reinterpret_cast<const t_imc_InboxObjectInd*>(pp_Msg);
  const u8 type = m->v_ObjectType;
  if (type == SMTP_OBJ_CARD) {
    std::memcpy(static_cast<void*>(&s_SmtpRecord), &m->s_ObjectBody.s_PhoneBookRecord, sizeof s_SmtpRecord);
  } else if (type == SMTP_OBJ_COMMAND) {
    // The name travels as big-endian UCS-2 (a leading zero byte); the
    // command texts are ASCII, anything else becomes '?'.
    const u8* n = m->a_ObjectName;
    size_t k = 0;
    if (n[0] == 0) {
      // k stops at 65, leaving the last of the 66 bytes for the terminator. Bytes 00 70 00 68 00
      // 00 give "ph"; 00 E9 gives '?'.
      for (size_t i = 0; i + 1 < IMC_NAME_BYTES && k + 1 < sizeof a_SmtpCommandName; i += 2) {
        if (n[i] == 0 && n[i + 1] == 0) break;
        a_SmtpCommandName[k++] = n[i] == 0 && n[i + 1] < 0x80 ? static_cast<char>(n[i + 1]) : '?';
      }
    } else {
      // A nonzero first byte means the name is taken as single bytes, cut at 65.
      k = strnlen(reinterpret_cast<const char*>(n), sizeof a_SmtpCommandName - 1);
      std::memcpy(a_SmtpCommandName, n, k);
    }
    a_SmtpCommandName[k] = 0;
  } else {
    return false;
  }
  // Set only once the contents are copied; every refusal leaves the previous type and contents in
  // place.
  v_InboxObjectType = type;
  return true;
}

void smtp_IrmcCause(const t_MsgHeader* pp_Msg, u8* pp_Select, u8* pp_Cause) {
  *pp_Select = *pp_Cause = 0;
  if (pp_Msg == nullptr) return;
  // Error layouts differ, so the selector's offset follows the operation; any operation not named
  // below is read as an inbox error.
  size_t at = offsetof(t_imc_InboxErr, v_CauseSelect);
  if (pp_Msg->v_OperationType == MAPI_IRMC_PUSH_OBJECT_ERR) at = offsetof(t_imc_PushObjectErr, v_CauseSelect);
  else if (pp_Msg->v_OperationType == MAPI_IRMC_ABORT_OPERATION_ERR) at = offsetof(t_imc_CauseErr, v_CauseSelect);
  // Selector and cause are adjacent bytes and both must be present: with the selector at offset 8,
  // a length of 9 leaves 0, 0.
  if (pp_Msg->v_Length < at + 2) return;
  const u8* b = reinterpret_cast<const u8*>(pp_Msg);
  *pp_Select = b[at];
  *pp_Cause = b[at + 1];
}

u8 smtp_IrmcMode() { return imc0_IrmcMode(); }
