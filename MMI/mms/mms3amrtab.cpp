// The AMR file's magic and its frame types' speech octets (narrowband:
// the eight modes, the four comfort-noise frames, three reserved types,
// no data).
#include "mmsamr.h"

const char ka_MmsAmrMagic[MMS_AMR_MAGIC_LEN + 1] = "#!AMR\n";

const u8 ka_MmsAmrFrameOctets[MMS_AMR_FRAME_TYPES] = {
    12, 13, 15, 17, 19, 20, 26, 31,                            // 4.75 to 12.2 kbit/s
    5,  6,  5,  5,                                             // SID: AMR, GSM-EFR, TDMA-EFR, PDC-EFR
    MMS_AMR_RESERVED, MMS_AMR_RESERVED, MMS_AMR_RESERVED, 0,  // reserved, no data
};
