// The CPUID instruction, read one leaf at a time: the device fingerprint's processor brand and
// the processor identification share this reader. Elsewhere than x86 every leaf is missing.
#pragma once
#include <cstdint>
#include <string>

struct CpuidRegisters {
    uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

// True on x86 and x86-64 (the instruction exists); false and zeros elsewhere. A leaf above the
// highest one of its range reads whatever the processor answers: callers check the range first.
bool CpuidLeaf(uint32_t leaf, uint32_t subleaf, CpuidRegisters& out);
// The highest basic leaf (leaf 0's eax) and the highest extended leaf (leaf 0x80000000's eax);
// 0 when the instruction is missing.
uint32_t CpuidHighestLeaf();
uint32_t CpuidHighestExtendedLeaf();
// The 48 bytes of leaves 0x80000002 to 0x80000004 in register order (eax, ebx, ecx, edx) up to
// the first zero byte, untrimmed; empty when the highest extended leaf is below 0x80000004.
std::string CpuidBrandString();
