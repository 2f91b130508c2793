/*
 * Wraps OpenSSL behind small RAII objects for MD5 and HMAC-SHA1 digests, AES-ECB block encryption,
 * PBKDF2 key stretching, random bytes, wiping memory and constant-time comparison. Each hashing or
 * cipher object holds its OpenSSL context in a private State that frees it on destruction. A
 * failed setup resets that state, so later calls return false or an empty optional instead of
 * touching a null context. Digests follow init, update, then finish, and finish drops the state,
 * so each object yields one digest.
 */
#include "platform/crypto.h"

#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace platform::crypto {

namespace {
// Fetched once: EVP_md5() looks the method up again for every digest.
const EVP_MD* md5Method() {
    // Built once on first call and kept for the life of the process; falls back to the built-in
    // method when fetching fails.
    static const EVP_MD* method = [] {
        const EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
        return md ? md : EVP_md5();
    }();
    return method;
}
} // namespace

struct Md5::State {
    // May be null when allocation fails; the constructors check it before use.
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(ctx); }
};

Md5::Md5() : state_(std::make_unique<State>()) {
    // Any setup failure leaves state_ empty, which update, copy and finish all treat as failure.
    if (!state_->ctx || EVP_DigestInit_ex(state_->ctx, md5Method(), nullptr) != 1) state_.reset();
}
Md5::Md5(std::unique_ptr<State> state) : state_(std::move(state)) {}
Md5::~Md5() = default;
Md5::Md5(Md5&&) noexcept = default;
Md5& Md5::operator=(Md5&&) noexcept = default;

bool Md5::update(const void* data, std::size_t n) {
    return state_ && EVP_DigestUpdate(state_->ctx, data, n) == 1;
}

// Duplicates the running context, so a shared prefix is hashed once and each copy can be finished
// separately.
std::optional<Md5> Md5::copy() const {
    if (!state_) return std::nullopt;
    auto copy = std::make_unique<State>();
    if (!copy->ctx || EVP_MD_CTX_copy_ex(copy->ctx, state_->ctx) != 1) return std::nullopt;
    return Md5(std::move(copy));
}

std::optional<Md5Digest> Md5::finish() {
    Md5Digest digest{};
    unsigned int length = 0;
    bool ok =
        state_ && EVP_DigestFinal_ex(state_->ctx, digest.data(), &length) == 1 && length == digest.size();
    // Dropped whether or not finishing worked, so a second finish returns nullopt.
    state_.reset();
    return ok ? std::optional<Md5Digest>(digest) : std::nullopt;
}

struct AesEcb::State {
    EVP_CIPHER_CTX* cipher = EVP_CIPHER_CTX_new();
    ~State() { EVP_CIPHER_CTX_free(cipher); }
};

AesEcb::AesEcb() = default;
AesEcb::~AesEcb() = default;

bool AesEcb::init(const unsigned char* key, std::size_t keyLength) {
    // The key length picks the cipher: 16 bytes gives AES-128, 24 gives AES-192, 32 gives AES-256,
    // and any other length fails.
    const EVP_CIPHER* type = keyLength == 16   ? EVP_aes_128_ecb()
                             : keyLength == 24 ? EVP_aes_192_ecb()
                             : keyLength == 32 ? EVP_aes_256_ecb()
                                               : nullptr;
    // Replaced before the checks, so a failed re-init also discards a key that was working.
    state_ = std::make_unique<State>();
    if (type && state_->cipher && EVP_EncryptInit_ex(state_->cipher, type, nullptr, key, nullptr) == 1 &&
        EVP_CIPHER_CTX_set_padding(state_->cipher, 0) == 1)
        return true;
    state_.reset();
    return false;
}

// Encrypts in place and accepts only whole 16-byte blocks; with padding off, 32 bytes in gives
// exactly 32 out, while 20 bytes fails before OpenSSL is called.
bool AesEcb::encrypt(unsigned char* data, std::size_t n) {
    int outLength = 0;
    return state_ && n % 16 == 0 &&
           EVP_EncryptUpdate(state_->cipher, data, &outLength, data, static_cast<int>(n)) == 1 &&
           static_cast<std::size_t>(outLength) == n;
}

struct HmacSha1::State {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    // Left null when the HMAC algorithm cannot be fetched, which init then reports as failure.
    EVP_MAC_CTX* ctx = mac ? EVP_MAC_CTX_new(mac) : nullptr;
    ~State() {
        EVP_MAC_CTX_free(ctx);
        EVP_MAC_free(mac);
    }
};

HmacSha1::HmacSha1() = default;
HmacSha1::~HmacSha1() = default;

bool HmacSha1::init(const unsigned char* key, std::size_t keyLength) {
    state_ = std::make_unique<State>();
    // A writable array, because the parameter constructor takes a non-const pointer; the length 0
    // makes OpenSSL measure the string itself.
    char digest[] = "SHA1";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    if (state_->ctx && EVP_MAC_init(state_->ctx, key, keyLength, params) == 1) return true;
    state_.reset();
    return false;
}

bool HmacSha1::update(const void* data, std::size_t n) {
    return state_ && EVP_MAC_update(state_->ctx, static_cast<const unsigned char*>(data), n) == 1;
}

std::optional<Sha1Digest> HmacSha1::finish() {
    Sha1Digest digest{};
    std::size_t length = 0;
    // The output buffer is limited to the digest's size, and any other reported length counts as
    // failure.
    bool ok = state_ && EVP_MAC_final(state_->ctx, digest.data(), &length, digest.size()) == 1 &&
              length == digest.size();
    state_.reset();
    return ok ? std::optional<Sha1Digest>(digest) : std::nullopt;
}

bool pbkdf2Sha1(std::string_view password, const unsigned char* salt, std::size_t saltLength,
                unsigned iterations, unsigned char* out, std::size_t outLength) {
    return PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt,
                                  static_cast<int>(saltLength), static_cast<int>(iterations),
                                  static_cast<int>(outLength), out) == 1;
}

bool randomBytes(void* out, std::size_t n) {
    return RAND_bytes(static_cast<unsigned char*>(out), static_cast<int>(n)) == 1;
}

void secureZero(void* data, std::size_t n) {
    OPENSSL_cleanse(data, n);
}

// CRYPTO_memcmp's running time depends on n, not on where the bytes differ; n of 0 compares equal.
bool constantTimeEqual(const void* a, const void* b, std::size_t n) {
    return CRYPTO_memcmp(a, b, n) == 0;
}

} // namespace platform::crypto
