// Error texts of the supervisors' error answers: a text per operation
// type, and per cause select a list of causes with their texts.
#include "look.h"

namespace {

struct t_DefaultError {
  u16 v_OperationType;
  u16 v_Text;
};
struct t_CauseText {
  u8 v_Cause;
  u16 v_Text;
};
struct t_CauseSelect {
  u8 v_CauseSelect;
  const t_CauseText* p_List;
};

enum : u16 { TEXT_UNKNOWN_ERROR = 675 };

// The operations whose texts are known; the list ends with a zero row.
const t_DefaultError ga_DefaultErrorList[] = {
    {0x2D02, 2465},  // APPI_CALL_ANSWER_ERR: "Answer failed"
    {0x2D5A, 2470},  // APPI_CALL_HOLD_ERR: "Hold refused"
    {0, 0},
};

enum : u16 { TX_NOT_ASSIGNED = 3980, TX_USER_BUSY, TX_NO_ANSWER, TX_CALL_REJECTED, TX_NUMBER_CHANGED,
             TX_OUT_OF_ORDER, TX_INVALID_NUMBER, TX_NETWORK_BUSY, TX_NETWORK_OUT_OF_ORDER, TX_NOT_SUBSCRIBED,
             TX_CALL_BARRED, TX_SIM_NOT_REGISTERED, TX_ILLEGAL_SIM, TX_ILLEGAL_PHONE, TX_NETWORK_NOT_ALLOWED,
             TX_MEMORY_FULL = 965 };

const t_CauseText k_NoCause[] = {{0, 0}};
// The network's causes of a call's release (family 0x43), of a refused
// registration (0x42) and of a refused short message (0x45).
const t_CauseText k_CallCauses[] = {
    {1, TX_NOT_ASSIGNED},     {8, TX_CALL_BARRED},      {17, TX_USER_BUSY},      {18, TX_NO_ANSWER},
    {19, TX_NO_ANSWER},       {21, TX_CALL_REJECTED},   {22, TX_NUMBER_CHANGED}, {27, TX_OUT_OF_ORDER},
    {28, TX_INVALID_NUMBER},  {34, TX_NETWORK_BUSY},    {38, TX_NETWORK_OUT_OF_ORDER}, {41, TX_NETWORK_BUSY},
    {42, TX_NETWORK_BUSY},    {44, TX_NETWORK_BUSY},    {47, TX_NETWORK_BUSY},   {50, TX_NOT_SUBSCRIBED},
    {55, TX_CALL_BARRED},     {57, TX_NOT_SUBSCRIBED},  {58, TX_NOT_SUBSCRIBED}, {0, 0},
};
const t_CauseText k_RegistrationCauses[] = {
    {2, TX_SIM_NOT_REGISTERED}, {3, TX_ILLEGAL_SIM},          {6, TX_ILLEGAL_PHONE},      {11, TX_NETWORK_NOT_ALLOWED},
    {12, TX_NETWORK_NOT_ALLOWED}, {13, TX_NETWORK_NOT_ALLOWED}, {17, TX_NETWORK_OUT_OF_ORDER}, {22, TX_NETWORK_BUSY},
    {0, 0},
};
const t_CauseText k_MessageCauses[] = {
    {1, TX_NOT_ASSIGNED},  {8, TX_CALL_BARRED},    {10, TX_CALL_BARRED},           {21, TX_CALL_REJECTED},
    {22, TX_MEMORY_FULL},  {27, TX_OUT_OF_ORDER},  {38, TX_NETWORK_OUT_OF_ORDER}, {41, TX_NETWORK_BUSY},
    {42, TX_NETWORK_BUSY}, {47, TX_NETWORK_BUSY},  {50, TX_NOT_SUBSCRIBED},       {0, 0},
};
// Each family's list ends with a row of text 0; the supervisors' own
// families have no cause texts: their errors read "Unknown Error".
const t_CauseSelect ga_CauseSelectList[] = {
    {0x10, k_NoCause}, {0x18, k_NoCause}, {0x12, k_NoCause}, {0x47, k_NoCause}, {0x49, k_NoCause},
    {0xA3, k_NoCause}, {0x80, k_NoCause}, {0x81, k_NoCause}, {0x82, k_NoCause}, {0x83, k_NoCause},
    {0x41, k_NoCause}, {0x43, k_CallCauses}, {0x45, k_MessageCauses}, {0x42, k_RegistrationCauses},
    {0xB0, k_NoCause}, {0, nullptr},
};

}  // namespace

const char* lk2_13ErrorText(u16 v_OperationType, u8 v_CauseSelect, u8 v_Cause, u8) {
  if (v_CauseSelect != 0) {
    for (const t_CauseSelect* f = ga_CauseSelectList; f->p_List != nullptr; ++f) {
      if (f->v_CauseSelect != v_CauseSelect) continue;
      for (const t_CauseText* r = f->p_List; r->v_Text != 0; ++r)
        if (r->v_Cause == v_Cause) return lk_get_text(r->v_Text);
      break;
    }
    return lk_get_text(TEXT_UNKNOWN_ERROR);
  }
  for (const t_DefaultError* r = ga_DefaultErrorList; r->v_OperationType != 0; ++r)
    if (r->v_OperationType == v_OperationType) return lk_get_text(r->v_Text);
  return lk_get_text(TEXT_UNKNOWN_ERROR);
}
