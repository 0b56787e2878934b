import { test } from 'node:test';
import assert from 'node:assert/strict';
import { downloadName, exportText, createExporter } from '../../../../src/workspace/editor/export.js';

test('downloadName', async (t) => {
  const cases = [
    ['a/b:c', 'abc'],
    ['', 'untitled'],
    [undefined, 'untitled'],
    ['\\/:*?"<>|#%&{}$!\'@+`=', 'untitled'],
    ['a\\b/c:d*e?f"g<h>i|j#k%l&m{n}o$p!q\'r@s+t`u=v', 'abcdefghijklmnopqrstuv'],
    ['  padded  ', 'padded'],
    ['x'.repeat(100), 'x'.repeat(80)],
    // Cut to 80 first, so the dots and blanks the cut leaves at the end go too.
    ['y'.repeat(78) + ' .abc', 'y'.repeat(78)],
    ['Ends with...', 'Ends with'],
    ['Ends . . ', 'Ends'],
    ['...', 'untitled'],
    ['. . .', 'untitled'],
    // Never a hidden file: leading dots and blanks go as well.
    ['../../../x', 'x'],
    ['.hidden', 'hidden'],
    [' . . x', 'x'],
    ['.con', '_con'],
    ['con', '_con'],
    ['CON', '_CON'],
    ['Prn', '_Prn'],
    ['aux', '_aux'],
    ['nul', '_nul'],
    ['com1', '_com1'],
    ['COM9', '_COM9'],
    ['lpt5', '_lpt5'],
    ['com0', 'com0'],
    ['com10', 'com10'],
    ['con1', 'con1'],
    ['con.txt', 'con.txt'],
    ['c:on', '_con'],
    ['con.', '_con'],
    ['É café', 'É café'],
    // No control or bidirectional control reaches a name: a right-to-left
    // override would show "Invoicefdp.exe" + ".md" as "Invoicedm.exe.pdf".
    ['Invoice\u202efdp.exe', 'Invoicefdp.exe'],
    ['a\u2066b\u2067c\u2068d\u2069e', 'abcde'],
    ['\u202aa\u202bb\u202cc\u202dd\u200ee\u200ff\u061cg', 'abcdefg'],
    ['Tabs\tinside', 'Tabs inside'],
    ['two\nlines\r\nhere', 'two lines  here'],
    ['bell\u0007 escape\u001b[31m del\u007f', 'bell escape[31m del'],
    ['c1\u0080\u009f end', 'c1 end'],
    ['\u0000', 'untitled'],
    ['\u0000\u0000con', '_con'],
    ['\u202e\u2066\t\u0007', 'untitled'],
    ['\u202e.hidden', 'hidden'],
  ];
  for (const [title, expected] of cases) {
    await t.test(JSON.stringify(title), () => assert.equal(downloadName(title), expected));
  }
});

test('exportText takes the headline preference, a missing one counting as on', () => {
  const doc = { title: 'T' };
  assert.equal(exportText(doc, 'Body', {}, true), '# T\n\nBody');
  assert.equal(exportText(doc, 'Body', { exportHeadline: true }, false), 'T\n\nBody');
  assert.equal(exportText(doc, 'Body', { exportHeadline: false }, true), 'Body');
  assert.equal(exportText(doc, '# T\n\nBody', {}, true), '# T\n\nBody');
});

function harness({ bridge = null, clipboard = null, prefs = {}, title = 'My: post', body = 'Body.', platform = 'Linux x86_64' } = {}) {
  const log = { notices: [], downloads: [], selected: 0 };
  const exporter = createExporter({
    getDoc: () => ({ title }),
    getBody: () => body,
    getPrefs: () => prefs,
    bridge: () => bridge,
    clipboard: () => clipboard,
    platform: () => platform,
    notify: (text, action) => log.notices.push(action ? [text, action.label] : text),
    selectBody: () => { log.selected += 1; },
    makeBlob: (text, type) => ({ text, type }),
    download: (blob, name) => log.downloads.push({ ...blob, name }),
  });
  return { exporter, log };
}

test('export through the save dialog', async (t) => {
  await t.test('saved: the notice names the file', async () => {
    const calls = [];
    const { exporter, log } = harness({ bridge: { saveFile: async (n, c) => { calls.push([n, c]); return true; } } });
    assert.equal(await exporter.exportFile('md'), 'saved');
    assert.deepEqual(calls, [['My post.md', '# My: post\n\nBody.']]);
    assert.deepEqual(log.notices, ['Saved My post.md.']);
    assert.equal(log.downloads.length, 0);
  });
  await t.test('plain text has the bare title line', async () => {
    const calls = [];
    const { exporter, log } = harness({ bridge: { saveFile: async (n, c) => { calls.push([n, c]); return true; } } });
    await exporter.exportFile('txt');
    assert.deepEqual(calls, [['My post.txt', 'My: post\n\nBody.']]);
    assert.deepEqual(log.notices, ['Saved My post.txt.']);
  });
  await t.test('a title of nothing but controls still names a file with its extension', async () => {
    for (const [title, kind, name] of [['\u0000', 'md', 'untitled.md'], ['\u202e\u0007', 'txt', 'untitled.txt']]) {
      const calls = [];
      const { exporter } = harness({ title, bridge: { saveFile: async (n) => { calls.push(n); return true; } } });
      await exporter.exportFile(kind);
      assert.deepEqual(calls, [name], JSON.stringify(title));
    }
  });
  await t.test('a host that answers the written name is believed', async () => {
    const { exporter, log } = harness({ bridge: { saveFile: async () => 'other.md' } });
    await exporter.exportFile('md');
    assert.deepEqual(log.notices, ['Saved other.md.']);
  });
  await t.test('cancelled', async () => {
    const { exporter, log } = harness({ bridge: { saveFile: async () => false } });
    assert.equal(await exporter.exportFile('md'), 'cancelled');
    assert.deepEqual(log.notices, ['Save cancelled.']);
  });
  await t.test('a failure shows its message, offers the copy and downloads nothing', async () => {
    const { exporter, log } = harness({ bridge: { saveFile: async () => { throw new Error('Permission denied (os error 13)'); } } });
    assert.equal(await exporter.exportFile('md'), 'failed');
    assert.deepEqual(log.notices, [['Could not save My post.md: Permission denied (os error 13)', 'Copy article']]);
    assert.equal(log.downloads.length, 0);
  });
  await t.test('a failure given as a plain message', async () => {
    const { exporter, log } = harness({ bridge: { saveFile: () => Promise.reject('unsupported path') } });
    await exporter.exportFile('txt');
    assert.deepEqual(log.notices, [['Could not save My post.txt: unsupported path', 'Copy article']]);
  });
});

test('browser download without the bridge', async (t) => {
  const cases = [
    ['md', {}, 'My post.md', 'text/markdown;charset=utf-8', '# My: post\n\nBody.', 'Downloaded My post.md (UTF-8, with headline).'],
    ['txt', { exportHeadline: false }, 'My post.txt', 'text/plain;charset=utf-8', 'Body.', 'Downloaded My post.txt (UTF-8, body only).'],
  ];
  for (const [kind, prefs, name, type, text, notice] of cases) {
    await t.test(kind, async () => {
      const { exporter, log } = harness({ prefs });
      assert.equal(await exporter.exportFile(kind), 'downloaded');
      assert.deepEqual(log.downloads, [{ text, type, name }]);
      assert.deepEqual(log.notices, [notice]);
    });
  }
  await t.test('the parenthesis reports the setting even without a title', async () => {
    const { exporter, log } = harness({ title: '' });
    await exporter.exportFile('md');
    assert.deepEqual(log.downloads.map((d) => [d.name, d.text]), [['untitled.md', 'Body.']]);
    assert.deepEqual(log.notices, ['Downloaded untitled.md (UTF-8, with headline).']);
  });
});

test('copyText', async (t) => {
  await t.test('through the bridge, the plain export text', async () => {
    const copied = [];
    const { exporter, log } = harness({ bridge: { copyText: async (x) => { copied.push(x); return null; } } });
    assert.equal(await exporter.copyArticle(), true);
    assert.deepEqual(copied, ['My: post\n\nBody.']);
    assert.deepEqual(log.notices, ['', 'Article copied.']);
  });
  await t.test('the web clipboard without the bridge', async () => {
    const copied = [];
    const { exporter, log } = harness({ clipboard: { writeText: async (x) => { copied.push(x); } }, prefs: { exportHeadline: false } });
    await exporter.copyArticle();
    assert.deepEqual(copied, ['Body.']);
    assert.deepEqual(log.notices, ['', 'Article copied.']);
  });
  const manual = 'Copy needs permission — text selected. Press Ctrl+C to copy.';
  const failing = [
    ['a refused bridge copy', { bridge: { copyText: async () => { throw new Error('no'); } } }, manual],
    ['a bridge copy that throws at once', { bridge: { copyText: () => { throw new Error('no'); } } }, manual],
    ['a refused web clipboard', { clipboard: { writeText: () => Promise.reject(new Error('denied')) } }, manual],
    ['no clipboard at all', {}, manual],
    ['on a Mac', { platform: 'MacIntel' }, 'Copy needs permission — text selected. Press Cmd+C to copy.'],
  ];
  for (const [name, options, notice] of failing) {
    await t.test(name, async () => {
      const { exporter, log } = harness(options);
      assert.equal(await exporter.copyArticle(), false);
      assert.equal(log.selected, 1);
      assert.deepEqual(log.notices, ['', notice]);
    });
  }
});
