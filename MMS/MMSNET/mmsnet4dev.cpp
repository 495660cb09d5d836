// Header values of the handset and the proxy of the current profile.
#include <cstdio>

#include "mmsnet.h"

const char* DeviceMMSGetUserAgentText() { return "VELMORA-WVX-R7T4_QTLN/1.0"; }
const char* DeviceMMSGetUAProfUrlText() { return "\"http://uaprof.velmora.example/R7T4.xml\""; }

MInt32 DeviceMMSGetProxyPort(const t_MmsnetProxyConf* pp_Conf) {
  if (pp_Conf == nullptr || pp_Conf->v_ProxyUse == 0) return -1;
  const MInt32 vl_Port = (pp_Conf->a_UpLink[4] << 8) | pp_Conf->a_UpLink[5];
  return vl_Port < 1 ? -1 : vl_Port;
}

V3_ESTATUS DeviceMMSGetProxyServer(const t_MmsnetProxyConf* pp_Conf, char* pp_Host, u16 vp_Capacity) {
  if (pp_Conf == nullptr || pp_Host == nullptr || vp_Capacity < 16) return V3_EBadArgument;
  const u8* pl_A = pp_Conf->a_UpLink;
  if ((pl_A[0] | pl_A[1] | pl_A[2] | pl_A[3]) != 0) {
    std::snprintf(pp_Host, vp_Capacity, "%d.%d.%d.%d", pl_A[0], pl_A[1], pl_A[2], pl_A[3]);
    return V3_ENoError;
  }
  const char* pl_Url = pp_Conf->p_ProxyUrl;
  if (pl_Url == nullptr || pl_Url[0] == 0) {
    pp_Host[0] = 0;
    return V3_ESysBadConfig;
  }
  u16 i = 0;
  for (; pl_Url[i] != 0; ++i) {
    if (i + 1 >= vp_Capacity) {  // never cut a host name short
      pp_Host[0] = 0;
      return V3_ESysBadConfig;
    }
    pp_Host[i] = pl_Url[i];
  }
  pp_Host[i] = 0;
  return V3_ENoError;
}
