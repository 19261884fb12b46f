#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Each seed is spelled out in the target's input grammar (see the comment at
the top of each target), so that the fuzzer starts from inputs that reach
its interesting paths instead of having to find them. Run it again after
changing a grammar; it rewrites every seed it knows and nothing else.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(bytes(data))


# ---- property_rules_fuzzer ------------------------------------------------
MANUFACTURER, PRODUCT, TRANSPORT, USAGE_PAGE, USAGE = range(5)
EXTRA = 10  # first of the keys the rules ignore
UTF8, UTF16, INTEGER, FLOATING, BOOLEAN, DATA, ARRAY, DICTIONARY = range(8)
# Fragment, space and letter indices, as in the target's tables.
F_MAKER, F_MAKER_PREFIX, F_MAKER_SPACED, F_CADMOUSE, F_CADMOUSE_SPACE, F_CADMOUSEX = range(6)
F_PRO, F_WIRELESS, F_USB, F_BLUETOOTH, F_LOW_ENERGY, F_SPACE = 6, 7, 9, 10, 11, 15
S_NEL, S_NBSP, S_IDEOGRAPHIC, S_ZWSP, S_ZWNJ = 6, 7, 24, 25, 29
L_DOTTED_I, L_KELVIN = 0, 3
I_ONE, I_TWO, I_TWO_TO_32_PLUS_1 = 1, 2, 7
D_ONE_AND_A_HALF, D_ALMOST_THREE, D_NAN, D_INFINITY = 2, 3, 9, 11


def fragment(index, case=0):
    return [0, index, case]


def space(index):
    return [1, index]


def letter(index):
    return [2, index]


def ascii_char(c):
    return [3, ord(c)]


def text(kind, *pieces):
    return [kind, len(pieces)] + [b for piece in pieces for b in piece]


def integer(index):
    return [INTEGER, index]


def floating(index):
    return [FLOATING, index]


def base_case(transport=None, product=None, manufacturer=None, page=None, usage=None):
    return ([MANUFACTURER] + (manufacturer or text(UTF8, fragment(F_MAKER))) +
            [PRODUCT] + (product or text(UTF8, fragment(F_CADMOUSE))) +
            [TRANSPORT] + (transport or text(UTF8, fragment(F_USB))) +
            [USAGE_PAGE] + (page or integer(I_ONE)) +
            [USAGE] + (usage or integer(I_TWO)))


rules = "property_rules_fuzzer"
write(rules, "cadmouse-usb", base_case())
write(rules, "pro-wireless-ble-utf16", base_case(
    product=text(UTF16, fragment(F_MAKER_PREFIX, 1), fragment(F_CADMOUSE), fragment(F_SPACE),
                 fragment(F_PRO), fragment(F_SPACE), fragment(F_WIRELESS)),
    transport=text(UTF16, fragment(F_BLUETOOTH, 3), fragment(F_SPACE), fragment(F_LOW_ENERGY))))
write(rules, "white-space-and-capitals", base_case(
    manufacturer=text(UTF8, space(S_NEL), fragment(F_MAKER, 1), space(S_NBSP)),
    product=text(UTF8, space(S_IDEOGRAPHIC), fragment(F_CADMOUSE, 2), space(S_ZWSP)),
    page=floating(D_ONE_AND_A_HALF), usage=floating(D_ALMOST_THREE)))
write(rules, "zero-width-non-joiner", base_case(
    manufacturer=text(UTF8, space(S_ZWSP), fragment(F_MAKER)),
    product=text(UTF8, fragment(F_CADMOUSE), space(S_ZWNJ))))
write(rules, "near-misses", base_case(
    manufacturer=text(UTF8, fragment(F_MAKER_SPACED)),
    product=text(UTF8, fragment(F_CADMOUSEX), letter(L_DOTTED_I), letter(L_KELVIN)),
    page=integer(I_TWO_TO_32_PLUS_1), usage=floating(D_NAN)) +
    [EXTRA] + text(UTF8, ascii_char("x")) + [EXTRA + 3, DATA, 2, 0x05, 0x01] +
    [15, 3, 0xC0, 0x80, 0xFF, BOOLEAN, 1])
write(rules, "ill-formed-and-nested", base_case(
    transport=text(UTF16, [4, 0x00, 0xD8], fragment(F_USB)),  # a lone high surrogate first
    manufacturer=text(UTF8, [4, 0xED], [4, 0xA0], [4, 0x80], fragment(F_MAKER))) +
    [PRODUCT, ARRAY, 1] + text(UTF8, fragment(F_CADMOUSE))[1:] +
    [USAGE, DICTIONARY, 1, USAGE, INTEGER, I_TWO] + [USAGE_PAGE] + floating(D_INFINITY))

# ---- remap_filter_fuzzer --------------------------------------------------
PRESS, DRAG, RELEASE, UNPLUG, PLUG, TIMEOUT, USER_INPUT, RECONCILE, TERMINATE, FAULT, CURSOR, MODE, TRUST = range(13)
A, B, TRACKPAD, OTHER_MOUSE, NO_SENDER, UNKNOWN_SENDER = range(6)
BUTTON_2, BUTTON_0 = 2 << 3, 3 << 3
OTHER_PROCESS, AGENT_PROCESS = 2 << 5, 3 << 5
AS_OTHER_KIND = 4
MOUSE_EVENT, CURRENT_EVENT, ON = 1, 0, 2


def click(sender, drags=1):
    return [PRESS, sender] + [DRAG, sender] * drags + [RELEASE, sender]


remap = "remap_filter_fuzzer"
write(remap, "cadmouse-click", [CURSOR, 100, 200, 1] + click(A, drags=2))
write(remap, "second-cadmouse-while-first-holds",
      [PRESS, A] + click(B) + [DRAG, A, RELEASE, A] + click(OTHER_MOUSE) + click(TRACKPAD))
write(remap, "timeout-while-held",
      [PRESS, A, CURSOR, 7, 9, 0x10, TIMEOUT, DRAG, A, RELEASE, A] + click(A))
write(remap, "user-input-then-reconcile",
      [PRESS, B, USER_INPUT, PRESS, B, RECONCILE, 0, RECONCILE, 1] + click(B))
write(remap, "holder-unplugged-and-back-as-another-device",
      [PRESS, A, UNPLUG, A, RELEASE, A, RECONCILE, 1, PLUG, A | AS_OTHER_KIND, PRESS, A,
       PRESS, B, UNPLUG, B, PLUG, B | AS_OTHER_KIND, PRESS, B, RELEASE, B, PLUG, TRACKPAD | AS_OTHER_KIND,
       UNPLUG, TRACKPAD, PLUG, TRACKPAD | AS_OTHER_KIND] + click(TRACKPAD))
write(remap, "faults-on-the-release",
      [FAULT, MOUSE_EVENT | ON, PRESS, A, TIMEOUT, FAULT, MOUSE_EVENT, FAULT, CURRENT_EVENT | ON,
       CURSOR, 50, 60, 2, PRESS, A, TERMINATE, RECONCILE, 1, PRESS, B, RECONCILE, 0])
# Trust revoked while held: the timeout releases and leaves the tap off, the
# reconciler removes it; trust back before the reconciler ran: the tap stays
# installed and off until it is removed and made again.
write(remap, "timeout-after-trust-revoked",
      [PRESS, A, TRUST, 0, TIMEOUT, DRAG, A, RELEASE, A, RECONCILE, 0, TRUST, 1, RECONCILE, 1,
       PRESS, A, TRUST, 0, TIMEOUT, TRUST, 1, RECONCILE, 1, PRESS, A, RECONCILE, 0, RECONCILE, 1] + click(A))
# Trust revoked while held, with and without a PostEvent grant of its own:
# without, the timeout's release is dropped and the middle button stays down
# until a converted click brings it up again; with, it gets through.
POST_EVENT = 2
write(remap, "release-after-trust-with-and-without-post-event",
      [PRESS, A, TRUST, 0, TIMEOUT, RELEASE, A, RECONCILE, 0, TRUST, 1, RECONCILE, 1] + click(A) +
      [PRESS, A, TRUST, POST_EVENT, TIMEOUT, RELEASE, A, RECONCILE, 0, TRUST, 1, RECONCILE, 1] + click(A))
write(remap, "gate-and-menu-mode",
      [PRESS, A | BUTTON_2, PRESS, A | OTHER_PROCESS, PRESS, A | AGENT_PROCESS, PRESS, NO_SENDER,
       PRESS, UNKNOWN_SENDER, PRESS, A | BUTTON_0, MODE, 1, PRESS, A, DRAG, A | OTHER_PROCESS,
       RELEASE, A | BUTTON_2, MODE, 0, RELEASE, A])

# ---- scenario_reader_fuzzer -----------------------------------------------
reader = "scenario_reader_fuzzer"
write(reader, "click.scenario", b"""# One click on a CadMouse.
device cad Manufacturer="3Dconnexion" Product="CadMouse" Transport="USB" PrimaryUsagePage=1 PrimaryUsage=2
trust on
launch
  prompt: accessibility
wait 1
cursor 100 200.5 flags=0x100
down cad
  log: mapping: Converted event 3 to 25, sender 4294968320
  app: other-mouse-down button=2 sender=4294968320 pid=0 at=100,200.5 flags=0x100
drag cad
up cad button=1 pid=0
show tap
  tap: enabled
""")
write(reader, "values.scenario",
      b"\xef\xbb\xbf"
      b"device odd sender=0x1000000A1 depth=none \"Key with space\"=\"tab\\there \\u{2192} \\\"q\\\" \\\\\" "
      b"Blob=data:0501FF Flag=true Half=-1.5 Big=18446744073709551615 Neg=-9223372036854775808\r\n"
      b"device deep depth=64 Product=\"\\u{1F5B1}\\n\"\r\n"
      b"unplug odd # gone\r\n"
      b"down sender=0 button=2 pid=1234\r\n")
# What the printer must write back so that it reads the same: the options'
# own words as quoted keys, fractions that are whole or zero with a sign,
# numbers in hexadecimal, waits to the nanosecond, rows by number.
write(reader, "printed-edges.scenario",
      b'device m "sender"=1 "depth"=2 depth=0 Whole=3.0 NegZero=-0.0 Zero=-0 Tiny=0.000000000000000000001\n'
      b"cursor -0.0 0x10 flags=0x0\n"
      b"wait 0.0000000015\n"
      b"wait 999999.999999999\n"
      b"menu 0x3\n"
      b"menu 18446744073709551615\n"
      b"quit\n"
      b"up m button=1 pid=0\n")
write(reader, "agent.scenario", b"""defaults remappingDisabled=absent
log info off
fail tap-create on
fail current-event off
fail mouse-event on
launch
menu open
menu 4
menu settings
menu close
tap-timeout
tap-user-input
signal TERM
signal INT
quit
show defaults
""")
write(reader, "post-access.scenario", b"""device cad Manufacturer="3Dconnexion" Product="CadMouse" Transport="USB" PrimaryUsagePage=1 PrimaryUsage=2
trust on
launch
down cad
trust off
wait 1
up cad
post-access on
trust on
wait 1
down cad
trust off
wait 1
post-access off
post-access follows-trust
""")
write(reader, "error-unknown-command.scenario", b"launch\nlunch\n")
write(reader, "error-expected-first.scenario", b"  app: other-mouse-up button=2\nlaunch")

# ---- scenario_run_fuzzer --------------------------------------------------
# The reader's seeds that run, and the inputs that once got past the reader
# into a fault: a defaults key the store cannot keep (it aborted the
# process), separators chosen, waits at the edge of what may be waited.
run = "scenario_run_fuzzer"
write(run, "click.scenario", open(os.path.join(HERE, "corpus", reader, "click.scenario"), "rb").read())
write(run, "agent.scenario", open(os.path.join(HERE, "corpus", reader, "agent.scenario"), "rb").read())
write(run, "post-access.scenario", open(os.path.join(HERE, "corpus", reader, "post-access.scenario"), "rb").read())
write(run, "key-with-equals.scenario", b'defaults "a=b"=true\n')
write(run, "keys-with-line-breaks.scenario", b'launch\ndefaults "a\\nb"=true\ndefaults "a\\u{D}b"=false\n')
write(run, "toggles-and-stored-keys.scenario", b"""trust on
launch
menu toggle
defaults other=true
defaults "with space"=false
show defaults
menu toggle
defaults other=absent
quit
launch
show
""")
write(run, "separators-and-waits.scenario", b"""launch
wait 0
wait 0.000000001
menu 3
menu 6
wait 1000000.5
""")
write(run, "unplugged-holder.scenario", b"""device cad Manufacturer="3Dconnexion" Product="CadMouse" Transport="USB" PrimaryUsagePage=1 PrimaryUsage=2
device cad2 sender=0x100000200 Manufacturer="3Dconnexion" Product="CadMouse" Transport="USB" PrimaryUsagePage=1 PrimaryUsage=2
trust on
launch
down cad
unplug cad
wait 1
device cad
down cad
signal TERM
wait 2
""")
# A report of odd devices, with no agent and beside one; and its replay.
write(run, "report.scenario", b"""device pro Manufacturer="3Dconnexion" Product="3Dconnexion CadMouse Pro" Transport="USB" PrimaryUsagePage=1 PrimaryUsage=2 SerialNumber="SN1"
device text Manufacturer="3Dconnexion" Product=data:4361644D6F757365 PrimaryUsagePage="1" PrimaryUsage=2.5 depth=0
device far Manufacturer="3Dconnexion" Product="CadMouse\\u{200B}" Transport="Bluetooth" PrimaryUsagePage=1 PrimaryUsage=2 depth=64
device none depth=none Manufacturer="3Dconnexion"
report
trust on
launch
down pro
report
""")
