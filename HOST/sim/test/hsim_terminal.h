// The terminal's side of the card contacts for the tests: characters sent
// and sampled with the spacing ISO/IEC 7816-3 asks of a terminal.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "hostsim.h"

namespace hostsim::test {

using Bytes = std::vector<u8>;

class Terminal {
 public:
  explicit Terminal(SimCard& c, Convention conv = Convention::Direct) : card(c), conv(conv) {}

  SimCard& card;
  Convention conv;
  u32 etu = 372;
  u64 last = 0;  // leading edge of the last character either way
  bool lastFromCard = false;
  std::vector<u64> starts;  // leading edges of the characters read

  void Activate(u8 supplyClass = kClassB) {
    card.PowerOn(supplyClass);
    last = 1000;
    lastFromCard = false;
    card.ReleaseReset(last);
  }

  bool CardSending() const {
    SimChar c;
    u64 at;
    return card.Transmitting(c, at);
  }

  SimChar ReadRaw(bool errorSignal = false) {
    SimChar c{0, 0};
    u64 at = 0;
    EXPECT_TRUE(card.Transmitting(c, at)) << "card silent";
    starts.push_back(at);
    last = at;
    lastFromCard = true;
    card.Sampled(errorSignal);
    return c;
  }

  Bytes Read(size_t n) {
    Bytes out;
    for (size_t i = 0; i < n && CardSending(); ++i) {
      u8 v = 0;
      EXPECT_TRUE(FromLine(ReadRaw(), conv, v)) << "parity error on character " << i;
      out.push_back(v);
    }
    return out;
  }

  Bytes ReadAll() { return Read(100000); }

  // Sends one byte; returns the card's error signal.
  bool SendOne(u8 b) {
    last += static_cast<u64>(lastFromCard ? 16 : 12) * etu;
    lastFromCard = false;
    return card.Receive(ToLine(b, conv), last, etu);
  }

  void Send(const Bytes& bytes) {
    for (u8 b : bytes) EXPECT_FALSE(SendOne(b)) << "card refused a character";
  }

  // One T=0 exchange; returns every byte the card sent: procedure bytes,
  // response data and status words.
  Bytes Command(const Bytes& header, const Bytes& data = {}) {
    Send(header);
    Bytes seen;
    size_t sent = 0;
    const u8 ins = header[1];
    while (CardSending()) {
      const Bytes b = Read(1);
      seen.push_back(b[0]);
      if (b[0] == 0x60) continue;
      if ((b[0] & 0xF0) == 0x60 || (b[0] & 0xF0) == 0x90) {
        seen.push_back(Read(1).at(0));
        break;
      }
      if (b[0] == ins) {
        if (data.empty()) {
          const Bytes rest = ReadAll();
          seen.insert(seen.end(), rest.begin(), rest.end());
          break;
        }
        Send(Bytes(data.begin() + static_cast<long>(sent), data.end()));
        sent = data.size();
      } else if (b[0] == static_cast<u8>(ins ^ 0xFF) && sent < data.size()) {
        Send({data[sent++]});
      } else {
        ADD_FAILURE() << "unexpected procedure byte " << int(b[0]);
        break;
      }
    }
    return seen;
  }
};

}  // namespace hostsim::test
