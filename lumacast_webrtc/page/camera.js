// The browser camera page: the phone side of the receiver's signalling protocol on the browser's
// standard media APIs. The mapping from the receiver's camera settings to what browsers offer is
// exported (pure functions and applyImagePatch) so it can be checked against a stub track.

export const RESOLUTIONS = [
  ['p360', 640, 360], ['p480', 640, 480], ['p720', 1280, 720],
  ['p1080', 1920, 1080], ['p1440', 2560, 1440], ['p2160', 3840, 2160],
];
const PROFILE_FACTOR = {lowLatency: 0.7, balanced: 1.0, quality: 1.6};
const CODEC_MIME = {h264: 'video/h264', hevc: 'video/h265', vp8: 'video/vp8'};
const SAMPLE_RATES = [16000, 44100, 48000];
// Receiver mode names against the Image Capture ones.
const MODES = {auto: 'continuous', locked: 'single-shot', manual: 'manual'};
const RETRY_SECONDS = [1, 2, 4, 8, 16, 30];
const SILENCE_MS = 12000;  // the receiver pings every 2 s: this long without a word is a lost link

export const DEFAULT_SETTINGS = {
  lensId: null, resolution: 'p720', fps: 30, torch: false, zoom: 1.0, focusMode: 'auto', focusPoint: null,
  focusDistance: null, exposureMode: 'auto', exposurePoint: null, exposureBias: 0.0, iso: null,
  shutterSeconds: null, whiteBalanceMode: 'auto', kelvin: null, codec: 'h264', profile: 'balanced',
  landscape: true, micMuted: false, stereo: false, sampleRate: 48000, dimScreen: false, paused: false,
};

// The receiver's bit-rate ladder: 0.1 bit per pixel and frame, scaled by the profile.
export function bitrateKbps(profile, resolution, fps) {
  const [, width, height] = RESOLUTIONS.find((r) => r[0] === resolution) || RESOLUTIONS[2];
  const raw = width * height * fps * 0.1 / 1000 * (PROFILE_FACTOR[profile] || 1.0);
  return Math.round(Math.min(40000, Math.max(400, raw)));
}

const range = (r) => (r && typeof r.min === 'number' && typeof r.max === 'number' ? [r.min, r.max] : undefined);
const modes = (list) => (Array.isArray(list) ? list : []);

// The largest resolution a camera of this size can deliver in either orientation.
function largestResolution(caps) {
  const w = caps.width && caps.width.max, h = caps.height && caps.height.max;
  if (!w || !h) return 'p720';
  const long = Math.max(w, h), short = Math.min(w, h);
  let best = 'p360';
  for (const [name, rw, rh] of RESOLUTIONS) if (rw <= long && rh <= short) best = name;
  return best;
}

function facingOf(facingModes, label) {
  const modesList = modes(facingModes);
  if (modesList.includes('user')) return 'front';
  if (modesList.includes('environment')) return 'back';
  return /front|user|face/i.test(label || '') ? 'front' : 'back';
}

// DeviceCaps from what the browser tells: the video track's capabilities, the video inputs,
// the supported constraints, the sender's codecs and the microphone track's capabilities. A key the
// browser cannot do is left out.
export function capsFrom({video = {}, devices = [], supported = {}, codecs = [], audio = {}, activeId = null}) {
  const caps = {};
  caps.lenses = devices.filter((d) => d.kind === 'videoinput').map((d, i) => {
    const own = d.deviceId === activeId ? video.facingMode : (d.getCapabilities ? d.getCapabilities().facingMode : null);
    const lens = {id: d.deviceId || `lens-${i}`, facing: facingOf(own, d.label), kind: 'other'};
    if (d.label) lens.label = d.label;
    return lens;
  });
  caps.maxResolution = largestResolution(video);
  caps.maxFps = video.frameRate && video.frameRate.max ? Math.floor(video.frameRate.max) : 30;
  caps.torch = video.torch === true || (Array.isArray(video.torch) && video.torch.includes(true));
  if (range(video.zoom)) caps.zoom = range(video.zoom);
  const focus = modes(video.focusMode), exposure = modes(video.exposureMode), white = modes(video.whiteBalanceMode);
  caps.focusPoint = !!supported.pointsOfInterest && focus.length > 0;
  caps.focusLock = focus.includes(MODES.locked);
  caps.manualFocus = focus.includes(MODES.manual) && !!range(video.focusDistance);
  caps.exposurePoint = !!supported.pointsOfInterest && exposure.length > 0;
  caps.exposureLock = exposure.includes(MODES.locked);
  if (range(video.exposureCompensation)) caps.exposureBias = range(video.exposureCompensation);
  if (exposure.includes(MODES.manual) && range(video.iso)) caps.iso = range(video.iso);
  caps.shutter = exposure.includes(MODES.manual) && !!range(video.exposureTime);
  caps.whiteBalanceLock = white.includes(MODES.locked);
  if (white.includes(MODES.manual) && range(video.colorTemperature)) {
    caps.whiteBalanceKelvin = range(video.colorTemperature);
  }
  const mimes = codecs.map((c) => String(c.mimeType).toLowerCase());
  caps.codecs = Object.keys(CODEC_MIME).filter((name) => mimes.includes(CODEC_MIME[name]));
  if (caps.codecs.length === 0) caps.codecs = ['vp8'];
  caps.stereoMic = !!(audio.channelCount && audio.channelCount.max >= 2);
  caps.backgroundCapture = false;
  caps.screenDim = true;
  caps.timeLapse = false;
  return caps;
}

const modeAllowed = (mode, canLock, canSetByHand) =>
  mode === 'auto' || (mode === 'locked' && canLock) || (mode === 'manual' && canSetByHand);
const point = (p) => (Array.isArray(p) && p.length === 2 ? [{x: p[0], y: p[1]}] : undefined);

// Each image-capture key of a patch as the one advanced constraint set that does it, given the
// camera's capabilities (DeviceCaps); a key the camera cannot do gives nothing.
const IMAGE_KEYS = {
  zoom: (v, caps) => (caps.zoom && typeof v === 'number' ? {zoom: v} : undefined),
  torch: (v, caps) => (caps.torch ? {torch: v === true} : undefined),
  focusMode: (v, caps) => (modeAllowed(v, caps.focusLock, caps.manualFocus) ? {focusMode: MODES[v]} : undefined),
  focusDistance: (v, caps) => (caps.manualFocus && typeof v === 'number' ? {focusMode: 'manual', focusDistance: v} : undefined),
  focusPoint: (v, caps) => (caps.focusPoint && point(v) ? {pointsOfInterest: point(v)} : undefined),
  exposureMode: (v, caps) => (modeAllowed(v, caps.exposureLock, caps.shutter || !!caps.iso)
    ? {exposureMode: MODES[v]} : undefined),
  exposurePoint: (v, caps) => (caps.exposurePoint && point(v) ? {pointsOfInterest: point(v)} : undefined),
  exposureBias: (v, caps) => (caps.exposureBias && typeof v === 'number' ? {exposureCompensation: v} : undefined),
  iso: (v, caps) => (caps.iso && typeof v === 'number' ? {exposureMode: 'manual', iso: v} : undefined),
  // Image Capture counts exposure time in units of 100 microseconds.
  shutterSeconds: (v, caps) => (caps.shutter && typeof v === 'number'
    ? {exposureMode: 'manual', exposureTime: v * 10000} : undefined),
  whiteBalanceMode: (v, caps) => (modeAllowed(v, caps.whiteBalanceLock, !!caps.whiteBalanceKelvin)
    ? {whiteBalanceMode: MODES[v]} : undefined),
  kelvin: (v, caps) => (caps.whiteBalanceKelvin && typeof v === 'number'
    ? {whiteBalanceMode: 'manual', colorTemperature: v} : undefined),
};

export function imageConstraints(patch, caps) {
  const sets = [];
  for (const [key, of] of Object.entries(IMAGE_KEYS)) {
    if (!(key in patch)) continue;
    const set = of(patch[key], caps);
    if (set) sets.push(set);
  }
  return sets;
}

// Applies each set on its own, so one the camera refuses leaves the others in force. `base` holds
// the size and rate constraints the track was opened with, which applyConstraints would otherwise drop.
export async function applyImagePatch(track, patch, caps, base = {}) {
  for (const set of imageConstraints(patch, caps)) {
    try {
      await track.applyConstraints({...base, advanced: [set]});
    } catch (error) {
      // Refused: the next state shows the value still in force.
    }
  }
}

function resolutionOf(width, height) {
  const long = Math.max(width, height), short = Math.min(width, height);
  let best = 'p360';
  for (const [name, rw, rh] of RESOLUTIONS) if (rw * rh <= long * short && rh <= short) best = name;
  const exact = RESOLUTIONS.find((r) => r[1] === long && r[2] === short);
  return exact ? exact[0] : best;
}

function modeOf(imageMode, fallback) {
  const found = Object.keys(MODES).find((k) => MODES[k] === imageMode);
  return found || fallback;
}

// CameraSettings with the values in force: the tracks' own settings over what was asked for.
export function settingsFrom(wanted, video = {}, audio = null) {
  const s = {...wanted};
  if (video.deviceId) s.lensId = video.deviceId;
  if (video.width && video.height) {
    s.resolution = resolutionOf(video.width, video.height);
    s.landscape = video.width >= video.height;
  }
  if (video.frameRate) s.fps = Math.round(video.frameRate);
  if ('torch' in video) s.torch = video.torch === true;
  if (typeof video.zoom === 'number') s.zoom = video.zoom;
  if (video.focusMode) s.focusMode = modeOf(video.focusMode, s.focusMode);
  if (typeof video.focusDistance === 'number') s.focusDistance = video.focusDistance;
  if (video.exposureMode) s.exposureMode = modeOf(video.exposureMode, s.exposureMode);
  if (typeof video.exposureCompensation === 'number') s.exposureBias = video.exposureCompensation;
  if (typeof video.iso === 'number') s.iso = video.iso;
  if (typeof video.exposureTime === 'number') s.shutterSeconds = video.exposureTime / 10000;
  if (video.whiteBalanceMode) s.whiteBalanceMode = modeOf(video.whiteBalanceMode, s.whiteBalanceMode);
  if (typeof video.colorTemperature === 'number') s.kelvin = video.colorTemperature;
  if (audio) {
    if (audio.channelCount) s.stereo = audio.channelCount >= 2;
    if (SAMPLE_RATES.includes(audio.sampleRate)) s.sampleRate = audio.sampleRate;
  }
  return s;
}

// Size and rate constraints for a lens, resolution, frame rate and orientation.
export function videoConstraints(settings) {
  const [, width, height] = RESOLUTIONS.find((r) => r[0] === settings.resolution) || RESOLUTIONS[2];
  const c = {
    width: {ideal: settings.landscape ? width : height},
    height: {ideal: settings.landscape ? height : width},
    frameRate: {ideal: settings.fps},
  };
  if (settings.lensId) c.deviceId = {exact: settings.lensId};
  else c.facingMode = {ideal: 'environment'};
  return c;
}

// ---- The page ---------------------------------------------------------------------------------

const TEXTS = {
  en: {
    connecting: 'Connecting…', connected: 'Connected as slot {n}', badPin: 'Refused: wrong PIN',
    busy: 'Refused: receiver full', versionMismatch: 'Refused: version', blocked: 'Refused',
    retrying: 'Link lost — retrying in {n} s', noCamera: 'No camera: allow the camera and reload', stopped: 'Stopped',
    pinLabel: 'PIN', connect: 'Connect', nameLabel: 'This phone’s name', switchLens: 'Switch lens',
    muteMic: 'Mute microphone', unmuteMic: 'Unmute microphone', stop: 'Stop', start: 'Start',
    browserPhone: 'Browser phone',
  },
  tr: {
    connecting: 'Bağlanıyor…', connected: 'Yuva {n} olarak bağlandı', badPin: 'Reddedildi: yanlış PIN',
    busy: 'Reddedildi: alıcı dolu', versionMismatch: 'Reddedildi: sürüm uyumsuz', blocked: 'Reddedildi',
    retrying: 'Bağlantı koptu — {n} sn sonra yeniden denenecek',
    noCamera: 'Kamera yok: kameraya izin verip sayfayı yenileyin', stopped: 'Durduruldu',
    pinLabel: 'PIN', connect: 'Bağlan', nameLabel: 'Bu telefonun adı', switchLens: 'Lensi değiştir',
    muteMic: 'Mikrofonu kapat', unmuteMic: 'Mikrofonu aç', stop: 'Durdur', start: 'Başlat',
    browserPhone: 'Tarayıcı telefonu',
  },
};

function startPage() {
  const lang = (navigator.languages && navigator.languages[0]) || navigator.language || 'en';
  const words = lang.toLowerCase().startsWith('tr') ? TEXTS.tr : TEXTS.en;
  document.documentElement.lang = words === TEXTS.tr ? 'tr' : 'en';
  const text = (key, n) => words[key].replace('{n}', n);
  const $ = (id) => document.getElementById(id);
  for (const element of document.querySelectorAll('[data-text]')) element.textContent = text(element.dataset.text);

  const fragment = new URLSearchParams(location.hash.slice(1));
  let pin = fragment.get('pin') || '';
  // Out of the address bar, history and bookmarks; a trusted phone needs it no more.
  if (location.hash) history.replaceState(null, '', location.pathname);
  const secure = location.protocol === 'https:';
  // The USB link: adb reverse makes the receiver the phone's own localhost.
  const viaUsb = location.hostname === 'localhost';
  const deviceId = localStorage.getItem('tavio.deviceId') || crypto.randomUUID();
  localStorage.setItem('tavio.deviceId', deviceId);
  const ua = navigator.userAgent;
  const platform = /Android/i.test(ua) ? 'android'
    : /iPhone|iPad|iPod/.test(ua) || (/Macintosh/.test(ua) && navigator.maxTouchPoints > 1) ? 'ios' : 'other';
  let model;
  const nameField = $('name');
  nameField.value = localStorage.getItem('tavio.name') || words.browserPhone;
  nameField.addEventListener('change', () => localStorage.setItem('tavio.name', nameField.value.trim()));
  if (navigator.userAgentData && navigator.userAgentData.getHighEntropyValues) {
    navigator.userAgentData.getHighEntropyValues(['model']).then((v) => {
      model = v.model || undefined;
      if (model && !localStorage.getItem('tavio.name')) nameField.value = model;
    }).catch(() => {});
  }

  let wanted = {...DEFAULT_SETTINGS};
  let stream = new MediaStream();
  let video = null, audio = null, caps = {}, base = {};
  let socket = null, pc = null, videoSender = null, pendingIce = [];
  let retry = 0, retryTimer = null, silenceTimer = null, stopped = false, pinRefused = false;
  let battery = null, wakeLock = null, work = Promise.resolve();
  const status = (key, n) => { $('status').textContent = text(key, n); };
  const queue = (job) => { work = work.then(job).catch((e) => console.error(e)); return work; };
  const send = (m) => { if (socket && socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify(m)); };

  async function openVideo() {
    if (video) video.stop();
    base = videoConstraints(wanted);
    try {
      video = (await navigator.mediaDevices.getUserMedia({video: base})).getVideoTracks()[0];
    } catch (error) {
      // The lens or size asked for is not there: the camera as the browser chooses.
      if (!wanted.lensId) throw error;
      wanted.lensId = null;
      base = videoConstraints(wanted);
      video = (await navigator.mediaDevices.getUserMedia({video: base})).getVideoTracks()[0];
    }
    delete base.facingMode;
    base.deviceId = {exact: video.getSettings().deviceId};
    video.enabled = !wanted.paused;
    video.addEventListener('ended', () => { if (!stopped) queue(reopenVideo); });
    stream.getVideoTracks().forEach((t) => stream.removeTrack(t));
    stream.addTrack(video);
    $('preview').srcObject = stream;
  }

  async function openAudio() {
    if (audio) audio.stop();
    try {
      audio = (await navigator.mediaDevices.getUserMedia({audio: {
        channelCount: {ideal: wanted.stereo ? 2 : 1}, sampleRate: {ideal: wanted.sampleRate}}})).getAudioTracks()[0];
    } catch (error) {
      audio = null;  // no microphone: video alone
      return;
    }
    audio.enabled = !wanted.micMuted;
    stream.getAudioTracks().forEach((t) => stream.removeTrack(t));
    stream.addTrack(audio);
  }

  async function readCaps() {
    const devices = await navigator.mediaDevices.enumerateDevices();
    caps = capsFrom({
      video: video.getCapabilities ? video.getCapabilities() : {}, devices,
      supported: navigator.mediaDevices.getSupportedConstraints(),
      codecs: (window.RTCRtpSender && RTCRtpSender.getCapabilities && RTCRtpSender.getCapabilities('video') || {}).codecs || [],
      audio: audio && audio.getCapabilities ? audio.getCapabilities() : {}, activeId: video.getSettings().deviceId,
    });
    if (!caps.codecs.includes(wanted.codec)) wanted.codec = caps.codecs[0];
    $('lens').hidden = caps.lenses.length < 2;
  }

  function state() {
    const settings = settingsFrom(wanted, video ? video.getSettings() : {}, audio ? audio.getSettings() : null);
    settings.micMuted = !audio || !audio.enabled;
    return {t: 'state', settings, battery: battery ? Math.round(battery.level * 100) : null,
            charging: !!(battery && battery.charging), thermal: null, streaming: !stopped && !wanted.paused, caps};
  }
  const sendState = () => send(state());

  async function setBitrate() {
    if (!videoSender || !videoSender.getParameters) return;
    const parameters = videoSender.getParameters();
    if (!parameters.encodings || parameters.encodings.length === 0) return;
    const s = video.getSettings();
    parameters.encodings[0].maxBitrate = bitrateKbps(wanted.profile, resolutionOf(s.width, s.height), s.frameRate || wanted.fps) * 1000;
    try { await videoSender.setParameters(parameters); } catch (error) { /* kept as it was */ }
  }

  // Each offer goes on a fresh connection, as the receiver answers each on one.
  async function offer() {
    if (pc) pc.close();
    pendingIce = [];
    pc = new RTCPeerConnection({bundlePolicy: 'max-bundle'});
    pc.onicecandidate = (e) => {
      if (e.candidate) send({t: 'ice', candidate: e.candidate.candidate, sdpMid: e.candidate.sdpMid, sdpMLineIndex: e.candidate.sdpMLineIndex});
    };
    const transceiver = pc.addTransceiver(video, {direction: 'sendonly', streams: [stream]});
    videoSender = transceiver.sender;
    if (transceiver.setCodecPreferences && RTCRtpSender.getCapabilities) {
      const all = RTCRtpSender.getCapabilities('video').codecs;
      const first = all.filter((c) => c.mimeType.toLowerCase() === CODEC_MIME[wanted.codec]);
      if (first.length) transceiver.setCodecPreferences([...first, ...all.filter((c) => !first.includes(c))]);
    }
    if (audio) pc.addTransceiver(audio, {direction: 'sendonly', streams: [stream]});
    await pc.setLocalDescription(await pc.createOffer());
    send({t: 'offer', sdp: pc.localDescription.sdp});
    await setBitrate();
  }

  async function reopenVideo() {
    await openVideo();
    if (videoSender) await videoSender.replaceTrack(video);
    await readCaps();
    await setBitrate();
  }

  async function control(patch) {
    const previous = wanted;
    wanted = {...wanted, ...patch};
    if (['lensId', 'resolution', 'fps', 'landscape'].some((k) => k in patch && patch[k] !== previous[k])) await reopenVideo();
    await applyImagePatch(video, patch, caps, base);
    if ('paused' in patch) video.enabled = !wanted.paused;
    if ('micMuted' in patch) setMic(wanted.micMuted);
    if (('stereo' in patch || 'sampleRate' in patch) && audio) {
      try {
        await audio.applyConstraints({channelCount: {ideal: wanted.stereo ? 2 : 1}, sampleRate: {ideal: wanted.sampleRate}});
      } catch (error) { /* kept as it was */ }
    }
    if ('dimScreen' in patch) $('dim').hidden = !wanted.dimScreen;
    if ('profile' in patch) await setBitrate();
    if ('codec' in patch && patch.codec !== previous.codec) await offer();
    sendState();
  }

  async function nextLens() {
    const lenses = caps.lenses || [];
    if (lenses.length < 2) return;
    const at = lenses.findIndex((l) => l.id === video.getSettings().deviceId);
    wanted.lensId = lenses[(at + 1) % lenses.length].id;
    await reopenVideo();
    sendState();
  }

  function setMic(muted) {
    wanted.micMuted = muted;
    if (audio) audio.enabled = !muted;
    const button = $('mic');
    button.textContent = text(muted ? 'unmuteMic' : 'muteMic');
    button.setAttribute('aria-pressed', String(muted));
  }

  function heard() {
    clearTimeout(silenceTimer);
    silenceTimer = setTimeout(() => socket && socket.close(), SILENCE_MS);
  }

  function connect() {
    clearTimeout(retryTimer);
    if (stopped) return;
    status('connecting');
    const ws = new WebSocket(`${secure ? 'wss' : 'ws'}://${location.host}/ws`);
    socket = ws;
    ws.onopen = () => {
      heard();
      const hello = {t: 'hello', v: 1, pin, deviceId, name: nameField.value.trim() || words.browserPhone, platform};
      if (model) hello.model = model;
      Object.assign(hello, {caps, transport: viaUsb ? 'usb' : 'wifi'});
      send(hello);
    };
    ws.onmessage = (event) => {
      if (ws !== socket) return;
      heard();
      let m;
      try { m = JSON.parse(event.data); } catch (error) { return; }
      switch (m.t) {
        case 'welcome':
          retry = 0;
          pinRefused = false;
          $('pin-form').hidden = true;
          $('receiver').textContent = m.receiverName;
          status('connected', m.slot + 1);
          document.body.classList.add('streaming');
          holdScreen();
          queue(async () => { sendState(); await offer(); });
          break;
        case 'reject':
          if (m.reason === 'badPin' || m.reason === 'versionMismatch' || m.reason === 'blocked') stopRetrying(m.reason);
          status(m.reason in TEXTS.en ? m.reason : 'blocked');
          break;
        case 'answer': queue(() => pc.setRemoteDescription({type: 'answer', sdp: m.sdp}).then(flushIce)); break;
        case 'ice': queue(() => addIce(m)); break;
        case 'ping': send({t: 'pong', ts: m.ts}); break;
        case 'control': queue(() => control(m.patch || {})); break;
        case 'action': if (m.name === 'nextLens') queue(nextLens); break;
      }
    };
    ws.onclose = () => {
      if (ws !== socket) return;
      socket = null;
      clearTimeout(silenceTimer);
      if (pc) { pc.close(); pc = null; videoSender = null; }
      document.body.classList.remove('streaming');
      if (stopped || pinRefused) return;
      scheduleRetry();
    };
  }

  async function addIce(m) {
    const candidate = {candidate: m.candidate, sdpMid: m.sdpMid, sdpMLineIndex: m.sdpMLineIndex};
    if (pc && pc.remoteDescription) await pc.addIceCandidate(candidate);
    else pendingIce.push(candidate);
  }
  async function flushIce() {
    for (const candidate of pendingIce.splice(0)) await pc.addIceCandidate(candidate);
  }

  function stopRetrying(reason) {
    if (reason !== 'badPin') { stopped = true; return; }
    pinRefused = true;
    $('pin-form').hidden = false;
    $('pin').value = '';
    $('pin').focus();
  }

  function scheduleRetry() {
    let left = RETRY_SECONDS[Math.min(retry, RETRY_SECONDS.length - 1)];
    retry += 1;
    const tick = () => {
      if (left <= 0) { connect(); return; }
      status('retrying', left);
      left -= 1;
      retryTimer = setTimeout(tick, 1000);
    };
    tick();
  }

  async function holdScreen() {
    if (!navigator.wakeLock || wakeLock || document.visibilityState !== 'visible') return;
    try {
      wakeLock = await navigator.wakeLock.request('screen');
      wakeLock.addEventListener('release', () => { wakeLock = null; });
    } catch (error) { /* not allowed now */ }
  }
  document.addEventListener('visibilitychange', () => { if (socket) holdScreen(); });

  function leave() {
    send({t: 'bye'});
    const ws = socket;
    socket = null;
    if (ws) ws.close(1000);
    if (pc) { pc.close(); pc = null; videoSender = null; }
    clearTimeout(retryTimer);
    clearTimeout(silenceTimer);
    document.body.classList.remove('streaming');
    if (wakeLock) wakeLock.release().catch(() => {});
  }

  $('pin-form').addEventListener('submit', (event) => {
    event.preventDefault();
    pin = $('pin').value.trim();
    pinRefused = false;
    retry = 0;
    $('pin-form').hidden = true;
    connect();
  });
  $('lens').addEventListener('click', () => queue(nextLens));
  $('mic').addEventListener('click', () => { setMic(!wanted.micMuted); sendState(); });
  $('stop').addEventListener('click', () => {
    if (!stopped) {
      stopped = true;
      leave();
      status('stopped');
      $('stop').textContent = text('start');
    } else {
      stopped = false;
      retry = 0;
      $('stop').textContent = text('stop');
      connect();
    }
  });
  $('dim').addEventListener('click', () => { $('dim').hidden = true; });
  window.addEventListener('pagehide', leave);
  // A page back from the browser's cache has no link: make a new one.
  window.addEventListener('pageshow', (event) => { if (event.persisted && !stopped) connect(); });

  if (navigator.getBattery) {
    navigator.getBattery().then((b) => {
      battery = b;
      b.addEventListener('levelchange', sendState);
      b.addEventListener('chargingchange', sendState);
    }).catch(() => {});
  }

  queue(async () => {
    try {
      await openVideo();
    } catch (error) {
      status('noCamera');
      return;
    }
    await openAudio();
    setMic(false);
    await readCaps();
    // Without a PIN a trusted phone still gets in; the field is there for one that is not.
    if (!pin) $('pin-form').hidden = false;
    connect();
  });
}

if (document.body && document.body.classList.contains('camera-page')) startPage();
