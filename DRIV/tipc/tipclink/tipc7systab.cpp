// System family: IPC codes 5001-5010, their local operations, link lengths
// and field maps.
#include "hau.h"
#include "tipc2fam.h"

namespace {

// One run of three bytes, so v_Function, v_Type and v_Param must stay adjacent and in this order
// right behind the eight-byte header.
const t_tipc_Field k_FunctionalCnf[] = {{12, 8, 3, 3, TIPC_F_BYTES}};
// Link length 152 less 4 for the link header and 12 for the IPC header leaves 136 bytes for this
// run.
const t_tipc_Field k_DebugScreen[] = {{12, 8, TIPC_DBG_SCREEN_BYTES, TIPC_DBG_SCREEN_BYTES, TIPC_F_BYTES}};
const t_tipc_Field k_AudioParams[] = {{12, 8, TIPC_AUDIO_PARAMS_BYTES, TIPC_AUDIO_PARAMS_BYTES, TIPC_F_BYTES}};

#define ROW(CODE, OP, LINK, SIZE, TO, FIELDS) \
  {CODE, OP, LINK, SIZE, TO, TIPC_ID_NONE, 0, FIELDS, static_cast<u8>(sizeof(FIELDS) / sizeof(t_tipc_Field))}
#define NOBODY(CODE, OP, LINK, TO) {CODE, OP, LINK, sizeof(t_MsgHeader), TO, TIPC_ID_NONE, 0, nullptr, 0}
#define SELF TIPC_TO_SELF
constexpr u16 k_Header = sizeof(t_MsgHeader);

}  // namespace

// Tipc7_02 picks its handler by its own switch and does not consult these rows; they serve the
// encoder. Rows with operation 0 and link length 0 are commands handled straight from their IPC
// bytes. 5009 has no row.
const t_tipc_FamilyRow a_tipc_SysRows[] = {
    NOBODY(5001, 0, 0, SELF),
    ROW(5002, MOBI_TIPC_FUNCTIONAL_CNF, 20, sizeof(t_Tipc_Functional_Cnf), TIPC_TO_NONE, k_FunctionalCnf),
    ROW(5003, MOBI_TIPC_DBGSCREEN_CNF, 152, k_Header + TIPC_DBG_SCREEN_BYTES, TIPC_TO_NONE, k_DebugScreen),
    NOBODY(5004, 0, 0, SELF),
    NOBODY(5005, 0, 0, SELF),
    NOBODY(5006, MOBI_TIPC_SLAVE_AUDIO_E2P_READ_REQ, 16, SELF),
    ROW(5007, MOBI_TIPC_SLAVE_AUDIO_E2P_READ_CNF, 626, k_Header + TIPC_AUDIO_PARAMS_BYTES, TIPC_TO_NONE,
        k_AudioParams),
    NOBODY(5008, 0, 0, SELF),
    NOBODY(5010, MOBI_TIPC_SLAVE_EQ_TUNNING_REQ, 16, SELF),
};
const u16 v_tipc_NbSysRows = sizeof(a_tipc_SysRows) / sizeof(a_tipc_SysRows[0]);
