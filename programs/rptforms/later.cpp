// The steps of the designer that the layout painter and the resolution of data lines fill in:
// until then they leave the form as it is.
#include <string>

#include "rptforms.h"

void doldol_res_line(PWS *) {}

// Until the expansion of references is built, a reference stays as the user wrote it (as one
// whose dictionary entry has no expression does).
void rg_expand_refs(PWS *, int16_t, std::string *, int16_t) {}
