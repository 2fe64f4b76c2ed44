#!/usr/bin/env node
// The pages of `tmomview --html` in a real browser: headless Chromium driven by
// puppeteer-core.
//
//   check_pages.js examples --bin DIR --source DIR --out DIR [--screenshot FILE.png]
//       every example answer file through its generator, tmomview --html on each
//       model it writes (and on a mesh of every patch kind on a curved surface),
//       and each page in the browser: it loads with no console error and no request
//       leaving the file; ready comes; the parts are listed; a pick at the projected
//       point of a known part returns it, one on the background returns null, a
//       hidden part is no longer picked; every view preset is taken; the drawing is
//       not blank.  --screenshot saves the page of sundrel's helix there.
//   check_pages.js large --bin DIR --source DIR --out DIR
//       the same for the 9,999-element array of bench/cases.sh, which must be ready
//       within 10 s of the start of loading.
//
// Chromium is the one named by TMOM_CHROMIUM, else `chromium` (or chromium-browser)
// on PATH; without one the test is skipped (exit 77) with a line saying so.
// puppeteer-core is installed with npm (tests/browser/package-lock.json) into
// <out>/node_modules when it is not there.  Prints "N passed, N failed".
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync, spawnSync } = require('child_process');

const SKIP = 77;
let passed = 0;
const failed = [];
function check(ok, what) {
  if (ok) { passed++; return true; }
  failed.push(what);
  console.log('FAIL: ' + what);
  return false;
}

function args() {
  const a = { what: process.argv[2] };
  for (let i = 3; i < process.argv.length; i += 2) a[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
  for (const k of ['bin', 'source', 'out']) {
    if (!a[k]) throw new Error('missing --' + k);
    a[k] = path.resolve(a[k]);
  }
  return a;
}

function findChromium() {
  if (process.env.TMOM_CHROMIUM) return fs.existsSync(process.env.TMOM_CHROMIUM) ? process.env.TMOM_CHROMIUM : null;
  for (const dir of (process.env.PATH || '').split(':'))
    for (const name of ['chromium', 'chromium-browser']) {
      const p = path.join(dir, name);
      try { fs.accessSync(p, fs.constants.X_OK); return p; } catch (e) { /* next */ }
    }
  return null;
}

function puppeteer(out, source) {
  try { return require('puppeteer-core'); } catch (e) { /* install it below */ }
  const where = path.join(out, 'npm');
  fs.mkdirSync(where, { recursive: true });
  for (const f of ['package.json', 'package-lock.json'])
    fs.copyFileSync(path.join(source, 'tests', 'browser', f), path.join(where, f));
  execFileSync('npm', ['ci', '--no-audit', '--no-fund', '--loglevel=error'], { cwd: where, stdio: 'inherit' });
  return require(path.join(where, 'node_modules', 'puppeteer-core'));
}

function run(cmd, argv, cwd, input) {
  return spawnSync(cmd, argv, { cwd: cwd, input: input, encoding: 'latin1', maxBuffer: 1 << 30 });
}

function copyDir(from, to) {
  fs.mkdirSync(to, { recursive: true });
  for (const f of fs.readdirSync(from)) fs.copyFileSync(path.join(from, f), path.join(to, f));
}

// The model document of a page, as the page reads it.
function pageModel(file) {
  const text = fs.readFileSync(file, 'utf8');
  const start = text.indexOf('<script id="tmomview-model" type="application/json">');
  const open = text.indexOf('>', start) + 1;
  const d = JSON.parse(text.slice(open, text.indexOf('</script>', open)));
  const f32 = (s) => { const b = Buffer.from(s, 'base64'); return new Float32Array(b.buffer, b.byteOffset, b.length / 4); };
  const u32 = (s) => { const b = Buffer.from(s, 'base64'); return new Uint32Array(b.buffer.slice(b.byteOffset, b.byteOffset + b.length)); };
  return { d: d, text: text, f32: f32, u32: u32 };
}

// A point of each kind of item with its part: the centre node of a patch (or its
// first node), the middle of a wire's first segment, a feed point.
function knownPoints(pm) {
  const d = pm.d, out = [];
  if (d.patches.count) {
    const pts = pm.f32(d.patches.points), part = pm.u32(d.patches.part), kind = Buffer.from(d.patches.kind, 'base64');
    const k = kind[0], centre = { 9: 4, 16: 5, 25: 12 }[k];
    let p;
    if (centre !== undefined) p = [pts[3 * centre], pts[3 * centre + 1], pts[3 * centre + 2]];
    else {
      p = [0, 0, 0];
      for (let n = 0; n < Math.min(k, 3); n++) for (let c = 0; c < 3; c++) p[c] += pts[3 * n + c] / Math.min(k, 3);
    }
    out.push({ kind: 'patch', part: d.parts.name[part[0]], at: p });
  }
  if (d.wires.count) {
    const pts = pm.f32(d.wires.points), part = pm.u32(d.wires.part);
    out.push({ kind: 'wire', part: d.parts.name[part[0]], at: [0, 1, 2].map((c) => (pts[c] + pts[3 + c]) / 2) });
  }
  if (d.feeds.count) {
    const pts = pm.f32(d.feeds.points), part = pm.u32(d.feeds.part);
    out.push({ kind: 'feed', part: d.parts.name[part[0]], at: [pts[0], pts[1], pts[2]] });
  }
  return out;
}

async function openPage(browser, file, label, limitMs) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1100, height: 760, deviceScaleFactor: 1 });
  const errors = [], requests = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  const url = 'file://' + file;
  page.on('request', (r) => { if (r.url() !== url && !r.url().startsWith('data:')) requests.push(r.url()); });
  const started = Date.now();
  await page.goto(url, { waitUntil: 'load', timeout: 60000 });
  let ready = true;
  try {
    await page.waitForFunction('window.tmomview && window.tmomview.ready === true', { timeout: limitMs, polling: 50 });
  } catch (e) { ready = false; }
  const ms = Date.now() - started;
  check(ready, label + ': ready within ' + limitMs + ' ms');
  return { page: page, errors: errors, requests: requests, ms: ms, ready: ready };
}

// The share of the canvas's pixels that are not the background.
async function drawnShare(page) {
  return page.evaluate(() => {
    const c = document.getElementById('canvas'), t = document.createElement('canvas');
    t.width = c.width; t.height = c.height;
    const x = t.getContext('2d');
    x.drawImage(c, 0, 0);
    const px = x.getImageData(0, 0, t.width, t.height).data;
    let n = 0;
    for (let i = 0; i < px.length; i += 4) if (Math.abs(px[i] - 251) + Math.abs(px[i + 1] - 251) + Math.abs(px[i + 2] - 252) > 24) n++;
    return n / (px.length / 4);
  });
}

// A pick at the projected point of a known item.  With few parts, only that part
// shown: the pick returns it, and nothing once it is hidden.  With many (an
// array's copies lie on the same pixels), only its kind shown: the pick returns a
// part, and another one or nothing once that part is hidden.
async function checkPick(page, label, known, view, names) {
  const kinds = { patch: 'patches', wire: 'wires', feed: 'feeds' };
  const many = names.length > 100;
  await page.evaluate('window.tmomview.setView(' + JSON.stringify(view) + ')');
  if (many) {
    await page.evaluate((keep) => { for (const k of ['patches', 'wires', 'feeds']) window.tmomview.show(k, k === keep); }, kinds[known.kind]);
  } else {
    await page.evaluate((all, keep) => { for (const n of all) window.tmomview.show(n, n === keep); }, names, known.part);
  }
  const at = await page.evaluate((p) => window.tmomview.project(p[0], p[1], p[2]), known.at);
  const pick = () => page.evaluate((x, y) => window.tmomview.pick(x, y), at.x, at.y);
  const got = await pick();
  const what = label + ': ' + view + ' pick at a ' + known.kind + ' of ' + known.part;
  if (check(many ? got !== null : got === known.part, what + ' gives ' + got)) {
    await page.evaluate((n) => window.tmomview.show(n, false), got);
    const hidden = await pick();
    check(many ? hidden !== got : hidden === null, label + ': hidden ' + got + ' is not picked (' + hidden + ')');
    await page.evaluate((n) => window.tmomview.show(n, true), got);
  }
  if (many) await page.evaluate(() => { for (const k of ['patches', 'wires', 'feeds']) window.tmomview.show(k, true); });
  else await page.evaluate((all) => { for (const n of all) window.tmomview.show(n, true); }, names);
}

// The keyboard and the mouse move the view: where a point off the model's middle
// (by different shares of its size along x, y and z) is drawn changes with each,
// and the view keys bring the same view back.
async function checkInput(page, label, modelBox) {
  if (!modelBox) return;
  const b = modelBox, size = Math.hypot(b[3] - b[0], b[4] - b[1], b[5] - b[2]) || 1;
  const at = [0.3, 0.7, 0.5].map((share, c) => (b[c] + b[c + 3]) / 2 + share * size);
  const where = () => page.evaluate((p) => window.tmomview.project(p[0], p[1], p[2]), at);
  const same = (a, b) => Math.abs(a.x - b.x) < 0.01 && Math.abs(a.y - b.y) < 0.01;
  await page.evaluate('window.tmomview.setView("iso")');
  const iso = await where();
  await page.focus('#canvas');
  const moves = [['ArrowLeft'], ['Shift+ArrowUp'], ['+'], ['-'], ['t'], ['f'], ['s']];
  for (const [key] of moves) {
    const before = await where();
    if (key.startsWith('Shift+')) {
      await page.keyboard.down('Shift');
      await page.keyboard.press(key.slice(6));
      await page.keyboard.up('Shift');
    } else {
      await page.keyboard.press(key);
    }
    check(!same(before, await where()), label + ': the key ' + key + ' moves the view');
  }
  await page.keyboard.press('i');
  check(same(iso, await where()), label + ': the key i brings the isometric view back');
  const box = await (await page.$('#canvas')).boundingBox();
  const drag = async (button, shift) => {
    const before = await where();
    if (shift) await page.keyboard.down('Shift');
    await page.mouse.move(box.x + 300, box.y + 300);
    await page.mouse.down({ button: button });
    await page.mouse.move(box.x + 340, box.y + 320, { steps: 4 });
    await page.mouse.up({ button: button });
    if (shift) await page.keyboard.up('Shift');
    return !same(before, await where());
  };
  check(await drag('left', false), label + ': a drag turns the view');
  check(await drag('right', false), label + ': a right-drag pans the view');
  check(await drag('left', true), label + ': a shift-drag pans the view');
  const before = await where();
  await page.mouse.move(box.x + 200, box.y + 200);
  await page.mouse.wheel({ deltaY: -200 });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(r)));
  check(!same(before, await where()), label + ': the wheel zooms');
  await page.keyboard.press('Escape');
}

async function checkPicks(page, pm, label) {
  const api = 'window.tmomview';
  const parts = await page.evaluate(api + '.parts');
  check(JSON.stringify(parts) === JSON.stringify(pm.d.parts.name), label + ': the parts are listed');
  const rows = await page.$$eval('#parts .row', (r) => r.length);
  check(rows > 0 || parts.length === 0, label + ': the part list has rows');
  check(await page.evaluate(api + '.pick(1, 1)') === null, label + ': a pick on the background is null');
  for (const view of ['iso', 'top', 'front', 'side', '+x+y+z', '-x-y-z'])
    check(await page.evaluate(api + '.setView(' + JSON.stringify(view) + ')') === true, label + ': view ' + view);
  check(await page.evaluate(api + '.setView("nowhere")') === false, label + ': an unknown view is refused');
  const unique = parts.filter((n, i) => parts.indexOf(n) === i);
  for (const known of knownPoints(pm))
    for (const view of ['top', 'iso']) await checkPick(page, label, known, view, unique);
  await checkInput(page, label, pm.d.box);
  const findings = await page.evaluate(api + '.findings');
  check(findings.length === pm.d.findings.length && findings.every((f) => 'file' in f && 'line' in f && 'level' in f &&
    'message' in f && 'object' in f), label + ': the findings with file, line, level, message and object');
}

async function checkPage(browser, file, label, options) {
  const pm = pageModel(file);
  check(!/<script[^>]+src=|<link[^>]+href="(?!data:)/i.test(pm.text), label + ': nothing loaded from outside the file');
  const o = await openPage(browser, file, label, options.limitMs || 10000);
  if (o.ready) {
    await checkPicks(o.page, pm, label);
    await o.page.evaluate('window.tmomview.setView("iso")');
    await o.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const share = await drawnShare(o.page);
    check(share > 0.002, label + ': the drawing is not blank (' + (100 * share).toFixed(2) + '% drawn)');
    await o.page.screenshot({ path: file.replace(/\.html$/, '.png') });
    if (options.screenshot) {
      // The picture for the README: the part of the first finding clicked at its place.
      const f = pm.d.findings.find((x) => x.box);
      if (f) {
        const b = f.box, at = await o.page.evaluate((p) => window.tmomview.project(p[0], p[1], p[2]),
          [(b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2]);
        const canvas = await (await o.page.$('#canvas')).boundingBox();
        await o.page.mouse.click(canvas.x + at.x, canvas.y + at.y);
        await o.page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      }
      await o.page.screenshot({ path: options.screenshot });
    }
  }
  check(o.errors.length === 0, label + ': no console error' + (o.errors.length ? ' (' + o.errors.join('; ') + ')' : ''));
  check(o.requests.length === 0, label + ': no request leaves the file' + (o.requests.length ? ' (' + o.requests.join(' ') + ')' : ''));
  await o.page.close();
  return o;
}

class Skip extends Error {}

function writePage(a, dir, files, page) {
  const r = run(path.join(a.bin, 'tmomview'), ['--html', page].concat(files), dir);
  if (/built without three\.js/.test(r.stderr)) throw new Skip('SKIP: this tmomview was built without three.js (scripts/setup.sh installs libjs-three)');
  check(r.status === 0 || r.status === 1, files.join(' ') + ': tmomview --html runs (' + r.stderr.trim() + ')');
  return fs.existsSync(path.join(dir, page));
}

// A mesh of one patch of every kind on the surface z = (x^2 + y^2) / 4.
function kindsMesh(dir) {
  let text = '[version]\nTICRA Mesh File, Version 1.0\n[title]\n every patch kind\n[region] 0\n 1.0  1.0  0.\n';
  const nodes = [], patches = [];
  const node = (x, y) => { nodes.push([x, y, (x * x + y * y) / 4]); return nodes.length; };
  let x0 = 0;
  for (const kind of [3, 7, 4, 9, 16, 25]) {
    let pts;
    if (kind === 3 || kind === 7) {
      const c = [[x0, 0], [x0 + 1, 0], [x0, 1]];
      pts = kind === 3 ? c : c.concat(c.map((p, i) => [(p[0] + c[(i + 1) % 3][0]) / 2, (p[1] + c[(i + 1) % 3][1]) / 2]), [[x0 + 1 / 3, 1 / 3]]);
    } else if (kind === 4) {
      pts = [[x0, 0], [x0 + 1, 0], [x0 + 1, 1], [x0, 1]];
    } else {
      const n = Math.round(Math.sqrt(kind));
      pts = [];
      for (let j = 0; j < n; j++) for (let i = 0; i < n; i++) pts.push([x0 + i / (n - 1), j / (n - 1)]);
    }
    patches.push(pts.map((p) => node(p[0], p[1])));
    x0 += 1.5;
  }
  nodes.forEach((p, i) => { text += '[node] ' + (i + 1) + '\n ' + p.map((v) => v.toExponential(7)).join(' ') + '\n'; });
  patches.forEach((p, i) => {
    text += '[patch] ' + String(i + 1).padStart(3) + '\n ' + p.length + '    0   0  0.0000  0.0000\n' +
      p.map((q) => String(q).padStart(6)).join('') + '\n';
  });
  fs.writeFileSync(path.join(dir, 'kinds.msh'), text);
}

async function examples(a, browser) {
  const work = path.join(a.out, 'examples');
  fs.rmSync(work, { recursive: true, force: true });
  for (const prog of ['brenvik', 'altrosk', 'pelvaro', 'sundrel', 'quenlot']) {
    const dir = path.join(work, prog);
    copyDir(path.join(a.source, 'examples', prog), dir);
    for (const ans of fs.readdirSync(dir).filter((f) => f.endsWith('.ans')).sort()) {
      const before = new Set(fs.readdirSync(dir));
      const r = run(path.join(a.bin, prog), [], dir, '1\n' + ans + '\n');
      check(r.status === 0, prog + ' ' + ans + ' runs');
      const made = fs.readdirSync(dir).filter((f) => !before.has(f)).sort();
      const tors = made.filter((f) => f.endsWith('.tor'));
      for (const model of tors.length ? tors : made.filter((f) => f.endsWith('.msh'))) {
        const page = model.replace(/\.[a-z]+$/, '') + '.html', label = prog + '/' + model;
        if (!writePage(a, dir, [model], page)) continue;
        const shot = prog === 'sundrel' && model === 'helix_rh_taper_cup.tor' ? a.screenshot : undefined;
        await checkPage(browser, path.join(dir, page), label, { screenshot: shot });
      }
    }
  }
  const kinds = path.join(work, 'kinds');
  fs.mkdirSync(kinds, { recursive: true });
  kindsMesh(kinds);
  if (writePage(a, kinds, ['kinds.msh'], 'kinds.html')) await checkPage(browser, path.join(kinds, 'kinds.html'), 'kinds.msh', {});
}

async function large(a, browser) {
  const work = path.join(a.out, 'large');
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  check(run(path.join(a.source, 'bench', 'cases.sh'), [work], work).status === 0, 'bench/cases.sh');
  check(run(path.join(a.bin, 'quenlot'), [], work, '1\nquenlot_large.ans\n').status === 0, 'quenlot_large runs');
  if (!writePage(a, work, ['quenlot_large.tor'], 'quenlot_large.html')) return;
  const file = path.join(work, 'quenlot_large.html');
  const o = await checkPage(browser, file, 'quenlot_large', { limitMs: 10000 });
  const pm = pageModel(file);
  const elements = 9999;
  console.log('quenlot_large: ' + fs.statSync(file).size + ' bytes, ' + Math.round(fs.statSync(file).size / elements) +
    ' bytes per element, ' + pm.d.parts.name.length + ' parts, ready after ' + o.ms + ' ms');
}

async function main() {
  const a = args();
  const chromium = findChromium();
  if (!chromium) {
    console.log('SKIP: no Chromium to run the pages in: install Debian\'s chromium (scripts/setup.sh does) or set TMOM_CHROMIUM');
    return SKIP;
  }
  fs.mkdirSync(a.out, { recursive: true });
  const pptr = puppeteer(a.out, a.source);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'tmomview-chromium-'));
  const flags = ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run', '--user-data-dir=' + profile];
  if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
  const browser = await pptr.launch({ executablePath: chromium, headless: true, args: flags, userDataDir: profile });
  try {
    if (a.what === 'large') await large(a, browser); else await examples(a, browser);
  } catch (e) {
    if (!(e instanceof Skip)) throw e;
    console.log(e.message);
    return SKIP;
  } finally {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  console.log(passed + ' passed, ' + failed.length + ' failed');
  return failed.length ? 1 : 0;
}

main().then((code) => process.exit(code), (e) => { console.log('FAIL: ' + (e && e.stack || e)); process.exit(1); });
