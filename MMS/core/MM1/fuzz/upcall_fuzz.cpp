// The transport's up-calls in any order against a running send and a
// running retrieval of the transaction manager: response starts, data of
// any size (also none), ends, PDU supply at any offset, cancels, pushes and
// unknown handles. Once the transport ends what is left, each request has
// had exactly one completion and the engine heap holds nothing.
#include "dalrun.h"
#include "fuzzkit.h"
#include "mmsdevtest.h"
#include "tmmanager.h"

namespace {

// evt must stay the first member: Count gets its address as the handle and casts it back to the
// whole record.
struct Requester {
  EVT_STRUCT evt;
  int ends = 0;
  MESSAGE_PARAM last = 0;
};

V3_ESTATUS Count(V3_EVENT_ID id, V3_EVENT_TYPE, MESSAGE_PARAM p, EVT_HANDLE h) {
  auto* r = reinterpret_cast<Requester*>(h);
  // Three kinds of event end a request and are counted. Progress and other events pass uncounted,
  // so ends == 1 means exactly one completion.
  if (id == V3_EBNX_NetworkOpDone || id == V3_EBNX_OpError || id == V3_EBNX_FileOpDone) {
    ++r->ends;
    r->last = p;
  }
  return V3_ENoError;
}

MM_MESSAGE_ID Create(MM_S_MESSAGE_HEADER* h) {
  // The record may live on the stack because the pump below delivers the completion before the
  // function returns.
  Requester s{{Count, nullptr, nullptr, 0}};
  if (MM_CreateMessageEntryAsync(&s.evt, h) != V3_ENoError) return 0;
  mmsdevtest::Pump();
  // The last parameter is the new message's id; 0 stands for a creation that did not end exactly
  // once.
  return s.ends == 1 ? s.last : 0;
}

MM_S_MESSAGE_HEADER* Header(u8 location) {
  auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
  h->memHdr.freeFunc = MM_FreeMessageHeader;
  h->type = EMtMms;
  h->location = static_cast<MM_E_MESSAGE_LOCATION>(location);
  h->messageTypeHeader.mms.pToList = GetUcs2String("+4915100000");
  h->messageTypeHeader.mms.pUrl = GetUcs2String("http://mmsc.test/f");
  h->messageTypeHeader.mms.pMmsTransactionId = GetUcs2String("F-1");
  return h;
}

// Mixes handles that are in use with ones that may be unknown. Byte 39, for instance, gives 39 % 5
// = 4 and 39 >> 4 = 2, hence Q7_FIRST_OBJECT_REF + 2.
MDword PickHandle(fuzzkit::Input& in) {
  const auto& r = mmsdevtest::Network().requests;
  const u8 k = in.Byte();
  switch (k % 5) {
    case 0:
    case 1:
      return k % 5 < r.size() ? r[k % 5].handle : 0;
    case 2:
      return r.empty() ? 0 : r.back().handle;
    case 3:
      return in.Word();
    default:
      return Q7_FIRST_OBJECT_REF + (k >> 4);
  }
}

V3_ESTATUS PickStatus(fuzzkit::Input& in) {
  // V3_ENoError stands twice among six, so that about a third of the draws let an exchange go on.
  static const V3_ESTATUS kStatus[] = {V3_ENoError, V3_ENoError, V3_EHTTPMethodNotAllowed,
                                       V3_EHTTPServiceUnavailable, V3_EWAPNetFail, V3_EOutOfMemory};
  return kStatus[in.Byte() % 6];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  // Each input starts from a fresh state and its own engine, so that a result depends on that
  // input alone.
  mmsdevtest::Reset();
  mmsdevtest::Rec().keepLog = false;
  if (mmsdevtest::StartEngine() != V3_ENoError) return 0;
  fuzzkit::Input in(data, size);
  mmsdevtest::Network().set.maxReceived = 20000;
  const MM_MESSAGE_ID out = Create(Header(EMlOutbox));
  const MM_MESSAGE_ID inbox = Create(Header(EMlInbox));
  auto* body = static_cast<MSafeData*>(MMS_MemMgr_Callocate(1, sizeof(MSafeData)));
  // Between 1500 and 5580 octets, so the body's size varies with the input.
  body->size = 1500 + in.Byte() * 16u;
  body->pData = static_cast<MByte*>(MMS_MemMgr_Callocate(1, body->size));
  Requester stored{{Count, nullptr, nullptr, 0}};
  MM_StoreMessageBodyAsync(out, body, &stored.evt);
  // The body has to be in the store before the send starts reading it.
  mmsdevtest::Pump();
  Requester send{{Count, nullptr, nullptr, 0}}, get{{Count, nullptr, nullptr, 0}};
  // Both requests must be accepted at this point, because the checks at the end demand one
  // completion from each.
  FUZZ_CHECK(TM_SendMessageAsync(&send.evt, out) == V3_ENoError, "send refused");
  FUZZ_CHECK(TM_GetMessageAsync(&get.evt, inbox) == V3_ENoError, "retrieval refused");
  // Larger than the largest data size (11991) and the largest room (2995) drawn below, so the
  // calls stay inside the buffer.
  std::vector<u8> buf(20000);
  while (!in.Empty()) {
    // The remainder by 9 picks the step and the upper bits vary it. For op 18 the remainder is 0
    // and 18 >> 4 is 1, so two events are pumped.
    const u8 op = in.Byte();
    switch (op % 9) {
      case 0:
        mmsdevtest::Pump(1 + (op >> 4));
        break;
      case 1:
        Q7_MmsHandleMsgStart(PickHandle(in), PickStatus(in));
        break;
      case 2: {
        const MDword h = PickHandle(in);
        // Runs from -8 to 11991 and so includes negative and zero sizes; bit 0x10 of op takes the
        // buffer away as well.
        const MInt32 n = static_cast<MInt32>(in.Word() % 12000) - 8;
        Q7_MmsHandleMsgData(h, (op & 0x10) ? nullptr : buf.data(), n);
        break;
      }
      case 3:
        Q7_MmsHandleMsgEnd(PickHandle(in), PickStatus(in));
        break;
      case 4: {
        const MDword h = PickHandle(in);
        const MInt32 room = static_cast<MInt32>(in.Word() % 3000) - 4;
        // Starts at -16, to cover negative offsets beside those that hit or miss the place where
        // the PDU stands.
        const MInt32 at = static_cast<MInt32>(in.Word()) - 16;
        Q7_MmsRequestPostData(h, (op & 0x10) ? nullptr : buf.data(), room, at);
        break;
      }
      case 5:
        // Pulls the PDU in order, in blocks of 1 to 2041 octets, since offsets drawn at random
        // would seldom get far into it.
        if (op & 0x10) mmsdevtest::PullPdu(PickHandle(in), 1 + in.Byte() * 8);
        break;
      case 6:
        TM_SendMessageCancel(out);
        break;
      case 7:
        TM_GetMessageCancel(inbox);
        break;
      default: {
        const std::vector<u8> push = in.Chunk();
        Q7_MmsHandlePushMsg(push.data(), static_cast<MInt32>(push.size()), nullptr);
        break;
      }
    }
  }
  // The transport ends whatever still runs.
  for (int round = 0; round < 4; ++round) {
    // Repeated because pumping after one exchange has ended can start another request, which then
    // needs its own end.
    mmsdevtest::Pump();
    // Walks over a copy, so that a change to the list during the up-call cannot invalidate the
    // loop.
    for (const mmsdevtest::NetRequest& r : std::vector<mmsdevtest::NetRequest>(mmsdevtest::Network().requests))
      if (!r.cancelled) Q7_MmsHandleMsgEnd(r.handle, V3_ENoError);
  }
  mmsdevtest::Pump();
  FUZZ_CHECK(send.ends == 1, "the send did not end exactly once");
  FUZZ_CHECK(get.ends == 1, "the retrieval did not end exactly once");
  FUZZ_CHECK(mmsdevtest::Rec().asserts == 0, "an engine assertion failed");
  // Emptied just before the shutdown, so that the last check sees what the shutdown itself
  // reports.
  mmsdevtest::Rec().leaked.clear();
  DAL_ApplicationUnInitialise();
  FUZZ_CHECK(mmsdevtest::Rec().leaked.empty(), "engine memory left at the end");
  return 0;
}
