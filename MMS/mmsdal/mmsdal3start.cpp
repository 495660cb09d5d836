// Device layer: process start, the engine's start on its heap, the
// factory test's deletion of the message boxes, clock values and expiry
// times.
#include <cstring>

#include "dalrun.h"
#include "din3gd.h"
#include "gda.h"
#include "gfl.h"
#include "hcl.h"
#include "hfda.h"
#include "mbox.h"
#include "mms.h"
#include "mmscommon.h"
#include "mmsdal.h"
#include "tfsapp.h"
#include "trace.h"
#include "upvi.h"

alignas(16) u8 ga_MmsClientHeap[MMS_CLIENT_HEAP_SIZE];
u8* vp_HeapBase;

namespace {

const t_gfl_VolName ka_AppVolume[] = "app";

// Engine calls with the volume's write-behind on, so one index rewrite is
// one flash write.
struct t_mmsdal_NoSync {
  t_mmsdal_NoSync() { gfl06_05DisSync(ka_AppVolume); }
  ~t_mmsdal_NoSync() { gfl06_06EnSync(ka_AppVolume); }
};

}  // namespace

void mmsdal1_2InitAppilcation() { mmsdal1_0InitPrivateTimer(); }

bool mmsdal1_10StartEngine() {
  u8 al_Filter[9] = {};
  if (const u8* pl_Block = hfd2_30ReadBlockNameInRamImage(MMS_BLOCK_TRACE_FILTER)) std::memcpy(al_Filter, pl_Block, 9);
  {
    t_mmsdal_NoSync sl_NoSync;
    mms3_210RecoverMmIdx();
  }
  std::memset(ga_MmsClientHeap, 0, sizeof ga_MmsClientHeap);
  vp_HeapBase = ga_MmsClientHeap;
  V3_ESTATUS vl_Status;
  {
    t_mmsdal_NoSync sl_NoSync;
    vl_Status = DAL_ApplicationInitialise(vp_HeapBase, MMS_CLIENT_HEAP_SIZE);
  }
  static_assert(UPV_MODULE_FILTER == 8);
  std::memcpy(a_Mms_ModuleFilter, al_Filter, UPV_MODULE_FILTER);
  gv_ProtoSysTraOn = al_Filter[MMS_TRACE_PROTOCOL] != 0;
  tra1_3trace(PROCESS_MMS, "DAL_ApplicationInitialise %d", vl_Status);
  if (vl_Status != V3_ENoError) return false;
  // The codec allocator is set: the media box may decode folder pictures.
  gp_MboxDecoder = &g_MboxCodecDecoder;
  mmsnet3_7UtilSetTransportProtocol(1);
  t_MsgHeader sl_Init{};
  struct t_mms_dal_init_req {
    t_MsgHeader s_MsgHeader;
    u8 dummy;
  } sl_Req{sl_Init, 0};
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMS), rtk_MakeIdentity(0, PROCESS_MMI), MAPI_MMSCTR_DAL_INIT_REQ, sl_Req);
  return true;
}

// ---- Message boxes -----------------------------------------------------------------------

// Every folder is emptied; the first failure is kept (a folder not there
// holds nothing to delete).
TFS_ERROR mmsdal1_18DeleteAllMmsMsgboxFiles() {
  TFS_ERROR vl_First = TFS_SUCCESS;
  for (u8 d = DIR_MMS_INBOX; d <= DIR_MMS_TEMPLATE; ++d) {
    const TFS_ERROR e = mmscommon0_46TFSDeleteAllFilesInDirectory(d);
    if (e != TFS_SUCCESS && e != TFS_NOT_FOUND && vl_First == TFS_SUCCESS) vl_First = e;
  }
  return vl_First;
}

// The sender learns the outcome: request + 1 done, + 2 with the status.
const t_OperationDescriptor* mmsdal1_18DeleteAllMmsMsgbox(t_RtkObject* pp_Object) {
  const V3_ESTATUS vl_Status = CnvErrStatus(mmsdal1_18DeleteAllMmsMsgboxFiles());
  if (pp_Object == nullptr || pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  t_mms_delete_all_msgbox_cnf sl_Cnf{};
  sl_Cnf.v_EStatus = vl_Status;
  const t_OperationType vl_Answer =
      static_cast<t_OperationType>(MMSDAL_DELETE_ALL_MSGBOX_REQ + (vl_Status == V3_ENoError ? 1 : 2));
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMS), pp_Object->u_ReceivedObj.p_MessageAddress->s_Transmitter, vl_Answer,
              sl_Cnf);
  return nullptr;
}

// ---- Clock --------------------------------------------------------------------------------

MDword DeviceGetSystemTick() {
  t_ClkDateTime sl_Now{};
  RtcGetTimeAndDate(&sl_Now);
  return sl_Now.v_Hour * 3600000u + sl_Now.v_Minute * 60000u + sl_Now.v_dummy * 1000u;
}

void mmsdal1_14GetCurrentDateAndTime(MM_S_TIME_STAMP* pp_Stamp) {
  t_ClkDateTime sl_Now{};
  RtcGetTimeAndDate(&sl_Now);
  *pp_Stamp = MM_S_TIME_STAMP{ETimestampAbsolute, hcl_56DateXXToXXXX(sl_Now.v_Year), sl_Now.v_Month, sl_Now.v_Date,
                              sl_Now.v_Hour,      sl_Now.v_Minute,                     static_cast<u8>(sl_Now.v_dummy)};
}

void DeviceMMSGetTime(MM_S_TIME_STAMP* apTime) {
  if (apTime != nullptr) mmsdal1_14GetCurrentDateAndTime(apTime);
}

s16 DeviceGetTimeZone() { return 0; }

void mmsdal1_11ComputeDateAndTime(const MM_S_TIME_STAMP* pp_Now, u8 vp_Validity, MM_S_TIME_STAMP* pp_Stamp) {
  // Validity 0 to 4: 1, 6, 12 hours, 1 day, 1 week; 5 (maximum) and above: none.
  constexpr u8 ka_Hours[] = {1, 6, 12, 0, 0};
  constexpr u8 ka_Days[] = {0, 0, 0, 1, 7};
  if (vp_Validity >= sizeof ka_Hours) {
    *pp_Stamp = MM_S_TIME_STAMP{};
    return;
  }
  t_gda_DateBitField sl_Date = gda_MakeDate(pp_Now->year, pp_Now->month, pp_Now->day, pp_Now->hour, pp_Now->min);
  gda3_14DateAddPeriod(gda_MakeDate(0, 0, ka_Days[vp_Validity], ka_Hours[vp_Validity], 0), &sl_Date);
  *pp_Stamp = MM_S_TIME_STAMP{ETimestampAbsolute, sl_Date.Year(), sl_Date.Month(), sl_Date.Day(),
                              sl_Date.Hour(),     sl_Date.Minutes(), pp_Now->sec};
}

void mmsdal1_13ComputeExpiryTime(u8 vp_Validity, MM_S_TIME_STAMP* pp_Stamp) {
  MM_S_TIME_STAMP sl_Now{};
  mmsdal1_14GetCurrentDateAndTime(&sl_Now);
  mmsdal1_11ComputeDateAndTime(&sl_Now, vp_Validity, pp_Stamp);
}
