// The web build in Debian's headless chromium, from a local server: the main
// page draws; in the normal mode a soldier dragged with the pointer from hole
// (3, 1) to (3, 3) stores the best score 1, which a reload keeps and cleared
// site storage forgets. Screenshots of both scenes go to --out.
//   node tools/web/browser_check.mjs [--site DIR] [--out DIR] [--chromium PATH]
import { spawn, execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const opts = { site: path.join(here, '..', '..', 'build-web', 'site'), out: '.',
               chromium: process.env.CHROMIUM || '' };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) {
  const key = argv[i].replace(/^--/, '');
  if (!(key in opts) || argv[i + 1] === undefined) {
    console.error(`browser_check: unknown or incomplete option ${argv[i]}`);
    process.exit(2);
  }
  opts[key] = argv[i + 1];
}
if (!opts.chromium) {
  try {
    opts.chromium = execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser'])
      .toString().trim();
  } catch {
    console.error('browser_check: no chromium on PATH; install the Debian package chromium or set CHROMIUM');
    process.exit(1);
  }
}

function startServer() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(here, 'serve.py'), opts.site, '--port', '0', '--quiet'],
                         { stdio: ['ignore', 'pipe', 'inherit'] });
    server.on('exit', (code) => reject(new Error(`the server stopped (${code})`)));
    server.stdout.on('data', (chunk) => {
      const m = /at (http:\/\/\S+)/.exec(chunk.toString());
      if (m) resolve({ server, url: m[1] });
    });
  });
}

const { server, url } = await startServer();
const profile = mkdtempSync(path.join(tmpdir(), 'zorvat-chromium-'));
// No background traffic: this machine's network is closed.
const args = ['--headless=new', '--no-first-run', '--disable-background-networking', '--disable-component-update',
              '--disable-sync', '--disable-quic', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
              '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${profile}`];
// Chromium refuses to start as root with its sandbox on.
if (process.getuid?.() === 0) args.push('--no-sandbox');
let browser;
let failed = false;
let lines = [];
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// Centre of hole (x, y) on the 540 x 960 page: (270 + 64*(x-3), 704 - 64*y).
const hole = (x, y) => ({ x: 270 + 64 * (x - 3), y: 704 - 64 * y });
function check(ok, what) {
  if (!ok) throw new Error(what);
  console.log(`browser_check: ok: ${what}`);
}
try {
  mkdirSync(opts.out, { recursive: true });
  browser = await puppeteer.launch({ executablePath: opts.chromium, args, headless: true,
                                     defaultViewport: { width: 540, height: 960, deviceScaleFactor: 1 } });
  const page = await browser.newPage();
  let onFrame = () => {};
  page.on('console', (m) => {
    const text = m.text();
    lines.push(text);
    if (text.includes('first frame after')) onFrame(text);
  });
  page.on('pageerror', (e) => lines.push(`page error: ${e.message}`));
  page.on('response', (r) => { if (r.status() >= 400) lines.push(`HTTP ${r.status()} for ${r.url()}`); });
  // Loads (or reloads) the page and waits for the game's first picture.
  async function open(go) {
    const drawn = new Promise((resolve) => { onFrame = resolve; });
    const t0 = Date.now();
    await go();
    const line = await Promise.race([drawn, sleep(60000).then(() => { throw new Error('no first frame within 60 s'); })]);
    console.log(`browser_check: ${line.replace(/^.*\] /, '')}; ${Date.now() - t0} ms from the page's request`);
    await sleep(300);
  }
  const bestScore = () => page.evaluate(() => Module.ccall('zorvat_pref_int', 'number', ['string'], ['BS1']));
  async function stored() {
    for (let i = 0; i < 100 && !(await page.evaluate(() => Module.zorvatStored())); ++i) await sleep(50);
  }

  await open(() => page.goto(url, { waitUntil: 'load' }));
  check(await page.evaluate(() => self.crossOriginIsolated), 'the page is cross-origin isolated (threads can share memory)');
  await page.screenshot({ path: path.join(opts.out, 'web-main-page.png') });
  // With nothing moving the browser's frame callbacks run nothing and draw nothing.
  const frames = () => page.evaluate(() => [Module.ccall('zorvat_frames_run', 'number', [], []),
                                             Module.ccall('zorvat_frames_drawn', 'number', [], [])]);
  await sleep(1000);
  const [run0, drawn0] = await frames();
  await sleep(2000);
  const [run1, drawn1] = await frames();
  check(run0 > 0 && drawn0 > 0 && drawn1 === drawn0 && run1 - run0 <= 2,
        `an idle page runs no frames and draws nothing (${run1 - run0} frames run, ${drawn1 - drawn0} drawn in 2 s)`);

  const cdp = await page.createCDPSession();
  const clearStorage = () => cdp.send('Storage.clearDataForOrigin',
                                      { origin: new URL(url).origin, storageTypes: 'indexeddb' });
  // The same drag with each kind of pointer, each from a new profile.
  const pointers = {
    mouse: { down: (p) => page.mouse.move(p.x, p.y).then(() => page.mouse.down()),
             move: (p) => page.mouse.move(p.x, p.y), up: () => page.mouse.up() },
    touch: { down: (p) => page.touchscreen.touchStart(p.x, p.y), move: (p) => page.touchscreen.touchMove(p.x, p.y),
             up: () => page.touchscreen.touchEnd() },
  };
  for (const [kind, pointer] of Object.entries(pointers)) {
    await clearStorage();
    await open(() => page.goto(`${url}?scene=NormalModeScene&seed=7`, { waitUntil: 'load' }));
    check(await bestScore() === 0, `${kind}: a new profile has no best score`);
    const from = hole(3, 1), to = hole(3, 3);
    await pointer.down(from);
    for (let i = 1; i <= 8; ++i) {
      await pointer.move({ x: from.x, y: from.y + ((to.y - from.y) * i) / 8 });
      await sleep(30);
    }
    await pointer.up();
    await sleep(800);
    await page.screenshot({ path: path.join(opts.out, `web-normal-drag-${kind}.png`) });
    check(await bestScore() === 1, `${kind}: the drag from (3, 1) to (3, 3) stores the best score 1`);
    await stored();

    await open(() => page.reload({ waitUntil: 'load' }));
    check(await bestScore() === 1, `${kind}: a reload keeps the best score`);
  }

  await clearStorage();
  await open(() => page.reload({ waitUntil: 'load' }));
  check(await bestScore() === 0, 'cleared site storage starts with defaults');
  console.log(`browser_check: screenshots in ${path.resolve(opts.out)}`);
} catch (e) {
  console.error(`browser_check: FAILED: ${e.message}`);
  failed = true;
} finally {
  if (failed) for (const l of lines) console.log(`  page: ${l}`);
  if (browser) await browser.close();
  server.removeAllListeners('exit');
  server.kill();
  rmSync(profile, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
