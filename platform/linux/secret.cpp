// Password protection: crypto_secretbox with a random per-user key in a 0600 file
// beside the registry file. Stored form: "WLS1" + nonce + box.
#include "platform/secret.h"

#include "platform/registry.h"
#include "platform/text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char kMagic[4] = {'W', 'L', 'S', '1'};

std::string KeyFilePath() {
    std::string reg = RegistryFilePath();
    std::size_t cut = reg.find_last_of('/');
    std::string dir = cut == std::string::npos ? "." : reg.substr(0, cut);
    return dir + "/secret.key";
}

bool ReadExact(int fd, unsigned char* buf, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        ssize_t r = ::read(fd, buf + got, n - got);
        if (r <= 0)
            return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

// Reads the key file; 1 when read, 0 when there is none, -1 when it is not a key.
int ReadKeyFile(const std::string& path, unsigned char key[crypto_secretbox_KEYBYTES]) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? 0 : -1;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              st.st_size == crypto_secretbox_KEYBYTES &&
              ReadExact(fd, key, crypto_secretbox_KEYBYTES);
    ::close(fd);
    return ok ? 1 : -1;
}

// Loads the key, creating it (0600) when `create` and it is missing.
bool LoadKey(unsigned char key[crypto_secretbox_KEYBYTES], bool create) {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    if (sodium_init() < 0)
        return false;
    std::string path = KeyFilePath();
    int read = ReadKeyFile(path, key);
    if (read != 0 || !create)
        return read == 1;
    std::size_t cut = path.find_last_of('/');
    if (cut != std::string::npos) {
        std::string dir = path.substr(0, cut);
        for (std::size_t i = 1; i <= dir.size(); ++i)
            if (i == dir.size() || dir[i] == '/')
                ::mkdir(dir.substr(0, i).c_str(), 0700);
    }
    crypto_secretbox_keygen(key);
    // A temporary name of its own (made 0600 by mkstemp): a file left by a crash, or one
    // another process is writing, never stands in the way.
    std::string temp = path + ".XXXXXX";
    int fd = ::mkstemp(temp.data());
    bool ok = fd >= 0;
    if (ok) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ok = ::write(fd, key, crypto_secretbox_KEYBYTES) == crypto_secretbox_KEYBYTES;
        ok = ::fsync(fd) == 0 && ok;
        ok = ::close(fd) == 0 && ok;
        // Never replace a key another process made meanwhile: link fails if it exists,
        // and that key is the one to use.
        if (ok && ::link(temp.c_str(), path.c_str()) != 0)
            ok = errno == EEXIST && ReadKeyFile(path, key) == 1;
        ::unlink(temp.c_str());
    }
    if (!ok)
        sodium_memzero(key, crypto_secretbox_KEYBYTES);
    return ok;
}

} // namespace

std::vector<uint8_t> ProtectSecret(std::u16string_view secret) {
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!LoadKey(key, true))
        return {};
    std::string plain = WideToAnsi(secret);
    std::vector<uint8_t> out(sizeof kMagic + crypto_secretbox_NONCEBYTES +
                             crypto_secretbox_MACBYTES + plain.size());
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    unsigned char* nonce = out.data() + sizeof kMagic;
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                          key);
    sodium_memzero(key, sizeof key);
    sodium_memzero(plain.data(), plain.size());
    return out;
}

bool UnprotectSecret(const uint8_t* data, std::size_t size, std::u16string& secret) {
    secret.clear();
    const std::size_t header = sizeof kMagic + crypto_secretbox_NONCEBYTES;
    if (!data || size < header + crypto_secretbox_MACBYTES ||
        std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return false;
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!LoadKey(key, false))
        return false;
    std::string plain(size - header - crypto_secretbox_MACBYTES, '\0');
    bool ok =
        crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), data + header,
                                   size - header, data + sizeof kMagic, key) == 0;
    sodium_memzero(key, sizeof key);
    if (ok)
        secret = AnsiToWide(plain);
    sodium_memzero(plain.data(), plain.size());
    return ok;
}
