// CPUID through the compiler's <cpuid.h> on x86; nothing elsewhere.
#include "engine/util/cpuid.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#define VEYRUN_HAVE_CPUID 1
#endif

bool CpuidLeaf(uint32_t leaf, uint32_t subleaf, CpuidRegisters& out) {
    out = {};
#ifdef VEYRUN_HAVE_CPUID
    unsigned a = 0, b = 0, c = 0, d = 0;
    __cpuid_count(leaf, subleaf, a, b, c, d);
    out = {a, b, c, d};
    return true;
#else
    (void)leaf;
    (void)subleaf;
    return false;
#endif
}

uint32_t CpuidHighestLeaf() {
    CpuidRegisters r;
    return CpuidLeaf(0, 0, r) ? r.eax : 0;
}

uint32_t CpuidHighestExtendedLeaf() {
    CpuidRegisters r;
    if (!CpuidLeaf(0x80000000u, 0, r)) return 0;
    return (r.eax & 0x80000000u) ? r.eax : 0;
}

std::string CpuidBrandString() {
    if (CpuidHighestExtendedLeaf() < 0x80000004u) return {};
    char bytes[48];
    for (uint32_t i = 0; i < 3; ++i) {
        CpuidRegisters r;
        CpuidLeaf(0x80000002u + i, 0, r);
        const uint32_t words[4] = {r.eax, r.ebx, r.ecx, r.edx};
        for (int w = 0; w < 4; ++w)
            for (int b = 0; b < 4; ++b) bytes[16 * i + 4 * w + b] = static_cast<char>(words[w] >> (8 * b));
    }
    size_t n = 0;
    while (n < sizeof bytes && bytes[n]) ++n;
    return std::string(bytes, n);
}
