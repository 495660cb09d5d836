/*
 * Starts the SMS module over a mounted volume and drives it through its lists. Boot runs in a
 * fixed order: power and volume first, then the file layer, the module and its menu tables. It
 * ends by installing Accept as the play hook. Walk needs a successful Boot and aborts on a result
 * outside the accepted ones.
 */
#include "smsfuzz.h"

#include <cstdlib>
#include <cstring>

#include "ffsrig.h"
#include "fixture.h"
#include "gfl.h"
#include "rtkcore.h"

namespace smsfuzz {
namespace {
bool Accept(u8, SMS_PACKET* const* pp_Packets, u8 vp_Count) {
  // Every packet handed over must lie in the read buffer.
  for (u8 k = 0; k < vp_Count; ++k)
    if (pp_Packets[k] != &ga_SmsReadBuf[k]) std::abort();
  return true;
}
}  // namespace

bool Boot() {
  fixture_PowerOn();
  if (!ffsr_Boot()) return false;
  RtkInitSem(22, 1, 1);
  gfl00_01Initialisations();
  p_Rtk_PtrCurrentTask->s_CurrentProcess = {0, PROCESS_MMI};
  sms0_0init();
  sms3_67InitMenuTable(true);
  gp_sms_EnginePlay = Accept;
  return true;
}

void Walk() {
  sms3_04SmsSortMenuTable(3, SMS_LIST_INBOX);
  sms3_04SmsSortMenuTable(5, SMS_LIST_OUTBOX);
  for (u8 l = 0; l < 2; ++l) {
    const t_sms_MenuTable* t = sms_Table(l);
    // The count is read again through the pointer on each pass, so the bound follows a list that
    // changes during the walk.
    for (u16 i = 0; i < *sms_Count(l); ++i) {
      const char* n = sms3_86GetListName(const_cast<t_sms_MenuTable*>(t), i);
      if (n == nullptr || std::strlen(n) > 242) std::abort();
      sms3_87GetListIndex(l, i);
      u8 s, loc, inc;
      u16 pos;
      sms3_18GetRepresentativeMsgInfo(l, i, &s, &pos, &loc, &inc);
      const u8 r = sms3_16PlayMessage(l, i, 0);
      if (r != 0 && r != 13 && r != 16 && r != 17 && r != 22) std::abort();
      if (std::strlen(ga_StatusReport) >= sizeof ga_StatusReport) std::abort();
    }
  }
}
}  // namespace smsfuzz
