// Inside the PIN security module.
#pragma once

#include "lk5menu.h"
#include "look.h"
#include "sec.h"

// Request codes of the scripts.
enum : u16 { SEC_REQ_VERIFY = 4, SEC_REQ_PIN2_STATUS = 7, SEC_REQ_PUK2_STATUS = 8, SEC_REQ_VERIFY_PASSWORD = 9 };
// Message lengths the supervisor is sent.
enum : u16 { SEC_VERIFY_REQ_LENGTH = 24, SEC_STATUS_REQ_LENGTH = 20 };
// Report codes (module 0x84): a code longer than 8 characters, a reply too
// short for its fields or not the one awaited.
enum : u32 {
  SEC_GD_CODE_TOO_LONG = 0x84000101,
  SEC_GD_REPLY_TOO_SHORT = 0x84010101,
  SEC_GD_REPLY_UNEXPECTED = 0x84010102,
};

enum : u8 { SEC_REPLY_NONE, SEC_REPLY_CNF, SEC_REPLY_ERROR };
// Applies a reply of the awaited code: statuses and attempts, the cause;
// the code buffers are cleared after a code operation's reply.
u8 sec2_0ApplyReply(u16 vp_Code, const t_MsgHeader* pp_Msg);
extern u8 gv_SecLastCauseSelect;
// Privacy list position -> bit (All, Phonebook, Call log, Short message,
// Multimedia messages, Downloaded images, Downloaded sounds).
enum : u8 { SEC_NB_PRIVACY_ITEMS = 7 };
extern const u8 ka_PrivacyBit[SEC_NB_PRIVACY_ITEMS];
// Privacy bits of the checked items of the privacy list (0 for none).
u8 sec2_1PrivacyBits(const List_t* pp_List);
// Every code buffer and input_pwd cleared.
void sec1_9ClearCodes();
