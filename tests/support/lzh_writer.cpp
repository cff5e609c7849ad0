/*
 * Builds an archive in memory by appending, for every member, a header and then its bytes
 * unpacked. The header is put together first, because its length and checksum go in front of it.
 */
#include "support/lzh_writer.h"

namespace {

// LHA's CRC-16 (the polynomial 0x8005, reflected), over the member's bytes.
uint16_t crc16(const std::string& bytes) {
    // Starts from 0 and takes the low bit first, so the polynomial appears bit-reversed as 0xA001.
    uint16_t crc = 0;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : static_cast<uint16_t>(crc >> 1);
    }
    return crc;
}

void put16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

}  // namespace

std::string lzhArchive(const std::vector<LzhMember>& members) {
    std::string archive;
    for (const LzhMember& member : members) {
        std::string header = "-lh0-";
        // Packed and original size are equal, as the member is stored.
        put32(header, static_cast<uint32_t>(member.bytes.size()));
        put32(header, static_cast<uint32_t>(member.bytes.size()));
        put16(header, member.dosTime);
        put16(header, member.dosDate);
        header += '\x20';  // the archive attribute
        header += '\x00';  // level 0
        header += static_cast<char>(member.name.size());
        header += member.name;
        put16(header, crc16(member.bytes));
        unsigned sum = 0;
        for (unsigned char c : header) sum += c;
        // The length leaves out itself and the checksum byte: 22 plus the name, so 27 for "A.PIC".
        // It must fit one byte.
        archive += static_cast<char>(header.size());
        archive += static_cast<char>(sum & 0xFF);
        archive += header;
        archive += member.bytes;
    }
    archive += '\0';  // the end of the archive
    return archive;
}
