// MAC's library and message coding: constant tables, frequency lists and
// mobile allocations, the multislot compliance test, the TBF records'
// storing, the decoders of downlink control messages, packet system
// information and CCCH/DCCH assignments, and the uplink encoders.
// Included by mac0int.h.
#pragma once

// ---------------------------------------------------------------- tables (mac05tab.cpp)

extern const u8 ar_mac_PrachParamMaxRetrans[4];
extern const u8 ar_mac_PrachParamTxInt[16];
extern const u8 ar_mac_PrachParamS[10];
// Indexed by timeslot number 0..7; gives the value stored in v_TimeslotAllocation for a single
// timeslot.
extern const u8 ar_mac_TimeslotAlloc[8];
// Indexed by a two-bit message field, so the four entries cover each value it can take.
extern const u8 ar_mac_MacMode[4];
// Common size of the five tables that follow; they describe the same classes, so an added class
// needs an entry in each of them.
enum : u8 { MAC_NB_MULTISLOT_CLASS = 29 };
extern const u8 ar_mac_NbMaxRxTimeslot[MAC_NB_MULTISLOT_CLASS];
extern const u8 ar_mac_NbMaxTxTimeslot[MAC_NB_MULTISLOT_CLASS];
extern const u8 ar_mac_SumTimeslot[MAC_NB_MULTISLOT_CLASS];
extern const u8 ar_mac_TtbValueBitmap[MAC_NB_MULTISLOT_CLASS];
extern const u8 ar_mac_TraValueBitmap[MAC_NB_MULTISLOT_CLASS];

// ---------------------------------------------------------------- raw and decoded records

enum : u8 { MAC_NB_FREQ = 64, MAC_NB_RFL = 4, MAC_NB_MA_SLOT = 8, MAC_NB_PSI2_MA = 7, MAC_MA_DIRECT = 15,
            // Number 15 marks an allocation whose frequencies stand in the record itself, 14 the
            // one tied to the change mark of SI13. In the form taken from an IMMEDIATE ASSIGNMENT,
            // the 22 raw octets hold two of channel description and then a length octet with its
            // bitmap.
            MAC_MA_SI13 = 14, MAC_RAW_MA_SIZE = 20, MAC_RAW_FREQ_SIZE = 22, MAC_RFL_CONTENTS = 18 };
// Both are all ones, so filling a record with 0xFF leaves its lists empty and its starting time
// absent.
enum : u16 { MAC_FREQ_END = 0xFFFF, MAC_NO_TIME = 0xFFFF };
// MAC_FN_MODULO is 32 * 26 * 51, the range covered by a starting time with five bits of T1'.
enum : u32 { MAC_FN_MODULO = 42432, MAC_FN_FUTURE = 32024 };

// Decoder results.
enum : u8 { MAC_DEC_OK = 0, MAC_DEC_FREQ = 35, MAC_DEC_INVALID = 67 };

// Holds a list as received octets, not as ARFCNs. The storage is fixed at 18 octets, which
// v_LengthRflContents must not exceed.
typedef struct st_mac_RefFreqStruct {
  u8 v_RflNumber, v_LengthRflContents;
  u8 a_RflContents[MAC_RFL_CONTENTS];
} t_mac_RefFreqStruct;

typedef struct st_mac_PacketAccessReject {
  u32 v_T3172Value;  // ms, 0 without wait indication
} t_mac_PacketAccessReject;
// v_Value is 0xFF when no valid advance is known. v_Index and v_TimeslotNumber belong together:
// the immediate assignment decoder writes both or neither.
typedef struct st_mac_PacketTimingAdvance {
  u8 v_Value, v_Index, v_TimeslotNumber;
} t_mac_PacketTimingAdvance;

// Result of a downlink assignment from any channel. AT fields apply from the starting time on and
// BT fields before it. In a record first filled with 0xFF, a field still at that value was not in
// the message.
typedef struct st_mac_PacketDownlinkAssignment {
  u32 v_Tlli;  // 0 when addressed by global TFI
  u8 v_DwTfi, v_MacMode, v_RlcMode, v_ControlAck;
  t_mac_PacketTimingAdvance s_PacketTimingAdvance;
  t_mac_BtsDownPowerControl s_BtsDownPowerControl;
  t_mac_MobileAllocation s_MobileAllocationAT, s_MobileAllocationBT;
  t_mac_MeasMapping s_MeasurementMapping;
  // Raw frequency octets whose layout depends on v_FIType: for 1 they begin with two octets of
  // channel description, for 3 to 5 with the length octet of a mobile allocation. They need the
  // cell allocation before they become usable frequencies.
  u8 a_FrequencyInfoAT[MAC_RAW_FREQ_SIZE], a_FrequencyInfoBT[MAC_RAW_FREQ_SIZE];
  // Absolute frame number below MAC_FN_MODULO, or MAC_NO_TIME when the assignment names none.
  u16 v_StartingTime;
  // Indexed by timeslot number; an assignment of one timeslot writes just that entry, so the
  // others keep what they held.
  u8 a_Gamma[8];
  // v_ImmDwSingleBlockAssign is 1 when the message gave no TFI, in which case v_DwTfi has not been
  // set by the CCCH and DCCH decoders.
  u8 v_TimeslotAllocation, v_Alpha, v_Tsc, v_ImmDwSingleBlockAssign;
  u8 v_FIType;  // 1 IA, 2 PACCH IE, 3 MA after time, 4 before time, 5 both, 0xFF none
  u8 v_PDAInIdle52;
} t_mac_PacketDownlinkAssignment;

// v_BitmapLength counts bits, not octets; the seven-bit field allows 127, which fits the 128 bits
// of a_AllocBitmap.
typedef struct st_mac_FixedAllocUp {
  u8 v_Tfi, v_FinalAlloc, v_DwCtrlTimeslot, v_TimeslotAllocation, v_BBP, v_BitmapLength;
  u8 a_AllocBitmap[16];  // first bit in bit 7 of byte 0
} t_mac_FixedAllocUp;
typedef struct st_mac_DynAllocUp {
  // Indexed by timeslot number; entries are meaningful only for timeslots present in
  // v_TimeslotAllocation.
  u8 a_Usf[8];
  // Wider than an octet because the coded range reaches 264.
  u16 v_NbBlocksGranted;  // 0 open-ended
  u8 v_UsfGranularity, v_TimeslotAllocation, v_Tfi;
} t_mac_DynAllocUp;
typedef struct st_mac_SingleAllocUp {
  u8 v_Timeslot;
} t_mac_SingleAllocUp;
// v_AllocType of the enclosing record tells which member is valid. Both dynamic types use
// s_DynAlloc. The members overlap, so v_AllocType has to be known before reading, and a field
// written through one member changes the others.
typedef union un_mac_UpAlloc {
  t_mac_FixedAllocUp s_FixedAlloc;
  t_mac_DynAllocUp s_DynAlloc;
  t_mac_SingleAllocUp s_SingleAlloc;
} t_mac_UpAlloc;
// Internal numbering, not that of the messages: the PDCH ASSIGNMENT COMMAND codes dynamic as 1,
// single block as 2 and fixed as 3.
enum : u8 { MAC_ALLOC_SINGLE = 0, MAC_ALLOC_FIXED = 1, MAC_ALLOC_DYNAMIC = 2, MAC_ALLOC_EXT_DYNAMIC = 3 };

// Result of an uplink assignment from any channel. Unlike the downlink record it has no room for
// raw frequencies, so a decoder must resolve them against the cell allocation while it runs.
typedef struct st_mac_PacketUplinkAssignment {
  u8 v_DataCs, v_TlliCs, v_Tsc, v_AllocType;
  t_mac_PacketTimingAdvance s_PacketTimingAdvance;
  t_mac_MobileAllocation s_MobileAllocationAT, s_MobileAllocationBT;
  t_mac_UpAlloc u_UpAlloc;
  t_mac_BtsDownPowerControl s_BtsDownPowerControl;
  u8 a_Gamma[8];
  u16 v_StartingTime;
  u8 v_Alpha;
} t_mac_PacketUplinkAssignment;

// Covers both directions in one record: one frequency allocation and one starting time serve the
// downlink timeslots and the uplink allocation alike.
typedef struct st_mac_PacketTimeslotReconfigure {
  u8 v_CtrlAck;  // bit 7; 7 fill bits
  u8 v_DataCs, v_RlcModeDw, v_TimeslotAllocDw;
  u16 v_StartingTime;
  u8 v_DwTfi, v_AllocType;
  t_mac_TA s_TimingAdvance;
  t_mac_MobileAllocation s_MobileAllocation;
  t_mac_UpAlloc u_UpAlloc;
  t_mac_BtsDownPowerControl s_BtsDownPowerControl;
  t_mac_MeasMapping s_MeasurementMapping;
  u8 a_Gamma[8];
  u8 v_Alpha, v_Tsc;
} t_mac_PacketTimeslotReconfigure;

typedef struct st_mac_PacketTbfRelease {
  u8 v_UpTfi, v_DwTfi, v_UplinkRelease, v_DownlinkRelease, v_RelCause;
} t_mac_PacketTbfRelease;
typedef struct st_mac_PacketPwrCtrlTimingAdv {
  t_mac_GlobalPowCtrlParam s_GlobalPowCtrlParam;
  t_mac_TA s_GlobalPacketTimingAdv;
  u8 a_Gamma[8];
  u8 v_Alpha;
} t_mac_PacketPwrCtrlTimingAdv;
typedef struct st_mac_PacketQueuingNotification {
  u16 v_Tqi;
} t_mac_PacketQueuingNotification;
typedef struct st_mac_PacketPdchRelease {
  u8 v_TimeslotAvailable;  // bit 7 = timeslot 0
} t_mac_PacketPdchRelease;

// Packet system information.
typedef struct st_mac_DecodedPsi1 {
  t_mac_GlobalPowCtrlParam s_GlobalPowCtrlParam;
  t_mac_RlcUpParam s_RlcUpParam;
  u8 v_T3168Value, v_T3192Value, v_AccBurstType, v_PersLevel, v_CtrlAckType;
} t_mac_DecodedPsi1;
// Sized for the content of all instances together: at most four frequency lists and seven mobile
// allocations, whichever instance brings them.
typedef struct st_mac_DecodedPsi2 {
  t_mac_RefFreqStruct a_RefFreqList[MAC_NB_RFL];
  u8 a_CellAllocation[MAC_NB_RFL];
  t_mac_MaStruct a_MaList[MAC_NB_PSI2_MA];
  u8 v_ChangeMark;
} t_mac_DecodedPsi2;
typedef struct st_mac_DecodedPsi3 {
  u8 v_Pmax;
} t_mac_DecodedPsi3;
// Has the same content as the SI13 record below, plus s_GprsMobileAllocation, an allocation in
// decoded form.
typedef struct st_mac_DecodedPsi13 {
  t_mac_GlobalPowCtrlParam s_GlobalPowCtrlParam;
  t_mac_RlcUpParam s_RlcUpParam;
  t_mac_MobileAllocation s_GprsMobileAllocation;
  t_mac_MaStruct s_GprsMa;
  u8 v_ChangeMark, v_AccBurstType, v_T3168Value, v_T3192Value, v_CtrlAckType;
} t_mac_DecodedPsi13;
typedef struct st_mac_DecodedSi13 {
  t_mac_GlobalPowCtrlParam s_GlobalPowCtrlParam;
  t_mac_RlcUpParam s_RlcUpParam;
  t_mac_MaStruct s_GprsMa;
  u8 v_ChangeMark, v_AccBurstType, v_T3168Value, v_T3192Value, v_CtrlAckType;
} t_mac_DecodedSi13;

// CCCH and DCCH assignments.
typedef union un_mac_IA {
  // The two records overlap; v_UpOrDw of the enclosing structure says which one was written.
  t_mac_PacketUplinkAssignment s_UpIA;
  t_mac_PacketDownlinkAssignment s_DwIA;
} t_mac_IA;
// MAC_IA_MA_SIZE is the length octet and eight bitmap octets, enough to select among 64
// frequencies.
enum : u8 { MAC_IA_MA_SIZE = 9, MAC_IA_SIZE = 37 };
// Must outlive a single message when an assignment comes in two parts: the channel description and
// mobile allocation octets saved from one are used when the other is decoded. The decoder does not
// clear it, so its owner initializes it before a new assignment.
typedef struct st_mac_ImmediateAssignment {
  t_mac_IA u_IA;
  u8 v_UpOrDw;  // 0 uplink, 1 downlink
  u8 a_PacketChannelDescription[3];
  u8 a_MobileAllocation[MAC_IA_MA_SIZE];  // length octet and contents
} t_mac_ImmediateAssignment;
// Always comes from one message, so nothing is carried over: the decoder fills the union with 0xFF
// on entry, and earlier content is lost even when decoding fails.
typedef struct st_mac_PdchAssignment {
  t_mac_IA u_PA;
  u8 v_UpOrDw;
} t_mac_PdchAssignment;

// Uplink encoders.
enum : u8 { MAC_PRR_IN_TBF = 4, MAC_CTRL_BLOCK_SIZE = 23 };
typedef struct st_mac_PacketResourceRequest {
  // MAC_PRR_IN_TBF is 4, just outside the range 0..3, so it cannot be confused with an access
  // type.
  u8 v_AccessType;  // 0..3, or MAC_PRR_IN_TBF
} t_mac_PacketResourceRequest;

extern t_mac_PacketDownlinkAssignment s_mac_DownAssignment;

// ---------------------------------------------------------------- library (mac05freq.cpp, mac05tbf.cpp)

// Compliance tests (bits of the list and of the result).
enum : u16 {
  // Each test has its own bit so that a request can combine several and the result can name those
  // that failed; a result of 0 means compliant. The values skip 64.
  MAC_TEST_UPLINK = 1, MAC_TEST_DOWNLINK = 2, MAC_TEST_MA = 4, MAC_TEST_RLC_MODE = 8, MAC_TEST_MAC_MODE = 16,
  MAC_TEST_BAND = 32, MAC_TEST_UP_GAMMA = 128, MAC_TEST_DW_GAMMA = 256, MAC_TEST_TTB = 512, MAC_TEST_TRA = 1024,
  MAC_TEST_INCLUSION = 2048,
};
enum : u32 {
  MAC_GD_COMPLIANCE = 0xD0050800, MAC_GD_ADD_MA = 0xD0050D00, MAC_GD_CLASS = 0xD0053100,
  MAC_GD_EMPTY_REF = 0xD0081909, MAC_GD_PSI2 = 0xD0080600, MAC_GD_IA = 0xD0080E00, MAC_GD_RAW_LONG = 0xD0081000,
};

// To be called once a_Freq is complete: the description decoder accepts hopping only when v_NbFreq
// is neither 0 nor 0xFF.
void mac05_17InitializeNbFreq(t_mac_MobileAllocation* pp_Ma);
void mac05_04RemoveFreqFromFreqList(u16* pp_FreqList, u8 vp_FreqPosition);
// The length is in bits and the selected entries of the initial list go to the final one. Lists
// have 64 entries, so callers limit the length to 64.
void mac05_05DecodeBitmap(u8 vp_BitmapLength, const u8* ap_Bitmap, const u16* pp_InitialFreqList, u16* ap_FinalFreqList,
                          u8 vp_RecEtsi);
void mac05_07GetFreqListFromRflNumbers(u16* pp_SortedFreqList, const u8* ap_RflNumber);
void mac05_01AddNewRefFreqList(t_mac_RefFreqStruct* pp_RefFreqLists, const t_mac_RefFreqStruct* pp_NewRefFreqList);
void mac05_06AddNewGprsMa(t_mac_MaStruct* pp_MaList, const t_mac_MaStruct* pp_NewMa);
// A null result means the number leads to no usable allocation;
// mac08_28DecodePacketChannelDescriptionIe turns that into MAC_DEC_FREQ.
const t_mac_MobileAllocation* mac05_12GetMobileAllocFromMaNumber(t_mac_MobileAllocation* pp_MobileAllocation,
                                                                 u8 vp_MaNumber);
void mac05_13AddNewMaInMaArray(const t_mac_MobileAllocation* pp_MobileAllocation);
void mac05_15ResetFreqParam();
void mac05_16SaveFreqParam(const t_mac_RefFreqStruct* ap_RefFreqList, const u8* ap_CellAllocation,
                           const t_mac_MaStruct* ap_MaList);
// Lists of u16 ARFCNs: entries before the first end mark, at most 64.
u8 mac05_CountFreq(const u16* pp_List);
// RR's frequency-list decoder into a 64-entry list for the serving band.
void mac05_DecodeFreqList(const u8* pp_Source, u8 vp_SourceSize, u16* pp_List);

u8 mac05_27ComputeNbOfTimeslot(u8 vp_TimeslotBitmap);
u8 mac05_30TimeslotBitmapToTimeslotNumber(u8 vp_Bitmap);
bool mac05_29TestIfEnoughtFreeTimeslot(u16 vp_FirstBitmap, u16 vp_SecondBitmap, u8 vp_NbFreeTimeslot);
// Inputs of tests that are not requested may be 0xFF or null, as ListResult does when it asks for
// the band test alone.
u16 mac05_08TestIfAllocIsCompliant(u16 vp_ListOfTest, u8 vp_TxTimeslot, u8 vp_RxTimeslot,
                                   const t_mac_MobileAllocation* pp_Ma, u8 vp_DwRlcMode, u8 vp_MacMode,
                                   u8 vp_DwCtrlTimeslot, const u8* ap_Gamma);

// The first new gamma of ap_Gamma (may be none), else the first stored one;
// 0xFF when none is known.
u8 mac05_KnownGamma(const u8* ap_Gamma);
u16 mac05_26ComputeStartingTime(u16 vp_MessageStartingTime, u32 vp_PollingExecTime, u8 vp_NewUpTimeslotAlloc,
                                u8 vp_NewDwTimeslotAlloc);
u8 mac05_09SaveUplinkTbfInfo(const t_mac_PacketUplinkAssignment* pp_PUA);
u8 mac05_19SaveDownTbfInfo(const t_mac_PacketDownlinkAssignment* pp_PacketDownlinkAssignment);
u8 mac05_24SaveTimeslotReconfInfo(const t_mac_PacketTimeslotReconfigure* pp_PTR);
u8 mac05_28IndicateIfContentionResolved();

// ---------------------------------------------------------------- decoders (mac08*.cpp)
// pp_Csn1Msg holds vp_MsgSize bytes; nothing past them is read (bits past
// the end read as the padding's).

u16 mac08_21GetStartingTime(const u8* pp_Csn1Msg, u32 vp_MsgSize, u32* pp_BitIndex);
// In the element decoders, *pp_BitIndex counts bits from the start of pp_Csn1Msg and is both input
// and output: each starts there and leaves it after its element. Calls must therefore follow the
// order of the message.
void mac08_19GetPacketTimingAdvanceIe(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_PacketTimingAdvance* pp_PTA,
                                      u32* pp_BitIndex);
void mac08_17GetGlobalPacketTimingAdvanceIe(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_TA* pp_GPTA, u32* pp_BitIndex);
// vp_BtsPwrCtrlModePresent tells whether the structure carries the BTS power control mode; a wrong
// value would shift each field read afterwards.
void mac08_20GetBtsDownPowerControlStruct(const u8* pp_Csn1Msg, u32 vp_MsgSize,
                                          t_mac_BtsDownPowerControl* pp_BtsDownPowerControl, u32* pp_BitIndex,
                                          bool vp_BtsPwrCtrlModePresent);
// vp_Timeslot may be null when the caller has the timeslots from elsewhere; otherwise it receives
// the timeslot allocation.
void mac08_18GetPowerControlParametersIe(const u8* pp_Csn1Msg, u32 vp_MsgSize, u8* vp_Alpha, u8* pp_Gamma,
                                         u8* vp_Timeslot, u32* pp_BitIndex);
void mac08_22GetGlobalPowerCtrlParametersIe(const u8* pp_Csn1Msg, u32 vp_MsgSize,
                                            t_mac_GlobalPowCtrlParam* pp_DecodedGlobalPowCtrlParam, u32* pp_BitIndex);
// Raw Frequency Parameters IE into MAC_RAW_FREQ_SIZE bytes; false when it
// needs more (nothing written past them).
bool mac08_16GetFrequencyParametersIe(const u8* pp_Csn1Msg, u32 vp_MsgSize, u32* pp_BitIndex, u8* pp_FreqParamsIe);
u8 mac08_27DecodeFrequencyParametersIe(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_MobileAllocation* pp_MA,
                                       u32* pp_BitIndex);
u8 mac08_25DecodeGprsMAIe(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_MobileAllocation* pp_MA, u32* pp_BitIndex);

// The decoders of whole messages take no bit index, unlike the element decoders above, and report
// one of the MAC_DEC_ results.
u8 mac08_00DecodePacketAccessReject(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_PacketAccessReject* pp_PAR);
u8 mac08_01DecodePacketDownlinkAssignment(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_PacketDownlinkAssignment* pp_PDA);
u8 mac08_12DecodePacketUplinkAssignment(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_PacketUplinkAssignment* pp_PUA,
                                        u8 vp_MessageLength);
u8 mac08_11DecodePacketTimeslotReconfigure(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_PacketTimeslotReconfigure* pp_PTR,
                                           u8 vp_MessageLength);
u8 mac08_10DecodePacketTbfRelease(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_PacketTbfRelease* pp_PacketTbfRelease);
u8 mac08_03DecodePacketPowerControlTimingAdvance(const u8* pp_Csn1Msg, u32 vp_MsgSize,
                                                 t_mac_PacketPwrCtrlTimingAdv* pp_PacketPwrCtrlTimingAdv);
u8 mac08_04DecodePacketQueuingNotification(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_PacketQueuingNotification* pp_PQN);
u8 mac08_02DecodePacketPdchRelease(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_PacketPdchRelease* pp_PacketPdchRelease);

// Packet system information.
void mac08_29DecodeGprsCellOptionsIe(const u8* pp_Csn1Msg, u32 vp_MsgSize, u32* pp_BitIndex, u8* pp_T3168Value,
                                     u8* pp_T3192Value, u8* pp_AccBurstType, u8* pp_CtrlAckType,
                                     t_mac_RlcUpParam* pp_RlcUpParam);
void mac08_23GetRlcUpParamFromCtrlBlock(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_RlcUpParam* pp_RlcUpParam,
                                        u32* pp_BitIndex);
void mac08_26GetGprsPowerCtrlParamStruct(const u8* pp_Csn1Msg, u32 vp_MsgSize,
                                         t_mac_GlobalPowCtrlParam* pp_GlobalPowCtrlParam, u32* pp_BitIndex);
// Raw GPRS Mobile Allocation IE into MAC_RAW_MA_SIZE bytes; false when it
// needs more (nothing written past them).
bool mac08_24GetGprsMAIe(const u8* pp_Csn1Msg, u32 vp_MsgSize, u8* pp_MA, u32* pp_BitIndex);
u8 mac08_05DecodePacketSystemInformation1(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_DecodedPsi1* pp_Psi1);
u8 mac08_07DecodePacketSystemInformation2(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_DecodedPsi2* pp_Psi2);
// Up to eight instances of vp_MsgSize bytes; the first is given, the
// others until the first null.
u8 mac08_06DecodeSeveralInstancePsi2(const u8* const* pp_Instances, u32 vp_MsgSize, t_mac_DecodedPsi2* pp_AllInstancePsi2);
u8 mac08_08DecodePacketSystemInformation3(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_DecodedPsi3* pp_Psi3);
u8 mac08_09DecodePacketSystemInformation13(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_DecodedPsi13* pp_Psi13);
u8 mac08_13DecodeBcchSystemInformation13(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_DecodedSi13* pp_Si13);

// CCCH and DCCH.
extern u8 vl_mac_TimeslotNumber;  // timeslot of the last decoded Packet Channel Description
// For a hopping channel pp_MobileAllocation is input as well: its frequency list and count must be
// set before the call. On failure the record may already be partly changed.
u8 mac08_28DecodePacketChannelDescriptionIe(const u8* pp_Csn1Msg, u32 vp_MsgSize,
                                            t_mac_MobileAllocation* pp_MobileAllocation, u32* pp_BitIndex);
u8 mac08_14DecodeCcchImmediateAssignment(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_ImmediateAssignment* pp_IA);
// On failure v_UpOrDw and parts of the record may already be written, so the content counts only
// with MAC_DEC_OK.
u8 mac08_15DecodeCcchPdchAssignment(const u8* pp_Csn1Msg, u32 vp_MsgSize, t_mac_PdchAssignment* pp_PA);
// a_FrequencyParams must have MAC_RAW_FREQ_SIZE bytes, as no size is passed. If it holds no
// bitmap, a hopping description falls back on the list already in pp_MA.
u8 mac08_30DecodeCcchFreqParamsForDw(const u8* a_FrequencyParams, t_mac_MobileAllocation* pp_MA);
u8 mac08_31DecodeMaFromFrequencyList(const u8* pp_FreqList, u32 vp_Size, t_mac_MobileAllocation* pp_Ma);
// vp_Size includes the length octet at pp_MaBitmap, and the bitmap selects from pp_CellAlloc, the
// decoded list the message refers to.
u8 mac08_32DecodeMaFromMaBitmapAndCellAlloc(const u8* pp_MaBitmap, u32 vp_Size, const u16* pp_CellAlloc,
                                            t_mac_MobileAllocation* pp_Ma);

// ---------------------------------------------------------------- encoders (mac09csn1encode.cpp)

s32 mac09_00EncodePacketResourceRequest(const t_mac_PacketResourceRequest* pp_PRR, u8* pp_CtrlBlock, u8 vp_Estab);
// No size is passed, so the caller provides the room; a control block is MAC_CTRL_BLOCK_SIZE, 23
// bytes.
void mac09_01EncodePacketControlAck(u8* pp_CtrlBlock);
