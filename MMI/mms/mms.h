// Messaging applications: the counters of voice clips, MMS pictures and
// melodies, cleared by the file helpers when their directory is empty.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

extern u16 gv_NbMMSVoice, gv_NbMMSImage, gv_NbMelody;

// Protocol trace filter of the trace process: switch and process list.
enum : u8 { MMS_PROCESS_FILTER = 23 };
extern bool gv_ProtoSysTraOn;
extern u8 a_Mms_ProcessFilter[MMS_PROCESS_FILTER];
extern u8 gv_ProcessFilterSize;

// 0 when MMS uses the WAP stack, else HTTP through the MMS network process.
u8 mmsnet3_6UtilGetTransportProtocol();
void mmsnet3_7UtilSetTransportProtocol(u8 vp_Protocol);

// The engine's last immediate status as the controller records it; 1
// (out of memory) also raises the module's out-of-memory flag.
extern u16 gv_MmsApiErrStatus;
extern u8 gv_MmsOutOfMemory;
void mms3_117SetMmsApiErrStatus(u16 vp_Status);
// Puts a message's id into the table of running transactions (-1 frees it).
void mms3_225ExchangeEventHandleMessageID(u32 vp_MessageId, s32 vp_Slot);
// Checks the message index against its backup at the engine's start.
void mms3_210RecoverMmIdx();

// A trace text of vp_Length bytes to the master processor.
void mms18_208S2M_Trace(u16 vp_Length, const char* pp_Text);

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// MMS module, and its reply rows (row k answers request k).
void mms0_0init();
void mms0_1bs(const t_mcc* pp_Mcc);
void mms0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void mms0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool mms0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void mms0_5task(const t_mcc* pp_Mcc);
enum : u8 { MMS_NB_CNF_ERR = 13 };
extern t_ce ga_mms_cnf_err_tab[MMS_NB_CNF_ERR];
// The module's scripts, one area in definition order.
extern const t_mcc ga_mms_mcc[7];
inline constexpr const t_mcc* mcc_mms_menu_msgbox_list_reload = &ga_mms_mcc[0];
inline constexpr const t_mcc* mcc_mms_icon = &ga_mms_mcc[1];
inline constexpr const t_mcc* mcc_mms_look_flag = &ga_mms_mcc[2];
inline constexpr const t_mcc* mcc_mms_notification = &ga_mms_mcc[3];
inline constexpr const t_mcc* mcc_mms_notification_on = &ga_mms_mcc[4];
inline constexpr const t_mcc* mcc_mms_notification_view = &ga_mms_mcc[5];

struct st_mes;
// The running script awaits exactly this reply of the MMS processes.
bool mms3_50CheckBSRPMessage(const st_mes* pp_Mes);
// The MMS module's own handling of a message of its processes.
void mms3_51ProcessMessage(const st_mes* pp_Mes);

// The multimedia viewer's state the key waits read: message status (bits
// 1 and 2: a message is shown), display status (bit 1: the view scrolls),
// scroll position, page and view sizes, slide number and slide count.
extern u8 gv_MmsMsgStatus, gv_MmsDisplayStatus;
extern u16 gv_MmsScrollPosition, gv_MmsScrollPageSize, gv_MmsScrollViewSize, gv_NumSlide, gv_TotalSlide;
// Posts the engine's pending messages to the controller.
void mms3_104CallMmsctrDalPostMsg(u8 vp_Kind);

// ---------------------------------------------------------------- for the session scheduler
// Message box shown (1 inbox view, 2 outbox view) and its icon refresh.
extern u8 gv_MmsMsgBoxLocation, gv_MsgboxRealTimeUpdate;
void mms3_90UpdateMsgBoxIcon();
void mms3_95ControlIcon();
// Marks a message in the receiving list (2: retrieving again).
void mms3_12SetRetrievingList(u32 vp_MessageId, u8 vp_Status);
// The module's general information (62: none), its last slave error, the
// idle pop-up flag and the message shown.
extern u8 gv_GeneralInformation, gv_IdleMMSPopUp;
extern u16 gv_SlaveError;
extern u32 gv_CurrentID;
// Tells the master processor that a send failed.
void mms18_46S2M_SendErr(u16 vp_Error);
u8 mms3_75IsMemoryFull();
u8 mms3_20CheckMessageReception();
// The MMS network process's activation table and its last fail code.
void mmsnet3_25UtilSetCancelID(u32 vp_MessageId, void* pp_Handle, u8 vp_Reserve);
u8 mmsnet3_8UtilGetNetFailCode();
