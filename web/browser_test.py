#!/usr/bin/python3
"""Tests the built browser page (make web) in Chromium, through Debian's chromium-driver.

Serves the site with `python3 -m http.server` on a free local port, as `make web-serve` does, gives
the page images through its file picker and compares what it shows and offers with what the native
d88extract prints and writes for the same image: the sample image (two recognition lines, eleven
downloads and a ZIP of them, byte for byte), a damaged image (the short file and by how much), a PNG
and an empty file (a sentence saying why nothing was extracted, and no extraction run), and the
64-disk image, which the page must not read whole: it reports the bytes of the image it read. No
request may leave 127.0.0.1. Prints the sizes of the .js and .wasm and the page's own timings, from
choosing the file to the downloads being ready, and the bytes read; these are reported, never
asserted.

Needs python3-selenium, chromium and chromium-driver (Debian packages).
"""

import argparse
import base64
import io
import json
import os
import random
import re
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request
import zipfile
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

CHROMIUM = '/usr/bin/chromium'
CHROMEDRIVER = '/usr/bin/chromedriver'
PROGRAM_RECOGNISED = 'Program Disk を認識しました.'
DATA_RECOGNISED = 'Data Disk を認識しました.'

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print('FAIL:', what, flush=True)
    return condition


def check_equal(actual, expected, what):
    return check(actual == expected, f'{what}:\n  expected {expected!r}\n  got      {actual!r}')


# ---- What the native tool does with an image ---------------------------------------------------------

class NativeRun:
    """The native tool's extraction and --list of one image, in a scratch directory of their own."""

    def __init__(self, tool, image, work):
        out_dir = tempfile.mkdtemp(prefix='native-', dir=work)
        run = subprocess.run([tool, image], cwd=out_dir, capture_output=True)
        self.status = run.returncode
        self.stdout = run.stdout.decode('shift_jis')
        self.stderr = run.stderr.decode('shift_jis')
        self.files = {name: open(os.path.join(out_dir, name), 'rb').read() for name in os.listdir(out_dir)}
        listing = subprocess.run([tool, '--list', image], cwd=out_dir, capture_output=True)
        self.list_status = listing.returncode
        self.list = listing.stdout.decode('shift_jis')
        self.disks, self.file_rows = parse_list(self.list)


def parse_list(text):
    """The disk and file rows the page should show for a --list output."""
    disks, files = [], []
    disk = None
    for line in text.splitlines():
        m = re.fullmatch(r'disk (\d+): offset \d+, -?\d+ bytes, media (\S+), .+?, name "(.*)": '
                         r'(program disk|data disk|neither)', line)
        if m:
            disk = m.group(1)
            name = re.sub(r'\\(["\\])', r'\1', m.group(3))
            kind = {'program disk': 'program', 'data disk': 'data'}.get(m.group(4), 'neither')
            disks.append([disk, name, m.group(2), kind])
            continue
        m = re.fullmatch(r'  (\S+): (\d+) bytes, (?:complete|(\d+) bytes could not be read)', line)
        if m:
            state = f'{m.group(3)} bytes missing' if m.group(3) else 'complete'
            files.append([m.group(1), disk, m.group(2), state])
    return disks, files


# ---- Test images ----------------------------------------------------------------------------------

def write_png(path, width=64, height=64):
    """A PNG of noise: larger than a disk header once compressed."""
    rng = random.Random(88)
    raw = b''.join(b'\0' + bytes(rng.randrange(256) for _ in range(width * 3)) for _ in range(height))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


# ---- The server and the browser -------------------------------------------------------------------

def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def start_server(site, log):
    """Serves `site`; the server logs each request it answers into the file `log`."""
    for _ in range(5):
        port = free_port()
        server = subprocess.Popen([sys.executable, '-m', 'http.server', '--bind', '127.0.0.1', '--directory', site,
                                   str(port)], stdout=subprocess.DEVNULL, stderr=open(log, 'wb'))
        for _ in range(100):
            if server.poll() is not None:
                break
            try:
                with urllib.request.urlopen(f'http://127.0.0.1:{port}/index.html', timeout=1):
                    return server, port
            except OSError:
                time.sleep(0.05)
        server.kill()
        server.wait()
    raise RuntimeError('http.server did not start')


def start_chromium(profile, width, height):
    options = Options()
    options.binary_location = CHROMIUM
    for flag in ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--disable-dev-shm-usage', '--hide-scrollbars', f'--user-data-dir={profile}',
                 f'--window-size={width},{height}']:
        options.add_argument(flag)
    options.set_capability('goog:loggingPrefs', {'performance': 'ALL', 'browser': 'ALL'})
    return webdriver.Chrome(service=Service(executable_path=CHROMEDRIVER), options=options)


class Page:
    def __init__(self, driver, url):
        self.driver = driver
        self.runs = 0
        driver.get(url)
        WebDriverWait(driver, 30).until(lambda d: d.execute_script('return document.body.dataset.state') == 'ready')
        self.ready_ms = float(driver.execute_script('return document.body.dataset.readyMs'))

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def choose(self, path):
        """Chooses `path` in the file picker and waits for the page to finish with it."""
        picker = self.driver.find_element(By.ID, 'image')
        self.js('arguments[0].value = ""', picker)
        picker.send_keys(path)
        return self.wait_for_run()

    def drop(self, path):
        """Drops the file at `path` on the drop zone, as a drag from the desktop would."""
        self.js('''var bytes = Uint8Array.from(atob(arguments[0]), function (c) { return c.charCodeAt(0); });
                   var transfer = new DataTransfer();
                   transfer.items.add(new File([bytes], arguments[1]));
                   document.getElementById("drop").dispatchEvent(
                       new DragEvent("drop", {dataTransfer: transfer, bubbles: true, cancelable: true}));''',
                base64.b64encode(open(path, 'rb').read()).decode(), os.path.basename(path))
        return self.wait_for_run()

    def wait_for_run(self):
        self.runs += 1
        run = str(self.runs)
        WebDriverWait(self.driver, 120).until(
            lambda d: d.execute_script('var r = document.getElementById("results").dataset;'
                                       'return r.state === "done" && r.run === arguments[0]', run))
        self.phases = self.dataset('phases')
        self.bytes_read = int(self.dataset('bytesRead') or -1)
        self.reads = int(self.dataset('reads') or -1)
        return float(self.dataset('ms'))

    def dataset(self, key):
        """What the page reports about the files handled last (data-* of #results)."""
        return self.js('return document.getElementById("results").dataset[arguments[0]]', key)

    def text(self, element_id):
        return self.js('return document.getElementById(arguments[0]).textContent', element_id)

    def hidden(self, element_id):
        return self.js('return document.getElementById(arguments[0]).hidden', element_id)

    def rows(self, tbody_id):
        return self.js('return Array.from(document.getElementById(arguments[0]).rows, function (row) {'
                       '  return Array.from(row.cells, function (cell) { return cell.textContent; }); })', tbody_id)

    def downloads(self):
        """(name, object URL) of each file's download link, in page order."""
        return [tuple(pair) for pair in self.js(
            'return Array.from(document.querySelectorAll("#file-rows a[download]"), function (a) {'
            '  return [a.download, a.href]; })')]

    def fetch(self, url):
        """The bytes behind an object URL, read in the page; None if it cannot be fetched."""
        result = self.driver.execute_async_script('''
            var done = arguments[arguments.length - 1];
            fetch(arguments[0]).then(function (response) { return response.arrayBuffer(); }).then(function (buffer) {
              var bytes = new Uint8Array(buffer), text = '';
              for (var i = 0; i < bytes.length; i += 0x8000)
                text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
              done(btoa(text));
            }, function () { done(null); });''', url)
        return None if result is None else base64.b64decode(result)


# ---- The checks -----------------------------------------------------------------------------------

def check_common(page, native, label):
    """What every image shows: the messages, the warnings, and the disk and file tables."""
    check_equal(page.text('messages'), native.stdout or '(none)', f'{label}: messages')
    check_equal(page.text('warnings'), native.stderr, f'{label}: warnings')
    check_equal(page.hidden('warnings-section'), native.stderr == '', f'{label}: warnings hidden when there are none')
    check_equal(page.rows('disk-rows'), native.disks, f'{label}: disk table')
    check_equal([row[:4] for row in page.rows('file-rows')], native.file_rows, f'{label}: file table')


def check_downloads(page, native, label):
    links = page.downloads()
    check_equal([name for name, _ in links], [row[0] for row in native.file_rows], f'{label}: download links')
    for name, url in links:
        check(page.fetch(url) == native.files.get(name), f'{label}: download {name} is the native file')
    zip_url = page.js('return document.getElementById("zip").href')
    data = page.fetch(zip_url)
    if check(data is not None, f'{label}: the ZIP can be fetched'):
        with zipfile.ZipFile(io.BytesIO(data)) as archive:
            check_equal(archive.namelist(), [name for name, _ in links], f'{label}: ZIP members')
            check(archive.testzip() is None, f'{label}: ZIP CRCs')
            for info in archive.infolist():
                check_equal(info.compress_type, zipfile.ZIP_STORED, f'{label}: ZIP member {info.filename} is stored')
                check(archive.read(info) == native.files.get(info.filename),
                      f'{label}: ZIP member {info.filename} is the native file')
    return zip_url, links


def save_screenshot(driver, path):
    """A PNG of the viewport; reduced to a palette of 64 colours when Pillow (python3-pil) is there,
    which keeps a page of text a few tens of KB."""
    png = driver.get_screenshot_as_png()
    try:
        from PIL import Image
    except ImportError:
        print('python3-pil is missing: the screenshot is kept with all its colours')
        open(path, 'wb').write(png)
        return
    Image.open(io.BytesIO(png)).convert('RGB').quantize(colors=64).save(path, optimize=True)
    print(f'screenshot: {path}, {os.path.getsize(path)} bytes')


def check_network(driver, port, server_log, log_start):
    """Every request the page made went to the local server. Others are Chromium's own pages
    (chrome://, such as the new tab page it opens with) and in-page URLs (blob:, data:), which do
    not reach the network. What the local server served, to the page and to its worker (whose
    requests the page's log does not show), comes from the server's own log. Returns the requests
    to the local server."""
    local = f'http://127.0.0.1:{port}/'
    requests = []
    for entry in driver.get_log('performance'):
        message = json.loads(entry['message'])['message']
        if message['method'] == 'Network.requestWillBeSent':
            requests.append(message['params']['request']['url'])
        elif message['method'] == 'Network.webSocketCreated':
            requests.append(message['params']['url'])
    outside = [url for url in requests if not url.startswith(local) and
               urllib.parse.urlparse(url).scheme not in ('blob', 'data', 'chrome', 'about')]
    check_equal(outside, [], 'requests that left 127.0.0.1')
    with open(server_log, encoding='utf-8', errors='replace') as log:
        log.seek(log_start)
        served = re.findall(r'"GET /(\S*) HTTP/[\d.]+" ', log.read())
    check_equal(sorted(set(served)),
                ['', 'd88extract.js', 'd88extract.wasm', 'page.js', 'style.css'],
                'what the page loads from the server')
    return served


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--site', required=True, help='the built page (build-web)')
    parser.add_argument('--tool', required=True, help='the native d88extract')
    parser.add_argument('--sample', required=True, help='the sample image writer (d88sample)')
    parser.add_argument('--damaged', required=True, help='the damaged image writer (d88webimages)')
    parser.add_argument('--bench-images', help='the benchmark image writer (d88bench_images): adds the 64-disk image')
    parser.add_argument('--rounds', type=int, default=5, help='timed runs of each image')
    parser.add_argument('--screenshot', help='write a PNG of the page after the sample image here')
    args = parser.parse_args()
    for name in ('site', 'tool', 'sample', 'damaged', 'bench_images', 'screenshot'):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))

    work = tempfile.mkdtemp(prefix='d88web-')
    server = driver = None
    try:
        images = {'sample': os.path.join(work, 'sample.d88'), 'damaged': os.path.join(work, 'damaged.d88'),
                  'png': os.path.join(work, 'picture.png'), 'empty': os.path.join(work, 'empty.d88')}
        subprocess.run([args.sample, images['sample']], check=True)
        subprocess.run([args.damaged, images['damaged']], check=True)
        write_png(images['png'])
        open(images['empty'], 'wb').close()
        if args.bench_images:
            images['many'] = os.path.join(work, 'many.d88')
            subprocess.run([args.bench_images, os.path.join(work, 'two.d88'), images['many']], check=True)
        native = {key: NativeRun(args.tool, path, work) for key, path in images.items()}

        server_log = os.path.join(work, 'server.log')
        server, port = start_server(args.site, server_log)
        log_start = os.path.getsize(server_log)  # after the server's own probe
        driver = start_chromium(os.path.join(work, 'profile'), 1000, 1500)
        page = Page(driver, f'http://127.0.0.1:{port}/')
        version = driver.capabilities.get('browserVersion', '?')

        # The file picker comes first from the keyboard, labelled, with a visible focus; results are
        # announced through a live region.
        ActionChains(driver).send_keys(Keys.TAB).perform()
        check_equal(page.js('return document.activeElement.id'), 'image', 'Tab reaches the file picker first')
        check_equal(page.js('return document.activeElement.labels[0].textContent'), 'Choose a D88 image',
                    'the file picker\'s label')
        check(page.js('return getComputedStyle(document.activeElement).outlineStyle') != 'none',
              'the focused file picker shows an outline')
        check_equal(page.js('return document.getElementById("summary").getAttribute("role")'), 'status',
                    'the summary is a live region')

        # The sample image: two recognition lines, eleven downloads identical to the native files.
        times, phases, reads = {}, {}, {}

        def timed(key):
            times.setdefault(key, []).append(page.choose(images[key]))
            phases[key] = page.phases
            reads[key] = (page.bytes_read, page.reads)

        timed('sample')
        check_common(page, native['sample'], 'sample')
        messages = page.text('messages').splitlines()
        check(PROGRAM_RECOGNISED in messages and DATA_RECOGNISED in messages, 'sample: both recognition lines')
        check_equal(len(native['sample'].files), 11, 'sample: the native tool writes eleven files')
        sample_zip, sample_links = check_downloads(page, native['sample'], 'sample')
        check_equal(page.js('return document.getElementById("zip").download'), 'sample.zip', 'sample: ZIP name')
        check('all complete' in page.text('summary'), 'sample: summary says all complete')
        if args.screenshot:
            page.js('document.activeElement.blur(); window.scrollTo(0, 0)')
            save_screenshot(driver, args.screenshot)

        # The damaged image: which file is short and by how much, as the native tool says.
        timed('damaged')
        check_common(page, native['damaged'], 'damaged')
        check_downloads(page, native['damaged'], 'damaged')
        check('OP: 3072 of 8192 bytes could not be read; written as zeros' in page.text('warnings'),
              'damaged: the short OP is a warning')
        check('OP lacks 3072 bytes' in page.text('summary'), 'damaged: summary names the short file')
        # The sample's downloads went with it. (Fetching them logs errors in the console, set aside below.)
        revoked = [sample_zip] + [url for _, url in sample_links]
        check(all(page.fetch(url) is None for url in revoked),
              'the first image\'s object URLs are revoked when the second replaces it')

        # Not a D88 image: a sentence, no download.
        for key, sentence in [('png', 'picture.png holds neither the program disk nor the data disk'),
                              ('empty', 'empty.d88 is empty, so it is not a D88 image')]:
            page.choose(images[key])
            check(sentence in page.text('summary'), f'{key}: the summary says {sentence!r}: {page.text("summary")!r}')
            check_common(page, native[key], key)
            check_equal(page.downloads(), [], f'{key}: no download')
            check(page.hidden('zip-section'), f'{key}: no ZIP')
            check_equal(page.dataset('toolRuns'), '1', f'{key}: the tool ran once, to list (nothing to extract)')

        # Dropped on the drop zone rather than chosen: the same result.
        page.drop(images['sample'])
        check_common(page, native['sample'], 'sample, dropped')
        check_downloads(page, native['sample'], 'sample, dropped')

        if 'many' in images:
            timed('many')
            check_common(page, native['many'], '64-disk')
            check('holds neither' in page.text('summary'), '64-disk: nothing recognised')
            size = os.path.getsize(images['many'])
            check(0 < page.bytes_read < size // 10,
                  f'64-disk: the page reads a small part of the image, not all of it: {page.bytes_read} of {size} bytes')
            check_equal(page.dataset('toolRuns'), '1', '64-disk: the tool ran once, to list (nothing to extract)')

        for key in list(times):
            for _ in range(args.rounds - 1):
                timed(key)

        requests = check_network(driver, port, server_log, log_start)
        severe = [entry['message'] for entry in driver.get_log('browser')
                  if entry['level'] == 'SEVERE' and entry['message'].split(' ')[0] not in revoked]
        check_equal(severe, [], 'errors in the browser console')

        js_size = os.path.getsize(os.path.join(args.site, 'd88extract.js'))
        wasm_size = os.path.getsize(os.path.join(args.site, 'd88extract.wasm'))
        print(f'\n== Browser page (Chromium {version}, headless; timings reported, not asserted)')
        print(f'd88extract.wasm {wasm_size:7d} bytes')
        print(f'd88extract.js   {js_size:7d} bytes (the tool\'s runtime and the page\'s code)')
        print(f'together        {js_size + wasm_size:7d} bytes ({(js_size + wasm_size) / 1024:.1f} KiB)')
        print(f'page start to tool ready: {page.ready_ms:.1f} ms; {len(requests)} requests, all to 127.0.0.1; '
              f'load average {open("/proc/loadavg").read().split()[0]}')
        names = {'sample': 'sample image', 'damaged': 'damaged image', 'many': '64-disk image'}
        for key, values in times.items():
            size = os.path.getsize(images[key])
            print(f'{names[key]:14s} ({size:8d} bytes): choosing the file to downloads ready: median '
                  f'{statistics.median(values):7.1f} ms, min {min(values):7.1f}, max {max(values):7.1f} '
                  f'over {len(values)} runs')
            print(f'{"":26s}bytes of the image read: {reads[key][0]} ({100 * reads[key][0] / max(size, 1):.1f} %) '
                  f'in {reads[key][1]} reads')
            print(f'{"":26s}last run: {phases[key]}')
    finally:
        if driver:
            driver.quit()
        if server:
            server.kill()
            server.wait()
        shutil.rmtree(work, ignore_errors=True)

    if failures:
        print(f'\n{len(failures)} check(s) failed')
        return 1
    print('\nbrowser page: all checks passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
