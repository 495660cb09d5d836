// Phone password and lock in the parameter store; code statuses and their
// mirror in the shared security record.
#include <cstring>

#include "sec0int.h"
#include "tipc.h"
#include "upvi.h"

namespace {

// Packs a password of 4 to 8 digits into one stored word and keeps the code statuses. The digit
// count goes in the top 5 bits and the number below them; 27 bits suffice, as 99,999,999 is under
// 134,217,728. Keeping the count makes 0012 and 00012 different passwords. Saving, matching and
// the registered test all work on this word, while sec1_0PinStatus mirrors the statuses into
// shared memory.
enum : u32 { DIGITS_SHIFT = 27, NUMBER_MASK = (1u << DIGITS_SHIFT) - 1 };
enum : u8 { WORD_PASSWORD = 0, WORD_SETTINGS = 1 };

u32 StoredWord() { return upv0_BlockWord(SEC_BLOCK_PASSWORD, WORD_PASSWORD); }

bool Valid(u32 vp_Word) {
  const u32 vl_Digits = vp_Word >> DIGITS_SHIFT;
  if (vl_Digits < 4 || vl_Digits > 8) return false;
  u32 vl_Limit = 1;
  for (u32 i = 0; i < vl_Digits; ++i) vl_Limit *= 10;
  // The number must fit its digit count: with 4 digits the limit is 10000, so a stored 12345 is
  // invalid.
  return (vp_Word & NUMBER_MASK) < vl_Limit;
}

u8 Cap(u8 vp_Tries, u8 vp_Max) { return vp_Tries > vp_Max ? vp_Max : vp_Tries; }

}  // namespace

u32 sec1_1EncodePassword(const char* pp_Digits) {
  if (pp_Digits == nullptr) return SEC_NO_PASSWORD;
  u32 vl_Number = 0, vl_Digits = 0;
  // Up to 9 digits are counted, so a ninth makes the text too long instead of being dropped.
  for (; vl_Digits < SEC_CODE_SIZE && pp_Digits[vl_Digits] >= '0' && pp_Digits[vl_Digits] <= '9'; ++vl_Digits)
    vl_Number = vl_Number * 10 + static_cast<u32>(pp_Digits[vl_Digits] - '0');
  if (vl_Digits < 4 || vl_Digits > 8) return SEC_NO_PASSWORD;
  return vl_Digits << DIGITS_SHIFT | vl_Number;
}

bool sec1_2PasswordRegistered() { return Valid(StoredWord()); }

bool sec1_3PasswordMatches(const char* pp_Text) {
  const u32 vl_Typed = sec1_1EncodePassword(pp_Text);
  // Text that cannot be encoded never matches, even against an erased password word.
  return vl_Typed != SEC_NO_PASSWORD && vl_Typed == StoredWord();
}

bool sec1_4SavePassword(const char* pp_Text) {
  const u32 vl_Word = sec1_1EncodePassword(pp_Text);
  if (vl_Word == SEC_NO_PASSWORD) return false;
  upv0_SaveBlockBits(SEC_BLOCK_PASSWORD, WORD_PASSWORD, 0xFFFFFFFF, vl_Word);
  return StoredWord() == vl_Word;
}

void sec1_5ForgetPassword() { upv0_SaveBlockBits(SEC_BLOCK_PASSWORD, WORD_PASSWORD, 0xFFFFFFFF, SEC_NO_PASSWORD); }

bool sec1_6PhoneLockOn() { return (upv0_BlockWord(SEC_BLOCK_SETTINGS, WORD_SETTINGS) & SEC_LOCK_BIT) != 0; }

void sec1_7SetPhoneLock(bool vp_On) {
  upv0_SaveBlockBits(SEC_BLOCK_SETTINGS, WORD_SETTINGS, SEC_LOCK_BIT, vp_On ? u32{SEC_LOCK_BIT} : u32{0});
  if (vp_On)
    gv_RemainLockLevel |= SEC_LOCK_BIT;
  else
    gv_RemainLockLevel &= ~u32{SEC_LOCK_BIT};
}

// An unknown status above SEC_BLOCKED counts as blocked.
u8 sec1_8KnownStatus(u8 vp_Status) { return vp_Status <= SEC_BLOCKED ? vp_Status : u8{SEC_BLOCKED}; }

void sec1_0PinStatus(u8 v_PinId, u8 v_Status, u8 v_PinTries, u8* v_Pin1Tries, u8* v_Pin2Tries) {
  const u8 vl_Status = sec1_8KnownStatus(v_Status);
  tipc_SecInitSharedMemory_t* s = p_TipcSecInitSharedMemory;
  switch (v_PinId) {
    case SEC_PIN1:
      gv_Pin1Status = s->gv_Pin1Status_Slave = vl_Status;
      *v_Pin1Tries = Cap(v_PinTries, SEC_PIN_MAX_TRIES);
      break;
    case SEC_PIN2:
      gv_Pin2Status = s->gv_Pin2Status_Slave = vl_Status;
      *v_Pin2Tries = Cap(v_PinTries, SEC_PIN_MAX_TRIES);
      break;
    case SEC_PUK1: gv_Puk1Status = s->gv_Puk1Status_Slave = vl_Status; break;
    case SEC_PUK2: gv_Puk2Status = s->gv_Puk2Status_Slave = vl_Status; break;
    // An unknown PIN id changes nothing and is not published.
    default: return;
  }
  Tipc10_PublishSecurityRecord();
}
