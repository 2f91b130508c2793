#pragma once
// The few cryptographic primitives the suite uses, from the system's library
// (OpenSSL on Linux, CNG on Windows): MD5 for the duplicate test, and AES-ECB,
// HMAC-SHA1 and PBKDF2-SHA1 for WinZip AES entries. Every call reports failure
// of the library as false or nullopt; nothing throws.
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace platform::crypto {

using Md5Digest = std::array<unsigned char, 16>;
using Sha1Digest = std::array<unsigned char, 20>;

// A running MD5. A copy goes on independently (the digest of a prefix without
// starting over).
class Md5 {
public:
    Md5(); // valid() is false when the library refused
    ~Md5();
    Md5(Md5&&) noexcept;
    Md5& operator=(Md5&&) noexcept;
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    bool valid() const { return state_ != nullptr; }
    bool update(const void* data, std::size_t n);
    // An independent copy of the running state; nullopt when the library refused.
    std::optional<Md5> copy() const;
    // The digest of everything passed; the object is spent afterwards.
    std::optional<Md5Digest> finish();

    struct State;

private:
    explicit Md5(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// AES with a 128, 192 or 256-bit key, one block at a time without chaining (the
// caller makes its own counter mode).
class AesEcb {
public:
    AesEcb();
    ~AesEcb();
    AesEcb(const AesEcb&) = delete;
    AesEcb& operator=(const AesEcb&) = delete;

    bool init(const unsigned char* key, std::size_t keyLength);
    // Encrypts n bytes (a multiple of 16) in place.
    bool encrypt(unsigned char* data, std::size_t n);

    struct State;

private:
    std::unique_ptr<State> state_;
};

class HmacSha1 {
public:
    HmacSha1();
    ~HmacSha1();
    HmacSha1(const HmacSha1&) = delete;
    HmacSha1& operator=(const HmacSha1&) = delete;

    bool init(const unsigned char* key, std::size_t keyLength);
    bool update(const void* data, std::size_t n);
    std::optional<Sha1Digest> finish();

    struct State;

private:
    std::unique_ptr<State> state_;
};

// PBKDF2 with HMAC-SHA1: fills out[0, outLength).
bool pbkdf2Sha1(std::string_view password, const unsigned char* salt, std::size_t saltLength,
                unsigned iterations, unsigned char* out, std::size_t outLength);

// Cryptographically random bytes from the system; false when its generator fails.
bool randomBytes(void* out, std::size_t n);

// Clears memory in a way the compiler does not leave out.
void secureZero(void* data, std::size_t n);

// Compares two buffers in a time that does not depend on where they differ.
bool constantTimeEqual(const void* a, const void* b, std::size_t n);

} // namespace platform::crypto
