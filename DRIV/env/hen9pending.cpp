// Services of ENV's final states that are not built yet: the part test.
// Each row stays in its state and does nothing.
#include "hen.h"
#include "hen1int.h"

#define HEN_PENDING(name) \
  const t_OperationDescriptor* name(t_RtkObject*) { return nullptr; }

HEN_PENDING(hen9_PartTestStep)
HEN_PENDING(hen9_PartTestStart)

