// Lookup in the command table and dispatch of the parsed command.
#include <cstring>

#include "atp9int.h"
#include "atpcmdtab.h"

// Finds the row of a command name in a_atp_CommandList and runs the parsed command of
// s_atp_CurrentCommandInfo. atp4_3TreatCommand expects v_CurrentCommand to hold that row already;
// it checks the command type, the number of parameters and their lengths before calling the row's
// handler, and a refusal there gives ERROR.
bool atp2_EqualsWithoutParameter();

namespace {
u8 FindIn(const char* pp_Name, bool vp_Restricted) {
  if (std::strcmp(pp_Name, "IMEINUM") == 0) return ATP_NB_COMMANDS;
  if (vp_Restricted && (std::strcmp(pp_Name, "TSMDON") == 0 || std::strcmp(pp_Name, "TSMDOFF") == 0))
    return ATP_NB_COMMANDS;
  // In restricted mode only the first ATP_RESTRICTED_ROWS rows are searched, so the order of the
  // table decides what stays available.
  const u8 vl_Rows = vp_Restricted ? ATP_RESTRICTED_ROWS : static_cast<u8>(ATP_NB_COMMANDS);
  for (u8 k = 0; k < vl_Rows; ++k)
    if (std::strcmp(a_atp_CommandList[k].p_Command, pp_Name) == 0) return k;
  return ATP_NB_COMMANDS;
}
}  // namespace

u8 atp4_100FindCommand(const char* pp_Name) { return FindIn(pp_Name, gv_atp_SIMCheckFlag != 0); }

bool atp4_110CommandExists(const char* pp_Name) { return FindIn(pp_Name, false) != ATP_NB_COMMANDS; }

u8 atp4_101VerifyParameter(u8 vp_Row) {
  const t_atp_CurrentCommandInfo& r = s_atp_CurrentCommandInfo;
  const t_atp_CommandList& rl_Row = a_atp_CommandList[vp_Row];
  if (std::strcmp(r.a_Command, "D*98") == 0 || std::strcmp(r.a_Command, "D*99") == 0) return 0;
  if (r.v_ExtendedCmd != 0 && r.v_CommandType != ATP_KIND_SET) return 0;
  if (r.a_Command[0] == 'S') return 0;
  if (r.v_NumberOfParam > rl_Row.v_MaxParameters) return 3;
  // An empty parameter counts as missing, and the next loop treats those beyond the last one given
  // in the same way.
  for (u8 k = 0; k < r.v_NumberOfParam; ++k)
    if (r.a_ParamList[k].v_ParamLength == 0 && rl_Row.a_SupportedParam[k].v_SetOption == ATP_PARAM_MANDATORY)
      return 3;
  for (u8 k = r.v_NumberOfParam; k < rl_Row.v_MaxParameters; ++k)
    if (rl_Row.a_SupportedParam[k].v_SetOption == ATP_PARAM_MANDATORY) return 3;
  return 0;
}

namespace {

// A parameter longer than its descriptor allows never reaches a handler:
// handlers copy parameters into fields of those sizes.
bool TooLong(u8 vp_Row) {
  const t_atp_CurrentCommandInfo& r = s_atp_CurrentCommandInfo;
  const t_atp_CommandList& rl_Row = a_atp_CommandList[vp_Row];
  for (u8 k = 0; k < r.v_NumberOfParam && k < ATP_MAX_PARAM; ++k) {
    // A maximum of 0 means no limit.
    const u8 vl_Max = rl_Row.a_SupportedParam[k].v_MaxLength;
    if (vl_Max != 0 && r.a_ParamList[k].v_ParamLength > vl_Max) return true;
  }
  return false;
}

}  // namespace

u8 atp4_3TreatCommand() {
  const t_atp_CurrentCommandInfo& r = s_atp_CurrentCommandInfo;
  const u8 vl_Row = r.v_CurrentCommand;
  if (vl_Row >= ATP_NB_COMMANDS) return ATP_ERROR;
  const t_atp_CommandList& rl_Row = a_atp_CommandList[vl_Row];
  // "=" with nothing after it is answered OK without a handler, unless the row takes no parameters
  // or runs without them. This must precede the checks below, where a mandatory parameter would
  // make it an ERROR.
  if (r.v_ExtendedCmd != 0 && r.v_CommandType == ATP_KIND_SET && atp2_EqualsWithoutParameter() &&
      rl_Row.v_MaxParameters != 0 && !atp_RunsWithoutParams(vl_Row))
    return ATP_OK;
  if ((rl_Row.v_SupportedTypes & r.v_CommandType) == 0) return ATP_ERROR;
  if (atp4_101VerifyParameter(vl_Row) != 0) return ATP_ERROR;
  if (TooLong(vl_Row)) return ATP_ERROR;
  const u8 vl_Slot = r.v_CommandType == ATP_KIND_TEST ? 1 : r.v_CommandType == ATP_KIND_READ ? 2 : 0;
  const t_atp_Handler pl_Handler = as_atp_Function[rl_Row.v_FunctionIndex].ar_Function[vl_Slot];
  if (pl_Handler == nullptr) return ATP_ERROR;
  return pl_Handler();
}
