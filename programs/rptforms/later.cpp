// The steps of the designer that the layout painter, the form file, the resolution of data
// lines and the test compile fill in: until then they leave the form as it is.
#include "rptforms.h"

void rg_paint_layout(PWS *, int32_t) {}

void rptforms2_search(PWS *, int16_t, int32_t) {}

// The form writer: 0 = written. Nothing is written yet.
int32_t rptforms2_file(PWS *, int32_t) {
  return 1;
}

// The form reader: 0 = loaded.
int32_t rptforms2_display(PWS *, int32_t) {
  return 1;
}

void rg_resolve_all(PWS *) {}

void doldol_res_line(PWS *) {}

void test_compil(PWS *) {}
