"""The checks of scripts/check-macos-link on what it linked: a slice's
libraries, run paths, deployment target, symbol bindings and signature, and
the icon's sizes; each says what it found, as a line naming the program and
its architecture.
"""

import struct

import macho_file

SYSTEM_LIBRARY_FOLDERS = ("/System/Library/", "/usr/lib/")
# The .icns elements of each pixel size (Apple's icon family types).
ICNS_SIZES = {b"is32": 16, b"ic04": 16, b"ic11": 32, b"il32": 32, b"ic05": 32, b"ih32": 48, b"ic12": 64,
              b"it32": 128, b"ic07": 128, b"ic13": 256, b"ic08": 256, b"ic14": 512, b"ic09": 512,
              b"ic10": 1024}


def check_slice(label, piece, stubs, deployment_target):
    """The findings about one slice, and its count of undefined symbols."""
    findings = []
    where = f"{label} ({piece.arch})"
    if piece.minos is None:
        findings.append(f"{where}: no LC_BUILD_VERSION: it names no oldest macOS")
    elif piece.platform != macho_file.PLATFORM_MACOS:
        findings.append(f"{where}: LC_BUILD_VERSION names platform {piece.platform}, not macOS")
    elif piece.minos != deployment_target:
        findings.append(f"{where}: LC_BUILD_VERSION minos is {piece.minos}, not the deployment target "
                        f"{deployment_target}")
    for library in piece.libraries:
        if not library.startswith(SYSTEM_LIBRARY_FOLDERS):
            findings.append(f"{where}: loads {library}, which is not the system's: a Mac without it "
                            f"cannot open the program")
    for rpath in piece.rpaths:
        findings.append(f"{where}: has the run path (LC_RPATH) {rpath}")
    if not piece.flags & macho_file.MH_TWOLEVEL:
        findings.append(f"{where}: not linked for the two-level namespace: its symbols name no library")
        return findings, len(piece.undefined)
    target = f"{piece.arch}-macos"
    for library in piece.libraries:
        if library.startswith(SYSTEM_LIBRARY_FOLDERS) and stubs.document(library) is None:
            findings.append(f"{where}: loads {library}, which no stub of the SDK declares")
        for parent, absent in stubs.missing_reexports(library, target):
            findings.append(f"{where}: {parent} re-exports {absent}, which no stub declares")
    unexported = []
    for symbol, ordinal in piece.undefined:
        library = piece.bound_library(ordinal)
        if library is None:
            how = {macho_file.DYNAMIC_LOOKUP_ORDINAL: "left to be looked up at run time (dynamic lookup)",
                   macho_file.EXECUTABLE_ORDINAL: "bound to the main executable",
                   macho_file.SELF_LIBRARY_ORDINAL: "bound to itself"}.get(ordinal, f"bound to ordinal {ordinal}")
            unexported.append(f"{symbol} is {how}, not to a library whose stub exports it")
            continue
        exports = stubs.exports(library, target, deployment_target)
        if exports is None:
            unexported.append(f"{symbol} is bound to {library}, which no stub declares")
        elif symbol not in exports:
            unexported.append(f"{symbol} is bound to {library}, which does not export it for {target}")
    shown = 20
    findings += [f"{where}: {line}" for line in unexported[:shown]]
    if len(unexported) > shown:
        findings.append(f"{where}: and {len(unexported) - shown} more symbols no stub exports")
    return findings, len(piece.undefined)


def check_signature(label, piece):
    pages, problem = macho_file.verify_signature(piece)
    if problem:
        return pages, [f"{label} ({piece.arch}): the linker's ad-hoc signature: {problem}"]
    return pages, []


def png_size(path):
    """The width of a PNG image, None when the file is not one."""
    data = path.read_bytes()[:24]
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">I", data[16:20])[0]


def icns_sizes(path):
    """The pixel sizes of an .icns file's images, by their element types."""
    data = path.read_bytes()
    if data[:4] != b"icns":
        return None
    sizes, offset = set(), 8
    while offset + 8 <= len(data):
        kind, length = data[offset:offset + 4], struct.unpack_from(">I", data, offset + 4)[0]
        if kind in ICNS_SIZES:
            sizes.add(ICNS_SIZES[kind])
        offset += max(length, 8)
    return sizes
