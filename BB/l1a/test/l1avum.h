// The handset's options for a run on the test network's virtual Um: real
// time, the network's groups, port and carrier, the GSMTAP capture in the
// network's folder under the given name. On the GPRS network, timeslot 7
// is a PDCH, and PacketCell brings layer 1 (with a test process in RR's
// place, or the stand-ins of its base, e.g. l1aptran::TransferStandIn)
// into packet idle on the 51-multiframe and through a packet access on
// CCCH to the packet control unit's assignment; WaitLocked waits for the
// frame lock:
//
//   class MyTest : public l1avum::PacketCell<> {};
//   TEST_F(MyTest, X) {
//     netlab::Network net;
//     PacketIdle(net, "x.pcap");
//     const l1avum::Assignment a = PacketAccess(0x78);   // a.ia empty: none came
//   }
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "l1ahandset.h"
#include "netlab.h"

namespace l1avum {

inline harness::Options Options(const netlab::Network& net, const std::string& pcap_name) {
  harness::Options o;
  o.real_time = true;
  o.virtual_um = true;
  o.vum.v_DownGroup = net.dl_group;
  o.vum.v_UpGroup = net.ul_group;
  o.vum.v_DownPort = o.vum.v_UpPort = net.port;
  o.vum.a_Carriers = {{net.arfcn, 63, -60}};
  // The network's PDCH timeslots (netlab.env): uplink blocks go there as
  // PDTCH and PACCH, not as TCH/F.
  for (u8 tn = 0; tn < 8; ++tn)
    if (net.pdch_ts >> tn & 1) o.vum.a_Carriers[0].a_Ts[tn] = AIR_TS_PDCH;
  o.gsmtap_pcap = net.dir + "/" + pcap_name;
  return o;
}

// Runs until the frame clock is locked to the network's downlink, at most
// max_ns (a loaded machine's network may take more than the boot's second).
inline bool WaitLocked(harness::Handset& h, u64 max_ns = 5'000'000'000ull) {
  return h.RunUntil([&h] { return h.Vum()->Lock().Locked(); }, max_ns);
}

// An access burst layer 1 sent (PH_ALOHA_IND): its frame and RA.
struct Burst {
  u32 fn;
  u8 ra;
};
// The IMMEDIATE ASSIGNMENT naming the RA of one of the bursts (its 23
// octets as PH_CCCH_IND brought them; empty when none came), the bursts.
struct Assignment {
  std::vector<u8> ia;
  std::vector<Burst> bursts;
};

template <typename Base = l1ahandset::RrStandIn>
class PacketCell : public Base {
 protected:
  using Base::handset;
  using Base::Of;
  using Base::Send;
  using Base::Start;
  using Base::WaitFor;
  static constexpr u64 kSecond = 1'000'000'000ull;
  static constexpr u8 kImmediateAssignment = 0x3F;
  // Synchronised on the cell, then packet idle 51 as RR orders it there:
  // combined CCCH, one reserved block, BS_PA_MFRMS 5, paging group of
  // block 2 (FN mod 51 = 16) in multiframes 2 mod 5, SI13 on TC 4.
  void PacketIdle(const netlab::Network& net, const std::string& pcap) {
    Start(Options(net, pcap));
    ASSERT_TRUE(WaitLocked(*handset)) << "no frame lock on the downlink";
    Send(PH_IS_BCCH_REQ, Ph_IsBcchReq_t{net.arfcn, {}});
    ASSERT_NE(WaitFor(PH_BSIC_IND, 10 * kSecond), nullptr);
    t_l1a_Ph_PackIdle51Req r{};
    r.Arfcn = net.arfcn;
    r.PagingAction = 1;
    r.CCCH_Desc = {1, 1 << 5, 5 - 2, 0};
    r.NormalPagingParam = {2, 1, {}};
    r.GlobalPowerControlParam.Pb = 0xFF;
    r.SI_Decoding = {0x0200, 1, 0};
    idle_from = l1ahandset::g_ToRr.size();
    OnIdleRequest();
    Send(PH_PACK_IDLE_51_REQ, r);
  }
  // Called just before the idle request goes to layer 1.
  virtual void OnIdleRequest() {}
  // One-phase access: cause vp_Cause, three random bits asked for (seven
  // values taken), max_retrans code vp_MaxRetrans, tx_integer code 4; waits
  // up to five seconds for an assignment naming one of the bursts' RA.
  Assignment PacketAccess(u8 vp_Cause, u8 vp_MaxRetrans = 1) {
    Assignment a;
    const size_t from = l1ahandset::g_ToRr.size();
    Send(PH_FULL_CCCH_REQ,
         Ph_FullCcchReq_t{1 << 5, 0, static_cast<u8>((vp_MaxRetrans << 6) | (4 << 2)), vp_Cause, 3, 1, {}});
    if (!WaitFor(PH_ALOHA_IND, 5 * kSecond, from)) return a;
    handset->RunUntil(
        [&] {
          a.bursts.clear();
          for (const l1ahandset::Seen& s : Of(PH_ALOHA_IND, from))
            a.bursts.push_back({s.As<Ph_AlohaInd_t>().FrameNumber, s.As<Ph_AlohaInd_t>().AlohaRef});
          for (const l1ahandset::Seen& s : Of(PH_CCCH_IND, from)) {
            const auto c = s.As<Ph_CcchInd_t>();
            if (c.Bfi || c.Data[1] != 0x06 || c.Data[2] != kImmediateAssignment) continue;
            for (const Burst& b : a.bursts)
              if (c.Data[7] == b.ra) {
                a.ia.assign(c.Data, c.Data + PH_L2_FRAME);
                return true;
              }
          }
          return false;
        },
        5 * kSecond);
    return a;
  }
  size_t idle_from = 0;
};

}  // namespace l1avum
