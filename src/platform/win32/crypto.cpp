/*
 * Implements the crypto interface on Windows CNG. The MD5, HMAC-SHA1 and AES-ECB algorithm
 * providers are opened once per process and shared. Md5, HmacSha1 and AesEcb each hold their hash
 * or key handle in a State that frees it on destruction. A null State marks an object that is not
 * set up, failed or has already finished. Data larger than a ULONG can count is fed in 1 GiB
 * pieces, and free functions cover PBKDF2, random bytes, zeroing and comparison.
 */
#include "platform/crypto.h"

#include <windows.h>

#include <bcrypt.h>

namespace platform::crypto {

namespace {

// NTSTATUS values from zero up are successes; negative ones are errors.
bool ok(NTSTATUS status) {
    return status >= 0;
}

// One provider per algorithm for the process: opening one is the costly part.
BCRYPT_ALG_HANDLE provider(const wchar_t* algorithm, ULONG flags = 0) {
    BCRYPT_ALG_HANDLE handle = nullptr;
    // Null when the provider cannot be opened; every caller tests for it.
    if (!ok(BCryptOpenAlgorithmProvider(&handle, algorithm, nullptr, flags))) return nullptr;
    return handle;
}

BCRYPT_ALG_HANDLE md5Provider() {
    // A function-local static is initialised once, on first call, even with several threads; a
    // failed open stays null for the life of the process.
    static BCRYPT_ALG_HANDLE handle = provider(BCRYPT_MD5_ALGORITHM);
    return handle;
}

BCRYPT_ALG_HANDLE hmacSha1Provider() {
    static BCRYPT_ALG_HANDLE handle = provider(BCRYPT_SHA1_ALGORITHM, BCRYPT_ALG_HANDLE_HMAC_FLAG);
    return handle;
}

BCRYPT_ALG_HANDLE aesEcbProvider() {
    static BCRYPT_ALG_HANDLE handle = [] {
        BCRYPT_ALG_HANDLE h = provider(BCRYPT_AES_ALGORITHM);
        // ECB is set on the provider itself, so every key made from it encrypts block by block;
        // the size passed includes the string's terminating null. If the mode cannot be set, the
        // provider is closed and null is kept.
        if (h && !ok(BCryptSetProperty(h, BCRYPT_CHAINING_MODE, (PUCHAR)BCRYPT_CHAIN_MODE_ECB,
                                       sizeof(BCRYPT_CHAIN_MODE_ECB), 0))) {
            BCryptCloseAlgorithmProvider(h, 0);
            h = nullptr;
        }
        return h;
    }();
    return handle;
}

// A hash object owned by CNG (no buffer of ours), destroyed with its owner.
struct Hash {
    BCRYPT_HASH_HANDLE handle = nullptr;
    ~Hash() {
        if (handle) BCryptDestroyHash(handle);
    }
};

// Feeds data in pieces a ULONG can count.
bool hashData(BCRYPT_HASH_HANDLE handle, const void* data, std::size_t n) {
    auto* p = static_cast<PUCHAR>(const_cast<void*>(data));
    while (n > 0) {
        // Pieces of 1 GiB keep each count within a ULONG.
        ULONG piece = n > 0x40000000 ? 0x40000000 : static_cast<ULONG>(n);
        if (!ok(BCryptHashData(handle, p, piece, 0))) return false;
        p += piece;
        n -= piece;
    }
    return true;
}

} // namespace

struct Md5::State : Hash {};

Md5::Md5() : state_(std::make_unique<State>()) {
    BCRYPT_ALG_HANDLE alg = md5Provider();
    // With no provider or no hash, state_ is reset, and update and finish then fail.
    if (!alg || !ok(BCryptCreateHash(alg, &state_->handle, nullptr, 0, nullptr, 0, 0))) state_.reset();
}
Md5::Md5(std::unique_ptr<State> state) : state_(std::move(state)) {}
Md5::~Md5() = default;
Md5::Md5(Md5&&) noexcept = default;
Md5& Md5::operator=(Md5&&) noexcept = default;

bool Md5::update(const void* data, std::size_t n) {
    return state_ && hashData(state_->handle, data, n);
}

std::optional<Md5> Md5::copy() const {
    if (!state_) return std::nullopt;
    auto copy = std::make_unique<State>();
    // BCryptDuplicateHash clones the running state, so the copy can be finished while the original
    // goes on hashing.
    if (!ok(BCryptDuplicateHash(state_->handle, &copy->handle, nullptr, 0, 0))) return std::nullopt;
    return Md5(std::move(copy));
}

std::optional<Md5Digest> Md5::finish() {
    Md5Digest digest{};
    bool done = state_ && ok(BCryptFinishHash(state_->handle, digest.data(), digest.size(), 0));
    // The hash is dropped after one finish, so a second finish returns nullopt.
    state_.reset();
    return done ? std::optional<Md5Digest>(digest) : std::nullopt;
}

struct AesEcb::State {
    BCRYPT_KEY_HANDLE key = nullptr;
    ~State() {
        if (key) BCryptDestroyKey(key);
    }
};

AesEcb::AesEcb() = default;
AesEcb::~AesEcb() = default;

bool AesEcb::init(const unsigned char* key, std::size_t keyLength) {
    state_.reset();
    BCRYPT_ALG_HANDLE alg = aesEcbProvider();
    // Only AES key lengths of 16, 24 and 32 bytes are accepted. The earlier key is already gone,
    // so a failed init leaves the object unusable.
    if (!alg || (keyLength != 16 && keyLength != 24 && keyLength != 32)) return false;
    auto state = std::make_unique<State>();
    if (!ok(BCryptGenerateSymmetricKey(alg, &state->key, nullptr, 0, const_cast<PUCHAR>(key),
                                       static_cast<ULONG>(keyLength), 0)))
        return false;
    state_ = std::move(state);
    return true;
}

bool AesEcb::encrypt(unsigned char* data, std::size_t n) {
    // No padding is done: n must be a whole number of 16-byte blocks, and the 1 GiB pieces keep
    // each call block-aligned. Data is encrypted in place.
    if (!state_ || n % 16 != 0) return false;
    while (n > 0) {
        ULONG piece = n > 0x40000000 ? 0x40000000 : static_cast<ULONG>(n);
        ULONG written = 0;
        if (!ok(BCryptEncrypt(state_->key, data, piece, nullptr, nullptr, 0, data, piece, &written, 0)) ||
            written != piece)
            return false;
        data += piece;
        n -= piece;
    }
    return true;
}

struct HmacSha1::State : Hash {};

HmacSha1::HmacSha1() = default;
HmacSha1::~HmacSha1() = default;

bool HmacSha1::init(const unsigned char* key, std::size_t keyLength) {
    state_.reset();
    BCRYPT_ALG_HANDLE alg = hmacSha1Provider();
    if (!alg) return false;
    auto state = std::make_unique<State>();
    // The key given at creation makes this an HMAC, because the provider was opened with the HMAC
    // flag.
    if (!ok(BCryptCreateHash(alg, &state->handle, nullptr, 0, const_cast<PUCHAR>(key),
                             static_cast<ULONG>(keyLength), 0)))
        return false;
    state_ = std::move(state);
    return true;
}

bool HmacSha1::update(const void* data, std::size_t n) {
    return state_ && hashData(state_->handle, data, n);
}

std::optional<Sha1Digest> HmacSha1::finish() {
    Sha1Digest digest{};
    bool done = state_ && ok(BCryptFinishHash(state_->handle, digest.data(), digest.size(), 0));
    state_.reset();
    return done ? std::optional<Sha1Digest>(digest) : std::nullopt;
}

bool pbkdf2Sha1(std::string_view password, const unsigned char* salt, std::size_t saltLength,
                unsigned iterations, unsigned char* out, std::size_t outLength) {
    // PBKDF2 runs on the same shared HMAC-SHA1 provider.
    BCRYPT_ALG_HANDLE alg = hmacSha1Provider();
    return alg && ok(BCryptDeriveKeyPBKDF2(alg, (PUCHAR)password.data(), static_cast<ULONG>(password.size()),
                                           const_cast<PUCHAR>(salt), static_cast<ULONG>(saltLength),
                                           iterations, out, static_cast<ULONG>(outLength), 0));
}

bool randomBytes(void* out, std::size_t n) {
    // A null provider with BCRYPT_USE_SYSTEM_PREFERRED_RNG draws from the system's preferred
    // random generator.
    return ok(BCryptGenRandom(nullptr, static_cast<PUCHAR>(out), static_cast<ULONG>(n),
                              BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

void secureZero(void* data, std::size_t n) {
    // SecureZeroMemory is not removed by the optimiser, as a plain memset of a dying buffer may
    // be.
    SecureZeroMemory(data, n);
}

bool constantTimeEqual(const void* a, const void* b, std::size_t n) {
    const volatile unsigned char* x = static_cast<const volatile unsigned char*>(a);
    const volatile unsigned char* y = static_cast<const volatile unsigned char*>(b);
    // Volatile reads and an OR of all byte differences, with no early exit, make the time depend
    // on n alone; n of 0 compares equal.
    unsigned char difference = 0;
    for (std::size_t i = 0; i < n; ++i)
        difference |= static_cast<unsigned char>(x[i] ^ y[i]);
    return difference == 0;
}

} // namespace platform::crypto
