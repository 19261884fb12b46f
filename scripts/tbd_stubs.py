"""Apple's text-based library stubs (.tbd, TAPI's YAML, version 4): which
library each file stands for, and what a library exports for one target,
following the libraries it re-exports.

A .tbd file holds one YAML document per library: the first is the library
the file stands for, the others are libraries it carries inline (libSystem
carries its libsystem_* ones). Symbols are written as the linker sees them
(_CFRelease); Objective-C classes, exception types and instance variables by
their bare names, from which the linker makes its own symbols.
"""

import re
from pathlib import Path

import yaml

# The first document's install name, read without parsing the whole file
# (AppKit's is most of a megabyte): its top-level key.
INSTALL_NAME = re.compile(r"^install-name:\s*'?([^'\n]+?)'?\s*$", re.MULTILINE)


class StubError(Exception):
    """A stub that cannot be read as TAPI's YAML."""


class _TbdLoader(yaml.CSafeLoader if hasattr(yaml, "CSafeLoader") else yaml.SafeLoader):
    """Reads the !tapi-tbd document tag as a plain mapping."""


_TbdLoader.add_multi_constructor("!", lambda loader, _, node: loader.construct_mapping(node, deep=True))


def first_install_name(path):
    """The install name of the library the file at `path` stands for."""
    text = Path(path).read_text(errors="replace")
    end = text.find("\n---", 4)
    match = INSTALL_NAME.search(text, 0, end if end >= 0 else len(text))
    if not match:
        raise StubError(f"{path}: no install-name in its first document")
    return match.group(1)


def read_documents(path):
    try:
        return [d for d in yaml.load_all(Path(path).read_text(), Loader=_TbdLoader) if d]
    except yaml.YAMLError as error:
        raise StubError(f"{path}: not TAPI's YAML: {error}") from error


def _for_target(sections, target):
    return [s for s in sections or () if target in s.get("targets", ())]


def document_exports(document, target, deployment_target):
    """The symbols one document exports for `target` (arm64-macos), as the
    linker applies $ld$hide$ and $ld$add$ at `deployment_target` (13.0)."""
    symbols = set()
    for section in _for_target(document.get("exports"), target) + _for_target(document.get("reexports"), target):
        symbols.update(section.get("symbols", ()))
        symbols.update(section.get("weak-symbols", ()))
        symbols.update(section.get("thread-local-symbols", ()))
        for name in section.get("objc-classes", ()):
            symbols.update((f"_OBJC_CLASS_$_{name}", f"_OBJC_METACLASS_$_{name}"))
        symbols.update(f"_OBJC_EHTYPE_$_{name}" for name in section.get("objc-eh-types", ()))
        symbols.update(f"_OBJC_IVAR_$_{name}" for name in section.get("objc-ivars", ()))
    hidden = f"$ld$hide$os{deployment_target}$"
    added = f"$ld$add$os{deployment_target}$"
    symbols -= {s[len(hidden):] for s in symbols if s.startswith(hidden)}
    symbols |= {s[len(added):] for s in symbols if s.startswith(added)}
    return symbols


class Stubs:
    """The stubs of an SDK: each install name mapped to the file whose first
    document declares it (the first file given wins), every document read
    only when a library it holds is asked about."""

    def __init__(self, files):
        self.files = {}
        for path in files:
            self.files.setdefault(first_install_name(path), Path(path))
        self._documents = {}
        self._read = set()
        self._exports = {}

    def document(self, install_name):
        """The document of a library: its own file's first, or one carried
        inline by a file already read (libSystem's, say)."""
        if install_name not in self._documents and install_name in self.files:
            self._read_file(self.files[install_name])
        return self._documents.get(install_name)

    def _read_file(self, path):
        if path in self._read:
            return
        self._read.add(path)
        for document in read_documents(path):
            self._documents.setdefault(document.get("install-name"), document)

    def exports(self, install_name, target, deployment_target):
        """What the library exports for the target, its re-exported libraries'
        exports included; None when no stub declares the library."""
        key = (install_name, target, deployment_target)
        if key not in self._exports:
            document = self.document(install_name)
            if document is None:
                return None
            self._exports[key] = set()  # a re-export cycle ends here
            symbols = document_exports(document, target, deployment_target)
            for section in _for_target(document.get("reexported-libraries"), target):
                for library in section.get("libraries", ()):
                    symbols |= self.exports(library, target, deployment_target) or set()
            self._exports[key] = symbols
        return self._exports[key]

    def missing_reexports(self, install_name, target):
        """The libraries the library re-exports, at any depth, that no stub
        declares, with the library that re-exports each."""
        missing, seen, pending = [], set(), [(install_name, None)]
        while pending:
            name, parent = pending.pop()
            if name in seen:
                continue
            seen.add(name)
            document = self.document(name)
            if document is None:
                if parent is not None:
                    missing.append((parent, name))
                continue
            for section in _for_target(document.get("reexported-libraries"), target):
                pending.extend((library, name) for library in section.get("libraries", ()))
        return missing
