#!/usr/bin/python3
"""Tests the built browser page (make web) in Chromium, through Debian's chromium-driver, or in Firefox.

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
`IMAGE:` lines; an archive's members are images named `ARCHIVE#MEMBER`), the warnings, the run's
closing line (its verdict, after a folder's count of the files read), the disk and file tables (from
the native JSON listing), the JSON listing itself, and the downloads and the ZIP of them, byte for
byte. Each image's warnings are those the native run gives of it (what the run over the images up to
it says beyond the run over those before it), and those it gives alone, less the lines of files the
native run does not speak of for it (a file it gives with the same bytes as the copy already
written), beside the lines saying what it replaced or took from an earlier image. The images: the
sample image (both disks), a program disk and a data disk in two files dropped together (eleven
downloads), a damaged image (the short file, its missing sector named in the summary), an image with
holes (the summary names the sectors in short), an image with marked sectors, two images giving the
same files, and two that lack different sectors (each gives what the other lacks), a PNG and an
empty file (a sentence saying why nothing was extracted, and no extraction run), a ZIP of the
program disk, the data disk and a readme, an LHA archive of the two disks under Shift_JIS names, and
the 64-disk image, which the page must not read whole: it reports the bytes of the images it read.
No request may leave 127.0.0.1.

Every set's maps of the disks are compared with the native JSON listing (check_maps): one for each
recognised disk, every cell of it (each record of each track, each sector a track lacks) with its
ID, state, track, record and file, where the grid puts it, and for the files several images give a
map of the best copy, each sector with the image it came from. In both browsers a disk with a
sector of every state (faults.d88) is walked from the keyboard, pointed at, clicked and tapped, the
details under its map read back each time, and drawn at a phone's width; the best copies of two
dumps show each image's key.

A folder (disks/, with images at its top and below, an archive, an empty file, a text and an empty
folder) is compared with the native `d88extract disks` in the same way: dropped as made-up entries
and as made-up handles, in both browsers (Page.drop_folder), and chosen on disk through the folder
picker in Chromium. Beyond the checks of every set: the images the tool is quiet about have no part,
the folder's count of the files read and the verdict close the messages, the ZIP is named after the
folder, and the page's last note of the tool's progress holds the counts the native run ends with,
its bar full, and is hidden once the run is over. The folder chosen is also shown at a phone's width
(390 px): the closing line wraps and makes the page no wider.

The page's languages, in both browsers: every check above reads the page in English, the browser
preferring it; the two tables of words must have the same keys and placeholders (check_words_tables);
a browser preferring French, Japanese, English opens the page in Japanese; and six sets (the sample
image, an image with holes, a disk with a sector of every state, two dumps, an archive with a link
in it, a folder) are switched to Japanese from the keyboard and back with a click, their headings,
tables (what each disk is recognised as, and why each marked sector is, in the page's words), maps'
headings, marked sectors' details and summary (the tool's reasons for not reading an image in the
page's words) checked against the native JSON listing in each language, no English word left in
Japanese, and at a phone's width nothing wider than the screen (check_languages). The tool's own
lines are compared with the native tool's in the same language: its warnings and its closing in
the language the page runs it in, each file read short said in that language's words, its fixed
lines as they are in both, each marked with its language.

Prints the sizes of both forms (the one file must stay under 1.4 times the five together) and the
page's own timings, from choosing the file to the downloads being ready, and the bytes read; the
timings are reported, never asserted.

With --browser firefox: d88extract.html opened from disk in Debian's firefox-esr, driven over
WebDriver BiDi by puppeteer-core (firefox_driver.mjs, a Node process that only acts and reports):
the rows of SINGLE_FILE_ROWS, the same as in Chromium with the same checks against the same native
runs, then no request and no console error, and the pages that cannot start; its policy, the ZIP
link clicked and the served page are Chromium's alone. A row added to SINGLE_FILE_ROWS (with its
set in main) is tested in both browsers.

Needs python3-selenium, chromium and chromium-driver (Debian packages); for Firefox also
firefox-esr, nodejs and npm, and the node_modules that `npm ci` makes from package-lock.json.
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
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

CHROMIUM = '/usr/bin/chromium'
CHROMEDRIVER = '/usr/bin/chromedriver'
PROGRAM_RECOGNISED = 'Program Disk を認識しました.'
DATA_RECOGNISED = 'Data Disk を認識しました.'

failures = []
checks = 0
# The page served, in the order it loads them.
FIVE_FILES = ['index.html', 'style.css', 'page.js', 'd88extract.js', 'd88extract.wasm']


def check(condition, what):
    global checks
    checks += 1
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
    a member of an archive inside it as ARCHIVE#MEMBER#INNER,
    a control character in its name as \\xNN), the `IMAGE:` line the extraction prints before
    its messages: a plain file's when several files are given, a member's or the image's below a
    folder given once a disk in it is recognised; None for an image that has none; and whether each
    is below a folder given (its file's path has a '/', which no name given here has)."""
    names, headings, in_folder = [], [], []
    for image in listing['images']:
        archive = image['archive']
        in_folder.append('/' in (archive or image)['path'])
        if in_folder[-1] and archive is None:
            name, headed = image['path'], image['error'] is None and image['recognised'] > 0
        elif archive is None:
            name, headed = image['path'], len(given) > 1
        else:
            name = archive['path']
            # A member of an archive inside the archive is named by the chain, OUTER#INNER#MEMBER.
            for member in [archive['member'], (archive.get('inner') or {}).get('member')]:
                if member is not None:
                    name += '#' + re.sub(r'[\x00-\x1f\x7f-\x9f]', lambda c: f'\\x{ord(c.group()):02X}', member)
            headed = image['error'] is None and image['recognised'] > 0
        names.append(name)
        headings.append(name.encode() + b':\n' if headed else None)
    return names, headings, in_folder


def closing_of(text):
    """Standard error parted into the lines before its closing and the closing line itself: the
    last line when it is the tool's own (`d88extract: ...`), the verdict of a run over more than one
    image (over a folder, after its count of the files read), as the page's worker parts it."""
    lines = text.splitlines(keepends=True)
    if lines and lines[-1].startswith('d88extract: '):
        return ''.join(lines[:-1]), lines[-1]
    return text, ''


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


# Where the page's tool writes: its verdict names this directory where the native run's names its own.
PAGE_OUT = '/out'


def tool_env(lang):
    """The environment in which the native tool speaks `lang` ('en' or 'ja'), whatever this one's
    locale says: a locale that is not C, and LANGUAGE."""
    return dict(os.environ, LC_ALL='C.UTF-8', LANGUAGE=lang)


class NativeRun:
    """The native tool over a set of files or folders (in the directory `folder`, named as given),
    in a scratch directory of its own: the JSON listing of the set, one extraction over all of them
    (its standard error parted into the warnings, `said` of each image, and the run's closing), and
    each image alone (an archive's member given as ARCHIVE#MEMBER), its warnings without the alone
    run's own closing; and the extraction again in Japanese, what it says on standard error in each of
    the page's languages (`spoken`: its warnings and its closing, by language), its fixed lines on
    standard output the same in both."""

    def __init__(self, tool, folder, given, work):
        listing = subprocess.run([tool, '--list', '--json', '--'] + given, cwd=folder, capture_output=True,
                                 env=tool_env('en'))
        self.json = listing.stdout
        self.listing = json.loads(listing.stdout)
        self.names, headings, self.in_folder = listed_images(self.listing, given)
        self.file_names = {f['name'] for image in self.listing['images'] for disk in image['disks']
                           for f in disk['files']}
        out_dir = tempfile.mkdtemp(prefix='native-', dir=work)
        run = subprocess.run([tool, '-o', out_dir, '--'] + given, cwd=folder, capture_output=True, env=tool_env('en'))
        self.status = run.returncode
        self.stdout = decode_lines(run.stdout)
        self.warnings, closing = closing_of(decode_lines(run.stderr))
        self.closing = re.sub(f' to {re.escape(out_dir)}(?=[,;]|$)', f' to {PAGE_OUT}', closing)
        # In Japanese, in UTF-8 as the page's worker asks for it.
        ja_dir = tempfile.mkdtemp(prefix='native-', dir=work)
        ja = subprocess.run([tool, '--encoding=utf-8', '-o', ja_dir, '--'] + given, cwd=folder, capture_output=True,
                            env=tool_env('ja'))
        check_equal(decode_lines(ja.stdout), self.stdout, f'native: {given}: the fixed lines, the same in Japanese')
        ja_warnings, ja_closing = closing_of(decode_lines(ja.stderr))
        self.spoken = {'en': (self.warnings, self.closing), 'ja': (ja_warnings, ja_closing.replace(ja_dir, PAGE_OUT))}
        self.messages = [decode_lines(part) for part in split_images(run.stdout, headings)]
        self.files = {name: open(os.path.join(out_dir, name), 'rb').read() for name in os.listdir(out_dir)}
        self.alone = [closing_of(self.stderr_of(tool, folder, [name], work))[0] for name in self.names]
        # The tool says an image's warnings as it reads the image, before it reads the next: the run
        # over the first k images says theirs, and image k's are what the run over k + 1 says beyond
        # them. A run with no warnings says none of any image.
        self.said = ['' for _ in self.names]
        before = ''
        if self.warnings:
            for k in range(len(self.names)):
                upto = closing_of(self.stderr_of(tool, folder, self.names[:k + 1], work))[0]
                check(upto.startswith(before), f'native: the run over {self.names[:k + 1]} begins with what the '
                                               f'run over the images before says: {before!r}, then {upto!r}')
                self.said[k] = upto[len(before):] if upto.startswith(before) else upto
                before = upto
            check_equal(before, self.warnings, f'native: the images of {given} one by one say what the set says')
        self.disk_rows, self.file_rows, self.marks = rows_of(self.listing, self.names)
        marks = [m for image in self.listing['images'] for disk in image['disks'] for f in disk['files']
                 for m in f['marked']] + [m for f in self.listing.get('files', []) for m in f['marked']]
        check_equal([mark_words(m['status'], m['deleted'], m['copiesDiffer'], 'en') for m in marks],
                    [m['what'] for m in marks], f'native: {given}: the page\'s English words for why a sector is '
                                                 f'marked are the listing\'s')

    @staticmethod
    def stderr_of(tool, folder, names, work):
        out = tempfile.mkdtemp(prefix='native-', dir=work)
        return decode_lines(subprocess.run([tool, '-o', out, '--'] + names, cwd=folder, capture_output=True,
                                           env=tool_env('en')).stderr)


# The eleven files in the catalogue's order, the order of the page's Files table.
CATALOGUE = ['OP', 'VOICE', 'MUS100P', 'MUS100F', 'MUS101F', 'MUS102F', 'MUS103F', 'MUS104F',
             'VOICE2', 'MUS201F', 'MUS202F']
NUMBER_WORDS = ['no', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine', 'ten', 'eleven']


# What the tables say of a file's state and of what a disk is recognised as, in each of the page's
# languages.
TABLE_WORDS = {
    'en': {'complete': 'complete', 'missing': lambda n: f'{n} bytes missing',
           'marked': lambda m: f', {m} sector{"s" if m != 1 else ""} marked',
           'kinds': {'program': 'program', 'data': 'data', None: 'neither'}},
    'ja': {'complete': '完全', 'missing': lambda n: f'{n}\u00a0バイト欠落', 'marked': lambda m: f'、不良セクタ\u00a0{m}\u00a0個',
           'kinds': {'program': 'プログラムディスク', 'data': 'データディスク', None: 'なし'}},
}

# Why a sector is marked, in each of the page's languages: the status byte's kind (its high four
# bits), the byte itself when it is of none, a deleted-data mark and two copies that differ; how
# the reasons are joined (`and`), and how a file's marked sectors are named with them (`sector`,
# the ID and why) and joined (`sectors`). In English they are the JSON listing's own (`what`).
MARK_WORDS = {
    'en': {'kinds': {0x10: 'deleted data', 0xA0: 'ID CRC error', 0xB0: 'data CRC error', 0xE0: 'no address mark',
                     0xF0: 'no data mark'},
           'byte': 'status 0x{:02X}', 'differ': 'stored twice, copies differ', 'and': ', ', 'sector': '{} ({})',
           'sectors': '; '},
    'ja': {'kinds': {0x10: '削除データ', 0xA0: 'ID の CRC エラー', 0xB0: 'データの CRC エラー', 0xE0: 'アドレスマークなし',
                     0xF0: 'データマークなし'},
           'byte': 'ステータス\u00a00x{:02X}', 'differ': '二重に記録され内容が違う', 'and': '、', 'sector': '{}（{}）',
           'sectors': '、'},
}


def mark_words(status, deleted, copies_differ, lang):
    """Why a sector is marked, in the language `lang` (MARK_WORDS). copies_differ is None for a
    track's record, which does not say it: such a record marked for nothing else is marked for it."""
    words = MARK_WORDS[lang]
    why = [words['kinds'][status & 0xF0]] if (status & 0xF0) in words['kinds'] else \
        [words['byte'].format(status)] if status else []
    if deleted and (status & 0xF0) != 0x10:
        why.append(words['kinds'][0x10])
    if copies_differ or (copies_differ is None and not why):
        why.append(words['differ'])
    return words['and'].join(why)


def rows_of(listing, names, lang='en'):
    """The disk and file rows the page should show for a JSON listing, in the language `lang`, and
    the marks each file's state cell names. A name that several disks give is shown once, from the
    disk that gave it last. The disk rows are two lists: those of the images that hold the program
    disk or the data disk, then those of the images that hold neither (which the page shows on
    demand). What the listing names is shown as it names it, in either language; what a disk is
    recognised as and why a sector is marked, in the page's words (TABLE_WORDS, MARK_WORDS)."""
    words = TABLE_WORDS[lang]
    disks, neither, files = [], [], []
    # The state of a file is that of the file the run writes (from several dumps of one disk, the
    # best copy of each sector).
    written = {f['name']: f for f in listing.get('files', [])}
    for name, image in zip(names, listing['images']):
        for disk in image['disks']:
            disk_name = disk['name'] if disk['name'] is not None else \
                bytes.fromhex(disk['nameBytes']).decode('cp932', errors='replace')
            media = disk['media'] if disk['media'] is not None else f'0x{disk["mediaByte"]:02X}'
            (disks if image['recognised'] else neither).append(
                [name, str(disk['index']), disk_name, media, words['kinds'][disk['recognisedAs']]])
            for f in disk['files']:
                f = written.get(f['name'], f)
                state = words['complete'] if f['complete'] else words['missing'](f['unreadableBytes'])
                if f['marked']:
                    state += words['marked'](len(f['marked']))
                marks = MARK_WORDS[lang]
                detail = marks['sectors'].join(
                    marks['sector'].format(f'C{m["c"]} H{m["h"]} R{m["r"]}',
                                           mark_words(m['status'], m['deleted'], m['copiesDiffer'], lang))
                    for m in f['marked'])
                files.append(([f['name'], name, str(disk['index']), str(f['length']), state], detail))
    last = {row[0]: k for k, (row, _) in enumerate(files)}
    shown = sorted((entry for k, entry in enumerate(files) if last[entry[0][0]] == k),
                   key=lambda entry: CATALOGUE.index(entry[0][0]))
    return (disks, neither), [row for row, _ in shown], {row[0]: detail for row, detail in shown}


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


# The languages the browsers are told the person prefers: English, so that the page opens in English
# for every check that reads its words, unless a check asks for others.
ENGLISH = 'en-US,en'


def start_chromium(profile, width, height, *flags, languages=ENGLISH):
    options = Options()
    options.binary_location = CHROMIUM
    for flag in ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--disable-dev-shm-usage', '--hide-scrollbars', f'--user-data-dir={profile}',
                 f'--window-size={width},{height}', f'--accept-lang={languages}', *flags]:
        options.add_argument(flag)
    options.set_capability('goog:loggingPrefs', {'performance': 'ALL', 'browser': 'ALL'})
    return webdriver.Chrome(service=Service(executable_path=CHROMEDRIVER), options=options)


class FirefoxElement:
    """A file input of the page in Firefox: send_keys gives it the files at the paths, one a line,
    as Selenium's does."""

    def __init__(self, driver, selector):
        self.driver, self.selector = driver, selector

    def send_keys(self, text):
        self.driver.command('upload', selector=self.selector, paths=text.split('\n'))


class FirefoxDriver:
    """Firefox, driven over WebDriver BiDi by puppeteer-core in a Node process of its own
    (firefox_driver.mjs): what Page asks of Selenium's driver (get, execute_script, find_element by
    ID, quit), and the page's requests and console errors, which the Node process records."""

    def __init__(self, node, driver_script, modules, firefox, profile, width, height, prefs=None):
        self.process = subprocess.Popen([node, driver_script, modules], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, encoding='utf-8')
        try:
            self.command('launch', executable=firefox, profile=profile, width=width, height=height,
                         prefs=prefs or {})
        except BaseException:
            self.quit()
            raise
        self.version = self.command('version')

    def command(self, op, **fields):
        self.process.stdin.write(json.dumps(dict(fields, op=op)) + '\n')
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError(f'the Firefox driver ended during {op} (status {self.process.wait()})')
        answer = json.loads(line)
        if 'error' in answer:
            raise RuntimeError(f'Firefox driver, {op}: {answer["error"]}')
        return answer['value']

    def get(self, url):
        self.command('goto', url=url)

    def execute_script(self, script, *args):
        return self.command('evaluate', script=script, args=list(args))

    def find_element(self, by, value):
        assert by == By.ID
        return FirefoxElement(self, '#' + value)

    def requests(self):
        return self.command('requests')

    def errors(self):
        return self.command('errors')

    def quit(self):
        if self.process.poll() is None:
            try:
                self.command('close')
            except (OSError, RuntimeError):
                pass
            self.process.stdin.close()
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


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

    def start_over(self, click=False):
        """Empties the page's set of images with its start-over button: clicked as a person would
        (click=True, the button in sight), else through the DOM (hidden or not)."""
        self.runs += 1
        if click:
            self.point('#start-over', 'click')
        else:
            self.js('document.getElementById("start-over").click()')
        run = str(self.runs)
        WebDriverWait(self.driver, 30).until(
            lambda d: d.execute_script('var r = document.getElementById("results").dataset;'
                                       'return r.state === "done" && r.run === arguments[0]', run))

    def choose(self, *paths, add=False):
        """Chooses `paths` in the file picker and waits for the page to finish with them: with
        add, they join the set the page holds; without, the page starts over first."""
        if not add:
            self.start_over()
        self.js('document.getElementById("image").value = ""')
        self.driver.find_element(By.ID, 'image').send_keys('\n'.join(paths))
        return self.wait_for_run()

    def drop(self, *paths, add=False):
        """Drops the files at `paths` together on the drop zone, as a drag from the desktop would
        (add: see choose)."""
        if not add:
            self.start_over()
        self.js('''var transfer = new DataTransfer();
                   arguments[0].forEach(function (file) {
                     var bytes = Uint8Array.from(atob(file[0]), function (c) { return c.charCodeAt(0); });
                     transfer.items.add(new File([bytes], file[1]));
                   });
                   document.getElementById("drop").dispatchEvent(
                       new DragEvent("drop", {dataTransfer: transfer, bubbles: true, cancelable: true}));''',
                [[base64.b64encode(open(path, 'rb').read()).decode(), os.path.basename(path)] for path in paths])
        return self.wait_for_run()

    def choose_folder(self, path, add=False):
        """Chooses the folder at `path` in the folder picker (ChromeDriver gives a webkitdirectory
        input the files below a directory) and waits for the page to finish with it (add: see
        choose)."""
        if not add:
            self.start_over()
        self.js('document.getElementById("folder").value = ""')
        self.driver.find_element(By.ID, 'folder').send_keys(path)
        return self.wait_for_run()

    def drop_folder(self, path, walk, add=False):
        """Drops the folder at `path` on the drop zone as made-up pairs of paths and files: a drop
        event whose one item gives the folder as a FileSystemEntry (walk='entries', handing out a
        folder's entries two at a time, then none, as readEntries does) or a FileSystemHandle
        (walk='handles', through its values()), built in the page from the files below `path`
        (add: see choose)."""
        if not add:
            self.start_over()
        tree = []
        for folder, folders, files in os.walk(path):
            folders.sort()
            below = os.path.relpath(folder, os.path.dirname(path))
            tree.append([below, None])
            for name in sorted(files):
                with open(os.path.join(folder, name), 'rb') as f:
                    tree.append([os.path.join(below, name), base64.b64encode(f.read()).decode()])
        self.js('''var nodes = {};
                   arguments[0].forEach(function (given) {
                     var parts = given[0].split("/");
                     var node = {name: parts[parts.length - 1], children: []};
                     if (given[1] !== null) {
                       var bytes = Uint8Array.from(atob(given[1]), function (c) { return c.charCodeAt(0); });
                       node.file = new File([bytes], node.name);
                     }
                     nodes[given[0]] = node;
                     if (parts.length > 1)
                       nodes[parts.slice(0, -1).join("/")].children.push(node);
                   });
                   function later(value) {
                     return new Promise(function (resolve) { setTimeout(function () { resolve(value); }, 0); });
                   }
                   function entry(node) {
                     if (node.file) {
                       return {isFile: true, isDirectory: false, name: node.name,
                               file: function (done) { later(node.file).then(done); }};
                     }
                     return {isFile: false, isDirectory: true, name: node.name, createReader: function () {
                       var at = 0;
                       return {readEntries: function (done) {
                         var batch = node.children.slice(at, at + 2).map(entry);
                         at += batch.length;
                         later(batch).then(done);
                       }};
                     }};
                   }
                   function handle(node) {
                     if (node.file)
                       return {kind: "file", name: node.name, getFile: function () { return later(node.file); }};
                     return {kind: "directory", name: node.name, values: function () {
                       var at = 0;
                       return {next: function () {
                         return later(at < node.children.length ? {done: false, value: handle(node.children[at++])}
                                                                : {done: true, value: undefined});
                       }};
                     }};
                   }
                   var root = nodes[arguments[0][0][0]];
                   var item = arguments[1] === "entries"
                     ? {kind: "file", webkitGetAsEntry: function () { return entry(root); },
                        getAsFile: function () { return null; }}
                     : {kind: "file", getAsFileSystemHandle: function () { return later(handle(root)); },
                        getAsFile: function () { return null; }};
                   var drop = new Event("drop", {bubbles: true, cancelable: true});
                   Object.defineProperty(drop, "dataTransfer", {value: {items: [item], files: []}});
                   document.getElementById("drop").dispatchEvent(drop);''', tree, walk)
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

    def press(self, *keys):
        """Presses each key in turn, as a person at the keyboard would, on what has the focus: names
        as the DOM's KeyboardEvent.key gives them ("Tab", "ArrowDown", "Home")."""
        if isinstance(self.driver, FirefoxDriver):
            self.driver.command('keys', keys=list(keys))
            return
        names = {'Tab': Keys.TAB, 'Enter': Keys.ENTER, 'ArrowLeft': Keys.ARROW_LEFT, 'ArrowRight': Keys.ARROW_RIGHT,
                 'ArrowUp': Keys.ARROW_UP, 'ArrowDown': Keys.ARROW_DOWN, 'Home': Keys.HOME, 'End': Keys.END}
        ActionChains(self.driver).send_keys(*[names[key] for key in keys]).perform()

    def point(self, selector, how):
        """The element at the CSS selector, scrolled into sight, pointed at with the mouse
        (how='hover'), clicked (how='click') or tapped with a finger (how='tap')."""
        if isinstance(self.driver, FirefoxDriver):
            self.driver.command('pointer', selector=selector, how=how)
            return
        target = self.driver.find_element(By.CSS_SELECTOR, selector)
        self.js('arguments[0].scrollIntoView({block: "center"})', target)
        if how == 'tap':
            actions = ActionBuilder(self.driver, mouse=PointerInput(interaction.POINTER_TOUCH, 'finger'))
            actions.pointer_action.move_to(target).pointer_down().pointer_up()
            actions.perform()
        elif how == 'click':
            ActionChains(self.driver).move_to_element(target).click().perform()
        else:
            ActionChains(self.driver).move_to_element(target).perform()

    def phone(self, on, width=None):
        """The page at a phone's width (PHONE, or `width` wide), or back at its own (LAPTOP in
        Firefox): Chromium emulates a phone's screen, Firefox is given a viewport of its size."""
        width = width or PHONE[0]
        if isinstance(self.driver, FirefoxDriver):
            self.driver.command('viewport', width=width if on else LAPTOP[0], height=(PHONE if on else LAPTOP)[1])
        elif on:
            self.driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {
                'width': width, 'height': PHONE[1], 'deviceScaleFactor': 1, 'mobile': True})
        else:
            self.driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})

    def set_language(self, lang, how='click'):
        """Switches the page to `lang` ('en' or 'ja') with its switch: clicked (how='click'), or from the
        keyboard (how='keys': Tab from what comes before its button, the start-over button or the folder
        picker for English, the English button for Japanese; then Enter, in Chromium: Firefox over
        WebDriver BiDi gives a button the keys but not their default action, so there it is clicked
        once reached). With a set of images (the start-over button offered) the tool reads it again,
        in that language: waits for it."""
        again = not self.hidden('start-over') and self.js('return document.documentElement.lang') != lang
        if how == 'keys':
            before = 'lang-en' if lang == 'ja' else 'start-over' if again else 'folder'
            self.js('document.getElementById(arguments[0]).focus()', before)
            self.press('Tab')
            check_equal(self.js('return document.activeElement.id'), f'lang-{lang}',
                        f'Tab from {before} reaches the switch to {lang}')
        if how == 'keys' and not isinstance(self.driver, FirefoxDriver):
            self.press('Enter')
        else:
            self.point(f'#lang-{lang}', 'click')
        if again:
            self.wait_for_run()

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

    def closing(self):
        """What the tool says of the run as a whole after the images: its verdict (over a folder, after
        the count of the files read)."""
        return self.js('var run = document.querySelector("#messages section.run pre");'
                       'return run ? run.textContent : ""')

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


def file_of(line, names):
    """The file (one of `names`) a line of standard error is about, or None for a line of no file."""
    name = line.partition(': ')[0]
    return name if name in names else None


def check_common(page, native, label):
    """What every set of images shows: the messages and warnings per image, the disk and file
    tables, and the JSON listing."""
    images = page.images()
    # The images the tool says nothing of have no section of their own in the messages.
    parts = [k for k, name in enumerate(native.names) if native.messages[k] or native.said[k]]
    check_equal([image for image, _, _ in images], [native.names[k] for k in parts],
                f'{label}: one part of the messages per image')
    check_equal([messages for _, messages, _ in images], [native.messages[k] for k in parts],
                f'{label}: messages per image')
    # Standard error is each image's warnings, in order, then the run's closing (its verdict, over a
    # folder after the count of the files read), which is the run's, apart from the images.
    check_equal(''.join(warnings for _, _, warnings in images), native.warnings, f'{label}: warnings, in order')
    check_equal(page.closing(), native.closing, f'{label}: the run\'s closing')
    for (image, _, warnings), k in zip(images, parts):
        check_equal(warnings, native.said[k], f'{label}: {image}: the warnings the native run gives of it')
    if len(native.names) > 1:
        # Each image's warnings are its own (as when it is extracted alone), but for the files it
        # gives with the same bytes as the copy already written, of which it says nothing: of its
        # lines alone, those of files the native run does not speak of for it are left out. Beside
        # them, the lines saying which of its files replace an earlier image's.
        for (image, _, warnings), k in zip(images, parts):
            lines = warnings.splitlines(keepends=True)
            replaced = [line for line in lines if REPLACED.fullmatch(line)]
            again = {AGAIN.fullmatch(line).group(1) for line in lines if AGAIN.fullmatch(line)}
            merged = {name for name in again if not any(REPLACED.fullmatch(line) and line.startswith(name + ': ')
                                                         for line in lines)}
            spoken = {file_of(line, native.file_names) for line in native.said[k].splitlines(keepends=True)}
            alone = ''.join(line for line in native.alone[k].splitlines(keepends=True)
                            if file_of(line, native.file_names) in spoken | {None})

            def own(text):
                return ''.join(line for line in text.splitlines(keepends=True)
                               if line not in replaced and not any(line.startswith(name + ': ') for name in merged))
            check_equal(own(warnings), own(alone), f'{label}: {image}: the warnings it gives alone')
            check(all(REPLACED.fullmatch(line).group(2) == image for line in replaced),
                  f'{label}: {image}: replaced-by lines name this image: {replaced!r}')
    check_equal(page.rows('disk-rows'), native.disk_rows[0], f'{label}: disk table (from the native JSON)')
    check_equal(page.rows('neither-rows'), native.disk_rows[1],
                f'{label}: the disks of the images that hold neither disk (from the native JSON)')
    neither = sum(1 for image in native.listing['images'] if not image['recognised'])
    check_equal((page.hidden('neither'), page.js('return document.getElementById("neither").open')),
                (not native.disk_rows[1], False),
                f'{label}: the disks of the images that hold neither disk, behind one closed control')
    if native.disk_rows[1]:
        check(page.text('neither-count').startswith(f'{NUMBER_WORDS[neither].capitalize() if neither < 12 else neither} '
                                                    f'image{"s hold" if neither > 1 else " holds"} neither'),
              f'{label}: the control counts them: {page.text("neither-count")!r}')
    check_equal(page.hidden('messages-section'), not parts and not native.closing,
                f'{label}: the Messages heading only over messages')
    check_equal([row[:5] for row in page.rows('file-rows')], native.file_rows, f'{label}: file table (from the native JSON)')
    check_equal(page.state_titles(), native.marks, f'{label}: the marked sectors named in the state cells')
    listing = page.fetch(page.js('return document.getElementById("listing").href'))
    check_equal(listing, native.json, f'{label}: the JSON listing the page offers is the native one')
    check_maps(page, native, label)
    check_verdict(page, native, label)


# How the summary's verdict says what it says, in each of the page's languages: `ready` opens it (n
# files written), `complete` follows when nothing is short or marked, `of_them` counts the complete
# ones when some are short, `lacks` names a short file, `another` suggests another dump, `missing`
# names the files no image gives (each of them after it, in English), `marked` a file with marked
# sectors, `built` a file built from several dumps, from the images named, `built_any` that some are,
# and `found` begins what the disks found are, after the verdict.
VERDICT_WORDS = {
    'en': {'ready': lambda n: f'{NUMBER_WORDS[n].capitalize()} file{"s are" if n > 1 else " is"} ready to download',
           'complete': lambda n: f', {"all " if n > 1 else ""}complete.',
           'of_them': lambda k: f'{NUMBER_WORDS[k] if k else "none"} of them complete;',
           'lacks': lambda name: f'{name} lacks ', 'another': 'Adding another dump of the same disk',
           'missing': 'Still missing', 'missing_after': True,
           'marked': lambda name, n: f'{name} ({n} sector', 'built_any': 'Built from several dumps',
           'built': lambda name, images: f'{name} from {", ".join(images[:-1])} and {images[-1]}',
           'found': 'Found the '},
    'ja': {'ready': lambda n: f'ダウンロードできるファイルは {n}\u00a0個です',
           'complete': lambda n: '。すべて完全です。' if n > 1 else '。ファイルは完全です。',
           'of_them': lambda k: f'そのうち完全なのは {k}\u00a0個で、' if k else 'そのうち完全なものはなく、',
           'lacks': lambda name: f'{name} は ', 'another': '同じディスクの別のダンプをセットに加えると',
           'missing': 'セットのどのイメージにも入っていません', 'missing_after': False,
           'marked': lambda name, n: f'{name}（不良セクタ\u00a0{n}\u00a0個）', 'built_any': '複数のダンプから',
           'built': lambda name, images: f'{name}（{"、".join(images)} から）',
           'found': 'が見つかりました。'},
}


def check_verdict(page, native, label, lang='en'):
    """The summary opens with what came of the set, from the listing's files (what the run
    writes): how many files, how many of them complete, each short file with the first of the
    sectors it lacks, the catalogue's files no disk gave, the files with marked sectors, and the
    files built from several dumps with the images they came from; where the disks were found
    comes after it. In the page's language `lang` (VERDICT_WORDS)."""
    files = native.listing.get('files') or []
    if not files:
        return
    words = VERDICT_WORDS[lang]
    text = page.text('summary')
    what = f'{label}: the summary\'s verdict'
    ready = words['ready'](len(files))
    check(text.startswith(ready), f'{what} opens with the files written, {ready!r}: {text!r}')
    check(text.find(words['found']) > len(ready), f'{what} comes before the disks found: {text!r}')
    short = [f for f in files if not f['complete']]
    if short:
        check(words['of_them'](len(files) - len(short)) in text, f'{what}: how many are complete: {text!r}')
    for f in short:
        first = f['missing'][0]
        check(words['lacks'](f['name']) in text and f'C{first["c"]} H{first["h"]} R{first["r"]}' in text,
              f'{what}: {f["name"]} and the first sector it lacks: {text!r}')
    if not short and not any(f['marked'] for f in files):
        check(text.startswith(ready + words['complete'](len(files))), f'{what}: all complete: {text!r}')
    check((words['another'] in text) == bool(short), f'{what}: another dump is suggested when a file is short: {text!r}')
    absent = [name for name in CATALOGUE if name not in {f['name'] for f in files}]
    after = text.partition(words['missing'])[2] if words['missing_after'] else text
    check(all(name in after for name in absent) and ((words['missing'] in text) == bool(absent)),
          f'{what}: the files no image gives, {absent}: {text!r}')
    for f in files:
        if f['marked']:
            check(words['marked'](f['name'], len(f['marked'])) in text,
                  f'{what}: {f["name"]}\'s marked sectors: {text!r}')
        images = []
        for part in f.get('from') or []:
            if part['image'] not in images:
                images.append(part['image'])
        if len(images) > 1:
            given = [native.names[k] for k in images]
            check(words['built'](f['name'], given) in text, f'{what}: {f["name"]} is built from {given}: {text!r}')
    check((words['built_any'] in text) ==
          any(len({part['image'] for part in f.get('from') or []}) > 1 for f in files),
          f'{what}: it names files built from several dumps only when there are some: {text!r}')


# ---- The maps of the disks ------------------------------------------------------------------------

def lookup_state(listing, image, disk, c, h, r):
    """The state of the record a lookup finds for sector (c, h, r) on a disk of the JSON listing:
    the first of its track's records with that R that is not extra; 'missing' when there is none."""
    disks = [d for d in listing['images'][image]['disks'] if d['index'] == disk]
    tracks = [t for t in (disks[0].get('tracks') or []) if t['index'] == 2 * c + h] if disks else []
    for record in tracks[0]['sectors'] if tracks else []:
        if record['r'] == r and record['state'] != 'extra':
            return record['state']
    return 'missing'


def expected_maps(listing):
    """What the maps should show for a JSON listing, from its tracks and files alone. One section
    for each recognised disk, (image, disk, cells), and one for each kind of disk whose files
    several images give, (kind, sources, cells). A cell is ((C, H, R, state, track, record, file,
    from), place): every record of every track (record its place in the track's stored order) and every
    sector the track lacks (record None). A file's sectors are those the run's copy of it took from
    an image (files[].from) and those no image gave (files[].missing); on a disk, such a sector is
    the record a lookup finds, the first of its track with that ID, or the sector missing. The best
    copy's cells are each such file's sectors, each with the state it has on the disk it came from
    and from that image's index, or missing and from none. A cell's place is its row, (head, R, 0)
    for a sector of the 2D layout, and (head, 17, n) for the n-th other record of its track (an ID
    the layout does not have there, or a later copy of one), which comes under its head's R 16."""
    files = {}
    for f in listing.get('files', []):
        for sector in [s for part in f['from'] for s in part['sectors']] + f['missing']:
            files[(sector['c'], sector['h'], sector['r'])] = f['name']
    disks, givers, kinds = [], {}, {}
    for i, image in enumerate(listing['images']):
        for disk in image['disks']:
            for f in disk['files']:
                givers.setdefault(f['name'], set()).add(i)
                kinds[f['name']] = disk['recognisedAs']
            if not disk['recognisedAs'] or 'tracks' not in disk:
                continue
            names = {f['name'] for f in disk['files']}
            cells = []
            for track in disk['tracks']:
                t, found, others = track['index'], set(), 0
                for k, s in enumerate(track['sectors']):
                    layout = s['state'] != 'extra' and s['r'] not in found
                    if layout:
                        found.add(s['r'])
                    else:
                        others += 1
                    name = files.get((s['c'], s['h'], s['r'])) if layout else None
                    cells.append(((s['c'], s['h'], s['r'], s['state'], t, k, name if name in names else None, None),
                                  (t & 1, s['r'], 0) if layout else (t & 1, 17, others)))
                for s in track['missing']:
                    name = files.get((s['c'], s['h'], s['r']))
                    cells.append(((s['c'], s['h'], s['r'], 'missing', t, None, name if name in names else None, None),
                                  (t & 1, s['r'], 0)))
            disks.append((i, disk['index'], cells))
    best = []
    for kind in ('program', 'data'):
        cells, sources = [], set()
        for f in listing.get('files', []):
            if kinds.get(f['name']) != kind or len(givers.get(f['name'], ())) < 2:
                continue
            given = set()
            for part in f['from']:
                sources.add(part['image'])
                for s in part['sectors']:
                    given.add((s['c'], s['h'], s['r']))
                    cells.append(((s['c'], s['h'], s['r'], lookup_state(listing, part['image'], part['disk'],
                                                                        s['c'], s['h'], s['r']),
                                   2 * s['c'] + s['h'], None, f['name'], part['image']), (s['h'], s['r'], 0)))
            for s in f['missing']:
                if (s['c'], s['h'], s['r']) not in given:
                    cells.append(((s['c'], s['h'], s['r'], 'missing', 2 * s['c'] + s['h'], None, f['name'], None),
                                  (s['h'], s['r'], 0)))
        if cells:
            best.append((kind, sorted(sources), cells))
    return disks, best


def map_sections(page):
    """Each section of the maps as the page draws it: its data-* (image, disk or kind), whether it
    is a best copy, its cells (C, H, R, state, track, record, file, from, x, y), the images its key
    names ([data-from, text]), what in it takes focus, and the svg's viewBox."""
    return page.js('''
        function number(value) { return value === undefined ? null : Number(value); }
        return Array.from(document.querySelectorAll("#maps section.disk-map"), function (section) {
          var svg = section.querySelector("svg");
          return {image: number(section.dataset.image), disk: number(section.dataset.disk),
                  kind: section.dataset.kind || null, best: section.classList.contains("best"),
                  cells: Array.from(section.querySelectorAll("rect.cell"), function (rect) {
                    var d = rect.dataset;
                    return [Number(d.c), Number(d.h), Number(d.r), d.state, Number(d.track), number(d.record),
                            d.file || null, number(d.from), Number(rect.getAttribute("x")),
                            Number(rect.getAttribute("y"))];
                  }),
                  sources: Array.from(section.querySelectorAll(".map-sources li"), function (item) {
                    return [number(item.dataset.from), item.textContent];
                  }),
                  focusable: Array.from(section.querySelectorAll("[tabindex]"), function (node) {
                    return [node.localName, node.getAttribute("tabindex")];
                  }),
                  viewBox: svg ? svg.getAttribute("viewBox") : null};
        });''')


def check_map_grid(cells, drawn, label):
    """The cells drawn where the picture puts them: one x for each cylinder, from left to right, and
    one y for each place (see expected_maps), in its order from top to bottom; no two in one spot."""
    at = {(cell[4], cell[5] if cell[5] is not None else ('R', cell[2])): place for cell, place in cells}
    xs, ys, spots = {}, {}, set()
    for cell in drawn:
        place = at.get((cell[4], cell[5] if cell[5] is not None else ('R', cell[2])))
        if place is None:
            continue  # a cell the native tracks do not hold: check_maps says so
        xs.setdefault(cell[4] >> 1, set()).add(cell[8])
        ys.setdefault(place, set()).add(cell[9])
        spots.add((cell[8], cell[9]))
    check(all(len(x) == 1 for x in xs.values()) and all(len(y) == 1 for y in ys.values()),
          f'{label}: one x for each cylinder and one y for each row: {xs!r}, {ys!r}')
    for positions, what in [(xs, 'cylinders from left to right'), (ys, 'rows from top to bottom')]:
        order = [min(positions[key]) for key in sorted(positions)]
        check(order == sorted(order) and len(set(order)) == len(order), f'{label}: {what}: {order!r}')
    check_equal(len(spots), len(drawn), f'{label}: no two cells in one spot')


def check_maps(page, native, label):
    """The maps against the native JSON listing (expected_maps): a section for each recognised disk
    and one for the best copy of each kind of disk whose files several images give, every cell with
    its ID, state, track and record, its file and the image it came from, laid out as a grid
    (check_map_grid); the best copy's key naming its images; each map one tab stop that scales to
    its box."""
    disks, best = expected_maps(native.listing)
    sections = map_sections(page)
    check_equal([(s['image'], s['disk']) for s in sections if not s['best']], [(i, d) for i, d, _ in disks],
                f'{label}: a map for each recognised disk')
    check_equal([s['kind'] for s in sections if s['best']], [kind for kind, _, _ in best],
                f'{label}: a map of the best copy for each kind of disk whose files several images give')
    expected = [(f'the map of image {i} disk {d}', None, cells) for i, d, cells in disks] + \
               [(f'the best copy of the {kind} disk', sources, cells) for kind, sources, cells in best]
    for section, (what, sources, cells) in zip([s for s in sections if not s['best']] +
                                               [s for s in sections if s['best']], expected):
        what = f'{label}: {what}'
        check_equal(sorted((tuple(cell[:8]) for cell in section['cells']), key=repr),
                    sorted((cell for cell, _ in cells), key=repr), f'{what}: every cell, as the native tracks hold it')
        check_map_grid(cells, section['cells'], what)
        check_equal(section['focusable'], [['svg', '0']], f'{what}: one tab stop, the svg')
        check(section['viewBox'] is not None and re.fullmatch(r'0 0 [\d.]+ [\d.]+', section['viewBox']),
              f'{what}: a viewBox: {section["viewBox"]!r}')
        if sources is not None:
            check_equal([image for image, _ in section['sources']], sources, f'{what}: the key names its images')
            check(all(native.names[image] in text for image, text in section['sources']),
                  f'{what}: by name: {section["sources"]!r}')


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


# The way through the map of the program disk of faults.d88 (tests/web_images.cpp writes it) from
# the keyboard: each key pressed and the cell it reaches, (track, record in stored order), or
# (track, None, R) for a sector the track lacks. An arrow key goes to the nearest cell that way in
# the same row or column, past places that hold none, and stays where there is none; Home and End
# go to the row's first and last cell. Tab, from the last download link, reaches the map first.
FAULTS_WALK = [
    ('Tab', (0, 0)),                                   # C0 H0 R1, the first cell
    (['ArrowDown'] * 11, (0, 11)),                     # R12
    ('ArrowRight', (2, None, 12)),                     # C1 H0 R12, missing from MUS100P
    (['ArrowRight'] * 20 + ['ArrowUp'] * 9, (42, 2)),  # C21 H0 R3: OP's marked sector
    (['ArrowDown'] * 14, (42, 16)),                    # below R16: R17, an ID the layout lacks
    ('ArrowRight', (80, 0)),                           # past the cylinders that hold none, to track 80
    (['ArrowDown'] * 2, (80, 1)),                      # nothing below its second record: it stays
    ('ArrowLeft', (80, 1)),                            # nor to its left
    (['ArrowUp', 'ArrowLeft', 'ArrowDown'], (43, 0)),  # back to R17, then down past head 0's rows to C21 H1 R1
    ('End', (79, 0)),                                  # the row's last cell
    ('Home', (1, 0)),                                  # and its first
    (['ArrowDown'] * 5, (1, 5)),                       # C0 H1 R6, stored short in MUS101F
    (['ArrowRight'] * 21 + ['ArrowDown'] * 10, (43, 15)),  # C21 H1 R16, deleted, OP's last sector
    ('ArrowDown', (43, 16)),                           # a second copy of C21 H1 R7
    ('ArrowLeft', (5, 16)),                            # C2 H1 R65 N2 on track 5
]

# The state words the details say (a marked sector "marked as read badly").
STATE_WORDS = {'good': 'good', 'deleted': 'deleted', 'marked': 'marked', 'short': 'short', 'missing': 'missing',
               'extra': 'extra'}


def map_cell_state(page, section):
    """The current cell of a map section (CSS selector): its data-* (or None), the details shown
    under the map and how they are shown, what has the focus, and the page's scroll."""
    return page.js('''
        var section = document.querySelector(arguments[0]);
        var cell = section.querySelector("rect.cell.current");
        var details = section.querySelector(".map-details");
        var focused = document.activeElement;
        var box = details.getBoundingClientRect();
        return {cell: cell ? Object.assign({}, cell.dataset) : null, details: details.textContent,
                live: details.getAttribute("aria-live"), shown: box.width > 0 && box.height > 0,
                focusIn: focused && focused.closest ? (focused.closest("section.disk-map") === section ?
                  focused.localName : focused.closest("section.disk-map") ? "another map" : focused.localName) : null,
                cursor: section.querySelector(".cursor.shown") !== null, scroll: window.scrollY};''', section)


def check_details(state, native, image, disk, expected, file, label):
    """The details under a map say what the cell `expected` ((track, record) or (track, None, R))
    of disk `disk` of image `image` holds, as the native listing has it: its C H R N, its state in
    words, its status byte, its file and its image."""
    listing = native.listing
    track = [t for t in [d for d in listing['images'][image]['disks'] if d['index'] == disk][0]['tracks']
             if t['index'] == expected[0]][0]
    if expected[1] is None:
        record = dict([s for s in track['missing'] if s['r'] == expected[2]][0], state='missing')
        want = {'track': str(expected[0]), 'r': str(expected[2]), 'state': 'missing'}
    else:
        record = track['sectors'][expected[1]]
        want = {'track': str(expected[0]), 'record': str(expected[1]), 'state': record['state']}
    cell = state['cell'] or {}
    check_equal({key: cell.get(key) for key in want}, want, f'{label}: the current cell')
    check_equal(cell.get('file'), file, f'{label}: the current cell\'s file')
    details = state['details']
    words = [f'C{record["c"]} H{record["h"]} R{record["r"]} N{record["n"]}', STATE_WORDS[record['state']],
             f'{native.names[image]}, disk {disk}']
    if record['state'] != 'missing':
        words.append(f'status 0x{record["status"]:02X}')
    if file:
        words.append(file)
    check(all(word in details for word in words) and (record['state'] != 'missing' or 'status' not in details),
          f'{label}: the details say {words!r}: {details!r}')
    check(state['shown'] and state['live'] == 'polite' and state['cursor'],
          f'{label}: the details are shown under the map, in a live region, the cell framed: {state!r}')


def check_map_walk(page, native, label):
    """The map of a damaged disk from the keyboard (FAULTS_WALK), then pointed at with the mouse,
    clicked and tapped: each time the details under the map say what the cell holds, as the
    native listing has it."""
    section = '#maps section.disk-map[data-image="0"][data-disk="0"]'
    disks, _ = expected_maps(native.listing)
    files = {(cell[4], cell[5] if cell[5] is not None else ('R', cell[2])): cell[6] for cell, _ in disks[0][2]}

    def file_of(expected):
        return files.get((expected[0], expected[1] if expected[1] is not None else ('R', expected[2])))

    page.js('var links = document.querySelectorAll("#file-rows a"); links[links.length - 1].focus()')
    scroll = None
    for keys, expected in FAULTS_WALK:
        keys = [keys] if isinstance(keys, str) else keys
        page.press(*keys)
        state = map_cell_state(page, section)
        what = f'{label}: after {" ".join(keys) if len(set(keys)) > 1 else f"{keys[0]} x{len(keys)}"}'
        check_equal(state['focusIn'], 'svg', f'{what}: the map has the focus')
        if scroll is None:
            scroll = state['scroll']
        check_equal(state['scroll'], scroll, f'{what}: the page stays where it is')
        check_details(state, native, 0, 0, expected, file_of(expected), what)
    page.press('Tab')
    check_equal(map_cell_state(page, section)['focusIn'], 'another map',
                f'{label}: Tab leaves the map, whose cells take no focus, for the next map')
    for how, done, expected in [('hover', 'pointed at', (2, None, 12)), ('click', 'clicked', (1, 5)),
                                ('tap', 'tapped', (42, 2))]:
        selector = (f'{section} rect.cell[data-track="{expected[0]}"]' +
                    (f'[data-record="{expected[1]}"]' if expected[1] is not None else f'[data-r="{expected[2]}"]'
                                                                                      ':not([data-record])'))
        page.point(selector, how)
        check_details(map_cell_state(page, section), native, 0, 0, expected, file_of(expected),
                      f'{label}: a cell {done}')


def check_best_copy_keys(page, native, label):
    """The best copies of two dumps: each of their sectors shows the key of the image it came from,
    as the key under its map names the images, each image with one key in every map; clicking a
    sector says which image and disk it came from."""
    keys = page.js('''
        return Array.from(document.querySelectorAll("#maps section.disk-map.best"), function (section) {
          var names = {};
          section.querySelectorAll(".map-sources li").forEach(function (item) {
            names[item.dataset.from] = item.querySelector(".source-key").textContent;
          });
          return {keys: Array.from(section.querySelectorAll("text.key"), function (text) {
                    return [text.dataset.from, text.textContent]; }),
                  names: names, from: section.querySelectorAll("rect.cell[data-from]").length};
        });''')
    check(len(keys) == 2 and all(s['from'] > 0 and len(s['keys']) == s['from'] and
                                 all(s['names'].get(image) == key for image, key in s['keys']) for s in keys),
          f'{label}: each sector of a best copy shows the key of its image: {keys!r}')
    named = {}
    for s in keys:
        for image, key in s['names'].items():
            named.setdefault(image, set()).add(key)
    check(all(len(k) == 1 for k in named.values()) and len({min(k) for k in named.values()}) == len(named),
          f'{label}: one key for each image, the same in every best copy: {named!r}')
    section = '#maps section.disk-map.best[data-kind="program"]'
    op = [f for f in native.listing['files'] if f['name'] == 'OP'][0]
    part = [p for p in op['from'] if len(p['sectors']) == 1][0]
    sector = part['sectors'][0]
    page.point(f'{section} rect.cell[data-c="{sector["c"]}"][data-h="{sector["h"]}"][data-r="{sector["r"]}"]', 'click')
    state = map_cell_state(page, section)
    check_equal((state['cell'] or {}).get('from'), str(part['image']), f'{label}: the sector clicked came from')
    where = f'from {native.names[part["image"]]}, disk {part["disk"]}'
    check(f'C{sector["c"]} H{sector["h"]} R{sector["r"]} N1' in state['details'] and where in state['details'] and
          'OP' in state['details'], f'{label}: the details say {where!r}: {state["details"]!r}')


def check_map_phone(page, label):
    """At a phone's width the maps scale to it: each as wide as its box at most, all of it on the
    screen, and the maps' section no wider than the screen."""
    page.phone(True)
    try:
        widths = page.js('''
            var section = document.getElementById("maps-section");
            return {maps: Array.from(document.querySelectorAll("#maps svg"), function (svg) {
                      var box = svg.getBoundingClientRect();
                      return [box.left, box.right, svg.parentNode.clientWidth]; }),
                    section: section.scrollWidth, viewport: window.innerWidth};''')
        viewport = widths['viewport']
        check(widths['maps'] and all(0 <= left < right <= left + box + 0.5 and right <= viewport
                                     for left, right, box in widths['maps']) and widths['section'] <= viewport,
              f'{label}: at {PHONE[0]} px every map fits its box and the screen: {widths!r}')
    finally:
        page.phone(False)


# The narrowest phones' screens and the common ones, in CSS pixels.
PHONE_WIDTHS = (360, 390)
# The page's languages.
LANGUAGES = ('en', 'ja')
LANGUAGE_NAMES = {'en': 'English', 'ja': 'Japanese'}


def check_page_fits_phone(page, label):
    """At a phone's width nothing is wider than the screen: the page scrolls down only, its text, its
    tables' rows (as cards) and the warnings wrapping within it, every cell, message and heading in
    sight."""
    for width in PHONE_WIDTHS:
        page.phone(True, width)
        try:
            widths = page.js('''
                var page = document.documentElement;
                // (Not the tables' headings: on a phone they are kept for screen readers only, clipped.)
                var wide = Array.from(document.querySelectorAll("main *:not(thead *)"))
                  .filter(function (node) { var box = node.getBoundingClientRect();
                                            return box.width > 0 && (box.right > innerWidth + 0.5 || box.left < -0.5); })
                  .slice(0, 3).map(function (node) { return node.tagName + ": " + node.textContent.slice(0, 40); });
                return {page: page.scrollWidth, viewport: innerWidth, wide: wide};''')
            check(widths['page'] <= widths['viewport'] and not widths['wide'],
                  f'{label}: at {width} px the page is no wider than the screen: {widths!r}')
        finally:
            page.phone(False)


# The page's own words that the checks read, in each of its languages: the title, the headings of
# the results' sections (by the id of each section), the columns of each table (by the id of its
# body), the heading of each disk's map and of each best copy, and the heading of an image's warnings.
PAGE_WORDS = {
    'en': {'title': 'd88extract in the browser', 'ready': 'Ready: choose one image or several',
           'sections': {'messages-section': 'Messages', 'disks-section': 'Disks', 'files-section': 'Files',
                        'sources-section': 'Sectors from several images', 'maps-section': 'The disks, sector by sector'},
           'columns': {'disk-rows': ['Image', 'Disk', 'Name', 'Media', 'Recognised as'],
                       'file-rows': ['File', 'Image', 'Disk', 'Length (bytes)', 'State', 'Download'],
                       'source-rows': ['File', 'Image', 'Disk', 'Sectors']},
           'map': lambda name, disk, kind: f'{name}, disk {disk}: the {kind} disk',
           'best': lambda kind: f'The best copy of the {kind} disk\u2019s files that several images give',
           'kinds': {'program': 'program', 'data': 'data'}, 'warnings': 'Warnings'},
    'ja': {'title': 'd88extract（ブラウザ版）', 'ready': '準備ができました。',
           'sections': {'messages-section': 'メッセージ', 'disks-section': 'ディスク', 'files-section': 'ファイル',
                        'sources-section': '複数のイメージから集めたセクタ', 'maps-section': 'ディスクのセクタマップ'},
           'columns': {'disk-rows': ['イメージ', 'ディスク', '名前', 'メディア', '認識結果'],
                       'file-rows': ['ファイル', 'イメージ', 'ディスク', 'バイト数', '状態', 'ダウンロード'],
                       'source-rows': ['ファイル', 'イメージ', 'ディスク', 'セクタ']},
           'map': lambda name, disk, kind: f'{name} のディスク\u00a0{disk}：{kind}ディスク',
           'best': lambda kind: f'複数のイメージに入っていた{kind}ディスクのファイルの、最も良いコピー',
           'kinds': {'program': 'プログラム', 'data': 'データ'}, 'warnings': '警告'},
}


def tool_reasons():
    """The reasons the tool gives in its own words why an image was not read, as its English table
    (report/messages_en.inc) has them, by the key of the page's words for each: MemberTooLargeReason
    and ReasonSymbolicLink are reasonMemberTooLarge and reasonSymbolicLink, NotRegularFile
    reasonNotRegularFile."""
    table = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, 'report', 'messages_en.inc')
    messages = re.findall(r'^D88_MESSAGE\((\w+), "([^"\\]*)"\)$', open(table, encoding='utf-8').read(), re.M)
    return {'reason' + re.sub(r'^Reason|Reason$', '', name): text for name, text in messages
            if re.search(r'^Reason|Reason$', name) or name == 'NotRegularFile'}


TOOL_REASONS = tool_reasons()
REASON_KEY = re.compile(r'reason[A-Z]')


def check_words_tables(page):
    """The page's two tables of words (words.js, as the page holds them): the same keys in both; in
    each string the same placeholders in both languages, every form of a string by count holding
    them all ("other" among its forms; a form for an exact number may leave out the count), and no
    brace left over; every key the page's code and HTML ask for in the tables, and every key asked
    for somewhere."""
    tables = page.js('return d88Words')
    check_equal(sorted(tables), ['en', 'ja'], 'words: a table for each language')
    check_equal(sorted(set(tables['en']) ^ set(tables['ja'])), [], 'words: keys that one table has and the other lacks')
    placeholder = re.compile(r'\{(\w+)(?::(?:word|Word))?\}')
    for key in sorted(set(tables['en']) & set(tables['ja'])):
        every = {}
        for lang in LANGUAGES:
            entry = tables[lang][key]
            forms = entry if isinstance(entry, dict) else {'other': entry}
            check('other' in forms and all(form == 'other' or form.isdigit() for form in forms),
                  f'words: {lang}.{key}: forms by count, "other" among them: {sorted(forms)}')
            names = {form: set(placeholder.findall(text)) for form, text in forms.items()}
            every[lang] = set().union(*names.values())
            for form, text in forms.items():
                check(names[form] >= every[lang] - {'count'} and (form != 'other' or names[form] == every[lang]),
                      f'words: {lang}.{key} ({form}) holds every placeholder of the string, {sorted(every[lang])}: '
                      f'{text!r}')
                check(not re.search(r'[{}]', placeholder.sub('', text)), f'words: {lang}.{key}: a stray brace: {text!r}')
        check_equal(sorted(every['ja']), sorted(every['en']), f'words: {key}: the same placeholders in both languages')
    here = os.path.dirname(os.path.abspath(__file__))
    code = open(os.path.join(here, 'page.js'), encoding='utf-8').read()
    html = open(os.path.join(here, 'index.html'), encoding='utf-8').read()
    asked = set(re.findall(r"\bsay(?:Later)?\('(\w+)'", code)) | set(re.findall(r'data-words(?:-label)?="(\w+)"', html))
    check_equal(sorted(asked - set(tables['en'])), [], 'words: keys the page asks for that the tables lack')
    # (The reasons are asked for by their English words: see TOOL_REASONS.)
    check_equal(sorted(key for key in tables['en'] if f"'{key}'" not in code and f'"{key}"' not in html and
                       not REASON_KEY.match(key)), [], 'words: keys nothing asks for')
    check_equal({key: text for key, text in tables['en'].items() if REASON_KEY.match(key)}, TOOL_REASONS,
                'words: the reasons the tool gives in its own words, each in English as the tool\'s table has it')


def names_shown(page, native):
    """What the page shows as the listing or the browser gives it, in either language: the images'
    names and the folders', the disks' names and media, the files' names, the errors' reasons that
    are not the tool's own words (the system's, the archive library's), and the names of the
    downloads."""
    names = set(native.names) | set(native.file_names)
    for image in native.listing['images']:
        names |= {part for part in (image['path'], (image['archive'] or {}).get('path')) if part}
        names |= {part for part in image['path'].split('/') if part}
        if image['error'] and image['error']['reason'] not in TOOL_REASONS.values():
            names.add(image['error']['reason'])
        for disk in image['disks']:
            names |= {value for value in (disk['name'], disk['media']) if value}
            if disk['name'] is None:
                names.add(bytes.fromhex(disk['nameBytes']).decode('cp932', errors='replace'))
    names |= set(page.js('return [document.getElementById("zip").download,'
                         '        document.getElementById("listing").download]'))
    return sorted((name for name in names if name), key=len, reverse=True)


# The page's words that are the same in both languages: its name, the formats', the keys'.
SAME_IN_BOTH = {'d88extract', 'D88', 'ZIP', 'LZH', 'RAR', 'JSON', 'CRC', 'ID', 'Tab', 'tar', 'gz'}


def untranslated(page, names):
    """The words in English that the page shows (its text in sight, its labels, its title) beyond
    `names` (names_shown), the tool's own lines (pre, code), the language switch, sectors' IDs and
    SAME_IN_BOTH."""
    texts = page.js('''
        var out = [document.title];
        var walk = document.createTreeWalker(document.querySelector("main"), NodeFilter.SHOW_TEXT);
        for (var node = walk.nextNode(); node; node = walk.nextNode()) {
          var parent = node.parentElement;
          if (!parent.closest("pre, code, #languages") && parent.getClientRects().length > 0)
            out.push(node.textContent);
        }
        document.querySelectorAll("main [aria-label]").forEach(function (node) {
          out.push(node.getAttribute("aria-label"));
        });
        return out;''')
    found = set()
    for text in texts:
        for name in names:
            text = text.replace(name, ' ')
        text = re.sub(r'0x[0-9A-F]{2}|\b[CHRN]\d+\b', ' ', text)
        found |= {word for word in re.findall(r'[A-Za-z][A-Za-z0-9]+', text) if word not in SAME_IN_BOTH}
    return sorted(found)


def check_in_language(page, native, label, lang):
    """The page in the language `lang` over the set of the native run: its language and the switch;
    its title, its sections' headings and its tables' columns (each cell labelled with its column),
    shown as the JSON listing says there is something in them; the disk and file tables, and the
    marked sectors their state cells name; the maps'
    headings; the summary's verdict (check_verdict); the images' messages (the tool's fixed lines as
    they are, marked Japanese, its warnings and its closing in the language it was run in, marked so:
    check_tool_lines); why each marked sector is, under its map (check_marked_details); and, in
    Japanese, no English words beyond what the listing and the browser name."""
    words = PAGE_WORDS[lang]
    shown = page.js('''
        var shown = function (node) { return node.getClientRects().length > 0; };
        var sections = {}, columns = {}, labels = [];
        arguments[0].forEach(function (id) {
          var section = document.getElementById(id);
          if (shown(section)) sections[id] = section.querySelector("h2").textContent;
        });
        arguments[1].forEach(function (id) {
          var body = document.getElementById(id), headings = Array.from(body.parentNode.tHead.rows[0].cells,
                                                                          function (cell) { return cell.textContent; });
          if (shown(body.parentNode)) columns[id] = headings;
          Array.from(body.rows).forEach(function (row) {
            Array.from(row.cells).forEach(function (cell, k) {
              if (cell.dataset.label !== headings[k]) labels.push([id, cell.dataset.label, headings[k]]);
            });
          });
        });
        var all = function (selector, what) { return Array.from(document.querySelectorAll(selector), what); };
        var text = function (node) { return node.textContent; };
        var lang = function (node) { return node.lang; };
        return {lang: document.documentElement.lang, title: document.title, sections: sections, columns: columns,
                labels: labels,
                pressed: ["en", "ja"].map(function (l) {
                  return document.getElementById("lang-" + l).getAttribute("aria-pressed"); }),
                maps: all("#maps section.disk-map h3", text), warnings: all("#messages .warnings h4", text),
                fixed: all("#messages section.image > pre", lang),
                spoken: all("#messages .warnings pre, #messages section.run pre", lang)};''',
                    list(words['sections']), list(words['columns']))
    check_equal((shown['lang'], shown['pressed'], shown['title']),
                (lang, [str(lang == 'en').lower(), str(lang == 'ja').lower()], words['title']),
                f'{label}: the page\'s language, the switch and the title')
    disks, best = expected_maps(native.listing)
    given = {}
    for i, image in enumerate(native.listing['images']):
        for disk in image['disks']:
            for f in disk['files']:
                given.setdefault(f['name'], set()).add(i)
    parts = [k for k, name in enumerate(native.names) if native.messages[k] or native.said[k]]
    disk_rows, file_rows, marks = rows_of(native.listing, native.names, lang)
    sections = {'messages-section': bool(parts or native.closing), 'disks-section': bool(disk_rows[0] or disk_rows[1]),
                'files-section': bool(file_rows),
                'sources-section': any(len(given.get(f['name'], ())) > 1 and f.get('from')
                                       for f in native.listing.get('files', [])),
                'maps-section': bool(disks)}
    check_equal(shown['sections'], {id: words['sections'][id] for id, on in sections.items() if on},
                f'{label}: the headings of the sections shown')
    tables = {'disk-rows': bool(disk_rows[0]), 'file-rows': bool(file_rows), 'source-rows': sections['sources-section']}
    check_equal(shown['columns'], {id: words['columns'][id] for id, on in tables.items() if on},
                f'{label}: the columns of the tables shown')
    check_equal(shown['labels'], [], f'{label}: each cell labelled with its column\'s heading')
    check_equal(page.rows('disk-rows'), disk_rows[0], f'{label}: disk table')
    check_equal(page.rows('neither-rows'), disk_rows[1], f'{label}: the disks of the images that hold neither disk')
    check_equal([row[:5] for row in page.rows('file-rows')], file_rows, f'{label}: file table')
    check_equal(page.state_titles(), marks, f'{label}: the marked sectors named in the state cells')
    kinds = {(i, d['index']): d['recognisedAs'] for i, image in enumerate(native.listing['images'])
             for d in image['disks']}
    check_equal(shown['maps'], [words['map'](native.names[i], d, words['kinds'][kinds[(i, d)]]) for i, d, _ in disks] +
                [words['best'](words['kinds'][kind]) for kind, _, _ in best], f'{label}: the maps\' headings')
    images = page.images()
    check_equal([name for name, _, _ in images], [native.names[k] for k in parts],
                f'{label}: one part of the messages per image')
    warned = sum(1 for k in parts if native.said[k])
    check_equal((shown['warnings'], shown['fixed'], shown['spoken']),
                ([words['warnings']] * warned, ['ja'] * len(parts), [lang] * (warned + bool(native.closing))),
                f'{label}: each image\'s warnings headed {words["warnings"]!r}, the tool\'s fixed lines marked '
                f'Japanese, its warnings and its closing marked {lang}')
    check_tool_lines(page, images, native, parts, label, lang)
    check_verdict(page, native, label, lang)
    check_marked_details(page, native, disks, label, lang)
    if lang == 'ja':
        check_equal(untranslated(page, names_shown(page, native)), [], f'{label}: English words left')


# What the tool says on standard error in each of the page's languages: a line of a file read short
# holds both of `short`, and the run's closing line, over a run that wrote files, `written`.
TOOL_LINES = {'en': {'short': (' bytes could not be read (', '); written as zeros'), 'written': ' written to '},
              'ja': {'short': ('を読み取れません', '0 で埋めて書き出しました'), 'written': '個のファイルを書き出しました'}}


def check_tool_lines(page, images, native, parts, label, lang):
    """The tool's lines as the page shows them in the language `lang` (`images`: Page.images, of the
    images `parts` of the native run): its fixed lines as they are in either language; its warnings
    and its closing as the native tool says them in `lang`, each file read short said in its words
    (TOOL_LINES), as many as in English, and the closing the tool's own line, saying what it wrote."""
    warnings, closing = native.spoken[lang]
    shown = ''.join(said for _, _, said in images)
    check_equal([messages for _, messages, _ in images], [native.messages[k] for k in parts],
                f'{label}: the tool\'s fixed lines, as they are')
    check_equal(shown, warnings, f'{label}: the tool\'s warnings, in {LANGUAGE_NAMES[lang]}')
    check_equal(page.closing(), closing, f'{label}: the run\'s closing, in {LANGUAGE_NAMES[lang]}')

    def short_reads(text, lang):
        return sum(1 for line in text.splitlines() if all(word in line for word in TOOL_LINES[lang]['short']))
    check_equal(short_reads(shown, lang), short_reads(native.warnings, 'en'),
                f'{label}: each file read short, said in {LANGUAGE_NAMES[lang]}: {shown!r}')
    if native.closing and native.files:
        check(page.closing().startswith('d88extract: ') and TOOL_LINES[lang]['written'] in page.closing(),
              f'{label}: the closing says what was written, in {LANGUAGE_NAMES[lang]}: {page.closing()!r}')


def check_marked_details(page, native, disks, label, lang):
    """Each marked or deleted sector of the disks' maps (`disks`, from expected_maps), clicked: the
    details under its map say why it is marked, in the page's words in the language `lang`
    (mark_words)."""
    for image, disk, cells in disks:
        section = f'#maps section.disk-map[data-image="{image}"][data-disk="{disk}"]'
        tracks = {t['index']: t for d in native.listing['images'][image]['disks'] if d['index'] == disk
                  for t in d['tracks']}
        for cell, _ in cells:
            if cell[3] not in ('marked', 'deleted'):
                continue
            page.point(f'{section} rect.cell[data-track="{cell[4]}"][data-record="{cell[5]}"]', 'click')
            record = tracks[cell[4]]['sectors'][cell[5]]
            why = mark_words(record['status'], record['deleted'], None, lang)
            details = map_cell_state(page, section)['details']
            check(why in details, f'{label}: C{cell[0]} H{cell[1]} R{cell[2]} clicked: the details say why it is '
                                  f'marked, {why!r}: {details!r}')


def check_languages(page, native, row, label):
    """The set shown, switched to Japanese from the keyboard and back to English with a click: each
    time every word changes (check_in_language), the set stays what it was, and at a phone's width
    nothing is wider than the screen in Japanese either."""
    for lang, how in (('ja', 'keys'), ('en', 'click')):
        what = f'{label}, in {LANGUAGE_NAMES[lang]}'
        page.set_language(lang, how)
        check_in_language(page, native, what, lang)
        if row.phone and lang == 'ja':
            check_page_fits_phone(page, what)


def check_language_at_load(args, work, start_browser):
    """A person who prefers French, then Japanese, then English (the browser's languages) gets the
    page in Japanese: the first of them that is Japanese or English decides."""
    driver = start_browser(os.path.join(work, 'profile-japanese'), *LAPTOP, languages='fr,ja,en')
    try:
        page = Page(driver, 'file://' + urllib.parse.quote(os.path.join(args.site, 'd88extract.html')))
        state = page.js('return [document.documentElement.lang, document.getElementById("lang-ja").getAttribute('
                        '        "aria-pressed"), document.getElementById("summary").textContent]')
        check(state[:2] == ['ja', 'true'] and state[2].startswith(PAGE_WORDS['ja']['ready']),
              f'preferring fr, ja, en: the page opens in Japanese, ready: {state!r}')
    finally:
        driver.quit()


def japanese_name(path):
    """Where a screenshot's Japanese twin goes: docs/web-page.png -> docs/web-page.ja.png."""
    root, extension = os.path.splitext(path)
    return root + '.ja' + extension


def phone_name(path):
    """Where a screenshot's twin at a phone's width goes: docs/web-page-dumps.png ->
    docs/web-page-dumps-phone.png."""
    root, extension = os.path.splitext(path)
    return root + '-phone' + extension


def save_page_screenshots(page, path, phone_path=None):
    """The top of the page as it is, in English at `path` and in Japanese beside it (japanese_name),
    and, with phone_path, the same at a phone's width (PHONE); the page is left in English."""
    try:
        for lang in LANGUAGES:
            page.set_language(lang)
            for where, on in ((path, False), (phone_path, True)):
                if not where:
                    continue
                page.phone(on)
                page.js('document.activeElement.blur(); window.scrollTo(0, 0)')
                save_screenshot(page.driver, where if lang == 'en' else japanese_name(where))
            page.phone(False)
    finally:
        page.set_language('en')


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


def save_screenshot(driver, path, colours=64):
    """A PNG of the viewport; reduced to a palette of 64 colours (or `colours`) when Pillow
    (python3-pil) is there, which keeps a page of text a few tens of KB."""
    png = driver.get_screenshot_as_png()
    try:
        from PIL import Image
    except ImportError:
        print('python3-pil is missing: the screenshot is kept with all its colours')
        open(path, 'wb').write(png)
        return
    Image.open(io.BytesIO(png)).convert('RGB').quantize(colors=colours).save(path, optimize=True)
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
# A phone's screen, in CSS pixels.
PHONE = (390, 844)


def check_phone_width(page, label):
    """At a phone's width (Chromium's emulation of one), the run's closing, a long line, wraps: all
    of it in sight in its box, which makes the page no wider than it is without it."""
    driver = page.driver
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {'width': PHONE[0], 'height': PHONE[1],
                                                                  'deviceScaleFactor': 1, 'mobile': True})
    try:
        widths = page.js('var run = document.querySelector("#messages section.run");'
                         'if (!run) return null;'
                         'var pre = run.querySelector("pre"), page = document.documentElement;'
                         'var width = page.scrollWidth;'
                         'run.hidden = true;'
                         'var without = page.scrollWidth;'
                         'run.hidden = false;'
                         'return {page: width, without: without, lines: pre.scrollWidth, box: pre.clientWidth,'
                         '        viewport: window.innerWidth};')
        if check(widths is not None, f'{label}: the run\'s closing is shown'):
            check(widths['lines'] <= widths['box'],
                  f'{label}: at {PHONE[0]} px the closing wraps within its box: {widths!r}')
            check(widths['page'] <= widths['without'],
                  f'{label}: at {PHONE[0]} px the closing makes the page no wider: {widths!r}')
    finally:
        driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})


class Row:
    """A set of files (a key of SETS) given to d88extract.html opened from disk, in
    each browser tested, and compared with the native tool's run over the same set (check_common).
    Beyond that, `downloads` is the number of files offered (and their ZIP), none meaning no download
    and no ZIP; `summary` a sentence the summary must hold; `members` an archive's members, named as
    images, with `zip_name` the name of the ZIP of the results; `read_part` that the page must read
    under a tenth of the image; `in_sight` that the summary offers the ZIP, in sight without
    scrolling. `give` is how the files reach the page: 'choose' (the file picker), 'drop', or for
    the one folder of the set 'choose-folder' (the folder picker), 'drop-entries' or 'drop-handles'
    (Page.drop_folder); a folder's row is also checked for its ZIP's name (`zip_name`) and the
    tool's progress through it (check_folder). `map_walk` walks the maps: 'keys', the program disk's
    from the keyboard, the mouse and a finger, and at a phone's width (check_map_walk,
    check_map_phone); 'sources', the best copy's keys of the images (check_best_copy_keys). `phone`
    that at a phone's width the page is no wider than the screen (check_page_fits_phone). `languages`
    that the set is then switched to Japanese and back (check_languages), the phone's width checked
    in Japanese too."""

    def __init__(self, label, key, downloads=0, summary=None, members=None, zip_name=None, read_part=False,
                 in_sight=False, give='choose', map_walk=None, phone=False, languages=False):
        self.label, self.key, self.downloads, self.summary = label, key, downloads, summary
        self.map_walk, self.phone, self.languages = map_walk, phone, languages
        self.members, self.zip_name, self.read_part, self.in_sight, self.give = \
            members, zip_name, read_part, in_sight, give
        self.folder = give in ('choose-folder', 'drop-entries', 'drop-handles')


# The archives: the files and the members the page must name, in order, and the name of the ZIP of
# the results (not the chosen ZIP's own).
ARCHIVES = [('zip', 'game.zip', ['game.zip#Game (Disk 1).d88', 'game.zip#Game (Disk 2).d88', 'game.zip#readme.txt'],
             'game-extracted.zip'),
            ('lzh', 'game.lzh', ['game.lzh#ゲーム/1.d88', 'game.lzh#ソフト.d88'], 'game.zip'),
            ('rar', 'game.rar', ['game.rar#Disk 1.d88', 'game.rar#Disk 2.d88'], 'game.zip'),
            ('nested', 'nested.zip',
             ['nested.zip#game.lzh#ゲーム/1.d88', 'nested.zip#game.lzh#ソフト.d88'], 'nested-extracted.zip')]

# The sets of files the page is given, each compared with one native run over the same files, by
# key; main writes the files.
SETS = {'sample': ['sample.d88'], 'damaged': ['damaged.d88'], 'marked': ['marked.d88'], 'png': ['picture.png'],
        'empty': ['empty.d88'], 'two': ['program.d88', 'data.d88'],
        'same': ['sample.d88', 'picture.png', 'damaged.d88'], 'dumps': ['holes.d88', 'picture.png', 'damaged.d88'],
        'holes': ['holes.d88'], 'faults': ['faults.d88'], 'zip': ['game.zip'], 'lzh': ['game.lzh'],
        'rar': ['game.rar'], 'nested': ['nested.zip'], 'raw': ['program.2d'],
        'many': ['many.d88'], 'folder': ['disks'], 'grown': ['damaged.d88', 'sample.d88'],
        'twins': ['dumps-a', 'dumps-b'], 'reversed': ['data.d88', 'program.d88'], 'linked': ['linked.zip']}

# The ZIP of the set 'linked' (main writes it): the two disks, and a symbolic link to one of them,
# which the tool does not read, saying why in its own words.
LINKED_SUMMARY = 'linked.zip#link.d88 could not be read: a symbolic link.'

# The folder of the set 'folder': its files hold every disk once or twice, beside two that hold
# neither (main writes it).
FOLDER_SUMMARY = 'Two other files in the folder hold neither the program disk nor the data disk.'

# The image with holes (main writes it): what the summary says of its two short files, OP's sectors
# in short (four places along the tracks named, then the rest counted, a sector stored short among
# them), MUS101F's one sector.
HOLES_SUMMARY = ('two are short: OP lacks C21 H0 R1-R3, C21 H0 R7, C21 H1 R2, C21 H1 R9-R10 and 2 more sectors '
                 '(2204 bytes); MUS101F lacks C0 H1 R5 (256 bytes); what they lack is written as zeros.')

# The image with a sector of every state (main writes it): the summary names its short files.
FAULTS_SUMMARY = ('two are short: MUS100P lacks C1 H0 R12 (256 bytes); MUS101F lacks part of C0 H1 R6 '
                  '(156 bytes); what they lack is written as zeros.')

# A folder of many files that hold neither disk, and how tall a page it may make at LAPTOP's width.
BIG_FOLDER = 2000
BIG_FOLDER_HEIGHT = 6000

# What d88extract.html opened from disk is given, in order, in Chromium and in Firefox alike. A set
# left out of the run (the 64-disk image without --bench-images) is skipped.
SINGLE_FILE_ROWS = [
    Row('sample', 'sample', downloads=11, summary='all complete', in_sight=True, phone=True, languages=True),
    Row('two files chosen together', 'two', downloads=11, summary='all complete'),
    Row('two files dropped together', 'two', downloads=11, summary='all complete', give='drop'),
    Row('a PNG', 'png', summary='picture.png holds neither the program disk nor the data disk'),
    Row('an image with holes', 'holes', downloads=11, summary=HOLES_SUMMARY, phone=True, languages=True),
    Row('a disk with a sector of every state', 'faults', downloads=11, summary=FAULTS_SUMMARY, map_walk='keys',
        languages=True),
    Row('two dumps lacking different sectors', 'dumps', downloads=11,
        summary='Eleven files are ready to download, all complete.',
        map_walk='sources', phone=True, languages=True),
    *[Row(name, key, downloads=11, summary='all complete', members=members, zip_name=zip_name)
      for key, name, members, zip_name in ARCHIVES],
    Row('an archive with a link in it', 'linked', downloads=11, summary=LINKED_SUMMARY, languages=True),
    Row('a raw 2D image', 'raw', downloads=8, summary='all complete'),
    Row('64-disk', 'many', read_part=True),
    *[Row(f'a folder dropped, walked through its {walk}', 'folder', downloads=11, summary=FOLDER_SUMMARY,
          zip_name='disks.zip', give=f'drop-{walk}', phone=True, languages=walk == 'entries')
      for walk in ('entries', 'handles')],
]


def check_growing_set(page, native, image, label):
    """Images given one choice after another join one set, which the tool reads whole each time: a
    damaged dump, then a good dump of the same disk (the summary, after the first, says that such a
    dump helps); the same file chosen twice, one image; two dumps of one name and size from two
    folders, two images; and the start-over button, which empties the set."""
    page.choose(image('damaged.d88'))
    check('Adding another dump of the same disk to the set gives it the good sectors that dump holds.'
          in page.text('summary'), f'{label}: a damaged dump: the summary says another dump helps: '
                                   f'{page.text("summary")!r}')
    check(page.js('var hint = document.getElementById("set-hint"); return hint.offsetHeight > 0 && '
                  'document.getElementById("drop").contains(hint) && /join the set/.test(hint.textContent) && '
                  '/combined/.test(hint.textContent)'),
          f'{label}: beside the pickers the page says that images join the set and dumps are combined')
    page.choose(image('sample.d88'), add=True)
    what = f'{label}: a damaged dump, then a good one'
    check_common(page, native['grown'], what)
    check_downloads(page, native['grown'], what, 11)
    check('Adding another dump' not in page.text('summary') and 'OP lacks' not in page.text('summary'),
          f'{what}: nothing is short any more: {page.text("summary")!r}')
    check('Found the program disk twice (disk 0 of damaged.d88 and disk 0 of sample.d88) and the data disk twice '
          '(disk 1 of damaged.d88 and disk 1 of sample.d88).' in page.text('summary'),
          f'{what}: each kind of disk found is told alike, with where: {page.text("summary")!r}')

    page.choose(image('sample.d88'))
    page.choose(image('sample.d88'), add=True)
    what = f'{label}: the same file chosen twice'
    check_equal([name for name, _, _ in page.images()], ['sample.d88'], f'{what}: one image')
    check_common(page, native['sample'], what)
    check_downloads(page, native['sample'], what, 11)

    page.drop_folder(image('dumps-a'), 'entries')
    page.drop_folder(image('dumps-b'), 'entries', add=True)
    what = f'{label}: two dumps of one name and size from two folders'
    check_equal(sorted({row[0] for row in page.rows('disk-rows')}), ['dumps-a/dump.d88', 'dumps-b/dump.d88'],
                f'{what}: two images')
    check_common(page, native['twins'], what)
    check_downloads(page, native['twins'], what, 11)

    check(not page.hidden('start-over'), f'{label}: the start-over button is offered with a set')
    page.start_over(click=True)
    what = f'{label}: started over'
    check_equal((page.images(), page.rows('disk-rows'), page.rows('file-rows'), page.downloads()), ([], [], [], []),
                f'{what}: no messages, disks, files or downloads')
    check(page.hidden('results') and page.hidden('zip-section') and page.hidden('start-over'),
          f'{what}: the results, the ZIP and the button are hidden')
    check('empty' in page.text('summary'), f'{what}: the summary says the set is empty: {page.text("summary")!r}')
    page.choose(image('data.d88'), add=True)
    check_equal([name for name, _, _ in page.images()], ['data.d88'], f'{what}: a file chosen then is the set')
    # The data disk's files come first in the listing; the Files table follows the catalogue.
    page.choose(image('program.d88'), add=True)
    what = f'{label}: the data disk, then the program disk'
    check_common(page, native['reversed'], what)
    check_downloads(page, native['reversed'], what, 11)
    check_equal([row[0] for row in page.rows('file-rows')], CATALOGUE, f'{what}: the files in the catalogue\'s order')


def check_big_folder(page, path, label):
    """A folder of BIG_FOLDER files that hold neither disk (half too short for a disk, half a disk
    the tool recognises as neither) makes a short page: the files counted in the summary and in one
    closed control over their disks' rows, no section in Messages for files that say nothing."""
    ms = page.drop_folder(path, 'entries')
    height = page.js('return document.documentElement.scrollHeight')
    check(height <= BIG_FOLDER_HEIGHT, f'{label}: the page is {height} px tall at {LAPTOP[0]} px, '
                                       f'at most {BIG_FOLDER_HEIGHT}')
    check(page.text('neither-count').startswith(f'{BIG_FOLDER} images hold neither the program disk nor the data disk; '
                                                f'the {BIG_FOLDER // 2} disks found in them'),
          f'{label}: one line counts them: {page.text("neither-count")!r}')
    # Nothing recognised, nothing is extracted: the tool says nothing, and Messages has no heading.
    check_equal((page.images(), page.closing(), page.hidden('messages-section')), ([], '', True),
                f'{label}: no section in Messages, and no Messages heading')
    page.point('#neither-count', 'click')
    shown = page.js('return Array.from(document.querySelectorAll("#neither-rows tr")).filter(function (row) {'
                    '  return row.getBoundingClientRect().height > 0; }).length')
    check_equal(shown, BIG_FOLDER // 2, f'{label}: the control shows their disks\' rows')
    page.point('#neither-count', 'click')
    print(f'{label}: {height} px tall ({ms:.0f} ms from giving the files to the results)', flush=True)


def check_row(page, native, row, image, sets, label):
    """Gives the row's files to the page, checks what it shows against the native run, and prints
    a line saying how that went."""
    before, checked = len(failures), checks
    paths = [image(name) for name in sets[row.key]]
    if row.folder:
        ms = page.choose_folder(paths[0]) if row.give == 'choose-folder' else page.drop_folder(paths[0], row.give[5:])
    else:
        ms = (page.drop if row.give == 'drop' else page.choose)(*paths)
    check_row_result(page, native, row, paths, label)
    print(f'{label}: {checks - checked - (len(failures) - before)} of {checks - checked} checks passed '
          f'({ms:.0f} ms from giving the files to the results)', flush=True)


def check_row_result(page, native, row, paths, label):
    if row.folder:
        check_folder(page, native, row, paths[0], label)
    if row.members:
        check_archive(page, native, label, row.members, row.zip_name)
        return
    check_common(page, native, label)
    if row.downloads:
        check_downloads(page, native, label, row.downloads)
    else:
        check_equal(page.downloads(), [], f'{label}: no download')
        check(page.hidden('zip-section'), f'{label}: no ZIP')
    if row.summary:
        check(row.summary in page.text('summary'),
              f'{label}: the summary says {row.summary!r}: {page.text("summary")!r}')
    if row.map_walk == 'keys':
        check_map_walk(page, native, label)
        check_map_phone(page, label)
    elif row.map_walk == 'sources':
        check_best_copy_keys(page, native, label)
    if row.phone:
        check_page_fits_phone(page, label)
    if row.languages:
        check_languages(page, native, row, label)
    if row.in_sight:
        check(page.js('return document.getElementById("outcome").contains(document.getElementById("zip"))'),
              f'{label}: the ZIP is offered in the summary')
        check(page.js('var box = document.getElementById("zip").getBoundingClientRect();'
                      'return box.height > 0 && box.bottom <= window.innerHeight'),
              f'{label}: the ZIP link is in sight, {LAPTOP[0]}x{LAPTOP[1]}, without scrolling')
    if row.read_part:
        size = sum(os.path.getsize(path) for path in paths)
        check(0 < page.bytes_read < size // 10,
              f'{label}: a small part of the image is read: {page.bytes_read} of {size} bytes')


def check_folder(page, native, row, path, label):
    """A folder given: its ZIP's name, and the tool's progress through it as the page heard it: the
    bar hidden once the run is over, and the last note, the extraction's after its last file, with
    the files read and found that the tool counts at the end, out of the files chosen."""
    check_equal(page.js('return document.getElementById("zip").download'), row.zip_name, f'{label}: ZIP name')
    check(page.hidden('progress-section'), f'{label}: the progress is hidden once the run is over')
    count = re.fullmatch(r'd88extract: (\d+) files? read, (\d+) with a recognised disk(?:; [^\n]*)?\n',
                         native.closing)
    files = sum(len(names) for _, _, names in os.walk(path))
    last = json.loads(page.dataset('progress') or 'null')
    if check(count and last and int(page.dataset('progressNotes')) >= 1,
             f'{label}: the native count and the page\'s notes of progress: {last!r}'):
        listed = native.listing['images'][-1]
        check_equal((last['run'], last['filesRead'], last['filesFound'], last['value'], last['max'], last['name']),
                    ('extract', int(count.group(1)), int(count.group(2)), files, files,
                     (listed['archive'] or listed)['path']),
                    f'{label}: the last note: the files read and found, a full bar, the last file read')


# What the page itself is, and what it hands out, is not a request: file: (the page), blob: (its
# worker) and data: (the downloads); nor are the browser's own pages (chrome: in Chromium, such as
# the new tab page it opens with; about: in both).
NOT_REQUESTS = ('file', 'blob', 'data', 'chrome', 'about')


def check_single_file(args, work, image, sets, native, start_browser):
    """d88extract.html opened from disk, no server running, in the browser that `start_browser`
    starts: the rows of SINGLE_FILE_ROWS, then no http(s) request and no error in the console.
    Returns the time from opening it to the tool being ready, and the browser's version."""
    path = os.path.join(args.site, 'd88extract.html')
    chromium = start_browser is start_chromium
    driver = start_browser(os.path.join(work, 'profile-file'), *LAPTOP)
    try:
        if not chromium:
            # The driver's own records are shown to see a request and a console error before they
            # are trusted to see none: a page from disk asks a free local port for an image (not a
            # port Firefox bars, such as 9, which it never asks) and writes an error.
            probe = f'http://127.0.0.1:{free_port()}/probe.png'
            probe_page = os.path.join(work, 'probe.html')
            with open(probe_page, 'w', encoding='utf-8') as f:
                f.write(f'<!DOCTYPE html><img src="{probe}"><script>console.error("probe")</script>')
            driver.get('file://' + urllib.parse.quote(probe_page))
            deadline = time.monotonic() + 10
            while probe not in driver.requests() and check(time.monotonic() < deadline,
                                                           'Firefox: the driver sees the page\'s requests'):
                time.sleep(0.1)
            check('probe' in driver.errors(), 'Firefox: the driver sees errors in the console')
        page = Page(driver, 'file://' + urllib.parse.quote(path))
        check_equal(page.js('return document.documentElement.lang'), 'en',
                    'd88extract.html: preferring English, the page opens in English')
        check_words_tables(page)
        for row in SINGLE_FILE_ROWS:
            if row.key not in sets:
                continue
            label = f'd88extract.html: {row.label}'
            check_row(page, native[row.key], row, image, sets, label)
            if chromium and row.key == 'faults' and args.map_screenshot:
                # The map of its program disk, the sector tapped last (OP's marked one) framed and
                # its details under it, in a window tall enough for the legend and the whole map;
                # in more colours than a page of text, for the states' and the files' own.
                driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride', {'width': 1000, 'height': 1190,
                                                                              'deviceScaleFactor': 1, 'mobile': False})
                try:
                    for lang in LANGUAGES:
                        # The maps are drawn again in Japanese: the sector is tapped again.
                        page.set_language(lang)
                        page.point('#maps section.disk-map[data-image="0"][data-disk="0"] '
                                   'rect.cell[data-track="42"][data-record="2"]', 'tap')
                        page.js('document.activeElement.blur();'
                                'document.getElementById("maps-section").scrollIntoView()')
                        save_screenshot(driver, args.map_screenshot if lang == 'en'
                                        else japanese_name(args.map_screenshot), colours=256)
                finally:
                    driver.execute_cdp_cmd('Emulation.clearDeviceMetricsOverride', {})
                    page.set_language('en')
            if chromium and row.key == 'dumps' and args.dumps_screenshot:
                save_page_screenshots(page, args.dumps_screenshot, phone_name(args.dumps_screenshot))
            if chromium and row.key == 'sample':
                # Clicking the ZIP's link saves it (Chromium saves downloads where it is told, over
                # its DevTools protocol), and the screenshot shows the page as it is then.
                check_zip_click(page, page.js('return document.getElementById("zip").href'),
                                os.path.join(work, 'downloads-file'), label)
                if args.screenshot:
                    save_page_screenshots(page, args.screenshot, args.phone_screenshot)

        check_language_at_load(args, work, start_browser)
        check_big_folder(page, image('many files'), 'd88extract.html: a folder of many files that hold neither disk')
        if chromium and args.big_folder_screenshot:
            save_page_screenshots(page, args.big_folder_screenshot, phone_name(args.big_folder_screenshot))
        before, checked = len(failures), checks
        check_growing_set(page, native, image, 'd88extract.html: a set that grows')
        print(f'd88extract.html: a set that grows: {checks - checked - (len(failures) - before)} of '
              f'{checks - checked} checks passed', flush=True)

        if chromium:
            requests = page_requests(driver)
            errors = [entry['message'] for entry in driver.get_log('browser') if entry['level'] == 'SEVERE']
            version = driver.capabilities.get('browserVersion', '?')
        else:
            requests, errors, version = driver.requests(), driver.errors(), driver.version
        check_equal([url for url in requests if urllib.parse.urlparse(url).scheme not in NOT_REQUESTS], [],
                    'd88extract.html: requests beyond the file itself')
        check_equal(errors, [], 'd88extract.html: errors in the browser console')
        return page.ready_ms, version
    finally:
        driver.quit()


def check_cannot_start(args, work, start_browser, five_files_from_disk=False):
    """Pages that cannot start the tool say so, in words, instead of loading for ever: the one-file
    page in a browser without WebAssembly, and with a policy that forbids it (the worker's failure
    to compile it, reported to the page), and the five-file page opened from disk, whose worker
    Chromium refuses (Firefox starts it: five_files_from_disk leaves that case out).
    `start_browser(profile, width, height, wasm)` starts the browser tested."""
    forbidding = os.path.join(work, 'no-wasm-policy.html')
    with open(os.path.join(args.site, 'd88extract.html'), encoding='utf-8') as f:
        page_text = f.read()
    with open(forbidding, 'w', encoding='utf-8') as f:
        f.write(page_text.replace(" 'wasm-unsafe-eval'", '', 1))
    cases = [('d88extract.html without WebAssembly', os.path.join(args.site, 'd88extract.html'), False,
              'WebAssembly, which d88extract is made of, is turned off or missing'),
             ('d88extract.html with a policy that forbids WebAssembly', forbidding, True,
              'd88extract could not start (CompileError'),
             ('index.html opened from disk', os.path.join(args.site, 'index.html'), True,
              'Open d88extract.html instead, the page in one file, which works opened from disk')]
    if five_files_from_disk:
        cases.pop()
    for k, (label, path, wasm, sentence) in enumerate(cases):
        driver = start_browser(os.path.join(work, f'profile-failing-{k}'), 1000, 800, wasm)
        try:
            page = Page(driver, 'file://' + urllib.parse.quote(path), until='failed')
            check(sentence in page.text('summary'), f'{label}: the summary says {sentence!r}: {page.text("summary")!r}')
            check(page.js('return document.getElementById("image").disabled'), f'{label}: the picker stays off')
            print(f'{label}: says {sentence!r}', flush=True)
        finally:
            driver.quit()


def check_served(args, work, image, sets, native, single_ready_ms):
    """The five files served on a free local port, in Chromium: the picker from the keyboard, every
    set chosen or dropped, the network, the sizes and the timings (printed, never asserted)."""
    server = driver = None
    try:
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
        check_equal(page.js('var folder = document.getElementById("folder");'
                            'return [folder.labels[0].textContent, folder.webkitdirectory, folder.disabled]'),
                    ['Choose a folder', True, False], 'the folder picker, labelled, beside the file picker')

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
        check('OP: 256 of 8192 bytes could not be read (C21 H1 R5 missing); written as zeros\n'
              in page.images()[0][2], 'damaged: the short OP is a warning')
        check('one is short: OP lacks C21 H1 R5 (256 bytes), written as zeros.' in page.text('summary'),
              f'damaged: the summary names the short file and its sector: {page.text("summary")!r}')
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
        # sample, and a table says so. With it every file is what the sample gave: the later image
        # says nothing of them, and the run's verdict says so.
        check_equal([warnings for name, _, warnings in page.images() if name == 'damaged.d88'], [''],
                    'two images giving the same files: the later image has no warning')
        check(page.closing().endswith('; 11 files unchanged by later dumps\n'),
              f'two images giving the same files: the verdict closes the messages: {page.closing()!r}')
        check(['OP', 'sample.d88', '0', '1 sector: C21 H1 R5'] in page.rows('source-rows') and
              ['OP', 'damaged.d88', '0', '31 sectors: C21 H0 R1-R16, C21 H1 R1-R4, C21 H1 R6-R16']
              in page.rows('source-rows') and not page.hidden('sources-section'),
              f'two images giving the same files: where the sectors came from: {page.rows("source-rows")!r}')
        check('OP lacks' not in page.text('summary'), 'two images giving the same files: OP is complete')
        check('picture.png holds neither' in page.text('summary'),
              f'two images giving the same files: the summary names the picture: {page.text("summary")!r}')

        # Two dumps of one disk that lack different sectors, with a picture between them: the image
        # with holes says what it lacks; the damaged image, which holds them all but one, fills OP's
        # holes (taking the one sector it lacks from the first) and MUS101F's, and says nothing of the
        # nine files it gives with the same bytes again.
        label = 'two dumps lacking different sectors'
        page.choose(*[image(name) for name in sets['dumps']])
        check_common(page, native['dumps'], label)
        check_downloads(page, native['dumps'], label, 11)
        check_equal([warnings for name, _, warnings in page.images() if name != 'picture.png'],
                    ['OP: 2204 of 8192 bytes could not be read (C21 H0 R1-R3, C21 H0 R7, C21 H1 R2, C21 H1 R9-R10, '
                     'C21 H1 R12 missing, C21 H1 R14 short); written as zeros\n'
                     'MUS101F: 256 of 1024 bytes could not be read (C0 H1 R5 missing); written as zeros\n',
                     'OP: 1 sector taken from holes.d88 (C21 H1 R5)\n'
                     'MUS101F: replaced by damaged.d88 (also given by holes.d88)\n'],
                    f'{label}: each image\'s warnings under it')
        check(page.closing().endswith('; OP from 2 dumps (1 sector from holes.d88); '
                                      '9 files unchanged by later dumps\n'),
              f'{label}: the verdict closes the messages: {page.closing()!r}')
        check(['OP', 'holes.d88', '0', '1 sector: C21 H1 R5'] in page.rows('source-rows'),
              f'{label}: where the sectors came from: {page.rows("source-rows")!r}')
        check(' lacks ' not in page.text('summary'), f'{label}: every file is complete: {page.text("summary")!r}')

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

        # A real folder, through the folder picker: what the browser makes of it, webkitRelativePath
        # and all, is what the tool makes of the folder on disk.
        check_row(page, native['folder'], Row('a folder chosen', 'folder', downloads=11, summary=FOLDER_SUMMARY,
                                               zip_name='disks.zip', give='choose-folder', phone=True),
                  image, sets, 'a folder chosen')
        check_phone_width(page, 'a folder chosen')
        if args.folder_screenshot:
            save_page_screenshots(page, args.folder_screenshot)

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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--site', required=True, help='the built page (build-web)')
    parser.add_argument('--tool', required=True, help='the native d88extract')
    parser.add_argument('--sample', required=True, help='the sample image writer (d88sample)')
    parser.add_argument('--damaged', required=True, help='the damaged image writer (d88webimages)')
    parser.add_argument('--bench-images', help='the benchmark image writer (d88bench_images): adds the 64-disk image')
    parser.add_argument('--rounds', type=int, default=5, help='timed runs of each image')
    parser.add_argument('--screenshot', help='write a PNG of the page after the sample image here')
    parser.add_argument('--folder-screenshot', help='write a PNG of the page after a folder chosen here')
    parser.add_argument('--dumps-screenshot', help='write PNGs of the page after two dumps lacking different '
                        'sectors here, at a laptop\'s and a phone\'s width, in English and Japanese')
    parser.add_argument('--big-folder-screenshot', help='write PNGs of the page after a folder of many files '
                        'that hold neither disk here, at both widths, in both languages')
    parser.add_argument('--map-screenshot', help='write a PNG of the map of a damaged disk here')
    parser.add_argument('--phone-screenshot', help='write a PNG of the page after the sample image at a phone\'s '
                                                   'width here')
    parser.add_argument('--browser', choices=['chromium', 'firefox'], default='chromium',
                        help='chromium: every check; firefox: d88extract.html opened from disk (SINGLE_FILE_ROWS)')
    parser.add_argument('--node', default='/usr/bin/node', help='the Node that runs the Firefox driver')
    parser.add_argument('--node-modules', help='the directory whose node_modules npm ci made from '
                                               'web/package-lock.json (for --browser firefox)')
    parser.add_argument('--firefox', default='/usr/bin/firefox-esr', help='the Firefox to test')
    args = parser.parse_args()
    if args.browser == 'firefox' and not args.node_modules:
        parser.error('--browser firefox needs --node-modules')
    for name in ('site', 'tool', 'sample', 'damaged', 'bench_images', 'screenshot', 'folder_screenshot',
                 'map_screenshot', 'phone_screenshot', 'node_modules'):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))

    work = tempfile.mkdtemp(prefix='d88web-')
    images_dir = os.path.join(work, 'images')
    os.mkdir(images_dir)
    try:
        def image(name):
            return os.path.join(images_dir, name)

        subprocess.run([args.sample, image('sample.d88')], check=True)
        subprocess.run([args.damaged, image('damaged.d88'), image('program.d88'), image('data.d88'),
                        image('marked.d88'), image('game.zip'), image('game.lzh'),
                        image('game.rar'), image('program.2d'), image('nested.zip'), image('holes.d88'),
                        image('faults.d88')],
                       check=True)
        write_png(image('picture.png'))
        with zipfile.ZipFile(image('linked.zip'), 'w') as archive:
            archive.write(image('program.d88'), 'program.d88')
            archive.write(image('data.d88'), 'data.d88')
            link = zipfile.ZipInfo('link.d88')
            link.create_system, link.external_attr = 3, 0o120777 << 16  # made on Unix, a symbolic link
            archive.writestr(link, 'program.d88')
        open(image('empty.d88'), 'wb').close()
        # A folder as the tool walks one: images at its top and below it (under a Japanese name), an
        # archive, an empty file and a text in it, and a folder that holds nothing.
        for name, source in [('program.d88', 'program.d88'), ('empty.d88', 'empty.d88'),
                             ('archives/game.rar', 'game.rar'), ('ディスク/data.d88', 'data.d88'),
                             ('ディスク/more/notes.txt', None), ('nothing here/', None)]:
            target = image(os.path.join('disks', name))
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if source:
                shutil.copyfile(image(source), target)
            elif not name.endswith('/'):
                with open(target, 'w', encoding='utf-8') as f:
                    f.write('Notes on the disks.\n')
        # A folder of files that hold neither disk: half shorter than a disk's header, half a disk
        # of noise.
        noise = random.Random(2000)
        os.mkdir(image('many files'))
        for k in range(BIG_FOLDER):
            with open(image(os.path.join('many files', f'file {k:04d}.bin')), 'wb') as f:
                f.write(noise.randbytes(700 if k % 2 else 100))
        # Two dumps of one disk, of one name and size, in two folders.
        for folder in ('dumps-a', 'dumps-b'):
            os.mkdir(image(folder))
            shutil.copyfile(image('damaged.d88'), image(os.path.join(folder, 'dump.d88')))
        sets = dict(SETS)
        if args.bench_images:
            subprocess.run([args.bench_images, os.path.join(work, 'two-disk.d88'), image('many.d88')], check=True)
        else:
            del sets['many']
        if args.browser == 'firefox':
            sets = {key: names for key, names in sets.items()
                    if key in ('grown', 'twins', 'reversed') or any(row.key == key for row in SINGLE_FILE_ROWS)}
        native = {key: NativeRun(args.tool, images_dir, names, work) for key, names in sets.items()}

        if args.browser == 'firefox':
            def start_firefox(profile, width, height, wasm=True, languages=ENGLISH):
                return FirefoxDriver(args.node, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                             'firefox_driver.mjs'),
                                     args.node_modules, args.firefox, profile, width, height,
                                     dict({'intl.accept_languages': languages},
                                          **({} if wasm else {'javascript.options.wasm': False})))

            ready_ms, version = check_single_file(args, work, image, sets, native, start_firefox)
            check_cannot_start(args, work, start_firefox, five_files_from_disk=True)
            # Firefox lets a page opened from disk start a worker from the file beside it, so the
            # five files work from disk too.
            driver = start_firefox(os.path.join(work, 'profile-five-files'), *LAPTOP)
            try:
                page = Page(driver, 'file://' + urllib.parse.quote(os.path.join(args.site, 'index.html')))
                check_row(page, native['sample'], SINGLE_FILE_ROWS[0], image, sets,
                          'index.html opened from disk: sample')
            finally:
                driver.quit()
            print(f'\n== Browser page (Firefox {version.partition("/")[2] or version}, headless, driven over '
                  f'WebDriver BiDi; timings reported, not asserted)\nd88extract.html from disk, page start to tool '
                  f'ready: {ready_ms:.1f} ms; load average {open("/proc/loadavg").read().split()[0]}')
        else:
            check_policy(os.path.join(args.site, 'd88extract.html'))
            single_ready_ms, _ = check_single_file(args, work, image, sets, native, start_chromium)
            # V8's --noexpose-wasm is gone from Chromium's recent versions; --jitless leaves
            # WebAssembly out.
            check_cannot_start(args, work, lambda profile, width, height, wasm: start_chromium(
                profile, width, height, *([] if wasm else ['--js-flags=--jitless'])))
            check_served(args, work, image, sets, native, single_ready_ms)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    if failures:
        print(f'\n{len(failures)} check(s) failed')
        return 1
    print(f'\nbrowser page ({args.browser}): all {checks} checks passed')
    return 0


if __name__ == '__main__':
    sys.exit(main())
