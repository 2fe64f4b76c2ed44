// The page of tmomview --html: draws the model of the JSON document in
// #tmomview-model with three.js and offers window.tmomview to scripts.
//
// The document: title, unit (the engineer's length unit) and unit_metres, files,
// box (lo and hi of every point drawn, metres), tables (per patch node count: the
// triangles over its nodes and the node positions along each side), parts (name,
// type as an index into types, and base64 arrays file, line and mark), patches,
// wires, feeds and rings (base64 arrays: part, kind, number, line, mark, points_of,
// points as 32-bit floats), findings (file, line, level, message, check, object,
// part, box).  Marks: 0 none, 1 warning, 2 error.
//
// window.tmomview: ready (true once the first frame is drawn), parts (the part
// names), findings ({file, line, level, message, object}), pick(x, y) (the name
// of the object drawn at a CSS pixel of the canvas, or null), show(name, visible)
// (a part by name, or a kind: patches, wires, feeds), setView(name) (iso, top,
// front, side, or an octant such as +x-y+z; the model is fitted), views (those
// names) and project(x, y, z) (the CSS pixel of a point in metres).
(function () {
  'use strict';
  const T = window.THREE;
  const api = {
    ready: false, parts: [], findings: [],
    pick: function () { return null; }, show: function () { return false; }, setView: function () { return false; },
  };
  window.tmomview = api;
  const $ = function (id) { return document.getElementById(id); };

  function fail(text) {
    const m = $('message');
    m.textContent = text;
    m.hidden = false;
    console.error('tmomview: ' + text);
  }

  // ---- the document ------------------------------------------------------------
  function bytes(s) {
    const bin = atob(s), n = bin.length, out = new Uint8Array(n);
    for (let i = 0; i < n; i++) out[i] = bin.charCodeAt(i);
    return out;
  }
  function u32(s) { const b = bytes(s); return new Uint32Array(b.buffer, 0, b.length >> 2); }
  function f32(s) { const b = bytes(s); return new Float32Array(b.buffer, 0, b.length >> 2); }
  function offsets(counts) {
    const out = new Uint32Array(counts.length + 1);
    for (let i = 0; i < counts.length; i++) out[i + 1] = out[i] + counts[i];
    return out;
  }

  function readModel(d) {
    const m = { title: d.title, unit: d.unit, unitMetres: d.unit_metres || 1, files: d.files, box: d.box, tables: d.tables };
    m.names = d.parts.name;
    m.types = d.parts.type.map(function (t) { return d.parts.types[t]; });
    m.partFile = u32(d.parts.file);
    m.partLine = u32(d.parts.line);
    m.partMark = bytes(d.parts.mark);
    const p = d.patches, w = d.wires, f = d.feeds, r = d.rings;
    m.patches = { count: p.count, part: u32(p.part), kind: bytes(p.kind), number: u32(p.number), line: u32(p.line),
      mark: bytes(p.mark), points: f32(p.points) };
    m.patches.first = offsets(m.patches.kind);
    m.wires = { count: w.count, part: u32(w.part), pointsOf: u32(w.points_of), mark: bytes(w.mark), points: f32(w.points) };
    m.wires.first = offsets(m.wires.pointsOf);
    m.feeds = { count: f.count, part: u32(f.part), number: u32(f.number), mark: bytes(f.mark), points: f32(f.points) };
    m.rings = { count: r.count, mark: bytes(r.mark), points: f32(r.points) };
    m.findings = d.findings;
    m.partKinds = new Uint8Array(m.names.length);  // bits: 1 patches, 2 wires, 4 feeds
    for (let i = 0; i < m.patches.count; i++) m.partKinds[m.patches.part[i]] |= 1;
    for (let i = 0; i < m.wires.count; i++) m.partKinds[m.wires.part[i]] |= 2;
    for (let i = 0; i < m.feeds.count; i++) m.partKinds[m.feeds.part[i]] |= 4;
    return m;
  }

  // ---- colours -------------------------------------------------------------------
  const PALETTE = ['#3b6fb6', '#2f9e8f', '#7a5bb5', '#6f8f2f', '#2b8fc9', '#a05a9c', '#4d7f5a', '#5861c4',
    '#8c7a3a', '#3f8fa0', '#905f3c', '#6a7f99'].map(function (c) { return new T.Color(c); });
  const MARK = [null, new T.Color('#ff8c00'), new T.Color('#e00000')];
  const EDGE = new T.Color('#2a3038');
  const FEED = new T.Color('#d81b60');
  const BACKGROUND = 0xfbfbfc;
  // Each part its own colour while the palette lasts; beyond, the parts of one
  // name stem (an array's copies of one scatterer) share one.
  function partColours(names) {
    const out = new Array(names.length);
    for (let i = 0; i < names.length; i++) {
      if (names.length <= PALETTE.length) { out[i] = PALETTE[i]; continue; }
      const stem = names[i].replace(/[_\d]+$/, '');
      let h = 0;
      for (let k = 0; k < stem.length; k++) h = (h * 31 + stem.charCodeAt(k)) | 0;
      out[i] = PALETTE[Math.abs(h) % PALETTE.length];
    }
    return out;
  }
  function cssColour(c) { return '#' + c.getHexString(); }

  // ---- shaders -------------------------------------------------------------------
  const PICK_FRAGMENT = [
    'varying float vPid;',
    'void main() {',
    '  float id = floor(vPid + 0.5);',
    '  float r = mod(id, 256.0); float g = mod(floor(id / 256.0), 256.0); float b = floor(id / 65536.0);',
    '  gl_FragColor = vec4(r / 255.0, g / 255.0, b / 255.0, 1.0);',
    '}'].join('\n');
  const COMMON_UNIFORMS = function () {
    return { resolution: { value: new T.Vector2(1, 1) }, pxScale: { value: 1 }, selPart: { value: -1 } };
  };
  const PATCH_VERTEX = [
    'uniform float selPart;',
    'attribute vec3 col; attribute float pid; attribute float part; attribute float vis;',
    'varying vec3 vCol; varying vec3 vN; varying float vPid;',
    'void main() {',
    '  vN = normalize(normalMatrix * normal);',
    '  vCol = part == selPart ? mix(col, vec3(1.0, 0.83, 0.2), 0.55) : col;',
    '  vPid = pid;',
    '  gl_Position = vis < 0.5 ? vec4(2.0, 2.0, 2.0, 1.0) : projectionMatrix * modelViewMatrix * vec4(position, 1.0);',
    '}'].join('\n');
  const PATCH_FRAGMENT = [
    'varying vec3 vCol; varying vec3 vN; varying float vPid;',
    'void main() { float l = 0.5 + 0.5 * abs(normalize(vN).z); gl_FragColor = vec4(vCol * l, 1.0); }'].join('\n');
  // A segment as a quad of its width in pixels: position.x is the end (0 or 1),
  // position.y the side (-1 or 1).
  const SEGMENT_VERTEX = [
    'uniform vec2 resolution; uniform float pxScale; uniform float selPart;',
    'attribute vec3 a; attribute vec3 b; attribute vec3 col; attribute float width;',
    'attribute float pid; attribute float part; attribute float vis; attribute float bias;',
    'varying vec3 vCol; varying float vPid;',
    'void main() {',
    '  vec4 pa = projectionMatrix * modelViewMatrix * vec4(a, 1.0);',
    '  vec4 pb = projectionMatrix * modelViewMatrix * vec4(b, 1.0);',
    '  vec4 p = position.x < 0.5 ? pa : pb;',
    '  vec2 hr = resolution * 0.5;',
    '  vec2 d = (pb.xy / pb.w - pa.xy / pa.w) * hr;',
    '  float len = length(d);',
    '  vec2 dir = len > 1e-6 ? d / len : vec2(1.0, 0.0);',
    '  bool sel = part == selPart;',
    '  float w = width * pxScale * (sel ? 1.7 : 1.0);',
    '  vec2 off = (vec2(-dir.y, dir.x) * position.y + dir * (position.x < 0.5 ? -0.5 : 0.5)) * 0.5 * w;',
    '  p.xy += off / hr * p.w;',
    '  p.z += bias * p.w;',
    '  gl_Position = vis < 0.5 ? vec4(2.0, 2.0, 2.0, 1.0) : p;',
    '  vCol = sel ? mix(col, vec3(1.0, 0.83, 0.2), 0.55) : col;',
    '  vPid = pid;',
    '}'].join('\n');
  const FLAT_FRAGMENT = 'varying vec3 vCol; varying float vPid; void main() { gl_FragColor = vec4(vCol, 1.0); }';
  // A point marker: shape 0 a diamond with a dark rim (a feed), 1 a ring (a mark).
  const POINT_VERTEX = [
    'uniform float pxScale; uniform float selPart;',
    'attribute vec3 col; attribute float size; attribute float pid; attribute float part; attribute float vis;',
    'attribute float shape;',
    'varying vec3 vCol; varying float vPid; varying float vShape;',
    'void main() {',
    '  vec4 p = projectionMatrix * modelViewMatrix * vec4(position, 1.0);',
    '  p.z -= 0.002 * p.w;',
    '  bool sel = part == selPart;',
    '  gl_Position = vis < 0.5 ? vec4(2.0, 2.0, 2.0, 1.0) : p;',
    '  gl_PointSize = size * pxScale * (sel ? 1.4 : 1.0);',
    '  vCol = sel ? mix(col, vec3(1.0, 0.83, 0.2), 0.55) : col; vPid = pid; vShape = shape;',
    '}'].join('\n');
  const POINT_SHAPE = [
    'varying vec3 vCol; varying float vPid; varying float vShape;',
    'bool outside(out float rim) {',
    '  vec2 c = gl_PointCoord * 2.0 - 1.0;',
    '  if (vShape < 0.5) { float d = abs(c.x) + abs(c.y); rim = d > 0.62 ? 1.0 : 0.0; return d > 1.0; }',
    '  float r = length(c); rim = 0.0; return r > 1.0 || r < 0.62;',
    '}'].join('\n');
  const POINT_FRAGMENT = POINT_SHAPE + '\nvoid main() { float rim; if (outside(rim)) discard;' +
    ' gl_FragColor = vec4(mix(vCol, vec3(0.1), rim), 1.0); }';
  const POINT_PICK = POINT_SHAPE + '\n' + PICK_FRAGMENT.replace('varying float vPid;', '')
    .replace('void main() {', 'void main() { float rim; if (outside(rim)) discard;');

  function materials(vertex, fragment, pickFragment, uniforms, extra) {
    const m = new T.ShaderMaterial(Object.assign({ uniforms: uniforms, vertexShader: vertex, fragmentShader: fragment }, extra));
    const p = new T.ShaderMaterial(Object.assign({ uniforms: uniforms, vertexShader: vertex, fragmentShader: pickFragment }, extra));
    return { draw: m, pick: p };
  }

  // ---- geometry ------------------------------------------------------------------
  // A growing list of instance values, turned into attributes at the end.
  function Columns(names) {
    this.data = {};
    for (const n in names) this.data[n] = { size: names[n], values: [] };
  }
  Columns.prototype.push = function (name) {
    const v = this.data[name].values;
    for (let i = 1; i < arguments.length; i++) v.push(arguments[i]);
  };

  // The segments as one merged geometry: four vertices of each carry its values.
  // (Instancing would hold them once, but software WebGL draws many small
  // instances far slower than one large draw.)
  function segmentObject(cols, uniforms) {
    const n = cols.data.a.values.length / 3;
    const g = new T.BufferGeometry();
    const CORNERS = [0, -1, 0, 0, 1, 0, 1, -1, 0, 1, 1, 0];
    const corner = new Float32Array(12 * n), index = new Uint32Array(6 * n);
    for (let i = 0; i < n; i++) {
      corner.set(CORNERS, 12 * i);
      const v = 4 * i;
      index[6 * i] = v; index[6 * i + 1] = v + 2; index[6 * i + 2] = v + 1;
      index[6 * i + 3] = v + 1; index[6 * i + 4] = v + 2; index[6 * i + 5] = v + 3;
    }
    g.setAttribute('position', new T.BufferAttribute(corner, 3));
    g.setIndex(new T.BufferAttribute(index, 1));
    for (const name in cols.data) {
      const c = cols.data[name], k = c.size, src = c.values, out = new Float32Array(4 * n * k);
      for (let i = 0; i < n; i++)
        for (let r = 0; r < 4; r++)
          for (let j = 0; j < k; j++) out[(4 * i + r) * k + j] = src[i * k + j];
      g.setAttribute(name, new T.BufferAttribute(out, k));
    }
    const mats = materials(SEGMENT_VERTEX, FLAT_FRAGMENT, PICK_FRAGMENT, uniforms, { side: T.DoubleSide });
    const mesh = new T.Mesh(g, mats.draw);
    mesh.frustumCulled = false;
    mesh.userData.materials = mats;
    return mesh;
  }

  function segmentColumns() {
    return new Columns({ a: 3, b: 3, col: 3, width: 1, pid: 1, part: 1, vis: 1, bias: 1 });
  }
  function pushSegment(cols, pts, i, j, colour, width, pid, part, bias) {
    cols.push('a', pts[3 * i], pts[3 * i + 1], pts[3 * i + 2]);
    cols.push('b', pts[3 * j], pts[3 * j + 1], pts[3 * j + 2]);
    cols.push('col', colour.r, colour.g, colour.b);
    cols.push('width', width);
    cols.push('pid', pid);
    cols.push('part', part);
    cols.push('vis', 1);
    cols.push('bias', bias);
  }

  // The patches, filled (smooth within each patch) and edged along their sides.
  function patchObjects(m, colours, uniforms) {
    const P = m.patches, nodes = P.first[P.count];
    const pos = P.points, normal = new Float32Array(3 * nodes), col = new Float32Array(3 * nodes);
    const pid = new Float32Array(nodes), part = new Float32Array(nodes), vis = new Float32Array(nodes).fill(1);
    const index = [], edges = segmentColumns();
    const va = new T.Vector3(), vb = new T.Vector3(), vc = new T.Vector3();
    for (let i = 0; i < P.count; i++) {
      const k = P.kind[i], f = P.first[i], table = m.tables[k], c = colours[P.part[i]];
      const tri = table.triangles;
      for (let t = 0; t < tri.length; t += 3) {
        const x = f + tri[t], y = f + tri[t + 1], z = f + tri[t + 2];
        index.push(x, y, z);
        va.fromArray(pos, 3 * x); vb.fromArray(pos, 3 * y); vc.fromArray(pos, 3 * z);
        vb.sub(va); vc.sub(va); vb.cross(vc);
        for (const n of [x, y, z]) { normal[3 * n] += vb.x; normal[3 * n + 1] += vb.y; normal[3 * n + 2] += vb.z; }
      }
      for (let n = f; n < f + k; n++) {
        col[3 * n] = c.r; col[3 * n + 1] = c.g; col[3 * n + 2] = c.b;
        pid[n] = 1 + i; part[n] = P.part[i];
      }
      const mark = P.mark[i];
      for (const side of table.sides)
        for (let s = 0; s + 1 < side.length; s++)
          pushSegment(edges, pos, f + side[s], f + side[s + 1], mark ? MARK[mark] : EDGE, mark ? 3.5 : 1.2, 1 + i, P.part[i], -0.0004);
    }
    for (let n = 0; n < nodes; n++) {
      const l = Math.hypot(normal[3 * n], normal[3 * n + 1], normal[3 * n + 2]) || 1;
      normal[3 * n] /= l; normal[3 * n + 1] /= l; normal[3 * n + 2] /= l;
    }
    const g = new T.BufferGeometry();
    g.setAttribute('position', new T.BufferAttribute(new Float32Array(pos), 3));
    g.setAttribute('normal', new T.BufferAttribute(normal, 3));
    g.setAttribute('col', new T.BufferAttribute(col, 3));
    g.setAttribute('pid', new T.BufferAttribute(pid, 1));
    g.setAttribute('part', new T.BufferAttribute(part, 1));
    g.setAttribute('vis', new T.BufferAttribute(vis, 1));
    g.setIndex(new T.BufferAttribute(new Uint32Array(index), 1));
    const mats = materials(PATCH_VERTEX, PATCH_FRAGMENT, PICK_FRAGMENT, uniforms,
      { side: T.DoubleSide, polygonOffset: true, polygonOffsetFactor: 1, polygonOffsetUnits: 1 });
    const fill = new T.Mesh(g, mats.draw);
    fill.frustumCulled = false;
    fill.userData.materials = mats;
    return { fill: fill, edges: segmentObject(edges, uniforms) };
  }

  // The wires: a line of each segment, with a wider line of the mark's colour
  // behind a wire that a finding is about.
  function wireObject(m, colours, uniforms, idBase) {
    const W = m.wires, cols = segmentColumns();
    for (let i = 0; i < W.count; i++) {
      const f = W.first[i], n = W.pointsOf[i], part = W.part[i], mark = W.mark[i];
      for (let k = f; k + 1 < f + n; k++) {
        if (mark) pushSegment(cols, W.points, k, k + 1, MARK[mark], 10, idBase + i, part, 0.0008);
        pushSegment(cols, W.points, k, k + 1, colours[part], 3.5, idBase + i, part, 0);
      }
    }
    return segmentObject(cols, uniforms);
  }

  function pointObject(points, count, fill, uniforms) {
    const g = new T.BufferGeometry();
    const cols = { col: 3, size: 1, pid: 1, part: 1, vis: 1, shape: 1 }, arrays = {};
    for (const name in cols) arrays[name] = new Float32Array(cols[name] * count);
    for (let i = 0; i < count; i++) fill(i, arrays);
    g.setAttribute('position', new T.BufferAttribute(new Float32Array(points), 3));
    for (const name in cols) g.setAttribute(name, new T.BufferAttribute(arrays[name], cols[name]));
    const mats = materials(POINT_VERTEX, POINT_FRAGMENT, POINT_PICK, uniforms, {});
    const obj = new T.Points(g, mats.draw);
    obj.frustumCulled = false;
    obj.userData.materials = mats;
    return obj;
  }

  function feedObject(m, uniforms, idBase) {
    const F = m.feeds;
    const size = F.count > 2000 ? 7 : 12;
    return pointObject(F.points, F.count, function (i, a) {
      a.col[3 * i] = FEED.r; a.col[3 * i + 1] = FEED.g; a.col[3 * i + 2] = FEED.b;
      a.size[i] = size; a.pid[i] = idBase + i; a.part[i] = F.part[i]; a.vis[i] = 1; a.shape[i] = 0;
    }, uniforms);
  }

  // The rings round the points that findings are about: the mesh nodes and wire
  // points of the scene, and the flagged feed points (which keep their colour).
  function ringObject(m, uniforms) {
    const R = m.rings, F = m.feeds, points = Array.from(R.points), marks = Array.from(R.mark);
    for (let i = 0; i < F.count; i++)
      if (F.mark[i]) {
        points.push(F.points[3 * i], F.points[3 * i + 1], F.points[3 * i + 2]);
        marks.push(F.mark[i]);
      }
    return pointObject(points, marks.length, function (i, a) {
      const c = MARK[marks[i]] || MARK[1];
      a.col[3 * i] = c.r; a.col[3 * i + 1] = c.g; a.col[3 * i + 2] = c.b;
      a.size[i] = 20; a.pid[i] = 0; a.part[i] = -2; a.vis[i] = 1; a.shape[i] = 1;
    }, uniforms);
  }

  // ---- the view ------------------------------------------------------------------
  const VIEWS = { iso: [[1, 1, 1], [0, 0, 1]], top: [[0, 0, 1], [0, 1, 0]], front: [[0, -1, 0], [0, 0, 1]],
    side: [[1, 0, 0], [0, 0, 1]] };
  for (const sx of [1, -1]) for (const sy of [1, -1]) for (const sz of [1, -1])
    VIEWS[(sx > 0 ? '+x' : '-x') + (sy > 0 ? '+y' : '-y') + (sz > 0 ? '+z' : '-z')] = [[sx, sy, sz], [0, 0, 1]];
  const VIEW_TITLES = { iso: 'isometric, from (1, 1, 1)', top: 'top: x right, y up', front: 'front: x right, z up',
    side: 'side: y right, z up' };

  function View(canvas, box) {
    this.canvas = canvas;
    this.camera = new T.OrthographicCamera(-1, 1, 1, -1, 0, 1);
    this.target = new T.Vector3();
    this.q = new T.Quaternion();
    this.half = 1;
    const lo = box ? new T.Vector3(box[0], box[1], box[2]) : new T.Vector3(-1, -1, -1);
    const hi = box ? new T.Vector3(box[3], box[4], box[5]) : new T.Vector3(1, 1, 1);
    this.box = new T.Box3(lo, hi);
    this.size = Math.max(lo.distanceTo(hi), 1e-6);
  }
  View.prototype.axes = function () {
    return { right: new T.Vector3(1, 0, 0).applyQuaternion(this.q), up: new T.Vector3(0, 1, 0).applyQuaternion(this.q),
      back: new T.Vector3(0, 0, 1).applyQuaternion(this.q) };
  };
  View.prototype.perPixel = function () { return 2 * this.half / Math.max(this.canvas.clientHeight, 1); };
  View.prototype.apply = function () {
    const w = Math.max(this.canvas.clientWidth, 1), h = Math.max(this.canvas.clientHeight, 1), aspect = w / h;
    const c = this.camera, centre = this.box.getCenter(new T.Vector3());
    c.left = -this.half * aspect; c.right = this.half * aspect; c.top = this.half; c.bottom = -this.half;
    const d = 2 * (this.size + this.target.distanceTo(centre)) + 1e-6;
    c.position.copy(this.target).addScaledVector(this.axes().back, d);
    c.quaternion.copy(this.q);
    c.near = 0; c.far = 2 * d;
    c.updateProjectionMatrix();
    c.updateMatrixWorld(true);
  };
  View.prototype.orient = function (back, up) {
    const b = new T.Vector3().fromArray(back).normalize(), u = new T.Vector3().fromArray(up);
    const r = new T.Vector3().crossVectors(u, b).normalize();
    u.crossVectors(b, r);
    this.q.setFromRotationMatrix(new T.Matrix4().makeBasis(r, u, b));
  };
  // Frames a box: its centre in the middle, all of it in the view.
  View.prototype.frame = function (box) {
    const a = this.axes(), w = Math.max(this.canvas.clientWidth, 1), h = Math.max(this.canvas.clientHeight, 1);
    let x0 = Infinity, x1 = -Infinity, y0 = Infinity, y1 = -Infinity;
    for (let i = 0; i < 8; i++) {
      const p = new T.Vector3(i & 1 ? box.max.x : box.min.x, i & 2 ? box.max.y : box.min.y, i & 4 ? box.max.z : box.min.z);
      const x = p.dot(a.right), y = p.dot(a.up);
      x0 = Math.min(x0, x); x1 = Math.max(x1, x); y0 = Math.min(y0, y); y1 = Math.max(y1, y);
    }
    box.getCenter(this.target);
    const least = this.size * 0.08;
    this.half = Math.max((y1 - y0) / 2, (x1 - x0) / 2 * h / w, least) * 1.12;
  };
  View.prototype.orbit = function (dx, dy) {
    const z = new T.Quaternion().setFromAxisAngle(new T.Vector3(0, 0, 1), -dx);
    const x = new T.Quaternion().setFromAxisAngle(new T.Vector3(1, 0, 0), -dy);
    this.q.premultiply(z).multiply(x).normalize();
  };
  View.prototype.pan = function (dxPx, dyPx) {
    const a = this.axes(), s = this.perPixel();
    this.target.addScaledVector(a.right, -dxPx * s).addScaledVector(a.up, dyPx * s);
  };
  // Zooms by a factor about a pixel of the canvas (it stays over the same point).
  View.prototype.zoom = function (factor, x, y) {
    const a = this.axes(), s = this.perPixel(), w = this.canvas.clientWidth, h = this.canvas.clientHeight;
    const p = this.target.clone().addScaledVector(a.right, (x - w / 2) * s).addScaledVector(a.up, (h / 2 - y) * s);
    this.half *= factor;
    this.target.sub(p).multiplyScalar(factor).add(p);
  };

  // ---- lists ---------------------------------------------------------------------
  // A list that makes rows only for what is in sight, for models of many parts.
  function VirtualList(el, render) {
    this.el = el; this.render = render; this.items = []; this.rowHeight = 20;
    this.spacer = document.createElement('div');
    el.appendChild(this.spacer);
    const self = this;
    el.addEventListener('scroll', function () { self.draw(); });
  }
  VirtualList.prototype.set = function (items) {
    this.items = items;
    this.spacer.style.height = items.length * this.rowHeight + 'px';
    this.draw();
  };
  VirtualList.prototype.draw = function () {
    for (const row of Array.from(this.el.querySelectorAll('.row'))) row.remove();
    const first = Math.floor(this.el.scrollTop / this.rowHeight);
    const last = Math.min(this.items.length, first + Math.ceil((this.el.clientHeight || 400) / this.rowHeight) + 2);
    for (let i = first; i < last; i++) {
      const row = this.render(this.items[i]);
      row.classList.add('row');
      row.style.top = i * this.rowHeight + 'px';
      this.el.appendChild(row);
    }
  };
  VirtualList.prototype.scrollTo = function (position) {
    const top = position * this.rowHeight;
    if (top < this.el.scrollTop || top > this.el.scrollTop + this.el.clientHeight - this.rowHeight)
      this.el.scrollTop = Math.max(0, top - this.el.clientHeight / 2);
    this.draw();
  };

  function escapeText(s) {
    return String(s).replace(/[&<>"]/g, function (c) { return { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' }[c]; });
  }
  const LEVEL = ['', 'warning', 'error'];

  // ---- the page ------------------------------------------------------------------
  function Page(m) {
    this.m = m;
    this.colours = partColours(m.names);
    this.partVisible = new Uint8Array(m.names.length).fill(1);
    this.kindVisible = { patches: true, wires: true, feeds: true };
    this.selected = -1;
    this.byName = new Map();
    for (let i = 0; i < m.names.length; i++) {
      if (!this.byName.has(m.names[i])) this.byName.set(m.names[i], []);
      this.byName.get(m.names[i]).push(i);
    }
    this.findingsOf = new Map();
    m.findings.forEach(function (f, i) {
      if (f.part < 0) return;
      if (!this.findingsOf.has(f.part)) this.findingsOf.set(f.part, []);
      this.findingsOf.get(f.part).push(i);
    }, this);
    this.idWires = 1 + m.patches.count;
    this.idFeeds = this.idWires + m.wires.count;
  }

  Page.prototype.build = function () {
    const canvas = $('canvas');
    // Smoothed edges cost software WebGL much on large models.
    const items = this.m.patches.count + this.m.wires.count + this.m.feeds.count;
    this.renderer = new T.WebGLRenderer({ canvas: canvas, antialias: items < 20000, preserveDrawingBuffer: true });
    this.renderer.setClearColor(BACKGROUND, 1);
    this.uniforms = COMMON_UNIFORMS();
    this.scene = new T.Scene();
    const m = this.m, patches = patchObjects(m, this.colours, this.uniforms);
    this.layers = { patches: [patches.fill, patches.edges], wires: [wireObject(m, this.colours, this.uniforms, this.idWires)],
      feeds: [feedObject(m, this.uniforms, this.idFeeds)] };
    this.rings = ringObject(m, this.uniforms);
    for (const k in this.layers) for (const o of this.layers[k]) this.scene.add(o);
    this.scene.add(this.rings);
    this.indexLayers();
    this.pickTarget = new T.WebGLRenderTarget(1, 1);
    this.view = new View(canvas, m.box);
    this.view.orient(VIEWS.iso[0], VIEWS.iso[1]);
    this.resize();
    this.view.frame(this.view.box);
  };

  Page.prototype.resize = function () {
    const c = this.renderer.domElement;
    this.renderer.setPixelRatio(window.devicePixelRatio || 1);
    this.renderer.setSize(c.clientWidth || 1, c.clientHeight || 1, false);
    this.request();
  };

  Page.prototype.request = function () {
    if (this.pending) return;
    this.pending = true;
    const self = this;
    requestAnimationFrame(function () { self.pending = false; self.draw(); });
  };

  Page.prototype.draw = function () {
    const r = this.renderer, ratio = r.getPixelRatio();
    this.view.apply();
    r.getDrawingBufferSize(this.uniforms.resolution.value);
    this.uniforms.pxScale.value = ratio;
    this.uniforms.selPart.value = this.selected;
    r.setRenderTarget(null);
    r.render(this.scene, this.view.camera);
    this.overlays();
    if (!api.ready) requestAnimationFrame(function () { api.ready = true; });
  };

  // The item drawn at a CSS pixel of the canvas: its id (0: none).
  Page.prototype.pickId = function (x, y) {
    const c = this.renderer.domElement, w = c.clientWidth, h = c.clientHeight;
    if (!(x >= 0 && y >= 0 && x < w && y < h)) return 0;
    const r = this.renderer, cam = this.view.camera;
    this.view.apply();
    cam.setViewOffset(w, h, Math.floor(x), Math.floor(y), 1, 1);
    this.uniforms.resolution.value.set(1, 1);
    this.uniforms.pxScale.value = 1;
    this.uniforms.selPart.value = this.selected;
    const all = [];
    this.scene.traverse(function (o) { if (o.userData.materials) { all.push(o); o.material = o.userData.materials.pick; } });
    const ringsShown = this.rings.visible;
    this.rings.visible = false;
    r.setRenderTarget(this.pickTarget);
    r.setClearColor(0x000000, 0);
    r.clear();
    r.render(this.scene, cam);
    const px = new Uint8Array(4);
    r.readRenderTargetPixels(this.pickTarget, 0, 0, 1, 1, px);
    r.setRenderTarget(null);
    r.setClearColor(BACKGROUND, 1);
    this.rings.visible = ringsShown;
    for (const o of all) o.material = o.userData.materials.draw;
    cam.clearViewOffset();
    this.request();
    return px[3] ? px[0] + 256 * px[1] + 65536 * px[2] : 0;
  };

  // What an item id stands for: its part and a line about it.
  Page.prototype.item = function (id) {
    const m = this.m;
    if (id <= 0) return null;
    if (id < this.idWires) {
      const i = id - 1, P = m.patches;
      return { part: P.part[i], text: 'patch ' + P.number[i] + ' (' + P.kind[i] + ' nodes), line ' + P.line[i] };
    }
    if (id < this.idFeeds) {
      const i = id - this.idWires;
      return { part: m.wires.part[i], text: 'wire of ' + m.wires.pointsOf[i] + ' points' };
    }
    const i = id - this.idFeeds;
    if (i >= m.feeds.count) return null;
    return { part: m.feeds.part[i], text: 'feed ' + m.feeds.number[i] + ' of ' + m.names[m.feeds.part[i]] };
  };

  // Which entries of each layer's arrays belong to each part (a counting sort by
  // part), so that showing or hiding a part touches its own entries only.
  Page.prototype.indexLayers = function () {
    const parts = this.m.names.length;
    for (const k in this.layers)
      for (const o of this.layers[k]) {
        const part = o.geometry.getAttribute('part').array, start = new Uint32Array(parts + 2);
        for (let i = 0; i < part.length; i++) start[part[i] + 2]++;
        for (let p = 0; p < parts; p++) start[p + 2] += start[p + 1];
        const order = new Uint32Array(part.length);
        for (let i = 0; i < part.length; i++) order[start[part[i] + 1]++] = i;
        o.userData.byPart = { start: start, order: order };
      }
  };

  Page.prototype.showParts = function (parts, on) {
    for (const p of parts) this.partVisible[p] = on ? 1 : 0;
    for (const k in this.layers)
      for (const o of this.layers[k]) {
        const by = o.userData.byPart, vis = o.geometry.getAttribute('vis');
        for (const p of parts)
          for (let i = by.start[p]; i < by.start[p + 1]; i++) vis.array[by.order[i]] = on ? 1 : 0;
        vis.needsUpdate = true;
      }
    this.request();
  };

  Page.prototype.showKinds = function () {
    for (const k in this.layers) for (const o of this.layers[k]) o.visible = this.kindVisible[k];
    this.feedLabels();
    this.request();
  };

  Page.prototype.select = function (part, text, frameBox) {
    this.selected = part;
    if (frameBox) this.frameBox(frameBox);
    this.showInfo(part, text);
    this.partList.draw();
    if (part >= 0) {
      const at = this.partList.items.indexOf(part);
      if (at >= 0) this.partList.scrollTo(at);
    }
    this.request();
  };

  Page.prototype.frameBox = function (b) {
    const box = new T.Box3(new T.Vector3(b[0], b[1], b[2]), new T.Vector3(b[3], b[4], b[5]));
    this.view.frame(box);
    this.request();
  };

  Page.prototype.showInfo = function (part, text) {
    const info = $('info'), m = this.m;
    if (part < 0) {
      // A finding about no part drawn (a file, an analysis object): its text alone.
      info.innerHTML = text ? '<span class="close" title="close">&#x2715;</span>' + escapeText(text) : '';
      info.hidden = !text;
      const close = info.querySelector('.close'), self = this;
      if (close) close.addEventListener('click', function () { self.select(-1); });
      return;
    }
    const file = m.files[m.partFile[part]] || '', line = m.partLine[part];
    let html = '<span class="close" title="close">&#x2715;</span><b>' + escapeText(m.names[part]) + '</b> <span class="type">' +
      escapeText(m.types[part]) + '</span><br>' + escapeText(file) + (line ? ':' + line : '');
    if (text) html += '<br>' + escapeText(text);
    const list = this.findingsOf.get(part) || [];
    if (list.length) {
      html += '<ul>';
      for (const i of list.slice(0, 50)) {
        const f = m.findings[i];
        html += '<li class="' + f.level + '">' + escapeText(f.file + ':' + f.line + ': ' + f.level + ': ' + f.message) + '</li>';
      }
      if (list.length > 50) html += '<li>and ' + (list.length - 50) + ' more</li>';
      html += '</ul>';
    } else {
      html += '<br><span class="type">no findings</span>';
    }
    info.innerHTML = html;
    info.hidden = false;
    const self = this;
    info.querySelector('.close').addEventListener('click', function () { self.select(-1); });
  };

  // ---- overlays: scale bar, axes, feed labels ----------------------------------
  Page.prototype.overlays = function () {
    const m = this.m, perPx = this.view.perPixel() / m.unitMetres;
    const want = 120 * perPx, p10 = Math.pow(10, Math.floor(Math.log10(want)));
    let nice = p10;
    for (const k of [2, 5, 10]) if (k * p10 <= want) nice = k * p10;
    $('scale-bar').style.width = nice / perPx + 'px';
    $('scale-text').textContent = Number(nice.toPrecision(6)) + ' ' + m.unit;
    const a = this.view.axes(), ctx = $('axes').getContext('2d');
    ctx.clearRect(0, 0, 96, 96);
    const axes = [['x', '#d03030', new T.Vector3(1, 0, 0)], ['y', '#20a040', new T.Vector3(0, 1, 0)],
      ['z', '#3060e0', new T.Vector3(0, 0, 1)]];
    axes.sort(function (p, q) { return p[2].dot(a.back) - q[2].dot(a.back); });
    ctx.font = 'bold 12px sans-serif';
    for (const [name, colour, e] of axes) {
      const x = 48 + 34 * e.dot(a.right), y = 48 - 34 * e.dot(a.up);
      ctx.strokeStyle = ctx.fillStyle = colour;
      ctx.lineWidth = 2.5;
      ctx.beginPath(); ctx.moveTo(48, 48); ctx.lineTo(x, y); ctx.stroke();
      ctx.fillText(name, x + (x >= 48 ? 3 : -10), y + (y >= 48 ? 10 : -3));
    }
    this.feedLabels();
  };

  Page.prototype.feedLabels = function () {
    const m = this.m, F = m.feeds, el = $('labels');
    if (F.count > 64) return;
    el.textContent = '';
    if (!this.kindVisible.feeds) return;
    const w = this.renderer.domElement.clientWidth, h = this.renderer.domElement.clientHeight, v = new T.Vector3();
    for (let i = 0; i < F.count; i++) {
      if (!this.partVisible[F.part[i]]) continue;
      v.fromArray(F.points, 3 * i).project(this.view.camera);
      const x = (v.x + 1) / 2 * w, y = (1 - v.y) / 2 * h;
      if (x < 0 || y < 0 || x > w || y > h) continue;
      const d = document.createElement('div');
      d.textContent = m.names[F.part[i]] + ' #' + F.number[i];
      d.style.left = x + 'px'; d.style.top = y + 'px';
      el.appendChild(d);
    }
  };

  // ---- the side panel and the findings -----------------------------------------
  Page.prototype.panels = function () {
    const self = this, m = this.m, views = $('views');
    for (const name in VIEWS) {
      const b = document.createElement('button');
      b.textContent = name;
      b.title = VIEW_TITLES[name] || 'from the octant ' + name;
      b.addEventListener('click', function () { self.setView(name); });
      views.appendChild(b);
    }
    const fit = document.createElement('button');
    fit.textContent = 'fit';
    fit.title = 'the whole model in the view (key 0)';
    fit.addEventListener('click', function () { self.view.frame(self.view.box); self.request(); });
    views.appendChild(fit);
    const counts = { patches: m.patches.count, wires: m.wires.count, feeds: m.feeds.count };
    for (const k in counts) {
      if (!counts[k]) continue;
      const label = document.createElement('label'), box = document.createElement('input');
      box.type = 'checkbox'; box.checked = true; box.dataset.kind = k;
      box.addEventListener('change', function () { self.kindVisible[k] = box.checked; self.showKinds(); });
      label.appendChild(box);
      label.appendChild(document.createTextNode(' ' + k + ' (' + counts[k] + ')'));
      $('kinds').appendChild(label);
    }
    this.partList = new VirtualList($('parts'), function (p) { return self.partRow(p); });
    const all = [];
    for (let i = 0; i < m.names.length; i++) all.push(i);
    this.partList.set(all);
    $('filter').addEventListener('input', function () {
      const text = this.value.toLowerCase();
      self.partList.set(text ? all.filter(function (i) { return m.names[i].toLowerCase().indexOf(text) >= 0; }) : all);
    });
    this.findingsPanel();
  };

  Page.prototype.partRow = function (p) {
    const self = this, m = this.m, row = document.createElement('div'), box = document.createElement('input');
    box.type = 'checkbox'; box.checked = !!this.partVisible[p]; box.title = 'show ' + m.names[p];
    box.addEventListener('click', function (e) { e.stopPropagation(); self.show(p, box.checked); });
    row.appendChild(box);
    const mark = m.partMark[p];
    row.insertAdjacentHTML('beforeend', '<span class="swatch" style="background:' + cssColour(this.colours[p]) + '"></span>' +
      escapeText(m.names[p]) + '<span class="type">' + escapeText(m.types[p]) + '</span>' +
      (mark ? '<span class="badge ' + LEVEL[mark] + '">' + (mark === 2 ? '&#x2716;' : '&#x26A0;') + '</span>' : ''));
    if (p === this.selected) row.classList.add('selected');
    row.dataset.part = p;
    row.addEventListener('click', function () { self.select(p, '', self.partBox(p)); });
    return row;
  };

  Page.prototype.partBox = function (p) {
    const m = this.m, b = new T.Box3(), v = new T.Vector3();
    const add = function (pts, first, count) { for (let k = first; k < first + count; k++) b.expandByPoint(v.fromArray(pts, 3 * k)); };
    const P = m.patches, W = m.wires, F = m.feeds;
    for (let i = 0; i < P.count; i++) if (P.part[i] === p) add(P.points, P.first[i], P.kind[i]);
    for (let i = 0; i < W.count; i++) if (W.part[i] === p) add(W.points, W.first[i], W.pointsOf[i]);
    for (let i = 0; i < F.count; i++) if (F.part[i] === p) add(F.points, i, 1);
    return b.isEmpty() ? null : [b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z];
  };

  Page.prototype.findingsPanel = function () {
    const self = this, m = this.m;
    let errors = 0, warnings = 0;
    for (const f of m.findings) if (f.level === 'error') errors++; else warnings++;
    $('findings-head').textContent = 'Findings: ' + errors + (errors === 1 ? ' error, ' : ' errors, ') + warnings +
      (warnings === 1 ? ' warning' : ' warnings');
    const list = new VirtualList($('findings'), function (i) {
      const f = m.findings[i], row = document.createElement('div');
      row.className = f.level;
      row.textContent = f.file + (f.line ? ':' + f.line : '') + ': ' + f.level + ': ' + f.message;
      row.title = row.textContent;
      row.addEventListener('click', function () {
        self.select(f.part, f.part < 0 ? row.textContent : f.message, f.box);
      });
      return row;
    });
    list.set(m.findings.map(function (f, i) { return i; }));
  };

  // ---- input ---------------------------------------------------------------------
  Page.prototype.input = function () {
    const self = this, c = this.renderer.domElement, view = this.view;
    let drag = null;
    c.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    c.addEventListener('pointerdown', function (e) {
      c.focus();
      drag = { x: e.clientX, y: e.clientY, moved: 0, pan: e.button !== 0 || e.shiftKey };
      c.setPointerCapture(e.pointerId);
    });
    c.addEventListener('pointermove', function (e) {
      if (!drag) return;
      const dx = e.clientX - drag.x, dy = e.clientY - drag.y;
      drag.x = e.clientX; drag.y = e.clientY; drag.moved += Math.abs(dx) + Math.abs(dy);
      if (drag.pan) view.pan(dx, dy); else view.orbit(dx * 0.01, dy * 0.01);
      self.request();
    });
    c.addEventListener('pointerup', function (e) {
      if (drag && drag.moved < 4 && e.button === 0) {
        const r = c.getBoundingClientRect(), id = self.pickId(e.clientX - r.left, e.clientY - r.top), it = self.item(id);
        self.select(it ? it.part : -1, it ? it.text : '');
      }
      drag = null;
    });
    c.addEventListener('wheel', function (e) {
      e.preventDefault();
      const r = c.getBoundingClientRect();
      view.zoom(Math.exp(Math.max(-1, Math.min(1, e.deltaY * 0.002))), e.clientX - r.left, e.clientY - r.top);
      self.request();
    }, { passive: false });
    window.addEventListener('keydown', function (e) { if (self.key(e)) e.preventDefault(); });
    new ResizeObserver(function () { self.resize(); }).observe($('stage'));
  };

  Page.prototype.key = function (e) {
    if (e.target && (e.target.tagName === 'INPUT' || e.target.tagName === 'TEXTAREA')) return false;
    const view = this.view, step = 0.087, c = this.renderer.domElement;
    const keys = { i: 'iso', t: 'top', f: 'front', s: 'side' };
    const arrows = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    if (arrows[e.key]) {
      const [dx, dy] = arrows[e.key];
      if (e.shiftKey) view.pan(dx * c.clientWidth * 0.05, dy * c.clientHeight * 0.05); else view.orbit(dx * step, dy * step);
    } else if (e.key === '+' || e.key === '=') {
      view.zoom(1 / 1.25, c.clientWidth / 2, c.clientHeight / 2);
    } else if (e.key === '-' || e.key === '_') {
      view.zoom(1.25, c.clientWidth / 2, c.clientHeight / 2);
    } else if (e.key === '0' || e.key === 'Home') {
      view.frame(view.box);
    } else if (keys[e.key] && !e.ctrlKey && !e.metaKey && !e.altKey) {
      this.setView(keys[e.key]);
    } else if (e.key === 'Escape') {
      this.select(-1);
    } else {
      return false;
    }
    this.request();
    return true;
  };

  // ---- the API -------------------------------------------------------------------
  Page.prototype.setView = function (name) {
    const v = VIEWS[name];
    if (!v) return false;
    this.view.orient(v[0], v[1]);
    this.view.frame(this.view.box);
    this.request();
    return true;
  };

  // Shows or hides a part (by index), or by name every part of that name, or a
  // kind ("patches", "wires", "feeds").
  Page.prototype.show = function (what, visible) {
    const on = visible === undefined ? true : !!visible;
    let parts = typeof what === 'number' ? [what] : this.byName.get(what);
    if (!parts && typeof what === 'string' && what in this.kindVisible) {
      this.kindVisible[what] = on;
      const box = document.querySelector('#kinds input[data-kind="' + what + '"]');
      if (box) box.checked = on;
      this.showKinds();
      return true;
    }
    if (!parts || parts.length === 0 || parts[0] >= this.m.names.length) return false;
    this.showParts(parts, on);
    this.partList.draw();
    return true;
  };

  function start() {
    if (!T || !T.WebGLRenderer) { fail('three.js is missing from this page.'); return; }
    let page;
    try {
      page = new Page(readModel(JSON.parse($('tmomview-model').textContent)));
    } catch (e) {
      fail('the model of this page cannot be read: ' + e.message);
      return;
    }
    try {
      page.build();
    } catch (e) {
      fail('this browser cannot draw the model (WebGL): ' + e.message);
      return;
    }
    const m = page.m;
    document.title = (m.title || 'model') + ' - tmomview';
    api.parts = m.names.slice();
    api.findings = m.findings.map(function (f) {
      return { file: f.file, line: f.line, level: f.level, message: f.message, object: f.object };
    });
    api.pick = function (x, y) { const it = page.item(page.pickId(x, y)); return it ? m.names[it.part] : null; };
    api.show = function (name, visible) { return page.show(name, visible); };
    api.setView = function (name) { return page.setView(name); };
    api.project = function (x, y, z) {
      page.view.apply();
      const v = new T.Vector3(x, y, z).project(page.view.camera), c = page.renderer.domElement;
      return { x: (v.x + 1) / 2 * c.clientWidth, y: (1 - v.y) / 2 * c.clientHeight };
    };
    api.views = Object.keys(VIEWS);
    page.panels();
    page.input();
    page.request();
  }
  start();
})();
