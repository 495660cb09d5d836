// The one message to the environment process. Its header and MIS's both
// name the medium manager's start messages, so this file includes only the
// environment's.
#include "henmsg.h"
#include "rtke.h"

void atp5_350Send(u8 vp_To, t_OperationType vp_Op, const void* pp_Body, u16 vp_Length);

void atp5_SendKvrplSync() {
  const t_MsgHeader sl_Ind{};
  atp5_350Send(PROCESS_ENV, APPI_ENV_KVRPL_SYNC_IND, &sl_Ind, sizeof sl_Ind);
}
