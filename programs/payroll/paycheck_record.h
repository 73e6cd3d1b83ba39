// The paycheck record, shared with the batch paycheck program: programs/common/paycheck_record.h.
#pragma once
#include "programs/common/paycheck_record.h"
