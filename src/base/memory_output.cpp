// Outputs kept in memory.
#include "base/memory_output.h"

#include <cstring>

namespace {

bool writeToMemory(void* user, const std::string& name, long offset, const void* data, std::size_t size) {
    MemoryOutput& memory = *static_cast<MemoryOutput*>(user);
    // Subtracting keeps a huge size from wrapping, as taken + size could. With room 10 and taken
    // 8, a write of 3 is refused (3 > 2), and full then refuses even a write of 1.
    if (memory.full || size > memory.room - memory.taken) {
        memory.full = true;
        return false;
    }
    // Counts the bytes handed over, not the output's length: writing the same 10 bytes twice takes
    // 20.
    memory.taken += size;
    std::string& bytes = memory.written[name];
    std::size_t end = static_cast<std::size_t>(offset) + size;
    // Only ever grows, so going back to patch a header keeps what follows it. With 4 bytes held, 2
    // bytes at offset 6 make the length 8, and bytes 4 and 5 are zeros.
    if (bytes.size() < end) bytes.resize(end, '\0');
    if (size > 0) std::memcpy(&bytes[static_cast<std::size_t>(offset)], data, size);
    return true;
}

void commitInMemory(void* user, const std::string& name) {
    MemoryOutput& memory = *static_cast<MemoryOutput*>(user);
    // A copy, so writes after the commit leave the committed bytes alone until the next commit. A
    // name never written is committed as an empty output.
    memory.committed[name] = memory.written[name];
}

}  // namespace

OutputSink memoryOutputSink(MemoryOutput& output) {
    OutputSink sink;
    sink.write = writeToMemory;
    sink.commit = commitInMemory;
    // The sink keeps only this pointer, so output must stay where it is for as long as the sink is
    // used.
    sink.user = &output;
    return sink;
}
