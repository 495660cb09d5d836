// Infrared exchange requests (to the IrMC process, the medium switch, the
// phone-memory store and the SIM phonebook supervisor) and their replies;
// received objects taken from the IrMC process's messages.
#include <cstddef>
#include <cstring>

#include "din3gd.h"
#include "dirint.h"
#include "look.h"
#include "mis.h"
#include "rtke.h"
#include "smtpint.h"
#include "spvdiri.h"


namespace {

// The service number picks this module's error texts in ErrorText; the medium number goes to the
// switch on both activation and deactivation.
enum : u8 { SERVICE_SMTP = 19, MEDIUM_SHORT_RANGE = 2 };

template <typename T>
void To(u8 vp_Process, u16 vp_Op, const T& rp_Body) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, vp_Process), vp_Op, rp_Body);
}

// While a bit of IRDA_ALL_MASK is set the entry is the one the send-all loop has reached,
// gv_TempMeIndex; otherwise it is the single entry chosen for sending. The state must therefore be
// right before a phone entry is read.
u16 EntryIndex() { return (gv_IrdaState & IRDA_ALL_MASK) != 0 ? gv_TempMeIndex : gv_IrdaPbIndex; }

// A null read becomes an empty string, so callers may test the first character without a null
// check.
const char* FirstEntry() {
  lk3_1SetEditBufferPosition(1);
  const char* t = lk3_3ReadEditBuffer();
  return t != nullptr ? t : "";
}

// Replaces the whole edit buffer with the text for the refused request. The scripts' ReportBuffer
// steps show it later, so nothing else may write the buffer in between. Selector and cause start
// at 0 for the case that smtp_IrmcCause leaves them alone.
void ErrorText(u16 vp_Op, const t_MsgHeader* pp_Msg) {
  u8 sel = 0, cause = 0;
  smtp_IrmcCause(pp_Msg, &sel, &cause);
  const char* t = lk2_13ErrorText(vp_Op, sel, cause, SERVICE_SMTP);
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  lk3_2WriteEditBuffer(t != nullptr ? t : "");
}

// Must hold before a message is cast to T and its fields are read; a shorter message is ignored by
// the callers.
template <typename T>
bool Holds(const t_MsgHeader* pp_Msg) {
  return pp_Msg->v_Length >= sizeof(T);
}

}  // namespace

// Sends the request that a script's BS or BSRP step names in v_attrib2 and returns without
// waiting. The answer comes to smtp0_2rp, which finds the request by the same code.
void smtp0_1bs(const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr) return;
  const u16 a3 = pp_Mcc->v_attrib3;
  switch (pp_Mcc->v_attrib2) {
    case BSRP_SMTP_MIS_ACTIVATE_REQ:
    case BSRP_SMTP_MIS_DESACTIVATE_REQ: {
      // The scripts wait for the switch's answer: ask it.
      t_mis_ActivateReq r{};
      r.v_Medium = MEDIUM_SHORT_RANGE;
      To(PROCESS_MIS, pp_Mcc->v_attrib2 == BSRP_SMTP_MIS_ACTIVATE_REQ ? MOBI_MIS_ACTIVATE_REQ : MOBI_MIS_DESACTIVATE_REQ,
         r);
      break;
    }
    case BSRP_SMTP_READ_SMPB_ME: {
      t_smb_MapiReadReq r{};
      r.v_ListType = 1;
      r.v_RecordId = EntryIndex();
      r.v_ResearchType = 2;
      To(PROCESS_SMPB, MAPI_SMPB_READ_REQ, r);
      break;
    }
    case BSRP_SMTP_FIND_SMPB_INDEX: {
      t_smb_MapiReadReq r{};
      r.v_ListType = 1;
      // The same a3 chooses the destination of the answer in smtp0_2rp: 1 fills v_TempMePrevIndex,
      // anything else gv_TempMeIndex.
      r.v_ResearchType = a3 == 1 ? 6 : 4;
      // With a name the search goes by its converted form; without one the searched string stays
      // zeroed and record 1 is asked for.
      if (ga_IrdaPbName[0] != 0) {
        r.v_Alphabet = 2;
        smtp_Utf8ToNameForm(ga_IrdaPbName, reinterpret_cast<u8*>(r.a_SearchedString));
        r.v_RecordId = 0;
      } else {
        r.v_Alphabet = 4;
        r.v_RecordId = 1;
      }
      To(PROCESS_SMPB, MAPI_SMPB_READ_REQ, r);
      break;
    }
    case BSRP_SMTP_FIND_SPD_INDEX: {
      if (gv_ListType == 2) break;
      t_spd_AppiReadReq r{};
      r.v_ListTypeOnAppi = 1;
      r.v_ResearchType = a3 == 1 ? 9 : 7;
      // The SIM search takes its name from the edit buffer, where TASK_SMTP_SIM_WRITE_SEARCHSTRING
      // puts the phone entry's name.
      const char* s = FirstEntry();
      if (s[0] != 0) {
        r.v_Alphabet = 2;
        smtp_Utf8ToNameForm(s, reinterpret_cast<u8*>(r.a_SearchedString));
      } else {
        r.v_Alphabet = 4;
        r.v_RecordId = 1;
      }
      To(PROCESS_SPD, APPI_DIR_READ_REQ, r);
      break;
    }
    // Codes without a case are themselves the request number for the IrMC process, so they have to
    // fit in one byte.
    default: smtp_SendIrmc(static_cast<u8>(pp_Mcc->v_attrib2)); break;
  }
}

// Takes the answer to a request of smtp0_1bs. Errors of the IrMC requests leave a text in the edit
// buffer, confirmations fill the shared variables the scripts test next; other message types
// change nothing.
void smtp0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc) {
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  if (pl_Msg == nullptr || pp_Mcc == nullptr) return;
  const bool cnf = v_msgtyp == SMTP_RP_CNF, err = v_msgtyp == SMTP_RP_ERR;
  const u16 a3 = pp_Mcc->v_attrib3;
  switch (pp_Mcc->v_attrib2) {
    case BSRP_SMTP_IRMC_ME_PHONEBOOK_SEND_REQ:
    case BSRP_SMTP_IRMC_SIM_PHONEBOOK_SEND_REQ:
    case BSRP_SMTP_PHONEBOOK_SEND_ALL_START_REQ:
    case BSRP_SMTP_PHONEBOOK_SEND_ALL_START_CNF:
    case BSRP_SMTP_PHONEBOOK_SEND_ALL_END_REQ:
      if (err) ErrorText(SMTP_PUSH_OBJECT_ERR, pl_Msg);
      break;
    case BSRP_SMTP_IRMC_ABORT_OPERATION_REQ:
      if (err) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, SMTP_GD_ABORT_ERR);
      break;
    case BSRP_SMTP_IRMC_INBOX_READ_REQ:
      if (err) ErrorText(SMTP_INBOX_READ_ERR, pl_Msg);
      if (cnf) smtp_TakeInboxObject(pl_Msg);
      break;
    case BSRP_SMTP_IRMC_INBOX_DELETE_REQ:
      if (err) ErrorText(SMTP_INBOX_DELETE_ERR, pl_Msg);
      break;
    case BSRP_SMTP_READ_SMPB_ME:
      if (cnf && Holds<t_smb_MapiReadCnf>(pl_Msg)) {
        const auto* r = reinterpret_cast<const t_smb_MapiReadCnf*>(pl_Msg);
        smtp_CardNameToUtf8(r->s_Record.a_Name, sizeof r->s_Record.a_Name, a_TempMeName, sizeof a_TempMeName);
        // Cleared first, so that an entry without a number does not keep the number of the entry
        // read before it.
        a_TempMeNb[0] = 0;
        for (const auto& n : r->s_Record.a_Number) {
          const u8 b = static_cast<u8>(n.s_PhoneNum.a_PhoneNumber[0]);
          // A first byte of 0 or 0xFF marks an unused number; the search goes on until the first
          // used one, and the rest are ignored.
          if (b == 0 || b == 0xFF) continue;
          size_t k = 0;
          // Stops at 0, at 0xFF or at the end of the field: "123" followed by 0xFF ends with k = 3
          // and the terminator at index 3. A completely filled field puts the terminator one past
          // its length, so a_TempMeNb has to be at least one byte longer.
          for (; k < sizeof n.s_PhoneNum.a_PhoneNumber; ++k) {
            const u8 c = static_cast<u8>(n.s_PhoneNum.a_PhoneNumber[k]);
            if (c == 0 || c == 0xFF) break;
            a_TempMeNb[k] = static_cast<char>(c);
          }
          a_TempMeNb[k] = 0;
          break;
        }
      }
      break;
    case BSRP_SMTP_FIND_SMPB_INDEX:
      if (cnf && Holds<t_smb_MapiReadCnf>(pl_Msg))
        (a3 == 1 ? v_TempMePrevIndex : gv_TempMeIndex) = reinterpret_cast<const t_smb_MapiReadCnf*>(pl_Msg)->v_RecordId;
      break;
    case BSRP_SMTP_FIND_SPD_INDEX:
      // The length only has to reach v_ResearchType, not the end of the structure, because
      // v_RecordId is the one field read.
      if (cnf && pl_Msg->v_Length >= offsetof(t_spd_AppiReadCnf, v_ResearchType)) {
        const u16 id = reinterpret_cast<const t_spd_AppiReadCnf*>(pl_Msg)->v_RecordId;
        if (a3 == 1) v_TempSimPrevIndex = id;
        else gv_TempSimIndex = static_cast<u8>(id);
      }
      break;
    default: break;
  }
}

// The object indication is taken by the script of the indication (code
// 0): the list the server screen reads gets a copy of each card.
void smtp0_3ip(u32 v_inparam, const t_mcc* pp_Mcc) {
  if (pp_Mcc == nullptr || pp_Mcc->v_attrib2 != 0) return;
  const auto* m = rtk_U32ToPtr<const t_MsgHeader>(v_inparam);
  // Type NONE makes the script's command and card tests both fail, so it goes on to drop the
  // object from the inbox.
  if (!smtp_TakeInboxObject(m)) {
    v_InboxObjectType = SMTP_OBJ_NONE;
    return;
  }
  if (v_InboxObjectType != SMTP_OBJ_CARD) return;
  // During a receive-all the script saves each card at once from s_SmtpRecord, so it must not join
  // the list.
  if ((gv_IrdaState & IRDA_ALL_MASK) != 0) return;
  if (InboxList.size >= SMTP_LIST_MAX) {
    gv_IRServerMaxEntryF = 1;
    return;
  }
  t_smb_RecordSmartMapi* copy = smtp_NewListCard();
  if (copy == nullptr) return;
  std::memcpy(static_cast<void*>(copy), &s_SmtpRecord, sizeof *copy);
  if (dlist_ins_next(&InboxList, InboxList.tail, copy) != 0) {
    // A failed insertion leaves the copy with this function, which has to free it.
    InboxList_destroy(copy);
    return;
  }
  // The newest card becomes the current one, and its position equals the size of the list.
  CurInboxList = InboxList.tail;
  InboxList.nbCurList = InboxList.size;
  // Raised as soon as the last place is taken, so the connection script refuses the next sender
  // before it delivers a card.
  if (InboxList.size >= SMTP_LIST_MAX) gv_IRServerMaxEntryF = 1;
}
