// The air as the DSP stand-in sees it: one small interface (Air) between
// HOST/dsp and the world, and its first implementation, virtual cells in
// virtual time.
//
// Time is the handset's: quarter bits (qb) since the start of the
// handset's frame 0, 5000 qb a frame, 625 a timeslot. A cell keeps its own
// frame clock: cell qb = handset qb + qb offset + drift, cell frame = cell
// qb / 5000 + frame offset (modulo 2,715,648).
//
//   hostair_ResetCells();
//   t_air_Cell c = hostair_DefaultCell();   // DCS 871, BSIC 63, 001-01
//   c.v_FnOffset = 1000;
//   hostair_AddCell(c);                     // its index, 0
//   hostdsp_SetAir(hostair_Cells());        // the DSP stand-in receives them
//   ...
//   hostair_Page(0, fn, block);             // a paging block at a frame
//   hostair_Cell(0)->v_On = false;          // the cell falls silent
#pragma once

#include <array>
#include <string>
#include <vector>

#include "rtkgener.h"

enum : u32 { AIR_QB_FRAME = 5000, AIR_QB_SLOT = 625, AIR_HYPERFRAME = 2715648, AIR_BLOCK = 23 };
// The longest PDCH block (CS-4: 53 octets and 7 bits, in 54).
enum : u32 { AIR_PDCH_BLOCK = 54 };
enum : u16 { AIR_PCS = 0x8000 };  // carrier flag: a PCS 1900 channel number
enum : s16 { AIR_NOISE_DBM = -110 };

// What a burst carries.
enum t_air_Kind : u8 { AIR_NOTHING, AIR_FCCH, AIR_SCH, AIR_NORMAL, AIR_DUMMY };

// GSMTAP sub-types of the blocks; every CCCH block goes as PCH, as the
// test network's cell sends them.
enum : u8 { AIR_SUB_BCCH = 1, AIR_SUB_CCCH = 5, AIR_SUB_SDCCH4 = 7, AIR_SUB_CBCH51 = 0x0F, AIR_SUB_SACCH4 = 0x87 };
// The SACCH of a TCH/F and of a TCH/H: its four bursts a 26-multiframe apart.
enum : u8 { AIR_SUB_SACCHTF = 0x89, AIR_SUB_SACCHTH = 0x8A };
// PDCH blocks (PBCCH, PCCCH, PDTCH) and PTCCH/D; PACCH tags a control
// block on a PDTCH.
enum : u8 { AIR_SUB_PACCH = 11, AIR_SUB_PDCH = 13, AIR_SUB_PTCCH = 14 };

// One received timeslot: the burst nearest to the time asked for.
struct t_air_Rx {
  t_air_Kind v_Kind;
  s16 v_LevelDbm;   // received level (the noise floor without a cell)
  u8 v_Bsic;
  u32 v_Fn;         // the cell's frame number of the burst
  u8 v_Tn;
  s64 v_StartQb;    // handset time at which the burst starts
  s16 v_FreqHz;     // the cell's frequency offset
  // Normal bursts of a block: its burst index, the block (first frame vp_BlockFn), its type.
  u8 v_Burst;
  u32 v_BlockFn;
  u8 v_Sub;
  bool v_BlockError;
  bool v_EarlyDecode;  // the cell's blocks decode from their second burst on
  u8 a_Block[AIR_PDCH_BLOCK];  // AIR_BLOCK octets but on a PDCH (v_Length)
  u16 v_Cell;       // index of the cell (0xFFFF: none)
  u8 v_SubSlot;     // sub-channel of the block (GSMTAP sub-slot)
  // PDCH blocks: coding scheme 1..4 and length (23, 34, 40, 54); 0 elsewhere.
  u8 v_Cs;
  u8 v_Length;
};

// One burst the handset sends: an access burst, or one of the four normal
// bursts of a block.
struct t_air_Tx {
  u16 v_Carrier;     // channel number, | AIR_PCS for PCS 1900
  s64 v_StartQb;     // handset time at which the burst starts
  bool v_Access;     // an access burst
  u8 v_Burst;        // normal burst: its index in the block, 0 .. 3
  // Access burst: 2, the DSP's data word, high octet first (an 8-bit RA is
  // a_Data[1]). Normal burst: 23, the block; on a PDCH the block's length
  // (23, 33, 39 or 53 by coding scheme).
  u8 v_Length;
  u8 a_Data[AIR_PDCH_BLOCK];
  bool v_Access11 = false;  // an access burst of 11 bits (a_Data: bits 10-8, 7-0)
  // A speech frame in the block's place (burst 0 only): a_Data is the
  // voice type (AIR_VOICE_*) and the frame, v_Length octets in all.
  bool v_Speech = false;
};

// A speech frame on a traffic channel as GSMTAP's voice channels carry it:
// the first octet names the codec, the frame follows (full rate: 33
// octets, RFC 3551's layout). v_Length counts what came, v_Data holds at
// most AIR_SPEECH_MAX octets of it.
enum : u8 { AIR_VOICE_HR = 0, AIR_VOICE_FR = 1, AIR_VOICE_EFR = 2, AIR_VOICE_AMR = 3 };
enum : u8 { AIR_SUB_VOICE_F = 0x10, AIR_SUB_VOICE_H = 0x11 };
enum : u32 { AIR_SPEECH_MAX = 40 };
struct t_air_Speech {
  u16 v_Carrier;
  u8 v_Tn;
  u32 v_Fn;      // the network's frame of the block
  u8 v_Sub;      // AIR_SUB_VOICE_F or _H
  u32 v_Length;  // octets after the header, the voice type included
  u8 a_Data[AIR_SPEECH_MAX];
};

class Air {
 public:
  virtual ~Air() = default;
  // What the carrier (channel number, AIR_PCS for PCS) carries in the
  // timeslot nearest to handset time vp_Qb.
  virtual t_air_Rx Receive(u16 vp_Carrier, s64 vp_Qb) = 0;
  // Takes a burst the handset sends, at the time it starts; an air that
  // has no network side hears nothing.
  virtual void Transmit(const t_air_Tx& rp_Tx) { (void)rp_Tx; }
  // The oldest speech frame received for the timeslot nearest to handset
  // time vp_Qb on the carrier, taken off the air; false when none waits.
  virtual bool TakeSpeech(u16 vp_Carrier, s64 vp_Qb, t_air_Speech* pp_Frame) {
    (void)vp_Carrier, (void)vp_Qb, (void)pp_Frame;
    return false;
  }
};

// ---- Virtual cells -------------------------------------------------------------

enum : u16 { AIR_SAME_CARRIER = 0xFFFF };
enum : u8 { AIR_NO_TS = 0xFF };
// A scripted PDCH block: timeslot, the cell frame of its first burst,
// coding scheme 1..4 and its octets (at most the scheme's length; the rest
// is filled with 0x2B).
struct t_air_PdchBlock {
  u8 v_Tn;
  u32 v_Fn;
  u8 v_Cs;
  std::vector<u8> a_Octets;
};

struct t_air_Cell {
  u16 v_Carrier;       // channel number, | AIR_PCS for PCS 1900
  s16 v_LevelDbm;      // -120 .. -10
  u8 v_Bsic;           // 0 .. 63
  s32 v_FnOffset;      // cell frame - handset frame
  s32 v_QbOffset;      // cell qb - handset qb within the frame
  s32 v_DriftQb;       // qb the cell's clock gains every 1000 frames
  s16 v_FreqHz;        // frequency offset
  bool v_On;
  bool v_Combined;     // CCCH with SDCCH/4 on timeslot 0
  u8 v_BsAgBlksRes;    // CCCH blocks reserved for access grants
  u8 v_PageMode;       // page mode of the empty paging blocks (0 .. 3)
  bool v_Cbch;         // CBCH on SDCCH/4 sub-channel 2 (combined cells)
  bool v_EarlyDecode;
  u32 v_ErrorSeed;
  u16 v_ErrorsPer1000;  // blocks received in error
  // BCCH blocks by TC = (FN / 51) mod 8, normal and extended; empty: not sent.
  std::array<std::vector<u8>, 8> a_Bcch;
  std::array<std::vector<u8>, 8> a_BcchExt;
  // Scripted CCCH blocks by the cell frame of their first burst.
  std::vector<std::pair<u32, std::vector<u8>>> a_Ccch;
  // CBCH messages, 88 octets each, sent in turn in TC 0 to 3.
  std::vector<std::vector<u8>> a_CbchMessages;
  // ---- GPRS on PDCHs (see "PDCHs" below); no PDCH while v_PdchTs is 0.
  u16 v_PdchCarrier = AIR_SAME_CARRIER;  // | AIR_PCS; the BCCH carrier by default
  u8 v_PdchTs;                    // PDCH timeslots, bit n for timeslot n
  u8 v_PbcchTs = AIR_NO_TS;       // the PDCH that carries the PBCCH
  u8 v_PbcchBlks = 1;             // nb, PBCCH blocks per 52-multiframe, 1..4
  u8 v_Prp = 1;                   // PSI1 repeat period in 52-multiframes, 1..16
  std::vector<u8> a_Psi1;         // empty: a dummy block
  std::vector<std::vector<u8>> a_PsiHr;  // high-rate instances (PSI_COUNT_HR of them)
  std::vector<std::vector<u8>> a_PsiLr;  // low-rate instances (PSI_COUNT_LR)
  u8 v_Usf = 7;                   // USF of the downlink blocks
  std::vector<u8> a_UsfCycle;     // else the USF of successive blocks, in turn
  u8 v_PdchPageMode;              // page mode of the dummy control blocks
  s16 v_PdchLevelDbm;             // a PDCH carrier of its own: its level (0: the cell's)
  s16 a_InterfDbm[8];             // level of PDCH timeslot n in the idle frames (0: noise)
  u8 a_PtcchTa[16];               // PTCCH/D: timing advance by TAI (127: none)
  std::vector<t_air_PdchBlock> a_Pdch;  // scripted PDCH blocks
  // ---- The cell's small network (hostcellnet.h): off in a cell made in
  // code, on in a cell of a description file.
  struct {
    bool v_On = false;
    std::string v_Name = "Virtual Net";  // in MM INFORMATION (GSM 7-bit)
    u8 v_Reject = 0;  // LOCATION UPDATING REJECT with this cause; 0: accept
    bool v_DataCalls = false;  // data calls both ways (hostcellnet.h); off: no CM service
  } s_Msc;
};

// A DCS 1800 cell on channel 871, BSIC 63, level -60 dBm, LAI 001-01-1,
// cell identity 6969, combined CCCH, SI 1/2/3/4 as a small network sends them.
t_air_Cell hostair_DefaultCell();
void hostair_ResetCells();
u16 hostair_AddCell(const t_air_Cell& rp_Cell);
t_air_Cell* hostair_Cell(u16 vp_Index);  // null when there is none
u16 hostair_CellCount();
// A CCCH block of cell vp_Cell at its frame vp_Fn (the block's first burst).
void hostair_Page(u16 vp_Cell, u32 vp_Fn, const std::vector<u8>& rp_Block);
Air* hostair_Cells();


// ---- Virtual Um ----------------------------------------------------------------
// The downlink of a network's virtual air interface: GSMTAP datagrams
// (version 2, type 1 Um, header length in 32-bit words at octet 1, the
// timeslot at octet 3, the channel at 4-5 with 0x8000 PCS and 0x4000
// uplink, the frame of the block's first burst at 8-11, the sub-type at 12,
// then the 23-octet block). A block decodes at its last burst; where
// nothing was sent a burst reads as nothing. FCCH and SCH, which the
// datagrams do not carry, are synthesised on timeslot 0 of a configured
// carrier from the network's frame number and the configured BSIC; levels
// are configured too (the datagrams carry 63). The network's frame is the
// handset's plus the lock offset (SetFnOffset). Datagrams that are short,
// of another version or type, on a carrier not configured (or a timeslot
// beyond 7) or with the uplink flag are dropped and counted.
// PDCH (sub-type 13, as the network sends PDTCH and PACCH alike): a block
// of 23, 34, 40 or 54 octets is CS-1 to CS-4 at that length (other lengths
// are dropped, AIR_VUM_LENGTH), read on every burst with v_Cs and
// v_Length; one at FN mod 52 = 12 or 38, a PTCCH frame, is PTCCH/D (read
// as AIR_SUB_PTCCH, CS-1): its four bursts are that PTCCH frame and the
// next three (the network starts them at FN mod 104 = 12: frames 12, 38,
// 64 and 90 of the 104). The SACCH of a traffic channel (sub-types 0x89,
// 0x8A) is read so too: from its first frame, every 26th.
// Speech frames (sub-types 0x10 and 0x11, voice full and half rate: the
// codec octet and the frame, any length from 1 octet) wait in a queue of
// their own, VUM_SPEECH deep (the oldest gives way, counted by
// SpeechOverruns), until TakeSpeech takes them for their timeslot.
//
//   VirtualUm um;
//   um.Configure({{871, 63, -60}});
//   um.Take(datagram, length);          // each downlink datagram
//   hostdsp_SetAir(&um);
// What a timeslot carries, for the uplink: CCCH (every frame RACH), CCCH
// with SDCCH/4, SDCCH/8, TCH/F, TCH/H (both sub-channels), PDCH; the test
// network's cell by default.
enum t_air_Ts : u8 { AIR_TS_NONE, AIR_TS_CCCH, AIR_TS_COMBINED, AIR_TS_SDCCH8, AIR_TS_TCHF, AIR_TS_TCHH, AIR_TS_PDCH };
struct t_air_VumCarrier {
  u16 v_Carrier;  // channel number, | AIR_PCS for PCS 1900
  u8 v_Bsic;
  s16 v_LevelDbm;
  t_air_Ts a_Ts[8] = {AIR_TS_COMBINED, AIR_TS_SDCCH8, AIR_TS_TCHF, AIR_TS_TCHF,
                      AIR_TS_TCHF,     AIR_TS_TCHF,   AIR_TS_TCHF, AIR_TS_TCHF};
};
enum t_air_VumDrop : u8 { AIR_VUM_SHORT, AIR_VUM_VERSION, AIR_VUM_TYPE, AIR_VUM_CARRIER, AIR_VUM_UPLINK,
                          AIR_VUM_LENGTH, AIR_VUM_DROPS, AIR_VUM_TAKEN = AIR_VUM_DROPS };
struct t_air_VumBlock {
  bool v_Used;
  u16 v_Carrier;
  u8 v_Tn;
  u32 v_Fn;
  u8 v_Sub;
  u8 v_Cs;      // PDCH blocks: coding scheme 1..4; 0 elsewhere
  u8 v_Length;  // AIR_BLOCK, or a PDCH block's length
  u8 a_Block[AIR_PDCH_BLOCK];
};
// The uplink (VirtualUm::Transmit): a burst maps to the network frame and
// timeslot of the downlink slot 3 timeslots before it (nearest slot, so a
// timing advance or radio delay under half a slot does not move it), then
// to the channel there (hostair_UplinkChannel). An access burst on a RACH
// frame, and burst 0 of a block whose burst index agrees with the DSP's,
// go to the sink as one datagram (the block's first frame); anything else
// is dropped and counted.
struct t_air_Uplink;
enum t_air_UlDrop : u8 { AIR_UL_DEAF, AIR_UL_CARRIER, AIR_UL_CHANNEL, AIR_UL_BURST, AIR_UL_DROPS };
typedef void (*t_air_UplinkSink)(void* pp_Context, const t_air_Uplink& rp_Block);
class VirtualUm : public Air {
 public:
  void Configure(const std::vector<t_air_VumCarrier>& rp_Carriers);
  // Forgets the blocks and the drop counts.
  void Clear();
  // One datagram (the UDP payload): AIR_VUM_TAKEN, or why it was dropped.
  t_air_VumDrop Take(const u8* pp_Datagram, size_t vp_Length);
  u32 Dropped(t_air_VumDrop vp_Why) const;
  void SetFnOffset(s32 vp_Offset) { v_FnOffset = vp_Offset; }
  // Whether the carriers are heard at all (a link not yet locked: noise).
  void SetHeard(bool vp_Heard) { v_Heard = vp_Heard; }
  t_air_Rx Receive(u16 vp_Carrier, s64 vp_Qb) override;
  void Transmit(const t_air_Tx& rp_Tx) override;
  bool TakeSpeech(u16 vp_Carrier, s64 vp_Qb, t_air_Speech* pp_Frame) override;
  void SetSink(t_air_UplinkSink pp_Sink, void* pp_Context) {
    p_Sink = pp_Sink;
    p_SinkContext = pp_Context;
  }
  u32 UplinkSent() const { return v_UlSent; }
  u32 UplinkDropped(t_air_UlDrop vp_Why) const { return vp_Why < AIR_UL_DROPS ? a_UlDrops[vp_Why] : 0; }
  // Bursts asked for, and those that held a block sent.
  u32 Reads() const { return v_Reads; }
  u32 SpeechOverruns() const { return v_SpeechOverruns; }
  u32 BlockReads() const { return v_BlockReads; }

 private:
  enum : u32 { VUM_BLOCKS = 64 };  // the newest blocks, about a second of a busy carrier
  enum : u32 { VUM_SPEECH = 16 };  // speech frames not yet taken, 320 ms of one channel
  t_air_Speech a_Speech[VUM_SPEECH] = {};
  u32 v_SpeechHead = 0, v_SpeechCount = 0, v_SpeechOverruns = 0;
  const t_air_VumCarrier* Find(u16 vp_Carrier) const;
  std::vector<t_air_VumCarrier> a_Carriers;
  t_air_VumBlock a_Blocks[VUM_BLOCKS] = {};
  u32 v_Next = 0;
  u32 a_Drops[AIR_VUM_DROPS] = {};
  s32 v_FnOffset = 0;
  bool v_Heard = true;
  t_air_UplinkSink p_Sink = nullptr;
  void* p_SinkContext = nullptr;
  u32 v_UlSent = 0;
  u32 a_UlDrops[AIR_UL_DROPS] = {};
  u32 v_Reads = 0;
  u32 v_BlockReads = 0;
};

// ---- Cell description files ------------------------------------------------
// One setting or block a line; '#' starts a comment line:
//   cell arfcn=871 pcs=0 level=-60 bsic=63 fn=0 qb=0 drift=0 freq=0 combined=1
//        agblk=1 pagemode=0 cbch=0 early=0 errors=0 seed=0 on=1
//   si tc=2 49 06 1b ...        a normal BCCH block (1 to 23 octets, hex) of TC 0..7
//   siext tc=2 ...              an extended BCCH block
//   page fn=1234 15 06 21 ...   a CCCH block at the cell frame of its first burst
//   cbch 01 02 ... (88 octets)  a CBCH message
// GPRS on PDCHs: the cell line's pdcharfcn=N (same band flag) pdchts=bitmap
// pbcchts=0..7 (a PDCH timeslot) or 255 pbcchblks=1..4 prp=1..16 usf=0..7
// pdchpagemode=0..3 pdchlevel=-120..0, and the lines
//   psi1 40 c4 ...              PSI1 (1 to 23 octets)
//   psihr 40 c8 ...             the next high-rate instance
//   psilr 40 cc ...             the next low-rate instance
//   pdch tn=5 fn=1234 cs=2 ...  a PDCH block (at most the scheme's length)
//   usfcycle 01 02 07           USFs of successive blocks
// The cell's small network: the cell line's net=0|1 (default 1) and
// reject=0..255 (0: accept, else every update is rejected with that cause
// after authentication), and the line
//   netname Test Net            its name: 1 to 24 letters, digits, spaces
//                               and !"#%&'()*+,-./:;<=>?
// A cell line starts from the default cell and names only what differs;
// the other lines belong to the cell above them. A bad line is refused
// with its number and the reason ("line 3: bsic out of range 0..63"), and
// nothing is loaded.
bool hostair_ParseCells(const std::string& rp_Text, std::vector<t_air_Cell>* pp_Cells, std::string* pp_Error);
bool hostair_LoadCells(const std::string& rp_Path, std::vector<t_air_Cell>* pp_Cells, std::string* pp_Error);

// ---- GSMTAP copy ---------------------------------------------------------------
// Blocks as GSMTAP version 2, type 1 (Um), UDP 127.0.0.1:4729 in a pcap
// file: timeslot, channel (0x8000 PCS, 0x4000 uplink), level, the frame of
// the block's first burst, the sub-type and sub-slot.
bool hostair_OpenPcap(const std::string& rp_Path, std::string* pp_Error);
// A PDCH block has its length (23 .. 54 octets).
void hostair_PcapBlock(u16 vp_Carrier, u8 vp_Tn, u32 vp_Fn, u8 vp_Sub, const u8* pp_Block, s8 vp_Dbm,
                       bool vp_Uplink, u64 vp_TimeNs, u8 vp_SubSlot = 0, u8 vp_Length = AIR_BLOCK);
// A burst the handset sends outside any block (the factory tests' transmit
// bursts): GSMTAP type 3 (Um burst), sub-type 6 (normal burst), uplink,
// the handset's frame; no payload (the stand-in models no burst bits).
void hostair_PcapBurst(u16 vp_Carrier, u8 vp_Tn, u32 vp_Fn, u64 vp_TimeNs);
// One whole GSMTAP datagram (header and payload) as a record.
void hostair_PcapDatagram(const u8* pp_Gsmtap, u32 vp_Length, u64 vp_TimeNs);
void hostair_ClosePcap();

// The cell's frame and quarter bit at handset time vp_Qb.
u32 hostair_CellFn(const t_air_Cell& rp_Cell, s64 vp_Qb);
// The channel that timeslot 0 of the cell carries at cell frame vp_Fn: its
// kind, block type and the block's first frame.
struct t_air_Slot {
  t_air_Kind v_Kind;
  u8 v_Sub;
  u8 v_Burst;
  u32 v_BlockFn;
  u8 v_SubSlot = 0;
};
t_air_Slot hostair_Ts0(const t_air_Cell& rp_Cell, u32 vp_Fn);
// The 23 octets a cell sends in a block; false when it sends none there.
bool hostair_Block(const t_air_Cell& rp_Cell, const t_air_Slot& rp_Slot, u8* pp_Block);

// ---- GPRS ----------------------------------------------------------------------
// The default cell with GPRS on the 51-multiframe: SI3's GPRS indicator,
// SI13 in TC 4 (the normal BCCH), packet idle on CCCH. Paging blocks that a split-paging
// cycle or paging group names are scripted with hostair_Page at the first
// frame that hostair_CcchBlockFn gives.
t_air_Cell hostair_GprsCell();
// First frame of CCCH block vp_Block (0..8) of the first 51-multiframe
// that starts at or after cell frame vp_From.
u32 hostair_CcchBlockFn(u32 vp_From, u8 vp_Block);
//
// PDCHs. A PDCH timeslot follows the 52-multiframe: radio blocks B0..B11
// at FN mod 52 = 0, 4, 8, 13, 17, 21, 26, 30, 34, 39, 43, 47, PTCCH at 12
// and 38, idle frames 25 and 51. On a PDCH of the BCCH carrier (never
// timeslot 0) or on timeslots of the PDCH carrier:
//   - the PBCCH timeslot carries, in the first nb of B0, B3, B6, B9
//     (frames 0, 13, 26, 39; nb 2: 0, 26), the PSI messages as the PSI
//     period of PRP multiframes lays them out: numbering the PBCCH blocks
//     of a period 0, 1, ... in time order, block 0 and, with nb >= 2, the
//     block at frame 26 of the first multiframe carry PSI1; the first
//     H = PSI_COUNT_HR + 1 (+ 1 more with nb >= 2) positions are the
//     high-rate part, the other PSI1-free ones high-rate instances 0, 1, ...
//     in order; the remaining positions carry the low-rate instances in a
//     cycle across periods: the first low-rate position of period q
//     carries instance (q x LR) mod PSI_COUNT_LR (LR positions a period, q
//     counted from FN mod (52 x PRP x PSI_COUNT_LR x LR) = 0). With
//     PSI_COUNT_HR 0 and nb >= 3 the block at frame 13 is the period's
//     first low-rate position;
//   - every other block is scripted (a_Pdch, sent as it stands) or a
//     Packet Downlink Dummy Control Block {0x40 | USF, 0x94 | page mode,
//     0x2B ...}; PSI blocks without contents are such dummy blocks too.
//     Their USF is a_UsfCycle[k mod size] for the k-th block since frame 0
//     (12 a multiframe), else v_Usf;
//   - PTCCH/D: a block over four PTCCH frames (FN mod 104: 12, 38, 64, 90)
//     of 16 octets of timing advance by TAI and 0x2B fill;
//   - idle frames: nothing, at the timeslot's interference level.
// PDCH blocks are CS-1 but for scripted ones; they decode at their last
// burst, as the cell's errors allow. A scripted block whose coding scheme
// is not 1..4, or whose octets exceed its length, is not sent (the burst
// reads as a dummy burst).
void hostair_AddPdch(u16 vp_Cell, const t_air_PdchBlock& rp_Block);
// What the PDCH timeslot vp_Tn of a cell carries at cell frame vp_Fn: its
// kind, block type and first frame; and the block's octets (false when it
// sends none). Lengths by coding scheme, the last octet holding the
// block's spare bits: 23, 34, 40, 54.
t_air_Slot hostair_Pdch(const t_air_Cell& rp_Cell, u8 vp_Tn, u32 vp_Fn);
bool hostair_PdchBlock(const t_air_Cell& rp_Cell, u8 vp_Tn, const t_air_Slot& rp_Slot, u8* pp_Block, u8* pp_Cs,
                       u8* pp_Length);
// The PSI a PBCCH block at cell frame vp_Fn carries: 'P' PSI1, 'H' or 'L'
// and the instance, or 0 when no PBCCH block starts there.
struct t_air_Psi {
  char v_Kind;
  u8 v_Instance;
};
t_air_Psi hostair_PsiAt(const t_air_Cell& rp_Cell, u32 vp_Fn);
u8 hostair_PdchUsf(const t_air_Cell& rp_Cell, u32 vp_BlockFn);
// A downlink RLC data block of a TBF for timeslot vp_Tn at the cell's
// block frame vp_Fn, to script with hostair_AddPdch: coding scheme 1..4,
// the header {USF of the cell's schedule at that block (hostair_PdchUsf),
// no poll; TFI, FBI 0; BSN, E 1} and the payload (cut to the scheme's 20,
// 30, 36 or 50 data octets, 0x2B fill; CS-2 to CS-4: the last octet's
// spare bits 0).
t_air_PdchBlock hostair_DownlinkData(const t_air_Cell& rp_Cell, u8 vp_Tn, u32 vp_Fn, u8 vp_Cs, u8 vp_Tfi, u8 vp_Bsn,
                                     const std::vector<u8>& rp_Payload);
u8 hostair_CsLength(u8 vp_Cs);
