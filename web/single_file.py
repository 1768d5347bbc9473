#!/usr/bin/python3
"""Writes d88extract.html, the page in one file, from the five files of the served page.

index.html's stylesheet and script links become a <style> and a <script> holding style.css and
page.js; d88extract.js (the worker) and d88extract.wasm (base64) follow as two data blocks, which
page.js starts the worker from. The content-security policy becomes one by hash: the page's one
script and one style, WebAssembly, and a worker from a blob: URL; nothing from any other place.

Usage: single_file.py SITE_DIR OUTPUT
"""

import base64
import hashlib
import os
import re
import sys

POLICY = ("default-src 'none'; script-src {script} 'wasm-unsafe-eval'; style-src {style}; worker-src blob:; "
          "img-src data:; base-uri 'none'; form-action 'none'")


def fail(message):
    sys.exit(f'single_file.py: {message}')


def read(site, name):
    with open(os.path.join(site, name), encoding='utf-8') as f:
        return f.read()


def replace_once(html, pattern, replacement, what):
    html, count = re.subn(pattern, lambda _: replacement, html)
    if count != 1:
        fail(f'index.html: expected one {what}, found {count}')
    return html


def element(tag, text, attributes=''):
    """<tag attributes>text</tag>, where text must not end the element early."""
    if re.search(rf'</{tag}|<!--', text, re.IGNORECASE):
        fail(f'a text to inline in <{tag}> holds "</{tag}" or "<!--"')
    return f'<{tag}{attributes}>{text}</{tag}>'


def digest(text):
    return "'sha256-" + base64.b64encode(hashlib.sha256(text.encode('utf-8')).digest()).decode() + "'"


def main():
    if len(sys.argv) != 3:
        fail('usage: single_file.py SITE_DIR OUTPUT')
    site, output = sys.argv[1:]
    html = read(site, 'index.html')
    style = read(site, 'style.css')
    script = read(site, 'page.js')
    worker = read(site, 'd88extract.js')
    with open(os.path.join(site, 'd88extract.wasm'), 'rb') as f:
        wasm = base64.b64encode(f.read()).decode()

    html = replace_once(html, re.escape('<link rel="stylesheet" href="style.css">'), element('style', style),
                        'stylesheet link')
    html = replace_once(html, re.escape('<script src="page.js" defer></script>'), element('script', script), 'script')
    html = replace_once(html, r'(?<=<meta http-equiv="Content-Security-Policy" content=")[^"]*',
                        POLICY.format(script=digest(script), style=digest(style)), 'policy')
    blocks = (element('script', worker, ' type="text/plain" id="d88extract-worker"') + '\n' +
              element('script', wasm, ' type="application/octet-stream" id="d88extract-wasm"') + '\n')
    html = replace_once(html, r'(?=</body>)', blocks, 'end of the body')

    with open(output + '.tmp', 'w', encoding='utf-8', newline='\n') as f:
        f.write(html)
    os.replace(output + '.tmp', output)


if __name__ == '__main__':
    main()
