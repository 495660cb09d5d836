// Constant tables of the parameter store: block tables, section table,
// section information, default images, flash sectors, factory-test indexes.
#include <array>

#include "hfd0int.h"
#include "hfdbat.h"

namespace {

// Rows first..first+count-1: count blocks of length bytes from offset on.
struct t_hfd_Rows {
  // Row number within the section, which is the low byte of the block name: 0x0F68 is row 104 of
  // section 15.
  u16 v_First;
  u16 v_Count;
  // Counted from the start of the section, so with its 8-byte header included.
  u16 v_Offset;
  u16 v_Length;
};

// Expands the runs into a full table at compile time. R must be the highest row number plus 1; a
// run that goes past it does not compile, because the tables are constexpr. Row 0 is the whole
// section.
template <size_t R, size_t S>
constexpr std::array<t_hee_BlockName, R> hfd_BlockTable(u16 vp_Size, const t_hfd_Rows (&ap_Rows)[S]) {
  // Rows that no run covers stay at offset 0 and length 0, such as rows 1 to 3 of the security
  // section. Saving one of them changes nothing in the image.
  std::array<t_hee_BlockName, R> al_Table{};
  al_Table[0] = {0, vp_Size, {0, 0}};
  for (const t_hfd_Rows& rl_Rows : ap_Rows) {
    for (u16 i = 0; i < rl_Rows.v_Count; ++i) {
      // In the hotkey run {4, 12, 84, 96}, row 4 starts at 84, row 5 at 180 and row 15 at 1140,
      // ending at 1236 where row 16 begins.
      al_Table[rl_Rows.v_First + i] = {static_cast<u32>(rl_Rows.v_Offset + i * rl_Rows.v_Length),
                                       rl_Rows.v_Length, {0, 0}};
    }
  }
  return al_Table;
}

// For sections that are only read and saved as a whole.
template <size_t R>
constexpr std::array<t_hee_BlockName, R> hfd_WholeOnly(u16 vp_Size) {
  std::array<t_hee_BlockName, R> al_Table{};
  al_Table[0] = {0, vp_Size, {0, 0}};
  return al_Table;
}

// Default image: header {checksum 0, version, size, "1234"}, body zero.
template <size_t N>
constexpr std::array<u8, N> hfd_DefaultImage(u8 vp_Version) {
  // Zeroing first also leaves the checksum byte at 0, so an image copied from here needs
  // hfd_SetChecksum before it can pass a load.
  std::array<u8, N> al_Image{};
  al_Image[HEE_OFF_VERSION] = vp_Version;
  // The size is stored high byte first: 10620 is 0x297C and gives 0x29, 0x7C.
  al_Image[HEE_OFF_SIZE] = static_cast<u8>(N >> 8);
  al_Image[HEE_OFF_SIZE + 1] = static_cast<u8>(N);
  al_Image[4] = '1';
  al_Image[5] = '2';
  al_Image[6] = '3';
  al_Image[7] = '4';
  return al_Image;
}

constexpr t_hfd_Rows k_Addr[] = {{1, 31, 8, 2}};
constexpr t_hfd_Rows k_Oam[] = {{1, 1, 86, 1}};
// Bytes 16 to 27 belong to no row but 0, so the word at offset 20 is reached only through the
// whole section. Rows 4 and 5 are valid names with no data.
constexpr t_hfd_Rows k_Setup[] = {{1, 1, 12, 4}, {2, 1, 28, 12}, {3, 1, 40, 8}, {4, 2, 48, 0}};
// Security: 0x0804 the settings word (lock bit 14 of word 1), 0x080B the
// phone password (word 0).
constexpr t_hfd_Rows k_Security[] = {{4, 1, 8, 12}, {11, 1, 20, 12}};
// The runs from row 3 on follow each other without a gap and end at 4092, the size of the section;
// a changed length shifts all later offsets, which are written out by hand.
constexpr t_hfd_Rows k_Hotkey[] = {{1, 1, 12, 4},     {2, 1, 28, 8},       {3, 1, 36, 48},
                                   {4, 12, 84, 96},   {16, 5, 1236, 152},  {21, 20, 1996, 100},
                                   {41, 1, 3996, 96}};
// Offsets 256 to 483 lie between rows 6 and 7 and are covered by row 0 alone.
constexpr t_hfd_Rows k_Melody[] = {{1, 1, 8, 100},  {2, 1, 108, 132}, {3, 1, 240, 13},
                                   {4, 3, 253, 1},  {7, 1, 484, 40},  {8, 1, 524, 8}};
constexpr t_hfd_Rows k_CB[] = {{1, 1, 8, 7840}};
// One block of 240 bytes, then 60 entries of 40 bytes: 248 + 2400 = 2648, the section size.
constexpr t_hfd_Rows k_CallList[] = {{1, 1, 8, 240}, {2, 60, 248, 40}};
constexpr t_hfd_Rows k_Debug[] = {{1, 1, 8, 4},    {2, 15, 12, 8},   {17, 1, 132, 4},
                                  {18, 1, 136, 4}, {19, 1, 140, 40}};
// Row numbers do not follow the offsets throughout: rows 127 to 134 lie at the end of the section
// (10076 to 10619), while rows 135 to 157 fill 3508 to 10075. Take an offset from the table, never
// from the neighbouring row number.
constexpr t_hfd_Rows k_Settings[] = {
    {1, 1, 8, 92},       {2, 3, 100, 4},      {5, 1, 112, 12},     {6, 2, 124, 4},
    {8, 1, 132, 76},     {9, 20, 208, 4},     {29, 1, 288, 8},     {30, 1, 296, 20},
    {31, 1, 316, 32},    {32, 2, 348, 2},     {34, 8, 352, 14},    {42, 8, 464, 13},
    {50, 2, 568, 28},    {52, 4, 624, 1},     {56, 1, 628, 192},   {57, 1, 852, 2},
    {58, 1, 854, 40},    {59, 7, 894, 2},     {66, 7, 908, 1},     {73, 1, 915, 73},
    {74, 1, 988, 1},     {75, 1, 989, 8},     {76, 1, 997, 3},     {77, 3, 1000, 1},
    {80, 1, 1003, 24},   {81, 6, 1027, 1},    {87, 2, 1033, 23},   {89, 3, 1079, 1},
    {92, 2, 1084, 4},    {94, 10, 1092, 142}, {104, 1, 2512, 12},  {105, 1, 2524, 4},
    {106, 1, 2528, 300}, {107, 2, 2828, 68},  {109, 1, 2964, 44},  {110, 1, 3008, 68},
    {111, 2, 3076, 44},  {113, 1, 3164, 4},   {114, 2, 3168, 8},   {116, 1, 3184, 5},
    {117, 1, 3189, 9},   {118, 3, 3201, 82},  {121, 2, 3447, 1},   {123, 1, 3452, 4},
    {124, 1, 3456, 45},  {125, 1, 3501, 1},   {126, 1, 3504, 4},   {127, 1, 10076, 6},
    {128, 4, 10082, 1},  {132, 1, 10088, 4},  {133, 2, 10092, 264}, {135, 20, 3508, 20},
    {155, 1, 3908, 4},   {156, 1, 3912, 6152}, {157, 1, 10064, 12}};
// Rows 14 to 21 are the single bytes 40 to 47, and rows 22 to 24 are three blocks of 12 bytes at
// 48, 60 and 72.
constexpr t_hfd_Rows k_Data[] = {{1, 1, 8, 4},    {2, 1, 12, 6},    {3, 1, 18, 4},   {4, 8, 22, 1},
                                 {12, 1, 30, 3},  {13, 1, 36, 4},   {14, 8, 40, 1},  {22, 3, 48, 12},
                                 {25, 1, 84, 28}, {26, 2, 112, 40}, {28, 1, 192, 208}};
// Several blocks start at odd offsets (row 8 at 37, row 9 at 157), so their contents cannot be
// assumed to be aligned.
constexpr t_hfd_Rows k_WapData[] = {{1, 1, 8, 4},      {2, 5, 12, 2},      {7, 1, 22, 15},
                                    {8, 1, 37, 120},   {9, 2, 157, 1},     {11, 1, 160, 1800},
                                    {12, 2, 1960, 164}, {14, 2, 2288, 2},  {16, 1, 2292, 1}};
// Ten blocks of 800 bytes fill 12 to 8011. The last row ends at 8021, three bytes before the end
// of the section.
constexpr t_hfd_Rows k_WapEcd[] = {{1, 1, 8, 4}, {2, 10, 12, 800}, {12, 1, 8012, 1}, {13, 1, 8013, 8}};
constexpr t_hfd_Rows k_GprsAppli[] = {{1, 6, 8, 4}, {7, 1, 32, 2}};
// Rows 4 and 5 are 9 and 14 bytes long, at 18 and 27; hfd_DefaultGprsStack fills both byte by byte
// and relies on these offsets.
constexpr t_hfd_Rows k_GprsStack[] = {{1, 2, 8, 4},  {3, 1, 16, 2}, {4, 1, 18, 9},
                                      {5, 1, 27, 14}, {6, 3, 41, 1}, {9, 1, 44, 2}};
// Only the last 8 bytes have a row of their own. Other bytes are reached by direct offset, as
// hfd2_81ReadSlaveHWVersion does with byte 30.
constexpr t_hfd_Rows k_Production[] = {{1, 1, 240, 8}};
constexpr t_hfd_Rows k_RR[] = {{1, 1, 84, 104}};
// Row 109 ends at 2598 and row 110 starts at 2600, leaving two unused bytes that keep the next
// block on a multiple of 4.
constexpr t_hfd_Rows k_OrgAlarm[] = {{1, 1, 8, 28},     {2, 3, 36, 14},    {5, 105, 78, 24},
                                     {110, 1, 2600, 4}, {111, 3, 2604, 200}, {114, 1, 3204, 1024}};
// 25 * 320 + 8 = 8008: the entries fill the section exactly, so a new entry needs a larger
// section, RAM image and FMM buffer.
constexpr t_hfd_Rows k_OrgCall[] = {{1, 25, 8, 320}};
constexpr t_hfd_Rows k_CallName[] = {{1, 60, 8, 52}};
constexpr t_hfd_Rows k_CallRecord[] = {{1, 60, 8, 54}};

// The template argument is the number of rows and the call argument the size in bytes. That size
// appears again in a_hee_Sections, in the RAM arrays and in the default images, and these must be
// changed together.
constexpr auto a_hee_AddressSectionTable = hfd_BlockTable<32>(68, k_Addr);
constexpr auto a_hee_IMEISectionTable = hfd_WholeOnly<1>(24);
constexpr auto a_hee_RadioSectionTable = hfd_WholeOnly<1>(4528);
constexpr auto a_hee_BatterySectionTable = hfd_WholeOnly<1>(320);
constexpr auto a_hee_AudioSectionTable = hfd_WholeOnly<1>(620);
constexpr auto a_hee_OandMSectionTable = hfd_BlockTable<2>(120, k_Oam);
constexpr auto a_hee_SAVSectionTable = hfd_WholeOnly<1>(120);
constexpr auto a_hee_SetupSectionTable = hfd_BlockTable<6>(56, k_Setup);
constexpr auto a_hee_SecuritySectionTable = hfd_BlockTable<12>(32, k_Security);
constexpr auto a_hee_HotkeySectionTable = hfd_BlockTable<42>(4092, k_Hotkey);
constexpr auto a_hee_MelodySectionTable = hfd_BlockTable<9>(532, k_Melody);
constexpr auto a_hee_CBSectionTable = hfd_BlockTable<2>(7848, k_CB);
constexpr auto a_hee_CallListSectionTable = hfd_BlockTable<62>(2648, k_CallList);
constexpr auto a_hee_TraceSectionTable = hfd_WholeOnly<1>(104);
constexpr auto a_hee_DebugSectionTable = hfd_BlockTable<20>(180, k_Debug);
// The highest row is 157, hence 158 rows.
constexpr auto a_hee_SettingsSectionTable = hfd_BlockTable<158>(10620, k_Settings);
constexpr auto a_hee_KeyboardSectionTable = hfd_WholeOnly<1>(40);
constexpr auto a_hee_DataSectionTable = hfd_BlockTable<29>(400, k_Data);
constexpr auto a_hee_PatternSectionTable = hfd_WholeOnly<1>(124);
constexpr auto a_hee_WapDataSectionTable = hfd_BlockTable<17>(2296, k_WapData);
constexpr auto a_hee_WapEcdDataSectionTable = hfd_BlockTable<14>(8024, k_WapEcd);
constexpr auto a_hee_GprsAppliSectionTable = hfd_BlockTable<8>(36, k_GprsAppli);
constexpr auto a_hee_GprsStackSectionTable = hfd_BlockTable<10>(48, k_GprsStack);
constexpr auto a_hee_ProductionSectionTable = hfd_BlockTable<2>(248, k_Production);
constexpr auto a_hee_RRSectionTable = hfd_BlockTable<2>(188, k_RR);
constexpr auto a_hee_OrganizerAlarmetcSectionTable = hfd_BlockTable<115>(4228, k_OrgAlarm);
constexpr auto a_hee_OrganizerCallSectionTable = hfd_BlockTable<26>(8008, k_OrgCall);
constexpr auto a_hee_CallNameSectionTable = hfd_BlockTable<61>(3128, k_CallName);
constexpr auto a_hee_CallRecordSectionTable = hfd_BlockTable<61>(3248, k_CallRecord);

}  // namespace

// extern is needed because a const object at namespace scope is otherwise local to its source
// file. The version in brackets must equal the one in a_hee_Sections, or a section written from
// this default is rejected at the next load.
extern const std::array<u8, 68> s_hee_DefaultAddrParam = hfd_DefaultImage<68>(13);
extern const std::array<u8, 620> s_hee_DefaultAudioParam = hfd_DefaultImage<620>(57);
// Setup: block 0x0701 (offset 12) enables the E-GSM 900 and DCS 1800 bands
// (bits 14 and 15); the GPRS word at offset 20 holds multislot class 10
// (bits 13 to 9).
namespace {
constexpr std::array<u8, 56> hfd_DefaultSetup() {
  std::array<u8, 56> al_Image = hfd_DefaultImage<56>(39);
  // Byte 14 carries bits 15 to 8 of the big-endian word at offset 12, so 0xC0 sets bits 15 and 14.
  al_Image[12 + 2] = 0xC0;
  // In the same way 10 << 1 in byte 22 puts the value 10 into bits 13 to 9 of the word at offset
  // 20.
  al_Image[20 + 2] = 10 << 1;
  return al_Image;
}
}  // namespace
extern const std::array<u8, 56> s_hee_DefaultSetupParam = hfd_DefaultSetup();
// No phone password (0x0FFFFFFF), the lock off.
constexpr std::array<u8, 32> hfd_DefaultSecurity() {
  std::array<u8, 32> al_Image = hfd_DefaultImage<32>(1);
  // Word 0 of block 0x080B, high byte first. The settings block at offsets 8 to 19 stays zero.
  al_Image[20] = 0x0F, al_Image[21] = 0xFF, al_Image[22] = 0xFF, al_Image[23] = 0xFF;
  return al_Image;
}
extern const std::array<u8, 32> s_hee_DefaultSecurityParam = hfd_DefaultSecurity();
extern const std::array<u8, 4092> s_hee_DefaultHotKeyParam = hfd_DefaultImage<4092>(9);
extern const std::array<u8, 532> s_hee_DefaultMelodyParam = hfd_DefaultImage<532>(9);
extern const std::array<u8, 7848> s_hee_DefaultCBParam = hfd_DefaultImage<7848>(1);
extern const std::array<u8, 104> s_hee_DefaultTrace = hfd_DefaultImage<104>(3);
// Settings: the factory values of the sound word (block 0x0F01, offset 8):
// melody 1 on both lines, ring volume 5, alert type 0, power on/off melody 1,
// connection tone on, key-tone alert 1, minute minder and quiet-mode
// vibration off, key-tone volume 3, speaker volume 4, indicative tones off;
// of the settings words (0x0F05, offset 112): time format 1, battery-low and
// new-message alerts on, backlight 0, any-key answer on, contrast 3, quiet
// mode off, show caller info 1, active folder 0; dim 1 (word 1), mono font 1
// (word 2); 0x0F06 (offset 124): auto redial on, alerts on call 1; side key 1
// (0x0F08 byte 73); 0x0F68 (offset 2512): wallpaper 0, the idle texts at the
// top (text 1), their colour 1, main contrast 5. The MMS options (blocks 0x0F71 to 0x0F74): alert type 1;
// validity period 5 (maximum), leave a copy 1, priority 1; reception 1. The
// editor language (block 0x0F08 byte 68) 3, English multi-tap: the texts
// are English.
namespace {
// Stores a word high byte first whatever the byte order of the processor, and works at compile
// time where a memcpy would not.
constexpr void hfd_PutBe32(std::array<u8, 10620>& ap_Image, u16 vp_Offset, u32 vp_Word) {
  for (u16 i = 0; i < 4; ++i) ap_Image[vp_Offset + i] = static_cast<u8>(vp_Word >> (24 - 8 * i));
}
constexpr std::array<u8, 10620> hfd_DefaultSettings() {
  std::array<u8, 10620> al_Image = hfd_DefaultImage<10620>(55);
  // The fields add up to 0x041A3470, stored as 04 1A 34 70 in bytes 8 to 11. The term 0u << 15
  // only shows the place of a field whose value is 0.
  hfd_PutBe32(al_Image, 8,
              1u << 26 | 1u << 20 | 5u << 17 | 0u << 15 | 1u << 13 | 1u << 12 | 1u << 10 | 3u << 5 | 4u << 2);
  // Gives 0x38130040. The next two calls fill words 1 and 2 of the same 12-byte block.
  hfd_PutBe32(al_Image, 112, 1u << 29 | 1u << 28 | 1u << 27 | 1u << 20 | 3u << 16 | 1u << 6);
  hfd_PutBe32(al_Image, 116, 1u << 1);
  hfd_PutBe32(al_Image, 120, 1u << 28);
  hfd_PutBe32(al_Image, 124, 1u << 9 | 1u << 3);
  // Byte 68 of block 0x0F08 is the editor language. Its neighbour, byte 69, is left at 0 here and
  // set by hfd2_8SetDefaultRAMValues.
  al_Image[132 + 68] = 3;
  al_Image[132 + 73] = 1;
  al_Image[2512 + 1] = 1;
  al_Image[2512 + 2] = 1;
  // Stands only in the constant: hfd2_8SetDefaultRAMValues replaces this byte, number 3 of block
  // 0x0F68, with gv_MainContrastLevel when it fills the image.
  al_Image[2512 + 3] = 5;
  al_Image[3164 + 1] = 1;
  // Blocks 0x0F72 and 0x0F73 are 8 bytes each, so offsets 3168 to 3175 belong to the first and
  // 3176 starts the second.
  al_Image[3168 + 0] = 5;
  al_Image[3168 + 5] = 1;
  al_Image[3168 + 6] = 1;
  al_Image[3176 + 0] = 1;
  return al_Image;
}
}  // namespace
extern const std::array<u8, 10620> s_hee_DefaultSettingParam = hfd_DefaultSettings();
// Keyboard: physical code -> key code used (29 = none), hardware byte 0x0C.
extern const std::array<u8, 40> s_hee_DefaultKbdParam = {
    0x00, 0x09, 0x00, 0x28, '1', '2', '3', '4',
    29, 16, 18, 6, 3, 0, 2, 19, 9, 7, 4, 1, 8, 12, 10, 20, 28, 5, 21, 13, 11, 25, 23, 24, 22, 15, 29, 29,
    0x0C, 0, 0, 0};
// Data: the AT settings. Block 0x1101 (offset 8): type of address 129 and
// the data bearer of +CBST=7,0,1 (user rate 5, asynchronous, 3.1 kHz audio,
// non-transparent), so that a PC's ATD without +CBST asks for a data call;
// block 0x110d (offset 36): echo, verbose results, X4, &D2, &C1; S0, S1,
// S3 13, S4 10, S5 8, S7 50, S8 2, S10 14 (offsets 40-47); the two stored
// profiles (offsets 48 and 60) the same.
namespace {
constexpr std::array<u8, 400> hfd_DefaultData() {
  std::array<u8, 400> al_Image = hfd_DefaultImage<400>(15);
  // The first four bytes are packed flags for offsets 36 to 39; the other eight are S-register
  // values, one byte each, for offsets 40 to 47.
  constexpr u8 ka_Profile[12] = {0xB2, 0x80, 0x00, 0x00, 0, 0, 13, 10, 8, 50, 2, 14};
  // The word 0x40AC9000 holds the type of address in bits 30 to 23: shifted right by 23 it gives
  // 0x81, which is 129.
  al_Image[8] = 0x40;
  al_Image[9] = 0xAC;
  al_Image[10] = 0x90;
  // Three copies with no overlap: the active settings at 36 to 47 and the stored profiles at 48 to
  // 59 and 60 to 71. The third 12-byte block, at 72, stays zero.
  for (u32 i = 0; i < 12; ++i) {
    al_Image[36 + i] = ka_Profile[i];
    al_Image[48 + i] = ka_Profile[i];
    al_Image[60 + i] = ka_Profile[i];
  }
  return al_Image;
}
}  // namespace
extern const std::array<u8, 400> s_hee_DefaultDataParam = hfd_DefaultData();
extern const std::array<u8, 124> s_hee_DefaultRadioPattern = hfd_DefaultImage<124>(1);
extern const std::array<u8, 2296> s_hee_DefaultWapDataParam = hfd_DefaultImage<2296>(23);
extern const std::array<u8, 8024> s_hee_DefaultWapEncryptedDataParam = hfd_DefaultImage<8024>(30);
extern const std::array<u8, 36> s_hee_DefaultGprsAppliParam = hfd_DefaultImage<36>(2);
// GPRS stack: no last serving cell (0xFFFF at offset 16); the phone's
// KcGPRS (offset 18) with no key (sequence 7) and LOCIGPRS (offset 27) with
// no P-TMSI, signature or routing area, not updated, as a card without the
// GPRS files would hold them.
namespace {
constexpr std::array<u8, 48> hfd_DefaultGprsStack() {
  std::array<u8, 48> al_Image = hfd_DefaultImage<48>(4);
  al_Image[16] = 0xFF;
  al_Image[17] = 0xFF;
  // Eight key bytes of 0xFF, followed by the sequence number in byte 26: together the 9 bytes of
  // row 4.
  for (u32 i = 18; i < 26; ++i) al_Image[i] = 0xFF;
  al_Image[26] = 0x07;
  // Fills 13 bytes, then the low byte of the LAC at offset 38 is changed to 0xFE, so this loop
  // must come first. Byte 40, the update status, completes the 14 bytes of row 5.
  for (u32 i = 27; i < 40; ++i) al_Image[i] = 0xFF;
  al_Image[27 + 11] = 0xFE;  // LAC FFFE: deleted
  al_Image[40] = 0x01;       // not updated
  return al_Image;
}
}  // namespace
extern const std::array<u8, 48> s_hee_DefaultGprsStackParam = hfd_DefaultGprsStack();
extern const std::array<u8, 248> s_hee_DefaultProductionParam = hfd_DefaultImage<248>(1);
extern const std::array<u8, 188> s_hee_DefaultBaRangeParam = hfd_DefaultImage<188>(2);
extern const std::array<u8, 4228> s_hee_DefaultOrganizerAlarmEtcParam = hfd_DefaultImage<4228>(1);
extern const std::array<u8, 8008> s_hee_DefaultOrganizerCallParam = hfd_DefaultImage<8008>(1);
extern const std::array<u8, 3128> s_hee_DefaultCallNameParam = hfd_DefaultImage<3128>(1);
extern const std::array<u8, 3248> s_hee_DefaultCallRecordParam = hfd_DefaultImage<3248>(1);
namespace {
constexpr std::array<u8, 320> hfd_DefaultBatImage() {
  std::array<u8, 320> a = hfd_DefaultImage<320>(5);
  // Takes an offset from the start of the section and stores the value as a big-endian two's
  // complement word: -260040 becomes 0xFFFC0838, stored as FF FC 08 38.
  const auto Set = [&a](u16 o, s32 v) {
    const u32 u = static_cast<u32>(v);
    a[o] = static_cast<u8>(u >> 24);
    a[o + 1] = static_cast<u8>(u >> 16);
    a[o + 2] = static_cast<u8>(u >> 8);
    a[o + 3] = static_cast<u8>(u);
  };
  Set(HEE_BAT_VOLTAGE_COEF, 3824);
  Set(HEE_BAT_VOLTAGE_OFFSET, -260040);
  Set(HEE_BAT_AUDIO_COEF, 2308);
  Set(HEE_BAT_AUDIO_OFFSET, -64680);
  Set(HEE_BAT_CURRENT_COEF, 1343);
  Set(HEE_BAT_CURRENT_OFFSET, 40924);
  Set(HEE_BAT_VOLTAGE_MAX_TO_CHARGE, 4500000);
  Set(HEE_BAT_SECURITY_TIMER, 300);
  Set(HEE_BAT_TEMP_MIN_TO_CHARGE, -5000000);
  Set(HEE_BAT_TEMP_MAX_TO_CHARGE, 55000000);
  Set(HEE_BAT_TEMP_MIN_TO_RESTART, 0);
  Set(HEE_BAT_TEMP_MAX_TO_RESTART, 42000000);
  // All four groups of 16 bytes get the same four levels. Group 2, level 3 lands at
  // HEE_BAT_CHARGE_LEVELS + 32 + 12 and receives 4200000.
  const s32 k_Levels[4] = {3520000, 3670000, 3780000, 4200000};
  for (u16 r = 0; r < 4; ++r)
    for (u16 l = 0; l < 4; ++l) Set(static_cast<u16>(HEE_BAT_CHARGE_LEVELS + 16 * r + 4 * l), k_Levels[l]);
  Set(HEE_BAT_PA_COMPENSATION, 3450000);
  Set(HEE_BAT_DROP_VOLT, 4100000);
  return a;
}
}  // namespace

extern const std::array<u8, 320> s_hee_DefaultBatParam = hfd_DefaultBatImage();
// Larger than the 4528 bytes of section 2 because it holds both variants of two areas. It is
// therefore not listed in v_hee_SectionInformation, where it would be copied as it stands;
// hfd2_14SpecialEEPROMDefault assembles the record from it.
extern const std::array<u8, 6200> s_hee_DefaultEepromBaseBand = hfd_DefaultImage<6200>(8);

// Expands to two initializers, the row pointer and the row count, so that the count cannot drift
// from the table.
#define HEE_TABLE(t) (t).data(), static_cast<u16>((t).size())

// Indexed by section number. After the rows and their count come size, version, flash sector and
// RAM image. Size and version are what hfd2_1GetSectionStatus compares with the stored header:
// changing either makes sections already in flash fail their load and fall back to defaults.
const t_hee_Section a_hee_Sections[HEE_NB_SECTIONS] = {
    {HEE_TABLE(a_hee_AddressSectionTable), 68, 13, HEE_NO_SECTOR, s_hee_AddrParam},
    {HEE_TABLE(a_hee_IMEISectionTable), 24, 1, 1, s_hee_ImeiParam},
    {HEE_TABLE(a_hee_RadioSectionTable), 4528, 8, 1, s_hee_EepromBaseBand},
    {HEE_TABLE(a_hee_BatterySectionTable), 320, 5, 1, s_hee_BatParam},
    {HEE_TABLE(a_hee_AudioSectionTable), 620, 57, 2, s_hee_AudioParam},
    {HEE_TABLE(a_hee_OandMSectionTable), 120, 4, 1, s_hee_OamParam},
    {HEE_TABLE(a_hee_SAVSectionTable), 120, 5, 3, s_hee_SavParam},
    {HEE_TABLE(a_hee_SetupSectionTable), 56, 39, 3, s_hee_SetupParam},
    {HEE_TABLE(a_hee_SecuritySectionTable), 32, 1, 3, s_hee_SecurityParam},
    {HEE_TABLE(a_hee_HotkeySectionTable), 4092, 9, 2, s_hee_HotKeyParam},
    {HEE_TABLE(a_hee_MelodySectionTable), 532, 9, 2, s_hee_MelodyParam},
    {HEE_TABLE(a_hee_CBSectionTable), 7848, 1, 0, s_hee_CBParam},
    {HEE_TABLE(a_hee_CallListSectionTable), 2648, 1, 0, nullptr},
    {HEE_TABLE(a_hee_TraceSectionTable), 104, 3, 2, s_hee_Trace},
    {HEE_TABLE(a_hee_DebugSectionTable), 180, 0, 2, nullptr},
    {HEE_TABLE(a_hee_SettingsSectionTable), 10620, 55, 3, s_hee_SettingParam},
    {HEE_TABLE(a_hee_KeyboardSectionTable), 40, 9, 3, s_hee_KbdParam},
    {HEE_TABLE(a_hee_DataSectionTable), 400, 15, 2, s_hee_DataParam},
    {HEE_TABLE(a_hee_PatternSectionTable), 124, 1, 3, s_hee_RadioPattern},
    {HEE_TABLE(a_hee_WapDataSectionTable), 2296, 23, 2, s_hee_WapDataParam},
    {HEE_TABLE(a_hee_WapEcdDataSectionTable), 8024, 30, 2, s_hee_WapEncryptedDataParam},
    {HEE_TABLE(a_hee_GprsAppliSectionTable), 36, 2, 2, s_hee_GprsAppliParam},
    {HEE_TABLE(a_hee_GprsStackSectionTable), 48, 4, 2, s_hee_GprsStackParam},
    {HEE_TABLE(a_hee_ProductionSectionTable), 248, 1, 1, s_hee_ProductionParam},
    {HEE_TABLE(a_hee_RRSectionTable), 188, 2, 2, s_hee_BaRange},
    {HEE_TABLE(a_hee_OrganizerAlarmetcSectionTable), 4228, 1, 0, s_hee_OrganizerAlarmEtcParam},
    {HEE_TABLE(a_hee_OrganizerCallSectionTable), 8008, 1, 3, s_hee_OrganizerCallParam},
    {HEE_TABLE(a_hee_CallNameSectionTable), 3128, 1, 0, s_hee_CallNameParam},
    {HEE_TABLE(a_hee_CallRecordSectionTable), 3248, 1, 0, s_hee_CallRecordParam},
};

// Repeats the row pointers of a_hee_Sections in the same order; a new section has to be added to
// both.
const t_hee_BlockName* const a_hee_BlockNameSectionsTables[HEE_NB_SECTIONS] = {
    a_hee_AddressSectionTable.data(),   a_hee_IMEISectionTable.data(),
    a_hee_RadioSectionTable.data(),     a_hee_BatterySectionTable.data(),
    a_hee_AudioSectionTable.data(),     a_hee_OandMSectionTable.data(),
    a_hee_SAVSectionTable.data(),       a_hee_SetupSectionTable.data(),
    a_hee_SecuritySectionTable.data(),  a_hee_HotkeySectionTable.data(),
    a_hee_MelodySectionTable.data(),    a_hee_CBSectionTable.data(),
    a_hee_CallListSectionTable.data(),  a_hee_TraceSectionTable.data(),
    a_hee_DebugSectionTable.data(),     a_hee_SettingsSectionTable.data(),
    a_hee_KeyboardSectionTable.data(),  a_hee_DataSectionTable.data(),
    a_hee_PatternSectionTable.data(),   a_hee_WapDataSectionTable.data(),
    a_hee_WapEcdDataSectionTable.data(), a_hee_GprsAppliSectionTable.data(),
    a_hee_GprsStackSectionTable.data(), a_hee_ProductionSectionTable.data(),
    a_hee_RRSectionTable.data(),        a_hee_OrganizerAlarmetcSectionTable.data(),
    a_hee_OrganizerCallSectionTable.data(), a_hee_CallNameSectionTable.data(),
    a_hee_CallRecordSectionTable.data(),
};

// Every section except 12, 14 and 18.
const u32 v_hee_RamImageSections = 0x1FFFFFFFu & ~(1u << 12 | 1u << 14 | 1u << 18);

namespace {
// Goes into v_Flags2: the flash copy of the defaults is taken from the RAM image, so it includes
// values set at run time such as the contrast.
constexpr u8 k_Ram = HEE_COPY_DEFAULT_VALUES_SINCE_RAM_IMAGE;
// Goes into v_Flags, for sections 12 and 14, which have neither a constant default nor a RAM image
// and are written by hfd2_14SpecialEEPROMDefault.
constexpr u8 k_Special = HEE_SPECIAL_WRITE_IN_EEPROM | HEE_SPECIAL_CHECKSUM | HEE_SPECIAL_COPY;
}  // namespace

// Sections 1, 2, 5 and 6 have an image but no constant default, and SpecialDefault must have a
// case for each of them. Section 18 is the one without k_Ram, so its flash copy comes straight
// from the constant. Section 0 has no flash sector and gets its defaults in RAM only.
const t_hee_SectionInformation v_hee_SectionInformation[HEE_NB_SECTIONS] = {
    {s_hee_DefaultAddrParam.data(), HEE_RAM_DEFAULT_ONLY_IF_CORRUPTED, k_Ram, 0},
    {nullptr, 0, k_Ram, 0},
    {nullptr, HEE_SPECIAL_WRITE_IN_EEPROM, k_Ram, 0},
    {s_hee_DefaultBatParam.data(), 0, k_Ram, 0},
    {s_hee_DefaultAudioParam.data(), 0, k_Ram, 0},
    {nullptr, 0, k_Ram, 0},
    {nullptr, 0, k_Ram, 0},
    {s_hee_DefaultSetupParam.data(), 0, k_Ram, 0},
    {s_hee_DefaultSecurityParam.data(), 0, k_Ram, 0},
    {s_hee_DefaultHotKeyParam.data(), 0, k_Ram, 0},
    {s_hee_DefaultMelodyParam.data(), 0, k_Ram, 0},
    {s_hee_DefaultCBParam.data(), 0, k_Ram, 0},
    {nullptr, k_Special, k_Ram, 0},
    {s_hee_DefaultTrace.data(), 0, k_Ram, 0},
    {nullptr, k_Special, k_Ram, 0},
    {s_hee_DefaultSettingParam.data(), 0, k_Ram, 0},
    {s_hee_DefaultKbdParam.data(), 0, k_Ram, 0},
    {s_hee_DefaultDataParam.data(), 0, k_Ram, 0},
    {s_hee_DefaultRadioPattern.data(), 0, 0, 0},
    {s_hee_DefaultWapDataParam.data(), 0, k_Ram, 0},
    {s_hee_DefaultWapEncryptedDataParam.data(), 0, k_Ram, 0},
    {s_hee_DefaultGprsAppliParam.data(), 0, k_Ram, 0},
    {s_hee_DefaultGprsStackParam.data(), 0, k_Ram, 0},
    {s_hee_DefaultProductionParam.data(), 0, k_Ram, 0},
    {s_hee_DefaultBaRangeParam.data(), 0, k_Ram, 0},
    {s_hee_DefaultOrganizerAlarmEtcParam.data(), 0, k_Ram, 0},
    {s_hee_DefaultOrganizerCallParam.data(), 0, k_Ram, 0},
    {s_hee_DefaultCallNameParam.data(), 0, k_Ram, 0},
    {s_hee_DefaultCallRecordParam.data(), 0, k_Ram, 0},
};

// ---- Flash sectors -----------------------------------------------------------

const t_dfd_Sector a_AddressSector[HFD_NB_PHYSICAL_SECTORS] = {
    {0x7A0000, 0}, {0x7B0000, 0}, {0x7C0000, 0}, {0x7D0000, 0}, {0x7E0000, 0}};
// There are four logical sectors, against five physical addresses in the table above, which lie
// 0x10000 apart.
const u8 a_SectorType[HFD_NB_LOGICAL_SECTORS] = {0, 0, 0, 0};
const u8 a_SectorVersion[HFD_NB_LOGICAL_SECTORS] = {4, 4, 4, 4};

namespace {
// Section numbers kept in each logical sector. One copy of all sections in the list, plus their
// links, has to fit in a sector, with space left for appended updates: this list needs 2648 + 3128
// + 7848 + 4228 + 3248 = 21100 bytes before links.
constexpr u8 k_Sector0[] = {12, 27, 11, 25, 28};
constexpr u8 k_Sector1[] = {1, 2, 3, 5, 23};
constexpr u8 k_Sector2[] = {9, 10, 13, 14, 4, 17, 24, 20, 19, 21, 22};
constexpr u8 k_Sector3[] = {15, 6, 7, 16, 18, 26, 8};
}  // namespace

// sizeof gives the number of sections only because the lists are of type u8; a wider element type
// would need a division.
const t_hfd_SectionList a_SectionInSector[HFD_NB_LOGICAL_SECTORS] = {
    {k_Sector0, sizeof k_Sector0},
    {k_Sector1, sizeof k_Sector1},
    {k_Sector2, sizeof k_Sector2},
    {k_Sector3, sizeof k_Sector3},
};

// The inverse of the lists above, and equal to the sector column of a_hee_Sections; moving a
// section means changing all three. 255 marks section 0, which is in none of the lists.
const u8 a_SectionToSector[HEE_NB_SECTIONS] = {255, 1, 1, 1, 2, 1, 3, 3, 3, 2, 2, 0, 0, 2, 2,
                                               3,   3, 2, 3, 2, 2, 2, 2, 1, 2, 0, 3, 0, 0};

// ---- Factory-test indexes ----------------------------------------------------

const u16 a_ConvEmbPCIndex[HFD_NB_TAT_INDEX] = {
    0x0200, 0x0500, 0x1000, 0x0D00, 0xFFFF, 0x0900, 0xFFFF, 0xFFFF, 0x0400, 0x0300,
    0x0600, 0xFFFF, 0x0700, 0x0F00, 0x0000, 0xFFFF, 0xFFFF, 0x0E00, 0x0100, 0x1200,
    0x0C00, 0x0A00, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x1300, 0x1400,
    0x1100, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0x1500, 0x1600, 0x1700, 0x1800};
