// The card kept in a file: what the terminal wrote to it, between runs.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "hostsim.h"

namespace hostsim {

namespace {

// Keeps a card's changing state in a checked binary file and puts it back on a later run. SaveCard
// writes header, codes, files and check sum; LoadCard verifies them and takes them over if the
// profile's digest matches; WriteWholeFile replaces the file on disk in one step. The digest
// covers codes, status and data, which change with use, so it has to be taken from the fresh
// profile and kept for SaveCard. LoadCard likewise needs the profile as freshly built. Numbers are
// stored low byte first.
const char kMagic[8] = {'H', 'S', 'I', 'M', 'C', 'A', 'R', 'D'};
const u16 kVersion = 1;
const size_t kHeader = 8 + 2 + 4 + 8 + 1 + 4 * 11 + 2;  // up to the first file
const size_t kFileHeader = 2 + 1 + 1 + 1 + 4;
const size_t kMaxFiles = 512;
const size_t kMaxData = 1u << 20;

// 64-bit FNV-1a: a quick fingerprint to tell profiles apart, not a cryptographic hash.
struct Digest {
  u64 h = 0xcbf29ce484222325ull;
  void Byte(u8 b) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  void Bytes(const u8* p, size_t n) {
    for (size_t i = 0; i < n; ++i) Byte(p[i]);
  }
  void U32(u32 v) {
    for (int i = 0; i < 4; ++i) Byte(static_cast<u8>(v >> (8 * i)));
  }
  void Vec(const std::vector<u8>& v) {
    // The length goes in first, so that the lists {1} {2 3} and {1 2} {3} give different input.
    U32(static_cast<u32>(v.size()));
    Bytes(v.data(), v.size());
  }
  void Code(const SimCode& c) {
    Byte(c.present);
    Bytes(c.value, 8);
    Byte(c.left);
    Byte(c.max);
  }
};

u32 Crc32(const u8* p, size_t n) {
  u32 c = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    c ^= p[i];
    // 0u - (c & 1) is all ones or all zeros, so the polynomial is applied when the bit shifted out
    // is 1.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

void Put16(std::vector<u8>& o, u16 v) {
  o.push_back(static_cast<u8>(v));
  o.push_back(static_cast<u8>(v >> 8));
}
void Put32(std::vector<u8>& o, u32 v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<u8>(v >> (8 * i)));
}
u32 Get(const u8* p, int n) {
  u32 v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

void PutCode(std::vector<u8>& o, const SimCode& c) {
  o.push_back(c.present);
  o.insert(o.end(), c.value, c.value + 8);
  o.push_back(c.left);
  o.push_back(c.max);
}

bool GetCode(const u8* p, SimCode& c) {
  // Layout as in PutCode: present at 0, value at 1 to 8, left at 9, max at 10. More attempts left
  // than the maximum, or a maximum over 15, is refused before c is touched.
  if (p[0] > 1 || p[9] > p[10] || p[10] > 15) return false;
  c.present = p[0] == 1;
  std::memcpy(c.value, p + 1, 8);
  c.left = p[9];
  c.max = p[10];
  return true;
}

std::string Hex(u16 id) {
  char b[8];
  std::snprintf(b, sizeof b, "%04X", id);
  return b;
}

}  // namespace

u64 ProfileDigest(const SimProfile& p) {
  Digest d;
  d.Byte(static_cast<u8>(p.convention));
  d.Vec(p.atr);
  d.Byte(p.classes);
  d.Byte(static_cast<u8>(p.clockStop));
  d.U32(p.atrDelay);
  d.Bytes(p.ki, 16);
  d.Code(p.chv1);
  d.Code(p.unblock1);
  d.Code(p.chv2);
  d.Code(p.unblock2);
  d.Byte(p.chv1Disabled);
  d.U32(static_cast<u32>(p.files.size()));
  for (const SimFile& f : p.files) {
    d.U32(f.id);
    d.Byte(f.type);
    d.Byte(f.structure);
    d.U32(static_cast<u32>(f.parent));
    d.U32(f.size);
    d.Byte(f.recordLength);
    d.Byte(f.recordCount);
    for (u8 a : {f.read, f.update, f.increase, f.invalidate, f.rehabilitate, f.status}) d.Byte(a);
    d.Vec(f.data);
  }
  d.Byte(p.phase);
  d.Byte(p.forgetsSelection);
  d.Byte(p.retries);
  for (const auto& c : p.proactive) d.Vec(c);
  for (const SimEnvelopeAnswer& a : p.envelopeAnswers) {
    d.U32(a.sw);
    d.Byte(a.tag);
    d.Vec(a.data);
  }
  for (const SimMenuCommand& m : p.menuCommands) {
    d.Byte(m.item);
    d.Vec(m.command);
  }
  return d.h;
}

std::vector<u8> SaveCard(const SimProfile& p, u64 digest) {
  std::vector<u8> o(kMagic, kMagic + 8);
  Put16(o, kVersion);
  Put32(o, 0);  // length, set below
  for (int i = 0; i < 8; ++i) o.push_back(static_cast<u8>(digest >> (8 * i)));
  o.push_back(p.chv1Disabled);
  for (const SimCode* c : {&p.chv1, &p.unblock1, &p.chv2, &p.unblock2}) PutCode(o, *c);
  Put16(o, static_cast<u16>(p.files.size()));
  for (const SimFile& f : p.files) {
    Put16(o, f.id);
    o.push_back(f.type);
    o.push_back(f.structure);
    o.push_back(f.status);
    Put32(o, static_cast<u32>(f.data.size()));
    o.insert(o.end(), f.data.begin(), f.data.end());
  }
  // Counts the check sum still to come: a card with no files gives 69 + 4 = 73.
  const u32 length = static_cast<u32>(o.size() + 4);
  for (int i = 0; i < 4; ++i) o[10 + i] = static_cast<u8>(length >> (8 * i));
  // Comes after the length is filled in, because the check sum covers that too.
  Put32(o, Crc32(o.data(), o.size()));
  return o;
}

// p changes only when the result is Loaded, and why is set only when it is Bad.
CardLoad LoadCard(const u8* b, size_t n, SimProfile& p, std::string& why) {
  auto bad = [&](std::string text) {
    why = std::move(text);
    return CardLoad::Bad;
  };
  if (n < 8 || std::memcmp(b, kMagic, 8) != 0) return bad("not a card file");
  // From here on the fixed offsets of the header and the check sum can be read without running
  // past the buffer.
  if (n < kHeader + 4) return bad("cut short (" + std::to_string(n) + " bytes)");
  const u16 version = static_cast<u16>(Get(b + 8, 2));
  if (version != kVersion) return bad("version " + std::to_string(version) + ", this runner reads version 1");
  const u32 length = Get(b + 10, 4);
  if (length != n) return bad("cut short or extended: " + std::to_string(n) + " bytes, " + std::to_string(length) + " written");
  if (Get(b + n - 4, 4) != Crc32(b, n - 4)) return bad("check sum wrong");

  // Everything parsed before anything is taken.
  SimProfile q;
  u64 digest = 0;
  for (int i = 7; i >= 0; --i) digest = digest << 8 | b[14 + i];
  if (b[22] > 1) return bad("CHV1 state " + std::to_string(b[22]));
  q.chv1Disabled = b[22] == 1;
  SimCode* codes[] = {&q.chv1, &q.unblock1, &q.chv2, &q.unblock2};
  for (int i = 0; i < 4; ++i)
    if (!GetCode(b + 23 + 11 * i, *codes[i])) return bad("code " + std::to_string(i + 1) + ": bad attempts");
  // The four codes take bytes 23 to 66, 11 each, so the file count is at 67, the last two bytes of
  // the header.
  const size_t count = Get(b + kHeader - 2, 2);
  if (count > kMaxFiles) return bad(std::to_string(count) + " files, at most 512");
  size_t at = kHeader, total = 0;
  const size_t end = n - 4;
  for (size_t i = 0; i < count; ++i) {
    // at stays at or below end throughout the loop, so the difference cannot wrap.
    if (end - at < kFileHeader) return bad("file " + std::to_string(i + 1) + " cut short");
    SimFile f;
    f.id = static_cast<u16>(Get(b + at, 2));
    f.type = b[at + 2];
    f.structure = b[at + 3];
    f.status = b[at + 4];
    const size_t size = Get(b + at + 5, 4);
    at += kFileHeader;
    if (f.type != kTypeMF && f.type != kTypeDF && f.type != kTypeEF) return bad("file " + Hex(f.id) + ": bad type");
    if (f.structure != kTransparent && f.structure != kLinearFixed && f.structure != kCyclic)
      return bad("file " + Hex(f.id) + ": bad structure");
    // Both tests compare with the room left instead of adding to at or total, so a huge size
    // cannot wrap past them.
    if (size > end - at || size > kMaxData - total) return bad("file " + Hex(f.id) + ": " + std::to_string(size) + " bytes do not fit");
    f.data.assign(b + at, b + at + size);
    at += size;
    total += size;
    q.files.push_back(std::move(f));
  }
  if (at != end) return bad(std::to_string(end - at) + " bytes after the last file");

  // Compared after the format checks, so a damaged file is reported as Bad and OtherProfile means
  // a well-formed file from a different card description.
  if (digest != ProfileDigest(p)) return CardLoad::OtherProfile;
  if (q.files.size() != p.files.size()) return bad("its files are not the profile's");
  // Files are matched by position, not looked up by id, so the order in the profile counts as
  // well.
  for (size_t i = 0; i < q.files.size(); ++i) {
    const SimFile &s = q.files[i], &f = p.files[i];
    if (s.id != f.id || s.type != f.type || s.structure != f.structure || s.data.size() != f.data.size())
      return bad("file " + Hex(s.id) + " is not the profile's " + Hex(f.id));
  }
  // Nothing below can be refused any more, so p is changed either fully or not at all.
  for (size_t i = 0; i < q.files.size(); ++i) {
    p.files[i].status = q.files[i].status;
    p.files[i].data = std::move(q.files[i].data);
  }
  p.chv1 = q.chv1;
  p.unblock1 = q.unblock1;
  p.chv2 = q.chv2;
  p.unblock2 = q.unblock2;
  p.chv1Disabled = q.chv1Disabled;
  return CardLoad::Loaded;
}

// Writes path.new, forces it to disk and renames it over path, so a reader of path finds the old
// content or the new, not a mixture.
bool WriteWholeFile(const std::string& path, const std::vector<u8>& bytes, std::string& why) {
  const std::string temp = path + ".new";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    why = temp + ": " + std::strerror(errno);
    return false;
  }
  size_t done = 0;
  bool ok = true;
  while (ok && done < bytes.size()) {
    const ssize_t w = write(fd, bytes.data() + done, bytes.size() - done);
    if (w < 0 && errno == EINTR) continue;
    // write may take part of the bytes, and done moves on by that much. A result of 0 counts as
    // failure, which keeps the loop from spinning.
    ok = w > 0;
    if (ok) done += static_cast<size_t>(w);
  }
  // The data must be on disk before the rename, or a power loss could leave the final name on an
  // incomplete file.
  ok = ok && fsync(fd) == 0;
  // errno is read here, before close can overwrite it.
  if (!ok) why = temp + ": " + std::strerror(errno);
  close(fd);
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    why = path + ": " + std::strerror(errno);
    ok = false;
  }
  if (!ok) {
    unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the directory.
  const size_t slash = path.rfind('/');
  // cards/a gives cards, /a gives /, and a alone gives the current directory.
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // The new content is in place by now, so failing to open or sync the directory does not turn the
  // result into an error.
  if (dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return true;
}

}  // namespace hostsim
