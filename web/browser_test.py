#!/usr/bin/python3
"""Tests the built browser page (make web) in Chromium, through Debian's chromium-driver.

The page comes in two forms, and both are tested. First d88extract.html, the page in one file,
opened from disk (file://) with no server running: its content-security policy is read and checked,
and it must give what the native tool gives for the sample image (eleven downloads and a ZIP of
them), for a program disk and a data disk chosen together, for a file that is not a D88 image (a
sentence saying why), for a ZIP and an LHA archive holding the two disks (their members' names, the
eleven downloads and the ZIP) and for the 64-disk image (not read whole), without one http(s)
request. A page that cannot start the tool must say so: the one-file page with WebAssembly turned
off in the browser or forbidden by its policy, and the five-file page opened from disk, where the
browser refuses its worker.

Then the five files served with `python3 -m http.server` on a free local port, as `make web-serve`
does: the page is given images through its file picker or by dropping them, and what it shows and
offers is compared with what the native d88extract prints, lists as JSON (--list --json) and writes
for the same images, run once over the same set: the messages per image (split at the tool's
`IMAGE:` lines; an archive's members are images named `ARCHIVE#MEMBER`), the warnings, the disk and
file tables (from the native JSON listing), the JSON listing itself, and the downloads and the ZIP
of them, byte for byte. The images: the sample image (both disks), a program disk and a data disk in
two files dropped together (eleven downloads), a damaged image (the short file), an image with
marked sectors, two images giving the same files, a PNG and an empty file (a sentence saying why
nothing was extracted, and no extraction run), a ZIP of the program disk, the data disk and a
readme, an LHA archive of the two disks under Shift_JIS names, and the 64-disk image, which the page
must not read whole: it reports the bytes of the images it read. No request may leave 127.0.0.1.

Prints the sizes of both forms (the one file must stay under 1.4 times the five together) and the
page's own timings, from choosing the file to the downloads being ready, and the bytes read; the
timings are reported, never asserted.

Needs python3-selenium, chromium and chromium-driver (Debian packages).
"""

import argparse
import base64
import hashlib
import html.parser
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
# The page served, in the order it loads them.
FIVE_FILES = ['index.html', 'style.css', 'page.js', 'd88extract.js', 'd88extract.wasm']


def check(condition, what):
    if not condition:
        failures.append(what)
        print('FAIL:', what, flush=True)
    return condition


def check_equal(actual, expected, what):
    return check(actual == expected, f'{what}:\n  expected {expected!r}\n  got      {actual!r}')


# ---- What the native tool does with a set of images ---------------------------------------------

def lines_of(data):
    """The lines of `data`, each with its newline (the last one may lack it)."""
    lines = [line + b'\n' for line in data.split(b'\n')]
    lines[-1] = lines[-1][:-1]
    return [line for line in lines if line]


def decode_lines(data):
    """The tool's output as the page shows it: each line read as UTF-8 where it is that (a path),
    else as Shift_JIS (the tool's own messages)."""
    text = ''
    for line in lines_of(data):
        try:
            text += line.decode('utf-8')
        except UnicodeDecodeError:
            text += line.decode('cp932', errors='replace')
    return text


def listed_images(listing, given):
    """Each image of a JSON listing as the tool names it in its messages (a member as ARCHIVE#MEMBER,
    a control character in its name as \\xNN) and the `IMAGE:` line the extraction prints before
    its messages: a plain file's when several files are given, a member's once a disk in it is
    recognised; None for an image that has none."""
    names, headings = [], []
    for image in listing['images']:
        archive = image['archive']
        if archive is None:
            name, headed = image['path'], len(given) > 1
        else:
            name = archive['path']
            if archive['member'] is not None:
                name += '#' + re.sub(r'[\x00-\x1f\x7f-\x9f]', lambda c: f'\\x{ord(c.group()):02X}',
                                     archive['member'])
            headed = image['error'] is None and image['recognised'] > 0
        names.append(name)
        headings.append(name.encode() + b':\n' if headed else None)
    return names, headings


def split_images(stdout, headings):
    """Standard output per image: each part starts after the image's `IMAGE:` line, where it has one."""
    parts, current, following = [b'' for _ in headings] or [b''], 0, 0
    for line in lines_of(stdout):
        ahead = following
        while ahead < len(headings) and headings[ahead] is None:
            ahead += 1
        if ahead < len(headings) and line == headings[ahead]:
            current, following = ahead, ahead + 1
        else:
            parts[current] += line
    return parts


class NativeRun:
    """The native tool over a set of files (in the directory `folder`, named as given), in a
    scratch directory of its own: the JSON listing of the set, one extraction over all of them, and
    each image alone (an archive's member given as ARCHIVE#MEMBER)."""

    def __init__(self, tool, folder, given, work):
        listing = subprocess.run([tool, '--list', '--json', '--'] + given, cwd=folder, capture_output=True)
        self.json = listing.stdout
        self.listing = json.loads(listing.stdout)
        self.names, headings = listed_images(self.listing, given)
        out_dir = tempfile.mkdtemp(prefix='native-', dir=work)
        run = subprocess.run([tool, '-o', out_dir, '--'] + given, cwd=folder, capture_output=True)
        self.status = run.returncode
        self.stdout = decode_lines(run.stdout)
        self.stderr = decode_lines(run.stderr)
        self.messages = [decode_lines(part) for part in split_images(run.stdout, headings)]
        self.files = {name: open(os.path.join(out_dir, name), 'rb').read() for name in os.listdir(out_dir)}
        self.alone = []
        for name in self.names:
            alone = tempfile.mkdtemp(prefix='native-', dir=work)
            self.alone.append(decode_lines(subprocess.run([tool, '-o', alone, '--', name], cwd=folder,
                                                          capture_output=True).stderr))
        self.disk_rows, self.file_rows, self.marks = rows_of(self.listing, self.names)


def rows_of(listing, names):
    """The disk and file rows the page should show for a JSON listing, and the marks each file's
    state cell names. A name that several disks give is shown once, from the disk that gave it last."""
    disks, files = [], []
    # The state of a file is that of the file the run writes (from several dumps of one disk, the
    # best copy of each sector).
    written = {f['name']: f for f in listing.get('files', [])}
    for name, image in zip(names, listing['images']):
        for disk in image['disks']:
            disk_name = disk['name'] if disk['name'] is not None else \
                bytes.fromhex(disk['nameBytes']).decode('cp932', errors='replace')
            media = disk['media'] if disk['media'] is not None else f'0x{disk["mediaByte"]:02X}'
            disks.append([name, str(disk['index']), disk_name, media, disk['recognisedAs'] or 'neither'])
            for f in disk['files']:
                f = written.get(f['name'], f)
                state = 'complete' if f['complete'] else f'{f["unreadableBytes"]} bytes missing'
                marked = len(f['marked'])
                if marked:
                    state += f', {marked} sector{"s" if marked != 1 else ""} marked'
                detail = '; '.join(f'C{m["c"]} H{m["h"]} R{m["r"]} ({m["what"]})' for m in f['marked'])
                files.append(([f['name'], name, str(disk['index']), str(f['length']), state], detail))
    last = {row[0]: k for k, (row, _) in enumerate(files)}
    shown = [entry for k, entry in enumerate(files) if last[entry[0][0]] == k]
    return disks, [row for row, _ in shown], {row[0]: detail for row, detail in shown}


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


def start_chromium(profile, width, height, *flags):
    options = Options()
    options.binary_location = CHROMIUM
    for flag in ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--disable-dev-shm-usage', '--hide-scrollbars', f'--user-data-dir={profile}',
                 f'--window-size={width},{height}', *flags]:
        options.add_argument(flag)
    options.set_capability('goog:loggingPrefs', {'performance': 'ALL', 'browser': 'ALL'})
    return webdriver.Chrome(service=Service(executable_path=CHROMEDRIVER), options=options)


class Page:
    def __init__(self, driver, url, until='ready'):
        """Opens `url` and waits until the page says the tool is ready, or, with until='failed', that
        it cannot run."""
        self.driver = driver
        self.runs = 0
        driver.get(url)
        WebDriverWait(driver, 30).until(lambda d: d.execute_script('return document.body.dataset.state') == until)
        self.ready_ms = float(driver.execute_script('return document.body.dataset.readyMs || -1'))

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def choose(self, *paths):
        """Chooses `paths` in the file picker and waits for the page to finish with them."""
        picker = self.driver.find_element(By.ID, 'image')
        self.js('arguments[0].value = ""', picker)
        picker.send_keys('\n'.join(paths))
        return self.wait_for_run()

    def drop(self, *paths):
        """Drops the files at `paths` together on the drop zone, as a drag from the desktop would."""
        self.js('''var transfer = new DataTransfer();
                   arguments[0].forEach(function (file) {
                     var bytes = Uint8Array.from(atob(file[0]), function (c) { return c.charCodeAt(0); });
                     transfer.items.add(new File([bytes], file[1]));
                   });
                   document.getElementById("drop").dispatchEvent(
                       new DragEvent("drop", {dataTransfer: transfer, bubbles: true, cancelable: true}));''',
                [[base64.b64encode(open(path, 'rb').read()).decode(), os.path.basename(path)] for path in paths])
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

    def images(self):
        """[image, messages, warnings] of each image's part of the messages."""
        return self.js('return Array.from(document.querySelectorAll("#messages section.image"), function (s) {'
                       '  var warnings = s.querySelector(".warnings pre");'
                       '  return [s.dataset.image, s.querySelector("pre.messages").textContent,'
                       '          warnings ? warnings.textContent : ""]; })')

    def state_titles(self):
        """File name -> the title of its state cell (the marked sectors)."""
        return dict(self.js('return Array.from(document.getElementById("file-rows").rows, function (row) {'
                            '  return [row.cells[0].textContent, row.cells[4].title]; })'))

    def downloads(self):
        """(name, object URL) of each file's download link, in page order."""
        return [tuple(pair) for pair in self.js(
            'return Array.from(document.querySelectorAll("#file-rows a[download]"), function (a) {'
            '  return [a.download, a.href]; })')]

    def fetch(self, url):
        """The bytes behind a download's URL: a data: URL's own, else read in the page; None if it
        cannot be fetched."""
        if url.startswith('data:'):
            header, _, data = url.partition(',')
            return base64.b64decode(data) if header.endswith(';base64') else urllib.parse.unquote_to_bytes(data)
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

REPLACED = re.compile(r'(\S+): replaced by (.+) \(also given by (.+)\)\n')
# The line of a file that a later image gives again: replaced, built from several dumps of one disk
# (it takes the place of that image's own lines about the file), or kept whole from another disk.
AGAIN = re.compile(r'(\S+): (replaced by .+ \(also given by .+\)|\d+ sectors? taken from .+|'
                   r'.+ differs from .+ in \d+ sectors? that both hold unmarked; .+\'s file is kept)(; .*)?\n')


def check_common(page, native, label):
    """What every set of images shows: the messages and warnings per image, the disk and file
    tables, and the JSON listing."""
    images = page.images()
    check_equal([image for image, _, _ in images], native.names, f'{label}: one part of the messages per image')
    check_equal([messages for _, messages, _ in images], [m or '(none)' for m in native.messages],
                f'{label}: messages per image')
    check_equal(''.join(warnings for _, _, warnings in images), native.stderr, f'{label}: warnings, in order')
    if len(native.names) > 1:
        # Each image's warnings are its own (as when it is extracted alone) and the lines saying
        # which of its files replace an earlier image's.
        for (image, _, warnings), alone in zip(images, native.alone):
            lines = warnings.splitlines(keepends=True)
            replaced = [line for line in lines if REPLACED.fullmatch(line)]
            again = {AGAIN.fullmatch(line).group(1) for line in lines if AGAIN.fullmatch(line)}
            merged = {name for name in again if not any(REPLACED.fullmatch(line) and line.startswith(name + ': ')
                                                         for line in lines)}
            def own(text):
                return ''.join(line for line in text.splitlines(keepends=True)
                               if line not in replaced and not any(line.startswith(name + ': ') for name in merged))
            check_equal(own(warnings), own(alone), f'{label}: {image}: the warnings it gives alone')
            check(all(REPLACED.fullmatch(line).group(2) == image for line in replaced),
                  f'{label}: {image}: replaced-by lines name this image: {replaced!r}')
    check_equal(page.rows('disk-rows'), native.disk_rows, f'{label}: disk table (from the native JSON)')
    check_equal([row[:5] for row in page.rows('file-rows')], native.file_rows, f'{label}: file table (from the native JSON)')
    check_equal(page.state_titles(), native.marks, f'{label}: the marked sectors named in the state cells')
    listing = page.fetch(page.js('return document.getElementById("listing").href'))
    check_equal(listing, native.json, f'{label}: the JSON listing the page offers is the native one')


def check_downloads(page, native, label, count):
    links = page.downloads()
    check_equal(len(links), count, f'{label}: downloads')
    check_equal(len(native.files), count, f'{label}: the native tool writes {count} files')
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


# The archives: the files and the members the page must name, in order, and the name of the ZIP of
# the results (not the chosen ZIP's own).
ARCHIVES = [('zip', 'game.zip', ['game.zip#Game (Disk 1).d88', 'game.zip#Game (Disk 2).d88', 'game.zip#readme.txt'],
             'game-extracted.zip'),
            ('lzh', 'game.lzh', ['game.lzh#ゲーム/1.d88', 'game.lzh#ソフト.d88'], 'game.zip')]


def check_archive(page, native, label, members, zip_name):
    """An archive chosen: its members named as images in the messages and both tables, the program
    disk's and the data disk's messages each under its own member, the eleven files and their ZIP."""
    check_equal(native.names, members, f'{label}: the members, as the native tool names them')
    check_common(page, native, label)
    check_downloads(page, native, label, 11)
    parts = page.images()
    check(PROGRAM_RECOGNISED in parts[0][1] and DATA_RECOGNISED in parts[1][1],
          f'{label}: each disk\'s messages under its own member: {parts!r}')
    check_equal(page.js('return document.getElementById("zip").download'), zip_name, f'{label}: ZIP name')
    check('all complete' in page.text('summary'),
          f'{label}: the summary says all complete: {page.text("summary")!r}')


def check_zip_click(page, zip_url, downloads, label):
    """Clicking the ZIP's link saves the archive it offers."""
    os.mkdir(downloads)
    page.driver.execute_cdp_cmd('Page.setDownloadBehavior', {'behavior': 'allow', 'downloadPath': downloads})
    name = page.js('return document.getElementById("zip").download')
    page.driver.find_element(By.ID, 'zip').click()
    saved = os.path.join(downloads, name)
    for _ in range(100):
        if os.path.exists(saved):
            break
        time.sleep(0.1)
    check(os.path.exists(saved) and open(saved, 'rb').read() == page.fetch(zip_url),
          f'{label}: clicking the ZIP link downloads {name}')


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


class InlinedParts(html.parser.HTMLParser):
    """What a page holds inline: its scripts ([attributes, text]), its styles, and every attribute
    that loads something or runs something (src, href, action, style, on...)."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.scripts, self.styles, self.attributes, self.policies = [], [], [], []
        self.open = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag in ('script', 'style'):
            self.open = [attrs, '']
            (self.scripts if tag == 'script' else self.styles).append(self.open)
        if tag == 'meta' and (attrs.get('http-equiv') or '').lower() == 'content-security-policy':
            self.policies.append(attrs.get('content', ''))
        self.attributes += [(tag, name, value) for name, value in attrs.items()
                            if name in ('src', 'href', 'action', 'formaction', 'style') or name.startswith('on')]

    def handle_data(self, data):
        if self.open is not None:
            self.open[1] += data

    def handle_endtag(self, tag):
        if tag in ('script', 'style'):
            self.open = None


def sha256_source(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode()).digest()).decode() + "'"


def check_policy(path):
    """The one-file page's content-security policy: its scripts and styles by hash, WebAssembly, a
    worker from a blob: URL, nothing from any other origin, no eval; and nothing in the page that
    loads from elsewhere or needs more."""
    parts = InlinedParts()
    parts.feed(open(path, encoding='utf-8').read())
    if not check_equal(len(parts.policies), 1, 'd88extract.html: one policy'):
        return
    policy = {}
    for directive in parts.policies[0].split(';'):
        words = directive.split()
        if words:
            policy[words[0]] = words[1:]
    def runs(attrs):
        return attrs.get('type', 'text/javascript') == 'text/javascript'

    executable = [text for attrs, text in parts.scripts if runs(attrs)]
    blocks = sorted(attrs.get('id') for attrs, _ in parts.scripts if not runs(attrs))
    check_equal(len(executable), 1, 'd88extract.html: one script, inline')
    check_equal(blocks, ['d88extract-wasm', 'd88extract-worker'],
                'd88extract.html: the worker and the WebAssembly as data blocks')
    check_equal(policy.get('default-src'), ["'none'"], "d88extract.html: default-src 'none'")
    check_equal(sorted(policy.get('script-src', [])),
                sorted([sha256_source(t) for t in executable] + ["'wasm-unsafe-eval'"]),
                'd88extract.html: script-src is the script\'s hash and WebAssembly')
    check_equal(sorted(policy.get('style-src', [])), sorted(sha256_source(t) for _, t in parts.styles),
                'd88extract.html: style-src is the style\'s hash')
    check_equal(policy.get('worker-src'), ['blob:'], 'd88extract.html: worker-src blob:')
    others = {name: sources for name, sources in policy.items()
              if name not in ('default-src', 'script-src', 'style-src', 'worker-src')}
    check(all(set(sources) <= {"'none'", 'data:', 'blob:'} for sources in others.values()),
          f'd88extract.html: the other directives allow no more than data: and blob: {others!r}')
    # An href may hold a data: URL (the icon); nothing else may load, style or run.
    check_equal([(tag, name, value) for tag, name, value in parts.attributes
                 if name != 'href' or not value.startswith('data:')], [],
                'd88extract.html: no attribute loads from elsewhere, styles or runs anything')


def page_requests(driver):
    """The URLs the page (not its worker) asked for since the log was last read."""
    requests = []
    for entry in driver.get_log('performance'):
        message = json.loads(entry['message'])['message']
        if message['method'] == 'Network.requestWillBeSent':
            requests.append(message['params']['request']['url'])
        elif message['method'] == 'Network.webSocketCreated':
            requests.append(message['params']['url'])
    return requests


def check_network(driver, port, server_log, log_start):
    """Every request the page made went to the local server. Others are Chromium's own pages
    (chrome://, such as the new tab page it opens with) and in-page URLs (blob:, data:), which do
    not reach the network. What the local server served, to the page and to its worker (whose
    requests the page's log does not show), comes from the server's own log. Returns the requests
    to the local server."""
    local = f'http://127.0.0.1:{port}/'
    requests = page_requests(driver)
    outside = [url for url in requests if not url.startswith(local) and
               urllib.parse.urlparse(url).scheme not in ('blob', 'data', 'chrome', 'about')]
    check_equal(outside, [], 'requests that left 127.0.0.1')
    with open(server_log, encoding='utf-8', errors='replace') as log:
        log.seek(log_start)
        served = re.findall(r'"GET /(\S*) HTTP/[\d.]+" ', log.read())
    check_equal(sorted(set(served)), sorted(['' if name == 'index.html' else name for name in FIVE_FILES]),
                'what the page loads from the server')
    return served


# Laptop-sized: what a person sees of the page without scrolling.
LAPTOP = (1280, 680)


def check_single_file(args, work, image, sets, native):
    """d88extract.html opened from disk, no server running: its policy, the sample image, two files
    chosen together, a file that is not a D88 image, the 64-disk image, and no http(s) request.
    Returns the time from opening it to the tool being ready, and the browser's version."""
    path = os.path.join(args.site, 'd88extract.html')
    check_policy(path)
    driver = start_chromium(os.path.join(work, 'profile-file'), *LAPTOP)
    try:
        page = Page(driver, 'file://' + urllib.parse.quote(path))
        label = 'd88extract.html'

        # The sample image: the summary, at the top, holds the ZIP of all eleven files, in sight.
        page.choose(image('sample.d88'))
        check_common(page, native['sample'], f'{label}: sample')
        sample_zip, _ = check_downloads(page, native['sample'], f'{label}: sample', 11)
        check('all complete' in page.text('summary'), f'{label}: sample: the summary says all complete')
        check(page.js('return document.getElementById("outcome").contains(document.getElementById("zip"))'),
              f'{label}: sample: the ZIP is offered in the summary')
        check(page.js('var box = document.getElementById("zip").getBoundingClientRect();'
                      'return box.height > 0 && box.bottom <= window.innerHeight'),
              f'{label}: sample: the ZIP link is in sight, {LAPTOP[0]}x{LAPTOP[1]}, without scrolling')
        check_zip_click(page, sample_zip, os.path.join(work, 'downloads-file'), f'{label}: sample')
        if args.screenshot:
            page.js('document.activeElement.blur(); window.scrollTo(0, 0)')
            save_screenshot(driver, args.screenshot)

        page.choose(*[image(name) for name in sets['two']])
        check_common(page, native['two'], f'{label}: two files chosen together')
        check_downloads(page, native['two'], f'{label}: two files chosen together', 11)

        page.choose(image('picture.png'))
        check('picture.png holds neither the program disk nor the data disk' in page.text('summary'),
              f'{label}: a PNG: the summary says why nothing was extracted: {page.text("summary")!r}')
        check_common(page, native['png'], f'{label}: a PNG')

        for key, name, members, zip_name in ARCHIVES:
            page.choose(image(name))
            check_archive(page, native[key], f'{label}: {name}', members, zip_name)

        if 'many' in sets:
            page.choose(image('many.d88'))
            check_common(page, native['many'], f'{label}: 64-disk')
            size = os.path.getsize(image('many.d88'))
            check(0 < page.bytes_read < size // 10,
                  f'{label}: 64-disk: a small part of the image is read: {page.bytes_read} of {size} bytes')

        # file: (the page itself), blob: (its worker) and data: (the downloads) are not requests, nor
        # are Chromium's own pages (chrome://, such as the new tab page it opens with).
        requests = page_requests(driver)
        check_equal([url for url in requests
                     if urllib.parse.urlparse(url).scheme not in ('file', 'blob', 'data', 'chrome', 'about')], [],
                    f'{label}: requests beyond the file itself')
        check_equal([entry['message'] for entry in driver.get_log('browser') if entry['level'] == 'SEVERE'], [],
                    f'{label}: errors in the browser console')
        return page.ready_ms, driver.capabilities.get('browserVersion', '?')
    finally:
        driver.quit()


def check_cannot_start(args, work):
    """Pages that cannot start the tool say so, in words, instead of loading for ever: the one-file
    page in a browser without WebAssembly, and with a policy that forbids it (the worker's failure
    to compile it, reported to the page), and the five-file page opened from disk, whose worker the
    browser refuses."""
    forbidding = os.path.join(work, 'no-wasm-policy.html')
    with open(os.path.join(args.site, 'd88extract.html'), encoding='utf-8') as f:
        page_text = f.read()
    with open(forbidding, 'w', encoding='utf-8') as f:
        f.write(page_text.replace(" 'wasm-unsafe-eval'", '', 1))
    # V8's --noexpose-wasm is gone from Chromium's recent versions; --jitless leaves WebAssembly out.
    cases = [('d88extract.html without WebAssembly', os.path.join(args.site, 'd88extract.html'),
              ['--js-flags=--jitless'], 'WebAssembly, which d88extract is made of, is turned off or missing'),
             ('d88extract.html with a policy that forbids WebAssembly', forbidding, [],
              'd88extract could not start (CompileError'),
             ('index.html opened from disk', os.path.join(args.site, 'index.html'), [],
              'Open d88extract.html instead, the page in one file, which works opened from disk')]
    for k, (label, path, flags, sentence) in enumerate(cases):
        driver = start_chromium(os.path.join(work, f'profile-failing-{k}'), 1000, 800, *flags)
        try:
            page = Page(driver, 'file://' + urllib.parse.quote(path), until='failed')
            check(sentence in page.text('summary'), f'{label}: the summary says {sentence!r}: {page.text("summary")!r}')
            check(page.js('return document.getElementById("image").disabled'), f'{label}: the picker stays off')
        finally:
            driver.quit()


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
    images_dir = os.path.join(work, 'images')
    os.mkdir(images_dir)
    server = driver = None
    try:
        def image(name):
            return os.path.join(images_dir, name)

        subprocess.run([args.sample, image('sample.d88')], check=True)
        subprocess.run([args.damaged, image('damaged.d88'), image('program.d88'), image('data.d88'),
                        image('marked.d88'), image('game.zip'), image('game.lzh')], check=True)
        write_png(image('picture.png'))
        open(image('empty.d88'), 'wb').close()
        sets = {'sample': ['sample.d88'], 'damaged': ['damaged.d88'], 'marked': ['marked.d88'],
                'png': ['picture.png'], 'empty': ['empty.d88'], 'two': ['program.d88', 'data.d88'],
                'same': ['sample.d88', 'picture.png', 'damaged.d88'], 'zip': ['game.zip'], 'lzh': ['game.lzh']}
        if args.bench_images:
            subprocess.run([args.bench_images, os.path.join(work, 'two-disk.d88'), image('many.d88')], check=True)
            sets['many'] = ['many.d88']
        native = {key: NativeRun(args.tool, images_dir, names, work) for key, names in sets.items()}

        single_ready_ms, version = check_single_file(args, work, image, sets, native)
        check_cannot_start(args, work)

        server_log = os.path.join(work, 'server.log')
        server, port = start_server(args.site, server_log)
        log_start = os.path.getsize(server_log)  # after the server's own probe
        driver = start_chromium(os.path.join(work, 'profile'), 1000, 1500)
        page = Page(driver, f'http://127.0.0.1:{port}/')
        version = driver.capabilities.get('browserVersion', '?')

        # The file picker comes first from the keyboard, labelled, with a visible focus, and takes
        # several files; results are announced through a live region.
        ActionChains(driver).send_keys(Keys.TAB).perform()
        check_equal(page.js('return document.activeElement.id'), 'image', 'Tab reaches the file picker first')
        check_equal(page.js('return document.activeElement.labels[0].textContent'), 'Choose D88 images',
                    'the file picker\'s label')
        check(page.js('return document.activeElement.multiple'), 'the file picker takes several files')
        check(page.js('return getComputedStyle(document.activeElement).outlineStyle') != 'none',
              'the focused file picker shows an outline')
        check_equal(page.js('return document.getElementById("summary").getAttribute("role")'), 'status',
                    'the summary is a live region')

        times, phases, reads = {}, {}, {}

        def timed(key):
            times.setdefault(key, []).append(page.choose(*[image(name) for name in sets[key]]))
            phases[key] = page.phases
            reads[key] = (page.bytes_read, page.reads)

        # The sample image: two recognition lines, eleven downloads identical to the native files.
        timed('sample')
        check_common(page, native['sample'], 'sample')
        messages = page.images()[0][1].splitlines()
        check(PROGRAM_RECOGNISED in messages and DATA_RECOGNISED in messages, 'sample: both recognition lines')
        sample_zip, sample_links = check_downloads(page, native['sample'], 'sample', 11)
        check_equal(page.js('return document.getElementById("zip").download'), 'sample.zip', 'sample: ZIP name')
        check('all complete' in page.text('summary'), 'sample: summary says all complete')
        check_zip_click(page, sample_zip, os.path.join(work, 'downloads-served'), 'sample')
        check_equal(page.dataset('toolRuns'), '2', 'sample: the tool ran twice, to list and to extract')

        # The damaged image: which file is short and by how much, as the native tool says.
        timed('damaged')
        check_common(page, native['damaged'], 'damaged')
        check_downloads(page, native['damaged'], 'damaged', 11)
        check('OP: 3072 of 8192 bytes could not be read; written as zeros' in page.images()[0][2],
              'damaged: the short OP is a warning')
        check('OP lacks 3072 bytes' in page.text('summary'), 'damaged: summary names the short file')
        # The downloads are the bytes themselves (data: URLs): nothing is left behind to revoke when
        # the next set replaces them.
        check(all(url.startswith('data:') for url in [sample_zip] + [url for _, url in sample_links]),
              'the downloads are data: URLs')
        revoked = []

        # A program disk and a data disk in two files, dropped together: one extraction over both,
        # eleven downloads and one ZIP.
        page.drop(image('program.d88'), image('data.d88'))
        check_common(page, native['two'], 'two files, dropped')
        check_downloads(page, native['two'], 'two files, dropped', 11)
        check_equal(page.dataset('toolRuns'), '2', 'two files: the tool ran twice for the set')
        check_equal(page.js('return document.getElementById("zip").download'), 'd88extract.zip',
                    'two files: ZIP name')
        check('Found the program disk (disk 0 of program.d88) and the data disk (disk 0 of data.d88)'
              in page.text('summary') and 'all complete' in page.text('summary'),
              f'two files: the summary names both: {page.text("summary")!r}')

        # Archives, one chosen and one dropped: each member is an image named ARCHIVE#MEMBER.
        for (key, name, members, zip_name), give in zip(ARCHIVES, [page.choose, page.drop]):
            give(image(name))
            check_archive(page, native[key], name, members, zip_name)

        # Two images giving the same files, with a picture between them: the later image's files
        # are offered, each once, and its messages say which files it replaced.
        page.choose(*[image(name) for name in sets['same']])
        check_common(page, native['same'], 'two images giving the same files')
        check_downloads(page, native['same'], 'two images giving the same files', 11)
        check_equal(page.dataset('toolRuns'), '2', 'two images giving the same files: the tool ran twice')
        check_equal({row[1] for row in page.rows('file-rows')}, {'damaged.d88'},
                    'two images giving the same files: each file comes from the later image')
        # They are two dumps of one disk: the sector of OP that the damaged one lacks comes from the
        # sample, and a table says so.
        check('OP: 1 sector taken from sample.d88 (C21 H1 R5)\n' in page.images()[2][2] and
              'VOICE: replaced by damaged.d88 (also given by sample.d88)' in page.images()[2][2],
              'two images giving the same files: the later image says what it took and what it replaced')
        check(['OP', 'sample.d88', '0', '1 sector: C21 H1 R5'] in page.rows('source-rows') and
              ['OP', 'damaged.d88', '0', '31 sectors: C21 H0 R1-R16, C21 H1 R1-R4, C21 H1 R6-R16']
              in page.rows('source-rows') and not page.hidden('sources-section'),
              f'two images giving the same files: where the sectors came from: {page.rows("source-rows")!r}')
        check('OP lacks' not in page.text('summary'), 'two images giving the same files: OP is complete')
        check('picture.png holds neither' in page.text('summary'),
              f'two images giving the same files: the summary names the picture: {page.text("summary")!r}')

        # Sectors the image marks as read badly: the state column, the warning and the summary.
        page.choose(image('marked.d88'))
        check_common(page, native['marked'], 'marked')
        check_downloads(page, native['marked'], 'marked', 11)
        states = {row[0]: row[4] for row in page.rows('file-rows')}
        check_equal((states['OP'], states['MUS101F'], states['VOICE']),
                    ('complete, 2 sectors marked', 'complete, 1 sector marked', 'complete'), 'marked: state column')
        check('OP: 2 sectors marked in the image: C21 H0 R3 (data CRC error); C21 H1 R16 (ID CRC error, deleted data); '
              'written as stored' in page.images()[0][2], 'marked: the mark line is among the warnings')
        check('OP (2 sectors) and MUS101F (1 sector)' in page.text('summary'),
              f'marked: the summary names the files with marked sectors: {page.text("summary")!r}')

        # Not a D88 image: a sentence, no download, no extraction run.
        for key, sentence in [('png', 'picture.png holds neither the program disk nor the data disk'),
                              ('empty', 'empty.d88 is empty, so it is not a D88 image')]:
            page.choose(image(sets[key][0]))
            check(sentence in page.text('summary'), f'{key}: the summary says {sentence!r}: {page.text("summary")!r}')
            check_common(page, native[key], key)
            check_equal(page.downloads(), [], f'{key}: no download')
            check(page.hidden('zip-section'), f'{key}: no ZIP')
            check_equal(page.dataset('toolRuns'), '1', f'{key}: the tool ran once, to list (nothing to extract)')

        # Dropped on the drop zone rather than chosen: the same result.
        page.drop(image('sample.d88'))
        check_common(page, native['sample'], 'sample, dropped')
        check_downloads(page, native['sample'], 'sample, dropped', 11)

        if 'many' in sets:
            timed('many')
            check_common(page, native['many'], '64-disk')
            check('holds neither' in page.text('summary'), '64-disk: nothing recognised')
            size = os.path.getsize(image('many.d88'))
            check(0 < page.bytes_read < size // 10,
                  f'64-disk: the page reads a small part of the image, not all of it: {page.bytes_read} of {size} bytes')
            check_equal(page.dataset('toolRuns'), '1', '64-disk: the tool ran once, to list (nothing to extract)')

        # The timed images side by side, in turns.
        for _ in range(args.rounds - 1):
            for key in list(times):
                timed(key)

        requests = check_network(driver, port, server_log, log_start)
        severe = [entry['message'] for entry in driver.get_log('browser')
                  if entry['level'] == 'SEVERE' and entry['message'].split(' ')[0] not in revoked]
        check_equal(severe, [], 'errors in the browser console')

        sizes = {name: os.path.getsize(os.path.join(args.site, name)) for name in FIVE_FILES}
        five = sum(sizes.values())
        single = os.path.getsize(os.path.join(args.site, 'd88extract.html'))
        check(single < 1.4 * five, f'd88extract.html ({single} bytes) is under 1.4 times the five files ({five} bytes)')
        print(f'\n== Browser page (Chromium {version}, headless; timings reported, not asserted)')
        for name, size in sizes.items():
            print(f'{name:16s} {size:7d} bytes' + (' (the tool\'s runtime and the worker\'s code)'
                                                   if name == 'd88extract.js' else ''))
        print(f'the five files   {five:7d} bytes ({five / 1024:.1f} KiB), served')
        print(f'd88extract.html  {single:7d} bytes ({single / 1024:.1f} KiB), the page in one file: '
              f'{single / five:.2f} times the five')
        print(f'page start to tool ready: served {page.ready_ms:.1f} ms ({len(requests)} requests, all to 127.0.0.1); '
              f'd88extract.html from disk {single_ready_ms:.1f} ms; '
              f'load average {open("/proc/loadavg").read().split()[0]}')
        names = {'sample': 'sample image', 'damaged': 'damaged image', 'many': '64-disk image'}
        for key, values in times.items():
            size = sum(os.path.getsize(image(name)) for name in sets[key])
            print(f'{names[key]:14s} ({size:8d} bytes): choosing the file to downloads ready: median '
                  f'{statistics.median(values):7.1f} ms, min {min(values):7.1f}, max {max(values):7.1f} '
                  f'over {len(values)} runs')
            print(f'{"":26s}bytes of the image read: {reads[key][0]} ({100 * reads[key][0] / max(size, 1):.1f} %) '
                  f'in {reads[key][1]} reads')
            print(f'{"":26s}last run: {phases[key]}')
        if 'many' in times:
            print(f'64-disk image / sample image, medians side by side: '
                  f'{statistics.median(times["many"]) / statistics.median(times["sample"]):.2f}')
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
