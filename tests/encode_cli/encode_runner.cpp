// tovix-encode through the runner of the tovix tests.
#include "encode_cli/encode_runner.h"

#ifndef TOVIX_ENCODE_BINARY
#define TOVIX_ENCODE_BINARY "tovix-encode"
#endif

EncodeRun runEncodeBinary(const std::vector<std::string>& args, const std::string& directory,
                          RunSettings settings) {
    settings.binary = TOVIX_ENCODE_BINARY;
    return runTovixBinary(args, directory, settings);
}
