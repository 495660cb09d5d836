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

// One row per error answer of the supervisors; the list ends with a zero row.
const t_DefaultError ga_DefaultErrorList[] = {
    {0x2242, 4580},  // APPI_ACC_REFRESH_ERR: "SIM refresh failed"
    {0x224A, 4581},  // APPI_ACC_RESET_ERR: "SIM reset failed"
    {0x2612, 4616},  // APPI_SEC_PIN_VERIFY_ERR: "Code check failed"
    {0x261A, 4615},  // APPI_SEC_PIN_UNBLOCK_ERR: "Unblock failed"
    {0x270A, 4627},  // APPI_SMS_SEND_MSG_ERR: "Message not sent"
    {0x2712, 4628},  // APPI_SMS_SEND_MSG_PDU_ERR: "Message not sent"
    {0x274A, 4619},  // APPI_SMS_READ_MSG_ERR: "Message read failed"
    {0x2762, 4620},  // APPI_SMS_READ_MSG_PDU_ERR: "Message read failed"
    {0x276A, 4617},  // APPI_SMS_DELETE_MSG_ERR: "Message delete failed"
    {0x2772, 4623},  // APPI_SMS_SAVE_MSG_ERR: "Message save failed"
    {0x277A, 4624},  // APPI_SMS_SAVE_MSG_PDU_ERR: "Message save failed"
    {0x2782, 4630},  // APPI_SMS_STATUS_MSG_LIST_ERR: "Message list failed"
    {0x278A, 4621},  // APPI_SMS_READ_PARAM_ERR: "Profile read failed"
    {0x2792, 4622},  // APPI_SMS_READ_PARAM_PROFILE_INFO_ERR: "Profile list read failed"
    {0x27AA, 4618},  // APPI_SMS_DELETE_PARAM_ERR: "Profile delete failed"
    {0x27B2, 4625},  // APPI_SMS_SAVE_PARAM_ERR: "Profile save failed"
    {0x27BA, 4631},  // APPI_SMS_STATUS_PARAM_LIST_ERR: "Profile list failed"
    {0x27C2, 4626},  // APPI_SMS_SEARCH_RECORD_SMSP_ERR: "Profile search failed"
    {0x27CA, 4629},  // APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_ERR: "Mark as read failed"
    {0x2802, 4590},  // APPI_CB_ACTIVE_FILTER_ERR: "Broadcast setting failed"
    {0x280A, 4591},  // APPI_CB_READ_FILTER_ERR: "Channel read failed"
    {0x2822, 4592},  // APPI_CB_SAVE_FILTER_ERR: "Channel save failed"
    {0x2902, 4610},  // APPI_PAP_ACTIVATION_ERR: "Start failed"
    {0x291A, 4611},  // APPI_PAP_READ_CSP_ERR: "Service profile read failed"
    {0x293A, 4613},  // APPI_PAP_SAVE_LANGUAGE_ERR: "Language save failed"
    {0x294A, 4612},  // APPI_PAP_READ_PUCT_ERR: "Price read failed"
    {0x2952, 4614},  // APPI_PAP_SAVE_PUCT_ERR: "Price save failed"
    {0x2A02, 4594},  // APPI_DIR_CHANGE_MODE_ERR: "Mode change failed"
    {0x2A0A, 4595},  // APPI_DIR_CHECK_PHONE_NUMBER_ERR: "Number check failed"
    {0x2A12, 4598},  // APPI_DIR_DELETE_ERR: "Delete failed"
    {0x2A1A, 4599},  // APPI_DIR_LIST_STATUS_ERR: "Phonebook status failed"
    {0x2A22, 4600},  // APPI_DIR_READ_ERR: "Read failed"
    {0x2A42, 4601},  // APPI_DIR_SAVE_ERR: "Save failed"
    {0x2A52, 4596},  // APPI_DIR_COMPAR_METHOD_READ_ERR: "Search mode read failed"
    {0x2A5A, 4597},  // APPI_DIR_COMPAR_METHOD_UPD_ERR: "Search mode save failed"
    {0x2A62, 4593},  // APPI_DIR_ACTIVATION_ERR: "Phonebook start failed"
    {0x2B5A, 4632},  // APPI_SS_CLEAR_ERR: "Clear refused"
    {0x2C0A, 4608},  // APPI_NET_REGISTRATION_ERR: "Registration failed"
    {0x2C3A, 4604},  // APPI_NET_AVAILABLE_PLMN_ERR: "Network search failed"
    {0x2C42, 4605},  // APPI_NET_GET_PLMN_LIST_ERR: "Network list read failed"
    {0x2C4A, 4609},  // APPI_NET_SAVE_PLMN_LIST_ERR: "Network list save failed"
    {0x2C5A, 4607},  // APPI_NET_GPRS_SWITCH_CLASS_ERR: "GPRS class change failed"
    {0x2C72, 4606},  // APPI_NET_GET_PNN_LIST_ERR: "Network names read failed"
    {0x2D02, 2465},  // APPI_CALL_ANSWER_ERR: "Answer failed"
    {0x2D3A, 4582},  // APPI_CALL_DISCONNECT_ERR: "End call failed"
    {0x2D4A, 4583},  // APPI_CALL_ECT_ERR: "Transfer refused"
    {0x2D5A, 2470},  // APPI_CALL_HOLD_ERR: "Hold refused"
    {0x2D82, 4584},  // APPI_CALL_MO_SETUP_ERR: "Call failed"
    {0x2D8A, 4585},  // APPI_CALL_MPTY_ERR: "Conference refused"
    {0x2D9A, 4586},  // APPI_CALL_READ_ERR: "Call list read failed"
    {0x2DA2, 4587},  // APPI_CALL_RETRIEVE_ERR: "Retrieve refused"
    {0x2DAA, 4588},  // APPI_CALL_SAVE_ERR: "Call list save failed"
    {0x2DCA, 4589},  // APPI_CALL_SWAP_ERR: "Swap refused"
    {0x3002, 4602},  // APPI_GCALL_PDP_ACTIVATE_ERR: "Connection failed"
    {0x300A, 4603},  // APPI_GCALL_PDP_DEACTIVATE_ERR: "Disconnection failed"
    {0x364A, 4633},  // APPI_STK_MENU_SELECTION_ERR: "Selection refused"
    {0x36DA, 4634},  // APPI_STK_SEND_SM_ERR: "Message not sent"
    {0, 0},
};
static_assert(sizeof ga_DefaultErrorList / sizeof ga_DefaultErrorList[0] == 57 + 1);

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
