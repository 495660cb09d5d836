// Parameter store: numbered sections of configuration, calibration and
// small user records, read in place from their RAM images and written to
// the NOR data flash behind the callers' backs by the FMM process.
//
// Block name = section << 8 | row; row 0 is the whole section (header
// included). Sections 0..28, number 8 unused.
#pragma once

#include <array>

#include "rtkgener.h"

// HEE_SECTION_UNUSED: no section (an operation without a section to write).
enum : u8 { HEE_NB_SECTIONS = 29, HEE_SECTION_UNUSED = 255 };

// Section header, first 8 bytes of every section image (big-endian).
enum : u32 {
  HEE_HEADER_SIZE = 8,
  HEE_OFF_CHECKSUM = 0,
  HEE_OFF_VERSION = 1,
  HEE_OFF_SIZE = 2,
  HEE_OFF_SIGNATURE = 4,
  HEE_SIGNATURE = 0x31323334,  // "1234"
};

// Load status of a section.
enum : u8 {
  HEE_STATUS_VALID = 0,
  HEE_STATUS_CHECKSUM = 1,
  HEE_STATUS_VERSION_OR_SIZE = 2,
  HEE_STATUS_ABSENT = 3,
};

// Block table row: offset of the block from the section start and its length.
typedef struct st_hee_BlockName {
  u32 v_BlockOffset;
  u16 v_BlockLength;
  u8 a_Spare[2];
} t_hee_BlockName;

// Flags of t_hee_SectionInformation.
enum : u8 {
  HEE_SPECIAL_WRITE_IN_EEPROM = 0x80,
  HEE_SPECIAL_CHECKSUM = 0x40,
  HEE_SPECIAL_VERIFY = 0x20,
  HEE_SPECIAL_COPY = 0x10,
  HEE_NO_ACTION_IF_CORRUPTED = 0x04,
  HEE_RAM_DEFAULT_ONLY_IF_CORRUPTED = 0x02,
  // second flag byte
  HEE_COPY_DEFAULT_VALUES_SINCE_RAM_IMAGE = 0x80,
};

typedef struct st_hee_SectionInformation {
  const u8* p_DefaultSectionAddress;
  u8 v_Flags;
  u8 v_Flags2;
  u16 v_Spare;
} t_hee_SectionInformation;

// One row of the section table.
typedef struct st_hee_Section {
  const t_hee_BlockName* p_BlockTable;
  u16 v_Rows;      // including row 0
  u16 v_Size;
  u8 v_Version;
  u8 v_Sector;     // logical flash sector; 255 = not kept in flash
  u8* p_RamImage;  // null: no RAM record
} t_hee_Section;

enum : u8 { HEE_NO_SECTOR = 255 };

extern const t_hee_Section a_hee_Sections[HEE_NB_SECTIONS];
extern const t_hee_BlockName* const a_hee_BlockNameSectionsTables[HEE_NB_SECTIONS];
extern const t_hee_SectionInformation v_hee_SectionInformation[HEE_NB_SECTIONS];
// Bit n: section n has a usable RAM image.
extern const u32 v_hee_RamImageSections;

// RAM images (row 0 of each block table points here).
extern u8 s_hee_AddrParam[68];
extern u8 s_hee_ImeiParam[24];
extern u8 s_hee_EepromBaseBand[4528];
extern u8 s_hee_BatParam[320];
extern u8 s_hee_AudioParam[620];
extern u8 s_hee_OamParam[120];
extern u8 s_hee_SavParam[120];
extern u8 s_hee_SetupParam[56];
extern u8 s_hee_SecurityParam[32];
extern u8 s_hee_HotKeyParam[4092];
extern u8 s_hee_MelodyParam[532];
extern u8 s_hee_CBParam[7848];
extern u8 s_hee_Trace[104];
extern u8 s_hee_SettingParam[10620];
extern u8 s_hee_KbdParam[40];
extern u8 s_hee_DataParam[400];
// Defaults of the data section (the AT settings).
extern const std::array<u8, 400> s_hee_DefaultDataParam;
extern u8 s_hee_RadioPattern[124];
extern u8 s_hee_WapDataParam[2296];
extern u8 s_hee_WapEncryptedDataParam[8024];
extern u8 s_hee_GprsAppliParam[36];
extern u8 s_hee_GprsStackParam[48];
extern u8 s_hee_ProductionParam[248];
extern u8 s_hee_BaRange[188];
extern u8 s_hee_OrganizerAlarmEtcParam[4228];
extern u8 s_hee_OrganizerCallParam[8008];
extern u8 s_hee_CallNameParam[3128];
extern u8 s_hee_CallRecordParam[3248];

// Default images.
extern const std::array<u8, 6200> s_hee_DefaultEepromBaseBand;
extern const std::array<u8, 124> s_hee_DefaultRadioPattern;
extern const std::array<u8, 320> s_hee_DefaultBatParam;
extern const std::array<u8, 40> s_hee_DefaultKbdParam;

// Setup values that callers read as variables; the store does not fill them
// from their blocks yet (hfd9pending.cpp).
extern u32 s_hee_Features1;     // setup word: bit 0 analog supply managed
extern u8 v_hee_CRTP_SleepMode;  // settings: 1 charges switched off asleep

// Load-status record: 2-bit fields from the top bit, named after sections.
extern u32 s_hee_InitStatus[2];
extern u32 s_hee_InitStatusBis;

typedef struct st_hee_Imei {
  u8 v_hee_Tac[3];
  u8 v_hee_Fac;
  u8 v_hee_Snr[3];
  u8 v_hee_Sp;
} t_hee_Imei;

// ---- Calls of every process ------------------------------------------------

u8* hfd2_30ReadBlockNameInRamImage(u16 v_BlockName);
u8* hfd2_31SaveBlockNameInRamImage(u16 v_BlockName, const u8* pp_Data);
u8* hfd2_33SaveBlockNameInRamImageSemaphore(u16 v_BlockName, const u8* pp_Data);
u32 hfd2_29BlockNameOffset(u16 v_BlockName);
u32 hfd2_15ConversionSection(u8 vp_Section);
u8 hfd2_5ComputesChecksum(const u8* pp_Address, u32 vp_Length);
u8 hfd2_16TatGetSectionStatus(u8 vp_SectionPlusOne);
// Bit n: section n loaded since the start indication.
extern u32 v_hfd_LoadedSections;
void hfd2_32WritePrepaidSection(u16 v_BlockNameSection);
u8 hfd2_80IsCalSectionDefaultValue(u8 vp_Which);
u8* hfd2_81ReadSlaveHWVersion();
void hfd2_92VoiceClarityReset();
void hee2_01ImeiReturn(t_hee_Imei* pp_Imei);

// ---- Start-up load (run in FMM's task) -------------------------------------

u8 hfd2_1GetSectionStatus(u8 vp_Section);
void hfd2_0CheckValidityData(u8 vp_Section);
void hfd2_7SetDefaultValues(u8 vp_Section);
void hfd2_8SetDefaultRAMValues(u8 vp_Section);
void hfd2_11SpecialRAMDefault(u8 vp_Section);
void hfd2_110SpecialRAMFMMDefault(u8 vp_Section);
void hfd2_20CopyDefaultHeaderSection(u8 vp_Section);
u8 hfd2_14SpecialEEPROMDefault(u8 vp_Section, u32 vp_FlashAddress);

// ---- Section resets ----------------------------------------------------------
// The calls run in the caller's task; the section work runs in FMM and ends
// with a blocking report that restarts the handset on the reset data.

enum : u8 {
  HFD_RESET_FULL = 1, HFD_RESET_CUSTOMER = 2, HFD_RESET_WAP = 3, HFD_RESET_MMS = 7,
  HFD_RESET_CONNECTIVITY = 8, HFD_RESET_SERVICE = 9, HFD_RESET_MULTIMEDIA = 11, HFD_RESET_MASS = 12,
};
enum : u32 {
  HFD_GD_RESET_SECTIONS = 0x410246A7,
  HFD_GD_RESET_FULL = 0x410249A9,
  HFD_GD_RESET_CUSTOMER = 0x410249AE,
  HFD_GD_RESET_WAP = 0x410249AF,
  HFD_GD_RESET_MMS = 0x410249B2,
  HFD_GD_RESET_CONNECTIVITY = 0x410249B3,
  HFD_GD_RESET_SERVICE = 0x410249B4,
  HFD_GD_RESET_MULTIMEDIA = 0x410249B6,
  HFD_GD_RESET_OTHER = 0x410249FF,
  HFD_GD_SMPB_REMOVE = 0x41024970,
};
enum : u32 { HFD_NB_SMPB_DIRS = 10 };
extern const char a_hfd_SmpbDirs[HFD_NB_SMPB_DIRS][30];
extern const u16 FullResetRegion[], CustomResetRegion[], WapResetRegion[];
extern u8 v_fmm_ResetType;

void hfd2_700MCResetSectionsInFlash();
void hfd2_710MCResetFlashSettingsForSAV();
void hfd2_730MCE2pSectionResetInFlash(u8 vp_Type);
// Every file (not the folders) of the ten phone-book record directories.
void hfd2_800Delete_SmpbOnTffsAppVol();
// Their total size, each file rounded up to 256 bytes; -1 when one cannot
// be examined or closed.
s32 hfd2_900GetTotalSize_SmpbOnTffsAppVol();
bool IsDefaultWapSettings();

// Notes a section's load status.
void hfd_RecordStatus(u8 vp_Section, u8 vp_Status);
