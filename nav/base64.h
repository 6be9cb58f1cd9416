// Standard Base64 coding with two reusable byte buffers of its own.
#pragma once
#include <cstddef>
#include <cstdint>

class CBase64 {
  public:
    // A block of up to four bytes (or characters) and the count in use.
    struct Block {
        uint8_t data[4] = {0, 0, 0, 0};
        uint32_t count = 0;
    };

    CBase64() = default;
    virtual ~CBase64();
    CBase64(const CBase64&) = delete;
    CBase64& operator=(const CBase64&) = delete;

    virtual bool EncodeText(const char16_t* text);
    virtual bool Encode(const uint8_t* bytes, uint32_t n);
    virtual bool DecodeText(const char16_t* text);
    virtual bool Decode(const uint8_t* bytes, uint32_t n);
    virtual const uint8_t* GetPlain() const { return m_pPlain; }
    // The zero-terminated Base64 text.
    // Never null: a coder that has not encoded anything answers an empty text.
    virtual const char* GetText() const {
        return m_pText ? reinterpret_cast<const char*>(m_pText) : "";
    }

    uint32_t PlainLength() const { return m_nPlainLength; }
    uint32_t TextLength() const { return m_nTextLength; }
    uint32_t PlainCapacity() const { return m_nPlainCapacity; }
    uint32_t TextCapacity() const { return m_nTextCapacity; }

  protected:
    virtual bool AllocText(uint32_t n);
    virtual bool AllocPlain(uint32_t n);
    virtual bool CopyTextIn(const uint8_t* bytes, uint32_t n);
    virtual bool CopyPlainIn(const uint8_t* bytes, uint32_t n);
    virtual void EncodeBlock(const Block& block, uint8_t* out) const;
    virtual void DecodeBlock(const Block& block, uint8_t* out) const;
    virtual void SplitBlock(const uint8_t* in, uint8_t* values) const;
    virtual void JoinBlock(const uint8_t* values, uint8_t* out) const;
    virtual bool IsWhiteSpace(uint8_t c) const;

  private:
    uint8_t* m_pPlain = nullptr;
    uint8_t* m_pText = nullptr;
    uint32_t m_nPlainCapacity = 0;
    uint32_t m_nTextCapacity = 0;
    uint32_t m_nPlainLength = 0;
    uint32_t m_nTextLength = 0;
};
