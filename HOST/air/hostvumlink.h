// Virtual Um in real time: the network's downlink datagrams taken from a
// multicast socket each frame, the frame lock that keeps the handset's
// frame clock on the network's, and the uplink sent back as GSMTAP.
//
//   VumLink link;
//   t_air_VumConfig c;                      // 239.193.23.1:4729 down, .2 up
//   if (!link.Open(c, &error)) ...
//   hostdsp_SetAir(&link.Um());
//   // at every frame tick, before the DSP runs the frame:
//   hostchip_SetFrameLength(link.Frame(frame, hostchip_FrameStartTime()));
//   link.Send({871 | 0, 0, fn, AIR_SUB_RACH, 0, 1, {0x0A}});
#pragma once

#include <string>
#include <vector>

#include "hostair.h"
#include "rtkgener.h"

enum : u8 { AIR_SUB_RACH = 3, AIR_SUB_SDCCH8 = 8, AIR_SUB_FACCH_F = 9 };
enum : u32 { AIR_GSMTAP_HEADER = 16, AIR_GSMTAP_MAX = AIR_GSMTAP_HEADER + AIR_PDCH_BLOCK };
enum : u64 { AIR_FRAME_NS = 60000000ull / 13ull };

// ---- Frame lock ----------------------------------------------------------------
// A network sends each block at about the start of its first frame, by its
// own clock (about 4.615 ms a frame, with jitter of up to 2 ms). The lock
// takes the frame number and arrival time of each block; the first one
// fixes the offset network frame - handset frame and moves the handset's
// frame starts once onto it; then a second-order loop follows the phase
// error (arrival less the start of the handset frame the block maps to)
// with the lengths of the handset's frames. Errors beyond a frame are not
// followed: a block more than a frame early is taken as the new reference
// (the one before came late), a run of blocks more than LATE_FRAMES late
// (after their last burst was read: the network restarted, or its clock
// stepped late for good) starts over.
// The DSP's time base (the timing advances layer 1 orders, hostdsp_TimeShift)
// moves the handset's frames as a real frame timer would: a change of the
// delay lengthens or shortens the next frames by it, and arrivals are
// compared with the delay added, so that a window the DSP reads lies on the
// network's clock where its frame number says (not frames ahead of what the
// network has sent).
struct t_air_LockStats {
  u32 v_Acquisitions;
  u32 v_Samples;    // errors followed
  u32 v_Outliers;   // errors beyond a frame
  s64 v_LastNs;     // the last error
  s64 v_MaxAbsNs;   // largest error followed
  u64 v_SumAbsNs;   // sum of the errors followed, as magnitudes
};

class FrameLock {
 public:
  enum : u32 { OUTLIERS_TO_RESTART = 16, LATE_FRAMES = 3 };
  enum : s64 { CLAMP_NS = 2000000 };
  void Reset();
  // A handset frame starts.
  void Tick(u64 vp_Frame, u64 vp_Ns);
  // A block of network frame vp_Fn arrived at virtual time vp_Ns (after
  // the tick of the frame in which it was taken).
  void Arrival(u32 vp_Fn, u64 vp_Ns);
  // The length of the current frame, once its arrivals are in.
  u64 Length();
  // The handset's frames start vp_Ns later than the network's frames the
  // lock maps them to (the DSP's time base, in ns).
  void SetDelay(double vp_Ns);
  double Delay() const { return v_Delay; }
  bool Locked() const { return v_Locked; }
  // Network frame - handset frame, modulo the hyperframe.
  u32 FnOffset() const { return v_Offset; }
  u32 NetworkFn(u64 vp_Frame) const { return static_cast<u32>((vp_Frame + v_Offset) % AIR_HYPERFRAME); }
  double PeriodNs() const { return v_Period; }
  const t_air_LockStats& Stats() const { return s_Stats; }
  void ClearStats() { s_Stats = {s_Stats.v_Acquisitions, 0, 0, 0, 0, 0}; }

 private:
  void Follow(double vp_Error);
  bool v_Locked = false;
  u32 v_Offset = 0;
  double v_Period = 60000000.0 / 13.0;
  u64 v_Frame = 0;
  u64 v_Start = 0;
  bool v_Ticked = false;
  double v_Jump = 0;   // a phase step still to make
  double v_Delay = 0;  // the DSP's time base
  double v_Sum = 0;    // errors of this frame
  u32 v_Count = 0;
  u32 v_OutlierRun = 0;
  double v_Carry = 0;  // fractions of ns not yet given out
  t_air_LockStats s_Stats{};
};

// ---- Uplink --------------------------------------------------------------------
// A block or access burst the handset sends: carrier, timeslot, the
// network frame of its first burst, GSMTAP sub-type and sub-slot, the data
// (23 octets; SACCH: the 2-octet L1 header and 21; RACH: the RA octet).
struct t_air_Uplink {
  u16 v_Carrier;  // channel number, | AIR_PCS for PCS 1900
  u8 v_Tn;
  u32 v_Fn;
  u8 v_Sub;
  u8 v_SubSlot;
  u8 v_Length;        // 23, or a PDCH block's length
  u8 a_Data[AIR_PDCH_BLOCK];
  // The level the network receives it at: a network drops access bursts
  // heard at 0 dBm.
  s8 v_SignalDbm = 0;
};
// The channel a handset burst meets in the uplink of a timeslot at network
// frame vp_Fn: its GSMTAP sub-type and sub-slot, the frame of the block's
// first burst and the burst's index in it (access bursts: the RACH frame,
// index 0). False where the handset may send no such burst: an access burst
// off the RACH frames, a normal burst on RACH or idle frames (RACH frames
// of a CCCH with SDCCH/4: FN mod 51 in 4, 5, 14..36, 45, 46).
struct t_air_UlChannel {
  u8 v_Sub;
  u8 v_SubSlot;
  u32 v_BlockFn;
  u8 v_Burst;
};
bool hostair_UplinkChannel(t_air_Ts vp_Ts, u32 vp_Fn, u8 vp_Tn, bool vp_Access, t_air_UlChannel* pp_Channel);
// Virtual cells with the uplink copied to the GSMTAP capture (when open),
// a block at its first burst, mapped as VirtualUm maps it (timeslot 0 as
// the cell's CCCH is combined or not, 1 SDCCH/8, 2..7 TCH/F); every burst
// then goes on to the cells.
Air* hostair_TappedCells();

// The datagram: GSMTAP version 2, type 1, the uplink flag; 0 when the
// block is not one (length 0 or above 23, timeslot above 7, frame beyond
// the hyperframe, carrier above 1023).
u32 hostair_EncodeUplink(const t_air_Uplink& rp_Block, u8 (&ra_Out)[AIR_GSMTAP_MAX]);

// ---- The link ------------------------------------------------------------------
struct t_air_VumConfig {
  std::string v_DownGroup = "239.193.23.1";
  u16 v_DownPort = 4729;
  std::string v_UpGroup = "239.193.23.2";
  u16 v_UpPort = 4729;
  std::vector<t_air_VumCarrier> a_Carriers = {{871, 63, -60}};
};
// GROUP:PORT (an IPv4 multicast group, a port 1..65535); false otherwise.
bool hostair_ParseGroup(const std::string& rp_Text, std::string* pp_Group, u16* pp_Port);

class VumLink {
 public:
  enum : u32 { RING = 64, DATAGRAM = 128, PER_FRAME = 256 };
  // Receive buffer asked for (the kernel doubles it): about 2,000 blocks
  // wait while a loaded machine holds the process, where the default
  // holds 256.
  enum : int { RECEIVE_BUFFER = 1 << 20 };
  VumLink() = default;
  ~VumLink() { Close(); }
  VumLink(const VumLink&) = delete;
  VumLink& operator=(const VumLink&) = delete;

  // Joins the downlink group on loopback (only that group is received),
  // opens the uplink; false with the reason.
  bool Open(const t_air_VumConfig& rp_Config, std::string* pp_Error);
  void Close();
  bool IsOpen() const { return v_Down >= 0; }
  // At each frame tick, before the DSP runs the frame: takes the datagrams
  // waiting (at most PER_FRAME), feeds the lock; the frame's length.
  // vp_ShiftQb: the DSP's time base (qb the TOI orders moved it).
  u64 Frame(u64 vp_Frame, u64 vp_Ns, s32 vp_ShiftQb = 0);
  // Sends a block with the uplink flag, and copies it to the GSMTAP
  // capture; false when it is not a block or could not be sent.
  bool Send(const t_air_Uplink& rp_Block);
  // Out of the network's reach (a tunnel, a lift): while faded the
  // downlink's datagrams are read and dropped and nothing is sent up.
  void Fade(bool vp_Faded) { v_Faded = vp_Faded; }
  bool Faded() const { return v_Faded; }
  VirtualUm& Um() { return o_Um; }
  FrameLock& Lock() { return o_Lock; }
  u32 Received() const { return v_Received; }
  u32 Truncated() const { return v_Truncated; }
  u32 Sent() const { return v_Sent; }
  u32 SendFailures() const { return v_SendFailures; }

 private:
  struct t_Datagram {
    u8 a_Data[DATAGRAM];
    u32 v_Length;
    bool v_Truncated;
    s64 v_RealtimeNs;  // arrival, CLOCK_REALTIME; 0: unknown
  };
  u32 Receive();
  VirtualUm o_Um;
  FrameLock o_Lock;
  bool v_Faded = false;
  int v_Down = -1;
  int v_Up = -1;
  u32 v_UpAddress = 0;  // network order
  u16 v_UpPort = 0;
  t_Datagram a_Ring[RING] = {};
  u32 v_Received = 0;
  u32 v_Truncated = 0;
  u32 v_Sent = 0;
  u32 v_SendFailures = 0;
};
