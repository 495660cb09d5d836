// What the messaging editors hand to the phonebook when they open it to
// pick a recipient or a number to insert, and what it hands back.
#pragma once

#include "rtkgener.h"

// Pick flags per call context (0 outside a call, 1 during one).
extern u8 gv_SmsPb[2], gv_SmsPbInsert[2];
// The picked recipient's number and shown name; the number inserted into
// the text; the name the phonebook found for gv_SmsPhoneNumber.
extern char SmsPbPhoneNum[43], gv_SmsPbName[52], SmsPbInsertPhoneNum[52], gv_SmsName[52];
