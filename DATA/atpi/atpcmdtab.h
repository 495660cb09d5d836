// The command table: one row per command with its name, most parameters,
// kinds, handler row and parameter descriptors; the rows the interpreter
// names, found by name when it is compiled.
#pragma once

#include "atp.h"

namespace atp_tab {
// The kinds column joins these short names with |, so each must be a bit of its own: S|R in row S0
// offers set and read but no test, while CIND has T|R and so no set form. A new kind needs its own
// free bit, or it would read as one of these three.
constexpr u8 S = ATP_KIND_SET, T = ATP_KIND_TEST, R = ATP_KIND_READ;

// Parameter descriptor: option, character set, maximum length.
constexpr t_atp_SupportedParamList P(u8 vp_Option, char vp_Set, u8 vp_Max) {
  // Turns the letter used in the rows into the stored set value: 'd' gives 1, 'p' gives 2 and 'x'
  // gives 4. The 't' of the rows has no branch and takes the final 0, as does any other letter, so
  // a new character set needs its own branch here before a row uses its letter.
  const u8 vl_Set = vp_Set == 'd' ? 1 : vp_Set == 'p' ? 2 : vp_Set == 'x' ? 4 : 0;
  // The values are matched to the members by position, so this order has to follow the declaration
  // of t_atp_SupportedParamList. The third member is 0 in each descriptor built here. For row B,
  // P(m, 'd', 2) becomes {ATP_PARAM_MANDATORY, 1, 0, 2}; for row D, P(o, 'p', 41) becomes
  // {ATP_PARAM_OPTIONAL, 2, 0, 41}.
  return {vp_Option, vl_Set, 0, vp_Max};
}
// First argument of P. In each row the mandatory parameters stand before the optional ones, as in
// CPROT with one mandatory and then two optional; keep that order when adding a row. Like S, T and
// R, these one-letter names stay inside atp_tab so that they do not leak into the files that
// include this header.
constexpr u8 o = ATP_PARAM_OPTIONAL, m = ATP_PARAM_MANDATORY;

// One row per command, in this order (the restricted set is a prefix, and
// traces give rows by number); the row count stands for no command.
inline constexpr t_atp_CommandList a_Rows[ATP_NB_COMMANDS] = {
    {"A", 0, S, 0, {}},  // 0
    {"B", 1, S, 1, {P(m, 'd', 2)}},  // 1
    {"D", 1, S, 2, {P(o, 'p', 41)}},  // 2
    {"D>", 2, S, 3, {P(m, 't', 50), P(o, 'd', 3)}},  // 3
    {"E", 1, S, 4, {P(o, 'd', 1)}},  // 4
    {"H", 1, S, 5, {P(o, 'd', 1)}},  // 5
    {"I", 1, S, 6, {P(o, 'd', 1)}},  // 6
    {"L", 1, S, 1, {P(m, 'd', 1)}},  // 7
    {"M", 1, S, 1, {P(m, 'd', 1)}},  // 8
    {"N", 1, S, 1, {P(m, 'd', 1)}},  // 9
    {"O", 1, S, 7, {P(o, 'd', 1)}},  // 10
    {"P", 0, S, 1, {}},  // 11
    {"Q", 1, S, 8, {P(o, 'd', 1)}},  // 12
    {"T", 1, S, 1, {}},  // 13
    {"S", 1, S|R, 9, {P(m, 'd', 3)}},  // 14
    {"S0", 1, S|R, 9, {P(m, 'd', 3)}},  // 15
    {"S1", 0, R, 9, {}},  // 16
    {"S2", 1, S|R, 9, {P(m, 'd', 3)}},  // 17
    {"S3", 1, S|R, 9, {P(m, 'd', 3)}},  // 18
    {"S4", 1, S|R, 9, {P(m, 'd', 3)}},  // 19
    {"S5", 1, S|R, 9, {P(m, 'd', 3)}},  // 20
    {"S6", 1, S, 1, {P(m, 'd', 3)}},  // 21
    {"S7", 1, S|R, 9, {P(m, 'd', 3)}},  // 22
    {"S8", 1, S|R, 9, {P(m, 'd', 3)}},  // 23
    {"S10", 1, S|R, 9, {P(m, 'd', 3)}},  // 24
    {"S11", 1, S, 1, {P(m, 'd', 3)}},  // 25
    {"V", 1, S, 10, {P(o, 'd', 1)}},  // 26
    {"W", 1, S, 11, {P(o, 'd', 1)}},  // 27
    {"X", 1, S, 12, {P(o, 'd', 1)}},  // 28
    {"Z", 1, S, 13, {P(o, 'd', 1)}},  // 29
    {"&C", 1, S, 14, {P(m, 'd', 1)}},  // 30
    {"&D", 1, S, 15, {P(m, 'd', 1)}},  // 31
    {"&F", 1, S, 16, {P(o, 'd', 1)}},  // 32
    {"&K", 1, S, 17, {P(o, 'd', 1)}},  // 33
    {"&S", 1, S, 1, {P(o, 'd', 1)}},  // 34
    {"&V", 1, S, 18, {P(o, 'd', 1)}},  // 35
    {"&W", 1, S, 19, {P(o, 'd', 1)}},  // 36
    {"KEY", 1, S, 20, {P(m, 'd', 8)}},  // 37
    {"SLEEP", 1, S, 21, {P(m, 'd', 1)}},  // 38
    {"TEST", 0, S, 22, {}},  // 39
    {"KEYTRACE", 1, S, 23, {P(m, 't', 20)}},  // 40
    {"CPROT", 3, S|T, 24, {P(m, 'd', 2), P(o, 't', 3), P(o, 'd', 2)}},  // 41
    {"BANDSEL", 1, S, 25, {P(m, 'd', 1)}},  // 42
    {"SWVER", 0, S, 26, {}},  // 43
    {"SOS", 0, S, 27, {}},  // 44
    {"CPIN", 2, S|T|R, 28, {P(m, 't', 16), P(o, 't', 8)}},  // 45
    {"CBC", 0, S|T, 29, {}},  // 46
    {"CBST", 3, S|T|R, 30, {P(o, 'd', 3), P(o, 'd', 1), P(o, 'd', 1)}},  // 47
    {"CCLK", 1, S|T|R, 31, {P(m, 't', 20)}},  // 48
    {"CEER", 0, S|T, 32, {}},  // 49
    {"CIMI", 0, S|T, 33, {}},  // 50
    {"CGMI", 0, S|T, 34, {}},  // 51
    {"CGMM", 0, S|T, 35, {}},  // 52
    {"CGMR", 0, S|T, 36, {}},  // 53
    {"CGSN", 0, S|T, 37, {}},  // 54
    {"CHUP", 0, S|T, 38, {}},  // 55
    {"CIND", 0, T|R, 39, {}},  // 56
    {"CMEC", 3, S|T|R, 40, {P(o, 'd', 1), P(o, 'd', 1), P(o, 'd', 1)}},  // 57
    {"CMEE", 1, S|T|R, 41, {P(o, 'd', 1)}},  // 58
    {"CMER", 5, S|T|R, 42, {P(o, 'd', 1), P(o, 'd', 1), P(o, 'd', 1), P(o, 'd', 1), P(o, 'd', 1)}},  // 59
    {"CMOD", 1, S|T|R, 43, {P(o, 'd', 1)}},  // 60
    {"CNUM", 0, S|T, 44, {}},  // 61
    {"COPS", 3, S|T|R, 45, {P(o, 'd', 1), P(o, 'd', 1), P(o, 't', 10)}},  // 62
    {"CPAS", 0, S|T, 46, {}},  // 63
    {"CPBF", 1, S|T, 47, {P(m, 't', 50)}},  // 64
    {"CPBR", 2, S|T, 47, {P(m, 'd', 3), P(o, 'd', 3)}},  // 65
    {"CPBS", 1, S|T|R, 48, {P(m, 't', 4)}},  // 66
    {"CPBW", 22, S|T, 47, {P(o, 'd', 3), P(o, 'p', 41), P(o, 'd', 3), P(o, 't', 50), P(o, 'p', 41), P(o, 'd', 3), P(o, 'p', 41), P(o, 'd', 3), P(o, 'p', 41), P(o, 'd', 3), P(o, 'p', 41), P(o, 'd', 3), P(o, 't', 50), P(o, 't', 50), P(o, 't', 101), P(o, 'd', 3), P(o, 'd', 3), P(o, 'd', 3), P(o, 'd', 3), P(o, 'd', 3), P(o, 't', 44), P(o, 't', 44)}},  // 67
    {"CR", 1, S|T|R, 49, {P(o, 'd', 1)}},  // 68
    {"CRC", 1, S|T|R, 50, {P(o, 'd', 1)}},  // 69
    {"CREG", 1, S|T|R, 51, {P(o, 'd', 1)}},  // 70
    {"CRLP", 6, S|T|R, 52, {P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 3), P(o, 'd', 3), P(o, 'd', 2)}},  // 71
    {"CSCS", 1, S|T|R, 53, {P(o, 't', 4)}},  // 72
    {"CSQ", 0, S|T, 54, {}},  // 73
    {"CSTA", 1, S|T|R, 55, {P(o, 'd', 3)}},  // 74
    {"CMGD", 1, S|T, 56, {P(m, 'd', 3)}},  // 75
    {"CMGF", 1, S|T|R, 57, {P(o, 'd', 1)}},  // 76
    {"CMGL", 1, S|T, 58, {P(o, 'x', 10)}},  // 77
    {"CMGR", 1, S|T, 59, {P(m, 'd', 3)}},  // 78
    {"CMGS", 2, S|T, 60, {P(m, 'x', 21), P(o, 'd', 3)}},  // 79
    {"CMGW", 3, S|T, 60, {P(o, 'x', 21), P(o, 'd', 3), P(o, 'x', 10)}},  // 80
    {"CMSS", 3, S|T, 61, {P(m, 'd', 3), P(o, 'x', 21), P(o, 'd', 3)}},  // 81
    {"CNMI", 5, S|T|R, 62, {P(o, 'd', 1), P(o, 'd', 1), P(o, 'd', 1), P(o, 'd', 1), P(o, 'd', 1)}},  // 82
    {"CRES", 1, S|T, 63, {P(o, 'd', 3)}},  // 83
    {"CPMS", 3, S|T|R, 64, {P(m, 't', 2), P(o, 't', 2), P(o, 't', 2)}},  // 84
    {"CSAS", 1, S|T, 63, {P(o, 'd', 3)}},  // 85
    {"CSCA", 2, S|T|R, 65, {P(o, 'p', 21), P(o, 'd', 3)}},  // 86
    {"CSDH", 1, S|T|R, 66, {P(o, 'd', 1)}},  // 87
    {"CSMP", 4, S|T|R, 67, {P(o, 'd', 3), P(o, 'x', 20), P(o, 'd', 3), P(o, 'd', 3)}},  // 88
    {"CSMS", 1, S|T|R, 68, {P(m, 'd', 1)}},  // 89
    {"GCAP", 0, S, 69, {}},  // 90
    {"GMI", 0, S|T, 34, {}},  // 91
    {"GMM", 0, S|T, 35, {}},  // 92
    {"GMR", 0, S|T, 36, {}},  // 93
    {"GSN", 0, S|T, 37, {}},  // 94
    {"ICF", 2, S|T|R, 70, {P(o, 'd', 1), P(o, 'd', 1)}},  // 95
    {"IFC", 2, S|T|R, 71, {P(o, 'd', 1), P(o, 'd', 1)}},  // 96
    {"IPR", 1, S|T|R, 72, {P(m, 'd', 6)}},  // 97
    {"FCLASS", 1, S|T|R, 73, {P(m, 'd', 1)}},  // 98
    {"#CLS", 1, S|T|R, 73, {P(m, 'd', 1)}},  // 99
    {"FMI", 0, S|T, 34, {}},  // 100
    {"FMM", 0, S|T, 35, {}},  // 101
    {"FMR", 0, S|T, 36, {}},  // 102
    {"FRH", 0, T|R, 74, {}},  // 103
    {"FRM", 0, T|R, 75, {}},  // 104
    {"FTH", 0, T|R, 74, {}},  // 105
    {"FTM", 0, T|R, 75, {}},  // 106
    {"CGQREQ", 6, S|T|R, 76, {P(o, 'd', 2), P(o, 'd', 1), P(o, 'd', 1), P(o, 'd', 1), P(o, 'd', 2), P(o, 'd', 2)}},  // 107
    {"CGQMIN", 6, S|T|R, 76, {P(o, 'd', 2), P(o, 'd', 1), P(o, 'd', 1), P(o, 'd', 1), P(o, 'd', 2), P(o, 'd', 2)}},  // 108
    {"CGDCONT", 6, S|T|R, 77, {P(o, 'd', 2), P(o, 't', 5), P(o, 't', 100), P(o, 't', 15), P(o, 'd', 1), P(o, 'd', 1)}},  // 109
    {"CGACT", 6, S|T|R, 78, {P(o, 'd', 1), P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 2)}},  // 110
    {"CGDATA", 3, S|T, 79, {P(o, 't', 6), P(o, 'd', 2), P(o, 'd', 2)}},  // 111
    {"CGPADDR", 6, S|T, 80, {P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 2)}},  // 112
    {"CGSMS", 1, S|T|R, 81, {P(m, 'd', 1)}},  // 113
    {"CGCLASS", 1, S|T|R, 82, {P(m, 't', 2)}},  // 114
    {"CGATT", 1, S|T|R, 83, {P(m, 'd', 1)}},  // 115
    {"CGREG", 1, S|T|R, 84, {P(o, 'd', 1)}},  // 116
    {"GPRSCELL", 1, S|R, 85, {P(m, 'd', 3)}},  // 117
    {"INFO", 0, S, 86, {}},  // 118
    {"SCXR", 1, S|T|R, 87, {P(m, 'd', 3)}},  // 119
    {"SCXW", 16, S, 88, {P(o, 'd', 3), P(o, 'd', 3), P(o, 'd', 3), P(o, 'd', 4), P(o, 'd', 1), P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 1), P(o, 'd', 3), P(o, 'd', 3), P(o, 'd', 3), P(o, 'd', 4), P(o, 'd', 1), P(o, 'd', 3), P(o, 'd', 3), P(o, 't', 199)}},  // 120
    {"SCXD", 1, S, 89, {P(m, 'd', 3)}},  // 121
    {"TOXR", 1, S|T|R, 90, {P(m, 'd', 3)}},  // 122
    {"TOXW", 27, S, 91, {P(o, 'd', 1), P(o, 'd', 1), P(o, 'd', 1), P(o, 'd', 1), P(o, 'd', 1), P(o, 'd', 1), P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 4), P(o, 'd', 1), P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 1), P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 4), P(o, 'd', 1), P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 1), P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 4), P(o, 'd', 1), P(o, 'd', 2), P(o, 'd', 2), P(o, 't', 199)}},  // 123
    {"TOXD", 1, S, 92, {P(m, 'd', 3)}},  // 124
    {"ANXR", 1, S|T|R, 93, {P(m, 'd', 3)}},  // 125
    {"ANXW", 13, S, 94, {P(o, 'd', 1), P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 4), P(o, 'd', 1), P(o, 'd', 1), P(o, 'd', 3), P(o, 'd', 2), P(o, 'd', 4), P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 3), P(o, 't', 199)}},  // 126
    {"ANXD", 1, S, 95, {P(m, 'd', 3)}},  // 127
    {"RCXR", 1, S|T|R, 96, {P(m, 'd', 3)}},  // 128
    {"RCXW", 18, S, 97, {P(o, 'd', 1), P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 4), P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 1), P(o, 'd', 1), P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 4), P(o, 'd', 2), P(o, 'd', 2), P(o, 'd', 2), P(o, 'p', 41), P(o, 't', 199), P(o, 't', 199)}},  // 129
    {"RCXD", 1, S, 98, {P(m, 'd', 3)}},  // 130
    {"LOXR", 2, S|T|R, 99, {P(m, 'd', 3), P(m, 'd', 3)}},  // 131
    {"LOXD", 2, S, 100, {P(m, 'd', 3), P(m, 'd', 3)}},  // 132
    {"LOXE", 1, S, 101, {P(m, 'd', 1)}},  // 133
    {"LOXT", 0, S, 102, {}},  // 134
    {"LOXC", 0, S, 103, {}},  // 135
    {"FSIF", 0, S, 104, {}},  // 136
    {"FSCD", 1, S|T|R, 105, {P(o, 't', 199)}},  // 137
    {"FSDI", 1, S, 106, {P(o, 't', 199)}},  // 138
    {"FSDL", 1, S, 107, {P(o, 't', 199)}},  // 139
    {"FSFE", 2, S, 108, {P(o, 'd', 4), P(o, 't', 199)}},  // 140
    {"FSFR", 2, S, 109, {P(o, 'd', 4), P(o, 't', 199)}},  // 141
    {"FSFW", 6, S, 110, {P(o, 'd', 4), P(o, 't', 199), P(o, 't', 199), P(o, 't', 199), P(o, 'd', 16), P(o, 'd', 32)}},  // 142
    {"FSSL", 5, S, 111, {P(o, 'd', 4), P(o, 't', 199), P(o, 't', 2), P(o, 't', 2), P(o, 't', 199)}},  // 143
    {"FSCI", 1, S, 112, {P(o, 't', 199)}},  // 144
    {"TRACE", 0, S, 113, {}},  // 145
    {"BLOCKING", 0, S, 114, {}},  // 146
    {"BLTON", 0, S, 115, {}},  // 147
    {"BLTOFF", 0, S, 116, {}},  // 148
    {"KYDON", 0, S, 117, {}},  // 149
    {"KYDOFF", 0, S, 118, {}},  // 150
    {"VIBON", 0, S, 119, {}},  // 151
    {"VIBOFF", 0, S, 120, {}},  // 152
    {"TSMDON", 0, S, 121, {}},  // 153
    {"TSMDOFF", 0, S, 122, {}},  // 154
    {"SIMPTST", 1, S, 123, {P(m, 'd', 1)}},  // 155
    {"IMEINUM", 0, S, 124, {}},  // 156
    {"KEYCHKON", 0, S, 125, {}},  // 157
    {"KEYCHKOFF", 0, S, 126, {}},  // 158
    {"BLUETH", 0, S, 127, {}},  // 159
};
}  // namespace atp_tab

// A reference, not a copy: it names the same array outside the namespace and keeps its size in the
// type. The index into it is the command number, which differs from the handler row stored in each
// entry: CGMI, GMI and FMI are rows 51, 91 and 100 but share handler row 34. Inserting a command
// therefore shifts the numbers of those after it but leaves their handler rows as they are. It
// must not split the groups defined by position, which are the rows up to CPIN and the run from
// CMGD to CSMS.
inline constexpr const auto& a_atp_CommandList = atp_tab::a_Rows;

// The row of a name; the row count when there is none.
constexpr bool atp_SameName(const char* pp_A, const char* pp_B) {
  while (*pp_A != 0 && *pp_A == *pp_B) ++pp_A, ++pp_B;
  // The loop stops at the first difference or at the end of the first name, so the names are equal
  // only if both stand on their terminator here. For "D" against "D>" it stops after one step with
  // 0 against '>', which gives false; a name that is just the start of another does not match.
  // Neither string is read past its end, but both must be non-null and terminated. Upper and lower
  // case count as different.
  return *pp_A == *pp_B;
}
// Being consteval, this can be called only with a name known at compile time, and the search
// leaves no work for run time; text received while running needs another lookup. The name must be
// spelled as in the table, without a leading plus sign: "CPIN" gives 45, while "+CPIN" finds
// nothing.
consteval u8 atp_RowOf(const char* pp_Name) {
  // Searches from row 0 and returns the first match, so if a name stood in the table twice, the
  // later row would never be found. The u8 counter can reach the bound of 160 rows. With a row
  // count above 255 it would wrap to 0 before the loop ended, so both the counter and the return
  // type would have to be widened first.
  for (u8 k = 0; k < ATP_NB_COMMANDS; ++k)
    if (atp_SameName(a_atp_CommandList[k].p_Command, pp_Name)) return k;
  // One past the last valid index, so this result must not be used to index the table. A miss does
  // not stop the build by itself; the assertion on the named rows below does that.
  return ATP_NB_COMMANDS;
}

// The rows the interpreter treats apart.
inline constexpr u8 ATP_ROW_A = atp_RowOf("A"), ATP_ROW_D = atp_RowOf("D"), ATP_ROW_DIR = atp_RowOf("D>"),
                    ATP_ROW_H = atp_RowOf("H"), ATP_ROW_O = atp_RowOf("O"), ATP_ROW_CPIN = atp_RowOf("CPIN"),
                    ATP_ROW_CPROT = atp_RowOf("CPROT"), ATP_ROW_CHUP = atp_RowOf("CHUP"),
                    ATP_ROW_CMGD = atp_RowOf("CMGD"), ATP_ROW_CMGL = atp_RowOf("CMGL"),
                    ATP_ROW_CMGW = atp_RowOf("CMGW"), ATP_ROW_CRES = atp_RowOf("CRES"),
                    ATP_ROW_CSAS = atp_RowOf("CSAS"), ATP_ROW_CSMS = atp_RowOf("CSMS"),
                    ATP_ROW_CGQREQ = atp_RowOf("CGQREQ"), ATP_ROW_CGQMIN = atp_RowOf("CGQMIN"),
                    ATP_ROW_CGDCONT = atp_RowOf("CGDCONT"), ATP_ROW_CGACT = atp_RowOf("CGACT"),
                    ATP_ROW_CGDATA = atp_RowOf("CGDATA"), ATP_ROW_CGPADDR = atp_RowOf("CGPADDR"),
                    ATP_ROW_CGSMS = atp_RowOf("CGSMS"), ATP_ROW_CGCLASS = atp_RowOf("CGCLASS"),
                    ATP_ROW_CGATT = atp_RowOf("CGATT"), ATP_ROW_CGREG = atp_RowOf("CGREG");
// The compiler rejects too many rows but accepts too few, filling the rest of the array with empty
// entries whose name is null. As rows fill from the front, looking at the last one is enough:
// raising ATP_NB_COMMANDS to 161 without adding a row leaves entry 160 empty and fails here. The
// order of the rows is not checked.
static_assert(a_atp_CommandList[ATP_NB_COMMANDS - 1].p_Command != nullptr, "a row is missing");
// A name that is not found yields ATP_NB_COMMANDS, which fails the comparison with itself. Without
// this check a renamed CSMS would give 160, and atp_IsSmsRow would accept each row from 75 to the
// end instead of stopping at 89; a renamed CPIN would make ATP_RESTRICTED_ROWS 161, beyond the
// table, instead of 46. Add each new ATP_ROW_ constant here as well.
static_assert(ATP_ROW_A < ATP_NB_COMMANDS && ATP_ROW_D < ATP_NB_COMMANDS && ATP_ROW_DIR < ATP_NB_COMMANDS &&
              ATP_ROW_H < ATP_NB_COMMANDS && ATP_ROW_O < ATP_NB_COMMANDS && ATP_ROW_CPIN < ATP_NB_COMMANDS &&
              ATP_ROW_CPROT < ATP_NB_COMMANDS && ATP_ROW_CHUP < ATP_NB_COMMANDS && ATP_ROW_CMGD < ATP_NB_COMMANDS &&
              ATP_ROW_CMGL < ATP_NB_COMMANDS && ATP_ROW_CMGW < ATP_NB_COMMANDS && ATP_ROW_CRES < ATP_NB_COMMANDS &&
              ATP_ROW_CSAS < ATP_NB_COMMANDS && ATP_ROW_CSMS < ATP_NB_COMMANDS && ATP_ROW_CGQREQ < ATP_NB_COMMANDS &&
              ATP_ROW_CGQMIN < ATP_NB_COMMANDS && ATP_ROW_CGDCONT < ATP_NB_COMMANDS &&
              ATP_ROW_CGACT < ATP_NB_COMMANDS && ATP_ROW_CGDATA < ATP_NB_COMMANDS &&
              ATP_ROW_CGPADDR < ATP_NB_COMMANDS && ATP_ROW_CGSMS < ATP_NB_COMMANDS &&
              ATP_ROW_CGCLASS < ATP_NB_COMMANDS && ATP_ROW_CGATT < ATP_NB_COMMANDS && ATP_ROW_CGREG < ATP_NB_COMMANDS,
              "a row the interpreter names is missing");

// Before the SIM is ready only the rows up to CPIN are looked up.
inline constexpr u8 ATP_RESTRICTED_ROWS = ATP_ROW_CPIN + 1;

// The short-message commands, CMGD to CSMS: the rows an extended command
// does not answer with +CME ERROR: 3.
constexpr bool atp_IsSmsRow(u8 vp_Row) { return vp_Row >= ATP_ROW_CMGD && vp_Row <= ATP_ROW_CSMS; }

// The set commands that run with no parameter although their row has some.
constexpr bool atp_RunsWithoutParams(u8 vp_Row) {
  // These are listed one by one because the table cannot tell them apart: all their parameters are
  // optional, but so is that of CSCS, which is not included. Comparing with the named rows keeps
  // the list right when rows move, unlike the range test in atp_IsSmsRow. A command whose row has
  // no parameters, such as CHUP, gives false here, as does the value for no command, so the caller
  // has to consider the row's parameter count too.
  return vp_Row == ATP_ROW_CMGL || vp_Row == ATP_ROW_CSAS || vp_Row == ATP_ROW_CRES || vp_Row == ATP_ROW_CMGW ||
         vp_Row == ATP_ROW_CGDATA || vp_Row == ATP_ROW_CGPADDR;
}
