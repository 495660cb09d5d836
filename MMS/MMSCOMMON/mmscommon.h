// MMS options and connection profiles in the parameter store: the option
// blocks of the settings section, the WAP profile records, and the access
// by setting id of the MMS module, the settings menus, the device layer
// and the master exchange.
#pragma once

#include "rtkgener.h"

// ---- Option blocks (section 15) --------------------------------------------------

enum : u16 {
  MMS_BLOCK_ALERT = 0x0F71,         // t_hee_MmsMessageAlert, 4 bytes
  MMS_BLOCK_SEND = 0x0F72,          // t_hee_MmsSendSetting, 8 bytes
  MMS_BLOCK_RECEIVE = 0x0F73,       // t_hee_MmsReceiveSetting, 8 bytes
  MMS_BLOCK_SERVER = 0x0F74,        // t_hee_MmsCurrentServer, 5 bytes
  MMS_BLOCK_TRACE_FILTER = 0x0F75,  // t_hee_MmsTraceFilterSetting, 9 bytes
};

// Field offsets within the blocks (each field one byte).
enum : u8 {
  MMS_ALERT_REPETITION = 0, MMS_ALERT_TYPE = 1, MMS_ALERT_TONE = 2,
  MMS_SEND_VALIDITY = 0, MMS_SEND_DELIVERY_AFTER = 1, MMS_SEND_ADDRESS_HIDING = 2, MMS_SEND_DELIVERY_REPORT = 3,
  MMS_SEND_READ_REPLY = 4, MMS_SEND_LEAVE_A_COPY = 5, MMS_SEND_PRIORITY = 6,
  MMS_RECV_RECEPTION = 0, MMS_RECV_ANONYMOUS_REJECT = 1, MMS_RECV_ADVERT_REJECT = 2, MMS_RECV_REPORT_ALLOWED = 3,
  MMS_RECV_RECEPTION_ROAMING = 4,
  MMS_SERVER_CURRENT = 0, MMS_SERVER_PROTOCOL = 1, MMS_SERVER_UA_EDIT = 3,
  MMS_TRACE_MODULES = 0, MMS_TRACE_PROTOCOL = 8,
};

// ---- WAP data (section 19) ------------------------------------------------------------

// 0x1301, the user features: u32 big-endian holding the QoS asked for the
// MMS context and the least accepted, each field as coded on the air (0:
// subscribed), from bit 0 up: delay 3 bits, reliability 3, peak throughput
// 4, precedence 3 (bits 0-12), then the same four of the minimum (bits
// 13-25); bits 26-31 spare. 0x1309 and 0x130A: the mean throughputs asked
// and accepted, one byte each.
enum : u16 { WAP_BLOCK_USER_FEATURES = 0x1301, WAP_BLOCK_QOS_MEAN = 0x1309, WAP_BLOCK_QOS_MIN_MEAN = 0x130A };
enum : u8 { WAP_QOS_DELAY = 0, WAP_QOS_RELIABILITY = 3, WAP_QOS_PEAK = 6, WAP_QOS_PRECEDENCE = 10, WAP_QOS_MIN = 13 };

// ---- WAP profiles (section 20) --------------------------------------------------------

enum : u16 { WAP_BLOCK_PROFILE0 = 0x1402, WAP_BLOCK_MMS_PROFILE0 = 0x1407 };
enum : u8 { WAP_NB_PROFILES = 10, MMS_FIRST_PROFILE = 5 };
enum : u16 { WAP_PROFILE_SIZE = 800 };

// t_hee_WapProfile: offsets and sizes of its fields.
enum : u16 {
  WAP_PROFILE_NAME = 4, WAP_PROFILE_NAME_SIZE = 32,
  WAP_ISP_NUMBER = 36, WAP_ISP_NUMBER_SIZE = 42,
  WAP_ISP_LOGIN = 78, WAP_ISP_LOGIN_SIZE = 33,
  WAP_HOME_URL = 132, WAP_HOME_URL_SIZE = 141,
  WAP_CSD_LINK = 273,
  WAP_GPRS_APN = 471, WAP_GPRS_APN_SIZE = 101,
  WAP_GPRS_LOGIN = 572, WAP_GPRS_LOGIN_SIZE = 33,
  WAP_GPRS_PASSWORD = 605, WAP_GPRS_PASSWORD_SIZE = 21,
  WAP_GPRS_LINK = 626,  // address 626..629, port 630..631 big-endian
  WAP_GPRS_DNS1 = 773, WAP_GPRS_DNS2 = 777,
  WAP_TRANSPORT = 781,
  WAP_PROXY_USE = 782,
  WAP_FEATURES_BIS = 796,  // u32 big-endian; bits 2-3 bearer
};

// Profile ids of wap1_0ReadEeprom / wap1_1WriteEeprom.
enum : u8 {
  WAP_ID_HOME_URL = 4, WAP_ID_GPRS_APN = 19, WAP_ID_GPRS_ADDRESS = 20, WAP_ID_GPRS_PORT = 22,
  WAP_ID_GPRS_LOGIN = 26, WAP_ID_GPRS_PASSWORD = 27, WAP_ID_BEARER = 28, WAP_ID_PROFILE_NAME = 39,
  WAP_ID_PROXY_USE = 46,
};

// ---- MMS setting ids -------------------------------------------------------------------

enum t_MmsEepromId : u8 {
  MMS_EEPROM_REPETITION = 1,
  MMS_EEPROM_ALERT_TYPE,
  MMS_EEPROM_TONE,
  MMS_EEPROM_VALIDITY_PERIOD,
  MMS_EEPROM_DELIVERY_AFTER,
  MMS_EEPROM_ADDRESS_HIDING,
  MMS_EEPROM_DELIVERY_REPORT,
  MMS_EEPROM_READ_REPLY,
  MMS_EEPROM_PRIORITY,
  MMS_EEPROM_MESSAGE_RECEPTION,
  MMS_EEPROM_MESSAGE_RECEPTION_ROAMING,
  MMS_EEPROM_ANONYMOUS_REJECT,
  MMS_EEPROM_ADVERTISE_REJECT,
  MMS_EEPROM_REPORT_ALLOWED,
  MMS_EEPROM_CURRENT_SERVER,
  MMS_EEPROM_PROTOCOL_SETTING,
  MMS_EEPROM_MMS_EDIT_SETTING,
  MMS_EEPROM_MMS_OMA_VERSION_SETTING,
  MMS_EEPROM_END,
};
// Where a setting id lives: block and field offset (block 0 = none).
struct t_mms_EepromField {
  u16 v_Block;
  u8 v_Offset;
};
extern const t_mms_EepromField ar_mms_EepromFields[MMS_EEPROM_END];

enum : u32 { MMS_GD_WRITE_EEPROM = 0x7E040100 };

// The setting's value; 0 for an id outside 1 to 17 (traced).
u8 mms4_0read_eeprom(u8 vp_Id);
// Stores the byte at pp_Value and saves the block; id 15 also sets the
// transport to that of the newly selected profile. Other ids (16 too) are
// a level-2 report 0x7E040100 | id.
void mms4_1write_eeprom(u8 vp_Id, const u8* pp_Value);
void mms4_2SetCurrentProxy();
// Profile index in use: the current server + 5.
u8 mms4_3GetCurrentProxy();
// Bearer of the current MMS profile (bits 2-3 of its features word).
extern u8 gv_MmsCurrentBearer;
u8 mms3_125GetMmsCurrentBearer();

// A profile field by id: texts come back NUL-terminated within their field
// (copied, valid until the next call), values as one byte. Unknown ids and
// profiles read one byte 0.
const u8* wap1_0ReadEeprom(u8 vp_Id, u8 vp_Profile);
// Stores a text (with its terminator), a dotted address, a decimal port or
// one byte, and saves the profile's block; true when stored. A text that does
// not fit its field, unknown ids and profiles change nothing (false).
bool wap1_1WriteEeprom(u8 vp_Id, u8 vp_Profile, const u8* pp_Value);

// Set by a write of id 15 or 17 (the network process reads and clears it).
extern bool gv_MmsNetChanged;

// ---- MMS profile screen ---------------------------------------------------------------

enum : u16 { WAP_CSD_LINK_PORT = WAP_CSD_LINK + 4 };
// MMS profile shown last (0 to 4).
extern u8 gs_MMSServerProfile_Index;
// Writes one line of the MMS profile screen into the MMI's default display
// text for MMS profile vp_Profile (0 to 4): item 1 name, 2 server URL, 3
// the CSD settings (sub 1 gateway address or, part 2, port; 2 line type;
// 3 dial number; 4 login), 4 the GPRS settings (sub 1 and 2 gateway address
// and port with the proxy, else the two DNS; 3 APN; 4 login), 5 bearer.
void mms_ShowMMMProfileDsp(u8 vp_Item, u8 vp_Sub, u8 vp_Part, u8 vp_Profile);

// ---- Rejection of pushed notifications --------------------------------------------------

enum : u16 { MMS_REJECT_SCAN = 280 };
enum : u8 { MMS_BLOCK_NUMBER_MAX = 56 };
// True when the receive settings reject the encoded notification: an
// advertisement or informational class with advertisement reject on; no
// sender, or a sender "Anonymous", with anonymous reject on. At most the
// first 280 bytes are scanned.
bool mms3_332AnonymousReject(const u8* pp_Pdu, u16 vp_Length);
// True when the sender number (cut at "/TYPE" within 56 bytes) is on the
// SMS application's blocked-number list.
bool mms3_254BlockNumberReject(const u8* pp_Pdu, u16 vp_Length);
