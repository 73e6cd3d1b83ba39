// The invoice's account masks: the shared rule of the document programs.
#include "billing.h"
#include "programs/common/account_mask.h"

char *si_mask_account(RelGL *gl, const char *mask, char *out, int32_t width) {
  return mask_account(gl, mask, out, width);
}
