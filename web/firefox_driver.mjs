// Drives Firefox for the browser test (browser_test.py --browser firefox): puppeteer-core over
// WebDriver BiDi, with Debian's firefox-esr. The test sends one command a line on standard input, as
// JSON, and reads one answer a line on standard output: {"value": ...} or {"error": "..."}. The
// driver only acts and reports; every check is the test's own, the same as in Chromium.
//
//   {"op": "launch", "executable": PATH, "profile": DIR, "width": W, "height": H, "prefs": {...}}
//   {"op": "goto", "url": URL}                       loads a page
//   {"op": "evaluate", "script": BODY, "args": [...]} runs BODY as a function of `arguments` in the page
//   {"op": "upload", "selector": CSS, "paths": [...]} gives files to a file input, as a picker would
//   {"op": "keys", "keys": [...]}                    presses each key in turn ("Tab", "ArrowDown", ...)
//   {"op": "pointer", "selector": CSS, "how": H}     the mouse over the element (hover), a click on it,
//                                                    or a finger's tap (tap), scrolled into sight first
//   {"op": "viewport", "width": W, "height": H}      the page's size, as a window of that size gives it
//   {"op": "requests"}  the URLs the page asked for since the last time
//   {"op": "errors"}    errors in the page's console and uncaught ones since the last time
//   {"op": "version"}   the browser's name and version
//   {"op": "close"}
//
// Usage: node firefox_driver.mjs DIR, where DIR holds the node_modules that `npm ci` made from
// package-lock.json (in the build directory, not beside this file). Needs Node 18 or later (Debian
// 12's).
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { createInterface } from 'node:readline';

if (process.argv.length !== 3) {
  process.stderr.write('Usage: node firefox_driver.mjs DIR (the directory that holds node_modules)\n');
  process.exit(2);
}
const puppeteer = createRequire(join(resolve(process.argv[2]), 'package.json'))('puppeteer-core');

let browser = null;
let page = null;
let requests = [];
let errors = [];

// Makes `tab` the page the commands act on, its requests and errors recorded.
function watch(tab) {
  page = tab;
  page.on('request', (request) => { requests.push(request.url()); });
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => { errors.push(String(error)); });
}

const commands = {
  async launch({ executable, profile, width, height, prefs }) {
    browser = await puppeteer.launch({
      browser: 'firefox',
      protocol: 'webDriverBiDi',
      executablePath: executable,
      userDataDir: profile,
      headless: true,
      defaultViewport: { width, height },
      extraPrefsFirefox: prefs || {},
      // A command that gets no answer fails after this long, not after puppeteer's three minutes.
      protocolTimeout: 60000,
    });
    watch((await browser.pages())[0] || await browser.newPage());
    return null;
  },
  async goto({ url }) {
    // Now and then, on a loaded machine, Firefox never answers the navigation to a page opened from
    // disk: it is asked once more, from a blank page, and then in a new tab (the old one closed),
    // before the row fails.
    try {
      await page.goto(url);
    } catch (error) {
      process.stderr.write(`firefox_driver: ${url} did not load (${error.message.split('\n')[0]}); once more\n`);
      try {
        await page.goto('about:blank');
        await page.goto(url);
      } catch (again) {
        process.stderr.write(`firefox_driver: ${url} did not load (${again.message.split('\n')[0]}); in a new tab\n`);
        const stuck = page;
        watch(await browser.newPage());
        await stuck.close().catch(() => {});
        await page.goto(url);
      }
    }
    return null;
  },
  async evaluate({ script, args }) {
    // A string is evaluated by the protocol itself, outside the page's content-security policy
    // (which forbids eval in the page).
    return page.evaluate(`(function () { ${script}\n}).apply(null, ${JSON.stringify(args || [])})`);
  },
  async upload({ selector, paths }) {
    const input = await page.$(selector);
    await input.uploadFile(...paths);
    await input.dispose();
    return null;
  },
  async keys({ keys }) {
    for (const key of keys) await page.keyboard.press(key);
    return null;
  },
  async pointer({ selector, how }) {
    const target = await page.$(selector);
    if (!target) throw new Error(`no element ${selector}`);
    try {
      await target.scrollIntoView();
      if (how === 'tap') await target.tap();
      else if (how === 'click') await target.click();
      else await target.hover();
    } finally {
      await target.dispose();
    }
    return null;
  },
  async viewport({ width, height }) {
    await page.setViewport({ width, height });
    return null;
  },
  async requests() {
    const seen = requests;
    requests = [];
    return seen;
  },
  async errors() {
    const seen = errors;
    errors = [];
    return seen;
  },
  async version() {
    return browser.version();
  },
  async close() {
    if (browser) await browser.close();
    browser = null;
    return null;
  },
};

// One command at a time, in order: each answer is written before the next line is read.
const lines = createInterface({ input: process.stdin, crlfDelay: Infinity });
for await (const line of lines) {
  if (!line.trim()) continue;
  let answer;
  try {
    const command = JSON.parse(line);
    const run = commands[command.op];
    if (!run) throw new Error(`unknown command ${command.op}`);
    answer = { value: (await run(command)) ?? null };
  } catch (error) {
    answer = { error: String(error && error.stack || error) };
  }
  process.stdout.write(JSON.stringify(answer) + '\n');
}
if (browser) await browser.close();
