// The network's side of a fax call on a transparent fax bearer: the
// network's fax adaptor and the far fax machine behind it, on the 50-octet
// frames the DSP exchanges every 20 ms (octet 0: 1 + data octets; octet 1:
// frame type in bits 1-3 - 0 sync, 1 HDLC, 2 message announcement, 3
// message answer, 4 data - and the status bits SA, SB, X in bits 8-6, on
// at 0; 24, 12 or 6 data octets at 9.6, 4.8 or 2.4 kbit/s).
//
// HDLC towards the handset: the stuffed bit stream, one coded octet at
// every speed-factor-th data octet (4, 2, 1). From the handset: pairs of
// 0x88 and a coded octet, each coded octet in 16, 8 or 4 pairs.
//
// Called (the handset's call): it sends CSI and DIS, takes TSI and DCS,
// checks the 75 zero frames of the training check and answers CFR (FTT
// when asked), answers the page announcement, takes the page, answers MCF
// to MPS or EOP and waits for DCN. A DCS for another rate than the
// channel's has the cells' call control order the channel mode change. Calling (a call to the handset): it
// sends sync frames until the PC has answered with DIS, then TSI, DCS,
// the training check, and on CFR the page, EOP, and DCN after MCF.
//
//   hostair_FaxNextCall().v_Ftt = 1;         // the network's call control
//   hostdsp_SetDataPeer(hostair_IwfFrame);   // starts it; feature 2 comes here
//   ... the call runs ...
//   hostair_FaxState().a_Page;               // the page the handset sent
#pragma once

#include <vector>

#include "rtkgener.h"

enum : u8 { AIR_FAX_9600 = 0, AIR_FAX_4800 = 1, AIR_FAX_2400 = 2 };

struct t_air_FaxSetup {
  u8 v_Rate = AIR_FAX_9600;  // the channel's rate at the start
  bool v_Calls = false;      // the network calls the handset
  std::vector<u8> a_Page;    // the page it sends when it calls
  u8 v_Ftt = 0;              // the first so many training checks are answered FTT
  bool v_BadFcsOnce = false; // the first frame it sends carries a bad check sequence
  u8 v_DcsCode = 0xFF;       // its DCS's rate bits (0x0C 7.2 kbit/s); 0xFF: the channel's rate
};

struct t_air_FaxFrame {
  std::vector<u8> a_Octets;  // address, control, FCF, parameters (no check sequence)
  bool v_FcsOk;
};

struct t_air_FaxState {
  std::vector<t_air_FaxFrame> a_Up;  // frames from the handset
  std::vector<t_air_FaxFrame> a_Down;  // frames sent
  std::vector<u8> a_Page;            // page data from the handset (the sync word's tail included)
  u32 v_TcfFrames = 0;               // data frames of the last training check
  u32 v_TcfNonZero = 0;              // of which with an octet other than 0
  u8 v_Rate = AIR_FAX_9600;
  u8 v_ModeWanted = 0;               // channel mode the last DCS asks for (3, 11, 19), 0: none
  bool v_PageSent = false;           // calling: the page and its end went
  bool v_Dcn = false;                // DCN sent or taken
  u32 v_Frames = 0;
};

void hostair_FaxReset(const t_air_FaxSetup& rp_Setup);
// The setup the network's next fax call takes (its rate and direction
// come from the call): hostair_FaxCallStart, at the call's start, resets
// with it.
t_air_FaxSetup& hostair_FaxNextCall();
void hostair_FaxCallStart(u8 vp_Rate, bool vp_Calls);
// One traffic block: the handset's 50 octets in, the network's out.
void hostair_FaxFrame(const u8* pp_Up, u8* pp_Down);
// Frames (address on, no check sequence: a good one is added) sent now,
// as one burst of flags and frames followed by sync frames.
void hostair_FaxSend(const std::vector<std::vector<u8>>& rp_Frames);
// The channel's rate after a mode change.
void hostair_FaxSetRate(u8 vp_Rate);
// The cells' call control (hostcellmsc.cpp): the running fax call's
// channel mode (3, 11, 19) ordered, as the fax side asks on a DCS for
// another rate; the handset's acknowledgement sets the fax side's rate.
// Without a fax call nothing is sent.
void hostair_MscFaxMode(u8 vp_Mode);
const t_air_FaxState& hostair_FaxState();
// T.30's check sequence of the octets (as sent, low octet first).
u16 hostair_FaxFcs(const std::vector<u8>& rp_Octets);
