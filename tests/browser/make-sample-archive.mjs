// Writes a small archive edition by hand, as the archive writer lays it out, for the checker's
// own tests: make-sample-archive.mjs [--broken] FOLDER. With --broken one picture is missing,
// one part links a part that does not exist, one message is wider than a phone and a part left
// from an earlier archive is linked from nowhere.
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { listFiles } from './lib/archive-files.mjs';
import { pngBytes } from './lib/media-bytes.mjs';
import { makeMedia, mediaFiles } from './make-media.mjs';

const style = `*, *::before, *::after { box-sizing: border-box; }
body { margin: 0; font: 16px/1.4 "DejaVu Sans", Tahoma, sans-serif; color: #1d2330; background: #f3f4f7; }
header.topp { display: flex; align-items: center; gap: 1rem; padding: .75rem 1rem; background: #fff; }
header.topp img { width: 115px; height: auto; }
h1 { font-size: 1.3rem; margin: 0; }
main { max-width: 48rem; margin: 0 auto; padding: 0 1rem 2rem; }
ul.samtaler { list-style: none; padding: 0; }
li.samtale { padding: .6rem .8rem; margin: .4rem 0; background: #fff; border-radius: .5rem; }
li.samtale a { font-weight: bold; }
.nummer, .antall, .tid { color: #5a6273; font-size: .85rem; }
input[type="search"] { width: 100%; font: inherit; padding: .4rem .6rem; }
.blokk { margin: .8rem 0; }
.melding { max-width: 80%; margin: .3rem 0; padding: .5rem .75rem; border-radius: .75rem; background: #fff;
    overflow-wrap: anywhere; }
.melding.ut { margin-left: auto; background: #d9ecff; }
.melding p { margin: 0; white-space: pre-wrap; }
.tid { display: block; }
img.bilde { display: block; max-width: 100%; height: auto; }
audio, video { display: block; max-width: 100%; }
nav.deler { display: flex; flex-wrap: wrap; gap: .5rem 1rem; padding: .75rem 1rem; }
`;

const filterScript = `const filter = document.getElementById('filter');
filter.addEventListener('input', () => {
    const wanted = filter.value.trim().toLowerCase();
    for (const entry of document.querySelectorAll('.samtale')) {
        const title = entry.querySelector('a').textContent.toLowerCase();
        const number = entry.querySelector('.nummer')?.textContent.toLowerCase() ?? '';
        entry.hidden = !(title.includes(wanted) || number.includes(wanted));
    }
});`;

// Percent-encodes UTF-8 bytes that are not unreserved, keeping the "/" between folders.
const href = (file) =>
    file
        .split('/')
        .map((name) =>
            encodeURIComponent(name).replace(
                /[!'()*]/g,
                (c) => `%${c.charCodeAt(0).toString(16).toUpperCase()}`,
            ),
        )
        .join('/');
const escape = (text) =>
    text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

function page(title, body, depth) {
    const up = '../'.repeat(depth);
    return `<!DOCTYPE html>
<html lang="nb">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escape(title)}</title>
<link rel="stylesheet" href="${up}stil.css">
</head>
<body>
<header class="topp"><img src="${up}logo.png" alt="Palvo KVX" width="229" height="80"><h1>${escape(title)}</h1></header>
${body}
</body>
</html>
`;
}

const attachments = {
    plan: { id: 'c93e11', name: 'Planskisse Sandviken.png' },
    sound: { id: 'e7b204', name: 'Lydmelding.wav' },
    video: { id: 'f81c55', name: 'Nyttårsaften.webm' },
    // A phone's voice memo in a format that no Chromium plays: the page must stay whole.
    memo: { id: 'a0c7d1', name: 'Talemelding.amr' },
};
const attachmentPath = (attachment) => `vedlegg/${attachment.id}/${attachment.name}`;

const text = (body) => `<p>${escape(body)}</p>`;
const imageOf = (attachment) => {
    const link = href(`../${attachmentPath(attachment)}`);
    return `<a href="${link}"><img class="bilde" loading="lazy" src="${link}" alt="${escape(attachment.name)}" width="480" height="320"></a>`;
};
const soundOf = (attachment) =>
    `<audio controls preload="metadata" src="${href(`../${attachmentPath(attachment)}`)}"></audio>`;
const videoOf = (attachment) =>
    `<video controls preload="metadata" width="320" height="180" src="${href(`../${attachmentPath(attachment)}`)}"></video>`;

function conversations(broken) {
    const legevakt = Array.from({ length: 30 }, (_, i) => [
        i % 2 ? 'ut' : 'inn',
        text(`Påminnelse ${i + 1}: time hos legevakten 14. oktober kl. 08.30.`),
    ]);
    return [
        {
            title: 'Kari Nordmann',
            number: '+4791234567',
            file: 'kari-nordmann',
            parts: [
                [
                    ['ut', text('Hei! Har du fått årsoppgjøret for 2023?')],
                    ['inn', text('Ja, takk. Jeg ser på det i kveld.')],
                    ['ut', text('Her er bilagene & kvitteringene:')],
                ],
                [
                    ['inn', text('Flott. Tallene for <mars> ser riktige ut.')],
                    ['ut', text('Takk for hjelpen!\nVi snakkes.')],
                ],
            ],
        },
        {
            title: 'Ola Hansen',
            number: '+4798765432',
            file: 'ola-hansen',
            parts: [
                [
                    ['ut', text('Møtet om reguleringsplanen flyttes til torsdag kl. 10.')],
                    ['inn', text('Tar du med kartet?')],
                    ['ut', imageOf(attachments.plan) + text('Her er skissen.')],
                    ['inn', text('Takk! Vi sees på torsdag.')],
                ],
            ],
        },
        {
            title: 'Ingrid Berg',
            number: '+4740011223',
            file: 'ingrid-berg',
            parts: [
                [
                    ['inn', text('Godt nytt år, Ingrid!')],
                    ['ut', soundOf(attachments.sound)],
                    ['ut', videoOf(attachments.video)],
                    ['inn', soundOf(attachments.memo)],
                    [
                        'inn',
                        broken
                            ? '<p style="min-width: 600px">Fyrverkeri over Bergen!</p>'
                            : text('Fyrverkeri over Bergen!'),
                    ],
                ],
            ],
        },
        {
            title: 'Helse Vest – legevakt',
            number: '+4722334455',
            file: 'helse-vest-legevakt',
            parts: [legevakt],
        },
        {
            title: 'Ukjent Avsender',
            number: '',
            file: 'ukjent-avsender',
            parts: [[['inn', text('Hvem er dette?')]]],
        },
    ];
}

function partPages(conversation, broken) {
    let number = 0;
    const name = (index) => `${conversation.file}-${index + 1}.htm`;
    const last = conversation.parts.length - 1;
    return conversation.parts.map((messages, index) => {
        const entries = messages.map(
            ([direction, body]) =>
                `<div class="melding ${direction}" id="m${++number}"><span class="tid">1. mars 2024 kl. 09.${String(number).padStart(2, '0')} (UTC+01:00)</span>${body}</div>`,
        );
        const next = index < last ? name(index + 1) : broken && last > 0 ? name(last + 1) : null;
        const links = [
            index > 0 ? `<a href="${name(0)}">Første</a>` : '',
            index > 0 ? `<a href="${name(index - 1)}">Forrige</a>` : '',
            next ? `<a href="${next}">Neste</a>` : '',
            index < last ? `<a href="${name(last)}">Siste</a>` : '',
            '<a href="../index.htm">Oversikt</a>',
        ]
            .filter(Boolean)
            .join(' ');
        const body = `<nav class="deler">${links}</nav>\n<main>\n<div class="blokk">\n${entries.join('\n')}\n</div>\n</main>\n<nav class="deler">${links}</nav>`;
        return [
            `samtaler/${name(index)}`,
            page(`${conversation.title} – del ${index + 1} av ${last + 1}`, body, 1),
        ];
    });
}

function overview(list) {
    const entries = list.map((conversation) => {
        const count = conversation.parts.flat().length;
        return (
            `<li class="samtale"><a href="samtaler/${href(`${conversation.file}-1.htm`)}">${escape(conversation.title)}</a>` +
            (conversation.number ? ` <span class="nummer">${conversation.number}</span>` : '') +
            ` <span class="antall">${count} meldinger, ${conversation.parts.length} deler</span></li>`
        );
    });
    const body =
        `<main>\n<p><input id="filter" type="search" placeholder="Navn eller nummer" aria-label="Finn samtale"></p>\n` +
        `<ul class="samtaler">\n${entries.join('\n')}\n</ul>\n<p><a href="om-arkivet.htm">Om arkivet</a></p>\n</main>\n<script>\n${filterScript}\n</script>`;
    return page('Palvo-arkiv', body, 0);
}

export async function makeSampleArchive(root, { broken = false } = {}) {
    fs.rmSync(root, { recursive: true, force: true });
    const write = (file, bytes) => {
        fs.mkdirSync(path.dirname(path.join(root, file)), { recursive: true });
        fs.writeFileSync(path.join(root, file), bytes);
    };
    const list = conversations(broken);
    write('index.htm', overview(list));
    write(
        'om-arkivet.htm',
        page(
            'Om arkivet',
            '<main>\n<p>Samtalene fra Palvo KVX, skrevet ut for arkivet.</p>\n<p><a href="index.htm">Til oversikten</a></p>\n</main>',
            0,
        ),
    );
    write('stil.css', style);
    write(
        'logo.png',
        pngBytes(229, 80, (x, y) => (((x >> 3) + (y >> 3)) % 2 ? [33, 80, 160] : [250, 250, 252])),
    );
    for (const conversation of list)
        for (const [file, text] of partPages(conversation, broken)) write(file, text);
    if (broken) {
        // A part left over from an earlier, longer archive, which no page links any more.
        const stale = { ...list[0], parts: [[['inn', text('En gammel del.')]]] };
        write('samtaler/kari-nordmann-9.htm', partPages(stale, false)[0][1]);
    }

    const media = fs.mkdtempSync(path.join(os.tmpdir(), 'palvo-media-'));
    try {
        await makeMedia(media);
        const copy = (attachment, file) =>
            write(attachmentPath(attachment), fs.readFileSync(path.join(media, file)));
        if (!broken) copy(attachments.plan, mediaFiles.picture);
        copy(attachments.sound, mediaFiles.sound);
        copy(attachments.video, mediaFiles.video);
        write(
            attachmentPath(attachments.memo),
            Buffer.concat([Buffer.from('#!AMR\n'), Buffer.alloc(320, 0x3c)]),
        );
    } finally {
        fs.rmSync(media, { recursive: true, force: true });
    }

    const sums = listFiles(root).map(
        (file) =>
            `${crypto
                .createHash('sha256')
                .update(fs.readFileSync(path.join(root, file)))
                .digest('hex')}  ${file}\n`,
    );
    write('sjekksummer.sha256', sums.join(''));
}

if (import.meta.url === pathToFileURL(process.argv[1] ?? '').href) {
    const args = process.argv.slice(2);
    const broken = args[0] === '--broken';
    if (args.length !== (broken ? 2 : 1)) {
        console.error('usage: make-sample-archive.mjs [--broken] FOLDER');
        process.exit(2);
    }
    makeSampleArchive(args.at(-1), { broken }).catch((error) => {
        console.error(`make-sample-archive: ${error.message}`);
        process.exit(1);
    });
}
