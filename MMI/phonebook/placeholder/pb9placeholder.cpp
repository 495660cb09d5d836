// The phonebook application until it is built: an empty phonebook.
#include "phonebook.h"

u16 SMPBTotalRecord;
