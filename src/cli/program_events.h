// The program's sink for the events of the codec, the line work and the writers:
// each event is printed at once as the program's message for it (messages.h), with
// its numbers in the types the message takes.
//
// It also keeps the program's end-of-file rule: the first read past the end of any
// file of the run gets zeros, and every later one ends the run. The decoder allows
// each file as many reads past its end as it is told (readsPastEndAllowed), and the
// sink counts the ones that happened.
#pragma once

#include "base/events.h"

EventSink programEvents();

// How many reads past the end the next file may have: 1 until one has happened in
// the run, then 0.
int readsPastEndAllowed();

// Tests and fuzz harnesses that run many conversions in one process begin each with
// a run that has read past no end.
void resetReadsPastEnd();

// The rule's state, for a process that converts a picture for the run (--jobs): the
// reads past the end so far, set to what the run has had before the picture; and
// how many reads past the end were told, and how many times the count began
// afresh (--keep-going after a picture that failed), since the process began.
int readsPastEndSoFar();
void setReadsPastEnd(int count);
long readsPastEndTold();
long readsPastEndResets();
