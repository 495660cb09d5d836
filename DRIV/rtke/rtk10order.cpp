// Order in which the tasks first ran since the kernel start.
#include "rtkcore.h"

u8 a_rtk10_StartOrder[RTK_NB_TASK];
u8 v_rtk10_NbStarted;

void rtk10_NoteStart(u8 vp_Task) {
  if (v_rtk10_NbStarted < RTK_NB_TASK) a_rtk10_StartOrder[v_rtk10_NbStarted++] = vp_Task;
}
