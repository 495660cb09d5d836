// The SMS application until it is built: no image is ever loaded.
#include "sms.h"

bool ForbidKeyImageNavi;
