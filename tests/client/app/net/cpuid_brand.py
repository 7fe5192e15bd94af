#!/usr/bin/env python3
"""Prints the processor brand of CPUID leaves 0x80000002..4 (trimmed), read by a few bytes of
x86-64 machine code run through ctypes: an outside reading of the same instruction."""
import ctypes
import mmap
import struct

CODE = bytes([
    0x53,              # push rbx
    0x89, 0xF8,        # mov eax, edi
    0x31, 0xC9,        # xor ecx, ecx
    0x0F, 0xA2,        # cpuid
    0x89, 0x06,        # mov [rsi], eax
    0x89, 0x5E, 0x04,  # mov [rsi+4], ebx
    0x89, 0x4E, 0x08,  # mov [rsi+8], ecx
    0x89, 0x56, 0x0C,  # mov [rsi+12], edx
    0x5B,              # pop rbx
    0xC3,              # ret
])

page = mmap.mmap(-1, 4096, prot=mmap.PROT_READ | mmap.PROT_WRITE | mmap.PROT_EXEC)
page.write(CODE)
cpuid = ctypes.CFUNCTYPE(None, ctypes.c_uint32, ctypes.c_void_p)(ctypes.addressof(ctypes.c_char.from_buffer(page)))
regs = (ctypes.c_uint32 * 4)()
cpuid(0x80000000, ctypes.addressof(regs))
if regs[0] < 0x80000004:
    print('')
else:
    brand = b''
    for leaf in (0x80000002, 0x80000003, 0x80000004):
        cpuid(leaf, ctypes.addressof(regs))
        brand += struct.pack('<4I', *regs)
    print(brand.split(b'\0')[0].decode('latin-1').strip(' \t\r\n'))
