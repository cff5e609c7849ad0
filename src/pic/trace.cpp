/*
 * Gives the shared trace level its storage, starting at 0, below both printing levels.
 */
#include "pic/trace.h"

int traceLevel = 0;
