// Pushes through Q7_MmsHandlePushMsg with the retrieval decision answering
// each of its values, and any response body for the retrieval that follows:
// the input is the decision, the free-space choice, the response piece size,
// the push length, the push, then the response. Once everything has run,
// no transaction is left, no assertion failed and the engine heap holds
// nothing.
#include "dalrun.h"
#include "fuzzkit.h"
#include "mmsdevtest.h"
#include "q7netif.h"
#include "tmmanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 16384) return 0;
  mmsdevtest::Reset();
  mmsdevtest::Rec().keepLog = false;
  if (mmsdevtest::StartEngine() != V3_ENoError) return 0;
  fuzzkit::Input in(data, size);
  mmsdevtest::Net& net = mmsdevtest::Network();
  net.decision = in.Byte() % 5;
  net.freeSpace = (in.Byte() & 1) != 0 ? 100u : 1u << 20;
  net.reply.piece = 1 + in.Byte() * 32u;
  net.set.maxReceived = 20000;
  const std::vector<u8> push = in.Bytes(in.Word() % 2048);
  net.reply.body = in.Rest();
  const MM_S_TIME_STAMP ts{ETimestampAbsolute, 2006, 3, 5, 9, 7, 3};
  Q7_MmsHandlePushMsg(push.data(), static_cast<MInt32>(push.size()), &ts);
  Q7_MmsHandlePushMsg(push.data(), static_cast<MInt32>(push.size()), &ts);  // the same push again
  mmsdevtest::RunAll();
  FUZZ_CHECK(Q7_GetNextObject(ptmArena, nullptr) == nullptr, "a transaction was left");
  FUZZ_CHECK(mmsdevtest::Rec().asserts == 0, "an engine assertion failed");
  mmsdevtest::Rec().leaked.clear();
  DAL_ApplicationUnInitialise();
  FUZZ_CHECK(mmsdevtest::Rec().leaked.empty(), "engine memory left at the end");
  return 0;
}
