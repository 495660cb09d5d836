// Infrared exchange module: its state, start-up, the list of received
// objects, the exchange reset, the received card's display fields and the
// exchange screens.
#include <cstdio>
#include <cstring>

#include "dirint.h"
#include "imcpush.h"
#include "lk4int.h"
#include "lk5popup.h"
#include "look.h"
#include "mis.h"
#include "rtke.h"
#include "smtpint.h"
#include "unicode.h"

char ga_IrdaPbName[61], ga_IrdaPbNb[42];
u16 gv_IrdaPbIndex, gv_IrdaState, gv_TempMeIndex;
// A number row holds 42 digits and the terminator SlotDigits adds.
char ga_InboxObjectNumber[3][43], ga_InboxObjectPbNumber[3][43], ga_InboxObjectName[61], ga_InboxObjectEmail[52];
u8 ga_InboxObjectNote[102];

u8 gv_NumOfDiscover, gv_FlagProcessingAllSend, v_PbSendAllType, gv_IRServerMaxEntryF, v_SendingObjType,
    v_PbSendingType, v_InboxObjectType, v_PbSaveTarget, v_TempLimit, v_IsIrdaInConfirmState;
bool v_RecAllRjt, v_AbortByIncomingCall, v_SendingFlag;
u16 v_TempSimPrevIndex, v_TempMePrevIndex, v_NbOfSavedEntry, v_PreIrdaState;
char a_TempMeNb[SMTP_NUMBER], a_TempMeName[SMTP_NAME], a_SmtpCommandName[66], a_LastSavedName[SMTP_NAME];
t_smb_RecordSmartMapi s_SmtpRecord;
DList_t InboxList;
DListElem_t* CurInboxList;

const char* const ga_SmtpCommandText[5] = {
    "phonebook_send_all_start_req", "phonebook_send_all_end_req", "phonebook_send_all_start_cnf",
    "phonebook_send_all_end_cnf",   "phonebook_send_all_fdn_mode",
};

// ---------------------------------------------------------------- list

void dlist_init(DList_t* list, int (*destroy)(void*)) {
  // Nothing is released here: a list that still has elements must go through dlist_destroy first,
  // or they are lost.
  list->size = 0;
  list->nbCurList = 0;
  list->match = nullptr;
  list->destroy = destroy;
  list->head = list->tail = nullptr;
}

namespace {
DListElem_t* NewElem(void* data) {
  auto* e = static_cast<DListElem_t*>(RtkGetMemory(sizeof(DListElem_t)));
  if (e != nullptr) *e = {nullptr, nullptr, data};
  return e;
}
}  // namespace

// A null element is accepted only while the list is empty, and an empty list ignores the element
// given. On -1 the list is unchanged and the data still belongs to the caller.
int dlist_ins_next(DList_t* list, DListElem_t* element, void* data) {
  if (element == nullptr && list->size != 0) return -1;
  DListElem_t* e = NewElem(data);
  if (e == nullptr) return -1;
  if (list->size == 0) {
    list->head = list->tail = e;
  } else {
    // The new element takes over element->next before that link is overwritten; otherwise the rest
    // of the list would be cut off.
    e->next = element->next;
    e->prev = element;
    if (element->next == nullptr) list->tail = e;
    else element->next->prev = e;
    element->next = e;
  }
  ++list->size;
  return 0;
}

// Mirror of dlist_ins_next with the same rules for null and failure. Inserting before the first
// element moves head.
int dlist_ins_prev(DList_t* list, DListElem_t* element, void* data) {
  if (element == nullptr && list->size != 0) return -1;
  DListElem_t* e = NewElem(data);
  if (e == nullptr) return -1;
  if (list->size == 0) {
    list->head = list->tail = e;
  } else {
    e->next = element;
    e->prev = element->prev;
    if (element->prev == nullptr) list->head = e;
    else element->prev->next = e;
    element->prev = e;
  }
  ++list->size;
  return 0;
}

// With a data pointer the payload passes to the caller and destroy is not called. With null the
// list's destroy callback gets it. The element itself is released either way, so a caller walking
// the list must fetch its neighbour first.
int dlist_remove(DList_t* list, DListElem_t* element, void** data) {
  if (element == nullptr || list->size == 0) return -1;
  if (element->prev == nullptr) list->head = element->next;
  else element->prev->next = element->next;
  if (element->next == nullptr) list->tail = element->prev;
  else element->next->prev = element->prev;
  if (data != nullptr) *data = element->data;
  else if (list->destroy != nullptr) list->destroy(element->data);
  RtkReleaseMemory(element);
  --list->size;
  return 0;
}

void dlist_destroy(DList_t* list) {
  while (list->size > 0) {
    void* d = nullptr;
    // Stops the loop if the removal fails, since size would then never reach 0.
    if (dlist_remove(list, list->tail, &d) != 0) break;
    if (list->destroy != nullptr) list->destroy(d);
  }
  // This clears the destroy callback too, so dlist_init must run before the list is used again.
  std::memset(static_cast<void*>(list), 0, sizeof *list);
}

// The cards of the received list: a fixed table, so that 50 of them do
// not hold the message pools.
namespace {
t_smb_RecordSmartMapi sa_ListCards[SMTP_LIST_MAX];
bool sa_ListCardUsed[SMTP_LIST_MAX];
}  // namespace

// Hands out the first free slot, or null when all SMTP_LIST_MAX are taken. The slot still holds
// the bytes of its last use, so the caller has to fill it. InboxList_destroy gives it back.
t_smb_RecordSmartMapi* smtp_NewListCard() {
  for (u8 i = 0; i < SMTP_LIST_MAX; ++i)
    if (!sa_ListCardUsed[i]) {
      sa_ListCardUsed[i] = true;
      return &sa_ListCards[i];
    }
  return nullptr;
}

int InboxList_destroy(void* data) {
  if (data == nullptr) return 1;
  const auto* c = static_cast<const t_smb_RecordSmartMapi*>(data);
  // The address tells where the card came from: one inside the table only has its flag cleared, so
  // &sa_ListCards[2] frees slot 2. Any other pointer goes back to the message pool.
  if (c >= sa_ListCards && c < sa_ListCards + SMTP_LIST_MAX)
    sa_ListCardUsed[c - sa_ListCards] = false;
  else
    RtkReleaseMemory(data);
  return 1;
}

// ---------------------------------------------------------------- start, reset

void smtp0_0init() {
  gv_FlagProcessingAllSend = v_PbSendAllType = gv_IRServerMaxEntryF = v_SendingObjType = v_PbSendingType = 0;
  v_InboxObjectType = v_PbSaveTarget = v_TempLimit = v_IsIrdaInConfirmState = 0;
  v_RecAllRjt = v_AbortByIncomingCall = v_SendingFlag = false;
  gv_NumOfDiscover = 37;
  // IRMC reads the exchange state, counts the discoveries down and marks a
  // card received during a receive-all.
  static const t_imc_MmiState k_ImcState = {&gv_IrdaState, &gv_NumOfDiscover, &gv_FlagProcessingAllSend};
  imc6_SetMmiState(&k_ImcState);
  gv_IrdaPbIndex = gv_IrdaState = gv_PbSimNb = gv_PbMeNb = v_NbOfSavedEntry = v_PreIrdaState = 0;
  v_TempSimPrevIndex = v_TempMePrevIndex = 1;
  gv_TempSimIndex = 1;
  gv_TempMeIndex = 1;
  ga_IrdaPbNb[0] = ga_IrdaPbName[0] = a_TempMeNb[0] = a_TempMeName[0] = 0;
  a_SmtpCommandName[0] = a_LastSavedName[0] = 0;
  // Four bytes are enough here: a zero first byte already makes the number an empty string.
  for (auto& n : ga_InboxObjectNumber) std::memset(n, 0, 4);
  for (auto& n : ga_InboxObjectPbNumber) std::memset(n, 0, 4);
  ga_InboxObjectName[0] = ga_InboxObjectEmail[0] = 0;
  std::memset(ga_InboxObjectNote, 0, sizeof ga_InboxObjectNote);
  std::memset(static_cast<void*>(&s_SmtpRecord), 0, sizeof s_SmtpRecord);
  v_mis_PhoneBookSendAllState = 0;
  // Destroy comes first so that a repeated start gives back the elements and card slots of the old
  // list. On the first start the list is all zero and the call releases nothing. CurInboxList is
  // then cleared because its element may be gone.
  dlist_destroy(&InboxList);
  dlist_init(&InboxList, InboxList_destroy);
  CurInboxList = nullptr;
}

void smtp0_IrdaInitVar() {
  gv_IrdaPbIndex = gv_PbSimNb = gv_PbMeNb = 0;
  gv_TempMeIndex = 1;
  gv_TempSimIndex = 1;
  // The send-all type survives only a return to the IRDA_ALL_PB list. This test must come before
  // v_PreIrdaState is cleared below.
  if (v_PreIrdaState != IRDA_ALL_PB) v_PbSendAllType = NONE_PB_TYPE;
  v_PbSendingType = v_PbSaveTarget = v_InboxObjectType = v_TempLimit = 0;
  v_mis_PhoneBookSendAllState = 0;
  // An exchange started from a phonebook list falls back to that list's state. The saved state is
  // used once: a second call ends in IRDA_NOACTION.
  if (v_PreIrdaState == IRDA_ONE_PB || v_PreIrdaState == IRDA_ALL_PB) {
    gv_IrdaState = v_PreIrdaState;
    v_PreIrdaState = 0;
  } else {
    gv_IrdaState = IRDA_NOACTION;
  }
}

void smtp0_IrdaStateSet(u16 vp_State) { gv_IrdaState = vp_State; }
bool smtp0_IsIrdaState(u16 vp_State) { return gv_IrdaState == vp_State; }
u8 smtp0_IsIrdaInConfirmState() { return v_IsIrdaInConfirmState; }
// A phonebook list opened to pick what to send is no exchange yet.
bool smtp0_IsExchangeActive() {
  // An open confirmation counts as active even when the state is IRDA_NOACTION.
  return v_IsIrdaInConfirmState != NO_IRDA_CNF ||
         (gv_IrdaState != IRDA_NOACTION && gv_IrdaState != IRDA_ONE_PB && gv_IrdaState != IRDA_ALL_PB);
}
bool smtp0_IsValidInboxObjType() { return v_InboxObjectType == SMTP_OBJ_CARD || v_InboxObjectType == SMTP_OBJ_COMMAND; }

// The framework asks before it hands the reply over: the object of the
// indication being answered is taken first.
u8 smtp0_CheckInboxObjectTypeForWaitState() {
  // v_Inparam is read as a message pointer only for an inbox object indication. Timer events and
  // other messages go straight to the state checks below, which use the object taken earlier.
  if (!s_mes.v_IsTimer && s_mes.v_OperationType == SMTP_INBOX_OBJECT_IND)
    smtp_TakeInboxObject(rtk_U32ToPtr<const t_MsgHeader>(s_mes.v_Inparam));
  // The send-all wait accepts just the start confirmation. The compare limit is longer than the
  // 28-character command, so a name that merely begins with it does not match.
  if (gv_IrdaState == IRDA_ALL_TX_WAIT)
    return v_InboxObjectType == SMTP_OBJ_COMMAND &&
           std::strncmp(a_SmtpCommandName, ga_SmtpCommandText[2], sizeof a_SmtpCommandName) == 0;
  if (gv_IrdaState == IRDA_ALL_RX_WAIT) return v_InboxObjectType == SMTP_OBJ_CARD;
  return 0;
}

void smtp0_StopIrda() {
  smtp_SendIrmc(BSRP_SMTP_IRMC_ABORT_OPERATION_REQ);
  // smtp0_IrdaInitVar leaves this flag alone, so it stays set after the reset. The state
  // afterwards can be a phonebook list as well as IRDA_NOACTION.
  v_AbortByIncomingCall = true;
  smtp0_IrdaInitVar();
}

// ---------------------------------------------------------------- received card

void smtp_CardNameToUtf8(const u8* pp_Field, size_t vp_FieldSize, char* pp_Out, size_t vp_OutSize) {
  // A zero-size output gets nothing, not even a terminator; any other size ends up terminated,
  // empty if the field is too short for a count.
  if (vp_OutSize == 0) return;
  pp_Out[0] = 0;
  if (vp_FieldSize < 2) return;
  // The field starts with a big-endian character count, followed by two bytes per character: 0, 2,
  // 0, 'A', 0, 'b' gives "Ab". The count comes from the received card, so it is cut to what the
  // field and the buffer c can hold. A 42-byte field has room for 20.
  size_t n = static_cast<size_t>(pp_Field[0] << 8 | pp_Field[1]);
  const size_t room = (vp_FieldSize - 2) / 2;
  if (n > room) n = room;
  if (n > SMTP_NAME_CHARS) n = SMTP_NAME_CHARS;
  u16 c[SMTP_NAME_CHARS + 1];
  size_t k = 0;
  for (; k < n; ++k) {
    const u16 ch = static_cast<u16>(pp_Field[2 + 2 * k] << 8 | pp_Field[3 + 2 * k]);
    // A zero or 0xFFFF ends the name early, which copes with a count that includes padding.
    if (ch == 0 || ch == 0xFFFF) break;
    c[k] = ch;
  }
  // Whole characters only: the converter stops before one that does not fit.
  const u16 w = UCS2toUTF8byLen(c, static_cast<u16>(k), reinterpret_cast<utf8*>(pp_Out),
                                static_cast<u16>(vp_OutSize - 1));
  pp_Out[w < vp_OutSize ? w : vp_OutSize - 1] = 0;
}

// The reverse of smtp_CardNameToUtf8, limited to 20 characters. "Ab" becomes 0, 2, 0, 0x41, 0,
// 0x62 and zeros to the end.
void smtp_Utf8ToNameForm(const char* pp_Utf8, u8 pp_Out[42]) {
  std::memset(pp_Out, 0, 42);
  u16 c[21];  // 20 and the zero the converter writes
  const u16 n = UTF8toUCS2byLen(reinterpret_cast<const utf8*>(pp_Utf8),
                                static_cast<u16>(strnlen(pp_Utf8, SMTP_NAME - 1)), c, 20);
  // The count never exceeds 20, so the high byte at index 0 can stay zero.
  pp_Out[1] = static_cast<u8>(n);
  for (u16 i = 0; i < n; ++i) {
    pp_Out[2 + 2 * i] = static_cast<u8>(c[i] >> 8);
    pp_Out[3 + 2 * i] = static_cast<u8>(c[i]);
  }
}

namespace {

// Digits of a number slot, up to 42, ending at 0 or 0xFF.
void SlotDigits(const t_upv_PhoneNumber& rp_Num, char* pp_Out) {
  // n lives on after the loop to place the terminator, so the output needs one byte more than the
  // slot.
  size_t n = 0;
  for (; n < sizeof rp_Num.a_PhoneNumber; ++n) {
    const u8 b = static_cast<u8>(rp_Num.a_PhoneNumber[n]);
    if (b == 0 || b == 0xFF) break;
    pp_Out[n] = static_cast<char>(b);
  }
  pp_Out[n] = 0;
}

// "%s %s" into a field of vp_Size bytes, cut on a character boundary.
void JoinNames(char* pp_Out, size_t vp_Size, const char* pp_Last, const char* pp_First) {
  // Large enough for two full names, the space and the terminator, so the only cut is the one
  // lk_CopyUtf8 makes.
  char b[2 * SMTP_NAME + 2];
  if (pp_First[0] != 0) std::snprintf(b, sizeof b, "%s %s", pp_Last, pp_First);
  else std::snprintf(b, sizeof b, "%s", pp_Last);
  const size_t n = lk_CopyUtf8(pp_Out, b, vp_Size - 1);
  pp_Out[n] = 0;
}

}  // namespace

// Spreads a card over the display fields. A null card leaves the fields of the previous one in
// place.
void smtp0_GetSmartPhonebookData(const t_smb_RecordSmartMapi* pp_Inbox) {
  if (pp_Inbox == nullptr) return;
  // The typed slots are cleared because a card need not have a number of each type. The rows of
  // ga_InboxObjectPbNumber are all rewritten in the loop.
  for (auto& n : ga_InboxObjectNumber) n[0] = 0;
  for (int i = 0; i < 3; ++i) {
    const t_smb_Number& s = pp_Inbox->a_Number[i];
    SlotDigits(s.s_PhoneNum, ga_InboxObjectPbNumber[i]);
    int slot = -1;
    // The high nibble of the type picks the slot: 0x61 goes to slot 1. Other types appear only in
    // ga_InboxObjectPbNumber, which keeps the card's order. If two numbers share a type, the later
    // one stays.
    switch (s.v_Type >> 4) {
      case 4: slot = 0; break;
      case 6: slot = 1; break;
      case 5: slot = 2; break;
      default: break;
    }
    if (slot >= 0) SlotDigits(s.s_PhoneNum, ga_InboxObjectNumber[slot]);
  }
  char last[SMTP_NAME], first[SMTP_NAME];
  smtp_CardNameToUtf8(pp_Inbox->a_Name, sizeof pp_Inbox->a_Name, last, sizeof last);
  smtp_CardNameToUtf8(pp_Inbox->a_FirstName, sizeof pp_Inbox->a_FirstName, first, sizeof first);
  JoinNames(ga_InboxObjectName, sizeof ga_InboxObjectName, last, first);
  // At most 51 bytes are taken, which leaves room for the terminator in the 52-byte field.
  const size_t e = strnlen(pp_Inbox->a_EmailAdress, sizeof ga_InboxObjectEmail - 1);
  std::memcpy(ga_InboxObjectEmail, pp_Inbox->a_EmailAdress, e);
  ga_InboxObjectEmail[e] = 0;
  std::memcpy(ga_InboxObjectNote, pp_Inbox->a_Note, sizeof ga_InboxObjectNote);
}

// ---------------------------------------------------------------- screens

namespace {

enum : u16 { SCREEN = 128 };
// Text in the skin's ink: white on the dark skin, black on the light ones.
u16 Ink() { return LcdPattern == 0 ? 0xFFFF : 0x0000; }
enum : u8 { FONT = 7 };
enum : u16 {
  TEXT_NO_NAME = 342, TEXT_CONNECTING = 1645, TEXT_SENDING = 1646, TEXT_RECEIVING = 1647, TEXT_DATA_RECEIVED = 1656,
};

// A row is 16 pixels high, which is why Exchange places its lines at 64, 80 and 96.
void Line(s16 y, const char* s) {
  lk4_10WriteWindow1(3, y, 122, 16, FONT, s, static_cast<int>(std::strlen(s)), 0, 0, 0, Ink(), 0);
}

// The frame, the first line, the name (or "No name") and the number
// (password fields masked). The screen may open over the idle one: its
// animation stops (it would draw over the frame) and idle is left.
void Exchange(u16 vp_Title, const char* pp_Name, const char* pp_Number) {
  lk2_StopTimer(TIMER_ANIMATION);
  AnimationTimerId = 255;
  gv_AnimationTimerId = 255;
  gv_idle_inout = 1;
  // The frame reaches below the panel: drawn as far as the panel goes.
  FillBoxColorInvalid(3, 70, 122, SCREEN - 70, ListNormalColor);
  // One pixel in from the box before it on each side, so the outer colour remains as a border. The
  // order of the two fills matters.
  FillBoxColorInvalid(4, 71, 120, SCREEN - 72, MainBackgroundColor);
  Line(64, lk_get_text(vp_Title));
  Line(80, pp_Name[0] != 0 ? pp_Name : lk_get_text(TEXT_NO_NAME));
  u8 shown[SMTP_NUMBER + 1];
  const u16 n = static_cast<u16>(strnlen(pp_Number, SMTP_NUMBER - 1));
  ui_AnalyseEntry(shown, reinterpret_cast<const u8*>(pp_Number), n);
  Line(96, reinterpret_cast<const char*>(shown));
  // Invalidated last, when the frame and all three lines are drawn.
  lk4_9LcdInvalidate(0, 0, SCREEN, SCREEN, 0, 0);
}

}  // namespace

void smtp0_Disp_Irda_Client() {
  // A send-all in these phases keeps the screen it has.
  if (v_mis_PhoneBookSendAllState == 1 || gv_IrdaState == IRDA_ALL_TX_WAIT) return;
  const bool sim = v_PbSendingType == SIM_OBJECT;
  // Any bit of IRDA_ALL_MASK or the sending flag selects the "sending" title; otherwise the link
  // is still shown as connecting.
  const bool sending = (gv_IrdaState & IRDA_ALL_MASK) != 0 || v_SendingFlag;
  Exchange(sending ? TEXT_SENDING : TEXT_CONNECTING, sim ? ga_IrdaPbName : a_TempMeName, sim ? ga_IrdaPbNb : a_TempMeNb);
}

void smtp0_Disp_Irda_Server() {
  u16 title = TEXT_RECEIVING;
  if (gv_IrdaState != IRDA_ALL_SERVER && gv_IrdaState != IRDA_ALL_SERVER_NO_DISPLAY &&
      gv_IrdaState != IRDA_ALL_RX_WAIT) {
    // Outside the receive-all states the fields are reloaded from the current list card. Without a
    // current card they are shown as they stand, as they are during a receive-all.
    if (CurInboxList != nullptr && CurInboxList->data != nullptr)
      smtp0_GetSmartPhonebookData(static_cast<const t_smb_RecordSmartMapi*>(CurInboxList->data));
    title = TEXT_DATA_RECEIVED;
  }
  // The number shown is the card's first, whatever its type.
  Exchange(title, ga_InboxObjectName, ga_InboxObjectPbNumber[0]);
}
