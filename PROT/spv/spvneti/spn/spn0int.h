// Network supervisor: what its files share.
#pragma once

#include <cstring>

#include "spn.h"

#define SPN_STATES(X)                                                                                       \
  X(Init) X(Idle) X(WaitInitReadPlmn) X(WaitReadPlmn) X(WaitReadFplmn) X(WaitSavePlmn) X(WaitMMDereg)         \
  X(WaitMMDeregForRestart) X(WaitEnvRadio) X(InitSpn) X(WaitReadOpName) X(WaitReadOpNameShort)               \
  X(ActingHplmnInitSimWait) X(OplInitSimWait) X(PnnInitSimWait) X(WaitInitZeltaHZ) X(UpdateCacheSimFile)
#define SPN_DECLARE(name) extern const t_OperationDescriptor a_spn_##name[];
SPN_STATES(SPN_DECLARE)
#undef SPN_DECLARE

// Registration states (ACC's numbering) and GPRS states.
enum : u8 { SPN_STATE_NONE = 255, SPN_GPRS_ATTACHED = 4, SPN_RADIO_OFF_STATE = 254 };
enum : u8 { SPN_NO_BAND = 255, SPN_NO_VALUE = 255 };
enum : u16 { SPN_NO_LAC = 0xFFFE, SPN_NO_PLMN = 0xFFFF };

// A three-digit MNC word ends in 0xF0 | digit 3 (its high byte alone does
// not tell: MNC 00x).
inline bool spn_ThreeDigitMnc(u16 vp_Mnc) { return (vp_Mnc & 0xF0) == 0xF0; }

extern u8 v_spn_AccessPreviousRegState, v_spn_SimConfiguration, v_spn_SimPhase;
extern u8 v_spn_BandIndication, Attach_Cause, v_spn_LengthPlmnSel;
extern u16 v_spn_LacIdentity, v_spn_CellIdentity;
extern t_upv_RcvObject s_spn_CurrCtxt, s_spn_Registration, s_spn_AccRegistration, sl_spn_AccRegistration,
    s_spn_AvailPlmn, s_spn_RadioMode, s_spn_RestartRequest, s_spn_GprsRegistration;

// Names.
typedef struct st_spn_SpnInfo {
  char a_SpName[SPN_NAME_SIZE];
  u8 v_Coding;          // 255: no name
  u8 v_DispCondition;   // 255: no file
} t_spn_SpnInfo;
typedef struct st_spn_OnsfInfo {
  char a_OnsfName[SPN_NAME_SIZE];
  u8 v_Alphabet;  // 255: no name
} t_spn_OnsfInfo;
extern t_spn_SpnInfo s_spn_SpnInfo;
extern t_spn_OnsfInfo s_spn_OnsfInfo;
extern t_spn_PnnName s_spn_PnnName;
extern u16 v_spn_ActingHplmnMccValue, v_spn_ActingHplmnMncValue;
extern u8 v_spn_ActingHplmnReadOk;

// ---------------------------------------------------------------- sending

t_MsgHeader* spn_Msg(const t_RtkObject* pp_Object);
// Through the router, to the stored requester or to MMI 51 instance 0.
void spn_Reply(const t_upv_RcvObject& rp_Rcv, t_OperationType vp_Op, t_upv_AppiMsgHeader* pp_Msg, u16 vp_Length);
void spn_ToMmi(t_OperationType vp_Op, t_upv_AppiMsgHeader* pp_Msg, u16 vp_Length);
template <typename T>
T* spn_Copy(const T& rp_Body) {
  T* pl_Msg = rtk_NewMsg<T>();
  if (pl_Msg != nullptr) std::memcpy(static_cast<void*>(pl_Msg), &rp_Body, sizeof(T));
  return pl_Msg;
}
template <typename T>
void spn_ReplyBody(const t_upv_RcvObject& rp_Rcv, t_OperationType vp_Op, const T& rp_Body) {
  if (T* m = spn_Copy(rp_Body)) spn_Reply(rp_Rcv, vp_Op, &m->s_Header, sizeof(T));
}
template <typename T>
void spn_ToMmiBody(t_OperationType vp_Op, const T& rp_Body) {
  if (T* m = spn_Copy(rp_Body)) spn_ToMmi(vp_Op, &m->s_Header, sizeof(T));
}
// Straight to a process's instance 0.
template <typename T>
void spn_Direct(u8 vp_Process, t_OperationType vp_Op, const T& rp_Body) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPN), rtk_MakeIdentity(0, vp_Process), vp_Op, rp_Body);
}
// A CAPI message: the parameter bytes after the kernel header.
void spn_SendCapi(u8 vp_Process, t_OperationType vp_Op, const u8* pp_Params, u16 vp_Length);
// ERR {cause select, cause} (op + 2 of the stored request).
void spn_Error(const t_upv_RcvObject& rp_Rcv, u8 vp_CauseSelect, u8 vp_Cause);
// Step answers for the requester kept in s_spn_CurrCtxt.
void spn_EndOfInit(bool vp_Confirm, u8 vp_InitId);
void spn_IncorrectInit(bool vp_Confirm, u8 vp_InitId, t_MsgHeader* pp_SimError);

// ---------------------------------------------------------------- registration (spn1reg.cpp)

void spn1_105SendRegRegistrationReq(u8 vp_State, u8 vp_Refresh);
void spn1_144NonStkRegistration(u8 vp_State);
void spn1_101Deregistration(u8 vp_State);
void spn1_102SendRegistrationStatus(t_OperationType vp_Op, t_upv_AppiMsgHeader* pp_Msg, u16 vp_Length);
void spn1_103SendRegErrorMessage(u8 vp_Class, u8 vp_Cause, u8 vp_State);
void spn1_122StartRegistrationInd();
void spn1_140SendGprsAvailability(u8 vp_Flag);
void spn1_143StopDetachtimer();
void spn1_126SendLocalInfoInd(u16 vp_Mcc, u16 vp_Mnc, u16 vp_Lac, u16 vp_Cell, u8 vp_State);
// The manual PLMN of blocks 0x0F3B/0x0F3C as 3 octets.
void spn_ManualPlmn(u8* pp_Plmn);

// ---------------------------------------------------------------- lists (spn1plmn.cpp)

u8 spn1_120GetAccCondition();
void spn_ServicesInd();

// ---------------------------------------------------------------- names (spn1name.cpp)

void spn_ResetNames();
void spn1_108SendRegistrationInd();
void spn_FillNames(char* pp_SpName, u8* pp_AlphabetSp, u8* pp_AlphabetOp, char* pp_OperatorName);
// A SIM alpha field (its coding from the first byte) into a name of
// vp_Size characters, NUL-terminated when shorter; returns the alphabet.
u8 spn_DecodeAlpha(const u8* pp_Data, u16 vp_Length, char* pp_Name, u8 vp_Size);

// ---------------------------------------------------------------- homezone (spn1zone.cpp)

enum : u8 { SPN_NB_ZONES = 4, SPN_NO_ZONE = 255, SPN_ZONE_HOME = 2, SPN_ZONE_CITY = 3 };
// The homezone PLMN (MCC word, two-digit MNC word): none.
enum : u16 { SPN_HOMEZONE_MCC = 0xFFFF, SPN_HOMEZONE_MNC = 0xFFFF };
extern t_spn_PlmnWords s_spn_HomezonePlmn;
typedef struct st_spn_LineZonalLabel {
  char a_Line1ZonalLabel[13];
  u8 v_Line1Alphabet;
  char a_Line2ZonalLabel[13];
  u8 v_Line2Alphabet;
} t_spn_LineZonalLabel;
extern t_spn_LineZonalLabel s_spn_LineZonalLabel[SPN_NB_ZONES];
// Active zones in SIM order: zone number << 4 | type (255: none).
extern u8 a_spn_ZeltaActivatedHomeZonesList[SPN_NB_ZONES];
// A zone entry, 0 (none) or 255 (not evaluated); line 1's in spvneti.h.
extern u8 v_spn_Line2ZonalIndicator;
void spn_ResetZones();
// The home network is the homezone PLMN.
bool spn_HomezoneNetwork();
// A zone cell list's size from the file list.
void spn_ZoneListInfo(u8 vp_IndexId, u8 vp_Records, u8 vp_Length);
// At a successful state report: the indicators 255, then in full service
// at home on the homezone PLMN with a zone active, line 1 evaluated (and
// for a circuit-switched report the listen filter asked for).
void spn_EvaluateHomezone(bool vp_CircuitSwitched);
// The zonal fields of a registration indication.
void spn_FillZonal(t_spn_AppiRegistrationInd& rp_Ind);
u8 spn1_121GetLine1ZonalIndicator();
void spn1_114SendListenFilterReq();
// The cell (coordinates from cell broadcast) in zone entry vp_Entry; sets
// line 1 to it unless line 1 holds a home zone.
bool spn1_117MobileInHomeZone(u8 vp_Entry);

// ---------------------------------------------------------------- handlers

#define SPN_HANDLER(name) const t_OperationDescriptor* name(t_RtkObject* pp_Object)
#define SPN_HANDLERS(X)                                                                                           \
  X(spn1_1InitGlobalDatas) X(spn1_21AccessRegistrationReq) X(spn1_20MmiRegistrationReq) X(spn1_61MmiRestartReq)   \
  X(spn1_62CapiDeregistrationCnf) X(spn1_56GprsRegistrationReq) X(spn1_58NmoInd) X(spn1_57LastPdpDeactivated)   \
  X(spn1_59AttachPreviousState) X(spn1_22AccessDeregistrationReq) X(spn1_23DeregistrationCnf)                    \
  X(spn1_24RegStateInd) X(spn1_34SetRadioOffModeReq) X(spn1_36RadioDeregistrationCnf)                           \
  X(spn1_35MobiEnvRadioOnCnf) X(spn1_37MobiEnvRadioOffCnf) X(spn1_214NewSimCardInd) X(spn1_19StartRegistration) \
  X(spn1_51RegSimError) X(spn_CancelManualSearchReq) X(spn_CancelManualRegisterReq) X(spn1_10StartInitReq)      \
  X(spn1_52PlmnInitSimBinaryReadCnf) X(spn1_53PlmnInitSimBinaryReadErr) X(spn1_25GetPlmnListReq)                \
  X(spn1_26SimBinaryReadCnf) X(spn1_29SimErrorInd) X(spn1_30ReadFplmnFile) X(spn1_31BadFplmnFile)               \
  X(spn1_27SavePlmnListReq) X(spn1_28SimBinaryUpdateCnf) X(spn1_32GetAvailablePlmnListReq)                      \
  X(spn1_33GetAvailablePlmnCnf) X(spn1_50ServicesReq) X(spn1_9NewStatusInd) X(spn1_12StartInitSpnReq)           \
  X(spn1_13ReadSpName) X(spn1_14BadSpnFile) X(spn1_2StartInitOnsfReq) X(spn1_15ReadOnsFile) X(spn1_16BadOnsFile) \
  X(spn1_17ReadOnsfFile) X(spn1_18BadOnsfFile) X(spn1_74StartInitActingHplmnReq)                                \
  X(spn1_75ActingHplmnInitSimBinaryReadCnf) X(spn1_76ActingHplmnInitSimBinaryReadErr) X(spn1_77StartInitOplReq) \
  X(spn1_78OplSimRecordReadCnf) X(spn1_79OplSimRecordReadErr) X(spn1_80StartInitPnnReq)                         \
  X(spn1_81PnnSimRecordReadCnf) X(spn1_82PnnSimRecordReadErr) X(spn1_83GetPnnListReq) X(spn1_41ListInfoInd)     \
  X(spn1_38ZonalZeltaStartInitReq) X(spn1_42SpvNetSmscbDataInd) X(spn1_39HzSimBinaryReadCnf)                    \
  X(spn1_40HzSimBinaryReadErr) X(spn1_54CacheRecordReadCnf) X(spn1_55CacheRecordReadErr) X(spn1_44RecordUpdateCnf) \
  X(spn1_45RecordUpdateErr)
#define SPN_DECLARE_HANDLER(name) SPN_HANDLER(name);
SPN_HANDLERS(SPN_DECLARE_HANDLER)
#undef SPN_DECLARE_HANDLER
