// The network's interworking function of a non-transparent data call: the
// RLP and L2R entity on the network's side of the traffic channel, whose far
// end is a byte stream.
//
// Each 20 ms traffic block the DSP stand-in hands it the 27 octets the
// handset sent (16-bit header, 25 octets of information) and takes the 27
// it answers (hostair_IwfFrame has the DSP's data peer signature). It
// answers SABM with UA, DISC with UA, XID and TEST commands with their
// responses carrying the command's information, polls with a supervisory
// response F = 1; in ABM it sends I+S frames of L2R PDUs (status SA, SB and
// X on) while the far end has octets and the handset is not busy, RR
// otherwise, one REJ per gap, goes back to N(R) on REJ or a poll's answer,
// and polls after 48 frames without an acknowledgement. It can drop,
// corrupt or repeat chosen frames.
//
// For a transparent call (feature 3) it is an RA0 peer on the 50-octet
// frames: octet 0 the length L (the status octet and L - 1 characters),
// octet 1 SA, SB, X (bits 8-6, on at 0) and the break position (bits 5-1),
// the characters behind. Its frames carry the sync mark (octet 0 bit 8)
// until the handset's adaption has sent 10 frames; then each frame carries what the bit budget of the rate allows
// (9600 bit/s full rate: 192 bits a frame, 19 or 20 ten-bit characters).
//
//   hostdsp_SetDataPeer(hostair_IwfFrame);
//   hostair_IwfReset();
//   hostair_IwfFaults().v_LossUpPerMille = 10;  // 1% of the handset's frames lost
//   hostair_IwfFarSend({'h', 'i'});              // octets towards the handset
//   ... the call runs ...
//   hostair_IwfFarTake();                        // octets the handset sent
#pragma once

#include <vector>

#include "rtkgener.h"

enum : u8 { AIR_IWF_FRAME = 27, AIR_IWF_RA0_FRAME = 50, AIR_IWF_RA0_MAX = 48 };

// Chosen faults: frame indices count the traffic blocks since the reset.
struct t_air_IwfFaults {
  u32 v_LossUpPerMille = 0;    // the handset's frames lost (never seen)
  u32 v_LossDownPerMille = 0;  // the network's frames lost (check failed)
  std::vector<u32> a_DropUp;   // the handset's frame of these blocks lost
  std::vector<u32> a_Corrupt;  // the network's frame of these blocks arrives with a bad check
  std::vector<u32> a_Repeat;   // the network's frame of these blocks is the one before, again
};

struct t_air_IwfState {
  bool v_Abm;          // the link is up
  u32 v_Blocks;        // traffic blocks taken
  u32 v_Sabm;          // SABMs answered
  u32 v_IUp;           // I frames from the handset taken in sequence
  u32 v_IDown;         // I frames sent (retransmissions included)
  u32 v_Resent;        // of which retransmissions
  u32 v_RejSent;       // REJs sent
  u32 v_RejTaken;      // REJs received
  u32 v_Polls;         // polls sent
  u32 v_Xid;           // XID commands answered
  u32 v_BadAddress;    // L2R PDUs from the handset with a reserved address
  bool v_HandsetX;     // the handset's last X: true while it must not be sent to
  u32 a_UpChars[AIR_IWF_RA0_MAX + 1];  // transparent: the handset's frames by characters carried
  u32 v_UpBreaks;      // transparent: breaks from the handset
};

// Back to no link, no octets, no faults; the far end does not echo.
void hostair_IwfReset();
// The DSP stand-in's data peer: feature 1 (RLP), 2 (fax: the network's
// fax side, hostcellfax.h) and 3 (transparent).
void hostair_IwfFrame(u8 vp_Feature, const u8* pp_Up, u8* pp_Down, bool* pp_Valid);
// The call's bearer, as the network's call control takes it: transparent
// or not, bits a radio frame carries and bits a character takes (start,
// data, parity, stop).
void hostair_IwfConfigure(bool vp_Transparent, u16 vp_BitsPerFrame, u8 vp_BitsPerChar);
// Octets from the far end towards the handset.
void hostair_IwfFarSend(const std::vector<u8>& rp_Octets);
// Octets the handset sent that reached the far end since the last call.
std::vector<u8> hostair_IwfFarTake();
// The far end sends back every octet it gets.
void hostair_IwfLoop(bool vp_On);
t_air_IwfFaults& hostair_IwfFaults();
const t_air_IwfState& hostair_IwfState();
