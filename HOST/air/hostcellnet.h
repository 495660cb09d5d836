// The virtual cells' network side in dedicated mode: what a cell hears
// from the handset, and the dedicated channel it then serves.
//
// A cell records every access burst and every uplink block it hears (cell
// frame, timeslot, GSMTAP sub-type, data). An access burst on one of its
// RACH frames is answered, unless the test turns that off, with an
// IMMEDIATE ASSIGNMENT carrying the burst's RA and frame (the request
// reference) on the first CCCH block that starts at least v_IaDelay frames
// later; a burst of packet access (RA 0x70..0x7F) gets a Packet Uplink
// Assignment (s_Packet) in it instead, and no channel is served for it.
// The assigned channel is then served: a LAPDm peer on SAPI 0 and 3
// (UA echoing the SABM's field, RR for I frames, UA or DM for DISC, I frames
// of messages the test queues, DISC on request), the fill frame where the
// peer has nothing, raw frames put at chosen block frames, and on the
// SACCH the L1 header {ordered power, TA} with SI5 and SI6 in turn, or
// blocks in error while the test asks for them. A TCH/H sub-channel sends
// FACCH/H blocks of six of its bursts from its bursts 0, 4 and 8 of the
// 26 frames (a block's first two bursts are the last two of the one
// before), its SACCH in frame 12 (sub-channel 1: 25) after the timeslot's
// offset of 26 x (TN / 2); an uplink FACCH/H block counts at its first
// burst, every other block at its last. A channel change (the
// test's own ASSIGNMENT COMMAND) adds the new channel beside the old one;
// the first SABM on SAPI 0 on one of them drops the other. A handover's
// target cell serves its channel from the test's HANDOVER COMMAND on: the
// handover access bursts on the channel's timeslot are heard (as RACH
// there), and the first that carries the handover reference starts
// PHYSICAL INFORMATION (UI on SAPI 0, the channel's TA) in every block of
// the main channel until the handset's SABM.
//
//   hostair_Net(0)->s_Assign = {AIR_CH_SDCCH4, 0, 0, 7, 1, 7};  // sub 0, TN 0, TSC 7, TA 1, power 7
//   ... the handset sends a RACH burst, gets the assignment, sends SABM ...
//   hostair_NetSend(0, 0, {0x05, 0x02, ...});    // a message from the network, SAPI 0
//   hostair_NetUplink();                         // every burst and block heard
//   hostair_NetReceived(0);                      // messages taken by the peer
#pragma once

#include <vector>

#include "hostair.h"
#include "hostvumlink.h"
#include "rtkgener.h"

// Channel types as the channel description codes them.
enum t_air_ChType : u8 { AIR_CH_NONE, AIR_CH_SDCCH4, AIR_CH_SDCCH8, AIR_CH_TCHF, AIR_CH_TCHH };
// GSMTAP sub-types beyond those of hostair.h and hostvumlink.h.
enum : u8 { AIR_SUB_SACCH8 = 0x88, AIR_SUB_FACCH_H = 0x0A };

struct t_air_Chan {
  t_air_ChType v_Type;
  u8 v_Sub;    // SDCCH sub-channel (0..3, 0..7), TCH/H sub-channel (0, 1)
  u8 v_Tn;     // timeslot (SDCCH/4: 0)
  u8 v_Tsc;
  u8 v_Ta;     // timing advance, bit periods
  u8 v_Power;  // ordered power level, in the SACCH's L1 header
  bool operator==(const t_air_Chan&) const = default;
};

// One access burst or uplink block a cell heard.
struct t_air_Heard {
  u16 v_Cell;
  u32 v_Fn;   // access burst: its frame; block: the frame of its first burst
  u8 v_Tn;
  u8 v_Sub;   // GSMTAP sub-type: AIR_SUB_RACH, AIR_SUB_SDCCH4, AIR_SUB_SACCH4, ...
  u8 v_Ra;    // access burst: the RA (the data word's low octet)
  u8 a_Block[AIR_PDCH_BLOCK];
  u8 v_SubSlot = 0;  // sub-channel of the block (GSMTAP sub-slot)
  u64 v_AtNs = 0;    // handset time at which the cell heard it
  u8 v_Length = AIR_BLOCK;  // a PDCH block: its length
};

// One message the peer took from the handset (the SABM's field included).
struct t_air_NetMsg {
  u8 v_Sapi;
  bool v_Sacch;
  std::vector<u8> a_L3;
};

// One downlink block the network side sent on a dedicated channel.
struct t_air_NetDown {
  u32 v_Fn;
  u8 v_Sub;
  u8 a_Block[AIR_BLOCK];
};

// A Packet Uplink Assignment (dynamic allocation) on a PDCH of the cell's
// carrier: timeslot, TFI, USF, channel coding command (0..3: CS-1..4),
// timing advance, TSC and whether the network polls.
struct t_air_PacketAssign {
  u8 v_Tn;
  u8 v_Tfi;
  u8 v_Usf;
  u8 v_Ccc;
  u8 v_Ta;
  u8 v_Tsc;
  bool v_Poll;
};

// A cell's network side: the test's settings.
struct t_air_Net {
  bool v_AnswerRach = true;  // an IMMEDIATE ASSIGNMENT for each RACH burst
  // A RACH burst of packet access (RA 0x70..0x7F) is answered with a
  // Packet Uplink Assignment instead, and no dedicated channel is served.
  t_air_PacketAssign s_Packet = {7, 0, 0, 1, 0, 7, false};
  u8 v_IaDelay = 2;          // frames from the burst to the assignment's block
  t_air_Chan s_Assign = {AIR_CH_SDCCH4, 0, 0, 7, 0, 7};
  bool v_Peer = true;        // the LAPDm peer answers
  bool v_SacchBad = false;   // downlink SACCH blocks are received in error
  bool v_AnswerHandover = true;  // PHYSICAL INFORMATION for a handover access
  // SI5 and SI6 (L3, from the protocol discriminator); empty: built from
  // the cell's SI2 and SI3.
  std::vector<u8> a_Si5, a_Si6;
};

// Clears every cell's network side (hostair_ResetCells does too).
void hostair_NetReset();
// A cell's settings (null without that cell).
t_air_Net* hostair_Net(u16 vp_Cell);
// Sends the assignment for request (RA, frame) now, as a RACH would.
void hostair_NetAssign(u16 vp_Cell, u8 vp_Ra, u32 vp_Fn);
// The channels a cell serves now (empty: none).
std::vector<t_air_Chan> hostair_NetChannels(u16 vp_Cell);
// Serves another channel beside the current one (the target of an
// ASSIGNMENT COMMAND the test sends).
void hostair_NetAddChannel(u16 vp_Cell, const t_air_Chan& rp_Chan);
// Serves the target channel of a non-synchronised handover, awaiting the
// handover access with reference vp_Ref (PHYSICAL INFORMATION follows).
void hostair_NetHandover(u16 vp_Cell, const t_air_Chan& rp_Chan, u8 vp_Ref);
// The PHYSICAL INFORMATION blocks the cell has sent.
u32 hostair_NetPhysicalInfoSent(u16 vp_Cell);
// Stops serving every channel: the link is lost.
void hostair_NetDrop(u16 vp_Cell);
// A message from the network on SAPI 0 or 3 of the channel last
// established, in I frames (20 octets each, M bit on all but the last).
void hostair_NetSend(u16 vp_Cell, u8 vp_Sapi, const std::vector<u8>& rp_L3);
// DISC on SAPI 0.
void hostair_NetDisconnect(u16 vp_Cell);
// A raw block (padded with 2B) on the cell's dedicated channel whose block
// starts at cell frame vp_Fn (SDCCH, SACCH or FACCH), in place of the peer's.
void hostair_NetRaw(u16 vp_Cell, u32 vp_Fn, const std::vector<u8>& rp_Block);
// Whether SAPI vp_Sapi's link is established with the handset.
bool hostair_NetEstablished(u16 vp_Cell, u8 vp_Sapi);

const std::vector<t_air_Heard>& hostair_NetUplink();
const std::vector<t_air_NetMsg>& hostair_NetReceived(u16 vp_Cell);
const std::vector<t_air_NetDown>& hostair_NetDownlink(u16 vp_Cell);

// Building blocks, for tests and the cells.
// The IMMEDIATE ASSIGNMENT block for request (RA, frame) on carrier vp_Carrier.
std::vector<u8> hostair_ImmediateAssignment(const t_air_Chan& rp_Chan, u16 vp_Carrier, u8 vp_Ra, u32 vp_Fn);
// The IMMEDIATE ASSIGNMENT with a Packet Uplink Assignment for request
// (RA, frame) on carrier vp_Carrier: TBF, the packet channel description,
// and in the rest octets (H H 0 0) the normal allocation, dynamic, without
// P0, alpha, TAI or starting time, GAMMA 0, TLLI blocks in the commanded
// coding scheme.
std::vector<u8> hostair_PacketUplinkAssignment(const t_air_PacketAssign& rp_Assign, u16 vp_Carrier, u8 vp_Ra,
                                               u32 vp_Fn);
// The request reference's two frame octets (T1', T3, T2) of frame vp_Fn.
void hostair_RequestReference(u32 vp_Fn, u8* pp_Two);
// Whether cell frame vp_Fn is a RACH frame of timeslot 0.
bool hostair_RachFrame(const t_air_Cell& rp_Cell, u32 vp_Fn);

// The cells' side of it (hostcells.cpp).
// The dedicated block the cell sends at cell frame vp_Fn, timeslot vp_Tn:
// false when none of its channels is there; else the slot (block type,
// burst, first frame), the block and whether it is received in error.
bool hostair_NetBlock(u16 vp_Cell, u32 vp_Fn, u8 vp_Tn, t_air_Slot* pp_Slot, u8* pp_Block, bool* pp_Error);
// A burst the cell hears, starting at cell time vp_CellQb.
void hostair_NetTransmit(u16 vp_Cell, s64 vp_CellQb, const t_air_Tx& rp_Tx);
// Cell time (qb since the cell's frame 0 less the frame offset) at handset time vp_Qb.
s64 hostair_CellQb(const t_air_Cell& rp_Cell, s64 vp_Qb);

// ---- The cell's small network ---------------------------------------------------
// With the cell's s_Msc on (hostair.h), its network side answers the
// handset's mobility management at once, in the handset's time:
//   LOCATION UPDATING REQUEST  (by a TMSI it did not give: IDENTITY REQUEST
//                              for the IMSI first; an IMSI it does not know:
//                              LOCATION UPDATING REJECT, cause 2)
//     -> AUTHENTICATION REQUEST, a fresh RAND; the SRES checked with the
//        subscriber's Ki by the cards' test algorithm (a wrong one:
//        LOCATION UPDATING REJECT, cause 3; the cell's reject cause, when
//        set: that cause)
//     -> LOCATION UPDATING ACCEPT, the cell's LAI and a fresh TMSI
//     <- TMSI REALLOCATION COMPLETE
//     -> MM INFORMATION with the cell's network name, CHANNEL RELEASE
//   IMSI DETACH INDICATION     -> the subscriber detached, CHANNEL RELEASE
//   PAGING RESPONSE            -> CHANNEL RELEASE
// and with the cell's s_Msc.v_DataCalls on:
//   CM SERVICE REQUEST         -> CM SERVICE ACCEPT
//   SETUP of a data call       -> CALL PROCEEDING, ASSIGNMENT COMMAND (TCH/F TN 2,
//                                 channel mode data by the user rate)
//     <- ASSIGNMENT COMPLETE   -> CONNECT
//     <- CONNECT ACKNOWLEDGE      (the call active; the data run through
//                                 the interworking function, hostcelliwf.h)
//     <- DISCONNECT            -> RELEASE;  <- RELEASE COMPLETE -> CHANNEL RELEASE
//   SETUP of a speech call or while a call runs -> RELEASE COMPLETE, cause 65
// and a data call to the handset (hostair_MscCallIn): paging, then
//   PAGING RESPONSE            -> SETUP with the offered bearer capability
//   CALL CONFIRMED             -> ASSIGNMENT COMMAND (its bearer, else the offer's)
//   CONNECT                    -> CONNECT ACKNOWLEDGE (the call active)
// and, for a run with FW_SPEECH_CALL_IN set (hostcellmsc.cpp), speech calls
// both ways on the signalling channel, the network calling from that number
// (every reject is followed by CHANNEL RELEASE). RANDs and TMSIs follow a
// fixed sequence, so the same run gives the same messages.
struct t_air_Subscriber {
  const char* p_Imsi;
  u8 a_Ki[16];
};
// The subscribers the cells' network knows: the test network's.
extern const t_air_Subscriber k_air_Subscribers[2];

// What the cell's network made of the handset so far.
struct t_air_MscState {
  u32 v_Updates;    // LOCATION UPDATING ACCEPTs sent
  u32 v_Rejects;    // LOCATION UPDATING REJECTs sent
  u8 v_LastCause;   // the last reject's cause
  u32 v_Detaches;   // IMSI DETACH INDICATIONs taken
  u32 v_Pagings;    // PAGING RESPONSEs taken
  bool v_Attached;  // the subscriber updated, not detached since
  u32 v_Tmsi;       // the TMSI last given (0xFFFFFFFF: none)
  std::vector<u8> a_Imsi;  // its IMSI, as digits
  u32 v_DataCalls = 0;     // data SETUPs taken
  u32 v_Releases = 0;      // calls ended
  std::vector<u8> a_Bearer;  // the last data SETUP's bearer capability, length first
};
const t_air_MscState& hostair_MscState(u16 vp_Cell);
// Pages the subscriber by its TMSI (PAGING REQUEST TYPE 1 in every
// paging block of the next eight 51-multiframes); false when it has none.
bool hostair_MscPage(u16 vp_Cell);
// A message the handset sent on SAPI 0 of the cell's channel (the cells
// hand each one over; tests need not).
void hostair_MscTake(u16 vp_Cell, const std::vector<u8>& rp_L3);
// The network clears the call (DISCONNECT, normal clearing).
void hostair_MscDisconnect(u16 vp_Cell);
// A data call to the handset with this bearer capability (length octet
// first): pages it; false without data calls, a TMSI, or while a call runs.
bool hostair_MscCallIn(u16 vp_Cell, const std::vector<u8>& rp_Bearer);
// Whether a data call is connected and acknowledged.
bool hostair_MscCallActive(u16 vp_Cell);
// Forgets every cell's network state (hostair_NetReset does too).
void hostair_MscReset();
