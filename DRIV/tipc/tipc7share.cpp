// Shared-memory record at the start of the dual-port RAM's share area: the
// fields this side owns, the master's fields it reads, and the MCC and MNC
// derived from the stored IMSI.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "din3gd.h"
#include "hfda.h"
#include "tipc.h"
#include "tipc1dpram.h"

namespace {

// Offsets from the start of the record.
constexpr u16 SH_DIR = 28 + 20;
constexpr u16 SH_SMS_NB_ME_USED = 52 + 20;
constexpr u16 SH_SETTINGS = 76;
constexpr u16 SH_RF_OFF = SH_SETTINGS + 20;
constexpr u16 SH_IMEI = SH_SETTINGS + 24;
constexpr u16 SH_VER = SH_SETTINGS + 40;
constexpr u16 SH_SEC = 208;
constexpr u16 SH_L1 = 288;
constexpr u16 SH_NET = 320;
constexpr u16 SH_MMS = 356;
constexpr u16 MMS_MSG_ID = SH_MMS, MMS_DATA_SIZE = SH_MMS + 4;
// Version record fields.
constexpr u16 VER_SW = 0;
// The version fields lie end to end, the last ending at 89 + 2 = 91. From 116 that reaches 207,
// just below the security record at 208, so a field cannot grow without moving others.
constexpr u16 VER_LABEL = 20;
constexpr u16 VER_HW = 40;
constexpr u16 VER_TIME = 52;
constexpr u16 VER_DATE = 64;
constexpr u16 VER_CAL = 80;
constexpr u16 VER_LINE = 81;
constexpr u16 VER_PROD_TIME = 84;
constexpr u16 VER_PC = 89;
// L1 and network record fields.
constexpr u16 L1_BD_CAUSE = SH_L1 + 20;
constexpr u16 L1_START_TYPE = SH_L1 + 26;
constexpr u16 L1_RAMDUMP = SH_L1 + 27;
constexpr u16 L1_JACK = SH_L1 + 28;
constexpr u16 NET_MNC = SH_NET + 20;
constexpr u16 NET_MCC = SH_NET + 22;
constexpr u16 NET_IMSI = SH_NET + 24;
constexpr u16 NET_IMSI_READ = SH_NET + 32;
constexpr u16 NET_WRITE_END = SH_NET + 33;
constexpr u16 BLOCK_IMSI = 0x0F4B;
// Offsets in the production parameters: line name 49 to 51, PC number 52 and 53, time 54 to 58.
constexpr u8 PROD_LINE = 49;
constexpr u8 PROD_PC = 52;
constexpr u8 PROD_TIME = 54;
// The hardware-version text at offset 30: not terminated when all 9 octets are used.
constexpr u8 PROD_HW_SIZE = 9;
constexpr u8 CAL_SECTION = 3;

// Until the link sets the bus address, the helpers below drop writes and read 0, so callers cannot
// tell an unmapped area from a stored 0.
bool Mapped() { return pdpram != 0; }
u8 Rd8(u16 vp_Field) { return Mapped() ? dpram_rd8(static_cast<u16>(DPRAM_SHARE + vp_Field)) : 0; }
void Wr8(u16 vp_Field, u8 vp_Value) {
  if (Mapped()) dpram_wr8(static_cast<u16>(DPRAM_SHARE + vp_Field), vp_Value);
}
u16 Rd16(u16 vp_Field) { return Mapped() ? dpram_rd16(static_cast<u16>(DPRAM_SHARE + vp_Field)) : 0; }
void Wr16(u16 vp_Field, u16 vp_Value) {
  if (Mapped()) dpram_wr16(static_cast<u16>(DPRAM_SHARE + vp_Field), vp_Value);
}
u32 Rd32(u16 vp_Field) { return Mapped() ? dpram_rd32(static_cast<u16>(DPRAM_SHARE + vp_Field)) : 0; }
void WrBytes(u16 vp_Field, const u8* pp_Src, u16 vp_Len) {
  for (u16 i = 0; i < vp_Len; ++i) Wr8(static_cast<u16>(vp_Field + i), pp_Src[i]);
}
// A text into a field of vp_Size bytes: cut to fit, NUL-padded.
void WrText(u16 vp_Field, u16 vp_Size, const char* pp_Text) {
  // One byte is held back for the NUL: a 20-byte field takes 19 characters. A null text clears the
  // field, and the padding wipes the tail of a longer earlier text.
  const size_t vl_Len = pp_Text ? strnlen(pp_Text, vp_Size - 1u) : 0;
  for (u16 i = 0; i < vp_Size; ++i) Wr8(static_cast<u16>(vp_Field + i), i < vl_Len ? static_cast<u8>(pp_Text[i]) : 0);
}

}  // namespace

// It holds the remembered CHV1: kept out of every dump.
DIN_PROTECTED_SECRET tipc_SecInitSharedMemory_t gs_SecInitSharedMemory;

tipc_SecInitSharedMemory_t* p_TipcSecInitSharedMemory = &gs_SecInitSharedMemory;

// The remembered CHV1 stays in the record its writer filled.
void Set_SaveReconfValue() {}

// This side's PIN and PUK states and the three file rows; the remembered
// CHV1 never leaves this side (bytes 32 to 43 of the shared record are
// reserved), and the master's own fields are its to write.
void Tipc10_PublishSecurityRecord() {
  const u8* pl_Record = reinterpret_cast<const u8*>(p_TipcSecInitSharedMemory);
  // The same offsetof places the bytes locally and in the area, so the structure's layout is the
  // shared layout: moving a member moves it for the master too.
  WrBytes(SH_SEC + offsetof(tipc_SecInitSharedMemory_t, gv_Pin1Status_Slave),
          pl_Record + offsetof(tipc_SecInitSharedMemory_t, gv_Pin1Status_Slave), 4);
  // Copies three rows in one run, which relies on the FDN row being the first of three adjacent
  // ones.
  WrBytes(SH_SEC + offsetof(tipc_SecInitSharedMemory_t, a_upv_StatusOfFile_Slave_IndexFDN),
          pl_Record + offsetof(tipc_SecInitSharedMemory_t, a_upv_StatusOfFile_Slave_IndexFDN),
          3 * sizeof(t_Dpram_FileStatus));
}

void Tipc10_ReadMasterSecurityRecord() {
  // Copies byte by byte from the first master field through the last, inclusive. With the area
  // unmapped, these local fields become 0.
  u8* pl_Record = reinterpret_cast<u8*>(p_TipcSecInitSharedMemory);
  for (u16 i = offsetof(tipc_SecInitSharedMemory_t, gv_PhoneLock_Master);
       i <= offsetof(tipc_SecInitSharedMemory_t, gv_ReceivedCheckEndInd); ++i)
    pl_Record[i] = Rd8(static_cast<u16>(SH_SEC + i));
}

// ---- L1 record -----------------------------------------------------------
void Tipc8_SetSharedTransfer(u32 vp_MsgId, u32 vp_DataSize) {
  // Checked here because dpram_wr32 is called directly, without one of the guarded helpers.
  if (!Mapped()) return;
  dpram_wr32(static_cast<u16>(DPRAM_SHARE + MMS_MSG_ID), vp_MsgId);
  dpram_wr32(static_cast<u16>(DPRAM_SHARE + MMS_DATA_SIZE), vp_DataSize);
}
u32 Tipc8_GetSharedMsgId() { return Rd32(MMS_MSG_ID); }
u32 Tipc8_GetSharedDataSize() { return Rd32(MMS_DATA_SIZE); }

u8 Tipc7_21GetStartType() { return Rd8(L1_START_TYPE); }
u8 Tipc7_23GetRamumpOn() { return Rd8(L1_RAMDUMP); }
// Reads the word dpram_send_BDCause stores: 288 + 20 is its offset 308.
u32 Tipc7_25GetBDCause() { return Rd32(L1_BD_CAUSE); }
u8 Tipc7_27GetJackInitState() { return Rd8(L1_JACK); }

// ---- Phonebook record ----------------------------------------------------
void Tipc4_03DirSetSharedVar(u8 vp_Index, u8 vp_Value) {
  // The record has four one-byte entries; a higher index is ignored here and reads as 0 below.
  if (vp_Index < 4) Wr8(static_cast<u16>(SH_DIR + vp_Index), vp_Value);
}
u8 Tipc4_03DirGetSharedVar(u8 vp_Index) { return vp_Index < 4 ? Rd8(static_cast<u16>(SH_DIR + vp_Index)) : 0; }

// ---- SMS record ----------------------------------------------------------
u16 Tipc5_04SMSGetNbMeUsedSlot_SharedMemory() { return Rd16(SH_SMS_NB_ME_USED); }
void Tipc5_03SMSSetNbMeUsedSlot_SharedMemory(const u8* pp_StoreImage) {
  u16 vl_Used = 0;
  // A record counts as used when its first byte is not 0. The image must hold all
  // TIPC_SMS_ME_RECORDS records, since no length is passed.
  for (u16 r = 0; r < TIPC_SMS_ME_RECORDS; ++r)
    if (pp_StoreImage[r * TIPC_SMS_ME_RECORD_SIZE] != 0) ++vl_Used;
  Wr16(SH_SMS_NB_ME_USED, vl_Used);
}

// ---- Settings record -----------------------------------------------------
void Tipc10_03SettingSetSharedVar(u8 vp_Value) { Wr8(SH_RF_OFF, vp_Value); }
u8 Tipc10_04SettingGetSharedVar() { return Rd8(SH_RF_OFF); }

void Tipc10_06SetSlaveImei(const t_Ipc_ImeiParam* pp_Imei) {
  u8 al_Bytes[sizeof(t_Ipc_ImeiParam)];
  std::memcpy(al_Bytes, pp_Imei, sizeof al_Bytes);
  // The field starts at 100 and the version record at 116, so the structure may not exceed 16
  // bytes.
  WrBytes(SH_IMEI, al_Bytes, sizeof al_Bytes);
}

void Tipc10_SetBuildSoftwareVersion(const char* pp_Text) { WrText(SH_VER + VER_SW, 20, pp_Text); }
void Tipc10_SetBuildSoftwareLabel(const char* pp_Text) { WrText(SH_VER + VER_LABEL, 20, pp_Text); }
void Tipc10_SetHwVersion(const char* pp_Text) { WrText(SH_VER + VER_HW, 12, pp_Text); }
void Tipc10_SetMatTime(const char* pp_Text) { WrText(SH_VER + VER_TIME, 12, pp_Text); }
void Tipc10_SetMatDate(const char* pp_Text) { WrText(SH_VER + VER_DATE, 16, pp_Text); }
void Tipc10_SetLineName(const u8* pp_Name) { WrBytes(SH_VER + VER_LINE, pp_Name, 3); }
void Tipc10_SetPcNumber(u16 vp_Number) { Wr16(SH_VER + VER_PC, vp_Number); }
void Tipc10_SetProdTime(const u8* pp_Time) { WrBytes(SH_VER + VER_PROD_TIME, pp_Time, 5); }

void Tipc10_SetSwHwVersion() {
  Tipc10_SetBuildSoftwareVersion(a_MAT_Version[1]);
  Tipc10_SetBuildSoftwareLabel(a_MAT_Version[2]);
  Tipc10_SetMatTime(a_MAT_Version[3]);
  Tipc10_SetMatDate(a_MAT_Version[4]);
  char al_Hw[12];
  const u8* pl_Hw = hfd2_81ReadSlaveHWVersion();
  // The precision stops the copy after 9 octets even without a terminator, and a null pointer
  // gives an empty text.
  std::snprintf(al_Hw, sizeof al_Hw, "%.*s", pl_Hw ? int{PROD_HW_SIZE} : 0,
                pl_Hw ? reinterpret_cast<const char*>(pl_Hw) : "");
  Tipc10_SetHwVersion(al_Hw);
  Tipc10_SetLineName(&s_hee_ProductionParam[PROD_LINE]);
  // High octet first: 0x01 and 0x02 give 0x0102.
  Tipc10_SetPcNumber(static_cast<u16>(s_hee_ProductionParam[PROD_PC] << 8 | s_hee_ProductionParam[PROD_PC + 1]));
  Tipc10_SetProdTime(&s_hee_ProductionParam[PROD_TIME]);
}

void Tipc10_SetCalCheck() { Wr8(SH_VER + VER_CAL, hfd2_80IsCalSectionDefaultValue(CAL_SECTION)); }

// ---- Network record ------------------------------------------------------
void tipc_04GetSlaveImsiMccMnc() {
  const u8* pl_Imsi = hfd2_30ReadBlockNameInRamImage(BLOCK_IMSI);
  // Without the block nothing is written, so the record and its end flag keep their earlier
  // values.
  if (pl_Imsi == nullptr) return;
  // IMSI digits are packed two to an octet, the earlier one in the low half; the low half of octet
  // 0 is no digit, so digit 1 is in its high half.
  const u8 d1 = pl_Imsi[0] >> 4, d2 = pl_Imsi[1] & 0x0F, d3 = pl_Imsi[1] >> 4, d4 = pl_Imsi[2] & 0x0F,
           d5 = pl_Imsi[2] >> 4, d6 = pl_Imsi[3] & 0x0F;
  // Digits 2 and 1 swapped, then a filler F and digit 3: MCC 262 becomes 0x62F2.
  const u16 vl_Mcc = static_cast<u16>(d2 << 12 | d1 << 8 | 0xF0 | d3);
  const u16 vl_MccValue = static_cast<u16>(d1 * 100 + d2 * 10 + d3);
  // MCC 302 and 310 to 316 use three-digit MNCs. Under MCC 001, digits 5 and 6 decide: 001 and 101
  // count as three digits, while 01 stays at two because digit 5 is 1.
  const bool vl_ThreeDigits = (vl_MccValue >= 310 && vl_MccValue <= 316) || vl_MccValue == 302 ||
                              (d1 == 0 && d2 == 0 && d3 == 1 && d5 == 0 && d6 == 1);
  // MNC 410 becomes 0x14F0. A two-digit MNC keeps its packed octet, so 01 is stored as 0x0010.
  const u16 vl_Mnc = vl_ThreeDigits ? static_cast<u16>(d5 << 12 | d4 << 8 | 0xF0 | d6) : pl_Imsi[2];
  Wr16(NET_MCC, vl_Mcc);
  Wr16(NET_MNC, vl_Mnc);
  WrBytes(NET_IMSI, pl_Imsi, 8);
  // Raised last, so that a reader who sees it change to 1 finds the codes and the IMSI already
  // written.
  Wr8(NET_WRITE_END, 1);
}

// Returns the packed form stored above, not a decimal number.
u16 tipc_17GetSimPlmnByMnc() { return Rd16(NET_MNC); }
u16 tipc_17GetSimPlmnByMcc() { return Rd16(NET_MCC); }
// The caller's buffer must have room for 8 octets.
void tipc_18_GetSimSlaveImsi(u8* pp_Out) {
  for (u16 i = 0; i < 8; ++i) pp_Out[i] = Rd8(static_cast<u16>(NET_IMSI + i));
}
void tipc_19Set_SlaveIMSI_Read(u8 vp_Flag) { Wr8(NET_IMSI_READ, vp_Flag); }
u8 tipc_19Get_SlaveIMSI_Read() { return Rd8(NET_IMSI_READ); }
// The result repeats the value set and says nothing about success: it is true even when the area
// is unmapped and the write is dropped.
bool tipc_20_SetSlaveImsiWriteTrue() {
  Wr8(NET_WRITE_END, 1);
  return true;
}
bool tipc_20_SetSlaveImsiWriteFalse() {
  Wr8(NET_WRITE_END, 0);
  return false;
}
u8 tipc_20_GetSlaveImsiWriteVariable() { return Rd8(NET_WRITE_END); }
