// A field and state record made current on the kernel fixture, with the
// kit stand-in installed (or a scripted kit).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostt9.h"
#include "rtkmsgtest.h"
#include "t9glue.h"
#include "unicode.h"

namespace t9test {

class T9Test : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    hostt9::Install();
    T9ResInit();
    f = T9NewFieldInfo();
    s = T9NewPhoneState();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(s, nullptr);
    s->TimerID = rtk_TimerIdentity(0, PROCESS_EDP, 0x37FF);
    SetT9FieldInfo(f);
    SetT9InputState(s);
    T9SetEditorCoding(T9_CODING_UTF8);
    T9TakeKeyTone();
  }
  void TearDown() override {
    SetT9FieldInfo(f);
    SetT9InputState(s);
    DestroyPhone();
    while (gpTimer != nullptr) RemoveTimer(gpTimer);
    T9FreeRecords(f, s);
    ClearTimerRequestHook();
    ClearSymbolRequestHook();
    EnableUdbCallback(1);
    KernelTest::TearDown();
  }
  // The field's text as UTF-8.
  std::string Text() const {
    std::string o;
    for (u32 i = 0; i < f->nBufLen; ++i) {
      u8 b[4] = {};
      const u16 n = UCS2toUTF8(&f->psTxtBuf[i], 1, b);
      o.append(reinterpret_cast<const char*>(b), n);
    }
    return o;
  }
  static std::vector<u16> U(const char* utf8) {
    std::vector<u16> v(64);
    const u16 n = UTF8toUCS2(reinterpret_cast<const u8*>(utf8), static_cast<u16>(std::string(utf8).size()), v.data());
    v.resize(n);
    return v;
  }
  T9FieldInfo* f = nullptr;
  GeneralPhoneState* s = nullptr;
};

// A kit that answers every event with a set status and records the events.
struct Scripted {
  static inline u8 status = 0;
  static inline std::vector<T9Event> events;
  static u16 Handle(T9FieldInfo*, T9Event* e) {
    events.push_back(*e);
    return status;
  }
  static void Install() {
    static const t_T9Kit k_Kit = {Handle};
    status = 0;
    events.clear();
    p_txt_T9Kit = &k_Kit;
  }
};

}  // namespace t9test
