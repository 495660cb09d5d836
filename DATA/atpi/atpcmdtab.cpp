// The command table: names, most parameters, kinds, handlers and parameter
// descriptors; and the handler table by function index.
#include "atp9int.h"
#include "atp9sms.h"

namespace {
// The kinds are or'ed together in the third column of a row, so the three values must stay
// separate bits. The bits are finer than the handler table: S1 allows a read alone although its
// function index 9, shared with the other S registers, also has a set handler. The reverse does
// not occur: each bit set in a row has a non-null handler in the matching slot of its
// as_atp_Function entry. Setting a further bit on a row therefore means filling that slot first.
constexpr u8 S = ATP_KIND_SET, T = ATP_KIND_TEST, R = ATP_KIND_READ;

// Parameter descriptor: option, character set, maximum length.
constexpr t_atp_SupportedParamList P(u8 vp_Option, char vp_Set, u8 vp_Max) {
  // The letters become 'd' 1, 'p' 2 and 'x' 4. Anything else gives 0, which is how the 't' of the
  // table is handled, so a mistyped letter compiles without complaint and gives the same
  // descriptor as 't'. For example P(o, 'p', 41) gives {ATP_PARAM_OPTIONAL, 2, 0, 41}. The maximum
  // is held in a u8, so a descriptor cannot state more than 255; the largest in the table is 199.
  const u8 vl_Set = vp_Set == 'd' ? 1 : vp_Set == 'p' ? 2 : vp_Set == 'x' ? 4 : 0;
  return {vp_Option, vl_Set, 0, vp_Max};
}
// First argument of P, in lower case to stand apart from the kind letters; o is the letter and not
// a zero. Rows list their mandatory parameters first, so no m follows an o: CPIN has m then o,
// LOXR has m twice. A new parameter that keeps this order goes at the end as o, which also leaves
// the positions of the earlier parameters unchanged.
constexpr u8 o = ATP_PARAM_OPTIONAL, m = ATP_PARAM_MANDATORY;
}  // namespace

// The fourth column is an index into as_atp_Function, and several names may share it: CGMI, GMI
// and FMI all use 34, while CPBF, CPBR and CPBW use 47 with different descriptors. The k-th
// descriptor describes the parameter handlers read as Param(k), so for CMGS parameter 0 is 'x' up
// to 21 and parameter 1 is 'd' up to 3. The second column is typed by hand, not counted from the
// descriptors, so a new parameter changes both. Rows beyond ATP_NB_COMMANDS do not compile; too
// few would leave zeroed rows at the end.
const t_atp_CommandList a_atp_CommandList[ATP_NB_COMMANDS] = {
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

// The slots are set, test, read in that order, null where no row using the entry allows that kind.
// A read of S3 goes from its row to index 9 and the third slot, atp3_12SReadCmd; a set takes the
// first, atp5_19SetSParameter. The size comes from the initialisers, here indexes 0 to 127, and
// the compiler does not check the command rows against it. Inserting or removing an entry in the
// middle shifts every later index, and commands would silently run their neighbour's handler; a
// new entry belongs at the end.
const t_atp_Function as_atp_Function[] = {
    {{atp5_2ACommand, nullptr, nullptr}},  // 0 atp5_2ACommand - -
    {{atp5_99IgnoredCommand, nullptr, nullptr}},  // 1 atp5_99IgnoredCommand - -
    {{atp5_1DCommand, nullptr, nullptr}},  // 2 atp5_1DCommand - -
    {{atp5_29DirectDialCommand, nullptr, nullptr}},  // 3 atp5_29DirectDialCommand - -
    {{atp5_3ECommand, nullptr, nullptr}},  // 4 atp5_3ECommand - -
    {{atp5_5HCommand, nullptr, nullptr}},  // 5 atp5_5HCommand - -
    {{atp5_39ICommand, nullptr, nullptr}},  // 6 atp5_39ICommand - -
    {{atp5_13OCommand, nullptr, nullptr}},  // 7 atp5_13OCommand - -
    {{atp5_12QCommand, nullptr, nullptr}},  // 8 atp5_12QCommand - -
    {{atp5_19SetSParameter, nullptr, atp3_12SReadCmd}},  // 9 atp5_19SetSParameter - atp3_12SReadCmd
    {{atp5_11VCommand, nullptr, nullptr}},  // 10 atp5_11VCommand - -
    {{atp5_56WCommand, nullptr, nullptr}},  // 11 atp5_56WCommand - -
    {{atp5_14XCommand, nullptr, nullptr}},  // 12 atp5_14XCommand - -
    {{atp5_15ZCommand, nullptr, nullptr}},  // 13 atp5_15ZCommand - -
    {{atp5_17zCCommand, nullptr, nullptr}},  // 14 atp5_17zCCommand - -
    {{atp5_18zDCommand, nullptr, nullptr}},  // 15 atp5_18zDCommand - -
    {{atp5_16zFCommand, nullptr, nullptr}},  // 16 atp5_16zFCommand - -
    {{atp5_43zKCommand, nullptr, nullptr}},  // 17 atp5_43zKCommand - -
    {{atp5_34zVCommand, nullptr, nullptr}},  // 18 atp5_34zVCommand - -
    {{atp5_35zWCommand, nullptr, nullptr}},  // 19 atp5_35zWCommand - -
    {{atp5_600KeyCommand, nullptr, nullptr}},  // 20 atp5_600KeyCommand - -
    {{atp5_502SleepModeOnOffCmd, nullptr, nullptr}},  // 21 atp5_502SleepModeOnOffCmd - -
    {{atp5_400TestCmd, nullptr, nullptr}},  // 22 atp5_400TestCmd - -
    {{atp5_717KeyTraceOnOff, nullptr, nullptr}},  // 23 atp5_717KeyTraceOnOff - -
    {{atp5_70CProtSetCmd, atp3_62CProtCmd, nullptr}},  // 24 atp5_70CProtSetCmd atp3_62CProtCmd -
    {{atp5_352BandSelectionCmd, nullptr, nullptr}},  // 25 atp5_352BandSelectionCmd - -
    {{atp5_353SWVERCmd, nullptr, nullptr}},  // 26 atp5_353SWVERCmd - -
    {{atp5_4405SOSTestCmd, nullptr, nullptr}},  // 27 atp5_4405SOSTestCmd - -
    {{atp5_200SetCPINParameter, atp5_201CPINTestCmd, atp5_202CPINReadCmd}},  // 28 atp5_200SetCPINParameter atp5_201CPINTestCmd atp5_202CPINReadCmd
    {{atp5_38CBCParameter, atp3_31CBCTestCmd, nullptr}},  // 29 atp5_38CBCParameter atp3_31CBCTestCmd -
    {{atp5_10SetCBSTParameter, atp3_10CBSTTestCmd, atp3_11CBSTReadCmd}},  // 30 atp5_10SetCBSTParameter atp3_10CBSTTestCmd atp3_11CBSTReadCmd
    {{atp5_46CCLKCommand, atp5_99IgnoredCommand, atp3_43CCLKReadCmd}},  // 31 atp5_46CCLKCommand atp5_99IgnoredCommand atp3_43CCLKReadCmd
    {{atp5_42CEERCommand, atp5_99IgnoredCommand, nullptr}},  // 32 atp5_42CEERCommand atp5_99IgnoredCommand -
    {{atp5_81CIMICommand, atp5_99IgnoredCommand, nullptr}},  // 33 atp5_81CIMICommand atp5_99IgnoredCommand -
    {{atp5_30CGMICommand, atp5_99IgnoredCommand, nullptr}},  // 34 atp5_30CGMICommand atp5_99IgnoredCommand -
    {{atp5_31CGMMCommand, atp5_99IgnoredCommand, nullptr}},  // 35 atp5_31CGMMCommand atp5_99IgnoredCommand -
    {{atp5_32CGMRCommand, atp5_99IgnoredCommand, nullptr}},  // 36 atp5_32CGMRCommand atp5_99IgnoredCommand -
    {{atp5_33CGSNCommand, atp5_99IgnoredCommand, nullptr}},  // 37 atp5_33CGSNCommand atp5_99IgnoredCommand -
    {{atp5_5HCommand, atp5_99IgnoredCommand, nullptr}},  // 38 atp5_5HCommand atp5_99IgnoredCommand -
    {{nullptr, atp3_37CINDTestCmd, atp3_38CINDReadCmd}},  // 39 - atp3_37CINDTestCmd atp3_38CINDReadCmd
    {{atp5_45CMECSetCmd, atp3_41CMECTestCmd, atp3_42CMECReadCmd}},  // 40 atp5_45CMECSetCmd atp3_41CMECTestCmd atp3_42CMECReadCmd
    {{atp5_27SetCMEEParameter, atp3_25CMEETestCmd, atp3_26CMEEReadCmd}},  // 41 atp5_27SetCMEEParameter atp3_25CMEETestCmd atp3_26CMEEReadCmd
    {{atp5_44CMERSetCmd, atp3_39CMERTestCmd, atp3_40CMERReadCmd}},  // 42 atp5_44CMERSetCmd atp3_39CMERTestCmd atp3_40CMERReadCmd
    {{atp5_20SetCMODParameter, atp3_14CMODTestCmd, atp3_13CMODReadCmd}},  // 43 atp5_20SetCMODParameter atp3_14CMODTestCmd atp3_13CMODReadCmd
    {{atp5_28CNUMCommand, atp5_99IgnoredCommand, nullptr}},  // 44 atp5_28CNUMCommand atp5_99IgnoredCommand -
    {{atp5_37SetCOPSParameter, atp3_29COPSTestCmd, atp3_30COPSReadCmd}},  // 45 atp5_37SetCOPSParameter atp3_29COPSTestCmd atp3_30COPSReadCmd
    {{atp5_53CPASCommand, atp3_53CPASTestCmd, nullptr}},  // 46 atp5_53CPASCommand atp3_53CPASTestCmd -
    {{atp3_22ReqStorageInfo, atp3_22ReqStorageInfo, nullptr}},  // 47 atp3_22ReqStorageInfo atp3_22ReqStorageInfo -
    {{atp5_9SetCPBSParameter, atp3_20CPBSTestCmd, atp3_22ReqStorageInfo}},  // 48 atp5_9SetCPBSParameter atp3_20CPBSTestCmd atp3_22ReqStorageInfo
    {{atp5_23SetCRParameter, atp3_15BooleanTestCmd, atp3_17CRReadCmd}},  // 49 atp5_23SetCRParameter atp3_15BooleanTestCmd atp3_17CRReadCmd
    {{atp5_22SetCRCParameter, atp3_15BooleanTestCmd, atp3_16CRCReadCmd}},  // 50 atp5_22SetCRCParameter atp3_15BooleanTestCmd atp3_16CRCReadCmd
    {{atp5_36SetCREGParameter, atp3_27CREGTestCmd, atp3_28CREGReadCmd}},  // 51 atp5_36SetCREGParameter atp3_27CREGTestCmd atp3_28CREGReadCmd
    {{atp5_4SetCRLPParameter, atp3_1CRLPTestCmd, atp3_2CRLPReadCmd}},  // 52 atp5_4SetCRLPParameter atp3_1CRLPTestCmd atp3_2CRLPReadCmd
    {{atp5_48SetCSCSParameter, atp3_44CSCSTestCmd, atp3_45CSCSReadCmd}},  // 53 atp5_48SetCSCSParameter atp3_44CSCSTestCmd atp3_45CSCSReadCmd
    {{atp5_38CBCParameter, atp3_36CSQTestCmd, nullptr}},  // 54 atp5_38CBCParameter atp3_36CSQTestCmd -
    {{atp5_8SetCSTAParameter, atp3_18CSTATestCmd, atp3_19CSTAReadCmd}},  // 55 atp5_8SetCSTAParameter atp3_18CSTATestCmd atp3_19CSTAReadCmd
    {{atp5_50CMGDSetCmd, atp5_99IgnoredCommand, nullptr}},  // 56 atp5_50CMGDSetCmd atp5_99IgnoredCommand -
    {{atp5_54CMGFSetCmd, atp3_54CMGFTestCmd, atp3_55CMGFReadCmd}},  // 57 atp5_54CMGFSetCmd atp3_54CMGFTestCmd atp3_55CMGFReadCmd
    {{atp5_62CMGLSetCmd, atp3_46CMGLTestCmd, nullptr}},  // 58 atp5_62CMGLSetCmd atp3_46CMGLTestCmd -
    {{atp5_60CMGRSetCmd, atp5_99IgnoredCommand, nullptr}},  // 59 atp5_60CMGRSetCmd atp5_99IgnoredCommand -
    {{atp5_63CMGSWSetCmd, atp5_99IgnoredCommand, nullptr}},  // 60 atp5_63CMGSWSetCmd atp5_99IgnoredCommand -
    {{atp5_64CMSSSetCmd, atp5_99IgnoredCommand, nullptr}},  // 61 atp5_64CMSSSetCmd atp5_99IgnoredCommand -
    {{atp5_61CNMISetCmd, atp3_63CNMITestCmd, atp3_64CNMIReadCmd}},  // 62 atp5_61CNMISetCmd atp3_63CNMITestCmd atp3_64CNMIReadCmd
    {{atp5_59SettingsSetCmd, atp3_60SettingsTetCmd, nullptr}},  // 63 atp5_59SettingsSetCmd atp3_60SettingsTetCmd -
    {{atp5_52CPMSSetCmd, atp3_51CPMSTestCmd, atp3_52CPMSReadCmd}},  // 64 atp5_52CPMSSetCmd atp3_51CPMSTestCmd atp3_52CPMSReadCmd
    {{atp5_55CSCASetCmd, atp5_99IgnoredCommand, atp3_56CSCAReadCmd}},  // 65 atp5_55CSCASetCmd atp5_99IgnoredCommand atp3_56CSCAReadCmd
    {{atp5_58SetCSDHParameter, atp3_58CSDHTestCmd, atp3_59CSDHReadCmd}},  // 66 atp5_58SetCSDHParameter atp3_58CSDHTestCmd atp3_59CSDHReadCmd
    {{atp5_57CSMPSetCmd, atp5_99IgnoredCommand, atp3_57CSMPReadCmd}},  // 67 atp5_57CSMPSetCmd atp5_99IgnoredCommand atp3_57CSMPReadCmd
    {{atp5_51CSMSSetCmd, atp3_49CSMSTestCmd, atp3_50CSMSReadCmd}},  // 68 atp5_51CSMSSetCmd atp3_49CSMSTestCmd atp3_50CSMSReadCmd
    {{atp5_67GCAPCommand, nullptr, nullptr}},  // 69 atp5_67GCAPCommand - -
    {{atp5_40SetICFParameter, atp3_32ICFTestCmd, atp3_33ICFReadCmd}},  // 70 atp5_40SetICFParameter atp3_32ICFTestCmd atp3_33ICFReadCmd
    {{atp5_41SetIFCParameter, atp3_34IFCTestCmd, atp3_35IFCReadCmd}},  // 71 atp5_41SetIFCParameter atp3_34IFCTestCmd atp3_35IFCReadCmd
    {{atp5_6SetIPRParameter, atp3_3IPRTestCmd, atp3_4IPRReadCmd}},  // 72 atp5_6SetIPRParameter atp3_3IPRTestCmd atp3_4IPRReadCmd
    {{atp5_7SetFCLASSParameter, atp3_5FCLASSTestCmd, atp3_6FCLASSReadCmd}},  // 73 atp5_7SetFCLASSParameter atp3_5FCLASSTestCmd atp3_6FCLASSReadCmd
    {{nullptr, atp3_7FRH_FTHReadTestCmd, atp3_7FRH_FTHReadTestCmd}},  // 74 - atp3_7FRH_FTHReadTestCmd atp3_7FRH_FTHReadTestCmd
    {{nullptr, atp3_8FRM_FTMTestCmd, atp3_9FRM_FTMReadCmd}},  // 75 - atp3_8FRM_FTMTestCmd atp3_9FRM_FTMReadCmd
    {{atp5_71CGQREQSetCmd, atp3_65CGQREQTestCmd, atp3_66CGQREQReadCmd}},  // 76 atp5_71CGQREQSetCmd atp3_65CGQREQTestCmd atp3_66CGQREQReadCmd
    {{atp5_72CGDCONTSetCmd, atp3_67CGDCONTTestCmd, atp3_68CGDCONTReadCmd}},  // 77 atp5_72CGDCONTSetCmd atp3_67CGDCONTTestCmd atp3_68CGDCONTReadCmd
    {{atp5_73CGACTSetCmd, atp3_69CGACTTestCmd, atp3_70CGACTReadCmd}},  // 78 atp5_73CGACTSetCmd atp3_69CGACTTestCmd atp3_70CGACTReadCmd
    {{atp5_74CGDATASetCmd, atp3_71CGDATATestCmd, nullptr}},  // 79 atp5_74CGDATASetCmd atp3_71CGDATATestCmd -
    {{atp3_73CGPADDRReadCmd, atp3_72CGPADDRTestCmd, nullptr}},  // 80 atp3_73CGPADDRReadCmd atp3_72CGPADDRTestCmd -
    {{atp5_75CGSMSSetCmd, atp3_74CGSMSTestCmd, atp3_75CGSMSReadCmd}},  // 81 atp5_75CGSMSSetCmd atp3_74CGSMSTestCmd atp3_75CGSMSReadCmd
    {{atp5_76CGCLASSSetCmd, atp3_76CGCLASSTestCmd, atp3_77CGCLASSReadCmd}},  // 82 atp5_76CGCLASSSetCmd atp3_76CGCLASSTestCmd atp3_77CGCLASSReadCmd
    {{atp5_77CGATTSetCmd, atp3_78CGATTTestCmd, atp3_79CGATTReadCmd}},  // 83 atp5_77CGATTSetCmd atp3_78CGATTTestCmd atp3_79CGATTReadCmd
    {{atp5_78SetCGREGParameter, atp3_80CGREGTestCmd, atp3_81CGREGReadCmd}},  // 84 atp5_78SetCGREGParameter atp3_80CGREGTestCmd atp3_81CGREGReadCmd
    {{atp5_79GprsCellSetCmd, nullptr, atp3_82GprsCellReadCmd}},  // 85 atp5_79GprsCellSetCmd - atp3_82GprsCellReadCmd
    {{atp6_1INFOCmd, nullptr, nullptr}},  // 86 atp6_1INFOCmd - -
    {{atp6_2SCXRSetCmdReq, atp6_4SCXRReadCmdReq, atp6_4SCXRReadCmdReq}},  // 87 atp6_2SCXRSetCmdReq atp6_4SCXRReadCmdReq atp6_4SCXRReadCmdReq
    {{atp6_6SCXWSetCmdReq, nullptr, nullptr}},  // 88 atp6_6SCXWSetCmdReq - -
    {{atp6_8SCXDSetCmdReq, nullptr, nullptr}},  // 89 atp6_8SCXDSetCmdReq - -
    {{atp6_10TOXRSetCmdReq, atp6_12TOXRReadCmdReq, atp6_12TOXRReadCmdReq}},  // 90 atp6_10TOXRSetCmdReq atp6_12TOXRReadCmdReq atp6_12TOXRReadCmdReq
    {{atp6_14TOXWSetCmdReq, nullptr, nullptr}},  // 91 atp6_14TOXWSetCmdReq - -
    {{atp6_16TOXDSetCmdReq, nullptr, nullptr}},  // 92 atp6_16TOXDSetCmdReq - -
    {{atp6_18ANXRSetCmdReq, atp6_20ANXRReadCmdReq, atp6_20ANXRReadCmdReq}},  // 93 atp6_18ANXRSetCmdReq atp6_20ANXRReadCmdReq atp6_20ANXRReadCmdReq
    {{atp6_22ANXWSetCmdReq, nullptr, nullptr}},  // 94 atp6_22ANXWSetCmdReq - -
    {{atp6_24ANXDSetCmdReq, nullptr, nullptr}},  // 95 atp6_24ANXDSetCmdReq - -
    {{atp6_26RCXRSetCmdReq, atp6_28RCXRReadCmdReq, atp6_28RCXRReadCmdReq}},  // 96 atp6_26RCXRSetCmdReq atp6_28RCXRReadCmdReq atp6_28RCXRReadCmdReq
    {{atp6_30RCXWSetCmdReq, nullptr, nullptr}},  // 97 atp6_30RCXWSetCmdReq - -
    {{atp6_32RCXDSetCmdReq, nullptr, nullptr}},  // 98 atp6_32RCXDSetCmdReq - -
    {{atp6_34LOXRSetCmdReq, atp6_36LOXRReadCmdReq, atp6_36LOXRReadCmdReq}},  // 99 atp6_34LOXRSetCmdReq atp6_36LOXRReadCmdReq atp6_36LOXRReadCmdReq
    {{atp6_38LOXDSetCmdReq, nullptr, nullptr}},  // 100 atp6_38LOXDSetCmdReq - -
    {{atp6_40LOXESetCmdReq, nullptr, nullptr}},  // 101 atp6_40LOXESetCmdReq - -
    {{atp6_42LOXTSetCmdReq, nullptr, nullptr}},  // 102 atp6_42LOXTSetCmdReq - -
    {{atp6_44LOXCSetCmdReq, nullptr, nullptr}},  // 103 atp6_44LOXCSetCmdReq - -
    {{atp6_46FSIFSetCmdReq, nullptr, nullptr}},  // 104 atp6_46FSIFSetCmdReq - -
    {{atp6_48FSCDSetCmdReq, atp6_50FSCDReadCmdReq, atp6_50FSCDReadCmdReq}},  // 105 atp6_48FSCDSetCmdReq atp6_50FSCDReadCmdReq atp6_50FSCDReadCmdReq
    {{atp6_51FSDISetCmdReq, nullptr, nullptr}},  // 106 atp6_51FSDISetCmdReq - -
    {{atp6_53FSDLSetCmdReq, nullptr, nullptr}},  // 107 atp6_53FSDLSetCmdReq - -
    {{atp6_56FSFESetCmdReq, nullptr, nullptr}},  // 108 atp6_56FSFESetCmdReq - -
    {{atp6_58FSFRSetCmdReq, nullptr, nullptr}},  // 109 atp6_58FSFRSetCmdReq - -
    {{atp6_61FSFWSetCmdReq, nullptr, nullptr}},  // 110 atp6_61FSFWSetCmdReq - -
    {{atp6_65FSSLSetCmdReq, nullptr, nullptr}},  // 111 atp6_65FSSLSetCmdReq - -
    {{atp6_67FSCISetCmdReq, nullptr, nullptr}},  // 112 atp6_67FSCISetCmdReq - -
    {{atp5_500TraceEnCmd, nullptr, nullptr}},  // 113 atp5_500TraceEnCmd - -
    {{atp5_501BlockingResetCmd, nullptr, nullptr}},  // 114 atp5_501BlockingResetCmd - -
    {{atp5_701BackLightOnSetCmd, nullptr, nullptr}},  // 115 atp5_701BackLightOnSetCmd - -
    {{atp5_702BackLightOffSetCmd, nullptr, nullptr}},  // 116 atp5_702BackLightOffSetCmd - -
    {{atp5_703KeyLedOnSetCmd, nullptr, nullptr}},  // 117 atp5_703KeyLedOnSetCmd - -
    {{atp5_704KeyLedOffSetCmd, nullptr, nullptr}},  // 118 atp5_704KeyLedOffSetCmd - -
    {{atp5_705VibOnSetCmd, nullptr, nullptr}},  // 119 atp5_705VibOnSetCmd - -
    {{atp5_706VibOffSetCmd, nullptr, nullptr}},  // 120 atp5_706VibOffSetCmd - -
    {{atp5_707TestModeOnSetCmd, nullptr, nullptr}},  // 121 atp5_707TestModeOnSetCmd - -
    {{atp5_708TestModeOffSetCmd, nullptr, nullptr}},  // 122 atp5_708TestModeOffSetCmd - -
    {{atp5_709SimpleTestSetCmd, nullptr, nullptr}},  // 123 atp5_709SimpleTestSetCmd - -
    {{atp5_710ImeiNumCmd, nullptr, nullptr}},  // 124 atp5_710ImeiNumCmd - -
    {{atp5_712KeyCheckCmdOn, nullptr, nullptr}},  // 125 atp5_712KeyCheckCmdOn - -
    {{atp5_713KeyCheckCmdOff, nullptr, nullptr}},  // 126 atp5_713KeyCheckCmdOff - -
    {{atp5_714BlueToothTest, nullptr, nullptr}},  // 127 atp5_714BlueToothTest - -
};

