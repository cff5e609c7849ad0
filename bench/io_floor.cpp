// The I/O floor of a conversion, as a process of its own: what any program that
// converts INPUT into BYTES bytes of OUTPUT must at least do. It removes the old
// OUTPUT (a conversion that replaces its target frees the old file's blocks too),
// reads INPUT whole, and writes BYTES bytes to a new OUTPUT in 64 KiB write calls,
// then closes it. It is linked statically, as the program is, so that its start-up
// is the least a process can have.
//
//   tovix_floor INPUT OUTPUT BYTES
//
// Exit status 0 when every step succeeded, 1 otherwise, 2 for a wrong command line.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

constexpr std::size_t kBlock = 65536;
char block[kBlock];

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) return 2;
    char* end = nullptr;
    unsigned long long bytes = std::strtoull(argv[3], &end, 10);
    if (end == argv[3] || *end != '\0') return 2;
    if (::unlink(argv[2]) != 0 && errno != ENOENT) return 1;
    int in = ::open(argv[1], O_RDONLY);
    if (in < 0) return 1;
    unsigned sum = 0;
    for (ssize_t got; (got = ::read(in, block, kBlock)) != 0;) {
        if (got < 0) return 1;
        sum += static_cast<unsigned char>(block[0]);
    }
    ::close(in);
    int out = ::open(argv[2], O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (out < 0) return 1;
    // The bytes written depend on the input, so that no step can be left out.
    block[0] = static_cast<char>(sum);
    for (unsigned long long left = bytes; left > 0;) {
        std::size_t piece = left < kBlock ? static_cast<std::size_t>(left) : kBlock;
        ssize_t put = ::write(out, block, piece);
        if (put <= 0) return 1;
        left -= static_cast<unsigned long long>(put);
    }
    return ::close(out) == 0 ? 0 : 1;
}
