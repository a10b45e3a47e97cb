// Peak memory of the running benchmark process, for the child processes that measure it.
#pragma once

// Peak resident set size of this process in KiB (VmHWM), 0 when unknown.
long PeakResidentKiB();
