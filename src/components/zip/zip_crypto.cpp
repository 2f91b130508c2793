#include "components/zip/zip_crypto.h"

#include <cstring>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <vector>
#include <zlib.h>

namespace zip {

namespace {
std::uint32_t crcByte(std::uint32_t crc, unsigned char c) {
    static const z_crc_t* table = get_crc_table();
    return table[(crc ^ c) & 0xff] ^ (crc >> 8);
}
} // namespace

PkwareCipher::PkwareCipher(const std::string& password) : k0_(305419896), k1_(591751049), k2_(878082192) {
    for (unsigned char c : password)
        update(c);
}

PkwareCipher::~PkwareCipher() {
    OPENSSL_cleanse(&k0_, sizeof k0_ * 3);
}

void PkwareCipher::update(unsigned char c) {
    k0_ = crcByte(k0_, c);
    k1_ = (k1_ + (k0_ & 0xff)) * 134775813 + 1;
    k2_ = crcByte(k2_, static_cast<unsigned char>(k1_ >> 24));
}

unsigned char PkwareCipher::streamByte() const {
    // Unsigned: the product of two 16-bit values overflows an int.
    std::uint32_t t = (k2_ | 2) & 0xffff;
    return static_cast<unsigned char>((t * (t ^ 1)) >> 8);
}

bool PkwareCipher::openHeader(unsigned char header[12], unsigned char check) {
    decrypt(header, 12);
    return header[11] == check;
}

void PkwareCipher::decrypt(unsigned char* data, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        data[i] ^= streamByte();
        update(data[i]);
    }
}

struct AesCipher::State {
    EVP_CIPHER_CTX* cipher = nullptr;
    EVP_MAC* mac = nullptr;
    EVP_MAC_CTX* macCtx = nullptr;
    unsigned char counter[16] = {};
    unsigned char stream[16 * 4096];
    std::size_t streamPos = sizeof stream; // bytes of `stream` used
    ~State() {
        EVP_CIPHER_CTX_free(cipher);
        EVP_MAC_CTX_free(macCtx);
        EVP_MAC_free(mac);
        OPENSSL_cleanse(stream, sizeof stream);
    }
};

AesCipher::AesCipher() : state_(std::make_unique<State>()) {}
AesCipher::~AesCipher() = default;

bool AesCipher::init(const std::string& password, const unsigned char* salt, int strength,
                     unsigned char verifier[2]) {
    if (strength < 1 || strength > 3) return false;
    int keyLength = 8 + 8 * strength; // 16, 24, 32
    unsigned char keys[2 * 32 + 2];
    if (PKCS5_PBKDF2_HMAC_SHA1(password.data(), static_cast<int>(password.size()), salt, saltLength(strength),
                               1000, 2 * keyLength + 2, keys) != 1)
        return false;
    const EVP_CIPHER* type = strength == 1   ? EVP_aes_128_ecb()
                             : strength == 2 ? EVP_aes_192_ecb()
                                             : EVP_aes_256_ecb();
    auto& s = *state_;
    s.cipher = EVP_CIPHER_CTX_new();
    s.mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    s.macCtx = s.mac ? EVP_MAC_CTX_new(s.mac) : nullptr;
    char digest[] = "SHA1";
    OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                           OSSL_PARAM_construct_end()};
    bool ok = s.cipher && s.macCtx && EVP_EncryptInit_ex(s.cipher, type, nullptr, keys, nullptr) == 1 &&
              EVP_CIPHER_CTX_set_padding(s.cipher, 0) == 1 &&
              EVP_MAC_init(s.macCtx, keys + keyLength, static_cast<std::size_t>(keyLength), params) == 1;
    verifier[0] = keys[2 * keyLength];
    verifier[1] = keys[2 * keyLength + 1];
    OPENSSL_cleanse(keys, sizeof keys);
    return ok;
}

void AesCipher::crypt(unsigned char* data, std::size_t n) {
    auto& s = *state_;
    while (n > 0) {
        if (s.streamPos == sizeof s.stream) {
            // A batch of little-endian counter blocks, starting at 1, encrypted at once.
            for (std::size_t b = 0; b < sizeof s.stream / 16; ++b) {
                for (int i = 0; i < 16 && ++s.counter[i] == 0; ++i) {
                }
                std::memcpy(s.stream + 16 * b, s.counter, 16);
            }
            int outLength = 0;
            EVP_EncryptUpdate(s.cipher, s.stream, &outLength, s.stream, static_cast<int>(sizeof s.stream));
            s.streamPos = 0;
        }
        std::size_t piece = std::min(n, sizeof s.stream - s.streamPos);
        for (std::size_t i = 0; i < piece; ++i)
            data[i] ^= s.stream[s.streamPos + i];
        s.streamPos += piece;
        data += piece;
        n -= piece;
    }
}

void AesCipher::encrypt(unsigned char* data, std::size_t n) {
    crypt(data, n);
    EVP_MAC_update(state_->macCtx, data, n);
}

void AesCipher::decrypt(unsigned char* data, std::size_t n) {
    EVP_MAC_update(state_->macCtx, data, n);
    crypt(data, n);
}

void AesCipher::finalMac(unsigned char mac[10]) {
    unsigned char full[EVP_MAX_MD_SIZE];
    std::size_t length = 0;
    EVP_MAC_final(state_->macCtx, full, &length, sizeof full);
    std::memcpy(mac, full, 10);
}

bool randomBytes(unsigned char* out, std::size_t n) {
    return RAND_bytes(out, static_cast<int>(n)) == 1;
}

} // namespace zip
