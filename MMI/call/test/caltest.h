// Call module tests: the framework's interpreter runs one-line scripts of
// the module (request, indication), the supervisor fixture's recorder
// stands in the call supervisor's place (45) and keeps what the module
// sends, replies are dispatched to the MMI as the kernel would, and the
// parameter blocks are the fixture's RAM images.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "calint.h"
#include "din3gd.h"
#include "hfda.h"
#include "lk9int.h"
#include "net.h"
#include "settings.h"
#include "spvtest.h"

namespace caltest {

using Bytes = std::vector<u8>;

// The display-light requests: id << 16 | seconds.
extern std::vector<u32> g_Backlight;

class CallTest : public spvtest::SpvTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A record as a message from the call supervisor to the MMI.
  template <typename T>
  static t_MsgHeader* FromSpc(u16 vp_Op, const T& rp_Body, u16 vp_Length = sizeof(T)) {
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(vp_Length));
    std::memset(m, 0, vp_Length);
    std::memcpy(static_cast<void*>(m), &rp_Body, vp_Length < sizeof(T) ? vp_Length : sizeof(T));
    m->v_Length = vp_Length;
    m->v_OperationType = vp_Op;
    m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_SPC);
    m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    return m;
  }
  // The request script MCC_BSRP with its code and parameter; it then waits
  // for its reply, and an error leads to a pause that keeps the edit buffer.
  void Bsrp(u16 vp_Code, u16 vp_A3 = 0);
  // A request without a reply (MCC_BS).
  void Bs(u16 vp_Code, u16 vp_A3 = 0);
  // A reply (or any message) dispatched to the MMI; its block is given back.
  static void Dispatch(t_MsgHeader* pp_Msg);
  template <typename T>
  static void Reply(u16 vp_Op, const T& rp_Body) {
    Dispatch(FromSpc(vp_Op, rp_Body));
  }
  // The indication script MCC_IP with its code, on this message.
  void Ip(u16 vp_Code, t_MsgHeader* pp_Msg);
  template <typename T>
  void Ind(u16 vp_Code, u16 vp_Op, const T& rp_Body) {
    Ip(vp_Code, FromSpc(vp_Op, rp_Body));
  }
  // A condition or an action as MCC_IF and MCC_TASK call them.
  static bool If(u16 vp_Code, u16 vp_A3 = 0, u16 vp_A4 = 0);
  static void Task(u16 vp_Code, u16 vp_A3 = 0, u16 vp_A4 = 0);

  // Entries of the edit buffer, from 1.
  static std::string Entry(u16 vp_Index);
  static void SetEntry1(const char* pp_Text);
  // An entry of the table with a state, kind and number.
  static void Put(u8 vp_Id, u8 vp_State, u8 vp_Info = CALL_INFO_SPEECH, const char* pp_Number = "");
  // The messages the supervisor got with this operation, as their record.
  size_t Sent(u16 vp_Op) const { return Count(PROCESS_SPC, vp_Op); }
  template <typename T>
  T SentAs(u16 vp_Op) const {
    T v{};
    const spvtest::Received* r = Last(PROCESS_SPC, vp_Op);
    if (r != nullptr) std::memcpy(static_cast<void*>(&v), r->bytes.data(), std::min(r->bytes.size(), sizeof v));
    return v;
  }
  size_t SentTotal() const;
  std::vector<const spvtest::Received*> AllSent(u16 vp_Op) const;

  // The phonebook's and the clock's requests answered as their processes
  // would, until none is left: a SIM search by number finds the entries of
  // `simNames` (name, number), a card search finds nothing, the clock gives
  // 17/12/2026 10:30. Dispatch and the script starters call it.
  static void Serve();
  static inline std::vector<std::pair<std::string, std::string>> simNames;

  // The script and, for an error, the report screen it links to (a pause).
  t_mcc a_Script[3] = {};

 private:
  static inline CallTest* s_Current = nullptr;
  std::vector<spvtest::Received> pending;
};

}  // namespace caltest
