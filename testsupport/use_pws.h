// Test support: makes a work space the calling thread's own as PutPWS does, and lets go of it
// again without leaving the thread table pointing at a work space the test frees.
#pragma once

#include "pws.h"

// Makes w the calling thread's work space (the thread table and the trace frame). With null
// the thread's slot is cleared too, which PutPWS leaves as it was: otherwise the next test's
// messages are noted in the freed work space.
void use_thread_pws(PWS *w);
