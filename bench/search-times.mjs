// The archive's search in headless Chromium, as a reader meets it, opened from disk:
//   search-times.mjs ARCHIVE_FOLDER STORE_FILE [LOADS] [QUERIES]
// Prints the search data's bytes against the bytes of the texts it covers, the medians of
// LOADS openings of sok.htm to the moment it takes a query, the median and 95th percentile of
// QUERIES queries of one to three words drawn from random messages of the store (the time the
// page takes from the query to its first hundred results in the list), and whether what they
// find agrees with a plain scan of the store.
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchChromium, desktop } from '../tests/browser/lib/chromium.mjs';
import {
    checkLanding,
    expectedTexts,
    runCase,
    sameMultiset,
    storeEntries,
} from '../tests/browser/lib/search-check.mjs';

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

const entries = storeEntries(store);
const texts = entries.map((entry) => entry.text ?? '');
const textBytes = texts.reduce((sum, text) => sum + Buffer.byteLength(text), 0);
const dataBytes = fs
    .readdirSync(path.join(root, 'sok'))
    .reduce((sum, file) => sum + fs.statSync(path.join(root, 'sok', file)).size, 0);

const queries = [];
while (queries.length < queryCount) {
    const words = texts[Math.floor(random() * texts.length)].match(/[\p{L}\p{N}]{2,}/gu) ?? [];
    if (words.length === 0) continue;
    const count = 1 + Math.floor(random() * 3);
    const chosen = [];
    for (let k = 0; k < count; ++k) chosen.push(words[Math.floor(random() * words.length)]);
    queries.push([...new Set(chosen)].join(' '));
}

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
    // Every count against the scan; the queries of a few hundred results at most also by the
    // very entries, shown to the last, and the links of their first five results.
    let agreeing = 0;
    let exact = 0;
    const faults = [];
    for (const [index, query] of queries.entries()) {
        const wanted = expectedTexts(entries, { query }, 'UTC');
        if (Number.parseInt(answers[index].status, 10) === wanted.length) ++agreeing;
        else faults.push(`"${query}": the page says "${answers[index].status}", the store ${wanted.length}`);
        if (wanted.length === 0 || wanted.length > 300 || exact >= 3) continue;
        ++exact;
        const found = await runCase(tab, { query });
        if (!sameMultiset(found.results.map((result) => result.text), wanted))
            faults.push(`"${query}": the results are not the store's ${wanted.length} entries`);
        for (const result of found.results.slice(0, 5))
            await checkLanding(context, root, result, (fault) => faults.push(fault), `"${query}"`);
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
    console.log(
        `counts equal to a scan of the store: ${agreeing} of ${queries.length}; ` +
            `${exact} queries compared entry by entry, their links followed: ` +
            `${faults.length === 0 ? 'all agree' : 'faults:'}`,
    );
    for (const fault of faults) console.log(`  ${fault}`);
    if (errors.length > 0) console.log(`script errors: ${errors.join('; ')}`);
} finally {
    await browser.close();
}
