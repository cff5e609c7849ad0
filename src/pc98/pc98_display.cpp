// PLACEHOLDER: replaced by the display unit.
#include "pc98/pc98_display.h"
int waitKeyPerPicture = 0;
const FormatWriter displayFormat{};
