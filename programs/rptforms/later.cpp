// The steps of the designer that the layout painter and the resolution of data lines fill in:
// until then they leave the form as it is.
#include "rptforms.h"

void rg_resolve_all(PWS *) {}

void doldol_res_line(PWS *) {}
