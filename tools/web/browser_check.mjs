// The web build in Debian's headless chromium, from a local server: the main
// page draws; in the normal mode a soldier dragged with the pointer from hole
// (3, 1) to (3, 3) stores the best score 1, which a reload keeps and cleared
// site storage forgets; sound waits for the first touch. The manifest is served with its fields; the service
// worker keeps the files, a new build replaces its cache, and with the
// server gone a reload still draws. With --cloud (a desktop build's
// zorvat-cloud) the page logs in through the account stand-in's buttons, a
// reload goes straight to the menu, and the ranking shows a row the stand-in
// holds, its token from the stand-in's relay; the rewarded video is watched
// to its reward; with --desktop-picture (the desktop build's picture of the
// chess mode, seed 7) the page's picture of that scene is compared with it.
// Screenshots go to --out. The site is served from a copy, which the check
// changes (its settings name the stand-in; a new build).
//   node tools/web/browser_check.mjs [--site DIR] [--out DIR] [--chromium PATH]
//        [--cloud PATH] [--desktop-picture PNG] [--fuzz PERCENT] [--max-pixels N]
import { spawn, execFileSync } from 'node:child_process';
import { createHash, X509Certificate } from 'node:crypto';
import { appendFileSync, cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import { tmpdir } from 'node:os';
import zlib from 'node:zlib';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { countTransfers, firstFrame, startServer as serveSite } from './page_probe.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const opts = { site: path.join(here, '..', '..', 'build-web', 'site'), out: '.',
               chromium: process.env.CHROMIUM || '', cloud: '', 'desktop-picture': '',
               // The two renderers' blending rounds apart by at most 6/255 a
               // channel (2.35 %, measured); a changed scene moves thousands of
               // pixels by far more. See the README (In a browser).
               fuzz: '3', 'max-pixels': '50' };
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

const site = mkdtempSync(path.join(tmpdir(), 'zorvat-site-'));
// With their times: a compressed copy older than its file is not sent.
cpSync(opts.site, site, { recursive: true, preserveTimestamps: true });

const { server, url } = await serveSite(site);
const origin = new URL(url).origin;

// The stand-in cloud service, answering this page's origin and handing it
// tokens; the copy's settings name it.
let cloud = null;
const cloudDir = mkdtempSync(path.join(tmpdir(), 'zorvat-cloud-'));
let cloudLog = '';
const stranger = { dir: mkdtempSync(path.join(tmpdir(), 'zorvat-cloud-')), log: '' };
async function startCloud(cloudDir = stranger.dir, log = (c) => { stranger.log += c; }) {
  const ready = path.join(cloudDir, 'ready');
  const proc = spawn(opts.cloud, ['--listen', '127.0.0.1:0', '--data-dir', cloudDir, '--ready-file', ready,
                                  '--cors-origin', origin, '--web-token'], { stdio: ['ignore', 'pipe', 'pipe'] });
  proc.stdout.on('data', log);
  proc.stderr.on('data', log);
  for (let i = 0; i < 200 && !existsSync(ready); ++i) await new Promise((r) => setTimeout(r, 50));
  if (!existsSync(ready)) throw new Error(`the stand-in did not start: ${cloudLog}`);
  const cert = readFileSync(path.join(cloudDir, 'cert.pem'));
  // Chromium trusts exactly this key (its SPKI's SHA-256), nothing more.
  const spki = createHash('sha256').update(new X509Certificate(cert).publicKey.export({ type: 'spki', format: 'der' }))
    .digest('base64');
  return { proc, url: readFileSync(ready, 'utf8').trim(), cert, spki, secret: readFileSync(path.join(cloudDir, 'app-secret'), 'utf8').trim() };
}
// One exchange with the stand-in from here, its certificate checked.
function cloudCall(method, pathAndQuery, body, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = https.request(cloud.url + pathAndQuery, { method, ca: cloud.cert,
      headers: body ? { 'Content-Type': 'application/json', ...headers } : headers }, (res) => {
      let text = '';
      res.on('data', (c) => { text += c; });
      res.on('end', () => resolve(JSON.parse(text)));
    });
    req.on('error', reject);
    req.end(body);
  });
}
if (opts.cloud) {
  cloud = await startCloud(cloudDir, (c) => { cloudLog += c; });
  // Another stand-in, with a key of its own that the browser is not told to trust.
  stranger.cloud = await startCloud();
  const settingsFile = path.join(site, 'settings.json');
  const settings = JSON.parse(readFileSync(settingsFile, 'utf8'));
  settings.cloudApiHost = cloud.url;
  settings.cloudTokenUrl = `${cloud.url}/zorvat/web-token`;
  writeFileSync(settingsFile, JSON.stringify(settings, null, 2));
  execFileSync('python3', [path.join(here, 'make_offline.py'), '--site', site]);
}
const profile = mkdtempSync(path.join(tmpdir(), 'zorvat-chromium-'));
// No background traffic: this machine's network is closed.
const args = ['--headless=new', '--no-first-run', '--disable-background-networking', '--disable-component-update',
              '--disable-sync', '--disable-quic', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
              '--autoplay-policy=no-user-gesture-required', `--user-data-dir=${profile}`];
// Chromium refuses to start as root with its sandbox on.
if (process.getuid?.() === 0) args.push('--no-sandbox');
if (cloud) args.push(`--ignore-certificate-errors-spki-list=${cloud.spki}`);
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
  let onFrame = () => {};
  async function newTab() {
    const tab = await browser.newPage();
    tab.on('console', (m) => {
      const text = m.text();
      lines.push(text);
      if (text.includes('first frame after')) onFrame(text);
    });
    tab.on('pageerror', (e) => lines.push(`page error: ${e.message}`));
    tab.on('response', (r) => { if (r.status() >= 400) lines.push(`HTTP ${r.status()} for ${r.url()}`); });
    return tab;
  }
  let page = await newTab();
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

  // A first visit from a new profile, as the browser's network events count
  // it (the service worker's included), then a reload, which the service
  // worker answers.
  const net = await countTransfers(browser);
  let frame = firstFrame(page);
  await open(() => page.goto(url, { waitUntil: 'load' }));
  console.log(`browser_check: first visit: first frame ${(await frame).fromNavigation} ms after the navigation began`);
  check(await page.evaluate(() => self.crossOriginIsolated), 'the page is cross-origin isolated (threads can share memory)');
  check(await page.evaluate(() => Promise.race([navigator.serviceWorker.ready.then(() => true),
                                                new Promise((r) => setTimeout(() => r(false), 20000))])),
        'the service worker keeps the files after the first visit');
  await sleep(500);
  const firstVisit = net.bytes();
  check(firstVisit > 0 && firstVisit <= 2.5 * 1024 * 1024,
        `a first visit transfers at most 2.5 MB (${firstVisit} bytes in ${net.requests().length} requests)`);
  net.reset();
  frame = firstFrame(page);
  await open(() => page.reload({ waitUntil: 'load' }));
  console.log(`browser_check: reload: first frame ${(await frame).fromNavigation} ms after the navigation began`);
  await sleep(500);
  check(net.bytes() === 0, `a reload transfers nothing (${net.bytes()} bytes: ${net.requests().filter((r) => r.bytes)
    .map((r) => `${r.url} ${r.bytes}`).join(', ') || 'none'})`);
  net.stop();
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

  // Sound waits for the first touch, as browsers require: in a browser
  // without this test's autoplay allowance the page's audio stays suspended
  // until a click, then runs.
  {
    const strictArgs = args.filter((a) => !a.startsWith('--autoplay-policy') && !a.startsWith('--user-data-dir'));
    strictArgs.push(`--user-data-dir=${mkdtempSync(path.join(tmpdir(), 'zorvat-chromium-'))}`);
    const strict = await puppeteer.launch({ executablePath: opts.chromium, args: strictArgs, headless: true,
                                            defaultViewport: { width: 540, height: 960, deviceScaleFactor: 1 } });
    try {
      const tab = await strict.newPage();
      // Puppeteer's evaluate counts as a user gesture: these reads must not.
      const cdpTab = await tab.createCDPSession();
      const read = async (expression) =>
        (await cdpTab.send('Runtime.evaluate', { expression, returnByValue: true, userGesture: false })).result.value;
      await tab.goto(`${url}?scene=NormalModeScene&seed=7`, { waitUntil: 'load' });
      const drawnYet = () => read("(() => { try { return Module.ccall('zorvat_frames_drawn', 'number', [], []) > 0; } catch { return false; } })()");
      for (let i = 0; i < 200 && !(await drawnYet()); ++i) await sleep(50);
      const audio = () => read("Module.SDL2?.audioContext?.state ?? 'no device'");
      await sleep(500);
      const before = await audio();
      const piece = hole(3, 1);
      await tab.mouse.click(piece.x, piece.y);
      let after = await audio();
      for (let i = 0; i < 60 && after !== 'running'; ++i) { await sleep(50); after = await audio(); }
      check(before !== 'running' && after === 'running', `audio waits for the first touch (${before}, then ${after})`);
    } finally {
      await strict.close();
    }
  }

  // A game that cannot load says so on the page, and the loading line
  // does not come back over it.
  {
    const broken = mkdtempSync(path.join(tmpdir(), 'zorvat-site-'));
    cpSync(site, broken, { recursive: true, preserveTimestamps: true });
    writeFileSync(path.join(broken, 'index.wasm'), readFileSync(path.join(site, 'index.wasm')).subarray(0, 1000));
    for (const z of ['index.wasm.br', 'index.wasm.gz']) rmSync(path.join(broken, z), { force: true });
    const { server: brokenServer, url: brokenUrl } = await serveSite(broken);
    const tab = await browser.newPage();
    try {
      const said = [];
      tab.on('console', (m) => said.push(m.text()));
      await tab.goto(brokenUrl, { waitUntil: 'load' });
      await sleep(2500);  // past the loading line's 1.5 s
      const status = await tab.evaluate(() => document.getElementById('status').textContent);
      check(status === '出错了，请刷新页面' && said.some((l) => l.includes('the game could not be loaded')),
            `a module that does not compile: one error line and 出错了，请刷新页面 (${status})`);
    } finally {
      await tab.close();
      brokenServer.removeAllListeners('exit');
      brokenServer.kill();
      rmSync(broken, { recursive: true, force: true });
    }
  }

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

  const shown = (p) => page.evaluate((p) => Module.ccall('zorvat_shown', 'number', ['string'], [p]), p);
  const label = (p) => page.evaluate((p) => Module.ccall('zorvat_label_text', 'string', ['string'], [p]), p);
  async function waitFor(test, what, ms = 10000) {
    for (const t0 = Date.now(); Date.now() - t0 < ms; await sleep(100)) if (await test()) return;
    throw new Error(`${what}: not within ${ms} ms`);
  }
  const click = async (x, y) => { await page.mouse.click(x, y); await sleep(200); };
  const since = () => lines.length;
  // Waits for a page log line holding `text` after line `from`; its index.
  async function logLine(text, from, ms = 5000) {
    let at = -1;
    await waitFor(async () => (at = lines.findIndex((l, i) => i >= from && l.includes(text))) >= 0, `log line "${text}"`, ms);
    return at;
  }

  // A shared 棋谱 opened by its link: the replay with its step counter, and
  // 前进 steps it; a damaged code is refused with one line and starts the
  // game as usual; what is not a code at all never reaches the game.
  {
    const code = 'BDK8LSbOyHZLMO8DkhT8k';  // an endless game of two steps
    await open(() => page.goto(`${url}?replay=${code}`, { waitUntil: 'load' }));
    await waitFor(async () => await shown('Canvas/ReplayCounter') === 1, 'a ?replay= link opens the replay');
    check(await label('Canvas/ReplayCounter') === '第 0 / 2 步', 'the replay starts at its opening of 2 steps');
    check(await shown('Canvas/RestartButton') === 0, 'the replay has no 重新开始');
    await click(445, 836);  // 前进
    check(await label('Canvas/ReplayCounter') === '第 1 / 2 步', '前进 shows the first step');
    await page.screenshot({ path: path.join(opts.out, 'web-replay.png') });
    // 复制棋谱码 puts the code on the page's clipboard, and says so only once
    // the browser has taken it.
    await browser.defaultBrowserContext().overridePermissions(new URL(url).origin,
                                                             ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    await click(400, 915);  // 复制棋谱码
    await waitFor(async () => await label('Canvas/TucaoPanel/TucaoText') !== '棋谱回放：可后退、前进或播放，也可从任一步续下',
                  'the copy is answered');
    check(await label('Canvas/TucaoPanel/TucaoText') === '已复制棋谱码' &&
          await page.evaluate(() => navigator.clipboard.readText()) === code,
          '复制棋谱码 puts the code on the clipboard and says 已复制棋谱码');
    const from = since();
    await open(() => page.goto(`${url}?replay=B1AAAAAAAAAA`, { waitUntil: 'load' }));
    await logLine('the code is refused', from);
    check(await shown('Canvas/ReplayCounter') === 0, 'a damaged code shows no replay');
    const before = since();
    await open(() => page.goto(`${url}?replay=${encodeURIComponent('B1 --scene x')}`, { waitUntil: 'load' }));
    check(!lines.slice(before).some((l) => l.includes('--replay') || l.includes('unknown scene')),
          'a replay parameter with other characters is not passed on');
  }

  if (cloud) {
    // The account stand-in: asked once, through its own buttons, and
    // remembered in the browser's storage.
    await clearStorage();
    await open(() => page.goto(url, { waitUntil: 'load' }));
    await waitFor(async () => await shown('Canvas/LoginWindow') === 1, 'a new profile shows the login window');
    check(await shown('Canvas/MenuButtons') === 0, 'a new profile shows the login window, not the menu');
    await click(135, 662);  // 我已阅读并同意
    await click(270, 560);  // 登录
    await waitFor(async () => await shown('AccountAuthOverlay') === 1, 'the platform asks to authorise');
    await page.screenshot({ path: path.join(opts.out, 'web-login-authorize.png') });
    await click(270, 825);  // 授权登录
    await waitFor(async () => await shown('Canvas/MenuButtons') === 1, 'the menu after 授权登录');
    check(await shown('AccountAuthOverlay') === 0 && await shown('Canvas/LoginWindow') === 0,
          'authorised: the sheet and the login window are gone, the menu shows');
    await stored();
    const record = JSON.parse(await page.evaluate(() => FS.readFile('/zorvat/account.json', { encoding: 'utf8' })));
    check(/^[0-9a-f]{24}$/.test(record.objectId) && record.loggedIn === true && record.nickname === '玩家',
          `the account is remembered (${record.objectId}, ${record.nickname})`);
    await open(() => page.reload({ waitUntil: 'load' }));
    await waitFor(async () => await shown('Canvas/MenuButtons') === 1, 'after a reload, the menu');
    check(await shown('Canvas/LoginWindow') === 0 && await shown('AccountAuthOverlay') === 0,
          'a reload goes straight to the menu buttons');
    await page.screenshot({ path: path.join(opts.out, 'web-menu-logged-in.png') });

    // The ranking: a row the stand-in holds, read with a token of its relay.
    const tok = await cloudCall('GET', `/cgi-bin/token?grant_type=client_credential&appid=zorvat-local&secret=${cloud.secret}`);
    const add = await cloudCall('POST', `/tcb/databaseadd?access_token=${tok.access_token}`, JSON.stringify({
      env: 'zorvat-local-env',
      query: 'db.collection("zorvat_ranking_list").add({data:[{userid:"w1",nickname:"Web玩家",score:321,time:"2026-01-02 10:00:00"}]})' }));
    check(add.errmsg === 'ok', `the stand-in holds a ranking row (${JSON.stringify(add)})`);
    await click(363, 796);  // 排行榜
    await waitFor(async () => await label('Canvas/ListPanel/Row1/Nickname') === 'Web玩家', 'the ranking shows the row', 15000);
    check(await label('Canvas/ListPanel/Row1/Score') === '321', 'the ranking shows the row from the stand-in (Web玩家, 321)');
    await page.screenshot({ path: path.join(opts.out, 'web-ranking.png') });
    check(/^GET \/zorvat\/web-token 200$/m.test(cloudLog), 'the page took its token from the relay');
    const pageAsked = cloudLog.split('\n').filter((l) => l.startsWith('GET /cgi-bin/token')).length;
    check(pageAsked === 1, `the only token request with the secret was this check's own (${pageAsked})`);
    // The relay shares its token with every page: the one this page holds.
    const shared = await cloudCall('GET', '/zorvat/web-token', undefined, { Origin: origin });
    const gameLog = await page.evaluate(() => FS.readFile('/zorvat/zorvat.log', { encoding: 'utf8' }));
    const leaks = [shared.access_token, tok.access_token, cloud.secret].filter(
      (t) => !t || gameLog.includes(t) || lines.some((l) => l.includes(t)));
    check(shared.access_token?.length >= 64 && leaks.length === 0,
          'neither the page\'s token nor the check\'s nor the secret is in the game\'s log or the console');
    // TLS stays verified: the stand-in's own key is trusted, another's is not.
    const reach = (u) => page.evaluate(async (u) => {
      try { return (await fetch(`${u}/zorvat/web-token`)).status; } catch { return 'refused'; }
    }, u);
    const [own, other] = [await reach(cloud.url), await reach(stranger.cloud.url)];
    check(own === 200 && other === 'refused',
          `the page reaches the stand-in (${own}) and refuses a certificate of another key (${other})`);

    // Cleared site storage forgets the account: the login window again.
    await clearStorage();
    await open(() => page.goto(url, { waitUntil: 'load' }));
    await waitFor(async () => await shown('Canvas/LoginWindow') === 1, 'cleared storage: the login window');
    check(await shown('Canvas/MenuButtons') === 0, 'cleared site storage asks for the login again');

    // The rewarded video, as on the desktop: both tokens used, the video
    // shown, skipped after five seconds, closed, and a token back in slot 0.
    await open(() => page.goto(`${url}?scene=EndlessModeScene&seed=11`, { waitUntil: 'load' }));
    const slot = { x: 78, y: 237 };
    for (const to of [hole(3, 1), hole(3, 5)]) {
      await page.mouse.move(slot.x, slot.y);
      await page.mouse.down();
      for (let i = 1; i <= 8; ++i) {
        await page.mouse.move(slot.x + ((to.x - slot.x) * i) / 8, slot.y + ((to.y - slot.y) * i) / 8);
        await sleep(40);
      }
      await page.mouse.up();
      await sleep(400);
    }
    await sleep(1200);
    const redInSlot0 = (file) => Number(execFileSync('sh', ['-c',
      `convert "${file}" -crop 44x58+56+208 +repage -depth 8 txt:- | ` +
      `awk -F'[(),]' 'NR > 1 && $3 > 150 && $4 < 90 && $5 < 90 { n++ } END { print n + 0 }'`]).toString());
    const usedShot = path.join(opts.out, 'web-ad-used.png');
    await page.screenshot({ path: usedShot });
    check(redInSlot0(usedShot) < 50, 'endless mode: both tokens used, slot 0 empty');
    const from = since();
    await click(160, 237);  // the ad control
    const shownAt = await logLine('rewardVideoAd show  on main thread: True', from);
    const t0 = Date.now();
    await sleep(500);
    await page.screenshot({ path: path.join(opts.out, 'web-ad-video.png') });
    check(await shown('AdStandInVideo') === 1, 'the stand-in\'s video plays in the page');
    await click(474, 38);
    check(!lines.slice(from).some((l) => l.includes('rewardVideoAd skip')), 'no skip before the fifth second');
    await sleep(Math.max(0, 5300 - (Date.now() - t0)));
    await click(474, 38);
    const skipAt = await logLine('rewardVideoAd skip  on main thread: True', from);
    await sleep(300);
    await click(474, 38);
    const closeAt = await logLine('rewardVideoAd close  on main thread: True', from);
    const rewardAt = await logLine('OnRewardArrived verify:', from);
    check(shownAt < skipAt && skipAt < rewardAt && rewardAt < closeAt, 'show, skip, reward, close, in that order');
    await sleep(600);
    const rewardShot = path.join(opts.out, 'web-ad-rewarded.png');
    await page.screenshot({ path: rewardShot });
    const red = redInSlot0(rewardShot);
    check(await shown('AdStandInVideo') === 0 && red > 600, `the video closed and a token is back in slot 0 (${red} red px)`);
  } else {
    console.log('browser_check: skipped: account, ranking and video checks (no --cloud)');
  }

  if (opts['desktop-picture']) {
    // The same scene and seed as the desktop's picture, from the canvas at its own size.
    await open(() => page.goto(`${url}?scene=ChessModeScene&seed=7`, { waitUntil: 'load' }));
    await sleep(1500);
    const box = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      const r = c.getBoundingClientRect();
      return { w: c.width, h: c.height, x: r.x, y: r.y, cw: r.width, ch: r.height };
    });
    check(box.w === 540 && box.h === 960 && box.cw === 540 && box.ch === 960, `the canvas is 540 x 960 (${box.w} x ${box.h})`);
    const webShot = path.join(opts.out, 'web-chess-seed7.png');
    await page.screenshot({ path: webShot, clip: { x: box.x, y: box.y, width: 540, height: 960 } });
    let out = '';
    try {
      execFileSync('compare', ['-metric', 'AE', '-fuzz', `${opts.fuzz}%`, opts['desktop-picture'], webShot,
                               path.join(opts.out, 'web-vs-desktop.png')], { stdio: ['ignore', 'ignore', 'pipe'] });
      out = '0';
    } catch (e) {
      out = e.stderr?.toString() || '';
      if (e.status !== 1) throw new Error(`compare failed: ${out}`);
    }
    const differ = Math.round(Number(out.trim().split(/\s/)[0]));
    check(Number.isFinite(differ) && differ <= Number(opts['max-pixels']),
          `the page's chess mode (seed 7) is the desktop's picture: ${differ} of 518400 pixels differ by more than ${opts.fuzz}% (at most ${opts['max-pixels']})`);
  } else {
    console.log('browser_check: skipped: the picture beside the desktop\'s (no --desktop-picture)');
  }

  // As a phone: the page turned and resized. After each size the canvas is
  // the page at the device's density, the whole 540 x 960 screen shows
  // fitted and centred, the same picture as before the turn (not cut, not
  // stretched), the margins show the backdrop rather than flat bars, and a
  // touch drag lands on the hole under the finger.
  {
    const phone = await newTab();
    const sizes = [{ width: 360, height: 780, deviceScaleFactor: 3 }, { width: 780, height: 360, deviceScaleFactor: 3 },
                   { width: 360, height: 780, deviceScaleFactor: 3 }, { width: 412, height: 915, deviceScaleFactor: 2.625 }];
    // Four captures in a row of the normal mode: the best score counts them.
    const moves = [[[3, 1], [3, 3]], [[1, 2], [3, 2]], [[2, 4], [2, 2]], [[3, 3], [3, 1]]];
    const fit = (v) => {
      const s = Math.min(v.width / 540, v.height / 960);
      return { s, x: (v.width - 540 * s) / 2, y: (v.height - 960 * s) / 2 };
    };
    const at = (v, p) => { const f = fit(v); return { x: f.x + p.x * f.s, y: f.y + p.y * f.s }; };
    // The screen's part of a screenshot, at 540 x 960.
    const screenOf = (shot, v, out) => {
      const f = fit(v), d = v.deviceScaleFactor;
      execFileSync('convert', [shot, '-crop', `${Math.round(540 * f.s * d)}x${Math.round(960 * f.s * d)}+` +
        `${Math.round(f.x * d)}+${Math.round(f.y * d)}`, '+repage', '-resize', '540x960!', out]);
      return out;
    };
    const differing = (a, b) => {
      try {
        execFileSync('compare', ['-metric', 'AE', '-fuzz', '12%', a, b, 'null:'], { stdio: ['ignore', 'ignore', 'pipe'] });
        return 0;
      } catch (e) {
        if (e.status !== 1) throw new Error(`compare failed: ${e.stderr}`);
        return Math.round(Number(e.stderr.toString().trim().split(/\s/)[0]));
      }
    };
    // A picture drawn at another density differs at every edge (measured:
    // 3 to 6.4 % of the pixels, the most at 2.625); one cut, moved or
    // stretched differs in most of them.
    // Colours in a strip of the margins: a flat bar has one.
    const colours = (shot, geometry) => Number(execFileSync('convert', [shot, '-crop', geometry, '+repage', '-format', '%k', 'info:']).toString());
    const best = () => phone.evaluate(() => Module.ccall('zorvat_pref_int', 'number', ['string'], ['BS1']));
    await phone.setViewport({ width: 540, height: 960, deviceScaleFactor: 1 });
    // Headless chromium has no motor: the page's calls are counted instead.
    await phone.evaluateOnNewDocument(() => {
      window.zorvatBuzzes = [];
      navigator.vibrate = (ms) => { window.zorvatBuzzes.push(ms); return true; };
    });
    await clearStorage();
    frame = firstFrame(phone);
    await phone.goto(`${url}?scene=NormalModeScene&seed=7`, { waitUntil: 'load' });
    await frame;
    await sleep(800);
    let before = path.join(opts.out, 'web-phone-0-reference.png');
    await phone.screenshot({ path: before });
    for (const [i, size] of sizes.entries()) {
      const v = { ...size, isMobile: true, hasTouch: true };
      await phone.setViewport(v);
      await sleep(800);
      const canvas = await phone.evaluate(() => {
        const c = document.getElementById('canvas');
        return { w: c.width, h: c.height, cw: c.clientWidth, ch: c.clientHeight, dpr: devicePixelRatio };
      });
      check(canvas.cw === v.width && canvas.ch === v.height && Math.abs(canvas.w - v.width * v.deviceScaleFactor) <= 1 &&
            Math.abs(canvas.h - v.height * v.deviceScaleFactor) <= 1,
            `${v.width} x ${v.height} at ${v.deviceScaleFactor}: the canvas is the page at its density (${canvas.w} x ${canvas.h})`);
      const shot = path.join(opts.out, `web-phone-${i + 1}-${v.width}x${v.height}.png`);
      await phone.screenshot({ path: shot });
      const a = screenOf(shot, v, path.join(opts.out, `web-phone-${i + 1}-screen.png`));
      const b = i === 0 ? before : screenOf(before, sizes[i - 1], path.join(opts.out, `web-phone-${i}-after.png`));
      const n = differing(a, b);
      check(n <= 51840, `${v.width} x ${v.height}: the whole screen, centred and unstretched, is the picture before the turn ` +
                       `(${n} of 518400 pixels differ by more than 12 %)`);
      const f = fit(v), d = v.deviceScaleFactor;
      const strip = f.x >= f.y ? `${Math.floor(f.x * d) - 2}x${Math.round(v.height * d)}+0+0`
                               : `${Math.round(v.width * d)}x${Math.floor(f.y * d) - 2}+0+0`;
      const k = colours(shot, strip);
      check(k > 50, `${v.width} x ${v.height}: the margins continue the backdrop (${k} colours in them)`);
      // The drag, by touch, through the same fit.
      const [from, to] = moves[i].map(([x, y]) => at(v, hole(x, y)));
      await phone.touchscreen.touchStart(from.x, from.y);
      for (let j = 1; j <= 8; ++j) {
        await phone.touchscreen.touchMove(from.x + ((to.x - from.x) * j) / 8, from.y + ((to.y - from.y) * j) / 8);
        await sleep(30);
      }
      await phone.touchscreen.touchEnd();
      await sleep(1600);
      check(await best() === i + 1, `${v.width} x ${v.height}: the drag from (${moves[i][0]}) to (${moves[i][1]}) lands (best score ${i + 1})`);
      const buzzes = await phone.evaluate(() => window.zorvatBuzzes);
      check(buzzes.length === i + 1 && buzzes.every((ms) => ms > 0 && ms <= 50),
            `${v.width} x ${v.height}: each capture buzzes the phone briefly (${buzzes.join(', ')} ms)`);
      before = path.join(opts.out, `web-phone-${i + 1}-after-drag.png`);
      await phone.screenshot({ path: before });
    }
    // A touch in the margins is no touch (the last size has margins above
    // and below); one on the screen is.
    {
      const v = sizes[sizes.length - 1], f = fit(v);
      const held = async (y) => {
        await phone.touchscreen.touchStart(v.width / 2, y);
        await sleep(150);
        const h = await phone.evaluate(() => Module.ccall('zorvat_pointer_held', 'number', [], []));
        await phone.touchscreen.touchEnd();
        await sleep(150);
        return h;
      };
      const margin = await held(f.y / 2), screen = await held(f.y + 20);
      check(margin === 0 && screen === 1, `a touch in the margins does nothing (held: ${margin} in the margin, ${screen} on the screen)`);
    }

    // The browser's back is the game's Escape: it closes the settings panel,
    // then goes back a screen, and on the main menu it leaves the page.
    const panel = 'Canvas/SetController/SetPanel';
    const shownHere = (p) => phone.evaluate((p) => Module.ccall('zorvat_shown', 'number', ['string'], [p]), p);
    const v = sizes[sizes.length - 1];
    const set = at(v, { x: 500, y: 40 });
    await phone.touchscreen.tap(set.x, set.y);
    await waitFor(async () => await shownHere(panel) === 1, 'the settings panel opens at 设');
    const inGame = phone.url();
    await phone.goBack({ timeout: 2000 }).catch(() => {});
    await waitFor(async () => await shownHere(panel) === 0, 'back closes the settings panel');
    check(phone.url() === inGame && await shownHere('GameController') === 1, 'back closed the settings panel, the game stays');
    await phone.goBack({ timeout: 2000 }).catch(() => {});
    await waitFor(async () => await shownHere('Canvas/MenuButtons') === 1 || await shownHere('Canvas/LoginWindow') === 1,
                  'a second back goes to the main menu');
    check(await shownHere('GameController') === 0, 'a second back leaves the game for the main menu');
    await phone.close();
  }

  // What the server sends: the title in the page's first lines, before any
  // script; each file in the coding the browser accepts, brotli first, the
  // same bytes once decoded; a file the browser holds, as a bodiless 304.
  {
    const get = (name, headers) => new Promise((resolve, reject) => {
      http.get(new URL(name, url), { headers }, (res) => {
        const chunks = [];
        res.on('data', (c) => chunks.push(c));
        res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
      }).on('error', reject);
    });
    const page0 = (await get('index.html', {})).body.toString();
    check(/^<!doctype html>\s*<html[^>]*>\s*<head>\s*<meta charset="utf-8">\s*<title>Zorvat<\/title>/i.test(page0),
          'the title is Zorvat from the page\'s first lines');
    const plain = await get('index.wasm', { 'Accept-Encoding': 'identity' });
    const cases = [['br, gzip', 'br', (b) => zlib.brotliDecompressSync(b)], ['gzip, deflate', 'gzip', (b) => zlib.gunzipSync(b)],
                   ['identity', undefined, (b) => b], ['br;q=0, gzip', 'gzip', (b) => zlib.gunzipSync(b)]];
    for (const [accept, coding, decode] of cases) {
      const r = await get('index.wasm', { 'Accept-Encoding': accept });
      check(r.status === 200 && r.headers['content-encoding'] === coding && r.headers['content-type'] === 'application/wasm' &&
            /accept-encoding/i.test(r.headers.vary || '') && decode(r.body).equals(plain.body),
            `Accept-Encoding "${accept}": index.wasm comes as ${coding || 'itself'} (${r.body.length} of ${plain.body.length} bytes)`);
    }
    const again = await get('index.wasm', { 'Accept-Encoding': 'br', 'If-None-Match': (await get('index.wasm', { 'Accept-Encoding': 'br' })).headers.etag });
    check(again.status === 304 && again.body.length === 0, `a file the browser holds comes back as a bodiless 304 (${again.status})`);
  }

  // The manifest, as the page links it.
  const manifestUrl = await page.evaluate(() => document.querySelector('link[rel="manifest"]')?.href);
  check(!!manifestUrl, 'the page links a manifest');
  const mres = await fetch(manifestUrl);
  check(mres.ok && mres.headers.get('content-type') === 'application/manifest+json',
        `the manifest is served as application/manifest+json (HTTP ${mres.status}, ${mres.headers.get('content-type')})`);
  const manifest = JSON.parse(await mres.text());
  const expected = { name: 'Zorvat', display: 'standalone', orientation: 'portrait',
                     theme_color: '#2b1d14', background_color: '#16100c' };
  for (const [key, value] of Object.entries(expected)) {
    check(manifest[key] === value, `manifest: ${key} is ${JSON.stringify(value)} (${JSON.stringify(manifest[key])})`);
  }
  check(new URL(manifest.start_url, manifestUrl).href === new URL('./', url).href,
        `manifest: start_url ${JSON.stringify(manifest.start_url)} is the page`);
  // Each icon listed is a PNG of the size it claims; a build with no icon tool lists none.
  check(Array.isArray(manifest.icons), `manifest: icons is a list (${manifest.icons?.length} icons)`);
  for (const icon of manifest.icons) {
    const r = await fetch(new URL(icon.src, manifestUrl));
    const b = Buffer.from(await r.arrayBuffer());
    const ok = r.ok && b.length > 24 && b.toString('latin1', 1, 4) === 'PNG' &&
               `${b.readUInt32BE(16)}x${b.readUInt32BE(20)}` === icon.sizes;
    check(ok, `manifest: icon ${icon.src} is a ${icon.sizes} PNG`);
  }

  // The service worker: active, its cache named by the build's version and
  // holding every file the page needs.
  const version = (site) => /const VERSION = '([0-9a-f]+)'/.exec(readFileSync(path.join(site, 'sw.js'), 'utf8'))[1];
  async function offlineState() {
    return page.evaluate(async () => {
      const reg = await Promise.race([navigator.serviceWorker.ready,
                                      new Promise((r) => setTimeout(() => r(null), 20000))]);
      const keys = await caches.keys();
      const cached = keys.length ? (await (await caches.open(keys[0])).keys()).map((r) => r.url) : [];
      return { state: reg?.active?.state, keys, cached, controlled: !!navigator.serviceWorker.controller };
    });
  }
  let sw = await offlineState();
  check(sw.state === 'activated', `the service worker is active (${sw.state})`);
  const files = ['index.html', 'settings.json', 'index.js', 'index.wasm', 'index.data', 'index.worker.js', 'manifest.webmanifest',
                 ...manifest.icons.map((i) => i.src)];
  const v1 = version(site);
  check(sw.keys.length === 1 && sw.keys[0] === `zorvat-${v1}`, `one cache, of this build (${sw.keys.join(', ')})`);
  const missing = files.filter((f) => !sw.cached.includes(new URL(f, url).href));
  check(missing.length === 0 && sw.cached.length === files.length,
        `the cache holds the page's ${files.length} files (${sw.cached.length} kept${missing.length ? `, missing ${missing}` : ''})`);

  // A new build (here: a changed page) is a new version; once no page runs
  // the old one, its cache replaces the old.
  appendFileSync(path.join(site, 'index.html'), '<!-- a new build -->\n');
  execFileSync('python3', [path.join(here, 'make_offline.py'), '--site', site]);
  const v2 = version(site);
  check(v2 !== v1, `a changed file makes a new version (${v1} -> ${v2})`);
  const waiting = await page.evaluate(async () => {
    const reg = await navigator.serviceWorker.getRegistration();
    await reg.update();
    // The worker may show as waiting a moment before its state says installed.
    for (let i = 0; i < 400 && reg.waiting?.state !== 'installed' && (reg.installing || reg.waiting); ++i) {
      await new Promise((r) => setTimeout(r, 50));
    }
    return reg.waiting?.state;
  });
  check(waiting === 'installed', `the new version installs and waits for the old one's page to go (${waiting})`);
  // A closed tab is no page of the old version any more (one navigated away
  // may still be kept for the back button); the new version takes over a
  // moment after the last one closes, so a tab opened too soon gets the old.
  const current = () => sw.keys.length === 1 && sw.keys[0] === `zorvat-${v2}`;
  for (let attempt = 0; attempt < 5 && !current(); ++attempt) {
    const blank = await newTab();
    await page.close();
    page = blank;
    await sleep(500 * (attempt + 1));
    await open(() => page.goto(url, { waitUntil: 'load' }));
    for (let i = 0; i < 20 && !current(); ++i) {
      sw = await offlineState();
      await sleep(100);
    }
  }
  check(sw.keys.length === 1 && sw.keys[0] === `zorvat-${v2}`, `the new version's cache replaced the old (${sw.keys.join(', ')})`);
  check(sw.controlled, 'the page is served by the service worker');

  // Offline: the browser's network off and the server gone.
  server.removeAllListeners('exit');
  server.kill();
  await new Promise((r) => server.once('exit', r));
  await page.setOfflineMode(true);
  await open(() => page.reload({ waitUntil: 'load' }));
  check(await page.evaluate(() => self.crossOriginIsolated), 'offline, the page is still cross-origin isolated');
  // open() above throws when no first frame comes.
  console.log('browser_check: ok: offline, a reload draws the first frame');
  await page.screenshot({ path: path.join(opts.out, 'web-offline.png') });
  console.log(`browser_check: screenshots in ${path.resolve(opts.out)}`);
} catch (e) {
  console.error(`browser_check: FAILED: ${e.message}`);
  failed = true;
} finally {
  if (failed) for (const l of lines) console.log(`  page: ${l}`);
  if (browser) await browser.close();
  server.removeAllListeners('exit');
  server.kill();
  if (cloud) {
    if (failed) console.log(`  stand-in: ${cloudLog.trim().split('\n').join('\n  stand-in: ')}`);
    cloud.proc.kill();
  }
  stranger.cloud?.proc.kill();
  rmSync(cloudDir, { recursive: true, force: true });
  rmSync(stranger.dir, { recursive: true, force: true });
  rmSync(profile, { recursive: true, force: true });
  rmSync(site, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
