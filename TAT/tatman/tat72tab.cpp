// The engineering code table, its actions and the result texts.
#include "tatman.h"

namespace {
constexpr t_MAT_ManFunc Row(const char* pp_Code, u8 vp_Class, u8 vp_Digits, s32 vp_Min, s32 vp_Max, u16 vp_Mode,
                            u16 vp_Ms) {
  u8 vl_Length = 0;
  while (pp_Code[vl_Length] != 0) ++vl_Length;
  return {pp_Code, vl_Length, vp_Class, {vp_Digits, 0, 0}, {vp_Min, 0, 0}, {vp_Max, 0, 0}, vp_Mode, vp_Ms};
}
}  // namespace

#define P0 0, 0, 0
#define P1(digits, min, max) digits, min, max
#define ONCE MAT_DISPLAY_ONCE, 0
#define KEPT MAT_DISPLAY_KEPT, 0
#define REFRESH(ms) MAT_DISPLAY_REFRESH, ms
#define ROW(code, cls, param, display) Row(code, cls, param, display)
// Reserved rows keep the numbers of the rows after them; their text cannot
// be typed on the keypad, and it is not empty (the editor stops at an empty
// row).
#define RESERVED() Row("RESERVED", MAT_ACCESS_ENGINEERING, P0, ONCE)
// The end row: length 0; its text names it on an error page.
#define END_ROW() t_MAT_ManFunc{"#*END", 0, MAT_ACCESS_ENGINEERING, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, MAT_DISPLAY_ONCE, 0}

const t_MAT_ManFunc a_MAT_ManFunc[MAT_NB_ROWS] = {
    ROW("#*0800", 4, P1(1, 0, 1), ONCE),  // 0 stores the digit and shows the echo page
    ROW("#*1500", 2, P0, ONCE),  // 1 shows the AFC DAC value
    ROW("#*1600", 2, P0, ONCE),  // 2 shows the IMEI
    ROW("#*2300", 2, P0, ONCE),  // 3 shows the IMSI
    ROW("#*2600", 2, P0, ONCE),  // 4 echo page
    ROW("#*2700", 2, P0, ONCE),  // 5 echo page
    ROW("#*2900", 2, P0, ONCE),  // 6 echo page
    ROW("#*3000", 2, P0, ONCE),  // 7 echo page
    ROW("#*3100", 2, P0, ONCE),  // 8 echo page
    ROW("#*3400", 2, P0, ONCE),  // 9 echo page
    ROW("#*3600", 2, P0, ONCE),  // 10 echo page
    ROW("#*4100", 4, P0, ONCE),  // 11 side tone on (audio loop through `TAT`)
    ROW("#*4400", 4, P1(4, 0, 1023), ONCE),  // 12 programs the main local oscillator on a channel
    ROW("#*4600", 4, P1(1, 0, 1), ONCE),  // 13 tone generator: 1 = earpiece tone, 0 = buzzer tone
    ROW("#*4800", 4, P0, ONCE),  // 14 accessory audio loop on
    ROW("#*5200", 4, P1(1, 0, 4), ONCE),  // 15 starts a TX burst of the given type
    ROW("#*5700", 2, P0, ONCE),  // 16 echo page
    ROW("#*5900", 4, P0, ONCE),  // 17 echo page
    ROW("#*6300", 4, P0, ONCE),  // 18 echo page
    ROW("#*6400", 2, P0, ONCE),  // 19 echo page
    ROW("#*6600", 2, P0, ONCE),  // 20 echo page
    ROW("#*6800", 4, P1(4, 0, 4095), ONCE),  // 21 sets the continuous AFC value
    ROW("#*7000", 4, P1(2, 0, 19), ONCE),  // 22 sets the TX level
    ROW("#*7100", 4, P0, ONCE),  // 23 stops the running factory test command
    ROW("#*7300", 4, P0, ONCE),  // 24 melody command, shows result text 19
    ROW("*#3517*4", 2, P0, REFRESH(1000)),  // 25 RX-level, MM or layer-1 page, chosen by the page selector
    ROW("*#3517*4", 2, P0, REFRESH(1000)),  // 26 RX-level or MM page, chosen by the page selector
    ROW("#*1937", 2, P0, REFRESH(1000)),  // 27 task states page
    ROW("#*4082", 2, P0, REFRESH(1000)),  // 28 layer-1 page
    ROW("*#6414*7150", 2, P0, REFRESH(1000)),  // 29 authentication page
    ROW("#*0593", 2, P0, REFRESH(1000)),  // 30 audio and vocoder page
    ROW("#*9147", 2, P0, ONCE),  // 31 raises a blocking General Defense
    ROW("#*9148", 2, P0, ONCE),  // 32 raises a non-blocking General Defense, result text 22
    ROW("#*0716", 2, P0, ONCE),  // 33 erases the General Defense records, result text 23
    ROW("#*1290", 2, P0, ONCE),  // 34 sends the DSP buffer to the PC
    ROW("#*1293", 2, P0, ONCE),  // 35 sends the hardware-layer buffer to the PC
    ROW("#*1295", 2, P0, ONCE),  // 36 sends the layer-1 control buffer to the PC
    ROW("#*1298", 2, P0, ONCE),  // 37 sends the trace buffer to the PC
    ROW("#*0361", 2, P0, ONCE),  // 38 operation mode class C (GSM only), result text 24
    ROW("#*0364", 2, P0, ONCE),  // 39 shows result text 0 only
    ROW("#*0385", 2, P0, ONCE),  // 40 operation mode class B, result text 26
    ROW("#*0312", 2, P0, ONCE),  // 41 multislot class 1, result text 27
    ROW("#*0317", 2, P0, ONCE),  // 42 multislot class 4, result text 28
    ROW("#*0319", 2, P1(1, 0, 1), ONCE),  // 43 sets (1) or clears (0) automatic GPRS attach
    ROW("#*9520", 2, P0, ONCE),  // 44 resets the parameter-store sections (the editor never select
    ROW("#*6019", 2, P1(1, 1, 2), REFRESH(5000)),  // 45 serving and neighbour cell page 1 or 2
    ROW("#*0942", 2, P0, ONCE),  // 46 toggles CRTP
    ROW("#*0457", 2, P0, ONCE),  // 47 toggles auto answer
    ROW("#*8106", 2, P1(1, 1, 3), ONCE),  // 48 General Defense record list, page 1 to 3
    ROW("#*8109", 2, P1(1, 1, 7), ONCE),  // 49 parameter-store section status, page 1 to 7
    ROW("#*6125", 2, P0, REFRESH(1000)),  // 50 layer-1 AFC page
    ROW("#*9604", 2, P0, ONCE),  // 51 echo page
    ROW("#*0671", 2, P1(1, 1, 2), ONCE),  // 52 layer-1 debug page 1 or 2
    ROW("#*0672", 2, P0, ONCE),  // 53 handover page
    ROW("#*1405", 2, P0, ONCE),  // 54 GPRS attach or detach
    ROW("#*1406", 2, P0, ONCE),  // 55 GPRS attach state
    ROW("#*0238", 2, P0, ONCE),  // 56 routing area code and network mode of operation
    ROW("#*0249", 2, P0, ONCE),  // 57 switches sleep mode on or off
    ROW("#*9051", 2, P1(1, 0, 7), ONCE),  // 58 power-saving sleep counters (0 on, 1 off, 2 to 6 sorted page
    ROW("#*1409", 2, P0, ONCE),  // 59 GSM attach
    ROW("#*8031", 2, P0, ONCE),  // 60 calibration page (last switch-off)
    ROW("#*8039", 2, P1(1, 1, 3), ONCE),  // 61 fixed text page
    ROW("#*8042", 2, P0, ONCE),  // 62 fixed text page
    ROW("#*6093", 2, P0, ONCE),  // 63 permutes the multislot class
    ROW("#*0185", 2, P0, ONCE),  // 64 toggles the copycat feature
    ROW("#*5061", 2, P0, ONCE),  // 65 fixed text page (9600 bit/s)
    ROW("#*9017", 2, P0, ONCE),  // 66 toggles the handsfree audio path
    ROW("#*1852", 2, P0, ONCE),  // 67 fixed text page
    ROW("#*0614", 2, P0, ONCE),  // 68 fixed text page
    ROW("#*2096", 2, P0, ONCE),  // 69 sleep times page (current)
    ROW("#*9302", 2, P0, ONCE),  // 70 fixed text page
    ROW("#*5813", 2, P0, ONCE),  // 71 fixed text page
    ROW("#*5064", 2, P0, ONCE),  // 72 fixed text page (115200 bit/s)
    ROW("#*0927", 2, P1(1, 1, 3), ONCE),  // 73 synchronisation failure counters, page 1 to 3
    ROW("#*0928", 2, P1(1, 1, 3), ONCE),  // 74 synchronisation success counters, page 1 to 3
    ROW("#*9065", 2, P0, ONCE),  // 75 layer-1 sleep TOI corrections
    ROW("#*0583", 2, P0, ONCE),  // 76 SIM phase
    ROW("#*1624", 2, P0, ONCE),  // 77 fixed text page
    ROW("#*1627", 2, P0, ONCE),  // 78 fixed text page
    ROW("#*2093", 2, P0, ONCE),  // 79 sleep times page (last switch-off)
    ROW("#*8037", 2, P0, ONCE),  // 80 fixed text page
    ROW("#*8045", 2, P1(1, 1, 2), ONCE),  // 81 fixed text page
    ROW("#*0936", 2, P1(1, 1, 2), ONCE),  // 82 layer-1 general debug counters, page 1 or 2
    ROW("#*0954", 2, P0, ONCE),  // 83 toggles the layer-1 control trace
    ROW("#*0862", 2, P0, ONCE),  // 84 deletes all SMS
    ROW("#*2915", 2, P0, ONCE),  // 85 software version words
    ROW("#*1068", 2, P0, ONCE),  // 86 GPRS Kc from the parameter store
    ROW("#*1073", 2, P0, ONCE),  // 87 GPRS location information from the parameter store
    ROW("#*0482", 2, P1(1, 1, 6), ONCE),  // 88 memory pool maximum use, group 1 to 6
    ROW("#*0491", 2, P0, ONCE),  // 89 toggles the open-ended TBF request
    ROW("#*0487", 2, P1(1, 1, 6), ONCE),  // 90 memory pool minimum free, group 1 to 6
    ROW("#*0489", 2, P1(1, 1, 6), ONCE),  // 91 memory pool free clusters, group 1 to 6
    ROW("#*0495", 2, P0, ONCE),  // 92 sleep mode debug counters
    ROW("#*0496", 2, P1(1, 1, 2), ONCE),  // 93 sleep mode averages, page 1 or 2
    ROW("#*0478", 2, P0, ONCE),  // 94 resets the layer-1 and power-saving debug counters
    ROW("#*6082", 2, P0, ONCE),  // 95 fixed text page
    ROW("#*6157", 2, P0, ONCE),  // 96 fixed text page
    ROW("#*6190", 2, P0, REFRESH(1000)),  // 97 current audio path
    ROW("#*5418", 2, P0, ONCE),  // 98 toggles DCS support
    ROW("#*5426", 2, P0, ONCE),  // 99 toggles the data facilities
    ROW("#*5439", 2, P0, ONCE),  // 100 toggles EGSM support
    ROW("#*5481", 2, P0, ONCE),  // 101 formats the application file volume
    ROW("#*8025", 2, P0, ONCE),  // 102 shows the IMSI (as row 3)
    ROW("#*8051", 2, P0, ONCE),  // 103 toggles GSM 900 support
    ROW("#*8093", 2, P0, ONCE),  // 104 none
    ROW("#*9061", 2, P0, ONCE),  // 105 layer-1 debug page P1
    ROW("#*9062", 2, P0, ONCE),  // 106 layer-1 debug page P2
    ROW("#*9063", 2, P0, ONCE),  // 107 layer-1 debug page P3
    ROW("#*1586", 2, P0, REFRESH(1000)),  // 108 recognised accessory
    ROW("#*0412", 2, P1(1, 1, 9), ONCE),  // 109 mailbox maximum fill, group 1 to 9
    ROW("#*0435", 2, P0, ONCE),  // 110 echo page
    ROW("#*0446", 2, P0, ONCE),  // 111 power-saving sleep bit field
    ROW("#*0518", 2, P0, ONCE),  // 112 toggles the circuit-switched SMS bearer
    ROW("#*1640", 2, P0, ONCE),  // 113 none
    ROW("#*2098", 2, P0, ONCE),  // 114 fixed text page
    ROW("#*3504", 2, P0, ONCE),  // 115 none
    ROW("#*3561", 2, P0, ONCE),  // 116 none
    ROW("#*8034", 2, P0, ONCE),  // 117 calibration page (current)
    ROW("#*6194", 2, P0, ONCE),  // 118 toggles AVDDSS management
    ROW("#*1301", 2, P0, ONCE),  // 119 fixed text page
    ROW("#*9064", 2, P1(1, 1, 2), ONCE),  // 120 layer-1 debug page P4, half 1 or 2
    ROW("#*9068", 2, P1(1, 1, 2), ONCE),  // 121 layer-1 debug page P5, half 1 or 2
    ROW("#*9067", 2, P1(1, 1, 3), ONCE),  // 122 layer-1 debug page P7, part 1 to 3
    ROW("#*0561", 2, P0, ONCE),  // 123 resets the settings for after-sales service
    ROW("#*1954", 2, P1(1, 1, 10), ONCE),  // 124 unused stack of kernel tasks, group 1 to 10
    ROW("#*0139", 2, P0, ONCE),  // 125 switches AMR on or off with its codec priorities
    ROW("*#6414*081", 2, P0, ONCE),  // 126 free RAM and image size
    ROW("*#5384*1950472", 2, P0, ONCE),  // 127 development software version page
    ROW("*#5029143", 2, P0, ONCE),  // 128 test-approval version
    RESERVED(),  // 129
    RESERVED(),  // 130
    RESERVED(),  // 131
    RESERVED(),  // 132
    RESERVED(),  // 133
    RESERVED(),  // 134
    RESERVED(),  // 135
    RESERVED(),  // 136
    RESERVED(),  // 137
    RESERVED(),  // 138
    RESERVED(),  // 139
    RESERVED(),  // 140
    RESERVED(),  // 141
    RESERVED(),  // 142
    RESERVED(),  // 143
    RESERVED(),  // 144
    RESERVED(),  // 145
    RESERVED(),  // 146
    RESERVED(),  // 147
    RESERVED(),  // 148
    RESERVED(),  // 149
    RESERVED(),  // 150
    RESERVED(),  // 151
    ROW("*#6414*90571", 2, P0, ONCE),  // 152 toggles the audio test mode with a DSP audio file
    ROW("*5081*6092", 2, P0, ONCE),  // 153 full reset of the parameter-store sections
    ROW("*5081*4316", 2, P0, ONCE),  // 154 customer reset
    ROW("*5081*350", 2, P0, ONCE),  // 155 WAP settings reset
    ROW("*5081*9413", 2, P0, ONCE),  // 156 mass reset
    ROW("*5081*164", 2, P0, ONCE),  // 157 service reset
    ROW("*5081*20958", 2, P0, ONCE),  // 158 multimedia reset
    ROW("*5081*712", 2, P0, ONCE),  // 159 MMS settings reset
    ROW("*5081*3840", 2, P0, ONCE),  // 160 connectivity reset
    ROW("*5081*0327", 2, P0, ONCE),  // 161 phone-lock settings reset
    ROW("#*5902", 2, P1(6, 0, 999999), ONCE),  // 162 fixed text page (DSP write)
    ROW("#*5908", 2, P1(1, 0, 1), ONCE),  // 163 fixed text page (DSP read)
    ROW("#*1725", 2, P1(2, 0, 99), KEPT),  // 164 fixed text page (E-OTD)
    ROW("#*3609", 2, P1(1, 0, 9), KEPT),  // 165 fixed text page (SCH resynchronisation)
    ROW("#*6540", 2, P0, ONCE),  // 166 serial port: DCD off, trace on
    ROW("#*6541", 2, P0, ONCE),  // 167 serial port: DCD on, trace off
    ROW("#*6542", 2, P0, ONCE),  // 168 shows the serial port mode
    ROW("#*30582", 2, P0, ONCE),  // 169 serial IO mode: tracing
    ROW("#*30586", 2, P0, ONCE),  // 170 serial IO mode: external Bluetooth
    ROW("#*30589", 2, P0, ONCE),  // 171 serial IO mode: external master
    ROW("#*30584", 2, P0, ONCE),  // 172 serial IO mode: external DAI
    ROW("#5190432", 2, P0, ONCE),  // 173 toggles the RAM dump after a crash
    ROW("#91475", 2, P0, ONCE),  // 174 toggles EFR through the codec priorities
    ROW("*814", 2, P0, ONCE),  // 175 deletes the MMS message box
    ROW("*219054", 2, P0, ONCE),  // 176 none (empty action)
    ROW("*#7*", 2, P0, ONCE),  // 177 hardware module test (only without a SIM)
    ROW("#*8570", 2, P1(1, 0, 7), ONCE),  // 178 frequency band selection
    END_ROW(),  // 179
};

#undef P0
#undef P1
#undef ONCE
#undef KEPT
#undef REFRESH
#undef ROW
#undef RESERVED
#undef END_ROW

// Actions of the rows: row 0, the echo rows, the manual factory-test rows
// and the information, settings and debug pages built; the others are not part of
// the system yet, and their rows answer "Does not Exist".
const t_mat_Action a_mat_Actions[MAT_NB_ROWS] = {
    tat70_xxDoAction_01, tat71_31DisplayAFC_DAC, tat71_32DisplayIMEI, tat71_176DisplayIMSInew, tat70_xxDoAction_05, tat70_xxDoAction_05,  // 0
    tat70_xxDoAction_05, tat70_xxDoAction_05, tat70_xxDoAction_05, tat70_xxDoAction_05, tat70_xxDoAction_05, tat71_34EnSideTone,  // 6
    tat71_36ProgramMainLO, tat71_37GenTone, tat71_38AccLoopON, tat71_39StartTxBurst, tat70_xxDoAction_05, tat70_xxDoAction_05,  // 12
    tat70_xxDoAction_05, tat70_xxDoAction_05, tat70_xxDoAction_05, tat71_41SetContAFC, tat71_42SetTxLevel, tat71_44StopCurCmd,  // 18
    tat71_73MelodyRow, tat71_25SelectedPage, tat71_25SelectedPage, tat71_73DisplayStateTask, tat71_74DisplayL1Info, tat71_DisplayAuthInfo,  // 24
    tat71_75DisplayVocinfo, tat71_101GenBlockingDefense, tat71_102GenNoBlockingDefense, tat71_103EraseGenDefense, tat71_104DumpDSPBuffer, tat71_105DumpHWLBuffer,  // 30
    tat71_106DumpL1CBuffer, tat71_107DumpTraceBuffer, tat71_108SetClassCGSM, tat71_109Set_C_GPRS, tat71_110Set_B_GPRS, tat71_111Set_1_GPRS,  // 36
    tat71_112Set_4_GPRS, tat71_113ActClr_AutoAttach, tat71_114ResEEPsection, tat71_115DisplayCellAct, tat71_116ModifyCRTP, tat71_211ToggleAutoAnswer,  // 42
    tat71_117ListGenDefense, tat71_118DisplayEEPstatus, tat71_119DisplayL1AFCinfo, tat70_xxDoAction_05, tat71_121DisplayL1DbgData, tat71_122DisplayH0Data,  // 48
    tat71_123AtchDtchCmmd, tat71_124DisplayDtchState, tat71_125DisplayRacNmo, tat71_126ActDeactSlpMode, tat71_226DpwsSleepFlag, tat71_128GSMAtchDtchCmmd,  // 54
    tat71_144DisplayCalibrationInfo, tat71_145BatteryIconInfo, tat71_131TogglePCTraceBatDebug, tat71_147ClassGPRSswitching, tat71_148EnaDisCopycat, tat71_149StartPermLoopTest9600,  // 60
    tat71_150ToggleHandsfreeMode, tat71_151ActDeactDeclarationHRsupport, tat71_152SetZerotoLowBatteryLevel, tat71_153DisplaySleepTimeBeforeLastSwitchoff, tat71_156DisplayTurnonTime, tat71_157ActDeactEFRsupport,  // 66
    tat71_155StartPermLoopTest115200, tat71_133DisplaySchFchBcchKO, tat71_134DisplaySchFchBcchOK, tat71_158DisplayTOIcorrection, tat71_159DisplayPhaseNoOfSIM, tat71_160ToggleVoltageFreqSwitch,  // 72
    tat71_161ToggleVoltageSwitch, tat71_162DisplaySleepTimeSinceSwitchOn, tat71_129ActDeactiCallFailureCause, tat71_130ReasonChargeStopping, tat71_132DisplayGenL1DbgVar, tat71_135ActDeactiL1C2Gtrace,  // 78
    tat71_136DeleteAllSMS, tat71_137DisplaySWversionAndPack, tat71_138DisplayKCGPRSeeprom, tat71_139DisplayLOCIGPRSeeprom, tat71_140MAT_PoolMaxSize, tat71_141MAT_RLCaskOpenEndedTBF,  // 84
    tat71_142MAT_PoolMinSize, tat71_143MAT_PoolSize, tat71_166SleepModeDebug, tat71_167SleepModeDelta, tat71_168UpdateVarDebugL1CandDPWS, tat71_169TogglePermRegisterBeep,  // 90
    tat71_170DisplayBatteryInfo, tat71_171DisplayAudioChannel, tat71_172ActDeactDCSsupport, tat71_173ActDeactDataFacilities, tat71_174ActDeactDeclEGSM, tat71_175FormatVolume,  // 96
    tat71_176DisplayIMSInew, tat71_177ActDeactDeclGSM, nullptr, tat71_179DisplayL1DebugData1, tat71_180DisplayL1DebugData2, tat71_181DisplayL1DebugData3,  // 102
    tat71_182DisplayAccessoryRecognized, tat71_183MaxMessagesInMailbox, tat70_xxDoAction_05, tat71_185DisplaySleepStatus, tat71_186ToggleBaererForSMS, nullptr,  // 108
    tat71_188DisplayTimesInL1Mode, nullptr, nullptr, tat71_191CalibInfoSinceSwitchedOn, tat71_192ActDeactAVDDSSmanagement, tat71_193EvacuateSPYtrace,  // 114
    tat71_194DisplayL1DebugData4, tat71_195DisplayL1DebugData5, tat71_196DisplayL1DebugData6, tat71_197ResetEEPROMforSAV, tat71_198DispRTKfreeTaskStack, tat71_199MAT_SwitchAMRstate,  // 120
    tat71_MAT_MemPoolSize, tat71_33DisplayDevelopSWV, tat71_97DisplayFTATestApprovalVersion, nullptr, nullptr, nullptr,  // 126
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 132
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 138
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,  // 144
    nullptr, nullptr, tat71_152AudioTestMode, tat71_201ResetFullRow, tat71_202ResetCustomerRow, tat71_203ResetWapRow,  // 150
    tat71_205MassResEEPsection, tat71_222SvcResEEPsection, tat71_404MulmiResEEPsection, tat71_350MmsResEEPsection, tat71_351ConnResEEPsection, tat71_352PhoneLockResEEPsection,  // 156
    tat71_205DSPGeneralPurposeWrite, tat71_206DSPGeneralPurposeRead, tat71_207TriggerEOTD, tat71_208SCHresync, tat71_166TraceEnable, tat71_167DcdEnable,  // 162
    tat71_168SerialMode, tat71_169SioTracing, tat71_170SioExtBt, tat71_171SioExtMaster, tat71_172SioExtDai, tat71_173ToggleRamDump,  // 168
    tat71_174ToggleEfr, tat71_321MmsMsgboxDelete, nullptr, tat71_77HWModuleTest, tat71_209BandSelection, nullptr,  // 174
};

// Rows 52 to 79 are used by no code.
const t_MAT_ResultStrings a_MAT_ResultStrings[MAT_NB_RESULT_STRINGS] = {
    {1, "!!! ERROR !!! "},  // 0
    {1, "Does not Exist"},  // 1
    {2, "Invalid Number" "\0" "of Parameters"},  // 2
    {2, "Parameter out" "\0" "of Range"},  // 3
    {2, "AFC DAC Val:" "\0" ""},  // 4
    {2, "IMEI:" "\0" ""},  // 5
    {2, "IMSI:" "\0" ""},  // 6
    {2, "Sidetone" "\0" "Enabled"},  // 7
    {2, "Manual Test" "\0" "Mode 1 OFF"},  // 8
    {2, "Channel No" "\0" ""},  // 9
    {2, "Buzzer" "\0" "Tone ON"},  // 10
    {2, "Earpiece" "\0" "ToneON"},  // 11
    {2, "Audio Loop" "\0" "ON"},  // 12
    {2, "Tx Burst" "\0" "ON"},  // 13
    {1, "Audio Mute"},  // 14
    {2, "AFC DAC:" "\0" ""},  // 15
    {2, "Tx Level:" "\0" ""},  // 16
    {1, "Command "},  // 17
    {1, "Stopped"},  // 18
    {2, "Tone Generator" "\0" "Mute"},  // 19
    {2, "Manual Test" "\0" "Mode 1 ON"},  // 20
    {2, "Level Arfcn" "\0" ""},  // 21
    {2, "No Blocking" "\0" "General Defense"},  // 22
    {2, "General Defense" "\0" " Code Erased"},  // 23
    {2, "Operation Typ:" "\0" " Class C GSM"},  // 24
    {2, "Operation Typ:" "\0" " Class C GPRS"},  // 25
    {2, "Operation Typ:" "\0" " Class B GPRS"},  // 26
    {2, "Multi Slot" "\0" " Class 1 GPRS"},  // 27
    {2, "Multi Slot" "\0" " Class 4 GPRS"},  // 28
    {2, "Auto Attach" "\0" " Activated"},  // 29
    {2, "Auto Attach" "\0" " Deactivated"},  // 30
    {1, "EEPROM Reset"},  // 31
    {1, "L1 Dbg data"},  // 32
    {1, "CRTP ON"},  // 33
    {1, "CRTP OFF"},  // 34
    {1, "Gen Defense"},  // 35
    {1, "EEProm Status"},  // 36
    {2, "L1 AFC:" "\0" ""},  // 37
    {1, "SW version"},  // 38
    {1, "L1 Dbg Data"},  // 39
    {1, "L1 HO Data"},  // 40
    {1, "GPRS Attached"},  // 41
    {1, "GPRS Detached"},  // 42
    {1, "SrCell Data"},  // 43
    {1, "Sleep Act"},  // 44
    {1, "Sleep Deact"},  // 45
    {1, "Class C GPRS"},  // 46
    {1, "Class B"},  // 47
    {1, "Activated"},  // 48
    {1, "Deactivated"},  // 49
    {1, "AutoAnswer ON"},  // 50
    {1, "AutoAnswer OFF"},  // 51
    {1, ""},  // 52
    {1, ""},  // 53
    {1, ""},  // 54
    {1, ""},  // 55
    {1, ""},  // 56
    {1, ""},  // 57
    {1, ""},  // 58
    {1, ""},  // 59
    {1, ""},  // 60
    {1, ""},  // 61
    {1, ""},  // 62
    {1, ""},  // 63
    {1, ""},  // 64
    {1, ""},  // 65
    {1, ""},  // 66
    {1, ""},  // 67
    {1, ""},  // 68
    {1, ""},  // 69
    {1, ""},  // 70
    {1, ""},  // 71
    {1, ""},  // 72
    {1, ""},  // 73
    {1, ""},  // 74
    {1, ""},  // 75
    {1, ""},  // 76
    {1, ""},  // 77
    {1, ""},  // 78
    {1, ""},  // 79
    {1, "Pool Size"},  // 80
    {2, " S/W Version" "\0" "FW 01.00"},  // 81
    {4, "" "\0" "" "\0" "             E2P" "\0" "       Full Reset"},  // 82
    {4, "" "\0" "" "\0" "          E2P" "\0" "    Custom Reset"},  // 83
    {4, "" "\0" "" "\0" "          E2P" "\0" "      Wap Reset"},  // 84
    {4, "" "\0" "" "\0" "          E2P" "\0" "      Mass Reset"},  // 85
    {4, "" "\0" "" "\0" "    E2P" "\0" "    SVC Reset"},  // 86
    {4, "" "\0" "    E2P" "\0" "    Multimedia" "\0" "    Reset"},  // 87
    {4, "" "\0" "" "\0" "          E2P" "\0" "      Mms Reset"},  // 88
    {4, "" "\0" "" "\0" "          E2P" "\0" "Connection Reset"},  // 89
    {4, "" "\0" "" "\0" "          E2P" "\0" "Phone Lock Reset"},  // 90
    {3, " S/W Version" "\0" "FW 01.00" "\0" "HW 1"},  // 91
    {4, "" "\0" "      All MMS Msg" "\0" "         deleted" "\0" "    Please reboot"},  // 92
    {3, "" "\0" "          Mm file" "\0" "         dumped"},  // 93
    {3, "" "\0" "  HW Module Test" "\0" "  Start "},  // 94
    {3, "" "\0" "  HW Module Test" "\0" "  End "},  // 95
};
