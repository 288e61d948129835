// Loads the web build in Debian's headless chromium from a local server,
// waits for the game's first frame, and saves a screenshot of the page.
//   node tools/web/browser_check.mjs [--site DIR] [--out FILE.png] [--chromium PATH] [--wait MS]
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const opts = { site: path.join(here, '..', '..', 'build-web', 'site'), out: 'web-first-frame.png', wait: 1500,
               chromium: process.env.CHROMIUM || '' };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) {
  const key = argv[i].replace(/^--/, '');
  if (!(key in opts) || argv[i + 1] === undefined) {
    console.error(`browser_check: unknown or incomplete option ${argv[i]}`);
    process.exit(2);
  }
  opts[key] = key === 'wait' ? Number(argv[i + 1]) : argv[i + 1];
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
try {
  browser = await puppeteer.launch({ executablePath: opts.chromium, args, headless: true,
                                     defaultViewport: { width: 540, height: 960, deviceScaleFactor: 1 } });
  const page = await browser.newPage();
  lines = [];
  let firstFrame;
  const drawn = new Promise((resolve) => { firstFrame = resolve; });
  page.on('console', (m) => {
    const text = m.text();
    lines.push(text);
    if (text.includes('first frame after')) firstFrame(text);
  });
  page.on('pageerror', (e) => lines.push(`page error: ${e.message}`));
  const t0 = Date.now();
  await page.goto(url, { waitUntil: 'load' });
  const isolated = await page.evaluate(() => self.crossOriginIsolated);
  const timeout = new Promise((_, reject) => setTimeout(() => reject(new Error('no first frame within 60 s')), 60000));
  const line = await Promise.race([drawn, timeout]);
  console.log(`browser_check: ${line} (page load to first frame ${Date.now() - t0} ms; isolated: ${isolated})`);
  await new Promise((r) => setTimeout(r, opts.wait));
  writeFileSync(opts.out, await page.screenshot({ type: 'png' }));
  console.log(`browser_check: screenshot in ${opts.out}`);
} catch (e) {
  console.error(`browser_check: ${e.message}`);
  failed = true;
} finally {
  for (const l of lines) console.log(`  page: ${l}`);
  if (browser) await browser.close();
  server.removeAllListeners('exit');
  server.kill();
  rmSync(profile, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
