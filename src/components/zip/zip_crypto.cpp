/*
 * Implements the two entry ciphers declared in the header: a byte-at-a-time PKWARE key stream and
 * AES in counter mode with an HMAC-SHA1. PkwareCipher keeps three 32-bit keys seeded from the
 * password. Each decrypted byte is fed back into those keys, so openHeader and then decrypt must
 * see the data once, in order. AesCipher needs a successful init before encrypt or decrypt. Its
 * counter and keystream batch carry over between calls, so data may arrive in chunks of any size,
 * and finalMac reads the HMAC once all of it is through. Key material is wiped with secureZero.
 */
#include "components/zip/zip_crypto.h"

#include "platform/crypto.h"

#include <algorithm>
#include <cstring>
#include <vector>
#include <zlib.h>

namespace zip {

namespace {
// One step of the reflected CRC-32 update using zlib's table; the table pointer is fetched once,
// on the first call.
std::uint32_t crcByte(std::uint32_t crc, unsigned char c) {
    static const z_crc_t* table = get_crc_table();
    return table[(crc ^ c) & 0xff] ^ (crc >> 8);
}
} // namespace

// The keys start from fixed values, and then every password byte goes through the same update that
// plaintext bytes go through later.
PkwareCipher::PkwareCipher(const std::string& password) : k0_(305419896), k1_(591751049), k2_(878082192) {
    for (unsigned char c : password)
        update(c);
}

// Wipes the password-derived keys so they do not remain in freed memory.
PkwareCipher::~PkwareCipher() {
    platform::crypto::secureZero(&k0_, sizeof k0_);
    platform::crypto::secureZero(&k1_, sizeof k1_);
    platform::crypto::secureZero(&k2_, sizeof k2_);
}

// k1 arithmetic wraps modulo 2^32 because the keys are uint32; k2 takes only the top byte of the
// new k1.
void PkwareCipher::update(unsigned char c) {
    k0_ = crcByte(k0_, c);
    k1_ = (k1_ + (k0_ & 0xff)) * 134775813 + 1;
    k2_ = crcByte(k2_, static_cast<unsigned char>(k1_ >> 24));
}

// The byte depends only on k2. For example, k2 = 0 gives t = 2, 2 * 3 = 6, and 6 >> 8 = 0.
unsigned char PkwareCipher::streamByte() const {
    // Unsigned: the product of two 16-bit values overflows an int.
    std::uint32_t t = (k2_ | 2) & 0xffff;
    return static_cast<unsigned char>((t * (t ^ 1)) >> 8);
}

// The keys advance past the header whether or not the check matches, so a new cipher is needed to
// try another password.
bool PkwareCipher::openHeader(unsigned char header[12], unsigned char check) {
    decrypt(header, 12);
    return header[11] == check;
}

// Each byte updates the keys with its plaintext value, so the stream depends on earlier data;
// skipping or repeating bytes desynchronises it.
void PkwareCipher::decrypt(unsigned char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        data[i] ^= streamByte();
        update(data[i]);
    }
}

// The keystream is made in batches of 4096 blocks (64 KiB). streamPos starts at the end, so the
// first crypt call fills a batch.
struct AesCipher::State {
    platform::crypto::AesEcb cipher;
    platform::crypto::HmacSha1 mac;
    unsigned char counter[16] = {};
    unsigned char stream[16 * 4096];
    std::size_t streamPos = sizeof stream; // bytes of `stream` used
    ~State() { platform::crypto::secureZero(stream, sizeof stream); }
};

AesCipher::AesCipher() : state_(std::make_unique<State>()) {}
AesCipher::~AesCipher() = default;

// A strength outside 1..3 is rejected before any derivation. For strength 3, a 16-byte salt yields
// 66 bytes: a 32-byte AES key, a 32-byte HMAC key and 2 verifier bytes.
bool AesCipher::init(const std::string& password, const unsigned char* salt, int strength,
                     unsigned char verifier[2]) {
    if (strength < 1 || strength > 3) return false;
    int keyLength = 8 + 8 * strength; // 16, 24, 32
    // Sized for the largest strength; only 2 * keyLength + 2 bytes are filled.
    unsigned char keys[2 * 32 + 2];
    if (!platform::crypto::pbkdf2Sha1(password, salt, static_cast<std::size_t>(saltLength(strength)), 1000,
                                      keys, static_cast<std::size_t>(2 * keyLength + 2)))
        return false;
    auto& s = *state_;
    const auto length = static_cast<std::size_t>(keyLength);
    // The verifier is copied even when a key setup failed, and the derived keys are wiped on every
    // path after derivation.
    bool ok = s.cipher.init(keys, length) && s.mac.init(keys + keyLength, length);
    verifier[0] = keys[2 * keyLength];
    verifier[1] = keys[2 * keyLength + 1];
    platform::crypto::secureZero(keys, sizeof keys);
    return ok;
}

// Counter mode: the same XOR both encrypts and decrypts, and any unused rest of a batch serves the
// next call.
void AesCipher::crypt(unsigned char* data, std::size_t n) {
    auto& s = *state_;
    while (n > 0) {
        if (s.streamPos == sizeof s.stream) {
            // A batch of little-endian counter blocks, starting at 1, encrypted at once.
            for (std::size_t b = 0; b < sizeof s.stream / 16; ++b) {
                // Adds one with carry: a byte that wraps to 0 carries into the next. For example,
                // ff 00 … becomes 00 01 …, and the first block uses counter 1.
                for (int i = 0; i < 16 && ++s.counter[i] == 0; ++i) {
                }
                std::memcpy(s.stream + 16 * b, s.counter, 16);
            }
            s.cipher.encrypt(s.stream, sizeof s.stream);
            s.streamPos = 0;
        }
        // Uses only what is left of the current batch; the loop refills the batch when it runs
        // out.
        std::size_t piece = std::min(n, sizeof s.stream - s.streamPos);
        for (std::size_t i = 0; i < piece; ++i)
            data[i] ^= s.stream[s.streamPos + i];
        s.streamPos += piece;
        data += piece;
        n -= piece;
    }
}

// Both directions feed the MAC with the encrypted bytes: after crypt when encrypting, before it
// when decrypting.
void AesCipher::encrypt(unsigned char* data, std::size_t n) {
    crypt(data, n);
    state_->mac.update(data, n);
}

void AesCipher::decrypt(unsigned char* data, std::size_t n) {
    state_->mac.update(data, n);
    crypt(data, n);
}

void AesCipher::finalMac(unsigned char mac[10]) {
    // Only the first 10 bytes of the HMAC are kept.
    auto full = state_->mac.finish();
    if (full)
        std::memcpy(mac, full->data(), 10);
    else
        std::memset(mac, 0, 10); // matches no stored code: the entry is reported damaged
}

// Passes straight through to the platform random source.
bool randomBytes(unsigned char* out, std::size_t n) {
    return platform::crypto::randomBytes(out, n);
}

} // namespace zip
