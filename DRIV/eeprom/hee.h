// Serial EEPROM back end of the parameter store: section addresses, byte
// reads and page writes over I2C, the checksum and default routines of the
// call list and the debug log, and the reset of one section. EEPROM
// section n is parameter section n - 1. Nothing in the running system
// selects this back end.
#pragma once

#include "rtkgener.h"

enum : u8 { HEE_EEPROM_SLAVE = 0xA0, HEE_EEPROM_SEM = 6, HEE_EEPROM_I2C_SEM = 32 };
enum : u16 { HEE_EEPROM_PAGE = 32, HEE_EEPROM_CHUNK = 1024 };
enum : u8 { HEE_EEPROM_CALL_LIST = 13, HEE_EEPROM_DEBUG = 15, HEE_EEPROM_OAM = 6 };

// Result byte of the last I2C transfer (1 = success).
extern u8 v_hee_I2CStatus;
// Header last read for the checks below.
extern u8 s_hee_ScratchHeader[8];

// EEPROM start address of a section, from section 0's address table.
u16 hee0_00ConversionSection(u8 vp_EepromSection);
bool hee0_01EepromRead(u16 vp_Address, u8* pp_Buffer, u16 vp_Length);
bool hee0_02EepromWrite(u16 vp_Address, const u8* pp_Data, u16 vp_Length);
void hee0_17WaitEepromWriteCycle();
bool hee0_06VerifySignature();
u8 hee0_09ComputesChecksumInRam(const u8* pp_Data, u32 vp_Length);
bool hee0_08VerifyChecksumInRam(const u8* pp_Image, u32 vp_Size);
void hee0_15StatusTranslation(u32 vp_Packed, u32* pp_Fields8To15, u32* pp_Fields0To7);
u8 hee0_30SpecialChecksum(u8 vp_EepromSection);
void hee0_32SpecialRAMDefault(u8 vp_EepromSection);
void hee0_33SpecialEEPROMDefault(u8 vp_EepromSection);
bool hee0_39ResetEEpromSettingsForSAV();
u8 hee0_40ResetSectionEEprom(u8 vp_EepromSection);
