// Fixture of the IP stack's tests: the stack up on the kernel fixture, one
// test driver registered, and function processes standing in for the data
// connection manager (instance 0's manager), an application owning sockets
// (the MMS network process) and the resolver, which record every
// IPSTACK_NOTIFICATION_IND they get.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "din3gd.h"
#include "ipdrvtest.h"
#include "ipstack.h"

namespace ipstacktest {

using ipdrvtest::Bytes;
using ipdrvtest::kLocal;
using ipdrvtest::kRemote;

struct Note {
  u8 to;
  u32 socket;
  u32 instance;
  u8 event;
  bool operator==(const Note&) const = default;
};
inline std::vector<Note> g_Notes;

inline const t_OperationDescriptor* Record(t_RtkObject* o) {
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == IPSTACK_NOTIFICATION_IND) {
    const auto* n = reinterpret_cast<const t_tcpip_SockNotificationInd*>(m);
    g_Notes.push_back({rtk_IdentityProcess(m->s_Receiver), n->v_SocketId, n->v_AppInstance, n->v_Event});
  }
  RtkReleaseMemory(m);
  return nullptr;
}

// Hosts the three recorders and runs their tasks.
inline void HostRecorders() {
  g_Notes.clear();
  std::vector<u8> tasks;
  for (u8 p : {u8{PROCESS_DCM}, u8{PROCESS_DNR}, u8{PROCESS_MMSNET}}) {
    rtktest_HostFunction(p, Record);
    const u8 t = rtktest_TaskOf(p);
    if (std::find(tasks.begin(), tasks.end(), t) == tasks.end()) tasks.push_back(t);
  }
  for (u8 t : tasks)
    rtktest_SpawnTask(t, static_cast<u8>(100 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
}

// Application instance 0: the MMS network process, managed by DCM.
inline void UseInstance(u32 i, u8 vp_Driver = 0) {
  _IPApplTaskDB& e = gStackTaskId[i];
  e.ipa_ntype = 2;
  e.ipa_pid = PROCESS_MMSNET;
  e.ipa_app_iid = 0;
  e.ipa_dcm_pid = PROCESS_DCM;
  e.ipa_dcm_iid = 0;
  e.ipa_drv_id = vp_Driver;
}

inline bool GdHas(u32 code) {
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    if (din3_GdReport(i).v_Code == code) return true;
  return false;
}

// The events that reached a process, in order.
inline std::vector<u8> EventsTo(u8 process) {
  std::vector<u8> v;
  for (const Note& n : g_Notes)
    if (n.to == process) v.push_back(n.event);
  return v;
}

class IpStack : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ipdrvtest::StartStack());
    HostRecorders();
    UseInstance(0);
    peer = std::make_unique<ipdrvtest::Peer>(kLocal);
    ASSERT_TRUE(peer->registered);
  }

  // Every packet is back in its pool once the test has released its own.
  void ExpectPoolsFlat() { EXPECT_EQ(enip_packet_in_use(), 0u); }

  // Delivers datagrams and lets the IP module and the recorders run.
  void In(const Bytes& d) {
    ASSERT_TRUE(peer->Deliver(d));
    Settle();
  }
  static void Settle() {
    ipdrvtest::Pump();
    rtktest_RunUntilIdle();
  }

  IPSocket UdpSocket(u16 port = 0, u16 instance = 0) {
    IPSocket h = 0;
    EXPECT_EQ(enip_socket_create(SOCK_DGRAM_TYPE, 0, &h, &instance), ENIP_OK);
    if (port) {
      EXPECT_EQ(enip_socket_bind(h, kLocal, port), ENIP_OK);
    }
    return h;
  }

  std::unique_ptr<ipdrvtest::Peer> peer;
};

}  // namespace ipstacktest
