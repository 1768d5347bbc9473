// The page's side of d88extract in the browser. The tool is the native d88extract compiled as it
// is, in d88extract.js, which runs as a Web Worker (its own side is worker.js): the page hands it the
// chosen files, which it reads in place, and asks it to run the tool, once with --list (what the
// disks are and what each file will be) and, when a disk was recognised, once to extract into its
// in-memory /out. The page shows what the tool printed and offers what it wrote.
(function () {
  'use strict';

  var OUT_DIR = '/out';

  var page = {};       // elements, by id
  var worker = null;   // d88extract.js
  var ready = false;   // the tool is up in the worker
  var generation = 0;  // the files being handled; a newer choice abandons an older one
  var objectUrls = []; // the downloads of the files shown, revoked when the next replaces them
  var phases = [];     // where the time of the last choice went, for the browser test's report
  var phaseStart = 0;
  var requests = 0;    // the worker's requests, by id
  var pending = {};    // id -> the function taking its answer

  function phase(name) {
    var now = performance.now();
    phases.push(name + ' ' + (now - phaseStart).toFixed(1) + ' ms');
    phaseStart = now;
  }

  // Asks the worker to run the tool: with files, on them (replacing the set it had), else on the
  // set it has; args come before the images' names. Resolves to {status, out, err, images,
  // outputs, bytesRead, reads, readMs, aheadMs, runMs}.
  function runTool(request) {
    return new Promise(function (resolve, reject) {
      request.id = ++requests;
      pending[request.id] = function (reply) {
        if (reply.error !== undefined)
          reject(new Error(reply.error));
        else
          resolve(reply);
      };
      worker.postMessage(request);
    });
  }

  function lines(text) {
    return text.split('\n').filter(function (line) { return line !== ''; });
  }

  // The tool's --list output: one line per disk, one indented line per file the disk gives, and a
  // count at the end. Returns null if a line is not of that form.
  function parseList(text) {
    var list = {disks: [], noDisk: null, found: 0, recognised: 0};
    var disk = null;
    var all = lines(text);
    for (var i = 0; i < all.length; i++) {
      var line = all[i];
      var m;
      if ((m = /^disk (\d+): offset (\d+), (-?\d+) bytes, media (\S+), (.+?), name "(.*)": (program disk|data disk|neither)$/.exec(line))) {
        disk = {index: Number(m[1]), offset: Number(m[2]), size: Number(m[3]), media: m[4],
                protection: m[5], name: unescapeName(m[6]), kind: m[7], files: []};
        list.disks.push(disk);
      } else if (disk && (m = /^  (\S+): (\d+) bytes, (?:(complete)|(\d+) bytes could not be read)$/.exec(line))) {
        disk.files.push({name: m[1], length: Number(m[2]), missing: m[3] ? 0 : Number(m[4]), disk: disk});
      } else if ((m = /^no disk found: (.*)$/.exec(line))) {
        list.noDisk = m[1];
      } else if ((m = /^(\d+) disks? found, (\d+) recognised$/.exec(line))) {
        list.found = Number(m[1]);
        list.recognised = Number(m[2]);
        list.complete = true;
      } else {
        return null;
      }
    }
    return list.complete ? list : null;
  }

  // Disk names are listed in double quotes with " and \ escaped; a byte the terminal could not show
  // stays as \xNN.
  function unescapeName(quoted) {
    return quoted.replace(/\\(["\\])/g, '$1');
  }

  function element(tag, text, className) {
    var node = document.createElement(tag);
    if (text !== undefined)
      node.textContent = text;
    if (className)
      node.className = className;
    return node;
  }

  function plural(count, one, many) {
    return count + ' ' + (count === 1 ? one : many);
  }

  var COUNT_WORDS = ['no', 'one', 'two', 'three', 'four', 'five', 'six', 'seven', 'eight', 'nine', 'ten',
                     'eleven'];

  function kindLabel(kind) {
    return kind === 'program disk' ? 'program' : kind === 'data disk' ? 'data' : 'neither';
  }

  // Forgets the previous files' results and downloads.
  function clearPrevious() {
    objectUrls.forEach(function (url) { URL.revokeObjectURL(url); });
    objectUrls = [];
    ['messages', 'warnings', 'disk-rows', 'file-rows'].forEach(function (id) { page[id].textContent = ''; });
    page['zip'].removeAttribute('href');
    page['zip'].removeAttribute('download');
    page['results'].hidden = true;
  }

  function downloadUrl(blob) {
    var url = URL.createObjectURL(blob);
    objectUrls.push(url);
    return url;
  }

  function showSummary(text, problem) {
    page['summary'].textContent = text;
    page['summary'].className = problem ? 'summary problem' : 'summary';
  }

  // The files chosen or dropped. For now the first of them is the image; the worker takes a set.
  function handleFiles(fileList) {
    if (!ready) {
      showSummary('d88extract is still loading: try again in a moment.', true);
      return;
    }
    var files = Array.prototype.slice.call(fileList, 0, 1);
    var file = files[0];
    var run = ++generation;
    var started = performance.now();
    var results = page['results'].dataset;
    phases = [];
    phaseStart = started;
    results.state = 'working';
    showSummary('Reading ' + file.name + '\u2026', false);
    var listed = null;
    var toolRuns = 0;
    runTool({files: files, args: ['--list', '--']}).then(function (reply) {
      listed = reply;
      toolRuns++;
      phase('list (in the worker ' + reply.runMs.toFixed(1) + ' ms: reading ahead ' + reply.aheadMs.toFixed(1) +
            ' ms, reads the tool waited for ' + reply.readMs.toFixed(1) + ' ms; ' + reply.reads + ' reads)');
      if (run !== generation)
        return null;
      // Nothing to extract when the listing, complete and without an error, recognised nothing.
      var list = listed.status === 0 ? parseList(listed.out) : null;
      if (list && list.recognised === 0)
        return {status: 0, out: '', err: '', outputs: [], bytesRead: listed.bytesRead, reads: listed.reads,
                readMs: listed.readMs, aheadMs: listed.aheadMs, runMs: 0};
      return runTool({args: ['-o', OUT_DIR, '--'], collect: true}).then(function (reply) {
        toolRuns++;
        phase('extract (tool ' + reply.runMs.toFixed(1) + ' ms)');
        return reply;
      });
    }).then(function (extracted) {
      if (run !== generation)
        return;
      try {
        show(file, listed, extracted);
      } catch (error) {
        showSummary('The extraction stopped unexpectedly (' + error + '). Reload the page and try again.',
                    true);
      }
      phase('ZIP and summary');
      results.bytesRead = String(extracted.bytesRead);
      results.reads = String(extracted.reads);
      results.toolRuns = String(toolRuns);
      finish(run, started);
    }).catch(function (error) {
      if (run !== generation)
        return;
      clearPrevious();
      showSummary(file.name + ' could not be read: ' + error.message, true);
      finish(run, started);
    });
  }

  // Tells the browser test that the files chosen are handled, and how long it took.
  function finish(run, started) {
    var results = page['results'].dataset;
    results.ms = (performance.now() - started).toFixed(1);
    results.phases = phases.join(', ');
    results.state = 'done';
    results.run = String(run);
  }

  function show(file, listed, extracted) {
    var fileName = file.name;
    clearPrevious();
    page['messages'].textContent = extracted.out || '(none)';
    page['warnings'].textContent = extracted.err;
    page['warnings-section'].hidden = extracted.err === '';

    var list = parseList(listed.out);
    if (!list) {
      page['results'].hidden = false;
      page['list-section'].hidden = true;
      showSummary('d88extract could not list ' + fileName + (extracted.err ? ': ' + lines(extracted.err)[0] : '.'),
                  true);
      return;
    }

    // What the tool wrote: the file of the last disk that gives a name wins, as in a directory.
    var written = {};
    extracted.outputs.forEach(function (output) { written[output.name] = output.data; });
    var latest = {};
    list.disks.forEach(function (disk) {
      disk.files.forEach(function (f) { latest[f.name] = f; });
    });

    list.disks.forEach(function (disk) {
      var row = element('tr');
      row.appendChild(element('td', String(disk.index), 'number'));
      row.appendChild(element('td', disk.name));
      row.appendChild(element('td', disk.media));
      row.appendChild(element('td', kindLabel(disk.kind)));
      page['disk-rows'].appendChild(row);
    });

    var members = [];
    var short = [];
    list.disks.forEach(function (disk) {
      disk.files.forEach(function (f) {
        var row = element('tr');
        row.appendChild(element('td', f.name));
        row.appendChild(element('td', String(f.disk.index), 'number'));
        row.appendChild(element('td', String(f.length), 'number'));
        if (f.missing)
          short.push(f);
        row.appendChild(element('td', f.missing ? plural(f.missing, 'byte', 'bytes') + ' missing' : 'complete',
                                f.missing ? 'short' : ''));
        var cell = element('td');
        if (latest[f.name] !== f) {
          cell.textContent = 'replaced by disk ' + latest[f.name].disk.index + '\u2019s';
        } else if (written[f.name]) {
          var data = written[f.name];
          members.push({name: f.name, data: data});
          var link = element('a', f.name);
          link.href = downloadUrl(new Blob([data], {type: 'application/octet-stream'}));
          link.download = f.name;
          cell.appendChild(link);
        } else {
          cell.textContent = 'not written';
        }
        row.appendChild(cell);
        page['file-rows'].appendChild(row);
      });
    });

    phase('tables');
    var base = fileName.replace(/\.[^.]*$/, '') || 'd88extract';
    page['zip-section'].hidden = members.length === 0;
    if (members.length > 0) {
      page['zip'].href = downloadUrl(d88Zip.storedZip(members));
      page['zip'].download = base + '.zip';
      page['zip'].textContent = 'Download all ' + (COUNT_WORDS[members.length] || members.length) +
                                ' files as ' + base + '.zip';
    }
    page['files-section'].hidden = members.length === 0 && short.length === 0;
    page['list-section'].hidden = false;
    page['disks-section'].hidden = list.disks.length === 0;
    page['results'].hidden = false;
    showSummary(summary(fileName, file.size, list, members, short, extracted), extracted.status !== 0);
  }

  function summary(fileName, size, list, members, short, extracted) {
    if (list.noDisk !== null) {
      return size === 0
        ? fileName + ' is empty, so it is not a D88 image. Nothing was extracted.'
        : fileName + ' is not a D88 image: at ' + plural(size, 'byte', 'bytes') +
          ' it is shorter than the 688-byte header that every disk starts with. Nothing was extracted.';
    }
    if (list.recognised === 0) {
      return fileName + ' holds neither the program disk nor the data disk, so there is nothing to extract. ' +
             'd88extract found ' + plural(list.found, 'disk', 'disks') + ' in it and recognised none; a file ' +
             'that is not a D88 image at all reads this way too.';
    }
    var found = list.disks.filter(function (d) { return d.kind !== 'neither'; })
                          .map(function (d) { return 'the ' + d.kind + ' (disk ' + d.index + ')'; });
    var text = 'Found ' + found.join(' and ') + ' in ' + fileName + '. ';
    var count = String(COUNT_WORDS[members.length] || members.length);
    text += members.length === 1 ? 'One file is ready to download' :
            count.charAt(0).toUpperCase() + count.slice(1) + ' files are ready to download';
    if (short.length === 0 && extracted.status === 0)
      return text + ', all complete.';
    if (short.length > 0) {
      text += '; ' + (short.length === 1 ? 'one is short' : short.length + ' are short') + ': ' +
              short.map(function (f) { return f.name + ' lacks ' + plural(f.missing, 'byte', 'bytes'); }).join(', ') +
              ', written as zeros.';
    } else {
      text += '.';
    }
    if (extracted.err !== '')
      text += ' See the warnings below.';
    return text;
  }

  function start() {
    ['image', 'drop', 'summary', 'results', 'messages', 'warnings', 'warnings-section', 'list-section',
     'disks-section', 'disk-rows', 'files-section', 'file-rows', 'zip-section', 'zip'].forEach(function (id) {
      page[id] = document.getElementById(id);
    });

    page['image'].addEventListener('change', function () {
      if (page['image'].files.length > 0)
        handleFiles(page['image'].files);
    });

    var drop = page['drop'];
    ['dragenter', 'dragover'].forEach(function (type) {
      drop.addEventListener(type, function (event) {
        event.preventDefault();
        drop.classList.add('over');
      });
    });
    ['dragleave', 'drop'].forEach(function (type) {
      drop.addEventListener(type, function () { drop.classList.remove('over'); });
    });
    drop.addEventListener('drop', function (event) {
      event.preventDefault();
      if (event.dataTransfer.files.length > 0)
        handleFiles(event.dataTransfer.files);
    });
    // A file dropped beside the zone would otherwise replace the page with itself.
    window.addEventListener('dragover', function (event) { event.preventDefault(); });
    window.addEventListener('drop', function (event) { event.preventDefault(); });
    startWorker();
  }

  // The tool, in its worker: ready when the runtime is up there.
  function startWorker() {
    worker = new Worker('d88extract.js');
    worker.onmessage = function (event) {
      var message = event.data;
      if (message.ready) {
        ready = true;
        page['image'].disabled = false;
        showSummary('Ready: choose an image.', false);
        document.body.dataset.readyMs = performance.now().toFixed(1);
        document.body.dataset.state = 'ready';
      } else if (message.abort !== undefined) {
        stopped(message.abort);
      } else if (pending[message.id]) {
        var answer = pending[message.id];
        delete pending[message.id];
        answer(message);
      }
    };
    worker.onerror = function (event) {
      stopped(event.message);
    };
  }

  function stopped(what) {
    showSummary('The extractor could not start or stopped (' + what + '). Reload the page; ' +
                'it must be opened through a web server, not as a file.', true);
  }

  if (document.readyState === 'loading')
    document.addEventListener('DOMContentLoaded', start);
  else
    start();
})();
