// Builders: the exchange state, the two phases, the tables of constants.
#include <cstring>

#include "din3gd.h"
#include "mateng0int.h"
#include "rtke.h"
#include "tattop.h"

// Holds the state that the builders share between calls, the send and check halves of a message
// exchange, and variables loaded with fixed codes. A builder is called once to send through Send,
// which moves the mode to check when an answer is wanted, and again to read the answer stored in
// p_mateng_Msg through Answer, which moves the mode back. Since this state is global, one exchange
// must end before another builder starts. The code variables are zero until their dv..Int..
// function has run.
u8 v_mateng_RxTxMode;
const t_MsgHeader* p_mateng_Msg;
// Steps count from 1, which the chained builders take as the start of their chain.
u8 v_mateng_HighLevel_Step = 1;
u8 v_mateng_HighLevel_SaveStep;
u16 v_matman_Size;
// Chained builders return to the caller between steps, so values that a later step needs are kept
// here and not in locals.
u32 v_matman_RamAddress, v_matman_EepromAddress, v_matman_ValRegister, v_matman_Value;
// Pieces still to move in a chunked transfer, counted down; 0 means that none is running.
u16 vl_i_u16;
// Section of the all-sections read. It is decremented before each request, so this start value
// makes the last section the first one asked.
u16 vl_Index = MATENG_NB_SECTIONS;

namespace mateng {

bool v_MeasurePending;

t_MsgHeader* New(u16 vp_Length) { return tattop_NewMsg(vp_Length); }

// The process number given here is the one that Answer must be given as sender, or the reply is
// refused.
bool Send(u32 vp_TimeOut, t_MsgHeader* pp_Msg, u8 vp_Process, t_OperationType vp_Operation) {
  // Lets a builder pass on a failed allocation unchecked; the mode stays as it was.
  if (pp_Msg == nullptr) return false;
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_KDT), rtk_MakeIdentity(0, vp_Process), vp_Operation,
                              pp_Msg) != RTK_OK) {
    // A refused message still belongs to this side and is given back here. After a successful send
    // the builder must not touch it again.
    RtkReleaseMemory(pp_Msg);
    return false;
  }
  // Set only after a successful send, so a failed one leaves the builder ready to send again. With
  // no timeout the mode stays at send and the next call is a new request.
  if (vp_TimeOut != 0) v_mateng_RxTxMode = MATENG_CHECK;
  return true;
}

const t_MsgHeader* AnswerAnyOperation(u16 vp_Length, u8 vp_From, u32 vp_Gd) {
  const t_MsgHeader* m = p_mateng_Msg;
  if (m == nullptr || m->v_Length != vp_Length || rtk_IdentityProcess(m->s_Transmitter) != vp_From ||
      rtk_IdentityProcess(m->s_Receiver) != PROCESS_KDT) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Gd);
    return nullptr;
  }
  // Reached only when all the tests passed. A stray message leaves the mode at check, so the same
  // builder can be called again with the right one.
  v_mateng_RxTxMode = MATENG_SEND;
  return m;
}

const t_MsgHeader* Answer(u16 vp_Length, u8 vp_From, t_OperationType vp_Operation, u32 vp_Gd) {
  const t_MsgHeader* m = p_mateng_Msg;
  // The operation is tested before the shared tests because those already return the mode to send.
  // Each failing path reports once.
  if (m == nullptr || m->v_OperationType != vp_Operation) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Gd);
    return nullptr;
  }
  return AnswerAnyOperation(vp_Length, vp_From, vp_Gd);
}

t_MsgHeader* TatCommand(u16 vp_Code, u16 vp_Length) {
  t_MsgHeader* m = New(vp_Length);
  if (m != nullptr) tattop_Put16(m, TATTOP_COMMAND, vp_Code);
  return m;
}

}  // namespace mateng

// Puts every shared variable back to its starting value, so an exchange or chain that was broken
// off can't leak its step, piece counter or section into the next one.
void mateng_Reset() {
  v_mateng_RxTxMode = MATENG_SEND;
  p_mateng_Msg = nullptr;
  v_mateng_HighLevel_Step = 1;
  v_mateng_HighLevel_SaveStep = 0;
  v_matman_Size = 0;
  v_matman_RamAddress = v_matman_EepromAddress = v_matman_ValRegister = v_matman_Value = 0;
  vl_i_u16 = 0;
  vl_Index = MATENG_NB_SECTIONS;
  mateng::v_MeasurePending = false;
  // The hook is called without a null test, so its neutral value is a procedure that does nothing.
  p_dvsc_PowerSavingWakeUp = dv0_11NullProcedure;
}

// ---- Tables of constants ------------------------------------------------------------------

u8 v_dvtop_ZMT7702X_HDW, v_dvtop_PROCESS_PC, v_dvtop_PROCESS_TAT, v_tattop_Init_Var;

void dv0_01IntTop() {
  v_dvtop_ZMT7702X_HDW = 1;
  v_dvtop_PROCESS_PC = PROCESS_MAT;
  v_dvtop_PROCESS_TAT = PROCESS_TAT;
  v_tattop_Init_Var = 1;
}

u8 v_dvsmc_Process_HSMC, v_dvsmc_PROCESS_SAP;
t_OperationType v_dvsmc_TDA_RESET_CARD_REQ, v_dvsmc_TDA_RESET_CARD_CNF, v_dvsmc_TDA_ERROR_IND,
    v_dvsmc_TDA_DISCONNECT_CARD_REQ, v_dvsmc_TDA_DISCONNECT_CARD_CNF, v_dvsmc_TDA_SET_CARD_SLEEP_MODE_REQ,
    v_dvsmc_TDA_SET_CARD_SLEEP_MODE_CNF, v_dvsmc_TDA_SET_CARD_CLOCK_REQ, v_dvsmc_TDA_SET_CARD_CLOCK_CNF,
    v_dvsmc_TDA_INIT_REQ, v_dvsmc_TDA_CARD_PRESENCE_ACTIVE_IND, v_dvsmc_TDA_CARD_PRESENCE_PASSIVE_IND,
    v_dvsmc_TDA_SEND_DATA_TO_CARD_REQ, v_dvsmc_TDA_ANSWER_FROM_CARD_CNF, v_dvsmc_TDA_REQ_DATA_FROM_CARD_REQ,
    v_dvsmc_TDA_SET_CARD_POWER_DOWN_REQ, v_dvsmc_TDA_SET_CARD_POWER_DOWN_CNF, v_dvsmc_MOBI_SAP_SIM_SESSION_REQ,
    v_dvsmc_MOBI_SAP_SIM_SESSION_CNF, v_dvsmc_TAT_SIM_REQ;
u16 v_dvsmc_TAT_SIM_CODE;
u8 v_dvsmc_SIM_CLASS, v_dvsmc_SIM_SELECT, v_dvsmc_SIM_GET_RESPONSE, v_dvsmc_SIM_READ_BINARY, v_dvsmc_SIM_READ_RECORD,
    v_dvsmc_SIM_UPDATE_RECORD;
u16 v_dvsmc_FILE_MF, v_dvsmc_FILE_DF_TELECOM, v_dvsmc_FILE_MSISDN, v_dvsmc_FILE_DF_GSM, v_dvsmc_FILE_IMSI,
    v_dvsmc_FILE_ICCID, v_dvsmc_MAX_READ_BINARY;
u8 v_dvsmc_FILE_CHARACTERISTICS;
u8 v_dvsmc_COLD_RESET_3V, v_dvsmc_COLD_RESET_5V, v_dvsmc_COLD_RESET_1V8, v_dvsmc_VOLTAGE_IN_DF_GSM,
    v_dvsmc_VOLTAGE_3V, v_dvsmc_VOLTAGE_5V, v_dvsmc_VOLTAGE_1V8, v_dvsmc_ATR_RESPONSE, v_dvsmc_COLD_RESET,
    v_dvsmc_BAD_ANSWER, v_dvsmc_NO_SIM, v_dvsmc_IMSI_CHECK, v_dvsmc_NO_IMSI_CHECK, v_dvsmc_CLOCK_NORMAL_HIGH,
    v_dvsmc_CLOCK_SLEEP_HIGH;

void dv8_00IntSmc() {
  v_dvsmc_Process_HSMC = PROCESS_HSMC;
  v_dvsmc_PROCESS_SAP = PROCESS_SAP;
  // For reset, disconnect, sleep mode, clock, power down and SAP session the CNF code is the REQ
  // code plus one. The data codes don't follow this: 0x1230 and 0x1228 stand beside the answer
  // 0x1239.
  v_dvsmc_TDA_RESET_CARD_REQ = 0x1218;
  v_dvsmc_TDA_RESET_CARD_CNF = 0x1219;
  v_dvsmc_TDA_ERROR_IND = 0x1243;
  v_dvsmc_TDA_DISCONNECT_CARD_REQ = 0x1220;
  v_dvsmc_TDA_DISCONNECT_CARD_CNF = 0x1221;
  v_dvsmc_TDA_SET_CARD_SLEEP_MODE_REQ = 0x1260;
  v_dvsmc_TDA_SET_CARD_SLEEP_MODE_CNF = 0x1261;
  v_dvsmc_TDA_SET_CARD_CLOCK_REQ = 0x1248;
  v_dvsmc_TDA_SET_CARD_CLOCK_CNF = 0x1249;
  v_dvsmc_TDA_INIT_REQ = 0x1200;
  v_dvsmc_TDA_CARD_PRESENCE_ACTIVE_IND = 0x120B;
  v_dvsmc_TDA_CARD_PRESENCE_PASSIVE_IND = 0x1213;
  v_dvsmc_TDA_SEND_DATA_TO_CARD_REQ = 0x1230;
  v_dvsmc_TDA_ANSWER_FROM_CARD_CNF = 0x1239;
  v_dvsmc_TDA_REQ_DATA_FROM_CARD_REQ = 0x1228;
  v_dvsmc_TDA_SET_CARD_POWER_DOWN_REQ = 0x1268;
  v_dvsmc_TDA_SET_CARD_POWER_DOWN_CNF = 0x1269;
  v_dvsmc_MOBI_SAP_SIM_SESSION_REQ = 0x1468;
  v_dvsmc_MOBI_SAP_SIM_SESSION_CNF = 0x1469;
  v_dvsmc_TAT_SIM_REQ = TAT_SIM_REQ;
  v_dvsmc_TAT_SIM_CODE = 0x6E00;
  v_dvsmc_SIM_CLASS = 0xA0;
  v_dvsmc_SIM_SELECT = 0xA4;
  v_dvsmc_SIM_GET_RESPONSE = 0xC0;
  v_dvsmc_SIM_READ_BINARY = 0xB0;
  v_dvsmc_SIM_READ_RECORD = 0xB2;
  v_dvsmc_SIM_UPDATE_RECORD = 0xDC;
  v_dvsmc_FILE_MF = 0x3F00;
  v_dvsmc_FILE_DF_TELECOM = 0x7F10;
  v_dvsmc_FILE_MSISDN = 0x6F40;
  v_dvsmc_FILE_DF_GSM = 0x7F20;
  v_dvsmc_FILE_IMSI = 0x6F07;
  v_dvsmc_FILE_ICCID = 0x2FE2;
  v_dvsmc_FILE_CHARACTERISTICS = 14;
  // Needs the 16-bit type: 256 would become 0 in a u8.
  v_dvsmc_MAX_READ_BINARY = 256;
  // The reset, voltage and answer values are separate sets that reuse numbers, such as 255 for
  // both COLD_RESET_5V and NO_SIM, so a value means something only within its own set.
  v_dvsmc_COLD_RESET_3V = 253;
  v_dvsmc_COLD_RESET_5V = 255;
  v_dvsmc_COLD_RESET_1V8 = 252;
  v_dvsmc_VOLTAGE_IN_DF_GSM = 254;
  v_dvsmc_VOLTAGE_3V = 1;
  v_dvsmc_VOLTAGE_5V = 0;
  v_dvsmc_VOLTAGE_1V8 = 2;
  v_dvsmc_ATR_RESPONSE = 8;
  v_dvsmc_COLD_RESET = 0;
  v_dvsmc_BAD_ANSWER = 254;
  v_dvsmc_NO_SIM = 255;
  v_dvsmc_IMSI_CHECK = 0;
  v_dvsmc_NO_IMSI_CHECK = 1;
  v_dvsmc_CLOCK_NORMAL_HIGH = 2;
  v_dvsmc_CLOCK_SLEEP_HIGH = 16;
}

u32 v_dv7702x_onkeyrm_mask, v_dv7702x_onkeyfm_mask, v_dv7702x_onkey1sm_mask, v_dv7702x_rec1fm_mask,
    v_dv7702x_rec1rm_mask, v_dv7702x_rec2lfm_mask, v_dv7702x_rec2lrm_mask, v_dv7702x_rec2hfm_mask,
    v_dv7702x_rec2hrm_mask;
t_mateng_Procedure p_dv7702x_OnkeyActivation, p_dv7702x_RecoActivation;

u32 dvb1_01NullProcedure(u32 vp_Argument) { return vp_Argument; }

void dvb1_00IntZmt7702x() {
  // One bit per mask. The fm bit lies above the rm bit for onkey and rec1 but below it for rec2l
  // and rec2h, so one can't be derived from the other by a fixed shift.
  v_dv7702x_onkeyrm_mask = 0x10;
  v_dv7702x_onkeyfm_mask = 0x20;
  v_dv7702x_onkey1sm_mask = 0x40;
  v_dv7702x_rec1fm_mask = 0x200;
  v_dv7702x_rec1rm_mask = 0x100;
  v_dv7702x_rec2lfm_mask = 0x400;
  v_dv7702x_rec2lrm_mask = 0x800;
  v_dv7702x_rec2hfm_mask = 0x1000;
  v_dv7702x_rec2hrm_mask = 0x2000;
  p_dv7702x_OnkeyActivation = dvb1_01NullProcedure;
  p_dv7702x_RecoActivation = dvb1_01NullProcedure;
}

namespace {
void NoSwap(void*) {}
}  // namespace

// Indexed by section number and called without a null test. The list must grow with
// MATENG_NB_SECTIONS, since C++ fills missing entries with null pointers.
const t_mateng_Swap dva00_15SwapStruct[MATENG_NB_SECTIONS] = {
    NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap,
    NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap,
    NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap, NoSwap,
};

void dva14_04SwapDebugStruct(void*) {}
