// PLACEHOLDER: replaced by the bit reader unit.
#include "pic/bit_reader.h"
void fillBuffer(PicImage&) {}
void refillOrOverrun(PicImage&) {}
uint32_t getLength(PicImage&) { return 1; }
bool overrunHappened() { return false; }
void resetOverrun() {}
