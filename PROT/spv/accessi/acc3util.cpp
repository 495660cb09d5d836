// SIM start-up: the library calls of the supervisors (step answers, file
// owners, the SIM configuration, the home network of the stored IMSI).
#include <cstring>

#include "acc0int.h"
#include "hfda.h"

namespace {
// Gives the supervisors their shared start-up services: answering a step request, forwarding the
// SIM error that made one fail, searching the file lists, and comparing network codes with the
// stored IMSI. Step answers go back to the transmitter of the request, or to ACC when there was
// none. The network checks rebuild the codes from the IMSI block at each call and keep no state of
// their own.
enum : u16 { BLOCK_IMSI = 0x0F4B };
constexpr u8 ka_MinimumInitFiles[] = {59, 58, 50, 57, 36};

void Answer(u8 vp_Process, const t_MsgHeader* pp_Request, t_OperationType vp_Op, const t_acc_SpvStartInitErr& rp_Body,
            u16 vp_Length) {
  u8 vl_Instance = 0;
  Rtk05_7GetProcessInstance(vp_Process, &vl_Instance);
  const t_ProcessIdentity vl_To =
      pp_Request != nullptr ? pp_Request->s_Transmitter : rtk_MakeIdentity(0, PROCESS_ACC);
  rtk_SendMsg(rtk_MakeIdentity(vl_Instance, vp_Process), vl_To, vp_Op, rp_Body, vp_Length);
}

// The home network's digits d1-d6 from the stored IMSI; false when none.
bool HomeDigits(u8 pp_Digits[6]) {
  const u8* b = hfd2_30ReadBlockNameInRamImage(BLOCK_IMSI);
  if (b == nullptr) return false;
  // The digits sit low half first, starting with the high half of byte 0: bytes 29 80 10 35 give 2
  // 0 8 0 1 5.
  const u8 d[6] = {static_cast<u8>(b[0] >> 4), static_cast<u8>(b[1] & 15), static_cast<u8>(b[1] >> 4),
                   static_cast<u8>(b[2] & 15), static_cast<u8>(b[2] >> 4), static_cast<u8>(b[3] & 15)};
  std::memcpy(pp_Digits, d, sizeof d);
  return true;
}

// Callers must pass the code in this swapped form, with F as filler: digits 2 0 8 give 0x02F8.
u16 HomeMcc(const u8* d) { return static_cast<u16>(d[1] << 12 | d[0] << 8 | 0xF0 | d[2]); }

u16 HomeMnc(const u8* d) {
  const u16 vl_Mcc = static_cast<u16>(d[0] * 100 + d[1] * 10 + d[2]);
  // Countries 310 to 316 are read with three-digit network codes: digits 4 1 0 give 0x14F0.
  // Elsewhere two digits are used, so 0 1 gives 0x10.
  if (vl_Mcc >= 310 && vl_Mcc <= 316) return static_cast<u16>(d[4] << 12 | d[3] << 8 | 0xF0 | d[5]);
  return static_cast<u16>(d[4] << 4 | d[3]);
}
}  // namespace

u8 acc3_100GetProcessName(u8 vp_IndexId) {
  for (u8 l = 0; l < ACC_NB_LISTS; ++l)
    for (const t_acc_InvPrefSubList& f : ar_acc_InvPrefList[l].a_SubList) {
      if (f.v_IndexId == 255) break;
      if (f.v_IndexId == vp_IndexId) return ar_acc_InvPrefList[l].v_ProcessName;
    }
  return RTK_PROCESS_NONE;
}

void acc3_130EndOfSpvInit(u8 vp_Process, const t_MsgHeader* pp_Request, u8 vp_Confirmation, u8 vp_InitId) {
  if (vp_Confirmation == ACC_NO_CONFIRMATION) return;
  t_acc_SpvStartInitErr sl_Body{};
  // CNF {InitId, next}: the first two body bytes.
  sl_Body.v_CauseSelect = vp_InitId;
  sl_Body.v_Cause = ACC_NO_NEXT_INIT;
  // The error record serves for the shorter confirmation too; the length passed cuts off its last
  // two fields.
  Answer(vp_Process, pp_Request, SPV_START_INIT_CNF, sl_Body, sizeof(t_acc_SpvStartInitCnf));
}

void acc3_131IncorrectInitPhase(u8 vp_Process, const t_MsgHeader* pp_Request, u8 vp_Confirmation, u8 vp_InitId,
                                t_MsgHeader* pp_SimError) {
  // Comes before the confirmation test, so ACC hears of the failure even when the requester asked
  // for no answer.
  const u8 vl_Cause = acc2_101ForwSimError(vp_Process, pp_SimError, ACC_REPORT_MMI);
  if (vp_Confirmation == ACC_NO_CONFIRMATION) return;
  t_acc_SpvStartInitErr sl_Body{};
  sl_Body.v_CauseSelect =
      pp_SimError != nullptr && pp_SimError->v_Length > 9 ? reinterpret_cast<const u8*>(pp_SimError)[9] : 0;
  sl_Body.v_Cause = vl_Cause;
  sl_Body.v_InitId = vp_InitId;
  sl_Body.v_NextInitId = ACC_NO_NEXT_INIT;
  Answer(vp_Process, pp_Request, SPV_START_INIT_ERR, sl_Body, sizeof sl_Body);
}

bool acc3_5ExistingSimFile(u8 vp_IndexId) { return upv1_19ExistingSimFile(vp_IndexId); }

bool acc3_103CheckMccSimCard(u16 vp_Mcc) {
  u8 d[6];
  return HomeDigits(d) && HomeMcc(d) == vp_Mcc;
}

bool acc3_104CheckMncSimCard(u16 vp_Mnc) {
  u8 d[6];
  return HomeDigits(d) && HomeMnc(d) == vp_Mnc;
}

bool acc3_102CheckOperatorSimCard(u16 vp_Mcc, u16 vp_Mnc) {
  return acc3_103CheckMccSimCard(vp_Mcc) && acc3_104CheckMncSimCard(vp_Mnc);
}

u8 acc3_140GetAllSimFilesUsed(u8* pp_Out, u8 vp_Size) {
  u8 n = 0;
  for (u8 l = 0; l < ACC_NB_LISTS; ++l)
    for (const t_acc_InvPrefSubList& f : ar_acc_InvPrefList[l].a_SubList) {
      if (f.v_IndexId == 255) break;
      bool vl_Seen = false;
      for (u8 i = 0; i < n; ++i) vl_Seen = vl_Seen || pp_Out[i] == f.v_IndexId;
      // One place stays free for the closing 255: with vp_Size 4 at most three files are stored,
      // and further ones are dropped.
      if (!vl_Seen && n + 1 < vp_Size) pp_Out[n++] = f.v_IndexId;
    }
  if (n < vp_Size) pp_Out[n] = 255;
  return n;
}

bool acc3_141GetFilesWithMinimumInit(u8 vp_IndexId) {
  for (u8 f : ka_MinimumInitFiles)
    if (f == vp_IndexId) return true;
  return false;
}
