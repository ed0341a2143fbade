"""Starts the shell in a private environment and listens for what its fixture page reports."""
import json
import os
import queue
import shutil
import signal
import subprocess
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SCHEMES = ("http", "https", "mailto", "tel")

REMOTE_PAGE = b"""<!DOCTYPE html><html><body><script>
(function () {
  var out = { shell: window.__ORVEL_SHELL__ === true, ipc: typeof window.__ORVEL_IPC__ };
  // The message channel itself is there, but nothing it is sent without the key is answered.
  var handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orvel;
  out.channel = !!handler;
  out.answered = false;
  if (handler) {
    handler.postMessage(JSON.stringify({ command: 'plugin:app|name', args: {} }))
      .then(function () { out.answered = true; }, function () { out.answered = true; });
  }
  setTimeout(function () { fetch('/report/remote', { method: 'POST', body: JSON.stringify(out) }); }, 1000);
})();
</script></body></html>"""


# A page of another origin in a frame of the app's page: it tries every way out of the window.
FRAME_PAGE = b"""<!DOCTYPE html><html><body><script>
(function () {
  fetch('/report/frame', { method: 'POST', body: JSON.stringify({ href: location.href }) });
  var link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob(['written by a frame'], { type: 'text/plain' }));
  link.download = 'from-a-frame.txt';
  document.body.appendChild(link);
  link.click();
  try { window.webkit.messageHandlers.orvelPageLanguage.postMessage('fr'); } catch (e) {}
  setTimeout(function () { location.href = 'mailto:frame@example.org?attach=/etc/passwd'; }, 300);
})();
</script></body></html>"""


# A window's first page can take tens of seconds on a busy machine: a wait for a report ends early only on a hang.
REPORT_WAIT = 90.0


class Listener:
    """Loopback HTTP listener on a free port: collects (kind, data) reports from the page."""

    def __init__(self):
        self.reports = queue.Queue()
        self.commands = queue.Queue()
        self.served = []
        reports = self.reports
        commands = self.commands
        served = self.served

        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def _headers(self, status=200, type_="text/plain"):
                self.send_response(status)
                self.send_header("Access-Control-Allow-Origin", "*")
                self.send_header("Content-Type", type_)
                self.end_headers()

            def do_GET(self):
                served.append(self.path)
                if self.path == "/frame.html":
                    self._headers(200, "text/html")
                    self.wfile.write(FRAME_PAGE)
                elif self.path == "/attachment.bin":
                    # A download of another origin, as any server can send one.
                    self.send_response(200)
                    self.send_header("Content-Type", "application/octet-stream")
                    self.send_header("Content-Disposition", 'attachment; filename="report.pdf"')
                    self.end_headers()
                    self.wfile.write(b"written by another origin\n")
                elif self.path == "/remote.html":
                    self._headers(200, "text/html")
                    self.wfile.write(REMOTE_PAGE)
                elif self.path == "/control":
                    # The page asks for its next step: a command queued by the test, or null.
                    try:
                        command = commands.get_nowait()
                    except queue.Empty:
                        command = None
                    self._headers(200, "application/json")
                    self.wfile.write(json.dumps(command).encode())
                else:
                    self._headers(404)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", "0"))
                body = self.rfile.read(length)
                kind = self.path.rsplit("/", 1)[-1]
                try:
                    data = json.loads(body or b"null")
                except ValueError:
                    data = body.decode("utf-8", "replace")
                reports.put((kind, data))
                self._headers()

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def wait(self, kind, timeout=REPORT_WAIT):
        """The data of the next report of this kind (others of other kinds are kept aside)."""
        deadline = time.monotonic() + timeout
        aside = []
        try:
            while True:
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError(f"no '{kind}' report within {timeout} s")
                k, data = self.reports.get(timeout=left)
                if k == kind:
                    return data
                if k == "error":
                    raise AssertionError(f"the fixture page failed: {data}")
                if k != "alive":
                    aside.append((k, data))
        finally:
            for item in aside:
                self.reports.put(item)

    def send(self, command):
        """Queues a command that the page's next poll of /control receives."""
        self.commands.put(command)

    def drain(self, kind):
        """Every report of this kind received so far."""
        found, rest = [], []
        while True:
            try:
                k, data = self.reports.get_nowait()
            except queue.Empty:
                break
            if k == kind:
                found.append(data)
            else:
                rest.append((k, data))
        for item in rest:
            self.reports.put(item)
        return found

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Display:
    """The display the tests run on: the one given, or a private Xvfb."""

    def __init__(self):
        self.proc = None
        if os.environ.get("DISPLAY"):
            self.name = os.environ["DISPLAY"]
            return
        # Xvfb picks a free display itself and writes its number to the pipe.
        read, write = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1000x24",
                                      "-nolisten", "tcp"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                     pass_fds=(write,))
        os.close(write)
        with os.fdopen(read) as told:
            number = told.readline().strip()
        if not number:
            raise AssertionError("Xvfb did not start")
        self.name = f":{number}"

    def close(self):
        if self.proc:
            self.proc.terminate()
            self.proc.wait()


class Profile:
    """Private XDG folders with a fake URL handler that records every URL it is given."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="orvel-gui-")
        self.data = os.path.join(self.root, "data")
        self.config = os.path.join(self.root, "config")
        self.cache = os.path.join(self.root, "cache")
        self.runtime = os.path.join(self.root, "run")
        self.opened_file = os.path.join(self.root, "opened.txt")
        for d in (self.data, self.config, self.cache, self.runtime):
            os.makedirs(d, mode=0o700)
        apps = os.path.join(self.data, "applications")
        os.makedirs(apps)
        recorder = os.path.join(self.root, "record-url")
        with open(recorder, "w") as f:
            f.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.opened_file}"\n')
        os.chmod(recorder, 0o755)
        with open(os.path.join(apps, "orvel-test-handler.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Orvel test handler\n"
                    f"Exec={recorder} %u\nNoDisplay=true\n"
                    "MimeType=" + "".join(f"x-scheme-handler/{s};" for s in SCHEMES) + "\n")
        with open(os.path.join(self.config, "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\n")
            for s in SCHEMES:
                f.write(f"x-scheme-handler/{s}=orvel-test-handler.desktop\n")

    def env(self, display):
        env = dict(os.environ)
        env.update(XDG_DATA_HOME=self.data, XDG_CONFIG_HOME=self.config, XDG_CACHE_HOME=self.cache,
                   XDG_RUNTIME_DIR=self.runtime, DISPLAY=display, NO_AT_BRIDGE="1", GDK_BACKEND="x11")
        env.pop("WAYLAND_DISPLAY", None)
        return env

    def opened(self):
        try:
            with open(self.opened_file) as f:
                return [line.rstrip("\n") for line in f]
        except FileNotFoundError:
            return []

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Shell:
    """One started shell process."""

    def __init__(self, executable, args, env):
        self.log = tempfile.TemporaryFile()
        prefix = os.environ.get("ORVEL_GUI_WRAP", "").split()
        self.proc = subprocess.Popen([*prefix, executable, *args], env=env, stdout=self.log, stderr=subprocess.STDOUT)

    def output(self):
        self.log.seek(0)
        return self.log.read().decode("utf-8", "replace")

    def wait(self, timeout):
        return self.proc.wait(timeout=timeout)

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def x(*cmd, env):
    return subprocess.run(cmd, env=env, capture_output=True, text=True, timeout=20).stdout


def window_id(env, timeout=15.0):
    """The id of the mapped window titled "Orvel"."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Orvel$"], env=env,
                             capture_output=True, text=True).stdout.split()
        if out:
            return out[0]
        time.sleep(0.05)
    raise AssertionError("no window titled Orvel appeared")

