// Placeholders of the services listed in l1sneed.h.
#include "l1sneed.h"

t_DspResult a_Dsp_JobResult[DSP_NB_QUEUES];
