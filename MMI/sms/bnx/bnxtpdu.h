// Conversion between the engine's short-message record and TPDUs: addresses,
// PID, DCS, time, user data, whole DELIVER and SUBMIT TPDUs.
#pragma once

#include "bnx.h"
#include "emsui.h"
#include "spvmsgi.h"

// Number to TON/NPI and BCD (or packed 7-bit for an alphanumeric number)
// into pp_Out of vp_Size octets (TON/NPI and digits): octets used + 1; 0 for an empty number or
// one that does not fit or holds a character no address can.
u8 Brenix_PhoneNumToBcd(const t_upv_ShortPhoneNumber* pp_Number, u8* pp_Out, u8 vp_Size);
// Length octet (digits, or semi-octets when alphanumeric), TON/NPI, digits:
// octets written (12 at most), 0 when refused.
u8 Brenix_EncodeTPDUAddress(const t_upv_ShortPhoneNumber* pp_Number, u8* pp_Out);
u8 Brenix_NbBytesForDecodedTPDUAdd(const t_upv_ShortPhoneNumber* pp_Number);
u8 Brenix_NbBytesForEncodedTPDUAdd(u8 vp_Digits);
// pp_In of vp_Len octets: octets read, 0 when the address is refused (more
// than 20 digits, or past the input).
u8 Brenix_DecodeTPDUAddress(const u8* pp_In, u32 vp_Len, t_upv_ShortPhoneNumber* pp_Number);
u8 Brenix_EncodePID(const t_spm_ProtocolIdentifier* pp_Pid);
void Brenix_DecodePID(u8 vp_Octet, t_spm_ProtocolIdentifier* pp_Pid);
u8 Brenix_EncodeDCS(const t_spm_DataCodingScheme* pp_Dcs);
// Only coding group 00xx is read; other groups leave the record as it is.
void Brenix_DecodeDCS(u8 vp_Octet, t_spm_DataCodingScheme* pp_Dcs);
u8 Brenix_EncodeRelativeTime(const t_spm_RelativeTime* pp_Time);
// False when a field is not two digits.
bool Brenix_EncodeAbsoluteTime(const t_spm_AbsoluteTime* pp_Time, u8 pp_Out[7]);
// Kind 2 relative (1 octet), else absolute (7 octets).
void Brenix_DecodeTimeInfo(const u8* pp_In, u8 vp_Kind, t_spm_TimeInfo* pp_Time);
// 7-bit packing of ASCII text after the length octet: octets written with
// the length, 0 when the text needs more than 140 octets.
u8 Brenix_EncodeUserData7(const char* pp_Text, u8* pp_Out, u32 vp_OutSize);
// User-data octets behind the length octet, by UDL and 7-bit or not.
u8 Brenix_UserDataOctets(u8 vp_Udl, bool p_SevenBit);
bool Brenix_isValidPDU(const SMS_PACKET* pp_Packet);
bool Brenix_IsSevenBit(u8 vp_Dcs);

enum : u8 { BNX_OK = 0, BNX_ERR_SHORT = 1, BNX_ERR_ADDRESS = 2, BNX_ERR_UDL = 3, BNX_ERR_HEADER = 4, BNX_ERR_TYPE = 5 };
// A raw TPDU (and the centre address, length octet first; may be null) to
// the engine's record: BNX_OK or why it was refused (nothing read past
// vp_TpduLen; the record then cleared).
u8 Bnx_RawToPacket(const u8* pp_Sca, u32 vp_ScaLen, const u8* pp_Tpdu, u32 vp_TpduLen, SMS_PACKET* pp_Packet);
// The record back to a TPDU (DELIVER or SUBMIT by its first octet): octets
// written, 0 when the record is refused (lengths past their fields) or the
// output is short.
u32 Bnx_PacketToRaw(const SMS_PACKET* pp_Packet, u8* pp_Out, u32 vp_OutSize);
// Class-0 date and time strings: "dd/mm/20yy" (date format 0) or
// "20yy/mm/dd", "hh:mm:ss" or the 12-hour form with AM/PM (time format
// 1); both empty and false when a field is not a valid two-digit value.
bool sms_StoreTimeString(const t_spm_AbsoluteTime* pp_Time, u8 vp_DateFormat, u8 vp_TimeFormat, char* pp_Date,
                         u16 vp_DateSize, char* pp_Clock, u16 vp_ClockSize);
// The play list's records.
extern SMS_PACKET gs_BnxPlayPackets[12];

// User data from the text of a supervisor's record (its basic form: 7-bit
// text, 8-bit {0, n, octets}, UCS-2 {0x80, characters, big-endian pairs})
// by alphabet 0, 1 or 2 into pp_Out (length octet first, room for 141):
// TP-UDL, 0 when the text does not fit one message (nothing cut).
u8 Brenix_EncodeUserData(const char* pp_Text, u8* pp_Out, u8 vp_Alphabet);
// A packet's length octet and user data into pp_Dest (the send request's
// user data, SPM_UD_MAX bytes): ceil(UDL x 7 / 8) + 1 octets for 7-bit
// data, UDL + 1 otherwise; the octets copied, 0 for a length past its field.
u8 ConvBuildMessage(const SMS_PACKET* pp_Packet, u8* pp_Dest);
// A stored phone-memory SUBMIT as a packet for the PC companion: first
// octet 1, MR, destination, PID, DCS, the validity as absolute time (zero
// when it is not one), length and user data. False (the packet cleared):
// the destination does not encode or the user data pass their field.
bool Tolvo_SMS_ME_ReadEncode(const t_spm_SubmitMessageTPDU* pp_Submit, SMS_PACKET* pp_Packet);
