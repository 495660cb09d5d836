// Cell-broadcast supervisor: the start-up steps, the clients' filter
// requests, the homezone page and the pages RR delivers.
#include <algorithm>
#include <cstring>

#include "accessi.h"
#include "cb.h"
#include "din3gd.h"
#include "guf.h"
#include "hfda.h"
#include "sapi.h"
#include "spb0int.h"
#include "spvneti.h"
#include "stki.h"

namespace {

// Loads the identifier lists from the SIM, serves the clients' filter requests and decides where
// each delivered page goes. Start-up and saving take two steps: one handler asks for the SIM
// access and returns a waiting table, and the handler of the answer updates the lists and returns
// to idle. Whatever changes the lists, the choice or the homezone state is stored before
// spb3_10SendSmscbListenReq, which builds RR's list from it. The homezone page runs beside the
// filters, with its own flag and timer.
enum : u8 { FN_PAGE = 15, FN_START = 1 };

// Keeps the sender for the reply and the operation from which spb_FilterErr derives the error
// operation.
t_upv_RcvObject Requester(t_RtkObject* pp_Object) {
  t_upv_RcvObject r{};
  upv0_30StoreRcvMsg(pp_Object, &r);
  return r;
}

// Silent unless the start request asked for a confirmation.
void StepCnf(u8 vp_Step) {
  if (!s_spb_InitStatus.v_StartInitResponse) return;
  t_acc_SpvStartInitCnf c{};
  c.v_InitId = vp_Step;
  c.v_NextInitId = 0;
  spb_ReplyBody(s_spb_TransmitProcessInfo, SPV_START_INIT_CNF, c);
}

// The SIM error is forwarded in any case; only the answer to ACC depends on the confirmation flag.
// A message too short for a cause select gives 0.
void StepErr(u8 vp_Step, t_MsgHeader* pp_SimError) {
  const u8 vl_Select = pp_SimError->v_Length >= sizeof(t_sap_MobiErr)
                           ? reinterpret_cast<const t_sap_MobiErr*>(pp_SimError)->v_CauseSelect
                           : u8{0};
  const u8 vl_Cause = acc2_101ForwSimError(PROCESS_SPB, pp_SimError, ACC_REPORT_MMI);
  if (!s_spb_InitStatus.v_StartInitResponse) return;
  t_acc_SpvStartInitErr e{};
  e.v_CauseSelect = vl_Select;
  e.v_Cause = vl_Cause;
  e.v_InitId = vp_Step;
  e.v_NextInitId = 0;
  spb_ReplyBody(s_spb_TransmitProcessInfo, SPV_START_INIT_ERR, e);
}

// Identifiers of a binary file up to the first 0xFFFF; returns the count.
u8 Identifiers(const t_MsgHeader* pp_Msg, u16* pp_Out, u8 vp_Max, u16* pp_FileLength) {
  // Two results come out: the number of identifiers and the octets of the file, which include its
  // unused entries. A 20-octet file beginning 00 32 00 DD FF FF gives a count of 2 and a length of
  // 20.
  constexpr u16 k_Data = offsetof(t_sap_BinaryReadCnf, a_BinaryData);
  const auto* c = reinterpret_cast<const t_sap_BinaryReadCnf*>(pp_Msg);
  *pp_FileLength = 0;
  if (pp_Msg->v_Length < k_Data) return 0;
  // Nothing is read past the answer.
  const u16 vl_Length = std::min<u16>(c->v_LengthData, static_cast<u16>(pp_Msg->v_Length - k_Data));
  *pp_FileLength = std::min<u16>(vl_Length, sizeof c->a_BinaryData);
  u8 n = 0;
  // An odd last octet is ignored, since both halves of an identifier must lie within the length.
  for (u16 i = 0; n < vp_Max && i + 1u < *pp_FileLength; i = static_cast<u16>(i + 2)) {
    const u16 v = rtk_GetBe16(c->a_BinaryData + i);
    if (v == 0xFFFF) break;
    pp_Out[n++] = v;
  }
  return n;
}

// The count is not checked against the array, so callers cap it first.
bool Listed(const u16* pp_List, u8 vp_Count, u16 vp_Id) {
  for (u8 i = 0; i < vp_Count; ++i)
    if (pp_List[i] == vp_Id) return true;
  return false;
}

// Reports to ACC with the header stored from the request, not that of the page. At most 12
// characters are copied, so the 13th octet stays zero; an empty text tells that the wait ran out.
void HzReport(const char* pp_Text) {
  struct {
    t_upv_SpvMsgHeader s_Header;
    u8 a_SmscbMsgHeader[6];
    u8 a_Data[13];
  } i{};
  std::memcpy(i.a_SmscbMsgHeader, s_spb_HzStatus.a_HzSmscbHeader, 6);
  std::memcpy(i.a_Data, pp_Text, strnlen(pp_Text, 12));
  auto* m = rtk_NewMsg<decltype(i)>();
  if (m == nullptr) return;
  std::memcpy(static_cast<void*>(m), &i, sizeof i);
  m->s_Header.s_FsmHeader.v_Length = sizeof i;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SPB), rtk_MakeIdentity(0, PROCESS_ACC), SPV_CB_SMSCB_DATA_IND,
                          &m->s_Header.s_FsmHeader);
}

constexpr t_TimerID HzTimer() { return rtk_TimerIdentity(0, PROCESS_SPB, SPB_HZ_TIMER); }

}  // namespace

// ---------------------------------------------------------------- start-up

SPB_HANDLER(spb1_1SpvStartInitCbmiCbmidReq) {
  // Serves the start requests of both lists; the stored operation type tells them apart further
  // down.
  t_MsgHeader* m = upv0_30StoreRcvMsg(pp_Object, &s_spb_TransmitProcessInfo);
  const auto q = upv_Body<t_acc_SpvStartInitReq>(m);
  s_spb_InitStatus.v_StartInitResponse = q.v_Confirmation == ACC_CONFIRMATION;
  // The flag is cleared once the list has been set up and written, so the next start step reads
  // the stored list instead of setting it up again.
  if (gv_FlagNewSIM != 0) {
    cb2_6CbmiList_init();
    cb1_3write_eeprom(CB_ITEM_CHANNELS, gs_CbMsgId);
    gv_FlagNewSIM = 0;
  } else {
    cb2_17CbmiList_Init_ReadFlash();
  }
  if (m->v_OperationType == SPV_CB_START_INIT_CBMI_REQ) {
    s_spb_InitStatus.v_InitCbmi = SPB_INIT_READING;
    // Emptied before the read, so that identifiers of an earlier SIM cannot survive a failed one.
    std::memset(&s_spb_FilterList, 0, sizeof s_spb_FilterList);
    const u8* b = hfd2_30ReadBlockNameInRamImage(SPB_BLOCK_LOCAL);
    s_spb_LocalCode.v_MsgId = b != nullptr ? rtk_GetBe16(b) : u16{0xFFFF};
    if (upv1_15SimAllowedBinaryReadReq(PROCESS_SPB, SPB_EF_CBMI)) return a_spb_InitCbmi;
    // With no read under way the step still counts as done, with an empty list and a maximum of 0.
    // A later save of even one identifier is then refused.
    s_spb_InitStatus.v_InitCbmi = SPB_INIT_DONE;
    spb_ServicesInd(nullptr);
    spb_StatusInd(APPI_CB_STATUS_IND, nullptr, SPB_LIST_CBMI);
    StepCnf(SPB_STEP_CBMI);
    return nullptr;
  }
  s_spb_InitStatus.v_InitCbmid = SPB_INIT_READING;
  std::memset(&s_spb_DataDownloadList, 0, sizeof s_spb_DataDownloadList);
  // Without access to CBMID the step is confirmed with an empty list, not reported as an error.
  if (upv_AccessGranted(upv1_13TestAllAccessFiles(SPB_EF_CBMID)) &&
      upv1_15SimAllowedBinaryReadReq(PROCESS_SPB, SPB_EF_CBMID))
    return a_spb_InitCbmid;
  s_spb_InitStatus.v_InitCbmid = SPB_INIT_DONE;
  StepCnf(SPB_STEP_CBMID);
  return nullptr;
}

SPB_HANDLER(spb1_20CbmiBinaryReadCnf) {
  t_spb_MsgIdList& l = s_spb_FilterList.s_MsgIdList;
  l.v_NbMsgId = Identifiers(spb_Msg(pp_Object), l.a_MsgId, SPB_NB_MSG_ID, &v_spb_CbmiFileLength);
  // Two octets for each identifier, capped at the array: 20 octets give 10, 40 octets give 15 and
  // not 20.
  s_spb_FilterList.v_NbMaxMsgId = static_cast<u8>(std::min<u16>(v_spb_CbmiFileLength / 2, SPB_NB_MSG_ID));
  // Has to come before the calls below: the listen request treats the choice as none and the
  // services indication skips the read access test until the state is done.
  s_spb_InitStatus.v_InitCbmi = SPB_INIT_DONE;
  spb3_10SendSmscbListenReq();
  spb_ServicesInd(nullptr);
  spb_StatusInd(APPI_CB_STATUS_IND, nullptr, SPB_LIST_CBMI);
  StepCnf(SPB_STEP_CBMI);
  return a_spb_InitIdle;
}

// The list stays empty and the failed state makes later reads of the CBMI filter answer
// SPB_ERR_FAILED.
SPB_HANDLER(spb1_25CbmiBinaryReadErr) {
  s_spb_InitStatus.v_InitCbmi = SPB_INIT_FAILED;
  spb_ServicesInd(nullptr);
  spb_StatusInd(APPI_CB_STATUS_IND, nullptr, SPB_LIST_CBMI);
  StepErr(SPB_STEP_CBMI, spb_Msg(pp_Object));
  return a_spb_InitIdle;
}

// The file length is needed only for the maximum, so it stays local; v_spb_CbmiFileLength must
// keep the length of CBMI for later updates.
SPB_HANDLER(spb1_21CbmidBinaryReadCnf) {
  u16 vl_Length = 0;
  t_spb_DataDownloadList& d = s_spb_DataDownloadList;
  d.v_NbDataDownloadMsgId = Identifiers(spb_Msg(pp_Object), d.a_DataDownloadMsgId, SPB_NB_DOWNLOAD_ID, &vl_Length);
  d.v_NbMaxDataDownloadMsgId = static_cast<u8>(std::min<u16>(vl_Length / 2, SPB_NB_DOWNLOAD_ID));
  s_spb_InitStatus.v_InitCbmid = SPB_INIT_DONE;
  spb3_10SendSmscbListenReq();
  StepCnf(SPB_STEP_CBMID);
  return a_spb_InitIdle;
}

SPB_HANDLER(spb1_26CbmidBinaryReadErr) {
  s_spb_InitStatus.v_InitCbmid = SPB_INIT_FAILED;
  StepErr(SPB_STEP_CBMID, spb_Msg(pp_Object));
  return a_spb_InitIdle;
}

// Sends the access conditions again, tested anew, as they may differ under the new status.
SPB_HANDLER(spb1_6SpvNewStatusInd) {
  spb_ServicesInd(nullptr);
  return nullptr;
}

SPB_HANDLER(spb1_5AppiCbServicesReq) {
  const t_upv_RcvObject r = Requester(pp_Object);
  spb_ServicesInd(&r);
  return nullptr;
}

SPB_HANDLER(spb1_13AppiCbStatusReq) {
  const t_upv_RcvObject r = Requester(pp_Object);
  spb_StatusInd(APPI_CB_STATUS_CNF, &r, SPB_LIST_CBMI);
  return nullptr;
}

// ---------------------------------------------------------------- filters

SPB_HANDLER(spb1_10AppiCbActiveFilterReq) {
  const t_upv_RcvObject r = Requester(pp_Object);
  const u8 c = upv_Body<t_spb_AppiOneByte>(spb_Msg(pp_Object)).v_Value;
  u8 vl_Cause = 0;
  // The local choice needs only a local identifier; any other value needs the CBMI step to have
  // begun. An unknown choice such as 7 therefore gets SPB_ERR_NOT_STARTED before start-up and
  // SPB_ERR_LIST after it.
  if (c == SPB_CHOICE_LOCAL ? s_spb_LocalCode.v_MsgId == 0xFFFF : s_spb_InitStatus.v_InitCbmi == SPB_INIT_NONE)
    vl_Cause = SPB_ERR_NOT_STARTED;
  else if (c != SPB_CHOICE_NONE && c != SPB_CHOICE_CBMI && c != SPB_CHOICE_LOCAL && c != SPB_CHOICE_ALL)
    vl_Cause = SPB_ERR_LIST;
  if (vl_Cause != 0) {
    spb_FilterErr(r, 16, vl_Cause, c);
    return nullptr;
  }
  // Stored before the listen request and the status messages, because both read the choice back
  // from this block.
  u8* b = hfd2_30ReadBlockNameInRamImage(SPB_BLOCK_CHOICE);
  if (b != nullptr) {
    b[0] = c;
    hfd2_31SaveBlockNameInRamImage(SPB_BLOCK_CHOICE, b);
  }
  const u8 z = v_spn_Line1ZonalIndicator;
  // Switching the filters off turns homezone listening on again, with the header already held,
  // when the zonal indicator is neither 0 nor 255. It must be set before the listen request so
  // that the identifier is included.
  if (c == SPB_CHOICE_NONE && z != 0 && z != 255) s_spb_HzStatus.v_HzActivation = 1;
  spb3_10SendSmscbListenReq();
  spb_StatusInd(APPI_CB_ACTIVE_FILTER_CNF, &r, c == SPB_CHOICE_LOCAL ? SPB_LIST_LOCAL : SPB_LIST_CBMI);
  if (c != SPB_CHOICE_LOCAL) spb_StatusInd(APPI_CB_STATUS_IND, nullptr, SPB_LIST_CBMI);
  return nullptr;
}

// The local list can be read at any time, even when it holds 0xFFFF for none. For CBMI the
// start-up state is checked first, and after that a refused access code is itself the cause.
SPB_HANDLER(spb1_11AppiCbReadFilterReq) {
  const t_upv_RcvObject r = Requester(pp_Object);
  const u8 f = upv_Body<t_spb_AppiOneByte>(spb_Msg(pp_Object)).v_Value;
  u8 vl_Cause = 0;
  if (f == SPB_LIST_CBMI) {
    const u8 a = upv1_13TestAllAccessFiles(SPB_EF_CBMI);
    switch (s_spb_InitStatus.v_InitCbmi) {
      case SPB_INIT_NONE: vl_Cause = SPB_ERR_NOT_STARTED; break;
      case SPB_INIT_READING: vl_Cause = SPB_ERR_READING; break;
      case SPB_INIT_FAILED: vl_Cause = SPB_ERR_FAILED; break;
      default: vl_Cause = upv_AccessGranted(a) ? u8{0} : a; break;
    }
  } else if (f != SPB_LIST_LOCAL) {
    vl_Cause = SPB_ERR_LIST;
  }
  if (vl_Cause != 0) {
    spb_FilterErr(r, 16, vl_Cause, f);
    return nullptr;
  }
  // Both the CBMI list and the local identifier are filled in whichever was asked for;
  // v_FilterList names the one requested.
  t_spb_AppiReadFilterCnf c{};
  c.s_MsgIdList = s_spb_FilterList.s_MsgIdList;
  c.s_LocalCode = s_spb_LocalCode;
  c.v_FilterList = f;
  c.v_NbMaxMsgId = s_spb_FilterList.v_NbMaxMsgId;
  spb_ReplyBody(r, APPI_CB_READ_FILTER_CNF, c);
  return nullptr;
}

SPB_HANDLER(spb1_12AppiCbSaveFilterReq) {
  const t_upv_RcvObject r = Requester(pp_Object);
  const auto q = upv_Body<t_spb_AppiSaveFilterReq>(spb_Msg(pp_Object));
  const u8 f = q.v_FilterList;
  // The local identifier lives in a block and not on the card, so it is confirmed at once and the
  // state stays idle.
  if (f == SPB_LIST_LOCAL) {
    s_spb_LocalCode = q.s_LocalCode;
    if (u8* b = hfd2_30ReadBlockNameInRamImage(SPB_BLOCK_LOCAL); b != nullptr) {
      rtk_PutBe16(b, q.s_LocalCode.v_MsgId);
      hfd2_31SaveBlockNameInRamImage(SPB_BLOCK_LOCAL, b);
    }
    t_spb_AppiOneByte c{};
    c.v_Value = f;
    spb_ReplyBody(r, APPI_CB_SAVE_FILTER_CNF, c);
    return nullptr;
  }
  // More identifiers than EF CBMI holds would be lost on the card: refused.
  const u8 n = q.s_MsgIdList.v_NbMsgId;
  u8 vl_Cause = 0;
  // Before start-up the maximum is still 0, so it is not compared then and the request gets
  // SPB_ERR_NOT_STARTED. With a 20-octet file the maximum is 10 and an eleventh identifier is
  // refused.
  if (f != SPB_LIST_CBMI || n > SPB_NB_MSG_ID ||
      (s_spb_InitStatus.v_InitCbmi != SPB_INIT_NONE && n > s_spb_FilterList.v_NbMaxMsgId))
    vl_Cause = SPB_ERR_LIST;
  else if (s_spb_InitStatus.v_InitCbmi == SPB_INIT_NONE)
    vl_Cause = SPB_ERR_NOT_STARTED;
  else if (const u8 a = upv1_13TestAllAccessFiles(UPV_ACCESS_WRITE | u16{SPB_EF_CBMI}); !upv_AccessGranted(a))
    vl_Cause = a;
  u8 vl_Image[2 * SPB_NB_MSG_ID];
  // Unused entries must be 0xFFFF, which Identifiers takes as the end of the list. Two identifiers
  // in a file for 10 give 4 octets of data and 16 of 0xFF, so older entries are overwritten as
  // well.
  std::memset(vl_Image, 0xFF, sizeof vl_Image);
  for (u8 i = 0; vl_Cause == 0 && i < n; ++i) rtk_PutBe16(vl_Image + 2 * i, q.s_MsgIdList.a_MsgId[i]);
  if (vl_Cause == 0 && !upv1_16SimAllowedBinaryUpdReq(PROCESS_SPB, SPB_EF_CBMI, 2 * s_spb_FilterList.v_NbMaxMsgId,
                                                      vl_Image, v_spb_CbmiFileLength))
    vl_Cause = upv1_13TestAllAccessFiles(UPV_ACCESS_WRITE | u16{SPB_EF_CBMI});
  if (vl_Cause != 0) {
    spb_FilterErr(r, 16, vl_Cause, f);
    return nullptr;
  }
  // The request is only parked here. The list in use changes when the card confirms, so a failed
  // update leaves it as it was.
  s_spb_SaveProcessInfo = r;
  s_spb_SaveReq = q;
  return a_spb_UpdateCbmi;
}

// The card now holds the new list, so it is taken over first and RR, the requester and the MMI are
// told from it.
SPB_HANDLER(spb1_22CbmiBinaryUpdateCnf) {
  s_spb_FilterList.s_MsgIdList = s_spb_SaveReq.s_MsgIdList;
  spb3_10SendSmscbListenReq();
  t_spb_AppiOneByte c{};
  c.v_Value = SPB_LIST_CBMI;
  spb_ReplyBody(s_spb_SaveProcessInfo, APPI_CB_SAVE_FILTER_CNF, c);
  spb_StatusInd(APPI_CB_STATUS_IND, nullptr, SPB_LIST_CBMI);
  return a_spb_InitIdle;
}

// Only the requester's answer is needed here, as the list in use was never touched. The cause
// comes from the forwarded SIM error.
SPB_HANDLER(spb1_27CbmiBinaryUpdateErr) {
  t_MsgHeader* m = spb_Msg(pp_Object);
  const u8 vl_Select = m->v_Length >= sizeof(t_sap_MobiErr) ? reinterpret_cast<const t_sap_MobiErr*>(m)->v_CauseSelect
                                                            : u8{0};
  const u8 vl_Cause = acc2_101ForwSimError(PROCESS_SPB, m, ACC_REPORT_MMI);
  spb_FilterErr(s_spb_SaveProcessInfo, vl_Select, vl_Cause, SPB_LIST_CBMI);
  return a_spb_InitIdle;
}

// ---------------------------------------------------------------- homezone

SPB_HANDLER(spb1_30SpvCbListenFilterReq) {
  const t_MsgHeader* m = spb_Msg(pp_Object);
  // Six header octets must follow the message header; a shorter request leaves any wait already
  // running unchanged.
  if (m->v_Length < sizeof(t_upv_SpvMsgHeader) + 6) {
    spb_Gd(DIN_GD_NON_BLOCKING, 30, 1);
    return nullptr;
  }
  std::memcpy(s_spb_HzStatus.a_HzSmscbHeader, reinterpret_cast<const u8*>(m) + sizeof(t_upv_SpvMsgHeader), 6);
  s_spb_HzStatus.v_HzActivation = 1;
  spb3_10SendSmscbListenReq();
  // Stopped and started again so that each request gets the full wait and the expiry of an earlier
  // one does not cut it short.
  RtkStopTimer(HzTimer());
  RtkStartTimer(HzTimer(), Rtk06_3DetermineTaskNumber(PROCESS_SPB), SPB_HZ_TICKS, RTK_TIMER_ONE_SHOT, 0);
  return nullptr;
}

SPB_HANDLER(spb1_31HzTimerExpiry) {
  // An expiry already on its way when the page arrived finds the flag cleared and must not send a
  // second, empty report.
  if (s_spb_HzStatus.v_HzActivation != 1) return nullptr;
  // Cleared before the listen request, which would otherwise ask for the homezone identifier
  // again.
  s_spb_HzStatus.v_HzActivation = 0;
  HzReport("");
  spb3_10SendSmscbListenReq();
  return nullptr;
}

// ---------------------------------------------------------------- pages

SPB_HANDLER(spb1_15CapiRmiSmscbDataInd) {
  // A page is tried in a fixed order: data download, the range 0x1000 to 0x10FF, the homezone,
  // then the active filter. The first two end the handling, while a homezone page still goes
  // through the filter.
  T_capi_decode_table t{};
  if (!guf3_1CapiDecodeMsg(CAPI_RMI_SMSCB_DATA_IND, spb_Msg(pp_Object), &t)) return nullptr;
  const u8* p = guf3_3CapiGetParameter(0, &t);
  // A page shorter than its 88 octets is dropped.
  if (p == nullptr || p[0] == CAPI_VAR_LONG || p[0] < SPB_PAGE || guf3_4CapiGetParameterLen(0, &t) < 1 + SPB_PAGE) {
    spb_Gd(DIN_GD_NON_BLOCKING, FN_PAGE, 1);
    return nullptr;
  }
  const u8* page = p + 1;
  // Octets 0 and 1 are the serial number, so the identifier starts at octet 2.
  const u16 vl_Id = rtk_GetBe16(page + 2);
  const t_spb_DataDownloadList& d = s_spb_DataDownloadList;
  // A listed identifier ends here even when the toolkit does not get the page, so it never reaches
  // the MMI. Forwarding needs bit 0x04 in the first profile octet and a completed CBMID step.
  if (Listed(d.a_DataDownloadMsgId, std::min<u8>(d.v_NbDataDownloadMsgId, SPB_NB_DOWNLOAD_ID), vl_Id)) {
    if ((s_stk_Profile.a_Profile[0] & 0x04) != 0 && s_spb_InitStatus.v_InitCbmid == SPB_INIT_DONE) {
      t_spb_CbDownloadInd i{};
      i.v_Length = SPB_PAGE;
      std::memcpy(i.a_CbMessage, page, SPB_PAGE);
      auto* m = rtk_NewMsg<t_spb_CbDownloadInd>();
      if (m == nullptr) return nullptr;
      std::memcpy(static_cast<void*>(m), &i, sizeof i);
      m->s_Header.s_FsmHeader.v_Length = sizeof i;
      Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SPB), rtk_MakeIdentity(0, PROCESS_STK),
                              APPI_CB_DOWNLOAD_IND, &m->s_Header.s_FsmHeader);
    }
    return nullptr;
  }
  // Identifiers 0x1000 to 0x10FF that are not in the download list are dropped without a report;
  // 0x1100 goes on to the filters.
  if ((vl_Id & 0xFF00) == 0x1000) return nullptr;
  t_spb_AppiReceiveMsgInd r{};
  spb2_7DecodeSmsCb(page, &r.s_Page);
  const u8 vl_Choice = spb_ActiveChoice();
  bool vl_Used = false, vl_ToMmi = false;
  const u8* h = s_spb_HzStatus.a_HzSmscbHeader;
  // Compares identifier, coding and page parameter, octets 2 to 5. The serial number is left out,
  // so a page sent again under a new one still matches.
  if (s_spb_HzStatus.v_HzActivation == 1 && std::memcmp(page + 2, h + 2, 4) == 0) {
    RtkStopTimer(HzTimer());
    // One matching page ends the wait: the flag goes down before the new listen request, so the
    // homezone no longer adds its identifier.
    s_spb_HzStatus.v_HzActivation = 0;
    char vl_Text[13] = {};
    std::memcpy(vl_Text, r.s_Page.a_Data, 12);
    HzReport(vl_Text);
    spb3_10SendSmscbListenReq();
    vl_Used = true;
    // With no filter chosen the homezone page is shown as well; under another choice the filter
    // below decides.
    vl_ToMmi = vl_Choice == SPB_CHOICE_NONE;
  }
  const t_spb_MsgIdList& l = s_spb_FilterList.s_MsgIdList;
  // The local choice also waits for the CBMI step, in line with the listen request, which treats
  // each choice as none until then.
  if (s_spb_InitStatus.v_InitCbmi == SPB_INIT_DONE &&
      (vl_Choice == SPB_CHOICE_ALL ||
       (vl_Choice == SPB_CHOICE_CBMI && Listed(l.a_MsgId, std::min<u8>(l.v_NbMsgId, SPB_NB_MSG_ID), vl_Id)) ||
       (vl_Choice == SPB_CHOICE_LOCAL && vl_Id == s_spb_LocalCode.v_MsgId)))
    vl_ToMmi = true;
  if (vl_ToMmi) {
    // The MMI gets the page twice: decoded, then as raw octets behind a length octet of 88.
    spb_ToMmiBody(APPI_CB_RECEIVE_MSG_IND, r);
    t_spb_AppiReceiveMsgPduInd u{};
    u.a_LengthAndMessagePdu[0] = SPB_PAGE;
    std::memcpy(u.a_LengthAndMessagePdu + 1, page, SPB_PAGE);
    spb_ToMmiBody(APPI_CB_RECEIVE_MSG_PDU_IND, u);
  } else if (!vl_Used) {
    // Reached only by a page that nobody took. The report has one octet for the site, so
    // identifier 0x0132 shows as 0x32.
    spb_Gd(DIN_GD_NON_BLOCKING, FN_PAGE, static_cast<u8>(vl_Id));
  }
  return nullptr;
}
