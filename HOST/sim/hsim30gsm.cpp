// GSM 11.11 commands on the card's file system.
#include <algorithm>
#include <cstring>

#include "hsim0internal.h"

namespace hostsim {

namespace {

// Runs card commands in two steps against the files and settings of a card profile. HeaderOf
// judges the five header bytes and either answers at once or asks for command data; BodyOf then
// carries out the command, relying on the checks already made. Both steps share the selected
// directory, the selected EF, the current record and the CHV flags. A result of a command with
// data is parked in response and announced as 9FXX, for GET RESPONSE to collect before another
// command drops it. Proactive commands wait in a queue that Pending announces and Fetch empties.
enum : u8 {
  kSelect = 0xA4, kStatus = 0xF2, kReadBinary = 0xB0, kUpdateBinary = 0xD6,
  kReadRecord = 0xB2, kUpdateRecord = 0xDC, kSeek = 0xA2, kIncrease = 0x32,
  kVerify = 0x20, kChange = 0x24, kDisable = 0x26, kEnable = 0x28, kUnblock = 0x2C,
  kRunGsm = 0x88, kGetResponse = 0xC0, kInvalidate = 0x04, kRehabilitate = 0x44,
  kTerminalProfile = 0x10, kEnvelope = 0xC2, kFetch = 0x12, kTerminalResponse = 0x14,
};

const u16 kDfGsm = 0x7F20;

SimAnswer Sw(u16 sw) {
  SimAnswer a;
  a.sw = sw;
  return a;
}

// The header is accepted and the command goes on with n data bytes, which BodyOf processes.
SimAnswer DataIn(u16 n) {
  SimAnswer a;
  a.dataIn = n;
  return a;
}

// 67XX: wrong length, XX the right one (00 when it does not fit).
SimAnswer WrongLength(u32 right) { return Sw(static_cast<u16>(0x6700 | (right <= 255 ? right : 0))); }

// Bit 8 tells that the code exists, the low nibble holds the attempts left: a code with 3 left
// gives 83, one with 10 left gives 8A.
u8 CodeStatus(const SimCode& c) { return static_cast<u8>((c.present ? 0x80 : 0) | (c.left & 0x0F)); }

}  // namespace

// Back to the MF with no EF, no record and no verified CHV. The profile is not touched, so attempt
// counters, a disabled CHV1 and file contents survive a reset.
void SimApp::Reset() {
  curDf = 0;
  curEf = -1;
  record = 0;
  chv1Ok = chv2Ok = false;
  response.clear();
  fetched.clear();
}

// A disabled CHV1 counts as verified; CHV2 has no such exception. Every other condition value is
// refused here, so no command sequence can open such a file.
bool SimApp::Granted(u8 condition) const {
  switch (condition) {
    case kAlw: return true;
    case kChv1: return p.chv1Disabled || chv1Ok;
    case kChv2: return chv2Ok;
    default: return false;
  }
}

// Index 0 is the MF, which is nobody's child, so the search starts at 1. Returns -1 when the
// directory holds no such id.
int SimApp::Child(int dir, u16 id) const {
  for (size_t i = 1; i < p.files.size(); ++i) {
    if (p.files[i].parent == dir && p.files[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

// Selection from the current directory: the MF, the current DF, its parent,
// its children and the DFs beside it.
int SimApp::Find(u16 id) const {
  if (id == 0x3F00) return 0;
  if (id == p.files[curDf].id) return curDf;
  int f = Child(curDf, id);
  if (f >= 0) return f;
  const int parent = p.files[curDf].parent;
  if (parent < 0) return -1;
  if (p.files[parent].id == id) return parent;
  f = Child(parent, id);
  // Beside the current directory only DFs can be reached. An EF next to it needs their common
  // parent selected first.
  return f >= 0 && p.files[f].type == kTypeDF ? f : -1;
}

// Indexes count from 0 and the byte numbers in the comments from 1, so r[13] is byte 14. Fields
// not set below stay zero.
std::vector<u8> SimApp::DfResponse(int df) const {
  const SimFile& d = p.files[df];
  std::vector<u8> r(22, 0);
  rtk_PutBe16(&r[4], d.id);
  r[6] = d.type;
  r[12] = 9;  // bytes 14 to 22 follow
  // Clock stop, supply class and CHV1 bits share this byte. PreferLow with class B and CHV1
  // disabled gives 09 | 10 | 80 = 99.
  u8 fc = 0;
  switch (p.clockStop) {
    case ClockStop::Any: fc = 0x01; break;
    case ClockStop::PreferHigh: fc = 0x05; break;
    case ClockStop::PreferLow: fc = 0x09; break;
    case ClockStop::OnlyHigh: fc = 0x04; break;
    case ClockStop::OnlyLow: fc = 0x08; break;
    case ClockStop::No: break;
  }
  if (p.classes & kClassB) fc |= 0x10;
  if (p.classes & kClassC) fc |= 0x20;
  if (p.chv1Disabled) fc |= 0x80;
  r[13] = fc;
  // Counts direct children only: DFs in r[14], EFs in r[15]. Files deeper in the tree belong to
  // their own directory's count.
  for (size_t i = 1; i < p.files.size(); ++i) {
    if (p.files[i].parent != df) continue;
    if (p.files[i].type == kTypeDF) ++r[14]; else ++r[15];
  }
  r[16] = 4;  // CHV1, UNBLOCK CHV1, CHV2, UNBLOCK CHV2
  r[18] = CodeStatus(p.chv1);
  r[19] = CodeStatus(p.unblock1);
  r[20] = CodeStatus(p.chv2);
  r[21] = CodeStatus(p.unblock2);
  return r;
}

// The size comes from the data actually held, not from the size field, so it follows a file whose
// data has grown.
std::vector<u8> SimApp::EfResponse(int ef) const {
  const SimFile& e = p.files[ef];
  std::vector<u8> r(15, 0);
  rtk_PutBe16(&r[2], static_cast<u16>(e.data.size()));
  rtk_PutBe16(&r[4], e.id);
  r[6] = kTypeEF;
  if (e.structure == kCyclic && e.increase != kNev) r[7] = 0x40;
  // Two conditions per byte, the first in the high nibble: read 1 and update 5 give 15. Each value
  // must fit in four bits.
  r[8] = static_cast<u8>(e.read << 4 | e.update);
  r[9] = static_cast<u8>(e.increase << 4);
  r[10] = static_cast<u8>(e.rehabilitate << 4 | e.invalidate);
  r[11] = e.status;
  r[12] = 2;  // bytes 14 and 15 follow
  r[13] = e.structure;
  r[14] = e.recordLength;
  return r;
}

// Keeps the result for GET RESPONSE and announces its length in the low byte: the 22 bytes of a
// directory give 9F16, the 15 of an EF give 9F0F.
SimAnswer SimApp::Respond(std::vector<u8> r) {
  response = std::move(r);
  return Sw(static_cast<u16>(0x9F00 | response.size()));
}

// The member pointer picks which access condition of the selected EF applies, so reading,
// updating, seeking and increasing share one check. The order decides the status word: no EF
// selected, wrong structure, access refused, then invalidated.
u16 SimApp::CheckEf(u8 SimFile::*condition, Need need) const {
  if (curEf < 0) return 0x9400;
  const SimFile& e = p.files[curEf];
  bool fits = false;
  switch (need) {
    case Need::Transparent: fits = e.structure == kTransparent; break;
    case Need::Records: fits = e.structure != kTransparent; break;
    case Need::Linear: fits = e.structure == kLinearFixed; break;
    case Need::Cyclic: fits = e.structure == kCyclic; break;
  }
  if (!fits) return 0x9408;
  if (!Granted(e.*condition)) return 0x9804;
  // Bit 01 set means the file is not invalidated, bit 04 that it stays usable when it is. Only a
  // file with both clear is refused.
  if (!(e.status & 0x01) && !(e.status & 0x04)) return 0x9810;
  return 0;
}

// The record a READ or UPDATE RECORD addresses; 0 or a status word.
u16 SimApp::MoveRecord(u8 mode, u8 p1, bool cyclic, int& target) const {
  // Works out the target without moving the record pointer; the caller decides whether to store
  // it. That lets HeaderOf test an update that BodyOf performs later.
  const int n = p.files[curEf].recordCount;
  switch (mode) {
    // Absolute mode: P1 names the record, and 0 stands for the current one, which must exist.
    case 0x04:
      if (p1 == 0) {
        if (record == 0) return 0x9402;
        target = record;
      } else {
        if (p1 > n) return 0x9402;
        target = p1;
      }
      return 0;
    // Next record. Without a current record it is the first. From record 5 of 5 a cyclic file goes
    // to 1, a linear one answers 9402.
    case 0x02:
      if (p1 != 0) return 0x6B00;
      if (record == 0) target = 1;
      else if (record < n) target = record + 1;
      else if (cyclic) target = 1;
      else return 0x9402;
      return 0;
    // Previous record. Without a current record it is the last, and from record 1 only a cyclic
    // file wraps round to the last.
    case 0x03:
      if (p1 != 0) return 0x6B00;
      if (record == 0) target = n;
      else if (record > 1) target = record - 1;
      else if (cyclic) target = n;
      else return 0x9402;
      return 0;
    default:
      return 0x6B00;
  }
}

SimAnswer SimApp::HeaderOf(const u8 h[5]) {
  const u8 ins = h[1], p1 = h[2], p2 = h[3], p3 = h[4];
  // Tested before anything changes, so a command of another class leaves a waiting response in
  // place.
  if (h[0] != 0xA0) return Sw(0x6E00);
  // A response lives until the next command: anything but GET RESPONSE discards it, even if that
  // command is then refused.
  if (ins != kGetResponse) response.clear();
  const bool p12zero = p1 == 0 && p2 == 0;
  // For data going out, P3 = 0 asks for 256 bytes. Commands that take data in use p3 itself.
  const u16 le = p3 ? p3 : 256;
  switch (ins) {
    case kSelect:
      if (!p12zero) return Sw(0x6B00);
      if (p3 != 2) return WrongLength(2);
      return DataIn(2);
    case kStatus: {
      if (!p12zero) return Sw(0x6B00);
      // With forgetsSelection set, STATUS describes the MF while curDf keeps its value for the
      // other commands.
      std::vector<u8> r = DfResponse(p.forgetsSelection ? 0 : curDf);
      // Fewer than the 22 bytes may be asked for and are cut off. P3 = 0 means 256 here and is
      // answered 6716.
      if (le > r.size()) return WrongLength(static_cast<u32>(r.size()));
      r.resize(le);
      SimAnswer a;
      a.out = std::move(r);
      return a;
    }
    case kReadBinary:
    case kUpdateBinary: {
      const bool read = ins == kReadBinary;
      if (u16 sw = CheckEf(read ? &SimFile::read : &SimFile::update, Need::Transparent)) {
        return Sw(sw);
      }
      const SimFile& e = p.files[curEf];
      const u32 offset = static_cast<u32>(p1) << 8 | p2;
      // Past this test the offset lies inside the data, so the subtraction for the right length
      // below cannot wrap.
      if (offset >= e.data.size()) return Sw(0x9402);
      const u32 n = read ? le : p3;
      // With 10 bytes in the EF, offset 4 and P3 = 8, the end would be 12, so the answer is 6706.
      // An update of 0 bytes is refused the same way.
      if (n == 0 || offset + n > e.data.size()) {
        return WrongLength(static_cast<u32>(e.data.size()) - offset);
      }
      if (!read) return DataIn(p3);
      SimAnswer a;
      a.out.assign(e.data.begin() + offset, e.data.begin() + offset + n);
      return a;
    }
    case kReadRecord:
    case kUpdateRecord: {
      const bool read = ins == kReadRecord;
      if (u16 sw = CheckEf(read ? &SimFile::read : &SimFile::update, Need::Records)) {
        return Sw(sw);
      }
      const SimFile& e = p.files[curEf];
      // Records are read and written whole, so P3 must equal the record length exactly.
      if (p3 != e.recordLength) return WrongLength(e.recordLength);
      const bool cyclic = e.structure == kCyclic;
      // BodyOf pushes a new record in front of a cyclic file, whatever the current record is, so
      // only the previous mode with P1 = 0 is accepted.
      if (!read && cyclic) {
        if (p1 != 0 || p2 != 0x03) return Sw(0x6B00);
        return DataIn(p3);
      }
      int target = 0;
      // For an update this is only a check. BodyOf calls MoveRecord again, so the record pointer
      // must not change between the two steps.
      if (u16 sw = MoveRecord(p2, p1, cyclic, target)) return Sw(sw);
      if (!read) return DataIn(p3);
      // Next and previous move the pointer; absolute mode reads without moving it.
      if (p2 != 0x04) record = target;
      SimAnswer a;
      const size_t at = static_cast<size_t>(target - 1) * e.recordLength;
      a.out.assign(e.data.begin() + at, e.data.begin() + at + e.recordLength);
      return a;
    }
    case kSeek: {
      if (u16 sw = CheckEf(&SimFile::read, Need::Linear)) return Sw(sw);
      // The high nibble of P2 is the seek type, 0 or 1, and the low nibble the direction, 0 to 3.
      if (p1 != 0 || (p2 >> 4) > 1 || (p2 & 0x0F) > 3) return Sw(0x6B00);
      if (p.phase == 1 && (p2 >> 4) == 1) return Sw(0x6B00);  // no type 2 before phase 2
      const u8 len = p.files[curEf].recordLength;
      // The pattern may be shorter than a record but not longer, which keeps the comparison in
      // Seek within one record.
      if (p3 == 0 || p3 > len) return WrongLength(len);
      return DataIn(p3);
    }
    case kIncrease:
      if (u16 sw = CheckEf(&SimFile::increase, Need::Cyclic)) return Sw(sw);
      if (!p12zero) return Sw(0x6B00);
      if (p3 != 3) return WrongLength(3);
      return DataIn(3);
    case kVerify:
    case kChange:
    case kDisable:
    case kEnable:
    case kUnblock: {
      bool p2ok = false;
      // P2 names the code: 1 or 2 to verify or change, 1 alone to disable or enable. UNBLOCK uses
      // 0 for CHV1 and 2 for CHV2.
      if (ins == kVerify || ins == kChange) p2ok = p2 == 1 || p2 == 2;
      if (ins == kDisable || ins == kEnable) p2ok = p2 == 1;
      if (ins == kUnblock) p2ok = p2 == 0 || p2 == 2;
      if (p1 != 0 || !p2ok) return Sw(0x6B00);
      // CHANGE and UNBLOCK carry two values of 8 bytes, the code presented and then the new one.
      const u8 n = (ins == kChange || ins == kUnblock) ? 16 : 8;
      if (p3 != n) return WrongLength(n);
      return DataIn(n);
    }
    case kRunGsm: {
      if (!p12zero) return Sw(0x6B00);
      if (p3 != 16) return WrongLength(16);
      // Climbs to the DF directly below the MF, so the command also works from a directory nested
      // under 7F20. At the MF itself df stays 0 and is refused.
      int df = curDf;
      while (df > 0 && p.files[df].parent > 0) df = p.files[df].parent;
      if (df <= 0 || p.files[df].id != kDfGsm) return Sw(0x9408);
      if (!Granted(kChv1)) return Sw(0x9804);
      return DataIn(16);
    }
    case kInvalidate:
    case kRehabilitate: {
      if (!p12zero) return Sw(0x6B00);
      if (p3 != 0) return WrongLength(0);
      // CheckEf is not used here: its test for invalidated files would answer 9810 and keep
      // REHABILITATE from ever reviving one.
      if (curEf < 0) return Sw(0x9400);
      SimFile& e = p.files[curEf];
      if (!Granted(ins == kInvalidate ? e.invalidate : e.rehabilitate)) return Sw(0x9804);
      if (ins == kInvalidate) e.status = static_cast<u8>(e.status & ~0x01);
      else e.status = static_cast<u8>(e.status | 0x01);
      return Sw(0x9000);
    }
    case kTerminalProfile:
    case kEnvelope:
    case kTerminalResponse:
      if (!p12zero) return Sw(0x6B00);
      if (p3 == 0) return WrongLength(1);
      return DataIn(p3);
    case kFetch:
      if (!p12zero) return Sw(0x6B00);
      return Fetch(le);
    case kGetResponse: {
      if (!p12zero) return Sw(0x6B00);
      if (response.empty()) return Sw(0x6F00);
      // Asking for too much leaves the response waiting, so the command can be repeated with the
      // length given in 67XX. A shorter request succeeds, and the rest is dropped with the clear
      // below.
      if (le > response.size()) return WrongLength(static_cast<u32>(response.size()));
      SimAnswer a;
      a.out.assign(response.begin(), response.begin() + le);
      response.clear();
      return a;
    }
    default:
      return Sw(0x6D00);
  }
}

// Must follow a HeaderOf call that asked for data, with the same header and at least that many
// bytes. The selected EF, offset, record and length are used without testing them again.
SimAnswer SimApp::BodyOf(const u8 h[5], const u8* data) {
  const u8 ins = h[1], p1 = h[2], p2 = h[3], p3 = h[4];
  switch (ins) {
    case kSelect:
      return Select(data);
    case kUpdateBinary: {
      SimFile& e = p.files[curEf];
      std::memcpy(&e.data[static_cast<u32>(p1) << 8 | p2], data, p3);
      return Sw(Updated());
    }
    case kTerminalProfile:
      p.terminalProfiles.emplace_back(data, data + p3);
      return Sw(0x9000);
    case kTerminalResponse:
      p.terminalResponses.emplace_back(data, data + p3);
      // Pairs the answer with the command last fetched. The clear afterwards makes fetched surely
      // empty, which Pending needs before it announces the next command.
      p.answered.push_back({std::move(fetched), std::vector<u8>(data, data + p3)});
      fetched.clear();
      return Sw(0x9000);
    case kEnvelope:
      return Envelope(data, p3);
    case kUpdateRecord: {
      SimFile& e = p.files[curEf];
      const size_t len = e.recordLength;
      if (e.structure == kCyclic) {
        // Every record moves back one place, the oldest falls off and the new one becomes record
        // 1: A B C with D written becomes D A B. The ranges overlap, hence memmove.
        std::memmove(&e.data[len], &e.data[0], e.data.size() - len);
        std::memcpy(&e.data[0], data, len);
        record = 1;
        return Sw(Updated());
      }
      int target = 0;
      MoveRecord(p2, p1, false, target);  // checked with the header
      std::memcpy(&e.data[(target - 1) * len], data, len);
      if (p2 != 0x04) record = target;
      return Sw(Updated());
    }
    case kSeek:
      return Seek(h, data);
    case kIncrease:
      return Increase(data);
    case kVerify:
    case kChange:
    case kDisable:
    case kEnable:
    case kUnblock:
      return CodeCommand(h, data);
    case kRunGsm: {
      // Four bytes of SRES followed by eight of Kc, announced as 9F0C.
      std::vector<u8> r(12);
      RunTestAlgorithm(p.ki, data, &r[0], &r[4]);
      return Respond(std::move(r));
    }
    default:
      return Sw(0x6F00);
  }
}

// The status words of an update that ran: 92 0N after N retries.
u16 SimApp::Updated() const { return static_cast<u16>(p.retries ? 0x9200 | (p.retries & 0x0F) : 0x9000); }

// Turns a plain 9000 into 91XX, XX being the length of the waiting command, so 13 bytes give 910D.
// Errors, 9FXX, 92XX and requests for data pass unchanged.
SimAnswer SimApp::Pending(SimAnswer a) const {
  // The next command is announced once the one fetched is answered.
  if (a.dataIn == 0 && a.sw == 0x9000 && !p.proactive.empty() && fetched.empty())
    a.sw = static_cast<u16>(0x9100 | (p.proactive.front().size() & 0xFF));
  return a;
}

SimAnswer SimApp::Fetch(u16 le) {
  if (p.proactive.empty()) return Sw(0x6F00);
  const std::vector<u8>& c = p.proactive.front();
  if (le != c.size()) return WrongLength(static_cast<u32>(c.size()));
  SimAnswer a;
  a.out = c;
  fetched = c;
  // c refers to the front of the queue, so both copies must be made before this removes it.
  p.proactive.pop_front();
  return a;
}

// The item identifier of a menu selection envelope (0: none).
static u8 SelectedItem(const u8* data, u8 length) {
  if (length < 2 || data[1] > 0x7F) return 0;
  // Trusts neither length alone: the walk ends at the shorter of the bytes received and the length
  // declared.
  const u16 end = static_cast<u16>(std::min<u16>(length, static_cast<u16>(2 + data[1])));
  for (u16 k = 2; k + 2 <= end;) {
    // The top bit of a tag is ignored, so 10 and 90 both match. In D3 07 82 02 01 81 90 01 05 the
    // walk steps from 2 to 6 and returns 05.
    const u8 tag = data[k] & 0x7F, n = data[k + 1];
    if (n > 0x7F || k + 2 + n > end) return 0;
    if (tag == 0x10 && n == 1) return data[k + 2];
    k = static_cast<u16>(k + 2 + n);
  }
  return 0;
}

SimAnswer SimApp::Envelope(const u8* data, u8 length) {
  p.envelopes.emplace_back(data, data + length);
  const u8 tag = length != 0 ? data[0] : 0;
  if (tag == 0xD3) {
    const u8 item = SelectedItem(data, length);
    // Several entries may name the same item; all of them are queued, in profile order.
    for (const SimMenuCommand& c : p.menuCommands)
      if (item != 0 && c.item == item) p.proactive.push_back(c.command);
  }
  // The first entry with this tag, or with tag 0 for any tag, answers. It is removed below, so
  // each entry serves one envelope.
  auto it = std::find_if(p.envelopeAnswers.begin(), p.envelopeAnswers.end(),
                         [tag](const SimEnvelopeAnswer& e) { return e.tag == 0 || e.tag == tag; });
  if (it == p.envelopeAnswers.end()) return Sw(0x9000);
  SimEnvelopeAnswer e = std::move(*it);
  p.envelopeAnswers.erase(it);
  // Readable with GET RESPONSE, though the status word is the entry's own and need not be 9FXX.
  if (!e.data.empty()) response = std::move(e.data);
  return Sw(e.sw);
}

SimAnswer SimApp::Select(const u8* data) {
  const int f = Find(rtk_GetBe16(data));
  if (f < 0) return Sw(0x9404);
  // Any successful selection forgets the current record, even when the same EF is selected again.
  // A failed one changes nothing.
  record = 0;
  // Find yields an EF only from the current directory, so curDf stays right without being set.
  if (p.files[f].type == kTypeEF) {
    curEf = f;
    return Respond(EfResponse(f));
  }
  curDf = f;
  curEf = -1;
  return Respond(DfResponse(f));
}

SimAnswer SimApp::Seek(const u8 h[5], const u8* pattern) {
  const SimFile& e = p.files[curEf];
  const int n = e.recordCount, len = e.recordLength;
  const u8 type = h[3] >> 4, mode = h[3] & 0x0F, plen = h[4];
  int from = 1, step = 1;
  switch (mode) {
    case 0: from = 1; step = 1; break;
    case 1: from = n; step = -1; break;
    // Modes 2 and 3 start beside the current record: from record 3 of 5 they begin at 4 and at 2.
    // The search does not wrap, and a miss leaves the pointer alone.
    case 2: from = record == 0 ? 1 : record + 1; step = 1; break;
    default: from = record == 0 ? n : record - 1; step = -1; break;
  }
  for (int r = from; r >= 1 && r <= n; r += step) {
    if (std::memcmp(&e.data[(r - 1) * len], pattern, plen) == 0) {
      record = r;
      // Type 0 answers with the status alone; type 1 also hands back the record number as one
      // byte.
      if (type == 0) return Sw(0x9000);
      return Respond({static_cast<u8>(r)});
    }
  }
  return Sw(0x9404);
}

// Adds to record 1, the newest, and stores the sum as a new record 1, dropping the oldest.
SimAnswer SimApp::Increase(const u8* add) {
  SimFile& e = p.files[curEf];
  const size_t len = e.recordLength;
  std::vector<u8> v(e.data.begin(), e.data.begin() + len);
  u32 carry = 0;
  for (size_t i = 0; i < len; ++i) {
    // Walks from the last byte, the least significant: 00 00 FF plus 00 00 01 leaves 00 with carry
    // 1, then gives 00 01 00.
    const size_t at = len - 1 - i;
    const u32 a = i < 3 ? add[2 - i] : 0;
    const u32 s = v[at] + a + carry;
    v[at] = static_cast<u8>(s);
    carry = s >> 8;
  }
  // Three added bytes may exceed a shorter record.
  for (size_t i = len; i < 3; ++i) carry |= add[2 - i];
  // The sum was built in a copy, so an overflow leaves the file and the record pointer unchanged.
  if (carry) return Sw(0x9850);
  std::memmove(&e.data[len], &e.data[0], e.data.size() - len);
  std::memcpy(&e.data[0], v.data(), len);
  record = 1;
  // The response is the new value followed by the amount added.
  v.insert(v.end(), add, add + 3);
  return Respond(std::move(v));
}

// One presentation of a code: 0x9000, 0x9804 (attempts left) or 0x9840.
u16 SimApp::Present(SimCode& code, const u8* value, bool& ok) {
  ok = false;
  // A blocked code is refused even if the value is right. Otherwise a match restores the full
  // count and a miss costs one attempt, the last one giving 9840.
  if (code.left == 0) return 0x9840;
  if (std::memcmp(code.value, value, 8) == 0) {
    code.left = code.max;
    ok = true;
    return 0x9000;
  }
  --code.left;
  return code.left == 0 ? 0x9840 : 0x9804;
}

SimAnswer SimApp::CodeCommand(const u8 h[5], const u8* data) {
  const u8 ins = h[1], p2 = h[3];
  const bool two = p2 == 2;
  SimCode& chv = two ? p.chv2 : p.chv1;
  bool& verified = two ? chv2Ok : chv1Ok;
  bool ok = false;
  if (ins == kUnblock) {
    SimCode& puk = two ? p.unblock2 : p.unblock1;
    if (!puk.present) return Sw(0x9802);
    // A wrong unblock code costs an attempt of its own counter and leaves the CHV and its verified
    // flag as they were.
    const u16 sw = Present(puk, data, ok);
    if (!ok) return Sw(sw);
    std::memcpy(chv.value, data + 8, 8);
    chv.present = true;
    chv.left = chv.max;
    verified = true;
    // Unblocking CHV1 also switches it on again if it was disabled.
    if (!two) p.chv1Disabled = false;
    return Sw(0x9000);
  }
  if (!chv.present) return Sw(0x9802);
  const bool disabled = !two && p.chv1Disabled;
  // ENABLE needs a disabled code, the other commands an enabled one. CHV2 never counts as
  // disabled.
  if (ins == kEnable ? !disabled : disabled) return Sw(0x9808);
  const u16 sw = Present(chv, data, ok);
  if (!ok) {
    // A wrong value also withdraws an earlier verification.
    verified = false;
    return Sw(sw);
  }
  verified = true;
  if (ins == kChange) std::memcpy(chv.value, data + 8, 8);
  if (ins == kDisable) p.chv1Disabled = true;
  if (ins == kEnable) p.chv1Disabled = false;
  return Sw(0x9000);
}

}  // namespace hostsim
