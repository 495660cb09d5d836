// Services of ENV's final states that are not built yet: the part test,
// the factory-test calls and the saving of the previous run's error code.
// Each row stays in its state and does nothing.
#include "hen.h"
#include "hen1int.h"

#define HEN_PENDING(name) \
  const t_OperationDescriptor* name(t_RtkObject*) { return nullptr; }

HEN_PENDING(hen9_PartTestStep)
HEN_PENDING(hen9_PartTestStart)
HEN_PENDING(hen9_TatCellReady)
HEN_PENDING(hen9_TatSwitchOff)
HEN_PENDING(hen9_TatCallStart)
HEN_PENDING(hen9_TatCallEnd)

void hen5_5ErrorCodeSaving() {}
