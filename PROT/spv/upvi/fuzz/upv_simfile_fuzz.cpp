// SELECT answers, EF SST and the CPHS information into the file table, a
// SIM error's status words, then every access question on the table.
#include <cstring>
#include <vector>

#include "sapi.h"
#include "upvfuzz.h"
#include "upvi.h"

namespace {

struct t_Start {
  t_upv_FileStatus a_Files[UPV_NB_FILES];
  u8 v_Phase;
  u8 v_PhaseCphs;
};
const t_Start gs_Start = [] {
  t_Start s;
  std::memcpy(s.a_Files, a_upv_StatusOfFile, sizeof s.a_Files);
  s.v_Phase = v_upv_SimPhase;
  s.v_PhaseCphs = v_upv_PhaseCPHS;
  return s;
}();

}  // namespace

int upv_FuzzSimFile(const uint8_t* pp_Data, size_t vp_Size) {
  if (vp_Size < 3 || vp_Size > 1024) return 0;
  std::memcpy(a_upv_StatusOfFile, gs_Start.a_Files, sizeof a_upv_StatusOfFile);
  v_upv_SimPhase = static_cast<u8>(pp_Data[1] & 3);
  v_upv_PhaseCPHS = gs_Start.v_PhaseCphs;
  s_upv_SimAccessRights = {UPV_SIM_ACCESS_NORMAL, static_cast<u8>(pp_Data[1] >> 2 & 1),
                           static_cast<u8>(pp_Data[1] >> 3 & 1)};
  // The answer in a block of its exact length, so that a read past it is seen.
  const std::vector<u8> vl_Answer(pp_Data + 3, pp_Data + vp_Size);
  const u16 n = static_cast<u16>(vl_Answer.size());
  const u8 vl_Index = pp_Data[0];
  upv1_20FileStatusUpdate(n != 0 ? vl_Answer.data() : nullptr, vl_Index, n);
  upv1_6SmcSvcSetup(vl_Index & 1 ? UPV_EF_CPHS_INFO : UPV_EF_SST, vl_Answer.data(), n);
  upv0_101GetNumberOfRecords(vl_Answer.data(), n);

  t_sap_MobiErr sl_Err = {};
  sl_Err.v_IndexId = vl_Index;
  sl_Err.v_CauseSelect = pp_Data[1] & 0x80 ? SAP_CAUSE_DRIVER : SAP_CAUSE_STATUS_WORDS;
  sl_Err.v_Sw1 = pp_Data[2];
  sl_Err.v_Sw2 = n != 0 ? vl_Answer[0] : 0;
  upv0_90DecodeSimErrorCause(&sl_Err.s_Header);

  for (u16 i = 0; i <= UPV_ALL_FILES + 1; ++i) {
    for (u16 vl_Flags : {u16{0}, u16{UPV_ACCESS_WRITE}, u16{UPV_SIM_ONLY}}) {
      u8 vl_Process;
      upv1_9TestSimAccessFile(static_cast<u16>(i | vl_Flags), &vl_Process);
      upv1_8ActivationStatus(static_cast<u16>(i | vl_Flags));
      upv1_19ExistingSimFile(static_cast<u16>(i | vl_Flags));
    }
  }
  upv1_10AcmFileIncrease();
  upv1_11FdnRestrictedMode();
  upv1_12BdnRestrictedMode();
  upv1_14FdnChangeMode();
  return 0;
}
