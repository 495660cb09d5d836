// Protocol configuration options of a PDP context: PPP containers for
// authentication and IPCP written for the request, the network's IPCP
// answer read back.
#include <cstring>

#include "ipstack.h"

namespace {

// Writes the option octets that go out with a PDP context request and reads the addresses from
// those that come back. Encoding goes through one Writer, in the order LCP, CHAP, PAP, IPCP as the
// flags ask, with lastId carrying the packet identifier from the authentication to the IPCP
// request. Decoding walks the same container layout and keeps IPCP addresses alone.
enum : u16 { PROTO_LCP = 0xC021, PROTO_PAP = 0xC023, PROTO_CHAP = 0xC223, PROTO_IPCP = 0x8021 };
enum : u8 { FIRST_ID = 0x5F, LCP_ID = 0x5E };
enum : u8 { IPCP_ADDRESS = 3, IPCP_DNS1 = 0x81, IPCP_DNS2 = 0x83 };

// Appends at p_ + n_ with no bound check; the encoder's longest output, MS-CHAP with a 32-octet
// name and three IPCP options, is 1 + 12 + 18 + 89 + 25 = 145 octets of the 251 available.
class Writer {
 public:
  explicit Writer(u8* p) : p_(p) {}
  void Byte(u32 v) { p_[n_++] = static_cast<u8>(v); }
  void Word(u32 v) {
    Byte(v >> 8);
    Byte(v);
  }
  void Copy(const u8* d, u32 len) {
    std::memcpy(p_ + n_, d, len);
    n_ += len;
  }
  // A container header: protocol and the length of what follows.
  void Container(u16 proto, u32 len) {
    Word(proto);
    Byte(len);
  }
  u32 Size() const { return n_; }

 private:
  u8* p_;
  u32 n_ = 0;
};

}  // namespace

s32 _bsd_encode_pco(const t_PCORequest* in, t_ipstack_Pco* out) {
  if (!in || !out || in->username_len > sizeof in->username || in->password_len > sizeof in->password) return -1;
  const u32 f = in->optionFlags;
  Writer w(out->a_PcoValue);
  w.Byte(0x80);
  u32 lastId = 0;
  // PAP wins over CHAP when both are asked for, and MD5 over MS-CHAP.
  if ((f & 0x60) && !(f & 0x10)) {
    const bool md5 = (f & 0x20) != 0;
    w.Container(PROTO_LCP, 9);
    w.Byte(1);
    w.Byte(LCP_ID);
    w.Word(9);
    w.Byte(3);
    w.Byte(5);
    w.Word(PROTO_CHAP);
    w.Byte(md5 ? 0x05 : 0x80);
    w.Container(PROTO_CHAP, 15);
    w.Byte(1);
    w.Byte(FIRST_ID);
    w.Word(15);
    w.Byte(10);
    w.Copy(in->CHAP_Challenge, 10);
    const u32 vs = md5 ? 16 : 49;
    // Code, identifier, 16-bit length and value size make 5: MD5 with a 4-octet name gives 5 + 16
    // + 4 = 25.
    const u32 len = 5 + vs + in->username_len;
    w.Container(PROTO_CHAP, len);
    w.Byte(2);
    w.Byte(FIRST_ID);
    w.Word(len);
    w.Byte(vs);
    w.Copy(in->CHAP_Response, vs);
    w.Copy(in->username, in->username_len);
    lastId = FIRST_ID;
  }
  if (f & 0x10) {
    const u32 len = in->username_len + in->password_len + 6u;
    const u32 id = lastId ? lastId + 1 : u32{FIRST_ID};
    w.Container(PROTO_PAP, len);
    w.Byte(1);
    w.Byte(id);
    w.Word(len);
    w.Byte(in->username_len);
    w.Copy(in->username, in->username_len);
    w.Byte(in->password_len);
    w.Copy(in->password, in->password_len);
    lastId = id;
  }
  if (f & 0x07) {
    const u32 n = ((f & 1) ? 1u : 0u) + ((f & 2) ? 1u : 0u) + ((f & 4) ? 1u : 0u);
    const u32 len = 4 + 6 * n;
    w.Container(PROTO_IPCP, len);
    w.Byte(1);
    // 0x60 after CHAP or PAP, 0x5F when IPCP stands alone.
    w.Byte(lastId ? lastId + 1 : u32{FIRST_ID});
    w.Word(len);
    for (u8 opt : {u8{IPCP_ADDRESS}, u8{IPCP_DNS1}, u8{IPCP_DNS2}}) {
      const u32 bit = opt == IPCP_ADDRESS ? 1 : opt == IPCP_DNS1 ? 2 : 4;
      if (!(f & bit)) continue;
      w.Byte(opt);
      w.Byte(6);
      // An all-zero address asks the network to assign one.
      w.Word(0);
      w.Word(0);
    }
  }
  out->v_Length = static_cast<u8>(w.Size());
  return 0;
}

// The result is cleared first, so null or cut-off input still returns 0, with whatever was read up
// to that point.
s32 _bsd_decode_pco(const t_ipstack_Pco* in, t_PCONetworkInfo* out) {
  if (!out) return -1;
  std::memset(out, 0, sizeof *out);
  if (!in) return 0;
  const u8* v = in->a_PcoValue;
  const u32 end = in->v_Length < IPSTACK_PCO_MAX ? u32{in->v_Length} : u32{IPSTACK_PCO_MAX};
  for (u32 i = 1; i + 3 <= end;) {
    const u16 proto = c_read_u16(v + i);
    const u32 clen = v[i + 2];
    const u32 start = i + 3;
    if (start + clen > end) break;
    // Stepping on before the checks lets each continue below reach the next container.
    i = start + clen;
    if (proto != PROTO_IPCP || clen < 4) continue;
    const u8 code = v[start];
    const u32 plen = c_read_u16(v + start + 2);
    // The packet's own length counts only when it fits its container.
    if (plen < 4 || plen > clen) continue;
    // Configure-Request, Ack and Nak set response flags; under other codes the address is stored
    // unflagged.
    const bool mark = code >= 1 && code <= 3;
    const u32 oend = start + plen;
    for (u32 j = start + 4; j + 2 <= oend;) {
      const u8 type = v[j];
      const u32 olen = v[j + 1];
      // A length below 2 would not cover the option's own header, and 0 would loop forever.
      if (olen < 2 || j + olen > oend) break;
      if (olen == 6) {
        const u32 a = c_read_u32(v + j + 2);
        // In a Request the sender names its own address, hence the remote one; under other codes
        // it is ours.
        if (type == IPCP_ADDRESS && code == 1) {
          out->v_Remote_IPAddr = a;
          if (mark) out->v_NetworkResponseFlag |= PCO_REMOTE_ADDR;
        } else if (type == IPCP_ADDRESS) {
          out->v_Local_IPAddr = a;
          if (mark) out->v_NetworkResponseFlag |= PCO_LOCAL_ADDR;
        } else if (type == IPCP_DNS1) {
          out->v_DNS1_IPAddr = a;
          if (mark) out->v_NetworkResponseFlag |= PCO_DNS1;
        } else if (type == IPCP_DNS2) {
          out->v_DNS2_IPAddr = a;
          if (mark) out->v_NetworkResponseFlag |= PCO_DNS2;
        }
      }
      j += olen;
    }
  }
  return 0;
}
