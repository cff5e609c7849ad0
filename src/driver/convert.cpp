// PLACEHOLDER: replaced by the conversion driver.
#include "driver/convert.h"
int convertPicture(const char*, const char*, const RunOptions&) { return 1; }
const FormatWriter* writerFor(int16_t) { return nullptr; }
