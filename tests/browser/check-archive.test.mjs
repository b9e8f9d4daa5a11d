// The checker on hand-made archives: it passes a sound one (noting the voice memo that Chromium
// cannot play, and taking its screenshots) and rejects a broken one with exactly the faults put
// into it.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { makeSampleArchive } from './make-sample-archive.mjs';

const checker = fileURLToPath(new URL('check-archive.mjs', import.meta.url));
let folder;

before(() => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'palvo-check-archive-'));
});
after(() => fs.rmSync(folder, { recursive: true, force: true }));

async function check(...args) {
    try {
        const { stdout } = await promisify(execFile)(process.execPath, [checker, ...args]);
        return { status: 0, stdout };
    } catch (error) {
        if (typeof error.code !== 'number') throw error;
        return { status: error.code, stdout: error.stdout };
    }
}

const failuresOf = (stdout) =>
    stdout
        .split('\n')
        .filter((line) => line.startsWith('  '))
        .map((line) => line.slice(2));

function pngSize(file) {
    const bytes = fs.readFileSync(file);
    return `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
}

test('a sound archive passes and is photographed on a desktop screen and a phone', async () => {
    const root = path.join(folder, 'sound');
    const shots = path.join(folder, 'screenshots');
    await makeSampleArchive(root);
    const { status, stdout } = await check('--screenshots', shots, root);
    assert.equal(stdout.trimEnd().split('\n').at(-1), 'All checks passed.', stdout);
    assert.equal(status, 0);
    assert.match(stdout, /^Slowest part: samtaler\/\S+\.htm \(\d+\.\d ms\)$/m);
    assert.deepEqual(
        failuresOf(stdout.slice(stdout.indexOf('\nNotes:'), stdout.indexOf('\nAll checks'))),
        [
            'samtaler/ingrid-berg-1.htm: audio "../vedlegg/a0c7d1/Talemelding.amr" cannot be played in this browser (media error 4)',
        ],
    );
    assert.deepEqual(
        fs
            .readdirSync(shots)
            .sort()
            .map((file) => `${file} ${pngSize(path.join(shots, file))}`),
        [
            'overview-1280x800.png 1280x800',
            'overview-390x844.png 1170x2532',
            'part-1280x800.png 1280x800',
            'part-390x844.png 1170x2532',
        ],
    );
});

test('a broken archive fails with its missing picture, dead link, too wide message and lost part', async () => {
    const root = path.join(folder, 'broken');
    await makeSampleArchive(root, { broken: true });
    const { status, stdout } = await check(root);
    assert.equal(status, 1);
    const picture = '../vedlegg/c93e11/Planskisse%20Sandviken.png';
    assert.deepEqual(failuresOf(stdout.slice(stdout.indexOf('\nFailures'))), [
        'samtaler/ingrid-berg-1.htm: is 628 px wide on a 390 px phone; first too wide: p, right edge at 628 px',
        'samtaler/kari-nordmann-2.htm: a[href] "kari-nordmann-3.htm": no such file (2 times)',
        'samtaler/kari-nordmann-9.htm: is not reached by links from index.htm',
        `samtaler/ola-hansen-1.htm: image "${picture}" did not load`,
        'samtaler/ola-hansen-1.htm: request failed: vedlegg/c93e11/Planskisse Sandviken.png (net::ERR_FILE_NOT_FOUND)',
        `samtaler/ola-hansen-1.htm: a[href] "${picture}": no such file`,
        `samtaler/ola-hansen-1.htm: img[src] "${picture}": no such file`,
    ]);
});

test('a folder that is not there is refused with status 2', async () => {
    const { status } = await check(path.join(folder, 'nothing here'));
    assert.equal(status, 2);
});
