// Figures of the web build as a phone's browser meets it, on this machine:
// per run a fresh browser profile visits the page (cold: nothing cached),
// waits for the service worker to keep the files, then reloads (warm); it
// prints the bytes the browser's network events report for each, the time
// from the navigation to the game's first frame, and when each file had
// arrived. Then, as the browser's own floor, the same of a page that only
// opens a WebGL context as the game's (no antialiasing, depth, stencil or
// alpha) and draws one frame: no page drawn with WebGL comes sooner here.
// Figures only: nothing here passes or fails.
//   node tools/web/bench_page.mjs [--site DIR] [--runs N] [--chromium PATH]
//        [--width 360 --height 780 --dpr 3] [--floor 0]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { countTransfers, firstFrame, loadSteps, startServer } from './page_probe.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const opts = { site: path.join(here, '..', '..', 'build-web', 'site'), runs: '5', chromium: process.env.CHROMIUM || '',
               width: '360', height: '780', dpr: '3', floor: '1' };
const argv = process.argv.slice(2);
for (let i = 0; i < argv.length; i += 2) {
  const key = argv[i].replace(/^--/, '');
  if (!(key in opts) || argv[i + 1] === undefined) {
    console.error(`bench_page: unknown or incomplete option ${argv[i]}`);
    process.exit(2);
  }
  opts[key] = argv[i + 1];
}
if (!opts.chromium) opts.chromium = execFileSync('sh', ['-c', 'command -v chromium || command -v chromium-browser']).toString().trim();
const viewport = { width: Number(opts.width), height: Number(opts.height), deviceScaleFactor: Number(opts.dpr),
                   isMobile: true, hasTouch: true };

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const browserArgs = (profile) => {
  const args = ['--headless=new', '--no-first-run', '--disable-background-networking', '--disable-component-update',
                '--disable-sync', '--disable-quic', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
                '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${profile}`];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return args;
};

// One WebGL frame, timed by the page itself (its console line may come
// before the probe has attached to the page's new process).
const FLOOR_PAGE = `<!doctype html><html><head><meta charset="utf-8"><title>Zorvat</title>
<style>html,body{margin:0;height:100%;background:#1c120b}canvas{position:fixed;inset:0;width:100%;height:100%}</style>
</head><body><canvas id="c"></canvas><script>
var c = document.getElementById('c');
c.width = innerWidth * devicePixelRatio; c.height = innerHeight * devicePixelRatio;
var gl = c.getContext('webgl', { antialias: false, alpha: false, depth: false, stencil: false });
gl.clearColor(0.11, 0.07, 0.04, 1); gl.clear(gl.COLOR_BUFFER_BIT);
requestAnimationFrame(function () { window.frameAt = Math.round(performance.now()); });
</script></body></html>`;

async function floorRuns(runs) {
  const dir = mkdtempSync(path.join(tmpdir(), 'zorvat-floor-'));
  writeFileSync(path.join(dir, 'index.html'), FLOOR_PAGE);
  const { server: floorServer, url: floorUrl } = await startServer(dir);
  const frameAt = async (page) => {
    for (let i = 0; i < 600; ++i) {
      const at = await page.evaluate(() => window.frameAt).catch(() => undefined);
      if (at) return at;
      await new Promise((r) => setTimeout(r, 50));
    }
    throw new Error('the floor page drew no frame within 30 s');
  };
  const cold = [], warm = [];
  try {
    for (let run = 1; run <= runs; ++run) {
      const profile = mkdtempSync(path.join(tmpdir(), 'zorvat-bench-'));
      const browser = await puppeteer.launch({ executablePath: opts.chromium, args: browserArgs(profile), headless: true,
                                               defaultViewport: viewport });
      try {
        const page = await browser.newPage();
        await page.goto(floorUrl, { waitUntil: 'load' });
        cold.push(await frameAt(page));
        await new Promise((r) => setTimeout(r, 1000));
        await page.reload({ waitUntil: 'load' });
        warm.push(await frameAt(page));
        console.log(`bench_page: floor run ${run}: first frame cold ${cold.at(-1)} ms, warm ${warm.at(-1)} ms`);
      } finally {
        await browser.close();
        rmSync(profile, { recursive: true, force: true });
      }
    }
  } finally {
    floorServer.kill();
    rmSync(dir, { recursive: true, force: true });
  }
  console.log(`bench_page: the browser's floor, median of ${runs}: a page with one WebGL frame and nothing else, ` +
              `cold ${median(cold)} ms (range ${Math.min(...cold)}-${Math.max(...cold)}), ` +
              `warm ${median(warm)} ms (range ${Math.min(...warm)}-${Math.max(...warm)})`);
}

const { server, url } = await startServer(opts.site);
const rows = [];
try {
  for (let run = 1; run <= Number(opts.runs); ++run) {
    const profile = mkdtempSync(path.join(tmpdir(), 'zorvat-bench-'));
    const browser = await puppeteer.launch({ executablePath: opts.chromium, args: browserArgs(profile), headless: true,
                                             defaultViewport: viewport });
    try {
      const page = await browser.newPage();
      const net = await countTransfers(browser);
      const coldFrame = firstFrame(page);
      await page.goto(url, { waitUntil: 'load' });
      const cold = await coldFrame;
      const steps = await loadSteps(page);
      // The service worker keeps the files once the game runs.
      await page.evaluate(() => Promise.race([navigator.serviceWorker.ready,
                                              new Promise((r) => setTimeout(r, 20000))]));
      await new Promise((r) => setTimeout(r, 1000));
      const firstBytes = net.bytes(), firstRequests = net.requests().length;
      net.reset();
      const warmFrame = firstFrame(page);
      await page.reload({ waitUntil: 'load' });
      const warm = await warmFrame;
      await new Promise((r) => setTimeout(r, 1000));
      const row = { run, firstBytes, firstRequests, reloadBytes: net.bytes(), reloadRequests: net.requests().length,
                    cold: cold.fromNavigation, coldGame: cold.fromGameStart, warm: warm.fromNavigation,
                    warmGame: warm.fromGameStart, steps };
      rows.push(row);
      console.log(`bench_page: run ${run}: first visit ${firstBytes} bytes in ${firstRequests} requests, ` +
                  `reload ${row.reloadBytes} bytes in ${row.reloadRequests}; first frame cold ${cold.fromNavigation} ms ` +
                  `(game ${cold.fromGameStart} ms from its start), warm ${warm.fromNavigation} ms ` +
                  `(game ${warm.fromGameStart} ms); cold arrivals ${JSON.stringify(steps)}`);
      if (run === 1) {
        for (const r of net.requests()) console.log(`bench_page:   reload: ${r.from} ${r.bytes} ${r.url}`);
      }
      net.stop();
    } finally {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    }
  }
  const pick = (k) => rows.map((r) => r[k]);
  console.log(`bench_page: median of ${rows.length} at ${opts.width}x${opts.height} dpr ${opts.dpr}: ` +
              `first visit ${median(pick('firstBytes'))} bytes, reload ${median(pick('reloadBytes'))} bytes, ` +
              `first frame cold ${median(pick('cold'))} ms (range ${Math.min(...pick('cold'))}-${Math.max(...pick('cold'))}), ` +
              `warm ${median(pick('warm'))} ms (range ${Math.min(...pick('warm'))}-${Math.max(...pick('warm'))}); ` +
              `game's own: cold ${median(pick('coldGame'))} ms, warm ${median(pick('warmGame'))} ms`);
} finally {
  server.kill();
}
if (opts.floor !== '0') await floorRuns(Number(opts.runs));
