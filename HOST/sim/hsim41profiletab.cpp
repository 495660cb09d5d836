// The card the runner uses when no profile is given.
#include "hostsim.h"

namespace hostsim {

namespace {

// Holds the text of a card description that the rest of the program gets as one string view. It
// runs from the card's own settings (convention, answer to reset, key, codes) through the
// directories to the elementary files, which state size and access conditions and in many cases
// have data or record lines beneath. Bytes are hex, with or without spaces, and quoted text counts
// one byte a character: record 1 of 7F10/6F3A is 5 for the name, 11 of padding, then 2, 5, 5 and
// 2, which makes its 30. After an edit such a record has to be counted again.
const char kDefaultProfile[] = R"(# Default card: the test network's subscriber 1001 (001-01), test algorithm.
convention direct
ta1 94
classes B C
clockstop any
atrdelay 2000
ki 000102030405060708090a0b0c0d0e0f
chv1 "1234" disabled
unblock1 "12345678"
chv2 "5678"
unblock2 "87654321"

df 7F10
df 7F20
df 7F66
df 7F66/5F30

# ICCID 8949010000000000001
ef 2FE2 transparent 10 read=ALW update=NEV
data 98 94 10 00 00 00 00 00 00 10

# ---- DF GSM ----
ef 7F20/6F05 transparent 4 read=ALW update=CHV1
data 01 FF FF FF
# IMSI 001010000000001
ef 7F20/6F07 transparent 9 read=CHV1 update=ADM
data 08 09 10 10 00 00 00 00 10
ef 7F20/6F20 transparent 9 read=CHV1 update=CHV1
data FFFFFFFFFFFFFFFF 07
ef 7F20/6F30 transparent 24 read=CHV1 update=CHV1
data 00F110
ef 7F20/6F31 transparent 1 read=CHV1 update=ADM
data 0A
ef 7F20/6F37 transparent 3 read=CHV1 update=CHV2
data 00 00 00
# Services: CHV1 disable, ADN, SMS, PLMN selector, MSISDN, SMSP, LND, SPN
ef 7F20/6F38 transparent 5 read=CHV1 update=ADM
data CF 30 C3 03 03
ef 7F20/6F39 cyclic 5x3 read=CHV1 update=CHV1 increase=CHV1
record 1 00 00 00
ef 7F20/6F41 transparent 5 read=CHV1 update=CHV2
data FF FF FF 00 00
ef 7F20/6F45 transparent 10 read=CHV1 update=CHV1
ef 7F20/6F46 transparent 17 read=ALW update=ADM
data 00 "HostNet"
ef 7F20/6F52 transparent 9 read=CHV1 update=CHV1
data FFFFFFFFFFFFFFFF 07
ef 7F20/6F53 transparent 14 read=CHV1 update=CHV1
data FFFFFFFF FFFFFF 00F110FFFE FF 01
ef 7F20/6F74 transparent 16 read=CHV1 update=CHV1
ef 7F20/6F78 transparent 2 read=CHV1 update=ADM
data 00 01
ef 7F20/6F7B transparent 12 read=CHV1 update=CHV1
ef 7F20/6F7E transparent 11 read=CHV1 update=CHV1
data FFFFFFFF 00F110FFFE 00 01
ef 7F20/6FAD transparent 4 read=ALW update=ADM
data 00 00 00 02
ef 7F20/6FAE transparent 1 read=ALW update=ADM
data 02

# ---- DF TELECOM ----
ef 7F10/6F3A linear 10x30 read=CHV1 update=CHV1
record 1 "Alice" FFFFFFFFFFFFFFFFFFFFFF 06 81 1032547698 FFFFFFFFFF FF FF
record 2 "Bob" FFFFFFFFFFFFFFFFFFFFFFFFFF 07 91 449700112233 FFFFFFFF FF FF
record 3 "Voicemail" FFFFFFFFFFFFFF 03 81 21F3 FFFFFFFFFFFFFFFF FF FF
ef 7F10/6F3B linear 5x30 read=CHV1 update=CHV2
ef 7F10/6F3C linear 10x176 read=CHV1 update=CHV1
record 1 01 07914477581006 50 04 0A81103254769800006221318140000005E8329BFD06
record 2 00
record 3 00
record 4 00
record 5 00
record 6 00
record 7 00
record 8 00
record 9 00
record 10 00
ef 7F10/6F40 linear 2x30 read=CHV1 update=CHV1
ef 7F10/6F42 linear 1x40 read=CHV1 update=CHV1
record 1 FFFFFFFFFFFFFFFFFFFFFFFF E1 FFFFFFFFFFFFFFFFFFFFFFFF 07914477581006 50FFFFFFFF 00 00 A7
ef 7F10/6F43 transparent 2 read=CHV1 update=CHV1
ef 7F10/6F44 cyclic 5x30 read=CHV1 update=CHV1
ef 7F10/6F4A linear 5x13 read=CHV1 update=CHV1
)";

}  // namespace

// The view points into the static array, so it stays valid for the whole run and costs no copy.
// ToolkitProfile repeats the 7F20/6FAE line and the start of its data line character for
// character, so the two places must change together.
std::string_view DefaultProfileText() { return kDefaultProfile; }

}  // namespace hostsim
