// The program's message texts as Shift-JIS byte strings, printf-style where they
// take values. The texts and their English glosses are in messages.cpp.
#pragma once

namespace msg {

extern const char* const usage;
extern const char* const unknownFormat;
extern const char* const aspectTooLarge;
extern const char* const badOption;
extern const char* const aborted;
extern const char* const conversion;
extern const char* const widening;
extern const char* const dither;
extern const char* const badFormatNumber;
extern const char* const badAspect;
extern const char* const sizeLine;
extern const char* const tiffResolution;
extern const char* const bmpResolution;
extern const char* const commentLine;
extern const char* const nameLine;
extern const char* const noMemory;
extern const char* const cannotOpen;
extern const char* const writeError;
extern const char* const notPic;
extern const char* const badHeader;
extern const char* const paletteTooWide;
extern const char* const unknownType;
extern const char* const mmHeaderTrace;
extern const char* const mmTokenTrace;
extern const char* const mmKeysTrace;
extern const char* const mmNoMemory;
extern const char* const readError;
extern const char* const readPastEnd;
extern const char* const cacheHitTrace;
extern const char* const p4Trace;
extern const char* const p8Trace;
extern const char* const p12Trace;
extern const char* const p15Trace;
extern const char* const p16Trace;
extern const char* const p24Trace;
extern const char* const pmacTrace;
extern const char* const p8vaTrace;
extern const char* const depth32;
extern const char* const badDepth;
extern const char* const decodeNoMemory;
extern const char* const partialDecode;
extern const char* const firstLength;
extern const char* const lengthTrace;
extern const char* const changePointTrace;
extern const char* const chainedPixelTrace;
extern const char* const lineCount;
extern const char* const lineCountTrace;
extern const char* const chainEndTrace;
extern const char* const chainStepTrace;
extern const char* const tiffOddWidth;
extern const char* const tiffHeader;
extern const char* const bmpSeekError;

}  // namespace msg
