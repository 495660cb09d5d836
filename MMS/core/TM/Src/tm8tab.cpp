// Response-Status of a send confirmation and the send's result.
#include "tm5int.h"

namespace {

// Pairs one Response-Status octet with the result reported for it.
struct SendStatus {
  MOctet response;
  V3_ESTATUS result;
};
constexpr SendStatus kSendStatus[] = {
    {0x80, V3_ENoError},
    {0x81, V3_ESendMMSFailUnspecified},
    {0x82, V3_ESendMMSFailServiceDenied},
    {0x83, V3_ESendMMSFailMessageFormatCorrupt},
    {0x84, V3_ESendMMSFailSendingAddressUnresolved},
    {0x85, V3_ESendMMSFailMessageNotFound},
    {0x86, V3_ESendMMSFailNetworkProblem},
    {0x87, V3_ESendMMSFailContentNotAccepted},
    {0x88, V3_ESendMMSFailUnsupportedMessage},
    {0xC0, V3_ESendMMSFailTransientFailure},
    {0xC1, V3_ESendMMSFailTransientSendAddressUnresolved},
    {0xC2, V3_ESendMMSFailTransientMessageNotFound},
    {0xC3, V3_ESendMMSFailTransientNetworkProblem},
    {0xE0, V3_ESendMMSFailPermFailure},
    {0xE1, V3_ESendMMSFailPermServiceDenied},
    {0xE2, V3_ESendMMSFailPermMessageFormatCorrupt},
    {0xE3, V3_ESendMMSFailPermSendAddressUnresolved},
    {0xE4, V3_ESendMMSFailPermMessageNotFound},
    {0xE5, V3_ESendMMSFailPermContentNotAccepted},
    {0xE6, V3_ESendMMSFailPermRepChrgLimitationsNotMet},
    {0xE7, V3_ESendMMSFailPermRepChrgRequestNotAccepted},
    {0xE8, V3_ESendMMSFailPermRepChrgForwardingDenied},
    {0xE9, V3_ESendMMSFailPermRepChrgNotSupported},
};

}  // namespace

// Known codes come from the table, the rest from their range. 0xC2 is found as a transient failure
// of its own; 0xC5 is not listed and becomes the general transient failure; 0x89, 0xEA or 0x00
// become the general permanent one.
V3_ESTATUS tmSendResult(MOctet aResponseStatus) {
  for (const SendStatus& s : kSendStatus)
    if (s.response == aResponseStatus) return s.result;
  // The range starts after the last listed transient code, 0xC3, and ends before the permanent
  // ones at 0xE0.
  if (aResponseStatus >= 0xC4 && aResponseStatus <= 0xDF) return V3_ESendMMSFailTransientFailure;
  return V3_ESendMMSFailPermFailure;
}
