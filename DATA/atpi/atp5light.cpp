// The factory commands' requests to the cyclic and environment processes
// (kept apart: their message headers and the serial link's share names).
#include "cyc.h"
#include "hkbd.h"
#include "rtke.h"

void atp5_SendMainLight(bool vp_On) {
  const t_ProcessIdentity vl_From = rtk_MakeIdentity(0, PROCESS_ATPCTM), vl_Cyc = rtk_MakeIdentity(0, PROCESS_CYC);
  if (!vp_On) {
    rtk_SendMsg(vl_From, vl_Cyc, MOBI_CYC_DEACTIVE_MAINLIGHT_REQ);
    return;
  }
  t_hen_MobiCycActiveMainlightReq sl_Req{};
  sl_Req.v_MainlightActiveTime = CYC_NO_LIMIT;
  sl_Req.v_MainlightPassiveTime = 0xFFFF;
  sl_Req.v_MainlightLoop = 1;
  rtk_SendMsg(vl_From, vl_Cyc, MOBI_CYC_ACTIVE_MAINLIGHT_REQ, sl_Req);
}

void atp5_SendKeyLight(u8 vp_On) {
  t_hen_MobiCycKeybacklightReq sl_Req{};
  sl_Req.v_KeyBacklgithReq = vp_On;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ATPCTM), rtk_MakeIdentity(0, PROCESS_CYC), MOBI_CYC_KEY_BACKLIGHT_REQ,
              sl_Req);
}

// As if from the key-action process (30).
void atp5_SendPartTest(u8 vp_Value) {
  t_env_PartTestInLineInd sl_Ind{};
  sl_Ind.v_PartTest = vp_Value;
  rtk_SendMsg(rtk_MakeIdentity(0, 30), rtk_MakeIdentity(0, PROCESS_ENV), PART_TEST_IN_LINE_IND, sl_Ind,
              HKBD_MSG_LENGTH);
}

void atp5_SendHwModuleTest() {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ATPCTM), rtk_MakeIdentity(0, PROCESS_ENV), ENV_HW_MODULE_TEST_REQ);
}
