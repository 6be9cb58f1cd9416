// Local files (pages on the device, cached copies) behind the readable-file interface.
#include "platform/device_fs.h"
#include "platform/internet.h"

namespace {

// Gives an open device file the InternetFile interface, taking path, name and length at
// construction so that they still answer after Close, while Read needs the file open and throws
// once it is closed.
class LocalInternetFile : public InternetFile {
  public:
    explicit LocalInternetFile(std::unique_ptr<DeviceFile> file)
        : m_file(std::move(file)), m_path(m_file->Path()), m_name(m_file->FileName()),
          m_length(m_file->Length()) {}
    ~LocalInternetFile() override { Close(); }

    std::size_t Read(void* buffer, std::size_t size) override {
        if (!m_file)
            throw InternetException(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
        if (size == 0)
            return 0;
        long count = m_file->Read(buffer, size);
        if (count < 0)
            throw InternetException(ERROR_INTERNET_INTERNAL_ERROR);
        return static_cast<std::size_t>(count);
    }
    uint64_t GetLength() const override { return m_length; }
    std::u16string GetFileName() const override { return m_name; }
    std::u16string GetFilePath() const override { return m_path; }
    void Close() override {
        if (m_file)
            m_file->Close();
        m_file.reset();
    }

  private:
    // Declared before the members below because the constructor fills them through it, and members
    // are initialized in declaration order.
    std::unique_ptr<DeviceFile> m_file;
    std::u16string m_path, m_name;
    uint64_t m_length;
};

} // namespace

std::unique_ptr<InternetFile> OpenLocalInternetFile(std::u16string_view devicePath) {
    // A directory is turned down before opening, so a null answer covers both a directory and a
    // file that does not open.
    if (DeviceIsDirectory(devicePath))
        return nullptr;
    auto file = DeviceFile::Open(devicePath, DeviceOpenMode::Read);
    if (!file)
        return nullptr;
    return std::make_unique<LocalInternetFile>(std::move(file));
}
