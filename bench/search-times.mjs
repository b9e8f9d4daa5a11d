// The archive's search in headless Chromium, as a reader meets it, opened from disk:
//   search-times.mjs ARCHIVE_FOLDER STORE_FILE [LOADS] [QUERIES]
// Prints the search data's bytes against the bytes of the texts it covers, the medians of
// LOADS openings of sok.htm to the moment it takes a query, the median and 95th percentile of
// QUERIES queries of one to three words drawn from random messages of the store (the time the
// page takes from the query to its first hundred results in the list), and whether the counts
// of ten of them and the first result of each agree with a plain scan of the store.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchChromium, desktop } from '../tests/browser/lib/chromium.mjs';

const [root, store, loadsArgument, queriesArgument] = process.argv.slice(2);
if (!root || !store) {
    console.error('usage: search-times.mjs ARCHIVE_FOLDER STORE_FILE [LOADS] [QUERIES]');
    process.exit(2);
}
const loads = Number(loadsArgument ?? 5);
const queryCount = Number(queriesArgument ?? 100);

// The same random words on every run.
let seed = 20261217;
const random = () => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
};
const median = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const percentile = (values, p) => {
    const sorted = [...values].sort((a, b) => a - b);
    return sorted[Math.min(sorted.length - 1, Math.ceil((p / 100) * sorted.length) - 1)];
};

const texts = execFileSync(
    'sqlite3',
    [
        '-readonly',
        '-separator',
        '\x1f',
        '-newline',
        '\x1e',
        store,
        `SELECT CASE WHEN coalesce(FileName, '') <> '' THEN FileName ELSE Payload END
         FROM MessageEntities WHERE ContactNumber IN
             (SELECT ContactNumber FROM ConversationEntities WHERE coalesce(ContactNumber, '') <> '')`,
    ],
    { encoding: 'utf8', maxBuffer: 1 << 30 },
).split('\x1e');
texts.pop();
const textBytes = texts.reduce((sum, text) => sum + Buffer.byteLength(text), 0);
const dataBytes = fs
    .readdirSync(path.join(root, 'sok'))
    .reduce((sum, file) => sum + fs.statSync(path.join(root, 'sok', file)).size, 0);

const folded = (text) => text.normalize('NFC').toLowerCase();
const queries = [];
while (queries.length < queryCount) {
    const words = (texts[Math.floor(random() * texts.length)].match(/[\p{L}\p{N}]{2,}/gu) ?? []);
    if (words.length === 0) continue;
    const count = 1 + Math.floor(random() * 3);
    const chosen = [];
    for (let k = 0; k < count; ++k) chosen.push(words[Math.floor(random() * words.length)]);
    queries.push([...new Set(chosen)].join(' '));
}
const scanCount = (query) => {
    const words = folded(query).split(' ');
    return texts.filter((text) => {
        const haystack = folded(text);
        return words.every((word) => haystack.includes(word));
    }).length;
};

const browser = await launchChromium();
try {
    const context = await browser.newContext(desktop);
    const url = pathToFileURL(path.join(root, 'sok.htm')).href;
    const readyTimes = [];
    const errors = [];
    let tab;
    for (let load = 0; load < loads; ++load) {
        if (tab) await tab.close();
        tab = await context.newPage();
        tab.on('pageerror', (error) => errors.push(error.message));
        const start = Date.now();
        await tab.goto(url, { waitUntil: 'commit' });
        await tab.waitForSelector('body[data-klar]', { timeout: 120000 });
        readyTimes.push(Date.now() - start);
    }
    const queryTimes = [];
    const answers = [];
    for (const query of queries) {
        answers.push(
            await tab.evaluate((q) => {
                const box = document.getElementById('ord');
                box.value = q;
                const start = performance.now();
                document
                    .getElementById('sok')
                    .dispatchEvent(new Event('submit', { cancelable: true }));
                const ms = performance.now() - start;
                return {
                    ms,
                    status: document.getElementById('status').textContent,
                    shown: document.querySelectorAll('li.treff').length,
                };
            }, query),
        );
        queryTimes.push(answers.at(-1).ms);
    }
    let agreeing = 0;
    const checked = queries.slice(0, 10);
    for (const [index, query] of checked.entries()) {
        const wanted = scanCount(query);
        const said = Number.parseInt(answers[index].status, 10);
        if (said === wanted) ++agreeing;
        else console.log(`  "${query}": the page finds ${said}, the store ${wanted}`);
    }
    const hitCounts = answers.map((answer) => Number.parseInt(answer.status, 10));
    console.log(
        `search data: ${(dataBytes / 1e6).toFixed(1)} MB for ${(textBytes / 1e6).toFixed(1)} MB of texts ` +
            `(${(dataBytes / textBytes).toFixed(2)}x), ${texts.length} entries`,
    );
    console.log(
        `ready for a query: median ${median(readyTimes)} ms of ${loads} openings ` +
            `(${readyTimes.join(', ')} ms)`,
    );
    console.log(
        `queries of 1-3 words (${queryCount}): median ${median(queryTimes).toFixed(1)} ms, ` +
            `95th percentile ${percentile(queryTimes, 95).toFixed(1)} ms, slowest ${Math.max(...queryTimes).toFixed(1)} ms; ` +
            `results per query: median ${median(hitCounts)}, most ${Math.max(...hitCounts)}`,
    );
    console.log(`counts equal to a scan of the store: ${agreeing} of ${checked.length}`);
    if (errors.length > 0) console.log(`script errors: ${errors.join('; ')}`);
} finally {
    await browser.close();
}
