// Internal declarations of the event/view manager.
#pragma once

#include "evextract.h"
#include "mmsdevice.h"

// Entries of a text object array are allocated this many at a time.
enum : u16 { EV_TEXT_OBJ_BLOCK = 16 };
// A recognised object of this many characters or more has the rest of its
// digit run skipped.
enum : u16 { EV_MAX_NUMBER_CHARS = 40 };

// ---- Handlers of the editor's state table ------------------------------------------
#include "evmgr.h"

#define EV_HANDLER(name) V3_ESTATUS name(S_MMS_EDITOR* apEditor, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle)
EV_HANDLER(NotSupported);
EV_HANDLER(DoNothing);
EV_HANDLER(EVNONEn);
EV_HANDLER(EV0n);
EV_HANDLER(EV0v);
EV_HANDLER(EV0vDeleteSlideAtIndex);
EV_HANDLER(EV0o);
EV_HANDLER(EV0p);
EV_HANDLER(EV1a6);
EV_HANDLER(EV1a7);
EV_HANDLER(EV0b);
EV_HANDLER(EV1b);
EV_HANDLER(EV1a5);
EV_HANDLER(EV1r);
EV_HANDLER(EV0a11);
EV_HANDLER(EV0a12);
EV_HANDLER(EV0s);
EV_HANDLER(EV0SetTextForegroundColour);
EV_HANDLER(EV0SetTextBackgroundColour);
EV_HANDLER(EV0SetTextDefaultColours);
EV_HANDLER(EV0d);
EV_HANDLER(EV0q);
EV_HANDLER(EVPLAYo);
EV_HANDLER(EVPLAYp);
EV_HANDLER(EV0a);
EV_HANDLER(EV1a);
EV_HANDLER(EV2a);
EV_HANDLER(EV3a);
EV_HANDLER(EV0t);
EV_HANDLER(EV1t);
EV_HANDLER(EV2t);
EV_HANDLER(EV3t);
EV_HANDLER(EV1a4);
EV_HANDLER(EV1c);
EV_HANDLER(EV3c);
EV_HANDLER(EV1e);
EV_HANDLER(EV2e);
EV_HANDLER(EV2f);
EV_HANDLER(EV3f);
EV_HANDLER(EV1g);
EV_HANDLER(EV2g);
EV_HANDLER(EV2h);
EV_HANDLER(EV3h);
EV_HANDLER(EV1a8);
EV_HANDLER(EV1a9);
EV_HANDLER(EV1a10);
EV_HANDLER(EV1i);
EV_HANDLER(EV3m);
EV_HANDLER(EV3j);
EV_HANDLER(EV3k);
EV_HANDLER(EV0l);
EV_HANDLER(EV1l);
EV_HANDLER(EV2l);
EV_HANDLER(EV3l);
EV_HANDLER(EV0u);
EV_HANDLER(EV1u);
EV_HANDLER(EV2u);
EV_HANDLER(EV3u);
#undef EV_HANDLER
