// PLACEHOLDER: the table of writer rows, filled in when the writers are in.
#include "driver/convert.h"
const FormatWriter* writerFor(int16_t) { return nullptr; }
