"""A Mach-O file as macOS's loader reads it: its slices (one per
architecture, inside a universal file or alone), and in each the libraries
it loads, its run paths, the oldest macOS it claims, its undefined symbols
with the library each is bound to, and its code signature.

Layouts and constants from Apple's published headers (mach-o/loader.h,
mach-o/nlist.h, mach-o/fat.h) and, for the signature, from the open-source
codesigning headers (cs_blobs.h in xnu).
"""

import hashlib
import struct
from dataclasses import dataclass, field

FAT_MAGIC = 0xCAFEBABE
FAT_MAGIC_64 = 0xCAFEBABF
MH_MAGIC_64 = 0xFEEDFACF
MH_TWOLEVEL = 0x80
ARCHITECTURES = {0x0100000C: "arm64", 0x01000007: "x86_64"}

LC_REQ_DYLD = 0x80000000
LC_SYMTAB = 0x2
LC_LOAD_DYLIB = 0xC
LC_VERSION_MIN_MACOSX = 0x24
LC_CODE_SIGNATURE = 0x1D
LC_LAZY_LOAD_DYLIB = 0x20
LC_LOAD_WEAK_DYLIB = 0x18 | LC_REQ_DYLD
LC_RPATH = 0x1C | LC_REQ_DYLD
LC_REEXPORT_DYLIB = 0x1F | LC_REQ_DYLD
LC_LOAD_UPWARD_DYLIB = 0x23 | LC_REQ_DYLD
LC_BUILD_VERSION = 0x32
# Every command that adds a library, in the order that numbers them for the
# two-level namespace (ordinal 1 is the first).
DYLIB_COMMANDS = (LC_LOAD_DYLIB, LC_LOAD_WEAK_DYLIB, LC_REEXPORT_DYLIB, LC_LAZY_LOAD_DYLIB, LC_LOAD_UPWARD_DYLIB)
PLATFORM_MACOS = 1

N_STAB = 0xE0
N_TYPE = 0x0E
N_EXT = 0x01
N_UNDF = 0x0
# Library ordinals that name no library.
SELF_LIBRARY_ORDINAL = 0
DYNAMIC_LOOKUP_ORDINAL = 0xFE
EXECUTABLE_ORDINAL = 0xFF

CSMAGIC_EMBEDDED_SIGNATURE = 0xFADE0CC0
CSMAGIC_CODEDIRECTORY = 0xFADE0C02
CS_ADHOC = 0x2
CS_LINKER_SIGNED = 0x20000
CS_HASHTYPE_SHA256 = 2


class MachOError(Exception):
    """The file is not a Mach-O file this reader understands."""


@dataclass
class Slice:
    arch: str
    data: bytes  # the slice alone: its offsets count from here
    flags: int = 0
    libraries: list = field(default_factory=list)  # install names, ordinal 1 first
    rpaths: list = field(default_factory=list)
    platform: int | None = None
    minos: str | None = None  # "13.0"
    undefined: list = field(default_factory=list)  # (symbol, library ordinal)
    code_signature: tuple | None = None  # (offset, size)

    def bound_library(self, ordinal):
        """The install name an undefined symbol's ordinal names, or None."""
        if 1 <= ordinal <= len(self.libraries):
            return self.libraries[ordinal - 1]
        return None


def read_slices(path):
    """Every slice of the file at `path`, in the order the file holds them."""
    with open(path, "rb") as stream:
        data = stream.read()
    if len(data) < 8:
        raise MachOError(f"{path}: too short for a Mach-O file")
    magic = struct.unpack_from(">I", data)[0]
    if magic in (FAT_MAGIC, FAT_MAGIC_64):
        count = struct.unpack_from(">I", data, 4)[0]
        slices = []
        for index in range(count):
            if magic == FAT_MAGIC:
                cputype, _, offset, size, _ = struct.unpack_from(">iiIII", data, 8 + 20 * index)
            else:
                cputype, _, offset, size, _, _ = struct.unpack_from(">iiQQII", data, 8 + 32 * index)
            slices.append(read_slice(path, data[offset:offset + size]))
        return slices
    return [read_slice(path, data)]


def read_slice(path, data):
    magic, cputype, _, _, ncmds, _, flags, _ = struct.unpack_from("<IiiIIIII", data)
    if magic != MH_MAGIC_64:
        raise MachOError(f"{path}: not a 64-bit Mach-O file (magic {magic:#x})")
    arch = ARCHITECTURES.get(cputype & 0xFFFFFFFF, f"cpu type {cputype:#x}")
    piece = Slice(arch=arch, data=data, flags=flags)
    symtab = None
    offset = 32
    for _ in range(ncmds):
        cmd, cmdsize = struct.unpack_from("<II", data, offset)
        if cmd in DYLIB_COMMANDS:
            piece.libraries.append(command_string(data, offset, cmdsize))
        elif cmd == LC_RPATH:
            piece.rpaths.append(command_string(data, offset, cmdsize))
        elif cmd == LC_BUILD_VERSION:
            piece.platform, minos = struct.unpack_from("<II", data, offset + 8)
            piece.minos = version_text(minos)
        elif cmd == LC_VERSION_MIN_MACOSX:
            piece.platform = PLATFORM_MACOS
            piece.minos = version_text(struct.unpack_from("<I", data, offset + 8)[0])
        elif cmd == LC_SYMTAB:
            symtab = struct.unpack_from("<IIII", data, offset + 8)
        elif cmd == LC_CODE_SIGNATURE:
            piece.code_signature = struct.unpack_from("<II", data, offset + 8)
        offset += cmdsize
    if symtab:
        piece.undefined = undefined_symbols(data, *symtab)
    return piece


def command_string(data, offset, cmdsize):
    # dylib_command and rpath_command both begin their string's offset
    # right after cmd and cmdsize.
    start = offset + struct.unpack_from("<I", data, offset + 8)[0]
    end = data.index(b"\0", start, offset + cmdsize)
    return data[start:end].decode()


def version_text(packed):
    """xxxx.yy.zz nibbles as macOS writes them: 13.0, or 13.0.1."""
    major, minor, patch = packed >> 16, (packed >> 8) & 0xFF, packed & 0xFF
    return f"{major}.{minor}.{patch}" if patch else f"{major}.{minor}"


def undefined_symbols(data, symoff, nsyms, stroff, strsize):
    """(name, library ordinal) of every undefined external symbol."""
    found = []
    for index in range(nsyms):
        strx, ntype, _, desc, value = struct.unpack_from("<IBBHQ", data, symoff + 16 * index)
        if ntype & N_STAB or not ntype & N_EXT or ntype & N_TYPE != N_UNDF or value != 0:
            continue
        end = data.index(b"\0", stroff + strx, stroff + strsize)
        found.append((data[stroff + strx:end].decode(), (desc >> 8) & 0xFF))
    return found


def verify_signature(piece):
    """Checks the slice's code signature as the kernel checks its pages:
    returns (pages, problem), problem None when every page hash matches."""
    if piece.code_signature is None:
        return 0, "no code signature"
    offset, size = piece.code_signature
    blob = piece.data[offset:offset + size]
    magic, _, count = struct.unpack_from(">III", blob)
    if magic != CSMAGIC_EMBEDDED_SIGNATURE:
        return 0, f"the signature's magic is {magic:#x}, not an embedded signature"
    directory = None
    for index in range(count):
        _, start = struct.unpack_from(">II", blob, 12 + 8 * index)
        if struct.unpack_from(">I", blob, start)[0] == CSMAGIC_CODEDIRECTORY:
            directory = start
            break
    if directory is None:
        return 0, "the signature has no code directory"
    (_, _, _, flags, hash_offset, _, _, slots, code_limit, hash_size, hash_type, _,
     page_shift) = struct.unpack_from(">IIIIIIIIIBBBB", blob, directory)
    if not flags & CS_ADHOC or not flags & CS_LINKER_SIGNED:
        return 0, f"not the linker's ad-hoc signature (flags {flags:#x})"
    if hash_type != CS_HASHTYPE_SHA256 or hash_size != 32:
        return 0, f"hash type {hash_type} of {hash_size} bytes, not SHA-256"
    if code_limit != offset:
        return 0, f"the signature covers {code_limit} bytes, the code ends at {offset}"
    page = 1 << page_shift
    if slots != (code_limit + page - 1) // page:
        return 0, f"{slots} page hashes for {code_limit} bytes in pages of {page}"
    for index in range(slots):
        start = directory + hash_offset + index * hash_size
        expected = blob[start:start + hash_size]
        actual = hashlib.sha256(piece.data[index * page:min((index + 1) * page, code_limit)]).digest()
        if actual != expected:
            return slots, f"page {index} (bytes {index * page} to {min((index + 1) * page, code_limit)}) " \
                          f"does not match its hash"
    return slots, None
