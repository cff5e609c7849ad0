// The decoder's trace level, set once from the command line (-z: 1, -z2: 2).
// Level 1 prints a running line number per output line; level 2 prints it on lines
// of its own together with the colours, lengths and chains of the decoding.
#pragma once

extern int traceLevel;
