// Constant tables of the message store.
#include "mm0int.h"

const u32 kMmFolderFlag[MT_NUM_LOCATIONS] = {0,
                                             MM_FLAG_INBOX,
                                             MM_FLAG_OUTBOX,
                                             MM_FLAG_DRAFT,
                                             MM_FLAG_MYFOLDER1,
                                             MM_FLAG_MYFOLDER2,
                                             MM_FLAG_TEMPLATE,
                                             MM_FLAG_SENTBOX};

const u32 kMmSentStatusFlag[5] = {MM_FLAG_NOT_SENT, MM_FLAG_BEING_SENT, MM_FLAG_SENT_OK, MM_FLAG_SEND_FAILED,
                                  MM_FLAG_SEND_CANCELLED};

// "MM.Idx": passed to the device layer with the index's file id, unused.
const UCS2 pMMMasterFilename[] = {'M', 'M', '.', 'I', 'd', 'x', 0};
