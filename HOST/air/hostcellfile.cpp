// Cell description files and the GSMTAP copy of the air; see hostair.h.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "hostair.h"

namespace {

// Turns a text of cell descriptions into t_air_Cell records and writes GSMTAP datagrams to a pcap
// capture file. hostair_LoadCells reads a file and passes its text to hostair_ParseCells, which
// gives it line by line to Line: a "cell" line goes through CellLine and opens a new cell, and the
// later lines add blocks to the last cell opened. The caller's cell list is replaced only when the
// whole text was accepted. The capture functions share g_Pcap and do nothing while it is null;
// hostair_PcapBlock and hostair_PcapBurst put a GSMTAP header together and hand it to
// hostair_PcapDatagram, which wraps and writes it.
struct t_Range {
  const char* p_Name;
  s64 v_Min;
  s64 v_Max;
};
// These bounds are what keeps the narrowing casts in CellLine from losing bits, so a wider range
// needs a look at the field it lands in. A key added here also needs a branch there, otherwise it
// is accepted and has no effect.
const t_Range kKeys[] = {
    {"arfcn", 0, 1023}, {"pcs", 0, 1},      {"level", -120, -10}, {"bsic", 0, 63},     {"fn", -2715647, 2715647},
    {"qb", -4999, 4999}, {"drift", -5000, 5000}, {"freq", -20000, 20000}, {"combined", 0, 1},
    {"agblk", 0, 7},     {"pagemode", 0, 3}, {"cbch", 0, 1},       {"early", 0, 1},     {"errors", 0, 1000},
    {"seed", 0, 0xFFFFFFFF}, {"on", 0, 1},
    {"pdcharfcn", 0, 1023}, {"pdchts", 0, 255}, {"pbcchts", 0, 255}, {"pbcchblks", 1, 4}, {"prp", 1, 16},
    {"usf", 0, 7}, {"pdchpagemode", 0, 3}, {"pdchlevel", -120, 0}, {"net", 0, 1}, {"reject", 0, 255},
};

// The error text for a network name spells this limit out as 24, so the two change together.
enum : size_t { NAME_MAX_CHARS = 24 };

// Characters that the GSM 7-bit default alphabet codes as ASCII does.
bool NameChar(char c) {
  // The range from '!' to '?' takes in the digits and stops just before '@', which GSM codes
  // differently, as it does '$'.
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
         (c >= '!' && c <= '?' && c != '$');
}

// Takes an optional minus sign and decimal digits. At most 12 characters are allowed, so x stays
// below 10^12 and cannot overflow; *v is written only on success.
bool Number(const std::string& s, s64* v) {
  if (s.empty() || s.size() > 12) return false;
  size_t i = 0;
  bool neg = false;
  if (s[0] == '-') {
    neg = true;
    i = 1;
  }
  // A lone "-" has no digits and is refused.
  if (i == s.size()) return false;
  s64 x = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    x = x * 10 + (s[i] - '0');
  }
  *v = neg ? -x : x;
  return true;
}

// Reads the rest of the line as hex words, each with an even number of digits: "2b06 19" gives 2B,
// 06, 19. A line with no word left succeeds with no octets, so callers that need some must test
// for it. After a failure, out may hold the octets read so far.
bool HexBytes(std::istringstream& in, std::vector<u8>* out, std::string* why) {
  std::string t;
  while (in >> t) {
    if (t.size() % 2 != 0) {
      *why = "odd number of hex digits in \"" + t + "\"";
      return false;
    }
    for (size_t i = 0; i < t.size(); i += 2) {
      u8 b = 0;
      for (size_t k = i; k < i + 2; ++k) {
        const char c = t[k];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) {
          *why = "not a hex octet: \"" + t + "\"";
          return false;
        }
        b = static_cast<u8>(b << 4 | d);
      }
      out->push_back(b);
    }
  }
  return true;
}

// A channel number that exists in the band asked for.
bool ValidCarrier(s64 vp_Arfcn, bool vp_Pcs) {
  // Channels 512 to 810 exist in both bands, so the number alone does not tell which is meant.
  // There is no check for negative numbers or for those above 1023; kKeys has already kept them
  // out.
  if (vp_Pcs) return vp_Arfcn >= 512 && vp_Arfcn <= 810;
  return vp_Arfcn <= 124 || (vp_Arfcn >= 128 && vp_Arfcn <= 251) || (vp_Arfcn >= 512 && vp_Arfcn <= 885) ||
         vp_Arfcn >= 955;
}

// Starts from the default cell, so a setting left out keeps its default. Checks that depend on two
// settings wait until the whole line is read, since the settings may come in any order. *c is
// overwritten even when the line is refused.
bool CellLine(std::istringstream& in, t_air_Cell* c, std::string* why) {
  *c = hostair_DefaultCell();
  c->s_Msc.v_On = true;
  // Channel 0 is valid, so -1 marks that no pdcharfcn was given.
  s64 vl_Arfcn = c->v_Carrier, vl_Pcs = 0, vl_Pdch = -1;
  std::string t;
  while (in >> t) {
    const size_t eq = t.find('=');
    const std::string k = t.substr(0, eq);
    const t_Range* r = nullptr;
    for (const t_Range& x : kKeys)
      if (k == x.p_Name) r = &x;
    s64 v;
    // Without a '=' the whole word became the key, so a bare "arfcn" is found in the table and has
    // to be refused here.
    if (eq == std::string::npos || !r) {
      *why = "unknown setting \"" + t + "\"";
      return false;
    }
    // The order of the tests matters: v has no value until Number succeeds. Text that is no number
    // is reported as out of range too.
    if (!Number(t.substr(eq + 1), &v) || v < r->v_Min || v > r->v_Max) {
      *why = k + " out of range " + std::to_string(r->v_Min) + ".." + std::to_string(r->v_Max);
      return false;
    }
    // The channel numbers and the band are kept aside, as "pcs" may follow them on the line. When
    // a key is repeated, the last value wins.
    if (k == "arfcn") vl_Arfcn = v;
    else if (k == "pcs") vl_Pcs = v;
    else if (k == "level") c->v_LevelDbm = static_cast<s16>(v);
    else if (k == "bsic") c->v_Bsic = static_cast<u8>(v);
    else if (k == "fn") c->v_FnOffset = static_cast<s32>(v);
    else if (k == "qb") c->v_QbOffset = static_cast<s32>(v);
    else if (k == "drift") c->v_DriftQb = static_cast<s32>(v);
    else if (k == "freq") c->v_FreqHz = static_cast<s16>(v);
    else if (k == "combined") c->v_Combined = v;
    else if (k == "agblk") c->v_BsAgBlksRes = static_cast<u8>(v);
    else if (k == "pagemode") c->v_PageMode = static_cast<u8>(v);
    else if (k == "cbch") c->v_Cbch = v;
    else if (k == "early") c->v_EarlyDecode = v;
    else if (k == "errors") c->v_ErrorsPer1000 = static_cast<u16>(v);
    else if (k == "seed") c->v_ErrorSeed = static_cast<u32>(v);
    else if (k == "on") c->v_On = v;
    else if (k == "pdcharfcn") vl_Pdch = v;
    else if (k == "pdchts") c->v_PdchTs = static_cast<u8>(v);
    else if (k == "pbcchts") c->v_PbcchTs = static_cast<u8>(v);
    else if (k == "pbcchblks") c->v_PbcchBlks = static_cast<u8>(v);
    else if (k == "prp") c->v_Prp = static_cast<u8>(v);
    else if (k == "usf") c->v_Usf = static_cast<u8>(v);
    else if (k == "pdchpagemode") c->v_PdchPageMode = static_cast<u8>(v);
    else if (k == "pdchlevel") c->v_PdchLevelDbm = static_cast<s16>(v);
    else if (k == "net") c->s_Msc.v_On = v;
    else if (k == "reject") c->s_Msc.v_Reject = static_cast<u8>(v);
  }
  if (vl_Pdch >= 0) {
    if (!ValidCarrier(vl_Pdch, vl_Pcs)) {
      *why = "PDCH channel " + std::to_string(vl_Pdch) + " is in no band";
      return false;
    }
    // The band flag travels inside the carrier number; hostair_PcapBlock masks the two apart
    // again.
    c->v_PdchCarrier = static_cast<u16>(vl_Pdch | (vl_Pcs ? AIR_PCS : 0));
  }
  // pdchts is a bit mask of timeslots: 24 (binary 11000) allows pbcchts 3 or 4, while 5 fails
  // because 24 >> 5 is 0. Testing for more than 7 first keeps the shift small.
  if (c->v_PbcchTs != AIR_NO_TS && (c->v_PbcchTs > 7 || !(c->v_PdchTs >> c->v_PbcchTs & 1))) {
    *why = "pbcchts names no PDCH timeslot";
    return false;
  }
  if (!ValidCarrier(vl_Arfcn, vl_Pcs)) {
    *why = "channel " + std::to_string(vl_Arfcn) + " is in no band";
    return false;
  }
  c->v_Carrier = static_cast<u16>(vl_Arfcn | (vl_Pcs ? AIR_PCS : 0));
  // A combined channel has fewer CCCH blocks, so agblk=3 is refused with combined=1 and accepted
  // without it.
  if (c->v_BsAgBlksRes > (c->v_Combined ? 2 : 7)) {
    *why = "agblk beyond the CCCH blocks";
    return false;
  }
  return true;
}

// "tc=N" or "fn=N" as the first word of a block line.
bool Index(std::istringstream& in, const char* pp_Key, s64 vp_Max, s64* v, std::string* why) {
  std::string t;
  const std::string p = std::string(pp_Key) + "=";
  // A missing word, another key, a bad number and one out of range all end in the same message.
  // The prefix is compared before the substr, so the substr cannot start beyond the end of the
  // word.
  if (!(in >> t) || t.compare(0, p.size(), p) != 0 || !Number(t.substr(p.size()), v) || *v < 0 || *v > vp_Max) {
    *why = std::string("expected ") + pp_Key + "=0.." + std::to_string(vp_Max);
    return false;
  }
  return true;
}

// Handles one line. Block lines belong to the last cell in the list, so their place in the text
// matters; false comes with a reason in *why.
bool Line(const std::string& rp_Line, std::vector<t_air_Cell>* cells, std::string* why) {
  std::istringstream in(rp_Line);
  std::string w;
  // Extraction skips white space, a carriage return included, so blank lines from either kind of
  // text file pass.
  if (!(in >> w) || w[0] == '#') return true;
  if (w == "cell") {
    // Filled in a local first, so a refused line adds no cell.
    t_air_Cell c;
    if (!CellLine(in, &c, why)) return false;
    cells->push_back(c);
    return true;
  }
  if (cells->empty()) {
    *why = "\"" + w + "\" before any cell";
    return false;
  }
  t_air_Cell& c = cells->back();
  s64 at = 0;
  std::vector<u8> b;
  if (w == "si" || w == "siext") {
    // The octets may be missing here, which leaves an empty block for that tc. A second line with
    // the same tc replaces the first.
    if (!Index(in, "tc", 7, &at, why) || !HexBytes(in, &b, why)) return false;
    if (b.size() > AIR_BLOCK) {
      *why = "a block holds at most 23 octets";
      return false;
    }
    (w == "si" ? c.a_Bcch : c.a_BcchExt)[at] = b;
    return true;
  }
  if (w == "page") {
    if (!Index(in, "fn", AIR_HYPERFRAME - 1, &at, why) || !HexBytes(in, &b, why)) return false;
    if (b.empty() || b.size() > AIR_BLOCK) {
      *why = "a block holds 1 to 23 octets";
      return false;
    }
    // Page blocks are appended, so several lines may name the same frame number.
    c.a_Ccch.push_back({static_cast<u32>(at), b});
    return true;
  }
  if (w == "psi1" || w == "psihr" || w == "psilr") {
    if (!HexBytes(in, &b, why)) return false;
    if (b.empty() || b.size() > AIR_BLOCK) {
      *why = "a PSI block holds 1 to 23 octets";
      return false;
    }
    // A cell has one PSI1 block, which a later line replaces; the other two kinds collect in
    // lists.
    if (w == "psi1")
      c.a_Psi1 = b;
    else
      (w == "psihr" ? c.a_PsiHr : c.a_PsiLr).push_back(b);
    return true;
  }
  if (w == "pdch") {
    s64 tn = 0, cs = 0;
    // Every call takes one word off the line, so the order tn, fn, cs, octets is fixed.
    if (!Index(in, "tn", 7, &tn, why) || !Index(in, "fn", AIR_HYPERFRAME - 1, &at, why) || !Index(in, "cs", 4, &cs, why) ||
        !HexBytes(in, &b, why))
      return false;
    // Index accepts from 0 up, so 0 is sorted out before hostair_CsLength is asked.
    if (cs == 0) {
      *why = "expected cs=1..4";
      return false;
    }
    if (b.empty() || b.size() > hostair_CsLength(static_cast<u8>(cs))) {
      *why = "a CS-" + std::to_string(cs) + " block holds 1 to " + std::to_string(hostair_CsLength(static_cast<u8>(cs))) +
             " octets";
      return false;
    }
    c.a_Pdch.push_back({static_cast<u8>(tn), static_cast<u32>(at), static_cast<u8>(cs), b});
    return true;
  }
  if (w == "usfcycle") {
    if (!HexBytes(in, &b, why)) return false;
    for (u8 u : b)
      if (u > 7) {
        *why = "a USF is 00 to 07";
        return false;
      }
    // The cycle is replaced as a whole; a line without octets empties it.
    c.a_UsfCycle = b;
    return true;
  }
  if (w == "netname") {
    std::string name;
    std::getline(in, name);
    // A name may hold spaces inside, so the rest of the line is taken and trimmed: "  My Net "
    // gives a = 2, e = 7 and the six characters "My Net". The trailing set includes the carriage
    // return of a CRLF file.
    const size_t a = name.find_first_not_of(' '), e = name.find_last_not_of(" \r");
    name = a == std::string::npos ? "" : name.substr(a, e - a + 1);
    if (name.empty() || name.size() > NAME_MAX_CHARS) {
      *why = "a network name holds 1 to 24 characters";
      return false;
    }
    for (char x : name)
      if (!NameChar(x)) {
        *why = std::string("a network name cannot hold '") + x + "'";
        return false;
      }
    c.s_Msc.v_Name = name;
    return true;
  }
  if (w == "cbch") {
    if (!HexBytes(in, &b, why)) return false;
    if (b.size() != 88) {
      *why = "a CBCH message holds 88 octets";
      return false;
    }
    c.a_CbchMessages.push_back(b);
    return true;
  }
  *why = "unknown line \"" + w + "\"";
  return false;
}

std::FILE* g_Pcap;
// Records written since the capture was opened; the low 16 bits become the IP identification.
u32 g_Records;

// High octet first, the order of the network headers, unlike the file's own fields in PutLe32.
void Put16(std::vector<u8>& v, u16 x) {
  v.push_back(static_cast<u8>(x >> 8));
  v.push_back(static_cast<u8>(x));
}
// Written octet by octet, so the file is little-endian on any host. g_Pcap must be open.
void PutLe32(u32 x) {
  const u8 b[4] = {static_cast<u8>(x), static_cast<u8>(x >> 8), static_cast<u8>(x >> 16), static_cast<u8>(x >> 24)};
  std::fwrite(b, 1, 4, g_Pcap);
}

}  // namespace

// Stops at the first bad line and reports its number, counted from 1 with blank and comment lines
// included. *pp_Cells is left alone on failure.
bool hostair_ParseCells(const std::string& rp_Text, std::vector<t_air_Cell>* pp_Cells, std::string* pp_Error) {
  std::vector<t_air_Cell> v;
  std::istringstream in(rp_Text);
  std::string l;
  for (u32 n = 1; std::getline(in, l); ++n) {
    std::string why;
    if (!Line(l, &v, &why)) {
      *pp_Error = "line " + std::to_string(n) + ": " + why;
      return false;
    }
  }
  if (v.empty()) {
    *pp_Error = "no cell";
    return false;
  }
  *pp_Cells = std::move(v);
  return true;
}

bool hostair_LoadCells(const std::string& rp_Path, std::vector<t_air_Cell>* pp_Cells, std::string* pp_Error) {
  std::ifstream f(rp_Path);
  if (!f) {
    *pp_Error = rp_Path + ": " + std::strerror(errno);
    return false;
  }
  std::stringstream s;
  s << f.rdbuf();
  if (!hostair_ParseCells(s.str(), pp_Cells, pp_Error)) {
    *pp_Error = rp_Path + ": " + *pp_Error;
    return false;
  }
  return true;
}

// Ends a running capture first and empties an existing file of that name. If the open fails,
// g_Pcap is null and capturing stays off.
bool hostair_OpenPcap(const std::string& rp_Path, std::string* pp_Error) {
  hostair_ClosePcap();
  g_Pcap = std::fopen(rp_Path.c_str(), "wb");
  if (!g_Pcap) {
    *pp_Error = std::strerror(errno);
    return false;
  }
  // The version is two 16-bit fields in one word: 0x00040002 is written 02 00 04 00, major 2 and
  // minor 4.
  for (u32 x : {0xA1B2C3D4u, 0x00040002u, 0u, 0u, 65535u, 1u}) PutLe32(x);  // magic, 2.4, Ethernet
  std::fflush(g_Pcap);
  g_Records = 0;
  return true;
}

void hostair_PcapBlock(u16 vp_Carrier, u8 vp_Tn, u32 vp_Fn, u8 vp_Sub, const u8* pp_Block, s8 vp_Dbm, bool vp_Uplink,
                       u64 vp_TimeNs, u8 vp_SubSlot, u8 vp_Length) {
  if (!g_Pcap || vp_Length > AIR_PDCH_BLOCK) return;
  // The header is 16 octets; its second octet gives the length as 4 words of 4.
  std::vector<u8> g = {2, 4, 1, vp_Tn};
  Put16(g, static_cast<u16>((vp_Carrier & 0x3FF) | (vp_Carrier & AIR_PCS) | (vp_Uplink ? 0x4000 : 0)));
  g.push_back(static_cast<u8>(vp_Dbm));
  g.push_back(0);  // snr
  // The two halves, high one first, make up a 32-bit frame number in network order.
  Put16(g, static_cast<u16>(vp_Fn >> 16));
  Put16(g, static_cast<u16>(vp_Fn));
  g.insert(g.end(), {vp_Sub, 0, vp_SubSlot, 0});
  g.insert(g.end(), pp_Block, pp_Block + vp_Length);
  hostair_PcapDatagram(g.data(), static_cast<u32>(g.size()), vp_TimeNs);
}

// Notes that a burst took place: a header marked as uplink, with no payload after it.
void hostair_PcapBurst(u16 vp_Carrier, u8 vp_Tn, u32 vp_Fn, u64 vp_TimeNs) {
  enum : u8 { TYPE_UM_BURST = 3, BURST_NORMAL = 6 };
  if (!g_Pcap || vp_Tn > 7) return;
  std::vector<u8> g = {2, 4, TYPE_UM_BURST, vp_Tn};
  Put16(g, static_cast<u16>((vp_Carrier & 0x3FF) | (vp_Carrier & AIR_PCS) | 0x4000));
  g.insert(g.end(), {0, 0});  // level, snr
  Put16(g, static_cast<u16>(vp_Fn >> 16));
  Put16(g, static_cast<u16>(vp_Fn));
  g.insert(g.end(), {BURST_NORMAL, 0, 0, 0});
  hostair_PcapDatagram(g.data(), static_cast<u32>(g.size()), vp_TimeNs);
}

void hostair_PcapDatagram(const u8* pp_Gsmtap, u32 vp_Length, u64 vp_TimeNs) {
  if (!g_Pcap || vp_Length > 1400) return;
  std::vector<u8> f(12, 0);  // Ethernet: no addresses
  Put16(f, 0x0800);
  // The UDP length counts its own 8 octets: a 23-octet block with its 16-octet header gives 47, an
  // IP length of 67 and an Ethernet frame of 81.
  const u16 vl_Udp = static_cast<u16>(8 + vp_Length);
  const std::vector<u8> ip = {0x45, 0, static_cast<u8>((20 + vl_Udp) >> 8), static_cast<u8>(20 + vl_Udp),
                              static_cast<u8>(g_Records >> 8), static_cast<u8>(g_Records), 0x40, 0, 64, 17, 0, 0,
                              127, 0, 0, 1, 127, 0, 0, 1};
  u32 sum = 0;
  // The checksum field is still zero here, as the sum requires. The carries are folded back in
  // before the complement is stored.
  for (size_t i = 0; i < ip.size(); i += 2) sum += static_cast<u32>(ip[i] << 8 | ip[i + 1]);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  f.insert(f.end(), ip.begin(), ip.end());
  // The checksum is at octet 10 of the IP header, which follows 14 octets of Ethernet header.
  f[24] = static_cast<u8>(~sum >> 8);
  f[25] = static_cast<u8>(~sum);
  // 4729 is the GSMTAP port, by which Wireshark picks its decoder.
  Put16(f, 4729);
  Put16(f, 4729);
  Put16(f, vl_Udp);
  // A UDP checksum of 0 means none over IPv4.
  Put16(f, 0);
  f.insert(f.end(), pp_Gsmtap, pp_Gsmtap + vp_Length);
  // The record header holds seconds and microseconds, so 1500000123 ns is written as 1 and 500000.
  // The length follows twice, as captured and as on the wire, since nothing is cut off.
  PutLe32(static_cast<u32>(vp_TimeNs / 1000000000ull));
  PutLe32(static_cast<u32>(vp_TimeNs % 1000000000ull / 1000));
  PutLe32(static_cast<u32>(f.size()));
  PutLe32(static_cast<u32>(f.size()));
  std::fwrite(f.data(), 1, f.size(), g_Pcap);
  // Flushed per record, so the capture can be read while the program still runs.
  std::fflush(g_Pcap);
  ++g_Records;
}

void hostair_ClosePcap() {
  if (g_Pcap) std::fclose(g_Pcap);
  // Cleared so that a second close does nothing and the capture functions see that no file is
  // open.
  g_Pcap = nullptr;
}
