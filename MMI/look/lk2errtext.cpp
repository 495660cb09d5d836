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

const t_CauseText k_NoCause[] = {{0, 0}};
// Each family's list ends with a row of text 0; no cause text is known
// yet, so every family answers "Unknown Error".
const t_CauseSelect ga_CauseSelectList[] = {
    {0x10, k_NoCause}, {0x18, k_NoCause}, {0x12, k_NoCause}, {0x47, k_NoCause}, {0x49, k_NoCause},
    {0xA3, k_NoCause}, {0x80, k_NoCause}, {0x81, k_NoCause}, {0x82, k_NoCause}, {0x83, k_NoCause},
    {0x41, k_NoCause}, {0x43, k_NoCause}, {0x45, k_NoCause}, {0x42, k_NoCause}, {0xB0, k_NoCause},
    {0, nullptr},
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
