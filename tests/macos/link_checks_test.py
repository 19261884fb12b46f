"""The link check's reading of Mach-O files and of .tbd stubs, on programs
linked here with ld64.lld against small stubs of this test's own: no SDK.

A fault the check must name is linked into a fixture program, and the
check must name it; the clean program must pass. Needs clang-19,
ld64.lld-19 and llvm-lipo-19, and exits 77 (skipped) without them.

  link_checks_test.py
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

sys.dont_write_bytecode = True
sys.path.insert(0, str(Path(__file__).resolve().parent.parent.parent / "scripts"))
import link_checks  # noqa: E402
import macho_file  # noqa: E402
import tbd_stubs  # noqa: E402

TOOLS = ("clang-19", "ld64.lld-19", "llvm-lipo-19")
DEPLOYMENT_TARGET = "13.0"

# A library that re-exports another, carried inline as its second document,
# as libSystem carries its parts, and a second library beside it.
FIXTURE_STUB = """\
--- !tapi-tbd
tbd-version:     4
targets:         [ arm64-macos, x86_64-macos ]
install-name:    '/usr/lib/libfixture.dylib'
reexported-libraries:
  - targets:         [ arm64-macos, x86_64-macos ]
    libraries:       [ '/System/Library/PrivateFrameworks/FixtureInner.framework/Versions/A/FixtureInner' ]
exports:
  - targets:         [ arm64-macos, x86_64-macos ]
    symbols:         [ {fixture_symbols} ]
--- !tapi-tbd
tbd-version:     4
targets:         [ arm64-macos, x86_64-macos ]
install-name:    '/System/Library/PrivateFrameworks/FixtureInner.framework/Versions/A/FixtureInner'
exports:
  - targets:         [ arm64-macos, x86_64-macos ]
    symbols:         [ {inner_symbols} ]
...
"""
OTHER_STUB = """\
--- !tapi-tbd
tbd-version:     4
targets:         [ arm64-macos, x86_64-macos ]
install-name:    '{install_name}'
exports:
  - targets:         [ arm64-macos, x86_64-macos ]
    symbols:         [ {symbols} ]
...
"""
PROGRAM = """\
void fixture_call(void);
void inner_call(void);
void other_call(void);
int main(void) {
    fixture_call();
    inner_call();
    other_call();
    return 0;
}
"""
# What the linker needs for lazy binding, which libSystem exports on a Mac.
BINDER = "dyld_stub_binder"


def write_stubs(folder, fixture=("_fixture_call", BINDER), inner=("_inner_call",), other=("_other_call",),
                other_name="/usr/lib/libother.dylib"):
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "libfixture.tbd").write_text(FIXTURE_STUB.format(
        fixture_symbols=", ".join(f"'{s}'" for s in fixture), inner_symbols=", ".join(f"'{s}'" for s in inner)))
    (folder / "libother.tbd").write_text(OTHER_STUB.format(
        install_name=other_name, symbols=", ".join(f"'{s}'" for s in other)))
    return tbd_stubs.Stubs([folder / "libfixture.tbd", folder / "libother.tbd"])


class LinkedFixtures(unittest.TestCase):
    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="link-checks-"))
        self.addCleanup(shutil.rmtree, self.folder)
        self.stubs = write_stubs(self.folder / "stubs")
        (self.folder / "program.c").write_text(PROGRAM)

    def link(self, arch, *options, target=DEPLOYMENT_TARGET, source="program.c", stubs="stubs"):
        output = self.folder / f"program-{arch}-{len(list(self.folder.iterdir()))}"
        # As the link check links (scripts/check-macos-link): ld64.lld, told
        # that it may take -platform_version, and none of the host's folders.
        environment = {k: v for k, v in os.environ.items() if k != "LIBRARY_PATH"}
        subprocess.run(["clang-19", f"--target={arch}-apple-macos{target}", "-nostdlib", "--ld-path=ld64.lld-19",
                        "-mlinker-version=711", self.folder / source, self.folder / stubs / "libfixture.tbd",
                        self.folder / stubs / "libother.tbd", *options, "-o", output], check=True, env=environment)
        return output

    def findings(self, path, stubs=None):
        found = []
        for piece in macho_file.read_slices(path):
            found += link_checks.check_slice("program", piece, stubs or self.stubs, DEPLOYMENT_TARGET)[0]
        return found

    def test_a_clean_program_passes_on_both_architectures(self):
        for arch in ("arm64", "x86_64"):
            with self.subTest(arch=arch):
                (piece,) = macho_file.read_slices(self.link(arch))
                self.assertEqual(piece.arch, arch)
                self.assertEqual(piece.minos, DEPLOYMENT_TARGET)
                self.assertEqual(piece.libraries, ["/usr/lib/libfixture.dylib", "/usr/lib/libother.dylib"])
                names = {symbol for symbol, _ in piece.undefined}
                self.assertTrue({"_fixture_call", "_inner_call", "_other_call"} <= names, names)
                found, count = link_checks.check_slice("program", piece, self.stubs, DEPLOYMENT_TARGET)
                self.assertEqual(found, [])
                self.assertEqual(count, len(piece.undefined))

    def test_each_symbol_is_looked_up_in_the_library_its_ordinal_names(self):
        # The program as linked, read against stubs in which the symbols
        # moved: each must be named, bound where the linker bound it.
        program = self.link("arm64")
        cases = [
            ("another library exports it", dict(fixture=("_fixture_call", "_other_call", BINDER), other=("_x",)),
             "_other_call is bound to /usr/lib/libother.dylib, which does not export it for arm64-macos"),
            ("the re-exported library lacks it", dict(inner=("_x",)),
             "_inner_call is bound to /usr/lib/libfixture.dylib, which does not export it for arm64-macos"),
            ("hidden at the deployment target", dict(fixture=("_fixture_call", f"$ld$hide$os{DEPLOYMENT_TARGET}$"
                                                              "_fixture_call", BINDER)),
             "_fixture_call is bound to /usr/lib/libfixture.dylib, which does not export it for arm64-macos"),
        ]
        for name, moved, expected in cases:
            with self.subTest(name):
                stubs = write_stubs(self.folder / name.replace(" ", "-"), **moved)
                self.assertEqual(self.findings(program, stubs), [f"program (arm64): {expected}"])

    def test_a_symbol_left_to_dynamic_lookup_is_named(self):
        (self.folder / "lookup.c").write_text(PROGRAM.replace("other_call();", "other_call(); nowhere_call();")
                                              .replace("int main", "void nowhere_call(void);\nint main"))
        found = self.findings(self.link("arm64", "-Wl,-U,_nowhere_call", source="lookup.c"))
        self.assertEqual(found, ["program (arm64): _nowhere_call is left to be looked up at run time "
                                 "(dynamic lookup), not to a library whose stub exports it"])

    def test_run_paths_foreign_libraries_and_another_minimum_are_named(self):
        homebrew = write_stubs(self.folder / "homebrew", other_name="/opt/homebrew/opt/icu4c/lib/libicuuc.74.dylib")
        cases = [
            ("a run path", dict(options=("-Wl,-rpath,/opt/homebrew/lib",)), self.stubs,
             "has the run path (LC_RPATH) /opt/homebrew/lib"),
            ("a library outside the system", dict(stubs="homebrew"), homebrew,
             "loads /opt/homebrew/opt/icu4c/lib/libicuuc.74.dylib, which is not the system's: "
             "a Mac without it cannot open the program"),
            ("a newer minimum", dict(target="14.0"), self.stubs,
             f"LC_BUILD_VERSION minos is 14.0, not the deployment target {DEPLOYMENT_TARGET}"),
        ]
        for name, how, stubs, expected in cases:
            with self.subTest(name):
                program = self.link("arm64", *how.get("options", ()), target=how.get("target", DEPLOYMENT_TARGET),
                                    stubs=how.get("stubs", "stubs"))
                self.assertEqual(self.findings(program, stubs), [f"program (arm64): {expected}"])

    def test_the_signature_of_each_arm64_slice_of_a_universal_file_is_hashed_again(self):
        universal = self.folder / "universal"
        subprocess.run(["llvm-lipo-19", "-create", self.link("arm64"), self.link("x86_64"), "-output", universal],
                       check=True)
        slices = {piece.arch: piece for piece in macho_file.read_slices(universal)}
        self.assertEqual(sorted(slices), ["arm64", "x86_64"])
        pages, problem = macho_file.verify_signature(slices["arm64"])
        self.assertIsNone(problem)
        self.assertGreater(pages, 0)
        self.assertEqual(macho_file.verify_signature(slices["x86_64"]), (0, "no code signature"))

        # One bit changed in the arm64 slice, where the universal file has
        # it: the last byte the signature covers, so that the slice still
        # reads. The slice's offsets count from its own start.
        arm64 = slices["arm64"]
        covered, _ = arm64.code_signature
        data = bytearray(universal.read_bytes())
        data[bytes(data).index(arm64.data) + covered - 1] ^= 1
        universal.write_bytes(data)
        changed = next(p for p in macho_file.read_slices(universal) if p.arch == "arm64")
        _, problem = macho_file.verify_signature(changed)
        self.assertRegex(problem or "", rf"^page {pages - 1} \(bytes [0-9]+ to {covered}\) does not match its hash$")

    def test_a_program_the_linker_did_not_sign_is_named(self):
        (piece,) = macho_file.read_slices(self.link("arm64", "-Wl,-no_adhoc_codesign"))
        self.assertEqual(link_checks.check_signature("program", piece),
                         (0, ["program (arm64): the linker's ad-hoc signature: no code signature"]))


class IconSizes(unittest.TestCase):
    def test_sizes_are_read_from_the_element_types(self):
        def element(kind, payload=b"\0" * 4):
            return kind + (8 + len(payload)).to_bytes(4, "big") + payload

        body = element(b"is32") + element(b"s8mk") + element(b"ic12") + element(b"ic10") + element(b"TOC ")
        with tempfile.TemporaryDirectory() as folder:
            icns = Path(folder) / "icon.icns"
            icns.write_bytes(b"icns" + (8 + len(body)).to_bytes(4, "big") + body)
            self.assertEqual(link_checks.icns_sizes(icns), {16, 64, 1024})
            icns.write_bytes(b"\x89PNG\r\n\x1a\n")
            self.assertIsNone(link_checks.icns_sizes(icns))


class Stubs(unittest.TestCase):
    def test_objective_c_classes_and_a_deployment_target_addition_are_exports(self):
        document = {"install-name": "/usr/lib/libx.dylib", "exports": [
            {"targets": ["arm64-macos"], "symbols": ["$ld$add$os13.0$_added", "_plain"],
             "objc-classes": ["Fixture"], "objc-ivars": ["Fixture._ivar"]},
            {"targets": ["x86_64-macos"], "symbols": ["_intel_only"]}]}
        self.assertEqual(tbd_stubs.document_exports(document, "arm64-macos", "13.0") - {"$ld$add$os13.0$_added"},
                         {"_added", "_plain", "_OBJC_CLASS_$_Fixture", "_OBJC_METACLASS_$_Fixture",
                          "_OBJC_IVAR_$_Fixture._ivar"})
        self.assertNotIn("_added", tbd_stubs.document_exports(document, "arm64-macos", "14.0"))

    def test_each_install_name_maps_to_the_file_whose_first_document_declares_it(self):
        with tempfile.TemporaryDirectory() as folder:
            stubs = write_stubs(Path(folder))
            self.assertEqual({name: path.name for name, path in stubs.files.items()},
                             {"/usr/lib/libfixture.dylib": "libfixture.tbd", "/usr/lib/libother.dylib": "libother.tbd"})
            # The inline document is found through the file that carries it.
            self.assertIn("_inner_call", stubs.exports("/usr/lib/libfixture.dylib", "arm64-macos", "13.0"))
            self.assertEqual(stubs.missing_reexports("/usr/lib/libfixture.dylib", "arm64-macos"), [])


if __name__ == "__main__":
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print(f"link_checks_test: skipped: {', '.join(missing)} not found")
        sys.exit(77)
    unittest.main(argv=sys.argv[:1] + ["-v"])
