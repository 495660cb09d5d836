#include "ppfixture.h"
