// Host-name lookups for the HTTP client: dotted addresses at once, names
// through the resolver on the MMS context's interface.
#include <cstdio>
#include <cstring>

#include "dalrun.h"
#include "dnr.h"
#include "hfda.h"
#include "ipstack.h"
#include "mmscommon.h"
#include "mmsnet0int.h"

namespace {
enum : u32 { MMSNET_DNS_NAME_MAX = 300 };
// The last resolved address as UCS-2 text; its free function keeps the
// text, which is static.
UCS2 a_ResolvedText[16];
MSafeString s_ResolvedDnsName;
EVT_HANDLE p_DnsEvtHandle;
u8 a_DNS1[4], a_DNS2[4];
alignas(4) u8 a_HostEntry[DNR_HOSTENT_BYTES];

void KeepText(void*) {}

void PostAddress(u32 vp_Addr, EVT_HANDLE pp_Handle) {
  char a_Text[16];
  std::snprintf(a_Text, sizeof a_Text, "%u.%u.%u.%u", (unsigned)(vp_Addr >> 24), (unsigned)(vp_Addr >> 16 & 0xFF),
                (unsigned)(vp_Addr >> 8 & 0xFF), (unsigned)(vp_Addr & 0xFF));
  u8 n = 0;
  for (; a_Text[n] != 0; ++n) a_ResolvedText[n] = static_cast<u8>(a_Text[n]);
  a_ResolvedText[n] = 0;
  s_ResolvedDnsName = MSafeString{{KeepText}, (MDword)(n + 1) * 2, a_ResolvedText};
  DVT_TracePostMessage(V3_EBNX_DnsNetworkOpDone, 0, reinterpret_cast<uintptr_t>(&s_ResolvedDnsName), pp_Handle,
                       __LINE__, __FILE__);
}

bool AllZero(const u8* pp_Addr) { return (pp_Addr[0] | pp_Addr[1] | pp_Addr[2] | pp_Addr[3]) == 0; }
}  // namespace

V3_ESTATUS DeviceResolveDnsToIpAsync(const UCS2* apDnsName, EVT_HANDLE aevtHandle) {
  _bsd_enip_get_DNS_IP(a_DNS1, a_DNS2);
  const u8* pl_Wap = hfd2_30ReadBlockNameInRamImage(WAP_BLOCK_PROFILE0 + gv_MmsnetObject.vCurrentProxy);
  if (pl_Wap != nullptr && pl_Wap[WAP_PROXY_USE] != 1) {
    std::memcpy(a_DNS1, pl_Wap + WAP_GPRS_DNS1, 4);
    std::memcpy(a_DNS2, pl_Wap + WAP_GPRS_DNS2, 4);
  }
  if (apDnsName == nullptr || aevtHandle == nullptr) return V3_ESysBadConfig;
  char a_Name[MMSNET_DNS_NAME_MAX + 1];
  u32 n = 0;
  for (; apDnsName[n] != 0; ++n) {
    if (n == MMSNET_DNS_NAME_MAX || apDnsName[n] > 0x7F) return V3_EBadArgument;  // never cut a name short
    a_Name[n] = static_cast<char>(apDnsName[n]);
  }
  a_Name[n] = 0;
  const u32 vl_Addr = bsd_inet_addr(a_Name);
  if (vl_Addr != 0xFFFFFFFF && _IsIpAddress(apDnsName)) {
    PostAddress(vl_Addr, aevtHandle);
    return V3_ENoError;
  }
  if (AllZero(a_DNS1) && AllZero(a_DNS2)) return V3_ESysBadConfig;
  dnr_SetDnsAddress(gv_MmsnetObject.vPppInstance, a_DNS1, a_DNS2);
  s32 vl_Len = sizeof a_HostEntry;
  bsd_hostent* pl_Host = reinterpret_cast<bsd_hostent*>(a_HostEntry);
  switch (bsd_gethostbyname(a_Name, pl_Host, &vl_Len, gv_MmsnetObject.vPppInstance, 0)) {
    case 0:
      p_DnsEvtHandle = aevtHandle;
      return V3_ENoError;
    case DNR_DONE:
      PostAddress(dnr_HostAddr(pl_Host, 0), aevtHandle);
      return V3_ENoError;
    case 6:
      return V3_ESysBadConfig;
    case DNR_FAILED:
    case DNR_BAD_ARGUMENT:
      return V3_ESocketNetUnreach;
    default:
      return V3_ENoError;
  }
}

V3_ESTATUS DeviceCancelResolveDnsToIpAsync(EVT_HANDLE aevtHandle) {
  if (p_DnsEvtHandle == nullptr) return V3_ETransactionCancelled;
  a_ResolvedText[0] = 0;
  s_ResolvedDnsName = MSafeString{{KeepText}, 2, a_ResolvedText};
  DVT_TracePostMessage(V3_EBNX_DnsNetworkOpDone, 0, reinterpret_cast<uintptr_t>(&s_ResolvedDnsName), aevtHandle,
                       __LINE__, __FILE__);
  p_DnsEvtHandle = nullptr;
  return V3_ENoError;
}

MMSNET_HANDLER(mmsnet1_23SemDnrNotification) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (p_DnsEvtHandle == nullptr || pl_Msg == nullptr || pl_Msg->v_Length < sizeof(t_dnr_NotificationInd))
    return nullptr;
  const auto* m = reinterpret_cast<const t_dnr_NotificationInd*>(pl_Msg);
  EVT_HANDLE pl_Handle = p_DnsEvtHandle;
  p_DnsEvtHandle = nullptr;
  if (m->v_DnrStatus == DNR_DONE) {
    PostAddress(m->v_HostAddr, pl_Handle);
    return nullptr;
  }
  const u8 c = m->v_DnrErrorCause;
  const V3_ESTATUS vl_Status = (c == 12 || c == 14 || c == 15) ? V3_ESysBadConfig : c == 13 ? V3_EOutOfMemory
                                                                                            : V3_ESocketNetUnreach;
  DVT_TracePostMessage(V3_EBNX_NetworkOpError, 0, vl_Status, pl_Handle, __LINE__, __FILE__);
  return nullptr;
}

void mmsnet2_0DnsReset() { p_DnsEvtHandle = nullptr; }
