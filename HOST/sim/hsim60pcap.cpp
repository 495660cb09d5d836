// APDUs as GSMTAP SIM records in a pcap file.
#include <cerrno>
#include <cstring>

#include "hostsim.h"

namespace hostsim {

namespace {

// Writes card exchanges into a pcap file as if they had been sent over UDP on the loopback
// address, so that common packet tools can show them. Open writes the file header, Attach hooks
// the writer onto a card, and Write builds a record from the inside out: APDU, GSMTAP, UDP, IP,
// Ethernet. Write does nothing while no file is open, so attaching and opening may come in either
// order.
enum : u16 { kGsmtapPort = 4729 };
enum : u8 { kGsmtapVersion = 2, kGsmtapTypeSim = 4, kHeaderWords = 4 };
const u8 kCodeCommands[] = {0x20, 0x24, 0x26, 0x28, 0x2C};  // VERIFY ... UNBLOCK CHV

void Put16(std::vector<u8>& v, u16 x) {
  v.push_back(static_cast<u8>(x >> 8));
  v.push_back(static_cast<u8>(x));
}

void PutLe32(std::FILE* f, u32 x) {
  const u8 b[4] = {static_cast<u8>(x), static_cast<u8>(x >> 8), static_cast<u8>(x >> 16), static_cast<u8>(x >> 24)};
  std::fwrite(b, 1, 4, f);
}

// Adds 16-bit words and folds the carries back in. A last odd byte would be left out, which does
// not matter for the 20-byte IP header given here.
u16 Checksum(const u8* p, size_t n) {
  u32 sum = 0;
  for (size_t i = 0; i + 1 < n; i += 2) sum += static_cast<u32>(p[i] << 8 | p[i + 1]);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return static_cast<u16>(~sum);
}

}  // namespace

ApduPcap::~ApduPcap() { Close(); }

bool ApduPcap::Open(const std::string& path, std::string& error) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  PutLe32(file_, 0xA1B2C3D4);
  const u8 version[4] = {2, 0, 4, 0};
  std::fwrite(version, 1, 4, file_);
  PutLe32(file_, 0);      // time zone
  PutLe32(file_, 0);      // accuracy
  PutLe32(file_, 65535);  // snap length
  PutLe32(file_, 1);      // Ethernet
  std::fflush(file_);
  records_ = 0;
  return true;
}

void ApduPcap::Attach(SimCard& card, std::function<u64()> now_ns) {
  // The callback keeps this pointer, so the object must live as long as the card can report.
  card.OnApdu([this, now = std::move(now_ns)](const SimCard::Apdu& a) { Write(a, now ? now() : 0); });
}

void ApduPcap::Write(const SimCard::Apdu& apdu, u64 time_ns) {
  if (file_ == nullptr) return;
  std::vector<u8> payload(apdu.header, apdu.header + 5);
  std::vector<u8> command = apdu.command;
  // Codes are overwritten with FF at their full length: the file shows that a code was given, but
  // not which.
  for (u8 ins : kCodeCommands)
    if (apdu.header[1] == ins) std::fill(command.begin(), command.end(), 0xFF);
  payload.insert(payload.end(), command.begin(), command.end());
  payload.insert(payload.end(), apdu.response.begin(), apdu.response.end());
  Put16(payload, apdu.sw);

  std::vector<u8> gsmtap = {kGsmtapVersion, kHeaderWords, kGsmtapTypeSim, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  gsmtap.insert(gsmtap.end(), payload.begin(), payload.end());
  std::vector<u8> udp;
  Put16(udp, kGsmtapPort);
  Put16(udp, kGsmtapPort);
  Put16(udp, static_cast<u16>(8 + gsmtap.size()));
  // A UDP checksum of 0 means none was computed, which IPv4 allows.
  Put16(udp, 0);
  udp.insert(udp.end(), gsmtap.begin(), gsmtap.end());
  std::vector<u8> ip = {0x45, 0};
  Put16(ip, static_cast<u16>(20 + udp.size()));
  Put16(ip, static_cast<u16>(records_));
  Put16(ip, 0x4000);
  ip.push_back(64);
  ip.push_back(17);
  Put16(ip, 0);
  for (int i = 0; i < 2; ++i) ip.insert(ip.end(), {127, 0, 0, 1});
  // Taken while bytes 10 and 11 are still 0, as the IP checksum requires.
  const u16 sum = Checksum(ip.data(), ip.size());
  ip[10] = static_cast<u8>(sum >> 8);
  ip[11] = static_cast<u8>(sum);
  std::vector<u8> frame(12, 0);
  Put16(frame, 0x0800);
  frame.insert(frame.end(), ip.begin(), ip.end());
  frame.insert(frame.end(), udp.begin(), udp.end());

  PutLe32(file_, static_cast<u32>(time_ns / 1000000000ull));
  PutLe32(file_, static_cast<u32>(time_ns % 1000000000ull / 1000));
  PutLe32(file_, static_cast<u32>(frame.size()));
  PutLe32(file_, static_cast<u32>(frame.size()));
  std::fwrite(frame.data(), 1, frame.size(), file_);
  // Flushed per record, so a crash of the program does not lose the APDUs before it.
  std::fflush(file_);
  ++records_;
}

void ApduPcap::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

}  // namespace hostsim
