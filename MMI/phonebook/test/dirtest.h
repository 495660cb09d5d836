// Phonebook module tests: the supervisor fixture's recorders stand in the
// places of SPD (42), SMPB (84) and the processor link (87) and keep what
// the module sends; replies are built in the pool and given to the reply
// entry with the instruction that sent the request.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "dirint.h"
#include "look.h"
#include "spvtest.h"

namespace dirtest {

using Bytes = std::vector<u8>;

class DirTest : public spvtest::SpvTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  static t_mcc Mcc(u16 vp_Code, u16 vp_A3 = 0) { return {MCC_BSRP, 5, vp_Code, vp_A3, 0, nullptr, 0}; }
  // The request of a code, as the framework's request entry calls it.
  static void Bs(u16 vp_Code, u16 vp_A3 = 0) {
    const t_mcc m = Mcc(vp_Code, vp_A3);
    dir0_1bs(&m);
  }
  // A reply record given to the reply entry (kind 1 or 2) for a code.
  template <typename T>
  static void Rp(u16 vp_Code, u16 vp_A3, u8 vp_Kind, u16 vp_Op, const T& rp_Body, u16 vp_Length = sizeof(T)) {
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(vp_Length));
    std::memset(m, 0, vp_Length);
    std::memcpy(static_cast<void*>(m), &rp_Body, vp_Length < sizeof(T) ? vp_Length : sizeof(T));
    m->v_Length = vp_Length;
    m->v_OperationType = vp_Op;
    const t_mcc i = Mcc(vp_Code, vp_A3);
    dir0_2rp(rtk_PtrToU32(m), vp_Kind, &i);
    RtkReleaseMemory(m);
  }
  // The last message a process got with this operation, as its record.
  template <typename T>
  T SentAs(u8 vp_Process, u16 vp_Op) const {
    T v{};
    const spvtest::Received* r = Last(vp_Process, vp_Op);
    if (r != nullptr) std::memcpy(static_cast<void*>(&v), r->bytes.data(), std::min(r->bytes.size(), sizeof v));
    return v;
  }
  static std::string Entry1();
  static void SetEntry1(const char* pp_Text);
};

// Card fields in the store's form.
void CardText(u8* pp_Field, size_t vp_Size, const std::u16string& rp_Text);
// A SIM record name in the 0x80 form.
void SimUcs2(char* pp_Name, const std::u16string& rp_Text);
std::string Utf8(const std::u16string& rp_Text);

}  // namespace dirtest
