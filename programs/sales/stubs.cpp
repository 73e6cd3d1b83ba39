// Handlers not built yet: each does nothing and reports no result, so that screens naming
// them run. A file that builds one takes it out of here.
#include "sales.h"
