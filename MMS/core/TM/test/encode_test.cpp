// The encoder of posted headers.
#include "tmtest.h"

namespace {

TEST(PduEncoderPlaceholder, Nothing) {}

}  // namespace
