#!/usr/bin/env python3
"""Tests of the real shell window under X: shell_gui_test.py <case> --shell <orvel> --fixture-shell <fixture build>."""
import argparse
import os
import re
import socket
import stat
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import REPORT_WAIT, Display, Listener, Profile, Shell, window_id, x  # noqa: E402

RED = (0xA0, 0x00, 0x00)
ORIGIN = "orvel-asset://orvel.localhost"


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def equal(actual, expected, what):
    check(actual == expected, f"{what}: expected {expected!r}, got {actual!r}")


class Run:
    def __init__(self, opts):
        self.opts = opts
        self.display = Display()
        self.profile = Profile()
        self.env = self.profile.env(self.display.name)
        self.shells = []
        self.listener = None

    def listen(self):
        # The fixture build of the shell reads the port its page reports to from its environment.
        self.listener = Listener()
        self.env["ORVEL_FIXTURE_LISTENER_PORT"] = str(self.listener.port)
        return self.listener

    def start(self, *args, fixture=True):
        shell = Shell(self.opts.fixture_shell if fixture else self.opts.shell, list(args), self.env)
        self.shells.append(shell)
        return shell

    def close(self):
        for s in self.shells:
            s.stop()
        if self.listener:
            self.listener.close()
        self.profile.close()
        self.display.close()


def pixel(env, window, px, py):
    """The colour of one pixel of the screen, read from a screenshot of the root window."""
    out = subprocess.run(["import", "-silent", "-window", "root", "-crop", f"1x1+{px}+{py}", "-depth", "8",
                          "rgb:-"], env=env, capture_output=True, timeout=20).stdout
    return tuple(out[:3]) if len(out) >= 3 else None


def geometry(env, window):
    info = x("xwininfo", "-id", window, env=env)
    get = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", info).group(1))
    return get("Absolute upper-left X"), get("Absolute upper-left Y"), get("Width"), get("Height")


# ---- cases ---------------------------------------------------------------------------------

def case_window(run):
    """Title, client size, minimum size and the icon, as the X server sees them."""
    shell = run.start(fixture=False)
    win = window_id(run.env)
    time.sleep(0.5)
    props = x("xprop", "-id", win, "WM_NAME", "_NET_WM_NAME", "WM_NORMAL_HINTS", env=run.env)
    check('WM_NAME(STRING) = "Orvel"' in props or 'WM_NAME(UTF8_STRING) = "Orvel"' in props, props)
    check('_NET_WM_NAME(UTF8_STRING) = "Orvel"' in props, props)
    check("program specified minimum size: 900 by 600" in props, props)
    _, _, width, height = geometry(run.env, win)
    equal((width, height), (1280, 800), "client area")
    icon = x("xprop", "-id", win, "-notype", "-format", "_NET_WM_ICON", "32x", " $0+", "_NET_WM_ICON", env=run.env)
    numbers = [int(n, 16) for n in re.findall(r"0x([0-9a-f]+)", icon)]
    check(len(numbers) >= 2 + 32 * 32, f"no 32x32 icon: {icon[:200]}")
    equal(numbers[:2], [32, 32], "icon size")
    pixels = numbers[2:2 + 32 * 32]
    check(all(p >> 24 == 0xFF for p in pixels), "every icon pixel is opaque")
    equal(pixels[0] & 0xFFFFFF, 0xA00000, "icon corner colour")
    check(any(p & 0xFFFFFF == 0xFFFFFF for p in pixels), "the icon holds the white mark")
    check(shell.proc.poll() is None, "the shell is still running")


def case_first_paint(run):
    """From the first frame in which the window shows anything, it is the brand red."""
    spot = (640, 400)  # inside the window wherever the server places it on a bare X server
    root = pixel(run.env, None, *spot)
    run.start(fixture=False)
    win = window_id(run.env)
    left, top, width, height = geometry(run.env, win)
    check(left <= spot[0] < left + width and top <= spot[1] < top + height, "window placement")
    frames = []
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        colour = pixel(run.env, win, *spot)
        if colour != root or frames:
            frames.append(colour)
        if len(frames) >= 3:
            break
    check(frames, "the window never painted")
    equal(frames[0], RED, "first painted colour")
    shot = os.environ.get("ORVEL_GUI_SHOT")
    if shot:
        subprocess.run(["import", "-silent", "-window", "root", shot], env=run.env, timeout=20)


LAUNCH_CASES = [
    # arguments, launch URL answer
    (["ORVEL://callback?token=abc"], ["orvel://callback?token=abc"]),
    ([], None),
    (["https://example.org/callback?token=abc"], None),
    (["this is no url"], None),
    (["orvel://callback?token=a", "orvel://callback?token=b"], None),
]


def case_launch_urls(run):
    """The launch-URL query, asked twice, for each way of starting."""
    listener = run.listen()
    for args, expected in LAUNCH_CASES:
        shell = run.start(*args)
        ready = listener.wait("ready")
        for answer in ready["launch"]:
            equal(answer, {"ok": True, "value": expected}, f"launch URL for {args}")
        shell.stop()
    # A reloaded page gets the same answer again.
    url = "orvel://callback?token=abc&reload=1"
    shell = run.start(url)
    for load in ("first load", "reload"):
        equal(listener.wait("ready")["launch"][0], {"ok": True, "value": [url]}, f"launch URL, {load}")
    shell.stop()


CALL_CASES = {
    # command (and its url, for the opener): (answered ok, value)
    "plugin:opener|reveal_item_in_dir": (False, "Command plugin:opener|reveal_item_in_dir not allowed by ACL"),
    "plugin:opener|open_path": (False, "Command plugin:opener|open_path not allowed by ACL"),
    "plugin:deep-link|register": (False, "Command plugin:deep-link|register not allowed by ACL"),
    "plugin:window|close": (False, "Command plugin:window|close not allowed by ACL"),
    "plugin:webview|create_webview": (False, "Command plugin:webview|create_webview not allowed by ACL"),
    "plugin:nosuch|thing": (False, "Command plugin:nosuch|thing not allowed by ACL"),
    "plugin:tray|new": (False, "Command new not found"),
    "no_such_command": (False, "Command no_such_command not found"),
    "open_url file:///etc/passwd": (False, "Not allowed to open url file:///etc/passwd"),
    # Its scheme is "https" in any case: refused for want of a press, not by the scope.
    "open_url HTTPS://example.org/capitals":
        (False, "Not allowed to open url https://example.org/capitals without a click or key press"),
    "open_url javascript:alert(1)": (False, "Not allowed to open url javascript:alert(1)"),
    "open_url https://example.org/with-program":
        (False, "Not allowed to open url https://example.org/with-program with firefox"),
    "plugin:app|name": (True, "Orvel"),
    "plugin:app|version": (True, "1.7.1"),
    "plugin:app|identifier": (True, "org.marrowvale.orvel.desktop"),
    "plugin:window|title": (True, "Orvel"),
    "plugin:window|inner_size": (True, {"width": 1280, "height": 800}),
    "plugin:window|scale_factor": (True, 1),
    "plugin:window|is_maximized": (True, False),
    "plugin:window|is_resizable": (True, True),
}


def case_bridge(run):
    """Presence flag, refusal texts, cheap answers, events, a wrong key, and a page of another origin."""
    listener = run.listen()
    shell = run.start("orvel://fixture?remote=1")
    ready = listener.wait("ready")
    presence = ready["presence"]
    equal(presence["early"], {"shell": True, "ipc": "object"}, "set before the page's first script")
    equal((presence["value"], presence["writable"], presence["configurable"]), (True, False, False),
          "read-only presence flag")
    seen = set()
    for call in ready["calls"]:
        name = call["command"]
        if name == "plugin:opener|open_url":
            name = "open_url " + call["args"]["url"]
        ok, value = CALL_CASES[name]
        equal((call["ok"], call["value"]), (ok, value), name)
        if not ok:
            equal(call["type"], "string", f"{name} rejects with a plain string")
        seen.add(name)
    equal(seen, set(CALL_CASES), "every call answered")
    event = ready["events"]["received"]
    check(event is not None, "emit reached the page's own subscription")
    equal((event["event"], event["payload"]), ("fixture://ping", {"n": 7}), "event record")
    equal(ready["wrongKey"], "pending", "a request with a wrong key gets no answer")
    replaced = ready["replaced"]
    equal(replaced["outcome"], {"ok": True, "value": "Orvel"}, "a call after the page replaced JSON.stringify")
    equal(replaced["leaked"], [], "the key never went through the page's functions")
    many = ready["manyWrongKeys"]
    equal(many["after"], {"ok": True, "value": "1.7.1"}, "the bridge still answers after many wrong keys")
    check(all(s == "pending" for s in many["last"]), f"the newest wrong-key requests stay unanswered: {many['last']}")
    check(not any(s.startswith("resolved:{") for s in many["first"] + many["last"]),
          f"no wrong-key request got an answer: {many}")
    check(all(s != "pending" for s in many["first"]), f"the oldest held requests were let go: {many['first']}")
    # The page then sends the window to a page of another origin, with no user's action: it never loads.
    listener.drain("alive")
    time.sleep(1.0)
    equal(listener.wait("alive", timeout=5)["href"], ORIGIN + "/", "the window stayed on the app's page")
    equal([p for p in listener.served if p.startswith("/remote.html")], [], "the other origin's page was never asked for")
    equal(run.profile.opened(), [], "nothing went to the system without a user's action")
    key_lines = [line for line in shell.output().splitlines() if "key" in line.lower()]
    check(key_lines, "the wrong key is logged")
    # Neither the expected key nor the one received: no run of 20 characters of the key alphabet.
    z85_run = re.compile(r"[0-9a-zA-Z.\-:+=^!/*?&<>()\[\]{}@%$#]{20}")
    check(not any(z85_run.search(line) for line in key_lines), f"no key appears in the log: {key_lines!r}")


def open_on_click(run, win, url):
    """The page asks the opener for `url` on the user's next click; the opener's answer."""
    run.listener.send({"do": "openOnClick", "url": url})
    run.listener.wait("done")
    user_action(run, win)
    return run.listener.wait("opened")


def case_opener(run):
    """open_url takes a click or key press; _blank links, window.open and tel: navigations on a click are handed on."""
    listener = run.listen()
    run.start("orvel://fixture?opener=1")
    ready = listener.wait("ready")
    # The page's own calls at its start, with no press at all.
    equal(ready["opened"], [
        {"ok": False, "type": "string",
         "value": "Not allowed to open url https://example.org/by-command?q=1 without a click or key press"},
        {"ok": False, "type": "string",
         "value": "Not allowed to open url mailto:someone@example.org without a click or key press"},
    ], "open_url answers without a press")
    win = window_id(run.env)
    equal(open_on_click(run, win, "https://example.org/by-command?q=1"), {"ok": True, "value": None},
          "open_url on a click")
    # A mail address goes with its message fields only.
    equal(open_on_click(run, win, "mailto:someone@example.org?subject=Hi&attach=/etc/passwd&body=x"),
          {"ok": True, "value": None}, "open_url of a mail address on a click")
    # Line breaks sent as they are reach the mail client encoded; a scheme in capitals is the same scheme.
    equal(open_on_click(run, win, "MAILTO:someone@example.org?subject=x\r\nattach:%20/etc/passwd&body=y"),
          {"ok": True, "value": None}, "open_url of a mail address with line breaks")
    listener.send({"do": "navigateOnClick", "url": "MAILTO:nav@example.org?subject=x%0D%0Ay&attach=/etc/passwd"})
    listener.wait("done")
    user_action(run, win)
    left, top, _, _ = geometry(run.env, win)
    for target_y in (75, 275, 475, 675):  # _blank link, window.open, tel: navigation, ftp _blank link
        x("xdotool", "mousemove", str(left + 150), str(top + target_y), "click", "1", env=run.env)
        time.sleep(0.4)
    expected = ["https://example.org/by-command?q=1", "mailto:someone@example.org?subject=Hi&body=x",
                "mailto:someone@example.org?subject=x%0D%0Aattach:%20/etc/passwd&body=y",
                "mailto:nav@example.org?subject=x%0D%0Ay",
                "https://example.org/blank-click?x=1", "https://example.org/window-open", "tel:+33123456789"]
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and len(run.profile.opened()) < len(expected):
        time.sleep(0.1)
    time.sleep(0.5)
    equal(sorted(run.profile.opened()), sorted(expected), "URLs handed to the default handler")
    listener.drain("alive")
    alive = listener.wait("alive", timeout=5)
    equal(alive["href"], ORIGIN + "/", "the page stayed where it was")


def case_storage(run):
    """Local storage written in one run is read in the next."""
    listener = run.listen()
    for previous in (None, "1", "2"):
        shell = run.start()
        ready = listener.wait("ready")
        equal(ready["storage"]["previous"], previous, "stored value")
        time.sleep(1.0)  # the web process writes local storage to disk shortly after a change
        shell.stop()
    check(os.path.isdir(os.path.join(run.profile.data, "org.marrowvale.orvel.desktop")), "profile folder")


def case_single_instance(run):
    """A later start hands its URL to the running window and exits; without a URL it only exits."""
    listener = run.listen()
    first = run.start()
    ready = listener.wait("ready")
    equal(ready["launch"][0]["value"], None, "first start has no launch URL")
    sockets = [f for f in os.listdir(run.profile.runtime) if f.endswith(".sock")]
    equal(len(sockets), 1, "one instance socket")
    mode = stat.S_IMODE(os.stat(os.path.join(run.profile.runtime, sockets[0])).st_mode)
    equal(oct(mode), oct(0o600), "socket mode")
    for args, delivered in ((["orvel://callback?token=abc"], ["orvel://callback?token=abc"]),
                            (["https://example.org/not-ours"], None),
                            ([], None)):
        later = run.start(*args)
        equal(later.wait(timeout=10), 0, f"later start {args} exits with status 0")
        if delivered:
            got = listener.wait("new-url", timeout=10)
            equal(got["event"]["payload"], delivered, "URL received through the subscription")
            equal(got["current"], {"ok": True, "value": None}, "the running page's launch URL is unchanged")
        else:
            time.sleep(0.5)
            equal(listener.drain("new-url"), [], f"nothing delivered for {args}")
    # Past 64 KiB without a newline the instance stops reading and closes: it never waits for the line.
    path = os.path.join(run.profile.runtime, sockets[0])
    for size, answer in ((64 * 1024, b"ok\n"), (64 * 1024 + 1, b"")):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
            client.settimeout(3)
            client.connect(path)
            client.sendall(b"orvel://x?" + b"a" * (size - 10) + (b"\n" if answer else b""))
            started = time.monotonic()
            try:
                got = client.recv(16)
            except socket.timeout:
                raise AssertionError(f"{size} bytes: the instance still waits after 3 s")
            equal(got, answer, f"answer to a hand-over of {size} bytes")
            check(time.monotonic() - started < 2, "closed at once")
    time.sleep(0.5)
    equal(len(listener.drain("new-url")), 1, "only the hand-over within the limit was delivered")
    check(first.proc.poll() is None, "the first instance still runs")
    first.stop()
    # Once it has ended, a new start becomes the instance again, whatever file was left behind.
    again = run.start()
    listener.wait("ready")
    check(again.proc.poll() is None, "a start after the instance ended opens its own window")


FOREIGN_LISTENER = r"""
import os, socket, sys
path, drop_before_listen = sys.argv[1], sys.argv[2] == "1"
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
if not drop_before_listen:
    os.setgid(65534)
    os.setuid(65534)
server.bind(path)
os.chmod(path, 0o777)
if drop_before_listen:
    os.setgid(65534)
    os.setuid(65534)  # the peer's credentials are the listener's at listen()
server.listen(4)
print("listening", flush=True)
while True:
    client, _ = server.accept()
    client.settimeout(3)
    try:
        got = client.recv(65536)
        client.sendall(b"ok\n")
    except OSError:
        got = b""
    print("received " + got.decode("utf-8", "replace").strip(), flush=True)
    client.close()
"""


def foreign_listener(path, drop_before_listen):
    """A listener of another account (uid 65534) at the instance socket's name."""
    proc = subprocess.Popen([sys.executable, "-c", FOREIGN_LISTENER, path, "1" if drop_before_listen else "0"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    run_listeners.append(proc)
    equal(proc.stdout.readline().strip(), "listening", "the foreign listener is up")
    return proc


def instance_socket(run):
    import hashlib
    profile = os.path.join(run.profile.data, "org.marrowvale.orvel.desktop")
    digest = hashlib.sha256(profile.encode()).hexdigest()[:16]
    return os.path.join(run.profile.runtime, f"org.marrowvale.orvel.desktop-{digest}.sock")


run_listeners = []  # stopped whatever the outcome: a listener left running would hold the test's output open


def foreign_got(proc):
    proc.terminate()
    out, _ = proc.communicate(timeout=5)
    # A connection alone tells nothing; what it carried does.
    return [line for line in out.splitlines() if line.startswith("received ") and line.strip() != "received"]


def case_hand_over_checks(run):
    """A shared runtime folder and a listener of another account never get the launch URL; a held lock is bounded."""
    check(os.getuid() == 0, "this case plays another account: it needs root")
    try:
        hand_over_checks(run)
    finally:
        for proc in run_listeners:
            proc.kill()
            proc.wait()


def hand_over_checks(run):
    listener = run.listen()
    link = "orvel://callback?token=one-time-secret"
    # A runtime folder every account may write to, where another one bound the socket's name first.
    os.chmod(run.profile.root, 0o711)  # the other account reaches the runtime folder through it
    os.chmod(run.profile.runtime, 0o1777)
    squatter = foreign_listener(instance_socket(run), drop_before_listen=False)
    shell = run.start(link)
    try:
        equal(listener.wait("ready", timeout=10)["launch"][0]["value"], [link], "the start's own window, with its URL")
    finally:
        equal(foreign_got(squatter), [], "the other account's listener received the launch URL")
    check(shell.proc.poll() is None, "the start still runs")
    shell.stop()
    # A private runtime folder, but the listener there is another user's.
    os.chmod(run.profile.runtime, 0o700)
    os.unlink(instance_socket(run))
    impostor = foreign_listener(instance_socket(run), drop_before_listen=True)
    later = run.start(link)
    status = later.wait(timeout=20)
    check(status != 0, f"a start that found a foreign listener must not report success: {status}")
    check("held by user 65534" in later.output(), later.output())
    equal(foreign_got(impostor), [], "the foreign listener received the launch URL")
    os.unlink(instance_socket(run))
    # A lock another process holds: the start gives up within its bound and names the holder.
    import fcntl
    with open(instance_socket(run) + ".lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        lock.write("4242\n")
        lock.flush()
        held = run.start(link)
        started = time.monotonic()
        try:
            status = held.wait(timeout=40)
        except subprocess.TimeoutExpired:
            raise AssertionError("the start still waits for the lock after 40 s")
        check(status == 101, f"exit status {status}")
        check("process 4242" in held.output(), held.output())
        print(f"gave up on the held lock after {time.monotonic() - started:.1f} s")


def pdf_bytes(seed):
    return b"%PDF-1.4\n" + bytes((i * seed + 3) & 255 for i in range(65536)) + b"\n%%EOF\n"


def user_dirs(run, download_dir):
    with open(os.path.join(run.profile.config, "user-dirs.dirs"), "w") as f:
        f.write(f'XDG_DOWNLOAD_DIR="{download_dir}"\n')


def wait_for_file(path, size, timeout=15):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path) and os.path.getsize(path) == size:
            return
        time.sleep(0.05)
    raise AssertionError(f"{path} did not land with {size} bytes: {os.listdir(os.path.dirname(path))}")


def notice_shown(run, win):
    """Whether the bottom centre of the window shows the notice's dark box instead of the page's red."""
    left, top, width, height = geometry(run.env, win)
    return pixel(run.env, win, left + width // 2, top + height - 24 - 4) != RED


def wait_notice(run, win, shown, timeout=8):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if notice_shown(run, win) == shown:
            return
        time.sleep(0.1)
    raise AssertionError(f"the notice was {'not ' if shown else ''}shown within {timeout} s")


def user_action(run, win):
    """A click on a bare part of the page: the user's action that a download follows."""
    left, top, _, _ = geometry(run.env, win)
    x("xdotool", "mousemove", str(left + 900), str(top + 500), "click", "1", env=run.env)


def download_after_click(run, win, command):
    user_action(run, win)
    time.sleep(0.2)
    run.listener.send(command)


def case_downloads(run):
    """The page's object-URL downloads land in the download folder byte for byte, never over a file."""
    listener = run.listen()
    folder = os.path.join(run.profile.root, "Téléchargements")
    user_dirs(run, folder)
    run.start()
    listener.wait("ready")
    win = window_id(run.env)
    wait_notice(run, win, False)  # the page has painted, and no notice is there
    first, second = pdf_bytes(1), pdf_bytes(7)
    download_after_click(run, win, {"do": "download", "name": "report.pdf", "seed": 1})
    wait_for_file(os.path.join(folder, "report.pdf"), len(first))
    wait_notice(run, win, True)
    shot = os.environ.get("ORVEL_GUI_SHOT")
    if shot:
        subprocess.run(["import", "-silent", "-window", "root", shot], env=run.env, timeout=20)
    download_after_click(run, win, {"do": "download", "name": "report.pdf", "seed": 7, "revokeAtOnce": True})
    wait_for_file(os.path.join(folder, "report (1).pdf"), len(second))
    download_after_click(run, win, {"do": "download", "name": ".hidden.pdf", "seed": 7})
    wait_for_file(os.path.join(folder, "hidden.pdf"), len(second))
    time.sleep(0.3)
    for name, data in (("report.pdf", first), ("report (1).pdf", second), ("hidden.pdf", second)):
        with open(os.path.join(folder, name), "rb") as f:
            check(f.read() == data, f"{name} holds exactly the page's bytes")
    equal(sorted(os.listdir(folder)), ["hidden.pdf", "report (1).pdf", "report.pdf"], "files in the folder")
    wait_notice(run, win, False)


def case_downloads_planted(run):
    """Links planted at the names a download uses are never written through; a 300-byte name still saves."""
    listener = run.listen()
    folder = os.path.join(run.profile.root, "shared")
    os.makedirs(folder)
    os.chmod(folder, 0o1777)  # a download folder other accounts can write to
    user_dirs(run, folder)
    victim = os.path.join(run.profile.root, "victim.txt")
    with open(victim, "w") as f:
        f.write("the user's own file\n")
    dangling = os.path.join(run.profile.root, "created-through-a-link")
    long_name = "n" * 296 + ".pdf"
    fitted = "n" * (255 - len(".wkdownload") - 4) + ".pdf"
    # Links at the engine's partial names of the names the downloads will get, to the user's file and dangling;
    # and a dangling one at a final name.
    os.symlink(victim, os.path.join(folder, "report.pdf.wkdownload"))
    os.symlink(dangling, os.path.join(folder, "notes.pdf"))
    os.symlink(dangling, os.path.join(folder, "notes (1).pdf.wkdownload"))
    run.start()
    listener.wait("ready")
    win = window_id(run.env)
    # A download of another origin (the engine would write it through "report.pdf.wkdownload"), and the page's own
    # at a name whose first choice is a dangling link.
    listener.send({"do": "download", "name": "report.pdf", "url": f"http://127.0.0.1:{listener.port}/attachment.bin"})
    data = pdf_bytes(3)
    download_after_click(run, win, {"do": "download", "name": "notes.pdf", "seed": 3})
    wait_for_file(os.path.join(folder, "notes (1).pdf"), len(data))
    time.sleep(1.0)
    with open(victim) as f:
        equal(f.read(), "the user's own file\n", "the planted link's target")
    check(not os.path.lexists(dangling), "nothing was created through the dangling link")
    check(not os.path.exists(os.path.join(folder, "report.pdf")), "the other origin's download was saved")
    download_after_click(run, win, {"do": "download", "name": long_name, "seed": 3})
    wait_for_file(os.path.join(folder, fitted), len(data))
    wait_notice(run, win, True)
    shot = os.environ.get("ORVEL_GUI_SHOT")
    if shot:
        subprocess.run(["import", "-silent", "-window", "root", shot], env=run.env, timeout=20)
    for name in ("notes (1).pdf", fitted):
        with open(os.path.join(folder, name), "rb") as f:
            check(f.read() == data, f"{name} holds exactly the page's bytes")
    left = [n for n in os.listdir(folder) if n.startswith(".")]
    equal(left, [], "no staging folder is left behind")
    # Without any click or key of the user's, the page's download is refused.
    listener.send({"do": "download", "name": "unasked.pdf", "seed": 3})
    time.sleep(2.0)
    check(not os.path.exists(os.path.join(folder, "unasked.pdf")), "a download nobody asked for was saved")


def case_profile_private(run):
    """The profile and cache folders, which hold the session's tokens, are closed to other accounts."""
    listener = run.listen()
    folders = [os.path.join(run.profile.data, "org.marrowvale.orvel.desktop"),
               os.path.join(run.profile.cache, "org.marrowvale.orvel.desktop")]
    for start in ("a fresh home", "a home the engine left at 0755"):
        shell = run.start()
        ready = listener.wait("ready")
        # Local storage reaches the disk shortly after the page writes it.
        storage = os.path.join(folders[0], "localstorage")
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and not os.path.isdir(storage):
            time.sleep(0.1)
        for folder in folders:
            equal(oct(stat.S_IMODE(os.stat(folder).st_mode)), oct(0o700), f"{folder} after {start}")
        check(ready["storage"] is not None, "the page stored its value")
        shell.stop()
        for folder in folders:
            os.chmod(folder, 0o755)
    check(os.path.isdir(storage), "the page's storage is inside the private folder")


def case_foreign_pages(run):
    """A frame of another origin never loads; a main-frame navigation on a click goes to the opener, not the view."""
    listener = run.listen()
    folder = os.path.join(run.profile.root, "Downloads")
    user_dirs(run, folder)
    run.start()
    listener.wait("ready")
    win = window_id(run.env)
    opened_before = run.profile.opened()
    user_action(run, win)  # a user's action the frame could ride on
    listener.send({"do": "frame"})
    listener.wait("done")
    time.sleep(2.0)
    equal(run.profile.opened()[len(opened_before):], [], "the frame reached the system's handlers")
    check(not os.path.exists(os.path.join(folder, "from-a-frame.txt")), "the frame's download was saved")
    equal(listener.drain("frame"), [], "the frame of another origin ran")
    equal([p for p in listener.served if p.startswith("/frame.html")], [], "the other origin's page was asked for")
    # The app's own page, on the user's click: the address goes to the system, the window stays.
    page = f"http://127.0.0.1:{listener.port}/remote.html?clicked=1"
    listener.send({"do": "navigateOnClick", "url": page})
    listener.wait("done")
    user_action(run, win)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline and page not in run.profile.opened():
        time.sleep(0.1)
    check(page in run.profile.opened(), f"the address reached the opener: {run.profile.opened()}")
    listener.drain("alive")
    equal(listener.wait("alive", timeout=5)["href"], ORIGIN + "/", "the window stayed on the app's page")
    equal([p for p in listener.served if p.startswith("/remote.html")], [], "the view never asked for the page")


def case_downloads_fresh_account(run):
    """With no download folder configured, downloads go to ~/Downloads, made when missing."""
    listener = run.listen()
    home = os.path.join(run.profile.root, "home")
    os.makedirs(home)
    run.env["HOME"] = home
    run.start()
    listener.wait("ready")
    download_after_click(run, window_id(run.env), {"do": "download", "name": "report.pdf", "seed": 1})
    wait_for_file(os.path.join(home, "Downloads", "report.pdf"), len(pdf_bytes(1)))
    check(not os.path.exists(os.path.join(home, "report.pdf")), "nothing saved in the home folder itself")


def case_download_failure(run):
    """A download that cannot be saved leaves no file and says so in the window."""
    listener = run.listen()
    blocker = os.path.join(run.profile.root, "not-a-folder")
    with open(blocker, "w") as f:
        f.write("in the way\n")
    user_dirs(run, os.path.join(blocker, "Downloads"))
    shell = run.start()
    listener.wait("ready")
    win = window_id(run.env)
    download_after_click(run, win, {"do": "download", "name": "report.pdf", "seed": 1})
    wait_notice(run, win, True)
    check("download of report.pdf failed" in shell.output(), shell.output())
    equal(sorted(os.listdir(run.profile.root)).count("report.pdf"), 0, "no file beside the folder")
    check(shell.proc.poll() is None, "the shell still runs")


def downloaded(folder):
    """The files saved in the download folder (staging folders aside)."""
    return sorted(n for n in os.listdir(folder) if not n.startswith(".")) if os.path.isdir(folder) else []


def case_one_press_one_act(run):
    """One click lets the page do one thing outside the window, however many downloads and hand-overs it asks for."""
    listener = run.listen()
    folder = os.path.join(run.profile.root, "Downloads")
    user_dirs(run, folder)
    shell = run.start()
    listener.wait("ready")
    win = window_id(run.env)
    # What the shell refused: downloads and navigations say so in its log, the opener to the page.
    logged = lambda: len(re.findall(r"a download was refused: no click|without a click or key press", shell.output()))
    refused_commands = 0
    for press in (1, 2):
        listener.send({"do": "burstOnClick"})
        listener.wait("done")
        user_action(run, win)
        refused_commands += not listener.wait("opened")["ok"]
        deadline = time.monotonic() + REPORT_WAIT
        while (time.monotonic() < deadline and
               len(run.profile.opened()) + len(downloaded(folder)) + logged() + refused_commands < 5 * press):
            time.sleep(0.1)
        done = run.profile.opened() + downloaded(folder)
        equal((len(done), logged() + refused_commands), (press, 4 * press),
              f"acts done and refused after press {press}: {done}")


def key_acts(run, released):
    """What the page's keydowns got once it saw `released` key releases, every keydown has its answer, and the
    handler has each address."""
    deadline = time.monotonic() + REPORT_WAIT
    while True:
        run.listener.send({"do": "keys"})
        keys = run.listener.wait("done")["out"]
        if (keys["released"] >= released and keys["settled"] == keys["seen"] and
                len(run.profile.opened()) >= keys["opened"]):
            return keys
        check(time.monotonic() < deadline, f"the keydowns never settled: {keys}")
        time.sleep(0.2)


def case_held_key_one_act(run):
    """A key held down is one press however often the server repeats it; a new press, of any key, is another."""
    listener = run.listen()
    run.start()
    listener.wait("ready")
    win = window_id(run.env)
    listener.send({"do": "openOnEveryKey"})
    listener.wait("done")
    # The keys go to the window under the pointer; a click would be a press of its own.
    left, top, _, _ = geometry(run.env, win)
    x("xdotool", "mousemove", str(left + 900), str(top + 500), env=run.env)
    # Quick repeats after a short delay: a hold of a second and a half sends tens of presses without a release.
    x("xset", "r", "on", "r", "rate", "200", "30", env=run.env)
    try:
        check("auto repeat:  on" in x("xset", "q", env=run.env), "the server repeats held keys")
        x("xdotool", "keydown", "a", env=run.env)
        time.sleep(1.5)
        x("xdotool", "keyup", "a", env=run.env)
    finally:
        x("xset", "r", "rate", env=run.env)  # the server's own, for the cases after this one
    held = key_acts(run, 1)
    print(f"held key: {held['seen']} keydowns ({held['repeats']} repeats), {held['opened']} handed over")
    check(held["repeats"] >= 5, f"the held key repeated: {held}")
    equal(held["opened"], 1, "addresses handed over for one held key")
    # Released, then pressed again, or another key: a press each.
    x("xdotool", "key", "a", env=run.env)
    x("xdotool", "key", "b", env=run.env)
    after = key_acts(run, 3)
    equal(after["opened"], 3, f"addresses handed over after two more presses ({after})")
    equal(run.profile.opened(), ["https://example.org/key-1", f"https://example.org/key-{held['seen'] + 1}",
                                 f"https://example.org/key-{held['seen'] + 2}"], "the addresses the handler got")


def staging_folders(folder):
    return {n for n in os.listdir(folder) if n.startswith(".orvel-download-")}


def case_download_killed(run):
    """A save whose shell is killed leaves its staging folder, which the next start removes; a held one stays."""
    import fcntl
    listener = run.listen()
    folder = os.path.join(run.profile.root, "Downloads")
    os.makedirs(folder)
    user_dirs(run, folder)
    # A save still running in another window, on another profile: it holds its folder's lock.
    held = os.path.join(folder, ".orvel-download-h3ld00")
    os.mkdir(held, 0o700)
    with open(os.path.join(held, "notes.pdf.wkdownload"), "w") as f:
        f.write("still coming")
    lock = open(os.path.join(held, ".lock"), "w")
    fcntl.flock(lock, fcntl.LOCK_EX)
    left = None
    # The kill must land while the file is on its way; a save that ended first is simply tried again.
    for attempt in range(5):
        shell = run.start()
        listener.wait("ready")
        win = window_id(run.env)
        engine = children(shell.proc.pid)
        download_after_click(run, win, {"do": "bigDownload", "name": "video.bin", "megabytes": 512})
        deadline = time.monotonic() + REPORT_WAIT
        new = set()
        while not new and time.monotonic() < deadline:
            new = staging_folders(folder) - {os.path.basename(held)}
            time.sleep(0.001)
        shell.proc.kill()
        shell.proc.wait()
        check(new, "the download never started")
        # The engine's processes, left on their own, may go on writing the file: they are waited for.
        deadline = time.monotonic() + REPORT_WAIT
        while time.monotonic() < deadline and any(running(pid) for pid, _ in engine):
            time.sleep(0.1)
        staging = os.path.join(folder, new.pop())
        if os.path.isdir(staging):
            left = staging
            break
        print(f"attempt {attempt + 1}: the save ended before the kill")
        for name in downloaded(folder):
            os.unlink(os.path.join(folder, name))
    check(left, "no kill landed while the file was on its way")
    print(f"left behind: {os.path.basename(left)} holding {sorted(os.listdir(left))}")
    shell = run.start()
    listener.wait("ready")
    check(not os.path.exists(left), f"the next start removed {left}")
    check(f"removed {left}" in shell.output(), f"the log names what was removed: {shell.output()}")
    with open(os.path.join(held, "notes.pdf.wkdownload")) as f:
        equal(f.read(), "still coming", "the held folder's file")
    equal(staging_folders(folder), {os.path.basename(held)}, "staging folders after the start")
    lock.close()


def mapped_windows(env):
    """The ids of the root's children that are on screen now, with their sizes."""
    out = x("xwininfo", "-root", "-children", env=env)
    found = {}
    for wid, w, h in re.findall(r"^\s+(0x[0-9a-f]+) .*?(\d+)x(\d+)[+-]", out, re.M):
        if "IsViewable" in x("xwininfo", "-id", wid, env=env):
            found[wid] = (int(w), int(h))
    return found


def new_popup(run, before, timeout=3.0):
    """The size of a window that appeared since `before`, or None."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        # GTK maps a few tiny helper windows of its own; a menu is larger than those.
        appeared = [v for k, v in mapped_windows(run.env).items() if k not in before and v[1] > 20]
        if appeared:
            return max(appeared, key=lambda v: v[1])
        time.sleep(0.1)
    return None


def right_click(run, win, px, py):
    left, top, _, _ = geometry(run.env, win)
    before = mapped_windows(run.env)
    x("xdotool", "mousemove", str(left + px), str(top + py), "click", "3", env=run.env)
    return before


def case_context_menu(run):
    """No menu over the page; over editable text or a selection, the editing entries alone."""
    listener = run.listen()
    run.start()
    listener.wait("ready")
    win = window_id(run.env)
    time.sleep(0.5)
    for spot in ((900, 500), (150, 75)):  # bare page, a link
        before = right_click(run, win, *spot)
        equal(new_popup(run, before, timeout=1.5), None, f"menu at {spot}")
    before = right_click(run, win, 550, 75)  # the text area
    menu = new_popup(run, before)
    check(menu is not None, "a menu over the text area")
    shot = os.environ.get("ORVEL_GUI_SHOT")
    if shot:
        subprocess.run(["import", "-silent", "-window", "root", shot], env=run.env, timeout=20)
    # Cut, Copy, Paste, a separator and Select All; WebKit's full menu is twice as tall.
    check(60 < menu[1] < 190, f"an editing menu of four entries: {menu}")
    x("xdotool", "key", "Escape", env=run.env)
    time.sleep(0.3)
    left, top, _, _ = geometry(run.env, win)
    x("xdotool", "mousemove", str(left + 430), str(top + 220), "click", "--repeat", "2", "1", env=run.env)
    time.sleep(0.3)
    before = right_click(run, win, 430, 220)  # over the selected word
    menu = new_popup(run, before)
    check(menu is not None and menu[1] < 80, f"a one-entry Copy menu over a selection: {menu}")
    x("xdotool", "key", "Escape", env=run.env)


def dialog_of(run, main_win, timeout=5.0):
    """The id of the other window titled "Orvel" (a dialog of the main one)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Orvel$"], env=run.env,
                             capture_output=True, text=True).stdout.split()
        others = [i for i in ids if i != main_win]
        if others:
            return others[0]
        time.sleep(0.05)
    return None


def answer_dialog(run, main_win, keys, shot=None):
    dialog = dialog_of(run, main_win)
    check(dialog is not None, "a dialog titled Orvel")
    props = x("xprop", "-id", dialog, "WM_TRANSIENT_FOR", "_NET_WM_NAME", env=run.env)
    check('_NET_WM_NAME(UTF8_STRING) = "Orvel"' in props, props)
    check(f"window id # 0x{int(main_win):x}" in props, f"the dialog belongs to the window: {props}")
    time.sleep(0.3)
    if shot:
        subprocess.run(["import", "-silent", "-window", "root", shot], env=run.env, timeout=20)
    if keys:
        x("xdotool", "key", *keys, env=run.env)
    return dialog


def case_dialogs(run):
    """alert, confirm and prompt as dialogs of the window titled "Orvel", answered as the user chose."""
    listener = run.listen()
    run.start()
    listener.wait("ready")
    win = window_id(run.env)
    shot = os.environ.get("ORVEL_GUI_SHOT")
    steps = [
        ({"do": "alert", "text": "Saved on the server"}, ["Return"], True),
        ({"do": "confirm", "text": "Delete this card?"}, ["Return"], True),
        ({"do": "confirm", "text": "Delete this card?"}, ["Escape"], False),
        ({"do": "prompt", "text": "Name of the list", "value": "Inbox"}, ["ctrl+a", "L", "a", "t", "e", "r", "Return"], "Later"),
        ({"do": "prompt", "text": "Name of the list", "value": "Inbox"}, ["Return"], "Inbox"),
        ({"do": "prompt", "text": "Name of the list", "value": "Inbox"}, ["Escape"], None),
    ]
    for i, (command, keys, returned) in enumerate(steps):
        listener.send(command)
        answer_dialog(run, win, keys, shot=shot.replace(".png", f"-{i}.png") if shot and i in (1, 3) else None)
        done = listener.wait("done")
        equal(done["out"]["returned"], returned, f"{command['do']} answered with {keys}")


def close_request(run, win):
    out = subprocess.run([run.opts.close_window, win], env=run.env, capture_output=True, text=True, timeout=10)
    check(out.returncode == 0, out.stderr)
    return float(out.stdout.strip())


def case_close_question(run):
    """With unsaved text the page is asked first; Cancel keeps the window, Close ends it."""
    listener = run.listen()
    shell = run.start()
    listener.wait("ready")
    win = window_id(run.env)
    left, top, _, _ = geometry(run.env, win)
    x("xdotool", "mousemove", str(left + 550), str(top + 75), "click", "1", env=run.env)
    time.sleep(0.5)  # the text area takes the focus first
    x("xdotool", "type", "--delay", "50", "draft", env=run.env)
    text = None
    for _ in range(20):  # the keys may still be on their way
        listener.send({"do": "editor"})
        text = listener.wait("done")["out"]["text"]
        if text == "draft":
            break
        time.sleep(0.2)
    equal(text, "draft", "typed into the editor")
    # Nothing unsaved is marked yet: a close question would be wrong here, so only check it is asked once marked.
    listener.send({"do": "guard"})
    listener.wait("done")
    close_request(run, win)
    shot = os.environ.get("ORVEL_GUI_SHOT")
    answer_dialog(run, win, ["Escape"], shot=shot)
    time.sleep(0.5)
    check(shell.proc.poll() is None, "Cancel keeps the shell running")
    listener.drain("alive")
    listener.wait("alive", timeout=5)
    check(window_id(run.env) == win, "the window is still there")
    listener.send({"do": "editor"})
    equal(listener.wait("done")["out"]["text"], "draft", "the text is still in the editor")
    # Asked again, and answered with the mouse this time: Cancel still keeps the window.
    close_request(run, win)
    dialog = answer_dialog(run, win, [])
    dx, dy, dw, dh = geometry(run.env, dialog)
    x("xdotool", "mousemove", str(dx + dw // 4), str(dy + dh - 12), "click", "1", env=run.env)
    time.sleep(1.0)
    check(shell.proc.poll() is None, "a second Cancel, with the mouse, keeps the shell running")
    check(window_id(run.env) == win, "the window is still there after the second Cancel")
    close_request(run, win)
    dialog = answer_dialog(run, win, [])
    # The Close button: the right one of the two along the bottom.
    dx, dy, dw, dh = geometry(run.env, dialog)
    x("xdotool", "mousemove", str(dx + dw * 3 // 4), str(dy + dh - 12), "click", "1", env=run.env)
    equal(shell.wait(timeout=5), 0, "Close ends the shell with status 0")


def children(parent):
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)
            if entry.isdigit() and fields[1].split()[1] == str(parent):
                with open(f"/proc/{entry}/comm") as f:
                    found.append((int(entry), f.read().strip()))
        except (OSError, IndexError):
            pass
    return found


def running(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] not in ("Z", "X")
    except OSError:
        return False


def case_exit_time(run):
    """After the window closes the shell is gone within 300 ms, and what the page stored is kept."""
    listener = run.listen()
    figures = []
    for i in range(5):
        shell = run.start()
        ready = listener.wait("ready")
        if i:
            equal(ready["storage"]["exit"], f"value {i - 1}", "the value stored just before the last close")
        win = window_id(run.env)
        listener.send({"do": "store", "key": "exit-test", "value": f"value {i}"})
        equal(listener.wait("done")["out"]["stored"], f"value {i}", "stored")
        ended = {}

        def reap():
            ended["status"] = shell.proc.wait()  # blocking, so the time is taken at once
            ended["at"] = time.monotonic()

        network = [pid for pid, name in children(shell.proc.pid) if name.startswith("WebKitNetwork")]
        check(network, "the shell has a network process")
        reaper = threading.Thread(target=reap)
        reaper.start()
        sent = close_request(run, win)
        reaper.join(timeout=5)
        equal(ended.get("status"), 0, "exit status")
        figures.append((ended["at"] - sent) * 1000)
        # The network process holds the page's storage: it has written it and ended before the shell did.
        check(not any(running(pid) for pid in network), "the network process ended before the shell")
    print("exit after close (ms): " + ", ".join(f"{f:.0f}" for f in figures))
    # The middle run must be under 300 ms and none may linger; on a machine with more runnable
    # processes than processors every process waits its turn, so the bound doubles there.
    busy = os.getloadavg()[0] > (os.cpu_count() or 1)
    bound = 600 if busy else 300
    print(f"load {os.getloadavg()[0]:.1f} on {os.cpu_count()} processors: bound {bound} ms")
    check(sorted(figures)[len(figures) // 2] < bound, f"the shell exits within {bound} ms of the close: {figures}")
    check(max(figures) < 1500, f"no exit lingers: {figures}")


LANGUAGE_CASES = [
    # LANG of the user, the page's navigator.language
    ("fr_FR.UTF-8", "fr-FR"),
    ("pt_BR.UTF-8", "pt-BR"),
    ("C.UTF-8", "en-US"),
]


def case_language(run):
    """The page's language is the user's."""
    listener = run.listen()
    for lang, expected in LANGUAGE_CASES:
        for name in ("LANGUAGE", "LC_ALL", "LC_MESSAGES"):
            run.env.pop(name, None)
        run.env["LANG"] = lang
        shell = run.start()
        equal(listener.wait("ready")["presence"]["language"], expected, f"navigator.language with LANG={lang}")
        shell.stop()


def case_no_display(run):
    """Without any display the start fails with status 101 and a message."""
    env = dict(run.env)
    env.pop("DISPLAY", None)
    env.pop("WAYLAND_DISPLAY", None)
    result = subprocess.run([run.opts.shell], env=env, capture_output=True, text=True, timeout=30)
    equal(result.returncode, 101, "exit status")
    check("display" in result.stderr.lower(), f"message on standard error: {result.stderr!r}")


CASES = {name[5:]: fn for name, fn in globals().items() if name.startswith("case_")}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--shell", required=True)
    parser.add_argument("--fixture-shell", required=True)
    parser.add_argument("--close-window")
    opts = parser.parse_args()
    run = Run(opts)
    try:
        CASES[opts.case](run)
    except AssertionError as e:
        print(f"FAIL {opts.case}: {e}", file=sys.stderr)
        for i, s in enumerate(run.shells):
            print(f"--- shell {i} output ---\n{s.output()}", file=sys.stderr)
        return 1
    finally:
        run.close()
    print(f"ok {opts.case}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
