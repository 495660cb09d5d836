// Constant tables of the editor and engineering module: reply rows, the
// service texts and the test menus.
#include "ed0int.h"
#include "ed2text.h"
#include "tatman.h"

// Supplies the module's pages with tables read by number, and puts two range-checked lookups in
// front of the texts and the menus. A menu row holds text numbers instead of strings, so
// ed1_MenuTexts first fetches a row through ed2_Menu and then turns its title and items into
// strings through ed2_Text. The two service tables are exported as plain arrays, which
// ed1_BuildServiceList walks by index up to their ED_ counts. Position carries the meaning here,
// so inserting or moving an entry changes what the numbers behind it select.
t_ce ga_ed_cnf_err_tab[ED_NB_CNF_ERR] = {
    {ED_APPI_EDP_ACTIVATION_EXT_CNF, 0},   // 0 editor action
    {MATMAN_ACTION_OVR_RSP, 0},            // 1 engineering page
    {0, 0},                                // 2 stop refresh
    {0, 0},                                // 3 toolkit activity
    {0, 0},                                // 4 next display variant
    {MATMAN_ACTION_NOFRESH_RSP, 0},        // 5 page without refresh
    {MATMAN_ACTION_NOFRESH_RSP, 0},        // 6 row 126
    {ED_APPI_PAP_READ_LANGUAGE_CNF, 0},    // 7 language
};

namespace {

// A text's position is its number, and the ED_TX_ values must follow this order. The assertion
// below compares only the totals, so two swapped strings still compile and show up as wrong
// labels. New texts need their number at the same position.
constexpr const char* k_Texts[] = {
    "Test mode", "Version", "H/W test", "SIM Info.", "Band Selection", "Production",
    "H/W version", "S/W version", "IMEI",
    "Vib test", "Audio Settings", "LCD Contrast", "Battery info.",
    "Main LCD", "External LCD",
    "SST", "CPHS", "Phonebook", "EXT", "Short message", "Language", "IMSI", "No SIM",
    "Rx path", "Tx path", "Aurisel",
    "Tone adjust gain", "DSP eq.", "Key tone vol.", "Speech vol.", "Sidetone gain", "Speaker gain", "BAI eq.",
    "BAI analog gain", "Mic boost", "Mic gain", "Burst reduction filter",
    "Voice", "Keytone",
    "Normal", "Headset", "Int. loud spk.", "Melody speaker",
    "Vol. 1", "Vol. 2", "Vol. 3", "Vol. 4", "Vol. 5",
    "GPRS tool", "GPRS attach", "GPRS Detach", "MultiSClass 4", "MultiSClass 8", "MultiSClass 9", "MultiSClass 10",
    "GPRS Setting",
    "Manual attach", "Auto attach", "On",
    "Wrong length", "Access denied", "VC switch", "Text too long", "Message too long",
    "Emergency calls only",
    "Overall", "Preprocessor", "Linear EC", "Nonlinear EC", "Noise suppressor", "Postprocessor", "Voiceclarity",
    "nb_sample", "mode", "NLPP_gain", "NLPP_limit", "echo_path_delay",
    "NLMS_taps", "NLMS_mu", "ERL", "preset", "offset", "SD_thr_low",
    "SD_thr_high", "tail_length", "tail_decay", "gamma_e", "gamma_n",
    "noise_est", "atten_max", "CNG_level", "PP_gain", "PP_limit", "AGC_gain",
    "AGC_limit", "VC_gain", "VC_limit", "clipping", "sensitivity",
    "gain_lin_max",
};

// Each row gives the menu level, the title's text number, the item count and the items' text
// numbers. An item can be the title of a row one level deeper: ED_TX_LCD_CONTRAST is an item at
// level 2 and the title of a level 3 row. The count is kept by hand; if it exceeds the items
// written out, the rest are zero and read as text 0, "Test mode".
constexpr t_ed_Menu k_Menus[] = {
    {1, ED_TX_TEST_MODE, 5, {ED_TX_VERSION, ED_TX_HW_TEST, ED_TX_SIM_INFO, ED_TX_BAND, ED_TX_PRODUCTION}},
    {2, ED_TX_VERSION, 3, {ED_TX_HW_VERSION, ED_TX_SW_VERSION, ED_TX_IMEI}},
    {2, ED_TX_HW_TEST, 4, {ED_TX_VIB_TEST, ED_TX_AUDIO, ED_TX_LCD_CONTRAST, ED_TX_BATTERY}},
    {2, ED_TX_SIM_INFO, 7,
     {ED_TX_SST, ED_TX_CPHS, ED_TX_PHONEBOOK, ED_TX_EXT, ED_TX_SMS, ED_TX_LANGUAGE, ED_TX_IMSI}},
    {3, ED_TX_LCD_CONTRAST, 2, {ED_TX_MAIN_LCD, ED_TX_EXTERNAL_LCD}},
    {3, ED_TX_AUDIO, 3, {ED_TX_RX_PATH, ED_TX_TX_PATH, ED_TX_AURISEL}},
    {4, ED_TX_RX_PATH, 8,
     {ED_TX_TONE_GAIN, ED_TX_DSP_EQ, ED_TX_KEY_TONE, ED_TX_SPEECH_VOL, ED_TX_SIDETONE, ED_TX_SPK_GAIN, ED_TX_BAI_EQ,
      ED_TX_ANALOG}},
    {4, ED_TX_TX_PATH, 3, {ED_TX_MIC_BOOST, ED_TX_MIC_GAIN, ED_TX_BR_FILTER}},
    {5, ED_TX_KEY_TONE, 3, {ED_TX_NORMAL, ED_TX_HEADSET, ED_TX_LOUD}},
    {5, ED_TX_SPEECH_VOL, 3, {ED_TX_NORMAL, ED_TX_HEADSET, ED_TX_LOUD}},
    {5, ED_TX_ANALOG, 2, {ED_TX_VOICE, ED_TX_KEYTONE}},
    {1, ED_TX_GPRS_TOOL, 7,
     {ED_TX_ATTACH, ED_TX_DETACH, ED_TX_MS4, ED_TX_MS8, ED_TX_MS9, ED_TX_MS10, ED_TX_GPRS_SETTING}},
    {2, ED_TX_GPRS_SETTING, 2, {ED_TX_MANUAL_ATTACH, ED_TX_AUTO_ATTACH}},
    {4, ED_TX_AURISEL, 7,
     {ED_TX_AS_OVERALL, ED_TX_AS_PRE, ED_TX_AS_LEC, ED_TX_AS_NLEC, ED_TX_AS_NS, ED_TX_AS_POST, ED_TX_AS_VC}},
    {5, ED_TX_AS_OVERALL, 3, {ED_TX_AS_NB_SAMPLE, ED_TX_AS_MODE, ED_TX_SWITCH}},
    {5, ED_TX_AS_PRE, 2, {ED_TX_AS_NLPP_GAIN, ED_TX_AS_NLPP_LIMIT}},
    {5, ED_TX_AS_LEC, 4, {ED_TX_AS_ECHO_DELAY, ED_TX_AS_NLMS_TAPS, ED_TX_AS_NLMS_MU, ED_TX_AS_ERL}},
    {5, ED_TX_AS_NLEC, 6,
     {ED_TX_AS_PRESET, ED_TX_AS_OFFSET, ED_TX_AS_SD_LOW, ED_TX_AS_SD_HIGH, ED_TX_AS_TAIL_LEN, ED_TX_AS_TAIL_DECAY}},
    {5, ED_TX_AS_NS, 5, {ED_TX_AS_GAMMA_E, ED_TX_AS_GAMMA_N, ED_TX_AS_NOISE_EST, ED_TX_AS_ATTEN, ED_TX_AS_CNG}},
    {5, ED_TX_AS_POST, 4, {ED_TX_AS_PP_GAIN, ED_TX_AS_PP_LIMIT, ED_TX_AS_AGC_GAIN, ED_TX_AS_AGC_LIMIT}},
    {5, ED_TX_AS_VC, 5,
     {ED_TX_AS_VC_GAIN, ED_TX_AS_VC_LIMIT, ED_TX_AS_CLIPPING, ED_TX_AS_SENSITIVITY, ED_TX_AS_GAIN_MAX}},
    {6, ED_TX_AS_GAIN_MAX, 2, {ED_TX_NORMAL, ED_TX_HEADSET}},
};

// ed2_Text checks its argument against ED_NB_TEXTS and not against the array, so the two must
// agree or the check would let a read run past the end.
static_assert(sizeof k_Texts / sizeof k_Texts[0] == ED_NB_TEXTS, "a text for every number");
// The same tie for ed2_Menu, whose bound is ED_NB_MENUS.
static_assert(sizeof k_Menus / sizeof k_Menus[0] == ED_NB_MENUS, "a menu for every number");

}  // namespace

// Entry n names service n + 1, so "ADN" at index 1 is service 2 and "SPN" at index 16 is service
// 17. A null entry keeps the place of a service without a name, and the list shows it as "[?]".
// Removing one would shift the names after it onto the wrong status bits.
const char* const ka_ed_SstNames[ED_SST_SERVICES] = {
    "CHV1 disable", "ADN", "FDN", "SMS", "AoC", "CCP", "PLMN selector", nullptr, "MSISDN", "EXT1",
    "EXT2", "SMS parameters", "LND", "CBMI", "GID1", "GID2", "SPN", "SDN", "EXT3", nullptr,
    "VGCS GID list", "VBS GID list", "eMLPP", "eMLPP auto answer", "SMS-CB download", "SMS-PP download",
    "Menu selection", "Call control", "Proactive SIM", "CBMIR", "BDN", "EXT4", "DCK", "CNL", "SMSR", "NIA",
    "MO-SMS control", "GPRS", "Image", "SoLSA", "USSD in call ctrl", "RUN AT COMMAND", "User PLMN AcT",
    "Operator PLMN AcT", "HPLMN AcT", "CPBCCH", "Investigation scan", "ECCP", "MExE", nullptr,
};

// Name, service group and a one-bit mask within that group; the last two go to pap1_1GetCspTable.
// "CW" is group 4, mask 64. Unlike the SIM table, each row needs a name, because the list builder
// passes it to the formatter without a null test.
const t_ed_CspService ka_ed_CspServices[ED_CSP_SERVICES] = {
    {"CFU", 1, 128},           {"CFB", 1, 64},           {"CFNRy", 1, 32},        {"CFNRc", 1, 16},
    {"CT", 1, 8},              {"BOAC", 2, 128},         {"BOIC", 2, 64},         {"BOIC exHC", 2, 32},
    {"BAIC", 2, 16},           {"BIC Roam", 2, 8},       {"MPTY", 3, 128},        {"CUG", 3, 64},
    {"AoC", 3, 32},            {"Pref. GUG", 3, 16},     {"CUG OA", 3, 8},        {"HOLD", 4, 128},
    {"CW", 4, 64},             {"CCBS", 4, 32},          {"SM/MT", 5, 128},       {"SM/MO", 5, 64},
    {"SM/CB", 5, 32},          {"Reply Path", 5, 16},    {"Del. Conf", 5, 8},     {"Protocol ID", 5, 4},
    {"Validity Period", 5, 2}, {"ALS", 6, 128},          {"CLIP", 8, 128},        {"COLR", 8, 32},
    {"COLP", 8, 16},           {"MCI", 8, 8},            {"CLI send", 8, 2},      {"CLI block", 8, 1},
    {"PLMN MODE", 0xC0, 128},  {"VPS", 0xC0, 64},        {"SM/MO PAGING", 0xC0, 32}, {"SM/MO EMAIL", 0xC0, 16},
    {"FAX", 0xC0, 8},          {"DATA", 0xC0, 4},        {"Language", 0xC0, 1},   {"Info Number", 0xD5, 128},
};

// A number past the table gives an empty string and not null, so callers can pass the result
// straight on as text.
const char* ed2_Text(u16 vp_Text) { return vp_Text < ED_NB_TEXTS ? k_Texts[vp_Text] : ""; }
// Null past the last row; ed1_MenuTexts tests for it and then leaves the menu untouched. The row
// is static and must not be released.
const t_ed_Menu* ed2_Menu(u16 vp_Menu) { return vp_Menu < ED_NB_MENUS ? &k_Menus[vp_Menu] : nullptr; }
