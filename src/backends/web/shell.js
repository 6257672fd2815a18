// The page's half of the app (web_host.cpp and app/web_main.cpp hold the other): the
// progress folder mounted from the browser's database, one tab at a time on it, the
// frames asked for from the browser, Back from the browser's history, links in new tabs,
// and the drive calls of window.spanishUnit1. Runs before the program starts.
(function () {
  'use strict';
  const params = new URLSearchParams(location.search);
  const driveMode = params.has('drive');
  const api = (window.spanishUnit1 = window.spanishUnit1 || {});
  let announce;
  const whenReady = new Promise((resolve) => (announce = resolve));
  api.ready = false;
  api.error = null;
  // For the benchmark: when the first frame was drawn (ms after navigation began), how
  // many frames have been drawn, and how long each tap took to its frame.
  api.firstFrameMs = null;
  api.framesDrawn = 0;
  api.tapLatencies = [];

  const canvas = document.getElementById('canvas');
  const note = document.getElementById('note');
  function say(text, withRestart) {
    if (!note) return;
    note.textContent = text;
    if (withRestart) {
      const again = document.createElement('button');
      again.textContent = 'Start again';
      again.addEventListener('click', () => location.reload());
      note.appendChild(document.createElement('br'));
      note.appendChild(again);
    }
    note.hidden = false;
  }
  Module.canvas = canvas;

  const host = (Module.suHost = {
    driveMode: driveMode,
    seed: params.get('seed'),
    today: params.get('today'),
    frame: 0,
    timer: 0,
    started: false,
    hasEnded: false,
    backFromHistory: false,
    tapAt: null,
    syncing: false,
    syncAgain: false,

    // The window asks for its next step: in ms milliseconds (0: at the next frame), or
    // never (-1) until the learner does something.
    schedule(ms) {
      host.started = true;
      clearTimeout(host.timer);
      host.timer = 0;
      if (ms < 0) return;
      if (ms <= 16) {
        host.wake();
      } else {
        host.timer = setTimeout(() => {
          host.timer = 0;
          host.wake();
        }, ms);
      }
    },
    wake() {
      if (host.started && !host.hasEnded && !host.frame) {
        host.frame = requestAnimationFrame(host.step);
      }
    },
    step() {
      host.frame = 0;
      const drawn = Module._su_web_step();
      if (drawn > api.framesDrawn) {
        api.framesDrawn = drawn;
        if (host.tapAt !== null) {
          // From the learner's finger leaving the screen to the frame that answers it.
          api.tapLatencies.push(performance.now() - host.tapAt);
          host.tapAt = null;
        }
      }
      if (host.backFromHistory && !host.hasEnded) {
        // Back was taken by the app: the next Back of the browser comes to it again.
        host.backFromHistory = false;
        history.pushState({ spanishUnit1: 'app' }, '');
      }
    },
    ended() {
      host.hasEnded = true;
      clearTimeout(host.timer);
      if (host.backFromHistory) {
        history.back(); // Back on the main menu leaves the app, here the page
      } else {
        say('Spanish Unit 1 has closed. Your progress is kept.', true);
      }
    },
    ready() {
      api.ready = true;
      api.firstFrameMs = performance.now();
      const loading = document.getElementById('loading');
      if (loading) loading.hidden = true;
      announce();
    },
    failed(why) {
      api.error = why;
      say('Spanish Unit 1 cannot start: ' + why);
    },
    // Writes the progress folder back to the browser's database; one write at a time,
    // and another after it when more changed meanwhile.
    writeBack() {
      if (host.syncing) {
        host.syncAgain = true;
        return;
      }
      host.syncing = true;
      FS.syncfs(false, (err) => {
        host.syncing = false;
        if (err) {
          console.warn('spanish-unit1: progress could not be written to the browser:', err);
          Module._su_web_write_back_failed();
          host.wake();
        }
        if (host.syncAgain) {
          host.syncAgain = false;
          host.writeBack();
        }
      });
    },
    openLink(url) {
      const opened = window.open(url, '_blank');
      if (!opened) return 0;
      opened.opener = null;
      return 1;
    },
  });

  // Every input may change what shows: the window takes it at the next frame.
  for (const type of ['pointerdown', 'pointerup', 'pointermove', 'pointercancel', 'mousedown',
    'mouseup', 'mousemove', 'touchstart', 'touchmove', 'touchend', 'touchcancel', 'keydown',
    'keyup', 'wheel', 'resize', 'focus', 'blur', 'orientationchange']) {
    window.addEventListener(type, host.wake, { capture: true, passive: true });
  }
  document.addEventListener('visibilitychange', host.wake);
  for (const type of ['pointerup', 'touchend', 'mouseup']) {
    window.addEventListener(type, (e) => {
      if (host.tapAt === null) host.tapAt = e.timeStamp;
    }, { capture: true, passive: true });
  }

  // The browser's Back (and a phone's back gesture) is the app's Back key.
  function sendBack() {
    for (const type of ['keydown', 'keyup']) {
      const e = new KeyboardEvent(type, { key: 'Escape', code: 'Escape', bubbles: true });
      Object.defineProperty(e, 'keyCode', { get: () => 27 });
      Object.defineProperty(e, 'which', { get: () => 27 });
      window.dispatchEvent(e);
    }
  }
  function followHistory() {
    history.replaceState({ spanishUnit1: 'start' }, '');
    history.pushState({ spanishUnit1: 'app' }, '');
    window.addEventListener('popstate', () => {
      if (host.hasEnded) return;
      host.backFromHistory = true;
      sendBack();
      host.wake();
    });
  }

  // One tab at a time works on the progress; another waits, saying so, and starts once
  // the first is closed.
  function takeLock(start) {
    if (!navigator.locks) {
      start();
      return;
    }
    const name = 'spanish-unit1-progress';
    const hold = () => new Promise(() => {});
    navigator.locks.request(name, { ifAvailable: true }, (lock) => {
      if (lock) {
        start();
        return hold();
      }
      say('Spanish Unit 1 is already open in another tab of this browser. ' +
        'It starts here once that tab is closed.');
      navigator.locks.request(name, () => {
        if (note) note.hidden = true;
        start();
        return hold();
      });
      return undefined;
    });
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    if (driveMode) return;
    addRunDependency('spanish-unit1-progress');
    takeLock(() => {
      FS.mkdir('/progress');
      FS.mount(IDBFS, {}, '/progress');
      FS.syncfs(true, (err) => {
        if (err) console.warn('spanish-unit1: no stored progress could be read:', err);
        window.addEventListener('pagehide', () => host.writeBack());
        document.addEventListener('visibilitychange', () => {
          if (document.visibilityState === 'hidden') host.writeBack();
        });
        followHistory();
        removeRunDependency('spanish-unit1-progress');
      });
    });
  });
  Module.print = (text) => console.log(text);
  Module.printErr = (text) => console.warn(text);

  Object.defineProperty(api, 'driveMode', { value: driveMode });
  api.whenReady = whenReady;
  // Drive mode: one command line (a string, or its bytes), answered as the drive protocol
  // answers it; rejected once `quit` has ended the session.
  api.drive = function (line) {
    if (!driveMode) return Promise.reject(new Error('open the page with ?drive to drive it'));
    return whenReady.then(() => {
      const bytes = typeof line === 'string' ? new TextEncoder().encode(line) : line;
      const at = Module._malloc(bytes.length + 1);
      HEAPU8.set(bytes, at);
      HEAPU8[at + bytes.length] = 0;
      const answer = Module._su_web_drive(at, bytes.length);
      Module._free(at);
      if (!answer) throw new Error('the drive session has ended');
      return UTF8ToString(answer);
    });
  };
  // Drive mode: a file put into the data folder before the first command, as a stored
  // file that the session starts on.
  api.writeDataFile = function (name, data) {
    if (!driveMode || name.includes('/')) throw new Error('not a data file name: ' + name);
    return whenReady.then(() => {
      FS.mkdirTree('/drive/data');
      FS.writeFile('/drive/data/' + name, data);
    });
  };
})();
