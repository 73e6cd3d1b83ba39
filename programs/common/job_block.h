// The job program's data block as the other programs read it: its header, in the job's slot
// of a work space (lib_slot::job). The job program's block begins with this header; the rest
// of the block is the job program's own.
#pragma once
#include <cstdint>

struct PWS;

struct job_block_header {
  int64_t job_dma;  // the job shown on the "JOB" screen, 0 = none
};

// The header in the work space's job slot, null when the job program made no block there.
job_block_header *job_header(PWS *w);

// The current job of a "JOB" screen running in w's chain (w's screen or one of the screens it
// was opened from, as acc_screen_is(0xFFFF, "JOB") finds them for the calling thread): the job
// shown on the nearest of them whose work space holds the job program's block; 0 when no job
// screen runs there or it shows no job. The purchase documents and the journal give it to
// their new lines.
int64_t job_current_of_chain(PWS *w);
