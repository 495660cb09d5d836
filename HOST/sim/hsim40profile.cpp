// Card profile text: settings of the card and its files.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "hsim0internal.h"

namespace hostsim {

namespace {

// Turns profile text into a card: its file tree, codes, answer to reset and queued commands. Run
// takes the text line by line, Split cuts a line into tokens, and Line hands them to the method
// for a file line or stores a setting itself. Files refer to their directory by index, with the MF
// at 0, so a directory must be described before its contents. Content lines fill the EF opened
// last. The first error stops the parse with its line number, and ParseProfile passes the result
// on only after full success.
const size_t kMaxFiles = 512;
const size_t kMaxData = 1u << 20;   // bytes held by all EFs together
const size_t kMaxText = 4u << 20;   // profile file size

// The quoted mark must be kept, because the same characters mean different bytes: 1234 is two
// bytes, "1234" is four characters.
struct Token {
  std::string text;
  bool quoted = false;
};

// Fills the profile it refers to directly, so a failed run leaves it half done. Run does not reset
// the counters and lists here, so each text needs a new Parser.
class Parser {
 public:
  Parser(SimProfile& out, ProfileError& err) : p(out), e(err) {}
  bool Run(std::string_view text);

 private:
  SimProfile& p;
  ProfileError& e;
  // Counted from 1; 0 marks an error that belongs to no single line.
  unsigned line = 0;
  // Tokens of the current line, with the keyword in t[0] and its values from t[1] on.
  std::vector<Token> t;
  int ef = -1;          // EF that data and record lines fill
  size_t dataAt = 0;    // next byte of a transparent EF
  // Sum of the EF sizes so far, held against kMaxData.
  size_t total = 0;
  // Noted while reading and compared at the end, so the conflict is found whichever line comes
  // first.
  bool haveTa1 = false, haveAtr = false;
  // Speed byte for the built ATR when no ta1 line is given.
  u8 ta1 = 0x11;
  std::vector<std::string> seen;  // card settings given once

  // Returns false so that callers can report and leave in one statement. Callers pass that false
  // up without reporting again.
  bool Fail(const std::string& why) {
    e.line = line;
    e.text = why;
    return false;
  }
  bool Split(std::string_view s);
  bool Line();
  bool Once(const std::string& key);
  bool Args(size_t min, size_t max);
  bool Bytes(size_t from, std::vector<u8>& v);
  bool Number(const std::string& s, u32 max, u32& v, const char* what);
  bool Hex16(const std::string& s, u16& v);
  bool Code(SimCode& c, u8 max);
  bool Path(const std::string& s, int& parent, u16& id, int& depth);
  bool Dir();
  bool File();
  bool Data();
  bool Record();
};

// isxdigit is undefined for negative values, which a plain char can hold, hence the cast.
bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }
// Valid only for characters that pass IsHex. Setting bit 20 makes letters lower case: 'B' becomes
// 'b' and gives 11.
u8 HexVal(char c) {
  return static_cast<u8>(c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10);
}

// Blank and comment lines leave t empty, which Run skips. Carriage returns count as blanks, so
// files with CRLF line ends work.
bool Parser::Split(std::string_view s) {
  t.clear();
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    // Reached only between tokens, so a # inside quotes is kept as text.
    if (c == '#') break;
    if (c == ' ' || c == '\t' || c == '\r') { ++i; continue; }
    Token k;
    if (c == '"') {
      const size_t end = s.find('"', i + 1);
      if (end == std::string_view::npos) return Fail("unterminated string");
      k.text = std::string(s.substr(i + 1, end - i - 1));
      k.quoted = true;
      i = end + 1;
    } else {
      // A quote or # ends a bare word even without a space before it: ab"cd" gives two tokens.
      const size_t start = i;
      while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r' && s[i] != '#' &&
             s[i] != '"') {
        ++i;
      }
      k.text = std::string(s.substr(start, i - start));
    }
    t.push_back(std::move(k));
  }
  return true;
}

// The limits count values after the keyword. Methods call this before they index t, since a line
// may hold the keyword alone.
bool Parser::Args(size_t min, size_t max) {
  const size_t n = t.size() - 1;
  if (n < min) return Fail("'" + t[0].text + "' needs more values");
  if (n > max) return Fail("'" + t[0].text + "' has too many values");
  return true;
}

bool Parser::Once(const std::string& key) {
  for (const auto& s : seen) {
    if (s == key) return Fail("'" + key + "' given twice");
  }
  seen.push_back(key);
  return true;
}

// Hex tokens of an even number of digits, or quoted text, from token `from`.
bool Parser::Bytes(size_t from, std::vector<u8>& v) {
  v.clear();
  for (size_t i = from; i < t.size(); ++i) {
    const std::string& s = t[i].text;
    if (t[i].quoted) {
      v.insert(v.end(), s.begin(), s.end());
      continue;
    }
    // Each token must be whole by itself: 'A B' is refused although it has two digits in all.
    if (s.empty() || s.size() % 2 != 0) return Fail("'" + s + "' is not a whole number of hex bytes");
    for (size_t j = 0; j < s.size(); j += 2) {
      if (!IsHex(s[j]) || !IsHex(s[j + 1])) return Fail("'" + s + "' is not hex");
      v.push_back(static_cast<u8>(HexVal(s[j]) << 4 | HexVal(s[j + 1])));
    }
  }
  return true;
}

bool Parser::Number(const std::string& s, u32 max, u32& v, const char* what) {
  // Ten digits at most keep the sum below 10^10, so the u64 cannot overflow before the range test.
  if (s.empty() || s.size() > 10) return Fail(std::string("bad ") + what + " '" + s + "'");
  u64 n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return Fail(std::string("bad ") + what + " '" + s + "'");
    n = n * 10 + static_cast<u64>(c - '0');
  }
  if (n > max) return Fail(std::string(what) + " '" + s + "' is above " + std::to_string(max));
  v = static_cast<u32>(n);
  return true;
}

bool Parser::Hex16(const std::string& s, u16& v) {
  if (s.size() != 4 || !IsHex(s[0]) || !IsHex(s[1]) || !IsHex(s[2]) || !IsHex(s[3])) {
    return Fail("file id '" + s + "' is not 4 hex digits");
  }
  v = static_cast<u16>(HexVal(s[0]) << 12 | HexVal(s[1]) << 8 | HexVal(s[2]) << 4 | HexVal(s[3]));
  return true;
}

// CODE "digits" [attempts=N] [disabled]  or  CODE <8 hex bytes> ...
bool Parser::Code(SimCode& c, u8 max) {
  if (!Args(1, 3)) return false;
  // The code is built in a local and copied at the end, so a bad option does not leave c half set.
  SimCode n;
  n.present = true;
  n.max = max;
  n.left = max;
  // Shorter codes are padded with FF: "1234" becomes 31 32 33 34 FF FF FF FF. Present compares all
  // 8 bytes, padding included.
  std::memset(n.value, 0xFF, 8);
  std::vector<u8> v;
  if (t[1].quoted) {
    const std::string& d = t[1].text;
    // The attempt limit also tells the kind of code: Line passes 3 for a CHV and 10 for an UNBLOCK
    // CHV.
    const size_t least = max == 3 ? 4 : 8;  // CHV 4 to 8 digits, UNBLOCK CHV 8
    if (d.size() < least || d.size() > 8 || d.find_first_not_of("0123456789") != std::string::npos) {
      return Fail(max == 3 ? "a CHV has 4 to 8 digits" : "an UNBLOCK CHV has 8 digits");
    }
    v.assign(d.begin(), d.end());
  } else {
    // Bytes reads up to the last token, so the options are cut off for the call and put back
    // before the result is looked at.
    const std::vector<Token> keep = t;
    t.resize(2);
    const bool ok = Bytes(1, v);
    t = keep;
    if (!ok) return false;
    if (v.size() != 8) return Fail("a code in hex has 8 bytes");
  }
  std::memcpy(n.value, v.data(), v.size());
  for (size_t i = 2; i < t.size(); ++i) {
    const std::string& s = t[i].text;
    if (s.rfind("attempts=", 0) == 0) {
      u32 a = 0;
      // 0 is accepted and gives a code that is blocked from the start.
      if (!Number(s.substr(9), max, a, "attempts")) return false;
      n.left = static_cast<u8>(a);
    } else if (s == "disabled" && &c == &p.chv1) {
      p.chv1Disabled = true;
    } else {
      return Fail("unknown code option '" + s + "'");
    }
  }
  c = n;
  return true;
}

// A path from the MF: ID/ID..., optionally starting with 3F00.
bool Parser::Path(const std::string& s, int& parent, u16& id, int& depth) {
  std::vector<u16> ids;
  size_t i = 0;
  // The <= lets a trailing slash yield an empty last part, which Hex16 then refuses, as it does an
  // empty path.
  while (i <= s.size()) {
    const size_t slash = s.find('/', i);
    const std::string part = s.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
    u16 v = 0;
    if (!Hex16(part, v)) return false;
    ids.push_back(v);
    if (slash == std::string::npos) break;
    i = slash + 1;
  }
  // 3F00/7F20/6F38 and 7F20/6F38 name the same file. What remains is counted from the MF, so depth
  // is 2 here.
  if (!ids.empty() && ids[0] == 0x3F00) ids.erase(ids.begin());
  if (ids.empty()) return Fail("the MF is always there");
  parent = 0;
  // All parts but the last must be directories already in the list, which is why a df line comes
  // before the files inside it.
  for (size_t k = 0; k + 1 < ids.size(); ++k) {
    int found = -1;
    for (size_t f = 1; f < p.files.size(); ++f) {
      if (p.files[f].parent == parent && p.files[f].id == ids[k] && p.files[f].type == kTypeDF) {
        found = static_cast<int>(f);
      }
    }
    if (found < 0) return Fail("no directory " + s.substr(0, s.rfind('/')));
    parent = found;
  }
  id = ids.back();
  depth = static_cast<int>(ids.size());
  // An id may appear once per directory, whether DF or EF; the same id in another directory is
  // fine. Child relies on this when it returns the first match.
  for (size_t f = 1; f < p.files.size(); ++f) {
    if (p.files[f].parent == parent && p.files[f].id == id) return Fail("file " + s + " given twice");
  }
  // The MF counts towards the limit.
  if (p.files.size() >= kMaxFiles) return Fail("too many files");
  return true;
}

bool Parser::Dir() {
  if (!Args(1, 1)) return false;
  int parent = 0, depth = 0;
  u16 id = 0;
  if (!Path(t[1].text, parent, id, depth)) return false;
  if (depth > 2) return Fail("directories are at most two levels below the MF");
  // The first byte of the id follows the level: 7F below the MF, 5F one level further down.
  const u8 want = depth == 1 ? 0x7F : 0x5F;
  if ((id >> 8) != want) return Fail("a DF at this level has an id starting " + std::string(want == 0x7F ? "7F" : "5F"));
  SimFile d;
  d.id = id;
  d.type = kTypeDF;
  d.parent = parent;
  p.files.push_back(d);
  // Content lines after a df line are refused until another ef line opens a file.
  ef = -1;
  return true;
}

// Takes a name or one hex digit, so every 4-bit value can be given. v is written only on success.
bool Access(const std::string& s, u8& v) {
  static const struct { const char* name; u8 value; } kNames[] = {
      {"ALW", kAlw}, {"CHV1", kChv1}, {"CHV2", kChv2}, {"RFU", 3}, {"ADM", kAdm}, {"NEV", kNev}};
  for (const auto& n : kNames) {
    if (s == n.name) { v = n.value; return true; }
  }
  if (s.size() == 1 && IsHex(s[0])) { v = HexVal(s[0]); return true; }
  return false;
}

// ef PATH transparent SIZE | linear NxLEN | cyclic NxLEN, then attributes.
bool Parser::File() {
  // Path, structure and size are required, then up to seven attributes follow.
  if (!Args(3, 10)) return false;
  int parent = 0, depth = 0;
  u16 id = 0;
  if (!Path(t[1].text, parent, id, depth)) return false;
  if (depth > 3) return Fail("an EF is at most three levels below the MF");
  // An EF id starts 2F in the MF, 6F in a first-level DF and 4F in a second-level DF.
  const u8 want = depth == 1 ? 0x2F : depth == 2 ? 0x6F : 0x4F;
  if ((id >> 8) != want) return Fail("an EF at this level has an id starting " + std::to_string(want >> 4) + "F");
  SimFile f;
  f.id = id;
  f.parent = parent;
  const std::string& kind = t[2].text;
  const std::string& size = t[3].text;
  if (kind == "transparent") {
    u32 n = 0;
    if (!Number(size, 0xFFFF, n, "size")) return false;
    if (n == 0) return Fail("an EF has at least one byte");
    f.structure = kTransparent;
    f.size = static_cast<u16>(n);
  } else if (kind == "linear" || kind == "cyclic") {
    // 10x28 is 10 records of 28 bytes, 280 in all. The limits of 254 and 255 keep the product at
    // 64770 or less, which fits the 16-bit size.
    const size_t x = size.find('x');
    if (x == std::string::npos) return Fail("records are given as COUNTxLENGTH");
    u32 n = 0, len = 0;
    if (!Number(size.substr(0, x), 254, n, "record count")) return false;
    if (!Number(size.substr(x + 1), 255, len, "record length")) return false;
    if (n == 0 || len == 0) return Fail("records need a count and a length above 0");
    f.structure = kind == "linear" ? kLinearFixed : kCyclic;
    f.recordCount = static_cast<u8>(n);
    f.recordLength = static_cast<u8>(len);
    f.size = static_cast<u16>(n * len);
  } else {
    return Fail("unknown EF structure '" + kind + "'");
  }
  bool haveRead = false, haveUpdate = false;
  for (size_t i = 4; i < t.size(); ++i) {
    const std::string& s = t[i].text;
    // Clears the bit that CheckEf reads as not invalidated.
    if (s == "invalidated") { f.status &= 0xFE; continue; }
    if (s == "readable-when-invalidated") { f.status |= 0x04; continue; }
    const size_t eq = s.find('=');
    const std::string key = s.substr(0, eq);
    // Selects the condition to set. Without a '=' the key is the whole token, and the test below
    // refuses it even if the name is known.
    u8* slot = key == "read" ? &f.read : key == "update" ? &f.update
             : key == "increase" ? &f.increase : key == "invalidate" ? &f.invalidate
             : key == "rehabilitate" ? &f.rehabilitate : nullptr;
    if (eq == std::string::npos || slot == nullptr) return Fail("unknown EF attribute '" + s + "'");
    if (!Access(s.substr(eq + 1), *slot)) return Fail("unknown access condition in '" + s + "'");
    haveRead |= key == "read";
    haveUpdate |= key == "update";
  }
  // Only these two must be written out; the other conditions keep the values SimFile starts with.
  if (!haveRead || !haveUpdate) return Fail("an EF needs read= and update=");
  total += f.size;
  // Tested before the bytes are allocated, so the limit also bounds the memory a profile can
  // claim.
  if (total > kMaxData) return Fail("the files hold more than 1 MiB");
  // Bytes that no data or record line sets read as FF.
  f.data.assign(f.size, 0xFF);
  p.files.push_back(std::move(f));
  // An index rather than a pointer, because later files can make the vector move its elements.
  ef = static_cast<int>(p.files.size()) - 1;
  dataAt = 0;
  return true;
}

bool Parser::Data() {
  if (ef < 0) return Fail("'data' belongs after an 'ef' line");
  SimFile& f = p.files[ef];
  if (f.structure != kTransparent) return Fail("a record EF takes 'record' lines");
  std::vector<u8> v;
  if (!Args(1, 1000) || !Bytes(1, v)) return false;
  // Data lines continue where the last one stopped. With 8 of 10 bytes filled, 3 more would end at
  // 11 and are refused; stopping short is allowed.
  if (dataAt + v.size() > f.data.size()) {
    return Fail("data runs past the EF's " + std::to_string(f.data.size()) + " bytes");
  }
  std::copy(v.begin(), v.end(), f.data.begin() + static_cast<long>(dataAt));
  dataAt += v.size();
  return true;
}

bool Parser::Record() {
  if (ef < 0) return Fail("'record' belongs after an 'ef' line");
  SimFile& f = p.files[ef];
  if (f.structure == kTransparent) return Fail("a transparent EF takes 'data' lines");
  if (!Args(2, 1000)) return false;
  u32 n = 0;
  if (!Number(t[1].text, f.recordCount, n, "record number")) return false;
  if (n == 0) return Fail("records are numbered from 1");
  std::vector<u8> v;
  if (!Bytes(2, v)) return false;
  // A shorter record is accepted and padded with FF at its end.
  if (v.size() > f.recordLength) {
    return Fail("record longer than " + std::to_string(f.recordLength) + " bytes");
  }
  // Records count from 1: with 28 bytes each, record 2 starts at byte 28.
  auto at = f.data.begin() + static_cast<long>((n - 1) * f.recordLength);
  // Clearing first means that a record given again replaces the earlier one completely, with no
  // old tail left.
  std::fill(at, at + f.recordLength, 0xFF);
  std::copy(v.begin(), v.end(), at);
  return true;
}

// File and content lines come first because they manage ef themselves. Keywords that may repeat
// are handled next, and the rest pass through Once.
bool Parser::Line() {
  const std::string& k = t[0].text;
  if (k == "df") return Dir();
  if (k == "ef") return File();
  if (k == "data") return Data();
  if (k == "record") return Record();
  ef = -1;  // a card setting ends the data of an EF
  if (k == "chv1" || k == "chv2") return Once(k) && Code(k == "chv1" ? p.chv1 : p.chv2, 3);
  if (k == "unblock1" || k == "unblock2") {
    return Once(k) && Code(k == "unblock1" ? p.unblock1 : p.unblock2, 10);
  }
  if (k == "proactive") {
    std::vector<u8> v;
    if (!Args(1, 256) || !Bytes(1, v)) return false;
    // The length is announced in the single low byte of 91XX, so it must lie between 1 and 255.
    if (v.empty() || v.size() > 255) return Fail("a proactive command has 1 to 255 bytes");
    // Each line adds to the end of the queue, so commands are fetched in the order written.
    p.proactive.push_back(std::move(v));
    return true;
  }
  if (k == "on-menu") {
    // on-menu ITEM COMMAND: queued when item ITEM of the menu is selected
    std::vector<u8> v;
    if (!Args(2, 257)) return false;
    const std::string& i = t[1].text;
    // Item 00 is refused because SelectedItem returns 0 for no item.
    if (t[1].quoted || i.size() != 2 || !IsHex(i[0]) || !IsHex(i[1]) || (HexVal(i[0]) | HexVal(i[1])) == 0)
      return Fail("on-menu names its item in one hex byte, not 00");
    if (!Bytes(2, v)) return false;
    if (v.empty() || v.size() > 255) return Fail("a proactive command has 1 to 255 bytes");
    p.menuCommands.push_back({static_cast<u8>(HexVal(i[0]) << 4 | HexVal(i[1])), std::move(v)});
    return true;
  }
  if (k == "envelope") {
    // envelope [tag=XX] SW [response data]
    SimEnvelopeAnswer a;
    std::vector<u8> sw;
    size_t first = 1;
    if (t.size() > 1 && t[1].text.rfind("tag=", 0) == 0) {
      const std::string h = t[1].text.substr(4);
      char* end = nullptr;
      // end stays null when there are not two characters, so the next test covers a wrong length
      // as well as a bad digit. Tag 00 is refused because Envelope takes 0 as any tag.
      const unsigned long tag = h.size() == 2 ? std::strtoul(h.c_str(), &end, 16) : 0;
      if (end == nullptr || *end != 0 || tag == 0) return Fail("tag=XX names an envelope tag in two hex digits");
      a.tag = static_cast<u8>(tag);
      first = 2;
    }
    if (!Args(first, 256 + first) || !Bytes(first, sw)) return false;
    if (sw.size() < 2) return Fail("envelope starts with its two status words");
    // The first two bytes are the status word: 90 00 01 02 gives 9000 with response data 01 02.
    a.sw = static_cast<u16>(sw[0] << 8 | sw[1]);
    a.data.assign(sw.begin() + 2, sw.end());
    if (a.data.size() > 256) return Fail("envelope response data above 256 bytes");
    p.envelopeAnswers.push_back(std::move(a));
    return true;
  }
  // From here on a keyword may appear once in the whole profile.
  if (!Once(k)) return false;
  if (k == "phase") {
    u32 n = 0;
    if (!Args(1, 1) || !Number(t[1].text, 3, n, "phase")) return false;
    if (n < 1) return Fail("phase is 1, 2 or 3");
    // Phase 1 makes SEEK refuse type 2.
    p.phase = static_cast<u8>(n);
    return true;
  }
  if (k == "forgets-selection") {
    if (!Args(0, 0)) return false;
    p.forgetsSelection = true;
    return true;
  }
  if (k == "retries") {
    u32 n = 0;
    // At most 15, because Updated reports the number in the low nibble of 92 0N.
    if (!Args(1, 1) || !Number(t[1].text, 15, n, "retries")) return false;
    p.retries = static_cast<u8>(n);
    return true;
  }
  if (k == "convention") {
    if (!Args(1, 1)) return false;
    if (t[1].text == "direct") p.convention = Convention::Direct;
    else if (t[1].text == "inverse") p.convention = Convention::Inverse;
    else return Fail("convention is 'direct' or 'inverse'");
    return true;
  }
  if (k == "ta1") {
    std::vector<u8> v;
    if (!Args(1, 1) || !Bytes(1, v)) return false;
    // A factor of 0 marks a value without a defined meaning, so such a speed byte is refused here.
    if (v.size() != 1 || FactorF(v[0]) == 0 || FactorD(v[0]) == 0) {
      return Fail("ta1 is one speed byte with a defined F and D");
    }
    ta1 = v[0];
    haveTa1 = true;
    return true;
  }
  if (k == "atr") {
    // Read straight into the profile and then checked by ParseAtr, whose reason becomes the error
    // text.
    if (!Args(1, 64) || !Bytes(1, p.atr)) return false;
    AtrInfo info;
    const char* why = "";
    if (!ParseAtr(p.atr, info, why)) return Fail(why);
    haveAtr = true;
    return true;
  }
  if (k == "classes") {
    if (!Args(1, 3)) return false;
    // The line replaces the preset classes instead of adding to them.
    p.classes = 0;
    for (size_t i = 1; i < t.size(); ++i) {
      const std::string& s = t[i].text;
      const u8 c = s == "A" ? kClassA : s == "B" ? kClassB : s == "C" ? kClassC : 0;
      if (c == 0) return Fail("supply classes are A, B and C");
      p.classes |= c;
    }
    return true;
  }
  if (k == "clockstop") {
    static const struct { const char* name; ClockStop v; } kModes[] = {
        {"no", ClockStop::No}, {"any", ClockStop::Any},
        {"prefer-low", ClockStop::PreferLow}, {"prefer-high", ClockStop::PreferHigh},
        {"only-low", ClockStop::OnlyLow}, {"only-high", ClockStop::OnlyHigh}};
    if (!Args(1, 1)) return false;
    for (const auto& m : kModes) {
      if (t[1].text == m.name) { p.clockStop = m.v; return true; }
    }
    return Fail("clockstop is no, any, prefer-low, prefer-high, only-low or only-high");
  }
  if (k == "atrdelay") {
    u32 n = 0;
    if (!Args(1, 1) || !Number(t[1].text, 1000000, n, "delay")) return false;
    p.atrDelay = n;
    return true;
  }
  if (k == "ki") {
    std::vector<u8> v;
    // The key may be written as one token or as up to 16 separate bytes; the total is checked
    // next.
    if (!Args(1, 16) || !Bytes(1, v)) return false;
    if (v.size() != 16) return Fail("ki has 16 bytes");
    std::memcpy(p.ki, v.data(), 16);
    return true;
  }
  return Fail("unknown keyword '" + k + "'");
}

bool Parser::Run(std::string_view text) {
  p = SimProfile{};
  SimFile mf;
  mf.id = 0x3F00;
  mf.type = kTypeMF;
  // The MF must be the first entry: index 0 stands for it here and in the command code.
  p.files.push_back(mf);
  size_t at = 0;
  // The <= takes in a last line without a newline. After it, at is one past the size and the loop
  // ends.
  while (at <= text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    ++line;
    if (!Split(text.substr(at, end - at))) return false;
    if (!t.empty() && !Line()) return false;
    at = end + 1;
  }
  line = 0;
  if (haveAtr && haveTa1) return Fail("give either 'atr' or 'ta1'");
  if (haveAtr) {
    // TS 3B announces the direct convention, so it must be present with direct and absent with
    // inverse.
    if ((p.atr[0] == 0x3B) != (p.convention == Convention::Direct)) {
      return Fail("TS of 'atr' does not match the convention");
    }
  } else {
    // Built only now because the convention, class and clock stop lines may come in any order.
    p.atr = BuildAtr(p.convention, ta1, p.classes, p.clockStop);
  }
  return true;
}

}  // namespace

// Parses into a local, so on failure the caller's profile keeps its old contents. On success err
// is not touched.
bool ParseProfile(std::string_view text, SimProfile& out, ProfileError& err) {
  SimProfile p;
  Parser parser(p, err);
  if (!parser.Run(text)) return false;
  out = std::move(p);
  return true;
}

bool LoadProfile(const std::string& path, SimProfile& out, ProfileError& err) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    err = {0, "cannot open " + path};
    return false;
  }
  std::string text;
  char buf[4096];
  // The last, shorter block makes read fail but still delivers bytes, so gcount decides whether
  // there is more to append.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<size_t>(in.gcount()));
    // Tested after each block, so an oversized file is given up early instead of being read whole.
    if (text.size() > kMaxText) {
      err = {0, path + " is larger than 4 MiB"};
      return false;
    }
  }
  return ParseProfile(text, out, err);
}

// Each edit replaces the first match of its text, in the order given, and sees the result of the
// edits before it. A text that is not found is an error, so no edit is silently lost.
bool DefaultProfileWith(const std::vector<std::pair<std::string, std::string>>& edits, SimProfile& out,
                        ProfileError& err) {
  std::string text(DefaultProfileText());
  for (const auto& [from, to] : edits) {
    const size_t at = text.find(from);
    if (at == std::string::npos) {
      err = {0, "the default profile has no '" + from + "'"};
      return false;
    }
    text.replace(at, from.size(), to);
  }
  return ParseProfile(text, out, err);
}

SimProfile DefaultProfile() {
  SimProfile p;
  ProfileError err;
  ParseProfile(DefaultProfileText(), p, err);  // checked by the tests
  return p;
}

// Sets or clears a service in file 6F38 under 7F20. Returns false for service 0 or when the card
// has no such file.
bool SetSimService(SimProfile& p, u8 service, bool on) {
  if (service == 0) return false;
  for (SimFile& f : p.files) {
    if (f.id != 0x6F38 || f.parent < 0 || p.files[f.parent].id != 0x7F20) continue;
    // Services count from 1, four to a byte with two bits each: service 7 is in byte 1 at shift 4,
    // so its mask is 30.
    const size_t at = (service - 1u) / 4, shift = 2 * ((service - 1u) % 4);
    // A table too short for the service grows with zero bytes, so the services in between read as
    // off.
    if (f.data.size() <= at) {
      f.data.resize(at + 1, 0);
      f.size = static_cast<u16>(f.data.size());
    }
    // Both bits change together, allocated and activated, while the other three services in the
    // byte keep theirs.
    f.data[at] = static_cast<u8>((f.data[at] & ~(3u << shift)) | (on ? 3u << shift : 0u));
    return true;
  }
  return false;
}

}  // namespace hostsim
