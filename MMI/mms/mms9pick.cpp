// The MMS editor's recipient pick record.
#include "mmspick.h"

t_MmsPhonebook gs_MmsPhonebook;
