// SMS and EMS application: the image flag that the keyboard reads, the
// message index that the SMS supervisor fills, and the user-data header
// decoder.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// 1 while an image is being loaded for display: every key is ignored.
extern bool ForbidKeyImageNavi;

// ---------------------------------------------------------------- message index

// The SMS supervisor fills the module's message index: cleared before EF
// SMS is read (first: EF SMSR not started yet), one entry per stored
// message (location 0 = SIM).
void sms3_67InitMenuTable(bool vp_First);
void sms3_01SmsInsertMsgIntoMenuTable(const void* pp_RecordImage, u8 vp_Position, u8 vp_Location);
// The index is ready; until then received messages are refused.
bool sms3_72InitDone();
// Index upkeep after a deletion (outbox: the entry is in the outbox).
u8 sms3_66GetMenuIndexByAbsPosLocationListType(u8 vp_Position, u8 vp_Location, bool vp_Outbox);
bool sms3_70IsConcatenatedMsg(u8 vp_Entry, bool vp_Outbox);
void sms3_73DeleteIndexListbyAbsPos(u8 vp_Entry, bool vp_Outbox, u8 vp_Position, u8 vp_Location);
bool sms3_69CheckAllConcMsgDeleted(u8 vp_Entry, bool vp_Outbox);
// The next SIM position of the entry, 0xFFFF when none is left.
u16 sms3_43GetSimAbsPos(u8 vp_Entry, bool vp_Outbox);
void sms3_45DeleteMeIndexList(u8 vp_Entry, bool vp_Outbox);
void sms3_02SmsDeleteMsgFromMenuTable(u8 vp_Entry, bool vp_Outbox);
void sms3_65UpdateOutboxOaDa(u16 vp_MenuIndex, const void* pp_Address);
// Memory-full flags and the new-message indicator after the store changed.
void sms2_54UpdateLookFlag(u8 vp_Flag);
void sms2_57CtrlMsgIcon();
// SIM records in use according to the index; no phone-memory slot free.
u8 sms2_21GetTotalNumOfSimUsedRecord();
bool sms2_5IsMeMemoryFull();

// ---------------------------------------------------------------- received messages

// The originator is in the user's number filter.
bool sms2_90IsFilteringNumber(const char* pp_Number);
// A call-back URL message (kept in phone memory).
bool sms5_13CheckCallbackUrl(const char* pp_UserData, u8 vp_Alphabet);

// A user-data header decoded: concatenation and application ports (8 or
// 16 bit), the special-SMS indication (kept for the voice-mail type only),
// and the WCMP flag.
typedef struct st_SmsUdhDecode {
  bool v_ConcatPresent;
  u16 v_ConcatRef;
  u8 v_ConcatTotal;
  u8 v_ConcatSeq;
  bool v_PortPresent;
  u16 v_PortSource;
  u16 v_PortDestination;
  bool v_SpecialPresent;
  u8 v_SpecialType;   // the indication octet (bit 7: store), 0 unless voice mail
  u8 v_SpecialCount;  // 0 unless voice mail
  bool v_Wcmp;
} t_SmsUdhDecode;
// pp_Header: the UDHL octet and the UDHL octets after it, all readable.
// False when an element runs past the header (what was found is kept).
bool sms2_34DecodeSmsUdh(t_SmsUdhDecode* pp_Decoded, const u8* pp_Header);

// ---------------------------------------------------------------- media box melodies

// A melody of the media box (56 bytes); the data address in its 32-bit
// form. flash_index: the slot 0 to 9, 255 for an empty one.
enum : u8 { MBOX_MELODY_SLOTS = 10, MBOX_SLOT_EMPTY = 255, KRE_MELODY_IMELODY = 2 };
typedef struct st_kreMelody {
  u8 type;
  u8 mode;  // 2 iMelody, otherwise SMAF
  u8 a_Reserved[2];
  u32 size;
  u32 data;
  u8 Used;
  u8 copyright;
  u8 flash_index;
  char name[40];
  u8 v_Reserved;
} kreMelody_t;
static_assert(sizeof(kreMelody_t) == 56);
extern kreMelody_t UserMelodyList[MBOX_MELODY_SLOTS];

// Converts iMelody text into the player's words of melody 106 and plays it
// at the ringer level.
void BnxMel_conv_kreMel(const u8* pp_Text, u32 vp_Length);

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// SMS and EMS module, and its reply rows (row k answers request k).
void sms0_0init();
void sms0_1bs(const t_mcc* pp_Mcc);
void sms0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void sms0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool sms0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void sms0_5task(const t_mcc* pp_Mcc);
enum : u8 { SMS_NB_CNF_ERR = 9 };
extern t_ce ga_sms_cnf_err_tab[SMS_NB_CNF_ERR];
// The module's scripts, one area in definition order.
extern const t_mcc ga_sms_mcc[28];
inline constexpr const t_mcc* mcc_sms_pre_menu = &ga_sms_mcc[0];
inline constexpr const t_mcc* mcc_sms_menu_read_inbox = &ga_sms_mcc[1];
inline constexpr const t_mcc* mcc_sms_class_0_display = &ga_sms_mcc[2];
inline constexpr const t_mcc* mcc_sms_cb_menu_read_current_message = &ga_sms_mcc[3];
inline constexpr const t_mcc* mcc_sms_cb_redisplay = &ga_sms_mcc[4];
inline constexpr const t_mcc* mcc_sms_exec_cmgd_req = &ga_sms_mcc[5];
inline constexpr const t_mcc* mcc_sms_exec_cmgr_req = &ga_sms_mcc[6];
inline constexpr const t_mcc* mcc_sms_exec_cmgw_req = &ga_sms_mcc[7];
inline constexpr const t_mcc* mcc_sms_exec_fscd_req = &ga_sms_mcc[8];
inline constexpr const t_mcc* mcc_sms_exec_fsci_req = &ga_sms_mcc[9];
inline constexpr const t_mcc* mcc_sms_exec_fsdi_req = &ga_sms_mcc[10];
inline constexpr const t_mcc* mcc_sms_exec_fsdl_req = &ga_sms_mcc[11];
inline constexpr const t_mcc* mcc_sms_exec_fsfe_req = &ga_sms_mcc[12];
inline constexpr const t_mcc* mcc_sms_exec_fsfr_req = &ga_sms_mcc[13];
inline constexpr const t_mcc* mcc_sms_exec_fsfw_req = &ga_sms_mcc[14];
inline constexpr const t_mcc* mcc_sms_exec_fssl_req = &ga_sms_mcc[15];
inline constexpr const t_mcc* mcc_sms_menu_send_init = &ga_sms_mcc[16];
inline constexpr const t_mcc* mcc_sms_read_cmgr_req = &ga_sms_mcc[17];
inline constexpr const t_mcc* mcc_sms_read_fscd_req = &ga_sms_mcc[18];
inline constexpr const t_mcc* mcc_sms_read_fsif_req = &ga_sms_mcc[19];
inline constexpr const t_mcc* mcc_sms_receive_msg_ind = &ga_sms_mcc[20];
inline constexpr const t_mcc* mcc_sms_search_name_for_receive_msg = &ga_sms_mcc[21];
inline constexpr const t_mcc* mcc_sms_send_rp_cnf = &ga_sms_mcc[22];
inline constexpr const t_mcc* mcc_sms_send_rp_err = &ga_sms_mcc[23];
inline constexpr const t_mcc* mcc_sms_services_ind = &ga_sms_mcc[24];
inline constexpr const t_mcc* mcc_sms_status_msg_list_ind = &ga_sms_mcc[25];
inline constexpr const t_mcc* mcc_sms_waiting_ind = &ga_sms_mcc[26];

// The processor link's media or phone-memory message request being served:
// its body and length.
enum : u16 { SMS_LINK_REQ_SIZE = 240 };
extern u8 ga_sms_LinkReq[SMS_LINK_REQ_SIZE];
extern u16 gv_sms_LinkReqLength;

// The media box's pictures: the record of a picture (the image-resource
// record layout, its frame count in the byte after the duration), null when
// there is none; and the data of one frame, null when absent.
struct t_MboxImageInfo {
  s16 x, y, width, height;
  u32 size;
  u8 bit_size, version;
  const u8* bitmap;
  u16 duration;
  u8 nb_frame;
};
const t_MboxImageInfo* Mbox_GetImageInfo(u16 id);
u8* Mbox_GetImageFrame(u16 index, u32 size, u16 frame);
