// MARS with the key schedule of its first publication (the 47-word temporary array): 128-bit
// blocks, words little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

extern const uint32_t kMarsSBox[512];

struct MarsContext {
    uint32_t K[40];
};

// Keys of 4 to 39 whole 32-bit words (16 to 156 bytes, a multiple of 4); false otherwise.
bool MarsSetKey(MarsContext& context, const void* key, size_t length);
void MarsEncryptBlock(const MarsContext& context, const uint8_t in[16], uint8_t out[16]);
void MarsDecryptBlock(const MarsContext& context, const uint8_t in[16], uint8_t out[16]);

// The run-breaking fix of the multiplication keys K[5], K[7] .. K[35] in place, as first
// published: the table word is rotated by the low five bits of K[i + 3]. Exposed for tests.
void MarsFixMultiplicationKeys(uint32_t K[40]);
