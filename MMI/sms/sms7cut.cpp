// The module's own codes of the cut-address, URL and class-0 roads: a cut
// URL saved as a bookmark, a callback URL or a cut e-mail address handed
// on in the edit buffer, and the tests that choose the roads; the size
// check after an object went into the message.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "bnx.h"
#include "bnxedit.h"
#include "hfda.h"
#include "sms7media.h"
#include "sms7scr.h"
#include "smsscan.h"

namespace {

u8 gv_SmsBookmarkNotSaved;

// "http://" in front unless the address has a scheme of its own.
void UrlToEditBuffer(const char* pp_Url) {
  char b[SMS_BOOKMARK_MAX + 1];
  if (strncasecmp(pp_Url, "http://", 7) == 0 || strncasecmp(pp_Url, "https://", 8) == 0)
    std::snprintf(b, sizeof b, "%.*s", int{SMS_BOOKMARK_MAX}, pp_Url);
  else
    std::snprintf(b, sizeof b, "http://%.*s", int{SMS_BOOKMARK_PREFIXED_MAX}, pp_Url);
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(b);
}

// The edit buffer's address into the first entry without one; its title
// is the address's beginning. Ten held, a blank address or a block the
// store cannot give: nothing saved.
bool SaveBookmark() {
  lk3_1SetEditBufferPosition(1);
  const char* u = lk3_3ReadEditBuffer();
  if (u == nullptr || u[0] == 0) return false;
  const u8* pl_Block = hfd2_30ReadBlockNameInRamImage(SMS_BLOCK_BOOKMARKS);
  if (pl_Block == nullptr) return false;
  u8 al_Block[SMS_BOOKMARKS * SMS_BOOKMARK_BYTES];
  std::memcpy(al_Block, pl_Block, sizeof al_Block);
  for (u16 i = 0; i < SMS_BOOKMARKS; ++i) {
    u8* e = al_Block + i * SMS_BOOKMARK_BYTES;
    if (e[SMS_BOOKMARK_URL_AT] != 0 && e[SMS_BOOKMARK_URL_AT] != 0xFF) continue;
    std::memset(e, 0, SMS_BOOKMARK_URL_AT + SMS_BOOKMARK_URL);
    std::snprintf(reinterpret_cast<char*>(e), SMS_BOOKMARK_TITLE, "%s", u);
    std::snprintf(reinterpret_cast<char*>(e + SMS_BOOKMARK_URL_AT), SMS_BOOKMARK_URL, "%s", u);
    return hfd2_31SaveBlockNameInRamImage(SMS_BLOCK_BOOKMARKS, al_Block) != nullptr;
  }
  return false;
}

}  // namespace

bool sms7_CutIf(u16 vp_Code, u16 v, bool* pp_Answer) {
  bool& r = *pp_Answer;
  switch (vp_Code) {
    case IF_SMS_CBURL_EXPIRED: r = gs_SmsCallbackUrlFlag.s_ExpireDate == (v != 0); return true;
    case IF_SMS_BOOKMARK_NOT_SAVED: r = v == gv_SmsBookmarkNotSaved; return true;
    case IF_SMS_CLASS0_ME_NOT_SAVED: r = (gv_SmsClass0MeSaved == 0) == (v != 0); return true;
    case IF_SMS_CUT_FROM_CLASS0: r = v == gv_SmsFlagClass0; return true;
    default: return false;
  }
}

bool sms7_CutTask(u16 vp_Code, u16 v) {
  (void)v;
  switch (vp_Code) {
    case TASK_SMS_BOOKMARK_SAVE: gv_SmsBookmarkNotSaved = SaveBookmark() ? 0 : 1; return true;
    case TASK_SMS_CBURL_TO_EBUF: UrlToEditBuffer(gs_SmsCallbackUrlFlag.a_URL); return true;
    case TASK_SMS_OBJECT_SIZE_CHECK: {
      // Only the editor's own answer counts (none: nothing is known).
      u8 s[3] = {};
      gv_BnxSizeOver = 0;
      if (gv_SmsInsertFailed == 0 && gv_SmsEditMode == 2 && CLIENTPROCESSMESSAGE2(MU_PackedSize, 0, s) == 0 &&
          s[0] > 12) {
        ClientClearText(1, 1);
        bnx_CalculateMsgSize(nullptr, nullptr, 1);
        gv_BnxSizeOver = 1;
      }
      return true;
    }
    case TASK_SMS_CUT_EMAIL_TO_EBUF: {
      const char* e = sms7_CutKind(gv_CutAddressIndex) == SMS_CUT_EMAIL ? sms7_CutText(gv_CutAddressIndex) : nullptr;
      char b[SMS_CUT_EMAIL_MAX + 1] = {};
      if (e != nullptr) std::snprintf(b, sizeof b, "%.*s", int{SMS_CUT_EMAIL_MAX}, e);
      lk3_0InitEditBuffer();
      lk3_2WriteEditBuffer(b);
      return true;
    }
    default: return false;
  }
}
