// The system's crypto library behind the platform layer against published test vectors
// (RFC 1321, FIPS-197, RFC 2202, RFC 6070), so both backends give the same answers.
#include "platform/crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

namespace crypto = platform::crypto;

// Lowercase hex of n bytes, two digits per byte, high nibble first, the way the reference vectors
// are written.
std::string hex(const unsigned char* data, std::size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        out += digits[data[i] >> 4];
        out += digits[data[i] & 15];
    }
    return out;
}

// Parses hex text two digits at a time; the i + 1 < size bound drops a trailing odd digit.
std::vector<unsigned char> bytes(const std::string& hexText) {
    std::vector<unsigned char> out;
    for (std::size_t i = 0; i + 1 < hexText.size(); i += 2)
        out.push_back(static_cast<unsigned char>(std::stoi(hexText.substr(i, 2), nullptr, 16)));
    return out;
}

// Digest of the text as hex, or an empty string when finish gives no digest, so a failing backend
// shows up as a mismatch rather than a crash.
std::string md5Of(const std::string& text) {
    crypto::Md5 md5;
    EXPECT_TRUE(md5.update(text.data(), text.size()));
    auto digest = md5.finish();
    return digest ? hex(digest->data(), digest->size()) : "";
}

TEST(Crypto, Md5MatchesTheReference) {
    EXPECT_EQ(md5Of(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(md5Of("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(md5Of("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
}

// The duplicate scan takes the digest of a first block from a copy and goes on with the original.
TEST(Crypto, Md5CopyGivesThePrefixAndTheOriginalGoesOn) {
    crypto::Md5 md5;
    ASSERT_TRUE(md5.update("abc", 3));
    // The copy must carry the state after "abc", so its digest is that of "abc" alone while md5
    // itself stays open for more input.
    auto copy = md5.copy();
    ASSERT_TRUE(copy);
    auto prefix = copy->finish();
    ASSERT_TRUE(prefix);
    EXPECT_EQ(hex(prefix->data(), prefix->size()), "900150983cd24fb0d6963f7d28e17f72");
    ASSERT_TRUE(md5.update(" digest", 7));
    auto whole = md5.finish();
    ASSERT_TRUE(whole);
    // Even after its copy was finished, the original must give the digest of the whole input, as
    // if it had never been copied.
    EXPECT_EQ(hex(whole->data(), whole->size()), md5Of("abc digest"));
}

TEST(Crypto, AesEcbMatchesFips197ForEveryKeyLength) {
    struct Case {
        std::string key, cipher;
    } cases[] = {
        {"000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        {"000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "8ea2b7ca516745bfeafc49904b496089"},
    };
    for (const Case& c : cases) {
        auto key = bytes(c.key);
        // Two blocks at once, as the zip key stream encrypts a batch of counters.
        auto data = bytes("00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff");
        crypto::AesEcb aes;
        ASSERT_TRUE(aes.init(key.data(), key.size())) << c.key;
        ASSERT_TRUE(aes.encrypt(data.data(), data.size()));
        // ECB encrypts each block on its own, so two equal plaintext blocks give the one-block
        // cipher text twice.
        EXPECT_EQ(hex(data.data(), data.size()), c.cipher + c.cipher) << c.key;
    }
    // A 20-byte key is none of the three AES key lengths above, so init must refuse it.
    crypto::AesEcb odd;
    unsigned char key[20] = {};
    EXPECT_FALSE(odd.init(key, sizeof key));
}

TEST(Crypto, HmacSha1AndPbkdf2MatchTheRfcs) {
    crypto::HmacSha1 hmac;
    const std::string key = "Jefe", text = "what do ya want for nothing?";
    ASSERT_TRUE(hmac.init(reinterpret_cast<const unsigned char*>(key.data()), key.size()));
    // The text is fed in two pieces, so the MAC is only right if update accumulates across calls.
    ASSERT_TRUE(hmac.update(text.data(), 10));
    ASSERT_TRUE(hmac.update(text.data() + 10, text.size() - 10));
    auto mac = hmac.finish();
    ASSERT_TRUE(mac);
    EXPECT_EQ(hex(mac->data(), mac->size()), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");

    const unsigned char salt[] = {'s', 'a', 'l', 't'};
    // The two rows differ only in the iteration count, so each checks that the count enters the
    // output.
    for (auto [iterations, expected] : {std::pair{1u, "0c60c80f961f0e71f3a9b524af6012062fe037a6"},
                                        std::pair{2u, "ea6c014dc72d6f8ccd1ed92ace1d41f0d8de8957"}}) {
        unsigned char out[20];
        ASSERT_TRUE(crypto::pbkdf2Sha1("password", salt, sizeof salt, iterations, out, sizeof out));
        EXPECT_EQ(hex(out, sizeof out), expected) << iterations;
    }
}

TEST(Crypto, RandomBytesDifferAndCompareIsExact) {
    unsigned char a[32] = {}, b[32] = {};
    ASSERT_TRUE(crypto::randomBytes(a, sizeof a));
    ASSERT_TRUE(crypto::randomBytes(b, sizeof b));
    // Two independent 32-byte random draws are expected to differ.
    EXPECT_FALSE(crypto::constantTimeEqual(a, b, sizeof a));
    // Together with the copy below, b becomes equal to a except for its last byte, which differs
    // by one bit, so the compare must look at every byte up to the length it is given.
    b[31] = static_cast<unsigned char>(a[31] ^ 1);
    std::copy(a, a + 31, b);
    EXPECT_FALSE(crypto::constantTimeEqual(a, b, sizeof a));
    // With length 31 the differing last byte lies outside the compared range, so the compare must
    // say equal.
    EXPECT_TRUE(crypto::constantTimeEqual(a, b, 31));
    // After secureZero, a must hold only zero bytes, checked against a zero-filled buffer of the
    // same size.
    crypto::secureZero(a, sizeof a);
    EXPECT_TRUE(crypto::constantTimeEqual(a, std::vector<unsigned char>(32).data(), sizeof a));
}

} // namespace
