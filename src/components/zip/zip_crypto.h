#pragma once
// The two encryptions zip entries use: the traditional PKWARE stream cipher
// (read only: it is weak) and WinZip AES (AE-1/AE-2: AES in counter mode, keys
// from PBKDF2-HMAC-SHA1, a 10-byte HMAC-SHA1 over the encrypted data).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace zip {

class PkwareCipher {
public:
    explicit PkwareCipher(const std::string& password);
    ~PkwareCipher();
    // Decrypts the 12-byte header; true when its last byte equals check.
    bool openHeader(unsigned char header[12], unsigned char check);
    void decrypt(unsigned char* data, std::size_t n);

private:
    void update(unsigned char c);
    unsigned char streamByte() const;
    std::uint32_t k0_, k1_, k2_;
};

class AesCipher {
public:
    AesCipher();
    ~AesCipher();
    AesCipher(const AesCipher&) = delete;
    AesCipher& operator=(const AesCipher&) = delete;

    static int saltLength(int strength) { return 4 + 4 * strength; } // 8, 12, 16
    // Derives the keys; `verifier` receives the two password-check bytes. False when the crypto library
    // fails.
    bool init(const std::string& password, const unsigned char* salt, int strength,
              unsigned char verifier[2]);
    void encrypt(unsigned char* data, std::size_t n); // encrypt, then authenticate
    void decrypt(unsigned char* data, std::size_t n); // authenticate, then decrypt
    // The first 10 bytes of the HMAC over everything passed so far.
    void finalMac(unsigned char mac[10]);

private:
    void crypt(unsigned char* data, std::size_t n);
    struct State;
    std::unique_ptr<State> state_;
};

// Fills n bytes with cryptographically random data; false when the system RNG fails.
bool randomBytes(unsigned char* out, std::size_t n);

} // namespace zip
