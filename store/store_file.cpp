// Little-endian store records and whole-file reading and replacing.
#include "store/store_file.h"

#include "app/settings.h"
#include "platform/device_fs.h"

// Turns numbers and UTF-16 text into the byte layout of the store files and back, and moves whole
// files between memory and disk. Wider writes are built from narrower ones and all end as appends
// to one buffer. In the other direction a reader walks a view of the bytes with a single position;
// the fields carry no tags, so they must be read in the order they were written.
void CStoreWriter::WriteU8(uint8_t value) {
    m_bytes.push_back(static_cast<char>(value));
}

void CStoreWriter::WriteU16(uint16_t value) {
    WriteU8(static_cast<uint8_t>(value & 0xFF));
    WriteU8(static_cast<uint8_t>(value >> 8));
}

void CStoreWriter::WriteU32(uint32_t value) {
    WriteU16(static_cast<uint16_t>(value & 0xFFFF));
    WriteU16(static_cast<uint16_t>(value >> 16));
}

void CStoreWriter::WriteBytes(const void* data, std::size_t size) {
    m_bytes.append(static_cast<const char*>(data), size);
}

void CStoreWriter::WriteUnits(std::u16string_view text) {
    for (char16_t unit : text)
        WriteU16(static_cast<uint16_t>(unit));
}

void CStoreWriter::WriteString(std::u16string_view text) {
    WriteU16(static_cast<uint16_t>(text.size()));
    WriteUnits(text);
}

bool CStoreReader::ReadU8(uint8_t& value) {
    if (Remaining() < 1)
        return false;
    value = static_cast<uint8_t>(m_bytes[m_pos++]);
    return true;
}

bool CStoreReader::ReadU16(uint16_t& value) {
    if (Remaining() < 2)
        return false;
    // Going through uint8_t first keeps a byte of 0x80 or more from sign-extending where char is
    // signed. The bytes 34 12 give 0x34 | 0x12 << 8 = 0x1234.
    value = static_cast<uint16_t>(static_cast<uint8_t>(m_bytes[m_pos]) |
                                  (static_cast<uint8_t>(m_bytes[m_pos + 1]) << 8));
    m_pos += 2;
    return true;
}

bool CStoreReader::ReadU32(uint32_t& value) {
    if (Remaining() < 4)
        return false;
    uint16_t low = 0, high = 0;
    // The check above covers both halves, so neither read can fail and their results need no test.
    ReadU16(low);
    ReadU16(high);
    value = static_cast<uint32_t>(low) | (static_cast<uint32_t>(high) << 16);
    return true;
}

bool CStoreReader::ReadBytes(std::size_t size, std::string& out) {
    if (Remaining() < size)
        return false;
    out.assign(m_bytes.substr(m_pos, size));
    m_pos += size;
    return true;
}

bool CStoreReader::ReadUnits(std::size_t count, std::u16string& out) {
    // Dividing what remains avoids the overflow that doubling count could cause: with 5 bytes
    // left, 2 units fit and 3 are refused. A refusal comes before the clear, so out keeps its old
    // text.
    if (Remaining() / 2 < count)
        return false;
    out.clear();
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        uint16_t unit = 0;
        ReadU16(unit);
        out.push_back(static_cast<char16_t>(unit));
    }
    return true;
}

bool CStoreReader::ReadString(std::u16string& out, std::size_t maxUnits) {
    std::size_t start = m_pos;
    uint16_t length = 0;
    if (!ReadU16(length))
        return false;
    if (length > maxUnits || !ReadUnits(length, out)) {
        // The length is already consumed when the units fall short, so the position goes back in
        // front of it.
        m_pos = start;
        return false;
    }
    return true;
}

std::u16string StorePath(std::u16string_view name) {
    return g_settings.CachePath + std::u16string(name);
}

bool IsInCacheDirectory(std::u16string_view path) {
    const std::u16string& directory = g_settings.CachePath;
    // The match is exact, unit by unit, with no folding of case. The size test also refuses the
    // directory itself, which would leave an empty name.
    if (directory.empty() || path.size() <= directory.size() ||
        path.substr(0, directory.size()) != directory)
        return false;
    std::u16string_view name = path.substr(directory.size());
    if (name == u"." || name == u"..")
        return false;
    for (char16_t c : name)
        if (c == u'\\' || c == u'/' || c < 0x20)
            return false;
    return true;
}

bool ReadStoreFile(std::u16string_view path, std::string& bytes) {
    bytes.clear();
    auto file = DeviceFile::OpenInsideRoot(path);
    if (!file)
        return false;
    char buffer[65536];
    for (;;) {
        long n = file->Read(buffer, sizeof buffer);
        // A failure part way through leaves the chunks read so far in bytes, so the result must be
        // tested before they are used. An empty file is a success with empty bytes.
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

bool WriteStoreFile(std::u16string_view path, const std::string& bytes) {
    return DeviceWriteFileAtomically(path, bytes.data(), bytes.size());
}
