// PLACEHOLDER: replaced by the header report unit.
#include "driver/header_report.h"
Resolution aspectToResolution(int16_t, int16_t) { return {}; }
void printPictureReport(const PicImage&, ResolutionKind, Resolution) {}
int showHeader(const char*) { return 1; }
