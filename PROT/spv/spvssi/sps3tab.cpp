// Supplementary-services supervisor: the service-string grammar, field
// lengths, service codes, basic-service codes and CPHS reset codes.
#include "sps0int.h"

namespace {

// Presence values as Field applies them: M must be filled, O may be empty, F must be empty but
// still takes up a place between stars.
constexpr u8 M = SPS_MANDATORY, O = SPS_OPTIONAL, F = SPS_FORBIDDEN;
// Skipped by parser and builder alike, without using up an element.
constexpr t_sps_FieldRule NO = {SPS_NONE_FIELD, 0};
constexpr t_sps_FieldRule Number(u8 p) { return {SPS_F_NUMBER, p}; }
constexpr t_sps_FieldRule Bs(u8 p) { return {SPS_F_BASIC_SERVICE, p}; }
constexpr t_sps_FieldRule Time(u8 p) { return {SPS_F_NO_REPLY_TIME, p}; }
constexpr t_sps_FieldRule Pw(u8 p) { return {SPS_F_PASSWORD, p}; }

// All three are optional, so "**03#" parses; the order is that of the elements in the string.
#define SPS_PASSWORDS {{SPS_F_PASSWORD, O}, {SPS_F_NEW_PASSWORD, O}, {SPS_F_NEW_PASSWORD_AGAIN, O}}
// The 255 entry closes the list for EntryOf and here also carries rules, because the service code
// may be left out.
const t_sps_CodeEntry ka_Password[] = {
    {0x92, SPS_PASSWORDS}, {0x93, SPS_PASSWORDS}, {0x94, SPS_PASSWORDS}, {0x9A, SPS_PASSWORDS},
    {0x9B, SPS_PASSWORDS}, {0x90, SPS_PASSWORDS}, {0x91, SPS_PASSWORDS}, {0x99, SPS_PASSWORDS},
    {255, SPS_PASSWORDS},
};
#undef SPS_PASSWORDS

// The number is mandatory, and a time is allowed for three codes only: "**61*123**20#" gives
// number 123, no basic service and time 20, while the same with "21" is refused.
const t_sps_CodeEntry ka_Registration[] = {
    {0x21, {Number(M), Bs(O), Time(F)}}, {0x29, {Number(M), Bs(O), Time(F)}}, {0x2B, {Number(M), Bs(O), Time(F)}},
    {0x2A, {Number(M), Bs(O), Time(O)}}, {0x20, {Number(M), Bs(O), Time(O)}}, {0x28, {Number(M), Bs(O), Time(O)}},
    {255, {NO, NO, NO}},
};

// The empty number place comes first, so the basic service follows two stars, as in "##21**11#".
// For activation, this forbidden number makes "*21*123#" fail at first and be tried again as a
// registration.
#define SPS_FORWARDING(p)                                                                                  \
  {0x21, {Number(F), Bs(O), Time(F)}}, {0x29, {Number(F), Bs(O), Time(F)}}, {0x2A, {Number(F), Bs(O), Time(F)}}, \
      {0x2B, {Number(F), Bs(O), Time(F)}}, {0x20, {Number(F), Bs(O), Time(F)}},                           \
      {0x28, {Number(F), Bs(O), Time(F)}}

// Codes missing from this list cannot be erased and end in SPS_ERR_SS_CODE.
const t_sps_CodeEntry ka_Erasure[] = {SPS_FORWARDING(), {255, {NO, NO, NO}}};

// Barring codes keep an empty password place, so "*#33**11#" asks about service 11. Codes 0x11 to
// 0x14 take no further elements.
const t_sps_CodeEntry ka_Interrogation[] = {
    SPS_FORWARDING(),
    {0x41, {Bs(O), NO, NO}},
    {0x92, {Pw(F), Bs(O), NO}}, {0x93, {Pw(F), Bs(O), NO}}, {0x94, {Pw(F), Bs(O), NO}}, {0x9A, {Pw(F), Bs(O), NO}},
    {0x9B, {Pw(F), Bs(O), NO}},
    {0x11, {NO, NO, NO}}, {0x12, {NO, NO, NO}}, {0x13, {NO, NO, NO}}, {0x14, {NO, NO, NO}},
    {255, {NO, NO, NO}},
};

// Shared by the "*" and "#" rows: "*33*1234*11#" gives password 1234 and service 11.
const t_sps_CodeEntry ka_ActivationDeactivation[] = {
    SPS_FORWARDING(),
    {0x41, {Bs(O), NO, NO}},
    {0x92, {Pw(O), Bs(O), NO}}, {0x93, {Pw(O), Bs(O), NO}}, {0x94, {Pw(O), Bs(O), NO}}, {0x9A, {Pw(O), Bs(O), NO}},
    {0x9B, {Pw(O), Bs(O), NO}}, {0x90, {Pw(O), Bs(O), NO}}, {0x91, {Pw(O), Bs(O), NO}}, {0x99, {Pw(O), Bs(O), NO}},
    {255, {NO, NO, NO}},
};
#undef SPS_FORWARDING

}  // namespace

// Order matters because the first matching prefix is taken: "**03*" before "**", and both "**" and
// "*#" before "*". The password row must stay at index 0, which the parser uses directly for
// "**03#".
const t_sps_GsmStringFormat ar_sps_GsmStringFormat[SPS_NB_ROWS] = {
    {"**03*", SPS_OP_REGISTER_PASSWORD, O, {SPS_F_PASSWORD, SPS_F_NEW_PASSWORD, SPS_F_NEW_PASSWORD_AGAIN}, ka_Password},
    {"**", SPS_OP_REGISTER, M, {SPS_F_NUMBER, SPS_F_BASIC_SERVICE, SPS_F_NO_REPLY_TIME}, ka_Registration},
    {"##", SPS_OP_ERASE, M, {SPS_F_BASIC_SERVICE, SPS_NONE_FIELD, SPS_NONE_FIELD}, ka_Erasure},
    {"*#", SPS_OP_INTERROGATE, M, {SPS_F_BASIC_SERVICE, SPS_NONE_FIELD, SPS_NONE_FIELD}, ka_Interrogation},
    {"#", SPS_OP_DEACTIVATE, M, {SPS_F_PASSWORD, SPS_F_BASIC_SERVICE, SPS_NONE_FIELD}, ka_ActivationDeactivation},
    {"*", SPS_OP_ACTIVATE, M, {SPS_F_PASSWORD, SPS_F_BASIC_SERVICE, SPS_NONE_FIELD}, ka_ActivationDeactivation},
};

// Indexed by field constant: minimum length, maximum length and base error, to which Field adds 1
// or 2. The minimum does not apply to empty optional elements.
const t_sps_FieldLength ar_sps_FieldLength[SPS_NB_FIELDS] = {
    {0, 0, 0},
    {2, 3, SPS_ERR_SS_CODE},
    {2, 2, SPS_ERR_BASIC_SERVICE},
    {4, 4, SPS_ERR_PASSWORD},
    {4, 4, SPS_ERR_NEW_PASSWORD},
    {4, 4, SPS_ERR_NEW_PASSWORD_AGAIN},
    {2, 40, SPS_ERR_NUMBER},
    {1, 2, SPS_ERR_NO_REPLY_TIME},
    {1, 1, SPS_ERR_CCBS_INDEX},
};

// The empty text ends the searches and must stay last. Texts of two and three digits may share a
// beginning, since lengths are compared too.
const t_sps_SsCodeConversion ar_sps_SsCodeConversion[] = {
    {"30", 0x11},  {"31", 0x12},  {"76", 0x13},  {"77", 0x14},  {"21", 0x21},  {"67", 0x29},  {"62", 0x2B},
    {"61", 0x2A},  {"002", 0x20}, {"004", 0x28}, {"43", 0x41},  {"33", 0x92},  {"331", 0x93}, {"332", 0x94},
    {"35", 0x9A},  {"351", 0x9B}, {"330", 0x90}, {"333", 0x91}, {"353", 0x99}, {"", 0},
};

// Network code, then dialled number. Order decides duplicates: number 89 converts to 0xD1, and
// code 0x70 converts back to 12.
const t_sps_BasicServiceCode ar_sps_TeleBasicServiceCode[] = {
    {0x00, 10}, {0x10, 100}, {0x11, 11},  {0xD1, 89},  {0xD0, 89},  {0x12, 101}, {0x70, 12}, {0x60, 13}, {0x61, 102},
    {0x62, 103}, {0x63, 104}, {0x40, 14}, {0x50, 15}, {0x20, 16}, {0x21, 105}, {0x22, 106}, {0x80, 19}, {0x70, 18},
};
const u8 v_sps_NbTeleBasicServiceCode = sizeof ar_sps_TeleBasicServiceCode / sizeof ar_sps_TeleBasicServiceCode[0];

// Codes 0x20 and 0x28 occur twice; their two-digit numbers come first, so the reverse lookup
// returns those.
const t_sps_BasicServiceCode ar_sps_BearerBasicServiceCode[] = {
    {0x00, 20},  {0x60, 21},  {0x68, 22},  {0x58, 24},  {0x50, 25},  {0x28, 26},  {0x20, 27},  {0x78, 29},
    {0x10, 200}, {0x18, 201}, {0x20, 202}, {0x28, 203}, {0x30, 204}, {0x38, 205}, {0x40, 206}, {0x48, 207},
};
const u8 v_sps_NbBearerBasicServiceCode =
    sizeof ar_sps_BearerBasicServiceCode / sizeof ar_sps_BearerBasicServiceCode[0];

// Four digits padded with zeros, compared without the terminator. "0000" must stay first, as index
// 0 marks the automatic choice.
const char ar_sps_CphsLangResetFormat[][5] = {
    "0000", "0043", "0355", "0376", "0374", "0994", "0032", "0880", "0359", "0973", "0673", "0237", "0041",
    "0086", "0225", "0357", "0420", "0049", "0045", "0020", "0034", "0372", "0251", "0033", "0358", "0679",
    "0995", "0233", "0350", "0030", "0036", "0852", "0385", "0039", "0062", "0091", "0098", "0353", "0354",
    "0962", "0855", "0965", "0856", "0961", "0266", "0370", "0352", "0371", "0356", "0001", "0261", "0389",
    "0853", "0230", "0265", "0060", "0258", "0047", "0264", "0687", "0031", "0064", "0968", "0351", "0675",
    "0063", "0092", "0048", "0974", "0262", "0007", "0027", "0046", "0966", "0248", "0421", "0386", "0221",
    "0094", "0249", "0963", "0066", "0090", "0886", "0255", "0380", "0044", "0998", "0685", "0381", "0263",
};
// Count and loop index are both u8, so the table must stay below 256 rows.
const u8 v_sps_NbCphsLangReset = sizeof ar_sps_CphsLangResetFormat / sizeof ar_sps_CphsLangResetFormat[0];
