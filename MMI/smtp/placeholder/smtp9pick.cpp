// The infrared exchange's phonebook send record.
#include "smtppick.h"

char ga_IrdaPbName[61], ga_IrdaPbNb[42];
u16 gv_IrdaPbIndex, gv_IrdaState, gv_TempMeIndex;
