// What the browser itself reports of a visit to the page, for the browser
// check and the benchmark: bytes on the wire from its network events (the
// page's and its service worker's), and when the game's first frame came.
import path from 'node:path';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

// tools/web/serve.py on a free port; resolves to { server, url }.
export function startServer(site) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(here, 'serve.py'), site, '--port', '0', '--quiet'],
                         { stdio: ['ignore', 'pipe', 'inherit'] });
    server.on('exit', (code) => reject(new Error(`the server stopped (${code})`)));
    server.stdout.on('data', (chunk) => {
      const m = /at (http:\/\/\S+)/.exec(chunk.toString());
      if (m) resolve({ server, url: m[1] });
    });
  });
}

// Counts what a browser transfers: every request's encoded bytes (headers
// and body as they came over the wire; 0 for what a cache answered), in the
// page and in the service worker, which attach as they appear. `bytes()` is
// the sum so far, `requests()` the list of { url, bytes, from }.
export async function countTransfers(browser) {
  const done = [];
  const watch = async (session, from) => {
    const urls = new Map();
    session.on('Network.requestWillBeSent', (e) => urls.set(e.requestId, e.request.url));
    session.on('Network.loadingFinished', (e) => done.push({ url: urls.get(e.requestId), bytes: e.encodedDataLength, from }));
    await session.send('Network.enable');
  };
  const seen = new Set();
  const attach = async (target) => {
    const type = target.type();
    if (seen.has(target) || (type !== 'page' && type !== 'service_worker')) return;
    seen.add(target);
    try {
      await watch(await target.createCDPSession(), type);
    } catch {
      // A target gone before it could be watched sent nothing more.
    }
  };
  browser.on('targetcreated', attach);
  await Promise.all(browser.targets().map(attach));
  return {
    bytes: () => done.reduce((n, r) => n + r.bytes, 0),
    requests: () => done.slice(),
    reset: () => { done.length = 0; },
    stop: () => browser.off('targetcreated', attach),
  };
}

// Resolves when the game logs its first frame, with the time from the
// navigation's start (ms) and the game's own time from its start (ms).
export async function firstFrame(page, ms = 60000) {
  const cdp = await page.createCDPSession();
  await cdp.send('Runtime.enable');
  const result = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no first frame within ${ms} ms`)), ms);
    cdp.on('Runtime.consoleAPICalled', async (e) => {
      const text = e.args.map((a) => a.value ?? '').join(' ');
      const m = /first frame after (\d+) ms/.exec(text);
      if (!m) return;
      clearTimeout(timer);
      resolve({ at: e.timestamp, game: Number(m[1]) });
    });
  });
  const origin = await page.evaluate(() => performance.timeOrigin);
  await cdp.detach().catch(() => {});
  return { fromNavigation: Math.round(result.at - origin), fromGameStart: result.game };
}

// Where a load's time went: when each of the page's files had arrived, from
// the navigation's start (ms), as the page's resource timing says.
export async function loadSteps(page) {
  return page.evaluate(() => {
    const out = {};
    const nav = performance.getEntriesByType('navigation')[0];
    if (nav) out['index.html'] = Math.round(nav.responseEnd);
    for (const r of performance.getEntriesByType('resource')) {
      const name = new URL(r.name).pathname.split('/').pop();
      if (/^index\.|^settings\.json$/.test(name) && !(name in out)) out[name] = Math.round(r.responseEnd);
    }
    return out;
  });
}
