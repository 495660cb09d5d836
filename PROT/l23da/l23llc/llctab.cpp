// Layer-2 parameters by XID type: lengths, accepted range, this mobile's
// maxima.
#include "llcframe.h"

// Indexed by XID type. The layer-3 block and Reset have 0 here, as the analysis handles them
// before it looks up a length.
const u8 a_llm_ParameterLgth[13] = {1, 4, 4, 2, 1, 2, 2, 2, 2, 1, 1, 0, 0};
const u32 a_llm_MinParameterValue[LLC_NB_L2_PARAM] = {0, 0, 0, 1, 1, 140, 140, 0, 0, 1, 1};
const u32 a_llm_MaxParameterValue[LLC_NB_L2_PARAM] = {15, 0xFFFFFFFFu, 0xFFFFFFFFu, 4095, 15, 1520, 1520,
                                                      24320, 24320, 255, 255};
// Values between these and the accepted maxima are valid but lowered: N201-I = 1520 becomes 760.
const u32 a_llm_MaxSupportedParameterValue[LLC_NB_L2_PARAM] = {15, 0xFFFFFFFFu, 0xFFFFFFFFu, 4095, 15, 760, 760,
                                                               190, 190, 4, 4};
