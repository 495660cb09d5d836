// Phonebook application: the size of the phone-memory phonebook.
#pragma once

#include "mcc.h"
#include "rtkgener.h"
#include "upvi.h"

extern u16 SMPBTotalRecord;  // records of the phone-memory phonebook

// Clears the call-log records the MMI keeps (a different SIM is in).
void dir_CallLogDelete();
// Converts a name in place: alphabet 2 (application UCS2 form, any SIM
// header) to zero-ended UTF-8, otherwise GSM text to the display's
// characters. The buffer holds 3 bytes per character and the 0.
void DecodeSimData(char* pp_Name, u8 vp_Alphabet);

// Looks up the name of a message's number: vp_Loc 0 in the SIM, else in the
// phone memory; the answer comes back to the MMI.
void dir1_6SendReadReqForSms(u8 vp_Loc, const char* pp_Number);

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// phonebook module, and its reply rows (row k answers request k).
void dir0_0init();
void dir0_1bs(const t_mcc* pp_Mcc);
void dir0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void dir0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool dir0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void dir0_5task(const t_mcc* pp_Mcc);
enum : u8 { DIR_NB_CNF_ERR = 27 };
extern t_ce ga_dir_cnf_err_tab[DIR_NB_CNF_ERR];
// The module's scripts not built yet, one area in definition order.
extern const t_mcc ga_dir_mcc[7];
inline constexpr const t_mcc* mcc_dir_set_main_menu = &ga_dir_mcc[0];
inline constexpr const t_mcc* mcc_dir_mcl_consult = &ga_dir_mcc[1];
inline constexpr const t_mcc* mcc_dir_vms_dial_for_voice_mail_msg = &ga_dir_mcc[2];
inline constexpr const t_mcc* mcc_dir_cl_before_get_buffer = &ga_dir_mcc[3];
inline constexpr const t_mcc* mcc_dir_total_search_name = &ga_dir_mcc[4];
inline constexpr const t_mcc* mcc_dir_vms_status_ind = &ga_dir_mcc[5];
// The module's scripts (dir9scr.cpp): the PC-suite commands; the call logs
// written at the end of a call (missed, received, dialled; the number
// searched first by the call module for the last); the last dialled
// number for automatic redial; naming a caller from the phonebook or the
// mailbox list; leaving the phonebook.
extern const t_mcc mcc_dir_exec_loxc_req[], mcc_dir_exec_loxd_req[], mcc_dir_exec_loxe_req[],
    mcc_dir_exec_loxr_req[], mcc_dir_exec_loxt_req[], mcc_dir_read_loxr_req[], mcc_dir_missedcall_store[],
    mcc_dir_lnr_update[], mcc_dir_lnd_update[], mcc_dir_nonsearch_lnd_update[], mcc_dir_call_origins_off[],
    mcc_dir_get_lnd_consult[],
    mcc_dir_search_call_name[], mcc_dir_find_vm_for_call[], mcc_dir_exit[], mcc_dir_idle_exit[],
    mcc_dir_retmenu1[], mcc_dir_return[];
// The call logs' delete-all list (the call-log menu); the own-number names
// of the two lines read for a line choice.
extern const t_mcc mcc_dir_cr_deleteall_menu[], mcc_dir_read_ownnum_name_for_als_ringtone_menu[];
// The lists' sizes and name lengths as a page (the engineering SIM menu).
extern const t_mcc mcc_dir_phonebook_info[];
// Direct access: the entry at the location typed in the dial screen ("5#"
// in the edit buffer's first line), then its neighbours.
extern const t_mcc mcc_dir_adc[], mcc_dir_total_search_name_privacy[];
extern u8 gv_FdnEnable;     // fixed dialling is on
// The operator's answering-service number (item 3 of the service list;
// call forwarding's pre-fill writes the number it proposes).
extern char gv_MobileSecretary[43];
extern u8 gv_CopyComplete;  // a whole-SIM copy finished

// The processor link's phonebook request being served: its body and length.
enum : u16 { DIR_LINK_REQ_SIZE = 240 };
extern u8 ga_dir_LinkReq[DIR_LINK_REQ_SIZE];
extern u16 gv_dir_LinkReqLength;

// Chinese name-search settings, kept in step with the master's.
extern u8 CreateNewForStroke, StrokeORPinyin, PowerOnInitForStroke;
// Sends APPI_DIR_SLAVE_FDN_SDN_INFO_CNF to the link, as from the MMI.
void dir1_21SendSlaveFdnInfoCnf();

// What the call module reads of the phonebook: the voice-mail dialling
// flag (2 dial with the indication's line, 3 while that call is set up),
// where the call being set up came from, the last dialled number, and the
// new-call flag of the in-call phonebook.
extern u8 gv_VmsConnectWithLineInfo;
extern u8 gv_PBCallSIM, gv_PBCallPHONE, gv_PBCallSPEED, gv_PBCallCL, gv_PBCallCR, gv_PBCallSDN, gv_VMSCall;
extern char ga_DirReadLndNb[42];
extern u8 gv_DirFromNewCall;
// The recipient the phonebook hands to the message editors.
typedef struct st_PhonebookMSGData {
  u8 v_AddressType;
  char a_Name[122];
  char a_Number[43];
  char a_Email[51];
} t_PhonebookMSGData;
extern t_PhonebookMSGData gs_pbMSGData;

// Decimal value of every character but the last (a record number and its
// ending key): "12#" gives 12.
u16 dir2_0GetRecordId(const char* pp_String);
// Length of the common tail of two numbers.
int MatchingStrlen(const char* s1, const char* s2);

// Trailing digits that identify a subscriber in the visited network's
// country (7 to 11).
u8 dir2_GetNumberCmpLength();
// The number a phonebook pick hands to the dialler.
extern char ga_NewCall[42];
// A cut e-mail address the messages hand to a new entry (51 characters).
extern char ga_CutAdrsSMPBEmail[52];

// ---------------------------------------------------------------- for the AT interpreter
// The phone-memory entries by AT index: how many, rebuilding the index
// (with vp_CheckInitialState 1 only when not built yet), rebuilding the
// lists, and the index's logical and physical identifiers.
extern u16 SMPBFixedTotalIndex;
void InitialIzeSMPBIndex(u8 vp_CheckInitialState);
void CheckAllList();
u16 GetLogicalIdOfSMPBATP(u16 vp_AtIndex);
u16 GetPhysicalIdOfSMPBATP(u16 vp_LogicalId);
// PC-suite commands (LOXR, LOXD, LOXE, LOXT, LOXC): the request kept in
// ga_dir_LinkReq, one answer to ATPCTM.
enum : u16 {
  APPI_PB_READ_LOXR_REQ = 0x2A68, APPI_PB_EXEC_LOXR_REQ = 0x2A70, APPI_PB_EXEC_LOXD_REQ = 0x2A78,
  APPI_PB_EXEC_LOXE_REQ = 0x2A80, APPI_PB_EXEC_LOXT_REQ = 0x2A88, APPI_PB_EXEC_LOXC_REQ = 0x2A90,
  APPI_PB_READ_LOXR_CNF = 0x2A69, APPI_PB_EXEC_LOXR_CNF = 0x2A71, APPI_PB_EXEC_LOXD_CNF = 0x2A79,
  APPI_PB_EXEC_LOXE_CNF = 0x2A81, APPI_PB_EXEC_LOXT_CNF = 0x2A89, APPI_PB_EXEC_LOXC_CNF = 0x2A91,
};
// A refused request is answered with the confirmation + 1 and no body.
// Requests: {type 1 missed, 2 received, 3 dialled; index 1-20}.
struct t_phb_AppiPbExecLoxReq {
  t_upv_AppiMsgHeader s_Header;
  u8 type, index;
  u8 a_Reserved[2];
};
struct t_phb_AppiPbReadLoxrCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 missed, maxmissed, received, maxreceived, dialed, maxdialed;
  u8 a_Reserved[4];
};
static_assert(sizeof(t_phb_AppiPbReadLoxrCnf) == 22);
struct t_phb_AppiPbExecLoxrCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 type, day, month, year, second, minute, hour;
  char number[48];
  u8 callseconds, callminutes, callhours;
  u16 callcost;
  u8 Err;
};
static_assert(sizeof(t_phb_AppiPbExecLoxrCnf) == 74);
struct t_phb_AppiPbExecLoxtCnf {
  t_upv_AppiMsgHeader s_Header;
  u32 totaltime, totalsendtime, totalreceivedtime, lasttime;
  u8 Err;
};
static_assert(sizeof(t_phb_AppiPbExecLoxtCnf) == 32);
struct t_phb_AppiPbExecLoxcCnf {
  t_upv_AppiMsgHeader s_Header;
  u32 totalcost, lastcost, maxcost;
  char unitprice[20];
  char currency[5];
  u8 Err;
};
static_assert(sizeof(t_phb_AppiPbExecLoxcCnf) == 52);
