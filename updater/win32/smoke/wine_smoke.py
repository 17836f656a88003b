#!/usr/bin/env python3
"""Smoke test of KEZUpdater.exe under Wine against an update server on loopback.

Runs the Windows program as it is shipped (cross-built) in a private Wine
prefix: the check and the download are accepted from a server with the pinned
key and refused from a server with another key; a release equal to the
installed one starts the client at once without a window. Wine's
powershell.exe is a stub that expands nothing and exits with 0: an update
started in the window ends with the expanded package refused (no client's
executable in it) and the installed client untouched. The installation itself
is covered by the core's tests and the POSIX front.

The update server is `kez_update_server` when --server names it; otherwise a
small HTTPS server in this script answers the same two requests.

Run under an X server (xvfb-run): the window mode needs a display.
"""

import argparse
import hashlib
import http.server
import json
import os
import re
import shutil
import signal
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
from pathlib import Path

from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey

# Every wait is bounded: a hung Wine must fail the test, not the CI run.
WINEBOOT_TIMEOUT = 300
RUN_TIMEOUT = 120
SERVER_START_TIMEOUT = 30

EXIT_NO_UPDATE = 0
EXIT_UPDATE_OFFERED = 10
EXIT_CHECK_FAILED = 20
EXIT_DOWNLOAD_FAILED = 30

INSTALLED_VERSION = "1.0.0.5"  # the stand-in client's version resource says 1.0.0+5
NEW_VERSION = "1.0.1.2"
NOTES = "نسخه تازه: گزارش ترازنامه سریع‌تر شد و چاپ سند درست شد."


def updater_texts(header):
    """The window's texts as the updater's core spells them."""
    found = re.findall(r'inline constexpr const char\* (k\w+) = "([^"]*)";', header.read_text(encoding="utf-8"))
    return dict(found)


def log(text):
    print(f"[wine-smoke] {text}", flush=True)


class Failure(Exception):
    pass


def expect(condition, what):
    if not condition:
        raise Failure(what)
    log(f"ok: {what}")


# --- releases -----------------------------------------------------------------

def make_package(path, size):
    """A zip whose root holds kez_acc.exe, about `size` bytes, not compressible."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_STORED) as archive:
        archive.writestr("kez_acc.exe", os.urandom(size))
    return path.read_bytes()


# Throwaway release keys: the updater trusts the first two (current and backup).
RELEASE_KEYS = [Ed25519PrivateKey.generate() for _ in range(3)]


def public_hex(key):
    return key.public_key().public_bytes(serialization.Encoding.Raw, serialization.PublicFormat.Raw).hex()


TRUSTED_KEYS = ",".join(public_hex(k) for k in RELEASE_KEYS[:2])


def write_release(releases, version, package, mandatory=False, sha256=None, key=0, expires=None, tamper=False):
    """A release folder as scripts/package writes it, with its signed manifest."""
    folder = releases / version
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "kez.zip").write_bytes(package)
    digest = sha256 or hashlib.sha256(package).hexdigest()
    entry = {
        "version": version,
        "sha256": digest,
        "notes": NOTES,
        "uploadDate": "2026-12-01T10:00:00",
        "releaseDate": "2026-12-02T10:00:00",
        "mandatory": mandatory,
    }
    (folder / "release.json").write_text(json.dumps(entry, ensure_ascii=False), encoding="utf-8")
    expires = expires if expires is not None else int(time.time()) + 86400
    manifest = (f"KEZ-RELEASE-MANIFEST 1\nproduct=KEZ_ACC\nversion={version}\nsize={len(package)}\n"
                f"sha256={digest}\nmandatory={1 if mandatory else 0}\nmin-version=0\nexpires={expires}\n"
                f"notes={NOTES}").encode("utf-8")
    signature = RELEASE_KEYS[key].sign(manifest)
    if tamper:
        manifest = manifest.replace(f"size={len(package)}".encode(), f"size={len(package) + 1}".encode())
    (folder / "manifest").write_bytes(manifest)
    (folder / "manifest.sig").write_bytes(signature)


# --- key pin ------------------------------------------------------------------

def spki_pin(certificate_pem):
    """SHA-256 of the certificate's SubjectPublicKeyInfo, computed by OpenSSL."""
    key = subprocess.run(["openssl", "x509", "-noout", "-pubkey"], input=certificate_pem, capture_output=True,
                         check=True).stdout
    der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "DER"], input=key, capture_output=True,
                         check=True).stdout
    return hashlib.sha256(der).hexdigest()


# --- update servers -----------------------------------------------------------

class StandInServer:
    """The two requests of the update server, over HTTPS with an RSA key of its own
    (kez_update_server has an EC key: the pin is checked with both kinds)."""

    def __init__(self, folder, releases, throttle=0.0):
        folder.mkdir(parents=True, exist_ok=True)
        self.package_requests = 0
        server = self
        self.cert = folder / "cert.pem"
        self.key = folder / "key.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048",
                        "-nodes", "-keyout", str(self.key), "-out", str(self.cert), "-days", "2",
                        "-subj", "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"],
                       check=True, capture_output=True)
        self.pin = spki_pin(self.cert.read_bytes())
        releases_folder = releases

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def newest(self):
                entries = [json.loads((d / "release.json").read_text(encoding="utf-8"))
                           for d in releases_folder.iterdir() if (d / "release.json").exists()]
                return max(entries, key=lambda e: [int(p) for p in e["version"].split(".")])

            def newest_folder(self):
                return releases_folder / self.newest()["version"]

            def send(self, status, body, content_type):
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_GET(self):
                if self.path in ("/api/sysboot/manifest/KEZ_ACC", "/api/sysboot/manifest/KEZ_ACC.sig"):
                    name = "manifest.sig" if self.path.endswith(".sig") else "manifest"
                    self.send(200, (self.newest_folder() / name).read_bytes(), "application/octet-stream")
                    return
                check = re.fullmatch(r"/api/sysboot/check/KEZ_ACC/[^/]+", self.path)
                package = re.fullmatch(r"/api/sysboot/package/KEZ_ACC/([0-9.]+)/kez\.zip", self.path)
                if check:
                    release = self.newest()
                    reply = dict(release)
                    reply["url"] = (f"https://{self.headers.get('Host', 'localhost')}"
                                    f"/api/sysboot/package/KEZ_ACC/{release['version']}/kez.zip")
                    order = ["version", "url", "sha256", "notes", "uploadDate", "releaseDate", "mandatory"]
                    body = json.dumps({k: reply[k] for k in order}, ensure_ascii=False).encode()
                    self.send(200, body, "application/json; charset=utf-8")
                elif package and (releases_folder / package.group(1) / "kez.zip").exists():
                    server.package_requests += 1
                    body = (releases_folder / package.group(1) / "kez.zip").read_bytes()
                    if not throttle:
                        self.send(200, body, "application/zip")
                        return
                    # Slowly, so that the window can be seen while it downloads.
                    self.send_response(200)
                    self.send_header("Content-Type", "application/zip")
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    for start in range(0, len(body), 64 * 1024):
                        self.wfile.write(body[start:start + 64 * 1024])
                        self.wfile.flush()
                        time.sleep(throttle)
                else:
                    self.send(404, b"not found", "text/plain")

        class Server(http.server.ThreadingHTTPServer):
            def handle_error(self, request, client_address):
                pass  # a client that went away mid-transfer is part of the test

        self.httpd = Server(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.cert, self.key)
        self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def stop(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class UpdateServerProcess:
    """kez_update_server, which prints its pin and address when it is ready."""

    def __init__(self, program, folder, releases):
        folder.mkdir(parents=True, exist_ok=True)
        key = folder / "tls-key.pem"
        subprocess.run([program, "--create-tls-key", str(key)], check=True)
        self.process = subprocess.Popen([program, "--releases", str(releases), "--data", str(folder),
                                         "--tls-key", str(key), "--listen", "127.0.0.1:0"], stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, text=True)
        self.pin = None
        self.port = None
        deadline = time.monotonic() + SERVER_START_TIMEOUT
        lines = []
        # The server flushes each line; a reader thread keeps the wait bounded.
        reader = threading.Thread(target=lambda: lines.extend(iter(self.process.stdout.readline, "")), daemon=True)
        reader.start()
        while time.monotonic() < deadline and self.port is None:
            for line in list(lines):
                if line.startswith("pin: "):
                    self.pin = line.split()[1]
                found = re.match(r"listening: https://127\.0\.0\.1:(\d+)", line)
                if found:
                    self.port = int(found.group(1))
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        if self.pin is None or self.port is None:
            self.stop()
            raise Failure(f"kez_update_server did not start: {''.join(lines)}")
        # Its printed pin must be what OpenSSL computes from the certificate it serves.
        served = ssl.get_server_certificate(("127.0.0.1", self.port)).encode()
        expect(spki_pin(served) == self.pin, "kez_update_server prints the SHA-256 of its SubjectPublicKeyInfo")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=10)


# --- Wine ---------------------------------------------------------------------

class Wine:
    def __init__(self, prefix):
        self.env = dict(os.environ)
        self.env.update({
            "WINEPREFIX": str(prefix),
            "WINEDEBUG": "-all",
            "WINEARCH": "win64",
            # No Mono or Gecko installers: nothing here needs them, and they would ask.
            "WINEDLLOVERRIDES": "mscoree,mshtml=",
        })
        for name in ("KEZ_UPDATE_HOST", "KEZ_UPDATE_PIN", "KEZ_UPDATE_KEYS"):
            self.env.pop(name, None)
        self.wine = shutil.which("wine") or shutil.which("wine64")
        if self.wine is None:
            raise Failure("wine is not installed")

    def boot(self):
        started = time.monotonic()
        subprocess.run(["wineboot", "-i"], env=self.env, timeout=WINEBOOT_TIMEOUT, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.wait_server()
        # Let Wine draw the window's own frame and caption: Xvfb has no window manager.
        subprocess.run([self.wine, "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Decorated", "/d", "N",
                        "/f"], env=self.env, timeout=RUN_TIMEOUT, check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        self.wait_server()
        log(f"Wine prefix ready in {time.monotonic() - started:.1f} s")

    def wait_server(self):
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=WINEBOOT_TIMEOUT, check=False)

    def run(self, program, arguments, host, pin, cwd, timeout=RUN_TIMEOUT):
        env = dict(self.env)
        if host is not None:
            env["KEZ_UPDATE_HOST"] = host
            env["KEZ_UPDATE_PIN"] = pin
            env["KEZ_UPDATE_KEYS"] = TRUSTED_KEYS
        result = subprocess.run([self.wine, str(program), *arguments], env=env, cwd=cwd, timeout=timeout,
                                capture_output=True)
        output = result.stdout.decode("utf-8", "replace")
        log(f"{program.name} {' '.join(arguments)} -> exit {result.returncode}")
        for line in output.splitlines():
            log(f"  | {line}")
        return result.returncode, output

    def start(self, program, arguments, host, pin, cwd):
        env = dict(self.env)
        if host is not None:
            env["KEZ_UPDATE_HOST"] = host
            env["KEZ_UPDATE_PIN"] = pin
            env["KEZ_UPDATE_KEYS"] = TRUSTED_KEYS
        return subprocess.Popen([self.wine, str(program), *arguments], env=env, cwd=cwd, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)

    def kill_all(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=60, check=False)


def wait_for_window(process, timeout):
    """The X window id of the updater's window, once it is mapped at its size."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if process.poll() is not None:
            raise Failure(f"the updater ended (exit {process.returncode}) instead of showing its window")
        tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
        for line in tree.splitlines():
            found = re.match(r"\s*(0x[0-9a-f]+) .*\(\"kezupdater\.exe\" \"[^\"]*\"\)\s+(\d+)x(\d+)", line)
            if found and int(found.group(2)) >= 500 and int(found.group(3)) >= 250:
                return found.group(1)
        time.sleep(0.5)
    raise Failure("the updater's window did not appear")


def probe(wine, program, *arguments):
    result = subprocess.run([wine.wine, str(program), *arguments], env=wine.env, timeout=RUN_TIMEOUT,
                            capture_output=True)
    lines = result.stdout.decode("utf-8", "replace").splitlines()
    return dict(line.split(": ", 1) for line in lines if ": " in line and not line.startswith("box: ")), \
        [line[5:] for line in lines if line.startswith("box: ")]


def wait_until(what, condition, timeout=RUN_TIMEOUT, interval=0.5):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(interval)
    raise Failure(f"timed out waiting until {what}")


def count_client_windows():
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    return len(re.findall(r"\"kez_acc\" ?: \(\"kez_acc\.exe\"", tree))


def run_window(wine, args, updater, app, cwd, server, texts):
    marker = app / "KEZ" / "started.txt"
    marker.unlink(missing_ok=True)
    client_before = (app / "KEZ" / "kez_acc.exe").read_bytes()
    # Running clients: two of this installation (one that closes when asked,
    # one that does not), and one of another installation.
    other = app.parent / "other-installation"
    (other / "KEZ").mkdir(parents=True, exist_ok=True)
    shutil.copy(app / "KEZ" / "kez_acc.exe", other / "KEZ" / "kez_acc.exe")
    clients = {
        "closes": wine.start(app / "KEZ" / "kez_acc.exe", ["--window"], None, None, app / "KEZ"),
        "stubborn": wine.start(app / "KEZ" / "kez_acc.exe", ["--stubborn"], None, None, app / "KEZ"),
        "other": wine.start(other / "KEZ" / "kez_acc.exe", ["--window"], None, None, other / "KEZ"),
    }
    process = None
    try:
        wait_until("the three clients run", lambda: count_client_windows() >= 3)
        process = wine.start(updater, [], f"127.0.0.1:{server.port}", server.pin, cwd)
        wait_for_window(process, RUN_TIMEOUT)
        state, boxes = wait_until("the window is shown", lambda: (lambda r: r if r[0].get("visible") == "yes"
                                                                  else None)(probe(wine, args.probe, "state")))
        log("window: " + "; ".join(f"{k}={v}" for k, v in state.items()))
        expect(state["title"] == texts["kWindowTitle"], "window title")
        expect(state["size"] == "520x300" and state["layout-rtl"] == "yes" and state["resizable"] == "no",
               "520 x 300, mirrored, no resizing, no minimise or maximise box")
        expect(state["notes-text"] == NOTES, "the notes box shows the release notes")
        expect(state["status-text"] == "", "the status line starts empty")
        layout = {"status": "20,20 480x20", "notes": "20,50 480x80", "progress": "20,140 480x20",
                  "start": "20,180 160x30", "later": "250,180 160x30"}
        for name, placement in layout.items():
            expect(state[name].startswith(f"at {placement}, shown, enabled"), f"{name} at {placement}")
        expect("position 0, range 0-100" in state["progress"], "progress bar 0 of 0..100")
        expect(state["start-text"] == texts["kStartButton"] and state["later-text"] == texts["kLaterButton"],
               "button texts")
        expect(not boxes, "no message box")

        # Two clicks, one download.
        probe(wine, args.probe, "click", "104")
        probe(wine, args.probe, "click", "104")
        def downloading(result):
            found = re.search(r"position (\d+),", result[0].get("progress", ""))
            # Past the first pieces, whose speed says little, and before the end.
            return result if "KB/s" in result[0].get("status-text", "") and found and 10 <= int(found.group(1)) < 90 \
                else None

        state, _ = wait_until("the download reports progress", lambda: downloading(probe(wine, args.probe, "state")),
                              interval=0.1)
        log(f"downloading: {state['status-text']} ({state['progress']})")
        expect(re.match(r"\d+" + re.escape(texts["kProgressSpeed"]) + r"\d+" + re.escape(texts["kProgressRemaining"]) +
                        r"\d+" + re.escape(texts["kProgressSeconds"]) + "$", state["status-text"]),
               "progress text: percent, speed, time left")
        expect(", disabled" in state["start"] and ", disabled" in state["later"],
               "both buttons disabled once the update has begun")
        if args.screenshot:
            args.screenshot.parent.mkdir(parents=True, exist_ok=True)
            window_id = wait_for_window(process, RUN_TIMEOUT)
            subprocess.run(["import", "-window", window_id, str(args.screenshot)], check=True, timeout=60)
            log(f"screenshot: {args.screenshot}")

        # Wine's PowerShell expands nothing: the package is refused and nothing is installed.
        state, boxes = wait_until("the expansion failure is shown", lambda: (
            lambda r: r if r[1] else None)(probe(wine, args.probe, "state")), timeout=RUN_TIMEOUT)
        expect(boxes == [f"{texts['kErrorTitle']} | {texts['kExpandFailed']} | unowned"],
               "message box: the package could not be expanded")
        expect(state["status-text"] == texts["kInstallFailed"], "status: the installation failed")
        expect(state["progress"].find("position 100,") > 0, "progress reached 100")
        expect(", enabled" in state["later"], "the later button is usable again")
        expect(server.package_requests == 1, "two clicks downloaded the package once")
        expect((app / "KEZ" / "kez_acc.exe").read_bytes() == client_before, "the installed client is unchanged")
        expect(not (app / "KEZ.bak").exists() and not (app / "update").exists(), "no backup or staging folder left")
        expect(all(client.poll() is None for client in clients.values()),
               "a failed expansion leaves the running clients alone")

        # Later: the installed client starts and the updater ends.
        probe(wine, args.probe, "dismiss")
        probe(wine, args.probe, "click", "105")
        wait_until("the updater ends", lambda: process.poll() is not None, timeout=RUN_TIMEOUT)
        expect(process.returncode == 0, "the updater ended with exit code 0")
        wait_until("the client starts", marker.exists, timeout=RUN_TIMEOUT)
        expect(True, "later: the installed client was started")
        expect(clients["closes"].poll() is not None and (app / "KEZ" / "closed.txt").exists(),
               "later: the client of this installation was asked to close and closed")
        expect(clients["stubborn"].poll() is not None, "later: the client that ignored the request was ended")
        expect(clients["other"].poll() is None and not (other / "KEZ" / "closed.txt").exists(),
               "later: the client of another installation is left running")
    finally:
        for client in clients.values():
            if client.poll() is None:
                client.kill()
        if process is None or process.poll() is None:
            if process is not None:
                process.kill()
            wine.kill_all()


def run_mandatory(wine, args, updater, app, cwd, server, texts):
    marker = app / "KEZ" / "started.txt"
    marker.unlink(missing_ok=True)
    process = wine.start(updater, [], f"127.0.0.1:{server.port}", server.pin, cwd)
    try:
        wait_for_window(process, RUN_TIMEOUT)
        state, boxes = wait_until("the mandatory notice is shown", lambda: (
            lambda r: r if r[1] else None)(probe(wine, args.probe, "state")))
        expect(boxes == [f"{texts['kMandatoryTitle']} | {texts['kMandatoryText']} | owned"],
               "mandatory: the notice box, owned by the window")
        expect(state["enabled"] == "no", "mandatory: the window takes no input")
        expect(", hidden" in state["start"] and ", hidden" in state["later"], "mandatory: both buttons hidden")
        probe(wine, args.probe, "close")
        time.sleep(1)
        expect(process.poll() is None, "mandatory: a close request is refused while it runs")

        probe(wine, args.probe, "dismiss")
        state, boxes = wait_until("the mandatory update has failed", lambda: (
            lambda r: r if r[1] and r[0].get("enabled") == "yes" else None)(probe(wine, args.probe, "state")))
        expect(f"{texts['kErrorTitle']} | {texts['kExpandFailed']} | unowned" in boxes,
               "mandatory: the expansion failure is shown")
        expect(server.package_requests == 1, "mandatory: the download started by itself, once")
        probe(wine, args.probe, "dismiss")
        probe(wine, args.probe, "close")
        wait_until("the updater ends", lambda: process.poll() is not None, timeout=RUN_TIMEOUT)
        expect(process.returncode == 0, "mandatory: after the failure the window closes, exit code 0")
        time.sleep(1)
        expect(not marker.exists(), "closing the window does not start the client")
    finally:
        if process.poll() is None:
            process.kill()
            wine.kill_all()


# --- the installer ------------------------------------------------------------

def install_with_setup(wine, args, work):
    """Installs kez-setup.exe silently into Program Files; returns the folder and its updater."""
    prefix = Path(wine.env["WINEPREFIX"])
    if args.installer_screenshot:
        # The installer as a user sees it, closed again without installing.
        process = subprocess.Popen([wine.wine, str(args.installer)], env=wine.env, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        def installer_window():
            tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
            for line in tree.splitlines():
                found = re.match(r"\s*(0x[0-9a-f]+) .*\(\"kez-setup\.exe\" \"[^\"]*\"\)\s+(\d+)x(\d+)", line,
                                 re.IGNORECASE)
                if found and int(found.group(3)) >= 200:
                    return found.group(1)
            return None
        deadline = time.monotonic() + RUN_TIMEOUT
        window_id = None
        while window_id is None and time.monotonic() < deadline and process.poll() is None:
            window_id = installer_window()
            time.sleep(0.5)
        if window_id:
            time.sleep(2)
            args.installer_screenshot.parent.mkdir(parents=True, exist_ok=True)
            subprocess.run(["import", "-window", window_id, str(args.installer_screenshot)], check=True, timeout=60)
            log(f"screenshot: {args.installer_screenshot}")
        else:
            # The picture is for the documentation; the installation below is what is checked.
            tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
            log("no installer window for a screenshot; windows: " +
                " / ".join(line.strip() for line in tree.splitlines() if "(" in line)[:2000])
        process.kill()
        wine.kill_all()
        wine.wait_server()
    code, _ = wine.run(args.installer, ["/S"], None, None, work)
    expect(code == 0, "the installer ran silently (/S)")
    app = prefix / "drive_c" / "Program Files" / "KEZ"
    expect((app / "KEZUpdater.exe").is_file() and (app / "uninstall.exe").is_file() and (app / "KEZ").is_dir(),
           "KEZUpdater.exe, its KEZ folder and the uninstaller are under Program Files")
    menu = prefix / "drive_c" / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "KEZ.lnk"
    expect(menu.is_file(), "the Start-menu entry is there")
    return app, app / "KEZUpdater.exe"


# --- the test -----------------------------------------------------------------

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--updater", required=True, type=Path, help="KEZUpdater.exe")
    parser.add_argument("--stub-client", required=True, type=Path, help="stand-in kez_acc.exe with a version")
    parser.add_argument("--probe", required=True, type=Path, help="window_probe.exe")
    parser.add_argument("--texts", required=True, type=Path, help="the updater core's texts.h")
    parser.add_argument("--server", help="kez_update_server; a stand-in in this script when absent")
    parser.add_argument("--screenshot", type=Path, help="where to save a picture of the update window")
    parser.add_argument("--installer", type=Path,
                        help="kez-setup.exe: installed silently first, and the installed updater is the one tested")
    parser.add_argument("--installer-screenshot", type=Path, help="where to save a picture of the installer")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()
    if not os.environ.get("DISPLAY"):
        raise Failure("no X display: run under xvfb-run")

    work = Path(tempfile.mkdtemp(prefix="kez-wine-smoke-"))
    servers = []
    wine = Wine(work / "prefix")
    try:
        def start_server(name, releases):
            if args.server and Path(args.server).exists():
                server = UpdateServerProcess(args.server, work / name, releases)
            else:
                server = StandInServer(work / name, releases)
            servers.append(server)
            return server

        log("server: " + (args.server if args.server and Path(args.server).exists() else "stand-in in this script"))

        # The installation: the updater with its client folder beside it, started from elsewhere.
        app = work / "app"
        (app / "KEZ").mkdir(parents=True)
        updater = app / "KEZUpdater.exe"
        shutil.copy(args.updater, updater)
        shutil.copy(args.stub_client, app / "KEZ" / "kez_acc.exe")
        elsewhere = work / "elsewhere"
        elsewhere.mkdir()

        offered = work / "releases-offered"
        package = make_package(work / "package.zip", 3 * 1024 * 1024 + 12345)
        write_release(offered, "1.0.0.5", b"old")
        write_release(offered, NEW_VERSION, package)
        current = work / "releases-current"
        write_release(current, INSTALLED_VERSION, b"same as installed")
        wrong_digest = work / "releases-wrong-digest"
        write_release(wrong_digest, NEW_VERSION, package, sha256="0" * 64)
        # Manifests that must be refused before anything is downloaded, even mandatory ones.
        refused = {
            "signed with an untrusted key": dict(key=2),
            "changed after signing": dict(tamper=True),
            "expired": dict(expires=int(time.time()) - 60),
        }
        refused_folders = {}
        for number, (what, options) in enumerate(refused.items()):
            folder = work / f"releases-refused-{number}"
            write_release(folder, NEW_VERSION, package, mandatory=True, **options)
            refused_folders[what] = folder
        backup_signed = work / "releases-backup-key"
        write_release(backup_signed, NEW_VERSION, package, key=1)

        server = start_server("server", offered)
        other_key = start_server("other-key", offered)
        expect(server.pin != other_key.pin, "the two servers have different keys")
        host = f"127.0.0.1:{server.port}"

        wine.boot()

        if args.installer:
            app, updater = install_with_setup(wine, args, work)
            shutil.copy(args.stub_client, app / "KEZ" / "kez_acc.exe")

        # The check with the pin accepted, server and pin from the file beside
        # the updater; the installed version comes from the client's version resource.
        (app / "KEZUpdater.ini").write_text(f"[update]\nhost={host}\npin={server.pin}\nkeys={TRUSTED_KEYS}\n",
                                            encoding="utf-8")
        code, output = wine.run(updater, ["--check-only"], None, None, elsewhere)
        (app / "KEZUpdater.ini").unlink()
        expect(code == EXIT_UPDATE_OFFERED, "check accepted from the pinned server, update offered")
        expect(f"local-version: {INSTALLED_VERSION}" in output, "installed version read from the version resource")
        expect(f"server-version: {NEW_VERSION}" in output, "server version read from the reply")

        # The download with the pin accepted: the package lands beside the updater, verified.
        code, output = wine.run(updater, ["--download-only"], host, server.pin, elsewhere)
        expect(code == EXIT_UPDATE_OFFERED, "download accepted from the pinned server and verified")
        expect((app / "kez.zip").read_bytes() == package, "kez.zip beside the updater holds the package's bytes")
        expect(not (elsewhere / "kez.zip").exists(), "nothing written to the working folder")
        (app / "kez.zip").unlink()

        # Another key: refused before anything of the reply is used.
        other_host = f"127.0.0.1:{other_key.port}"
        code, output = wine.run(updater, ["--check-only"], other_host, server.pin, elsewhere)
        expect(code == EXIT_CHECK_FAILED, "check refused from a server with another key")
        expect("not the pinned key" in output, "the refusal names the key mismatch")
        code, output = wine.run(updater, ["--download-only"], other_host, server.pin, elsewhere)
        expect(code == EXIT_CHECK_FAILED and not (app / "kez.zip").exists(),
               "no download from a server with another key")

        # A package whose digest does not match the release is not accepted.
        for old in servers:
            old.stop()
        servers.clear()
        server = start_server("server-wrong-digest", wrong_digest)
        code, output = wine.run(updater, ["--download-only"], f"127.0.0.1:{server.port}", server.pin, elsewhere)
        expect(code == EXIT_DOWNLOAD_FAILED, "a package with the wrong digest fails the download")

        # Signed manifests: the backup key is trusted; a wrong key, a changed
        # field or an expired manifest is refused, nothing is downloaded, and
        # the installed client still starts.
        server.stop()
        servers.clear()
        server = start_server("server-backup-key", backup_signed)
        code, output = wine.run(updater, ["--check-only"], f"127.0.0.1:{server.port}", server.pin, elsewhere)
        expect(code == EXIT_UPDATE_OFFERED, "a manifest signed with the backup key is accepted (libgcrypt)")
        for number, (what, folder) in enumerate(refused_folders.items()):
            server.stop()
            servers.clear()
            server = start_server(f"server-refused-{number}", folder)
            (app / "kez.zip").unlink(missing_ok=True)  # left by the download checks above
            code, output = wine.run(updater, ["--download-only"], f"127.0.0.1:{server.port}", server.pin, elsewhere)
            expect(code == EXIT_CHECK_FAILED and "check: refused" in output and not (app / "kez.zip").exists(),
                   f"a manifest {what} is refused")
        marker = app / "KEZ" / "started.txt"
        marker.unlink(missing_ok=True)
        code, output = wine.run(updater, [], f"127.0.0.1:{server.port}", server.pin, elsewhere)
        expect(code == 0, "a refused mandatory release: the updater ends with exit code 0")
        wait_until("the installed client starts after a refused manifest", marker.exists, timeout=RUN_TIMEOUT)
        expect(not (app / "kez.zip").exists() and not (app / "update").exists(), "nothing downloaded or expanded")
        marker.unlink()

        # The installed version offered: no window, the client starts in its own folder.
        server.stop()
        servers.clear()
        server = start_server("server-current", current)
        code, output = wine.run(updater, [], f"127.0.0.1:{server.port}", server.pin, elsewhere)
        expect(code == 0, "up to date: the updater ends with exit code 0")
        marker = app / "KEZ" / "started.txt"
        deadline = time.monotonic() + RUN_TIMEOUT
        while not marker.exists() and time.monotonic() < deadline:
            time.sleep(0.2)
        expect(marker.exists(), "up to date: the client was started")
        started_in = marker.read_bytes().decode("utf-16-le")
        # The client's folder is KEZ inside the updater's folder (under Program Files when installed).
        expect(started_in.rstrip().lower().endswith(f"\\{app.name}\\kez".lower()),
               f"the client runs in its folder ({started_in.strip()})")

        # A swap cut off between its two moves (the old client already moved
        # aside): the next start finishes it with the system's own moves.
        marker.unlink()
        (app / "KEZ").rename(app / "KEZ.bak")
        (app / "update").mkdir()
        shutil.copy(args.stub_client, app / "update" / "kez_acc.exe")
        (app / "update" / "new.txt").write_text("new")
        (app / "update.journal").write_text("kez-update-journal 1\nstep=old-moved\nclient=1\n")
        code, output = wine.run(updater, [], f"127.0.0.1:{server.port}", server.pin, elsewhere)
        expect(code == 0 and (app / "KEZ" / "new.txt").exists(), "an interrupted swap is finished at the next start")
        expect(not (app / "update").exists() and not (app / "update.journal").exists(),
               "no staging folder or journal left")
        wait_until("the new client starts", marker.exists, timeout=RUN_TIMEOUT)
        (app / "KEZ" / "new.txt").unlink()
        shutil.rmtree(app / "KEZ.bak")

        # The window: an update offered, started by a click, downloading with
        # progress; the expanded package is then refused (Wine's PowerShell
        # expands nothing) and the installed client stays as it was. Served slowly by the stand-in so
        # that the download can be watched.
        server.stop()
        servers.clear()
        slow = StandInServer(work / "server-slow", offered, throttle=0.12)
        servers.append(slow)
        texts = updater_texts(args.texts)
        run_window(wine, args, updater, app, elsewhere, slow, texts)

        # A mandatory update runs by itself in a window that takes no input;
        # when it fails, the window may be closed, and the client is not started.
        slow.stop()
        servers.clear()
        mandatory = work / "releases-mandatory"
        write_release(mandatory, NEW_VERSION, package, mandatory=True)
        slow = StandInServer(work / "server-mandatory", mandatory, throttle=0.15)
        servers.append(slow)
        run_mandatory(wine, args, updater, app, elsewhere, slow, texts)

        log("all checks passed")
        return 0
    except Failure as failure:
        log(f"FAILED: {failure}")
        return 1
    finally:
        for server in servers:
            server.stop()
        wine.kill_all()
        if args.keep:
            log(f"kept {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
