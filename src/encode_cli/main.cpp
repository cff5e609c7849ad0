// tovix-encode: PNG, BMP and TIFF pictures to PIC.
#include <cstdio>

#include "encode_cli/encode_file.h"
#include "encode_cli/encode_messages.h"
#include "encode_cli/encode_options.h"
#include "platform/console.h"
#include "platform/interrupt.h"

#ifndef TOVIX_VERSION
#define TOVIX_VERSION "0"
#endif

int main(int argc, char** argv) {
    // A stop signal removes the temporary file of the picture being written and ends
    // the run quietly with status 1, as Unix tools stop.
    installInterruptHandler("");
    EncodeOptions options;
    switch (parseEncodeOptions(argc, argv, options)) {
        case ParseOutcome::help: std::fputs(encode_msg::help, stdout); return 0;
        case ParseOutcome::version: std::printf(encode_msg::version, TOVIX_VERSION); return 0;
        case ParseOutcome::wrong: return 2;
        case ParseOutcome::run: break;
    }
    int status = 0;
    for (const std::string& input : options.inputs) {
        std::string output = options.output.empty() ? outputNameFor(input) : options.output;
        if (encodeFile(input, output, options) != 0) status = 1;
    }
    // Through exitProgram, which removes any temporary file still registered.
    exitProgram(status);
}
