// MARS block cipher: forward mixing, 16 keyed core rounds, backward mixing.
#include "engine/crypto/mars.h"

#include <bit>

#include "engine/crypto/le_words.h"

namespace {

inline uint32_t Rotl(uint32_t x, uint32_t n) { return std::rotl(x, int(n & 31)); }
inline uint32_t Rotr(uint32_t x, uint32_t n) { return std::rotr(x, int(n & 31)); }
inline uint32_t S0(uint32_t byte) { return kMarsSBox[byte & 255]; }
inline uint32_t S1(uint32_t byte) { return kMarsSBox[256 + (byte & 255)]; }

// (D0, D1, D2, D3) := (D1, D2, D3, D0) and its inverse.
inline void RotateWords(uint32_t D[4]) {
    uint32_t t = D[0];
    D[0] = D[1];
    D[1] = D[2];
    D[2] = D[3];
    D[3] = t;
}
inline void UnrotateWords(uint32_t D[4]) {
    uint32_t t = D[3];
    D[3] = D[2];
    D[2] = D[1];
    D[1] = D[0];
    D[0] = t;
}

struct EOut {
    uint32_t L, M, R;
};

inline EOut E(uint32_t in, uint32_t key1, uint32_t key2) {
    uint32_t M = in + key1;
    uint32_t R = Rotl(Rotl(in, 13) * key2, 5);
    uint32_t L = kMarsSBox[M & 511];
    M = Rotl(M, R);
    L ^= R;
    R = Rotl(R, 5);
    L ^= R;
    L = Rotl(L, R);
    return {L, M, R};
}

// Mask of the bits l of w, 2 <= l <= 30, whose neighbours l - 1 and l + 1 equal them and which
// lie in a stretch of ten or more equal bits; bit 31 too when the stretch that reaches it is
// made of zeros (the first publication cleared the top bit only under a one).
uint32_t RunMask(uint32_t w) {
    uint32_t mask = 0;
    int start = 0;
    while (start < 32) {
        uint32_t bit = (w >> start) & 1;
        int end = start;
        while (end + 1 < 32 && ((w >> (end + 1)) & 1) == bit) ++end;
        if (end - start + 1 >= 10) {
            for (int l = start + 1; l < end; ++l) mask |= 1u << l;
            if (end == 31 && bit == 0) mask |= 1u << 31;
        }
        start = end + 1;
    }
    return mask & 0xFFFFFFFCu;
}

}  // namespace

void MarsFixMultiplicationKeys(uint32_t K[40]) {
    const uint32_t* B = kMarsSBox + 265;
    for (int i = 5; i <= 35; i += 2) {
        uint32_t j = K[i] & 3;
        uint32_t w = K[i] | 3;
        uint32_t M = RunMask(w);
        uint32_t p = Rotl(B[j], K[i + 3] & 31);
        K[i] = w ^ (p & M);
    }
}

bool MarsSetKey(MarsContext& context, const void* key, size_t length) {
    if (!key || length % 4 != 0 || length < 16 || length > 156) return false;
    const auto* bytes = static_cast<const uint8_t*>(key);
    uint32_t n = uint32_t(length / 4);
    uint32_t k[39];
    for (uint32_t i = 0; i < n; ++i) k[i] = LoadLe32(bytes + 4 * i);

    uint32_t T[47];
    for (int i = 0; i < 7; ++i) T[i] = kMarsSBox[i];
    for (uint32_t i = 0; i < 39; ++i) T[i + 7] = Rotl(T[i] ^ T[i + 5], 3) ^ k[i % n] ^ i;
    T[46] = n;
    // Seven stirring passes over the 40 words T[7..46] as a ring, word 7 last (its previous word
    // is word 46); the seven S-box words T[0..6] are never stirred.
    for (int pass = 0; pass < 7; ++pass) {
        for (int i = 8; i < 47; ++i) T[i] = Rotl(T[i] + kMarsSBox[T[i - 1] & 511], 9);
        T[7] = Rotl(T[7] + kMarsSBox[T[46] & 511], 9);
    }
    for (int i = 0; i < 40; ++i) context.K[(i * 7) % 40] = T[i + 7];
    MarsFixMultiplicationKeys(context.K);
    return true;
}

void MarsEncryptBlock(const MarsContext& context, const uint8_t in[16], uint8_t out[16]) {
    const uint32_t* K = context.K;
    uint32_t D[4];
    for (int i = 0; i < 4; ++i) D[i] = LoadLe32(in + 4 * i) + K[i];

    for (int i = 0; i < 8; ++i) {
        D[1] ^= S0(D[0]);
        D[1] += S1(D[0] >> 8);
        D[2] += S0(D[0] >> 16);
        D[3] ^= S1(D[0] >> 24);
        D[0] = Rotr(D[0], 24);
        if (i == 0 || i == 4) D[0] += D[3];
        if (i == 1 || i == 5) D[0] += D[1];
        RotateWords(D);
    }

    for (int i = 0; i < 16; ++i) {
        EOut e = E(D[0], K[2 * i + 4], K[2 * i + 5]);
        D[0] = Rotl(D[0], 13);
        D[2] += e.M;
        if (i < 8) {
            D[1] += e.L;
            D[3] ^= e.R;
        } else {
            D[3] += e.L;
            D[1] ^= e.R;
        }
        RotateWords(D);
    }

    for (int i = 0; i < 8; ++i) {
        if (i == 2 || i == 6) D[0] -= D[3];
        if (i == 3 || i == 7) D[0] -= D[1];
        D[1] ^= S1(D[0]);
        D[2] -= S0(D[0] >> 24);
        D[3] -= S1(D[0] >> 16);
        D[3] ^= S0(D[0] >> 8);
        D[0] = Rotl(D[0], 24);
        RotateWords(D);
    }

    for (int i = 0; i < 4; ++i) StoreLe32(out + 4 * i, D[i] - K[36 + i]);
}

void MarsDecryptBlock(const MarsContext& context, const uint8_t in[16], uint8_t out[16]) {
    const uint32_t* K = context.K;
    uint32_t D[4];
    for (int i = 0; i < 4; ++i) D[i] = LoadLe32(in + 4 * i) + K[36 + i];

    for (int i = 7; i >= 0; --i) {
        UnrotateWords(D);
        D[0] = Rotr(D[0], 24);
        D[3] ^= S0(D[0] >> 8);
        D[3] += S1(D[0] >> 16);
        D[2] += S0(D[0] >> 24);
        D[1] ^= S1(D[0]);
        if (i == 3 || i == 7) D[0] += D[1];
        if (i == 2 || i == 6) D[0] += D[3];
    }

    for (int i = 15; i >= 0; --i) {
        UnrotateWords(D);
        D[0] = Rotr(D[0], 13);
        EOut e = E(D[0], K[2 * i + 4], K[2 * i + 5]);
        D[2] -= e.M;
        if (i < 8) {
            D[1] -= e.L;
            D[3] ^= e.R;
        } else {
            D[3] -= e.L;
            D[1] ^= e.R;
        }
    }

    for (int i = 7; i >= 0; --i) {
        UnrotateWords(D);
        if (i == 1 || i == 5) D[0] -= D[1];
        if (i == 0 || i == 4) D[0] -= D[3];
        D[0] = Rotl(D[0], 24);
        D[3] ^= S1(D[0] >> 24);
        D[2] -= S0(D[0] >> 16);
        D[1] -= S1(D[0] >> 8);
        D[1] ^= S0(D[0]);
    }

    for (int i = 0; i < 4; ++i) StoreLe32(out + 4 * i, D[i] - K[i]);
}
