// The PPP client's authentication of itself: PAP, CHAP with MD5 and
// MS-CHAP (version 1).
#include <cstring>

#define OPENSSL_SUPPRESS_DEPRECATED  // MD4 and single DES: the legacy calls
#include <openssl/des.h>
#include <openssl/md4.h>
#include <openssl/md5.h>

#include "ipstack.h"

namespace {

// Proves the client's identity to the peer with a user name and password. AuthRun drives PAP by
// sending requests on a timer, while CHAP waits for the peer: a challenge read by AuthFrameRead is
// hashed into itsLastHash and answered, and later runs repeat that stored answer. Both paths share
// itsLastFrameID, itsTimer and the credentials, which must be known before a request or response
// is built. Success leads to AUTO_UP; a refusal, missing credentials or too many PAP tries lead to
// AUTO_DOWN with a cause recorded.
enum : u8 { HEADER = 4, INIT_TRIES = 3, MSCHAP_MAX_PASSWORD = 24, MSCHAP_RESPONSE = 49, NT_RESPONSE = 24 };
enum : u8 { PAP_REQ = 1, PAP_ACK = 2, PAP_NAK = 3 };
enum : u8 { CHAP_CHALLENGE = 1, CHAP_RESPONSE = 2, CHAP_SUCCESS = 3, CHAP_FAILURE = 4 };
enum : u32 { RETRY_MS = 3000 };
enum : ParamID { PARAM_AUTH = 3 };

// The cast holds only while itsProtocol is the first member of TAuth and itsAuto the first of
// TPPPProtocol.
TAuth* AuthOf(TAuto* a) { return reinterpret_cast<TAuth*>(a); }
TPPP* PPPOf(TAuth* a) { return a->itsProtocol.itsPPP; }
AutoState ClassOf(const TAuth* a) { return a->itsProtocol.itsAuto.itsState & AUTO_CLASS_MASK; }

void ChangeState(TAuth* a, AutoState s) {
  if (s == AUTO_DOWN || s == AUTO_UP) enip_timer_cancel(&a->itsTimer);
  enip_auto_change_state(&a->itsProtocol.itsAuto, s);
  if (s == AUTO_STARTING) enip_ppph_proto_ask_run(&a->itsProtocol);
}

void Fail(TAuth* a, PPPFailureCause cause) {
  enip_ppph_set_failure_cause(PPPOf(a), cause);
  ChangeState(a, AUTO_DOWN);
}

bool Known(TAuth* a) { return enip_param_query(&a->itsAuthParam.itsParam) == PARAM_KNOWN; }

// A packet of the protocol with its header.
TPacket* Build(TAuth* a, u8 code, u8 id, u32 n) {
  TPacket* p = enip_ppph_allocate(PPPOf(a), HEADER + n, false);
  if (!p) return nullptr;
  p->itsData[0] = code;
  p->itsData[1] = id;
  c_write_u16(p->itsData + 2, static_cast<u16>(HEADER + n));
  return p;
}

void SendPapRequest(TAuth* a) {
  if (!Known(a)) {
    Fail(a, PPP_CAUSE_NO_CREDENTIALS);
    return;
  }
  const TAuthParam& c = a->itsAuthParam;
  const u8 vl_User = static_cast<u8>(strnlen(c.itsUsername, PPP_AUTH_FIELD - 1));
  const u8 vl_Pass = static_cast<u8>(strnlen(c.itsPassword, PPP_AUTH_FIELD - 1));
  const u8 vl_ID = static_cast<u8>(a->itsLastFrameID + 1);
  // Two length octets plus both strings: a 3-octet name and a 6-octet password give 11, so 15 with
  // the header.
  TPacket* p = Build(a, PAP_REQ, vl_ID, 2u + vl_User + vl_Pass);
  if (!p) return;
  a->itsLastFrameID = vl_ID;
  u8* d = p->itsData + HEADER;
  *d++ = vl_User;
  std::memcpy(d, c.itsUsername, vl_User);
  d += vl_User;
  *d++ = vl_Pass;
  std::memcpy(d, c.itsPassword, vl_Pass);
  enip_ppph_write(PPPOf(a), p, PPP_PAP);
}

// Sends the stored hash under the stored id, so a repeat still answers the same challenge. The
// timer starts even when no packet could be allocated, which lets AuthRun try again.
void SendChapResponse(TAuth* a) {
  if (!Known(a)) {
    Fail(a, PPP_CAUSE_NO_CREDENTIALS);
    return;
  }
  const char* vl_Name = a->itsAuthParam.itsUsername;
  const u8 vl_User = static_cast<u8>(strnlen(vl_Name, PPP_AUTH_FIELD - 1));
  const u8 n = static_cast<u8>(a->itsLastHashLen);
  if (TPacket* p = Build(a, CHAP_RESPONSE, a->itsLastFrameID, 1u + n + vl_User)) {
    u8* d = p->itsData + HEADER;
    *d++ = n;
    std::memcpy(d, a->itsLastHash, n);
    std::memcpy(d + n, vl_Name, vl_User);
    enip_ppph_write(PPPOf(a), p, PPP_CHAP);
  }
  enip_timer_start(&a->itsTimer, RETRY_MS);
}

// Takes the code before the packet is released. A code other than Ack or Nak stops the timer, and
// AuthRun counts a stopped timer as due, so the next run sends another request if tries remain.
void PapFrameRead(TAuth* a, TPacket* p) {
  const u8 vl_Code = p->itsData[0];
  enip_packet_release(p);
  if (vl_Code == PAP_ACK)
    ChangeState(a, AUTO_UP);
  else if (vl_Code == PAP_NAK)
    Fail(a, PPP_CAUSE_AUTH_REFUSED);
  else
    enip_timer_cancel(&a->itsTimer);
}

void ChapChallenge(TAuth* a, TPacket* p, u32 len) {
  const u8* d = p->itsData + HEADER;
  const u32 n = len - HEADER;
  // The value must fit in the data: a size of 16 needs at least 17 octets. What follows the value
  // is ignored.
  if (n < 2 || n < 1u + d[0]) return;
  if (!Known(a)) {
    Fail(a, PPP_CAUSE_NO_CREDENTIALS);
    return;
  }
  const u8 vl_ID = p->itsData[1];
  const u8 vl_Size = d[0];
  const u8* vl_Value = d + 1;
  a->itsLastFrameID = vl_ID;
  const char* vl_Pw = a->itsAuthParam.itsPassword;
  if (a->itsCHAPAlgo == CHAP_MS) {
    if (!enip_mschap_compute_hash(a, vl_Value, vl_Size, vl_Pw)) {
      Fail(a, PPP_CAUSE_NO_CREDENTIALS);
      return;
    }
  } else {
    MD5_CTX c;
    MD5_Init(&c);
    MD5_Update(&c, &vl_ID, 1);
    MD5_Update(&c, vl_Pw, strnlen(vl_Pw, PPP_AUTH_FIELD - 1));
    MD5_Update(&c, vl_Value, vl_Size);
    MD5_Final(a->itsLastHash, &c);
    a->itsLastHashLen = MD5_DIGEST_LENGTH;
  }
  SendChapResponse(a);
}

// Lends the packet to ChapChallenge and releases it at the end on every path, so a handler called
// here must not release it.
void ChapFrameRead(TAuth* a, TPacket* p) {
  const u32 vl_Len = c_read_u16(p->itsData + 2);
  if (vl_Len == p->itsDataLen) {
    switch (p->itsData[0]) {
      case CHAP_CHALLENGE: ChapChallenge(a, p, vl_Len); break;
      case CHAP_SUCCESS:
        enip_timer_cancel(&a->itsTimer);
        ChangeState(a, AUTO_UP);
        break;
      case CHAP_FAILURE: Fail(a, PPP_CAUSE_AUTH_REFUSED); break;
      default: break;
    }
  }
  enip_packet_release(p);
}

// Spreads 56 key bits over eight octets, seven in the upper bits of each, and leaves the lowest
// bit for parity. With key7[0] = 0x01 and key7[1] = 0x80, k[1] is 0x80 | 0x40 = 0xC0, which odd
// parity turns into 0xC1.
void MsChapDes(const u8* clear, const u8* key7, u8* cipher) {
  DES_cblock k;
  k[0] = key7[0];
  for (int i = 1; i < 7; ++i) k[i] = static_cast<u8>(key7[i - 1] << (8 - i) | key7[i] >> i);
  k[7] = static_cast<u8>(key7[6] << 1);
  DES_set_odd_parity(&k);
  DES_key_schedule s;
  DES_set_key_unchecked(&k, &s);
  DES_cblock in, out;
  std::memcpy(in, clear, 8);
  DES_ecb_encrypt(&in, &out, &s, DES_ENCRYPT);
  std::memcpy(cipher, out, 8);
}

pmerror AuthUp(TAuto* x) {
  TAuth* a = AuthOf(x);
  if (ClassOf(a) != AUTO_DOWN) return ENIP_OK;
  a->itsLastFrameID = 0;
  a->itsTryCount = INIT_TRIES;
  ChangeState(a, AUTO_STARTING);
  return ENIP_OK;
}

void AuthDown(TAuto* x, bool) {
  TAuth* a = AuthOf(x);
  if (ClassOf(a) == AUTO_STARTING || ClassOf(a) == AUTO_UP) ChangeState(a, AUTO_DOWN);
}

// PAP sends at once and then every 3 s: with three tries the requests go at 0, 3 and 6 s and the
// timeout comes at 9 s. CHAP stays quiet until a challenge has started the timer.
void AuthRun(TAuto* x) {
  TAuth* a = AuthOf(x);
  const bool vl_Due = !a->itsTimer.itsfStarted || enip_timer_expired(&a->itsTimer);
  if (ClassOf(a) != AUTO_STARTING) {
    // A response to a later challenge is not repeated.
    if (enip_timer_expired(&a->itsTimer)) enip_timer_cancel(&a->itsTimer);
    return;
  }
  if (a->itsProtocol.itsProto == PPP_PAP) {
    if (!vl_Due) return;
    if (a->itsTryCount == 0) {
      Fail(a, PPP_CAUSE_TIMEOUT);
      return;
    }
    SendPapRequest(a);
    // Without credentials the state is already down; starting the timer now would leave it running
    // there.
    if (ClassOf(a) != AUTO_STARTING) return;
    --a->itsTryCount;
    enip_timer_start(&a->itsTimer, RETRY_MS);
  } else if (enip_timer_expired(&a->itsTimer)) {
    SendChapResponse(a);
  }
}

void AuthNotification(TAuto* a, AutoNotification n) {
  enip_ppph_proto_notification(reinterpret_cast<TPPPProtocol*>(a), n);
}

void AuthFrameRead(TPPPProtocol* proto, TPacket* p) {
  TAuth* a = reinterpret_cast<TAuth*>(proto);
  if (p->itsDataLen < HEADER || c_read_u16(p->itsData + 2) < HEADER) {
    enip_packet_release(p);
  } else if (proto->itsProto == PPP_PAP && ClassOf(a) == AUTO_STARTING) {
    PapFrameRead(a, p);
  } else if (proto->itsProto == PPP_CHAP) {
    ChapFrameRead(a, p);
  } else {
    enip_packet_release(p);
  }
}

}  // namespace

void enip_auth_init(TAuth* a, TPPP* ppp) {
  std::memset(a, 0, sizeof *a);
  a->itsProtocol.itsAuto = TAuto{AUTO_DOWN, AuthUp, AuthDown, AuthRun, AuthNotification, false};
  a->itsProtocol.itsPPP = ppp;
  // With 0 neither PAP nor CHAP is selected, so AuthFrameRead drops frames until the protocol is
  // set.
  a->itsProtocol.itsProto = 0;
  a->itsProtocol.itsReadFrameProc = AuthFrameRead;
  a->itsTryCount = INIT_TRIES;
  enip_timer_init(&a->itsTimer, &ppp->itsModule);
  enip_param_init(&a->itsAuthParam.itsParam, &ppp->itsModule, PARAM_AUTH, ppp->itsQueryParamProc);
}

// Fills itsLastHash with the 49-octet response: 24 zero octets, the 24-octet NT response and a
// flag of 1 that selects it. On false the stored hash is untouched.
bool enip_mschap_compute_hash(TAuth* a, const u8* challenge, u32 challengeLen, const char* password) {
  const size_t vl_Len = strnlen(password, PPP_AUTH_FIELD - 1);
  // The response encrypts eight challenge octets.
  if (vl_Len > MSCHAP_MAX_PASSWORD || challengeLen < 8) return false;
  std::memset(a->itsLastHash, 0, sizeof a->itsLastHash);
  // MD4 yields 16 octets but the three 7-octet keys read 21, so octets 16 to 20 must be zero.
  std::memset(a->itsTempHash, 0, sizeof a->itsTempHash);
  u8 vl_Unicode[2 * MSCHAP_MAX_PASSWORD];
  for (size_t i = 0; i < vl_Len; ++i) {
    vl_Unicode[2 * i] = static_cast<u8>(password[i]);
    vl_Unicode[2 * i + 1] = 0;
  }
  MD4(vl_Unicode, 2 * vl_Len, a->itsTempHash);
  u8* nt = a->itsLastHash + NT_RESPONSE;
  for (int k = 0; k < 3; ++k) MsChapDes(challenge, a->itsTempHash + 7 * k, nt + 8 * k);
  a->itsLastHash[MSCHAP_RESPONSE - 1] = 1;
  a->itsLastHashLen = MSCHAP_RESPONSE;
  return true;
}
