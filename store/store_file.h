// Little-endian records of the store files: 16-bit counts, 32-bit numbers and UTF-16LE
// strings preceded by their 16-bit length, without header or terminator.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The longest string read back from a store file, in UTF-16 units.
inline constexpr std::size_t kMaxStoredChars = 1000;

class CStoreWriter {
  public:
    void WriteU8(uint8_t value);
    void WriteU16(uint16_t value);
    void WriteU32(uint32_t value);
    void WriteBytes(const void* data, std::size_t size);
    // The code units only, without a length.
    void WriteUnits(std::u16string_view text);
    // A 16-bit length and the code units; `text` must hold at most 65535 units.
    void WriteString(std::u16string_view text);

    const std::string& Bytes() const { return m_bytes; }

  private:
    std::string m_bytes;
};

class CStoreReader {
  public:
    explicit CStoreReader(std::string_view bytes) : m_bytes(bytes) {}

    // Each read answers false, consuming nothing, when the bytes run out.
    bool ReadU8(uint8_t& value);
    bool ReadU16(uint16_t& value);
    bool ReadU32(uint32_t& value);
    bool ReadBytes(std::size_t size, std::string& out);
    bool ReadUnits(std::size_t count, std::u16string& out);
    // A 16-bit length and the code units; false when the length exceeds `maxUnits` or
    // the units are not all there.
    bool ReadString(std::u16string& out, std::size_t maxUnits);

    std::size_t Remaining() const { return m_bytes.size() - m_pos; }

  private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
};

// CachePath followed directly by `name`: the path is a plain prefix.
std::u16string StorePath(std::u16string_view name);
// True when `path` names a file directly in the cache directory: CachePath followed by
// one plain name. Entries of the store files that name any other file are dropped.
bool IsInCacheDirectory(std::u16string_view path);
// The whole file; false when it cannot be opened or read, or when a symbolic link leads
// outside the device root.
bool ReadStoreFile(std::u16string_view path, std::string& bytes);
// Writes the whole file through a temporary file renamed over the old one, so that a
// crash or a full disk leaves the previous file intact.
bool WriteStoreFile(std::u16string_view path, const std::string& bytes);
