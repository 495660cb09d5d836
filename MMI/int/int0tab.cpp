// Scripts of the internal data-services test module: its root screen with
// the loop-back registration, the packet-data indications it takes.
#include "cal6scr.h"
#include "int.h"

namespace {
// Arguments follow the field order of t_mcc; the defaults zero the fields an instruction doesn't
// use.
constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, u16 a3 = 0, u16 a4 = 0, const t_mcc* link = nullptr, u16 a5 = 0) {
  return {op, a1, a2, a3, a4, link, a5};
}
constexpr t_mcc IfCall(u16 code, u16 a3, const t_mcc* link) { return I(MCC_IF, SG_INT, code, a3, 1, link); }
constexpr t_mcc Task(u16 code, u16 a3 = 0) { return I(MCC_TASK, SG_INT, code, a3); }
constexpr t_mcc Bs(u16 code, u16 a3 = 0) { return I(MCC_BS, SG_INT, code, a3); }
constexpr t_mcc Ip(u16 code) { return I(MCC_IP, SG_INT, code); }
constexpr t_mcc Return() { return I(MCC_RETURN); }
constexpr t_mcc Exit() { return I(MCC_EXIT); }
}  // namespace

// The extern matters: a const array at namespace scope would otherwise be local to its file, here
// and where it is defined.
extern const t_mcc mcc_call_end_active[];
extern const t_mcc mcc_int_dsm_register[];

// The flow's status lines are written before the loop-back is registered; the return then lets the
// calling script go on.
const t_mcc mcc_int_dsm_register[] = {Task(INT_TASK_FLOW_STATUS), Bs(INT_REQ_DSM_REGISTER), Return()};

// Nothing here sets the registered flag, so every start registers again until INT_TASK_SET sets
// it.
const t_mcc mcc_int_back_to_call[] = {
    IfCall(INT_IF_DSM_REGISTERED, 0, mcc_int_dsm_register),
    calscr::ClearAll(),
    calscr::Show(),
    calscr::KeysStart(),
    calscr::KeyPressed(),
    calscr::EditorStateCnf(),
    calscr::Key(LK_K_RSOFT, mcc_call_end_active),
    calscr::KeysWait(),
    Exit(),
};

// The module's int0_3ip has an empty body, so these indications leave its state unchanged.
const t_mcc mcc_int_pdp_deactivate_complete_ind[] = {Ip(4), Exit()};
const t_mcc mcc_int_pdp_modification_complete_ind[] = {Ip(5), Exit()};
