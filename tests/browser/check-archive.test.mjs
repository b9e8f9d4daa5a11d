// The checker on hand-made archives: it passes a sound one (noting the voice memo that Chromium
// cannot play, and taking its screenshots) and rejects a broken one with exactly the faults put
// into it. The record's check on a small record with the archive's own schemas.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { checkRecord } from './lib/record-check.mjs';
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

const schemaSource = fileURLToPath(new URL('../../resources/archive/skjema', import.meta.url));

const textEntry = {
    id: 'm1',
    part: 1,
    block: 'm1',
    opensBlock: true,
    contactNumber: '+4798765432',
    timestamp: '1715335200000',
    utcMs: 1715335200000,
    time: '2024-05-10T12:00:00+02:00',
    direction: 0,
    group: '',
    text: 'Årsmøte i borettslaget torsdag',
    inStore: false,
    firstArchived: '2026-12-18T04:38:39+01:00',
    lastSeenInStore: '2026-12-18T04:38:39+01:00',
};
const attachmentEntry = {
    ...textEntry,
    id: 'm2',
    block: 'm2',
    text: undefined,
    attachment: {
        fileName: 'Planskisse Sandviken.png',
        serverId: 'c93e11',
        state: 'downloaded',
        copy: 'vedlegg/c93e11/Planskisse Sandviken.png',
        size: 2379,
        sha256: '1ca0b64e6a1d88b3a16c692088d522caa1a3fd301c87cdae0d1844d4826a29d7',
        reason: null,
    },
    inStore: true,
    lastSeenInStore: null,
};
const conversation = {
    contactNumber: '+4798765432',
    title: 'Ola Hansen (+4798765432) Bergen kommune',
    earlierTitles: [],
    folder: 'Ola Hansen',
    inStore: true,
    storeDigest: null,
    entries: 2,
    attachments: 1,
    keptNotInStore: 1,
    parts: 1,
    first: '2024-05-10T12:00:00+02:00',
    last: '2024-05-10T12:00:00+02:00',
    partList: [
        {
            entries: 2,
            attachments: 1,
            keptNotInStore: 1,
            firstUtcMs: 1715335200000,
            lastUtcMs: 1715335200000,
        },
    ],
};
const record = {
    format: 'palvo-arkiv',
    formatVersion: 1,
    timeZone: 'Europe/Oslo',
    partSize: 1000,
    nextEntryNumber: 3,
    runs: [],
    conversations: [conversation],
};

// A record folder: the schemas, arkiv.json and one meldinger.jsonl per conversation folder,
// each given as its lines (objects are written as JSON, strings as they are).
function makeRecord(root, arkiv, conversations) {
    fs.cpSync(schemaSource, path.join(root, 'skjema'), { recursive: true });
    fs.writeFileSync(path.join(root, 'arkiv.json'), JSON.stringify(arkiv, null, 2));
    for (const [folder, lines] of Object.entries(conversations)) {
        fs.mkdirSync(path.join(root, 'samtaler', folder), { recursive: true });
        if (lines === null) continue;
        const text = lines.map((line) => (typeof line === 'string' ? line : JSON.stringify(line)));
        fs.writeFileSync(
            path.join(root, 'samtaler', folder, 'meldinger.jsonl'),
            text.map((line) => `${line}\n`).join(''),
        );
    }
}

function recordFaults(root) {
    const faults = [];
    const entries = checkRecord(root, (file, message) => faults.push(`${file}: ${message}`));
    return { entries, faults };
}

test('a sound record passes its schemas', () => {
    const root = path.join(folder, 'record-sound');
    makeRecord(root, record, { 'Ola Hansen': [textEntry, attachmentEntry], Tom: [] });
    assert.deepEqual(recordFaults(root), { entries: 2, faults: [] });
});

test('a faulty record is reported file by file and line by line', () => {
    const root = path.join(folder, 'record-faulty');
    const { nextEntryNumber, ...withoutNext } = record;
    makeRecord(
        root,
        { ...withoutNext, conversations: [{ ...conversation, inStore: 'ja', partList: [] }] },
        {
            'Ola Hansen': [
                textEntry,
                { ...attachmentEntry, text: 'Her er skissen.' },
                { ...textEntry, id: '12' },
                '{"id": "m4",',
                {
                    ...attachmentEntry,
                    attachment: { ...attachmentEntry.attachment, state: 'lost', sha256: 'ABC' },
                },
            ],
            'Kari Nordmann': null,
        },
    );
    // The parser's own words differ between versions of Node.js.
    const { entries, faults } = recordFaults(root);
    assert.deepEqual(
        { entries, faults: faults.map((fault) => fault.replace(/(is not JSON: ).*/, '$1…')) },
        {
            entries: 4,
            faults: [
                "arkiv.json: arkiv must have required property 'nextEntryNumber', " +
                    'arkiv/conversations/0/inStore must be boolean, ' +
                    'arkiv/conversations/0/partList must NOT have fewer than 1 items',
                'samtaler/Kari Nordmann/meldinger.jsonl: is missing from the conversation folder',
                'samtaler/Ola Hansen/meldinger.jsonl: line 2: entry must NOT be valid, entry must NOT be valid, ' +
                    'entry must match exactly one schema in oneOf',
                'samtaler/Ola Hansen/meldinger.jsonl: line 3: entry/id must match pattern "^m[0-9]+$"',
                'samtaler/Ola Hansen/meldinger.jsonl: line 4 is not JSON: …',
                'samtaler/Ola Hansen/meldinger.jsonl: line 5: entry/attachment/state must be equal to one of the allowed values, ' +
                    'entry/attachment/sha256 must match pattern "^[0-9a-f]{64}$"',
            ],
        },
    );
});
