// Internal data-services test module: state, the requests to the data
// service, conditions, actions and the loop-back.
#include <cstring>

#include "din3gd.h"
#include "dsm.h"
#include "hfda.h"
#include "int.h"
#include "look.h"
#include "rtke.h"

u8 gv_CallType;
bool gv_DsmRegistered;
u32 gv_Xid_N2;
char ga_int_PhoneNumber[INT_NUMBER_SIZE];

t_ce ga_int_cnf_err_tab[INT_NB_CNF_ERR] = {{0, 0}};

namespace {

// Also the lower bound of a valid count: INT_IF_N2_VALID accepts 6 to 99, both included.
constexpr u32 k_N2Default = 6;
constexpr u32 k_N2Max = 99;

// The type of rp_Body decides what is sent as the body, so pass exactly the request struct that
// vp_Op announces.
template <typename T>
void SendDsm(t_OperationType vp_Op, const T& rp_Body) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_DSM), vp_Op, rp_Body);
}

// A missing block reads as 0, so INT_IF_DEFAULT_POLLING asked for 0 is also true when the block
// can't be found.
u8 DefaultPolling() {
  const u8* p = hfd2_30ReadBlockNameInRamImage(INT_BLOCK_DEFAULT_POLLING);
  return p != nullptr ? p[0] : 0;
}

void SetDefaultPolling(u8 vp_Value) {
  u8* p = hfd2_30ReadBlockNameInRamImage(INT_BLOCK_DEFAULT_POLLING);
  // Returning on an equal value spares a save that would change nothing; with no block there is
  // nowhere to store the setting.
  if (p == nullptr || p[0] == vp_Value) return;
  p[0] = vp_Value;
  hfd2_31SaveBlockNameInRamImage(INT_BLOCK_DEFAULT_POLLING, p);
}

// atoi's reading: white space, an optional sign, decimal digits; 0 with
// none. Kept inside u32 (the count is a byte on the air anyway).
u32 Decimal(const char* s) {
  if (s == nullptr) return 0;
  while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
  const bool vl_Minus = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  u32 v = 0;
  // Saturates instead of wrapping. Up to 0x0FFFFFFF, times ten plus 9 gives at most 2684354559,
  // which fits in u32; above it the next digit pins v at 0xFFFFFFFF, and it stays there for the
  // remaining digits.
  for (; *s >= '0' && *s <= '9'; ++s) v = v > 0x0FFFFFFFu ? 0xFFFFFFFFu : v * 10 + static_cast<u32>(*s - '0');
  // Negation wraps: "-3" becomes 4294967293, which the range condition then refuses.
  return vl_Minus ? 0u - v : v;
}

// Moves the edit position to entry 1 before reading, and leaves it there for whatever uses the
// buffer next.
const char* Entry1() {
  lk3_1SetEditBufferPosition(1);
  return lk3_3ReadEditBuffer();
}

}  // namespace

void int0_0init() {
  gv_CallType = 1;
  gv_DsmRegistered = false;
  gv_Xid_N2 = k_N2Default;
  ga_int_PhoneNumber[0] = '\0';
}

void int0_1bs(const t_mcc* pp_Mcc) {
  switch (pp_Mcc->v_attrib2) {
    // gv_DsmRegistered stays as it is here; only INT_TASK_SET with attribute 3 at 1 changes it
    // after init.
    case INT_REQ_DSM_REGISTER: {
      t_dsm_RegisterReq r{};
      r.p_Function = int1_0DsmRegister;
      r.v_TimeOut = INT_LOOP_TIMEOUT;
      r.v_RegisterType = DSM_REGISTER_FUNCTION;
      r.v_TaskId = 1;
      SendDsm(MOBI_DSM_REGISTER_REQ, r);
      break;
    }
    case INT_REQ_RLP_PARAMS: {
      // Attribute 3 picks the count: 0 the default, 1 the typed one; with other values no message
      // goes out.
      if (pp_Mcc->v_attrib3 > 1) break;
      t_dsm_StatusReq r{};
      r.s_Xid = {0xFF, 0, 61, 61, 48, 0, 7};
      // Replaces the 0 in the sixth place above. The typed count is cut to its low byte, so 300
      // goes out as 44; scripts must ask INT_IF_N2_VALID first if that matters.
      r.s_Xid.v_N2 = pp_Mcc->v_attrib3 == 0 ? static_cast<u8>(k_N2Default) : static_cast<u8>(gv_Xid_N2 & 0xFF);
      r.v_StatusType = DSM_STATUS_CRLP;
      SendDsm(MOBI_DSM_STATUS_REQ, r);
      break;
    }
    default:
      break;
  }
}

void int0_2rp(u32, u8, const t_mcc*) {}
void int0_3ip(u32, const t_mcc*) {}

bool int0_4if(u32, const t_mcc* pp_Mcc) {
  const u16 v = pp_Mcc->v_attrib3;
  switch (pp_Mcc->v_attrib2) {
    case INT_IF_CALL_TYPE: return gv_CallType == v;
    case INT_IF_DSM_REGISTERED: return static_cast<u16>(gv_DsmRegistered) == v;
    case INT_IF_DEFAULT_POLLING: return DefaultPolling() == v;
    case INT_IF_N2_VALID: return gv_Xid_N2 >= k_N2Default && gv_Xid_N2 <= k_N2Max;
    default: return false;
  }
}

void int0_5task(const t_mcc* pp_Mcc) {
  const u16 a3 = pp_Mcc->v_attrib3;
  switch (pp_Mcc->v_attrib2) {
    case INT_TASK_SET:
      if (a3 == 0) gv_CallType = static_cast<u8>(pp_Mcc->v_attrib4);
      else if (a3 == 1) gv_DsmRegistered = pp_Mcc->v_attrib4 != 0;
      break;
    case INT_TASK_NUMBER_TO_BUFFER:
      if (a3 != 2) break;
      lk3_0InitEditBuffer();
      lk3_1SetEditBufferPosition(1);
      lk3_2WriteEditBuffer(ga_int_PhoneNumber);
      break;
    case INT_TASK_BUFFER_TO_NUMBER: {
      if (a3 != 2) break;
      // Cut to the field, terminated.
      const char* s = Entry1();
      // At most 41 characters count, so the terminator lands at index 41 at the latest, the
      // field's last byte. A null or empty entry gives n = 0 and clears the number.
      const size_t n = s != nullptr ? strnlen(s, INT_NUMBER_SIZE - 1) : 0;
      if (n != 0) std::memcpy(ga_int_PhoneNumber, s, n);
      ga_int_PhoneNumber[n] = '\0';
      break;
    }
    case INT_TASK_FLOW_STATUS: {
      t_dsm_StatusParam s{0, 0, 0, 0};
      dsm5_02WriteFlow(&s);
      break;
    }
    case INT_TASK_DIVIDE:
      // The division check: 0 is reported, nothing is divided.
      if (a3 == 0) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, INT_GD_DIVIDE_BY_ZERO);
      break;
    case INT_TASK_SET_DEFAULT_POLLING:
      SetDefaultPolling(static_cast<u8>(a3));
      break;
    case INT_TASK_N2_FROM_BUFFER:
      // Stored without a range check, even when the text holds no number (0).
      gv_Xid_N2 = Decimal(Entry1());
      break;
    default:
      break;
  }
}

void int1_0DsmRegister() {
  // Static, so one piece is shared by successive calls; nothing in it has to survive from one call
  // to the next.
  static u8 sa_Buffer[INT_LOOP_PIECE];
  // What exceeds the piece waits for later calls: 120 received bytes go back as 50, 50 and 20, and
  // a fourth call writes nothing.
  const u16 n = dsm3_01ReadData(sa_Buffer, INT_LOOP_PIECE, DSM_BUFFER_TYPE_DN);
  if (n != 0) dsm3_02WriteData(sa_Buffer, n, DSM_BUFFER_TYPE_UP);
}
